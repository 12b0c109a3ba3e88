/*
 * Plane geometry for outlines in doubles: angles and arcs, a convex hull, a circle through a
 * curve, ray crossing counts, and curves running parallel to a cubic at a given width. The offset
 * functions build on one another: the outermost finds the start, the next finds the end, and the
 * innermost fits the two control points and judges the fit. That judgement comes back as a return
 * value plus a flag, and the caller must read both. Ray counting halves the cubic until each piece
 * passes as its chord, then leaves the piece to the straight-line test. The option flags are the
 * one state kept between calls, made on first use.
 */
#include "geometry/geometry_helpers.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "geometry/bezier_segment.h"
#include "geometry/geo_predicates.h"

namespace {

// Bounds the halving both in the ray recursion and in the search for the first flat piece, so that
// input which never tests as flat (NaN coordinates, for instance) still ends.
constexpr int kCrossingMaxDepth = 80;

// Orientation class of R against the chord P->Q, used to see whether an offset midpoint stays
// on the side of its chord that the source midpoint is on.
int chordClass(double px, double py, double qx, double qy, double rx, double ry) {
    // The cross product decides first; its sign gives the side. The codes differ from those of
    // turnSide: the sides have opposite signs, and 2 and 0 change places on the chord's line. Only
    // compare results of this function with each other.
    const double cr = (qx - px) * (ry - py) - (qy - py) * (rx - px);
    if (cr > 1e-7)
        return 1;
    if (cr < -1e-7)
        return -1;
    // R is on the chord's line here, so a negative product on either axis puts it behind P.
    if ((qx - px) * (rx - px) < 0 || (qy - py) * (ry - py) < 0)
        return -2;
    const double q2 = (qx - px) * (qx - px) + (qy - py) * (qy - py);
    const double r2 = (rx - px) * (rx - px) + (ry - py) * (ry - py);
    // 2 means R is nearer to P than Q is; 0 means it is at Q's distance or beyond, which is also
    // the answer when P, Q and R are one point.
    return q2 > r2 ? 2 : 0;
}

// What a curve whose control polygon lies wholly on one side of px adds to the crossings'
// parity (see rayCrossings), or -1 when it must be halved to tell.
int parityTold(const double* q, double px, double py) {
    // The ray runs from the point towards smaller x, so a polygon at or right of px cannot meet
    // it.
    if (std::min({q[0], q[2], q[4], q[6]}) >= px)
        return 0;
    if (std::max({q[0], q[2], q[4], q[6]}) < px && q[1] != py && q[7] != py)
        return (q[1] < py) != (q[7] < py) ? 1 : 0;
    // Either the polygon has x values on both sides of px, or an end lies exactly at the ray's
    // height, where comparing the ends' sides would mislead.
    return -1;
}

// With parityOnly, a half whose control polygon lies wholly on one side of px is not halved
// further: right of it (x >= px) every piece it would be cut into adds nothing and none holds
// the point; left of it (x < px) every piece that passes the ray's height adds one and none
// holds the point, so when neither end lies on the ray the half adds one just when its ends lie
// on opposite sides (the halving's points are pulled off the ray, and averages of coordinates
// stay within their range). The count then differs from the full one by an even number.
template <bool parityOnly>
int rayCrossings(const double* p, double px, double py, double tol, bool* on, int depth) {
    if (depth >= kCrossingMaxDepth || isCubicFlatByPairs(p))
        return lineRayCrossing(p[0], p[1], p[6], p[7], px, py, tol, on);
    *on = false;
    BezierHalves h = halvedBezier(p);
    // The straight-line test counts nothing for an end exactly at py, so a joint there could lose
    // a crossing from both halves. The joint moves away from py, and in both halves alike so that
    // no gap opens: with py = 10, a joint at 10 goes to 9.998 and one at 10.0005 to 10.0025.
    if (std::fabs(h.l[7] - py) <= 0.001) {
        const double my = py >= h.l[7] ? h.l[7] - 0.002 : h.l[7] + 0.002;
        h.l[7] = my;
        h.r[1] = my;
    }
    int count = 0;
    // The curve stays within the range of its control points, so a half whose y range does not
    // strictly contain py has no crossing and is dropped.
    auto spans = [py](const double* q) {
        const double lo = std::min({q[1], q[3], q[5], q[7]});
        const double hi = std::max({q[1], q[3], q[5], q[7]});
        return py > lo && py < hi;
    };
    // -1 when the half must be halved further, else what it adds.
    auto told = [px, py](const double* q) { return parityOnly ? parityTold(q, px, py) : -1; };
    if (spans(h.l)) {
        const int t = told(h.l);
        if (t >= 0) {
            count = t;
        } else {
            // Once the point is found to lie on the curve the count no longer matters, and going
            // on to the right half would overwrite the flag.
            count = rayCrossings<parityOnly>(h.l, px, py, tol, on, depth + 1);
            if (*on)
                return count;
        }
    }
    if (spans(h.r)) {
        const int t = told(h.r);
        count += t >= 0 ? t : rayCrossings<parityOnly>(h.r, px, py, tol, on, depth + 1);
    }
    return count;
}

GeometryOptions* gOptions = nullptr;

} // namespace

