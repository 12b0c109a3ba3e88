// SheetItem: one placed page read from an imposed sheet's "KRVS_Tools" "Sheet" array, with the
// helpers that cut sheets into pages share: reading and merging the items, the spread pair test
// and its bookkeeping, the margins of a cut page and the fold-group limit; and the orderings of
// the sheet sorts.
#pragma once

#include <algorithm>

#include <cstdint>
#include <memory>
#include <vector>

#include "fpsdk/calls.h"

struct SheetItem {
    double clip[4];
    double trim[4];
    double pair1Clip[4];
    double pair1Trim[4];
    double pair2Clip[4];
    double pair2Trim[4];
    int32_t order;
    int16_t rotate;
    int16_t layer;
    int16_t fold;
    int16_t files;
    int16_t partner1;
    int16_t partner2;
    uint8_t front;
    uint8_t use;
};

// The items of a sheet page (count receives their number). ok turns false on malformed data
// (the array read so far is still returned); front is the sheet's Front flag, shared by the
// sheets read in one run. Null when "KRVS_Tools" "Sheet" is missing.
std::unique_ptr<SheetItem[]> readSheetItems(CosObj page, int* count, bool* ok, bool* front);
// Merges placements of one order at one place (files summed, highest layer kept); answers the
// highest layer of all items.
int mergeCoincidentItems(SheetItem* items, int count);
// Of two sheets placing one order, the placement with fewer files (else the lower layer) goes.
void dropDuplicateSheetItems(SheetItem* itemsA, int countA, SheetItem* itemsB, int countB);
// Whether itemA and itemB form a reader spread of the kind; the joined boxes are written out
// always. The two must be turned alike, or may also differ by a half turn.
enum class PairTurns : bool { Equal, HalfTurnToo };
bool testSpreadPair(const SheetItem& itemA, const SheetItem& itemB, double clip[4], double trim[4],
                    int32_t lowest, int32_t highest, int kind, PairTurns turns);
void storePairBoxes(SheetItem& itemB, int indexB, SheetItem& itemA, int indexA,
                    const double clip[4], const double trim[4]);
// Grows the box by the margins of an upright page (left, right, bottom, top) turned by rotation.
void growBoxByMargins(double box[4], int rotation, double m1, double m2, double m3, double m4);
// Clears the front flag of the front items of index's fold that lie beyond the one cut line of
// the fold group.
void limitFoldGroup(SheetItem* items, int count, int index);

// The sort orderings: a single order after a pair, then the lower, then the higher order.
int compareSheetOrders(int32_t a1, int32_t a2, int32_t b1, int32_t b2);
struct SheetPageRecord {
    int32_t fold;
    int32_t position;
    int32_t lowest;
    int32_t highest;
    bool front;
};
// By lowest order, fold group, front pages first, position before sorting.
int compareSheetPages(const SheetPageRecord& first, const SheetPageRecord& second);

// Copies of the page dictionaries without "Parent" (pages 0 .. count - 1, in page order).
std::vector<CosObj> pdfCopyPageDicts(PDDoc doc);
// Page j takes the entries of copies[j] (its own go first, "Parent" stays); the host is told
// that the page changed.
void pdfPutPageDictsInOrder(PDDoc doc, const std::vector<CosObj>& copies);
// Page j takes the entries page order[j] had (order: a permutation of the pages).
void pdfReorderPageDicts(PDDoc doc, const std::vector<size_t>& order);
// The indexes 0 .. count - 1 in the order less gives them, equal ones as they were.
template <typename Less>
std::vector<size_t> stableOrder(size_t count, Less less) {
    std::vector<size_t> order(count);
    for (size_t i = 0; i < count; ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), less);
    return order;
}
