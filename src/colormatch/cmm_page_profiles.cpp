// The profiles of a conversion run: the check of the set's profiles against the range and the
// target they make, the report of what was used, and the transforms of source spaces into the
// target.
#include "colormatch/cmm_page.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <new>

#include "base/any_info.h"
#include "base/any_progress.h"
#include "color/cmm_hdl.h"
#include "color/cmm_para.h"
#include "color/colorant_map.h"
#include "color/profile_inspection.h"
#include "color/s_col_table.h"
#include "color/s_color.h"
#include "colormatch/cmm_hdl_id.h"
#include "colormatch/cmm_page_state.h"
#include "colormatch/cs_split.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_copy.h"
#include "pdf/cos/pdf_cspace.h"
#include "pdf/cos/pdf_cspace_set.h"
#include "pdf/cos/pdf_ptrn_set.h"
#include "pdf/cos/pdf_shade_set.h"
#include "pdf/cos/pdf_xobj_set.h"
#include "pdf/doc/pdf_tool.h"
#include "pdf/doc/pdf_tool_util.h"

namespace {

// Parameter-set slot of each checked profile entry (entry 0 is the target) and the data colour
// space its profile must have (-1: the target's own rules).
constexpr int kEntrySlot[9] = {CmmPara::kOutput,      CmmPara::kCMYKImage,  CmmPara::kCMYKGraphic,
                               CmmPara::kRGBImage,    CmmPara::kRGBGraphic, CmmPara::kDevNImage,
                               CmmPara::kDevNGraphic, CmmPara::kGrayImage,  CmmPara::kGrayGraphic};
// The entries after 0 run in pairs, image first and graphics next, so an odd index and the one
// after it belong to one colour space. reportProfiles counts on this when it adds 0 or 1 to the
// pair's first index; keep both tables in step.
constexpr int kEntryKind[9] = {-1, 0, 0, 1, 1, 9, 9, 2, 2};

// Returns a pointer into path, not a copy, so the result lives only as long as path does. The last
// separator wins: "C:\icc\a.icc" gives "a.icc", and a path that ends in a separator gives an empty
// text.
const char* fileNameOf(const char* path) {
    const char* name = path;
    for (const char* p = path; *p; ++p)
        if (*p == '/' || *p == '\\' || *p == ':')
            name = p + 1;
    return name;
}

// The ink layer of the version inks (the others print on the base).
constexpr int kLayerVersion = 1;

} // namespace

using namespace cmmvalues;

// ---- Profiles ----

bool CMMPage::readProfileKinds(const char* path, int* kind, int* pcs, bool* link) {
    // Without a colour module the outputs are left as the caller set them, so checkProfiles then
    // stops at the first path that is given.
    if (!cmm_)
        return false;
    return cmm_->readProfileKinds(path, {}, kind, pcs, link);
}

// The profile held in targetProfilePath_ goes before the set's output profile, but only while
// para_->pdfxTarget is on. checkProfiles, makeDeviceNTarget and makeTransform all ask here, so the
// profile that was checked is also the one converted to.
const char* CMMPage::targetProfilePath() const {
    if (targetProfilePath_ && para_->pdfxTarget)
        return targetProfilePath_;
    return para_->profilePathOf(CmmPara::kOutput);
}

// Null means no override. Otherwise the path replaces the set's own CMYK image and graphic
// profiles, both in checkProfiles and where findSourceProfile passes it on to getSourceProfile.
const char* CMMPage::cmykOverride() const {
    return targetProfilePath_ && para_->pdfxSource ? targetProfilePath_ : nullptr;
}

