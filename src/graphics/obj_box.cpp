/*
 * Holds an axis-parallel rectangle as a start corner with signed width and height, in micrometres,
 * and answers the geometry, stroking and output requests made of an outline item. Most position
 * tests use the normalised edges and so ignore the signs, while moving, merging, stroking and
 * writing take care to keep the winding that the signs express. Where real points are needed, as
 * for a comparison under a transform or for scanning a clockwise box, a temporary five-point path
 * is built and the path class answers. The numbers a page gave are kept beside the working ones
 * and are written back only while the working ones are unchanged.
 */
#include "graphics/obj_box.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

#include "base/obj_list.h"
#include "base/obj_rect.h"
#include "base/obj_trfm.h"
#include "base/ptr_list.h"
#include "geometry/geo_pool.h"
#include "geometry/lc_bpath.h"
#include "graphics/obj_graphic.h"
#include "graphics/obj_path.h"
#include "graphics/scanline_list.h"
#include "pdf/cos/pdf_content_buf.h"

namespace {

constexpr double clampLimit = 11559469.444444444; // 32767 pt

// Saturates at two thousand million on either side, which fits 32 bits. The comparisons are
// written negated so that a NaN also takes the first return instead of reaching the cast.
int32_t roundInt(double v) {
    if (!(v < 2e9))
        return 2000000000;
    if (!(v > -2e9))
        return -2000000000;
    return int32_t(roundAway(v));
}

} // namespace

ObjBox::ObjBox(const double* px, const double* py, const double* pw, const double* ph)
    : x(*px), y(*py), w(*pw), h(*ph) {}

ObjBox::ObjBox(const ObjRect& r) : x(r.x0), y(r.y0), w(r.x1 - r.x0), h(r.y1 - r.y0) {}

// Width and height come out positive for positive bar widths, whichever way the segment ran. For a
// segment from (0,0) to (100,0) and widths of 10, ordinary ends give x -5 and width 110, short
// ends x -1 and width 102; y is -5 and the height 10 in both cases. A segment no longer than 1 µm
// in either direction gets ordinary ends.
ObjBox::ObjBox(const double* x0, const double* y0, const double* x1, const double* y1,
               const double* wx, const double* wy, BarEnds ends) {
    const bool shortEnds = ends.shortEnds;
    const double bx = std::min(*x0, *x1), by = std::min(*y0, *y1);
    const double bw = std::abs(*x1 - *x0), bh = std::abs(*y1 - *y0);
    if (shortEnds && bw > 1 && bh <= 1) {
        x = bx - 1, y = by - *wy / 2, w = bw + 2, h = bh + *wy;
    } else if (shortEnds && bh > 1) {
        x = bx - *wx / 2, y = by - 1, w = bw + *wx, h = bh + 2;
    } else {
        x = bx - *wx / 2, y = by - *wy / 2, w = bw + *wx, h = bh + *wy;
    }
}

void ObjBox::dump(std::ostream& out) const {
    out << "===== ObjBox =====\n(" << x << "," << y << ") (" << w << "," << h << ")\n";
    Object::dump(out);
}

ObjRect* ObjBox::getBounds() const {
    return new ObjRect(xMin(), yMin(), xMax(), yMax());
}

bool ObjBox::boundsInto(ObjRect& out) const {
    out = ObjRect(xMin(), yMin(), xMax(), yMax());
    return true;
}

ObjPath* ObjBox::asPath(ItemCopy) {
    // The temporary path lies in this stack block, so nothing in the returned object may point
    // into it.
    alignas(8) uint8_t block[4096];
    MemPool pool;
    pool.buffer = block;
    pool.capacity = sizeof block;
    LC_Path* p = toLCPath(ItemCopy::Cloned, &pool);
    if (!p)
        return nullptr;
    auto* path = new ObjPath(*p);
    // The path was constructed in place, so it is ended by its destructor alone and not by delete.
    p->~LC_Path();
    if (!path->valid()) {
        Object::Release(path);
        return nullptr;
    }
    return path;
}

// Either way the caller receives a reference it has to release.
ObjBox* ObjBox::asBox(ItemCopy copy) {
    if (copy == ItemCopy::Cloned)
        return static_cast<ObjBox*>(clone());
    Retain();
    return this;
}

