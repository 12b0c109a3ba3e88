/*
 * Places an image as a mask object: the square from 0 to kUnit, moved by an optional transform and
 * cut by an optional clip. Bounds, outline and PDF output all derive from these three. The clip is
 * in the coordinates the transform leads to, so the code applies the transform to the square
 * before comparing it with the clip, and writes the clip before the transform. Output is a
 * bracket: beginOutput opens the states, the image is painted by name, and endOutput closes them
 * in reverse.
 */
#include "graphics/obj_bitmap.h"

#include <cmath>
#include <cstdio>

#include "base/obj_rect.h"
#include "base/obj_trfm.h"
#include "graphics/obj_box.h"
#include "graphics/obj_graphic.h"
#include "graphics/obj_output_context.h"
#include "graphics/obj_path.h"
#include "pdf/cos/pdf_content_buf.h"

ObjBitmap::ObjBitmap(const ImageAttrs& attrs, CosObj image, const char* name, CosObj resources,
                     const ObjTrfm* t, ObjMask* clip)
    : _attrs(attrs), _name(name ? name : ""), _image(image), _resources(resources), _clip(clip) {
    if (_clip)
        _clip->Retain();
    // A pure shift of at most 0.01 on both axes counts as no transform: (0.005, 0) is dropped,
    // (0.02, 0) is kept. Elsewhere a null transform means the plain square.
    if (t && !(t->_shift && std::abs(t->tx) <= 0.01 && std::abs(t->ty) <= 0.01))
        _transform = new ObjTrfm(*t);
    // Must come last, since it reads the transform and may release the clip retained above.
    updateBounds();
}

ObjBitmap::~ObjBitmap() {
    Object::Release(_clip);
}

// The copy shares the clip through its own reference; a clip already dropped by updateBounds stays
// dropped.
ObjMask* ObjBitmap::clone() const {
    return new ObjBitmap(_attrs, _image, _name.c_str(), _resources, _transform, _clip);
}

void ObjBitmap::updateBounds() {
    if (!_bounds)
        _bounds = new ObjRect();
    *_bounds = ObjRect(0, 0, kUnit, kUnit);
    if (_transform)
        _bounds->transform(*_transform);
    // Once the clip is gone, output and outline treat the image as unclipped, which saves a state
    // and a boolean operation.
    if (_clip && _clip->containsRect(*_bounds, 0.001)) {
        Object::Release(_clip); // covers the whole image: it no longer matters
        _clip = nullptr;
    }
    if (!_clip)
        return;
    ObjRect* c = _clip->getBounds();
    ObjRect& b = *_bounds;
    if (c) {
        // Keeps the overlap: an image from 0 to 100 under a clip from 30 to 200 leaves 30 to 100.
        b.x0 = std::max(b.x0, c->x0);
        b.y0 = std::max(b.y0, c->y0);
        b.x1 = std::min(b.x1, c->x1);
        b.y1 = std::min(b.y1, c->y1);
    }
    if (!c || b.x1 - b.x0 <= 0.001 || b.y1 - b.y0 <= 0.001)
        dropBounds(); // nothing of the image is visible
    Object::Release(c);
}

