#include "graphics/contour_follow.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "graphics/scanline_list.h"
#include "graphics/trace_mask.h"

namespace {

ContourSet g_set;

// Row and column step of the chain codes 1..8 (index 0 unused); "up" is the previous row.
constexpr int kRowStep[9] = {0, -1, 0, 1, 1, 1, 0, -1, -1};
constexpr int kColumnStep[9] = {0, 1, 1, 1, 0, -1, -1, -1, 0};

// Marks made when leaving a pixel with code `next` after arriving with `prev`: 1 and 5 none,
// 2 the run's start value, 3 its end value, 4 both.
constexpr int8_t kAction[9][9] = {
    {0, 0, 0, 0, 0, 0, 0, 0, 0}, {0, 2, 2, 4, 4, 4, 1, 2, 2}, {0, 5, 5, 3, 3, 3, 3, 1, 5},
    {0, 5, 5, 3, 3, 3, 3, 4, 1}, {0, 1, 5, 3, 3, 3, 3, 4, 4}, {0, 4, 1, 3, 3, 3, 3, 4, 4},
    {0, 2, 2, 1, 5, 5, 5, 2, 2}, {0, 2, 2, 4, 1, 5, 5, 2, 2}, {0, 2, 2, 4, 4, 1, 5, 2, 2},
};

// Fallback offset of a window without a sound point (tight turns), by the arriving code.
constexpr int kFallback[9] = {0, 2, 2, 0, -2, 2, 0, 2, 2};

constexpr int wrapCode(int c) {
    return ((c - 1) % 8 + 8) % 8 + 1;
}

// Turn from code a to code b in eighths: -3..-1 left, 0, 1..3 right, 4 reversal.
int turnOf(int a, int b) {
    const int t = ((b - a) % 8 + 8) % 8;
    return t > 4 ? t - 8 : t;
}

// Doubled values: the mark (sign bit) drops out, the order stays.
inline uint32_t key(int32_t v) {
    return uint32_t(v) << 1;
}

// The framed list's rows as the follower reads them.
struct Rows {
    int32_t* values;
    const int32_t* start;
    const int32_t* count;
    int32_t rows;
    // Per row, the pair last found there: the follower moves a pixel at a time, so the next
    // answer in that row is nearly always the same pair or one beside it.
    int32_t* hints;

    int32_t* row(int32_t r) const { return values + start[r]; }

    // Index of the first pair whose end is at or above pixel p, or -1.
    int32_t pairAtOrAfter(int32_t r, int32_t p) const {
        if (r < 0 || r >= rows)
            return -1;
        const int32_t* v = row(r);
        const int32_t pairs = count[r] / 2;
        const uint32_t kp = key(p);
        // The answer is the one i in 0..pairs with end(i - 1) < p <= end(i); ends ascend.
        int32_t i = std::min(hints[r], pairs);
        bool found = false;
        for (int walk = 0; walk < 3 && !found; ++walk) {
            const bool atOrAfter = i == pairs || key(v[2 * i + 1]) >= kp;
            const bool before = i == 0 || key(v[2 * i - 1]) < kp;
            if (atOrAfter && before)
                found = true;
            else
                i += atOrAfter ? -1 : 1;
        }
        if (!found) {
            int32_t lo = 0, hi = pairs;
            while (lo < hi) {
                const int32_t mid = (lo + hi) / 2;
                if (key(v[2 * mid + 1]) >= kp)
                    hi = mid;
                else
                    lo = mid + 1;
            }
            i = lo;
        }
        hints[r] = i;
        return i < pairs ? i : -1;
    }

    bool occupied(int32_t r, int32_t p) const {
        const int32_t i = pairAtOrAfter(r, p);
        return i >= 0 && key(row(r)[2 * i]) < key(p);
    }
};

bool neighbourOccupied(const Rows& rows, int32_t r, int32_t p, int code) {
    return rows.occupied(r + kRowStep[code], p + kColumnStep[code]);
}

} // namespace

