/*
 * Turns rectangles and outlines given in eighths of a pixel into rows of covered columns and hands
 * them to a writer callback. rasteriseShapes cuts the clip box into bands of rows that fit the
 * caller's memory and, band by band, stores where the shapes' edges cross the row centres. Once
 * the shapes are walked, emitBand sorts and pairs the crossings and calls the writer in row order.
 * The helpers share one Band, so setUpBands has to run before setBand, and setBand before a
 * crossing is stored. A row that runs out of slots restarts its band with a doubled stride.
 */
#include "graphics/scanline_rasteriser.h"

#include <algorithm>
#include <vector>

namespace {

constexpr int32_t maxShapeSize = 999999;

// One call's band state. Each row keeps starts in its even slots and ends in its odd slots,
// with a count of each, so that the nonzero rule can pair them after sorting.
struct Band {
    // Inclusive on both sides, so x1 + 1 is the largest end a clipped run can have.
    int32_t x0, x1, y0, y1; // clip in pixels
    int32_t first, last;    // rows of the current band
    int32_t stride;         // values a row can hold
    int32_t rowsPerBand;
    // The three arrays lie in the caller's memory, which has to be aligned for int32_t:
    // rowsPerBand rows of stride values, then the start counts, then the end counts.
    int32_t* values;
    int32_t* starts;
    int32_t* ends;
    bool clipColumns;
};

// The shift rounds down for negative values too: -1 gives -1, where -1 / 8 would give 0 and pull
// positions left of zero into column 0.
int32_t floorDiv8(int64_t v) {
    return int32_t(v >> 3);
}

// Starts and ends fill their slots independently, so a row is full as soon as either kind has used
// stride / 2 of them.
int64_t plotCrossing(Band& b, int64_t x, int64_t y, bool isStart) {
    const int32_t row = int32_t(y >> 3);
    if (row < b.first || row > b.last)
        return 0;
    const int32_t r = row - b.first;
    int32_t* v = b.values + int64_t(r) * b.stride;
    if (isStart) {
        const int32_t slot = 2 * b.starts[r];
        if (slot >= b.stride)
            return RASTER_ROW_FULL;
        // The first column whose centre 8c + 4 is at or right of x: 4 gives column 0, 5 gives
        // column 1.
        v[slot] = int32_t((x + 3) >> 3);
        ++b.starts[r];
    } else {
        const int32_t slot = 2 * b.ends[r] + 1;
        if (slot >= b.stride)
            return RASTER_ROW_FULL;
        // One past the last column whose centre is at or left of x: 11 gives 1, 12 gives 2. A span
        // from 5 to 11 holds no centre and gets start 1 and end 1.
        v[slot] = int32_t(((x - 4) >> 3) + 1);
        ++b.ends[r];
    }
    return 0;
}

// Crossings of a straight edge with the centre lines y = 8r + 4, lower end excluded and upper
// end included, so that a vertex shared by two edges counts once. An edge running down (y
// decreasing) gives starts, one running up ends.
int64_t fillEdge(Band& b, int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
    if (y0 == y1)
        return 0;
    const bool isStart = y1 < y0;
    const int64_t ylo = std::min(y0, y1), yhi = std::max(y0, y1);
    // Sample rows r with ylo < 8r + 4 <= yhi, limited to the band.
    int64_t rlo = ((ylo - 4) >> 3) + 1;
    // For an edge from y = 4 to y = 20, rlo is 1 and rhi is 16 >> 3 = 2. Row 0, with its centre on
    // the lower end, is left out.
    int64_t rhi = (yhi - 4) >> 3;
    rlo = std::max<int64_t>(rlo, b.first);
    rhi = std::min<int64_t>(rhi, b.last);
    const int64_t dx = x1 - x0, dy = y1 - y0;
    for (int64_t r = rlo; r <= rhi; ++r) {
        const int64_t ys = 8 * r + 4;
        // x = x0 + (ys - y0) dx / dy, rounded to the nearest eighth (halves up).
        const int64_t num = 2 * (ys - y0) * dx + dy;
        const int64_t den = 2 * dy;
        int64_t q = num / den;
        // Division truncates toward zero, so a negative quotient with a remainder needs one less.
        // With dx = -4, dy = 16 and ys - y0 = 4, num is -16 and den 32: q goes from 0 to the exact
        // -1.
        if ((num % den != 0) && ((num < 0) != (den < 0)))
            --q;
        const int64_t code = plotCrossing(b, x0 + q, ys, isStart);
        if (code)
            return code;
    }
    return 0;
}

struct Pt {
    int64_t x, y;
};

int64_t fillBezierEdge(Band& b, Pt p0, Pt c1, Pt c2, Pt p3, int depth) {
    const int64_t chord = std::abs(p3.x - p0.x) + std::abs(p3.y - p0.y);
    auto cross = [&](Pt c) {
        return std::abs((c.x - p0.x) * (p3.y - p0.y) - (c.y - p0.y) * (p3.x - p0.x));
    };
    // cross is a control point's distance from the chord's line times the chord's length, so the
    // test passes within about 1.4 eighths. It uses no band data, so the curve breaks into the
    // same lines in each band and they meet at band borders.
    if (depth > 40 || chord <= 24 || (cross(c1) <= chord && cross(c2) <= chord))
        return fillEdge(b, p0.x, p0.y, p3.x, p3.y);
    // Skip a curve whose hull misses the band's rows.
    const int64_t ymin = std::min({p0.y, c1.y, c2.y, p3.y}),
                  ymax = std::max({p0.y, c1.y, c2.y, p3.y});
    if ((ymax >> 3) < b.first || (ymin >> 3) > b.last)
        return 0;
    auto mid = [](Pt a, Pt c) { return Pt{(a.x + c.x) >> 1, (a.y + c.y) >> 1}; };
    const Pt a = mid(p0, c1), m = mid(c1, c2), c = mid(c2, p3);
    const Pt ab = mid(a, m), bc = mid(m, c);
    // Both halves use this same rounded point, which leaves no gap between them.
    const Pt centre = mid(ab, bc);
    const int64_t code = fillBezierEdge(b, p0, a, ab, centre, depth + 1);
    if (code)
        return code;
    return fillBezierEdge(b, centre, bc, c, p3, depth + 1);
}

int64_t walkShape(Band& b, const ScanShape& s) {
    if (s.kind == SHAPE_RECT) {
        const int64_t x = s.x, y = s.y, w = s.w, h = s.h;
        int64_t code = fillEdge(b, x, y, x + w, y);
        if (!code)
            code = fillEdge(b, x + w, y, x + w, y + h);
        if (!code)
            code = fillEdge(b, x + w, y + h, x, y + h);
        if (!code)
            code = fillEdge(b, x, y + h, x, y);
        return code;
    }
    if (s.kind != SHAPE_OUTLINE)
        return RASTER_BAD_SHAPE;
    // Each vertex is joined to the one before it and no closing edge is added, so an outline is
    // closed only if its last vertex repeats the first.
    for (int32_t i = 1; i < s.count; ++i) {
        const ScanVertex& p = s.vertices[i - 1];
        const ScanVertex& v = s.vertices[i];
        int64_t code;
        if (v.kind == VERTEX_CURVE)
            code = fillBezierEdge(b, {p.x, p.y}, {v.c1x, v.c1y}, {v.c2x, v.c2y}, {v.x, v.y}, 0);
        else
            code = fillEdge(b, p.x, p.y, v.x, v.y);
        if (code)
            return code;
    }
    return 0;
}

void setBand(Band& b, int32_t first, bool topDown) {
    if (topDown) {
        b.first = first;
        b.last = int32_t(std::min<int64_t>(int64_t(first) + b.rowsPerBand - 1, b.y1));
    } else {
        b.last = first;
        b.first = int32_t(std::max<int64_t>(int64_t(first) - b.rowsPerBand + 1, b.y0));
    }
    const int32_t rows = b.last - b.first + 1;
    // Clearing the counts is enough: slots beyond them are not read.
    std::fill(b.starts, b.starts + rows, 0);
    std::fill(b.ends, b.ends + rows, 0);
    b.clipColumns = false;
}

// Lays the band out in the memory for the stride; false when fewer than 10 rows (and fewer than
// the rows to do) fit.
bool setUpBands(Band& b, uint8_t* memory, int64_t size) {
    const int64_t perRow = 4 * int64_t(b.stride) + 8;
    int64_t rows = size / perRow;
    // With stride 6 a row takes 32 bytes. 352 bytes hold 11 rows, cut here to 8, which is refused
    // for a clip of 9 rows or more; 384 bytes give 12 and pass.
    rows -= rows % 4;
    const int64_t clipRows = int64_t(b.y1) - b.y0 + 1;
    if (rows < clipRows && rows < 10)
        return false;
    rows = std::min(rows, clipRows);
    b.rowsPerBand = int32_t(std::max<int64_t>(rows, 1));
    b.values = reinterpret_cast<int32_t*>(memory);
    b.starts = reinterpret_cast<int32_t*>(memory + 4 * int64_t(b.rowsPerBand) * b.stride);
    b.ends = b.starts + b.rowsPerBand;
    return true;
}

// Sorts and pairs one row in place; the number of values left.
int32_t finishRow(Band& b, int32_t r, bool nonzero, std::vector<int32_t>& work) {
    // The stored slots are only read; the result is left in work, which the caller reuses from row
    // to row.
    const int32_t* v = b.values + int64_t(r) * b.stride;
    const int32_t ns = b.starts[r], ne = b.ends[r];
    work.clear();
    if (nonzero) {
        std::vector<int32_t> s(ns), e(ne);
        for (int32_t i = 0; i < ns; ++i)
            s[i] = v[2 * i];
        for (int32_t i = 0; i < ne; ++i)
            e[i] = v[2 * i + 1];
        std::sort(s.begin(), s.end());
        std::sort(e.begin(), e.end());
        const int32_t n = std::min(ns, ne);
        // The i-th smallest start goes with the i-th smallest end. Starts 2, 5 and ends 8, 10 give
        // (2, 8) and (5, 10), merged to (2, 10). Both lists are sorted, so a never decreases, even
        // after a swap, and comparing with the last run is enough.
        for (int32_t i = 0; i < n; ++i) {
            int32_t a = s[i], c = e[i];
            if (a > c)
                std::swap(a, c);
            if (!work.empty() && a <= work.back()) {
                work.back() = std::max(work.back(), c);
                continue;
            }
            work.push_back(a);
            work.push_back(c);
        }
    } else {
        for (int32_t i = 0; i < ns; ++i)
            work.push_back(v[2 * i]);
        for (int32_t i = 0; i < ne; ++i)
            work.push_back(v[2 * i + 1]);
        // Even-odd ignores direction: crossings 0, 10 of an outer shape and 3, 7 of an inner one
        // sort to the runs (0, 3) and (7, 10), leaving a hole.
        std::sort(work.begin(), work.end());
        if (work.size() % 2)
            work.pop_back();
    }
    if (b.clipColumns) {
        std::vector<int32_t> cut;
        for (size_t i = 0; i + 1 < work.size(); i += 2) {
            const int32_t s = std::max(work[i], b.x0), e = std::min(work[i + 1], b.x1 + 1);
            if (s < e) {
                cut.push_back(s);
                cut.push_back(e);
            }
        }
        work.swap(cut);
    }
    return int32_t(work.size());
}

int64_t emitBand(Band& b, ScanRowWriter writer, void* data, bool nonzero, bool topDown) {
    const int32_t rows = b.last - b.first + 1;
    auto used = [&](int32_t r) { return b.starts[r] + b.ends[r] > 0; };
    int32_t lo = 0, hi = rows - 1;
    while (lo < rows && !used(lo))
        ++lo;
    // With no row used, lo is already rows, so this loop stops at once and lo > hi marks an empty
    // band.
    while (hi >= lo && !used(hi))
        --hi;
    std::vector<int32_t> work;
    // A run of empty rows is named by its lowest row.
    auto writeEmpty = [&](int32_t fromRow, int32_t n) -> int64_t {
        return n > 0 ? writer(data, fromRow, 0, nullptr, n) : 0;
    };
    if (lo > hi)
        return writeEmpty(b.first, rows);
    if (topDown) {
        if (int64_t c = writeEmpty(b.first, lo))
            return c;
        for (int32_t r = lo; r <= hi; ++r) {
            const int32_t n = finishRow(b, r, nonzero, work);
            if (int64_t c = writer(data, b.first + r, n, work.data(), 1))
                return c;
        }
        return writeEmpty(b.first + hi + 1, rows - 1 - hi);
    }
    // Bottom-up, the empty rows above the shapes go first, still named by their lowest row.
    if (int64_t c = writeEmpty(b.first + hi + 1, rows - 1 - hi))
        return c;
    for (int32_t r = hi; r >= lo; --r) {
        const int32_t n = finishRow(b, r, nonzero, work);
        if (int64_t c = writer(data, b.first + r, n, work.data(), 1))
            return c;
    }
    return writeEmpty(b.first, lo);
}

} // namespace

