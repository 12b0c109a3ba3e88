// OptimizePara: the optimise tool's settings, one plain record of 41 values, and its JSON form
// (a dictionary holding "Optimize"; one named set per file).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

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

    bool operator==(const OptimizePara&) const = default;

    // A new dictionary holding "Optimize".
    std::unique_ptr<JSONDict> toJSON() const;
    // Reads the dictionary holding "Optimize" (or the inner one); members that are missing or
    // of another type keep their values. False when neither dictionary is there.
    bool readJSON(const JSONObject* json);
    // The file text (line-break form) and its reading; false on malformed JSON.
    std::string toText() const;
    bool readText(const std::string& text);
    // Switches every optimisation step off; the numbers, modes and boxes stay.
    void reset();
    // A set file. False when it is no regular file, does not read, is malformed JSON or holds
    // no optimise settings; `why` then says which (malformed JSON with its line and column).
    // Members the file does not set keep their values.
    bool load(const std::string& path, std::string* why = nullptr);
    // Writes the whole text in place of the file (the old file stays when that fails).
    bool save(const std::string& path) const;
};

// The JSON names of the codes: resampling methods ("None" for codes outside 1 .. 7) and page
// boxes ("" outside 0 .. 4); names read back as codes (unknown: 0).
const char* optimizeModeName(int32_t mode);
int32_t optimizeModeFromName(const std::string& name);
const char* optimizeBoxName(int32_t box);
int32_t optimizeBoxFromName(const std::string& name);
