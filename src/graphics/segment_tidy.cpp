#include "graphics/segment_tidy.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

double direction(double x0, double y0, double x1, double y1) {
    return safeDirection(y1 - y0, x1 - x0);
}

bool degenerate(double x0, double y0, double x1, double y1) {
    return std::fabs(x1 - x0) <= 1e-7 && std::fabs(y1 - y0) <= 1e-7;
}

// The direction from a to b; fallback where the two points meet.
double chordDirection(const TracePoint& a, const TracePoint& b, double fallback) {
    return degenerate(a.x, a.y, b.x, b.y) ? fallback : direction(a.x, a.y, b.x, b.y);
}

// The first and last points of segment s; false when it holds fewer than two.
bool segmentSpan(int32_t s, int32_t& first, int32_t& last) {
    first = segmentFirstPoint(s);
    last = traceSegment(s).lastPoint;
    return last - first >= 1;
}

// Whether a point stands within the tolerance of the line leaving it in lineDirection.
bool offsetWithinTolerance(const TracePoint& at, double lineDirection) {
    const double offset = std::sin(angleDiff(at.direction, lineDirection)) * at.step;
    return !(std::fabs(offset) > traceWork().tolerance);
}

// Turns the closed contour back by one point, so that the head starts a point earlier.
void turnBackOne() {
    rotateClosedContourLifted(traceWork().stepCount - 1);
}

// One point from the start of s to its straight predecessor p; false when that end stops.
bool handStart(int32_t s, int32_t p, double& turnOut, bool move) {
    int32_t first, last;
    if (!segmentSpan(s, first, last))
        return false;
    const TracePoint& f = tracePoint(first);
    const double endTurn = std::fabs(angleDiff(segmentEndDirection(p, 2), f.direction));
    turnOut = endTurn;
    const double chord = chordDirection(f, tracePoint(last), tracePoint(first + 1).direction);
    const double own = std::fabs(angleDiff(f.direction, chord));
    if (2 * endTurn > own - 1e-7)
        return false;
    const TracePoint& ps = tracePoint(segmentFirstPoint(p) - 1);
    if (!offsetWithinTolerance(f, direction(ps.x, ps.y, f.x, f.y)))
        return false;
    if (!move)
        return true;
    const double step = f.step;
    traceSegment(p).length += step;
    traceSegment(s).length -= step;
    if (first == 1 && traceWork().closed && p == traceWork().tail) {
        // Element 1 goes behind the tail: the point array turns by one.
        traceSegment(p).lastPoint += 1;
        rotateClosedContour(1);
    } else {
        traceSegment(p).lastPoint = first;
    }
    return true;
}

// One point from the end of s to its straight successor n.
bool handEnd(int32_t s, int32_t n, double& turnOut, bool move) {
    int32_t first, last;
    if (!segmentSpan(s, first, last))
        return false;
    const TracePoint& l = tracePoint(last);
    const TracePoint& before = tracePoint(last - 1);
    const double endTurn = std::fabs(angleDiff(l.direction, segmentEndDirection(n, 1)));
    turnOut = endTurn;
    const TracePoint& start = tracePoint(first - 1);
    const double chord = chordDirection(start, before, tracePoint(last - 1).direction);
    const double own = std::fabs(angleDiff(chord, l.direction));
    if (2 * endTurn > own - 1e-7)
        return false;
    const TracePoint& nl = tracePoint(traceSegment(n).lastPoint);
    if (!offsetWithinTolerance(l, direction(before.x, before.y, nl.x, nl.y)))
        return false;
    if (!move)
        return true;
    traceSegment(n).length += l.step;
    traceSegment(s).length -= l.step;
    traceSegment(s).lastPoint -= 1;
    if (traceWork().closed && n == traceWork().head && s == traceWork().tail)
        turnBackOne();
    return true;
}

} // namespace

int32_t shiftSegmentBoundaries() {
    TraceWork& w = traceWork();
    for (int32_t s = w.head; s >= 0; s = traceSegment(s).next) {
        if (traceSegment(s).status != kSegmentCandidate)
            continue;
        bool startOpen = true, endOpen = true;
        while (startOpen || endOpen) {
            const int32_t p = segmentPredecessor(s), n = segmentSuccessor(s);
            startOpen = startOpen && p >= 0 && p != s && traceSegment(p).status == kSegmentStraight;
            endOpen = endOpen && n >= 0 && n != s && traceSegment(n).status == kSegmentStraight;
            if (!startOpen && !endOpen)
                break;
            double ts = 1e9, te = 1e9;
            const bool canStart = startOpen && handStart(s, p, ts, false);
            const bool canEnd = endOpen && handEnd(s, n, te, false);
            if (!canStart)
                startOpen = false;
            if (!canEnd)
                endOpen = false;
            if (canStart && (!canEnd || ts <= te))
                handStart(s, p, ts, true);
            else if (canEnd)
                handEnd(s, n, te, true);
        }
    }
    return 0;
}

int32_t chooseAbsorber(int32_t pred, int32_t succ, double predTurn, double succTurn, double& turn) {
    const double ta = pred >= 0 ? std::fabs(predTurn) : kTracePi;
    const double tb = succ >= 0 ? std::fabs(succTurn) : kTracePi;
    int32_t pick;
    if (ta < tb - 1e-7)
        pick = pred;
    else if (tb < ta - 1e-7)
        pick = succ;
    else if (pred >= 0 && succ >= 0 && traceSegment(pred).status != traceSegment(succ).status)
        pick = traceSegment(pred).status == kSegmentCurved ? pred : succ;
    else if (succ >= 0 && (pred < 0 || traceSegment(succ).length > traceSegment(pred).length))
        pick = succ;
    else
        pick = pred;
    turn = pick == pred ? predTurn : succTurn;
    return pick;
}

