/*
 * Puts XObjects on the page as layers: the state is written first, then the resource name with Do.
 * The image variant also carries the image's record, which decides whether it paints in its own
 * colour space or, as a stencil mask, in the current fill colour. The image's extent and the
 * wireframe both come from the unit square under the layer's matrix. The name is valid only within
 * a resource dictionary, so merging resources updates the name and the dictionary together, before
 * the layer is written against the new one.
 */
#include "pdf/layers/pdf_xobj_layer.h"

#include <algorithm>
#include <string>

#include "pdf/content/bbox_parse.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_content_buf.h"
#include "pdf/cos/pdf_obj_set.h"
#include "pdf/cos/pdf_res_obj.h"

// Sends the four corners through the matrix, since under rotation or skew two opposite ones are
// not enough. The result is left, top, right, bottom in 16.16. The matrix {0, 100, -50, 0, 200,
// 300} gives corners from 150 to 200 in x and 300 to 400 in y, so 150, 400, 200, 300.
bool unitSquareBox(const PDFLayer& layer, ASFixed out[4]) {
    static const double identity[6] = {1, 0, 0, 1, 0, 0};
    const double* m = layer.findMatrix();
    if (!m)
        m = identity;
    ASFixed xs[4], ys[4];
    const ASFixed cx[4] = {0, 0x10000, 0x10000, 0}, cy[4] = {0, 0, 0x10000, 0x10000};
    for (int i = 0; i < 4; ++i)
        transformFixedPoint(m, cx[i], cy[i], &xs[i], &ys[i]);
    out[0] = *std::min_element(xs, xs + 4);
    out[2] = *std::max_element(xs, xs + 4);
    out[3] = *std::min_element(ys, ys + 4);
    out[1] = *std::max_element(ys, ys + 4);
    return true;
}

PDFXObjLayer::PDFXObjLayer(ASAtom name, CosObj obj, CosObj dict, const ASFixed* clipBox,
                           ClipFit clipFit)
    : PDFLayer(clipBox, clipFit), name_(name), object_(obj), dict_(dict) {}

PDFLayer* PDFXObjLayer::clone() {
    auto* copy = new PDFXObjLayer(name_, object_, dict_, nullptr, ClipFit::Bounds);
    copyBaseInto(copy);
    return copy;
}

bool PDFXObjLayer::isPostScript() {
    // A Subtype2 that is a name takes precedence, because PostScript may be stored as a form with
    // PS there; otherwise Subtype decides.
    CosObj s2 = pdfDictGet(object_, "Subtype2");
    CosObj s = CosObjGetType(s2) == CosName ? s2 : pdfDictGet(object_, "Subtype");
    return CosObjGetType(s) == CosName && CosNameValue(s) == ASAtomFromString("PS");
}

bool PDFXObjLayer::write(WriteContext& ctx) {
    if (!writeState(ctx) || !writeTextState(ctx, TextMatrix::Left))
        return false;
    // pdfNameString's buffer is shared: the name is taken after the state is written.
    const char* name = pdfNameString(name_);
    return ctx.buffer->Write("/") && ctx.buffer->Write(name ? name : "") &&
           ctx.buffer->Write(" Do\n");
}

// The matrix is written first, so the frame and its two diagonals land exactly where the unit
// square of the object lies.
bool writeCrossedUnitSquare(PDFLayer& layer, PDFLayer::WriteContext& ctx) {
    return layer.writeMatrix(ctx) && ctx.buffer->ensureRoom(100) &&
           ctx.buffer->Write("0 0 1 1 re 0 0 m 1 1 l 0 1 m 1 0 l S\n");
}

bool PDFXObjLayer::writeWireframe(WriteContext& ctx) {
    return writeCrossedUnitSquare(*this, ctx);
}

