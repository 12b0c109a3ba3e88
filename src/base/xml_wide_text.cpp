/*
 * Converts between one wchar_t per character and UTF-16 units, in both directions by the same
 * surrogate arithmetic.
 */
#include "base/xml_wide_text.h"

std::u16string WideToXMLText(const std::wstring& text) {
    std::u16string out;
    out.reserve(text.size());
    for (wchar_t w : text) {
        auto cp = static_cast<char32_t>(w);
        if (cp >= 0x10000 && cp <= 0x10FFFF) {
            // U+1F600 less 0x10000 is 0xF600: its upper bits give 0xD83D, its lower ten bits
            // 0xDE00.
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return out;
}

std::wstring XMLTextToWide(const XMLCh* text) {
    std::wstring out;
    if (!text)
        return out;
    for (; *text; ++text) {
        const char16_t u = *text;
        // text[1] can be read because text[0] is not the terminator. A surrogate without its
        // partner goes through unchanged as one character.
        if (u >= 0xD800 && u <= 0xDBFF && text[1] >= 0xDC00 && text[1] <= 0xDFFF) {
            const char32_t cp = 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) +
                                (static_cast<char32_t>(text[1]) - 0xDC00);
            out.push_back(static_cast<wchar_t>(cp));
            ++text;
        } else {
            out.push_back(static_cast<wchar_t>(u));
        }
    }
    return out;
}
