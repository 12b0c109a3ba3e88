/*
 * Finds where two path segments, straight or cubic, meet, answering at most two points with a kind
 * each: 0 none, 1 crossing, 2 touch, 3 or 4 for one curve run in opposite or equal direction.
 * Curves are halved, and halves whose boxes lie apart are dropped, until flat pieces are met as
 * chords; on the way back the halves' answers are merged and those at the split point judged
 * again. The SSE2 and scalar forms must keep the same tests. The segment methods feed path points
 * in, drop the vertex neighbours share, and answer hit tests and overlap lengths.
 */
#include "geometry/bezier_meet.h"

#include <algorithm>
#include <cmath>

#include "geometry/bezier_segment.h"
#include "geometry/geo_predicates.h"
#include "geometry/geometry_helpers.h"
#include "geometry/kernel_helpers.h"
#include "geometry/lc_bsegment.h"
#include "geometry/segment_meet.h"
#include "geometry/tangent_relations.h"

namespace {

// Halving stops here; pieces are flat (40 units) long before for any curve within the
// coordinate range.
constexpr int kMeetMaxDepth = 64;

struct CurveBox {
    double xmin, ymin, xmax, ymax;
};

// The box of the control points can be larger than the curve's own but contains it, so two such
// boxes lying apart prove that the curves do not meet.
[[gnu::always_inline]] inline CurveBox polyBox(const double* p) {
    CurveBox b;
    controlPolygonBounds(p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], &b.xmin, &b.ymin, &b.xmax,
                         &b.ymax);
    return b;
}

CurveBox lineBox(double ax, double ay, double bx, double by) {
    return {std::min(ax, bx), std::min(ay, by), std::max(ax, bx), std::max(ay, by)};
}

#if !defined(__SSE2__)
// Touching sides count as meeting, and grow widens b on each side. With a ending at x = 10, b
// starting at 10.00005 and grow 0.0001, the test 10 < 9.99995 fails, so the boxes still meet.
bool meets(const CurveBox& a, const CurveBox& b, double grow) {
    return !(a.xmin > b.xmax + grow || a.xmax < b.xmin - grow || a.ymin > b.ymax + grow ||
             a.ymax < b.ymin - grow);
}

// The boxes touch at most along a side: no overlap with positive area.
bool abutOnly(const CurveBox& a, const CurveBox& b) {
    // Also true for boxes wholly apart, so it tells something only once a shared end is known. For
    // a box from y = 0 to 10, a level line at y = 5 is no abutment, but the same line at y = 10 is
    // one.
    return b.xmin >= a.xmax || b.xmax <= a.xmin || b.ymin >= a.ymax || b.ymax <= a.ymin;
}
#endif

Tangent direction(double ax, double ay, double bx, double by) {
    Tangent t{0, 0, 0};
    unitDirection(ax, ay, bx, by, &t.dx, &t.dy);
    return t;
}

// Takes the curve's own extent, since the box of the control points would also admit points beside
// the curve. The 1e-7 leaves room for rounding.
bool inTightBox(const double* h, double x, double y) {
    double b[4];
    bezierBounds(h[0], h[1], h[2], h[3], h[4], h[5], h[6], h[7], &b[0], &b[1], &b[2], &b[3]);
    return x >= b[0] - 1e-7 && x <= b[2] + 1e-7 && y >= b[1] - 1e-7 && y <= b[3] + 1e-7;
}

// Leaves m->more untouched, so m has to be cleared before the call.
void lineLine(double ax, double ay, double bx, double by, double cx, double cy, double dx,
              double dy, MeetPair* m, double tol) {
    meetLineLine(ax, ay, bx, by, cx, cy, dx, dy, &m->x[0], &m->y[0], &m->k[0], &m->x[1], &m->y[1],
                 &m->k[1], tol);
}

// Re-tests the meetings next to the split point M of a halved curve: a touch there may be a
// crossing seen from both halves; a crossing must lie on one of the halves.
template <typename TouchIsCrossing>
void recheckAtSplit(MeetPair* m, const double* h1, const double* h2, double tol,
                    TouchIsCrossing touchIsCrossing) {
    // The first half ends where the second begins, so its last point is M. With tol 0.0001,
    // meetings up to 0.0002 from M are judged again.
    const double mx = h1[6], my = h1[7];
    for (int i = 0; i < 2; ++i) {
        if (m->k[i] == 0 || !isNearPoint(m->x[i], m->y[i], mx, my, 2 * tol))
            continue;
        // mergeHalfMeetings gives a point found by both halves the kind 2, so a plain crossing
        // through M arrives here looking like a touch. The callback decides from the directions; a
        // point it does not call a crossing is dropped, not kept as a touch.
        if (m->k[i] == 2)
            m->k[i] = touchIsCrossing() ? 1 : 0;
        else if (m->k[i] == 1 && !inTightBox(h1, m->x[i], m->y[i]) &&
                 !inTightBox(h2, m->x[i], m->y[i]))
            m->k[i] = 0;
    }
}

// The straight segment a curve is met with and its box, the same at every halving.
struct MeetLine {
    double l1x, l1y, l2x, l2y;
    CurveBox box;
};

MeetLine meetLine(double l1x, double l1y, double l2x, double l2y) {
    return MeetLine{l1x, l1y, l2x, l2y, lineBox(l1x, l1y, l2x, l2y)};
}

