// Areas measured along evenly spaced horizontal lines: a cheap, independent estimate of how
// much area a boolean's result holds against the region its operands describe.
#pragma once

#include <cstdint>

class LC_PathSet;

// The operands' combination (kind 0 union, 1 intersection, 2 a minus b; each operand under
// the even-odd rule), each operand alone and the result region, all measured along the same
// `lines` horizontal lines across the operands' height, in square units. False (and nothing
// measured) when a contour holds arcs or curves, or the first operand is empty.
struct LineSampledAreas {
    double combined = 0;
    double a = 0;
    double b = 0;
    double result = 0;
};
bool sampleCombinedAreas(const LC_PathSet& a, const LC_PathSet& b, int kind,
                         const LC_PathSet* result, int32_t lines, LineSampledAreas* out);
