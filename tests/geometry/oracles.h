// Independent judges for the kernel tests: GEOS through its C API, and Debian's Python with
// fractions, shapely, scipy and sympy.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace geo_oracle {

using Ring = std::vector<std::pair<double, double>>;

// GEOS: area of a polygon given as one closed or open ring (absolute value).
double geosArea(const Ring& ring);
// GEOS: 0 inside, 1 outside, 2 on the boundary (within 0 distance).
int geosLocate(const Ring& ring, double x, double y);

// GEOS: areas of the union and of the intersection of two polygons.
double geosUnionArea(const Ring& a, const Ring& b);
double geosIntersectionArea(const Ring& a, const Ring& b);
// GEOS: the points where two open polylines meet (their intersection's point parts).
Ring geosLineMeetings(const Ring& a, const Ring& b);
// GEOS: the places where an open polyline crosses itself, from its noding: nodes where four
// or more noded pieces end.
Ring geosSelfCrossings(const Ring& line);

// Runs a Python program with Debian's interpreter; returns its standard output and fails the
// current test when the program fails.
std::string runPython(const std::string& program);

} // namespace geo_oracle
