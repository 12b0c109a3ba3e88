// CmmPara: the colour-matching parameter set of one conversion run: which profile converts which
// kind of object, the output profile, rendering intents and black point compensation per kind,
// and the spot, black, overprint, gray and image options; with its key-file form.
//
// A plain value: copies are deep. Profile names are kept relative to the profile folder when
// they lie inside it; paths are the resolved full paths.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/key_set_check.h"
#include "color/colorant_map.h"

class AnyInfo;
class ConfigFile;
class FileLookup;
class JSONDict;
class JSONObject;
class PDFCSpace;
class SColTable;

class CmmPara {
public:
    static constexpr int kSlots = 10;
    static constexpr int kKinds = 14;
    // The longest profile name either file form takes, in bytes of its UTF-8 text (a file name
    // of the profile folder); a longer one is refused, never cut.
    static constexpr size_t kMaxNameBytes = 255;
    enum Slot : int {
        kCMYKImage = 0,
        kCMYKGraphic = 1,
        kRGBImage = 2,
        kRGBGraphic = 3,
        kOutput = 4,
        kDevNImage = 5,
        kDevNGraphic = 6,
        kGrayImage = 7,
        kGrayGraphic = 8,
        kLab = 9,
    };
    // Even kinds are images, odd kinds graphics.
    enum Kind : int {
        kKindCMYK = 0,
        kKindRGB = 2,
        kKindCal = 4,
        kKindDevN = 6,
        kKindGray = 8,
        kKindICC = 10,
        kKindSpot = 12,
    };

    // The default state: no profiles, every intent 4.
    CmmPara();
    // The standard state over two profiles.
    CmmPara(const char* folder, const char* rgbProfile, const char* outputProfile, int rgbIntent,
            int otherIntent, bool spotMap, int spotCount, const char* const* spotNames);
    // The cleared state, then the key file; ok is false for a file of another version.
    CmmPara(const ConfigFile& file, bool* ok, const char* folder);
    // The cleared state, then the JSON form (the dictionary holding "ColorMatch", or the inner
    // one); ok is false for anything but a dictionary.
    CmmPara(const JSONObject* json, const char* folder, bool* ok);
    CmmPara(const CmmPara&) = default;
    CmmPara& operator=(const CmmPara&) = default;
    ~CmmPara();

    // Whether a name joined to the folder must name an existing file (else the name stands as
    // given), or is taken as joined.
    enum class ProfileCheck { None, Exists };

    // The options init sets, in the order the set has always taken them; each sets the field of
    // its name, but grayUseCMYK both gray flags, knockout both colorKO and grayKO, and
    // blackLimit is a fraction (1.0 = 100 %). kisKIma, kisKGra and cmykOPM count as on or off.
    // An option left out keeps the default set's value.
    struct InitOptions {
        bool grayUseCMYK = false;
        bool spotMap = false;
        int spotCount = 0;
        const char* const* spotNames = nullptr;
        bool knockout = false;
        bool blackOvp = false;
        int kisKIma = 0;
        int kisKGra = 0;
        double blackLimit = 1.0;
        bool ignoreCMYK = false;
        bool ignoreRGB = false;
        bool ignoreGray = false;
        int cmykOPM = 0;
        bool toGrayRGB = false;
        bool whiteKO = false;
        bool ovpGray = false;
        bool pdfxTarget = false;
        bool pdfxCreate = false;
    };

    // names: five profile names for slots 0..4; intents: CMYK/DeviceN/gray images, graphics,
    // RGB image, RGB graphics, other images, other graphics.
    void init(const char* folder, const char* const names[5], const int intents[6],
              const InitOptions& options, ProfileCheck check);

