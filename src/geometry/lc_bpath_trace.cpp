// Bezier contours: result contours traced along cut points (a curve is cut where a cut point
// lies on it and reassembled from its parts), line caps made of curves, and the shortening of
// open contours measured along their curves.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "base/ptr_list.h"
#include "geometry/bezier_point.h"
#include "geometry/bezier_segment.h"
#include "geometry/geo_predicates.h"
#include "geometry/geometry_helpers.h"
#include "geometry/kernel_helpers.h"
#include "geometry/lc_bpath.h"
#include "geometry/lc_cut_table.h"
#include "geometry/lc_path_set.h"

namespace {

// The curve split at the point nearest Q: out receives A, AB, S, BC, C. S is Q itself: a cut
// point found on the curve's flat pieces lies a few units off the curve, and both parts must
// end exactly where the cut is.
void splitNear(const double* c, double qx, double qy, double* out) {
    // The outer anchors of the two halves are left out, as callers have them already: out holds
    // five points, with the cut in out[4] and out[5].
    double left[8], right[8];
    splitBezierAt(c, bezierClosestParam(c, qx, qy), left, right);
    const double r[10] = {left[2], left[3],  left[4],  left[5],  qx,
                          qy,      right[2], right[3], right[4], right[5]};
    std::copy(r, r + 10, out);
}

// Quarter-circle cubic from S leaving along (ux, uy) to E arriving along (vx, vy); h is the
// radius.
void quarterCurve(double sx, double sy, double ux, double uy, double ex, double ey, double vx,
                  double vy, double h, double* c) {
    const double k = h * 0.5522847498307936; // 4/3 tan(pi/8): the usual circle fit
    // Only the two control points are written; the caller appends the end. With h 100 they lie
    // about 55.2 units from S and from E. The directions must have unit length for this to hold.
    c[0] = sx + k * ux;
    c[1] = sy + k * uy;
    c[2] = ex - k * vx;
    c[3] = ey - k * vy;
}

} // namespace

// Both appends are inline in the walks, which take them about two million times on a crowded
// page: a call's saved registers cost as much as the common case's test.
[[gnu::always_inline]] inline bool LC_BPath::appendBezierVertex(int32_t ix, int32_t iy, int kind,
                                                                bool keepPoints) {
    // An anchor on top of the anchor before it would be a zero-length segment.
    if (kind != PT_CURVE && _number > 0 && x[_number - 1] == ix && y[_number - 1] == iy &&
        typ[_number - 1] != PT_CURVE)
        return true;
    // addPoint, its common case inline.
    if (!appendAsIs(ix, iy, kind, {.reduce = true}) &&
        !addPointAt(ix, iy, kind, {.reduce = true}, 0))
        return false;
    // Tidying waits for an anchor: after a control point the curve is still incomplete and must
    // not be touched.
    if (kind != PT_CURVE && !keepPoints)
        tidyTail(false);
    return true;
}

[[gnu::always_inline]] inline bool LC_BPath::appendBezierPoint(double px, double py, int kind,
                                                               bool keepPoints) {
    return appendBezierVertex(roundToInt(px), roundToInt(py), kind, keepPoints);
}

