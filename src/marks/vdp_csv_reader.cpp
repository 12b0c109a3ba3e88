/*
 * Loads a delimited text file whole and serves its fields by record and column, with the first
 * line as column names. The constructor reads the file, picks the separator, converts the text to
 * UTF-8 and then indexes the line starts; indexing comes last because conversion moves the bytes.
 * Fields are not copied: most getters return a pointer into the text with a length, valid until
 * setEncoding converts the text anew. scanLines and walkFields both depend on the quote tests
 * closesQuote and isDoubledQuote and must agree on where quoted content ends.
 */
#include "marks/vdp_csv_reader.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "base/code_page.h"
#include "base/mac_roman.h"
#include "base/text_convert.h"

namespace {

bool startsWithBOM(const std::vector<char>& text, int32_t length) {
    return length >= 3 && uint8_t(text[0]) == 0xEF && uint8_t(text[1]) == 0xBB &&
           uint8_t(text[2]) == 0xBF;
}

// The byte-order mark of UTF-16 text (Excel's "Unicode text"): 1 little-endian, 2 big-endian,
// 0 none. None of the code pages would read those bytes right.
int utf16Order(const char* bytes, size_t n) {
    if (n < 2)
        return 0;
    const uint8_t a = uint8_t(bytes[0]), b = uint8_t(bytes[1]);
    return a == 0xFF && b == 0xFE ? 1 : a == 0xFE && b == 0xFF ? 2 : 0;
}

// UTF-16 text after its byte-order mark as UTF-8 after a UTF-8 one, so that the encoding is
// then detected as UTF-8. Unpaired surrogates and an odd last byte become U+FFFD.
std::vector<char> utf16ToUtf8(const char* bytes, size_t n, bool little) {
    std::u16string units;
    units.reserve(n / 2);
    for (size_t i = 2; i + 1 < n; i += 2) {
        const unsigned a = uint8_t(bytes[i]), b = uint8_t(bytes[i + 1]);
        // The order decides which byte is the high one: 41 00 in little-endian text and 00 41 in
        // big-endian text both give the letter A.
        units.push_back(char16_t(little ? a | b << 8 : a << 8 | b));
    }
    if (n % 2 != 0)
        units.push_back(u'\uFFFD');
    const std::string utf8 = wideToUtf8(utf16ToWide(units));
    std::vector<char> out{'\xEF', '\xBB', '\xBF'};
    out.insert(out.end(), utf8.begin(), utf8.end());
    return out;
}

} // namespace

VDPCSVReader::VDPCSVReader(const FilePath& path, int32_t requested) {
    // The text holds at least a terminating zero, so a failed read leaves a reader with no lines
    // whose getters return empty text.
    text_.assign(1, '\0');
    if (!readFile(path))
        return;
    detectSeparator();
    convertEncoding(requested);
    indexLines();
}

// Lines are kept as offsets, not pointers, so a memberwise copy refers to its own text.
VDPCSVReader::VDPCSVReader(const VDPCSVReader& other) = default;

VDPCSVReader::~VDPCSVReader() = default;

bool VDPCSVReader::readFile(const FilePath& path) {
    size_t n = 0;
    std::unique_ptr<char[]> bytes = path.readAll(n);
    // Offsets are 32-bit: a data file of 2 GB or more is refused as unreadable.
    if (!bytes || n == 0 || n >= size_t(INT32_MAX))
        return false;
    if (const int order = utf16Order(bytes.get(), n))
        text_ = utf16ToUtf8(bytes.get(), n, order == 1);
    else
        text_.assign(bytes.get(), bytes.get() + n);
    // UTF-8 may take half as much again as the UTF-16 it came from.
    if (text_.size() >= size_t(INT32_MAX)) {
        text_.assign(1, '\0');
        return false;
    }
    // length_ leaves out the terminating zero added next; the scans stop at length_.
    length_ = int32_t(text_.size());
    text_.push_back('\0');
    return true;
}

// Carriage return, line feed and zero bytes all end a line. Tab is excepted because it may be the
// separator or part of a field.
bool VDPCSVReader::isControl(int32_t at) const {
    const uint8_t c = uint8_t(text_[size_t(at)]);
    return c < 0x20 && c != '\t';
}

// A quote closes only before a separator, a line end or the end of the text, so a stray quote
// inside a quoted field, as in "5" pipe", remains content.
bool VDPCSVReader::closesQuote(int32_t at) const {
    const int32_t next = at + 1;
    return next >= length_ || text_[size_t(next)] == separator_ || isControl(next);
}

bool VDPCSVReader::isDoubledQuote(int32_t at) const {
    return at + 1 < length_ && text_[size_t(at) + 1] == '"';
}

