// Relations between two contours: equality within a tolerance, shared length, nesting, and
// the walks that follow two contours from a common point.
#include "geometry/lc_path.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>
#include <vector>

#include "geometry/bezier_segment.h"
#include "geometry/geo_predicates.h"
#include "geometry/lc_cut_table.h"

namespace {

// A square tolerance: each coordinate may differ by up to tol, so (0,0) and (3,3) pass with tol 3
// although they lie more than 4 apart. The 64-bit subtraction keeps far-apart coordinates from
// overflowing.
bool within(const LC_Path& a, int32_t i, const LC_Path& b, int32_t j, int64_t tol) {
    return std::llabs(int64_t(a.x[i]) - b.x[j]) <= tol &&
           std::llabs(int64_t(a.y[i]) - b.y[j]) <= tol;
}

// One direction of travel along a contour, so that the walks below share one loop for both senses.
// A step can give an index outside the points, which is why callers test valid() before they read
// a coordinate.
struct Walk {
    LC_Path& p;
    bool forward;
    int32_t step(int32_t i) const { return forward ? p.next(i) : p.prev(i); }
    // Index of the first point ahead of P when starting at point i.
    int32_t start(int32_t i, double px, double py) const {
        // Segment i runs from point i to the next one, so the point ahead of a P on it is next(i)
        // going forward and i itself going backward. If that point is P itself, one more step is
        // taken, or the walk would begin with a segment of no length.
        int32_t a = forward ? p.next(i) : i;
        if (a >= 0 && a < p._number && pointsCoincide(p.x[a], p.y[a], px, py))
            a = step(a);
        return a;
    }
    bool valid(int32_t i) const { return i >= 0 && i < p._number; }
};

// Tangents at a point in the contour's own direction: the first three values belong to the side
// before the point in index order, the last three to the side after it. Ahead of a forward walk is
// therefore the second triple, ahead of a backward walk the first, so the walk's direction flag
// can serve as the selector.
struct TangentPair {
    double v[6];
    double cdx(bool second) const { return second ? v[3] : v[0]; }
    double cdy(bool second) const { return second ? v[4] : v[1]; }
    double cr(bool second) const { return second ? v[5] : v[2]; }
};

void tangentsOf(LC_Path& p, int32_t i, double px, double py, int which, TangentPair* t) {
    p.tangentsAt(i, px, py, which, &t->v[0], &t->v[1], &t->v[2], &t->v[3], &t->v[4], &t->v[5]);
}

} // namespace

// With a fixed start, points are paired index by index, the last one included. With any start,
// other is first rotated so that one of its points meets point 0 here. Either way the point counts
// must agree, so an extra point on a straight edge already makes two contours unequal.
bool LC_Path::equalsWithin(const LC_Path& other, int32_t tol, StartPoint start) const {
    const bool cyclic = start == StartPoint::Any;
    if (_number != other._number)
        return false;
    if (&other == this)
        return true;
    if (!cyclic) {
        for (int32_t i = 0; i < _number; ++i)
            if (!within(*this, i, other, i, tol))
                return false;
        return true;
    }
    if (_number < 2)
        return _number == 0 || within(*this, 0, other, 0, tol);
    // The rotation is found with a tolerance of 1 whatever tol is, and the first hit is the one
    // used. Without a hit k stays 0, and the comparison below decides with tol.
    int32_t k = 0;
    for (int32_t j = 0; j < other._number; ++j)
        if (within(*this, 0, other, j, 1)) {
            k = j;
            break;
        }
    // The last point is left out because in a closed contour it repeats point 0.
    for (int32_t i = 0; i <= _number - 2; ++i) {
        if (!within(*this, i, other, k, tol))
            return false;
        // The qualified name calls LC_Path's own next even when other is of a derived type, so k
        // moves by the same rule for each kind of contour.
        k = other.LC_Path::next(k);
    }
    return true;
}

