// The JSON form of a colour-matching parameter set: one dictionary with the member "ColorMatch".
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <span>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <variant>
#include <vector>

#include "base/code_page.h"
#include "base/config_file.h"
#include "base/json_object.h"
#include "base/key_set_check.h"
#include "base/text_convert.h"
#include "color/cmm_para.h"

namespace {

// Set files are outside input: longer texts are refused, never cut. Paths (the profile folder,
// the default profile) keep this limit; profile names are CmmPara::kMaxNameBytes long at most.
constexpr size_t kMaxText = 255;

// One JSON name and the intent code it reads as. The table below is searched in the reading
// direction only; writing goes through intentText, which knows more codes than there are names.
struct NamedIntent {
    const wchar_t* name;
    int intent;
};
// Matched exactly and case-sensitively by intentFromText. Codes 6, 7 and 8 have no entry because
// intentText writes them under the names of 1, 2 and 3.
const NamedIntent kIntentNames[] = {{L"RelativeColorimetric", 1},
                                    {L"AbsoluteColorimetric", 0},
                                    {L"Perceptual", 2},
                                    {L"Saturation", 3},
                                    {L"FromPDF", 4},
                                    {L"Disabled", 9}};

// Not a one-to-one mapping: 6, 7 and 8 share the names of 1, 2 and 3, so an intent of 7 is written
// as "Perceptual" and reads back as 2. A code outside the cases, 5 included, becomes "Unknown",
// which reads back as 5.
const wchar_t* intentText(int intent) {
    switch (intent) {
    case 0:
        return L"AbsoluteColorimetric";
    case 1:
    case 6:
        return L"RelativeColorimetric";
    case 2:
    case 7:
        return L"Perceptual";
    case 3:
    case 8:
        return L"Saturation";
    case 4:
        return L"FromPDF";
    case 9:
        return L"Disabled";
    default:
        return L"Unknown";
    }
}

// Empty text counts as relative colorimetric (1). Text that matches no name gives 5, which
// checkJSON takes as the sign of a bad name, so 5 must not be given to a name in the table.
int intentFromText(const std::wstring& text) {
    if (text.empty())
        return 1;
    for (const NamedIntent& n : kIntentNames)
        if (text == n.name)
            return n.intent;
    return 5;
}

// The index is the filter code: toJSON indexes the array with it and imageFilterFromName returns
// the position found. Reordering the names would change what saved files mean.
const wchar_t* const kFilterNames[] = {L"Auto", L"Zip", L"Jpg", L"None", L"Fax", L"Jpx"};

std::unique_ptr<JSONObject> text(const std::string& utf8) {
    return std::make_unique<JSONString>(std::string_view(utf8), false);
}
std::unique_ptr<JSONObject> text(const wchar_t* wide) {
    return std::make_unique<JSONString>(std::wstring_view(wide));
}
std::unique_ptr<JSONObject> boolean(bool v) {
    return std::make_unique<JSONBoolean>(v);
}
std::unique_ptr<JSONObject> number(double v) {
    return std::make_unique<JSONNumber>(v);
}

// Finds or creates the dictionary under the key, so a caller can come back to the same one and add
// to it. The returned pointer does not own anything; the parent does.
JSONDict* subDict(JSONDict& parent, const wchar_t* key) {
    if (auto* existing = dynamic_cast<JSONDict*>(parent.get(key)))
        return existing;
    auto d = std::make_unique<JSONDict>();
    // The pointer is taken before the move, since d is empty once the parent has the dictionary.
    JSONDict* raw = d.get();
    parent.insert(key, std::move(d));
    return raw;
}

// A null dictionary, a value that is no dictionary, an absent key and a JSON null all give the
// same null answer. Lookups can therefore be chained without checks, and a member set to null
// leaves its field as it was, just like an absent one.
const JSONObject* member(const JSONObject* dict, const wchar_t* key) {
    if (!dict || !dict->isDict())
        return nullptr;
    const JSONObject* v = dict->get(key);
    return v && !v->isNull() ? v : nullptr;
}

// Follows the keys one level at a time. Once a step finds nothing, member hands the null on
// through the remaining keys, so a gap at any depth ends as null.
const JSONObject* path(const JSONObject* dict, std::initializer_list<const wchar_t*> keys) {
    const JSONObject* at = dict;
    for (const wchar_t* k : keys)
        at = member(at, k);
    return at;
}

// A number is taken as well as a boolean. With an absent member or a value of another type the
// field keeps what it holds.
void readBool(const JSONObject* v, bool& field) {
    if (v && (v->isBoolean() || v->isNumber()))
        field = v->asBool();
}

// Numbers saturate at the ends of their field.
template <typename T>
void readNumber(const JSONObject* v, T& field) {
    if (!v || !v->isNumber())
        return;
    const double d = v->asDouble();
    // True only for NaN, which std::clamp would let through and whose conversion to an integer is
    // undefined.
    if (d != d)
        return;
    // The field types are at most 32 bits wide, so a double holds both limits exactly. For an
    // int16_t field 100000 becomes 32767 and 90.7 is cut to 90; for a uint16_t field -5 becomes 0.
    const double lo = static_cast<double>(std::numeric_limits<T>::min());
    const double hi = static_cast<double>(std::numeric_limits<T>::max());
    field = static_cast<T>(std::clamp(d, lo, hi));
}

// A switch or number of the set stored as one member of a JSON dictionary.
struct CmmJsonField {
    const wchar_t* key;
    // The type of the member pointer also selects the JSON type: a bool field is a boolean, each
    // integer field a number.
    std::variant<bool CmmPara::*, int16_t CmmPara::*, uint16_t CmmPara::*, int32_t CmmPara::*>
        field;
};

// Under "CMM": "Ignore" and "PDFX".
const CmmJsonField kIgnoreFields[] = {{L"CMYK", &CmmPara::ignoreCMYK},
                                      {L"Gray", &CmmPara::ignoreGray},
                                      {L"RGB", &CmmPara::ignoreRGB}};
const CmmJsonField kPdfxFields[] = {{L"Target", &CmmPara::pdfxTarget},
                                    {L"Source", &CmmPara::pdfxSource},
                                    {L"Create", &CmmPara::pdfxCreate}};
// Like the other field tables, it serves both toJSON and readJSON, so a line added here is written
// and read at once. The range check is separate: checkJSON only sees members that memberKeys
// lists, so a new member needs its path and key there too.
const CmmJsonField kOverprintFields[] = {
    {L"ColorKO", &CmmPara::colorKO},     {L"GrayKO", &CmmPara::grayKO},
    {L"BlackOvp", &CmmPara::blackOvp},   {L"BlackLimit", &CmmPara::blackLimit},
    {L"BlackType", &CmmPara::blackType}, {L"CMYKOPM", &CmmPara::cmykOPM},
    {L"WhiteKO", &CmmPara::whiteKO},     {L"OvpGray", &CmmPara::ovpGray},
    {L"PaperBG", &CmmPara::paperBG}};
// Under "Device": "CMYK" beside its slots and default profile.
const CmmJsonField kCmykDeviceFields[] = {{L"OvpCMM", &CmmPara::ovpCMM},
                                          {L"PartCMM", &CmmPara::partCMM},
                                          {L"BlendCMM", &CmmPara::blendCMM},
                                          {L"SpotCMM", &CmmPara::spotCMM}};
// Under "General": "All" and "ToGray".
const CmmJsonField kAllFields[] = {
    {L"Create", &CmmPara::allCreate}, {L"Map", &CmmPara::allMap}, {L"Delete", &CmmPara::allDelete}};
const CmmJsonField kToGrayFields[] = {
    {L"RGB", &CmmPara::toGrayRGB},     {L"RGBDelta", &CmmPara::rgbDelta},
    {L"CMYK", &CmmPara::toGrayCMYK},   {L"CMYKDelta", &CmmPara::cmykDelta},
    {L"BlackCMY", &CmmPara::blackCMY}, {L"FatBlack", &CmmPara::fatBlack}};

// Writes every field of the table, also those at their default value, so the dictionary states the
// whole group.
void insertFields(JSONDict& dict, const CmmPara& para, std::span<const CmmJsonField> fields) {
    for (const CmmJsonField& f : fields)
        std::visit(
            [&](auto m) {
                if constexpr (std::is_same_v<decltype(m), bool CmmPara::*>)
                    dict.insert(f.key, boolean(para.*m));
                else
                    dict.insert(f.key, number(para.*m));
            },
            f.field);
}

// dict may be null or lack some of the keys; the fields concerned then keep their values. Numbers
// are limited only by their C++ type here, not by the ranges in configRules.
void readFields(const JSONObject* dict, CmmPara& para, std::span<const CmmJsonField> fields) {
    for (const CmmJsonField& f : fields)
        std::visit(
            [&](auto m) {
                // The choice has to be made at compile time, because readBool takes a bool
                // reference and the integer fields would not bind to it.
                if constexpr (std::is_same_v<decltype(m), bool CmmPara::*>)
                    readBool(member(dict, f.key), para.*m);
                else
                    readNumber(member(dict, f.key), para.*m);
            },
            f.field);
}

// Changes out only when it returns true. The limit counts UTF-8 bytes, not characters: 200
// characters of two bytes each make 400 bytes and are refused.
bool readText(const JSONObject* v, std::string& out) {
    if (!v || !v->isString())
        return false;
    std::string t = wideToUtf8(v->asString());
    if (t.empty() || t.size() > CmmPara::kMaxNameBytes)
        return false;
    out = std::move(t);
    return true;
}

// The error_code overload keeps a path that cannot be queried from throwing; it counts as not
// existing. A relative path is looked up from the working directory.
bool exists(const std::string& p) {
    std::error_code ec;
    return !p.empty() && std::filesystem::exists(p, ec);
}

// Makes a folder ready for plain concatenation with a name: "profiles" becomes "profiles/", while
// a trailing slash or backslash is left alone. Empty stays empty, because readJSON and
// slotFromJSON take that as having no folder.
std::string withSeparator(std::string folder) {
    if (!folder.empty() && folder.back() != '/' && folder.back() != '\\')
        folder += '/';
    return folder;
}

// Profile names are kept with "/" between folders.
std::string slashes(std::string name) {
    std::replace(name.begin(), name.end(), '\\', '/');
    return name;
}

// The members of the JSON form and the key-file keys they stand for.
enum class MemberKind { kValue, kIntent, kFilter };
// Links a JSON member to its key-file key, so checkJSON can test a JSON set with the key file's
// rules and report a fault under the member's path. The kind tells whether the value is a name to
// be turned into its code first.
struct MemberKey {
    std::string path; // members from "ColorMatch", '/' between them
    std::string key;
    MemberKind kind = MemberKind::kValue;
};

// Built once, on the first call, and shared by reference afterwards. The paths must match the
// nesting that toJSON writes and readJSON reads: checkJSON finds nothing at a path that differs,
// and the member then goes unchecked.
const std::vector<MemberKey>& memberKeys() {
    static const std::vector<MemberKey> keys = [] {
        std::vector<MemberKey> k;
        // A slot's profile, its use flag, its intent and black point compensation.
        auto slot = [&](const std::string& at, const char* profile, const char* use,
                        const char* kind) {
            // profile and use come as a pair; a null profile means the entry has neither, as with
            // the kinds that have no slot of their own.
            if (profile) {
                k.push_back({at + "/ICC", profile});
                k.push_back({at + "/Use", use});
            }
            // The suffix yields both keys: "CMYK_IMAGE" gives RI_CMYK_IMAGE and BPC_CMYK_IMAGE.
            if (kind) {
                k.push_back({at + "/RI", std::string("RI_") + kind, MemberKind::kIntent});
                k.push_back({at + "/BPC", std::string("BPC_") + kind});
            }
        };
        slot("CMM/RGBLab/Ima", nullptr, nullptr, "CAL_IMAGE");
        slot("CMM/RGBLab/Gra", nullptr, nullptr, "CAL_GRAFIK");
        slot("CMM/ICCCMYK/Ima", nullptr, nullptr, "ICC_IMAGE");
        slot("CMM/ICCCMYK/Gra", nullptr, nullptr, "ICC_GRAFIK");
        slot("CMM/Spot/Ima", nullptr, nullptr, "SPOT_IMAGE");
        slot("CMM/Spot/Gra", nullptr, nullptr, "SPOT_GRAFIK");
        // The output and Lab slots pass no kind, since they carry a profile and its flag but no
        // intent or compensation.
        slot("CMM/Target", "OUT_PROFILE", "USE_OUT_PROFILE", nullptr);
        slot("CMM/Lab", "LAB_PROFILE", "USE_LAB_PROFILE", nullptr);
        slot("Device/CMYK/Ima", "CMYK_IMAGE_PROFILE", "USE_CMYK_IMAGE", "CMYK_IMAGE");
        slot("Device/CMYK/Gra", "CMYK_GRAFIK_PROFILE", "USE_CMYK_GRAFIK", "CMYK_GRAFIK");
        slot("Device/RGB/Ima", "RGB_IMAGE_PROFILE", "USE_RGB_IMAGE", "RGB_IMAGE");
        slot("Device/RGB/Gra", "RGB_GRAFIK_PROFILE", "USE_RGB_GRAFIK", "RGB_GRAFIK");
        slot("Device/DevN/Ima", "DEVN_IMAGE_PROFILE", "USE_DEVN_IMAGE", "DEVN_IMAGE");
        slot("Device/DevN/Gra", "DEVN_GRAFIK_PROFILE", "USE_DEVN_GRAFIK", "DEVN_GRAFIK");
        slot("Device/Gray/Ima", "GRAY_IMAGE_PROFILE", "USE_GRAY_IMAGE", "GRAY_IMAGE");
        slot("Device/Gray/Gra", "GRAY_GRAFIK_PROFILE", "USE_GRAY_GRAFIK", "GRAY_GRAFIK");
        const MemberKey rest[] = {
            {"CMM/Target/CS", "TRGCS"},
            {"CMM/Ignore/CMYK", "IGN_CMYKEP"},
            {"CMM/Ignore/Gray", "IGN_GRAY"},
            {"CMM/Ignore/RGB", "IGN_RGB"},
            {"CMM/PDFX/Target", "UPDFX"},
            {"CMM/PDFX/Source", "SPDFX"},
            {"CMM/PDFX/Create", "CPDFX"},
            {"CMM/DefaultIntent", "RI_DEFAULT", MemberKind::kIntent},
            {"Device/CMYK/Ima/KisK", "BLACK_IMA"},
            {"Device/CMYK/Gra/KisK", "BLACK_GRA"},
            {"Device/CMYK/Default", "CMYK_PROFILE"},
            {"Device/CMYK/OvpCMM", "CMYKOPCMM"},
            {"Device/CMYK/PartCMM", "CMYKPartCMM"},
            {"Device/CMYK/BlendCMM", "CMYKBldCMM"},
            {"Device/CMYK/SpotCMM", "SpotCMYKMode"},
            {"Device/Gray/Ima/UseCMYK", "CMMG_IMA"},
            {"Device/Gray/Gra/UseCMYK", "CMMG_GRA"},
            {"Overprint/ColorKO", "COLKO"},
            {"Overprint/GrayKO", "GRAYKO"},
            {"Overprint/BlackOvp", "BLACKOP"},
            {"Overprint/BlackLimit", "BLACKLM"},
            {"Overprint/BlackType", "BLACKType"},
            {"Overprint/CMYKOPM", "CMYKOP"},
            {"Overprint/WhiteKO", "OPW2KO"},
            {"Overprint/OvpGray", "GRAY2CMYK"},
            {"Overprint/PaperBG", "PaperBG"},
            {"General/SpotMap", "SPOT_MAP"},
            {"General/All/Create", "CSALL"},
            {"General/All/Map", "MSALL"},
            {"General/All/Delete", "DSALL"},
            {"General/ToGray/RGB", "RGB2GRAY"},
            {"General/ToGray/RGBDelta", "RGBDELTA"},
            {"General/ToGray/CMYK", "CMY2GRAY"},
            {"General/ToGray/CMYKDelta", "CMYDELTA"},
            {"General/ToGray/BlackCMY", "BLACK2K"},
            {"General/ToGray/FatBlack", "FATK2K"},
            {"General/ForceZero", "FORCEZERO"},
            {"General/Filter", "IMAFILT", MemberKind::kFilter},
            {"General/Quality", "JPEGQ"},
        };
        k.insert(k.end(), std::begin(rest), std::end(rest));
        return k;
    }();
    return keys;
}

// The counterpart of path for a key list held in one string. It stops with null at the first part
// that is not found.
const JSONObject* memberAt(const JSONObject* dict, const std::string& at) {
    size_t from = 0;
    while (dict && from <= at.size()) {
        // Without a further slash, find gives npos and min turns it into the end of the text. For
        // "CMM/Lab" the parts are 0 to 3 and 4 to 7; from then becomes 8, which is past the size
        // of 7 and ends the loop.
        const size_t slash = std::min(at.find('/', from), at.size());
        dict = member(dict, utf8ToWide(at.substr(from, slash - from).c_str()).c_str());
        from = slash + 1;
    }
    return dict;
}

} // namespace

