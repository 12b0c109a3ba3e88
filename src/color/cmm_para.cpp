/*
 * Keeps one set of colour matching settings: source and output profiles by slot, intents and black
 * point flags by kind, and the rules for spot colorants, overprint and knockout. A set is filled
 * by init, by the setters, or from a key file through readKeySet, which converts names, checks
 * values, builds the object with readConfig and then settles the profile paths. Queries such as
 * getSourceProfile, getIntent and getBPC turn a PDF colour space and an object class into an index
 * of these arrays. writeConfig stores the set under the same keys, leaving out several values that
 * readConfig derives itself. updateTargetCS reads the output profile's kind into targetCS, on
 * which convertsColorant and addTargetInks depend.
 */
#include "color/cmm_para.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <vector>

#include "base/any_info.h"
#include "base/code_page.h"
#include "base/config_file.h"
#include "base/file_lookup.h"
#include "base/key_set_check.h"
#include "base/text_convert.h"
#include "color/cmm_hdl.h"
#include "color/cs_index_card.h"
#include "color/profile_inspection.h"
#include "color/s_col_table.h"
#include "color/s_color.h"
#include "pdf/cos/pdf_cspace.h"

namespace {

// The position in this table is the slot number, also used as the index of profileName,
// profilePath and profileUse. An image slot is directly followed by its graphics slot, because the
// queries add 0 or 1 to the image slot: DEVN_IMAGE_PROFILE is 5, DEVN_GRAFIK_PROFILE is 6.
const char* const kCmmSlotKeys[CmmPara::kSlots] = {
    "CMYK_IMAGE_PROFILE",  "CMYK_GRAFIK_PROFILE", "RGB_IMAGE_PROFILE",   "RGB_GRAFIK_PROFILE",
    "OUT_PROFILE",         "DEVN_IMAGE_PROFILE",  "DEVN_GRAFIK_PROFILE", "GRAY_IMAGE_PROFILE",
    "GRAY_GRAFIK_PROFILE", "LAB_PROFILE"};
// Runs parallel to kCmmSlotKeys, so both tables must keep the same order.
const char* const kCmmUseKeys[CmmPara::kSlots] = {
    "USE_CMYK_IMAGE", "USE_CMYK_GRAFIK", "USE_RGB_IMAGE",  "USE_RGB_GRAFIK",  "USE_OUT_PROFILE",
    "USE_DEVN_IMAGE", "USE_DEVN_GRAFIK", "USE_GRAY_IMAGE", "USE_GRAY_GRAFIK", "USE_LAB_PROFILE"};
// Index of intent and bpc: even positions are images, odd ones graphics. Entries 10 to 13 inherit
// from 4 and 5 by parity when a file does not name them, so 11 and 13 follow 5 (CAL_GRAFIK).
const char* const kCmmKindKeys[CmmPara::kKinds] = {
    "CMYK_IMAGE", "CMYK_GRAFIK", "RGB_IMAGE",   "RGB_GRAFIK", "CAL_IMAGE",
    "CAL_GRAFIK", "DEVN_IMAGE",  "DEVN_GRAFIK", "GRAY_IMAGE", "GRAY_GRAFIK",
    "ICC_IMAGE",  "ICC_GRAFIK",  "SPOT_IMAGE",  "SPOT_GRAFIK"};

bool cmmFileExists(const std::string& path) {
    std::error_code ec;
    // The overload with an error code does not throw for a path the system cannot query; such a
    // path counts as absent.
    return std::filesystem::exists(path, ec);
}

// Separators from the third character on become '/', the separator paths join with here.
std::string cmmNormaliseSeparators(const std::string& text) {
    std::string out = text;
    // Starting at index 2 spares the colon of a drive letter: "C:\icc\a.icc" becomes
    // "C:/icc/a.icc". A text of one or two characters comes back unchanged.
    for (size_t i = 2; i < out.size(); ++i)
        if (out[i] == '/' || out[i] == ':' || out[i] == '\\')
            out[i] = '/';
    return out;
}

// Older releases wrote the profile names of a key file in the ANSI code page: a name that is
// no UTF-8 text is read so, and every name is held (and saved) as UTF-8, which both file
// forms keep as it is.
std::string cmmStoredName(const char* text) {
    const size_t n = std::strlen(text);
    return isValidUTF8(text, n) ? std::string(text, n) : ansiToUtf8(std::string_view(text, n));
}

// The profile names of a key file as the reader holds them, so that its check measures them
// as they are kept.
void cmmNamesAsStored(ConfigFile& file) {
    std::vector<const char*> keys(std::begin(kCmmSlotKeys), std::end(kCmmSlotKeys));
    keys.push_back("CMYK_PROFILE");
    for (const char* key : keys) {
        const char* text = nullptr;
        // Absent and empty keys are passed over, so the loop never adds a key to the file.
        if (file.GetString(key, &text) == ConfigFile::kOk && text && *text) {
            // The conversion can lengthen a name, since a non-ASCII character takes at least two
            // bytes in UTF-8. The length limit therefore has to be measured after this step.
            const std::string name = cmmStoredName(text);
            if (name != text)
                file.SetString(key, name.c_str());
        }
    }
}

// Compares exactly, with case: "black" is no process name, and neither is a null pointer.
bool cmmIsProcessName(const char* name) {
    return name && (!std::strcmp(name, "Cyan") || !std::strcmp(name, "Magenta") ||
                    !std::strcmp(name, "Yellow") || !std::strcmp(name, "Black"));
}

// Two absent texts are equal, but an absent text differs from an empty one that is present.
bool cmmSameText(const std::optional<std::string>& a, const std::optional<std::string>& b) {
    return a.has_value() == b.has_value() && (!a || *a == *b);
}

// An ICC-based space of three components counts with the CIE spaces.
bool cmmIsThreeComponentICC(PDFCSpace& space) {
    return space.kind() == PDFCSpace::kICCBased && space.components() == 3;
}

// The intent kind (image member) of a space, or -1 when the space has none.
int cmmKindOf(const CmmPara& p, PDFCSpace& space, bool spotUse) {
    switch (space.kind()) {
    case PDFCSpace::kDeviceCMYK:
        return CmmPara::kKindCMYK;
    case PDFCSpace::kDeviceRGB:
        return CmmPara::kKindRGB;
    case PDFCSpace::kDeviceGray:
        // Whether gray follows the gray or the CMYK settings depends on the slot of the object
        // class, which is not known here. Callers must resolve -2 before they test for a negative
        // kind, or gray would be taken for a space without a kind.
        return -2; // decided by the caller
    case PDFCSpace::kCalGray:
        return CmmPara::kKindICC;
    case PDFCSpace::kICCBased:
        // ICC spaces with one or four components have a kind of their own; those with three fall
        // through and share the Cal kind, or the Spot kind under spotUse.
        if (!cmmIsThreeComponentICC(space))
            return CmmPara::kKindICC;
        [[fallthrough]];
    case PDFCSpace::kCalRGB:
    case PDFCSpace::kLab:
        return spotUse ? CmmPara::kKindSpot : CmmPara::kKindCal;
    case PDFCSpace::kSeparation:
    case PDFCSpace::kDeviceN:
        return spotUse ? CmmPara::kKindSpot : CmmPara::kKindDevN;
    default:
        (void)p;
        return -1;
    }
}

} // namespace

