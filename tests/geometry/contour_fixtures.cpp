/*
 * Builds contours from point tables, on the heap or in a pool, and measures them or their
 * flattened rings for checks against GEOS and Clipper. The contour builders share one order:
 * reserve room, store the points, then compute the rectangle and the area. Ring measures walk
 * consecutive point pairs and never join the last point to the first, so a closed ring must repeat
 * its first point. Clipper work goes through rounded integer paths, and areas are scaled back at
 * the end.
 */
#include "contour_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <new>
#include <sstream>

#include "geometry/lc_cut_table.h"

namespace geo_fixture {

std::unique_ptr<LC_BPath> heapBezier(const KindPts& pts, int32_t spare, Fill fill, Box box) {
    bool ok = false;
    auto p = std::make_unique<LC_BPath>(&ok, int32_t(pts.size()) + spare, nullptr);
    for (size_t k = 0; k < pts.size(); ++k) {
        const KindPt& q = pts[k];
        if (fill == Fill::Add) {
            p->addPoint(q.x, q.y, q.kind, {});
            continue;
        }
        // Direct stores bypass addPoint, so the count is advanced by hand; the room reserved above
        // covers every index.
        const int32_t i = p->_number++;
        p->x[i] = q.x;
        p->y[i] = q.y;
        p->typ[i] = int16_t(fill == Fill::RawStart && k == 0 ? PT_START : q.kind);
    }
    // The qualified name picks the base class's rectangle even though the object is an LC_BPath.
    if (box == Box::ControlPoints)
        p->LC_Path::computeEnclosing();
    else
        p->computeEnclosing();
    p->computeArea();
    return p;
}

// The spike is 6 wide at its base, from (5000, 0) to (5006, 0), so it adds 6 * 3000 / 2 = 9000 to
// the square's area. The last point repeats the tip, which closes the contour.
KindPts seamSpikeSquare() {
    return {{5000, -3000, PT_START},   {5006, 0, PT_CORNER},    {10000, 0, PT_CORNER},
            {10000, 10000, PT_CORNER}, {0, 10000, PT_CORNER},   {0, 0, PT_CORNER},
            {5000, 0, PT_CORNER},      {5000, -3000, PT_CORNER}};
}

std::unique_ptr<LC_Path> heapPolygon(const IntPts& pts, int32_t spare, LC_Path::Arcs arcs) {
    bool ok = false;
    auto p = std::make_unique<LC_Path>(arcs, &ok, int32_t(pts.size()) + spare, nullptr);
    for (size_t i = 0; i < pts.size(); ++i)
        p->appendPoint(pts[i].first, pts[i].second, i == 0 ? PT_START : PT_CORNER);
    p->computeEnclosing();
    p->computeArea();
    return p;
}

std::unique_ptr<LC_Path> heapContour(const KindPts& pts, int32_t spare, LC_Path::Arcs arcs) {
    bool ok = false;
    auto p = std::make_unique<LC_Path>(arcs, &ok, int32_t(pts.size()) + spare, nullptr);
    // Unlike heapPolygon, the first point's kind is not forced to PT_START; the table must say so
    // itself.
    for (const KindPt& q : pts)
        p->appendArcPoint(q.x, q.y, q.kind, 0, 0, 0);
    p->computeEnclosing();
    p->computeArea();
    return p;
}

LC_PathSet* rectSet(PoolHolder& ph, int32_t x0, int32_t y0, int32_t x1, int32_t y1, bool ccw) {
    LC_PathSet* s = ph.newSet();
    s->append(ph.rect(x0, y0, x1, y1, ccw));
    return s;
}

LC_Path* openLine(PoolHolder& ph, const IntPts& pts) {
    bool ok = false;
    MemPool* pool = ph.get();
    // The contour lives in the pool's memory, so it must not be deleted and is usable only as long
    // as the pool's block.
    void* mem = pool->take(sizeof(LC_Path));
    LC_Path* p = new (mem) LC_Path(LC_Path::Arcs::Without, &ok, int32_t(pts.size()) + 2, pool);
    for (size_t i = 0; i < pts.size(); ++i)
        p->appendPoint(pts[i].first, pts[i].second, i == 0 ? PT_START : PT_CORNER);
    p->computeEnclosing();
    p->computeArea();
    return p;
}

void crossPairs(LC_Path& a, LC_Path& b) {
    const bool self = &a == &b;
    // n points make n - 1 segments. For a self pairing j starts at i + 1, so neighbours sharing an
    // end are still fed in.
    for (int32_t i = 0; i + 1 < a._number; ++i)
        for (int32_t j = self ? i + 1 : 0; j + 1 < b._number; ++j) {
            LC_Segment s(&a, i), t(&b, j);
            double x1, y1, x2, y2;
            int k1, k2;
            s.intersect(t, &x1, &y1, &k1, &x2, &y2, &k2);
            // A failed assertion leaves only this function, which must therefore return void; the
            // caller goes on.
            ASSERT_TRUE(recordCrossings(&a, i, &b, j, x1, y1, k1, x2, y2, k2));
        }
}

std::vector<LC_Path*> items(const LC_PathSet& set) {
    std::vector<LC_Path*> out;
    set.forEach([&](LC_Path* p) { out.push_back(p); });
    return out;
}

Ring sampledOutline(const LC_Path& p, int samples) {
    Ring r;
    for (int32_t i = 0; i + 1 < p._number;) {
        // A curve takes three further points; if the table ends sooner, its points are taken as
        // straight ones.
        if (p.kindAt(i + 1) == PT_CURVE && i + 3 < p._number) {
            for (int k = 0; k < samples; ++k) {
                // t stops short of 1: four samples give 0, 0.25, 0.5 and 0.75, so the shared end
                // is not stored twice.
                const double t = double(k) / samples, u = 1 - t;
                const double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
                r.push_back({a * p.x[i] + b * p.x[i + 1] + c * p.x[i + 2] + d * p.x[i + 3],
                             a * p.y[i] + b * p.y[i + 1] + c * p.y[i + 2] + d * p.y[i + 3]});
            }
            i += 3;
        } else {
            r.push_back({double(p.x[i]), double(p.y[i])});
            i += 1;
        }
    }
    // The loop never emits the last point. The contour must have at least one.
    r.push_back({double(p.x[p._number - 1]), double(p.y[p._number - 1])});
    return r;
}

double segDist(double px, double py, double ax, double ay, double bx, double by) {
    const double dx = bx - ax, dy = by - ay, l2 = dx * dx + dy * dy;
    double t = l2 > 0 ? ((px - ax) * dx + (py - ay) * dy) / l2 : 0;
    // Clamping measures past an end to that end: from (13, 4) to the segment (0, 0)-(10, 0), t =
    // 1.3 becomes 1 and the distance is 5. A zero-length segment keeps t = 0.
    t = std::max(0.0, std::min(1.0, t));
    return std::hypot(px - ax - t * dx, py - ay - t * dy);
}

double ringDist(const Ring& ring, double px, double py) {
    // This value is returned unchanged for a ring of fewer than two points.
    double best = 1e300;
    for (size_t i = 0; i + 1 < ring.size(); ++i)
        best = std::min(best, segDist(px, py, ring[i].first, ring[i].second, ring[i + 1].first,
                                      ring[i + 1].second));
    return best;
}

// Counter-clockwise rings come out positive with y up.
double ringArea(const Ring& r) {
    double s = 0;
    for (size_t i = 0; i + 1 < r.size(); ++i)
        s += r[i].first * r[i + 1].second - r[i + 1].first * r[i].second;
    return s / 2;
}

double perimeter(const std::vector<Ring>& rings) {
    double l = 0;
    for (const Ring& r : rings)
        for (size_t i = 1; i < r.size(); ++i)
            l += std::hypot(r[i].first - r[i - 1].first, r[i].second - r[i - 1].second);
    return l;
}

double regionArea(const LC_PathSet* set) {
    if (!set || set->count == 0)
        return 0;
    geo_oracle::Region region(geo_oracle::flattenSet(*set));
    // A failed expectation does not stop the function; the area is still returned.
    EXPECT_TRUE(region.valid());
    return region.area();
}

// Angles rise evenly and each vertex draws one radius, so the result depends on the generator's
// state. n must be at least 1.
IntPts star(std::mt19937& rng, int32_t cx, int32_t cy, double rmin, double rmax, int n) {
    std::uniform_real_distribution<double> rad(rmin, rmax);
    IntPts pts;
    for (int i = 0; i < n; ++i) {
        const double a = 2 * M_PI * i / n;
        const double r = rad(rng);
        pts.push_back({int32_t(std::lround(cx + r * std::cos(a))),
                       int32_t(std::lround(cy + r * std::sin(a)))});
    }
    pts.push_back(pts[0]);
    return pts;
}

std::string pyRing(const Ring& ring) {
    std::ostringstream s;
    s.precision(17);
    s << "[";
    // Python accepts the trailing comma, and an empty ring gives an empty list.
    for (const auto& q : ring)
        s << "(" << q.first << "," << q.second << "),";
    s << "]";
    return s.str();
}

ClipperLib::Paths ClipperScale::paths(const std::vector<Ring>& rings) const {
    ClipperLib::Paths out;
    for (const Ring& r : rings) {
        ClipperLib::Path p;
        for (const auto& q : r)
            p.push_back(ClipperLib::IntPoint(ClipperLib::cInt(std::llround(q.first * scale)),
                                             ClipperLib::cInt(std::llround(q.second * scale))));
        out.push_back(p);
    }
    return out;
}

ClipperLib::Paths ClipperScale::coverage(const std::vector<Ring>& rings,
                                         ClipperLib::PolyFillType rule) const {
    ClipperLib::Clipper c;
    c.AddPaths(paths(rings), ClipperLib::ptSubject, true);
    ClipperLib::Paths out;
    // With no clip paths added, the union merely resolves the subjects under the rule.
    c.Execute(ClipperLib::ctUnion, out, rule, rule);
    return out;
}

// Holes wind against their outer contours, so their signed areas subtract. At scale 10 a 10 by 10
// square measures 10000, and dividing by 100 gives 100.
double ClipperScale::area(const ClipperLib::Paths& p) const {
    double a = 0;
    for (const auto& r : p)
        a += ClipperLib::Area(r);
    return a / (scale * scale);
}

// Both operands must have been made at this object's scale.
double ClipperScale::xorArea(const ClipperLib::Paths& a, const ClipperLib::Paths& b) const {
    ClipperLib::Clipper c;
    c.AddPaths(a, ClipperLib::ptSubject, true);
    c.AddPaths(b, ClipperLib::ptClip, true);
    ClipperLib::Paths out;
    c.Execute(ClipperLib::ctXor, out, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
    return std::fabs(area(out));
}

} // namespace geo_fixture
