/*
 * Builds two kinds of PDF font dictionary directly from Cos objects: one function fills in a
 * simple font and its descriptor that the caller already holds, the other creates a complete Type
 * 3 font from glyph names and content stream text.
 */
#include "graphics/support/simple_font_dict.h"

namespace graphicstest {

using namespace costest;

void describeSimpleFont(CosDoc doc, fonttest::FontDict& f) {
    f.put("Encoding", name(doc, "WinAnsiEncoding"))
        .put("FirstChar", integer(doc, 32))
        .put("LastChar", integer(doc, 126))
        .put("Widths", numbers(doc, {}));
    // The array goes into the font empty and is then fetched back to be filled in place, so this
    // lookup has to follow the put above.
    CosObj w = pdfDictGet(f.dict, "Widths");
    // Widths are indexed from FirstChar: code 32 lands at 0 and code 126 at 94, giving 95 entries.
    for (int i = 32; i <= 126; ++i)
        CosArrayPut(w, static_cast<ASTArraySize>(i - 32), integer(doc, 600));
    CosObj desc = f.descriptor();
    CosDictPutKeyString(desc, "Flags", integer(doc, 32));
    CosDictPutKeyString(desc, "FontBBox", numbers(doc, {-200, -300, 1200, 1000}));
    CosDictPutKeyString(desc, "FontName", name(doc, "EmbedMe"));
    CosDictPutKeyString(desc, "ItalicAngle", integer(doc, 0));
    CosDictPutKeyString(desc, "Ascent", integer(doc, 900));
    CosDictPutKeyString(desc, "Descent", integer(doc, -300));
    CosDictPutKeyString(desc, "CapHeight", integer(doc, 700));
    CosDictPutKeyString(desc, "StemV", integer(doc, 80));
}

CosObj type3Font(CosDoc c, double width,
                 const std::vector<std::pair<const char*, std::string>>& glyphs) {
    CosObj font = dict(c, true);
    CosDictPutKeyString(font, "Type", name(c, "Font"));
    CosDictPutKeyString(font, "Subtype", name(c, "Type3"));
    CosDictPutKeyString(font, "FontBBox", numbers(c, {0, 0, 1000, 1000}));
    // Scales glyph space by 1/1000, so a width of 500 advances 0.5 text space units.
    CosDictPutKeyString(font, "FontMatrix", numbers(c, {0.001, 0, 0, 0.001, 0, 0}));
    CosObj encoding = dict(c);
    // One slot more than there are glyphs, because Differences starts with the code that its first
    // name applies to.
    CosObj diffs = CosNewArray(c, false, ASInt32(glyphs.size() + 1));
    CosArrayPut(diffs, 0, integer(c, 65));
    CosObj widths = CosNewArray(c, false, ASInt32(glyphs.size()));
    CosObj procs = dict(c);
    for (size_t i = 0; i < glyphs.size(); ++i) {
        CosArrayPut(diffs, ASTArraySize(i + 1), name(c, glyphs[i].first));
        CosArrayPut(widths, ASTArraySize(i), real(c, width));
        // The name and width are already stored, so codes of later glyphs do not shift when a
        // procedure is left out.
        if (!glyphs[i].second.empty())
            CosDictPutKeyString(procs, glyphs[i].first, stream(c, glyphs[i].second, dict(c)));
    }
    CosDictPutKeyString(encoding, "Differences", diffs);
    CosDictPutKeyString(font, "Encoding", encoding);
    CosDictPutKeyString(font, "FirstChar", integer(c, 65));
    // Three glyphs give 67; an empty list gives 64, below FirstChar, with empty Widths.
    CosDictPutKeyString(font, "LastChar", integer(c, 64 + int(glyphs.size())));
    CosDictPutKeyString(font, "Widths", widths);
    CosDictPutKeyString(font, "CharProcs", procs);
    CosDictPutKeyString(font, "Resources", dict(c));
    return font;
}

} // namespace graphicstest