// A meeting's two answers, and whether a third was left out, as the public calls hand them on.
[[gnu::always_inline]] inline void handOn(const MeetPair& m, double* x1, double* y1, int* k1,
                                          double* x2, double* y2, int* k2, bool* more) {
    if (more)
        *more = m.more;
    *x1 = m.x[0];
    *y1 = m.y[0];
    *k1 = m.k[0];
    *x2 = m.x[1];
    *y2 = m.y[1];
    *k2 = m.k[1];
}

// After the meetings of both halves h1 and h2 of the curve p with the line (the second half's
// in second): they are merged into m and those at the split point tested again.
void joinHalvesOnLine(const double* p, const double* h1, const double* h2, const MeetLine& l,
                      const MeetPair& second, MeetPair* m, double tol) {
    // The end points of curve and line, start then end; mergeHalfMeetings needs them to choose
    // among three crossings.
    const double first[4] = {p[0], p[1], p[6], p[7]};
    const double other[4] = {l.l1x, l.l1y, l.l2x, l.l2y};
    mergeHalfMeetings(first, other, second, m, tol);
    recheckAtSplit(m, h1, h2, tol, [&] {
        // The chords from the curve's start to M and from M to its end serve as its directions
        // into and out of M. The line runs straight through, so it gives the same direction twice.
        const Tangent line = direction(l.l1x, l.l1y, l.l2x, l.l2y);
        return contactKind(direction(p[0], p[1], h1[6], h1[7]), direction(h1[6], h1[7], p[6], p[7]),
                           line, line, 1e-7) == 1;
    });
}

// The same for two curves a and b, of which split was halved into h1 and h2 and other is the
// one its halves met.
void joinHalvesOnCurve(const double* a, const double* b, const double* split, const double* other,
                       const double* h1, const double* h2, const MeetPair& second, MeetPair* m,
                       double tol) {
    const double first[4] = {a[0], a[1], a[6], a[7]};
    const double sec[4] = {b[0], b[1], b[6], b[7]};
    mergeHalfMeetings(first, sec, second, m, tol);
    recheckAtSplit(m, h1, h2, tol, [&] {
        // The other curve starts or ends at M, so its chord cannot tell how it would pass M. The
        // meeting counts as a crossing without asking contactKind.
        if (isNearPoint(h1[6], h1[7], other[0], other[1], tol) ||
            isNearPoint(h1[6], h1[7], other[6], other[7], tol))
            return true;
        // The chord from end to end approximates the other curve's direction at M, both coming and
        // going.
        const Tangent od = direction(other[0], other[1], other[6], other[7]);
        return contactKind(direction(split[0], split[1], h1[6], h1[7]),
                           direction(h1[6], h1[7], split[6], split[7]), od, od, 1e-7) == 1;
    });
}

#if defined(__SSE2__)
// The control polygon's box as its lower and upper corners. The box is only compared (the
// pieces' coordinates are finite), so which of two equal numbers a minimum takes is no matter.
struct PairBox {
    __m128d lo, hi;
};

[[gnu::always_inline]] inline PairBox boxOfPairs(const PairCubic& c) {
    return PairBox{_mm_min_pd(_mm_min_pd(c.p0, c.p1), _mm_min_pd(c.p2, c.p3)),
                   _mm_max_pd(_mm_max_pd(c.p0, c.p1), _mm_max_pd(c.p2, c.p3))};
}

[[gnu::always_inline]] inline PairBox loadBox(const CurveBox& b) {
    // _mm_set_pd takes the high lane first, so y is written before x to put x in the low lane.
    return PairBox{_mm_set_pd(b.ymin, b.xmin), _mm_set_pd(b.ymax, b.xmax)};
}

[[gnu::always_inline]] inline CurveBox storeBox(const PairBox& b) {
    return CurveBox{pairX(b.lo), pairY(b.lo), pairX(b.hi), pairY(b.hi)};
}

// meets(a, b, grow) with b's corners already grown: lo - grow and hi + grow.
[[gnu::always_inline]] inline bool meetsGrown(const PairBox& a, const PairBox& grown) {
    // Both axes are tested at once. A set bit means apart in x or in y, and one such axis is
    // enough to part the boxes.
    const __m128d apart = _mm_or_pd(_mm_cmpgt_pd(a.lo, grown.hi), _mm_cmplt_pd(a.hi, grown.lo));
    return _mm_movemask_pd(apart) == 0;
}

// abutOnly(a, b) on the corners.
[[gnu::always_inline]] inline bool abutOnlyPairs(const PairBox& a, const PairBox& b) {
    return _mm_movemask_pd(_mm_or_pd(_mm_cmpge_pd(b.lo, a.hi), _mm_cmple_pd(b.hi, a.lo))) != 0;
}

// isNearPoint(v, q, tol) with q's corners lo = q - tol and hi = q + tol made once.
[[gnu::always_inline]] inline bool nearCorners(__m128d v, const PairBox& q) {
    // Mask 3 means that both lanes passed: v lies in a square around q, not in a circle.
    return _mm_movemask_pd(_mm_and_pd(_mm_cmple_pd(q.lo, v), _mm_cmple_pd(v, q.hi))) == 3;
}

[[gnu::always_inline]] inline PairBox aroundPoint(double x, double y, double tol) {
    const __m128d v = _mm_set_pd(y, x), t = _mm_set1_pd(tol);
    return PairBox{_mm_sub_pd(v, t), _mm_add_pd(v, t)};
}

