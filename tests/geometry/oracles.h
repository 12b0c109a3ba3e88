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

// Runs a Python program with Debian's interpreter; returns its standard output and fails the
// current test when the program fails.
std::string runPython(const std::string& program);

} // namespace geo_oracle
