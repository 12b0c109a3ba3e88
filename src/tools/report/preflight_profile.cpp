// The profile model, its key-file form and the copy stored in a document.
#include "tools/report/preflight_profile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/config_file.h"
#include "base/text_convert.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/stream_data.h"
#include "pdf/cos/tools_record.h"
#include "pdf/doc/pdf_tool.h"
#include "pdf/doc/pdf_tool_util.h"

namespace {

// The number after the sign and digits at p (0 when there is none); p moves past it.
int32_t readProfileValue(const char*& p) {
    // Blanks before the value are skipped here, so successive calls on "12 x -7" give 12, 0 and
    // -7.
    while (*p == ' ' || *p == '\t')
        ++p;
    const char* start = p;
    if (*p == '+' || *p == '-')
        ++p;
    if (*p < '0' || *p > '9') {
        // Not a number: skip the word so the next value is read from after it.
        p = start;
        while (*p && *p != ' ' && *p != '\t')
            ++p;
        return 0;
    }
    char* end = nullptr;
    // Parsing restarts at start so that the sign is included. strtoll saturates on overflow and
    // the clamp narrows the result, so 3000000000 becomes 2147483647.
    const long long v = std::strtoll(start, &end, 10);
    p = end;
    return static_cast<int32_t>(std::clamp<long long>(v, INT32_MIN, INT32_MAX));
}

// UTF-8 cut to at most max bytes at a character boundary.
std::string cutUtf8(std::string text, size_t max) {
    if (text.size() <= max)
        return text;
    // Byte n is the first one dropped. While it is a continuation byte (10xxxxxx) the cut would
    // split a character, so n steps back to the lead byte, which is dropped too. With max 4 and a
    // three-byte character at bytes 2 to 4, n goes 4, 3, 2 and two bytes remain.
    size_t n = max;
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
        --n;
    text.resize(n);
    return text;
}

std::string utf16ToUtf8(const std::u16string& text) {
    return wideToUtf8(utf16ToWide(text));
}

} // namespace

// ---- CheckItem ----

int32_t CheckItem::toFixed(double x) {
    // Halves round away from zero on both sides: adding 0.5 before truncating moved every
    // negative value up by one unit, so each save of a profile changed it again.
    const double v = x < 0 ? std::trunc(x * 10000 - 0.5) : std::trunc(x * 10000 + 0.5);
    // The negated comparison also catches NaN, which fails every comparison and so ends as
    // INT32_MIN instead of reaching a cast with an undefined result. Values beyond about 214748.36
    // in size saturate.
    if (!(v > INT32_MIN))
        return INT32_MIN;
    if (!(v < INT32_MAX))
        return INT32_MAX;
    return static_cast<int32_t>(v);
}

// The result is the argument, not the new count: truncate(5) on two values keeps both and returns
// 5. A list is never lengthened here.
int32_t CheckItem::truncate(int32_t n) {
    if (n <= 0 || values_.empty()) {
        values_.clear();
        text_.clear();
        hasText_ = false;
    } else if (n < count()) {
        values_.resize(static_cast<size_t>(n));
    }
    return n;
}

// The fields are listed by hand here and in equals, so a new field has to be added to both.
void CheckItem::assign(const CheckItem& other) {
    severity = other.severity;
    action = other.action;
    values_ = other.values_;
    text_ = other.text_;
    hasText_ = other.hasText_;
}

// Texts matter only when neither item has values. An item holding an empty text differs from one
// holding no text, because hasText_ is compared first.
bool CheckItem::equals(const CheckItem& other) const {
    if (severity != other.severity || action != other.action || count() != other.count())
        return false;
    if (!values_.empty())
        return values_ == other.values_;
    if (hasText_ != other.hasText_)
        return false;
    return !hasText_ || text_ == other.text_;
}

// Never shrinks the list. Dropping the text keeps the rule that an item holds either values or a
// text, not both; write and equals look at the values first and depend on it.
void CheckItem::grow(int32_t n) {
    n = std::min(n, kMaxValues);
    if (hasText_) {
        text_.clear();
        hasText_ = false;
    }
    if (count() < n)
        values_.resize(static_cast<size_t>(n), 0);
}

