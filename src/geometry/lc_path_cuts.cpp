// Crossing search: a sweep over the bounding boxes of the segments of one or two contours that
// hands only pairs with overlapping boxes to the segment intersection and records what it
// reports in the contours' cut tables. Arc contours and Bezier contours share the sweep; they
// differ in how segments are formed and intersected and in their stop rules.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>
#include <memory>
#include <new>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "geometry/bezier_point.h"
#include "geometry/bezier_segment.h"
#include "geometry/geo_predicates.h"
#include "geometry/lc_bpath.h"
#include "geometry/lc_bsegment.h"
#include "geometry/lc_cut_table.h"
#include "geometry/lc_path.h"
#include "geometry/thread_scratch.h"

int compareSweepEvents(const void* a, const void* b, void* context) {
    return compareCutEvents(a, b, context);
}

namespace {

// Where two boxes meet; empty (a max below its min) where they do not.
GeoBox overlapOf(const GeoBox& first, const GeoBox& second) {
    return {std::max(first.xmin, second.xmin), std::max(first.ymin, second.ymin),
            std::min(first.xmax, second.xmax), std::min(first.ymax, second.ymax)};
}

// Curves whose control polygon spans less than this the meeting search takes as their chords:
// halving them shows it nothing new.
constexpr int64_t kMinHalvedExtent = 80;

bool worthHalving(const LC_Segment& s) {
    if (!s.path || !s.path->isBezierPath() || !s.isCurve())
        return false;
    const LC_Path& p = *s.path;
    const int32_t i = s.index;
    int32_t b0, b1, b2, b3;
    controlPolygonBoundsInt(p.x[i], p.y[i], p.x[i + 1], p.y[i + 1], p.x[i + 2], p.y[i + 2],
                            p.x[i + 3], p.y[i + 3], &b0, &b1, &b2, &b3);
    return int64_t(b2) - b0 >= kMinHalvedExtent || int64_t(b3) - b1 >= kMinHalvedExtent;
}

bool boxesMeet(const GeoBox& a, const GeoBox& b, int32_t margin) {
    return int64_t(a.xmax) + margin >= b.xmin && int64_t(a.xmin) - margin <= b.xmax &&
           int64_t(a.ymax) + margin >= b.ymin && int64_t(a.ymin) - margin <= b.ymax;
}

// Sorts event keys by their top 33 bits (coordinate and end flag), least significant digit
// first; stable, so keys that tie there keep their order in `keys`.
void radixSortEvents(std::unique_ptr<uint64_t[]>& keys, std::unique_ptr<uint64_t[]>& scratch,
                     size_t n) {
    constexpr int kBits = 11, kShift0 = 31, kDigits = 3;
    constexpr size_t kBuckets = size_t(1) << kBits;
    uint32_t counts[kDigits][kBuckets] = {};
    for (size_t i = 0; i < n; ++i)
        for (int d = 0; d < kDigits; ++d)
            ++counts[d][(keys[i] >> (kShift0 + d * kBits)) & (kBuckets - 1)];
    for (int d = 0; d < kDigits; ++d) {
        uint32_t* c = counts[d];
        const int shift = kShift0 + d * kBits;
        // A digit all keys share orders nothing.
        if (c[(keys[0] >> shift) & (kBuckets - 1)] == n)
            continue;
        uint32_t sum = 0;
        for (size_t b = 0; b < kBuckets; ++b) {
            const uint32_t v = c[b];
            c[b] = sum;
            sum += v;
        }
        for (size_t i = 0; i < n; ++i)
            scratch[c[(keys[i] >> shift) & (kBuckets - 1)]++] = keys[i];
        keys.swap(scratch);
    }
}

// Event lists up to this length are sorted by comparison, up to the second by insertion.
constexpr size_t kDirectSortEvents = 512;
constexpr size_t kInsertionSortEvents = 24;

// Segment record of a sweep: the segment's box and its start index. Records of the first
// contour come first; the segment object itself is made only for a pair to be intersected.
struct SweepRecord {
    int32_t xmin, ymin, xmax, ymax;
    int32_t index;
    bool straight; // a straight piece (set by the Bezier searches only)
    // A straight piece runs between two corners of its box: it starts at the right or left
    // one and at the top or bottom one, so that the clearly-apart test reads the records
    // alone, not the contours' points (the search that widens boxes never asks it).
    bool startsRight = false, startsTop = false;

