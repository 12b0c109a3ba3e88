/*
 * One contour is held here as an array of points, each with the direction and length of the step
 * into it, together with a doubly linked list of segments that live in a pool and are named by
 * index. The loader must run first, since it fills the array and empties the list. Places between
 * points are anchors, a point and a distance back along its step; walks, projections and ratio
 * searches take and return them. Segments store only their last point, so whatever turns a closed
 * contour's start must renumber segments and anchors along with the array and renew the length
 * sums.
 */
#include "graphics/trace_work.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace {

TraceWork gWork;

constexpr size_t kPointBlock = 512;
constexpr double kSumUnit = 1125899906842624.0; // 2^50
constexpr size_t kFirstPool = 256;

double stepAt(int32_t k) {
    return gWork.points[static_cast<size_t>(k)].step;
}

int32_t lastElement() {
    return static_cast<int32_t>(gWork.points.size()) - 1;
}

// Whether an anchor reached the limit anchor (same place or beyond in the walking direction).
bool atOrPast(const ContourAnchor& a, const ContourAnchor& limit, bool forward) {
    // Offsets count back from the point, so on one step the smaller offset lies further forward:
    // 0.2 is beyond 0.5.
    if (a.point == limit.point)
        return forward ? a.offset <= limit.offset : a.offset >= limit.offset;
    return forward ? a.point > limit.point : a.point < limit.point;
}

// Normalises (offset at a step's full length) to offset 0 at the point before.
ContourAnchor normalised(ContourAnchor a) {
    // The full offset at point k and offset 0 at k - 1 are one place; a step without length is
    // left as it is.
    if (a.point > 0 && a.offset >= stepAt(a.point) && stepAt(a.point) > 0) {
        a.offset = 0;
        --a.point;
    }
    return a;
}

// The root t in [0, 1] of |A + t (B - A) - C| = d with A inside the circle.
double circleExit(double ax, double ay, double bx, double by, double cx, double cy, double d) {
    const double ex = bx - ax, ey = by - ay, fx = ax - cx, fy = ay - cy;
    const double a = ex * ex + ey * ey;
    if (a < 1e-14)
        return 1.0;
    // With A inside the circle c is not positive, so the larger root is the way out. From the
    // centre toward a point 10 away with d = 4: a = 100, b = 0, c = -16, and t = 80 / 200 = 0.4.
    const double b = 2 * (fx * ex + fy * ey), c = fx * fx + fy * fy - d * d;
    // Rounding could push the discriminant slightly below 0 and the root would turn into NaN.
    const double disc = std::max(0.0, b * b - 4 * a * c);
    return std::clamp((-b + std::sqrt(disc)) / (2 * a), 0.0, 1.0);
}

// The running sums of the step lengths (see TraceWork::stepSums).
void sumSteps(TraceWork& w) {
    // Entry k includes the step into point k, so steps of 0, 1 and 2 give 0, 1 and 3. The sums
    // must be renewed whenever the points change place.
    w.stepSums.resize(w.points.size());
    TraceLengthSum sum = 0;
    for (size_t k = 0; k < w.points.size(); ++k) {
        sum += TraceLengthSum(std::nearbyint(w.points[k].step * kSumUnit));
        w.stepSums[k] = sum;
    }
}

} // namespace

TraceWork& traceWork() {
    return gWork;
}

// Loads a contour from its start and n integer steps. Point 0 is the start and 1 .. n are the step
// ends; a closed contour repeats 1 .. n as n + 1 .. 2n, so that walks can cross the seam. Four
// steps round a square take 9 entries, and entry 6 equals entry 2. The old segments are gone even
// when memory runs out.
int32_t setTraceContour(double startX, double startY, const int16_t* dx, const int16_t* dy,
                        int32_t n) {
    TraceWork& w = gWork;
    w.stepCount = n;
    w.head = w.tail = -1;
    w.pool.clear();
    w.freeSegments.clear();
    double x = startX, y = startY;
    for (int32_t k = 0; k < n; ++k) {
        // A first pass only finds where the steps end, because the array's size depends on whether
        // the contour closes.
        x += dx[k];
        y += dy[k];
    }
    w.closed = n > 0 && x == startX && y == startY;
    w.wrap = w.closed ? n : 0;
    const size_t count = static_cast<size_t>(n) + static_cast<size_t>(w.wrap) + 1;
    try {
        // Capacity is rounded up to whole blocks, 9 entries taking 512 and 513 taking 1024.
        w.points.reserve((count + kPointBlock - 1) / kPointBlock * kPointBlock);
        w.points.assign(count, TracePoint{});
        // Reserved inside the try because sumSteps resizes this array outside any, both below and
        // after each rotation.
        w.stepSums.reserve(w.points.capacity());
    } catch (const std::bad_alloc&) {
        return kTraceNoMemory;
    }
    w.points[0] = TracePoint{startX, startY, 0, 0};
    x = startX;
    y = startY;
    for (int32_t k = 1; k <= n; ++k) {
        const double sx = dx[k - 1], sy = dy[k - 1];
        x += sx;
        y += sy;
        w.points[static_cast<size_t>(k)] = TracePoint{x, y, std::atan2(sy, sx), std::hypot(sx, sy)};
    }
    // The copies keep direction and length, so point n + 1 carries the step that leaves the start.
    for (int32_t k = 1; k <= w.wrap; ++k)
        w.points[static_cast<size_t>(n + k)] = w.points[static_cast<size_t>(k)];
    sumSteps(w);
    // The range covers one round only, although a closed contour's array goes on for a second.
    w.firstPoint = 1;
    w.lastPoint = n;
    w.openStartX = startX;
    w.openStartY = startY;
    return 0;
}

