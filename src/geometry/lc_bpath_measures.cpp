// Measures and queries of Bezier contours: length, point location, sample points, tangents,
// nearest segment and the on-segment test.
#include "geometry/lc_bpath.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <vector>

#include "geometry/bezier_point.h"
#include "geometry/bezier_segment.h"
#include "geometry/contour_walks.h"
#include "geometry/geo_predicates.h"
#include "geometry/geometry_helpers.h"
#include "geometry/lc_bsegment.h"
#include "geometry/locate_scope.h"
#include "geometry/thread_scratch.h"

namespace {

// The comparison is exact, so a height equal to the ray gives 0. arrivalSide takes that as a
// reason to look further back, and the vertex tests as no crossing.
int sideOf(double y, double ray) {
    return y > ray ? 1 : (y < ray ? -1 : 0);
}

// The segments of a Bezier contour in walk order, with the height range of each (a curve's
// control polygon holds it).
void bezierSegmentSpans(const LC_Path* contour, std::vector<SegmentSpan>& spans) {
    // The cast is unchecked: this function is handed to locateIndexOf as a callback on a plain
    // LC_Path, so it may only be paired with a contour that really is an LC_BPath.
    const LC_BPath& c = *static_cast<const LC_BPath*>(contour);
    const int32_t* x = c.x;
    const int32_t* y = c.y;
    for (int32_t t = 0; t <= c._number - 2;) {
        // A curve takes four points, anchor t, controls t + 1 and t + 2, and end t + 3. Nothing
        // here checks that t + 3 exists, so the reads rely on curveAt being true only where it
        // does.
        if (c.curveAt(t)) {
            int32_t b[4];
            controlPolygonBoundsInt(x[t], y[t], x[t + 1], y[t + 1], x[t + 2], y[t + 2], x[t + 3],
                                    y[t + 3], &b[0], &b[1], &b[2], &b[3]);
            // Only the start and the heights are given for a curve. sideReach tells curves by the
            // unset straight flag and fetches their points again through start.
            spans.push_back({t, b[1], b[3]});
            t += 3;
        } else {
            spans.push_back({t, std::min(y[t], y[t + 1]), std::max(y[t], y[t + 1]), true, x[t],
                             y[t], x[t + 1], y[t + 1]});
            t += 1;
        }
    }
}

} // namespace

// Writes x and y alternately for points i to i + 3 without a range check, so callers first make
// sure that a curve starts at i.
void LC_BPath::curvePoints(int32_t i, double* p) const {
    for (int k = 0; k < 4; ++k) {
        p[2 * k] = x[i + k];
        p[2 * k + 1] = y[i + k];
    }
}

// Measures forwards from one index to the other. When to is not greater than from, the way runs
// through the last point and on from 0: with 5 points, 3 to 1 adds 3-4 and 0-1. Equal indices
// therefore give the whole contour, not 0.
double LC_BPath::length(int32_t from, int32_t to) {
    if (_number < 2 || from < 0 || to < 0 || from >= _number || to >= _number)
        return 0;
    auto sum = [this](int32_t a, int32_t b) {
        double s = 0;
        // Only a segment's start is compared with b, so a curve is added whole even when b is one
        // of its control points: with a curve at 0 to 3, a stretch from 0 to 2 has the length of
        // the full curve.
        for (int32_t i = a; i < b && i + 1 < _number;) {
            if (curveAt(i)) {
                double p[8];
                curvePoints(i, p);
                s += bezierLength(p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7]);
                i += 3;
            } else {
                s += std::hypot(double(x[i + 1]) - x[i], double(y[i + 1]) - y[i]);
                i += 1;
            }
        }
        return s;
    };
    if (from < to)
        return sum(from, to);
    double s = sum(from, _number - 1);
    if (to > 0)
        s += sum(0, to);
    return s;
}