// Reads the kinds of the given profiles, tests them against each other, and only then makes
// target_, so a failed check leaves the earlier target_ in place. findTransform returns -1 while
// target_ is null, so this has to come first. linkFlags is filled for reportProfiles. Exceptions
// end here as an error entry and a false result.
bool CMMPage::checkProfiles(int32_t first, int32_t last, uint8_t linkFlags[9]) {
    try {
        enterStep("CMMPage::checkProfiles");
        const char* paths[9] = {};
        paths[0] = targetProfilePath();
        for (int e = 1; e < 9; ++e) {
            const int slot = kEntrySlot[e];
            // A slot that is not in use keeps its null path, and the loops below pass over it.
            if (!para_->profileUse[slot])
                continue;
            paths[e] = (e <= 2 && cmykOverride()) ? cmykOverride() : para_->profilePathOf(slot);
        }
        for (int e = 0; e < 9; ++e)
            linkFlags[e] = 0;
        int kinds[9], pcs[9];
        // 12 marks an entry that was not read: it equals none of the values in kEntryKind and none
        // of the cases that make a target.
        for (int e = 0; e < 9; ++e)
            kinds[e] = pcs[e] = 12;
        bool ok = true;
        bool link = false;
        if (given(paths[0])) {
            ok = readProfileKinds(paths[0], &kinds[0], &pcs[0], &link);
            linkFlags[0] = link;
        } else {
            // With no target profile, a spot profile alone selects kind 5, a Lab target. With
            // neither, the kind stays 12 and no target is made, yet the check can still succeed.
            kinds[0] = para_->spotProfileOf() ? 5 : 12;
        }
        // The loop ends at the first profile that cannot be read, since ok is part of its
        // condition.
        for (int e = 1; e < 9 && ok; ++e) {
            if (!given(paths[e]))
                continue;
            ok = readProfileKinds(paths[e], &kinds[e], &pcs[e], &link);
            linkFlags[e] = link;
        }
        // The source profiles are compared with the target only when there is a target profile;
        // without one this whole block is skipped.
        if (ok && given(paths[0])) {
            const char* text = targetProfileName_ ? targetProfileName_ : paths[0];
            const int k = kinds[0];
            if (k != 0 && k != 1 && k != 2 && k != 5 && k != 9)
                addError(kInfoError, 83, text);
            else if (pcs[0] != 5 && pcs[0] != 11)
                addError(kInfoError, 86, text);
            else if (linkFlags[0])
                addError(kInfoError, 85, text);
            // The verdict comes from info_, so an error recorded there before this call ends the
            // check as well.
            ok = !info_ || !info_->hasErrors();
            for (int e = 1; e < 9 && ok; ++e) {
                // Device links are left out here and are judged by their output side in the next
                // loop. Example: an RGB profile (kind 1) in entry 1, which needs kind 0, gives
                // error 88 and stops the check.
                if (given(paths[e]) && !linkFlags[e] && kinds[e] != kEntryKind[e]) {
                    addError(kInfoError, 88, paths[e]);
                    ok = false;
                }
            }
            for (int e = 1; e < 9 && ok; ++e) {
                if (!given(paths[e]))
                    continue;
                // A link converts straight into its output space, so that space must be the
                // target's kind: with a CMYK target, kind 0, a link's pcs must be 0. An ordinary
                // profile must instead end in one of the two connection spaces accepted for the
                // target.
                if (linkFlags[e] ? pcs[e] != kinds[0] : (pcs[e] != 5 && pcs[e] != 11)) {
                    addError(kInfoError, linkFlags[e] ? 87 : 86, paths[e]);
                    ok = false;
                }
            }
        }
        if (!ok)
            return false;
        // Cleared first because makeDeviceNTarget can return without making a space; target_ is
        // then null and not the target of an earlier call.
        target_.reset();
        switch (kinds[0]) {
        case 5:
            makeLabTarget(first, last);
            break;
        case 0:
            target_ = std::make_unique<PDFCSpace>(PDFCSpace::kDeviceCMYK);
            break;
        case 1:
            target_ = std::make_unique<PDFCSpace>(PDFCSpace::kDeviceRGB);
            break;
        case 2:
            target_ = std::make_unique<PDFCSpace>(PDFCSpace::kDeviceGray);
            break;
        case 9:
            makeDeviceNTarget(first, last);
            break;
        default:
            break;
        }
        // Colorants already listed in the set are kept. Otherwise they come from the DeviceN image
        // profile, or from the graphic one when there is no image profile. A failed read gives
        // only a warning, and the names read so far, perhaps none, are stored.
        if ((given(paths[5]) || given(paths[6])) && para_->devNColorants.empty() && cmm_) {
            const char* devN = given(paths[5]) ? paths[5] : paths[6];
            int count = 0;
            std::vector<std::string> names;
            if (!cmm_->getProfileColorants(devN, &count, names))
                addError(kInfoWarning, 90, devN);
            std::vector<const char*> texts;
            // The pointers refer to the strings in names, so names must stay unchanged until
            // setDevNColorants has returned.
            for (const std::string& n : names)
                texts.push_back(n.c_str());
            para_->setDevNColorants(static_cast<int>(texts.size()), texts.data());
        }
        if (target_)
            para_->targetCS = target_->kind();
        return true;
    } catch (const std::bad_alloc&) {
        addError(kInfoError, 4, "CMMPage::checkProfiles");
    } catch (...) {
        addError(kInfoError, 3, "CMMPage::checkProfiles");
    }
    return false;
}

