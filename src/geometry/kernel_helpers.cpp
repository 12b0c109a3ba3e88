/*
 * Collects the numeric helpers for sorting, measuring shared edges and intersecting lines and
 * circles. The sorts go through one recursive merge that borrows a buffer as large as the array,
 * and the comparison functions here fit its signature. Overlap lengths are found by halving curves
 * until the pieces are flat, then comparing chords as straight segments. The circle and line
 * routines work relative to a centre and clamp negative roots, so a miss still yields finite
 * points. Integer coordinates are widened to 64 bits or double before they are subtracted or given
 * a margin.
 */
#include "geometry/kernel_helpers.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "base/mem_pool.h"
#include "base/ptr_list.h"
#include "geometry/bezier_segment.h"
#include "geometry/geo_pool.h"
#include "geometry/geo_predicates.h"
#include "geometry/geometry_helpers.h"

namespace {

// Bounds the halving in the overlap and length recursions below. On reaching it the overlap
// functions add 0 for that pair, while the length function takes the chord.
constexpr int kOverlapMaxDepth = 80;

// Clamps a negative radicand to 0. Circles or lines that miss each other therefore give two
// coinciding points instead of NaN, and callers cannot tell a miss from a tangency by the result
// alone.
double safeSqrt(double v) {
    return v > 0 ? std::sqrt(v) : 0;
}

void copyRecord(char* to, const char* from, size_t size) {
    if (size == 4)
        std::memcpy(to, from, 4); // one word
    else
        std::memcpy(to, from, size);
}

// Sorts both halves in place, then merges them through buf, which must hold n records. The
// recursive calls can share buf because each merge copies its result back before it returns.
void runs(char* a, int32_t n, size_t size, SortCompare compare, char* buf, void* context) {
    if (n < 2)
        return;
    const int32_t h = n / 2;
    runs(a, h, size, compare, buf, context);
    runs(a + h * size, n - h, size, compare, buf, context);
    char* left = a;
    char* const leftEnd = a + h * size;
    char* right = leftEnd;
    char* const rightEnd = a + n * size;
    char* out = buf;
    while (left < leftEnd) {
        // With the right half used up, the rest of the left half is already in order and goes over
        // in one block.
        if (right == rightEnd) {
            std::memcpy(out, left, leftEnd - left);
            out += leftEnd - left;
            break;
        }
        // The right record is taken only when it is strictly smaller, so equal records keep their
        // order and the sort is stable.
        if (compare(left, right, context) > 0) {
            copyRecord(out, right, size);
            right += size;
        } else {
            copyRecord(out, left, size);
            left += size;
        }
        out += size;
    }
    // Right records not yet taken when the left half ends already stand in their final places, so
    // just the merged front is copied. For 3 5 | 1 9 the buffer receives 1 3 5 and the 9 is never
    // moved.
    std::memcpy(a, buf, out - buf);
}

// Compares per axis, so the neighbourhood is a square of half-width t, border included, not a
// circle.
bool nearSq(int64_t ax, int64_t ay, int64_t bx, int64_t by, int64_t t) {
    return std::llabs(ax - bx) <= t && std::llabs(ay - by) <= t;
}

// The box of the control points encloses the curve, so disjoint boxes prove that the curves are
// apart. Storing it in 64 bits lets boxesMeet add a margin without overflow.
void cpBox(const int32_t* c, int64_t* b) {
    b[0] = std::min({c[0], c[2], c[4], c[6]});
    b[1] = std::min({c[1], c[3], c[5], c[7]});
    b[2] = std::max({c[0], c[2], c[4], c[6]});
    b[3] = std::max({c[1], c[3], c[5], c[7]});
}

void segBox(const int32_t* s, int64_t* b) {
    b[0] = std::min(s[0], s[2]);
    b[1] = std::min(s[1], s[3]);
    b[2] = std::max(s[0], s[2]);
    b[3] = std::max(s[1], s[3]);
}

// Boxes that touch, or lie exactly margin apart, count as meeting.
bool boxesMeet(const int64_t* a, const int64_t* b, int64_t margin) {
    return !(a[0] > b[2] + margin || a[2] < b[0] - margin || a[1] > b[3] + margin ||
             a[3] < b[1] - margin);
}

// Uses the same flatness limits as firstFlatPoint.
bool flatInt(const int32_t* c) {
    return isBezierFlat(c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7], 11, 40);
}