// Grows both delta arrays of the set (one block) to at least `need` entries; false when the
// budget refuses or the allocation fails.
bool growContourSteps(int32_t need) {
    ContourSet& s = g_set;
    if (need <= s.deltaCapacity)
        return true;
    const int64_t growth = std::max<int64_t>(s.deltaGrowth, 1);
    int64_t cap = int64_t(s.deltaCapacity) + growth;
    if (cap < need)
        cap += (need - cap + growth - 1) / growth * growth;
    if (cap > INT32_MAX)
        return false;
    auto* block = static_cast<int16_t*>(traceAlloc(cap * 2 * int64_t(sizeof(int16_t))));
    if (!block)
        return false;
    if (s.rowDeltas) {
        std::memcpy(block, s.rowDeltas, size_t(s.deltaCapacity) * sizeof(int16_t));
        std::memcpy(block + cap, s.columnDeltas, size_t(s.deltaCapacity) * sizeof(int16_t));
        traceFree(s.rowDeltas);
    }
    s.rowDeltas = block;
    s.columnDeltas = block + cap;
    s.deltaCapacity = int32_t(cap);
    return true;
}

ContourRecord* newContourRecord() {
    ContourSet& s = g_set;
    if (s.count >= s.recordCapacity) {
        const int64_t cap = int64_t(s.recordCapacity) + 500;
        auto* grown = static_cast<ContourRecord*>(traceAlloc(cap * int64_t(sizeof(ContourRecord))));
        if (!grown)
            return nullptr;
        if (s.records)
            std::memcpy(grown, s.records, size_t(s.count) * sizeof(ContourRecord));
        traceFree(s.records);
        s.records = grown;
        s.recordCapacity = int32_t(cap);
    }
    ContourRecord& rec = s.records[s.count++];
    rec = ContourRecord{};
    return &rec;
}

int64_t contourArea(int32_t firstStep, int32_t lastStep) {
    const ContourSet& s = g_set;
    int64_t area = 0, column = 0;
    for (int32_t i = firstStep; i <= lastStep; ++i) {
        const int32_t dr = s.rowDeltas[i], dc = s.columnDeltas[i];
        area += int64_t(dr) * (column + dc / 2);
        column += dc;
    }
    return area;
}

ContourSet& contourSet() {
    return g_set;
}

void freeContourSet() {
    traceFree(g_set.records);
    traceFree(g_set.rowDeltas);
    traceFree(g_set.bounds);
    g_set = ContourSet{};
}

void windowOffset(int c0, int c1, int c2, int c3, WayBack wayBack, int& rowOffset,
                  int& columnOffset) {
    const bool backFree = wayBack == WayBack::Free;
    // Three tight turns (a 2 by 2 block, a single diagonal pair): no sound point on the edges.
    const int turns = turnOf(c0, c1) + turnOf(c1, c2) + turnOf(c2, c3);
    if (turns >= 6) {
        rowOffset = kFallback[c1];
        columnOffset = -kFallback[c1];
        return;
    }
    // A straight diagonal run lies on the one edge that halves its staircase.
    if (c1 == c2 && (c1 & 1)) {
        rowOffset = c1 == 3 ? -2 : c1 == 5 ? 2 : 0;
        columnOffset = c1 == 1 || c1 == 7 ? -2 : 0;
        return;
    }
    // The exterior lies clockwise from the way back up to the way on: its free edges give the
    // point (one edge: its middle, two: their corner, three: the middle one, the tip of a line).
    const int back = wrapCode(c1 + 4);
    const int span = (c2 - back + 7) % 8;
    int edges[4], edgeCount = 0, diagonal = 0;
    for (int i = 0; i < span; ++i) {
        const int c = wrapCode(back + 1 + i);
        if (i == 0 && !backFree)
            continue;
        if (c % 2 == 0) {
            if (edgeCount < 4)
                edges[edgeCount++] = c;
        } else if (!diagonal) {
            diagonal = c;
        }
    }
    int dr = 0, dc = 0;
    // A loop round a single free pixel (three tight left turns) keeps the edge middles: the
    // one-pixel hole encloses half a square pixel.
    const bool tightLoop = turns <= -6;
    if (edgeCount == 1 && !tightLoop && (c2 & 1) && edges[0] == wrapCode(c2 - 1)) {
        // Leaving diagonally past the edge: the corner shared with the next pixel.
        dr = kRowStep[c2];
        dc = kColumnStep[c2];
    } else if (edgeCount == 1 && !tightLoop && (c1 & 1) && edges[0] == wrapCode(back + 1)) {
        // Arrived diagonally beside the edge: the corner shared with the previous pixel.
        dr = kRowStep[back];
        dc = kColumnStep[back];
    } else if (edgeCount == 1) {
        dr = kRowStep[edges[0]];
        dc = kColumnStep[edges[0]];
    } else if (edgeCount == 2) {
        dr = kRowStep[edges[0]] + kRowStep[edges[1]];
        dc = kColumnStep[edges[0]] + kColumnStep[edges[1]];
    } else if (edgeCount == 3) {
        dr = kRowStep[edges[1]];
        dc = kColumnStep[edges[1]];
    } else if (edgeCount == 4) {
        dr = kRowStep[c1];
        dc = kColumnStep[c1];
    } else if (diagonal) {
        dr = kRowStep[diagonal];
        dc = kColumnStep[diagonal];
    } else {
        rowOffset = kFallback[c1];
        columnOffset = -kFallback[c1];
        return;
    }
    rowOffset = 2 * dr;
    columnOffset = 2 * dc;
}

