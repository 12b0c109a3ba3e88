#include "graphics/pixel_follow.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <new>
#include <queue>
#include <utility>
#include <vector>

#include "graphics/scanline_list.h"
#include "graphics/trace_mask.h"

namespace {

// Moves (scanline, position) of the directions 0 .. 7; the chain stores direction + 1.
constexpr int kLineStep[8] = {-1, 0, 1, 1, 1, 0, -1, -1};
constexpr int kPositionStep[8] = {1, 1, 1, 0, -1, -1, -1, 0};

// Rows: previous chain value 1 .. 8; columns: current chain value 1 .. 8.
constexpr int8_t kTransition[8][8] = {
    {8, 4, 3, 1, 2, 3, 22, 15},  {3, 4, 3, 3, 3, 2, 3, 26},   {23, 4, 10, 3, 3, 3, 2, 1},
    {30, 4, 18, 11, 3, 5, 3, 2}, {2, 4, 24, 19, 12, 5, 3, 1}, {3, 2, 3, 28, 3, 5, 3, 3},
    {3, 4, 2, 1, 25, 5, 6, 3},   {3, 4, 3, 2, 31, 5, 14, 7},
};

// Directions whose neighbours must all be background for the conditional marks.
struct Condition {
    int8_t action;
    int8_t count;
    int8_t directions[4];
};
constexpr Condition kConditions[] = {
    {6, 1, {0}},        {7, 1, {1}},        {8, 1, {2}},           {10, 1, {4}},
    {11, 1, {5}},       {12, 1, {6}},       {14, 2, {0, 1}},       {15, 2, {1, 2}},
    {18, 2, {4, 5}},    {19, 2, {5, 6}},    {22, 3, {0, 1, 2}},    {23, 3, {2, 3, 4}},
    {24, 3, {4, 5, 6}}, {25, 3, {6, 7, 0}}, {30, 4, {2, 3, 4, 5}}, {31, 4, {6, 7, 0, 1}},
};

constexpr int32_t kMark = int32_t(0x80000000u);

// Doubled values: the mark (sign bit) drops out, the order stays.
inline uint32_t pixelKey(int32_t v) {
    return uint32_t(v) << 1;
}

inline bool untraced(int32_t v) {
    return v > 0;
}

class PixelWalker {
public:
    explicit PixelWalker(ScanlineList* list) : list_(list) {}

    int32_t* row(int32_t r) const { return list_->isc + list_->isczei[r]; }
    int32_t count(int32_t r) const { return list_->iuebuf[r]; }
    int32_t rows() const { return list_->sclnanz; }

    // Index of the first pair whose end is at or beyond pixel p, or -1.
    int32_t pairAt(int32_t r, int32_t p) const {
        if (r < 0 || r >= rows())
            return -1;
        const int32_t* v = row(r);
        int32_t lo = 0, hi = count(r) / 2;
        const uint32_t kp = pixelKey(p);
        while (lo < hi) {
            const int32_t mid = (lo + hi) / 2;
            if (pixelKey(v[2 * mid + 1]) >= kp)
                hi = mid;
            else
                lo = mid + 1;
        }
        return lo < count(r) / 2 ? lo : -1;
    }

    // An untraced run covers pixel p of scanline r (pixels s + 1 .. e of a pair (s, e)).
    bool object(int32_t r, int32_t p) const {
        const int32_t i = pairAt(r, p);
        if (i < 0)
            return false;
        const int32_t* v = row(r) + 2 * i;
        return untraced(v[0]) && pixelKey(v[0]) < pixelKey(p);
    }

    bool objectAt(int32_t r, int32_t p, int direction) const {
        return object(r + kLineStep[direction], p + kPositionStep[direction]);
    }

    // The untraced run of scanline r whose first or last pixel is p, or none.
    int32_t* runOf(int32_t r, int32_t p) const {
        const int32_t i = pairAt(r, p);
        if (i < 0)
            return nullptr;
        int32_t* v = row(r) + 2 * i;
        if (!untraced(v[0]) || (v[0] + 1 != p && v[1] != p))
            return nullptr;
        return v;
    }