// Rewrites the JSON members as an in-memory key file and runs the key-file check over it, so that
// both forms obey one set of ranges. Nothing is read into a parameter set here; readJSON does that
// and by itself saturates numbers instead of refusing them.
bool CmmPara::checkJSON(const JSONObject* json, std::string* fault) {
    // Always returns false, so a failing branch can report and leave in one statement. fault may
    // be null.
    auto refuse = [&](std::string text) {
        if (fault)
            *fault = std::move(text);
        return false;
    };
    const JSONObject* cm = member(json, L"ColorMatch");
    if (!cm)
        cm = json;
    if (!cm || !cm->isDict())
        return refuse("key \"ColorMatch\" is no dictionary");
    // A key counts as a flag when its rule is a number from 0 to 1. A key without a rule does not.
    auto isFlag = [](const std::string& key) {
        for (const KeyRule& rule : configRules())
            if (rule.key == key)
                return rule.kind == KeyRule::kNumber && rule.min == 0 && rule.max == 1;
        return false;
    };
    // The JSON form has no version member: it is the version the rules know.
    ConfigFile file;
    file.SetString("CMM_VERS", "1");
    for (const MemberKey& m : memberKeys()) {
        // An absent or null member sets no key in the file, which leaves it to the rules whether
        // the key may be left out.
        const JSONObject* v = memberAt(cm, m.path);
        if (!v)
            continue;
        // A boolean stands for 1 or 0 only where the key is a flag (a number's reader passes it
        // over).
        std::string text = KeySetCheck::jsonValueText(
            v, isFlag(m.key) ? KeySetCheck::BoolText::Digit : KeySetCheck::BoolText::Word);
        if (m.kind == MemberKind::kIntent) {
            // Intents must be given by name, so a number such as 2 is refused while "Perceptual"
            // becomes "2". The literal "Unknown" is let through as 5, because toJSON writes it for
            // codes without a name; the rule of the key then decides about it.
            const int intent = v->isString() ? intentFromText(v->asString()) : 5;
            if (intent == 5 && !(v->isString() && v->asString() == L"Unknown"))
                return refuse("key \"" + m.path + "\": \"" + text + "\" is not an intent name");
            text = std::to_string(intent);
        } else if (m.kind == MemberKind::kFilter) {
            // 0 is the answer both for "Auto" and for text that is no filter name, so the text
            // itself has to be compared. "Jpg" becomes "2"; "jpg" also gives 0 but is refused. A
            // value that is no string gets -1.
            const int filter = v->isString() ? imageFilterFromName(text.c_str()) : -1;
            if (filter < 0 || (filter == 0 && text != "Auto"))
                return refuse("key \"" + m.path + "\": \"" + text + "\" is not a filter name");
            text = std::to_string(filter);
        }
        file.SetString(m.key.c_str(), text.c_str());
    }
    std::string keyFault;
    if (KeySetCheck::check(file, configRules(), &keyFault))
        return true;
    // The fault names the key-file key; the user's file has the member.
    std::unordered_map<std::string, std::string> members;
    for (const MemberKey& m : memberKeys())
        members.emplace(m.key, m.path);
    keyFault = KeySetCheck::faultForMember(std::move(keyFault), members);
    return refuse(std::move(keyFault));
}

