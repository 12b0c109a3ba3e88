/*
 * Keeps two-level masks as run lists and builds, copies, prints and combines them. A row is a
 * series of start and end values closed by SC_ROW_END; a value is the column minus xmin plus 1,
 * the end lying one past the last covered pixel, and isczei holds where each row starts in isc. In
 * the fixed layout (breite 1) rows sit at a constant stride; in the packed one they follow each
 * other, so they must be written from ymin upwards without gaps. Rows come from coordinate pairs
 * or bitmaps, and combineSC merges two lists through the row operators. A failed growth leaves isc
 * null, which later calls test.
 */
#include "graphics/scanline_list.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Every value array carries 20 spare bytes beyond its content.
int32_t* allocValues(int64_t values) {
    // The limit keeps the later int32_t indices and byte counts in range. The spare bytes matter:
    // growSC asks for exactly the capacity, and the SC_DATA_END of a full list then lands one
    // value beyond it.
    if (values < 0 || values > (int64_t(1) << 29))
        return nullptr;
    return static_cast<int32_t*>(std::malloc(size_t(values) * 4 + 20));
}

int32_t* allocIndex(int64_t entries) {
    if (entries < 0 || entries > (int64_t(1) << 29))
        return nullptr;
    return static_cast<int32_t*>(std::malloc(size_t(entries) * 4 + 20));
}

// Stands in for rows a list does not have, so the row operators can read it like a stored empty
// row.
const int32_t emptyRow[1] = {SC_ROW_END};

} // namespace

void freeScanShapes(ScanShapeList* list) {
    if (!list)
        return;
    for (int32_t i = 0; i < list->count; ++i)
        std::free(list->shapes[i].vertices);
    std::free(list->shapes);
    std::free(list);
}

// Builds a list whose rows are all empty. An empty y range or a perRow below 1 ends in the same
// error path as lack of memory, and *out is then left as it was, so callers set it to null
// beforehand.
void createSC(ScanlineList** out, int32_t xmin, int32_t ymin, int32_t xmax, int32_t ymax,
              int32_t perRow, ScanRows layout) {
    const bool packed = layout == ScanRows::Packed;
    const int64_t rows = int64_t(ymax) - ymin + 1;
    auto* sc = static_cast<ScanlineList*>(std::calloc(1, sizeof(ScanlineList)));
    if (sc && rows > 0 && perRow > 0) {
        sc->xmin = xmin;
        sc->xmax = xmax;
        sc->ymin = ymin;
        sc->ymax = ymax;
        sc->sclnanz = int32_t(rows);
        sc->breite = packed ? 0 : 1;
        const int64_t room = rows * perRow;
        if (room <= (int64_t(1) << 29)) {
            // dickte and isclen change meaning with the layout. Packed: dickte is the capacity of
            // the whole array and isclen the number of values written so far. Fixed: dickte is the
            // stride of one row and isclen the size of all rows together.
            sc->dickte = packed ? int32_t(room) : perRow;
            sc->isclen = packed ? 0 : int32_t(room);
            sc->isc = allocValues(room + 1);
            sc->isczei = allocIndex(rows + 1);
        }
    }
    if (!sc || !sc->isc || !sc->isczei) {
        std::printf("FATAL ERROR: createSC(), no memory for isc-format\n");
        std::printf("sclnanz = %ld,  isclen = %ld,  dickte = %ld\n", long(rows),
                    long(sc ? sc->isclen : 0), long(sc ? sc->dickte : 0));
        freeSC(sc);
        return;
    }
    for (int32_t r = 0; r < sc->sclnanz; ++r) {
        // With perRow 6, row 2 starts at index 12 in the fixed layout but at index 2 in the packed
        // one, where an empty row is just its mark. Writing packed rows overwrites these marks and
        // moves the index entries along.
        const int32_t at = packed ? r : r * perRow;
        sc->isc[at] = SC_ROW_END;
        sc->isczei[r] = at;
    }
    const int32_t end = packed ? sc->sclnanz : sc->sclnanz * perRow;
    sc->isc[end] = SC_DATA_END;
    sc->isczei[sc->sclnanz] = end;
    *out = sc;
}

