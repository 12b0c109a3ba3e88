// shapely's buffer as the judge of offsets and strokes: areas of buffered geometries, one
// Python run for a whole table of requests.
#pragma once

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "contour_fixtures.h"
#include "oracles.h"

namespace geo_oracle {

// A geometry expression (shapely's Polygon or LineString), a distance and the buffer's
// options.
struct BufferRequest {
    std::string geometry;
    double distance;
    std::string options;
};

inline std::vector<double> shapelyAreas(const std::vector<BufferRequest>& requests) {
    std::string program = "from shapely.geometry import Polygon, LineString\n";
    for (const auto& q : requests)
        program += "print(repr((" + q.geometry + ").buffer(" + std::to_string(q.distance) + ", " +
                   q.options + ").area))\n";
    std::istringstream in(runPython(program));
    std::vector<double> areas;
    for (double a; in >> a;)
        areas.push_back(a);
    EXPECT_EQ(areas.size(), requests.size());
    areas.resize(requests.size(), -1);
    return areas;
}

inline double shapelyArea(const std::string& geometry, double distance,
                          const std::string& options) {
    return shapelyAreas({{geometry, distance, options}})[0];
}

// A Python list of the points, as geo_fixture::pyRing writes a ring.
inline std::string pyPoints(const IntPts& pts) {
    Ring r;
    for (const auto& q : pts)
        r.push_back({double(q.first), double(q.second)});
    return geo_fixture::pyRing(r);
}
inline std::string pyPoints(const Ring& ring) {
    return geo_fixture::pyRing(ring);
}

} // namespace geo_oracle
