#include "geometry/bezier_point.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "geometry/bezier_segment.h"
#include "geometry/curve_memo.h"
#include "geometry/geo_predicates.h"
#include "geometry/geometry_helpers.h"
#include "geometry/kernel_helpers.h"
#include "geometry/thread_scratch.h"

namespace {

// Halving stops here at the latest; pieces are flat (40 units) long before.
constexpr int kNearestMaxDepth = 80;

[[gnu::always_inline]] inline bool inBox(const double* p, double qx, double qy, double grow) {
    double b[4];
    controlPolygonBounds(p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], &b[0], &b[1], &b[2],
                         &b[3]);
    return qx >= b[0] - grow && qx <= b[2] + grow && qy >= b[1] - grow && qy <= b[3] + grow;
}

double nearestParam(const double* p, double qx, double qy, bool allowFlat, int depth) {
    if (isNearPoint(qx, qy, p[0], p[1], 1))
        return 0;
    if (isNearPoint(qx, qy, p[6], p[7], 1))
        return 1;
    if (depth >= kNearestMaxDepth || isCubicFlat(p)) {
        if (!allowFlat || isNearPoint(p[0], p[1], p[6], p[7], 1))
            return 0;
        return std::hypot(qx - p[0], qy - p[1]) / std::hypot(p[6] - p[0], p[7] - p[1]);
    }
    const BezierHalves h = halvedBezier(p);
    const double mx = h.l[6], my = h.l[7];
    if (isNearPoint(qx, qy, mx, my, 1))
        return 0.5;
    const bool inL = inBox(h.l, qx, qy, 0.01), inR = inBox(h.r, qx, qy, 0.01);
    auto left = [&] { return 0.5 * nearestParam(h.l, qx, qy, allowFlat, depth + 1); };
    auto right = [&] { return 0.5 + 0.5 * nearestParam(h.r, qx, qy, allowFlat, depth + 1); };
    if (inL && inR)
        return 0.5;
    if (inL)
        return left();
    if (inR)
        return right();
    const bool fL = footWithinSegment(p[0], p[1], mx, my, qx, qy);
    const bool fR = footWithinSegment(p[6], p[7], mx, my, qx, qy);
    if (fL != fR)
        return fL ? left() : right();
    const double dL = squaredDistance(qx, qy, (p[0] + mx) / 2, (p[1] + my) / 2);
    const double dR = squaredDistance(qx, qy, (p[6] + mx) / 2, (p[7] + my) / 2);
    if (dR > dL)
        return left();
    if (dL > dR)
        return right();
    return 0.5;
}

double paramAtLength(const double* p, double length, double tol, int depth) {
    if (tol > length)
        return 0;
    if (isNearPoint(p[0], p[1], p[6], p[7], 2 * tol) || depth >= kNearestMaxDepth)
        return 0.5;
    const BezierHalves h = halvedBezier(p);
    const double w = bezierLength(h.l[0], h.l[1], h.l[2], h.l[3], h.l[4], h.l[5], h.l[6], h.l[7]);
    if (length - tol < w && w < length + tol)
        return 0.5;
    if (length < w)
        return 0.5 * paramAtLength(h.l, length, tol, depth + 1);
    return 0.5 + 0.5 * paramAtLength(h.r, length - w, tol, depth + 1);
}

// The small steps of the nearest-point search are inline: it asks them millions of times.
[[gnu::always_inline]] inline void pointAt(const double* p, double t, double* x, double* y) {
    const double u = 1 - t;
    const double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, e = t * t * t;
    *x = a * p[0] + b * p[2] + c * p[4] + e * p[6];
    *y = a * p[1] + b * p[3] + c * p[5] + e * p[7];
}

[[gnu::always_inline]] inline double boxDistSq(const double* p, double qx, double qy) {
    double b[4];
    controlPolygonBounds(p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], &b[0], &b[1], &b[2],
                         &b[3]);
    const double dx = std::max({b[0] - qx, 0.0, qx - b[2]});
    const double dy = std::max({b[1] - qy, 0.0, qy - b[3]});
    return dx * dx + dy * dy;
}

// A piece whose control points lie within this of its chord lies within it of the chord, and
// the chord within it of the piece (the piece runs from one end of the chord to the other).
constexpr double kChordSlack = 0.25;

