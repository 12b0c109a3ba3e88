/*
 * Thins, widens, intersects, subtracts and splits the scanlines of a run-list image, one line per
 * call. Each public function appends its result to the output buffer and closes it with a
 * separator; a non-zero return means the buffer could not grow and the line is unfinished. The
 * thinning functions and extractBars look up an eight-bit neighbourhood code in 256-entry tables,
 * while the others compare run ends alone. Consumed runs, stored negated, are read by their size,
 * and extractBars is the one that sets such marks. dilateScanline carries state from call to call
 * in the caller's ring.
 */
#include "graphics/run_list_morphology.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <initializer_list>

namespace {

// Stores each listed code at its own index, so a non-zero entry means deletable. Code 0, a pixel
// without any neighbour, could not be entered this way and stays undeletable.
constexpr std::array<uint8_t, 256> deletionTable(std::initializer_list<int> codes) {
    std::array<uint8_t, 256> t{};
    for (int c : codes)
        t[static_cast<size_t>(c)] = static_cast<uint8_t>(c);
    return t;
}

constexpr auto kWestCodes =
    deletionTable({3,   6,   7,   9,   10,  11,  14,  15,  40,  41,  42,  43,  46,  47,
                   72,  73,  74,  75,  78,  79,  96,  104, 105, 106, 107, 110, 111, 192,
                   200, 201, 202, 203, 206, 207, 224, 232, 233, 234, 235, 238, 239});
constexpr auto kEastCodes =
    deletionTable({3,   6,   7,   18,  19,  20,  22,  23,  80,  82,  83,  84,  86,  87,
                   96,  112, 114, 115, 116, 118, 119, 144, 146, 147, 148, 150, 151, 192,
                   208, 210, 211, 212, 214, 215, 224, 240, 242, 243, 244, 246, 247});
constexpr auto kNextCodes =
    deletionTable({3,   6,   7,   9,   10,  11,  14,  15,  18,  19,  20,  22,  23, 26,
                   27,  30,  31,  40,  41,  42,  43,  46,  47,  58,  59,  62,  63, 144,
                   146, 147, 148, 150, 151, 154, 155, 158, 159, 186, 187, 190, 191});
constexpr auto kPreviousCodes =
    deletionTable({9,   20,  40,  41,  72,  73,  80,  84,  88,  89,  92,  93,  96,  104,
                   105, 112, 116, 120, 121, 124, 125, 144, 148, 192, 200, 201, 208, 212,
                   216, 217, 220, 221, 224, 232, 233, 240, 244, 248, 249, 252, 253});

// Entry 1 accepts the code as the west end of a bar and 2 as the east end; 0 accepts neither. The
// two lists share no code, so the second loop overwrites nothing.
constexpr std::array<uint8_t, 256> barTable() {
    std::array<uint8_t, 256> t{};
    for (int c : {9,   11,  14,  15,  40,  41,  42,  43,  46,  47,  73,  75,  79,
                  100, 104, 105, 106, 107, 108, 109, 110, 111, 131, 139, 143, 171,
                  175, 200, 201, 203, 232, 233, 234, 235, 236, 237, 239})
        t[static_cast<size_t>(c)] = 1;
    for (int c : {19,  20,  22,  23,  38,  54,  55,  84,  86,  87,  112, 116, 118,
                  144, 146, 147, 148, 150, 151, 182, 183, 193, 208, 209, 210, 211,
                  212, 213, 214, 215, 240, 241, 242, 244, 245, 246, 247})
        t[static_cast<size_t>(c)] = 2;
    return t;
}
constexpr auto kBarCodes = barTable();

bool atLineEnd(const int32_t* p) {
    return *p == kRunSeparator || *p == kRunListEnd;
}

struct Run {
    int32_t a, e;
};

// The runs of a scanline by size (none: empty).
std::vector<Run> runsOf(const int32_t* line) {
    std::vector<Run> runs;
    if (!line)
        return runs;
    for (const int32_t* p = line; !atLineEnd(p); p += 2)
        runs.push_back(Run{std::abs(p[0]), std::abs(p[1])});
    return runs;
}

bool covers(const std::vector<Run>& runs, int32_t x) {
    // Finds the first run ending beyond x, which needs sorted, disjoint runs. For (2, 5), (8, 10)
    // and x = 5 that is (8, 10), and its start 8 is past x, so the answer is false.
    auto it = std::upper_bound(runs.begin(), runs.end(), x,
                               [](int32_t v, const Run& r) { return v < r.e; });
    return it != runs.end() && it->a <= x;
}

// Judges one end pixel per run against the untouched input lines, so a call takes at most one
// pixel off each run. A null current line gives an empty scanline.
int32_t thinEnds(const int32_t* previous, const int32_t* current, const int32_t* next,
                 RunBuffer& output, bool& unchanged, bool east) {
    unchanged = true;
    // The cursors live for the whole line: the judged pixel moves right from run to run, as their
    // forward-only reading requires.
    RunCursor prev(previous), nxt(next);
    for (const int32_t* p = current; p && !atLineEnd(p); p += 2) {
        int32_t a = std::abs(p[0]), e = std::abs(p[1]);
        const int32_t x = east ? e - 1 : a;
        int32_t code = neighbourCode(x - 1, prev, nxt);
        // neighbourCode leaves the bits for the pixel's own line open. An end pixel can only have
        // a neighbour towards the inside of its run, and a one-pixel run has none.
        if (e - a > 1)
            code |= east ? 16 : 8;
        const bool deletable =
            (east ? kEastEndTable : kWestEndTable)[static_cast<size_t>(code)] != 0;
        if (deletable) {
            // A deletable single pixel drops out of the output. The flag `unchanged` is cleared
            // only below, where a run is shortened.
            if (e - a == 1)
                continue;
            unchanged = false;
            if (east)
                --e;
            else
                ++a;
        }
        if (int32_t rc = appendRun(output, a, e))
            return rc;
    }
    return endScanline(output);
}

// Next side (sideNext) or previous side: pixels with a pixel at the same x on that side stay;
// of each exposed stretch the ends are judged by the table, the inner pixels deleted where the
// opposite side has a pixel.
int32_t thinSide(const int32_t* previous, const int32_t* current, const int32_t* next,
                 RunBuffer& output, bool sideNext) {
    const std::vector<Run> prevRuns = runsOf(previous), nextRuns = runsOf(next);
    const std::vector<Run>& facing = sideNext ? nextRuns : prevRuns;
    const std::vector<Run>& opposite = sideNext ? prevRuns : nextRuns;
    const auto& table = sideNext ? kNextSideTable : kPreviousSideTable;
    // Uses the bit layout of neighbourCode, with bits 8 and 16 for the right and left pixel of the
    // same run. It looks at the run as it was read, so earlier deletions in this line do not
    // influence later decisions.
    auto code = [&](int32_t x, const Run& run) {
        int32_t c = 0;
        c |= covers(prevRuns, x + 1) ? 1 : 0;
        c |= covers(prevRuns, x) ? 2 : 0;
        c |= covers(prevRuns, x - 1) ? 4 : 0;
        c |= (x + 1 < run.e) ? 8 : 0;
        c |= (x - 1 >= run.a) ? 16 : 0;
        c |= covers(nextRuns, x + 1) ? 32 : 0;
        c |= covers(nextRuns, x) ? 64 : 0;
        c |= covers(nextRuns, x - 1) ? 128 : 0;
        return c;
    };
    // Covered stretches and the inner pixels kept are written as whole runs: the cost follows
    // the run boundaries, not the pixels.
    size_t f = 0, o = 0;
    for (const Run& run : runsOf(current)) {
        int32_t x = run.a;
        while (x < run.e) {
            // Neither index is reset between runs: x only moves right, so a run passed once is not
            // needed again.
            while (f < facing.size() && facing[f].e <= x)
                ++f;
            if (f < facing.size() && facing[f].a <= x) {
                // Both ends lie beyond x, so each pass moves on by at least one pixel.
                const int32_t c = std::min(run.e, facing[f].e);
                if (int32_t rc = appendRun(output, x, c))
                    return rc;
                x = c;
                continue;
            }
            const int32_t s = x;
            // The facing run at f, if there is one, starts right of x, so the exposed stretch s ..
            // last holds at least one pixel.
            x = f < facing.size() ? std::min(run.e, facing[f].a) : run.e;
            const int32_t last = x - 1;
            if (table[static_cast<size_t>(code(s, run))] == 0)
                if (int32_t rc = appendRun(output, s, s + 1))
                    return rc;
            // A stretch of one pixel has been judged already and must not be judged again as its
            // own right end.
            if (last == s)
                continue;
            // Inner pixels s + 1 .. last - 1 stay where the opposite side has none.
            int32_t from = s + 1;
            while (o < opposite.size() && opposite[o].e <= from)
                ++o;
            for (size_t k = o; from < last; ++k) {
                // Keeps the gap before the next opposite run. With from = 3, last = 9 and an
                // opposite run (4, 6), the first pass keeps (3, 4) and the second (6, 9), so
                // pixels 4 and 5 go.
                const int32_t gap = k < opposite.size() ? std::min(last, opposite[k].a) : last;
                if (gap > from)
                    if (int32_t rc = appendRun(output, from, gap))
                        return rc;
                if (k >= opposite.size() || opposite[k].a >= last)
                    break;
                from = std::max(from, opposite[k].e);
            }
            if (table[static_cast<size_t>(code(last, run))] == 0)
                if (int32_t rc = appendRun(output, last, last + 1))
                    return rc;
        }
    }
    return endScanline(output);
}

// Merges a run into a sorted scanline of runs, uniting overlapping or touching runs.
void mergeRun(std::vector<int32_t>& line, int32_t a, int32_t e) {
    std::vector<int32_t> out;
    out.reserve(line.size() + 2);
    bool placed = false;
    for (size_t k = 0; k < line.size(); k += 2) {
        const int32_t ra = line[k], re = line[k + 1];
        // Strict comparisons on both sides let touching runs fall through to the union. Merging
        // (5, 9) into (2, 5), (9, 12) therefore leaves the single run (2, 12).
        if (re < a) {
            out.push_back(ra);
            out.push_back(re);
        } else if (ra > e) {
            if (!placed) {
                out.push_back(a);
                out.push_back(e);
                placed = true;
            }
            out.push_back(ra);
            out.push_back(re);
        } else {
            a = std::min(a, ra);
            e = std::max(e, re);
        }
    }
    // Reached when no run lies to the right of the new one, which includes an empty line.
    if (!placed) {
        out.push_back(a);
        out.push_back(e);
    }
    line.swap(out);
}

// Scanlines counted from `line` away in one direction while some run of the other list covers
// the range or lies within it, following each such run; at most `limit`.
int32_t verticalCount(const std::vector<const int32_t*>& lines, int32_t line, int32_t step,
                      Run range, int32_t limit) {
    // Holds the runs reached on the last line, not the starting range, so the search narrows or
    // widens as it goes. The starting line itself is not counted.
    std::vector<Run> frontier{range};
    int32_t count = 0;
    for (int32_t l = line + step; count < limit && l >= 0 && l < static_cast<int32_t>(lines.size());
         l += step) {
        std::vector<Run> reached;
        for (const Run& r : runsOf(lines[static_cast<size_t>(l)]))
            for (const Run& f : frontier)
                if ((r.a <= f.a && r.e >= f.e) || (r.a >= f.a && r.e <= f.e)) {
                    // Only nesting counts, not partial overlap: from (4, 8) the run (3, 9) is
                    // followed, but (6, 10) is not. The break adds a run once even if several
                    // frontier runs match it.
                    reached.push_back(r);
                    break;
                }
        if (reached.empty())
            break;
        ++count;
        frontier.swap(reached);
    }
    return count;
}

} // namespace