bool frameScanlineList(ScanlineList* list) {
    const int32_t n = list->isclen, rows = list->sclnanz;
    auto* values = static_cast<int32_t*>(std::realloc(list->isc, (size_t(n) + 3) * 4 + 20));
    if (!values)
        return false;
    list->isc = values;
    auto* index = static_cast<int32_t*>(std::realloc(list->isczei, (size_t(rows) + 3) * 4 + 20));
    if (!index)
        return false;
    list->isczei = index;
    std::memmove(index + 1, index, size_t(rows) * 4);
    values[n] = SC_ROW_END;
    values[n + 1] = SC_ROW_END;
    values[n + 2] = SC_DATA_END;
    index[0] = n;
    index[rows + 1] = n + 1;
    list->sclnanz = rows + 2;
    list->isclen = n + 2;
    std::free(list->iuebuf);
    list->iuebuf = static_cast<int32_t*>(std::malloc((size_t(rows) + 10) * 4));
    if (!list->iuebuf)
        return false;
    for (int32_t r = 0; r < rows + 2; ++r) {
        const int32_t* v = values + index[r];
        int32_t k = 0;
        while (v[k] != SC_ROW_END && v[k] != SC_DATA_END)
            ++k;
        list->iuebuf[r] = k;
    }
    return true;
}

void nextUntracedStart(const ScanlineList* list, int32_t& rowCursor, int32_t& valueCursor,
                       int32_t& row, int32_t& pixel, int32_t& orientation, bool& done) {
    const int32_t last = list->sclnanz - 2; // the framing row after the last real row
    while (rowCursor <= last) {
        const int32_t* v = list->isc + list->isczei[rowCursor];
        const int32_t k = list->iuebuf[rowCursor];
        while (valueCursor < k) {
            const int32_t i = valueCursor++;
            if (v[i] > 0) {
                row = rowCursor;
                orientation = (i % 2 == 0) ? -1 : 1;
                pixel = orientation < 0 ? v[i] + 1 : v[i];
                done = false;
                return;
            }
        }
        ++rowCursor;
        valueCursor = 0;
    }
    done = true;
}

void markRunTraced(ScanlineList* list, int32_t row, int32_t pixel, int32_t& contourCounter) {
    int32_t* v = list->isc + list->isczei[row];
    const int32_t k = list->iuebuf[row];
    for (int32_t i = 0; i + 1 < k; i += 2) {
        if (key(v[i]) + 2 == key(pixel)) {
            v[i] = int32_t(uint32_t(v[i]) ^ 0x80000000u);
            v[i + 1] = int32_t(uint32_t(v[i + 1]) ^ 0x80000000u);
            break;
        }
    }
    --contourCounter;
}

