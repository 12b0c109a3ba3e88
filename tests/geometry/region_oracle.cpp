#include "region_oracle.h"

#include <geos_c.h>

#include <algorithm>
#include <cmath>
#include <new>

namespace geo_oracle {

namespace {

void quiet(const char*, void*) {}

GEOSContextHandle_t ctx() {
    static GEOSContextHandle_t h = [] {
        GEOSContextHandle_t c = GEOS_init_r();
        GEOSContext_setNoticeMessageHandler_r(c, quiet, nullptr);
        GEOSContext_setErrorMessageHandler_r(c, quiet, nullptr);
        return c;
    }();
    return h;
}

GEOSGeometry* ringPolygon(const Ring& ring) {
    GEOSContextHandle_t h = ctx();
    Ring closed = ring;
    if (closed.empty())
        return GEOSGeom_createEmptyPolygon_r(h);
    if (closed.front() != closed.back())
        closed.push_back(closed.front());
    while (closed.size() < 4)
        closed.push_back(closed.front());
    GEOSCoordSequence* seq = GEOSCoordSeq_create_r(h, closed.size(), 2);
    for (size_t i = 0; i < closed.size(); ++i)
        GEOSCoordSeq_setXY_r(h, seq, i, closed[i].first, closed[i].second);
    return GEOSGeom_createPolygon_r(h, GEOSGeom_createLinearRing_r(h, seq), nullptr, 0);
}

} // namespace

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
    LC_Path* p = new (mem) LC_Path(false, &ok, int32_t(pts.size()) + 2, &pool_);
    for (size_t i = 0; i < pts.size(); ++i)
        p->appendPoint(pts[i].first, pts[i].second, i == 0 ? PT_START : PT_CORNER);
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
        p->addPoint(pts[i].first, pts[i].second, i == 0 ? PT_START : PT_CORNER, false, false);
    if (pts.front() != pts.back())
        p->addPoint(pts[0].first, pts[0].second, PT_CORNER, false, false);
    p->computeEnclosing();
    p->computeArea();
    return p;
}