const std::array<uint8_t, 256> kWestEndTable = kWestCodes;
const std::array<uint8_t, 256> kEastEndTable = kEastCodes;
const std::array<uint8_t, 256> kNextSideTable = kNextCodes;
const std::array<uint8_t, 256> kPreviousSideTable = kPreviousCodes;
const std::array<uint8_t, 256> kBarEndTable = kBarCodes;

// Run (5, 9) with pixels 5 and 6 set in the previous line and nothing in the next has code 2 + 1 +
// 8 = 11. That code is in the west list, so (6, 9) is written.
int32_t thinWestEnds(const int32_t* previous, const int32_t* current, const int32_t* next,
                     RunBuffer& output, bool& unchanged) {
    return thinEnds(previous, current, next, output, unchanged, false);
}

// Run (5, 9) with pixels 7 and 8 set in the previous line and nothing in the next has code 4 + 2 +
// 16 = 22. That code is in the east list, so (5, 8) is written.
int32_t thinEastEnds(const int32_t* previous, const int32_t* current, const int32_t* next,
                     RunBuffer& output, bool& unchanged) {
    return thinEnds(previous, current, next, output, unchanged, true);
}

// With an empty next line and (0, 10) in the previous one, run (2, 8) disappears: its ends have
// the listed codes 15 and 23, and its inner pixels have a pixel on the opposite side.
int32_t thinNextSide(const int32_t* previous, const int32_t* current, const int32_t* next,
                     RunBuffer& output) {
    return thinSide(previous, current, next, output, true);
}

