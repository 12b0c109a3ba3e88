// Mark pages prepared for a sheet: the CIP3 text of the side the mark is placed on, and the
// marks kept on inspection-control sheets.
#include <string>
#include <vector>

#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_xobj_set.h"
#include "pdf/cos/pdf_xobject.h"
#include "pdf/cos/stream_data.h"
#include "pdf/doc/pdf_tool.h"
#include "pdf/doc/pdf_tool_util.h"

bool PDFTool::selectMarkCIP3Side(int32_t n, SheetSide side) {
    const bool isFront = side == SheetSide::Front;
    if (!doc_)
        return false;
    return hostFrame(false, [&] {
        bool written = false;
        CosDoc cos = PDDocGetCosDoc(doc_);
        PageHolder page(doc_, n);
        CosObj priv = dictGet(dictGet(dictGet(page.obj(), "PieceInfo"), "KRVS_CIP3"), "Private");
        CosObj data = dictGet(priv, "KRVS_CIP3Data");
        if (CosObjGetType(priv) == CosDict && CosObjGetType(data) == CosStream) {
            // The whole text stays under its own key, so a mark page shared by a front and a
            // back mark always starts from both sides.
            CosObj orig = dictGet(priv, "KRVS_CIP3Orig");
            CosObj source = CosObjGetType(orig) == CosStream ? orig : data;
            std::vector<char> bytes;
            std::string side;
            if (pdfReadStreamData(source, bytes) &&
                pdfCIP3SideText(std::string(bytes.begin(), bytes.end()), isFront, side)) {
                if (CosObjGetType(orig) != CosStream)
                    pdfDictPut(priv, "KRVS_CIP3Orig", data);
                pdfDictPut(priv, "KRVS_CIP3Data",
                           pdfNewTextStream(cos, side, StreamPacking::Flate));
                written = true;
            }
        }
        return written;
    });
}

int PDFTool::keepInspectionControlMarks(int32_t n) {
    if (!doc_)
        return 0;
    int emptied = 0;
    hostFrame([&] {
        CosDoc cos = PDDocGetCosDoc(doc_);
        PageHolder page(doc_, n);
        PDFXObjSet forms(20);
        forms.readPage(page.get(), {.recordUse = true});
        for (int i = 0; i < forms.count(); ++i) {
            PDFXObject* form = forms.xobject(i);
            if (!form || !form->isForm())
                continue;
            ASBool inspection = 0;
            if (form->getMarkType(&inspection) == 0 || inspection)
                continue;
            PDFXObject empty(cos);
            form->replaceInParents(empty.object());
            ++emptied;
        }
    });
    return emptied;
}
