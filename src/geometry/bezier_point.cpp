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

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// A point (x, y) worked on as one pair where the processor has pair arithmetic. Every step is
// the one the search makes on each coordinate alone, in the same order, so the pair form
// gives the very doubles the coordinates would; it only takes fewer instructions (the search
// halves, boxes and samples its pieces millions of times on a crowded page).
struct Pair {
#if defined(__SSE2__)
    __m128d v;
#else
    double x, y;
#endif
};

#if defined(__SSE2__)
[[gnu::always_inline]] inline Pair load(const double* p) {
    return {_mm_loadu_pd(p)};
}
[[gnu::always_inline]] inline Pair splat(double s) {
    return {_mm_set1_pd(s)};
}
[[gnu::always_inline]] inline Pair operator+(Pair a, Pair b) {
    return {_mm_add_pd(a.v, b.v)};
}
[[gnu::always_inline]] inline Pair operator-(Pair a, Pair b) {
    return {_mm_sub_pd(a.v, b.v)};
}
[[gnu::always_inline]] inline Pair operator*(Pair a, Pair b) {
    return {_mm_mul_pd(a.v, b.v)};
}
// Smallest and largest of each coordinate; which of two equal zeros they keep does not matter
// here, since a box is only measured against points and compared.
[[gnu::always_inline]] inline Pair lower(Pair a, Pair b) {
    return {_mm_min_pd(a.v, b.v)};
}
[[gnu::always_inline]] inline Pair upper(Pair a, Pair b) {
    return {_mm_max_pd(a.v, b.v)};
}
[[gnu::always_inline]] inline Pair swapped(Pair a) {
    return {_mm_shuffle_pd(a.v, a.v, 1)};
}
[[gnu::always_inline]] inline double xOf(Pair a) {
    return pairX(a.v);
}
[[gnu::always_inline]] inline double yOf(Pair a) {
    return pairY(a.v);
}
#else
[[gnu::always_inline]] inline Pair load(const double* p) {
    return {p[0], p[1]};
}
[[gnu::always_inline]] inline Pair splat(double s) {
    return {s, s};
}
[[gnu::always_inline]] inline Pair operator+(Pair a, Pair b) {
    return {a.x + b.x, a.y + b.y};
}
[[gnu::always_inline]] inline Pair operator-(Pair a, Pair b) {
    return {a.x - b.x, a.y - b.y};
}
[[gnu::always_inline]] inline Pair operator*(Pair a, Pair b) {
    return {a.x * b.x, a.y * b.y};
}
[[gnu::always_inline]] inline Pair lower(Pair a, Pair b) {
    return {std::min(a.x, b.x), std::min(a.y, b.y)};
}
[[gnu::always_inline]] inline Pair upper(Pair a, Pair b) {
    return {std::max(a.x, b.x), std::max(a.y, b.y)};
}
[[gnu::always_inline]] inline Pair swapped(Pair a) {
    return {a.y, a.x};
}
[[gnu::always_inline]] inline double xOf(Pair a) {
    return a.x;
}
[[gnu::always_inline]] inline double yOf(Pair a) {
    return a.y;
}
#endif

// x * x + y * y of the pair.
[[gnu::always_inline]] inline double normSq(Pair a) {
    const Pair s = a * a;
    return xOf(s) + yOf(s);
}

// A piece of the curve as four pairs: start, controls, end.
struct Piece {
    Pair p0, p1, p2, p3;
};

[[gnu::always_inline]] inline Piece loadPiece(const double* p) {
    return {load(p), load(p + 2), load(p + 4), load(p + 6)};
}

// The curve point at t: the cubic's four weights, then the weighted sum of the points.
[[gnu::always_inline]] inline Pair pointOf(const Piece& c, double t) {
    const double u = 1 - t;
    const double a = u * u * u, b = 3 * u * u * t, e3 = 3 * u * t * t, e = t * t * t;
    return splat(a) * c.p0 + splat(b) * c.p1 + splat(e3) * c.p2 + splat(e) * c.p3;
}

// The de Casteljau halving of halveBezier, in pairs.
[[gnu::always_inline]] inline void halvePiece(const Piece& c, Piece* l, Piece* r) {
    const Pair h = splat(0.5);
    const Pair a1 = (c.p0 + c.p1) * h, m12 = (c.p1 + c.p2) * h, b2 = (c.p2 + c.p3) * h;
    const Pair a2 = (a1 + m12) * h, b1 = (m12 + b2) * h;
    const Pair m = (a2 + b1) * h;
    *l = {c.p0, a1, a2, m};
    *r = {m, b1, b2, c.p3};
}

// Squared distance from Q to the control polygon's box (0 inside): per coordinate the largest
// of lo - q, 0 and q - hi, as boxDistSq takes it.
[[gnu::always_inline]] inline double boxDistSq(const Piece& c, Pair q) {
    const Pair lo = lower(lower(lower(c.p0, c.p1), c.p2), c.p3);
    const Pair hi = upper(upper(upper(c.p0, c.p1), c.p2), c.p3);
    return normSq(upper(upper(lo - q, splat(0.0)), q - hi));
}