// With an empty previous line and (4, 6) in the next one, run (2, 8) becomes (2, 4), (6, 8). Its
// ends have the unlisted codes 8 and 16, and only the inner pixels 4 and 5 face a pixel.
int32_t thinPreviousSide(const int32_t* previous, const int32_t* current, const int32_t* next,
                         RunBuffer& output) {
    return thinSide(previous, current, next, output, false);
}

// The ring must hold at least ringSize slots, and ringSize must be positive. If the caller
// advances ringIndex by one per call, each slot gathers the widened runs of ringSize successive
// lines before it is written.
int32_t dilateScanline(const int32_t* current, std::vector<std::vector<int32_t>>& ring,
                       int32_t ringSize, int32_t radius, int32_t ringIndex, RunBuffer& output) {
    for (const Run& r : runsOf(current)) {
        // The start is held at 1 or more, since a start of 0 could not show the negated mark. With
        // radius 2, (6, 8) becomes (4, 10).
        const int32_t a = std::max(1, r.a - radius), e = r.e + radius;
        for (int32_t k = 0; k < ringSize; ++k)
            mergeRun(ring[static_cast<size_t>(k)], a, e);
    }
    // With radius 2, ringSize 5 and ringIndex 0 this is slot 3. The slot already includes the
    // current line, because the merge above comes first.
    std::vector<int32_t>& done = ring[static_cast<size_t>((radius + ringIndex + 1) % ringSize)];
    for (size_t k = 0; k < done.size(); k += 2)
        if (int32_t rc = appendRun(output, done[k], done[k + 1]))
            return rc;
    // The slot starts afresh for the lines that follow; otherwise old runs would keep spreading
    // downwards.
    done.clear();
    return endScanline(output);
}

