/*
 * Cuts the traced contour into straight stretches and the pieces between them, and cuts those
 * pieces again at corners. splitContour walks the segment list in traceWork(): a long new segment
 * is searched for a straight stretch, which begins as the cheapest short window and is then grown
 * at its ends, and what remains is searched for corners. The cost of a stretch is the area between
 * polyline and chord divided by the chord length. On a closed contour the points after lastPoint
 * repeat the start, so a segment can run across the seam, and its overlap with the head is
 * resolved at the end.
 */
#include "graphics/segment_split.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "graphics/segment_joints.h"
#include "graphics/trace_work.h"

namespace {

double directionTo(const TracePoint& p, const TracePoint& q) {
    return safeDirection(q.y - p.y, q.x - p.x);
}

// Also serves as a rating in gridStep, where plus or minus this value settles a move that brings
// no usable change in length.
constexpr double kNoCost = 10000;

// A measured candidate stretch.
struct Stretch {
    int32_t a = 0, b = 0;
    double cost = kNoCost, length = 0;
};

// A stretch that lineDeviation turns down keeps its chord length but costs kNoCost, so gridStep
// can still compare it and rates it badly as a way to grow.
Stretch measure(int32_t a, int32_t b) {
    Stretch s{a, b, kNoCost, 0};
    double area = 0, length = 0;
    if (lineDeviation(a, b, area, length) && length > 0)
        s.cost = area / length;
    s.length = length;
    return s;
}

// Grows (u > 0) or shrinks (u < 0) the stretch by one grid step; true with the move accepted.
bool gridStep(Stretch& cur, int32_t first, int32_t last, int32_t u, int32_t perSide) {
    const double tol = traceWork().tolerance;
    std::vector<Stretch> cands;
    for (int32_t i = 1; i <= 3; ++i) {
        if (u < 0 && i > perSide)
            break;
        const int32_t d = i * u;
        // Start moved back (or in), end fixed; then end moved on (or in), start fixed.
        const int32_t a = cur.a - d, b = cur.b + d;
        if (a >= first && a <= cur.b)
            cands.push_back(measure(a, cur.b));
        if (b <= last && b >= cur.a)
            cands.push_back(measure(cur.a, b));
    }
    int32_t best = -1;
    double bestRating = 0;
    for (int32_t i = 0; i < int32_t(cands.size()); ++i) {
        const Stretch& c = cands[size_t(i)];
        if (!(c.length > 0))
            continue;
        double rating;
        if (u > 0) {
            // When growing, the rating is the cost added per unit of length gained, and the lowest
            // wins. Going from cost 0.5 at length 10 to cost 0.8 at length 13 rates 0.1.
            if (c.length > cur.length)
                rating = (c.cost - cur.cost) / (c.length - cur.length);
            else
                rating = c.cost < cur.cost ? -kNoCost : kNoCost;
            const bool wins =
                best < 0 || rating < bestRating ||
                (rating == bestRating && rating < kNoCost && c.length > cands[size_t(best)].length);
            if (wins) {
                best = i;
                bestRating = rating;
            }
        } else {
            // When shrinking, the rating is the cost saved per unit of length lost, and the
            // highest positive one wins. Going from cost 2 at length 10 to cost 1 at length 8
            // rates 0.5.
            if (c.length < cur.length)
                rating = (c.cost - cur.cost) / (c.length - cur.length);
            else if (c.length > cur.length)
                rating = (cur.cost - c.cost) / (c.length - cur.length);
            else
                rating = c.cost < cur.cost ? -kNoCost : kNoCost;
            if (rating > 0 && (best < 0 || rating > bestRating)) {
                best = i;
                bestRating = rating;
            }
        }
    }
    if (best < 0)
        return false;
    // Growth must cost less than the tolerance per unit of length and shrinking must save more
    // than it; otherwise cur stays unchanged.
    if (u > 0 ? bestRating < tol : bestRating > tol) {
        cur = cands[size_t(best)];
        return true;
    }
    return false;
}

// Rounds up, so that the three multiples tried by gridStep reach at least v: 7 gives 3, 6 gives 2,
// and 0 still gives 1.
int32_t ceilThird(int32_t v) {
    return std::max<int32_t>(1, (v + 2) / 3);
}

// Refines a scanned window within first..last.
void refineStretch(Stretch& cur, int32_t first, int32_t last) {
    int32_t before = 0, after = 0;
    straightExtents(first, last, cur.a, cur.b, before, after);
    int32_t u = ceilThird(std::max(before, after));
    int32_t lastAccepted = 0;
    for (int guard = 0; guard < 10000; ++guard) {
        if (cur.a <= first && cur.b >= last)
            return;
        if (gridStep(cur, first, last, u, 3)) {
            lastAccepted = u;
            straightExtents(first, last, cur.a, cur.b, before, after);
            if (before == 0 && after == 0)
                return;
            u = ceilThird(std::max(before, after));
            continue;
        }
        if (u > 1) {
            // Large steps fall faster than small ones: 25 goes to 22, 19, 17, and from 9 down the
            // step falls by one.
            u -= 1 + u / 10;
            u = std::max(u, 1);
            continue;
        }
        // Rejected at u = 1.
        if (lastAccepted == 1)
            return;
        const int32_t points = cur.b - cur.a + 1;
        if (!(cur.length > 0) || points <= 1)
            return;
        // A coarse step may have gone too far, so one shrink is tried by fewer points than that
        // step: after an accepted step of 3, by one or two points at either end.
        const int32_t perSide = lastAccepted > 0 ? lastAccepted - 1 : std::min(points, 4);
        gridStep(cur, first, last, -1, perSide);
        return;
    }
}

} // namespace

