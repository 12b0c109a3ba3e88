// Read-only measures and queries of arc contours: lengths, point location, sample points,
// tangents, distances, segment boxes and shape predicates.
#include "geometry/lc_path.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

#include "base/ptr_list.h"
#include "geometry/bezier_segment.h"
#include "geometry/contour_walks.h"
#include "geometry/geo_predicates.h"
#include "geometry/geometry_helpers.h"
#include "geometry/kernel_helpers.h"

namespace {

// Index of the arc entry of segment s, mapping the closing index onto segment 0.
int32_t leavingSegment(const LC_Path& p, int32_t i) {
    // With 5 points, index 4 gives segment 0 and index 3 stays 3. This also keeps the later read
    // of entry s + 1 inside the arrays.
    return i >= p._number - 1 ? 0 : i;
}

} // namespace

// Sums straight chords, so an arc counts by its chord and not by its curve. When from is not below
// to, the sum runs over the end of the contour: with 5 points, from 3 to 1 adds the chords ending
// at 4 and 1. Equal indices therefore give the whole way round, not 0.
double LC_Path::length(int32_t from, int32_t to) {
    if (_number < 2 || from < 0 || to < 0 || from >= _number || to >= _number)
        return 0;
    auto chord = [this](int32_t i) {
        // Widening to double before subtracting keeps far apart coordinates from overflowing
        // int32_t.
        return std::hypot(double(x[i]) - x[i - 1], double(y[i]) - y[i - 1]);
    };
    double sum = 0;
    if (from < to) {
        for (int32_t i = from + 1; i <= to; ++i)
            sum += chord(i);
    } else {
        for (int32_t i = from + 1; i < _number; ++i)
            sum += chord(i);
        for (int32_t i = 1; i <= to; ++i)
            sum += chord(i);
    }
    return sum;
}

// Counts how often the contour crosses the horizontal ray running left from the point. Returns 0
// for inside, 1 for outside and 2 for on the boundary. The box check comes first, so _encl_area
// has to match the current points.
int LC_Path::locatePoint(int32_t px, int32_t py) {
    if (_number <= 0 || px < _encl_area.xmin || px > _encl_area.xmax || py < _encl_area.ymin ||
        py > _encl_area.ymax)
        return 1;
    const double fx = px, fy = py;
    int64_t count = 0;
    int result = 1;
    // Handles a ray that passes exactly through the start vertex of segment c, which the strict
    // between test leaves out. It counts only if the contour goes on to the other side: at py =
    // 10, heights 0, 10, 20 count once, while 0, 10, 0 only touch the ray and count nothing. In a
    // run of level points just the last one qualifies, so the run is not counted twice.
    auto vertexRule = [&](int32_t c) {
        const int32_t y0 = y[c], y1 = y[c + 1];
        if (!(py == y0 && y1 != py && x[c] < px))
            return;
        // Walk back over points level with the ray to find where the contour came from.
        int32_t j = prev(c);
        int32_t steps = 0;
        while (j != c && j >= 0 && j < _number && y[j] == py && steps++ <= _number)
            j = prev(j);
        if (j == c || j < 0 || j >= _number || y[j] == py)
            return;
        const int32_t yp = y[j];
        if ((yp < py && py < y1) || (yp > py && py > y1))
            ++count;
    };
    for (int32_t c = 0; c + 1 < _number && result == 1; ++c) {
        const int32_t x0 = x[c], y0 = y[c], x1 = x[c + 1], y1 = y[c + 1];
        if (px == x0 && py == y0) {
            result = 2;
            break;
        }
        const bool between = (y0 < py && py < y1) || (y1 < py && py < y0);
        if (xc && r[c + 1] != 0) {
            const int32_t rr = r[c + 1];
            GeoBox b;
            arcBounds(x0, y0, x1, y1, xc[c + 1], yc[c + 1], rr, &b.xmin, &b.ymin, &b.xmax, &b.ymax);
            const double cx = xc[c + 1], cy = yc[c + 1];
            if (between) {
                // The ends lie on opposite sides of the ray, so an arc entirely to the left
                // crosses it an odd number of times; one is enough for the parity.
                if (b.xmax < px) {
                    ++count;
                } else if (px >= b.xmin) {
                    // An arc bulging left is crossed to the left of the point when the point is
                    // inside its circle, one bulging right when the point is outside. Travel
                    // direction and radius sign together tell which way it bulges.
                    const bool useInside = (y0 < py) != (rr < 0);
                    const bool hit = useInside ? insideCircle(cx, cy, rr, fx, fy, 3)
                                               : outsideCircle(cx, cy, rr, fx, fy, 3);
                    if (hit)
                        ++count;
                    else if (onCircle(cx, cy, rr, fx, fy, 3))
                        result = 2;
                }
            } else if (py <= b.ymin || py >= b.ymax) {
                vertexRule(c);
            } else {
                // The ends are not on opposite sides here, but the arc's bulge reaches over the
                // ray and meets it twice. Both crossings count if the arc is to the left, and one
                // if the point is inside the circle.
                if (b.xmax < px) {
                    count += 2;
                } else if (px >= b.xmin) {
                    if (insideCircle(cx, cy, rr, fx, fy, 3))
                        ++count;
                    else if (onCircle(cx, cy, rr, fx, fy, 3))
                        result = 2;
                }
            }
            continue;
        }
        // The two comparisons agree when px lies between the ends, whichever way the segment runs:
        // for 0 to 10 and px = 5 both are true, for 10 to 0 both are false.
        if (py == y0 && py == y1 && (px > x0) == (px < x1)) {
            result = 2;
            break;
        }
        if (px == x0 && px == x1 && (py > y0) == (py < y1)) {
            result = 2;
            break;
        }
        if (between) {
            if (x0 < px && x1 < px) {
                ++count;
            } else if (x0 < px || x1 < px) {
                // The sign of g tells the side of the segment the point is on, and a magnitude
                // under 100 counts as on it. For (0,0) to (100,100) and the point (80,50), g is
                // 5000 - 8000 = -3000; the segment rises and g is not positive, so the crossing at
                // x = 50 is counted.
                const double g = (fy - y0) * double(x1) + (double(y1) - fy) * double(x0) +
                                 (double(y0) - double(y1)) * fx;
                if (std::fabs(g) < 100)
                    result = 2;
                else if ((y1 < y0) == (g > 0))
                    ++count;
            }
        } else {
            vertexRule(c);
        }
    }
    if (result != 1)
        return result;
    return (count % 2) ? 0 : 1;
}

