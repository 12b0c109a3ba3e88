// Sideways offset of a stretch of a line-and-arc contour: straight segments move across their
// direction, arcs along their radius (as runs of curve points refitted at the end), corners
// get round, mitred or clipped joins on the outer side and the two plain offset points on the
// inner side. Everything comes from the caller's pool; the raw result may cross itself.
#include <algorithm>
#include <cmath>
#include <new>

#include "geometry/bezier_segment.h"
#include "geometry/geo_predicates.h"
#include "geometry/geometry_helpers.h"
#include "geometry/lc_path.h"
#include "geometry/offset_work.h"

namespace {

// A PT_CURVE_END point does not count as a curve here, so offsetVertex treats a neighbour of that
// kind as a corner and the join closes or opens the curve run itself.
bool isCurveKind(int k) {
    return k == PT_CURVE || k == PT_ARC_JOIN;
}

// Emits a rounded point and removes the spikes it may close (with unequal distances only
// slivers of rounding width: corner loops stay for the crossing search).
struct Emitter {
    LC_Path* out;
    int32_t tol;
    bool anisotropic;
    // False means only that the append failed. A point that the tidying removes again still
    // returns true, so callers must not assume that the last point of the output is the one just
    // emitted.
    bool emit(double px, double py, int kind, bool tidy = true) {
        if (!out->appendArcPoint(roundToInt(px), roundToInt(py), kind, 0, 0, 0))
            return false;
        if (tidy)
            tidyOffsetTail(out, tol, offsetDistancesOf(anisotropic));
        return true;
    }
};

} // namespace

// The direction must be a unit vector, since ux squared serves as the weight between the two
// distances. A horizontal segment moves by distY, a vertical one by distX, and others fall in
// between: with distX 100, distY 200 and direction (0.6, 0.8) the result is 100 + 100 * 0.36 =
// 136.
double offsetDistanceFor(int32_t distX, int32_t distY, double ux, double uy) {
    (void)uy;
    if (distX == distY)
        return distX;
    return distX + (double(distY) - distX) * ux * ux;
}

bool LC_Path::isDenseFor(int32_t distX, int32_t distY) const {
    // Fewer than three points never count as dense, which also keeps the divisor below at two or
    // more.
    if (_number < 3 || distX <= 300 || distY <= 300)
        return false;
    int64_t sum = 0;
    // Each step counts by its larger axis difference, not its true length, and is widened to 64
    // bits before subtracting so that far-apart coordinates cannot overflow.
    for (int32_t i = 1; i < _number; ++i)
        sum += std::max(std::llabs(int64_t(x[i]) - x[i - 1]), std::llabs(int64_t(y[i]) - y[i - 1]));
    const int64_t mean = (sum + _number / 2) / (_number - 1);
    // With both distances 400 the bound is 800 / 20 = 40, so points spaced 40 apart on average are
    // dense and points spaced 41 apart are not.
    return mean <= (int64_t(distX) + distY) / 20;
}

