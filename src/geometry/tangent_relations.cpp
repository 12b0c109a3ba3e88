/*
 * Compares the directions of contours that share a point and reduces each comparison to a small
 * code or a yes or no. Agreement between legs is tested first, and the angular sector test decides
 * only when no legs match. Arriving directions are negated before a sector test, so that every leg
 * points away from the point. orderThreeWay builds on contactKind, and nothing is kept between
 * calls.
 */
#include "geometry/tangent_relations.h"

#include <cmath>

#include "geometry/geometry_helpers.h"

namespace {

double tangentAngle(const Tangent& t) {
    return directionAngle(t.dx, t.dy);
}

bool approx(const Tangent& a, const Tangent& b, double t) {
    return std::fabs(a.dx - b.dx) < t && std::fabs(a.dy - b.dy) < t && std::fabs(a.r - b.r) < 0.01;
}

// X lies beyond Y in angle; equal angles are ordered by curvature.
bool beyond(const Tangent& x, const Tangent& y, double tol) {
    const double ax = tangentAngle(x), ay = tangentAngle(y);
    // Angles wrap at a full turn, so 0 and 2 pi - 1e-9 must count as equal; their plain difference
    // is almost a whole turn.
    const bool equal = std::fabs(ax - ay) <= tol || (ax <= tol && ay >= kFullTurn - tol) ||
                       (ay <= tol && ax >= kFullTurn - tol);
    if (!equal)
        return ax > ay;
    // Ranks by signed curvature, not by radius: 5 lies beyond 10, 10 beyond any negative radius,
    // and -10 beyond -5.
    return (x.r >= 0 && y.r <= 0) || (x.r < y.r && !(x.r <= 0 && y.r >= 0));
}

} // namespace

bool tangentsAlign(const Tangent& d1, const Tangent& d2, double maxAngle) {
    const bool sameSign = (d1.r <= 0 && d2.r <= 0) || (d1.r >= 0 && d2.r >= 0);
    if (!sameSign)
        return false;
    // The cut points' crossing directions ask this about a million times on a crowded page,
    // nearly always of directions far apart or nearly the same: the dot and cross products
    // answer those, and the arc tangents only an angle near the limit. sin a lies between
    // a - a^3/6 and a, and the margins are far beyond the rounding of either measure.
    if (maxAngle > 0 && maxAngle < 0.5) {
        // Scaling the limits by both squared lengths avoids unit vectors and square roots. For 0.1
        // the sine limits are about 0.09983 and 0.1; only values between them go on to the arc
        // tangents.
        const double n = (d1.dx * d1.dx + d1.dy * d1.dy) * (d2.dx * d2.dx + d2.dy * d2.dy);
        if (std::isfinite(n) && n >= 1e-200) {
            if (d1.dx * d2.dx + d1.dy * d2.dy <= 0)
                return false;
            const double cross = d1.dx * d2.dy - d1.dy * d2.dx;
            const double s2 = cross * cross;
            const double low = maxAngle - maxAngle * maxAngle * maxAngle / 6;
            if (s2 > maxAngle * maxAngle * (1 + 1e-6) * n)
                return false;
            if (s2 < low * low * (1 - 1e-6) * n)
                return true;
        }
    }
    double g = tangentAngle(d1) - tangentAngle(d2);
    if (g < 0)
        g += kFullTurn;
    // A small angle across zero shows up near the full turn: 6.25 against 0.05 gives 6.2, which
    // passes for a maxAngle of 0.1.
    return g <= maxAngle || g >= kFullTurn - maxAngle;
}

int turnRelation(const Tangent& d1, const Tangent& d2, double dirTol, double radiusTol) {
    if (std::fabs(d1.dx - d2.dx) < dirTol && std::fabs(d1.dy - d2.dy) < dirTol) {
        if (std::fabs(d1.r - d2.r) <= radiusTol)
            return 2;
        if (d1.r <= 0 && 0 <= d2.r)
            return 1;
        if (d2.r <= 0 && 0 <= d1.r)
            return -1;
        // Both arcs bend the same way here: radii 5 and 10 give -1, as the flatter second arc
        // falls to the left of the first.
        return d1.r < d2.r ? -1 : 1;
    }
    if (std::fabs(d1.dx + d2.dx) < dirTol && std::fabs(d1.dy + d2.dy) < dirTol) {
        // Running back along an arc flips the sign of its radius, so a retraced arc has a sum near
        // zero.
        if (std::fabs(d1.r + d2.r) <= radiusTol)
            return -2;
        if (d1.r <= 0 && d2.r <= 0)
            return 1;
        if (d1.r >= 0 && d2.r >= 0)
            return -1;
        return d2.r >= -d1.r ? 1 : -1;
    }
    return d1.dx * d2.dy > d1.dy * d2.dx ? -1 : 1;
}

bool sectorContains(const Tangent& sectorEnd, const Tangent& sectorStart, const Tangent& direction,
                    double tol) {
    // A start beyond the end means the sector runs through angle zero, so meeting one bound is
    // enough: from 6.0 to 0.5, 6.2 is inside and 3.0 outside.
    if (beyond(sectorStart, sectorEnd, tol))
        return beyond(sectorEnd, direction, tol) || !beyond(sectorStart, direction, tol);
    return beyond(sectorEnd, direction, tol) && !beyond(sectorStart, direction, tol);
}

int arrivalSide(const Tangent& in, const Tangent& out, const Tangent& arriving) {
    if (approx(arriving, in, 1e-7))
        return 2;
    if (approx(out, -arriving, 1e-7))
        return -2;
    return sectorContains(-in, out, -arriving, 1e-7) ? 1 : -1;
}

int contactKind(const Tangent& in1, const Tangent& out1, const Tangent& in2, const Tangent& out2,
                double t) {
    const bool eIn = approx(in1, in2, t), eOut = approx(out1, out2, t);
    if (eIn && eOut)
        return 4;
    if (eIn || eOut)
        return 5;
    if (approx(in1, -out2, t) || approx(out1, -in2, t))
        return 3;
    // It is a crossing when the two legs of contour 2 fall on different sides of contour 1's
    // corner.
    return sectorContains(-in1, out1, out2, t) != sectorContains(-in1, out1, -in2, t) ? 1 : 2;
}

bool orderThreeWay(const Tangent& aIn, const Tangent& aOut, const Tangent& bIn, const Tangent& bOut,
                   const Tangent& cIn, const Tangent& cOut) {
    // B is asked first, so the answer is false when neither contour crosses A.
    if (contactKind(aIn, aOut, bIn, bOut, 1e-7) != 1)
        return false;
    if (contactKind(aIn, aOut, cIn, cOut, 1e-7) != 1)
        return true;
    if (contactKind(bIn, bOut, cIn, cOut, 1e-7) == 1)
        return sectorContains(-aIn, cOut, bOut, 1e-7);
    return sectorContains(-bIn, cOut, -cIn, 1e-7) == sectorContains(-aIn, cOut, -cIn, 1e-7);
}

bool tangentsApprox(const Tangent& a, const Tangent& b, double t) {
    return approx(a, b, t);
}