    void setProfile(const char* name, const char* folder, int slot, ProfileCheck check);
    void setCMYKProfiles(const char* image, const char* graphic, const char* folder);
    void setRGBProfiles(const char* image, const char* graphic, const char* folder);
    void setDevNProfiles(const char* image, const char* graphic, const char* folder);
    void setGrayProfiles(const char* image, const char* graphic, const char* folder);
    void setOutputProfile(const char* name, const char* folder);
    void addSpotName(const char* name);
    void setDevNColorants(int count, const char* const* names);
    void setTargetColorants(int count, const char* const* names);
    void setSpotProfile(const char* folder);
    // Takes the spot colours of the ink table and switches spot mapping on; process inks that
    // the table ignores or aliases go into the colorant map.
    void setColorTable(const SColTable& table);
    // targetCS from the output profile's header; unchanged without a readable one.
    void updateTargetCS(AnyInfo* info);
    // Whether a target ink replaces an ink of its name that the table holds, and whether the
    // target's process inks go in too.
    enum class HeldInks : bool { Kept, Replaced };
    enum class ProcessInks : bool { Omitted, Included };
    // The inks of the target into the table: the process inks of a CMYK or gray target (when
    // included), the colorants of an n-colour output profile.
    void addTargetInks(SColTable& table, AnyInfo* info, const char* tempFolder, HeldInks held,
                       ProcessInks process) const;

    // The object class a profile, intent or compensation is asked for, and whether spot colours
    // are in use (the spot engine, or spots painted by the object).
    enum class ObjectClass : bool { Graphics, Images };
    enum class SpotUse : bool { None, Used };
    static ObjectClass classOf(bool image) {
        return image ? ObjectClass::Images : ObjectClass::Graphics;
    }
    static SpotUse spotUseOf(bool spots) { return spots ? SpotUse::Used : SpotUse::None; }
    // The profile path for objects of the space, or null; viaCMYK tells that a gray object goes
    // through the CMYK profile.
    const char* getSourceProfile(PDFCSpace& space, ObjectClass objects, bool* viaCMYK,
                                 const char* override) const;
    int getIntent(PDFCSpace& space, ObjectClass objects, SpotUse spotUse) const;
    bool getBPC(PDFCSpace& space, ObjectClass objects, SpotUse spotUse) const;
    bool sameForImageAndGraphics(PDFCSpace& space, SpotUse spotUse) const;
    bool usesPDFIntent() const;
    bool convertsColorant(const char* name, PDFCSpace* targetSpace) const;
    bool getProfileRoot(std::string& folder) const;
    bool isEqual(const CmmPara& other) const;
    // Knockout for coloured and gray objects alike: no object keeps the overprint of its state.
    bool isAllKnockout() const { return colorKO && grayKO; }

    bool writeConfig(ConfigFile& file) const;
    bool readConfig(const ConfigFile& file, const char* folder);
    // Which file a key set is: a set of the colour tool's set folder, or a tool's own
    // matching ("TrapColSet"), which its tool writes with the profiles as it resolved them (full
    // paths outside the profile folder, older files with folders and backslashes) and without
    // an output profile where the tool has a target of its own.
    enum class KeySet { kUserSet, kToolMatching };
    // What each key of the key-file form may hold (KeySetCheck): the version, numbers in the
    // ranges of their fields; in a user's set also profiles as plain names of the profile
    // folder, and the output profile, without which a set converts nothing.
    static std::span<const KeyRule> configRules(KeySet set = KeySet::kUserSet);
    // Reads the key-file set at path, checked with configRules(set); a user's set keeps its
    // profiles as names of folder. Null, with what is wrong naming the key in fault, for a set
    // the check refuses or of another version.
    static std::unique_ptr<CmmPara> readKeySet(const std::string& path, const char* folder,
                                               KeySet set, std::string* fault);
    // The same with the profiles found through the lookup: a user's set's by keepProfilesIn, a
    // tool's own matching's by findMissingProfilesIn.
    static std::unique_ptr<CmmPara> readKeySet(const std::string& path, const FileLookup& profiles,
                                               KeySet set, std::string* fault);
    // Every profile path, and the default CMYK profile (defaultName, null for none), made from
    // the names inside folder: a name the folder lacks stays a missing file there, never a file
    // of the working folder by its bare name. Nothing changes for an empty folder.
    void keepProfilesIn(const char* folder, const char* defaultName);
    // The same with each name found through the lookup: the user's profile of that name, else
    // the installation's; a name neither holds stays a missing file of the user's folder.
    void keepProfilesIn(const FileLookup& profiles, const char* defaultName);
    // Each profile path that names no file, looked up by its name (the user's, then the
    // installation's); one that neither folder holds keeps its path, so a message names it.
    void findMissingProfilesIn(const FileLookup& profiles);
    // What keeps a profile the set uses (its output profile, and each other whose use flag is
    // on, and the default CMYK profile) from converting: empty when every one can, else the
    // file and its fault.
    std::string unusableProfile() const;
    // The JSON form: a new dictionary holding "ColorMatch".
    std::unique_ptr<JSONDict> toJSON() const;
    bool readJSON(const JSONObject* json, const char* folder);
    // The JSON form checked with configRules before it is read: each member's value, under the
    // key-file key it stands for, in the range of its field, intents and filters by their names,
    // and the output profile given. False, with fault naming the member, when one does not fit.
    static bool checkJSON(const JSONObject* json, std::string* fault);
    // Whether the set, saved by its tool in the form (JSON or key file), reads back as it is:
    // every profile name UTF-8 text (a key file's name that is none reads in the ANSI code page,
    // and JSON holds only text) and the saved values as configRules or checkJSON take them.
    // False, with fault naming the key or member, for a set that must not be written.
    bool checkSave(bool json, std::string* fault) const;
    // The key-file key of a slot's profile name ("OUT_PROFILE" for the output slot).
    static const char* slotKey(int slot);
    // One profile slot ("ICC", "Use") and one kind ("RI", "BPC"); a negative index leaves that
    // half out.
    std::unique_ptr<JSONDict> slotToJSON(int slot, int kind) const;
    void slotFromJSON(const JSONObject* dict, int slot, int kind, const std::string& folder);