void halves(const int32_t* c, int32_t* l, int32_t* r) {
    int32_t q[10];
    splitBezierHalf(c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7], &q[0], &q[1], &q[2], &q[3],
                    &q[4], &q[5], &q[6], &q[7], &q[8], &q[9]);
    // Both halves are assembled in locals before anything is written, so l or r may be the same
    // array as c. The joint q[4], q[5] goes into both, which leaves no gap between them.
    const int32_t left[8] = {c[0], c[1], q[0], q[1], q[2], q[3], q[4], q[5]};
    const int32_t right[8] = {q[4], q[5], q[6], q[7], q[8], q[9], c[6], c[7]};
    std::memcpy(l, left, sizeof left);
    std::memcpy(r, right, sizeof right);
}

double lineBezierOverlap(const int32_t* s, const int32_t* b, int32_t tol, int depth);

// Length that the curves have in common. Curves whose control points agree within tol, in either
// direction, count whole; otherwise one curve is halved and its halves are measured against the
// other, unless the boxes already rule out contact.
double bezierOverlap(const int32_t* a, const int32_t* b, int32_t tol, int depth) {
    bool same = true, reversed = true;
    for (int i = 0; i < 4; ++i) {
        same = same && nearSq(a[2 * i], a[2 * i + 1], b[2 * i], b[2 * i + 1], tol);
        reversed = reversed && nearSq(a[2 * i], a[2 * i + 1], b[6 - 2 * i], b[7 - 2 * i], tol);
    }
    if (same || reversed)
        return bezierLength(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7]);
    int64_t ba[4], bb[4];
    cpBox(a, ba);
    cpBox(b, bb);
    if (!boxesMeet(ba, bb, tol / 2) || depth >= kOverlapMaxDepth)
        return 0;
    // Halving the curve with the longer chord keeps the two pieces of similar size, so that the
    // control point comparison can succeed further down. The roles of a and b may swap here.
    const double ca = std::pow(double(a[6]) - a[0], 2) + std::pow(double(a[7]) - a[1], 2);
    const double cb = std::pow(double(b[6]) - b[0], 2) + std::pow(double(b[7]) - b[1], 2);
    const int32_t* split = ca >= cb ? a : b;
    const int32_t* other = ca >= cb ? b : a;
    int32_t h[2][8];
    halves(split, h[0], h[1]);
    double sum = 0;
    for (const auto& half : h) {
        // A flat half is replaced by its chord, and from there on just the other curve is halved.
        // The depth is passed on, so both recursions count against one limit.
        if (flatInt(half)) {
            const int32_t chord[4] = {half[0], half[1], half[6], half[7]};
            sum += lineBezierOverlap(chord, other, tol, depth + 1);
        } else {
            sum += bezierOverlap(half, other, tol, depth + 1);
        }
    }
    return sum;
}

// Same scheme with the segment s left whole. The curve is halved at least once before its flatness
// is tested, and flat pieces are handed to lineOverlapLength as chords.
double lineBezierOverlap(const int32_t* s, const int32_t* b, int32_t tol, int depth) {
    int64_t bs[4], bb[4];
    segBox(s, bs);
    cpBox(b, bb);
    if (!boxesMeet(bs, bb, tol / 2) || depth >= kOverlapMaxDepth)
        return 0;
    int32_t h[2][8];
    halves(b, h[0], h[1]);
    double sum = 0;
    for (const auto& half : h) {
        if (flatInt(half)) {
            const int32_t chord[4] = {half[0], half[1], half[6], half[7]};
            sum += lineOverlapLength(s, chord, tol);
        } else {
            sum += lineBezierOverlap(s, half, tol, depth + 1);
        }
    }
    return sum;
}

// Sums the chords of the flat pieces. A chord is never longer than its arc, so the result
// approaches the true length from below.
double bezierLen(const double* p, int depth) {
    if (depth >= kOverlapMaxDepth || isCubicFlat(p))
        return pointDistance(p[0], p[1], p[6], p[7]);
    const BezierHalves h = halvedBezier(p);
    return bezierLen(h.l, depth + 1) + bezierLen(h.r, depth + 1);
}

