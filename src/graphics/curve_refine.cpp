/*
 * Improves the sampled points of one curved segment until the spans between them follow the traced
 * polyline closely enough. refineCurvePoints slides the end joints along adjoining straights and
 * adds points to spans that deviate; addExtremePoints then moves or adds points where the curve
 * reaches certain directions. Both work on the run at the end of the shared traceWork() outline,
 * with any trailing points behind it. The outline and its anchors are parallel lists that must
 * change together, and tangents have to be recomputed after a change before a span is measured.
 */
#include "graphics/curve_refine.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "graphics/curve_tangents.h"
#include "graphics/outline_marks.h"
#include "graphics/trace_work.h"

namespace {

// The outline point the curve run being built starts at.
int32_t curveRunStart() {
    int32_t r0 = 0, count = 0;
    currentCurveRun(r0, count);
    return r0;
}

bool between(const ContourAnchor& a, const ContourAnchor& x, const ContourAnchor& b) {
    return anchorBefore(a, x) && anchorBefore(x, b);
}

// One side of the joint search: the joint j slides on the line from A (index a) through its
// current place, j = A + t (R - A).
struct JointSlide {
    // (ux, uy) is the unit direction from A, and t = 1 lies `reach` away from it. `span` is the
    // curve span that touches the joint and on which a trial is judged; lo and hi bound the
    // polyline points searched for the joint's anchor.
    int32_t j = 0, span = 0;
    double ax = 0, ay = 0, ux = 1, uy = 0, reach = 0;
    int32_t lo = 0, hi = 0, side = 1;
};

struct Trial {
    double t = 0, value = 0, largest = 0;
    double x = 0, y = 0;
    ContourAnchor anchor;
};

// Puts the joint at t, recomputes the tangents and measures the joint's span. The outline keeps
// the trial's position afterwards, so slideJoint has to write back its final choice. A place that
// would break the anchor order gets an infinite value and leaves the outline untouched.
Trial tryJoint(const JointSlide& s, int32_t runFirst, double t) {
    TraceWork& w = traceWork();
    Trial r;
    r.t = t;
    r.x = s.ax + t * s.reach * s.ux;
    r.y = s.ay + t * s.reach * s.uy;
    r.anchor = projectOnPolyline(s.lo, s.hi, s.side, r.x, r.y, s.ux, s.uy);
    const size_t j = size_t(s.j);
    const bool ordered =
        (j == 0 || anchorBefore(w.outlineAnchors[j - 1], r.anchor)) &&
        (j + 1 >= w.outline.size() || anchorBefore(r.anchor, w.outlineAnchors[j + 1]));
    if (!ordered) {
        r.value = std::numeric_limits<double>::infinity();
        r.largest = r.value;
        return r;
    }
    w.outline[j].x = r.x;
    w.outline[j].y = r.y;
    w.outlineAnchors[j] = r.anchor;
    computeTangents(runFirst, int32_t(w.outline.size()) - 1);
    const SpanDeviation d = spanDeviation(s.span);
    r.value = d.balance;
    r.largest = std::fabs(d.largest);
    return r;
}

// The parabolic search of one joint; true when the joint settled within the tolerance.
bool slideJoint(const JointSlide& s, int32_t runFirst) {
    // Works on three trials in t order. With the best in the middle, the next trial goes a third
    // of the way into the wider gap; with the best at one end, it steps outwards by the adjoining
    // gap. The search ends after 10 steps, when the values lie within 0.1, or when the next t is
    // within 0.01 of a trial it holds.
    TraceWork& w = traceWork();
    const size_t j = size_t(s.j);
    const OutlinePoint keep = w.outline[j];
    const ContourAnchor keepAnchor = w.outlineAnchors[j];
    const double t0 = std::hypot(keep.x - s.ax, keep.y - s.ay) / s.reach;
    auto clampT = [](double t) { return std::clamp(t, 0.5, 1.0); };
    // t0 = 0.8 gives trials at 0.7, 0.8 and 0.9. For a joint at or beyond the reference all three
    // clamp to 1, which the final range test refuses, so the joint keeps its place.
    Trial tr[3] = {tryJoint(s, runFirst, clampT(t0 - (1 - t0) / 2)),
                   tryJoint(s, runFirst, clampT(t0)),
                   tryJoint(s, runFirst, clampT(t0 + (1 - t0) / 2))};
    auto bestOf = [&tr]() {
        int b = 0;
        for (int k = 1; k < 3; ++k)
            if (tr[k].value < tr[b].value)
                b = k;
        return b;
    };
    for (int step = 0; step < 10; ++step) {
        std::sort(tr, tr + 3, [](const Trial& a, const Trial& b) { return a.t < b.t; });
        const int b = bestOf();
        double spread = 0;
        for (int k = 0; k < 3; ++k)
            if (k != b)
                spread = std::max(spread, tr[k].value - tr[b].value);
        // Three infinite trials stop here too: their differences are NaN, which std::max passes
        // over, so the spread stays 0.
        if (!(spread > 0.1))
            break;
        double t;
        if (b == 1)
            t = tr[2].t - tr[1].t > tr[1].t - tr[0].t ? tr[1].t + (tr[2].t - tr[1].t) / 3
                                                      : tr[1].t - (tr[1].t - tr[0].t) / 3;
        else if (b == 0)
            t = tr[0].t - (tr[1].t - tr[0].t);
        else
            t = tr[2].t + (tr[2].t - tr[1].t);
        t = clampT(t);
        double nearest = 1;
        for (const Trial& x : tr)
            nearest = std::min(nearest, std::fabs(x.t - t));
        if (nearest <= 0.01)
            break;
        const Trial n = tryJoint(s, runFirst, t);
        // Keep three trials in t order around the best.
        if (t < tr[0].t) {
            tr[2] = tr[1];
            tr[1] = tr[0];
            tr[0] = n;
        } else if (t > tr[2].t) {
            tr[0] = tr[1];
            tr[1] = tr[2];
            tr[2] = n;
        } else if (t > tr[1].t) {
            if (n.value < tr[1].value) {
                tr[0] = tr[1];
                tr[1] = n;
            } else {
                tr[2] = n;
            }
        } else {
            if (n.value < tr[1].value) {
                tr[2] = tr[1];
                tr[1] = n;
            } else {
                tr[0] = n;
            }
        }
    }
    const Trial& best = tr[bestOf()];
    // A result close to either limit of the range is refused. The best trial has to be written
    // back because a later one may have overwritten it in the outline. The tangents still belong
    // to the last trial; refineCurvePoints and addExtremePoints recompute them before they measure
    // spans.
    if (best.t > 0.6 && best.t < 0.999 && std::isfinite(best.value)) {
        w.outline[j].x = best.x;
        w.outline[j].y = best.y;
        w.outlineAnchors[j] = best.anchor;
        return best.largest <= w.tolerance;
    }
    w.outline[j] = keep;
    w.outlineAnchors[j] = keepAnchor;
    return false;
}

int32_t pointCountOf(int32_t segment) {
    return traceSegment(segment).lastPoint - segmentFirstPoint(segment) + 1;
}

// Builds the slide of one side; false when the side has nothing to slide.
bool jointSlide(int32_t segment, int32_t first, int32_t last, bool atStart, JointSlide& s) {
    const TraceWork& w = traceWork();
    const int32_t j = atStart ? first : last;
    // A lies beyond the joint as seen from the curve: the point before the run, or the trailing
    // point after it. Without a trailing point the end joint has no line to slide on, and the size
    // test below turns it away.
    const int32_t a = atStart ? first - 1 : last + 1;
    if (j < 0 || a < 0 || size_t(a) >= w.outline.size() || last - first < 1 ||
        w.outline[size_t(j)].kind != 15)
        return false;
    const int32_t straight = atStart ? segmentPredecessor(segment) : segmentSuccessor(segment);
    if (straight < 0 || traceSegment(straight).status != kSegmentStraight)
        return false;
    const OutlinePoint& J = w.outline[size_t(j)];
    const OutlinePoint& A = w.outline[size_t(a)];
    const double len = std::hypot(J.x - A.x, J.y - A.y);
    if (len < 1e-7)
        return false;
    s.j = j;
    s.span = atStart ? j : j - 1;
    s.ax = A.x;
    s.ay = A.y;
    s.ux = (J.x - A.x) / len;
    s.uy = (J.y - A.y) / len;
    // The reference: the straight's polyline point at the joint, or the curve's next output
    // point when that comes first along the line.
    const TracePoint& p =
        tracePoint(atStart ? traceSegment(straight).lastPoint : segmentFirstPoint(straight));
    double reach = (p.x - A.x) * s.ux + (p.y - A.y) * s.uy;
    const OutlinePoint& C = w.outline[size_t(atStart ? j + 1 : j - 1)];
    // With A at (0, 0), the joint at (8, 0), p at (10, 1) and C at (9, 4), reach is the smaller of
    // 10 and 9, and slideJoint starts from t0 = 8 / 9.
    reach = std::min(reach, (C.x - A.x) * s.ux + (C.y - A.y) * s.uy);
    if (!(reach > 1e-7))
        return false;
    s.reach = reach;
    const int32_t around = pointCountOf(straight) + pointCountOf(segment) + 2;
    const int32_t at = w.outlineAnchors[size_t(j)].point;
    s.lo = std::max(1, at - around);
    s.hi = std::min(int32_t(w.points.size()) - 1, at + around);
    s.side = atStart ? 1 : 2;
    if (atStart)
        s.hi = std::min(s.hi, std::max(at, w.outlineAnchors[size_t(j + 1)].point));
    else
        s.lo = std::max(s.lo, std::min(at, w.outlineAnchors[size_t(j - 1)].point));
    return true;
}

} // namespace

