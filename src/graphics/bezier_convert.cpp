/*
 * Turns a contour of points tagged with kinds into cubic Bézier points, with bezierPathOfContour
 * running the stages on a private copy. Tangents come first, because the reclassification after
 * them reads both the tangents and the weights the spline solve leaves behind. convertToBezier
 * then solves each smooth run again, since kinds may have changed, merges close points and hands
 * the run to fitBezierRun. The result passes on as records in which a curved piece takes three:
 * tangent corner, handle ratio, end point. packBezierPoints expands these into handles, so the
 * record order is a contract between the two.
 */
#include "graphics/bezier_convert.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "geometry/tangent_spline.h"
#include "graphics/trace_mask.h"

namespace {

// For unit vectors this is the sine of the angle from a to b, so the small thresholds used with it
// are angles: 0.001 is about 0.06 degrees.
double cross(double ax, double ay, double bx, double by) {
    return ax * by - ay * bx;
}

// The kernel's turn test: the direction lies strictly between the two vectors.
bool consistent(double dx, double dy, double ux, double uy, double vx, double vy) {
    // biarcTest insists on returning its sines and cosines; only whether its sign is nonzero
    // counts here.
    double s1, s2, c1, c2;
    return biarcTest(dx, dy, ux, uy, vx, vy, &s1, &s2, &c1, &c2) != 0;
}

// Coincident points give the direction (1, 0) instead of a division by zero, so callers always get
// a unit vector.
void unitBetween(const OutlinePoint& a, const OutlinePoint& b, double& ux, double& uy) {
    const double dx = b.x - a.x, dy = b.y - a.y, l = std::hypot(dx, dy);
    ux = l > 0 ? dx / l : 1;
    uy = l > 0 ? dy / l : 0;
}

// Zero counts as positive, so an axis tangent built from this never becomes the zero vector.
double signOf(double v) {
    return v < 0 ? -1 : 1;
}

// The handle ratio of a piece from its conic parameter m; false outside the usable range.
bool ratioFromM(double m, double& ratio) {
    // At m = 1 the quotient below is 0/0, so a linear formula that gives 0.5 there takes over near
    // it.
    if (std::fabs(1 - m) < 0.01) {
        ratio = (1 - m) * 0.0625 + 0.5;
        return true;
    }
    // m = 0 gives 0.4142, which packBezierPoints scales by 4/3 to 0.5523, the usual handle of a
    // quarter circle. A NaN fails both range tests and ends in false.
    if (m >= -0.25 && m <= 12) {
        ratio = (std::sqrt(2 * (m + 1)) - (m + 1)) / (1 - m);
        return true;
    }
    return false;
}

// The corner where the tangents from P0 and P3 meet, set in c; false, with c's deviation at its
// worst, where they are about parallel.
bool meetTangents(double p0x, double p0y, double p3x, double p3y, double t0x, double t0y,
                  double t3x, double t3y, PieceControl& c) {
    // Returning here leaves corner unset, and writeRunPieces then writes a straight piece.
    // Failures after the corner is set also report 1000, but those make it halve the piece.
    const double d = cross(t0x, t0y, t3x, t3y);
    if (std::fabs(d) < 0.001) {
        c.deviation = 1000;
        return false;
    }
    // Solves P0 + t * T0 for the point on the line through P3 along T3; crossing both sides with
    // T3 removes the other unknown.
    const double t = cross(p3x - p0x, p3y - p0y, t3x, t3y) / d;
    c.corner = true;
    c.kx = p0x + t * t0x;
    c.ky = p0y + t * t0y;
    return true;
}

// input keeps the side found by classifyRunPoints and is what joinRunPoints decides by. output
// starts as its copy and may be raised to 2 by later passes; 2 there marks a boundary where one
// Bézier piece ends and the next begins.
struct WorkEntry {
    int16_t input = 1, output = 1;
    double x = 0, y = 0, tx = 0, ty = 0;
    bool axis = false; // the tangent was set to an axis
};

} // namespace

// Keeps in a the point that opens the pending run and solves once a closing point is reached.
// Kinds corner, smooth, smooth, corner at 0 to 3 give one solve over 0..3.
void computeSplineTangents(int32_t first, int32_t last, OutlinePoint* points) {
    int32_t a = first;
    for (int32_t i = first; i <= last; ++i) {
        const int32_t k = points[i].kind;
        if (k == TRACE_START) {
            a = i;
            continue;
        }
        if (k == TRACE_SMOOTH && i != last)
            continue;
        // A run needs at least one point strictly between its bounds; two neighbouring corners are
        // left with the tangents they came with.
        if (i - a > 1)
            splineTangentSolve(points, a, i, first, last);
        // The closing point also opens the next run, so neighbouring runs share it.
        if (k != TRACE_SMOOTH)
            a = i;
    }
}

