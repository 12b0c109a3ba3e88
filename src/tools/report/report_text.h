// Report text: the narrow text the report writers build their lines from is UTF-8 in every
// report language, so a name keeps its letters whatever the report's own code page; the page
// writer shows each character in the report's font or in a fallback font that holds it.
#pragma once

#include <string>
#include <string_view>

#include "base/code_page.h"
#include "base/text_convert.h"

inline std::string reportTextOf(std::wstring_view wide) {
    return wideToUtf8(wide);
}

// Text that is no UTF-8 (a name of a document's own bytes) is read in the ANSI code page.
inline std::wstring wideOfReportText(std::string_view text) {
    return nameToWide(text);
}

// A note's text in the form PDF text strings take: Windows-1252 bytes (read as PDFDocEncoding)
// when it holds no other letter, else UTF-16 big-endian after its byte-order mark.
inline std::string noteTextOf(std::string_view text) {
    const std::wstring wide = wideOfReportText(text);
    if (countUnmappable(0, wide.c_str(), static_cast<int>(wide.size())) == 0)
        return wideToLanguage(0, wide);
    const std::u16string utf16 = wideToUtf16(wide);
    std::string out = "\xFE\xFF";
    for (char16_t c : utf16) {
        out.push_back(static_cast<char>(c >> 8));
        out.push_back(static_cast<char>(c & 0xFF));
    }
    return out;
}