// Deep copy of the index and of whichever value array the list has; iuebuf is not copied and stays
// null. A null list or a failure leaves *out unchanged.
void copySC(const ScanlineList* list, ScanlineList** out) {
    if (!list)
        return;
    auto* sc = static_cast<ScanlineList*>(std::calloc(1, sizeof(ScanlineList)));
    bool ok = sc != nullptr;
    if (ok) {
        *sc = *list;
        // The struct assignment also copied the source's pointers. They must be cleared before
        // anything can fail, or freeSC on the error path would free the source's arrays.
        sc->isc = nullptr;
        sc->pTransitions = nullptr;
        sc->isczei = nullptr;
        sc->iuebuf = nullptr;
        sc->isczei = allocIndex(int64_t(list->sclnanz) + 1);
        ok = sc->isczei && list->isczei;
        if (ok)
            std::memcpy(sc->isczei, list->isczei, size_t(list->sclnanz + 1) * 4);
        if (ok && list->isc) {
            // The copy takes over dickte, so a packed copy needs that full capacity for later
            // appends, and at least isclen + 1 values to hold SC_DATA_END.
            const int64_t room = std::max<int64_t>(list->breite ? list->isclen : list->dickte,
                                                   int64_t(list->isclen) + 1);
            sc->isc = allocValues(room);
            ok = sc->isc != nullptr;
            if (ok)
                std::memcpy(sc->isc, list->isc, size_t(list->isclen + 1) * 4);
        } else if (ok && list->pTransitions) {
            const size_t bytes = size_t(list->isclen + 1) * sizeof(ScanTransition) + 40;
            sc->pTransitions = static_cast<ScanTransition*>(std::malloc(bytes));
            ok = sc->pTransitions != nullptr;
            if (ok)
                std::memcpy(sc->pTransitions, list->pTransitions,
                            size_t(list->isclen + 1) * sizeof(ScanTransition));
        }
    }
    if (!ok) {
        std::printf("FATAL ERROR: copySC(), no memory for isc-format\n");
        std::printf("sclnanz = %ld,  isclen = %ld\n", long(list->sclnanz), long(list->isclen));
        freeSC(sc);
        return;
    }
    *out = sc;
}

// Swaps the roles of the two axes in the header fields without touching the runs. Rows 10 to 19
// with columns 5 to 50 become xmin 0, xmax 10, ymin 5, ymax 51, vorbreite 10, breite 10 and dickte
// 20. From then on breite and dickte no longer tell layout and capacity, so the row writers and
// growSC must not be used on the list.
void convertSC(ScanlineList* list) {
    // Saved first, since the assignments below overwrite the fields they are computed from.
    const int32_t oldXmin = list->xmin, oldXmax = list->xmax;
    const int32_t oldYmin = list->ymin, oldYmax = list->ymax;
    list->vorbreite = oldYmin;
    list->dickte = oldYmax + 1;
    list->breite = oldYmax - oldYmin + 1;
    list->nachbreite = 0;
    list->xmin = 0;
    list->xmax = oldYmax - oldYmin + 1;
    list->ymin = oldXmin;
    list->ymax = oldXmax + 1;
    std::free(list->iuebuf);
    list->iuebuf = allocIndex(list->sclnanz);
    if (!list->iuebuf) {
        std::printf("FATAL ERROR: convertSC(), no memory for iuebuf\n");
        std::printf("sclnanz = %ld\n", long(list->sclnanz));
    }
}

// Also takes the partly built lists of createSC and copySC, whose unset pointers are null, which
// free ignores.
void freeSC(ScanlineList* list) {
    if (!list)
        return;
    std::free(list->isc);
    std::free(list->isczei);
    std::free(list->iuebuf);
    std::free(list->pTransitions);
    std::free(list);
}

