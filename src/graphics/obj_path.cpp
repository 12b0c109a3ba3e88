/*
 * Implements a geometry item around one contour of integer points, _path, and two defaults of its
 * base class ObjGeom. Constructors build the contour from doubles or copy another contour, then
 * store it in _path; when building fails, _path stays null and valid() must be asked before
 * further use, since most methods dereference it unchecked. Queries read the contour with its
 * cached box and signed area, so code that moves points has to refresh those caches. Output
 * methods turn the same points into PDF operators, scan vertices, callbacks or simpler items added
 * to a graphic.
 */
#include "graphics/obj_path.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>
#include <vector>

#include "base/obj_list.h"
#include "base/obj_rect.h"
#include "base/obj_trfm.h"
#include "base/ptr_list.h"
#include "geometry/geo_predicates.h"
#include "geometry/lc_bpath.h"
#include "geometry/lc_path_set.h"
#include "graphics/obj_box.h"
#include "graphics/obj_graphic.h"
#include "graphics/scanline_list.h"
#include "pdf/cos/pdf_content_buf.h"
#include "pdf/doc/content_buffer.h"

namespace {

// The other item as a path under t: a copy when t moves it, never the item changed in place.
ObjRef<ObjPath> pathUnder(ObjGeom& other, const ObjTrfm* t) {
    // asPath hands over a reference in both modes, so adopt takes it without another retain. A
    // shared result may be the caller's own item, which is why the transform below runs just when
    // t asked for a clone.
    ObjRef<ObjPath> o =
        ObjRef<ObjPath>::adopt(other.asPath(t ? ItemCopy::Cloned : ItemCopy::Shared));
    if (o && t)
        o->transform(*t, ItemCleanUp::Skipped);
    return o;
}

// Brings a coordinate into plus or minus 1e9 before the cast, because converting an out-of-range
// double to int32_t is undefined.
int32_t clampInt(double v) {
    // The negated comparison also catches NaN, which compares false with everything and so becomes
    // 1000000000.
    if (!(v < 1e9))
        return 1000000000;
    if (!(v > -1e9))
        return -1000000000;
    return int32_t(roundAway(v));
}

// The box of an axis rectangle contour, running the way its signed area does.
ObjBox* boxFromRectangle(const LC_Path& p) {
    const double x0 = p.x[0], x2 = p.x[2], y0 = p.y[0], y2 = p.y[2];
    // Points 0 and 2 are opposite corners, so the sign of width times height tells which way the
    // box would run. If it disagrees with the area, the box starts at y2 with a negated height:
    // corners (0,0) and (10,5) with a negative area give origin (0,5), width 10 and height -5.
    if (((y2 - y0) * (x2 - x0) > 0) == (p._area > 0))
        return new ObjBox(x0, y0, x2 - x0, y2 - y0);
    return new ObjBox(x0, y2, x2 - x0, y0 - y2);
}

// The contour's constructor reports failure through ok rather than by throwing, so a half-built
// object is deleted here and callers have a single null to test.
LC_BPath* newPath(int32_t capacity) {
    bool ok = false;
    auto* p = new (std::nothrow) LC_BPath(&ok, capacity, nullptr);
    if (p && !ok) {
        delete p;
        return nullptr;
    }
    return p;
}

bool addRounded(LC_BPath* p, double x, double y, int kind, LC_Path::AddRules rules) {
    return p->addPoint(clampInt(x), clampInt(y), kind, rules);
}

// Must follow the last point added: getBounds, the overlap tests and area() read these cached
// values and don't compute them.
void finishBoundsAndArea(LC_BPath* p) {
    p->computeEnclosing();
    p->computeArea();
}

} // namespace

// Takes x and y by value, so the outputs may point at the very coordinates being transformed, as
// ObjPath::transform does.
void transformIntPoint(const ObjTrfm& t, int32_t x, int32_t y, int32_t* ox, int32_t* oy) {
    *ox = clampInt(t.m00 * x + t.m01 * y + t.tx);
    *oy = clampInt(t.m10 * x + t.m11 * y + t.ty);
}

// getBounds gives a reference that the caller owns, so it is released once its value has been
// copied. When there is no box, out is left untouched.
bool ObjGeom::boundsInto(ObjRect& out) const {
    ObjRect* b = getBounds();
    if (!b)
        return false;
    out = *b;
    Object::Release(b);
    return true;
}

// The result tells whether pieces were added in place of the item. This default adds the item
// itself whatever the point limit, hence false.
bool ObjGeom::addTo(ObjGraphic& target, int32_t pointLimit) {
    target.items().Add(this);
    return false;
}

