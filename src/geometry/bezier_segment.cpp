#include "geometry/bezier_segment.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "geometry/curve_memo.h"
#include "geometry/geo_predicates.h"
#include "geometry/thread_scratch.h"

namespace {

// Subdivision stops here whatever the tolerance says: a 64-bit span halves to nothing long
// before, so only degenerate inputs ever reach it.
constexpr int kBoundsMaxDepth = 80;

int32_t half(int64_t a, int64_t b) {
    return static_cast<int32_t>((a + b) / 2);
}

bool outside(double v, double lo, double hi) {
    return v > hi + 1 || v < lo - 1;
}

template <typename T>
struct BoundsBox {
    T xmin, ymin, xmax, ymax;
    void add(T x, T y) {
        xmin = std::min(xmin, x);
        xmax = std::max(xmax, x);
        ymin = std::min(ymin, y);
        ymax = std::max(ymax, y);
    }
    void add(const BoundsBox& o) {
        xmin = std::min(xmin, o.xmin);
        ymin = std::min(ymin, o.ymin);
        xmax = std::max(xmax, o.xmax);
        ymax = std::max(ymax, o.ymax);
    }
    bool excludes(T x, T y) const { return outside(x, xmin, xmax) || outside(y, ymin, ymax); }
};

BoundsBox<double> boundsD(const double* p, int depth) {
    double left[8], right[8];
    halveBezier(p, left, right);
    BoundsBox<double> box{p[0], p[1], p[0], p[1]};
    box.add(left[6], left[7]);
    box.add(p[6], p[7]);
    if (depth >= kBoundsMaxDepth) {
        box.add(p[2], p[3]);
        box.add(p[4], p[5]);
        return box;
    }
    if (box.excludes(left[2], left[3]) || box.excludes(left[4], left[5]))
        box.add(boundsD(left, depth + 1));
    if (box.excludes(right[2], right[3]) || box.excludes(right[4], right[5]))
        box.add(boundsD(right, depth + 1));
    return box;
}

BoundsBox<int32_t> boundsI(const int32_t* p, int depth) {
    int32_t q[10];
    splitBezierHalf(p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], &q[0], &q[1], &q[2], &q[3],
                    &q[4], &q[5], &q[6], &q[7], &q[8], &q[9]);
    BoundsBox<int32_t> box{p[0], p[1], p[0], p[1]};
    box.add(q[4], q[5]);
    box.add(p[6], p[7]);
    if (depth >= kBoundsMaxDepth) {
        box.add(p[2], p[3]);
        box.add(p[4], p[5]);
        return box;
    }
    if (box.excludes(q[0], q[1]) || box.excludes(q[2], q[3])) {
        const int32_t left[8] = {p[0], p[1], q[0], q[1], q[2], q[3], q[4], q[5]};
        box.add(boundsI(left, depth + 1));
    }
    if (box.excludes(q[6], q[7]) || box.excludes(q[8], q[9])) {
        const int32_t right[8] = {q[4], q[5], q[6], q[7], q[8], q[9], p[6], p[7]};
        box.add(boundsI(right, depth + 1));
    }
    return box;
}

#if defined(__SSE2__)
// The curve's points as (x, y) pairs, halved and tested in those pairs: de Casteljau's sums and
// halvings, the flatness test and the chord terms are the same operations on the same numbers
// as below, so every piece and every term comes out the same to the bit, with the halves kept
// in registers instead of written out and read back for each test (a crowded page's areas
// halve about 1.5 million pieces and test 3 million).
[[gnu::always_inline]] inline bool areaLeaf(__m128d p0, __m128d p1, __m128d p2, __m128d p3,
                                            int depth) {
    return depth >= kBoundsMaxDepth || isBezierFlatPairs(p0, p1, p2, p3, 33, 120);
}

// x0 y3 - y0 x3
[[gnu::always_inline]] inline double chordTerm(__m128d p0, __m128d p3) {
    const __m128d t = _mm_mul_pd(p0, _mm_shuffle_pd(p3, p3, 1));
    return pairX(t) - pairY(t);
}

// A piece that is no leaf; a half that is a leaf is summed here rather than in a call of its
// own (half the pieces are leaves).
double areaOfHalves(__m128d p0, __m128d p1, __m128d p2, __m128d p3, int depth) {
    PairCubic l, r;
    halvePairs(PairCubic{p0, p1, p2, p3}, &l, &r);
    const double tr = areaLeaf(r.p0, r.p1, r.p2, r.p3, depth + 1)
                          ? chordTerm(r.p0, r.p3)
                          : areaOfHalves(r.p0, r.p1, r.p2, r.p3, depth + 1);
    const double tl = areaLeaf(l.p0, l.p1, l.p2, l.p3, depth + 1)
                          ? chordTerm(l.p0, l.p3)
                          : areaOfHalves(l.p0, l.p1, l.p2, l.p3, depth + 1);
    return tr + tl;
}