void CMMPage::makeLabTarget(int32_t first, int32_t last) {
    // This white stands when the set has no output profile; otherwise readICCProfileDesc is given
    // the array to fill.
    double white[3] = {0.9642, 1.0, 0.8249};
    const char* path = para_->profilePathOf(CmmPara::kOutput);
    if (given(path))
        readICCProfileDesc(path, nullptr, 0, nullptr, white);
    // The same name goes into the space and into the resources of the range, so that content which
    // selects the space by name finds this object.
    const ASAtom name = newColorSpaceName(first, last);
    auto lab = std::make_unique<PDFCSpace>();
    double range[4] = {-128, 127, -128, 127};
    lab->makeCIEBased(cos_, PDFCSpace::kLab, white, range);
    lab->setName(name);
    addColorSpaceToResources(first, last, name, lab->object());
    target_ = std::move(lab);
}

// Builds the DeviceN target from the colorant names in the target profile and gives each ink a
// CMYK look. On each early return target_ stays null, as checkProfiles has just cleared it.
void CMMPage::makeDeviceNTarget(int32_t first, int32_t last) {
    const char* path = targetProfilePath();
    // The profile that shows how the target's inks look: a CMYK one when the set has it, else
    // an RGB one.
    const char* process = nullptr;
    bool processRGB = false;
    // A profile qualifies only if it can be read, has the wanted kind and is not a device link.
    auto usable = [&](int slot, int kind) {
        const char* p = para_->profilePathOf(slot);
        int k = 12, pcs = 12;
        bool link = false;
        return given(p) && cmm_ && cmm_->readProfileKinds(p, {}, &k, &pcs, &link) && k == kind &&
               !link;
    };
    // A default profile is taken before the set's own and without the kind test. processRGB stays
    // false for it, so its output is handled as four CMYK values.
    if (!para_->defaultProfile.empty()) {
        process = para_->defaultProfile.c_str();
    } else if (usable(CmmPara::kCMYKGraphic, 0)) {
        process = para_->profilePathOf(CmmPara::kCMYKGraphic);
    } else if (usable(CmmPara::kCMYKImage, 0)) {
        process = para_->profilePathOf(CmmPara::kCMYKImage);
    } else if (usable(CmmPara::kRGBGraphic, 1)) {
        process = para_->profilePathOf(CmmPara::kRGBGraphic);
        processRGB = true;
    } else if (usable(CmmPara::kRGBImage, 1)) {
        process = para_->profilePathOf(CmmPara::kRGBImage);
        processRGB = true;
    }
    const ASAtom name = newColorSpaceName(first, last);
    int count = 0;
    std::vector<std::string> names;
    if (!cmm_ || !cmm_->getProfileColorants(path, &count, names))
        addError(kInfoWarning, 90, path);
    // The limit of 32 matches the in and out arrays used below for single inks; colorants beyond
    // it are dropped.
    const int n = std::min(static_cast<int>(names.size()), 32);
    if (n <= 0)
        return;
    int card = -1;
    if (process && cmm_)
        card = cmm_->addCard(PDFCSpace::kDeviceN, n,
                             processRGB ? PDFCSpace::kDeviceRGB : PDFCSpace::kDeviceCMYK,
                             processRGB ? 3 : 4, CS_IndexCard::kRelative, path, {}, process, {},
                             CS_IndexCard::kNoOptions, nullptr, {});
    struct Look {
        const char* name;
        double cmyk[4];
    };
    // Names must match exactly, including case. A match here goes before the profile's own answer,
    // so these inks never reach the card.
    static const Look kLooks[] = {
        {"Cyan", {1, 0, 0, 0}},
        {"Magenta", {0, 1, 0, 0}},
        {"Yellow", {0, 0, 1, 0}},
        {"Black", {0, 0, 0, 1}},
        {"Red", {0, 1, 1, 0}},
        {"Green", {1, 0, 1, 0}},
        {"Blue", {1, 1, 0, 0}},
        {"Orange", {0, 0.6, 1, 0}},
        {"LightCyan", {0.5, 0, 0, 0}},
        {"NSpaceProcessColor_LightCyan", {0.5, 0, 0, 0}},
        {"LightMagenta", {0, 0.5, 0, 0}},
        {"NSpaceProcessColor_LightMagenta", {0, 0.5, 0, 0}},
        {"LightYellow", {0, 0, 0.5, 0}},
        {"NSpaceProcessColor_LightYellow", {0, 0, 0.5, 0}},
    };
    std::vector<double> c(n), m(n), y(n), k(n);
    std::vector<ASAtom> atoms(n);
    std::vector<const char*> texts(n);
    for (int i = 0; i < n; ++i) {
        atoms[i] = atom(names[i].c_str());
        texts[i] = names[i].c_str();
        double look[4] = {0, 0, 0, 0};
        bool known = false;
        for (const Look& l : kLooks)
            if (names[i] == l.name) {
                std::copy(l.cmyk, l.cmyk + 4, look);
                known = true;
            }
        if (!known && card >= 0) {
            double in[32] = {}, out[32] = {};
            // The ink is tried alone at full strength, with all others at 0, so the result is the
            // look of its solid.
            in[i] = 1;
            if (cmm_->transformColor(card, in, out) == 0) {
                if (processRGB) {
                    look[0] = 1 - out[0], look[1] = 1 - out[1], look[2] = 1 - out[2];
                    // Near-equal parts mean a neutral colour, which is carried by black alone.
                    // Example: RGB 0.2, 0.2, 0.2 becomes CMY 0.8, 0.8, 0.8 and then K 0.8 with CMY
                    // 0.
                    if (std::fabs(look[0] - look[1]) <= 0.01 &&
                        std::fabs(look[1] - look[2]) <= 0.01) {
                        look[3] = look[0];
                        look[0] = look[1] = look[2] = 0;
                    }
                } else {
                    std::copy(out, out + 4, look);
                }
                known = true;
            }
        }
        // Inks nobody can describe take cyan, magenta, yellow and black in turn by position: the
        // sixth ink, i = 5, gets 5 % 4 = 1, magenta.
        if (!known)
            look[i % 4] = 1;
        c[i] = look[0], m[i] = look[1], y[i] = look[2], k[i] = look[3];
    }
    auto space = std::make_unique<PDFCSpace>();
    if (!pdfTry([&] {
            space->makeDeviceN(cos_, name, n, atoms.data(), c.data(), m.data(), y.data(), k.data());
        }) ||
        !space->IsSeparationOrDeviceN())
        return;
    space->setName(name);
    // The set learns the target's colorants only once the space exists, so a failed makeDeviceN
    // leaves the earlier list as it was.
    para_->setTargetColorants(n, texts.data());
    addColorSpaceToResources(first, last, name, space->object());
    target_ = std::move(space);
}

