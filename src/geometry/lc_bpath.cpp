/*
 * Handles contours of straight sides and cubic curves held in the parallel arrays x, y and typ: a
 * curve takes its start anchor, two points of kind PT_CURVE and its end anchor. Walking,
 * measuring, reversing and probing rely on this layout, and the walks also on a closed contour
 * repeating its first point as its last. Box and area are cached in the object; computeEnclosing
 * can drop a needless start point and so change the point count, which is why the constructors run
 * it before computeArea.
 */
#include "geometry/lc_bpath.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "geometry/bezier_segment.h"
#include "geometry/geo_pool.h"
#include "geometry/geo_predicates.h"

LC_BPath::LC_BPath(double cx, double cy, double width, double height, bool* ok, MemPool* pool)
    : LC_Path(Arcs::Without, ok, 13, pool) {
    if (!*ok)
        return;
    // Four curves join the points where the ellipse meets its axes; k places the controls as a
    // fraction of the half axes. With width 200 around x = 0, a is 100 and the first control lies
    // at 54.86 before rounding.
    const double a = width / 2, b = height / 2, k = 0.5485837;
    const double pts[13][2] = {{cx, cy + b}, {cx + k * a, cy + b}, {cx + a, cy + k * b},
                               {cx + a, cy}, {cx + a, cy - k * b}, {cx + k * a, cy - b},
                               {cx, cy - b}, {cx - k * a, cy - b}, {cx - a, cy - k * b},
                               {cx - a, cy}, {cx - a, cy + k * b}, {cx - k * a, cy + b},
                               {cx, cy + b}};
    static const int16_t kinds[13] = {
        PT_START, PT_CURVE, PT_CURVE,     PT_CURVE_END, PT_CURVE, PT_CURVE,    PT_CURVE_END,
        PT_CURVE, PT_CURVE, PT_CURVE_END, PT_CURVE,     PT_CURVE, PT_CURVE_END};
    for (int i = 0; i < 13; ++i) {
        x[i] = roundToInt(pts[i][0]);
        y[i] = roundToInt(pts[i][1]);
        typ[i] = kinds[i];
    }
    // The 13th point comes from the same expressions as the first, so both round alike and the
    // contour closes exactly.
    _number = 13;
    computeEnclosing();
    computeArea();
}

LC_BPath::LC_BPath(int16_t* typ, int32_t* x, int32_t* y, int32_t count, int32_t capacity,
                   Arrays arrays, int32_t xmin, int32_t ymin, int32_t xmax, int32_t ymax,
                   double area, int32_t rank, MemPool* pool)
    : LC_Path(typ, x, y, nullptr, nullptr, nullptr, count, capacity, arrays, 0, 0, 1, 1, 1.0, rank,
              pool) {
    if (!typ && !giveCornerKinds()) {
        // Without a kinds array every Bezier operation would read through a null pointer; with
        // no place to keep one the contour is left empty rather than half usable.
        _number = 0;
        _max = 0;
    }
    _encl_area = GeoBox{xmin, ymin, xmax, ymax};
    if (rectUnset())
        computeEnclosing();
    // An area of 0 means not known and is worked out here; any other value is taken over as given.
    if (area == 0)
        computeArea();
    else
        _area = area;
}

bool LC_BPath::giveCornerKinds() {
    // The array must be released with the contour: from its pool, or with the other arrays
    // when it owns them. Borrowed heap arrays leave no owner for it.
    if (!_mem && !_own_mem)
        return false;
    // The kinds cover the whole capacity, not just the points in use, so slots filled later have
    // an entry as well.
    const int32_t n = std::max(_max, _number);
    int16_t* kinds = geoAllocArray<int16_t>(_mem, n);
    if (!kinds)
        return false;
    for (int32_t i = 0; i < n; ++i)
        kinds[i] = i == 0 ? int16_t(PT_START) : int16_t(PT_CORNER);
    typ = kinds;
    _max = n;
    return true;
}

LC_BPath::LC_BPath(bool* ok, int32_t capacity, MemPool* pool)
    : LC_Path(Arcs::Without, ok, capacity, pool) {}

LC_BPath::LC_BPath(const LC_Path& src, int32_t from, int32_t to, bool* ok, MemPool* pool)
    : LC_Path(src, from, to, ok, pool) {
    // A Bezier contour carries no arc data.
    if (xc) {
        // Heap arrays must be freed before the pointers are cleared, or they would be lost; memory
        // from a pool stays with the pool.
        if (!_mem) {
            delete[] xc;
            delete[] yc;
            delete[] r;
        }
        xc = yc = r = nullptr;
    }
}

LC_BPath::LC_BPath(const LC_Path& src, bool* ok, MemPool* pool, int32_t extra)
    : LC_Path(src, Arcs::Without, ok, pool, extra) {}

bool LC_BPath::isPolygonal() const {
    for (int32_t i = 1; i < _number; ++i)
        if (typ[i] == PT_CURVE)
            return false;
    return true;
}

