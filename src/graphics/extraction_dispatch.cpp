#include "graphics/extraction_dispatch.h"

#include "graphics/centre_lines.h"
#include "graphics/contour_follow.h"
#include "graphics/contour_smooth.h"
#include "graphics/pixel_follow.h"
#include "graphics/scanline_list.h"

namespace {

// A list without a single run.
constexpr int32_t kEmptyList = 7002;

} // namespace

int32_t extractionCode(int32_t status) {
    switch (status) {
    case FOLLOW_OK:
        return TRACE_OK;
    case FOLLOW_NOTHING_KEPT:
        return TRACE_NO_CONTOUR;
    case FOLLOW_INCONSISTENT:
    case kEmptyList:
        return TRACE_INCONSISTENT;
    case FOLLOW_NO_MEMORY:
        return TRACE_NO_MEMORY;
    default:
        return status;
    }
}

int32_t dispatchExtraction(ScanlineList* list, const TraceParams& preset,
                           const TraceCallbacks& callbacks) {
    freeContourSet();
    if (preset.centreLineMode > 0) {
        int32_t passes = 0;
        if (const int32_t rc = thinScanlineList(list, preset.thinPassLimit, passes))
            return rc;
    }
    if (!frameScanlineList(list))
        return TRACE_NO_MEMORY;
    bool any = false;
    for (int32_t r = 0; r < list->sclnanz && !any; ++r)
        any = list->iuebuf[r] > 0;
    if (!any)
        return extractionCode(kEmptyList);
    int32_t status = 0;
    if (preset.centreLineMode == 0) {
        status = followContours(list, preset.dustArea, 2147483647);
    } else {
        PixelFollowRequest request;
        request.sizeValue = 16 * preset.minFitArea;
        request.mergeSteps = preset.smoothWidth <= 0;
        status = extractContours(list, request, &callbacks);
    }
    if (status != FOLLOW_OK)
        return extractionCode(status);
    if (preset.smoothWidth > 0)
        return smoothContours(preset.smoothWidth);
    return TRACE_OK;
}
