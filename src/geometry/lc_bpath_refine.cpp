// Clean-up of Bezier outlines made by the kernel itself: distance queries along a contour,
// the bridging of narrow wedges at the junctions of traced outlines (the caller's callback
// chooses the probe), and the resolution of the marked corners that stroke outlines keep.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>

#include "base/ptr_list.h"
#include "geometry/bezier_meet.h"
#include "geometry/bezier_point.h"
#include "geometry/bezier_segment.h"
#include "geometry/contour_walks.h"
#include "geometry/geo_pool.h"
#include "geometry/geo_predicates.h"
#include "geometry/geometry_helpers.h"
#include "geometry/kernel_helpers.h"
#include "geometry/lc_bpath.h"
#include "geometry/lc_path_set.h"
#include "geometry/lc_pt_info.h"
#include "geometry/segment_meet.h"

namespace {

// Kind that marks a point removed while a refinement runs.
constexpr int16_t kRemoved = 0;
// Kind that marks a point removed while marked corners are resolved.
constexpr int16_t kDropped = PT_ARC_JOIN;

} // namespace

// ---------------------------------------------------------------------------------------------
// Distance queries

double LC_BPath::distanceAlong(int32_t from, int32_t to, Heading walk, const double* radius2,
                               int32_t px, int32_t py, int32_t* nearest) {
    // The answer index is set before the checks, so a call refused for bad indices, missing kinds
    // or fewer than two points still leaves from in it.
    const int32_t N = _number;
    *nearest = from;
    if (N < 2 || !typ || from < 0 || to < 0 || from >= N || to >= N)
        return kNoDistance;
    // Both limits move back from control points to the anchor that starts their curve: with
    // anchors 3 and 6 and controls 4 and 5, an index of 5 becomes 3. The walk below counts in
    // anchors.
    while (from > 0 && typ[from] == PT_CURVE)
        --from;
    while (to > 0 && typ[to] == PT_CURVE)
        --to;
    const double qx = px, qy = py;
    auto removed = [&](int32_t i) { return typ[i] == kRemoved; };
    // Distance to the segment starting at anchor s (none when the foot misses a line).
    auto segmentDist = [&](int32_t s) {
        if (s < 0 || s + 1 >= N || removed(s))
            return kNoDistance;
        // A curve is measured without a foot test; for a line the test comes first, so a point
        // lying beyond its ends gets no distance from that segment.
        if (curveAt(s)) {
            double p[8];
            curvePoints(s, p);
            return distSqToBezier(p, qx, qy);
        }
        if (footWithinSegment(x[s], y[s], x[s + 1], y[s + 1], qx, qy))
            return distSqToLine(x[s], y[s], x[s + 1], y[s + 1], qx, qy);
        return kNoDistance;
    };
    // The two steps treat 0 and N - 1 as one place: forward steps use 0 for it, backward steps N -
    // 1. With N = 5, a forward step that reaches 4 gives 0, and a backward step that reaches 0
    // gives 4.
    const DistanceWalkSteps steps{[&](int32_t w) {
                                      const int32_t n = next(w);
                                      return n >= N - 1 || n <= 0 ? 0 : n;
                                  },
                                  [&](int32_t w) {
                                      const int32_t p = prev(w);
                                      return p <= 0 || p >= N ? N - 1 : p;
                                  },
                                  removed,
                                  segmentDist,
                                  [&](int32_t i) {
                                      // The segment arriving at anchor i.
                                      const int32_t s = prev(i);
                                      return s >= 0 && s < N && !removed(i) ? segmentDist(s)
                                                                            : kNoDistance;
                                  },
                                  [this](int32_t i) { return prev(i); }};
    // A null radius is passed on as 0.
    return distanceAlongWalk(*this, from, to, walk == Heading::Forward, radius2 ? *radius2 : 0, qx,
                             qy, nearest, steps);
}

double LC_BPath::closestApproach(LC_Path& other, int32_t index, int32_t to, Heading walk,
                                 const double* radius2, const double* tol, int32_t* nearest,
                                 int32_t* px, int32_t* py) {
    // Without point kinds there is nothing to walk, and the answer is one that cannot win in the
    // set's query: a tolerance of 8 gives 200 and one of 15 gives 225, neither below the squared
    // tolerance that query starts from.
    if (!typ) {
        const double t = tol ? *tol : 0;
        return t * t < 100 ? 200 : t * t;
    }
    // The predicate names the indices that cannot serve as anchors of the walk: control points and
    // points already removed by an earlier bridge.
    return closestApproachWalk(
        *this, other, index, to, walk, radius2, tol, nearest, px, py,
        [this](int32_t i) { return typ[i] == PT_CURVE || typ[i] == kRemoved; });
}

// Asks each contour in turn and keeps the strictly nearest answer, so the first contour wins a
// tie. Where none beats the squared tolerance, that value is returned and the segment and point
// stay as the caller left them.
double LC_PathSet::closestApproach(LC_Path& other, int32_t index, int32_t to, LC_Path::Heading walk,
                                   const double* radius2, const double* tol, int32_t* segment,
                                   int32_t* px, int32_t* py) {
    // A null tolerance starts the search at 0, which no squared distance can beat.
    const double t = tol ? *tol : 0;
    double best = t * t;
    // The list ends at a node whose item is null, not at a null node.
    for (PtrNode* n = first; n->item; n = n->next) {
        LC_Path* c = static_cast<LC_Path*>(n->item);
        // Each contour writes to locals, so one that loses the comparison cannot disturb the best
        // answer found so far.
        int32_t seg = *segment, qx = 0, qy = 0;
        const double d = c->closestApproach(other, index, to, walk, radius2, tol, &seg, &qx, &qy);
        if (d < best) {
            best = d;
            *segment = seg;
            *px = qx;
            *py = qy;
        }
    }
    return best;
}

