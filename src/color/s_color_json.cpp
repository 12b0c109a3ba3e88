// The JSON objects of inks and ink tables, and their XML colour-table form.

#include "color/s_color.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/code_page.h"
#include "base/config_file.h"
#include "base/file_path.h"
#include "base/file_replace.h"
#include "base/json_object.h"
#include "base/json_parser.h"
#include "base/key_set_check.h"
#include "base/text_convert.h"
#include "color/s_col_table.h"
#include "pdf/cos/pdf_cspace.h"

namespace {

// Stands for no particular language: toJSON leaves "CSet" out for it, and SColTable::fromJSON lets
// the "CSet" of the file replace it. Any other index passed in overrides what the file says.
constexpr int kSystemLanguage = 99;

// A name or alias as a JSON string: UTF-8 when it is plain or valid UTF-8, else the language's
// code page.
std::unique_ptr<JSONObject> putJSONText(const char* text, int langIndex) {
    // Null and empty texts both give a null pointer, so callers must expect one and not only a
    // JSON string.
    if (!text || !*text)
        return nullptr;
    std::string_view bytes(text);
    std::wstring wide;
    if (isPlainAscii(bytes) || isValidUTF8(text, bytes.size()))
        wide = utf8ToWide(bytes);
    else
        wide = languageToWide(langIndex, bytes);
    // Non-empty bytes that converted to nothing get a second try through the code page, so that a
    // name is not written empty while the code page can still read it.
    if (wide.empty())
        wide = languageToWide(langIndex, bytes);
    return std::make_unique<JSONString>(std::wstring_view(wide));
}

// The way back from putJSONText: the Unicode text becomes bytes in the given language's code page,
// so the same index must be used for both directions. The value must not be null; callers test it
// with isString first.
std::string getJSONText(const JSONObject* value, int langIndex) {
    return wideToLanguage(langIndex, value->asString());
}

// A text taken as UTF-8 with backslash escapes decoded.
std::unique_ptr<JSONObject> putUtf8Text(const std::string& utf8) {
    return std::make_unique<JSONString>(std::string_view(utf8), true);
}

// A null dictionary is treated as one without the key, which lets callers look a member up without
// a test of their own.
const JSONObject* member(const JSONObject* dict, const wchar_t* key) {
    return dict ? dict->get(key) : nullptr;
}

// An array of numbers only (anything else counts as missing); at most max values.
bool readNumbers(const JSONObject* value, std::vector<double>& out, size_t max) {
    // An empty array counts as missing too. This return leaves out untouched, while a bad item
    // further down leaves it partly filled, so out may be used only after a true result.
    if (!value || !value->isArray() || value->size() == 0)
        return false;
    out.clear();
    for (int64_t i = 0; i < value->size(); ++i) {
        const JSONObject* item = value->at(size_t(i));
        // A number beyond the range of a double parses as infinite, which no colour holds (and
        // which the JSON form cannot write again): the values are not taken.
        if (!item || !item->isNumber() || !std::isfinite(item->asDouble()))
            return false;
        // Items past max are dropped but still checked: with max 3, a list of three numbers and a
        // string is refused, while one of four numbers gives the first three.
        if (out.size() < max)
            out.push_back(item->asDouble());
    }
    return true;
}

// Pairs a stored code with its name in the JSON form. The tables below serve both directions,
// nameOf for writing and readCode or codeOf for reading, so a changed name makes tables already
// saved unreadable for that value.
struct CodeName {
    int code;
    const wchar_t* name;
};

constexpr CodeName kOutputNames[] = {{0, L"Separate"}, {1, L"Process"}, {2, L"Ignore"},
                                     {3, L"Cyan"},     {4, L"Magenta"}, {5, L"Yellow"},
                                     {6, L"Black"}};
// Code 4 has no entry here, so toJSON writes it with its fallback name "Normal".
constexpr CodeName kTypeNames[] = {
    {0, L"Normal"}, {1, L"Transparent"}, {2, L"Opaque"}, {3, L"OpaqueIgnore"}, {5, L"Dieline"}};
constexpr CodeName kOverprintNames[] = {{0, L"Overprint"}, {1, L"Knockout"}, {2, L"Unchanged"}};
constexpr CodeName kLayerNames[] = {{0, L"Base"}, {1, L"Version"}};
// Code 5 has no entry and is written as "FromPDF", the fallback given in toJSON.
constexpr CodeName kIntentNames[] = {
    {0, L"Absolute"}, {1, L"Relative"},    {2, L"Perceptual"},    {3, L"Saturation"},
    {4, L"FromPDF"},  {6, L"RelativeBPC"}, {7, L"PerceptualBPC"}, {8, L"SaturationBPC"}};
// The numbering has gaps. toJSON writes a code not listed here as a plain number, and fromJSON
// takes such a number back.
constexpr CodeName kPurposeNames[] = {{0, L"Unknown"},         {1, L"Printing"},
                                      {2, L"Coating"},         {3, L"Background"},
                                      {4, L"Proof"},           {5, L"Tool"},
                                      {6, L"Other"},           {7, L"Monoprint"},
                                      {8, L"SpecialInk"},      {9, L"Foil"},
                                      {10, L"Backing"},        {11, L"Lamination"},
                                      {12, L"Braille"},        {13, L"Emboss"},
                                      {14, L"None"},           {101, L"CFF2Cutting"},
                                      {102, L"CFF2Creasing"},  {103, L"CFF2Perforating"},
                                      {104, L"CFF2CutCrease"}, {144, L"CFF2Dimensions"},
                                      {145, L"CFF2Axes"},      {192, L"CFF2Bleed"}};

// The result points to a literal of the table or is the fallback itself, so it needs no freeing. A
// null fallback lets the caller tell an unnamed code from a named one, as toJSON does for
// "Purpose".
template <size_t N>
const wchar_t* nameOf(const CodeName (&table)[N], int code, const wchar_t* fallback) {
    for (const CodeName& c : table)
        if (c.code == code)
            return c.name;
    return fallback;
}

// Unrecognised strings leave the field as it was.
template <size_t N>
void readCode(const JSONObject* value, const CodeName (&table)[N], int& field) {
    if (!value || !value->isString())
        return;
    std::wstring text = value->asString();
    for (const CodeName& c : table)
        if (text == c.name) {
            field = c.code;
            return;
        }
}

std::unique_ptr<JSONObject> str(const wchar_t* text) {
    return std::make_unique<JSONString>(std::wstring_view(text));
}

} // namespace

