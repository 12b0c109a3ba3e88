/*
 * Keeps the parameters of trapping and moves whole trap sets, a TrapColor with its TrapParams,
 * between disk and memory as a key file or as JSON. Loading picks the form by the path's
 * extension, checks the input against one list of rules, and only then lets the two constructors
 * read it. JSON is first rewritten as a key file in memory, so the same rules judge both forms,
 * and a fault is then told by its JSON member. The readers overwrite the defaults of set(), so an
 * absent key leaves a default or a value derived from another key. A failed load leaves both
 * output pointers empty.
 */
#include "trapping/trap_params.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <unordered_map>

#include "base/config_file.h"
#include "base/json_object.h"
#include "base/json_parser.h"
#include "base/key_set_check.h"
#include "base/text_convert.h"
#include "graphics/obj_graphic.h"
#include "trapping/json_fields.h"
#include "trapping/trap_color.h"

namespace {

// Leaves out as it was when the member is absent or no number. The cast to the field's own type
// checks no range; on the load path checkTrapSetJSON has judged the value before.
template <class T>
void readInt(const JSONObject* o, const wchar_t* key, T& out) {
    const JSONObject* v = jsonMember(o, key);
    if (v && v->isNumber())
        out = T(v->asInt());
}

// The extension in lower case and without its dot, so "Set.JSON" gives "json" and takes the JSON
// path in loadTrapSet and saveTrapSet.
std::string extensionOf(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    const size_t dot = path.rfind('.');
    // A dot before the last separator belongs to a directory: in "sets.v2/press" the dot is at 4
    // and the slash at 7, so the file has no extension.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return "";
    std::string e = path.substr(dot + 1);
    for (char& c : e)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return e;
}

// The directory goes first, so that a dot in a directory name cannot be taken for the extension.
// Only the last extension is cut: "sets/press.v2.json" gives "press.v2".
std::string fileName(const std::string& path, bool withExtension) {
    const size_t slash = path.find_last_of("/\\");
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (!withExtension) {
        const size_t dot = name.rfind('.');
        if (dot != std::string::npos)
            name.resize(dot);
    }
    return name;
}

} // namespace

// The constructors from a key file and from JSON delegate here, which gives each field that set()
// covers a value before a reader runs.
TrapParams::TrapParams() {
    set({});
}

// The zone is a shared reference: a copy holds one of its own.
TrapParams::TrapParams(const TrapParams& o) = default;
TrapParams& TrapParams::operator=(const TrapParams& o) = default;

// A constructor has no result to return, so success goes out through ok, which may be null. When
// the version does not fit, the object is still usable and holds the defaults.
TrapParams::TrapParams(const ConfigFile& file, bool* ok) : TrapParams() {
    const bool read = readKeyFile(file);
    if (ok)
        *ok = read;
}

TrapParams::TrapParams(const JSONObject* json) : TrapParams() {
    readJSON(json);
}

TrapParams::~TrapParams() = default;

// Clamps the sizes and scales into their ranges and puts the fields that Values does not carry
// back to fixed values. Calling it on a loaded object therefore discards its line width and scale,
// limits and checks; the zone is left alone.
void TrapParams::set(const Values& v) {
    Reso = v.reso;
    WidthX = std::clamp<double>(v.widthX, 17.6389, 5291.6667);
    WidthY = std::clamp<double>(v.widthY, 17.6389, 5291.6667);
    Cangle = v.cangle;
    Miter = std::clamp<double>(v.miter, 1, 10);
    // Both flags follow the black font size as given, before it is clamped below: 99 turns them on
    // and makes the stroke width 352425, 98 leaves them off with a width of 0. readKeyFile uses
    // the same threshold when the flags have no key.
    OpStroke = OpGraphic = v.blackFontSize >= 98.99;
    OpStrokeWidth = OpStroke ? 352425.0 : 0.0;
    BlackFontSize = std::clamp<double>(v.blackFontSize, 0, 999);
    FontSize = std::clamp<double>(v.fontSize, 0, 999);
    FontScale = std::clamp<double>(v.fontScale, 0, 10);
    BlackScale = std::clamp<double>(v.blackScale, 0, 10);
    MiteredCorners = v.miteredCorners;
    ClippedChokes = v.clippedChokes;
    CenterLine = v.centerLine;
    TOP = v.top;
    LineSplit = std::clamp<double>(v.lineSplit, 0, 100);
    LineWidth = 0;
    LineScale = 1;
    BitmapGra = true;
    MaxContentSize = 10485760;
    MaxObjectNumber = 10000;
    MaxTrapTime = 600;
    CheckContentSize = CheckObjectNumber = CheckTrapTime = 0;
}

// The new reference is taken before the old one is dropped, so passing the zone already held is
// fine. The returned pointer is borrowed and stays good only while something holds the zone.
ObjGraphic* TrapParams::setZone(ObjGraphic* zone) {
    zone_ = ObjRef<ObjGraphic>::retain(zone);
    return zone_.get();
}