// Strictly inside the interval running in increasing angle from lo to hi, wrapping at 2 pi.
bool strictlyBetween(double lo, double hi, double a) {
    // Equal bounds give an empty interval, not a full turn. With lo = 6 and hi = 1 the interval
    // wraps, and 0.5 is inside because it lies below hi.
    if (lo <= hi)
        return a > lo && a < hi;
    return a > lo || a < hi;
}

} // namespace

// Largest merge buffer taken from the stack; 128 records of 16 bytes just fit.
constexpr size_t kStackSortBytes = 2048;

// Stable sort. It answers false only when the merge buffer cannot be allocated, and the array is
// then still in its input order.
bool mergeSort(void* array, int32_t count, size_t size, SortCompare compare, void* context) {
    if (count < 2)
        return true;
    // Most sorts are of a few records (a boolean's contours, their sweep events): their
    // merge room is taken on the stack. The comparison reads only the array itself.
    const size_t bytes = static_cast<size_t>(count) * size;
    if (bytes <= kStackSortBytes) {
        alignas(16) char local[kStackSortBytes];
        runs(static_cast<char*>(array), count, size, compare, local, context);
        return true;
    }
    char* buf = new (std::nothrow) char[bytes];
    if (!buf)
        return false;
    runs(static_cast<char*>(array), count, size, compare, buf, context);
    delete[] buf;
    return true;
}

// The same sort for callers that bring their own buffer of at least count * size bytes; it cannot
// fail, so there is no result to check.
void mergeSortRuns(void* array, int32_t count, size_t size, SortCompare compare, void* buffer,
                   void* context) {
    runs(static_cast<char*>(array), count, size, compare, static_cast<char*>(buffer), context);
}

// Compares instead of subtracting, since a difference such as 2000000000 - (-2000000000) does not
// fit in 32 bits.
int compareInts(const void* a, const void* b, void*) {
    const int32_t x = *static_cast<const int32_t*>(a), y = *static_cast<const int32_t*>(b);
    return x < y ? -1 : (x > y ? 1 : 0);
}

// Orders by the lower end alone; intervals that start together compare equal and keep their order
// in the stable sort.
int compareIntervalStarts(const void* a, const void* b, void*) {
    const int32_t x = static_cast<const SweepInterval*>(a)->min;
    const int32_t y = static_cast<const SweepInterval*>(b)->min;
    return x < y ? -1 : (x > y ? 1 : 0);
}

// At equal coordinates starts sort before ends, so a sweep in ascending order opens an interval
// before it closes one that ends at the same place. Two events of the same kind compare equal.
int compareCutEvents(const void* a, const void* b, void*) {
    const CutEvent* x = static_cast<const CutEvent*>(a);
    const CutEvent* y = static_cast<const CutEvent*>(b);
    if (x->coord != y->coord)
        return x->coord < y->coord ? -1 : 1;
    if ((x->isStart != 0) == (y->isStart != 0))
        return 0;
    return x->isStart ? -1 : 1;
}

// Tests pairs until one meets, so the cost grows with the product of the list lengths. Each list
// ends at a node whose item is null, so even an empty list needs that end node. Touching boxes
// count as overlapping.
bool boxListsOverlap(const PtrList& a, const PtrList& b, int32_t margin) {
    const int64_t m = margin;
    for (const PtrNode* i = a.first; i->item; i = i->next) {
        const GeoBox* s = static_cast<const GeoBox*>(i->item);
        for (const PtrNode* j = b.first; j->item; j = j->next) {
            const GeoBox* r = static_cast<const GeoBox*>(j->item);
            if (!(s->xmin > int64_t(r->xmax) + m || s->xmax < int64_t(r->xmin) - m ||
                  s->ymin > int64_t(r->ymax) + m || s->ymax < int64_t(r->ymin) - m))
                return true;
        }
    }
    return false;
}

