// Classification of the tracer's segments after segmentation: line fits of the straight ones,
// the turn at every joint, merging of segments that meet smoothly, the final straight or curved
// kind of every candidate, and each segment's joint point, joint kind (13 corner, 14 single
// smooth closed curve, 15 smooth joint) and the anchors between which the output is drawn.
// All work on traceWork().
#pragma once

#include <cstdint>

#include "graphics/trace_work.h"

// The line of the points first..last (chord from the point before first): a dominant run of
// collinear steps, a line through one end when one end step is long, or a regression of the
// polyline's offsets across the chord. residual: the regression's mean squared residual.
LineFit fitLine(int32_t first, int32_t last, double& residual);

// The line through two points in the direction of travel.
LineFit lineThroughPoints(double x0, double y0, double x1, double y1);

// Unit direction of travel of a line.
void lineDirection(const LineFit& line, double& dx, double& dy);

// 1 when the lines are parallel (turn 0), else 0 with the intersection and the turn from the
// first line's direction to the second's.
int32_t intersectLines(const LineFit& a, const LineFit& b, double& x, double& y, double& turn);

// The tangent line at the end (which 1) or the start (which 2) of the points first..last of a
// stretch of the given length, from parabola fits over a shrinking reach.
LineFit fitEndTangent(int32_t first, int32_t last, double length, int32_t which, double& residual);

// Whether the points first..last stay within a band of 1.5 tolerances across their chord.
bool isWithinLineBand(int32_t first, int32_t last);

// The anchor where the polyline first..last passes the joint's position along the line,
// walking forward from the point before first (side 1) or backward from last (side 2); false
// when it never does.
bool anchorAcrossLine(int32_t first, int32_t last, int32_t side, const LineFit& line, double jointX,
                      double jointY, ContourAnchor& anchor);

// The joint of a smooth turn on the straight side: false when the turn exceeds pi/2.
bool tangentJointPoint(int32_t first, int32_t last, int32_t side, double turn, const LineFit& line,
                       double& x, double& y);

void fitLineSegments();
int32_t markJoints();
void settleSegmentKinds();
void computeJoints();

// The classification step of the fitting driver; 0 or 83.
int32_t classifySegments();