// fromJSON returns at once for null or for anything but a dictionary. The test of count_
// afterwards gives such an ink default values too; for a dictionary fromJSON has already seen to
// it.
SColor::SColor(const JSONObject* json, int langIndex) {
    fromJSON(json, langIndex);
    if (count_ == 0)
        setDefaultValues();
}

// Members that hold their usual value are left out, and fromJSON leaves a field alone when its key
// is absent. The values tested here must therefore stay equal to those a new ink starts with, or
// an ink would change on its way through a file.
std::unique_ptr<JSONDict> SColor::toJSON(int langIndex) const {
    auto d = std::make_unique<JSONDict>();
    d->insert(L"Name", putJSONText(getName(), langIndex));
    d->insert(L"Alias", putJSONText(getAlias(), langIndex));
    // An ink that passes IsProcessColor is written without values. A new ink read from that has
    // count_ 0 after the value keys, so fromJSON calls setDefaultValues, by which time the name is
    // already set.
    if (!IsProcessColor()) {
        // Four components with a colorant table do not go under "CMYK" but under "DevN" below,
        // since their values belong to the table's colorants.
        if (count_ == 4 && !colorants_)
            d->insert(L"CMYK", std::make_unique<JSONArray>(components_, 4));
        // A Lab ink writes its components here. Another ink can carry a Lab value beside its own
        // model, and a negative first number in labValue_ marks that as not set.
        if (IsLab())
            d->insert(L"Lab", std::make_unique<JSONArray>(components_, 3));
        else if (labValue_[0] >= 0 || labParams_)
            d->insert(L"Lab", std::make_unique<JSONArray>(labValue_, 3));
        if (IsRGB())
            d->insert(L"RGB", std::make_unique<JSONArray>(components_, 3));
        else if (isGray())
            d->insert(L"Gray", std::make_unique<JSONArray>(components_, 1));
        else if (count_ > 0 && !(count_ == 4 && !colorants_) && !IsLab()) {
            // Takes what no other key covers, for example two or six plain components, or four
            // with colorants. The reader gets the component count from the length of this list.
            d->insert(L"DevN", std::make_unique<JSONArray>(components_, count_));
            if (colorants_)
                d->insert(L"DevNCols", colorants_->toJSON(langIndex));
        }
    }
    // Output 0, type 0, overprint 2, layer 0 and intent 4 are the values that go unwritten in the
    // tests from here on.
    if (output_ != 0)
        d->insert(L"Output", str(nameOf(kOutputNames, output_, L"Separate")));
    if (type_ != 0)
        d->insert(L"Type", str(nameOf(kTypeNames, type_, L"Normal")));
    if (overprint_ != 2)
        d->insert(L"Overprint", str(nameOf(kOverprintNames, overprint_, L"Unchanged")));
    if (layer_ != 0)
        d->insert(L"Layer", str(layer_ == 1 ? L"Version" : L"Base"));
    // Purposes 0 and 1 are both left out, so the written form does not tell them apart.
    if (purpose_ != 0 && purpose_ != 1) {
        const wchar_t* name = nameOf(kPurposeNames, purpose_, nullptr);
        if (name)
            d->insert(L"Purpose", str(name));
        else
            d->insert(L"Purpose", std::make_unique<JSONNumber>(purpose_));
    }
    if (intent_ != 4)
        d->insert(L"RI", str(nameOf(kIntentNames, intent_, L"FromPDF")));
    // A negative density means none is set; matchValue and toXML use the same test.
    if (neutralDensity_ >= 0)
        d->insert(L"ND", std::make_unique<JSONNumber>(neutralDensity_));
    // Six numbers in one list: fromJSON hands the list to setCMYKBG and passes the fifth and sixth
    // again as arguments of their own.
    if (background_)
        d->insert(L"CMYKBG", std::make_unique<JSONArray>(background_->data(), 6));
    // Screening and calibration are kept in the ANSI code page whatever langIndex says, so they
    // take a different path from the name and alias. fromJSON turns them back with wideToAnsi.
    if (const char* s = getScreening())
        d->insert(L"Screening", putUtf8Text(ansiToUtf8(s)));
    if (const char* s = getCalibration())
        d->insert(L"Calibration", putUtf8Text(ansiToUtf8(s)));
    if (createColor_)
        d->insert(L"Create", createColor_->toJSON(langIndex));
    if (tableName_ && !tableName_->empty()) {
        bool plain = isPlainAscii(std::string_view(*tableName_));
        d->insert(L"Table", putUtf8Text(plain ? *tableName_ : ansiToUtf8(*tableName_)));
    }
    return d;
}

