/*
 * Settles which segments in traceWork() are drawn straight or curved and where neighbours meet.
 * classifySegments runs the steps in a fixed order: straight segments are fitted, joints are
 * measured from those lines and from end tangents, smooth neighbours are merged, undecided
 * segments are settled from the joint kinds, and joint points are placed from the final kinds. A
 * joint is stored on the segment before it, so a segment learns about its own start from its
 * predecessor. The helpers share one line form, where a vertical line keeps its x as intercept and
 * the sign of the form gives the direction of travel.
 */
#include "graphics/segment_joints.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// A segment's points: first..last with the chord from first - 1.
void rangeOf(int32_t s, int32_t& first, int32_t& last) {
    first = segmentFirstPoint(s);
    last = traceSegment(s).lastPoint;
}

// Drops a perpendicular from (px, py) onto the line. The direction has unit length, so t is the
// distance along the line from (ox, oy) to the foot.
void footOnLine(const LineFit& line, double px, double py, double& fx, double& fy) {
    double dx, dy;
    lineDirection(line, dx, dy);
    double ox, oy; // a point of the line
    if (std::abs(line.form) == 2) {
        ox = line.intercept;
        oy = 0;
    } else {
        ox = 0;
        oy = line.intercept;
    }
    const double t = (px - ox) * dx + (py - oy) * dy;
    fx = ox + t * dx;
    fy = oy + t * dy;
}

// Which group a step belongs to: its direction and its line's offset from the origin.
struct StepGroup {
    // Direction and offset come from the first step put in the group. lastStep is the step scanned
    // last, which has the lowest index when the scan runs from the end.
    double direction, offset, length;
    int32_t lastStep;
};

// 0 regression, 1 a dominant run (line through step `line`), 2 through the start, 3 the
// chord, 4 through the end.
int32_t dominantRun(int32_t first, int32_t last, double chord, int32_t& line) {
    const double reference = first == last
                                 ? tracePoint(first).step
                                 : (first + 1 == last ? tracePoint(first).step + tracePoint(last).step : chord);
    std::vector<StepGroup> groups;
    // The scan starts at the side with the longer end step, so a long step there can win before
    // the steps off the best run exceed their share and stop the search.
    const bool fromEnd = tracePoint(last).step > tracePoint(first).step;
    double total = 0;
    for (int32_t i = 0; i <= last - first; ++i) {
        const int32_t k = fromEnd ? last - i : first + i;
        const TracePoint& p = tracePoint(k);
        // (nx, ny) is the step's normal, so the offset is the signed distance of its line from the
        // origin. Steps on one line match even with others between them: heading along x through
        // (3, 5) and later (9, 5) gives offset 5 both times.
        const double nx = -std::sin(p.direction), ny = std::cos(p.direction);
        const double offset = nx * p.x + ny * p.y;
        auto g = std::find_if(groups.begin(), groups.end(), [&](const StepGroup& s) {
            return std::fabs(s.direction - p.direction) <= 1e-7 &&
                   std::fabs(s.offset - offset) <= 1e-7;
        });
        if (g == groups.end()) {
            if (groups.size() >= 20)
                break;
            groups.push_back(StepGroup{p.direction, offset, 0, k});
            g = groups.end() - 1;
        }
        g->length += p.step;
        g->lastStep = k;
        total += p.step;
        const auto best = std::max_element(
            groups.begin(), groups.end(),
            [](const StepGroup& a, const StepGroup& b) { return a.length < b.length; });
        // With a chord of 10, collinear steps that add up to 8 are enough to win; once more than
        // 2.4 lies off the best run, the search stops.
        if (best->length >= 0.8 * reference) {
            line = best->lastStep;
            return 1;
        }
        if (total - best->length > 0.24 * reference)
            break;
    }
    // Without a dominant run, an end step of at least 0.45 of a long chord still fixes its end:
    // both long give the chord, one long gives a line held to that end point.
    if (chord >= 4 * traceWork().minLength) {
        const bool a = tracePoint(first).step >= 0.45 * chord, b = tracePoint(last).step >= 0.45 * chord;
        if (a && b)
            return 3;
        if (a)
            return 2;
        if (b)
            return 4;
    }
    return 0;
}

