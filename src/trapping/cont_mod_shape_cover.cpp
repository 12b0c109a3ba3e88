// The cover test of the search for what of a layer shows near another (a grid over the area near
// the partner, drawn by the cuts' boxes), and the cutting of the layer's shape.
#include "trapping/cont_mod_shape_cover.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "geometry/thread_scratch.h"
#include "graphics/clear_of_shape.h"
#include "trapping/layer.h"
#include "trapping/layer_util.h"

ObjRef<ObjGraphic> combineVisibleOperands(ObjRef<ObjGraphic> result,
                                          const std::vector<ObjGraphic*>& operands,
                                          const std::vector<ObjGraphic::Combine>& operations) {
    for (size_t i = 0; i < operands.size() && result; ++i) {
        ObjGraphic* out = nullptr;
        if (result->booleanOp(*operands[i], operations[i], &out) != 0 || !out ||
            out->itemCount() == 0) {
            Object::Release(out);
            return ObjRef<ObjGraphic>();
        }
        out->updateBounds();
        result = ObjRef<ObjGraphic>::adopt(out);
    }
    return result;
}

namespace {

// The grid lines of one axis made without a sort and without halving searches: lines holds the
// area's two sides and then the boxes' sides strictly between them; it is left sorted without
// repeats, and at gives each inner side's place among the lines. A side's place is the count of
// the others less than it, and equal sides share one: each such count is a pass of comparisons
// without branches, where a sort and the searches for the boxes' sides mispredicted most of
// theirs (the sides come in no order, and repeat where fills line up).
struct RankedLines {
    std::vector<uint32_t> less, before, at;
    std::vector<double> sorted, unique;
    // Beyond this many inner sides the passes grow past what the sort costs.
    static constexpr size_t kMost = 96;