// The counterpart of equalsWithin for contours traced in opposite senses: point i meets point n -
// 1 - i, so with five points 1 is paired with 3.
bool LC_Path::equalsReversedWithin(const LC_Path& other, int32_t tol, StartPoint start) const {
    const bool cyclic = start == StartPoint::Any;
    if (_number != other._number)
        return false;
    const int32_t n = _number;
    if (!cyclic) {
        for (int32_t i = 0; i < n; ++i)
            if (!within(*this, i, other, n - 1 - i, tol))
                return false;
        return true;
    }
    if (n < 2)
        return n == 0 || within(*this, 0, other, 0, tol);
    int32_t k = n - 1;
    for (int32_t j = n - 1; j >= 0; --j)
        if (within(*this, 0, other, j, 1)) {
            k = j;
            break;
        }
    for (int32_t i = 0; i <= n - 2; ++i) {
        if (!within(*this, i, other, k, tol))
            return false;
        // Going down past 0 continues at n - 2, not n - 1, since the last point repeats point 0
        // and would otherwise be compared twice in a row.
        k = k - 1 < 0 ? n - 2 : k - 1;
    }
    return true;
}

// Unlike the point-by-point comparisons, this accepts contours with different numbers of points.
// The cheap tests on box and area come first and reject most of the work that the walk along both
// outlines would cost.
bool LC_Path::isCongruentWith(LC_Path& other, double tol) {
    if (_number < 1 || other._number < 1)
        return false;
    const int64_t c = roundToInt(tol);
    const GeoBox& a = _encl_area;
    const GeoBox& b = other._encl_area;
    if (std::llabs(int64_t(a.xmin) - b.xmin) > c || std::llabs(int64_t(a.ymin) - b.ymin) > c ||
        std::llabs(int64_t(a.xmax) - b.xmax) > c || std::llabs(int64_t(a.ymax) - b.ymax) > c)
        return false;
    // The ratio test alone would reject tiny contours for rounding: areas of 0.004 and 0.012 fail
    // it, but differ by 0.008 and pass the second condition.
    const double aa = std::fabs(_area), ab = std::fabs(other._area);
    if (!((aa >= 0.85 * ab && ab >= 0.85 * aa) || std::fabs(aa - ab) <= 0.01))
        return false;
    int32_t k = 0;
    // The nearest segment gives the walk its starting place here for point 0 of other. d is a
    // squared distance and the comparison is strict, so a tol of 0 yields false even for identical
    // contours.
    const double d = nearestSegment(other.x[0], other.y[0], &k);
    if (!(tol * tol > d))
        return false;
    // The sign of the area gives the sense of rotation. Contours with opposite signs are walked in
    // opposite index directions, so that both walks move the same way in the plane.
    const bool sameSense = (_area >= 0) == (other._area >= 0);
    return coincidesFrom(other.x[0], other.y[0], k, WalkDirection::Forward, other, 0,
                         sameSense ? WalkDirection::Forward : WalkDirection::Backward, tol);
}

// All or nothing: the whole length of this contour when the two agree in one of three ways,
// otherwise 0. A partly shared outline also counts as 0.
double LC_Path::sharedLength(LC_Path& other, int32_t tol, int) {
    if (equalsWithin(other, tol, StartPoint::Fixed) ||
        equalsReversedWithin(other, tol, StartPoint::Fixed) || isCongruentWith(other, tol))
        return totalLength();
    return 0;
}