// The curve p, whose control polygon's box is cb (the caller measured it to tell whether to
// enter it), against the line. A halving of which one half meets the line's box goes on with
// that half in place of a call: most meetings descend so to a flat piece. The piece is held
// in (x, y) pairs and tested in them, the same steps on the same numbers as the scalar form.
void bezierLine(const double* p0, const CurveBox& cb0, const MeetLine& l, MeetPair* m, double tol,
                int depth) {
    const double l1x = l.l1x, l1y = l.l1y, l2x = l.l2x, l2y = l.l2y;
    const CurveBox& lb = l.box;
    // The line stays the same through the whole descent, so the corners around its ends and its
    // grown box are made once, before the loop.
    const PairBox near1 = aroundPoint(l1x, l1y, 1e-7), near2 = aroundPoint(l2x, l2y, 1e-7);
    const PairBox line = loadBox(lb);
    const __m128d grow = _mm_set1_pd(tol);
    const PairBox grown{_mm_sub_pd(line.lo, grow), _mm_add_pd(line.hi, grow)};
    PairCubic c = loadCubic(p0);
    PairBox cb = loadBox(cb0);
    // m is cleared where a return leaves part of it unwritten, not at every halving.
    for (;; ++depth) {
        const bool s1 = nearCorners(c.p0, near1), s2 = nearCorners(c.p0, near2);
        const bool e1 = nearCorners(c.p3, near1), e2 = nearCorners(c.p3, near2);
        // The piece runs from one end of the line to the other. Both ends are answered as
        // crossings and the halving stops, whatever the curve does in between.
        if ((s1 && e2) || (s2 && e1)) {
            *m = MeetPair{{pairX(c.p0), pairX(c.p3)}, {pairY(c.p0), pairY(c.p3)}, {1, 1}};
            return;
        }
        // A shared end with boxes that only abut is the single meeting if the piece's other end
        // lies outside the line's box. Otherwise the curve may come back to the line: over the
        // line (0,0)-(10,0), an arch from (0,0) to (5,0) abuts it, but (5,0) is within the line's
        // box, so the halving goes on.
        if ((s1 || s2 || e1 || e2) && abutOnlyPairs(cb, line)) {
            const bool atStart = s1 || s2;
            const __m128d o = atStart ? c.p3 : c.p0;
            const double ox = pairX(o), oy = pairY(o);
            if (ox < lb.xmin - 1e-7 || ox > lb.xmax + 1e-7 || oy < lb.ymin - 1e-7 ||
                oy > lb.ymax + 1e-7) {
                const __m128d at = atStart ? c.p0 : c.p3;
                *m = MeetPair();
                m->x[0] = pairX(at);
                m->y[0] = pairY(at);
                m->k[0] = 1;
                return;
            }
        }
        // At the depth limit a piece counts as flat whatever its shape. This bounds the loop and
        // the recursion together, because the depth is counted up in both.
        if (depth >= kMeetMaxDepth || isBezierFlatPairs(c.p0, c.p1, c.p2, c.p3, 11, 40)) {
            *m = MeetPair();
            lineLine(pairX(c.p0), pairY(c.p0), pairX(c.p3), pairY(c.p3), l1x, l1y, l2x, l2y, m,
                     tol);
            return;
        }
        PairCubic c1, c2;
        halvePairs(c, &c1, &c2);
        const PairBox b1 = boxOfPairs(c1), b2 = boxOfPairs(c2);
        const bool q1 = meetsGrown(b1, grown), q2 = meetsGrown(b2, grown);
        // The box moves on with its half, since the abutment test of the next turn must see the
        // box of the current piece, not of the curve that came in.
        if (q1 != q2) {
            c = q1 ? c1 : c2;
            cb = q1 ? b1 : b2;
            continue;
        }
        if (!q1) {
            *m = MeetPair();
            return;
        }
        // Both halves reach the line, so the loop cannot go on with one piece. c still holds the
        // whole piece here, and the join needs its ends besides the two halves.
        double p[8], h1[8], h2[8];
        storeCubic(c, p);
        storeCubic(c1, h1);
        storeCubic(c2, h2);
        bezierLine(h1, storeBox(b1), l, m, tol, depth + 1);
        // The second half needs a pair of its own: a call overwrites the pair it is given, and the
        // first half's answers are already in m.
        MeetPair second;
        bezierLine(h2, storeBox(b2), l, &second, tol, depth + 1);
        joinHalvesOnLine(p, h1, h2, l, second, m, tol);
        return;
    }
}

// isNearPoint(v, q, tol) for two points given as pairs.
[[gnu::always_inline]] inline bool nearPair(__m128d v, __m128d q, double tol) {
    const __m128d t = _mm_set1_pd(tol);
    return nearCorners(v, PairBox{_mm_sub_pd(q, t), _mm_add_pd(q, t)});
}

// |x3 - x0| + |y3 - y0|
[[gnu::always_inline]] inline double chordSpan(const PairCubic& c) {
    // andnot with -0.0 clears the sign bit in both lanes, which is fabs for each: a chord of (3,
    // -4) gives 7.
    const __m128d d = _mm_andnot_pd(_mm_set1_pd(-0.0), _mm_sub_pd(c.p3, c.p0));
    return pairX(d) + pairY(d);
}

