// Sideways offset of a stretch of a Bezier contour: straight segments move across their
// direction, every curve is replaced by cubics fitted to its offset (halved where one cubic
// does not follow it), outer corners get a round join of one cubic or a mitre that is clipped
// or bevelled past the limit, inner corners the two plain offset points. Everything comes from
// the caller's pool; the raw result may cross itself.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>

#include "geometry/bezier_point.h"
#include "geometry/bezier_segment.h"
#include "geometry/geo_predicates.h"
#include "geometry/geometry_helpers.h"
#include "geometry/lc_bpath.h"
#include "geometry/offset_work.h"

namespace {

// Halvings of one curve never go deeper: pieces are flat long before (40 units of chord).
constexpr int kMaxPieceDepth = 48;

// Appends a rounded point with the curve rules and, after anything but a control point,
// removes the spikes it closes (with unequal distances only slivers of rounding width).
bool emitPoint(LC_Path* out, double px, double py, int kind, int32_t tol, bool anisotropic) {
    if (!std::isfinite(px) || !std::isfinite(py))
        return false;
    if (!out->addPoint(roundToInt(px), roundToInt(py), kind, {.reduce = true}))
        return false;
    if (kind != PT_CURVE)
        tidyOffsetTail(out, tol, offsetDistancesOf(anisotropic));
    return true;
}

bool near(double ax, double ay, double bx, double by, double tol) {
    return std::fabs(ax - bx) <= tol && std::fabs(ay - by) <= tol;
}

// Control points of the one cubic of a round join from Q0 to Q3 about V. Parallel end
// directions (a hairpin) leave the plain solution without an answer; the symmetric one puts
// both handles at the same length, which makes a half circle through the offset midpoint.
void joinCurveControls(double q0x, double q0y, double d1x, double d1y, double q3x, double q3y,
                       double d2x, double d2y, double vx, double vy, int32_t distX, int32_t distY,
                       bool side, double* c1x, double* c1y, double* c2x, double* c2y) {
    offsetBezierControls(q0x, q0y, d1x, d1y, q3x, q3y, d2x, d2y, vx, vy, distX, distY,
                         side ? OffsetSide::Right : OffsetSide::Left, c1x, c1y, c2x, c2y);
    const bool unchanged = *c1x == q0x && *c1y == q0y && *c2x == q3x && *c2y == q3y;
    if (!unchanged || std::fabs(d1x * d2y - d1y * d2x) > 1e-7)
        return;
    double ux, uy, mx, my;
    unitDirection(q0x, q0y, q3x, q3y, &ux, &uy);
    offsetAcross(vx, vy, ux, uy, offsetDistanceFor(distX, distY, ux, uy), side, &mx, &my);
    // C1 + C2 - Q0 - Q3 = k (d1 - d2) must equal 8/3 (M - (Q0 + Q3) / 2).
    const double sx = 8.0 / 3 * (mx - 0.5 * (q0x + q3x));
    const double sy = 8.0 / 3 * (my - 0.5 * (q0y + q3y));
    const double ex = d1x - d2x, ey = d1y - d2y;
    const double ee = ex * ex + ey * ey;
    if (ee < 1e-12)
        return;
    const double k = (sx * ex + sy * ey) / ee;
    if (!(k > 0))
        return;
    *c1x = q0x + k * d1x;
    *c1y = q0y + k * d1y;
    *c2x = q3x - k * d2x;
    *c2y = q3y - k * d2y;
}

// The turn of a round join's normal from the incoming direction t to the outgoing o, on the
// offset's side (true: to the right, where the join turns counter-clockwise): the arc's middle
// lies along t - o, so a hairpin (o = -t) sweeps a half circle ahead of the vertex.
double roundJoinSweep(double tx, double ty, double ox, double oy, bool side) {
    double mx = tx - ox, my = ty - oy;
    const double len = std::hypot(mx, my);
    if (len < 1e-12)
        return 0;
    mx /= len;
    my /= len;
    // The incoming normal on the side, and its angle to the middle.
    const double nx = side ? ty : -ty, ny = side ? -tx : tx;
    const double half = std::atan2(std::fabs(nx * my - ny * mx), nx * mx + ny * my);
    return 2 * half;
}

// Start and end directions of a curve as the offset fit takes them: to the first control
// point (the second when the first lies within 1 of the start), from the last one likewise.
void curveStartDirection(const double* p, double* dx, double* dy) {
    if (near(p[2], p[3], p[0], p[1], 1))
        unitDirection(p[0], p[1], p[4], p[5], dx, dy);
    else
        unitDirection(p[0], p[1], p[2], p[3], dx, dy);
}

void curveEndDirection(const double* p, double* dx, double* dy) {
    if (near(p[4], p[5], p[6], p[7], 1))
        unitDirection(p[2], p[3], p[6], p[7], dx, dy);
    else
        unitDirection(p[4], p[5], p[6], p[7], dx, dy);
}

bool isFlat(const double* p, double factor, double tol) {
    return isBezierFlat(p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], factor, tol);
}

