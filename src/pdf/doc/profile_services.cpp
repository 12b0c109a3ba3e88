// Profile services of the colour tools.
#include "pdf/doc/profile_services.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "base/any_info.h"
#include "base/config_file.h"
#include "base/file_path.h"
#include "base/file_stream.h"
#include "base/status.h"
#include "color/cmm_hdl.h"
#include "color/cmm_para.h"
#include "color/icc_profile.h"
#include "color/s_color.h"
#include "color/s_col_table.h"
#include "pdf/cos/color_math.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_cspace.h"
#include "pdf/doc/pdf_tool.h"
#include "pdf/doc/pdf_tool_util.h"

namespace {

// Relative colorimetric, the colour module's intent for approximate ink values.
constexpr int kRelative = CS_IndexCard::kRelative;
constexpr int kNoOptions = CS_IndexCard::kNoOptions;

// A null info drops the message, so callers need no test of their own.
void report(AnyInfo* info, int severity, int code, const char* text) {
    if (info)
        info->addMessage(severity, static_cast<uint16_t>(code), text, kInfoMergeEqual);
}

// A null info counts as free of errors. The functions below often return the negation of this, so
// an error already in info when they are called makes them return false too.
bool hasErrors(const AnyInfo* info) {
    return info && info->hasErrors();
}

// An entry of the lookup list below. Names are compared exactly, including case, and the values
// run from 0 to 1.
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
    // The callback that convertAll is given. The untyped pointer must be a CS_IndexCard already
    // opened from Lab to the target space, and the card's 0 for success becomes true.
    return static_cast<CS_IndexCard*>(card)->transformColor(lab, out) == 0;
}