// A piece whose control points lie within this of its chord lies within it of the chord, and
// the chord within it of the piece (the piece runs from one end of the chord to the other).
constexpr double kChordSlack = 0.25;

// Squared distance from Q to the segment from A along v (v = B - A, l2 = |v|^2), the steps
// of the scalar form: the foot's fraction clamped to [0, 1], then the distance to its point.
[[gnu::always_inline]] inline double segmentDistSq(Pair a, Pair v, double l2, Pair q) {
    double s = 0;
    if (l2 > 0) {
        const Pair f = (q - a) * v;
        s = (xOf(f) + yOf(f)) / l2;
    }
    s = std::clamp(s, 0.0, 1.0);
    const Pair e = q - (a + splat(s) * v);
    return normSq(e);
}

bool hugsChord(const Piece& c) {
    const double e2 = kChordSlack * kChordSlack;
    // Most pieces the search halves do not hug their chords. A control point whose distance
    // from the chord's line (cross product, no division) exceeds twice the slack lies farther
    // than the slack from the chord however either distance rounds (coordinates stay within
    // the 32-bit grid, where rounding moves them by far less than a unit), so the answer is
    // the one the segment distances give.
    const Pair v = c.p3 - c.p0;
    const double l2 = normSq(v), far = 4 * e2 * l2;
    const Pair w = swapped(v);
    auto offLine = [&](Pair k) {
        const Pair t = (k - c.p0) * w;
        const double d = xOf(t) - yOf(t);
        return d * d > far;
    };
    if (offLine(c.p1))
        return false;
    if (!(segmentDistSq(c.p0, v, l2, c.p1) <= e2))
        return false;
    if (offLine(c.p2))
        return false;
    return segmentDistSq(c.p0, v, l2, c.p2) <= e2;
}

// Where the Newton steps start: t within [0, 1], 0 when it is not finite.
[[gnu::always_inline]] inline double startParam(double t) {
    return std::isfinite(t) ? std::clamp(t, 0.0, 1.0) : 0.0;
}

