/*
 * Turns a mask held as run lists into centre lines, on request keeping its thick parts whole.
 * Scanlines go with their neighbours through the run primitives into a RunBuffer, and the closed
 * buffer becomes the next list. One separation finds thick parts by erosion and dilation before
 * thinning; the other thins first and grows back what stayed thick. The ScanlineList wrappers
 * convert to a run list, call one of these and store the result once it is complete. Scanline
 * pointers hold just as long as the vector they point into is neither changed nor freed.
 */
#include "graphics/centre_lines.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <new>
#include <utility>

#include "graphics/run_list_morphology.h"
#include "graphics/scanline_list.h"
#include "graphics/trace_mask.h"

namespace {

// The pointers lead into the list's own storage, so the list must outlive them and must not grow
// meanwhile. An empty vector has no first scanline and gives no lines.
int32_t scanlinesOf(const std::vector<int32_t>& list, std::vector<const int32_t*>& lines) {
    try {
        lines.clear();
        for (const int32_t* p = list.empty() ? nullptr : list.data(); p; p = nextScanline(p))
            lines.push_back(p);
    } catch (const std::bad_alloc&) {
        return kRunOutOfMemory;
    }
    return 0;
}

// Closes the list in the buffer before copying it. The buffer's vector can be longer than its
// content, so the copy stops at the write position and not at the end of the vector.
int32_t takeList(RunBuffer& buffer, std::vector<int32_t>& out) {
    if (int32_t rc = endRunList(buffer))
        return rc;
    try {
        out.assign(buffer.values.begin(), buffer.values.begin() + std::ptrdiff_t(buffer.write));
    } catch (const std::bad_alloc&) {
        return kRunOutOfMemory;
    }
    return 0;
}

// The finished buffer as a list and its scanline starts.
int32_t takeLines(RunBuffer& buffer, std::vector<int32_t>& list,
                  std::vector<const int32_t*>& lines) {
    // The pointers are taken from the copy in list, not from the buffer, so the buffer may go away
    // afterwards while list and lines have to be kept together.
    if (int32_t rc = takeList(buffer, list))
        return rc;
    return scanlinesOf(list, lines);
}

// The scanlines dilated by the square of side 2 radius + 1, one per input scanline (what grows
// beyond the first and last is dropped). Fed scanline i, the ring completes scanline
// i - radius.
int32_t dilateList(const std::vector<const int32_t*>& lines, int32_t radius,
                   std::vector<int32_t>& grownList, std::vector<const int32_t*>& grownLines) {
    const int32_t count = int32_t(lines.size());
    // One slot for each scanline the square spans: radius 2 needs 5. Scanline i goes to slot i %
    // ringSize and so replaces the one that has just left the square.
    const int32_t ringSize = 2 * radius + 1;
    std::vector<std::vector<int32_t>> ring;
    try {
        ring.resize(size_t(ringSize));
    } catch (const std::bad_alloc&) {
        return kRunOutOfMemory;
    }
    RunBuffer grown;
    // Stands in for the scanlines after the last one, so that the final radius scanlines of the
    // result are completed too.
    const int32_t empty[1] = {kRunSeparator};
    for (int32_t i = 0; i < count + radius; ++i) {
        const int32_t* line = i < count ? lines[size_t(i)] : empty;
        if (int32_t rc = dilateScanline(line, ring, ringSize, radius, i % ringSize, grown))
            return rc;
    }
    if (int32_t rc = takeLines(grown, grownList, grownLines))
        return rc;
    // The first radius scanlines written belong to positions before the list. With 10 scanlines
    // and radius 2, 12 are written, for positions -2 to 9, and dropping two pointers leaves 10
    // that match the input by index. The dropped values stay in grownList, so that vector taken
    // alone is not aligned with the input; use grownLines.
    grownLines.erase(grownLines.begin(),
                     grownLines.begin() + std::min(ptrdiff_t(radius), ptrdiff_t(grownLines.size())));
    return 0;
}

} // namespace