// The general path has no junction refinement and answers 0, the same value the Bezier version
// gives when it has nothing to do.
int LC_Path::refineAtPointInfos(int, int32_t, int32_t, LC_PathSet*, LC_PathSet*, LC_PathSet*,
                                LC_PathSet*, JunctionCallback, void*) {
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Marked corners

namespace {

// The pair of marked points at a: with a marked neighbour on both sides the nearer one, the
// earlier point e and the later one h.
void markedPairAt(const LC_BPath& c, int32_t a, int32_t pb, int32_t pa, bool mb, bool ma,
                  int32_t& e, int32_t& h) {
    const int32_t *x = c.x, *y = c.y;
    // In each case e precedes h in contour order, which the callers rely on to find the neighbours
    // outside the pair. With marked points at 3 and 5 around a = 4, and squared distances 25 and
    // 9, the pair is 4 and 5; equal distances also choose the later pair.
    if (mb && ma) {
        const double db = squaredDistance(x[a], y[a], x[pb], y[pb]);
        const double da = squaredDistance(x[a], y[a], x[pa], y[pa]);
        if (db < da) {
            e = pb;
            h = a;
        } else {
            e = a;
            h = pa;
        }
    } else if (ma) {
        e = a;
        h = pa;
    } else {
        // This branch takes the earlier neighbour as marked without a test, so the caller must
        // have skipped points with no marked neighbour.
        e = pb;
        h = a;
    }
}

// Two curves meeting at a marked pair (e ends the curve from m - 2, h starts the one to g + 2)
// both cut at their closest points: the curve ending at e keeps its part up to the point
// nearest h; the curve starting at h keeps its part from the point nearest the new e. Control
// points within 3 units of their anchor sit on it.
void cutCurvesAtPair(LC_BPath& c, int32_t m, int32_t e, int32_t h, int32_t g) {
    // Needs two runs of four consecutive points, m - 2 to e and h to g + 2, each one whole curve.
    // The runs themselves need not touch, as a pair may wrap round the end of the contour. No
    // point is added or removed.
    int32_t *x = c.x, *y = c.y;
    auto roundPt = [&](int32_t i, double px, double py) {
        x[i] = roundToInt(px);
        y[i] = roundToInt(py);
    };
    auto snap = [&](int32_t k, int32_t anchor) {
        if (isNearPointInt(x[k], y[k], x[anchor], y[anchor], 3)) {
            x[k] = x[anchor];
            y[k] = y[anchor];
        }
    };
    // The split fills ten numbers: the two controls of the first part, the split point at s[4] and
    // s[5], then the two controls of the second part. Only the first six are used here.
    double p[8], s[10];
    c.curvePoints(m - 2, p);
    splitBezierAtClosest(p, x[h], y[h], s);
    roundPt(m - 1, s[0], s[1]);
    roundPt(m, s[2], s[3]);
    roundPt(e, s[4], s[5]);
    c.typ[e] = PT_CURVE_END;
    // Snapping waits until e has its new place, since the control is compared with the final,
    // rounded anchor.
    snap(m - 1, m - 2);
    snap(m, e);
    double q[8];
    // The second curve is loaded backwards, so that the part to keep, the one next to its far
    // anchor, comes out as the first part of the split.
    for (int k = 0; k < 4; ++k) {
        q[2 * k] = x[g + 2 - k];
        q[2 * k + 1] = y[g + 2 - k];
    }
    q[6] = x[h];
    q[7] = y[h];
    // The order of the two cuts matters: the first aims at h before it moves, this one at e after
    // it has moved. Swapping them would give other cut points.
    splitBezierAtClosest(q, x[e], y[e], s);
    // Reversed curve (end anchor, c2, c1, h): its first part runs from the end anchor.
    roundPt(g + 1, s[0], s[1]);
    roundPt(g, s[2], s[3]);
    roundPt(h, s[4], s[5]);
    // After the cut a straight piece from e leads to h, so h is a corner even though a curve
    // starts there.
    c.typ[h] = PT_CORNER;
    snap(g + 1, g + 2);
    snap(g, h);
}

// The marked pair e, h made plain points: kept as they are where they lie in their natural
// order, else merged (between straight segments), one dropped, or the curves on both sides cut
// to meet. Answers whether the contour changed.
bool resolveMarkedPair(LC_BPath& c, int32_t e, int32_t h, int32_t m, int32_t g) {
    // Here m is the point before e and g the point after h, both possibly control points. The
    // pair's kinds are settled on each path, so a false answer still means that they were
    // rewritten; it says only that no coordinate changed and no point is to be dropped.
    const int32_t N = c._number;
    int32_t *x = c.x, *y = c.y;
    int16_t* typ = c.typ;
    const bool curveBefore = typ[m] == PT_CURVE, curveAfter = typ[g] == PT_CURVE;
    // The outer anchors ab and aa are found by stepping over the control points, two per curve;
    // where that would leave the array, the neighbouring point itself is used.
    const int32_t ab = curveBefore ? (m >= 2 ? m - 2 : m) : m;
    const int32_t aa = curveAfter ? (g + 2 < N ? g + 2 : g) : g;
    // The order is natural if either side sees its own point of the pair as the nearer one. On a
    // line with ab at 0, e at 10 and h at 12, 144 > 100 settles it. With e at 12, h at 10 and aa
    // at 30, both tests fail (100 > 144 and 324 > 400) and the pair is resolved below. Coincident
    // points fail too.
    const bool natural =
        squaredDistance(x[ab], y[ab], x[h], y[h]) > squaredDistance(x[ab], y[ab], x[e], y[e]) ||
        squaredDistance(x[aa], y[aa], x[e], y[e]) > squaredDistance(x[aa], y[aa], x[h], y[h]);
    if (natural) {
        typ[e] = curveBefore ? int16_t(PT_CURVE_END) : int16_t(PT_CORNER);
        typ[h] = PT_CORNER;
        return false;
    }
    if (!curveBefore && !curveAfter) {
        // The sum is formed in 64 bits so that two large coordinates cannot overflow; the division
        // cuts towards zero, so 10 and 13 give 11.
        x[e] = int32_t((int64_t(x[e]) + x[h]) / 2);
        y[e] = int32_t((int64_t(y[e]) + y[h]) / 2);
        typ[e] = PT_CORNER;
        typ[h] = kDropped;
        return true;
    }
    // With a curve only after the pair, h must stay because it is that curve's start anchor; e can
    // go without harming a curve.
    if (!curveBefore) {
        typ[e] = kDropped;
        typ[h] = PT_CORNER;
        return true;
    }
    // The mirrored case: e is the end anchor of the curve before, so h is the one to go.
    if (!curveAfter) {
        typ[e] = PT_CURVE_END;
        typ[h] = kDropped;
        return true;
    }
    // Cutting needs both curves complete and each lying in consecutive indices. Where a curve
    // wraps or is cut short by the array's end, the pair only gets plain kinds.
    if (m >= 2 && e == m + 1 && g == h + 1 && g + 2 < N) {
        cutCurvesAtPair(c, m, e, h, g);
        return true;
    }
    typ[e] = PT_CURVE_END;
    typ[h] = PT_CORNER;
    return false;
}

// Compacts the contour: a dropped point takes the control points beside it along, a control
// pair cut short at the end loses its curve, and a closed contour closes again.
void dropMarkedPoints(LC_BPath& c, bool closed) {
    // Works in place: the write index n never passes the read index i, so nothing is overwritten
    // before it has been read.
    const int32_t N = c._number;
    int32_t *x = c.x, *y = c.y;
    int16_t* typ = c.typ;
    int32_t n = 0;
    // In an open contour point 0 is kept untouched and both indices start at 1. In a closed one
    // point 0 is examined like the others.
    const int32_t startIdx = closed ? 0 : 1;
    if (!closed)
        n = 1;
    for (int32_t i = startIdx; i < N; ++i) {
        // Point 0 of a closed contour repeats the last point, and the caller's walk marks only the
        // last. Its kind therefore decides for both, or a dropped corner would survive at index 0.
        const int16_t k = (closed && i == 0) ? typ[N - 1] : typ[i];
        if (k == kDropped) {
            // Controls already written before the dropped anchor are taken back, those after it
            // are skipped, and the neighbouring anchors are then joined by a line. With controls
            // kept at 4 and 5 and the anchor at 6 dropped, n falls from 6 to 4.
            while (n > 0 && typ[n - 1] == PT_CURVE)
                --n;
            while (i + 1 < N && typ[i + 1] == PT_CURVE)
                ++i;
            continue;
        }
        x[n] = x[i];
        y[n] = y[i];
        typ[n] = typ[i];
        // Anchor kinds are derived afresh from the point now before them, since the curve that
        // ended here may just have gone.
        if (typ[n] != PT_CURVE)
            typ[n] = n > 0 && typ[n - 1] == PT_CURVE ? int16_t(PT_CURVE_END) : int16_t(PT_CORNER);
        ++n;
    }
    // Controls left at the end have no end anchor after them and would make an incomplete curve.
    while (n > 0 && typ[n - 1] == PT_CURVE)
        --n;
    c._number = n;
    // If the closing point or point 0 was dropped, the ends no longer coincide, and a copy of
    // point 0 is added as long as the arrays have room for it.
    if (closed && n > 0 && (x[n - 1] != x[0] || y[n - 1] != y[0]) && n < c._max) {
        x[n] = x[0];
        y[n] = y[0];
        typ[n] = PT_CORNER;
        c._number = ++n;
    }
    if (n > 0)
        typ[0] = PT_START;
}

} // namespace

// Walks the points once, turning each marked one into a plain kind, alone or with a marked
// neighbour, and compacts the contour at the end. The indices therefore stay valid throughout the
// walk.
int LC_BPath::resolveMarkedCorners() {
    const int32_t N = _number;
    if (N < 3 || !typ)
        return 0;
    const bool closed = isClosed();
    // Neighbours wrap between N - 1 and 1 and pass over 0, which repeats the last point in a
    // closed contour. With N = 6, the point before 1 is 5 and the point after 5 is 1.
    auto before = [&](int32_t i) { return i <= 1 ? N - 1 : i - 1; };
    auto after = [&](int32_t i) { return i >= N - 1 ? 1 : i + 1; };
    bool repaired = false;
    for (int32_t a = 1; a < N; ++a) {
        if (typ[a] != PT_MARKED)
            continue;
        const int32_t pb = before(a), pa = after(a);
        const bool mb = typ[pb] == PT_MARKED && pb != a, ma = typ[pa] == PT_MARKED && pa != a;
        // A marked point without a marked neighbour needs only its kind: the end of a curve if a
        // control point precedes it, else a corner.
        if (!mb && !ma) {
            typ[a] = typ[before(a)] == PT_CURVE ? int16_t(PT_CURVE_END) : int16_t(PT_CORNER);
            continue;
        }
        int32_t e, h;
        markedPairAt(*this, a, pb, pa, mb, ma, e, h);
        // The outer neighbours are taken from the pair, not from a, because a may be either member
        // of it.
        if (resolveMarkedPair(*this, e, h, before(e), after(h)))
            repaired = true;
        // A pair that wrapped round the end leaves the walk where it was.
        a = std::max(a, h);
    }
    // Without a repair no coordinate has changed, so the box and the area still hold.
    if (!repaired)
        return 0;
    // The box and the area are computed from the compacted points, so this has to come first. The
    // answer is then 257 for a closed contour and 1 for an open one.
    dropMarkedPoints(*this, closed);
    computeEnclosing();
    computeArea();
    return closed ? 1 + 256 : 1;
}

// ---------------------------------------------------------------------------------------------
// Junction refinement

namespace {

// Any index is brought into range and then back to the anchor starting its segment, so callers may
// pass a control point or an index past the end. The path must have kinds and at least one point,
// as the clamp needs an upper bound not below 0.
int32_t anchorAt(const LC_Path& p, int32_t i) {
    i = std::clamp(i, 0, p._number - 1);
    while (i > 0 && p.typ[i] == PT_CURVE)
        --i;
    return i;
}

// Whether candidate segment k comes before the taken segment b in a walk from j towards l.
bool earlierInWalk(int32_t k, int32_t b, int32_t j, int32_t l, bool forward) {
    // Equal segments answer false in both directions; callers settle that case by the distance
    // from the segment's start.
    if (forward)
        return k < b || (l < j && k >= j && b < j);
    return k > b || (l < j && k <= j && b > j);
}

// The target of a bridge on the contour and the directions there: across a segment its
// tangent both ways; at a vertex from the nearest points far enough before and after it.
struct BridgeTarget {
    // The start of the segment holding the target; at a vertex it becomes the index of the vertex
    // itself.
    int32_t s = 0;
    double Tx = 0, Ty = 0;
    // Unit directions of the contour arriving at the target and leaving it, both in contour order.
    // They are equal when the target lies inside a segment.
    double inx = 1, iny = 0, outx = 1, outy = 0;
    bool straight = true;
    bool atVertex = false;
};

// Completes a target whose s, Tx and Ty are already set. At a vertex it may also move s, so later
// steps must read it after this call.
void bridgeDirections(const LC_BPath& c, BridgeTarget& t, int32_t w, bool small) {
    const int32_t N = c._number;
    const int32_t* x = c.x;
    const int32_t* y = c.y;
    // The answer 2 means that neither end is near. The tight tolerance is tried first, so a target
    // sitting on one end is settled before the wider one, under which both ends of a short segment
    // might qualify. The wider one is an integer division: w = 35 gives 3.
    int e = c.endNear(t.s, t.Tx, t.Ty, 1.0);
    if (e == 2)
        e = c.endNear(t.s, t.Tx, t.Ty, w / 10);
    t.atVertex = e != 2;
    if (!t.atVertex) {
        if (c.curveAt(t.s)) {
            double p[8];
            c.curvePoints(t.s, p);
            bezierTangentAt(p, t.Tx, t.Ty, &t.inx, &t.iny, EndDirection::FromCurve);
        } else {
            unitDirection(x[t.s], y[t.s], x[t.s + 1], y[t.s + 1], &t.inx, &t.iny);
        }
        t.outx = t.inx;
        t.outy = t.iny;
        t.straight = true;
        return;
    }
    // An answer of 1 names the far end of the segment, so the vertex is the next anchor; the
    // closing index is then folded onto 0.
    if (e == 1)
        t.s = c.next(t.s);
    if (t.s >= N - 1)
        t.s = 0;
    // Points close to the target give a direction ruled by rounding, so they are passed over: w =
    // 50 asks for a gap of 10 units. A contour smaller than the bridge may have no point that far
    // off, and there only the near-point test applies.
    const double minGap = small ? 0 : w / 5.0;
    auto farEnough = [&](int32_t i) {
        return !isNearPoint(x[i], y[i], t.Tx, t.Ty, 2) &&
               (small || squaredDistance(x[i], y[i], t.Tx, t.Ty) >= minGap * minGap);
    };
    // The search back goes from 0 to N - 2, as N - 1 repeats point 0; the search forward goes from
    // N - 1 to 1 for the same reason. Control points count as well, so a curve gives a direction
    // close to its tangent.
    int32_t i = t.s - 1 < 0 ? N - 2 : t.s - 1;
    const int32_t stopIn = i;
    for (int32_t guard = 0; guard < N; ++guard) {
        // A removed point ends the search, since the contour beyond it has been replaced by a
        // bridge; its coordinates are still there and serve for the direction. After a full circle
        // the last point reached is used, even if it is near.
        if (farEnough(i) || c.typ[i] == kRemoved)
            break;
        i = i <= 0 ? N - 2 : i - 1;
        if (i == stopIn)
            break;
    }
    unitDirection(x[i], y[i], t.Tx, t.Ty, &t.inx, &t.iny);
    int32_t k = t.s + 1 > N - 1 ? 1 : t.s + 1;
    const int32_t stopOut = k;
    for (int32_t guard = 0; guard < N; ++guard) {
        if (farEnough(k) || c.typ[k] == kRemoved)
            break;
        k = k >= N - 1 ? 1 : k + 1;
        if (k == stopOut)
            break;
    }
    unitDirection(t.Tx, t.Ty, x[k], y[k], &t.outx, &t.outy);
    t.straight = compareDirections(t.inx, t.iny, t.outx, t.outy, 0.1) == 2;
}

// The end of the probe from the target across the wedge, by the callback's answer r: turned
// off the target's direction (2), along the foreign contour met (1), else straight across.
void bridgeProbeEnd(const LC_BPath& c, const BridgeTarget& t, int r, bool forward, int32_t w,
                    const LC_PtInfo* F, const LC_PathSet* ownerB, double* Ex, double* Ey) {
    const double L5 = 5.0 * w;
    if (r == 2) {
        // The turned probe is refused at a sharp vertex, where the angle between the two sides is
        // under 90 or over 270 degrees; such a target falls through to the probe straight across.
        const double turn = arcSweep(-t.inx, -t.iny, t.outx, t.outy, SweepSense::Forwards);
        if (!(t.atVertex && (turn < M_PI / 2 || turn > 3 * M_PI / 2))) {
            double ux, uy;
            if (forward) {
                // The turn is 135 degrees forward and 45 degrees backward. The other angle of each
                // pair is the same turn in the opposite sense (225 is -135, 315 is -45), so the
                // sign of the area mirrors the probe to the matching side.
                ux = t.inx;
                uy = t.iny;
                rotateDirection(&ux, &uy, c._area < 0 ? 3 * M_PI / 4 : 5 * M_PI / 4);
            } else {
                ux = t.outx;
                uy = t.outy;
                rotateDirection(&ux, &uy, c._area < 0 ? M_PI / 4 : 7 * M_PI / 4);
            }
            *Ex = t.Tx + L5 * ux;
            *Ey = t.Ty + L5 * uy;
            return;
        }
    } else if (r == 1 && F) {
        // F is null when the target came from an approach of contours and not from a junction. An
        // answer of 1 then also ends in the probe straight across, as it does when the foreign
        // segment index is out of range.
        double ux = 1, uy = 0;
        // The leaving contour is preferred if it belongs to the given set, else the arriving one
        // is taken, and the segment index must come from the same side as the contour.
        LC_Path* o = F->leaving && F->leaving->_owner == ownerB ? F->leaving : F->arriving;
        const int32_t seg = o == F->leaving ? F->leavingSeg : F->arrivingSeg;
        if (o && seg >= 0 && seg + 1 < o->_number) {
            const bool curve =
                o->isBezierPath() && seg + 3 < o->_number && o->typ[seg + 1] == PT_CURVE;
            if (curve) {
                double p[8];
                for (int k = 0; k < 4; ++k) {
                    p[2 * k] = o->x[seg + k];
                    p[2 * k + 1] = o->y[seg + k];
                }
                bezierTangentAt(p, t.Tx, t.Ty, &ux, &uy, EndDirection::FromCurve);
            } else {
                unitDirection(o->x[seg], o->y[seg], o->x[seg + 1], o->y[seg + 1], &ux, &uy);
            }
            if (o == F->leaving) {
                // Backward along the leaving contour.
                ux = -ux;
                uy = -uy;
            }
            *Ex = t.Tx + L5 * ux;
            *Ey = t.Ty + L5 * uy;
            return;
        }
    }
    const bool side = c._area < 0;
    // Inside a segment the probe is a perpendicular of 1.5 widths. A vertex has no single
    // perpendicular, so the middle of two is used below.
    if (!t.atVertex) {
        offsetAcross(t.Tx, t.Ty, t.inx, t.iny, 1.5 * w, side, Ex, Ey);
        return;
    }
    // The directions across both sides are averaged and the result is stretched to full length
    // again. With w = 10 and sides along x and y, both offsets are 50 units long, their midpoint
    // lies on the diagonal, and the probe runs 50 units that way.
    double ax, ay, bx, by, ux, uy;
    offsetAcross(t.Tx, t.Ty, t.inx, t.iny, L5, side, &ax, &ay);
    offsetAcross(t.Tx, t.Ty, t.outx, t.outy, L5, side, &bx, &by);
    unitDirection(t.Tx, t.Ty, 0.5 * (ax + bx), 0.5 * (ay + by), &ux, &uy);
    *Ex = t.Tx + L5 * ux;
    *Ey = t.Ty + L5 * uy;
}

// Walks away from the target across the junction (from anchor j, up to limitAnchor) until the
// probe from the target to E meets the contour; the target, the segment met and the point,
// or false where the walk runs out (10 bridge widths) or into removed points.
bool bridgeWalk(const LC_BPath& c, const BridgeTarget& t, int32_t j, int32_t limitAnchor,
                bool forward, int32_t w, double Ex, double Ey, int32_t* targetSeg, double* tx,
                double* ty, int32_t* crossSeg, double* cx, double* cy) {
    const int32_t N = c._number;
    const int32_t* x = c.x;
    const int32_t* y = c.y;
    double walked = 0;
    int32_t cur = j;
    for (int32_t guard = 0; guard < N; ++guard) {
        int32_t s0, s1;
        // In either direction s0 to s1 is the segment in contour order; only the end from which
        // the walk enters it differs. The curve and line tests can therefore use s0 as the start
        // in both cases.
        if (forward) {
            s0 = cur >= N - 1 ? 0 : cur;
            s1 = c.next(s0);
        } else {
            s1 = cur <= 0 ? N - 1 : cur;
            s0 = c.prev(s1);
        }
        if (s0 < 0 || s1 < 0 || s0 >= N || s1 >= N)
            return false;
        // The limit is not tested on the first round, so the segment next to the junction is
        // examined in any case.
        if (guard > 0 && (forward ? s0 : s1) == limitAnchor)
            return false;
        if (c.typ[s0] == kRemoved || c.typ[s1] == kRemoved)
            return false;
        double x1, y1, x2, y2;
        int k1 = 0, k2 = 0;
        double len;
        if (c.curveAt(s0)) {
            double p[8];
            c.curvePoints(s0, p);
            // A meeting gives up to two points, each with its own flag. A flag of 1 is taken as a
            // hit, and the first point goes before the second.
            meetBezierLine(p, t.Tx, t.Ty, Ex, Ey, &x1, &y1, &k1, &x2, &y2, &k2, 1e-4);
            len = bezierLength(p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7]);
        } else {
            const int32_t e1 = s0 + 1;
            meetLineLine(x[s0], y[s0], x[e1], y[e1], t.Tx, t.Ty, Ex, Ey, &x1, &y1, &k1, &x2, &y2,
                         &k2, 1e-4);
            len = std::sqrt(squaredDistance(x[s0], y[s0], x[e1], y[e1]));
        }
        if (k1 == 1 || k2 == 1) {
            *targetSeg = t.s;
            *tx = t.Tx;
            *ty = t.Ty;
            *crossSeg = s0;
            *cx = k1 == 1 ? x1 : x2;
            *cy = k1 == 1 ? y1 : y2;
            // A point that is not finite makes the whole probe fail, so it does not reach the
            // rounding in the bridge.
            return std::isfinite(*cx) && std::isfinite(*cy);
        }
        // The length is added after the test, so the segment that exceeds the limit is still
        // examined. With w = 20 the limit is 200: segments of 150 and 80 are both tested, and the
        // walk stops at 230.
        walked += len;
        if (walked > 10.0 * w)
            return false;
        cur = forward ? s1 : s0;
    }
    return false;
}

} // namespace

