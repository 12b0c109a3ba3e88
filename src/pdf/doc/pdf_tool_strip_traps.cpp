// Trap layers taken out of a page for a temporary purpose (the page shown without its traps):
// the untrapped contents the trapping kept with the page come back; the trap notes stay, so the
// caller's backup restores the trapped page whole.

#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_copy.h"
#include "pdf/doc/pdf_tool.h"
#include "pdf/doc/pdf_tool_util.h"

bool PDFTool::stripTrapLayers(int32_t n) {
    if (!doc_)
        return false;
    // Contents that no longer belong to the kept untrapped ones (edited since) stay as they are.
    if (!checkTrapData(n))
        return true;
    return hostFrame([&] {
        CosDoc cos = PDDocGetCosDoc(doc_);
        PageHolder page(doc_, n);
        CosObj tools = dictGet(page.obj(), "KRVS_Tools");
        pdfDictPut(page.obj(), "Contents", pdfCopyObject(cos, dictGet(tools, "SaveContents")));
        CosObj resources = dictGet(tools, "SaveResource");
        if (CosObjGetType(resources) != CosNull)
            pdfDictPut(page.obj(), "Resources", pdfCopyObject(cos, resources));
    });
}