CmmPara::CmmPara() {
    // 4 is the value usesPDFIntent looks for, so a default-built set answers true there until its
    // intents are set.
    intent.fill(4);
}

CmmPara::CmmPara(const char* folder, const char* rgbProfile, const char* outputProfile,
                 int rgbIntent, int otherIntent, bool spotMap_, int spotCount,
                 const char* const* spotNames_) {
    // The two CMYK slots get no name and are thereby switched off, while images and graphics share
    // the RGB profile. Slots beyond the output slot are not touched by init and keep their initial
    // state.
    const char* names[5] = {nullptr, nullptr, rgbProfile, rgbProfile, outputProfile};
    const int intents[6] = {2, 2, rgbIntent, rgbIntent, otherIntent, otherIntent};
    init(folder, names, intents,
         {.spotMap = spotMap_,
          .spotCount = spotCount,
          .spotNames = spotNames_,
          .cmykOPM = 1,
          .toGrayRGB = true,
          .whiteKO = true,
          .ovpGray = true},
         CmmPara::ProfileCheck::None);
}

CmmPara::CmmPara(const ConfigFile& file, bool* ok, const char* folder) {
    // Has to come before readConfig, which writes most fields only when their key is present; the
    // others keep what clearState put there.
    clearState();
    const bool read = readConfig(file, folder);
    if (ok)
        *ok = read;
}

CmmPara::~CmmPara() = default;

// The assignment of a fresh object must come first, as it would wipe the values set after it.
// Unlike a default-built set, a cleared one has intent 1 throughout.
void CmmPara::clearState() {
    *this = CmmPara();
    intent.fill(1);
    cmykOPM = 1;
    toGrayRGB = true;
    whiteKO = true;
    ovpGray = true;
}

// Replaces the whole object, so anything set earlier, such as colorant lists or a colour table's
// map, is gone afterwards. Both arrays are read in full and must hold five names and six intents.
void CmmPara::init(const char* folder, const char* const names[5], const int intents[6],
                   const InitOptions& options, ProfileCheck check) {
    *this = CmmPara();
    for (int slot = 0; slot < 5; ++slot)
        setProfile(names[slot], folder, slot, check);
    // Six intents are spread over fourteen kinds. CMYK, DevN and gray share the first pair, RGB
    // has the second, and Cal, ICC and Spot share the third: intents[5] = 3 sets intent[5],
    // intent[11] and intent[13] to 3.
    for (int k : {0, 6, 8})
        intent[k] = intents[0];
    for (int k : {1, 7, 9})
        intent[k] = intents[1];
    intent[2] = intents[2];
    intent[3] = intents[3];
    for (int k : {4, 10, 12})
        intent[k] = intents[4];
    for (int k : {5, 11, 13})
        intent[k] = intents[5];
    grayImaUseCMYK = grayGraUseCMYK = options.grayUseCMYK;
    spotMap = options.spotMap;
    // A null list is accepted whatever the count, and null entries within a list are skipped.
    for (int i = 0; i < options.spotCount && options.spotNames; ++i)
        if (options.spotNames[i])
            spotNames.emplace_back(options.spotNames[i]);
    colorKO = grayKO = options.knockout;
    blackOvp = options.blackOvp;
    // The black modes are reduced to 0 or 1 on this way in, whereas readConfig keeps the low 16
    // bits of the stored number.
    kisKIma = options.kisKIma != 0 ? 1 : 0;
    kisKGra = options.kisKGra != 0 ? 1 : 0;
    // Turns a fraction into ten-thousandths, rounded to the nearest: 0.5 becomes 5000, and 1.0
    // becomes 10000, the cap that readConfig applies.
    blackLimit = static_cast<int16_t>(std::floor(options.blackLimit * 10000 + 0.5));
    ignoreCMYK = options.ignoreCMYK;
    ignoreRGB = options.ignoreRGB;
    ignoreGray = options.ignoreGray;
    cmykOPM = options.cmykOPM != 0 ? 1 : 0;
    toGrayRGB = options.toGrayRGB;
    whiteKO = options.whiteKO;
    ovpGray = options.ovpGray;
    pdfxTarget = options.pdfxTarget;
    pdfxCreate = options.pdfxCreate;
}

// Keeps name, path and use flag of a slot in step: the name is relative to the folder where
// possible, the path is what gets opened. getProfileRoot relies on the path ending in the name. A
// slot number out of range is ignored.
void CmmPara::setProfile(const char* name, const char* folder, int slot, ProfileCheck check) {
    if (slot < 0 || slot >= kSlots)
        return;
    profileName[slot].reset();
    profilePath[slot].reset();
    // A null or empty name clears the slot and switches it off, which is how callers remove a
    // profile.
    if (!name || !*name) {
        profileUse[slot] = false;
        return;
    }
    // The folder counts only up to a separator: "…/ICC" is no prefix of "…/ICC2/x.icc".
    std::string dir = folder ? folder : "";
    if (!dir.empty() && dir.back() != '/' && dir.back() != '\\')
        dir += '/';
    const std::string text = name;
    // With folder "/p/ICC", the text "/p/ICC/x.icc" gives the name "x.icc" and keeps its path. The
    // text must be longer than the folder, or the name would be empty.
    if (dir.empty() || (text.size() > dir.size() && text.compare(0, dir.size(), dir) == 0)) {
        profileName[slot] = dir.empty() ? text : text.substr(dir.size());
        profilePath[slot] = text;
    } else {
        profileName[slot] = text;
        // With folder "/p/ICC", the text "x.icc" gives the path "/p/ICC/x.icc". Under
        // ProfileCheck::Exists a file missing there falls back to the text itself, so a full path
        // to another place still works.
        profilePath[slot] = dir + text;
        if (check == ProfileCheck::Exists && !cmmFileExists(*profilePath[slot]))
            profilePath[slot] = text;
    }
    profileUse[slot] = true;
}

void CmmPara::setCMYKProfiles(const char* image, const char* graphic, const char* folder) {
    setProfile(image, folder, kCMYKImage, CmmPara::ProfileCheck::Exists);
    setProfile(graphic, folder, kCMYKGraphic, CmmPara::ProfileCheck::Exists);
}

void CmmPara::setRGBProfiles(const char* image, const char* graphic, const char* folder) {
    setProfile(image, folder, kRGBImage, CmmPara::ProfileCheck::Exists);
    setProfile(graphic, folder, kRGBGraphic, CmmPara::ProfileCheck::Exists);
}

void CmmPara::setDevNProfiles(const char* image, const char* graphic, const char* folder) {
    setProfile(image, folder, kDevNImage, CmmPara::ProfileCheck::Exists);
    setProfile(graphic, folder, kDevNGraphic, CmmPara::ProfileCheck::Exists);
}