// The corners follow the signs of w and h, and the fifth point repeats the first to close the
// outline. If one allocation fails, the arrays already obtained are given back and null is
// returned.
LC_Path* ObjBox::toLCPath(ItemCopy, MemPool* pool) const {
    int32_t* xs = geoAllocArray<int32_t>(pool, 5);
    int32_t* ys = geoAllocArray<int32_t>(pool, 5);
    int16_t* ks = geoAllocArray<int16_t>(pool, 5);
    void* mem = xs && ys && ks ? poolOrHeapAlloc(pool, sizeof(LC_BPath)) : nullptr;
    if (!mem) {
        geoFreeArray(pool, xs);
        geoFreeArray(pool, ys);
        geoFreeArray(pool, ks);
        return nullptr;
    }
    const double px[5] = {x, x + w, x + w, x, x}, py[5] = {y, y, y + h, y + h, y};
    for (int i = 0; i < 5; ++i) {
        xs[i] = roundInt(px[i]);
        ys[i] = roundInt(py[i]);
        ks[i] = i ? PT_CORNER : PT_START;
    }
    // Signed area in square millimetres, taken from the rounded corners so that it agrees with the
    // stored points: 2000 by 3000 µm gives 6, or -6 when just one side is negative.
    const double a = ((double(ys[2]) - ys[0]) / 1000) * ((double(xs[2]) - xs[0]) / 1000);
    return new (mem) LC_BPath(ks, xs, ys, 5, 5, LC_Path::Arrays::Owned, std::min(xs[0], xs[2]),
                              std::min(ys[0], ys[2]), std::max(xs[0], xs[2]),
                              std::max(ys[0], ys[2]), a, 0, pool);
}

void ObjBox::translate(const double* dx, const double* dy) {
    x += *dx;
    y += *dy;
}

// Succeeds only when the sides stay parallel to the axes, which includes quarter turns. Otherwise
// it returns false with the box untouched, and the caller has to go through a path.
bool ObjBox::transform(const ObjTrfm& t, ItemCleanUp clamp) {
    const bool axisKeeping = t._shift || (std::abs(t.m01) <= 1e-6 && std::abs(t.m10) <= 1e-6) ||
                             (std::abs(t.m00) <= 1e-6 && std::abs(t.m11) <= 1e-6);
    if (!axisKeeping)
        return false;
    double m, l, r, o;
    t.apply(x, y, m, l);
    t.apply(x + w, y + h, r, o);
    if (clamp == ItemCleanUp::Applied) {
        m = std::clamp(m, -clampLimit, clampLimit);
        r = std::clamp(r, -clampLimit, clampLimit);
        l = std::clamp(l, -clampLimit, clampLimit);
        o = std::clamp(o, -clampLimit, clampLimit);
    }
    const bool mirror = t.isMirrored();
    // Equal signs mean counter-clockwise, and a mirroring transform reverses that. The outcome is
    // expressed by the sign of the width alone, as the height always ends non-negative: a box with
    // w 10 and h 5 mirrored in x gets w -10. The winding is therefore kept, but the start corner
    // may become another one.
    if (((w >= 0) == (h >= 0)) == mirror) {
        x = std::max(m, r);
        w = -std::abs(m - r);
    } else {
        x = std::min(m, r);
        w = std::abs(m - r);
    }
    y = std::min(l, o);
    h = std::abs(l - o);
    return true;
}

bool ObjBox::containsPoint(const double* px, const double* py, double tol) const {
    return *px >= xMin() - tol && *px <= xMax() + tol && *py >= yMin() - tol && *py <= yMax() + tol;
}

// Returns the squared distance to the outline, so a point inside does not give zero. For a box
// from (0,0) to (10,10), the point (5,2) gives 4, and (13,14), which lies beside neither pair of
// sides, gives 9 + 16 = 25 from the nearest corner.
double ObjBox::distanceTo(const double* ppx, const double* ppy) const {
    const double px = *ppx, py = *ppy;
    const bool inX = px >= xMin() && px <= xMax();
    const bool inY = py >= yMin() && py <= yMax();
    double r = std::numeric_limits<double>::infinity();
    if (inX)
        r = std::min((py - y) * (py - y), (py - y - h) * (py - y - h));
    if (inY)
        r = std::min({r, (px - x) * (px - x), (px - x - w) * (px - x - w)});
    if (inX || inY)
        return r;
    auto d2 = [&](double cx, double cy) { return (px - cx) * (px - cx) + (py - cy) * (py - cy); };
    return std::min({d2(x, y), d2(x + w, y), d2(x + w, y + h), d2(x, y + h)});
}

bool ObjBox::isThinnerThan(double width) const {
    return std::abs(w) <= width || std::abs(h) <= width;
}

bool ObjBox::isSameGeometry(ObjGeom* other, const ObjTrfm* t, double tol) {
    return matches(other, t, tol, BoxMatch::Geometry);
}

bool ObjBox::isSameShape(ObjGeom* other, const ObjTrfm* t, double tol) {
    return matches(other, t, tol, BoxMatch::Shape);
}