// Returns 0 when b is taken to lie inside a, 1 when it is not, and 2 when contours of nearly equal
// box and area cannot be told apart. Boxes and areas settle what they can before points are
// located, which is the costly part.
int LC_Path::compareNesting(LC_Path& b, NestingProbe* probe) {
    LC_Path& a = *this;
    const double aa = std::fabs(a._area), ab = std::fabs(b._area);
    const GeoBox& ra = a._encl_area;
    const GeoBox& rb = b._encl_area;
    auto near10 = [](int32_t u, int32_t v) { return std::llabs(int64_t(u) - v) <= 10; };
    const bool similar = near10(ra.xmin, rb.xmin) && near10(ra.ymin, rb.ymin) &&
                         near10(ra.xmax, rb.xmax) && near10(ra.ymax, rb.ymax) && aa >= 0.85 * ab &&
                         ab >= 0.85 * aa;
    if (similar) {
        // The box around both contours, with each side divided by 1000 to match the unit of _area.
        // If a's area and 85% of b's do not fit into it side by side, the two must overlap and the
        // larger one is the outer. With t = 1.0, aa = 0.6 and ab = 0.55, 0.4675 exceeds the
        // remaining 0.4, so the result is 0.
        const double ux = (double(std::max(ra.xmax, rb.xmax)) - std::min(ra.xmin, rb.xmin)) / 1000;
        const double uy = (double(std::max(ra.ymax, rb.ymax)) - std::min(ra.ymin, rb.ymin)) / 1000;
        const double t = ux * uy;
        if (0.85 * ab >= t - aa && aa > ab)
            return 0;
        if (0.85 * aa >= t - ab && aa < ab)
            return 1;
        // Votes of each contour's points against the other.
        auto vote = [](LC_Path& tested, LC_Path& against) {
            if (tested._number <= 1)
                return 2;
            int in = 0, out = 0;
            // Two votes for one side end the count, so usually few points are located. Results
            // other than 0 and 1 do not vote, and control points of curves are passed over because
            // they need not lie on the outline.
            for (int32_t i = 0; i <= tested._number - 2 && in < 2 && out < 2; ++i) {
                if (tested.isBezierPath() && tested.kindAt(i) == PT_CURVE)
                    continue;
                const int r = against.locatePoint(tested.x[i], tested.y[i]);
                if (r == 0)
                    ++in;
                else if (r == 1)
                    ++out;
            }
            if (in == out)
                return 2;
            return out > in ? 1 : 0;
        };
        const int vB = vote(b, a);
        const int vA = vote(a, b);
        int result = 2;
        // One-sided answers decide at once. Two contours that each claim to hold the other, or two
        // ties, contradict or say nothing and go on to the areas.
        if (vB == 0) {
            if (vA != 0)
                return 0;
        } else if (!(vB == 2 && vA == 2)) {
            if (vA == 0 || (vB == 1 && vA != vB))
                return 1;
            // Reached when a's points lie outside b and b's do not lie inside a. Points beside the
            // outlines are then tried in place of the vertices; if both turn out to be inside the
            // other contour, the areas decide as well.
            int32_t px, py;
            b.pointBeside(b._number / 4, &px, &py);
            if (a.locatePoint(px, py) != 0)
                return 1;
            a.pointBeside(a._number / 4, &px, &py);
            if (b.locatePoint(px, py) != 0)
                return 0;
        }
        if (aa > ab + 0.01)
            return 0;
        if (ab > aa + 0.01)
            return 1;
        return result;
    }
    // A b that reaches more than 10 units beyond a's box, or whose area is clearly larger than
    // a's, cannot be inside. The coordinates are widened before the 10 is applied, so values near
    // the integer limits do not wrap.
    if (int64_t(rb.xmin) < int64_t(ra.xmin) - 10 || int64_t(rb.ymin) < int64_t(ra.ymin) - 10 ||
        int64_t(rb.xmax) > int64_t(ra.xmax) + 10 || int64_t(rb.ymax) > int64_t(ra.ymax) + 10 ||
        aa < 0.85 * ab)
        return 1;
    const double rectArea =
        (double(ra.xmax) - ra.xmin) / 1000 * ((double(ra.ymax) - ra.ymin) / 1000);
    // What a leaves free in its own box is too small for b, so b must overlap a. With a box of
    // 1.0, aa = 0.9 and ab = 0.2, 0.17 exceeds the free 0.1 and the result is 0.
    if (0.85 * ab >= rectArea - aa)
        return 0;
    // Nothing below depends on a but its answers: what b tells of itself is kept in the probe
    // when one is given (a small contour is tested against every large one whose box holds it).
    NestingProbe local;
    // A probe holds answers about one b, so it must be passed again only with the same, unchanged
    // b; the contour a may differ from call to call.
    NestingProbe& pr = probe ? *probe : local;
    if (!pr.besideKnown) {
        b.pointBeside(b._number / 4, &pr.p1x, &pr.p1y);
        b.pointBeside(3 * b._number / 4, &pr.p2x, &pr.p2y);
        pr.besideKnown = true;
    }
    const int r1 = a.locatePoint(pr.p1x, pr.p1y), r2 = a.locatePoint(pr.p2x, pr.p2y);
    if (r1 == r2)
        return r1;
    // The two points disagree about a, so it matters on which side of b they lie. A negative
    // ownKnown means not yet asked, 1 that both lie on the same side of b, 0 that they do not.
    if (pr.ownKnown < 0) {
        pr.r1Own = b.locatePoint(pr.p1x, pr.p1y);
        pr.ownKnown = pr.r1Own == b.locatePoint(pr.p2x, pr.p2y) ? 1 : 0;
    }
    if (pr.ownKnown == 1) {
        if (!pr.middleKnown) {
            b.pointBeside(b._number / 2, &pr.qx, &pr.qy);
            pr.middleKnown = true;
        }
        return a.locatePoint(pr.qx, pr.qy);
    }
    // The points lie on different sides of b, and the one inside b speaks for it: p1 if its own
    // answer was 0, otherwise p2.
    return pr.r1Own != 0 ? r2 : r1;
}