void CmmPara::setGrayProfiles(const char* image, const char* graphic, const char* folder) {
    setProfile(image, folder, kGrayImage, CmmPara::ProfileCheck::Exists);
    setProfile(graphic, folder, kGrayGraphic, CmmPara::ProfileCheck::Exists);
}

void CmmPara::setOutputProfile(const char* name, const char* folder) {
    setProfile(name, folder, kOutput, CmmPara::ProfileCheck::Exists);
}

void CmmPara::addSpotName(const char* name) {
    if (name)
        spotNames.emplace_back(name);
}

// A null name is held as an empty text instead of being dropped, because getSourceProfile compares
// the colorants by position and count.
void CmmPara::setDevNColorants(int count, const char* const* names) {
    devNColorants.clear();
    for (int i = 0; i < count; ++i)
        devNColorants.emplace_back(names[i] ? names[i] : "");
}

void CmmPara::setTargetColorants(int count, const char* const* names) {
    targetColorants.clear();
    for (int i = 0; i < count; ++i)
        targetColorants.emplace_back(names[i] ? names[i] : "");
}

void CmmPara::setSpotProfile(const char* folder) {
    spotProfile = folder ? folder : "";
    // An empty folder stays empty; adding the separator to it would turn it into the root
    // directory.
    if (!spotProfile.empty() && spotProfile.back() != '/' && spotProfile.back() != '\\')
        spotProfile += '/';
}

// Rebuilds spotNames and colorantMap from a colour table in three steps: it gathers the colorants
// of process entries, lists or redirects the remaining inks, then appends the gathered colorants
// that are not listed yet. Earlier spot names and an earlier map are lost.
void CmmPara::setColorTable(const SColTable& table) {
    spotNames.clear();
    colorantMap.reset();
    // Without this flag convertsColorant answers false for every named colorant before it looks at
    // the names gathered here.
    spotMap = true;
    std::vector<std::string> devN;
    for (int i = 0; i < table.getCount(); ++i) {
        const SColor* ink = table.at(i);
        // An entry printed as process colour contributes its colorants or channels, not its own
        // name.
        if (ink->getOutput() != kOutputProcess)
            continue;
        const SColTable* colorants = ink->getColorants();
        if (colorants) {
            for (int j = 0; j < colorants->getCount(); ++j)
                if (const char* n = colorants->at(j)->getName())
                    devN.emplace_back(n);
        } else if (ink->getComponentCount() > 4) {
            // A multi-channel process colour without a table: its channels in the process
            // order (Cyan ... Black, Orange, Green, Blue).
            for (int j = 0; j < ink->getComponentCount(); ++j)
                if (std::string n = ink->getChannelName(j); !n.empty())
                    devN.push_back(std::move(n));
        }
    }
    for (int i = 0; i < table.getCount(); ++i) {
        const SColor* ink = table.at(i);
        const int code = ink->getOutput();
        if (code == kOutputProcess)
            continue;
        const char* alias = ink->getAlias();
        bool mapped = false;
        // An ink with an alias is listed under the alias, because that is the colorant it prints
        // as. An ignored ink is listed under neither name, so spotNames alone does not keep it
        // from being converted.
        if (alias) {
            if (code != kOutputIgnore)
                spotNames.emplace_back(alias);
            mapped = true;
        } else if (code != kOutputIgnore) {
            if (!cmmIsProcessName(ink->getName()) && ink->getName())
                spotNames.emplace_back(ink->getName());
        } else {
            mapped = true;
        }
        // A process ink that the table ignores or prints as another ink is redirected.
        if (mapped && cmmIsProcessName(ink->getName())) {
            // The map comes into being only with the first redirected process ink.
            // convertsColorant takes a map with entries as the sign that the table decides the
            // process inks.
            if (!colorantMap)
                colorantMap.emplace(4);
            std::unique_ptr<SColor> target;
            // Tested before the alias, so an ignored ink ends on "None" even when it has an alias
            // as well.
            if (code == kOutputIgnore) {
                target = std::make_unique<SColor>("None", 0, 0, nullptr, -1.0);
            } else {
                // alias cannot be null here: an ink that is mapped but not ignored got so only
                // through the alias branch above.
                const bool plain = cmmIsProcessName(alias) || !std::strcmp(alias, "None") ||
                                   !std::strcmp(alias, "All");
                if (plain) {
                    target = std::make_unique<SColor>(alias, 0, 0, nullptr, -1.0);
                } else if (const SColor* named = table.find(alias); named && named != ink) {
                    // The ink printed instead, as the table defines it.
                    target = std::make_unique<SColor>(*named, true);
                } else {
                    // The table does not define the alias as another ink, so the target is a copy
                    // of this ink under the new name: Cyan with the alias "Warm" becomes an ink
                    // called "Warm" with Cyan's definition.
                    target = std::make_unique<SColor>(*ink, true);
                    target->setName(alias);
                }
            }
            colorantMap->add(std::make_unique<ColorantMapEntry>(*ink, *target, 1.0, nullptr, 0.0));
        }
    }
    // Runs after the table's own inks are listed, so that a colorant found in both places appears
    // once. Process names stay out, as convertsColorant treats them by rules of their own.
    for (const std::string& n : devN)
        if (!cmmIsProcessName(n.c_str()) &&
            std::find(spotNames.begin(), spotNames.end(), n) == spotNames.end())
            spotNames.push_back(n);
}

// Gives null for an empty slot and for a number out of range. The pointer refers to the slot's own
// string and must not be used after the slot is set again or the object is gone.
const char* CmmPara::profileNameOf(int slot) const {
    return slot >= 0 && slot < kSlots && profileName[slot] ? profileName[slot]->c_str() : nullptr;
}

const char* CmmPara::profilePathOf(int slot) const {
    return slot >= 0 && slot < kSlots && profilePath[slot] ? profilePath[slot]->c_str() : nullptr;
}