// The zone takes no part in the comparison, so two objects with different zones can be equal. A
// field added to the class has to be added here as well.
bool TrapParams::isEqual(const TrapParams& o) const {
    if (this == &o)
        return true;
    // Reals may differ by up to 0.001, enough to absorb the rounding of a value written with four
    // decimals. Equality is thus not transitive: 1.0, 1.0008 and 1.0016 match pairwise in order,
    // but the first and last do not.
    auto near = [](double a, double b) { return std::fabs(a - b) <= 0.001; };
    return near(Reso, o.Reso) && near(WidthX, o.WidthX) && near(WidthY, o.WidthY) &&
           near(Miter, o.Miter) && near(BlackFontSize, o.BlackFontSize) &&
           near(FontSize, o.FontSize) && near(FontScale, o.FontScale) &&
           near(BlackScale, o.BlackScale) && near(OpStrokeWidth, o.OpStrokeWidth) &&
           near(LineWidth, o.LineWidth) && near(LineScale, o.LineScale) &&
           near(LineSplit, o.LineSplit) && Cangle == o.Cangle && TOP == o.TOP &&
           MiteredCorners == o.MiteredCorners && ClippedChokes == o.ClippedChokes &&
           CenterLine == o.CenterLine && OpStroke == o.OpStroke && OpGraphic == o.OpGraphic &&
           BitmapGra == o.BitmapGra && MaxContentSize == o.MaxContentSize &&
           MaxObjectNumber == o.MaxObjectNumber && MaxTrapTime == o.MaxTrapTime &&
           CheckContentSize == o.CheckContentSize && CheckObjectNumber == o.CheckObjectNumber &&
           CheckTrapTime == o.CheckTrapTime;
}

// Overwrites only the fields whose members are present. Nothing is clamped or derived here:
// OpStroke given without OpStrokeWidth leaves the width at its earlier value, unlike in
// readKeyFile.
void TrapParams::readJSON(const JSONObject* o) {
    o = jsonTrapPart(o, L"Para");
    if (!o)
        return;
    // A numeric "Width" sets both directions and makes the reader pass over "WidthX" and "WidthY";
    // only without it are the two read on their own.
    if (const JSONObject* w = jsonMember(o, L"Width"); w && w->isNumber()) {
        WidthX = WidthY = w->asDouble();
    } else {
        readJSONNumber(o, L"WidthX", WidthX);
        readJSONNumber(o, L"WidthY", WidthY);
    }
    readJSONNumber(o, L"Reso", Reso);
    readJSONNumber(o, L"BlackFontSize", BlackFontSize);
    readJSONNumber(o, L"FontSize", FontSize);
    readJSONNumber(o, L"FontScale", FontScale);
    readJSONNumber(o, L"BlackScale", BlackScale);
    readJSONNumber(o, L"Miter", Miter);
    readJSONNumber(o, L"LineSplit", LineSplit);
    readJSONNumber(o, L"OpStrokeWidth", OpStrokeWidth);
    readJSONNumber(o, L"LineWidth", LineWidth);
    readJSONNumber(o, L"LineScale", LineScale);
    readJSONBool(o, L"Cangle", Cangle);
    readJSONBool(o, L"MiteredCorners", MiteredCorners);
    readJSONBool(o, L"ClippedChokes", ClippedChokes);
    readJSONBool(o, L"CenterLine", CenterLine);
    readJSONBool(o, L"OpStroke", OpStroke);
    readJSONBool(o, L"OpGraphic", OpGraphic);
    readJSONBool(o, L"BitmapGra", BitmapGra);
    readInt(o, L"CheckContentSize", CheckContentSize);
    readInt(o, L"CheckObjectNumber", CheckObjectNumber);
    readInt(o, L"CheckTrapTime", CheckTrapTime);
    readInt(o, L"MaxContentSize", MaxContentSize);
    readInt(o, L"MaxObjectNumber", MaxObjectNumber);
    readInt(o, L"MaxTrapTime", MaxTrapTime);
}