    // Names and paths (null when absent).
    const char* profileNameOf(int slot) const;
    const char* profilePathOf(int slot) const;
    const char* spotProfileOf() const {
        return spotProfile.empty() ? nullptr : spotProfile.c_str();
    }

    std::array<std::optional<std::string>, kSlots> profileName;
    std::array<std::optional<std::string>, kSlots> profilePath;
    std::array<bool, kSlots> profileUse{};
    std::array<int32_t, kKinds> intent{};
    std::array<bool, kKinds> bpc{};
    std::vector<std::string> spotNames;
    std::optional<ColorantMap> colorantMap;
    bool spotMap = false;
    bool grayImaUseCMYK = false;
    bool grayGraUseCMYK = false;
    int16_t kisKIma = 0;
    int16_t kisKGra = 0;
    int32_t defaultIntent = 1;
    bool ovpCMM = false;
    bool partCMM = false;
    bool colorKO = false;
    bool grayKO = false;
    int16_t blackLimit = 10000;
    uint16_t blackType = 4095;
    bool blackOvp = false;
    bool allCreate = false;
    bool allMap = false;
    bool allDelete = false;
    bool ignoreCMYK = false;
    bool ignoreRGB = false;
    bool ignoreGray = false;
    int16_t cmykOPM = 0;
    bool toGrayRGB = false;
    bool toGrayCMYK = false;
    bool whiteKO = false;
    bool ovpGray = false;
    int16_t rgbDelta = 10;
    int16_t cmykDelta = 10;
    int16_t forceZero = 0;
    bool pdfxTarget = false;
    bool pdfxSource = false;
    bool pdfxCreate = false;
    std::vector<std::string> devNColorants;
    std::vector<std::string> targetColorants;
    std::string defaultProfile;
    std::string spotProfile;
    int32_t targetCS = 0;
    int16_t filter = 0;
    bool blackCMY = false;
    bool fatBlack = false;
    int16_t spotTintScale = 10000;
    int16_t quality = 90;
    int32_t spotCMM = 1;
    bool blendCMM = false;
    bool paperBG = false;
    // Not saved: the spot tool's runs and the empty colour set. A colour that nothing of the run
    // changes keeps the space it is in (a DeviceN of process colorants or with None colorants is
    // not written anew in another that paints the same plates), so a table that maps nothing
    // gives the content back as it read it.
    bool keepUnmappedSpaces = false;

private:
    void clearState();
};

// The image filter code of a name: "Zip" 1, "Jpg" 2, "None" 3, "Fax" 4, "Jpx" 5; 0 for "Auto"
// and every other text.
int imageFilterFromName(const char* name);