// Walks both outlines from P at once, always on to the nearer next point, and requires each point
// passed to lie within tol of the other outline. True means that both walks got round without
// parting.
bool LC_Path::coincidesFrom(double px, double py, int32_t i, WalkDirection walkA, LC_Path& other,
                            int32_t j, WalkDirection walkB, double tol) {
    const bool fA = walkA == WalkDirection::Forward, fB = walkB == WalkDirection::Forward;
    const Walk wa{*this, fA}, wb{other, fB};
    int32_t a = wa.start(i, px, py), b = wb.start(j, px, py);
    const int32_t nA = _number - countControlPoints();
    const int32_t nB = other._number - other.countControlPoints();
    int32_t sA = 0, sB = 0;
    bool ok = true;
    while (ok) {
        // One round takes a step fewer than there are points, since the last repeats the first.
        // The walk ends when either contour exceeds its count, and the other must have come round
        // by then: with 5 points against 20, the 21st step on the longer one finds at least 4 on
        // the shorter.
        if (sA > nA || sB > nB)
            return ok && sA >= nA - 1 && sB >= nB - 1;
        if (!wa.valid(a) || !wb.valid(b))
            return false;
        const double ax = x[a], ay = y[a], bx = other.x[b], by = other.y[b];
        // A segment is named by its first point in index order, so the one being travelled is
        // prev() of the point ahead going forward, and that point itself going backward.
        const int32_t segB = fB ? other.prev(b) : b, segA = fA ? prev(a) : a;
        if (pointsCoincide(ax, ay, bx, by)) {
            if (!probeBehind(a, fA, px, py, other, segB, tol) ||
                !other.probeBehind(b, fB, px, py, *this, segA, tol))
                return false;
            ++sA;
            ++sB;
            // P moves to the middle of the two points, so neither contour's rounding is favoured
            // in the next distances.
            px = (ax + bx) / 2;
            py = (ay + by) / 2;
            a = wa.step(a);
            b = wb.step(b);
        } else if (squaredDistance(bx, by, px, py) > squaredDistance(ax, ay, px, py)) {
            ++sA;
            ok = probeBehind(a, fA, px, py, other, segB, tol) &&
                 other.isOnSegment(segB, ax, ay, tol);
            px = ax;
            py = ay;
            a = wa.step(a);
        } else {
            ++sB;
            ok = other.probeBehind(b, fB, px, py, *this, segA, tol) &&
                 isOnSegment(segA, bx, by, tol);
            px = bx;
            py = by;
            b = wb.step(b);
        }
    }
    return false;
}

