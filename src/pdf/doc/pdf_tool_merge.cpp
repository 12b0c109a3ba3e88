// Merging the pages of mark documents onto one page of this document, each clipped and placed
// by its matrix (the marks layer of an imposed job).
#include "pdf/cos/cos_access.h"
#include "pdf/cos/page_boxes.h"
#include "pdf/cos/pdf_copy.h"
#include "pdf/cos/pdf_xobject.h"
#include "pdf/doc/pdf_tool.h"
#include "pdf/doc/pdf_tool_util.h"

bool PDFTool::mergePageContents(int32_t n, const MarkPlacement* placements, int count,
                                int option) {
    if (!doc_ || n < 0 || n >= numPages() || (count > 0 && !placements))
        return false;
    bool ok = true;
    CosDoc cos = getCosDoc();
    // The copy cache stays open across all placements and is closed after END_HANDLER, so a
    // library error raised while placing still reaches pdfEndCopyCache.
    pdfBeginCopyCache(cos);
    DURING
    PageHolder dest(doc_, n);
    CosObj resources = pdfPageResources(cos, dest.obj());
    // With option set, the previous page's resources, inherited ones included, are added to this
    // page's. ExistingKeys::Kept lets this page's own entry win when both use a name.
    if (option && n > 0) {
        PageHolder previous(doc_, n - 1);
        CosObj before = pdfGetInheritedKey(previous.obj(), atom("Resources"));
        if (CosObjGetType(before) == CosDict)
            pdfMergeResources(cos, resources, before, ASAtomNull, ExistingKeys::Kept);
    }
    const std::string temp = tempFolder_.osPath();
    for (int i = 0; i < count; ++i) {
        const MarkPlacement& p = placements[i];
        // An unusable placement is skipped and the rest are still placed, so a false result can
        // come with a partly filled page.
        if (!p.source || !p.source->doc_ || p.page < 0 || p.page >= p.source->numPages()) {
            ok = false;
            continue;
        }
        PageHolder src(p.source->doc_, p.page);
        PDFXObject form(cos, src.get(), temp.empty() ? nullptr : temp.c_str(), nullptr);
        if (CosObjGetType(form.object()) != CosStream) {
            ok = false;
            continue;
        }
        // Reversed edges mean no clipping: {1, 0, 0, 0} passes nullptr, whereas {0, 0, 0, 0}
        // counts as a real clip of zero size.
        const bool clipped = p.clip[0] <= p.clip[2] && p.clip[1] <= p.clip[3];
        placeXObject(cos, dest.get(), resources, form, clipped ? p.clip : nullptr, p.matrix,
                     nullptr, nullptr, nullptr, nullptr, PDFTool::Stacking::OnTop);
    }
    HANDLER
    reportPDFLibError(ERRORCODE);
    ok = false;
    END_HANDLER
    pdfEndCopyCache();
    return ok;
}