    void ends(double* a0, double* a1) const {
        a0[0] = startsRight ? xmax : xmin;
        a0[1] = startsTop ? ymax : ymin;
        a1[0] = startsRight ? xmin : xmax;
        a1[1] = startsTop ? ymin : ymax;
    }
};

// The segment objects handed to the intersection, with their records' boxes.
LC_Segment makeSegment(LC_Segment*, LC_Path* path, const SweepRecord& r) {
    LC_Segment g(nullptr, r.index);
    g.path = path;
    g.xmin = r.xmin;
    g.ymin = r.ymin;
    g.xmax = r.xmax;
    g.ymax = r.ymax;
    return g;
}

LC_BSegment makeSegment(LC_BSegment*, LC_Path* path, const SweepRecord& r) {
    return LC_BSegment(path, r.index, GeoBox{r.xmin, r.ymin, r.xmax, r.ymax});
}

// Two straight pieces each of which lies wholly on one side of the other's line, more than
// this many units from it, meet nowhere the segment intersection could report: its point on
// one line lies that far beyond the other piece's end (outside its box by more than the
// intersection's tolerance), and the near-parallel branch needs an end or a midpoint within
// that tolerance of the other line.
constexpr double kClearlyApart = 2.0;

// The line through a straight piece a-b, from a.
struct PieceLine {
    double ax, ay, ux, uy, len2;
};

PieceLine lineThrough(const double* a, const double* b) {
    const double ux = b[0] - a[0], uy = b[1] - a[1];
    return PieceLine{a[0], a[1], ux, uy, ux * ux + uy * uy};
}

// Every point of the straight piece c-d lies on one side of the line, more than kClearlyApart
// from it. Doubles carry the integer differences; the margin dwarfs their rounding. Without a
// branch: near-parallel spikes of dense contours hand the sweep millions of pairs whose sides
// no branch predictor guesses.
[[gnu::always_inline]] inline bool pieceBesideLine(const PieceLine& l, const double* c,
                                                   const double* d) {
    const double o1 = l.ux * (c[1] - l.ay) - l.uy * (c[0] - l.ax);
    const double o2 = l.ux * (d[1] - l.ay) - l.uy * (d[0] - l.ax);
    const double m = std::min(std::fabs(o1), std::fabs(o2));
    return (l.len2 != 0) & ((o1 > 0) == (o2 > 0)) & (o1 != 0) & (o2 != 0) &
           (m * m > kClearlyApart * kClearlyApart * l.len2);
}

#if defined(__SSE2__)
// |v| of each lane.
inline __m128d absLanes(__m128d v) {
    return _mm_andnot_pd(_mm_set1_pd(-0.0), v);
}

// Lanes where a and b are both positive or both not: (a > 0) == (b > 0).
inline __m128d sameSideLanes(__m128d a, __m128d b, __m128d zero) {
    const __m128d differ = _mm_xor_pd(_mm_cmpgt_pd(a, zero), _mm_cmpgt_pd(b, zero));
    return _mm_andnot_pd(differ, _mm_castsi128_pd(_mm_set1_epi32(-1)));
}
#endif

// The ends of an active record's piece, kept beside the active list in its order, so that the
// clearly-apart test reads them in the order the list is walked.
struct PieceEnds {
    int32_t x0, y0, x1, y1;
    bool straight;
};

// The active records of one contour in a sweep's walk, by position, with their boxes across
// the sweep, so that the walk reads no record whose box does not come near. Each field is a
// list of its own: the walk reads them four at a time.
struct SweepActive {
    std::vector<int32_t> lo, hi;
    std::vector<uint32_t> rec;

    size_t size() const { return rec.size(); }
    void resize(size_t n) {
        lo.resize(n);
        hi.resize(n);
        rec.resize(n);
    }
};

// A struck-out record of an active list.
constexpr uint32_t kGoneRecord = UINT32_MAX;

// Of the active entries 0..n, those whose record is live and whose box across the sweep meets
// [lowEdge, highEdge], in list order: their positions go to out (which has room for n);
// answers how many. Dense contours keep a thousand records active, of which a tenth come
// near, scattered: the picks are written four at a time without a branch per record.
[[gnu::always_inline]] inline size_t pickNear(const int32_t* lo, const int32_t* hi,
                                              const uint32_t* rec, size_t n, int64_t lowEdge,
                                              int64_t highEdge, uint32_t* out) {
    if (lowEdge > INT32_MAX || highEdge < INT32_MIN || lowEdge > highEdge)
        return 0;
    const int32_t low = int32_t(std::max<int64_t>(lowEdge, INT32_MIN));
    const int32_t high = int32_t(std::min<int64_t>(highEdge, INT32_MAX));
    size_t count = 0, r = 0;
#if defined(__SSE2__)
    // The positions within a group of four that a mask of picks keeps, first ones first.
    alignas(16) static constexpr uint32_t kKept[16][4] = {
        {0, 0, 0, 0}, {0, 0, 0, 0}, {1, 0, 0, 0}, {0, 1, 0, 0}, {2, 0, 0, 0}, {0, 2, 0, 0},
        {1, 2, 0, 0}, {0, 1, 2, 0}, {3, 0, 0, 0}, {0, 3, 0, 0}, {1, 3, 0, 0}, {0, 1, 3, 0},
        {2, 3, 0, 0}, {0, 2, 3, 0}, {1, 2, 3, 0}, {0, 1, 2, 3}};
    // Counted from a table: the baseline instruction set has no population count.
    static constexpr uint8_t kKeptCount[16] = {0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4};
    const __m128i vLow = _mm_set1_epi32(low), vHigh = _mm_set1_epi32(high);
    const __m128i vGone = _mm_set1_epi32(-1);
    for (; r + 4 <= n; r += 4) {
        const __m128i l = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lo + r));
        const __m128i h = _mm_loadu_si128(reinterpret_cast<const __m128i*>(hi + r));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rec + r));
        const __m128i away =
            _mm_or_si128(_mm_or_si128(_mm_cmpgt_epi32(vLow, h), _mm_cmpgt_epi32(l, vHigh)),
                         _mm_cmpeq_epi32(c, vGone));
        const unsigned mask = ~unsigned(_mm_movemask_ps(_mm_castsi128_ps(away))) & 0xfu;
        // count <= r, so the four slots written lie within the n that out holds.
        const __m128i kept = _mm_load_si128(reinterpret_cast<const __m128i*>(kKept[mask]));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + count),
                         _mm_add_epi32(kept, _mm_set1_epi32(int32_t(r))));
        count += kKeptCount[mask];
    }
#endif
    for (; r < n; ++r) {
        out[count] = uint32_t(r);
        count += size_t(rec[r] != kGoneRecord) & size_t(hi[r] >= low) & size_t(lo[r] <= high);
    }
    return count;
}

// The lists of a sweep, kept per thread between sweeps: every pair of contours a boolean
// searches makes a sweep of a few dozen records, and fresh lists took a dozen allocations
// apiece. A sweep begun while another is open (none is now) gets lists of its own.
struct SweepStore {
    std::vector<SweepRecord> records;
    uint64_t shortEvents[kDirectSortEvents];
    SweepActive active[2];
    std::vector<PieceEnds> pieces[2];
    std::vector<uint32_t> place;
    std::vector<uint32_t> near;

    static SweepStore* take() { return ThreadSpare<SweepStore>::take(); }
    // Emptied for the next sweep; one grown by a long contour is let go. The walk's lists
    // keep their length: a walk writes every entry it reads, and only grows them.
    static void give(SweepStore* s) {
        const bool keep = s->records.capacity() <= kKeptRecords;
        if (keep)
            s->records.clear();
        ThreadSpare<SweepStore>::give(s, keep);
    }
    static constexpr size_t kKeptRecords = 4096;
};

