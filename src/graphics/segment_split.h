// The first fitting step of a traced contour: the single segment over the whole polyline is cut
// at long straight stretches and at corners, then closed up over the wrap copy of a closed
// contour.
#pragma once

#include <cstdint>

// Cuts the segment list of traceWork(); 0 or 83.
int32_t splitContour();

// The last point of the part before a corner among points first..last, or -1.
int32_t findCornerPoint(int32_t first, int32_t last);
bool isCorner(int32_t q);

// The best straight stretch (points stretchFirst..stretchLast) of the points first..last
// starting at or before limit; false when none is accepted.
bool findStraightStretch(int32_t first, int32_t last, int32_t limit, int32_t& stretchFirst,
                         int32_t& stretchLast);
// The window of least deviation per length reaching TraceLineLength; false when none.
bool scanStraightWindows(int32_t first, int32_t last, int32_t limit, int32_t& stretchFirst,
                         int32_t& stretchLast, double& cost, double& length);
// Chord from the point before first to last: area between polyline and chord, the chord's
// length, and whether every point stays within the tolerance.
bool lineDeviation(int32_t first, int32_t last, double& area, double& length);
// How many points the stretch could take on before and after it within the range.
void straightExtents(int32_t rangeStart, int32_t rangeEnd, int32_t stretchStart, int32_t stretchEnd,
                     int32_t& before, int32_t& after);
bool acceptStraightStretch(double cost, double length);