// Angle in radians, with y negated so that it grows as the direction turns towards smaller y. For
// dy = 0 and dx < 0, atan2 gets a negative zero and gives minus half a turn, which the wrap below
// turns into plus half a turn.
double directionAngle(double dx, double dy) {
    double a = std::atan2(-dy, dx);
    if (a < 0)
        a += kFullTurn;
    return a;
}

double segmentAngle(double x1, double y1, double x2, double y2) {
    double a = std::atan2(-(y2 - y1), x2 - x1);
    if (a < 0)
        a += kFullTurn;
    // A tiny negative angle plus a full turn can round to the full turn itself; this folds it to
    // 0, so the result stays below kFullTurn.
    if (a >= kFullTurn)
        a -= kFullTurn;
    return a;
}

// Both angles are expected in the range from 0 up to a full turn and t between 0 and 1, so one
// correction by a turn is enough. In degrees, forwards from 350 to 10 has span -340 + 360 = 20,
// and t = 0.5 gives 360, folded to 0. Equal angles give a span of 0, not a whole turn.
double interpolateAngle(double a0, double a1, SweepSense sense, double t) {
    if (sense == SweepSense::Backwards) {
        double span = a0 - a1;
        if (a0 < a1)
            span += kFullTurn;
        double a = a0 - t * span;
        if (a < 0)
            a += kFullTurn;
        return a;
    }
    double span = a1 - a0;
    if (a1 < a0)
        span += kFullTurn;
    double a = a0 + t * span;
    if (a >= kFullTurn)
        a -= kFullTurn;
    return a;
}

// Works in quarter-turn sectors centred on the axes, shifting by a quarter turn where needed so
// that the tangent stays within about -1 to 1 and never nears its poles. The angle must lie
// between 0 and a full turn, since the sector is chosen by plain comparison. An angle of a quarter
// turn and distance 10 gives t near 0, s = 10, hence (x, y - 10). The sign of the distance is
// ignored.
void pointAtAngle(double angle, double x, double y, double distance, double* ox, double* oy) {
    const double ad = std::fabs(distance);
    double dx, dy;
    if (angle <= M_PI / 4 || angle >= 7 * M_PI / 4) {
        const double t = std::tan(angle);
        dx = ad / std::sqrt(1 + t * t);
        dy = -dx * t;
    } else if (angle <= 3 * M_PI / 4) {
        const double t = std::tan(angle + M_PI / 2);
        const double s = ad / std::sqrt(1 + t * t);
        dy = -s;
        dx = -t * s;
    } else if (angle <= 5 * M_PI / 4) {
        const double t = std::tan(angle);
        const double s = ad / std::sqrt(1 + t * t);
        dx = -s;
        dy = s * t;
    } else {
        const double t = std::tan(angle + M_PI / 2);
        const double s = ad / std::sqrt(1 + t * t);
        dy = s;
        dx = t * s;
    }
    *ox = x + dx;
    *oy = y + dy;
}