// Finds the segment's unit direction, moves the ends along it as asked, then sets two corners off
// to each side by half the width. On any failure the contour is deleted and _path stays null.
ObjPath::ObjPath(const double* x0, const double* y0, const double* x1, const double* y1,
                 const double* wx, const double* wy, BarEnds ends) {
    const bool keepEnds = ends.keepEnds;
    const double pullIn = ends.pullIn;
    double ax = *x0, ay = *y0, bx = *x1, by = *y1;
    double sx = ax, sy = ay, ex = bx, ey = by; // the given ends
    // A segment of no length has no direction, so it is stretched by 2 units each way into a
    // horizontal one: (50,50) becomes (48,50) to (52,50).
    if (ax == bx && ay == by) {
        ax -= 2;
        bx += 2;
        sx = ax, sy = ay, ex = bx, ey = by;
    }
    LC_BPath* p = newPath(5);
    if (!p)
        return;
    const double len = std::hypot(bx - ax, by - ay);
    double c = 1, s = 0;
    if (len >= 1e-7) {
        c = (bx - ax) / len;
        s = (by - ay) / len;
    }
    // With unequal widths the half width is blended by the squared cosine: a horizontal segment
    // takes wy, a vertical one wx. For wx 10 and wy 20 at 45 degrees, c * c is 0.5, the width 15
    // and h 7.5.
    const double h = *wx == *wy ? 0.5 * *wx : 0.5 * (*wx + (*wy - *wx) * c * c);
    if (!keepEnds) {
        sx -= h * c, sy -= h * s;
        // Pushing both ends out by h gives square caps, so the band covers the end points with
        // half its width to spare.
        ex += h * c, ey += h * s;
    } else if (pullIn != 0 && (bx - ax) * (bx - ax) + (by - ay) * (by - ay) > 4 * pullIn * pullIn) {
        // The length test above guarantees that the two pulled-in ends can't pass each other; it
        // compares squares, so the sign of pullIn doesn't matter to it.
        sx += pullIn * c, sy += pullIn * s;
        ex -= pullIn * c, ey -= pullIn * s;
    }
    // The normal points to the right of the direction, so the corners run counter-clockwise with y
    // up. From (0,0) to (100,0) with h 5 and kept ends they are (0,-5), (100,-5), (100,5), (0,5)
    // and (0,-5) again, the fifth closing the contour.
    const double nx = h * s, ny = -h * c;
    const double cx[5] = {sx + nx, ex + nx, ex - nx, sx - nx, sx + nx};
    const double cy[5] = {sy + ny, ey + ny, ey - ny, sy - ny, sy + ny};
    for (int i = 0; i < 5; ++i) {
        if (!addRounded(p, cx[i], cy[i], i ? PT_CORNER : PT_START, {})) {
            delete p;
            return;
        }
    }
    finishBoundsAndArea(p);
    _path = p;
}

// Thirteen points are the start plus four quarters of two control points and an end point each.
ObjPath::ObjPath(const double* cx, const double* cy, const double* radius) {
    LC_BPath* p = newPath(13);
    if (!p)
        return;
    const double x = *cx, y = *cy, r = *radius;
    // The usual control distance for a quarter circle, about 0.5523 of the radius: a radius of
    // 1000 puts the control points about 552 units from the quarter's ends.
    const double k = 4.0 / 3.0 * (std::sqrt(2.0) - 1) * r;
    // Quarters: left -> bottom -> right -> top -> left (counter-clockwise, y up).
    const double pts[4][6] = {{x - r, y - k, x - k, y - r, x, y - r},
                              {x + k, y - r, x + r, y - k, x + r, y},
                              {x + r, y + k, x + k, y + r, x, y + r},
                              {x - k, y + r, x - r, y + k, x - r, y}};
    bool ok = addRounded(p, x - r, y, PT_START, {.reduce = true});
    for (int q = 0; q < 4 && ok; ++q)
        ok = addRounded(p, pts[q][0], pts[q][1], PT_CURVE, {.reduce = true}) &&
             addRounded(p, pts[q][2], pts[q][3], PT_CURVE, {.reduce = true}) &&
             addRounded(p, pts[q][4], pts[q][5], PT_CURVE_END, {.reduce = true});
    if (!ok) {
        delete p;
        return;
    }
    finishBoundsAndArea(p);
    _path = p;
}

ObjPath::ObjPath(const LC_Path& path) {
    bool ok = false;
    auto* p = new (std::nothrow) LC_BPath(path, &ok, nullptr);
    if (p && !ok) {
        delete p;
        p = nullptr;
    }
    _path = p;
}

