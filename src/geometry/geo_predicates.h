// Small pure-geometry predicates shared by the path kernel, the document services and the
// view layer: flatness and shape tests of one cubic Bezier, turn sides, rounding and
// square-box nearness; and the (x, y) pair forms of a cubic the halving recursions work in.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Whether the cubic P0..P3 may be treated as its chord. The kernel passes factor 11 and
// tolerance 40 almost everywhere. Inline, as are the rounding and the nearness test below:
// the subdivisions of booleans ask them millions of times, and the recursive ones (areas,
// meetings, ray crossings) were left calling it out of line.
[[gnu::always_inline]] inline bool isBezierFlat(double x0, double y0, double x1, double y1,
                                                double x2, double y2, double x3, double y3,
                                                double factor, double tol) {
    const double l = std::fabs(x3 - x0) + std::fabs(y3 - y0);
    const double near = tol >= l ? tol : l;
    auto within = [&](double cx, double cy) {
        return std::fabs(cx - x0) <= near && std::fabs(cy - y0) <= near &&
               std::fabs(cx - x3) <= near && std::fabs(cy - y3) <= near;
    };
    if (!within(x1, y1) || !within(x2, y2))
        return false;
    if (tol >= l)
        return true;
    const double limit = l * factor / 2;
    const double c1 = std::fabs((y1 - y0) * (x3 - x0) - (x1 - x0) * (y3 - y0));
    const double c2 = std::fabs((y2 - y0) * (x3 - x0) - (x2 - x0) * (y3 - y0));
    return c1 <= limit && c2 <= limit;
}

// The same with the kernel's factor and tolerance, for a cubic given as eight numbers.
[[gnu::always_inline]] inline bool isCubicFlat(const double* p) {
    return isBezierFlat(p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], 11, 40);
}

#if defined(__SSE2__)
// A cubic's points as (x, y) pairs, for the halving recursions that work in pairs (meetings,
// areas): each step taken for x and y at once is the one taken on each alone.
struct PairCubic {
    __m128d p0, p1, p2, p3;
};

[[gnu::always_inline]] inline PairCubic loadCubic(const double* p) {
    return PairCubic{_mm_loadu_pd(p), _mm_loadu_pd(p + 2), _mm_loadu_pd(p + 4),
                     _mm_loadu_pd(p + 6)};
}

[[gnu::always_inline]] inline void storeCubic(const PairCubic& cubic, double* out) {
    _mm_storeu_pd(out, cubic.p0);
    _mm_storeu_pd(out + 2, cubic.p1);
    _mm_storeu_pd(out + 4, cubic.p2);
    _mm_storeu_pd(out + 6, cubic.p3);
}

[[gnu::always_inline]] inline double pairX(__m128d v) {
    return _mm_cvtsd_f64(v);
}

[[gnu::always_inline]] inline double pairY(__m128d v) {
    return _mm_cvtsd_f64(_mm_unpackhi_pd(v, v));
}

// halveBezier's sums and halvings for x and y at once (a product with 0.5 is the division by
// 2 to the bit), so the halves are the same numbers.
[[gnu::always_inline]] inline void halvePairs(const PairCubic& cubic, PairCubic* l, PairCubic* r) {
    const __m128d h = _mm_set1_pd(0.5);
    const __m128d a1 = _mm_mul_pd(_mm_add_pd(cubic.p0, cubic.p1), h);
    const __m128d m12 = _mm_mul_pd(_mm_add_pd(cubic.p1, cubic.p2), h);
    const __m128d b2 = _mm_mul_pd(_mm_add_pd(cubic.p2, cubic.p3), h);
    const __m128d a2 = _mm_mul_pd(_mm_add_pd(a1, m12), h);
    const __m128d b1 = _mm_mul_pd(_mm_add_pd(m12, b2), h);
    const __m128d m = _mm_mul_pd(_mm_add_pd(a2, b1), h);
    *l = PairCubic{cubic.p0, a1, a2, m};
    *r = PairCubic{m, b1, b2, cubic.p3};
}