LC_Path* PoolHolder::rect(int32_t x0, int32_t y0, int32_t x1, int32_t y1, bool ccw) {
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
    LC_Path* p = new (mem) LC_Path(false, &ok, n + 2, &pool_);
    for (int i = 0; i <= n; ++i) {
        const double a = (ccw ? 1 : -1) * 2 * M_PI * (i % n) / n;
        p->appendArcPoint(int32_t(std::lround(cx + radius * std::cos(a))),
                          int32_t(std::lround(cy + radius * std::sin(a))),
                          i == 0 ? PT_START : PT_CURVE, 0, 0, 0);
    }
    p->computeEnclosing();
    p->computeArea();
    p->fitArcs();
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
        if (p.xc && p.r[i] != 0) {
            const double cx = p.xc[i], cy = p.yc[i];
            const double a0 = std::atan2(p.y[i - 1] - cy, p.x[i - 1] - cx);
            double a1 = std::atan2(p.y[i] - cy, p.x[i] - cx);
            const bool ccw = p.r[i] < 0;
            double sweep = a1 - a0;
            if (ccw && sweep < 0)
                sweep += 2 * M_PI;
            if (!ccw && sweep > 0)
                sweep -= 2 * M_PI;
            const double rad = std::hypot(p.x[i - 1] - cx, p.y[i - 1] - cy);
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

Region::Region() : g_(GEOSGeom_createEmptyPolygon_r(ctx())) {}

Region::Region(const std::vector<Ring>& rings) : Region() {
    GEOSContextHandle_t h = ctx();
    for (const Ring& r : rings) {
        GEOSGeometry* p = ringPolygon(r);
        GEOSGeometry* next =
            g_ ? GEOSSymDifference_r(h, static_cast<GEOSGeometry*>(g_), p) : nullptr;
        GEOSGeom_destroy_r(h, p);
        if (g_)
            GEOSGeom_destroy_r(h, static_cast<GEOSGeometry*>(g_));
        g_ = next;
    }
}

Region::Region(Region&& o) noexcept : g_(o.g_), prepared_(o.prepared_), boundary_(o.boundary_) {
    o.g_ = nullptr;
    o.prepared_ = nullptr;
    o.boundary_ = nullptr;
}

Region& Region::operator=(Region&& o) noexcept {
    if (this != &o) {
        release();
        g_ = o.g_;
        prepared_ = o.prepared_;
        boundary_ = o.boundary_;
        o.g_ = nullptr;
        o.prepared_ = nullptr;
        o.boundary_ = nullptr;
    }
    return *this;
}

void Region::release() {
    GEOSContextHandle_t h = ctx();
    if (prepared_)
        GEOSPreparedGeom_destroy_r(h, static_cast<GEOSPreparedGeometry*>(prepared_));
    if (boundary_)
        GEOSGeom_destroy_r(h, static_cast<GEOSGeometry*>(boundary_));
    if (g_)
        GEOSGeom_destroy_r(h, static_cast<GEOSGeometry*>(g_));
    prepared_ = boundary_ = g_ = nullptr;
}

Region::~Region() {
    release();
}

double Region::area() const {
    double a = -1;
    if (g_)
        GEOSArea_r(ctx(), static_cast<const GEOSGeometry*>(g_), &a);
    return a;
}

template <typename F>
Region Region::combined(const Region& o, F f) const {
    GEOSGeometry* g =
        (g_ && o.g_) ? f(ctx(), static_cast<GEOSGeometry*>(g_), static_cast<GEOSGeometry*>(o.g_))
                     : nullptr;
    return Region(Adopt{}, g);
}

Region Region::unite(const Region& o) const {
    return combined(o, GEOSUnion_r);
}
Region Region::intersect(const Region& o) const {
    return combined(o, GEOSIntersection_r);
}
Region Region::subtract(const Region& o) const {
    return combined(o, GEOSDifference_r);
}

int Region::locate(double x, double y, double dist) const {
    GEOSContextHandle_t h = ctx();
    const GEOSGeometry* g = static_cast<const GEOSGeometry*>(g_);
    if (!g)
        return -1;
    if (!prepared_) {
        prepared_ = const_cast<GEOSPreparedGeometry*>(GEOSPrepare_r(h, g));
        boundary_ = GEOSBoundary_r(h, g);
    }
    const GEOSPreparedGeometry* pg = static_cast<const GEOSPreparedGeometry*>(prepared_);
    GEOSGeometry* p = GEOSGeom_createPointFromXY_r(h, x, y);
    int result = 1;
    if (GEOSPreparedContains_r(h, pg, p) == 1)
        result = 0;
    else if (GEOSPreparedIntersects_r(h, pg, p) == 1)
        result = 2;
    if (result != 2 && dist > 0 && boundary_ &&
        !GEOSisEmpty_r(h, static_cast<GEOSGeometry*>(boundary_))) {
        double d = 1e300;
        GEOSDistance_r(h, static_cast<GEOSGeometry*>(boundary_), p, &d);
        if (d <= dist)
            result = 2;
    }
    GEOSGeom_destroy_r(h, p);
    return result;
}

namespace {

int scaleXY(double* x, double* y, void* userdata) {
    const double* s = static_cast<const double*>(userdata);
    *x *= s[0];
    *y *= s[1];
    return 1;
}

} // namespace

Region Region::scaled(double sx, double sy) const {
    double s[2] = {sx, sy};
    GEOSGeometry* g =
        g_ ? GEOSGeom_transformXY_r(ctx(), static_cast<const GEOSGeometry*>(g_), scaleXY, s)
           : nullptr;
    return Region(Adopt{}, g);
}

Region Region::buffered(double d, bool round) const {
    GEOSGeometry* g =
        g_ ? GEOSBufferWithStyle_r(ctx(), static_cast<const GEOSGeometry*>(g_), d, 256,
                                   GEOSBUF_CAP_FLAT,
                                   round ? GEOSBUF_JOIN_ROUND : GEOSBUF_JOIN_MITRE, 10.0)
           : nullptr;
    return Region(Adopt{}, g);
}

double Region::boundaryDistance(const Region& o) const {
    GEOSContextHandle_t h = ctx();
    if (!g_ || !o.g_)
        return -1;
    GEOSGeometry* b1 = GEOSBoundary_r(h, static_cast<const GEOSGeometry*>(g_));
    GEOSGeometry* b2 = GEOSBoundary_r(h, static_cast<const GEOSGeometry*>(o.g_));
    double d = -1;
    if (b1 && b2 && GEOSHausdorffDistanceDensify_r(h, b1, b2, 0.02, &d) != 1)
        d = -1;
    if (b1)
        GEOSGeom_destroy_r(h, b1);
    if (b2)
        GEOSGeom_destroy_r(h, b2);
    return d;
}

int Region::pieces() const {
    const GEOSGeometry* g = static_cast<const GEOSGeometry*>(g_);
    if (!g)
        return -1;
    return GEOSisEmpty_r(ctx(), g) == 1 ? 0 : GEOSGetNumGeometries_r(ctx(), g);
}

Region strokedLine(const Ring& line, double halfWidth, int cap) {
    GEOSContextHandle_t h = ctx();
    GEOSCoordSequence* seq = GEOSCoordSeq_create_r(h, line.size(), 2);
    for (size_t i = 0; i < line.size(); ++i)
        GEOSCoordSeq_setXY_r(h, seq, i, line[i].first, line[i].second);
    GEOSGeometry* l = GEOSGeom_createLineString_r(h, seq);
    const int style =
        cap == 0 ? GEOSBUF_CAP_ROUND : (cap == 1 ? GEOSBUF_CAP_SQUARE : GEOSBUF_CAP_FLAT);
    GEOSGeometry* g = GEOSBufferWithStyle_r(h, l, halfWidth, 256, style, GEOSBUF_JOIN_ROUND, 10.0);
    GEOSGeom_destroy_r(h, l);
    return Region(Region::Adopt{}, g);
}

double differenceArea(const Region& a, const Region& b) {
    if (!a.valid() || !b.valid())
        return -1;
    return a.subtract(b).area() + b.subtract(a).area();
}

int parityAt(const std::vector<Ring>& rings, double x, double y) {
    int parity = 0;
    for (const Ring& r : rings)
        for (size_t k = 0; k < r.size(); ++k) {
            const auto& a = r[k];
            const auto& b = r[(k + 1) % r.size()];
            if ((a.second > y) != (b.second > y) &&
                x < a.first + (y - a.second) / (b.second - a.second) * (b.first - a.first))
                parity ^= 1;
        }
    return parity;
}

std::vector<int> containmentDepths(const std::vector<Ring>& rings) {
    GEOSContextHandle_t h = ctx();
    std::vector<GEOSGeometry*> polys;
    for (const Ring& r : rings)
        polys.push_back(ringPolygon(r));
    std::vector<int> depth(rings.size(), 1);
    for (size_t i = 0; i < rings.size(); ++i)
        for (size_t j = 0; j < rings.size(); ++j)
            if (i != j && GEOSContains_r(h, polys[j], polys[i]) == 1)
                ++depth[i];
    for (GEOSGeometry* g : polys)
        GEOSGeom_destroy_r(h, g);
    return depth;
}

namespace {

int turn(const std::pair<double, double>& a, const std::pair<double, double>& b,
         const std::pair<double, double>& c) {
    const double v =
        (b.first - a.first) * (c.second - a.second) - (b.second - a.second) * (c.first - a.first);
    return v > 0 ? 1 : (v < 0 ? -1 : 0);
}

// The open segments cross at one point inside both (touches and overlaps do not count).
bool properCross(const std::pair<double, double>& a, const std::pair<double, double>& b,
                 const std::pair<double, double>& c, const std::pair<double, double>& d) {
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
    std::sort(segs.begin(), segs.end(), [](const Seg& u, const Seg& v) { return u.xmin < v.xmin; });
    for (size_t i = 0; i < segs.size(); ++i)
        for (size_t j = i + 1; j < segs.size() && segs[j].xmin <= segs[i].xmax; ++j)
            if (properCross(segs[i].a, segs[i].b, segs[j].a, segs[j].b))
                return true;
    return false;
}

} // namespace geo_oracle
