// Helpers on one cubic Bezier segment P0 (start), P1, P2 (controls), P3 (end): halving,
// midpoint, tight and control-polygon boxes, area term and direction comparison. Stateless;
// sums of coordinates are formed in 64 bits so control points up to +-2e9 never overflow.
#pragma once

#include <cstdint>

// De Casteljau halving at t = 1/2 of the curve p (x0, y0 .. x3, y3): left receives P0, A1, A2,
// M and right M, B1, B2, P3. `p` may be one of the outputs.
void halveBezier(const double* p, double* left, double* right);

// Both halves at once, for the halving recursions.
struct BezierHalves {
    double l[8], r[8];
};
inline BezierHalves halvedBezier(const double* p) {
    BezierHalves h;
    halveBezier(p, h.l, h.r);
    return h;
}

// Integer de Casteljau halving at t = 1/2, each halving truncated toward zero. The left half is
// P0, A1, A2, M and the right half M, B1, B2, P3.
void splitBezierHalf(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                     int32_t x3, int32_t y3, int32_t* a1x, int32_t* a1y, int32_t* a2x, int32_t* a2y,
                     int32_t* mx, int32_t* my, int32_t* b1x, int32_t* b1y, int32_t* b2x,
                     int32_t* b2y);

// The point at t = 1/2, rounded half away from zero.
void bezierMidpoint(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                    int32_t x3, int32_t y3, int32_t* mx, int32_t* my);

// Tight box of the curve within 1 unit.
void bezierBoundsInt(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                     int32_t x3, int32_t y3, int32_t* xmin, int32_t* ymin, int32_t* xmax,
                     int32_t* ymax);
void bezierBounds(double x0, double y0, double x1, double y1, double x2, double y2, double x3,
                  double y3, double* xmin, double* ymin, double* xmax, double* ymax);

// Box of the four points.
void controlPolygonBoundsInt(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                             int32_t x3, int32_t y3, int32_t* xmin, int32_t* ymin, int32_t* xmax,
                             int32_t* ymax);

// The segment's contribution to the shoelace sum (twice the signed area over a closed walk).
double bezierAreaTerm(double x0, double y0, double x1, double y1, double x2, double y2, double x3,
                      double y3);

// 2 same direction, -2 opposite, else -1 when b turns counter-clockwise from a (y up), 1 when
// clockwise. Callers pass unit vectors.
int compareDirections(double ax, double ay, double bx, double by, double tol);