// A span is split when its largest deviation exceeds the tolerance, or when three milder tests
// agree: with a tolerance of 1, a largest of 0.8 still splits if balance is 0.95, mean 0.5 and the
// two end deviations add up to 0.3. Spans no longer than twice the tolerance are left alone, which
// keeps refinement from cutting ever shorter pieces.
bool spanNeedsPoint(int32_t span) {
    const double tol = traceWork().tolerance;
    const SpanDeviation d = spanDeviation(span);
    if (!(d.length > 2 * tol))
        return false;
    if (std::fabs(d.largest) > tol)
        return true;
    return d.balance > 0.9 && d.mean > tol / 3 && d.mean > std::fabs(d.start) + std::fabs(d.end);
}

// Slides the requested end joints and reports whether each can now be left alone. A side with
// nothing to slide counts as settled; a search that ends outside the tolerance does not. A side
// not requested keeps its flag. The start goes first, so the end is judged with the start joint's
// new place.
void constrainEndTangents(int32_t segment, int32_t first, int32_t last, JointEnds ends,
                          bool& startSettled, bool& endSettled) {
    const bool start = ends.start, end = ends.end;
    JointSlide s;
    if (start) {
        startSettled = !jointSlide(segment, first, last, true, s) || slideJoint(s, first);
    }
    if (end) {
        endSettled = !jointSlide(segment, first, last, false, s) || slideJoint(s, first);
    }
}

