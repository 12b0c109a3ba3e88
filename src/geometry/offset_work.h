// The frame the arc and the Bezier raw-offset builders share: the vanishing test of an inward
// offset, the turn class of a vertex, the meeting of two offset lines, the working area in the
// upper half of the caller's pool with the compact copy of the result below it, and the spike
// tidying that runs while points are emitted and at the seam.
//
// With equal distances the tidying is plain spike removal (simplifyAt with the smaller
// distance as tolerance). With unequal distances a corner loop looks like a spike to those
// rules (a shallow angle, one arm many times the other) although the sliver it would cut off
// is as thick as the smaller distance; dropping it leaves that side of the contour where it
// was. There only slivers of rounding width go; the loops are left to the crossing search.
#pragma once

#include <cstdint>

#include "base/mem_pool.h"

class LC_Path;

// The stretch from..to of the contour that a raw offset to `side` by (a, b) covers: both clamped
// to the contour (on a Bezier contour moved back to anchors); on a closed contour an end of 0
// and a start at the last point stand for the whole contour, on an open one a start after the
// end becomes the end. partial: less than a whole closed contour. False when there is nothing to
// offset: an empty stretch, or a whole contour that an inward offset makes vanish (its box at
// most 2 distX + 20 wide or 2 distY + 20 high, or its area no larger than an ellipse of half-axes
// 1.05 distX and 1.05 distY).
bool readOffsetStretch(const LC_Path& contour, int32_t distX, int32_t distY, bool side,
                       int32_t* from, int32_t* to, bool* partial);

// The stretch of a raw offset read as above, and the call checked. False when there is
// nothing to offset, with ok cleared when the call cannot be served (no pool, a negative
// distance).
bool startOffsetStretch(const LC_Path& contour, int32_t distX, int32_t distY, bool side,
                        MemPool* pool, int32_t* from, int32_t* to, bool* partial, bool* ok);

// Turn class of the vertex between the unit directions t (arriving) and o (leaving): 2
// straight on, -2 a reversal, -1 a left turn, 1 a right turn (y up).
int offsetTurnClass(double tx, double ty, double ox, double oy);

// Intersection M of the line through P along u with the line through Q along v; false when
// they are parallel or the point is not finite.
bool meetOffsetLines(double px, double py, double ux, double uy, double qx, double qy, double vx,
                     double vy, double* mx, double* my);
// The mitre point of a corner: where those lines meet, or midway between P and Q where they do
// not.
void offsetMitrePoint(double px, double py, double ux, double uy, double qx, double qy, double vx,
                      double vy, double* mx, double* my);

// The working area of a raw offset: H bytes (half the pool's free space rounded up to 8, less
// 8) starting H bytes above the pool's use, as a pool of its own, with room for one path
// object of objBytes and `capacity` points (one point per 32 bytes, no more than the arrays
// fit). Nothing is taken from the caller's pool.
struct OffsetWorkArea {
    MemPool work;
    int32_t start = 0;
    int32_t capacity = 0;
};

// False when the area cannot hold the object or more than `number` points.
bool openOffsetWorkArea(MemPool* pool, int32_t objBytes, int32_t number, OffsetWorkArea* area);

// Opens the working area for `number` points and makes the working path of type T in it:
// make(mem, capacity, &area.work, &made) constructs it. Null with ok cleared when either fails.
template <typename T, typename Make>
T* makeOffsetWorkPath(MemPool* pool, int32_t number, OffsetWorkArea* area, bool* ok, Make make) {
    if (!openOffsetWorkArea(pool, int32_t(sizeof(T)), number, area)) {
        *ok = false;
        return nullptr;
    }
    bool made = false;
    T* path = make(area->work.take(sizeof(T)), area->capacity, &area->work, &made);
    if (!made) {
        *ok = false;
        return nullptr;
    }
    return path;
}

// The compact copy of the working path, taken from the pool below the working area so that it
// cannot overwrite it: copy(mem, &copied) constructs it. A copy that fails clears ok, and so
// does a pool without room for the object when noRoomFails is set; the result then is null.
template <typename T, typename Copy>
T* copyOffsetResult(MemPool* pool, const OffsetWorkArea& area, bool noRoomFails, bool* ok,
                    Copy copy) {
    const int32_t savedCapacity = pool->capacity;
    pool->capacity = area.start;
    void* mem = pool->take(int32_t(sizeof(T)));
    T* result = nullptr;
    if (mem) {
        bool copied = false;
        result = copy(mem, &copied);
        if (!copied) {
            result = nullptr;
            *ok = false;
        } else {
            result->computeEnclosing();
            result->computeArea();
        }
    } else if (noRoomFails) {
        *ok = false;
    }
    pool->capacity = savedCapacity;
    return result;
}

// Widest sliver an anisotropic offset's tidying may cut off, in contour units.
constexpr double kOffsetSliverWidth = 2.0;

// Width of the sliver that the spike removal at point i of w could cut off: the largest
// height of a point between the neighbours of i (control points stepped over, neighbours
// within 10 units looked past, as the removal does) over the chord of those neighbours.
double offsetSliverWidth(const LC_Path& w, int32_t i);

// Whether an offset's distances across x and y are equal or differ (anisotropic).
enum class OffsetDistances : bool { Equal, Differ };
inline OffsetDistances offsetDistancesOf(bool anisotropic) {
    return anisotropic ? OffsetDistances::Differ : OffsetDistances::Equal;
}
// simplifyAt(i, tol) unless the distances differ and the sliver is wider than rounding.
bool tidyOffsetAt(LC_Path* w, int32_t i, int32_t tol, OffsetDistances distances);
// The tidying after an emitted point: at the second-to-last point while it removes anything.
void tidyOffsetTail(LC_Path* w, int32_t tol, OffsetDistances distances);
// The seam of a closed working path, in the order of simplifyClosing.
bool tidyOffsetClosing(LC_Path* w, int32_t tol, OffsetDistances distances);