// Neighbours are read from the input list and never from the scanlines already thinned in this
// sub-pass, so the order in which scanlines are visited does not affect the result. The output
// vector is written at the very end, after all scanlines have succeeded.
int32_t thinPass(const std::vector<int32_t>& list, ThinPass pass, std::vector<int32_t>& out,
                 bool& unchanged) {
    unchanged = true;
    std::vector<const int32_t*> lines;
    if (int32_t rc = scanlinesOf(list, lines))
        return rc;
    RunBuffer buffer;
    for (size_t k = 0; k < lines.size(); ++k) {
        // The first scanline has no previous one and the last has no next; the primitives get a
        // null pointer there.
        const int32_t* previous = k > 0 ? lines[k - 1] : nullptr;
        const int32_t* next = k + 1 < lines.size() ? lines[k + 1] : nullptr;
        bool same = true;
        int32_t rc = 0;
        switch (pass) {
        case ThinPass::WestEnds:
            rc = thinWestEnds(previous, lines[k], next, buffer, same);
            break;
        case ThinPass::EastEnds:
            rc = thinEastEnds(previous, lines[k], next, buffer, same);
            break;
        case ThinPass::NextSide:
            rc = thinNextSide(previous, lines[k], next, buffer);
            break;
        case ThinPass::PreviousSide:
            rc = thinPreviousSide(previous, lines[k], next, buffer);
            break;
        }
        if (rc)
            return rc;
        // The two side passes do not touch `same`, so they can never clear the flag.
        unchanged = unchanged && same;
    }
    return takeList(buffer, out);
}

namespace {

// One sub-pass over the rows whose neighbourhood changed since it last read them (stale),
// with the rows it changes handed back in `changes`.
int32_t thinStaleRows(const std::vector<std::vector<int32_t>>& rows, ThinPass pass,
                      std::vector<uint8_t>& stale, RunBuffer& buffer,
                      std::vector<std::pair<size_t, std::vector<int32_t>>>& changes,
                      bool& unchanged) {
    unchanged = true;
    changes.clear();
    const size_t count = rows.size();
    for (size_t k = 0; k < count; ++k) {
        if (!stale[k])
            continue;
        // The mark is cleared before the row is read. If the row or a neighbour changes in this
        // sub-pass, the caller sets it again when it applies the changes.
        stale[k] = 0;
        const int32_t* previous = k > 0 ? rows[k - 1].data() : nullptr;
        const int32_t* next = k + 1 < count ? rows[k + 1].data() : nullptr;
        // The buffer is rewound for each row, which reuses its storage; it therefore holds one
        // scanline here and not a list.
        buffer.write = buffer.lineStart = 0;
        bool same = true;
        int32_t rc = 0;
        switch (pass) {
        case ThinPass::WestEnds:
            rc = thinWestEnds(previous, rows[k].data(), next, buffer, same);
            break;
        case ThinPass::EastEnds:
            rc = thinEastEnds(previous, rows[k].data(), next, buffer, same);
            break;
        case ThinPass::NextSide:
            rc = thinNextSide(previous, rows[k].data(), next, buffer);
            break;
        case ThinPass::PreviousSide:
            rc = thinPreviousSide(previous, rows[k].data(), next, buffer);
            break;
        }
        if (rc)
            return rc;
        unchanged = unchanged && same;
        const std::vector<int32_t>& row = rows[k];
        // Both sides are compared as full scanlines, separator included. Comparing content also
        // catches changes by the side passes, which report nothing through `same`.
        if (buffer.write == row.size() &&
            std::equal(row.begin(), row.end(), buffer.values.begin()))
            continue;
        try {
            // The new row is set aside instead of being stored in rows. If it were stored now, row
            // k + 1 would see the thinned row k as its neighbour, and the result would differ from
            // that of a whole-list pass.
            changes.emplace_back(k, std::vector<int32_t>(buffer.values.begin(),
                                                         buffer.values.begin() +
                                                             std::ptrdiff_t(buffer.write)));
        } catch (const std::bad_alloc&) {
            return kRunOutOfMemory;
        }
    }
    return 0;
}

// One scanline's runs, each narrowed by `by` at both ends, as a scanline of out.
int32_t appendScanline(RunBuffer& out, const int32_t* line, int32_t by) {
    // Runs are pairs of first pixel and the pixel after the last. Narrowing (5, 12) by 2 gives (7,
    // 10): pixels 7 to 9 are those with two run pixels on either side. With `by` 0 the scanline is
    // copied as it is.
    for (const int32_t* p = line; *p != kRunSeparator && *p != kRunListEnd; p += 2)
        if (int32_t rc = appendRun(out, p[0] + by, p[1] - by))
            return rc;
    return endScanline(out);
}

} // namespace