// capacity counts the whole array of a packed list but one row of a fixed one. When it is not
// positive or memory runs out, the old array is freed too and isc becomes null, so callers must
// test isc afterwards and fetch pointers into it again.
void growSC(ScanlineList* list, int32_t capacity) {
    const bool fixed = list->breite == 1;
    const int64_t values = fixed ? int64_t(capacity) * list->sclnanz : capacity;
    int32_t* grown = capacity > 0 ? allocValues(values) : nullptr;
    if (!grown) {
        std::free(list->isc);
        list->isc = nullptr;
        list->dickte = 0;
        std::printf("FATAL ERROR: no memory for run-length-format: %ld Bytes\n",
                    long(values * 4 + 20));
        return;
    }
    if (!fixed) {
        // One value more than dickte is copied because SC_DATA_END of a full list stands at index
        // dickte.
        std::memcpy(grown, list->isc, size_t(std::min<int64_t>(list->dickte + 1, values)) * 4);
        std::free(list->isc);
        list->isc = grown;
        list->dickte = capacity;
        return;
    }
    // Fixed layout: every row moves to its place at the new stride.
    for (int32_t r = 0; r < list->sclnanz; ++r) {
        const int32_t* src = list->isc + list->isczei[r];
        int32_t* dst = grown + int64_t(r) * capacity;
        int32_t i = 0;
        // Stopping at capacity - 1 keeps a place for SC_ROW_END.
        while (i < capacity - 1 && src[i] != SC_ROW_END && src[i] != SC_DATA_END) {
            dst[i] = src[i];
            ++i;
        }
        dst[i] = SC_ROW_END;
        list->isczei[r] = r * capacity;
    }
    list->isczei[list->sclnanz] = list->sclnanz * capacity;
    // This index equals the number of values asked for, so the mark uses the spare bytes of
    // allocValues.
    grown[int64_t(list->sclnanz) * capacity] = SC_DATA_END;
    std::free(list->isc);
    list->isc = grown;
    list->dickte = capacity;
    list->isclen = list->sclnanz * capacity;
}

bool isEmptySC(const ScanlineList* list) {
    if (!list || !list->isc)
        return true;
    for (int32_t r = 0; r < list->sclnanz; ++r)
        if (list->isc[list->isczei[r]] != SC_ROW_END)
            return false;
    return true;
}

// For a packed list this is the average row length plus one, not a bound: 100 values in 30 rows
// give 4. Whoever sizes an array with it must still be ready to grow.
int32_t rowCapacity(const ScanlineList* list) {
    if (list->breite == 1)
        return list->dickte;
    return list->sclnanz > 0 ? list->isclen / list->sclnanz + 1 : 1;
}

// Rows outside the list, and lists without values, read as empty, which lets combineSCBoth ask
// both operands for any row of the result.
const int32_t* scanRow(const ScanlineList* list, int32_t y) {
    if (!list || !list->isc || y < list->ymin || y > list->ymax)
        return emptyRow;
    return list->isc + list->isczei[y - list->ymin];
}

void dumpSC(const ScanlineList* list) {
    if (!list)
        return; // a mask whose rows failed has no list to show
    std::printf("xmin         = %d\n", list->xmin);
    std::printf("ymin         = %d\n", list->ymin);
    std::printf("xmax         = %d\n", list->xmax);
    std::printf("ymax         = %d\n", list->ymax);
    std::printf("breite       = %d\n", list->breite);
    std::printf("vorbreite    = %d\n", list->vorbreite);
    std::printf("nachbreite   = %d\n", list->nachbreite);
    std::printf("dickte       = %d\n", list->dickte);
    std::printf("isclen       = %d\n", list->isclen);
    std::printf("sclnanz      = %d\n", list->sclnanz);
    std::printf("rowLength    = %d\n", list->rowLength);
    std::printf("isc          = %p\n", static_cast<void*>(list->isc));
    std::printf("isczei       = %p\n", static_cast<void*>(list->isczei));
    std::printf("iuebuf       = %p\n", static_cast<void*>(list->iuebuf));
    std::printf("pTransitions = %p\n", static_cast<void*>(list->pTransitions));
    if (list->isc) {
        std::printf("\n *** black&white SC ***\n");
        int32_t line = 0, seps = 0;
        std::printf("LINE %3d -> ", line);
        for (int32_t i = 0; i <= list->isclen; ++i) {
            const int32_t v = list->isc[i];
            if (v == SC_ROW_END) {
                std::printf("  SCEND");
                // A new output line begins after five rows, so the label advances by 5.
                if (++seps % 5 == 0 && i < list->isclen)
                    std::printf("\nLINE %3d -> ", ++line * 5);
            } else if (v == SC_DATA_END) {
                std::printf(" DATEND");
                break;
            } else {
                std::printf("%6d", v);
            }
        }
    } else if (list->pTransitions) {
        std::printf("\n *** color SC ***\n");
        for (int32_t i = 0; i <= list->isclen; ++i) {
            // Long lists show just their two ends: with isclen 100, entries 0 to 19 and 81 to 100.
            if (i >= 20 && i <= list->isclen - 20)
                continue;
            std::printf("%3ld: color = %ld", long(i), long(list->pTransitions[i].color));
            std::printf("  position = %ld\n", long(list->pTransitions[i].position));
        }
    }
    std::printf("\n *** isczei ***\n");
    for (int32_t i = 0; i <= list->sclnanz; ++i) {
        if (i % 10 == 0)
            std::printf("%sLINE %3d -> ", i ? "\n" : "", i);
        std::printf("%5d", list->isczei ? list->isczei[i] : 0);
    }
    std::printf("\n");
}