// Copies a prefix of the contour. A closed contour cut short loses its closing point, and box and
// area are computed anew because they no longer match the source.
ObjPath::ObjPath(const LC_Path& path, int32_t limit) {
    // A negative limit counts as 0. The contour is still allocated with room for one point, so the
    // item can be valid and empty.
    const int32_t n = std::min(path._number, std::max<int32_t>(limit, 0));
    LC_BPath* p = newPath(std::max<int32_t>(n, 1));
    if (!p)
        return;
    for (int32_t i = 0; i < n; ++i) {
        if (!p->appendPoint(path.x[i], path.y[i], path.kindAt(i))) {
            delete p;
            return;
        }
    }
    finishBoundsAndArea(p);
    _path = p;
}

ObjPath::ObjPath(const double* xs, const double* ys, int32_t count, Closing closing) {
    if (count < 1)
        return;
    // The extra place is for the closing point that may be appended below.
    LC_BPath* p = newPath(count + 1);
    if (!p)
        return;
    for (int32_t i = 0; i < count; ++i) {
        // Rejects NaN and infinity here, as clampInt would otherwise turn them into a far-off but
        // valid-looking coordinate. One such point discards the whole contour.
        if (!std::isfinite(xs[i]) || !std::isfinite(ys[i]) ||
            !addRounded(p, xs[i], ys[i], i ? PT_CORNER : PT_START, {})) {
            delete p;
            return;
        }
    }
    // Ends are compared after rounding to integers, so a last point that rounds onto the first
    // already closes the polygon. With fewer than 3 points the closing point is appended in any
    // case.
    if (closing.close &&
        (p->_number < 3 || p->x[p->_number - 1] != p->x[0] || p->y[p->_number - 1] != p->y[0])) {
        if (!p->appendPoint(p->x[0], p->y[0], PT_CORNER)) {
            delete p;
            return;
        }
    }
    finishBoundsAndArea(p);
    _path = p;
}

ObjPath::~ObjPath() {
    delete _path;
}

void ObjPath::nudgeBorderEdges(bool horizontal, bool vertical) {
    if (_path)
        _path->pushOutBorderEdges(
            horizontal ? LC_Path::EdgesInY::PushedOut : LC_Path::EdgesInY::Kept,
            vertical ? LC_Path::EdgesInX::PushedOut : LC_Path::EdgesInX::Kept);
}

void ObjPath::dump(std::ostream& out) const {
    out << "===== ObjPath ===== _path= " << static_cast<const void*>(_path) << "\n";
    // The contour prints through C stdio and the rest through the stream, so each side is flushed
    // before the other writes; otherwise the parts could come out in the wrong order.
    out.flush();
    if (_path)
        _path->dump(stdout);
    std::fflush(stdout);
    Object::dump(out);
}

ObjRect* ObjPath::getBounds() const {
    const GeoBox& b = _path->_encl_area;
    return new ObjRect(b.xmin, b.ymin, b.xmax, b.ymax);
}

// Overrides the base version to fill the caller's rectangle without allocating and releasing an
// ObjRect.
bool ObjPath::boundsInto(ObjRect& out) const {
    const GeoBox& b = _path->_encl_area;
    out = ObjRect(b.xmin, b.ymin, b.xmax, b.ymax);
    return true;
}

double ObjPath::area() const {
    return _path->_area;
}

bool ObjPath::isClosed() const {
    return _path->isClosed();
}

// The caller receives a reference to release in both modes. A shared result is this very item, so
// changing it changes this one; a cloned result is null when copying fails.
ObjPath* ObjPath::asPath(ItemCopy copy) {
    if (copy == ItemCopy::Shared) {
        Retain();
        return this;
    }
    return static_cast<ObjPath*>(clone());
}

ObjBox* ObjPath::asBox(ItemCopy) {
    if (!isRectangle())
        return nullptr;
    // boxFromRectangle needs the sign of the area to pick the direction, so an area still at 0 is
    // computed first.
    if (_path->_area == 0)
        _path->computeArea();
    return boxFromRectangle(*_path);
}

ObjBox* ObjPath::boxOf(const LC_Path& path) {
    // The contour is const here, so a missing area can't be filled in as asBox does; an area of 0
    // therefore refuses the box.
    if (path.hasArcs() || path._area == 0 || !isAxisRectangle(path))
        return nullptr;
    return boxFromRectangle(path);
}

