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

const char* substituteFontName(const char* name) {
    if (!name)
        return nullptr;
    // Metric-compatible or same-script fonts of Debian's fonts-liberation and fonts-thai-tlwg.
    if (!std::strcmp(name, "Arial"))
        return "LiberationSans";
    if (!std::strcmp(name, "Leelawadee"))
        return "Loma";
    return nullptr;
}