int32_t keepContour(int32_t& stepCursor, int32_t firstStep, int32_t stepCount, int32_t startRow,
                    int32_t startColumn, int32_t dustArea, int32_t upperAreaLimit,
                    int32_t& contourCounter, int16_t orientation, ContourClip clipping,
                    int32_t label) {
    const bool clip = clipping == ContourClip::On;
    const ContourSet& s = g_set;
    const int64_t area = stepCount >= 3 ? contourArea(firstStep, firstStep + stepCount - 1) : 0;
    int64_t r = startRow, c = startColumn;
    int64_t minR = r, maxR = r, minC = c, maxC = c;
    for (int32_t i = 0; i < stepCount; ++i) {
        r += s.rowDeltas[firstStep + i];
        c += s.columnDeltas[firstStep + i];
        minR = std::min(minR, r);
        maxR = std::max(maxR, r);
        minC = std::min(minC, c);
        maxC = std::max(maxC, c);
    }
    const int64_t whole = area / 16 < 0 ? -(area / 16) : area / 16;
    if (whole <= dustArea || whole >= upperAreaLimit || (clip && (minR < 0 || minC < 0))) {
        stepCursor = firstStep;
        --contourCounter;
        return FOLLOW_OK;
    }
    ContourRecord* kept = newContourRecord();
    if (!kept)
        return FOLLOW_NO_MEMORY;
    ContourRecord& rec = *kept;
    rec.endPosition = stepCursor;
    rec.orientation = orientation;
    rec.hole = orientation == 1 ? 1 : 0;
    rec.label = label;
    rec.deltaCount = stepCount;
    rec.startRow = startRow;
    rec.startColumn = startColumn;
    rec.minRow = int32_t(minR);
    rec.maxRow = int32_t(maxR);
    rec.minColumn = int32_t(minC);
    rec.maxColumn = int32_t(maxC);
    const int64_t magnitude = area < 0 ? -area : area;
    rec.area = int32_t(std::min<int64_t>(magnitude, INT32_MAX));
    return FOLLOW_OK;
}

int32_t resultBounds() {
    ContourSet& s = g_set;
    if (!s.bounds) {
        s.bounds = static_cast<double*>(traceAlloc(8 * int64_t(sizeof(double))));
        if (!s.bounds)
            return FOLLOW_NO_MEMORY;
    }
    int32_t minRow = INT32_MAX, maxRow = INT32_MIN, minColumn = INT32_MAX, maxColumn = INT32_MIN;
    for (int32_t i = 0; i < s.count; ++i) {
        const ContourRecord& r = s.records[i];
        minRow = std::min(minRow, r.minRow);
        maxRow = std::max(maxRow, r.maxRow);
        minColumn = std::min(minColumn, r.minColumn);
        maxColumn = std::max(maxColumn, r.maxColumn);
    }
    const double width = s.count ? double(maxRow) - double(minRow) : 0;
    const double record[8] = {
        width, 0, width, 0, double(minRow), double(maxRow), double(minColumn), double(maxColumn)};
    std::copy(record, record + 8, s.bounds);
    return FOLLOW_OK;
}

