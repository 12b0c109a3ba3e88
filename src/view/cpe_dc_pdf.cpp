/*
 * Draws the editor's model-space shapes on a host page view. Points are converted to device
 * coordinates through the owned conversion, then drawn either plainly or inverted, as xorMode says
 * when the call is made. Lines keep a current device position between calls, while curves are
 * halved until flat and drawn as separate chords. Line width comes from the current style; the
 * colour is only stored here and must be set on the page view before drawing.
 */
#include "view/cpe_dc_pdf.h"

#include "geometry/geo_predicates.h"
#include "view/graphic_handler.h"
#include "view/page_view_drawing.h"

namespace {

// Deep enough for any curve on a screen (a chord of 2^-20 of the curve); the bound only stops
// a curve with non-finite points from halving for ever.
constexpr int kMaxCurveDepth = 20;

} // namespace

void cPE_CoordTransPDF::DeviceToModel(const tGT_Point& device, tGT_Point& model) {
    handler->DeviceToModel(device, model);
}

void cPE_CoordTransPDF::ModelToDevice(const tGT_Point& model, tGT_Point& device) {
    handler->ModelToDevice(model, device);
}

// The base class deletes the conversion, so it must be allocated with new and not shared with
// another context.
cPE_DC_PDF::cPE_DC_PDF(AVPageView pageView, cPE_CoordTransPDF* coordTrans)
    : cPE_DC(coordTrans), pageView(pageView) {
    colour.value[0] = 0;
    // 0x10000 is 1.0 in the host's 16.16 fixed point.
    colour.value[1] = 0x10000;
    colour.value[2] = 0;
    // Until the front end's first SetColor: green, in RGB.
    colour.space = PDDeviceRGB;
}

tGT_Point cPE_DC_PDF::toDevice(double x, double y) {
    tGT_Point d;
    coordTrans->ModelToDevice({x, y}, d);
    return d;
}

// Without a style the line is 1 pixel wide.
int cPE_DC_PDF::lineWidth() const {
    return style ? (style->width & 0xFFFF) : 1;
}

void cPE_DC_PDF::deviceLine(int x1, int y1, int x2, int y2) {
    if (xorMode)
        PageViewInvertThickLine(pageView, x1, y1, x2, y2, lineWidth());
    else
        PageViewDrawLine(pageView, x1, y1, x2, y2, lineWidth());
}

void cPE_DC_PDF::deviceRect(const AVDevRect& r) {
    if (xorMode)
        AVPageViewInvertRect(pageView, &r, true);
    else
        AVPageViewDrawRect(pageView, &r);
}

void cPE_DC_PDF::MoveTo(double x, double y) {
    const tGT_Point d = toDevice(x, y);
    // Device coordinates are cut to whole pixels, and the position is kept in pixels, so
    // consecutive LineTo calls join exactly.
    curX = int32_t(d.x);
    curY = int32_t(d.y);
}

void cPE_DC_PDF::LineTo(double x, double y) {
    const tGT_Point d = toDevice(x, y);
    const int32_t px = int32_t(d.x), py = int32_t(d.y);
    deviceLine(px, py, curX, curY);
    curX = px;
    curY = py;
}

void cPE_DC_PDF::Line(double x1, double y1, double x2, double y2) {
    MoveTo(x1, y1);
    LineTo(x2, y2);
}

// Neither reads nor moves the current position, so a LineTo after a curve continues from the last
// MoveTo or LineTo.
void cPE_DC_PDF::CurveTo(double x0, double y0, double x1, double y1, double x2, double y2,
                         double x3, double y3) {
    const tGT_Point p[4] = {{x0, y0}, {x1, y1}, {x2, y2}, {x3, y3}};
    curveTo(p, 0);
}

void cPE_DC_PDF::curveTo(const tGT_Point p[4], int depth) {
    // Flatness is judged on device points, so the number of chords follows the zoom, while the
    // halving stays in model coordinates.
    tGT_Point d[4];
    for (int i = 0; i < 4; ++i)
        d[i] = toDevice(p[i].x, p[i].y);
    if (depth >= kMaxCurveDepth ||
        isBezierFlat(d[0].x, d[0].y, d[1].x, d[1].y, d[2].x, d[2].y, d[3].x, d[3].y, 2.0, 10.0)) {
        deviceLine(int(d[3].x), int(d[3].y), int(d[0].x), int(d[0].y));
        return;
    }
    // Halved at 0.5 by de Casteljau in model coordinates.
    auto mid = [](const tGT_Point& a, const tGT_Point& b) {
        return tGT_Point{(a.x + b.x) / 2, (a.y + b.y) / 2};
    };
    const tGT_Point a = mid(p[0], p[1]), b = mid(p[1], p[2]), c = mid(p[2], p[3]);
    // Both halves share m, so the chords meet. For x values 0, 0, 8, 8 the first half is 0, 0, 2,
    // 4 and the second 4, 6, 8, 8.
    const tGT_Point ab = mid(a, b), bc = mid(b, c), m = mid(ab, bc);
    const tGT_Point first[4] = {p[0], a, ab, m};
    const tGT_Point second[4] = {m, bc, c, p[3]};
    curveTo(first, depth + 1);
    curveTo(second, depth + 1);
}

void cPE_DC_PDF::Rectangle(double x1, double y1, double x2, double y2) {
    FrameRect(x1, y1, x2, y2);
}

void cPE_DC_PDF::FrameRect(double x1, double y1, double x2, double y2) {
    const tGT_Point a = toDevice(x1, y1), b = toDevice(x2, y2);
    // The host's rectangle is left, top, right, bottom: y2 supplies the top and y1 the bottom, so
    // the order in which a caller passes the corners matters.
    const AVDevRect r{AVDevCoord(a.x), AVDevCoord(b.y), AVDevCoord(b.x), AVDevCoord(a.y)};
    if (xorMode)
        AVPageViewInvertRectOutline(pageView, &r);
    else
        AVPageViewDrawRectOutline(pageView, &r, 2, nullptr, 0);
}

// Offsets are added after conversion, so a handle keeps its pixel size at any zoom. At device
// (100, 100) the box spans 97 to 103; a selected handle also gets a frame of four one-pixel bands
// spanning 94 to 106.
void cPE_DC_PDF::DrawHandle(double x, double y, PESelection selection) {
    const tGT_Point d = toDevice(x, y);
    const AVDevCoord dx = AVDevCoord(d.x), dy = AVDevCoord(d.y);
    deviceRect({dx - 3, dy - 3, dx + 3, dy + 3});
    if (selection != PESelection::Selected)
        return;
    deviceRect({dx - 6, dy + 5, dx + 6, dy + 6});
    deviceRect({dx + 5, dy - 6, dx + 6, dy + 6});
    deviceRect({dx - 6, dy - 6, dx + 6, dy - 5});
    deviceRect({dx - 6, dy - 6, dx - 5, dy + 6});
}