// Tests the texts first, then builds the very form that would be saved and checks that, so the
// values are judged as they would be written and not as they stand in the fields.
bool CmmPara::checkSave(bool json, std::string* fault) const {
    // Filled for the JSON form only; the faults of a key file keep their key-file names.
    std::unordered_map<std::string, std::string> members;
    if (json)
        for (const MemberKey& m : memberKeys())
            members.emplace(m.key, m.path);
    auto refuse = [&](std::string text) {
        if (fault)
            *fault = KeySetCheck::faultForMember(std::move(text), members);
        return false;
    };
    auto isText = [](const std::string& t) {
        // Pure ASCII, the empty text included, passes without the UTF-8 test.
        return std::all_of(t.begin(), t.end(), [](char c) { return (c & 0x80) == 0; }) ||
               isValidUTF8(t.data(), t.size());
    };
    for (int slot = 0; slot < kSlots; ++slot)
        if (profileName[slot] && !isText(*profileName[slot]))
            return refuse(std::string("key \"") + slotKey(slot) +
                          "\": the profile name is no UTF-8 text");
    if (!isText(defaultProfile))
        return refuse("key \"CMYK_PROFILE\": the profile name is no UTF-8 text");
    // checkJSON already reports member paths, so its fault goes out directly and not through
    // refuse.
    if (json)
        return checkJSON(toJSON().get(), fault);
    std::string keyFault;
    ConfigFile file;
    if (writeConfig(file) && KeySetCheck::check(file, configRules(), &keyFault))
        return true;
    return refuse(std::move(keyFault));
}

