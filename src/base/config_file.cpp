// Key-value settings file: pair list, escapes, reading and writing.
#include "base/config_file.h"

#include <cctype>
#include <cerrno>
#include <cinttypes>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "base/c_locale.h"
#include "base/file_replace.h"
#include "infra/dbg_client.h"

namespace {

// A literal '~' has to be escaped too: left bare, a value that really holds "~10>" would come back
// as a line feed.
constexpr char kEscape = '~';

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Writes the escaped value; returns the bytes written.
size_t writeValue(char* out, const std::string& value) {
    size_t n = 0;
    for (unsigned char c : value) {
        if (c < 0x20 || c == static_cast<unsigned char>(kEscape)) {
            // Six bytes cover the longest escape, "~126>", and snprintf's terminator, which is
            // then overwritten by the next byte or by the line feed Format adds.
            n += static_cast<size_t>(snprintf(out + n, 6, "~%02d>", c));
        } else {
            out[n++] = static_cast<char>(c);
        }
    }
    return n;
}

// Leading part of a value as a signed integer with the C conversion's rules (white space,
// sign, digits; anything after the number ignored). False when there is no number.
bool parseInteger(const char* text, long long& value) {
    char* end = nullptr;
    errno = 0;
    value = strtoll(text, &end, 10);
    return end != text;
}

} // namespace

ConfigFile::~ConfigFile() = default;

size_t ConfigFile::LineNeed(const std::string& key, const std::string& value) {
    // The 2 is for '=' and the line feed; a control byte grows from one byte to four ("~10>") and
    // '~' to five. Key "a" with value "x" and a line feed needs 1 + 2 + 2 + 3 = 8. This must match
    // writeValue, since Format and Write take their bounds from it.
    size_t need = key.size() + value.size() + 2;
    for (unsigned char c : value) {
        if (c < 0x20)
            need += 3;
        else if (c == static_cast<unsigned char>(kEscape))
            need += 4;
    }
    return need;
}

std::string ConfigFile::DecodeValue(const char* value) {
    std::string out;
    size_t n = strlen(value);
    for (size_t i = 0; i < n;) {
        // Two digits are tried first: "~09>" becomes byte 9. "~126>" fails here, because its
        // fourth character is '6', and goes to the next branch.
        if (value[i] == kEscape && i + 3 < n && isDigit(value[i + 1]) && isDigit(value[i + 2]) &&
            value[i + 3] == '>') {
            out.push_back(static_cast<char>((value[i + 1] - '0') * 10 + (value[i + 2] - '0')));
            i += 4;
        } else if (value[i] == kEscape && i + 4 < n && isDigit(value[i + 1]) &&
                   isDigit(value[i + 2]) && isDigit(value[i + 3]) && value[i + 4] == '>') {
            // Three digits: the escape character and other bytes up to 255.
            int code =
                (value[i + 1] - '0') * 100 + (value[i + 2] - '0') * 10 + (value[i + 3] - '0');
            if (code <= 255) {
                out.push_back(static_cast<char>(code));
                i += 5;
            } else {
                // "~300>" is no byte, so only the '~' is copied and the rest follows as ordinary
                // text.
                out.push_back(value[i++]);
            }
        } else {
            out.push_back(value[i++]);
        }
    }
    return out;
}

void ConfigFile::append(std::string key, std::string value) {
    // The array doubles (32 pairs at least), so reading a file of n keys stays linear.
    if (Count() == capacity_) {
        capacity_ = capacity_ < 32 ? capacity_ + 32 : capacity_ * 2;
        pairs_.reserve(static_cast<size_t>(capacity_));
    }
    // Each pair has its own allocation, so growing the array moves only pointers and a text handed
    // out by GetString stays where it is.
    pairs_.push_back(std::make_unique<Pair>(Pair{std::move(key), std::move(value)}));
}

// Appends without looking for the key, so duplicates are possible; Find and SetString then work on
// the first one. A null key or value is stored as an empty text.
void ConfigFile::Add(const char* key, const char* value, ValueForm form) {
    append(key ? key : "", form == ValueForm::Escaped ? DecodeValue(value ? value : "")
                                                      : std::string(value ? value : ""));
}