// Alternates between measuring the spans and adding a point to those that need one, until none
// does or no point goes in. Trailing points stay behind the end joint and are not refined
// themselves. A nonzero result of an append is passed on at once.
int32_t refineCurvePoints(int32_t segment, int32_t trailing) {
    TraceWork& w = traceWork();
    const TraceSegment& s = traceSegment(segment);
    const int32_t first = segmentFirstPoint(segment), last = s.lastPoint;
    const int32_t r0 = curveRunStart();
    auto endJoint = [&]() { return int32_t(w.outline.size()) - 1 - trailing; };
    const int32_t prev = segmentPredecessor(segment);
    bool startSettled = !(prev >= 0 && traceSegment(prev).jointKind == 15);
    bool endSettled = !(s.jointKind == 15 && trailing > 0);
    if (!startSettled || !endSettled)
        constrainEndTangents(segment, r0, endJoint(), {.start = !startSettled, .end = !endSettled},
                             startSettled, endSettled);
    for (int iteration = 0; iteration < 1000; ++iteration) {
        const int32_t r1 = endJoint();
        if (r1 - r0 + 1 <= 2)
            return 0;
        computeTangents(r0, int32_t(w.outline.size()) - 1);
        std::vector<ContourAnchor> added;
        bool nearStart = false, nearEnd = false;
        // New anchors are collected first and inserted after the scan, because an insertion would
        // shift the indices being tested.
        for (int32_t i = r0; i < r1 && added.size() < 100; ++i)
            if (spanNeedsPoint(i)) {
                added.push_back(pointBetweenAnchors(w.outlineAnchors[size_t(i)],
                                                    w.outlineAnchors[size_t(i + 1)], 0, 1));
                // Just the two spans next to a joint count as near: with r0 = 4 and r1 = 10, these
                // are 4 and 5 at the start, 8 and 9 at the end. An unsettled joint is searched
                // again only after such a change.
                nearStart = nearStart || i - r0 < 2;
                nearEnd = nearEnd || r1 - 1 - i < 2;
            }
        if (added.empty())
            return 0;
        const size_t before = w.outline.size();
        for (const ContourAnchor& a : added) {
            double x = 0, y = 0;
            curvePointAt(first, last, a, s.length, x, y);
            if (int32_t rc = appendOutlinePoint(14, x, y, a, OutlinePlace::ByAnchor))
                return rc;
        }
        if (w.outline.size() == before)
            return 0; // every new point fell on an existing one
        const bool redoStart = !startSettled && nearStart, redoEnd = !endSettled && nearEnd;
        if (redoStart || redoEnd)
            constrainEndTangents(segment, r0, endJoint(), {.start = redoStart, .end = redoEnd},
                                 startSettled, endSettled);
    }
    return 0;
}