    void mark(int32_t* run) {
        run[0] ^= kMark;
        run[1] ^= kMark;
        traced_ += 2;
        changed_ = true;
    }

    // Moves the run's start on or its end back; a run left without pixels is marked.
    void trim(int32_t* run, bool start) {
        if (start)
            ++run[0];
        else
            --run[1];
        changed_ = true;
        if (run[0] >= run[1])
            mark(run);
    }

    void apply(int action, int32_t r, int32_t p) {
        int32_t* run = runOf(r, p);
        if (!run)
            return;
        switch (action) {
        case 2:
        case 3:
            mark(run);
            return;
        case 4:
            trim(run, true);
            return;
        case 5:
            trim(run, false);
            return;
        default:
            break;
        }
        for (const Condition& c : kConditions)
            if (c.action == action) {
                for (int k = 0; k < c.count; ++k)
                    if (objectAt(r, p, c.directions[k]))
                        return;
                mark(run);
                return;
            }
    }

    int64_t traced_ = 0;
    bool changed_ = false;

private:
    ScanlineList* list_;
};

// Grows the step arrays for `need` steps: by a quarter of the first capacity, or by half the
// current one when an earlier result is being extended.
bool roomForSteps(int64_t need, int64_t growth) {
    ContourSet& s = contourSet();
    if (need <= s.deltaCapacity)
        return true;
    if (need > INT32_MAX)
        return false;
    s.deltaGrowth = int32_t(std::clamp<int64_t>(growth, 1, INT32_MAX));
    return growContourSteps(int32_t(need));
}

} // namespace

int32_t pixelFollowAction(int32_t previous, int32_t current) {
    if (previous < 1 || previous > 8 || current < 1 || current > 8)
        return 1;
    return kTransition[previous - 1][current - 1];
}

