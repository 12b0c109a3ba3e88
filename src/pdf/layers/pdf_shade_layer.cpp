/*
 * Paints a shading with the sh operator, answers questions about its colours and extent, and swaps
 * it for recoloured copies. The state that matters is the pair name_ and shading_, which has to
 * change together, since the written operator knows the shading by its name alone. The colour
 * methods build a PDFShade from the pair and take their answer, or a new object, from it. Some of
 * them enter the new pair in the Shading resources themselves. removeFill and makeResourceUnique
 * just change the pair and rely on write to enter it.
 */
#include "pdf/layers/pdf_shade_layer.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "base/fixed_point.h"
#include "base/inverse_map.h"
#include "pdf/content/bbox_parse.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_content_buf.h"
#include "pdf/cos/pdf_copy.h"
#include "pdf/cos/pdf_obj_set.h"
#include "pdf/cos/pdf_shade.h"

PDFShadeLayer::PDFShadeLayer(ASAtom name, CosObj shading, const ASFixed area[4],
                             const ASFixed* clipBox, ClipFit clipFit)
    : PDFLayer(clipBox, clipFit), name_(name), shading_(shading) {
    // The size comes from the member because the parameter area is a pointer, whose own sizeof
    // would not cover four values.
    std::memcpy(area_, area, sizeof area_);
}

PDFLayer* PDFShadeLayer::clone() {
    // The copy starts without a clip box and gets its base state from copyBaseInto. It refers to
    // the same shading object until one of the two layers changes its pair.
    auto* copy = new PDFShadeLayer(name_, shading_, area_, nullptr, ClipFit::Bounds);
    copyBaseInto(copy);
    return copy;
}

namespace {

// The first four characters of the name and "x": the stem of renamed shadings.
std::string renameStem(ASAtom name) {
    const char* text = ASAtomGetString(name);
    // A shorter name is kept whole: "Shade7" gives "Shadx", "Sh1" gives "Sh1x", and a name without
    // text gives "x".
    return std::string(text ? text : "").substr(0, 4) + "x";
}

} // namespace

bool PDFShadeLayer::write(WriteContext& ctx) {
    // The state goes out first, because sh paints through the matrix and clip in force when it is
    // reached.
    if (!writeState(ctx) || !writeTextState(ctx, TextMatrix::Left))
        return false;
    // The written content finds its shading under the name; a name that the resources bind to
    // another shading takes a fresh one, so the page never draws someone else's shading.
    if (CosObjGetType(ctx.resources) == CosDict && CosObjGetType(shading_) != CosNull &&
        !pdfTry([&] {
            CosDoc doc = CosObjGetDoc(ctx.resources);
            CosObj dict = pdfDictGetOrNewDict(doc, ctx.resources, ASAtomFromString("Shading"),
                                              {.indirect = true, .sizeHint = 1});
            CosObj there = CosDictGet(dict, name_);
            if (CosObjGetType(there) == CosNull) {
                // A dictionary entry cannot refer to an object of another document, so a foreign
                // shading is copied into this one. shading_ itself keeps pointing at the original.
                CosDictPut(dict, name_,
                           CosObjGetDoc(shading_) == doc ? shading_ : pdfCopyObject(doc, shading_));
            } else if (!CosObjEqual(there, shading_) && !pdfObjEqual(there, shading_)) {
                int counter = 1;
                // The new name stays in name_, so the operator below and later writes use it. For
                // "Shade7" the search runs on the stem "Shadx" with the counter at 1.
                name_ = pdfUniqueKey(dict, renameStem(name_).c_str(), counter);
                CosDictPut(dict, name_,
                           CosObjGetDoc(shading_) == doc ? shading_ : pdfCopyObject(doc, shading_));
            }
        }))
        return false;
    // pdfNameString's buffer is shared: the name is taken after the state is written.
    const char* name = pdfNameString(name_);
    return ctx.buffer->Write("/") && ctx.buffer->Write(name ? name : "") &&
           ctx.buffer->Write(" sh\n");
}