// One correction by a full turn is enough for angles within -pi .. pi: 3 and -3 differ by 6, which
// becomes about -0.283.
double angleDiff(double a, double b) {
    double d = a - b;
    if (d < -kTracePi)
        d += kTraceTwoPi;
    else if (d > kTracePi)
        d -= kTraceTwoPi;
    return d;
}

double safeDirection(double dy, double dx) {
    // Axis-parallel steps are answered without atan2, which returns -pi for a dy of negative zero
    // with dx below 0; here that is pi. A step of no length gets 0.
    if (dy == 0)
        return dx >= 0 ? 0.0 : kTracePi;
    if (dx == 0)
        return dy > 0 ? kTraceHalfPi : -kTraceHalfPi;
    return std::atan2(dy, dx);
}

// Adds the steps into the points first .. last, both included, so the way from vertex a to vertex
// b is the range a + 1 .. b. The range is cut to the array, and an empty one gives 0.
double sumStepLengths(int32_t first, int32_t last) {
    const TraceWork& w = gWork;
    first = std::max(first, 0);
    last = std::min(last, lastElement());
    if (last < first)
        return 0;
    const TraceLengthSum before = first > 0 ? w.stepSums[size_t(first - 1)] : 0;
    return double(w.stepSums[size_t(last)] - before) / kSumUnit;
}

double chordUnit(double x1, double y1, double x2, double y2, double& ux, double& uy) {
    const double dx = x2 - x1, dy = y2 - y1;
    const double len = std::hypot(dx, dy);
    // Too short a chord has no reliable direction; the x axis stands in, so that callers can still
    // project, and the length is reported as 0.
    if (len < 0.1) {
        ux = 1;
        uy = 0;
        return 0;
    }
    ux = dx / len;
    uy = dy / len;
    return len;
}

// Goes back from the point against its step. Point 0 has no step, so an anchor there needs offset
// 0.
void anchorPosition(const ContourAnchor& anchor, double& x, double& y) {
    const TracePoint& p = gWork.points[static_cast<size_t>(anchor.point)];
    x = p.x - anchor.offset * std::cos(p.direction);
    y = p.y - anchor.offset * std::sin(p.direction);
}

bool anchorBefore(const ContourAnchor& a, const ContourAnchor& b) {
    if (a.point != b.point)
        return a.point < b.point;
    // On the same step the larger offset is further back and therefore earlier.
    return a.offset > b.offset;
}

// Walks from the anchor toward the limit, backward for a negative distance. Mode 0 counts the way
// along the contour, other modes the straight distance from the x and y passed in, which must
// therefore be the anchor's position. Anchor, x and y move to the place reached. The result is the
// share of the distance covered: 10 asked in mode 0 with only 4 left before the limit gives 0.4.
double stepAlongContour(int32_t mode, const ContourAnchor& limit, ContourAnchor& anchor, double& x,
                        double& y, double distance) {
    const bool forward = distance >= 0;
    const double want = std::fabs(distance);
    if (want == 0)
        return 1.0;
    const double cx = x, cy = y;
    ContourAnchor a = anchor;
    double covered = 0;
    bool done = false;
    while (!done) {
        if (atOrPast(a, limit, forward)) {
            a = limit;
            break;
        }
        // The piece from the anchor to the next vertex in the walking direction.
        ContourAnchor end;
        if (forward) {
            end = ContourAnchor{0, a.point};
            // Standing on a vertex, the walk enters the next step, whose beginning is that step's
            // full length as offset on the next point.
            if (a.offset <= 0) {
                if (a.point >= lastElement())
                    break;
                end = ContourAnchor{0, a.point + 1};
                a = ContourAnchor{stepAt(a.point + 1), a.point + 1};
            }
            // A limit inside this step shortens the piece, so the walk cannot run beyond it.
            if (limit.point == end.point && limit.offset > 0)
                end = limit;
        } else {
            if (a.point <= 0)
                break;
            end = ContourAnchor{stepAt(a.point), a.point};
            if (limit.point == a.point && limit.offset < end.offset)
                end = limit;
        }
        double ax, ay, bx, by;
        anchorPosition(a, ax, ay);
        anchorPosition(end, bx, by);
        const double pieceLen = std::fabs(end.offset - a.offset);
        if (mode == 0) {
            if (covered + pieceLen >= want) {
                // Going forward uses up the offset, going backward adds to it.
                const double rest = want - covered;
                a.offset += forward ? -rest : rest;
                covered = want;
                done = true;
                break;
            }
            covered += pieceLen;
        } else {
            // Earlier piece ends stayed within the circle, so the first end on or outside it marks
            // the piece that holds the exit, with its beginning inside as circleExit needs.
            if (std::hypot(bx - cx, by - cy) >= want) {
                const double t = circleExit(ax, ay, bx, by, cx, cy, want);
                a.offset += (forward ? -1 : 1) * t * pieceLen;
                covered = want;
                done = true;
                break;
            }
        }
        a = end;
        // A backward walk that reaches a step's beginning must change to the point before. Left on
        // this point, the next piece would have length 0 and the loop would stand still. A limit
        // written in the full-offset form is kept, so that the test below recognises it.
        if (!forward && a.point > 0 && a.offset >= stepAt(a.point) &&
            !(limit.point == a.point && limit.offset == a.offset))
            a = ContourAnchor{0, a.point - 1};
        if (a.point == limit.point && a.offset == limit.offset)
            break;
    }
    anchor = a;
    anchorPosition(a, x, y);
    // Chord mode adds nothing up on the way; if the walk stopped early, the distance is taken
    // here.
    if (mode != 0 && !done)
        covered = std::hypot(x - cx, y - cy);
    return std::min(1.0, covered / want);
}