struct SweepLease {
    SweepStore* store = SweepStore::take();
    SweepLease() = default;
    SweepLease(const SweepLease&) = delete;
    SweepLease& operator=(const SweepLease&) = delete;
    ~SweepLease() { SweepStore::give(store); }
};

// The records of one sweep and the events over them. An event is one 64-bit key: the
// coordinate (less the lowest start) in the top 32 bits, then 1 for an end, then the record
// index. Sorted, the keys order events by coordinate, starts before ends, and ties by
// record, which is the order a stable sort of the events in record order gives.
template <typename Seg>
struct Sweep {
    SweepLease lease;
    std::vector<SweepRecord>& records = lease.store->records;
    uint64_t* events = nullptr;             // two per record
    std::unique_ptr<uint64_t[]> longEvents; // where they are more than the store holds
    LC_Path* paths[2] = {nullptr, nullptr};
    size_t split = SIZE_MAX; // first record of paths[1]
    bool alongX = true;
    // Pairs of straight pieces that lie clearly apart are not handed to the pair function
    // (the Bezier crossing searches, whose intersection would report nothing for them).
    bool skipApart = false;

    // False when memory runs out.
    bool reserve(size_t n) {
        try {
            records.reserve(n);
        } catch (const std::exception&) {
            return false;
        }
        return true;
    }

    // Adds the segment at index of paths[side] (an arc contour's searches).
    void add(int side, int32_t index) {
        const LC_Segment g(paths[side], index);
        records.push_back(SweepRecord{g.xmin, g.ymin, g.xmax, g.ymax, index, false});
    }

    // Adds the segment at index of paths[side] of a Bezier search when its box meets the
    // window within the margin (no window: always). The walk over the contour knows whether
    // it is a curve; its box is read from the points as the segment object takes it, without
    // making the object (most of a search's segments are never paired).
    [[gnu::always_inline]] void addPiece(int side, int32_t index, bool curve,
                                         const GeoBox* window = nullptr,
                                         int32_t margin = 0) {
        const LC_Path& p = *paths[side];
        const int32_t i = index;
        SweepRecord r{0, 0, 0, 0, index, !curve};
        if (curve) {
            controlPolygonBoundsInt(p.x[i], p.y[i], p.x[i + 1], p.y[i + 1], p.x[i + 2],
                                    p.y[i + 2], p.x[i + 3], p.y[i + 3], &r.xmin, &r.ymin, &r.xmax,
                                    &r.ymax);
        } else if (i + 1 < p._number) {
            r.xmin = std::min(p.x[i], p.x[i + 1]);
            r.xmax = std::max(p.x[i], p.x[i + 1]);
            r.ymin = std::min(p.y[i], p.y[i + 1]);
            r.ymax = std::max(p.y[i], p.y[i + 1]);
        }
        if (window && !boxesMeet(GeoBox{r.xmin, r.ymin, r.xmax, r.ymax}, *window, margin))
            return;
        if (r.straight) {
            r.startsRight = p.x[i] > p.x[i + 1];
            r.startsTop = p.y[i] > p.y[i + 1];
        }
        records.push_back(r);
    }

    PieceEnds piece(size_t r) const {
        const SweepRecord& s = records[r];
        double a0[2], a1[2];
        s.ends(a0, a1);
        return PieceEnds{int32_t(a0[0]), int32_t(a0[1]), int32_t(a1[0]), int32_t(a1[1]),
                         s.straight};
    }

    // Of the active records at positions near[0..n) of list, whose pieces are `pieces`, keeps
    // those that do not lie clearly apart from the straight record r (each wholly beside the
    // other's line), as record indexes, in their order; answers how many are kept.
    [[gnu::always_inline]] size_t keepNotApart(size_t r, uint32_t* near, size_t n,
                                               const uint32_t* list,
                                               const PieceEnds* pieces) const {
        const SweepRecord& a = records[r];
        if (!a.straight) {
            for (size_t k = 0; k < n; ++k)
                near[k] = list[near[k]];
            return n;
        }
        double a0[2], a1[2];
        a.ends(a0, a1);
        const PieceLine la = lineThrough(a0, a1);
        size_t w = 0, k = 0;
#if defined(__SSE2__)
        // Two pieces at a time, by the same operations in the same order as pieceBesideLine.
        const __m128d zero = _mm_setzero_pd(), four = _mm_set1_pd(kClearlyApart * kClearlyApart);
        const __m128d ax = _mm_set1_pd(la.ax), ay = _mm_set1_pd(la.ay);
        const __m128d ux = _mm_set1_pd(la.ux), uy = _mm_set1_pd(la.uy);
        const __m128d aLen2 = _mm_set1_pd(la.len2);
        const __m128d a0x = _mm_set1_pd(a0[0]), a0y = _mm_set1_pd(a0[1]);
        const __m128d a1x = _mm_set1_pd(a1[0]), a1y = _mm_set1_pd(a1[1]);
        // Every point of c-d on one side of the line through (px, py) along (vx, vy), beyond
        // the margin.
        auto beside = [&](__m128d px, __m128d py, __m128d vx, __m128d vy, __m128d len2, __m128d cx,
                          __m128d cy, __m128d dx, __m128d dy) {
            const __m128d o1 =
                _mm_sub_pd(_mm_mul_pd(vx, _mm_sub_pd(cy, py)), _mm_mul_pd(vy, _mm_sub_pd(cx, px)));
            const __m128d o2 =
                _mm_sub_pd(_mm_mul_pd(vx, _mm_sub_pd(dy, py)), _mm_mul_pd(vy, _mm_sub_pd(dx, px)));
            const __m128d sign = sameSideLanes(o1, o2, zero);
            const __m128d m = _mm_min_pd(absLanes(o1), absLanes(o2));
            const __m128d far = _mm_cmpgt_pd(_mm_mul_pd(m, m), _mm_mul_pd(four, len2));
            const __m128d some = _mm_cmpneq_pd(len2, zero);
            return _mm_and_pd(
                _mm_and_pd(sign, far),
                _mm_and_pd(some, _mm_and_pd(_mm_cmpneq_pd(o1, zero), _mm_cmpneq_pd(o2, zero))));
        };
        for (; k + 2 <= n; k += 2) {
            const uint32_t at0 = near[k], at1 = near[k + 1];
            const PieceEnds& p = pieces[at0];
            const PieceEnds& q = pieces[at1];
            const __m128d b0x = _mm_set_pd(double(q.x0), double(p.x0));
            const __m128d b0y = _mm_set_pd(double(q.y0), double(p.y0));
            const __m128d b1x = _mm_set_pd(double(q.x1), double(p.x1));
            const __m128d b1y = _mm_set_pd(double(q.y1), double(p.y1));
            const __m128d vx = _mm_sub_pd(b1x, b0x), vy = _mm_sub_pd(b1y, b0y);
            const __m128d len2 = _mm_add_pd(_mm_mul_pd(vx, vx), _mm_mul_pd(vy, vy));
            const __m128d apart = _mm_and_pd(beside(ax, ay, ux, uy, aLen2, b0x, b0y, b1x, b1y),
                                             beside(b0x, b0y, vx, vy, len2, a0x, a0y, a1x, a1y));
            const int mask = _mm_movemask_pd(apart);
            near[w] = list[at0];
            w += size_t(!(p.straight & bool(mask & 1)));
            near[w] = list[at1];
            w += size_t(!(q.straight & bool(mask & 2)));
        }
#endif
        for (; k < n; ++k) {
            const uint32_t at = near[k];
            const PieceEnds& b = pieces[at];
            const double b0[2] = {double(b.x0), double(b.y0)}, b1[2] = {double(b.x1), double(b.y1)};
            const bool apart = b.straight & pieceBesideLine(la, b0, b1) &
                               pieceBesideLine(lineThrough(b0, b1), a0, a1);
            near[w] = list[at];
            w += size_t(!apart);
        }
        return w;
    }