// Raises the degree by intersection: the inner points must add up to g, the first lying on the
// line P0P1 and the second on P1P2. For (0,0), (3,3), (6,0) g is (6,4) and the slopes are 1 and
// -1, which gives (2,2) and (4,2).
void cubicFromQuadratic(double x0, double y0, double x1, double y1, double x2, double y2,
                        double* c1x, double* c1y, double* c2x, double* c2y) {
    *c1x = x0;
    *c1y = y0;
    *c2x = x2;
    *c2y = y2;
    const double gx = (x0 + 4 * x1 + x2) / 3, gy = (y0 + 4 * y1 + y2) / 3;
    // The slopes below are dx/dy, so a horizontal leg has none and its control point takes the
    // leg's y directly. With both legs horizontal the end points set above remain as controls.
    const bool h1 = std::fabs(y1 - y0) < 1e-7, h2 = std::fabs(y2 - y1) < 1e-7;
    if (h1 && h2)
        return;
    if (h1) {
        const double s2 = (x2 - x1) / (y2 - y1);
        *c1y = y0;
        *c2y = gy - y0;
        *c2x = (gy - y0 - y2) * s2 + x2;
        *c1x = gx - *c2x;
        return;
    }
    const double s1 = (x1 - x0) / (y1 - y0);
    if (h2) {
        *c2y = y2;
        *c1y = gy - y2;
        *c1x = (gy - y2 - y0) * s1 + x0;
        *c2x = gx - *c1x;
        return;
    }
    const double s2 = (x2 - x1) / (y2 - y1);
    // Parallel legs leave the system without a unique solution; the controls stay on the end
    // points and the cubic is the straight chord.
    if (s1 == s2)
        return;
    *c2y = ((gy - y0) * s1 + x0 - y2 * s2 + x2 - gx) / (s1 - s2);
    *c1y = gy - *c2y;
    *c1x = (*c1y - y0) * s1 + x0;
    *c2x = gx - *c1x;
}

double bezierLength(double x0, double y0, double x1, double y1, double x2, double y2, double x3,
                    double y3) {
    const double p[8] = {x0, y0, x1, y1, x2, y2, x3, y3};
    return bezierLen(p, 0);
}

double bezierOverlapLength(const int32_t* a, const int32_t* b, int32_t tol) {
    return bezierOverlap(a, b, tol, 0);
}

double lineBezierOverlapLength(const int32_t* line, const int32_t* curve, int32_t tol) {
    return lineBezierOverlap(line, curve, tol, 0);
}

// Length shared by two segments within tol. The cases run from cheap to general: equal ends, both
// horizontal, both vertical, then end points tested against the other segment.
double lineOverlapLength(const int32_t* a, const int32_t* b, int32_t tol) {
    const int64_t t = tol;
    const double lenA = pointDistance(a[0], a[1], a[2], a[3]);
    if ((nearSq(a[0], a[1], b[0], b[1], t) && nearSq(a[2], a[3], b[2], b[3], t)) ||
        (nearSq(a[0], a[1], b[2], b[3], t) && nearSq(a[2], a[3], b[0], b[1], t)))
        return lenA;
    // Length common to two ranges given in either direction: 0 to 10 and 12 to 4 share 4 to 10, so
    // 6.
    auto common = [](int64_t a0, int64_t a1, int64_t b0, int64_t b1) {
        const int64_t lo = std::max(std::min(a0, a1), std::min(b0, b1));
        const int64_t hi = std::min(std::max(a0, a1), std::max(b0, b1));
        return hi > lo ? double(hi - lo) : 0.0;
    };
    if (a[1] == a[3] && b[1] == b[3] && std::llabs(int64_t(a[1]) - b[1]) <= t)
        return common(a[0], a[2], b[0], b[2]);
    if (a[0] == a[2] && b[0] == b[2] && std::llabs(int64_t(a[0]) - b[0]) <= t)
        return common(a[1], a[3], b[1], b[3]);
    int64_t ba[4], bb[4];
    segBox(a, ba);
    segBox(b, bb);
    if (!boxesMeet(ba, bb, t / 2))
        return 0;
    // Just above the squared tolerance, so a point outside the widened box fails the test. The box
    // check is needed because distSqToLine measures to the infinite line, not to the segment.
    const double far = double(t) * double(t) + 1;
    auto distTo = [&](const int32_t* s, const int64_t* box, int32_t px, int32_t py) {
        if (px < box[0] - t || px > box[2] + t || py < box[1] - t || py > box[3] + t)
            return far;
        return distSqToLine(s[0], s[1], s[2], s[3], px, py);
    };
    const double tt = double(t) * double(t);
    const bool b0 = distTo(a, ba, b[0], b[1]) <= tt;
    const bool b1 = distTo(a, ba, b[2], b[3]) <= tt;
    const bool a0 = distTo(b, bb, a[0], a[1]) <= tt;
    const bool a1 = distTo(b, bb, a[2], a[3]) <= tt;
    // Full containment must be tested before the mixed pairs. If a slanted b starts at a's start
    // and ends inside a, then b0, b1 and a0 all hold, and the pair b0, a0 would give 0 instead of
    // the length of b.
    if (b0 && b1)
        return pointDistance(b[0], b[1], b[2], b[3]);
    if (a0 && a1)
        return lenA;
    // One end of each lies on the other, so the common part runs between those two ends. Segments
    // that merely share a corner get a length near 0 this way.
    if (b0 && a0)
        return pointDistance(a[0], a[1], b[0], b[1]);
    if (b0 && a1)
        return pointDistance(a[2], a[3], b[0], b[1]);
    if (b1 && a0)
        return pointDistance(a[0], a[1], b[2], b[3]);
    if (b1 && a1)
        return pointDistance(a[2], a[3], b[2], b[3]);
    return 0;
}