// Works from the transforms made so far, so it belongs after the conversion. It needs a target_,
// whose kind is read here, and the linkFlags that checkProfiles filled.
void CMMPage::reportProfiles(const uint8_t linkFlags[9]) {
    const char* names[9] = {};
    names[0] = (para_->pdfxTarget && targetProfileName_) ? targetProfileName_
                                                         : para_->profileNameOf(CmmPara::kOutput);
    for (int e = 1; e < 9; ++e) {
        const int slot = kEntrySlot[e];
        // A source entry gets a name only when its profile is in use and is a device link.
        // Transforms through other source profiles therefore count towards the target entry below.
        if (para_->profileUse[slot] && linkFlags[e])
            names[e] = (e <= 2 && cmykOverride()) ? targetProfileName_ : para_->profileNameOf(slot);
    }
    bool used[9] = {};
    for (const auto& t : transforms_) {
        int entry = -1;
        switch (t->space().kind()) {
        case PDFCSpace::kDeviceCMYK:
            entry = 1;
            break;
        case PDFCSpace::kDeviceRGB:
            entry = 3;
            break;
        case PDFCSpace::kDeviceN:
            entry = 5;
            break;
        case PDFCSpace::kDeviceGray:
            entry = 7;
            break;
        default:
            break;
        }
        bool marked = false;
        if (entry > 0) {
            // Class bit 1 stands for the image entry and bit 2 for the graphic entry. Example: an
            // RGB transform with both bits set marks entries 3 and 4, as far as they have names.
            for (int c = 0; c < 2; ++c) {
                if (!(t->classBits() & (c == 0 ? 1 : 2)))
                    continue;
                if (names[entry + c]) {
                    used[entry + c] = true;
                    marked = true;
                }
            }
        }
        if (!marked)
            used[0] = true;
    }
    // When images and graphics used the same profile, only the image entry is kept, so the profile
    // is reported once.
    for (int e = 1; e < 9; e += 2)
        if (used[e] && used[e + 1] && names[e] && names[e + 1] &&
            std::strcmp(names[e], names[e + 1]) == 0)
            used[e + 1] = false;
    const char* csText = "Unknown CS";
    switch (target_->kind()) {
    case PDFCSpace::kDeviceCMYK:
        csText = "CMYK";
        break;
    case PDFCSpace::kDeviceRGB:
        csText = "RGB";
        break;
    case PDFCSpace::kDeviceGray:
        csText = "Gray";
        break;
    case PDFCSpace::kDeviceN:
        csText = "DeviceN";
        break;
    case PDFCSpace::kLab:
        csText = "CIE L*a*b";
        break;
    default:
        break;
    }
    for (int e = 0; e < 9; ++e) {
        if (!used[e] || !names[e])
            continue;
        addError(kInfoInformation, 1000, csText, kInfoAddNew);
        addError(kInfoInformation, e > 0 ? 1017 : 1015, fileNameOf(names[e]), kInfoAddNew);
    }
}