// Exact and case-sensitive. The search starts at 1 because "Auto" needs no match of its own: it
// ends in the same 0 as unknown text. The bound 6 is the length of kFilterNames and must grow with
// it.
int imageFilterFromName(const char* name) {
    if (!name)
        return 0;
    const std::wstring wide = utf8ToWide(name);
    for (int i = 1; i < 6; ++i)
        if (wide == kFilterNames[i])
            return i;
    return 0;
}

CmmPara::CmmPara(const JSONObject* json, const char* folder, bool* ok) {
    // readJSON leaves fields alone whose members are absent, so they need a defined state first.
    // That cleared state is also what remains when the reading fails.
    clearState();
    const bool read = readJSON(json, folder);
    if (ok)
        *ok = read;
}

// Gives a dictionary in every case, possibly an empty one, so callers can insert it or add to it
// without a null check.
std::unique_ptr<JSONDict> CmmPara::slotToJSON(int slot, int kind) const {
    auto d = std::make_unique<JSONDict>();
    // The use flag goes out only beside a name. A slot without a profile writes neither member.
    if (slot >= 0 && slot < kSlots && profileName[slot]) {
        d->insert(L"ICC", text(slashes(*profileName[slot])));
        d->insert(L"Use", boolean(profileUse[slot]));
    }
    if (kind >= 0 && kind < kKinds) {
        d->insert(L"RI", text(intentText(intent[kind])));
        d->insert(L"BPC", boolean(bpc[kind]));
    }
    return d;
}