// Offset across the chord of the polyline at position u along it (linear between points).
bool offsetAt(const std::vector<double>& us, const std::vector<double>& vs, double u, double& v) {
    // The first section in contour order that spans u decides, so later folds over the same u are
    // ignored. A section of zero extent gives the offset of its second point, which avoids
    // dividing by zero.
    for (size_t k = 1; k < us.size(); ++k) {
        const double a = us[k - 1], b = us[k];
        if ((a <= u && u <= b) || (b <= u && u <= a)) {
            v = b == a ? vs[k] : vs[k - 1] + (vs[k] - vs[k - 1]) * (u - a) / (b - a);
            return true;
        }
    }
    return false;
}

} // namespace

// Form 1 or -1 is travelled toward greater or smaller x, form 2 or -2 is a vertical travelled
// toward greater or smaller y. From (2, 0) to (2, 5) gives form 2, intercept 2 and slope 0; two
// identical points also give form 2.
LineFit lineThroughPoints(double x0, double y0, double x1, double y1) {
    LineFit l;
    if (std::fabs(x1 - x0) < 1e-7) {
        l.form = y1 >= y0 ? 2 : -2;
        l.intercept = x0;
        l.slope = 0;
    } else {
        l.form = x1 > x0 ? 1 : -1;
        l.slope = (y1 - y0) / (x1 - x0);
        l.intercept = y0 - l.slope * x0;
    }
    return l;
}

void lineDirection(const LineFit& line, double& dx, double& dy) {
    if (std::abs(line.form) == 2) {
        dx = 0;
        dy = line.form > 0 ? 1 : -1;
        return;
    }
    const double s = line.form > 0 ? 1 : -1;
    const double len = std::hypot(1.0, line.slope);
    dx = s / len;
    dy = s * line.slope / len;
}

// x and y stay unset when 1 is returned, so a caller must check the result before using them.
// Lines that run in opposite directions count as parallel too.
int32_t intersectLines(const LineFit& a, const LineFit& b, double& x, double& y, double& turn) {
    const bool va = std::abs(a.form) == 2, vb = std::abs(b.form) == 2;
    turn = 0;
    if (va == vb && std::fabs(a.slope - b.slope) < 1e-7)
        return 1;
    if (va != vb && std::fabs(1 - a.slope * b.slope) < 1e-7)
        return 1;
    double ax, ay, bx, by;
    lineDirection(a, ax, ay);
    lineDirection(b, bx, by);
    turn = std::atan2(ax * by - ay * bx, ax * bx + ay * by);
    if (va) {
        x = a.intercept;
        y = b.slope * x + b.intercept;
    } else if (vb) {
        x = b.intercept;
        y = a.slope * x + a.intercept;
    } else {
        x = (b.intercept - a.intercept) / (a.slope - b.slope);
        y = a.slope * x + a.intercept;
    }
    return 0;
}

