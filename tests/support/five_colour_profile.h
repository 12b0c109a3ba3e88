// A 5-colour output profile made with Little CMS: the process inks and one spot ink no name
// table knows ("Rubine"), mixed subtractively in XYZ on a D50 white paper, with a colorant
// table naming the five. A full tint of one ink alone gives its Lab below.
#pragma once

#include <lcms2.h>

#include <string>

#include "support/test_support.h"

struct ProfileInk {
    const char* name;
    double lab[3];
};

// The order is the channel order: mixFive pairs in[i] with entry i, and the colorant table is
// filled in the same order, so moving an entry moves both together.
inline const ProfileInk kFiveInks[] = {{"Cyan", {55, -37, -50}},
                                       {"Magenta", {48, 74, -3}},
                                       {"Yellow", {89, -5, 93}},
                                       {"Black", {16, 0, 0}},
                                       {"Rubine", {45, 70, 10}}};

inline int mixFive(const cmsUInt16Number in[], cmsUInt16Number out[], void*) {
    const cmsCIEXYZ* w = cmsD50_XYZ();
    double r[3] = {1, 1, 1};
    for (int i = 0; i < 5; ++i) {
        // Each ink scales the light left by the others. At no tint its factor is 1, at full tint
        // its own ratio to white: with a ratio of 0.2, half a tint gives 1 - 0.5 * 0.8 = 0.6.
        const double t = in[i] / 65535.0;
        cmsCIELab lab{kFiveInks[i].lab[0], kFiveInks[i].lab[1], kFiveInks[i].lab[2]};
        cmsCIEXYZ c;
        cmsLab2XYZ(w, &c, &lab);
        const double ratio[3] = {c.X / w->X, c.Y / w->Y, c.Z / w->Z};
        for (int k = 0; k < 3; ++k)
            r[k] *= 1 - t * (1 - ratio[k]);
    }
    cmsCIEXYZ xyz{r[0] * w->X, r[1] * w->Y, r[2] * w->Z};
    cmsCIELab lab;
    cmsXYZ2Lab(w, &lab, &xyz);
    // The version 2 Lab encoding matches the profile version set in makeFiveColourProfile.
    cmsFloat2LabEncodedV2(out, &lab);
    return TRUE;
}

// The way back from Lab holds no separation: whatever the colour, all five inks come out as zero.
inline int unmixFive(const cmsUInt16Number[], cmsUInt16Number out[], void*) {
    for (int i = 0; i < 5; ++i)
        out[i] = 0;
    return TRUE;
}

inline std::string makeFiveColourProfile(const fptest::TempDir& dir) {
    cmsHPROFILE h = cmsCreateProfilePlaceholder(nullptr);
    // Set before any tag is written, because Little CMS picks a tag's stored type by the profile's
    // version.
    cmsSetProfileVersion(h, 2.1);
    cmsSetDeviceClass(h, cmsSigOutputClass);
    cmsSetColorSpace(h, cmsSig5colorData);
    cmsSetPCS(h, cmsSigLabData);
    cmsWriteTag(h, cmsSigMediaWhitePointTag, cmsD50_XYZ());
    cmsPipeline* a2b = cmsPipelineAlloc(nullptr, 5, 3);
    // Three grid points per ink give 3^5 = 243 nodes, at none, half and full tint; tints between
    // them are interpolated.
    cmsStage* clut = cmsStageAllocCLut16bit(nullptr, 3, 5, 3, nullptr);
    cmsStageSampleCLut16bit(clut, mixFive, nullptr, 0);
    cmsPipelineInsertStage(a2b, cmsAT_END, clut);
    cmsPipeline* b2a = cmsPipelineAlloc(nullptr, 3, 5);
    cmsStage* back = cmsStageAllocCLut16bit(nullptr, 3, 3, 5, nullptr);
    cmsStageSampleCLut16bit(back, unmixFive, nullptr, 0);
    cmsPipelineInsertStage(b2a, cmsAT_END, back);
    cmsWriteTag(h, cmsSigAToB0Tag, a2b);
    cmsWriteTag(h, cmsSigBToA0Tag, b2a);
    // cmsWriteTag keeps its own copy, so the pipelines, and the name list further down, are still
    // freed here.
    cmsPipelineFree(a2b);
    cmsPipelineFree(b2a);
    cmsNAMEDCOLORLIST* list = cmsAllocNamedColorList(nullptr, 5, 0, "", "");
    for (const ProfileInk& ink : kFiveInks) {
        cmsUInt16Number pcs[3];
        cmsCIELab lab{ink.lab[0], ink.lab[1], ink.lab[2]};
        cmsFloat2LabEncodedV2(pcs, &lab);
        cmsAppendNamedColor(list, ink.name, pcs, nullptr);
    }
    cmsWriteTag(h, cmsSigColorantTableTag, list);
    cmsFreeNamedColorList(list);
    const std::string path = (dir / "five.icc").string();
    cmsSaveProfileToFile(h, path.c_str());
    cmsCloseProfile(h);
    return path;
}
