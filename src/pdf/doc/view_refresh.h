// Redrawing part of a page view after an edit of its page.
#pragma once

#include "fpsdk/calls.h"

// Invalidates the rectangle (x0 y0 x1 y1 in the page's user space) grown by `margin` device
// pixels on every side and makes the view draw at once. Nothing for an empty rectangle (x1 < x0
// or y1 < y0), without a view, or on a host without a display: the edit stands regardless.
void refreshPageViewRect(AVPageView view, const double rect[4], int margin);
