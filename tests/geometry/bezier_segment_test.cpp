/*
 * Checks the integer and floating-point helpers for a single cubic segment: halving, midpoint,
 * bounds, area term and direction comparison. Small cases with hand-computed results pin down the
 * rounding and the order of the output arguments. Random cases with fixed seeds compare bounds
 * with the roots of the derivative, and area terms with integrals that a Python script computes
 * through sympy. Tolerances differ because integer halving drifts and the area is summed over flat
 * pieces.
 */
#include "geometry/bezier_segment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <sstream>

#include "oracles.h"

// The outputs are the left part's two control points, the shared midpoint, then the right part's
// two control points. Truncation compounds from level to level: here the exact midpoint is (1.5,
// 0.75), yet the result is (0, 0).
TEST(BezierSegment, SplitHalfTruncatesEveryHalvingTowardZero) {
    int32_t q[10];
    splitBezierHalf(0, 0, 1, 1, 2, 1, 3, 0, &q[0], &q[1], &q[2], &q[3], &q[4], &q[5], &q[6], &q[7],
                    &q[8], &q[9]);
    const int32_t expected[10] = {0, 0, 0, 0, 0, 0, 1, 0, 2, 0};
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(q[i], expected[i]) << i;
    // (-1 + 0) / 2 truncates to 0, not -1
    splitBezierHalf(-1, 0, 0, 0, 0, 0, 0, 0, &q[0], &q[1], &q[2], &q[3], &q[4], &q[5], &q[6], &q[7],
                    &q[8], &q[9]);
    EXPECT_EQ(q[0], 0);
}

// Two coordinates of 2000000000 add up to 4000000000, above the int32_t maximum of 2147483647, so
// the sums need a wider type before they are halved.
TEST(BezierSegment, SplitHalfOfControlPointsNearTheLimitDoesNotOverflow) {
    int32_t q[10];
    const int32_t big = 2000000000;
    splitBezierHalf(big, big, big, -big, -big, big, -big, -big, &q[0], &q[1], &q[2], &q[3], &q[4],
                    &q[5], &q[6], &q[7], &q[8], &q[9]);
    EXPECT_EQ(q[0], big);     // A1.x = (big + big) / 2
    EXPECT_EQ(q[1], 0);       // A1.y
    EXPECT_EQ(q[2], big / 2); // A2.x = (big + 0) / 2: the sum exceeds 32 bits
    EXPECT_EQ(q[4], 0);       // M.x
    EXPECT_EQ(q[5], 0);       // M.y
    int32_t mx, my;
    // With all four points equal the midpoint must be that point, although the weights 1, 3, 3, 1
    // bring the sum to 8 * big before the division.
    bezierMidpoint(big, big, big, big, big, big, big, big, &mx, &my);
    EXPECT_EQ(mx, big);
    EXPECT_EQ(my, big);
}

TEST(BezierSegment, MidpointRoundsHalvesAwayFromZero) {
    int32_t mx, my;
    // x is (0 + 0 + 30 + 10) / 8 = 5 and y is (0 + 30 + 30 + 0) / 8 = 7.5, which rounds to 8.
    bezierMidpoint(0, 0, 0, 10, 10, 10, 10, 0, &mx, &my);
    EXPECT_EQ(mx, 5);
    EXPECT_EQ(my, 8);
    // x is (-1 - 3) / 8 = -0.5, which goes to -1; truncation as in the halving would give 0.
    bezierMidpoint(-1, 0, -1, 0, 0, 0, 0, 0, &mx, &my);
    EXPECT_EQ(mx, -1);
    EXPECT_EQ(my, 0);
}

TEST(BezierSegment, TightBoundsFollowTheCurveNotItsControls) {
    double b[4];
    // Bounds come out as min x, min y, max x, max y. The arch peaks at t = 0.5 with y = 0.75 * 100
    // = 75, while its control points reach 100.
    bezierBounds(0, 0, 0, 100, 100, 100, 100, 0, &b[0], &b[1], &b[2], &b[3]);
    EXPECT_NEAR(b[3], 75, 1);
    EXPECT_DOUBLE_EQ(b[1], 0);
    int32_t i[4];
    bezierBoundsInt(0, 0, 0, 100, 100, 100, 100, 0, &i[0], &i[1], &i[2], &i[3]);
    EXPECT_NEAR(i[3], 75, 1);
    controlPolygonBoundsInt(0, 0, 0, 100, 100, 100, 100, 0, &i[0], &i[1], &i[2], &i[3]);
    EXPECT_EQ(i[3], 100);
}

// The extremes of each coordinate polynomial, found from the roots of its derivative.
static void exactBounds(const double* p, double* out) {
    // The ends always belong to the bounds, so they seed the result and the roots can only widen
    // it.
    out[0] = std::min(p[0], p[6]);
    out[2] = std::max(p[0], p[6]);
    out[1] = std::min(p[1], p[7]);
    out[3] = std::max(p[1], p[7]);
    for (int axis = 0; axis < 2; ++axis) {
        const double a = p[axis], b = p[2 + axis], c = p[4 + axis], d = p[6 + axis];
        // derivative / 3: (b-a)(1-t)^2 + 2(c-b)t(1-t) + (d-c)t^2
        const double qa = (b - a) - 2 * (c - b) + (d - c), qb = 2 * (c - b) - 2 * (b - a),
                     qc = b - a;
        double roots[2];
        int n = 0;
        // Without a quadratic term the formula below would divide by zero. The arch's y values 0,
        // 100, 100, 0 give qa = 0, qb = -200, qc = 100, hence the single root 0.5. If qb vanishes
        // too, the ends suffice.
        if (std::fabs(qa) < 1e-12) {
            if (std::fabs(qb) > 1e-12)
                roots[n++] = -qc / qb;
        } else {
            const double disc = qb * qb - 4 * qa * qc;
            // A negative discriminant means the coordinate never turns, so its ends are already
            // the extremes.
            if (disc >= 0) {
                roots[n++] = (-qb + std::sqrt(disc)) / (2 * qa);
                roots[n++] = (-qb - std::sqrt(disc)) / (2 * qa);
            }
        }
        for (int k = 0; k < n; ++k) {
            const double t = roots[k];
            // Roots outside (0, 1) lie on the cubic's extension beyond the segment and must not
            // widen the bounds.
            if (t <= 0 || t >= 1)
                continue;
            const double u = 1 - t;
            const double v = u * u * u * a + 3 * u * u * t * b + 3 * u * t * t * c + t * t * t * d;
            out[axis] = std::min(out[axis], v);
            out[2 + axis] = std::max(out[2 + axis], v);
        }
    }
}

