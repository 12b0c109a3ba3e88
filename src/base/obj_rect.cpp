#include "base/obj_rect.h"

#include "base/c_locale.h"
#include "base/obj_list.h"
#include "base/obj_trfm.h"
#include "base/thread_kept.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

using KeptRects = ThreadKeptBlocks<sizeof(ObjRect), 1>;

} // namespace

void* ObjRect::operator new(size_t size) {
    return size == sizeof(ObjRect) ? KeptRects::take() : ::operator new(size);
}

void ObjRect::operator delete(void* p, size_t size) {
    if (size == sizeof(ObjRect))
        KeptRects::give(p);
    else
        ::operator delete(p);
}

ObjRect::ObjRect(double xa, double ya, double xb, double yb)
    : x0(std::min(xa, xb)), y0(std::min(ya, yb)), x1(std::max(xa, xb)), y1(std::max(ya, yb)) {}

ObjRect::ObjRect(ObjList& rects) {
    Object* o = rects.first();
    if (!o)
        return;
    const ObjRect& r0 = static_cast<const ObjRect&>(*o);
    x0 = r0.x0, y0 = r0.y0, x1 = r0.x1, y1 = r0.y1;
    for (o = rects.next(); o; o = rects.next())
        unite(static_cast<const ObjRect&>(*o));
}

void ObjRect::unite(const ObjRect& o) {
    x0 = std::min(x0, o.x0);
    y0 = std::min(y0, o.y0);
    x1 = std::max(x1, o.x1);
    y1 = std::max(y1, o.y1);
}

bool ObjRect::intersect(const ObjRect& o) {
    x0 = std::max(x0, o.x0);
    y0 = std::max(y0, o.y0);
    x1 = std::min(x1, o.x1);
    y1 = std::min(y1, o.y1);
    return x1 - x0 > 0.001 && y1 - y0 > 0.001;
}

bool ObjRect::abuts(const ObjRect& o, double tol) const {
    auto near = [tol](double a, double b) { return std::fabs(a - b) <= tol; };
    const bool sideBySide = (near(x0, o.x1) || near(x1, o.x0)) && near(y0, o.y0) && near(y1, o.y1);
    const bool stacked = (near(y0, o.y1) || near(y1, o.y0)) && near(x0, o.x0) && near(x1, o.x1);
    return sideBySide || stacked;
}

bool ObjRect::enclosesWithMargin(const ObjRect& o, double m) const {
    return x0 < o.x0 - m && y0 < o.y0 - m && x1 > o.x1 + m && y1 > o.y1 + m;
}

bool ObjRect::subtractIsRect(const ObjRect& b, double t) const {
    if (x0 > b.x1 - t || x1 < b.x0 + t || y0 > b.y1 - t || y1 < b.y0 + t)
        return true;
    const bool coversX = x0 >= b.x0 - t && x1 <= b.x1 + t;
    const bool coversY = y0 >= b.y0 - t && y1 <= b.y1 + t;
    const bool oneEndY = (y0 >= b.y0 - t && y1 > b.y1 + t) || (y0 < b.y0 - t && y1 <= b.y1 + t);
    const bool oneEndX = (x0 >= b.x0 - t && x1 > b.x1 + t) || (x0 < b.x0 - t && x1 <= b.x1 + t);
    return (coversX && oneEndY) || (coversY && oneEndX);
}

bool ObjRect::subtractRect(const ObjRect& b, double t) {
    if (x0 > b.x1 - t || x1 < b.x0 + t || y0 > b.y1 - t || y1 < b.y0 + t)
        return true;
    if (x0 >= b.x0 - t && x1 <= b.x1 + t) {
        if (y0 >= b.y0 - t && y1 > b.y1 + t) {
            y0 = b.y1;
            return true;
        }
        if (y0 < b.y0 - t && y1 <= b.y1 + t) {
            y1 = b.y0;
            return true;
        }
    }
    if (y0 >= b.y0 - t && y1 <= b.y1 + t) {
        if (x0 >= b.x0 - t && x1 > b.x1 + t) {
            x0 = b.x1;
            return true;
        }
        if (x0 < b.x0 - t && x1 <= b.x1 + t) {
            x1 = b.x0;
            return true;
        }
    }
    return false;
}

bool ObjRect::EqualsWithin(const ObjRect& o, double tol) const {
    return std::fabs(x0 - o.x0) <= tol && std::fabs(y0 - o.y0) <= tol &&
           std::fabs(x1 - o.x1) <= tol && std::fabs(y1 - o.y1) <= tol;
}

bool ObjRect::TouchesWithin(const ObjRect& o, double t) const {
    auto near = [t](double a, double b) { return b - t <= a && a <= b + t; };
    if ((near(x0, o.x1) || near(x1, o.x0)) && near(y0, o.y0) && near(y1, o.y1))
        return true;
    return (near(y0, o.y1) || near(o.y0, y1)) && near(x0, o.x0) && near(x1, o.x1);
}

void ObjRect::transform(const ObjTrfm& t) {
    if (t._shift) {
        x0 += t.tx, x1 += t.tx;
        y0 += t.ty, y1 += t.ty;
        return;
    }
    double xs[4], ys[4];
    t.apply(x0, y0, xs[0], ys[0]);
    t.apply(x1, y0, xs[1], ys[1]);
    t.apply(x0, y1, xs[2], ys[2]);
    t.apply(x1, y1, xs[3], ys[3]);
    x0 = *std::min_element(xs, xs + 4);
    x1 = *std::max_element(xs, xs + 4);
    y0 = *std::min_element(ys, ys + 4);
    y1 = *std::max_element(ys, ys + 4);
}

void ObjRect::transformInverse(const ObjTrfm& t) {
    ObjTrfm inv(t);
    inv.invert();
    transform(inv);
}

void ObjRect::dump(std::ostream& out) const {
    char line[200];
    formatC(line, sizeof line, "ObjRect: (%.2f,%.2f) (%.2f,%.2f)", x0, y0, x1, y1);
    out << line << std::endl;
    Object::dump(out);
}
