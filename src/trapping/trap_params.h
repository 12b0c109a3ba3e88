// TrapParams: the parameter half of a trap set: trap widths, resolution, the black text and
// stroke rules, corner and line options, limits with their severities and an optional zone (the
// part of the page the set traps). A plain value class; the zone is a shared reference.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/key_set_check.h"
#include "base/object.h"

class ConfigFile;
class JSONDict;
class JSONObject;
class ObjGraphic;
class TrapColor;

class TrapParams {
public:
    // The defaults of a new set: resolution 240, widths 100 micrometres, centre angle on, miter
    // 1, black font size 12, font size 6, font scale 0.75, black scale 1, line split 2.
    TrapParams();
    TrapParams(const TrapParams& other);
    TrapParams(const ConfigFile& file, bool* ok);
    explicit TrapParams(const JSONObject* json);
    ~TrapParams();
    TrapParams& operator=(const TrapParams& other);

    // The values a set is made from, with the defaults of a new set.
    struct Values {
        double reso = 240;
        double widthX = 100;
        double widthY = 100;
        bool cangle = true;
        double miter = 1;
        double blackFontSize = 12;
        double fontSize = 6;
        double fontScale = 0.75;
        double blackScale = 1;
        bool miteredCorners = false;
        bool clippedChokes = false;
        bool centerLine = false;
        bool top = false;
        double lineSplit = 2;
    };
    // Stores the given values, resets the others to their defaults and clamps into the ranges;
    // the zone is not touched.
    void set(const Values& values);
    // Retains the new zone and releases the old; returns it.
    ObjGraphic* setZone(ObjGraphic* zone);
    ObjGraphic* zone() const { return zone_.get(); }
    bool isEqual(const TrapParams& other) const;

    void readJSON(const JSONObject* json);
    std::unique_ptr<JSONDict> toJSON() const;
    bool readKeyFile(const ConfigFile& file);
    bool writeKeyFile(ConfigFile& file) const;

    double Reso = 240;
    double WidthX = 100;
    double WidthY = 100;
    double BlackFontSize = 12;
    double FontSize = 6;
    double FontScale = 0.75;
    double BlackScale = 1;
    double Miter = 1;
    double LineSplit = 2;
    double OpStrokeWidth = 0;
    double LineWidth = 0;
    double LineScale = 1;
    uint32_t MaxContentSize = 10485760;
    uint32_t MaxObjectNumber = 10000;
    uint32_t MaxTrapTime = 600;
    int16_t CheckContentSize = 0;
    int16_t CheckObjectNumber = 0;
    int16_t CheckTrapTime = 0;
    bool Cangle = true;
    bool TOP = false;
    bool MiteredCorners = false;
    bool ClippedChokes = false;
    bool CenterLine = false;
    bool OpStroke = false;
    bool OpGraphic = false;
    bool BitmapGra = true;

private:
    ObjRef<ObjGraphic> zone_;
};

// Loads a trap set file (JSON when the extension is "json", else a key file); both outputs are
// null on failure. The table takes the file's name as its title. A set is refused when a value
// does not fit its key (trapSetRules, checkTrapSetJSON) or a key file was cut; fault, when
// given, says which key and why.
bool loadTrapSet(const char* path, std::unique_ptr<TrapColor>& color,
                 std::unique_ptr<TrapParams>& params, std::string* fault = nullptr);
// What the keys of a trap set's key file may hold: the colour table's "TC_" keys (those of its
// inks as far as the file has pairs) and the parameters' "TP_" keys, in the ranges of their
// fields.
std::vector<KeyRule> trapSetRules(const ConfigFile& file);
bool saveTrapSet(const char* path, const TrapColor& color, const TrapParams& params);
// The JSON form: refused, with fault, as checkTrapSetJSON refuses it.
bool loadTrapSetJSON(const char* path, std::unique_ptr<TrapColor>& color,
                     std::unique_ptr<TrapParams>& params, std::string* fault = nullptr);
// The JSON form's "Trap" dictionary checked with trapSetRules before it is read: each member's
// value under the key-file key it stands for, of the type its reader takes, booleans for flags
// and names for ink types and ink sets, and at least one ink. False, with fault naming the
// member ("Rules/Inks/2/SL"), when one does not fit.
bool checkTrapSetJSON(const JSONObject* trap, std::string* fault);
bool saveTrapSetJSON(const char* path, const TrapColor& color, const TrapParams& params);