void arcPointAt(double sx, double sy, double ex, double ey, double cx, double cy, double r,
                double t, double* ox, double* oy) {
    // The sign of r chooses only the sweep sense. S and E supply only their angles about the
    // centre, so t = 0 gives S itself only if S is at distance |r| from it.
    const double a0 = segmentAngle(cx, cy, sx, sy);
    const double a1 = segmentAngle(cx, cy, ex, ey);
    pointAtAngle(interpolateAngle(a0, a1, r < 0 ? SweepSense::Backwards : SweepSense::Forwards, t),
                 cx, cy, r, ox, oy);
}

// Each centre is the chord's midpoint moved across the chord by h, one to each side. For (0, 0),
// (6, 0) and r = 5, h = sqrt(25 - 9) = 4, giving (3, -4) and (3, 4).
void circleCentres(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t r, double* cx1,
                   double* cy1, double* cx2, double* cy2) {
    const double dx = static_cast<double>(x2) - x1, dy = static_cast<double>(y2) - y1;
    const double d2 = dx * dx + dy * dy;
    const double d = std::sqrt(d2);
    const double mx = (static_cast<double>(x1) + x2) / 2, my = (static_cast<double>(y1) + y2) / 2;
    const double rr = static_cast<double>(r);
    // A radius shorter than half the chord would make the root's argument negative; clamped to 0,
    // it puts both centres on the midpoint.
    const double h = std::sqrt(std::max(0.0, rr * rr - d2 / 4));
    const double k = d > 0 ? h / d : 0;
    *cx1 = mx + dy * k;
    *cy1 = my - dx * k;
    *cx2 = mx - dy * k;
    *cy2 = my + dx * k;
}

// Wraps the hull point by point, reordering the arrays in place; the hull is the first entries, as
// many as the result says. Both arrays need room for n + 1 values, because entry n is written.
int convexHull(int32_t* xs, int32_t* ys, int n) {
    if (n < 1)
        return 0;
    int start = 0;
    for (int i = 1; i < n; ++i)
        if (ys[i] < ys[start] || (ys[i] == ys[start] && xs[i] > xs[start]))
            start = i;
    // A copy of the start point sits past the end: the start itself is swapped to the front and no
    // longer searched, so choosing entry n is how the walk learns that the hull has closed.
    xs[n] = xs[start];
    ys[n] = ys[start];
    double prev = 0;
    int placed = 0;
    int choice = start;
    for (;;) {
        std::swap(xs[choice], xs[placed]);
        std::swap(ys[choice], ys[placed]);
        ++placed;
        if (placed >= n)
            break;
        const int64_t ox = xs[placed - 1], oy = ys[placed - 1];
        double best = 360;
        double bestDist = -1;
        choice = n;
        for (int j = placed; j <= n; ++j) {
            const double dx = static_cast<double>(xs[j] - ox);
            const double dy = static_cast<double>(ys[j] - oy);
            const double sum = std::fabs(dx) + std::fabs(dy);
            const double q = sum > 0 ? dy / sum : 0;
            const double a = (dx < 0 ? 2 - q : (dy < 0 ? q + 4 : q)) * 90;
            // Hull edges turn one way only, so each must have a larger angle than the last.
            // Duplicates of the current start point give 0 and drop out here too.
            if (!(a > prev))
                continue;
            const double dist = dx * dx + dy * dy;
            // Of points in the same direction the farthest wins, which passes over points in the
            // middle of a hull edge.
            if (a < best || (a == best && dist > bestDist)) {
                best = a;
                bestDist = dist;
                choice = j;
            }
        }
        if (choice == n)
            break;
        prev = best;
    }
    return placed;
}