// Writes the single point that begins or ends a partial stretch. It appends directly, without the
// Emitter's tidying, and returns false only when that append fails.
bool LC_Path::offsetEndPoint(int32_t distX, int32_t distY, OffsetSide toSide, StretchEnd end,
                             int32_t index, int kind, bool closed, LC_Path* out) {
    const bool side = toSide == OffsetSide::Right;
    const bool joined = end == StretchEnd::Joined;
    const int32_t N = _number;
    // In a closed contour the last point repeats the first, so the true predecessor of index 0 is
    // N - 2 and the successor of N - 1 is 1. An open contour has no such wrap, and its last point
    // gets itself as successor.
    int32_t prv = index == 0 ? N - 2 : index - 1;
    if (prv == 0 && closed)
        prv = N - 1;
    int32_t nxt = index + 1;
    if (nxt == N)
        nxt = closed ? 1 : N - 1;
    prv = std::clamp(prv, 0, N - 1);
    // An end point lying on the neighbour it takes its direction from has no usable direction.
    // Nothing is written and the call still succeeds.
    if (kind == PT_START) {
        if (x[index] == x[nxt] && y[index] == y[nxt])
            return true;
    } else if (x[index] == x[prv] && y[index] == y[prv]) {
        return true;
    }
    // Arc data is stored at the point where the arc ends, so for index 0 of a closed contour the
    // arriving arc is found at N - 1. The outgoing arc is likewise read at the next point, not at
    // this one.
    const int32_t arrive = closed && index == 0 ? N - 1 : index;
    auto incoming = [&](double* dx, double* dy) {
        if (xc && r[arrive] != 0)
            arcTangent(xc[arrive], yc[arrive], r[arrive], x[index], y[index], dx, dy);
        else
            unitDirection(x[prv], y[prv], x[index], y[index], dx, dy);
    };
    auto outgoing = [&](double* dx, double* dy) {
        if (xc && r[nxt] != 0)
            arcTangent(xc[nxt], yc[nxt], r[nxt], x[index], y[index], dx, dy);
        else
            unitDirection(x[index], y[index], x[nxt], y[nxt], dx, dy);
    };
    double px, py;
    // True when the contour carries on past this end of the stretch, so that there is a second
    // direction to join with. The open ends of an open contour fall through to the plain sideways
    // offset.
    const bool beyond = kind == PT_START ? (closed || index > 0) : (closed || index < N - 1);
    if (joined && beyond) {
        double tx, ty, ox, oy;
        incoming(&tx, &ty);
        outgoing(&ox, &oy);
        const int c = compareDirections(tx, ty, ox, oy, 0.01);
        offsetAcross(x[index], y[index], tx, ty, offsetDistanceFor(distX, distY, tx, ty), side, &px,
                     &py);
        // Lines running the same or opposite ways have no useful crossing, so the offset along the
        // incoming direction stands. It also stands when meetOffsetLines finds no meeting point.
        if (c != 2 && c != -2) {
            double qx, qy, mx, my;
            offsetAcross(x[index], y[index], ox, oy, offsetDistanceFor(distX, distY, ox, oy), side,
                         &qx, &qy);
            if (meetOffsetLines(px, py, tx, ty, qx, qy, ox, oy, &mx, &my)) {
                px = mx;
                py = my;
            }
        }
    } else {
        double dx, dy;
        if (kind == PT_START)
            outgoing(&dx, &dy);
        else
            incoming(&dx, &dy);
        offsetAcross(x[index], y[index], dx, dy, offsetDistanceFor(distX, distY, dx, dy), side, &px,
                     &py);
    }
    return out->appendArcPoint(roundToInt(px), roundToInt(py), kind, 0, 0, 0);
}

