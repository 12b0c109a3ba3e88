// The page as wireframe (hairline outlines for the wireframe view) and as silhouette (every
// object's area in one colour): each layer writes its geometry without colour or ExtGState
// operators (PDFLayer::writeWireframe, writeShape); the page sets the pen once in front.
#include "pdf/layers/pdf_page.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_content_buf.h"
#include "pdf/cos/pdf_copy.h"
#include "pdf/cos/pdf_res_obj.h"
#include "pdf/fonts/pdf_font_set.h"
#include "pdf/layers/pdf_layer_list.h"

namespace {

// Stores the written content as the page's Contents.
bool storeWritten(PDPage page, PDFContentBuf& buffer, PageViews views) {
    // Both callers run this between DURING and HANDLER, so an exception from a Cos call ends in
    // their handler and becomes a false result.
    CosObj pageObj = PDPageGetCosObj(page);
    CosDoc doc = CosObjGetDoc(pageObj);
    CosObj attrs = CosNewDict(doc, false, 2);
    CosDictPutKeyString(attrs, "Filter", CosNewName(doc, false, ASAtomFromString("FlateDecode")));
    ASStm stm = buffer.getStream();
    // Without a stream the function returns before the page is touched, so the old Contents stay.
    if (!stm)
        return false;
    // The data is read to its end (length -1) and compressed with the Filter named in attrs. The
    // stream object is complete when the call returns, so stm can be closed right after it.
    CosObj stream = CosNewStream(doc, true, stm, 0, true, attrs, CosNewNull(), -1);
    ASStmClose(stm);
    CosDictPutKeyString(pageObj, "Contents", stream);
    PDPageNotifyContentsDidChangeEx(page, views == PageViews::Redrawn);
    return true;
}

} // namespace

bool PDFPage::writeWireframe(PDPage page, const char* folder, PageViews views) {
    bool ok = false;
    PDFContentBuf buffer(folder, 0x600000);
    PDFGStateStack output(20);
    // Declared ahead of DURING so that the loop behind END_HANDLER can give the fonts their names
    // back after a success and after an exception alike.
    std::vector<std::pair<PDFResObj*, ASAtom>> renamed;
    DURING
    CosObj resources = PDPageGetCosResources(page);
    PDFFontSet* set = fonts();
    if (set && set->count() > 0 && CosObjGetType(resources) == CosDict) {
        // Text from forms' resources must find its font in the page's.
        CosObj dict = pdfDictGetOrNewDict(CosObjGetDoc(resources), resources,
                                          ASAtomFromString("Font"), {.sizeHint = set->count()});
        // The number follows the font's place in the set: index 0 becomes OX1, index 1 becomes
        // OX2. The old name is saved before setName, and the dictionary entry uses the new one, so
        // the names the fonts carry during writing are keys of the page's Font dictionary.
        for (int i = 0; i < set->count(); ++i) {
            PDFResObj* font = set->at(i);
            renamed.emplace_back(font, font->name());
            char name[32];
            std::snprintf(name, sizeof name, "OX%d", i + 1);
            font->setName(ASAtomFromString(name));
            CosDictPut(dict, font->name(), font->object());
        }
    }
    if (buffer.Write("0 w 0 0 0 RG 0 0 0 rg\n")) {
        // The bottom state repeats what the prologue has just set: width 0, black, DeviceRGB for
        // fill and stroke. The two must be changed together, because the layers receive this state
        // as the record of what the content already holds.
        PDFGState& bottom = output.current();
        bottom.line.width = 0;
        bottom.color.fillSpace.setDeviceSpace(PDFCSpace::kDeviceRGB);
        bottom.color.strokeSpace.setDeviceSpace(PDFCSpace::kDeviceRGB);
        std::fill_n(bottom.color.fill.edit(), 3, 0);
        std::fill_n(bottom.color.stroke.edit(), 3, 0);
    }
    PDFLayer::WriteContext ctx{resources, &buffer, &output, folder};
    // Contents is replaced only once all layers have been written; a failed layer skips
    // storeWritten and leaves the page's old content in place.
    ok = main_->writeWireframe(ctx) && storeWritten(page, buffer, views);
    HANDLER
    ok = false;
    END_HANDLER
    for (auto& [font, name] : renamed)
        font->setName(name);
    return ok;
}