// Works on top of what the ink already holds: a missing or unusable member leaves its field as it
// was. The order matters, since the values come first, then Lab, then the defaults, and the
// colorant table last because it relies on count_.
void SColor::fromJSON(const JSONObject* json, int langIndex) {
    if (!json || !json->isDict())
        return;
    if (const JSONObject* v = member(json, L"Name"); v && v->isString())
        setName(getJSONText(v, langIndex).c_str());
    if (const JSONObject* v = member(json, L"Alias"); v && v->isString())
        setAlias(getJSONText(v, langIndex).c_str());

    std::vector<double> values;
    bool haveValues = false;
    // The first list that reads wins. A "CMYK" member holding a text, for instance, is passed over
    // and "RGB" is tried next.
    for (const wchar_t* key : {L"CMYK", L"RGB", L"Gray", L"DevN"}) {
        if (readNumbers(member(json, key), values, kMaxComponents)) {
            haveValues = true;
            break;
        }
    }
    if (haveValues) {
        // Other methods look at labParams_ and colorants_ before they look at count_, so these
        // left over from an earlier state would make the new values be taken for Lab or for
        // colorants.
        labParams_.reset();
        colorants_.reset();
        // The model follows from how many values were read, not from the key they stood under.
        setModel(int(values.size()), values.data());
    }
    std::vector<double> lab;
    const JSONObject* labValue = member(json, L"Lab");
    // The length is tested before readNumbers because that function would cut a longer list down
    // to three and accept it.
    if (labValue && labValue->isArray() && labValue->size() == 3 && readNumbers(labValue, lab, 3)) {
        // Beside other values Lab is extra information about the ink; alone it becomes the ink's
        // model.
        if (haveValues)
            setLabValue(lab.data());
        else
            setLab(lab.data());
    }
    // Has to come before the colorant table: with count_ still 0 the value count n below would be
    // 0 and every value would be cleared.
    if (count_ == 0)
        setDefaultValues();
    // A colorant of a DevN ink is one separation: a colorant table inside a colorant table is
    // not read. Each level is also copied into its table's process model, which a saved set
    // holds beside the colorants, so nested tables grew twofold per level with every save.
    static thread_local int colorantDepth = 0;
    // The constructor of the nested table comes back into this method for each colorant, on the
    // same thread, and finds colorantDepth at 1. That is how a "DevNCols" inside a colorant gets
    // skipped.
    if (const JSONObject* v = member(json, L"DevNCols");
        v && v->isDict() && !IsLab() && colorantDepth == 0) {
        // Counting in a constructor and destructor brings the depth down again even when reading
        // the table throws; otherwise this thread would ignore colorant tables from then on.
        struct Nested {
            Nested() { ++colorantDepth; }
            ~Nested() { --colorantDepth; }
        } nested;
        // With kSystemLanguage the nested table follows its own "CSet", which toJSON wrote if the
        // names were in another language.
        auto table = std::make_shared<SColTable>(v, kSystemLanguage);
        if (table->getCount() > 0) {
            // The values stay as read; the table names their colorants.
            std::vector<double> own(components_, components_ + kMaxComponents);
            // Only values that have both a number and a colorant are kept. Five values with a
            // table of three colorants give n = 3 and the last two become 0; three values with
            // five colorants also give n = 3, and colorants four and five start at 0.
            int n = table->getCount() < count_ ? table->getCount() : count_;
            std::fill(own.begin() + n, own.end(), 0.0);
            setDevN(own.data(), table);
        }
    }
    readCode(member(json, L"Output"), kOutputNames, output_);
    readCode(member(json, L"Type"), kTypeNames, type_);
    readCode(member(json, L"Overprint"), kOverprintNames, overprint_);
    readCode(member(json, L"Layer"), kLayerNames, layer_);
    // A number is taken as it stands, named or not, to match how toJSON writes codes outside the
    // table; a text has to be one of the names.
    if (const JSONObject* v = member(json, L"Purpose")) {
        if (v->isNumber())
            purpose_ = int(v->asInt());
        else
            readCode(v, kPurposeNames, purpose_);
    }
    readCode(member(json, L"RI"), kIntentNames, intent_);
    // An infinite density is ignored like an infinite component. A negative one is taken and means
    // that none is set.
    if (const JSONObject* v = member(json, L"ND");
        v && v->isNumber() && std::isfinite(v->asDouble()))
        neutralDensity_ = v->asDouble();
    if (const JSONObject* v = member(json, L"Screening"); v && v->isString())
        setScreening(wideToAnsi(v->asString()).c_str());
    if (const JSONObject* v = member(json, L"Calibration"); v && v->isString())
        setCalibration(wideToAnsi(v->asString()).c_str());
    // The create colour is a full ink read by this same method, and it replaces one held before.
    if (const JSONObject* v = member(json, L"Create"); v && v->isDict())
        createColor_ = std::make_unique<SColor>(v, langIndex);
    std::vector<double> bg;
    const JSONObject* bgValue = member(json, L"CMYKBG");
    if (bgValue && bgValue->isArray() && bgValue->size() == 6 && readNumbers(bgValue, bg, 6))
        setCMYKBG(bg.data(), bg[4], bg[5]);
    if (const JSONObject* v = member(json, L"Table"); v && v->isString())
        setTableName(wideToAnsi(v->asString()).c_str());
}

