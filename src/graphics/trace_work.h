// The mask tracer's working data for the contour being fitted, and the geometric primitives
// that every fitting stage shares. One contour is processed at a time and the state is
// process-wide (traceWork()): traces are not re-entrant. Coordinates are quarter mask cells,
// angles radians, with the tracer's own circle constants.
#pragma once

#include <cstdint>
#include <vector>

#include "geometry/tangent_spline.h"

constexpr double kTracePi = 3.1415926535898;
constexpr double kTraceHalfPi = 1.5707963267949;
constexpr double kTraceThreeHalfPi = 4.7123889803847;
constexpr double kTraceTwoPi = 6.283185308;

// Internal results of the fitting stages.
constexpr int32_t kTraceNoMemory = 83;
constexpr int32_t kTraceNotNeighbours = 93;

// The working polyline: element 0 is the start point, element k the point reached after step
// k, with the direction and length of that step.
struct TracePoint {
    double x = 0, y = 0;
    double direction = 0;
    double step = 0;
};

// A position on the polyline: `offset` back from `point` along the step that arrives there.
struct ContourAnchor {
    double offset = 0;
    int32_t point = 0;
};

// form +1/-1: y = intercept + slope x travelled towards larger/smaller x; +2/-2: x = intercept
// travelled towards larger/smaller y.
struct LineFit {
    int16_t form = 0;
    double intercept = 0;
    double slope = 0;
};

enum : int16_t {
    kSegmentNew = 0,
    kSegmentRemainder = 1,
    kSegmentCandidate = 2,
    kSegmentCurved = 3,
    kSegmentStraight = 4,
};

// One segment of the contour's doubly linked list; links and points are indices.
struct TraceSegment {
    double length = 0;
    double jointX = 0, jointY = 0;
    LineFit line;
    double residual = 0; // of the line fit
    double endTurn = 0;
    ContourAnchor startAnchor, endAnchor;
    int32_t lastPoint = 0;
    int32_t previous = -1, next = -1;
    int16_t status = kSegmentNew;
    int16_t jointKind = 0;
};

// A sum of step lengths in fixed point (TraceWork::stepSums): 128 bits hold 2^31 steps of the
// longest step a contour stores at a precision far below a rounding of double.
using TraceLengthSum = __int128;

// The output point of a contour has the layout of the path kernel's curve record.
using OutlinePoint = CurveRecord;

struct TraceWork {
    std::vector<TracePoint> points;
    // The step lengths summed from element 0, in units of 2^-50: whole numbers, so a run's sum
    // is the same wherever it is taken, and sumStepLengths costs one subtraction however long
    // the run (segmenting a long contour sums the rest of it at every cut). Remade whenever
    // the points change.
    std::vector<TraceLengthSum> stepSums;
    int32_t stepCount = 0; // n
    bool closed = false;
    int32_t wrap = 0;       // n for a closed contour, else 0
    int32_t firstPoint = 1; // element 1
    int32_t lastPoint = 0;  // element n
    double openStartX = 0, openStartY = 0;

    std::vector<TraceSegment> pool;
    std::vector<int32_t> freeSegments;
    int32_t head = -1, tail = -1;

    double tolerance = 0;   // TraceTolerance
    double minLength = 0;   // TraceMinLength
    double lineLength = 0;  // TraceLineLength
    double cornerAngle = 0; // TraceCornerAngle

    std::vector<OutlinePoint> outline;
    std::vector<ContourAnchor> outlineAnchors;
};

// The process-wide working data.
TraceWork& traceWork();

// Builds the polyline from a start point and n steps (closed when the last point is the start:
// the steps are laid out twice) and resets the segment list. 0 or 83.
int32_t setTraceContour(double startX, double startY, const int16_t* dx, const int16_t* dy,
                        int32_t n);