bool PDFPage::writeSilhouette(PDPage page, const char* folder, const double* values, int count,
                              PageViews views) {
    if (!values || count < 1)
        return false;
    bool ok = false;
    PDFContentBuf buffer(folder, 0x600000);
    PDFGStateStack output(20);
    DURING
    char prologue[200];
    // A count of 4 selects CMYK and 3 selects RGB. Any other count, such as 2 or 5, falls back to
    // gray and uses values[0] alone.
    const int n = count == 4 ? 4 : count == 3 ? 3 : 1;
    if (n == 4)
        std::snprintf(prologue, sizeof prologue, "%.2f %.2f %.2f %.2f k\n%.2f %.2f %.2f %.2f K\n",
                      values[0], values[1], values[2], values[3], values[0], values[1], values[2],
                      values[3]);
    else if (n == 3)
        std::snprintf(prologue, sizeof prologue, "%.2f %.2f %.2f rg\n%.2f %.2f %.2f RG\n",
                      values[0], values[1], values[2], values[0], values[1], values[2]);
    else
        std::snprintf(prologue, sizeof prologue, "%.2f g\n%.2f G\n", values[0], values[0]);
    if (buffer.Write(prologue)) {
        // Keeps the output state equal to the prologue: same colour space and same components for
        // fill and stroke.
        PDFColorState& c = output.current().color;
        const ASInt32 kind = n == 4   ? PDFCSpace::kDeviceCMYK
                             : n == 3 ? PDFCSpace::kDeviceRGB
                                      : PDFCSpace::kDeviceGray;
        c.fillSpace.setDeviceSpace(kind);
        c.strokeSpace.setDeviceSpace(kind);
        for (int i = 0; i < n; ++i) {
            // Converts to 16.16, so 0.5 becomes 32768 and 1.0 becomes 65536. The clamp comes
            // before the cast because a double outside the range of ASFixed has no defined
            // conversion.
            const double v =
                std::clamp(std::round(values[i] * 65536.0), -32767.0 * 65536, 32767.0 * 65536);
            c.fill.edit()[i] = c.stroke.edit()[i] = static_cast<ASFixed>(v);
        }
    }
    // A page without Resources gets a dictionary here, so that layers which enter objects while
    // writing have a place to put them.
    PDFLayer::WriteContext ctx{writableResources(page), &buffer, &output, folder};
    ok = main_->writeSilhouette(ctx) && storeWritten(page, buffer, views);
    HANDLER
    ok = false;
    END_HANDLER
    return ok;
}

bool PDFPage::writeLayersInColour(PDPage target, const char* folder, const double* values,
                                  int count, PageViews views) {
    if (!target || !values || count < 1)
        return false;
    bool ok = false;
    DURING
    CosDoc doc = CosObjGetDoc(PDPageGetCosObj(target));
    // Image masks enter themselves in the written page's resources (writeSilhouette makes them).
    ok = writeSilhouette(target, folder, values, count, views);
    // writeSilhouette handles its own exceptions and reports them as false. One raised during the
    // copying below also gives false, but by then the new Contents are already stored.
    if (ok) {
        // What the layers entered still belongs to the parsed page's document.
        CosObj xobjects = pdfDictGet(PDPageGetCosResources(target), "XObject");
        if (CosObjGetType(xobjects) == CosDict) {
            // The copy stops at objects of the written document: only foreign ones are copied.
            const bool ownRun = !pdfCopyCacheOpen();
            if (ownRun)
                pdfBeginCopyCache(doc);
            // Each value goes back under its own key, so the names used in the written content
            // stay valid.
            for (const PDFEntry& e : pdfEntries(xobjects))
                CosDictPut(xobjects, CosNameValue(e.key), pdfCopyObject(doc, e.value));
            if (ownRun)
                pdfEndCopyCache();
        }
    }
    HANDLER
    ok = false;
    END_HANDLER
    return ok;
}
