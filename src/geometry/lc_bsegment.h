// Segment of a Bezier contour: a curve when the point after its start is a control point
// (spanning four points), else a straight segment. Its box is that of its control polygon.
#pragma once

#include "geometry/lc_path.h"

class LC_BSegment : public LC_Segment {
public:
    LC_BSegment(LC_Path* path, int32_t index);
    // A segment whose box the caller already holds (the crossing search keeps each segment's
    // box in its records and makes the object only for a pair it intersects).
    LC_BSegment(LC_Path* path, int32_t index, const GeoBox& box) : LC_Segment(nullptr, index) {
        this->path = path;
        xmin = box.xmin;
        ymin = box.ymin;
        xmax = box.xmax;
        ymax = box.ymax;
    }
    ~LC_BSegment() override = default;

    // The point lies on the segment within tol: on a line by its distance, on a curve by the
    // circle fitted through its ends and midpoint (the chord when flat).
    bool containsPoint(double px, double py, double tol) const;
};