// Works in three steps: the rest of the curve the walk arrives on, the cut point itself, then the
// control points of the curve it leaves on. That last curve's end anchor is left to
// followToNextCut or to the next cut point.
bool LC_BPath::appendCutPoint(LC_CutPt* p, int side, AtCut at, TracedPoints points) {
    const bool closing = at == AtCut::CloseContour;
    const bool keepPoints = points == TracedPoints::Kept;
    const double cx = p->x, cy = p->y;
    LC_Path* a = p->path[side];
    int32_t sa = p->seg[side];
    // At a crossing or an opposite overlap the walk changes to the other contour, so side 0 leaves
    // on 1. At other kinds it stays on its own.
    const int leave =
        (p->kind == CUT_CROSSING || p->kind == CUT_OVERLAP_OPPOSITE) ? 1 - side : side;
    LC_Path* b = p->path[leave];
    int32_t sb = p->seg[leave];
    if (sa < 0 || sa + 1 >= a->_number || sb < 0 || sb + 1 >= b->_number)
        return false;
    bool onStart = false;
    // A cut on the segment's first point is reached over the segment before it. Nothing of segment
    // sa has then been walked, so the curve part below is skipped.
    if (isNearPoint(cx, cy, a->x[sa], a->y[sa], 1)) {
        onStart = true;
        sa = a->prev(sa);
    }
    const bool startB = isNearPoint(cx, cy, b->x[sb], b->y[sb], 1);
    bool endB = false;
    if (!startB) {
        int32_t j = b->next(sb);
        if (j >= 0 && j < b->_number && isNearPoint(cx, cy, b->x[j], b->y[j], 1)) {
            // A cut on the segment's end leaves by the next segment. The last point has no segment
            // after it, so the walk wraps to 0: with 5 points, j = 4 becomes 0.
            sb = j == b->_number - 1 ? 0 : j;
            endB = true;
        }
    }
    // The cheap tests first: the contour's kind is a virtual call.
    if (_number > 0 && !onStart && sa >= 0 && sa + 3 < a->_number &&
        a->kindAt(sa + 1) == PT_CURVE && a->isBezierPath()) {
        double c[8];
        for (int k = 0; k < 4; ++k) {
            c[2 * k] = a->x[sa + k];
            c[2 * k + 1] = a->y[sa + k];
        }
        const double lx = x[_number - 1], ly = y[_number - 1];
        if (isNearPoint(lx, ly, c[0], c[1], 1)) {
            const int32_t e = a->next(sa);
            // A cut at the far end takes the whole curve, so its control points are copied
            // unchanged instead of being split and rounded again.
            if (e >= 0 && e < a->_number && isNearPoint(cx, cy, a->x[e], a->y[e], 1)) {
                if (!appendBezierVertex(a->x[sa + 1], a->y[sa + 1], PT_CURVE, keepPoints) ||
                    !appendBezierVertex(a->x[sa + 2], a->y[sa + 2], PT_CURVE, keepPoints))
                    return false;
            } else {
                double s[10];
                splitNear(c, cx, cy, s);
                // The third point is the cut itself. The append further down then finds the same
                // anchor in place and adds nothing, unless closing moves it to the first point.
                if (!appendBezierPoint(s[0], s[1], PT_CURVE, keepPoints) ||
                    !appendBezierPoint(s[2], s[3], PT_CURVE, keepPoints) ||
                    !appendBezierPoint(s[4], s[5], PT_CURVE_END, keepPoints))
                    return false;
            }
        } else {
            // The walk entered this curve earlier, at its last point.
            const double tl = bezierClosestParam(c, lx, ly);
            const double tp = bezierClosestParam(c, cx, cy);
            // Equal parameters mean there is no curve between entry and cut, so only the cut point
            // is added.
            if (std::fabs(tl - tp) > 1e-7) {
                double left[8], right[8];
                splitBezierAt(c, tl, left, right);
                // The remaining part must start exactly at the stored last point, not at its
                // projection onto the curve, or the pieces would not meet.
                right[0] = lx;
                right[1] = ly;
                // The split point normally rounds to the point the walk entered by; it is
                // appended only when it does not, so no zero-length segment appears.
                if ((roundToInt(right[0]) != x[_number - 1] ||
                     roundToInt(right[1]) != y[_number - 1]) &&
                    !appendBezierPoint(right[0], right[1], PT_CORNER, keepPoints))
                    return false;
                double s[10];
                splitNear(right, cx, cy, s);
                if (!appendBezierPoint(s[0], s[1], PT_CURVE, keepPoints) ||
                    !appendBezierPoint(s[2], s[3], PT_CURVE, keepPoints) ||
                    !appendBezierPoint(s[4], s[5], PT_CURVE_END, keepPoints))
                    return false;
            }
        }
    }
    double px = cx, py = cy;
    // Closing repeats the first point's coordinates instead of the cut's, because closed contours
    // are recognised by exact equality of both ends.
    if (closing && _number > 0) {
        px = x[0];
        py = y[0];
    }
    if (!appendBezierPoint(px, py, PT_CORNER, keepPoints))
        return false;
    // Records the adjusted segments, after the shifts for cuts on an anchor. The closing point
    // gets no entry, since it repeats the first one.
    if (_ptinfo && !closing &&
        !addPointInfo(x[_number - 1], y[_number - 1], a, b, sa, sb, _number - 1))
        return false;
    if (closing)
        return true;
    // Skipped while another cut is linked after this one on the leaving side: the curve must then
    // end at that cut, whose own call builds the piece between the two.
    if (!endB && !p->after[leave] && sb + 3 < b->_number && b->kindAt(sb + 1) == PT_CURVE &&
        b->isBezierPath()) {
        if (startB) {
            return appendBezierVertex(b->x[sb + 1], b->y[sb + 1], PT_CURVE, keepPoints) &&
                   appendBezierVertex(b->x[sb + 2], b->y[sb + 2], PT_CURVE, keepPoints);
        }
        double c[8];
        for (int k = 0; k < 4; ++k) {
            c[2 * k] = b->x[sb + k];
            c[2 * k + 1] = b->y[sb + k];
        }
        double s[10];
        splitNear(c, cx, cy, s);
        // The first point repeats the cut just appended and is dropped as a duplicate. The two
        // control points that follow belong to the part from the cut to the curve's end.
        return appendBezierPoint(s[4], s[5], PT_CORNER, keepPoints) &&
               appendBezierPoint(s[6], s[7], PT_CURVE, keepPoints) &&
               appendBezierPoint(s[8], s[9], PT_CURVE, keepPoints);
    }
    return true;
}