// Gives a point about 10 units off the middle of the longest of a few segments around index. The
// sign of _area picks the side: with y upwards, right of the direction of travel when negative,
// left otherwise. An invalid index yields (0, 0).
void LC_Path::pointBeside(int32_t index, int32_t* px, int32_t* py) {
    *px = 0;
    *py = 0;
    if (_number < 2 || index < 0 || index >= _number)
        return;
    const int32_t quarter = _number / 4;
    int32_t examine, start;
    // The number of segments looked at grows with the contour: 6 points look at index alone, 12
    // points at three segments starting one back, 20 points at four starting two back.
    if (quarter <= 1) {
        examine = 1;
        start = index;
    } else if (quarter <= 3) {
        examine = quarter;
        start = prev(index);
    } else {
        examine = 4;
        start = prev(prev(index));
    }
    auto mapSeg = [this](int32_t s) { return s >= _number - 1 ? 0 : s; };
    int32_t best = -1;
    int64_t bestLen = 0;
    int32_t s = mapSeg(start);
    for (int32_t k = 0; k < examine; ++k) {
        const int64_t len =
            std::llabs(int64_t(x[s + 1]) - x[s]) + std::llabs(int64_t(y[s + 1]) - y[s]);
        if (len > bestLen) {
            bestLen = len;
            best = s;
        }
        s = mapSeg(s + 1);
    }
    // When the segments looked at all have zero length none beats bestLen, and the one at index
    // serves instead.
    if (best < 0)
        best = mapSeg(index);
    double ux, uy;
    unitDirection(x[best], y[best], x[best + 1], y[best + 1], &ux, &uy);
    double rx, ry;
    if (xc && r[best + 1] != 0) {
        const double rr = r[best + 1];
        // The offset is made along the radius through the arc's middle, so growing or shrinking
        // the radius by 10 moves to the outer or inner side. Comparing the two signs keeps the
        // side the same as for straight segments.
        const double big = (rr < 0) == (_area < 0) ? std::fabs(rr) + 10 : std::fabs(rr) - 10;
        if (rr < 0) {
            rx = xc[best + 1] + big * uy;
            ry = yc[best + 1] - big * ux;
        } else {
            rx = xc[best + 1] - big * uy;
            ry = yc[best + 1] + big * ux;
        }
    } else {
        const double mx = static_cast<double>((int64_t(x[best]) + x[best + 1]) / 2);
        const double my = static_cast<double>((int64_t(y[best]) + y[best + 1]) / 2);
        if (_area < 0) {
            rx = mx + 10 * uy;
            ry = my - 10 * ux;
        } else {
            rx = mx - 10 * uy;
            ry = my + 10 * ux;
        }
    }
    *px = roundToInt(rx);
    *py = roundToInt(ry);
}

