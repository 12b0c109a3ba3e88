/*
 * Checks the measuring queries of a contour: length, location of points, nearest segment,
 * tangents, size limits, segment boxes and the small arc helpers. Most expectations are worked out
 * by hand on squares, triangles and quarter arcs, while random stars are compared with GEOS.
 * Polygons come ready from the fixture; arc contours are appended point by point, and the disc
 * gets its box and area computed before points are located in it. Point location answers 0 for
 * inside, 1 for outside and 2 for on the outline.
 */
#include "geometry/lc_path.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "base/ptr_list.h"
#include "contour_fixtures.h"
#include "oracles.h"

namespace {

using geo_fixture::heapPolygon;

// Copies the points as they stand, the closing point included, so the ring handed to GEOS is
// closed whenever the contour is.
geo_oracle::Ring ring(const LC_Path& p) {
    geo_oracle::Ring r;
    for (int32_t i = 0; i < p._number; ++i)
        r.push_back({double(p.x[i]), double(p.y[i])});
    return r;
}

// Star-shaped random polygon about the origin: simple by construction.
std::unique_ptr<LC_Path> randomStar(std::mt19937& rng, int n, double rmin, double rmax) {
    std::uniform_real_distribution<double> rad(rmin, rmax);
    std::vector<std::pair<int32_t, int32_t>> pts;
    for (int i = 0; i < n; ++i) {
        // Each vertex has its own angle and the angles only grow, so the edges follow one another
        // around the origin and cannot cross, whatever the radii are.
        const double a = 2 * M_PI * i / n;
        const double r = rad(rng);
        pts.push_back(
            {int32_t(std::lround(r * std::cos(a))), int32_t(std::lround(r * std::sin(a)))});
    }
    pts.push_back(pts.front());
    return heapPolygon(pts);
}

} // namespace

TEST(LC_PathMeasures, LengthWrapsThroughTheClosingPoint) {
    auto p = heapPolygon(
        {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 20}, {-10, 20}, {-10, 0}, {-5, 0}, {0, 0}});
    ASSERT_EQ(p->_number, 9);
    // Vertex 8 repeats vertex 0, so passing from one to the other adds nothing. The path runs 5,
    // 6, 7, 8, then 1 and 2, which gives 20 + 5 + 5 + 10 + 10 = 50.
    EXPECT_DOUBLE_EQ(p->length(5, 2), 20 + 5 + 5 + 10 + 10);
    EXPECT_DOUBLE_EQ(p->totalLength(), 80);
    EXPECT_DOUBLE_EQ(p->length(1, 3), 20);
}