bool lineDeviation(int32_t first, int32_t last, double& area, double& length) {
    const TraceWork& w = traceWork();
    // Tolerances up to 4 are raised to 4.001 for this test, while acceptStraightStretch still
    // weighs the cost against the real one.
    const double tol = w.tolerance <= 4 ? 4.001 : w.tolerance;
    area = 0;
    if (first == last) {
        length = tracePoint(first).step;
        return true;
    }
    const TracePoint& p = tracePoint(first - 1);
    const TracePoint& q = tracePoint(last);
    const double l = std::hypot(q.x - p.x, q.y - p.y);
    // A stretch that returns to its start has no chord. The length is still set, as it is for the
    // refusals below, because measure passes it on.
    if (l < 1e-7) {
        length = l;
        return false;
    }
    length = l;
    const double ux = (q.x - p.x) / l, uy = (q.y - p.y) / l;
    auto distance = [&](int32_t k) { return (tracePoint(k).y - p.y) * ux - (tracePoint(k).x - p.x) * uy; };
    auto along = [&](int32_t k) { return (tracePoint(k).x - p.x) * ux + (tracePoint(k).y - p.y) * uy; };
    if (last - first + 1 > 4 && std::fabs(distance((first + last) / 2)) > tol)
        return false;
    double d0 = 0, t0 = 0;
    for (int32_t k = first; k <= last; ++k) {
        // The last point lies on the chord by definition, so its exact values are used in place of
        // rounded ones.
        const double d1 = k == last ? 0 : distance(k), t1 = k == last ? l : along(k);
        if (std::fabs(d1) > tol)
            return false;
        const double dt = std::fabs(t1 - t0);
        if ((d0 >= 0) == (d1 >= 0) || d0 == 0 || d1 == 0) {
            area += std::fabs(d0 + d1) / 2 * dt;
        } else {
            // The polyline crosses the chord here, so the area is that of two triangles. Distances
            // 1 and -3 over a run of 4 give (1 + 9) / 4 * 4 / 2 = 5, which is 0.5 plus 4.5.
            const double s = std::fabs(d0) + std::fabs(d1);
            area += (d0 * d0 + d1 * d1) / s * dt / 2;
        }
        d0 = d1;
        t0 = t1;
    }
    return true;
}