// The caller owns the dictionary. Member names must match those in readJSON and kParaMembers,
// since a saved set passes the check and then the reader when it is loaded again.
std::unique_ptr<JSONDict> TrapParams::toJSON() const {
    auto d = std::make_unique<JSONDict>();
    auto num = [](double v) { return std::make_unique<JSONNumber>(v); };
    auto flag = [](bool v) { return std::make_unique<JSONBoolean>(v); };
    // Exact comparison is wanted here: the short form may stand in only when it loses nothing, and
    // widths that differ even slightly are written separately.
    if (WidthX == WidthY) {
        d->insert(L"Width", num(WidthX));
    } else {
        d->insert(L"WidthX", num(WidthX));
        d->insert(L"WidthY", num(WidthY));
    }
    d->insert(L"Reso", num(Reso));
    d->insert(L"BlackFontSize", num(BlackFontSize));
    d->insert(L"FontSize", num(FontSize));
    d->insert(L"FontScale", num(FontScale));
    d->insert(L"BlackScale", num(BlackScale));
    d->insert(L"Miter", num(Miter));
    d->insert(L"LineSplit", num(LineSplit));
    d->insert(L"OpStrokeWidth", num(OpStrokeWidth));
    d->insert(L"LineWidth", num(LineWidth));
    d->insert(L"LineScale", num(LineScale));
    d->insert(L"Cangle", flag(Cangle));
    d->insert(L"MiteredCorners", flag(MiteredCorners));
    d->insert(L"ClippedChokes", flag(ClippedChokes));
    d->insert(L"CenterLine", flag(CenterLine));
    d->insert(L"OpStroke", flag(OpStroke));
    d->insert(L"OpGraphic", flag(OpGraphic));
    d->insert(L"BitmapGra", flag(BitmapGra));
    // The integers go out as doubles too, which hold each 32-bit integer exactly.
    d->insert(L"CheckContentSize", num(CheckContentSize));
    d->insert(L"CheckObjectNumber", num(CheckObjectNumber));
    d->insert(L"CheckTrapTime", num(CheckTrapTime));
    d->insert(L"MaxContentSize", num(MaxContentSize));
    d->insert(L"MaxObjectNumber", num(MaxObjectNumber));
    d->insert(L"MaxTrapTime", num(MaxTrapTime));
    return d;
}

// Returns false, with no field touched, unless the version key is present and 1. After that a
// missing key is no failure; its field keeps what it had or is derived from another key.
bool TrapParams::readKeyFile(const ConfigFile& f) {
    int32_t version = 0;
    if (f.GetLong("TP_VERS", version) != ConfigFile::kOk || version != 1)
        return false;
    double d;
    int32_t l;
    // The X width serves for both directions until a Y width replaces it, so the order of these
    // two reads matters. A file with only TP_WX 100 gives 100 by 100; adding TP_WY 50 gives 100 by
    // 50.
    if (f.GetDouble("TP_WX", d) == ConfigFile::kOk)
        WidthX = WidthY = d;
    if (f.GetDouble("TP_WY", d) == ConfigFile::kOk)
        WidthY = d;
    // The table points straight into this object's fields. A value goes through d first, so a
    // failed read cannot disturb the field.
    const struct {
        const char* key;
        double* field;
    } reals[] = {{"TP_RES", &Reso},      {"TP_BFS", &BlackFontSize}, {"TP_FSI", &FontSize},
                 {"TP_FSC", &FontScale}, {"TP_BSC", &BlackScale},    {"TP_MIT", &Miter},
                 {"TP_LSP", &LineSplit}};
    for (const auto& r : reals)
        if (f.GetDouble(r.key, d) == ConfigFile::kOk)
            *r.field = d;
    const struct {
        const char* key;
        bool* field;
    } flags[] = {{"TP_CAN", &Cangle},
                 {"TP_MCO", &MiteredCorners},
                 {"TP_CCH", &ClippedChokes},
                 {"TP_CEN", &CenterLine},
                 {"TP_TOP", &TOP}};
    for (const auto& b : flags)
        if (f.GetLong(b.key, l) == ConfigFile::kOk)
            *b.field = l != 0;
    // Has to follow the loop over the reals, because without a key the flag is derived from the
    // BlackFontSize just read. With TP_BFS 99 and no TP_OPS it comes out true.
    OpStroke = f.GetLong("TP_OPS", l) == ConfigFile::kOk ? l != 0 : BlackFontSize >= 98.99;
    // A width derived from the flag, which an explicit TP_OPSW further down replaces; reading that
    // key earlier would lose its value here.
    OpStrokeWidth = OpStroke ? 352425.0 : 0.0;
    OpGraphic = f.GetLong("TP_OPG", l) == ConfigFile::kOk ? l != 0 : BlackFontSize >= 98.99;
    if (f.GetLong("TP_B2G", l) == ConfigFile::kOk)
        BitmapGra = l != 0;
    if (f.GetDouble("TP_OPSW", d) == ConfigFile::kOk)
        OpStrokeWidth = d;
    if (f.GetDouble("TP_LW", d) == ConfigFile::kOk)
        LineWidth = d;
    if (f.GetDouble("TP_LS", d) == ConfigFile::kOk)
        LineScale = d;
    // The casts to 16 bits drop higher bits without notice. trapSetRules admits 0 to 2 for these
    // three keys, so a checked file loses nothing.
    if (f.GetLong("TP_ECS", l) == ConfigFile::kOk)
        CheckContentSize = int16_t(l);
    if (f.GetLong("TP_EON", l) == ConfigFile::kOk)
        CheckObjectNumber = int16_t(l);
    if (f.GetLong("TP_ETT", l) == ConfigFile::kOk)
        CheckTrapTime = int16_t(l);
    // The limits are read as 64-bit numbers because their range goes up to UINT32_MAX: 3000000000
    // is allowed by the rules but does not fit the int32_t that GetLong fills.
    int64_t ll;
    if (f.GetLongLong("TP_MCS", ll) == ConfigFile::kOk)
        MaxContentSize = uint32_t(ll);
    if (f.GetLongLong("TP_MON", ll) == ConfigFile::kOk)
        MaxObjectNumber = uint32_t(ll);
    if (f.GetLongLong("TP_MTT", ll) == ConfigFile::kOk)
        MaxTrapTime = uint32_t(ll);
    return true;
}