bool PDFShadeLayer::writeShape(WriteContext& ctx) {
    double box[4] = {0, 0, 0, 0};
    CosObj bbox = pdfDictGet(shading_, "BBox");
    // The length check protects box, which has room for four numbers. A missing or malformed BBox
    // leaves four zeros.
    if (CosObjGetType(bbox) == CosArray && CosArrayLength(bbox) == 4)
        pdfGetNumberArray(bbox, box);
    // One nonzero value is enough, so [0 0 100 50] counts as a BBox, while four zeros fall back to
    // the area.
    const bool hasBBox = box[0] != 0 || box[1] != 0 || box[2] != 0 || box[3] != 0;
    if (hasBBox) {
        if (!writeMatrix(ctx))
            return false;
    } else {
        // The area is in page space: the identity takes the layer's place for the call.
        static const double identity[6] = {1, 0, 0, 1, 0, 0};
        StatePart<std::array<double, 6>> own = std::move(editParts().matrix);
        resetPart(&OwnParts::matrix);
        std::copy(identity, identity + 6, editParts().matrix.edit()->begin());
        const bool ok = writeMatrix(ctx);
        // The layer's own matrix goes back before the result is looked at, so that a failed write
        // does not leave the identity in the layer.
        editParts().matrix = std::move(own);
        if (!ok)
            return false;
        // area_ holds left, top, right, bottom in 16.16 fixed point, while box wants the lower
        // left and then the upper right corner, hence the crossed indices 1 and 3. A page area of
        // 0, 792, 612, 0 points becomes 0 0 612 792.
        box[0] = area_[0] / 65536.0, box[1] = area_[3] / 65536.0;
        box[2] = area_[2] / 65536.0, box[3] = area_[1] / 65536.0;
    }
    char text[200];
    // The re operator takes a corner with a width and height, so the box [10 20 110 70] is written
    // as 10 20 100 50.
    std::snprintf(text, sizeof text, "%.4f %.4f %.4f %.4f re f\n", box[0], box[1], box[2] - box[0],
                  box[3] - box[1]);
    return ctx.buffer->ensureRoom(200) && ctx.buffer->Write(text);
}

bool PDFShadeLayer::getUsedComponents(ASUns8* flags, PaintSide side) {
    // The sh operator has no stroke, so the stroke side gets false and its flags stay untouched.
    const bool fill = side == PaintSide::Fill;
    return fill && usedComponentsOf(name_, shading_, flags);
}

bool PDFShadeLayer::usedComponentsOf(ASAtom name, CosObj shading, ASUns8* flags) {
    std::unique_ptr<PDFShade> shade(PDFShade::create(name, shading));
    PDFCSpace* space = shade ? shade->colorSpace() : nullptr;
    if (!space)
        return false;
    const int n = std::min(shade->components(), PDFCSpace::kMaxComponents);
    double lowest[PDFShade::kMaxComponents], highest[PDFShade::kMaxComponents];
    const bool known = shade->getTintRange(lowest, highest);
    for (int i = 0; i < n; ++i) {
        // In these spaces a tint of 0 means no ink, so the highest tint decides. CMYK maxima of 0,
        // 0.5, 0 and 0.002 give the flags 0, 1, 0, 0.
        if (known && (space->IsSeparationOrDeviceN() || space->isCMYK()))
            flags[i] = highest[i] > 0.004;
        else if (known && space->isGray())
            flags[i] = lowest[i] < 0.996;
        else
            flags[i] = 1;
    }
    return true;
}

bool PDFShadeLayer::getFixedBBox(ASFixed out[4], LineWidth) {
    // A shading fills the clip; its own extent is the area unless the clip narrows it.
    std::memcpy(out, area_, sizeof area_);
    if (const ASFixed* clip = clipBox())
        intersectFixedRect(out, clip);
    // False means that clip and area do not overlap; out has been overwritten all the same.
    return !isEmptyFixedRect(out);
}

int PDFShadeLayer::countResourceUses(PDFObjSet* colorSpaces, PDFObjSet* xobjects,
                                     PDFObjSet* shadings, PDFObjSet* fonts, PDFObjSet* patterns,
                                     PDFObjSet* extGStates) {
    // The set of shadings is passed twice: first as the one in which name_ is this layer's own
    // use, then in its normal place among the six.
    return countUsesWithOwn(shadings, name_, colorSpaces, xobjects, shadings, fonts, patterns,
                            extGStates);
}