    Seg segment(size_t r) const {
        return makeSegment(static_cast<Seg*>(nullptr), paths[r >= split ? 1 : 0], records[r]);
    }

    // The coordinate is taken from the lowest one, so that the sort has fewer digits to
    // order on a small drawing.
    static uint64_t key(int32_t coord, int32_t lowest, bool end, size_t record) {
        return uint64_t(int64_t(coord) - lowest) << 32 | uint64_t(end) << 31 | record;
    }

    // Builds and sorts the events; false when memory runs out.
    bool prepare() {
        const size_t n = records.size();
        if (n >= (size_t(1) << 31))
            return false;
        // Left uninitialised: every slot is written before it is read.
        std::unique_ptr<uint64_t[]> scratch;
        if (2 * n > kDirectSortEvents) {
            longEvents.reset(new (std::nothrow) uint64_t[2 * n]);
            scratch.reset(new (std::nothrow) uint64_t[2 * n]);
            if (!longEvents || !scratch)
                return false;
            events = longEvents.get();
        } else {
            events = lease.store->shortEvents;
        }
        int32_t lowest = INT32_MAX;
        for (const SweepRecord& s : records)
            lowest = std::min(lowest, alongX ? s.xmin : s.ymin);
        for (size_t i = 0; i < n; ++i) {
            const SweepRecord& s = records[i];
            events[2 * i] = key(alongX ? s.xmin : s.ymin, lowest, false, i);
            events[2 * i + 1] = key(alongX ? s.xmax : s.ymax, lowest, true, i);
        }
        // The keys are distinct, so any sort gives the stable order; a short list (a glyph's
        // contour) is sorted directly rather than through the radix passes' bucket tables,
        // and the few events of two small contours' pieces near a window by insertion.
        if (n > 0 && 2 * n <= kInsertionSortEvents) {
            for (size_t i = 1; i < 2 * n; ++i) {
                const uint64_t k = events[i];
                size_t j = i;
                for (; j > 0 && events[j - 1] > k; --j)
                    events[j] = events[j - 1];
                events[j] = k;
            }
        } else if (n > 0 && 2 * n <= kDirectSortEvents) {
            std::sort(events, events + 2 * n);
        } else if (n > 0) {
            radixSortEvents(longEvents, scratch, 2 * n);
            events = longEvents.get();
        }
        return true;
    }

    // Sweeps of at most this many records (two small contours near a window, nearly all of a
    // crowded page's searches) are paired by runAcross.
    static constexpr size_t kDirectRecords = 16;