// bezierRefineNearestParam from t = startParam(t) and its curve point x = pointOf(t);
// *d2 receives the squared distance of the answer. The offsets of a step's point from Q are
// those the next step's derivative needs: the same products in the same order as the curve's
// polynomial, so they are taken as they are instead of being worked out again.
double refineNearest(const Piece& c, Pair q, double t, Pair x, double* d2) {
    Pair e = x - q;
    double dt = normSq(e);
    // The differences of the derivatives' coefficients do not change from step to step.
    const Pair d10 = c.p1 - c.p0, d21 = c.p2 - c.p1, d32 = c.p3 - c.p2;
    const Pair two = splat(2);
    const Pair s0 = c.p2 - two * c.p1 + c.p0, s1 = c.p3 - two * c.p2 + c.p1;
    for (int k = 0; k < 8; ++k) {
        const double u = 1 - t;
        const Pair d1 =
            splat(3) * (splat(u * u) * d10 + splat(2 * u * t) * d21 + splat(t * t) * d32);
        const Pair dd = splat(6) * (splat(u) * s0 + splat(t) * s1);
        const Pair gd = e * d1, hd = e * dd;
        const double g = xOf(gd) + yOf(gd);
        const double h = normSq(d1) + xOf(hd) + yOf(hd);
        if (!(h > 0))
            break;
        // A step that leads farther from Q (past a bend, towards another part of the curve) is
        // shortened; one that cannot be made to lead nearer ends the search.
        double step = g / h, next = t, dn = dt;
        Pair n = x, en = e;
        for (int tries = 0; tries < 4; ++tries, step /= 2) {
            next = std::clamp(t - step, 0.0, 1.0);
            n = pointOf(c, next);
            // (n - q) squared is (q - n) squared to the bit: a difference only changes sign.
            en = n - q;
            dn = normSq(en);
            if (dn <= dt)
                break;
        }
        if (dn > dt)
            break;
        const bool done = std::fabs(next - t) < 1e-12;
        t = next;
        dt = dn;
        x = n;
        e = en;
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

// pointOf's four weights at t = k / kSamples, each twice (for x and y). Every one is a short
// binary fraction, so the products come out exact and the table holds the very doubles
// pointOf works out.
struct SampleWeights {
    alignas(16) double w[kSamples + 1][4][2];
};
constexpr SampleWeights makeSampleWeights() {
    SampleWeights s{};
    for (int k = 0; k <= kSamples; ++k) {
        const double t = double(k) / kSamples, u = 1 - t;
        const double w[4] = {u * u * u, 3 * u * u * t, 3 * u * t * t, t * t * t};
        for (int i = 0; i < 4; ++i)
            s.w[k][i][0] = s.w[k][i][1] = w[i];
    }
    return s;
}
constexpr SampleWeights kSampleWeights = makeSampleWeights();

// Nearest point of a piece over [t0, t1] of the curve, measured on the piece itself: Newton
// steps from the chord's foot and from each sample nearer than its neighbours. When the piece
// hugs its chord, the chord's distance plus the slack bounds the answer; false when no point
// found lies within that bound (the steps crawl where the curve's speed nearly vanishes, near
// an end whose control point lies on it), so that the piece is halved again.
bool nearestOnPiece(const Piece& c, double t0, double t1, Pair q, Nearest* best, bool hugs) {
    double d[kSamples + 1];
    Pair xs[kSamples + 1];
    for (int k = 0; k <= kSamples; ++k) {
        const double(*w)[2] = kSampleWeights.w[k];
        xs[k] = load(w[0]) * c.p0 + load(w[1]) * c.p1 + load(w[2]) * c.p2 + load(w[3]) * c.p3;
        d[k] = normSq(q - xs[k]);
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
    auto polish = [&](double s, Pair x) {
        double value;
        s = refineNearest(c, q, s, x, &value);
        take(s, value);
    };
    const Pair v = c.p3 - c.p0;
    const double l2 = normSq(v);
    if (l2 > 0) {
        const Pair f = (q - c.p0) * v;
        const double s = startParam((xOf(f) + yOf(f)) / l2);
        polish(s, pointOf(c, s));
    }
    for (int k = 0; k <= kSamples; ++k) {
        if ((k == 0 || d[k - 1] >= d[k]) && (k == kSamples || d[k + 1] >= d[k])) {
            take(double(k) / kSamples, d[k]);
            polish(double(k) / kSamples, xs[k]);
        }
    }
    if (!hugs)
        return true;
    const double bound = std::sqrt(segmentDistSq(c.p0, v, l2, q)) + kChordSlack;
    best->bound = std::min(best->bound, bound * bound);
    return found <= bound * bound;
}

// Halving search for the nearest curve point: a piece is entered only while its control
// polygon's box (which holds the piece) lies nearer than the best distance found so far, the
// nearer half first. Pieces are halved past flatness until they hug their chords, since a flat
// piece may still lie units off its chord, or bend within 40 units when it is short. The
// caller enters a piece only when its box lies nearer than the best so far.
void nearestOnCurve(const Piece& c, double t0, double t1, Pair q, Nearest* best, int depth) {
    // The budget only guards against pathological input (a circle's centre takes about 30,000
    // pieces at a radius of 1e9); past it a piece is measured by its own points alone.
    const bool last = depth >= kNearestMaxDepth || --best->budget <= 0;
    const bool hugs = hugsChord(c);
    if (last || hugs) {
        if (nearestOnPiece(c, t0, t1, q, best, hugs) || last)
            return;
    }
    Piece l, r;
    halvePiece(c, &l, &r);
    const double tm = (t0 + t1) / 2;
    const double dl = boxDistSq(l, q), dr = boxDistSq(r, q);
    // A half is entered only when its box lies nearer than the best so far, as the entry
    // test would tell; the far half is asked after the near one has been searched.
    auto enter = [&](const Piece& half, double a, double b, double boxD2) {
        if (!(boxD2 >= std::min(best->d2, best->bound)))
            nearestOnCurve(half, a, b, q, best, depth + 1);
    };
    if (dl <= dr) {
        enter(l, t0, tm, dl);
        enter(r, tm, t1, dr);
    } else {
        enter(r, tm, t1, dr);
        enter(l, t0, tm, dl);
    }
}

Nearest nearestPoint(const double* p, double qx, double qy) {
    // Without a finite input no piece could be ruled out.
    if (!std::isfinite(qx) || !std::isfinite(qy) ||
        !std::all_of(p, p + 8, [](double v) { return std::isfinite(v); }))
        return {HUGE_VAL, 0.0, HUGE_VAL, 0};
    const double d0 = squaredDistance(qx, qy, p[0], p[1]), d3 = squaredDistance(qx, qy, p[6], p[7]);
    Nearest best{d0 <= d3 ? d0 : d3, d0 <= d3 ? 0.0 : 1.0, HUGE_VAL, 1 << 17};
    const Piece c = loadPiece(p);
    const double qp[2] = {qx, qy};
    const Pair q = load(qp);
    // The entry test each half passes before it is searched, for the whole curve.
    if (!(boxDistSq(c, q) >= std::min(best.d2, best.bound)))
        nearestOnCurve(c, 0, 1, q, &best, 0);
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

double bezierNearestParam(const double* p, double qx, double qy, FlatCurve flat) {
    const bool allowFlat = flat == FlatCurve::ChordFraction;
    return nearestParam(p, qx, qy, allowFlat, 0);
}

void splitBezierAtNearest(const double* p, double qx, double qy, double* out, FlatCurve flat) {
    const double t = bezierNearestParam(p, qx, qy, flat);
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
    const Piece c = loadPiece(p);
    const double qp[2] = {qx, qy};
    double d2;
    return refineNearest(c, load(qp), t, pointOf(c, t), &d2);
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

void bezierTangentAt(const double* p, double qx, double qy, double* dx, double* dy,
                     EndDirection ends) {
    tangentAt(p, qx, qy, dx, dy, ends == EndDirection::FromControlPolygon, 0);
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
