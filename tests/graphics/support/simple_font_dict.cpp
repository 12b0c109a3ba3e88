#include "graphics/support/simple_font_dict.h"

namespace graphicstest {

using namespace costest;

void describeSimpleFont(CosDoc doc, fonttest::FontDict& f) {
    f.put("Encoding", name(doc, "WinAnsiEncoding"))
        .put("FirstChar", integer(doc, 32))
        .put("LastChar", integer(doc, 126))
        .put("Widths", numbers(doc, {}));
    CosObj w = pdfDictGet(f.dict, "Widths");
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

} // namespace graphicstest