// Answers 2 on the contour, 0 inside and 1 outside, by the parity of the crossings on a ray
// running left from the point. Outside the stored bounds it answers 1 at once, so _encl_area must
// be current.
int LC_BPath::locatePoint(int32_t px, int32_t py) {
    if (_number <= 0 || px < _encl_area.xmin || px > _encl_area.xmax || py < _encl_area.ymin ||
        py > _encl_area.ymax)
        return 1;
    const bool closed = isClosed();
    const double fx = px, fy = py;
    // Side of the ray (above +1, below -1) from which the contour arrives at vertex t, which
    // lies on the ray; 0 when it cannot be told.
    auto arrivalSide = [&](int32_t t) {
        int32_t j = t;
        for (int32_t steps = 0; steps <= _number; ++steps) {
            int32_t end = j;
            if (end == 0) {
                // On a closed contour the last point repeats point 0, so the walk back continues
                // from there. An open one has nothing arriving at its first point.
                if (!closed)
                    return 0;
                end = _number - 1;
            }
            if (end >= 3 && typ[end - 1] == PT_CURVE) {
                double ex, ey;
                // The curve is passed end first, so the point returned is the one met when leaving
                // the vertex backwards. If that lies on the ray too, the walk moves on to the
                // curve's own start.
                firstFlatPoint(x[end], y[end], x[end - 1], y[end - 1], x[end - 2], y[end - 2],
                               x[end - 3], y[end - 3], &ex, &ey);
                const int s = sideOf(ey, fy);
                if (s != 0)
                    return s;
                j = end - 3;
            } else {
                j = end - 1;
            }
            if (y[j] != py)
                return sideOf(y[j], fy);
            // Back at t with nothing off the ray, there is no side to report. The step limit ends
            // the loop should j never meet t again.
            if (j == t)
                return 0;
        }
        return 0;
    };
    int64_t count = 0;
    bool on = false;
    // One segment starting at t; answers the start of the next.
    auto visit = [&](int32_t t) -> int32_t {
        if (px == x[t] && py == y[t]) {
            on = true;
            // This may name a control point as the next start, which does no harm because both
            // loops over visit stop once on is set.
            return t + 1;
        }
        if (curveAt(t)) {
            int32_t b[4];
            controlPolygonBoundsInt(x[t], y[t], x[t + 1], y[t + 1], x[t + 2], y[t + 2], x[t + 3],
                                    y[t + 3], &b[0], &b[1], &b[2], &b[3]);
            // Only the count's parity is read, so the curve is halved no further than it tells.
            auto rayCount = [&]() {
                double p[8];
                curvePoints(t, p);
                bool onCurve = false;
                const int c = bezierRayCrossingParity(p, fx, fy, 100, &onCurve);
                if (onCurve)
                    on = true;
                else
                    count += c;
            };
            const int32_t y0 = y[t], y3 = y[t + 3];
            if (py < b[1] || py > b[3]) {
                // the curve stays above or below the ray
            } else if ((y0 < py && py < y3) || (y3 < py && py < y0)) {
                // With its ends strictly on opposite sides, the curve crosses the ray's line an
                // odd number of times. If its control polygon lies wholly left of the point, all
                // of those count, so one stands for them without subdividing.
                if (b[2] < px)
                    ++count;
                else if (b[0] <= px)
                    rayCount();
            } else if (py == y0 && x[t] < px) {
                double ex, ey;
                firstFlatPoint(x[t], y[t], x[t + 1], y[t + 1], x[t + 2], y[t + 2], x[t + 3],
                               y[t + 3], &ex, &ey);
                // A crossing at a vertex is credited to the segment that leaves it, and only if
                // the contour changes sides there. A peak that touches the ray arrives and leaves
                // on the same side and adds nothing.
                const int leaving = sideOf(ey, fy);
                const int arriving = arrivalSide(t);
                if (leaving != 0 && arriving != 0 && leaving != arriving)
                    ++count;
                rayCount();
            } else if (b[0] <= px) {
                rayCount();
            }
            return t + 3;
        }
        const int32_t ax = x[t], ay = y[t], bx = x[t + 1], by = y[t + 1];
        if (py == ay && py == by && ((ax < px && px < bx) || (bx < px && px < ax))) {
            on = true;
        } else if (px == ax && px == bx && ((ay < py && py < by) || (by < py && py < ay))) {
            on = true;
        } else if ((ay < py && py < by) || (by < py && py < ay)) {
            if (ax < px && bx < px) {
                ++count;
            } else if (ax < px || bx < px) {
                // c equals (by - ay) times the distance from the point to the line along the ray.
                // For a line from 0,0 to 100,100 and the point 80,50, c is -3000: the line passes
                // 30 to the left and is counted. At 20,50 it is +3000 and is not.
                const double c = double(bx) * (fy - ay) + (double(by) - fy) * ax +
                                 (double(ay) - double(by)) * fx;
                if (std::fabs(c) < 100)
                    on = true;
                else if ((by < ay) == (c > 0))
                    ++count;
            }
        } else if (py == ay && ay != by && ax < px) {
            // A line that merely ends on the ray matches none of these branches, so the vertex is
            // counted once, by the line leaving it. Level lines are skipped as well, since
            // arrivalSide looks back through them.
            const int arriving = arrivalSide(t);
            if (arriving != 0 && arriving == -sideOf(by, fy))
                ++count;
        }
        return t + 1;
    };
    // A segment whose height range misses the ray adds nothing, and one that passes it far to
    // the left adds one crossing, so an index of the segments gives the walk's answer in any
    // order.
    thread_local std::vector<int32_t> startsOfThread;
    std::vector<int32_t>& starts = *threadLocalAddress(startsOfThread);
    int64_t passedLeft = 0;
    LocateIndex* index = locateIndexOf(this, &bezierSegmentSpans);
    // Without an index the segments are walked in order, following the next start that visit
    // returns. With one, starts already names the segments and that return value is ignored.
    if (!index) {
        for (int32_t t = 0; t <= _number - 2 && !on;)
            t = visit(t);
        return on ? 2 : (count % 2) ? 0 : 1;
    }
    if (const int known = knownLocation(index, px, py); known >= 0)
        return known;
    segmentsToTest(index, px, py, starts, &passedLeft);
    // These are the segments that were not listed because they pass the point far to the left.
    // Leaving them out of the sum would flip the parity, and so swap inside and outside, whenever
    // their number is odd.
    count += passedLeft;
    for (size_t k = 0; k < starts.size() && !on; ++k)
        visit(starts[k]);
    const int answer = on ? 2 : (count % 2) ? 0 : 1;
    noteLocation(index, px, py, answer);
    return answer;
}

