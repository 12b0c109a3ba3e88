// Numeric helpers on one cubic Bezier P0..P3 (doubles) given a point Q near it: the parameter
// of the nearest curve point, splitting there, the tangent there, the distance to the curve,
// the parameter at an arc length, and a direction rotation. Pure functions.
#pragma once

// What a flat curve (a straight chord) answers: 0, or the fraction of the chord (which may
// exceed 1).
enum class FlatCurve : bool { AtStart, ChordFraction };
// Parameter of the curve point nearest Q, by halving.
double bezierNearestParam(const double* p, double qx, double qy, FlatCurve flat);
// The curve split at bezierNearestParam: left part (P0, A, AB, S), right part (S, BC, C, P3).
// out receives A, AB, S, BC, C as ten doubles.
void splitBezierAtNearest(const double* p, double qx, double qy, double* out, FlatCurve flat);
// de Casteljau at t: left part (P0, L1, L2, S) and right part (S, R1, R2, P3), eight doubles
// each; `p` may be one of the outputs. Inline: the trace splits a curve at every cut point,
// and most callers keep only a few of the sixteen numbers.
inline void splitBezierAt(const double* p, double t, double* left, double* right) {
    auto lerp = [t](double a, double b) { return a + t * (b - a); };
    const double abx = lerp(p[0], p[2]), aby = lerp(p[1], p[3]);
    const double bcx = lerp(p[2], p[4]), bcy = lerp(p[3], p[5]);
    const double cdx = lerp(p[4], p[6]), cdy = lerp(p[5], p[7]);
    const double abcx = lerp(abx, bcx), abcy = lerp(aby, bcy);
    const double bcdx = lerp(bcx, cdx), bcdy = lerp(bcy, cdy);
    const double sx = lerp(abcx, bcdx), sy = lerp(abcy, bcdy);
    const double x0 = p[0], y0 = p[1], x3 = p[6], y3 = p[7];
    const double l[8] = {x0, y0, abx, aby, abcx, abcy, sx, sy};
    const double r[8] = {sx, sy, bcdx, bcdy, cdx, cdy, x3, y3};
    for (int i = 0; i < 8; ++i) {
        left[i] = l[i];
        right[i] = r[i];
    }
}
// The double point of a cubic that loops on itself: the parameters 0 < t1 < t2 < 1 at which
// it passes the same point, in closed form from the polynomial coefficients. False for a
// curve without a loop in [0, 1] (a cusp, an inflection, a straight or nearly quadratic
// curve, or a loop whose ends lie beyond the curve's ends).
bool bezierSelfCrossing(const double* p, double* t1, double* t2);
// Parameter at which the arc length from P0 equals length within tol.
double bezierParamAtLength(const double* p, double length, double tol);
// The same for curves that may close on themselves: bezierParamAtLength answers 1/2 for a
// curve whose ends lie within 2 tol (it takes it for a dot), so such a loop is measured by
// its halves.
double bezierParamAtLengthOfLoop(const double* p, double length, double tol);
// Newton steps on the squared distance from Q, starting at t and kept within [0, 1]; never
// ends farther from Q than it started. Polishes a parameter that is already near the nearest
// point (the halving search takes flat pieces as their chords, which may be units off).
double bezierRefineNearestParam(const double* p, double qx, double qy, double t);
// Parameter of the curve point nearest Q over the whole curve, to well within a unit. Unlike
// bezierNearestParam, which answers 1/2 for any point in both halves' boxes. 0 when a value
// is not finite.
double bezierClosestParam(const double* p, double qx, double qy);
// The curve split at bezierClosestParam, out as for splitBezierAtNearest: the split the
// editing code wants where it cuts a curve at the point nearest Q.
void splitBezierAtClosest(const double* p, double qx, double qy, double* out);
// Squared distance from Q to the curve itself (not to the chords of its flat pieces), to well
// within a unit. HUGE_VAL when a value is not finite.
double distSqToBezier(const double* p, double qx, double qy);
// Where a point at an end of the curve takes its direction: from the curve, or from the control
// polygon's end leg unless that control point lies very close to the end.
enum class EndDirection : bool { FromCurve, FromControlPolygon };
// Unit tangent at the curve point near Q.
void bezierTangentAt(const double* p, double qx, double qy, double* dx, double* dy,
                     EndDirection ends);
// Turns the unit direction by angle (radians, angles growing clockwise with y up).
void rotateDirection(double* dx, double* dy, double angle);
