// Where two segments of line-and-arc contours meet: up to two points, each with a meeting
// kind (0 none, 1 crossing, 2 touch, 3 overlap in opposite directions, 4 overlap in the same
// direction). An arc is given by its start, end, centre and signed radius (negative: counter-
// clockwise, y up). All outputs are cleared on entry.
#pragma once

// Straight with straight.
void meetLineLine(double a1x, double a1y, double a2x, double a2y, double b1x, double b1y,
                  double b2x, double b2y, double* x1, double* y1, int* k1, double* x2, double* y2,
                  int* k2, double tol);
// Arc (first) with straight.
void meetArcLine(double sx, double sy, double ex, double ey, double cx, double cy, double r,
                 double l1x, double l1y, double l2x, double l2y, double* x1, double* y1, int* k1,
                 double* x2, double* y2, int* k2, double tol);
// Arc with arc.
void meetArcArc(double sax, double say, double eax, double eay, double cax, double cay, double ra,
                double sbx, double sby, double ebx, double eby, double cbx, double cby, double rb,
                double* x1, double* y1, int* k1, double* x2, double* y2, int* k2, double tol);

// 0 apart, 1 two crossings, 2 tangent, 3 the same circle in opposite senses, 4 in the same.
int circleRelation(double c1x, double c1y, double r1, double c2x, double c2y, double r2,
                   double tol);
// 0 apart, 1 the line cuts the circle, 2 tangent.
int lineCircleRelation(double cx, double cy, double r, double l1x, double l1y, double l2x,
                       double l2y, double tol);
// 3 when B runs against A along A's dominant axis, else 4.
int overlapDirection(double a1x, double a1y, double a2x, double a2y, double b1x, double b1y,
                     double b2x, double b2y);
// The point lies in the arc's box (end points widened by the circle extremes the arc passes)
// grown by tol: a box test, not a test of the angular sweep.
bool inArcBox(double sx, double sy, double ex, double ey, double cx, double cy, double r, double px,
              double py, double tol);
bool inSegmentBox(double ax, double ay, double bx, double by, double px, double py, double tol);