// Yields two unit directions with their signed radii, 0 meaning straight. With which at 0 they
// belong to the segments arriving at and leaving vertex i, at 1 to the segment leaving i and the
// one after it, and otherwise both to the segment leaving i. An invalid index leaves (1, 0) and
// radius 0.
void LC_Path::tangentsAt(int32_t i, double px, double py, int which, double* d1x, double* d1y,
                         double* r1, double* d2x, double* d2y, double* r2) {
    *d1x = *d2x = 1;
    *d1y = *d2y = 0;
    *r1 = *r2 = 0;
    if (_number < 2 || i < 0 || i >= _number)
        return;
    auto direction = [&](int32_t s, double* dx, double* dy, double* rad) {
        s = leavingSegment(*this, s);
        if (xc && r[s + 1] != 0) {
            double cx, cy;
            arcCentreExact(s, &cx, &cy);
            double ux, uy;
            unitDirection(cx, cy, px, py, &ux, &uy);
            // The tangent is the radius direction turned a quarter, clockwise for a positive
            // radius with y upwards. Above the centre the radius direction is (0, 1), giving (1,
            // 0) for a positive radius and (-1, 0) for a negative one.
            if (r[s + 1] >= 0) {
                *dx = uy;
                *dy = -ux;
            } else {
                *dx = -uy;
                *dy = ux;
            }
            *rad = r[s + 1];
        } else {
            unitDirection(x[s], y[s], x[s + 1], y[s + 1], dx, dy);
            *rad = 0;
        }
    };
    if (which == 0) {
        int32_t arriving = prev(i);
        // Vertex 1 is entered by segment 0, and a negative index from prev is held at 0 so nothing
        // is read before the arrays.
        if (i == 1)
            arriving = 0;
        if (arriving < 0)
            arriving = 0;
        direction(arriving, d1x, d1y, r1);
        direction(i, d2x, d2y, r2);
    } else if (which == 1) {
        direction(i, d1x, d1y, r1);
        direction(next(i), d2x, d2y, r2);
    } else {
        direction(i, d1x, d1y, r1);
        direction(i, d2x, d2y, r2);
    }
}

double LC_Path::nearestSegment(double px, double py, int32_t* index) {
    return nearestSegmentWalk(
        *this, px, py, index, [](int32_t) { return false; },
        [this](auto f) {
            for (int32_t i = 0; i <= _number - 2; ++i)
                f(i, false);
        },
        [this](int32_t i, bool, int32_t* b) { segmentBoundsInt(i, &b[0], &b[1], &b[2], &b[3]); },
        [&](int32_t i, bool) {
            // A squared distance cannot be negative, so -1.0 marks a point outside the arc's sweep
            // or with no foot on the straight segment.
            if (xc && r[i + 1] != 0) {
                const int32_t rr = r[i + 1];
                if (!arcSweepContains(x[i], y[i], x[i + 1], y[i + 1], xc[i + 1], yc[i + 1], rr, px,
                                      py))
                    return -1.0;
                return squared(std::hypot(px - xc[i + 1], py - yc[i + 1]) - std::fabs(double(rr)));
            }
            if (!footWithinSegment(x[i], y[i], x[i + 1], y[i + 1], px, py))
                return -1.0;
            return distSqToLine(x[i], y[i], x[i + 1], y[i + 1], px, py);
        });
}

