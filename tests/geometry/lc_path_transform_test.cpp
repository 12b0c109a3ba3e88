/*
 * Runs the in-place transforms of paths (scaling, stretching, pushing out edges, hull, trimming,
 * dashing) on small integer contours and compares point counts, coordinates, the cached box and
 * the cached area with values worked out by hand. A transform overwrites the path it is called on,
 * so a test that needs two results from one input builds the contour twice. Dashing and cutting
 * also hand pieces over to an LC_PathSet and shorten the source path, so both sides are checked.
 * The later tests use Bezier contours, where control points must follow their anchors.
 */
#include "geometry/lc_path.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "contour_fixtures.h"
#include "geometry/lc_bpath.h"
#include "geometry/lc_path_set.h"

namespace {

using geo_fixture::heapPolygon;

using Pt = geo_fixture::KindPt;

std::unique_ptr<LC_BPath> bpath(const std::vector<Pt>& pts) {
    return geo_fixture::heapBezier(pts, 0, geo_fixture::Fill::Add);
}

// Sums the chords between neighbouring points, so it is the true length for straight pieces only;
// fewer than two points give 0. Each difference is taken in double, which keeps it clear of
// int32_t overflow.
double pieceLength(const LC_Path& p) {
    double s = 0;
    for (int32_t i = 1; i < p._number; ++i)
        s += std::hypot(double(p.x[i]) - p.x[i - 1], double(p.y[i]) - p.y[i - 1]);
    return s;
}

} // namespace

TEST(LC_PathTransform, ScaleMergesPointsOnlyBelowThreeQuarters) {
    const std::vector<std::pair<int32_t, int32_t>> pts = {{0, 0},    {500, 0},     {501, 0},
                                                          {1000, 0}, {1000, 1000}, {0, 0}};
    auto a = heapPolygon(pts);
    ASSERT_EQ(a->_number, 6);
    auto b = heapPolygon(pts);
    a->scale(0.4);
    EXPECT_EQ(a->_number, 5); // (500,0) and (501,0) fall onto (200,0)
    // The merge moves later points down by one index: 3 is now the corner (1000, 1000), scaled to
    // (400, 400).
    EXPECT_EQ(a->x[3], 400);
    b->scale(0.8);
    EXPECT_EQ(b->_number, 6);
    EXPECT_EQ(b->x[2], 401);
    // Areas are held in millions of square units: legs of 1000 enclose 500,000, which is 0.5, and
    // the area grows with the square of the factor, 0.8 * 0.8 = 0.64.
    EXPECT_DOUBLE_EQ(b->_area, 0.5 * 0.64);
    EXPECT_EQ(b->_encl_area.xmax, 800);
    // distinct corners that come within 3 units stay apart
    auto c = heapPolygon({{0, 0}, {500, 0}, {510, 0}, {1000, 0}, {1000, 1000}, {0, 0}});
    c->scale(0.25);
    EXPECT_EQ(c->_number, 6);
    // 510 * 0.25 = 127.5 rounds up to 128, 3 units from its neighbour at 125.
    EXPECT_EQ(c->x[2], 128);
}

TEST(LC_PathTransform, CanScaleChecksTheLimit) {
    auto a = heapPolygon({{0, 0}, {60000000, 0}, {60000000, 10}, {0, 0}});
    // The far corner would land at 120,000,000, which is refused, while 90,000,000 at a factor of
    // 1.5 is accepted; the limit thus lies well below the range of int32_t.
    EXPECT_FALSE(a->canScale(2));
    EXPECT_TRUE(a->canScale(1.5));
}

TEST(LC_PathTransform, StretchWidensAboutTheRectangle) {
    auto sq = heapPolygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}});
    // An odd widening cannot be split evenly: of the 3 units, 1 goes to the left side and 2 to the
    // right. The 0 leaves the heights alone.
    sq->stretch(3, 0);
    EXPECT_EQ(sq->_encl_area.xmin, -1);
    EXPECT_EQ(sq->_encl_area.xmax, 12);
    EXPECT_EQ(sq->x[0], -1);
    EXPECT_EQ(sq->x[1], 12);
    EXPECT_EQ(sq->y[2], 10);
}