// Two searches are run and merged: the anchors of this contour against the set, then the closest
// approach of the set to this contour. The one met earlier in the walk is returned as a segment
// and a point; false means neither came near enough.
bool LC_BPath::findApproach(int32_t start, int32_t limit, bool forward, const double* radius2,
                            const double* tol, LC_PathSet* set, int32_t* segment, double* px,
                            double* py) {
    const int32_t N = _number;
    if (!set || set->count == 0 || N < 2)
        return false;
    const double R2 = radius2 ? *radius2 : 0;
    const double t = tol ? *tol : 10;
    int32_t j = anchorAt(*this, start), L = anchorAt(*this, limit);
    // A backward walk starts from the closing index instead of 0, matching what its steps return,
    // so the comparisons with j and L can succeed.
    if (!forward) {
        if (j == 0)
            j = N - 1;
        if (L == 0)
            L = N - 1;
    }
    auto step = [&](int32_t i) {
        if (forward) {
            const int32_t n = next(i);
            return n >= N - 1 || n <= 0 ? 0 : n;
        }
        const int32_t p = prev(i);
        return p <= 0 || p >= N ? N - 1 : p;
    };
    // With a tolerance of 10 an anchor must come below a squared distance of 200, and the walk
    // ends once one is within 10 units. For distances 250, 180 and 90 the first is ignored, the
    // second is taken, and the third replaces it and stops the loop.
    double best = t * t + 100;
    int32_t found = -1;
    for (int32_t i = j, guard = 0; best > 100 && guard < N; ++guard) {
        if (typ[i] != kRemoved) {
            LC_Path* c = nullptr;
            int32_t s = 0;
            const double d = set->nearestContour(x[i], y[i], &c, &s);
            if (c && d < best) {
                best = d;
                found = i;
            }
        }
        i = step(i);
        if (i == L || i == j)
            break;
        // The first anchor outside the radius becomes the limit of the second search too, so both
        // cover the same stretch. With no radius given, R2 is 0 and this happens at the first
        // anchor that passes the kind test.
        if ((!forward || typ[i] != kRemoved) && squaredDistance(x[i], y[i], x[j], y[j]) >= R2) {
            L = i;
            break;
        }
    }
    // Going backward, the anchor found is the end of the segment just reached, so the segment is
    // named by the anchor before it.
    int32_t seg = found >= 0 ? found : j;
    if (!forward)
        seg = prev(seg);
    double ax = found >= 0 ? x[found] : 0, ay = found >= 0 ? y[found] : 0;
    int32_t aseg = 0, qx = 0, qy = 0;
    const double d = set->closestApproach(
        *this, j, L, forward ? Heading::Forward : Heading::Backward, radius2, &t, &aseg, &qx, &qy);
    // An approach of 10 units or more does not count; the anchor alone then decides, although it
    // may itself be somewhat farther than that.
    if (d >= 100) {
        if (found < 0)
            return false;
        *segment = seg;
        *px = ax;
        *py = ay;
        return true;
    }
    // The approach point wins unless the anchor comes earlier in the walk.
    if (found >= 0) {
        // On one segment the point nearer its start comes first going forward and last going
        // backward. Going forward with the anchor at 0 and the approach at 6 units from the start,
        // the anchor wins.
        const bool anchorFirst = seg == aseg
                                     ? (forward ? squaredDistance(x[seg], y[seg], ax, ay) <
                                                      squaredDistance(x[seg], y[seg], qx, qy)
                                                : squaredDistance(x[seg], y[seg], ax, ay) >
                                                      squaredDistance(x[seg], y[seg], qx, qy))
                                     : earlierInWalk(seg, aseg, j, L, forward);
        if (anchorFirst) {
            *segment = seg;
            *px = ax;
            *py = ay;
            return true;
        }
    }
    *segment = aseg;
    *px = qx;
    *py = qy;
    return true;
}