// ---- Transforms ----

// The request findTransform makes of the colour module: the space asked for (the caller's, or
// a DeviceN's CMYK alternate for its process colorants), its source profile, whether gray goes
// through CMYK, and whether the process plates' positions were found.
struct CMMPage::TransformRequest {
    PDFCSpace* space = nullptr;
    // request.space may point at this member, so a request must be passed by reference: in a copy
    // the pointer would still lead to the first object.
    PDFCSpace processAlternate;
    const char* sourceProfile = nullptr;
    bool viaCMYK = false;
    bool platesFound = false;
};

// Returns the number of a transform to use with convertColor, or -1 when there is none. Earlier
// transforms are tried first, and a new one is made only with create. positions is reset to -1
// here, but may already hold plate positions when a later test returns -1.
int CMMPage::findTransform(PDFCSpace& space, int intent, bool image, bool create, bool* throughCMYK,
                           bool cmykToCMYK, const int* classes, int spotUse,
                           const ASAtom* colorants, int* positions) {
    if (throughCMYK)
        *throughCMYK = false;
    if (positions)
        std::fill(positions, positions + 4, -1);
    if (!para_ || !target_)
        return -1;
    // A profile of another component count than the space's N is no profile of it: the
    // samples, N of them, convert as N's device space does (as the renderers draw them).
    if (space.kind() == PDFCSpace::kICCBased && !space.profileFitsComponents()) {
        const int n = space.components();
        if (n != 1 && n != 3 && n != 4)
            return -1;
        PDFCSpace device(n == 1   ? PDFCSpace::kDeviceGray
                         : n == 3 ? PDFCSpace::kDeviceRGB
                                  : PDFCSpace::kDeviceCMYK);
        // The call goes only one level deep, because the space passed on is a device space and not
        // ICC based.
        return findTransform(device, intent, image, create, throughCMYK, cmykToCMYK, classes,
                             spotUse, colorants, positions);
    }
    // The spot engine converts the colorants of a Separation/DeviceN as inks by their Lab values.
    const bool spotEngine = classes && para_->spotProfileOf() && space.IsSeparationOrDeviceN();
    if (spotUse > 0 && !spotEngine)
        cmykToCMYK = cmykToCMYK && spotsConvertCMYKToCMYK(spotUse, colorants);
    const int use = transformIntent(space, intent, image, spotUse > 0 || spotEngine);
    TransformRequest request;
    request.space = &space;
    // The spot engine works without a source profile, which is why the tests below let it pass
    // with none.
    if (!spotEngine)
        findSourceProfile(space, image, cmykToCMYK, positions, request);
    if (use == 9)
        return -1;
    // Taken from the request and not from space, since findSourceProfile may have put the CMYK
    // alternate in its place.
    const ASInt32 kind = request.space->kind();
    if (!request.sourceProfile && kind != PDFCSpace::kCalGray && kind != PDFCSpace::kCalRGB &&
        kind != PDFCSpace::kLab && kind != PDFCSpace::kICCBased && !spotEngine)
        return -1;
    if (request.space->isLab() && target_->isLab())
        return -1;
    if (throughCMYK)
        *throughCMYK = request.viaCMYK;
    const int requestClass = image ? CMM_Hdl_ID::kImages : CMM_Hdl_ID::kGraphics;
    const int searchIntent = use == 5 ? 1 : use;
    const int made = madeTransform(request, requestClass, searchIntent);
    if (made >= 0 || !create || !cmm_)
        return made;
    return makeTransform(request, image, requestClass, searchIntent,
                         spotEngine ? classes : nullptr);
}