// The curves a and b with their control polygons' boxes ba and bb, handed down the halvings.
// Both are held in (x, y) pairs, and a halving of which one half meets the other curve's box
// goes on with that half in place of a call; the steps and numbers are the scalar form's.
void bezierBezier(const double* a0, const CurveBox& ba0, const double* b0, const CurveBox& bb0,
                  MeetPair* m, double tol, int depth) {
    PairCubic a = loadCubic(a0), b = loadCubic(b0);
    PairBox ba = loadBox(ba0), bb = loadBox(bb0);
    const __m128d grow = _mm_set1_pd(tol);
    // m is cleared where a return leaves part of it unwritten, not at every halving.
    for (;; ++depth) {
        // Ends count as shared within 1e-7, much tighter than the tolerance intersectBezier
        // passes, so that the shortcuts below apply only to ends that are the same point up to
        // rounding.
        const bool a0b0 = nearPair(a.p0, b.p0, 1e-7), a0b3 = nearPair(a.p0, b.p3, 1e-7);
        const bool a3b0 = nearPair(a.p3, b.p0, 1e-7), a3b3 = nearPair(a.p3, b.p3, 1e-7);
        if (a0b0 || a0b3 || a3b0 || a3b3) {
            // With both ends shared and the control points within 10 units, the curves run so
            // close that the boxes of their halves would keep overlapping, so they are settled
            // without halving. Control points equal within 1e-7 make it one curve, kind 4;
            // otherwise the two ends are crossings.
            if (a0b0 && a3b3 && nearPair(a.p1, b.p1, 10) && nearPair(a.p2, b.p2, 10)) {
                const int k = nearPair(a.p1, b.p1, 1e-7) && nearPair(a.p2, b.p2, 1e-7) ? 4 : 1;
                *m = MeetPair{{pairX(a.p0), pairX(a.p3)}, {pairY(a.p0), pairY(a.p3)}, {k, k}};
                return;
            }
            // The same with b run backwards: a's first control point is compared with b's second
            // and the other way round, and full agreement gives kind 3.
            if (a0b3 && a3b0 && nearPair(a.p1, b.p2, 10) && nearPair(a.p2, b.p1, 10)) {
                const int k = nearPair(a.p1, b.p2, 1e-7) && nearPair(a.p2, b.p1, 1e-7) ? 3 : 1;
                *m = MeetPair{{pairX(a.p0), pairX(a.p3)}, {pairY(a.p0), pairY(a.p3)}, {k, k}};
                return;
            }
            // With one end shared and no overlap of the boxes, that end is answered as the one
            // crossing.
            if (abutOnlyPairs(ba, bb)) {
                const __m128d at = a0b0 || a0b3 ? a.p0 : a.p3;
                *m = MeetPair();
                m->x[0] = pairX(at);
                m->y[0] = pairY(at);
                m->k[0] = 1;
                return;
            }
        }
        const bool fa = depth >= kMeetMaxDepth || isBezierFlatPairs(a.p0, a.p1, a.p2, a.p3, 11, 40),
                   fb = depth >= kMeetMaxDepth || isBezierFlatPairs(b.p0, b.p1, b.p2, b.p3, 11, 40);
        if (fa && fb) {
            *m = MeetPair();
            lineLine(pairX(a.p0), pairY(a.p0), pairX(a.p3), pairY(a.p3), pairX(b.p0), pairY(b.p0),
                     pairX(b.p3), pairY(b.p3), m, tol);
            return;
        }
        // The flat curve is replaced by its chord, and from here on only the other one is halved.
        // Its current piece goes along with the box that belongs to it.
        if (fa || fb) {
            double curve[8];
            storeCubic(fa ? b : a, curve);
            const PairCubic& chord = fa ? a : b;
            bezierLine(curve, storeBox(fa ? bb : ba),
                       meetLine(pairX(chord.p0), pairY(chord.p0), pairX(chord.p3), pairY(chord.p3)),
                       m, tol, depth + 1);
            return;
        }
        // Halving the longer curve keeps the two pieces similar in size. The measure is |dx| +
        // |dy|, not the true length: a chord of (300, 400) counts 700 and one of (600, 50) counts
        // 650, so the first is halved although it is shorter. On a tie a is halved.
        const bool splitA = chordSpan(a) >= chordSpan(b);
        PairCubic c1, c2;
        halvePairs(splitA ? a : b, &c1, &c2);
        const PairBox& ob = splitA ? bb : ba;
        // Made anew at every turn, unlike in bezierLine, because either curve can be the one
        // halved and the other's box is what counts.
        const PairBox grown{_mm_sub_pd(ob.lo, grow), _mm_add_pd(ob.hi, grow)};
        const PairBox b1 = boxOfPairs(c1), b2 = boxOfPairs(c2);
        const bool q1 = meetsGrown(b1, grown), q2 = meetsGrown(b2, grown);
        // The half that is left takes the place of the curve it came from, together with its box.
        // The other curve is kept whole for the next turn.
        if (q1 != q2) {
            (splitA ? a : b) = q1 ? c1 : c2;
            (splitA ? ba : bb) = q1 ? b1 : b2;
            continue;
        }
        if (!q1) {
            *m = MeetPair();
            return;
        }
        double split[8], other[8], h1[8], h2[8];
        // Neither a nor b has been replaced on this path, so split is the whole piece that h1 and
        // h2 were made from.
        storeCubic(splitA ? a : b, split);
        storeCubic(splitA ? b : a, other);
        storeCubic(c1, h1);
        storeCubic(c2, h2);
        const CurveBox obox = storeBox(ob);
        // Keeps a in first place and b in second whichever was halved, so the tie rule and the
        // order of the answers stay the same down the recursion.
        auto run = [&](const double* half, const CurveBox& hb, MeetPair* out) {
            if (splitA)
                bezierBezier(half, hb, other, obox, out, tol, depth + 1);
            else
                bezierBezier(other, obox, half, hb, out, tol, depth + 1);
        };
        run(h1, storeBox(b1), m);
        MeetPair second;
        run(h2, storeBox(b2), &second);
        joinHalvesOnCurve(splitA ? split : other, splitA ? other : split, split, other, h1, h2,
                          second, m, tol);
        return;
    }
}