bool LC_Path::isOnSegment(int32_t index, double px, double py, double tol) {
    if (index < 0 || index + 1 >= _number)
        return false;
    return LC_Segment(this, index).containsPoint(px, py, tol);
}

// Differs from segmentBoundsInt in working with doubles and with the recomputed arc centre. Vertex
// i + 1 must exist, as nothing here checks it.
void LC_Path::segmentBounds(int32_t i, double* xmin, double* ymin, double* xmax, double* ymax) {
    const double x1 = x[i], y1 = y[i], x2 = x[i + 1], y2 = y[i + 1];
    *xmin = std::min(x1, x2);
    *xmax = std::max(x1, x2);
    *ymin = std::min(y1, y2);
    *ymax = std::max(y1, y2);
    if (!xc || r[i + 1] == 0)
        return;
    const double rr = r[i + 1], ar = std::fabs(rr);
    double cx, cy;
    arcCentreExact(i, &cx, &cy);
    // If the centre's x lies strictly between the ends, the arc passes straight above or below the
    // centre and reaches a full radius there. Centre (0,0), radius 10, from (-6,8) to (6,8): the
    // top is 10, not the 8 of the end points.
    if (x1 < x2 && x1 < cx && cx < x2) {
        if (rr < 0)
            *ymin = std::min(*ymin, cy - ar);
        else
            *ymax = std::max(*ymax, cy + ar);
    } else if (x2 < x1 && x2 < cx && cx < x1) {
        if (rr > 0)
            *ymin = std::min(*ymin, cy - ar);
        else
            *ymax = std::max(*ymax, cy + ar);
    }
    if (y1 < y2 && y1 < cy && cy < y2) {
        if (rr < 0)
            *xmax = std::max(*xmax, cx + ar);
        else
            *xmin = std::min(*xmin, cx - ar);
    } else if (y2 < y1 && y2 < cy && cy < y1) {
        if (rr < 0)
            *xmin = std::min(*xmin, cx - ar);
        else
            *xmax = std::max(*xmax, cx + ar);
    }
}

void LC_Path::segmentBoundsInt(int32_t i, int32_t* xmin, int32_t* ymin, int32_t* xmax,
                               int32_t* ymax) const {
    if (xc && r[i + 1] != 0) {
        arcBounds(x[i], y[i], x[i + 1], y[i + 1], xc[i + 1], yc[i + 1], r[i + 1], xmin, ymin, xmax,
                  ymax);
        return;
    }
    *xmin = std::min(x[i], x[i + 1]);
    *xmax = std::max(x[i], x[i + 1]);
    *ymin = std::min(y[i], y[i + 1]);
    *ymax = std::max(y[i], y[i + 1]);
}

// A curve takes the four points i to i + 3, and a Bezier curve stays within the box of its control
// points. Index i has to be where a segment starts, not a control point.
void LC_Path::curveSegmentBounds(int32_t i, int32_t* xmin, int32_t* ymin, int32_t* xmax,
                                 int32_t* ymax) const {
    if (i + 3 < _number && kindAt(i + 1) == PT_CURVE) {
        controlPolygonBoundsInt(x[i], y[i], x[i + 1], y[i + 1], x[i + 2], y[i + 2], x[i + 3],
                                y[i + 3], xmin, ymin, xmax, ymax);
        return;
    }
    segmentBoundsInt(i, xmin, ymin, xmax, ymax);
}

// Among segments whose box, grown by 5, holds the point, picks the one whose start vertex is
// closest, and returns -1 if there is none. The distance to the segment itself plays no part.
int32_t LC_Path::findSegmentNear(int32_t px, int32_t py) const {
    int32_t found = -1;
    double best = 10;
    for (int32_t b = 0; b < _number - 1 && best > 0;) {
        const bool curve = kindAt(b + 1) == PT_CURVE && b + 3 < _number;
        int32_t x0, y0, x1, y1;
        curveSegmentBounds(b, &x0, &y0, &x1, &y1);
        if (int64_t(px) >= int64_t(x0) - 5 && int64_t(px) <= int64_t(x1) + 5 &&
            int64_t(py) >= int64_t(y0) - 5 && int64_t(py) <= int64_t(y1) + 5) {
            const double d = squared(double(x[b]) - px) + squared(double(y[b]) - py);
            // The first hit is taken at any distance, so the initial value of best merely gets the
            // loop going; an exact hit brings it to 0 and ends the search.
            if (found < 0 || d < best) {
                found = b;
                best = d;
            }
        }
        // A curve advances by 3 so that its control points are not taken for segment starts.
        b += curve ? 3 : 1;
    }
    return found;
}