TEST(BezierSegment, RandomTightBoundsLieWithinOneUnitOfTheExactExtremes) {
    std::mt19937 rng(9101);
    std::uniform_int_distribution<int32_t> coord(-100000, 100000);
    for (int n = 0; n < 500; ++n) {
        int32_t p[8];
        double d[8];
        for (int k = 0; k < 8; ++k) {
            p[k] = coord(rng);
            d[k] = p[k];
        }
        double exact[4], got[4];
        exactBounds(d, exact);
        bezierBounds(d[0], d[1], d[2], d[3], d[4], d[5], d[6], d[7], &got[0], &got[1], &got[2],
                     &got[3]);
        int32_t gi[4];
        bezierBoundsInt(p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], &gi[0], &gi[1], &gi[2],
                        &gi[3]);
        for (int k = 0; k < 4; ++k) {
            SCOPED_TRACE(testing::Message() << "case " << n << " side " << k);
            EXPECT_NEAR(got[k], exact[k], 1.0);
            // every integer halving truncates toward zero; the drift adds up over the levels
            EXPECT_NEAR(gi[k], exact[k], 8.0);
        }
    }
}

// The control points lie one unit off the chord, yet the term must equal x0 * y1 - y0 * x1 = 200 -
// 600 = -400.
TEST(BezierSegment, AreaTermOfAFlatCurveIsItsChordTerm) {
    EXPECT_DOUBLE_EQ(bezierAreaTerm(10, 20, 11, 21, 12, 19, 30, 20), 10.0 * 20 - 20.0 * 30);
}

// The reference is the integral of x dy - y dx over t from 0 to 1. All cases go into one script,
// so Python runs once.
TEST(BezierSegment, AreaTermsMatchTheExactIntegralOfEachCubic) {
    std::mt19937 rng(9112);
    std::uniform_int_distribution<int32_t> coord(-50000, 50000);
    std::ostringstream py;
    py << "from fractions import Fraction as F\n"
          "import sympy\n"
          "t = sympy.symbols('t')\n"
          "def term(p):\n"
          "    x = sum(sympy.binomial(3,k)*(1-t)**(3-k)*t**k*p[2*k] for k in range(4))\n"
          "    y = sum(sympy.binomial(3,k)*(1-t)**(3-k)*t**k*p[2*k+1] for k in range(4))\n"
          "    return sympy.integrate(x*sympy.diff(y,t) - y*sympy.diff(x,t), (t, 0, 1))\n"
          "cases = [\n";
    std::vector<std::array<int32_t, 8>> cases;
    for (int n = 0; n < 40; ++n) {
        std::array<int32_t, 8> c;
        for (auto& v : c)
            v = coord(rng);
        cases.push_back(c);
        py << " [";
        for (int32_t v : c)
            py << v << ",";
        py << "],\n";
    }
    // repr prints enough digits for each double to be read back unchanged, and the results keep
    // the order of the cases.
    py << "]\nfor c in cases:\n    print(repr(float(term(c))))\n";
    std::istringstream out(geo_oracle::runPython(py.str()));
    for (const auto& c : cases) {
        double exact = 0;
        // Stops at the first missing or unreadable number, since later cases would have nothing to
        // compare with.
        ASSERT_TRUE(out >> exact);
        const double got = bezierAreaTerm(c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7]);
        // The flat pieces (chord <= 120) deviate from the curve by a fraction of their size.
        const double span = std::fabs(c[6] - c[0]) + std::fabs(c[2] - c[0]) + std::fabs(c[4]) +
                            std::fabs(c[7] - c[1]) + 100000;
        // The constant in span keeps this tolerance at 4e6 or more; the relative check below is
        // tighter while the exact value stays under 2e9 in size.
        EXPECT_NEAR(got, exact, span * 40) << exact;
        EXPECT_NEAR(got, exact, std::fabs(exact) * 1e-3 + 2e6);
    }
}

TEST(BezierSegment, CompareDirectionsTellsSameOppositeAndTurn) {
    EXPECT_EQ(compareDirections(1, 0, 1, 0.05, 0.06), 2);
    EXPECT_EQ(compareDirections(1, 0, -1, 0, 0.06), -2);
    EXPECT_EQ(compareDirections(1, 0, 0, 1, 0.06), -1);
    EXPECT_EQ(compareDirections(1, 0, 0, -1, 0.06), 1);
    // Parallel vectors of different length do not count as the same direction: the x values differ
    // by 1, far above 0.06. The cross product is 0, and the result is 1, as for a turn towards -y.
    EXPECT_EQ(compareDirections(1, 0, 2, 0, 0.06), 1);
}