// A null or non-dictionary entry changes nothing, not even the use flag. Within an entry, the
// name, intent and compensation stay as they are when their members are absent, while the use flag
// is set anew each time. folder must be empty or end in a separator, because it is joined by plain
// concatenation.
void CmmPara::slotFromJSON(const JSONObject* dict, int slot, int kind, const std::string& folder) {
    if (!dict || !dict->isDict())
        return;
    if (slot >= 0 && slot < kSlots) {
        std::string name;
        if (readText(member(dict, L"ICC"), name)) {
            // The name's limit alone, as the key file's reader has it: its path in a long
            // profile folder may be longer.
            name = slashes(name);
            // A name that exists as given is its own path; otherwise "profiles/" and "a.icc" make
            // "profiles/a.icc", whether or not that file is there. The path has to be formed
            // before name is moved from.
            profilePath[slot] = (folder.empty() || exists(name)) ? name : folder + name;
            profileName[slot] = std::move(name);
        }
        // A slot whose name is refused is not in use: its flag alone would be lost at the next
        // save, which writes the flag only beside a name.
        profileUse[slot] = false;
        // A name the slot held before counts too, so an entry with "Use" alone can switch it.
        // Without "Use" the flag ends as off.
        if (profileName[slot])
            readBool(member(dict, L"Use"), profileUse[slot]);
    }
    if (kind >= 0 && kind < kKinds) {
        // An intent that is no string is passed over, but an unknown name is stored as 5.
        if (const JSONObject* ri = member(dict, L"RI"); ri && ri->isString())
            intent[kind] = intentFromText(ri->asString());
        readBool(member(dict, L"BPC"), bpc[kind]);
    }
}