bool PDFShadeLayer::getImageColorSpace(PDFCSpace& out) {
    // The space is read straight from the dictionary without building a PDFShade. Callers in this
    // class take an unset kind as "colours unknown" and stop early.
    out.read(ASAtomNull, CosDictGetKeyString(shading_, "ColorSpace"));
    return out.kind() != PDFCSpace::kUnset;
}

bool PDFShadeLayer::isWhiteImage() {
    std::unique_ptr<PDFShade> shade(PDFShade::create(name_, shading_));
    // A shading that cannot be read is not reported as white, so usesColorants does not rule it
    // out.
    return shade && shade->isWhite();
}

bool PDFShadeLayer::usesColorants(CosObj resources, const ASAtom* colorants, int count,
                                  Knockouts knockouts) {
    // A white shading lays down no ink but still knocks out what lies below, so it counts when the
    // caller asks for knockouts. The shading is examined for white last, after the cheaper tests.
    return PDFLayer::usesColorants(resources, colorants, count, knockouts) &&
           (knockouts == Knockouts::Counted || !isWhiteImage());
}

bool PDFShadeLayer::paintsColorant(ASAtom colorant, AllSeparation all, CosObj) {
    PDFCSpace space;
    if (!getImageColorSpace(space))
        return false;
    // An All separation answers just the general question, asked with a null colorant, and that
    // only when the caller counts All. A named colorant gets false here.
    if (space.isAllSeparation())
        return all == AllSeparation::Counted && colorant == ASAtomNull;
    if (colorant == ASAtomNull)
        return !space.isAllNone();
    return space.usesInk(colorant, PDFCSpace::AllColorant::Ignored, CosNewNull());
}

