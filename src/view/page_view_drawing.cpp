/*
 * Turns page rectangles, segments and cubic curves into drawing calls on the host's page view.
 * Curves are halved until flat, and each piece goes through PageViewDrawSegment, which converts
 * page points to device pixels, to PageViewDrawLine, which drops what lies wholly beyond one
 * aperture edge. Inverted thick lines take their own path: PageViewThickLineShape works out the
 * band by integer arithmetic alone, and PageViewInvertThickLine passes it to the host. Nothing is
 * kept here between calls.
 */
#include "view/page_view_drawing.h"

#include <algorithm>
#include <cstdlib>

#include "base/fixed_point.h"
#include "geometry/bezier_segment.h"
#include "geometry/geo_predicates.h"
#include "pdf/doc/view_refresh.h"

PageViewBand PageViewThickLineShape(int x1, int y1, int x2, int y2, int width, AVDevRect& rect,
                                    AVDevPoint quad[4]) {
    // A segment of no length has no direction to widen across, so rect and quad stay unwritten;
    // read them only as the returned band says.
    if (x1 == x2 && y1 == y2) {
        return PageViewBand::None;
    }
    // For an odd width the extra pixel falls on the b side: width 5 gives a = 2 and b = 3, and a +
    // b is the full width again.
    const int a = width / 2;
    const int b = width - a;
    if (x1 == x2) {
        rect = {x1 - a, std::min(y1, y2), x1 + b, std::max(y1, y2)};
        return PageViewBand::Rect;
    }
    if (y1 == y2) {
        rect = {std::min(x1, x2), y1 - a, std::max(x1, x2), y1 + b};
        return PageViewBand::Rect;
    }
    // The comparison is strict, so an exact diagonal takes the vertical branch. The width is laid
    // off along one axis, not square to the line, which keeps the corners whole pixels.
    if (std::abs(y2 - y1) < std::abs(x2 - x1)) {
        // Mostly horizontal: both ends moved up by a and down by b; the left end first.
        const bool firstLeft = x1 <= x2;
        const int lx = firstLeft ? x1 : x2, ly = firstLeft ? y1 : y2;
        const int rx = firstLeft ? x2 : x1, ry = firstLeft ? y2 : y1;
        // The corners are not a walk round the outline: 0 and 1 are the upper side, 2 and 3 the
        // lower. From (0, 0) to (10, 4) with width 3 they are (0, -1), (10, 3), (0, 2), (10, 6).
        quad[0] = {lx, ly - a};
        quad[1] = {rx, ry - a};
        quad[2] = {lx, ly + b};
        quad[3] = {rx, ry + b};
    } else {
        // Mostly vertical: both ends moved left by a and right by b; the upper end first.
        const bool firstTop = y1 <= y2;
        const int tx = firstTop ? x1 : x2, ty = firstTop ? y1 : y2;
        const int bx = firstTop ? x2 : x1, by = firstTop ? y2 : y1;
        quad[0] = {tx - a, ty};
        quad[1] = {tx + b, ty};
        quad[2] = {bx - a, by};
        quad[3] = {bx + b, by};
    }
    return PageViewBand::Quad;
}

bool PageViewSegmentOutside(const AVDevRect& ap, int x1, int y1, int x2, int y2) {
    // A segment that passes a corner of the aperture diagonally is kept although none of it may
    // show, and one that touches an edge is kept too; the test only saves work.
    return (x1 < ap.left && x2 < ap.left) || (x1 > ap.right && x2 > ap.right) ||
           (y1 < ap.top && y2 < ap.top) || (y1 > ap.bottom && y2 > ap.bottom);
}

void PageViewSetColor(AVPageView pageView, double red, double green, double blue) {
    PDColorValueRec colour{PDDeviceRGB,
                           {DoubleToFixed(red), DoubleToFixed(green), DoubleToFixed(blue), 0}};
    AVPageViewSetColor(pageView, &colour);
}

