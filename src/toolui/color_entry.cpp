// The colour entry's list copy and the wide-text append.
#include "toolui/color_entry.h"

#include <string_view>

#include "base/code_page.h"
#include "marks/mark_color.h"
#include "toolui/wide_text_append.h"

ColorEntry* CopyColorEntries(const ColorEntry* first, const ColorEntry* last,
                             ColorEntry* destination) {
    for (; first != last; ++first, ++destination)
        *destination = *first;
    return destination;
}

std::wstring ColorEntryName(const char* bytes) {
    std::wstring out;
    for (const char* p = bytes; p && *p; ++p)
        out += wchar_t(static_cast<unsigned char>(*p));
    return out;
}

std::string ColorEntryBytes(const std::wstring& name) {
    std::string out;
    out.reserve(name.size());
    for (wchar_t c : name)
        out += c >= 0 && c < 0x100 ? char(static_cast<unsigned char>(c)) : '?';
    return out;
}

ColorEntry ColorEntryOf(const MarkColor& colour, bool markFlag) {
    ColorEntry e;
    e.name = ColorEntryName(colour.GetName());
    e.cyan = colour.cyan();
    e.magenta = colour.magenta();
    e.yellow = colour.yellow();
    e.black = colour.black();
    e.tint = colour.tint();
    e.markFlag = markFlag;
    return e;
}

std::wstring& IntToWString(std::wstring& text, int code) {
    const char narrow[2] = {static_cast<char>(code), 0};
    std::wstring wide;
    if (static_cast<unsigned char>(narrow[0]) < 0x80) {
        WStringAssignMultiByte(wide, std::string_view(narrow, 1));
    } else {
        // A lone byte above 127 is no UTF-8 character: it is read in the ANSI code page, as
        // the host's narrow texts of such characters are.
        wide = languageToWide(-1, std::string_view(narrow, 1));
    }
    text += wide;
    return text;
}