void ConfigFile::Clear() {
    pairs_.clear();
}

int32_t ConfigFile::Find(const char* key) const {
    for (int32_t i = 0; i < Count(); ++i) {
        if (pairs_[i]->key == key)
            return i;
    }
    return Count();
}

void ConfigFile::Remove(const char* key) {
    int32_t i = Find(key);
    if (i < Count())
        pairs_.erase(pairs_.begin() + i);
}

int ConfigFile::Read(const char* path) {
    // The new path is kept even when the open below fails, and serves later calls without a path.
    // With no path at all the function returns before Clear, so the pairs stay.
    if (path)
        path_ = std::make_unique<std::string>(path);
    if (!path_ || path_->empty())
        return kNoRead;
    Clear();
    FILE* file = fopen(path_->c_str(), "rb");
    if (!file)
        return kNoRead;
    std::vector<char> data;
    char chunk[8192];
    size_t got;
    while ((got = fread(chunk, 1, sizeof chunk, file)) > 0)
        data.insert(data.end(), chunk, chunk + got);
    fclose(file);
    size_t length = data.size();
    // Room for the zero that Parse writes at buf[length]; it is not counted in the length.
    data.push_back(0);
    return Parse(data.data(), static_cast<int32_t>(length));
}

int ConfigFile::Parse(char* buf, int32_t length) {
    Clear();
    if (length < 0)
        length = 0;
    buf[length] = 0;
    char* p = buf;
    char* end = buf + length;
    while (p < end) {
        // Also skips blank lines and the line feed left from a CR LF pair. White space before '='
        // stays, so "a =1" has the key "a ".
        while (p < end && isspace(static_cast<unsigned char>(*p)))
            ++p;
        if (p >= end)
            break;
        // A line without '=' becomes part of the next key, line end included; after the last pair,
        // text without '=' is dropped.
        char* eq = static_cast<char*>(memchr(p, '=', static_cast<size_t>(end - p)));
        if (!eq)
            break;
        *eq = 0;
        char* key = p;
        char* value = eq + 1;
        char* v = value;
        while (v < end && *v != '\r' && *v != '\n')
            ++v;
        p = v < end ? v + 1 : end;
        *v = 0;
        Add(key, value, ValueForm::Escaped);
    }
    return kOk;
}

int ConfigFile::Format(char* buf, int32_t& length) const {
    const size_t space = length > 0 ? static_cast<size_t>(length) : 0;
    size_t pos = 0;
    int result = kOk;
    for (const auto& pair : pairs_) {
        if (pos >= space)
            break;
        size_t need = LineNeed(pair->key, pair->value);
        // One byte always stays unused, so a line of 8 bytes needs 9 bytes of space. Later pairs
        // are still tried, so a shorter one may follow a pair that was left out.
        if (pos + need >= space) {
            result = kNoFit;
            DBG_TRACE(DBG::LEVEL_WARNING, "ConfigFile::Format",
                      "pair does not fit: " << DBG::narrow(pair->key));
            continue;
        }
        memcpy(buf + pos, pair->key.data(), pair->key.size());
        pos += pair->key.size();
        buf[pos++] = '=';
        pos += writeValue(buf + pos, pair->value);
        buf[pos++] = '\n';
    }
    length = static_cast<int32_t>(pos);
    return result;
}

int ConfigFile::Write(const char* path) {
    if (path)
        path_ = std::make_unique<std::string>(path);
    if (!path_ || path_->empty())
        return kNoWrite;
    // The buffer is sized by what the pairs need, so no pair is ever left out of the file.
    size_t need = 1;
    // The count starts at 1 to give Format its unused byte: at the last pair, pos + need is one
    // below the space and the pair fits.
    for (const auto& pair : pairs_)
        need += LineNeed(pair->key, pair->value);
    // Format counts in int32_t, so a larger total is refused before the old file is touched.
    if (need > static_cast<size_t>(INT32_MAX))
        return kNoFit;
    std::vector<char> buf(need + 256);
    int32_t length = static_cast<int32_t>(need);
    int result = Format(buf.data(), length);
    if (result != kOk)
        return result;

    return replaceFileContents(*path_, buf.data(), static_cast<size_t>(length)) ? kOk : kNoWrite;
}