ScanExtent shapeBounds(const ScanShape& s) {
    if (s.kind == SHAPE_RECT) {
        const int64_t xa = s.x, xb = int64_t(s.x) + s.w, ya = s.y, yb = int64_t(s.y) + s.h;
        return {floorDiv8(std::min(xa, xb)), floorDiv8(std::min(ya, yb)),
                floorDiv8(std::max(xa, xb)), floorDiv8(std::max(ya, yb))};
    }
    int64_t x0 = INT64_MAX, y0 = INT64_MAX, x1 = INT64_MIN, y1 = INT64_MIN;
    auto add = [&](int64_t x, int64_t y) {
        x0 = std::min(x0, x);
        x1 = std::max(x1, x);
        y0 = std::min(y0, y);
        y1 = std::max(y1, y);
    };
    for (int32_t i = 0; s.kind == SHAPE_OUTLINE && i < s.count; ++i) {
        const ScanVertex& v = s.vertices[i];
        add(v.x, v.y);
        // A cubic stays inside the hull of its four points, so this box may be larger than the
        // curve but not smaller.
        if (v.kind == VERTEX_CURVE) {
            add(v.c1x, v.c1y);
            add(v.c2x, v.c2y);
        }
    }
    // No point was added; the inverted extent stands for an empty one.
    if (x0 > x1)
        return {0, 0, -1, -1};
    return {floorDiv8(x0), floorDiv8(y0), floorDiv8(x1), floorDiv8(y1)};
}

