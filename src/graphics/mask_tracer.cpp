/*
 * Turns a scanline mask into closed outline paths. A copy of the mask goes through the tracer with
 * a preset chosen by its size, and that same preset then decides how each contour is rebuilt: as a
 * polygon or as a Bezier path. Both builders round to whole units first and judge a contour by the
 * points left after that, so tiny contours can vanish. Nothing to outline is a success with no
 * graphic, which callers must tell apart from an error code.
 */
#include "graphics/mask_tracer.h"

#include <cmath>
#include <vector>

#include "base/object.h"
#include "geometry/lc_bpath.h"
#include "graphics/bezier_convert.h"
#include "graphics/engine_version.h"
#include "graphics/mask_2d.h"
#include "graphics/obj_graphic.h"
#include "graphics/obj_path.h"
#include "graphics/raster_route.h"
#include "graphics/scanline_list.h"
#include "graphics/trace_mask.h"

namespace {

// Frees the trace result on every way out of the function that holds it, error returns included.
struct TraceResultHolder {
    TraceResult* p = nullptr;
    ~TraceResultHolder() { freeTraceResult(p); }
};

// Halves go away from zero on both sides: 2.5 gives 3 and -2.5 gives -3, where a plain floor(v +
// 0.5) would give -2.
double roundAwayExact(double v) {
    return v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5);
}

// The closed polygon of one contour, or a bar for a two-point hairline; false when dropped.
bool addPolygon(ObjGraphic& g, const OutlinePoint* pts, int32_t count) {
    std::vector<double> xs, ys;
    for (int32_t k = 0; k < count; ++k) {
        const double x = roundAwayExact(pts[k].x), y = roundAwayExact(pts[k].y);
        // Neighbouring points may fall together once rounded, as 0.2 and 0.4 both become 0; one of
        // them is kept so that the counts below mean distinct steps.
        if (!xs.empty() && xs.back() == x && ys.back() == y)
            continue;
        xs.push_back(x);
        ys.push_back(y);
    }
    if (xs.empty())
        return false;
    // Closes the ring by repeating its first point. A single point is doubled too, giving size 2,
    // which the test for fewer than four rejects.
    if (xs.back() != xs.front() || ys.back() != ys.front() || xs.size() == 1) {
        xs.push_back(xs.front());
        ys.push_back(ys.front());
    }
    // Three entries mean A, B, A: a line out and back without area. A triangle already has four.
    if (xs.size() == 3) {
        const double w = 10;
        ObjRef<ObjPath> bar =
            ObjRef<ObjPath>::adopt(new ObjPath(&xs[0], &ys[0], &xs[1], &ys[1], &w, &w, {}));
        if (!bar->valid())
            return false;
        g.items().Add(bar.get());
        return true;
    }
    if (xs.size() < 4)
        return false;
    ObjRef<ObjPath> path = ObjRef<ObjPath>::adopt(
        new ObjPath(xs.data(), ys.data(), int32_t(xs.size()), {.close = true}));
    if (!path->valid())
        return false;
    g.items().Add(path.get());
    return true;
}

// The Bezier path of a fitted contour; false when dropped or the conversion fails.
bool addBezierPath(ObjGraphic& g, const OutlinePoint* pts, int32_t count) {
    std::vector<BezierPoint> bez;
    if (bezierPathOfContour(pts, count, bez) != 0 || bez.empty())
        return false;
    bool ok = false;
    LC_BPath p(&ok, int32_t(bez.size()) + 2, nullptr);
    if (!ok)
        return false;
    for (const BezierPoint& b : bez) {
        const int32_t x = int32_t(roundAwayExact(b.x)), y = int32_t(roundAwayExact(b.y));
        // A curve point is kept even when it repeats the one before, because the points of a
        // Bezier piece form a group and losing one would shift the rest.
        if (p._number > 0 && b.kind != PT_CURVE && p.x[p._number - 1] == x &&
            p.y[p._number - 1] == y)
            continue;
        if (!p.appendPoint(x, y, p._number == 0 ? int(PT_START) : int(b.kind)))
            return false;
    }
    // The converted list is not empty and its first point is never skipped, so p has at least one
    // point here.
    if (p.x[p._number - 1] != p.x[0] || p.y[p._number - 1] != p.y[0])
        if (!p.appendPoint(p.x[0], p.y[0], PT_CORNER))
            return false;
    if (p._number == 3) {
        const double x0 = p.x[0], y0 = p.y[0], x1 = p.x[1], y1 = p.y[1], w = 10;
        ObjRef<ObjPath> bar = ObjRef<ObjPath>::adopt(new ObjPath(&x0, &y0, &x1, &y1, &w, &w, {}));
        if (!bar->valid())
            return false;
        g.items().Add(bar.get());
        return true;
    }
    if (p._number < 4)
        return false;
    p.computeEnclosing();
    p.computeArea();
    ObjRef<ObjPath> path = ObjRef<ObjPath>::adopt(new ObjPath(p));
    if (!path->valid())
        return false;
    g.items().Add(path.get());
    return true;
}

} // namespace

// A contour the builders drop is simply left out, so the graphic can come back without items; the
// caller owns it and has to check.
ObjGraphic* graphicFromTrace(const TraceResult& result, int16_t preset) {
    auto* g = new ObjGraphic();
    for (int32_t i = 0; i < traceResultContourCount(&result); ++i) {
        const TraceContourInfo& info = result.contours[i];
        if (preset == TRACE_PRESET_POLYGON)
            addPolygon(*g, result.points + info.firstPoint, info.pointCount);
        else
            addBezierPath(*g, result.points + info.firstPoint, info.pointCount);
    }
    g->updateBounds();
    return g;
}

int traceMaskToGraphic(const ScanlineList& mask, double pixelSize, ObjGraphic** out) {
    *out = nullptr;
    if (isEmptySC(&mask))
        return 0;
    ScanlineList* copy = nullptr;
    // The tracer takes over the rows it is given, so it gets a copy and the caller's mask stays
    // usable.
    copySC(&mask, &copy);
    if (!copy)
        return TRACE_NO_MEMORY;
    const double originX = mask.xmin, originY = mask.ymin;
    // Polygons for small masks of current releases, fitted outlines otherwise.
    const int16_t preset = Mask_2D::presetFor(engineVersion(), mask.isclen);
    TraceResultHolder result;
    const int32_t rc =
        traceMask(copy, pixelSize, pixelSize, preset, 0, originX, originY, &result.p);
    if (rc == TRACE_NO_CONTOUR)
        return 0; // only dust: nothing to outline
    if (rc != TRACE_OK)
        return rc;
    ObjGraphic* g = graphicFromTrace(*result.p, preset);
    // Contours were found but each was dropped: reported like an empty mask, with 0 and no
    // graphic.
    if (g->itemCount() == 0) {
        Object::Release(g);
        return 0;
    }
    *out = g;
    return 0;
}

void installMaskTracer() {
    setMaskTracer(traceMaskToGraphic);
}