// ---- ink tables

SColTable::SColTable(const JSONObject* json, int langIndex) : SColTable(10, nullptr) {
    // The starting capacity of 10 lasts only if there is no "Colors" array, since fromJSON sets it
    // to the array's length.
    fromJSON(json, langIndex);
}

// Both pointers may be null. When the file is refused nothing of it has been read into the table,
// which stays as the delegated constructor left it.
SColTable::SColTable(const FilePath& path, bool* ok, std::string* fault) : SColTable(10, nullptr) {
    bool good = false;
    size_t length = 0;
    std::unique_ptr<char[]> text = path.readAll(length);
    if (text && length > 0) {
        // parser.ok() is tested before root is used. If checkJSON is what refuses, neither message
        // below applies and the text it put into fault stands.
        JSONParser parser(text.get(), length);
        // The table is the user's file: what its key form would refuse refuses it whole.
        if (parser.ok() && parser.root->isDict() && checkJSON(parser.root.get(), fault)) {
            fromJSON(parser.root.get(), kSystemLanguage);
            good = true;
        } else if (fault && !parser.ok()) {
            *fault = "no JSON table: " + parser.errorMessage;
        } else if (fault && !parser.root->isDict()) {
            *fault = "no JSON table: the text holds no dictionary";
        }
    } else if (fault) {
        *fault = "the file does not read or is empty";
    }
    if (ok)
        *ok = good;
}

namespace {

// The members of one ink table as its key file, for SColTable::configRules to judge.
class InkTableMembers {
public:
    ConfigFile file;
    // Lets a fault found in terms of keys be told in terms of the JSON file. A key put twice keeps
    // its first path, because emplace does not overwrite.
    std::unordered_map<std::string, std::string> members; // key, member path
    std::string fault;

