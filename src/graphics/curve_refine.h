// Refinement of a curved stretch's output points against the traced polyline: spans that stray
// too far get a further curve point until every span fits.
#pragma once

#include <cstdint>

// Whether the span between output points span and span + 1 asks for a further point.
bool spanNeedsPoint(int32_t span);
// Refines the run from the list's previous joint to its end over the segment's stretch. 0 or 83.
int32_t refineCurvePoints(int32_t segment);