// Cloned gives a contour with its own points, Shared a thin contour object over this item's
// arrays. With a pool the object is built in pool memory, so its failure path returns null without
// a delete.
LC_Path* ObjPath::toLCPath(ItemCopy copy, MemPool* pool) const {
    bool ok = false;
    if (copy == ItemCopy::Cloned) {
        if (pool) {
            void* mem = pool->take(sizeof(LC_BPath));
            if (!mem)
                return nullptr;
            auto* p = new (mem) LC_BPath(*_path, &ok, pool);
            return ok ? p : nullptr;
        }
        auto* p = new (std::nothrow) LC_BPath(*_path, &ok, nullptr);
        if (p && !ok) {
            delete p;
            return nullptr;
        }
        return p;
    }
    const GeoBox& b = _path->_encl_area;
    // The storage is fetched separately and tested before the placement new, because constructing
    // at a null address is undefined.
    void* mem =
        pool ? pool->take(sizeof(LC_BPath)) : ::operator new(sizeof(LC_BPath), std::nothrow);
    if (!mem)
        return nullptr;
    // The result borrows the coordinate and kind arrays, so it must not outlive them: destroying
    // this item, or a transform that swaps in a cleaned contour, frees them. Box and area are
    // passed along to spare recomputing.
    return new (mem)
        LC_BPath(_path->typ, _path->x, _path->y, _path->_number, _path->_number,
                 LC_Path::Arrays::Borrowed, b.xmin, b.ymin, b.xmax, b.ymax, _path->_area, 0, pool);
}

// The shift is rounded once and then applied to all points alike, so the shape isn't distorted by
// rounding point by point.
void ObjPath::translate(const double* dx, const double* dy) {
    _path->translate(int32_t(roundAway(*dx)), int32_t(roundAway(*dy)));
}

// Moves the points in place, so anyone else holding this item sees the change; callers who must
// not affect others clone first, as pathUnder does.
bool ObjPath::transform(const ObjTrfm& t, ItemCleanUp cleanUp) {
    LC_BPath* p = _path;
    for (int32_t i = 0; i < p->_number; ++i)
        transformIntPoint(t, p->x[i], p->y[i], &p->x[i], &p->y[i]);
    // A pure shift creates no new coincidences worth removing, so the rebuild is limited to other
    // transforms.
    if (cleanUp == ItemCleanUp::Applied && !t._shift) {
        LC_BPath* q = newPath(std::max<int32_t>(p->_max, 1));
        bool ok = q != nullptr;
        for (int32_t i = 0; ok && i < p->_number; ++i)
            ok = q->addPoint(p->x[i], p->y[i], p->kindAt(i), {.reduce = true});
        // The cleaned contour replaces the old one if it is still closed with at least 3 points.
        // Otherwise, and when memory runs out, the transformed points stay as they are and the
        // call still succeeds.
        if (ok && q->_number >= 3 && q->isClosed()) {
            delete _path;
            _path = p = q;
        } else {
            delete q;
        }
    }
    // Runs after the possible swap so that the surviving contour gets its box. The area is left
    // alone for a shift, which doesn't change it.
    p->computeEnclosing();
    if (!t._shift)
        p->computeArea();
    return true;
}

bool ObjPath::containsPoint(const double* x, const double* y, double tolerance) const {
    // Every answer other than 1 counts as contained, a looser test than in enclosesRect, which
    // accepts just 0.
    return _path->locatePoint(int32_t(roundAway(*x)), int32_t(roundAway(*y))) != 1;
}

double ObjPath::distanceTo(const double* x, const double* y) const {
    int32_t nearest = 0;
    return _path->distanceTo(int32_t(roundAway(*x)), int32_t(roundAway(*y)), &nearest);
}

bool ObjPath::isRectangle() const {
    return isAxisRectangle(*_path);
}

bool ObjPath::isTriangle() const {
    return _path->_number == 4 && isClosed();
}

bool ObjPath::isPolygon() const {
    return _path->isPolygonal();
}

bool ObjPath::isRetraced() const {
    return _path->isFolded();
}

bool ObjPath::isThinnerThan(double width) const {
    return _path->isNarrowerThan(width);
}

int32_t ObjPath::pointCount() const {
    return _path->_number;
}

ObjGeom* ObjPath::clone() const {
    auto* c = new ObjPath(*_path);
    if (!c->valid()) {
        Object::Release(c);
        return nullptr;
    }
    return c;
}

// Compares point by point from the same start, so equal outlines that begin at different corners
// don't match here; isSameShape allows for that. The point counts are compared first to avoid a
// needless copy.
bool ObjPath::isSameGeometry(ObjGeom* other, const ObjTrfm* t, double tolerance) {
    if (other == this)
        return true;
    if (!other || other->pointCount() != pointCount())
        return false;
    ObjRef<ObjPath> o = pathUnder(*other, t);
    if (!o)
        return false;
    return _path->equalsWithin(*o->_path, int32_t(roundAway(tolerance)),
                               LC_Path::StartPoint::Fixed);
}