// Builds the tree from the top down through the pointers subDict returns. Members that are left
// out are ones whose absence readJSON copes with: the root, a slot without a name, and a default
// intent of 1.
std::unique_ptr<JSONDict> CmmPara::toJSON() const {
    auto root = std::make_unique<JSONDict>();
    auto cm = std::make_unique<JSONDict>();
    std::string rootFolder;
    const bool hasRoot = getProfileRoot(rootFolder);
    if (hasRoot)
        cm->insert(L"Root", text(slashes(rootFolder)));
    JSONDict* cmm = subDict(*cm, L"CMM");
    {
        JSONDict* rgbLab = subDict(*cmm, L"RGBLab");
        rgbLab->insert(L"Ima", slotToJSON(-1, kKindCal));
        rgbLab->insert(L"Gra", slotToJSON(-1, kKindCal + 1));
        JSONDict* icc = subDict(*cmm, L"ICCCMYK");
        icc->insert(L"Ima", slotToJSON(-1, kKindICC));
        icc->insert(L"Gra", slotToJSON(-1, kKindICC + 1));
        JSONDict* spot = subDict(*cmm, L"Spot");
        spot->insert(L"Ima", slotToJSON(-1, kKindSpot));
        spot->insert(L"Gra", slotToJSON(-1, kKindSpot + 1));
    }
    // targetCS is saved as part of the output profile's entry, so a set without an output profile
    // name does not save it.
    if (profileName[kOutput]) {
        auto target = slotToJSON(kOutput, -1);
        target->insert(L"CS", number(targetCS));
        cmm->insert(L"Target", std::move(target));
    }
    if (profileName[kLab])
        cmm->insert(L"Lab", slotToJSON(kLab, -1));
    insertFields(*subDict(*cmm, L"Ignore"), *this, kIgnoreFields);
    insertFields(*subDict(*cmm, L"PDFX"), *this, kPdfxFields);
    // Leaving out the value 1 loses nothing, since readJSON sets 1 before it looks for the member.
    if (defaultIntent != 1)
        cmm->insert(L"DefaultIntent", text(intentText(defaultIntent)));

    JSONDict* device = subDict(*cm, L"Device");
    // A slot with one member of its own beside the slot's.
    auto insertSlotWith = [&](JSONDict& family, const wchar_t* name, int slot, int kind,
                              const wchar_t* key, std::unique_ptr<JSONObject> own) {
        // The extra member is written even for a slot without a profile, because the entry still
        // holds the kind's intent and compensation.
        auto entry = slotToJSON(slot, kind);
        entry->insert(key, std::move(own));
        family.insert(name, std::move(entry));
    };
    JSONDict* cmyk = subDict(*device, L"CMYK");
    insertSlotWith(*cmyk, L"Ima", kCMYKImage, kKindCMYK, L"KisK", number(kisKIma));
    insertSlotWith(*cmyk, L"Gra", kCMYKGraphic, kKindCMYK + 1, L"KisK", number(kisKGra));
    if (!defaultProfile.empty()) {
        std::string def = defaultProfile;
        // Below the root folder only the rest is kept: with the root "/icc/", "/icc/cmyk.icc" is
        // saved as "cmyk.icc". A path equal to the root stays whole, as its rest would be empty
        // and readText refuses empty text.
        if (hasRoot && def.size() > rootFolder.size() &&
            def.compare(0, rootFolder.size(), rootFolder) == 0)
            def = def.substr(rootFolder.size());
        cmyk->insert(L"Default", text(slashes(def)));
    }
    insertFields(*cmyk, *this, kCmykDeviceFields);
    JSONDict* rgb = subDict(*device, L"RGB");
    rgb->insert(L"Ima", slotToJSON(kRGBImage, kKindRGB));
    rgb->insert(L"Gra", slotToJSON(kRGBGraphic, kKindRGB + 1));
    JSONDict* devN = subDict(*device, L"DevN");
    devN->insert(L"Ima", slotToJSON(kDevNImage, kKindDevN));
    devN->insert(L"Gra", slotToJSON(kDevNGraphic, kKindDevN + 1));
    JSONDict* gray = subDict(*device, L"Gray");
    insertSlotWith(*gray, L"Ima", kGrayImage, kKindGray, L"UseCMYK", boolean(grayImaUseCMYK));
    insertSlotWith(*gray, L"Gra", kGrayGraphic, kKindGray + 1, L"UseCMYK", boolean(grayGraUseCMYK));

    insertFields(*subDict(*cm, L"Overprint"), *this, kOverprintFields);

    JSONDict* general = subDict(*cm, L"General");
    general->insert(L"SpotMap", boolean(spotMap));
    insertFields(*subDict(*general, L"All"), *this, kAllFields);
    insertFields(*subDict(*general, L"ToGray"), *this, kToGrayFields);
    general->insert(L"ForceZero", number(forceZero));
    // The range test keeps the array index valid; 0 and any code outside 1 to 5 are written as
    // "Auto".
    general->insert(L"Filter", text(filter >= 1 && filter <= 5 ? kFilterNames[filter] : L"Auto"));
    general->insert(L"Quality", number(quality));

    // Only ownership moves here. The nested dictionaries filled through raw pointers stay where
    // they are.
    root->insert(L"ColorMatch", std::move(cm));
    return root;
}

