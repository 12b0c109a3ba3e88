// OptimizePara: the optimise tool's settings, one plain record of 41 values, and its JSON form
// (a dictionary holding "Optimize"; one named set per file).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class FilePath;
class JSONDict;
class JSONObject;

struct OptimizePara {
    double colorReso = 300;
    double grayReso = 300;
    double bitmapReso = 1200;
    int32_t colorMode = 5;
    int32_t grayMode = 5;
    int32_t bitmapMode = 2;
    double colorThresh = 450;
    double grayThresh = 450;
    double bitmapThresh = 1800;
    int32_t colorFilter = 1;
    int32_t grayFilter = 1;
    int32_t bitmapFilter = 4;
    int32_t colorQuality = 90;
    int32_t grayQuality = 90;
    bool colorResample = true;
    bool grayResample = true;
    bool bitmapResample = false;
    bool colorRefilter = true;
    bool grayRefilter = true;
    bool bitmapRefilter = true;
    bool removeOutputIntent = false;
    bool removeAlternateImages = false;
    bool removeThumbnails = false;
    bool removeTovanexComments = false;
    bool removeThirdPartyComments = false;
    bool removePrivateData = false;
    bool removeInvisible = true;
    bool removeOutside = true;
    bool clipObjects = false;
    int32_t outBox = 1;
    int32_t clipBox = 1;
    bool textType1 = false;
    bool textTrueType = false;
    bool textOpenType = false;
    bool shrinkOn = false;
    double shrinkWidth = 0.1;
    double shrinkDensity = 1.5;
    bool convertOn = false;
    double convertReso = 1200;
    double convertDensity = 0;
    double convertSize = 20;

    OptimizePara() = default;
    OptimizePara(const OptimizePara& other) = default;
    OptimizePara& operator=(const OptimizePara& other) = default;

    void setDefaults() { *this = OptimizePara(); }
    void copyFrom(const OptimizePara& other) { *this = other; }
    // Every field equal; doubles compared exactly.
    bool isEqual(const OptimizePara& other) const { return *this == other; }
    bool differs(const OptimizePara& other) const { return !isEqual(other); }
    bool operator==(const OptimizePara&) const = default;
    // Switches all 20 flags off; the numbers, modes and boxes stay. A set is read over this, so
    // a flag its file lacks reads as off while a missing number keeps the earlier value.
    void clearFlags();

    // A new dictionary holding "Optimize".
    std::unique_ptr<JSONDict> toJSON() const;
    // Reads what the tree holds, from its "Optimize" member or else from the tree itself; absent
    // groups and keys keep their values, values of another type go through the JSON
    // accessors. Null reads nothing.
    void fromJSON(const JSONObject* json);
    // Parses the text and reads its root; false when the text gave no root value.
    bool parseText(const char* text, size_t length);
    // The file text (line-break form).
    std::string toText() const;
    // A set file. False, with the record unchanged, when it does not read, is empty or is
    // malformed JSON; `why` then says which (malformed JSON with its line and column).
    bool readFile(const FilePath& path, std::string* why = nullptr);
    // Writes the whole text in place of the file; when that fails the old file stays.
    bool writeFile(const FilePath& path) const;
};

// The JSON names of the codes: resampling methods ("None" for codes outside 1 .. 7), page boxes
// ("" outside 0 .. 4); names read back as codes, exactly and case-sensitively (unknown: 0, and a
// page box named "MediaBox" is 0 as well).
const char* resampleModeName(int32_t mode);
int32_t resampleModeFromName(const std::string& name);
const char* pageBoxName(int32_t box);
int32_t pageBoxFromName(const std::string& name);
