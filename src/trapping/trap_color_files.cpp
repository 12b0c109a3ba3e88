// The trap colour table's share of the two trap set file forms: the key file keys "TC_*" and the
// JSON object "Rules".
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "base/c_locale.h"
#include "base/config_file.h"
#include "base/json_object.h"
#include "base/text_convert.h"
#include "trapping/json_fields.h"
#include "trapping/trap_color.h"

namespace {

// Reads the seven numbers of "TC_IDV%d" ("%lf %lf %lf %lf %lf %lf %ld"); false when any is
// missing.
bool scanInkValues(const char* text, TrapInk& ink) {
    // Values are parsed into locals and stored in ink once the seventh has been read, so a refused
    // text leaves ink as it was. Anything after the seventh number is ignored.
    double v[6];
    const char* p = text;
    for (double& x : v) {
        char* end = nullptr;
        x = strtodC(p, &end);
        // An end pointer that has not moved means no number was found. For "0.5 0.1" the third
        // pass stops here, which is also how an empty text is refused.
        if (end == p)
            return false;
        p = end;
    }
    char* end = nullptr;
    const long type = std::strtol(p, &end, 10);
    if (end == p)
        return false;
    // The field order must match the format string in writeKeyFile. "1.7 0 0 0 0 1 0" gives
    // neutralDensity 1.7, opacity 0, cmyk {0, 0, 0, 1} and type 0. The name is not part of this
    // text and stays untouched.
    ink.neutralDensity = v[0];
    ink.opacity = v[1];
    for (int i = 0; i < 4; ++i)
        ink.cmyk[i] = v[2 + i];
    ink.type = int32_t(type);
    return true;
}

// These spellings are the ones readJSON compares against, so both places must change together. An
// unlisted type becomes "Normal", which readJSON matches to no branch and so reads as
// TRAP_INK_NORMAL.
const char* typeName(int32_t type) {
    switch (type) {
    case TRAP_INK_TRANSPARENT:
        return "Transparent";
    case TRAP_INK_OPAQUE:
        return "Opaque";
    case TRAP_INK_OPAQUE_IGNORE:
        return "OpaqueIgnore";
    case TRAP_INK_DIELINE:
        return "Dieline";
    default:
        return "Normal";
    }
}

// Integer settings pass through here as well: a double holds every int32_t exactly, so the cast
// back in readJSON restores the same value.
std::unique_ptr<JSONObject> number(double v) {
    return std::make_unique<JSONNumber>(v);
}

} // namespace