TEST(LC_PathTransform, PerturbLeavesAxisParallelRunsInTheirLine) {
    auto p = heapPolygon({{0, 0}, {1000, 0}, {1000, 1000}, {500, 1500}, {0, 1000}, {0, 0}});
    p->perturb(2);
    // (1000, 0) and (1000, 1000) share x with a neighbour: x stays; (500, 1500) is free
    EXPECT_EQ(p->x[1], 1000);
    // Only x is pinned here: the next point lies diagonally, so y[2] may move and is not checked.
    EXPECT_EQ(p->x[2], 1000);
    EXPECT_EQ(p->y[1], 0);
    EXPECT_NE(std::make_pair(p->x[3], p->y[3]), std::make_pair(500, 1500));
}

TEST(LC_PathTransform, PushOutBorderEdgesOfASquare) {
    auto sq = heapPolygon({{0, 0}, {20, 0}, {20, 20}, {0, 20}, {0, 0}});
    // Each side moves out by one unit. The closing point has to move with the first one, or the
    // contour would no longer be closed.
    sq->pushOutBorderEdges(LC_Path::EdgesInY::PushedOut, LC_Path::EdgesInX::PushedOut);
    EXPECT_EQ(sq->_encl_area.xmin, -1);
    EXPECT_EQ(sq->_encl_area.ymin, -1);
    EXPECT_EQ(sq->_encl_area.xmax, 21);
    EXPECT_EQ(sq->_encl_area.ymax, 21);
    EXPECT_EQ(sq->x[0], -1);
    EXPECT_EQ(sq->y[0], -1);
    EXPECT_EQ(sq->x[4], -1);
    EXPECT_EQ(sq->y[4], -1);
    EXPECT_EQ(sq->x[2], 21);
}

TEST(LC_PathTransform, PushOutMovesControlPointsOnTheBottomLine) {
    // rounded rectangle: flat bottom from (100,0) to (900,0), flanked by curves whose control
    // points next to the edge lie on the bottom line
    auto p = bpath({{100, 0, PT_START},
                    {900, 0, PT_CORNER},
                    {950, 0, PT_CURVE},
                    {1000, 50, PT_CURVE},
                    {1000, 100, PT_CURVE_END},
                    {1000, 900, PT_CORNER},
                    {0, 900, PT_CORNER},
                    {0, 100, PT_CORNER},
                    {0, 50, PT_CURVE},
                    {50, 0, PT_CURVE},
                    {100, 0, PT_CURVE_END}});
    ASSERT_EQ(p->_number, 11);
    // Only edges that move in y are pushed. The controls at (950, 0) and (50, 0) must go down with
    // their anchors, otherwise the curves would no longer meet the flat bottom along its own
    // direction.
    p->pushOutBorderEdges(LC_Path::EdgesInY::PushedOut, LC_Path::EdgesInX::Kept);
    EXPECT_EQ(p->y[0], -1);
    EXPECT_EQ(p->y[1], -1);
    EXPECT_EQ(p->y[2], -1); // control after the edge's end
    EXPECT_EQ(p->y[9], -1); // control before the closing point
    EXPECT_EQ(p->y[10], -1);
    EXPECT_EQ(p->y[3], 50);
}

TEST(LC_PathTransform, ConvexHull) {
    auto five = heapPolygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}});
    EXPECT_FALSE(five->toConvexHull());
    auto dent = heapPolygon({{0, 0}, {100, 0}, {100, 100}, {50, 50}, {0, 100}, {0, 0}});
    // (50, 50) lies inside the hull of the four corners, so six points become five: the corners
    // and the closing point.
    ASSERT_TRUE(dent->toConvexHull());
    EXPECT_EQ(dent->_number, 5);
    EXPECT_TRUE(dent->isClosed());
    for (int32_t i = 0; i < dent->_number; ++i)
        EXPECT_FALSE(dent->x[i] == 50 && dent->y[i] == 50);
}

