// Profile services of the colour tools.
#include "pdf/doc/profile_services.h"

#include <cstring>
#include <string>
#include <vector>

#include "base/any_info.h"
#include "base/config_file.h"
#include "base/file_path.h"
#include "color/cmm_hdl.h"
#include "color/cmm_para.h"
#include "color/s_col_table.h"
#include "pdf/cos/color_math.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_cspace.h"
#include "pdf/doc/pdf_tool.h"
#include "pdf/doc/pdf_tool_util.h"

namespace {

// Relative colorimetric, the colour module's intent for approximate ink values.
constexpr int kRelative = 1;

void report(AnyInfo* info, int severity, int code, const char* text) {
    if (info)
        info->addMessage(severity, static_cast<uint16_t>(code), text, true);
}

bool hasErrors(const AnyInfo* info) {
    return info && info->hasErrors();
}

struct NamedCMYK {
    const char* name;
    double cmyk[4];
};

// Approximate CMYK values of the usual n-colour colorants.
const NamedCMYK kKnownColorants[] = {
    {"Cyan", {1, 0, 0, 0}},  {"Magenta", {0, 1, 0, 0}},  {"Yellow", {0, 0, 1, 0}},
    {"Black", {0, 0, 0, 1}}, {"Red", {0, 1, 1, 0}},      {"Green", {1, 0, 1, 0}},
    {"Blue", {1, 1, 0, 0}},  {"Orange", {0, 0.6, 1, 0}},
};

// Lab to the card's output (8-bit scale 0..1 values from the colour module).
bool labThroughCard(void* card, const double lab[3], double* out) {
    return static_cast<CS_IndexCard*>(card)->transformColor(lab, out) == 0;
}

bool isCMYKTarget(const SColTable* inks) {
    return !inks || inks->isProcessCMYK();
}

} // namespace

bool fillInksFromProfile(SColTable& table, const char* profilePath, const char* tempFolder,
                         AnyInfo* info) {
    if (!profilePath || !*profilePath || !FilePath(profilePath).exists()) {
        report(info, kInfoError, 52, profilePath);
        return false;
    }
    int space = -1;
    bool link = false;
    if (!readICCProfileInfo(profilePath, &space, nullptr, &link)) {
        report(info, kInfoError, 83, profilePath);
        return false;
    }
    if (link) {
        report(info, kInfoError, 85, profilePath);
        return false;
    }
    // The header reader of the colour module also knows the MCHn spaces.
    AnyInfo quiet;
    ObjRef<CMM_Hdl> cmm = ObjRef<CMM_Hdl>::adopt(new CMM_Hdl(&quiet, tempFolder));
    int pcs = 0;
    cmm->readProfileKinds(profilePath, CmmProfileBytes{}, &space, &pcs, &link);
    if (space == 0) {
        table.addProcessColors();
        return !hasErrors(info);
    }
    if (space != 9) {
        report(info, kInfoError, 83, profilePath);
        return false;
    }
    int count = 0;
    std::vector<std::string> names;
    if (!cmm->getProfileColorants(profilePath, &count, names) || names.empty()) {
        report(info, kInfoError, 90, profilePath);
        return false;
    }
    const int n = static_cast<int>(names.size());
    auto card = ObjRef<CS_IndexCard>::adopt(new CS_IndexCard(9, n, 5, 3, kRelative, 0));
    if (n > SColor::kMaxComponents || card->openProfile(profilePath) != 0) {
        report(info, kInfoError, 83, profilePath);
        return false;
    }
    const bool hadColors = table.getCount() > 0;
    for (int i = 0; i < n; ++i) {
        const char* name = names[static_cast<size_t>(i)].c_str();
        if (hadColors && table.contains(name))
            continue;
        double cmyk[4] = {1, 0, 1, 0};
        bool known = false;
        for (const NamedCMYK& k : kKnownColorants)
            if (!std::strcmp(k.name, name)) {
                std::memcpy(cmyk, k.cmyk, sizeof cmyk);
                known = true;
            }
        if (!known && !hasErrors(info)) {
            // The colorant alone at full strength, seen through the profile.
            double tints[SColor::kMaxComponents] = {};
            tints[i] = 1;
            double lab[3] = {};
            double rgb[3] = {};
            if (card->transformColor(tints, lab) == 0) {
                labToRgb(lab, rgb);
                rgbToCmyk(rgb, cmyk);
            }
        }
        table.add(std::make_unique<SColor>(name, kColorNormal, 4, cmyk, -1.0));
    }
    return !hasErrors(info);
}

