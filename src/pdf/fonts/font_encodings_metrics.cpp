// The metrics of the standard 14 fonts: width tables by encoding and font-descriptor values.
#include "pdf/fonts/font_encodings.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "pdf/fonts/font_tables_data.h"

namespace {

// Row of the width tables (Helvetica, Helvetica-Bold, Times-Roman, Times-Bold, Times-Italic,
// Times-BoldItalic), or -1 for the Courier family (600 everywhere).
int widthRow(const char* name) {
    std::string_view n = name ? name : "";
    if (!n.empty() && n[0] == 'C')
        return -1;
    if (!n.empty() && n[0] == 'H')
        return n == "Helvetica" || n == "Helvetica-Oblique" ? 0 : 1;
    if (n == "Times-Roman")
        return 2;
    if (n == "Times-Bold")
        return 3;
    if (n == "Times-Italic")
        return 4;
    return 5;
}

void fillWidths(const short* tables, const char* name, int16_t widths[256]) {
    int row = widthRow(name);
    for (int i = 0; i < 256; ++i)
        widths[i] = row < 0 ? int16_t{600} : static_cast<int16_t>(tables[row * 256 + i]);
}

// The family letter and the part of the name after the family prefix.
struct NameParts {
    char family = 0;
    bool isShort = false;
    std::string_view suffix;
};

NameParts partsOf(const char* name) {
    NameParts p;
    std::string_view n = name ? name : "";
    if (n.empty())
        return p;
    p.family = n[0];
    size_t prefix = p.family == 'C' ? 8 : p.family == 'H' ? 10 : p.family == 'T' ? 6 : 0;
    if (!prefix)
        return p;
    p.isShort = n.size() < prefix;
    if (!p.isShort)
        p.suffix = n.substr(prefix);
    return p;
}

} // namespace

void FontEncodings::getStandardWidths(const char* name, int16_t widths[256]) {
    fillWidths(fontdata::kWinAnsiWidths, name, widths);
}

void FontEncodings::getStandardMacRomanWidths(const char* name, int16_t widths[256]) {
    fillWidths(fontdata::kMacRomanWidths, name, widths);
}

void FontEncodings::getStandardMacExpertWidths(const char* name, int16_t widths[256]) {
    fillWidths(fontdata::kMacExpertWidths, name, widths);
}

void getSymbolWidths(int16_t widths[256]) {
    std::copy(fontdata::kSymbolWidths, fontdata::kSymbolWidths + 256, widths);
}

void getZapfDingbatsWidths(int16_t widths[256]) {
    std::copy(fontdata::kZapfDingbatsWidths, fontdata::kZapfDingbatsWidths + 256, widths);
}

bool FontEncodings::getStandardGlyphWidth(const char* name, const char* glyph, int16_t* width) {
    if (!glyph)
        return false;
    auto byName = [glyph](const char* entry) { return std::strcmp(entry, glyph) < 0; };
    const std::string_view font = name ? name : "";
    if (font == "Symbol" || font == "ZapfDingbats") {
        const bool symbol = font == "Symbol";
        const fontdata::GlyphWidth* table =
            symbol ? fontdata::kSymbolGlyphWidths : fontdata::kZapfDingbatsGlyphWidths;
        const fontdata::GlyphWidth* end =
            table +
            (symbol ? fontdata::kSymbolGlyphWidthsCount : fontdata::kZapfDingbatsGlyphWidthsCount);
        const fontdata::GlyphWidth* at =
            std::lower_bound(table, end, glyph, [&](const fontdata::GlyphWidth& e, const char*) {
                return byName(e.name);
            });
        if (at == end || std::strcmp(at->name, glyph) != 0)
            return false;
        *width = at->width;
        return true;
    }
    const fontdata::LatinGlyphWidths* end =
        fontdata::kLatinGlyphWidths + fontdata::kLatinGlyphCount;
    const fontdata::LatinGlyphWidths* at = std::lower_bound(
        fontdata::kLatinGlyphWidths, end, glyph,
        [&](const fontdata::LatinGlyphWidths& e, const char*) { return byName(e.name); });
    if (at == end || std::strcmp(at->name, glyph) != 0)
        return false;
    const int row = widthRow(name);
    *width = row < 0 ? int16_t{600} : at->widths[row];
    return true;
}