// Retags points whose spans no biarc can bridge with the current tangents. The neighbours wrap
// around but step over first, as fits a contour whose last point repeats its first, so the kind of
// first is never changed. Kinds are changed in place, and later steps see what earlier ones wrote.
void classifySplinePoints(int32_t first, int32_t last, OutlinePoint* points) {
    for (int32_t i = first + 1; i <= last; ++i) {
        OutlinePoint& prev = points[i == first + 1 ? last : i - 1];
        OutlinePoint& cur = points[i];
        OutlinePoint& next = points[i == last ? first + 1 : i + 1];
        const int32_t e = prev.kind, f = cur.kind, g = next.kind;
        double cpx, cpy, cx, cy;
        unitBetween(prev, cur, cpx, cpy);
        unitBetween(cur, next, cx, cy);
        // Tells whether the span from prev to cur can be bridged; the pair rules further down act
        // when it cannot.
        const bool first1 = consistent(cpx, cpy, prev.tx, prev.ty, cur.tx, cur.ty);
        if (f == TRACE_SMOOTH && i != last && (e >= 13 && e <= 15) && (g >= 13 && g <= 15)) {
            // Second test: against the next tangent, or the corner's incoming tangent left in
            // the weights of prev and i.
            const bool toCorner = g == TRACE_CORNER;
            // The solve leaves the x of a corner's incoming tangent two records before the corner
            // and the y one before it. Seen from next, those are prev and cur.
            const double sx = toCorner ? prev.weight : next.tx;
            const double sy = toCorner ? cur.weight : next.ty;
            if (!first1 && !consistent(cx, cy, cur.tx, cur.ty, sx, sy)) {
                // prev, i, next become (0 keeps the kind).
                static const int16_t change[3][3][3] = {
                    {{0, 13, 0}, {0, 13, 15}, {0, 13, 13}},
                    {{15, 13, 13}, {15, 13, 15}, {15, 13, 13}},
                    {{13, 13, 0}, {13, 13, 15}, {13, 13, 13}},
                };
                // The outer index is the kind of prev, the middle one that of next. With prev 15
                // and next 14 the row is {13, 13, 15}, so all three kinds are rewritten.
                const int16_t* c = change[e - 13][g - 13];
                if (c[0])
                    prev.kind = c[0];
                cur.kind = c[1];
                if (c[2])
                    next.kind = c[2];
                // The triple is settled; the pair rules below would judge it by e, f and g, which
                // were read before the change.
                continue;
            }
        }
        if ((e == TRACE_CORNER || e == TRACE_TANGENT) && f == TRACE_SMOOTH) {
            if (!first1) {
                prev.kind = TRACE_CORNER;
                cur.kind = TRACE_TANGENT;
            }
        } else if (e == TRACE_SMOOTH) {
            if (f == TRACE_SMOOTH && !first1) {
                prev.kind = TRACE_TANGENT;
                cur.kind = TRACE_TANGENT;
            } else if (f == TRACE_CORNER) {
                // Here cur is the corner, so its incoming tangent sits in the weights of the
                // record before prev and of prev. For i = first + 1 prev is last, hence last - 1.
                const OutlinePoint& b2 = points[i - 2 >= first ? i - 2 : last - 1];
                if (!consistent(cpx, cpy, prev.tx, prev.ty, b2.weight, prev.weight)) {
                    prev.kind = TRACE_TANGENT;
                    cur.kind = TRACE_CORNER;
                }
            } else if (f == TRACE_TANGENT && !first1) {
                prev.kind = TRACE_TANGENT;
                cur.kind = TRACE_CORNER;
            }
        }
    }
}

// Gives 1 when the tangent lies strictly between the two chords and 2 otherwise. Chords (1, 0) and
// (0, 1) with tangent (0.707, 0.707) give crosses 0.707 and -0.707, hence 1. With both chords (1,
// 0) and tangent (0.6, 0.8) both are 0.8, hence 2: the curve crosses over at this point.
int32_t splineTurnSide(double inX, double inY, double outX, double outY, double tx, double ty) {
    const double a = cross(inX, inY, tx, ty), b = cross(outX, outY, tx, ty);
    if (std::fabs(a) < 0.002 || std::fabs(b) < 0.002 || (a > 0) == (b > 0))
        return 2;
    return 1;
}

