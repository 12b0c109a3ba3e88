/*
 * Answers geometry questions through the GEOS C API, as a reference for other code's results. A
 * Region owns one GEOS geometry, and its operations hand back new Regions and leave their
 * operands' geometry alone. A null geometry stands for a failed operation: it is passed on from
 * step to step, and the measuring methods then answer -1. The functions on plain rings build their
 * geometries, ask one question and destroy them again. All calls share one GEOS context, which two
 * threads must not use at once.
 */
#include "support/geos_oracle.h"

#include <geos_c.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>

namespace fptest::geos {

namespace {

void quiet(const char*, void*) {}

// One context for the process; GEOS reports through the answers, never through messages.
GEOSContextHandle_t ctx() {
    // Made at the first call and kept until the process ends, so that Regions with static lifetime
    // can still free their geometry through it.
    static GEOSContextHandle_t h = [] {
        GEOSContextHandle_t c = GEOS_init_r();
        GEOSContext_setNoticeMessageHandler_r(c, quiet, nullptr);
        GEOSContext_setErrorMessageHandler_r(c, quiet, nullptr);
        return c;
    }();
    return h;
}

GEOSGeometry* asGeom(void* g) {
    return static_cast<GEOSGeometry*>(g);
}

void destroy(GEOSGeometry* g) {
    if (g)
        GEOSGeom_destroy_r(ctx(), g);
}

double areaOf(const GEOSGeometry* g) {
    // No real area is negative, so callers can take any value below zero as a failure.
    double a = -1;
    if (g)
        GEOSArea_r(ctx(), g, &a);
    return a;
}

// The sequence belongs to the caller only until a ring or line is created from it, which takes it
// over.
GEOSCoordSequence* sequence(const Ring& points) {
    GEOSCoordSequence* seq = GEOSCoordSeq_create_r(ctx(), unsigned(points.size()), 2);
    for (size_t i = 0; i < points.size(); ++i)
        GEOSCoordSeq_setXY_r(ctx(), seq, unsigned(i), points[i].first, points[i].second);
    return seq;
}

// The ring closed; a degenerate one is padded to the four points a linear ring needs.
GEOSGeometry* polygon(const Ring& ring) {
    GEOSContextHandle_t h = ctx();
    // Returns early because front() and back() below need at least one point.
    if (ring.empty())
        return GEOSGeom_createEmptyPolygon_r(h);
    Ring closed = ring;
    if (closed.front() != closed.back())
        closed.push_back(closed.front());
    // Two points A, B become A, B, A by closing and A, B, A, A by padding: a polygon of no area
    // instead of an error.
    while (closed.size() < 4)
        closed.push_back(closed.front());
    // The polygon takes over the ring, and the ring its sequence, so destroying the polygon frees
    // all three.
    return GEOSGeom_createPolygon_r(h, GEOSGeom_createLinearRing_r(h, sequence(closed)), nullptr,
                                    0);
}

GEOSGeometry* repairedPolygon(const Ring& ring) {
    GEOSContextHandle_t h = ctx();
    // Counts the closing point that polygon() would add: an open triangle counts 3 + 1 = 4 and is
    // kept, two points count 3 and give an empty polygon instead of a padded one.
    const size_t closedSize = ring.size() + (!ring.empty() && ring.front() != ring.back());
    if (closedSize < 4)
        return GEOSGeom_createEmptyPolygon_r(h);
    GEOSGeometry* p = polygon(ring);
    // The repair gives a new geometry, possibly of several pieces, so the input is destroyed
    // separately.
    GEOSGeometry* valid = GEOSMakeValid_r(h, p);
    destroy(p);
    return valid;
}

GEOSGeometry* lineString(const Ring& line) {
    return GEOSGeom_createLineString_r(ctx(), sequence(line));
}

// Gathers the isolated points of an intersection, going down into nested collections. Lines, which
// arise where the inputs share a stretch, are passed over.
void collectPoints(const GEOSGeometry* g, Ring& out) {
    GEOSContextHandle_t h = ctx();
    // GEOS counts a single geometry as one part, which is the geometry itself, so a lone point
    // goes through the same loop; the test against g keeps the recursion from calling itself on
    // the same geometry.
    const int parts = GEOSGetNumGeometries_r(h, g);
    for (int i = 0; i < parts; ++i) {
        const GEOSGeometry* part = GEOSGetGeometryN_r(h, g, i);
        const int type = GEOSGeomTypeId_r(h, part);
        if (type == GEOS_POINT) {
            double x = 0, y = 0;
            GEOSGeomGetX_r(h, part, &x);
            GEOSGeomGetY_r(h, part, &y);
            out.push_back({x, y});
        } else if ((type == GEOS_GEOMETRYCOLLECTION || type == GEOS_MULTIPOINT) && part != g) {
            collectPoints(part, out);
        }
    }
}

int capStyle(Cap cap) {
    return cap == Cap::round ? GEOSBUF_CAP_ROUND
                             : (cap == Cap::square ? GEOSBUF_CAP_SQUARE : GEOSBUF_CAP_FLAT);
}

int joinStyle(Join join) {
    return join == Join::round ? GEOSBUF_JOIN_ROUND
                               : (join == Join::mitre ? GEOSBUF_JOIN_MITRE : GEOSBUF_JOIN_BEVEL);
}

GEOSGeometry* combine(const GEOSGeometry* a, const GEOSGeometry* b, Op op) {
    GEOSContextHandle_t h = ctx();
    switch (op) {
    case Op::unite:
        return GEOSUnion_r(h, a, b);
    case Op::intersect:
        return GEOSIntersection_r(h, a, b);
    case Op::subtract:
        return GEOSDifference_r(h, a, b);
    }
    return nullptr;
}

int scaleXY(double* x, double* y, void* userdata) {
    const double* s = static_cast<const double*>(userdata);
    *x *= s[0];
    *y *= s[1];
    // Zero would tell GEOS that the transformation failed.
    return 1;
}

} // namespace

Region::Region() : g_(GEOSGeom_createEmptyPolygon_r(ctx())) {}

// Rings combine by the even-odd rule, whatever their direction. A 10 by 10 square with a 4 by 4
// one inside leaves 100 - 16 = 84; a 2 by 2 one inside that adds 4 again. Two equal rings cancel
// out.
Region::Region(const Rings& rings, RingForm form) : Region() {
    GEOSContextHandle_t h = ctx();
    for (const Ring& r : rings) {
        GEOSGeometry* p = form == RingForm::repaired ? repairedPolygon(r) : polygon(r);
        // Once a step fails, g_ is null and stays null for the remaining rings, so the failure
        // isn't hidden by a later ring.
        GEOSGeometry* next = (g_ && p) ? GEOSSymDifference_r(h, asGeom(g_), p) : nullptr;
        destroy(p);
        destroy(asGeom(g_));
        g_ = next;
    }
}

Region::Region(Region&& o) noexcept : g_(o.g_), prepared_(o.prepared_), boundary_(o.boundary_) {
    // The source is left without geometry, so its destructor frees nothing that now belongs here.
    o.g_ = o.prepared_ = o.boundary_ = nullptr;
}

Region& Region::operator=(Region&& o) noexcept {
    // Without this test, a move onto itself would release the geometry and then keep nothing.
    if (this != &o) {
        release();
        g_ = o.g_;
        prepared_ = o.prepared_;
        boundary_ = o.boundary_;
        o.g_ = o.prepared_ = o.boundary_ = nullptr;
    }
    return *this;
}

Region::~Region() {
    release();
}

void Region::release() {
    // The prepared geometry refers to g_ and has to go before it.
    if (prepared_)
        GEOSPreparedGeom_destroy_r(ctx(), static_cast<GEOSPreparedGeometry*>(prepared_));
    destroy(asGeom(boundary_));
    destroy(asGeom(g_));
    prepared_ = boundary_ = g_ = nullptr;
}

// Overlaps count once here, whereas the constructor cancels them: two unit squares sharing half
// their area give 1.5 here and 1 there.
Region Region::unionOf(const Rings& polygons) {
    GEOSContextHandle_t h = ctx();
    std::vector<GEOSGeometry*> parts;
    for (const Ring& r : polygons)
        parts.push_back(polygon(r));
    GEOSGeometry* all =
        GEOSGeom_createCollection_r(h, GEOS_MULTIPOLYGON, parts.data(), unsigned(parts.size()));
    GEOSGeometry* u = all ? GEOSUnaryUnion_r(h, all) : nullptr;
    // The collection took over the parts, so this frees them too.
    destroy(all);
    return Region(Adopt{}, u);
}

Region Region::lineBuffer(const Ring& line, double d, Cap cap, Join join, double mitreLimit,
                          int quadrantSegments) {
    GEOSGeometry* l = lineString(line);
    GEOSGeometry* g = l ? GEOSBufferWithStyle_r(ctx(), l, d, quadrantSegments, capStyle(cap),
                                                joinStyle(join), mitreLimit)
                        : nullptr;
    destroy(l);
    return Region(Adopt{}, g);
}

double Region::area() const {
    return areaOf(asGeom(g_));
}

Region Region::combined(const Region& o, Op op) const {
    return Region(Adopt{}, (g_ && o.g_) ? combine(asGeom(g_), asGeom(o.g_), op) : nullptr);
}

// Gives 0 for inside, 1 for outside, 2 for on the boundary or within dist of it, and -1 without a
// geometry. With dist 0.5, a point 0.3 away from an edge gives 2 on either side of it.
int Region::locate(double x, double y, double dist) const {
    GEOSContextHandle_t h = ctx();
    if (!g_)
        return -1;
    // Built at the first query and kept, so that many points can be tested against one region
    // cheaply. Both depend on g_ and are dropped along with it in release().
    if (!prepared_) {
        prepared_ = const_cast<GEOSPreparedGeometry*>(GEOSPrepare_r(h, asGeom(g_)));
        boundary_ = GEOSBoundary_r(h, asGeom(g_));
    }
    const auto* pg = static_cast<const GEOSPreparedGeometry*>(prepared_);
    GEOSGeometry* p = GEOSGeom_createPointFromXY_r(h, x, y);
    int result = 1;
    // Contains is false for a point on the boundary while intersects is true, which tells the two
    // cases apart.
    if (GEOSPreparedContains_r(h, pg, p) == 1)
        result = 0;
    else if (GEOSPreparedIntersects_r(h, pg, p) == 1)
        result = 2;
    // GEOS gives distance 0 to an empty geometry, so without the emptiness test each point would
    // count as near the boundary.
    if (result != 2 && dist > 0 && boundary_ && !GEOSisEmpty_r(h, asGeom(boundary_))) {
        // The huge start value keeps a failed distance call from changing the answer.
        double d = 1e300;
        GEOSDistance_r(h, asGeom(boundary_), p, &d);
        if (d <= dist)
            result = 2;
    }
    destroy(p);
    return result;
}

Region Region::scaled(double sx, double sy) const {
    double s[2] = {sx, sy};
    return Region(Adopt{}, g_ ? GEOSGeom_transformXY_r(ctx(), asGeom(g_), scaleXY, s) : nullptr);
}

namespace {

int turnXY(double* x, double* y, void* userdata) {
    const double* t = static_cast<const double*>(userdata); // cos, sin, centre
    // Both offsets are taken before x is overwritten, as both results need them. A quarter turn
    // about (1, 1) takes (2, 1) to (1, 2).
    const double dx = *x - t[2], dy = *y - t[3];
    *x = t[2] + t[0] * dx - t[1] * dy;
    *y = t[3] + t[1] * dx + t[0] * dy;
    return 1;
}

// Sums of the doubled-angle vectors of the edges of every ring of g.
void addEdgeDirections(GEOSContextHandle_t h, const GEOSGeometry* g, double* sx, double* sy) {
    const int type = GEOSGeomTypeId_r(h, g);
    if (type == GEOS_MULTIPOLYGON || type == GEOS_GEOMETRYCOLLECTION) {
        for (int i = 0; i < GEOSGetNumGeometries_r(h, g); ++i)
            addEdgeDirections(h, GEOSGetGeometryN_r(h, g, i), sx, sy);
        return;
    }
    // Points and lines, which may come along in a collection, have no say in the direction.
    if (type != GEOS_POLYGON)
        return;
    auto ring = [&](const GEOSGeometry* r) {
        const GEOSCoordSequence* seq = r ? GEOSGeom_getCoordSeq_r(h, r) : nullptr;
        unsigned n = 0;
        if (!seq || !GEOSCoordSeq_getSize_r(h, seq, &n))
            return;
        double px = 0, py = 0;
        // GEOS rings repeat their first point at the end, so joining each point to the one before
        // it covers the closing edge as well.
        for (unsigned i = 0; i < n; ++i) {
            double x = 0, y = 0;
            GEOSCoordSeq_getXY_r(h, seq, i, &x, &y);
            if (i > 0) {
                const double dx = x - px, dy = y - py;
                // length-weighted: (dx + i dy)^2 / |d|
                const double l = std::hypot(dx, dy);
                // Repeated points give an edge of no length, which would divide by zero.
                if (l > 0) {
                    *sx += (dx * dx - dy * dy) / l;
                    *sy += 2 * dx * dy / l;
                }
            }
            px = x;
            py = y;
        }
    };
    ring(GEOSGetExteriorRing_r(h, g));
    for (int i = 0; i < GEOSGetNumInteriorRings_r(h, g); ++i)
        ring(GEOSGetInteriorRingN_r(h, g, i));
}

} // namespace

Region Region::turned(double angle, double cx, double cy) const {
    double t[4] = {std::cos(angle), std::sin(angle), cx, cy};
    return Region(Adopt{}, g_ ? GEOSGeom_transformXY_r(ctx(), asGeom(g_), turnXY, t) : nullptr);
}

double Region::edgeDirection() const {
    double sx = 0, sy = 0;
    if (g_)
        addEdgeDirections(ctx(), asGeom(g_), &sx, &sy);
    // Halving undoes the doubled angle, so the answer is an axis between -pi/2 and pi/2, not a
    // heading. A square's edges cancel out and give 0.
    return sx == 0 && sy == 0 ? 0 : std::atan2(sy, sx) / 2;
}

Region Region::clipped(double x0, double y0, double x1, double y1) const {
    return Region(Adopt{}, g_ ? GEOSClipByRect_r(ctx(), asGeom(g_), x0, y0, x1, y1) : nullptr);
}

// The four outputs hold the bounds only when this returns true; a null or empty geometry has none.
bool Region::bounds(double* x0, double* y0, double* x1, double* y1) const {
    GEOSContextHandle_t h = ctx();
    if (!g_ || GEOSisEmpty_r(h, asGeom(g_)) == 1)
        return false;
    return GEOSGeom_getXMin_r(h, asGeom(g_), x0) == 1 && GEOSGeom_getYMin_r(h, asGeom(g_), y0) == 1 &&
           GEOSGeom_getXMax_r(h, asGeom(g_), x1) == 1 && GEOSGeom_getYMax_r(h, asGeom(g_), y1) == 1;
}

// The cap style matters to lines only, so it is fixed here. A negative d shrinks the region.
Region Region::buffered(double d, Join join, double mitreLimit, int quadrantSegments) const {
    return Region(Adopt{}, g_ ? GEOSBufferWithStyle_r(ctx(), asGeom(g_), d, quadrantSegments,
                                                      GEOSBUF_CAP_FLAT, joinStyle(join), mitreLimit)
                              : nullptr);
}

int Region::points() const {
    return g_ ? GEOSGetNumCoordinates_r(ctx(), asGeom(g_)) : -1;
}

int Region::pieces() const {
    if (!g_)
        return -1;
    // An empty polygon still counts as one geometry in GEOS, hence the separate test.
    return GEOSisEmpty_r(ctx(), asGeom(g_)) == 1 ? 0 : GEOSGetNumGeometries_r(ctx(), asGeom(g_));
}

// The Hausdorff distance: how far a point of one boundary can lie from the other boundary. For
// centred squares with sides 10 and 12 it is about 1.41, from corner to corner, although the sides
// are only 1 apart.
double Region::boundaryDistance(const Region& o) const {
    GEOSContextHandle_t h = ctx();
    if (!g_ || !o.g_)
        return -1;
    GEOSGeometry* b1 = GEOSBoundary_r(h, asGeom(g_));
    GEOSGeometry* b2 = GEOSBoundary_r(h, asGeom(o.g_));
    double d = -1;
    // The fraction 0.02 cuts each segment into 50 parts, so that points along long edges are
    // measured as well as the corners.
    if (b1 && b2 && GEOSHausdorffDistanceDensify_r(h, b1, b2, 0.02, &d) != 1)
        d = -1;
    destroy(b1);
    destroy(b2);
    return d;
}

namespace {

// Tiles whose two pieces hold more points than this are split further (down to kDeepest).
constexpr int kTilePoints = 2000;
constexpr int kDeepest = 8;

// The operations work point by point, so the areas of tiles that share only edges add up to the
// whole. A crowded tile is split into quarters, down to 1/256 of the first tile's side.
double tileArea(const Region& a, const Region& b, Op op, double x0, double y0, double x1,
                double y1, int depth) {
    // A failed clip counts -1 points, so a pair that failed altogether ends in the branch below,
    // where the null result turns into -1.
    const Region ta = a.clipped(x0, y0, x1, y1), tb = b.clipped(x0, y0, x1, y1);
    if (depth >= kDeepest || ta.points() + tb.points() <= kTilePoints) {
        // Turned so that its edges run along the x axis mostly: the boxes of long edges that
        // run side by side no longer overlap, and GEOS's noding compares far fewer of them.
        // Turning keeps the area.
        const double angle = -ta.edgeDirection();
        // Both pieces turn by the same angle about the same centre; otherwise they would shift
        // against each other and the area would change.
        const double cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
        return ta.turned(angle, cx, cy).combined(tb.turned(angle, cx, cy), op).area();
    }
    const double xm = (x0 + x1) / 2, ym = (y0 + y1) / 2;
    double sum = 0;
    for (const auto& q : {std::array<double, 4>{x0, y0, xm, ym}, {xm, y0, x1, ym},
                          {x0, ym, xm, y1}, {xm, ym, x1, y1}}) {
        // The quarters are cut from the pieces already clipped, so each level handles fewer
        // points.
        const double t = tileArea(ta, tb, op, q[0], q[1], q[2], q[3], depth + 1);
        if (t < 0)
            return -1;
        sum += t;
    }
    return sum;
}

} // namespace

double tiledCombinedArea(const Region& a, const Region& b, Op op, int tiles) {
    double box[4] = {0, 0, 0, 0}, other[4];
    const bool hasA = a.bounds(&box[0], &box[1], &box[2], &box[3]);
    if (b.bounds(&other[0], &other[1], &other[2], &other[3])) {
        // Without a's bounds the box still holds zeros, which would stretch it to the origin:
        // bounds from 100 to 200 would become 0 to 200.
        if (!hasA)
            std::copy(other, other + 4, box);
        box[0] = std::min(box[0], other[0]);
        box[1] = std::min(box[1], other[1]);
        box[2] = std::max(box[2], other[2]);
        box[3] = std::max(box[3], other[3]);
    } else if (!hasA) {
        return 0;
    }
    double sum = 0;
    for (int i = 0; i < tiles; ++i)
        for (int j = 0; j < tiles; ++j) {
            const double x0 = box[0] + (box[2] - box[0]) * i / tiles;
            // Neighbouring tiles compute their common edge by the same formula, so no gap opens
            // between them. The last tile takes the box's own edge, as rounding could otherwise
            // leave out a sliver.
            const double x1 = i + 1 == tiles ? box[2] : box[0] + (box[2] - box[0]) * (i + 1) / tiles;
            const double y0 = box[1] + (box[3] - box[1]) * j / tiles;
            const double y1 = j + 1 == tiles ? box[3] : box[1] + (box[3] - box[1]) * (j + 1) / tiles;
            const double t = tileArea(a, b, op, x0, y0, x1, y1, 0);
            if (t < 0)
                return -1;
            sum += t;
        }
    return sum;
}

double differenceArea(const Region& a, const Region& b) {
    if (!a.valid() || !b.valid())
        return -1;
    // The parts found in just one of the two: 2 by 2 squares shifted sideways by 1 give 2 + 2 = 4.
    return a.subtract(b).area() + b.subtract(a).area();
}

const char* version() {
    return GEOSversion();
}

double polygonArea(const Ring& ring) {
    GEOSGeometry* g = polygon(ring);
    const double a = areaOf(g);
    destroy(g);
    // A failure counts as no area here, unlike Region::area, which gives -1.
    return a < 0 ? 0 : a;
}

int polygonLocate(const Ring& ring, double x, double y) {
    GEOSContextHandle_t h = ctx();
    GEOSGeometry* g = polygon(ring);
    GEOSGeometry* p = GEOSGeom_createPointFromXY_r(h, x, y);
    GEOSGeometry* boundary = GEOSBoundary_r(h, g);
    int result = 1;
    // Starts above zero so that a failed distance call isn't taken for a point on the boundary.
    double d = 1;
    GEOSDistance_r(h, boundary, p, &d);
    if (d == 0)
        result = 2;
    else if (GEOSContains_r(h, g, p) == 1)
        result = 0;
    for (GEOSGeometry* x : {boundary, p, g})
        destroy(x);
    return result;
}

namespace {

double polygonsCombinedArea(const Ring& a, const Ring& b, Op op) {
    GEOSGeometry* ga = polygon(a);
    GEOSGeometry* gb = polygon(b);
    GEOSGeometry* c = combine(ga, gb, op);
    const double area = areaOf(c);
    for (GEOSGeometry* g : {c, ga, gb})
        destroy(g);
    // As in polygonArea, a failed operation counts as area 0.
    return area < 0 ? 0 : area;
}

} // namespace

double polygonUnionArea(const Ring& a, const Ring& b) {
    return polygonsCombinedArea(a, b, Op::unite);
}

double polygonIntersectionArea(const Ring& a, const Ring& b) {
    return polygonsCombinedArea(a, b, Op::intersect);
}

// Each ring starts at depth 1 and gains one for each other ring that contains it: three nested
// squares give 1, 2 and 3 from the outside in. Equal rings contain each other, so two of them both
// get 2.
std::vector<int> containmentDepths(const Rings& rings) {
    GEOSContextHandle_t h = ctx();
    std::vector<GEOSGeometry*> polys;
    for (const Ring& r : rings)
        polys.push_back(polygon(r));
    std::vector<int> depth(rings.size(), 1);
    for (size_t i = 0; i < rings.size(); ++i)
        for (size_t j = 0; j < rings.size(); ++j)
            if (i != j && GEOSContains_r(h, polys[j], polys[i]) == 1)
                ++depth[i];
    for (GEOSGeometry* g : polys)
        destroy(g);
    return depth;
}

Ring lineMeetings(const Ring& a, const Ring& b) {
    GEOSGeometry* ga = lineString(a);
    GEOSGeometry* gb = lineString(b);
    // Where the lines run along each other the result holds line pieces, which collectPoints
    // leaves out; only the separate meeting points are returned.
    GEOSGeometry* x = GEOSIntersection_r(ctx(), ga, gb);
    Ring out;
    if (x)
        collectPoints(x, out);
    for (GEOSGeometry* g : {x, ga, gb})
        destroy(g);
    return out;
}

// Noding splits the line wherever it meets itself, and a crossing is a point where at least four
// piece ends come together. The line (0,0), (2,2), (2,0), (0,2) falls into three pieces with four
// ends at (1,1). The start of a closed line has two ends, and an end touching the middle of
// another stretch makes three, so neither is reported.
Ring selfCrossings(const Ring& line) {
    GEOSContextHandle_t h = ctx();
    GEOSGeometry* g = lineString(line);
    GEOSGeometry* noded = GEOSNode_r(h, g);
    // Exact coordinates serve as keys, since noded pieces share their end points exactly. The map
    // also puts the answers in order of x, then y.
    std::map<std::pair<double, double>, int> ends;
    const int parts = noded ? GEOSGetNumGeometries_r(h, noded) : 0;
    for (int i = 0; i < parts; ++i) {
        const GEOSCoordSequence* seq = GEOSGeom_getCoordSeq_r(h, GEOSGetGeometryN_r(h, noded, i));
        unsigned int n = 0;
        GEOSCoordSeq_getSize_r(h, seq, &n);
        for (unsigned int k : {0u, n - 1}) {
            double x = 0, y = 0;
            GEOSCoordSeq_getXY_r(h, seq, k, &x, &y);
            ++ends[{x, y}];
        }
    }
    Ring out;
    for (const auto& [pt, count] : ends)
        if (count >= 4)
            out.push_back(pt);
    destroy(noded);
    destroy(g);
    return out;
}

} // namespace fptest::geos
