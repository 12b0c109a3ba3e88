/*
 * Sets up and tidies the path that a raw-offset builder works on. A call first has its stretch
 * read, which settles the indices and may end it early, and then gets a work area in the upper
 * half of the caller's free pool. The corner helpers classify turns and place mitre points, while
 * the tidying thins the working path at its tail and at its seam. No state is kept here between
 * calls. On a closed path the last point repeats the first, so indices 0 and N - 1 are one vertex,
 * and the index arithmetic relies on that.
 */
#include "geometry/offset_work.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "geometry/bezier_segment.h"
#include "geometry/geo_pool.h"
#include "geometry/kernel_helpers.h"
#include "geometry/lc_path.h"

namespace {

// The working path gets one point per this many bytes of its half of the free pool.
constexpr int32_t kWorkBytesPerPoint = 32;

// The differences are taken in 64 bits, since two 32-bit coordinates can lie farther apart than an
// int32_t holds. A gap of exactly 10 still counts as near.
bool near10(const LC_Path& w, int32_t i, int32_t j) {
    return std::llabs(int64_t(w.x[i]) - w.x[j]) <= 10 && std::llabs(int64_t(w.y[i]) - w.y[j]) <= 10;
}

// Height of Q over the longest side of the triangle L, Q, N: how thick the sliver is that
// cutting Q off the way L -> Q -> N takes away.
double sliverHeight(const LC_Path& w, int32_t l, int32_t q, int32_t n) {
    // Twice the triangle's area over its longest side. With L (0, 0), Q (5, 2) and N (10, 0) the
    // cross product is -20 and the longest side 10, so the height is 2. Three coinciding points
    // give 0, not a division by zero.
    const double ax = double(w.x[q]) - w.x[l], ay = double(w.y[q]) - w.y[l];
    const double bx = double(w.x[n]) - w.x[l], by = double(w.y[n]) - w.y[l];
    const double cx = double(w.x[n]) - w.x[q], cy = double(w.y[n]) - w.y[q];
    const double longest =
        std::sqrt(std::max({ax * ax + ay * ay, bx * bx + by * by, cx * cx + cy * cy}));
    return longest > 1e-9 ? std::fabs(ax * by - ay * bx) / longest : 0.0;
}

// Reads the stored box and area, so both must be up to date for the contour. With distX = 100 a
// box 220 wide vanishes and one 221 wide goes on to the other tests. Each half-axis is divided by
// 1000 to bring the ellipse to the scale of _area.
bool inwardOffsetVanishes(const LC_Path& c, int32_t distX, int32_t distY) {
    const int64_t w = int64_t(c._encl_area.xmax) - c._encl_area.xmin;
    const int64_t h = int64_t(c._encl_area.ymax) - c._encl_area.ymin;
    return w <= 2 * int64_t(distX) + 20 || h <= 2 * int64_t(distY) + 20 ||
           M_PI * (1.05 * distX / 1000) * (1.05 * distY / 1000) >= std::fabs(c._area);
}

} // namespace

bool readOffsetStretch(const LC_Path& contour, int32_t distX, int32_t distY, bool side,
                       int32_t* from, int32_t* to, bool* partial) {
    // The contour needs at least one point, or the clamps below get an inverted range.
    const int32_t N = contour._number;
    const bool closed = contour.isClosed();
    *from = std::clamp(*from, 0, N - 1);
    *to = std::clamp(*to, 0, N - 1);
    if (contour.isBezierPath()) {
        // Stretches run from anchor to anchor.
        while (*from > 0 && contour.kindAt(*from) == PT_CURVE)
            --*from;
        while (*to > 0 && contour.kindAt(*to) == PT_CURVE)
            --*to;
    }
    *partial = true;
    // On a closed contour a start after the end is kept as it is, so callers must expect from > to
    // here. From 0 to 0 becomes 0 to N - 1, the whole contour.
    if (closed) {
        if (*to == 0)
            *to = N - 1;
        if (*from == N - 1)
            *from = 0;
        *partial = *from > 0 || *to < N - 1;
        // The offset goes inward when side is true on a contour of negative area, or false on one
        // of zero or positive area. A partial stretch skips the test.
        if (!*partial && side == (contour._area < 0) && inwardOffsetVanishes(contour, distX, distY))
            return false;
    } else if (*from > *to) {
        *from = *to;
    }
    return *from != *to;
}