// Least squares for v = c0 + c1 d + c2 d * d with d = u - meanU, so callers must subtract the mean
// before evaluating. On false the coefficients are not set.
bool regressParabola(const double* u, const double* v, int32_t n, double& c0, double& c1,
                     double& c2, double& meanU, double& residual) {
    residual = 0;
    if (n < 4)
        return false;
    meanU = 0;
    for (int32_t k = 0; k < n; ++k)
        meanU += u[k];
    meanU /= n;
    double s2 = 0, s3 = 0, s4 = 0, t0 = 0, t1 = 0, t2 = 0;
    for (int32_t k = 0; k < n; ++k) {
        // Centring makes the sum of d zero, which gives the zeros in the matrix below.
        const double d = u[k] - meanU, d2 = d * d;
        s2 += d2;
        s3 += d2 * d;
        s4 += d2 * d2;
        t0 += v[k];
        t1 += v[k] * d;
        t2 += v[k] * d2;
    }
    // Normal equations [[n, 0, s2], [0, s2, s3], [s2, s3, s4]].
    const double det = n * (s2 * s4 - s3 * s3) + s2 * (0 * s3 - s2 * s2);
    // A vanishing determinant means that u has too few distinct values, two for instance, to fix a
    // parabola.
    if (std::fabs(det) < 1e-7)
        return false;
    // Cramer's rule. For u = -2 .. 2 and v = u * u: s2 = 10, s3 = 0, s4 = 34, det = 700, and c2 =
    // (5 * 340 - 10 * 100) / 700 = 1.
    c0 = (t0 * (s2 * s4 - s3 * s3) - 0 * (t1 * s4 - s3 * t2) + s2 * (t1 * s3 - s2 * t2)) / det;
    c1 = (n * (t1 * s4 - s3 * t2) - t0 * (0 * s4 - s3 * s2) + s2 * (0 * t2 - t1 * s2)) / det;
    c2 = (n * (s2 * t2 - t1 * s3) - 0 * (0 * t2 - t1 * s2) + t0 * (0 * s3 - s2 * s2)) / det;
    double ssr = 0;
    for (int32_t k = 0; k < n; ++k) {
        const double d = u[k] - meanU;
        const double r = v[k] - (c0 + c1 * d + c2 * d * d);
        ssr += r * r;
    }
    // Three fitted coefficients leave n - 3 degrees of freedom, hence the minimum of four samples.
    residual = ssr / (n - 3);
    return true;
}

// The line is v = c0 + c1 (u - meanU), so c0 is simply the mean of v. The residual is divided by
// n, not by the degrees of freedom as in regressParabola.
bool regressLine(const double* u, const double* v, int32_t n, double& c0, double& c1, double& meanU,
                 double& residual) {
    residual = 0;
    if (n < 3)
        return false;
    meanU = 0;
    double meanV = 0;
    for (int32_t k = 0; k < n; ++k) {
        meanU += u[k];
        meanV += v[k];
    }
    meanU /= n;
    meanV /= n;
    double s2 = 0, t1 = 0;
    for (int32_t k = 0; k < n; ++k) {
        s2 += (u[k] - meanU) * (u[k] - meanU);
        t1 += (u[k] - meanU) * v[k];
    }
    if (std::fabs(n * s2) < 1e-7)
        return false;
    c0 = meanV;
    c1 = t1 / s2;
    double ssr = 0;
    for (int32_t k = 0; k < n; ++k) {
        const double r = v[k] - (c0 + c1 * (u[k] - meanU));
        ssr += r * r;
    }
    residual = ssr / n;
    return true;
}

