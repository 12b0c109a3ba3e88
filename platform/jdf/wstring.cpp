#include "jdf/wstring.h"

#include "jdf/exception.h"

#include <charconv>
#include <cmath>

#include <ostream>

namespace JDF {

const WString WString::emptyStr;

namespace {

constexpr char32_t kReplacement = 0xFFFD;

char16_t asciiLower(char16_t c) {
    return (c >= u'A' && c <= u'Z') ? c + 32 : c;
}
char16_t asciiUpper(char16_t c) {
    return (c >= u'a' && c <= u'z') ? c - 32 : c;
}

bool isSpace(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\f' || c == u'\v';
}

void appendUtf16(std::u16string& out, char32_t cp) {
    if (cp >= 0xD800 && cp <= 0xDFFF)
        cp = kReplacement;
    if (cp < 0x10000) {
        out += static_cast<char16_t>(cp);
    } else if (cp <= 0x10FFFF) {
        cp -= 0x10000;
        out += static_cast<char16_t>(0xD800 + (cp >> 10));
        out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
        out += static_cast<char16_t>(kReplacement);
    }
}

void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Decodes one code point from UTF-16; unpaired surrogates become U+FFFD.
char32_t nextUtf16(std::u16string_view s, std::size_t& i) {
    char16_t c = s[i++];
    if (c >= 0xD800 && c <= 0xDBFF) {
        if (i < s.size() && s[i] >= 0xDC00 && s[i] <= 0xDFFF) {
            char32_t lo = s[i++];
            return 0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (lo - 0xDC00);
        }
        return kReplacement;
    }
    if (c >= 0xDC00 && c <= 0xDFFF)
        return kReplacement;
    return c;
}

} // namespace

std::u16string utf8ToUtf16(std::string_view in) {
    std::u16string out;
    out.reserve(in.size());
    std::size_t i = 0;
    while (i < in.size()) {
        unsigned char b = static_cast<unsigned char>(in[i]);
        if (b < 0x80) {
            out += static_cast<char16_t>(b);
            ++i;
            continue;
        }
        int extra = 0;
        char32_t cp = 0;
        char32_t minimum = 0;
        if ((b & 0xE0) == 0xC0) {
            extra = 1;
            cp = b & 0x1F;
            minimum = 0x80;
        } else if ((b & 0xF0) == 0xE0) {
            extra = 2;
            cp = b & 0x0F;
            minimum = 0x800;
        } else if ((b & 0xF8) == 0xF0) {
            extra = 3;
            cp = b & 0x07;
            minimum = 0x10000;
        } else {
            appendUtf16(out, kReplacement);
            ++i;
            continue;
        }
        std::size_t j = i + 1;
        bool ok = true;
        for (int k = 0; k < extra; ++k, ++j) {
            if (j >= in.size() || (static_cast<unsigned char>(in[j]) & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            cp = (cp << 6) | (static_cast<unsigned char>(in[j]) & 0x3F);
        }
        if (!ok || cp < minimum || cp > 0x10FFFF) {
            appendUtf16(out, kReplacement);
            i = ok ? j : std::max(j, i + 1);
            continue;
        }
        appendUtf16(out, cp);
        i = j;
    }
    return out;
}

std::string utf16ToUtf8(std::u16string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();)
        appendUtf8(out, nextUtf16(s, i));
    return out;
}

std::wstring utf16ToWide(std::u16string_view s) {
    std::wstring out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();)
        out += static_cast<wchar_t>(nextUtf16(s, i));
    return out;
}

std::u16string wideToUtf16(std::wstring_view s) {
    std::u16string out;
    out.reserve(s.size());
    for (wchar_t c : s)
        appendUtf16(out, static_cast<char32_t>(c));
    return out;
}

WString::WString(const char* utf8) : s_(utf8 ? utf8ToUtf16(utf8) : std::u16string()) {}
WString::WString(const std::string& utf8) : s_(utf8ToUtf16(utf8)) {}
WString::WString(const wchar_t* s) : s_(s ? wideToUtf16(s) : std::u16string()) {}
WString::WString(const std::wstring& s) : s_(wideToUtf16(s)) {}

WString WString::fromUTF8(std::string_view utf8) {
    return WString(utf8ToUtf16(utf8));
}

WString WString::fromBytes(const void* data, size_type n) {
    std::u16string s(n, u'\0');
    const auto* p = static_cast<const unsigned char*>(data);
    for (size_type i = 0; i < n; ++i)
        s[i] = p[i];
    return WString(std::move(s));
}

WString WString::valueOf(long long v) {
    return WString(std::to_string(v));
}

void WString::appendNumber(std::u16string& out, double v) {
    if (v == 0) {
        out += u'0';
        return;
    }
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr); // ASCII: one code unit per char
}