// A sub-pass's scanline depends on nothing but the scanline and its two neighbours. So a
// scanline that the sub-pass left as it was, and whose neighbourhood has not changed since,
// would come out the same again: only the scanlines next to a change are read in the later
// sub-passes, each keeping its own stale marks. The result is that of whole-list passes.
int32_t thinRunList(std::vector<int32_t>& list, int32_t passLimit, int32_t& passes) {
    // Set before any return, so the caller reads 0 when passLimit is zero or negative and the list
    // stays untouched.
    passes = 0;
    if (passLimit <= 0)
        return 0;
    std::vector<const int32_t*> lines;
    if (int32_t rc = scanlinesOf(list, lines))
        return rc;
    // Sub-pass s has its marks in stale[s], so the index into this order and the index into the
    // marks must stay the same.
    constexpr ThinPass kOrder[4] = {ThinPass::EastEnds, ThinPass::NextSide,
                                    ThinPass::PreviousSide, ThinPass::WestEnds};
    // Each row is a separate vector ending in its own separator. A row that gets shorter can then
    // be swapped in without moving the rest of the list.
    std::vector<std::vector<int32_t>> rows;
    std::array<std::vector<uint8_t>, 4> stale;
    std::vector<std::pair<size_t, std::vector<int32_t>>> changes;
    try {
        rows.resize(lines.size());
        for (size_t k = 0; k < lines.size(); ++k) {
            const int32_t* p = lines[k];
            while (*p != kRunSeparator && *p != kRunListEnd)
                ++p;
            rows[k].assign(lines[k], p);
            rows[k].push_back(kRunSeparator);
        }
        // Nothing has been read yet, so the first pass has to visit all rows in all four
        // sub-passes.
        for (auto& marks : stale)
            marks.assign(rows.size(), 1);
    } catch (const std::bad_alloc&) {
        return kRunOutOfMemory;
    }
    RunBuffer buffer;
    while (passes < passLimit) {
        bool endsSame = true;
        for (int s = 0; s < 4; ++s) {
            bool same = true;
            if (int32_t rc = thinStaleRows(rows, kOrder[s], stale[size_t(s)], buffer, changes, same))
                return rc;
            // Only the end passes decide when to stop; the side passes report no change of their
            // own.
            if (kOrder[s] == ThinPass::EastEnds || kOrder[s] == ThinPass::WestEnds)
                endsSame = endsSame && same;
            // Applied after the sub-pass has read all its rows. A change in row 7 marks rows 6, 7
            // and 8, since those are the rows that read row 7; in row 0 it marks rows 0 and 1.
            for (auto& [k, row] : changes) {
                rows[k].swap(row);
                // All four sets are marked, including that of the sub-pass that has just run,
                // because the changed row can give it new work in the next pass.
                for (auto& marks : stale)
                    for (size_t j = k > 0 ? k - 1 : 0; j <= k + 1 && j < rows.size(); ++j)
                        marks[j] = 1;
            }
        }
        // The pass that finds nothing to do is counted too, so a list that is already thin reports
        // 1 and not 0.
        ++passes;
        if (endsSame)
            break;
    }
    // The 1 is for the list terminator appended after the rows.
    size_t total = 1;
    for (const std::vector<int32_t>& row : rows)
        total += row.size();
    std::vector<int32_t> out;
    try {
        out.reserve(total);
        for (const std::vector<int32_t>& row : rows)
            out.insert(out.end(), row.begin(), row.end());
        out.push_back(kRunListEnd);
    } catch (const std::bad_alloc&) {
        return kRunOutOfMemory;
    }
    // The caller's list changes here and nowhere earlier, which is what leaves it intact when a
    // step fails.
    list.swap(out);
    return 0;
}