// Looks for the place where a bridge should start: a junction lying on this contour, or an
// approach of the other set, whichever the walk meets first. The junction is handed back only when
// it won, and is null otherwise.
bool LC_BPath::findBridgeTarget(int mode, int32_t start, int32_t limit, bool forward, int32_t dx,
                                int32_t dy, LC_PathSet* setA, LC_PathSet* setB, int32_t* segment,
                                double* px, double* py, LC_PtInfo** junction) {
    *junction = nullptr;
    // The reach is ten bridge widths, the same as the limit in bridgeWalk: dx = dy = 20 gives a
    // width of 20 and a reach of 200. Comparisons use its square.
    const double R = 5.0 * (double(dx) + dy);
    const double R2 = R * R;
    const int32_t j = anchorAt(*this, start);
    // Junctions of the other contours near the walk.
    LC_PtInfo* taken = nullptr;
    int32_t B = -1;
    if (setA) {
        const GeoBox& box = _encl_area;
        for (PtrNode* n = setA->first; n->item; n = n->next) {
            LC_Path* c = static_cast<LC_Path*>(n->item);
            if (c == this || !c->_ptinfo)
                continue;
            for (PtrNode* m = c->_ptinfo->first; m->item; m = m->next) {
                LC_PtInfo* q = static_cast<LC_PtInfo*>(m->item);
                // A cheap test ahead of the walk: the margin of 10 units matches the squared limit
                // of 100 below, so a junction outside the widened box could not pass that limit.
                // The box is widened in double, where the sum cannot overflow.
                if (!(double(box.xmin) - 10 < q->x && q->x < double(box.xmax) + 10 &&
                      double(box.ymin) - 10 < q->y && q->y < double(box.ymax) + 10))
                    continue;
                if (!(squaredDistance(q->x, q->y, x[j], y[j]) < R2))
                    continue;
                int32_t k = j;
                const double d = distanceAlong(
                    j, limit, forward ? Heading::Forward : Heading::Backward, &R2, q->x, q->y, &k);
                if (!(d < 100))
                    continue;
                // The first junction near the contour is taken, and a later one replaces it only
                // if the walk meets it sooner. On the same segment the distance from the segment's
                // start decides, with its sense reversed for a backward walk.
                bool replace = taken == nullptr;
                if (!replace && k == B) {
                    const double dq = squaredDistance(q->x, q->y, x[k], y[k]);
                    const double dt = squaredDistance(taken->x, taken->y, x[k], y[k]);
                    replace = forward ? dq < dt : dq > dt;
                } else if (!replace) {
                    replace = earlierInWalk(k, B, j, limit, forward);
                }
                if (replace) {
                    taken = q;
                    B = k;
                }
            }
        }
    }
    // The nearest approach of the other operand.
    int32_t a = -1;
    double ax = 0, ay = 0;
    const double tol = 10;
    const bool approach =
        findApproach(j, limit, forward, &R2, &tol, mode == 1 ? setB : setA, &a, &ax, &ay);
    if (taken) {
        bool keep = !approach;
        if (approach) {
            // On the same segment the junction is kept if it practically coincides with the
            // approach, or if the walk reaches it no later. The junction thus wins ties, which
            // lets the caller use its foreign contour for the probe.
            if (a == B) {
                const double dq = squaredDistance(taken->x, taken->y, x[a], y[a]);
                const double da = squaredDistance(ax, ay, x[a], y[a]);
                keep =
                    isNearPoint(ax, ay, taken->x, taken->y, 10) || (forward ? dq <= da : dq >= da);
            } else {
                keep = earlierInWalk(B, a, j, limit, forward);
            }
        }
        if (keep) {
            *segment = B;
            *px = taken->x;
            *py = taken->y;
            *junction = taken;
            return true;
        }
    }
    if (!approach)
        return false;
    *segment = a;
    *px = ax;
    *py = ay;
    return true;
}