bool acceptStraightStretch(double cost, double length) {
    const TraceWork& w = traceWork();
    if (w.lineLength < 1e-7)
        return true;
    double f;
    if (w.tolerance < 1e-7)
        f = cost < 1e-7 ? 1 : 0;
    else
        f = 1 - cost / w.tolerance;
    // A stretch may make up for cost with length. With tolerance 2 and cost 0.5, f is 0.75 and the
    // stretch must be longer than lineLength; at cost 0 three quarters of it suffice, and at cost
    // 2 no length does.
    return length / w.lineLength * f > 0.75;
}

void straightExtents(int32_t rangeStart, int32_t rangeEnd, int32_t stretchStart, int32_t stretchEnd,
                     int32_t& before, int32_t& after) {
    const TraceWork& w = traceWork();
    const TracePoint& s = tracePoint(stretchStart - 1);
    const TracePoint& e = tracePoint(stretchEnd);
    const double c = directionTo(s, e);
    const double l = std::hypot(e.x - s.x, e.y - s.y);
    const double band = 2 * w.tolerance;
    auto okBack = [&](int32_t k) {
        const TracePoint& p = tracePoint(stretchStart - 1 - k);
        // The turn of the chord caused by the moved end, taken as a sideways shift over the length
        // l, must stay within two tolerances. A turn of 0.1 over a length of 20 shifts by just
        // under 2.
        return std::fabs(std::sin(angleDiff(directionTo(p, e), c)) * l) < band;
    };
    auto okOn = [&](int32_t k) {
        const TracePoint& p = tracePoint(stretchEnd + k);
        return std::fabs(std::sin(angleDiff(directionTo(s, p), c)) * l) < band;
    };
    auto reach = [](int32_t available, auto ok) {
        // Long ranges are first walked in strides of a twentieth, then point by point: with 100
        // points available the stride is 5. Points jumped over by a stride are not tested.
        const int32_t stride = std::max<int32_t>(1, available / 20);
        int32_t k = 0;
        while (k + stride <= available && ok(k + stride))
            k += stride;
        while (k + 1 <= available && ok(k + 1))
            ++k;
        return k;
    };
    before = reach(std::max<int32_t>(0, stretchStart - rangeStart), okBack);
    after = reach(std::max<int32_t>(0, rangeEnd - stretchEnd), okOn);
}

bool scanStraightWindows(int32_t first, int32_t last, int32_t limit, int32_t& bestA, int32_t& bestB,
                         double& bestCost, double& bestLength) {
    const double ll = traceWork().lineLength;
    bestCost = kNoCost;
    bool found = false;
    int32_t s = first, e = first - 1;
    double len = 0; // steps s..e
    while (s <= last) {
        // Once a window is found, only starts inside the best one are still tried, so the search
        // settles on an early good place and does not compare the whole range.
        if (s > limit || (found && s > bestB))
            break;
        // A step longer than half the line length forms a window by itself, even when it falls
        // short of the full length.
        if (tracePoint(s).step > ll / 2) {
            e = s;
            len = tracePoint(s).step;
        } else {
            if (e < s) {
                e = s - 1;
                len = 0;
            }
            while (len < ll && e < last) {
                ++e;
                len += tracePoint(e).step;
            }
            if (len < ll)
                break;
        }
        double area = 0, chord = 0;
        // The comparison is strict, so the earliest of equally cheap windows is kept.
        if (lineDeviation(s, e, area, chord) && chord > 0 && area / chord < bestCost) {
            bestCost = area / chord;
            bestA = s;
            bestB = e;
            bestLength = chord;
            found = true;
        }
        // Advance the start, by more while the rest still reaches the line length.
        len -= tracePoint(s).step;
        ++s;
        while (s < e && len - tracePoint(s).step > ll) {
            len -= tracePoint(s).step;
            ++s;
        }
        if (e < s) {
            e = s - 1;
            len = 0;
        }
    }
    return found;
}