// Only the slope is fitted, as the line must pass through (u0, v0). If no sample differs from u0
// in u, the slope is 0.
void regressLineThroughPoint(double u0, double v0, const double* u, const double* v, int32_t n,
                             double& slope, double& intercept) {
    double num = 0, den = 0;
    for (int32_t k = 0; k < n; ++k) {
        num += (v[k] - v0) * (u[k] - u0);
        den += (u[k] - u0) * (u[k] - u0);
    }
    slope = std::fabs(den) > 0 ? num / den : 0;
    intercept = v0 - slope * u0;
}

// Doubles the pool, starting at 256 entries. Segment indices stay valid across a growth, while
// references into the pool do not.
int32_t growSegmentPool() {
    TraceWork& w = gWork;
    const size_t old = w.pool.size();
    const size_t grown = old ? old * 2 : kFirstPool;
    try {
        w.pool.resize(grown);
        // Room for every index lets unlinkSegment give one back without allocating.
        w.freeSegments.reserve(grown);
    } catch (const std::bad_alloc&) {
        return kTraceNoMemory;
    }
    // Pushed from high to low, so that the lowest new index is taken first.
    for (size_t k = grown; k > old; --k)
        w.freeSegments.push_back(static_cast<int32_t>(k - 1));
    return 0;
}

// Returns a reset segment that is not linked yet, or -1 with rc set. The pool may grow here, so
// references from traceSegment must be fetched again afterwards.
int32_t newSegment(int32_t& rc) {
    TraceWork& w = gWork;
    rc = 0;
    if (w.freeSegments.size() < 2)
        rc = growSegmentPool();
    if (rc)
        return -1;
    const int32_t s = w.freeSegments.back();
    w.freeSegments.pop_back();
    w.pool[static_cast<size_t>(s)] = TraceSegment{};
    return s;
}

void insertSegment(int32_t s, int32_t ref, SegmentLink link) {
    TraceWork& w = gWork;
    TraceSegment& n = w.pool[static_cast<size_t>(s)];
    // Without a reference the segment becomes the whole list, which suits an empty list only.
    if (ref < 0) {
        n.previous = n.next = -1;
        w.head = w.tail = s;
        return;
    }
    // Before is After with the links read the other way.
    const bool after = link == SegmentLink::After;
    int32_t TraceSegment::*ahead = after ? &TraceSegment::next : &TraceSegment::previous;
    int32_t TraceSegment::*behind = after ? &TraceSegment::previous : &TraceSegment::next;
    TraceSegment& r = w.pool[static_cast<size_t>(ref)];
    n.*behind = ref;
    // The neighbour is read from r before r is pointed at s. Putting s after A in A, B gives s the
    // links A and B, then B and A each point to s.
    n.*ahead = r.*ahead;
    if (r.*ahead >= 0)
        w.pool[static_cast<size_t>(r.*ahead)].*behind = s;
    else
        (after ? w.tail : w.head) = s;
    r.*ahead = s;
}

namespace {

void unlinkSegment(int32_t s) {
    TraceWork& w = gWork;
    TraceSegment& g = w.pool[static_cast<size_t>(s)];
    if (g.previous >= 0)
        w.pool[static_cast<size_t>(g.previous)].next = g.next;
    else
        w.head = g.next;
    if (g.next >= 0)
        w.pool[static_cast<size_t>(g.next)].previous = g.previous;
    else
        w.tail = g.previous;
    // The links and the free list change, but the other fields keep their values until newSegment
    // hands the slot out again.
    g.previous = g.next = -1;
    w.freeSegments.push_back(s);
}

// Extends a over its follower b. The joint fields describe a segment's end, so b's replace a's; an
// end anchor of point 0 and offset 0 counts as not set and leaves a's in place.
void absorb(TraceSegment& a, const TraceSegment& b) {
    a.length += b.length;
    a.lastPoint = b.lastPoint;
    if (b.endAnchor.point != 0 || b.endAnchor.offset != 0)
        a.endAnchor = b.endAnchor;
    a.jointKind = b.jointKind;
    a.jointX = b.jointX;
    a.jointY = b.jointY;
}

} // namespace

void removeSegment(int32_t s) {
    unlinkSegment(s);
}