[[gnu::always_inline]] inline double segmentDistSq(double ax, double ay, double bx, double by,
                                                   double qx, double qy) {
    const double vx = bx - ax, vy = by - ay, l2 = vx * vx + vy * vy;
    double s = l2 > 0 ? ((qx - ax) * vx + (qy - ay) * vy) / l2 : 0;
    s = std::clamp(s, 0.0, 1.0);
    return squaredDistance(qx, qy, ax + s * vx, ay + s * vy);
}

bool hugsChord(const double* p) {
    const double e2 = kChordSlack * kChordSlack;
    // Most pieces the search halves do not hug their chords. A control point whose distance
    // from the chord's line (cross product, no division) exceeds twice the slack lies farther
    // than the slack from the chord however either distance rounds (coordinates stay within
    // the 32-bit grid, where rounding moves them by far less than a unit), so the answer is
    // the one the segment distances give.
    const double vx = p[6] - p[0], vy = p[7] - p[1], far = 4 * e2 * (vx * vx + vy * vy);
    auto offLine = [&](double cx, double cy) {
        const double c = (cx - p[0]) * vy - (cy - p[1]) * vx;
        return c * c > far;
    };
    if (offLine(p[2], p[3]))
        return false;
    if (!(segmentDistSq(p[0], p[1], p[6], p[7], p[2], p[3]) <= e2))
        return false;
    if (offLine(p[4], p[5]))
        return false;
    return segmentDistSq(p[0], p[1], p[6], p[7], p[4], p[5]) <= e2;
}

// Where the Newton steps start: t within [0, 1], 0 when it is not finite.
[[gnu::always_inline]] inline double startParam(double t) {
    return std::isfinite(t) ? std::clamp(t, 0.0, 1.0) : 0.0;
}

// bezierRefineNearestParam from t = startParam(t) and its curve point (x, y) = pointAt(t);
// *d2 receives the squared distance of the answer. The offsets of a step's point from Q are
// those the next step's derivative needs: the same products in the same order as the curve's
// polynomial, so they are taken as they are instead of being worked out again.
double refineNearest(const double* p, double qx, double qy, double t, double x, double y,
                     double* d2) {
    double ex = x - qx, ey = y - qy;
    double dt = ex * ex + ey * ey;
    for (int k = 0; k < 8; ++k) {
        const double u = 1 - t;
        double d1[2], dd[2];
        for (int i = 0; i < 2; ++i) {
            const double p0 = p[i], p1 = p[2 + i], p2 = p[4 + i], p3 = p[6 + i];
            d1[i] = 3 * (u * u * (p1 - p0) + 2 * u * t * (p2 - p1) + t * t * (p3 - p2));
            dd[i] = 6 * (u * (p2 - 2 * p1 + p0) + t * (p3 - 2 * p2 + p1));
        }
        const double g = ex * d1[0] + ey * d1[1];
        const double h = d1[0] * d1[0] + d1[1] * d1[1] + ex * dd[0] + ey * dd[1];
        if (!(h > 0))
            break;
        // A step that leads farther from Q (past a bend, towards another part of the curve) is
        // shortened; one that cannot be made to lead nearer ends the search.
        double step = g / h, next = t, dn = dt, nx = x, ny = y;
        for (int tries = 0; tries < 4; ++tries, step /= 2) {
            next = std::clamp(t - step, 0.0, 1.0);
            pointAt(p, next, &nx, &ny);
            dn = squaredDistance(qx, qy, nx, ny);
            if (dn <= dt)
                break;
        }
        if (dn > dt)
            break;
        const bool done = std::fabs(next - t) < 1e-12;
        t = next;
        dt = dn;
        ex = nx - qx;
        ey = ny - qy;
        if (done)
            break;
    }
    *d2 = dt;
    return t;
}

// The nearest curve point found so far: its squared distance and parameter, and a squared
// distance that bounds the answer from above without being a curve point's (see below).
struct Nearest {
    double d2, t, bound;
    int budget; // pieces still to be looked at
};

constexpr int kSamples = 8;