bool startOffsetStretch(const LC_Path& contour, int32_t distX, int32_t distY, bool side,
                        MemPool* pool, int32_t* from, int32_t* to, bool* partial, bool* ok) {
    // An empty stretch ends the call before the arguments are checked, so it leaves ok alone even
    // without a pool. ok is only ever cleared here; the caller sets it beforehand.
    if (!readOffsetStretch(contour, distX, distY, side, from, to, partial))
        return false;
    if (!pool || distX < 0 || distY < 0) {
        *ok = false;
        return false;
    }
    return true;
}

// Both directions must be of unit length, as the tolerances apply to their components. Arriving
// along (1, 0) and leaving along (0, 1) compares 1 > 0 and gives -1, a left turn.
int offsetTurnClass(double tx, double ty, double ox, double oy) {
    int turn;
    if (std::fabs(tx - ox) <= 0.06 && std::fabs(ty - oy) <= 0.06)
        turn = 2;
    else if (std::fabs(tx + ox) <= 0.06 && std::fabs(ty + oy) <= 0.06)
        turn = -2;
    else
        turn = oy * tx > ox * ty ? -1 : 1;
    // A near reversal is looked at again, finer.
    if (turn == -2) {
        const int c = compareDirections(tx, ty, ox, oy, 0.0001);
        if (c != -2)
            turn = c;
    }
    return turn;
}

bool meetOffsetLines(double px, double py, double ux, double uy, double qx, double qy, double vx,
                     double vy, double* mx, double* my) {
    // The directions are stretched to 1000 units to give the intersection two well separated
    // points on each line. Only the result 1, a single meeting point, is accepted.
    return lineLineIntersection(px, py, px + ux * 1000, py + uy * 1000, qx, qy, qx + vx * 1000,
                                qy + vy * 1000, mx, my, 0.01) == 1 &&
           std::isfinite(*mx) && std::isfinite(*my);
}

void offsetMitrePoint(double px, double py, double ux, double uy, double qx, double qy, double vx,
                      double vy, double* mx, double* my) {
    if (!meetOffsetLines(px, py, ux, uy, qx, qy, vx, vy, mx, my)) {
        *mx = 0.5 * (px + qx);
        *my = 0.5 * (py + qy);
    }
}

bool openOffsetWorkArea(MemPool* pool, int32_t objBytes, int32_t number, OffsetWorkArea* area) {
    const int32_t F = poolFree(pool);
    // Twice H stays below F, so the area and an equal stretch beneath it both fit in the free
    // space. With F = 1000, F / 2 rounds up to 504 and H is 496: the area starts 496 bytes above
    // the pool's use and ends at 992.
    const int32_t H = MemPool::roundUp(F / 2) - 8;
    const int32_t workLen = H & ~int32_t(7);
    objBytes = MemPool::roundUp(objBytes);
    if (H <= 0 || workLen < objBytes)
        return false;
    // The caller's pool does not know of this area: anything taken from it beyond H bytes would
    // overwrite the working path.
    area->start = pool->used + H;
    area->work.buffer = pool->buffer + area->start;
    area->work.capacity = workLen;
    area->work.used = 0;
    // The arrays of x, y and kinds must fit beside the object whatever the point size.
    const int64_t fit =
        (int64_t(workLen) - objBytes - 24) / int64_t(2 * sizeof(int32_t) + sizeof(int16_t));
    area->capacity = int32_t(std::min<int64_t>(H / kWorkBytesPerPoint, fit));
    return area->capacity > number;
}