#else
// The curve p, whose control polygon's box is cb (the caller measured it to tell whether to
// enter it), against the line. A halving of which one half meets the line's box goes on with
// that half in place of a call: most meetings descend so to a flat piece.
void bezierLine(const double* p0, const CurveBox& cb0, const MeetLine& l, MeetPair* m, double tol,
                int depth) {
    const double l1x = l.l1x, l1y = l.l1y, l2x = l.l2x, l2y = l.l2y;
    const CurveBox& lb = l.box;
    // Two buffers used in turn carry the remaining half from one turn to the next, since h1 and h2
    // end with each turn of the loop.
    double piece[2][8];
    const double* p = p0;
    CurveBox cb = cb0;
    for (int turn = 0;; turn ^= 1, ++depth) {
        *m = MeetPair();
        const bool s1 = isNearPoint(p[0], p[1], l1x, l1y, 1e-7),
                   s2 = isNearPoint(p[0], p[1], l2x, l2y, 1e-7);
        const bool e1 = isNearPoint(p[6], p[7], l1x, l1y, 1e-7),
                   e2 = isNearPoint(p[6], p[7], l2x, l2y, 1e-7);
        if ((s1 && e2) || (s2 && e1)) {
            *m = MeetPair{{p[0], p[6]}, {p[1], p[7]}, {1, 1}};
            return;
        }
        if ((s1 || s2 || e1 || e2) && abutOnly(cb, lb)) {
            const bool atStart = s1 || s2;
            const double ox = atStart ? p[6] : p[0], oy = atStart ? p[7] : p[1];
            if (ox < lb.xmin - 1e-7 || ox > lb.xmax + 1e-7 || oy < lb.ymin - 1e-7 ||
                oy > lb.ymax + 1e-7) {
                m->x[0] = atStart ? p[0] : p[6];
                m->y[0] = atStart ? p[1] : p[7];
                m->k[0] = 1;
                return;
            }
        }
        if (depth >= kMeetMaxDepth || isCubicFlat(p)) {
            lineLine(p[0], p[1], p[6], p[7], l1x, l1y, l2x, l2y, m, tol);
            return;
        }
        double h1[8], h2[8];
        halveBezier(p, h1, h2);
        const CurveBox b1 = polyBox(h1), b2 = polyBox(h2);
        const bool q1 = meets(b1, lb, tol), q2 = meets(b2, lb, tol);
        if (q1 != q2) {
            // The half goes on in the other buffer: p may be the one just halved.
            double* next = piece[turn];
            std::copy(q1 ? h1 : h2, (q1 ? h1 : h2) + 8, next);
            p = next;
            cb = q1 ? b1 : b2;
            continue;
        }
        // m was cleared at the start of this turn, so a plain return answers that there is no
        // meeting.
        if (!q1)
            return;
        bezierLine(h1, b1, l, m, tol, depth + 1);
        MeetPair second;
        bezierLine(h2, b2, l, &second, tol, depth + 1);
        joinHalvesOnLine(p, h1, h2, l, second, m, tol);
        return;
    }
}

// The curves a and b with their control polygons' boxes ba and bb, handed down the halvings.
void bezierBezier(const double* a, const CurveBox& ba, const double* b, const CurveBox& bb,
                  MeetPair* m, double tol, int depth) {
    *m = MeetPair();
    const bool a0b0 = isNearPoint(a[0], a[1], b[0], b[1], 1e-7),
               a0b3 = isNearPoint(a[0], a[1], b[6], b[7], 1e-7);
    const bool a3b0 = isNearPoint(a[6], a[7], b[0], b[1], 1e-7),
               a3b3 = isNearPoint(a[6], a[7], b[6], b[7], 1e-7);
    if (a0b0 || a0b3 || a3b0 || a3b3) {
        if (a0b0 && a3b3 && isNearPoint(a[2], a[3], b[2], b[3], 10) &&
            isNearPoint(a[4], a[5], b[4], b[5], 10)) {
            const int k = isNearPoint(a[2], a[3], b[2], b[3], 1e-7) &&
                                  isNearPoint(a[4], a[5], b[4], b[5], 1e-7)
                              ? 4
                              : 1;
            *m = MeetPair{{a[0], a[6]}, {a[1], a[7]}, {k, k}};
            return;
        }
        if (a0b3 && a3b0 && isNearPoint(a[2], a[3], b[4], b[5], 10) &&
            isNearPoint(a[4], a[5], b[2], b[3], 10)) {
            const int k = isNearPoint(a[2], a[3], b[4], b[5], 1e-7) &&
                                  isNearPoint(a[4], a[5], b[2], b[3], 1e-7)
                              ? 3
                              : 1;
            *m = MeetPair{{a[0], a[6]}, {a[1], a[7]}, {k, k}};
            return;
        }
        if (abutOnly(ba, bb)) {
            const bool start = a0b0 || a0b3;
            m->x[0] = start ? a[0] : a[6];
            m->y[0] = start ? a[1] : a[7];
            m->k[0] = 1;
            return;
        }
    }
    const bool fa = depth >= kMeetMaxDepth || isCubicFlat(a),
               fb = depth >= kMeetMaxDepth || isCubicFlat(b);
    if (fa && fb) {
        lineLine(a[0], a[1], a[6], a[7], b[0], b[1], b[6], b[7], m, tol);
        return;
    }
    if (fa || fb) {
        const double* curve = fa ? b : a;
        const double* chord = fa ? a : b;
        bezierLine(curve, fa ? bb : ba, meetLine(chord[0], chord[1], chord[6], chord[7]), m, tol,
                   depth + 1);
        return;
    }
    const double la = std::fabs(a[6] - a[0]) + std::fabs(a[7] - a[1]);
    const double lb = std::fabs(b[6] - b[0]) + std::fabs(b[7] - b[1]);
    const bool splitA = la >= lb;
    const double* split = splitA ? a : b;
    const double* other = splitA ? b : a;
    double h1[8], h2[8];
    halveBezier(split, h1, h2);
    const CurveBox& ob = splitA ? bb : ba;
    const CurveBox b1 = polyBox(h1), b2 = polyBox(h2);
    const bool q1 = meets(b1, ob, tol), q2 = meets(b2, ob, tol);
    auto run = [&](const double* half, const CurveBox& hb, MeetPair* out) {
        if (splitA)
            bezierBezier(half, hb, other, ob, out, tol, depth + 1);
        else
            bezierBezier(other, ob, half, hb, out, tol, depth + 1);
    };
    // A single remaining half goes on by a call here, where the pair form loops. The depth rises
    // by one either way, so both reach the limit at the same halving.
    if (q1 != q2) {
        run(q1 ? h1 : h2, q1 ? b1 : b2, m);
        return;
    }
    if (!q1)
        return;
    run(h1, b1, m);
    MeetPair second;
    run(h2, b2, &second);
    joinHalvesOnCurve(a, b, split, other, h1, h2, second, m, tol);
}
#endif

} // namespace

