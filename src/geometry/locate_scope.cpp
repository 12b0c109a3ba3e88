#include "geometry/locate_scope.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <unordered_map>

#include "geometry/lc_path.h"

namespace {

// A segment tree over the heights of a contour's vertices. The units are the vertex heights
// and the open stretches between them, in order (height Y[i] is unit 2i, the stretch above it
// 2i + 1). A straight segment is kept in the nodes that cover the units it passes strictly
// between its ends, and at the two heights of its ends; a curve in the nodes that cover its
// whole height range. A question at height y walks from the root to y's unit: the curves of
// the nodes passed and the segments ending at y are tested, and of the straight segments
// passing y only those whose course over the node's heights comes near the point; the
// segments wholly left of it are counted from their order.
class RayIndex {
public:
    explicit RayIndex(const std::vector<SegmentSpan>& spans) {
        for (const SegmentSpan& s : spans) {
            heights_.push_back(s.lo);
            heights_.push_back(s.hi);
        }
        std::sort(heights_.begin(), heights_.end());
        heights_.erase(std::unique(heights_.begin(), heights_.end()), heights_.end());
        if (heights_.empty())
            return;
        units_ = 2 * int32_t(heights_.size()) - 1;
        size_ = 1;
        while (size_ < units_)
            size_ *= 2;
        nodes_.resize(size_t(2 * size_));
        atHeight_.resize(heights_.size());
        for (const SegmentSpan& s : spans) {
            const int32_t a = heightIndex(s.lo), b = heightIndex(s.hi);
            if (!s.straight) {
                insert(1, 0, size_ - 1, 2 * a, 2 * b, s, true);
                continue;
            }
            atHeight_[size_t(a)].push_back(s.start);
            if (b != a) {
                atHeight_[size_t(b)].push_back(s.start);
                insert(1, 0, size_ - 1, 2 * a + 1, 2 * b - 1, s, false);
            }
        }
        for (Node& n : nodes_) {
            std::sort(n.narrow.begin(), n.narrow.end(),
                      [](const Passing& p, const Passing& q) { return p.hi < q.hi; });
            n.narrow.shrink_to_fit();
            n.wide.shrink_to_fit();
            n.curves.shrink_to_fit();
        }
    }

    void query(int32_t x, int32_t y, std::vector<int32_t>& out, int64_t* left) const {
        *left = 0;
        if (heights_.empty() || y < heights_.front() || y > heights_.back())
            return;
        const auto it = std::lower_bound(heights_.begin(), heights_.end(), y);
        const int32_t i = int32_t(it - heights_.begin());
        const bool onHeight = *it == y;
        const int32_t unit = onHeight ? 2 * i : 2 * i - 1;
        if (onHeight)
            out.insert(out.end(), atHeight_[size_t(i)].begin(), atHeight_[size_t(i)].end());
        const double px = x;
        int32_t node = 1, lo = 0, hi = size_ - 1;
        while (true) {
            const Node& n = nodes_[size_t(node)];
            out.insert(out.end(), n.curves.begin(), n.curves.end());
            // Wholly left of the point (with the tolerance) come first in the order.
            const auto first =
                std::lower_bound(n.narrow.begin(), n.narrow.end(), px,
                                 [](const Passing& p, double v) { return p.hi < v; });
            *left += first - n.narrow.begin();
            for (auto p = first; p != n.narrow.end() && p->hi <= px + n.widest; ++p)
                if (p->lo <= px)
                    out.push_back(p->start);
            for (const Passing& p : n.wide) {
                if (p.hi < px)
                    ++*left;
                else if (p.lo <= px)
                    out.push_back(p.start);
            }
            if (lo == hi)
                break;
            const int32_t mid = (lo + hi) / 2;
            if (unit <= mid) {
                node = 2 * node;
                hi = mid;
            } else {
                node = 2 * node + 1;
                lo = mid + 1;
            }
        }
    }

private:
    // A straight segment over a node's heights: the x range it keeps there, widened by the
    // distance within which the test may find the point on it (a cross product of 100 over
    // its height) and by a unit for rounding.
    struct Passing {
        double lo, hi;
        int32_t start;
    };
    struct Node {
        std::vector<int32_t> curves;
        std::vector<Passing> narrow; // by hi; none wider than `widest`
        std::vector<Passing> wide;
        double widest = 0;
    };

