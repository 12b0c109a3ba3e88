// Outline items of filled graphic objects: integer contours (ObjPath) and axis-aligned
// rectangles (ObjBox). Coordinates are micrometres of PDF user space, y up; areas are signed
// square millimetres, positive for a counter-clockwise outline.
#pragma once

#include <cstdint>

#include "base/mem_pool.h"
#include "base/object.h"
#include "graphics/item_copy.h"

class LC_Path;
class ObjBox;
class ObjGraphic;
class ObjPath;
class ObjRect;
class ObjTrfm;
class PDFContentBuf;
class PtrList;
struct ScanShape;

inline constexpr double POINTS_PER_MICRON = 0.0028346456692913387;

// Rounding of the object model: half away from zero.
inline int64_t roundAway(double v) {
    return v >= 0 ? int64_t(v + 0.5) : -int64_t(-v + 0.5);
}

using LineWalkFn = void (*)(double* x0, double* y0, double* x1, double* y1, void* data);
using CurveWalkFn = void (*)(double* x0, double* y0, double* x1, double* y1, double* x2, double* y2,
                             double* x3, double* y3, void* data);

// Whether an item tidies itself after a transform: a contour adds its points again with the
// kernel's merging, a box clamps its corners to the range of PDF coordinates.
enum class ItemCleanUp { Skipped, Applied };

// Operations that return an item, rectangle or kernel path hand the caller a new reference or
// a new object; asPath and asBox may answer the item itself with one more reference.
class ObjGeom : public Object {
public:
    virtual ObjRect* getBounds() const { return nullptr; }
    // The same bounds written into out (false where getBounds gives none): the loops over many
    // items read them without a new rectangle each.
    virtual bool boundsInto(ObjRect& out) const;
    virtual double area() const { return 0; }
    virtual bool isClosed() const { return true; }
    // The item in the other form (null when it has none); in its own form, the item itself
    // (retained) or a clone.
    virtual ObjPath* asPath(ItemCopy copy) { return nullptr; }
    virtual ObjBox* asBox(ItemCopy copy) { return nullptr; }
    virtual LC_Path* toLCPath(ItemCopy copy, MemPool* pool) const { return nullptr; }
    virtual void translate(const double* dx, const double* dy) {}
    // False when the item cannot follow the transform (a box under a rotation).
    virtual bool transform(const ObjTrfm& t, ItemCleanUp cleanUp) { return false; }
    virtual bool containsPoint(const double* x, const double* y, double tolerance) const {
        return false;
    }
    // Squared distance in square micrometres.
    virtual double distanceTo(const double* x, const double* y) const { return 0; }
    virtual bool isRectangle() const { return false; }
    virtual bool isTriangle() const { return false; }
    virtual bool isPolygon() const { return true; }
    virtual bool isRetraced() const { return false; }
    virtual bool isThinnerThan(double width) const { return false; }
    virtual int32_t pointCount() const { return 0; }
    virtual ObjGeom* clone() const { return nullptr; }
    virtual bool isSameGeometry(ObjGeom* other, const ObjTrfm* t, double tolerance) {
        return other == this;
    }
    virtual bool isSameShape(ObjGeom* other, const ObjTrfm* t, double tolerance) {
        return other == this;
    }
    virtual bool enclosesRect(const ObjRect& r, double margin) const { return false; }
    // Whether an item's path operators run from its first point to its last or the other way.
    enum class Direction : bool { Forward, Reversed };
    virtual bool writePath(PDFContentBuf& buffer, Direction direction) const { return true; }
    virtual bool toScanShape(ScanShape& shape, const double* resolution, const double* ox,
                             const double* oy) const {
        return false;
    }
    virtual bool canStrokeSimply(int join, int mode, const double* miterLimit, int endKind) const {
        return false;
    }
    virtual void strokeSimply(int join, int mode, const double* miterLimit, int endKind,
                              const double* wx, const double* wy, ObjGraphic& target) const {}
    virtual bool collectBoxes(const int32_t window[4], PtrList& list, MemPool* pool) const {
        return true;
    }
    virtual bool touchesRect(const ObjRect& r, const double* margin) const { return false; }
    // Boxes of any orientation merge, or large boxes (200 µm wide and high) only with boxes
    // of the same orientation.
    enum class BoxOrientation : bool { Any, Same };
    virtual bool mergeBox(ObjGeom* other, BoxOrientation orientation) { return false; }
    virtual bool reduceCurves() { return false; }
    virtual bool isSliver(double width) const { return false; }
    virtual void walkOutline(LineWalkFn line, CurveWalkFn curve, void* data,
                             const ObjTrfm* t) const {}
    virtual double barWidth() const { return 0; }
    virtual bool simplifyOutside(const ObjRect& window) { return false; }
    // Appends the item (or its pieces of at most pointLimit points) to the target's items; true
    // when split into pieces.
    virtual bool addTo(ObjGraphic& target, int32_t pointLimit);
};

// Integer point of a transform, rounded and clamped to +-1e9.
void transformIntPoint(const ObjTrfm& t, int32_t x, int32_t y, int32_t* ox, int32_t* oy);