int ConfigFile::GetString(const char* key, const char** value) const {
    int32_t i = Find(key);
    if (i == Count())
        return kMissing;
    *value = pairs_[i]->value.c_str();
    return kOk;
}

int ConfigFile::getInteger(const char* key, long long& value) const {
    const char* text = nullptr;
    if (GetString(key, &text) != kOk)
        return kMissing;
    return parseInteger(text, value) ? kOk : kNoNumber;
}

// Numbers out of range are clamped, not refused: "3000000000" gives 2147483647 and kOk. On any
// other result value is untouched, so callers can preset a default.
int ConfigFile::GetLong(const char* key, int32_t& value) const {
    long long v = 0;
    const int status = getInteger(key, v);
    if (status == kOk)
        value = static_cast<int32_t>(v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : v);
    return status;
}

int ConfigFile::GetLongLong(const char* key, int64_t& value) const {
    long long v = 0;
    const int status = getInteger(key, v);
    if (status == kOk)
        value = v;
    return status;
}

int ConfigFile::GetDouble(const char* key, double& value) const {
    const char* text = nullptr;
    if (GetString(key, &text) != kOk)
        return kMissing;
    char* end = nullptr;
    double v = strtodC(text, &end);
    if (end == text)
        return kNoNumber;
    value = v;
    return kOk;
}

void ConfigFile::SetString(const char* key, const char* value) {
    // An existing pair keeps its place, and so its line in the file; a new key goes to the end.
    int32_t i = Find(key);
    if (i < Count())
        pairs_[i]->value = value ? value : "";
    else
        Add(key, value, ValueForm::Plain);
}

void ConfigFile::SetLong(const char* key, int32_t value) {
    char text[32];
    snprintf(text, sizeof text, "%" PRId32, value);
    SetString(key, text);
}

// For a switch, any whole number but 0 means true: "2" turns it on, while "yes" is no number and
// leaves the variable alone. A real number that cannot be read is not tried as an integer.
void ConfigFile::ReadBound(const std::vector<Binding>& bindings) const {
    for (const Binding& b : bindings) {
        int32_t whole = 0;
        if (double* const* real = std::get_if<double*>(&b.value)) {
            double v = 0;
            if (GetDouble(b.key, v) == kOk)
                **real = v;
        } else if (GetLong(b.key, whole) == kOk) {
            if (bool* const* flag = std::get_if<bool*>(&b.value))
                **flag = whole != 0;
            else
                *std::get<int*>(b.value) = whole;
        }
    }
}

void ConfigFile::WriteBound(const std::vector<Binding>& bindings) {
    for (const Binding& b : bindings) {
        if (double* const* real = std::get_if<double*>(&b.value))
            SetDouble(b.key, **real);
        else if (bool* const* flag = std::get_if<bool*>(&b.value))
            SetLong(b.key, **flag ? 1 : 0);
        else
            SetLong(b.key, *std::get<int*>(b.value));
    }
}

void ConfigFile::SetLongLong(const char* key, int64_t value) {
    char text[32];
    snprintf(text, sizeof text, "%" PRId64, value);
    SetString(key, text);
}

void ConfigFile::SetDouble(const char* key, double value) {
    char text[64];
    // Four decimals are kept, so 1.0/3 is stored as 0.3333. A result of 64 or more means the text
    // was cut, as the terminator needs one byte.
    int n = formatC(text, sizeof text, "%.4f", value);
    // Numbers too long for four decimals in 63 characters are kept in the shortest exact form.
    if (n < 0 || n >= static_cast<int>(sizeof text))
        formatC(text, sizeof text, "%.17g", value);
    SetString(key, text);
}