LC_Path* LC_BPath::subPath(int32_t from, int32_t to, MemPool* pool) {
    bool ok = false;
    LC_BPath* p = poolOrHeapNew<LC_BPath>(pool, *this, from, to, &ok, pool);
    return finishSubPath(p, ok, pool);
}

void LC_BPath::dump(FILE* f) {
    std::fprintf(f, "============ LC_BPath %p =============\n", static_cast<void*>(this));
    LC_Path::dump(f);
}

// Expects an anchor and returns the next one, stepping over a curve's two controls. The last point
// repeats point 0, so the walk goes on from there with index 1. On the 13-point ellipse, 0 leads
// to 3, 9 to 12, and 12 to 3 again.
int32_t LC_BPath::next(int32_t i) const {
    const int32_t j = i >= _number - 1 ? 1 : i + 1;
    if (j < _number && typ[j] == PT_CURVE)
        return j + 2;
    return j;
}

// Mirror of next: point 0 counts as the last point, so its predecessor is sought from _number - 2.
// On the 13-point ellipse both 0 and 12 lead to 9.
int32_t LC_BPath::prev(int32_t i) const {
    const int32_t j = i <= 0 ? _number - 2 : i - 1;
    if (j >= 0 && j < _number && typ[j] == PT_CURVE)
        return j - 2;
    return j;
}

// Answers 0 when P is near anchor i, 1 when it is near the end of the segment that starts there, 2
// for neither. The start is tested first and wins if both are near. The tolerance applies per
// axis, so the zone is a square, not a disc.
int LC_BPath::endNear(int32_t i, double px, double py, double tol) const {
    if (std::fabs(x[i] - px) <= tol && std::fabs(y[i] - py) <= tol)
        return 0;
    const int32_t j = (i + 1 < _number && typ[i + 1] == PT_CURVE) ? i + 2 : i;
    const int32_t e = j >= _number - 1 ? 1 : j + 1;
    if (e < _number && std::fabs(x[e] - px) <= tol && std::fabs(y[e] - py) <= tol)
        return 1;
    return 2;
}

int32_t LC_BPath::countControlPoints() const {
    if (_number <= 2)
        return 0;
    int32_t n = 0;
    for (int32_t i = 1; i <= _number - 2; ++i)
        if (typ[i] == PT_CURVE)
            ++n;
    return n;
}

bool LC_BPath::appendPoint(int32_t px, int32_t py, int kind) {
    return addPoint(px, py, kind, {.reduce = true});
}

void LC_BPath::reverse() {
    const int32_t n = _number;
    if (n <= 0)
        return;
    for (int32_t i = 0; i < n - 1 - i; ++i) {
        const int32_t j = n - 1 - i;
        std::swap(x[i], x[j]);
        std::swap(y[i], y[j]);
        std::swap(typ[i], typ[j]);
    }
    // The swap has moved the start kind to the end; the last point gets back its former kind
    // before slot 0 is marked as the start.
    typ[n - 1] = typ[0];
    typ[0] = PT_START;
    // An anchor's kind depends on what precedes it, and reversal exchanges a curve's ends. Start,
    // curve, curve, curve end, corner is by now start, curve end, curve, curve, corner; the loop
    // makes that start, corner, curve, curve, curve end.
    for (int32_t j = 1; j < n; ++j) {
        if (typ[j] == PT_CORNER && typ[j - 1] == PT_CURVE)
            typ[j] = PT_CURVE_END;
        else if (typ[j] == PT_CURVE_END && typ[j - 1] != PT_CURVE)
            typ[j] = PT_CORNER;
    }
    // Reversal flips only the sign of the area and leaves the box as it was, so neither is
    // measured again.
    _area = -_area;
}

void LC_BPath::computeEnclosing() {
    // A closed contour may start in the middle of a straight side. If the first and last sides lie
    // on one axis-parallel line and run the same way, the start moves back to the previous corner
    // and the last point goes. From (5,0), (10,0), (10,10), (0,10), (0,0), (5,0) remain five
    // points starting at (0,0). Point indices taken earlier may no longer fit.
    if (_number > 2 && typ[_number - 2] != PT_CURVE && typ[1] == PT_CORNER && isClosed()) {
        const int32_t n = _number - 2;
        if (x[0] == x[n] && x[n] == x[1] && (y[0] > y[1]) == (y[n] > y[0])) {
            y[0] = y[n];
            --_number;
        } else if (y[0] == y[n] && y[n] == y[1] && (x[0] > x[1]) == (x[n] > x[0])) {
            x[0] = x[n];
            --_number;
        }
    }
    if (_number <= 0)
        return;
    // The anchors' box first: a curve whose controls lie within it adds nothing, since the
    // curve's box lies within its control points' box (each point the halving adds is an
    // average of them, cut to an integer between them). Most curves are such (circles and
    // glyphs have their anchors at the extremes), and measuring one costs a dozen halvings.
    GeoBox b{x[0], y[0], x[0], y[0]};
    // Adding only the end anchors is enough: point 0 seeds the box, and a segment's start is the
    // end of the one before.
    forEachSegment([&](int32_t s, bool curve) {
        const int32_t e = curve ? s + 3 : s + 1;
        growBox(&b, GeoBox{x[e], y[e], x[e], y[e]});
    });
    const GeoBox anchors = b;
    auto within = [&anchors](int32_t px, int32_t py) {
        return anchors.xmin <= px && px <= anchors.xmax && anchors.ymin <= py &&
               py <= anchors.ymax;
    };
    forEachSegment([&](int32_t s, bool curve) {
        if (curve && !(within(x[s + 1], y[s + 1]) && within(x[s + 2], y[s + 2]))) {
            GeoBox c;
            bezierBoundsInt(x[s], y[s], x[s + 1], y[s + 1], x[s + 2], y[s + 2], x[s + 3], y[s + 3],
                            &c.xmin, &c.ymin, &c.xmax, &c.ymax);
            growBox(&b, c);
        }
    });
    _encl_area = b;
}