namespace {

// A place on a span's biarc where the tangent has a given direction.
struct Crossing {
    // g is the arc length from the span's start, e what remains to its end, and r the share g /
    // length. They decide whether an existing point moves or a new one is added.
    double g = 0, e = 0, r = 0;
    double x = 0, y = 0;
    bool quarter = false;
    double direction = 0;
};

// 1 when the travel angle grows along the span, -1 when it falls, and 0 without a biarc, so that
// such a span never counts as turning against its neighbour.
int turnSign(const SpanModel& m, const OutlinePoint& p) {
    if (!m.biarc)
        return 0;
    return m.cx * p.ty - m.cy * p.tx > 0 ? -1 : 1;
}

// The crossings of the multiples of 30 degrees along the span's biarc, in travel order.
std::vector<Crossing> biarcCrossings(const SpanModel& m, const OutlinePoint& p,
                                     const OutlinePoint& q) {
    std::vector<Crossing> out;
    if (!m.biarc)
        return out;
    const int sigma = turnSign(m, p);
    const double thP = std::atan2(p.ty, p.tx), thQ = std::atan2(q.ty, q.tx);
    const double thC = std::atan2(m.cy, m.cx);
    // How far each of the two arcs turns. Below, d is the turn since the span's start, so
    // crossings behind the start or past both arcs are dropped.
    const double a1 = std::fabs(angleDiff(thC, thP)), a2 = std::fabs(angleDiff(thQ, thC));
    std::vector<double> angles;
    std::vector<bool> quarter;
    directionCrossingList(thP, thQ, angles, quarter);
    for (size_t k = 0; k < angles.size(); ++k) {
        const double th = angles[k];
        const double d = sigma * angleDiff(th, thP);
        if (d < 0 || d > a1 + a2 + 1e-9)
            continue;
        Crossing c;
        c.direction = th;
        c.quarter = quarter[k];
        if (d <= a1) {
            c.g = m.radiusP * d;
            c.x = m.centrePx + sigma * m.radiusP * std::sin(th);
            c.y = m.centrePy - sigma * m.radiusP * std::cos(th);
        } else {
            // With a1 = 0.5, d = 0.7 and radii of 10 and 20, g = 10 * 0.5 + 20 * 0.2 = 9; a length
            // of 13 then gives e = 4 and r = 0.69.
            c.g = m.radiusP * a1 + m.radiusQ * (d - a1);
            c.x = m.centreQx + sigma * m.radiusQ * std::sin(th);
            c.y = m.centreQy - sigma * m.radiusQ * std::cos(th);
        }
        c.e = std::max(0.0, m.length - c.g);
        c.r = m.length > 0 ? c.g / m.length : 0.5;
        out.push_back(c);
    }
    return out;
}

// A change planned during a pass and applied after it, so that the scan keeps reading the points
// and models it began with.
struct Placed {
    int32_t index = -1; // moved point, or -1 for a new one
    double x = 0, y = 0;
    ContourAnchor anchor;
};

} // namespace

