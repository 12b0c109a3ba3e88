// The page as wireframe (hairline outlines for the wireframe view) and as silhouette (every
// object's area in one colour): each layer writes its geometry without colour, line or
// ExtGState operators; the page sets the pen once in front.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "base/fixed_point.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_content_buf.h"
#include "pdf/cos/pdf_names.h"
#include "pdf/fonts/pdf_font.h"
#include "pdf/fonts/pdf_font_set.h"
#include "pdf/layers/pdf_form_layer.h"
#include "pdf/layers/pdf_page.h"
#include "pdf/layers/pdf_path_layer.h"
#include "pdf/layers/pdf_shade_layer.h"
#include "pdf/layers/pdf_text_layer.h"
#include "pdf/layers/pdf_xobj_layer.h"

namespace {

// The font enters the resources under its name, so the text's Tf finds it.
void registerFont(const PDFTextState* text, CosObj resources) {
    if (!text || !text->font || CosObjGetType(resources) != CosDict)
        return;
    CosObj fonts =
        pdfDictGetOrNewDict(CosObjGetDoc(resources), resources, ASAtomFromString("Font"), false, 4);
    text->font->enterInResources(fonts, nullptr);
}

// The layer and the strings after it that continue its line, as one TJ.
bool writeText(PDFTextLayer& l, PDFLayer::WriteContext& ctx, bool shape, PDFLayer* stop) {
    const PDFTextState* own = l.ownTextState();
    registerFont(own, ctx.resources);
    PDFTextState& out = ctx.output->current().text;
    if (own) {
        PDFTextState state = *own;
        if (!shape) {
            state.renderMode = 1;
            state.unsetMask = 0;
        }
        if (!out.write(*ctx.buffer, state, true, true))
            return false;
    } else if (!shape && out.renderMode != 1) {
        if (!ctx.buffer->Write("1 Tr\n"))
            return false;
        out.renderMode = 1;
    }
    return l.writeShowText(ctx, stop);
}

bool writeFormOutline(PDFFormLayer& f, PDFLayer::WriteContext& ctx, bool shape) {
    PDFLayerList* inner = f.innerList();
    if (f.isPostScript())
        return !inner || inner->writeOutlines(ctx, shape);
    double box[4] = {0, 0, 0, 0}, m[6] = {1, 0, 0, 1, 0, 0};
    CosObj bbox = pdfDictGet(f.object(), "BBox");
    if (CosObjGetType(bbox) == CosArray && CosArrayLength(bbox) == 4)
        pdfGetNumberArray(bbox, box);
    CosObj matrix = pdfDictGet(f.object(), "Matrix");
    if (CosObjGetType(matrix) == CosArray && CosArrayLength(matrix) == 6)
        pdfGetNumberArray(matrix, m);
    const double corners[4][2] = {
        {box[0], box[1]}, {box[0], box[3]}, {box[2], box[3]}, {box[2], box[1]}};
    if (!ctx.buffer->ensureRoom(200) || (shape && !ctx.buffer->Write("q\n")))
        return false;
    for (int i = 0; i < 4; ++i) {
        const double p[2] = {m[0] * corners[i][0] + m[2] * corners[i][1] + m[4],
                             m[1] * corners[i][0] + m[3] * corners[i][1] + m[5]};
        if (!ctx.buffer->putDoubles(p, 2, 5) || !ctx.buffer->Write(i == 0 ? "m\n" : "l\n"))
            return false;
    }
    if (!ctx.buffer->Write(shape ? "h W n\n" : "h S\n"))
        return false;
    if (shape)
        ctx.output->push();
    if (inner && !inner->writeOutlines(ctx, shape))
        return false;
    if (!shape)
        return true;
    ctx.output->pop();
    return ctx.buffer->Write("Q\n");
}

bool writeOutline(PDFLayer& l, PDFLayer::WriteContext& ctx, bool shape) {
    const PDFLayer::Kind kind = l.getKind();
    // In wireframe output nothing clips, so q and Q are left out; matrices are written in
    // full by every layer that has its own.
    if (kind == PDFLayer::kSave || kind == PDFLayer::kRestore) {
        if (!shape)
            return true;
        if (kind == PDFLayer::kSave) {
            if (!l.writeMatrix(ctx) || !ctx.buffer->Write("q\n"))
                return false;
            ctx.output->push();
            return true;
        }
        if (!ctx.buffer->Write("Q\n"))
            return false;
        ctx.output->pop();
        return l.writeMatrix(ctx);
    }
    if (!l.writeMatrix(ctx) || !ctx.buffer->ensureRoom(200))
        return false;
    switch (kind) {
    case PDFLayer::kBeginText:
        if (!ctx.buffer->Write("BT\n"))
            return false;
        ctx.output->current().text.resetMatrices();
        return true;
    case PDFLayer::kEndText:
        return ctx.buffer->Write("ET\n");
    case PDFLayer::kPath: {
        auto& p = static_cast<PDFPathLayer&>(l);
        // A silhouette keeps the strokes' width, caps and dashes: only colour is left out.
        if (shape && p.isStroked() && !p.writeLineState(ctx))
            return false;
        if (!p.writePath(*ctx.buffer))
            return false;
        if (!shape)
            return ctx.buffer->Write("S\n");
        // Clips stay in shape output: the areas are cut as on the page.
        return p.writePaint(*ctx.buffer);
    }
    case PDFLayer::kText:
        return writeText(static_cast<PDFTextLayer&>(l), ctx, shape, l.next);
    case PDFLayer::kShade: {
        if (!shape)
            return true;
        auto& s = static_cast<PDFShadeLayer&>(l);
        double box[4] = {0, 0, 0, 0};
        CosObj bbox = pdfDictGet(s.shading(), "BBox");
        if (CosObjGetType(bbox) == CosArray && CosArrayLength(bbox) == 4)
            pdfGetNumberArray(bbox, box);
        if (box[0] == 0 && box[1] == 0 && box[2] == 0 && box[3] == 0) {
            // The area: the page box in page space.
            ASFixed area[4];
            if (!s.getFixedBBox(area, false))
                return true;
            static const double identity[6] = {1, 0, 0, 1, 0, 0};
            PDFGState& out = ctx.output->current();
            if (!std::equal(out.matrix, out.matrix + 6, identity)) {
                double inv[6];
                std::copy(out.matrix, out.matrix + 6, inv);
                if (!InvertMatrixChecked(inv))
                    return false;
                char cm[200];
                std::snprintf(cm, sizeof cm, "%.6f %.6f %.6f %.6f %.4f %.4f cm\n", inv[0], inv[1],
                              inv[2], inv[3], inv[4], inv[5]);
                if (!ctx.buffer->Write(cm))
                    return false;
                std::copy(identity, identity + 6, out.matrix);
            }
            box[0] = area[0] / 65536.0, box[1] = area[3] / 65536.0;
            box[2] = area[2] / 65536.0, box[3] = area[1] / 65536.0;
        }
        char text[200];
        std::snprintf(text, sizeof text, "%.4f %.4f %.4f %.4f re f\n", box[0], box[1],
                      box[2] - box[0], box[3] - box[1]);
        return ctx.buffer->Write(text);
    }
    case PDFLayer::kXIma:
    case PDFLayer::kXImaMask:
    case PDFLayer::kIIma:
    case PDFLayer::kIImaMask:
        if (!shape)
            return ctx.buffer->Write("0 0 1 1 re 0 0 m 1 1 l 0 1 m 1 0 l S\n");
        if (kind == PDFLayer::kXImaMask) {
            // A mask keeps its shape: the real image, painted in the current colour.
            auto& x = static_cast<PDFXImaLayer&>(l);
            CosObj dict = pdfDictGetOrNewDict(CosObjGetDoc(ctx.resources), ctx.resources,
                                              ASAtomFromString("XObject"), false, 1);
            PDFResObj entry(x.name(), x.object());
            entry.enterInResources(dict, nullptr);
            const char* name = pdfNameString(entry.name());
            return ctx.buffer->Write("/") && ctx.buffer->Write(name ? name : "") &&
                   ctx.buffer->Write(" Do\n");
        }
        return ctx.buffer->Write("0 0 1 1 re f\n");
    case PDFLayer::kForm:
        return writeFormOutline(static_cast<PDFFormLayer&>(l), ctx, shape);
    default:
        // Markers, compatibility sections, PostScript and other XObjects draw nothing here.
        return true;
    }
}

// Stores the written content as the page's Contents.
bool storeWritten(PDPage page, PDFContentBuf& buffer, bool notify) {
    CosObj pageObj = PDPageGetCosObj(page);
    CosDoc doc = CosObjGetDoc(pageObj);
    CosObj attrs = CosNewDict(doc, false, 2);
    CosDictPutKeyString(attrs, "Filter", CosNewName(doc, false, ASAtomFromString("FlateDecode")));
    ASStm stm = buffer.getStream();
    if (!stm)
        return false;
    CosObj stream = CosNewStream(doc, true, stm, 0, true, attrs, CosNewNull(), -1);
    ASStmClose(stm);
    CosDictPutKeyString(pageObj, "Contents", stream);
    PDPageNotifyContentsDidChangeEx(page, notify);
    return true;
}

} // namespace

