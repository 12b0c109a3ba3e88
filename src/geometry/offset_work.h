// The working path of a raw offset (the arc and the Bezier builders share it): the spike
// tidying that runs while points are emitted and at the seam.
//
// With equal distances the tidying is plain spike removal (simplifyAt with the smaller
// distance as tolerance). With unequal distances a corner loop looks like a spike to those
// rules (a shallow angle, one arm many times the other) although the sliver it would cut off
// is as thick as the smaller distance; dropping it leaves that side of the contour where it
// was. There only slivers of rounding width go; the loops are left to the crossing search.
#pragma once

#include <cstdint>

class LC_Path;

// Widest sliver an anisotropic offset's tidying may cut off, in contour units.
constexpr double kOffsetSliverWidth = 2.0;

// Width of the sliver that the spike removal at point i of w could cut off: the largest
// height of a point between the neighbours of i (control points stepped over, neighbours
// within 10 units looked past, as the removal does) over the chord of those neighbours.
double offsetSliverWidth(const LC_Path& w, int32_t i);

// simplifyAt(i, tol) unless the distances differ and the sliver is wider than rounding.
bool tidyOffsetAt(LC_Path* w, int32_t i, int32_t tol, bool anisotropic);
// The tidying after an emitted point: at the second-to-last point while it removes anything.
void tidyOffsetTail(LC_Path* w, int32_t tol, bool anisotropic);
// The seam of a closed working path, in the order of simplifyClosing.
bool tidyOffsetClosing(LC_Path* w, int32_t tol, bool anisotropic);
