// Fitted trace outlines (start, corner, smooth and tangent points) into Bezier paths: spline
// tangents per smooth run, re-classification of points whose tangents do not fit their chords,
// Bezier pieces of at most a quarter turn within a deviation limit, and the point list of the
// path (12 move, 13 line, 14 control point, 15 curve end).
#pragma once

#include <cstdint>
#include <vector>

#include "graphics/trace_work.h"

// A converted piece record: 12 contour start, 15 line to / curve end, 13 the corner of a Bezier
// piece followed by a 14 whose x is the handle ratio and the piece's end (15).
struct BezierRecord {
    double x = 0, y = 0;
    int16_t kind = 0;
};

// A point of the finished Bezier path.
struct BezierPoint {
    double x = 0, y = 0;
    int16_t kind = 0;
};

void computeSplineTangents(int32_t first, int32_t last, OutlinePoint* points);
void classifySplinePoints(int32_t first, int32_t last, OutlinePoint* points);

// Points first..last of a closed contour (count points in all; the array may shrink: last comes
// back reduced) into records; lastRecord starts at -1 and ends at the last record written.
// 0, 1 (indices out of range), 3 (beyond capacity) or 4 (out of memory).
int32_t convertToBezier(int32_t count, int32_t first, int32_t& last, int32_t limitFlag,
                        OutlinePoint* points, BezierRecord* records, int32_t capacity,
                        int32_t& lastRecord);

// One smooth run: points[0] is the point before it. Records continue at records[0] (the record
// already written for points[0]); outCount is the number of records written plus one. 0, 3, 4.
int32_t fitBezierRun(int32_t count, const OutlinePoint* points, int32_t& outCount,
                     BezierRecord* records, int32_t capacity, int32_t limitFlag);

// 0, 1 (malformed records) or 4.
int32_t packBezierPoints(int32_t recordCount, const BezierRecord* records,
                         std::vector<BezierPoint>& out);

// The piece helpers.
struct JoinPoint {
    double x = 0, y = 0;
    double tx = 0, ty = 0;   // axis tangent of the join
    double q = 0;            // its place between the two points
    double t0x = 0, t0y = 0; // snapped tangents (code 3)
    double t1x = 0, t1y = 0;
};
// -1 tangents on one side of the chord, 3 a sharp turn snapped to the axes, 2 an axis extremum
// between the points, 1 the second tangent on an axis, 0 nothing.
int32_t bezierJoinPoint(double p0x, double p0y, double t0x, double t0y, double p1x, double p1y,
                        double t1x, double t1y, double chord, double fx, double gy, JoinPoint& j);
// 2 at an inflection or a tangent along a chord, else 1.
int32_t splineTurnSide(double inX, double inY, double outX, double outY, double tx, double ty);

struct PieceControl {
    bool corner = false;
    double kx = 0, ky = 0;
    double ratio = 0;
    double deviation = 0;
};
PieceControl singleArcControl(double p0x, double p0y, double p3x, double p3y, double t0x,
                              double t0y, double t3x, double t3y);
PieceControl twoTangentControl(double p0x, double p0y, double mx, double my, double p3x, double p3y,
                               double t0x, double t0y, double t3x, double t3y);
// xs, ys: the piece's k entries; t0 the start tangent, t3 the end tangent.
PieceControl fitPieceDeviation(const double* xs, const double* ys, int32_t k, double t0x,
                               double t0y, double t3x, double t3y);

// The whole road of one fitted contour of a trace result: 0 with the path points, else the
// failing step's code.
int32_t bezierPathOfContour(const OutlinePoint* points, int32_t count,
                            std::vector<BezierPoint>& out);