SideReach LC_BPath::sideReach() const {
    SideReach r;
    // Kept between calls: the nesting asks this of thousands of small contours.
    thread_local std::vector<SegmentSpan> spansOfThread;
    std::vector<SegmentSpan>& spans = *threadLocalAddress(spansOfThread);
    spans.clear();
    bezierSegmentSpans(this, spans);
    if (spans.empty())
        return r;
    r.y0 = INT32_MAX;
    r.y1 = INT32_MIN;
    for (const SegmentSpan& s : spans) {
        r.y0 = std::min(r.y0, s.lo);
        r.y1 = std::max(r.y1, s.hi);
    }
    // Inverted limits let the first segment in a band set both values. A band that no segment
    // touches keeps minX above maxX.
    std::fill(std::begin(r.minX), std::end(r.minX), INT32_MAX);
    std::fill(std::begin(r.maxX), std::end(r.maxX), INT32_MIN);
    // The same segments and height ranges as locatePoint's walk. A curve reaches as far as
    // its control polygon. A slanted line reaches, within a band, as far as its course over the
    // band's heights, widened by the distance within which the walk finds the point on it (a
    // cross product of 100 over its height) and a unit for rounding: a point beyond that
    // neither lies on it nor takes its ends' side.
    const double height = double(r.y1) - r.y0 + 1;
    auto bandLow = [&](int32_t k) { return r.y0 + height * k / SideReach::kBands; };
    auto toInt = [](double v) {
        // Clamped first, because converting a double outside the int32_t range is undefined.
        return int32_t(std::clamp(v, double(INT32_MIN), double(INT32_MAX)));
    };
    bool straight = true;
    for (const SegmentSpan& s : spans) {
        const int32_t first = r.band(s.lo), last = r.band(s.hi);
        // A level line has no height to divide by, so like a curve it enters its full width in the
        // bands it touches.
        if (!s.straight || s.y0 == s.y1) {
            int32_t least = std::min(s.x0, s.x1), most = std::max(s.x0, s.x1);
            if (!s.straight) {
                const int32_t t = s.start;
                int32_t b[4];
                controlPolygonBoundsInt(x[t], y[t], x[t + 1], y[t + 1], x[t + 2], y[t + 2],
                                        x[t + 3], y[t + 3], &b[0], &b[1], &b[2], &b[3]);
                least = b[0];
                most = b[2];
                straight = false;
            }
            for (int32_t k = first; k <= last; ++k) {
                r.minX[k] = std::min(r.minX[k], least);
                r.maxX[k] = std::max(r.maxX[k], most);
            }
            continue;
        }
        const double dy = double(s.y1) - s.y0, dx = double(s.x1) - s.x0;
        const double reach = 100 / std::fabs(dy) + 1;
        auto xAt = [&](double v) { return s.x0 + (v - s.y0) / dy * dx; };
        for (int32_t k = first; k <= last; ++k) {
            // The line's heights are cut to the band before x is taken, so a long slanted line
            // widens a band only by the part that runs through it.
            const double ya = std::max<double>(s.lo, bandLow(k));
            const double yb = std::min<double>(s.hi, bandLow(k + 1));
            const double xa = xAt(ya), xb = xAt(yb);
            r.minX[k] = std::min(r.minX[k], toInt(std::floor(std::min(xa, xb) - reach)));
            r.maxX[k] = std::max(r.maxX[k], toInt(std::ceil(std::max(xa, xb) + reach)));
        }
    }
    // A closed contour crosses a level an even number of times, so a point with all of it on its
    // left counts as outside. An open contour can leave an odd count there, and a single curve
    // clears the flag too.
    r.evenBeyond = straight && isClosed();
    return r;
}