bool PDFLayerList::writeOutlines(PDFLayer::WriteContext& ctx, bool shape) {
    for (PDFLayer* l = first; l;) {
        if (l->getKind() == PDFLayer::kText) {
            auto* text = static_cast<PDFTextLayer*>(l);
            PDFLayer* stop = text->runEnd();
            if (!text->writeMatrix(ctx) || !ctx.buffer->ensureRoom(200) ||
                !writeText(*text, ctx, shape, stop))
                return false;
            l = stop;
            continue;
        }
        if (!writeOutline(*l, ctx, shape))
            return false;
        l = l->next;
    }
    return true;
}

bool PDFPage::writeWireframe(PDPage page, const char* folder, bool notify) {
    bool ok = false;
    PDFContentBuf buffer(folder, 0x600000);
    PDFGStateStack output(20);
    std::vector<std::pair<PDFResObj*, ASAtom>> renamed;
    DURING
    CosObj resources = PDPageGetCosResources(page);
    PDFFontSet* set = fonts();
    if (set && set->count() > 0 && CosObjGetType(resources) == CosDict) {
        // Text from forms' resources must find its font in the page's.
        CosObj dict = pdfDictGetOrNewDict(CosObjGetDoc(resources), resources,
                                          ASAtomFromString("Font"), false, set->count());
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
        PDFGState& bottom = output.current();
        bottom.line.width = 0;
        bottom.color.fillSpace.setDeviceSpace(PDFCSpace::kDeviceRGB);
        bottom.color.strokeSpace.setDeviceSpace(PDFCSpace::kDeviceRGB);
        std::fill(bottom.color.fill, bottom.color.fill + 3, 0);
        std::fill(bottom.color.stroke, bottom.color.stroke + 3, 0);
    }
    PDFLayer::WriteContext ctx{resources, &buffer, &output, folder};
    ok = main_->writeOutlines(ctx, false) && storeWritten(page, buffer, notify);
    HANDLER
    ok = false;
    END_HANDLER
    for (auto& [font, name] : renamed)
        font->setName(name);
    return ok;
}

bool PDFPage::writeSilhouette(PDPage page, const char* folder, const double* values, int count,
                              bool notify) {
    if (!values || count < 1)
        return false;
    bool ok = false;
    PDFContentBuf buffer(folder, 0x600000);
    PDFGStateStack output(20);
    DURING
    char prologue[200];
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
        PDFColorState& c = output.current().color;
        const ASInt32 kind = n == 4   ? PDFCSpace::kDeviceCMYK
                             : n == 3 ? PDFCSpace::kDeviceRGB
                                      : PDFCSpace::kDeviceGray;
        c.fillSpace.setDeviceSpace(kind);
        c.strokeSpace.setDeviceSpace(kind);
        for (int i = 0; i < n; ++i) {
            const double v =
                std::clamp(std::round(values[i] * 65536.0), -32767.0 * 65536, 32767.0 * 65536);
            c.fill[i] = c.stroke[i] = static_cast<ASFixed>(v);
        }
    }
    PDFLayer::WriteContext ctx{PDPageGetCosResources(page), &buffer, &output, folder};
    ok = main_->writeOutlines(ctx, true) && storeWritten(page, buffer, notify);
    HANDLER
    ok = false;
    END_HANDLER
    return ok;
}
