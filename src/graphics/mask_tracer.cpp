#include "graphics/mask_tracer.h"

#include <cmath>
#include <vector>

#include "base/object.h"
#include "graphics/engine_version.h"
#include "graphics/obj_graphic.h"
#include "graphics/obj_path.h"
#include "graphics/raster_route.h"
#include "graphics/scanline_list.h"
#include "graphics/trace_mask.h"

namespace {

struct ResultHolder {
    TraceResult* p = nullptr;
    ~ResultHolder() { freeTraceResult(p); }
};

double roundAway(double v) {
    return v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5);
}

// The closed polygon of one contour, or a bar for a two-point hairline; false when dropped.
bool addPolygon(ObjGraphic& g, const OutlinePoint* pts, int32_t count) {
    std::vector<double> xs, ys;
    for (int32_t k = 0; k < count; ++k) {
        const double x = roundAway(pts[k].x), y = roundAway(pts[k].y);
        if (!xs.empty() && xs.back() == x && ys.back() == y)
            continue;
        xs.push_back(x);
        ys.push_back(y);
    }
    if (xs.empty())
        return false;
    if (xs.back() != xs.front() || ys.back() != ys.front() || xs.size() == 1) {
        xs.push_back(xs.front());
        ys.push_back(ys.front());
    }
    if (xs.size() == 3) {
        const double w = 10;
        ObjRef<ObjPath> bar =
            ObjRef<ObjPath>::adopt(new ObjPath(&xs[0], &ys[0], &xs[1], &ys[1], &w, &w, false, 0));
        if (!bar->valid())
            return false;
        g.items().Add(bar.get());
        return true;
    }
    if (xs.size() < 4)
        return false;
    ObjRef<ObjPath> path =
        ObjRef<ObjPath>::adopt(new ObjPath(xs.data(), ys.data(), int32_t(xs.size()), true));
    if (!path->valid())
        return false;
    g.items().Add(path.get());
    return true;
}

} // namespace

ObjGraphic* graphicFromTrace(const TraceResult& result, int16_t preset) {
    (void)preset;
    auto* g = new ObjGraphic();
    for (int32_t i = 0; i < traceResultContourCount(&result); ++i) {
        const TraceContourInfo& info = result.contours[i];
        addPolygon(*g, result.points + info.firstPoint, info.pointCount);
    }
    g->updateBounds();
    return g;
}

int traceMaskToGraphic(const ScanlineList& mask, double pixelSize, ObjGraphic** out) {
    *out = nullptr;
    if (isEmptySC(&mask))
        return 0;
    ScanlineList* copy = nullptr;
    copySC(&mask, &copy);
    if (!copy)
        return TRACE_NO_MEMORY;
    const double originX = mask.xmin, originY = mask.ymin;
    const int16_t preset = TRACE_PRESET_POLYGON;
    ResultHolder result;
    const int32_t rc =
        traceMask(copy, pixelSize, pixelSize, preset, 0, originX, originY, &result.p);
    if (rc == TRACE_NO_CONTOUR)
        return 0; // only dust: nothing to outline
    if (rc != TRACE_OK)
        return rc;
    ObjGraphic* g = graphicFromTrace(*result.p, preset);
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