// Tight curves offset by much more than their chord get finer flatness limits.
void tightenFor(const double* p, int32_t distX, int32_t distY, double* factor, double* tol) {
    const double cx = p[6] - p[0], cy = p[7] - p[1];
    if (std::min(distX, distY) > 200 && double(distX) * distY > cx * cx + cy * cy) {
        if (*factor > 11.0 / 3)
            *factor /= 2;
        if (*tol > 40.0 / 3)
            *tol /= 2;
    }
}

// Anchors through which the walks step: a point that is no control point.
bool isAnchor(const LC_Path& p, int32_t i) {
    return p.kindAt(i) != PT_CURVE;
}

// The pieces of one curve: a depth guard and what every emitted point needs.
struct PieceRun {
    LC_Path* out;
    int32_t a, b, tidy;
    bool side;
};

bool pieceBothEnds(const PieceRun& run, const double* p, double factor, double tol, int depth);

// Farthest a fitted offset cubic may stray from the offset of the curve, in contour units.
constexpr double kAnisotropicFitSlack = 2.0;

// With unequal distances the offset is no parallel curve: its distance changes with the
// direction, so one cubic through the offset ends and midpoint can stray from it in between
// (by some hundredths of b - a on a quarter circle). The fit Q holds when the offsets of the
// piece's eighth points lie on it within the slack; otherwise the piece is halved.
bool fitFollowsOffset(const PieceRun& run, const double* p, const double* q) {
    if (run.a == run.b)
        return true;
    for (double t : {0.125, 0.25, 0.375, 0.625, 0.75, 0.875}) {
        const double u = 1 - t;
        const double w[4] = {u * u * u, 3 * u * u * t, 3 * u * t * t, t * t * t};
        const double dw[3] = {u * u, 2 * u * t, t * t};
        double px = 0, py = 0, dx = 0, dy = 0;
        for (int k = 0; k < 4; ++k) {
            px += w[k] * p[2 * k];
            py += w[k] * p[2 * k + 1];
        }
        for (int k = 0; k < 3; ++k) {
            dx += dw[k] * (p[2 * k + 2] - p[2 * k]);
            dy += dw[k] * (p[2 * k + 3] - p[2 * k + 1]);
        }
        double ux, uy, ox, oy;
        unitDirection(0, 0, dx, dy, &ux, &uy);
        offsetAcross(px, py, ux, uy, offsetDistanceFor(run.a, run.b, ux, uy), run.side, &ox, &oy);
        if (distSqToBezier(q, ox, oy) > kAnisotropicFitSlack * kAnisotropicFitSlack)
            return false;
    }
    return true;
}

// A piece whose offset start Q0 is already out: emits the control points of the fitted
// cubic, or splits; the end point is left to whoever continues.
bool pieceFromStart(const PieceRun& run, double q0x, double q0y, const double* p, bool* cleanClosed,
                    double factor, double tol, int depth) {
    tightenFor(p, run.a, run.b, &factor, &tol);
    double q1x, q1y, q2x, q2y, q3x, q3y, qmx, qmy;
    bool accepted = true;
    const int res =
        offsetBezierSegmentFrom(p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], q0x, q0y, run.a,
                                run.b, run.side ? OffsetSide::Right : OffsetSide::Left, &q1x, &q1y,
                                &q2x, &q2y, &q3x, &q3y, &qmx, &qmy, &accepted, factor, tol);
    if (accepted && res == 1)
        return true;
    if (accepted && depth < kMaxPieceDepth) {
        const double q[8] = {q0x, q0y, q1x, q1y, q2x, q2y, q3x, q3y};
        accepted = fitFollowsOffset(run, p, q);
    }
    if (accepted || depth >= kMaxPieceDepth)
        return !accepted || (emitPoint(run.out, q1x, q1y, PT_CURVE, run.tidy, run.a != run.b) &&
                             emitPoint(run.out, q2x, q2y, PT_CURVE, run.tidy, run.a != run.b));
    *cleanClosed = false;
    double l[8], r[8];
    halveBezier(p, l, r);
    bool good = true;
    if (!isFlat(l, factor, tol))
        good = pieceFromStart(run, q0x, q0y, l, cleanClosed, factor, tol, depth + 1);
    if (!good)
        return false;
    if (isFlat(r, factor, tol))
        return emitPoint(run.out, qmx, qmy, PT_CORNER, run.tidy, run.a != run.b);
    return pieceBothEnds(run, r, factor, tol, depth + 1);
}