// Works in two passes: the first only checks that each ink has a name and a full set of values,
// the second fills the table. Once the checks have passed, the old contents are dropped and the
// optional keys are applied one by one.
bool TrapColor::readKeyFile(const ConfigFile& file) {
    int32_t version = 0, n = 0;
    if (file.GetLong("TC_VERS", version) != ConfigFile::kOk || version != 1)
        return false;
    // At least one ink is required, which is also what makes the back() calls further down valid.
    if (file.GetLong("TC_NUM", n) != ConfigFile::kOk || n < 1)
        return false;
    // The count comes from the file: it must be backed by complete ink entries before it sizes
    // anything, and a file that is refused leaves the table as it was.
    char key[32];
    // With TC_NUM 1000000 and only three inks in the file, this stops at i = 3, before clear() and
    // before any memory is taken for the table. The parsed values go to probe and are thrown away.
    for (int32_t i = 0; i < n; ++i) {
        const char* text = nullptr;
        TrapInk probe;
        std::snprintf(key, sizeof key, "TC_IDN%d", i);
        if (file.GetString(key, &text) != ConfigFile::kOk)
            return false;
        std::snprintf(key, sizeof key, "TC_IDV%d", i);
        if (file.GetString(key, &text) != ConfigFile::kOk || !scanInkValues(text, probe))
            return false;
    }
    // allocate() takes no count, so count_ has to be set before it, and after clear() has dealt
    // with the old table. The second loop then indexes inks_, SL_, TCS_ and TWS_ up to n - 1.
    clear();
    count_ = n;
    allocate();
    // d and l are used only after a read has returned kOk. A setting whose key is absent keeps the
    // value it has after clear() and allocate().
    double d;
    int32_t l;
    if (file.GetDouble("TC_BCL", d) == ConfigFile::kOk)
        BlackColorLimit = d;
    if (file.GetDouble("TC_BDL", d) == ConfigFile::kOk)
        BlackDensityLimit = d;
    if (file.GetDouble("TC_STL", d) == ConfigFile::kOk)
        SlidingLimit = d;
    if (file.GetDouble("TC_SLA", d) == ConfigFile::kOk)
        StepLimitAbsolute = d;
    if (file.GetLong("TC_ITP", l) == ConfigFile::kOk)
        ImagePlacement = l;
    if (file.GetLong("TC_ITO", l) == ConfigFile::kOk)
        ImageToObject = l;
    if (file.GetLong("TC_KAW", l) == ConfigFile::kOk)
        Keepaway = l != 0;
    if (file.GetLong("TC_UDN", l) == ConfigFile::kOk)
        udnFlag = l != 0;
    if (file.GetLong("TC_BMP", l) == ConfigFile::kOk)
        Bitmaps = l != 0;
    if (file.GetLong("TC_SWH", l) == ConfigFile::kOk)
        SpreadWhite = l != 0;
    if (file.GetDouble("TC_MCD", d) == ConfigFile::kOk)
        MaxCommonDensity = d;
    if (file.GetDouble("TC_TWS", d) == ConfigFile::kOk)
        WeightScaling = d;
    if (file.GetDouble("TC_OCL", d) == ConfigFile::kOk)
        OpaqueColorLimit = d;
    if (file.GetDouble("TC_OOL", d) == ConfigFile::kOk)
        OpaqueOpacityLimit = d;
    bool complete = true;
    for (int32_t i = 0; i < n && complete; ++i) {
        TrapInk& e = inks_[size_t(i)];
        const char* name = nullptr;
        const char* values = nullptr;
        std::snprintf(key, sizeof key, "TC_IDN%d", i);
        if (file.GetString(key, &name) != ConfigFile::kOk) {
            complete = false;
            break;
        }
        std::snprintf(key, sizeof key, "TC_IDV%d", i);
        if (file.GetString(key, &values) != ConfigFile::kOk || !scanInkValues(values, e)) {
            complete = false;
            break;
        }
        // name is still used after the second GetString, so the pointer from the first call has to
        // outlive it.
        e.name = name;
        std::snprintf(key, sizeof key, "TC_SL%d", i);
        // The fallbacks 0.25, 1 and 1 are the values for which writeKeyFile leaves the per-ink key
        // out. Changing one here means changing it there too, or a saved table reads back
        // differently.
        SL_[size_t(i)] = file.GetDouble(key, d) == ConfigFile::kOk ? d : 0.25;
        std::snprintf(key, sizeof key, "TC_TCS%d", i);
        TCS_[size_t(i)] = file.GetDouble(key, d) == ConfigFile::kOk ? d : 1;
        std::snprintf(key, sizeof key, "TC_TWS%d", i);
        TWS_[size_t(i)] = file.GetDouble(key, d) == ConfigFile::kOk ? d : 1;
    }
    // Without a table-wide key the last ink's value is used: if the last ink has TC_SL 0.4 and
    // TC_SLD is absent, StepLimit becomes 0.4. This must therefore follow the loop that fills SL_
    // and TCS_.
    StepLimit = file.GetDouble("TC_SLD", d) == ConfigFile::kOk ? d : SL_.back();
    ColorScale = file.GetDouble("TC_TCSD", d) == ConfigFile::kOk ? d : TCS_.back();
    recomputeFlags();
    // A stored ink set wins; detection runs only without one, and only now that the inks are
    // loaded.
    if (file.GetLong("TC_ISET", l) == ConfigFile::kOk)
        InkSet = l;
    else
        detectInkSet();
    return complete;
}