void FontEncodings::getStandardWidthsByNames(const char* name, const char* const* names,
                                             int16_t widths[256]) {
    const std::string_view font = name ? name : "";
    if (font == "Symbol" || font == "ZapfDingbats") {
        if (font == "Symbol")
            getSymbolWidths(widths);
        else
            getZapfDingbatsWidths(widths);
        for (int code = 0; code < 256; ++code) {
            int16_t width = 0;
            if (names[code])
                widths[code] = getStandardGlyphWidth(name, names[code], &width) ? width : 0;
        }
        return;
    }
    int16_t w[256], m[256], x[256];
    getStandardWidths(name, w);
    getStandardMacRomanWidths(name, m);
    getStandardMacExpertWidths(name, x);
    if (!standardNames)
        buildStandardEncoding();
    for (int code = 0; code < 256; ++code) {
        const char* glyph = names[code] ? names[code] : standardNames[code];
        int16_t width = w[0];
        if (glyph && !getStandardGlyphWidth(name, glyph, &width)) {
            // Names the metrics lack: their place in the encoding tables (expert glyphs
            // there take the font's own widths).
            const size_t len = std::strlen(glyph);
            if (int c = winAnsiCode(glyph, len))
                width = w[c];
            else if (int c2 = macRomanCode(glyph, len))
                width = m[c2];
            else if (int c3 = macExpertCode(glyph, len))
                width = x[c3];
        }
        widths[code] = width;
    }
}

void FontEncodings::getStandardVerticalMetrics(const char* name, int* ascent, int* descent,
                                               int* capHeight) {
    NameParts p = partsOf(name);
    int a = 0, d = 0, c = 0;
    if (p.family == 'C') {
        bool light = p.isShort || p.suffix == "Oblique";
        a = light ? 629 : 626;
        d = light ? -157 : -142;
        c = 562;
    } else if (p.family == 'H') {
        a = 718, d = -207, c = 718;
    } else if (p.family == 'T') {
        if (p.isShort || p.suffix == "Roman")
            a = 683, d = -217, c = 662;
        else if (p.suffix == "Bold")
            a = 676, d = -205, c = 676;
        else if (p.suffix == "Italic")
            a = 683, d = -205, c = 653;
        else
            a = 699, d = -205, c = 669;
    }
    *ascent = a;
    *descent = d;
    *capHeight = c;
}

void FontEncodings::getStandardFontBBox(const char* name, int box[4]) {
    NameParts p = partsOf(name);
    // left, bottom, right, top
    int b[4] = {-1, -143, 981, 820};
    auto set = [&](int l, int bo, int r, int t) { b[0] = l, b[1] = bo, b[2] = r, b[3] = t; };
    if (p.family == 'C') {
        if (p.isShort)
            set(-28, -250, 628, 805);
        else if (p.suffix == "Bold")
            set(-113, -250, 749, 801);
        else if (p.suffix == "Oblique")
            set(-28, -250, 742, 805);
        else
            set(-56, -250, 868, 801);
    } else if (p.family == 'H') {
        if (p.isShort)
            set(-166, -225, 1000, 931);
        else if (p.suffix == "Bold")
            set(-170, -228, 1003, 962);
        else if (p.suffix == "Oblique")
            set(-170, -225, 1116, 931);
        else
            set(-174, -228, 1114, 962);
    } else if (p.family == 'S') {
        set(-180, -293, 1090, 1010);
    } else if (p.family == 'T') {
        if (p.isShort || p.suffix == "Roman")
            set(-168, -218, 1000, 898);
        else if (p.suffix == "Bold")
            set(-168, -218, 1000, 935);
        else if (p.suffix == "Italic")
            set(-169, -217, 1010, 883);
        else
            set(-200, -218, 996, 921);
    }
    box[0] = b[0];
    box[1] = b[3];
    box[2] = b[2];
    box[3] = b[1];
}

int FontEncodings::getStandardFlags(const char* name) {
    NameParts p = partsOf(name);
    if (p.family == 'C')
        return p.isShort || p.suffix == "Bold" ? 51 : 115;
    if (p.family == 'H')
        return p.isShort || p.suffix == "Bold" ? 48 : 112;
    if (p.family == 'T')
        return p.isShort || p.suffix == "Roman" || p.suffix == "Bold" ? 50 : 114;
    return 20;
}

int FontEncodings::getStandardItalicAngle(const char* name) {
    std::string_view n = name ? name : "";
    if (n.empty())
        return 0;
    if ((n[0] == 'C' || n[0] == 'H') && n.find("Oblique") != std::string_view::npos)
        return -12;
    if (n[0] == 'T' && n.find("Italic") != std::string_view::npos)
        return -15;
    return 0;
}

void FontEncodings::getStandardStems(const char* name, int* stemV, int* stemH) {
    NameParts p = partsOf(name);
    int v = 100, h = 100;
    if (p.family == 'C') {
        bool light = p.isShort || p.suffix == "Oblique";
        v = light ? 51 : 106;
        h = light ? 51 : 84;
    } else if (p.family == 'H') {
        v = h = p.isShort || p.suffix == "Oblique" ? 88 : 140;
    } else if (p.family == 'S') {
        v = 95, h = 92;
    } else if (p.family == 'T') {
        if (p.isShort || p.suffix == "Roman")
            v = h = 84;
        else if (p.suffix == "Bold")
            v = h = 139;
        else if (p.suffix == "Italic")
            v = h = 76;
        else
            v = h = 121;
    }
    *stemV = v;
    if (stemH)
        *stemH = h;
}