// Fits the circle through the curve's two ends and its point at t = 0.5. The radius carries the
// side of the chord that the middle lies on; a radius of 0 means no circle was fitted. Ends (0, 0)
// and (100, 0) with middle (50, 50) give centre (50, 0) and radius 50.
void bezierArcFit(double x0, double y0, double x1, double y1, double x2, double y2, double x3,
                  double y3, double* cx, double* cy, double* r, double factor, double tol) {
    *cx = 0;
    *cy = 0;
    *r = 0;
    if (isBezierFlat(x0, y0, x1, y1, x2, y2, x3, y3, factor, tol))
        return;
    const double mx = (x0 + 3 * x1 + 3 * x2 + x3) / 8;
    const double my = (y0 + 3 * y1 + 3 * y2 + y3) / 8;
    const double k = (x3 - x0) * (my - y0) - (y3 - y0) * (mx - x0);
    double sign;
    if (k > 1e-7)
        sign = 1;
    else if (k < -1e-7)
        sign = -1;
    else
        return;
    // Equal distance from the centre to P0 and P3, and to P0 and the middle, gives two linear
    // equations; the squares of the centre's coordinates cancel. Their determinant is four times
    // k.
    const double a1 = 2 * (x3 - x0), b1 = 2 * (y3 - y0);
    const double c1 = x3 * x3 - x0 * x0 + y3 * y3 - y0 * y0;
    const double a2 = 2 * (mx - x0), b2 = 2 * (my - y0);
    const double c2 = mx * mx - x0 * x0 + my * my - y0 * y0;
    const double det = a1 * b2 - a2 * b1;
    if (det == 0)
        return;
    const double ccy = (a1 * c2 - a2 * c1) / det;
    // When the middle is straight above or below P0, a2 is near zero, so x comes from the first
    // equation instead.
    const double ccx = std::fabs(mx - x0) > 1e-7 ? (c2 - b2 * ccy) / a2 : (c1 - b1 * ccy) / a1;
    if (!std::isfinite(ccx) || !std::isfinite(ccy))
        return;
    *cx = ccx;
    *cy = ccy;
    *r = sign * std::hypot(ccx - x0, ccy - y0);
}

void unitDirection(double ax, double ay, double bx, double by, double* dx, double* dy) {
    const double len = std::hypot(bx - ax, by - ay);
    // A segment without length gets the direction (1, 0), so callers always have a unit vector to
    // offset across.
    if (len < 1e-7) {
        *dx = 1;
        *dy = 0;
        return;
    }
    *dx = (bx - ax) / len;
    *dy = (by - ay) / len;
}

void offsetAcross(double x, double y, double ux, double uy, double distance, bool side, double* ox,
                  double* oy) {
    // For direction (1, 0) and distance 10, side true gives (x, y - 10) and false (x, y + 10).
    if (side) {
        *ox = x + uy * distance;
        *oy = y - ux * distance;
    } else {
        *ox = x - uy * distance;
        *oy = y + ux * distance;
    }
}

// The width is measured across the direction: a horizontal run uses widthY, a vertical one widthX,
// and others blend by the squared cosine. Widths 10 and 20 at a squared cosine of 0.5 give 15.
double directionalWidth(double widthX, double widthY, double cosine, double sine) {
    (void)sine;
    return widthX == widthY ? widthX : widthX + (widthY - widthX) * cosine * cosine;
}

