// Contours, sets and measures that the kernel tests build again and again: heap contours from
// point tables, a pool over its own block, flattened outlines, and the small judges (areas,
// Clipper regions, Python point lists) the oracles are fed with.
#pragma once

#include <clipper.hpp>

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "base/mem_pool.h"
#include "bezier_fixture.h"
#include "geometry/lc_bpath.h"
#include "geometry/lc_path.h"
#include "geometry/lc_path_set.h"
#include "oracles.h"
#include "region_oracle.h"

namespace geo_fixture {

using geo_oracle::IntPts;
using geo_oracle::KindPt;
using geo_oracle::PoolHolder;
using geo_oracle::Ring;
using KindPts = std::vector<KindPt>;

// Offset directions, short for the case tables.
inline constexpr LC_Path::OffsetDirection kOutward = LC_Path::OffsetDirection::Outward;
inline constexpr LC_Path::OffsetDirection kInward = LC_Path::OffsetDirection::Inward;
// The direction of an offset case that says whether it grows (its oracle takes the sign).
inline LC_Path::OffsetDirection directionOf(bool outward) {
    return outward ? kOutward : kInward;
}

// A pool over a block of its own (a few bytes more than the pool may hand out).
struct Pool {
    std::vector<uint8_t> block;
    MemPool pool;
    explicit Pool(int64_t bytes) : block(size_t(bytes) + 8) {
        pool.buffer = block.data();
        pool.capacity = int32_t(bytes);
    }
};

// How a Bezier contour takes its points.
enum class Fill {
    Raw,      // stored as they stand, kinds unchecked (odd tables reach the kernel unchanged)
    RawStart, // as they stand, but the first point is the start whatever its kind says
    Add,      // through addPoint, without reduction or close merging
};
// Which rectangle a Bezier contour gets.
enum class Box {
    Curve,         // the curves' own extent
    ControlPoints, // the straight-path rectangle of all points, control points included
};

// A Bezier contour on the heap with room for `spare` more points; rectangle and area computed.
std::unique_ptr<LC_BPath> heapBezier(const KindPts& pts, int32_t spare, Fill fill,
                                     Box box = Box::Curve);
// The square (0, 0)-(10000, 10000) with a spike 3000 deep below its bottom edge whose tip is
// the contour's first point (the seam).
KindPts seamSpikeSquare();
// A straight contour on the heap through appendPoint, first point the start, the others
// corners (nothing closes it); room for `spare` more points.
std::unique_ptr<LC_Path> heapPolygon(const IntPts& pts, int32_t spare = 0,
                                     LC_Path::Arcs arcs = LC_Path::Arcs::Without);
// A contour on the heap through appendArcPoint with the kinds given and no centres.
std::unique_ptr<LC_Path> heapContour(const KindPts& pts, int32_t spare = 0,
                                     LC_Path::Arcs arcs = LC_Path::Arcs::Without);
// A set in the pool holding one rectangle (see PoolHolder::rect).
LC_PathSet* rectSet(PoolHolder& ph, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                    bool ccw = true);
// An open straight line in the pool, all points corners, with room for two more.
LC_Path* openLine(PoolHolder& ph, const IntPts& pts);

// Feeds every segment pair of a and b through the segment intersection into their cut tables;
// when b is a, each pair of its segments once.
void crossPairs(LC_Path& a, LC_Path& b);

// The contours of a set in its order.
std::vector<LC_Path*> items(const LC_PathSet& set);

// The outline of a contour, each curve sampled `samples` times from its start (its end is the
// next point), closed by the last point.
Ring sampledOutline(const LC_Path& p, int samples);
// Distance from (px, py) to the segment from a to b, and to the nearest edge of a ring.
double segDist(double px, double py, double ax, double ay, double bx, double by);
double ringDist(const Ring& ring, double px, double py);
// Signed shoelace area of a ring taken as it stands (closed when its last point is its first).
double ringArea(const Ring& r);
// Summed length of the rings' edges.
double perimeter(const std::vector<Ring>& rings);
// GEOS area of the even-odd region of a set's flattened contours; 0 for none.
double regionArea(const LC_PathSet* set);

// Star-shaped polygon about (cx, cy): n radii between rmin and rmax, closed.
IntPts star(std::mt19937& rng, int32_t cx, int32_t cy, double rmin, double rmax, int n);

// A Python list of (x, y) tuples, every digit kept.
std::string pyRing(const Ring& ring);

// Clipper at `scale` integer units a unit (finer scales keep sub-unit detail of flattened
// curves).
struct ClipperScale {
    double scale = 1;
    ClipperLib::Paths paths(const std::vector<Ring>& rings) const;
    // Summed signed area, back in units.
    double area(const ClipperLib::Paths& p) const;
    // Area of the non-zero symmetric difference of two regions.
    double xorArea(const ClipperLib::Paths& a, const ClipperLib::Paths& b) const;
    // The region the rings cover under the fill rule, as Clipper's union of them.
    ClipperLib::Paths coverage(const std::vector<Ring>& rings, ClipperLib::PolyFillType rule) const;
};

// The switch sets the normalisation tests run every case under.
struct NormaliseMode {
    bool contact, mutual, keepDegenerate;
    const char* name;
};
inline constexpr NormaliseMode kNormaliseModes[] = {
    {false, true, false, "contacts kept"},
    {true, true, false, "contacts resolved"},
    {false, false, true, "self-crossings only, pieces kept"}};

// Records the set operations' steps while in scope.
struct TraceScope {
    SetOpTrace trace{};
    SetOpTrace* previous;
    TraceScope() { previous = setSetOpTrace(&trace); }
    ~TraceScope() { setSetOpTrace(previous); }
    TraceScope(const TraceScope&) = delete;
    TraceScope& operator=(const TraceScope&) = delete;
};

} // namespace geo_fixture