namespace {

// Each run of current with the runs of other it overlaps (both in order), then the scanline's
// end: step(run, first, end) writes what the run makes of them.
template <class Step>
int32_t overlapWalk(const int32_t* current, const int32_t* other, RunBuffer& output, Step step) {
    const std::vector<Run> a = runsOf(current), b = runsOf(other);
    size_t j = 0;
    for (const Run& r : a) {
        // j stops at the first run that may still overlap and is not moved to `end`, because a
        // long run of the other line can also overlap the next run of this one.
        while (j < b.size() && b[j].e <= r.a)
            ++j;
        size_t end = j;
        while (end < b.size() && b[end].a < r.e)
            ++end;
        if (int32_t rc = step(r, b.data() + j, b.data() + end))
            return rc;
    }
    return endScanline(output);
}

} // namespace

// (2, 10) with (0, 4), (8, 12) gives (2, 4), (8, 10). A run without partners writes nothing.
int32_t intersectScanline(const int32_t* current, const int32_t* other, RunBuffer& output) {
    return overlapWalk(current, other, output, [&](Run r, const Run* first, const Run* end) {
        for (const Run* o = first; o != end; ++o)
            if (int32_t rc = appendRun(output, std::max(r.a, o->a), std::min(r.e, o->e)))
                return rc;
        return 0;
    });
}