// Finds the path of the profile that describes colours of this space, or null when none applies.
// The override can only take the place of a CMYK profile. viaCMYK may be null and is otherwise
// written on every path.
const char* CmmPara::getSourceProfile(PDFCSpace& space, ObjectClass objects, bool* viaCMYK,
                                      const char* override) const {
    const bool isImage = objects == ObjectClass::Images;
    if (viaCMYK)
        *viaCMYK = false;
    const int pick = isImage ? 0 : 1;
    switch (space.kind()) {
    case PDFCSpace::kDeviceCMYK: {
        const int slot = kCMYKImage + pick;
        // A switched-off slot wins over the override: without the flag, CMYK has no source profile
        // at all.
        if (!profileUse[slot])
            return nullptr;
        return override ? override : profilePathOf(slot);
    }
    case PDFCSpace::kDeviceRGB:
        return profileUse[kRGBImage + pick] ? profilePathOf(kRGBImage + pick) : nullptr;
    case PDFCSpace::kDeviceGray: {
        const int slot = kGrayImage + pick;
        // Gray needs both the flag and a path for its own profile; lacking either, it goes on to
        // the CMYK route if that is enabled for the object class.
        if (profileUse[slot] && profilePath[slot])
            return profilePathOf(slot);
        if (isImage ? grayImaUseCMYK : grayGraUseCMYK) {
            // Set before the profile is looked up, so a caller can see true together with a null
            // result when no CMYK profile is in use.
            if (viaCMYK)
                *viaCMYK = true;
            if (override)
                return override;
            return profileUse[kCMYKImage + pick] ? profilePathOf(kCMYKImage + pick) : nullptr;
        }
        return nullptr;
    }
    case PDFCSpace::kDeviceN: {
        ASAtom names[PDFCSpace::kMaxComponents];
        // A DevN profile fits only a space with the same colorants in the same order, since its
        // channels are told apart by position. A profile for Cyan, Orange is not used for a space
        // of Orange, Cyan.
        if (space.components() != static_cast<int>(devNColorants.size()) ||
            !space.getColorants(names))
            return nullptr;
        for (size_t i = 0; i < devNColorants.size(); ++i) {
            const char* n = ASAtomGetString(names[i]);
            if (!n || devNColorants[i] != n)
                return nullptr;
        }
        return profileUse[kDevNImage + pick] ? profilePathOf(kDevNImage + pick) : nullptr;
    }
    default:
        return nullptr;
    }
}

// Adds the object class to the image kind and reads that entry. A space without a kind, such as an
// indexed or pattern space, gets intent 1.
int CmmPara::getIntent(PDFCSpace& space, ObjectClass objects, SpotUse spotUse) const {
    const int pick = objects == ObjectClass::Images ? 0 : 1;
    int kind = cmmKindOf(*this, space, spotUse == SpotUse::Used);
    if (kind == -2) {
        // The same condition as in getSourceProfile: gray without a usable profile of its own
        // follows the CMYK settings, so intent and profile agree.
        const int slot = kGrayImage + pick;
        kind = profileUse[slot] && profilePath[slot] ? kKindGray : kKindCMYK;
    }
    if (kind < 0)
        return 1;
    return intent[kind + pick];
}

// Differs from getIntent for spot spaces: Separation never uses black point compensation, and
// DeviceN keeps its own kind even when spotUse is Used, where getIntent reads the Spot kind.
bool CmmPara::getBPC(PDFCSpace& space, ObjectClass objects, SpotUse spotUse) const {
    const int pick = objects == ObjectClass::Images ? 0 : 1;
    if (space.kind() == PDFCSpace::kSeparation)
        return false;
    int kind = space.kind() == PDFCSpace::kDeviceN
                   ? kKindDevN
                   : cmmKindOf(*this, space, spotUse == SpotUse::Used);
    if (kind == -2) {
        const int slot = kGrayImage + pick;
        kind = profileUse[slot] && profilePath[slot] ? kKindGray : kKindCMYK;
    }
    if (kind < 0)
        return false;
    return bpc[kind + pick];
}

// Tells whether images and graphics in this space have matching settings. Profiles are compared by
// name, not by path, and a space without settings of its own counts as the same.
bool CmmPara::sameForImageAndGraphics(PDFCSpace& space, SpotUse use) const {
    const bool spotUse = use == SpotUse::Used;
    // kind and slot are the image members, with the graphics member right behind. The black modes
    // are compared only when keepBlack is set, which of the three callers only CMYK does.
    auto pairEqual = [&](int kind, int slot, bool keepBlack) {
        return intent[kind] == intent[kind + 1] && bpc[kind] == bpc[kind + 1] &&
               (!keepBlack || kisKIma == kisKGra) && profileUse[slot] == profileUse[slot + 1] &&
               cmmSameText(profileName[slot], profileName[slot + 1]);
    };
    switch (space.kind()) {
    case PDFCSpace::kDeviceCMYK:
        return pairEqual(kKindCMYK, kCMYKImage, true);
    case PDFCSpace::kDeviceRGB:
        return pairEqual(kKindRGB, kRGBImage, false);
    case PDFCSpace::kDeviceN:
        return pairEqual(kKindDevN, kDevNImage, false);
    case PDFCSpace::kDeviceGray:
        // One named gray slot and one switched on are enough for the gray pair to decide, and then
        // both must be on, named and equal. A gray profile for images alone therefore gives false.
        if ((profileName[kGrayImage] || profileName[kGrayGraphic]) &&
            (profileUse[kGrayImage] || profileUse[kGrayGraphic]))
            return profileUse[kGrayImage] && profileUse[kGrayGraphic] && intent[8] == intent[9] &&
                   bpc[8] == bpc[9] && kisKIma == kisKGra && profileName[kGrayImage] &&
                   profileName[kGrayGraphic] &&
                   *profileName[kGrayImage] == *profileName[kGrayGraphic];
        // Reached when the gray slots do not decide: gray then follows the CMYK pair, so the two
        // switches that send gray through CMYK have to agree as well.
        if ((profileName[kCMYKImage] || profileName[kCMYKGraphic]) &&
            (profileUse[kCMYKImage] || profileUse[kCMYKGraphic]))
            return profileUse[kCMYKImage] && profileUse[kCMYKGraphic] && intent[0] == intent[1] &&
                   bpc[0] == bpc[1] && grayImaUseCMYK == grayGraUseCMYK && kisKIma == kisKGra &&
                   profileName[kCMYKImage] && profileName[kCMYKGraphic] &&
                   *profileName[kCMYKImage] == *profileName[kCMYKGraphic];
        return true;
    case PDFCSpace::kCalGray:
        return intent[10] == intent[11] && bpc[10] == bpc[11] && kisKIma == kisKGra;
    case PDFCSpace::kICCBased:
        if (!cmmIsThreeComponentICC(space))
            return intent[10] == intent[11] && bpc[10] == bpc[11] && kisKIma == kisKGra;
        [[fallthrough]];
    case PDFCSpace::kCalRGB:
    case PDFCSpace::kLab: {
        const int k = spotUse ? kKindSpot : kKindCal;
        return intent[k] == intent[k + 1] && bpc[k] == bpc[k + 1];
    }
    default:
        return true;
    }
}

bool CmmPara::usesPDFIntent() const {
    for (int32_t i : intent)
        if (i == 4)
            return true;
    return false;
}