// Reads over the current state, and mostly changes just the fields whose members are present; a
// caller wanting the file's values alone clears the state first, as the constructor does. It
// returns false before touching any field, and true even if single members were passed over as
// unusable.
bool CmmPara::readJSON(const JSONObject* json, const char* folder) {
    if (!json || !json->isDict())
        return false;
    const JSONObject* cm = member(json, L"ColorMatch");
    if (!cm)
        cm = json;
    if (!cm->isDict())
        return false;
    std::string dir;
    std::string rootText;
    // The caller's folder wins if it exists, then the set's own "Root" if that exists. With
    // neither, dir stays empty and each profile name serves as its own path.
    if (folder && *folder && exists(folder))
        dir = folder;
    else if (readText(member(cm, L"Root"), rootText) && exists(rootText))
        dir = rootText;
    dir = withSeparator(dir);
    // Measured with the separator added, so a folder of 255 bytes that lacks one counts 256 and is
    // dropped.
    if (dir.size() > kMaxText)
        dir.clear();

    slotFromJSON(path(cm, {L"CMM", L"RGBLab", L"Ima"}), -1, kKindCal, dir);
    slotFromJSON(path(cm, {L"CMM", L"RGBLab", L"Gra"}), -1, kKindCal + 1, dir);
    slotFromJSON(path(cm, {L"CMM", L"ICCCMYK", L"Ima"}), -1, kKindICC, dir);
    slotFromJSON(path(cm, {L"CMM", L"ICCCMYK", L"Gra"}), -1, kKindICC + 1, dir);
    slotFromJSON(path(cm, {L"CMM", L"Spot", L"Ima"}), -1, kKindSpot, dir);
    slotFromJSON(path(cm, {L"CMM", L"Spot", L"Gra"}), -1, kKindSpot + 1, dir);
    if (const JSONObject* target = path(cm, {L"CMM", L"Target"})) {
        slotFromJSON(target, kOutput, -1, dir);
        readNumber(member(target, L"CS"), targetCS);
    }
    slotFromJSON(path(cm, {L"CMM", L"Lab"}), kLab, -1, dir);
    readFields(path(cm, {L"CMM", L"Ignore"}), *this, kIgnoreFields);
    readFields(path(cm, {L"CMM", L"PDFX"}), *this, kPdfxFields);
    // Reset because toJSON leaves the member out for 1; otherwise a value from before would
    // survive the reading of such a set.
    defaultIntent = 1;
    if (const JSONObject* di = path(cm, {L"CMM", L"DefaultIntent"}); di && di->isString())
        defaultIntent = intentFromText(di->asString());

    // A slot read at that path; its own members are read from what it answers.
    auto readSlotAt = [&](std::initializer_list<const wchar_t*> keys, int slot, int kind) {
        // entry is null when the path is not there; slotFromJSON and member both accept that, so
        // the caller's extra field simply keeps its value.
        const JSONObject* entry = path(cm, keys);
        slotFromJSON(entry, slot, kind, dir);
        return entry;
    };
    readNumber(member(readSlotAt({L"Device", L"CMYK", L"Ima"}, kCMYKImage, kKindCMYK), L"KisK"),
               kisKIma);
    readNumber(
        member(readSlotAt({L"Device", L"CMYK", L"Gra"}, kCMYKGraphic, kKindCMYK + 1), L"KisK"),
        kisKGra);
    std::string def;
    if (readText(path(cm, {L"Device", L"CMYK", L"Default"}), def)) {
        def = slashes(def);
        // The default profile is resolved like a slot's name, but here the joined path must also
        // fit: a folder of 200 bytes and a name of 100 make 300, and the earlier default then
        // stays in place.
        const std::string full = (dir.empty() || exists(def)) ? def : dir + def;
        if (full.size() <= kMaxText)
            defaultProfile = full;
    }
    readFields(path(cm, {L"Device", L"CMYK"}), *this, kCmykDeviceFields);
    slotFromJSON(path(cm, {L"Device", L"RGB", L"Ima"}), kRGBImage, kKindRGB, dir);
    slotFromJSON(path(cm, {L"Device", L"RGB", L"Gra"}), kRGBGraphic, kKindRGB + 1, dir);
    slotFromJSON(path(cm, {L"Device", L"DevN", L"Ima"}), kDevNImage, kKindDevN, dir);
    slotFromJSON(path(cm, {L"Device", L"DevN", L"Gra"}), kDevNGraphic, kKindDevN + 1, dir);
    readBool(member(readSlotAt({L"Device", L"Gray", L"Ima"}, kGrayImage, kKindGray), L"UseCMYK"),
             grayImaUseCMYK);
    readBool(
        member(readSlotAt({L"Device", L"Gray", L"Gra"}, kGrayGraphic, kKindGray + 1), L"UseCMYK"),
        grayGraUseCMYK);

    readFields(member(cm, L"Overprint"), *this, kOverprintFields);

    readBool(path(cm, {L"General", L"SpotMap"}), spotMap);
    readFields(path(cm, {L"General", L"All"}), *this, kAllFields);
    readFields(path(cm, {L"General", L"ToGray"}), *this, kToGrayFields);
    readNumber(path(cm, {L"General", L"ForceZero"}), forceZero);
    // Text that is no filter name sets 0, the code of "Auto"; only a value that is no string
    // leaves the filter as it was.
    if (const JSONObject* f = path(cm, {L"General", L"Filter"}); f && f->isString())
        filter = static_cast<int16_t>(imageFilterFromName(wideToUtf8(f->asString()).c_str()));
    // Saturates at the int16_t limits and nothing narrower, so 300 is stored as 300; the range of
    // the key is tested in checkJSON.
    readNumber(path(cm, {L"General", L"Quality"}), quality);
    return true;
}
