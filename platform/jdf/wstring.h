// JDF::WString: the wide string of the JDF layer. Stores UTF-16 (char16_t, which is Xerces'
// XMLCh), so XML text passes to and from the parser without transcoding; converts to and from
// wchar_t text (UTF-32 here) and UTF-8 at the edges.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace JDF {

class WString {
public:
    using size_type = std::size_t;
    static constexpr size_type npos = std::u16string::npos;
    static const WString emptyStr;

    WString() = default;
    WString(const char16_t* s) : s_(s ? s : u"") {}
    WString(const char16_t* s, size_type n) : s_(s, n) {}
    WString(std::u16string s) : s_(std::move(s)) {}
    WString(std::u16string_view s) : s_(s) {}
    // Narrow text is UTF-8; invalid sequences become U+FFFD.
    WString(const char* utf8);
    WString(const std::string& utf8);
    WString(const wchar_t* s);
    WString(const std::wstring& s);
    WString(size_type count, char16_t c) : s_(count, c) {}

    static WString fromUTF8(std::string_view utf8);
    // One character per byte with the byte's value (Latin-1 reading).
    static WString fromBytes(const void* data, size_type n);
    static WString valueOf(long long v);
    static WString valueOf(int v) { return valueOf(static_cast<long long>(v)); }
    // The shortest text that reads back as the same double, in the C locale; -0 is "0". The
    // one number rule of the layer: numbers are read, compared and written in this form.
    // Non-finite values give "inf", "-inf" or "nan"; the number-list types refuse them.
    static WString valueOf(double v);
    // valueOf(v) appended to out.
    static void appendNumber(std::u16string& out, double v);
    // Reads a whole text (no blanks) as toDouble does; false where toDouble throws.
    static bool parseNumber(std::u16string_view text, double& v);

    // Conversions.
    std::string getUTF8() const;
    std::wstring getWide() const;
    // Each code unit as one byte; units above 0xFF become '?'.
    std::string getBytes() const;

    const char16_t* c_str() const { return s_.c_str(); }
    const char16_t* data() const { return s_.data(); }
    const std::u16string& str() const { return s_; }
    std::u16string& str() { return s_; }
    size_type length() const { return s_.size(); }
    size_type size() const { return s_.size(); }
    bool empty() const { return s_.empty(); }
    void clear() { s_.clear(); }
    char16_t operator[](size_type i) const { return s_[i]; }
    char16_t& operator[](size_type i) { return s_[i]; }
    char16_t at(size_type i) const { return s_.at(i); }

    // Comparison by UTF-16 code units; compareToIgnoreCase folds ASCII letters only.
    int compareTo(const WString& o) const { return s_.compare(o.s_); }
    int compareToIgnoreCase(const WString& o) const;
    bool equals(const WString& o) const { return s_ == o.s_; }
    bool equalsIgnoreCase(const WString& o) const { return compareToIgnoreCase(o) == 0; }
    bool startsWith(const WString& prefix) const;
    bool endsWith(const WString& suffix) const;

    size_type find(const WString& what, size_type pos = 0) const { return s_.find(what.s_, pos); }
    size_type find(char16_t c, size_type pos = 0) const { return s_.find(c, pos); }
    size_type rfind(char16_t c, size_type pos = npos) const { return s_.rfind(c, pos); }
    // Java style: index or -1.
    long indexOf(const WString& what, size_type from = 0) const;
    long indexOf(char16_t c, size_type from = 0) const;
    long lastIndexOf(char16_t c) const;

    WString substr(size_type pos, size_type n = npos) const { return WString(s_.substr(pos, n)); }
    WString substring(size_type begin, size_type end = npos) const;
    WString leftStr(size_type n) const { return substr(0, n); }
    WString rightStr(size_type n) const;
    WString toLowerCase() const;
    WString toUpperCase() const;
    // Removes leading and trailing characters of " \t\r\n\f\v".
    WString trim() const;
    // Splits at any of the separator characters; runs of separators count as one.
    std::vector<WString> tokenize(const WString& separators) const;

    // C library atoi rule: leading white space, optional sign, digits up to the first other.
    long long toLongLong() const;
    int toInteger() const { return static_cast<int>(toLongLong()); }
    // Strict number reading: the whole text (blanks around it allowed) must be one finite
    // decimal number ("12", "-0.5", "1e-05"); anything else throws IllegalArgumentException.
    double toDouble() const;
    // The same for a whole signed 32-bit number.
    int toIntegerStrict() const;

    // Escapes every code unit below `lowest` or above `highest` and every one in `toEscape` as
    // escapeChar followed by its value in radix 8, 10 or 16 (upper-case digits), zero-padded
    // to minDigits.
    WString escape(const WString& toEscape, char16_t escapeChar = u'%', int radix = 16,
                   int minDigits = 2, int lowest = 0x21, int highest = 0x7F) const;
    // Decodes escapeChar followed by `digits` radix-16 digits into the code unit of that value;
    // a doubled escapeChar gives one; an escape without its digits stays as written.
    WString unEscape(char16_t escapeChar = u'%', int digits = 2) const;

    WString& append(const WString& o) {
        s_ += o.s_;
        return *this;
    }
    WString& operator+=(const WString& o) { return append(o); }
    WString& operator+=(char16_t c) {
        s_ += c;
        return *this;
    }
    friend WString operator+(WString a, const WString& b) { return a += b; }
    friend WString operator+(WString a, const char* b) { return a += WString(b); }
    friend WString operator+(const char* a, const WString& b) { return WString(a) += b; }

    friend bool operator==(const WString& a, const WString& b) { return a.s_ == b.s_; }
    friend bool operator==(const WString& a, const char* b) { return a == WString(b); }
    friend auto operator<=>(const WString& a, const WString& b) { return a.s_ <=> b.s_; }

private:
    std::u16string s_;
};

std::ostream& operator<<(std::ostream& os, const WString& s);
std::wostream& operator<<(std::wostream& os, const WString& s);

// UTF conversions used by the layer and its callers.
std::u16string utf8ToUtf16(std::string_view utf8);
std::string utf16ToUtf8(std::u16string_view s);
std::wstring utf16ToWide(std::u16string_view s);
std::u16string wideToUtf16(std::wstring_view s);

} // namespace JDF

template <>
struct std::hash<JDF::WString> {
    std::size_t operator()(const JDF::WString& s) const noexcept {
        return std::hash<std::u16string>()(s.str());
    }
};