// A piece of which nothing is out yet: its offset start, then as above.
bool pieceBothEnds(const PieceRun& run, const double* p, double factor, double tol, int depth) {
    tightenFor(p, run.a, run.b, &factor, &tol);
    double q0x, q0y, q1x, q1y, q2x, q2y, q3x, q3y, qmx, qmy;
    bool accepted = true;
    const int res =
        offsetBezierSegmentWhole(p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], run.a, run.b,
                                 run.side ? OffsetSide::Right : OffsetSide::Left, &q0x, &q0y, &q1x,
                                 &q1y, &q2x, &q2y, &q3x, &q3y, &qmx, &qmy, &accepted, factor, tol);
    if (accepted && res != 1 && depth < kMaxPieceDepth) {
        const double q[8] = {q0x, q0y, q1x, q1y, q2x, q2y, q3x, q3y};
        accepted = fitFollowsOffset(run, p, q);
    }
    if (accepted || depth >= kMaxPieceDepth) {
        if (!emitPoint(run.out, q0x, q0y, PT_CORNER, run.tidy, run.a != run.b))
            return false;
        if (!accepted || res == 1)
            return true;
        return emitPoint(run.out, q1x, q1y, PT_CURVE, run.tidy, run.a != run.b) &&
               emitPoint(run.out, q2x, q2y, PT_CURVE, run.tidy, run.a != run.b);
    }
    double l[8], r[8];
    halveBezier(p, l, r);
    bool good;
    if (isFlat(l, factor, tol))
        good = emitPoint(run.out, q0x, q0y, PT_CORNER, run.tidy, run.a != run.b);
    else
        good = pieceBothEnds(run, l, factor, tol, depth + 1);
    if (!good)
        return false;
    if (isFlat(r, factor, tol))
        return emitPoint(run.out, qmx, qmy, PT_CORNER, run.tidy, run.a != run.b);
    return pieceBothEnds(run, r, factor, tol, depth + 1);
}

} // namespace
bool LC_BPath::isDenseFor(int32_t distX, int32_t distY) const {
    if (_number < 3 || distX <= 300 || distY <= 300)
        return false;
    int64_t sum = 0, n = 1;
    int32_t last = 0;
    for (int32_t i = 1; i < _number; ++i) {
        if (!isAnchor(*this, i))
            continue;
        sum += std::max(std::llabs(int64_t(x[i]) - x[last]), std::llabs(int64_t(y[i]) - y[last]));
        last = i;
        ++n;
    }
    if (n < 3)
        return false;
    const int64_t mean = (sum + n / 2) / (n - 1);
    return mean <= (int64_t(distX) + distY) / 20;
}

bool LC_BPath::offsetCurvePiece(double q0x, double q0y, const double* p, int32_t distX,
                                int32_t distY, bool side, LC_Path* out, bool* cleanClosed,
                                double factor, double tol) {
    const PieceRun run{out, distX, distY, std::min(distX, distY), side};
    return pieceFromStart(run, q0x, q0y, p, cleanClosed, factor, tol, 0);
}

bool LC_BPath::offsetCurvePieceFrom(const double* p, int32_t distX, int32_t distY, bool side,
                                    LC_Path* out, double factor, double tol) {
    const PieceRun run{out, distX, distY, std::min(distX, distY), side};
    return pieceBothEnds(run, p, factor, tol, 0);
}