// Runs from cheap to costly: boxes, areas, points in cyclic order, then congruence. It may
// simplify this item's own contour on the way, so it isn't a read-only query.
bool ObjPath::isSameShape(ObjGeom* other, const ObjTrfm* t, double tolerance) {
    if (other == this)
        return true;
    if (!other)
        return false;
    const int32_t b = int32_t(roundAway(tolerance));
    ObjRef<ObjPath> o = pathUnder(*other, t);
    if (!o)
        return false;
    const GeoBox& p = _path->_encl_area;
    const GeoBox& q = o->_path->_encl_area;
    if (std::abs(p.xmin - q.xmin) > b || std::abs(p.ymin - q.ymin) > b ||
        std::abs(p.xmax - q.xmax) > b || std::abs(p.ymax - q.ymax) > b)
        return false;
    const double a1 = std::abs(_path->_area), a2 = std::abs(o->_path->_area);
    // The smaller area must be at least 85 percent of the larger: 100 against 86 goes on, 100
    // against 84 fails. The absolute difference of 0.01 lets near-zero areas through, where a
    // ratio means little.
    if (!((a1 >= 0.85 * a2 && a2 >= 0.85 * a1) || std::abs(a1 - a2) <= 0.01))
        return false;
    if (_path->_number != o->_path->_number) {
        _path->simplify();
        if (_path->_number != o->_path->_number) {
            // With no transform, o can be the other item itself, so it is replaced by a clone
            // before being simplified.
            if (o.get() == other) // never change the other item in place
                o = ObjRef<ObjPath>::adopt(other->asPath(ItemCopy::Cloned));
            if (!o)
                return false;
            o->_path->simplify();
        }
    }
    // Opposite area signs mean the contours run in opposite directions, so one is then compared
    // backwards.
    const bool sameSign = (_path->_area >= 0) == (o->_path->_area >= 0);
    if (_path->_number == o->_path->_number &&
        (sameSign ? _path->equalsWithin(*o->_path, b, LC_Path::StartPoint::Any)
                  : _path->equalsReversedWithin(*o->_path, b, LC_Path::StartPoint::Any)))
        return true;
    return _path->isCongruentWith(*o->_path, tolerance);
}

namespace {

// Side class of a point against a segment: 0 left, 1 right, 2 on the line behind the start,
// 3 on the line beyond the end, 4 on the segment.
int sideClass(double ax, double ay, double bx, double by, double px, double py) {
    const double dx = bx - ax, dy = by - ay;
    const double len = std::hypot(dx, dy);
    // Dividing the cross product by the length makes it a distance from the line, so the 1e-7
    // threshold means the same for short and long segments. For (0,0) to (10,0) the point (3,2)
    // gives 2, which is left.
    const double cr = (dx * (py - ay) - dy * (px - ax)) / (len > 0 ? len : 1);
    if (cr > 1e-7)
        return 0;
    if (cr < -1e-7)
        return 1;
    // Position along the segment as a fraction of its length: for (0,0) to (10,0) the point (-1,0)
    // gives -0.1, class 2. The segment must have length, which the caller ensures by skipping
    // repeated points.
    const double t = ((px - ax) * dx + (py - ay) * dy) / (len * len);
    if (t < 0)
        return 2;
    if (t > 1)
        return 3;
    return 4;
}

} // namespace