bool PDFShadeLayer::convertColors(const PDFColorConversion& cv) {
    bool result = PDFLayer::convertColors(cv);
    PDFCSpace space;
    if (!getImageColorSpace(space))
        return result;
    bool full = false;
    const ASInt32 kind = space.kind();
    if (kind == PDFCSpace::kDeviceRGB || kind == PDFCSpace::kCalGray ||
        kind == PDFCSpace::kCalRGB || kind == PDFCSpace::kLab || kind == PDFCSpace::kICCBased) {
        // These spaces name no plates, so it is all four process inks or none: with two of them in
        // the list the conversion is refused, with four every component is treated as matched.
        const int process = countProcessColorants(cv.inks, cv.count);
        if (process > 0 && process < 4)
            return false; // cannot be split into single process plates
        result = true;
        full = process == 4;
    } else if (!result) {
        return false;
    }
    ASAtom names[PDFCSpace::kMaxComponents];
    // With full set, names is left unfilled; that works because the matching below is then skipped
    // as well.
    if (!full && !space.getColorants(names))
        return result;
    const PDFGSExtParams* e = findGSExtParams();
    // Overprinting fills go to noneSpace and others to keptSpace; the same flag later picks the
    // suffix of the new name.
    const bool toNone = !space.isAllSeparation() && e && e->getOverprint(PaintSide::Fill);
    PDFCSpace& target = toNone ? *cv.noneSpace : *cv.keptSpace;
    std::unique_ptr<PDFShade> shade(PDFShade::create(name_, shading_));
    if (!shade)
        return false;
    std::unique_ptr<PDFShade> fresh;
    bool changed = false;
    if (space.isGray() && !(toNone && cv.keptSpace->isAllSeparation())) {
        // A gray shading paints on the black plate: its tints are inverted into Black, in a
        // copy so that other users keep the gray one.
        shade.reset(PDFShade::create(name_, pdfCloneObject(cv.doc, shading_)));
        PDFCSpace black;
        black.makeProcess(cv.doc, ASAtomNull, 8, nullptr, CosStorage::Indirect);
        if (!shade || !shade->convertGrayTint(black, PDFShade::GraySpaces::Any))
            return false;
        space.CopyFrom(black);
        space.getColorants(names);
        changed = true;
    }
    const int n = std::min(space.components(), PDFCSpace::kMaxComponents);
    ASInt16 flags[PDFCSpace::kMaxComponents] = {};
    // The number of matched components picks the action: all of them blank the shading, some are
    // removed from it, and none leaves it as it is. A one-component Separation that matches is
    // therefore blanked, while one match out of four goes to removeColorants.
    const int flagged = full ? n
                             : markMatchingColorants(names, n, cv.inks, cv.count, flags, nullptr,
                                                     ZeroComponents::Kept);
    if (flagged == n && n > 0)
        fresh.reset(shade->makeBlank(target));
    else if (flagged > 0)
        fresh.reset(shade->removeColorants(flags));
    // Failing here is still harmless to the pair, because name_ and shading_ are assigned at the
    // very end.
    if (flagged > 0 && !fresh)
        return false;
    PDFShade* current = fresh ? fresh.get() : shade.get();
    if (!toNone && !cv.keptSpace->isAllSeparation()) {
        // The space is read again from the current object, since the steps above may have replaced
        // the one in space.
        PDFCSpace now;
        now.read(ASAtomNull, CosDictGetKeyString(current->object(), "ColorSpace"));
        if (!now.isEqual(*cv.keptSpace)) {
            std::unique_ptr<PDFShade> mapped(current->mapColorants(*cv.keptSpace));
            if (!mapped)
                return result;
            // current may point at the object this assignment destroys, so it must not be used
            // from here on.
            fresh = std::move(mapped);
        }
    }
    // When the change to Black was the sole one, the converted copy itself becomes the new
    // shading.
    if (!fresh && changed)
        fresh = std::move(shade);
    if (fresh && CosObjGetType(cv.resources) == CosDict) {
        CosObj dict = pdfDictGetOrNewDict(cv.doc, cv.resources, ASAtomFromString("Shading"),
                                          {.indirect = true, .sizeHint = 2});
        const char* old = ASAtomGetString(name_);
        // "Sh1" becomes "Sh1_OP" in noneSpace or "Sh1_KO" otherwise, which leaves the old entry in
        // place for other users.
        const std::string fresh_name = std::string(old ? old : "sh") + (toNone ? "_OP" : "_KO");
        name_ = ASAtomFromString(fresh_name.c_str());
        shading_ = fresh->object();
        CosDictPut(dict, name_, shading_);
    }
    return result;
}

bool PDFShadeLayer::mergeResources(CosObj target, CosObj source, PDFObjSet* fonts, ASAtom prefix,
                                   int& counter) {
    if (!PDFLayer::mergeResources(target, source, fonts, prefix, counter))
        return false;
    CosObj dict = pdfDictGetOrNewDict(CosObjGetDoc(target), target, ASAtomFromString("Shading"),
                                      {.indirect = true, .sizeHint = 2});
    // placeResource decides the name in the target, and keeping it here lets the operator find its
    // shading there. The counter belongs to the caller and runs on across layers.
    name_ = placeResource(dict, name_, shading_, prefix, counter);
    return true;
}

bool PDFShadeLayer::transformOwnParts(const double m[6], const double* box) {
    if (!PDFLayer::transformOwnParts(m, box))
        return false;
    // Without a box the old area stays; the matrix is used by the base class alone.
    if (box)
        DoubleRectToFixedRect(area_, box);
    return true;
}

bool PDFShadeLayer::becomeKnockout(CosDoc doc, CosObj resources, PDFCSpace& space) {
    std::unique_ptr<PDFShade> shade(PDFShade::create(name_, shading_));
    if (!shade)
        return false;
    std::unique_ptr<PDFShade> blank(shade->makeBlank(space));
    // Both the wrapper and its object are checked before the pair changes, so a failure leaves the
    // layer painting as before.
    if (!blank || CosObjGetType(blank->object()) == CosNull)
        return false;
    CosObj dict = pdfDictGetOrNewDict(doc, resources, ASAtomFromString("Shading"),
                                      {.indirect = true, .sizeHint = 2});
    const char* old = ASAtomGetString(name_);
    name_ = ASAtomFromString((std::string(old ? old : "sh") + "_KO").c_str());
    shading_ = blank->object();
    CosDictPut(dict, name_, shading_);
    return true;
}