// Follows both contours from P for as long as their tangents ahead agree. Returns true at the
// first place where they differ, and false when a walk runs out first or cannot start. The output
// arrays receive the tangents last computed, which stay zero if no step was taken.
bool LC_Path::tangentsMatch(double px, double py, int32_t i, WalkDirection walkA, LC_Path& other,
                            int32_t j, WalkDirection walkB, double* thisTangents,
                            double* otherTangents) {
    const bool fA = walkA == WalkDirection::Forward, fB = walkB == WalkDirection::Forward;
    const Walk wa{*this, fA}, wb{other, fB};
    int32_t a = wa.start(i, px, py), b = wb.start(j, px, py);
    TangentPair ta{}, tb{};
    auto emit = [&]() {
        std::copy(ta.v, ta.v + 6, thisTangents);
        std::copy(tb.v, tb.v + 6, otherTangents);
    };
    if (!wa.valid(a) || !wb.valid(b)) {
        emit();
        return false;
    }
    // The same point of the same contour would agree with itself all the way round, so the answer
    // is given at once.
    if (&other == this && a == b) {
        tangentsOf(*this, a, px, py, 0, &ta);
        tb = ta;
        emit();
        return false;
    }
    int32_t cA = 0, cB = 0;
    // Where both go together point by point the walk remembers, per state, how many steps in
    // step pass, and jumps over what it knows; the states of the current run of such steps
    // wait with the count of passes before them until the run ends.
    LC_CutTable* ta0 = _table;
    LC_CutTable* tb0 = other._table;
    const bool memo = ta0 && tb0 && !ta0->walkOrder(fA).empty() && !tb0->walkOrder(fB).empty();
    const int32_t directions = (fA ? 2 : 0) | (fB ? 1 : 0);
    std::vector<std::pair<LC_CutTable::WalkState, int32_t>> run;
    int32_t passes = 0;
    // Each waiting state gets the number of steps that passed after it. If three states in a row
    // passed and the fourth failed, they are stored with 3, 2 and 1.
    auto endRun = [&]() {
        for (const auto& [state, before] : run)
            ta0->passingSteps[state] = passes - before;
        run.clear();
        passes = 0;
    };
    // k steps on from point i, in the order the walk visits the points (either direction).
    auto jump = [](LC_CutTable& t, bool forward, int32_t i, int32_t k) {
        // The position is taken modulo the length of the order, so a jump can run over its end and
        // continue at the beginning.
        const std::vector<int32_t>& order = t.walkOrder(forward);
        return order[size_t((int64_t(t.walkPlace(forward, i)) + k) % int64_t(order.size()))];
    };
    for (;;) {
        if (!wa.valid(a) || !wb.valid(b)) {
            if (memo)
                endRun();
            emit();
            return false;
        }
        if (memo && pointsCoincide(x[a], y[a], other.x[b], other.y[b]) &&
            ta0->walkPlace(fA, a) >= 0 && tb0->walkPlace(fB, b) >= 0) {
            const LC_CutTable::WalkState state{&other, a, b, directions};
            const auto known = ta0->passingSteps.find(state);
            // Jumps stop one step short of where the walk runs out, so that the step that
            // ends it is taken (and its tangents given) as without the memory.
            const int32_t room = std::min(_number - 1 - cA, other._number - 1 - cB);
            if (known != ta0->passingSteps.end() && known->second > 0 && room > 0) {
                const int32_t k = std::min(known->second, room);
                run.push_back({state, passes});
                a = jump(*ta0, fA, a, k);
                b = jump(*tb0, fB, b, k);
                cA += k;
                cB += k;
                passes += k;
                continue;
            }
            run.push_back({state, passes});
        } else if (memo && !run.empty()) {
            // The memory covers only states where both points coincide; a step of one contour
            // alone closes the run, so its counts never include such a step.
            endRun();
        }
        const double ax = x[a], ay = y[a], bx = other.x[b], by = other.y[b];
        if (pointsCoincide(ax, ay, bx, by)) {
            px = (ax + bx) / 2;
            py = (ay + by) / 2;
            tangentsOf(*this, a, px, py, 0, &ta);
            tangentsOf(other, b, px, py, 0, &tb);
            a = wa.step(a);
            b = wb.step(b);
            ++cA;
            ++cB;
        } else if (squaredDistance(bx, by, px, py) > squaredDistance(ax, ay, px, py)) {
            px = ax;
            py = ay;
            tangentsOf(*this, a, px, py, 0, &ta);
            // Here P is a vertex of this contour but lies short of other's next point, hence the
            // different selector for other's tangents.
            tangentsOf(other, b, px, py, 2, &tb);
            a = wa.step(a);
            ++cA;
        } else {
            px = bx;
            py = by;
            tangentsOf(*this, a, px, py, 2, &ta);
            tangentsOf(other, b, px, py, 0, &tb);
            b = wb.step(b);
            ++cB;
        }
        double adx, ady, ar, bdx, bdy, br;
        if (fA == fB) {
            adx = ta.cdx(fA);
            ady = ta.cdy(fA);
            ar = ta.cr(fA);
            bdx = tb.cdx(fA);
            bdy = tb.cdy(fA);
            br = tb.cr(fA);
        } else {
            // Tangents follow each contour's own direction, so along a common line walked in
            // opposite senses they point opposite ways. Other's are negated, the third value
            // included, before the comparison.
            adx = ta.cdx(fA);
            ady = ta.cdy(fA);
            ar = ta.cr(fA);
            bdx = -tb.cdx(!fA);
            bdy = -tb.cdy(!fA);
            br = -tb.cr(!fA);
        }
        const bool equal = std::fabs(adx - bdx) < 1e-7 && std::fabs(ady - bdy) < 1e-7 &&
                           std::fabs(ar - br) <= 0.01;
        if (!equal) {
            if (memo) {
                if (!run.empty())
                    run.pop_back(); // the step from the last state failed: it passes none
                endRun();
            }
            emit();
            return true;
        }
        if (memo && !run.empty())
            ++passes;
        if (cA >= _number || cB >= other._number) {
            if (memo)
                endRun();
            emit();
            return false;
        }
    }
}