ASFixedRect PageViewFixedRect(double x1, double y1, double x2, double y2,
                              ASFixed (*fixed)(double)) {
    ASFixedRect r;
    r.left = fixed(std::min(x1, x2));
    r.right = fixed(std::max(x1, x2));
    // Page y grows upwards, so the smaller y is the bottom, the reverse of device rectangles.
    r.bottom = fixed(std::min(y1, y2));
    r.top = fixed(std::max(y1, y2));
    return r;
}

AVDevRect PageViewOrderedDeviceRect(AVPageView pageView, const ASFixedRect& rect) {
    AVDevRect d{0, 0, 0, 0};
    AVPageViewRectToDevice(pageView, &rect, &d);
    return orderedDeviceRect(d);
}

void PageViewDrawRect(const double rect[4], AVPageView pageView, int width) {
    const AVDevRect dr = pageViewDeviceRect(pageView, rect);
    if (width < 1) {
        AVPageViewDrawRect(pageView, &dr);
    } else {
        AVPageViewDrawRectOutline(pageView, &dr, width, nullptr, 0);
    }
}

void PageViewInvalidateRect(AVPageView pageView, const double rect[4]) {
    invalidateGrownDeviceRect(pageView, pageViewDeviceRect(pageView, rect), 5, ViewRedraw::Later);
}

void PageViewDrawNow(AVPageView pageView) {
    AVPageViewDrawNow(pageView);
}

void PageViewDrawLine(AVPageView pageView, int x1, int y1, int x2, int y2, int) {
    AVDevRect aperture{};
    AVPageViewGetAperture(pageView, &aperture);
    if (PageViewSegmentOutside(aperture, x1, y1, x2, y2)) {
        return;
    }
    const AVDevPoint pts[2] = {{x1, y1}, {x2, y2}};
    AVPageViewDrawPolyline(pageView, pts, 2, false);
}

void PageViewInvertThickLine(AVPageView pageView, int x1, int y1, int x2, int y2, int width) {
    AVDevRect aperture{};
    AVPageViewGetAperture(pageView, &aperture);
    if (PageViewSegmentOutside(aperture, x1, y1, x2, y2)) {
        return;
    }
    AVDevRect rect{};
    AVDevPoint quad[4];
    switch (PageViewThickLineShape(x1, y1, x2, y2, width, rect, quad)) {
    case PageViewBand::Rect:
        AVPageViewInvertRect(pageView, &rect, true);
        break;
    case PageViewBand::Quad:
        AVPageViewInvertQuad(pageView, quad, true);
        break;
    case PageViewBand::None:
        break;
    }
}

void PageViewDrawSegment(double x1, double y1, double x2, double y2, PageViewCurveContext& ctx) {
    // Adjoining curve pieces pass the same doubles for their common end, so both round to the same
    // device pixel and the drawn line has no gaps.
    const ASFixedPoint p1{DoubleToFixed(x1), DoubleToFixed(y1)};
    const ASFixedPoint p2{DoubleToFixed(x2), DoubleToFixed(y2)};
    AVDevCoord dx1 = 0, dy1 = 0, dx2 = 0, dy2 = 0;
    AVPageViewPointToDevice(ctx.pageView, &p1, &dx1, &dy1);
    AVPageViewPointToDevice(ctx.pageView, &p2, &dx2, &dy2);
    PageViewDrawLine(ctx.pageView, dx1, dy1, dx2, dy2, ctx.width);
}

namespace {

void drawCurve(const double* p, PageViewCurveContext& ctx, int depth) {
    // A depth bound: 2^16 pieces are far below a point each on any page.
    if (depth >= 16 || isBezierFlat(p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], 0.15, 1.0)) {
        PageViewDrawSegment(p[0], p[1], p[6], p[7], ctx);
        return;
    }
    // The left half goes first, so the pieces are drawn in order from the curve's start to its
    // end.
    const BezierHalves h = halvedBezier(p);
    drawCurve(h.l, ctx, depth + 1);
    drawCurve(h.r, ctx, depth + 1);
}

} // namespace

void PageViewDrawCurve(double x0, double y0, double x1, double y1, double x2, double y2, double x3,
                       double y3, PageViewCurveContext& ctx) {
    const double p[8] = {x0, y0, x1, y1, x2, y2, x3, y3};
    drawCurve(p, ctx, 0);
}