// Writes the keys readKeyFile looks for. An empty table gives TC_NUM 0, which readKeyFile refuses.
bool TrapColor::writeKeyFile(ConfigFile& file) const {
    file.SetLong("TC_VERS", 1);
    file.SetLong("TC_NUM", count_);
    file.SetDouble("TC_BCL", BlackColorLimit);
    file.SetDouble("TC_BDL", BlackDensityLimit);
    file.SetDouble("TC_STL", SlidingLimit);
    file.SetDouble("TC_SLA", StepLimitAbsolute);
    file.SetLong("TC_ITP", ImagePlacement);
    file.SetLong("TC_ITO", ImageToObject);
    file.SetLong("TC_KAW", Keepaway ? 1 : 0);
    file.SetLong("TC_UDN", udnFlag ? 1 : 0);
    file.SetLong("TC_BMP", Bitmaps ? 1 : 0);
    file.SetLong("TC_SWH", SpreadWhite ? 1 : 0);
    file.SetDouble("TC_MCD", MaxCommonDensity);
    file.SetDouble("TC_TWS", WeightScaling);
    file.SetDouble("TC_OCL", OpaqueColorLimit);
    file.SetDouble("TC_OOL", OpaqueOpacityLimit);
    char key[32];
    for (int32_t i = 0; i < count_; ++i) {
        const TrapInk& e = inks_[size_t(i)];
        std::snprintf(key, sizeof key, "TC_IDN%d", i);
        file.SetString(key, e.name.c_str());
        std::snprintf(key, sizeof key, "TC_IDV%d", i);
        // Ink values are rounded to three decimals, so 0.12345 is stored as 0.123. The limits
        // above go through SetDouble instead.
        const std::string values =
            formatC("%.3f %.3f %.3f %.3f %.3f %.3f %d", e.neutralDensity, e.opacity, e.cmyk[0],
                    e.cmyk[1], e.cmyk[2], e.cmyk[3], e.type);
        file.SetString(key, values.c_str());
        std::snprintf(key, sizeof key, "TC_SL%d", i);
        // A default value removes the key rather than just skipping it: file may still hold one
        // from an earlier save, and the reader would take that over the default.
        if (SL_[size_t(i)] != 0.25)
            file.SetDouble(key, SL_[size_t(i)]);
        else
            file.Remove(key);
        std::snprintf(key, sizeof key, "TC_TCS%d", i);
        if (TCS_[size_t(i)] != 1)
            file.SetDouble(key, TCS_[size_t(i)]);
        else
            file.Remove(key);
        std::snprintf(key, sizeof key, "TC_TWS%d", i);
        if (TWS_[size_t(i)] != 1)
            file.SetDouble(key, TWS_[size_t(i)]);
        else
            file.Remove(key);
    }
    if (StepLimit != 0.25)
        file.SetDouble("TC_SLD", StepLimit);
    else
        file.Remove("TC_SLD");
    if (ColorScale != 1)
        file.SetDouble("TC_TCSD", ColorScale);
    else
        file.Remove("TC_TCSD");
    file.SetLong("TC_ISET", InkSet);
    return true;
}

