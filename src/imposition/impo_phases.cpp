// Step and repeat in phases: the job's pages are imposed on folding sheets of one size, the
// folding sheets are laid out as the pages of a virtual job on the press sheet, the press
// sheets are filled (impo_press_sheets.cpp), and roll media are cut to what the content needs.
// Each phase borrows the parameters, bends them for its own calculation and puts them back.
#include "imposition/impo_allocate_scheme.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "imposition/impo_data_sets.h"
#include "imposition/impo_engine.h"
#include "imposition/impo_util.h"
#include "infra/dbg_client.h"
#include "jobticket/kvpdf_geometry.h"
#include "jobticket/page_distribution.h"

namespace RIRI {

namespace {

// The media fit runs the phases again with the size it found; a size that never settles
// stops after this many passes with the last result.
constexpr int32_t kPhaseMaxMediaFitPasses = 4;

// The largest virtual job of folding-sheet positions a press-sheet layout is made of.
constexpr int64_t kPhaseMaxPositions = 1000000;

void phaseCopyHeader(const ImpoOutputRec& from, ImpoOutputRec& to) {
    to.viewMode = from.viewMode;
    to.viewScale = from.viewScale;
    to.sideDistance = from.sideDistance;
    to.sheetNumber = from.sheetNumber;
    to.displayFlag = from.displayFlag;
    to.displayKind = from.displayKind;
    to.outputScope = from.outputScope;
    to.SelectedSurfaceVariants = from.SelectedSurfaceVariants;
}

// Back on front: the spread's right half (its top half for work and tumble) is the back's.
void phaseHalveForBackOnFront(ImpoLayoutParams& L) {
    if (!L.backOnFront)
        return;
    if (L.spreadAxis)
        L.spreadBox[3] /= 2;
    else
        L.spreadBox[2] /= 2;
}

// The job's trim box: the largest (with bleed) for page proofs and roll media, else the most
// frequent (without bleed); left as it was without pages.
void phaseTrimBox(const ImpoLayoutParams& L, const PagesMetaDataRec& pages, double bleed,
                  double out[4]) {
    if (L.pageProofer || L.pdfTrimSizeMode == -2) {
        _DetermineLargestTrimBox(pages, bleed, out);
        return;
    }
    TrimBoxGroupRec group;
    std::copy(out, out + 4, group.trimBox);
    _DeterminePredominatelyTrimBox(pages, 0, group);
    std::copy(group.trimBox, group.trimBox + 4, out);
}

ImpoStepPart phaseStepPart(const ImpoLayoutParams& L) {
    ImpoStepPart step;
    step.gapX = L.stepDocsGutter[0];
    step.gapY = L.stepDocsGutter[1];
    step.gridNx = L.customNumberUp[0];
    step.gridNy = L.customNumberUp[1];
    return step;
}

void phaseCheckGrid(int32_t Nx, int32_t Ny, const char* function) {
    if (Nx < 1 || Ny < 1)
        throwEngineError(kInvalidTicketParameters, function, __LINE__);
}

// How a folding sheet at a position turns on the press sheet: by the scheme's rotation, every
// other column turned back where the rotation alternates; the back's columns run mirrored.
int32_t phasePositionRotation(int32_t rotation, bool alternate, bool front, int64_t col,
                              int32_t Nx) {
    const bool odd = col % 2 != 0;
    if (front) {
        switch (rotation) {
        case 1:
            return odd && alternate ? 270 : 90;
        case 2:
            return odd && alternate ? 0 : 180;
        case 3:
            return odd && alternate ? 90 : 270;
        default:
            return 0;
        }
    }
    const bool same = (col % 2) == (Nx % 2);
    switch (rotation) {
    case 1:
        return alternate && same ? 90 : 270;
    case 3:
        return alternate && same ? 270 : 90;
    case 2:
        return alternate && same ? 0 : 180;
    default:
        return 0;
    }
}

// One virtual page per folding-sheet position, turned as the folding sheet is, and the cells
// that take them.
void phaseFoldingSheetPositions(ImpoLayoutParams& L, PagesMetaDataRec& pages, int32_t Nx,
                                int32_t Ny, int64_t perSheet, int64_t m, double width,
                                double height) {
    const int32_t rotation = L.FoldingSchema.rotate;
    const bool alternate = L.FoldingSchema.alternateRotation != 0;
    const int64_t cellsFront = int64_t(Nx) * Ny;
    L.FoldingSchema.pages.clear();
    pages.vPages.reserve(static_cast<std::size_t>(m));
    for (int64_t k = 0; k < m; ++k) {
        PageMetaData p;
        p.documentNumber = -1;
        p.pageNumber = static_cast<int32_t>(k + 1);
        const int64_t col = Nx == 1 ? k : k % Nx;
        const int32_t degrees =
            phasePositionRotation(rotation, alternate, k % perSheet < cellsFront, col, Nx);
        p.rotation = degrees;
        const bool quarter = degrees == 90 || degrees == 270;
        const double box[4] = {0, 0, quarter ? height : width, quarter ? width : height};
        // Every box of the position, the one the cell's cut block is read from among them.
        for (double* b : {p.mediaBox, p.cropBox, p.trimBox, p.spareBox, p.bleedBox})
            std::copy(box, box + 4, b);
        pages.vPages.push_back(p);
        if (k < 2 * cellsFront) {
            FoldingPagePos cell;
            cell.index = static_cast<int32_t>(k);
            if (k < cellsFront) {
                const bool lastRow = k / Nx == Ny - 1, lastColumn = k % Nx == Nx - 1;
                cell.edgeFlags = lastRow ? (lastColumn ? 3 : 2) : (lastColumn ? 1 : 0);
            } else {
                const int64_t j = k - cellsFront;
                const bool lastRow = j / Nx == Ny - 1;
                cell.edgeFlags = j % Nx == 0 ? (lastRow ? 3 : 1) : (lastRow ? 5 : 4);
            }
            L.FoldingSchema.pages[static_cast<int32_t>(k + 1)] = cell;
        }
    }
}

// The six master pages of the positions: the folding sheet's size with the gap on the sides
// where a position has a neighbour (see phaseCellMasterPages).
void phaseFoldingSheetMasterPages(ImpoLayoutParams& L, double width, double height, double gapX,
                                  double gapY) {
    const double extras[6][4] = {{0, gapX, gapY, 0}, {0, 0, gapY, 0},    {0, gapX, 0, 0},
                                 {0, 0, 0, 0},       {gapX, 0, gapY, 0}, {gapX, 0, 0, 0}};
    L.vMasterPages.clear();
    for (const auto& e : extras) {
        ImpoMasterPage mp;
        mp.name = L"FoldingSheet";
        mp.sizeName = L"Custom";
        mp.size[0] = width;
        mp.size[1] = height;
        mp.pagePositionMode = 3;
        setMasterPageExtraSpace(mp, e);
        L.vMasterPages.push_back(mp);
    }
}

// The press-sheet layout places the folding sheets one up, as perfect-bound single pages
// without creep and without the grid's gaps; cut marks of the cut blocks become the cells'.
void phaseOneUpPositions(ImpoDataRec& P, ImpoLayoutParams& L) {
    L.stepDocsGutter[0] = L.stepDocsGutter[1] = 0;
    L.stepDocsX = L.stepDocsY = 1;
    L.stepDocsFlag = 0;
    ImpoMarksParams& marks = L.Marks;
    if (L.FoldingSchema.autoGaps)
        marks.cutblockCutMarkOWL[0] -= marks.cutblockCutMarkOWL[1];
    L.creepValue = 0;
    L.creepMode = L"off";
    if (marks.markMode & 4) {
        marks.markMode = 1;
        std::copy(marks.cutblockCutMarkOWL, marks.cutblockCutMarkOWL + 3, marks.cutMarkOWL);
    } else {
        marks.markMode &= 0x10;
    }
    L.FoldingSchema.autoGaps = 0;
    L.fromPDFMode = 1;
    L.pageDistributionType = PageDistribution::kPerfectBound;
    P.impoMethod = 1;
    L.numberUpX = L.numberUpY = 1;
    L.spareFlags[0] = L.spareFlags[1] = 0;
}

// A centred grid (or a custom top on sheet media) becomes a custom offset: that of the first
// master page, a gap after every position, half of it given back.
void phaseGridOffset(ImpoLayoutParams& L, int32_t Nx, int32_t Ny, double gapX, double gapY,
                     const char* kName) {
    const std::vector<MediaTypeRec>& types = L.Media.theMConfigInfo.vMediaTypes;
    const bool customTopOnSheet =
        L.signatureMarginMode == L"customTop" && !(!types.empty() && types[0].flag == 1);
    const bool center = L.signatureMarginMode == L"center";
    if (!center && !customTopOnSheet)
        return;
    double ox = 0, oy = 0;
    _IECalculateCustomOffsetValues(schemaPartOf(L), L.vMasterPages, L"center", L.spreadBox, Nx, Ny,
                                   1, 1, FreeSpace::Kept, 0, ox, oy);
    DBG_TRACE(DBG::LEVEL_VERBOSE, kName, "Offset Left = " << ox << ", Bottom = " << oy);
    if (center) {
        L.signatureMargin[0] = gapX * 0.5 + ox;
        L.signatureMargin[1] = gapY * 0.5 + oy;
    } else {
        L.signatureMargin[1] = (gapY * 0.5 + oy) * 2 - L.signatureMargin[1];
    }
    L.signatureMarginMode = L"custom";
}

// Each cell's master page: a gap only between positions. Across, the edge flags say it: on
// the front right of every column but the last, on the back (turned over) left of every
// column but the first. Up, the grid is walked from the bottom row, so the row without a
// gap below it is the first. The layout itself must not put a gap after the last column or
// row, nor the back's on the wrong side.
void phaseCellMasterPages(ImpoLayoutParams& L, int32_t Nx, int64_t cellsFront) {
    for (auto& [number, cell] : L.FoldingSchema.pages) {
        const int64_t k = number - 1, j = k < cellsFront ? k : k - cellsFront;
        const bool firstRow = j / Nx == 0;
        if (k < cellsFront)
            cell.masterPageIndex = (j % Nx == Nx - 1 ? 1 : 0) + (firstRow ? 2 : 0);
        else if (j % Nx == 0)
            cell.masterPageIndex = firstRow ? 3 : 1;
        else
            cell.masterPageIndex = firstRow ? 5 : 4;
    }
}

// What the pages cover on the first press sheet, front and back: its first cut blocks.
void phaseReadSujetBoxes(ImpoOutputRec& layout, const ImpoLayoutParams& L, const char* kName) {
    const std::vector<ImpoSheetRec>& sheets = layout.PrintLayout.Sig.vSheets;
    if (sheets.empty()) {
        DBG_TRACE(DBG::LEVEL_WARNING, kName, "No Sujet Info: PressSheetLayoutSig.vSheets.empty()");
        return;
    }
    DBG_TRACE(DBG::LEVEL_INFO, kName,
              "Successfully calculated the Layout for " << sheets.size() << " folding sheet(s)");
    const ImpoSheetRec& first = sheets.front();
    if (!first.Front.vCutBlocks.empty()) {
        const ImpoRect& f = first.Front.vCutBlocks.front();
        std::copy(f.begin(), f.end(), layout.SujetFrontBox);
        if (!first.Back.vCutBlocks.empty()) {
            const ImpoRect& b = first.Back.vCutBlocks.front();
            std::copy(b.begin(), b.end(), layout.SujetBackBox);
        }
    }
    const double* F = layout.SujetFrontBox;
    const double* B = layout.SujetBackBox;
    DBG_TRACE(DBG::LEVEL_VERBOSE, kName,
              "Sujet Offset [ Left Bottom ] = [" << L.signatureMargin[0] << " "
                                                 << L.signatureMargin[1] << "]");
    DBG_TRACE(DBG::LEVEL_VERBOSE, kName,
              "Sujet Front [ llx lly urx ury ] = [" << F[0] << " " << F[1] << " " << F[2] << " "
                                                    << F[3] << "]");
    DBG_TRACE(DBG::LEVEL_VERBOSE, kName,
              "Sujet Back [ llx lly urx ury ] = [" << B[0] << " " << B[1] << " " << B[2] << " "
                                                   << B[3] << "]");
}

// Work and tumble: the backs turn about the horizontal axis.
void phaseTumbleBacks(const ImpoOutputRec& output, const ImpoLayoutParams& L,
                      std::vector<ImpoSheetRec>& sheets) {
    if (output.displayKind != 0 || L.spreadAxis != 1)
        return;
    const ExposingWindowRec& W = L.ExposingWindow;
    double D = L.spreadBox[2] - L.spreadBox[0];
    const double C = L.spreadBox[3] - L.spreadBox[1];
    const bool mirrored = output.viewMode != 0 && output.viewMode != 2;
    if (mirrored && output.displayFlag == 1)
        D *= 3;
    for (ImpoSheetRec& sheet : sheets) {
        const double* IA = sheet.Back.printableArea;
        const double a = W.width - (IA[2] - IA[0]);
        const double b = W.height - (IA[3] - IA[1]);
        double e = D, f = C;
        if (!mirrored && output.outputScope == 0) {
            e = D - (a - 2 * W.x);
            f = C - (b - 2 * W.y);
        } else if (mirrored && output.displayFlag == 1) {
            e = 2 * output.sideDistance + D - (a - 2 * W.x);
            f = b - 2 * W.y + C;
        }
        const double T[6] = {-1, 0, 0, -1, e, f};
        for (ImpoRect& r : sheet.Back.vCutBlocks)
            _transRect(r.data(), T, RectOrder::Normalised);
        for (PlacedObjectRec& po : sheet.Back.vPlacedObjects) {
            const int32_t kind = po.Details.markKind;
            if (po.markFlag != 0 && kind >= 4 && kind <= 8)
                continue;
            _concat(po.ctm, T);
            _transRect(po.clipRect, T, RectOrder::Normalised);
            _transRect(po.rect, T, RectOrder::Normalised);
            _transRect(po.rect2, T, RectOrder::Normalised);
            _transRect(po.Cell.cellRect, T, RectOrder::Normalised);
        }
    }
}

// Distributions that take the job's pages one after another run as perfect bound: the sheets
// take the pages into the cells of the folding scheme; without one (or with a single cell)
// each folding sheet is one leaf. A scheme of several cells replaced by the one-up leaf put a
// single page on every sheet.
void phaseConsecutiveAsPerfectBound(ImpoLayoutParams& L) {
    const int32_t T = L.pageDistributionType;
    if (T != PageDistribution::kNone && T != PageDistribution::kConsecutive &&
        T != PageDistribution::kCutAndStackPerSheet && T != PageDistribution::kCutAndStackPiled)
        return;
    L.pageDistributionType = PageDistribution::kPerfectBound;
    if (int64_t(L.FoldingSchema.numberUpX) * L.FoldingSchema.numberUpY <= 1 ||
        L.FoldingSchema.pages.size() <= 1) {
        L.FoldingSchema.numberUpX = L.FoldingSchema.numberUpY = 1;
        L.FoldingSchema.pages.clear();
        FoldingPagePos front, back;
        front.index = 0;
        back.index = 1;
        L.FoldingSchema.pages[1] = front;
        L.FoldingSchema.pages[2] = back;
    }
}

// Where the exposing window lies for this run: at the medium's calculated position, with the
// marks fitted into it, the spread itself for a single-sided view of one scope.
void phasePlaceExposingWindow(ImpoParameterDataIn& input, const ImpoOutputRec& output,
                              const char* kName) {
    ImpoDataRec& P = input.parameters.params();
    ImpoLayoutParams& L = P.PrintLayout;
    if (L.Media.flag) {
        const double X = runMediaX(L);
        if (X != L.ExposingWindow.x) {
            DBG_TRACE(DBG::LEVEL_INFO, kName,
                      "The automatically calculated horizontal position of the media is "
                      "different from the given value.");
            DBG_TRACE(DBG::LEVEL_INFO, kName,
                      "Given: " << L.ExposingWindow.x
                                << "Proceeding with calculated Position X: " << X);
            L.ExposingWindow.x = X;
        }
    }
    // Marks moved into the window move the marks sheet made from them too.
    if (!L.pageProofer && _FitMarksIntoExposingWindow(L.Marks, L.ExposingWindow))
        input.parameters.parser().getImpoTemplateData(P, input.parameters.jobData(), L"");
    if (output.viewMode == 2 && output.outputScope != 0) {
        L.ExposingWindow.x = L.ExposingWindow.y = 0;
        L.ExposingWindow.width = L.spreadBox[2] - L.spreadBox[0];
        L.ExposingWindow.height = L.spreadBox[3] - L.spreadBox[1];
    }
    // A centred medium takes the imaging area's corner along: the press sheet's media boxes
    // and the sheet marks measured from it start where the window puts the medium, as its
    // cells do (the given corner would leave both on the window's edge, off the medium).
    if (L.Media.flag)
        L.Media.ImagingArea.rect[0] = L.ExposingWindow.x;
}

// Automatic rotation: the folding sheet turns a quarter where it fits the medium only so (or,
// fitting by scale, where its long side runs across the medium's short one).
void phaseTurnToMedium(ImpoDataRec& P, const PagesMetaDataRec& pages, double bleed,
                       ImpoOutputRec& output) {
    ImpoLayoutParams& L = P.PrintLayout;
    if (L.FoldingSchema.rotate != 4 || L.vMasterPages.empty())
        return;
    ImpoMasterPage& mp = impoAt(L.vMasterPages, L.FoldingSchema.spareInt);
    if (mp.sizeName == L"FromPDF") {
        phaseTrimBox(L, pages, bleed, output.PDFTrimBox);
        const double* t = output.PDFTrimBox;
        mp.size[0] = (t[2] - t[0]) * mp.spareDoubles[0];
        mp.size[1] = (t[3] - t[1]) * mp.spareDoubles[1];
    }
    const double pw = mp.size[0], ph = mp.size[1];
    double W = L.Media.Body.dimension[0], H = L.Media.Body.dimension[1];
    if (L.spreadOrientation == 1)
        std::swap(W, H);
    const bool fit = P.LayoutModification.fitMode == 2 || P.LayoutModification.fitMode == 3;
    int32_t rotation = 0;
    if (!(W > 4394.67 && H > 4394.67)) {
        const bool portrait = ph > pw, portraitMedia = H >= W;
        bool turn = false;
        if (portrait && portraitMedia)
            turn = W > ph;
        else if (portrait && ph > H)
            turn = W > ph || fit;
        else if (!portrait && portraitMedia && pw > W)
            turn = H > pw || fit;
        else if (!portrait && !portraitMedia)
            turn = H > pw;
        if (turn)
            rotation = 3;
    }
    L.FoldingSchema.rotate = rotation;
}

// What the press sheets' content covers: the union of the front's placed objects, the info
// text counted by its height above the first.
void phaseContentBox(const ImpoLayoutParams& L, const std::vector<ImpoSheetRec>& sheets,
                     double box[4]) {
    bool first = true;
    const TextMarkParams& info = L.Marks.InfoText;
    for (const ImpoSheetRec& sheet : sheets)
        for (const PlacedObjectRec& po : sheet.Front.vPlacedObjects) {
            if (po.markFlag == 1 && po.Details.markKind == 4) {
                if (!first && (info.rotation == 0 || info.rotation == 3))
                    box[3] += info.position[1] + (po.Details.markBox[3] - po.Details.markBox[1]);
                continue;
            }
            uniteRect(box, po.clipRect, first);
        }
}

// The medium a roll is cut to: its open length (the largest a roll gives) becomes what the
// content needs, grid by grid where the master page has a size of its own. True where the
// medium is such a roll; else newBox stays the content box.
bool phaseCutRollMedium(const ImpoLayoutParams& L, const double box[4], double newBox[4],
                        const char* kName) {
    std::copy(box, box + 4, newBox);
    const std::vector<MediaTypeRec>& types = L.Media.theMConfigInfo.vMediaTypes;
    const MediaTypeRec& medium = impoAt(types, 0);
    if (medium.flag != 1)
        return false;
    DBG_TRACE(DBG::LEVEL_INFO, kName,
              "Roll material size: [" << medium.dimension[0] << ", " << medium.dimension[1] << "]");
    const ImpoMasterPage& mp = impoAt(L.vMasterPages, L.FoldingSchema.spareInt);
    double e[4];
    masterPageExtraSpace(mp, e);
    const bool customTop = L.signatureMarginMode == L"customTop";
    const bool autoGaps = L.FoldingSchema.autoGaps != 0;
    if (medium.dimension[1] == 28352) {
        double height = (box[3] - box[1]) + (customTop ? L.signatureMargin[1] : 0);
        if (!autoGaps) {
            height += e[2] + e[3];
            if (mp.sizeName != L"FromPDF") {
                const int32_t Ny = L.stepDocsY;
                height = (Ny - 1) * L.stepDocsGutter[1] + mp.size[1] * Ny +
                         (customTop ? L.signatureMargin[1] : 0) + (e[2] + e[3]) * Ny;
            }
        }
        const double r[4] = {0, 0, medium.dimension[0], height};
        std::copy(r, r + 4, newBox);
        return true;
    }
    if (medium.dimension[0] == 28352) {
        double widthNeeded = (box[2] - box[0]) + (customTop ? L.signatureMargin[0] : 0);
        if (!autoGaps) {
            widthNeeded += e[0] + e[1];
            if (mp.sizeName != L"FromPDF") {
                const int32_t Nx = L.stepDocsX;
                widthNeeded = (Nx - 1) * L.stepDocsGutter[0] + mp.size[0] * Nx +
                              (customTop ? L.signatureMargin[0] : 0) + (e[0] + e[1]) * Nx;
            }
        }
        const double r[4] = {0, 0, widthNeeded, medium.dimension[1]};
        std::copy(r, r + 4, newBox);
        return true;
    }
    return false;
}

// The medium the next pass runs with: the size found, a roll's segment set from it.
void phaseTakeMediumSize(ImpoDataRec& P, double W2, double H2, const char* kName) {
    ImpoLayoutParams& L = P.PrintLayout;
    L.ExposingWindow.width = W2;
    L.ExposingWindow.height = H2;
    DBG_TRACE(DBG::LEVEL_INFO, kName,
              "Recalculate the Layout with new media size: width = " << W2 << " height = " << H2
                                                                     << " ...");
    std::vector<MediaTypeRec>& mediaTypes = L.Media.theMConfigInfo.vMediaTypes;
    if (impoAt(mediaTypes, 0).flag == 1) {
        P.LayoutModification.rollSegment[0] = W2;
        P.LayoutModification.rollSegment[1] = H2;
        DBG_TRACE(DBG::LEVEL_INFO, kName,
                  "Setting Roll segment width = " << W2 << " height = " << H2);
        mediaTypes[0].flag = 0;
    }
    L.ExposingWindow.x = L.ExposingWindow.y = 0;
    for (MediaTypeRec& t : mediaTypes) {
        t.dimension[0] = W2;
        t.dimension[1] = H2;
        const double a[4] = {0, 0, W2, H2};
        std::copy(a, a + 4, t.printableArea);
    }
    L.Media.Body.dimension[0] = W2;
    L.Media.Body.dimension[1] = H2;
    L.spreadOrientation = 0;
}

// A print range keeps only the folding sheets whose pages the press sheets show.
void phaseKeepShownFoldingSheets(ImpoOutputRec& folded, const std::vector<ImpoSheetRec>& sheets) {
    std::set<int32_t> used;
    for (const ImpoSheetRec& sheet : sheets)
        for (const PlacedObjectRec& po : sheet.Front.vPlacedObjects)
            if (po.markFlag == 0 && po.foldingSheet >= 0)
                used.insert(po.foldingSheet + 1);
    std::vector<ImpoSheetRec> kept;
    for (ImpoSheetRec& sheet : folded.PrintLayout.Sig.vSheets)
        if (used.count(sheet.sheetNumber))
            kept.push_back(std::move(sheet));
    folded.PrintLayout.Sig.vSheets = std::move(kept);
    folded.PrintLayout.Sig.numSheets = static_cast<int32_t>(folded.PrintLayout.Sig.vSheets.size());
}

constexpr const char* kFoldingSizeName = "ImpoAllocateScheme::runCalculateFoldingSheetSize";

// A template's pages: as many as its folding schema's positions fill on the grid (Nx by Ny
// where the grid does not repeat), or the number the user asked for when larger; new pages
// count on from the last.
void makeTemplatePages(ImpoDataRec& P, const ImpoLayoutParams& L, PagesMetaDataRec& pages,
                       int32_t Nx, int32_t Ny) {
    for (PageMetaData& p : pages.vPages) {
        p.documentNumber = -1;
        p.pageKind = 5;
    }
    int64_t highest = 0;
    for (const auto& [number, pos] : L.FoldingSchema.pages) {
        (void)number;
        highest = std::max<int64_t>(highest, int64_t(pos.index) + 1);
    }
    const int64_t c = highest * (L.stepRepeatX ? 1 : Nx) * (L.stepRepeatY ? 1 : Ny);
    const int64_t R = P.templateCreationPages;
    if (c > kPhaseMaxPositions || R > kPhaseMaxPositions)
        throwEngineError(kInvalidTicketParameters, kFoldingSizeName, __LINE__);
    P.calculatedPageCount = static_cast<int32_t>(c);
    if (c < R)
        DBG_TRACE(DBG::LEVEL_INFO, kFoldingSizeName,
                  "the User's number of requested pages ("
                      << R << ") exceeds the number of calculated pages (" << c << ")");
    const std::size_t N = static_cast<std::size_t>(std::max(c, R));
    if (pages.vPages.size() > N) {
        pages.vPages.resize(N);
    } else {
        while (!pages.vPages.empty() && pages.vPages.size() < N) {
            PageMetaData next = pages.vPages.back();
            next.pageNumber += 1;
            pages.vPages.push_back(next);
        }
    }
}

// The folding sheet's size from the first cut block of the folded run's first sheet, turned
// with the schema and with the gripper margin; zero when the run formed none.
void foldedSheetSize(const ImpoOutputRec& folded, const ImpoLayoutParams& L, int32_t rotation,
                     double& width, double& height) {
    if (folded.PrintLayout.Sig.vSheets.empty()) {
        DBG_TRACE(DBG::LEVEL_ERROR, kFoldingSizeName,
                  "m_IdoFoldingSheets.m_pData->PrintLayout.Sig.vSheets.empty()");
    } else if (folded.PrintLayout.Sig.vSheets.front().Front.vCutBlocks.empty()) {
        DBG_TRACE(DBG::LEVEL_ERROR, kFoldingSizeName, "firstSheet.Front.vCutBlocks.empty()");
    } else {
        const ImpoRect& b = folded.PrintLayout.Sig.vSheets.front().Front.vCutBlocks.front();
        width = b[2] - b[0];
        height = b[3] - b[1];
        const bool exchanged = rotation == 1 || rotation == 3;
        if (exchanged)
            std::swap(width, height);
        if (L.FoldingSchema.gripper == 1 || L.FoldingSchema.gripper == 2)
            (exchanged ? height : width) += L.FoldingSchema.gripperMargin;
        DBG_TRACE(DBG::LEVEL_VERBOSE, kFoldingSizeName,
                  "Folding Sheet [Width Height] = [" << width << " " << height << "]");
    }
}

} // namespace

int32_t ImpoAllocateScheme::runCalculateFoldingSheetSize(ImpoParameterDataIn& input,
                                                         ImpoOutputRec& output, double& width,
                                                         double& height) {
    constexpr const char* kName = kFoldingSizeName;
    DBG_TRACE_SCOPE(kName);
    (void)output;
    phase = 1;
    ImpoDataRec& P = input.parameters.params();
    const ImpoDataRec kept = P;
    ImpoLayoutParams& L = P.PrintLayout;
    PagesMetaDataRec& pages = input.content.pages();
    L.Marks.markMode = 0;
    L.creepValue = 0;
    L.creepMode = L"off";
    std::vector<ImpoMasterPage> masters = L.vMasterPages;
    int32_t Nx = L.stepDocsX, Ny = L.stepDocsY;

    phaseHalveForBackOnFront(L);

    double target[2] = {L.pdfTrimSize[0], L.pdfTrimSize[1]};
    if (!masters.empty()) {
        ImpoMasterPage& mp = impoAt(masters, L.FoldingSchema.spareInt);
        if (mp.sizeName == L"FromPDF") {
            double box[4] = {0, 0, 0, 0};
            phaseTrimBox(L, pages, L.signatureBleed, box);
            mp.size[0] = (box[2] - box[0]) * mp.spareDoubles[0];
            mp.size[1] = (box[3] - box[1]) * mp.spareDoubles[1];
        }
        target[0] = mp.size[0];
        target[1] = mp.size[1];
        L.vMasterPages = masters;
    }

    // The run keeps the switch: with automatic gaps the folding sheet is the whole grid cell
    // and the sheet marks (register marks, colour strip) go inside its edges.
    savedAutoGaps = L.FoldingSchema.autoGaps != 0;
    foldingSchemaFlag = savedAutoGaps;
    L.FoldingSchema.autoGaps = 0;

    if (L.stepDocsFlag) {
        int32_t gx = 1, gy = 1;
        signaturePageGrid(L, gx, gy);
        _IECalculateAutoRepeatMaxGrid(schemaPartOf(L), L.vMasterPages, L.signatureMarginMode,
                                      L.spreadBox, target, phaseStepPart(L), L.FoldingSchema.rotate,
                                      gx, gy,
                                      savedAutoGaps ? FreeSpace::Distributed : FreeSpace::Kept,
                                      L.signatureMargin[0], L.signatureMargin[1], Nx, Ny);
        masters = L.vMasterPages;
    }
    phaseCheckGrid(Nx, Ny, kName);

    double offset[2] = {0, 0};
    if (savedAutoGaps && L.signatureMarginMode == L"custom") {
        offset[0] = L.signatureMargin[0] / Nx;
        offset[1] = L.signatureMargin[1] / Ny;
    }
    double share[2] = {0, 0};
    {
        double* S = L.spreadBox;
        const double cw = (S[2] - S[0]) / Nx - double(Nx - 1) / Nx * L.stepDocsGutter[0];
        const double ch = (S[3] - S[1]) / Ny - double(Ny - 1) / Ny * L.stepDocsGutter[1];
        const double cell[4] = {offset[0], offset[1], offset[0] + cw, offset[1] + ch};
        std::copy(cell, cell + 4, S);
        share[0] = cw;
        share[1] = ch;
    }
    const int32_t rotation = L.FoldingSchema.rotate;
    L.FoldingSchema.rotate = 0;

    if (P.templateCreationMode)
        makeTemplatePages(P, L, pages, Nx, Ny);

    foldingSheets_->invalidate();
    run(input, foldingSheets_->result());

    width = height = 0;
    const ImpoOutputRec& folded = foldingSheets_->result();
    // With automatic gaps the folding sheet is this phase's share of the spread (the free space
    // becomes the gaps around its pages), not the width of one page.
    if (savedAutoGaps) {
        width = share[0] - offset[0];
        height = share[1] - offset[1];
    } else {
        foldedSheetSize(folded, L, rotation, width, height);
    }

    P = kept;
    P.PrintLayout.vMasterPages = masters;
    P.PrintLayout.stepDocsX = Nx;
    P.PrintLayout.stepDocsY = Ny;
    return 1;
}

int32_t ImpoAllocateScheme::runCreateFoldingSheets(ImpoParameterDataIn& input,
                                                   ImpoOutputRec& output, double width,
                                                   double height, int32_t& count) {
    DBG_TRACE_SCOPE("ImpoAllocateScheme::runCreateFoldingSheets");
    phase = 2;
    ImpoDataRec& P = input.parameters.params();
    JobDataRec& job = input.parameters.jobData();
    const ImpoDataRec kept = P;
    const JobDataRec keptJob = job;
    ImpoLayoutParams& L = P.PrintLayout;

    const bool turned = L.FoldingSchema.rotate == 1 || L.FoldingSchema.rotate == 3;
    const double w = turned ? height : width, h = turned ? width : height;
    const double spread[4] = {0, 0, w, h};
    std::copy(spread, spread + 4, L.spreadBox);
    MediaTypeRec media;
    media.Resource.identifier = L"-1";
    media.Resource.name = L"internal";
    media.dimension[0] = w;
    media.dimension[1] = h;
    const double area[4] = {0, 0, w, h};
    std::copy(area, area + 4, media.printableArea);
    L.Media.theMConfigInfo.vMediaTypes = {media};
    L.Media.numMediaTypes = 1;
    L.Media.Body.name = L"internal";
    L.Media.Body.dimension[0] = w;
    L.Media.Body.dimension[1] = h;
    L.stepDocsX = L.stepDocsY = 1;
    L.stepDocsFlag = 0;
    L.stepRepeatX = L.stepRepeatY = L.sequentialStepRepeat = L.backOnFront = 0;
    L.signatureMarginMode = savedAutoGaps ? L"center" : L"custom";
    std::fill(L.signatureMargin, L.signatureMargin + 4, 0.0);
    L.FoldingSchema.rotate = 0;
    L.Marks.InfoText.infoTextMethod.clear();
    L.Marks.ColorBar.name.clear();
    L.Marks.vPDFMarks.clear();

    foldingSheets_->invalidate();
    if (output.outputScope == 2)
        phaseCopyHeader(output, foldingSheets_->result());
    savedMarkMode = L.Marks.markMode;
    L.Marks.markMode &= ~4;
    run(input, foldingSheets_->result());
    count = static_cast<int32_t>(foldingSheets_->result().PrintLayout.Sig.vSheets.size());

    P = kept;
    job = keptJob;
    return 1;
}

int32_t ImpoAllocateScheme::runCalculatePressSheetLayout(ImpoParameterDataIn& input,
                                                         ImpoOutputRec& output, double width,
                                                         double height, int32_t count) {
    constexpr const char* kName = "ImpoAllocateScheme::runCalculatePressSheetLayout";
    DBG_TRACE_SCOPE(kName);
    phase = 3;
    ImpoDataRec& P = input.parameters.params();
    JobDataRec& job = input.parameters.jobData();
    PagesMetaDataRec& pages = input.content.pages();
    const JobDataRec keptJob = job;
    const ImpoDataRec kept = P;
    // The job's pages are moved aside, not copied: held twice beside the folding sheets' virtual
    // pages, they were a tenth of a large job's peak.
    std::vector<PageMetaData> keptPageList = std::move(pages.vPages);
    pages.vPages.clear();
    const PagesMetaDataRec keptPages = pages;
    input.content.setDefault();
    job.printRangeMode = 0;
    job.vPrintRanges.clear();
    ImpoLayoutParams& L = P.PrintLayout;

    phaseHalveForBackOnFront(L);
    int32_t Nx = L.stepDocsX, Ny = L.stepDocsY;
    if (L.stepDocsFlag) {
        int32_t gx = 1, gy = 1;
        signaturePageGrid(L, gx, gy);
        const double target[2] = {width, height};
        _IECalculateAutoRepeatMaxGrid(schemaPartOf(L), L.vMasterPages, L.signatureMarginMode,
                                      L.spreadBox, target, phaseStepPart(L), L.FoldingSchema.rotate,
                                      gx, gy, FreeSpace::Kept, L.signatureMargin[0],
                                      L.signatureMargin[1], Nx, Ny);
    }
    phaseCheckGrid(Nx, Ny, kName);
    double gapX = Nx == 1 ? 0 : L.stepDocsGutter[0];
    double gapY = Ny == 1 ? 0 : L.stepDocsGutter[1];
    const int32_t sides = L.spreadType == 2 ? 2 : 1;
    const int64_t perSheet = int64_t(Nx) * Ny * sides;
    const int64_t m = perSheet * std::max(count, 0);
    if (m > kPhaseMaxPositions)
        throwEngineError(kInvalidTicketParameters, kName, __LINE__);
    L.FoldingSchema.numberUpX = Nx;
    L.FoldingSchema.numberUpY = Ny;
    L.FoldingSchema.spareInt = 0;
    L.FoldingSchema.gripper = 0;

    const int64_t cellsFront = int64_t(Nx) * Ny;
    phaseFoldingSheetPositions(L, pages, Nx, Ny, perSheet, m, width, height);
    phaseFoldingSheetMasterPages(L, width, height, gapX, gapY);
    phaseOneUpPositions(P, L);
    savedMarginMode = L.signatureMarginMode;
    phaseGridOffset(L, Nx, Ny, gapX, gapY, kName);
    phaseCellMasterPages(L, Nx, cellsFront);
    const double window[4] = {0, 0, L.ExposingWindow.width, L.ExposingWindow.height};
    std::copy(window, window + 4, L.spreadBox);

    pressSheetLayout_->invalidate();
    ImpoOutputRec& layout = pressSheetLayout_->result();
    phaseCopyHeader(output, layout);
    DBG_TRACE(DBG::LEVEL_INFO, kName, "Calculating Layout...");
    run(input, layout);

    phaseReadSujetBoxes(layout, L, kName);
    phaseTumbleBacks(output, L, layout.PrintLayout.Sig.vSheets);

    job = keptJob;
    printRange.mode = job.printRangeMode;
    printRange.ranges = job.vPrintRanges;
    printRange.surfaces = job.printRangeSurfaces;
    P = kept;
    pages = keptPages;
    pages.vPages = std::move(keptPageList);
    return 1;
}

int32_t ImpoAllocateScheme::runPhases(ImpoParameterDataIn& input, ImpoOutputRec& output) {
    constexpr const char* kName = "ImpoAllocateScheme::runPhases";
    DBG_TRACE_SCOPE(kName);
    ImpoDataRec& P = input.parameters.params();
    ImpoLayoutParams& L = P.PrintLayout;
    PagesMetaDataRec& pages = input.content.pages();
    status = 6;
    if (!recalculating)
        mediaFitPasses = 0;

    stackDepth = L.pageDistributionType == PageDistribution::kCutAndStackPiled
                     ? std::max(L.stackDepth, 0)
                     : -1;
    phaseConsecutiveAsPerfectBound(L);

    const ExposingWindowRec keptWindow = L.ExposingWindow;
    const ImpoNamedRect keptArea = L.Media.ImagingArea;
    phasePlaceExposingWindow(input, output, kName);
    bleed = L.signatureBleed;
    phaseTurnToMedium(P, pages, bleed, output);

    double w = 0, h = 0;
    runCalculateFoldingSheetSize(input, output, w, h);
    // The stacks run through every folding sheet the press sheet holds.
    stackCells = int64_t(L.stepRepeatX ? 1 : std::max(L.stepDocsX, 1)) *
                 (L.stepRepeatY ? 1 : std::max(L.stepDocsY, 1));
    int32_t n = 0;
    runCreateFoldingSheets(input, output, w, h, n);
    if (output.outputScope == 2 && printRange.mode != 2)
        return 2;
    {
        // Only for this layout, which is formed into press sheets at once.
        struct Cleared {
            bool& flag;
            ~Cleared() { flag = false; }
        } cleared{layoutCellsAsCutBlocks};
        layoutCellsAsCutBlocks = true;
        runCalculatePressSheetLayout(input, output, w, h, n);
        populatePressSheets(input, output);
    }

    ImpoOutputRec& made = pressSheets_->result();
    std::vector<ImpoSheetRec>& sheets = made.PrintLayout.Sig.vSheets;
    if (!sheets.empty()) {
        double box[4] = {0, 0, 0, 0};
        phaseContentBox(L, sheets, box);
        made.pageProofCopy = L.pageProofer;

        // The medium fits the content: a roll is cut to it, a page proof's sheet is the
        // content's; the phases run again until the size settles.
        double newBox[4];
        const bool open = phaseCutRollMedium(L, box, newBox, kName);
        const double W2 = newBox[2] - newBox[0], H2 = newBox[3] - newBox[1];
        const bool settled = (std::trunc(W2) == std::trunc(L.ExposingWindow.width) &&
                              std::trunc(H2) == std::trunc(L.ExposingWindow.height)) ||
                             (!open && !L.pageProofer);
        if (settled || !std::isfinite(W2) || !std::isfinite(H2) || !(W2 > 0) || !(H2 > 0)) {
            if (savedLayout) {
                L = *savedLayout;
                savedLayout.reset();
                recalculating = false;
            }
        } else if (mediaFitPasses + 1 >= kPhaseMaxMediaFitPasses) {
            DBG_TRACE(DBG::LEVEL_WARNING, kName,
                      "The media size did not settle after " << kPhaseMaxMediaFitPasses
                                                             << " passes; keeping the last layout");
            if (savedLayout) {
                L = *savedLayout;
                savedLayout.reset();
                recalculating = false;
            }
        } else {
            recalculating = true;
            if (!savedLayout)
                savedLayout = std::make_unique<ImpoLayoutParams>(L);
            phaseTakeMediumSize(P, W2, H2, kName);
            ++mediaFitPasses;
            commonInit(input);
            runPhases(input, output);
        }
    }

    L.ExposingWindow = keptWindow;
    L.Media.ImagingArea = keptArea;
    output.collatingStep = collatingStep;

    if (output.outputScope == 2) {
        if (!printRange.ranges.empty())
            phaseKeepShownFoldingSheets(foldingSheets_->result(), sheets);
        return 2;
    }
    return status;
}

} // namespace RIRI
