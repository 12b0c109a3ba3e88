// The walks that arc contours and Bezier contours share: distances along a window of a
// contour's points from one point towards another, over a contour's points near a point of
// another contour and to the nearest segment, and the boxes of the segments. Each kind passes
// how it steps between points and segments, which points it skips and how far or how large a
// segment is; the walk is the same.
#pragma once

#include <cmath>
#include <cstdint>

#include "geometry/geo_predicates.h"
#include "geometry/kernel_helpers.h"
#include "geometry/lc_path.h"

// How one contour kind walks itself for distanceAlongWalk.
//   ahead(w), behind(w): the point after / before w (the closing point maps to the start);
//   skip(w): w is not a point to measure (removed);
//   segmentAhead(s): squared distance to the segment leaving s (kNoDistance when none);
//   segmentBehind(i): squared distance to the segment arriving at i (kNoDistance when none);
//   prevOf(i): the start of the segment arriving at i, which the caller receives as nearest.
template <typename Ahead, typename Behind, typename Skip, typename SegmentAhead,
          typename SegmentBehind, typename PrevOf>
struct DistanceWalkSteps {
    Ahead ahead;
    Behind behind;
    Skip skip;
    SegmentAhead segmentAhead;
    SegmentBehind segmentBehind;
    PrevOf prevOf;
};

template <typename... F>
DistanceWalkSteps(F...) -> DistanceWalkSteps<F...>;

// Smallest squared distance from (qx, qy) to the points of contour from `from` towards `to` that
// stay within R (squared) of the first one, and, when no point came within 5 units, to the
// segments between them. from and to are already checked against the contour's size.
template <typename Steps>
double distanceAlongWalk(const LC_Path& contour, int32_t from, int32_t to, bool forward, double R,
                         double qx, double qy, int32_t* nearest, const Steps& steps) {
    const int32_t N = contour._number;
    const int32_t* x = contour.x;
    const int32_t* y = contour.y;
    double best = kNoDistance;
    if (forward) {
        const int32_t u = from == N - 1 ? 0 : from;
        const int32_t t = to == N - 1 ? 0 : to;
        if (u == t)
            return best;
        int32_t w = u, end = u;
        for (int32_t guard = 0; guard < N; ++guard) {
            if (!steps.skip(w)) {
                const double d = squaredDistance(qx, qy, x[w], y[w]);
                if (d < best) {
                    best = d;
                    *nearest = w;
                }
            }
            w = steps.ahead(w);
            end = w;
            if ((!steps.skip(w) && squaredDistance(x[w], y[w], x[u], y[u]) >= R) || w == t ||
                w == u)
                break;
        }
        if (best > 25 && end != u) {
            for (int32_t s = u, guard = 0; s != end && guard < N; ++guard) {
                const double d = steps.segmentAhead(s);
                if (d < best) {
                    best = d;
                    *nearest = s;
                }
                s = steps.ahead(s);
            }
        }
        return best;
    }
    const int32_t f = from == 0 ? N - 1 : from;
    const int32_t t = to == 0 ? N - 1 : to;
    if (f == t) {
        *nearest = steps.prevOf(f);
        return best;
    }
    int32_t w = f, end = f;
    *nearest = f;
    for (int32_t guard = 0; guard < N; ++guard) {
        if (!steps.skip(w)) {
            const double d = squaredDistance(qx, qy, x[w], y[w]);
            if (d < best) {
                best = d;
                *nearest = w;
            }
        }
        w = steps.behind(w);
        end = w;
        if ((!steps.skip(w) && squaredDistance(x[w], y[w], x[f], y[f]) >= R) || w == t || w == f)
            break;
    }
    if (best > 25 && end != f) {
        for (int32_t i = f, guard = 0; i != end && guard < N; ++guard) {
            const double d = steps.segmentBehind(i);
            if (d < best) {
                best = d;
                *nearest = i;
            }
            i = steps.behind(i);
        }
    }
    *nearest = steps.prevOf(*nearest);
    return best;
}