bool findStraightStretch(int32_t first, int32_t last, int32_t limit, int32_t& stretchFirst,
                         int32_t& stretchLast) {
    int32_t from = first;
    while (from <= last && from <= limit) {
        Stretch cur;
        if (!scanStraightWindows(from, last, limit, cur.a, cur.b, cur.cost, cur.length))
            return false;
        const int32_t scanned = cur.a;
        // Refinement may use the whole range from first, including points before the scanned
        // window that earlier rounds passed over.
        refineStretch(cur, first, last);
        if (cur.a <= limit && acceptStraightStretch(cur.cost, cur.length)) {
            stretchFirst = cur.a;
            stretchLast = cur.b;
            return true;
        }
        // Going on behind the scanned start, not the refined one, moves from forward in each round
        // and so ends the loop.
        from = scanned + 1;
    }
    return false;
}

bool isCorner(int32_t q) {
    const TraceWork& w = traceWork();
    const double s1 = tracePoint(q).step, s2 = tracePoint(q + 1).step;
    // Two long steps need no further look: with minLength 4, steps of 6 and 6 give 12 / 3 = 4 and
    // pass. findCornerPoint has already checked the turn between them.
    if (w.minLength <= (s1 + s2) / 3)
        return true;
    const int32_t reaches = w.minLength <= (s1 + s2) / 2 ? 3 : 4;
    const double g = w.minLength / reaches;
    const int32_t lastIndex = int32_t(w.points.size()) - 1;
    // Samples backward and forward by arc length.
    std::vector<double> bx, by, fx, fy;
    for (int side = 0; side < 2; ++side) {
        ContourAnchor anchor{0, q};
        double x = tracePoint(q).x, y = tracePoint(q).y;
        const ContourAnchor limit = side == 0 ? ContourAnchor{0, 0} : ContourAnchor{0, lastIndex};
        for (int32_t k = 0; k < reaches; ++k) {
            const double f = stepAlongContour(0, limit, anchor, x, y, side == 0 ? -g : g);
            (side == 0 ? bx : fx).push_back(x);
            (side == 0 ? by : fy).push_back(y);
            if (f <= 0.9999) {
                if (w.closed)
                    return false;
                break;
            }
        }
    }
    // On an open contour one side can run out early. Repeating its last sample pairs each sample
    // of the longer side with one; neither list is empty, since the first sample is stored before
    // the break.
    while (bx.size() < fx.size()) {
        bx.push_back(bx.back());
        by.push_back(by.back());
    }
    while (fx.size() < bx.size()) {
        fx.push_back(fx.back());
        fy.push_back(fy.back());
    }
    const int32_t count = int32_t(fx.size());
    const TracePoint& c = tracePoint(q);
    std::vector<double> angle(size_t(count), 0.0), u(size_t(count), 0.0);
    for (int32_t k = 0; k < count; ++k) {
        double a = angleDiff(safeDirection(fy[size_t(k)] - c.y, fx[size_t(k)] - c.x),
                             safeDirection(c.y - by[size_t(k)], c.x - bx[size_t(k)]));
        // The sign is flipped where the turn wraps past pi, so the series stays smooth for the
        // parabola: 3.0 followed by -3.1 is read as 3.1.
        if (k > 0 && std::fabs(a - angle[size_t(k - 1)]) > kTracePi)
            a = -a;
        angle[size_t(k)] = a;
        u[size_t(k)] = g * (k + 1);
    }
    const double t = w.cornerAngle;
    if (count < 4)
        return std::fabs(angle[size_t(count - 1)]) > t;
    double c0, c1, c2, mean, residual;
    if (!regressParabola(u.data(), angle.data(), count, c0, c1, c2, mean, residual))
        return false;
    auto at = [&](double x) { return c0 + c1 * (x - mean) + c2 * (x - mean) * (x - mean); };
    const double uw = u[size_t(count - 1)];
    const double a0 = at(0), aw = at(uw);
    // A turn that changes direction between the point itself and the full reach is not a corner.
    if (!((a0 > 0 && aw > 0) || (a0 < 0 && aw < 0)))
        return false;
    const double slope0 = c1 - 2 * c2 * mean, slopeW = c1 + 2 * c2 * (uw - mean);
    const double A0 = std::fabs(a0), AW = std::fabs(aw);
    if ((slope0 > 0) != (slopeW > 0) && c2 != 0) {
        const double AE = std::fabs(at(mean - c1 / (2 * c2)));
        // The turn peaks inside the reach. The peak must top the threshold, and the far end may
        // fall short by less than twice that excess: with t 0.5, peak 0.8 and far end 0.1, 0.2 is
        // below 0.3 and it is a corner.
        if (AE > A0)
            return AE - t > 0 && -0.5 * (AW - t) < AE - t;
        if (AE - t > 0)
            return true;
        return AW - t > -0.5 * (AE - t);
    }
    if (AW > A0) {
        if (t <= A0)
            return true;
        return c2 < 0 && AW - t > 0 && AW - t > t - A0;
    }
    // The turn fades with the reach, so its value at the point must exceed the threshold by more
    // than half of what the far end lacks: 0.7 and 0.2 against 0.5 compare 0.2 with 0.15 and pass.
    return A0 - t > 0 && A0 - t > -0.5 * (AW - t);
}