bool LC_BPath::offsetCurveSegment(double q0x, double q0y, int32_t vertex, int32_t distX,
                                  int32_t distY, bool side, LC_Path* out, bool* cleanClosed) {
    if (vertex < 0 || vertex + 3 >= _number)
        return true;
    double p[8];
    curvePoints(vertex, p);
    if (isFlat(p, 11, 40)) {
        // The straight offset follows from the next vertex's join.
        *cleanClosed = false;
        return true;
    }
    if (!offsetCurvePiece(q0x, q0y, p, distX, distY, side, out, cleanClosed, 11, 40))
        return false;
    if (*cleanClosed) {
        const bool useP2 = near(p[2], p[3], p[0], p[1], 1);
        const int turn = turnSide(p[0], p[1], useP2 ? p[4] : p[2], useP2 ? p[5] : p[3], p[6], p[7]);
        // Only a curve bending away from the offset side cannot fold its offset.
        if (!((side && turn == -1) || (!side && turn == 1)))
            *cleanClosed = false;
    }
    return true;
}

bool LC_BPath::offsetEndPoint(int32_t distX, int32_t distY, OffsetSide toSide, StretchEnd end,
                              int32_t index, int kind, bool closed, LC_Path* out) {
    const bool side = toSide == OffsetSide::Right;
    const bool joined = end == StretchEnd::Joined;
    const int32_t N = _number;
    if (index < 0 || index >= N || N < 2)
        return false;
    // The incoming segment ends at vin, the outgoing one starts at vout.
    const int32_t vin = closed && index == 0 ? N - 1 : index;
    const int32_t vout = closed && index == N - 1 ? 0 : index;
    const double vx = x[vin], vy = y[vin];
    const bool hasIn = closed || vin > 0;
    const bool hasOut = closed || vout < N - 1;
    const bool inCurve = vin >= 3 && typ[vin - 1] == PT_CURVE;
    const bool outCurve = curveAt(vout);
    // Neighbouring points, past points exactly on the vertex.
    int32_t K = vin - 1, M = vout + 1;
    for (int32_t guard = 0; hasIn && guard < N; ++guard) {
        if (K < 0)
            K = closed ? N - 2 : 0;
        if (K == vin || x[K] != vx || y[K] != vy || (!closed && K == 0))
            break;
        --K;
    }
    K = std::clamp(K, 0, N - 1);
    for (int32_t guard = 0; hasOut && guard < N; ++guard) {
        if (M >= N)
            M = closed ? 1 : N - 1;
        if (M == vout || x[M] != vx || y[M] != vy || (!closed && M == N - 1))
            break;
        ++M;
    }
    M = std::clamp(M, 0, N - 1);
    const bool beyond = kind == PT_START ? hasIn : hasOut;
    double px, py, d;
    if (joined && beyond && hasIn && hasOut) {
        double tx, ty, ox, oy, qx, qy;
        unitDirection(x[K], y[K], vx, vy, &tx, &ty);
        unitDirection(vx, vy, x[M], y[M], &ox, &oy);
        const double d1 = offsetDistanceFor(distX, distY, tx, ty);
        d = offsetDistanceFor(distX, distY, ox, oy);
        offsetAcross(vx, vy, tx, ty, d1, side, &px, &py);
        offsetAcross(vx, vy, ox, oy, d, side, &qx, &qy);
        const int c = compareDirections(tx, ty, ox, oy, 0.01);
        double mx, my;
        if (c == 2 || c == -2 || !meetOffsetLines(px, py, tx, ty, qx, qy, ox, oy, &mx, &my)) {
            mx = 0.5 * (px + qx);
            my = 0.5 * (py + qy);
        }
        px = mx;
        py = my;
    } else {
        double dx, dy;
        if (kind == PT_START) {
            if (outCurve) {
                double p[8];
                curvePoints(vout, p);
                curveStartDirection(p, &dx, &dy);
            } else {
                unitDirection(vx, vy, x[M], y[M], &dx, &dy);
            }
        } else if (inCurve) {
            double p[8];
            curvePoints(vin - 3, p);
            curveEndDirection(p, &dx, &dy);
        } else {
            unitDirection(x[K], y[K], vx, vy, &dx, &dy);
        }
        d = offsetDistanceFor(distX, distY, dx, dy);
        offsetAcross(vx, vy, dx, dy, d, side, &px, &py);
    }
    if (!emitPoint(out, px, py, kind, roundToInt(d), distX != distY))
        return false;
    if (kind == PT_START && outCurve) {
        bool discard = true;
        return offsetCurveSegment(px, py, vout, distX, distY, side, out, &discard);
    }
    return true;
}