// Looks for a place between two points where the curve runs along an axis. (f, g) is the unit
// chord and e its length. The result is -1 for an S-shaped or straight span, 0 for no join, 1 for
// a join at the second point, 2 for a new point at fraction q from the first, and 3 for both
// tangents snapped to axes.
int32_t bezierJoinPoint(double p0x, double p0y, double t0x, double t0y, double p1x, double p1y,
                        double t1x, double t1y, double e, double f, double g, JoinPoint& j) {
    j = JoinPoint{};
    // Tangents on the same side of the chord, or one along it, cannot belong to a single bend.
    if (cross(t0x, t0y, f, g) * cross(t1x, t1y, f, g) >= 0)
        return -1;
    // A cosine of 0.2 or less means a turn of about 78 degrees or more, close to a quarter turn or
    // beyond it.
    if (t0x * t1x + t0y * t1y <= 0.2) {
        const bool xAxis = std::fabs(t0x) >= std::fabs(t0y);
        const double along1 = xAxis ? t1x : t1y, across0 = xAxis ? t0y : t0x;
        const double chordAlong = xAxis ? f : g, chordAcross = xAxis ? g : f;
        // Snaps when the tangents nearly are axes already, or when the turn reaches past both
        // axes. Tangents (0.98, -0.2) and (-0.2, 0.98) over the chord (0.707, 0.707) make both
        // products negative and become (1, 0) and (0, 1).
        if (std::fabs(along1) + std::fabs(across0) < 0.02 ||
            !(across0 * chordAcross > 0 || along1 * chordAlong > 0)) {
            if (xAxis) {
                j.t0x = signOf(t0x);
                j.t1y = signOf(t1y);
            } else {
                j.t0y = signOf(t0y);
                j.t1x = signOf(t1x);
            }
            return 3;
        }
    }
    if (std::fabs(t1x) < 0.001 || std::fabs(t1y) < 0.001) {
        j.x = p1x;
        j.y = p1y;
        // The sign comes from the chord and not from the tangent, so the snapped tangent points
        // the way the span travels.
        if (std::fabs(t1x) >= 0.001)
            j.tx = signOf(f);
        else
            j.ty = signOf(g);
        j.q = 1;
        return 1;
    }
    // Opposite x signs mean that x turns back within the span. This is tested before the y case,
    // so a span that reverses in both gets the vertical tangent.
    if ((t0x > 0) != (t1x > 0) && t0x != 0 && t1x != 0) {
        // Vertical tangent between the points.
        if ((t0x > 0) != (f > 0) || f == 0) {
            // With tangents (-0.6, 0.8) and (0.6, 0.8), chord (0, 1) and e = 10, q is 0.36 / 0.72
            // = 0.5, and the join lies 1.5 left of the first point and halfway up.
            j.q = (f - t1x) * t0x / ((t0x - f) * (t0x - t1x));
            j.x = p0x + 0.5 * t0x * j.q * e;
            j.y = p0y + (p1y - p0y) * j.q;
        } else {
            // The chord leaves the same way as the first tangent, so the formula is mirrored and
            // works back from the second point; q is turned round afterwards to count from the
            // first.
            const double q = (f - t0x) * t1x / ((t1x - f) * (t1x - t0x));
            j.x = p1x - 0.5 * t1x * q * e;
            j.y = p1y - (p1y - p0y) * q;
            j.q = 1 - q;
        }
        j.ty = signOf(g);
        return 2;
    }
    if ((t0y > 0) != (t1y > 0) && t0y != 0 && t1y != 0) {
        // Horizontal tangent between the points.
        if ((t0y > 0) != (g > 0) || g == 0) {
            j.q = (g - t1y) * t0y / ((t0y - g) * (t0y - t1y));
            j.x = p0x + (p1x - p0x) * j.q;
            j.y = p0y + 0.5 * t0y * j.q * e;
        } else {
            const double q = (g - t0y) * t1y / ((t1y - g) * (t1y - t0y));
            j.x = p1x - (p1x - p0x) * q;
            j.y = p1y - 0.5 * t1y * q * e;
            j.q = 1 - q;
        }
        j.tx = signOf(f);
        return 2;
    }
    // The turn stays within one quadrant, so the points need nothing between them.
    return 0;
}

