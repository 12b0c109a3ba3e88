// Two-dimensional helpers shared by the path kernel, the graphic object model and the trapping
// engine: direction angles and arcs, circles through points, the convex hull of integer
// points, offset steps of cubic Bezier segments at a direction-dependent width, ray crossings,
// and the process-wide block of kernel switches.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

constexpr double kFullTurn = 2 * M_PI;
constexpr double kRadiansPerDegree = M_PI / 180;

// The sense in which an angle runs from a start direction to an end direction: forwards the
// angle grows, backwards it falls.
enum class SweepSense : bool { Forwards, Backwards };
// The side of the direction of travel an offset goes to (y up): for a closed contour with
// positive area the left is the inside.
enum class OffsetSide : bool { Left, Right };

// Angles are radians in [0, 2 pi), atan2(-dy, dx): they grow from +x towards -y.
// directionAngle leaves an angle that rounds up to 2 pi as it is; segmentAngle wraps it to 0.
double directionAngle(double dx, double dy);
double segmentAngle(double x1, double y1, double x2, double y2);
double interpolateAngle(double a0, double a1, SweepSense sense, double t);
void pointAtAngle(double angle, double x, double y, double distance, double* ox, double* oy);
// Point after fraction t of the arc's sweep from start to end; r < 0 sweeps counter-clockwise
// (y up).
void arcPointAt(double sx, double sy, double ex, double ey, double cx, double cy, double r,
                double t, double* ox, double* oy);

// The two centres of circles of radius |r| through A and B: the first to the right of A->B
// (y up). Meaningful only for 2|r| >= |AB| and A != B; the root takes max(0, .) so a too small
// radius gives the chord midpoint rather than NaN.
void circleCentres(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t r, double* cx1,
                   double* cy1, double* cx2, double* cy2);

// Gift wrapping: moves the hull points, in order from the lowest point, to the front of the
// arrays (which need room for n + 1 entries) and returns their number.
int convexHull(int32_t* xs, int32_t* ys, int n);

// Circle through P0, the point at t = 1/2 and P3: centre and signed radius (negative when the
// three points turn clockwise, y up). All zero when flat or collinear.
void bezierArcFit(double x0, double y0, double x1, double y1, double x2, double y2, double x3,
                  double y3, double* cx, double* cy, double* r, double factor, double tol);

// Unit vector from A to B; (1, 0) below 1e-7.
void unitDirection(double ax, double ay, double bx, double by, double* dx, double* dy);
// (x, y) moved by distance across the unit direction: right of it (y up) when side is set.
void offsetAcross(double x, double y, double ux, double uy, double distance, bool side, double* ox,
                  double* oy);
// Width across the unit direction (cosine, sine) for the anisotropic widths widthX and widthY.
double directionalWidth(double widthX, double widthY, double cosine, double sine);

// Inner control points of a cubic from S' to E' with the given end tangents that passes
// through M offset to the side at t = 1/2. Also replaces round joins and caps.
void offsetBezierControls(double sx, double sy, double stx, double sty, double ex, double ey,
                          double etx, double ety, double mx, double my, double widthX,
                          double widthY, OffsetSide side, double* p1x, double* p1y, double* p2x,
                          double* p2y);

// End point of the first flat piece from the start (factor 11, tolerance 40).
void firstFlatPoint(double x0, double y0, double x1, double y1, double x2, double y2, double x3,
                    double y3, double* ox, double* oy);

// Crossings of the curve (or segment) with the ray from (px, py) towards -x; the on-flag tells
// that the point lies on it within tol.
int bezierRayCrossings(double x0, double y0, double x1, double y1, double x2, double y2, double x3,
                       double y3, double px, double py, double tol, bool* on);
// The same count's parity (1 odd) and the same on-flag for the curve p (x0, y0 ... y3), found
// with less halving: what point location asks.
int bezierRayCrossingParity(const double* p, double px, double py, double tol, bool* on);
int lineRayCrossing(double ax, double ay, double bx, double by, double px, double py, double tol,
                    bool* on);

// One offset step of a cubic. Result 1: a straight offset to E'; result 0 with acceptance: the
// curve S', P1', P2', E'; acceptance cleared: halve the input and try again.
int offsetBezierSegment(double x0, double y0, double x1, double y1, double x2, double y2, double x3,
                        double y3, double sx, double sy, double ex, double ey, double widthX,
                        double widthY, OffsetSide side, double* p1x, double* p1y, double* p2x,
                        double* p2y, double* mx, double* my, bool* accepted, double factor,
                        double tol);
int offsetBezierSegmentFrom(double x0, double y0, double x1, double y1, double x2, double y2,
                            double x3, double y3, double sx, double sy, double widthX,
                            double widthY, OffsetSide side, double* p1x, double* p1y, double* p2x,
                            double* p2y, double* ex, double* ey, double* mx, double* my,
                            bool* accepted, double factor, double tol);
int offsetBezierSegmentWhole(double x0, double y0, double x1, double y1, double x2, double y2,
                             double x3, double y3, double widthX, double widthY, OffsetSide side,
                             double* sx, double* sy, double* p1x, double* p1y, double* p2x,
                             double* p2y, double* ex, double* ey, double* mx, double* my,
                             bool* accepted, double factor, double tol);

// The box of the four points (which holds the curve). Inline: the nearest-point and
// meeting searches ask it of every piece they halve.
inline void controlPolygonBounds(double x0, double y0, double x1, double y1, double x2, double y2,
                                 double x3, double y3, double* xmin, double* ymin, double* xmax,
                                 double* ymax) {
    *xmin = std::min({x0, x1, x2, x3});
    *ymin = std::min({y0, y1, y2, y3});
    *xmax = std::max({x0, x1, x2, x3});
    *ymax = std::max({y0, y1, y2, y3});
}

// Process-wide kernel switches, initial values 1, 0, 1, 0, 1. Flag 1: offsets collect their
// result contours along the cut tables and stroke retries may run; flag 2: offset pieces that
// fail the plausibility filter stay; flag 3: booleans collect along the cut tables; flag 5:
// set offsets unite the offsets of one rank.
struct GeometryOptions {
    uint8_t flags[5];
};
// Creates the block when it does not exist; answers null when it already did.
GeometryOptions* initGeometryOptions();
void releaseGeometryOptions();
// The block, created on first use. Flag numbers are 1-based as in the list above.
bool geometryOption(int n);