// Joins next into first, which keeps its index. Only direct followers in contour order qualify,
// including tail and head of a closed contour; otherwise merged is -1 and nothing has changed.
int32_t mergeSegments(int32_t first, int32_t next, int32_t& merged) {
    TraceWork& w = gWork;
    merged = -1;
    if (first < 0 || next < 0 || first == next)
        return kTraceNotNeighbours;
    TraceSegment& sa = w.pool[static_cast<size_t>(first)];
    if (sa.next == next) {
        const TraceSegment sb = w.pool[static_cast<size_t>(next)];
        absorb(sa, sb);
        unlinkSegment(next);
        merged = first;
        return 0;
    }
    if (w.closed && first == w.tail && next == w.head) {
        // The head's points move behind the tail: the point array turns by their count.
        const TraceSegment sb = w.pool[static_cast<size_t>(next)];
        // The head ends at h, so it covers the points 1 .. h, which have to come after the tail's.
        // It is unlinked first to keep it out of the renumbering.
        const int32_t h = sb.lastPoint;
        unlinkSegment(next);
        rotateClosedContour(h);
        TraceSegment& t = w.pool[static_cast<size_t>(first)];
        const int32_t tailLast = t.lastPoint;
        absorb(t, sb);
        // The tail's number was already lowered by the rotation, while absorb copied the head's
        // old one. With 10 points and h = 3 the tail goes from 10 to 7, and 7 + 3 makes it 10
        // again.
        t.lastPoint = tailLast + h;
        if (sb.endAnchor.point != 0 || sb.endAnchor.offset != 0)
            t.endAnchor.point = sb.endAnchor.point - h + w.stepCount;
        merged = first;
        return 0;
    }
    return kTraceNotNeighbours;
}

// Makes point k the start of a closed contour and lowers the numbers of segments and set anchors
// by k. Whatever lay at or before k ends up at 0 or below; rotateClosedContourLifted brings such
// numbers back.
void rotateClosedContour(int32_t k) {
    TraceWork& w = gWork;
    const int32_t n = w.stepCount;
    if (k < 1 || !w.closed || n < 1)
        return;
    const int32_t span = n + w.wrap;
    // A multiple of n leaves the points where they are, but still lowers the numbers by a whole
    // round.
    k %= n;
    if (k == 0)
        k = n;
    // Copied before the rotation, which moves another point into place k.
    const TracePoint pk = w.points[static_cast<size_t>(k)];
    // Both rounds turn together, so entry n + j still equals entry j. Point 0 stays outside
    // because no step leads into it.
    std::rotate(w.points.begin() + 1, w.points.begin() + 1 + (k % span),
                w.points.begin() + 1 + span);
    w.points[0] = TracePoint{pk.x, pk.y, 0, 0};
    sumSteps(w);
    for (int32_t s = w.head; s >= 0; s = w.pool[static_cast<size_t>(s)].next) {
        TraceSegment& g = w.pool[static_cast<size_t>(s)];
        g.lastPoint -= k;
        // Point 0 with offset 0 means that the anchor is not set, so it is not shifted.
        if (g.startAnchor.point || g.startAnchor.offset)
            g.startAnchor.point -= k;
        if (g.endAnchor.point || g.endAnchor.offset)
            g.endAnchor.point -= k;
    }
}

// Rotates and then lifts numbers below the first point by one round. With n = 10 and k = 3 a
// segment ending at 2 goes to -1 and then to 9. The anchor state says whether point 0 with offset
// 0 means an unset anchor or the real start.
void rotateClosedContourLifted(int32_t k, Anchors anchorState) {
    const bool anchorsSet = anchorState == Anchors::Set;
    TraceWork& w = gWork;
    const int32_t n = w.stepCount;
    if (!anchorsSet) {
        rotateClosedContour(k);
        for (int32_t s = w.head; s >= 0; s = w.pool[static_cast<size_t>(s)].next) {
            TraceSegment& g = w.pool[static_cast<size_t>(s)];
            if (g.lastPoint < 1)
                g.lastPoint += n;
            if ((g.startAnchor.point || g.startAnchor.offset) && g.startAnchor.point < 1)
                g.startAnchor.point += n;
            if ((g.endAnchor.point || g.endAnchor.offset) && g.endAnchor.point < 1)
                g.endAnchor.point += n;
        }
        return;
    }
    if (k < 1 || !w.closed || n < 1)
        return;
    // After classification every anchor is set, the contour's start (point 0) included: all of
    // them move, not only those that differ from point 0.
    std::vector<std::pair<ContourAnchor, ContourAnchor>> anchors;
    // Saved beforehand because rotateClosedContour skips anchors on point 0; the new values are
    // then computed from these copies alone.
    for (int32_t s = w.head; s >= 0; s = w.pool[static_cast<size_t>(s)].next)
        anchors.emplace_back(w.pool[static_cast<size_t>(s)].startAnchor,
                             w.pool[static_cast<size_t>(s)].endAnchor);
    rotateClosedContour(k);
    // Must equal the shift rotateClosedContour applies, a whole round for multiples of n included.
    const int32_t shift = k % n == 0 ? n : k % n;
    size_t i = 0;
    for (int32_t s = w.head; s >= 0; s = w.pool[static_cast<size_t>(s)].next, ++i) {
        TraceSegment& g = w.pool[static_cast<size_t>(s)];
        if (g.lastPoint < 1)
            g.lastPoint += n;
        g.startAnchor = anchors[i].first;
        g.endAnchor = anchors[i].second;
        g.startAnchor.point -= shift;
        g.endAnchor.point -= shift;
        // A start may stay on point 0 (the start point); nothing lies on a step into it.
        if (g.startAnchor.point < 0 || (g.startAnchor.point == 0 && g.startAnchor.offset > 0))
            g.startAnchor.point += n;
        // An end belongs to the step into it, so an end on the new start becomes n, while the next
        // segment's start there stays 0.
        if (g.endAnchor.point < 1)
            g.endAnchor.point += n;
    }
}