// The counterpart of readKeyFile, which refuses a file without the version written first here. The
// result is true in each case; trouble with the disk shows only when saveTrapSet writes the file.
bool TrapParams::writeKeyFile(ConfigFile& f) const {
    f.SetLong("TP_VERS", 1);
    f.SetDouble("TP_WX", WidthX);
    f.SetDouble("TP_WY", WidthY);
    f.SetDouble("TP_RES", Reso);
    f.SetDouble("TP_BFS", BlackFontSize);
    f.SetDouble("TP_FSI", FontSize);
    f.SetDouble("TP_FSC", FontScale);
    f.SetDouble("TP_BSC", BlackScale);
    f.SetDouble("TP_MIT", Miter);
    f.SetLong("TP_CAN", Cangle);
    f.SetLong("TP_MCO", MiteredCorners);
    f.SetLong("TP_CCH", ClippedChokes);
    f.SetLong("TP_CEN", CenterLine);
    f.SetLong("TP_TOP", TOP);
    f.SetDouble("TP_LSP", LineSplit);
    f.SetLong("TP_OPS", OpStroke);
    f.SetLong("TP_OPG", OpGraphic);
    f.SetDouble("TP_OPSW", OpStrokeWidth);
    // Keys left out here and below stand for the values that set() gives: width 0, scale 1 and
    // checks 0. If one of those defaults changes, its condition must change with it, or a saved
    // value comes back different.
    if (LineWidth > 0)
        f.SetDouble("TP_LW", LineWidth);
    if (LineScale != 1)
        f.SetDouble("TP_LS", LineScale);
    f.SetLong("TP_B2G", BitmapGra);
    if (CheckContentSize)
        f.SetLong("TP_ECS", CheckContentSize);
    if (CheckObjectNumber)
        f.SetLong("TP_EON", CheckObjectNumber);
    if (CheckTrapTime)
        f.SetLong("TP_ETT", CheckTrapTime);
    f.SetLongLong("TP_MCS", MaxContentSize);
    f.SetLongLong("TP_MON", MaxObjectNumber);
    f.SetLongLong("TP_MTT", MaxTrapTime);
    return true;
}

// Both outputs are emptied first and filled only after the last check, so the caller gets either
// both objects or neither. fault may be null; it is written only on refusal.
bool loadTrapSetJSON(const char* path, std::unique_ptr<TrapColor>& color,
                     std::unique_ptr<TrapParams>& params, std::string* fault) {
    color.reset();
    params.reset();
    auto refuse = [&](std::string text) {
        if (fault)
            *fault = std::move(text);
        return false;
    };
    // Binary mode hands the bytes to the parser as they are, with no translation of line ends.
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return refuse("the file does not open");
    std::stringstream text;
    text << in.rdbuf();
    const std::string s = text.str();
    if (s.empty())
        return refuse("the file is empty");
    // The parser holds the tree that the pointers below lead into, so it has to live until both
    // objects are built.
    JSONParser parser(s);
    if (!parser.ok())
        return refuse("no JSON set: " + parser.errorMessage);
    const JSONObject* trap = jsonMember(parser.root.get(), L"Trap");
    if (!trap || !trap->isDict())
        return refuse("key \"Trap\" is no dictionary");
    // The same rules as the key file's, before anything is taken from it.
    if (!checkTrapSetJSON(trap, fault))
        return false;
    color = std::make_unique<TrapColor>(jsonMember(trap, L"Rules"));
    params = std::make_unique<TrapParams>(jsonMember(trap, L"Para"));
    // The title is the file name without its extension, "press" for "sets/press.json"; loadTrapSet
    // keeps the extension for a key file.
    color->setTitle(fileName(path, false).c_str());
    return true;
}

// Nests both parts under "Trap", where loadTrapSetJSON looks for them. The values are written as
// they stand, without a check against trapSetRules.
bool saveTrapSetJSON(const char* path, const TrapColor& color, const TrapParams& params) {
    JSONDict root;
    auto trap = std::make_unique<JSONDict>();
    trap->insert(L"Rules", color.toJSON());
    trap->insert(L"Para", params.toJSON());
    root.insert(L"Trap", std::move(trap));
    // The buffer is sized from the dictionary's own upper bound plus some slack. The text may be
    // shorter, so only the n characters that write reports go to the file.
    const int64_t room = root.getMaxTextLength() + 64;
    std::string out(size_t(room), '\0');
    const int64_t n = root.write(out.data(), room, JSONLayout::LineBreaks);
    // Must come before the file is opened: opening truncates, and a set that cannot be turned into
    // text would otherwise cost the user the existing file.
    if (n <= 0)
        return false;
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    if (!f)
        return false;
    f.write(out.data(), n);
    return bool(f);
}