// Handles of a piece with no inner point, from its end tangents alone. The result has no corner,
// which makes a straight piece, when the points coincide, the tangents do not lie on opposite
// sides of the chord, or they are nearly parallel.
PieceControl singleArcControl(double p0x, double p0y, double p3x, double p3y, double t0x,
                              double t0y, double t3x, double t3y) {
    PieceControl c;
    const double dx = p3x - p0x, dy = p3y - p0y, l = std::hypot(dx, dy);
    if (l <= 0)
        return c;
    const double ux = dx / l, uy = dy / l;
    const double a = cross(ux, uy, t3x, t3y), b = cross(ux, uy, t0x, t0y);
    if (std::fabs(a) + std::fabs(b) < 0.001 || a * b >= 0)
        return c;
    const double d = cross(t0x, t0y, t3x, t3y);
    if (std::fabs(d) < 0.001)
        return c;
    const double t = cross(dx, dy, t3x, t3y) / d;
    c.corner = true;
    c.kx = p0x + t * t0x;
    c.ky = p0y + t * t0y;
    // x is one plus the cosine of the turn, which makes this ratioFromM with m equal to that
    // cosine. A quarter turn has x = 1 and ratio 0.4142, a 60 degree turn x = 1.5 and 0.4641. Near
    // x = 2 the quotient tends to 0/0, and the line replacing it reaches 0.5.
    const double x = 1 + t0x * t3x + t0y * t3y;
    c.ratio = x > 1.99 ? 0.06266 * x + 0.37468 : (std::sqrt(2 * x) - x) / (2 - x);
    return c;
}

// Fits the conic that touches both end tangents and passes through the middle point, then takes
// the handle ratio from it.
PieceControl twoTangentControl(double p0x, double p0y, double mx, double my, double p3x, double p3y,
                               double t0x, double t0y, double t3x, double t3y) {
    PieceControl c;
    if (!meetTangents(p0x, p0y, p3x, p3y, t0x, t0y, t3x, t3y, c))
        return c;
    const double ax = c.kx - p0x, ay = c.ky - p0y, bx = c.kx - p3x, by = c.ky - p3y;
    // The origin is the fourth corner of the parallelogram on P0, K and P3. In the axes K - P0 and
    // K - P3, P0 is (0, 1), P3 is (1, 0) and K is (1, 1), whatever the shape of the piece.
    const double qx = mx - (p0x + p3x - c.kx), qy = my - (p0y + p3y - c.ky);
    const double det = cross(ax, ay, bx, by);
    if (det == 0) {
        c.deviation = 1000;
        return c;
    }
    const double a = cross(qx, qy, bx, by) / det, b = cross(ax, ay, qx, qy) / det;
    // u equals -(1 - a)(1 - b), so it is zero when the middle point lies on an end tangent. A
    // point at a = b = 0.75 gives u = -0.0625 and m = 1, hence a ratio of 0.5, the parabola.
    const double u = a + b - a * b - 1;
    if (u == 0 || !ratioFromM((1 - a * a - b * b) / (2 * u), c.ratio))
        c.deviation = 1000;
    return c;
}

// Same conic as in twoTangentControl, but one m is shared by all inner points and the misfit is
// reported. The two axes are swapped here, which changes nothing because the equation is symmetric
// in a and b. xs and ys include both end points.
PieceControl fitPieceDeviation(const double* xs, const double* ys, int32_t k, double t0x,
                               double t0y, double t3x, double t3y) {
    PieceControl c;
    const double p0x = xs[0], p0y = ys[0], p3x = xs[k - 1], p3y = ys[k - 1];
    if (!meetTangents(p0x, p0y, p3x, p3y, t0x, t0y, t3x, t3y, c))
        return c;
    const double ax = c.kx - p3x, ay = c.ky - p3y, bx = c.kx - p0x, by = c.ky - p0y;
    const double dx0 = p0x + p3x - c.kx, dy0 = p0y + p3y - c.ky;
    const double det = cross(ax, ay, bx, by);
    if (det == 0) {
        c.deviation = 1000;
        return c;
    }
    std::vector<double> L, H;
    try {
        L.resize(size_t(k));
        H.resize(size_t(k));
    } catch (const std::bad_alloc&) {
        c.deviation = 1000;
        return c;
    }
    double sumL = 0, sumH = 0;
    for (int32_t j = 1; j + 1 < k; ++j) {
        const double qx = xs[j] - dx0, qy = ys[j] - dy0;
        const double a = cross(qx, qy, bx, by) / det, b = cross(ax, ay, qx, qy) / det;
        L[size_t(j)] = 1 - a * a - b * b;
        H[size_t(j)] = a + b - a * b - 1;
        sumL += L[size_t(j)];
        sumH += H[size_t(j)];
    }
    if (sumH == 0) {
        c.deviation = 1000;
        return c;
    }
    // Dividing the sums makes the residuals L - 2mH add up to zero over the inner points.
    const double m = sumL / (2 * sumH);
    if (!ratioFromM(m, c.ratio)) {
        c.deviation = 1000;
        return c;
    }
    double worst = 0;
    for (int32_t j = 1; j + 1 < k; ++j)
        worst = std::max(worst, std::fabs(L[size_t(j)] - 2 * m * H[size_t(j)]));
    // The residual has no unit; multiplying by the x plus y extent of the chord makes a long piece
    // answer for the same residual more strictly than a short one.
    c.deviation = (std::fabs(p3x - p0x) + std::fabs(p3y - p0y)) * worst;
    return c;
}

