// Font-name helpers shared by the font resource's readers and writers.
#pragma once

#include <cstring>
#include <memory>
#include <string_view>

namespace fontnames {

// An owned NUL-terminated copy.
inline std::unique_ptr<char[]> copyText(std::string_view text) {
    auto out = std::make_unique<char[]>(text.size() + 1);
    std::memcpy(out.get(), text.data(), text.size());
    out[text.size()] = 0;
    return out;
}

// A name longer than 7 characters with '+' at index 6 carries a subset tag.
inline bool hasSubsetTag(std::string_view name) {
    return name.size() > 7 && name[6] == '+';
}

// 1 to 14 for the standard 14 font names (byte for byte, in the order Courier, Helvetica,
// Times, Symbol, ZapfDingbats), 0 for any other name.
inline int standardFontIndex(std::string_view name) {
    static const char* const kStandard14[] = {
        "Courier",     "Courier-Bold",   "Courier-Oblique",   "Courier-BoldOblique",
        "Helvetica",   "Helvetica-Bold", "Helvetica-Oblique", "Helvetica-BoldOblique",
        "Times-Roman", "Times-Bold",     "Times-Italic",      "Times-BoldItalic",
        "Symbol",      "ZapfDingbats"};
    for (int i = 0; i < 14; ++i)
        if (name == kStandard14[i])
            return i + 1;
    return 0;
}

inline bool isStandardName(std::string_view name) {
    return standardFontIndex(name) != 0;
}

} // namespace fontnames
