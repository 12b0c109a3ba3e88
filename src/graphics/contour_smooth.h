// Smoothing of traced contours by a moving average of their points, and the point and step
// services of the contour store.
#pragma once

#include <cstdint>
#include <vector>

#include "geometry/lc_path.h"

// The nearest integer, halves rounded towards positive infinity.
int64_t roundHalfUp(double x);

// Averages the points in place over 2w + 1 neighbours, w = min(count / 4, halfWidth, 100) for a
// contour of `steps` steps: a closed contour (its points 0..steps-1, the start not repeated)
// wraps its window, an open one (points 0..steps) narrows it near the ends.
void smoothPoints(std::vector<int64_t>& xs, std::vector<int64_t>& ys, LC_Path::Closure closure,
                  int32_t halfWidth);

// The absolute positions of a contour: its start, then one more per step.
void contourPoints(int32_t startX, int32_t startY, const int16_t* xSteps, const int16_t* ySteps,
                   int32_t count, std::vector<int64_t>& xs, std::vector<int64_t>& ys);

// Replaces the steps of every stored contour (closed boundaries) by those of its moving
// average; records' step counts, boxes and areas follow. 0, or 5000 when scratch memory is
// missing.
int32_t smoothContours(int32_t halfWidth);