namespace {

// The run's points as work entries, each with the side its spline turns to (2: an end).
void classifyRunPoints(int32_t n, const OutlinePoint* pts, std::vector<WorkEntry>& in) {
    for (int32_t k = 0; k < n; ++k) {
        WorkEntry& w = in[size_t(k)];
        w.x = pts[k].x;
        w.y = pts[k].y;
        w.tx = pts[k].tx;
        w.ty = pts[k].ty;
        // An end has a chord on one side only, so no side can be computed for it.
        if (k == 0 || k == n - 1) {
            w.input = 2;
        } else {
            double ix, iy, ox, oy;
            unitBetween(pts[k - 1], pts[k], ix, iy);
            unitBetween(pts[k], pts[k + 1], ox, oy);
            w.input = int16_t(splineTurnSide(ix, iy, ox, oy, w.tx, w.ty));
        }
        w.output = w.input;
    }
}

// The entry made an end whose tangent is the axis (tx, ty) the join point gave.
void endOnAxis(WorkEntry& w, double tx, double ty) {
    w.output = 2;
    w.tx = tx;
    w.ty = ty;
    w.axis = true;
}

// The entries with the join points between neighbours that turn differently: a join may
// replace an entry, fall between two or make both boundaries with axis tangents.
void joinRunPoints(int32_t n, const OutlinePoint* pts, const std::vector<WorkEntry>& in,
                   std::vector<WorkEntry>& out) {
    // The start is a boundary whatever its class. Each later step appends to out but reads its
    // neighbours from in, so joins already placed do not affect the classes being compared.
    out.push_back(in[0]);
    out.back().output = 2;
    for (int32_t k = 1; k < n; ++k) {
        const WorkEntry& a = in[size_t(k - 1)];
        WorkEntry b = in[size_t(k)];
        if (a.input == 2 && b.input == 2) {
            out.push_back(b);
            continue;
        }
        double fx, gy;
        unitBetween(pts[k - 1], pts[k], fx, gy);
        const double e = std::hypot(b.x - a.x, b.y - a.y);
        JoinPoint j;
        switch (bezierJoinPoint(a.x, a.y, a.tx, a.ty, b.x, b.y, b.tx, b.ty, e, fx, gy, j)) {
        case -1:
            out.back().output = 2;
            b.output = 2;
            out.push_back(b);
            break;
        case 3:
            endOnAxis(out.back(), j.t0x, j.t0y);
            endOnAxis(b, j.t1x, j.t1y);
            out.push_back(b);
            break;
        case 2: {
            WorkEntry x;
            x.input = 2;
            x.x = j.x;
            x.y = j.y;
            endOnAxis(x, j.tx, j.ty);
            // A join within a tenth of the span from an existing entry takes its place, which
            // avoids tiny pieces. The first entry is kept even then, since the run must start
            // there.
            if (j.q < 0.1 && out.size() > 1)
                out.back() = x;
            else
                out.push_back(x);
            // Beyond 0.9 the join stands in for b. If b was the last point, closeRun puts the end
            // position right afterwards.
            if (j.q < 0.9)
                out.push_back(b);
            break;
        }
        case 1:
            endOnAxis(b, j.tx, j.ty);
            out.push_back(b);
            break;
        default:
            out.push_back(b);
            break;
        }
    }
    // writeRunPieces searches for the next boundary without a bounds check and relies on this one
    // to stop.
    out.back().output = 2;
}

// No piece turns by more than a quarter: between two boundaries with parallel axis tangents
// the entry most across the earlier tangent becomes a boundary too.
void splitQuarterTurns(std::vector<WorkEntry>& out) {
    int32_t lastAxis = -1;
    for (int32_t i = 0; i < int32_t(out.size()); ++i) {
        // Boundaries whose tangent was not set to an axis are passed over, so they may lie between
        // the pair compared below.
        if (out[size_t(i)].output != 2 || !out[size_t(i)].axis)
            continue;
        if (lastAxis >= 0 && i - lastAxis > 1) {
            const WorkEntry& p = out[size_t(lastAxis)];
            const WorkEntry& q = out[size_t(i)];
            if ((p.tx != 0) == (q.tx != 0)) {
                int32_t best = -1;
                // Starts above any cosine, so the first entry tested is taken.
                double bestDot = 2;
                for (int32_t m = lastAxis + 1; m < i; ++m) {
                    const double d = std::fabs(out[size_t(m)].tx * p.tx + out[size_t(m)].ty * p.ty);
                    if (d < bestDot) {
                        bestDot = d;
                        best = m;
                    }
                }
                if (best >= 0)
                    out[size_t(best)].output = 2;
            }
        }
        lastAxis = i;
    }
}

// The run's ends: an open run keeps its end points; a closed one joins them, the end on an axis
// giving its tangent (parallel ends) or taking the other's point.
void closeRun(std::vector<WorkEntry>& out, const OutlinePoint* pts, int32_t n) {
    // Runs before the pieces are written because a join may have replaced the last entry and moved
    // it off the end point.
    WorkEntry& f = out.front();
    WorkEntry& l = out.back();
    const OutlinePoint& pf = pts[0];
    const OutlinePoint& pl = pts[n - 1];
    if (pf.x != pl.x || pf.y != pl.y) {
        f.x = pf.x;
        f.y = pf.y;
        l.x = pl.x;
        l.y = pl.y;
    } else {
        auto onAxis = [](const WorkEntry& w) {
            return std::fabs(w.tx) < 1e-12 || std::fabs(w.ty) < 1e-12;
        };
        const bool parallel = std::fabs(cross(f.tx, f.ty, l.tx, l.ty)) < 0.005;
        WorkEntry* from = onAxis(f) ? &f : onAxis(l) ? &l : nullptr;
        if (from) {
            WorkEntry* to = from == &f ? &l : &f;
            // Parallel tangents mean the curve passes smoothly through the seam, so both ends must
            // share point and tangent. Otherwise the seam is a corner: each end keeps its tangent
            // and only the position is joined.
            if (parallel) {
                to->x = from->x;
                to->y = from->y;
                to->tx = from->tx;
                to->ty = from->ty;
            } else {
                from->x = to->x;
                from->y = to->y;
            }
        }
    }
}

// The pieces between boundaries as records (a corner and its ratio where the piece needs one;
// a piece deviating beyond the limit is halved); written: the records after the first. 0, or
// 3 when the records are full.
int32_t writeRunPieces(std::vector<WorkEntry>& out, double limit, BezierRecord* records,
                       int32_t capacity, int32_t& written) {
    // Only the position is set: this record is the one the caller already wrote for the point
    // before the run, and its kind must survive.
    records[0].x = out[0].x;
    records[0].y = out[0].y;
    auto put = [&](double x, double y, int16_t kind) {
        if (written + 1 >= capacity)
            return false;
        ++written;
        records[written] = BezierRecord{x, y, kind};
        return true;
    };
    int32_t start = 0;
    while (start + 1 < int32_t(out.size())) {
        int32_t end = start + 1;
        while (out[size_t(end)].output != 2)
            ++end;
        const WorkEntry& p0 = out[size_t(start)];
        const WorkEntry& p3 = out[size_t(end)];
        const int32_t k = end - start + 1;
        PieceControl c;
        // One inner point determines the conic exactly; with more, a common fit is needed and its
        // deviation can ask for a split.
        if (k == 2) {
            c = singleArcControl(p0.x, p0.y, p3.x, p3.y, p0.tx, p0.ty, p3.tx, p3.ty);
        } else if (k == 3) {
            const WorkEntry& m = out[size_t(start + 1)];
            c = twoTangentControl(p0.x, p0.y, m.x, m.y, p3.x, p3.y, p0.tx, p0.ty, p3.tx, p3.ty);
        } else {
            std::vector<double> xs, ys;
            for (int32_t i = start; i <= end; ++i) {
                xs.push_back(out[size_t(i)].x);
                ys.push_back(out[size_t(i)].y);
            }
            c = fitPieceDeviation(xs.data(), ys.data(), k, p0.tx, p0.ty, p3.tx, p3.ty);
        }
        if (c.corner && c.deviation > limit) {
            // The index lies strictly inside the piece once it has an inner point: with four
            // entries it is start + 1. Each split therefore shortens the piece, and start stays
            // put so that the first half is tried next.
            out[size_t(start + (end - start) / 2)].output = 2;
            continue; // the first half again
        }
        if (c.corner) {
            // The ratio travels in the x of its own record, between the corner and the end point.
            if (!put(c.kx, c.ky, TRACE_CORNER) || !put(c.ratio, 0, TRACE_SMOOTH))
                return 3;
        }
        if (!put(p3.x, p3.y, TRACE_TANGENT))
            return 3;
        start = end;
    }
    return 0;
}

} // namespace