    void put(const std::string& path, const std::string& key, const std::string& text) {
        file.SetString(key.c_str(), text.c_str());
        members.emplace(key, path);
    }
    // Always returns false, so that a check can record its fault and leave in one statement.
    bool refuse(std::string text) {
        fault = std::move(text);
        return false;
    }
    // Builds a message such as: key "Colors/0/Type": "Shiny" is not an ink type. Texts are quoted
    // so that a text "5" can be told from the number 5. The value must not be null.
    bool refuse(const std::string& path, const JSONObject* v, const char* what) {
        std::string shown = KeySetCheck::jsonValueText(v, KeySetCheck::BoolText::Word);
        if (v->isString())
            shown = "\"" + shown + "\"";
        return refuse("key \"" + path + "\": " + shown + " is not " + what);
    }
    // The table's key file judged; the fault then names the member.
    bool judged() {
        // The rules are themselves made from the file, so every member has to be put before this
        // call; one added later is not judged.
        if (KeySetCheck::check(file, SColTable::configRules(file), &fault))
            return true;
        fault = KeySetCheck::faultForMember(std::move(fault), members);
        return false;
    }
};

// A code by its name in the table; false for anything else.
template <size_t N>
bool codeOf(const JSONObject* v, const CodeName (&table)[N], int& code) {
    // Unlike readCode this reports an unknown name to the caller, and code is then left unchanged.
    // Reading tolerates what checking has to refuse.
    if (!v->isString())
        return false;
    for (const CodeName& c : table)
        if (v->asString() == c.name) {
            code = c.code;
            return true;
        }
    return false;
}

// A list of numbers of fewest to most values, as text; false for anything else.
bool numberList(const JSONObject* v, size_t fewest, size_t most, std::vector<std::string>& out) {
    // The numbers are kept as text for the key file and, unlike in readNumbers, are not tested for
    // being finite; that is left to the rules or to the caller. After a false result out may hold
    // part of the list.
    out.clear();
    if (!v->isArray() || size_t(v->size()) < fewest || size_t(v->size()) > most)
        return false;
    for (int64_t i = 0; i < v->size(); ++i) {
        const JSONObject* item = v->at(size_t(i));
        if (!item || !item->isNumber())
            return false;
        out.push_back(KeySetCheck::jsonValueText(item, KeySetCheck::BoolText::Word));
    }
    return true;
}

// Joins the words from index from up to but not including to, stopping early if there are fewer.
std::string joined(const std::vector<std::string>& words, size_t from, size_t to) {
    std::string text;
    for (size_t i = from; i < to && i < words.size(); ++i)
        text += (text.empty() ? "" : " ") + words[i];
    return text;
}

// Declared ahead because the two checks call each other: a table checks its inks, and an ink may
// hold a colorant table.
bool checkTable(const JSONObject* json, const std::string& at, bool colorants, std::string* fault);

// One ink as the keys of index n of its table; at is its member path ending in '/'.
bool checkInk(InkTableMembers& out, const JSONObject* ink, const std::string& at, int n,
              bool colorants) {
    const std::string i = std::to_string(n);
    // These texts are tested for their type alone; what they say is not passed on to the rules.
    for (const wchar_t* text : {L"Name", L"Alias", L"Screening", L"Calibration", L"Table"})
        if (const JSONObject* v = member(ink, text); v && !v->isString())
            return out.refuse(at + wideToUtf8(text), v, "a text");
    // The reader takes the first list that reads; each that is there must read.
    std::vector<std::string> values, list;
    for (const wchar_t* key : {L"CMYK", L"RGB", L"Gray", L"DevN"}) {
        const JSONObject* v = member(ink, key);
        if (!v)
            continue;
        // Beyond the most an ink holds the count refuses it (configRules), as in the key form.
        if (!numberList(v, 1, SIZE_MAX, list))
            return out.refuse(at + wideToUtf8(key), v, "a list of numbers");
        // An accepted list has at least one number, so an empty values means that no list came
        // before. This picks the same list that fromJSON will use.
        if (values.empty())
            values = list;
    }
    if (const JSONObject* v = member(ink, L"Lab")) {
        if (!numberList(v, 3, 3, list))
            return out.refuse(at + "Lab", v, "three numbers");
        // Lab gets no key in the key file, so the rules never see it and its numbers must be
        // tested for being finite here.
        for (const std::string& word : list)
            if (!KeySetCheck::readReal(word.c_str(), -HUGE_VAL, HUGE_VAL, nullptr))
                return out.refuse("key \"" + at + "Lab\": \"" + joined(list, 0, 3) +
                                  "\" is not three finite numbers");
    }
    // These are the codes an absent member stands for, the same ones toJSON leaves out.
    int type = 0, overprint = 2, output = 0;
    // The spans let name tables of different lengths share one loop, and the pointers send each
    // code found to its local variable.
    const struct {
        const wchar_t* name;
        int* code;
        const char* what;
        std::span<const CodeName> table;
    } named[] = {
        {L"Type", &type, "an ink type", kTypeNames},
        {L"Overprint", &overprint, "an overprint mode", kOverprintNames},
        {L"Output", &output, "an output mode", kOutputNames},
    };
    for (const auto& m : named) {
        const JSONObject* v = member(ink, m.name);
        if (!v)
            continue;
        bool known = false;
        for (const CodeName& c : m.table)
            if (v->isString() && v->asString() == c.name) {
                *m.code = c.code;
                known = true;
            }
        if (!known)
            return out.refuse(at + wideToUtf8(m.name), v, m.what);
    }
    // Written when the ink has no "ND", as a negative density means none.
    std::string density = "-1";
    if (const JSONObject* v = member(ink, L"ND")) {
        if (!v->isNumber())
            return out.refuse(at + "ND", v, "a number");
        density = KeySetCheck::jsonValueText(v, KeySetCheck::BoolText::Word);
    }
    // Type, overprint, output, count, density and the first eight components, as the key file
    // holds them; the components beyond in keys of their own.
    std::string head = std::to_string(type) + " " + std::to_string(overprint) + " " +
                       std::to_string(output) + " " + std::to_string(values.size()) + " " + density;
    // The head always ends in eight components, padded with zeros. An opaque ink with three values
    // and nothing else set gives 2 2 0 3 -1, its three values and five zeros; the count in fourth
    // place tells the padding from real values.
    for (size_t j = 0; j < 8; ++j)
        head += " " + (j < values.size() ? values[j] : std::string("0"));
    // The path without its final slash, such as Colors/2, names the ink as a whole, since this one
    // key mixes several of its members.
    out.put(at.substr(0, at.size() - 1), "SCT_VAL" + i, head);
    out.put(at + "Name", "SCT_NAME" + i, "");
    // A ninth component of ink 2 goes under SCT_COL2_8. The loop stops at the most an ink can
    // hold, but the count in the head stays the full length of the list, so surplus values do not
    // go unnoticed.
    for (size_t j = 8; j < values.size() && j < size_t(SColor::kMaxComponents); ++j)
        out.put(at + "DevN", "SCT_COL" + i + "_" + std::to_string(j), values[j]);
    int code = 0;
    if (const JSONObject* v = member(ink, L"Layer")) {
        if (!codeOf(v, kLayerNames, code))
            return out.refuse(at + "Layer", v, "a layer (Base or Version)");
        out.put(at + "Layer", "SCT_LAY" + i, std::to_string(code));
    }
    if (const JSONObject* v = member(ink, L"RI")) {
        if (!codeOf(v, kIntentNames, code))
            return out.refuse(at + "RI", v, "an intent name");
        out.put(at + "RI", "SCT_RI" + i, std::to_string(code));
    }
    if (const JSONObject* v = member(ink, L"Purpose")) {
        // A number still has to pass the rules, while a name is settled by being in the table and
        // needs no key.
        if (v->isNumber())
            out.put(at + "Purpose", "SCT_PUR" + i,
                    KeySetCheck::jsonValueText(v, KeySetCheck::BoolText::Word));
        else if (!codeOf(v, kPurposeNames, code))
            return out.refuse(at + "Purpose", v, "a purpose");
    }
    if (const JSONObject* v = member(ink, L"CMYKBG")) {
        if (!numberList(v, 6, 6, list))
            return out.refuse(at + "CMYKBG", v, "six numbers");
        out.put(at + "CMYKBG", "SCT_CMYKBG" + i, joined(list, 0, 6));
    }
    // The create colour is an ink of its own; a colorant table within a colorant table is not
    // read, so it is not judged either.
    if (const JSONObject* v = member(ink, L"Create")) {
        if (!v->isDict())
            return out.refuse("key \"" + at + "Create\" is no dictionary");
        // Keys are built from the ink's index, so the create colour would overwrite those of the
        // ink that holds it. It is judged as a table of its own with one ink, at index 0.
        InkTableMembers create;
        create.put(at + "Create", "SCT_NUM", "1");
        if (!checkInk(create, v, at + "Create/", 0, colorants) || !create.judged())
            return out.refuse(create.fault);
    }
    if (const JSONObject* v = member(ink, L"DevNCols"); v && !colorants) {
        if (!v->isDict())
            return out.refuse("key \"" + at + "DevNCols\" is no dictionary");
        // The colorant table is collected and judged by itself. Passing true makes its inks skip
        // any "DevNCols" of their own, as the reader does.
        if (!checkTable(v, at + "DevNCols/", true, &out.fault))
            return false;
    }
    return true;
}

bool checkTable(const JSONObject* json, const std::string& at, bool colorants, std::string* fault) {
    InkTableMembers out;
    // Every way out passes through here, so the fault reaches the caller whenever one was asked
    // for.
    auto done = [&](bool ok) {
        if (!ok && fault)
            *fault = out.fault;
        return ok;
    };
    // What the reader takes: the dictionary, or its "ColorTable".
    const JSONObject* wrapped = member(json, L"ColorTable");
    // The same choice as in SColTable::fromJSON; the two must agree, or a table would be checked
    // in one place and read from another.
    const JSONObject* t = wrapped ? wrapped : json;
    const std::string here = wrapped ? at + "ColorTable/" : at;
    if (!t || !t->isDict())
        return done(out.refuse("key \"" + here + "\" is no dictionary"));
    // The number must fit 32 bits because the reader narrows it to an int.
    if (const JSONObject* v = member(t, L"CSet");
        v &&
        !(v->isNumber() && KeySetCheck::readNumber(
                               KeySetCheck::jsonValueText(v, KeySetCheck::BoolText::Word).c_str(),
                               INT32_MIN, INT32_MAX, nullptr)))
        return done(out.refuse(here + "CSet", v, "a language number"));
    int code = 0;
    if (const JSONObject* v = member(t, L"Output")) {
        if (!codeOf(v, kOutputNames, code))
            return done(out.refuse(here + "Output", v, "an output mode"));
        out.put(here + "Output", "SCT_TOP", std::to_string(code));
    }
    const struct {
        const wchar_t* name;
        const char* key;
    } flags[] = {{L"AutoAlias", "SCT_AAL"},   {L"UseTables", "SCT_UGT"},
                 {L"AliasLocale", "SCT_ALO"}, {L"AliasBadChar", "SCT_ABC"},
                 {L"AliasTrim", "SCT_ATR"},   {L"AliasMacWin", "SCT_AMW"},
                 {L"AliasASCII", "SCT_ASC"}};
    // Flags go into the key file as digits, while messages show booleans as words.
    for (const auto& f : flags)
        if (const JSONObject* v = member(t, f.name); v && !v->isBoolean())
            return done(out.refuse(here + wideToUtf8(f.name), v, "a boolean (true or false)"));
        else if (v)
            out.put(here + wideToUtf8(f.name), f.key,
                    KeySetCheck::jsonValueText(v, KeySetCheck::BoolText::Digit));
    if (const JSONObject* colors = member(t, L"Colors")) {
        if (!colors->isArray())
            return done(out.refuse("key \"" + here + "Colors\" is no list"));
        // The count covers every entry of the array. An entry that is no dictionary is refused
        // below, so count and indexes stay in step, whereas fromJSON merely skips such an entry.
        out.put(here + "Colors", "SCT_NUM", std::to_string(colors->size()));
        for (int64_t n = 0; n < colors->size(); ++n) {
            const JSONObject* ink = colors->at(size_t(n));
            const std::string inkAt = here + "Colors/" + std::to_string(n) + "/";
            if (!ink || !ink->isDict())
                return done(out.refuse("key \"" + inkAt.substr(0, inkAt.size() - 1) +
                                       "\" is no dictionary"));
            if (!checkInk(out, ink, inkAt, int(n), colorants))
                return done(false);
        }
    }
    if (const JSONObject* v = member(t, L"ProcessColors")) {
        if (!v->isDict())
            return done(out.refuse("key \"" + here + "ProcessColors\" is no dictionary"));
        // Process colours use the same key names as the table around them, so they are checked
        // with a set of members of their own. The colorants flag is passed on unchanged.
        if (!checkTable(v, here + "ProcessColors/", colorants, &out.fault))
            return done(false);
    }
    // Judged last, when all keys are in place. Nested tables and create colours have been judged
    // by then, so a fault in one of them is reported ahead of a rule this table breaks.
    return done(out.judged());
}

} // namespace

