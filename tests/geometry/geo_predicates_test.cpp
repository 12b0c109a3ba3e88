#include "geometry/geo_predicates.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <utility>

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
        // short chord, a control exactly the tolerance from an end, and just beyond it
        {{0, 0, 40, 0, 0, 0, 30, 0}, 11, 40, true},
        {{0, 0, 41, 0, 0, 0, 30, 0}, 11, 40, false},
        {{0, 0, 0, -40, 0, 0, 30, 0}, 11, 40, true},
        // cross product exactly at the limit (5.5 * 300 = 1650), and just beyond it
        {{0, 0, 100, 5.5, 200, 0, 300, 0}, 11, 40, true},
        {{0, 0, 100, 0, 200, -5.5, 300, 0}, 11, 40, true},
        {{0, 0, 100, 5.6, 200, 0, 300, 0}, 11, 40, false},
        // the area's factor and tolerance: 16.5 off a chord of 300
        {{0, 0, 100, 16.5, 200, 16.5, 300, 0}, 33, 120, true},
        {{0, 0, 100, 16.6, 200, 16.5, 300, 0}, 33, 120, false},
        // a NaN anywhere fails the test
        {{0, 0, std::numeric_limits<double>::quiet_NaN(), 0, 20, 0, 30, 0}, 11, 40, false},
        {{0, 0, 10, 0, 20, 0, std::numeric_limits<double>::quiet_NaN(), 0}, 11, 40, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.p[2] << "," << c.p[3] << " " << c.p[4] << "," << c.p[5]);
        EXPECT_EQ(isBezierFlat(c.p[0], c.p[1], c.p[2], c.p[3], c.p[4], c.p[5], c.p[6], c.p[7],
                               c.factor, c.tol),
                  c.flat);
#if defined(__SSE2__)
        EXPECT_EQ(isBezierFlatPairs(_mm_loadu_pd(c.p), _mm_loadu_pd(c.p + 2), _mm_loadu_pd(c.p + 4),
                                    _mm_loadu_pd(c.p + 6), c.factor, c.tol),
                  c.flat);
#endif
    }
}

// The halving recursions take the test in (x, y) pairs: it must answer as the test above does
// for every curve, near the limits and away from them.
TEST(GeoPredicates, PairedFlatnessAnswersAsTheFlatnessTest) {
    std::mt19937_64 random(61);
    std::uniform_real_distribution<double> unit(-1, 1);
    const double spans[] = {60, 150, 500, 30000, 2e6};
    int flat = 0, disagree = 0;
    for (int i = 0; i < 200000; ++i) {
        double p[8];
        const double span = spans[i % 5];
        for (int k = 0; k < 8; ++k)
            p[k] = unit(random) * span;
        if (i % 3 == 0) {
            // controls close to the chord, where the cross products decide
            for (int k = 2; k < 6; k += 2) {
                const double t = 0.5 + 0.5 * unit(random);
                p[k] = p[0] + t * (p[6] - p[0]) + unit(random) * 20;
                p[k + 1] = p[1] + t * (p[7] - p[1]) + unit(random) * 20;
            }
        }
        if (i % 2 == 0)
            for (double& v : p)
                v = std::round(v);
        for (const auto& [factor, tol] : {std::pair{11.0, 40.0}, std::pair{33.0, 120.0}}) {
            const bool scalar =
                isBezierFlat(p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], factor, tol);
            flat += scalar;
            bool paired = scalar;
#if defined(__SSE2__)
            paired = isBezierFlatPairs(_mm_loadu_pd(p), _mm_loadu_pd(p + 2), _mm_loadu_pd(p + 4),
                                       _mm_loadu_pd(p + 6), factor, tol);
#endif
            if (paired != scalar && ++disagree <= 5)
                ADD_FAILURE() << "curve " << i << " factor " << factor;
        }
        if (isCubicFlatByPairs(p) != isCubicFlat(p) && ++disagree <= 5)
            ADD_FAILURE() << "curve " << i << " as a cubic";
    }
    EXPECT_EQ(disagree, 0);
    // both answers occur often enough for the comparison to mean something
    EXPECT_GT(flat, 20000);
    EXPECT_LT(flat, 380000);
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