// Decides whether a named colorant has to be converted because the target does not print it. The
// tests run from general to specific, the first that applies settles the answer, and a name that
// nothing claims is converted. A null or empty name counts as converted even when spotMap is off.
bool CmmPara::convertsColorant(const char* name, PDFCSpace* targetSpace) const {
    if (!name || !*name)
        return true;
    if (!spotMap)
        return false;
    if (!std::strcmp(name, "All") || !std::strcmp(name, "None") || !std::strcmp(name, "Black"))
        return false;
    // A colour table's map (one with entries) decides the process inks itself.
    const bool mapped = colorantMap && colorantMap->count() > 0;
    // These three inks are converted only for targets 1 and 2, and only as long as no colour table
    // redirects process inks. Black has been kept by the test above whatever the target.
    if (!std::strcmp(name, "Cyan") || !std::strcmp(name, "Magenta") || !std::strcmp(name, "Yellow"))
        return (targetCS == 1 || targetCS == 2) && !mapped;
    // A target that has the colorant (or an "All" colorant) prints it. usesColorant("All")
    // answers for every space, so the "All" colorant is looked up by name.
    if (targetSpace && targetSpace->IsSeparationOrDeviceN() &&
        (targetSpace->usesColorant(name) ||
         targetSpace->colorantIndex(ASAtomFromString("All")) >= 0))
        return false;
    for (const std::string& s : spotNames)
        if (s == name)
            return false;
    // The colour table redirects the colorant, or prints others onto it.
    auto named = [name](const std::unique_ptr<SColor>& ink) {
        const char* n = ink ? ink->getName() : nullptr;
        return n && std::strcmp(n, name) == 0;
    };
    // The mapped test in the loop condition also guards the access to colorantMap, which may hold
    // no value.
    for (int i = 0; mapped && i < colorantMap->count(); ++i) {
        const ColorantMapEntry& e = colorantMap->at(i);
        if (named(e.source) || named(e.target) || named(e.target2))
            return false;
    }
    return true;
}

// Derives the folder from the first slot whose path is longer than its name: "/p/ICC/x.icc" with
// the name "x.icc" leaves "/p/ICC/", separator included. Slots whose path equals their name tell
// nothing and are skipped. folder stays untouched when the result is false.
bool CmmPara::getProfileRoot(std::string& folder) const {
    for (int slot = 0; slot < kSlots; ++slot) {
        if (!profileName[slot] || !profilePath[slot])
            continue;
        const std::string& name = *profileName[slot];
        const std::string& path = *profilePath[slot];
        if (name.size() < path.size()) {
            folder = path.substr(0, path.size() - name.size());
            return true;
        }
    }
    return false;
}

// Compares profiles by path and spot names in order. Profile names, colorantMap, targetCS,
// defaultProfile, spotProfile, the DevN and target colorants and the allCreate group take no part,
// so sets that differ only there count as equal. A new field has to be added here by hand if it
// should matter.
bool CmmPara::isEqual(const CmmPara& o) const {
    for (int i = 0; i < kSlots; ++i)
        if (!cmmSameText(profilePath[i], o.profilePath[i]) || profileUse[i] != o.profileUse[i])
            return false;
    return intent == o.intent && bpc == o.bpc && spotNames == o.spotNames &&
           grayImaUseCMYK == o.grayImaUseCMYK && grayGraUseCMYK == o.grayGraUseCMYK &&
           spotMap == o.spotMap && kisKIma == o.kisKIma && kisKGra == o.kisKGra &&
           colorKO == o.colorKO && grayKO == o.grayKO && blackOvp == o.blackOvp &&
           blackType == o.blackType && blackLimit == o.blackLimit && ovpCMM == o.ovpCMM &&
           partCMM == o.partCMM && blendCMM == o.blendCMM && paperBG == o.paperBG &&
           spotCMM == o.spotCMM && cmykOPM == o.cmykOPM && toGrayRGB == o.toGrayRGB &&
           rgbDelta == o.rgbDelta && toGrayCMYK == o.toGrayCMYK && cmykDelta == o.cmykDelta &&
           forceZero == o.forceZero && whiteKO == o.whiteKO && ovpGray == o.ovpGray &&
           filter == o.filter && quality == o.quality && blackCMY == o.blackCMY &&
           fatBlack == o.fatBlack && ignoreCMYK == o.ignoreCMYK && ignoreRGB == o.ignoreRGB &&
           ignoreGray == o.ignoreGray && pdfxTarget == o.pdfxTarget && pdfxSource == o.pdfxSource &&
           pdfxCreate == o.pdfxCreate && defaultIntent == o.defaultIntent &&
           spotTintScale == o.spotTintScale;
}

bool CmmPara::writeConfig(ConfigFile& file) const {
    std::string root;
    const bool hasRoot = getProfileRoot(root);
    file.SetLong("CMM_VERS", 1);
    if (hasRoot)
        file.SetString("RPATH", "...");
    for (int slot = 0; slot < kSlots; ++slot) {
        if (profileName[slot])
            file.SetString(kCmmSlotKeys[slot], profileName[slot]->c_str());
        // Written only when it differs from what readConfig assumes, namely that a named slot is
        // in use. A named profile that is switched off writes 0; one in use writes no flag.
        if (profileUse[slot] != profileName[slot].has_value())
            file.SetLong(kCmmUseKeys[slot], profileUse[slot] ? 1 : 0);
    }
    auto riKey = [](int k) { return std::string("RI_") + kCmmKindKeys[k]; };
    auto bpcKey = [](int k) { return std::string("BPC_") + kCmmKindKeys[k]; };
    for (int k = 0; k < 10; ++k)
        file.SetLong(riKey(k).c_str(), intent[k]);
    // ICC and Spot kinds are stored only where they depart from the Cal kind they inherit on
    // reading: intent[11] equal to intent[5] needs no key. Changing the fallback here means
    // changing it in readConfig too.
    for (int k = 10; k < 14; ++k)
        if (intent[k] != intent[4 + (k & 1)])
            file.SetLong(riKey(k).c_str(), intent[k]);
    for (int k = 0; k < 10; ++k)
        if (bpc[k])
            file.SetLong(bpcKey(k).c_str(), 1);
    // A cleared flag must be written as 0 when the Cal flag is set, as otherwise reading would
    // inherit the 1.
    for (int k = 10; k < 14; ++k)
        if (bpc[k] != bpc[4 + (k & 1)])
            file.SetLong(bpcKey(k).c_str(), bpc[k] ? 1 : 0);
    file.SetLong("RI_DEFAULT", defaultIntent);
    if (!defaultProfile.empty()) {
        std::string text = defaultProfile;
        // A default profile inside the profile folder is stored relative to it, like the slot
        // names; one from elsewhere keeps its full text.
        if (hasRoot && text.size() > root.size() && text.compare(0, root.size(), root) == 0)
            text = text.substr(root.size());
        file.SetString("CMYK_PROFILE", text.c_str());
    }
    file.SetLong("SPOT_MAP", spotMap);
    file.SetLong("CMMG_IMA", grayImaUseCMYK);
    file.SetLong("CMMG_GRA", grayGraUseCMYK);
    // The reader applies IGN_EP to all three flags, including RGB. That does no harm, because
    // IGN_RGB is written in both cases and is read later.
    if (ignoreCMYK == ignoreGray) {
        file.SetLong("IGN_EP", ignoreCMYK);
    } else {
        file.SetLong("IGN_CMYKEP", ignoreCMYK);
        file.SetLong("IGN_GRAY", ignoreGray);
    }
    file.SetLong("IGN_RGB", ignoreRGB);
    file.SetLong("BLACK_IMA", kisKIma);
    file.SetLong("BLACK_GRA", kisKGra);
    // One key stands for both flags when they agree; otherwise each is written by its own key.
    if (colorKO == grayKO) {
        file.SetLong("ALLKO", colorKO);
    } else {
        file.SetLong("COLKO", colorKO);
        file.SetLong("GRAYKO", grayKO);
    }
    file.SetLong("BLACKOP", blackOvp);
    file.SetLong("BLACKLM", blackLimit);
    file.SetLong("CMYKOPCMM", ovpCMM);
    file.SetLong("CMYKPartCMM", partCMM);
    file.SetLong("CMYKBldCMM", blendCMM);
    file.SetLong("PaperBG", paperBG);
    file.SetLong("SpotCMYKMode", spotCMM);
    file.SetLong("BLACKType", blackType);
    file.SetLong("CSALL", allCreate);
    file.SetLong("MSALL", allMap);
    file.SetLong("DSALL", allDelete);
    file.SetLong("CMYKOP", cmykOPM);
    file.SetLong("RGB2GRAY", toGrayRGB);
    file.SetLong("CMY2GRAY", toGrayCMYK);
    file.SetLong("OPW2KO", whiteKO);
    file.SetLong("GRAY2CMYK", ovpGray);
    file.SetLong("RGBDELTA", rgbDelta);
    file.SetLong("CMYDELTA", cmykDelta);
    file.SetLong("FORCEZERO", forceZero);
    file.SetLong("BLACK2K", blackCMY);
    file.SetLong("FATK2K", fatBlack);
    // An absent key leaves the reader's field at its initial value, so filter 0 and quality 90 are
    // not spelled out in the file.
    if (filter != 0)
        file.SetLong("IMAFILT", filter);
    if (quality != 90)
        file.SetLong("JPEGQ", quality);
    file.SetLong("UPDFX", pdfxTarget);
    file.SetLong("SPDFX", pdfxSource);
    file.SetLong("CPDFX", pdfxCreate);
    file.SetLong("TRGCS", targetCS);
    return true;
}

