// GEOS (C API) as the judge of regions for the kernel and graphics tests: polygons and regions
// from rings, booleans, buffers, membership, noding. The plug-in links none of it.
#pragma once

#include <utility>
#include <vector>

namespace fptest::geos {

using Ring = std::vector<std::pair<double, double>>;
using Rings = std::vector<Ring>;

// How the rings of a region are read. `simple`: each ring must be simple (a crossing ring
// leaves the region unbuilt, which the kernel tests treat as a finding). `repaired`: each ring
// is first made its own even-odd region (GEOS MakeValid), and a ring of fewer than three
// points adds nothing; the graphics tests read items that way.
enum class RingForm { simple, repaired };
enum class Cap { round, square, flat };
enum class Join { round, mitre, bevel };
enum class Op { unite, intersect, subtract };

// A region held by GEOS: the even-odd union of rings (symmetric differences of their polygons).
class Region {
public:
    Region(); // empty
    explicit Region(const Rings& rings, RingForm form = RingForm::simple);
    Region(Region&& o) noexcept;
    Region& operator=(Region&& o) noexcept;
    ~Region();
    Region(const Region&) = delete;
    Region& operator=(const Region&) = delete;

    // The union of simple polygons, each given by its ring (overlaps counted once).
    static Region unionOf(const Rings& polygons);
    // An open polyline grown by d on both sides (a closed one is buffered as a line, joined at
    // every corner).
    static Region lineBuffer(const Ring& line, double d, Cap cap, Join join, double mitreLimit,
                             int quadrantSegments);

    bool valid() const { return g_ != nullptr; }
    // -1 when the region could not be built.
    double area() const;
    Region combined(const Region& o, Op op) const;
    Region unite(const Region& o) const { return combined(o, Op::unite); }
    Region intersect(const Region& o) const { return combined(o, Op::intersect); }
    Region subtract(const Region& o) const { return combined(o, Op::subtract); }
    // 0 inside, 1 outside, 2 within dist of the boundary; -1 when the region is not built.
    int locate(double x, double y, double dist) const;
    // The region scaled by (sx, sy) about the origin.
    Region scaled(double sx, double sy) const;
    // The region turned by the angle (radians, counter-clockwise) about the point.
    Region turned(double angle, double cx, double cy) const;
    // The direction (radians, modulo pi) its edges run along most, weighted by their lengths;
    // 0 when it has no edges.
    double edgeDirection() const;
    // The part of the region within the rectangle.
    Region clipped(double x0, double y0, double x1, double y1) const;
    // The region's bounding box; false when it is not built or empty.
    bool bounds(double* x0, double* y0, double* x1, double* y1) const;
    // Grown (positive d) or shrunk (negative) with flat caps.
    Region buffered(double d, Join join, double mitreLimit = 10, int quadrantSegments = 256) const;
    // Number of polygons (connected pieces); -1 when not built.
    int pieces() const;
    // Points of all its rings; -1 when it is not built.
    int points() const;
    // Largest distance from a point of either boundary to the other (densified Hausdorff
    // distance of the boundaries); -1 when either is not built.
    double boundaryDistance(const Region& o) const;

private:
    struct Adopt {};
    Region(Adopt, void* g) : g_(g) {}
    void release();
    void* g_ = nullptr;
    mutable void* prepared_ = nullptr; // made on the first locate
    mutable void* boundary_ = nullptr;
};

// The area of a boolean of two regions, taken tile by tile over a grid of tiles x tiles
// covering both (each operand clipped to the tile first): the same area, and far sooner on
// dense operands, whose overlay costs GEOS more than the square of their crossings. A tile
// whose pieces still hold many points is split in four, and so on, each quarter clipped from
// its tile's pieces; each last tile is turned so that its edges run mostly along the x axis
// before the overlay (long edges side by side then have boxes that do not overlap).
double tiledCombinedArea(const Region& a, const Region& b, Op op, int tiles);

// Area of the symmetric difference of two regions (-1 when either is not built).
double differenceArea(const Region& a, const Region& b);

// GEOS's version, for results kept between runs.
const char* version();

// One ring read as one polygon (no even-odd union).
double polygonArea(const Ring& ring);
// 0 inside, 1 outside, 2 on the boundary (distance 0).
int polygonLocate(const Ring& ring, double x, double y);
double polygonUnionArea(const Ring& a, const Ring& b);
double polygonIntersectionArea(const Ring& a, const Ring& b);
// Containment depth of each ring (1 + the number of other rings whose polygon contains it).
std::vector<int> containmentDepths(const Rings& rings);

// The points where two open polylines meet (the point parts of their intersection).
Ring lineMeetings(const Ring& a, const Ring& b);
// The places where an open polyline crosses itself, from its noding: nodes where four or more
// noded pieces end.
Ring selfCrossings(const Ring& line);

} // namespace fptest::geos