bool LC_BPath::joinOuterCorner(double p1x, double p1y, double tx, double ty, double p2x, double p2y,
                               double ox, double oy, double vx, double vy, int32_t distX,
                               int32_t distY, double d1, double d2, bool incomingIsLine,
                               bool outgoingIsLine, bool side, int join, double* limit,
                               LC_Path* out) {
    const int32_t tol = std::min(distX, distY);
    const int p1Kind = incomingIsLine ? PT_CORNER : PT_CURVE_END;
    double lim = limit ? *limit : 0;
    if (join == 0) {
        if (!near(p1x, p1y, p2x, p2y, 40)) {
            if (!emitPoint(out, p1x, p1y, p1Kind, tol, distX != distY))
                return false;
            // One cubic follows a quarter circle within 3e-4 of its radius, but a hairpin's
            // half circle only within a few hundredths: wide joins take one cubic a quarter.
            const double sweep = roundJoinSweep(tx, ty, ox, oy, side);
            const int pieces = std::clamp(int(std::ceil(sweep / (M_PI / 2) - 1e-3)), 1, 4);
            const double step = (side ? sweep : -sweep) / pieces;
            double qx = p1x, qy = p1y, ux = tx, uy = ty;
            for (int k = 1; k <= pieces; ++k) {
                double nx = ox, ny = oy, ex = p2x, ey = p2y;
                if (k < pieces) {
                    const double c = std::cos(step * k), s = std::sin(step * k);
                    nx = tx * c - ty * s;
                    ny = tx * s + ty * c;
                    offsetAcross(vx, vy, nx, ny, offsetDistanceFor(distX, distY, nx, ny), side, &ex,
                                 &ey);
                }
                double c1x, c1y, c2x, c2y;
                joinCurveControls(qx, qy, ux, uy, ex, ey, nx, ny, vx, vy, distX, distY, side, &c1x,
                                  &c1y, &c2x, &c2y);
                if (!emitPoint(out, c1x, c1y, PT_CURVE, tol, distX != distY) ||
                    !emitPoint(out, c2x, c2y, PT_CURVE, tol, distX != distY) ||
                    !emitPoint(out, ex, ey, PT_CURVE_END, tol, distX != distY))
                    return false;
                qx = ex;
                qy = ey;
                ux = nx;
                uy = ny;
            }
            return true;
        }
        // Too small for a curve: a mitre clipped at a right angle.
        join = 1;
        lim = M_PI / 2;
    }
    // The interior angle of the corner: 0 for a hairpin, pi for a straight continuation.
    const double F =
        arcSweep(-tx, -ty, ox, oy, side ? SweepSense::Forwards : SweepSense::Backwards);
    const bool exceeds = lim >= F - 0.001 || F + 0.001 >= 2 * M_PI - lim;
    if (!incomingIsLine || (join == 2 && exceeds))
        if (!emitPoint(out, p1x, p1y, p1Kind, tol, distX != distY))
            return false;
    if (exceeds) {
        if (join != 2 &&
            (!emitPoint(out, p1x + d2 * tx, p1y + d2 * ty, PT_CORNER, tol, distX != distY) ||
             !emitPoint(out, p2x - d1 * ox, p2y - d1 * oy, PT_CORNER, tol, distX != distY)))
            return false;
    } else {
        double mx, my;
        offsetMitrePoint(p1x, p1y, tx, ty, p2x, p2y, ox, oy, &mx, &my);
        const double ddx = mx - vx, ddy = my - vy;
        if (ddx * ddx + ddy * ddy > 400 * d1 * d2) {
            double ux, uy;
            unitDirection(vx, vy, mx, my, &ux, &uy);
            mx = vx + 10 * (d1 + d2) * ux;
            my = vy + 10 * (d1 + d2) * uy;
        }
        if (!emitPoint(out, mx, my, PT_CORNER, tol, distX != distY))
            return false;
    }
    if (!outgoingIsLine || (join == 2 && exceeds))
        return emitPoint(out, p2x, p2y, PT_CORNER, tol, distX != distY);
    return true;
}

