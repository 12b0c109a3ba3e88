/*
 * Turns a page rectangle into device pixels and has a page view repaint it, by passing
 * pageViewDeviceRect's result to invalidateGrownDeviceRect.
 */
#include "pdf/doc/view_refresh.h"

#include <algorithm>

#include "base/fixed_point.h"

void refreshPageViewRect(AVPageView view, const double rect[4], int margin) {
    // The comparisons are strict, so a rectangle without width or height, such as a straight line,
    // passes: with margin 2 it is repainted as a strip 4 pixels wide.
    if (!view || !rect || rect[2] < rect[0] || rect[3] < rect[1])
        return;
    // A host exception from mapping, invalidating or drawing ends in the empty handler and does
    // not reach the caller.
    DURING
    invalidateGrownDeviceRect(view, pageViewDeviceRect(view, rect), margin, ViewRedraw::Now);
    HANDLER
    END_HANDLER
}

AVDevRect pageViewDeviceRect(AVPageView view, const double rect[4]) {
    int32_t fixed[4];
    DoubleRectToFixedRect(fixed, rect);
    const ASFixedRect area{fixed[0], fixed[1], fixed[2], fixed[3]};
    AVDevRect device{};
    AVPageViewRectToDevice(view, &area, &device);
    return device;
}

AVDevRect orderedDeviceRect(const AVDevRect& device) {
    return AVDevRect{std::min(device.left, device.right), std::min(device.top, device.bottom),
                     std::max(device.left, device.right), std::max(device.top, device.bottom)};
}

void invalidateGrownDeviceRect(AVPageView view, AVDevRect device, int margin, ViewRedraw redraw) {
    device.left -= margin;
    device.top -= margin;
    device.right += margin;
    device.bottom += margin;
    AVPageViewInvalidateRect(view, &device);
    if (redraw == ViewRedraw::Now)
        AVPageViewDrawNow(view);
}