// Fits one run; outCount includes the shared first record and is set only on success. Results are
// 0, 3 when the records are full and 4 when memory runs out.
int32_t fitBezierRun(int32_t n, const OutlinePoint* pts, int32_t& outCount, BezierRecord* records,
                     int32_t capacity, int32_t limitFlag) {
    const double limit = limitFlag == 1 ? 500 : 100;
    std::vector<WorkEntry> in, out;
    try {
        in.resize(size_t(n));
        // joinRunPoints adds at most two entries per step, 2n - 1 in total, so its appends never
        // reallocate outside this try.
        out.reserve(size_t(n) * 2 + 2);
    } catch (const std::bad_alloc&) {
        return 4;
    }
    classifyRunPoints(n, pts, in);
    joinRunPoints(n, pts, in, out);
    splitQuarterTurns(out);
    closeRun(out, pts, n);
    int32_t written = 0;
    if (const int32_t full = writeRunPieces(out, limit, records, capacity, written))
        return full;
    outCount = written + 1;
    return 0;
}

// last is read and written: it drops by one for each point merged away. lastRecord is the index of
// the latest record, -1 before the first. Returns 1 for a bad range, 3 for full records, or the
// failure of fitBezierRun.
int32_t convertToBezier(int32_t count, int32_t first, int32_t& last, int32_t limitFlag,
                        OutlinePoint* pts, BezierRecord* records, int32_t capacity,
                        int32_t& lastRecord) {
    if (last < first || last > count || first < 0)
        return 1;
    int32_t i = first;
    while (i <= last) {
        if (pts[i].kind != TRACE_SMOOTH || i == last) {
            // A smooth point with nothing after it has no run to belong to and ends as a corner.
            if (pts[i].kind == TRACE_SMOOTH)
                pts[i].kind = TRACE_CORNER;
            ++lastRecord;
            if (lastRecord >= capacity)
                return 3;
            records[lastRecord] =
                BezierRecord{pts[i].x, pts[i].y, int16_t(pts[i].kind == TRACE_START ? 12 : 15)};
            ++i;
            continue;
        }
        // A smooth run from the point before it to the first point of another kind.
        const int32_t before = std::max(first, i - 1);
        int32_t end = i;
        while (end < last && pts[end].kind == TRACE_SMOOTH)
            ++end;
        // A start point belongs to the next contour part, so the run ends on the smooth point
        // before it.
        if (pts[end].kind == TRACE_START)
            --end;
        splineTangentSolve(pts, before, end, first, last);
        bool shrank = false;
        // Merges neighbours closer than 4 units. j stays put after a merge so that the new point
        // is measured again: x positions 0, 10, 12, 30 become 0, 11, 30.
        for (int32_t j = before; j < end;) {
            const double d = std::hypot(pts[j + 1].x - pts[j].x, pts[j + 1].y - pts[j].y);
            if (d >= 4) {
                ++j;
                continue;
            }
            // The end point wins over its neighbour with position and kind, inner pairs meet
            // halfway, and the run's first point keeps its place while its neighbour is dropped.
            if (j == end - 1) {
                pts[j].kind = pts[end].kind;
                pts[j].x = pts[end].x;
                pts[j].y = pts[end].y;
            } else if (j != before) {
                pts[j].x = 0.5 * (pts[j].x + pts[j + 1].x);
                pts[j].y = 0.5 * (pts[j].y + pts[j + 1].y);
            }
            std::copy(pts + j + 2, pts + last + 1, pts + j + 1);
            --last;
            --end;
            shrank = true;
        }
        if (end - before > 1) {
            // Merging changed the chords, so the earlier tangents no longer fit the points.
            if (shrank)
                splineTangentSolve(pts, before, end, first, last);
            // The solve leaves a corner's incoming tangent in the two weights before it;
            // fitBezierRun reads tx and ty only, so it is moved there.
            if (pts[end].kind == TRACE_CORNER && end - 2 >= first) {
                pts[end].tx = pts[end - 2].weight;
                pts[end].ty = pts[end - 1].weight;
            }
            // Happens when the contour opens with a smooth run: no earlier step has written the
            // record that the run shares as its first.
            if (lastRecord < 0) {
                lastRecord = 0;
                records[0] = BezierRecord{pts[before].x, pts[before].y, 12};
            }
            int32_t outCount = 0;
            const int32_t rc = fitBezierRun(end - before + 1, pts + before, outCount,
                                            records + lastRecord, capacity - lastRecord, limitFlag);
            if (rc)
                return rc;
            // The first record of the run was counted already.
            lastRecord += outCount - 1;
        } else {
            // Merging left no inner point, so the run shrinks to a straight piece to its end.
            ++lastRecord;
            if (lastRecord >= capacity)
                return 3;
            records[lastRecord] = BezierRecord{pts[end].x, pts[end].y,
                                               int16_t(pts[end].kind == TRACE_START ? 12 : 15)};
        }
        if (lastRecord >= capacity)
            return 3;
        // The end point was written as the run's last record; end was lowered along with last, so
        // it still points at it.
        i = end + 1;
    }
    return 0;
}

