/*
 * Builds test contours in a pool and reduces kernel contours to plain rings of doubles that can be
 * judged without kernel code. The PoolHolder builders construct each object in pool memory, append
 * its points and then compute its box and area, so the holder must outlive what it returns.
 * flatten turns lines, Beziers and arcs into points, and parityAt and ringsCross work on such
 * rings alone.
 */
#include "region_oracle.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace geo_oracle {

PoolHolder::PoolHolder(int32_t bytes) : buffer_(new uint8_t[size_t(bytes)]) {
    pool_.buffer = buffer_.get();
    pool_.capacity = bytes;
    pool_.used = 0;
}

LC_PathSet* PoolHolder::newSet() {
    void* mem = pool_.take(sizeof(LC_PathSet));
    return mem ? new (mem) LC_PathSet(&pool_) : nullptr;
}

LC_Path* PoolHolder::polygon(const IntPts& pts) {
    bool ok = false;
    void* mem = pool_.take(sizeof(LC_Path));
    // Room for the given points, the closing point that may be added below, and one spare.
    LC_Path* p = new (mem) LC_Path(LC_Path::Arcs::Without, &ok, int32_t(pts.size()) + 2, &pool_);
    for (size_t i = 0; i < pts.size(); ++i)
        p->appendPoint(pts[i].first, pts[i].second, i == 0 ? PT_START : PT_CORNER);
    // Three corners are stored as four points; a list that already ends on its start is left as it
    // is. The list must not be empty.
    if (pts.front() != pts.back())
        p->appendPoint(pts[0].first, pts[0].second, PT_CORNER);
    p->computeEnclosing();
    p->computeArea();
    return p;
}

LC_BPath* PoolHolder::bpolygon(const IntPts& pts) {
    bool ok = false;
    void* mem = pool_.take(sizeof(LC_BPath));
    LC_BPath* p = new (mem) LC_BPath(&ok, int32_t(pts.size()) + 2, &pool_);
    for (size_t i = 0; i < pts.size(); ++i)
        p->addPoint(pts[i].first, pts[i].second, i == 0 ? PT_START : PT_CORNER, {});
    if (pts.front() != pts.back())
        p->addPoint(pts[0].first, pts[0].second, PT_CORNER, {});
    p->computeEnclosing();
    p->computeArea();
    return p;
}

LC_Path* PoolHolder::rect(int32_t x0, int32_t y0, int32_t x1, int32_t y1, bool ccw) {
    // Counter-clockwise holds for x0 < x1 and y0 < y1 with y upwards; swapping one pair of corners
    // reverses the sense.
    if (ccw)
        return polygon({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}});
    return polygon({{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}, {x0, y0}});
}

LC_BPath* PoolHolder::ellipse(double cx, double cy, double w, double h, bool ccw) {
    bool ok = false;
    void* mem = pool_.take(sizeof(LC_BPath));
    LC_BPath* p = new (mem) LC_BPath(cx, cy, w, h, &ok, &pool_);
    if (ccw)
        p->reverse();
    return p;
}

LC_Path* PoolHolder::arcCircle(double cx, double cy, double radius, int n, bool ccw) {
    bool ok = false;
    void* mem = pool_.take(sizeof(LC_Path));
    LC_Path* p = new (mem) LC_Path(LC_Path::Arcs::Without, &ok, n + 2, &pool_);
    for (int i = 0; i <= n; ++i) {
        // The index wraps at i == n, so the closing point has the same angle as the first and
        // rounds to the same integers. With n = 4 and radius 100 about the origin, the contour
        // ends on (100, 0) again.
        const double a = (ccw ? 1 : -1) * 2 * M_PI * (i % n) / n;
        p->appendArcPoint(int32_t(std::lround(cx + radius * std::cos(a))),
                          int32_t(std::lround(cy + radius * std::sin(a))),
                          i == 0 ? PT_START : PT_CURVE, 0, 0, 0);
    }
    p->computeEnclosing();
    p->computeArea();
    p->fitArcs();
    // The first box and area described the chord polygon. Fitted arcs bulge beyond their chords,
    // so both are computed again.
    p->computeEnclosing();
    p->computeArea();
    return p;
}

