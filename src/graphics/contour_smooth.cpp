/*
 * Smooths the stored contours and rebuilds their step arrays. Each contour is expanded from steps
 * to absolute points, averaged over its neighbours and turned back into merged int16 steps, while
 * its record gets a new start, box and step count. The old arrays are read throughout and replaced
 * only after the last contour, by one new block.
 */
#include "graphics/contour_smooth.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "graphics/contour_follow.h"
#include "graphics/trace_mask.h"

// Adding a half before the floor rounds 2.5 to 3 and -2.5 to -2. Moving a contour by whole units
// therefore does not change how its averages round.
int64_t roundHalfUp(double x) {
    return int64_t(std::floor(x + 0.5));
}

void smoothPoints(std::vector<int64_t>& xs, std::vector<int64_t>& ys, LC_Path::Closure closure,
                  int32_t halfWidth) {
    const bool closed = closure == LC_Path::Closure::Closed;
    const int64_t count = int64_t(xs.size());
    const int64_t steps = closed ? count : count - 1;
    if (count < 2)
        return;
    // The quarter keeps a closed contour's window from meeting itself: 40 points with a halfWidth
    // of 15 give w = 10, so 21 points are averaged. Below 4 steps w is 0 and the points stay as
    // they are.
    const int64_t w = std::min<int64_t>({steps / 4, halfWidth, 100});
    if (w <= 0)
        return;
    // Sums over a separate copy: no averaged point is read again.
    const std::vector<int64_t> x0 = xs, y0 = ys;
    for (int64_t i = 0; i < count; ++i) {
        // On an open path the window shrinks evenly on both sides, down to h = 0 at the two end
        // points, which therefore keep their place.
        const int64_t h = closed ? w : std::min({w, i, steps - i});
        int64_t sx = 0, sy = 0;
        for (int64_t k = i - h; k <= i + h; ++k) {
            // The remainder of a negative k is negative or zero, hence the added count: k = -2
            // with 10 points reads point 8.
            const int64_t j = ((k % count) + count) % count;
            sx += x0[size_t(j)];
            sy += y0[size_t(j)];
        }
        xs[size_t(i)] = roundHalfUp(double(sx) / double(2 * h + 1));
        ys[size_t(i)] = roundHalfUp(double(sy) / double(2 * h + 1));
    }
}

void contourPoints(int32_t startX, int32_t startY, const int16_t* xSteps, const int16_t* ySteps,
                   int32_t count, std::vector<int64_t>& xs, std::vector<int64_t>& ys) {
    xs.assign(1, startX);
    ys.assign(1, startY);
    for (int32_t i = 0; i < count; ++i) {
        xs.push_back(xs.back() + xSteps[i]);
        ys.push_back(ys.back() + ySteps[i]);
    }
}

namespace {

// The points of a contour's steps, each step cut into pieces of at most one pixel (4 units),
// so that the window averages neighbouring boundary positions rather than far corners.
void unitPoints(const ContourRecord& r, const int16_t* rowSteps, const int16_t* columnSteps,
                std::vector<int64_t>& rows, std::vector<int64_t>& columns) {
    rows.assign(1, r.startRow);
    columns.assign(1, r.startColumn);
    for (int32_t i = 0; i < r.deltaCount; ++i) {
        const int64_t dr = rowSteps[i], dc = columnSteps[i];
        const int64_t r0 = rows.back(), c0 = columns.back();
        // Rounding the division up keeps a piece within 4 units: a step of 10 gives (10 + 3) / 4 =
        // 3 pieces, ending at 3, 7 and 10. The ends are measured from the step's start, so
        // rounding does not add up and the last piece lands exactly.
        const int64_t pieces =
            std::max<int64_t>(1, (std::max(std::llabs(dr), std::llabs(dc)) + 3) / 4);
        for (int64_t j = 1; j <= pieces; ++j) {
            rows.push_back(r0 + roundHalfUp(double(dr * j) / double(pieces)));
            columns.push_back(c0 + roundHalfUp(double(dc * j) / double(pieces)));
        }
    }
    // A closed boundary: the last point repeats the start.
    rows.pop_back();
    columns.pop_back();
}

} // namespace