// Returns 0 with the cut found in *next, 1 when a point cannot be appended, and 2 when a full
// round meets no cut. *seg is advanced to where the walk stopped in the first and last case.
int LC_BPath::followToNextCut(const LC_CutPt&, LC_Path& c, int32_t* seg, LC_CutPt** next,
                              bool keepPoints) {
    LC_CutTable* ct = c._table;
    int32_t e = *seg;
    LC_CutPt* q = nullptr;
    // A curve is left whole: the walk goes on from its end.
    if (c.isBezierPath() && e + 3 < c._number && c.kindAt(e + 1) == PT_CURVE)
        e += 2;
    // The step count limits the walk to about one round, so a contour without further cuts cannot
    // loop forever.
    for (int32_t steps = 0; steps <= c._number && !q; ++steps) {
        e = e + 1 >= c._number ? 0 : e + 1;
        const int kind = c.kindAt(e);
        // The start point is passed over because in a closed contour it repeats the last point,
        // which the walk has just appended.
        if (kind != PT_START && !appendBezierVertex(c.x[e], c.y[e], kind, keepPoints))
            return 1;
        if (e < ct->count && ct->heads[e])
            q = ct->heads[e];
    }
    *seg = e;
    *next = q;
    return q ? 0 : 2;
}

int LC_BPath::traceCutContour(LC_CutPt* start, int side, TracedPoints points) {
    const bool keepPoints = points == TracedPoints::Kept;
    int s = side;
    // s comes back as the side on which the walk ended, and closing needs it to know which contour
    // it arrives on.
    const int result = walkCutPoints(start, side, points, &s);
    if (_number > 0)
        typ[0] = PT_START;
    if (result != 0 || _number <= 1)
        return result;
    // A control point lying on the start does not count as closed, since its curve still lacks an
    // end anchor.
    const bool closed = _number > 2 && x[_number - 1] == x[0] && y[_number - 1] == y[0] &&
                        typ[_number - 1] != PT_CURVE;
    if (!closed && !appendCutPoint(start, s, AtCut::CloseContour, points))
        return 1;
    if (!keepPoints)
        simplifyClosing(0, nullptr, CollectCuts::WhenRemoved);
    // Tidying may leave too few points to enclose anything. The result is still 0, but area and
    // box are then not computed here.
    if (_number > 3 || (_number == 3 && keepPoints)) {
        // Closing or simplifying can leave the wrong kind on the last point; after a control point
        // it must be a curve's end.
        typ[_number - 1] = typ[_number - 2] == PT_CURVE ? PT_CURVE_END : PT_CORNER;
        computeArea();
        computeEnclosing();
    }
    return 0;
}

