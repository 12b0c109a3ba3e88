#include "pdf/fonts/pdf_text_string.h"

#include <cstring>
#include <cwchar>
#include <string>

#include "base/code_page.h"
#include "pdf/fonts/font_encodings.h"

namespace {

bool hasMark(const unsigned char* bytes, int length) {
    return bytes && length >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF;
}

// The UTF-16BE bytes after the mark as wide text; surrogate pairs join, a lone surrogate becomes
// "?" and an odd trailing byte is dropped.
std::wstring decodeUtf16BE(const unsigned char* bytes, int length) {
    std::wstring out;
    const int units = (length - 2) / 2;
    for (int i = 0; i < units; ++i) {
        const unsigned u = (unsigned(bytes[2 + 2 * i]) << 8) | bytes[3 + 2 * i];
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units) {
            const unsigned v = (unsigned(bytes[4 + 2 * i]) << 8) | bytes[5 + 2 * i];
            if (v >= 0xDC00 && v <= 0xDFFF) {
                out += wchar_t(0x10000 + ((u - 0xD800) << 10) + (v - 0xDC00));
                ++i;
                continue;
            }
        }
        out += (u >= 0xD800 && u <= 0xDFFF) ? L'?' : wchar_t(u);
    }
    return out;
}

// Appends c as UTF-16BE; false when that would pass the limit.
bool putUtf16BE(wchar_t c, std::string& out, size_t limit) {
    unsigned long v = static_cast<unsigned long>(c);
    if (v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF))
        v = '?';
    std::string unit;
    auto put = [&unit](unsigned long u) {
        unit += char(u >> 8);
        unit += char(u & 0xFF);
    };
    if (v >= 0x10000) {
        put(0xD800 + ((v - 0x10000) >> 10));
        put(0xDC00 + ((v - 0x10000) & 0x3FF));
    } else {
        put(v);
    }
    if (out.size() + unit.size() > limit)
        return false;
    out += unit;
    return true;
}

// The mark, the text as UTF-16BE as far as it fits and two zero bytes.
int writeUtf16BE(const wchar_t* text, size_t length, unsigned char* out, size_t capacity) {
    if (!out || capacity < 4) {
        if (out && capacity > 0)
            out[0] = 0;
        return 0;
    }
    std::string bytes = "\xFE\xFF";
    for (size_t i = 0; i < length; ++i)
        if (!putUtf16BE(text[i], bytes, capacity - 2))
            break;
    memcpy(out, bytes.data(), bytes.size());
    out[bytes.size()] = 0;
    out[bytes.size() + 1] = 0;
    return int(bytes.size());
}

} // namespace

int pdfStringToNarrow(const unsigned char* bytes, int length, char* out, int capacity) {
    if (!out || capacity <= 0)
        return 0;
    out[0] = 0;
    if (!bytes || length <= 0)
        return 0;
    if (!hasMark(bytes, length)) {
        const int n = length < capacity - 1 ? length : capacity - 1;
        memcpy(out, bytes, size_t(n));
        out[n] = 0;
        return n;
    }
    std::string narrow;
    StringAssignWide(narrow, decodeUtf16BE(bytes, length));
    size_t n = narrow.size() < size_t(capacity - 1) ? narrow.size() : size_t(capacity - 1);
    // Never end inside a UTF-8 sequence.
    if (n < narrow.size())
        while (n > 0 && (static_cast<unsigned char>(narrow[n]) & 0xC0) == 0x80)
            --n;
    memcpy(out, narrow.data(), n);
    out[n] = 0;
    return int(n);
}

int pdfStringToWide(const unsigned char* bytes, int length, wchar_t* out, int capacity) {
    if (!out || capacity <= 0)
        return 0;
    out[0] = 0;
    if (!bytes || length <= 0)
        return 0;
    std::wstring wide;
    if (hasMark(bytes, length)) {
        wide = decodeUtf16BE(bytes, length);
        for (wchar_t& c : wide)
            if (c < 32)
                c = L' ';
    } else {
        bool plain = true;
        for (int i = 0; i < length && plain; ++i)
            plain = bytes[i] >= 32 && bytes[i] <= 127;
        if (plain) {
            wide.assign(bytes, bytes + length);
        } else {
            FontEncodings& tables = initFontEncodings();
            if (!tables.pdfDocToWinAnsi)
                tables.makeCodeMap();
            for (int i = 0; i < length; ++i) {
                const uint16_t u = tables.codeToUnicode(tables.pdfDocToWinAnsi[bytes[i]]);
                wide += u < 32 ? L' ' : wchar_t(u);
            }
        }
    }
    const size_t n = wide.size() < size_t(capacity - 1) ? wide.size() : size_t(capacity - 1);
    wmemcpy(out, wide.data(), n);
    out[n] = 0;
    return int(n);
}

int narrowToUTF16BE(const char* text, unsigned char* out, size_t capacity) {
    if (!out)
        return 0;
    std::wstring wide;
    if (text)
        WStringAssignMultiByte(wide, text);
    return writeUtf16BE(wide.data(), wide.size(), out, capacity);
}

int wideToPDFString(const wchar_t* text, int length, unsigned char* out, size_t capacity) {
    if (!out || capacity == 0)
        return 0;
    out[0] = 0;
    if (!text || length <= 0)
        return 0;
    bool plain = true;
    for (int i = 0; i < length && plain; ++i)
        plain = text[i] >= 32 && text[i] <= 127;
    if (!plain)
        return writeUtf16BE(text, size_t(length), out, capacity);
    const size_t n = size_t(length) < capacity - 1 ? size_t(length) : capacity - 1;
    for (size_t i = 0; i < n; ++i)
        out[i] = static_cast<unsigned char>(text[i]);
    out[n] = 0;
    return int(n);
}