// A null table means CMYK. When this returns false, inks is therefore not null and may be
// dereferenced.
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
    // A device link joins two device spaces and describes no inks against Lab, so it is refused.
    if (link) {
        report(info, kInfoError, 85, profilePath);
        return false;
    }
    // The header reader of the colour module also knows the MCHn spaces.
    AnyInfo quiet;
    // Messages from this object go to quiet, so info receives only the codes reported here. As
    // quiet is declared first, it outlives the object that points to it.
    ObjRef<CMM_Hdl> cmm = ObjRef<CMM_Hdl>::adopt(new CMM_Hdl(&quiet, tempFolder));
    int pcs = 0;
    cmm->readProfileKinds(profilePath, CmmProfileBytes{}, &space, &pcs, &link);
    // The space is the one just read again by readProfileKinds, not the one from the first reader.
    // This kind needs no colorant names: the process colours are added and the work is done.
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
    // The number of inks follows the names actually returned, not the separate count.
    const int n = static_cast<int>(names.size());
    auto card = ObjRef<CS_IndexCard>::adopt(
        new CS_IndexCard(PDFCSpace::kDeviceN, n, PDFCSpace::kLab, 3, kRelative, kNoOptions));
    // The component limit is tested first because tints below has room for only kMaxComponents
    // values.
    if (n > SColor::kMaxComponents || card->openProfile(profilePath) != 0) {
        report(info, kInfoError, 83, profilePath);
        return false;
    }
    // Taken once, before anything is added. Colours that were in the table keep their values, and
    // with a table that starts empty each colorant is added without a lookup.
    const bool hadColors = table.getCount() > 0;
    for (int i = 0; i < n; ++i) {
        const char* name = names[static_cast<size_t>(i)].c_str();
        if (hadColors && table.contains(name))
            continue;
        // The value used when the colorant is not in the list and the profile gives no colour for
        // it either.
        double cmyk[4] = {1, 0, 1, 0};
        bool known = false;
        for (const NamedCMYK& k : kKnownColorants)
            if (!std::strcmp(k.name, name)) {
                std::memcpy(cmyk, k.cmyk, sizeof cmyk);
                known = true;
            }
        // Once info holds an error, unknown colorants are no longer looked up in the profile and
        // take the preset value.
        if (!known && !hasErrors(info)) {
            // The colorant alone at full strength, seen through the profile.
            double tints[SColor::kMaxComponents] = {};
            // All other inks stay at zero: for the fifth of six colorants the input is 0 0 0 0 1
            // 0.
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
                                const SColTable* inks, SColor::RgbAndLab rgbAndLab) {
    // The work has two stages: colours known only as CMYK or RGB first get a Lab value, then
    // convertAll takes the table from Lab to the target. The first stage runs only for a target
    // other than CMYK and with an existing source profile.
    const bool cmykTarget = isCMYKTarget(inks);
    if (components != 4 && !cmykTarget && cmykSourceProfile && *cmykSourceProfile &&
        FilePath(cmykSourceProfile).exists()) {
        auto toLab = ObjRef<CS_IndexCard>::adopt(
            new CS_IndexCard(PDFCSpace::kDeviceCMYK, 4, PDFCSpace::kLab, 3, kRelative, kNoOptions));
        // A profile that does not open is no failure yet. It matters only when a CMYK colour needs
        // it, so a table without such colours still converts.
        const bool open = toLab->openProfile(cmykSourceProfile) == 0;
        for (int i = 0; i < colors.getCount(); ++i) {
            SColor* c = colors.at(i);
            // Passes over colours that have Lab parameters, a Lab value (a negative L marks it as
            // unset) or a recipe in the target's inks.
            if (c->getLabParams() || c->getLabValue()[0] >= 0 || c->matchesModel(components, inks))
                continue;
            double lab[3];
            // RGB colours work out their Lab value themselves and do not need the source profile.
            if (c->IsRGB()) {
                if (!c->getLab(lab))
                    return false;
            } else {
                double cmyk[4];
                // Failure ends the whole conversion, but colours earlier in the table keep the Lab
                // value they were just given.
                if (!open || !c->getCMYK(cmyk) || toLab->transformColor(cmyk, lab) != 0)
                    return false;
            }
            c->setLabValue(lab);
        }
    }
    const int outKind = cmykTarget ? PDFCSpace::kDeviceCMYK : PDFCSpace::kDeviceN;
    // For a CMYK target the components argument is ignored and four are used.
    const int outComponents = cmykTarget ? 4 : components;
    if (outComponents < 1 || outComponents > SColor::kMaxComponents)
        return false;
    auto toTarget = ObjRef<CS_IndexCard>::adopt(
        new CS_IndexCard(PDFCSpace::kLab, 3, outKind, outComponents, kRelative, kNoOptions));
    if (!outputProfile || !*outputProfile || toTarget->openProfile(outputProfile) != 0)
        return false;
    // The card is passed as a plain pointer, and toTarget keeps it alive for the length of the
    // call.
    colors.convertAll(cmykTarget ? 4 : components, cmykTarget ? nullptr : inks, labThroughCard,
                      toTarget.get(), rgbAndLab);
    return !hasErrors(info);
}

namespace {

// A 16-bit 'mft2' table with straight input and output curves: gridPoints^inputs nodes of
// outputs values each, filled by the caller in node order (first input slowest).
CtagLut* makeStraightLut(int inputs, int outputs, int gridPoints, const std::vector<uint16_t>& grid) {
    auto* lut = new CtagLut();
    lut->type = int32_t(iccSignature("mft2"));
    lut->inputChannels = uint8_t(inputs);
    lut->outputChannels = uint8_t(outputs);
    lut->gridPoints = uint8_t(gridPoints);
    // Elements 0, 4 and 8 are the diagonal, and 0x10000 is 1.0 in 16.16 fixed point, so the matrix
    // is the identity.
    for (int i = 0; i < 3; ++i)
        lut->matrix[4 * i] = 0x10000;
    // Two entries, 0 and 65535, make a straight line, so the curves leave values unchanged and the
    // grid alone sets the result.
    lut->inputEntries = 2;
    lut->outputEntries = 2;
    // The order is fixed by the table type: input curves, grid, output curves. One input, three
    // outputs and 33 grid points give 2 + 99 + 6 = 107 words, or 214 bytes.
    std::vector<uint16_t> words;
    for (int i = 0; i < inputs; ++i)
        words.insert(words.end(), {0, 65535});
    words.insert(words.end(), grid.begin(), grid.end());
    for (int i = 0; i < outputs; ++i)
        words.insert(words.end(), {0, 65535});
    lut->setDataSize(uint32_t(words.size() * 2));
    std::memcpy(lut->data.data(), words.data(), words.size() * 2);
    return lut;
}

// Version 2 Lab encoding of the tables: L 0..100 on 0..0xFF00, a and b -128..127 on 0..0xFF00.
void encodeLab(const double lab[3], uint16_t out[3]) {
    // White, Lab 100 0 0, becomes 65280 32768 32768. Clamping first keeps values outside the range
    // from wrapping around in 16 bits.
    out[0] = uint16_t(std::lround(std::clamp(lab[0], 0.0, 100.0) / 100 * 65280));
    for (int k = 1; k < 3; ++k)
        out[k] = uint16_t(std::lround((std::clamp(lab[k], -128.0, 127.0) + 128) * 256));
}

// A file name of the colour's own name: separators and a leading dot cannot lead elsewhere.
std::string containerFileName(const char* name) {
    // The name must not be null. "Gold/Matt" gives "Gold_Matt.icc", and a leading dot becomes an
    // underscore. The cast to unsigned keeps bytes from 0x80 up, such as those of UTF-8 letters,
    // from counting as control characters.
    std::string file = name;
    for (char& c : file)
        if (c == '/' || c == '\\' || c == ':' || static_cast<unsigned char>(c) < 32)
            c = '_';
    if (!file.empty() && file[0] == '.')
        file[0] = '_';
    return file + ".icc";
}

} // namespace

bool writeSpotColorContainer(const SColTable& colors, const char* folder,
                             const char* outputProfile, const SColTable* inks, AnyInfo* info,
                             int intent) {
    const bool cmykTarget = isCMYKTarget(inks);
    const int components = cmykTarget ? 4 : inks->getCount();
    // With no folder or an unusable number of inks nothing is written, and that alone is not an
    // error.
    if (!folder || !*folder || components < 1 || components > SColor::kMaxComponents)
        return !hasErrors(info);
    // A folder of just "/" ends up empty here, and the path built below still starts with a slash.
    std::string dir = folder;
    // The engine's folders end in a separator of either kind.
    while (!dir.empty() && (dir.back() == '/' || dir.back() == '\\'))
        dir.pop_back();
    // The card accepts intents up to 8, while the profile header further down is limited to the
    // four ICC intents, 0 to 3.
    auto toLab = ObjRef<CS_IndexCard>::adopt(
        new CS_IndexCard(cmykTarget ? PDFCSpace::kDeviceCMYK : PDFCSpace::kDeviceN, components,
                         PDFCSpace::kLab, 3, std::clamp(intent, 0, 8), kNoOptions));
    if (!outputProfile || !*outputProfile || toLab->openProfile(outputProfile) != 0) {
        report(info, kInfoError, 83, outputProfile ? outputProfile : "");
        return false;
    }
    std::error_code made;
    // The result is not looked at: if the folder cannot be made, opening each file fails and is
    // reported there.
    std::filesystem::create_directories(dir, made);
    constexpr int kRamp = 256, kTintGrid = 33, kLabGrid = 33;
    for (int i = 0; i < colors.getCount(); ++i) {
        const SColor* c = colors.at(i);
        // Leaves out unnamed and process colours and those without a recipe in the output inks.
        // For a CMYK target the colour itself must be CMYK as well.
        if (!c || !c->getName() || !*c->getName() || c->isProcessName() ||
            !c->matchesModel(components, cmykTarget ? nullptr : inks) ||
            (cmykTarget && !c->isCMYK()))
            continue;
        // The tint ramp through the recipe: tint t prints t times each recipe value.
        std::vector<double> ramp(size_t(kRamp) * 3);
        bool ok = true;
        for (int s = 0; s < kRamp && ok; ++s) {
            double values[SColor::kMaxComponents] = {};
            // A recipe value of 0.8 at step 51 gives 0.8 * 51 / 255 = 0.16.
            for (int k = 0; k < components; ++k)
                values[k] = c->getComponent(k) * s / (kRamp - 1);
            ok = toLab->transformColor(values, &ramp[size_t(s) * 3]) == 0;
        }
        // A failing transform ends the whole run, and containers written for earlier colours stay
        // in the folder.
        if (!ok) {
            report(info, kInfoError, 83, outputProfile);
            return false;
        }
        auto rampAt = [&](double t, double lab[3]) {
            const double x = std::clamp(t, 0.0, 1.0) * (kRamp - 1);
            // Capped at 254 so that lo + 1 stays inside the ramp. A tint of 1 gives lo 254 and f
            // 1, which is the last entry exactly, and 0.5 lies halfway between entries 127 and
            // 128.
            const int lo = std::min(int(x), kRamp - 2);
            const double f = x - lo;
            for (int k = 0; k < 3; ++k)
                lab[k] = ramp[size_t(lo) * 3 + k] * (1 - f) + ramp[size_t(lo + 1) * 3 + k] * f;
        };
        std::vector<uint16_t> forward;
        for (int g = 0; g < kTintGrid; ++g) {
            double lab[3];
            rampAt(double(g) / (kTintGrid - 1), lab);
            uint16_t e[3];
            encodeLab(lab, e);
            forward.insert(forward.end(), e, e + 3);
        }
        // The way back: per Lab node the tint of the ramp's nearest colour.
        std::vector<uint16_t> backward;
        // L is the outer loop and b the inner one, because makeStraightLut expects the first input
        // to change slowest.
        for (int li = 0; li < kLabGrid; ++li)
            for (int ai = 0; ai < kLabGrid; ++ai)
                for (int bi = 0; bi < kLabGrid; ++bi) {
                    // Undoes the scaling of encodeLab for a grid position. The last position
                    // stands for 65535, not 65280, so L reaches about 100.4 there and a and b
                    // almost 128.
                    const double node[3] = {li * 65535.0 / (kLabGrid - 1) / 65280 * 100,
                                            ai * 65535.0 / (kLabGrid - 1) / 256 - 128,
                                            bi * 65535.0 / (kLabGrid - 1) / 256 - 128};
                    int best = 0;
                    double bestDistance = -1;
                    // A plain search over the ramp: 33 * 33 * 33 nodes with 256 steps each, about
                    // 9.2 million distances per colour.
                    for (int s = 0; s < kRamp; ++s) {
                        const double* l = &ramp[size_t(s) * 3];
                        const double d = (l[0] - node[0]) * (l[0] - node[0]) +
                                         (l[1] - node[1]) * (l[1] - node[1]) +
                                         (l[2] - node[2]) * (l[2] - node[2]);
                        // The strict comparison keeps the first of equally near steps, so the
                        // lowest tint wins where the ramp repeats a colour.
                        if (bestDistance < 0 || d < bestDistance) {
                            bestDistance = d;
                            best = s;
                        }
                    }
                    // Step 255 becomes 65535, so each step is worth 257: step 128 is stored as
                    // 32896.
                    backward.push_back(uint16_t(std::lround(best * 65535.0 / (kRamp - 1))));
                }
        ICCProfile profile;
        profile.addTag(iccSignature("desc"), new CtagDesc(c->getName()), 0);
        profile.addTag(iccSignature("cprt"), new CtagText("No copyright, use freely"), 0);
        profile.addTag(iccSignature("wtpt"), new CtagxyzArray(0.9642, 1.0, 0.8249), 0);
        // The same table goes under all three tags, since the ramp was computed with a single
        // intent. Every rendering intent of the container therefore gives the same colours.
        CtagLut* a2b = makeStraightLut(1, 3, kTintGrid, forward);
        profile.addTag(iccSignature("A2B0"), a2b, 0);
        profile.addTag(iccSignature("A2B1"), a2b, 0);
        profile.addTag(iccSignature("A2B2"), a2b, 0);
        CtagLut* b2a = makeStraightLut(3, 1, kLabGrid, backward);
        profile.addTag(iccSignature("B2A0"), b2a, 0);
        profile.addTag(iccSignature("B2A1"), b2a, 0);
        profile.addTag(iccSignature("B2A2"), b2a, 0);
        // GRAY is the one-channel space, which matches the single tint input of the forward table
        // and the single output of the backward one.
        profile.setHeader(iccSignature("prtr"), iccSignature("GRAY"), iccSignature("Lab "),
                          uint32_t(std::clamp(intent, 0, 3)));
        // Written beside the old file first: a failed write leaves the former container whole.
        const std::string path = dir + "/" + containerFileName(c->getName());
        const std::string partial = path + ".part";
        Status st;
        {
            // The inner block closes the stream before the file is renamed or removed.
            FileStream stream(st, partial.c_str(), kFomWb);
            if (st.empty())
                profile.write(st, stream);
        }
        std::error_code moved;
        // The finished file takes its final name only after a write without errors.
        if (st.empty())
            std::filesystem::rename(partial, path, moved);
        // A failed write or rename removes the partial file and is reported, and the loop goes on
        // with the next colour.
        if (!st.empty() || moved) {
            std::error_code ignored;
            std::filesystem::remove(partial, ignored);
            report(info, kInfoError, 57, path.c_str());
        }
    }
    return !hasErrors(info);
}

bool computeSpotColorTints(SColTable& colors, const char* paperFolder, const char* outputProfile,
                           const SColTable* inks, AnyInfo* info, int intent) {
    // Without inks the tints are computed in Lab. With inks they are computed in those inks, and
    // then the output profile is needed too.
    int outKind = PDFCSpace::kLab;
    int outComponents = 3;
    if (inks && inks->isProcessCMYK()) {
        outKind = PDFCSpace::kDeviceCMYK;
        outComponents = 4;
    } else if (inks) {
        outKind = PDFCSpace::kDeviceN;
        outComponents = inks->getCount();
    }
    if (outComponents < 1 || outComponents > SColor::kMaxComponents)
        return !hasErrors(info);
    constexpr int kSteps = 86;
    uint8_t ramp[kSteps];
    // 86 steps of 3 run from 0 to 85 * 3 = 255, so both no ink and full ink are included exactly.
    for (int i = 0; i < kSteps; ++i)
        ramp[i] = static_cast<uint8_t>(3 * i);
    std::string folder = paperFolder ? paperFolder : "";
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    for (int i = 0; i < colors.getCount(); ++i) {
        SColor* c = colors.at(i);
        // A colour that already has a table at least this fine keeps it, so a repeated call does
        // not compute it again.
        if (c->isProcessName() || c->getTintSteps() >= kSteps)
            continue;
        // For an ink target the colour needs both a Lab value and a recipe in those inks. For a
        // Lab target it must itself be a Lab colour.
        const bool fits = inks ? c->hasLab() && c->matchesModel(outComponents, inks) : c->IsLab();
        if (!fits)
            continue;
        double lab[3];
        if (!c->getLab(lab))
            continue;
        // Transparent and die-line colours count as 0 and the opaque kinds as 1. Every other type
        // passes -1, which lies outside the range of an opacity.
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
        auto card = ObjRef<CS_IndexCard>::adopt(new CS_IndexCard(
            CS_IndexCard::kColorantProfiles, 1, outKind, outComponents, intent, kNoOptions));
        // The output profile takes part only for an ink target, as tints in Lab stay independent
        // of the device.
        int code = card->openColorant(paper.c_str(), c->getName() ? c->getName() : "", lab, opacity,
                                      outKind == PDFCSpace::kLab ? nullptr : outputProfile);
        // One byte per component and step: 86 * 4 = 344 bytes for CMYK.
        std::vector<uint8_t> tints(static_cast<size_t>(kSteps) * outComponents);
        if (code == 0)
            code = card->transformBuffer(kSteps, 1, ramp, tints.data());
        // A colour that fails gives a warning and no new table, and the remaining colours are
        // still worked on.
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
        // A reader that finds no Alternate picks a device space by the number of components. For
        // three that is RGB, which would be wrong for a Lab profile, so only this case is dealt
        // with.
        if (space.components() != 3 || CosObjGetType(stream) != CosStream)
            return;
        CosObj attrs = CosStreamDict(stream);
        // An Alternate that is already there is kept, whatever it names.
        if (dictKnown(attrs, "Alternate"))
            return;
        ASUns8 header[128];
        if (!space.readProfileHeader(header))
            return;
        CosDoc doc = CosObjGetDoc(stream);
        // Bytes 16 to 19 of an ICC header hold the signature of the profile's data colour space.
        // Any three-component space other than Lab and RGB gets no Alternate.
        if (!std::memcmp(header + 16, "Lab ", 4)) {
            PDFCSpace lab;
            // The D50 white point of the ICC connection space, and the full range of a and b.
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
        // Goes down to the space beneath, so an ICC profile under an Indexed or Separation space
        // is reached too. The entry is put into the profile stream's own dictionary, so nothing
        // has to be written back on the way up. A base of the same kind ends the descent.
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
    // Every failure clears both results, so the caller gets all it asked for or nothing, and
    // objects held from before do not survive a failed load.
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
    // Either result may be left out by passing null. With both null the call only tests whether
    // the file can be read.
    if (para) {
        *para = std::make_unique<CmmPara>(*file, &ok, profileFolder);
        if (!ok)
            return fail();
    }
    if (inks) {
        *inks = std::make_unique<SColTable>(*file, &ok);
        // A failure here also discards the parameters already loaded above.
        if (!ok)
            return fail();
    }
    return true;
}