void PDFShadeLayer::removeFill() {
    std::unique_ptr<PDFShade> shade(PDFShade::create(name_, shading_));
    if (!shade)
        return;
    PDFCSpace gray(PDFCSpace::kDeviceGray);
    std::unique_ptr<PDFShade> white(shade->makeBlank(gray));
    if (!white || CosObjGetType(white->object()) == CosNull)
        return;
    shading_ = white->object();
    // Entered by the write under the first free name of the stem.
    name_ = ASAtomFromString((renameStem(ASAtomFromString("KRVS0")) + "1").c_str());
}

PDFLayer* PDFShadeLayer::getColorAt(PDFCSpace& space, ASFixed* components, const ASFixed point[2],
                                    LayerCallback filter, void* data, ASFixed t) {
    PDFLayer* hit = hitTest(point, filter, data, t, ClipLayers::Skipped);
    if (!hit)
        return nullptr;
    std::unique_ptr<PDFShade> shade(PDFShade::create(name_, shading_));
    if (!shade || !shade->colorSpace())
        return nullptr;
    double x = point[0] / 65536.0, y = point[1] / 65536.0;
    // The point arrives in page space, but the shading is defined in the layer's own space. A
    // matrix that cannot be inverted ends the query.
    if (!InverseMapPoint(findMatrix(), x, y))
        return nullptr;
    double color[PDFShade::kMaxComponents] = {};
    // The colour is taken over a square of 0.02 units around the point.
    double x0 = x - 0.01, y0 = y - 0.01, x1 = x + 0.01, y1 = y + 0.01;
    if (!shade->getAreaColor(color, x0, y0, x1, y1))
        return nullptr;
    // The outputs are first written here, after the last check, so a null result leaves them as
    // they were. components needs room for every component of the shading.
    space.CopyFrom(*shade->colorSpace());
    const int n = std::clamp(shade->components(), 1, PDFShade::kMaxComponents);
    for (int i = 0; i < n; ++i)
        components[i] = DoubleToFixed(color[i]);
    return hit;
}

bool PDFShadeLayer::isRectangular() {
    if (!clipExact_)
        return false;
    std::unique_ptr<PDFShade> shade(PDFShade::create(name_, shading_));
    if (!shade)
        return false;
    // Without a clip box the shading paints the whole area, so that is the rectangle it has to
    // cover.
    const ASFixed* c = clipBox() ? clipBox() : area_;
    const ASFixedRect rect{c[0], c[1], c[2], c[3]};
    return shade->coversRect(rect, rect, findMatrix());
}

bool PDFShadeLayer::replaceImageColorSpace(CosDoc doc, PDFCSpace& space) {
    std::unique_ptr<PDFShade> shade(PDFShade::create(name_, shading_));
    (void)doc;
    return shade && shade->setColorSpace(space);
}

bool PDFShadeLayer::copyResourcesTo(CosObj source, CosObj target, PDFObjSet* fonts) {
    if (!PDFLayer::copyResourcesTo(source, target, fonts))
        return false;
    return pdfTry([&] {
        CosObj dict = pdfDictGetOrNewDict(CosObjGetDoc(target), target, ASAtomFromString("Shading"),
                                          {.indirect = true, .sizeHint = 1});
        int counter = 1;
        CosObj placed;
        // Both halves of the pair are replaced, so the layer then refers to the target's object,
        // unlike mergeResources, which keeps shading_.
        name_ = layerFindOrCopyInto(dict, shading_, "sc", counter, &placed);
        shading_ = placed;
    });
}

bool PDFShadeLayer::makeResourceUnique() {
    if (CosObjGetType(shading_) == CosNull)
        return false;
    return pdfTry([&] {
        // The clone is not entered in any resources here; write does that under the new name, for
        // example "Shadx1" for "Shade7".
        shading_ = pdfCloneObject(CosObjGetDoc(shading_), shading_);
        name_ = ASAtomFromString((renameStem(name_) + "1").c_str());
    });
}