// pair comes in with the first half's answers and takes in those of the second half, found. first
// and second hold the end points of the two whole segments as x, y, x, y. A slot is empty when its
// kind is 0, and either slot can be the empty one afterwards, so a reader must look at both kinds.
void mergeHalfMeetings(const double* first, const double* second, const MeetPair& found,
                       MeetPair* pair, double tol) {
    pair->more = pair->more || found.more;
    int discarded = 0;
    double dx = 0, dy = 0;
    int dk = 0;
    for (int n = 0; n < 2; ++n) {
        if (found.k[n] == 0)
            continue;
        const double nx = found.x[n], ny = found.y[n];
        bool placed = false;
        for (int i = 0; i < 2 && !placed; ++i) {
            // Both halves saw the same point. The mean is kept and the kind becomes 2 whatever it
            // was before; recheckAtSplit later settles those near the split point.
            if (pair->k[i] != 0 && isNearPoint(nx, ny, pair->x[i], pair->y[i], tol)) {
                pair->x[i] = (pair->x[i] + nx) / 2;
                pair->y[i] = (pair->y[i] + ny) / 2;
                pair->k[i] = 2;
                placed = true;
            }
        }
        for (int i = 0; i < 2 && !placed; ++i) {
            // Only after no existing point matched is an empty slot used; the other order would
            // enter one point twice.
            if (pair->k[i] == 0) {
                pair->x[i] = nx;
                pair->y[i] = ny;
                pair->k[i] = found.k[n];
                placed = true;
            }
        }
        if (placed)
            continue;
        // Three points: the two farthest apart stay.
        pair->more = true;
        // Kept points at x = 0 and 10 with a new one at 4 give 100, 16 and 36, so the new one is
        // left out. A new one at 15 gives 100, 225 and 25: it replaces the point at 10, and 0 and
        // 15 remain.
        const double d12 = squaredDistance(pair->x[0], pair->y[0], pair->x[1], pair->y[1]);
        const double d1n = squaredDistance(pair->x[0], pair->y[0], nx, ny);
        const double d2n = squaredDistance(pair->x[1], pair->y[1], nx, ny);
        ++discarded;
        if (d12 >= d1n && d12 >= d2n) {
            dx = nx;
            dy = ny;
            dk = found.k[n];
        } else {
            const int replace = d1n >= d2n ? 1 : 0; // the existing point closer to the new one
            dx = pair->x[replace];
            dy = pair->y[replace];
            dk = pair->k[replace];
            pair->x[replace] = nx;
            pair->y[replace] = ny;
            pair->k[replace] = found.k[n];
        }
    }
    // Leaving out a crossing turns an odd number of crossings into an even one, and with it the
    // answer to which side the segment ends on. What follows puts that right for one left-out
    // point; a left-out touch needs nothing.
    if (discarded != 1 || (dk != 1 && dk != 3))
        return;
    auto crossingLike = [](int k) { return k == 1 || k == 3; };
    // With one touch and one crossing kept, the crossing goes as well. Two crossings and a touch
    // thus shrink to the touch alone, and the number of crossings stays even.
    if (!crossingLike(pair->k[0]) || !crossingLike(pair->k[1])) {
        if (pair->k[0] == 2)
            pair->k[1] = 0;
        else if (pair->k[1] == 2)
            pair->k[0] = 0;
        return;
    }
    // The two segments join the same two ends in opposite directions. The left-out crossing takes
    // the place of both kept ones and becomes the only answer.
    if (isNearPoint(first[0], first[1], second[2], second[3], 1e-7) &&
        isNearPoint(first[2], first[3], second[0], second[1], 1e-7)) {
        pair->x[0] = dx;
        pair->y[0] = dy;
        pair->k[0] = dk;
        pair->k[1] = 0;
        return;
    }
    const double ends[4][2] = {
        {first[0], first[1]}, {first[2], first[3]}, {second[0], second[1]}, {second[2], second[3]}};
    auto nearEnd = [&](int i, double e) {
        for (const auto& q : ends)
            if (isNearPoint(pair->x[i], pair->y[i], q[0], q[1], e))
                return true;
        return false;
    };
    // Three crossings shrink to one, so their number stays odd. A point at a segment's end is
    // preferred, first within 1e-7, then within tol. Failing that, the point nearer to the
    // left-out one goes: with 0 and 15 kept and 10 left out, the squared distances are 100 and 25,
    // so 15 is dropped.
    if (nearEnd(0, 1e-7))
        pair->k[1] = 0;
    else if (nearEnd(1, 1e-7))
        pair->k[0] = 0;
    else if (nearEnd(0, tol))
        pair->k[1] = 0;
    else if (nearEnd(1, tol))
        pair->k[0] = 0;
    else if (squaredDistance(pair->x[0], pair->y[0], dx, dy) <=
             squaredDistance(pair->x[1], pair->y[1], dx, dy))
        pair->k[0] = 0;
    else
        pair->k[1] = 0;
}