// pointAt's four weights at t = k / kSamples. Every one is a short binary fraction, so the
// products come out exact and the table holds the very doubles pointAt works out.
struct SampleWeights {
    double w[kSamples + 1][4];
};
constexpr SampleWeights makeSampleWeights() {
    SampleWeights s{};
    for (int k = 0; k <= kSamples; ++k) {
        const double t = double(k) / kSamples, u = 1 - t;
        s.w[k][0] = u * u * u;
        s.w[k][1] = 3 * u * u * t;
        s.w[k][2] = 3 * u * t * t;
        s.w[k][3] = t * t * t;
    }
    return s;
}
constexpr SampleWeights kSampleWeights = makeSampleWeights();

// Nearest point of a piece over [t0, t1] of the curve, measured on the piece itself: Newton
// steps from the chord's foot and from each sample nearer than its neighbours. When the piece
// hugs its chord, the chord's distance plus the slack bounds the answer; false when no point
// found lies within that bound (the steps crawl where the curve's speed nearly vanishes, near
// an end whose control point lies on it), so that the piece is halved again.
bool nearestOnPiece(const double* p, double t0, double t1, double qx, double qy, Nearest* best,
                    bool hugs) {
    double d[kSamples + 1], xs[kSamples + 1], ys[kSamples + 1];
    for (int k = 0; k <= kSamples; ++k) {
        const double* w = kSampleWeights.w[k];
        xs[k] = w[0] * p[0] + w[1] * p[2] + w[2] * p[4] + w[3] * p[6];
        ys[k] = w[0] * p[1] + w[1] * p[3] + w[2] * p[5] + w[3] * p[7];
        d[k] = squaredDistance(qx, qy, xs[k], ys[k]);
    }
    double found = HUGE_VAL;
    auto take = [&](double s, double value) {
        found = std::min(found, value);
        if (value < best->d2) {
            best->d2 = value;
            best->t = t0 + s * (t1 - t0);
        }
    };
    // The polish measures its answer's distance itself, and starts from a sample's point as
    // it is already measured.
    auto polish = [&](double s, double x, double y) {
        double value;
        s = refineNearest(p, qx, qy, s, x, y, &value);
        take(s, value);
    };
    const double vx = p[6] - p[0], vy = p[7] - p[1], l2 = vx * vx + vy * vy;
    if (l2 > 0) {
        const double s = startParam(((qx - p[0]) * vx + (qy - p[1]) * vy) / l2);
        double x, y;
        pointAt(p, s, &x, &y);
        polish(s, x, y);
    }
    for (int k = 0; k <= kSamples; ++k) {
        if ((k == 0 || d[k - 1] >= d[k]) && (k == kSamples || d[k + 1] >= d[k])) {
            take(double(k) / kSamples, d[k]);
            polish(double(k) / kSamples, xs[k], ys[k]);
        }
    }
    if (!hugs)
        return true;
    const double bound = std::sqrt(segmentDistSq(p[0], p[1], p[6], p[7], qx, qy)) + kChordSlack;
    best->bound = std::min(best->bound, bound * bound);
    return found <= bound * bound;
}

// Halving search for the nearest curve point: a piece is entered only while its control
// polygon's box (which holds the piece) lies nearer than the best distance found so far, the
// nearer half first. Pieces are halved past flatness until they hug their chords, since a flat
// piece may still lie units off its chord, or bend within 40 units when it is short. The
// caller enters a piece only when its box lies nearer than the best so far.
void nearestOnCurve(const double* p, double t0, double t1, double qx, double qy, Nearest* best,
                    int depth) {
    // The budget only guards against pathological input (a circle's centre takes about 30,000
    // pieces at a radius of 1e9); past it a piece is measured by its own points alone.
    const bool last = depth >= kNearestMaxDepth || --best->budget <= 0;
    const bool hugs = hugsChord(p);
    if (last || hugs) {
        if (nearestOnPiece(p, t0, t1, qx, qy, best, hugs) || last)
            return;
    }
    const BezierHalves h = halvedBezier(p);
    const double tm = (t0 + t1) / 2;
    const double dl = boxDistSq(h.l, qx, qy), dr = boxDistSq(h.r, qx, qy);
    // A half is entered only when its box lies nearer than the best so far, as the entry
    // test would tell; the far half is asked after the near one has been searched.
    auto enter = [&](const double* half, double a, double b, double boxD2) {
        if (!(boxD2 >= std::min(best->d2, best->bound)))
            nearestOnCurve(half, a, b, qx, qy, best, depth + 1);
    };
    if (dl <= dr) {
        enter(h.l, t0, tm, dl);
        enter(h.r, tm, t1, dr);
    } else {
        enter(h.r, tm, t1, dr);
        enter(h.l, t0, tm, dl);
    }
}