// Finds the control points that keep the given end tangents and carry the curve through the offset
// middle. Here the middle is moved across the chord S to E, whereas offsetBezierSegment moves it
// across the curve's own tangent.
void offsetBezierControls(double sx, double sy, double stx, double sty, double ex, double ey,
                          double etx, double ety, double mx, double my, double widthX,
                          double widthY, OffsetSide toSide, double* p1x, double* p1y, double* p2x,
                          double* p2y) {
    const bool side = toSide == OffsetSide::Right;
    double c, s;
    unitDirection(sx, sy, ex, ey, &c, &s);
    const double w = directionalWidth(widthX, widthY, c, s);
    double omx, omy;
    offsetAcross(mx, my, c, s, w, side, &omx, &omy);
    // A cubic's middle is (S + 3 P1 + 3 P2 + E) / 8, so requiring it to be the offset middle fixes
    // the sum P1 + P2.
    const double sumX = (8 * omx - sx - ex) / 3;
    const double sumY = (8 * omy - sy - ey) / 3;
    const double tx0 = (sx + 1000 * stx) - sx, ty0 = (sy + 1000 * sty) - sy;
    const double tx3 = (ex + 1000 * etx) - ex, ty3 = (ey + 1000 * ety) - ey;
    *p1x = sx;
    *p1y = sy;
    *p2x = ex;
    *p2y = ey;
    const bool h0 = std::fabs(ty0) < 1e-7, h3 = std::fabs(ty3) < 1e-7;
    // With both tangents horizontal, as with equal slopes further down, there is no single
    // solution; the controls stay on the ends, which describes the chord.
    if (h0 && h3)
        return;
    if (h0) {
        // A horizontal start tangent has no finite dx / dy, but it fixes P1's y at sy; P2 then
        // follows from the sum and the end slope.
        const double f = tx3 / ty3;
        const double y1 = sy, y2 = sumY - y1;
        const double x2 = (y2 - ey) * f + ex;
        *p1x = sumX - x2;
        *p1y = y1;
        *p2x = x2;
        *p2y = y2;
        return;
    }
    const double d = tx0 / ty0;
    if (h3) {
        const double y2 = ey, y1 = sumY - y2;
        const double x1 = (y1 - sy) * d + sx;
        *p1x = x1;
        *p1y = y1;
        *p2x = sumX - x1;
        *p2y = y2;
        return;
    }
    const double f = tx3 / ty3;
    if (std::fabs(d - f) <= 1e-7)
        return;
    // From x1 = (y1 - sy) d + sx and x2 = (y2 - ey) f + ex, with both sums known, putting sumY -
    // y2 for y1 leaves one equation in y2.
    const double y2 = ((sumY - sy) * d + sx - ey * f + ex - sumX) / (d - f);
    const double y1 = sumY - y2;
    const double x1 = (y1 - sy) * d + sx;
    *p1x = x1;
    *p1y = y1;
    *p2x = sumX - x1;
    *p2y = y2;
}

// Keeps the first half again and again until it is flat and returns that piece's end: a point on
// the curve near P0 that shows its starting direction, or P3 when the whole is flat.
void firstFlatPoint(double x0, double y0, double x1, double y1, double x2, double y2, double x3,
                    double y3, double* ox, double* oy) {
    double p[8] = {x0, y0, x1, y1, x2, y2, x3, y3};
    for (int depth = 0; depth < kCrossingMaxDepth; ++depth) {
        if (isCubicFlat(p))
            break;
        const BezierHalves h = halvedBezier(p);
        std::copy(h.l, h.l + 8, p);
    }
    *ox = p[6];
    *oy = p[7];
}

int bezierRayCrossings(double x0, double y0, double x1, double y1, double x2, double y2, double x3,
                       double y3, double px, double py, double tol, bool* on) {
    const double p[8] = {x0, y0, x1, y1, x2, y2, x3, y3};
    *on = false;
    return rayCrossings<false>(p, px, py, tol, on, 0);
}

int bezierRayCrossingParity(const double* p, double px, double py, double tol, bool* on) {
    *on = false;
    const int told = parityTold(p, px, py);
    return told >= 0 ? told : rayCrossings<true>(p, px, py, tol, on, 0) & 1;
}

int lineRayCrossing(double ax, double ay, double bx, double by, double px, double py, double tol,
                    bool* on) {
    *on = false;
    // Strict on both ends: a segment that only touches the ray's height, or is horizontal, adds
    // nothing.
    if (!((py > ay && py < by) || (py > by && py < ay)))
        return 0;
    if (px > ax && px > bx)
        return 1;
    if (!(px > ax) && !(px > bx))
        return 0;
    // Reached only when px is past one end and not the other. The sign of k, read with the
    // segment's direction, tells the side: A (0, 10), B (10, 0) and P (8, 5) give k = -50 + 80 =
    // 30 with ay > by, so 1. The tolerance applies to k, a doubled triangle area, not to a
    // distance.
    const double k = (py - ay) * bx + (by - py) * ax + (ay - by) * px;
    if (std::fabs(k) < tol) {
        *on = true;
        return 0;
    }
    return (ay > by) == (k > 0) ? 1 : 0;
}