// p holds the four control points as x, y pairs. An answer of kind 0 may still carry the
// coordinates of a dropped point, so the kind has to be read before them.
void meetBezierLine(const double* p, double l1x, double l1y, double l2x, double l2y, double* x1,
                    double* y1, int* k1, double* x2, double* y2, int* k2, double tol, bool* more) {
    MeetPair m;
    bezierLine(p, polyBox(p), meetLine(l1x, l1y, l2x, l2y), &m, tol, 0);
    handOn(m, x1, y1, k1, x2, y2, k2, more);
}

void meetBezierBezier(const double* a, const double* b, double* x1, double* y1, int* k1, double* x2,
                      double* y2, int* k2, double tol, bool* more) {
    MeetPair m;
    bezierBezier(a, polyBox(a), b, polyBox(b), &m, tol, 0);
    handOn(m, x1, y1, k1, x2, y2, k2, more);
}

// Segments are named by the index of their first point, and two are adjacent when one ends at the
// point where the other starts. The order of i and j does not matter.
bool LC_Path::segmentsAdjacent(int32_t i, int32_t j, Closure closure) const {
    auto endOf = [this](int32_t s) {
        // A curve takes up three further points, a line one. For a line at 0, a curve at 1 and a
        // line at 4, the ends are 1, 4 and 5. The bound is tested first, so no kind is read beyond
        // the last point.
        return s + 1 < _number && kindAt(s + 1) == PT_CURVE ? s + 3 : s + 1;
    };
    if (endOf(i) == j || endOf(j) == i)
        return true;
    if (closure == Closure::Open)
        return false;
    // In a closed contour the segment that ends at the last point is followed by segment 0. With
    // six points, the line at 4 ends at 5 and is therefore a neighbour of 0.
    return (i == 0 && endOf(j) == _number - 1) || (j == 0 && endOf(i) == _number - 1);
}

void LC_Segment::intersectBezier(const LC_Segment& other, double* x1, double* y1, int* k1,
                                 double* x2, double* y2, int* k2, bool* more) const {
    // Every meeting below writes all six answers; the early returns clear them.
    auto none = [&] {
        *x1 = *y1 = *x2 = *y2 = 0;
        *k1 = *k2 = 0;
    };
    // Cleared at the start because neither the early returns nor the line against line case below
    // writes it.
    if (more)
        *more = false;
    const LC_Path& pa = *path;
    const LC_Path& pb = *other.path;
    const bool curveA = isCurve(), curveB = other.isCurve();
    const bool sameContour = path == other.path;
    const bool adjacent =
        sameContour &&
        pa.segmentsAdjacent(index, other.index,
                            pa.isClosed() ? LC_Path::Closure::Closed : LC_Path::Closure::Open);
    const int32_t endA = curveA ? index + 3 : index + 1;
    if (adjacent) {
        // Neighbouring lines are answered as not meeting, without any calculation; the vertex they
        // share is not reported.
        if (!curveA && !curveB) {
            none();
            return;
        }
        const double ex[2] = {double(pa.x[index]), double(pa.x[endA])};
        const double ey[2] = {double(pa.y[index]), double(pa.y[endA])};
        for (int e = 0; e < 2; ++e) {
            // This segment's box lies beyond or against one side of the other's, and one of its
            // ends is strictly past that side: with other.xmax = 100, xmin = 100 and an end at x =
            // 180 there is no meeting to report besides the shared vertex. If both ends lie on the
            // side itself, the test fails and the full search runs.
            if ((xmin >= other.xmax && ex[e] > other.xmax) ||
                (xmax <= other.xmin && ex[e] < other.xmin) ||
                (ymin >= other.ymax && ey[e] > other.ymax) ||
                (ymax <= other.ymin && ey[e] < other.ymin)) {
                none();
                return;
            }
        }
    }
    const double tol = 0.0001;
    // A line's two points or a curve's four, copied by counts the compiler knows.
    auto points = [](const LC_Path& p, int32_t s, bool curve, double* out) {
        // A line fills only the first four of the eight numbers, and the line cases below read no
        // further.
        for (int i = 0; i < 2; ++i) {
            out[2 * i] = p.x[s + i];
            out[2 * i + 1] = p.y[s + i];
        }
        if (curve)
            for (int i = 2; i < 4; ++i) {
                out[2 * i] = p.x[s + i];
                out[2 * i + 1] = p.y[s + i];
            }
    };
    double a[8], b[8];
    points(pa, index, curveA, a);
    points(pb, other.index, curveB, b);
    if (!curveA && !curveB) {
        meetLineLine(a[0], a[1], a[2], a[3], b[0], b[1], b[2], b[3], x1, y1, k1, x2, y2, k2, tol);
    } else {
        // What meetBezierLine and meetBezierBezier do, without their calls.
        MeetPair m;
        // bezierLine takes the curve first, so the two change places when the other segment is the
        // curve. The answers are points and kinds, so they need no swapping back.
        if (curveA && !curveB)
            bezierLine(a, polyBox(a), meetLine(b[0], b[1], b[2], b[3]), &m, tol, 0);
        else if (!curveA && curveB)
            bezierLine(b, polyBox(b), meetLine(a[0], a[1], a[2], a[3]), &m, tol, 0);
        else
            bezierBezier(a, polyBox(a), b, polyBox(b), &m, tol, 0);
        handOn(m, x1, y1, k1, x2, y2, k2, more);
    }
    if (!adjacent)
        return;
    // Clears only the kind, so the second answer can remain while the first is gone.
    auto dropAt = [&](int32_t vertex) {
        const double vx = pa.x[vertex], vy = pa.y[vertex];
        if (*k1 && isNearPoint(*x1, *y1, vx, vy, tol))
            *k1 = 0;
        if (*k2 && isNearPoint(*x2, *y2, vx, vy, tol))
            *k2 = 0;
    };
    // The shared vertex is this segment's start if the other comes before it, and the other's
    // start if it comes after. Both are tested, since in a contour of two segments each precedes
    // the other and both vertices are shared.
    if (pa.prev(index) == other.index)
        dropAt(index);
    if (pa.prev(other.index) == index)
        dropAt(other.index);
}

