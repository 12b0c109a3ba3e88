// Each line lies half a unit off the integer grid, so no vertex lies on it and every edge
// either crosses it or not. Both measures use the same lines: rounding and sampling errors
// that they share cancel in their difference, which estimates the area the result lacks.
#include "geometry/line_sampled_area.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "geometry/lc_path.h"
#include "geometry/lc_path_set.h"

namespace {

// Estimates areas by a sweep over horizontal lines. Straight contour edges are gathered with the
// range of lines they cross and sorted by the first; the sweep then keeps a list of active edges,
// turns them into sorted crossings on each line, and adds up the lengths inside each region. Those
// sums times the line spacing give the areas.
struct Edge {
    double xa, ya, xb, yb;
    int32_t first, last; // the lines it crosses
    int8_t set;          // 0 a, 1 b, 2 result
};

// Appends the set's edges with the lines each crosses; false on a curved contour.
bool collectEdges(const LC_PathSet& s, int8_t tag, const std::vector<double>& ys,
                  std::vector<Edge>* edges) {
    bool straight = true;
    s.forEach([&](LC_Path* p) {
        if (!straight || p->_number < 2)
            return;
        if (p->hasCurvedSegments()) {
            straight = false;
            return;
        }
        const int32_t n = p->_number;
        // A contour that doesn't repeat its first point gets an implied closing edge: 4 distinct
        // points give 4 edges, and so do 5 with the last equal to the first.
        const bool closed = p->x[n - 1] == p->x[0] && p->y[n - 1] == p->y[0];
        const int32_t edgesOf = closed ? n - 1 : n;
        for (int32_t i = 0; i < edgesOf; ++i) {
            const int32_t k = (i + 1) % n;
            Edge e{double(p->x[i]), double(p->y[i]), double(p->x[k]), double(p->y[k]), 0, 0, tag};
            const double lo = std::min(e.ya, e.yb), hi = std::max(e.ya, e.yb);
            e.first = int32_t(std::upper_bound(ys.begin(), ys.end(), lo) - ys.begin());
            e.last = int32_t(std::lower_bound(ys.begin(), ys.end(), hi) - ys.begin()) - 1;
            if (e.first <= e.last)
                edges->push_back(e);
        }
    });
    return straight;
}

// Ties in x may sort either way, since the run between them is zero.
struct Crossing {
    double x;
    int8_t set;
    bool operator<(const Crossing& o) const { return x < o.x; }
};

} // namespace

bool sampleCombinedAreas(const LC_PathSet& a, const LC_PathSet& b, int kind,
                         const LC_PathSet* result, int32_t lines, LineSampledAreas* out) {
    *out = LineSampledAreas{};
    if (a.count == 0 || lines < 1)
        return false;
    int32_t x0, y0, x1, y1;
    a.bounds(&x0, &y0, &x1, &y1);
    if (b.count > 0) {
        int32_t bx0, by0, bx1, by1;
        b.bounds(&bx0, &by0, &bx1, &by1);
        y0 = std::min(y0, by0);
        y1 = std::max(y1, by1);
    }
    if (y1 <= y0)
        return false;
    const double height = double(y1) - y0;
    // At most one line per unit of height keeps the floored positions distinct and rising, as the
    // binary searches need. Heights 0 to 10 with 4 lines give 1.5, 3.5, 6.5 and 8.5.
    lines = int32_t(std::min<double>(lines, height));
    std::vector<double> ys(static_cast<size_t>(lines));
    for (int32_t j = 0; j < lines; ++j)
        ys[size_t(j)] = std::floor(y0 + (j + 0.5) * height / lines) + 0.5;
    std::vector<Edge> edges;
    if (!collectEdges(a, 0, ys, &edges) || !collectEdges(b, 1, ys, &edges) ||
        (result && !collectEdges(*result, 2, ys, &edges)))
        return false;
    // sweep the lines in order with the edges that cross each
    std::sort(edges.begin(), edges.end(),
              [](const Edge& l, const Edge& r) { return l.first < r.first; });
    // These point into edges, which must not grow or be reordered from here on.
    std::vector<const Edge*> active;
    std::vector<Crossing> operands, traced;
    size_t next = 0;
    double combinedSum = 0, aSum = 0, bSum = 0, resultSum = 0;
    for (int32_t j = 0; j < lines; ++j) {
        const double y = ys[size_t(j)];
        while (next < edges.size() && edges[next].first <= j)
            active.push_back(&edges[next++]);
        operands.clear();
        traced.clear();
        for (size_t i = 0; i < active.size();) {
            const Edge& e = *active[i];
            // The last edge takes the place of the expired one, so i stays put to examine it.
            if (e.last < j) {
                active[i] = active.back();
                active.pop_back();
                continue;
            }
            const double x = e.xa + (y - e.ya) * (e.xb - e.xa) / (e.yb - e.ya);
            (e.set == 2 ? traced : operands).push_back({x, e.set});
            ++i;
        }
        std::sort(operands.begin(), operands.end());
        bool inA = false, inB = false;
        // If a spans 0 to 10 and b spans 6 to 14, the runs are 6, 4 and 4: union 14, intersection
        // 4, a minus b 6.
        for (size_t i = 0; i + 1 < operands.size(); ++i) {
            (operands[i].set == 0 ? inA : inB) ^= true;
            const double run = operands[i + 1].x - operands[i].x;
            const bool inside = kind == 0 ? (inA || inB) : kind == 1 ? (inA && inB) : (inA && !inB);
            combinedSum += inside ? run : 0;
            aSum += inA ? run : 0;
            bSum += inB ? run : 0;
        }
        // Pairing sorted crossings applies the even-odd rule: an outline at 0 and 10 with a hole
        // from 3 to 7 adds 3 + 3.
        std::sort(traced.begin(), traced.end());
        for (size_t i = 0; i + 1 < traced.size(); i += 2)
            resultSum += traced[i + 1].x - traced[i].x;
    }
    const double step = height / lines;
    out->combined = combinedSum * step;
    out->a = aSum * step;
    out->b = bSum * step;
    out->result = resultSum * step;
    return true;
}