const char* CmmPara::slotKey(int slot) {
    return slot >= 0 && slot < kSlots ? kCmmSlotKeys[slot] : "";
}

// Lists the keys a set may hold with their ranges, once per kind of set. The lists live in
// function statics, so the returned span stays valid and later calls build nothing.
std::span<const KeyRule> CmmPara::configRules(KeySet set) {
    // Intents 0 to 4 and 9, with 5 to 8 that the stored forms also know; hundredths of a
    // percent up to 100 %; the bit sets of their fields.
    static constexpr double kIntentMax = 9;
    static constexpr double kHundredths = 10000;
    const auto make = [](KeySet set) {
        const bool user = set == KeySet::kUserSet;
        // In a user's set the profile texts are checked as file names; in a tool's matching they
        // only have to pass as text.
        auto profile = [&](const char* key, KeyNeed required) {
            return user ? fileNameRule(key, required) : textRule(key);
        };
        std::vector<KeyRule> r = {numberRule("CMM_VERS", 1, 1, KeyNeed::Required)};
        for (int slot = 0; slot < kSlots; ++slot) {
            // Only a user's set must name an output profile.
            r.push_back(profile(kCmmSlotKeys[slot],
                                user && slot == kOutput ? KeyNeed::Required : KeyNeed::Optional));
            r.push_back(flagRule(kCmmUseKeys[slot]));
        }
        for (int k = 0; k < kKinds; ++k) {
            r.push_back(numberRule(std::string("RI_") + kCmmKindKeys[k], 0, kIntentMax));
            r.push_back(flagRule(std::string("BPC_") + kCmmKindKeys[k]));
        }
        r.push_back(numberRule("RI_DEFAULT", 0, kIntentMax));
        r.push_back(profile("CMYK_PROFILE", KeyNeed::Optional));
        for (const char* key :
             {"SPOT_MAP",  "WHITE_BG",    "CMMG_IMA",   "CMMG_GRA", "IGN_EP",    "IGN_CMYKEP",
              "IGN_RGB",   "IGN_GRAY",    "ALLKO",      "COLKO",    "GRAYKO",    "BLACKOP",
              "CMYKOPCMM", "CMYKPartCMM", "CMYKBldCMM", "PaperBG",  "CSALL",     "MSALL",
              "DSALL",     "RGB2GRAY",    "CMY2GRAY",   "OPW2KO",   "GRAY2CMYK", "BLACK2K",
              "FATK2K",    "UPDFX",       "SPDFX",      "CPDFX"})
            r.push_back(flagRule(key));
        // Black modes 1 to 3 in the low bits, with the primary, secondary and smooth bits.
        r.push_back(numberRule("BLACK_IMA", 0, 0x7F));
        r.push_back(numberRule("BLACK_GRA", 0, 0x7F));
        // Above 100 % a black limit reads as 100 %, as far as its 16-bit field goes.
        r.push_back(numberRule("BLACKLM", 0, INT16_MAX));
        r.push_back(numberRule("BLACKType", 0, 0xFFF));
        r.push_back(numberRule("SpotCMYKMode", 0, 2));
        r.push_back(numberRule("CMYKOP", 0, 3));
        r.push_back(numberRule("RGBDELTA", 0, kHundredths));
        r.push_back(numberRule("CMYDELTA", 0, kHundredths));
        r.push_back(numberRule("FORCEZERO", 0, kHundredths));
        r.push_back(numberRule("IMAFILT", 0, 5));
        r.push_back(numberRule("JPEGQ", 1, 100));
        r.push_back(numberRule("TRGCS", 0, 12));
        return r;
    };
    static const std::vector<KeyRule> userSet = make(KeySet::kUserSet);
    static const std::vector<KeyRule> toolMatching = make(KeySet::kToolMatching);
    return set == KeySet::kUserSet ? userSet : toolMatching;
}

// Without an installation folder only the given folder is searched.
std::unique_ptr<CmmPara> CmmPara::readKeySet(const std::string& path, const char* folder,
                                             KeySet kind, std::string* fault) {
    return readKeySet(path, FileLookup(folder ? folder : "", ""), kind, fault);
}

std::unique_ptr<CmmPara> CmmPara::readKeySet(const std::string& path, const FileLookup& profiles,
                                             KeySet kind, std::string* fault) {
    const char* folder = profiles.userFolder().c_str();
    // A key file is a set only when it says which set version it holds (any other text would
    // otherwise read as a set of defaults), and only when every value fits its field: a run
    // must not go on with a clamped or ignored value.
    ConfigFile file;
    if (!KeySetCheck::read(path, file, {}, fault))
        return nullptr;
    // Must precede the check, which measures names by their length in UTF-8, and the constructor,
    // which reads the same file object.
    cmmNamesAsStored(file);
    if (!KeySetCheck::check(file, configRules(kind), fault))
        return nullptr;
    bool ok = false;
    auto set = std::make_unique<CmmPara>(file, &ok, folder);
    if (!ok) {
        if (fault)
            *fault = "key \"CMM_VERS\": another version";
        return nullptr;
    }
    // A tool's own matching names the profiles of the folder by name as well: one the user's
    // folder lacks is the installation's.
    if (kind != KeySet::kUserSet) {
        // Here the paths chosen by readConfig stay, and only those that lead to no file are looked
        // up again.
        set->findMissingProfilesIn(profiles);
        return set;
    }
    const char* text = nullptr;
    // A "/" stands for no profile, as it does in readConfig. The empty text then makes
    // keepProfilesIn leave defaultProfile alone.
    if (file.GetString("CMYK_PROFILE", &text) != ConfigFile::kOk || !text ||
        std::strcmp(text, "/") == 0)
        text = "";
    // For a user's set the lookup replaces every path that readConfig chose, including the bare
    // names it falls back to when a file is not in the folder.
    set->keepProfilesIn(profiles, text);
    return set;
}