// The colours of spots (their alternates) go from one CMYK to another only as the set's spot
// mode says: never with 0; with 2 a single ink of the run's table only on a version layer.
bool CMMPage::spotsConvertCMYKToCMYK(int spotUse, const ASAtom* colorants) {
    const SColor* ink = spotUse == 1 && inks_ && para_->spotCMM == 2 && colorants
                            ? inks_->find(ASAtomGetString(colorants[0]))
                            : nullptr;
    if (ink)
        return ink->getLayer() == kLayerVersion;
    return para_->spotCMM != 0;
}

// The set's intent for the space and object class (the object's own, then the set's default,
// where the set takes the document's), with black point compensation as 6..8.
int CMMPage::transformIntent(PDFCSpace& space, int intent, bool image, bool spots) {
    // 4 and 5 both hand the choice on, first to the object and then to the set's default. Example:
    // set 4, object 5, default 1 gives 1, and with black point compensation 1 + 5 = 6. Intent 0 is
    // never raised.
    int use = para_->getIntent(space, CmmPara::classOf(image), CmmPara::spotUseOf(spots));
    if (use == 4 || use == 5) {
        use = intent;
        if (use == 4 || use == 5)
            use = para_->defaultIntent;
    }
    if (use >= 1 && use <= 3 &&
        para_->getBPC(space, CmmPara::classOf(image), CmmPara::spotUseOf(spots)))
        use += 5;
    return use;
}

// The source profile of a device space. A DeviceN whose process colorants are painted through
// a CMYK alternate converts them as that CMYK, at their plate positions.
void CMMPage::findSourceProfile(PDFCSpace& space, bool image, bool cmykToCMYK, int* positions,
                                TransformRequest& request) {
    const bool targetCMYK = target_->kind() == PDFCSpace::kDeviceCMYK;
    switch (space.kind()) {
    case PDFCSpace::kDeviceCMYK:
    case PDFCSpace::kDeviceGray:
        // For a CMYK target, CMYK and gray sources get a profile only if cmykToCMYK allows it.
        // Otherwise sourceProfile stays null and findTransform answers -1. Other targets always
        // ask the set.
        if (cmykToCMYK || !targetCMYK)
            request.sourceProfile = para_->getSourceProfile(space, CmmPara::classOf(image),
                                                            &request.viaCMYK, cmykOverride());
        break;
    case PDFCSpace::kDeviceRGB:
        request.sourceProfile = para_->getSourceProfile(space, CmmPara::classOf(image),
                                                        &request.viaCMYK, cmykOverride());
        break;
    case PDFCSpace::kDeviceN: {
        request.sourceProfile =
            para_->getSourceProfile(space, CmmPara::classOf(image), &request.viaCMYK, nullptr);
        // A profile for the DeviceN space itself goes first. The way through the alternate also
        // needs a caller that takes positions, since the process values have to be picked out of
        // the colorants.
        if (request.sourceProfile || !positions || !targetCMYK || !cmykToCMYK)
            break;
        int at[4];
        PDFCSpace alternate;
        const bool read = space.getAlternate(alternate);
        // The first three plates must be present, while the fourth may be missing and then keeps
        // its negative position. An alternate that can be read must be CMYK; one that cannot be
        // read does not rule the space out.
        if (space.getProcessIndices(at, PDFCSpace::ProcessColorants::Any) && at[0] >= 0 &&
            at[1] >= 0 && at[2] >= 0 && (!read || alternate.kind() == PDFCSpace::kDeviceCMYK)) {
            request.processAlternate.setDeviceSpace(PDFCSpace::kDeviceCMYK);
            request.sourceProfile =
                para_->getSourceProfile(request.processAlternate, CmmPara::classOf(image),
                                        &request.viaCMYK, cmykOverride());
            request.space = &request.processAlternate;
            std::copy(at, at + 4, positions);
            request.platesFound = true;
        }
        break;
    }
    default:
        break;
    }
}

