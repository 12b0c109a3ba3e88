// Small helpers through which tool code draws into the host's page view: page points (doubles)
// to the host's 16.16 values and device pixels, lines, inverted thick lines, rectangles,
// colour, invalidation, and curves flattened into segments.
#pragma once

#include "fpsdk/calls.h"

// The page view and the line width that PageViewDrawSegment and PageViewDrawCurve draw with.
struct PageViewCurveContext {
    AVPageView pageView;
    int width;
};

// What an inverted thick line covers: nothing, a device rectangle or a quadrilateral.
enum class PageViewBand { None, Rect, Quad };

// The band of width w (w / 2 on one side, the rest on the other) along the device segment;
// quad corners in the order the host inverts them (the smaller side first).
PageViewBand PageViewThickLineShape(int x1, int y1, int x2, int y2, int width, AVDevRect& rect,
                                    AVDevPoint quad[4]);
// True when both ends lie beyond the same edge of the aperture.
bool PageViewSegmentOutside(const AVDevRect& aperture, int x1, int y1, int x2, int y2);

// The page rectangle in device pixels, left <= right and top <= bottom whichever way the view
// is turned.
AVDevRect PageViewOrderedDeviceRect(AVPageView pageView, const ASFixedRect& rect);
// The page rectangle with corners (x1 y1) and (x2 y2) in points as a fixed rectangle, left <=
// right and bottom <= top, each side converted by `fixed`.
ASFixedRect PageViewFixedRect(double x1, double y1, double x2, double y2, ASFixed (*fixed)(double));

void PageViewSetColor(AVPageView pageView, double red, double green, double blue);
// rect: x0, y0, x1, y1 in page points. Filled when width < 1, else outlined with that width.
void PageViewDrawRect(const double rect[4], AVPageView pageView, int width);
// Grows the device rectangle by 5 pixels on every side.
void PageViewInvalidateRect(AVPageView pageView, const double rect[4]);
void PageViewDrawNow(AVPageView pageView);
// Device pixels; a one-pixel line; width not used.
void PageViewDrawLine(AVPageView pageView, int x1, int y1, int x2, int y2, int width);
// Device pixels; XOR highlight, so drawing the same band twice restores the view.
void PageViewInvertThickLine(AVPageView pageView, int x1, int y1, int x2, int y2, int width);
// Page points.
void PageViewDrawSegment(double x1, double y1, double x2, double y2, PageViewCurveContext& ctx);
void PageViewDrawCurve(double x0, double y0, double x1, double y1, double x2, double y2, double x3,
                       double y3, PageViewCurveContext& ctx);