// Yields a point a few units to one side of the contour near index i. An open contour gives the
// anchor itself, a closed one less than 10 units wide and high the centre of its bounds, and a bad
// index 0,0.
void LC_BPath::pointBeside(int32_t i, int32_t* px, int32_t* py) {
    *px = 0;
    *py = 0;
    if (_number <= 0 || i < 0 || i >= _number)
        return;
    if (!isClosed()) {
        while (i > 0 && typ[i] == PT_CURVE)
            --i;
        *px = x[i];
        *py = y[i];
        return;
    }
    if (int64_t(_encl_area.xmax) - _encl_area.xmin < 10 &&
        int64_t(_encl_area.ymax) - _encl_area.ymin < 10) {
        *px = roundToInt((double(_encl_area.xmin) + _encl_area.xmax) / 2);
        *py = roundToInt((double(_encl_area.ymin) + _encl_area.ymax) / 2);
        return;
    }
    // Two samples up to 23 points, three from 24 and four from 32. The start is set back by one or
    // two segments so that those before i are tried as well as its own.
    const int32_t samples = std::clamp(_number / 8, 2, 4);
    int32_t s = i >= _number - 1 ? 0 : i;
    while (s > 0 && typ[s] == PT_CURVE)
        --s;
    s = samples == 4 ? prev(prev(s)) : prev(s);
    if (s < 0 || s >= _number - 1)
        s = 0;
    int32_t best = s;
    int64_t bestLen = -1;
    for (int32_t k = 0; k < samples; ++k) {
        const int32_t e = next(s);
        if (e < 0 || e >= _number)
            break;
        const int64_t len = std::llabs(int64_t(x[e]) - x[s]) + std::llabs(int64_t(y[e]) - y[s]);
        // The initial -1 lets even a segment of zero length be chosen, and the strict comparison
        // keeps the earlier of two equally long ones.
        if (len > bestLen) {
            bestLen = len;
            best = s;
        }
        s = e >= _number - 1 ? 0 : e;
    }
    double mx, my, dx, dy, d = 10;
    if (curveAt(best)) {
        int32_t q[10];
        splitBezierHalf(x[best], y[best], x[best + 1], y[best + 1], x[best + 2], y[best + 2],
                        x[best + 3], y[best + 3], &q[0], &q[1], &q[2], &q[3], &q[4], &q[5], &q[6],
                        &q[7], &q[8], &q[9]);
        mx = q[4];
        my = q[5];
        auto apart = [](int32_t ax, int32_t ay, int32_t bx, int32_t by) {
            return std::llabs(int64_t(ax) - bx) > 3 || std::llabs(int64_t(ay) - by) > 3;
        };
        // The direction at the curve's middle comes from the two split points around it. Where
        // those lie within 3 units of each other, rounding would dominate it, so a wider pair is
        // used, and at last the chord.
        if (apart(q[2], q[3], q[6], q[7]))
            unitDirection(q[2], q[3], q[6], q[7], &dx, &dy);
        else if (apart(q[0], q[1], q[8], q[9]))
            unitDirection(q[0], q[1], q[8], q[9], &dx, &dy);
        else
            unitDirection(x[best], y[best], x[best + 3], y[best + 3], &dx, &dy);
    } else {
        int32_t e = best + 1;
        for (int32_t steps = 0; steps < _number; ++steps) {
            if (std::llabs(int64_t(x[e]) - x[best]) > 3 || std::llabs(int64_t(y[e]) - y[best]) > 3)
                break;
            // Wraps to 1 rather than 0, because point 0 is the same place as the last point just
            // tried. The search goes on until a point is more than 3 units away, which gives a
            // usable direction.
            e = e >= _number - 1 ? 1 : e + 1;
        }
        mx = (double(x[best]) + x[e]) / 2;
        my = (double(y[best]) + y[e]) / 2;
        unitDirection(x[best], y[best], x[e], y[e], &dx, &dy);
        d = bestLen > 70 ? 10 : 5;
    }
    double rx, ry;
    // The side follows the sign of _area, so reversing that sign puts the point across the other
    // side of the segment.
    offsetAcross(mx, my, dx, dy, d, _area < 0, &rx, &ry);
    *px = roundToInt(rx);
    *py = roundToInt(ry);
}