// `from` is the first pixel not yet dealt with. (2, 10) minus (0, 4), (8, 12) moves it to 4,
// writes (4, 8), then moves it past the end, so no tail is left.
int32_t subtractScanline(const int32_t* current, const int32_t* other, RunBuffer& output) {
    return overlapWalk(current, other, output, [&](Run r, const Run* first, const Run* end) {
        int32_t from = r.a;
        for (const Run* o = first; o != end; ++o) {
            if (o->a > from)
                if (int32_t rc = appendRun(output, from, o->a))
                    return rc;
            from = std::max(from, o->e);
        }
        if (from < r.e)
            if (int32_t rc = appendRun(output, from, r.e))
                return rc;
        return 0;
    });
}

int32_t removeThickParts(const int32_t* current, const std::vector<const int32_t*>& otherLines,
                         int32_t line, int32_t limit, RunBuffer& output) {
    // Only runs of the other list's same line that are at least `limit` wide can cut. If `line` is
    // out of range there are none, and the current runs are copied.
    std::vector<Run> wide;
    if (line >= 0 && line < static_cast<int32_t>(otherLines.size()))
        for (const Run& r : runsOf(otherLines[static_cast<size_t>(line)]))
            if (r.e - r.a >= limit)
                wide.push_back(r);
    // Adds the lines reached upwards and downwards without the line itself; each direction stops
    // counting at `limit`.
    auto height = [&](Run range) {
        return verticalCount(otherLines, line, -1, range, limit) +
               verticalCount(otherLines, line, 1, range, limit);
    };
    for (Run cur : runsOf(current)) {
        bool keep = true;
        for (const Run& w : wide) {
            if (w.e <= cur.a || w.a >= cur.e)
                continue;
            // A run wholly inside a wide one is kept or dropped as a whole, depending on the
            // height found from its own extent.
            if (w.a <= cur.a && w.e >= cur.e) {
                keep = height(cur) < limit;
                break;
            }
            // Where a wide run overlaps only one end, that end is cut without a height test. One
            // pixel inside the wide run is kept.
            if (w.a <= cur.a) {
                cur.a = w.e - 1;
            } else if (w.e < cur.e) {
                // A wide run in the middle splits the run if it is also high enough. Cutting (10,
                // 40) at (20, 30) writes (10, 21) and goes on with (29, 40), so both pieces reach
                // one pixel into the thick part.
                if (height(w) >= limit) {
                    if (int32_t rc = appendRun(output, cur.a, w.a + 1))
                        return rc;
                    cur.a = w.e - 1;
                }
            } else {
                cur.e = w.a + 1;
            }
        }
        if (keep)
            if (int32_t rc = appendRun(output, cur.a, cur.e))
                return rc;
    }
    return endScanline(output);
}