// Makes up to four passes. The first uses all crossings and may move or add points; later ones
// keep the quarter crossings and only move points onto them. In any pass a long stretch without
// crossings can gain a point. A pass that changes nothing ends the work.
int32_t addExtremePoints(int32_t segment, int32_t trailing) {
    TraceWork& w = traceWork();
    const TraceSegment& seg = traceSegment(segment);
    const int32_t first = segmentFirstPoint(segment), last = seg.lastPoint;
    const int32_t r0 = curveRunStart();
    const double tol = w.tolerance;
    for (int iteration = 0; iteration < 4; ++iteration) {
        const int32_t r1 = int32_t(w.outline.size()) - 1 - trailing;
        if (r1 - r0 < 1)
            return 0;
        computeTangents(r0, int32_t(w.outline.size()) - 1);
        std::vector<SpanModel> models;
        double sum = 0;
        for (int32_t i = r0; i < r1; ++i) {
            models.push_back(spanModel(w.outline[size_t(i)], w.outline[size_t(i + 1)]));
            sum += models.back().length;
        }
        // Spans of 10, 20 and 30 have a mean of 20, so longLength is 30.
        const double small = tol / 8, longLength = 1.5 * sum / double(models.size());
        std::vector<Placed> moves, adds;
        std::vector<bool> changed(w.outline.size(), false);
        auto fixedPoint = [&](int32_t idx) {
            return idx == r0 || idx == r1 || w.outline[size_t(idx)].kind != 14;
        };
        // The new point's (or moved point's) polyline anchor, strictly inside (lo, hi).
        auto anchorFor = [&](const Crossing& c, int32_t lo, int32_t hi, ContourAnchor& out) {
            const ContourAnchor& a = w.outlineAnchors[size_t(lo)];
            const ContourAnchor& b = w.outlineAnchors[size_t(hi)];
            out = projectOnPolyline(a.point, b.point, 1, c.x, c.y, std::cos(c.direction),
                                    std::sin(c.direction));
            return between(a, out, b);
        };
        auto addAt = [&](const Crossing& c, int32_t i) {
            Placed p;
            // A crossing whose anchor falls outside its span is dropped, since insertion by anchor
            // would put it into another span.
            if (adds.size() < 50 && anchorFor(c, i, i + 1, p.anchor)) {
                p.x = c.x;
                p.y = c.y;
                adds.push_back(p);
            }
        };
        auto moveTo = [&](const Crossing& c, int32_t idx) {
            Placed p;
            if (moves.size() >= 50 || idx - 1 < r0 || idx + 1 > r1 ||
                !anchorFor(c, idx - 1, idx + 1, p.anchor))
                return;
            p.index = idx;
            p.x = c.x;
            p.y = c.y;
            moves.push_back(p);
            changed[size_t(idx)] = true;
        };
        double carried = 0, carriedSpan = 0;
        ContourAnchor carriedFrom;
        for (int32_t i = r0; i < r1; ++i) {
            const SpanModel& m = models[size_t(i - r0)];
            const OutlinePoint& P = w.outline[size_t(i)];
            std::vector<Crossing> cs = biarcCrossings(m, P, w.outline[size_t(i + 1)]);
            if (iteration > 0)
                cs.erase(std::remove_if(cs.begin(), cs.end(),
                                        [](const Crossing& c) { return !c.quarter; }),
                         cs.end());
            if (cs.empty()) {
                if (carried == 0)
                    carriedFrom = w.outlineAnchors[size_t(i)];
                carried += m.length;
                carriedSpan = m.length;
                continue;
            }
            if (carried > 0) {
                // With longLength 30, spans of 18 and 14 without crossings and then a crossing 6
                // units in, together is 38. That exceeds both 30 and 1.1 * 14, so a point goes 19
                // units along the contour from carriedFrom. A stretch still open at the run's end
                // adds nothing.
                const double together = carried + cs.front().g;
                if (together > longLength && together > 1.1 * carriedSpan && adds.size() < 50) {
                    ContourAnchor at = carriedFrom;
                    double x, y;
                    anchorPosition(at, x, y);
                    stepAlongContour(0, w.outlineAnchors[size_t(i + 1)], at, x, y, together / 2);
                    Placed p;
                    p.anchor = at;
                    curvePointAt(first, last, at, seg.length, p.x, p.y);
                    if (between(carriedFrom, at, w.outlineAnchors[size_t(i + 1)]))
                        adds.push_back(p);
                }
                carried = 0;
            }
            const int sign = turnSign(m, P);
            // A neighbour that turns the other way makes the shared point an inflection, which
            // must not be pulled onto this span's crossing.
            const bool sBefore =
                i > r0 && turnSign(models[size_t(i - 1 - r0)], w.outline[size_t(i - 1)]) == -sign;
            const bool sAfter = i + 1 < r1 && turnSign(models[size_t(i + 1 - r0)],
                                                       w.outline[size_t(i + 1)]) == -sign;
            if (iteration > 0) {
                const Crossing& c0 = cs.front();
                if (c0.r < 0.5) {
                    if (c0.g > small && !fixedPoint(i) && !sBefore && !changed[size_t(i)])
                        moveTo(c0, i);
                } else {
                    const Crossing& cl = cs.back();
                    if (cl.e > small && !fixedPoint(i + 1) && !sAfter && !changed[size_t(i + 1)])
                        moveTo(cl, i + 1);
                }
                continue;
            }
            for (size_t k = 0; k < cs.size(); ++k) {
                const Crossing& c = cs[k];
                // 0 free, 1 bound, 2 fixed.
                const int modeP = fixedPoint(i) || sBefore ? 2 : (k > 0 || changed[size_t(i)]);
                // Bound means that another crossing lies between this one and the point, or that
                // the point already moved in this pass; moving it again would undo the earlier
                // move.
                const int modeQ =
                    fixedPoint(i + 1) || sAfter ? 2 : (k + 1 < cs.size() || changed[size_t(i + 1)]);
                auto act = [&](int mode, int32_t idx, double side) {
                    // A free point moves onto the crossing and a bound one gets a new point beside
                    // it. Next to a fixed point distance decides: with a tolerance of 1 and a
                    // minLength of 3, a crossing 2 units away is added only if it is a quarter
                    // one, at 7 units in either case.
                    if (mode == 0)
                        moveTo(c, idx);
                    else if (mode == 1 || side > 2 * w.minLength || (c.quarter && side > tol))
                        addAt(c, i);
                };
                // In a span of 30, a crossing 6 units in has r = 0.2 and concerns the start point,
                // one 24 units in the end point, and one 15 units in asks for a new point.
                if (c.r < 0.33) {
                    if (c.g > small)
                        act(modeP, i, c.g);
                } else if (c.r > 0.67) {
                    if (c.e > small)
                        act(modeQ, i + 1, c.e);
                } else {
                    addAt(c, i);
                }
            }
        }
        if (moves.empty() && adds.empty())
            return 0;
        // Moves come first: their indices hold only until the insertions shift the list, and the
        // insertions then find their place among the moved anchors.
        for (const Placed& p : moves) {
            w.outline[size_t(p.index)].x = p.x;
            w.outline[size_t(p.index)].y = p.y;
            w.outlineAnchors[size_t(p.index)] = p.anchor;
        }
        const size_t before = w.outline.size();
        for (const Placed& p : adds)
            if (int32_t rc = appendOutlinePoint(14, p.x, p.y, p.anchor, OutlinePlace::ByAnchor))
                return rc;
        if (moves.empty() && w.outline.size() == before)
            return 0;
    }
    return 0;
}
