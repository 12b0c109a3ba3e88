#include "geometry/locate_scope.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <unordered_map>

#include "geometry/lc_path.h"

namespace {

// The first of the n sorted elements from `first` for which `before` is false, with no branch
// on the comparisons: the heights and the lists a question searches give a predictor nothing.
template <typename T, typename Before>
const T* lowerBound(const T* first, size_t n, Before before) {
    if (n == 0)
        return first;
    while (n > 1) {
        const size_t half = n / 2;
        first = before(first[half]) ? first + half : first;
        n -= half;
    }
    return first + size_t(before(*first));
}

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
        // Every entry is made once, in the order of the spans, and then moved to its node's
        // range of its kind's list: the index costs a few allocations however many nodes it
        // has, and a node's entries keep the order of their spans.
        std::vector<Placed> placed;
        placed.reserve(spans.size() * 12);
        for (const SegmentSpan& s : spans) {
            const int32_t a = heightIndex(s.lo), b = heightIndex(s.hi);
            if (!s.straight) {
                insert(2 * a, 2 * b, s, SpanEntry::Curve, placed);
                continue;
            }
            placed.push_back({uint32_t(a), kAtHeight, {0, 0, s.start}});
            if (b != a) {
                placed.push_back({uint32_t(b), kAtHeight, {0, 0, s.start}});
                insert(2 * a + 1, 2 * b - 1, s, SpanEntry::Line, placed);
            }
        }
        const size_t nodes = size_t(2 * size_);
        std::vector<uint32_t>* const at[4] = {&curvesAt_, &narrowAt_, &wideAt_, &heightAt_};
        for (int kind = 0; kind < 4; ++kind)
            at[kind]->assign((kind == kAtHeight ? heights_.size() : nodes) + 1, 0);
        widest_.assign(nodes, 0);
        for (const Placed& e : placed)
            ++(*at[e.kind])[e.node + 1];
        for (int kind = 0; kind < 4; ++kind)
            for (size_t k = 1; k < at[kind]->size(); ++k)
                (*at[kind])[k] += (*at[kind])[k - 1];
        curves_.resize(curvesAt_.back());
        narrow_.resize(narrowAt_.back());
        wide_.resize(wideAt_.back());
        atHeight_.resize(heightAt_.back());
        {
            std::vector<uint32_t> next[4] = {curvesAt_, narrowAt_, wideAt_, heightAt_};
            for (const Placed& e : placed) {
                const uint32_t k = next[e.kind][e.node]++;
                switch (e.kind) {
                case kCurve:
                    curves_[k] = e.p.start;
                    break;
                case kNarrow:
                    narrow_[k] = e.p;
                    widest_[e.node] = std::max(widest_[e.node], e.p.hi - e.p.lo);
                    break;
                case kWide:
                    wide_[k] = e.p;
                    break;
                default:
                    atHeight_[k] = e.p.start;
                }
            }
        }
        // Most nodes hold one entry or none.
        for (size_t node = 0; node < nodes; ++node)
            if (narrowAt_[node + 1] - narrowAt_[node] > 1)
                std::sort(narrow_.begin() + narrowAt_[node], narrow_.begin() + narrowAt_[node + 1],
                          [](const Passing& p, const Passing& q) { return p.hi < q.hi; });
    }

    void query(int32_t x, int32_t y, std::vector<int32_t>& out, int64_t* left) const {
        *left = 0;
        if (heights_.empty() || y < heights_.front() || y > heights_.back())
            return;
        const int32_t i = heightIndex(y);
        const bool onHeight = heights_[size_t(i)] == y;
        const int32_t unit = onHeight ? 2 * i : 2 * i - 1;
        if (onHeight)
            out.insert(out.end(), atHeight_.begin() + heightAt_[size_t(i)],
                       atHeight_.begin() + heightAt_[size_t(i) + 1]);
        const double px = x;
        int32_t node = 1, lo = 0, hi = size_ - 1;
        while (true) {
            const size_t nd = size_t(node);
            out.insert(out.end(), curves_.begin() + curvesAt_[nd],
                       curves_.begin() + curvesAt_[nd + 1]);
            // Wholly left of the point (with the tolerance) come first in the order.
            const Passing* const narrow = narrow_.data() + narrowAt_[nd];
            const Passing* const narrowEnd = narrow_.data() + narrowAt_[nd + 1];
            const Passing* const first = lowerBound(narrow, size_t(narrowEnd - narrow),
                                                    [px](const Passing& p) { return p.hi < px; });
            *left += first - narrow;
            const double reach = px + widest_[nd];
            for (const Passing* p = first; p != narrowEnd && p->hi <= reach; ++p)
                if (p->lo <= px)
                    out.push_back(p->start);
            for (uint32_t k = wideAt_[nd]; k < wideAt_[nd + 1]; ++k) {
                const Passing& p = wide_[k];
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

    int32_t heightIndex(int32_t y) const {
        return int32_t(
            lowerBound(heights_.data(), heights_.size(), [y](int32_t h) { return h < y; }) -
            heights_.data());
    }

    // Lowest and highest height of units u0..u1.
    int32_t unitLow(int32_t u0) const { return heights_[size_t(u0 / 2)]; }
    int32_t unitHigh(int32_t u1) const {
        return heights_[size_t(std::min<int32_t>((u1 + 1) / 2, int32_t(heights_.size()) - 1))];
    }

    // An entry of the index as made: its node (a height for kAtHeight), kind and passing.
    enum : uint8_t { kCurve, kNarrow, kWide, kAtHeight };
    struct Placed {
        uint32_t node;
        uint8_t kind;
        Passing p;
    };

    // The span into the nodes that cover units u0..u1 exactly, found from the leaves up: as a
    // curve entry, or as a line's heights over each node.
    enum class SpanEntry : bool { Line, Curve };
    void insert(int32_t u0, int32_t u1, const SegmentSpan& s, SpanEntry entry,
                std::vector<Placed>& placed) const {
        const bool curve = entry == SpanEntry::Curve;
        int64_t l = int64_t(u0) + size_, r = int64_t(u1) + size_ + 1;
        for (int64_t width = 1; l < r; l >>= 1, r >>= 1, width *= 2) {
            if (l & 1)
                placed.push_back(atNode(l++, width, s, curve));
            if (r & 1)
                placed.push_back(atNode(--r, width, s, curve));
        }
    }

    // The span's entry in one node, which covers `width` units.
    Placed atNode(int64_t node, int64_t width, const SegmentSpan& s, bool curve) const {
        if (curve)
            return {uint32_t(node), kCurve, {0, 0, s.start}};
        const int32_t lo = int32_t(node * width - size_), top = int32_t(lo + width - 1);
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
        return {uint32_t(node), p.hi - p.lo <= limit ? kNarrow : kWide, p};
    }

    std::vector<int32_t> heights_;
    int32_t units_ = 0, size_ = 0;
    // A node's lists are [at[node], at[node + 1]) of their kind's array.
    std::vector<uint32_t> curvesAt_, narrowAt_, wideAt_;
    std::vector<int32_t> curves_;
    std::vector<Passing> narrow_; // by hi within a node; none wider than its `widest_`
    std::vector<Passing> wide_;
    std::vector<double> widest_;
    std::vector<uint32_t> heightAt_;
    std::vector<int32_t> atHeight_; // straight segments ending at each height
};

// Fewer segments than this are walked: the index would not pay for itself.
constexpr int32_t kIndexedPoints = 64;
// A contour is walked this many times before it gets an index: making one costs about as much
// as that many walks, and the small contours of a trapping page's cuts are asked a few times
// each (the outline a union's holes ask about, thousands of times).
constexpr int32_t kWalksBeforeIndex = 16;

// The answers an index gave, by point: open addressing over (x, y), grown at half full.
class AnswerTable {
public:
    int find(int32_t x, int32_t y) const {
        if (keys_.empty())
            return -1;
        const uint64_t key = keyOf(x, y);
        for (size_t i = slotOf(key);; i = (i + 1) & (keys_.size() - 1)) {
            if (answers_[i] == kEmpty)
                return -1;
            if (keys_[i] == key)
                return answers_[i];
        }
    }
    void note(int32_t x, int32_t y, int answer) {
        if (2 * (used_ + 1) > keys_.size())
            grow();
        put(keyOf(x, y), int8_t(answer));
    }

private:
    static constexpr int8_t kEmpty = -1;
    static uint64_t keyOf(int32_t x, int32_t y) {
        return uint64_t(uint32_t(x)) << 32 | uint32_t(y);
    }
    size_t slotOf(uint64_t key) const {
        return size_t((key * 0x9e3779b97f4a7c15ull) >> 32) & (keys_.size() - 1);
    }
    void put(uint64_t key, int8_t answer) {
        for (size_t i = slotOf(key);; i = (i + 1) & (keys_.size() - 1)) {
            if (answers_[i] == kEmpty) {
                keys_[i] = key;
                answers_[i] = answer;
                ++used_;
                return;
            }
            if (keys_[i] == key)
                return;
        }
    }
    void grow() {
        std::vector<uint64_t> keys(std::max<size_t>(64, 2 * keys_.size()));
        std::vector<int8_t> answers(keys.size(), kEmpty);
        keys.swap(keys_);
        answers.swap(answers_);
        used_ = 0;
        for (size_t i = 0; i < keys.size(); ++i)
            if (answers[i] != kEmpty)
                put(keys[i], answers[i]);
    }

    std::vector<uint64_t> keys_;
    std::vector<int8_t> answers_;
    size_t used_ = 0;
};

} // namespace

// An index with the contour it was made from (its points and kinds), so that a later scope
// finds it again for an equal contour, and the answers locatePoint gave through it: a boolean
// nests its result three or four times over, mostly around the same large contours.
class LocateIndex {
public:
    LocateIndex(const LC_Path* contour, const std::vector<SegmentSpan>& spans)
        : number_(contour->_number), xs_(contour->x, contour->x + contour->_number),
          ys_(contour->y, contour->y + contour->_number), tree_(spans) {
        if (contour->typ)
            kinds_.assign(contour->typ, contour->typ + contour->_number);
    }

    bool madeFrom(const LC_Path* c) const {
        const size_t n = size_t(number_);
        return c->_number == number_ && (c->typ != nullptr) == !kinds_.empty() &&
               std::equal(xs_.begin(), xs_.end(), c->x) &&
               std::equal(ys_.begin(), ys_.end(), c->y) &&
               (!c->typ || std::equal(kinds_.begin(), kinds_.begin() + ptrdiff_t(n), c->typ));
    }
    const RayIndex& tree() const { return tree_; }
    const AnswerTable& answers() const { return answers_; }
    AnswerTable& answers() { return answers_; }

private:
    int32_t number_;
    std::vector<int32_t> xs_, ys_;
    std::vector<int16_t> kinds_;
    RayIndex tree_;
    AnswerTable answers_;
};

namespace {

struct Entry {
    int32_t questions = 0;
    int32_t number = 0; // the contour's point count and arrays when the index was taken
    const int32_t* xs = nullptr;
    const int32_t* ys = nullptr;
    std::unique_ptr<LocateIndex> index;
};

// Indexes a LocateKeep holds beyond the scopes that made them: the latest few.
constexpr size_t kKeptIndexes = 2;

struct ScopeState {
    int depth = 0;
    int keepDepth = 0;
    std::unordered_map<const LC_Path*, Entry> entries;
    std::vector<std::unique_ptr<LocateIndex>> kept; // the latest last
};

ScopeState state;

// An index kept for a contour equal to c, taken out of the keep.
std::unique_ptr<LocateIndex> takeKept(const LC_Path* c) {
    for (size_t k = state.kept.size(); k-- > 0;)
        if (state.kept[k]->madeFrom(c)) {
            std::unique_ptr<LocateIndex> found = std::move(state.kept[k]);
            state.kept.erase(state.kept.begin() + ptrdiff_t(k));
            return found;
        }
    return nullptr;
}

} // namespace

LocateScope::LocateScope() {
    ++state.depth;
}

LocateScope::~LocateScope() {
    if (--state.depth != 0)
        return;
    if (state.keepDepth > 0) {
        for (auto& [contour, e] : state.entries) {
            if (!e.index)
                continue;
            if (state.kept.size() >= kKeptIndexes)
                state.kept.erase(state.kept.begin());
            state.kept.push_back(std::move(e.index));
        }
    }
    state.entries.clear();
}

LocateKeep::LocateKeep() {
    ++state.keepDepth;
}

LocateKeep::~LocateKeep() {
    if (--state.keepDepth == 0)
        state.kept.clear();
}

LocateIndex* locateIndexOf(const LC_Path* contour,
                           void (*segments)(const LC_Path*, std::vector<SegmentSpan>&)) {
    if (state.depth == 0 || contour->_number < kIndexedPoints)
        return nullptr;
    try {
        Entry& e = state.entries[contour];
        if (e.index && (e.number != contour->_number || e.xs != contour->x || e.ys != contour->y))
            e = Entry{};
        if (!e.index) {
            // The first questions walk: most contours are asked a few times at most.
            if (++e.questions < kWalksBeforeIndex)
                return nullptr;
            e.index = takeKept(contour);
            if (!e.index) {
                std::vector<SegmentSpan> spans;
                segments(contour, spans);
                e.index = std::make_unique<LocateIndex>(contour, spans);
            }
            e.number = contour->_number;
            e.xs = contour->x;
            e.ys = contour->y;
        }
        return e.index.get();
    } catch (const std::bad_alloc&) {
        return nullptr; // walking every segment gives the same answer
    }
}

int knownLocation(const LocateIndex* index, int32_t x, int32_t y) {
    return index->answers().find(x, y);
}

void noteLocation(LocateIndex* index, int32_t x, int32_t y, int answer) {
    try {
        index->answers().note(x, y, answer);
    } catch (const std::bad_alloc&) {
        // an answer not kept is found again
    }
}

void segmentsToTest(const LocateIndex* index, int32_t x, int32_t y, std::vector<int32_t>& out,
                    int64_t* passedLeft) {
    out.clear();
    index->tree().query(x, y, out, passedLeft);
}
