/*
 * Turns a pair of PDF color spaces into one transform registered with a CMM_Hdl and keeps the
 * result in transform_. All the work happens during construction: the source kind selects which
 * card call is made, and both ends are described by a moduleKind number plus a component count.
 * Separation and DeviceN sources take a separate route through makeInkTransform when an ink table
 * and a folder are supplied. Early exits leave transform_ as it was, so having no transform is a
 * normal outcome as well as the result of unreadable color space data.
 */
#include "colormatch/cmm_hdl_id.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/any_info.h"
#include "color/cmm_hdl.h"
#include "color/s_col_table.h"
#include "color/s_color.h"
#include "pdf/cos/color_math.h"
#include "pdf/cos/pdf_func.h"

namespace {

bool pathGiven(const char* path) {
    // A null pointer and an empty string both count as no path.
    return path && *path;
}

} // namespace

// The first matching test wins, so Separation and DeviceN are settled before the other tests are
// tried. Whatever matches none of them becomes 12.
int CMM_Hdl_ID::moduleKind(PDFCSpace& space) {
    if (space.IsSeparationOrDeviceN())
        return 9;
    if (space.isLab())
        return 5;
    if (space.isCMYK())
        return 0;
    if (space.isRGB())
        return 1;
    if (space.isGray())
        return 2;
    return 12;
}

CMM_Hdl_ID::CMM_Hdl_ID(AnyInfo* info, PDFCSpace& source, PDFCSpace& target, int intent,
                       int classBits, bool processMap, const char* sourceProfile,
                       const char* targetProfile, CMM_Hdl* cmm, int options, bool grayAsCMYK,
                       const char* labProfile, const SColTable* inks, const char* nColorFolder,
                       const int* map)
    : space_(source), intent_(intent), classBits_(classBits) {
    // Only the copy in space_ turns into CMYK. The switch below still sees source as DeviceGray
    // and reaches the default case, where kind and component count are read from space_.
    if (grayAsCMYK && source.kind() == PDFCSpace::kDeviceGray)
        space_.setDeviceSpace(PDFCSpace::kDeviceCMYK);
    if (!cmm)
        return;
    // Without both the table and the folder, a Separation or DeviceN source falls through to the
    // default case and needs a source profile instead.
    if (source.IsSeparationOrDeviceN() && inks && pathGiven(nColorFolder)) {
        makeInkTransform(info, source, target, targetProfile, cmm, inks, nColorFolder, map);
        return;
    }
    const int outKind = moduleKind(target);
    const int outN = target.components();
    const char* third = pathGiven(labProfile) ? labProfile : nullptr;
    // The info object may already hold errors from earlier work, so only a rise above this count
    // is taken as a failure of the card call. With no info, failed() is false.
    const int errorsBefore = info ? info->errors() : 0;
    auto failed = [&]() { return info && info->errors() > errorsBefore; };
    switch (source.kind()) {
    case PDFCSpace::kCalGray: {
        CalGrayParams p{};
        // Unreadable parameters end construction with an error and a warning. A failure inside the
        // card call below adds just the warning, because the error count has already risen.
        if (!source.getCalGrayParams(p.white, p.black, &p.gamma)) {
            if (info) {
                info->addMessage(kInfoError, 201, "CalGray", kInfoMergeEqual);
                info->addMessage(kInfoWarning, 92, nullptr, kInfoMergeEqual);
            }
            return;
        }
        transform_ =
            cmm->addCalGrayCard(outKind, outN, intent, targetProfile, {}, p, options, third, {});
        if (failed() && info)
            info->addMessage(kInfoWarning, 92, nullptr, kInfoMergeEqual);
        break;
    }
    case PDFCSpace::kCalRGB: {
        CalRGBParams p{};
        if (!source.getCalRGBParams(p.white, p.black, p.gamma, p.matrix)) {
            if (info) {
                info->addMessage(kInfoError, 201, "CalRGB", kInfoMergeEqual);
                info->addMessage(kInfoWarning, 92, nullptr, kInfoMergeEqual);
            }
            return;
        }
        transform_ =
            cmm->addCalRGBCard(outKind, outN, intent, targetProfile, {}, p, options, third, {});
        if (failed() && info)
            info->addMessage(kInfoWarning, 92, nullptr, kInfoMergeEqual);
        break;
    }
    case PDFCSpace::kLab: {
        LabParams p{};
        if (!source.getLabParams(p.white, p.black, p.range)) {
            if (info) {
                info->addMessage(kInfoError, 201, "Lab", kInfoMergeEqual);
                info->addMessage(kInfoWarning, 92, nullptr, kInfoMergeEqual);
            }
            return;
        }
        transform_ =
            cmm->addLabCard(outKind, outN, intent, targetProfile, {}, p, options, third, {});
        if (failed() && info)
            info->addMessage(kInfoWarning, 92, nullptr, kInfoMergeEqual);
        break;
    }
    // These kinds get no transform and no message.
    case PDFCSpace::kIndexed:
    case PDFCSpace::kPattern:
    case PDFCSpace::kUnset:
        break;
    case PDFCSpace::kICCBased: {
        std::vector<ASUns8> profile;
        // An empty profile is treated like one that could not be read. Profile trouble is reported
        // with warning 91, where the calibrated spaces use 92.
        if (!source.readProfile(profile) || profile.empty()) {
            if (info) {
                info->addMessage(kInfoError, 201, "ICCBased", kInfoMergeEqual);
                info->addMessage(kInfoWarning, 91, nullptr, kInfoMergeEqual);
            }
            return;
        }
        const int inKind = moduleKind(source);
        const int inN = source.components();
        // The source profile goes in as bytes with a null path, the reverse of the default case.
        // The bytes belong to the local vector and are gone once this case ends.
        transform_ = cmm->addCard(inKind, inN, outKind, outN, intent, nullptr,
                                  CmmProfileBytes{profile.data(), uint32_t(profile.size())},
                                  targetProfile, {}, options, third, {});
        // The range is attached to an existing transform, so this has to follow a successful
        // addCard. It applies to three-component Lab profiles only.
        if (transform_ >= 0 && inN == 3 && inKind == 5) {
            double range[4];
            if (source.getRange(range))
                cmm->setLabRange(transform_, range[0], range[1], range[2], range[3]);
        }
        if (failed() && info)
            info->addMessage(kInfoWarning, 91, nullptr, kInfoMergeEqual);
        break;
    }
    default: {
        // Device spaces, and Separation/DeviceN through their source profile.
        if (!pathGiven(sourceProfile) || !pathGiven(targetProfile))
            return;
        // Identical paths need no conversion unless a third profile takes part. The text is
        // compared, so two spellings of one file still build a transform.
        if (std::strcmp(sourceProfile, targetProfile) == 0 && !third)
            return;
        int inKind = moduleKind(space_);
        int inN = space_.components();
        // With processMap, a six-colorant DeviceN source enters as kind 0 with 4 components,
        // instead of kind 9 with 6.
        if (processMap && source.IsSeparationOrDeviceN()) {
            inKind = 0;
            inN = 4;
        }
        transform_ = cmm->addCard(inKind, inN, outKind, outN, intent, sourceProfile, {},
                                  targetProfile, {}, options, third, {});
        break;
    }
    }
}

