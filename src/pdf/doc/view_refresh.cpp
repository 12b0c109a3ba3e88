#include "pdf/doc/view_refresh.h"

#include "base/fixed_point.h"

void refreshPageViewRect(AVPageView view, const double rect[4], int margin) {
    if (!view || !rect || rect[2] < rect[0] || rect[3] < rect[1])
        return;
    DURING
    AVDevRect device = pageViewDeviceRect(view, rect);
    device.left -= margin;
    device.top -= margin;
    device.right += margin;
    device.bottom += margin;
    AVPageViewInvalidateRect(view, &device);
    AVPageViewDrawNow(view);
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