// Adding 1 to both values moves from pairs that exclude their first value to runs that exclude
// their last: (4, 9) covers pixels 5 to 9 and becomes (5, 10). A row without pairs still gets its
// separator, so separators and rows agree in number, which replaceScanlineRuns checks on the way
// back.
int32_t runListOfScanlines(const ScanlineList* list, std::vector<int32_t>& out) {
    try {
        out.clear();
        for (int32_t r = 0; r < list->sclnanz; ++r) {
            for (const int32_t* v = list->isc + list->isczei[r];
                 *v != SC_ROW_END && *v != SC_DATA_END; v += 2) {
                out.push_back(v[0] + 1);
                out.push_back(v[1] + 1);
            }
            out.push_back(kRunSeparator);
        }
        out.push_back(kRunListEnd);
    } catch (const std::bad_alloc&) {
        return kRunOutOfMemory;
    }
    return 0;
}

// The inverse of runListOfScanlines: run values go down by 1, separators become row ends. The runs
// 5 10 separator separator terminator give the values 4 9 row-end row-end data-end and the row
// starts 0, 3, 4.
int32_t replaceScanlineRuns(ScanlineList* list, const std::vector<int32_t>& runs) {
    // One value per run value and separator, the terminator, and the framing's spare room.
    const size_t count = runs.empty() ? 0 : runs.size() - 1;
    // Checked before anything is allocated, since the row starts are sized by sclnanz and the
    // header is kept as it is.
    if (std::count(runs.begin(), runs.end(), kRunSeparator) != list->sclnanz)
        return kRunListMismatch;
    // Allocated with malloc because the list's arrays are released with free, here and on the next
    // replacement.
    auto* values = static_cast<int32_t*>(std::malloc((count + 1) * 4 + 20));
    auto* starts = static_cast<int32_t*>(std::malloc((size_t(list->sclnanz) + 1) * 4 + 20));
    if (!values || !starts) {
        std::free(values);
        std::free(starts);
        return kRunOutOfMemory;
    }
    int32_t row = 0;
    starts[0] = 0;
    for (size_t i = 0; i < count; ++i) {
        const int32_t v = runs[i];
        values[i] = v == kRunSeparator ? SC_ROW_END : v - 1;
        // A row starts right after the separator of the row before. The last separator sets the
        // extra entry starts[sclnanz], which is the index of the data end.
        if (v == kRunSeparator && row < list->sclnanz)
            starts[++row] = int32_t(i + 1);
    }
    values[count] = SC_DATA_END;
    // The old arrays go only after both new ones are filled, so a failed call leaves the list
    // usable. In a list fresh from calloc they are null, which free accepts.
    std::free(list->isc);
    std::free(list->isczei);
    list->isc = values;
    list->isczei = starts;
    list->isclen = int32_t(count);
    return 0;
}

// The thinning works on a separate run list, so the tracer's list keeps its old rows if any step
// fails.
int32_t thinScanlineList(ScanlineList* list, int32_t passLimit, int32_t& passes) {
    passes = 0;
    std::vector<int32_t> runs;
    if (int32_t rc = runListOfScanlines(list, runs))
        return rc;
    if (int32_t rc = thinRunList(runs, passLimit, passes))
        return rc;
    return replaceScanlineRuns(list, runs);
}

