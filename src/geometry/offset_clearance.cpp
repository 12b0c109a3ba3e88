#include "geometry/offset_clearance.h"

#include <algorithm>
#include <cmath>

#include "geometry/lc_bpath.h"
#include "geometry/lc_path.h"

namespace {

constexpr double kClearanceFlatness = 0.25;
constexpr int kClearanceSplits = 16;
// Cells a side at the most: a grid this size stays small beside the contours it serves.
constexpr int32_t kClearanceCellsPerSide = 2048;
// Units: far above the rounding of a distance between points of a 32-bit grid.
constexpr double kClearanceGapSlack = 1e-3;

void clearanceEdge(std::vector<double>& out, double x0, double y0, double x1, double y1) {
    out.insert(out.end(), {x0, y0, x1, y1});
}

// Distance of (px, py) from the line through (ax, ay) and (bx, by), l = |b - a|, or from a
// when they meet.
double clearanceLineDistance(double ax, double ay, double bx, double by, double l, double px,
                             double py) {
    if (l < 1e-9)
        return std::hypot(px - ax, py - ay);
    return std::fabs((px - ax) * (by - ay) - (py - ay) * (bx - ax)) / l;
}

// A cubic as chords: halved until both control points lie within the tolerance of the chord
// (the curve lies in the hull of its control points). The chord's length is taken once for
// both control points: hypot is a call that the compiler may not merge.
void clearanceCubic(const double* p, double tol, int depth, std::vector<double>& out) {
    const double chord = std::hypot(p[6] - p[0], p[7] - p[1]);
    if (depth >= kClearanceSplits ||
        (clearanceLineDistance(p[0], p[1], p[6], p[7], chord, p[2], p[3]) <= tol &&
         clearanceLineDistance(p[0], p[1], p[6], p[7], chord, p[4], p[5]) <= tol)) {
        clearanceEdge(out, p[0], p[1], p[6], p[7]);
        return;
    }
    const double ax = (p[0] + p[2]) / 2, ay = (p[1] + p[3]) / 2;
    const double bx = (p[2] + p[4]) / 2, by = (p[3] + p[5]) / 2;
    const double cx = (p[4] + p[6]) / 2, cy = (p[5] + p[7]) / 2;
    const double abx = (ax + bx) / 2, aby = (ay + by) / 2;
    const double bcx = (bx + cx) / 2, bcy = (by + cy) / 2;
    const double mx = (abx + bcx) / 2, my = (aby + bcy) / 2;
    const double left[8] = {p[0], p[1], ax, ay, abx, aby, mx, my};
    const double right[8] = {mx, my, bcx, bcy, cx, cy, p[6], p[7]};
    clearanceCubic(left, tol, depth + 1, out);
    clearanceCubic(right, tol, depth + 1, out);
}

// The arc of an arc contour arriving at point i: about (xc, yc), counter-clockwise for a
// negative radius.
void clearanceArc(const LC_Path& c, int32_t i, double tol, std::vector<double>& out) {
    const double cx = c.xc[i], cy = c.yc[i];
    const double sx = c.x[i - 1], sy = c.y[i - 1], ex = c.x[i], ey = c.y[i];
    const double a0 = std::atan2(sy - cy, sx - cx);
    double sweep = std::atan2(ey - cy, ex - cx) - a0;
    const bool ccw = c.r[i] < 0;
    if (ccw && sweep < 0)
        sweep += 2 * M_PI;
    if (!ccw && sweep > 0)
        sweep -= 2 * M_PI;
    const double radius = std::hypot(sx - cx, sy - cy);
    // Chords whose sagitta stays within the tolerance.
    const double step = radius > tol ? 2 * std::acos(1 - tol / radius) : M_PI;
    const int n = int(std::clamp(std::ceil(std::fabs(sweep) / step), 1.0, 4096.0));
    double px = sx, py = sy;
    for (int k = 1; k < n; ++k) {
        const double a = a0 + sweep * k / n;
        const double qx = cx + radius * std::cos(a), qy = cy + radius * std::sin(a);
        clearanceEdge(out, px, py, qx, qy);
        px = qx;
        py = qy;
    }
    clearanceEdge(out, px, py, ex, ey);
}

double clearancePointDistSq(double px, double py, double ax, double ay, double bx, double by) {
    const double vx = bx - ax, vy = by - ay, l = vx * vx + vy * vy;
    double t = l > 0 ? ((px - ax) * vx + (py - ay) * vy) / l : 0;
    t = std::clamp(t, 0.0, 1.0);
    const double dx = ax + t * vx - px, dy = ay + t * vy - py;
    return dx * dx + dy * dy;
}

double clearanceCross(double ax, double ay, double bx, double by, double cx, double cy) {
    return (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
}

// Whether segments AB and CD come nearer than the distance (limit its square): they cross, or
// an end of one lies that near the other.
bool clearanceSegmentsWithin(double ax, double ay, double bx, double by, double cx, double cy,
                             double dx, double dy, double distance, double limit) {
    // Boxes apart by more than the distance along either axis hold no such pair of points; the
    // slack covers the rounding of the distances below, so that the answer is theirs.
    const double gapX =
        std::max(std::min(cx, dx) - std::max(ax, bx), std::min(ax, bx) - std::max(cx, dx));
    const double gapY =
        std::max(std::min(cy, dy) - std::max(ay, by), std::min(ay, by) - std::max(cy, dy));
    if (std::max(gapX, gapY) > distance + kClearanceGapSlack)
        return false;
    const double d1 = clearanceCross(ax, ay, bx, by, cx, cy),
                 d2 = clearanceCross(ax, ay, bx, by, dx, dy);
    const double d3 = clearanceCross(cx, cy, dx, dy, ax, ay),
                 d4 = clearanceCross(cx, cy, dx, dy, bx, by);
    if (((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0)))
        return 0 < limit;
    return clearancePointDistSq(ax, ay, cx, cy, dx, dy) < limit ||
           clearancePointDistSq(bx, by, cx, cy, dx, dy) < limit ||
           clearancePointDistSq(cx, cy, ax, ay, bx, by) < limit ||
           clearancePointDistSq(dx, dy, ax, ay, bx, by) < limit;
}

} // namespace

void flattenOutline(const LC_Path& c, double tolerance, std::vector<double>& out) {
    if (c._number < 2)
        return;
    if (c.isBezierPath()) {
        const LC_BPath& b = static_cast<const LC_BPath&>(c);
        b.forEachSegment([&](int32_t s, bool curve) {
            if (!curve) {
                clearanceEdge(out, b.x[s], b.y[s], b.x[s + 1], b.y[s + 1]);
                return;
            }
            double p[8];
            b.curvePoints(s, p);
            clearanceCubic(p, tolerance, 0, out);
        });
        return;
    }
    for (int32_t i = 1; i < c._number; ++i) {
        if (c.xc && c.r[i] != 0)
            clearanceArc(c, i, tolerance, out);
        else
            clearanceEdge(out, c.x[i - 1], c.y[i - 1], c.x[i], c.y[i]);
    }
}

OffsetClearance::OffsetClearance(const LC_Path& contour, double distance)
    : distance_(std::max(distance, 0.0)) {
    if (contour._number > 0) {
        startX_ = contour.x[0];
        startY_ = contour.y[0];
    }
    std::vector<double> flat;
    flattenOutline(contour, kClearanceFlatness, flat);
    edges_.reserve(flat.size() / 4);
    double x1 = -HUGE_VAL, y1 = -HUGE_VAL;
    x0_ = y0_ = HUGE_VAL;
    for (size_t k = 0; k + 3 < flat.size(); k += 4) {
        const Edge e{flat[k], flat[k + 1], flat[k + 2], flat[k + 3]};
        edges_.push_back(e);
        x0_ = std::min({x0_, e.x0, e.x1});
        y0_ = std::min({y0_, e.y0, e.y1});
        x1 = std::max({x1, e.x0, e.x1});
        y1 = std::max({y1, e.y0, e.y1});
    }
    if (edges_.empty())
        return;
    const double w = x1 - x0_ + 1, h = y1 - y0_ + 1;
    // About one edge a cell where the contour is spread out, never finer than the distance.
    cell_ = std::max({distance_, std::sqrt(w * h / double(edges_.size())), 1.0,
                      w / kClearanceCellsPerSide, h / kClearanceCellsPerSide});
    columns_ = int32_t(w / cell_) + 1;
    rows_ = int32_t(h / cell_) + 1;
    cells_.resize(size_t(columns_) * size_t(rows_));
    for (int32_t k = 0; k < int32_t(edges_.size()); ++k)
        forCells(edges_[size_t(k)], 1, [&](size_t c) { cells_[c].push_back(k); });
    seen_.assign(edges_.size(), 0);
}

template <typename F>
void OffsetClearance::forCells(const Edge& e, double grow, F f) const {
    const double ylo = std::min(e.y0, e.y1) - grow, yhi = std::max(e.y0, e.y1) + grow;
    auto clampIndex = [](double v, int32_t n) {
        return int32_t(std::clamp(std::floor(v), 0.0, double(n - 1)));
    };
    if (yhi < y0_ - cell_ || ylo > y0_ + rows_ * cell_)
        return;
    const int32_t r0 = clampIndex((ylo - y0_) / cell_, rows_);
    const int32_t r1 = clampIndex((yhi - y0_) / cell_, rows_);
    for (int32_t r = r0; r <= r1; ++r) {
        // The part of the edge within the row's band widened by grow, then grown along x.
        const double b0 = y0_ + r * cell_ - grow, b1 = y0_ + (r + 1) * cell_ + grow;
        double t0 = 0, t1 = 1;
        if (e.y1 != e.y0) {
            t0 = (b0 - e.y0) / (e.y1 - e.y0);
            t1 = (b1 - e.y0) / (e.y1 - e.y0);
            if (t0 > t1)
                std::swap(t0, t1);
            t0 = std::max(t0, 0.0);
            t1 = std::min(t1, 1.0);
            if (t0 > t1)
                continue;
        }
        const double xa = e.x0 + t0 * (e.x1 - e.x0), xb = e.x0 + t1 * (e.x1 - e.x0);
        const double xlo = std::min(xa, xb) - grow, xhi = std::max(xa, xb) + grow;
        if (xhi < x0_ - cell_ || xlo > x0_ + columns_ * cell_)
            continue;
        const int32_t c0 = clampIndex((xlo - x0_) / cell_, columns_);
        const int32_t c1 = clampIndex((xhi - x0_) / cell_, columns_);
        for (int32_t c = c0; c <= c1; ++c)
            f(size_t(r) * size_t(columns_) + size_t(c));
    }
}

bool OffsetClearance::clearOf(const Edge& e) const {
    if (++question_ == 0) {
        std::fill(seen_.begin(), seen_.end(), 0);
        question_ = 1;
    }
    const double limit = distance_ * distance_;
    bool clear = true;
    forCells(e, distance_ + 1, [&](size_t c) {
        if (!clear)
            return;
        for (int32_t k : cells_[c]) {
            if (seen_[size_t(k)] == question_)
                continue;
            seen_[size_t(k)] = question_;
            const Edge& g = edges_[size_t(k)];
            if (clearanceSegmentsWithin(e.x0, e.y0, e.x1, e.y1, g.x0, g.y0, g.x1, g.y1, distance_,
                                        limit)) {
                clear = false;
                return;
            }
        }
    });
    return clear;
}

bool OffsetClearance::keepsClear(LC_Path& piece) const {
    if (edges_.empty())
        return true;
    // A piece whose outline keeps clear of the contour has the whole contour on one side:
    // around it, it is no part of what lies inside the contour.
    if (piece.locatePoint(startX_, startY_) == 0)
        return false;
    std::vector<double> flat;
    flattenOutline(piece, kClearanceFlatness, flat);
    for (size_t k = 0; k + 3 < flat.size(); k += 4)
        if (!clearOf(Edge{flat[k], flat[k + 1], flat[k + 2], flat[k + 3]}))
            return false;
    return true;
}