// Follows the cut table if there is one with entries, otherwise offers this contour as it stands.
// A result of 0 also covers a contour left out as open or too small; 1 means the append failed.
int LC_BPath::collectCutContours(LC_PathSet& set, CutTables cutTables, PointInfo pointInfo,
                                 OpenContours openContours) {
    const bool useCuts = cutTables == CutTables::Followed;
    const bool keepOpen = openContours == OpenContours::Kept;
    if (_table && useCuts && !_table->isEmpty())
        return extractAllCutContours(set, pointInfo, openContours);
    const bool closed = _number > 3 && x[_number - 1] == x[0] && y[_number - 1] == y[0];
    if (!closed && !keepOpen)
        return 0;
    if (_area == 0)
        computeArea();
    if (rectUnset())
        computeEnclosing();
    // Slivers of at most 1e-4 in area are dropped, but not when open contours are kept, as their
    // area says nothing about their worth.
    if (std::fabs(_area) > 1e-4 || keepOpen)
        return set.append(this) ? 0 : 1;
    return 0;
}

// Continues a contour whose last point is already at a, and ends it at b. The direction (dx, dy)
// scales the round cap's handles directly, so it must have unit length.
bool LC_BPath::addCap(double ax, double ay, double bx, double by, double dx, double dy, int style) {
    double ux, uy;
    unitDirection(ax, ay, bx, by, &ux, &uy);
    const double h = std::hypot(bx - ax, by - ay) / 2;
    double nx = -uy, ny = ux;
    // Chooses which of the two perpendiculars of the chord the cap extends along, judged by the
    // given direction.
    if (compareDirections(dx, dy, ux, uy, 0.01) == -1) {
        nx = uy;
        ny = -ux;
    }
    // From (0, 0) to (100, 0) with the normal (0, 1), h is 50 and the cap runs over (0, 50) and
    // (100, 50) to (100, 0).
    if (style == 1) {
        return appendPoint(roundToInt(ax + h * nx), roundToInt(ay + h * ny), PT_CORNER) &&
               appendPoint(roundToInt(bx + h * nx), roundToInt(by + h * ny), PT_CORNER) &&
               appendPoint(roundToInt(bx), roundToInt(by), PT_CORNER);
    }
    if (style == 0) {
        const double mx = (ax + bx) / 2, my = (ay + by) / 2;
        // The tip where the two quarter curves meet: the same chord puts it at (50, 50), with
        // handles of about 27.6 units.
        const double tx = mx + h * nx, ty = my + h * ny;
        double c[4];
        quarterCurve(ax, ay, dx, dy, tx, ty, ux, uy, h, c);
        if (!appendPoint(roundToInt(c[0]), roundToInt(c[1]), PT_CURVE) ||
            !appendPoint(roundToInt(c[2]), roundToInt(c[3]), PT_CURVE) ||
            !appendPoint(roundToInt(tx), roundToInt(ty), PT_CURVE_END))
            return false;
        // The second quarter leaves the tip along the chord, as the first arrived, so the two join
        // smoothly. It reaches b against the given direction.
        quarterCurve(tx, ty, ux, uy, bx, by, -dx, -dy, h, c);
        return appendPoint(roundToInt(c[0]), roundToInt(c[1]), PT_CURVE) &&
               appendPoint(roundToInt(c[2]), roundToInt(c[3]), PT_CURVE) &&
               appendPoint(roundToInt(bx), roundToInt(by), PT_CURVE_END);
    }
    return appendPoint(roundToInt(bx), roundToInt(by), PT_CORNER);
}

