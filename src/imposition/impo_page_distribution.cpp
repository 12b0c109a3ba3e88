// Which page of the job goes into a grid cell of an N-up sheet, turned, scaled and placed by
// its cell's rectangle, and that rectangle with its clip rectangle. The page order follows
// the layout's page distribution type, from the fixed order tables below or from the cell
// map of the folding schema.
#include "imposition/impo_allocate_scheme.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "imposition/impo_util.h"
#include "infra/dbg_client.h"
#include "jobticket/page_distribution.h"

namespace RIRI {

namespace {

// Types 2 and 6 (perfect binding): per group g and sides S, ordinal offsets and turns by the
// cell code column + 2 * row + 4 * side. Table B serves type 6 on grids of more than one cell.
struct PerfectRow {
    int8_t ord[8];
    int8_t turn[8];
};
constexpr PerfectRow kPerfectA[5][2] = {
    {{{3, 0, 2, 1, 0, 0, 0, 0}, {0, 0, -1, -1, 0, 0, 0, 0}},
     {{7, 0, 4, 3, 1, 6, 2, 5}, {0, 0, -1, -1, 0, 0, -1, -1}}},
    {{{1, 0, 2, 3, 0, 0, 0, 0}, {0, 0, -1, -1, 0, 0, 0, 0}},
     {{3, 0, 4, 7, 1, 2, 6, 5}, {0, 0, -1, -1, 0, 0, -1, -1}}},
    {{{1, 0, 1, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0}},
     {{3, 0, 3, 0, 1, 2, 1, 2}, {0, 0, 0, 0, 0, 0, 0, 0}}},
    {{{0, 0, 1, 1, 0, 0, 0, 0}, {0, 0, -1, -1, 0, 0, 0, 0}},
     {{0, 0, 3, 3, 1, 1, 2, 2}, {0, 0, -1, -1, 0, 0, -1, -1}}},
    {{{0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0}},
     {{0, 0, 0, 0, 1, 1, 1, 1}, {0, 0, 0, 0, 0, 0, 0, 0}}},
};
constexpr PerfectRow kPerfectB[5][2] = {
    {{{0, 3, 1, 2, 0, 0, 0, 0}, {0, 0, -1, -1, 0, 0, 0, 0}},
     {{0, 7, 3, 4, 6, 1, 5, 2}, {0, 0, -1, -1, 0, 0, -1, -1}}},
    {{{0, 1, 3, 2, 0, 0, 0, 0}, {0, 0, -1, -1, 0, 0, 0, 0}},
     {{0, 3, 7, 4, 2, 1, 5, 6}, {0, 0, -1, -1, 0, 0, -1, -1}}},
    {{{0, 1, 0, 1, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0}},
     {{0, 3, 0, 3, 2, 1, 2, 1}, {0, 0, 0, 0, 0, 0, 0, 0}}},
    {{{0, 0, 1, 1, 0, 0, 0, 0}, {0, 0, -1, -1, 0, 0, 0, 0}},
     {{0, 0, 3, 3, 1, 1, 2, 2}, {0, 0, -1, -1, 0, 0, -1, -1}}},
    {{{0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0}},
     {{0, 0, 0, 0, 1, 1, 1, 1}, {0, 0, 0, 0, 0, 0, 0, 0}}},
};

// Types 3 and 7 (saddle stitch) without a cell map: per block, ordinal offsets and the flags
// of cells that count from the back half of the job. Table D serves type 7 on larger grids.
struct SaddleBlock {
    int8_t ord[4];
    int8_t backHalf[4];
};
constexpr SaddleBlock kSaddleC[3] = {
    {{1, 0, 0, 0}, {1, 0, 0, 0}}, {{0, 1, 0, 0}, {0, 1, 0, 0}}, {{3, 0, 1, 2}, {1, 0, 0, 1}}};
constexpr SaddleBlock kSaddleD[3] = {
    {{0, 1, 0, 0}, {0, 1, 0, 0}}, {{1, 0, 0, 0}, {1, 0, 0, 0}}, {{0, 3, 2, 1}, {0, 1, 1, 0}}};

template <class T, std::size_t N> const T& checkedEntry(const T (&table)[N], long long i) {
    if (i < 0 || static_cast<std::size_t>(i) >= N)
        throwInvalidSubscript();
    return table[i];
}


bool isReversedCell(const SchemaCell& cell) {
    return cell.matrix[0] < 0 && cell.matrix[3] < 0;
}

double signOf(double v) {
    return (v > 0) - (v < 0);
}

} // namespace

constexpr const char* kNUpName = "ImpoAllocateScheme::CalculateNUpPageDistributionScheme";

// The ordinal a saddle-stitched cell map gives the cell whose map ordinal is o: the first half
// of the map sheet counts up from the sheet's cursor, the second half down from its other one;
// a page past the job or a blank of the record is a virtual page past the cells to fill.
int64_t ImpoAllocateScheme::saddleCellOrd(const PagesMetaDataRec& pages, int32_t N, int32_t o) {
    const int32_t k = sheetIndex;
    int64_t X = 0;
    const int32_t oBack = pagesPerMapSheet - o - 1;
    int32_t h = pagesPerMapSheet / 2;
    if (h > 1)
        h -= h % 2;
    if (k == 0) {
        const int32_t slots = saddleRecordSlots(N);
        firstHalfCursor_ = 0;
        secondHalfCursor_ = slots - 1;
        if (lastSheetIndex_ != 0) {
            highestFirstHalf_ = -1;
            lowestSecondHalf_ = slots;
        }
    } else if (k > lastSheetIndex_) {
        firstHalfCursor_ = highestFirstHalf_ + 1;
        secondHalfCursor_ = lowestSecondHalf_ - 1;
    }
    lastSheetIndex_ = k;
    if (pagesPerMapSheet == 1) {
        X = (cellNumber - 1) / cellsPerMapSheet + o;
        creepX = creepY = 0;
    } else if (o < h) {
        X = static_cast<int64_t>(firstHalfCursor_) + o;
        highestFirstHalf_ = std::max<int32_t>(highestFirstHalf_, static_cast<int32_t>(X));
    } else {
        X = static_cast<int64_t>(secondHalfCursor_) - oBack;
        lowestSecondHalf_ = std::min<int32_t>(lowestSecondHalf_, static_cast<int32_t>(X));
    }
    const int64_t page = static_cast<int64_t>(absoluteOrd) + X;
    if (X >= static_cast<int64_t>(pages.vPages.size()) ||
        (X >= 0 && page < static_cast<int64_t>(pages.vPages.size()) &&
         pages.vPages[static_cast<std::size_t>(page)].pageNumber < 0)) {
        DBG_TRACE(DBG::LEVEL_VERBOSE, kNUpName, "Skipped virtual page " << X + 1);
        X = X % 2 + cellsToFill;
    }
    return X;
}

// The page placed in its cell: scaled by the page position mode (its cell's gaps kept), turned
// by the page's rotation and, for a turned cell (t 1), by 180 degrees about the cell's centre;
// box is the page's trim box, w x h its size as placed.
void ImpoAllocateScheme::placePageInCell(PlacedObjectRec& po, const double cell[4],
                                         const double box[4], double w, double h, int32_t rotation,
                                         int32_t t) {
    const double gL = cellGaps[0], gR = cellGaps[1], gB = cellGaps[2], gT = cellGaps[3];
    const double W = cell[2] - cell[0];
    const double H = cell[3] - cell[1];
    double sx = 1, sy = 1;
    const bool fits = w > 0 && h > 0;
    if (pagePositionMode == 2 && fits) {
        sx = (W - gL - gR) / w;
        sy = (H - gT - gB) / h;
    }
    uint8_t abortFlag = 0;
    switch (pagePositionMode) {
    case 0:
        sx = sy = scale;
        break;
    case 1:
    case 3:
    case 5:
        scale = 1;
        break;
    case 4:
        // The page is placed unscaled; it is flagged when it would have to shrink to fit.
        if (fits && std::min((W - gL - gR) / w, (H - gT - gB) / h) < 0.999)
            abortFlag = 1;
        scale = 1;
        break;
    case 2:
        if (separateScaleLimits) {
            sx = scaleLimits[0] > 1 ? scaleLimits[0] : std::min(sx, scaleLimits[0]);
            sy = scaleLimits[1] > 1 ? scaleLimits[1] : std::min(sy, scaleLimits[1]);
        }
        scale = std::min(sx, sy);
        if (fitOption == 4)
            scale = std::min(scale, 1.0);
        if (!separateScaleLimits)
            sx = sy = scale;
        break;
    default:
        DBG_TRACE(DBG::LEVEL_WARNING, kNUpName,
                  "Unsupported Page Position ModePage: " << pagePositionMode
                                                         << " - set scale factor to zero...");
        scale = sx = sy = 0;
        break;
    }

    // A turned page is the unturned placement turned by 180 degrees about the cell's centre.
    const int32_t m = 2 * t + 1;
    double ox = gL, oy = gB;
    if (pagePositionMode == 2 || pagePositionMode == 5) {
        ox = (W - sx * w - (gR + gL)) * 0.5 + gL;
        oy = (H - sy * h - (gT + gB)) * 0.5 + gB;
    }
    const double tx = cell[0] - t * W + m * ox;
    const double ty = cell[1] - t * H + m * oy;

    double a = 1, bb = 0, cc = 0, d = 1, u = 0, v = 0;
    switch (rotation) {
    case 0:
        u = -box[0];
        v = -box[1];
        break;
    case 90:
        a = 0, bb = -1, cc = 1, d = 0;
        u = -box[1];
        v = box[2];
        break;
    case 180:
        a = -1, bb = 0, cc = 0, d = -1;
        u = box[2];
        v = box[3];
        break;
    case 270:
        a = 0, bb = 1, cc = -1, d = 0;
        u = box[3];
        v = -box[0];
        break;
    default:
        break;
    }
    po.ctm[0] = a * m * sx;
    po.ctm[1] = bb * m * sy;
    po.ctm[2] = cc * m * sx;
    po.ctm[3] = d * m * sy;
    po.ctm[4] = m * sx * u + tx;
    po.ctm[5] = m * sy * v + ty;

    po.Cell.scaleX = sx;
    po.Cell.scaleY = sy;
    po.Cell.scale = scale;
    po.Cell.abortFlag = abortFlag;
}

// A page whose trim box is its bleed box gets the trim box the signature's bleed implies, when
// the page size drives the layout.
void ImpoAllocateScheme::applyImplicitTrimBox(double box[4], const PageMetaData& page,
                                              double signatureBleed, int64_t X) const {
    const double* bleed = page.bleedBox;
    if (pageSizeDriven && signatureBleed > 0 && box[0] - bleed[0] <= 0.01 &&
        box[1] - bleed[1] <= 0.01 && bleed[2] - box[2] <= 0.01 && bleed[3] - box[3] <= 0.01) {
        box[0] += signatureBleed;
        box[1] += signatureBleed;
        box[2] -= signatureBleed;
        box[3] -= signatureBleed;
        DBG_TRACE(DBG::LEVEL_VERBOSE, kNUpName,
                  "Page " << (X + absoluteOrd) << ":\n              Calculated implicit TrimBox: ["
                          << box[0] << ", " << box[1] << ", " << box[2] << ", " << box[3]
                          << "] using Bleed value: " << signatureBleed << " (-> TrimBox Width = "
                          << box[2] - box[0] << " Height = " << box[3] - box[1] << ")");
    }
}

// The placed page's record: its document, page and variant, its ordinal (absolute in a
// segmented job), whether it can be selected in the view, and its label.
void ImpoAllocateScheme::describePlacedPage(PlacedObjectRec& po, const PageMetaData& page,
                                            const PagesMetaDataRec& pages, int64_t X) {
    po.Details.markKind = -1;
    po.Details.pdfMarkIndex = -1;
    po.Details.selectable = 1;
    po.ord = static_cast<int32_t>(X);
    po.spareInt = 1;
    po.Details.resolvedFile = page.documentNumber - 1;
    po.Details.resolvedPage = page.pageNumber - 1;
    po.Details.pageInFile = page.pageNumber - 1;
    po.Details.pageVariantId = page.variantId;
    if (segmented) {
        DBG_TRACE(DBG::LEVEL_VERBOSE, kNUpName,
                  "Absolute Ord-No: " << absoluteOrd << " + Relative Ord-No: " << X
                                      << " = Resulting Ord-No: " << absoluteOrd + X);
        po.ord = static_cast<int32_t>(absoluteOrd + X);
    }
    if (viewMode != 0 && !pages.vSegmentStarts.empty() && selectedVariant != 0 &&
        selectedVariant != page.variantId)
        po.Details.selectable = 0;
    if (po.Details.selectable && page.variantId >= 0 && page.labelNumber >= 1)
        po.Details.labelText = std::to_wstring(page.labelNumber);
    else
        po.Details.labelText = std::to_wstring(static_cast<int64_t>(po.ord) + 1);
}

// The creep of the cell whose map ordinal is o: the markers of the sheet's first and last cell
// found in the first phase give its direction.
void ImpoAllocateScheme::applyCellCreep(int32_t o, bool reversed) {
    const int32_t c = column, r = row;
    if (runPhase == 1) {
        if (o + 1 == markerCell) {
            firstMarker[0] = c;
            firstMarker[1] = r;
        }
        if (o + 1 == pagesPerMapSheet) {
            secondMarker[0] = c;
            secondMarker[1] = r;
        }
    }
    const double v = _CalculateCreepCompensationValue(
        creepBase, sheetIndex + 1, pageDistributionType, o + 1, pagesPerMapSheet,
        reversed ? PageTurn::Reversed : PageTurn::Upright);
    creepBase = v;
    if (firstMarker[1] == secondMarker[1])
        creepX = v;
    else
        creepY = firstMarker[1] < secondMarker[1] ? -v : v;
}

ImpoAllocateScheme::CellOrdinal ImpoAllocateScheme::cellOrdinal(const PagesMetaDataRec& pages) {
    const int32_t T = pageDistributionType;
    const int32_t Nx = gridX, Ny = gridY;
    const int32_t c = column, r = row, s = side, k = sheetIndex, K = sheetCount, S = sides;
    const int32_t rows = (Ny - 1) * rowStep + 1;
    const int32_t cols = (Nx - 1) * columnStep + 1;
    const int32_t N = pageCount;
    CellOrdinal out;
    out.X = currentOrd;
    int64_t& X = out.X;
    int32_t& t = out.turn;
    const SchemaCell*& entry = out.entry;
    int32_t& o = out.o;

    auto lookUpCell = [&]() -> bool {
        const int32_t key = (cellNumber - 1) % cellsPerMapSheet + 1;
        auto it = cellMap.find(key);
        if (it == cellMap.end())
            return false;
        entry = &it->second;
        o = entry->ord;
        return true;
    };

    switch (T) {
    case PageDistribution::kConsecutive:
        if (unpopulatedEmbeddedLayout) {
            X = (static_cast<int64_t>(k * S + s) * rows + (Ny - r - 1) * rowStep) * cols +
                c * columnStep;
        } else if (lookUpCell()) {
            X = o < 0 ? o
                      : static_cast<int64_t>(pagesPerMapSheet) *
                                ((cellNumber - 1) / cellsPerMapSheet) +
                            o;
        }
        break;
    case PageDistribution::kPerfectBound:
    case PageDistribution::kPerfectBoundSecond: {
        const int32_t g = quadGrid ? 2 * (2 - columnStep) -
                                         ((distributionModeFlag ? 1 : 0) * columnStep + 1) * rowStep
                                   : 7 - 2 * cols - rows;
        const bool tableB = T == PageDistribution::kPerfectBoundSecond && Nx * Ny > 1;
        const auto& group = tableB ? checkedEntry(kPerfectB, g) : checkedEntry(kPerfectA, g);
        const PerfectRow& line = checkedEntry(group, S - 1);
        const int32_t code = c + 2 * r + 4 * s;
        X = static_cast<int64_t>(k) * cols * rows * S + checkedEntry(line.ord, code);
        t = checkedEntry(line.turn, code);
        break;
    }
    case PageDistribution::kSaddleStitched:
    case PageDistribution::kSaddleStitchedSecond:
        if (T == PageDistribution::kSaddleStitched && !unpopulatedEmbeddedLayout) {
            if (!lookUpCell())
                break;
            X = saddleCellOrd(pages, N, o);
            if (o < 0)
                X = o;
        } else {
            const int32_t kappa = (2 - S) * (Ny - 1) * rowStep;
            const int32_t block = S == 1 ? kappa : 2;
            const int32_t code = (1 - kappa) * c + kappa * r + 2 * s;
            const bool tableD = T == PageDistribution::kSaddleStitchedSecond && Nx * Ny > 1;
            const SaddleBlock& b =
                tableD ? checkedEntry(kSaddleD, block) : checkedEntry(kSaddleC, block);
            const int32_t f = checkedEntry(b.backHalf, code);
            X = (static_cast<int64_t>(k) * (1 - 2 * f) + 2 * f * (K - 1)) * S +
                checkedEntry(b.ord, code);
        }
        break;
    case PageDistribution::kCutAndStackPerSheet: {
        // Every distinct row holds its own instances, the top row first, so that a sheet
        // uses all of the cols * rows pages it is counted for.
        const int32_t cc = s == 0 ? c : Nx - 1 - c;
        X = (static_cast<int64_t>(Ny - 1 - r) * rowStep * cols +
             static_cast<int64_t>(cc) * columnStep + static_cast<int64_t>(k) * cols * rows) *
                S +
            s;
        break;
    }
    case PageDistribution::kCutAndStackPiled: {
        // One stack per distinct cell, the top row's first, as for cut instances.
        const int32_t cc = s == 0 ? c : Nx - 1 - c;
        const int64_t stack = static_cast<int64_t>(Ny - 1 - r) * rowStep * cols +
                              static_cast<int64_t>(cc) * columnStep;
        X = (stack * K + k) * S + s;
        break;
    }
    default:
        break;
    }
    return out;
}

int32_t ImpoAllocateScheme::CalculateNUpPageDistributionScheme(const ImpoDataRec& params,
                                                               const JobDataRec& job,
                                                               const PagesMetaDataRec& pages,
                                                               PlacedObjectRec& po,
                                                               ImpoSheetRec& sheet) {
    constexpr const char* kName = kNUpName;
    DBG_TRACE_SCOPE(kName);
    const ImpoLayoutParams& layout = params.PrintLayout;
    // Values that divide or index the tables are checked before anything is computed.
    if (gridX < 1 || gridY < 1 || sides < 1 || sides > 2 || sheetCount < 0)
        throwEngineError(kInvalidTicketParameters, kName, __LINE__);
    const bool usesCellMap =
        !unpopulatedEmbeddedLayout && (pageDistributionType == PageDistribution::kConsecutive ||
                                       pageDistributionType == PageDistribution::kSaddleStitched);
    if (usesCellMap && cellsPerMapSheet < 1)
        throwEngineError(kInvalidTicketParameters, kName, __LINE__);

    po.markFlag = 0;
    po.fileIndex = -1;
    po.Details.resolvedFile = -1;
    po.Details.resolvedPage = -1;
    creepBase = -0.5 * layout.creepValue;

    const int32_t T = pageDistributionType;
    const int32_t s = side;
    const int32_t N = pageCount;
    const CellOrdinal ordinal = cellOrdinal(pages);
    int64_t X = ordinal.X;
    const int32_t t = ordinal.turn;
    const SchemaCell* entry = ordinal.entry;
    const int32_t o = ordinal.o;

    // Creep of the cells the schema places.
    bool reversed = false;
    if (entry != nullptr) {
        reversed = isReversedCell(*entry);
        if (!(T == PageDistribution::kSaddleStitched && pagesPerMapSheet == 1))
            applyCellCreep(o, reversed);
    }

    currentOrd = static_cast<int32_t>(std::clamp<int64_t>(X, INT32_MIN, INT32_MAX));
    CalculateCellGridRectangle(params, job, sheet);
    const double* cell = cellRect[s];

    bool empty = false;
    if (X > N - 1 || X < 0) {
        DBG_TRACE(DBG::LEVEL_DEBUG, kName,
                  "Calculated Ordinal (" << X << ") is out of document page range (" << N - 1
                                         << ")");
        DBG_TRACE(DBG::LEVEL_DEBUG, kName, "Skipping this Po...");
        empty = true;
        X = std::min<int64_t>(X, N - 1);
        X = std::max<int64_t>(X, 0);
    } else if (!pageMap.empty() && impoAt(pageMap, X) == -1) {
        DBG_TRACE(DBG::LEVEL_DEBUG, kName,
                  "Calculated Ordinal (" << X << " references a 'virtual' blank page.");
        DBG_TRACE(DBG::LEVEL_DEBUG, kName, "Skipping this 'virtual' blank Page...");
        return -1;
    }
    if (!pageMap.empty()) {
        const int32_t mapped = impoAt(pageMap, X);
        if (mapped < 0) // only an emptied cell reaches a blank here
            return -1;
        X = mapped;
    }
    // An emptied cell of a job without that page (no pages at all) has nothing to compute.
    const long long pageIndex = static_cast<long long>(absoluteOrd) + X;
    if (empty && (pageIndex < 0 || pageIndex >= static_cast<long long>(pages.vPages.size())))
        return -1;
    const PageMetaData& page = impoAt(pages.vPages, pageIndex);
    int32_t rotation = page.rotation;
    if (entry != nullptr && reversed)
        rotation = (rotation + 180) % 360;

    double box[4] = {page.trimBox[0], page.trimBox[1], page.trimBox[2], page.trimBox[3]};
    applyImplicitTrimBox(box, page, layout.signatureBleed, X);
    double w = box[2] - box[0];
    double h = box[3] - box[1];
    if (rotation == 90 || rotation == 270)
        std::swap(w, h);
    cellPageSize[0] = w;
    cellPageSize[1] = h;
    if (w >= 999999 || h >= 999999) {
        DBG_TRACE(DBG::LEVEL_DEBUG, kName,
                  "Page is larger than maximum size. Setting the page position mode to "
                  "'ClipTopRight'");
        pagePositionMode = 1;
    }

    placePageInCell(po, cell, box, w, h, rotation, t);
    std::copy(box, box + 4, po.Cell.pageBox);
    std::copy(cell, cell + 4, po.Cell.cellRect);
    po.Cell.turn = t;
    po.Cell.neighbourCode = neighbourCode;
    po.Cell.leftCode = leftCode;
    po.Cell.rightCode = rightCode;
    describePlacedPage(po, page, pages, X);
    if (!repeatPermission && !empty) {
        const ImpoSurfaceRec& surface = s == 0 ? sheet.Front : sheet.Back;
        for (const PlacedObjectRec& other : surface.vPlacedObjects)
            if (other.markFlag == 0 && other.ord == po.ord) {
                empty = true;
                break;
            }
    }
    return empty ? -1 : po.ord;
}

int32_t ImpoAllocateScheme::saddleRecordSlots(int32_t N) const {
    // A job as a whole was already made up with blank pages by the run; a record of a
    // variable-data job is made up here, within its own sub-job.
    if (!segmented || pageDistributionType != PageDistribution::kSaddleStitched ||
        unpopulatedEmbeddedLayout || cellMap.empty() || pagesPerMapSheet < 2 || N <= 0)
        return N;
    const int64_t P = pagesPerMapSheet;
    return static_cast<int32_t>(
        std::min<int64_t>((N + P - 1) / P * P, std::numeric_limits<int32_t>::max()));
}

int32_t ImpoAllocateScheme::CalculateCellGridRectangle(const ImpoDataRec& params,
                                                       const JobDataRec& job,
                                                       const ImpoSheetRec& sheet) {
    constexpr const char* kName = "ImpoAllocateScheme::CalculateCellGridRectangle";
    DBG_TRACE_SCOPE(kName);
    (void)job;
    if (gridX < 1 || gridY < 1)
        throwEngineError(kInvalidTicketParameters, kName, __LINE__);
    const ImpoLayoutParams& layout = params.PrintLayout;
    const int32_t Nx = gridX, Ny = gridY, c = column, r = row;

    std::copy(gaps, gaps + 4, cellGaps);
    if (alternateHorizontal && currentOrd % 2 != 0)
        std::swap(cellGaps[0], cellGaps[1]);
    if (alternateVertical && currentOrd % 2 != 0)
        std::swap(cellGaps[2], cellGaps[3]);
    const double gL = cellGaps[0], gR = cellGaps[1], gB = cellGaps[2], gT = cellGaps[3];
    const double mL = margins[0], mB = margins[1], mR = margins[2], mT = margins[3];

    if (pageSizeDriven) {
        cellWidth = pageWidth + gL + gR;
        cellHeight = pageHeight + gT + gB;
    } else {
        // The whole remainder is shared by the columns (rows); gaps sit between page pairs.
        cellWidth = ((gridRect[2] - gridRect[0]) - mL - mR - ((Nx - 1) / 2) * (gL + gR)) / Nx;
        cellHeight = ((gridRect[3] - gridRect[1]) - mB - mT - ((Ny - 1) / 2) * (gB + gT)) / Ny;
    }

    if (c == 0) {
        xAccumulator_ = 0;
        if (runPhase == 2 && ((side == 0 && firstColumnOffsetSide == 1) ||
                              (side == 1 && firstColumnOffsetSide == 2)))
            xAccumulator_ = firstColumnOffset;
        if (r == 0)
            yAccumulator_ = 0;
        else
            yAccumulator_ += rowStartHeight_;
        rowStartHeight_ = cellHeight;
    } else {
        xAccumulator_ += lastCellWidth_;
    }
    lastCellWidth_ = cellWidth;

    double* front = cellRect[0];
    front[0] = mL + xAccumulator_ + creepX;
    front[1] = yAccumulator_ + mB + creepY;
    front[2] = front[0] + cellWidth;
    front[3] = front[1] + cellHeight;
    if (runPhase == 3) {
        front[0] += sheetOffset[0];
        front[2] += sheetOffset[0];
        front[1] += sheetOffset[1];
        front[3] += sheetOffset[1];
        if (side == 0) {
            const bool hasWidth = sheet.Front.surfaceRect[2] - sheet.Front.surfaceRect[0] > 0;
            backShift_ = hasWidth && front[2] > rightLimit
                             ? rightLimit - front[2] + sheetOffset[0]
                             : 0;
        }
    }

    leftCode = (c > 0 && Nx > 1 ? 1 : 0) + 2 * (r > 0 && Ny > 1 ? 1 : 0);
    rightCode = (c < Nx - 1 ? 1 : 0) + 2 * (r < Ny - 1 ? 1 : 0);
    neighbourCode = leftCode + 4 * rightCode;

    const double o = clipOverlap;
    const double creep = layout.creepValue;
    auto clip = [&](const double* cellBox, const double* area, double* out) {
        out[0] = (leftCode & 1) ? cellBox[0] + gL - std::min(gL, o) : area[0] + gL - o;
        out[1] = (leftCode & 2) ? cellBox[1] + gB - std::min(o, gB) : area[1] + gB - o;
        out[2] = (rightCode & 1) ? cellBox[2] - gR + std::min(gR, o) : area[2] - gR + o;
        out[3] = (rightCode & 2) ? cellBox[3] - gT + std::min(o, gT) : area[3] - gT + o;
        if (creep > 0) {
            out[0] -= signOf(creepX) * std::max(0.0, std::fabs(creepX) - gL);
            out[1] -= signOf(creepY) * std::max(0.0, std::fabs(creepY) - gB);
            out[2] -= signOf(creepX) * std::max(0.0, std::fabs(creepX) - gR);
            out[3] -= signOf(creepY) * std::max(0.0, std::fabs(creepY) - gT);
        }
    };
    clip(front, sheet.Front.printableArea, clipRect[0]);

    double* back = cellRect[1];
    std::copy(front, front + 4, back);
    double shift = 0;
    if (runPhase == 3) {
        shift = (mR - mL) - (rightLimit - backMediaWidth);
        if (centerAlignment && mL < 0 && !layout.backOnFront)
            shift += mL - mR + shift;
        else if (backShift_ < 0)
            shift += backShift_;
    }
    back[0] += shift;
    back[2] += shift;
    clip(back, sheet.Back.printableArea, clipRect[1]);
    return 1;
}

} // namespace RIRI