bool LC_Path::collectSegmentBoxes(const GeoBox& clip, PtrList& list, MemPool* boxPool,
                                  int32_t margin) {
    return collectSegmentBoxesWalk(
        *this, clip, list, boxPool, margin,
        [this](auto f) {
            for (int32_t i = 0; i + 1 < _number; ++i)
                f(i, false);
        },
        [this](int32_t i, bool, int32_t* b) { segmentBoundsInt(i, &b[0], &b[1], &b[2], &b[3]); });
}

// Returns 0 when the point is near vertex i, 1 when near the next vertex and 2 for neither; vertex
// i wins if both match. The tolerance applies to each axis separately, so it describes a square.
int LC_Path::endNear(int32_t i, double px, double py, double tol) const {
    if (std::fabs(x[i] - px) <= tol && std::fabs(y[i] - py) <= tol)
        return 0;
    const int32_t j = next(i);
    if (j >= 0 && j < _number && std::fabs(x[j] - px) <= tol && std::fabs(y[j] - py) <= tol)
        return 1;
    return 2;
}

// Two circles of a given radius pass through both end points. The centres are computed from the
// ends and the radius, and the stored centre only decides which of the two is meant.
void LC_Path::arcCentreExact(int32_t i, double* cx, double* cy) const {
    double ax, ay, bx, by;
    const int32_t rr = r[i + 1];
    circleCentres(x[i], y[i], x[i + 1], y[i + 1], rr < 0 ? -rr : rr, &ax, &ay, &bx, &by);
    const double da = squared(ax - xc[i + 1]) + squared(ay - yc[i + 1]);
    const double db = squared(bx - xc[i + 1]) + squared(by - yc[i + 1]);
    if (db < da) {
        *cx = bx;
        *cy = by;
    } else {
        *cx = ax;
        *cy = ay;
    }
}

// Looks for Bezier curves only: a contour without typ counts as polygonal even if it has arcs,
// which is why hasCurvedSegments checks the radii separately.
bool LC_Path::isPolygonal() const {
    if (!typ)
        return true;
    for (int32_t i = 1; i < _number; ++i)
        if (typ[i] == PT_CURVE)
            return false;
    return true;
}

bool LC_Path::hasCurvedSegments() const {
    if (isBezierPath())
        return !isPolygonal();
    if (!hasArcs() || !r)
        return false;
    for (int32_t i = 1; i < _number; ++i)
        if (r[i] != 0)
            return true;
    return false;
}

// Recognises a contour that runs out and comes back the same way, such as A B C B A: points 0 and
// 4 and points 1 and 3 must match within 5 on each axis. The turning point has no partner, hence
// the odd count.
bool LC_Path::isFolded() const {
    if (_number % 2 == 0 || _number <= 2 || std::fabs(_area) > 0.001)
        return false;
    for (int32_t i = 0; i < _number - 1 - i; ++i) {
        const int32_t j = _number - 1 - i;
        if (std::llabs(int64_t(x[i]) - x[j]) > 5 || std::llabs(int64_t(y[i]) - y[j]) > 5)
            return false;
    }
    return true;
}