// Returns 1 when the offset may be drawn as a straight line and 0 for a curve. A 0 with accepted
// false means the fit is unfit for use and the source piece should be halved; the outputs may
// already hold values then.
int offsetBezierSegment(double x0, double y0, double x1, double y1, double x2, double y2, double x3,
                        double y3, double sx, double sy, double ex, double ey, double widthX,
                        double widthY, OffsetSide toSide, double* p1x, double* p1y, double* p2x,
                        double* p2y, double* mx, double* my, bool* accepted, double factor,
                        double tol) {
    const bool side = toSide == OffsetSide::Right;
    *p1x = sx;
    *p1y = sy;
    *p2x = ex;
    *p2y = ey;
    *mx = (sx + ex) / 2;
    *my = (sy + ey) / 2;
    *accepted = true;
    if ((std::fabs(sx - ex) <= tol && std::fabs(sy - ey) <= tol) ||
        isBezierFlat(x0, y0, x1, y1, x2, y2, x3, y3, factor, tol))
        return 1;
    const double q[8] = {x0, y0, x1, y1, x2, y2, x3, y3};
    const BezierHalves h = halvedBezier(q);
    const double cmx = h.l[6], cmy = h.l[7];
    double c, s;
    // The two inner points beside the halving point lie on the curve's tangent there, so they give
    // the direction to offset across.
    unitDirection(h.l[4], h.l[5], h.r[2], h.r[3], &c, &s);
    const double w = directionalWidth(widthX, widthY, c, s);
    offsetAcross(cmx, cmy, c, s, w, side, mx, my);
    if (chordClass(x0, y0, x3, y3, cmx, cmy) != chordClass(sx, sy, ex, ey, *mx, *my)) {
        *accepted = false;
        return 0;
    }
    double tx0 = x1 - x0, ty0 = y1 - y0;
    // A control point on its end gives no direction, so the tangent is taken towards the other
    // control point.
    if (std::fabs(x1 - x0) <= 0.01 && std::fabs(y1 - y0) <= 0.01) {
        tx0 = x2 - x0;
        ty0 = y2 - y0;
    }
    double tx3 = x3 - x2, ty3 = y3 - y2;
    if (std::fabs(x3 - x2) <= 0.01 && std::fabs(y3 - y2) <= 0.01) {
        tx3 = x3 - x1;
        ty3 = y3 - y1;
    }
    const double sumX = (8 * *mx - sx - ex) / 3;
    const double sumY = (8 * *my - sy - ey) / 3;
    const bool h0 = std::fabs(ty0) < 1e-7, h3 = std::fabs(ty3) < 1e-7;
    // Parallel end tangents (an arch whose ends point in opposite directions, or an S) leave
    // no control points on them through the offset midpoint; the piece is not flat, so its
    // chord would be wrong: halve it, the halves have tangents that meet.
    const bool parallel = (h0 && h3) || (!h0 && !h3 && tx0 / ty0 == tx3 / ty3);
    if (parallel) {
        *accepted = false;
        return 0;
    }
    int result = 0;
    if (h0) {
        const double f = tx3 / ty3;
        *p1y = sy;
        *p2y = sumY - sy;
        *p2x = (*p2y - ey) * f + ex;
        *p1x = sumX - *p2x;
    } else if (h3) {
        const double d = tx0 / ty0;
        *p2y = ey;
        *p1y = sumY - ey;
        *p1x = (*p1y - sy) * d + sx;
        *p2x = sumX - *p1x;
    } else {
        const double d = tx0 / ty0, f = tx3 / ty3;
        *p2y = ((sumY - sy) * d + sx - ey * f + ex - sumX) / (d - f);
        *p1y = sumY - *p2y;
        *p1x = (*p1y - sy) * d + sx;
        *p2x = sumX - *p1x;
    }
    // Nearly parallel tangents can still divide by almost nothing; one infinity or NaN among the
    // four makes the sum non-finite, so one test covers them.
    if (result == 0 && !std::isfinite(*p1x + *p1y + *p2x + *p2y)) {
        *accepted = false;
        return 0;
    }
    if (result == 0) {
        if (isBezierFlat(sx, sy, *p1x, *p1y, *p2x, *p2y, ex, ey, 11, 40)) {
            result = 1;
        } else if (!isBezierSimple(roundToInt(sx), roundToInt(sy), roundToInt(*p1x),
                                   roundToInt(*p1y), roundToInt(*p2x), roundToInt(*p2y),
                                   roundToInt(ex), roundToInt(ey), 1)) {
            *accepted = false;
            return 0;
        }
    }
    *accepted = true;
    if (result == 1)
        return 1;
    const double a = std::hypot(sx - *mx, sy - *my);
    const double b = std::hypot(ex - *mx, ey - *my);
    const double quarter = (widthX + widthY) / 4;
    // The middle must split the offset evenly enough: its distances to the ends within a factor of
    // two, or both small against the widths. With widths of 40 the bound is 20, so distances 5 and
    // 18 pass, while 30 and 70 do not.
    if (!((b / 2 <= a && a <= 2 * b) || (a <= quarter && b <= quarter)))
        *accepted = false;
    return 0;
}