// Finds both ends of a bridge without changing the contour: a target on one side of junction J,
// the callback's verdict on it, then a probe from the target to the contour on the other side of
// J. False at any stage means no bridge here.
bool LC_BPath::findBridge(int mode, LC_PtInfo* J, LC_PtInfo* Jp, LC_PtInfo* Jn, int32_t dx,
                          int32_t dy, LC_PathSet* ownerA, LC_PathSet* setA, LC_PathSet* ownerB,
                          LC_PathSet* setB, JunctionCallback callback, void* userData,
                          int32_t* targetSeg, double* tx, double* ty, int32_t* crossSeg, double* cx,
                          double* cy, bool* forward) {
    const int32_t N = _number;
    // The bridge width is the mean of dx and dy, summed in 64 bits against overflow.
    const int32_t w = int32_t((int64_t(dx) + dy) / 2);
    if (!callback || w <= 0 || N < 3)
        return false;
    const int32_t j = anchorAt(*this, J->index), jp = anchorAt(*this, Jp->index),
                  jn = anchorAt(*this, Jn->index);
    *forward = J->leaving && J->leaving->_owner == ownerA;
    // The target is sought against the main direction, towards the previous junction when going
    // forward, and the probe's walk later goes the other way towards the remaining one. With a
    // single junction all three anchors agree, and there is no stretch to search.
    const int32_t neighbour = *forward ? jp : jn;
    if (neighbour == j)
        return false;
    BridgeTarget t;
    LC_PtInfo* F = nullptr;
    if (!findBridgeTarget(mode, j, neighbour, !*forward, dx, dy, setA, setB, &t.s, &t.Tx, &t.Ty,
                          &F))
        return false;
    // The last index starts no segment, so it is moved to the start of the last one. With N = 10
    // and a final curve from 6 to 9, index 9 becomes 6.
    if (t.s < 0 || t.s >= N - 1)
        t.s = t.s < 0 ? 0 : anchorAt(*this, N - 2);
    // The target must be strictly nearer to J than to either neighbour, or it belongs to that
    // neighbour's wedge. With two junctions both neighbours are the same record and one test is
    // enough.
    const double dJ = squaredDistance(t.Tx, t.Ty, J->x, J->y);
    if (!(dJ < squaredDistance(t.Tx, t.Ty, Jp->x, Jp->y)))
        return false;
    if (Jp != Jn && !(dJ < squaredDistance(t.Tx, t.Ty, Jn->x, Jn->y)))
        return false;
    const bool small = double(_encl_area.xmax) - _encl_area.xmin < dx &&
                       double(_encl_area.ymax) - _encl_area.ymin < dy;
    bridgeDirections(*this, t, w, small);
    // Test point beside the target, on the side away from the junction's wedge.
    const double W = w / 4.0;
    // The test point lies at least a quarter width along the contour, or half the way to the
    // junction if that is more: w = 40 and a distance of 30 give W = 10 and X = 15. The sign of
    // the area picks the side for the sideways shift.
    const double X = std::max(W, std::sqrt(dJ) / 2);
    double Px, Py;
    if (*forward) {
        const double sg = _area > 0 ? 1 : -1;
        Px = t.Tx + X * t.outx + sg * W * t.outy;
        Py = t.Ty + X * t.outy - sg * W * t.outx;
    } else {
        const double sg = _area >= 0 ? 1 : -1;
        Px = t.Tx - X * t.inx + sg * W * t.iny;
        Py = t.Ty - X * t.iny - sg * W * t.inx;
    }
    int32_t qx = roundToInt(Px), qy = roundToInt(Py);
    // The callback's answer 0 refuses the bridge; the others choose the probe in bridgeProbeEnd.
    // Its second argument is true only in mode 0 with a junction as the target.
    const int r = callback(t.straight, mode == 0 && F != nullptr, &qx, &qy, userData);
    if (r == 0)
        return false;
    double Ex, Ey;
    bridgeProbeEnd(*this, t, r, *forward, w, F, ownerB, &Ex, &Ey);
    return bridgeWalk(*this, t, j, *forward ? jn : jp, *forward, w, Ex, Ey, targetSeg, tx, ty,
                      crossSeg, cx, cy);
}