// Replaces the whole content, unlike setReal, which changes one slot. A zero or negative n leaves
// the item without values.
void CheckItem::setReals(int32_t n, const double* reals) {
    text_.clear();
    hasText_ = false;
    values_.clear();
    for (int32_t i = 0; i < std::min(n, kMaxValues); ++i)
        values_.push_back(toFixed(reals[i]));
}

// The returned integer is the fixed-point form: 2.5 is stored and returned as 25000.
int32_t CheckItem::setReal(double x, int32_t index, int32_t minCount) {
    return setInt(toFixed(x), index, minCount);
}

// An index outside 0 to 15 stores nothing, yet v is still returned, so the result does not tell
// whether it was kept. On an empty item, setInt(7, 2, 1) grows to max(1, 3) = 3 slots and leaves
// 0, 0, 7.
int32_t CheckItem::setInt(int32_t v, int32_t index, int32_t minCount) {
    if (index < 0 || index >= kMaxValues)
        return v;
    grow(std::max(minCount, index + 1));
    values_[static_cast<size_t>(index)] = v;
    return v;
}

// The values are stored as they are, without the scaling of setReals. The clamp turns a negative n
// into an empty range.
void CheckItem::setInts(int32_t n, const int32_t* values) {
    text_.clear();
    hasText_ = false;
    values_.assign(values, values + std::clamp(n, 0, kMaxValues));
}

// A null pointer still marks the item as holding a text, an empty one; only truncate or a value
// setter takes that mark away.
void CheckItem::setText(const char* text) {
    values_.clear();
    text_ = text ? text : "";
    hasText_ = true;
}

// An absent value and a stored 0 both give 0; count() tells them apart.
int32_t CheckItem::getInt(int32_t index) const {
    return index >= 0 && index < count() ? values_[static_cast<size_t>(index)] : 0;
}

// The default is returned as given, not scaled: a stored 12500 gives 1.25, while a missing slot
// gives defaultValue itself.
double CheckItem::getReal(int32_t index, double defaultValue) const {
    return index >= 0 && index < count() ? values_[static_cast<size_t>(index)] / 10000.0
                                         : defaultValue;
}

// Clears the item first, so nothing of its earlier content survives a missing key. For group 3,
// index 0 the keys are "PC3_0" with severity, action and count, and "PD3_0" with the values or the
// text.
void CheckItem::read(const ConfigFile& file, int group, int index) {
    truncate(0);
    char key[32];
    snprintf(key, sizeof key, "PC%d_%d", group, index);
    const char* text = nullptr;
    int32_t n = 0;
    if (file.GetString(key, &text) != ConfigFile::kOk) {
        severity = 0;
        action = 0;
    } else {
        int s = 0, a = 0, c = 0;
        // Fields missing at the end count as 0: "3" alone gives severity 3, action 0 and count 0.
        const int got = std::sscanf(text, "%d%d%d", &s, &a, &c);
        severity = got >= 1 ? s : 0;
        action = got >= 2 ? a : 0;
        n = got >= 3 ? c : 0;
    }
    // Only the second letter differs between the two keys, so the buffer is reused.
    key[1] = 'D';
    const char* valueText = nullptr;
    if (file.GetString(key, &valueText) != ConfigFile::kOk || n < 0)
        return;
    // Count 0 together with a PD entry is how write marks a text. The same path is taken when the
    // PC key is missing, since n is then still 0.
    if (n == 0) {
        setText(valueText);
        return;
    }
    // A count beyond what any check uses is hostile: keep what a check can hold.
    n = std::min(n, kMaxValues);
    // Slots are zeroed first because the line may hold fewer numbers than announced: count 4 with
    // "10 20" gives 10, 20, 0, 0.
    values_.assign(static_cast<size_t>(n), 0);
    const char* p = valueText;
    for (int32_t i = 0; i < n && *p; ++i)
        values_[static_cast<size_t>(i)] = readProfileValue(p);
}