double LC_Segment::overlapLength(const LC_Segment& other, double tol) const {
    // The overlap is measured on whole coordinates with a whole tolerance. The cast cuts off the
    // fraction: 2.7 becomes 2, and anything below 1 becomes 0.
    const int32_t t = static_cast<int32_t>(tol);
    int32_t a[8], b[8];
    const bool curveA = isCurve(), curveB = other.isCurve();
    for (int i = 0; i < (curveA ? 4 : 2); ++i) {
        a[2 * i] = path->x[index + i];
        a[2 * i + 1] = path->y[index + i];
    }
    for (int i = 0; i < (curveB ? 4 : 2); ++i) {
        b[2 * i] = other.path->x[other.index + i];
        b[2 * i + 1] = other.path->y[other.index + i];
    }
    if (curveA && curveB)
        return bezierOverlapLength(a, b, t);
    // The line goes in first and the curve second, so the arguments change places here but not in
    // the next case.
    if (curveA)
        return lineBezierOverlapLength(b, a, t);
    if (curveB)
        return lineBezierOverlapLength(a, b, t);
    return lineOverlapLength(a, b, t);
}

// The base is given no path, so path is set here before isCurve and the box need it.
LC_BSegment::LC_BSegment(LC_Path* path, int32_t index) : LC_Segment(nullptr, index) {
    this->path = path;
    if (isCurve()) {
        controlPolygonBoundsInt(path->x[index], path->y[index], path->x[index + 1],
                                path->y[index + 1], path->x[index + 2], path->y[index + 2],
                                path->x[index + 3], path->y[index + 3], &xmin, &ymin, &xmax, &ymax);
    } else if (index + 1 < path->_number) {
        xmin = std::min(path->x[index], path->x[index + 1]);
        xmax = std::max(path->x[index], path->x[index + 1]);
        ymin = std::min(path->y[index], path->y[index + 1]);
        ymax = std::max(path->y[index], path->y[index + 1]);
    }
}

// Goes from cheap tests to costly ones: the stored box, then the distance to the line or, for a
// curve, its own extent and the arc fitted to it. tol widens each of them.
bool LC_BSegment::containsPoint(double px, double py, double tol) const {
    if (px < xmin - tol || px > xmax + tol || py < ymin - tol || py > ymax + tol)
        return false;
    const LC_Path& p = *path;
    const int32_t i = index;
    if (!isCurve())
        return distSqToLine(p.x[i], p.y[i], p.x[i + 1], p.y[i + 1], px, py) <= tol * tol;
    double c[8];
    for (int k = 0; k < 4; ++k) {
        c[2 * k] = p.x[i + k];
        c[2 * k + 1] = p.y[i + k];
    }
    double b[4];
    // The stored box comes from the control points and can reach well beyond the curve. This
    // tighter one also limits the arc test below, which by itself would accept points all around
    // the circle.
    bezierBounds(c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7], &b[0], &b[1], &b[2], &b[3]);
    if (px < b[0] - tol || px > b[2] + tol || py < b[1] - tol || py > b[3] + tol)
        return false;
    double cx, cy, r;
    bezierArcFit(c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7], &cx, &cy, &r, 11, 40);
    // A radius of 0 stands for a curve treated as straight, so the distance to its chord decides.
    if (r == 0)
        return distSqToLine(c[0], c[1], c[6], c[7], px, py) <= tol * tol;
    const double d2 = squaredDistance(px, py, cx, cy);
    // The radius can be negative, so its size is used. The squares are compared to spare a root:
    // for r = -50 and tol 2 the squared distance must lie between 2304 and 2704, and a point 30
    // across and 40 up from the centre, with 2500, is on the curve.
    const double ar = std::fabs(r);
    return (ar - tol) * (ar - tol) <= d2 && d2 <= (ar + tol) * (ar + tol);
}