TEST(LC_PathMeasures, LocatePointOnVerticesEdgesAndOutsideTheRectangle) {
    auto sq = heapPolygon({{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}, {0, 0}});
    struct Case {
        int32_t x, y;
        int where;
    };
    // (1001, 500) and (999, 999) are one unit away from the outline and already count as outside
    // and inside: a point has to lie exactly on these edges to give 2.
    const Case cases[] = {
        {500, 500, 0},  {0, 0, 2},   {1000, 1000, 2}, {500, 0, 2},   {0, 500, 2},
        {1001, 500, 1}, {-1, -1, 1}, {500, 1000, 2},  {999, 999, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        EXPECT_EQ(sq->locatePoint(c.x, c.y), c.where);
    }
    // one unit beside a long slanted edge: twice the triangle area decides
    auto tri = heapPolygon({{0, 0}, {100000, 1}, {0, 100000}, {0, 0}});
    // At x = 50000 the edge is at y = 0.5, so the point is only half a unit above it. Twice the
    // triangle area is 100000 * 1 - 1 * 50000 = 50000, clearly not zero, so the point is inside
    // and not on the edge.
    EXPECT_EQ(tri->locatePoint(50000, 1), 0);
}

TEST(LC_PathMeasures, LocatePointCountsPassThroughVerticesOnceAndTurningVerticesNever) {
    // Vertex (50, 50) where the contour passes straight through in y; ray y = 50 from x = 100
    auto p = heapPolygon({{0, 0}, {100, 0}, {150, 50}, {100, 100}, {0, 100}, {50, 50}, {0, 0}});
    // At y = 50 the contour spans x = 50 to 150, with a vertex at either end. A ray from (100, 50)
    // meets one of them and must count it once, or the point would appear to be outside.
    EXPECT_EQ(p->locatePoint(100, 50), 0);
    EXPECT_EQ(p->locatePoint(20, 50), 1);
    // A turning vertex (both neighbours above) at the ray's height
    auto v = heapPolygon({{0, 100}, {50, 0}, {100, 100}, {0, 100}});
    // The ray towards the triangle only touches its lowest vertex. Counting that touch once would
    // turn an outside point into an inside one.
    EXPECT_EQ(v->locatePoint(200, 0), 1);
    EXPECT_EQ(v->locatePoint(50, 50), 0);
}

TEST(LC_PathMeasures, RandomLocatePointAgreesWithGeos) {
    std::mt19937 rng(91021);
    std::uniform_int_distribution<int32_t> coord(-120000, 120000);
    for (int run = 0; run < 20; ++run) {
        auto p = randomStar(rng, 5 + run * 3, 20000, 100000);
        // Every second star runs the other way round, since the answer must not depend on
        // orientation.
        if (run % 2)
            p->reverse();
        const geo_oracle::Ring r = ring(*p);
        for (int k = 0; k < 200; ++k) {
            const int32_t x = coord(rng), y = coord(rng);
            int32_t idx;
            if (p->nearestSegment(x, y, &idx) <= 9.0 * 9)
                continue; // closer than 9 units to the outline: the edge tolerance may apply
            const int expected = fptest::geos::polygonLocate(r, x, y);
            ASSERT_EQ(p->locatePoint(x, y), expected) << run << " " << x << "," << y;
        }
        // The loop stops before the last point, which repeats the first.
        for (int32_t i = 0; i + 1 < p->_number; ++i)
            EXPECT_EQ(p->locatePoint(p->x[i], p->y[i]), 2);
    }
}

TEST(LC_PathMeasures, LocatePointOnArcContours) {
    // A disc of radius 1000 from two half-circle arcs (arcs of the kernel span under a half
    // circle, so four quarter arcs), clockwise with y up: r > 0.
    bool ok = false;
    LC_Path c(LC_Path::Arcs::With, &ok, 8, nullptr);
    c.appendArcPoint(0, 1000, PT_START, 0, 0, 0);
    c.appendArcPoint(1000, 0, PT_CURVE, 0, 0, 1000);
    c.appendArcPoint(0, -1000, PT_CURVE, 0, 0, 1000);
    c.appendArcPoint(-1000, 0, PT_CURVE, 0, 0, 1000);
    c.appendArcPoint(0, 1000, PT_CURVE, 0, 0, 1000);
    c.computeEnclosing();
    c.computeArea();
    EXPECT_EQ(c._encl_area.xmax, 1000);
    EXPECT_EQ(c.locatePoint(0, 0), 0);
    EXPECT_EQ(c.locatePoint(700, 700), 0); // inside the disc, outside the chord square
    EXPECT_EQ(c.locatePoint(720, 720), 1); // 1018 from the centre
    EXPECT_EQ(c.locatePoint(707, 707), 2); // on the circle within 3
    EXPECT_EQ(c.locatePoint(-700, -700), 0);
    // 990.05 from the centre, almost 10 units inside the circle. That is too far for the tolerance
    // which makes the next point count as on it.
    EXPECT_EQ(c.locatePoint(-990, 10), 0);
    EXPECT_EQ(c.locatePoint(-999, 10), 2); // 999.05 from the centre
}

TEST(LC_PathMeasures, PointBesideLiesInsideForBothOrientations) {
    auto cw = heapPolygon({{0, 0}, {0, 1000}, {1000, 1000}, {1000, 0}, {0, 0}});
    auto ccw = heapPolygon({{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}, {0, 0}});
    // The inner side of an edge depends on the orientation, so the signs of both areas are settled
    // before the points are checked.
    ASSERT_LT(cw->_area, 0);
    ASSERT_GT(ccw->_area, 0);
    int32_t x, y;
    // The point is the middle of the edge moved 10 units inwards. Edge 0 runs from (0, 0) to (0,
    // 1000), so its middle (0, 500) becomes (10, 500).
    cw->pointBeside(0, &x, &y);
    EXPECT_EQ(x, 10);
    EXPECT_EQ(y, 500);
    EXPECT_EQ(cw->locatePoint(x, y), 0);
    ccw->pointBeside(0, &x, &y);
    EXPECT_EQ(x, 500);
    EXPECT_EQ(y, 10);
    EXPECT_EQ(ccw->locatePoint(x, y), 0);
    std::mt19937 rng(91022);
    for (int run = 0; run < 20; ++run) {
        // With twelve vertices at radii of at least 30000, each edge is more than 15000 long, so a
        // step of 10 units from its middle cannot leave the star on the far side.
        auto p = randomStar(rng, 12, 30000, 60000);
        for (int32_t i = 0; i + 1 < p->_number; ++i) {
            p->pointBeside(i, &x, &y);
            EXPECT_EQ(p->locatePoint(x, y), 0) << run << " " << i;
        }
    }
}

TEST(LC_PathMeasures, NearestSegmentMeasuresVerticesAndFeet) {
    auto one = heapPolygon({{5, 5}});
    int32_t idx = -1;
    // A single point has no segment to measure, and the result is the largest 32-bit integer, 2^31
    // - 1.
    EXPECT_EQ(one->nearestSegment(0, 0, &idx), 2147483647.0);
    auto sq = heapPolygon({{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}, {0, 0}});
    EXPECT_DOUBLE_EQ(sq->nearestSegment(500, 30, &idx), 900);
    EXPECT_EQ(idx, 0);
    // The nearest place is the corner (1000, 1000), which is vertex 2. The index then names that
    // vertex, whereas on an edge it names the vertex where the edge starts.
    EXPECT_DOUBLE_EQ(sq->nearestSegment(1030, 1040, &idx), 30 * 30 + 40 * 40);
    EXPECT_EQ(idx, 2);
    EXPECT_DOUBLE_EQ(sq->nearestSegment(970, 500, &idx), 900);
    EXPECT_EQ(idx, 1);
}

TEST(LC_PathMeasures, TangentsOfStraightAndArcSegments) {
    auto sq = heapPolygon({{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}, {0, 0}});
    double a[6];
    // The last argument 0 asks for the start of segment 0. The direction of arrival there has to
    // come from the segment before the closing point.
    sq->tangentsAt(0, 0, 0, 0, &a[0], &a[1], &a[2], &a[3], &a[4], &a[5]);
    EXPECT_DOUBLE_EQ(a[0], 0); // arriving from (0, 1000): down
    EXPECT_DOUBLE_EQ(a[1], -1);
    EXPECT_DOUBLE_EQ(a[3], 1); // leaving along +x
    // With 1 the question is about the end of segment 0. The point passed is still (0, 0), so it
    // does not influence the answer.
    sq->tangentsAt(0, 0, 0, 1, &a[0], &a[1], &a[2], &a[3], &a[4], &a[5]);
    EXPECT_DOUBLE_EQ(a[0], 1);
    EXPECT_DOUBLE_EQ(a[4], 1); // segment 1 runs up
    bool ok = false;
    LC_Path c(LC_Path::Arcs::With, &ok, 4, nullptr);
    c.appendArcPoint(0, 1000, PT_START, 0, 0, 0);
    c.appendArcPoint(1000, 0, PT_CURVE, 0, 0, 1000); // clockwise quarter
    // With 2 the tangent is taken at the given point. A clockwise arc heads along +x at its top,
    // and the third output is the radius of the arc.
    c.tangentsAt(0, 0, 1000, 2, &a[0], &a[1], &a[2], &a[3], &a[4], &a[5]);
    EXPECT_NEAR(a[0], 1, 1e-9);
    EXPECT_NEAR(a[1], 0, 1e-9);
    EXPECT_EQ(a[2], 1000);
}

TEST(LC_PathMeasures, ShapePredicates) {
    auto folded = heapPolygon({{0, 0}, {100, 0}, {200, 0}, {100, 0}, {0, 0}});
    // appendPoint keeps the retraced points (arc append rules), so this is A, B, C, B, A
    ASSERT_EQ(folded->_number, 5);
    EXPECT_TRUE(folded->isFolded());
    auto tri = heapPolygon({{0, 0}, {1000, 0}, {0, 1000}, {0, 0}});
    EXPECT_FALSE(tri->isFolded());
    EXPECT_TRUE(tri->isSmallerThan(400, 400));
    EXPECT_FALSE(tri->isSmallerThan(100, 100));
    EXPECT_TRUE(tri->isThinnerThan(1000)); // area 0.5: 3414 * 1000 > 0.5 * 2e6
    // The same comparison as above with 200: 3414 * 200 = 682800 stays below 0.5 * 2e6 = 1000000.
    EXPECT_FALSE(tri->isThinnerThan(200));
    auto big = heapPolygon({{0, 0}, {2000, 0}, {2000, 2000}, {0, 2000}, {0, 0}});
    EXPECT_FALSE(big->isThinnerThan(1e9)); // area 4 >= 1
    auto strip = heapPolygon({{0, 0}, {100000, 0}, {100000, 5}, {0, 5}, {0, 0}});
    EXPECT_TRUE(strip->isThinnerThan(7)); // height + 1 < 7
    // The comparison is strict: 5 + 1 = 6 is not less than 6.
    EXPECT_FALSE(strip->isThinnerThan(6));
    EXPECT_TRUE(strip->isNarrowerThan(5));
    auto diamond = heapPolygon({{0, 0}, {10000, 100}, {20000, 0}, {10000, -100}, {0, 0}});
    EXPECT_TRUE(diamond->isNarrowerThan(201));
    EXPECT_FALSE(diamond->isNarrowerThan(150));
}

TEST(LC_PathMeasures, SegmentBoxesCoverArcsAndAreClipped) {
    bool ok = false;
    LC_Path c(LC_Path::Arcs::With, &ok, 8, nullptr);
    c.appendArcPoint(0, 1000, PT_START, 0, 0, 0);
    c.appendArcPoint(1000, 0, PT_CURVE, 0, 0, 1000);
    c.appendArcPoint(1000, -5000, PT_CORNER, 0, 0, 0);
    // The boxes are placed in this buffer and the list only points to them, so it has to outlive
    // the list.
    std::vector<uint8_t> bytes(1024);
    MemPool pool;
    pool.buffer = bytes.data();
    pool.capacity = 1024;
    PtrList list;
    ASSERT_TRUE(c.collectSegmentBoxes(GeoBox{-100, 0, 2000, 2000}, list, &pool, 2));
    ASSERT_EQ(list.count, 2);
    const GeoBox* b = static_cast<const GeoBox*>(list.at(0));
    // The margin of 2 widens the box of the arc on each side, from 0 to -2 and from 1000 to 1002.
    EXPECT_EQ(b->xmin, -2);
    EXPECT_EQ(b->ymax, 1002);
    PtrList clipped;
    // No segment reaches y = 3000. Finding nothing is still a success, unlike the pool without
    // memory below.
    ASSERT_TRUE(c.collectSegmentBoxes(GeoBox{-100, 3000, 2000, 4000}, clipped, &pool, 2));
    EXPECT_EQ(clipped.count, 0);
    MemPool empty;
    EXPECT_FALSE(c.collectSegmentBoxes(GeoBox{0, 0, 1, 1}, list, &empty, 0));
    double d[4];
    c.segmentBounds(0, &d[0], &d[1], &d[2], &d[3]);
    EXPECT_NEAR(d[2], 1000, 1e-9);
    EXPECT_NEAR(d[3], 1000, 1e-9);
}

TEST(LC_PathMeasures, OnSegmentTestsOfLinesAndArcs) {
    bool ok = false;
    LC_Path c(LC_Path::Arcs::With, &ok, 8, nullptr);
    c.appendArcPoint(0, 1000, PT_START, 0, 0, 0);
    c.appendArcPoint(1000, 0, PT_CURVE, 0, 0, 1000);
    c.appendArcPoint(1000, -5000, PT_CORNER, 0, 0, 0);
    const double s = 1000 / std::sqrt(2.0);
    EXPECT_TRUE(c.isOnSegment(0, s, s, 0.5));
    // A point 1000.5 from the centre still passes with a tolerance of 0.5, and one at 1000.501
    // does not.
    const double out = (1000 + 0.5) / std::sqrt(2.0);
    EXPECT_TRUE(c.isOnSegment(0, out, out, 0.5));
    const double beyond = (1000 + 0.501) / std::sqrt(2.0);
    EXPECT_FALSE(c.isOnSegment(0, beyond, beyond, 0.5));
    EXPECT_TRUE(c.isOnSegment(1, 1000.3, -2000, 0.5));
    // The point is in line with the segment but one unit past its end, so the tolerance limits the
    // length as well as the sideways distance.
    EXPECT_FALSE(c.isOnSegment(1, 1000, -5001, 0.5));
    // The result names the end that is near: 1 for the last point of the segment, 0 for its first.
    EXPECT_EQ(c.endNear(1, 1000, -4999, 1), 1);
    EXPECT_EQ(c.endNear(1, 1000, 1, 1), 0);
    EXPECT_EQ(c.findSegmentNear(1003, -3000), 1);
    EXPECT_EQ(c.findSegmentNear(5000, 5000), -1);
}

TEST(LC_PathMeasures, ArcHelpers) {
    double tx, ty;
    // The sign of the radius gives the direction: at the top of the circle a positive one heads
    // along +x and a negative one along -x.
    arcTangent(0, 0, 5, 0, 5, &tx, &ty);
    EXPECT_NEAR(tx, 1, 1e-12);
    EXPECT_NEAR(ty, 0, 1e-12);
    arcTangent(0, 0, -5, 0, 5, &tx, &ty);
    EXPECT_NEAR(tx, -1, 1e-12);
    // Forwards turns clockwise with y up, so going from (1, 0) to (0, 1) takes three quarters of a
    // circle; backwards takes the remaining quarter.
    EXPECT_NEAR(arcSweep(1, 0, 0, 1, SweepSense::Forwards), 3 * M_PI / 2, 1e-12);
    EXPECT_NEAR(arcSweep(1, 0, 0, 1, SweepSense::Backwards), M_PI / 2, 1e-12);
    EXPECT_TRUE(boxContains(GeoBox{0, 0, 10, 10}, GeoBox{-1, 0, 10, 11}, 1));
    EXPECT_FALSE(boxContains(GeoBox{0, 0, 10, 10}, GeoBox{-2, 0, 10, 10}, 1));
    // (6, 6) is 8.49 from the centre, more than 1 inside radius 10, and the negative sign of the
    // radius makes no difference. (7, 7) at 9.90 lies within 1 of the circle and (8, 8) at 11.31
    // beyond it.
    EXPECT_TRUE(insideCircle(0, 0, -10, 6, 6, 1));
    EXPECT_TRUE(onCircle(0, 0, 10, 7, 7, 1));
    EXPECT_TRUE(outsideCircle(0, 0, 10, 8, 8, 1));
}
