// The contour and set operations the graphic object model calls under its own names and
// argument forms; each one hands over to the kernel operation that does the work (the table at
// the top of lc_path_set.h tells which).
#include <algorithm>
#include <cmath>
#include <new>

#include "base/ptr_list.h"
#include "geometry/geo_pool.h"
#include "geometry/lc_bpath.h"
#include "geometry/lc_path.h"
#include "geometry/lc_path_set.h"

// --- contours ---

void LC_Path::finish() {
    computeEnclosing();
    computeArea();
}

void LC_Path::dropClosingCorner() {
    // The Bezier contour's rectangle computation removes the collinear closing vertex first.
    computeEnclosing();
}

void LC_Path::simplify() {
    // Bezier contours recompute their rectangle at the end of normalizePoints; arc contours
    // keep their points.
    if (isBezierPath())
        normalizePoints();
    else
        computeEnclosing();
}

double LC_Path::distanceTo(int32_t px, int32_t py, int32_t* nearest) {
    if (_number <= 0) {
        *nearest = -1;
        return kNoSegment;
    }
    if (_number == 1) {
        // A single point has no segment for nearestSegment to measure; it is its own outline.
        *nearest = 0;
        const double dx = double(px) - x[0], dy = double(py) - y[0];
        return dx * dx + dy * dy;
    }
    int32_t index = 0;
    const double d = nearestSegment(px, py, &index);
    *nearest = index;
    return d;
}

bool LC_Path::reduceCurves() {
    if (!toConvexHull())
        return false;
    // The hull has straight segments only, so the plain point box is its rectangle; the hull
    // may be smaller than the old rectangle where control points reached out.
    LC_Path::computeEnclosing();
    return true;
}

bool LC_Path::splitInto(PtrList& list, int32_t limit) {
    const int32_t n = _number;
    if (limit <= 0 || n < 2)
        return false;
    const int32_t q = n / limit;
    const int32_t k = (n + q) / (q + 1);
    for (int32_t c = 0; c < n - 1;) {
        int32_t e = std::min(c + k, n - 1);
        while (e < n - 1 && kindAt(e) == PT_CURVE)
            ++e;
        LC_Path* piece = subPath(c, e, list.pool);
        if (!piece)
            return false;
        if (!list.append(piece)) {
            if (!list.pool)
                delete piece;
            return false;
        }
        c = e;
    }
    return true;
}

LC_BPath* newPoolBPath(MemPool* pool, int32_t capacity, bool* ok) {
    *ok = false;
    LC_BPath* p = poolNew<LC_BPath>(pool, ok, capacity, pool);
    if (!p)
        return nullptr;
    if (!*ok) {
        p->~LC_BPath();
        return nullptr;
    }
    return p;
}

// --- sets ---

int LC_PathSet::offsetPaths(int32_t dx, int32_t dy, LC_Path::LeftSide left,
                            LC_Path::RightSide right, int join, double angle, int32_t startCap,
                            int32_t endCap, LC_PathSet** result, MemPool* pool) {
    return stroke(dx, dy, left, right, join, &angle, startCap, endCap, result, pool);
}

int LC_PathSet::offsetClosed(int32_t dx, int32_t dy, LC_Path::OffsetDirection direction, int join,
                             double angle, LC_PathSet** result, MemPool* pool) {
    return offset(dx, dy, direction, join, &angle, result, pool);
}

int LC_PathSet::offsetAndClip(LC_PathSet& clip, LC_PathSet& second, int32_t dx, int32_t dy,
                              ReceiverSide receiver, UncoveredSide uncovered, int join,
                              double angle, int options, JunctionCallback callback, void* userData,
                              LC_PathSet** result, MemPool* pool) {
    BorderZoneParams params;
    params.a = &clip;
    params.b = &second;
    params.dx = dx;
    params.dy = dy;
    params.modeNonZero = receiver == ReceiverSide::Grown;
    params.modeNotOne = uncovered == UncoveredSide::Grown;
    params.join = join;
    params.limit = angle;
    params.narrowCheck = (options & 1) != 0;
    params.callback = callback;
    params.userData = userData;
    return borderZone(*this, params, result, pool);
}

double LC_PathSet::coincidentLength(LC_PathSet& other, int32_t tol, bool* ok) {
    return sharedLength(other, &tol, ok);
}

int32_t LC_PathSet::countSelfCrossings(int32_t limit, bool* ok) {
    *ok = true;
    int64_t total = 0;
    for (PtrNode* node = first; node->item && *ok && total < limit; node = node->next) {
        LC_Path* p = static_cast<LC_Path*>(node->item);
        if (p->_number <= 3)
            continue;
        // A first crossing, found without the side effects of a full search.
        if (p->findCuts({.findAll = false}, ok, nullptr, limit) == 0 || !*ok)
            continue;
        // The full search gives up at its cap (at least the rest of the limit, so reaching it
        // means the limit is reached) and turns a small scribble into its hull: count on a copy
        // when the contour is small enough for that.
        const int32_t rest = int32_t(limit - total);
        const int32_t cap = std::max(rest, 5001);
        const GeoBox& b = p->_encl_area;
        const bool small = int64_t(b.xmax) - b.xmin <= 300 || int64_t(b.ymax) - b.ymin <= 300;
        int32_t n;
        if (p->isBezierPath() && small) {
            bool copied = false;
            LC_BPath copy(*p, &copied, nullptr, 0);
            if (!copied) {
                *ok = false;
                break;
            }
            n = copy.findCuts({.findAll = true}, ok, nullptr, cap);
        } else {
            n = p->findCuts({.findAll = true}, ok, nullptr, cap);
        }
        total += n > 0 ? n : rest;
    }
    return int32_t(std::min<int64_t>(total, limit));
}

int32_t LC_PathSet::countCrossings(int32_t limit, bool* ok) {
    const int32_t n = findCuts(nullptr, {.all = true}, ok, limit);
    return std::min(n, limit);
}

int LC_PathSet::filterByRank(int32_t* removed, int32_t maxRank, WindingCleaning cleaning) {
    const int code = removeRedundant(removed, maxRank, cleaning);
    resetNesting();
    return code;
}