void CheckItem::write(ConfigFile& file, int group, int index) const {
    // An item in its default state writes no keys; read turns the missing keys back into that same
    // state.
    if (severity == 0 && action == 0 && values_.empty() && !hasText_)
        return;
    char key[32];
    char text[64];
    snprintf(key, sizeof key, "PC%d_%d", group, index);
    snprintf(text, sizeof text, "%d %d %d", severity, action, count());
    file.SetString(key, text);
    // With neither values nor a text there is no PD key. Writing an empty one would make read set
    // an empty text, and the item would no longer equal the one saved.
    if (values_.empty() && !hasText_)
        return;
    key[1] = 'D';
    if (values_.empty()) {
        file.SetString(key, text_.c_str());
        return;
    }
    std::string line;
    for (int32_t v : values_) {
        if (line.size() >= 246)
            break;
        snprintf(text, sizeof text, "%d ", v);
        line += text;
    }
    // Each number was added with a blank after it; the last blank goes, so 10 and 20 become "10
    // 20".
    if (!line.empty())
        line.pop_back();
    file.SetString(key, line.c_str());
}

// ---- CheckGroup ----

CheckGroup::CheckGroup(int count) : items_(static_cast<size_t>(std::max(count, 0))) {}

CheckItem* CheckGroup::item(int index) {
    return index >= 0 && index < count() ? &items_[static_cast<size_t>(index)] : nullptr;
}

const CheckItem* CheckGroup::item(int index) const {
    return index >= 0 && index < count() ? &items_[static_cast<size_t>(index)] : nullptr;
}

// Counts by severity alone; an action without a severity does not make a check active.
int CheckGroup::countActive() const {
    return static_cast<int>(std::count_if(items_.begin(), items_.end(),
                                          [](const CheckItem& i) { return i.severity != 0; }));
}

void CheckGroup::read(const ConfigFile& file, int group) {
    char key[32];
    snprintf(key, sizeof key, "PC%d_Num", group);
    int32_t n = count();
    // Without the "Num" key all items of the group are tried.
    if (file.GetLong(key, n) != ConfigFile::kOk)
        n = count();
    // The file's number can lower the range but not raise it, so the loop stays inside items_.
    // Items from n on are not touched.
    n = std::clamp(n, 0, count());
    for (int i = 0; i < n; ++i)
        items_[static_cast<size_t>(i)].read(file, group, i);
}

void CheckGroup::write(ConfigFile& file, int group) const {
    char key[32];
    snprintf(key, sizeof key, "PC%d_Num", group);
    // The full group size is written even when items are skipped as default, since the index in
    // each key, not its position, identifies the check.
    file.SetLong(key, count());
    for (int i = 0; i < count(); ++i)
        items_[static_cast<size_t>(i)].write(file, group, i);
}

// ---- PreflightProfile ----

PreflightProfile::PreflightProfile() {
    // Every group is created here with its fixed size, which is what lets the methods below use
    // item() with a Check constant without testing for null.
    groups_.reserve(kGroupCount);
    for (int g = 0; g < kGroupCount; ++g)
        groups_.emplace_back(kGroupSizes[g]);
}

PreflightProfile::PreflightProfile(const PreflightProfile& other) = default;
PreflightProfile& PreflightProfile::operator=(const PreflightProfile& other) = default;
PreflightProfile::~PreflightProfile() = default;

// The group is tested here and the index in CheckGroup::item; group() tests neither.
CheckItem* PreflightProfile::item(int group, int index) {
    return group >= 0 && group < kGroupCount ? groups_[static_cast<size_t>(group)].item(index)
                                             : nullptr;
}

const CheckItem* PreflightProfile::item(int group, int index) const {
    return group >= 0 && group < kGroupCount ? groups_[static_cast<size_t>(group)].item(index)
                                             : nullptr;
}

// Clears the checks only; description, name and report options stay as they are.
void PreflightProfile::resetChecks() {
    for (CheckGroup& g : groups_)
        for (int i = 0; i < g.count(); ++i) {
            CheckItem* c = g.item(i);
            c->severity = 0;
            c->action = 0;
            c->truncate(0);
        }
}

void PreflightProfile::setDescription(const std::u16string& text) {
    description_ = text;
    for (char16_t& c : description_)
        if (c < 32)
            c = u' ';
}

// Null is taken as an empty text.
void PreflightProfile::setDescription(const char* utf8) {
    setDescription(utf8 ? utf8ToUtf16(utf8) : std::u16string());
}

