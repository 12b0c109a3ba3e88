// Small pure-geometry predicates shared by the path kernel, the document services and the
// view layer: flatness and shape tests of one cubic Bezier, turn sides, rounding and
// square-box nearness.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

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
inline int32_t roundToInt(double value) {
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