// Tests the rectangle grown by m on all sides. Cheap rejections come first, then contour points
// inside it, then edges crossing it, and last the position of its corners.
bool ObjPath::enclosesRect(const ObjRect& r, double m) const {
    const double gx0 = r.x0 - m, gy0 = r.y0 - m, gx1 = r.x1 + m, gy1 = r.y1 + m;
    const GeoBox& b = _path->_encl_area;
    if (gx0 < b.xmin || gy0 < b.ymin || gx1 > b.xmax || gy1 > b.ymax)
        return false;
    // Dividing each side by 1000 brings the product to the unit of _area: 5000 by 2000 gives 10,
    // so a contour of area 10 or less can't enclose it.
    if ((gx1 - gx0) / 1000 * ((gy1 - gy0) / 1000) >= std::abs(_path->_area))
        return false;
    const int32_t n = _path->_number;
    const int32_t last = isClosed() ? n - 1 : n;
    for (int32_t i = 0; i < last; ++i)
        if (_path->x[i] > gx0 && _path->x[i] < gx1 && _path->y[i] > gy0 && _path->y[i] < gy1)
            return false;
    const double cx[4] = {gx0, gx1, gx1, gx0}, cy[4] = {gy0, gy0, gy1, gy1};
    for (int32_t i = 1; i < n; ++i) {
        const double ax = _path->x[i - 1], ay = _path->y[i - 1];
        const double bx = _path->x[i], by = _path->y[i];
        if (ax == bx && ay == by)
            continue;
        if ((ax < gx0 && bx < gx0) || (ax > gx1 && bx > gx1) || (ay < gy0 && by < gy0) ||
            (ay > gy1 && by > gy1))
            continue;
        // An edge passes when all four corners have the same class against it. One running along a
        // side of the grown rectangle gives mixed classes and counts as a crossing.
        const int c0 = sideClass(ax, ay, bx, by, cx[0], cy[0]);
        for (int k = 1; k < 4; ++k)
            if (sideClass(ax, ay, bx, by, cx[k], cy[k]) != c0)
                return false;
    }
    // An uncrossed rectangle may still lie wholly outside, for example in a notch of the contour,
    // so the corners must also be located inside.
    for (int k = 0; k < 4; ++k)
        if (_path->locatePoint(int32_t(roundAway(cx[k])), int32_t(roundAway(cy[k]))) != 0)
            return false;
    return true;
}

bool ObjPath::writePath(PDFContentBuf& buffer, Direction direction) const {
    const bool reverse = direction == Direction::Reversed;
    const LC_BPath& p = *_path;
    const int32_t n = p._number;
    if (n == 0)
        return true;
    const bool closed = isClosed();
    // Reversal is just an index mapping. Both control points of a curve carry PT_CURVE, so a curve
    // is recognised the same way from either end.
    auto idx = [&](int32_t k) { return reverse ? n - 1 - k : k; };
    auto put = [&](int32_t i) {
        return buffer.putDouble(p.x[i] * POINTS_PER_MICRON, 3) && buffer.Write(" ") &&
               buffer.putDouble(p.y[i] * POINTS_PER_MICRON, 3);
    };
    // Makes sure of over 200 free bytes before each operator, enough for the coordinates of a
    // curve; the buffer is flushed when less is left.
    auto room = [&]() { return buffer.freeRoom() > 200 || buffer.flush(); };
    if (!room() || !put(idx(0)) || !buffer.Write(" m\n"))
        return false;
    for (int32_t k = 1; k < n;) {
        if (!room())
            return false;
        const int32_t i = idx(k);
        if (p.kindAt(i) == PT_CURVE && k + 2 < n) {
            const int32_t c1 = idx(k), c2 = idx(k + 1), e = idx(k + 2), prev = idx(k - 1);
            bool ok;
            // PDF has short curve operators: v when the first control point equals the current
            // point, y when the second equals the end point. Each saves writing one coordinate
            // pair.
            if (p.x[c1] == p.x[prev] && p.y[c1] == p.y[prev])
                ok = put(c2) && buffer.Write(" ") && put(e) && buffer.Write(" v\n");
            else if (p.x[c2] == p.x[e] && p.y[c2] == p.y[e])
                ok = put(c1) && buffer.Write(" ") && put(e) && buffer.Write(" y\n");
            else
                ok = put(c1) && buffer.Write(" ") && put(c2) && buffer.Write(" ") && put(e) &&
                     buffer.Write(" c\n");
            if (!ok)
                return false;
            k += 3;
            continue;
        }
        // Reached for a closing line alone; a closing curve has been written in full above, and h
        // then merely closes the subpath.
        if (closed && k == n - 1)
            break; // the closing line is the h below
        if (!put(i) || !buffer.Write(" l\n"))
            return false;
        ++k;
    }
    if (closed)
        return buffer.Write("h\n");
    return true;
}