LineFit fitLine(int32_t first, int32_t last, double& residual) {
    residual = 0;
    const TracePoint& p0 = tracePoint(first - 1);
    const TracePoint& p1 = tracePoint(last);
    double cx, cy;
    const double chord = chordUnit(p0.x, p0.y, p1.x, p1.y, cx, cy);
    // A single step, or a stretch whose ends coincide, has no usable chord, so its last step gives
    // the line. The residual stays 0 here and wherever the plain regression is not reached.
    if (first >= last || chord <= 0)
        return lineThroughPoints(tracePoint(last - 1).x, tracePoint(last - 1).y, p1.x, p1.y);
    int32_t line = 0;
    const int32_t kind = dominantRun(first, last, chord, line);
    if (kind == 1)
        return lineThroughPoints(tracePoint(line - 1).x, tracePoint(line - 1).y, tracePoint(line).x, tracePoint(line).y);
    if (kind == 3)
        return lineThroughPoints(p0.x, p0.y, p1.x, p1.y);
    std::vector<double> us, vs;
    for (int32_t k = first - 1; k <= last; ++k) {
        const double dx = tracePoint(k).x - p0.x, dy = tracePoint(k).y - p0.y;
        us.push_back(dx * cx + dy * cy);
        vs.push_back(-dx * cy + dy * cx);
    }
    std::vector<double> su, sv;
    // Twelve evenly spaced samples without the ends weight the fit by length and not by the number
    // of points: a chord of 26 is sampled at 2, 4 and so on up to 24.
    for (int32_t k = 1; k <= 12; ++k) {
        const double u = k * chord / 13;
        double v;
        if (offsetAt(us, vs, u, v)) {
            su.push_back(u);
            sv.push_back(v);
        }
    }
    double v0 = 0, vL = 0;
    if (kind == 0) {
        double c0, c1, mean;
        if (!regressLine(su.data(), sv.data(), static_cast<int32_t>(su.size()), c0, c1, mean,
                         residual))
            return lineThroughPoints(p0.x, p0.y, p1.x, p1.y);
        v0 = c0 - c1 * mean;
        vL = c0 + c1 * (chord - mean);
    } else {
        const double a = kind == 2 ? 0 : chord;
        double slope, intercept;
        regressLineThroughPoint(a, 0, su.data(), sv.data(), static_cast<int32_t>(su.size()), slope,
                                intercept);
        v0 = intercept;
        vL = intercept + slope * chord;
    }
    // The offsets at both chord ends are turned back into contour coordinates and passed in order
    // of travel, which gives the form its sign.
    return lineThroughPoints(p0.x - v0 * cy, p0.y + v0 * cx, p0.x + chord * cx - vL * cy,
                             p0.y + chord * cy + vL * cx);
}

LineFit fitEndTangent(int32_t first, int32_t last, double length, int32_t which, double& residual) {
    TraceWork& w = traceWork();
    residual = 0;
    const int32_t endStep = which == 1 ? last : first;
    double ignored;
    // An end step of at least minLength shows the direction by itself and is taken as the tangent.
    if (tracePoint(endStep).step >= w.minLength || first >= last)
        return fitLine(endStep, endStep, ignored);
    double reach = std::min(4 * w.minLength, length);
    const TracePoint& e = which == 1 ? tracePoint(last) : tracePoint(first - 1);
    const ContourAnchor start = which == 1 ? ContourAnchor{0, last} : ContourAnchor{0, first - 1};
    const ContourAnchor limit = which == 1 ? ContourAnchor{0, first - 1} : ContourAnchor{0, last};
    // Each attempt takes three samples a third of the reach apart, which with the end point make
    // the four the parabola needs. A failed attempt halves the reach: 16 is followed by 8, then 4.
    for (int attempt = 0; attempt < 30 && reach > 1e-6; ++attempt, reach /= 2) {
        std::vector<double> xs{e.x}, ys{e.y};
        ContourAnchor a = start;
        double x = e.x, y = e.y;
        for (int k = 0; k < 3; ++k) {
            const double got =
                stepAlongContour(0, limit, a, x, y, which == 1 ? -reach / 3 : reach / 3);
            if (!(x == xs.back() && y == ys.back())) {
                xs.push_back(x);
                ys.push_back(y);
            }
            if (got < 1.0)
                break;
        }
        if (xs.size() < 4)
            continue;
        double cx, cy;
        if (chordUnit(e.x, e.y, xs.back(), ys.back(), cx, cy) <= 0)
            continue;
        double u[4], v[4];
        for (int k = 0; k < 4; ++k) {
            const double dx = xs[k] - e.x, dy = ys[k] - e.y;
            u[k] = dx * cx + dy * cy;
            v[k] = -dx * cy + dy * cx;
        }
        double c0, c1, c2, mean, res;
        if (!regressParabola(u, v, 4, c0, c1, c2, mean, res))
            continue;
        // The parabola's value at u = 0, the end point. It must lie within the tolerance of that
        // point, because the tangent is drawn through the point itself.
        const double at = c0 + c1 * (0 - mean) + c2 * mean * mean;
        if (res > w.tolerance || std::fabs(at) > w.tolerance)
            continue;
        const double slope = c1 - 2 * c2 * mean;
        double tx = cx - slope * cy, ty = cy + slope * cx;
        // For the end of a stretch the samples run against the travel, so the tangent is turned
        // round.
        if (which == 1) {
            tx = -tx;
            ty = -ty;
        }
        residual = res;
        return lineThroughPoints(e.x, e.y, e.x + tx, e.y + ty);
    }
    return fitLine(endStep, endStep, ignored);
}