bool PDFXObjLayer::writeShape(WriteContext& ctx) {
    const ImageAttrs* attrs = getImageInfo();
    if (!writeMatrix(ctx) || !ctx.buffer->ensureRoom(100))
        return false;
    if (!attrs)
        return true;
    // An ordinary image covers its whole square, so a filled rectangle is its shape. A mask has to
    // be drawn itself, as its samples decide what is painted.
    if (!attrs->imageMask)
        return ctx.buffer->Write("0 0 1 1 re f\n");
    PDFResObj entry(name_, object_);
    if (CosObjGetType(ctx.resources) == CosDict)
        entry.enterInResources(pdfDictGetOrNewDict(CosObjGetDoc(ctx.resources), ctx.resources,
                                                   ASAtomFromString("XObject"), {.sizeHint = 1}),
                               nullptr);
    // The name is asked of the entry after it has been put into the resources, not taken from the
    // layer, so that it matches the key used there.
    const char* name = pdfNameString(entry.name());
    return ctx.buffer->Write("/") && ctx.buffer->Write(name ? name : "") &&
           ctx.buffer->Write(" Do\n");
}

int PDFXObjLayer::countResourceUses(PDFObjSet* colorSpaces, PDFObjSet* xobjects,
                                    PDFObjSet* shadings, PDFObjSet* fonts, PDFObjSet* patterns,
                                    PDFObjSet* extGStates) {
    // The first set receives the layer's own name; the same set is passed again in its place among
    // the others.
    return countUsesWithOwn(xobjects, name_, colorSpaces, xobjects, shadings, fonts, patterns,
                            extGStates);
}

PDFXImaLayer::PDFXImaLayer(ASAtom name, CosObj obj, CosObj dict, const ImageAttrs& attrs,
                           const ASFixed* clipBox, ClipFit clipFit)
    : PDFXObjLayer(name, obj, dict, clipBox, clipFit), attrs_(attrs) {}

// The override keeps the image record; the base version would return a plain XObject layer.
PDFLayer* PDFXImaLayer::clone() {
    auto* copy = new PDFXImaLayer(name_, object_, dict_, attrs_, nullptr, ClipFit::Bounds);
    copyBaseInto(copy);
    return copy;
}

bool PDFXImaLayer::getFixedBBox(ASFixed out[4], LineWidth) {
    return unitSquareBox(*this, out);
}

bool imagePaintsColorant(PDFLayer& layer, const ImageAttrs& attrs, ASAtom colorant,
                         AllSeparation all, CosObj resources) {
    // A mask has no colours of its own and is judged by the fill colour.
    if (attrs.imageMask)
        return layer.paintsColorantWith({.fill = true}, colorant, all, resources);
    PDFCSpace space;
    // A null colorant asks whether anything is painted at all. If the colour space cannot be read,
    // that question is answered yes and one for a particular ink no.
    if (!pdfImageColorSpace(attrs, space))
        return colorant == ASAtomNull;
    // An All separation marks each plate, so the caller's choice decides whether it counts,
    // whichever colorant was asked for.
    if (space.isAllSeparation())
        return all == AllSeparation::Counted;
    if (colorant == ASAtomNull)
        return !space.isAllNone();
    return space.usesInk(colorant, PDFCSpace::AllColorant::Ignored, CosNewNull());
}

bool PDFXImaLayer::paintsColorant(ASAtom colorant, AllSeparation all, CosObj resources) {
    return imagePaintsColorant(*this, attrs_, colorant, all, resources);
}

bool PDFXImaLayer::getColors(PDFColorState& out) {
    // False for an image that is not a mask, whose colours are in its samples and not in the
    // colour state.
    return attrs_.imageMask && colorsWith({.fill = true}, out);
}

bool PDFXImaLayer::getImageColorSpace(PDFCSpace& out) {
    return pdfImageColorSpace(attrs_, out);
}

bool PDFXObjLayer::mergeResources(CosObj target, CosObj source, PDFObjSet* fonts, ASAtom prefix,
                                  int& counter) {
    if (!PDFLayer::mergeResources(target, source, fonts, prefix, counter))
        return false;
    CosObj dict = pdfDictGetOrNewDict(CosObjGetDoc(target), target, ASAtomFromString("XObject"),
                                      {.sizeHint = 4});
    // The object may get another name in the target, so the returned one is kept for later
    // writing.
    name_ = placeResource(dict, name_, object_, prefix, counter);
    dict_ = dict;
    return true;
}