// Starts with an empty path, so faults name members from the top of the file, and with colorant
// tables allowed.
bool SColTable::checkJSON(const JSONObject* json, std::string* fault) {
    return checkTable(json, "", false, fault);
}

std::unique_ptr<JSONDict> SColTable::toJSON(int langIndex) const {
    auto inner = std::make_unique<JSONDict>();
    auto colors = std::make_unique<JSONArray>();
    for (const auto& ink : inks_)
        colors->append(ink->toJSON(langIndex));
    inner->insert(L"Colors", std::move(colors));
    // Names are written as Unicode; the index tells a later reader which code page to turn them
    // back into.
    if (langIndex != kSystemLanguage)
        inner->insert(L"CSet", std::make_unique<JSONNumber>(langIndex));
    inner->insert(L"Output", str(nameOf(kOutputNames, output, L"Separate")));
    inner->insert(L"AutoAlias", std::make_unique<JSONBoolean>(AutoAlias));
    inner->insert(L"UseTables", std::make_unique<JSONBoolean>(UseTables));
    inner->insert(L"AliasLocale", std::make_unique<JSONBoolean>(AliasLocale));
    inner->insert(L"AliasBadChar", std::make_unique<JSONBoolean>(AliasBadChar));
    inner->insert(L"AliasTrim", std::make_unique<JSONBoolean>(AliasTrim));
    inner->insert(L"AliasMacWin", std::make_unique<JSONBoolean>(AliasMacWin));
    inner->insert(L"AliasASCII", std::make_unique<JSONBoolean>(AliasASCII));
    // The nested table brings its own "ColorTable" wrapper, which fromJSON takes off again.
    if (process_)
        inner->insert(L"ProcessColors", process_->toJSON(langIndex));
    auto outer = std::make_unique<JSONDict>();
    outer->insert(L"ColorTable", std::move(inner));
    return outer;
}