void VDPCSVReader::detectSeparator() {
    int semicolons = 0, commas = 0, tabs = 0;
    for (int32_t i = 0; i < length_; ++i) {
        const char c = text_[size_t(i)];
        // Only the first line is counted, up to its first control character; separators inside
        // quotes count too.
        if (uint8_t(c) < 0x20 && c != '\t')
            break;
        semicolons += c == ';';
        commas += c == ',';
        tabs += c == '\t';
    }
    // Ties go to the semicolon, then to the comma. The line a,b;c has one of each and is split at
    // the semicolon, as is a line with no separator at all.
    if (semicolons >= commas && semicolons >= tabs)
        separator_ = ';';
    else if (commas > semicolons && commas >= tabs)
        separator_ = ',';
    else
        separator_ = '\t';
}

void VDPCSVReader::convertEncoding(int32_t requested) {
    // Detection runs only while the encoding is kASCII. setEncoding stores its code first, so its
    // call goes straight to the conversion.
    if (encoding_ == kASCII) {
        const char* t = text_.data();
        bool ascii = true;
        for (int32_t i = 0; i < length_ && ascii; ++i)
            ascii = uint8_t(t[i]) >= 1 && uint8_t(t[i]) <= 127;
        if (startsWithBOM(text_, length_))
            encoding_ = kUTF8;
        else if (ascii || length_ == 0)
            encoding_ = kASCII;
        else if (isValidUTF8(t, size_t(length_)))
            encoding_ = kUTF8;
        else if (requested != kASCII && requested != kUTF8)
            encoding_ = requested;
        else {
            const bool mac = looksLikeMacRoman(t, size_t(length_));
            const bool ansi = looksLikeWindowsAnsi(t, size_t(length_));
            encoding_ = mac && ansi ? kDOSLatin1 : mac ? kMacRoman : ansi ? kLatin1 : kDOSLatin1;
        }
    }
    // The first conversion keeps the original bytes, and later ones start from them again, as text
    // already converted cannot be decoded with another code page. source_ includes the terminating
    // zero, hence the 1 taken off.
    if (!source_.empty()) {
        text_ = source_;
        length_ = int32_t(source_.size()) - 1;
    } else if (encoding_ != kASCII && encoding_ != kUTF8) {
        source_ = text_;
    }
    // These two are first turned into ANSI in place, because codePageIndex gives 0 for them just
    // as for kLatin1.
    if (encoding_ == kDOSLatin1)
        dosToAnsi(text_.data(), text_.data(), size_t(length_));
    else if (encoding_ == kMacRoman)
        macRomanToAnsi(text_.data(), text_.data(), size_t(length_));
    if (encoding_ == kASCII || encoding_ == kUTF8 || length_ == 0)
        return;
    // Each byte of a single- or double-byte code page gives at most three bytes of UTF-8.
    std::vector<char> converted(size_t(length_) * 3 + 1, '\0');
    const int n =
        textToUTF8(codePageIndex(), text_.data(), length_, converted.data(), int(converted.size()));
    converted.resize(size_t(n) + 1);
    converted[size_t(n)] = '\0';
    text_.swap(converted);
    length_ = n;
}

int32_t VDPCSVReader::codePageIndex() const {
    switch (encoding_) {
    case kSimplifiedChinese:
        return 1;
    case kJapanese:
        return 2;
    case kKorean:
        return 3;
    case kTraditionalChinese:
        return 5;
    case kCentralEuropean:
    case kCyrillic:
    case kGreek:
    case kTurkish:
    case kHebrew:
    case kArabic:
    case kBaltic:
    case kVietnamese:
    case kThai:
        return encoding_ - 2; // 9..17 map onto the language indexes 7..15
    default:
        return 0;
    }
}

// Writes the start of each line to out and returns the count; with a null out it only counts, so a
// caller can size the array first. Blank lines after the first are skipped: "a;b", two CR LF pairs
// and "1;2" give the starts 0 and 7. Line breaks within quoted content do not start a new line.
int32_t VDPCSVReader::scanLines(int32_t from, int32_t* out) const {
    int32_t count = 0;
    int32_t i = from;
    bool first = true;
    while (i < length_) {
        // The first line starts where the text does, even at a line break (an empty line).
        if (!first) {
            while (i < length_ && isControl(i))
                ++i;
            if (i >= length_)
                break;
        }
        first = false;
        if (out)
            out[count] = i;
        ++count;
        const int32_t start = i;
        bool quoted = false;
        for (; i < length_; ++i) {
            const char c = text_[size_t(i)];
            if (quoted) {
                if (c == '"' && isDoubledQuote(i))
                    ++i; // an escaped quote never ends the section
                else if (c == '"' && closesQuote(i))
                    quoted = false;
                continue;
            }
            if (isControl(i))
                break;
            // A quote at the start of a field opens quoted content, unless it closes at once
            // (a field of one quote is empty).
            if (c == '"' && (i == start || text_[size_t(i) - 1] == separator_))
                quoted = !closesQuote(i);
        }
    }
    return count;
}