// Updates the table in place, without clearing it first as readKeyFile does. If there is no
// "Rules" part, nothing changes, not even the flags.
void TrapColor::readJSON(const JSONObject* o) {
    o = jsonTrapPart(o, L"Rules");
    if (!o)
        return;
    readJSONNumber(o, L"BlackColorLimit", BlackColorLimit);
    readJSONNumber(o, L"BlackDensityLimit", BlackDensityLimit);
    readJSONNumber(o, L"SlidingLimit", SlidingLimit);
    readJSONNumber(o, L"StepLimitAbsolute", StepLimitAbsolute);
    readJSONNumber(o, L"StepLimit", StepLimit);
    readJSONNumber(o, L"ColorScale", ColorScale);
    readJSONNumber(o, L"MaxCommonDensity", MaxCommonDensity);
    readJSONNumber(o, L"WeightScaling", WeightScaling);
    readJSONNumber(o, L"OpaqueColorLimit", OpaqueColorLimit);
    readJSONNumber(o, L"OpaqueOpacityLimit", OpaqueOpacityLimit);
    // JSON numbers arrive as doubles; the cast drops any fraction, so 1.9 becomes 1.
    double d;
    if (readJSONNumber(o, L"ImageToObject", d))
        ImageToObject = int32_t(d);
    if (readJSONNumber(o, L"ImagePlacement", d))
        ImagePlacement = int32_t(d);
    readJSONBool(o, L"Keepaway", Keepaway);
    readJSONBool(o, L"Bitmaps", Bitmaps);
    // Written only when false: older readers, which lack the key, keep DeviceN output.
    readJSONBool(o, L"UseDeviceN", udnFlag);
    readJSONBool(o, L"SpreadWhite", SpreadWhite);
    const JSONObject* inks = jsonMember(o, L"Inks");
    if (inks && inks->isArray()) {
        const int64_t k = inks->size();
        // The table only grows: with 4 inks held and 6 in the array, grow(2) is called, while a
        // shorter array leaves the surplus inks as they are. The loop below is bounded by count_
        // as well as k, so it stays inside the table even when no growth took place.
        if (k > count_ && k <= INT32_MAX)
            grow(int32_t(k - count_));
        for (int64_t i = 0; i < k && i < count_; ++i) {
            const JSONObject* e = inks->at(size_t(i));
            // A skipped entry still uses up its index, so later entries keep their positions.
            if (!e || !e->isDict())
                continue;
            TrapInk& ink = inks_[size_t(i)];
            if (const JSONObject* name = jsonMember(e, L"Name"); name && name->isString())
                ink.name = wideToAnsi(name->asString());
            readJSONNumber(e, L"ND", ink.neutralDensity);
            if (const JSONObject* c = jsonMember(e, L"CMYK"); c && c->isArray() && c->size() == 4) {
                // CMYK is taken as a whole or not at all: one element that is not a number leaves
                // all four old values in place.
                bool numbers = true;
                for (size_t j = 0; j < 4; ++j)
                    numbers = numbers && c->at(j) && c->at(j)->isNumber();
                if (numbers)
                    for (size_t j = 0; j < 4; ++j)
                        ink.cmyk[j] = c->at(j)->asDouble();
            }
            // toJSON omits Type and Opacity for a normal ink, so both are reset before reading.
            // Otherwise an ink that was opaque in the existing table would stay so. Name, ND and
            // CMYK are always written and keep their old value when absent.
            ink.type = TRAP_INK_NORMAL;
            if (const JSONObject* type = jsonMember(e, L"Type"); type && type->isString()) {
                const std::wstring t = type->asString();
                if (t == L"Transparent")
                    ink.type = TRAP_INK_TRANSPARENT;
                else if (t == L"Dieline")
                    ink.type = TRAP_INK_DIELINE;
                else if (t == L"Opaque")
                    ink.type = TRAP_INK_OPAQUE;
                else if (t == L"OpaqueIgnore")
                    ink.type = TRAP_INK_OPAQUE_IGNORE;
            }
            ink.opacity = 0;
            readJSONNumber(e, L"Opacity", ink.opacity);
            // The table-wide StepLimit and ColorScale serve as defaults, so they must be read
            // before the inks. With StepLimit 0.3, an ink without "SL" gets 0.3. The key file form
            // uses fixed defaults here instead.
            SL_[size_t(i)] = StepLimit;
            readJSONNumber(e, L"SL", SL_[size_t(i)]);
            TCS_[size_t(i)] = ColorScale;
            readJSONNumber(e, L"TCS", TCS_[size_t(i)]);
            TWS_[size_t(i)] = 1;
            readJSONNumber(e, L"TWS", TWS_[size_t(i)]);
        }
    }
    recomputeFlags();
    const JSONObject* set = jsonMember(o, L"InkSet");
    // A string other than the three names leaves InkSet unchanged and does not start detection;
    // that happens only when the member is missing or is not a string.
    if (set && set->isString()) {
        const std::wstring s = set->asString();
        if (s == L"Euro")
            InkSet = 1;
        else if (s == L"Swop")
            InkSet = 2;
        else if (s == L"Toyo")
            InkSet = 3;
    } else {
        detectInkSet();
    }
}