// Scales points to device positions at resolution / 10000 per unit, so a resolution of 1000 takes
// 25000 to 2500. On success the malloc'ed vertices pass to shape.
bool ObjPath::toScanShape(ScanShape& shape, const double* resolution, const double* ox,
                          const double* oy) const {
    const LC_BPath& p = *_path;
    const int32_t n = p._number;
    if (n == 0)
        return false;
    const double a = *resolution / 10000;
    auto sx = [&](int32_t i) { return int32_t(roundAway((p.x[i] + *ox) * a)); };
    auto sy = [&](int32_t i) { return int32_t(roundAway((p.y[i] + *oy) * a)); };
    auto* v = static_cast<ScanVertex*>(std::malloc(sizeof(ScanVertex) * size_t(n)));
    if (!v)
        return false;
    int32_t m = 0;
    v[m++] = {VERTEX_FIRST, sx(0), sy(0), 0, 0, 0, 0};
    for (int32_t i = 1; i < n; ++i) {
        const int k = p.kindAt(i);
        // Control points make no vertex of their own; the curve's end point picks them up as i - 2
        // and i - 1. The n vertices allocated are therefore always enough.
        if (k == PT_CURVE)
            continue;
        ScanVertex w{VERTEX_LINE, sx(i), sy(i), 0, 0, 0, 0};
        if (k == PT_CURVE_END && i >= 3) {
            const ScanVertex& prev = v[m - 1];
            // A curve whose ends are at most 20 positions apart in both directions becomes a line:
            // 20 across gives a line, 21 keeps the curve.
            if (std::abs(w.x - prev.x) > 20 || std::abs(w.y - prev.y) > 20) {
                w.kind = VERTEX_CURVE;
                w.c1x = sx(i - 2), w.c1y = sy(i - 2);
                w.c2x = sx(i - 1), w.c2y = sy(i - 1);
            }
        }
        if (w.x == v[m - 1].x && w.y == v[m - 1].y && m > 1)
            v[m - 1] = w; // a vertex on the same position is overwritten by the next one
        else if (w.x == v[m - 1].x && w.y == v[m - 1].y)
            continue;
        else
            v[m++] = w;
    }
    if (p.x[n - 1] == p.x[0] && p.y[n - 1] == p.y[0] && n > 1) {
        // The count includes the first vertex, so a triangle has 4. A closed outline with 3 or
        // fewer has collapsed to a line or point, unless one of three vertices is a curve that can
        // still enclose area.
        if (m <= 3 && !(m == 3 && (v[1].kind == VERTEX_CURVE || v[2].kind == VERTEX_CURVE))) {
            std::free(v);
            shape.kind = SHAPE_OUTLINE;
            shape.vertices = nullptr;
            shape.count = 0;
            return false;
        }
        v[m - 1].x = v[0].x;
        v[m - 1].y = v[0].y;
    }
    shape.kind = SHAPE_OUTLINE;
    shape.vertices = v;
    shape.count = m;
    return true;
}

// Admits contours of at most two points, which are the ones strokeSimply can draw; it adds nothing
// for longer ones.
bool ObjPath::canStrokeSimply(int join, int mode, const double* miterLimit, int endKind) const {
    return join != 0 && endKind != 0 && mode == 2 && _path->_number <= 2;
}

void ObjPath::strokeSimply(int join, int mode, const double* miterLimit, int endKind,
                           const double* wx, const double* wy, ObjGraphic& target) const {
    const LC_BPath& p = *_path;
    ObjRef<ObjGeom> item;
    if (p._number == 1) {
        item = ObjRef<ObjGeom>::adopt(new ObjBox(p.x[0] - *wx / 2, p.y[0] - *wy / 2, *wx, *wy));
    } else if (p._number == 2) {
        const double x0 = p.x[0], y0 = p.y[0], x1 = p.x[1], y1 = p.y[1];
        // An axis-parallel segment becomes a box and a slanted one a four-corner band. In both, an
        // endKind of 2 keeps the ends from being extended.
        if (x0 == x1 || y0 == y1)
            item = ObjRef<ObjGeom>::adopt(
                new ObjBox(&x0, &y0, &x1, &y1, wx, wy, {.shortEnds = endKind == 2}));
        else
            item = ObjRef<ObjGeom>::adopt(
                new ObjPath(&x0, &y0, &x1, &y1, wx, wy, {.keepEnds = endKind == 2}));
    }
    if (item)
        target.items().Add(item.get());
}

bool ObjPath::collectBoxes(const int32_t w[4], PtrList& list, MemPool* pool) const {
    auto* box = static_cast<int32_t*>(pool->take(16));
    if (!box)
        return false;
    const GeoBox& b = _path->_encl_area;
    box[0] = b.xmin, box[1] = b.ymin, box[2] = b.xmax, box[3] = b.ymax;
    // Boxes up to 1 unit apart count as overlapping: with a window ending at 100, a box starting
    // at 101 is listed and one at 102 isn't. False means a failed allocation or append, not a
    // miss.
    if (w[2] + 1 >= box[0] && box[2] >= w[0] - 1 && w[3] + 1 >= box[1] && box[3] >= w[1] - 1)
        return list.append(box);
    return true;
}

bool ObjPath::touchesRect(const ObjRect& r, const double* margin) const {
    const GeoBox& b = _path->_encl_area;
    const double m = *margin;
    // A positive margin demands that much overlap: with margin 5 and a rectangle ending at x 100,
    // a box starting at 95 touches and one at 96 doesn't.
    return r.x1 - m >= b.xmin && r.x0 + m <= b.xmax && r.y1 - m >= b.ymin && r.y0 + m <= b.ymax;
}

