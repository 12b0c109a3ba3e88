// Graphics as rings for the oracles, GEOS's measures of them, and seeded test shapes.
#pragma once

#include <random>

#include "base/object.h"
#include "graphics/obj_graphic.h"
#include "support/geos_oracle.h"

namespace graphicstest {

using fptest::geos::Cap;
using fptest::geos::Join;
using fptest::geos::Op;
using fptest::geos::Region;
using fptest::geos::Ring;
using fptest::geos::Rings;

// Rings read as the items of a filled graphic: each ring its own even-odd region (a
// self-crossing item included), the items combined even-odd.
inline Region regionOf(const Rings& rings) {
    return Region(rings, fptest::geos::RingForm::repaired);
}
double geosArea(const Rings& region);
double geosCombinedArea(const Rings& a, const Rings& b, Op op);
// Area of the symmetric difference of a region and a op b.
double geosMismatchArea(const Rings& result, const Rings& a, const Rings& b, Op op);
// Area of the region grown (positive d) or shrunk (negative), 32 segments a quadrant.
double geosBufferArea(const Rings& a, double d, Join join, double mitreLimit);
// Area of an open polyline grown by d on both sides, 32 segments a quadrant.
double geosLineBufferArea(const Ring& line, double d, Cap cap, Join join, double mitreLimit);
// Area of the symmetric difference of a region and the union of the lines' buffers (a closed
// line is buffered as a line, joined at every corner).
double geosLineBufferMismatch(const Rings& result, const Rings& lines, double d, Cap cap, Join join,
                              double mitreLimit);
// The region united with a band of half width d along all its rings' edges (bevelled joins):
// the area, and the mismatch of another region against it.
double geosAreaWithHairlines(const Rings& a, double d);
double geosMismatchWithHairlines(const Rings& result, const Rings& a, double d);

// The items' outlines in micrometres, curves flattened into 32 pieces.
Rings ringsOf(const ObjGraphic& g);
// A graphic whose items are the rings (kept as paths), bounds computed.
ObjRef<ObjGraphic> graphicOf(const Rings& rings);
// A star-shaped ring about the centre with n vertices at radii between 0.35 and 1 times r.
Ring starRing(std::mt19937& rng, double cx, double cy, double r, int n, bool ccw);

} // namespace graphicstest
