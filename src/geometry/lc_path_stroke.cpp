// Offsets and strokes of single arc contours: a closed contour moved outward or inward into a
// path set, and the outline of a stroke along an open contour (or one side of it, closed back
// along the contour). The raw parallel contours may cross themselves; their crossings are
// resolved through the cut table and the result contours are filtered by rank, size and
// extent. When crossings stay unresolved the contour is simplified and normalised, or offset
// in two smaller steps.
#include <algorithm>
#include <cmath>
#include <new>

#include "geometry/bezier_segment.h"
#include "geometry/contour_offset_steps.h"
#include "geometry/geo_pool.h"
#include "geometry/geometry_helpers.h"
#include "geometry/lc_cut_table.h"
#include "geometry/lc_path.h"
#include "geometry/lc_path_set.h"
#include "geometry/stroke_outline.h"

namespace {

// The retries of arc-contour offsets nest; their depth is counted apart from the Bezier ones.
int retryDepth = 0;

double signedMinArea(int32_t dx, int32_t dy) {
    return (dx / 10000.0) * (dy / 10000.0);
}

// Unit tangent of the segment arriving at `to` (arc tangent in the arc's sense, or the chord).
void endTangent(const LC_Path& p, int32_t to, double* tx, double* ty) {
    const int32_t N = p._number;
    const int32_t arc = to == 0 ? N - 1 : to;
    int32_t prv = to == 0 ? N - 2 : to - 1;
    prv = std::clamp(prv, 0, N - 1);
    if (p.xc && p.r[arc] != 0)
        arcTangent(p.xc[arc], p.yc[arc], p.r[arc], p.x[to], p.y[to], tx, ty);
    else
        unitDirection(p.x[prv], p.y[prv], p.x[to], p.y[to], tx, ty);
}

// Unit tangent of the segment leaving `from`.
void startTangent(const LC_Path& p, int32_t from, double* tx, double* ty) {
    const int32_t N = p._number;
    int32_t nxt = from + 1 >= N ? 1 : from + 1;
    nxt = std::clamp(nxt, 0, N - 1);
    if (p.xc && p.r[nxt] != 0)
        arcTangent(p.xc[nxt], p.yc[nxt], p.r[nxt], p.x[from], p.y[from], tx, ty);
    else
        unitDirection(p.x[from], p.y[from], p.x[nxt], p.y[nxt], tx, ty);
}

// A traced piece of a closed offset kept before the box test: an outline of the contour's
// orientation, or outward a hole of the other one.
bool keepOffsetPiece(const LC_Path& T, bool same, bool outward, double minArea) {
    return ((T._rank == 1 && same) || (T._rank == 2 && !same && outward)) &&
           std::fabs(T._area) > minArea;
}

bool dropMarked(LC_Path& s) {
    return s.dropMarkedCorners();
}

int32_t arcAt(const LC_Path& p, int32_t i, const int32_t* a) {
    return p.xc && i < p._number ? a[i] : 0;
}

} // namespace

int LC_Path::offsetAttempt(int32_t dx, int32_t dy, OffsetDirection direction, int join,
                           double* limit, LC_PathSet** set, MemPool* pool) {
    return offsetClosedOnce(*this, dx, dy, direction, join, limit, set, pool,
                            {true, keepOffsetPiece, false, -1});
}

int LC_Path::offset(int32_t dx, int32_t dy, OffsetDirection direction, int join, double* limit,
                    LC_PathSet** set, MemPool* pool) {
    *set = nullptr;
    // Bezier contours have their own offset; this one knows lines and arcs only.
    if (isBezierPath())
        return 1;
    if (_number <= 2 || !isClosed())
        return 5;
    if (!pool || dx < 0 || dy < 0)
        return 1;
    int code =
        attemptCode(STEP_OFFSET_REDONE, offsetAttempt(dx, dy, direction, join, limit, set, pool));
    if (code != 2)
        return code;
    return retryClosedOffset(*this, code, dx, dy, direction, join, limit, set, pool,
                             {&retryDepth, 40, false});
}

