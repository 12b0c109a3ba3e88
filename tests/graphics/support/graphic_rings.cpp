/*
 * Turns graphics into plain rings and back, and measures rings with GEOS. ringsOf flattens a
 * graphic's items, graphicOf builds a graphic from rings, and starRing supplies random input for
 * either. The measuring functions make a Region through regionOf, apply one operation and return
 * an area; those that compare two regions go through mismatch. Nothing is kept between calls
 * except the state of the generator the caller passes to starRing.
 */
#include "graphics/support/graphic_rings.h"

#include <cmath>

#include "geometry/lc_bpath.h"
#include "graphics/obj_box.h"
#include "graphics/obj_path.h"

namespace graphicstest {

namespace {

// Shared by the buffer areas and the buffer mismatch, so their round joins and caps are
// approximated alike.
constexpr int kQuadrantSegments = 32;

// Starts from the filled region and unites one band per ring, so ground covered by several bands,
// or by a band and the interior, counts once.
Region withHairlines(const Rings& a, double d) {
    Region acc = regionOf(a);
    for (const Ring& r : a)
        acc = acc.unite(Region::lineBuffer(r, d, Cap::flat, Join::bevel, 1, 8));
    return acc;
}

// The symmetric difference's area; a region GEOS could not build never passes as a match.
double mismatch(const Region& a, const Region& b) {
    const double x = fptest::geos::differenceArea(a, b);
    // A negative value means failure. Passed on, it would satisfy any "less than tolerance" check,
    // so it becomes a huge one.
    return x < 0 ? HUGE_VAL : x;
}

} // namespace

double geosArea(const Rings& region) {
    return regionOf(region).area();
}

double geosCombinedArea(const Rings& a, const Rings& b, Op op) {
    return regionOf(a).combined(regionOf(b), op).area();
}

double geosMismatchArea(const Rings& result, const Rings& a, const Rings& b, Op op) {
    return mismatch(regionOf(result), regionOf(a).combined(regionOf(b), op));
}

double geosBufferArea(const Rings& a, double d, Join join, double mitreLimit) {
    return regionOf(a).buffered(d, join, mitreLimit, kQuadrantSegments).area();
}

double geosLineBufferArea(const Ring& line, double d, Cap cap, Join join, double mitreLimit) {
    return Region::lineBuffer(line, d, cap, join, mitreLimit, kQuadrantSegments).area();
}

double geosLineBufferMismatch(const Rings& result, const Rings& lines, double d, Cap cap, Join join,
                              double mitreLimit) {
    // Uniting from a default Region merges overlapping buffers, where the even-odd rule would
    // cancel them.
    Region acc;
    for (const Ring& line : lines)
        acc = acc.unite(Region::lineBuffer(line, d, cap, join, mitreLimit, kQuadrantSegments));
    return mismatch(regionOf(result), acc);
}

double geosAreaWithHairlines(const Rings& a, double d) {
    return withHairlines(a, d).area();
}

double geosMismatchWithHairlines(const Rings& result, const Rings& a, double d) {
    return mismatch(regionOf(result), withHairlines(a, d));
}

// A box gives a closed ring of five points. A path without points is left out, while an item that
// is neither box nor path still adds an empty ring, so ring and item indexes need not agree. Path
// rings get no closing point here.
Rings ringsOf(const ObjGraphic& g) {
    Rings out;
    for (int32_t i = 0; i < g.itemCount(); ++i) {
        ObjGeom* item = g.itemAt(i);
        Ring ring;
        if (auto* b = dynamic_cast<ObjBox*>(item)) {
            ring = {{b->x, b->y},
                    {b->x + b->w, b->y},
                    {b->x + b->w, b->y + b->h},
                    {b->x, b->y + b->h},
                    {b->x, b->y}};
        } else if (auto* p = dynamic_cast<ObjPath*>(item)) {
            const LC_BPath& k = *p->path();
            if (k._number == 0)
                continue;
            ring.push_back({double(k.x[0]), double(k.y[0])});
            for (int32_t j = 1; j < k._number;) {
                // j is the next unread point, and the curve starts at j - 1, which is already in
                // the ring. Sampling therefore begins at s = 1 and ends at t = 1, exactly on point
                // j + 2; a path of one curve gives 1 + 32 = 33 points.
                if (k.kindAt(j) == PT_CURVE && j + 2 < k._number) {
                    const double x0 = k.x[j - 1], y0 = k.y[j - 1];
                    for (int s = 1; s <= 32; ++s) {
                        const double t = s / 32.0, u = 1 - t;
                        const double x = u * u * u * x0 + 3 * u * u * t * k.x[j] +
                                         3 * u * t * t * k.x[j + 1] + t * t * t * k.x[j + 2];
                        const double y = u * u * u * y0 + 3 * u * u * t * k.y[j] +
                                         3 * u * t * t * k.y[j + 1] + t * t * t * k.y[j + 2];
                        ring.push_back({x, y});
                    }
                    j += 3;
                } else {
                    ring.push_back({double(k.x[j]), double(k.y[j])});
                    ++j;
                }
            }
        }
        out.push_back(ring);
    }
    return out;
}

// The path constructor takes separate coordinate arrays, so each ring is split first. A ring whose
// path is not valid is dropped, and the graphic may then have fewer items than there were rings.
ObjRef<ObjGraphic> graphicOf(const Rings& rings) {
    auto g = ObjRef<ObjGraphic>::adopt(new ObjGraphic());
    for (const Ring& r : rings) {
        std::vector<double> xs, ys;
        for (auto [x, y] : r) {
            xs.push_back(x);
            ys.push_back(y);
        }
        auto p = ObjRef<ObjPath>::adopt(
            new ObjPath(xs.data(), ys.data(), int32_t(xs.size()), {.close = true}));
        if (p->valid())
            g->items().Add(p.get());
    }
    // Bounds are computed after the loop so that they take in the items just added.
    g->updateBounds();
    return g;
}

// Needs n of at least 1, as the ring is closed with its first point. Angles advance evenly and
// each vertex draws one radius, so the same seed gives the same radii in both directions. With
// centre (100, 50), r = 20, n = 4 and a draw of 0.5, vertex 1 is (100, 60) counter-clockwise and
// (100, 40) clockwise. Coordinates are rounded to whole units.
Ring starRing(std::mt19937& rng, double cx, double cy, double r, int n, bool ccw) {
    std::uniform_real_distribution<double> rad(0.35, 1.0);
    Ring ring;
    for (int i = 0; i < n; ++i) {
        const double a = (ccw ? 1 : -1) * 2 * M_PI * i / n;
        const double q = r * rad(rng);
        ring.push_back({std::round(cx + q * std::cos(a)), std::round(cy + q * std::sin(a))});
    }
    ring.push_back(ring.front());
    return ring;
}

} // namespace graphicstest