// Joins p1, the corner moved across the incoming direction t, to p2, the corner moved across the
// outgoing direction o; v is the corner itself. Join 0 makes a round, other values a mitre, or a
// clipped corner where the angle is within the limit. A null limit counts as 0, which in effect
// leaves mitres only.
bool LC_Path::joinOuterCorner(double p1x, double p1y, double tx, double ty, double p2x, double p2y,
                              double ox, double oy, double vx, double vy, int32_t distX,
                              int32_t distY, double d1, double d2, bool prevIsCorner,
                              bool nextIsCorner, bool side, int join, double* limit, LC_Path* out) {
    Emitter e{out, std::min(distX, distY), distX != distY};
    if (join != 0) {
        // After a curve the run has to be closed at p1 before the straight part of the join
        // begins. After a corner p1 can be left out, because it lies on the line to the next point
        // anyway. The same holds for p2 at the end.
        if (!prevIsCorner && !e.emit(p1x, p1y, PT_CURVE_END))
            return false;
        // The angle between the two legs at the corner, taken by reversing the incoming direction:
        // a hairpin gives nearly 0 and a slight bend nearly pi.
        const double F =
            arcSweep(-tx, -ty, ox, oy, side ? SweepSense::Forwards : SweepSense::Backwards);
        const double lim = limit ? *limit : 0;
        // A right angle against a limit of pi/2 counts as reaching it despite rounding.
        if (F <= lim + 1e-12) {
            // The distances are crossed over on purpose, so that at a right angle both points land
            // on the mitre point. With the corner at the origin, t (1, 0), o (0, 1), d1 100 and d2
            // 200, p1 is (0, -100) and p2 is (200, 0), and both formulas give (200, -100). Sharper
            // corners get a flat edge between the two points.
            if (!e.emit(p1x + d2 * tx, p1y + d2 * ty, PT_CORNER) ||
                !e.emit(p2x - d1 * ox, p2y - d1 * oy, PT_CORNER))
                return false;
        } else {
            double mx, my;
            offsetMitrePoint(p1x, p1y, tx, ty, p2x, p2y, ox, oy, &mx, &my);
            // A corner sharper than the path set ever allows: keep the point in reach.
            const double far = 3 * (d1 + d2), dm = pointDistance(vx, vy, mx, my);
            if (dm > far && dm > 0) {
                mx = vx + (mx - vx) * far / dm;
                my = vy + (my - vy) * far / dm;
            }
            if (!e.emit(mx, my, PT_CORNER))
                return false;
        }
        return nextIsCorner || e.emit(p2x, p2y, PT_CURVE_END);
    }
    const double th1 = segmentAngle(0, 0, tx, ty), th2 = segmentAngle(0, 0, ox, oy);
    // The turn from t to o, measured on the side being offset and brought into the range 0 to 2
    // pi.
    double U = side ? th1 - th2 : th2 - th1;
    if (U < 0)
        U += 2 * M_PI;
    // One inner point for each full 30 degrees of turn, but at least one. A turn of 100 degrees
    // gives n = 3 and a step of 25, so the round has points at 25, 50 and 75 degrees between its
    // two ends.
    int n = static_cast<int>(U / (M_PI / 6));
    if (n < 1)
        n = 1;
    const double step = U / (n + 1);
    // Where a straight line leads into the round, its first point is a curve end so that the line
    // stays out of the curve run. Where a curve leads in, the run simply continues. The last point
    // follows the same rule for the next neighbour.
    const int firstKind = prevIsCorner ? PT_CURVE_END : PT_CURVE;
    const int lastKind = nextIsCorner ? PT_CURVE_END : PT_CURVE;
    // The sine is negated because segmentAngle measures with the y axis flipped; without that the
    // points would fan out to the wrong side.
    auto dirAt = [&](int k, double* dx, double* dy) {
        const double th = side ? th1 - k * step : th1 + k * step;
        *dx = std::cos(th);
        *dy = -std::sin(th);
    };
    double mx = 0, my = 0;
    // Sine of half the angle between the legs. It nears 0 as the contour doubles back and turns
    // negative beyond that, and since the fillet divides by it, such corners use the points around
    // the vertex instead.
    const double s = std::sin((M_PI - U) / 2);
    const bool fillet =
        distX != distY && s > 1e-3 && meetOffsetLines(p1x, p1y, tx, ty, p2x, p2y, ox, oy, &mx, &my);
    if (distX == distY || !fillet) {
        if (!e.emit(p1x, p1y, firstKind))
            return false;
        // Each point is the vertex moved across an intermediate direction by that direction's own
        // distance. With equal distances this is a circle about the vertex, and with unequal ones
        // the distance changes gradually from d1 to d2.
        for (int k = 1; k <= n; ++k) {
            double dx, dy, px, py;
            dirAt(k, &dx, &dy);
            offsetAcross(vx, vy, dx, dy, offsetDistanceFor(distX, distY, dx, dy), side, &px, &py);
            if (!e.emit(px, py, PT_CURVE))
                return false;
        }
        return e.emit(p2x, p2y, lastKind);
    }
    // Unequal distances: a circular fillet of radius min(d1, d2) tangent to both offset lines.
    const double R = std::min(d1, d2);
    double bx, by;
    unitDirection(0, 0, ox - tx, oy - ty, &bx, &by);
    // The centre lies inwards from the mitre point along the bisector, at the distance where a
    // circle of radius R touches both lines. For a turn of 90 degrees and R = 100 that is 100 /
    // 0.707, about 141.
    const double cx = mx + R / s * bx, cy = my + R / s * by;
    double px, py;
    offsetAcross(cx, cy, tx, ty, R, side, &px, &py);
    if (!e.emit(px, py, firstKind))
        return false;
    for (int k = 1; k <= n; ++k) {
        double dx, dy;
        dirAt(k, &dx, &dy);
        offsetAcross(cx, cy, dx, dy, R, side, &px, &py);
        if (!e.emit(px, py, PT_CURVE))
            return false;
    }
    offsetAcross(cx, cy, ox, oy, R, side, &px, &py);
    return e.emit(px, py, lastKind);
}

