// Point-info record that the result tracing leaves at each junction of a traced contour.
#pragma once

#include <cstdint>

class LC_Path;

class LC_PtInfo {
public:
    LC_PtInfo(int32_t x, int32_t y, LC_Path* arriving, LC_Path* leaving, int32_t arrivingSeg,
              int32_t leavingSeg, int32_t index)
        : x(x), y(y), arriving(arriving), leaving(leaving), arrivingSeg(arrivingSeg),
          leavingSeg(leavingSeg), index(index) {}
    virtual ~LC_PtInfo() = default;

    int32_t x, y;        // the junction point
    LC_Path* arriving;   // contour the walk arrived on
    LC_Path* leaving;    // contour the walk left on
    int32_t arrivingSeg; // segment index on the arriving contour
    int32_t leavingSeg;  // segment index on the leaving contour
    int32_t index;       // point index in the traced contour, kept current by insertPoint
};