// Follows a common stretch from P to its end and reports the last common point with the segment on
// each contour that leads to it or holds it. The directions may differ by 0.2, far more than
// tangentsMatch allows. stop is set when the walks meet no end to the stretch, or cannot start.
void LC_Path::followSharedRun(double px, double py, int32_t i, WalkDirection walkA, LC_Path& other,
                              int32_t j, WalkDirection walkB, double* outX, double* outY,
                              int32_t* outThisIndex, int32_t* outOtherIndex, bool* stop, double tol,
                              const int32_t* walkLimits) {
    const bool fA = walkA == WalkDirection::Forward, fB = walkB == WalkDirection::Forward;
    const int expected = fA == fB ? 2 : -2;
    // Without given limits, a walk may take as many steps as its contour has points that are not
    // control points; more means that it has been round.
    const int32_t limA = walkLimits ? walkLimits[0] : _number - countControlPoints();
    const int32_t limB = walkLimits ? walkLimits[1] : other._number - other.countControlPoints();
    const Walk wa{*this, fA}, wb{other, fB};
    *stop = false;
    int32_t a = wa.start(i, px, py), b = wb.start(j, px, py);
    const int32_t startA = a, startB = b;
    *outThisIndex = a;
    *outOtherIndex = b;
    *outX = px;
    *outY = py;
    if (!wa.valid(a) || !wb.valid(b)) {
        *stop = true;
        return;
    }
    TangentPair ta, tb;
    tangentsOf(*this, a, x[a], y[a], 0, &ta);
    tangentsOf(other, b, other.x[b], other.y[b], 0, &tb);
    int32_t cA = 0, cB = 0;
    auto turns = [](const TangentPair& t) {
        return std::fabs(t.v[0] - t.v[3]) >= 0.2 || std::fabs(t.v[1] - t.v[4]) >= 0.2;
    };
    while (!*stop) {
        if (!wa.valid(a) || !wb.valid(b))
            break;
        const double ax = x[a], ay = y[a], bx = other.x[b], by = other.y[b];
        if (pointsCoincide(ax, ay, bx, by)) {
            if (!probeBehind(a, fA, px, py, other, fB ? other.prev(b) : b, tol) ||
                !other.probeBehind(b, fB, px, py, *this, fA ? prev(a) : a, tol))
                break;
            ++cA;
            ++cB;
            px = (ax + bx) / 2;
            py = (ay + by) / 2;
            // The steps come before the comparison of directions: the code after the loop expects
            // a and b to lie ahead of P, also when the contours part right here. ta and tb still
            // belong to the points just passed.
            a = wa.step(a);
            b = wb.step(b);
            const double adx = ta.cdx(fA), ady = ta.cdy(fA);
            const double bdx = tb.cdx(fB), bdy = tb.cdy(fB);
            const bool together = fA == fB
                                      ? std::fabs(adx - bdx) <= 0.2 && std::fabs(ady - bdy) <= 0.2
                                      : compareDirections(adx, ady, bdx, bdy, 0.2) == -2;
            if (!together)
                break;
            if (!wa.valid(a) || !wb.valid(b))
                break;
            tangentsOf(*this, a, x[a], y[a], 0, &ta);
            tangentsOf(other, b, other.x[b], other.y[b], 0, &tb);
        } else {
            const bool aFirst = squaredDistance(bx, by, px, py) > squaredDistance(ax, ay, px, py);
            LC_Path& mover = aFirst ? *this : other;
            LC_Path& rest = aFirst ? other : *this;
            const bool fm = aFirst ? fA : fB, fr = aFirst ? fB : fA;
            int32_t& m = aFirst ? a : b;
            const int32_t rIdx = aFirst ? b : a;
            TangentPair& tm = aFirst ? ta : tb;
            const TangentPair& tr = aFirst ? tb : ta;
            const double mx = mover.x[m], my = mover.y[m];
            (aFirst ? cA : cB)++;
            const int32_t restSeg = fr ? rest.prev(rIdx) : rIdx;
            if (!mover.probeBehind(m, fm, px, py, rest, restSeg, tol) ||
                !rest.isOnSegment(restSeg, mx, my, tol))
                break;
            // Only a real corner needs checking. The edge after it must follow the other contour:
            // near that contour's next vertex either of its tangents will do, elsewhere the one of
            // the segment being travelled. On failure P stays at the point before the corner.
            if (turns(tm)) {
                const double cdx = tm.cdx(fm), cdy = tm.cdy(fm);
                bool ok;
                if (isNearPoint(mx, my, rest.x[rIdx], rest.y[rIdx], tol))
                    ok = compareDirections(cdx, cdy, tr.v[0], tr.v[1], 0.2) == expected ||
                         compareDirections(cdx, cdy, tr.v[3], tr.v[4], 0.2) == expected;
                else
                    ok = compareDirections(cdx, cdy, tr.cdx(!fr), tr.cdy(!fr), 0.2) == expected;
                if (!ok)
                    break;
            }
            px = mx;
            py = my;
            m = fm ? mover.next(m) : mover.prev(m);
            if (m < 0 || m >= mover._number)
                break;
            tangentsOf(mover, m, mover.x[m], mover.y[m], 0, &tm);
        }
        *stop = (a == startA && b == startB) || cA > limA || cB > limB;
    }
    // A walk without an end has no meaningful last segment, so the indices return to the start; P
    // keeps the last position reached.
    if (*stop) {
        a = startA;
        b = startB;
    }
    // Turns the point ahead into the first point of its segment, which going backward it already
    // is.
    if (fA)
        a = prev(a);
    if (fB)
        b = other.prev(b);
    // If that point is P itself, the segment would only begin there; the one before it ends at P
    // and is reported instead.
    if (a >= 0 && a < _number && pointsCoincide(x[a], y[a], px, py))
        a = prev(a);
    if (b >= 0 && b < other._number && pointsCoincide(other.x[b], other.y[b], px, py))
        b = other.prev(b);
    // The last point repeats the first, so its index is given as 0 and one place does not have two
    // names.
    if (a == _number - 1)
        a = 0;
    if (b == other._number - 1)
        b = 0;
    *outThisIndex = a;
    *outOtherIndex = b;
    *outX = px;
    *outY = py;
}