// isBezierFlat of the cubic whose points are given as (x, y) pairs, each step taken for x and
// y at once: the same differences, products and comparisons (a NaN fails them alike), so the
// same answer for every cubic in fewer instructions, for the halving recursions that hold
// their pieces as pairs (curve areas, ray crossings).
[[gnu::always_inline]] inline bool isBezierFlatPairs(__m128d p0, __m128d p1, __m128d p2, __m128d p3,
                                                     double factor, double tol) {
    const __m128d sign = _mm_set1_pd(-0.0);
    const __m128d d = _mm_sub_pd(p3, p0);
    const __m128d ad = _mm_andnot_pd(sign, d);
    const double l = _mm_cvtsd_f64(ad) + _mm_cvtsd_f64(_mm_unpackhi_pd(ad, ad));
    const __m128d near = _mm_set1_pd(tol >= l ? tol : l);
    const __m128d a = _mm_sub_pd(p1, p0), b = _mm_sub_pd(p2, p0);
    auto within = [&](__m128d v) { return _mm_cmple_pd(_mm_andnot_pd(sign, v), near); };
    const __m128d inside = _mm_and_pd(_mm_and_pd(within(a), within(_mm_sub_pd(p1, p3))),
                                      _mm_and_pd(within(b), within(_mm_sub_pd(p2, p3))));
    if (_mm_movemask_pd(inside) != 3)
        return false;
    if (tol >= l)
        return true;
    const double limit = l * factor / 2;
    // (x1 - x0) (y3 - y0) beside (y1 - y0) (x3 - x0), and the same for the second control.
    const __m128d crossed = _mm_shuffle_pd(d, d, 1);
    const __m128d pa = _mm_mul_pd(a, crossed), pb = _mm_mul_pd(b, crossed);
    const __m128d c = _mm_sub_pd(_mm_unpackhi_pd(pa, pb), _mm_unpacklo_pd(pa, pb));
    return _mm_movemask_pd(_mm_cmple_pd(_mm_andnot_pd(sign, c), _mm_set1_pd(limit))) == 3;
}
#endif

// isCubicFlat by the pairs' steps where there are any (the same answer).
[[gnu::always_inline]] inline bool isCubicFlatByPairs(const double* p) {
#if defined(__SSE2__)
    return isBezierFlatPairs(_mm_loadu_pd(p), _mm_loadu_pd(p + 2), _mm_loadu_pd(p + 4),
                             _mm_loadu_pd(p + 6), 11, 40);
#else
    return isCubicFlat(p);
#endif
}

// Whether the cubic is well shaped: control polygon turning one way and each end point closer
// to the far control point than the chord is long (strict > 0 shortens the chord to 90 %).
bool isBezierSimple(double x0, double y0, double x1, double y1, double x2, double y2, double x3,
                    double y3, int strict);

// Side of P2 against the directed line P0->P1 (y up): 1 right, -1 left; collinear: -2 behind
// P0, 2 beyond P1, 0 between.
int turnSide(double x0, double y0, double x1, double y1, double x2, double y2);

// Nearest integer, halves away from zero; values beyond the 32-bit range saturate.
// A conversion to a wider integer truncates as std::trunc would, in one instruction where the
// build's plain x86-64 has no rounding instruction; the bounds are whole numbers, so comparing
// the shifted value with them decides as comparing its truncation would.
// Inline everywhere: the traces round every point they append (millions on a crowded page).
[[gnu::always_inline]] inline int32_t roundToInt(double value) {
    if (std::isnan(value))
        return 0;
    if (value >= 0) {
        const double a = value + 0.5;
        if (a >= static_cast<double>(std::numeric_limits<int32_t>::max()))
            return std::numeric_limits<int32_t>::max();
        return static_cast<int32_t>(static_cast<int64_t>(a));
    }
    const double b = value - 0.5;
    if (b <= static_cast<double>(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(static_cast<int64_t>(b));
}

// Square of the distance between A and B.
inline double squaredDistance(double ax, double ay, double bx, double by) {
    const double dx = ax - bx, dy = ay - by;
    return dx * dx + dy * dy;
}

inline double pointDistance(double ax, double ay, double bx, double by) {
    return std::hypot(bx - ax, by - ay);
}

inline double squared(double v) {
    return v * v;
}

// Whether A and B agree within a hundredth of a unit on both axes.
inline bool pointsCoincide(double ax, double ay, double bx, double by) {
    return std::fabs(ax - bx) <= 0.01 && std::fabs(ay - by) <= 0.01;
}

// Square test, inclusive: |x - px| <= tol and |y - py| <= tol.
inline bool isNearPoint(double x, double y, double px, double py, double tol) {
    return px - tol <= x && x <= px + tol && py - tol <= y && y <= py + tol;
}
bool isNearPointInt(int64_t x, int64_t y, int64_t px, int64_t py, int64_t tol);

// Whether the foot of the perpendicular from P lies on the segment AB (neither angle at A nor
// at B obtuse).
bool footWithinSegment(double ax, double ay, double bx, double by, double px, double py);