// Leaves the two offset lines to cross each other rather than computing the crossing here, so the
// output normally contains a small loop at an inner corner.
bool LC_Path::joinInnerCorner(double p1x, double p1y, double tx, double ty, double p2x, double p2y,
                              double ox, double oy, int32_t distX, int32_t distY, double d1,
                              double d2, bool side, bool partial, LC_Path* out) {
    Emitter e{out, std::min(distX, distY), distX != distY};
    // Offset points less than 10 apart on both axes merge into one corner halfway, since a loop
    // that small is not worth keeping.
    if (std::fabs(p1x - p2x) < 10 && std::fabs(p1y - p2y) < 10)
        return e.emit(0.5 * (p1x + p2x), 0.5 * (p1y + p2y), PT_CORNER);
    const int k = partial ? PT_MARKED : PT_CORNER;
    // With unequal distances at a shallow bend, the crossing can lie outside the offset segments,
    // so the line with the larger distance is lengthened to reach it. With d1 100, d2 200 and a
    // turn of 45 degrees, the lines cross about 59 before p2; pulling p2 back by 200 covers that.
    if (distX != distY &&
        arcSweep(-tx, -ty, ox, oy, side ? SweepSense::Backwards : SweepSense::Forwards) >
            M_PI / 2) {
        if (d1 < d2)
            return e.emit(p1x, p1y, k) && e.emit(p2x - d2 * ox, p2y - d2 * oy, k);
        return e.emit(p1x + d1 * tx, p1y + d1 * ty, k) && e.emit(p2x, p2y, k);
    }
    return e.emit(p1x, p1y, k) && e.emit(p2x, p2y, k);
}