// In a closed contour the tail is followed by the head. An open end, or a segment that is alone,
// has no successor and gives -1.
int32_t segmentSuccessor(int32_t s) {
    const int32_t n = gWork.pool[static_cast<size_t>(s)].next;
    return n >= 0 ? n : (gWork.closed && gWork.head != s ? gWork.head : -1);
}

int32_t segmentPredecessor(int32_t s) {
    const int32_t p = gWork.pool[static_cast<size_t>(s)].previous;
    return p >= 0 ? p : (gWork.closed && gWork.tail != s ? gWork.tail : -1);
}

const TracePoint& tracePoint(int32_t k) {
    return gWork.points[static_cast<size_t>(k)];
}

// The reference holds only until the pool grows, so it must not be kept across newSegment.
TraceSegment& traceSegment(int32_t s) {
    return gWork.pool[static_cast<size_t>(s)];
}

// Derived from the predecessor, so the list must stay in ascending order of last points. After a
// segment ending at 5, one ending at 9 has the steps 6 .. 9 and begins at vertex 5.
int32_t segmentFirstPoint(int32_t s) {
    const TraceSegment& g = gWork.pool[static_cast<size_t>(s)];
    return g.previous >= 0 ? gWork.pool[static_cast<size_t>(g.previous)].lastPoint + 1
                           : gWork.firstPoint;
}

// Direction at the segment's start (which = 1) or end, in the walking sense for both. A curved
// segment is judged by the chord over the minimum length of contour at that end, others by the
// chord of the whole segment.
double segmentEndDirection(int32_t s, int32_t which) {
    TraceWork& w = gWork;
    const TraceSegment& g = w.pool[static_cast<size_t>(s)];
    const int32_t startPoint = segmentFirstPoint(s) - 1;
    double x0, y0, x1, y1;
    if (g.status == kSegmentCurved) {
        if (which == 1) {
            ContourAnchor a{0, startPoint};
            x0 = w.points[static_cast<size_t>(startPoint)].x;
            y0 = w.points[static_cast<size_t>(startPoint)].y;
            x1 = x0;
            y1 = y0;
            stepAlongContour(0, ContourAnchor{0, g.lastPoint}, a, x1, y1, w.minLength);
        } else {
            ContourAnchor a{0, g.lastPoint};
            x1 = w.points[static_cast<size_t>(g.lastPoint)].x;
            y1 = w.points[static_cast<size_t>(g.lastPoint)].y;
            x0 = x1;
            y0 = y1;
            // The inner point goes into x0 and y0, so the difference below still points forward.
            stepAlongContour(0, ContourAnchor{0, startPoint}, a, x0, y0, -w.minLength);
        }
    } else {
        x0 = w.points[static_cast<size_t>(startPoint)].x;
        y0 = w.points[static_cast<size_t>(startPoint)].y;
        x1 = w.points[static_cast<size_t>(g.lastPoint)].x;
        y1 = w.points[static_cast<size_t>(g.lastPoint)].y;
    }
    const double dx = x1 - x0, dy = y1 - y0;
    // Ends that coincide, as on a segment that runs once round, have no chord; the first or last
    // step's own direction is used.
    if (std::fabs(dx) <= 1e-7 && std::fabs(dy) <= 1e-7)
        return w.points[static_cast<size_t>(which == 1 ? startPoint + 1 : g.lastPoint)].direction;
    return safeDirection(dy, dx);
}

// Moves the start of a closed contour to a joint that is not tangent (kind 15), so that a smooth
// run is not split at the seam. Nothing is done if the seam is such a joint already.
int32_t rotateToCorner() {
    TraceWork& w = gWork;
    if (!w.closed || w.head < 0 || w.head == w.tail ||
        w.pool[static_cast<size_t>(w.tail)].jointKind != 15)
        return 0;
    int32_t cut = w.head;
    while (cut != w.tail && w.pool[static_cast<size_t>(cut)].jointKind == 15)
        cut = w.pool[static_cast<size_t>(cut)].next;
    // Here every joint is tangent. The cut then goes behind the head, but only if the head is
    // curved.
    if (cut == w.tail) {
        cut = w.head;
        if (w.pool[static_cast<size_t>(cut)].status != kSegmentCurved)
            return 0;
    }
    const int32_t k = w.pool[static_cast<size_t>(cut)].lastPoint;
    // Circular list cut after `cut`.
    const int32_t oldHead = w.head, oldTail = w.tail;
    const int32_t newHead = w.pool[static_cast<size_t>(cut)].next;
    // The list is closed into a ring and then opened behind the cut. This precedes the rotation,
    // whose lifting gives the cut segment the last number: with ends 4, 9, 12 and k = 4 the new
    // order is 5, 8, 12.
    w.pool[static_cast<size_t>(oldTail)].next = oldHead;
    w.pool[static_cast<size_t>(oldHead)].previous = oldTail;
    w.pool[static_cast<size_t>(cut)].next = -1;
    w.pool[static_cast<size_t>(newHead)].previous = -1;
    w.head = newHead;
    w.tail = cut;
    rotateClosedContourLifted(k, Anchors::Set);
    return 0;
}