int LC_Path::offsetOpen(int32_t dx, int32_t dy, LeftSide leftSide, RightSide rightSide, int join,
                        double* limit, int startCap, int endCap, int32_t from, int32_t to,
                        LC_PathSet** set, MemPool* pool, StrokeRetries retries) {
    const bool left = leftSide == LeftSide::On, right = rightSide == RightSide::On;
    // One side alone: the left flag is the stretch's side flag, as the path set's strokes
    // rely on (it passes outward there).
    const OffsetSide oneSide = left ? OffsetSide::Right : OffsetSide::Left;
    const bool allowRetry = retries == StrokeRetries::Allowed;
    *set = nullptr;
    if (isBezierPath())
        return 1;
    const int32_t N = _number;
    if (N < 2 || !pool || dx < 0 || dy < 0)
        return 1;
    const bool closed = N >= 3 && x[N - 1] == x[0] && y[N - 1] == y[0];
    if (!closed && typ)
        typ[N - 1] = PT_CORNER;
    if (!readStrokeStretch(N, closed, &from, &to))
        return 1;
    const auto [both, w2, w4, joinStart, joinEnd, whole] =
        strokeFrame(dx, dy, left, right, startCap, endCap, N, closed, from, to);
    const StretchEnd startEnd = joinStart ? StretchEnd::Joined : StretchEnd::Square;
    const StretchEnd endEnd = joinEnd ? StretchEnd::Joined : StretchEnd::Square;

    bool wide = false;
    if (both && dx > 600 && dy > 600 && whole) {
        const int64_t w = int64_t(_encl_area.xmax) - _encl_area.xmin;
        const int64_t h = int64_t(_encl_area.ymax) - _encl_area.ymin;
        bool longEnough = true;
        if (joinStart && joinEnd)
            longEnough = length(0, to) > w2 + 5;
        else if (joinStart || joinEnd)
            longEnough = length(0, to) > w4 + 5;
        wide = w >= dx || h >= dy || longEnough;
    }

    int code = 0;
    LC_PathSet* S = nullptr;
    LC_Path* outline = nullptr;
    {
        PoolScratch scratch(pool);
        if (!scratch.valid)
            return 1;
        MemPool* sp = &scratch.pool;
        LC_Path* work = this;
        int32_t wFrom = from, wTo = to;
        if (both && wide && (joinStart || joinEnd)) {
            bool made = false;
            work = poolNew<LC_Path>(sp, *this, LC_Path::Arcs::With, &made, sp, 0);
            if (!work || !made)
                return 1;
            work->trimEnds((w2 - 300) / 2.0, joinStart ? StartTrim::On : StartTrim::Off,
                           joinEnd ? EndTrim::On : EndTrim::Off);
            wTo = work->_number - 1;
            if (wTo <= wFrom)
                return 1;
        }
        bool clean = true, ok = true;
        LC_Path* raw1 = nullptr;
        LC_Path* raw2 = nullptr;
        if (both) {
            const int32_t a = wide ? 150 : dx / 2, b = wide ? 150 : dy / 2;
            raw1 = work->offsetStretch(a, b, OffsetSide::Right, join, limit, startEnd, endEnd,
                                       wFrom, wTo, &clean, &ok, sp);
            if (ok)
                raw2 = work->offsetStretch(a, b, OffsetSide::Left, join, limit, startEnd, endEnd,
                                           wFrom, wTo, &clean, &ok, sp);
            if (!ok || !raw1 || !raw2)
                return 1;
        } else {
            raw1 = offsetStretch(dx, dy, oneSide, join, limit, startEnd, endEnd, from, to, &clean,
                                 &ok, sp);
            if (!ok || !raw1)
                return 1;
        }
        if (!raw1->fitArcs() || (raw2 && !raw2->fitArcs()))
            return 1;

        const StrokeOutlineSteps steps{
            // Kinds and arc arrays per point.
            5 * int64_t(sizeof(int32_t)) + int64_t(sizeof(int16_t)), 6 * 8,
            [](void* mem, int32_t capacity, MemPool* where, bool* made) {
                return new (mem) LC_Path(LC_Path::Arcs::With, made, capacity, where);
            },
            [](void* mem, const LC_Path& O, MemPool* where, bool* made) {
                return new (mem) LC_Path(O, LC_Path::Arcs::With, made, where, 0);
            },
            [](LC_Path& O, const LC_Path& raw, int32_t i, int kind) {
                // The first point starts without an arc.
                return i == 0 ? O.appendArcPoint(raw.x[0], raw.y[0], kind, 0, 0, 0)
                              : O.appendArcPoint(raw.x[i], raw.y[i], kind, arcAt(raw, i, raw.xc),
                                                 arcAt(raw, i, raw.yc), arcAt(raw, i, raw.r));
            },
            [](const LC_Path& p, int32_t i, bool corner) {
                return corner ? PT_CORNER : p.kindAt(i);
            },
            // Each point with the arc of the segment after it reversed.
            [](LC_Path& O, const LC_Path& p, int32_t i, int kind) {
                const int32_t f = i + 1;
                return O.appendArcPoint(p.x[i], p.y[i], kind == PT_START ? PT_CORNER : kind,
                                        arcAt(p, f, p.xc), arcAt(p, f, p.yc), -arcAt(p, f, p.r));
            },
            [&](double* tx, double* ty) { endTangent(*work, wTo, tx, ty); },
            [&](double* tx, double* ty) { startTangent(*work, wFrom, tx, ty); }};
        const double width = wide ? 150 : both ? w4 : w2;
        if (!buildStrokeOutline<LC_Path>(
                *this, *raw1, raw2, from, to, startCap, endCap, pool, scratch, sp, steps,
                {allowRetry, both, width, &LC_Path::trimArcCornerLoops}, &outline, &S, &code))
            return 1;
    }

    // Filtering of the pieces.
    if (code == 0)
        code = filterStrokePieces(&S, pool, wide ? 0 : signedMinArea(dx, dy), dropMarked);
    const StrokeCall call{dx,     dy,  leftSide, rightSide, join,  limit, startCap,
                          endCap, set, pool,     retries,   N - 1, whole, wide};
    return finishStroke(*this, code, S, call, outline ? outline->_area : 0, 0.0025, 300, 1);
}