// Subtracting the circle equations, relative to the first centre, leaves the line x * dx + y * dy
// = c, which is then cut with the first circle. Centres (0,0) and (6,0) with radii 5 give c = 18,
// k = 3, h = 4 and the points (3,4) and (3,-4).
void circleCircleIntersection(double m1x, double m1y, double r1, double m2x, double m2y, double r2,
                              double* ax, double* ay, double* bx, double* by) {
    const double dx = m2x - m1x, dy = m2y - m1y;
    const double d2 = dx * dx + dy * dy;
    const double c = (r1 * r1 - r2 * r2 + d2) / 2;
    if (std::fabs(dx) < 1e-7 && std::fabs(dy) < 1e-7) {
        // Concentric circles have no crossing; answer a point on the first.
        *ax = *bx = m1x + std::fabs(r1);
        *ay = *by = m1y;
        return;
    }
    if (std::fabs(dx) < 1e-7) {
        const double k = c / dy;
        const double h = safeSqrt(r1 * r1 - k * k);
        *ax = m1x + h;
        *ay = m1y + k;
        *bx = m1x - h;
        *by = m1y + k;
    } else if (std::fabs(dy) < 1e-7) {
        const double k = c / dx;
        const double h = safeSqrt(r1 * r1 - k * k);
        *ax = m1x + k;
        *ay = m1y + h;
        *bx = m1x + k;
        *by = m1y - h;
    } else if (std::fabs(dx) > std::fabs(dy)) {
        // Solves for y and divides by dx, the larger component; the last branch mirrors this with
        // dy, so the division is by the better conditioned of the two.
        const double g = c * dy / d2;
        const double u = safeSqrt(g * g - (c * c - r1 * r1 * dx * dx) / d2);
        const double ya = g + u, yb = g - u;
        *ax = m1x + (c - dy * ya) / dx;
        *ay = m1y + ya;
        *bx = m1x + (c - dy * yb) / dx;
        *by = m1y + yb;
    } else {
        const double g = c * dx / d2;
        const double u = safeSqrt(g * g - (c * c - r1 * r1 * dy * dy) / d2);
        const double xa = g + u, xb = g - u;
        *ax = m1x + xa;
        *ay = m1y + (c - dx * xa) / dy;
        *bx = m1x + xb;
        *by = m1y + (c - dx * xb) / dy;
    }
}

