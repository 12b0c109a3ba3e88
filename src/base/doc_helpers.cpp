#include "base/doc_helpers.h"

#include <cstring>
#include <string>

#include "base/code_page.h"

namespace {

bool isSlash(wchar_t c) {
    return c == L'/' || c == L'\\';
}

// "C:" at the start of the path.
bool hasDrive(const std::wstring& p) {
    return p.size() >= 2 && p[1] == L':' &&
           ((p[0] >= L'A' && p[0] <= L'Z') || (p[0] >= L'a' && p[0] <= L'z'));
}

bool isAbsolute(const std::wstring& p) {
    return (!p.empty() && isSlash(p[0])) || hasDrive(p);
}

// Index of the last separator before end (exclusive), or npos.
size_t lastSeparator(const std::wstring& p, size_t end) {
    for (size_t i = end; i-- > 0;) {
        if (isSlash(p[i]))
            return i;
        if (i == 1 && hasDrive(p))
            return i;
    }
    return std::wstring::npos;
}

bool copyText(const char* text, char* out, size_t capacity) {
    if (!out || capacity == 0)
        return false;
    const size_t n = text ? strlen(text) : 0;
    if (n >= capacity) {
        out[0] = 0;
        return false;
    }
    memcpy(out, text ? text : "", n + 1);
    return true;
}

bool putResult(const std::wstring& result, char* out, size_t capacity) {
    std::string narrow;
    StringAssignWide(narrow, result);
    if (narrow.empty() || narrow.size() >= capacity)
        return false;
    memcpy(out, narrow.c_str(), narrow.size() + 1);
    return true;
}

bool resolve(const char* basePath, const char* relativePath, char* out, size_t capacity) {
    if (!basePath || !relativePath || !out || capacity == 0)
        return false;
    std::wstring base, rel;
    WStringAssignMultiByte(base, basePath);
    WStringAssignMultiByte(rel, relativePath);
    if (base.empty() || rel.empty() || isAbsolute(rel))
        return false;
    size_t sep = lastSeparator(base, base.size());
    if (sep == std::wstring::npos)
        return false;
    size_t prefixEnd = sep + 1;
    size_t pos = 0;
    while (rel.size() - pos > 3 && rel[pos] == L'.' && rel[pos + 1] == L'.' &&
           isSlash(rel[pos + 2])) {
        pos += 3;
        sep = lastSeparator(base, prefixEnd - 1);
        if (sep == std::wstring::npos)
            return false;
        prefixEnd = sep + 1;
    }
    if (pos >= rel.size() || rel[pos] == L'.')
        return false;
    std::wstring result = base.substr(0, prefixEnd) + rel.substr(pos);
    for (wchar_t& c : result)
        if (c == L'\\')
            c = L'/';
    return putResult(result, out, capacity);
}

// The wide form of a path with "/" for every separator (a drive's colon included), or empty
// when the path is not UTF-8.
std::wstring normalised(const char* path) {
    std::wstring w;
    WStringAssignMultiByte(w, path);
    std::string back;
    StringAssignWide(back, w);
    if (back != path)
        return {};
    const bool drive = hasDrive(w);
    for (size_t i = 0; i < w.size(); ++i)
        if (w[i] == L'\\' || (drive && i == 1))
            w[i] = L'/';
    return w;
}

bool makeRelative(const char* fromPath, const char* toPath, char* out, size_t capacity) {
    if (!fromPath || !toPath || !out || capacity == 0)
        return false;
    const std::wstring from = normalised(fromPath);
    const std::wstring to = normalised(toPath);
    if (from.empty() || to.empty())
        return false;
    size_t j = 0;
    while (j < from.size() && j < to.size() && from[j] == to[j])
        ++j;
    while (j > 0 && from[j - 1] != L'/')
        --j;
    // Drive paths share at least the drive and its two slashes; rooted paths the root.
    const bool drive = from.size() >= 2 && from[1] == L'/' && fromPath[1] == ':';
    const size_t least = !drive && from[0] == L'/' ? 1 : 3;
    if (j < least)
        return false;
    std::wstring result;
    for (size_t i = j; i < from.size(); ++i)
        if (from[i] == L'/')
            result += L"../";
    result += to.substr(j);
    return putResult(result, out, capacity);
}

} // namespace

bool resolveRelativePath(const char* basePath, const char* relativePath, char* out,
                         size_t capacity) {
    if (resolve(basePath, relativePath, out, capacity))
        return true;
    copyText(relativePath, out, capacity);
    return false;
}

bool makeRelativePath(const char* fromPath, const char* toPath, char* out, size_t capacity) {
    if (makeRelative(fromPath, toPath, out, capacity))
        return true;
    copyText(toPath, out, capacity);
    return false;
}

int romanNumeral(int value, char* out, size_t capacity, NumeralCase letters) {
    if (!out || capacity == 0)
        return 0;
    out[0] = 0;
    if (value <= 0 || size_t(value / 1000) >= capacity)
        return 0;
    std::string s(size_t(value / 1000), 'M');
    int v = value % 1000;
    struct Digit {
        int unit;
        char one, five, ten;
    };
    static const Digit digits[] = {{100, 'C', 'D', 'M'}, {10, 'X', 'L', 'C'}, {1, 'I', 'V', 'X'}};
    for (const Digit& d : digits) {
        int n = v / d.unit;
        if (n == 9) {
            s += d.one;
            s += d.ten;
        } else if (n == 4) {
            s += d.one;
            s += d.five;
        } else {
            if (n >= 5) {
                s += d.five;
                n -= 5;
            }
            s.append(size_t(n), d.one);
        }
        v %= d.unit;
    }
    if (s.size() >= capacity)
        return 0;
    if (letters == NumeralCase::Lower)
        for (char& c : s)
            c = char(c - 'A' + 'a');
    memcpy(out, s.c_str(), s.size() + 1);
    return int(s.size());
}

void resolvePageRange(int pageCount, int currentPage, int mode, int* firstOut, int* lastOut,
                      int* stepOut, int first, int last) {
    auto clamp = [pageCount](int v) {
        if (v <= 0)
            return 0;
        return v >= pageCount ? pageCount - 1 : v;
    };
    first = clamp(first);
    last = clamp(last);
    int step = 1;
    if (mode == 0) {
        first = last = currentPage;
    } else if (mode == 2) {
        step = 2;
        if (first % 2 == 0)
            ++first;
    } else if (mode != 1) {
        step = 2;
        if (first % 2 != 0)
            ++first;
    }
    if (firstOut)
        *firstOut = first;
    if (lastOut)
        *lastOut = last;
    if (stepOut)
        *stepOut = step;
}