void VDPCSVReader::indexLines() {
    const int32_t from = startsWithBOM(text_, length_) ? 3 : 0;
    const int32_t found = scanLines(from, nullptr);
    // A re-indexing keeps the count; a conversion never adds or removes line breaks.
    if (offsets_.empty())
        lines_ = found;
    // The array must hold all starts that the scan writes as well as lines_ entries; it is cut to
    // lines_ afterwards.
    std::vector<int32_t> starts(size_t(std::max(found, lines_)), 0);
    scanLines(from, starts.data());
    starts.resize(size_t(lines_));
    offsets_.swap(starts);
    columns_ = lines_ > 0 ? countFields(offsets_[0]) : 0;
}

// Walks the fields of one line. If field n exists, it is stored and its number plus one returned;
// otherwise the outputs stay untouched and the result is the number of fields. An empty field
// between separators counts, one after a final separator does not: a;;b has three fields, a;b; has
// two.
int32_t VDPCSVReader::walkFields(int32_t lineStart, int32_t n, const char** field,
                                 int32_t* length) const {
    int32_t i = lineStart, index = 0;
    for (; i < length_ && !isControl(i); ++index) {
        int32_t start = i, end;
        if (text_[size_t(i)] == '"' && closesQuote(i)) {
            start = end = ++i; // a lone quote: an empty field
        } else if (text_[size_t(i)] == '"') {
            start = ++i;
            // Doubled quotes are stepped over in pairs and stay in the result: "a""b" yields the
            // four characters a""b. Without a closing quote the field runs to the end of the text.
            while (i < length_ && !(text_[size_t(i)] == '"' && closesQuote(i)))
                i += text_[size_t(i)] == '"' && isDoubledQuote(i) ? 2 : 1;
            i = std::min(i, length_);
            end = i;
            if (i < length_)
                ++i; // the closing quote
        } else {
            while (i < length_ && text_[size_t(i)] != separator_ && !isControl(i))
                ++i;
            end = i;
        }
        if (index == n) {
            *field = text_.data() + start;
            *length = end - start;
            return index + 1;
        }
        if (i < length_ && text_[size_t(i)] == separator_)
            ++i;
    }
    return index;
}

const char* VDPCSVReader::fieldAt(int32_t lineStart, int32_t n, int32_t* length) const {
    // These defaults remain when the line has fewer fields, so a short record reads as empty text.
    const char* field = "";
    *length = 0;
    walkFields(lineStart, n, &field, length);
    return field;
}

int32_t VDPCSVReader::countFields(int32_t lineStart) const {
    const char* field = nullptr;
    int32_t length = 0;
    // No field has the index -1, so the walk runs to the end of the line and returns the total.
    return walkFields(lineStart, -1, &field, &length);
}

const char* VDPCSVReader::getField(int32_t record, int32_t column, int32_t* length) const {
    if (record < 0 || record + 1 >= lines_) {
        *length = 0;
        return "";
    }
    return fieldAt(offsets_[size_t(record) + 1], column, length);
}

std::string VDPCSVReader::getFieldText(int32_t record, int32_t column) const {
    int32_t length = 0;
    const char* field = getField(record, column, &length);
    std::string out(field, size_t(length));
    // Content of a quoted field: each doubled quote stands for one quote character.
    if (length > 0 && field > text_.data() && field[-1] == '"') {
        size_t w = 0;
        for (size_t r = 0; r < out.size(); ++r) {
            out[w++] = out[r];
            // Skips the second quote of a pair, so a""b becomes a"b; the write position never
            // passes the read position, so one buffer is enough.
            if (out[r] == '"' && r + 1 < out.size() && out[r + 1] == '"')
                ++r;
        }
        out.resize(w);
    }
    return out;
}

const char* VDPCSVReader::getColumnName(int32_t column, int32_t* length) const {
    if (lines_ == 0) {
        *length = 0;
        return "";
    }
    return fieldAt(offsets_[0], column, length);
}

// Compares bytes exactly, with doubled quotes in a quoted column name left as they stand in the
// file. The first of several equal names wins; -1 means not found.
int32_t VDPCSVReader::findColumn(const char* name, int32_t length) const {
    for (int32_t c = 0; c < columns_; ++c) {
        int32_t n = 0;
        const char* f = getColumnName(c, &n);
        if (n == length && std::memcmp(f, name, size_t(length)) == 0)
            return c;
    }
    return -1;
}

void VDPCSVReader::setEncoding(int32_t code) {
    // Text found to be ASCII or UTF-8 was never converted, so another code page has nothing to
    // change.
    if (encoding_ == kASCII || encoding_ == kUTF8 || code == kASCII || code == kUTF8 ||
        code == encoding_)
        return;
    encoding_ = code;
    convertEncoding(code);
    // The new text may use a different number of bytes per character, so the old line starts no
    // longer fit.
    indexLines();
}
