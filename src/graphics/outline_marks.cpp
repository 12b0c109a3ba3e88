/*
 * Keeps the list of fitted outline points and picks the curve points of curved segments. The
 * points and their anchors are parallel lists, so an insertion or removal must touch both at the
 * same index. curveSampler walks a segment in equal steps, records their directions, and turns
 * inflections and 30-degree crossings into break marks held in position order. After thinning and
 * gap filling, breakToAnchor and emitBreakPoint turn each mark into a kind-14 point.
 */
#include "graphics/outline_marks.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace {

constexpr double kGridStep = 0.5235987755983;

bool sameSpot(const OutlinePoint& p, double x, double y) {
    return std::fabs(p.x - x) < 1e-7 && std::fabs(p.y - y) < 1e-7;
}

// The short turn from a to b, widened to at least 1e-7.
void shortTurn(double first, double second, double& a, double& b) {
    a = first;
    b = second;
    // A full turn is added to the smaller angle: 3.0 to -3.0 differs by 6, so b becomes about
    // 3.283 and the turn is +0.283, not -6.
    if (std::fabs(b - a) > kTracePi) {
        if (b < a)
            b += kTraceTwoPi;
        else
            a += kTraceTwoPi;
    }
    // directionCrossing divides by b - a, which must therefore not be zero.
    if (std::fabs(b - a) < 1e-7)
        b = a + (b >= a ? 1e-7 : -1e-7);
}

// Grid indices 0..18 (-pi + i * 30 degrees) inside the turn, excluding its start.
std::vector<int32_t> gridInside(double a, double b) {
    std::vector<int32_t> out;
    // shortTurn only ever adds a full turn, so directions within -pi..pi reach up to 2 pi, which
    // is index 18.
    for (int32_t i = 0; i < 19; ++i) {
        const double g = -kTracePi + i * kGridStep;
        // A grid direction hit exactly belongs to the turn that arrives there, not to the one that
        // leaves it.
        if (a < b ? (g > a && g <= b) : (g < a && g >= b))
            out.push_back(i);
    }
    if (a > b)
        std::reverse(out.begin(), out.end());
    return out;
}

// Four multiples of 90 degrees make a full turn: index 0 (-180) gives 1, 9 (90) gives 4, and 12
// (180) wraps from 5 to 1.
int16_t causeOf(int32_t index) {
    int32_t c = index / 3 + 1;
    while (c > 4)
        c -= 4;
    return int16_t(c);
}

// Keeps a position of a mark: closed stretches wrap, open ones drop their ends.
bool placeMark(double& position, double total, bool closed) {
    if (closed && position > total)
        position -= total;
    if (!closed && std::fabs(total - position) <= 0.5)
        return false;
    return position > 0;
}

} // namespace

int32_t appendOutlinePoint(int32_t kind, double x, double y, const ContourAnchor& anchor,
                           OutlinePlace place) {
    TraceWork& w = traceWork();
    size_t at = w.outline.size();
    // The scan runs back from the end and relies on the list being in anchor order; a point with
    // an equal anchor ends up after the new one.
    if (place == OutlinePlace::ByAnchor)
        while (at > 0 && !anchorBefore(w.outlineAnchors[at - 1], anchor))
            --at;
    if ((at > 0 && sameSpot(w.outline[at - 1], x, y)) ||
        (at < w.outline.size() && sameSpot(w.outline[at], x, y)))
        return 0;
    try {
        OutlinePoint p;
        p.x = x;
        p.y = y;
        p.kind = kind;
        w.outline.insert(w.outline.begin() + std::ptrdiff_t(at), p);
        w.outlineAnchors.insert(w.outlineAnchors.begin() + std::ptrdiff_t(at), anchor);
    } catch (const std::bad_alloc&) {
        return kTraceNoMemory;
    }
    return 0;
}

void removeLastOutlinePoint() {
    TraceWork& w = traceWork();
    if (!w.outline.empty()) {
        w.outline.pop_back();
        w.outlineAnchors.pop_back();
    }
}

int32_t closeOutlineList(int32_t k) {
    TraceWork& w = traceWork();
    if (w.outline.empty())
        return 0;
    OutlinePoint copy = w.outline.front();
    copy.kind = 14;
    ContourAnchor anchor = w.outlineAnchors.front();
    anchor.point += k;
    try {
        w.outline.push_back(copy);
        w.outlineAnchors.push_back(anchor);
    } catch (const std::bad_alloc&) {
        return kTraceNoMemory;
    }
    // Changed only after both appends have succeeded, so running out of memory leaves the first
    // point's kind as it was.
    w.outline.front().kind = 12;
    return 0;
}

