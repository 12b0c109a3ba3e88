/*
 * Finds where two contour pieces, each a straight segment or an arc, meet: up to two points, each
 * with a kind. A meeting routine clears its outputs, relates the whole lines or circles behind the
 * pieces, and keeps the points that fall within both pieces' boxes. Kind 0 is no point, 1 a
 * crossing or single meeting, 2 a touch, and 3 or 4 the ends of a shared stretch run in opposite
 * or the same direction. The second slot can be filled while the first is empty, so both kinds
 * must be read. An arc with a negative radius runs counter-clockwise.
 */
#include "geometry/segment_meet.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "geometry/geo_predicates.h"
#include "geometry/kernel_helpers.h"
#include "geometry/lc_path.h"

namespace {

struct SpanBox {
    double xmin, ymin, xmax, ymax;
};

// Starts from the box of the two ends and adds the circle's extreme on an axis where the ends lie
// strictly on either side of the centre; the sign of r tells which of the two extremes the arc
// passes. This holds for arcs of at most half a circle. From (-3, -4) to (3, -4) about (0, 0) with
// r = -5 the arc runs through the bottom, so ymin becomes -5 and ymax stays -4.
SpanBox arcBox(double sx, double sy, double ex, double ey, double cx, double cy, double r) {
    SpanBox b{std::min(sx, ex), std::min(sy, ey), std::max(sx, ex), std::max(sy, ey)};
    if (sx < cx && cx < ex) {
        if (r < 0)
            b.ymin = std::min(b.ymin, cy + r);
        else
            b.ymax = std::max(b.ymax, cy + r);
    }
    if (ex < cx && cx < sx) {
        if (r > 0)
            b.ymin = std::min(b.ymin, cy - r);
        else
            b.ymax = std::max(b.ymax, cy - r);
    }
    if (sy < cy && cy < ey) {
        if (r < 0)
            b.xmax = std::max(b.xmax, cx - r);
        else
            b.xmin = std::min(b.xmin, cx - r);
    }
    if (ey < cy && cy < sy) {
        if (r > 0)
            b.xmax = std::max(b.xmax, cx + r);
        else
            b.xmin = std::min(b.xmin, cx + r);
    }
    return b;
}

bool inBox(const SpanBox& b, double px, double py, double tol) {
    return px >= b.xmin - tol && px <= b.xmax + tol && py >= b.ymin - tol && py <= b.ymax + tol;
}

// Compares per axis, so points up to e apart in both x and y still coincide.
bool coincide(double ax, double ay, double bx, double by, double e) {
    return std::fabs(ax - bx) <= e && std::fabs(ay - by) <= e;
}

double manhattan(double ax, double ay, double bx, double by) {
    return std::fabs(ax - bx) + std::fabs(ay - by);
}

// Called first by each meeting routine, so that a plain return afterwards reports no meeting.
void clear(double* x1, double* y1, int* k1, double* x2, double* y2, int* k2) {
    *x1 = *y1 = *x2 = *y2 = 0;
    *k1 = *k2 = 0;
}

// Two candidate points of a crossing pair: ends that coincide take the nearer point's place,
// the rest must lie on both figures; two found points within tol make one touch.
struct Pair {
    double x[2], y[2];
    int k[2] = {0, 0};

    // Both candidates must be computed before this, as the nearer one is overwritten; a tie goes
    // to the first. The end's exact coordinates replace the rounded ones, and the kind of 1 keeps
    // classify from testing and dropping the point.
    void snapEnd(double ex, double ey) {
        const int i = manhattan(x[0], y[0], ex, ey) <= manhattan(x[1], y[1], ex, ey) ? 0 : 1;
        x[i] = ex;
        y[i] = ey;
        k[i] = 1;
    }
    template <typename Accept>
    void classify(Accept accept) {
        // Candidates come from the whole line or circle, so each one not snapped to an end has to
        // pass the caller's test of both pieces.
        for (int i = 0; i < 2; ++i)
            if (k[i] == 0 && accept(x[i], y[i]))
                k[i] = 1;
    }
    // Has to follow classify, since only accepted points may merge. With tol = 0.5, (10, 4) and
    // (10.4, 4) become one touch at (10.2, 4) in the first slot, and the second slot is emptied.
    void mergeTouch(double tol) {
        if (k[0] && k[1] && coincide(x[0], y[0], x[1], y[1], tol)) {
            x[0] = (x[0] + x[1]) / 2;
            y[0] = (y[0] + y[1]) / 2;
            k[0] = 2;
            k[1] = 0;
        }
    }
    void output(double* x1, double* y1, int* k1, double* x2, double* y2, int* k2) const {
        *x1 = x[0];
        *y1 = y[0];
        *k1 = k[0];
        *x2 = x[1];
        *y2 = y[1];
        *k2 = k[1];
    }
};

// The first piece's start or end (in that order) where it lies on an end of the second: a touch
// at a shared end point is taken there; false for none.
bool sharedEnd(double sx, double sy, double ex, double ey, double ax, double ay, double bx,
               double by, double* px, double* py) {
    for (const auto& [x, y] : {std::pair{sx, sy}, std::pair{ex, ey}})
        if (isNearPoint(x, y, ax, ay, 1e-7) || isNearPoint(x, y, bx, by, 1e-7)) {
            *px = x;
            *py = y;
            return true;
        }
    return false;
}

} // namespace

