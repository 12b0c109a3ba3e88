// Helpers on one cubic Bezier segment P0 (start), P1, P2 (controls), P3 (end): halving,
// midpoint, tight and control-polygon boxes, area term and direction comparison. Stateless;
// sums of coordinates are formed in 64 bits so control points up to +-2e9 never overflow.
#pragma once

#include <algorithm>
#include <cstdint>

// De Casteljau halving at t = 1/2 of the curve p (x0, y0 .. x3, y3): left receives P0, A1, A2,
// M and right M, B1, B2, P3. `p` may be one of the outputs. Inline: the halving recursions of
// areas, nearest points and meetings call it millions of times in a dense page's booleans.
inline void halveBezier(const double* p, double* left, double* right) {
    const double a1x = (p[0] + p[2]) / 2, a1y = (p[1] + p[3]) / 2;
    const double hx = (p[2] + p[4]) / 2, hy = (p[3] + p[5]) / 2;
    const double b2x = (p[4] + p[6]) / 2, b2y = (p[5] + p[7]) / 2;
    const double a2x = (a1x + hx) / 2, a2y = (a1y + hy) / 2;
    const double b1x = (hx + b2x) / 2, b1y = (hy + b2y) / 2;
    const double mx = (a2x + b1x) / 2, my = (a2y + b1y) / 2;
    const double x0 = p[0], y0 = p[1], x3 = p[6], y3 = p[7];
    const double l[8] = {x0, y0, a1x, a1y, a2x, a2y, mx, my};
    const double r[8] = {mx, my, b1x, b1y, b2x, b2y, x3, y3};
    std::copy(l, l + 8, left);
    std::copy(r, r + 8, right);
}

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
inline void controlPolygonBoundsInt(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t x2,
                                    int32_t y2, int32_t x3, int32_t y3, int32_t* xmin,
                                    int32_t* ymin, int32_t* xmax, int32_t* ymax) {
    *xmin = std::min({x0, x1, x2, x3});
    *ymin = std::min({y0, y1, y2, y3});
    *xmax = std::max({x0, x1, x2, x3});
    *ymax = std::max({y0, y1, y2, y3});
}

// The segment's contribution to the shoelace sum (twice the signed area over a closed walk).
double bezierAreaTerm(double x0, double y0, double x1, double y1, double x2, double y2, double x3,
                      double y3);

// 2 same direction, -2 opposite, else -1 when b turns counter-clockwise from a (y up), 1 when
// clockwise. Callers pass unit vectors.
int compareDirections(double ax, double ay, double bx, double by, double tol);