bool isWithinLineBand(int32_t first, int32_t last) {
    if (first >= last)
        return true;
    const TracePoint& p0 = tracePoint(first - 1);
    const TracePoint& p1 = tracePoint(last);
    const double len = std::hypot(p1.x - p0.x, p1.y - p0.y);
    if (len < 1e-7)
        return false;
    const double cx = (p1.x - p0.x) / len, cy = (p1.y - p0.y) / len;
    // The limit applies to the whole spread, not to each side: with a tolerance of 2, offsets from
    // -1 to 2 just pass and offsets from -2 to 2 do not.
    const double e = 1.5 * traceWork().tolerance;
    auto dist = [&](int32_t k) { return -(tracePoint(k).x - p0.x) * cy + (tracePoint(k).y - p0.y) * cx; };
    if (last - first + 1 >= 7 && std::fabs(dist((first + last) / 2)) > e)
        return false;
    double lo = 0, hi = 0;
    for (int32_t k = first; k <= last; ++k) {
        const double d = dist(k);
        lo = std::min(lo, d);
        hi = std::max(hi, d);
        if (hi - lo > e)
            return false;
    }
    return true;
}

bool anchorAcrossLine(int32_t first, int32_t last, int32_t side, const LineFit& line, double jointX,
                      double jointY, ContourAnchor& anchor) {
    double angle;
    if (std::abs(line.form) == 2)
        angle = line.form > 0 ? kTraceHalfPi : kTraceThreeHalfPi;
    else
        angle = std::atan(line.slope) + (line.form < 0 ? kTracePi : 0.0);
    const double ux = std::cos(angle), uy = std::sin(angle);
    const double j = jointX * ux + jointY * uy;
    auto proj = [&](int32_t k) { return tracePoint(k).x * ux + tracePoint(k).y * uy; };
    if (side == 1) {
        if (proj(first - 1) >= j) {
            anchor = ContourAnchor{0, first - 1};
            return true;
        }
        for (int32_t k = first; k <= last; ++k) {
            const double pk = proj(k), pp = proj(k - 1);
            if (pk >= j) {
                // t is the share of step k between the crossing and point k, and the anchor's
                // distance counts back from point k. With positions 4 and 10 and the joint at 7, t
                // is 0.5, so the anchor lies half a step before k.
                const double t = pk == pp ? 0 : (pk - j) / (pk - pp);
                anchor = ContourAnchor{t * tracePoint(k).step, k};
                return true;
            }
        }
        return false;
    }
    if (proj(last) <= j) {
        anchor = ContourAnchor{0, last};
        return true;
    }
    for (int32_t k = last; k >= first; --k) {
        const double pk = proj(k), pp = proj(k - 1);
        if (pp <= j) {
            const double t = pk == pp ? 0 : (pk - j) / (pk - pp);
            anchor = ContourAnchor{t * tracePoint(k).step, k};
            return true;
        }
    }
    return false;
}