    void rank(std::vector<double>& lines) {
        const size_t m = lines.size() - 2;
        const double* const in = lines.data() + 2;
        less.resize(m);
        size_t i = 0;
#if defined(__SSE2__)
        // Four sides a pass, each pair of the others read once for the four.
        for (; i + 4 <= m; i += 4) {
            const __m128d x0 = _mm_set1_pd(in[i]), x1 = _mm_set1_pd(in[i + 1]),
                          x2 = _mm_set1_pd(in[i + 2]), x3 = _mm_set1_pd(in[i + 3]);
            __m128i c0 = _mm_setzero_si128(), c1 = c0, c2 = c0, c3 = c0;
            size_t j = 0;
            for (; j + 2 <= m; j += 2) {
                const __m128d v = _mm_loadu_pd(in + j);
                c0 = _mm_sub_epi64(c0, _mm_castpd_si128(_mm_cmplt_pd(v, x0)));
                c1 = _mm_sub_epi64(c1, _mm_castpd_si128(_mm_cmplt_pd(v, x1)));
                c2 = _mm_sub_epi64(c2, _mm_castpd_si128(_mm_cmplt_pd(v, x2)));
                c3 = _mm_sub_epi64(c3, _mm_castpd_si128(_mm_cmplt_pd(v, x3)));
            }
            // Each count's two lanes added: (c0, c1) and (c2, c3) in one step each.
            const __m128i s01 = _mm_add_epi64(_mm_unpacklo_epi64(c0, c1), _mm_unpackhi_epi64(c0, c1));
            const __m128i s23 = _mm_add_epi64(_mm_unpacklo_epi64(c2, c3), _mm_unpackhi_epi64(c2, c3));
            uint32_t n[4] = {uint32_t(_mm_cvtsi128_si32(s01)),
                             uint32_t(_mm_cvtsi128_si32(_mm_unpackhi_epi64(s01, s01))),
                             uint32_t(_mm_cvtsi128_si32(s23)),
                             uint32_t(_mm_cvtsi128_si32(_mm_unpackhi_epi64(s23, s23)))};
            for (; j < m; ++j)
                for (size_t k = 0; k < 4; ++k)
                    n[k] += uint32_t(in[j] < in[i + k]);
            for (size_t k = 0; k < 4; ++k)
                less[i + k] = n[k];
        }
#endif
        for (; i < m; ++i) {
            size_t j = 0;
            uint32_t n = 0;
#if defined(__SSE2__)
            const __m128d x = _mm_set1_pd(in[i]);
            __m128i counted = _mm_setzero_si128();
            for (; j + 2 <= m; j += 2)
                counted = _mm_sub_epi64(
                    counted, _mm_castpd_si128(_mm_cmplt_pd(_mm_loadu_pd(in + j), x)));
            n = uint32_t(_mm_cvtsi128_si32(counted)) +
                uint32_t(_mm_cvtsi128_si32(_mm_unpackhi_epi64(counted, counted)));
#endif
            for (; j < m; ++j)
                n += uint32_t(in[j] < in[i]);
            less[i] = n;
        }
        // The sides by their counts: equal sides land on one slot, and the slots between
        // stay empty.
        sorted.resize(m);
        before.assign(m, 0);
        for (size_t i = 0; i < m; ++i) {
            sorted[less[i]] = in[i];
            before[less[i]] = 1;
        }
        // The filled slots in order; an empty slot's line is written over by the next one.
        unique.resize(m + 2);
        unique[0] = lines[0];
        uint32_t kept = 0;
        for (size_t p = 0; p < m; ++p) {
            const uint32_t filled = before[p];
            before[p] = kept;
            unique[1 + kept] = sorted[p];
            kept += filled;
        }
        unique[1 + kept] = lines[1];
        unique.resize(kept + 2);
        at.resize(m);
        for (size_t i = 0; i < m; ++i)
            at[i] = 1 + before[less[i]];
        lines.swap(unique);
    }
};

// The cut's containsRect(r, 0), from the answers kept (when given) or asked and kept. A leaf's
// answers stay small: past kKept of them no more are kept.
bool cutHolds(ObjGraphic& cut, const ObjRect& r,
              std::vector<TrapInfo::OverWalk::HoldAnswer>* kept) {
    constexpr size_t kKept = 128;
    if (!kept)
        return cut.containsRect(r, 0);
    const double key[4] = {r.x0, r.y0, r.x1, r.y1};
    for (const TrapInfo::OverWalk::HoldAnswer& a : *kept)
        if (a.cut.get() == &cut && std::memcmp(a.r, key, sizeof key) == 0)
            return a.holds;
    const bool holds = cut.containsRect(r, 0);
    if (kept->size() < kKept) {
        cut.Retain();
        kept->push_back({ObjRef<ObjMask>::adopt(&cut), {key[0], key[1], key[2], key[3]}, holds});
    }
    return holds;
}

// The working lists of one cover test. Asked for most pairs of a crowded page: the lists are
// the thread's own, kept.
struct CoverScratch {
    std::vector<ObjRect> boxes;
    std::vector<ObjGraphic*> others;
    std::vector<const CutBox*> otherBoxes;
    std::vector<double> xs, ys;
    // Where each box's sides stand in xs and ys (x0, x1, y0, y1), or -1 for a side
    // outside the area.
    std::vector<std::array<int32_t, 4>> sides;
    RankedLines xRanks, yRanks;
    std::vector<uint64_t> inBox;
};

// A box inside a curved cut, about its middle, stands for it on the grid: kept in its layer's
// record for the cut's bounds b; empty when none of the tried sizes lies inside.
const ObjRect& innerBoxOf(ObjGraphic& c, const ObjRect& b, TrapInfo& ti) {
    if (!ti.innerKnown || !ti.innerOf.EqualsWithin(b, 0)) {
        const double cx = (b.x0 + b.x1) / 2, cy = (b.y0 + b.y1) / 2;
        const double hx = (b.x1 - b.x0) / 2, hy = (b.y1 - b.y0) / 2;
        ti.innerBox = ObjRect();
        for (double t : {0.9, 0.75, 0.6, 0.45}) {
            const ObjRect r(cx - t * hx, cy - t * hy, cx + t * hx, cy + t * hy);
            if (c.containsRect(r, 0)) {
                ti.innerBox = r;
                break;
            }
        }
        ti.innerOf = b;
        ti.innerKnown = true;
    }
    return ti.innerBox;
}

// The grid's lines: the area's sides and those of the cuts' boxes (a curved cut's inner box)
// that lie within it, unsorted; false when a cut has no bounds.
bool gatherCutLines(const ObjRect& area, const std::vector<ObjGraphic*>& cuts,
                    const std::vector<CutBox>& cutBoxes, const std::vector<Layer*>& cutLayers,
                    CoverScratch& scratch) {
    std::vector<double>& xs = scratch.xs;
    std::vector<double>& ys = scratch.ys;
    scratch.boxes.clear();
    scratch.sides.clear();
    scratch.others.clear();
    scratch.otherBoxes.clear();
    // Room for every side at once: a side is written in place and kept by moving the count on
    // when it lies within the area, without a branch on it (the sides fall either way by turns).
    xs.resize(2 + 2 * cuts.size());
    ys.resize(2 + 2 * cuts.size());
    xs[0] = area.x0, xs[1] = area.x1;
    ys[0] = area.y0, ys[1] = area.y1;
    size_t xCount = 2, yCount = 2;
    auto place = [](double v, double low, double high, double* lines, size_t& count) {
        lines[count] = v;
        const bool inside = (v > low) & (v < high);
        const int32_t at = inside ? int32_t(count) : -1;
        count += size_t(inside);
        return at;
    };
    for (size_t n = 0; n < cuts.size(); ++n) {
        ObjGraphic* c = cuts[n];
        if (!c->bounds())
            c->updateBounds();
        if (!c->bounds())
            return false;
        const ObjRect b = *c->bounds();
        if (!(b.x1 > area.x0 && b.x0 < area.x1 && b.y1 > area.y0 && b.y0 < area.y1))
            continue;
        ObjRect inner = b;
        if (!cutBoxes[n].rectangle) {
            scratch.others.push_back(c);
            scratch.otherBoxes.push_back(&cutBoxes[n]);
            inner = innerBoxOf(*c, b, *cutLayers[n]->trapInfo());
            if (!(inner.x1 > inner.x0))
                continue;
        }
        scratch.boxes.push_back(inner);
        const ObjRect& e = inner;
        scratch.sides.push_back({place(e.x0, area.x0, area.x1, xs.data(), xCount),
                                 place(e.x1, area.x0, area.x1, xs.data(), xCount),
                                 place(e.y0, area.y0, area.y1, ys.data(), yCount),
                                 place(e.y1, area.y0, area.y1, ys.data(), yCount)});
    }
    xs.resize(xCount);
    ys.resize(yCount);
    return true;
}

// Whether a rectangular cut (or a curved one's inner box) holds the cell.
bool heldByBox(const CoverScratch& scratch, const ObjRect& cell) {
    for (const ObjRect& b : scratch.boxes)
        if (b.x0 <= cell.x0 && cell.x1 <= b.x1 && b.y0 <= cell.y0 && cell.y1 <= b.y1)
            return true;
    return false;
}

// Whether a curved cut's box holds the cell, so that its outline may.
bool mayBeHeld(const CoverScratch& scratch, const ObjRect& cell) {
    for (const CutBox* b : scratch.otherBoxes)
        if (b->mayContain(cell, 0))
            return true;
    return false;
}

bool heldByOutline(const CoverScratch& scratch, const ObjRect& cell,
                   std::vector<TrapInfo::OverWalk::HoldAnswer>* kept) {
    for (size_t k = 0; k < scratch.others.size(); ++k)
        if (scratch.otherBoxes[k]->mayContain(cell, 0) && cutHolds(*scratch.others[k], cell, kept))
            return true;
    return false;
}

uint64_t bitsFrom(size_t n) {
    return n >= 64 ? ~uint64_t(0) : (uint64_t(1) << n) - 1;
}

// The lines before a box's sides (what lower_bound and upper_bound give on the sorted
// lines), by halving without branches: a search whose every step is a guess cost more
// than the rest of the grid.
std::pair<size_t, size_t> spanOf(const std::vector<double>& lines, double from, double to) {
    const double* const start = lines.data();
    const double* a = start;
    const double* b = start;
    for (size_t n = lines.size(); n > 1;) {
        const size_t half = n / 2;
        a = a[half] < from ? a + half : a;
        b = !(to < b[half]) ? b + half : b;
        n -= half;
    }
    const size_t first = size_t(a - start) + size_t(*a < from);
    const size_t end = size_t(b - start) + size_t(!(to < *b));
    return std::make_pair(first, end > first ? end - 1 : first);
}

// The same places from the ranks: a side within the area is a line, and one outside lies
// before the first line or after the last (a side on the area's own side is that line).
std::pair<size_t, size_t> spanOfRanks(const RankedLines& r, const std::vector<double>& lines,
                                      int32_t fromAt, int32_t toAt, double from, double to) {
    const size_t last = lines.size() - 1;
    const size_t first = fromAt >= 0          ? r.at[size_t(fromAt - 2)]
                         : !(from > lines[0])  ? 0
                         : from == lines[last] ? last
                                               : last + 1;
    const size_t end = toAt >= 0        ? r.at[size_t(toAt - 2)] + 1
                       : to < lines[0]  ? 0
                       : to == lines[0] ? 1
                                        : last + 1;
    return std::make_pair(first, end > first ? end - 1 : first);
}

// The cells each box holds are a run of columns and rows of the grid: those whose lines lie
// within the box. Marked box by box, not looked for cell by cell among all the boxes: a
// column is a row of bits (one word for up to 64 rows), and a box marks its run of rows in
// each of its columns at once.
void markBoxCells(CoverScratch& scratch, bool ranked, size_t columns, size_t words) {
    const std::vector<double>& xs = scratch.xs;
    const std::vector<double>& ys = scratch.ys;
    std::vector<uint64_t>& inBox = scratch.inBox;
    inBox.assign(columns * words, 0);
    for (size_t n = 0; n < scratch.boxes.size(); ++n) {
        const ObjRect& b = scratch.boxes[n];
        const std::array<int32_t, 4>& at = scratch.sides[n];
        const auto [i0, i1] = ranked ? spanOfRanks(scratch.xRanks, xs, at[0], at[1], b.x0, b.x1)
                                     : spanOf(xs, b.x0, b.x1);
        const auto [j0, j1] = ranked ? spanOfRanks(scratch.yRanks, ys, at[2], at[3], b.y0, b.y1)
                                     : spanOf(ys, b.y0, b.y1);
        if (j1 <= j0)
            continue;
        for (size_t w = j0 / 64; w * 64 < j1; ++w) {
            // The box's rows within this word.
            const size_t from = std::max(j0, w * 64) - w * 64;
            const size_t to = std::min(j1, w * 64 + 64) - w * 64;
            const uint64_t run = bitsFrom(to) & ~bitsFrom(from);
            for (size_t i = i0; i < i1; ++i)
                inBox[i * words + w] |= run;
        }
    }
}

// Visits the cells no box holds (the clear bits, column by column, row by row) until visit
// answers false; false then.
template <typename Visit>
bool eachOpenCell(const CoverScratch& scratch, size_t columns, size_t rows, size_t words,
                  Visit&& visit) {
    const std::vector<uint64_t>& inBox = scratch.inBox;
    for (size_t i = 0; i < columns; ++i)
        for (size_t w = 0; w < words; ++w) {
            uint64_t open = ~inBox[i * words + w] & bitsFrom(rows - w * 64);
            while (open) {
                const size_t j = w * 64 + size_t(__builtin_ctzll(open));
                open &= open - 1;
                if (!visit(i, j))
                    return false;
            }
        }
    return true;
}

} // namespace