Ring flatten(const LC_Path& p, int curveSamples) {
    Ring r;
    if (p._number < 1)
        return r;
    r.push_back({double(p.x[0]), double(p.y[0])});
    if (p.isBezierPath()) {
        static_cast<const LC_BPath&>(p).forEachSegment([&](int32_t s, bool curve) {
            if (!curve) {
                r.push_back({double(p.x[s + 1]), double(p.y[s + 1])});
                return;
            }
            for (int i = 1; i <= curveSamples; ++i) {
                const double t = double(i) / curveSamples, u = 1 - t;
                // Bernstein weights of the four control points. At t = 1 they are 0, 0, 0, 1, so
                // the last sample is exactly the segment's end; the start is already in the ring.
                const double w[4] = {u * u * u, 3 * u * u * t, 3 * u * t * t, t * t * t};
                double x = 0, y = 0;
                for (int k = 0; k < 4; ++k) {
                    x += w[k] * p.x[s + k];
                    y += w[k] * p.y[s + k];
                }
                r.push_back({x, y});
            }
        });
        return r;
    }
    for (int32_t i = 1; i < p._number; ++i) {
        // Arc data sits at the index of the arc's end point, and a zero radius marks a straight
        // edge.
        if (p.xc && p.r[i] != 0) {
            const double cx = p.xc[i], cy = p.yc[i];
            const double a0 = std::atan2(p.y[i - 1] - cy, p.x[i - 1] - cx);
            double a1 = std::atan2(p.y[i] - cy, p.x[i] - cx);
            const bool ccw = p.r[i] < 0;
            double sweep = a1 - a0;
            // The difference of two atan2 angles can have the wrong sign for the arc's sense. From
            // 170 to -170 degrees it is -340: a counter-clockwise arc becomes 20, while a
            // clockwise one keeps -340.
            if (ccw && sweep < 0)
                sweep += 2 * M_PI;
            if (!ccw && sweep > 0)
                sweep -= 2 * M_PI;
            const double rad = std::hypot(p.x[i - 1] - cx, p.y[i - 1] - cy);
            // At least two steps give even a tiny arc one inner point. A 45 degree arc gets 22
            // steps, so 21 inner points, and its stored end point follows.
            const int steps = std::max(2, int(std::fabs(sweep) / (M_PI / 90)));
            for (int k = 1; k < steps; ++k) {
                const double a = a0 + sweep * k / steps;
                r.push_back({cx + rad * std::cos(a), cy + rad * std::sin(a)});
            }
        }
        r.push_back({double(p.x[i]), double(p.y[i])});
    }
    return r;
}

std::vector<Ring> flattenSet(const LC_PathSet& s) {
    std::vector<Ring> rings;
    s.forEach([&](LC_Path* p) { rings.push_back(flatten(*p)); });
    return rings;
}

int parityAt(const std::vector<Ring>& rings, double x, double y) {
    int parity = 0;
    for (const Ring& r : rings)
        for (size_t k = 0; k < r.size(); ++k) {
            const auto& a = r[k];
            const auto& b = r[(k + 1) % r.size()];
            // The half-open comparison counts a vertex on the ray once and skips horizontal edges,
            // which also avoids dividing by zero. For the square from (0, 0) to (10, 10) and the
            // point (5, 5), only the edge at x = 10 flips the parity.
            if ((a.second > y) != (b.second > y) &&
                x < a.first + (y - a.second) / (b.second - a.second) * (b.first - a.first))
                parity ^= 1;
        }
    return parity;
}

namespace {

int turn(const std::pair<double, double>& a, const std::pair<double, double>& b,
         const std::pair<double, double>& c) {
    // Positive when c lies left of the line from a to b: (0, 0), (10, 0), (5, 3) gives 30. Zero is
    // compared without a tolerance.
    const double v =
        (b.first - a.first) * (c.second - a.second) - (b.second - a.second) * (c.first - a.first);
    return v > 0 ? 1 : (v < 0 ? -1 : 0);
}

// The open segments cross at one point inside both (touches and overlaps do not count).
bool properCross(const std::pair<double, double>& a, const std::pair<double, double>& b,
                 const std::pair<double, double>& c, const std::pair<double, double>& d) {
    // A product is negative only for strictly opposite sides, so an end point lying on the other
    // segment gives 0 and no crossing.
    const int t1 = turn(a, b, c), t2 = turn(a, b, d), t3 = turn(c, d, a), t4 = turn(c, d, b);
    return t1 * t2 < 0 && t3 * t4 < 0;
}

} // namespace

bool ringsCross(const std::vector<Ring>& rings) {
    struct Seg {
        std::pair<double, double> a, b;
        double xmin, xmax;
    };
    std::vector<Seg> segs;
    for (const Ring& r : rings)
        for (size_t i = 1; i < r.size(); ++i)
            segs.push_back({r[i - 1], r[i], std::min(r[i - 1].first, r[i].first),
                            std::max(r[i - 1].first, r[i].first)});
    // Sorting by left end lets the inner loop stop at the first segment starting right of the
    // current one's xmax, as later ones start no further left. A segment over x 0 to 10 is tested
    // against one starting at 10 but not at 11.
    std::sort(segs.begin(), segs.end(), [](const Seg& u, const Seg& v) { return u.xmin < v.xmin; });
    for (size_t i = 0; i < segs.size(); ++i)
        for (size_t j = i + 1; j < segs.size() && segs[j].xmin <= segs[i].xmax; ++j)
            if (properCross(segs[i].a, segs[i].b, segs[j].a, segs[j].b))
                return true;
    return false;
}

} // namespace geo_oracle
