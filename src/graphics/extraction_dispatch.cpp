/*
 * Turns a scanline list into contours in the shared contour set. The centre-line mode decides
 * which follower gets what: the whole list as outlines, its thinned form as centre lines, or thick
 * parts as outlines and the separated strokes as centre lines. The set is emptied first, both
 * followers work towards the same set, and smoothing runs last.
 */
#include "graphics/extraction_dispatch.h"

#include <memory>

#include "graphics/centre_lines.h"
#include "graphics/contour_follow.h"
#include "graphics/contour_smooth.h"
#include "graphics/pixel_follow.h"
#include "graphics/scanline_list.h"

namespace {

// A list without a single run.
constexpr int32_t kEmptyList = 7002;

} // namespace

// Codes without a case pass through unchanged, so a status that is already an entry code survives
// the mapping.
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
    // The thinned strokes of the road that keeps thick parts whole; the list keeps those.
    std::unique_ptr<ScanlineList, void (*)(ScanlineList*)> strokes(nullptr, freeScanlineList);
    if (preset.centreLineMode == 1) {
        int32_t passes = 0;
        if (const int32_t rc = thinScanlineList(list, preset.thinPassLimit, passes))
            return rc;
    } else if (preset.centreLineMode == 2) {
        ScanlineList* lines = nullptr;
        if (const int32_t rc = separateScanlineList(list, preset.thickRadius, &lines))
            return rc;
        // Ownership passes here, so every later return frees the strokes.
        strokes.reset(lines);
    } else if (preset.centreLineMode == 3) {
        ScanlineList* lines = nullptr;
        if (const int32_t rc = separateBarScanlineList(list, preset.thinPassLimit, &lines))
            return rc;
        strokes.reset(lines);
    }
    if (!frameScanlineList(list) || (strokes && !frameScanlineList(strokes.get())))
        return TRACE_NO_MEMORY;
    // A null list counts as empty, which covers the modes that have no separate strokes.
    auto hasRuns = [](const ScanlineList* l) {
        for (int32_t r = 0; l && r < l->sclnanz; ++r)
            if (l->iuebuf[r] > 0)
                return true;
        return false;
    };
    // In mode 1 the list itself has been thinned, so it goes to the pixel follower alone.
    const bool outlines = preset.centreLineMode != 1 && hasRuns(list);
    ScanlineList* centre = preset.centreLineMode == 1 ? list : strokes.get();
    const bool lines = hasRuns(centre);
    if (!outlines && !lines)
        return extractionCode(kEmptyList);
    int32_t status = FOLLOW_OK;
    if (outlines) {
        status = followContours(list, preset.dustArea, 2147483647);
        // Thick parts all below the dust area: the strokes may still give contours.
        if (status == FOLLOW_NOTHING_KEPT && lines)
            status = FOLLOW_OK;
    }
    if (status == FOLLOW_OK && lines) {
        PixelFollowRequest request;
        request.sizeValue = 16 * preset.minFitArea;
        request.mergeSteps = preset.smoothWidth <= 0;
        status = extractContours(centre, request, &callbacks);
        // Strokes that yield nothing are no failure while the outlines have left contours in the
        // set; with the set empty the status stays and ends as 5100.
        if (status == FOLLOW_NOTHING_KEPT && contourSet().count > 0)
            status = FOLLOW_OK;
    }
    if (status != FOLLOW_OK)
        return extractionCode(status);
    if (preset.smoothWidth > 0)
        return smoothContours(preset.smoothWidth);
    return TRACE_OK;
}