    // What run(margin, true, ok, pair) does for a few records, without the events and the
    // active lists: a record S of one contour and T of the other are both active when S ends
    // (the first of the two end events) if T's start event came before it, and then paired
    // when T's box comes near S's across the sweep and, for two straight pieces, they do not
    // lie clearly apart; the pairs go in the order of S's end event and then of T's start
    // event, as the walk hands them. The events' keys are compared without being sorted.
    template <typename Pair>
    void runAcross(int32_t margin, bool* ok, Pair pair) {
        struct Candidate {
            uint64_t end, start;
            uint32_t s, t;
        };
        const size_t n = records.size();
        const size_t first = std::min(split, n);
        Candidate c[kDirectRecords * kDirectRecords / 4];
        int32_t lowest = INT32_MAX;
        for (const SweepRecord& r : records)
            lowest = std::min(lowest, alongX ? r.xmin : r.ymin);
        size_t count = 0;
        for (size_t i = 0; i < first; ++i) {
            const SweepRecord& a = records[i];
            const uint64_t ea = key(alongX ? a.xmax : a.ymax, lowest, true, i);
            for (size_t j = first; j < n; ++j) {
                const SweepRecord& b = records[j];
                const uint64_t eb = key(alongX ? b.xmax : b.ymax, lowest, true, j);
                const bool aEnds = ea < eb;
                const size_t si = aEnds ? i : j, ti = aEnds ? j : i;
                const SweepRecord& sr = aEnds ? a : b;
                const SweepRecord& tr = aEnds ? b : a;
                const uint64_t end = aEnds ? ea : eb;
                const uint64_t start = key(alongX ? tr.xmin : tr.ymin, lowest, false, ti);
                if (start > end)
                    continue;
                const int64_t lo = alongX ? sr.ymin : sr.xmin, hi = alongX ? sr.ymax : sr.xmax;
                const int64_t tlo = alongX ? tr.ymin : tr.xmin, thi = alongX ? tr.ymax : tr.xmax;
                if (thi < lo - margin || tlo > hi + margin)
                    continue;
                if (skipApart && sr.straight && tr.straight) {
                    double a0[2], a1[2];
                    sr.ends(a0, a1);
                    const PieceEnds pe = piece(ti);
                    const double b0[2] = {double(pe.x0), double(pe.y0)},
                                 b1[2] = {double(pe.x1), double(pe.y1)};
                    if (pieceBesideLine(lineThrough(a0, a1), b0, b1) &
                        pieceBesideLine(lineThrough(b0, b1), a0, a1))
                        continue;
                }
                c[count++] = Candidate{end, start, uint32_t(si), uint32_t(ti)};
            }
        }
        auto after = [](const Candidate& x, const Candidate& y) {
            return x.end != y.end ? x.end > y.end : x.start > y.start;
        };
        for (size_t i = 1; i < count; ++i) {
            const Candidate v = c[i];
            size_t j = i;
            for (; j > 0 && after(c[j - 1], v); --j)
                c[j] = c[j - 1];
            c[j] = v;
        }
        bool go = true;
        for (size_t k = 0; k < count && go && *ok; ++k) {
            Seg s = segment(c[k].s);
            Seg t = segment(c[k].t);
            go = pair(s, t);
        }
    }

    // Walks the events; pair(S, T) is called for the ending record S and every active T whose
    // box overlaps S's on the other axis within the margin, in the order T became active, and
    // returns false to stop. With across, only records of different contours are paired.
    template <typename Pair>
    void run(int32_t margin, bool across, bool* ok, Pair pair) {
        // Records of each contour are kept apart when only pairs across are wanted, so that
        // an ending record reads the other contour's only. An ended record is struck out
        // where it stands (its list keeps its order) and the list is closed up once half of
        // it is struck out.
        constexpr size_t kShortActive = 32;
        SweepStore& st = *lease.store;
        const size_t nr = records.size();
        // Every list is as long as the records at least; an entry is written before it is
        // read, so the lists are only grown, and their lengths in use kept here.
        try {
            for (std::vector<uint32_t>* v : {&st.place, &st.near})
                if (v->size() < nr)
                    v->resize(nr);
            for (int k = 0; k < 2; ++k) {
                if (st.active[k].size() < nr)
                    st.active[k].resize(nr);
                if (skipApart && st.pieces[k].size() < nr)
                    st.pieces[k].resize(nr);
            }
        } catch (const std::bad_alloc&) {
            *ok = false;
            return;
        }
        int32_t* const activeLo[2] = {st.active[0].lo.data(), st.active[1].lo.data()};
        int32_t* const activeHi[2] = {st.active[0].hi.data(), st.active[1].hi.data()};
        uint32_t* const activeRec[2] = {st.active[0].rec.data(), st.active[1].rec.data()};
        PieceEnds* const pieces[2] = {st.pieces[0].data(), st.pieces[1].data()}; // by position
        size_t used[2] = {0, 0};
        size_t gone[2] = {0, 0};
        uint32_t* const place = st.place.data(); // each record's index in its list while active
        uint32_t* const near = st.near.data();   // records to pair with the ending one
        bool go = true;
        const size_t count = 2 * nr;
        for (size_t e = 0; e < count && go && *ok; ++e) {
            const uint32_t si = uint32_t(events[e] & 0x7fffffffu);
            const SweepRecord& sr = records[si];
            const int32_t lo = alongX ? sr.ymin : sr.xmin;
            const int32_t hi = alongX ? sr.ymax : sr.xmax;
            const int64_t lowEdge = int64_t(lo) - margin, highEdge = int64_t(hi) + margin;
            const int own = across && si >= split ? 1 : 0;
            int32_t* const mineLo = activeLo[own];
            int32_t* const mineHi = activeHi[own];
            uint32_t* const mineRec = activeRec[own];
            PieceEnds* const myPieces = pieces[own];
            size_t& mineUsed = used[own];
            size_t nearCount = 0;
            if (!(events[e] & 0x80000000u)) {
                place[si] = uint32_t(mineUsed);
                if (skipApart)
                    myPieces[mineUsed] = piece(si);
                mineLo[mineUsed] = lo;
                mineHi[mineUsed] = hi;
                mineRec[mineUsed++] = si;
                continue;
            }
            mineRec[place[si]] = kGoneRecord;
            // A short list is walked past its struck-out records: closing it up costs
            // more than the walks it would spare.
            if (2 * ++gone[own] > mineUsed && mineUsed > kShortActive) {
                size_t w = 0;
                for (size_t k = 0; k < mineUsed; ++k) {
                    const uint32_t rec = mineRec[k];
                    if (rec != kGoneRecord) {
                        place[rec] = uint32_t(w);
                        if (skipApart)
                            myPieces[w] = myPieces[k];
                        mineLo[w] = mineLo[k];
                        mineHi[w] = mineHi[k];
                        mineRec[w++] = rec;
                    }
                }
                mineUsed = w;
                gone[own] = 0;
            }
            // The records near the ending one; the pairs are intersected after the pass.
            const int theirs = across ? 1 - own : 0;
            const size_t n = used[theirs];
            const uint32_t* list = activeRec[theirs];
            // Positions first, so that the apart test reads the pieces in list order.
            nearCount =
                pickNear(activeLo[theirs], activeHi[theirs], list, n, lowEdge, highEdge, near);
            if (!skipApart) {
                for (size_t k = 0; k < nearCount; ++k)
                    near[k] = list[near[k]];
            } else {
                nearCount = keepNotApart(si, near, nearCount, list, pieces[theirs]);
            }
            if (nearCount == 0)
                continue;
            Seg s = segment(si);
            for (size_t k = 0; k < nearCount && go && *ok; ++k) {
                Seg t = segment(near[k]);
                go = pair(s, t);
            }
        }
    }
};

