// The tracer's extraction step: frames the validated list, thins it for the centre-line mode,
// runs the boundary follower (outlines) or the pixel follower (centre lines) into the contour
// set, smooths the contours when asked, and maps the followers' codes to the entry's.
#pragma once

#include <cstdint>

#include "graphics/trace_mask.h"

struct ScanlineList;

// 0, 1015, 5000 (1 memory), 5100 (no contour kept) or 5101 (inconsistent walk, empty list).
int32_t dispatchExtraction(ScanlineList* list, const TraceParams& preset,
                           const TraceCallbacks& callbacks);

// The followers' statuses as the entry's codes: 1 -> 5100, 2 and 7002 -> 5101, 3 -> 5000.
int32_t extractionCode(int32_t status);