namespace {

// A fresh contour set with room for half the scan lines' values in steps and for 500 records.
int32_t startContourSet(const ScanlineList* list) {
    freeContourSet();
    ContourSet& s = g_set;
    const int32_t room = std::max<int32_t>(list->isclen / 2, 10000);
    s.deltaGrowth = std::max<int32_t>(list->isclen / 4, 10000);
    s.deltaCapacity = 0;
    const int32_t growth = s.deltaGrowth;
    s.deltaGrowth = room;
    if (!growContourSteps(room))
        return FOLLOW_NO_MEMORY;
    s.deltaGrowth = growth;
    s.records = static_cast<ContourRecord*>(traceAlloc(500 * int64_t(sizeof(ContourRecord))));
    if (!s.records)
        return FOLLOW_NO_MEMORY;
    s.recordCapacity = 500;
    return FOLLOW_OK;
}

// A boundary visits each of its pixels at most four times: a bound on any contour's codes.
int64_t chainCodeLimit(const Rows& rows) {
    int64_t covered = 0;
    for (int32_t r = 0; r < rows.rows; ++r)
        for (int32_t i = 0; i + 1 < rows.count[r]; i += 2)
            covered += int64_t(key(rows.row(r)[i + 1]) - key(rows.row(r)[i])) / 2;
    return 4 * covered + 16;
}

// The first step turns clockwise from the free pixel that made this a start: left of a run's
// start, right of its end. Scanning from code 1 instead would, at a pixel that is on a hole and
// on the outline at once, follow the outline a second time and never the hole. 0: a lone pixel.
int firstChainCode(const Rows& rows, int32_t row, int32_t pixel, int32_t orientation) {
    const int freeSide = orientation < 0 ? 6 : 2;
    int first = 0;
    for (int i = 1; i < 8 && !first; ++i) {
        const int k = wrapCode(freeSide + i);
        if (neighbourOccupied(rows, row, pixel, k))
            first = k;
    }
    return first;
}

// Follows the boundary from (row, pixel) round to its first step again, marking the runs it
// leaves as traced: each code | 0x10 when the neighbour clockwise of the way back is free at
// the pixel it reaches.
int32_t traceChainCodes(const Rows& rows, int32_t row, int32_t pixel, int first, int64_t codeLimit,
                        std::vector<uint8_t>& codes) {
    codes.clear();
    int32_t r = row, p = pixel;
    int prev = 0, code = first;
    for (;;) {
        if (prev) {
            // Marks of the pixel left: start value, end value or both of its run.
            const int action = kAction[prev][code];
            if (action >= 2 && action <= 4) {
                const int32_t i = rows.pairAtOrAfter(r, p);
                if (i < 0)
                    return FOLLOW_INCONSISTENT;
                int32_t* v = rows.row(r) + 2 * i;
                if (action != 3)
                    v[0] = int32_t(uint32_t(v[0]) ^ 0x80000000u);
                if (action != 2)
                    v[1] = int32_t(uint32_t(v[1]) ^ 0x80000000u);
            }
            if (r == row && p == pixel && code == first)
                break;
        }
        if (int64_t(codes.size()) >= codeLimit)
            return FOLLOW_INCONSISTENT;
        r += kRowStep[code];
        p += kColumnStep[code];
        const bool backFree = !neighbourOccupied(rows, r, p, wrapCode(code + 5));
        codes.push_back(uint8_t(code | (backFree ? 0x10 : 0)));
        prev = code;
        int next = wrapCode(prev + 6);
        int tries = 0;
        while (!neighbourOccupied(rows, r, p, next) && tries < 8) {
            next = wrapCode(next + 1);
            ++tries;
        }
        if (tries == 8)
            return FOLLOW_INCONSISTENT;
        code = next;
    }
    return FOLLOW_OK;
}

// Points on the pixel edges and the steps between them, written from the cursor on (steps in
// one direction merged); the start point of the contour traced from (row, pixel). The windows
// reach two codes back and one on: the codes go round with that much of either end copied
// beside them.
int32_t writeContourSteps(const std::vector<uint8_t>& codes, std::vector<uint8_t>& ring,
                          int32_t row, int32_t pixel, int32_t& cursor, int32_t& startRow,
                          int32_t& startColumn) {
    ContourSet& s = g_set;
    const int32_t n = int32_t(codes.size());
    ring.resize(size_t(n) + 4);
    std::copy(codes.begin(), codes.end(), ring.begin() + 2);
    for (int32_t k : {-2, -1, n, n + 1})
        ring[size_t(k + 2)] = codes[size_t(((k % n) + n) % n)];
    auto c = [&](int32_t k) { return ring[size_t(k + 2)] & 0x0F; };
    auto backFreeAt = [&](int32_t k) { return (ring[size_t(k + 2)] & 0x10) != 0; };
    auto offsets = [&](int32_t k, int& a, int& b) {
        windowOffset(c(k - 2), c(k - 1), c(k), c(k + 1),
                     backFreeAt(k - 1) ? WayBack::Free : WayBack::Taken, a, b);
    };
    if (int64_t(cursor) + n > INT32_MAX - 1 || !growContourSteps(cursor + n))
        return FOLLOW_NO_MEMORY;
    const int32_t firstStep = cursor;
    int a0, b0;
    offsets(0, a0, b0);
    startRow = 4 * (row - 1) + 2 + a0;
    startColumn = 4 * pixel - 6 + b0;
    int a = a0, b = b0;
    for (int32_t k = 0; k < n; ++k) {
        int a1, b1;
        offsets(k + 1, a1, b1);
        const int32_t dr = 4 * kRowStep[c(k)] + a1 - a;
        const int32_t dc = 4 * kColumnStep[c(k)] + b1 - b;
        a = a1;
        b = b1;
        if (dr == 0 && dc == 0)
            continue;
        if (cursor > firstStep) {
            int16_t& pr = s.rowDeltas[cursor - 1];
            int16_t& pc = s.columnDeltas[cursor - 1];
            if (int64_t(pr) * dc - int64_t(pc) * dr == 0 && std::abs(int(pr)) <= 32500 &&
                std::abs(int(pc)) <= 32500 && int64_t(pr) * dr + int64_t(pc) * dc > 0) {
                pr = int16_t(pr + dr);
                pc = int16_t(pc + dc);
                continue;
            }
        }
        s.rowDeltas[cursor] = int16_t(dr);
        s.columnDeltas[cursor] = int16_t(dc);
        ++cursor;
    }
    return FOLLOW_OK;
}

} // namespace