namespace {

// "TC_IDV%d": neutral density, opacity, C, M, Y and K, then the ink type.
bool trapInkValuesFit(const char* text) {
    // Splitting into words first lets KeySetCheck judge each number in full, where reading
    // straight into a double would stop at the first odd character and accept what came before it.
    std::istringstream in(text);
    std::string word;
    const double lows[6] = {0, 0, 0, 0, 0, 0};
    // The density has no upper bound; opacity and the four colour parts end at 1.
    const double highs[6] = {HUGE_VAL, 1, 1, 1, 1, 1};
    for (int i = 0; i < 6; ++i)
        if (!(in >> word) || !KeySetCheck::readReal(word.c_str(), lows[i], highs[i], nullptr))
            return false;
    int64_t type = 0;
    // The type is a whole number from 0 to 5, with 4 left out of the range.
    if (!(in >> word) || !KeySetCheck::readNumber(word.c_str(), 0, 5, &type) || type == 4)
        return false;
    // An eighth word makes the value unfit: "0.5 1 0 0 0 1 0" passes, the same text with another
    // number behind it does not.
    return !(in >> word);
}

} // namespace

// Builds the list for one particular file, because the keys of the inks depend on its TC_NUM. The
// ranges also guard the narrowing casts in readKeyFile, so widening one means looking at the cast
// of its key.
std::vector<KeyRule> trapSetRules(const ConfigFile& file) {
    // Widths within what TrapParams::set keeps, with room for the four decimals they are
    // written with.
    constexpr double kWidthMin = 17.6388, kWidthMax = 5291.6668;
    std::vector<KeyRule> r = {
        numberRule("TC_VERS", 1, 1, KeyNeed::Required),
        numberRule("TC_NUM", 1, INT32_MAX, KeyNeed::Required),
        realRule("TC_BCL", 0, 1),
        realRule("TC_BDL", 0, 10),
        finiteRule("TC_STL"),
        finiteRule("TC_SLA"),
        numberRule("TC_ITP", 0, 3),
        numberRule("TC_ITO", 0, 15),
        flagRule("TC_KAW"),
        flagRule("TC_UDN"),
        flagRule("TC_BMP"),
        flagRule("TC_SWH"),
        finiteRule("TC_MCD"),
        finiteRule("TC_TWS"),
        realRule("TC_OCL", 0, 1),
        realRule("TC_OOL", 0, 1),
        finiteRule("TC_SLD"),
        finiteRule("TC_TCSD"),
        numberRule("TC_ISET", 0, 3),
        numberRule("TP_VERS", 1, 1, KeyNeed::Required),
        realRule("TP_WX", kWidthMin, kWidthMax),
        realRule("TP_WY", kWidthMin, kWidthMax),
        realRule("TP_RES", 1, 100000),
        realRule("TP_BFS", 0, 999),
        realRule("TP_FSI", 0, 999),
        realRule("TP_FSC", 0, 10),
        realRule("TP_BSC", 0, 10),
        realRule("TP_MIT", 1, 10),
        realRule("TP_LSP", 0, 100),
        flagRule("TP_CAN"),
        flagRule("TP_MCO"),
        flagRule("TP_CCH"),
        flagRule("TP_CEN"),
        flagRule("TP_TOP"),
        flagRule("TP_OPS"),
        flagRule("TP_OPG"),
        flagRule("TP_B2G"),
        realRule("TP_OPSW", 0, HUGE_VAL),
        realRule("TP_LW", 0, HUGE_VAL),
        realRule("TP_LS", 0, HUGE_VAL),
        numberRule("TP_ECS", 0, 2),
        numberRule("TP_EON", 0, 2),
        numberRule("TP_ETT", 0, 2),
        numberRule("TP_MCS", 0, UINT32_MAX),
        numberRule("TP_MON", 0, UINT32_MAX),
        numberRule("TP_MTT", 0, UINT32_MAX),
    };
    // The inks the count names, as far as the file has pairs for them (the count itself is
    // outside input).
    int64_t count = 0;
    // An absent or unfit count adds no ink rules; the required rule for TC_NUM above is then left
    // to refuse the file.
    const char* text = nullptr;
    if (file.GetString("TC_NUM", &text) == ConfigFile::kOk &&
        KeySetCheck::readNumber(text, 1, INT32_MAX, &count)) {
        // Keeps a huge count from building a huge list: TC_NUM 2000000000 in a file of 50 pairs
        // gives rules for inks 0 to 49. The file is still refused, since those inks require 100
        // pairs of it.
        count = std::min<int64_t>(count, file.Count());
        for (int64_t i = 0; i < count; ++i) {
            const std::string n = std::to_string(i);
            // Name and values are required for each counted ink, so a count of 3 with only inks 0
            // and 1 present fails on TC_IDN2. The three limits may be absent.
            r.push_back(textRule("TC_IDN" + n, KeyNeed::Required));
            r.push_back(customRule("TC_IDV" + n, trapInkValuesFit,
                                   "six numbers (density, opacity and CMYK from 0 to 1) and an "
                                   "ink type",
                                   KeyNeed::Required));
            r.push_back(finiteRule("TC_SL" + n));
            r.push_back(finiteRule("TC_TCS" + n));
            r.push_back(finiteRule("TC_TWS" + n));
        }
    }
    return r;
}

