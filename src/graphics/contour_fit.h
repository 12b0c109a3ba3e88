// The fitting driver of a trace: every stored contour becomes a polygon through its boundary
// points or, with fitting on and area enough, a fitted outline of corner, smooth and tangent
// points; the points go into the trace result in output units.
#pragma once

#include <cstdint>

#include "graphics/trace_mask.h"

// The call's output frame: units per pixel and the mask's origin in pixels.
struct TraceFrame {
    double scaleX = 1, scaleY = 1;
    double originX = 0, originY = 0;
    // The scanline list's extent measures (width, 0, width, 0, smallest, largest, row measures).
    int32_t extent[8] = {};
};

// Fit parameters of the running trace (quarter pixels, radians) and the fitting switch.
struct FitParameters {
    double tolerance = 0;
    double minLength = 0;
    double lineLength = 0;
    double cornerAngle = 0;
    bool fitting = false;
};
FitParameters& fitParameters();

// Fits and appends every contour of contourSet() to the result, reporting 30 plus each
// contour's share of 70 and polling abort before each: 0, 83, 1015, 5000, 5101 or a code of
// the fitting stages.
int32_t fitContours(const TraceParams& preset, const TraceFrame& frame, TraceResult& result,
                    const TraceCallbacks* callbacks = nullptr);

// Fitting on; mode 2 takes the fixed values (off when the fixed tolerance is 0).
void setFitSwitch(const TraceParams& preset);
// Mode 1: the parameters interpolated by the contour's perimeter, width and height (pixels).
void computeFitParameters(const TraceParams& preset, double perimeter, double width, double height);
// Merge distance of close output points, in quarter pixels.
double traceMergeDistance(const TraceFrame& frame);

// The contour's polyline into traceWork(); perimeter, width and height in pixels. 0 or 83.
int32_t loadContourVertices(int32_t contour, double& perimeter, double& width, double& height);
// Fits the loaded contour with traceWork()'s tolerances: one segment over all points through
// the segment stages, then the outline's points into traceWork().outline, merged at the
// distance. 0 or a stage's code.
int32_t runCurveFit(double mergeDistance);
// Kind 12 at the start point, kind 13 after every step, into traceWork().outline. 0 or 83.
int32_t emitPolygon(int32_t contour);
// Moves traceWork().outline into the result as contour i: 0, 5000 or 5101.
int32_t appendContourToResult(int32_t contour, const TraceFrame& frame, TraceResult& result);