TEST(LC_PathTransform, TrimEndsLimitsTheDistance) {
    auto seg = heapPolygon({{0, 0}, {100, 0}});
    // Taking 50 from both ends would use up the whole segment of 100; each end gives up 40
    // instead, and the middle 20 remain.
    seg->trimEnds(50, LC_Path::StartTrim::On, LC_Path::EndTrim::On);
    ASSERT_EQ(seg->_number, 2);
    EXPECT_EQ(seg->x[0], 40);
    EXPECT_EQ(seg->x[1], 60);
    auto run = heapPolygon({{0, 0}, {100, 0}, {100, 100}, {200, 100}});
    // 130 units use up the first side of 100 and 30 of the second, so the path now starts at (100,
    // 30) and the two points before it are gone.
    run->trimEnds(130, LC_Path::StartTrim::On, LC_Path::EndTrim::Off);
    ASSERT_EQ(run->_number, 3);
    EXPECT_EQ(run->x[0], 100);
    EXPECT_EQ(run->y[0], 30);
    // The new first point lies inside a former side and must still be marked as a start.
    EXPECT_EQ(run->typ[0], PT_START);
}

TEST(LC_PathTransform, DashCutsPiecesAlternately) {
    auto line = heapPolygon({{0, 0}, {1000, 0}});
    LC_PathSet set;
    double lengths[2] = {5, 5};
    ASSERT_EQ(line->dash(0, lengths, 2, set), 0);
    // Lengths that are too short are raised to 10 in the caller's own array, so the caller sees
    // the pattern that was really used.
    EXPECT_EQ(lengths[0], 10);
    EXPECT_EQ(lengths[1], 10);
    // 1000 units in 10 + 10: 50 drawn pieces of about 10 units
    EXPECT_GE(set.count, 48);
    EXPECT_LE(set.count, 51);
    set.forEach([](LC_Path* p) { EXPECT_NEAR(pieceLength(*p), 10, 2); });
    // The set is emptied before it is used again, so that the next count covers the second path
    // alone.
    set.clear(true);
    auto longer = heapPolygon({{0, 0}, {1000, 0}, {1000, 1000}});
    double l2[2] = {300, 100};
    ASSERT_EQ(longer->dash(0, l2, 2, set), 0);
    // The path is 2000 long and the pattern repeats every 400, which gives five pieces of 300. The
    // third runs from 800 to 1100, round the corner at 1000, and stays one piece.
    EXPECT_EQ(set.count, 5);
    EXPECT_EQ(longer->_number, 1);
    double total = 0;
    set.forEach([&](LC_Path* p) { total += pieceLength(*p); });
    EXPECT_NEAR(total, 1500, 20);
    set.clear(true);
    double bad[1] = {0};
    // A zero length gives no progress along the path; with it, and with a huge first argument, the
    // call must still end and return 0.
    EXPECT_EQ(heapPolygon({{0, 0}, {100, 0}})->dash(1e300, bad, 1, set), 0);
    set.clear(true);
}