namespace {

// The turn at q seen over a reach on either side: the direction of the chord from the point
// the reach before q to q against that from q to the point the reach after it. Over a few
// pixels the stairs of a digitised curve turn the chords by some degrees only, where each
// single step turns by 90. 2 * pi when a closed contour cannot be walked the whole reach.
double chordTurn(int32_t q, double reach) {
    const TraceWork& w = traceWork();
    const int32_t lastIndex = int32_t(w.points.size()) - 1;
    const TracePoint& c = tracePoint(q);
    double ends[2][2];
    for (int side = 0; side < 2; ++side) {
        ContourAnchor anchor{0, q};
        double x = c.x, y = c.y;
        const ContourAnchor limit = side == 0 ? ContourAnchor{0, 0} : ContourAnchor{0, lastIndex};
        const double f = stepAlongContour(0, limit, anchor, x, y, side == 0 ? -reach : reach);
        if (f <= 0.9999 && w.closed)
            return 2 * kTracePi;
        ends[side][0] = x;
        ends[side][1] = y;
    }
    return angleDiff(safeDirection(ends[1][1] - c.y, ends[1][0] - c.x),
                     safeDirection(c.y - ends[0][1], c.x - ends[0][0]));
}

} // namespace

int32_t findCornerPoint(int32_t first, int32_t last) {
    const TraceWork& w = traceWork();
    const double t = w.cornerAngle;
    const double reach = std::max(w.minLength, 3 * w.tolerance);
    for (int32_t q = first; q < last; ++q) {
        const double turn = angleDiff(tracePoint(q + 1).direction, tracePoint(q).direction);
        // The turn between two single steps is a cheap first filter; the costlier sampling in
        // isCorner and the chords are used only for points that pass it.
        if (std::fabs(turn) < t || !isCorner(q))
            continue;
        const double seen = chordTurn(q, reach);
        if (seen > kTracePi || std::fabs(seen) < t)
            continue;
        // The corner is where the chords turn most, among the bends of the next reach.
        int32_t best = q;
        double bestTurn = std::fabs(seen), along = 0;
        for (int32_t r = q + 1; r < last; ++r) {
            along += tracePoint(r).step;
            if (along > reach)
                break;
            const double other = chordTurn(r, reach);
            // Only bends in the same direction as the first can take over, and the value for a
            // contour that cannot be walked is left out here as it is above.
            if (other <= kTracePi && (other > 0) == (seen > 0) && std::fabs(other) > bestTurn) {
                best = r;
                bestTurn = std::fabs(other);
            }
        }
        return best;
    }
    return -1;
}