bool LC_BPath::joinInnerCorner(double p1x, double p1y, double tx, double ty, double p2x, double p2y,
                               double ox, double oy, int32_t distX, int32_t distY, double d1,
                               double d2, bool incomingIsLine, bool outgoingIsLine, bool side,
                               bool partial, LC_Path* out) {
    const int32_t tol = std::min(distX, distY);
    // Offset points this near are one: the line's offset then starts or ends at the curve's.
    // Near as a share of the distance too, or a small offset (the 16 unit band along a path,
    // the 10 unit seam of a trap) would tilt the line's offset at every corner until it
    // touched the contour there.
    const double same = std::min(10.0, tol / 4.0);
    if ((incomingIsLine || outgoingIsLine) && near(p1x, p1y, p2x, p2y, same)) {
        if (incomingIsLine && outgoingIsLine)
            return emitPoint(out, 0.5 * (p1x + p2x), 0.5 * (p1y + p2y), PT_CORNER, tol,
                             distX != distY);
        if (incomingIsLine)
            return emitPoint(out, p2x, p2y, PT_CORNER, tol, distX != distY);
        return emitPoint(out, p1x, p1y, PT_CORNER, tol, distX != distY);
    }
    if (!incomingIsLine && !outgoingIsLine && near(p1x, p1y, p2x, p2y, 3))
        return emitPoint(out, 0.5 * (p1x + p2x), 0.5 * (p1y + p2y), PT_CURVE_END, tol,
                         distX != distY);
    const int k = partial ? PT_MARKED : PT_CORNER;
    const int p1Kind = incomingIsLine || partial ? k : PT_CURVE_END;
    if (distX == distY ||
        arcSweep(-tx, -ty, ox, oy, side ? SweepSense::Backwards : SweepSense::Forwards) <= M_PI / 2)
        return emitPoint(out, p1x, p1y, p1Kind, tol, distX != distY) &&
               emitPoint(out, p2x, p2y, k, tol, distX != distY);
    // Unequal distances and a gentle turn: the nearer offset line is carried on to the other.
    if (d2 > d1)
        return emitPoint(out, p1x, p1y, p1Kind, tol, distX != distY) &&
               emitPoint(out, p2x - d2 * ox, p2y - d2 * oy, k, tol, distX != distY) &&
               (outgoingIsLine || emitPoint(out, p2x, p2y, PT_CORNER, tol, distX != distY));
    return (incomingIsLine || emitPoint(out, p1x, p1y, PT_CURVE_END, tol, distX != distY)) &&
           emitPoint(out, p1x + d1 * tx, p1y + d1 * ty, k, tol, distX != distY) &&
           emitPoint(out, p2x, p2y, k, tol, distX != distY);
}

