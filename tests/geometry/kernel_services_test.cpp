// The kernel operations under the names and argument forms the graphic object model uses, checked
// against the behaviour that model relies on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <sstream>
#include <tuple>
#include <vector>

#include "base/ptr_list.h"
#include "contour_fixtures.h"
#include "geometry/kernel_helpers.h"
#include "geometry/lc_bitmap.h"
#include "geometry/lc_bpath.h"
#include "geometry/lc_path_set.h"
#include "geometry/tangent_spline.h"
#include "oracles.h"

namespace {

using geo_fixture::Box;
using geo_fixture::Fill;
using geo_fixture::items;
using geo_fixture::kInward;
using geo_fixture::kOutward;
using geo_fixture::Pool;
using Pts = std::vector<std::tuple<int32_t, int32_t, int>>;

// Points stored as they stand, with the straight-path rectangle the model reads.
std::unique_ptr<LC_BPath> bpath(const Pts& pts, int32_t spare = 16) {
    geo_fixture::KindPts kinds;
    for (const auto& [x, y, k] : pts)
        kinds.push_back({x, y, k});
    return geo_fixture::heapBezier(kinds, spare, Fill::Raw, Box::ControlPoints);
}

// Closed axis-parallel rectangle, counter-clockwise (positive area) unless cw.
Pts rect(int32_t x0, int32_t y0, int32_t x1, int32_t y1, bool cw = false) {
    // Both orders start and end at (x0, y0), so a rectangle has five points, the last repeating
    // the first. Clockwise goes up the left edge first and gives a negative area.
    if (cw)
        return {{x0, y0, PT_START},
                {x0, y1, PT_CORNER},
                {x1, y1, PT_CORNER},
                {x1, y0, PT_CORNER},
                {x0, y0, PT_CORNER}};
    return {{x0, y0, PT_START},
            {x1, y0, PT_CORNER},
            {x1, y1, PT_CORNER},
            {x0, y1, PT_CORNER},
            {x0, y0, PT_CORNER}};
}

Pts polygon(std::initializer_list<std::pair<int32_t, int32_t>> pts, bool close = true) {
    Pts out;
    for (const auto& [x, y] : pts)
        out.emplace_back(x, y, out.empty() ? PT_START : PT_CORNER);
    // Closing repeats the first point as a corner, so n given points become n + 1. An empty list
    // has no first point to repeat and stays empty.
    if (close && !out.empty())
        out.emplace_back(std::get<0>(out[0]), std::get<1>(out[0]), PT_CORNER);
    return out;
}

// A set over heap contours that it keeps alive.
struct Set {
    // Declared before the set on purpose: members are destroyed in reverse order, so the set goes
    // first and never holds pointers to contours that are already freed.
    std::vector<std::unique_ptr<LC_BPath>> paths;
    LC_PathSet set;
    explicit Set(MemPool* pool = nullptr) : set(pool) {}
    LC_BPath* add(const Pts& pts) {
        paths.push_back(bpath(pts));
        // The set receives a raw pointer while the vector keeps ownership. The pointer stays valid
        // when the vector grows, because only the unique_ptr moves, not the contour.
        EXPECT_TRUE(set.append(paths.back().get()));
        return paths.back().get();
    }
};

} // namespace

