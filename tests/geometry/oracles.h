// Independent judges for the kernel tests: Debian's Python with fractions, shapely, scipy and
// sympy (GEOS, the judge of regions, is in support/geos_oracle.h).
#pragma once

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "support/geos_oracle.h"

namespace geo_oracle {

using Ring = fptest::geos::Ring;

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
