/*
 * Holds wide text and evaluates the format part of a placeholder. applyFormat first asks whether
 * the value is a PDF date: a date with an "@" pattern goes to formatDateTime, another date is
 * turned into its default text and then passed to applyPlainFormat, and other values go there
 * directly. applyPlainFormat picks the rule from the characters next to the colon and next to the
 * closing bracket. A null result means that no rule applied, and the caller falls back to the
 * unformatted text.
 */
#include "base/obj_wstring.h"

#include "base/text_convert.h"

#include <cwctype>

namespace {

bool isDigit(wchar_t c) {
    return c >= L'0' && c <= L'9';
}

// Leading decimal number of s from pos; advances pos.
int64_t readNumber(std::wstring_view s, size_t& pos) {
    int64_t v = 0;
    while (pos < s.size() && isDigit(s[pos])) {
        // Stops accumulating once v has nine digits, so it stays at or below 999999999 and cannot
        // overflow. Further digits are still skipped, which leaves pos behind the whole number.
        if (v < 100000000)
            v = v * 10 + (s[pos] - L'0');
        ++pos;
    }
    return v;
}

ObjRef<ObjWString> make(std::wstring_view s) {
    return ObjRef<ObjWString>::adopt(new ObjWString(s));
}

// Steps 3 to 5 of the format rules on value v.
ObjRef<ObjWString> applyPlainFormat(std::wstring_view p, size_t i, std::wstring_view v) {
    if (i >= p.size() || p[i] != L':' || p.back() != L']')
        return {};
    const wchar_t d = i + 1 < p.size() ? p[i + 1] : 0;
    // Refuses a date pattern, which has no meaning for plain text, and the empty format ":]".
    if (d == L'@' || i + 1 >= p.size() - 1)
        return {};
    const size_t close = p.size() - 1; // index of ']'

    // Substring form ":(S x L)".
    if (d == L'(' && p[close - 1] == L')' && close + 1 - i >= 7) {
        std::wstring_view inner = p.substr(i + 2, close - 1 - (i + 2));
        size_t pos = 0;
        size_t start;
        if (!inner.empty() && isDigit(inner[0])) {
            // A number is the count of leading units to skip. Any other character starts the
            // result just after its first occurrence in the value, or at 0 when it is absent.
            start = size_t(readNumber(inner, pos));
        } else {
            size_t f = inner.empty() ? std::wstring_view::npos : v.find(inner[0]);
            start = f == std::wstring_view::npos ? 0 : f + 1;
            pos = 1;
        }
        // A start at or past the end keeps the whole value instead of giving an empty text.
        std::wstring_view w = start < v.size() ? v.substr(start) : v;
        if (pos >= inner.size())
            return make(w);
        const wchar_t x = inner[pos++];
        std::wstring_view l = inner.substr(pos);
        size_t count;
        if (!l.empty() && isDigit(l[0])) {
            size_t q = 0;
            count = size_t(readNumber(l, q));
        } else if (l.empty()) {
            return make(w);
        } else if (x == L';') {
            size_t f = w.find(l[0]);
            count = f == std::wstring_view::npos ? w.size() : f;
        } else {
            size_t f = std::wstring_view::npos;
            // With another separator, L says what to drop from the end. A character cuts at its
            // last occurrence, so "(0-.)" turns file.tar.gz into file.tar. Index 0 is not tested,
            // so this cut leaves at least one unit.
            for (size_t k = w.size(); k-- > 1;)
                if (w[k] == l[0]) {
                    f = k;
                    break;
                }
            count = f == std::wstring_view::npos ? 0 : w.size() - f;
        }
        // Also covers dropping as many units as there are, which returns w whole and not empty.
        if (count >= w.size())
            return make(w);
        return make(x == L';' ? w.substr(0, count) : w.substr(0, w.size() - count));
    }

    const wchar_t last = p[close - 1];
    const wchar_t before = close - 1 > i + 1 ? p[close - 2] : 0;
    // A fixed width of one or two digits. ":5" pads 42 to 00042, ":3" cuts 12345678 to 123, and
    // ":-3" takes its end, 678.
    if (isDigit(last)) {
        size_t n = size_t(last - L'0');
        if (isDigit(before) && close - 2 > i)
            n = size_t(before - L'0') * 10 + n;
        if (v.size() < n)
            return make(std::wstring(n - v.size(), L'0') + std::wstring(v));
        return make(d == L'-' ? v.substr(v.size() - n) : v.substr(0, n));
    }
    // "#" keeps the leading digits and "-#" the trailing ones, so ":-#" turns AB12 into 12.
    // Without such digits the result is null.
    if (last == L'#') {
        if (d == L'-') {
            size_t k = v.size();
            while (k > 0 && isDigit(v[k - 1]))
                --k;
            return k == v.size() ? ObjRef<ObjWString>() : make(v.substr(k));
        }
        size_t k = 0;
        while (k < v.size() && isDigit(v[k]))
            ++k;
        return k == 0 ? ObjRef<ObjWString>() : make(v.substr(0, k));
    }
    // "*" drops the trailing digits and "-*" the leading ones, so ":*" turns AB12 into AB. A value
    // of digits alone gives null, not an empty text.
    if (last == L'*') {
        if (d == L'-') {
            size_t k = 0;
            while (k < v.size() && isDigit(v[k]))
                ++k;
            return k == v.size() ? ObjRef<ObjWString>() : make(v.substr(k));
        }
        size_t k = v.size();
        while (k > 0 && isDigit(v[k - 1]))
            --k;
        return k == 0 ? ObjRef<ObjWString>() : make(v.substr(0, k));
    }
    return {};
}

} // namespace