namespace {

// A member of the JSON form and the key-file key it stands for.
enum class MemberType { kNumber, kFlag };
// One row of the tables below. The type decides which JSON values put() accepts, and a row without
// one is a number.
struct TrapMember {
    const wchar_t* name;
    const char* key;
    MemberType type = MemberType::kNumber;
};

// A new member needs a row here, or in the table for "Para", and a rule under the same key in
// trapSetRules; the row only carries the value to the rule.
constexpr TrapMember kRuleMembers[] = {
    {L"BlackColorLimit", "TC_BCL"},
    {L"BlackDensityLimit", "TC_BDL"},
    {L"SlidingLimit", "TC_STL"},
    {L"StepLimitAbsolute", "TC_SLA"},
    {L"StepLimit", "TC_SLD"},
    {L"ColorScale", "TC_TCSD"},
    {L"MaxCommonDensity", "TC_MCD"},
    {L"WeightScaling", "TC_TWS"},
    {L"OpaqueColorLimit", "TC_OCL"},
    {L"OpaqueOpacityLimit", "TC_OOL"},
    {L"ImageToObject", "TC_ITO"},
    {L"ImagePlacement", "TC_ITP"},
    {L"Keepaway", "TC_KAW", MemberType::kFlag},
    {L"Bitmaps", "TC_BMP", MemberType::kFlag},
    {L"UseDeviceN", "TC_UDN", MemberType::kFlag},
    {L"SpreadWhite", "TC_SWH", MemberType::kFlag},
};

// "Width" stands for both widths; the reader then passes over "WidthX" and "WidthY".
constexpr TrapMember kParaMembers[] = {
    {L"Reso", "TP_RES"},
    {L"BlackFontSize", "TP_BFS"},
    {L"FontSize", "TP_FSI"},
    {L"FontScale", "TP_FSC"},
    {L"BlackScale", "TP_BSC"},
    {L"Miter", "TP_MIT"},
    {L"LineSplit", "TP_LSP"},
    {L"OpStrokeWidth", "TP_OPSW"},
    {L"LineWidth", "TP_LW"},
    {L"LineScale", "TP_LS"},
    {L"Cangle", "TP_CAN", MemberType::kFlag},
    {L"MiteredCorners", "TP_MCO", MemberType::kFlag},
    {L"ClippedChokes", "TP_CCH", MemberType::kFlag},
    {L"CenterLine", "TP_CEN", MemberType::kFlag},
    {L"OpStroke", "TP_OPS", MemberType::kFlag},
    {L"OpGraphic", "TP_OPG", MemberType::kFlag},
    {L"BitmapGra", "TP_B2G", MemberType::kFlag},
    {L"CheckContentSize", "TP_ECS"},
    {L"CheckObjectNumber", "TP_EON"},
    {L"CheckTrapTime", "TP_ETT"},
    {L"MaxContentSize", "TP_MCS"},
    {L"MaxObjectNumber", "TP_MON"},
    {L"MaxTrapTime", "TP_MTT"},
};

// Names are matched exactly, including case; the number beside a name becomes the last word of the
// ink's TC_IDV value.
constexpr struct {
    const wchar_t* name;
    int32_t type;
} kInkTypeNames[] = {{L"Normal", TRAP_INK_NORMAL},
                     {L"Transparent", TRAP_INK_TRANSPARENT},
                     {L"Opaque", TRAP_INK_OPAQUE},
                     {L"OpaqueIgnore", TRAP_INK_OPAQUE_IGNORE},
                     {L"Dieline", TRAP_INK_DIELINE}};
// The position plus one is the TC_ISET value, so "Swop" becomes 2. Reordering the names would
// change what is checked, and putRules loops over exactly three.
constexpr const wchar_t* kInkSetNames[] = {L"Euro", L"Swop", L"Toyo"};

// The members of the JSON form as a key file, for trapSetRules to judge.
class TrapMembers {
public:
    ConfigFile file;
    // Filled along with the file, so that checkTrapSetJSON can turn a fault about a key such as
    // TP_MIT into one about "Para/Miter".
    std::unordered_map<std::string, std::string> members; // key, member path
    std::string fault;

