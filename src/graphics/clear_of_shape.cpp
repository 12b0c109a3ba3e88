/*
 * Takes a shape's items one at a time and gives up at the first that comes too near the rectangle.
 * An item whose box misses the grown rectangle is skipped; otherwise its edges must stay outside,
 * so that the rectangle lies wholly within or wholly beyond the item. Items found around it are
 * counted, and an even count means that the shape leaves it open. False can also mean undecided.
 */
#include "graphics/clear_of_shape.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "base/obj_rect.h"
#include "geometry/lc_bpath.h"
#include "graphics/obj_box.h"
#include "graphics/obj_graphic.h"
#include "graphics/obj_path.h"

ClearOfShape::ClearOfShape(const ObjRect& r, double m)
    : x0(r.x0 - m), y0(r.y0 - m), x1(r.x1 + m), y1(r.y1 + m) {}

// A rectangle 10..20 with margin 2 is tested as 8..22. One box item 0..30 around it gives inside =
// 1 and false; a second one, -5..40, makes it 2, a hole by even-odd, and true.
bool ClearOfShape::of(ObjGraphic& shape) const {
    int inside = 0;
    for (int32_t k = 0; k < shape.itemCount(); ++k) {
        ObjGeom* item = shape.itemAt(k);
        ObjRef<ObjBox> box = ObjRef<ObjBox>::adopt(item->asBox(ItemCopy::Shared));
        if (box) {
            const double bx0 = box->xMin(), bx1 = box->xMax();
            const double by0 = std::min(box->y, box->y + box->h);
            const double by1 = std::max(box->y, box->y + box->h);
            if (bx1 < x0 || bx0 > x1 || by1 < y0 || by0 > y1)
                continue;
            // The box must reach past the rectangle on all four sides; a shared side, such as bx0
            // == x0, already answers false.
            if (!(bx0 < x0 && bx1 > x1 && by0 < y0 && by1 > y1))
                return false;
            ++inside;
            continue;
        }
        ObjRef<ObjPath> path = ObjRef<ObjPath>::adopt(item->asPath(ItemCopy::Shared));
        // Tested before any distance, so an open path answers false even when it lies far away.
        if (!path || !path->valid() || !path->isClosed())
            return false;
        LC_BPath& p = *path->path();
        const GeoBox& b = p._encl_area;
        if (p._number == 0 || b.xmax < x0 || b.xmin > x1 || b.ymax < y0 || b.ymin > y1)
            continue;
        if (!edgesClear(p))
            return false;
        // With no edge inside the rectangle, one point can speak for all of it. Result 2 refuses,
        // 0 counts the item as lying around.
        const int at = p.locatePoint(int32_t(std::lround((x0 + x1) / 2)),
                                     int32_t(std::lround((y0 + y1) / 2)));
        if (at == 2)
            return false;
        inside += at == 0 ? 1 : 0;
    }
    return inside % 2 == 0;
}

bool ClearOfShape::boxClear(double ax0, double ay0, double ax1, double ay1) const {
    return ax1 < x0 || ax0 > x1 || ay1 < y0 || ay0 > y1;
}

bool ClearOfShape::lineClear(double ax, double ay, double bx, double by) const {
    if (boxClear(std::min(ax, bx), std::min(ay, by), std::max(ax, bx), std::max(ay, by)))
        return true;
    const double dx = bx - ax, dy = by - ay;
    const double cx[4] = {x0, x1, x1, x0}, cy[4] = {y0, y0, y1, y1};
    int above = 0, below = 0;
    for (int k = 0; k < 4; ++k) {
        // The sign tells the corner's side of the line. A corner on the line gives 0 and enters
        // neither count, so touching is not clear; a segment of zero length gives 0 four times.
        const double cr = dx * (cy[k] - ay) - dy * (cx[k] - ax);
        above += cr > 0;
        below += cr < 0;
    }
    return above == 4 || below == 4;
}

bool ClearOfShape::curveClear(const double* px, const double* py, int depth) const {
    const auto [lx, hx] = std::minmax({px[0], px[1], px[2], px[3]});
    const auto [ly, hy] = std::minmax({py[0], py[1], py[2], py[3]});
    if (boxClear(lx, ly, hx, hy))
        return true;
    if (depth == 0)
        return false;
    double l[2][4], r[2][4];
    for (int c = 0; c < 2; ++c) {
        const double* v = c == 0 ? px : py;
        // De Casteljau's construction at the middle of the curve: both halves meet in mid and
        // together trace the same curve.
        const double a = (v[0] + v[1]) / 2, m = (v[1] + v[2]) / 2, d = (v[2] + v[3]) / 2;
        const double b = (a + m) / 2, e = (m + d) / 2, mid = (b + e) / 2;
        l[c][0] = v[0], l[c][1] = a, l[c][2] = b, l[c][3] = mid;
        r[c][0] = mid, r[c][1] = e, r[c][2] = d, r[c][3] = v[3];
    }
    return curveClear(l[0], l[1], depth - 1) && curveClear(r[0], r[1], depth - 1);
}

bool ClearOfShape::edgesClear(LC_BPath& p) const {
    const int32_t n = p._number;
    // Point i - 1 is where the previous edge ended; a curve takes two control points and its end
    // from i on. The path needs at least one point, which of() makes sure of.
    for (int32_t i = 1; i < n;) {
        if (p.kindAt(i) == PT_CURVE && i + 2 < n) {
            const double cx[4] = {double(p.x[i - 1]), double(p.x[i]), double(p.x[i + 1]),
                                  double(p.x[i + 2])};
            const double cy[4] = {double(p.y[i - 1]), double(p.y[i]), double(p.y[i + 1]),
                                  double(p.y[i + 2])};
            if (!curveClear(cx, cy, kHalvings))
                return false;
            i += 3;
        } else {
            if (!lineClear(p.x[i - 1], p.y[i - 1], p.x[i], p.y[i]))
                return false;
            ++i;
        }
    }
    // The closing edge, where the last point is not the first again.
    return lineClear(p.x[n - 1], p.y[n - 1], p.x[0], p.y[0]);
}