namespace {

// Makes room for `values` more values at the row position of a packed list (or a row of a fixed
// one); false when the list could not grow.
bool reserveRow(ScanlineList* list, int64_t values) {
    if (!list->isc)
        return false;
    if (list->breite == 1) {
        if (values <= list->dickte)
            return true;
        // Twice the need is requested so that slightly longer rows do not move the array again.
        // The cap can make the new stride smaller than the need, hence the second comparison.
        growSC(list, int32_t(std::min<int64_t>(values * 2, int64_t(1) << 28)));
        return list->isc != nullptr && values <= list->dickte;
    }
    // A packed row is appended at isclen. With 90 values used, 15 more and a capacity of 100, the
    // need is 105 and the list grows to 210.
    const int64_t need = int64_t(list->isclen) + values;
    if (need <= list->dickte)
        return true;
    if (need * 2 > (int64_t(1) << 29)) {
        std::free(list->isc);
        list->isc = nullptr;
        list->dickte = 0;
        std::printf("FATAL ERROR: no memory for run-length-format: %ld Bytes\n",
                    long(need * 2 * 4 + 20));
        return false;
    }
    growSC(list, int32_t(need * 2));
    return list->isc != nullptr;
}

// After row r was written ending before `next`: the index entry of the next row, and the end
// mark of a packed list.
void finishRow(ScanlineList* list, int32_t r, int32_t next, int32_t used) {
    if (list->breite == 1)
        return;
    // The end mark is renewed after each row, so the list is closed at that point; the next row
    // starts on the mark and overwrites it.
    list->isc[next] = SC_DATA_END;
    list->isczei[r + 1] = next;
    list->isclen += used;
}

} // namespace

// Writes k absolute coordinates, taken as start and end pairs, to the row and repeats them for n
// rows in total. Pairs must come in ascending order of start, since a pair is merged only with the
// run before it. An odd last coordinate is dropped, and k of 0 gives an empty row.
int32_t setLineRuns(ScanlineList* list, int32_t row, int32_t k, const int32_t* xs, int32_t n) {
    if (row < list->ymin)
        return SC_ROW_BELOW;
    if (row > list->ymax)
        return SC_ROW_ABOVE;
    k = k < 0 ? 0 : k & ~1;
    // Repeats stop at ymax: with ymax 9, row 8 and n 5, two rows are written.
    n = std::max<int32_t>(1, std::min<int32_t>(n, list->ymax - row + 1));
    if (!reserveRow(list, list->breite == 1 ? k + 1 : int64_t(n) * (k + 1)))
        return SC_NO_MEMORY;
    const int32_t r0 = row - list->ymin;
    // Read after reserveRow, which may replace the array and, in the fixed layout, change the
    // index entries.
    const int32_t at = list->isczei[r0];
    int32_t* rel = list->isc + at; // the written row, copied into the repeats
    int32_t p = at;
    for (int32_t j = 0; j + 1 < k; j += 2) {
        const int32_t s = xs[j] - list->xmin + 1, e = xs[j + 1] - list->xmin + 1;
        if (xs[j] == xs[j + 1])
            continue;
        // Touching or overlapping pairs become one run: with xmin 0, the pairs 2 5 and 5 9 are
        // first stored as 3 6, then widened to 3 10.
        if (p > at && s <= list->isc[p - 1]) {
            list->isc[p - 1] = std::max(list->isc[p - 1], e);
            continue;
        }
        list->isc[p++] = s;
        list->isc[p++] = e;
    }
    list->isc[p++] = SC_ROW_END;
    const int32_t len = p - at;
    finishRow(list, r0, p, len);
    for (int32_t i = 1; i < n; ++i) {
        const int32_t r = r0 + i;
        // For a packed list this entry was set by finishRow for the row before, so the calls must
        // stay in this order.
        const int32_t dst = list->isczei[r];
        std::memmove(list->isc + dst, rel, size_t(len) * 4);
        finishRow(list, r, dst + len, len);
        rel = list->isc + dst;
    }
    return 0;
}