bool tangentJointPoint(int32_t first, int32_t last, int32_t side, double turn, const LineFit& line,
                       double& x, double& y) {
    // x and y are left as they were, and smoothJoint relies on this to keep the contour point as
    // its joint.
    if (std::fabs(turn) > kTraceHalfPi)
        return false;
    const TracePoint& s = tracePoint(first - 1);
    const TracePoint& e = tracePoint(last);
    double f1x, f1y, f2x, f2y;
    footOnLine(line, s.x, s.y, f1x, f1y);
    footOnLine(line, e.x, e.y, f2x, f2y);
    const double m =
        side == 1 ? std::hypot(s.x - f1x, s.y - f1y) : std::hypot(e.x - f2x, e.y - f2y);
    const double factor = (std::fabs(turn) > 0.2 && m < 2) ? 0.5 : 1.5;
    const double span = std::hypot(f2x - f1x, f2y - f1y);
    // The joint sits minLength * factor in from its end of the line, but at most a fifth of the
    // span. With minLength 4 and factor 1.5, a span of 60 gives v = 0.1, while a span of 20 would
    // give 0.3 and is held at 0.2.
    double v = span > 0 ? std::min(0.2, traceWork().minLength * factor / span) : 0;
    if (side != 1)
        v = 1 - v;
    x = f1x + v * (f2x - f1x);
    y = f1y + v * (f2y - f1y);
    return true;
}

// Has to run before markJoints, since endLine hands out a straight segment's stored line without
// fitting it.
void fitLineSegments() {
    TraceWork& w = traceWork();
    for (int32_t s = w.head; s >= 0; s = traceSegment(s).next) {
        if (traceSegment(s).status != kSegmentStraight)
            continue;
        int32_t first, last;
        rangeOf(s, first, last);
        traceSegment(s).line = fitLine(first, last, traceSegment(s).residual);
    }
}

namespace {

LineFit endLine(int32_t s, int32_t which) {
    if (traceSegment(s).status == kSegmentStraight)
        return traceSegment(s).line;
    int32_t first, last;
    rangeOf(s, first, last);
    double residual;
    return fitEndTangent(first, last, traceSegment(s).length, which, residual);
}

} // namespace

int32_t markJoints() {
    TraceWork& w = traceWork();
    int32_t a = w.head;
    while (a >= 0 && traceSegment(a).next >= 0) {
        const int32_t b = traceSegment(a).next;
        const LineFit la = endLine(a, 1), lb = endLine(b, 2);
        double x, y, turn;
        intersectLines(la, lb, x, y, turn);
        // Stored for smooth joints as well, because computeJoints passes it on to smoothJoint.
        traceSegment(a).endTurn = turn;
        if (std::fabs(turn) > w.cornerAngle) {
            traceSegment(a).jointKind = 13;
            a = b;
            continue;
        }
        if (traceSegment(a).status == kSegmentStraight || traceSegment(b).status == kSegmentStraight) {
            a = b;
            continue;
        }
        // Read before the merge, since afterwards one segment stands for both.
        const bool bothCandidates =
            traceSegment(a).status == kSegmentCandidate && traceSegment(b).status == kSegmentCandidate;
        int32_t merged;
        if (int32_t rc = mergeSegments(a, b, merged))
            return rc;
        int32_t first, last;
        rangeOf(merged, first, last);
        traceSegment(merged).status =
            bothCandidates && isWithinLineBand(first, last) ? kSegmentCandidate : kSegmentCurved;
        // The merged segment may have another tangent at its start than the old one, so the walk
        // goes back and measures the joint in front of it again.
        a = traceSegment(merged).previous >= 0 ? traceSegment(merged).previous : merged;
    }
    // The loop ends at the tail, so the joint from the tail round to the head is measured here.
    // With a single segment both tangents come from that segment.
    if (w.closed && w.tail >= 0) {
        const LineFit lt = endLine(w.tail, 1), lh = endLine(w.head, 2);
        double x, y, turn;
        intersectLines(lt, lh, x, y, turn);
        traceSegment(w.tail).endTurn = turn;
        traceSegment(w.tail).jointKind = std::fabs(turn) <= w.cornerAngle ? 14 : 13;
    }
    return 0;
}

