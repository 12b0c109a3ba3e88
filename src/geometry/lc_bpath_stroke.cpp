// Offsets and strokes of single Bezier contours: a closed contour moved outward or inward into
// a path set, and the outline of a stroke along an open contour (or one side of it, closed back
// along the contour). The raw parallel contours may cross themselves; their crossings are
// resolved through the cut table and the pieces filtered by rank, size and extent. A wide
// stroke is outlined thin and grown afterwards, which keeps fat round strokes of tight curves
// free of the loops a direct offset would make.
#include <algorithm>
#include <cmath>
#include <new>

#include "geometry/bezier_point.h"
#include "geometry/contour_offset_steps.h"
#include "geometry/geo_pool.h"
#include "geometry/geometry_helpers.h"
#include "geometry/lc_bpath.h"
#include "geometry/lc_cut_table.h"
#include "geometry/lc_path_set.h"
#include "geometry/stroke_outline.h"

namespace {

// The retries of Bezier offsets nest; their depth is counted apart from the arc ones.
int bezierRetryDepth = 0;

// Each factor is divided before the product is taken, so it is computed in double and cannot
// overflow int32. Distances of 300 by 300 give 0.03 * 0.03 = 0.0009; a zero distance gives 0.
double minAreaFor(int32_t dx, int32_t dy) {
    return (dx / 10000.0) * (dy / 10000.0);
}

// The tolerance holds on each axis separately. Subtracting in 64 bits keeps far apart coordinates
// from overflowing.
bool within2(const LC_Path& p, int32_t a, int32_t b) {
    return std::llabs(int64_t(p.x[a]) - p.x[b]) <= 2 && std::llabs(int64_t(p.y[a]) - p.y[b]) <= 2;
}

// The kind of point i of p when p is walked backwards (arriving from point i + 1).
int reversedKind(const LC_Path& p, int32_t i) {
    const int k = p.kindAt(i);
    if (k == PT_CURVE)
        return PT_CURVE;
    // Walked backwards, the anchor that began a curve becomes its end, which shows by a control
    // point following it. START, CURVE, CURVE, CURVE_END read from the last point thus gives
    // CORNER, CURVE, CURVE, CURVE_END.
    if (i + 1 < p._number && p.kindAt(i + 1) == PT_CURVE)
        return PT_CURVE_END;
    return k == PT_MARKED ? PT_MARKED : PT_CORNER;
}

// A traced piece of a closed offset kept before the box test: an outline of the contour's
// orientation; outward, a hole of the other one inside such an outline; inward, an island of
// the contour's orientation within a hole of an outline of the other one.
bool keepCurveOffsetPiece(const LC_Path& T, bool same, bool outward, double minArea) {
    const LC_Path* E = T._enclosing;
    // Recovers the sign of the contour's own orientation: T turns like the contour when same is
    // set, so a negative T with same unset means a positive contour and s is true.
    const bool s = same == (T._area > 0);
    const bool candidate =
        (T._rank == 1 && same) || (T._rank == 2 && !same && outward && E && (E->_area > 0) == s) ||
        (T._rank == 3 && same && !outward && E && E->_enclosing && (E->_enclosing->_area > 0) != s);
    // An island of rank 3 must be 25 times larger than the other pieces to stay: with minArea
    // 0.0009 it needs more than 0.0225.
    return candidate && std::fabs(T._area) > (T._rank == 3 ? 25 * minArea : minArea);
}

bool resolveMarked(LC_Path& s) {
    // The kind test must come first, since the cast is valid only for a Bezier contour. Other
    // contours report that nothing was resolved.
    return s.isBezierPath() && static_cast<LC_BPath&>(s).resolveMarkedCorners() != 0;
}

} // namespace

// Compares only bounding boxes, and equal edges pass. An empty result is accepted inward, where a
// contour may shrink away completely, and refused outward.
bool LC_BPath::checkOffsetBounds(int32_t, int32_t, OffsetDirection direction, int, double*,
                                 LC_PathSet* set) {
    const bool outward = direction == OffsetDirection::Outward;
    if (!set || set->count == 0)
        return !outward;
    int32_t xmin, ymin, xmax, ymax;
    set->bounds(&xmin, &ymin, &xmax, &ymax);
    const GeoBox& b = _encl_area;
    if (outward)
        return xmin <= b.xmin && ymin <= b.ymin && xmax >= b.xmax && ymax >= b.ymax;
    return xmin >= b.xmin && ymin >= b.ymin && xmax <= b.xmax && ymax <= b.ymax;
}