bool cutsCover(const ObjRect& area, const std::vector<ObjGraphic*>& cuts,
               const std::vector<CutBox>& cutBoxes, const std::vector<Layer*>& cutLayers,
               std::vector<TrapInfo::OverWalk::HoldAnswer>* kept, ObjGraphic* shape) {
    if (cuts.empty() || !(area.x1 > area.x0) || !(area.y1 > area.y0))
        return false;
    // Reached once: the plug-in is a module loaded at run time, where each access to thread
    // storage is a call into the loader, which the compiler repeated in every loop below.
    thread_local CoverScratch scratchOfThread;
    CoverScratch& scratch = *threadLocalAddress(scratchOfThread);
    if (!gatherCutLines(area, cuts, cutBoxes, cutLayers, scratch))
        return false;
    std::vector<double>& xs = scratch.xs;
    std::vector<double>& ys = scratch.ys;
    // The cells at the area's four corners first, still without the grid: most areas near a
    // pair are left open at one of them, and then no grid need be made. The answer is the same
    // whichever cell is asked first (each cell's question is the same), so the questions that
    // the boxes answer go before any outline is asked: the cell at the lower left corner, at
    // the upper right (an area covered at one corner is most often left open at the other),
    // at the upper left and at the lower right.
    const double cx1 = *std::min_element(xs.begin() + 1, xs.end());
    const double cy1 = *std::min_element(ys.begin() + 1, ys.end());
    double cx0 = xs[0], cy0 = ys[0];
    for (size_t k = 2; k < xs.size(); ++k)
        cx0 = std::max(cx0, xs[k]);
    for (size_t k = 2; k < ys.size(); ++k)
        cy0 = std::max(cy0, ys[k]);
    const ObjRect corners[4] = {
        rectOf(area.x0, area.y0, cx1, cy1), rectOf(cx0, cy0, area.x1, area.y1),
        rectOf(area.x0, cy0, cx1, area.y1), rectOf(cx0, area.y0, area.x1, cy1)};
    // A cell that no cut holds leaves nothing either where the shape stays clear of it (the
    // kernel's results keep to the shape within its rounding, well inside the margin).
    auto clearOfShape = [shape](const ObjRect& cell) {
        constexpr double kMargin = 2.5;
        return shape && ClearOfShape(cell, kMargin).of(*shape);
    };
    bool cornerByBox[4], cornerClear[4];
    for (int q = 0; q < 4; ++q) {
        cornerByBox[q] = heldByBox(scratch, corners[q]);
        cornerClear[q] = false;
        if (!cornerByBox[q] && !mayBeHeld(scratch, corners[q])) {
            if (!clearOfShape(corners[q]))
                return false;
            cornerClear[q] = true;
        }
    }
    const bool ranked = xs.size() - 2 <= RankedLines::kMost && ys.size() - 2 <= RankedLines::kMost;
    if (ranked) {
        scratch.xRanks.rank(xs);
        scratch.yRanks.rank(ys);
    } else {
        std::sort(xs.begin(), xs.end());
        xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
        std::sort(ys.begin(), ys.end());
        ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
    }
    const size_t columns = xs.size() - 1, rows = ys.size() - 1;
    const size_t words = (rows + 63) / 64;
    markBoxCells(scratch, ranked, columns, words);
    // Most cells lie in a box. Each open one must lie in a curved cut's outline: first whether
    // some such cut's box holds every one (most areas left open are told here, without an
    // outline), then the outlines of the corner cells the boxes left, then those of the other
    // open cells.
    // A cell no curved cut's box holds must lie clear of the shape; the second pass takes
    // those as found.
    if (!eachOpenCell(scratch, columns, rows, words, [&](size_t i, size_t j) {
            const ObjRect cell = rectOf(xs[i], ys[j], xs[i + 1], ys[j + 1]);
            return mayBeHeld(scratch, cell) || clearOfShape(cell);
        }))
        return false;
    for (int q = 0; q < 4; ++q)
        if (!cornerByBox[q] && !cornerClear[q] && !heldByOutline(scratch, corners[q], kept) &&
            !clearOfShape(corners[q]))
            return false;
    return eachOpenCell(scratch, columns, rows, words, [&](size_t i, size_t j) {
        if ((i == 0 || i + 1 == columns) && (j == 0 || j + 1 == rows))
            return true;
        const ObjRect cell = rectOf(xs[i], ys[j], xs[i + 1], ys[j + 1]);
        return !mayBeHeld(scratch, cell) || heldByOutline(scratch, cell, kept) ||
               clearOfShape(cell);
    });
}