namespace {

// The first run of a neighbouring scanline with its start or end between s and t, and the run
// after it.
struct Neighbour {
    const Run* run = nullptr;
    const Run* after = nullptr;
};

// Both limits are inclusive, and a run that reaches beyond s and t on both sides does not match.
// The result points into `runs`, which must outlive it unchanged.
Neighbour firstBetween(const std::vector<Run>& runs, int32_t s, int32_t t) {
    Neighbour n;
    for (size_t k = 0; k < runs.size(); ++k) {
        const Run& r = runs[k];
        if ((r.a >= s && r.a <= t) || (r.e >= s && r.e <= t)) {
            n.run = &r;
            n.after = k + 1 < runs.size() ? &runs[k + 1] : nullptr;
            break;
        }
    }
    return n;
}

// Tells whether the lines on both sides have a run near s .. t that ends early, so that the bar
// should be cut there instead of taken whole.
bool splitTest(const std::vector<Run>& prev, const std::vector<Run>& next, int32_t s, int32_t t) {
    const Neighbour p = firstBetween(prev, s, t), n = firstBetween(next, s, t);
    if (!p.run || !n.run)
        return false;
    // One neighbour run spanning nearly all of s .. t, on either side, rules out a split.
    for (const auto* runs : {&prev, &next})
        for (const Run& r : *runs)
            if (r.a <= s + 1 && r.e >= t - 1)
                return false;
    // Both neighbour runs must end at least 3 before t.
    if (t - p.run->e < 3 || t - n.run->e < 3)
        return false;
    const bool first = p.run->a >= n.run->e || (n.after && n.after->a >= p.run->e) || !n.after;
    const bool second = n.run->a >= p.run->e || (p.after && p.after->a >= n.run->e) || !p.after;
    return first && second;
}

// The end of a run that starts within one pixel of s and ends at or before t; 0 for none.
int32_t barEnd(const std::vector<Run>& runs, int32_t s, int32_t t) {
    for (const Run& r : runs)
        if (std::abs(r.a - s) <= 1 && r.e <= t)
            return r.e;
    return 0;
}

} // namespace

// Moves bars from `current` to the output and marks them in place, so `current` must be writable;
// the neighbouring lines are only read.
int32_t extractBars(const int32_t* previous, int32_t* current, const int32_t* next,
                    RunBuffer& output) {
    const std::vector<Run> prev = runsOf(previous), nxt = runsOf(next);
    for (int32_t* p = current; p && !atLineEnd(p); p += 2) {
        if (p[0] < 0)
            continue; // consumed already
        const int32_t s = p[0], t = p[1];
        if (t - s < 2)
            continue;
        // Bit 8 is always set and bit 16 never, because the run has at least two pixels and s is
        // its first. The east code mirrors this.
        int32_t west = (covers(prev, s + 1) ? 1 : 0) | (covers(prev, s) ? 2 : 0) |
                       (covers(prev, s - 1) ? 4 : 0) | 8 | (covers(nxt, s + 1) ? 32 : 0) |
                       (covers(nxt, s) ? 64 : 0) | (covers(nxt, s - 1) ? 128 : 0);
        const int32_t l = t - 1;
        int32_t east = (covers(prev, l + 1) ? 1 : 0) | (covers(prev, l) ? 2 : 0) |
                       (covers(prev, l - 1) ? 4 : 0) | 16 | (covers(nxt, l + 1) ? 32 : 0) |
                       (covers(nxt, l) ? 64 : 0) | (covers(nxt, l - 1) ? 128 : 0);
        if (kBarEndTable[static_cast<size_t>(west)] != 1 ||
            kBarEndTable[static_cast<size_t>(east)] != 2)
            continue;
        if (!splitTest(prev, nxt, s, t)) {
            if (int32_t rc = appendRun(output, s, t))
                return rc;
            p[0] = -s;
            p[1] = -t;
            continue;
        }
        // The previous line decides first, and the next line is asked only when the previous one
        // has no fitting run.
        int32_t f = barEnd(prev, s, t);
        if (!f)
            f = barEnd(nxt, s, t);
        if (!f)
            continue;
        if (int32_t rc = appendRun(output, s, f))
            return rc;
        if (f >= t) {
            p[0] = -s;
            p[1] = -t;
        } else {
            // Only the part up to f is used up; the rest stays unmarked for a later call. Run (10,
            // 30) between (9, 14), (26, 31) and (9, 15), (25, 31) writes (10, 14) and leaves (14,
            // 30).
            p[0] = f;
        }
    }
    return endScanline(output);
}