void restartAtLastPoint() {
    TraceWork& w = traceWork();
    if (w.outline.empty())
        return;
    w.outline.front().kind = 12;
    w.outline.front().x = w.outline.back().x;
    w.outline.front().y = w.outline.back().y;
}

// Finds the last unbroken run of kind 14 and takes in one neighbour on either side where there is
// one: kinds 12, 14, 14, 15 give first 0 and count 4. Without kind 14 the count is 1, or 0 for an
// empty list.
void currentCurveRun(int32_t& first, int32_t& count) {
    const std::vector<OutlinePoint>& o = traceWork().outline;
    int32_t end = int32_t(o.size()) - 1;
    while (end >= 0 && o[size_t(end)].kind != 14)
        --end;
    if (end < 0) {
        first = 0;
        count = o.empty() ? 0 : 1;
        return;
    }
    int32_t start = end;
    while (start > 0 && o[size_t(start - 1)].kind == 14)
        --start;
    first = start > 0 ? start - 1 : 0;
    const int32_t last = end + 1 < int32_t(o.size()) ? end + 1 : end;
    count = last - first + 1;
}

// A merged point stays at i and is compared with its next neighbour at once, so a cluster can
// shrink to one point, which keeps the earliest anchor.
void mergeNearOutlinePoints(double d) {
    TraceWork& w = traceWork();
    std::vector<OutlinePoint>& o = w.outline;
    const double d2 = d * d;
    size_t i = 0;
    while (o.size() > 1 && i + 1 < o.size()) {
        OutlinePoint& p = o[i];
        const OutlinePoint& q = o[i + 1];
        const double dx = q.x - p.x, dy = q.y - p.y;
        if (dx * dx + dy * dy > d2 || p.kind + q.kind <= 25) {
            ++i;
            continue;
        }
        // A later 13 wins, two 15s become 14, and 14 with 15 becomes 15; otherwise the earlier
        // kind stays, so 12 + 14 gives 12.
        int32_t kind = p.kind;
        if (q.kind == 13)
            kind = 13;
        else if (p.kind == 15 && q.kind == 15)
            kind = 14;
        else if (p.kind + q.kind == 29)
            kind = 15;
        const double mx = 0.5 * (p.x + q.x), my = 0.5 * (p.y + q.y);
        const bool qLast = i + 1 == o.size() - 1;
        p.x = mx;
        p.y = my;
        p.kind = kind;
        // First and last point are treated as one spot, so moving either one moves the other.
        if (i == 0 && o.size() > 2) {
            o.back().x = mx;
            o.back().y = my;
        }
        if (qLast && i != 0) {
            o.front().x = mx;
            o.front().y = my;
        }
        o.erase(o.begin() + std::ptrdiff_t(i + 1));
        w.outlineAnchors.erase(w.outlineAnchors.begin() + std::ptrdiff_t(i + 1));
    }
}

// The result lies above -0.5 and at most 0.5, because the turn's start is excluded and its end
// included; -1 can therefore stand for no crossing. From 10 to 50 degrees the crossing is at 30,
// giving 20 / 40 - 0.5 = 0.
double directionCrossing(double first, double second, int16_t& cause) {
    cause = 0;
    double a, b;
    shortTurn(first, second, a, b);
    const std::vector<int32_t> inside = gridInside(a, b);
    if (inside.empty())
        return -1;
    auto relative = [&](double g) { return (g - a) / (b - a) - 0.5; };
    if (inside.size() == 1) {
        if (inside[0] % 3 == 0)
            cause = causeOf(inside[0]);
        return relative(-kTracePi + inside[0] * kGridStep);
    }
    // Among several crossings a multiple of 90 degrees wins, and of two such the lower grid index,
    // whatever the direction of travel: 100 to -10 degrees crosses 90 and 0, and 0 is taken with
    // cause 3.
    int32_t quarter = -1;
    for (int32_t i : inside)
        if (i % 3 == 0 && (quarter < 0 || i < quarter))
            quarter = i;
    if (quarter >= 0) {
        cause = causeOf(quarter);
        return relative(-kTracePi + quarter * kGridStep);
    }
    double mean = 0;
    for (int32_t i : inside)
        mean += -kTracePi + i * kGridStep;
    return relative(mean / double(inside.size()));
}