// Expands records into points: a lone end record becomes a line end, a corner triple two handles
// and an end. Returns 1 when the records break that pattern and 4 when memory runs out.
int32_t packBezierPoints(int32_t recordCount, const BezierRecord* records,
                         std::vector<BezierPoint>& out) {
    try {
        out.clear();
        out.reserve(size_t(recordCount) * 2);
        for (int32_t i = 0; i < recordCount; ++i) {
            const BezierRecord& r = records[i];
            if (r.kind == TRACE_START) {
                out.push_back({r.x, r.y, TRACE_START});
            } else if (r.kind == TRACE_TANGENT) {
                out.push_back({r.x, r.y, TRACE_CORNER});
            } else if (r.kind == TRACE_CORNER) {
                // A curve also needs a point already in out to start from.
                if (i + 2 >= recordCount || records[i + 1].kind != TRACE_SMOOTH ||
                    records[i + 2].kind != TRACE_TANGENT || out.empty())
                    return 1;
                const BezierPoint p0 = out.back();
                // From (0, 0) to (100, 100) with corner (100, 0) and ratio 0.4142, r4 is 0.5523
                // and the handles fall at about (55.2, 0) and (100, 44.8).
                const double r4 = records[i + 1].x * 4 / 3;
                const BezierRecord& p3 = records[i + 2];
                // A piece no more than 2 units wide or high is written as a straight line.
                if (std::fabs(p0.x - p3.x) > 2 && std::fabs(p0.y - p3.y) > 2) {
                    out.push_back(
                        {p0.x + (r.x - p0.x) * r4, p0.y + (r.y - p0.y) * r4, TRACE_SMOOTH});
                    out.push_back(
                        {p3.x + (r.x - p3.x) * r4, p3.y + (r.y - p3.y) * r4, TRACE_SMOOTH});
                    out.push_back({p3.x, p3.y, TRACE_TANGENT});
                } else {
                    out.push_back({p3.x, p3.y, TRACE_CORNER});
                }
                // Skips the ratio and end records consumed with the corner.
                i += 2;
            } else {
                return 1;
            }
        }
    } catch (const std::bad_alloc&) {
        return 4;
    }
    return 0;
}

int32_t bezierPathOfContour(const OutlinePoint* points, int32_t count,
                            std::vector<BezierPoint>& out) {
    if (count < 2)
        return 1;
    std::vector<OutlinePoint> pts;
    std::vector<BezierRecord> records;
    try {
        // The stages rewrite kinds and tangents and merge points, so they work on a copy and the
        // caller's contour stays as it was.
        pts.assign(points, points + count);
        records.resize(size_t(count) * 4);
    } catch (const std::bad_alloc&) {
        return 4;
    }
    int32_t last = count - 1;
    computeSplineTangents(0, last, pts.data());
    classifySplinePoints(0, last, pts.data());
    int32_t lastRecord = -1;
    const int32_t rc = convertToBezier(count, 0, last, 0, pts.data(), records.data(),
                                       int32_t(records.size()), lastRecord);
    if (rc)
        return rc;
    return packBezierPoints(lastRecord + 1, records.data(), out);
}