void LC_BPath::trimEnds(double d, StartTrim startTrim, EndTrim endTrim) {
    const bool atStart = startTrim == StartTrim::On, atEnd = endTrim == EndTrim::On;
    if (_number < 2 || isClosed() || (!atStart && !atEnd))
        return;
    const double total = length(0, _number - 1);
    // At least 20 units of the contour must remain: with a total of 100 and d 60 at both ends,
    // each end gives up 40. A contour shorter than 20 makes d negative, and it becomes 0 below.
    if (atStart && atEnd) {
        if (2 * d >= total - 20)
            d = (total - 20) / 2;
    } else if (d >= total - 20) {
        d = total - 20;
    }
    if (d < 0)
        d = 0;
    auto curveFrom = [this](int32_t i) { return i + 3 < _number && typ[i + 1] == PT_CURVE; };
    auto curveTo = [this](int32_t i) { return i >= 3 && typ[i - 1] == PT_CURVE; };
    auto pts = [this](int32_t i, double* c) {
        for (int k = 0; k < 4; ++k) {
            c[2 * k] = x[i + k];
            c[2 * k + 1] = y[i + k];
        }
    };
    auto segLength = [&](int32_t i, bool curve) {
        if (!curve)
            return std::hypot(double(x[i + 1]) - x[i], double(y[i + 1]) - y[i]);
        double c[8];
        pts(i, c);
        return bezierLength(c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7]);
    };
    if (atStart) {
        double rem = d;
        int32_t k = 0;
        while (k < _number - 1) {
            const bool curve = curveFrom(k);
            const double len = segLength(k, curve);
            // A segment goes entirely if it is no more than 8 units longer than the remainder,
            // which avoids tiny stubs. With d 50 and segments of 30 and 40, the first goes and the
            // second loses 20.
            if (len > rem + 8)
                break;
            rem -= len;
            k += curve ? 3 : 1;
        }
        if (k >= _number - 1)
            return;
        if (k > 0)
            removePoints(0, k - 1);
        // The new first point may have been a corner or a curve's end, so its kind is set again.
        typ[0] = PT_START;
        // A remainder of 8 or less is ignored, so the cut may miss the exact length by that much.
        // After a slightly longer segment was removed, the remainder is even negative.
        if (rem > 8 && _number >= 2) {
            if (curveFrom(0)) {
                double c[8], left[8], right[8];
                pts(0, c);
                splitBezierAt(c, bezierParamAtLengthOfLoop(c, rem, 4), left, right);
                // Only the first three points change; the curve's end anchor stays exactly where
                // the next segment begins.
                for (int m = 0; m < 3; ++m) {
                    x[m] = roundToInt(right[2 * m]);
                    y[m] = roundToInt(right[2 * m + 1]);
                }
            } else {
                double ux, uy;
                unitDirection(x[0], y[0], x[1], y[1], &ux, &uy);
                x[0] = roundToInt(x[0] + ux * rem);
                y[0] = roundToInt(y[0] + uy * rem);
            }
        }
    }
    if (atEnd && _number >= 2) {
        double rem = d;
        int32_t k = _number - 1;
        while (k > 0) {
            const bool curve = curveTo(k);
            const int32_t from = curve ? k - 3 : k - 1;
            const double len = segLength(from, curve);
            if (len > rem + 8)
                break;
            rem -= len;
            k = from;
        }
        if (k <= 0)
            return;
        // Dropping the tail needs no moving of points, only a smaller count.
        _number = k + 1;
        if (rem > 8) {
            if (curveTo(k)) {
                double c[8], rev[8], left[8], right[8];
                pts(k - 3, c);
                for (int m = 0; m < 4; ++m) {
                    rev[2 * m] = c[2 * (3 - m)];
                    rev[2 * m + 1] = c[2 * (3 - m) + 1];
                }
                // Length is measured from the curve's end, hence on the reversed points. The
                // parameter is then turned back to the forward curve: 0.25 from the end is 0.75
                // from the start.
                splitBezierAt(c, 1 - bezierParamAtLengthOfLoop(rev, rem, 4), left, right);
                // The curve's first anchor is left untouched, so the segment before it still meets
                // it exactly.
                for (int m = 1; m < 4; ++m) {
                    x[k - 3 + m] = roundToInt(left[2 * m]);
                    y[k - 3 + m] = roundToInt(left[2 * m + 1]);
                }
            } else {
                double ux, uy;
                unitDirection(x[k], y[k], x[k - 1], y[k - 1], &ux, &uy);
                x[k] = roundToInt(x[k] + ux * rem);
                y[k] = roundToInt(y[k] + uy * rem);
            }
        }
    }
    // The old box would still cover the ends that were cut off.
    computeEnclosing();
}