int32_t directionCrossingList(double first, double second, std::vector<double>& angles,
                              std::vector<bool>& quarter) {
    angles.clear();
    quarter.clear();
    double a, b;
    shortTurn(first, second, a, b);
    for (int32_t i : gridInside(a, b)) {
        double g = -kTracePi + i * kGridStep;
        // The margin keeps rounding from folding +pi to -pi. Folding spans 12 grid indices, so i %
        // 3 still holds.
        if (g > kTracePi + 1e-9)
            g -= kTraceTwoPi;
        angles.push_back(g);
        quarter.push_back(i % 3 == 0);
    }
    return int32_t(angles.size());
}

// Equal positions keep their order of insertion. Later passes rely on the ascending order kept
// here.
void insertBreak(std::vector<BreakMark>& marks, double position, int16_t cause) {
    size_t at = marks.size();
    while (at > 0 && marks[at - 1].position > position)
        --at;
    marks.insert(marks.begin() + std::ptrdiff_t(at), BreakMark{position, cause});
}

void addInflectionBreaks(const std::vector<double>& dir, double total, ClosedCurve curve,
                         std::vector<BreakMark>& marks) {
    const bool closed = curve == ClosedCurve::Single;
    const int32_t s = int32_t(dir.size()) - 1;
    // t(i): the turn between steps i and i + 1, i = 1 .. s - 1.
    auto t = [&](int32_t i) { return angleDiff(dir[size_t(i + 1)], dir[size_t(i)]); };
    auto exists = [&](int32_t i) { return i >= 1 && i <= s - 1; };
    // Tells which way the contour bends at turn i. Above 0.2 radians the turn decides alone; a
    // weaker one counts only if the next turn outward exists and doesn't bend the other way.
    auto side = [&](int32_t i, int32_t outer) -> int {
        const double v = t(i);
        if (v > 0.2)
            return 1;
        if (v < -0.2)
            return -1;
        if (!exists(outer))
            return 0;
        const double o = t(outer);
        if (v > -1e-7 && o > -1e-7 && (v > 1e-7 || o > 1e-7))
            return 1;
        if (v < 1e-7 && o < 1e-7 && (v < -1e-7 || o < -1e-7))
            return -1;
        return 0;
    };
    for (int32_t i = 2; i <= s - 2; ++i) {
        const int a = side(i - 1, i - 2), b = side(i + 1, i + 2);
        if (a * b != -1)
            continue;
        const double ti = std::fabs(t(i));
        double r = 0;
        // Places the mark where the turn passes through zero, interpolating towards the neighbour
        // of opposite sign. Turns of -0.3, 0.1 and 0.3 round i = 5 give r = -0.1 / 0.4 = -0.25, so
        // position 4.75.
        if (ti >= 1e-7) {
            if (t(i + 1) * t(i) >= 0)
                r = -ti / (std::fabs(t(i - 1)) + ti);
            else
                r = ti / (std::fabs(t(i + 1)) + ti);
        }
        double p = i + r;
        if (placeMark(p, total, closed))
            insertBreak(marks, p, 5);
    }
}

void addDirectionBreaks(const std::vector<double>& dir, double total, ClosedCurve curve,
                        std::vector<BreakMark>& marks) {
    const bool closed = curve == ClosedCurve::Single;
    const int32_t s = int32_t(dir.size()) - 1;
    for (int32_t i = 1; i + 1 <= s; ++i) {
        int16_t cause = 0;
        const double r = directionCrossing(dir[size_t(i)], dir[size_t(i + 1)], cause);
        if (r == -1)
            continue;
        // Position i is the joint where step i ends and step i + 1 begins; r shifts it by up to
        // half a step.
        double p = i + r;
        if (placeMark(p, total, closed))
            insertBreak(marks, p, cause);
    }
}

void addDefaultBreaks(double total, std::vector<BreakMark>& marks) {
    if (marks.empty()) {
        if (total <= 4) {
            insertBreak(marks, total / 2, 0);
        } else {
            insertBreak(marks, total / 3, 0);
            insertBreak(marks, 0.6667 * total, 0);
        }
        return;
    }
    const double first = marks.front().position, last = marks.back().position;
    if (first > 4)
        insertBreak(marks, first / 2, 0);
    if (total - last > 4)
        insertBreak(marks, 0.5 * (last + total), 0);
}