namespace {

// Calls f(x) for every pixel x of the row (0 <= x < width) whose covered state differs from
// that of pixel x - 1 (pixel -1 uncovered), 64 pixels at a time: a word without a change costs
// one test however long the run.
template <class F>
void forEachChange(const uint8_t* bits, int32_t width, bool inverted, F&& f) {
    const int32_t bytes = (width + 7) / 8;
    const uint64_t flip = inverted ? ~uint64_t{0} : 0;
    uint64_t before = 0; // the last pixel of the previous word, in the top bit's place
    for (int32_t at = 0; at < bytes; at += 8) {
        const int32_t n = std::min<int32_t>(8, bytes - at);
        uint64_t word = 0;
        if (n == 8) {
            std::memcpy(&word, bits + at, 8);
            // Moves the first byte to the top, so the leftmost pixel is bit 63 and leading zeros
            // count pixels.
            word = __builtin_bswap64(word);
        } else {
            for (int32_t i = 0; i < n; ++i)
                word |= uint64_t(bits[at + i]) << (56 - 8 * i);
        }
        word ^= flip;
        const int32_t x0 = at * 8;
        if (width - x0 < 64)
            word &= ~uint64_t{0} << (64 - (width - x0)); // pixels past the row stay uncovered
        // Compares each pixel with its left neighbour; the leftmost one is compared with the last
        // pixel of the previous word. Pixels 0 0 1 1 0 give changes at 2 and 4.
        uint64_t changes = word ^ ((word >> 1) | before);
        before = word << 63;
        // A change at width itself is the caller's closing value, not one of the row's pixels.
        if (width - x0 < 64)
            changes &= ~uint64_t{0} << (64 - (width - x0));
        while (changes) {
            // The highest set bit is the leftmost change, so f sees ascending x. The loop
            // condition also keeps zero away from __builtin_clzll, whose result is undefined for
            // it.
            const int lead = __builtin_clzll(changes);
            f(x0 + lead);
            changes &= ~(uint64_t{1} << (63 - lead));
        }
    }
}

} // namespace

int32_t lineFromBits(ScanlineList* list, int32_t row, int32_t width, const uint8_t* bits,
                     CoveredBits coveredBits) {
    const bool inverted = coveredBits == CoveredBits::ClearBits;
    if (row < list->ymin)
        return SC_ROW_BELOW;
    if (row > list->ymax)
        return SC_ROW_ABOVE;
    // Changes of the covered state first, to size the row.
    int32_t changes = 0;
    // Counting in a pass of its own lets the row be reserved before writing; the second pass then
    // yields the same changes.
    forEachChange(bits, width, inverted, [&](int32_t) { ++changes; });
    // An odd count means the row ends covered, so width becomes the closing end. With xmin 0,
    // width 8 and the right four pixels covered, the change at 4 and the width 8 are stored as 5
    // and 9.
    const bool covered = changes % 2 == 1;
    if (covered)
        ++changes;
    if (!reserveRow(list, int64_t(changes) + 1))
        return SC_NO_MEMORY;
    const int32_t r0 = row - list->ymin;
    int32_t p = list->isczei[r0];
    const int32_t at = p;
    forEachChange(bits, width, inverted, [&](int32_t x) { list->isc[p++] = x - list->xmin + 1; });
    if (covered)
        list->isc[p++] = width - list->xmin + 1;
    list->isc[p++] = SC_ROW_END;
    finishRow(list, r0, p, p - at);
    return 0;
}

// Paints a row into a bitmap that is first set to uncovered, so a row outside the list still gives
// a complete blank line. The result is the index in isc where reading of the row stopped, or 0
// when there was no row to read.
int32_t lineToBits(const ScanlineList* list, int32_t row, int32_t width, uint8_t* bits,
                   CoveredBits covered) {
    const bool inverted = covered == CoveredBits::ClearBits;
    const int32_t bytes = (width + 7) / 8;
    std::memset(bits, inverted ? 0xFF : 0x00, size_t(bytes));
    if (!list->isc || row < list->ymin || row > list->ymax)
        return 0;
    const int32_t* v = list->isc + list->isczei[row - list->ymin];
    int32_t i = 0;
    for (; v[i] != SC_ROW_END && v[i] != SC_DATA_END && v[i + 1] != SC_ROW_END; i += 2) {
        // Undoes the stored offset and clips to the bitmap: with xmin 0, the values 3 and 6 cover
        // pixels 2, 3 and 4. A run wholly outside leaves an empty loop.
        const int32_t from = std::max(0, v[i] + list->xmin - 1);
        const int32_t to = std::min(width, v[i + 1] + list->xmin - 1);
        for (int32_t x = from; x < to; ++x) {
            if (inverted)
                bits[x >> 3] &= uint8_t(~(0x80 >> (x & 7)));
            else
                bits[x >> 3] |= uint8_t(0x80 >> (x & 7));
        }
    }
    return list->isczei[row - list->ymin] + i;
}