void CmmPara::keepProfilesIn(const char* folder, const char* defaultName) {
    keepProfilesIn(FileLookup(folder ? folder : "", ""), defaultName);
}

void CmmPara::keepProfilesIn(const FileLookup& profiles, const char* defaultName) {
    // With no folder at all there is nothing to look in, so the paths stay as they were read.
    if (profiles.userFolder().empty() && profiles.installFolder().empty())
        return;
    for (int slot = 0; slot < kSlots; ++slot)
        if (profileName[slot])
            profilePath[slot] = profiles.find(*profileName[slot]);
    // The default profile's path keeps the readers' limit: a longer one is none, as they drop it.
    if (defaultName && *defaultName) {
        const std::string full = profiles.find(defaultName);
        defaultProfile = full.size() <= 255 ? full : std::string();
    }
}

// Replaces a path only when its file is missing and the lookup leads to one that exists. Otherwise
// the old path remains, so that unusableProfile can still name it.
void CmmPara::findMissingProfilesIn(const FileLookup& profiles) {
    for (int slot = 0; slot < kSlots; ++slot) {
        if (!profileName[slot] || !profilePath[slot] || cmmFileExists(*profilePath[slot]))
            continue;
        if (std::string found = profiles.find(*profileName[slot]); cmmFileExists(found))
            profilePath[slot] = std::move(found);
    }
}

// Returns a message for the first profile that fails its check, or an empty text when all pass.
// The output profile is checked even with its flag off, other slots only when in use, and the
// default profile whenever one is set.
std::string CmmPara::unusableProfile() const {
    std::vector<std::string> used;
    for (int slot = 0; slot < kSlots; ++slot)
        if (profilePath[slot] && !profilePath[slot]->empty() &&
            (slot == kOutput || profileUse[slot]))
            used.push_back(*profilePath[slot]);
    if (!defaultProfile.empty())
        used.push_back(defaultProfile);
    for (const std::string& path : used)
        if (std::string fault; !checkProfileFile(path, &fault))
            return "profile " + path + ": " + fault;
    return {};
}

// Fills the set from the file's keys and fails only for a CMM_VERS other than 1; a file without
// that key is accepted here. By then the slots are already emptied. The folder must end in a
// separator, because names are appended to it directly.
bool CmmPara::readConfig(const ConfigFile& file, const char* folder) {
    const std::string dir = folder ? folder : "";
    for (int slot = 0; slot < kSlots; ++slot) {
        profileName[slot].reset();
        profilePath[slot].reset();
    }
    intent.fill(1);
    defaultIntent = 1;
    spotMap = grayImaUseCMYK = grayGraUseCMYK = false;
    // Shared by every number read below. It is meaningful only right after a GetLong that returned
    // 0.
    int32_t v = 0;
    if (file.GetLong("CMM_VERS", v) == 0 && v != 1)
        return false;
    auto resolve = [&](const char* text, std::string& name, std::string& path) {
        name = cmmNormaliseSeparators(text);
        // A file that is not in the folder keeps its bare name as path, so a full path stored in
        // the set still works. Without a folder the name is taken unchecked.
        path = dir + name;
        if (!dir.empty() && !cmmFileExists(path))
            path = name;
    };
    for (int slot = 0; slot < kSlots; ++slot) {
        const char* text = nullptr;
        // Set files are outside input: a name beyond 255 bytes (as UTF-8, the JSON form's
        // limit too) is refused, not cut.
        const std::string stored =
            file.GetString(kCmmSlotKeys[slot], &text) == 0 && text ? cmmStoredName(text) : "";
        if (!stored.empty() && stored != "/" && stored.size() <= kMaxNameBytes) {
            std::string name, path;
            resolve(stored.c_str(), name, path);
            profileName[slot] = name;
            profilePath[slot] = path;
        }
        // An explicit flag wins; without one, a slot is in use exactly when it got a name. A name
        // refused above for its length therefore switches its slot off by default.
        if (file.GetLong(kCmmUseKeys[slot], v) == 0)
            profileUse[slot] = v != 0;
        else
            profileUse[slot] = profileName[slot].has_value();
    }
    auto riKey = [](int k) { return std::string("RI_") + kCmmKindKeys[k]; };
    auto bpcKey = [](int k) { return std::string("BPC_") + kCmmKindKeys[k]; };
    for (int k = 0; k < 10; ++k) {
        if (file.GetLong(riKey(k).c_str(), v) == 0)
            intent[k] = v;
        if (file.GetLong(bpcKey(k).c_str(), v) == 0)
            bpc[k] = v != 0;
    }
    // Has to run after the first loop, which settles entries 4 and 5. With RI_CAL_GRAFIK = 3 and
    // no keys for the later kinds, intent[11] and intent[13] become 3 as well; a key of their own
    // then overrides that.
    for (int k = 10; k < 14; ++k) {
        intent[k] = intent[4 + (k & 1)];
        bpc[k] = bpc[4 + (k & 1)];
        if (file.GetLong(riKey(k).c_str(), v) == 0)
            intent[k] = v;
        if (file.GetLong(bpcKey(k).c_str(), v) == 0)
            bpc[k] = v != 0;
    }
    const char* text = nullptr;
    if (file.GetString("CMYK_PROFILE", &text) == 0 && text && *text && std::strcmp(text, "/")) {
        const std::string stored = cmmStoredName(text);
        std::string name, path;
        resolve(stored.c_str(), name, path);
        // When the folder lacks the file, the text is kept with its separators as stored, not in
        // the normalised form that the slots use.
        std::string full = (!dir.empty() && !cmmFileExists(dir + name)) ? stored : path;
        if (full.size() <= 255)
            defaultProfile = std::move(full);
    }
    // An absent key leaves its fields alone. Because one key may set several fields, a general key
    // must be read before the specific ones: IGN_EP = 1 followed by IGN_RGB = 0 ignores CMYK and
    // gray but not RGB.
    auto flag = [&](const char* key, std::initializer_list<bool*> fields) {
        if (file.GetLong(key, v) == 0)
            for (bool* f : fields)
                *f = v != 0;
    };
    // Keeps the low 16 bits, so 65537 would be held as 1. The ranges in configRules keep such
    // values out of sets that come through readKeySet.
    auto num16 = [&](const char* key, int16_t& field) {
        if (file.GetLong(key, v) == 0)
            field = static_cast<int16_t>(v & 0xFFFF);
    };
    if (file.GetLong("RI_DEFAULT", v) == 0)
        defaultIntent = v;
    flag("SPOT_MAP", {&spotMap});
    // Sets both gray switches at once; the two keys after it can then change one of them
    // separately.
    flag("WHITE_BG", {&grayImaUseCMYK, &grayGraUseCMYK});
    flag("CMMG_IMA", {&grayImaUseCMYK});
    flag("CMMG_GRA", {&grayGraUseCMYK});
    flag("IGN_EP", {&ignoreCMYK, &ignoreRGB, &ignoreGray});
    flag("IGN_CMYKEP", {&ignoreCMYK});
    flag("IGN_RGB", {&ignoreRGB});
    flag("IGN_GRAY", {&ignoreGray});
    num16("BLACK_IMA", kisKIma);
    num16("BLACK_GRA", kisKGra);
    flag("ALLKO", {&colorKO, &grayKO});
    flag("COLKO", {&colorKO});
    flag("GRAYKO", {&grayKO});
    flag("BLACKOP", {&blackOvp});
    if (file.GetLong("BLACKType", v) == 0)
        blackType = static_cast<uint16_t>(v & 0xFFFF);
    // The cap is applied before the value is narrowed, so 12000 reads as 10000.
    if (file.GetLong("BLACKLM", v) == 0)
        blackLimit = static_cast<int16_t>(v > 10000 ? 10000 : (v & 0xFFFF));
    // Speaks for partCMM too, unless CMYKPartCMM follows with a value of its own. Reading the two
    // in the other order would lose the specific value.
    flag("CMYKOPCMM", {&ovpCMM, &partCMM});
    flag("CMYKPartCMM", {&partCMM});
    flag("CMYKBldCMM", {&blendCMM});
    flag("PaperBG", {&paperBG});
    if (file.GetLong("SpotCMYKMode", v) == 0)
        spotCMM = v;
    flag("CSALL", {&allCreate});
    flag("MSALL", {&allMap});
    flag("DSALL", {&allDelete});
    num16("CMYKOP", cmykOPM);
    flag("RGB2GRAY", {&toGrayRGB});
    flag("CMY2GRAY", {&toGrayCMYK});
    flag("OPW2KO", {&whiteKO});
    flag("GRAY2CMYK", {&ovpGray});
    flag("BLACK2K", {&blackCMY});
    flag("FATK2K", {&fatBlack});
    num16("RGBDELTA", rgbDelta);
    num16("FORCEZERO", forceZero);
    num16("CMYDELTA", cmykDelta);
    num16("IMAFILT", filter);
    num16("JPEGQ", quality);
    flag("UPDFX", {&pdfxTarget});
    flag("SPDFX", {&pdfxSource});
    flag("CPDFX", {&pdfxCreate});
    if (file.GetLong("TRGCS", v) == 0)
        targetCS = v;
    return true;
}