// Builds the content of "Rules" as a new tree owned by the caller. Keys are left out where
// readJSON arrives at the same value without them.
std::unique_ptr<JSONDict> TrapColor::toJSON() const {
    auto rules = std::make_unique<JSONDict>();
    rules->insert(L"BlackColorLimit", number(BlackColorLimit));
    rules->insert(L"BlackDensityLimit", number(BlackDensityLimit));
    rules->insert(L"SlidingLimit", number(SlidingLimit));
    rules->insert(L"StepLimitAbsolute", number(StepLimitAbsolute));
    rules->insert(L"StepLimit", number(StepLimit));
    rules->insert(L"ColorScale", number(ColorScale));
    rules->insert(L"MaxCommonDensity", number(MaxCommonDensity));
    rules->insert(L"WeightScaling", number(WeightScaling));
    rules->insert(L"OpaqueColorLimit", number(OpaqueColorLimit));
    rules->insert(L"OpaqueOpacityLimit", number(OpaqueOpacityLimit));
    rules->insert(L"ImageToObject", number(ImageToObject));
    rules->insert(L"ImagePlacement", number(ImagePlacement));
    rules->insert(L"Keepaway", std::make_unique<JSONBoolean>(Keepaway));
    rules->insert(L"Bitmaps", std::make_unique<JSONBoolean>(Bitmaps));
    if (!udnFlag)
        rules->insert(L"UseDeviceN", std::make_unique<JSONBoolean>(false));
    rules->insert(L"SpreadWhite", std::make_unique<JSONBoolean>(SpreadWhite));
    auto inks = std::make_unique<JSONArray>();
    for (int32_t i = 0; i < count_; ++i) {
        const TrapInk& e = inks_[size_t(i)];
        auto ink = std::make_unique<JSONDict>();
        ink->insert(L"Name", std::make_unique<JSONString>(ansiToWide(e.name)));
        ink->insert(L"ND", number(e.neutralDensity));
        // Always four elements, the only length readJSON accepts.
        ink->insert(L"CMYK", std::make_unique<JSONArray>(e.cmyk, 4));
        if (e.type != TRAP_INK_NORMAL) {
            ink->insert(L"Type", std::make_unique<JSONString>(ansiToWide(typeName(e.type))));
            ink->insert(L"Opacity", number(e.opacity));
        }
        // Written whenever they differ from what a reader would give the ink.
        if (SL_[size_t(i)] != StepLimit)
            ink->insert(L"SL", number(SL_[size_t(i)]));
        if (TCS_[size_t(i)] != ColorScale)
            ink->insert(L"TCS", number(TCS_[size_t(i)]));
        if (TWS_[size_t(i)] != 1)
            ink->insert(L"TWS", number(TWS_[size_t(i)]));
        inks->append(std::move(ink));
    }
    rules->insert(L"Inks", std::move(inks));
    // Names are stored from index 0 and sets count from 1, so InkSet 2 picks names[1], "Swop". For
    // a value outside 1 to 3 the key is omitted and readJSON detects the set from the inks.
    if (InkSet >= 1 && InkSet <= 3) {
        static const wchar_t* const names[] = {L"Euro", L"Swop", L"Toyo"};
        rules->insert(L"InkSet", std::make_unique<JSONString>(std::wstring(names[InkSet - 1])));
    }
    return rules;
}
