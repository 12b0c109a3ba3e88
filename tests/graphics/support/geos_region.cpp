/*
 * Computes reference areas with GEOS, against which other geometry results can be compared. Rings
 * are turned into a GEOS region by the even-odd rule, an operation is applied, and only the area,
 * or whether there is any, is returned. The mismatch functions measure where a given result and
 * the GEOS result differ, so 0 means the same region. Geometries are passed as raw pointers: a
 * helper that returns one gives it to its caller, who must destroy it in the same context.
 */
#include "graphics/support/geos_region.h"

#include <geos_c.h>

namespace graphicstest {

namespace {

// Swallows notices and errors, so a failed operation shows only in its return value.
void quiet(const char*, void*) {}

struct Geos {
    GEOSContextHandle_t h;
    Geos() {
        h = GEOS_init_r();
        GEOSContext_setNoticeMessageHandler_r(h, quiet, nullptr);
        GEOSContext_setErrorMessageHandler_r(h, quiet, nullptr);
    }
    ~Geos() { GEOS_finish_r(h); }
};

GEOSContextHandle_t ctx() {
    // Created on first use and kept until the program exits. All geometries here share this one
    // context, which must not be used by several threads at once.
    static Geos g;
    return g.h;
}

GEOSGeometry* polygon(const Ring& ring) {
    GEOSContextHandle_t h = ctx();
    Ring closed = ring;
    if (closed.empty())
        return GEOSGeom_createEmptyPolygon_r(h);
    // GEOS wants the first point repeated at the end. A triangle thus needs 4 points, and anything
    // shorter becomes an empty polygon.
    if (closed.front() != closed.back())
        closed.push_back(closed.front());
    if (closed.size() < 4)
        return GEOSGeom_createEmptyPolygon_r(h);
    GEOSCoordSequence* seq = GEOSCoordSeq_create_r(h, unsigned(closed.size()), 2);
    for (size_t i = 0; i < closed.size(); ++i)
        GEOSCoordSeq_setXY_r(h, seq, unsigned(i), closed[i].first, closed[i].second);
    // The ring takes over the sequence and the polygon takes over the ring, so destroying `p`
    // below frees all three.
    GEOSGeometry* shell = GEOSGeom_createLinearRing_r(h, seq);
    GEOSGeometry* p = GEOSGeom_createPolygon_r(h, shell, nullptr, 0);
    // A self-crossing ring becomes its even-odd region.
    GEOSGeometry* valid = GEOSMakeValid_r(h, p);
    GEOSGeom_destroy_r(h, p);
    return valid;
}

// Symmetric difference ring by ring keeps the points that lie in an odd number of rings. A 10 by
// 10 square with a 4 by 4 square inside gives 100 - 16 = 84, whichever way either ring runs.
GEOSGeometry* region(const Rings& rings) {
    GEOSContextHandle_t h = ctx();
    GEOSGeometry* acc = GEOSGeom_createEmptyPolygon_r(h);
    for (const Ring& r : rings) {
        GEOSGeometry* p = polygon(r);
        GEOSGeometry* x = GEOSSymDifference_r(h, acc, p);
        GEOSGeom_destroy_r(h, acc);
        GEOSGeom_destroy_r(h, p);
        acc = x;
    }
    return acc;
}

// A null geometry, which is how GEOS reports failure, counts as area 0.
double areaOf(GEOSGeometry* g) {
    double a = 0;
    if (g)
        GEOSArea_r(ctx(), g, &a);
    return a;
}

} // namespace

double geosArea(const Rings& r) {
    GEOSGeometry* g = region(r);
    const double a = areaOf(g);
    GEOSGeom_destroy_r(ctx(), g);
    return a;
}

// op 0 is the union, 1 the intersection, and any other value a minus b. Two 10 by 10 squares
// shifted by 5 along one side give 150, 50 and 50.
double geosCombinedArea(const Rings& a, const Rings& b, int op) {
    GEOSContextHandle_t h = ctx();
    GEOSGeometry* ga = region(a);
    GEOSGeometry* gb = region(b);
    GEOSGeometry* r = op == 0   ? GEOSUnion_r(h, ga, gb)
                      : op == 1 ? GEOSIntersection_r(h, ga, gb)
                                : GEOSDifference_r(h, ga, gb);
    const double area = areaOf(r);
    GEOSGeom_destroy_r(h, ga);
    GEOSGeom_destroy_r(h, gb);
    GEOSGeom_destroy_r(h, r);
    return area;
}

double geosMismatchArea(const Rings& result, const Rings& a, const Rings& b, int op) {
    GEOSContextHandle_t h = ctx();
    GEOSGeometry* ga = region(a);
    GEOSGeometry* gb = region(b);
    GEOSGeometry* want = op == 0   ? GEOSUnion_r(h, ga, gb)
                         : op == 1 ? GEOSIntersection_r(h, ga, gb)
                                   : GEOSDifference_r(h, ga, gb);
    GEOSGeometry* got = region(result);
    // Comparing regions rather than areas also catches a result of the right size in the wrong
    // place.
    GEOSGeometry* x = GEOSSymDifference_r(h, want, got);
    const double area = areaOf(x);
    for (GEOSGeometry* g : {ga, gb, want, got, x})
        GEOSGeom_destroy_r(h, g);
    return area;
}

// Counts what lies in exactly one of the two: 50 + 50 = 100 for squares of 10 by 10 shifted by 5.
double geosXorArea(const Rings& a, const Rings& b) {
    GEOSContextHandle_t h = ctx();
    GEOSGeometry* ga = region(a);
    GEOSGeometry* gb = region(b);
    GEOSGeometry* r = GEOSSymDifference_r(h, ga, gb);
    const double area = areaOf(r);
    GEOSGeom_destroy_r(h, ga);
    GEOSGeom_destroy_r(h, gb);
    GEOSGeom_destroy_r(h, r);
    return area;
}

double geosBufferArea(const Rings& a, double d, int join, double mitreLimit) {
    GEOSContextHandle_t h = ctx();
    GEOSGeometry* ga = region(a);
    const int style = join == 0   ? GEOSBUF_JOIN_ROUND
                      : join == 1 ? GEOSBUF_JOIN_MITRE
                                  : GEOSBUF_JOIN_BEVEL;
    // With 32 segments to a quarter circle, a full round corner is a 128-sided polygon, about 0.04
    // percent smaller than the true disc. Comparisons with round joins need at least that
    // tolerance. The mitre limit matters only for join 1.
    GEOSGeometry* r = GEOSBufferWithStyle_r(h, ga, d, 32, GEOSBUF_CAP_FLAT, style, mitreLimit);
    const double area = areaOf(r);
    GEOSGeom_destroy_r(h, ga);
    GEOSGeom_destroy_r(h, r);
    return area;
}

namespace {

// d is the distance to each side, so the strip is 2 * d wide. For a straight line of length 10 and
// d = 1, flat caps give 20, square caps 24 and round caps about 23.14.
GEOSGeometry* lineBuffer(const Ring& line, double d, int cap, int join, double mitreLimit) {
    GEOSContextHandle_t h = ctx();
    GEOSCoordSequence* seq = GEOSCoordSeq_create_r(h, unsigned(line.size()), 2);
    for (size_t i = 0; i < line.size(); ++i)
        GEOSCoordSeq_setXY_r(h, seq, unsigned(i), line[i].first, line[i].second);
    GEOSGeometry* g = GEOSGeom_createLineString_r(h, seq);
    const int capStyle = cap == 0   ? GEOSBUF_CAP_ROUND
                         : cap == 1 ? GEOSBUF_CAP_SQUARE
                                    : GEOSBUF_CAP_FLAT;
    const int style = join == 0   ? GEOSBUF_JOIN_ROUND
                      : join == 1 ? GEOSBUF_JOIN_MITRE
                                  : GEOSBUF_JOIN_BEVEL;
    GEOSGeometry* r = GEOSBufferWithStyle_r(h, g, d, 32, capStyle, style, mitreLimit);
    GEOSGeom_destroy_r(h, g);
    return r;
}

} // namespace

double geosLineBufferArea(const Ring& line, double d, int cap, int join, double mitreLimit) {
    GEOSGeometry* r = lineBuffer(line, d, cap, join, mitreLimit);
    const double area = areaOf(r);
    GEOSGeom_destroy_r(ctx(), r);
    return area;
}

double geosLineBufferMismatch(const Rings& result, const Rings& lines, double d, int cap, int join,
                              double mitreLimit) {
    GEOSContextHandle_t h = ctx();
    GEOSGeometry* acc = nullptr;
    for (const Ring& line : lines) {
        GEOSGeometry* b = lineBuffer(line, d, cap, join, mitreLimit);
        // The first strip becomes the accumulator itself, so it is not destroyed here; later ones
        // are merged in and freed. The union counts overlapping strips once.
        if (!acc) {
            acc = b;
            continue;
        }
        GEOSGeometry* u = GEOSUnion_r(h, acc, b);
        GEOSGeom_destroy_r(h, acc);
        GEOSGeom_destroy_r(h, b);
        acc = u;
    }
    GEOSGeometry* ga = region(result);
    GEOSGeometry* x = GEOSSymDifference_r(h, ga, acc);
    const double area = areaOf(x);
    GEOSGeom_destroy_r(h, ga);
    GEOSGeom_destroy_r(h, acc);
    GEOSGeom_destroy_r(h, x);
    return area;
}

namespace {

// Adds a strip reaching d to each side of every ring to the filled region, so outlines grow by d
// and holes shrink by d. The points are used as given: the closing edge gets a strip only if the
// ring repeats its first point.
GEOSGeometry* withHairlines(const Rings& a, double d) {
    GEOSContextHandle_t h = ctx();
    GEOSGeometry* acc = region(a);
    for (const Ring& r : a) {
        GEOSCoordSequence* seq = GEOSCoordSeq_create_r(h, unsigned(r.size()), 2);
        for (size_t i = 0; i < r.size(); ++i)
            GEOSCoordSeq_setXY_r(h, seq, unsigned(i), r[i].first, r[i].second);
        GEOSGeometry* line = GEOSGeom_createLineString_r(h, seq);
        GEOSGeometry* band =
            GEOSBufferWithStyle_r(h, line, d, 8, GEOSBUF_CAP_FLAT, GEOSBUF_JOIN_BEVEL, 1);
        GEOSGeometry* u = GEOSUnion_r(h, acc, band);
        for (GEOSGeometry* g : {acc, line, band})
            GEOSGeom_destroy_r(h, g);
        acc = u;
    }
    return acc;
}

} // namespace

double geosAreaWithHairlines(const Rings& a, double d) {
    GEOSGeometry* g = withHairlines(a, d);
    const double area = areaOf(g);
    GEOSGeom_destroy_r(ctx(), g);
    return area;
}

// The hairlines are added only to the expected region; `result` must already include them.
double geosMismatchWithHairlines(const Rings& result, const Rings& a, double d) {
    GEOSContextHandle_t h = ctx();
    GEOSGeometry* want = withHairlines(a, d);
    GEOSGeometry* got = region(result);
    GEOSGeometry* x = GEOSSymDifference_r(h, want, got);
    const double area = areaOf(x);
    for (GEOSGeometry* g : {want, got, x})
        GEOSGeom_destroy_r(h, g);
    return area;
}

bool geosIntersects(const Rings& a, const Rings& b) {
    GEOSContextHandle_t h = ctx();
    GEOSGeometry* ga = region(a);
    GEOSGeometry* gb = region(b);
    GEOSGeometry* r = GEOSIntersection_r(h, ga, gb);
    // Shapes that only touch along an edge or at a corner share no area and do not count as
    // intersecting.
    const bool any = areaOf(r) > 0;
    GEOSGeom_destroy_r(h, ga);
    GEOSGeom_destroy_r(h, gb);
    GEOSGeom_destroy_r(h, r);
    return any;
}

} // namespace graphicstest