namespace {

// Room for a result: a new one starts with half the value count (growth: a quarter of that),
// an extended one grows by half its capacity. FOLLOW_OK, or FOLLOW_NO_MEMORY.
int32_t reserveTraceResult(ContourSet& s, int64_t values, int64_t& growth) {
    const bool extending = s.count > 0 || s.deltaCapacity > 0;
    if (extending) {
        growth = std::max<int64_t>(100, s.deltaCapacity / 2);
        return FOLLOW_OK;
    }
    const int64_t room = std::max<int64_t>(100, values / 2);
    growth = std::max<int64_t>(1, room / 4);
    if (!roomForSteps(room, room))
        return FOLLOW_NO_MEMORY;
    if (!s.records) {
        s.records = static_cast<ContourRecord*>(traceAlloc(500 * int64_t(sizeof(ContourRecord))));
        if (!s.records)
            return FOLLOW_NO_MEMORY;
        s.recordCapacity = 500;
    }
    return FOLLOW_OK;
}

// Follows the outline from (r0, p), first step `first`, into chain until it closes, reverses
// or runs out of object; FOLLOW_OK, or FOLLOW_INCONSISTENT where it circles without consuming
// a run (idleLimit steps).
int32_t followChain(PixelWalker& walk, int32_t r0, int32_t p, int first, int64_t idleLimit,
                    std::vector<uint8_t>& chain) {
    int32_t r = r0, q = p;
    int previous = first;
    int64_t idle = 0;
    chain.push_back(uint8_t(first));
    r += kLineStep[first];
    q += kPositionStep[first];
    for (;;) {
        int current = -1;
        for (int t = 0; t < 8; ++t) {
            const int k = (previous + 6 + t) % 8;
            if (walk.objectAt(r, q, k)) {
                current = k;
                break;
            }
        }
        if (current < 0) {
            // Background all round: the walk has used up its piece.
            if (int32_t* own = walk.runOf(r, q))
                walk.mark(own);
            return FOLLOW_OK;
        }
        walk.changed_ = false;
        const int action = pixelFollowAction(previous + 1, current + 1);
        walk.apply(action, r, q);
        if (action == 2)
            return FOLLOW_OK; // a reversal: the end of a line
        if (r == r0 && q == p && current == first)
            return FOLLOW_OK;
        idle = walk.changed_ ? 0 : idle + 1;
        if (idle > idleLimit)
            return FOLLOW_INCONSISTENT;
        chain.push_back(uint8_t(current));
        r += kLineStep[current];
        q += kPositionStep[current];
        previous = current;
    }
}

// The chain as steps of 4 units per pixel (collinear ones merged) from cursor on, and its
// record; a chain too short or outside the clip is given back. FOLLOW_OK, or
// FOLLOW_NO_MEMORY.
int32_t storeChain(ContourSet& s, const PixelFollowRequest& request,
                   const std::vector<uint8_t>& chain, int32_t r0, int32_t p, int64_t growth,
                   int64_t& cursor) {
    if (!roomForSteps(cursor + int64_t(chain.size()), growth))
        return FOLLOW_NO_MEMORY;
    const int64_t firstStep = cursor;
    int64_t stepSum = 0;
    int64_t x = 4 * (int64_t(r0) + 1) - 6, y = 4 * int64_t(p) - 6;
    const int32_t startX = int32_t(x), startY = int32_t(y);
    int64_t minX = x, maxX = x, minY = y, maxY = y;
    for (const uint8_t c : chain) {
        const int dx = 4 * kLineStep[c], dy = 4 * kPositionStep[c];
        stepSum += std::abs(dx) + std::abs(dy);
        x += dx;
        y += dy;
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
        if (request.mergeSteps && cursor > firstStep) {
            int16_t& px = s.rowDeltas[cursor - 1];
            int16_t& py = s.columnDeltas[cursor - 1];
            if (px * dy - py * dx == 0 && px * dx + py * dy > 0 && std::abs(px) <= 32500 &&
                std::abs(py) <= 32500) {
                px = int16_t(px + dx);
                py = int16_t(py + dy);
                continue;
            }
        }
        s.rowDeltas[cursor] = int16_t(dx);
        s.columnDeltas[cursor] = int16_t(dy);
        ++cursor;
    }
    const bool inside =
        !request.clip || (minX >= request.clipRows[0] && maxX <= request.clipRows[1] &&
                          minY >= request.clipColumns[0] && maxY <= request.clipColumns[1]);
    if (stepSum <= 11 || !inside) {
        cursor = firstStep;
        return FOLLOW_OK;
    }
    ContourRecord* rec = newContourRecord();
    if (!rec)
        return FOLLOW_NO_MEMORY;
    rec->endPosition = int32_t(cursor);
    rec->deltaCount = int32_t(cursor - firstStep);
    rec->startRow = startX;
    rec->startColumn = startY;
    rec->minRow = int32_t(minX);
    rec->maxRow = int32_t(maxX);
    rec->minColumn = int32_t(minY);
    rec->maxColumn = int32_t(maxY);
    rec->area = request.sizeValue + (stepSum > 119 ? 1 : -1);
    return FOLLOW_OK;
}

// The result's bounds: the list's widths in units of the steps and its box.
int32_t writeTraceBounds(ContourSet& s, const ScanlineList* list) {
    if (!s.bounds) {
        s.bounds = static_cast<double*>(traceAlloc(8 * int64_t(sizeof(double))));
        if (!s.bounds)
            return FOLLOW_NO_MEMORY;
    }
    const int32_t header[8] = {list->dickte, list->vorbreite, list->breite, list->nachbreite,
                               list->xmin,   list->xmax,      list->ymin,   list->ymax};
    for (int k = 0; k < 8; ++k)
        s.bounds[k] = k < 4 ? 4.0 * header[k] : double(header[k]);
    return FOLLOW_OK;
}

} // namespace