void cleanBreakList(std::vector<BreakMark>& marks) {
    // Runs of one cause 1..5 collapse into their first mark, at the run's middle.
    std::vector<BreakMark> runs;
    for (size_t i = 0; i < marks.size();) {
        size_t j = i;
        const int16_t c = marks[i].cause;
        if (c >= 1 && c <= 5)
            while (j + 1 < marks.size() && marks[j + 1].cause == c)
                ++j;
        runs.push_back({0.5 * (marks[i].position + marks[j].position), c});
        i = j + 1;
    }
    // Marks closer than 1.001 to the last kept one.
    std::vector<BreakMark> kept;
    for (size_t i = 0; i < runs.size(); ++i) {
        const BreakMark m = runs[i];
        // A replacement or average lies no earlier than the mark it replaces, so the kept marks
        // stay at least 1.001 apart.
        if (kept.empty() || m.position - kept.back().position >= 1.001) {
            kept.push_back(m);
            continue;
        }
        BreakMark& k = kept.back();
        if (k.cause != m.cause) {
            // The higher cause wins, so an inflection (5) displaces a crossing and any other cause
            // displaces 0.
            if (m.cause > k.cause)
                k = m;
            continue;
        }
        if (m.position - k.position < 0.25) {
            k.position = 0.5 * (k.position + m.position);
            continue;
        }
        // Keeps whichever has more room on its outer side. With cause-0 marks at 1, 3, 3.6 and 6,
        // the one at 3 has 2.0 and the one at 3.6 has 2.4, so 3.6 stays.
        const double spaceKept = kept.size() > 1 ? k.position - kept[kept.size() - 2].position : 10;
        const double spaceNew = i + 1 < runs.size() ? runs[i + 1].position - m.position : 10;
        if (spaceKept < spaceNew)
            k = m; // the kept mark goes, the new one is kept
    }
    marks = kept;
}

void subdivideBreakGaps(std::vector<BreakMark>& marks) {
    if (marks.size() <= 3)
        return;
    // The limit is fixed before any filling. Marks at 1, 2, 3 and 21 give 2.5 * 20 / 3 = 16.7, so
    // the gap of 18 gets a mark at 12.
    const double g =
        2.5 * (marks.back().position - marks.front().position) / double(marks.size() - 1);
    for (size_t i = 0; i + 1 < marks.size() && marks.size() < 100000;) {
        if (marks[i + 1].position - marks[i].position > g) {
            marks.insert(marks.begin() + std::ptrdiff_t(i + 1),
                         BreakMark{0.5 * (marks[i].position + marks[i + 1].position), 0});
            continue; // the first half again
        }
        ++i;
    }
}

ContourAnchor breakToAnchor(const BreakMark& mark, const std::vector<SamplerStep>& steps,
                            double stepLength) {
    const int32_t j =
        std::clamp<int32_t>(int32_t(std::floor(mark.position)), 0, int32_t(steps.size()) - 1);
    const SamplerStep& st = steps[size_t(j)];
    // With a step length of 2, position 3.25 lies 1.5 before the end of steps[3]. A shortened last
    // step can make rest negative, which yields the step's end.
    const double fraction = mark.position - j;
    const double rest = st.length - fraction * stepLength;
    if (rest < 1e-7)
        return st.anchor;
    ContourAnchor a = st.anchor;
    double covered = 0;
    while (a.point > 0) {
        const TracePoint& p = tracePoint(a.point);
        // An anchor's offset runs back from its point, so this is what is left of the piece
        // leading to that point.
        const double piece = p.step - a.offset;
        const double c = std::cos(angleDiff(p.direction, st.direction));
        const double projected = piece * c;
        // Dividing by c turns distance along the step into distance along the piece: at c = 0.5 a
        // remainder of 1 adds 2 to the offset.
        if (c > 1e-9 && covered + projected >= rest) {
            a.offset += (rest - covered) / c;
            return a;
        }
        if (projected > 0)
            covered += projected;
        a = ContourAnchor{0, a.point - 1};
    }
    return ContourAnchor{0, 0};
}

int32_t emitBreakPoint(const ContourAnchor& anchor, int32_t first, int32_t last, double length,
                       ClosedCurve curve) {
    const bool closedSingle = curve == ClosedCurve::Single;
    const TraceWork& w = traceWork();
    if (closedSingle) {
        // The window spans about the whole curve and moves one lap on if it would start before
        // point 1. With 100 points, first 1, last 100 and anchor 20, it goes from -30..70 to
        // 70..170.
        const int32_t half = (last - first + 1) / 2;
        first = anchor.point - half;
        last = anchor.point + half;
        if (first < 1) {
            first += w.stepCount;
            last += w.stepCount;
        }
        last = std::min<int32_t>(last, int32_t(w.points.size()) - 1);
    }
    double x = 0, y = 0;
    ContourAnchor at = anchor;
    // Moves the anchor into the shifted window for the evaluation only; the list is still ordered
    // by the unshifted anchor.
    if (closedSingle && at.point < first)
        at.point += w.stepCount;
    curvePointAt(first, last, at, length, x, y);
    return appendOutlinePoint(14, x, y, anchor, OutlinePlace::ByAnchor);
}

