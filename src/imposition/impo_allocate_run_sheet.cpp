// The signature run's sheet: where the grid lies, the sides, the grid, margins and cell size,
// the counts of cells, slots and sheets, a template's distribution, the mark reference of the
// cell marks and the transforms of the editor's view.
#include "imposition/impo_allocate_scheme.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "imposition/impo_engine.h"
#include "imposition/impo_util.h"
#include "infra/dbg_client.h"
#include "jobticket/page_distribution.h"

namespace RIRI {

namespace {

constexpr const char* kRunSheetTrace = "ImpoAllocateScheme::run";

bool runBoxInvalid(const double* b) {
    return !(b[0] < b[2]) || !(b[1] < b[3]);
}

// The size of a cell of the pages' own size (w x h, its gaps apart) as the master page's share
// rule has it: the area's share of the grid of across x down cells, where the rule asks for it
// always or where cells of the pages' size would leave the area. Below half a point the pages
// still fit, as the placement's rounding has it.
void sheetShareCell(const ImpoMasterPage& mp, const double area[4], int32_t across, int32_t down,
                    double& w, double& h) {
    if (mp.sheetShare == SheetShare::kNever || runBoxInvalid(area) || across < 1 || down < 1)
        return;
    constexpr double kTolerance = 0.5;
    const double gx = mp.extraSpace[0] + mp.extraSpace[1];
    const double gy = mp.extraSpace[2] + mp.extraSpace[3];
    const double W = area[2] - area[0], H = area[3] - area[1];
    const bool leaves = across * (w + gx) > W + kTolerance || down * (h + gy) > H + kTolerance;
    if (mp.sheetShare == SheetShare::kWhenLarger && !leaves)
        return;
    w = std::max(W / across - gx, 0.0);
    h = std::max(H / down - gy, 0.0);
}

// The width of the press sheet's medium across the sheet: the first media type, or the body
// medium without media types; its height for a landscape spread.
double runMediaWidth(const ImpoLayoutParams& L) {
    const std::vector<MediaTypeRec>& types = L.Media.theMConfigInfo.vMediaTypes;
    const int axis = L.spreadOrientation == 1 ? 1 : 0;
    return types.empty() ? L.Media.Body.dimension[axis] : types[0].dimension[axis];
}

} // namespace

// On the press-sheet layout the cells are laid out in the exposing window, whose width the
// right margin is measured against, while the medium sits at the window's media offset: the
// fronts move by that offset and the backs are mirrored across the medium, so that a back lies
// behind its front once the sheet is turned.
void ImpoAllocateScheme::placeGridOnSheet(const ImpoLayoutParams& L) {
    if (phase == 3) {
        sheetOffset[0] = L.ExposingWindow.x;
        sheetOffset[1] = L.ExposingWindow.y;
        rightLimit = L.spreadBox[2];
        backMediaWidth = runMediaWidth(L);
        centerAlignment = savedMarginMode == L"center";
    } else {
        sheetOffset[0] = sheetOffset[1] = 0;
        rightLimit = backMediaWidth = 0;
        centerAlignment = false;
    }
    // A folding sheet with a gripper lip: its pages start after the lip, on the front for
    // mode 1 and on the back for mode 2 (the lip widened the sheet in the size phase).
    const int32_t gripper = L.FoldingSchema.gripper;
    if (phase == 2 && (gripper == 1 || gripper == 2) &&
        std::isfinite(L.FoldingSchema.gripperMargin)) {
        firstColumnOffset = L.FoldingSchema.gripperMargin;
        firstColumnOffsetSide = gripper;
    } else {
        firstColumnOffset = 0;
        firstColumnOffsetSide = 0;
    }
}

void ImpoAllocateScheme::chooseSides(const ImpoDataRec& P, const ImpoLayoutParams& L,
                                     ImpoOutputRec& output) {
    int32_t sidesCode = sides == 2 ? 3 : 1;
    if (impoMethod == 2) {
        sides = 1;
        sidesCode = 1;
        for (const ImpoSheetRec& sheet : P.Template.Data.Sig.vSheets)
            if (!sheet.Back.vPlacedObjects.empty()) {
                sides = 2;
                sidesCode = 3;
                break;
            }
    }
    output.sidesCode = sidesCode;
    output.mediaOrientation = L.spreadOrientation;
    backSideMode = sidesCode == 3 && L.backOnFront ? 2 : 1;
}

void ImpoAllocateScheme::pageGeometry(ImpoLayoutParams& L, const PagesMetaDataRec& pages,
                                      ImpoOutputRec& output) {
    ImpoMasterPage& master = impoAt(L.vMasterPages, L.FoldingSchema.spareInt);
    pagePositionMode = master.pagePositionMode;
    if (pagePositionMode == 0) {
        DBG_TRACE(DBG::LEVEL_WARNING, kRunSheetTrace,
                  "Page Position Mode is unknown. Setting to 'Unconditional'");
        pagePositionMode = 3;
    }
    markOptions = layoutGiven ? 0 : L.Marks.markMode;
    savedMarkMode = markOptions;
    pageSizeDriven = L.fromPDFMode != 0;
    spreadOrientation = L.spreadOrientation;
    gridX = L.numberUpX;
    gridY = L.numberUpY;
    if (!layoutGiven) {
        impoMethod = 1;
        gridX = L.FoldingSchema.numberUpX;
        gridY = L.FoldingSchema.numberUpY;
        if (pageDistributionType != PageDistribution::kSaddleStitched)
            pageDistributionType = PageDistribution::kConsecutive;
    }
    // Grids and sides divide the sheet and count its cells.
    if (gridX < 1 || gridY < 1 || sides < 1 || sides > 2)
        throwEngineError(kInvalidTicketParameters, kRunSheetTrace, __LINE__);
    const int32_t C = gridX, R = gridY;
    std::copy(L.signatureMargin, L.signatureMargin + 4, margins);
    bleed = L.signatureBleed;
    extraSpace[0] = extraSpace[2] = 0;
    std::copy(L.spreadBox, L.spreadBox + 4, gridRect);
    const int32_t g = (C - 1) / 2, g2 = (R - 1) / 2;
    if (L.fromPDFMode) {
        cellSizeFromPdf(L, master, pages, output);
    } else {
        cellWidth = (L.spreadBox[2] - L.spreadBox[0]) - margins[0] - margins[2] -
                    extraSpace[0] * g / C - extraSpace[1] * g / C;
        cellHeight = (L.spreadBox[3] - L.spreadBox[1]) - margins[1] - margins[3] -
                     extraSpace[2] * g2 / R - extraSpace[3] * g2 / R;
    }
}

void ImpoAllocateScheme::cellSizeFromPdf(ImpoLayoutParams& L, ImpoMasterPage& master,
                                         const PagesMetaDataRec& pages, ImpoOutputRec& output) {
    const int32_t C = gridX, R = gridY;
    const int32_t g = (C - 1) / 2, g2 = (R - 1) / 2;
    const bool largest = L.pdfTrimSizeMode == -2 || L.pageProofer;
    if (largest) {
        _DetermineLargestTrimBox(pages, bleed, output.PDFTrimBox);
    } else {
        TrimBoxGroupRec group;
        std::copy(output.PDFTrimBox, output.PDFTrimBox + 4, group.trimBox);
        _DeterminePredominatelyTrimBox(pages, bleed, group);
        std::copy(group.trimBox, group.trimBox + 4, output.PDFTrimBox);
    }
    if (master.sizeName != L"FromPDF") {
        cellWidth = master.size[0];
        cellHeight = master.size[1];
    } else {
        const double* t = output.PDFTrimBox;
        double w = (t[2] - t[0]) * master.spareDoubles[0];
        double h = (t[3] - t[1]) * master.spareDoubles[1];
        double* S = L.spreadBox;
        sheetShareCell(master, S, C, R, w, h);
        if (runBoxInvalid(S)) {
            DBG_TRACE(DBG::LEVEL_WARNING, kRunSheetTrace,
                      "Setting invalid Spread Box: " << S[0] << "," << S[1] << "," << S[2] << ","
                                                     << S[3] << " from predominately PDF TrimBox");
            const double box[4] = {0, 0, C * w + g * (extraSpace[0] + extraSpace[1]),
                                   R * h + g2 * (extraSpace[2] + extraSpace[3])};
            std::copy(box, box + 4, S);
            std::copy(box, box + 4, gridRect);
            DBG_TRACE(DBG::LEVEL_WARNING, kRunSheetTrace,
                      "Calculated Spread Box: " << S[0] << "," << S[1] << "," << S[2] << ","
                                                << S[3]);
        }
        DBG_TRACE(DBG::LEVEL_TEST, kRunSheetTrace,
                  "Using predominantely PDF TargetTrimSize[TSx TSy] = ["
                      << w << " " << h << "]  (overwritten JT values = [" << master.size[0] << " "
                      << master.size[1] << "])");
        master.size[0] = w;
        master.size[1] = h;
        cellWidth = w;
        cellHeight = h;
    }
    const bool distribute = L.FoldingSchema.autoGaps && phase == 2;
    auto margin = [&] {
        const ImpoMasterPage& mp = impoAt(L.vMasterPages, L.FoldingSchema.spareInt);
        _IECalculateSignatureMargins(
            schemaPartOf(L), L.vMasterPages, L.signatureMarginMode, L.spreadBox, C, R, extraSpace,
            mp.size[0], mp.size[1], margins[0], margins[1], margins[2], margins[3],
            distribute ? FreeSpace::Distributed : FreeSpace::Kept,
            distribute ? NegativeMargins::Allowed : NegativeMargins::Raised, L.FoldingSchema.rotate,
            std::max(L.stepDocsX, 1), std::max(L.stepDocsY, 1), TurnedAxes::Kept,
            CustomMargins::Computed);
    };
    margin();
    if (distribute) {
        const int32_t current = L.FoldingSchema.spareInt;
        for (int32_t i = current + 1; i < static_cast<int32_t>(L.vMasterPages.size()); ++i) {
            L.FoldingSchema.spareInt = i;
            margin();
        }
        L.FoldingSchema.spareInt = current;
    }
}

void ImpoAllocateScheme::countCells(const ImpoLayoutParams& L, int32_t missing) {
    const int32_t C = gridX, R = gridY;
    cellsPerSheet = C * R * sides;
    distributionModeFlag = L.pageDistributionMode == 1;
    quadGrid = C == 2 && R == 2;
    rowStep = L.spareFlags[0] ? 0 : 1;
    columnStep = L.spareFlags[1] ? 0 : 1;
    const int64_t effectiveRows = int64_t(R - 1) * rowStep + 1;
    const int64_t effectiveColumns = int64_t(C - 1) * columnStep + 1;
    int64_t slots = int64_t(pageCount) * R * C / (effectiveRows * effectiveColumns);
    if (!fillUp)
        slots += missing;
    if (!layoutGiven && cellsPerMapSheet >= 1 && pagesPerMapSheet >= 1) {
        const double c = cellsPerMapSheet, Lq = pagesPerMapSheet;
        slots *= static_cast<int64_t>(std::ceil(std::max(c / Lq, Lq / c)));
    }
    // A count no sheet list could hold is a broken ticket, not a long run.
    if (slots > int64_t(std::numeric_limits<int32_t>::max()) / 2)
        throwEngineError(kInvalidTicketParameters, kRunSheetTrace, __LINE__);
    cellsToFill = static_cast<int32_t>(slots);
    sheetCount = phase == 1 ? 1 : static_cast<int32_t>((slots - 1) / cellsPerSheet + 1);
    sheetIndex = 0;
    column = row = side = 0;
}

void ImpoAllocateScheme::templateDistributionOf(const ImpoDataRec& P) {
    const std::wstring& type = P.Template.Data.templateType;
    templateType = type;
    templateDistribution = type == L"FromT" ? 1 : type == L"SadSt" ? 2 : type == L"CutPile" ? 3 : 0;
    markOptions = 0;
    const int32_t t = P.Template.Data.maxOrd;
    maxOrd = t;
    if (t == std::numeric_limits<int32_t>::max()) {
        pagesPerReiteration = 0;
        reiterations = 0;
    } else {
        pagesPerReiteration = t + 1;
        reiterations = pagesPerReiteration > 0 ? (pageCount - 1) / pagesPerReiteration + 1 : 0;
    }
}

void ImpoAllocateScheme::cellMarkReference(const ImpoLayoutParams& L) {
    std::fill(referenceRect, referenceRect + 4, 0.0);
    if (markOptions > 0 && !L.Sig.vSheets.empty()) {
        const ImpoSheetRec& first = L.Sig.vSheets.front();
        for (const PlacedObjectRec& po : first.Front.vPlacedObjects)
            if (po.markFlag == 0) {
                std::copy(po.rect, po.rect + 4, referenceRect);
                break;
            }
        for (const PlacedObjectRec& po : first.Front.vPlacedObjects)
            if (po.markFlag != 0 && po.Details.markKind < 4 && po.active)
                SetupPO_P_Data(po);
    }
    // Which groups of four cell-edge templates the marks sheet holds, for the cell marks to
    // find the inner (fold) and the collating group behind the outer one.
    foldSheetMarkOptions = 0;
    if (markOptions > 0 && !L.Sig.vSheets.empty())
        for (const PlacedObjectRec& po : L.Sig.vSheets.front().Front.vPlacedObjects) {
            if (po.markFlag == 0 || po.Details.markKind < 0 || po.Details.markKind > 3 ||
                po.fileIndex < 0 ||
                static_cast<std::size_t>(po.fileIndex) >= L.vReferencedFiles.size())
                continue;
            const std::wstring base =
                L.vReferencedFiles[static_cast<std::size_t>(po.fileIndex)].path.getBaseName();
            if (base == L"ZUD_CutBlock")
                foldSheetMarkOptions |= 4;
            else if (base == L"ZUD_Cut")
                foldSheetMarkOptions |= 1;
            else if (base == L"ZUD_Fold")
                foldSheetMarkOptions |= 2;
        }
}

void ImpoAllocateScheme::viewTransforms(const ImpoOutputRec& output) {
    const double identity[6] = {1, 0, 0, 1, 0, 0};
    std::copy(identity, identity + 6, placementMatrix);
    viewMode = output.viewMode;
    viewScale = output.viewScale;
    outputScope = output.outputScope;
    for (double* m : {viewMatrix[0], viewMatrix[1]}) {
        std::copy(identity, identity + 6, m);
        if (viewMode == 1) {
            m[0] = viewScale;
            m[3] = -viewScale;
        } else if (viewMode == 2) {
            m[0] = m[3] = viewScale;
        }
    }
    viewGap = output.displayKind != 0   ? 0
              : output.displayFlag == 0 ? -output.sideDistance
                                        : output.sideDistance;
}

} // namespace RIRI