// Every segment record of a Bezier contour starts at an anchor; a curve is one record. f
// is told whether the segment is a curve, as the segment object tells it (a contour without
// Bezier curves has none).
template <typename F>
void forEachBezierSegment(const LC_Path& p, F f) {
    const bool bezier = p.isBezierPath();
    for (int32_t i = 1; i < p._number;) {
        if (p.kindAt(i) == PT_CURVE && i + 2 < p._number) {
            f(i - 1, bezier);
            i += 3;
        } else {
            f(i - 1, false);
            i += 1;
        }
    }
}

} // namespace

int32_t LC_Path::findSelfCuts(CutSearch search, bool* ok, int32_t limit) {
    const bool findAll = search.findAll;
    *ok = true;
    if (_number < 2)
        return 0;
    Sweep<LC_Segment> sw;
    sw.paths[0] = this;
    sw.alongX =
        int64_t(_encl_area.xmax) - _encl_area.xmin >= int64_t(_encl_area.ymax) - _encl_area.ymin;
    if (!sw.reserve(size_t(_number) - 1)) {
        *ok = false;
        return 0;
    }
    for (int32_t i = 0; i + 1 < _number; ++i)
        sw.add(0, i);
    if (!sw.prepare()) {
        *ok = false;
        return 0;
    }
    int32_t count = 0;
    sw.run(1, false, ok, [&](LC_Segment& s, LC_Segment& t) {
        double x1, y1, x2, y2;
        int k1, k2;
        s.intersect(t, &x1, &y1, &k1, &x2, &y2, &k2);
        if (k1 || k2) {
            if (_table && !recordCrossings(this, s.index, this, t.index, x1, y1, k1, x2, y2, k2))
                *ok = false;
            ++count;
        }
        return count <= limit && (findAll || count == 0);
    });
    return count;
}

int32_t LC_Path::findCutsWith(CutSearch search, LC_Path& other, bool* ok, int32_t limit) {
    const bool findAll = search.findAll;
    *ok = true;
    if (other.isBezierPath())
        return other.findCutsWith(search, *this, ok, limit);
    if (_number < 2 || other._number < 2)
        return 0;
    const GeoBox w = overlapOf(_encl_area, other._encl_area);
    // A contour meets itself in no pair of this search.
    if (w.xmax < w.xmin || w.ymax < w.ymin || &other == this)
        return 0;
    Sweep<LC_Segment> sw;
    sw.paths[0] = this;
    sw.paths[1] = &other;
    sw.alongX = int64_t(w.xmax) - w.xmin >= int64_t(w.ymax) - w.ymin;
    if (!sw.reserve(size_t(_number) + size_t(other._number) - 2)) {
        *ok = false;
        return 0;
    }
    for (int32_t i = 0; i + 1 < _number; ++i)
        sw.add(0, i);
    sw.split = sw.records.size();
    for (int32_t i = 0; i + 1 < other._number; ++i)
        sw.add(1, i);
    if (!sw.prepare()) {
        *ok = false;
        return 0;
    }
    int32_t count = 0;
    sw.run(1, true, ok, [&](LC_Segment& s, LC_Segment& t) {
        double x1, y1, x2, y2;
        int k1, k2;
        s.intersect(t, &x1, &y1, &k1, &x2, &y2, &k2);
        if (k1 || k2) {
            if (s.path->_table &&
                !recordCrossings(s.path, s.index, t.path, t.index, x1, y1, k1, x2, y2, k2))
                *ok = false;
            ++count;
        }
        return count <= limit && (findAll || count == 0);
    });
    return count;
}

int32_t LC_Path::findCuts(CutSearch search, bool* ok, LC_Path* other, int32_t limit) {
    *ok = true;
    if (other) {
        if (_number <= 1 || other->_number <= 1)
            return 0;
        if (equalsWithin(*other, 10, StartPoint::Fixed) ||
            equalsReversedWithin(*other, 10, StartPoint::Fixed) || isCongruentWith(*other, 10))
            return 0;
        return findCutsWith(search, *other, ok, limit);
    }
    if (_number <= 3)
        return 0;
    return findSelfCuts(search, ok, limit);
}

namespace {

// The segment intersection takes curve pieces within 40 units as their chords, so a loop must
// reach well beyond that from its double point to be found between the two halves (loops
// of 65 units are found, of 56 not).
constexpr double kMinLoopExtent = 80;

} // namespace

bool LC_BPath::splitLoopingCurves(bool* changed) {
    *changed = false;
    std::vector<CurveSplit> splits;
    try {
        forEachSegment([&](int32_t i, bool curve) {
            if (!curve)
                return;
            double p[8], t1, t2;
            curvePoints(i, p);
            if (!bezierSelfCrossing(p, &t1, &t2))
                return;
            double a[8], b[8], c[8], d[8], l[8], r[8];
            splitBezierAt(p, t1, a, b);
            splitBezierAt(p, t2, c, d);
            splitBezierAt(p, (t1 + t2) / 2, l, r);
            // the two passes must meet (the closed form is exact up to rounding)
            if (!isNearPoint(a[6], a[7], c[6], c[7], 0.5))
                return;
            if (std::hypot(l[6] - a[6], l[7] - a[7]) >= kMinLoopExtent) {
                splits.push_back(CurveSplit::of(i, l, r));
            } else {
                // Too small to be seen: the curve runs on past its double point, the loop
                // (below the resolution of every later step) is cut off.
                const int32_t dx = roundToInt(a[6]), dy = roundToInt(a[7]);
                if ((dx == x[i] && dy == y[i]) || (dx == x[i + 3] && dy == y[i + 3]))
                    return;
                // the part of the curve before t1, then the part after t2
                splits.push_back(CurveSplit::of(i, a, d));
            }
        });
    } catch (const std::bad_alloc&) {
        return false;
    }
    return insertCurveSplits(splits, changed);
}