// Finds the place between a and b, with a not after b, that divides the way in the ratio r to 1.
// Mode 1 divides the length along the contour, so r = 3 lies at three quarters; other modes
// compare straight distances to both ends.
ContourAnchor pointBetweenAnchors(const ContourAnchor& a, const ContourAnchor& b, int32_t mode,
                                  double r) {
    double ax, ay, bx, by;
    anchorPosition(a, ax, ay);
    anchorPosition(b, bx, by);
    if (mode == 1) {
        ContourAnchor t = a;
        double x = ax, y = ay;
        // Whole steps after a's point, plus what is left of a's own step, less the part of the
        // last step beyond b. Unit steps from point 2, offset 0.5, to point 5, offset 0.25, give 3
        // + 0.5 - 0.25 = 3.25.
        const double arc =
            std::max(0.0, sumStepLengths(a.point + 1, b.point) + a.offset - b.offset);
        stepAlongContour(0, b, t, x, y, arc * r / (r + 1));
        return t;
    }
    // Where |P - A| = r |P - B|: the sign of |P - A|^2 - r^2 |P - B|^2 changes along the walk.
    auto f = [&](double x, double y) {
        return (x - ax) * (x - ax) + (y - ay) * (y - ay) -
               r * r * ((x - bx) * (x - bx) + (y - by) * (y - by));
    };
    double px = ax, py = ay;
    double fp = f(px, py);
    // From inside a step the first piece is the rest of that step; from a vertex it is the next
    // step.
    for (int32_t k = a.point + (a.offset > 0 ? 0 : 1); k <= b.point; ++k) {
        ContourAnchor next{k == b.point ? b.offset : 0, k};
        double qx, qy;
        anchorPosition(next, qx, qy);
        const double fq = f(qx, qy);
        if ((fp <= 0 && fq >= 0) || (fp >= 0 && fq <= 0)) {
            // Bisect inside the piece.
            double lo = 0, hi = 1;
            for (int it = 0; it < 60; ++it) {
                const double mid = 0.5 * (lo + hi);
                const double fm = f(px + mid * (qx - px), py + mid * (qy - py));
                // The lower bound stays on the side of the piece's beginning, so the sign change
                // remains between the bounds.
                if ((fm <= 0) == (fp <= 0))
                    lo = mid;
                else
                    hi = mid;
            }
            const double t = 0.5 * (lo + hi);
            const double pieceLen = std::hypot(qx - px, qy - py);
            // Offsets count back from the piece's end, so the part not yet walked is added to the
            // end's own offset.
            ContourAnchor res{next.offset + (1 - t) * pieceLen, k};
            return normalised(res);
        }
        px = qx;
        py = qy;
        fp = fq;
    }
    // Without a sign change, as when there is no piece to walk, the middle by contour length is
    // the answer.
    return pointBetweenAnchors(a, b, 1, 1.0);
}

// Finds where the steps first .. last cross the line through (x, y) at right angles to (dx, dy).
// Side 1 returns the first crossing from the beginning, other values the first from the end;
// without a crossing the result is the vertex where that search ran out.
ContourAnchor projectOnPolyline(int32_t first, int32_t last, int32_t side, double x, double y,
                                double dx, double dy) {
    auto g = [&](int32_t k) {
        const TracePoint& p = gWork.points[static_cast<size_t>(k)];
        return (p.x - x) * dx + (p.y - y) * dy;
    };
    // The step into first begins at the vertex before it.
    const int32_t from = std::max(first - 1, 0);
    if (side == 1) {
        double gp = g(from);
        for (int32_t k = from + 1; k <= last; ++k) {
            const double gk = g(k);
            if ((gp < 0) != (gk < 0) || gk == 0) {
                // The share of the step between the crossing and vertex k. With gp = -1 and gk = 3
                // the crossing lies 3 / 4 of the step back from k.
                const double t = (gk == gp) ? 0 : gk / (gk - gp);
                return ContourAnchor{t * stepAt(k), k};
            }
            gp = gk;
        }
        return ContourAnchor{0, last};
    }
    double gn = g(last);
    for (int32_t k = last; k > from; --k) {
        const double gk1 = g(k - 1);
        if ((gn < 0) != (gk1 < 0) || gk1 == 0) {
            // A hit exactly on vertex k - 1 gives t = 1, so the anchor stays on point k with the
            // full step as its offset.
            const double t = (gn == gk1) ? 0 : gn / (gn - gk1);
            return ContourAnchor{t * stepAt(k), k};
        }
        gn = gk1;
    }
    return ContourAnchor{0, from};
}