// Cuts the infinite line through the two points, so results may lie beyond them. If the line
// misses the circle, both outputs are the same point, the one on the line nearest the centre.
void lineCircleIntersection(double mx, double my, double r, double l1x, double l1y, double l2x,
                            double l2y, double* ax, double* ay, double* bx, double* by) {
    double oax, oay, obx, oby;
    if (std::fabs(l2x - l1x) < 1e-7) {
        const double k = l1x - mx;
        const double h = safeSqrt(r * r - k * k);
        oax = k;
        oay = h;
        obx = k;
        oby = -h;
    } else if (std::fabs(l2y - l1y) < 1e-7) {
        const double k = l1y - my;
        const double h = safeSqrt(r * r - k * k);
        oax = h;
        oay = k;
        obx = -h;
        oby = k;
    } else {
        // Relative to the centre the line is x = s * y - o. For radius 5 about the origin and a
        // line through (3,4) and (4,3), s = -1, o = -7, t = 3.5 and u = 0.5, giving y = 4 and y =
        // 3.
        const double s = (l2x - l1x) / (l2y - l1y);
        const double k = l1x - mx, j = l1y - my;
        const double o = s * j - k;
        const double q = s * s + 1;
        const double t = o * s / q;
        const double u = safeSqrt(t * t - (o * o - r * r) / q);
        oay = t + u;
        oby = t - u;
        oax = k + s * (oay - j);
        obx = k + s * (oby - j);
    }
    *ax = mx + oax;
    *ay = my + oay;
    *bx = mx + obx;
    *by = my + oby;
}

// Answers 1 with the crossing of the infinite lines, 4 when parallel segments share an end or run
// within tol of each other, and 0 when they are apart or one has no length. Just result 1 sets px
// and py.
int lineLineIntersection(double x1, double y1, double x2, double y2, double x3, double y3,
                         double x4, double y4, double* px, double* py, double tol) {
    if ((std::fabs(x2 - x1) < 1e-7 && std::fabs(y2 - y1) < 1e-7) ||
        (std::fabs(x4 - x3) < 1e-7 && std::fabs(y4 - y3) < 1e-7))
        return 0;
    // Choosing the form by the larger component keeps every slope at most 1 in size. A steep slope
    // is strictly below 1, so 1 - s1 * s2 in the mixed cases cannot vanish mathematically.
    const bool steep1 = std::fabs(x2 - x1) < std::fabs(y2 - y1);
    const bool steep2 = std::fabs(x4 - x3) < std::fabs(y4 - y3);
    // steep: x = s y + k; flat: y = s x + k
    const double s1 = steep1 ? (x2 - x1) / (y2 - y1) : (y2 - y1) / (x2 - x1);
    const double k1 = steep1 ? x1 - s1 * y1 : y1 - s1 * x1;
    const double s2 = steep2 ? (x4 - x3) / (y4 - y3) : (y4 - y3) / (x4 - x3);
    const double k2 = steep2 ? x3 - s2 * y3 : y3 - s2 * x3;
    if (steep1 == steep2) {
        if (std::fabs(s1 - s2) >= 1e-7) {
            const double u = (k2 - k1) / (s1 - s2);
            if (steep1) {
                *py = u;
                *px = s1 * u + k1;
            } else {
                *px = u;
                *py = s1 * u + k1;
            }
            return 1;
        }
    } else if (!steep1) { // line 1 y = s1 x + k1, line 2 x = s2 y + k2
        *px = (s2 * k1 + k2) / (1 - s1 * s2);
        *py = s1 * *px + k1;
        return 1;
    } else { // line 1 x = s1 y + k1, line 2 y = s2 x + k2
        *py = (s2 * k1 + k2) / (1 - s1 * s2);
        *px = s1 * *py + k1;
        return 1;
    }
    const double ends[2][2] = {{x1, y1}, {x2, y2}};
    const double others[2][2] = {{x3, y3}, {x4, y4}};
    for (const auto& e : ends)
        for (const auto& o : others)
            if (isNearPoint(e[0], e[1], o[0], o[1], tol))
                return 4;
    // Parallel segments without a common end are judged by the distance of the first one's
    // midpoint from the second one's line.
    if (distSqToLine(x3, y3, x4, y4, (x1 + x2) / 2, (y1 + y2) / 2) < tol * tol)
        return 4;
    return 0;
}

// Point of the larger circle in the direction of the other centre. Equal radii choose the first
// circle, and coinciding centres give the point in +x, the fallback of unitDirection.
void pointOnLargerCircle(double m1x, double m1y, double r1, double m2x, double m2y, double r2,
                         double* px, double* py) {
    const bool first = std::fabs(r1) >= std::fabs(r2);
    const double cx = first ? m1x : m2x, cy = first ? m1y : m2y;
    const double ox = first ? m2x : m1x, oy = first ? m2y : m1y;
    const double r = std::fabs(first ? r1 : r2);
    double ux, uy;
    unitDirection(cx, cy, ox, oy, &ux, &uy);
    *px = cx + r * ux;
    *py = cy + r * uy;
}