TEST(LC_PathTransform, CutLeadingPieceIntoAPool) {
    // The pool only points into this vector, which must therefore outlive the pool and the set and
    // must not be resized.
    std::vector<uint8_t> bytes(64 * 1024);
    MemPool pool;
    pool.buffer = bytes.data();
    pool.capacity = int32_t(bytes.size());
    LC_PathSet set(&pool);
    auto run = heapPolygon({{0, 0}, {100, 0}, {100, 100}});
    // 150 units end halfway up the second side. The cut point (100, 50) ends the piece and also
    // starts what is left of the path.
    ASSERT_EQ(run->cutLeadingPiece(150, LC_Path::LeadingPiece::Kept, set), 0);
    ASSERT_EQ(set.count, 1);
    LC_Path* piece = static_cast<LC_Path*>(set.at(0));
    // The piece is allocated from the set's pool, although the path it was cut from is not in that
    // pool.
    EXPECT_EQ(piece->_mem, &pool);
    EXPECT_EQ(piece->_number, 3);
    EXPECT_EQ(piece->y[2], 50);
    EXPECT_EQ(run->_number, 2);
    EXPECT_EQ(run->y[0], 50);
    MemPool empty;
    LC_PathSet none(&empty);
    // The remaining path is 50 long, so a piece of 20 would fit; it is the pool without a buffer
    // that makes the call return 1.
    EXPECT_EQ(run->cutLeadingPiece(20, LC_Path::LeadingPiece::Kept, none), 1);
}

TEST(LC_BPathPairs, CirclesStartedAtDifferentAnchorsCoincide) {
    bool ok = false;
    LC_BPath a(0, 0, 20000, 20000, &ok, nullptr);
    // the circle started at its right anchor, its first quarter's controls at distance c
    const auto fromRight = [](int32_t c) {
        return bpath({{10000, 0, PT_START},
                      {10000, -c, PT_CURVE},
                      {c, -10000, PT_CURVE},
                      {0, -10000, PT_CURVE_END},
                      {-5486, -10000, PT_CURVE},
                      {-10000, -5486, PT_CURVE},
                      {-10000, 0, PT_CURVE_END},
                      {-10000, 5486, PT_CURVE},
                      {-5486, 10000, PT_CURVE},
                      {0, 10000, PT_CURVE_END},
                      {5486, 10000, PT_CURVE},
                      {10000, 5486, PT_CURVE},
                      {10000, 0, PT_CURVE_END}});
    };
    auto b = fromRight(5486); // the same circle
    EXPECT_TRUE(a.isCongruentWith(*b, 3));
    EXPECT_TRUE(a.coincidesFrom(10000, 0, 3, LC_Path::WalkDirection::Forward, *b, 0,
                                LC_Path::WalkDirection::Forward, 3));
    // same anchors, the first quarter bulging outwards by far more than the tolerance
    auto bulge = fromRight(7000);
    // The anchors are equal, so only a comparison of the curves themselves can tell the two apart.
    // Moving both controls by 1514 shifts the middle of the quarter by 3/8 of that from each,
    // about 568 units in x and in y.
    EXPECT_FALSE(a.coincidesFrom(10000, 0, 3, LC_Path::WalkDirection::Forward, *bulge, 0,
                                 LC_Path::WalkDirection::Forward, 3));
}

TEST(LC_BPathPairs, ScaleOfBezierContours) {
    // two anchors 1 unit apart: merged at 0.5, kept at 0.8
    const std::vector<Pt> pts = {{0, 0, PT_START},        {501, 101, PT_CORNER},
                                 {502, 101, PT_CORNER},   {1000, 0, PT_CORNER},
                                 {1000, 1000, PT_CORNER}, {0, 0, PT_CORNER}};
    auto a = bpath(pts);
    auto b = bpath(pts);
    ASSERT_EQ(a->_number, 6);
    // 501 and 502 become 250.5 and 251, which both round to 251; at 0.8 they become 401 and 402
    // and stay apart.
    a->scale(0.5);
    EXPECT_EQ(a->_number, 5);
    b->scale(0.8);
    EXPECT_EQ(b->_number, 6);
    bool ok = false;
    LC_BPath e(0, 0, 2000, 2000, &ok, nullptr);
    // Read before scaling, which overwrites it. The tolerance below is the circumference at radius
    // 3000 times 25 units, about 0.47 against an area near 28.3.
    const double area = e._area;
    e.scale(3);
    EXPECT_EQ(e._encl_area.xmax, 3000);
    // recomputed on the scaled points: equal within the flatness bound of the area
    EXPECT_NEAR(e._area, area * 9, 2 * M_PI * 3000 * 25 / 1e6);
}