LC_Path* LC_BPath::offsetStretch(int32_t distX, int32_t distY, OffsetSide toSide, int join,
                                 double* limit, StretchEnd startEnd, StretchEnd endEnd,
                                 int32_t from, int32_t to, bool* cleanClosed, bool* ok,
                                 MemPool* pool) {
    const bool side = toSide == OffsetSide::Right;
    *cleanClosed = true;
    *ok = true;
    const int32_t N = _number;
    if (N < 2 || !typ)
        return nullptr;
    const bool closed = isClosed();
    bool partial = true;
    if (!startOffsetStretch(*this, distX, distY, side, pool, &from, &to, &partial, ok))
        return nullptr;
    OffsetWorkArea area;
    LC_BPath* W = makeOffsetWorkPath<LC_BPath>(
        pool, N, &area, ok, [](void* mem, int32_t capacity, MemPool* work, bool* made) {
            return new (mem) LC_BPath(made, capacity, work);
        });
    if (!W)
        return nullptr;
    const int32_t tol = std::min(distX, distY);
    // Steps from an anchor to the next one, wrapping on a closed contour.
    auto advance = [&](int32_t i) {
        i = i + 1 == N ? 1 : i + 1;
        if (i < N && typ[i] == PT_CURVE)
            i += 2;
        if (i >= N)
            i = closed ? i - (N - 1) : N - 1;
        return i;
    };
    bool good = true;
    if (partial) {
        good = offsetEndPoint(distX, distY, toSide, startEnd, from, PT_START, closed, W);
        from = advance(from);
    }
    for (int32_t guard = 0; good && from != to && guard <= N; ++guard) {
        const int32_t V = from == 0 ? N - 1 : from;
        // The incoming segment ends at vin = V, the outgoing one starts at vout.
        const int32_t vout = closed && V == N - 1 ? 0 : V;
        from = advance(from);
        const double vx = x[V], vy = y[V];
        const bool inCurve = V >= 3 && typ[V - 1] == PT_CURVE;
        const bool outCurve = curveAt(vout);
        double tx, ty, ox, oy;
        if (inCurve) {
            double p[8];
            curvePoints(V - 3, p);
            bezierTangentAt(p, vx, vy, &tx, &ty, EndDirection::FromControlPolygon);
        } else {
            int32_t K = V - 1;
            for (int32_t g = 0; g < N; ++g) {
                if (K < 0)
                    K = closed ? N - 2 : 0;
                if (K == V || !near(x[K], y[K], vx, vy, 2) || (!closed && K == 0))
                    break;
                --K;
            }
            K = std::clamp(K, 0, N - 1);
            unitDirection(x[K], y[K], vx, vy, &tx, &ty);
        }
        if (outCurve) {
            double p[8];
            curvePoints(vout, p);
            bezierTangentAt(p, vx, vy, &ox, &oy, EndDirection::FromControlPolygon);
        } else {
            int32_t M = vout + 1;
            for (int32_t g = 0; g < N; ++g) {
                if (M >= N)
                    M = closed ? 1 : N - 1;
                if (M == vout || M == V || !near(x[M], y[M], vx, vy, 2) || (!closed && M == N - 1))
                    break;
                ++M;
            }
            M = std::clamp(M, 0, N - 1);
            unitDirection(vx, vy, x[M], y[M], &ox, &oy);
        }
        const int turn = offsetTurnClass(tx, ty, ox, oy);
        const double d1 = offsetDistanceFor(distX, distY, tx, ty),
                     d2 = offsetDistanceFor(distX, distY, ox, oy);
        double p1x, p1y, p2x, p2y;
        offsetAcross(vx, vy, tx, ty, d1, side, &p1x, &p1y);
        offsetAcross(vx, vy, ox, oy, d2, side, &p2x, &p2y);
        if (turn == 2) {
            // A smooth vertex: one point where both offsets meet, two where they part.
            if (inCurve && outCurve) {
                if (near(p1x, p1y, p2x, p2y, 3))
                    good = emitPoint(W, 0.5 * (p1x + p2x), 0.5 * (p1y + p2y), PT_CURVE_END, tol,
                                     distX != distY);
                else
                    good = emitPoint(W, p1x, p1y, PT_CORNER, tol, distX != distY) &&
                           emitPoint(W, p2x, p2y, PT_CORNER, tol, distX != distY);
            } else if (inCurve) {
                good = emitPoint(W, p1x, p1y, PT_CURVE_END, tol, distX != distY);
            } else if (outCurve) {
                good = emitPoint(W, p2x, p2y, PT_CORNER, tol, distX != distY);
            } else {
                good = emitPoint(W, 0.5 * (p1x + p2x), 0.5 * (p1y + p2y), PT_CORNER, tol,
                                 distX != distY);
            }
        } else if (turn == -2 || side == (turn == -1)) {
            if (distX != distY || turn == -2)
                *cleanClosed = false;
            good = joinOuterCorner(p1x, p1y, tx, ty, p2x, p2y, ox, oy, vx, vy, distX, distY, d1, d2,
                                   !inCurve, !outCurve, side, turn == -2 ? 0 : join, limit, W);
        } else {
            *cleanClosed = false;
            good = joinInnerCorner(p1x, p1y, tx, ty, p2x, p2y, ox, oy, distX, distY, d1, d2,
                                   !inCurve, !outCurve, side, partial, W);
        }
        if (good && outCurve)
            good = offsetCurveSegment(p2x, p2y, vout, distX, distY, side, W, cleanClosed);
    }
    if (!good || from != to) {
        *ok = false;
        return nullptr;
    }
    if (partial) {
        if (!offsetEndPoint(distX, distY, toSide, endEnd, to, kindAt(to), closed, W)) {
            *ok = false;
            return nullptr;
        }
    } else {
        if (W->_number > 0 && (!W->isClosed() || W->typ[W->_number - 1] == PT_CURVE)) {
            if (!emitPoint(W, W->x[0], W->y[0], W->typ[0], tol, distX != distY)) {
                *ok = false;
                return nullptr;
            }
        }
        if (W->_number > 0)
            W->typ[0] = PT_START;
        tidyOffsetClosing(W, tol, offsetDistancesOf(distX != distY));
        if (!W->isClosed())
            return nullptr;
    }
    return copyOffsetResult<LC_BPath>(pool, area, true, ok, [&](void* mem, bool* copied) {
        return new (mem) LC_BPath(*W, copied, pool, 0);
    });
}
