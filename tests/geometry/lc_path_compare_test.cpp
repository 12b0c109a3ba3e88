#include "geometry/lc_path.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "contour_fixtures.h"

namespace {

using geo_fixture::heapPolygon;

std::unique_ptr<LC_Path> square(int32_t x0, int32_t y0, int32_t s) {
    return heapPolygon({{x0, y0}, {x0 + s, y0}, {x0 + s, y0 + s}, {x0, y0 + s}, {x0, y0}});
}

} // namespace

TEST(LC_PathCompare, EqualityInOrderReversedAndCyclic) {
    auto a = square(0, 0, 1000);
    auto shifted = heapPolygon({{1000, 0}, {1000, 1000}, {0, 1000}, {0, 0}, {1000, 0}});
    auto reversed = heapPolygon({{0, 0}, {0, 1000}, {1000, 1000}, {1000, 0}, {0, 0}});
    auto jittered = heapPolygon({{2, 0}, {1000, -2}, {1001, 1000}, {0, 1002}, {2, 0}});
    EXPECT_TRUE(a->equalsWithin(*a, 0, LC_Path::StartPoint::Fixed));
    EXPECT_FALSE(a->equalsWithin(*shifted, 0, LC_Path::StartPoint::Fixed));
    EXPECT_TRUE(a->equalsWithin(*shifted, 0, LC_Path::StartPoint::Any));
    EXPECT_TRUE(a->equalsReversedWithin(*reversed, 0, LC_Path::StartPoint::Fixed));
    EXPECT_FALSE(a->equalsReversedWithin(
        *a, 0, LC_Path::StartPoint::Fixed)); // compared against its reversal
    EXPECT_TRUE(a->equalsWithin(*jittered, 2, LC_Path::StartPoint::Fixed));
    EXPECT_FALSE(a->equalsWithin(*jittered, 1, LC_Path::StartPoint::Fixed));
    auto triangle = heapPolygon({{0, 0}, {10, 0}, {0, 10}, {0, 0}});
    EXPECT_FALSE(a->equalsWithin(*triangle, 100, LC_Path::StartPoint::Any));
}

TEST(LC_PathCompare, CongruentContoursMayStartElsewhereAndRunTheOtherWay) {
    auto a = square(0, 0, 1000);
    auto extra = heapPolygon({{0, 0}, {500, 0}, {1000, 0}, {1000, 1000}, {0, 1000}, {0, 0}});
    // appendPoint keeps the collinear point (arc append rules)
    ASSERT_EQ(extra->_number, 6);
    EXPECT_TRUE(a->coincidesFrom(0, 0, 0, LC_Path::WalkDirection::Forward, *extra, 0,
                                 LC_Path::WalkDirection::Forward, 1));
    EXPECT_TRUE(a->isCongruentWith(*extra, 2));
    auto reversed = heapPolygon({{1000, 1000}, {1000, 0}, {0, 0}, {0, 1000}, {1000, 1000}});
    EXPECT_TRUE(a->isCongruentWith(*reversed, 2));
    auto other = heapPolygon({{0, 0}, {1000, 0}, {1000, 900}, {0, 1000}, {0, 0}});
    EXPECT_FALSE(a->isCongruentWith(*other, 2));
    EXPECT_DOUBLE_EQ(a->sharedLength(*reversed, 2, 0), 4000);
    EXPECT_DOUBLE_EQ(a->sharedLength(*other, 2, 0), 0);
}

TEST(LC_PathCompare, NestingOfInsideDisjointAndIdenticalSquares) {
    auto big = square(0, 0, 10000);
    auto small = square(4000, 4000, 1000);
    auto apart = square(20000, 0, 1000);
    auto twin = square(0, 0, 10000);
    EXPECT_EQ(big->compareNesting(*small), 0);
    EXPECT_EQ(small->compareNesting(*big), 1);
    EXPECT_EQ(big->compareNesting(*apart), 1);
    EXPECT_EQ(big->compareNesting(*twin), 2);
    // nearly the same rectangle, one slightly smaller inside
    auto inner = square(3, 3, 9994);
    EXPECT_EQ(big->compareNesting(*inner), 0);
    EXPECT_EQ(inner->compareNesting(*big), 1);
    // an L-shaped contour whose rectangle holds a square that lies outside it
    auto ell = heapPolygon(
        {{0, 0}, {10000, 0}, {10000, 2000}, {2000, 2000}, {2000, 10000}, {0, 10000}, {0, 0}});
    auto corner = square(6000, 6000, 1000);
    EXPECT_EQ(ell->compareNesting(*corner), 1);
    auto foot = square(5000, 500, 1000);
    EXPECT_EQ(ell->compareNesting(*foot), 0);
}

TEST(LC_PathCompare, SharedRunOfTwoSquaresSharingAnEdgeStopsAtItsFarEnd) {
    // A: (0,0)-(1000,0)-(1000,1000)-(0,1000); B shares A's right edge, walked the other way
    auto a = square(0, 0, 1000);
    auto b = heapPolygon({{1000, 0}, {2000, 0}, {2000, 1000}, {1000, 1000}, {1000, 0}});
    // From (1000, 0) A runs up its edge (forwards from index 1); B runs up its edge backwards
    // from index 4 (= 0).
    double x, y;
    int32_t ia, ib;
    bool stop = true;
    a->followSharedRun(1000, 0, 1, LC_Path::WalkDirection::Forward, *b, 4,
                       LC_Path::WalkDirection::Backward, &x, &y, &ia, &ib, &stop, 1);
    EXPECT_FALSE(stop);
    EXPECT_EQ(x, 1000);
    EXPECT_EQ(y, 1000);
    // Segment indices at the parting point: A's index steps back once for the forward walk
    // and once more because its point lies at P; B's backward walk continues on segment 2.
    EXPECT_EQ(ia, 1);
    EXPECT_EQ(ib, 2);
}

TEST(LC_PathCompare, TangentsMatchFindsWhereTwoContoursTurnApart) {
    auto a = square(0, 0, 1000);
    auto b = heapPolygon({{0, 0}, {1000, 0}, {1000, 500}, {0, 500}, {0, 0}});
    double ta[6], tb[6];
    EXPECT_TRUE(a->tangentsMatch(0, 0, 0, LC_Path::WalkDirection::Forward, *b, 0,
                                 LC_Path::WalkDirection::Forward, ta, tb));
    auto c = square(0, 0, 1000);
    EXPECT_FALSE(a->tangentsMatch(0, 0, 0, LC_Path::WalkDirection::Forward, *c, 0,
                                  LC_Path::WalkDirection::Forward, ta, tb));
}