// The result is split by the mask itself: a mask pixel goes to `thick` if the grown-back squares
// cover it, and otherwise to the part that is thinned.
int32_t separateThickParts(const std::vector<int32_t>& mask, int32_t radius,
                           std::vector<int32_t>& lines, std::vector<int32_t>& thick) {
    std::vector<const int32_t*> maskLines;
    if (int32_t rc = scanlinesOf(mask, maskLines))
        return rc;
    const size_t count = maskLines.size();
    // Erosion by the square of side 2 radius + 1: each scanline's runs narrowed by the radius,
    // then intersected over the scanlines within the radius (none beyond the list's ends).
    RunBuffer narrowed;
    for (const int32_t* line : maskLines)
        if (int32_t rc = appendScanline(narrowed, line, radius))
            return rc;
    std::vector<int32_t> narrowList;
    std::vector<const int32_t*> narrowLines;
    if (int32_t rc = takeLines(narrowed, narrowList, narrowLines))
        return rc;
    RunBuffer eroded;
    std::vector<int32_t> acc;
    for (size_t k = 0; k < count; ++k) {
        // Near the first and last scanline the square would reach outside the list, so nothing
        // survives there. With 10 scanlines and radius 2, scanlines 2 to 7 can keep pixels.
        const bool inside = k >= size_t(radius) && k + size_t(radius) < count;
        // A lone separator is an empty scanline; it is what gets written when k is not inside.
        acc.assign(1, kRunSeparator);
        if (inside) {
            const int32_t* first = narrowLines[k - size_t(radius)];
            const int32_t* end = first;
            while (*end != kRunSeparator)
                ++end;
            // The separator is copied as well, because the intersection needs a terminated
            // scanline.
            acc.assign(first, end + 1);
            // Starts one past the first scanline, which acc already holds, and takes in the other
            // 2 radius scanlines of the square one after another.
            for (size_t j = k - size_t(radius) + 1; j <= k + size_t(radius); ++j) {
                RunBuffer both;
                if (int32_t rc = intersectScanline(acc.data(), narrowLines[j], both))
                    return rc;
                acc.assign(both.values.begin(), both.values.begin() + std::ptrdiff_t(both.write));
            }
        }
        if (int32_t rc = appendScanline(eroded, acc.data(), 0))
            return rc;
    }
    std::vector<int32_t> erodedList;
    std::vector<const int32_t*> erodedLines;
    if (int32_t rc = takeLines(eroded, erodedList, erodedLines))
        return rc;
    // Grown back by the same square and clipped to the mask: the parts a square fits in.
    std::vector<int32_t> grownList;
    std::vector<const int32_t*> grownLines;
    if (int32_t rc = dilateList(erodedLines, radius, grownList, grownLines))
        return rc;
    // Intersection and difference use the same two scanlines, so together they give back the mask
    // without overlap.
    RunBuffer parts, rest;
    for (size_t k = 0; k < count; ++k) {
        if (int32_t rc = intersectScanline(maskLines[k], grownLines[k], parts))
            return rc;
        if (int32_t rc = subtractScanline(maskLines[k], grownLines[k], rest))
            return rc;
    }
    if (int32_t rc = takeList(parts, thick))
        return rc;
    if (int32_t rc = takeList(rest, lines))
        return rc;
    // What the square does not fit in is thinned to lines one pixel wide.
    int32_t passes = 0;
    // 1000 is a ceiling; thinning ends earlier, as soon as a pass moves no end.
    return thinRunList(lines, 1000, passes);
}

// Works in the opposite order to separateThickParts: the mask is thinned first, and the number of
// passes it took sets how far the remaining thick runs are grown back.
int32_t separateBars(const std::vector<int32_t>& mask, int32_t passLimit,
                     std::vector<int32_t>& lines, std::vector<int32_t>& thick, int32_t& passes) {
    passes = 0;
    // The mask itself is needed again at the end for clipping, so a copy is thinned.
    std::vector<int32_t> thinned = mask;
    if (int32_t rc = thinRunList(thinned, passLimit, passes))
        return rc;
    // Strokes up to about twice the passes wide are lines now; what is still thicker comes out
    // as runs with both ends on an edge. extractBars marks those it takes in place, reading the
    // scanline before by size.
    std::vector<int32_t*> rows;
    // These pointers are writable because extractBars changes run values inside `thinned`. That
    // vector must keep its size until `rest` has been collected.
    try {
        for (int32_t* p = thinned.empty() ? nullptr : thinned.data(); p;
             p = const_cast<int32_t*>(nextScanline(p)))
            rows.push_back(p);
    } catch (const std::bad_alloc&) {
        return kRunOutOfMemory;
    }
    RunBuffer bars;
    for (size_t k = 0; k < rows.size(); ++k) {
        const int32_t* previous = k > 0 ? rows[k - 1] : nullptr;
        const int32_t* next = k + 1 < rows.size() ? rows[k + 1] : nullptr;
        if (int32_t rc = extractBars(previous, rows[k], next, bars))
            return rc;
    }
    RunBuffer rest;
    for (int32_t* row : rows) {
        // A start that is no longer positive marks a run that extractBars took, so what is
        // collected here is the lines without the bars. Each row still closes its scanline, which
        // keeps the row numbers in step with the mask.
        for (const int32_t* p = row; *p != kRunSeparator && *p != kRunListEnd; p += 2)
            if (p[0] > 0)
                if (int32_t rc = appendRun(rest, p[0], p[1]))
                    return rc;
        if (int32_t rc = endScanline(rest))
            return rc;
    }
    std::vector<int32_t> barList, restList;
    std::vector<const int32_t*> barLines, restLines, maskLines;
    if (int32_t rc = takeLines(bars, barList, barLines))
        return rc;
    if (int32_t rc = takeLines(rest, restList, restLines))
        return rc;
    if (int32_t rc = scanlinesOf(mask, maskLines))
        return rc;
    // The thinning took up to `passes` pixels off every side; growing by twice that and
    // clipping to the mask gives the thick parts back with their corners.
    const int32_t limit = 2 * passes;
    std::vector<int32_t> grownList;
    std::vector<const int32_t*> grownLines;
    if (int32_t rc = dilateList(barLines, limit, grownList, grownLines))
        return rc;
    RunBuffer parts;
    for (size_t k = 0; k < maskLines.size(); ++k)
        if (int32_t rc = intersectScanline(maskLines[k], grownLines[k], parts))
            return rc;
    // These point into the caller's `thick`, so it must not be altered before the strokes are
    // done.
    std::vector<const int32_t*> thickLines;
    if (int32_t rc = takeLines(parts, thick, thickLines))
        return rc;
    // The lines that run on inside a thick part end at its edge.
    RunBuffer strokes;
    // The whole set of thick scanlines and the row number are handed over, not just the
    // neighbours.
    for (size_t k = 0; k < restLines.size(); ++k)
        if (int32_t rc = removeThickParts(restLines[k], thickLines, int32_t(k), limit, strokes))
            return rc;
    return takeList(strokes, lines);
}