int32_t splitContour() {
    TraceWork& w = traceWork();
    const int32_t n = w.lastPoint;
    int32_t rc = 0;
    auto newAfter = [&](int32_t ref, int32_t lastPoint, int16_t status, SegmentLink link) {
        // The length is summed after the insertion, because the first point of a segment depends
        // on its place in the list. On failure rc holds the code and -1 is returned.
        const int32_t s = newSegment(rc);
        if (s < 0)
            return -1;
        traceSegment(s).lastPoint = lastPoint;
        traceSegment(s).status = status;
        insertSegment(s, ref, link);
        traceSegment(s).length = sumStepLengths(segmentFirstPoint(s), lastPoint);
        return s;
    };
    auto relength = [](int32_t s) {
        traceSegment(s).length = sumStepLengths(segmentFirstPoint(s), traceSegment(s).lastPoint);
    };
    // The next segment to visit after s: the next one with status 0 or 1, unless the walk
    // reaches the wrap copy first.
    auto nextToVisit = [&](int32_t s) {
        for (int32_t t = traceSegment(s).next; t >= 0; t = traceSegment(t).next) {
            const int32_t first = segmentFirstPoint(t);
            // Past the seam, only a segment that starts right at point n + 1 is still visited, and
            // only while the head is not straight. It is cut to the copy of the head: with n = 100
            // and a head ending at 12, it ends at 112 at the latest.
            if (first > n) {
                if (first > n + 1 || traceSegment(w.head).status == kSegmentStraight)
                    return -1;
                traceSegment(t).status = kSegmentRemainder;
                traceSegment(t).lastPoint = std::min(traceSegment(t).lastPoint, traceSegment(w.head).lastPoint + n);
                relength(t);
                return t;
            }
            if (traceSegment(t).status == kSegmentNew || traceSegment(t).status == kSegmentRemainder)
                return t;
        }
        return -1;
    };
    int32_t cur = w.head;
    for (int guard = 0; cur >= 0 && guard < 1000000; ++guard) {
        // One visit can split off a piece on either side, so two free segments are made ready
        // before the reference s is taken.
        if (w.freeSegments.size() < 2 && (rc = growSegmentPool()) != 0)
            return rc;
        TraceSegment& s = traceSegment(cur);
        const int32_t first = segmentFirstPoint(cur);
        if (s.status == kSegmentNew && s.length > w.lineLength) {
            int32_t a = 0, b = 0;
            if (findStraightStretch(first, s.lastPoint, n, a, b)) {
                const int32_t end = s.lastPoint;
                int32_t before = -1, after = -1;
                // The piece in front goes in while cur still has its old end; cur is then cut to b
                // and the rest is added behind it. The length of cur is summed again last, when
                // both neighbours are in place.
                if (a > first &&
                    (before = newAfter(cur, a - 1, kSegmentNew, SegmentLink::Before)) < 0)
                    return rc;
                traceSegment(cur).lastPoint = b;
                traceSegment(cur).status = kSegmentStraight;
                if (b < end && (after = newAfter(cur, end, kSegmentNew, SegmentLink::After)) < 0)
                    return rc;
                relength(cur);
                if (before >= 0 || after >= 0) {
                    cur = before >= 0 ? before : after;
                    continue;
                }
            }
        }
        if (traceSegment(cur).status == kSegmentNew || traceSegment(cur).status == kSegmentRemainder) {
            if (traceSegment(cur).lastPoint > n && cur != w.head && w.closed) {
                traceSegment(cur).lastPoint = std::min(traceSegment(cur).lastPoint, traceSegment(w.head).lastPoint + n);
                relength(cur);
            }
            const int32_t corner = findCornerPoint(segmentFirstPoint(cur), traceSegment(cur).lastPoint);
            if (corner >= 0 && corner < traceSegment(cur).lastPoint) {
                const int32_t end = traceSegment(cur).lastPoint;
                traceSegment(cur).lastPoint = corner;
                traceSegment(cur).status = kSegmentCandidate;
                // The rest is marked as a remainder, so it is searched for further corners but not
                // for straight stretches again.
                const int32_t rest = newAfter(cur, end, kSegmentRemainder, SegmentLink::After);
                if (rest < 0)
                    return rc;
                relength(cur);
                cur = rest;
                continue;
            }
            traceSegment(cur).status = kSegmentCandidate;
        }
        cur = nextToVisit(cur);
    }

    // Close up: trailing unfinished segments go, then the overlap with the head.
    while (w.tail >= 0 && traceSegment(w.tail).status < kSegmentCandidate && w.tail != w.head)
        removeSegment(w.tail);
    // Behind a straight head the wrap copy only repeats the head: pieces that a corner split
    // left there go, and a segment running into the copy ends at point n.
    if (w.closed && w.head >= 0 && traceSegment(w.head).status == kSegmentStraight) {
        while (w.tail != w.head && segmentFirstPoint(w.tail) > n)
            removeSegment(w.tail);
        if (w.tail != w.head && traceSegment(w.tail).lastPoint > n) {
            traceSegment(w.tail).lastPoint = n;
            relength(w.tail);
        }
    }
    if (w.tail >= 0 && traceSegment(w.tail).lastPoint > n) {
        if (w.tail == w.head) {
            traceSegment(w.tail).lastPoint = n;
            relength(w.tail);
            traceSegment(w.tail).status = kSegmentCurved;
        } else {
            // k is the number of points at the start of the contour that the tail covers a second
            // time. With n = 100 and a tail ending at 108, k is 8.
            const int32_t k = traceSegment(w.tail).lastPoint - n;
            const int32_t headCount = traceSegment(w.head).lastPoint;
            const int32_t pred = traceSegment(w.tail).previous;
            // The tail is an exact second copy of the head, and the segment before it already ends
            // at the seam.
            if (pred >= 0 && traceSegment(pred).lastPoint == n && k == headCount) {
                removeSegment(w.tail);
            } else if (k == headCount && traceSegment(w.tail).status < traceSegment(w.head).status) {
                traceSegment(w.tail).lastPoint = n;
                relength(w.tail);
            } else {
                // Here the tail wins the overlap. With k = 8, a head ending at 5 is removed and a
                // next segment ending at 15 keeps points 9 to 15. Its length is summed before the
                // rotation, while the old numbering holds.
                while (w.head >= 0 && w.head != w.tail && traceSegment(w.head).lastPoint < k)
                    removeSegment(w.head);
                if (w.head >= 0 && w.head != w.tail && traceSegment(w.head).lastPoint == k)
                    removeSegment(w.head);
                const int32_t h = w.head;
                traceSegment(h).length = sumStepLengths(k + 1, traceSegment(h).lastPoint);
                // The tail has swallowed all the others. Kind 13 keeps classifySegments from
                // taking the single segment for a smooth closed curve before its joint is
                // measured.
                if (h == w.tail) {
                    traceSegment(h).status = kSegmentCurved;
                    traceSegment(h).jointKind = 13;
                }
                rotateClosedContour(k);
            }
        }
    }
    // Candidates that leave the band are curved for good; the others stay open until
    // classifySegments settles them.
    for (int32_t s = w.head; s >= 0; s = traceSegment(s).next)
        if (traceSegment(s).status == kSegmentCandidate &&
            !isWithinLineBand(segmentFirstPoint(s), traceSegment(s).lastPoint))
            traceSegment(s).status = kSegmentCurved;
    return 0;
}