// Fills parallel arrays with a name, a Lab color and an opacity per colorant, then passes them on
// in one call.
void CMM_Hdl_ID::makeInkTransform(AnyInfo* info, PDFCSpace& source, PDFCSpace& target,
                                  const char* targetProfile, CMM_Hdl* cmm, const SColTable* inks,
                                  const char* folder, const int* map) {
    constexpr int kMax = PDFCSpace::kMaxComponents;
    ASAtom atoms[kMax];
    PDFCSpace alternate;
    PDFFunc* raw = nullptr;
    if (!source.getTintTransform(atoms, alternate, &raw)) {
        if (info)
            info->addMessage(kInfoError, 201, "DeviceN", kInfoMergeEqual);
        return;
    }
    // Takes ownership of the function, so it is deleted on return.
    std::unique_ptr<PDFFunc> function(raw);
    if (alternate.kind() == PDFCSpace::kUnset)
        alternate.setDeviceSpace(PDFCSpace::kDeviceGray);
    // The fixed arrays hold kMax entries, which caps the colorants handled.
    const int n = std::min(source.components(), kMax);
    std::vector<std::string> names(static_cast<size_t>(n));
    // These point into the strings in names, which must therefore not be resized or changed before
    // the card call.
    std::vector<const char*> texts(static_cast<size_t>(n));
    // Colorant i owns labs entries 3i to 3i+2, so colorant 2 uses 6 to 8. An opacity of -1 remains
    // when no ink type sets 0 or 1.
    std::vector<double> labs(static_cast<size_t>(3 * n)), opacities(static_cast<size_t>(n), -1.0);
    struct Stand {
        const char* name;
        double rgb[3];
    };
    static const Stand kStands[] = {{"Cyan", {0, 1, 1}},
                                    {"Magenta", {1, 0, 1}},
                                    {"Yellow", {1, 1, 0}},
                                    {"Black", {0, 0, 0}},
                                    {"None", {1, 1, 1}}};
    for (int i = 0; i < n; ++i) {
        const char* text = ASAtomGetString(atoms[i]);
        names[size_t(i)] = text ? text : "";
        texts[size_t(i)] = names[size_t(i)].c_str();
        double* lab = &labs[size_t(3 * i)];
        const SColor* ink = inks->find(texts[size_t(i)]);
        // An ink that yields no Lab value is handled as if it were absent and keeps opacity -1.
        if (ink && ink->getLab(lab)) {
            const int type = ink->getType();
            if (type == kColorTransparent || type == kColorDieline)
                opacities[size_t(i)] = 0;
            else if (type == kColorOpaque || type == kColorOpaqueIgnore)
                opacities[size_t(i)] = 1;
            // Skips the rgbToLab call below, which would overwrite the ink's own Lab value.
            continue;
        }
        // Without an ink: the process names as they look on screen, any other colorant as its
        // own tint transform paints it alone.
        double rgb[3] = {1, 1, 1};
        bool known = false;
        for (const Stand& s : kStands)
            if (names[size_t(i)] == s.name) {
                std::copy(s.rgb, s.rgb + 3, rgb);
                known = true;
            }
        // If there is no function or it fails to evaluate, rgb stays white.
        if (!known && function) {
            double in[kMax] = {}, out[kMax] = {}, cmyk[4] = {};
            // Full tint for this colorant and zero for the rest: with three colorants and i = 1
            // the input is 0, 1, 0.
            in[i] = 1;
            if (function->evaluate(in, out)) {
                alternate.toCMYK(out, cmyk);
                cmykToRgb(cmyk, rgb);
            }
        }
        rgbToLab(rgb, lab);
    }
    // A CMYK target with a profile path gives kind 0 and its own component count. Without a path
    // it becomes Lab output: kind 5, 3 components and a null profile.
    const int outKind = target.isLab() || !pathGiven(targetProfile) ? 5 : moduleKind(target);
    const int outN = outKind == 5 ? 3 : target.components();
    transform_ =
        cmm->addDeviceNCard(intent_, n, folder, texts.data(), labs.data(), opacities.data(),
                            outKind, outN, outKind == 5 ? nullptr : targetProfile, map);
}

CMM_Hdl_ID::~CMM_Hdl_ID() = default;