bool LC_Path::isNarrowerThan(double w) {
    if (w >= double(_encl_area.ymax) - _encl_area.ymin ||
        w >= double(_encl_area.xmax) - _encl_area.xmin || isFolded())
        return true;
    if (_number < 2)
        return true;
    // The longest edge serves as a baseline, and the farthest vertices on either side of it
    // measure the width.
    int32_t s = 0;
    double longest = -1;
    for (int32_t i = 0; i + 1 < _number; ++i) {
        const double l = squared(double(x[i + 1]) - x[i]) + squared(double(y[i + 1]) - y[i]);
        if (l > longest) {
            longest = l;
            s = i;
        }
    }
    double left = 0, right = 0;
    const double ww = w * w;
    for (int32_t i = 0; i <= _number - 2; ++i) {
        if (i == s || i == s + 1)
            continue;
        if ((x[i] == x[s] && y[i] == y[s]) || (x[i] == x[s + 1] && y[i] == y[s + 1]))
            continue;
        const double g = distSqToLine(x[s], y[s], x[s + 1], y[s + 1], x[i], y[i]);
        if (ww < g)
            return false;
        if (g > 0) {
            const int side = turnSide(x[s], y[s], x[s + 1], y[s + 1], x[i], y[i]);
            if (side == 1)
                right = std::max(right, g);
            else if (side == -1)
                left = std::max(left, g);
        }
    }
    // left and right hold squared distances, so the roots are taken before adding. With 4 and 9
    // the width is 2 + 3 = 5: a w of 5 passes with 25 >= 25, while 4 fails although neither side
    // alone exceeds it.
    if (left > 0 && right > 0)
        return ww >= squared(std::sqrt(left) + std::sqrt(right));
    return true;
}

bool LC_Path::isSmallerThan(double w, double h) const {
    const double width = double(_encl_area.xmax) - _encl_area.xmin;
    const double height = double(_encl_area.ymax) - _encl_area.ymin;
    if (width < 3 * w && height < 3 * h)
        return true;
    // Dividing each side by 1000 brings the product to the scale of _area, which counts in
    // millions of square coordinate units.
    return 4 * (w / 1000) * (h / 1000) > std::fabs(_area);
}

bool LC_Path::isThinnerThan(double w) {
    if (std::fabs(_area) >= 1)
        return false;
    if (isAxisRectangle(*this)) {
        const double width = double(_encl_area.xmax) - _encl_area.xmin;
        const double height = double(_encl_area.ymax) - _encl_area.ymin;
        return width + 1 < w || height + 1 < w;
    }
    // A strip's area is about half its perimeter times its width. For 10000 by 10 the perimeter is
    // 20020 and the area 0.1: w = 18 gives 360360 > 200000, so it is thinner, while w = 8 gives
    // 160160 and is not.
    return totalLength() * w > std::fabs(_area) * 2000000.0;
}

LC_Segment::LC_Segment(LC_Path* path, int32_t index) : path(path), index(index) {
    if (path && index >= 0 && index + 1 < path->_number)
        path->segmentBoundsInt(index, &xmin, &ymin, &xmax, &ymax);
}

// Expects a valid path and index, which isOnSegment checks beforehand. The box test is more than a
// shortcut: the later tests measure against the whole line or circle, and the box confines them to
// this segment's part.
bool LC_Segment::containsPoint(double px, double py, double tol) const {
    const LC_Path& p = *path;
    const int32_t i = index;
    const double x0 = p.x[i], y0 = p.y[i], x1 = p.x[i + 1], y1 = p.y[i + 1];
    double bx0 = std::min(x0, x1), bx1 = std::max(x0, x1);
    double by0 = std::min(y0, y1), by1 = std::max(y0, y1);
    if (!p.xc || p.r[i + 1] == 0) {
        if (px < bx0 - tol || px > bx1 + tol || py < by0 - tol || py > by1 + tol)
            return false;
        return distSqToLine(x0, y0, x1, y1, px, py) <= tol * tol;
    }
    const double cx = p.xc[i + 1], cy = p.yc[i + 1], rr = p.r[i + 1];
    if (x0 < cx && cx < x1) {
        // rr is negative here, so adding it subtracts the magnitude: cy = 100 and rr = -30 give
        // 70.
        if (rr < 0)
            by0 = std::min(by0, cy + rr);
        else
            by1 = std::max(by1, cy + rr);
    } else if (x1 < cx && cx < x0) {
        if (rr > 0)
            by0 = std::min(by0, cy - rr);
        else
            by1 = std::max(by1, cy - rr);
    }
    if (y1 < cy && cy < y0) {
        if (rr > 0)
            bx1 = std::max(bx1, cx + rr);
        else
            bx0 = std::min(bx0, cx + rr);
    } else if (y0 < cy && cy < y1) {
        if (rr < 0)
            bx1 = std::max(bx1, cx - rr);
        else
            bx0 = std::min(bx0, cx - rr);
    }
    if (px < bx0 - tol || px > bx1 + tol || py < by0 - tol || py > by1 + tol)
        return false;
    const double d2 = squared(px - cx) + squared(py - cy);
    const double ar = std::fabs(rr);
    return squared(ar - tol) <= d2 && d2 <= squared(ar + tol);
}

