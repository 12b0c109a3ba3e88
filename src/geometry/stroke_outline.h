// The outline of an open stroke, as arc contours and Bezier contours both build it: the first
// raw side, the end cap, the second side walked backwards (the second raw side, or the contour
// itself for a one-sided stroke), the start cap back to the first point, copied below the
// scratch and cut into pieces. What differs between the kinds comes in as the steps.
#pragma once

#include <cstdint>

#include "geometry/contour_offset_steps.h"
#include "geometry/geo_pool.h"
#include "geometry/lc_path.h"

// The stretch from..to of an open stroke along a contour of N points: on a closed contour a
// start at the last point and an end at 0 stand for the whole contour. False when the stretch
// is empty or leaves the contour.
inline bool readStrokeStretch(int32_t N, bool closed, int32_t* from, int32_t* to) {
    if (closed) {
        if (*from == N - 1)
            *from = 0;
        if (*to == 0)
            *to = N - 1;
    }
    return !(*from < 0 || *to < 0 || *from >= N || *to >= N || *from == *to ||
             (!closed && *from > *to));
}

// What a stroke call of distances (dx, dy) sets for both kinds: both sides or one, the half
// and the quarter of the width, the caps that join (2), and a stroke of the whole open contour.
struct StrokeFrame {
    bool both;
    int32_t w2, w4;
    bool joinStart, joinEnd;
    bool whole;
};

inline StrokeFrame strokeFrame(int32_t dx, int32_t dy, bool left, bool right, int startCap,
                               int endCap, int32_t N, bool closed, int32_t from, int32_t to) {
    return {left == right,
            int32_t((int64_t(dx) + dy) / 2),
            int32_t((int64_t(dx) + dy) / 4),
            startCap == 2,
            endCap == 2,
            !closed && from == 0 && to == N - 1};
}

// The steps of one contour kind, T being its outline type:
//   make(mem, capacity, pool, &made): an empty outline of capacity points in mem;
//   copy(mem, outline, pool, &made): the outline's copy in mem;
//   forward(O, raw, i, kind): appends point i of the first side with that kind;
//   backKind(p, i, corner): the kind of point i of p walked backwards, a corner forced where
//   `corner` says the side ends there;
//   back(O, p, i, kind): appends point i of p walked backwards;
//   endTangent(&tx, &ty), startTangent(&tx, &ty): the directions at the stretch's ends.
template <typename Make, typename Copy, typename Forward, typename BackKind, typename Back,
          typename EndTangent, typename StartTangent>
struct StrokeOutlineSteps {
    int64_t bytesPerPoint; // what the outline takes per point
    int64_t slack;         // bytes of rounding beside the object
    Make make;
    Copy copy;
    Forward forward;
    BackKind backKind;
    Back back;
    EndTangent endTangent;
    StartTangent startTangent;
};

template <typename... F>
StrokeOutlineSteps(int64_t, int64_t, F...) -> StrokeOutlineSteps<F...>;

// Where the outline's crossings are resolved (see strokeOutlinePieces).
struct StrokeOutlineCut {
    bool allowRetry, both;
    double width;
    int (LC_Path::*trimLoops)(int32_t, int32_t, double);
};

// Builds the outline of the contour's stretch from..to out of raw1 (and raw2 for a stroke on both
// sides) in the scratch, copies it into the pool below the scratch (*outline) and cuts it into
// *pieces: false when the outline could not be built or copied, else true with the cut's code
// in *code. N is the contour's point count.
template <typename T, typename Steps>
bool buildStrokeOutline(const LC_Path& contour, const LC_Path& raw1, const LC_Path* raw2,
                        int32_t from, int32_t to, int startCap, int endCap, MemPool* pool,
                        const PoolScratch& scratch, MemPool* sp, const Steps& steps,
                        const StrokeOutlineCut& cut, LC_Path** outline, LC_PathSet** pieces,
                        int* code) {
    const int32_t N = contour._number;
    // The outline, sized from what the scratch has left.
    const int32_t capacity =
        poolPointCapacity(sp, int32_t(sizeof(T)), steps.bytesPerPoint, steps.slack, 3 * int64_t(N));
    if (capacity == 0)
        return false;
    void* mem = sp->take(sizeof(T));
    if (!mem)
        return false;
    bool made = false;
    T* O = steps.make(mem, capacity, sp, &made);
    if (!made)
        return false;
    bool good = steps.forward(*O, raw1, 0, PT_START);
    for (int32_t i = 1; good && i < raw1._number; ++i) {
        int kind = raw1.kindAt(i);
        if (kind == PT_START)
            kind = PT_CORNER;
        good = steps.forward(*O, raw1, i, kind);
    }
    const int32_t raw1Last = O->_number - 1;
    // End cap.
    double tx, ty;
    steps.endTangent(&tx, &ty);
    const int32_t r1 = raw1._number - 1;
    double bx = contour.x[to], by = contour.y[to];
    if (raw2) {
        bx = raw2->x[raw2->_number - 1];
        by = raw2->y[raw2->_number - 1];
    }
    good = good && O->addCap(raw1.x[r1], raw1.y[r1], bx, by, tx, ty, endCap);
    const int32_t secondBegins = O->_number - 1;
    // Second side, backwards.
    if (raw2) {
        for (int32_t i = raw2->_number - 2; good && i >= 1; --i)
            good = steps.back(*O, *raw2, i, steps.backKind(*raw2, i, false));
        if (good && raw2->_number >= 2)
            good = steps.back(*O, *raw2, 0, steps.backKind(*raw2, 0, true));
    } else {
        int32_t i = to - 1;
        for (int32_t guard = 0; good && guard < N; ++guard) {
            if (i < 0)
                i = N - 2;
            const bool last = i == from;
            good = steps.back(*O, contour, i, steps.backKind(contour, i, last && from < to));
            if (last)
                break;
            --i;
        }
    }
    const int32_t beforeStartCap = O->_number - 1;
    // Start cap, back to the first point.
    steps.startTangent(&tx, &ty);
    good =
        good && O->_number > 0 &&
        O->addCap(O->x[O->_number - 1], O->y[O->_number - 1], O->x[0], O->y[0], -tx, -ty, startCap);
    if (!good)
        return false;
    O->computeArea();
    O->computeEnclosing();

    // The outline proper, below the scratch.
    *outline = belowScratch(pool, scratch, [&]() -> LC_Path* {
        void* at = pool->take(sizeof(T));
        bool copied = false;
        LC_Path* result = at ? steps.copy(at, *O, pool, &copied) : nullptr;
        return copied ? result : nullptr;
    });
    if (!*outline)
        return false;
    *code = strokeOutlinePieces(**outline, pool, pieces, {raw1Last, secondBegins, beforeStartCap},
                                cut.allowRetry, cut.both, cut.width, cut.trimLoops);
    return true;
}
