#include "pdf/fonts/cjk_font_name.h"

#include <cstring>

const char* GetCJKFontName(int set) {
    switch (set) {
    case 0:
        return "Helvetica";
    case 1:
        return "AdobeSongStd-Light";
    case 2:
        return "KozMinPr6N-Regular";
    case 3:
        return "AdobeMyungjoStd-Medium";
    case 4:
        return "ArialUnicodeMS";
    case 5:
        return "AdobeMingStd-Light";
    case 6:
        return "Wingdings";
    case 15:
        return "Leelawadee";
    default:
        return "Arial";
    }
}

namespace {

// The style part of a name after its family ("", "-Bold", ",BoldItalic", "-ItalicMT" ...):
// 0 regular, 1 bold, 2 italic, 3 bold italic; -1 when the rest names another family.
int styleAfter(const char* rest) {
    if (!std::strcmp(rest, "") || !std::strcmp(rest, "MT"))
        return 0;
    if (*rest != '-' && *rest != ',')
        return -1;
    const bool bold = std::strstr(rest, "Bold") != nullptr;
    const bool italic = std::strstr(rest, "Italic") || std::strstr(rest, "Oblique");
    return (bold ? 1 : 0) + (italic ? 2 : 0);
}

} // namespace

const char* substituteFontName(const char* name) {
    if (!name)
        return nullptr;
    // Metric-compatible or same-script fonts of Debian's fonts-liberation, fonts-thai-tlwg and
    // fonts-urw-base35, in the style the name asks for.
    static const struct {
        const char* family;
        const char* stands[4]; // regular, bold, italic, bold italic
    } kStandIns[] = {
        {"Arial",
         {"LiberationSans", "LiberationSans-Bold", "LiberationSans-Italic",
          "LiberationSans-BoldItalic"}},
        {"Leelawadee", {"Loma", "Loma-Bold", "Loma-Oblique", "Loma-BoldOblique"}},
        {"Wingdings", {"D050000L", "D050000L", "D050000L", "D050000L"}},
    };
    for (const auto& s : kStandIns) {
        const size_t n = std::strlen(s.family);
        if (std::strncmp(name, s.family, n) != 0)
            continue;
        const int style = styleAfter(name + n);
        if (style >= 0)
            return s.stands[style];
    }
    return nullptr;
}
