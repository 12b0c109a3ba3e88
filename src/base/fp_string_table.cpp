// Text table: the language-file format (lines, continuations, escapes) and the lookups.
#include "base/fp_string_table.h"

#include <climits>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <cwchar>

#include "infra/hex_digit.h"

namespace {

// A value line: a CR at its end dropped, leading blanks and tabs dropped, trailing blanks kept.
std::string prepareValueLine(const std::string& line) {
    std::string v = line;
    if (!v.empty() && v.back() == '\r')
        v.pop_back();
    size_t i = 0;
    while (i < v.size() && (v[i] == ' ' || v[i] == '\t'))
        ++i;
    return v.substr(i);
}

// Length of a valid UTF-8 sequence at p (0 when there is none) and its code point.
size_t utf8Sequence(const unsigned char* p, size_t avail, char32_t& cp) {
    unsigned char b = p[0];
    size_t n = 0;
    if (b >= 0xC2 && b <= 0xDF) {
        n = 2;
        cp = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
        n = 3;
        cp = b & 0x0F;
    } else if (b >= 0xF0 && b <= 0xF4) {
        n = 4;
        cp = b & 0x07;
    } else {
        return 0;
    }
    if (avail < n)
        return 0;
    for (size_t i = 1; i < n; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (p[i] & 0x3F);
    }
    if ((n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
        (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return n;
}

// UTF-16 units to wide characters; a high and low surrogate in a row make one character.
std::wstring unitsToWide(const std::u16string& units) {
    std::wstring out;
    out.reserve(units.size());
    for (size_t i = 0; i < units.size(); ++i) {
        char16_t u = units[i];
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
            units[i + 1] <= 0xDFFF) {
            char32_t cp = 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) +
                          (static_cast<char32_t>(units[i + 1]) - 0xDC00);
            out.push_back(static_cast<wchar_t>(cp));
            ++i;
        } else {
            out.push_back(static_cast<wchar_t>(u));
        }
    }
    return out;
}

void pushCodePoint(std::u16string& units, char32_t cp) {
    if (cp >= 0x10000) {
        cp -= 0x10000;
        units.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
        units.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
        units.push_back(static_cast<char16_t>(cp));
    }
}

} // namespace

bool FPStringTable::ReadLine(FILE* file, std::string& line, size_t maxLen) {
    line.clear();
    int c = getc(file);
    if (c == EOF)
        return false;
    while (c != EOF && c != '\n') {
        if (line.size() < maxLen)
            line.push_back(static_cast<char>(c));
        c = getc(file);
    }
    if (c == '\n' && !line.empty() && line.back() == '\r' && line.size() <= maxLen)
        line.pop_back();
    return true;
}

const char* setCharTypeLocaleForLanguage(int langIndex) {
    // Windows code-page locales "enu", "deu", ... become UTF-8 locales: narrow texts are UTF-8.
    static const char* const kLocales[] = {
        "en_US.UTF-8", "de_DE.UTF-8", "es_ES.UTF-8", "fr_FR.UTF-8", "it_IT.UTF-8",
        "ja_JP.UTF-8", "zh_CN.UTF-8", "ko_KR.UTF-8", "pt_BR.UTF-8", "ru_RU.UTF-8",
        "th_TH.UTF-8", "ro_RO.UTF-8", "hu_HU.UTF-8"};
    if (langIndex < 0 || langIndex > 12)
        return nullptr;
    if (const char* set = setlocale(LC_CTYPE, kLocales[langIndex]))
        return set;
    return setlocale(LC_CTYPE, "C.UTF-8");
}

FPStringTable::FPStringTable()
    : narrowBuf_(new char[kBufferSize]()), wideBuf_(new wchar_t[kBufferSize]()) {}

FPStringTable::~FPStringTable() {
    delete[] narrowBuf_;
    delete[] wideBuf_;
}

bool FPStringTable::Load(const char* path, int langIndex) {
    FILE* file = path ? fopen(path, "r") : nullptr;
    texts_.clear();
    langIndex_ = langIndex;
    setCharTypeLocaleForLanguage(langIndex);
    if (!file)
        return false;
    parse(file);
    fclose(file);
    return true;
}

void FPStringTable::parse(FILE* file) {
    std::string line;
    std::string next;
    while (ReadLine(file, line, kMaxLine)) {
        if (line.size() < 2 || line[0] == '#' || line[1] == '#')
            continue;
        size_t pos = 0;
        if (line[0] == '\r')
            pos = 1;
        while (pos < line.size() && line[pos] == '=')
            ++pos;
        size_t eq = line.find('=', pos);
        if (eq == std::string::npos || eq + 1 >= line.size())
            continue;
        std::string key = line.substr(pos, eq - pos);
        std::string value = prepareValueLine(line.substr(eq + 1));
        while (!value.empty() && value.back() == '\\') {
            value.pop_back();
            if (!ReadLine(file, next, kMaxLine))
                break;
            std::string piece = prepareValueLine(next);
            value += piece;
            if (piece.empty())
                break;
        }
        // The first entry of a key wins.
        texts_.emplace(std::move(key), DecodeValue(value));
    }
}

std::wstring FPStringTable::DecodeValue(const std::string& raw,
                                        const std::function<void(DecodeProblem)>& report) {
    auto tell = [&](DecodeProblem p) {
        if (report)
            report(p);
    };
    std::u16string units;
    const size_t n = raw.size();
    const auto* bytes = reinterpret_cast<const unsigned char*>(raw.data());
    size_t i = 0;
    while (i < n) {
        char c = raw[i];
        if (c != '\\') {
            if (bytes[i] < 0x80) {
                units.push_back(static_cast<char16_t>(bytes[i]));
                ++i;
                continue;
            }
            // Bytes of 0x80 and above: a UTF-8 sequence gives its character, a stray byte its
            // Latin-1 value.
            char32_t cp = 0;
            size_t len = utf8Sequence(bytes + i, n - i, cp);
            if (len == 0) {
                units.push_back(static_cast<char16_t>(bytes[i]));
                ++i;
            } else {
                pushCodePoint(units, cp);
                i += len;
            }
            continue;
        }
        if (i + 1 >= n) {
            tell(DecodeProblem::LoneBackslashAtEnd); // dropped
            break;
        }
        char e = raw[i + 1];
        if (e == 'n' || e == 'r' || e == 't') {
            units.push_back(e == 'n' ? u'\n' : e == 'r' ? u'\r' : u'\t');
            i += 2;
            continue;
        }
        if (e != 'u') {
            units.push_back(u'\\');
            units.push_back(static_cast<char16_t>(bytes[i + 1]));
            i += 2;
            continue;
        }
        size_t j = i + 1;
        while (j < n && raw[j] == 'u')
            ++j;
        if (n - j < 4) {
            tell(DecodeProblem::IncompleteUnicodeEscape);
            i = j; // too short: the escape is dropped, the digits stay as text
            continue;
        }
        int v = 0;
        bool hex = true;
        for (size_t k = j; k < j + 4; ++k) {
            const int d = hexDigitValue(static_cast<unsigned char>(raw[k]));
            hex = hex && d >= 0;
            v = v << 4 | (d & 15);
        }
        if (!hex) {
            tell(DecodeProblem::NonHexDigit);
            break; // a broken escape ends the text
        }
        units.push_back(static_cast<char16_t>(v));
        i = j + 4;
    }
    return unitsToWide(units);
}

std::wstring FPStringTable::Lookup(const char* key) {
    if (!key)
        key = "";
    // Keys longer than the field are cut; the lookup itself uses the whole key.
    strncpy(lastKey_, key, kLastKeySize - 1);
    lastKey_[kLastKeySize - 1] = 0;
    auto it = texts_.find(key);
    if (it == texts_.end())
        return L"X";
    return it->second;
}

const wchar_t* FPStringTable::GetWString(const char* key, Format format) {
    std::wstring text = Lookup(key);
    size_t len = std::min(text.size(), kBufferSize - 1);
    wmemcpy(wideBuf_, text.data(), len);
    wideBuf_[len] = 0;
    if (format == Format::WideArgs)
        WidenFormat();
    return wideBuf_;
}

const char* FPStringTable::GetString(const char* key) {
    std::wstring text = Lookup(key);
    if (convertProc) {
        narrowBuf_[0] = 0;
        convertProc(langIndex_, text.c_str(), 0, narrowBuf_, static_cast<int>(kBufferSize));
        narrowBuf_[kBufferSize - 1] = 0;
        return narrowBuf_;
    }
    size_t out = 0;
    char mb[MB_LEN_MAX];
    for (wchar_t w : text) {
        mbstate_t state{};
        size_t len = wcrtomb(mb, w, &state);
        if (len == static_cast<size_t>(-1)) {
            mb[0] = '?';
            len = 1;
        }
        if (out + len > kBufferSize - 1)
            break; // never split a character at the buffer's end
        memcpy(narrowBuf_ + out, mb, len);
        out += len;
    }
    narrowBuf_[out] = 0;
    return narrowBuf_;
}

void FPStringTable::WidenFormat() {
    size_t len = wcslen(wideBuf_);
    for (size_t i = len; i-- > 0;) {
        if (wideBuf_[i] != L'%' || wideBuf_[i + 1] != L's')
            continue;
        // The tail moves up by one; at the buffer's end its last character falls off.
        if (len + 1 > kBufferSize - 1)
            len = kBufferSize - 2;
        wmemmove(wideBuf_ + i + 2, wideBuf_ + i + 1, len - (i + 1));
        wideBuf_[i + 1] = L'l';
        ++len;
        wideBuf_[len] = 0;
    }
}
