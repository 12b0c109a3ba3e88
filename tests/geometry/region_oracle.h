// Helpers of the path-set tests: contours and sets in a pool, flattened rings, and GEOS as the
// judge of regions (even-odd union of rings, areas, booleans, membership, containment depth).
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

// A region held by GEOS, built as the even-odd union of rings (rings must be simple).
class Region {
public:
    Region();
    explicit Region(const std::vector<Ring>& rings);
    Region(Region&& o) noexcept;
    Region& operator=(Region&& o) noexcept;
    ~Region();
    Region(const Region&) = delete;
    double area() const;
    Region unite(const Region& o) const;
    Region intersect(const Region& o) const;
    Region subtract(const Region& o) const;
    // 0 inside, 1 outside, 2 within dist of the boundary; -1 when GEOS could not build the
    // region (crossing rings).
    int locate(double x, double y, double dist) const;
    bool valid() const { return g_ != nullptr; }
    // The region scaled by (sx, sy) about the origin.
    Region scaled(double sx, double sy) const;
    // GEOS buffer by d (negative shrinks), with round or mitre joins.
    Region buffered(double d, bool round) const;
    // Number of polygons (connected pieces) of the region.
    int pieces() const;
    // Largest distance from a point of either boundary to the other boundary (GEOS Hausdorff
    // distance of the boundaries, densified).
    double boundaryDistance(const Region& o) const;

private:
    friend Region strokedLine(const Ring& line, double halfWidth, int cap);
    struct Adopt {};
    void release();
    Region(Adopt, void* g) : g_(g) {}
    template <typename F>
    Region combined(const Region& o, F f) const;
    void* g_ = nullptr;
    mutable void* prepared_ = nullptr; // made on the first locate
    mutable void* boundary_ = nullptr;
};

// GEOS buffer of an open polyline by half the width with round joins and the kernel's cap
// (0 round, 1 square, 2 butt): the band a two-sided stroke must cover.
Region strokedLine(const Ring& line, double halfWidth, int cap);
// Area of the symmetric difference of two regions (-1 when either could not be built).
double differenceArea(const Region& a, const Region& b);

// Even-odd parity of the rings at (x, y) by a ray to the right (1 inside); unlike a GEOS
// region it also reads rings that touch themselves at a vertex.
int parityAt(const std::vector<Ring>& rings, double x, double y);

// Containment depth of each ring (1 + the number of other rings whose polygon contains it).
std::vector<int> containmentDepths(const std::vector<Ring>& rings);
// Some two segments of the rings (of one ring or of two) cross properly; touching vertices and
// shared edges do not count.
bool ringsCross(const std::vector<Ring>& rings);

} // namespace geo_oracle