// Looks for a corner whose opening angle is within the limit, or a near exact reversal when limit
// is null. Needs at least three points. The last point is not tested by itself: in a closed
// contour it repeats point 0, and in an open one nothing leaves it.
bool LC_BPath::hasSharpCorner(const double* limit) {
    const int32_t N = _number;
    if (N < 3)
        return false;
    const double lim = limit ? *limit : 0;
    const bool closed = isClosed();
    int32_t i = closed ? 0 : next(0);
    for (int32_t guard = 0; i >= 0 && i < N - 1 && guard <= N; ++guard) {
        // Arriving direction (at point 0 of a closed contour, the closing segment's).
        double ax, ay;
        const int32_t arr = closed && i == 0 ? N - 1 : i;
        // A control point just before the anchor means a curve arrives here, and its first anchor
        // lies three points back.
        if (arr >= 3 && typ[arr - 1] == PT_CURVE) {
            double c[8];
            curvePoints(arr - 3, c);
            bezierTangentAt(c, c[6], c[7], &ax, &ay, EndDirection::FromControlPolygon);
        } else {
            // Points within two units of the corner are stepped over, because coordinates this
            // close give a direction made mostly of rounding. The search stops at point 0 even if
            // that is close too.
            int32_t j = arr - 1;
            while (j > 0 && within2(*this, j, arr))
                --j;
            unitDirection(x[j], y[j], x[arr], y[arr], &ax, &ay);
        }
        // Leaving direction.
        double bx, by;
        if (curveAt(i)) {
            double c[8];
            curvePoints(i, c);
            bezierTangentAt(c, c[0], c[1], &bx, &by, EndDirection::FromControlPolygon);
        } else {
            int32_t k = i + 1;
            while (k < N - 1 && within2(*this, k, i))
                ++k;
            unitDirection(x[i], y[i], x[k], y[k], &bx, &by);
        }
        // The arriving direction is turned round so that both rays point away from the corner. A
        // straight passage then differs by half a turn, and a contour doubling back on itself by
        // about zero.
        const double a = directionAngle(-ax, -ay), b = directionAngle(bx, by);
        const double c = std::fabs(a - b);
        // The second test catches a small opening that straddles the zero direction, where the two
        // angles differ by almost a full turn.
        if (c <= lim + 0.001 || c + 0.001 >= kFullTurn - lim)
            return true;
        i = curveAt(i) ? i + 3 : i + 1;
    }
    return false;
}

int LC_BPath::offsetOnce(int32_t dx, int32_t dy, OffsetDirection direction, int join, double* limit,
                         LC_PathSet** set, MemPool* pool) {
    return offsetClosedOnce(*this, dx, dy, direction, join, limit, set, pool,
                            {false, keepCurveOffsetPiece, true, 2});
}

// Returns 5 for a contour that is open or has too few points and 1 for bad arguments; *set is null
// in both cases.
int LC_BPath::offset(int32_t dx, int32_t dy, OffsetDirection direction, int join, double* limit,
                     LC_PathSet** set, MemPool* pool) {
    *set = nullptr;
    if (_number <= 2 || !isClosed())
        return 5;
    if (!pool || dx < 0 || dy < 0)
        return 1;
    int code =
        attemptCode(STEP_OFFSET_REDONE, offsetOnce(dx, dy, direction, join, limit, set, pool));
    // Code 0 alone is not enough: the result's box must also lie on the right side of the
    // contour's. A result failing that goes on to the retry together with code 2, while other
    // codes are final.
    if (code == 0 && checkOffsetBounds(dx, dy, direction, join, limit, *set))
        return 0;
    if (code != 0 && code != 2)
        return code;
    return retryClosedOffset(*this, code, dx, dy, direction, join, limit, set, pool,
                             {&bezierRetryDepth, 20, true});
}

