// Type 3 fonts whose glyphs paint in colours of their own. A glyph begun with d0 sets its own
// colours like the content of a form (one begun with d1 paints in the text's colour, which the
// content around it converts), so its description is converted as a form's content is; the
// font's resource entry then names a copy of the font whose CharProcs name the converted
// glyphs, and the font itself stays for whatever else uses it.
#include <cstring>
#include <vector>

#include "colormatch/cmm_page.h"
#include "colormatch/cmm_page_state.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_copy.h"
#include "pdf/cos/stream_data.h"
#include "pdf/doc/pdf_tool_util.h"

namespace {

// Whether the glyph description begins with d0: its first operator, read from its first bytes.
bool setsOwnColours(CosObj glyph) {
    std::vector<char> head;
    if (CosObjGetType(glyph) != CosStream || !pdfReadStreamData(glyph, head, 256))
        return false;
    const auto delimiter = [](char c) {
        return std::strchr(" \t\r\n\f", c) || c == '\0' || std::strchr("()<>[]{}/%", c);
    };
    size_t i = 0;
    while (i < head.size()) {
        if (delimiter(head[i])) {
            ++i;
            continue;
        }
        const size_t start = i;
        while (i < head.size() && !delimiter(head[i]))
            ++i;
        const std::string token(head.data() + start, i - start);
        if (token == "d0")
            return true;
        if (token == "d1")
            return false;
        // Operands are numbers; anything else ends the look.
        if (token.find_first_not_of("+-.0123456789") != std::string::npos)
            return false;
    }
    return false;
}

} // namespace

bool CMMPage::convertType3Font(StreamRun& run, ASAtom name) {
    CosObj where = CosNewNull();
    const CosObj font = findNamed(run, "Font", name, &where);
    if (CosObjGetType(font) != CosDict || CosObjGetType(where) != CosDict ||
        !pdfNameIs(pdfDictGet(font, "Subtype"), "Type3"))
        return true;
    // A copy made by this run, or a font whose glyphs needed nothing.
    if (pdfDictKnown(font, "KRVSCMYK"))
        return true;
    CosObj copy = pdfDictGet(font, "KRVSCMM");
    if (CosObjGetType(copy) != CosDict) {
        const CosObj procs = pdfDictGet(font, "CharProcs");
        if (CosObjGetType(procs) != CosDict)
            return true;
        // The glyphs draw with the font's resources, else with those where the text is shown.
        StreamRun glyphs = run;
        const CosObj own = pdfDictGet(font, "Resources");
        if (CosObjGetType(own) == CosDict)
            glyphs.formResources = own;
        else if (CosObjGetType(run.formResources) != CosDict)
            glyphs.formResources = run.pageResources;
        CosObj converted = CosNewNull();
        for (const PDFEntry& e : pdfEntries(procs)) {
            if (!setsOwnColours(e.value))
                continue;
            if (!convertForm(glyphs, e.value, CosNameValue(e.key), CosNewNull()))
                return false;
            const CosObj made = pdfDictGet(e.value, "KRVSCMM");
            if (CosObjGetType(made) != CosStream || CosObjEqual(made, e.value))
                continue;
            if (CosObjGetType(converted) == CosNull)
                converted = pdfCopyDict(cos_, procs);
            CosDictPut(converted, CosNameValue(e.key), made);
        }
        run.usedBlack = run.usedBlack || glyphs.usedBlack;
        run.usedAll = run.usedAll || glyphs.usedAll;
        run.visible = run.visible || glyphs.visible;
        run.formFailed = run.formFailed || glyphs.formFailed;
        run.inTarget = run.inTarget || glyphs.inTarget;
        run.keptForeign = run.keptForeign || glyphs.keptForeign;
        run.addCells(glyphs.cellPatterns);
        marked_.push_back(font);
        if (CosObjGetType(converted) == CosNull) {
            pdfDictPut(font, "KRVSCMYK", CosNewBoolean(cos_, false, true));
            return true;
        }
        copy = pdfCopyDict(cos_, font);
        CosDictPutKeyString(copy, "CharProcs", converted);
        pdfDictPut(copy, "KRVSCMYK", CosNewBoolean(cos_, false, true));
        marked_.push_back(copy);
        pdfDictPut(font, "KRVSCMM", copy);
    }
    putForPage(editPage_, where, name, copy);
    ++run.changes;
    return true;
}
