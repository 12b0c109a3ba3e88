/*
 * Gives variable-data marks their text for a run and keeps their definitions in numbered settings
 * keys and in XML. A run calls evaluate to set the first value, then setRecord for later records:
 * dates and times settle in evaluate, random numbers, counters and fields do their work in
 * setRecord, and job data keeps what setValue stored. Computed text ends in storeValue, which also
 * marks the value as present. Reading settings expects a mark fresh from create, because defaults
 * are mostly stored as missing keys. The wide-text getters share one static buffer, and random
 * marks draw from one shared generator.
 */
#include "marks/vdp_mark.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <random>

#include "base/config_file.h"
#include "base/obj_wstring.h"
#include "base/text_convert.h"
#include "marks/vdp_csv_reader.h"
#include "marks/vdp_mark_set.h"

namespace {

constexpr size_t kSharedUnits = 8192;
// Upper bound of the digit setting; it also limits how many zeros finishNumber can put in front of
// a number.
constexpr int kMaxDigits = 20;

const char* const kEnglishMonths[12] = {"January",   "February", "March",    "April",
                                        "May",       "June",     "July",     "August",
                                        "September", "October",  "November", "December"};

// Built and seeded from the system on the first call. vdpSeedRandom goes through here too, so an
// explicit seed replaces that state and the same seed repeats the same sequence.
std::mt19937& randomGenerator() {
    static std::mt19937 g{std::random_device{}()};
    return g;
}

// Converts into the one static buffer behind placeholderW, nameW, valueW and getPatternW. A caller
// that needs two of these texts at once must copy the first before asking for the second.
const wchar_t* shareWide(const std::string& utf8) {
    static wchar_t buffer[kSharedUnits];
    std::wstring w = utf8ToWide(utf8);
    // Text of 8192 units or more is cut to 8191, which leaves room for the closing zero written
    // below.
    if (w.size() >= kSharedUnits)
        w.resize(kSharedUnits - 1);
    std::copy(w.begin(), w.end(), buffer);
    buffer[w.size()] = 0;
    return buffer;
}

// Local time of t; false when the conversion fails.
bool localTime(int64_t t, std::tm& out) {
    const time_t tt = static_cast<time_t>(t);
    // localtime_r fills the caller's structure and answers null when the time cannot be expressed,
    // for instance when the year does not fit. Callers then substitute a fixed time of their own.
    return localtime_r(&tt, &out) != nullptr;
}

// The format attribute lets the compiler check the arguments against the format string.
std::string printed(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string printed(const char* fmt, ...) {
    char buf[256];
    va_list ap;
    va_start(ap, fmt);
    // Output is cut at 255 characters plus the zero. Names and patterns of free length are
    // therefore appended to the XML directly instead of passing through here.
    std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    return buf;
}

// Brings a digit count into 0 to 20; 0 means the number keeps its natural length.
int clampDigits(int digits) {
    return std::clamp(digits, 0, kMaxDigits);
}

// Settings keys are the base name followed by the mark's number.
std::string keyOf(const char* base, int k) {
    // Base "VDPName" and mark 3 give "VDPName3". Date and time share the format and offset keys,
    // and counter and field share the order key, so a key's meaning depends on the type of mark k.
    return base + std::to_string(k);
}

bool readLong(const ConfigFile& settings, const char* base, int k, int32_t& value) {
    // GetLong answers 0 on success. Callers that ignore this result and pass a member directly
    // rely on that member keeping its default when the key is missing.
    return settings.GetLong(keyOf(base, k).c_str(), value) == 0;
}

// The date's and the time's format and offset.
void readFormatAndOffset(const ConfigFile& settings, int k, int& format, int& offset) {
    readLong(settings, "VDPFormat", k, format);
    readLong(settings, "VDPOffset", k, offset);
}

// Written when `write`, else removed, so a default value leaves no key.
void writeLong(ConfigFile& settings, const char* base, int k, int32_t value, bool write = true) {
    const std::string key = keyOf(base, k);
    if (write)
        settings.SetLong(key.c_str(), value);
    else
        settings.Remove(key.c_str());
}

// Ends the element as well as adding the attribute, so it has to be the last thing appended. Order
// 0 is Row, 1 is Column and any other value is Group.
const char* nUpMode(int order) {
    return order == 0   ? " nUpMode=\"Row\"/>"
           : order == 1 ? " nUpMode=\"Column\"/>"
                        : " nUpMode=\"Group\"/>";
}

const char* languageCode(int index) {
    static const char* const codes[] = {"en", "de", "es", "fr", "it", "ja", "zh",
                                        "ko", "pt", "ru", "th", "ro", "hu"};
    // An index outside the table falls back to English; index 1 gives "de".
    return index >= 0 && index <= 12 ? codes[index] : "en";
}

} // namespace

void vdpSeedRandom(uint32_t seed) {
    randomGenerator().seed(seed);
}

int vdpRandom() {
    // Keeps the low 15 bits of the generator's 32-bit output. 32768 divides that range evenly, so
    // each result from 0 to 32767 is equally likely.
    return static_cast<int>(randomGenerator()() % 32768u);
}

// ---------------------------------------------------------------------------------------------
// Job data

VDPMark::VDPMark(const char* name) {
    setName(name);
}

// Takes a name that need not be zero-terminated, such as a slice of a longer text. A null pointer
// or a length of 0 or less leaves the mark unnamed.
VDPMark::VDPMark(const char* name, int32_t length) {
    if (name && length > 0)
        name_.assign(name, static_cast<size_t>(length));
}

VDPMark::VDPMark(const VDPMark& other) : name_(other.name_) {}

// Used by the copy constructors of the computed marks, which keep their current value. hasValue_
// travels with the text so that a value not yet set stays distinct from an empty one.
VDPMark::VDPMark(const VDPMark& other, MarkValue value) : name_(other.name_) {
    if (value == MarkValue::Copied) {
        value_ = other.value_;
        hasValue_ = other.hasValue_;
    }
}

VDPMark::~VDPMark() = default;

// The caller owns the new mark. The arguments are the defaults that writeSettings leaves out, such
// as start 1 and increment 1 of a counter, so readSettings on the result restores a definition
// whose keys are absent.
VDPMark* VDPMark::create(int type) {
    switch (type) {
    case kField:
        return new VDPMarkField(nullptr, 0, VDPMarkField::EmptyValue::Refused);
    case kCounter:
        return new VDPMarkCounter(nullptr, 0, 1, 1, 0);
    case kRandom:
        return new VDPMarkRandom(nullptr, 0);
    case kDate:
        return new VDPMarkDate(nullptr, 1, 0, nullptr);
    case kTime:
        return new VDPMarkTime(nullptr, 0, 0);
    case kJobData:
        return new VDPMark(nullptr);
    default:
        return nullptr;
    }
}

VDPMark* VDPMark::clone() const {
    return new VDPMark(*this);
}

// Comparing the virtual type code first is what makes the static_cast in the overriding versions
// valid. The value is not compared, so two marks with the same definition are equal whatever
// record they show.
bool VDPMark::isEqual(const VDPMark& other) const {
    return getType() == other.getType() && name_ == other.name_;
}

// Does nothing, so the value entered for a job-data mark survives the start of a run.
void VDPMark::evaluate(VDPMarkSet*, int64_t, const char* const*) {}

// Date and time marks inherit this empty version: their value is fixed by evaluate and stays the
// same for later records.
void VDPMark::setRecord(int32_t, VDPMarkSet*) {}

void VDPMark::readSettings(const ConfigFile& settings, int k) {
    const char* text = nullptr;
    if (settings.GetString(keyOf("VDPName", k).c_str(), &text) == 0 && text)
        setName(text);
}

void VDPMark::writeSettings(ConfigFile& settings, int k) const {
    const std::string key = keyOf("VDPName", k);
    if (hasName())
        settings.SetString(key.c_str(), name_.c_str());
    else
        settings.Remove(key.c_str());
}

void VDPMark::writeXml(std::string& out, const VDPMarkSet&) const {
    out += "<JobData Name=\"";
    appendXmlEscaped(out, hasName() ? name_.c_str() : "Undefined", XmlEscape::Strict);
    out += "\"/>";
}

bool VDPMark::nameEquals(const char* text, int32_t length) const {
    // An unnamed mark equals null or empty text, while a named mark never equals null.
    if (!hasName() || !text)
        return !hasName() && (!text || !*text);
    // With a positive length the text is compared as that many bytes and may run on behind them:
    // "City;Zip" with length 4 matches the name "City". A length of 0 or less compares the whole
    // zero-terminated text.
    if (length > 0)
        return name_.size() == static_cast<size_t>(length) &&
               std::memcmp(name_.data(), text, static_cast<size_t>(length)) == 0;
    return name_ == text;
}

void VDPMark::setName(const char* text) {
    name_ = text ? text : "";
}

void VDPMark::setNameW(const wchar_t* text) {
    std::string utf8 = text ? wideToUtf8(text) : std::string();
    if (utf8.size() > kSharedUnits)
        utf8.resize(kSharedUnits);
    setName(utf8.c_str());
}

void VDPMark::setValue(const char* text) {
    // Random, counter and field marks refuse entered values because theirs are computed. Null is
    // ignored, but an empty text is stored and counts as a value.
    if (acceptsValue() && text)
        storeValue(text);
}

const wchar_t* VDPMark::placeholderW() const {
    return shareWide("$[" + name_ + "]");
}

const wchar_t* VDPMark::nameW() const {
    return shareWide(name_);
}

const wchar_t* VDPMark::valueW() const {
    // Before any value is stored this gives an empty text, where value() gives null.
    return shareWide(value_);
}

// ---------------------------------------------------------------------------------------------
// Date

VDPMarkDate::VDPMarkDate(const char* name, int format, int offsetDays, const wchar_t* pattern)
    : VDPMark(name), offset_(offsetDays) {
    setFormat(format, pattern);
}

VDPMarkDate::VDPMarkDate(const VDPMarkDate& other)
    : VDPMark(other, MarkValue::Copied), format_(other.format_), offset_(other.offset_),
      pattern_(other.pattern_) {}

VDPMark* VDPMarkDate::clone() const {
    return new VDPMarkDate(*this);
}

bool VDPMarkDate::isEqual(const VDPMark& other) const {
    if (!VDPMark::isEqual(other))
        return false;
    const auto& o = static_cast<const VDPMarkDate&>(other);
    // The pattern takes part only in format 8; in other formats a leftover pattern has no effect
    // on the output and must not make two marks differ.
    return format_ == o.format_ && offset_ == o.offset_ && (format_ != 8 || pattern_ == o.pattern_);
}

void VDPMarkDate::setFormat(int format, const wchar_t* pattern) {
    format_ = format;
    // A null or empty pattern keeps the present one, so switching from format 8 to 1 and back
    // restores a custom pattern while the mark is in memory.
    if (pattern && *pattern)
        pattern_ = pattern;
    else if (format == 8 && pattern_.empty())
        pattern_ = L"dd.MM.yyyy - HH:mm:ss";
}

// Formats 2, 3, 6 and 7 answer the numeric pattern of their neighbours, although evaluate writes
// month names for them. The spelled-out patterns with MMMM stand in writeXml.
const wchar_t* VDPMarkDate::patternOf(int format) {
    switch (format) {
    case 0:
    case 2:
        return L"dd.MM.yy";
    case 1:
    case 3:
        return L"dd.MM.yyyy";
    case 4:
    case 6:
        return L"MM-dd-yy";
    case 5:
    case 7:
        return L"MM-dd-yyyy";
    case 8:
        return L"dd.MM.yyyy - HH:mm:ss";
    default:
        return L"???";
    }
}

const wchar_t* VDPMarkDate::getPatternW() const {
    // The pattern goes through UTF-8 because shareWide takes its input in that form.
    return shareWide(
        wideToUtf8(format_ == 8 && !pattern_.empty() ? pattern_.c_str() : patternOf(format_)));
}

void VDPMarkDate::evaluate(VDPMarkSet*, int64_t time, const char* const* monthNames) {
    std::tm t{};
    // The offset is widened before the multiplication, so a large number of days does not overflow
    // 32 bits. An offset of -1 moves the time back by 86400 seconds.
    if (!localTime(time + static_cast<int64_t>(offset_) * 86400, t)) {
        // A time that cannot be converted becomes 1 January 2018, 12:00; tm_year counts from 1900
        // and tm_mon from 0.
        t = std::tm{};
        t.tm_year = 118;
        t.tm_mon = 0;
        t.tm_mday = 1;
        t.tm_hour = 12;
    }
    const char* const* names = monthNames ? monthNames : kEnglishMonths;
    const int day = t.tm_mday, month = t.tm_mon + 1, year = t.tm_year + 1900;
    // A null entry in the caller's table gives an empty month name, since a null must not reach
    // the %s below.
    const char* name = names[t.tm_mon] ? names[t.tm_mon] : "";
    switch (format_) {
    case 0:
        storeValue(printed("%02d.%02d.%02d", day, month, year % 100));
        break;
    case 2:
        storeValue(printed("%02d. %s %02d", day, name, year % 100));
        break;
    case 3:
        storeValue(printed("%02d. %s %04d", day, name, year));
        break;
    case 4:
        storeValue(printed("%02d-%02d-%02d", month, day, year % 100));
        break;
    case 5:
        storeValue(printed("%02d-%02d-%04d", month, day, year));
        break;
    case 6:
        storeValue(printed("%s %02d, %02d", name, day, year % 100));
        break;
    case 7:
        storeValue(printed("%s %02d, %04d", name, day, year));
        break;
    case 8: {
        const std::string date =
            printed("D:%04d%02d%02d%02d%02d%02d", year, month, day, t.tm_hour, t.tm_min, t.tm_sec);
        const std::wstring pattern = pattern_.empty() ? L"dd.MM.yyyy - HH:mm:ss" : pattern_;
        ObjRef<ObjWString> text = ObjWString::formatDateTime(utf8ToWide(date), pattern);
        // If formatting yields no object, the mark still receives a value, the empty text.
        storeValue(text ? wideToUtf8(text->data()) : std::string());
        break;
    }
    default:
        // Serves format 1 and any unknown code, so a format read from settings needs no range
        // check before evaluation.
        storeValue(printed("%02d.%02d.%04d", day, month, year));
        break;
    }
}

void VDPMarkDate::readSettings(const ConfigFile& settings, int k) {
    VDPMark::readSettings(settings, k);
    readFormatAndOffset(settings, k, format_, offset_);
    const char* text = nullptr;
    // An empty stored pattern is ignored, so the one already held stays in place.
    if (settings.GetString(keyOf("VDPFText", k).c_str(), &text) == 0 && text && *text)
        pattern_ = utf8ToWide(text);
    // Keeps the rule that format 8 has a pattern, as setFormat does; reading sets format_ directly
    // and does not pass through there.
    if (format_ == 8 && pattern_.empty())
        pattern_ = L"dd.MM.yyyy - HH:mm:ss";
}

void VDPMarkDate::writeSettings(ConfigFile& settings, int k) const {
    VDPMark::writeSettings(settings, k);
    // The format is written even when it is the default, while the offset is written only when it
    // is not 0.
    writeLong(settings, "VDPFormat", k, format_);
    writeLong(settings, "VDPOffset", k, offset_, offset_ != 0);
    const std::string key = keyOf("VDPFText", k);
    // A pattern kept in memory under another format is not saved, so it is gone after a save and
    // reload.
    if (format_ == 8 && !pattern_.empty())
        settings.SetString(key.c_str(), wideToUtf8(pattern_).c_str());
    else
        settings.Remove(key.c_str());
}

void VDPMarkDate::writeXml(std::string& out, const VDPMarkSet& set) const {
    static const char* const names[] = {"dd.MM.yy",      "dd.MM.yyyy",    "dd. MMMM yy",
                                        "dd. MMMM yyyy", "MM-dd-yy",      "MM-dd-yyyy",
                                        "MMMM dd, yy",   "MMMM dd, yyyy", "dd.MM.yyyy - HH:mm:ss"};
    out += "<Date Format=\"";
    if (format_ == 8 && !pattern_.empty())
        appendXmlEscaped(out, wideToUtf8(pattern_).c_str(), XmlEscape::Strict);
    else
        out += format_ >= 0 && format_ <= 8 ? names[format_] : "???";
    out += printed("\" Offset=\"%d\"", offset_);
    // Language 999 leaves the attribute out; other values pass through languageCode.
    if (set.getLanguage() != 999)
        out += printed(" Language=\"%s\"", languageCode(set.getLanguage()));
    out += "/>";
}

// ---------------------------------------------------------------------------------------------
// Time

void formatTime(std::string& out, int format, int64_t time) {
    std::tm t{};
    // Time 0 stands for the present moment, not for the start of 1970.
    if (time == 0)
        time = static_cast<int64_t>(std::time(nullptr));
    if (!localTime(time, t)) {
        t = std::tm{};
        t.tm_hour = 12;
    }
    const int h = t.tm_hour, m = t.tm_min, s = t.tm_sec;
    // Hour 0 becomes 12 and 13 becomes 1, while 12 stays: 00:05 prints as "12:05am" in format 1
    // and 12:05 as "12:05pm".
    const int h12 = h == 0 ? 12 : h > 12 ? h - 12 : h;
    const char* ampm = h < 12 ? "am" : "pm";
    switch (format) {
    case 0:
        out = printed("%02d:%02d", h, m);
        break;
    case 1:
        out = printed("%02d:%02d%s", h12, m, ampm);
        break;
    case 3:
        out = printed("%02d:%02d:%02d%s", h12, m, s, ampm);
        break;
    // Format 2 and unknown codes give the 24-hour time with seconds.
    default:
        out = printed("%02d:%02d:%02d", h, m, s);
        break;
    }
}

VDPMarkTime::VDPMarkTime(const char* name, int format, int offsetSeconds)
    : VDPMark(name), format_(format), offset_(offsetSeconds) {}

VDPMarkTime::VDPMarkTime(const VDPMarkTime& other)
    : VDPMark(other, MarkValue::Copied), format_(other.format_), offset_(other.offset_) {}

VDPMark* VDPMarkTime::clone() const {
    return new VDPMarkTime(*this);
}

bool VDPMarkTime::isEqual(const VDPMark& other) const {
    if (!VDPMark::isEqual(other))
        return false;
    const auto& o = static_cast<const VDPMarkTime&>(other);
    return format_ == o.format_ && offset_ == o.offset_;
}

void VDPMarkTime::evaluate(VDPMarkSet*, int64_t time, const char* const*) {
    std::string text;
    // The offset counts seconds here, unlike the days of a date mark, though both are stored under
    // the same key.
    formatTime(text, format_, time + offset_);
    storeValue(text);
}

void VDPMarkTime::readSettings(const ConfigFile& settings, int k) {
    VDPMark::readSettings(settings, k);
    readFormatAndOffset(settings, k, format_, offset_);
}

void VDPMarkTime::writeSettings(ConfigFile& settings, int k) const {
    VDPMark::writeSettings(settings, k);
    writeLong(settings, "VDPFormat", k, format_);
    writeLong(settings, "VDPOffset", k, offset_, offset_ != 0);
}

void VDPMarkTime::writeXml(std::string& out, const VDPMarkSet&) const {
    const char* f = format_ == 0   ? "HH:mm"
                    : format_ == 1 ? "hh:mma"
                    : format_ == 3 ? "hh:mm:ssa"
                                   : "HH:mm:ss";
    out += printed("<Time Format=\"%s\" Offset=\"%d\"/>", f, offset_);
}

// ---------------------------------------------------------------------------------------------
// Random

VDPMarkRandom::VDPMarkRandom(const char* name, int digits)
    : VDPMark(name), digits_(clampDigits(digits)) {}

VDPMarkRandom::VDPMarkRandom(const VDPMarkRandom& other)
    : VDPMark(other, MarkValue::Copied), digits_(other.digits_), delimiter_(other.delimiter_) {}

VDPMark* VDPMarkRandom::clone() const {
    return new VDPMarkRandom(*this);
}

bool VDPMarkRandom::isEqual(const VDPMark& other) const {
    if (!VDPMark::isEqual(other))
        return false;
    const auto& o = static_cast<const VDPMarkRandom&>(other);
    return digits_ == o.digits_ && delimiter_ == o.delimiter_;
}

void VDPMarkRandom::setDigits(int digits) {
    digits_ = clampDigits(digits);
}

void VDPMarkRandom::evaluate(VDPMarkSet* set, int64_t, const char* const*) {
    // The call is virtual: a counter inherits this evaluate and so arrives at its own setRecord,
    // which gives its start value.
    setRecord(0, set);
}

void VDPMarkRandom::setRecord(int32_t, VDPMarkSet*) {
    // The record number plays no part. Each call draws a new number, so asking twice for the same
    // record changes the value.
    finishNumber(std::to_string(vdpRandom()));
}

void VDPMarkRandom::finishNumber(const std::string& number) {
    std::string text = number;
    const size_t n = text.size();
    const size_t d = static_cast<size_t>(digits_);
    // Too long a number keeps its last digits: 12345 with 3 digits becomes "345". Too short a one
    // is filled with zeros: 42 with 6 digits becomes "000042". Digits 0 matches neither branch and
    // changes nothing.
    if (d != 0 && d < n)
        text = text.substr(n - d);
    else if (d > n)
        text = std::string(d - n, '0') + text;
    // The ungrouped text is stored first because insertDelimiters works on value_ in place.
    // Cutting and padding come before that, so delimiters do not count as digits.
    storeValue(text);
    if (delimiter_ != 0)
        insertDelimiters();
}

// Works on whatever value_ holds, so calling it again on a grouped value would group the
// delimiters as well.
int VDPMarkRandom::insertDelimiters() {
    const size_t n = value_.size();
    if (n <= 3)
        return static_cast<int>(n);
    const char delim = delimiter_ == 1 ? '.' : delimiter_ == 2 ? ',' : '-';
    size_t first = n % 3;
    // With a length divisible by three the first group is a full one; otherwise the text would
    // begin with a delimiter. "123456" becomes "123.456", and "1234567" starts with a group of
    // one: "1.234.567".
    if (first == 0)
        first = 3;
    std::string out = value_.substr(0, first);
    for (size_t i = first; i < n; i += 3) {
        out += delim;
        out += value_.substr(i, 3);
    }
    value_ = out;
    return static_cast<int>(value_.size());
}

// Switches grouping off and reports whether it was on. The current value keeps its delimiters
// until the next number is finished.
bool VDPMarkRandom::takeDelimiter() {
    const bool had = delimiter_ != 0;
    delimiter_ = 0;
    return had;
}

void VDPMarkRandom::readSettings(const ConfigFile& settings, int k) {
    VDPMark::readSettings(settings, k);
    int32_t v = 0;
    // Read through a local so that a stored count passes the same clamp as setDigits.
    if (readLong(settings, "VDPDigits", k, v))
        digits_ = clampDigits(v);
    readLong(settings, "VDPDelim", k, delimiter_);
}

void VDPMarkRandom::writeSettings(ConfigFile& settings, int k) const {
    VDPMark::writeSettings(settings, k);
    writeLong(settings, "VDPDigits", k, digits_, digits_ != 0);
    writeLong(settings, "VDPDelim", k, delimiter_, delimiter_ != 0);
}

void VDPMarkRandom::writeXml(std::string& out, const VDPMarkSet&) const {
    out += printed("<Random Digits=\"%d\"/>", digits_);
}

// ---------------------------------------------------------------------------------------------
// Counter

VDPMarkCounter::VDPMarkCounter(const char* name, int digits, int64_t start, int32_t increment,
                               int order)
    : VDPMarkRandom(name, digits), start_(start), increment_(increment), order_(order) {}

// The random mark's copy constructor brings along value, digits and delimiter.
VDPMarkCounter::VDPMarkCounter(const VDPMarkCounter& other)
    : VDPMarkRandom(other), start_(other.start_), increment_(other.increment_),
      order_(other.order_) {}

VDPMark* VDPMarkCounter::clone() const {
    return new VDPMarkCounter(*this);
}

bool VDPMarkCounter::isEqual(const VDPMark& other) const {
    if (!VDPMarkRandom::isEqual(other))
        return false;
    const auto& o = static_cast<const VDPMarkCounter&>(other);
    return start_ == o.start_ && increment_ == o.increment_ && order_ == o.order_;
}

void VDPMarkCounter::setRecord(int32_t record, VDPMarkSet*) {
    // The product in 64 bits: a large increment times a late record does not wrap.
    const long long value =
        static_cast<long long>(start_) + static_cast<long long>(increment_) * record;
    finishNumber(printed("%lld", value));
}

void VDPMarkCounter::readSettings(const ConfigFile& settings, int k) {
    VDPMarkRandom::readSettings(settings, k);
    int64_t start = 0;
    if (settings.GetLongLong(keyOf("VDPStart", k).c_str(), start) == 0)
        start_ = start;
    readLong(settings, "VDPIncr", k, increment_);
    readLong(settings, "VDPOrder", k, order_);
}

void VDPMarkCounter::writeSettings(ConfigFile& settings, int k) const {
    VDPMarkRandom::writeSettings(settings, k);
    const std::string key = keyOf("VDPStart", k);
    if (start_ != 1)
        settings.SetLongLong(key.c_str(), start_);
    else
        settings.Remove(key.c_str());
    writeLong(settings, "VDPIncr", k, increment_, increment_ != 1);
    writeLong(settings, "VDPOrder", k, order_, order_ != 0);
}

void VDPMarkCounter::writeXml(std::string& out, const VDPMarkSet&) const {
    out += printed("<Counter Start=\"%lld\" Incr=\"%d\" Digits=\"%d\"",
                   static_cast<long long>(start_), increment_, digits_);
    // Supplies the attribute and the end of the element opened above.
    out += nUpMode(order_);
}

// ---------------------------------------------------------------------------------------------
// Field

VDPMarkField::VDPMarkField(const char* name, int order, EmptyValue empty)
    : VDPMark(name), order_(order), emptyAllowed_(empty == EmptyValue::Allowed) {}

VDPMarkField::VDPMarkField(const char* name, int32_t length, int order, EmptyValue empty)
    : VDPMark(name, length), order_(order), emptyAllowed_(empty == EmptyValue::Allowed) {}

VDPMarkField::VDPMarkField(const VDPMarkField& other)
    : VDPMark(other, MarkValue::Copied), order_(other.order_), column_(other.column_),
      emptyAllowed_(other.emptyAllowed_) {}

VDPMark* VDPMarkField::clone() const {
    return new VDPMarkField(*this);
}

bool VDPMarkField::isEqual(const VDPMark& other) const {
    if (!VDPMark::isEqual(other))
        return false;
    const auto& o = static_cast<const VDPMarkField&>(other);
    // The column is left out because setRecord looks it up again by name; it belongs to the loaded
    // data, not to the definition. For the same reason it is not written to the settings.
    return order_ == o.order_ && emptyAllowed_ == o.emptyAllowed_;
}

void VDPMarkField::evaluate(VDPMarkSet* set, int64_t, const char* const*) {
    setRecord(0, set);
}

void VDPMarkField::setRecord(int32_t record, VDPMarkSet* set) {
    std::string text;
    // Cleared first, so an unnamed mark or a missing set does not leave the column of an earlier
    // lookup behind.
    column_ = -1;
    if (set && hasName()) {
        int32_t column = -1, source = 2;
        const VDPCSVReader* reader = set->findColumn(name_.c_str(), 0, &column, &source);
        column_ = column;
        // Records beyond the end start over: with 10 records, record 12 reads record 2. The count
        // is tested first because the remainder needs a divisor above 0.
        if (reader && reader->recordCount() > 0 && record >= 0)
            text = reader->getFieldText(record % reader->recordCount(), column);
    }
    // Stored even when nothing was found, so the previous record's text does not remain.
    // hasValidValue then decides by emptyAllowed_ whether the empty text is acceptable.
    storeValue(text);
}

void VDPMarkField::readSettings(const ConfigFile& settings, int k) {
    VDPMark::readSettings(settings, k);
    readLong(settings, "VDPOrder", k, order_);
    int32_t v = 0;
    if (readLong(settings, "VDPEmptyOK", k, v))
        emptyAllowed_ = v != 0;
}

void VDPMarkField::writeSettings(ConfigFile& settings, int k) const {
    VDPMark::writeSettings(settings, k);
    writeLong(settings, "VDPOrder", k, order_, order_ != 0);
    // Allowed is stored as 1 and refused as a missing key, which matches the Refused default in
    // create.
    writeLong(settings, "VDPEmptyOK", k, 1, emptyAllowed_);
}

void VDPMarkField::writeXml(std::string& out, const VDPMarkSet&) const {
    out += "<Field ColumnName=\"";
    appendXmlEscaped(out, hasName() ? name_.c_str() : "Undefined", XmlEscape::Strict);
    out += emptyAllowed_ ? "\" EmptyContentAllowed=\"true\"" : "\" EmptyContentAllowed=\"false\"";
    out += nUpMode(order_);
}
