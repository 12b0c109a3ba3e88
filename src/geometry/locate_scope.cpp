#include "geometry/locate_scope.h"

#include <algorithm>
#include <memory>
#include <new>
#include <unordered_map>

#include "geometry/lc_path.h"

namespace {

// A centred interval tree over the segments' height ranges: each node holds the ranges that
// contain its centre, sorted by low end and by high end, so a question costs log n plus the
// ranges that hold the height.
class HeightTree {
public:
    explicit HeightTree(std::vector<SegmentSpan> spans) { root_ = build(spans); }

    void query(int32_t y, std::vector<int32_t>& out) const {
        for (int32_t n = root_; n >= 0;) {
            const Node& node = nodes_[size_t(n)];
            if (y < node.centre) {
                for (int32_t i = node.begin; i < node.end && byLow_[size_t(i)].lo <= y; ++i)
                    out.push_back(byLow_[size_t(i)].start);
                n = node.left;
            } else {
                for (int32_t i = node.begin; i < node.end && byHigh_[size_t(i)].hi >= y; ++i)
                    out.push_back(byHigh_[size_t(i)].start);
                n = y == node.centre ? -1 : node.right;
            }
        }
    }

private:
    struct Node {
        int32_t centre, begin, end, left, right;
    };

    int32_t build(std::vector<SegmentSpan>& spans) {
        if (spans.empty())
            return -1;
        std::vector<int64_t> mids;
        mids.reserve(spans.size());
        for (const SegmentSpan& s : spans)
            mids.push_back((int64_t(s.lo) + s.hi) / 2);
        std::nth_element(mids.begin(), mids.begin() + mids.size() / 2, mids.end());
        const int32_t centre = int32_t(mids[mids.size() / 2]);
        std::vector<SegmentSpan> below, above;
        const int32_t begin = int32_t(byLow_.size());
        for (const SegmentSpan& s : spans) {
            if (s.hi < centre)
                below.push_back(s);
            else if (s.lo > centre)
                above.push_back(s);
            else
                byLow_.push_back(s);
        }
        const int32_t end = int32_t(byLow_.size());
        byHigh_.insert(byHigh_.end(), byLow_.begin() + begin, byLow_.end());
        std::sort(byLow_.begin() + begin, byLow_.end(),
                  [](const SegmentSpan& a, const SegmentSpan& b) { return a.lo < b.lo; });
        std::sort(byHigh_.begin() + begin, byHigh_.end(),
                  [](const SegmentSpan& a, const SegmentSpan& b) { return a.hi > b.hi; });
        const int32_t self = int32_t(nodes_.size());
        nodes_.push_back({centre, begin, end, -1, -1});
        spans.clear();
        spans.shrink_to_fit();
        const int32_t left = build(below);
        const int32_t right = build(above);
        nodes_[size_t(self)].left = left;
        nodes_[size_t(self)].right = right;
        return self;
    }

    std::vector<Node> nodes_;
    std::vector<SegmentSpan> byLow_, byHigh_;
    int32_t root_ = -1;
};

// Fewer segments than this are walked: the index would not pay for itself.
constexpr int32_t kIndexedPoints = 64;

struct Entry {
    int32_t questions = 0;
    int32_t number = 0; // the contour's point count and arrays when the index was built
    const int32_t* xs = nullptr;
    const int32_t* ys = nullptr;
    std::unique_ptr<HeightTree> tree;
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

bool segmentsAtHeight(const LC_Path* contour, int32_t y, std::vector<int32_t>& out,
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
            e.tree = std::make_unique<HeightTree>(std::move(spans));
            e.number = contour->_number;
            e.xs = contour->x;
            e.ys = contour->y;
        }
        out.clear();
        e.tree->query(y, out);
        return true;
    } catch (const std::bad_alloc&) {
        return false; // walking every segment gives the same answer
    }
}
