// Rectangle and matrix conversions the tool views share: a corner and a signed size to an
// x0 y0 x1 y1 rectangle, a matrix of doubles to the host's fixed-point matrix, and the part of
// a page object an update area needs drawn.
#pragma once

#include "fpsdk/as_types.h"
#include "view/gev_types.h"

class GEVDeviceContext;

// rect = x0 y0 x1 y1 with x0 <= x1 and y0 <= y1 for a corner (x, y) and a size that may be
// negative; returns rect.
double* RectFromSize(double rect[4], double x, double y, double width, double height);

// Each of a b c d e f by DoubleToFixed (half away from zero, clamped to +-32767).
void MatrixToFixed(ASFixedMatrix& fixedMatrix, const double matrix[6]);

// The update area (its size may be negative) within bounds, in the same coordinates; false
// when nothing of bounds is left.
bool ClipUpdateToBounds(const GEVRect& update, const GEVRect& bounds, GEVRect& out);

// The part of a page object that a device update area needs drawn from a render of the page.
struct GEVPageUpdate {
    GEVRect place;                         // where it goes, in view inches
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0; // the same in inches from the lower left, y up
    double zoom = 0;                       // the view's zoom
    int width = 0, height = 0;             // its size in device pixels at that zoom
    double area[4] = {0, 0, 0, 0};         // with a page box: the same in points of the box
};

// The update of a page object shown within bounds (view inches); false when the update misses
// the page or is less than a pixel wide or high.
bool PageUpdateOf(const GEVDeviceContext& dc, const GEVRect& deviceUpdate, const GEVRect& bounds,
                  GEVPageUpdate& out);
// The same after drawing the page's frame and ground over bounds in the page style, for a page
// object that shows box (points, x0 y0 x1 y1) from its lower left corner.
bool DrawPageAndUpdateOf(GEVDeviceContext& dc, const GEVRect& deviceUpdate, const GEVRect& bounds,
                         const double box[4], GEVPageUpdate& out);