int32_t extractContours(ScanlineList* list, const PixelFollowRequest& request,
                        const TraceCallbacks* callbacks) {
    ContourSet& s = contourSet();
    PixelWalker walk(list);
    const int32_t rows = walk.rows();
    int64_t values = 0, covered = 0;
    for (int32_t r = 0; r < rows; ++r) {
        values += walk.count(r);
        const int32_t* v = walk.row(r);
        for (int32_t i = 0; i + 1 < walk.count(r); i += 2)
            if (untraced(v[i]))
                covered += int64_t(v[i + 1]) - v[i];
    }
    int64_t growth = 0;
    if (const int32_t code = reserveTraceResult(s, values, growth); code != FOLLOW_OK)
        return code;
    const int32_t firstCount = s.count;
    int64_t cursor = s.totalDeltas;

    // The leftmost untraced value of all scanlines, the earliest scanline on ties. Values only
    // grow or get marked, so stale heap entries are refreshed when they come up.
    std::vector<int32_t> next(size_t(rows), 0);
    using Entry = std::pair<int32_t, int32_t>; // value, scanline
    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> heap;
    auto firstValue = [&](int32_t r, int32_t& index) {
        const int32_t* v = walk.row(r);
        int32_t& i = next[size_t(r)];
        while (i < walk.count(r) && !untraced(v[i]))
            ++i;
        index = i;
        return i < walk.count(r) ? v[i] : 0;
    };
    try {
        for (int32_t r = 0; r < rows; ++r) {
            int32_t i = 0;
            if (const int32_t v = firstValue(r, i))
                heap.emplace(v, r);
        }
    } catch (const std::bad_alloc&) {
        return FOLLOW_NO_MEMORY;
    }

    std::vector<uint8_t> chain;
    int32_t reported = 0;
    // Without a consumed run a walk can pass each pixel from each side once: beyond that it
    // circles.
    const int64_t idleLimit = 8 * covered + 16;
    while (!heap.empty()) {
        const auto [value, r0] = heap.top();
        heap.pop();
        int32_t index = 0;
        const int32_t now = firstValue(r0, index);
        if (now == 0)
            continue;
        if (now != value) {
            heap.emplace(now, r0);
            continue;
        }
        if (callbacks && callbacks->abort && callbacks->abort(callbacks->data) == 1015)
            return PIXEL_FOLLOW_ABORTED;
        int32_t* run = walk.row(r0) + (index & ~1);
        int32_t p = now;
        if (index % 2 == 0) {
            // A run's start: its first pixel, which the walk leaves behind at once.
            p = now + 1;
            walk.trim(run, true);
        }
        // Stays queued: the walk may leave more of this scanline.
        heap.emplace(now, r0);
        // A walk from a run's last pixel consumes nothing there by itself; the run goes with it
        // so that no value starts a second walk.
        const bool fromEnd = index % 2 != 0;

        int first = -1;
        for (int k = 0; k < 8 && first < 0; ++k)
            if (!walk.objectAt(r0, p, k) && walk.objectAt(r0, p, (k + 1) % 8))
                first = (k + 1) % 8;
        if (first < 0) {
            // An isolated pixel: its run goes, no contour.
            if (int32_t* own = walk.runOf(r0, p))
                walk.mark(own);
            continue;
        }
        chain.clear();
        try {
            if (const int32_t code = followChain(walk, r0, p, first, idleLimit, chain);
                code != FOLLOW_OK)
                return code;
        } catch (const std::bad_alloc&) {
            return FOLLOW_NO_MEMORY;
        }

        if (fromEnd)
            if (int32_t* own = walk.runOf(r0, p))
                walk.mark(own);
        if (request.reportProgress && callbacks && callbacks->progress && values > 0) {
            const int32_t share = int32_t(30 * std::min(walk.traced_, values) / values);
            if (share > reported) {
                reported = share;
                callbacks->progress(callbacks->data, share);
            }
        }

        if (const int32_t code = storeChain(s, request, chain, r0, p, growth, cursor);
            code != FOLLOW_OK)
            return code;
    }
    s.totalDeltas = int32_t(cursor);
    if (const int32_t code = writeTraceBounds(s, list); code != FOLLOW_OK)
        return code;
    return s.count > firstCount ? FOLLOW_OK : FOLLOW_NOTHING_KEPT;
}

void contourSteps(ContourRecord& record, int16_t* xSteps, int16_t* ySteps, const int64_t* xs,
                  const int64_t* ys) {
    record.startRow = int32_t(xs[0]);
    record.startColumn = int32_t(ys[0]);
    for (int32_t i = 0; i < record.deltaCount; ++i) {
        xSteps[i] = int16_t(xs[i + 1] - xs[i]);
        ySteps[i] = int16_t(ys[i + 1] - ys[i]);
    }
}
