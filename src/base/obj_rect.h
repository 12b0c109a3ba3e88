// Axis-aligned rectangle, normalised to its lower-left and upper-right corners.
#pragma once

#include "base/object.h"

#include <cstddef>

class ObjList;
class ObjTrfm;

class ObjRect : public Object {
public:
    // From blocks the thread keeps: a crowded page makes and drops a rectangle by the hundred
    // thousand (every graphic's bounds, every box asked of a layer).
    static void* operator new(size_t size);
    static void operator delete(void* p, size_t size);

    ObjRect() = default;
    ObjRect(double xa, double ya, double xb, double yb);
    ObjRect(const ObjRect& o) = default;
    ObjRect& operator=(const ObjRect& o) = default;
    // Bounding rectangle of a list of ObjRect items; (0, 0, 0, 0) when empty.
    explicit ObjRect(ObjList& rects);

    void unite(const ObjRect& o);
    // In place; true when the result is wider and higher than 0.001.
    bool intersect(const ObjRect& o);
    // A full common side within the tolerance (side by side or stacked).
    bool abuts(const ObjRect& o, double tolerance) const;
    // The difference this - o is a rectangle (no overlap, or o cuts off one end) within t.
    bool subtractIsRect(const ObjRect& o, double t) const;
    // Cuts o's end off this rectangle; false (unchanged) when the difference is no rectangle.
    bool subtractRect(const ObjRect& o, double t);
    // Strictly contains o grown by the margin (a negative margin shrinks o).
    bool enclosesWithMargin(const ObjRect& o, double margin) const;
    // Overlaps o by at least horizontal across and vertical up and down (edges included).
    bool overlapsBy(const ObjRect& o, double horizontal, double vertical) const {
        return x0 <= o.x1 - horizontal && x1 >= o.x0 + horizontal && y0 <= o.y1 - vertical &&
               y1 >= o.y0 + vertical;
    }
    bool EqualsWithin(const ObjRect& o, double tolerance) const;
    // Side by side (a vertical edge of one meets the other's, bottoms and tops alike) or
    // stacked (a horizontal edge meets, lefts and rights alike), all within the tolerance.
    bool TouchesWithin(const ObjRect& o, double tolerance) const;
    // Overlaps o widened by dx and dy (edges included).
    bool OverlapsWithin(const ObjRect& o, double dx, double dy) const {
        return overlapsBy(o, -dx, -dy);
    }
    // Bounding box of the transformed corners.
    void transform(const ObjTrfm& t);
    void transformInverse(const ObjTrfm& t);

    void dump(std::ostream& out = std::cout) const override;

    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};