    int32_t heightIndex(int32_t y) const {
        return int32_t(std::lower_bound(heights_.begin(), heights_.end(), y) - heights_.begin());
    }

    // Lowest and highest height of units u0..u1.
    int32_t unitLow(int32_t u0) const { return heights_[size_t(u0 / 2)]; }
    int32_t unitHigh(int32_t u1) const {
        return heights_[size_t(std::min<int32_t>((u1 + 1) / 2, int32_t(heights_.size()) - 1))];
    }

    void insert(int32_t node, int32_t lo, int32_t hi, int32_t u0, int32_t u1, const SegmentSpan& s,
                bool curve) {
        if (u1 < lo || hi < u0 || u0 > u1)
            return;
        if (u0 <= lo && hi <= u1) {
            Node& n = nodes_[size_t(node)];
            if (curve) {
                n.curves.push_back(s.start);
                return;
            }
            const int32_t top = std::min(hi, units_ - 1);
            const double y0 = s.y0, y1 = s.y1, dy = y1 - y0;
            auto xAt = [&](double y) {
                const double t = std::clamp((y - y0) / dy, 0.0, 1.0);
                return s.x0 + t * (double(s.x1) - s.x0);
            };
            const double xa = xAt(unitLow(lo)), xb = xAt(unitHigh(top));
            const double reach = 100 / std::fabs(dy) + 1;
            const Passing p{std::min(xa, xb) - reach, std::max(xa, xb) + reach, s.start};
            // Steep enough for the order by hi to bound the scan: slopes up to 64 across.
            const double limit = 64.0 * (double(unitHigh(top)) - unitLow(lo) + 1) + 2 * reach;
            if (p.hi - p.lo <= limit) {
                n.narrow.push_back(p);
                n.widest = std::max(n.widest, p.hi - p.lo);
            } else {
                n.wide.push_back(p);
            }
            return;
        }
        const int32_t mid = (lo + hi) / 2;
        insert(2 * node, lo, mid, u0, u1, s, curve);
        insert(2 * node + 1, mid + 1, hi, u0, u1, s, curve);
    }

    std::vector<int32_t> heights_;
    int32_t units_ = 0, size_ = 0;
    std::vector<Node> nodes_;
    std::vector<std::vector<int32_t>> atHeight_; // straight segments ending at each height
};

// Fewer segments than this are walked: the index would not pay for itself.
constexpr int32_t kIndexedPoints = 64;

struct Entry {
    int32_t questions = 0;
    int32_t number = 0; // the contour's point count and arrays when the index was built
    const int32_t* xs = nullptr;
    const int32_t* ys = nullptr;
    std::unique_ptr<RayIndex> tree;
};

struct ScopeState {
    int depth = 0;
    std::unordered_map<const LC_Path*, Entry> entries;
};

ScopeState state;

} // namespace

LocateScope::LocateScope() {
    ++state.depth;
}

LocateScope::~LocateScope() {
    if (--state.depth == 0)
        state.entries.clear();
}

bool segmentsToTest(const LC_Path* contour, int32_t x, int32_t y, std::vector<int32_t>& out,
                    int64_t* passedLeft,
                    void (*segments)(const LC_Path*, std::vector<SegmentSpan>&)) {
    if (state.depth == 0 || contour->_number < kIndexedPoints)
        return false;
    try {
        Entry& e = state.entries[contour];
        if (e.tree && (e.number != contour->_number || e.xs != contour->x || e.ys != contour->y))
            e = Entry{};
        if (!e.tree) {
            // The first question walks: most contours are asked once.
            if (++e.questions < 2)
                return false;
            std::vector<SegmentSpan> spans;
            segments(contour, spans);
            e.tree = std::make_unique<RayIndex>(spans);
            e.number = contour->_number;
            e.xs = contour->x;
            e.ys = contour->y;
        }
        out.clear();
        e.tree->query(x, y, out, passedLeft);
        return true;
    } catch (const std::bad_alloc&) {
        return false; // walking every segment gives the same answer
    }
}