// A first guess that is even, as is each doubling of it, so starts and ends have equally many
// slots.
int32_t initialStride(const ScanShape* shapes, int32_t count) {
    int64_t s = 0;
    for (int32_t i = 0; i < count; ++i)
        s += shapes[i].kind == SHAPE_OUTLINE ? 6 : 2;
    return int32_t(std::clamp<int64_t>(s, 2, 500));
}

int64_t rasteriseShapes(ScanRowWriter writer, void* data, const ScanShape* shapes, int32_t count,
                        const int32_t box[4], uint8_t* memory, int64_t memorySize, ScanFill,
                        int32_t, ScanRowOrder rows, FillRule rule) {
    const bool topDown = rows == ScanRowOrder::TopDown;
    const bool nonzero = rule == FillRule::NonZero;
    Band b{};
    b.x0 = box[0] >> 3;
    b.y0 = box[1] >> 3;
    b.x1 = box[2] >> 3;
    b.y1 = box[3] >> 3;
    if (b.x1 < b.x0 || b.y1 < b.y0)
        return 0;
    b.stride = initialStride(shapes, count);
    auto sizeCode = [&]() {
        // The byte count returned when the memory is too small: at least double what was given,
        // and at least 12 rows at the current stride, the smallest multiple of four that passes
        // the 10-row test.
        return std::max<int64_t>(2 * memorySize, 12 * (4 * int64_t(b.stride) + 8));
    };
    if (!setUpBands(b, memory, memorySize))
        return sizeCode();
    int32_t next = topDown ? b.y0 : b.y1;
    for (;;) {
        setBand(b, next, topDown);
        int64_t code = 0;
        for (int32_t i = 0; i < count && !code; ++i) {
            const ScanExtent e = shapeBounds(shapes[i]);
            if (shapes[i].kind != SHAPE_RECT && shapes[i].kind != SHAPE_OUTLINE) {
                code = RASTER_BAD_SHAPE;
                break;
            }
            // The limit also keeps the products of coordinate differences in the edge and curve
            // code well inside int64_t.
            if (int64_t(e.x1) - e.x0 > maxShapeSize || int64_t(e.y1) - e.y0 > maxShapeSize) {
                code = RASTER_TOO_LARGE;
                break;
            }
            if (e.x1 < b.x0 || e.x0 > b.x1 || e.y1 < b.first || e.y0 > b.last)
                continue;
            if (e.x0 < b.x0 || e.x1 > b.x1)
                b.clipColumns = true;
            code = walkShape(b, shapes[i]);
        }
        if (code == RASTER_ROW_FULL) {
            if (b.stride >= (1 << 26))
                return sizeCode();
            // Nothing of this band has reached the writer yet, so it can be redone. Wider rows may
            // mean fewer per band; next stays put and later bands take the rest.
            b.stride *= 2;
            if (!setUpBands(b, memory, memorySize))
                return sizeCode();
            continue; // the same band again with wider rows
        }
        if (code)
            return code;
        if (int64_t c = emitBand(b, writer, data, nonzero, topDown))
            return c;
        if (topDown) {
            if (b.last >= b.y1)
                return 0;
            next = b.last + 1;
        } else {
            if (b.first <= b.y0)
                return 0;
            next = b.first - 1;
        }
    }
}

// data has to point to a ScanlineList. A nonzero code from setLineRuns ends the rasterising and
// becomes the result of rasteriseShapes.
int32_t scanlineListWriter(void* data, int32_t row, int32_t count, const int32_t* values,
                           int32_t rows) {
    auto* list = static_cast<ScanlineList*>(data);
    // Runs are columns; the list stores them relative to its own xmin through setLineRuns.
    return setLineRuns(list, row, count, values, rows);
}