bool LC_BPath::halveCurves(std::vector<int32_t> starts, bool* changed) {
    *changed = false;
    std::vector<CurveSplit> splits;
    try {
        std::sort(starts.begin(), starts.end());
        starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
        for (int32_t i : starts) {
            if (i < 0 || !curveAt(i))
                continue;
            double p[8], l[8], r[8];
            curvePoints(i, p);
            halveBezier(p, l, r);
            splits.push_back(CurveSplit::of(i, l, r));
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    return insertCurveSplits(splits, changed);
}

LC_BPath::CurveSplit LC_BPath::CurveSplit::of(int32_t at, const double* left, const double* right) {
    CurveSplit s{at, {}};
    const double v[10] = {left[2], left[3],  left[4],  left[5],  left[6],
                          left[7], right[2], right[3], right[4], right[5]};
    for (int k = 0; k < 10; ++k)
        s.q[k] = roundToInt(v[k]);
    return s;
}

bool LC_BPath::insertCurveSplits(const std::vector<CurveSplit>& splits, bool* changed) {
    if (splits.empty())
        return true;
    const int64_t need = int64_t(_number) + 3 * int64_t(splits.size());
    if (need > INT32_MAX / 2 || (need > _max && !growCapacity(int32_t(need - _max))))
        return false;
    // From the last curve back, so the indices of the earlier ones stay valid.
    for (auto it = splits.rbegin(); it != splits.rend(); ++it) {
        const int32_t i = it->at;
        for (int k = 0; k < 3; ++k)
            if (!insertPoint(i + 3, 0, 0, PT_CURVE))
                return false; // cannot happen: the room was made above
        const int kinds[5] = {PT_CURVE, PT_CURVE, PT_CURVE_END, PT_CURVE, PT_CURVE};
        for (int k = 0; k < 5; ++k) {
            x[i + 1 + k] = it->q[2 * k];
            y[i + 1 + k] = it->q[2 * k + 1];
            typ[i + 1 + k] = static_cast<int16_t>(kinds[k]);
        }
    }
    *changed = true;
    computeEnclosing();
    computeArea();
    return true;
}

int32_t LC_BPath::findSelfCuts(CutSearch search, bool* ok, int32_t limit) {
    const bool findAll = search.findAll;
    *ok = true;
    if (_number < 2)
        return 0;
    // Loops inside one curve become crossings between two. A table that already holds
    // crossings indexes the points as they are, so such a contour is left unsplit.
    const bool fresh = !_table || _table->isEmpty();
    if (fresh) {
        bool split = false;
        if (!splitLoopingCurves(&split)) {
            *ok = false;
            return 0;
        }
        if (split && _table) {
            deleteCutTable();
            if (!createCutTable()) {
                *ok = false;
                return 0;
            }
        }
    }
    const double w = double(_encl_area.xmax) - _encl_area.xmin;
    const double h = double(_encl_area.ymax) - _encl_area.ymin;
    // A dense contour (little area per point) is a scribble: its crossings are capped lower.
    if (limit > 1000 && limit <= 5000 && _number > 20 && double(_number) * 2500 > w * h)
        limit = 1000;
    else
        limit = int32_t(std::max<int64_t>(limit, 8 * int64_t(_number)));
    // Curves that meet another segment more often than one meeting pair tells are halved
    // and the search made again, while the table holds only this search's crossings; a
    // table that held more already goes to an open CrowdedCurves.
    const bool mayHalve = fresh && _table;
    int32_t count = 0;
    for (int round = 0;; ++round) {
        Sweep<LC_BSegment> sw;
        sw.paths[0] = this;
        sw.alongX = w >= h;
        sw.skipApart = true;
        if (!sw.reserve(size_t(_number) - 1)) {
            *ok = false;
            return 0;
        }
        forEachBezierSegment(*this, [&](int32_t i, bool curve) { sw.addPiece(0, i, curve); });
        if (!sw.prepare()) {
            *ok = false;
            return 0;
        }
        std::vector<int32_t> crowded;
        count = 0;
        sw.run(1, false, ok, [&](LC_BSegment& s, LC_BSegment& t) {
            double x1, y1, x2, y2;
            int k1, k2;
            bool more = false;
            s.intersectBezier(t, &x1, &y1, &k1, &x2, &y2, &k2, &more);
            if (more && mayHalve && round < CrowdedCurves::kRounds) {
                try {
                    for (const LC_BSegment* q : {&s, &t})
                        if (worthHalving(*q))
                            crowded.push_back(q->index);
                } catch (const std::bad_alloc&) {
                    *ok = false;
                }
            } else if (more && !mayHalve) {
                CrowdedCurves::note(s, t);
            }
            if (k1 || k2) {
                if (_table &&
                    !recordCrossings(this, s.index, this, t.index, x1, y1, k1, x2, y2, k2))
                    *ok = false;
                ++count;
            }
            return count < limit && (findAll || count == 0);
        });
        if (!*ok || crowded.empty() || (findAll && count >= limit))
            break;
        deleteCutTable();
        bool halved = false;
        if (!halveCurves(std::move(crowded), &halved) || !createCutTable()) {
            *ok = false;
            return 0;
        }
        if (!halved)
            break; // cannot happen: only curves worth halving were listed
    }
    if (findAll && count >= limit) {
        // Too many crossings to trace: a small scribble becomes its hull, and nothing of
        // the crossings is kept.
        if (w <= 300 || h <= 300)
            toConvexHull();
        if (_table) {
            deleteCutTable();
            createCutTable();
        }
        return 0;
    }
    return count;
}

int32_t LC_BPath::findCutsWith(CutSearch search, LC_Path& other, bool* ok, int32_t limit) {
    const bool findAll = search.findAll;
    *ok = true;
    if (_number < 2 || other._number < 2)
        return 0;
    const GeoBox w = overlapOf(_encl_area, other._encl_area);
    if (w.xmax < w.xmin || w.ymax < w.ymin || &other == this)
        return 0;
    Sweep<LC_BSegment> sw;
    sw.paths[0] = this;
    sw.paths[1] = &other;
    sw.alongX = int64_t(w.xmax) - w.xmin >= int64_t(w.ymax) - w.ymin;
    sw.skipApart = true;
    if (!sw.reserve(size_t(_number) + size_t(other._number) - 2)) {
        *ok = false;
        return 0;
    }
    forEachBezierSegment(*this, [&](int32_t i, bool curve) { sw.addPiece(0, i, curve, &w, 1); });
    sw.split = sw.records.size();
    forEachBezierSegment(other, [&](int32_t i, bool curve) { sw.addPiece(1, i, curve, &w, 1); });
    const bool direct = sw.records.size() <= Sweep<LC_BSegment>::kDirectRecords;
    if (!direct && !sw.prepare()) {
        *ok = false;
        return 0;
    }
    int32_t count = 0;
    auto meet = [&](LC_BSegment& s, LC_BSegment& t) {
        double x1, y1, x2, y2;
        int k1, k2;
        bool more = false;
        s.intersectBezier(t, &x1, &y1, &k1, &x2, &y2, &k2, &more);
        if (more)
            CrowdedCurves::note(s, t);
        if (k1 || k2) {
            if (s.path->_table &&
                !recordCrossings(s.path, s.index, t.path, t.index, x1, y1, k1, x2, y2, k2))
                *ok = false;
            ++count;
        }
        return count < limit && (findAll || count == 0);
    };
    if (direct)
        sw.runAcross(1, ok, meet);
    else
        sw.run(1, true, ok, meet);
    return count;
}

double LC_BPath::sharedLength(LC_Path& other, int32_t tol, int) {
    if (_number < 2 || other._number < 2)
        return 0;
    const int64_t t = std::max<int32_t>(tol, 0);
    const int64_t wx0 = std::max<int64_t>(_encl_area.xmin - t, other._encl_area.xmin);
    const int64_t wy0 = std::max<int64_t>(_encl_area.ymin - t, other._encl_area.ymin);
    const int64_t wx1 = std::min<int64_t>(_encl_area.xmax + t, other._encl_area.xmax);
    const int64_t wy1 = std::min<int64_t>(_encl_area.ymax + t, other._encl_area.ymax);
    if (wx1 < wx0 || wy1 < wy0)
        return 0;
    if (equalsWithin(other, tol, StartPoint::Fixed) ||
        equalsReversedWithin(other, tol, StartPoint::Fixed) || isCongruentWith(other, tol))
        return length(0, _number - 1);
    const GeoBox w{int32_t(wx0), int32_t(wy0), int32_t(wx1), int32_t(wy1)};
    Sweep<LC_BSegment> sw;
    sw.paths[0] = this;
    sw.paths[1] = &other;
    sw.alongX = wx1 - wx0 >= wy1 - wy0;
    const int32_t margin = int32_t(std::min<int64_t>(t, 1 << 30));
    if (!sw.reserve(size_t(_number) + size_t(other._number) - 2))
        return 0;
    forEachBezierSegment(*this,
                         [&](int32_t i, bool curve) { sw.addPiece(0, i, curve, &w, margin); });
    sw.split = sw.records.size();
    forEachBezierSegment(other,
                         [&](int32_t i, bool curve) { sw.addPiece(1, i, curve, &w, margin); });
    // Segments within the margin of each other along the sweep axis must be active together.
    for (SweepRecord& s : sw.records) {
        int32_t& lo = sw.alongX ? s.xmin : s.ymin;
        int32_t& hi = sw.alongX ? s.xmax : s.ymax;
        lo = int32_t(std::max<int64_t>(int64_t(lo) - margin, INT32_MIN));
        hi = int32_t(std::min<int64_t>(int64_t(hi) + margin, INT32_MAX));
    }
    if (!sw.prepare())
        return 0;
    double sum = 0;
    bool ok = true;
    sw.run(margin, true, &ok, [&](LC_BSegment& s, LC_BSegment& u) {
        const LC_BSegment& mine = s.path == this ? s : u;
        const LC_BSegment& theirs = s.path == this ? u : s;
        sum += mine.overlapLength(theirs, tol);
        return true;
    });
    return sum;
}

namespace {

thread_local CrowdedCurves* openCrowdedCurves = nullptr;

} // namespace

CrowdedCurves::CrowdedCurves() : previous_(openCrowdedCurves) {
    openCrowdedCurves = this;
}

CrowdedCurves::~CrowdedCurves() {
    openCrowdedCurves = previous_;
}

void CrowdedCurves::note(const LC_Segment& a, const LC_Segment& b) {
    CrowdedCurves* open = openCrowdedCurves;
    if (!open)
        return;
    try {
        for (const LC_Segment* s : {&a, &b})
            if (worthHalving(*s))
                open->curves_.push_back({static_cast<LC_BPath*>(s->path), s->index});
    } catch (const std::bad_alloc&) {
        open->failed_ = true;
    }
}

bool CrowdedCurves::halve(bool* changed) {
    *changed = false;
    if (failed_)
        return false;
    try {
        std::sort(curves_.begin(), curves_.end());
        for (size_t i = 0; i < curves_.size();) {
            LC_BPath* p = curves_[i].first;
            std::vector<int32_t> starts;
            for (; i < curves_.size() && curves_[i].first == p; ++i)
                starts.push_back(curves_[i].second);
            bool halved = false;
            if (!p->halveCurves(std::move(starts), &halved))
                return false;
            *changed = *changed || halved;
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    curves_.clear();
    return true;
}
