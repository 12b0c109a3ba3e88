/*
 * Holds one shown string, answers what it paints from its render mode, and writes it for wireframe
 * and shape output. The mode comes from the effective text state, which may be inherited, while
 * the output looks at the layer's own state. All four output methods go through writeOutlineText,
 * which writes the matrix, then the text state, then the string. ctx.output remembers the text
 * state already written, so it has to be kept in step with each operator.
 */
#include "pdf/layers/pdf_text_layer.h"

#include "pdf/content/bbox_parse.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_content_buf.h"
#include "pdf/cos/pdf_obj_set.h"
#include "pdf/fonts/pdf_font.h"

PDFTextLayer::PDFTextLayer(const unsigned char* bytes, int length, bool hex, const ASFixed* clipBox,
                           ClipFit clipFit)
    : PDFLayer(clipBox, clipFit) {
    // The bytes are copied by length, so zero bytes inside the string survive. The length must not
    // be negative.
    string_.text.assign(reinterpret_cast<const char*>(bytes), static_cast<size_t>(length));
    string_.value = length;
    string_.kind = hex ? PDFToken::kHexString : PDFToken::kString;
}

PDFLayer* PDFTextLayer::clone() {
    const PDFToken& t = string_;
    auto* copy =
        new PDFTextLayer(reinterpret_cast<const unsigned char*>(t.text.data()), t.getLength(),
                         t.kind == PDFToken::kHexString, nullptr, ClipFit::Bounds);
    // firstOfRun is not a constructor argument and would fall back to false if it were not copied
    // here.
    copy->firstOfRun = firstOfRun;
    copyBaseInto(copy);
    return copy;
}

namespace {

int renderModeOf(const PDFLayer& layer) {
    const PDFTextState* t = layer.findTextState();
    // Without a text state the mode is 0, plain filling, which is also the PDF default.
    return t ? t->renderMode : 0;
}

} // namespace

// Render modes 3 (invisible) and 7 (clip only) paint nothing.
bool PDFTextLayer::isPainted() {
    const int m = renderModeOf(*this);
    return m != 3 && m != 7;
}

bool PDFTextLayer::isFilled() {
    const int m = renderModeOf(*this);
    // Modes 4 to 6 repeat 0 to 2 with clipping added, so 2 and 6 appear both here and in
    // isStroked.
    return m == 0 || m == 2 || m == 4 || m == 6;
}

bool PDFTextLayer::isStroked() {
    const int m = renderModeOf(*this);
    return m == 1 || m == 2 || m == 5 || m == 6;
}

bool PDFTextLayer::paintsColorant(ASAtom colorant, AllSeparation all, CosObj resources) {
    const int m = renderModeOf(*this);
    if (m == 3)
        return false;
    // This includes mode 7: it is not painted, yet it answers true here for whatever colorant is
    // asked.
    if (m >= 4)
        return true; // clipping text counts like a clip path
    return paintsColorantWith(paintedSides(), colorant, all, resources);
}

bool PDFTextLayer::getColors(PDFColorState& out) {
    return colorsWith(paintedSides(), out);
}

bool PDFTextLayer::getUsedComponents(ASUns8* flags, PaintSide side) {
    return usedComponentsWith(paintedSides(), side, flags);
}

bool PDFTextLayer::isClip() {
    const PDFTextState* t = findTextState();
    return t && t->renderMode >= 4;
}

bool PDFTextLayer::getFixedBBox(ASFixed out[4], LineWidth lineWidth) {
    PDFGState state;
    getGraphicsState(state);
    // textPosition works on the text part of the state, so getGraphicsState has to fill it first.
    textPosition(state.text);
    const PDFToken& t = string_;
    return getTextFixedBBox(state, &state.line, state.text,
                            reinterpret_cast<const unsigned char*>(t.text.data()), t.getLength(),
                            out, lineWidth);
}

bool PDFTextLayer::glyphsNearPoint(double x, double y, double tolerance) {
    PDFGState state;
    getGraphicsState(state);
    // The position is prepared as in getFixedBBox, so both methods measure the string at the same
    // place.
    textPosition(state.text);
    return textGlyphsNearPoint(state, &state.line, state.text,
                               reinterpret_cast<const unsigned char*>(string_.text.data()),
                               string_.getLength(), x, y, tolerance);
}

int PDFTextLayer::countResourceUses(PDFObjSet* colorSpaces, PDFObjSet* xobjects,
                                    PDFObjSet* shadings, PDFObjSet* fonts, PDFObjSet* patterns,
                                    PDFObjSet* extGStates) {
    int n =
        PDFLayer::countResourceUses(colorSpaces, xobjects, shadings, fonts, patterns, extGStates);
    const PDFTextState* t = findTextState();
    // Taking the font out of the set makes it count once: of two layers using the same font, the
    // first adds 1 and the second 0.
    if (fonts && t && t->font && fonts->removeByName(t->font->name()))
        ++n;
    return n;
}

bool PDFTextLayer::writeOutlineText(WriteContext& ctx, OutlineOutput output, PDFLayer* stop) {
    const bool shape = output == OutlineOutput::Shape;
    if (!writeMatrix(ctx) || !ctx.buffer->ensureRoom(200))
        return false;
    const PDFTextState* own = ownTextState();
    // The font enters the target resources under its name, so Tf finds it there whatever
    // resources the text came from.
    if (own && own->font && CosObjGetType(ctx.resources) == CosDict) {
        CosObj fonts = pdfDictGetOrNewDict(CosObjGetDoc(ctx.resources), ctx.resources,
                                           ASAtomFromString("Font"), {.sizeHint = 4});
        own->font->enterInResources(fonts, nullptr);
    }
    PDFTextState& out = ctx.output->current().text;
    if (own) {
        // The changes for the outline are made on a copy, so the layer keeps its real render mode.
        PDFTextState state = *own;
        if (!shape) {
            // Every part compared with the output: the outline shows the text as it stands.
            state.renderMode = 1;
            state.unsetMask = 0;
        }
        if (!out.write(*ctx.buffer, state, {.matrix = true, .renderMode = true}))
            return false;
    } else if (!shape && out.renderMode != 1) {
        if (!ctx.buffer->Write("1 Tr\n"))
            return false;
        // Unless this is recorded, the next layer would compare its mode with an outdated one.
        out.renderMode = 1;
    }
    return writeShowText(ctx, stop);
}

bool PDFTextLayer::writeWireframe(WriteContext& ctx) {
    // Stopping at the next layer limits the output to this one string.
    return writeOutlineText(ctx, OutlineOutput::Wireframe, next);
}

bool PDFTextLayer::writeWireframeAndAdvance(WriteContext& ctx, PDFLayer** nextLayer) {
    // The caller goes on at the end of the run, because the strings before it are already part of
    // this layer's TJ. The pointer is set before writing, so it is valid even when the write
    // fails.
    PDFLayer* stop = runEnd();
    *nextLayer = stop;
    return writeOutlineText(ctx, OutlineOutput::Wireframe, stop);
}

bool PDFTextLayer::writeShape(WriteContext& ctx) {
    return writeOutlineText(ctx, OutlineOutput::Shape, next);
}

bool PDFTextLayer::writeShapeAndAdvance(WriteContext& ctx, PDFLayer** nextLayer) {
    // The run ends where it does for the wireframe; the difference lies in the kept render mode.
    PDFLayer* stop = runEnd();
    *nextLayer = stop;
    return writeOutlineText(ctx, OutlineOutput::Shape, stop);
}