bool ObjPath::reduceCurves() {
    return _path->reduceCurves();
}

bool ObjPath::isSliver(double width) const {
    return _path->isSliver(int32_t(roundAway(width)));
}

// Converts all points first, then reports segments in order. Either callback may be null, which
// skips its segments; the pointers passed lead into local arrays and are valid during the call
// alone.
void ObjPath::walkOutline(LineWalkFn line, CurveWalkFn curve, void* data, const ObjTrfm* t) const {
    const LC_BPath& p = *_path;
    const double k = POINTS_PER_MICRON;
    std::vector<double> xs(size_t(p._number)), ys(size_t(p._number));
    for (int32_t i = 0; i < p._number; ++i) {
        if (!t || t->_shift) {
            const double tx = t ? t->tx : 0, ty = t ? t->ty : 0;
            xs[i] = p.x[i] * k + tx * k;
            ys[i] = p.y[i] * k + ty * k;
        } else {
            xs[i] = (t->m00 * p.x[i] + t->m01 * p.y[i] + t->tx) * k;
            ys[i] = (t->m10 * p.x[i] + t->m11 * p.y[i] + t->ty) * k;
        }
    }
    for (int32_t i = 0; i < p._number - 1;) {
        // A curve needs its start and three more points, and its end starts the next segment,
        // hence the step of 3.
        if (p.kindAt(i + 1) == PT_CURVE && i + 3 < p._number) {
            if (curve)
                curve(&xs[i], &ys[i], &xs[i + 1], &ys[i + 1], &xs[i + 2], &ys[i + 2], &xs[i + 3],
                      &ys[i + 3], data);
            i += 3;
        } else {
            if (line)
                line(&xs[i], &ys[i], &xs[i + 1], &ys[i + 1], data);
            i += 1;
        }
    }
}

double ObjPath::barWidth() const {
    const LC_BPath& p = *_path;
    if (p._number != 5 || !isClosed() || p.kindAt(1) == PT_CURVE)
        return 0;
    auto d = [&](int a, int b) {
        return std::hypot(double(p.x[a]) - p.x[b], double(p.y[a]) - p.y[b]);
    };
    // Nearly equal diagonals, within 20 units, tell a rectangle at any angle from a skewed one.
    // Corners (0,0), (3000,0), (3000,400), (0,400) have equal diagonals and give the shorter side,
    // 400.
    if (std::abs(d(0, 2) - d(1, 3)) > 20)
        return 0;
    return std::min(d(0, 1), d(1, 2));
}

bool ObjPath::simplifyOutside(const ObjRect& window) {
    const int32_t x0 = int32_t(roundAway(window.x0)), y0 = int32_t(roundAway(window.y0));
    const int32_t x1 = int32_t(roundAway(window.x1)), y1 = int32_t(roundAway(window.y1));
    const GeoBox& b = _path->_encl_area;
    // A contour reaching no more than 100 units beyond the window is left alone, and false reports
    // that nothing changed.
    if (b.xmin >= x0 - 100 && b.xmax <= x1 + 100 && b.ymin >= y0 - 100 && b.ymax <= y1 + 100)
        return false;
    return _path->reduceOutside(x0, y0, x1, y1);
}

bool ObjPath::addTo(ObjGraphic& target, int32_t pointLimit) {
    const int32_t n = _path->_number;
    // A limit of 0 or less means no limit. Splitting also needs the shared content buffer as
    // scratch memory; without it the item is added whole.
    if (pointLimit > 0 && pointLimit < n && reserveContentBuffer(1) > 0) {
        MemPool pool;
        pool.buffer = contentBuffer();
        // Caps the size to int32_t and rounds it down to a multiple of 8, so 1003 bytes become
        // 1000.
        pool.capacity = int32_t(std::min<int64_t>(contentBufferSize(), INT32_MAX) & ~int64_t(7));
        PtrList pieces(&pool);
        if (_path->splitInto(pieces, pointLimit) && pieces.count > 1) {
            // The list ends at a node without an item, not at a null node. Each piece is copied
            // into an item of its own, since the pieces themselves sit in the scratch buffer.
            for (PtrNode* node = pieces.first; node->item; node = node->next) {
                ObjRef<ObjPath> piece =
                    ObjRef<ObjPath>::adopt(new ObjPath(*static_cast<LC_Path*>(node->item)));
                if (piece->valid())
                    target.items().Add(piece.get());
            }
            return true;
        }
    }
    target.items().Add(this);
    return false;
}
