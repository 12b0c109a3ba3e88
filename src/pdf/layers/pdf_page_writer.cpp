// The page content writer: the main list back into the page's Contents.
#include "pdf/layers/pdf_page.h"

#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_content_buf.h"
#include "pdf/layers/pdf_form_layer.h"

bool PDFPage::storeContents(CosDoc doc, PDPage page, PDFContentBuf& buffer, PDFGStateStack& output,
                            StoreOptions options) {
    const auto [finish, notify, selectedOnly] = options;
    bool ok = false;
    DURING
    CosObj pageObj = PDPageGetCosObj(page);
    CosObj resources = writableResources(page);
    CosObj attrs = CosNewDict(doc, false, 2);
    CosDictPutKeyString(attrs, "Filter", CosNewName(doc, false, ASAtomFromString("FlateDecode")));
    buffer.reset();
    output.depth = 0;
    output.current().reset();
    PDFLayer::WriteContext ctx{resources, &buffer, &output, resourceFolder()};
    // Changed pattern cells first: the page's layers then draw with their fresh names.
    CosObj stream = CosNewNull();
    if (PDFFormLayer::storePatternCells(patterns_.get(), *main_, resources, resourceFolder()))
        stream = main_->writeStream(doc, attrs, ctx);
    if (CosObjGetType(stream) == CosStream) {
        CosDictPutKeyString(pageObj, "Contents", stream);
        CosObj tools = CosDictGetKeyString(pageObj, "KRVS_Tools");
        if (CosObjGetType(tools) == CosDict)
            CosDictRemoveKeyString(tools, "TrapMagicNumber");
        ok = true;
        if (finish) {
            for (PDFLayer* l = main_->first; l && ok; l = l->next)
                if (!selectedOnly || l->selected)
                    ok = l->storeModified(doc, ctx, PDFLayer::NestedForms::Rewritten);
            // The cells were written above; their layers finish as the page's do.
            for (PDFLayer* l = patterns_ && !selectedOnly ? patterns_->first : nullptr; l && ok;
                 l = l->next)
                ok = l->storeModified(doc, ctx, PDFLayer::NestedForms::Rewritten);
        }
        if (ok)
            PDPageNotifyContentsDidChangeEx(page, notify);
    }
    HANDLER
    ok = false;
    END_HANDLER
    return ok;
}