double offsetSliverWidth(const LC_Path& w, int32_t i) {
    // A result of 0 also stands for "nothing to measure": too few points, an index out of range or
    // the end of an open path. tidyOffsetAt then leaves the decision to simplifyAt.
    const int32_t N = w._number;
    if (N < 3 || i < 0 || i >= N)
        return 0;
    const bool closed = w.isClosed();
    const bool bezier = w.isBezierPath();
    // Steps over the seam skip the repeated point: with N = 5 on a closed path, 0 is preceded by 3
    // and 4 is followed by 1. On an open path -1 marks the end.
    auto prevIdx = [&](int32_t j) { return j > 0 ? j - 1 : (closed ? N - 2 : -1); };
    auto nextIdx = [&](int32_t j) { return j < N - 1 ? j + 1 : (closed ? 1 : -1); };
    auto control = [&](int32_t j) { return bezier && w.kindAt(j) == PT_CURVE; };
    int32_t v = i;
    while (bezier && v > 0 && control(v))
        --v;
    if (closed && v == N - 1)
        v = 0;
    auto prevAnchor = [&](int32_t j) {
        int32_t k = prevIdx(j);
        // The guard ends the walk after N steps, even on a closed path made of control points
        // alone.
        for (int32_t guard = 0; k >= 0 && control(k) && guard < N; ++guard)
            k = prevIdx(k);
        return k;
    };
    auto nextAnchor = [&](int32_t j) {
        int32_t k = nextIdx(j);
        for (int32_t guard = 0; k >= 0 && control(k) && guard < N; ++guard)
            k = nextIdx(k);
        return k;
    };
    int32_t l = prevAnchor(v), n = nextAnchor(v);
    if (l < 0 || n < 0)
        return 0;
    // The removal looks past neighbours lying on the vertex; so does the measure.
    for (int32_t guard = 0; guard < N && near10(w, v, l); ++guard) {
        const int32_t k = prevAnchor(l);
        if (k < 0 || k == v || k == n)
            break;
        l = k;
    }
    // On an open path n stays the next anchor, however near it lies.
    for (int32_t guard = 0; closed && guard < N && near10(w, v, n); ++guard) {
        const int32_t k = nextAnchor(n);
        if (k < 0 || k == v || k == l)
            break;
        n = k;
    }
    // This walk takes control points too, so a curve's bulge counts towards the width.
    double width = 0;
    int32_t q = nextIdx(l);
    for (int32_t guard = 0; q >= 0 && q != n && guard < N; ++guard) {
        width = std::max(width, sliverHeight(w, l, q, n));
        q = nextIdx(q);
    }
    return width;
}

bool tidyOffsetAt(LC_Path* w, int32_t i, int32_t tol, OffsetDistances distances) {
    if (distances == OffsetDistances::Differ && offsetSliverWidth(*w, i) > kOffsetSliverWidth)
        return false;
    return w->simplifyAt(i, tol, nullptr, LC_Path::CollectCuts::WhenRemoved);
}

void tidyOffsetTail(LC_Path* w, int32_t tol, OffsetDistances distances) {
    // The index is read afresh from _number on each pass, so one emitted point can take a run of
    // earlier ones with it.
    while (w->_number > 2 && tidyOffsetAt(w, w->_number - 2, tol, distances)) {
    }
}

bool tidyOffsetClosing(LC_Path* w, int32_t tol, OffsetDistances distances) {
    if (distances == OffsetDistances::Equal)
        return w->simplifyClosing(tol, nullptr, LC_Path::CollectCuts::WhenRemoved);
    bool result = false;
    // Points beside the seam are tried only after something went at point 0. Their removal gives
    // point 0 new neighbours, hence the outer loop. The result tells whether anything was removed
    // at point 0.
    while (w->_number > 2 && tidyOffsetAt(w, 0, tol, OffsetDistances::Differ)) {
        result = true;
        while (w->_number > 2 && tidyOffsetAt(w, 0, tol, OffsetDistances::Differ)) {
        }
        while (w->_number > 2 && tidyOffsetAt(w, 1, tol, OffsetDistances::Differ)) {
        }
        while (w->_number > 2 && tidyOffsetAt(w, w->_number - 2, tol, OffsetDistances::Differ)) {
        }
    }
    return result;
}