    // A member of the type its reader takes, under key; false for another type.
    bool put(const JSONObject* dict, const std::string& at, const TrapMember& m) {
        return put(jsonMember(dict, m.name), at + wideToUtf8(m.name), m.key, m.type);
    }
    bool put(const JSONObject* v, const std::string& path, const std::string& key,
             MemberType type) {
        // An absent member is no fault here. Where a key is required, its rule finds it missing
        // later.
        if (!v)
            return true;
        // The type is judged before the conversion to text; afterwards a string holding "5" could
        // not be told from the number 5.
        if (type == MemberType::kFlag ? !v->isBoolean() : !v->isNumber())
            return refuse(path, v,
                          type == MemberType::kFlag ? "a boolean (true or false)" : "a number");
        // Booleans become digits, the form in which the key file holds its flags, so that flagRule
        // can judge them.
        return putText(path, key, KeySetCheck::jsonValueText(v, KeySetCheck::BoolText::Digit));
    }
    bool putText(const std::string& path, const std::string& key, const std::string& text) {
        file.SetString(key.c_str(), text.c_str());
        members.emplace(key, path);
        return true;
    }
    bool refuse(const std::string& path, const JSONObject* v, const char* what) {
        // Shows the value as the user wrote it, with booleans as words and strings in quotes.
        // Returning false lets callers hand the refusal straight on.
        std::string shown = KeySetCheck::jsonValueText(v, KeySetCheck::BoolText::Word);
        if (v && v->isString())
            shown = "\"" + shown + "\"";
        fault = "key \"" + path + "\": " + shown + " is not " + what;
        return false;
    }
    bool refuse(std::string text) {
        fault = std::move(text);
        return false;
    }
};

// One ink of "Inks" as its key-file keys: the name, the seven values of "TC_IDV%d" as the
// reader makes them (members left out give what the reader gives), the three limits.
bool putInk(TrapMembers& out, const JSONObject* ink, size_t i) {
    const std::string at = "Rules/Inks/" + std::to_string(i);
    const std::string n = std::to_string(i);
    if (!ink || !ink->isDict())
        return out.refuse("key \"" + at + "\" is no dictionary");
    const JSONObject* name = jsonMember(ink, L"Name");
    if (name && !name->isString())
        return out.refuse(at + "/Name", name, "a text");
    if (name)
        out.putText(at + "/Name", "TC_IDN" + n,
                    KeySetCheck::jsonValueText(name, KeySetCheck::BoolText::Word));
    else
        out.members.emplace("TC_IDN" + n, at + "/Name");
    // Joins ND, Opacity, the CMYK parts and the type in the order trapInkValuesFit reads them. An
    // ink with ND 0.6, Opacity 1, CMYK [1, 0, 0, 0] and no type gives 0.6 1 1 0 0 0 and the number
    // of TRAP_INK_NORMAL.
    std::string values;
    for (const wchar_t* member : {L"ND", L"Opacity"}) {
        const JSONObject* v = jsonMember(ink, member);
        if (v && !v->isNumber())
            return out.refuse(at + "/" + wideToUtf8(member), v, "a number");
        values +=
            (v ? KeySetCheck::jsonValueText(v, KeySetCheck::BoolText::Word) : std::string("0")) +
            " ";
    }
    const JSONObject* cmyk = jsonMember(ink, L"CMYK");
    for (size_t j = 0; j < 4; ++j) {
        // An absent CMYK counts as four zeros, but one that is present must be an array of exactly
        // four numbers. A wrong length leaves v null and is refused at the first round.
        const JSONObject* v = cmyk && cmyk->isArray() && cmyk->size() == 4 ? cmyk->at(j) : nullptr;
        if (cmyk && (!v || !v->isNumber()))
            return out.refuse(at + "/CMYK", cmyk, "four numbers from 0 to 1");
        values +=
            (v ? KeySetCheck::jsonValueText(v, KeySetCheck::BoolText::Word) : std::string("0")) +
            " ";
    }
    int32_t type = TRAP_INK_NORMAL;
    if (const JSONObject* v = jsonMember(ink, L"Type")) {
        bool known = false;
        for (const auto& t : kInkTypeNames)
            if (v->isString() && v->asString() == t.name) {
                type = t.type;
                known = true;
            }
        if (!known)
            return out.refuse(at + "/Type", v,
                              "an ink type (Normal, Transparent, Opaque, OpaqueIgnore or "
                              "Dieline)");
    }
    // The text is made of several members, so a fault in it is reported for the ink as a whole, as
    // in "Rules/Inks/0".
    out.putText(at, "TC_IDV" + n, values + std::to_string(type));
    return out.put(jsonMember(ink, L"SL"), at + "/SL", "TC_SL" + n, MemberType::kNumber) &&
           out.put(jsonMember(ink, L"TCS"), at + "/TCS", "TC_TCS" + n, MemberType::kNumber) &&
           out.put(jsonMember(ink, L"TWS"), at + "/TWS", "TC_TWS" + n, MemberType::kNumber);
}

// Fills in the "TC_" keys and stops at the first fault. Ranges are left to the rules; only types,
// names and the shape of the arrays are judged here.
bool putRules(TrapMembers& out, const JSONObject* trap) {
    const JSONObject* member = jsonMember(trap, L"Rules");
    if (member && !member->isDict())
        return out.refuse("key \"Rules\" is no dictionary");
    // What the reader takes (a dictionary within may stand for the whole).
    const JSONObject* rules = jsonTrapPart(member, L"Rules");
    for (const TrapMember& m : kRuleMembers)
        if (!out.put(rules, "Rules/", m))
            return false;
    // A set without inks traps nothing: the key file's count refuses it.
    const JSONObject* inks = jsonMember(rules, L"Inks");
    if (!inks || !inks->isArray() || inks->size() == 0)
        return out.refuse("key \"Rules/Inks\": a set holds at least one ink");
    // The count comes from the array itself, and trapSetRules uses it to ask for the keys of just
    // these inks.
    out.putText("Rules/Inks", "TC_NUM", std::to_string(inks->size()));
    for (size_t i = 0; i < size_t(inks->size()); ++i)
        if (!putInk(out, inks->at(i), i))
            return false;
    if (const JSONObject* v = jsonMember(rules, L"InkSet")) {
        // 0 means that no name matched, which is refused, although the rule for TC_ISET would let
        // a 0 through.
        int32_t set = 0;
        for (int32_t k = 0; k < 3; ++k)
            if (v->isString() && v->asString() == kInkSetNames[k])
                set = k + 1;
        if (set == 0)
            return out.refuse("Rules/InkSet", v, "an ink set (Euro, Swop or Toyo)");
        out.putText("Rules/InkSet", "TC_ISET", std::to_string(set));
    }
    return true;
}

bool putPara(TrapMembers& out, const JSONObject* trap) {
    const JSONObject* member = jsonMember(trap, L"Para");
    if (member && !member->isDict())
        return out.refuse("key \"Para\" is no dictionary");
    const JSONObject* para = jsonTrapPart(member, L"Para");
    // Stored under TP_WX alone, as one number covers both directions, and a fault in it names
    // "Para/Width". A "Width" of the wrong type is refused here, whereas readJSON would fall back
    // to the separate widths.
    if (const JSONObject* width = jsonMember(para, L"Width")) {
        if (!out.put(width, "Para/Width", "TP_WX", MemberType::kNumber))
            return false;
    } else if (!out.put(para, "Para/", {L"WidthX", "TP_WX"}) ||
               !out.put(para, "Para/", {L"WidthY", "TP_WY"})) {
        return false;
    }
    for (const TrapMember& m : kParaMembers)
        if (!out.put(para, "Para/", m))
            return false;
    return true;
}

} // namespace

