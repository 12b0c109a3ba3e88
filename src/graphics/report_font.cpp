#include "graphics/report_font.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "base/object.h"
#include "graphics/obj_font.h"
#include "pdf/doc/report_page_writer.h"
#include "pdf/fonts/pdf_font.h"

bool prepareReportFont(PDFFont& font) {
    if (!font.valid)
        return false;
    ObjRef<ObjFont> glyphs = ObjRef<ObjFont>::adopt(new ObjFont(&font));
    // No font folder: a system font brings its program with it or has none.
    if (!glyphs->loadOutlines(nullptr, nullptr, MissingFonts::Silent, UnusableFonts::Silent))
        return false;
    if ((!glyphs->trueType() && !glyphs->store()) || font.isType0())
        return true;
    // Codes 128 to 255 are the code page's letters, named by the font's Differences. A code
    // whose glyph the program lacks keeps the host's width rather than taking .notdef's.
    int16_t widths[256];
    for (int code = 0; code < 256; ++code)
        widths[code] = int16_t(std::clamp(std::lround(font.widths[code]), -32768L, 32767L));
    for (int code = 128; code < 256; ++code) {
        const uint8_t byte = uint8_t(code);
        if (!glyphs->hasMissingGlyph(&byte, 1))
            widths[code] = int16_t(std::clamp(std::lround(glyphs->glyphAdvance(uint32_t(code))),
                                              -32768L, 32767L));
    }
    font.writeWidths(widths, 0, 255);
    return true;
}

void installReportFontPreparer() {
    setReportFontPreparer(prepareReportFont);
}
