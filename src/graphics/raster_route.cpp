#include "graphics/raster_route.h"

#include <algorithm>
#include <cmath>

#include "base/obj_rect.h"
#include "graphics/obj_graphic.h"
#include "graphics/scanline_list.h"
#include "graphics/scanline_rasteriser.h"
#include "pdf/doc/content_buffer.h"

namespace {

MaskTracer g_tracer = nullptr;
GeometryTestHooks g_hooks;

struct ListHolder {
    ScanlineList* p = nullptr;
    ~ListHolder() { freeSC(p); }
};

// Rasterises g over the window (µm) into a list of pixels of pixelSize µm; false on failure.
bool rasterise(ObjGraphic& g, const ObjRect& window, double resolution, bool nonzero,
               ScanlineList** out) {
    ScanShapeList* shapes = g.createScanlines(resolution, window, nullptr, 0);
    const double s = resolution / 10000; // pixels per µm
    const int32_t x0 = int32_t(std::floor(window.x0 * s)), y0 = int32_t(std::floor(window.y0 * s));
    const int32_t x1 = int32_t(std::ceil(window.x1 * s)), y1 = int32_t(std::ceil(window.y1 * s));
    createSC(out, x0, y0, std::max(x0, x1), std::max(y0, y1), 4, true);
    if (!*out) {
        freeScanShapes(shapes);
        return false;
    }
    if (!shapes) // nothing covered: every row empty
        return setLineRuns(*out, y0, 0, nullptr, (*out)->sclnanz) == 0;
    const int32_t box[4] = {x0 * 8, y0 * 8, (std::max(x0, x1) + 1) * 8 - 1,
                            (std::max(y0, y1) + 1) * 8 - 1};
    if (contentBufferSize() == 0)
        reserveContentBuffer(CONTENT_BUFFER_STEP);
    int64_t code = rasteriseShapes(scanlineListWriter, *out, shapes->shapes, shapes->count, box,
                                   contentBuffer(), contentBufferSize(), true, 1, true, nonzero);
    // The rasteriser names the working memory it needs: get it (up to the buffer's limit) and
    // run again on a fresh list.
    if (code > 0 && reserveContentBuffer(code) >= code) {
        freeSC(*out);
        *out = nullptr;
        createSC(out, x0, y0, std::max(x0, x1), std::max(y0, y1), 4, true);
        if (*out)
            code = rasteriseShapes(scanlineListWriter, *out, shapes->shapes, shapes->count, box,
                                   contentBuffer(), contentBufferSize(), true, 1, true, nonzero);
    }
    freeScanShapes(shapes);
    return code == 0 && *out && (*out)->isc;
}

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
    *out = nullptr;
    if (!g_tracer || !(resolution > 0) || !std::isfinite(resolution))
        return 2;
    if (!a.bounds())
        a.boundsFromItems();
    if (b && !b->bounds())
        b->boundsFromItems();
    if (!a.bounds())
        return 2;
    ListHolder la, lb, lc;
    if (!rasterise(a, window ? *window : *a.bounds(), resolution, nonzero, &la.p))
        return 2;
    ScanlineList* mask = la.p;
    bool complemented = false;
    if (b && b->bounds()) {
        if (!rasterise(*b, *b->bounds(), resolution, nonzero, &lb.p))
            return 2;
        combineSC(la.p, false, lb.p, false, maskCode, &lc.p, &complemented);
        if (!lc.p || complemented)
            return 2;
        mask = lc.p;
    }
    ObjGraphic* traced = nullptr;
    if (g_tracer(*mask, 10000 / resolution, &traced) != 0) {
        Object::Release(traced);
        return 2;
    }
    const bool empty = !traced || traced->itemCount() == 0;
    // A union, or a shape alone, of something covered never traces to nothing.
    if (empty && (maskCode == 4 || !b) && !isEmptySC(la.p)) {
        Object::Release(traced);
        return 2;
    }
    if (empty && !isEmptySC(mask)) {
        Object::Release(traced);
        return 2;
    }
    *out = empty ? nullptr : traced;
    if (empty)
        Object::Release(traced);
    return 0;
}