// Collects the members into a key file and then runs the key file's rules on it. trap may be null,
// which counts as no dictionary, and fault may be null when only the answer matters.
bool checkTrapSetJSON(const JSONObject* trap, std::string* fault) {
    TrapMembers out;
    // The JSON form has no version members: it is the version the rules know.
    out.file.SetString("TC_VERS", "1");
    out.file.SetString("TP_VERS", "1");
    bool ok = trap && trap->isDict();
    if (!ok)
        out.fault = "key \"Trap\" is no dictionary";
    // The rules run only if both parts were collected without a fault, so the first problem found
    // is the one reported.
    ok = ok && putRules(out, trap) && putPara(out, trap);
    if (ok && !KeySetCheck::check(out.file, trapSetRules(out.file), &out.fault)) {
        // The rules speak of keys the JSON user has not seen; the collected paths put the member's
        // name in their place.
        out.fault = KeySetCheck::faultForMember(std::move(out.fault), out.members);
        ok = false;
    }
    if (!ok && fault)
        *fault = std::move(out.fault);
    return ok;
}

// The entry for both forms. A null path returns false without a text in fault, so a caller should
// not count on one after each failure.
bool loadTrapSet(const char* path, std::unique_ptr<TrapColor>& color,
                 std::unique_ptr<TrapParams>& params, std::string* fault) {
    color.reset();
    params.reset();
    if (!path)
        return false;
    if (extensionOf(path) == "json")
        return loadTrapSetJSON(path, color, params, fault);
    ObjRef<ConfigFile> file = ObjRef<ConfigFile>::adopt(new ConfigFile());
    // The set is the user's file: a value that does not fit its key refuses it whole, before
    // the readers would clamp it or pass over it.
    if (!KeySetCheck::read(path, *file, {}, fault) ||
        !KeySetCheck::check(*file, trapSetRules(*file), fault))
        return false;
    bool ok = false;
    color = std::make_unique<TrapColor>(*file, &ok);
    // The parameters are read only after the colour part succeeded, as the second constructor
    // would overwrite ok and hide the first failure.
    if (ok)
        params = std::make_unique<TrapParams>(*file, &ok);
    if (!ok) {
        // The colour object exists even when its reader failed, so it has to be dropped for the
        // caller to see an empty pair.
        color.reset();
        params.reset();
        return false;
    }
    color->setTitle(fileName(path, true).c_str());
    return true;
}

// The form follows the extension just as in loadTrapSet, so a set saved under a path is loaded
// from it in the same form. An extension other than json means a key file.
bool saveTrapSet(const char* path, const TrapColor& color, const TrapParams& params) {
    if (!path)
        return false;
    if (extensionOf(path) == "json")
        return saveTrapSetJSON(path, color, params);
    ObjRef<ConfigFile> file = ObjRef<ConfigFile>::adopt(new ConfigFile());
    // Both parts share one file, told apart by the "TC_" and "TP_" prefixes; nothing reaches the
    // disk unless both were written into it.
    if (!color.writeKeyFile(*file) || !params.writeKeyFile(*file))
        return false;
    return file->Write(path) == ConfigFile::kOk;
}