Nearest nearestPoint(const double* p, double qx, double qy) {
    // Without a finite input no piece could be ruled out.
    if (!std::isfinite(qx) || !std::isfinite(qy) ||
        !std::all_of(p, p + 8, [](double v) { return std::isfinite(v); }))
        return {HUGE_VAL, 0.0, HUGE_VAL, 0};
    const double d0 = squaredDistance(qx, qy, p[0], p[1]), d3 = squaredDistance(qx, qy, p[6], p[7]);
    Nearest best{d0 <= d3 ? d0 : d3, d0 <= d3 ? 0.0 : 1.0, HUGE_VAL, 1 << 17};
    // The entry test each half passes before it is searched, for the whole curve.
    if (!(boxDistSq(p, qx, qy) >= std::min(best.d2, best.bound)))
        nearestOnCurve(p, 0, 1, qx, qy, &best, 0);
    return best;
}

void tangentAt(const double* p, double qx, double qy, double* dx, double* dy, bool endRule,
               int depth) {
    if (depth >= kNearestMaxDepth || isCubicFlat(p)) {
        unitDirection(p[0], p[1], p[6], p[7], dx, dy);
        return;
    }
    if (endRule) {
        const double e = (std::fabs(p[6] - p[0]) + std::fabs(p[7] - p[1])) / 8;
        if (isNearPoint(qx, qy, p[0], p[1], 1)) {
            if (!isNearPoint(p[2], p[3], p[0], p[1], e)) {
                unitDirection(p[0], p[1], p[2], p[3], dx, dy);
                return;
            }
        } else if (isNearPoint(qx, qy, p[6], p[7], 1) && !isNearPoint(p[4], p[5], p[6], p[7], e)) {
            unitDirection(p[4], p[5], p[6], p[7], dx, dy);
            return;
        }
    }
    const BezierHalves h = halvedBezier(p);
    const bool inL = inBox(h.l, qx, qy, 1), inR = inBox(h.r, qx, qy, 1);
    if (inL && inR)
        unitDirection(h.l[4], h.l[5], h.r[2], h.r[3], dx, dy);
    else if (inL)
        tangentAt(h.l, qx, qy, dx, dy, false, depth + 1);
    else if (inR)
        tangentAt(h.r, qx, qy, dx, dy, false, depth + 1);
    else
        unitDirection(p[0], p[1], p[6], p[7], dx, dy);
}

} // namespace

double bezierNearestParam(const double* p, double qx, double qy, bool allowFlat) {
    return nearestParam(p, qx, qy, allowFlat, 0);
}

void splitBezierAtNearest(const double* p, double qx, double qy, double* out, bool allowFlat) {
    const double t = bezierNearestParam(p, qx, qy, allowFlat);
    const double ax = p[0] + t * (p[2] - p[0]), ay = p[1] + t * (p[3] - p[1]);
    const double bx = p[2] + t * (p[4] - p[2]), by = p[3] + t * (p[5] - p[3]);
    const double cx = p[4] + t * (p[6] - p[4]), cy = p[5] + t * (p[7] - p[5]);
    const double abx = ax + t * (bx - ax), aby = ay + t * (by - ay);
    const double bcx = bx + t * (cx - bx), bcy = by + t * (cy - by);
    const double sx = abx + t * (bcx - abx), sy = aby + t * (bcy - aby);
    const double r[10] = {ax, ay, abx, aby, sx, sy, bcx, bcy, cx, cy};
    std::copy(r, r + 10, out);
}