void settleSegmentKinds() {
    TraceWork& w = traceWork();
    for (int32_t s = w.head; s >= 0; s = traceSegment(s).next) {
        TraceSegment& g = traceSegment(s);
        if (g.status != kSegmentCandidate)
            continue;
        const int32_t p = segmentPredecessor(s), n = segmentSuccessor(s);
        // A missing neighbour counts as a corner. A candidate with corners at both ends becomes
        // straight whatever its residual.
        const bool before = p < 0 || traceSegment(p).jointKind == 13;
        const bool after = n < 0 || g.jointKind == 13;
        int32_t first, last;
        rangeOf(s, first, last);
        g.line = fitLine(first, last, g.residual);
        if (before && after) {
            g.status = kSegmentStraight;
            continue;
        }
        if (g.residual > 1e-7) {
            double rs, re;
            fitEndTangent(first, last, g.length, 2, rs);
            fitEndTangent(first, last, g.length, 1, re);
            // Only the residuals of the two tangent fits are used. A line residual of 1.0 against
            // end residuals of 0.1 and 0.2 compares 0.5 with 0.3, so the segment becomes curved.
            g.status = 0.5 * g.residual > rs + re ? kSegmentCurved : kSegmentStraight;
        } else {
            g.status = kSegmentStraight;
        }
    }
}

namespace {

void feetMidpoint(const LineFit& la, const LineFit& lb, double cx, double cy, double& x,
                  double& y) {
    double ax, ay, bx, by;
    footOnLine(la, cx, cy, ax, ay);
    footOnLine(lb, cx, cy, bx, by);
    x = 0.5 * (ax + bx);
    y = 0.5 * (ay + by);
}

// Whether every point of the stretch (and the anchor's position) lies farther than the
// tolerance from the joint.
bool allFar(const ContourAnchor& anchor, int32_t from, int32_t to, double jx, double jy) {
    const double tol = traceWork().tolerance;
    double ax, ay;
    anchorPosition(anchor, ax, ay);
    if (std::hypot(ax - jx, ay - jy) <= tol)
        return false;
    for (int32_t k = from; k <= to; ++k)
        if (std::hypot(tracePoint(k).x - jx, tracePoint(k).y - jy) <= tol)
            return false;
    return true;
}

void cornerJoint(int32_t a, int32_t b, const LineFit& la, const LineFit& lb) {
    TraceWork& w = traceWork();
    const int32_t c = traceSegment(a).lastPoint;
    const double cx = tracePoint(c).x, cy = tracePoint(c).y;
    double jx, jy, turn;
    const bool parallel = intersectLines(la, lb, jx, jy, turn) == 1;
    // Parallel lines leave jx and jy unset, so that test comes first. At turns sharper than pi/2
    // the lines can meet far beyond the contour point, and such a joint is replaced by the
    // midpoint of the two feet.
    if (parallel || (std::fabs(turn) > kTraceHalfPi &&
                     std::hypot(jx - cx, jy - cy) > std::max(0.5 * w.minLength, w.tolerance)))
        feetMidpoint(la, lb, cx, cy, jx, jy);
    int32_t af, al, bf, bl;
    rangeOf(a, af, al);
    rangeOf(b, bf, bl);
    ContourAnchor ea, sb;
    bool ok =
        anchorAcrossLine(af, al, 2, la, jx, jy, ea) && anchorAcrossLine(bf, bl, 1, lb, jx, jy, sb);
    // The joint is also dropped when the contour on either side stays farther than the tolerance
    // from it. At the closing joint the head's point numbers start over, so max leaves just point
    // c to test on that side.
    if (!ok || allFar(ea, ea.point, c, jx, jy) ||
        allFar(sb, c, std::max(c, sb.point - 1), jx, jy)) {
        feetMidpoint(la, lb, cx, cy, jx, jy);
        ok = anchorAcrossLine(af, al, 2, la, jx, jy, ea) &&
             anchorAcrossLine(bf, bl, 1, lb, jx, jy, sb);
        // With no crossing on both sides the segments meet at the contour point, while the joint
        // point keeps the midpoint.
        if (!ok)
            ea = sb = ContourAnchor{0, c};
    }
    traceSegment(a).jointX = jx;
    traceSegment(a).jointY = jy;
    traceSegment(a).endAnchor = ea;
    traceSegment(b).startAnchor = sb;
    traceSegment(a).jointKind = 13;
}

void smoothJoint(int32_t a, int32_t b, double turn, const LineFit& line) {
    const int32_t c = traceSegment(a).lastPoint;
    int32_t af, al, bf, bl;
    rangeOf(a, af, al);
    rangeOf(b, bf, bl);
    double jx = tracePoint(c).x, jy = tracePoint(c).y;
    ContourAnchor anchor{0, c};
    // After a curve the joint moves a little way into the segment that follows, otherwise back
    // into a itself. The anchor on the other side stays at contour point c.
    if (traceSegment(a).status == kSegmentCurved) {
        if (tangentJointPoint(bf, bl, 1, turn, line, jx, jy) &&
            !anchorAcrossLine(bf, bl, 1, line, jx, jy, anchor))
            anchor = ContourAnchor{0, c};
        traceSegment(b).startAnchor = anchor;
        traceSegment(a).endAnchor = ContourAnchor{0, c};
    } else {
        if (tangentJointPoint(af, al, 2, turn, line, jx, jy) &&
            !anchorAcrossLine(af, al, 2, line, jx, jy, anchor))
            anchor = ContourAnchor{0, c};
        traceSegment(a).endAnchor = anchor;
        traceSegment(b).startAnchor = ContourAnchor{0, c};
    }
    traceSegment(a).jointX = jx;
    traceSegment(a).jointY = jy;
    traceSegment(a).jointKind = 15;
}

} // namespace