TEST(KernelServices, RetracedIsOddCountZeroAreaAndMirroredPoints) {
    struct Case {
        const char* name;
        Pts pts;
        bool retraced;
    };
    // Closing adds a point, so the out-and-back case has five: A, B, C, B, A, an odd number with
    // no area and B mirrored about C. Cases passed with false for the closing flag keep exactly
    // the points listed.
    const Case cases[] = {
        {"out and back", polygon({{0, 0}, {1000, 0}, {1000, 800}, {1000, 0}}), true},
        {"mirror points within 5", polygon({{0, 0}, {1000, 0}, {1000, 800}, {1005, 5}}, false),
         false},
        {"closed triangle has area", polygon({{0, 0}, {1000, 0}, {0, 1000}}), false},
        {"even count", polygon({{0, 0}, {1000, 0}, {1000, 0}, {0, 0}}, false), false},
        {"two points", polygon({{0, 0}, {0, 0}}, false), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(bpath(c.pts)->isFolded(), c.retraced);
    }
    // Five points A, B, C, B', A' with the return within 5 units: retraced; 6 units off: not.
    auto near = bpath({{0, 0, PT_START},
                       {1000, 0, PT_CORNER},
                       {1000, 800, PT_CORNER},
                       {1005, 5, PT_CORNER},
                       {0, 0, PT_CORNER}});
    // These five points enclose 500 square units. The area field counts 1,000,000 square units as
    // 1, which gives 0.0005, and a path with so small an area still counts as retraced.
    near->_area = 0.0005;
    EXPECT_TRUE(near->isFolded());
    // Only the coordinate changes and the stored area keeps its value, so the distance of 6 from
    // the mirrored point alone turns the answer.
    near->x[3] = 1006;
    EXPECT_FALSE(near->isFolded());
}

TEST(KernelServices, NarrowerThanIsTheModelsThinnerThan) {
    struct Case {
        const char* name;
        Pts pts;
        double width;
        bool narrow;
    };
    // The width limit is inclusive: a height of 20 is narrow at width 20, a height of 21 is not.
    // In the slanted band two corners lie 8 / sqrt(2) = 5.66 from the long edge, one on each side,
    // so the band is 11.31 across: within 12 but not within 11.
    const Case cases[] = {
        {"rectangle as high as the width", rect(0, 0, 5000, 20), 20, true},
        {"rectangle one unit higher", rect(0, 0, 5000, 21), 20, false},
        {"retraced path", polygon({{0, 0}, {1000, 0}, {1000, 800}, {1000, 0}}), 1, true},
        // Slanted sliver: points within 10 of the long edge on both sides, 6 + 6 = 12 apart.
        {"slanted band within the width", polygon({{0, 0}, {3000, 3000}, {1504, 1496}, {-4, 4}}),
         12, true},
        {"slanted band wider than the width",
         polygon({{0, 0}, {3000, 3000}, {1504, 1496}, {-4, 4}}), 11, false},
        {"square", rect(0, 0, 1000, 1000), 100, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(bpath(c.pts)->isNarrowerThan(c.width), c.narrow);
    }
}

TEST(KernelServices, SliverThresholds) {
    struct Case {
        const char* name;
        Pts pts;
        int32_t width;
        bool sliver;
    };
    const Case cases[] = {
        // Rectangles: width + 1 or height + 1 below the width.
        {"rectangle 5 high, width 10", rect(0, 0, 100000, 5), 10, true},
        {"rectangle 9 high, width 10", rect(0, 0, 100000, 9), 10, false},
        {"rectangle 8 high, width 10", rect(0, 0, 100000, 8), 10, true},
        // Area of 1 mm^2 or more is never a sliver.
        {"area 1 mm2", rect(0, 0, 1000000, 1), 10, false},
        // Other shapes: perimeter x width > 2,000,000 x |area|. A triangle 10000 long, 4 high:
        // area 0.02, perimeter about 20000: 20000 x 10 = 200000 > 40000.
        {"thin triangle", polygon({{0, 0}, {10000, 0}, {5000, 4}}), 10, true},
        // The same long triangle 400 high: area 2 mm^2, not a sliver whatever the width.
        {"tall triangle", polygon({{0, 0}, {10000, 0}, {5000, 400}}), 10, false},
        // 10000 long and 100 high: area 0.5, perimeter about 20002: needs width > 49.99.
        {"triangle at width 49", polygon({{0, 0}, {10000, 0}, {5000, 100}}), 49, false},
        {"triangle at width 51", polygon({{0, 0}, {10000, 0}, {5000, 100}}), 51, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto p = bpath(c.pts);
        EXPECT_EQ(p->isSliver(c.width), c.sliver);
        // Both names must give the same answer at the same width, so the thresholds in the table
        // hold for either of them.
        EXPECT_EQ(p->isSliver(c.width), p->isThinnerThan(c.width));
    }
}

TEST(KernelServices, SetSliverIsTrueWhenAnyContourIsOne) {
    Set empty;
    EXPECT_FALSE(empty.set.isSliver(20));
    // The sliver stands first, then in the middle, then last, so a search that skips an end of the
    // list or looks at one contour only would fail. It is 5 high, and 5 + 1 is below the width of
    // 20. The contours stand 20,000 apart and 10,000 wide, so they never touch.
    for (int position = 0; position < 3; ++position) {
        SCOPED_TRACE(position);
        Set s;
        for (int i = 0; i < 3; ++i)
            s.add(i == position ? rect(i * 20000, 0, i * 20000 + 10000, 5)
                                : rect(i * 20000, 0, i * 20000 + 10000, 10000));
        EXPECT_TRUE(s.set.isSliver(20));
    }
    Set none;
    none.add(rect(0, 0, 10000, 10000));
    none.add(rect(20000, 0, 30000, 10000));
    EXPECT_FALSE(none.set.isSliver(20));
}

TEST(KernelServices, ReduceCurvesKeepsOrientationAndUpdatesBounds) {
    struct Case {
        const char* name;
        bool reversed;
    };
    for (const Case& c : {Case{"clockwise ellipse", false}, Case{"counter-clockwise", true}}) {
        SCOPED_TRACE(c.name);
        bool ok = false;
        LC_BPath p(0, 0, 20000, 10000, &ok, nullptr);
        ASSERT_TRUE(ok);
        if (c.reversed)
            p.reverse();
        // Reversing flips the sign of the area. The value is taken after that step, so the later
        // comparison of signs tells whether the reduction kept the turning sense.
        const double before = p._area;
        ASSERT_TRUE(p.reduceCurves());
        EXPECT_TRUE(p.isClosed());
        EXPECT_TRUE(p.isPolygonal());
        // Starts at index 1 because the first point carries the start kind, not the corner kind.
        for (int32_t i = 1; i < p._number; ++i)
            EXPECT_EQ(p.typ[i], PT_CORNER) << i;
        EXPECT_EQ(p._area > 0, before > 0);
        // Four curve midpoints and the four extremes: an octagon of 8 corners plus closing.
        EXPECT_EQ(p._number, 9);
        // The octagon's corners lie on the ellipse, so it cuts off the bulges between them and
        // must enclose less.
        EXPECT_LT(std::fabs(p._area), std::fabs(before));
        // The expected box is built afresh from the points that are left: it starts as the first
        // point alone and grows by each later one. A stored box that was not updated along with
        // the points would differ from it.
        GeoBox box{p.x[0], p.y[0], p.x[0], p.y[0]};
        for (int32_t i = 1; i < p._number; ++i)
            growBox(&box, GeoBox{p.x[i], p.y[i], p.x[i], p.y[i]});
        EXPECT_EQ(p._encl_area.xmin, box.xmin);
        EXPECT_EQ(p._encl_area.ymin, box.ymin);
        EXPECT_EQ(p._encl_area.xmax, box.xmax);
        EXPECT_EQ(p._encl_area.ymax, box.ymax);
    }
    // Closed contours of 5 points or fewer, and open ones, stay as they are.
    auto square = bpath(rect(0, 0, 1000, 1000));
    EXPECT_FALSE(square->reduceCurves());
    EXPECT_EQ(square->_number, 5);
    auto open = bpath(polygon({{0, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 50}, {50, 50}}, false));
    // This path has six points, more than the limit of five, so it is refused for being open and
    // not for being short.
    EXPECT_FALSE(open->reduceCurves());
}

TEST(KernelServices, SimplifyOutsideDropsDetailBeyondTheWindowGrownBy100) {
    // A contour running far to the right of the window (0..1000 square) with a curve there.
    const Pts pts{{0, 0, PT_START},        {5000, 0, PT_CORNER},  {5000, 100, PT_CORNER},
                  {5000, 200, PT_CURVE},   {5200, 300, PT_CURVE}, {5000, 400, PT_CURVE_END},
                  {5000, 1000, PT_CORNER}, {0, 1000, PT_CORNER},  {0, 0, PT_CORNER}};
    auto p = bpath(pts);
    // The window reaches to 1000 and is grown by 100, so 1100 is the border in x. The curve
    // between 5000 and 5200 lies wholly beyond it and loses its control points.
    EXPECT_TRUE(p->reduceOutside(0, 0, 1000, 1000));
    EXPECT_EQ(p->countControlPoints(), 0);
    // Every corner right of 1100 between two others right of it went.
    for (int32_t i = 1; i + 1 < p->_number; ++i)
        EXPECT_FALSE(p->x[i - 1] > 1100 && p->x[i] > 1100 && p->x[i + 1] > 1100) << i;
    // The corners at (5000, 0) and (5000, 1000) stay because each has a neighbour at x = 0, so the
    // box still reaches 5000. The curve had bulged about 89 units farther before it was removed.
    EXPECT_EQ(p->_encl_area.xmax, 5000);
    EXPECT_TRUE(p->isClosed());

    // Within the grown window nothing changes.
    auto inside = bpath(rect(-50, -50, 1050, 1050));
    // The rectangle from -50 to 1050 lies inside the grown window from -100 to 1100, so the call
    // reports that it changed nothing.
    EXPECT_FALSE(inside->reduceOutside(0, 0, 1000, 1000));
    EXPECT_EQ(inside->_number, 5);
}

TEST(KernelServices, SplitIntoPieceSizes) {
    Pts many;
    // x is ten times the point's index, so dividing by 10 turns a coordinate back into an index.
    // The zigzag in y keeps neighbouring edges from lying on one line.
    for (int32_t i = 0; i < 250; ++i)
        many.emplace_back(i * 10, (i % 2) * 10, i == 0 ? PT_START : PT_CORNER);
    struct Case {
        int32_t limit;
        std::vector<std::pair<int32_t, int32_t>> pieces; // first and last x / 10
    };
    // The numbers of pieces in the split rows fit 250 / limit + 1 in whole numbers, and k is 250
    // divided by that, rounded up. Limit 50 gives 6 pieces and k = (250 + 5) / 6 = 42.
    // Neighbouring pieces share the point they are cut at, and the last piece takes what is left.
    const Case cases[] = {
        {100, {{0, 84}, {84, 168}, {168, 249}}}, // k = (250 + 2) / 3 = 84
        {250, {{0, 249}}},                       // k = (250 + 1) / 2 = 125 -> two pieces
        {300, {{0, 249}}},                       // short contour: one piece, the whole of it
        {50, {{0, 42}, {42, 84}, {84, 126}, {126, 168}, {168, 210}, {210, 249}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.limit);
        auto p = bpath(many);
        Pool pool(1 << 20);
        PtrList list(&pool.pool);
        ASSERT_TRUE(p->splitInto(list, c.limit));
        std::vector<std::pair<int32_t, int32_t>> got;
        // The list ends in a node whose item is null, so the walk tests the item and not the node
        // pointer.
        for (PtrNode* n = list.first; n->item; n = n->next) {
            const LC_Path* q = static_cast<const LC_Path*>(n->item);
            got.emplace_back(q->x[0] / 10, q->x[q->_number - 1] / 10);
            EXPECT_EQ(q->_mem, &pool.pool);
        }
        // The two pieces expected at limit 250 are written here and not in the table: a contour
        // with exactly as many points as the limit is already split, at point 125. At limit 300 it
        // stays whole.
        if (c.limit == 250)
            EXPECT_EQ(got, (std::vector<std::pair<int32_t, int32_t>>{{0, 125}, {125, 249}}));
        else
            EXPECT_EQ(got, c.pieces);
        list.clear();
    }
}

TEST(KernelServices, SplitIntoNeverCutsACurveAndReportsPoolExhaustion) {
    // 7 points with a curve over points 2..5: with limit 3, k = (7 + 2) / 3 = 3, so the first
    // piece would end on control point 3; it runs on to the curve's end 5.
    const Pts pts{{0, 0, PT_START},    {100, 0, PT_CORNER}, {200, 0, PT_CORNER},
                  {250, 50, PT_CURVE}, {350, 50, PT_CURVE}, {400, 0, PT_CURVE_END},
                  {500, 0, PT_CORNER}};
    auto p = bpath(pts);
    Pool pool(1 << 16);
    PtrList list(&pool.pool);
    ASSERT_TRUE(p->splitInto(list, 3));
    ASSERT_EQ(list.count, 2);
    const LC_Path* a = static_cast<const LC_Path*>(list.first->item);
    const LC_Path* b = static_cast<const LC_Path*>(list.last->item);
    // Points 0 to 5 make up the first piece. The second begins again at point 5, x = 400, and
    // holds only the line to 500.
    EXPECT_EQ(a->_number, 6);
    EXPECT_EQ(a->x[5], 400);
    EXPECT_EQ(b->x[0], 400);
    EXPECT_EQ(b->x[b->_number - 1], 500);
    list.clear();

    // 64 bytes cannot hold the pieces. The split must report that with false rather than pass off
    // an incomplete list as a result.
    Pool tiny(64);
    PtrList small(&tiny.pool);
    EXPECT_FALSE(p->splitInto(small, 3));
    small.clear();

    // A single point has no segment to hand out, so the split answers false and leaves the list
    // empty.
    auto one = bpath({{0, 0, PT_START}});
    PtrList heap;
    EXPECT_FALSE(one->splitInto(heap, 3));
    EXPECT_EQ(heap.count, 0);
}

TEST(KernelServices, NudgeBorderEdgesMovesNearAxisEdgesOneOutside) {
    struct Case {
        const char* name;
        Pts pts;
        bool horizontal, vertical;
        GeoBox bounds;
    };
    // Edges move only if the contour measures at least 16 in the direction of the move: at 15 high
    // the top and bottom stay while the sides, 100 apart, still go to -1 and 101. Edges are judged
    // one by one, so a bottom edge slanted by 4 stays at 0 although the level top edge moves to
    // 1001.
    const Case cases[] = {
        {"square both ways", rect(0, 0, 20, 20), true, true, {-1, -1, 21, 21}},
        {"square horizontal edges only", rect(0, 0, 20, 20), true, false, {0, -1, 20, 21}},
        {"15 high: horizontal edges stay", rect(0, 0, 100, 15), true, true, {-1, 0, 101, 15}},
        {"16 high: they move", rect(0, 0, 100, 16), true, true, {-1, -1, 101, 17}},
        // Bottom edge slanted by 3 within 3 of the bottom: moves to 1 below the bottom.
        {"edge 3 off horizontal",
         polygon({{0, 0}, {1000, 3}, {1000, 1000}, {0, 1000}}),
         true,
         false,
         {0, -1, 1000, 1001}},
        {"edge 4 off horizontal stays",
         polygon({{0, 0}, {1000, 4}, {1000, 1000}, {0, 1000}}),
         true,
         false,
         {0, 0, 1000, 1001}},
        {"open contour stays",
         polygon({{0, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 10}}, false),
         true,
         true,
         {0, 0, 100, 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto p = bpath(c.pts);
        // Horizontal edges are pushed out along y and vertical ones along x, so each flag of the
        // table selects the enum named after the direction of movement.
        p->pushOutBorderEdges(c.horizontal ? LC_Path::EdgesInY::PushedOut : LC_Path::EdgesInY::Kept,
                              c.vertical ? LC_Path::EdgesInX::PushedOut : LC_Path::EdgesInX::Kept);
        EXPECT_EQ(p->_encl_area.xmin, c.bounds.xmin);
        EXPECT_EQ(p->_encl_area.ymin, c.bounds.ymin);
        EXPECT_EQ(p->_encl_area.xmax, c.bounds.xmax);
        EXPECT_EQ(p->_encl_area.ymax, c.bounds.ymax);
        // The first and last point of a closed contour must move together. If only one of them
        // moved, the contour would come apart at its start.
        EXPECT_EQ(p->isClosed(), std::get<0>(c.pts.front()) == std::get<0>(c.pts.back()) &&
                                     std::get<1>(c.pts.front()) == std::get<1>(c.pts.back()));
    }
}

TEST(KernelServices, SegmentBoxesAndBoxListsNear) {
    // One 16-byte box per segment; a pool without room for one answers false.
    auto p = bpath(rect(0, 0, 1000, 1000));
    // Room for four boxes of 16 bytes and, in the remaining 128 bytes, for the four list nodes
    // that refer to them.
    Pool pool(16 * 4 + 16 * 8);
    PtrList list(&pool.pool);
    EXPECT_TRUE(p->collectSegmentBoxes(GeoBox{-10, -10, 2000, 2000}, list, &pool.pool, 5));
    EXPECT_EQ(list.count, 4);
    // Boxes and list nodes come from the same pool, and the exact total shows that nothing else
    // was taken from it.
    EXPECT_EQ(pool.pool.used, 4 * 16 + 4 * PtrList::kNodePiece);
    // The first segment runs from (0, 0) to (1000, 0). Grown by 5 on all sides it gives -5, -5,
    // 1005, 5, so even a level line gets a box with height.
    const GeoBox* b = static_cast<const GeoBox*>(list.first->item);
    EXPECT_EQ(b->xmin, -5);
    EXPECT_EQ(b->ymin, -5);
    EXPECT_EQ(b->xmax, 1005);
    EXPECT_EQ(b->ymax, 5);
    // One byte less than a box needs, so the very first one fails.
    Pool full(15);
    PtrList none(&full.pool);
    EXPECT_FALSE(p->collectSegmentBoxes(GeoBox{-10, -10, 2000, 2000}, none, &full.pool, 0));
    list.clear();

    struct Case {
        const char* name;
        GeoBox a, b;
        int32_t distance;
        bool near;
    };
    // The distance is compared on each axis separately and inclusively. Boxes 4 apart in both x
    // and y are therefore near at distance 4, although their corners are 5.66 apart. Being near in
    // x alone is not enough.
    const Case cases[] = {
        {"overlapping", {0, 0, 10, 10}, {5, 5, 20, 20}, 0, true},
        {"gap of 5 in x, distance 5", {0, 0, 10, 10}, {15, 0, 20, 10}, 5, true},
        {"gap of 5 in x, distance 4", {0, 0, 10, 10}, {15, 0, 20, 10}, 4, false},
        {"near in x, far in y", {0, 0, 10, 10}, {12, 100, 20, 110}, 5, false},
        {"diagonal gap within the distance on both axes",
         {0, 0, 10, 10},
         {14, 14, 20, 20},
         4,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GeoBox a = c.a, b2 = c.b;
        PtrList la, lb;
        ASSERT_TRUE(la.append(&a));
        ASSERT_TRUE(lb.append(&b2));
        EXPECT_EQ(boxListsOverlap(la, lb, c.distance), c.near);
        // Swapping the lists must not change the answer.
        EXPECT_EQ(boxListsOverlap(lb, la, c.distance), c.near);
        PtrList empty;
        EXPECT_FALSE(boxListsOverlap(la, empty, c.distance));
        la.clear();
        lb.clear();
    }
}

TEST(KernelServices, DistanceToIsSquaredDistanceToTheOutline) {
    auto square = bpath(rect(0, 0, 1000, 1000));
    struct Case {
        const char* name;
        int32_t x, y;
        double distance;
    };
    // The results are squared distances: beyond the corner, 30 in x and 40 in y give 900 + 1600 =
    // 2500, not 50. Inside points count by their nearest edge as well, so the centre gives 500 x
    // 500.
    const Case cases[] = {
        {"centre", 500, 500, 250000},
        {"on an edge", 1000, 400, 0},
        {"beside an edge outside", 1030, 400, 900},
        {"beyond a corner", 1030, 1040, 900 + 1600},
        {"near the bottom edge inside", 300, 20, 400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The start value is neither a segment index nor the -1 that an empty contour reports, so
        // an output left unwritten would show up in the range checks below.
        int32_t nearest = -2;
        EXPECT_NEAR(square->distanceTo(c.x, c.y, &nearest), c.distance, 1e-6);
        EXPECT_GE(nearest, 0);
        EXPECT_LT(nearest, 4);
    }
    auto point = bpath({{100, 200, PT_START}});
    int32_t nearest = -2;
    // With one point there is no segment to measure, so the distance is taken to the point itself:
    // 3 x 3 + 4 x 4 = 25, at index 0.
    EXPECT_EQ(point->distanceTo(103, 204, &nearest), 25.0);
    EXPECT_EQ(nearest, 0);
    bool ok = false;
    LC_BPath empty(&ok, 4, nullptr);
    // Without points the distance is the largest 32-bit integer and the index is -1, so a caller
    // has to check the index before using it.
    EXPECT_EQ(empty.distanceTo(0, 0, &nearest), 2147483647.0);
    EXPECT_EQ(nearest, -1);
    // A circle of radius 10000 made of curves: the distance from its centre is measured to the
    // curves (about 10000), not to their chords (about 7071).
    LC_BPath circle(0, 0, 20000, 20000, &ok, nullptr);
    ASSERT_TRUE(ok);
    double closest = 1e18;
    circle.forEachSegment([&](int32_t i, bool curve) {
        // A failed ASSERT leaves only this lambda, not the test, so the walk over the other
        // segments goes on.
        ASSERT_TRUE(curve);
        for (int k = 0; k <= 1000; ++k) {
            // The Bernstein form of a cubic: the segment's first point is at index i, its control
            // points at i + 1 and i + 2 and its end at i + 3. The smallest sampled distance serves
            // as the reference.
            const double t = k / 1000.0, u = 1 - t;
            const double bx = u * u * u * circle.x[i] + 3 * u * u * t * circle.x[i + 1] +
                              3 * u * t * t * circle.x[i + 2] + t * t * t * circle.x[i + 3];
            const double by = u * u * u * circle.y[i] + 3 * u * u * t * circle.y[i + 1] +
                              3 * u * t * t * circle.y[i + 2] + t * t * t * circle.y[i + 3];
            closest = std::min(closest, std::hypot(bx, by));
        }
    });
    // Measured on the curves themselves, not on the chords of their flat pieces, which lie a
    // few units nearer the centre; 1,000 samples per curve overshoot by well under 0.01.
    const double d = std::sqrt(circle.distanceTo(0, 0, &nearest));
    EXPECT_NEAR(d, closest, 0.01);
}

TEST(KernelServices, DistanceToCurvesAgreesWithTheExactDistance) {
    // Points within 46,341 units of a vertex: farther ones meet the 2147483647 cap of the
    // vertex search. A long bottom curve that bulges 3.75 units below its chord yet is flat as a
    // whole, a short curve that counts as flat though it reaches 22 units beyond its chord, an arch
    // and a short closing curve.
    const Pts pts{{0, 0, PT_START},          {30000, -5, PT_CURVE},    {60000, -5, PT_CURVE},
                  {90000, 0, PT_CURVE_END},  {90030, 10, PT_CURVE},    {90030, 30, PT_CURVE},
                  {90000, 40, PT_CURVE_END}, {60000, 20000, PT_CURVE}, {30000, 20000, PT_CURVE},
                  {0, 40, PT_CURVE_END},     {-30, 30, PT_CURVE},      {-30, 10, PT_CURVE},
                  {0, 0, PT_CURVE_END}};
    auto shape = bpath(pts);
    // The queries lie on both sides of the outline, near the flat curves, near the short end
    // curves and farther away. Those with a y of -3 or -6 at x = 45000 fall on either side of the
    // bulge that reaches 3.75 below the chord.
    const std::pair<int32_t, int32_t> queries[] = {
        {45000, -3},    {45000, -6},  {45000, 2},     {45000, 30},      {12000, -1},
        {90010, 20},    {90020, 20},  {90030, 20},    {90060, 25},      {-10, 20},
        {-25, 20},      {-60, 5},     {45000, 15000}, {45000, 15100},   {45000, 14900},
        {70000, 12000}, {5000, 6000}, {-30000, 9000}, {120000, -20000}, {89990, 20},
    };
    std::vector<geo_oracle::CurvePoint> cases;
    for (const auto& [qx, qy] : queries) {
        // Neighbouring curves share an end point, so the four curves start at indices 0, 3, 6 and
        // 9.
        for (int32_t s = 0; s < 12; s += 3) {
            geo_oracle::CurvePoint c;
            for (int k = 0; k < 4; ++k) {
                c.curve[2 * k] = shape->x[s + k];
                c.curve[2 * k + 1] = shape->y[s + k];
            }
            c.qx = qx;
            c.qy = qy;
            cases.push_back(c);
        }
    }
    // All pairs go to the oracle in one call, four curves for each query in turn. The distances
    // for query q therefore start at 4 * q.
    const std::vector<double> exact = geo_oracle::curveDistances(cases);
    ASSERT_EQ(exact.size(), cases.size());
    for (size_t q = 0; q < std::size(queries); ++q) {
        const auto [qx, qy] = queries[q];
        SCOPED_TRACE(testing::Message() << qx << ", " << qy);
        const double* e = &exact[4 * q];
        const size_t best = std::min_element(e, e + 4) - e;
        int32_t nearest = -1;
        const double d = std::sqrt(shape->distanceTo(qx, qy, &nearest));
        EXPECT_NEAR(d, e[best], 1e-3);
        // the nearest curve, unless another one comes as near
        if (std::count_if(e, e + 4, [&](double v) { return v < e[best] + 0.01; }) == 1) {
            // The reported index is that of the curve's first point, so curve number best answers
            // with three times its number.
            EXPECT_EQ(nearest, int32_t(3 * best));
        }
    }
}

TEST(KernelServices, SimplifyWithoutArgumentsMergesAgainAndRecomputesTheBounds) {
    // A duplicate corner, a flat curve and a collinear axis-parallel middle point.
    const Pts pts{{0, 0, PT_START},           {500, 0, PT_CORNER},   {500, 0, PT_CORNER},
                  {1000, 0, PT_CORNER},       {1000, 300, PT_CURVE}, {1000, 600, PT_CURVE},
                  {1000, 1000, PT_CURVE_END}, {0, 1000, PT_CORNER},  {0, 0, PT_CORNER}};
    auto p = bpath(pts);
    // An inverted box, with its minimum above its maximum, cannot be correct for any contour.
    // Sensible bounds afterwards prove that simplify computed them again.
    p->_encl_area = GeoBox{1, 1, 0, 0};
    p->simplify();
    EXPECT_EQ(p->countControlPoints(), 0);
    // The repeated corner goes, the flat curve becomes a line and the middle point on the bottom
    // edge merges. That leaves the four corners of the square and the closing point.
    EXPECT_EQ(p->_number, 5);
    EXPECT_TRUE(p->isClosed());
    EXPECT_EQ(p->_encl_area.xmin, 0);
    EXPECT_EQ(p->_encl_area.xmax, 1000);
    EXPECT_EQ(p->_encl_area.ymax, 1000);
    // The spike removal of the same name is still there.
    auto spike =
        bpath(polygon({{0, 0}, {1000, 0}, {1000, 1000}, {1000, 2000}, {1000, 1000}, {0, 1000}}));
    EXPECT_TRUE(spike->simplify(0, nullptr, LC_Path::CollectCuts::WhenRemoved));
}

TEST(KernelServices, DropClosingCornerAndFinish) {
    // Starting in the middle of the bottom edge: the start lies on the straight line between
    // the last corner and the first one.
    auto p = bpath(polygon({{500, 0}, {1000, 0}, {1000, 1000}, {0, 1000}, {0, 0}}));
    ASSERT_EQ(p->_number, 6);
    // The old start at (500, 0) lies on the straight bottom edge between (0, 0) and (1000, 0).
    // Dropping it makes (0, 0) the new start, and the contour has to be closed again there, which
    // leaves five points of the former six.
    p->dropClosingCorner();
    EXPECT_EQ(p->_number, 5);
    EXPECT_TRUE(p->isClosed());
    EXPECT_EQ(p->x[0], 0);
    EXPECT_EQ(p->y[0], 0);
    // A real corner at the start stays.
    auto corner = bpath(rect(0, 0, 1000, 1000));
    corner->dropClosingCorner();
    EXPECT_EQ(corner->_number, 5);

    bool ok = false;
    LC_BPath built(&ok, 8, nullptr);
    ASSERT_TRUE(ok);
    for (const auto& [x, y, k] : rect(0, 0, 2000, 1000))
        ASSERT_TRUE(built.addPoint(x, y, k, {}));
    // The area and the box are read only after finish. A rectangle of 2000 x 1000 has 2,000,000
    // square units, which the area field states as 2.0.
    built.finish();
    EXPECT_DOUBLE_EQ(built._area, 2.0);
    EXPECT_EQ(built._encl_area.xmax, 2000);
    EXPECT_EQ(built._encl_area.ymax, 1000);
}

TEST(KernelServices, PoolBPathAtThePoolsStart) {
    Pool pool(4096);
    bool ok = false;
    LC_BPath* p = newPoolBPath(&pool.pool, 20, &ok);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(ok);
    // The object itself is placed at the beginning of the buffer and its coordinate arrays come
    // after it in the same buffer, so the pool has to outlive the contour.
    EXPECT_EQ(static_cast<void*>(p), static_cast<void*>(pool.pool.buffer));
    EXPECT_EQ(p->_max, 20);
    EXPECT_EQ(p->_mem, &pool.pool);
    EXPECT_GT(reinterpret_cast<uint8_t*>(p->x), pool.pool.buffer);
    EXPECT_TRUE(p->addPoint(1, 2, PT_START, {}));

    // The object would fit, but the 16 bytes beyond it cannot hold the arrays: twenty x values
    // alone take 80 bytes. The call then returns null and sets the flag to false.
    Pool tiny(int32_t(sizeof(LC_BPath)) + 16);
    LC_BPath* none = newPoolBPath(&tiny.pool, 20, &ok);
    EXPECT_EQ(none, nullptr);
    EXPECT_FALSE(ok);
    // Without a pool there is no place to build the contour, so the answer is null here too.
    EXPECT_EQ(newPoolBPath(nullptr, 20, &ok), nullptr);
}

TEST(KernelServices, ScaleBelowThreeQuartersDropsContoursThatNoLongerClose) {
    struct Case {
        const char* name;
        double factor;
        int32_t kept;
    };
    // A tiny closed triangle collapses to one point below 0.75; the open path stays.
    const Case cases[] = {
        {"0.1: the small closed contour goes", 0.1, 2},
        {"0.8: nothing goes", 0.8, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Set s;
        s.add(rect(0, 0, 10000, 10000));
        s.add(polygon({{0, 0}, {4, 0}, {0, 4}}));
        s.add(polygon({{0, 0}, {3, 0}, {3, 3}}, false));
        // At factor 0.1 the triangle's side of 4 becomes 0.4, which rounds to 0, and all of its
        // corners meet. At 0.8 it becomes 3.2, which rounds to 3, and the shape survives.
        s.set.scale(c.factor);
        EXPECT_EQ(s.set.count, c.kept);
        const auto ps = items(s.set);
        EXPECT_EQ(ps.front()->_encl_area.xmax, int32_t(std::lround(10000 * c.factor)));
        // Areas scale with the square of the factor: 100 becomes 1 at 0.1 and 64 at 0.8.
        EXPECT_NEAR(ps.front()->_area, 100 * c.factor * c.factor, 1e-9);
        EXPECT_FALSE(ps.back()->isClosed());
    }
}

TEST(KernelServices, FilterByRankCases) {
    struct Case {
        const char* name;
        std::vector<Pts> contours;
        int32_t maxRank;
        bool nonzero;
        int32_t removed;
    };
    // Rank 1 is an outer contour, 2 a hole in it and 3 an island in the hole, so a limit of 2
    // removes the island and 0 sets no limit. Under the nonzero rule an inner contour turning the
    // same way only raises the winding number from 1 to 2 and bounds nothing, while one turning
    // the other way brings it to 0 and makes a hole.
    const Case cases[] = {
        {"island above rank 2",
         {rect(0, 0, 10000, 10000), rect(2000, 2000, 8000, 8000, true),
          rect(4000, 4000, 6000, 6000)},
         2,
         false,
         1},
        {"no limit keeps all",
         {rect(0, 0, 10000, 10000), rect(2000, 2000, 8000, 8000, true),
          rect(4000, 4000, 6000, 6000)},
         0,
         false,
         0},
        {"small narrow hole",
         {rect(0, 0, 10000, 10000), rect(3000, 3000, 3010, 5000, true)},
         0,
         false,
         1},
        {"island duplicating its hole goes with it",
         {rect(0, 0, 10000, 10000), rect(2000, 2000, 8000, 8000, true),
          rect(2005, 2005, 7995, 7995)},
         0,
         false,
         2},
        {"nonzero: same-turning inner contour adds nothing",
         {rect(0, 0, 10000, 10000), rect(2000, 2000, 8000, 8000)},
         0,
         true,
         1},
        {"nonzero: counter-turning inner contour is a hole",
         {rect(0, 0, 10000, 10000), rect(2000, 2000, 8000, 8000, true)},
         0,
         true,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pool pool(1 << 20);
        Set s(&pool.pool);
        for (const Pts& pts : c.contours)
            s.add(pts);
        // The start value of -1 is no possible count, so the comparison also shows that the output
        // was written when nothing was removed.
        int32_t removed = -1;
        EXPECT_EQ(s.set.filterByRank(&removed, c.maxRank,
                                     c.nonzero ? LC_PathSet::WindingCleaning::Nonzero
                                               : LC_PathSet::WindingCleaning::Off),
                  0);
        EXPECT_EQ(removed, c.removed);
        EXPECT_EQ(s.set.count, int32_t(c.contours.size()) - c.removed);
        // Filtering leaves the ranks and the links to the enclosing contour cleared. Code that
        // needs them afterwards has to compute the nesting again.
        s.set.forEach([](LC_Path* p) {
            EXPECT_EQ(p->_rank, 0);
            EXPECT_EQ(p->_enclosing, nullptr);
        });
        EXPECT_FALSE(s.set.isNested() && s.set.count > 0);
    }
}

TEST(KernelServices, RanksAndNesting) {
    Set one;
    one.add(rect(0, 0, 100, 100));
    // Ranks do not come with appending; they exist only once computeNesting has run.
    EXPECT_FALSE(one.set.isNested());
    EXPECT_TRUE(one.set.computeNesting());
    EXPECT_TRUE(one.set.isNested());
    EXPECT_EQ(one.paths[0]->_rank, 1);
    // A copy of a contour, on the heap and in a pool.
    bool ok = false;
    LC_BPath copy(*one.paths[0], &ok, nullptr);
    ASSERT_TRUE(ok);
    EXPECT_TRUE(copy.equalsWithin(*one.paths[0], 0, LC_Path::StartPoint::Fixed));
    Pool pool(4096);
    LC_BPath pooled(*one.paths[0], &ok, &pool.pool);
    ASSERT_TRUE(ok);
    EXPECT_EQ(pooled._mem, &pool.pool);
    // The copy turns the same way as its source, so a comparison against the reversed order has to
    // fail even with no tolerance involved.
    EXPECT_TRUE(pooled.equalsReversedWithin(*one.paths[0], 0, LC_Path::StartPoint::Fixed) == false);
    EXPECT_TRUE(pooled.equalsWithin(*one.paths[0], 0, LC_Path::StartPoint::Any));
    Set three;
    three.add(rect(0, 0, 10000, 10000));
    three.add(rect(2000, 2000, 8000, 8000, true));
    three.add(rect(4000, 4000, 6000, 6000));
    EXPECT_TRUE(three.set.computeNesting(LC_PathSet::Clusters::Allowed));
    EXPECT_EQ(three.paths[0]->_rank, 1);
    EXPECT_EQ(three.paths[1]->_rank, 2);
    EXPECT_EQ(three.paths[2]->_rank, 3);
    // The hole turns clockwise and counts negative in the signed form: 100 - 36 + 4 = 68. The
    // unsigned form adds the sizes of all three and gives 140.
    EXPECT_NEAR(three.set.area(LC_PathSet::AreaForm::Signed), 100 - 36 + 4, 1e-9);
    EXPECT_NEAR(three.set.area(LC_PathSet::AreaForm::Unsigned), 100 + 36 + 4, 1e-9);
}

TEST(KernelServices, CrossingCountsRecordNothingAndChangeNothing) {
    struct Case {
        const char* name;
        std::vector<Pts> contours;
        int32_t limit;
        int32_t self, mutual;
    };
    const Pts bowTie = polygon({{0, 0}, {1000, 1000}, {1000, 0}, {0, 1000}});
    // Two squares shifted by 500 cross at (1000, 500) and (500, 1000). Edges that coincide over
    // their whole length are not crossings, so identical squares give 0. The limit holds for the
    // set as a whole: two bow ties with one crossing each stop at 1.
    const Case cases[] = {
        {"one square", {rect(0, 0, 1000, 1000)}, 100000, 0, 0},
        {"bow tie", {bowTie}, 100000, 1, 0},
        {"two overlapping squares",
         {rect(0, 0, 1000, 1000), rect(500, 500, 1500, 1500)},
         100000,
         0,
         2},
        {"identical squares", {rect(0, 0, 1000, 1000), rect(0, 0, 1000, 1000)}, 100000, 0, 0},
        {"two bow ties, limit 1",
         {bowTie, polygon({{5000, 0}, {6000, 1000}, {6000, 0}, {5000, 1000}})},
         1,
         1,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pool pool(1 << 20);
        Set s(&pool.pool);
        for (const Pts& pts : c.contours)
            s.add(pts);
        bool ok = false;
        EXPECT_EQ(s.set.countSelfCrossings(c.limit, &ok), c.self);
        EXPECT_TRUE(ok);
        // Reset between the two calls, so that a true left over from the first cannot pass for the
        // second.
        ok = false;
        EXPECT_EQ(s.set.countCrossings(c.limit, &ok), c.mutual);
        EXPECT_TRUE(ok);
        for (size_t i = 0; i < c.contours.size(); ++i) {
            EXPECT_EQ(s.paths[i]->_number, int32_t(c.contours[i].size()));
            // Counting must leave no table of cuts on the contour, just as it must not add or
            // remove points.
            EXPECT_EQ(s.paths[i]->_table, nullptr);
        }
    }
}

TEST(KernelServices, SelfCrossingsOfASmallScribbleAreCountedOnACopy) {
    // A small zigzag folded over itself: many crossings in a 200 x 200 box. Counting must not
    // turn it into its hull, and a count over the limit stops at the limit.
    Pts zig;
    // The way up jumps between x = 0 and x = 200 with each step of 5 in y. The way back visits the
    // same heights, 2 units higher and on the opposite side, so its strokes cross those of the way
    // up.
    for (int32_t i = 0; i < 40; ++i) {
        zig.emplace_back((i % 2) * 200, i * 5, zig.empty() ? PT_START : PT_CORNER);
    }
    for (int32_t i = 39; i >= 0; --i)
        zig.emplace_back(((i + 1) % 2) * 200, i * 5 + 2, PT_CORNER);
    zig.emplace_back(0, 0, PT_CORNER);
    Pool pool(1 << 22);
    Set s(&pool.pool);
    s.add(zig);
    bool ok = false;
    const int32_t all = s.set.countSelfCrossings(100000, &ok);
    EXPECT_TRUE(ok);
    EXPECT_GT(all, 30);
    EXPECT_EQ(s.paths[0]->_number, int32_t(zig.size()));
    // The count stops exactly at the limit and does not run past it. The flag still has to be
    // passed, as the limit comes on top of the normal reporting.
    EXPECT_EQ(s.set.countSelfCrossings(10, &ok), 10);
    EXPECT_EQ(s.paths[0]->_number, int32_t(zig.size()));
}

TEST(KernelServices, CountingPastTheKernelsCapLeavesAScribbleAlone) {
    // A star polygon {151/75} of radius 140: every edge crosses most others, about 11,000
    // crossings in a box under 300. The kernel's full search turns such a scribble into its
    // hull once it reaches its cap; the count must not.
    const double pi = std::acos(-1.0);
    Pts star;
    // 151 and 75 have no common factor, so the steps visit all 151 corners before i = 151 returns
    // to the first and closes the star.
    for (int32_t i = 0; i <= 151; ++i) {
        const double a = 2 * pi * ((i * 75) % 151) / 151;
        star.emplace_back(int32_t(std::lround(140 * std::cos(a))),
                          int32_t(std::lround(140 * std::sin(a))), i == 0 ? PT_START : PT_CORNER);
    }
    Pool pool(1 << 22);
    Set s(&pool.pool);
    s.add(star);
    bool ok = false;
    const int32_t all = s.set.countSelfCrossings(100000, &ok);
    EXPECT_TRUE(ok);
    // An exact star polygon of this kind has 151 x 74 = 11,174 crossings. Rounding the corners to
    // whole units shifts them, so the test asks only for more than 5001.
    EXPECT_GT(all, 5001);
    EXPECT_EQ(s.set.countSelfCrossings(2000, &ok), 2000);
    EXPECT_TRUE(ok);
    EXPECT_EQ(s.paths[0]->_number, int32_t(star.size()));
    // What the count avoids: the search itself at a cap below the crossing count.
    auto copy = bpath(star);
    // A copy is searched because this call replaces the points of the contour it works on. It
    // reports 0 cuts, since the hull that remains has none, and the hull has fewer points than the
    // star.
    EXPECT_EQ(copy->findSelfCuts({.findAll = true}, &ok, 2000), 0);
    EXPECT_LT(copy->_number, int32_t(star.size()));
}

TEST(KernelServices, CoincidentLengthTakesTheToleranceByValue) {
    Pool pool(1 << 20);
    Set a(&pool.pool), b(&pool.pool);
    a.add(rect(0, 0, 1000, 1000));
    b.add(rect(3, 3, 1003, 1003));
    bool ok = false;
    // The squares are shifted by 3 in both directions. A tolerance of 10 accepts all four edges at
    // their full length, 4 x 1000, while a tolerance of 2 is below the shift and accepts none.
    EXPECT_NEAR(a.set.coincidentLength(b.set, 10, &ok), 4000, 1e-6);
    EXPECT_TRUE(ok);
    EXPECT_EQ(a.set.coincidentLength(b.set, 2, &ok), 0);
    Set far(&pool.pool);
    far.add(rect(5000, 5000, 6000, 6000));
    EXPECT_EQ(a.set.coincidentLength(far.set, 10, &ok), 0);
}

TEST(KernelServices, OffsetsWithTheAngleByValue) {
    Pool pool(1 << 24);
    {
        Set s(&pool.pool);
        s.add(rect(0, 0, 1000, 1000));
        ASSERT_TRUE(s.set.computeNesting(LC_PathSet::Clusters::Allowed));
        LC_PathSet* out = nullptr;
        // A constant cannot bind to a non-const reference, so the call below compiles only while
        // the angle is taken by value or by const reference.
        const double angle = 0;
        ASSERT_EQ(s.set.offsetClosed(100, 100, kOutward, 0, angle, &out, &pool.pool), 0);
        ASSERT_NE(out, nullptr);
        int32_t x0, y0, x1, y1;
        out->bounds(&x0, &y0, &x1, &y1);
        // The square from 0 to 1000 grows by 100 on each side, to -100 and 1100. The tolerance of
        // 2 units leaves room for rounding in the offset. Inward, the same distance gives 100 and
        // 900.
        EXPECT_NEAR(x0, -100, 2);
        EXPECT_NEAR(y0, -100, 2);
        EXPECT_NEAR(x1, 1100, 2);
        EXPECT_NEAR(y1, 1100, 2);
        // Inward with a mitre join.
        LC_PathSet* in = nullptr;
        ASSERT_EQ(s.set.offsetClosed(100, 100, kInward, 1, 0.5, &in, &pool.pool), 0);
        ASSERT_NE(in, nullptr);
        in->bounds(&x0, &y0, &x1, &y1);
        EXPECT_NEAR(x0, 100, 2);
        EXPECT_NEAR(x1, 900, 2);
    }
    {
        // An open segment stroked on both sides, 100 wide, butt ends: a 1000 x 100 band.
        Set s(&pool.pool);
        s.add(polygon({{0, 0}, {1000, 0}}, false));
        LC_PathSet* out = nullptr;
        // The width of 100 is shared between the two sides, so the band reaches from -50 to 50 in
        // y. It does not extend past the ends of the segment in x.
        ASSERT_EQ(s.set.offsetPaths(100, 100, LC_Path::LeftSide::On, LC_Path::RightSide::On, 1, 0.5,
                                    2, 2, &out, &pool.pool),
                  0);
        ASSERT_NE(out, nullptr);
        int32_t x0, y0, x1, y1;
        out->bounds(&x0, &y0, &x1, &y1);
        EXPECT_NEAR(x0, 0, 2);
        EXPECT_NEAR(x1, 1000, 2);
        EXPECT_NEAR(y0, -50, 2);
        EXPECT_NEAR(y1, 50, 2);
        // 1000 x 100 is 100,000 square units, or 0.1 in the scale of the area field. The unsigned
        // form makes the check independent of the turning sense of the result.
        EXPECT_NEAR(out->area(LC_PathSet::AreaForm::Unsigned), 0.1, 0.002);
    }
}

TEST(KernelServices, OffsetAndClipBuildsTheZoneInsideTheClip) {
    // The object's square spreads into the clip square on its right by 100: the zone is the
    // strip of the clip along their common edge.
    Pool pool(1 << 24);
    // The second set lies 4000 units from the others in both directions, so it has no part in the
    // expected zone.
    Set object(&pool.pool), clip(&pool.pool), second(&pool.pool);
    object.add(rect(0, 0, 1000, 1000));
    clip.add(rect(1000, 0, 2000, 1000));
    second.add(rect(5000, 5000, 6000, 6000));
    // The nesting of all three sets is computed before they are handed over; a failure here ends
    // the test before the offset runs.
    for (Set* s : {&object, &clip, &second})
        ASSERT_TRUE(s->set.computeNesting(LC_PathSet::Clusters::Allowed));
    LC_PathSet* zone = nullptr;
    ASSERT_EQ(object.set.offsetAndClip(
                  clip.set, second.set, 100, 100, LC_PathSet::ReceiverSide::Grown,
                  LC_PathSet::UncoveredSide::Kept, 0, 0.1, 0, nullptr, nullptr, &zone, &pool.pool),
              0);
    ASSERT_NE(zone, nullptr);
    int32_t x0, y0, x1, y1;
    zone->bounds(&x0, &y0, &x1, &y1);
    // The object ends at x = 1000 and grows to 1100, while the clip begins at x = 1000. What they
    // share is the strip between the two, at the full height of the clip.
    EXPECT_NEAR(x0, 1000, 2);
    EXPECT_NEAR(x1, 1100, 2);
    EXPECT_NEAR(y0, 0, 2);
    EXPECT_NEAR(y1, 1000, 2);
}

TEST(KernelServices, MaskBufferSizeFormula) {
    struct Case {
        int32_t w, h;
        int64_t bytes;
    };
    // h' = min(h, 256); h' (w + 519)/8 + (h' + 1024)(w + 7)/8 + ((h' + 512)(w + 512) + 66048) 2.
    const Case cases[] = {
        {100, 50, 837796}, {1000, 1000, 2662912}, {1, 1, 659524},
        {0, 0, 656384},    {4000, 256, 7846912},  {4000, 257, 7846912},
    };
    // The divisions by 8 drop the remainder. For 100 x 50: 50 x 77 + 1074 x 13 + (562 x 612 +
    // 66048) x 2 = 3850 + 13962 + 819984 = 837796. Heights 256 and 257 need the same room because
    // the height is capped, and an empty bitmap still needs the fixed part.
    for (const Case& c : cases)
        EXPECT_EQ(LC_Bitmap::workMemoryNeeded(c.w, c.h), c.bytes) << c.w << " x " << c.h;
}

TEST(KernelServices, TurnTestThresholds) {
    struct Case {
        const char* name;
        double dx, dy, ux, uy, vx, vy;
        int result;
    };
    const double s = std::sqrt(0.5);
    // The result is nonzero only if u and v lie on different sides of d, each with a cross product
    // of at least 0.0015 and a dot product of at least 0.1. Both limits are inclusive, as the last
    // case shows. The sign tells which side u is on: -1 for left, 1 for right.
    const Case cases[] = {
        {"u left of d, v right", 1, 0, s, s, s, -s, -1},
        {"u right of d, v left", 1, 0, s, -s, s, s, 1},
        {"both on one side", 1, 0, s, s, 0.6, 0.8, 0},
        {"cross product below 0.0015", 1, 0, 1, 0.001, s, -s, 0},
        {"dot product below 0.1", 1, 0, 0.05, 0.9987, s, -s, 0},
        {"both at the thresholds", 1, 0, 0.1, 0.0015, 0.1, -0.0015, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Sines cannot be reported as negative here, so the start values of -1 would reveal an
        // output that was never written. The outputs are examined only when the result is nonzero.
        double s1 = -1, s2 = -1, c1 = -1, c2 = -1;
        EXPECT_EQ(biarcTest(c.dx, c.dy, c.ux, c.uy, c.vx, c.vy, &s1, &s2, &c1, &c2), c.result);
        if (c.result != 0) {
            EXPECT_GE(s1, 0);
            EXPECT_GE(s2, 0);
            EXPECT_NEAR(c1, c.dx * c.ux + c.dy * c.uy, 1e-12);
            EXPECT_NEAR(c2, c.dx * c.vx + c.dy * c.vy, 1e-12);
        }
    }
}

TEST(KernelServices, QuadToCubicKeepsEndsAndTangents) {
    struct Case {
        double x0, y0, x1, y1, x2, y2;
    };
    const Case cases[] = {
        {0, 0, 50, 100, 100, 0},  // symmetric arch
        {0, 0, 100, 0, 100, 100}, // horizontal start tangent
        {0, 0, 0, 100, 100, 100}, // horizontal end tangent
        {10, 20, 80, 90, 30, 200},
    };
    for (const Case& c : cases) {
        double c1x, c1y, c2x, c2y;
        cubicFromQuadratic(c.x0, c.y0, c.x1, c.y1, c.x2, c.y2, &c1x, &c1y, &c2x, &c2y);
        // Each control point lies two thirds of the way from its end point to the quadratic's
        // control point. In the last case that gives (56.67, 66.67) for the first and (63.33,
        // 126.67) for the second.
        EXPECT_NEAR(c1x, c.x0 + 2.0 / 3 * (c.x1 - c.x0), 1e-9);
        EXPECT_NEAR(c1y, c.y0 + 2.0 / 3 * (c.y1 - c.y0), 1e-9);
        EXPECT_NEAR(c2x, c.x2 + 2.0 / 3 * (c.x1 - c.x2), 1e-9);
        EXPECT_NEAR(c2y, c.y2 + 2.0 / 3 * (c.y1 - c.y2), 1e-9);
    }
}

TEST(KernelServices, SplineTangentSolveOverARun) {
    // Points on a circle of radius 1000, a run from a free start to a corner end.
    const double pi = std::acos(-1.0);
    // Seven points 15 degrees apart on a quarter circle, running from (1000, 0) to (0, 1000).
    std::vector<CurveRecord> rec(7);
    for (int i = 0; i < 7; ++i) {
        const double a = pi / 2 * i / 6;
        rec[i].x = 1000 * std::cos(a);
        rec[i].y = 1000 * std::sin(a);
        rec[i].kind = i == 0 ? PT_START : i == 6 ? PT_CORNER : PT_CURVE;
    }
    EXPECT_EQ(splineTangentSolve(rec.data(), 0, 6, 0, 6), 0);
    // Stops before the last record: a record describes the chord to its successor, and the last
    // one has none.
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        const CurveRecord& r = rec[i];
        const CurveRecord& n = rec[i + 1];
        EXPECT_NEAR(std::hypot(r.tx, r.ty), 1, 1e-9);
        EXPECT_NEAR(r.chord, std::hypot(n.x - r.x, n.y - r.y), 1e-9);
        EXPECT_NEAR(r.ux, (n.x - r.x) / r.chord, 1e-9);
        // Interior tangents follow the circle closely.
        if (i >= 2 && i <= 4) {
            const double a = pi / 2 * i / 6;
            EXPECT_NEAR(r.tx, -std::sin(a), 0.01);
            EXPECT_NEAR(r.ty, std::cos(a), 0.01);
        }
    }
    // The corner's incoming tangent is left in the weights of the two records before it.
    EXPECT_NEAR(std::hypot(rec[4].weight, rec[5].weight), 1, 1e-9);
    // The x part is in record 4 and the y part in record 5. The circle arrives at (0, 1000)
    // heading straight left, so the first is near -1 and the second near 0.
    EXPECT_LT(rec[4].weight, 0);
    EXPECT_NEAR(rec[5].weight, 0, 0.1);

    // A closed run of smooth points gets the periodic spline and its chords.
    std::vector<CurveRecord> ring(9);
    for (int i = 0; i < 9; ++i) {
        const double a = 2 * pi * (i % 8) / 8;
        ring[i].x = 1000 * std::cos(a);
        ring[i].y = 1000 * std::sin(a);
        ring[i].kind = PT_CURVE;
    }
    splineTangentSolve(ring.data(), 0, 8, 0, 8);
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        const double a = 2 * pi * i / 8;
        // The ring looks the same from each of its points and has no free end, so the tangents
        // match the circle far more closely than in the open run, to 1e-6 instead of 0.01.
        EXPECT_NEAR(ring[i].tx, -std::sin(a), 1e-6);
        EXPECT_NEAR(ring[i].ty, std::cos(a), 1e-6);
        EXPECT_NEAR(ring[i].chord, 2 * 1000 * std::sin(pi / 8), 1e-6);
    }
}

TEST(KernelServices, CleanUpRepairsClosedContoursAndDropsDegenerateOnes) {
    struct Case {
        const char* name;
        Pts pts;
        bool changed;
        bool kept;
        int32_t collected;
    };
    // Returning true means that a contour was repaired. Dropping a contour without points does not
    // count as a change, so that case expects false although the set ends up empty.
    const Case cases[] = {
        {"square stays", rect(0, 0, 1000, 1000), false, true, 0},
        {"9 x 9 rectangle stays", rect(0, 0, 9, 9), false, true, 0},
        {"open path stays", polygon({{0, 0}, {1000, 0}, {1000, 1000}, {1000, 0}}, false), false,
         true, 0},
        {"single point stays", {{5, 5, PT_START}}, false, true, 0},
        {"no points goes", {}, false, false, 0},
        // Its spike is removed (the sliver collected), leaving too few points to keep.
        {"closed out-and-back goes", polygon({{0, 0}, {1000, 0}}), true, false, 1},
        // A square with a spike 1000 long on its right edge: repaired, kept, the sliver
        // collected.
        {"spike repaired",
         polygon(
             {{0, 0}, {1000, 0}, {1000, 500}, {2000, 500}, {1000, 500}, {1000, 1000}, {0, 1000}}),
         true, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pool pool(1 << 20);
        Set s(&pool.pool);
        LC_PathSet pieces(&pool.pool);
        // The contour still belongs to the helper's vector, so the pointer stays usable whatever
        // the set does with its own entry.
        LC_BPath* p = s.add(c.pts);
        EXPECT_EQ(s.set.cleanUp(0, &pieces, LC_Path::CollectCuts::WhenRemoved), c.changed);
        EXPECT_EQ(s.set.count, c.kept ? 1 : 0);
        EXPECT_EQ(pieces.count, c.collected);
        if (c.kept && c.changed) {
            EXPECT_TRUE(p->isClosed());
            // The spike reached x = 2000; the box has to shrink back to 1000 along with it.
            EXPECT_EQ(p->_encl_area.xmax, 1000);
        }
    }
}

TEST(KernelServices, AddPointRules) {
    struct Case {
        const char* name;
        Pts added;
        bool merge;
        std::vector<std::tuple<int32_t, int32_t, int>> expected;
    };
    // The snapping limit applies to each axis by itself: the control point (2, 3) is 3.6 from (0,
    // 0) in a straight line but no more than 3 away in x or y, so it moves onto the end point. A
    // curve end with no control points before it can only close a line, and a corner after two
    // control points can only end their curve.
    const Case cases[] = {
        {"repeated line point dropped",
         {{0, 0, PT_START}, {100, 0, PT_CORNER}, {100, 0, PT_CORNER}},
         false,
         {{0, 0, PT_START}, {100, 0, PT_CORNER}}},
        {"curve end after a line point becomes a line point",
         {{0, 0, PT_START}, {100, 0, PT_CURVE_END}},
         false,
         {{0, 0, PT_START}, {100, 0, PT_CORNER}}},
        {"line point after control points becomes a curve end",
         {{0, 0, PT_START}, {0, 500, PT_CURVE}, {500, 1000, PT_CURVE}, {1000, 1000, PT_CORNER}},
         false,
         {{0, 0, PT_START}, {0, 500, PT_CURVE}, {500, 1000, PT_CURVE}, {1000, 1000, PT_CURVE_END}}},
        {"control point within 3 snaps to its end point",
         {{0, 0, PT_START}, {2, 3, PT_CURVE}, {500, 1000, PT_CURVE}, {1000, 1000, PT_CURVE_END}},
         false,
         {{0, 0, PT_START}, {0, 0, PT_CURVE}, {500, 1000, PT_CURVE}, {1000, 1000, PT_CURVE_END}}},
        {"merge: flat curve becomes a line",
         {{0, 0, PT_START}, {300, 1, PT_CURVE}, {600, -1, PT_CURVE}, {1000, 0, PT_CURVE_END}},
         true,
         {{0, 0, PT_START}, {1000, 0, PT_CORNER}}},
        {"merge: axis-parallel middle point merges",
         {{0, 0, PT_START}, {500, 0, PT_CORNER}, {1000, 0, PT_CORNER}},
         true,
         {{0, 0, PT_START}, {1000, 0, PT_CORNER}}},
        {"no merge: middle point stays",
         {{0, 0, PT_START}, {500, 0, PT_CORNER}, {1000, 0, PT_CORNER}},
         false,
         {{0, 0, PT_START}, {500, 0, PT_CORNER}, {1000, 0, PT_CORNER}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool ok = false;
        // Room for two points only, so the cases that store three or four also make the arrays
        // grow.
        LC_BPath p(&ok, 2, nullptr);
        ASSERT_TRUE(ok);
        for (const auto& [x, y, k] : c.added)
            EXPECT_TRUE(p.addPoint(x, y, k, {.reduce = c.merge}));
        ASSERT_EQ(p._number, int32_t(c.expected.size()));
        for (int32_t i = 0; i < p._number; ++i) {
            EXPECT_EQ(p.x[i], std::get<0>(c.expected[i])) << i;
            EXPECT_EQ(p.y[i], std::get<1>(c.expected[i])) << i;
            EXPECT_EQ(p.typ[i], std::get<2>(c.expected[i])) << i;
        }
    }
    // Borrowed arrays cannot grow.
    int16_t kinds[2];
    int32_t xs[2], ys[2];
    // The contour writes into the caller's arrays, which hold two points. It may not replace them
    // with larger ones, so the third point is refused.
    LC_BPath borrowed(kinds, xs, ys, 0, 2, LC_Path::Arrays::Borrowed, 1, 1, 0, 0, 0, 0, nullptr);
    EXPECT_TRUE(borrowed.addPoint(0, 0, PT_START, {}));
    EXPECT_TRUE(borrowed.addPoint(10, 0, PT_CORNER, {}));
    EXPECT_FALSE(borrowed.addPoint(20, 0, PT_CORNER, {}));
    // A pool path grows from its pool until the pool is exhausted.
    Pool pool(int32_t(sizeof(LC_BPath)) + 256);
    bool ok = false;
    LC_BPath* pooled = newPoolBPath(&pool.pool, 2, &ok);
    ASSERT_NE(pooled, nullptr);
    bool added = true;
    int32_t n = 0;
    // The loop ends at the first refusal; the bound of 100 keeps the test finite should none come.
    // n counts accepted points only.
    while (added && n < 100) {
        added = pooled->addPoint(n * 10, (n % 2) * 10, n == 0 ? PT_START : PT_CORNER, {});
        n += added ? 1 : 0;
    }
    EXPECT_FALSE(added);
    // More than two points show that the arrays grew at least once before the pool ran out. The
    // refused point must not be counted in the contour, so its number still equals n.
    EXPECT_GT(n, 2);
    EXPECT_EQ(pooled->_number, n);
}

TEST(KernelServices, ReduceCurvesGivesTheHullOfTheCurveMidpoints) {
    // Random closed contours mixing lines and curves, concave in general; the result must be
    // the convex hull of the anchors and curve midpoints, as shapely computes it.
    std::mt19937 rng(20261217);
    std::uniform_int_distribution<int32_t> coord(0, 100000);
    std::ostringstream py;
    py << "from shapely.geometry import MultiPoint\n";
    std::vector<std::unique_ptr<LC_BPath>> paths;
    for (int n = 0; n < 12; ++n) {
        Pts pts{{coord(rng), coord(rng), PT_START}};
        for (int s = 0; s < 5; ++s) {
            // Lines and curves alternate, and the parity of n decides which comes first, so the
            // contours differ in their mix as well as in their coordinates.
            if ((n + s) % 2) {
                pts.emplace_back(coord(rng), coord(rng), PT_CURVE);
                pts.emplace_back(coord(rng), coord(rng), PT_CURVE);
                pts.emplace_back(coord(rng), coord(rng), PT_CURVE_END);
            } else {
                pts.emplace_back(coord(rng), coord(rng), PT_CORNER);
            }
        }
        pts.emplace_back(std::get<0>(pts[0]), std::get<1>(pts[0]), PT_CORNER);
        auto p = bpath(pts);
        py << "print(MultiPoint([";
        p->forEachSegment([&](int32_t i, bool curve) {
            py << "(" << p->x[i] << "," << p->y[i] << "),";
            if (curve) {
                const auto mid = [&](int c) {
                    const int32_t* v = c ? p->y : p->x;
                    // The point of a cubic at t = 1/2 has the weights 1, 3, 3 and 1 over 8. It is
                    // rounded to whole units because the contour stores integer coordinates.
                    const double m = (v[i] + 3.0 * v[i + 1] + 3.0 * v[i + 2] + v[i + 3]) / 8;
                    return std::lround(m);
                };
                py << "(" << mid(0) << "," << mid(1) << "),";
            }
        });
        py << "]).convex_hull.area)\n";
        paths.push_back(std::move(p));
    }
    // The script prints one area per contour and is run once for all of them, so the lines must be
    // read back in the order in which the contours were stored.
    std::istringstream out(geo_oracle::runPython(py.str()));
    for (auto& p : paths) {
        double hull = 0;
        ASSERT_TRUE(out >> hull);
        const bool positive = p->_area > 0;
        ASSERT_TRUE(p->reduceCurves());
        EXPECT_EQ(p->_area > 0, positive);
        // The factor 1e6 turns the stored area back into square units. The allowance is relative
        // to the hull plus one square unit, which keeps it usable for small hulls too.
        EXPECT_NEAR(std::fabs(p->_area) * 1e6, hull, 1e-6 * hull + 1);
    }
}

TEST(KernelServices, SelfCrossingCountMatchesGeos) {
    std::mt19937 rng(1712);
    std::uniform_int_distribution<int32_t> coord(0, 100000);
    for (int n = 0; n < 10; ++n) {
        SCOPED_TRACE(n);
        Pts pts;
        geo_oracle::Ring ring;
        for (int i = 0; i < 25; ++i) {
            pts.emplace_back(coord(rng), coord(rng), i == 0 ? PT_START : PT_CORNER);
            // The oracle's ring is filled with the very points the contour gets, and both are
            // closed by repeating the first one.
            ring.emplace_back(std::get<0>(pts.back()), std::get<1>(pts.back()));
        }
        pts.emplace_back(std::get<0>(pts[0]), std::get<1>(pts[0]), PT_CORNER);
        ring.push_back(ring.front());
        Pool pool(1 << 22);
        Set s(&pool.pool);
        s.add(pts);
        bool ok = false;
        // 25 edges have at most 25 x 22 / 2 = 275 pairs that are not neighbours, so the limit of
        // 100000 can never cut the count short.
        const int32_t count = s.set.countSelfCrossings(100000, &ok);
        EXPECT_TRUE(ok);
        EXPECT_EQ(count, int32_t(fptest::geos::selfCrossings(ring).size()));
    }
}