bool ObjBox::matches(ObjGeom* other, const ObjTrfm* t, double tol, BoxMatch match) {
    if (other == this)
        return true;
    if (!other)
        return false;
    const bool geometry = match == BoxMatch::Geometry;
    if (t) {
        // The point count is a cheap test that avoids building a path for an outline that cannot
        // match.
        if (other->pointCount() != 5)
            return false;
        ObjRef<ObjPath> p = ObjRef<ObjPath>::adopt(asPath(ItemCopy::Cloned));
        return p && (geometry ? p->isSameGeometry(other, t, tol) : p->isSameShape(other, t, tol));
    }
    if (!other->isRectangle())
        return false;
    ObjRect a, b;
    if (!boundsInto(a) || !other->boundsInto(b))
        return false;
    // The start corner does not matter here: a box at (0,0) sized 10 by 10 equals one at (10,10)
    // sized -10 by -10, since both areas are positive.
    return a.EqualsWithin(b, tol) && (!geometry || (area() > 0) == (other->area() > 0));
}

bool ObjBox::enclosesRect(const ObjRect& r, double m) const {
    return xMin() < r.x0 - m && yMin() < r.y0 - m && xMax() > r.x1 + m && yMax() > r.y1 + m;
}

ObjGeom* ObjBox::clone() const {
    auto* copy = new ObjBox(x, y, w, h);
    // The page's numbers travel with the copy; without them a cloned rectangle would be written
    // with its working coordinates.
    copy->hasRead_ = hasRead_;
    std::copy(read_, read_ + 4, copy->read_);
    std::copy(built_, built_ + 4, copy->built_);
    return copy;
}

// To be called once x, y, w and h have their final built values, because these are recorded for
// the comparison in writePath.
void ObjBox::setAsRead(double rx, double ry, double rw, double rh) {
    hasRead_ = true;
    read_[0] = rx, read_[1] = ry, read_[2] = rw, read_[3] = rh;
    built_[0] = x, built_[1] = y, built_[2] = w, built_[3] = h;
}

bool ObjBox::writePath(PDFContentBuf& buffer, Direction direction) const {
    const bool reverse = direction == Direction::Reversed;
    // The comparison is exact, so whatever changes the box needs no flag to reset: a moved box
    // simply no longer matches.
    const bool asRead =
        hasRead_ && x == built_[0] && y == built_[1] && w == built_[2] && h == built_[3];
    double v[4] = {x, y, w, h};
    if (asRead)
        std::copy(read_, read_ + 4, v);
    if (reverse)
        v[0] += v[2], v[2] = -v[2];
    for (double& d : v)
        d *= POINTS_PER_MICRON;
    return buffer.putDoubles(v, 4, 3) && buffer.Write("re\n");
}

bool ObjBox::toScanShape(ScanShape& shape, const double* resolution, const double* ox,
                         const double* oy) const {
    // The plain rectangle shape carries no winding, so a clockwise box is scanned as a path.
    if (w * h < 0) {
        ObjRef<ObjPath> p =
            ObjRef<ObjPath>::adopt(const_cast<ObjBox*>(this)->asPath(ItemCopy::Cloned));
        return p && p->toScanShape(shape, resolution, ox, oy);
    }
    const double a = *resolution / 10000;
    // Edges are rounded first and the size is their difference, so boxes that share an edge also
    // share it in pixels. At 1000 pixels per centimetre, edges at 12 and 58 µm become 1 and 6, a
    // width of 5. The shape is filled in even when the result is false for 3 pixels or fewer.
    const int32_t X0 = roundInt((*ox + xMin()) * a), Y0 = roundInt((*oy + yMin()) * a);
    const int32_t X1 = roundInt((*ox + xMax()) * a), Y1 = roundInt((*oy + yMax()) * a);
    shape.kind = SHAPE_RECT;
    shape.x = X0, shape.y = Y0, shape.w = X1 - X0, shape.h = Y1 - Y0;
    shape.vertices = nullptr;
    shape.count = 0;
    return X1 - X0 > 3 && Y1 - Y0 > 3;
}

bool ObjBox::canStrokeSimply(int join, int mode, const double* miterLimit, int endKind) const {
    return join != 0 && *miterLimit > 1.4;
}