// Replaces the stretch from p0 on the segment starting at i0 to p1 on the segment starting at i1,
// in contour order, by a straight line. New points overwrite old ones in the stretch, and the rest
// is only marked as removed; refineAtPointInfos compacts later.
bool LC_BPath::bridge(int32_t i0, double p0x, double p0y, int32_t i1, double p1x, double p1y) {
    const int32_t N0 = _number;
    if (N0 < 3 || i0 < 0 || i1 < 0 || i0 >= N0 || i1 >= N0)
        return false;
    // Closedness and the first point are noted before any edit, because either end of the bridge
    // may overwrite point 0 or the closing point.
    const bool closed = isClosed();
    const int32_t firstX = x[0], firstY = y[0];
    if (i0 == N0 - 1)
        i0 = 0;
    if (i1 == N0 - 1)
        i1 = 0;
    // If the end segment directly follows the start segment, writing the start point would
    // overwrite the anchor that begins the end segment. The copy gives each side a point of its
    // own, and i1 moves on to the second.
    if (i1 == next(i0) || (i1 == 0 && next(i0) == N0 - 1)) {
        // The end point must survive the bridge: a copy of it takes the place in between.
        const int32_t at = i1 == 0 ? N0 - 1 : i1;
        if (!insertPoint(at, x[at], y[at], typ[at] == PT_CURVE ? int(PT_CORNER) : int(typ[at])))
            return false;
        i1 = at + 1;
        if (i1 >= _number - 1 && isClosed())
            i1 = 0;
    }
    // Read again here, since the insertion may have lengthened the contour.
    const int32_t N = _number;
    // Start of the bridge.
    if (squaredDistance(p0x, p0y, x[i0], y[i0]) >= 100) {
        bool overwrite = true;
        // Within 10 units of the anchor the anchor itself serves as the start. A curve is split
        // only for a point at least 40 units away; a shorter remainder becomes a straight piece.
        if (curveAt(i0) && squaredDistance(p0x, p0y, x[i0], y[i0]) >= 1600) {
            double p[8], s[10];
            curvePoints(i0, p);
            splitBezierAtClosest(p, p0x, p0y, s);
            // A first part that is not flat takes the place of the old curve, and its end anchor
            // becomes the last kept point. A flat one is replaced by a line to the split point,
            // written by the step below.
            if (!isBezierFlat(p[0], p[1], s[0], s[1], s[2], s[3], s[4], s[5], 11, 40)) {
                for (int k = 0; k < 3; ++k) {
                    x[i0 + 1 + k] = roundToInt(s[2 * k]);
                    y[i0 + 1 + k] = roundToInt(s[2 * k + 1]);
                }
                typ[i0 + 3] = PT_CURVE_END;
                i0 += 3;
                overwrite = false;
            } else {
                p0x = s[4];
                p0y = s[5];
            }
        }
        // The point after i0 belongs to the stretch being replaced, so its place can hold the
        // start point; i0 then names the last point kept before the bridge.
        if (overwrite && i0 + 1 < N) {
            x[i0 + 1] = roundToInt(p0x);
            y[i0 + 1] = roundToInt(p0y);
            typ[i0 + 1] = PT_CORNER;
            i0 += 1;
        }
    }
    // End of the bridge.
    int32_t n = next(i1);
    if (n <= 0 || n >= N)
        return false;
    // An end within 10 units of the segment's far anchor uses that anchor and leaves its
    // coordinates alone.
    if (squaredDistance(p1x, p1y, x[n], y[n]) < 100) {
        i1 = n;
    } else if (curveAt(i1) && squaredDistance(p1x, p1y, x[n], y[n]) >= 1600) {
        double p[8], s[10];
        curvePoints(i1, p);
        splitBezierAtClosest(p, p1x, p1y, s);
        if (!isBezierFlat(s[4], s[5], s[6], s[7], s[8], s[9], p[6], p[7], 11, 40)) {
            // The split point and the controls of the second part go into i1 to i1 + 2, directly
            // before the old end anchor at i1 + 3, which stays as the end of the shortened curve.
            for (int k = 0; k < 3; ++k) {
                x[i1 + k] = roundToInt(s[4 + 2 * k]);
                y[i1 + k] = roundToInt(s[5 + 2 * k]);
            }
            typ[i1] = PT_CORNER;
        } else {
            x[i1 + 2] = roundToInt(s[4]);
            y[i1 + 2] = roundToInt(s[5]);
            typ[i1 + 2] = PT_CORNER;
            i1 += 2;
        }
    } else {
        // The slot before the far anchor is i1 itself on a line and the second control on a curve,
        // so the remaining piece is straight in both cases.
        x[n - 1] = roundToInt(p1x);
        y[n - 1] = roundToInt(p1y);
        typ[n - 1] = PT_CORNER;
        i1 = n - 1;
    }
    // The closing index is folded onto 0 so that the removal loop below, which wraps to 0, meets
    // its stop.
    if (i1 == N - 1)
        i1 = 0;
    // The closing point follows point 0, or point 0 the closing point, whichever moved.
    if (closed) {
        if (x[0] != firstX || y[0] != firstY) {
            x[N - 1] = x[0];
            y[N - 1] = y[0];
        } else if (x[N - 1] != firstX || y[N - 1] != firstY) {
            x[0] = x[N - 1];
            y[0] = y[N - 1];
        }
    }
    // Everything strictly between goes.
    for (int32_t i = i0 + 1, guard = 0; guard < N; ++guard) {
        if (i >= N)
            i = 0;
        if (i == i1)
            break;
        if (i == i0)
            break;
        typ[i] = kRemoved;
        ++i;
    }
    return true;
}