// Offsets vertex V where the arc from K to V meets the arc from V to M. Depending on the arcs'
// size relative to the offset it writes no point, one, or several. Its caller has already made
// sure that the arc arrays exist.
bool LC_Path::offsetArcJunction(int32_t K, int32_t V, int32_t M, int32_t distX, int32_t distY,
                                bool side, LC_Path* out) {
    Emitter e{out, std::min(distX, distY), distX != distY};
    const int32_t D = std::max(distX, distY);
    const int32_t m = std::max<int32_t>(std::min(distX, distY), 1);
    const int32_t rI = r[V], rO = r[M];
    double tx, ty;
    arcTangent(xc[V], yc[V], rI, x[V], y[V], &tx, &ty);
    // The sign of the radius gives the arc's sense. An arc that grows on the chosen side always
    // survives, while one that shrinks survives only if the distance is less than its radius.
    auto survives = [&](int32_t rr, double d) {
        return side == (rr < 0) || d < std::fabs(double(rr));
    };
    // The larger distance is tried first as the strict test. Only if an arc fails it and the
    // distances differ is the actual distance at V used.
    bool sI = survives(rI, D), sO = survives(rO, D);
    if (distX != distY && !(sI && sO)) {
        const double d = offsetDistanceFor(distX, distY, tx, ty);
        sI = survives(rI, d);
        sO = survives(rO, d);
    }
    // Both arcs shrink away to nothing, so the vertex is dropped. That is a success, not a
    // failure.
    if (!sI && !sO)
        return true;
    auto offsetOnArc = [&](double px, double py, int32_t cxI, int32_t cyI, int32_t rr, int kind) {
        double dx, dy, qx, qy;
        arcTangent(cxI, cyI, rr, px, py, &dx, &dy);
        offsetAcross(px, py, dx, dy, offsetDistanceFor(distX, distY, dx, dy), side, &qx, &qy);
        return e.emit(qx, qy, kind);
    };
    // Only one arc is left, so V cannot be part of a smooth run and becomes a corner.
    if (sI != sO)
        return offsetOnArc(x[V], y[V], xc[V], yc[V], rI, PT_CORNER);
    const double c = pointDistance(x[K], y[K], x[M], y[M]);
    if (c > 75.0 * m) {
        const double L1 = pointDistance(x[K], y[K], x[V], y[V]),
                     L2 = pointDistance(x[V], y[V], x[M], y[M]);
        // Long arcs get roughly one point per 25 times the smaller distance, shared out by chord
        // length. With m 1000, L1 60000 and L2 40000, N is 4 and S is round(3 * 0.6) = 2, so two
        // points go on the first arc, one at V and one on the second.
        int32_t N = roundToInt((L1 + L2) / (25.0 * m));
        N = std::min(N, 50);
        const int32_t S = L1 + L2 > 0 ? roundToInt((N - 1) * L1 / (L1 + L2)) : 0;
        // Each arc gets at least one inner point even if its share rounds to 0, so the refit has
        // something to follow on both sides of V.
        const int32_t sIn = std::max(1, S), sOut = std::max(1, N - S - 1);
        for (int32_t k = 1; k <= sIn; ++k) {
            double px, py;
            arcPointAt(x[K], y[K], x[V], y[V], xc[V], yc[V], rI, double(k) / (sIn + 1), &px, &py);
            if (!offsetOnArc(px, py, xc[V], yc[V], rI, PT_CURVE))
                return false;
        }
        if (!offsetOnArc(x[V], y[V], xc[V], yc[V], rI, PT_CURVE))
            return false;
        for (int32_t k = 1; k <= sOut; ++k) {
            double px, py;
            arcPointAt(x[V], y[V], x[M], y[M], xc[M], yc[M], rO, double(k) / (sOut + 1), &px, &py);
            if (!offsetOnArc(px, py, xc[M], yc[M], rO, PT_CURVE))
                return false;
        }
        return true;
    }
    double f = 0;
    // The combined sweep of both arcs, from K about the first centre to M about the second. Arcs
    // of opposite sense leave f at 0, so only the chord length decides for them.
    if ((rI < 0) == (rO < 0)) {
        const double a0 = segmentAngle(xc[V], yc[V], x[K], y[K]);
        const double a1 = segmentAngle(xc[M], yc[M], x[M], y[M]);
        f = rI < 0 ? a0 - a1 : a1 - a0;
        if (f < 0)
            f += 2 * M_PI;
    }
    // The thresholds grade the point count: a chord of 10 m with a 60 degree sweep gets both arc
    // midpoints and V, the same chord with 30 degrees gets V alone, and a chord of 5 m with 30
    // degrees gets nothing. Whenever the midpoints are written, V is too.
    const bool mid =
        (c > 25.0 * m && f > 10 * kRadiansPerDegree) || (c > 8.0 * m && f > 45 * kRadiansPerDegree);
    const bool junction = c > 8.0 * m || f > 45 * kRadiansPerDegree;
    if (mid) {
        double px, py;
        arcPointAt(x[K], y[K], x[V], y[V], xc[V], yc[V], rI, 0.5, &px, &py);
        if (!offsetOnArc(px, py, xc[V], yc[V], rI, PT_CURVE))
            return false;
    }
    if (junction && !offsetOnArc(x[V], y[V], xc[V], yc[V], rI, PT_CURVE))
        return false;
    if (mid) {
        double px, py;
        arcPointAt(x[V], y[V], x[M], y[M], xc[M], yc[M], rO, 0.5, &px, &py);
        if (!offsetOnArc(px, py, xc[M], yc[M], rO, PT_CURVE))
            return false;
    }
    return true;
}