// Where the next pass of absorbShortSegments may begin after this one merged its pairs: a
// segment's choice reads only its own points and those of its neighbours, so those before
// the first short segment chosen, less a margin of three, choose as they did before. The
// head when the pairs reach the head or the tail (a closed contour's head reads the tail).
int32_t absorbPassStart(const std::vector<std::pair<int32_t, int32_t>>& pairs) {
    const TraceWork& w = traceWork();
    for (const auto& [absorber, s] : pairs)
        if (absorber == w.head || absorber == w.tail || s == w.head || s == w.tail)
            return w.head;
    int32_t start = pairs.front().second;
    for (int k = 0; k < 3 && start >= 0; ++k)
        start = traceSegment(start).previous;
    return start >= 0 ? start : w.head;
}

int32_t absorbShortSegments() {
    TraceWork& w = traceWork();
    bool waitAllowed = true;
    // Each pass looks at the segments in list order and chooses at most 20 pairs; the walk of
    // every pass from the head made long contours quadratic. A pass begins where the last
    // one's merges can change a choice; one that finds nothing there is repeated from the
    // head, which chooses nothing either and tells whether any segment waited.
    int32_t start = w.head;
    while (w.head >= 0 && w.head != w.tail) {
        std::vector<std::pair<int32_t, int32_t>> pairs; // (absorber, short segment)
        std::vector<int32_t> chosen;
        bool waited = false;
        for (int32_t s = start; s >= 0 && pairs.size() < 20; s = traceSegment(s).next) {
            if (traceSegment(s).length >= w.minLength)
                continue;
            const int32_t p = segmentPredecessor(s), n = segmentSuccessor(s);
            if (waitAllowed) {
                const bool predChosen =
                    p >= 0 && std::find(chosen.begin(), chosen.end(), p) != chosen.end();
                if ((n >= 0 && traceSegment(s).length > traceSegment(n).length) ||
                    (w.closed && s == w.head && traceSegment(s).length > traceSegment(w.tail).length) || predChosen) {
                    waited = true;
                    continue;
                }
            }
            const int32_t first = segmentFirstPoint(s);
            const TracePoint& from = tracePoint(first - 1);
            const TracePoint& to = tracePoint(traceSegment(s).lastPoint);
            double length = std::hypot(to.x - from.x, to.y - from.y);
            const double chord = safeDirection(to.y - from.y, to.x - from.x);
            double a = p >= 0 ? angleDiff(chord, segmentEndDirection(p, 2)) : kTracePi;
            double b = n >= 0 ? angleDiff(segmentEndDirection(n, 1), chord) : kTracePi;
            const double sum = (p >= 0 && n >= 0) ? a + b : (p >= 0 ? a : b);
            if (std::fabs(sum) >= 3.1415925535898004)
                continue;
            int32_t pick = -1;
            double turn = 0;
            if (a * b < -1e-7 || p < 0 || n < 0) {
                pick = chooseAbsorber(p, n, a, b, turn);
                if (pick >= 0 && traceSegment(pick).status != kSegmentCurved &&
                    std::fabs(std::sin(turn) * length) > 2 * w.tolerance)
                    pick = -1;
            } else {
                if (std::fabs(a) < kTraceHalfPi) {
                    if (std::fabs(b) >= kTraceHalfPi)
                        b = a;
                } else {
                    length = std::sin(a) * length;
                }
                const double height = std::sin(b) * length / std::sin(kTracePi - (a + b));
                if (std::fabs(height) <= 2 * w.tolerance)
                    pick = chooseAbsorber(p, n, a, b, turn);
            }
            if (pick < 0)
                continue;
            pairs.emplace_back(pick, s);
            chosen.push_back(s);
        }
        if (pairs.empty() && start != w.head) {
            start = w.head;
            continue;
        }
        const int32_t resume = pairs.empty() ? w.head : absorbPassStart(pairs);
        bool merged = false;
        std::vector<int32_t> gone;
        for (const auto& [absorber, s] : pairs) {
            if (std::find(gone.begin(), gone.end(), absorber) != gone.end() ||
                std::find(gone.begin(), gone.end(), s) != gone.end())
                continue;
            const int16_t status = traceSegment(absorber).status;
            int32_t m = -1;
            int32_t rc = kTraceNotNeighbours;
            if (segmentSuccessor(absorber) == s)
                rc = mergeSegments(absorber, s, m);
            else if (segmentSuccessor(s) == absorber)
                rc = mergeSegments(s, absorber, m);
            if (rc == 0) {
                gone.push_back(m == absorber ? s : absorber);
                traceSegment(m).status = status;
                merged = true;
            }
        }
        if (w.head == w.tail) {
            traceSegment(w.head).status = kSegmentCurved;
            break;
        }
        if (merged) {
            // A pass without waiting changes the choices everywhere when waiting returns.
            start = waitAllowed ? resume : w.head;
            waitAllowed = true;
            continue;
        }
        if (waited && waitAllowed) {
            waitAllowed = false;
            start = w.head;
            continue;
        }
        break;
    }
    return 0;
}