double areaTerm(const double* p, int depth) {
    const __m128d p0 = _mm_loadu_pd(p), p1 = _mm_loadu_pd(p + 2);
    const __m128d p2 = _mm_loadu_pd(p + 4), p3 = _mm_loadu_pd(p + 6);
    return areaLeaf(p0, p1, p2, p3, depth) ? chordTerm(p0, p3)
                                           : areaOfHalves(p0, p1, p2, p3, depth);
}
#else
[[gnu::always_inline]] inline bool areaLeaf(const double* p, int depth) {
    return depth >= kBoundsMaxDepth ||
           isBezierFlat(p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], 33, 120);
}

[[gnu::always_inline]] inline double chordTerm(const double* p) {
    return p[0] * p[7] - p[1] * p[6];
}

// A piece that is no leaf: its halves are handed on in place rather than as eight numbers
// each, and a half that is a leaf is summed here rather than in a call of its own (half the
// pieces are leaves).
double areaOfHalves(const double* p, int depth) {
    double l[8], r[8];
    halveBezier(p, l, r);
    const double tr = areaLeaf(r, depth + 1) ? chordTerm(r) : areaOfHalves(r, depth + 1);
    const double tl = areaLeaf(l, depth + 1) ? chordTerm(l) : areaOfHalves(l, depth + 1);
    return tr + tl;
}

double areaTerm(const double* p, int depth) {
    return areaLeaf(p, depth) ? chordTerm(p) : areaOfHalves(p, depth);
}
#endif

} // namespace

void splitBezierHalf(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                     int32_t x3, int32_t y3, int32_t* a1x, int32_t* a1y, int32_t* a2x, int32_t* a2y,
                     int32_t* mx, int32_t* my, int32_t* b1x, int32_t* b1y, int32_t* b2x,
                     int32_t* b2y) {
    const int32_t ax = half(x0, x1), ay = half(y0, y1);
    const int32_t bx = half(x2, x3), by = half(y2, y3);
    const int32_t hx = half(x1, x2), hy = half(y1, y2);
    const int32_t cx = half(ax, hx), cy = half(ay, hy);
    const int32_t dx = half(hx, bx), dy = half(hy, by);
    *a1x = ax;
    *a1y = ay;
    *a2x = cx;
    *a2y = cy;
    *mx = half(dx, cx);
    *my = half(dy, cy);
    *b1x = dx;
    *b1y = dy;
    *b2x = bx;
    *b2y = by;
}

void bezierMidpoint(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                    int32_t x3, int32_t y3, int32_t* mx, int32_t* my) {
    auto mid = [](int64_t a, int64_t b, int64_t c, int64_t d) {
        const int64_t s = a + 3 * b + 3 * c + d;
        return static_cast<int32_t>(s >= 0 ? (s + 4) / 8 : (s - 4) / 8);
    };
    *mx = mid(x0, x1, x2, x3);
    *my = mid(y0, y1, y2, y3);
}

void bezierBoundsInt(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                     int32_t x3, int32_t y3, int32_t* xmin, int32_t* ymin, int32_t* xmax,
                     int32_t* ymax) {
    // Control points within the ends' box: the curve lies in their hull, and so does every
    // point the halving below would add (each an average of the control points), so the box
    // is the ends' box.
    const int32_t lx = std::min(x0, x3), hx = std::max(x0, x3);
    const int32_t ly = std::min(y0, y3), hy = std::max(y0, y3);
    if (lx <= x1 && x1 <= hx && lx <= x2 && x2 <= hx && ly <= y1 && y1 <= hy && ly <= y2 &&
        y2 <= hy) {
        *xmin = lx;
        *ymin = ly;
        *xmax = hx;
        *ymax = hy;
        return;
    }
    const int32_t p[8] = {x0, y0, x1, y1, x2, y2, x3, y3};
    const BoundsBox<int32_t> b = boundsI(p, 0);
    *xmin = b.xmin;
    *ymin = b.ymin;
    *xmax = b.xmax;
    *ymax = b.ymax;
}

void bezierBounds(double x0, double y0, double x1, double y1, double x2, double y2, double x3,
                  double y3, double* xmin, double* ymin, double* xmax, double* ymax) {
    const double p[8] = {x0, y0, x1, y1, x2, y2, x3, y3};
    const BoundsBox<double> b = boundsD(p, 0);
    *xmin = b.xmin;
    *ymin = b.ymin;
    *xmax = b.xmax;
    *ymax = b.ymax;
}

double bezierAreaTerm(double x0, double y0, double x1, double y1, double x2, double y2, double x3,
                      double y3) {
    // A third of the curves measured by a crowded page's trap run were measured a moment ago.
    static thread_local CurveMemo<8, 512> thisThread;
    CurveMemo<8, 512>& memo = *threadLocalAddress(thisThread);
    const double args[8] = {x0, y0, x1, y1, x2, y2, x3, y3};
    const uint32_t slot = memo.slotOf(args);
    if (const double* v = memo.findAt(slot, args))
        return *v;
    const double v = areaTerm(args, 0);
    memo.keepAt(slot, args, v);
    return v;
}

int compareDirections(double ax, double ay, double bx, double by, double tol) {
    if (ax > bx - tol && ax < bx + tol && ay > by - tol && ay < by + tol)
        return 2;
    if (ax > -bx - tol && ax < -bx + tol && ay > -by - tol && ay < -by + tol)
        return -2;
    return ax * by > ay * bx ? -1 : 1;
}
