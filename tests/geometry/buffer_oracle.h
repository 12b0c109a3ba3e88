// shapely's buffer as the judge of offsets and strokes: areas of buffered geometries, one
// Python run for a whole table of requests.
#pragma once

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>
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

// Our offsets and strokes beside shapely's buffer of the same flattened geometry, compared in
// one Python run: each area within relative * expected + its own slack.
class BufferComparison {
public:
    // A closed offset by d with round joins.
    void closedOffset(const std::string& name, const Ring& ring, int32_t d, bool outward,
                      const LC_PathSet* set, double slack) {
        add(name,
            {"Polygon(" + pyPoints(ring) + ")", double(outward ? d : -d),
             "resolution=256, join_style=1"},
            set, slack);
    }
    // A two-sided stroke of the width with round joins and the kernel's cap (0 round,
    // 1 square, 2 butt).
    void stroke(const std::string& name, const Ring& line, int32_t width, int cap,
                const LC_PathSet* set, double slack) {
        const int shapelyCap = cap == 0 ? 1 : cap == 1 ? 3 : 2;
        add(name,
            {"LineString(" + pyPoints(line) + ")", width / 2.0,
             "resolution=256, join_style=1, cap_style=" + std::to_string(shapelyCap)},
            set, slack);
    }
    void expectWithin(double relative) const {
        const std::vector<double> expected = shapelyAreas(requests_);
        for (size_t i = 0; i < got_.size(); ++i)
            EXPECT_NEAR(got_[i], expected[i], relative * expected[i] + slack_[i]) << names_[i];
    }

private:
    void add(const std::string& name, BufferRequest request, const LC_PathSet* set, double slack) {
        requests_.push_back(std::move(request));
        got_.push_back(geo_fixture::regionArea(set));
        slack_.push_back(slack);
        names_.push_back(name);
    }
    std::vector<BufferRequest> requests_;
    std::vector<double> got_, slack_;
    std::vector<std::string> names_;
};

// Cap styles of the kernel with their names.
struct StrokeCap {
    int kernel;
    const char* name;
};
constexpr StrokeCap kStrokeCaps[] = {{0, "round"}, {1, "square"}, {2, "butt"}};

} // namespace geo_oracle