TEST(LC_BPathPairs, ScaleDownKeepsEveryPointWithinTheScaledBox) {
    // A stroke union's contour on a grid 64 times finer, brought back: its first curve is
    // halved while the contour is rebuilt, and the points after it must still be scaled once
    // (read after being overwritten, the fifth point was scaled twice and landed near the
    // origin, 1,400 units from the rest).
    const std::vector<Pt> pts = {
        {5836270, 3997906, PT_START},    {5836878, 4001582, PT_CURVE},
        {5838439, 4005076, PT_CURVE},    {5840000, 4008448, PT_CURVE_END},
        {5842176, 4013248, PT_CORNER},   {5843392, 4017664, PT_CORNER},
        {5843392, 4017728, PT_CORNER},   {5843584, 4020672, PT_CURVE},
        {5842304, 4023040, PT_CURVE},    {5838400, 4024704, PT_CURVE_END},
        {5835584, 4025856, PT_CURVE},    {5831424, 4026688, PT_CURVE},
        {5825344, 4027072, PT_CURVE_END}, {5953005, 4035791, PT_CORNER},
        {5957126, 4007867, PT_CURVE},    {5957886, 3989589, PT_CURVE},
        {5957248, 3977664, PT_CURVE_END}, {5956928, 3971712, PT_CURVE},
        {5956288, 3967360, PT_CURVE},    {5955456, 3964160, PT_CURVE_END},
        {5952768, 3957760, PT_CORNER},   {5951552, 3956544, PT_CORNER},
        {5951360, 3956544, PT_CORNER},   {5951360, 3956608, PT_CORNER},
        {5951296, 3956544, PT_CORNER},   {5951104, 3956544, PT_CORNER},
        {5951040, 3956352, PT_CORNER},   {5950784, 3956160, PT_CORNER},
        {5950720, 3955712, PT_CORNER},   {5950848, 3955520, PT_CORNER},
        {5950848, 3955392, PT_CORNER},   {5901568, 3960704, PT_CURVE},
        {5872640, 3967424, PT_CURVE},    {5856128, 3974592, PT_CURVE_END},
        {5838400, 3982336, PT_CURVE},    {5835264, 3990464, PT_CURVE},
        {5836352, 3997824, PT_CURVE_END}, {5836270, 3997906, PT_CORNER}};
    // The box is taken over the control points, because the loop below also tests controls, and
    // these may lie outside the curve's own extent.
    auto p = geo_fixture::heapBezier(pts, 0, geo_fixture::Fill::Raw,
                                     geo_fixture::Box::ControlPoints);
    // Copied, since scaling changes the path's own box.
    const GeoBox box = p->_encl_area;
    p->scale(1.0 / 64);
    // Without this, a result with no points would pass the loop unchecked.
    ASSERT_GT(p->_number, 3);
    for (int32_t i = 0; i < p->_number; ++i) {
        SCOPED_TRACE(i);
        // The margin of 2 absorbs rounding. The smallest x is 5825344 / 64 = 91021, while the
        // fifth point scaled twice would come to about 1426, far outside.
        EXPECT_GE(p->x[i], box.xmin / 64 - 2);
        EXPECT_LE(p->x[i], box.xmax / 64 + 2);
        EXPECT_GE(p->y[i], box.ymin / 64 - 2);
        EXPECT_LE(p->y[i], box.ymax / 64 + 2);
    }
    // The first and last input points are equal and must stay so, although the contour is rebuilt
    // in between.
    EXPECT_EQ(p->x[0], p->x[p->_number - 1]);
    EXPECT_EQ(p->y[0], p->y[p->_number - 1]);
}