bool inSegmentBox(double ax, double ay, double bx, double by, double px, double py, double tol) {
    return px >= std::min(ax, bx) - tol && px <= std::max(ax, bx) + tol &&
           py >= std::min(ay, by) - tol && py <= std::max(ay, by) + tol;
}

// Meant for points already on the arc's circle, where the box tells the arc from the rest of the
// circle. A point off the circle can pass as well.
bool inArcBox(double sx, double sy, double ex, double ey, double cx, double cy, double r, double px,
              double py, double tol) {
    return inBox(arcBox(sx, sy, ex, ey, cx, cy, r), px, py, tol);
}

// Returns 0 when the circles do not meet, 1 when they cross, 2 when they touch, and 3 or 4 when
// they are the same circle run in opposite or equal directions. With radii 5 and 3, centres 8 or 2
// apart touch, 5 apart cross, and 9 or 1 apart do not meet.
int circleRelation(double c1x, double c1y, double r1, double c2x, double c2y, double r2,
                   double tol) {
    const double d = (c1x - c2x) * (c1x - c2x) + (c1y - c2y) * (c1y - c2y);
    const double a = std::fabs(r1), b = std::fabs(r2);
    // Must come first: for one and the same circle d and the difference of radii are both 0, and
    // the next test would report no meeting.
    if (d <= tol * tol && std::fabs(b - a) <= tol)
        return (r1 < 0) != (r2 < 0) ? 3 : 4;
    const double diff = std::fabs(b - a);
    if (d > (a + b + tol) * (a + b + tol) || d < (diff - tol) * (diff - tol))
        return 0;
    // The first half is a touch from inside, the second a touch from outside.
    if ((d >= (diff - tol) * (diff - tol) && d <= (diff + tol) * (diff + tol)) ||
        (d >= (a + b - tol) * (a + b - tol) && d <= (a + b + tol) * (a + b + tol)))
        return 2;
    return 1;
}

int lineCircleRelation(double cx, double cy, double r, double l1x, double l1y, double l2x,
                       double l2y, double tol) {
    const double d = distSqToLine(l1x, l1y, l2x, l2y, cx, cy);
    const double a = std::fabs(r);
    if (d < (a - tol) * (a - tol))
        return 1;
    if (d > (a + tol) * (a + tol))
        return 0;
    return 2;
}

int overlapDirection(double a1x, double a1y, double a2x, double a2y, double b1x, double b1y,
                     double b2x, double b2y) {
    // Only meaningful for pieces on one line. The axis along which the first piece is longer is
    // used, so that the sign does not hang on a difference near zero. From (0, 0) to (10, 0)
    // against (8, 0) to (2, 0) gives 10 and -6, hence 3.
    const bool alongX = std::fabs(a2x - a1x) > std::fabs(a2y - a1y);
    const double da = alongX ? a2x - a1x : a2y - a1y;
    const double db = alongX ? b2x - b1x : b2y - b1y;
    return (da >= 0) != (db >= 0) ? 3 : 4;
}