bool convertSpotColorsToProfile(SColTable& colors, const char* outputProfile,
                                const char* cmykSourceProfile, AnyInfo* info, int components,
                                const SColTable* inks, bool convertRgbAndLab) {
    const bool cmykTarget = isCMYKTarget(inks);
    if (components != 4 && !cmykTarget && cmykSourceProfile && *cmykSourceProfile &&
        FilePath(cmykSourceProfile).exists()) {
        auto toLab = ObjRef<CS_IndexCard>::adopt(new CS_IndexCard(0, 4, 5, 3, kRelative, 0));
        const bool open = toLab->openProfile(cmykSourceProfile) == 0;
        for (int i = 0; i < colors.getCount(); ++i) {
            SColor* c = colors.at(i);
            if (c->getLabParams() || c->getLabValue()[0] >= 0 || c->matchesModel(components, inks))
                continue;
            double lab[3];
            if (c->IsRGB()) {
                if (!c->getLab(lab))
                    return false;
            } else {
                double cmyk[4];
                if (!open || !c->getCMYK(cmyk) || toLab->transformColor(cmyk, lab) != 0)
                    return false;
            }
            c->setLabValue(lab);
        }
    }
    const int outKind = cmykTarget ? 0 : 9;
    const int outComponents = cmykTarget ? 4 : components;
    if (outComponents < 1 || outComponents > SColor::kMaxComponents)
        return false;
    auto toTarget =
        ObjRef<CS_IndexCard>::adopt(new CS_IndexCard(5, 3, outKind, outComponents, kRelative, 0));
    if (!outputProfile || !*outputProfile || toTarget->openProfile(outputProfile) != 0)
        return false;
    colors.convertAll(cmykTarget ? 4 : components, cmykTarget ? nullptr : inks, labThroughCard,
                      toTarget.get(), convertRgbAndLab);
    return !hasErrors(info);
}

bool computeSpotColorTints(SColTable& colors, const char* paperFolder, const char* outputProfile,
                           const SColTable* inks, AnyInfo* info, int intent) {
    int outKind = 5;
    int outComponents = 3;
    if (inks && inks->isProcessCMYK()) {
        outKind = 0;
        outComponents = 4;
    } else if (inks) {
        outKind = 9;
        outComponents = inks->getCount();
    }
    if (outComponents < 1 || outComponents > SColor::kMaxComponents)
        return !hasErrors(info);
    constexpr int kSteps = 86;
    uint8_t ramp[kSteps];
    for (int i = 0; i < kSteps; ++i)
        ramp[i] = static_cast<uint8_t>(3 * i);
    std::string folder = paperFolder ? paperFolder : "";
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    for (int i = 0; i < colors.getCount(); ++i) {
        SColor* c = colors.at(i);
        if (c->isProcessName() || c->getTintSteps() >= kSteps)
            continue;
        const bool fits = inks ? c->hasLab() && c->matchesModel(outComponents, inks) : c->IsLab();
        if (!fits)
            continue;
        double lab[3];
        if (!c->getLab(lab))
            continue;
        double opacity = -1;
        switch (c->getType()) {
        case kColorTransparent:
        case kColorDieline:
            opacity = 0;
            break;
        case kColorOpaque:
        case kColorOpaqueIgnore:
            opacity = 1;
            break;
        default:
            break;
        }
        const std::string paper = folder + containerProfileName(c->getName());
        auto card =
            ObjRef<CS_IndexCard>::adopt(new CS_IndexCard(8, 1, outKind, outComponents, intent, 0));
        int code = card->openColorant(paper.c_str(), c->getName() ? c->getName() : "", lab, opacity,
                                      outKind == 5 ? nullptr : outputProfile);
        std::vector<uint8_t> tints(static_cast<size_t>(kSteps) * outComponents);
        if (code == 0)
            code = card->transformBuffer(kSteps, 1, ramp, tints.data());
        if (code != 0) {
            report(info, kInfoWarning, code, nullptr);
            continue;
        }
        c->setTintTable(tints.data(), kSteps);
    }
    return !hasErrors(info);
}

void addMissingAlternate(PDFCSpace& space) {
    switch (space.kind()) {
    case PDFCSpace::kICCBased: {
        CosObj stream = space.getProfileStream();
        if (space.components() != 3 || CosObjGetType(stream) != CosStream)
            return;
        CosObj attrs = CosStreamDict(stream);
        if (dictKnown(attrs, "Alternate"))
            return;
        ASUns8 header[128];
        if (!space.readProfileHeader(header))
            return;
        CosDoc doc = CosObjGetDoc(stream);
        if (!std::memcmp(header + 16, "Lab ", 4)) {
            PDFCSpace lab;
            const double white[3] = {0.9642, 1.0, 0.8249};
            const double range[4] = {-128, 127, -128, 127};
            lab.makeCIEBased(doc, PDFCSpace::kLab, white, range);
            pdfDictPut(attrs, "Alternate", lab.object());
        } else if (!std::memcmp(header + 16, "RGB ", 4)) {
            pdfDictPut(attrs, "Alternate", CosNewName(doc, false, ASAtomFromString("DeviceRGB")));
        }
        return;
    }
    case PDFCSpace::kIndexed:
    case PDFCSpace::kPattern:
    case PDFCSpace::kSeparation:
    case PDFCSpace::kDeviceN: {
        PDFCSpace base;
        if (space.getAlternate(base) && base.kind() != space.kind())
            addMissingAlternate(base);
        return;
    }
    default:
        return;
    }
}

bool loadColorMatchFile(const char* path, std::unique_ptr<CmmPara>* para,
                        std::unique_ptr<SColTable>* inks, const char* profileFolder) {
    auto fail = [&]() {
        if (para)
            para->reset();
        if (inks)
            inks->reset();
        return false;
    };
    if (!path || !*path)
        return fail();
    ObjRef<ConfigFile> file = ObjRef<ConfigFile>::adopt(new ConfigFile());
    if (file->Read(path) != ConfigFile::kOk)
        return fail();
    bool ok = true;
    if (para) {
        *para = std::make_unique<CmmPara>(*file, &ok, profileFolder);
        if (!ok)
            return fail();
    }
    if (inks) {
        *inks = std::make_unique<SColTable>(*file, &ok);
        if (!ok)
            return fail();
    }
    return true;
}