// Over the points of contour near point index of other (within radius2, skip(i) passed over), the
// smallest distance that other's distanceAlong reports for them; see LC_Path::closestApproach.
template <typename Skip>
double closestApproachWalk(const LC_Path& contour, LC_Path& other, int32_t index, int32_t to,
                           LC_Path::Heading walk, const double* radius2, const double* tol,
                           int32_t* nearest, int32_t* px, int32_t* py, Skip skip) {
    const double t = tol ? *tol : 0;
    double best = t * t < 100 ? 200 : t * t;
    if (index < 0 || index >= other._number)
        return best;
    const double R = radius2 ? *radius2 : 0;
    double gStar = 0;
    for (int32_t i = 0; i + 1 < contour._number; ++i) {
        if (skip(i))
            continue;
        const double g =
            squaredDistance(contour.x[i], contour.y[i], other.x[index], other.y[index]);
        if (!(g < R))
            continue;
        int32_t n = index;
        const double h =
            other.distanceAlong(index, to, walk, radius2, contour.x[i], contour.y[i], &n);
        if (h < best || (h < 100 && g < gStar)) {
            best = h;
            gStar = g;
            *nearest = n;
            *px = contour.x[i];
            *py = contour.y[i];
        }
    }
    return best;
}

// The nearest segment of contour to (px, py): the nearest measured point (skip(i) passed over)
// bounds the search, then eachSegment(f) calls f(start, isCurve) for every segment and
// distance(start, isCurve) answers its squared distance, negative when the point's foot misses it.
// Boxes come from bounds(start, isCurve, box). Stops early at 0.01. See LC_Path::nearestSegment.
template <typename Skip, typename EachSegment, typename Bounds, typename Distance>
double nearestSegmentWalk(const LC_Path& contour, double px, double py, int32_t* index, Skip skip,
                          EachSegment eachSegment, Bounds bounds, Distance distance) {
    *index = 0;
    if (contour._number < 2)
        return kNoSegment;
    // No cap on the first guess: a cap of 2^31 made every point farther than 46 mm from all
    // vertices answer the same distance.
    double best = HUGE_VAL;
    for (int32_t i = 0; i <= contour._number - 2 && best > 0.01; ++i) {
        if (skip(i))
            continue;
        const double d = squared(contour.x[i] - px) + squared(contour.y[i] - py);
        if (d < best) {
            best = d;
            *index = i;
        }
    }
    const int64_t reach = searchReach(best);
    const int64_t rx = roundToInt(px), ry = roundToInt(py);
    eachSegment([&](int32_t s, bool curve) {
        if (best <= 0.01)
            return;
        int32_t b[4];
        bounds(s, curve, b);
        if (rx < b[0] - reach - 1 || rx > b[2] + reach + 1 || ry < b[1] - reach - 1 ||
            ry > b[3] + reach + 1)
            return;
        const double value = distance(s, curve);
        if (value >= 0 && value < best) {
            best = value;
            *index = s;
        }
    });
    return best;
}

// The boxes of contour's segments (eachSegment and bounds as for nearestSegmentWalk) that meet the
// clip window, appended to list; see LC_Path::collectSegmentBoxes.
template <typename EachSegment, typename Bounds>
bool collectSegmentBoxesWalk(const LC_Path& contour, const GeoBox& clip, PtrList& list,
                             MemPool* boxPool, int32_t margin, EachSegment eachSegment,
                             Bounds bounds) {
    if (contour._number <= 0)
        return true;
    if (contour._number == 1)
        return appendSegmentBox(clip, list, boxPool, margin, contour.x[0], contour.y[0],
                                contour.x[0], contour.y[0]);
    bool ok = true;
    eachSegment([&](int32_t s, bool curve) {
        if (!ok)
            return;
        int32_t b[4];
        bounds(s, curve, b);
        ok = appendSegmentBox(clip, list, boxPool, margin, b[0], b[1], b[2], b[3]);
    });
    return ok;
}