bool bezierSelfCrossing(const double* p, double* t1, double* t2) {
    // B(t) = a t^3 + b t^2 + c t + P0. B(s) = B(t) with s != t divides by s - t into
    // a (u^2 - v) + b u + c = 0 with u = s + t, v = s t: the cross product with a gives u,
    // the dot product with a then gives v, and s, t are the roots of z^2 - u z + v.
    const double ax = -p[0] + 3 * p[2] - 3 * p[4] + p[6], ay = -p[1] + 3 * p[3] - 3 * p[5] + p[7];
    const double bx = 3 * p[0] - 6 * p[2] + 3 * p[4], by = 3 * p[1] - 6 * p[3] + 3 * p[5];
    const double cx = 3 * (p[2] - p[0]), cy = 3 * (p[3] - p[1]);
    const double aa = ax * ax + ay * ay, bb = bx * bx + by * by;
    const double axb = ax * by - ay * bx, axc = ax * cy - ay * cx;
    // a parallel to b (or either vanishing): a straight, quadratic-like or cusp-free curve
    // whose u is unbounded; such curves do not loop within the unit.
    if (!(aa > 0) || !(bb > 0) || std::fabs(axb) <= 1e-9 * std::sqrt(aa * bb))
        return false;
    const double u = -axc / axb;
    const double v = u * u + ((ax * bx + ay * by) * u + (ax * cx + ay * cy)) / aa;
    const double disc = u * u - 4 * v;
    // disc 0 is a cusp; a hair above it a loop far below a unit, which rounding cannot keep.
    if (!std::isfinite(disc) || disc <= 1e-12)
        return false;
    const double r = std::sqrt(disc);
    const double s0 = (u - r) / 2, s1 = (u + r) / 2;
    if (!(s0 > 1e-9 && s1 < 1 - 1e-9))
        return false;
    *t1 = s0;
    *t2 = s1;
    return true;
}

double bezierParamAtLength(const double* p, double length, double tol) {
    return paramAtLength(p, length, tol, 0);
}

double bezierParamAtLengthOfLoop(const double* p, double length, double tol) {
    if (!isNearPoint(p[0], p[1], p[6], p[7], 2 * tol))
        return bezierParamAtLength(p, length, tol);
    double left[8], right[8];
    splitBezierAt(p, 0.5, left, right);
    const double w =
        bezierLength(left[0], left[1], left[2], left[3], left[4], left[5], left[6], left[7]);
    if (length <= w)
        return 0.5 * bezierParamAtLength(left, length, tol);
    return 0.5 + 0.5 * bezierParamAtLength(right, length - w, tol);
}

double bezierRefineNearestParam(const double* p, double qx, double qy, double t) {
    t = startParam(t);
    double x, y, d2;
    pointAt(p, t, &x, &y);
    return refineNearest(p, qx, qy, t, x, y, &d2);
}

double bezierClosestParam(const double* p, double qx, double qy) {
    // A cut point's curve is split where the point lies as the trace enters it and again as
    // it leaves: on a crowded page's trap run nearly half the questions were just answered.
    static thread_local CurveMemo<10, 512> thisThread;
    CurveMemo<10, 512>& memo = *threadLocalAddress(thisThread);
    const double args[10] = {p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], qx, qy};
    const uint32_t slot = memo.slotOf(args);
    if (const double* v = memo.findAt(slot, args))
        return *v;
    const double t = nearestPoint(p, qx, qy).t;
    memo.keepAt(slot, args, t);
    return t;
}

void splitBezierAtClosest(const double* p, double qx, double qy, double* out) {
    double l[8], r[8];
    splitBezierAt(p, bezierClosestParam(p, qx, qy), l, r);
    const double o[10] = {l[2], l[3], l[4], l[5], l[6], l[7], r[2], r[3], r[4], r[5]};
    std::copy(o, o + 10, out);
}

double distSqToBezier(const double* p, double qx, double qy) {
    const Nearest n = nearestPoint(p, qx, qy);
    return std::min(n.d2, n.bound);
}

void bezierTangentAt(const double* p, double qx, double qy, double* dx, double* dy, bool endRule) {
    tangentAt(p, qx, qy, dx, dy, endRule, 0);
}

void rotateDirection(double* dx, double* dy, double angle) {
    if (angle == 0)
        return;
    double a = std::atan2(-*dy, *dx);
    if (a < 0)
        a += 2 * M_PI;
    a += angle;
    if (a < 0)
        a += 2 * M_PI;
    else if (a >= 2 * M_PI)
        a -= 2 * M_PI;
    *dx = std::cos(a);
    *dy = -std::sin(a);
}
