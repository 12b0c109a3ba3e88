/*
 * Draws one or two shapes as pixel masks, merges the masks and hands the result to a registered
 * tracer function. The tracer and the test hooks are globals shared by every caller, so
 * rasterCombine answers 2 until a tracer has been set. Each stage can end the call with 2, and an
 * empty trace is checked against its mask before it counts as a result.
 */
#include "graphics/raster_route.h"

#include <algorithm>
#include <cmath>

#include "base/obj_rect.h"
#include "graphics/mask_2d.h"
#include "graphics/obj_graphic.h"
#include "graphics/scanline_list.h"

namespace {

MaskTracer g_tracer = nullptr;
GeometryTestHooks g_hooks;

} // namespace

MaskTracer setMaskTracer(MaskTracer tracer) {
    MaskTracer old = g_tracer;
    g_tracer = tracer;
    return old;
}

GeometryTestHooks& geometryTestHooks() {
    return g_hooks;
}

int rasterCombine(ObjGraphic& a, ObjGraphic* b, int maskCode, double resolution, ObjGraphic** out,
                  bool nonzero, const ObjRect* window) {
    const Mask_2D::FillRule rule =
        nonzero ? Mask_2D::FillRule::NonZero : Mask_2D::FillRule::EvenOdd;
    *out = nullptr;
    // Written as a negated comparison so that NaN is refused along with zero and negative values.
    if (!g_tracer || !(resolution > 0) || !std::isfinite(resolution))
        return 2;
    if (!a.bounds())
        a.boundsFromItems();
    if (b && !b->bounds())
        b->boundsFromItems();
    // Needed even when a window is given: a shape without bounds is refused.
    if (!a.bounds())
        return 2;
    ObjRef<Mask_2D> ma = ObjRef<Mask_2D>::adopt(
        new Mask_2D(resolution, a, window ? *window : *a.bounds(), nullptr, rule));
    if (!ma->complete())
        return 2;
    ObjRef<Mask_2D> combined;
    if (b && b->bounds()) {
        ObjRef<Mask_2D> mb =
            ObjRef<Mask_2D>::adopt(new Mask_2D(resolution, *b, *b->bounds(), nullptr, rule));
        if (!mb->complete())
            return 2;
        combined = ObjRef<Mask_2D>::adopt(new Mask_2D(*ma, *mb, maskCode));
        if (!combined->complete())
            return 2;
    }
    const ScanlineList* mask = combined ? combined->list() : ma->list();
    ObjGraphic* traced = nullptr;
    // A centimetre has 10000 micrometres, so 200 pixels per cm give a pixel size of 50.
    if (g_tracer(*mask, 10000 / resolution, &traced) != 0) {
        Object::Release(traced);
        return 2;
    }
    const bool empty = !traced || traced->itemCount() == 0;
    // A union, or a shape alone, of something covered never traces to nothing.
    if (empty && (maskCode == 4 || !b) && !ma->isEmpty()) {
        Object::Release(traced);
        return 2;
    }
    if (empty && !isEmptySC(mask)) {
        Object::Release(traced);
        return 2;
    }
    *out = empty ? nullptr : traced;
    // An outline without items is released here because the caller receives null for it.
    if (empty)
        Object::Release(traced);
    return 0;
}