int LC_BPath::offsetOpen(int32_t dx, int32_t dy, LeftSide leftSide, RightSide rightSide, int join,
                         double* limit, int startCap, int endCap, int32_t from, int32_t to,
                         LC_PathSet** set, MemPool* pool, StrokeRetries retries) {
    const bool left = leftSide == LeftSide::On, right = rightSide == RightSide::On;
    // One side alone: the left flag is the stretch's side flag, as the path set's strokes
    // rely on (it passes outward there).
    const OffsetSide oneSide = left ? OffsetSide::Right : OffsetSide::Left;
    const bool allowRetry = retries == StrokeRetries::Allowed;
    *set = nullptr;
    const int32_t N = _number;
    if (N < 2 || !pool || dx < 0 || dy < 0 || !typ)
        return 1;
    const bool closed = N > 2 && x[N - 1] == x[0] && y[N - 1] == y[0];
    // The stretch is read first because it receives from and to by address, and they index typ
    // right after. A stretch may not begin or end on a control point, as half a curve cannot be
    // offset.
    if (!readStrokeStretch(N, closed, &from, &to) || typ[from] == PT_CURVE || typ[to] == PT_CURVE)
        return 1;
    const auto [both, w2, w4, joinStart, joinEnd, whole] =
        strokeFrame(dx, dy, left, right, startCap, endCap, N, closed, from, to);
    const StretchEnd startEnd = joinStart ? StretchEnd::Joined : StretchEnd::Square;
    const StretchEnd endEnd = joinEnd ? StretchEnd::Joined : StretchEnd::Square;

    bool wide = false;
    // Only a two-sided stroke of a whole open contour with both distances above 600 takes the
    // thin-then-grow way. The tests below can still withdraw it.
    if (both && dx > 600 && dy > 600 && !closed && N > 2 && whole) {
        wide = true;
        // A joined end is shortened later, so its segment must be straight and longer than w4 + 5
        // to leave something to shorten.
        if (joinStart)
            wide = !curveAt(0) && length(0, 1) > w4 + 5;
        if (wide && joinEnd) {
            const int32_t p = prevAnchor(N - 1);
            wide = p >= 0 && !curveAt(p) && length(p, N - 1) > w4 + 5;
        }
        // With join 2 a sharp corner within the limit rules the wide way out.
        if (wide && join == 2)
            wide = !hasSharpCorner(limit);
    }

    int code = 0;
    int32_t capSize = 300;
    LC_PathSet* S = nullptr;
    LC_Path* outline = nullptr;
    {
        // The raw contours and the shortened copy live in the scratch pool and are needed only
        // inside this block. S and outline are declared outside because the filtering and the
        // final step still read them.
        PoolScratch scratch(pool);
        if (!scratch.valid)
            return 1;
        MemPool* sp = &scratch.pool;
        LC_BPath* work = this;
        int32_t wFrom = from, wTo = to;
        bool clean = true, ok = true;
        LC_Path* raw1 = nullptr;
        LC_Path* raw2 = nullptr;
        // One side alone is offset by the full distances; with both sides each takes half, so dx
        // 800 puts 400 on either side.
        if (!both) {
            raw1 = offsetStretch(dx, dy, oneSide, join, limit, startEnd, endEnd, from, to, &clean,
                                 &ok, sp);
            if (!ok || !raw1)
                return 1;
        } else {
            int32_t a = dx / 2, b = dy / 2;
            if (wide) {
                const int64_t w = int64_t(_encl_area.xmax) - _encl_area.xmin;
                const int64_t h = int64_t(_encl_area.ymax) - _encl_area.ymin;
                // The thin width follows the contour's size: a box of 100 by 60 gives 80, hence 40
                // on each side, and anything large stays at 300. The box sides are taken in 64
                // bits to avoid overflow.
                capSize = int32_t(std::clamp<int64_t>((w + h) / 2, 20, 300));
                // Changes the parameter itself, so the new join also reaches grownJoin and the
                // call handed to finishStroke.
                if (join != 0 && (startCap == 0 || endCap == 0)) {
                    const bool oneCurve = N == 4 && typ[1] == PT_CURVE;
                    if (N < 3 || oneCurve || (dx >= w && dy >= h))
                        join = 0;
                }
                if (joinStart || joinEnd) {
                    bool made = false;
                    // The shortening works on a copy, so this contour keeps its points for the
                    // outline step and for finishStroke.
                    work = poolNew<LC_BPath>(sp, *this, &made, sp, 0);
                    if (!work || !made)
                        return 1;
                    // Joined ends are drawn back by half of what the thin stroke lacks in width,
                    // since growing it moves the ends outward again. With w2 800 and capSize 300
                    // that is 250 units.
                    work->trimEnds((w2 - capSize) / 2.0, joinStart ? StartTrim::On : StartTrim::Off,
                                   joinEnd ? EndTrim::On : EndTrim::Off);
                    // The shortening may have dropped points, so the old end index no longer
                    // holds.
                    wTo = work->_number - 1;
                    if (wTo <= wFrom)
                        return 1;
                }
                // The thin outline uses one distance for both axes, even when dx and dy differ.
                a = b = capSize / 2;
            }
            raw1 = work->offsetStretch(a, b, OffsetSide::Right, join, limit, startEnd, endEnd,
                                       wFrom, wTo, &clean, &ok, sp);
            if (ok && raw1)
                raw2 = work->offsetStretch(a, b, OffsetSide::Left, join, limit, startEnd, endEnd,
                                           wFrom, wTo, &clean, &ok, sp);
            if (!ok || !raw1 || !raw2)
                return 1;
        }
        if (raw1->_number < 1 || (raw2 && raw2->_number < 1))
            return 1;

        const StrokeOutlineSteps steps{
            2 * int64_t(sizeof(int32_t)) + int64_t(sizeof(int16_t)),
            4 * 8,
            [](void* mem, int32_t capacity, MemPool* where, bool* made) {
                return new (mem) LC_BPath(made, capacity, where);
            },
            [](void* mem, const LC_BPath& O, MemPool* where, bool* made) {
                return new (mem) LC_BPath(O, made, where, 0);
            },
            [](LC_BPath& O, const LC_Path& raw, int32_t i, int kind) {
                return O.addPoint(raw.x[i], raw.y[i], kind, {.reduce = true});
            },
            [](const LC_Path& p, int32_t i, bool corner) {
                // A corner request turns a marked point into a plain one but leaves a curve's end
                // alone, because the two control points before it need that kind to close the
                // curve.
                const int kind = reversedKind(p, i);
                return corner && kind != PT_CURVE_END ? PT_CORNER : kind;
            },
            [](LC_BPath& O, const LC_Path& p, int32_t i, int kind) {
                return O.addPoint(p.x[i], p.y[i], kind, {.reduce = true});
            },
            [&](double* tx, double* ty) {
                // Directions come from work, so a shortened contour supplies those of its own
                // ends. A missing previous anchor, given as a negative index, is replaced by point
                // 0.
                work->segmentDirection(std::max(work->prevAnchor(wTo), int32_t(0)),
                                       LC_BPath::SegmentEnd::End, tx, ty);
            },
            [&](double* tx, double* ty) {
                work->segmentDirection(wFrom, LC_BPath::SegmentEnd::Start, tx, ty);
            }};
        // The integer halving matches a and b above: a capSize of 81 gives 40 in both places.
        const double width = wide ? capSize / 2 : both ? w4 : w2;
        if (!buildStrokeOutline<LC_BPath>(
                *this, *raw1, raw2, from, to, startCap, endCap, pool, scratch, sp, steps,
                {allowRetry, both, width, &LC_Path::trimCornerLoops}, &outline, &S, &code))
            return 1;
    }

    // Filtering of the pieces.
    double minArea = wide ? 0.0025 : minAreaFor(dx, dy);
    // Lowers the limit for strokes with cap 2 at both ends: distances of 2000 by 2000 would ask
    // for 0.04 and are held at 0.01.
    if (startCap == 2 && endCap == 2)
        minArea = std::min(minArea, 0.01);
    if (code == 0)
        code = filterStrokePieces(&S, pool, minArea, resolveMarked);
    // The result is 0 only when the join and both caps are 0. It is read after join may have been
    // reset for a wide stroke.
    const int grownJoin = (join != 0 || startCap != 0 || startCap != endCap) ? 1 : 0;
    const StrokeCall call{dx,     dy,  leftSide, rightSide, join,  limit, startCap,
                          endCap, set, pool,     retries,   N - 1, whole, wide};
    return finishStroke(*this, code, S, call, outline ? outline->_area : 0, minArea, capSize,
                        grownJoin);
}