int32_t smoothContours(int32_t halfWidth) {
    ContourSet& s = contourSet();
    if (halfWidth <= 0 || s.count == 0)
        return 0;
    std::vector<int16_t> newRows, newColumns;
    std::vector<int64_t> rows, columns;
    try {
        int32_t read = 0;
        for (int32_t i = 0; i < s.count; ++i) {
            ContourRecord& r = s.records[i];
            // Boundaries close on themselves; centre lines (kind 0) are open paths.
            const bool closed = r.orientation != 0;
            if (closed)
                unitPoints(r, s.rowDeltas + read, s.columnDeltas + read, rows, columns);
            else
                contourPoints(r.startRow, r.startColumn, s.rowDeltas + read, s.columnDeltas + read,
                              r.deltaCount, rows, columns);
            // Must advance by the old step count, before deltaCount is overwritten further down.
            read += r.deltaCount;
            smoothPoints(rows, columns, closed ? LC_Path::Closure::Closed : LC_Path::Closure::Open,
                         halfWidth);
            const size_t n = rows.size();
            const size_t first = newRows.size();
            r.minRow = r.maxRow = int32_t(rows[0]);
            r.minColumn = r.maxColumn = int32_t(columns[0]);
            for (size_t k = 0; k < n; ++k) {
                // The last point of an open path starts no step and only widens the box; a closed
                // contour wraps to point 0 for its closing step.
                if (!closed && k + 1 == n) {
                    r.minRow = std::min(r.minRow, int32_t(rows[k]));
                    r.maxRow = std::max(r.maxRow, int32_t(rows[k]));
                    r.minColumn = std::min(r.minColumn, int32_t(columns[k]));
                    r.maxColumn = std::max(r.maxColumn, int32_t(columns[k]));
                    break;
                }
                const size_t next = (k + 1) % n;
                const int64_t dr = rows[next] - rows[k], dc = columns[next] - columns[k];
                r.minRow = std::min(r.minRow, int32_t(rows[k]));
                r.maxRow = std::max(r.maxRow, int32_t(rows[k]));
                r.minColumn = std::min(r.minColumn, int32_t(columns[k]));
                r.maxColumn = std::max(r.maxColumn, int32_t(columns[k]));
                if (dr == 0 && dc == 0)
                    continue;
                // Collinear steps in the same sense merge, as the follower merges them.
                if (newRows.size() > first) {
                    int16_t& pr = newRows.back();
                    int16_t& pc = newColumns.back();
                    // A zero cross product and a positive dot product mean the same direction: (3,
                    // 0) then (2, 0) becomes (5, 0), but (3, 0) then (-2, 0) stays two steps. The
                    // 32500 limit leaves room in int16 for a closed boundary's next step of at
                    // most 4 units.
                    if (int64_t(pr) * dc - int64_t(pc) * dr == 0 &&
                        int64_t(pr) * dr + int64_t(pc) * dc > 0 && std::abs(int(pr)) <= 32500 &&
                        std::abs(int(pc)) <= 32500) {
                        pr = int16_t(pr + dr);
                        pc = int16_t(pc + dc);
                        continue;
                    }
                }
                newRows.push_back(int16_t(dr));
                newColumns.push_back(int16_t(dc));
            }
            // Sums row step times mean column. A square of side 4 walked rows first gives -4 * 4 =
            // -16, stored as 16, since the sign only tells the direction of travel.
            int64_t area = 0, column = 0;
            for (size_t k = first; k < newRows.size(); ++k) {
                area += int64_t(newRows[k]) * (column + newColumns[k] / 2);
                column += newColumns[k];
            }
            r.startRow = int32_t(rows[0]);
            r.startColumn = int32_t(columns[0]);
            r.deltaCount = int32_t(newRows.size() - first);
            r.endPosition = int32_t(newRows.size());
            // An open path's size is its length class, which smoothing keeps.
            if (closed)
                r.area =
                    int32_t(std::min<int64_t>(r.deltaCount < 3 ? 0 : std::llabs(area), INT32_MAX));
        }
    } catch (const std::bad_alloc&) {
        return TRACE_NO_MEMORY;
    }
    // Both step arrays in one block, as the follower keeps them.
    const int64_t total = int64_t(newRows.size());
    // Keeps the request above zero bytes when no step is left.
    const int64_t capacity = std::max<int64_t>(total, 1);
    auto* block = static_cast<int16_t*>(traceAlloc(2 * capacity * int64_t(sizeof(int16_t))));
    if (!block)
        return TRACE_NO_MEMORY;
    std::copy(newRows.begin(), newRows.end(), block);
    std::copy(newColumns.begin(), newColumns.end(), block + capacity);
    // Rows and columns share one block, so this one call releases both, and both pointers have to
    // be set anew.
    traceFree(s.rowDeltas);
    s.rowDeltas = block;
    s.columnDeltas = block + capacity;
    s.deltaCapacity = int32_t(capacity);
    s.totalDeltas = int32_t(total);
    return 0;
}