namespace {

// A new list with the header and scanlines of `list` holding `strokes`, while `list` takes
// `thick`.
int32_t splitScanlineList(ScanlineList* list, const std::vector<int32_t>& strokes,
                          const std::vector<int32_t>& thick, ScanlineList** lines) {
    // Zeroed memory leaves both array pointers null, as replaceScanlineRuns frees whatever is
    // there before it stores new arrays.
    auto* out = static_cast<ScanlineList*>(std::calloc(1, sizeof(ScanlineList)));
    if (!out)
        return kRunOutOfMemory;
    out->dickte = list->dickte;
    out->vorbreite = list->vorbreite;
    out->breite = list->breite;
    out->nachbreite = list->nachbreite;
    out->xmin = list->xmin;
    out->xmax = list->xmax;
    out->ymin = list->ymin;
    out->ymax = list->ymax;
    // Must be set before the strokes are stored, because the number of scanlines is checked
    // against it.
    out->sclnanz = list->sclnanz;
    out->rowLength = list->rowLength;
    // The new list is filled first and the caller's list last. Whichever of the two fails, the
    // caller's list still has its old rows, and the new list can simply be released.
    int32_t rc = replaceScanlineRuns(out, strokes);
    if (rc == 0)
        rc = replaceScanlineRuns(list, thick);
    if (rc) {
        freeScanlineList(out);
        return rc;
    }
    *lines = out;
    return 0;
}

} // namespace

// *lines is cleared first and set only on success, so after an error there is nothing for the
// caller to release.
int32_t separateScanlineList(ScanlineList* list, int32_t radius, ScanlineList** lines) {
    *lines = nullptr;
    std::vector<int32_t> mask, strokes, thick;
    if (int32_t rc = runListOfScanlines(list, mask))
        return rc;
    if (int32_t rc = separateThickParts(mask, radius, strokes, thick))
        return rc;
    return splitScanlineList(list, strokes, thick, lines);
}

// The number of passes matters inside separateBars alone, for the growing, and is not handed on.
int32_t separateBarScanlineList(ScanlineList* list, int32_t passLimit, ScanlineList** lines) {
    *lines = nullptr;
    std::vector<int32_t> mask, strokes, thick;
    if (int32_t rc = runListOfScanlines(list, mask))
        return rc;
    int32_t passes = 0;
    if (int32_t rc = separateBars(mask, passLimit, strokes, thick, passes))
        return rc;
    return splitScanlineList(list, strokes, thick, lines);
}