void meetLineLine(double a1x, double a1y, double a2x, double a2y, double b1x, double b1y,
                  double b2x, double b2y, double* x1, double* y1, int* k1, double* x2, double* y2,
                  int* k2, double tol) {
    clear(x1, y1, k1, x2, y2, k2);
    double px = 0, py = 0;
    const int res = lineLineIntersection(a1x, a1y, a2x, a2y, b1x, b1y, b2x, b2y, &px, &py, tol);
    if (res == 1) {
        // A shared end is taken before the computed point, so that the result carries the first
        // piece's own coordinates without rounding.
        if (coincide(a1x, a1y, b1x, b1y, 1e-7) || coincide(a1x, a1y, b2x, b2y, 1e-7)) {
            *x1 = a1x;
            *y1 = a1y;
            *k1 = 1;
        } else if (coincide(a2x, a2y, b1x, b1y, 1e-7) || coincide(a2x, a2y, b2x, b2y, 1e-7)) {
            *x1 = a2x;
            *y1 = a2y;
            *k1 = 1;
        } else if (inSegmentBox(a1x, a1y, a2x, a2y, px, py, tol) &&
                   inSegmentBox(b1x, b1y, b2x, b2y, px, py, tol)) {
            *x1 = px;
            *y1 = py;
            *k1 = 1;
        }
        return;
    }
    // Only 4, both pieces on one line, goes on to the search for a shared stretch.
    if (res != 4)
        return;
    double fx[2], fy[2];
    int found = 0;
    // The ends of a shared stretch are ends of the pieces that lie within the other piece. For (0,
    // 0) to (10, 0) and (5, 0) to (20, 0) the first piece gives (10, 0) and the second (5, 0),
    // both of kind 4. The points come in the order found, not sorted along either piece.
    auto add = [&](double x, double y) {
        if (found < 2) {
            fx[found] = x;
            fy[found] = y;
            ++found;
        }
    };
    if (inSegmentBox(b1x, b1y, b2x, b2y, a1x, a1y, tol))
        add(a1x, a1y);
    if (inSegmentBox(b1x, b1y, b2x, b2y, a2x, a2y, tol))
        add(a2x, a2y);
    for (const auto& b : {std::pair{b1x, b1y}, std::pair{b2x, b2y}}) {
        if (found >= 2 || !inSegmentBox(a1x, a1y, a2x, a2y, b.first, b.second, tol))
            continue;
        // Where the pieces only join end to end, the second piece's end repeats the point already
        // found. Skipping it leaves one point of kind 1 rather than a shared stretch of no length.
        if (found == 1 && coincide(b.first, b.second, fx[0], fy[0], 0.01))
            continue;
        add(b.first, b.second);
    }
    if (found == 0)
        return;
    *x1 = fx[0];
    *y1 = fy[0];
    if (found == 1) {
        *k1 = 1;
        return;
    }
    *x2 = fx[1];
    *y2 = fy[1];
    *k1 = *k2 = overlapDirection(a1x, a1y, a2x, a2y, b1x, b1y, b2x, b2y);
}

void meetArcLine(double sx, double sy, double ex, double ey, double cx, double cy, double r,
                 double l1x, double l1y, double l2x, double l2y, double* x1, double* y1, int* k1,
                 double* x2, double* y2, int* k2, double tol) {
    clear(x1, y1, k1, x2, y2, k2);
    // A disc is convex, so a segment with both ends inside it never reaches the circle.
    if (insideCircle(cx, cy, r, l1x, l1y, tol) && insideCircle(cx, cy, r, l2x, l2y, tol))
        return;
    const int rel = lineCircleRelation(cx, cy, r, l1x, l1y, l2x, l2y, 1e-7);
    if (rel == 1) {
        Pair p;
        lineCircleIntersection(cx, cy, std::fabs(r), l1x, l1y, l2x, l2y, &p.x[0], &p.y[0], &p.x[1],
                               &p.y[1]);
        // Snapping comes before classify, so that an end common to arc and line is kept whatever
        // rounding does to the computed point.
        if (coincide(sx, sy, l1x, l1y, 1e-7) || coincide(sx, sy, l2x, l2y, 1e-7))
            p.snapEnd(sx, sy);
        if (coincide(ex, ey, l1x, l1y, 1e-7) || coincide(ex, ey, l2x, l2y, 1e-7))
            p.snapEnd(ex, ey);
        // For a circle of radius 5 about (0, 0) and a segment from (3, 0) to (3, 10) the
        // candidates are (3, 4) and (3, -4); the second falls outside the segment's box and keeps
        // kind 0.
        p.classify([&](double x, double y) {
            return inSegmentBox(l1x, l1y, l2x, l2y, x, y, tol) &&
                   inArcBox(sx, sy, ex, ey, cx, cy, r, x, y, tol);
        });
        p.mergeTouch(tol);
        p.output(x1, y1, k1, x2, y2, k2);
    } else if (rel == 2) {
        double px, py;
        // The tangent point is computed only if no end is shared; a shared end needs no box test,
        // as it belongs to both pieces.
        if (!sharedEnd(sx, sy, ex, ey, l1x, l1y, l2x, l2y, &px, &py)) {
            tangentPoint(cx, cy, std::fabs(r), l1x, l1y, l2x, l2y, &px, &py);
            if (!inSegmentBox(l1x, l1y, l2x, l2y, px, py, tol) ||
                !inArcBox(sx, sy, ex, ey, cx, cy, r, px, py, tol))
                return;
        }
        *x1 = px;
        *y1 = py;
        *k1 = 2;
    }
}