void computeJoints() {
    TraceWork& w = traceWork();
    // Joint points belong to segment ends, so the start of an open contour needs its own place.
    if (!w.closed && w.head >= 0) {
        w.openStartX = tracePoint(0).x;
        w.openStartY = tracePoint(0).y;
        traceSegment(w.head).startAnchor = ContourAnchor{0, 0};
    }
    for (int32_t a = w.head; a >= 0; a = traceSegment(a).next) {
        const int32_t b = segmentSuccessor(a);
        if (b < 0) {
            const int32_t last = traceSegment(a).lastPoint;
            traceSegment(a).jointX = tracePoint(last).x;
            traceSegment(a).jointY = tracePoint(last).y;
            traceSegment(a).endAnchor = ContourAnchor{0, last};
            traceSegment(a).jointKind = 13;
            continue;
        }
        const LineFit la = traceSegment(a).status == kSegmentCurved ? endLine(a, 1) : traceSegment(a).line;
        const LineFit lb = traceSegment(b).status == kSegmentCurved ? endLine(b, 2) : traceSegment(b).line;
        if (traceSegment(a).jointKind == 13 || traceSegment(a).status + traceSegment(b).status == 8)
            cornerJoint(a, b, la, lb);
        else
            smoothJoint(a, b, traceSegment(a).endTurn, traceSegment(a).status == kSegmentCurved ? lb : la);
    }
}

int32_t classifySegments() {
    TraceWork& w = traceWork();
    if (w.head < 0)
        return 0;
    auto singleClosed = [&] {
        TraceSegment& g = traceSegment(w.head);
        g.jointKind = 14;
        g.startAnchor = ContourAnchor{0, 0};
        g.endAnchor = ContourAnchor{0, g.lastPoint};
    };
    // splitContour can set kind 13 on a lone segment to prevent this shortcut, and the closing
    // joint is then measured in markJoints.
    if (w.closed && w.head == w.tail && traceSegment(w.head).jointKind != 13) {
        singleClosed();
        return 0;
    }
    fitLineSegments();
    if (int32_t rc = markJoints())
        return rc;
    if (w.head == w.tail && traceSegment(w.head).jointKind == 14) {
        singleClosed();
        return 0;
    }
    // Settling reads the joint kinds, and computeJoints picks stored lines or end tangents by the
    // settled kinds, so neither call can move.
    settleSegmentKinds();
    computeJoints();
    return 0;
}