// The visible area as a new graphic owned by the caller. Null when the clip yields no graphic, the
// intersection fails or nothing is left of it.
ObjGraphic* ObjBitmap::toGraphic(OutlineJoin) {
    auto* g = new ObjGraphic();
    const ObjTrfm* t = _transform;
    ObjGeom* item;
    if (!t) {
        item = new ObjBox(0, 0, kUnit, kUnit);
    } else if (t->_shift || (std::abs(t->m01) <= 1e-6 && std::abs(t->m10) <= 1e-6) ||
               (std::abs(t->m00) <= 1e-6 && std::abs(t->m11) <= 1e-6)) {
        // With no turn, or a quarter turn, the sides stay parallel to the axes, so two opposite
        // corners fix the box.
        double x0, y0, x1, y1;
        t->apply(0, 0, x0, y0);
        t->apply(kUnit, kUnit, x1, y1);
        item = new ObjBox(x0, y0, x1 - x0, y1 - y0);
    } else {
        const double ux[5] = {0, 0, kUnit, kUnit, 0}, uy[5] = {0, kUnit, kUnit, 0, 0};
        double xs[5], ys[5];
        for (int i = 0; i < 5; ++i)
            t->apply(ux[i], uy[i], xs[i], ys[i]);
        auto* path = new ObjPath(xs, ys, 5, {.close = true});
        // A transform just outside the limits above can still give a path that counts as a
        // rectangle; it becomes a box as well.
        ObjRect* r = path->isRectangle() ? path->getBounds() : nullptr;
        if (r) {
            item = new ObjBox(r->x0, r->y0, r->x1 - r->x0, r->y1 - r->y0);
            Object::Release(path);
            Object::Release(r);
        } else {
            item = path;
        }
    }
    g->items().Add(item);
    // The graphic holds its own reference to the item, so the local one is given up.
    Object::Release(item);
    g->updateBounds();
    if (!_clip || !_clip->hasOutline())
        return g;
    // Both graphics are held from here on, so the early returns release them.
    ObjRef<ObjGraphic> square = ObjRef<ObjGraphic>::adopt(g);
    ObjRef<ObjGraphic> clip = ObjRef<ObjGraphic>::adopt(_clip->toGraphic(OutlineJoin::Unite));
    if (!clip)
        return nullptr;
    ObjGraphic* out = nullptr;
    if (square->booleanOp(*clip, ObjGraphic::kIntersect, &out) != 0 || !out ||
        out->itemCount() == 0) {
        Object::Release(out);
        return nullptr;
    }
    return out;
}

bool ObjBitmap::beginOutput(PDFContentBuf& buffer, ObjOutputContext& context, Paint, double) {
    bool ok = true;
    if (_clip) {
        // The order of the chain matters: no q is written if the context could not save its state.
        ok = context.saveState() && buffer.Write("q\n") &&
             _clip->writeClip(buffer, context, ObjMask::TextClip::MayOutline);
    }
    if (_transform) {
        // The state is saved even when the clip failed, so that endOutput stays balanced.
        const bool placed = openPlacedState(buffer, context, *_transform);
        ok = ok && placed;
    }
    return ok;
}

bool ObjBitmap::endOutput(PDFContentBuf& buffer, ObjOutputContext& context, Paint) {
    bool ok = true;
    if (_transform)
        ok = closePlacedState(buffer, context);
    if (_clip) {
        // Restored even after a failure, to match the save in beginOutput; only the Q depends on
        // success.
        context.restoreState();
        ok = ok && buffer.Write("Q\n");
    }
    return ok;
}

// Writes just the colour and the painting operator, so position and clip must already be set by
// beginOutput. The fill side is used because PDF paints a stencil image with the nonstroking
// colour.
bool ObjBitmap::writePainted(PDFContentBuf& buffer, ObjOutputContext& context, ObjLayerColor& color,
                             PaintedOptions how) {
    if (!color.writeColor(buffer, context, PaintSide::Fill, how.overprint, how.overprintMode) ||
        !buffer.ensureRoom(100))
        return false;
    return buffer.putName(_name.c_str(), " Do\n");
}

bool ObjBitmap::writeTrap(PDFContentBuf& buffer, ObjOutputContext& context, const int16_t* inks,
                          Paint paint) {
    // Only the fill is passed on, as an image has no outline to stroke; opening and closing get
    // the same paint.
    const Paint own{.fill = paint.fill};
    const bool ok = writeTrapPaintings(
        buffer, context, inks, paint.fill, [&] { return beginOutput(buffer, context, own, 0); },
        [&] { return buffer.putName(_name.c_str(), " Do\n"); }, TrapColourSide::Fill);
    return ok && endOutput(buffer, context, own);
}