bool LC_BPath::refineAtJunction(int mode, LC_PtInfo* J, LC_PtInfo* Jp, LC_PtInfo* Jn, int32_t dx,
                                int32_t dy, LC_PathSet* ownerA, LC_PathSet* setA,
                                LC_PathSet* ownerB, LC_PathSet* setB, JunctionCallback callback,
                                void* userData) {
    int32_t ts = 0, cs = 0;
    double tx = 0, ty = 0, cx = 0, cy = 0;
    bool forward = false;
    if (!findBridge(mode, J, Jp, Jn, dx, dy, ownerA, setA, ownerB, setB, callback, userData, &ts,
                    &tx, &ty, &cs, &cx, &cy, &forward))
        return false;
    // With both ends on one segment there is no stretch of contour between them to replace.
    if (ts == cs)
        return false;
    // bridge takes its ends in contour order. Going forward, the target was found behind the
    // junction and so comes first; going backward it comes second.
    if (forward)
        return bridge(ts, tx, ty, cs, cx, cy);
    return bridge(cs, cx, cy, ts, tx, ty);
}

// Runs the refinement at each junction of this contour, then removes the marked points and repairs
// indices, kinds and closure in one pass. It answers 1 only when the working list cannot be
// allocated, so 0 does not tell whether anything changed.
int LC_BPath::refineAtPointInfos(int mode, int32_t dx, int32_t dy, LC_PathSet* ownerA,
                                 LC_PathSet* setA, LC_PathSet* ownerB, LC_PathSet* setB,
                                 JunctionCallback callback, void* userData) {
    if (!_ptinfo || !callback || !typ || _number <= 4 || _ptinfo->count == 0)
        return 0;
    // Contours of very small area are left alone: dx = dy = 2000 gives a limit of 2 * 2 * 2 = 8.
    // The absolute value makes the test independent of orientation.
    if (std::fabs(_area) <= 2 * (dx / 1000.0) * (dy / 1000.0))
        return 0;
    const int32_t n = _ptinfo->count;
    LC_PtInfo** list =
        static_cast<LC_PtInfo**>(poolOrHeapAlloc(_mem, sizeof(LC_PtInfo*) * size_t(n)));
    if (!list)
        return 1;
    int32_t k = 0;
    bool valid = true;
    for (PtrNode* nd = _ptinfo->first; nd->item && k < n; nd = nd->next) {
        LC_PtInfo* info = static_cast<LC_PtInfo*>(nd->item);
        // A record must name a point with exactly its own coordinates. One stale record stops the
        // refinement of the whole contour, since neighbours are taken from the full ring of
        // records.
        if (info->index < 0 || info->index >= _number || x[info->index] != info->x ||
            y[info->index] != info->y) {
            valid = false;
            break;
        }
        list[k++] = info;
    }
    bool changed = false;
    if (valid && k == n) {
        for (int32_t i = 0; i < n; ++i)
            if (refineAtJunction(mode, list[i], list[(i + n - 1) % n], list[(i + 1) % n], dx, dy,
                                 ownerA, setA, ownerB, setB, callback, userData))
                changed = true;
    }
    // Only a list taken from the heap is released here; one from the pool belongs to the pool.
    if (!_mem)
        ::operator delete(list);
    if (!changed)
        return 0;
    // Compact; the junction records follow their points (a removed one the next kept point).
    const int32_t N = _number;
    int32_t m = 0;
    for (int32_t i = 0; i < N; ++i) {
        for (PtrNode* nd = _ptinfo->first; nd->item; nd = nd->next) {
            LC_PtInfo* info = static_cast<LC_PtInfo*>(nd->item);
            // The new index is stored as -1 - m, which is negative and so marks the record as
            // handled: with 5 points kept before it, a record gets -6, decoded below to 5. For a
            // removed point m is the place the next kept point will take.
            if (info->index == i)
                info->index = -1 - m;
        }
        if (typ[i] == kRemoved)
            continue;
        x[m] = x[i];
        y[m] = y[i];
        typ[m] = typ[i];
        ++m;
    }
    for (PtrNode* nd = _ptinfo->first; nd->item; nd = nd->next) {
        LC_PtInfo* info = static_cast<LC_PtInfo*>(nd->item);
        if (info->index < 0)
            info->index = std::min(-1 - info->index, std::max(m - 1, 0));
    }
    // Control points cut off from their curve end become corners.
    for (int32_t i = 1; i < m; ++i) {
        if (typ[i] != PT_CURVE)
            continue;
        // A curve is whole only with exactly two controls before a non-control point; its end kind
        // is then set again and the loop jumps past it. In a run of three controls the first
        // becomes a corner and the other two keep their curve.
        if (i + 2 < m && typ[i + 1] == PT_CURVE && typ[i + 2] != PT_CURVE) {
            typ[i + 2] = PT_CURVE_END;
            i += 2;
        } else {
            typ[i] = PT_CORNER;
        }
    }
    _number = m;
    if (m > 0) {
        typ[0] = PT_START;
        // If the first or last point was removed the ends may differ; a copy of point 0 closes the
        // contour when there is room for it.
        if ((x[m - 1] != x[0] || y[m - 1] != y[0]) && m < _max) {
            x[m] = x[0];
            y[m] = y[0];
            typ[m] = PT_CORNER;
            _number = m + 1;
        }
    }
    // The box is computed last, over the final points including the added closing one.
    computeEnclosing();
    return 0;
}
