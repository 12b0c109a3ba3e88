// The ring of a fitted trace contour: its Bezier path (the tracer's own conversion) with every
// curve flattened into 16 chords.
#pragma once

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "graphics/bezier_convert.h"

namespace fittedring {

inline std::vector<std::pair<double, double>> ringOf(const OutlinePoint* pts, int32_t count) {
    std::vector<BezierPoint> bez;
    EXPECT_EQ(bezierPathOfContour(pts, count, bez), 0);
    std::vector<std::pair<double, double>> ring;
    for (size_t i = 0; i < bez.size(); ++i) {
        if (bez[i].kind == 14 && i + 2 < bez.size() && !ring.empty()) {
            const auto [x0, y0] = ring.back();
            for (int k = 1; k <= 16; ++k) {
                const double t = k / 16.0, u = 1 - t;
                const double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
                ring.emplace_back(a * x0 + b * bez[i].x + c * bez[i + 1].x + d * bez[i + 2].x,
                                  a * y0 + b * bez[i].y + c * bez[i + 1].y + d * bez[i + 2].y);
            }
            i += 2;
            continue;
        }
        ring.emplace_back(bez[i].x, bez[i].y);
    }
    return ring;
}

// Shoelace area of a ring, in size.
inline double ringArea(const std::vector<std::pair<double, double>>& ring) {
    double a = 0;
    for (size_t i = 0; i + 1 < ring.size(); ++i)
        a += ring[i].first * ring[i + 1].second - ring[i + 1].first * ring[i].second;
    return a < 0 ? -a / 2 : a / 2;
}

} // namespace fittedring
