// Independent judges for the kernel tests: GEOS through its C API, and Debian's Python with
// fractions, shapely, scipy and sympy.
#pragma once

#include <array>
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

// One cubic Bezier (P0, P1, P2, P3 as x, y pairs) and a point Q.
struct CurvePoint {
    std::array<double, 8> curve;
    double qx, qy;
};
// Python (numpy, scipy): the distance from each point to its curve, the least of the curve's
// end points, the real roots in [0, 1] of the squared distance's derivative, and a bounded
// minimisation around the best of 20,001 samples.
std::vector<double> curveDistances(const std::vector<CurvePoint>& cases);

} // namespace geo_oracle
