// Redrawing page views after an edit of their page.
#pragma once

#include "fpsdk/calls.h"
#include "pdf/cos/page_views.h"

// Whether a region invalidated in a page view is drawn at once or with the view's next update.
enum class ViewRedraw : bool { Later, Now };

// Whether a selection drawn in a page view follows the object's outline or is its bounding box.
enum class SelectionShape : bool { Outline, BoundingBox };

// Invalidates the rectangle (x0 y0 x1 y1 in the page's user space) grown by `margin` device
// pixels on every side and makes the view draw at once. Nothing for an empty rectangle (x1 < x0
// or y1 < y0), without a view, or on a host without a display: the edit stands regardless.
void refreshPageViewRect(AVPageView view, const double rect[4], int margin);

// The rectangle (x0 y0 x1 y1 in page points) in the view's device pixels, its corners as the
// host maps them.
AVDevRect pageViewDeviceRect(AVPageView view, const double rect[4]);

// The same rectangle with left <= right and top <= bottom, whichever way the view is turned.
AVDevRect orderedDeviceRect(const AVDevRect& device);

// Invalidates the device rectangle grown by `margin` pixels on every side; with Now the view
// draws at once.
void invalidateGrownDeviceRect(AVPageView view, AVDevRect device, int margin, ViewRedraw redraw);
