// GEOS as the judge of region results: a region is a list of rings combined even-odd (as the
// items of a filled graphic), made valid by symmetric differences of the rings.
#pragma once

#include <utility>
#include <vector>

namespace graphicstest {

using Ring = std::vector<std::pair<double, double>>;
using Rings = std::vector<Ring>;

double geosArea(const Rings& region);
// Areas of a op b: 0 union, 1 intersection, 2 difference.
double geosCombinedArea(const Rings& a, const Rings& b, int op);
// Area of the region grown (positive) or shrunk (negative) by d: joins 0 round, 1 mitre (with
// the limit), 2 bevel; quadrant segments 32.
double geosBufferArea(const Rings& a, double d, int join, double mitreLimit);
// The region united with a band of half width d along all its rings' edges (bevelled joins):
// the area, and the mismatch of another region against it.
double geosAreaWithHairlines(const Rings& a, double d);
double geosMismatchWithHairlines(const Rings& result, const Rings& a, double d);
// Area of an open polyline buffered by d: caps 0 round, 1 square, 2 flat; joins as above.
double geosLineBufferArea(const Ring& line, double d, int cap, int join, double mitreLimit);
// Area of the symmetric difference of a region and the union of the lines' buffers (a closed
// line is buffered as a ring, joined at every corner).
double geosLineBufferMismatch(const Rings& result, const Rings& lines, double d, int cap, int join,
                              double mitreLimit);
// Area of the symmetric difference of a region and a op b.
double geosMismatchArea(const Rings& result, const Rings& a, const Rings& b, int op);
// Area of the symmetric difference of two regions.
double geosXorArea(const Rings& a, const Rings& b);
// 1 when a point of the interior lies in both, 2 when b lies within a, 0 apart.
bool geosIntersects(const Rings& a, const Rings& b);

} // namespace graphicstest