// The run's transform made earlier for the request, in the order they were made; -1 for none.
int CMMPage::madeTransform(const TransformRequest& request, int requestClass, int searchIntent) {
    const ASInt32 kind = request.space->kind();
    for (size_t i = 0; i < transforms_.size(); ++i) {
        CMM_Hdl_ID& t = *transforms_[i];
        // The class bits need only overlap, so a transform made for both classes serves either
        // one.
        if (!(t.classBits() & requestClass) || t.intent() != searchIntent)
            continue;
        // Device spaces match by kind alone. Gray that goes through CMYK may share a CMYK
        // transform, but not a plain gray one. Once the device kinds are ruled out, the remaining
        // spaces must be equal in content, because two of the same kind can still differ.
        const ASInt32 made = t.space().kind();
        bool match;
        if (made == PDFCSpace::kDeviceCMYK && kind == PDFCSpace::kDeviceCMYK)
            match = true;
        else if (made == PDFCSpace::kDeviceCMYK && request.viaCMYK &&
                 kind == PDFCSpace::kDeviceGray)
            match = true;
        else if (made == PDFCSpace::kDeviceRGB && kind == PDFCSpace::kDeviceRGB)
            match = true;
        else if (made == PDFCSpace::kDeviceGray && kind == PDFCSpace::kDeviceGray &&
                 !request.viaCMYK)
            match = true;
        else if (made <= PDFCSpace::kDeviceGray || kind <= PDFCSpace::kDeviceGray)
            match = false;
        else
            match = t.space().isEqual(*request.space);
        if (match)
            return t.transform();
    }
    return -1;
}

// A new transform of the run for the request; -1 without a target profile (or the spot
// engine, which classes stand for).
int CMMPage::makeTransform(const TransformRequest& request, bool image, int requestClass,
                           int searchIntent, const int* classes) {
    const bool spotEngine = classes != nullptr;
    const char* targetProfile = targetProfilePath();
    if (!given(targetProfile) && !spotEngine)
        return -1;
    // If the set treats both classes alike for this space, the transform is marked for both, and a
    // later request from the other class finds it in madeTransform.
    const int classBits =
        para_->sameForImageAndGraphics(*request.space, CmmPara::spotUseOf(spotEngine))
            ? CMM_Hdl_ID::kBoth
            : requestClass;
    // Without a run ink table the spot engine still knows the colorants by name.
    SColTable empty(1);
    auto record = ObjRef<CMM_Hdl_ID>::adopt(new CMM_Hdl_ID(
        info_, *request.space, *target_, searchIntent, classBits, request.platesFound,
        request.sourceProfile, targetProfile, cmm_.get(), image ? para_->kisKIma : para_->kisKGra,
        request.viaCMYK,
        para_->profileUse[CmmPara::kLab] ? para_->profilePathOf(CmmPara::kLab) : nullptr,
        spotEngine ? (inks_ ? inks_ : &empty) : nullptr,
        spotEngine ? para_->spotProfileOf() : nullptr, classes));
    // The number is read before the move, which hands the record over to transforms_ and leaves
    // record empty.
    const int number = record->transform();
    transforms_.push_back(std::move(record));
    return number;
}

// Takes a number from findTransform and gives false for -1, so callers may pass its result on
// untested. Silent asks the card itself, where a missing card also gives false; otherwise the call
// goes through cmm_. In both cases 0 means success.
bool CMMPage::convertColor(int transform, const double* in, double* out, Failures failures) {
    if (!cmm_ || transform < 0)
        return false;
    // Lab comes back from the colour handle as L 0..100, a and b -128..127.
    if (failures == Failures::Silent) {
        CS_IndexCard* card = cmm_->card(transform);
        return card && card->transformColor(in, out) == 0;
    }
    return cmm_->transformColor(transform, in, out) == 0;
}
