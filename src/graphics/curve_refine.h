// Refinement of a curved stretch's output points against the traced polyline: spans that stray
// too far get a further curve point until every span fits, smooth joints slide along their
// straight neighbours, and points move to (or are added at) the curve's extreme directions.
#pragma once

#include <cstdint>

// Whether the span between output points span and span + 1 asks for a further point.
bool spanNeedsPoint(int32_t span);

// Refines the run from the list's previous joint to its end over the segment's stretch; the
// last `trailing` points of the list (a following joint kept there for the tangents) take no
// part as spans. 0 or 83.
int32_t refineCurvePoints(int32_t segment, int32_t trailing = 0);

// Slides the smooth joint at the start (output point `first`) and/or at the end (output point
// `last`) of a curved segment along the line of its straight neighbour to where the span next
// to it balances best. A side comes back settled when its span then fits the tolerance; an
// unsuitable side (no smooth joint, no straight neighbour) counts as settled.
struct JointEnds {
    bool start = false;
    bool end = false;
};
void constrainEndTangents(int32_t segment, int32_t first, int32_t last, JointEnds ends,
                          bool& startSettled, bool& endSettled);

// Moves free curve points to, or adds points at, the places where the curve's direction passes
// a multiple of 90 (in the first iteration also of 30) degrees; `trailing` as above. 0 or 83.
int32_t addExtremePoints(int32_t segment, int32_t trailing = 0);
