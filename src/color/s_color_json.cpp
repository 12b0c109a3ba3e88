// The JSON objects of inks and ink tables, and their XML colour-table form.

#include "color/s_color.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/code_page.h"
#include "base/file_path.h"
#include "base/file_replace.h"
#include "base/json_object.h"
#include "base/json_parser.h"
#include "base/text_convert.h"
#include "color/s_col_table.h"
#include "pdf/cos/pdf_cspace.h"

namespace {

constexpr int kSystemLanguage = 99;

// A name or alias as a JSON string: UTF-8 when it is plain or valid UTF-8, else the language's
// code page.
std::unique_ptr<JSONObject> putJSONText(const char* text, int langIndex) {
    if (!text || !*text)
        return nullptr;
    std::string_view bytes(text);
    std::wstring wide;
    if (isPlainAscii(bytes) || isValidUTF8(text, bytes.size()))
        wide = utf8ToWide(bytes);
    else
        wide = languageToWide(langIndex, bytes);
    if (wide.empty())
        wide = languageToWide(langIndex, bytes);
    return std::make_unique<JSONString>(std::wstring_view(wide));
}

std::string getJSONText(const JSONObject* value, int langIndex) {
    return wideToLanguage(langIndex, value->asString());
}

// A text taken as UTF-8 with backslash escapes decoded.
std::unique_ptr<JSONObject> putUtf8Text(const std::string& utf8) {
    return std::make_unique<JSONString>(std::string_view(utf8), true);
}

const JSONObject* member(const JSONObject* dict, const wchar_t* key) {
    return dict ? dict->get(key) : nullptr;
}

// An array of numbers only (anything else counts as missing); at most max values.
bool readNumbers(const JSONObject* value, std::vector<double>& out, size_t max) {
    if (!value || !value->isArray() || value->size() == 0)
        return false;
    out.clear();
    for (int64_t i = 0; i < value->size(); ++i) {
        const JSONObject* item = value->at(size_t(i));
        // A number beyond the range of a double parses as infinite, which no colour holds (and
        // which the JSON form cannot write again): the values are not taken.
        if (!item || !item->isNumber() || !std::isfinite(item->asDouble()))
            return false;
        if (out.size() < max)
            out.push_back(item->asDouble());
    }
    return true;
}

struct CodeName {
    int code;
    const wchar_t* name;
};

constexpr CodeName kOutputNames[] = {{0, L"Separate"}, {1, L"Process"}, {2, L"Ignore"},
                                     {3, L"Cyan"},     {4, L"Magenta"}, {5, L"Yellow"},
                                     {6, L"Black"}};
constexpr CodeName kTypeNames[] = {
    {0, L"Normal"}, {1, L"Transparent"}, {2, L"Opaque"}, {3, L"OpaqueIgnore"}, {5, L"Dieline"}};
constexpr CodeName kOverprintNames[] = {{0, L"Overprint"}, {1, L"Knockout"}, {2, L"Unchanged"}};
constexpr CodeName kLayerNames[] = {{0, L"Base"}, {1, L"Version"}};
constexpr CodeName kIntentNames[] = {
    {0, L"Absolute"}, {1, L"Relative"},    {2, L"Perceptual"},    {3, L"Saturation"},
    {4, L"FromPDF"},  {6, L"RelativeBPC"}, {7, L"PerceptualBPC"}, {8, L"SaturationBPC"}};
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

SColor::SColor(const JSONObject* json, int langIndex) {
    fromJSON(json, langIndex);
    if (count_ == 0)
        setDefaultValues();
}

std::unique_ptr<JSONDict> SColor::toJSON(int langIndex) const {
    auto d = std::make_unique<JSONDict>();
    d->insert(L"Name", putJSONText(getName(), langIndex));
    d->insert(L"Alias", putJSONText(getAlias(), langIndex));
    if (!IsProcessColor()) {
        if (count_ == 4 && !colorants_)
            d->insert(L"CMYK", std::make_unique<JSONArray>(components_, 4));
        if (IsLab())
            d->insert(L"Lab", std::make_unique<JSONArray>(components_, 3));
        else if (labValue_[0] >= 0 || labParams_)
            d->insert(L"Lab", std::make_unique<JSONArray>(labValue_, 3));
        if (IsRGB())
            d->insert(L"RGB", std::make_unique<JSONArray>(components_, 3));
        else if (isGray())
            d->insert(L"Gray", std::make_unique<JSONArray>(components_, 1));
        else if (count_ > 0 && !(count_ == 4 && !colorants_) && !IsLab()) {
            d->insert(L"DevN", std::make_unique<JSONArray>(components_, count_));
            if (colorants_)
                d->insert(L"DevNCols", colorants_->toJSON(langIndex));
        }
    }
    if (output_ != 0)
        d->insert(L"Output", str(nameOf(kOutputNames, output_, L"Separate")));
    if (type_ != 0)
        d->insert(L"Type", str(nameOf(kTypeNames, type_, L"Normal")));
    if (overprint_ != 2)
        d->insert(L"Overprint", str(nameOf(kOverprintNames, overprint_, L"Unchanged")));
    if (layer_ != 0)
        d->insert(L"Layer", str(layer_ == 1 ? L"Version" : L"Base"));
    if (purpose_ != 0 && purpose_ != 1) {
        const wchar_t* name = nameOf(kPurposeNames, purpose_, nullptr);
        if (name)
            d->insert(L"Purpose", str(name));
        else
            d->insert(L"Purpose", std::make_unique<JSONNumber>(purpose_));
    }
    if (intent_ != 4)
        d->insert(L"RI", str(nameOf(kIntentNames, intent_, L"FromPDF")));
    if (neutralDensity_ >= 0)
        d->insert(L"ND", std::make_unique<JSONNumber>(neutralDensity_));
    if (background_)
        d->insert(L"CMYKBG", std::make_unique<JSONArray>(background_->data(), 6));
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

void SColor::fromJSON(const JSONObject* json, int langIndex) {
    if (!json || !json->isDict())
        return;
    if (const JSONObject* v = member(json, L"Name"); v && v->isString())
        setName(getJSONText(v, langIndex).c_str());
    if (const JSONObject* v = member(json, L"Alias"); v && v->isString())
        setAlias(getJSONText(v, langIndex).c_str());

    std::vector<double> values;
    bool haveValues = false;
    for (const wchar_t* key : {L"CMYK", L"RGB", L"Gray", L"DevN"}) {
        if (readNumbers(member(json, key), values, kMaxComponents)) {
            haveValues = true;
            break;
        }
    }
    if (haveValues) {
        labParams_.reset();
        colorants_.reset();
        setModel(int(values.size()), values.data());
    }
    std::vector<double> lab;
    const JSONObject* labValue = member(json, L"Lab");
    if (labValue && labValue->isArray() && labValue->size() == 3 && readNumbers(labValue, lab, 3)) {
        if (haveValues)
            setLabValue(lab.data());
        else
            setLab(lab.data());
    }
    if (count_ == 0)
        setDefaultValues();
    // A colorant of a DevN ink is one separation: a colorant table inside a colorant table is
    // not read. Each level is also copied into its table's process model, which a saved set
    // holds beside the colorants, so nested tables grew twofold per level with every save.
    static thread_local int colorantDepth = 0;
    if (const JSONObject* v = member(json, L"DevNCols");
        v && v->isDict() && !IsLab() && colorantDepth == 0) {
        struct Nested {
            Nested() { ++colorantDepth; }
            ~Nested() { --colorantDepth; }
        } nested;
        auto table = std::make_shared<SColTable>(v, kSystemLanguage);
        if (table->getCount() > 0) {
            // The values stay as read; the table names their colorants.
            std::vector<double> own(components_, components_ + kMaxComponents);
            int n = table->getCount() < count_ ? table->getCount() : count_;
            std::fill(own.begin() + n, own.end(), 0.0);
            setDevN(own.data(), table);
        }
    }
    readCode(member(json, L"Output"), kOutputNames, output_);
    readCode(member(json, L"Type"), kTypeNames, type_);
    readCode(member(json, L"Overprint"), kOverprintNames, overprint_);
    readCode(member(json, L"Layer"), kLayerNames, layer_);
    if (const JSONObject* v = member(json, L"Purpose")) {
        if (v->isNumber())
            purpose_ = int(v->asInt());
        else
            readCode(v, kPurposeNames, purpose_);
    }
    readCode(member(json, L"RI"), kIntentNames, intent_);
    if (const JSONObject* v = member(json, L"ND");
        v && v->isNumber() && std::isfinite(v->asDouble()))
        neutralDensity_ = v->asDouble();
    if (const JSONObject* v = member(json, L"Screening"); v && v->isString())
        setScreening(wideToAnsi(v->asString()).c_str());
    if (const JSONObject* v = member(json, L"Calibration"); v && v->isString())
        setCalibration(wideToAnsi(v->asString()).c_str());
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
    fromJSON(json, langIndex);
}

SColTable::SColTable(const FilePath& path, bool* ok) : SColTable(10, nullptr) {
    bool good = false;
    size_t length = 0;
    std::unique_ptr<char[]> text = path.readAll(length);
    if (text && length > 0) {
        JSONParser parser(text.get(), length);
        if (parser.ok() && parser.root->isDict()) {
            fromJSON(parser.root.get(), kSystemLanguage);
            good = true;
        }
    }
    if (ok)
        *ok = good;
}

std::unique_ptr<JSONDict> SColTable::toJSON(int langIndex) const {
    auto inner = std::make_unique<JSONDict>();
    auto colors = std::make_unique<JSONArray>();
    for (const auto& ink : inks_)
        colors->append(ink->toJSON(langIndex));
    inner->insert(L"Colors", std::move(colors));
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
    if (process_)
        inner->insert(L"ProcessColors", process_->toJSON(langIndex));
    auto outer = std::make_unique<JSONDict>();
    outer->insert(L"ColorTable", std::move(inner));
    return outer;
}

void SColTable::fromJSON(const JSONObject* json, int langIndex) {
    if (!json || !json->isDict())
        return;
    const JSONObject* wrapped = json->get(L"ColorTable");
    const JSONObject* t = wrapped ? wrapped : json;
    if (!t->isDict())
        return;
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
    if (const JSONObject* v = t->get(L"ProcessColors"); v && v->isDict())
        process_ = std::make_shared<SColTable>(v, kSystemLanguage);
    else if (!process_)
        for (auto& ink : inks_)
            adoptModel(*ink);
}

bool SColTable::writeJSON(const FilePath& path) const {
    std::unique_ptr<JSONDict> json = toJSON(kSystemLanguage);
    const int64_t bound = json->getMaxTextLength();
    std::string text(size_t(bound), '\0');
    const int64_t n = json->write(text.data(), bound, true);
    if (n < 0)
        return false;
    // Whole or not at all: a failed write leaves the former table as it was.
    return replaceFileContents(path.osPath(), text.data(), size_t(n));
}

// ---- XML

namespace {

std::string format(const char* fmt, double a) {
    char buf[64];
    snprintf(buf, sizeof buf, fmt, a);
    return buf;
}

} // namespace

std::string SColor::toXML(bool namesUnchanged) const {
    std::string out = "<Color ";
    if (!labParams_ && labValue_[0] >= 0) {
        char buf[128];
        snprintf(buf, sizeof buf, "Lab=\"%.3lf %.3lf %.3lf\" ", labValue_[0], labValue_[1],
                 labValue_[2]);
        out += buf;
    }
    const double* v = components_;
    int n = count_;
    double cmyk[4];
    if (colorants_ || count_ == 6 || count_ == 7)
        out += "DeviceN=\"";
    else if (labParams_)
        out += "Lab=\"";
    else if (count_ == 3)
        out += "RGB=\"";
    else
        out += "CMYK=\"";
    if (!(colorants_ || labParams_ || count_ == 3 || count_ == 4 || count_ == 6 || count_ == 7)) {
        getCMYK(cmyk);
        v = cmyk;
        n = 4;
    }
    for (int i = 0; i < n; ++i)
        out += format("%.3lf ", v[i]);
    out.back() = '"';
    out += ' ';
    std::string name = getName() ? getName() : "";
    if (!namesUnchanged && !isPlainAscii(std::string_view(name)))
        name = ansiToUtf8(name);
    out += "Name=\"" + xmlEscapeName(name) + "\" ";
    if (neutralDensity_ >= 0)
        out += format("Density=\"%.4lf\" ", neutralDensity_);
    static const char* const opacity[] = {nullptr,         "Transparent", "Opaque",
                                          "Opaque_Ignore", nullptr,       "Dieline"};
    if (type_ >= 0 && type_ <= 5 && opacity[type_])
        out += std::string("Opacity=\"") + opacity[type_] + "\" ";
    if (overprint_ == 0)
        out += "Overprint=\"Overprint\" ";
    else if (overprint_ == 1)
        out += "Overprint=\"Knockout\" ";
    static const char* const intents[] = {"Absolute", "Relative", "Perceptual", "Saturation"};
    if (intent_ >= 0 && intent_ <= 3)
        out += std::string("RI=\"") + intents[intent_] + "\" ";
    static const char* const purposes[] = {nullptr, "Printing", "Coating", "Background",
                                           "Proof", "Tool",     "Other"};
    if (purpose_ >= 1 && purpose_ <= 6)
        out += std::string("Purpose=\"") + purposes[purpose_] + "\" ";
    out += "/>\n";
    return out;
}

bool SColTable::writeXML(const FilePath& path, bool namesUnchanged) {
    FilePath target = path;
    if (!path.hasExtension("xml"))
        target.appendUtf8(".xml");
    FilePath fileName = path.getFileName();
    if (path.hasExtension("xml"))
        fileName.removeExtension();
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>\n"
                       "<!-- KVX ColorTable -->\n<ColorTable Producer=\"KVX\" Name=\"" +
                       xmlEscapeName(fileName.getUtf8()) + "\" ";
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
            if (!isPlainAscii(std::string_view(n)) && !isValidUTF8(n.c_str(), n.size()))
                n = ansiToUtf8(n);
            text += "DeviceNName" + std::to_string(i + 1) + "=\"" + xmlEscapeName(n) + "\" ";
        }
    }
    text += "ActionIfObjectExists=\"OverwriteAlways\" Editable=\"Yes\">\n";
    const bool plainModel = !process_ || process_->isProcessCMYK();
    for (auto& ink : inks_) {
        if (plainModel)
            ink->convertToTable(4, nullptr, nullptr, nullptr, false);
        else
            ink->convertToTable(process_->getCount(), process_.get(), nullptr, nullptr, false);
        text += ink->toXML(namesUnchanged);
    }
    text += "</ColorTable>\n";
    // Whole or not at all: a failed write leaves the former table as it was.
    return replaceFileContents(target.osPath(), text.data(), text.size());
}