void ObjBox::strokeSimply(int join, int mode, const double* miterLimit, int endKind,
                          const double* pwx, const double* pwy, ObjGraphic& target) const {
    const double wx = *pwx, wy = *pwy;
    // The signs let one formula grow or shrink a box from whichever corner it starts. In mode 1
    // with a width of 10, x 100 and w -100 become x 110 and w -120, which spans -10 to 110.
    const double sx = w >= 0 ? 1 : -1, sy = h >= 0 ? 1 : -1;
    auto add = [&](double bx, double by, double bw, double bh) {
        ObjRef<ObjBox> b = ObjRef<ObjBox>::adopt(new ObjBox(bx, by, bw, bh));
        target.items().Add(b.get());
    };
    if (mode == 2) {
        add(x - wx * sx / 2, y - wy * sy / 2, w + wx * sx, h + wy * sy);
        // The inner box is added only if more than 10 µm would remain in both directions;
        // otherwise the stroke covers the whole inside.
        if (wx + 10 < std::abs(w) && wy + 10 < std::abs(h))
            add(x + wx * sx / 2, y + wy * sy / 2, w - wx * sx, h - wy * sy);
    } else if (mode == 1) {
        add(x - wx * sx, y - wy * sy, w + 2 * wx * sx, h + 2 * wy * sy);
    } else if (mode == 0) {
        if ((wx + 10) * 2 < std::abs(w) && (wy + 10) * 2 < std::abs(h))
            add(x + wx * sx, y + wy * sy, w - 2 * wx * sx, h - 2 * wy * sy);
    }
}

// False means that memory or the list failed, not that the box lies outside the window. The list
// holds pointers into the pool, so the pool must outlive it.
bool ObjBox::collectBoxes(const int32_t win[4], PtrList& list, MemPool* pool) const {
    auto* box = static_cast<int32_t*>(pool->take(16));
    if (!box)
        return false;
    box[0] = roundInt(xMin()), box[1] = roundInt(yMin());
    box[2] = roundInt(xMax()), box[3] = roundInt(yMax());
    if (win[2] + 1 >= box[0] && box[2] >= win[0] - 1 && win[3] + 1 >= box[1] &&
        box[3] >= win[1] - 1)
        return list.append(box);
    return true;
}

// A positive margin asks for that much overlap, while a negative one accepts a gap of that size.
bool ObjBox::touchesRect(const ObjRect& r, const double* margin) const {
    const double m = *margin;
    return r.x1 - m >= xMin() && r.x0 + m <= xMax() && r.y1 - m >= yMin() && r.y0 + m <= yMax();
}

bool ObjBox::mergeBox(ObjGeom* other, BoxOrientation orientation) {
    const bool sameOrientation = orientation == BoxOrientation::Same;
    ObjRef<ObjBox> b = ObjRef<ObjBox>::adopt(other ? other->asBox(ItemCopy::Shared) : nullptr);
    if (!b)
        return false;
    if (sameOrientation) {
        // An odd count means that one box runs clockwise and the other does not. Such a pair is
        // refused only if at least one of them measures 200 µm or more both ways.
        const int positives = (w > 0) + (h > 0) + (b->w > 0) + (b->h > 0);
        if (positives % 2 == 1 && ((std::abs(w) >= 200 && std::abs(h) >= 200) ||
                                   (std::abs(b->w) >= 200 && std::abs(b->h) >= 200)))
            return false;
    }
    // Without a nearly equal width or height, the common bounds taken below could cover ground
    // that belongs to neither box.
    if (!(std::abs(std::abs(w) - std::abs(b->w)) <= 5 ||
          std::abs(std::abs(h) - std::abs(b->h)) <= 5))
        return false;
    ObjRect r1(xMin(), yMin(), xMax(), yMax()), r2(b->xMin(), b->yMin(), b->xMax(), b->yMax());
    if (!r1.abuts(r2, 5))
        return false;
    r1.unite(r2);
    // The united bounds are stored with the old signs, so the start corner and the winding of this
    // box survive the merge.
    if (w > 0)
        x = r1.x0, w = r1.x1 - r1.x0;
    else
        x = r1.x1, w = -(r1.x1 - r1.x0);
    if (h > 0)
        y = r1.y0, h = r1.y1 - r1.y0;
    else
        y = r1.y1, h = -(r1.y1 - r1.y0);
    return true;
}

// The area is in square millimetres: a strip of 5000 by 100 µm has 0.5 and counts as a sliver for
// widths above 100.
bool ObjBox::isSliver(double width) const {
    return std::abs(area()) < 1 && (width > std::abs(w) || width > std::abs(h));
}

// Gives the four sides in drawing order, transformed first and then converted to points. The curve
// callback is never called, and a null line callback makes the walk do nothing.
void ObjBox::walkOutline(LineWalkFn line, CurveWalkFn curve, void* data, const ObjTrfm* t) const {
    double px[5] = {x, x + w, x + w, x, x}, py[5] = {y, y, y + h, y + h, y};
    for (int i = 0; i < 5; ++i) {
        if (t) {
            double ox, oy;
            t->apply(px[i], py[i], ox, oy);
            px[i] = ox, py[i] = oy;
        }
        px[i] *= POINTS_PER_MICRON;
        py[i] *= POINTS_PER_MICRON;
    }
    for (int i = 0; i < 4 && line; ++i)
        line(&px[i], &py[i], &px[i + 1], &py[i + 1], data);
}

double ObjBox::barWidth() const {
    return std::min(std::abs(w), std::abs(h));
}