namespace {

// Collects the runs of one result row, given in ascending order, and checks them against the room
// left, so the row operators can report SC_NO_ROOM instead of writing past it.
struct RowOut {
    int32_t* out;
    int32_t outXmin;
    int32_t room;
    int32_t n = 0;
    int32_t lastEnd = 0; // absolute
    // Appends [s, e) in absolute columns; a run that touches the last one may extend it.
    enum class Touching : bool { Separate, Joined };
    bool add(int32_t s, int32_t e, Touching touching) {
        if (s >= e)
            return true;
        if (touching == Touching::Joined && n > 0 && s <= lastEnd) {
            if (e > lastEnd) {
                lastEnd = e;
                out[n - 1] = e - outXmin;
            }
            return true;
        }
        // Two values plus the closing mark: after a successful append, finish has its place.
        if (n + 3 > room)
            return false;
        out[n++] = s - outXmin;
        out[n++] = e - outXmin;
        lastEnd = e;
        return true;
    }
    int32_t finish(int32_t* written) {
        if (n + 1 > room)
            return SC_NO_ROOM;
        out[n++] = SC_ROW_END;
        *written = n;
        return 0;
    }
};

// Counts values, not runs, and rounds down to whole pairs so the operators can read i and i + 1
// together.
int32_t runCount(const int32_t* r) {
    int32_t n = 0;
    while (r[n] != SC_ROW_END && r[n] != SC_DATA_END)
        ++n;
    return n & ~1;
}

} // namespace

int32_t andRows(const int32_t* a, int32_t aXmin, const int32_t* b, int32_t bXmin, int32_t* out,
                int32_t outXmin, int32_t room, int32_t* written) {
    RowOut o{out, outXmin, room};
    const int32_t na = runCount(a), nb = runCount(b);
    int32_t i = 0, j = 0;
    while (i < na && j < nb) {
        // Adding xmin gives the column plus 1, as stored values start at 1. Both operands share
        // that offset, and subtracting outXmin keeps it in the result.
        const int32_t as = a[i] + aXmin, ae = a[i + 1] + aXmin;
        const int32_t bs = b[j] + bXmin, be = b[j + 1] + bXmin;
        if (!o.add(std::max(as, bs), std::min(ae, be), RowOut::Touching::Separate))
            return SC_NO_ROOM;
        // The run that ends first cannot meet anything further, so it is passed over. For 3-10
        // against 1-5 and 8-12 this yields 3-5 and 8-10.
        if (ae < be)
            i += 2;
        else
            j += 2;
    }
    return o.finish(written);
}

int32_t andNotRows(const int32_t* a, int32_t aXmin, const int32_t* b, int32_t bXmin, int32_t* out,
                   int32_t outXmin, int32_t room, int32_t* written) {
    RowOut o{out, outXmin, room};
    const int32_t na = runCount(a), nb = runCount(b);
    int32_t j = 0;
    for (int32_t i = 0; i < na; i += 2) {
        int32_t s = a[i] + aXmin;
        const int32_t e = a[i + 1] + aXmin;
        while (j < nb && b[j + 1] + bXmin <= s)
            j += 2;
        // A separate index is needed because one run of b can cut several runs of a, so j must not
        // move past it. For 2-6 and 8-12 without 4-10, the run 4-10 is used twice and leaves 2-4
        // and 10-12.
        int32_t k = j;
        while (s < e && k < nb && b[k] + bXmin < e) {
            const int32_t bs = b[k] + bXmin, be = b[k + 1] + bXmin;
            // When the run of b starts at or before s, this piece is empty and add ignores it.
            if (!o.add(s, std::min(bs, e), RowOut::Touching::Separate))
                return SC_NO_ROOM;
            s = std::max(s, be);
            k += 2;
        }
        if (!o.add(s, e, RowOut::Touching::Separate))
            return SC_NO_ROOM;
    }
    return o.finish(written);
}

