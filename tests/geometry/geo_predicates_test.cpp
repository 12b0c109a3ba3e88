#include "geometry/geo_predicates.h"

#include <gtest/gtest.h>

#include <limits>

TEST(GeoPredicates, FlatnessFollowsChordAndControlDistances) {
    struct Case {
        double p[8];
        double factor, tol;
        bool flat;
    };
    const Case cases[] = {
        // short chord: controls must stay within tol of both ends
        {{0, 0, 10, 10, 20, 10, 30, 0}, 11, 40, true},
        {{0, 0, 10, 50, 20, 10, 30, 0}, 11, 40, false},
        // long chord, controls on it
        {{0, 0, 100, 0, 200, 0, 300, 0}, 11, 40, true},
        // long chord, controls 20 off: |cross| = 20*300 = 6000 > 300*11/2 = 1650
        {{0, 0, 100, 20, 200, 20, 300, 0}, 11, 40, false},
        // 5 off: 1500 <= 1650
        {{0, 0, 100, 5, 200, 5, 300, 0}, 11, 40, true},
        // control beyond the chord length from an end
        {{0, 0, -400, 0, 200, 0, 300, 0}, 11, 40, false},
        // degenerate: all points equal
        {{7, 7, 7, 7, 7, 7, 7, 7}, 11, 40, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.p[2] << "," << c.p[3]);
        EXPECT_EQ(isBezierFlat(c.p[0], c.p[1], c.p[2], c.p[3], c.p[4], c.p[5], c.p[6], c.p[7],
                               c.factor, c.tol),
                  c.flat);
    }
}

TEST(GeoPredicates, SimpleCurvesTurnOneWayWithinTheChord) {
    struct Case {
        double p[8];
        int strict;
        bool simple;
    };
    const Case cases[] = {
        {{0, 0, 20, 30, 80, 30, 100, 0}, 0, true},
        {{0, 0, 0, 50, 100, 50, 100, 0}, 0, false},  // 100^2 + 50^2 > chord^2
        {{0, 0, 0, 50, 100, -50, 100, 0}, 0, false}, // S-curve: controls on both sides
        {{0, 0, 100, 50, 0, 50, 100, 0}, 0, false},  // crossing control polygon
        {{0, 0, 0, 0, 50, 50, 100, 0}, 0, true},     // P1 on P0: turn test skipped
        {{0, 0, 100, 0, 50, 50, 100, 0}, 0, false},  // P1 on P3
        {{0, 0, 0, 95, 100, 95, 100, 0}, 0, false},  // far control: 100^2 + 95^2 > chord^2
        {{0, 0, 10, 40, 85, 40, 100, 0}, 0, true},   // 85^2 + 40^2 < 100^2
        {{0, 0, 10, 40, 85, 40, 100, 0}, 1, false},  // strict: 8825 > 0.81 * 10000
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(isBezierSimple(c.p[0], c.p[1], c.p[2], c.p[3], c.p[4], c.p[5], c.p[6], c.p[7],
                                 c.strict),
                  c.simple);
    }
}

TEST(GeoPredicates, TurnSideTellsRightLeftAndCollinearPlaces) {
    EXPECT_EQ(turnSide(0, 0, 10, 0, 5, -1), 1);  // right of travel, y up
    EXPECT_EQ(turnSide(0, 0, 10, 0, 5, 1), -1);  // left
    EXPECT_EQ(turnSide(0, 0, 10, 0, -5, 0), -2); // behind P0
    EXPECT_EQ(turnSide(0, 0, 10, 0, 15, 0), 2);  // beyond P1
    EXPECT_EQ(turnSide(0, 0, 10, 0, 5, 0), 0);   // between
}

TEST(GeoPredicates, RoundToIntRoundsHalvesAwayFromZero) {
    EXPECT_EQ(roundToInt(0.5), 1);
    EXPECT_EQ(roundToInt(-0.5), -1);
    EXPECT_EQ(roundToInt(2.4999), 2);
    EXPECT_EQ(roundToInt(-2.5), -3);
    EXPECT_EQ(roundToInt(1e12), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(roundToInt(-1e12), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(roundToInt(std::numeric_limits<double>::quiet_NaN()), 0);
}

TEST(GeoPredicates, NearPointIsAnInclusiveSquare) {
    EXPECT_TRUE(isNearPoint(3, -3, 0, 0, 3));
    EXPECT_FALSE(isNearPoint(3.001, 0, 0, 0, 3));
    EXPECT_TRUE(isNearPointInt(2000000000, -2000000000, 1999999999, -1999999999, 1));
}

TEST(GeoPredicates, FootWithinSegmentRejectsObtuseEnds) {
    EXPECT_TRUE(footWithinSegment(0, 0, 10, 0, 5, 7));
    EXPECT_TRUE(footWithinSegment(0, 0, 10, 0, 0, 7));
    EXPECT_FALSE(footWithinSegment(0, 0, 10, 0, -1, 7));
    EXPECT_FALSE(footWithinSegment(0, 0, 10, 0, 11, -3));
}