namespace {

// One stretch's offset as it is written: the contour, the distances, the side, the join and its
// step angle, whether the contour is closed and the stretch only part of it, the work contour
// the points go to, and whether the result stays a clean closed contour.
struct StretchOffset {
    LC_Path& c;
    // The distances along x and y, in the order that offsetDistanceFor expects.
    int32_t a, b;
    bool side;
    int join;
    // May be null; joinOuterCorner then uses a limit of 0.
    double* limit;
    bool closed, partial;
    LC_Path* W;
    Emitter& e;
    bool* cleanClosed;
};

// The tangents arriving at and leaving vertex V: along the arc where one ends there, else
// towards the neighbours K and M, which move past points on top of V.
void vertexTangents(const LC_Path& c, bool closed, int32_t V, int32_t& K, int32_t& M, double t[2],
                    double o[2]) {
    const int32_t N = c._number;
    const int32_t *x = c.x, *y = c.y, *xc = c.xc, *yc = c.yc, *r = c.r;
    if (r[V] != 0) {
        arcTangent(xc[V], yc[V], r[V], x[V], y[V], &t[0], &t[1]);
    } else {
        // The guard bounds the walk by the number of points, so a contour whose points all
        // coincide still ends the loop.
        for (int32_t guard = 0; guard < N && K != V && x[K] == x[V] && y[K] == y[V]; ++guard) {
            if (K > 0)
                --K;
            else if (closed)
                K = N - 2;
            else
                break;
        }
        unitDirection(x[K], y[K], x[V], y[V], &t[0], &t[1]);
    }
    if (r[M] != 0) {
        arcTangent(xc[M], yc[M], r[M], x[V], y[V], &o[0], &o[1]);
    } else {
        for (int32_t guard = 0; guard < N && M != V && x[M] == x[V] && y[M] == y[V]; ++guard) {
            if (M < N - 1)
                ++M;
            else if (closed)
                M = 1;
            else
                break;
        }
        unitDirection(x[V], y[V], x[M], y[M], &o[0], &o[1]);
    }
}

// The offset of vertex V between K and M: one point where the contour runs on smoothly (a curve
// point only where its arcs survive the distance), else the outer corner's join or the inner
// corner's two points. K and M move past points on top of V; the midpoint step takes M there.
bool offsetVertex(StretchOffset& s, int32_t& K, int32_t V, int32_t& M) {
    const LC_Path& c = s.c;
    const int32_t *x = c.x, *y = c.y, *r = c.r;
    const int32_t a = s.a, b = s.b;
    const bool side = s.side;
    double t[2], o[2];
    vertexTangents(c, s.closed, V, K, M, t, o);
    const double tx = t[0], ty = t[1], ox = o[0], oy = o[1];
    const int turn = offsetTurnClass(tx, ty, ox, oy);
    const double d1 = offsetDistanceFor(a, b, tx, ty);
    double p1x, p1y;
    offsetAcross(x[V], y[V], tx, ty, d1, side, &p1x, &p1y);
    if (turn == 2) {
        int kind = c.kindAt(V);
        // A smooth vertex stays a curve point only if an arc touches it and each touching arc
        // outlasts the offset. A shrinking arc of radius 500 keeps it a curve at distance 400 and
        // makes it a corner at 600. Any shrinking arc clears cleanClosed, even one that survives.
        if (kind == PT_CURVE) {
            const int32_t rI = r[V], rM = r[M];
            const bool safeI = rI == 0 || side == (rI < 0);
            const bool safeM = rM == 0 || side == (rM < 0);
            if (!(safeI && safeM))
                *s.cleanClosed = false;
            if (rI == 0 && rM == 0)
                kind = PT_CORNER;
            else if (!((safeI || std::fabs(double(rI)) > d1) &&
                       (safeM || std::fabs(double(rM)) > d1)))
                kind = PT_CORNER;
        }
        return s.e.emit(p1x, p1y, kind);
    }
    const double d2 = offsetDistanceFor(a, b, ox, oy);
    double p2x, p2y;
    offsetAcross(x[V], y[V], ox, oy, d2, side, &p2x, &p2y);
    const bool prevIsCorner = !isCurveKind(c.kindAt(K));
    const bool nextIsCorner = !isCurveKind(c.kindAt(M));
    // A full reversal is handled as an outer corner on either side, and always with a round join,
    // since the two offset lines run parallel and have no mitre point.
    if (turn == -2 || side == (turn == -1)) {
        if (a != b)
            *s.cleanClosed = false;
        return s.c.joinOuterCorner(p1x, p1y, tx, ty, p2x, p2y, ox, oy, x[V], y[V], a, b, d1, d2,
                                   prevIsCorner, nextIsCorner, side, turn == -2 ? 0 : s.join,
                                   s.limit, s.W);
    }
    *s.cleanClosed = false;
    return s.c.joinInnerCorner(p1x, p1y, tx, ty, p2x, p2y, ox, oy, a, b, d1, d2, side, s.partial,
                               s.W);
}

// A straight segment between a curve run and an arc gets a midpoint, so that the refitted arcs
// keep to the segment.
bool addSegmentMidpoint(StretchOffset& s, int32_t V, int32_t M) {
    const LC_Path& c = s.c;
    const int32_t N = c._number;
    const int32_t *x = c.x, *y = c.y, *r = c.r;
    // Nonzero r at M means that the piece from V to M is itself an arc, which needs no midpoint
    // here.
    if (!(r[M] == 0 && (c.kindAt(V) == PT_CURVE || c.kindAt(M) == PT_CURVE)))
        return true;
    // The point after M shows whether an arc follows. At the end of an open contour it is M
    // itself, and no arc is assumed.
    const int32_t after = s.closed && M == N - 1 ? 1 : std::min(M + 1, N - 1);
    const bool arcAfter = after != M && r[after] != 0;
    // Segments no longer than a tenth of the smaller distance on both axes are skipped: with
    // distances of 500, one of 40 by 30 gets no midpoint and one 60 wide does.
    const int32_t lim = std::min(s.a, s.b) / 10;
    if (!((arcAfter || r[V] != 0) &&
          (std::llabs(int64_t(x[V]) - x[M]) > lim || std::llabs(int64_t(y[V]) - y[M]) > lim)))
        return true;
    double ux, uy, px, py;
    unitDirection(x[V], y[V], x[M], y[M], &ux, &uy);
    offsetAcross(0.5 * (double(x[V]) + x[M]), 0.5 * (double(y[V]) + y[M]), ux, uy,
                 offsetDistanceFor(s.a, s.b, ux, uy), s.side, &px, &py);
    return s.e.emit(px, py, PT_CURVE_END);
}

} // namespace

