// Contours and segment lists of the tracer's tests, built by hand in traceWork().
#pragma once

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "graphics/trace_work.h"

namespace tracefixture {

// The polyline from (x0, y0) through integer steps.
inline void setSteps(double x0, double y0, const std::vector<std::pair<int, int>>& steps) {
    std::vector<int16_t> dx, dy;
    for (const auto& [x, y] : steps) {
        dx.push_back(static_cast<int16_t>(x));
        dy.push_back(static_cast<int16_t>(y));
    }
    ASSERT_EQ(setTraceContour(x0, y0, dx.data(), dy.data(), static_cast<int32_t>(dx.size())), 0);
}

inline void setTolerances(double tol, double minLength, double corner = 0.785) {
    TraceWork& w = traceWork();
    w.tolerance = tol;
    w.minLength = minLength;
    w.lineLength = 2 * minLength;
    w.cornerAngle = corner;
}

// A segment ending at lastPoint, linked after `after` (-1: the first), its length summed.
inline int32_t addSegment(int32_t lastPoint, int16_t status, int32_t after) {
    int32_t rc;
    const int32_t s = newSegment(rc);
    EXPECT_EQ(rc, 0);
    TraceWork& w = traceWork();
    w.pool[s].lastPoint = lastPoint;
    w.pool[s].status = status;
    const int32_t first = after >= 0 ? w.pool[after].lastPoint + 1 : 1;
    w.pool[s].length = sumStepLengths(first, lastPoint);
    insertSegment(s, after, SegmentLink::After);
    return s;
}

} // namespace tracefixture