void SColTable::fromJSON(const JSONObject* json, int langIndex) {
    if (!json || !json->isDict())
        return;
    // Accepts both the wrapped form that toJSON writes and a bare table dictionary.
    const JSONObject* wrapped = json->get(L"ColorTable");
    const JSONObject* t = wrapped ? wrapped : json;
    if (!t->isDict())
        return;
    // Must come before the inks are read, since they get langIndex for their names. An index
    // chosen by the caller is not overridden.
    if (const JSONObject* v = t->get(L"CSet"); v && v->isNumber() && langIndex == kSystemLanguage)
        langIndex = int(v->asInt());
    auto flag = [&](const wchar_t* key, bool& field) {
        if (const JSONObject* v = t->get(key); v && v->isBoolean())
            field = v->asBool();
    };
    readCode(t->get(L"Output"), kOutputNames, output);
    flag(L"AutoAlias", AutoAlias);
    flag(L"UseTables", UseTables);
    flag(L"AliasLocale", AliasLocale);
    flag(L"AliasBadChar", AliasBadChar);
    flag(L"AliasTrim", AliasTrim);
    flag(L"AliasMacWin", AliasMacWin);
    flag(L"AliasASCII", AliasASCII);
    const JSONObject* colors = t->get(L"Colors");
    if (colors && colors->isArray()) {
        // Replaces the inks rather than adding to them. Without a "Colors" array the present inks
        // stay.
        inks_.clear();
        capacity_ = int(colors->size());
        inks_.reserve(capacity_);
        // The inks were written in the table's model; they are taken as they stand.
        for (int64_t i = 0; i < colors->size(); ++i) {
            const JSONObject* item = colors->at(size_t(i));
            if (!item || !item->isDict())
                continue; // no empty ink for an entry that is not an ink object
            makeRoom();
            inks_.push_back(std::make_unique<SColor>(item, langIndex));
        }
    }
    // Inks are fitted to the table by adoptModel only when it has no process table, neither from
    // the file nor from before. With a process table they keep the values they were read with.
    if (const JSONObject* v = t->get(L"ProcessColors"); v && v->isDict())
        process_ = std::make_shared<SColTable>(v, kSystemLanguage);
    else if (!process_)
        for (auto& ink : inks_)
            adoptModel(*ink);
}

bool SColTable::writeJSON(const FilePath& path) const {
    std::unique_ptr<JSONDict> json = toJSON(kSystemLanguage);
    // An upper limit that sizes the buffer; write returns the length really used, and just that
    // many bytes go to the file.
    const int64_t bound = json->getMaxTextLength();
    std::string text(size_t(bound), '\0');
    const int64_t n = json->write(text.data(), bound, JSONLayout::LineBreaks);
    if (n < 0)
        return false;
    // Whole or not at all: a failed write leaves the former table as it was.
    return replaceFileContents(path.osPath(), text.data(), size_t(n));
}

// ---- XML

namespace {

// The format must hold exactly one conversion for a double. Results of more than 63 characters are
// cut by snprintf.
std::string format(const char* fmt, double a) {
    char buf[64];
    snprintf(buf, sizeof buf, fmt, a);
    return buf;
}

} // namespace