// Assumes that the line already touches the circle. The tangent at (tx, ty) meets the axes through
// the centre at r * r / tx and r * r / ty, so the intercepts yield the point. With radius 5 about
// the origin and a line through (3,4) and (7,1), iy = 6.25 gives ty = 4 and ix = 25/3 gives tx =
// 3.
void tangentPoint(double mx, double my, double r, double l1x, double l1y, double l2x, double l2y,
                  double* px, double* py) {
    if (std::fabs(l2x - l1x) < 1e-7) {
        *px = (l1x + l2x) / 2;
        *py = my;
        return;
    }
    if (std::fabs(l2y - l1y) < 1e-7) {
        *px = mx;
        *py = (l1y + l2y) / 2;
        return;
    }
    const double m = (l2y - l1y) / (l2x - l1x);
    const double iy = (mx - l1x) * m + l1y - my;
    const double ix = (my - l1y) / m + l1x - mx;
    const double tx = r * r / ix, ty = r * r / iy;
    if (!std::isfinite(tx) || !std::isfinite(ty)) {
        // A line through the centre touches no circle of positive radius.
        *px = mx;
        *py = my;
        return;
    }
    *px = mx + tx;
    *py = my + ty;
}

// Squared distance to the infinite line, found as the altitude of the right triangle with the
// horizontal and vertical offsets h and v as legs. For the line (0,0) to (4,4) and the point (0,2)
// both are 2 in size, so 4 * 4 / 8 = 2.
double distSqToLine(double ax, double ay, double bx, double by, double px, double py) {
    if (std::fabs(bx - ax) < 0.01)
        return (px - bx) * (px - bx);
    if (std::fabs(by - ay) < 0.01)
        return (py - by) * (py - by);
    const double m = (by - ay) / (bx - ax);
    const double h = (py - ay) / m + ax - px;
    const double v = (px - ax) * m + ay - py;
    const double h2 = h * h, v2 = v * v;
    // A point on the line makes both offsets 0, and the quotient below would be 0 / 0.
    if (h2 < 1e-7 && v2 < 1e-7)
        return 0;
    return h2 * v2 / (h2 + v2);
}

// Tests the direction of the query point from the centre, not its distance, and excludes both arc
// ends. A negative radiusSign swaps the bounds because the arc then runs towards falling angles.
bool arcSweepContains(double sx, double sy, double ex, double ey, double cx, double cy,
                      double radiusSign, double qx, double qy) {
    // Close to the centre the direction means nothing, so the answer is no.
    if (std::fabs(qx - cx) <= 0.01 && std::fabs(qy - cy) <= 0.01)
        return false;
    const double a1 = directionAngle(sx - cx, sy - cy);
    const double a2 = directionAngle(ex - cx, ey - cy);
    const double a3 = directionAngle(qx - cx, qy - cy);
    if (radiusSign < 0)
        return strictlyBetween(a2, a1, a3);
    return strictlyBetween(a1, a2, a3);
}

// Expects the lower corner first, since nothing here sorts the coordinates. True also covers a box
// that was left out because it is clear of the clip; false means that the allocation or the append
// failed.
bool appendSegmentBox(const GeoBox& clip, PtrList& list, MemPool* pool, int32_t margin, int64_t x0,
                      int64_t y0, int64_t x1, int64_t y1) {
    GeoBox* b = poolNew<GeoBox>(pool, GeoBox{clampToInt32(x0 - margin), clampToInt32(y0 - margin),
                                             clampToInt32(x1 + margin), clampToInt32(y1 + margin)});
    if (!b)
        return false;
    // One unit of slack keeps boxes that just miss the clip. A box left out is not released here
    // and stays with the pool.
    if (b->xmin <= int64_t(clip.xmax) + 1 && b->xmax >= int64_t(clip.xmin) - 1 &&
        b->ymin <= int64_t(clip.ymax) + 1 && b->ymax >= int64_t(clip.ymin) - 1)
        return list.append(b);
    return true;
}