// Takes targetCS from the output profile itself. Without an output path, or when the profile
// cannot be read, the former value stays.
void CmmPara::updateTargetCS(AnyInfo* info) {
    const char* path = profilePathOf(kOutput);
    if (!path || !*path)
        return;
    // Receives the messages when the caller gives no info. It is declared before cmm so that it
    // outlives the handle that reports to it.
    AnyInfo quiet;
    ObjRef<CMM_Hdl> cmm = ObjRef<CMM_Hdl>::adopt(new CMM_Hdl(info ? info : &quiet, nullptr));
    int kind = 12, pcs = 12;
    bool link = false;
    if (cmm->readProfileKinds(path, {}, &kind, &pcs, &link))
        targetCS = kind;
}

// Adds the inks of the output side to the table, chosen by targetCS, which must already match the
// output profile. Targets 0 and 2 have fixed process inks, target 9 takes its colorants from the
// profile, and any other value adds nothing.
void CmmPara::addTargetInks(SColTable& table, AnyInfo* info, const char* tempFolder, HeldInks held,
                            ProcessInks process) const {
    const bool replace = held == HeldInks::Replaced;
    const bool withProcess = process == ProcessInks::Included;
    auto addInk = [&](std::unique_ptr<SColor> ink) {
        const char* name = ink->getName();
        const int at = table.indexOf(name);
        // An ink the table already holds under this name stays as it is, unless the caller asked
        // for replacement; then it is removed first, so that the name does not appear twice.
        if (at >= 0 && !replace)
            return;
        if (at >= 0)
            table.removeAt(at);
        table.add(std::move(ink));
    };
    if (targetCS == 0 || targetCS == 2) {
        if (!withProcess)
            return;
        // Target 0 gets all four inks, target 2 only Black.
        for (const char* name : {"Cyan", "Magenta", "Yellow", "Black"})
            if (targetCS == 0 || !std::strcmp(name, "Black"))
                addInk(std::make_unique<SColor>(name, 0, 0, nullptr, -1.0));
        return;
    }
    if (targetCS != 9)
        return;
    const char* path = profilePathOf(kOutput);
    if (!path || !*path)
        return;
    AnyInfo quiet;
    AnyInfo* sink = info ? info : &quiet;
    ObjRef<CMM_Hdl> cmm = ObjRef<CMM_Hdl>::adopt(new CMM_Hdl(sink, tempFolder));
    int count = 0;
    std::vector<std::string> names;
    cmm->getProfileColorants(path, &count, names);
    const int n = static_cast<int>(names.size());
    // A colorant the names do not tell shows as its full tint alone seen through the profile;
    // without the profile's transform it keeps the values its name gives.
    ObjRef<CS_IndexCard> card;
    // The upper bound matters for the tints array below, which has room for kMaxComponents values
    // and is indexed by colorant.
    if (n > 0 && n <= SColor::kMaxComponents) {
        card = ObjRef<CS_IndexCard>::adopt(new CS_IndexCard(PDFCSpace::kDeviceN, n, PDFCSpace::kLab,
                                                            3, CS_IndexCard::kRelative,
                                                            CS_IndexCard::kNoOptions));
        if (card->openProfile(path) != 0)
            card = ObjRef<CS_IndexCard>();
    }
    static const double kD50[3] = {0.9642, 1.0, 0.8249};
    for (int i = 0; i < n; ++i) {
        const std::string& name = names[static_cast<size_t>(i)];
        if (cmmIsProcessName(name.c_str()) && !withProcess)
            continue;
        auto ink = std::make_unique<SColor>(name.c_str(), 0, 0, nullptr, -1.0);
        if (card && !ink->isProcessName()) {
            // One colorant at full tint, the others at zero: the third of six is sent as 0, 0, 1,
            // 0, 0, 0. The resulting Lab value becomes the ink's colour, measured against the D50
            // white. If the transform fails, the ink made from the name is added instead.
            double tints[SColor::kMaxComponents] = {};
            tints[i] = 1;
            double lab[3] = {};
            if (card->transformColor(tints, lab) == 0)
                ink = std::make_unique<SColor>(name.c_str(), kD50, lab, kColorNormal, -1.0, nullptr,
                                               nullptr);
        }
        addInk(std::move(ink));
    }
}
