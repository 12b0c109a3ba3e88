// Automatic tolerances of the tracer, measured on the contour itself, and the output transform
// of fitted points into the result's frame.
#pragma once

#include <cstdint>
#include <vector>

#include "graphics/trace_work.h"

// One analysed step length of the current contour and the mean turning between its steps.
struct TurningScale {
    double step = 0;
    double turning = 0;
    double scratch = 0;
};

// Walks the current polyline from element 0 in straight-line steps of scale.step and stores the
// mean size of the turns between consecutive steps.
void meanTurningAngle(TurningScale& scale);

// Noise length, deviation and curvature radius of the current contour of the given length.
void estimateAutoTolerances(double length, double& deviation, double& noiseLength, double& radius);

// The automatic mode: the four tolerances of traceWork() from the estimate.
void setAutoTolerances(double length);

// The frame of a trace result: origin (pixels) and rotation (degrees), and the bounds of all
// points written so far: width, 0, width, 0, minimum x, maximum x, minimum y, maximum y.
struct TraceResultFrame {
    double originX = 0, originY = 0;
    double angle = 0;
    double bounds[8] = {};
    // Kept from the first contour for the later ones.
    double offsetX = 0, offsetY = 0, sine = 0, cosine = 1;
    double minX = 0, maxX = 0, minY = 0, maxY = 0;
};

// Maps a contour's points (mask units) into the result's frame and widens the bounds; contour
// index 0 resets them.
void transformOutlinePoints(TraceResultFrame& frame, OutlinePoint* points, int32_t count,
                            double scaleX, double scaleY, int32_t contourIndex);