WString WString::valueOf(double v) {
    std::u16string out;
    appendNumber(out, v);
    return WString(std::move(out));
}

bool WString::parseNumber(std::u16string_view text, double& v) {
    // Numbers are ASCII; anything else is no number. Long texts (no number has 64 characters
    // but hostile ones) are refused the same way.
    char buf[64] = {};
    std::size_t n = 0;
    for (char16_t c : text) {
        if (c > 0x7F || n == sizeof buf)
            return false;
        buf[n++] = static_cast<char>(c);
    }
    const char* b = buf;
    const char* e = buf + n;
    if (b != e && *b == '+')
        ++b;
    auto r = std::from_chars(b, e, v);
    return b != e && r.ec == std::errc() && r.ptr == e && std::isfinite(v);
}

double WString::toDouble() const {
    const WString t = trim();
    double v = 0;
    if (!parseNumber(t.str(), v))
        throw IllegalArgumentException("not a number: \"" + *this + "\"", *this);
    return v;
}

int WString::toIntegerStrict() const {
    std::string t = trim().getUTF8();
    const char* b = t.c_str();
    const char* e = b + t.size();
    if (b != e && *b == '+')
        ++b;
    int v = 0;
    auto r = std::from_chars(b, e, v);
    if (b == e || r.ec != std::errc() || r.ptr != e)
        throw IllegalArgumentException("not an integer: \"" + *this + "\"", *this);
    return v;
}

WString WString::escape(const WString& toEscape, char16_t escapeChar, int radix, int minDigits,
                        int lowest, int highest) const {
    static const char digits[] = "0123456789ABCDEF";
    if (radix != 8 && radix != 10 && radix != 16)
        throw IllegalArgumentException("escape radix must be 8, 10 or 16");
    std::u16string out;
    out.reserve(s_.size());
    for (char16_t c : s_) {
        if (c >= lowest && c <= highest && toEscape.s_.find(c) == npos) {
            out += c;
            continue;
        }
        char tmp[24];
        int n = 0;
        unsigned v = c;
        do {
            tmp[n++] = digits[v % static_cast<unsigned>(radix)];
            v /= static_cast<unsigned>(radix);
        } while (v);
        while (n < minDigits && n < 20)
            tmp[n++] = '0';
        out += escapeChar;
        while (n)
            out += static_cast<char16_t>(tmp[--n]);
    }
    return WString(std::move(out));
}

WString WString::unEscape(char16_t escapeChar, int digits) const {
    auto hex = [](char16_t c) -> int {
        if (c >= u'0' && c <= u'9')
            return c - u'0';
        if (c >= u'a' && c <= u'f')
            return c - u'a' + 10;
        if (c >= u'A' && c <= u'F')
            return c - u'A' + 10;
        return -1;
    };
    std::u16string out;
    out.reserve(s_.size());
    for (size_type i = 0; i < s_.size(); ++i) {
        if (s_[i] != escapeChar) {
            out += s_[i];
            continue;
        }
        if (i + 1 < s_.size() && s_[i + 1] == escapeChar) {
            out += escapeChar;
            ++i;
            continue;
        }
        int v = 0;
        bool ok = digits > 0;
        for (int k = 1; ok && k <= digits; ++k) {
            int d = i + k < s_.size() ? hex(s_[i + k]) : -1;
            ok = d >= 0;
            v = v * 16 + d;
        }
        if (!ok) {
            out += s_[i];
            continue;
        }
        out += static_cast<char16_t>(v);
        i += static_cast<size_type>(digits);
    }
    return WString(std::move(out));
}

std::string WString::getUTF8() const {
    return utf16ToUtf8(s_);
}
std::wstring WString::getWide() const {
    return utf16ToWide(s_);
}