void meetArcArc(double sax, double say, double eax, double eay, double cax, double cay, double ra,
                double sbx, double sby, double ebx, double eby, double cbx, double cby, double rb,
                double* x1, double* y1, int* k1, double* x2, double* y2, int* k2, double tol) {
    clear(x1, y1, k1, x2, y2, k2);
    const SpanBox a = arcBox(sax, say, eax, eay, cax, cay, ra);
    const SpanBox b = arcBox(sbx, sby, ebx, eby, cbx, cby, rb);
    // A cheap way out: arcs whose boxes lie more than tol apart cannot meet.
    if (a.xmin > b.xmax + tol || a.xmax < b.xmin - tol || a.ymin > b.ymax + tol ||
        a.ymax < b.ymin - tol)
        return;
    auto onA = [&](double x, double y) {
        return inArcBox(sax, say, eax, eay, cax, cay, ra, x, y, tol);
    };
    auto onB = [&](double x, double y) {
        return inArcBox(sbx, sby, ebx, eby, cbx, cby, rb, x, y, tol);
    };
    const int rel = circleRelation(cax, cay, ra, cbx, cby, rb, 1e-7);
    if (rel == 1) {
        // If all four corners of an arc's box are inside the other circle, so is the whole box,
        // and the arc within it cannot reach that circle.
        auto cornersInside = [tol](const SpanBox& box, double cx, double cy, double r) {
            return insideCircle(cx, cy, r, box.xmin, box.ymin, tol) &&
                   insideCircle(cx, cy, r, box.xmax, box.ymin, tol) &&
                   insideCircle(cx, cy, r, box.xmin, box.ymax, tol) &&
                   insideCircle(cx, cy, r, box.xmax, box.ymax, tol);
        };
        if (cornersInside(a, cbx, cby, rb) || cornersInside(b, cax, cay, ra))
            return;
        Pair p;
        circleCircleIntersection(cax, cay, std::fabs(ra), cbx, cby, std::fabs(rb), &p.x[0], &p.y[0],
                                 &p.x[1], &p.y[1]);
        if (coincide(sax, say, sbx, sby, 1e-7) || coincide(sax, say, ebx, eby, 1e-7))
            p.snapEnd(sax, say);
        if (coincide(eax, eay, sbx, sby, 1e-7) || coincide(eax, eay, ebx, eby, 1e-7))
            p.snapEnd(eax, eay);
        // The candidates lie on both full circles, so the two box tests decide whether they lie on
        // both arcs.
        p.classify([&](double x, double y) { return onA(x, y) && onB(x, y); });
        p.mergeTouch(tol);
        p.output(x1, y1, k1, x2, y2, k2);
    } else if (rel == 2) {
        double px, py;
        if (!sharedEnd(sax, say, eax, eay, sbx, sby, ebx, eby, &px, &py)) {
            // One point stands for the touch of the full circles; it counts only if both arcs
            // reach it.
            pointOnLargerCircle(cax, cay, ra, cbx, cby, rb, &px, &py);
            if (!onA(px, py) || !onB(px, py))
                return;
        }
        *x1 = px;
        *y1 = py;
        *k1 = 2;
    } else if (rel == 3 || rel == 4) {
        // Both arcs lie on one circle here, so a shared stretch is bounded by ends of one arc that
        // lie on the other. Take r = -5 about (0, 0), with A from (5, 0) to (0, 5) and B from (3,
        // 4) to (-3, 4): A gives (0, 5), B gives (3, 4), and both get kind 4.
        double fx[2], fy[2];
        int found = 0;
        if (onB(sax, say)) {
            fx[found] = sax;
            fy[found++] = say;
        }
        if (onB(eax, eay)) {
            fx[found] = eax;
            fy[found++] = eay;
        }
        for (const auto& e : {std::pair{sbx, sby}, std::pair{ebx, eby}}) {
            if (found >= 2)
                break;
            if (!onA(e.first, e.second))
                continue;
            // Arcs that merely join at an end would otherwise report that point twice, as a shared
            // stretch.
            if (found == 1 && coincide(e.first, e.second, fx[0], fy[0], 0.01))
                continue;
            fx[found] = e.first;
            fy[found++] = e.second;
        }
        if (found == 0)
            return;
        *x1 = fx[0];
        *y1 = fy[0];
        // A single point means the arcs only join, so it gets kind 1; with two, rel already holds
        // the direction as 3 or 4.
        if (found == 1) {
            *k1 = 1;
            return;
        }
        *x2 = fx[1];
        *y2 = fy[1];
        *k1 = *k2 = rel;
    }
}