// With which 0 the first result is for the segment arriving at i and the second for the one
// leaving it. With 1 they are the leaving segment and the one after it, and with other values both
// are the leaving one. A straight segment has radius 0.
void LC_BPath::tangentsAt(int32_t i, double px, double py, int which, double* d1x, double* d1y,
                          double* r1, double* d2x, double* d2y, double* r2) {
    *d1x = *d2x = 1;
    *d1y = *d2y = 0;
    *r1 = *r2 = 0;
    if (_number < 2 || i < 0 || i >= _number)
        return;
    while (i > 0 && typ[i] == PT_CURVE)
        --i;
    // Segment leaving anchor a (the closing index leaves along segment 0).
    auto leaving = [&](int32_t a, double* dx, double* dy, double* rr) {
        if (a >= _number - 1)
            a = 0;
        *rr = 0;
        if (curveAt(a)) {
            double p[8];
            curvePoints(a, p);
            bezierTangentAt(p, px, py, dx, dy, EndDirection::FromCurve);
            double cx, cy;
            bezierArcFit(p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], &cx, &cy, rr, 11, 40);
        } else if (a + 1 < _number) {
            unitDirection(x[a], y[a], x[a + 1], y[a + 1], dx, dy);
        }
        // The anchor is returned after wrapping, so the caller can step from it to the following
        // segment even when i was the closing index.
        return a;
    };
    if (which != 0) {
        const int32_t a = leaving(i, d1x, d1y, r1);
        if (which != 1) {
            *d2x = *d1x;
            *d2y = *d1y;
            *r2 = *r1;
        } else {
            leaving(curveAt(a) ? a + 3 : a + 1, d2x, d2y, r2);
        }
        return;
    }
    int32_t end = i;
    if (end == 0)
        end = _number - 1;
    if (end >= 3 && typ[end - 1] == PT_CURVE) {
        double p[8];
        curvePoints(end - 3, p);
        bezierTangentAt(p, px, py, d1x, d1y, EndDirection::FromCurve);
        double cx, cy;
        bezierArcFit(p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], &cx, &cy, r1, 11, 40);
    } else if (end >= 1) {
        unitDirection(x[end - 1], y[end - 1], x[end], y[end], d1x, d1y);
    }
    leaving(i, d2x, d2y, r2);
}

double LC_BPath::nearestSegment(double px, double py, int32_t* index) {
    return nearestSegmentWalk(
        *this, px, py, index, [this](int32_t i) { return typ[i] == PT_CURVE; },
        [this](auto f) { forEachSegment(f); },
        [this](int32_t s, bool, int32_t* b) { curveSegmentBounds(s, &b[0], &b[1], &b[2], &b[3]); },
        [&](int32_t s, bool curve) {
            if (curve) {
                double p[8];
                curvePoints(s, p);
                return distSqToBezier(p, px, py);
            }
            // A line whose foot of the perpendicular falls outside it answers -1, a value no
            // squared distance can take. Curves give their distance without such a test.
            if (!footWithinSegment(x[s], y[s], x[s + 1], y[s + 1], px, py))
                return -1.0;
            return distSqToLine(x[s], y[s], x[s + 1], y[s + 1], px, py);
        });
}

bool LC_BPath::isOnSegment(int32_t index, double px, double py, double tol) {
    // The last point starts no segment, so its index is refused along with those out of range.
    if (index < 0 || index + 1 >= _number)
        return false;
    return LC_BSegment(this, index).containsPoint(px, py, tol);
}