std::string WString::getBytes() const {
    std::string out(s_.size(), '\0');
    for (size_type i = 0; i < s_.size(); ++i)
        out[i] = s_[i] <= 0xFF ? static_cast<char>(s_[i]) : '?';
    return out;
}

int WString::compareToIgnoreCase(const WString& o) const {
    size_type n = std::min(s_.size(), o.s_.size());
    for (size_type i = 0; i < n; ++i) {
        char16_t a = asciiLower(s_[i]);
        char16_t b = asciiLower(o.s_[i]);
        if (a != b)
            return a < b ? -1 : 1;
    }
    if (s_.size() == o.s_.size())
        return 0;
    return s_.size() < o.s_.size() ? -1 : 1;
}

bool WString::startsWith(const WString& p) const {
    return s_.size() >= p.s_.size() && s_.compare(0, p.s_.size(), p.s_) == 0;
}

bool WString::endsWith(const WString& p) const {
    return s_.size() >= p.s_.size() && s_.compare(s_.size() - p.s_.size(), p.s_.size(), p.s_) == 0;
}

long WString::indexOf(const WString& what, size_type from) const {
    size_type p = s_.find(what.s_, from);
    return p == npos ? -1 : static_cast<long>(p);
}

long WString::indexOf(char16_t c, size_type from) const {
    size_type p = s_.find(c, from);
    return p == npos ? -1 : static_cast<long>(p);
}

long WString::lastIndexOf(char16_t c) const {
    size_type p = s_.rfind(c);
    return p == npos ? -1 : static_cast<long>(p);
}

WString WString::substring(size_type begin, size_type end) const {
    if (begin >= s_.size())
        return WString();
    if (end == npos || end > s_.size())
        end = s_.size();
    if (end <= begin)
        return WString();
    return WString(s_.substr(begin, end - begin));
}

WString WString::rightStr(size_type n) const {
    return n >= s_.size() ? *this : WString(s_.substr(s_.size() - n));
}

WString WString::toLowerCase() const {
    std::u16string r(s_);
    for (auto& c : r)
        c = asciiLower(c);
    return WString(std::move(r));
}

WString WString::toUpperCase() const {
    std::u16string r(s_);
    for (auto& c : r)
        c = asciiUpper(c);
    return WString(std::move(r));
}

WString WString::trim() const {
    size_type b = 0;
    size_type e = s_.size();
    while (b < e && isSpace(s_[b]))
        ++b;
    while (e > b && isSpace(s_[e - 1]))
        --e;
    return WString(s_.substr(b, e - b));
}

std::vector<WString> WString::tokenize(const WString& separators) const {
    std::vector<WString> out;
    size_type i = 0;
    while (i < s_.size()) {
        i = s_.find_first_not_of(separators.s_, i);
        if (i == npos)
            break;
        size_type e = s_.find_first_of(separators.s_, i);
        if (e == npos)
            e = s_.size();
        out.emplace_back();
        out.back().str().assign(s_, i, e - i);
        i = e;
    }
    return out;
}

long long WString::toLongLong() const {
    size_type i = 0;
    while (i < s_.size() && isSpace(s_[i]))
        ++i;
    bool neg = false;
    if (i < s_.size() && (s_[i] == u'+' || s_[i] == u'-')) {
        neg = s_[i] == u'-';
        ++i;
    }
    // Saturates instead of overflowing, so a huge value stays huge and positive.
    constexpr long long kMax = 0x7FFFFFFFFFFFFFFFLL;
    long long v = 0;
    for (; i < s_.size() && s_[i] >= u'0' && s_[i] <= u'9'; ++i) {
        int d = s_[i] - u'0';
        if (v > (kMax - d) / 10) {
            v = kMax;
            while (i < s_.size() && s_[i] >= u'0' && s_[i] <= u'9')
                ++i;
            break;
        }
        v = v * 10 + d;
    }
    return neg ? -v : v;
}

std::ostream& operator<<(std::ostream& os, const WString& s) {
    return os << s.getUTF8();
}
std::wostream& operator<<(std::wostream& os, const WString& s) {
    return os << s.getWide();
}

} // namespace JDF