ObjWString::ObjWString(const wchar_t* units, int32_t n) {
    if (units && n > 0)
        text.assign(units, size_t(n));
}

ObjWString::ObjWString(wchar_t unit, int32_t n) {
    if (n > 0)
        text.assign(size_t(n), unit);
}

ObjWString::ObjWString(const char* ansi) {
    setAnsi(ansi);
}

ObjWString::ObjWString(const char* narrow, int32_t bytes) {
    if (!narrow || bytes <= 0)
        return;
    const std::string_view in(narrow, size_t(bytes));
    std::wstring wide = utf8ToWide(in);
    // The decoder replaces what it cannot read; only a text that converts back to the same
    // bytes was UTF-8.
    if (wideToUtf8(wide) == in)
        text = std::move(wide);
}

void ObjWString::setAnsi(const char* ansi) {
    text = ansi ? ansiToWide(ansi) : std::wstring();
}

void ObjWString::appendAnsi(const char* ansi) {
    if (ansi)
        text += ansiToWide(ansi);
}

int32_t ObjWString::findLastOf(const wchar_t* set, int32_t count) const {
    if (!set || count <= 0)
        return -1;
    for (size_t k = text.size(); k-- > 0;)
        for (int32_t j = 0; j < count; ++j)
            if (text[k] == set[j])
                return int32_t(k);
    return -1;
}

int32_t ObjWString::indexOf(wchar_t unit) const {
    size_t f = text.find(unit);
    return f == std::wstring::npos ? int32_t(text.size()) : int32_t(f);
}

void ObjWString::truncateEnd(int32_t k) {
    if (k > 0 && size_t(k) <= text.size())
        text.resize(text.size() - size_t(k));
}

ObjRef<ObjWString> ObjWString::applyFormat(std::wstring_view p, int32_t index,
                                           std::wstring_view v) {
    if (index < 0 || size_t(index) >= p.size())
        return {};
    const size_t i = size_t(index);
    const wchar_t c = p[i];
    const wchar_t d = i + 1 < p.size() ? p[i + 1] : 0;
    if (c == L':' && d == L'@' && isPdfDate(v)) {
        // The pattern lies between "@" and the closing bracket: in "$[Date:@yyyy]" with index 6 it
        // is yyyy. An empty one selects the default form.
        size_t end = p.back() == L']' ? p.size() - 1 : p.size();
        return formatDateTime(v, end > i + 2 ? p.substr(i + 2, end - (i + 2)) : L"");
    }
    if (isPdfDate(v)) {
        ObjRef<ObjWString> date = formatDateTime(v, L"");
        ObjRef<ObjWString> r = applyPlainFormat(p, i, date->text);
        // Falls back to the formatted date, so that the raw "D:" value does not show when no plain
        // rule fits.
        return r ? r : date;
    }
    return applyPlainFormat(p, i, v);
}