namespace {

void offsetEnd(double ax, double ay, double bx, double by, double px, double py, double widthX,
               double widthY, bool side, double* ox, double* oy) {
    double c, s;
    unitDirection(ax, ay, bx, by, &c, &s);
    offsetAcross(px, py, c, s, directionalWidth(widthX, widthY, c, s), side, ox, oy);
}

void endTangentBase(double x1, double y1, double x2, double y2, double x3, double y3, double* bx,
                    double* by) {
    // A control point within one unit of the end is too close to give a steady direction, so the
    // farther one is used.
    if (std::fabs(x2 - x3) <= 1 && std::fabs(y2 - y3) <= 1) {
        *bx = x1;
        *by = y1;
    } else {
        *bx = x2;
        *by = y2;
    }
}

} // namespace

// The start is taken from the caller as it stands, so a piece can begin exactly where the one
// before ended; only the end is computed.
int offsetBezierSegmentFrom(double x0, double y0, double x1, double y1, double x2, double y2,
                            double x3, double y3, double sx, double sy, double widthX,
                            double widthY, OffsetSide toSide, double* p1x, double* p1y, double* p2x,
                            double* p2y, double* ex, double* ey, double* mx, double* my,
                            bool* accepted, double factor, double tol) {
    const bool side = toSide == OffsetSide::Right;
    double bx, by;
    endTangentBase(x1, y1, x2, y2, x3, y3, &bx, &by);
    offsetEnd(bx, by, x3, y3, x3, y3, widthX, widthY, side, ex, ey);
    return offsetBezierSegment(x0, y0, x1, y1, x2, y2, x3, y3, sx, sy, *ex, *ey, widthX, widthY,
                               toSide, p1x, p1y, p2x, p2y, mx, my, accepted, factor, tol);
}

int offsetBezierSegmentWhole(double x0, double y0, double x1, double y1, double x2, double y2,
                             double x3, double y3, double widthX, double widthY, OffsetSide toSide,
                             double* sx, double* sy, double* p1x, double* p1y, double* p2x,
                             double* p2y, double* ex, double* ey, double* mx, double* my,
                             bool* accepted, double factor, double tol) {
    const bool side = toSide == OffsetSide::Right;
    double ax = x1, ay = y1;
    if (std::fabs(x1 - x0) <= 1 && std::fabs(y1 - y0) <= 1) {
        ax = x2;
        ay = y2;
    }
    offsetEnd(x0, y0, ax, ay, x0, y0, widthX, widthY, side, sx, sy);
    return offsetBezierSegmentFrom(x0, y0, x1, y1, x2, y2, x3, y3, *sx, *sy, widthX, widthY, toSide,
                                   p1x, p1y, p2x, p2y, ex, ey, mx, my, accepted, factor, tol);
}

// Null here means the options already exist, not that making them failed; only the call that
// creates them gets the pointer.
GeometryOptions* initGeometryOptions() {
    if (gOptions)
        return nullptr;
    gOptions = new GeometryOptions{{1, 0, 1, 0, 1}};
    return gOptions;
}

// Pointers handed out earlier are dead after this. A later question to geometryOption makes the
// options anew with their defaults.
void releaseGeometryOptions() {
    delete gOptions;
    gOptions = nullptr;
}

// Options are numbered from 1 to 5, and other numbers answer false. By default 1, 3 and 5 are on.
bool geometryOption(int n) {
    if (!gOptions)
        initGeometryOptions();
    if (n < 1 || n > 5)
        return false;
    return gOptions->flags[n - 1] != 0;
}
