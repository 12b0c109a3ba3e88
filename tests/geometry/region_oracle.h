// Helpers of the path-set tests: contours and sets in a pool, flattened rings, and GEOS (from
// support/geos_oracle.h) as the judge of regions.
#pragma once

#include <cstdint>
#include <memory>
#include <random>
#include <utility>
#include <vector>

#include "base/mem_pool.h"
#include "geometry/lc_bpath.h"
#include "geometry/lc_path.h"
#include "geometry/lc_path_set.h"
#include "oracles.h"
#include "support/geos_oracle.h"

namespace geo_oracle {

using IntPts = std::vector<std::pair<int32_t, int32_t>>;

// A pool of the given size on the heap, released with the fixture.
class PoolHolder {
public:
    explicit PoolHolder(int32_t bytes = 64 << 20);
    MemPool* get() { return &pool_; }
    LC_PathSet* newSet();
    // Closed polygon (the first point is repeated at the end when missing).
    LC_Path* polygon(const IntPts& pts);
    LC_BPath* bpolygon(const IntPts& pts);
    LC_Path* rect(int32_t x0, int32_t y0, int32_t x1, int32_t y1, bool ccw = true);
    LC_BPath* ellipse(double cx, double cy, double w, double h, bool ccw);
    // Arc contour: a circle of n curve points whose arcs are fitted at once.
    LC_Path* arcCircle(double cx, double cy, double radius, int n, bool ccw);

private:
    std::unique_ptr<uint8_t[]> buffer_;
    MemPool pool_;
};

// The outline of a contour as a closed ring; curves sampled `curveSamples` times, arcs every
// 2 degrees.
Ring flatten(const LC_Path& p, int curveSamples = 64);
std::vector<Ring> flattenSet(const LC_PathSet& s);

// GEOS regions (rings read as simple) and their measures.
using fptest::geos::Cap;
using fptest::geos::containmentDepths;
using fptest::geos::differenceArea;
using fptest::geos::Join;
using fptest::geos::Region;

// GEOS buffer of an open polyline by half the width with round joins and the kernel's cap
// (0 round, 1 square, 2 butt): the band a two-sided stroke must cover.
inline Region strokedLine(const Ring& line, double halfWidth, int cap) {
    return Region::lineBuffer(line, halfWidth,
                              cap == 0 ? Cap::round : (cap == 1 ? Cap::square : Cap::flat),
                              Join::round, 10.0, 256);
}

// Even-odd parity of the rings at (x, y) by a ray to the right (1 inside); unlike a GEOS
// region it also reads rings that touch themselves at a vertex.
int parityAt(const std::vector<Ring>& rings, double x, double y);

// Some two segments of the rings (of one ring or of two) cross properly; touching vertices and
// shared edges do not count.
bool ringsCross(const std::vector<Ring>& rings);

} // namespace geo_oracle