void PreflightProfile::setName(const std::u16string& text) {
    name_ = text;
    const size_t n = name_.size();
    // The length test keeps a bare ".hpp" as a name, while "a.hpp" becomes "a". Mixed case such as
    // ".Hpp" is not matched.
    if (n >= 5 && (name_.compare(n - 4, 4, u".hpp") == 0 || name_.compare(n - 4, 4, u".HPP") == 0))
        name_.resize(n - 4);
}

void PreflightProfile::setName(const char* utf8) {
    setName(utf8 ? utf8ToUtf16(utf8) : std::u16string());
}

// Looks at the action alone, so a check with severity 0 and an action counts as well.
bool PreflightProfile::hasFixups() const {
    for (const CheckGroup& g : groups_)
        for (int i = 0; i < g.count(); ++i)
            if (g.item(i)->action != 0)
                return true;
    return false;
}

bool PreflightProfile::isFontEmbedChange() const {
    const CheckItem* c = item(kGroupFont, Check::FEmbed);
    return c->severity != 0 && c->action == kActChange;
}

// The trim extra has no field of its own: it is value 0 of the CSpotMultiple check, so it is saved
// and loaded with that check, and resetChecks removes it.
double PreflightProfile::getTrimExtra(double defaultValue) const {
    return item(kGroupColor, Check::CSpotMultiple)->getReal(0, defaultValue);
}

void PreflightProfile::setTrimExtra(double x) {
    item(kGroupColor, Check::CSpotMultiple)->setReal(x, 0, 1);
}

double PreflightProfile::getMediaCropPrecision(double defaultValue) const {
    return item(kGroupPage, Check::PMediaCrop)->getReal(0, defaultValue);
}

// Stored as value 0 of the PMediaCrop check; its severity and action are not changed.
void PreflightProfile::setMediaCropPrecision(double x) {
    item(kGroupPage, Check::PMediaCrop)->setReal(x, 0, 1);
}

void PreflightProfile::writeKeys(ConfigFile& file) const {
    file.SetLong("PrefVers", 1);
    // The limit counts UTF-8 bytes, not characters, so the cut comes after the conversion.
    const std::string comment = cutUtf8(utf16ToUtf8(description_), kMaxTextBytes);
    if (!comment.empty())
        file.SetString("PrefCmt", comment.c_str());
    const std::string name = cutUtf8(utf16ToUtf8(name_), kMaxTextBytes);
    if (!name.empty())
        file.SetString("PrefName", name.c_str());
    for (int g = 0; g < kGroupCount; ++g)
        groups_[static_cast<size_t>(g)].write(file, g);
}

bool PreflightProfile::readKeys(const ConfigFile& file) {
    int32_t version = 0;
    // Both the presence of the key and the value 1 are required; writeKeys stores exactly that.
    const bool ok = file.GetLong("PrefVers", version) == ConfigFile::kOk && version == 1;
    if (ok) {
        const char* text = nullptr;
        // A missing key clears the text, which matches writeKeys leaving out an empty one.
        if (file.GetString("PrefCmt", &text) == ConfigFile::kOk)
            setDescription(cutUtf8(text, kMaxTextBytes).c_str());
        else
            description_.clear();
        if (file.GetString("PrefName", &text) == ConfigFile::kOk)
            setName(cutUtf8(text, kMaxTextBytes).c_str());
        else
            name_.clear();
        for (int g = 0; g < kGroupCount; ++g)
            groups_[static_cast<size_t>(g)].read(file, g);
    }
    // Older profiles had one Type 3 check; its severity now serves both of its successors.
    CheckItem* old = item(kGroupFont, Check::FType3Old);
    // This has to follow the group reads, which fill the old check. With an old severity of 3,
    // both successors get 3, replacing their own, and the old one becomes 0 so that a later pass
    // does not overwrite them again.
    if (old->severity != 0) {
        item(kGroupFont, Check::FType3Gra)->severity = old->severity;
        item(kGroupFont, Check::FType3Bmp)->severity = old->severity;
        old->severity = 0;
    }
    return ok;
}