// Replaces an anchor's position by a point on a parabola fitted to samples around it, which evens
// out the pixel steps. The stretch is widened or narrowed over up to four attempts; if none brings
// a usable fit, the anchor's own position is returned.
void curvePointAt(int32_t first, int32_t last, const ContourAnchor& anchor, double length,
                  double& x, double& y) {
    TraceWork& w = gWork;
    anchorPosition(anchor, x, y);
    const double defaultX = x, defaultY = y;
    const TracePoint& pf = w.points[static_cast<size_t>(std::max(first - 1, 0))];
    const TracePoint& pl = w.points[static_cast<size_t>(last)];
    const bool selfClosed = pf.x == pl.x && pf.y == pl.y;
    // On a segment that closes on itself the stretch starts with at most half its length, so the
    // two sides do not meet.
    double reach = std::min(4 * w.minLength, selfClosed ? length / 2 : length);
    int32_t count = 7;
    bool haveFallback = false, haveLast = false;
    double fallbackX = 0, fallbackY = 0, lastX = 0, lastY = 0;
    const ContourAnchor backLimit{0, std::max(first - 1, 0)}, foreLimit{0, last};
    for (int attempt = 0; attempt < 4; ++attempt) {
        const int32_t perSide = (count - 1) / 2;
        // The reach spans both sides together: 24 with 7 samples gives a spacing of 4, three
        // samples each way.
        const double unit = reach / std::max(count - 1, 1);
        std::vector<double> sx{defaultX}, sy{defaultY};
        // Alternately backward and forward, each side until a walk falls short.
        ContourAnchor back = anchor, fore = anchor;
        double bx = defaultX, by = defaultY, fx = defaultX, fy = defaultY;
        bool backOpen = true, foreOpen = true;
        std::vector<double> bxs, bys;
        for (int32_t k = 0; k < perSide; ++k) {
            if (backOpen) {
                const double got = stepAlongContour(0, backLimit, back, bx, by, -unit);
                bxs.push_back(bx);
                bys.push_back(by);
                // A shortened walk still adds its sample, the segment's end, and then closes that
                // side.
                backOpen = got >= 0.999999;
            }
            if (foreOpen) {
                const double got = stepAlongContour(0, foreLimit, fore, fx, fy, unit);
                sx.push_back(fx);
                sy.push_back(fy);
                foreOpen = got >= 0.999999;
            }
        }
        // Backward samples were collected from the anchor outward; reversed, they put all samples
        // in contour order, with the outermost ones at front and back for the chord.
        sx.insert(sx.begin(), bxs.rbegin(), bxs.rend());
        sy.insert(sy.begin(), bys.rbegin(), bys.rend());
        bool fitted = false;
        if (sx.size() >= 4) {
            double ux, uy;
            const double chord = chordUnit(sx.front(), sy.front(), sx.back(), sy.back(), ux, uy);
            (void)chord;
            std::vector<double> u(sx.size()), v(sx.size());
            for (size_t k = 0; k < sx.size(); ++k) {
                const double dx = sx[k] - sx.front(), dy = sy[k] - sy.front();
                // Coordinates along and across the chord, so that v is a function of u whatever
                // the contour's direction.
                u[k] = dx * ux + dy * uy;
                v[k] = -dx * uy + dy * ux;
            }
            const double dxa = defaultX - sx.front(), dya = defaultY - sy.front();
            const double ua = dxa * ux + dya * uy, va = -dxa * uy + dya * ux;
            double c0, c1, c2, mean, residual;
            if (regressParabola(u.data(), v.data(), static_cast<int32_t>(u.size()), c0, c1, c2,
                                mean, residual)) {
                fitted = true;
                const double d = ua - mean;
                const double pv = c0 + c1 * d + c2 * d * d;
                // Back to contour coordinates with the anchor's own u, so the point moves only
                // across the chord.
                const double qx = sx.front() + ua * ux - pv * uy;
                const double qy = sy.front() + ua * uy + pv * ux;
                lastX = qx;
                lastY = qy;
                haveLast = true;
                const bool near = std::fabs(pv - va) <= w.tolerance;
                // The residual is a mean square, so this limits the typical distance to half the
                // tolerance.
                if (near && residual <= w.tolerance * w.tolerance / 4) {
                    x = qx;
                    y = qy;
                    return;
                }
                if (near && !haveFallback) {
                    haveFallback = true;
                    fallbackX = qx;
                    fallbackY = qy;
                }
            }
        }
        // Too few samples or a degenerate fit asks for a longer stretch with more samples, 7, then
        // 10, then 15. A fit that was made but not accepted gets a shorter stretch, where a
        // parabola follows the contour more closely.
        if (!fitted && reach < length) {
            reach = std::min(reach * 1.5, length);
            count = std::min(static_cast<int32_t>(count * 1.5), 15);
        } else if (!fitted && haveLast) {
            x = lastX;
            y = lastY;
            return;
        } else {
            reach *= 0.67;
        }
    }
    // No fit was smooth enough, so the first one that stayed within the tolerance of the anchor is
    // used.
    if (haveFallback) {
        x = fallbackX;
        y = fallbackY;
    }
}
