// Whole-page paints for renders: the inks a view leaves out, covered over the CropBox, and the
// fill opacity of a page placed translucently.
#include "pdf/doc/pdf_tool.h"

#include <string>

#include "color/s_col_table.h"
#include "color/s_color.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_cspace.h"
#include "pdf/doc/pdf_tool_util.h"

bool PDFTool::addFullPageCoating(int32_t page, SColTable* inks, PageViews views) {
    if (!doc_ || !inks)
        return false;
    double box[4];
    getPageBox(page, "CropBox", box);
    return hostFrame(false, [&] {
        bool all = true, added = false;
        CosDoc cos = PDDocGetCosDoc(doc_);
        PageHolder holder(doc_, page);
        for (int i = 0; i < inks->getCount(); ++i) {
            SColor* ink = inks->at(i);
            if (!ink || ink->getOutput() != kOutputIgnore)
                continue;
            // Overprinting at tint 0 takes the ink's plate away and leaves every other plate as
            // it is, so the ink does not show in a render that simulates overprint.
            const int overprint = ink->getOverprint();
            ink->setOverprint(0);
            const std::string gs = prepareInkResources(cos, holder.get(), ink);
            ink->setOverprint(overprint);
            if (gs.empty() || !ink->getColorSpace() || ink->getColorSpace()->name() == ASAtomNull) {
                all = false;
                continue;
            }
            std::string text = "q\n";
            // One name at a time: the name text comes from one shared buffer.
            const std::string gsName = pdfNameString(atom(gs.c_str()));
            const std::string csName = pdfNameString(ink->getColorSpace()->name());
            appendFormat(text, "/%s gs /%s cs 0 scn\n", gsName.c_str(), csName.c_str());
            appendFormat(text, "%.4lf %.4lf %.4lf %.4lf re f\nQ\n", box[0], box[1], box[2] - box[0],
                         box[3] - box[1]);
            appendContentStream(cos, holder.get(), text.data(), text.size(), nullptr,
                                PageViews::Kept);
            added = true;
        }
        if (added && views == PageViews::Redrawn)
            PDPageNotifyContentsDidChangeEx(holder.get(), true);
        return all;
    });
}

void PDFTool::setPageOpacity(int32_t page, double opacity) {
    if (!doc_ || !(opacity < 0.99))
        return;
    hostFrame([&] {
        CosDoc cos = PDDocGetCosDoc(doc_);
        PageHolder holder(doc_, page);
        CosObj resources = pdfPageResources(cos, holder.obj());
        CosObj states = pdfDictGetOrNewDict(cos, resources, atom("ExtGState"), {.sizeHint = 2});
        // The page's own states would set the opacity back; each gets the new one.
        for (const PDFEntry& e : pdfEntries(states))
            if (CosObjGetType(e.value) == CosDict)
                CosDictPut(e.value, atom("ca"), CosNewDouble(cos, false, opacity));
        CosObj state = CosNewDict(cos, false, 2);
        CosDictPut(state, atom("ca"), CosNewDouble(cos, false, opacity));
        int counter = 1;
        const ASAtom name = pdfUniqueKey(states, "op", counter);
        CosDictPut(states, name, state);
        std::string text;
        appendFormat(text, "/%s gs\n", pdfNameString(name));
        CosObj first = pdfNewTextStream(cos, text, StreamPacking::Plain);
        CosObj contents = pdfContentsAfter(cos, first, dictGet(holder.obj(), "Contents"), 1);
        if (CosObjGetType(contents) == CosArray)
            pdfDictPut(holder.obj(), "Contents", contents);
        PDPageNotifyContentsDidChangeEx(holder.get(), false);
    });
}