double angleDiff(double a, double b);
double safeDirection(double dy, double dx);
// Sum of the step lengths of points first..last; 0 when last precedes first.
double sumStepLengths(int32_t first, int32_t last);
// Length and unit direction from (x1, y1) to (x2, y2); below 0.1: length 0, direction (1, 0).
double chordUnit(double x1, double y1, double x2, double y2, double& ux, double& uy);

// Position of an anchor on the polyline.
void anchorPosition(const ContourAnchor& anchor, double& x, double& y);
// Whether anchor a lies before anchor b along the polyline.
bool anchorBefore(const ContourAnchor& a, const ContourAnchor& b);

// Moves (anchor, x, y) by distance (negative: backward), never past limit; mode 0 along the
// arc, mode 1 to the point at that straight-line distance. Returns the reached fraction.
double stepAlongContour(int32_t mode, const ContourAnchor& limit, ContourAnchor& anchor, double& x,
                        double& y, double distance);

// Least squares; false (residual 0) when there are too few samples or the normal equations
// are singular. Parabola: v = c0 + c1 (u - mean) + c2 (u - mean)^2, residual = SSR / (n - 3).
bool regressParabola(const double* u, const double* v, int32_t n, double& c0, double& c1,
                     double& c2, double& meanU, double& residual);
// Line: v = c0 + c1 (u - mean), residual = SSR / n.
bool regressLine(const double* u, const double* v, int32_t n, double& c0, double& c1, double& meanU,
                 double& residual);
// Line through (u0, v0): slope and intercept.
void regressLineThroughPoint(double u0, double v0, const double* u, const double* v, int32_t n,
                             double& slope, double& intercept);

// Segment list.
int32_t growSegmentPool();
// A new unlinked segment record; -1 (and 83) when the pool cannot grow.
int32_t newSegment(int32_t& rc);
// Which side of its reference a segment is linked on (with no reference it is the whole list).
enum class SegmentLink : bool { Before, After };
void insertSegment(int32_t segment, int32_t reference, SegmentLink link);
// Unlinks the segment and gives its record back to the pool.
void removeSegment(int32_t segment);
// Merges segment next into segment first when next follows it (or first is a closed
// contour's tail and next its head); merged: first, or -1 with kTraceNotNeighbours.
int32_t mergeSegments(int32_t first, int32_t next, int32_t& merged);
void rotateClosedContour(int32_t k);
// rotateClosedContour, then references that fell before the first point move up one lap. With
// the anchors set (after classification) every anchor moves, those on the start point included.
enum class Anchors : bool { Unset, Set };
void rotateClosedContourLifted(int32_t k, Anchors anchorState = Anchors::Unset);
// The neighbours of a segment; on a closed contour the head and the tail are neighbours.
int32_t segmentSuccessor(int32_t segment);
int32_t segmentPredecessor(int32_t segment);
// Element k of the polyline and a segment record of the pool.
const TracePoint& tracePoint(int32_t k);
TraceSegment& traceSegment(int32_t segment);
int32_t rotateToCorner();
// The first point of a segment (the point after the previous segment's last point).
int32_t segmentFirstPoint(int32_t segment);
// which 1: start direction, 2: end direction.
double segmentEndDirection(int32_t segment, int32_t which);

// The anchor at r / (r + 1) of the arc between a and b (mode 1), or where the distances to a's
// and b's positions have the ratio r (other modes).
ContourAnchor pointBetweenAnchors(const ContourAnchor& a, const ContourAnchor& b, int32_t mode,
                                  double r);
// Where the line through (x, y) perpendicular to (dx, dy) crosses the polyline between first
// and last, walking forward (side 1) or backward (side 2).
ContourAnchor projectOnPolyline(int32_t first, int32_t last, int32_t side, double x, double y,
                                double dx, double dy);
// The smoothed curve point at an anchor of the stretch first..last (parabola fits around it).
void curvePointAt(int32_t first, int32_t last, const ContourAnchor& anchor, double length,
                  double& x, double& y);