std::string SColor::toXML(XMLNames names) const {
    const bool namesUnchanged = names == XMLNames::Unchanged;
    std::string out = "<Color ";
    // Left out for a Lab ink, whose components go into a "Lab" attribute below; the same attribute
    // twice in one element would not be well-formed XML.
    if (!labParams_ && labValue_[0] >= 0) {
        char buf[128];
        snprintf(buf, sizeof buf, "Lab=\"%.3lf %.3lf %.3lf\" ", labValue_[0], labValue_[1],
                 labValue_[2]);
        out += buf;
    }
    const double* v = components_;
    int n = count_;
    double cmyk[4];
    // Colorants are tested first because they decide the meaning of the values whatever their
    // number: four components with colorants are written as DeviceN, not CMYK.
    if (colorants_ || count_ == 6 || count_ == 7)
        out += "DeviceN=\"";
    else if (labParams_)
        out += "Lab=\"";
    else if (count_ == 3)
        out += "RGB=\"";
    else
        out += "CMYK=\"";
    // Counts without an attribute of their own, such as 1, 2 or 5, were labelled CMYK above, so
    // their values are converted to four numbers to match. A gray ink is thus written with four.
    if (!(colorants_ || labParams_ || count_ == 3 || count_ == 4 || count_ == 6 || count_ == 7)) {
        getCMYK(cmyk);
        v = cmyk;
        n = 4;
    }
    for (int i = 0; i < n; ++i)
        out += format("%.3lf ", v[i]);
    // Each number was written with a space after it; the last of these spaces is turned into the
    // closing quote.
    out.back() = '"';
    out += ' ';
    std::string name = getName() ? getName() : "";
    // Bytes that are neither ASCII nor valid UTF-8 are taken as ANSI. With XMLNames::Unchanged the
    // name keeps its bytes apart from the escaping.
    if (!namesUnchanged && !isPlainAscii(std::string_view(name)) &&
        !isValidUTF8(name.c_str(), name.size()))
        name = ansiToUtf8(name);
    out += "Name=\"" + xmlEscapeName(name) + "\" ";
    if (neutralDensity_ >= 0)
        out += format("Density=\"%.4lf\" ", neutralDensity_);
    // Indexed by the type code, so the order must follow the codes in kTypeNames. Null entries,
    // for 0 and 4, write no attribute.
    static const char* const opacity[] = {nullptr,         "Transparent", "Opaque",
                                          "Opaque_Ignore", nullptr,       "Dieline"};
    if (type_ >= 0 && type_ <= 5 && opacity[type_])
        out += std::string("Opacity=\"") + opacity[type_] + "\" ";
    if (overprint_ == 0)
        out += "Overprint=\"Overprint\" ";
    else if (overprint_ == 1)
        out += "Overprint=\"Knockout\" ";
    // The XML form names the first four intents; an ink with a higher code, such as 4 or 6, gets
    // no attribute.
    static const char* const intents[] = {"Absolute", "Relative", "Perceptual", "Saturation"};
    if (intent_ >= 0 && intent_ <= 3)
        out += std::string("RI=\"") + intents[intent_] + "\" ";
    static const char* const purposes[] = {nullptr, "Printing", "Coating", "Background",
                                           "Proof", "Tool",     "Other"};
    // Purposes from 7 upwards have no name in this form and are left out.
    if (purpose_ >= 1 && purpose_ <= 6)
        out += std::string("Purpose=\"") + purposes[purpose_] + "\" ";
    out += "/>\n";
    return out;
}

bool SColTable::writeXML(const FilePath& path, SColor::XMLNames names) {
    FilePath target = path;
    // The extension is added to the target but never appears in the Name attribute. Both "inks"
    // and "inks.xml" write inks.xml with the name inks, and "inks.v2" writes inks.v2.xml with the
    // name inks.v2, as no other ending is removed.
    if (!path.hasExtension("xml"))
        target.appendUtf8(".xml");
    FilePath fileName = path.getFileName();
    if (path.hasExtension("xml"))
        fileName.removeExtension();
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>\n"
                       "<!-- KVX ColorTable -->\n<ColorTable Producer=\"KVX\" Name=\"" +
                       xmlEscapeName(fileName.getUtf8()) + "\" ";
    // For a process model other than CMYK the header lists each colorant's CMYK and name, so that
    // the DeviceN values of the inks can be understood. Both attributes number the colorants from
    // 1.
    if (process_ && !process_->isProcessCMYK()) {
        char buf[160];
        for (int i = 0; i < process_->getCount(); ++i) {
            double cmyk[4];
            process_->at(i)->getCMYK(cmyk);
            snprintf(buf, sizeof buf, "DeviceNCMYK%d=\"%.2lf %.2lf %.2lf %.2lf\" ", i + 1, cmyk[0],
                     cmyk[1], cmyk[2], cmyk[3]);
            text += buf;
        }
        for (int i = 0; i < process_->getCount(); ++i) {
            const char* name = process_->at(i)->getName();
            std::string n = name ? name : "";
            // Colorant names are always brought to UTF-8 here; the names argument affects the inks
            // alone.
            if (!isPlainAscii(std::string_view(n)) && !isValidUTF8(n.c_str(), n.size()))
                n = ansiToUtf8(n);
            text += "DeviceNName" + std::to_string(i + 1) + "=\"" + xmlEscapeName(n) + "\" ";
        }
    }
    text += "ActionIfObjectExists=\"OverwriteAlways\" Editable=\"Yes\">\n";
    const bool plainModel = !process_ || process_->isProcessCMYK();
    // convertToTable is called on the table's own inks and not on copies, which is why this method
    // is not const. It has to run before toXML, which writes whatever model the ink then has.
    for (auto& ink : inks_) {
        if (plainModel)
            ink->convertToTable(4, nullptr, nullptr, nullptr, SColor::RgbAndLab::Kept);
        else
            ink->convertToTable(process_->getCount(), process_.get(), nullptr, nullptr,
                                SColor::RgbAndLab::Kept);
        text += ink->toXML(names);
    }
    text += "</ColorTable>\n";
    // Whole or not at all: a failed write leaves the former table as it was.
    return replaceFileContents(target.osPath(), text.data(), text.size());
}