int32_t followContours(ScanlineList* list, int32_t dustArea, int32_t upperAreaLimit) {
    const int32_t started = startContourSet(list);
    if (started != FOLLOW_OK)
        return started;
    ContourSet& s = g_set;
    std::vector<int32_t> hints(size_t(std::max(list->sclnanz, 0)), 0);
    const Rows rows{list->isc, list->isczei, list->iuebuf, list->sclnanz, hints.data()};
    const int64_t codeLimit = chainCodeLimit(rows);
    std::vector<uint8_t> codes;
    std::vector<uint8_t> ring;
    int32_t rowCursor = 1, valueCursor = 0, contours = 0;
    int32_t cursor = 0; // next free step position
    for (;;) {
        int32_t row = 0, pixel = 0, orientation = 0;
        bool done = false;
        nextUntracedStart(list, rowCursor, valueCursor, row, pixel, orientation, done);
        if (done)
            break;
        ++contours;
        const int first = firstChainCode(rows, row, pixel, orientation);
        if (!first) {
            markRunTraced(list, row, pixel, contours);
            continue;
        }
        const int32_t traced = traceChainCodes(rows, row, pixel, first, codeLimit, codes);
        if (traced != FOLLOW_OK)
            return traced;
        const int32_t firstStep = cursor;
        int32_t startRow = 0, startColumn = 0;
        const int32_t written =
            writeContourSteps(codes, ring, row, pixel, cursor, startRow, startColumn);
        if (written != FOLLOW_OK)
            return written;
        if (keepContour(cursor, firstStep, cursor - firstStep, startRow, startColumn, dustArea,
                        upperAreaLimit, contours, int16_t(orientation), ContourClip::Off, 0) != 0)
            return FOLLOW_NO_MEMORY;
    }
    if (cursor == 0)
        return FOLLOW_NOTHING_KEPT;
    s.totalDeltas += cursor;
    return resultBounds();
}

int32_t extractContours(ScanlineList* list, int32_t dustArea) {
    if (!frameScanlineList(list))
        return TRACE_NO_MEMORY;
    switch (followContours(list, dustArea, 2147483647)) {
    case FOLLOW_OK:
        return TRACE_OK;
    case FOLLOW_NOTHING_KEPT:
        return TRACE_NO_CONTOUR;
    case FOLLOW_INCONSISTENT:
        return TRACE_INCONSISTENT;
    default:
        return TRACE_NO_MEMORY;
    }
}