// Offsets the points from one index to another and returns a new contour from the pool. A null
// result has two meanings that callers must tell apart through ok: false is a failure, true means
// that there is nothing to return.
LC_Path* LC_Path::offsetStretch(int32_t distX, int32_t distY, OffsetSide toSide, int join,
                                double* limit, StretchEnd startEnd, StretchEnd endEnd, int32_t from,
                                int32_t to, bool* cleanClosed, bool* ok, MemPool* pool) {
    const bool side = toSide == OffsetSide::Right;
    *cleanClosed = true;
    *ok = true;
    const int32_t N = _number;
    if (N < 2)
        return nullptr;
    const bool closed = isClosed();
    bool partial = true;
    if (!startOffsetStretch(*this, distX, distY, side, pool, &from, &to, &partial, ok))
        return nullptr;
    // The vertex steps below read the arc arrays without checking them, so the work cannot start
    // until they exist.
    if ((!xc && !fitArcs()) || !xc) {
        *ok = false;
        return nullptr;
    }
    OffsetWorkArea area;
    LC_Path* W = makeOffsetWorkPath<LC_Path>(
        pool, N, &area, ok, [](void* mem, int32_t capacity, MemPool* work, bool* made) {
            return new (mem) LC_Path(LC_Path::Arcs::Without, made, capacity, work);
        });
    if (!W)
        return nullptr;
    const int32_t tol = std::min(distX, distY);
    Emitter e{W, tol, distX != distY};
    StretchOffset s{*this, distX, distY, side, join, limit, closed, partial, W, e, cleanClosed};
    bool good = true;
    // The start point is written on its own and then stepped over, so the loop handles only
    // vertices with a neighbour on both sides within the stretch.
    if (partial) {
        good = offsetEndPoint(distX, distY, toSide, startEnd, from, PT_START, closed, W);
        ++from;
        if (closed && from == N)
            from = 1;
    }
    // The vertex at to is not handled here. After the first step the index runs from 1 to N - 1
    // and skips 0, the duplicate of the last point, so the loop ends only if to lies in that
    // range. In a closed contour with N = 5, going from 3 to 2 visits 3, 4 and 1.
    while (good && from != to) {
        const int32_t V = from == 0 ? N - 1 : from;
        int32_t K = V - 1;
        if (closed && V == 1)
            K = N - 1;
        int32_t M = V + 1;
        if (closed && V == N - 1)
            M = 1;
        M = std::min(M, N - 1);
        K = std::max(K, 0);
        from = from + 1 == N ? 1 : from + 1;
        if (kindAt(V) == PT_ARC_JOIN)
            good = offsetArcJunction(K, V, M, distX, distY, side, W);
        else
            good = offsetVertex(s, K, V, M);
        // Has to follow the vertex step, because offsetVertex may have moved M past coincident
        // points and the midpoint belongs to the segment ending at the moved M.
        if (good)
            good = addSegmentMidpoint(s, V, M);
    }
    if (!good) {
        *ok = false;
        return nullptr;
    }
    if (partial) {
        if (!offsetEndPoint(distX, distY, toSide, endEnd, to, kindAt(to), closed, W)) {
            *ok = false;
            return nullptr;
        }
    } else {
        if (W->_number > 0 && !W->isClosed()) {
            // The closing point copies the kind of the first one, so it must be added before that
            // kind is overwritten with PT_START below.
            if (!e.emit(W->x[0], W->y[0], W->kindAt(0))) {
                *ok = false;
                return nullptr;
            }
        }
        if (W->_number > 0 && W->typ)
            W->typ[0] = PT_START;
        tidyOffsetClosing(W, tol, offsetDistancesOf(distX != distY));
        // Tidying can leave too little to form a closed contour. The result is then null with ok
        // still true, as the offset has simply vanished.
        if (!W->isClosed())
            return nullptr;
        if (!W->fitArcs()) {
            *ok = false;
            return nullptr;
        }
    }
    // Arc data only for a whole closed contour; no room for the object is no failure here.
    return copyOffsetResult<LC_Path>(pool, area, false, ok, [&](void* mem, bool* copied) {
        return new (mem)
            LC_Path(*W, partial ? LC_Path::Arcs::Without : LC_Path::Arcs::With, copied, pool, 0);
    });
}
