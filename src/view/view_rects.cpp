/*
 * Turns signed sizes, matrices and update areas into the forms that drawing needs. Both clipping
 * paths go through one corner helper, which evens out a negative size and reports whether anything
 * is left. The page path first maps the device area to view inches, clips it there, then derives
 * bottom-up inches and a pixel size. The drawing variant paints the page ground first and adds the
 * same area in points of the page box.
 */
#include "view/view_rects.h"

#include <algorithm>
#include <cmath>

#include "base/fixed_point.h"
#include "view/gev_device_context.h"
#include "view/gev_page_style.h"

double* RectFromSize(double rect[4], double x, double y, double width, double height) {
    rect[0] = width >= 0 ? x : x + width;
    rect[2] = width >= 0 ? x + width : x;
    rect[1] = height >= 0 ? y : y + height;
    rect[3] = height >= 0 ? y + height : y;
    return rect;
}

void MatrixToFixed(ASFixedMatrix& fixedMatrix, const double matrix[6]) {
    int32_t f[6];
    MakeFixedMatrix(f, matrix[0], matrix[1], matrix[2], matrix[3], matrix[4], matrix[5]);
    fixedMatrix = {f[0], f[1], f[2], f[3], f[4], f[5]};
}

namespace {

// The corners of the update area within bounds; false when nothing is left.
bool clipCorners(const GEVRect& update, const GEVRect& bounds, double& x0, double& y0, double& x1,
                 double& y1) {
    // Only the update is normalised (x 10, width -4 becomes x 6, width 4); bounds must already
    // have a non-negative size.
    GEVRect r = update;
    if (r.width < 0)
        r.x += r.width, r.width = -r.width;
    if (r.height < 0)
        r.y += r.height, r.height = -r.height;
    x0 = std::max(r.x, bounds.x);
    y0 = std::max(r.y, bounds.y);
    x1 = std::min(r.x + r.width, bounds.x + bounds.width);
    y1 = std::min(r.y + r.height, bounds.y + bounds.height);
    // Strict comparisons, so areas that merely share an edge count as empty.
    return x1 > x0 && y1 > y0;
}

} // namespace

bool ClipUpdateToBounds(const GEVRect& update, const GEVRect& bounds, GEVRect& out) {
    double x0, y0, x1, y1;
    if (!clipCorners(update, bounds, x0, y0, x1, y1))
        return false;
    out = {x0, y0, x1 - x0, y1 - y0};
    return true;
}

bool PageUpdateOf(const GEVDeviceContext& dc, const GEVRect& deviceUpdate, const GEVRect& bounds,
                  GEVPageUpdate& out) {
    GEVRect r;
    dc.DeviceToPageRect(deviceUpdate, r);
    double vx0, vy0, vx1, vy1;
    if (!clipCorners(r, bounds, vx0, vy0, vx1, vy1))
        return false;
    out.place = {vx0, vy0, vx1 - vx0, vy1 - vy0};
    out.x0 = vx0 - bounds.x;
    out.x1 = vx1 - bounds.x;
    // View y runs down, so the lower edge gives y0: bounds y 1, height 10 and a clip from 2 to 4
    // give 7 and 9.
    out.y0 = bounds.y + bounds.height - vy1;
    out.y1 = bounds.y + bounds.height - vy0;
    out.zoom = dc.get_Zoom();
    const double s = 72.0 * out.zoom;
    // Truncated, not rounded: 0.01 inch at zoom 1 is 0.72 pixel, becomes 0 and makes the result
    // false.
    out.width = int(std::trunc((out.x1 - out.x0) * s));
    out.height = int(std::trunc((out.y1 - out.y0) * s));
    return out.width >= 1 && out.height >= 1;
}

bool DrawPageAndUpdateOf(GEVDeviceContext& dc, const GEVRect& deviceUpdate, const GEVRect& bounds,
                         const double box[4], GEVPageUpdate& out) {
    const GEVPageStyle& style = GEV::PageStyle();
    dc.set_LineStyle(style.frame);
    dc.set_FillStyle(style.fill);
    // Painted before the update is tested, so frame and ground appear even when false is returned.
    dc.DrawRect(bounds);
    if (!PageUpdateOf(dc, deviceUpdate, bounds, out))
        return false;
    out.area[0] = box[0] + out.x0 * 72;
    out.area[1] = box[1] + out.y0 * 72;
    out.area[2] = box[0] + out.x1 * 72;
    out.area[3] = box[1] + out.y1 * 72;
    return true;
}