bool PreflightProfile::readReportOptions(const ConfigFile& file) {
    double d = 0;
    if (file.GetDouble("PaperWidth", d) == ConfigFile::kOk)
        paperWidth = d;
    if (file.GetDouble("PaperHeight", d) == ConfigFile::kOk)
        paperHeight = d;
    file.GetLong("ResUnit", resolutionUnit);
    file.GetLong("LenUnit", lengthUnit);
    file.GetLong("MaxDetails", maxDetails);
    file.GetLong("MaxAnnots", maxAnnots);
    int32_t flags = 0;
    if (file.GetLong("RepFlags", flags) == ConfigFile::kOk) {
        // "RepFlags" replaces all flags at once, keeping the low 16 bits.
        reportFlags = static_cast<uint16_t>(flags & 0xFFFF);
    } else if (file.GetLong("FolderLoca", flags) == ConfigFile::kOk) {
        // "FolderLoca" is consulted only without "RepFlags" and changes just the folder bit: the
        // default 0x3E becomes 0x3F for a nonzero value and stays 0x3E for 0.
        if (flags != 0)
            reportFlags |= kFlagFolder;
        else
            reportFlags &= static_cast<uint16_t>(~kFlagFolder);
    }
    return true;
}

bool PreflightProfile::writeToDocument(PDFTool& tool) const {
    // The copy hangs on the first page, so a document without pages cannot hold one.
    if (!tool.getPDDoc() || tool.numPages() < 1)
        return false;
    ConfigFile keys;
    writeKeys(keys);
    // The room depends on the number of keys, so it is computed after writeKeys has filled the
    // file.
    int32_t length = 512 * std::max<int32_t>(keys.Count(), 1);
    std::vector<char> buffer(static_cast<size_t>(length));
    if (keys.Format(buffer.data(), length) != ConfigFile::kOk)
        return false;
    bool written = false;
    DURING
    CosDoc doc = tool.getCosDoc();
    PageHolder page(tool.getPDDoc(), 0);
    CosObj tools = pdfToolsRecordMade(doc, page.obj(), {.indirect = true, .sizeHint = 4});
    CosObj informer = pdfDictGet(tools, "Informer");
    // An existing dictionary is reused with its other entries, and its "Version" is left alone;
    // only "Para" is replaced below.
    if (CosObjGetType(informer) != CosDict) {
        informer = CosNewDict(doc, false, 4);
        pdfDictPut(tools, "Informer", informer);
        // The last argument is the byte length of the string and must change together with the
        // literal.
        pdfDictPut(informer, "Version", CosNewString(doc, false, "21.00.018", 9));
    }
    CosObj attrs = CosNewDict(doc, false, 1);
    pdfDictPut(attrs, "Filter", CosNewName(doc, false, ASAtomFromString("FlateDecode")));
    // The bytes are handed over as decoded data, while attrs names FlateDecode as the filter of
    // the stream.
    CosObj para = pdfNewStreamFromBytes(doc, buffer.data(), static_cast<size_t>(length),
                                        StreamBytes::Decoded, attrs);
    pdfDictPut(informer, "Para", para);
    written = true;
    HANDLER
    return false;
    END_HANDLER
    return written;
}

// Follows the path writeToDocument lays down and checks the type at each step. The profile is
// changed only by readKeys at the end, so a failure before that leaves it as it was.
bool PreflightProfile::readFromDocument(PDFTool& tool) {
    if (!tool.getPDDoc() || tool.numPages() < 1)
        return false;
    std::vector<char> data;
    DURING
    PageHolder page(tool.getPDDoc(), 0);
    CosObj tools = pdfDictGet(page.obj(), "KRVS_Tools");
    if (CosObjGetType(tools) != CosDict)
        return false;
    CosObj informer = pdfDictGet(tools, "Informer");
    if (CosObjGetType(informer) != CosDict)
        return false;
    CosObj para = pdfDictGet(informer, "Para");
    if (CosObjGetType(para) != CosStream)
        return false;
    if (!pdfReadStreamData(para, data, kMaxStoredBytes))
        return false;
    HANDLER
    return false;
    END_HANDLER
    ConfigFile keys;
    // The stream data has no terminator of its own. One is added for the parser and left out of
    // the length: 100 bytes read make a vector of 101 and a length of 100.
    data.push_back('\0');
    keys.Parse(data.data(), static_cast<int32_t>(data.size() - 1));
    // The strings are copied into the profile, so keys may end with this call. Data without
    // "PrefVers" 1 gives false here.
    return readKeys(keys);
}