int32_t orRows(const int32_t* a, int32_t aXmin, const int32_t* b, int32_t bXmin, int32_t* out,
               int32_t outXmin, int32_t room, int32_t* written) {
    RowOut o{out, outXmin, room};
    const int32_t na = runCount(a), nb = runCount(b);
    int32_t i = 0, j = 0;
    while (i < na || j < nb) {
        // Taking the earlier start first keeps the starts ascending, which add relies on when it
        // extends the last run.
        const bool takeA = j >= nb || (i < na && a[i] + aXmin <= b[j] + bXmin);
        const int32_t s = takeA ? a[i] + aXmin : b[j] + bXmin;
        const int32_t e = takeA ? a[i + 1] + aXmin : b[j + 1] + bXmin;
        if (takeA)
            i += 2;
        else
            j += 2;
        if (!o.add(s, e, RowOut::Touching::Joined))
            return SC_NO_ROOM;
    }
    return o.finish(written);
}

int32_t xorRows(const int32_t* a, int32_t aXmin, const int32_t* b, int32_t bXmin, int32_t* out,
                int32_t outXmin, int32_t room, int32_t* written) {
    RowOut o{out, outXmin, room};
    const int32_t na = runCount(a), nb = runCount(b);
    int32_t i = 0, j = 0;
    bool inA = false, inB = false;
    int32_t start = 0;
    // Sweeps over single edges, not pairs, and toggles the state of the row an edge belongs to. An
    // edge at the same x in both rows toggles both: 2-8 against 5-8 gives 2-5, and the shared edge
    // at 8 changes nothing. An exhausted row supplies INT32_MAX so the other one wins.
    while (i < na || j < nb) {
        int32_t x;
        const int32_t xa = i < na ? a[i] + aXmin : INT32_MAX;
        const int32_t xb = j < nb ? b[j] + bXmin : INT32_MAX;
        x = std::min(xa, xb);
        const bool was = inA != inB;
        if (xa == x) {
            inA = !inA;
            ++i;
        }
        if (xb == x) {
            inB = !inB;
            ++j;
        }
        const bool now = inA != inB;
        if (!was && now)
            start = x;
        else if (was && !now && !o.add(start, x, RowOut::Touching::Joined))
            return SC_NO_ROOM;
    }
    return o.finish(written);
}

// Applies one row operator to two uncomplemented lists: kind 0 is a AND b, 2 is a AND NOT b, 4 is
// OR and 8 is XOR. The result is a new packed list; on an unknown kind or lack of memory *out
// keeps its value, so it should be null on entry.
void combineSCBoth(const ScanlineList* a, const ScanlineList* b, int32_t kind, ScanlineList** out) {
    using RowFn = int32_t (*)(const int32_t*, int32_t, const int32_t*, int32_t, int32_t*, int32_t,
                              int32_t, int32_t*);
    RowFn fn = nullptr;
    int32_t x0, y0, x1, y1;
    switch (kind) {
    case 0:
        fn = andRows;
        x0 = std::max(a->xmin, b->xmin);
        y0 = std::max(a->ymin, b->ymin);
        x1 = std::min(a->xmax, b->xmax);
        y1 = std::min(a->ymax, b->ymax);
        // Bounds that do not meet give a list of one empty row at the origin; its mark is then
        // counted in isclen as if the row had been written.
        if (x0 > x1 || y0 > y1) {
            createSC(out, 0, 0, 0, 0, 2, ScanRows::Packed);
            if (*out) {
                (*out)->isclen = 1;
                (*out)->isczei[1] = 1;
            }
            return;
        }
        break;
    case 2:
        fn = andNotRows;
        // Removing pixels from a cannot leave its bounds, so b's bounds play no part.
        x0 = a->xmin, y0 = a->ymin, x1 = a->xmax, y1 = a->ymax;
        break;
    case 4:
    case 8:
        fn = kind == 4 ? orRows : xorRows;
        x0 = std::min(a->xmin, b->xmin);
        y0 = std::min(a->ymin, b->ymin);
        x1 = std::max(a->xmax, b->xmax);
        y1 = std::max(a->ymax, b->ymax);
        break;
    default:
        std::printf("ERROR in combineSCBoth(), wrong boolop\n");
        return;
    }
    const int32_t perRow = std::max(rowCapacity(a), rowCapacity(b));
    ScanlineList* res = nullptr;
    createSC(&res, x0, y0, x1, y1, std::max(perRow, 2), ScanRows::Packed);
    if (!res)
        return;
    int32_t pos = 0;
    for (int32_t y = y0; y <= y1; ++y) {
        int32_t written = 0;
        // A row that does not fit is computed again from the same pos after growing, overwriting
        // the partial output. The array pointer and the room are read anew each time, as growSC
        // replaces both.
        for (;;) {
            const int32_t code = fn(scanRow(a, y), a->xmin, scanRow(b, y), b->xmin, res->isc + pos,
                                    res->xmin, res->dickte - res->isclen, &written);
            if (code == 0)
                break;
            if (code != SC_NO_ROOM) {
                std::printf("ERROR in combineSCBoth() %ld\n", long(code));
                break;
            }
            const int64_t grown = int64_t(res->dickte) * 2 + 4;
            if (grown > (int64_t(1) << 28)) {
                growSC(res, 0); // reports and drops the array
            } else {
                growSC(res, int32_t(grown));
            }
            if (!res->isc) {
                freeSC(res);
                return;
            }
        }
        res->isczei[y - y0] = pos;
        pos += written;
        res->isclen += written;
    }
    res->isczei[res->sclnanz] = pos;
    res->isc[pos] = SC_DATA_END;
    *out = res;
}

