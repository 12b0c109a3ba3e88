// Emission of a classified contour's outline: one output point per joint and, for every curved
// stretch, the curve points the sampler chooses, refined against the traced polyline.
#pragma once

#include <cstdint>

// Writes the output points of the current contour's segments into traceWork().outline and
// merges points at most mergeDistance apart. 0 or 83.
int32_t emitContourOutline(double mergeDistance);