int32_t curveSampler(int32_t segment) {
    const TraceWork& w = traceWork();
    const TraceSegment& s = traceSegment(segment);
    const bool closedSingle = w.closed && w.head == w.tail && s.jointKind == 14;
    const ClosedCurve curve = closedSingle ? ClosedCurve::Single : ClosedCurve::Other;
    const int32_t first = segmentFirstPoint(segment), last = s.lastPoint;
    // The start: the previous segment's last polyline point after a smooth joint (and on a
    // single closed curve), else its joint point; an open contour's first segment starts at
    // the contour's start.
    double x, y;
    const int32_t prev = segmentPredecessor(segment);
    if (closedSingle) {
        x = tracePoint(last).x;
        y = tracePoint(last).y;
    } else if (prev < 0) {
        x = w.openStartX;
        y = w.openStartY;
    } else if (traceSegment(prev).jointKind == 15) {
        x = tracePoint(traceSegment(prev).lastPoint).x;
        y = tracePoint(traceSegment(prev).lastPoint).y;
    } else {
        x = traceSegment(prev).jointX;
        y = traceSegment(prev).jointY;
    }
    const double step = 2 * w.minLength;
    std::vector<SamplerStep> steps;
    // The dummy entry makes dirs[i] the direction of step i counted from 1, while steps counts
    // from 0.
    std::vector<double> dirs = {0};
    ContourAnchor anchor = s.startAnchor;
    ContourAnchor limit = s.endAnchor;
    double total = -1; // the stretch's own steps: s - 1 + the fraction of the last
    int32_t extra = 0;
    try {
        while (step > 0 && steps.size() < 1000000) {
            const double px = x, py = y;
            const double fraction = stepAlongContour(1, limit, anchor, x, y, step);
            const double dx = x - px, dy = y - py;
            const double dir =
                std::fabs(dx) < 1e-7 && std::fabs(dy) < 1e-7 ? 0 : safeDirection(dy, dx);
            if (fraction > 0)
                steps.push_back(SamplerStep{dir, step * fraction, anchor});
            if (total >= 0) { // past the start of a single closed curve
                if (++extra >= 4 || fraction < 1)
                    break;
                continue;
            }
            if (fraction < 1) {
                // Seven recorded steps, the last reaching 0.4 of its length, give 6.4.
                total = steps.empty() ? 0 : double(steps.size()) - 1 + fraction;
                if (!closedSingle)
                    break;
                // A single closed curve goes on past its start for up to four steps.
                limit = ContourAnchor{0, int32_t(w.points.size()) - 1};
            }
        }
    } catch (const std::bad_alloc&) {
        return kTraceNoMemory;
    }
    if (steps.empty())
        return 0;
    if (total < 0)
        total = double(steps.size());
    for (const SamplerStep& st : steps)
        dirs.push_back(st.direction);
    if (total < 4) {
        const ContourAnchor mid = pointBetweenAnchors(s.startAnchor, s.endAnchor, 1, 1);
        int32_t rc = emitBreakPoint(mid, first, last, s.length, curve);
        if (rc == 0 && closedSingle) {
            const ContourAnchor a = pointBetweenAnchors(s.startAnchor, mid, 1, 1);
            const ContourAnchor b = pointBetweenAnchors(mid, s.endAnchor, 1, 1);
            rc = emitBreakPoint(a, first, last, s.length, ClosedCurve::Single);
            if (rc == 0)
                rc = emitBreakPoint(b, first, last, s.length, ClosedCurve::Single);
            if (rc == 0)
                rc = emitBreakPoint(s.startAnchor, first, last, s.length, ClosedCurve::Single);
        }
        return rc;
    }
    std::vector<BreakMark> marks;
    try {
        // Order matters: default marks fill only what the earlier marks leave wide, and gaps are
        // divided after cleaning so that the mean gap comes from the marks that stay.
        addInflectionBreaks(dirs, total, curve, marks);
        addDirectionBreaks(dirs, total, curve, marks);
        if (!closedSingle)
            addDefaultBreaks(total, marks);
        cleanBreakList(marks);
        subdivideBreakGaps(marks);
    } catch (const std::bad_alloc&) {
        return kTraceNoMemory;
    }
    for (const BreakMark& m : marks) {
        ContourAnchor a = breakToAnchor(m, steps, step);
        // Steps past the start end at points beyond the first lap; bringing them back lets the
        // insertion by anchor find their place.
        if (closedSingle && a.point > w.stepCount)
            a.point -= w.stepCount;
        if (int32_t rc = emitBreakPoint(a, first, last, s.length, curve))
            return rc;
    }
    return 0;
}