// Works in 64 bits because centre plus radius can leave the int32_t range; a centre at 2000000000
// with radius 500000000 is clamped only at the end. Each side grows only where the arc passes the
// centre's x or y.
void arcBounds(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t xc, int32_t yc, int32_t r,
               int32_t* xmin, int32_t* ymin, int32_t* xmax, int32_t* ymax) {
    int64_t bx0 = std::min(x1, x2), bx1 = std::max(x1, x2);
    int64_t by0 = std::min(y1, y2), by1 = std::max(y1, y2);
    const int64_t ar = std::llabs(int64_t(r));
    if (x1 < x2 && x1 < xc && xc < x2) {
        if (r < 0)
            by0 = std::min(by0, int64_t(yc) - ar);
        else
            by1 = std::max(by1, int64_t(yc) + ar);
    } else if (x2 < x1 && x2 < xc && xc < x1) {
        if (r > 0)
            by0 = std::min(by0, int64_t(yc) - ar);
        else
            by1 = std::max(by1, int64_t(yc) + ar);
    }
    if (y1 < y2 && y1 < yc && yc < y2) {
        if (r < 0)
            bx1 = std::max(bx1, int64_t(xc) + ar);
        else
            bx0 = std::min(bx0, int64_t(xc) - ar);
    } else if (y2 < y1 && y2 < yc && yc < y1) {
        if (r < 0)
            bx0 = std::min(bx0, int64_t(xc) - ar);
        else
            bx1 = std::max(bx1, int64_t(xc) + ar);
    }
    *xmin = clampToInt32(bx0);
    *ymin = clampToInt32(by0);
    *xmax = clampToInt32(bx1);
    *ymax = clampToInt32(by1);
}

// The three circle tests ignore the radius sign and divide the plane by the same tolerance. With
// radius 100 and tolerance 3, distance 96 is inside, 97 to 103 is on the circle and 104 is
// outside.
bool insideCircle(double xc, double yc, double r, double px, double py, double tol) {
    return squared(px - xc) + squared(py - yc) < squared(std::fabs(r) - tol);
}

bool onCircle(double xc, double yc, double r, double px, double py, double tol) {
    const double d = squared(px - xc) + squared(py - yc);
    return squared(std::fabs(r) - tol) <= d && d <= squared(std::fabs(r) + tol);
}

bool outsideCircle(double xc, double yc, double r, double px, double py, double tol) {
    return squared(px - xc) + squared(py - yc) > squared(std::fabs(r) + tol);
}

void arcTangent(double xc, double yc, double r, double px, double py, double* tx, double* ty) {
    double dx, dy;
    unitDirection(xc, yc, px, py, &dx, &dy);
    if (r >= 0) {
        *tx = dy;
        *ty = -dx;
    } else {
        *tx = -dy;
        *ty = dx;
    }
}

// The result is the turn from u to v in radians, with a full turn added when the difference would
// be negative. From 90 to 0 degrees it is 270 degrees, or 90 for Backwards; equal directions give
// 0, not a full turn.
double arcSweep(double ux, double uy, double vx, double vy, SweepSense sense) {
    const double a = segmentAngle(0, 0, ux, uy);
    const double b = segmentAngle(0, 0, vx, vy);
    if (sense == SweepSense::Backwards)
        return a < b ? a - b + 2 * M_PI : a - b;
    return a > b ? b - a + 2 * M_PI : b - a;
}

// A positive slack widens the outer box on every side, in 64 bits so that extreme coordinates do
// not wrap. Touching edges count as contained, so at slack 0 equal boxes contain each other.
bool boxContains(const GeoBox& outer, const GeoBox& inner, int32_t slack) {
    return int64_t(inner.xmin) >= int64_t(outer.xmin) - slack &&
           int64_t(inner.ymin) >= int64_t(outer.ymin) - slack &&
           int64_t(inner.xmax) <= int64_t(outer.xmax) + slack &&
           int64_t(inner.ymax) <= int64_t(outer.ymax) + slack;
}