void LC_BPath::computeArea() {
    _area = 0;
    if (_number <= 1)
        return;
    // Sums the cross products of the segments at scale f. The straight part stays in integers and
    // is scaled afterwards, so large coordinates lose nothing until the final conversion.
    auto pass = [&](double f) {
        __int128 lines = 0;
        double curves = 0;
        forEachSegment([&](int32_t s, bool curve) {
            if (curve) {
                curves += bezierAreaTerm(f * x[s], f * y[s], f * x[s + 1], f * y[s + 1],
                                         f * x[s + 2], f * y[s + 2], f * x[s + 3], f * y[s + 3]);
            } else {
                // Each product fits 64 bits, but the difference of two may not, so both are
                // widened before subtracting.
                lines += __int128(int64_t(x[s]) * y[s + 1]) - __int128(int64_t(y[s]) * x[s + 1]);
            }
        });
        return static_cast<double>(lines) * f * f + curves;
    };
    double sum = pass(1);
    // Small contours whose curves all count as flat sum to their anchor polygon; at ten times
    // the size the curves subdivide.
    if (sum == 0 && _number > 3)
        sum = pass(10) / 100;
    // The cross products add up to twice the area, so the field holds signed millions of square
    // units: a 2000 x 1000 rectangle sums to 4,000,000 in size and gives 2, positive when it runs
    // from the x axis towards the y axis.
    _area = sum / 2000000.0;
}

// i must be the start anchor of a segment; a straight side reads point i + 1 without a check, so
// the last point is not allowed.
void LC_BPath::segmentBounds(int32_t i, double* xmin, double* ymin, double* xmax, double* ymax) {
    if (i + 3 < _number && typ[i + 1] == PT_CURVE) {
        bezierBounds(x[i], y[i], x[i + 1], y[i + 1], x[i + 2], y[i + 2], x[i + 3], y[i + 3], xmin,
                     ymin, xmax, ymax);
        return;
    }
    *xmin = std::min(x[i], x[i + 1]);
    *xmax = std::max(x[i], x[i + 1]);
    *ymin = std::min(y[i], y[i + 1]);
    *ymax = std::max(y[i], y[i + 1]);
}

// Checks the curve on the far side of vertex v: the one ending at v when going forward, else the
// one starting there. True also means there is nothing to object to: v out of range, no curve
// there, or a curve whose midpoint is no nearer to v than P. Otherwise the midpoint must lie on
// the other contour's segment within tol.
bool LC_BPath::probeBehind(int32_t v, bool forward, double px, double py, LC_Path& other,
                           int32_t otherSegment, double tol) {
    if (v < 0 || v >= _number || _number < 4)
        return true;
    int32_t s; // start anchor of the curve behind v, in stored order
    if (forward) {
        // Points 0 and _number - 1 are the same place, so the curve ending at 0 is found at the
        // end of the arrays, and the one starting at the last point at 0.
        const int32_t end = v == 0 ? _number - 1 : v;
        if (end < 3 || typ[end - 1] != PT_CURVE)
            return true;
        s = end - 3;
    } else {
        const int32_t start = v == _number - 1 ? 0 : v;
        if (!curveAt(start))
            return true;
        s = start;
    }
    int32_t mx, my;
    bezierMidpoint(x[s], y[s], x[s + 1], y[s + 1], x[s + 2], y[s + 2], x[s + 3], y[s + 3], &mx,
                   &my);
    // Taken as doubles so that the differences and their squares cannot overflow 32 bits. With v
    // at (0, 0), a midpoint (3, 4) gives 25 and P at (10, 0) gives 100, so the midpoint is tested.
    const double vx = x[v], vy = y[v];
    const double dm = (mx - vx) * (mx - vx) + (my - vy) * (my - vy);
    const double dp = (px - vx) * (px - vx) + (py - vy) * (py - vy);
    if (!(dm < dp))
        return true;
    return other.isOnSegment(otherSegment, mx, my, tol);
}

LC_Path* LC_BPath::newPiece(int32_t capacity, MemPool* pool) const {
    bool ok = false;
    LC_BPath* p = poolOrHeapNew<LC_BPath>(pool, &ok, capacity, pool);
    // The object can exist although its setup failed; it is then discarded through the same pool
    // argument it was made with.
    if (!p || !ok)
        return p ? discardMade(p, pool) : nullptr;
    return p;
}