// Combines two lists, either of which may stand for its complement. No complement is stored as
// runs: the code is rewritten for the plain lists, and a result that is itself a complement is
// reported through outComplemented. The caller owns the new list.
void combineSC(const ScanlineList* a, ListSense aSense, const ScanlineList* b, ListSense bSense,
               int32_t code, ScanlineList** out, bool* outComplemented) {
    const bool aComplemented = aSense == ListSense::Complemented,
               bComplemented = bSense == ListSense::Complemented;
    if (code == 17)
        code = 0;
    else if (code == 18)
        code = 4;
    else if (code == 11)
        code = 8;
    else if (code == 10)
        code = 9;
    // Code 16 is refused with complemented operands because the rewrite table has rows 0 to 15.
    if (code < 0 || code > 16 || ((aComplemented || bComplemented) && code == 16)) {
        std::printf("ERROR in combineSC(): Unknown BoolOp\n");
        return;
    }
    // With a complemented, code 0 (a AND b) becomes 1, which is b without a. With both
    // complemented it becomes 3, the complement of a OR b.
    if (aComplemented || bComplemented) {
        // Rows: A only, B only, both (columns as in the table of the code rewrite).
        static const int8_t rewrite[16][3] = {
            {1, 2, 3},    {0, 3, 2},    {3, 0, 1},    {2, 1, 0},   {5, 6, 7}, {4, 7, 6},
            {7, 4, 5},    {6, 5, 4},    {10, 10, 8},  {8, 8, 9},   {8, 8, 9}, {10, 10, 8},
            {13, 12, 13}, {12, 13, 12}, {14, 15, 15}, {15, 14, 14}};
        const int col = aComplemented && bComplemented ? 2 : aComplemented ? 0 : 1;
        code = rewrite[code][col];
        // The table can yield 10, for which the switch has no case of its own; unmapped, it would
        // end in the default branch with no list.
        code = code == 10 ? 9 : code == 11 ? 8 : code;
    }
    bool complemented = false;
    switch (code) {
    case 0:
        combineSCBoth(a, b, 0, out);
        break;
    case 1:
        // The operands are swapped to get b without a from the one difference operator.
        combineSCBoth(b, a, 2, out);
        break;
    case 2:
        combineSCBoth(a, b, 2, out);
        break;
    case 3:
        combineSCBoth(a, b, 4, out);
        complemented = true;
        break;
    case 4:
        combineSCBoth(a, b, 4, out);
        break;
    // NOT a OR b is the complement of a without b, so the smaller list is built and flagged.
    case 5:
        combineSCBoth(a, b, 2, out);
        complemented = true;
        break;
    case 6:
        combineSCBoth(b, a, 2, out);
        complemented = true;
        break;
    case 7:
        combineSCBoth(a, b, 0, out);
        complemented = true;
        break;
    case 8:
        combineSCBoth(a, b, 8, out);
        break;
    case 9:
        combineSCBoth(a, b, 8, out);
        complemented = true;
        break;
    case 12:
    case 13:
        copySC(a, out);
        complemented = code == 13;
        break;
    case 14:
    case 15:
        copySC(b, out);
        complemented = code == 15;
        break;
    default: // 16: no list
        *out = nullptr;
        break;
    }
    if (outComplemented)
        *outComplemented = complemented;
}
