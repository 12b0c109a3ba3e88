// The allocation object itself, the checks and preparation of the input before every
// calculation (commonInit) and the signature run: the run parameters of one layout set from
// the parameters, the job content and the page list, then the signature(s) calculated into the
// output record.
#include "imposition/impo_allocate_scheme.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "imposition/impo_data_sets.h"
#include "imposition/impo_engine.h"
#include "imposition/impo_util.h"
#include "infra/dbg_client.h"
#include "jobticket/page_distribution.h"

namespace RIRI {

ImpoAllocateScheme::ImpoAllocateScheme()
    : foldingSheets_(std::make_unique<ImpoDataOut>()),
      pressSheetLayout_(std::make_unique<ImpoDataOut>()),
      pressSheets_(std::make_unique<ImpoDataOut>()) {
    DBG_TRACE_SCOPE("ImpoAllocateScheme::ImpoAllocateScheme");
}

ImpoAllocateScheme::~ImpoAllocateScheme() {
    DBG_TRACE_SCOPE("ImpoAllocateScheme::~ImpoAllocateScheme");
}

namespace {

// The one virtual page of a job made from the template alone: the first master page with its
// bleed round it, in the four process colours.
PageMetaData runTemplateCreationPage(const ImpoLayoutParams& L) {
    const ImpoMasterPage& mp = impoAt(L.vMasterPages, 0);
    const double w = mp.size[0], h = mp.size[1], b = mp.bleed;
    PageMetaData p;
    p.pageNumber = 1;
    p.documentNumber = 0;
    const double trim[4] = {b, b, w + b, h + b};
    const double all[4] = {0, 0, w + 2 * b, h + 2 * b};
    std::copy(trim, trim + 4, p.trimBox);
    for (double* box : {p.mediaBox, p.cropBox, p.bleedBox, p.spareBox})
        std::copy(all, all + 4, box);
    const wchar_t* names[4] = {L"Cyan", L"Magenta", L"Yellow", L"Black"};
    for (int i = 0; i < 4; ++i) {
        ImpoColorant c;
        c.name = names[i];
        c.alias = L"virtual Color";
        c.colorType = 1;
        c.componentCount = 4;
        c.colorValues[i] = 1.0;
        p.vColorants.push_back(c);
    }
    return p;
}

// A blank page that fills a saddle-stitched schema.
PageMetaData runBlankPage() {
    PageMetaData p;
    p.documentNumber = -1;
    p.pageNumber = 0;
    return p;
}

bool runBoxInvalid(const double* b) {
    return !(b[0] < b[2]) || !(b[1] < b[3]);
}

// The width of the press sheet's medium across the sheet: the first media type, or the body
// medium without media types; its height for a landscape spread.
double runMediaWidth(const ImpoLayoutParams& L) {
    const std::vector<MediaTypeRec>& types = L.Media.theMConfigInfo.vMediaTypes;
    const int axis = L.spreadOrientation == 1 ? 1 : 0;
    return types.empty() ? L.Media.Body.dimension[axis] : types[0].dimension[axis];
}

} // namespace

void ImpoAllocateScheme::commonInit(ImpoParameterDataIn& input) {
    constexpr const char* kName = "ImpoAllocateScheme::commonInit";
    DBG_TRACE_SCOPE(kName);
    ImpoDataRec& P = input.parameters.params();
    ImpoLayoutParams& L = P.PrintLayout;
    JobDataRec& job = input.parameters.jobData();
    PagesMetaDataRec& pages = input.content.pages();

    if (P.templateCreationMode) {
        PageMetaData page = runTemplateCreationPage(L);
        pages.vPages.clear();
        pages.vPages.push_back(std::move(page));
    }

    phase = 0;
    status = 6;
    layoutGiven = false;
    sheetCounter = 0;
    placedPages[0] = placedPages[1] = 0;
    pressSheetCounter = 0;
    L.FoldingSchema.spareInt = 0;

    const std::vector<MediaTypeRec>& types = L.Media.theMConfigInfo.vMediaTypes;
    double w = L.Media.Body.dimension[0], h = L.Media.Body.dimension[1];
    if (!types.empty()) {
        w = types[0].dimension[0];
        h = types[0].dimension[1];
    }
    if (L.spreadOrientation)
        std::swap(w, h);
    const double spread[4] = {0, 0, w, h};
    std::copy(spread, spread + 4, L.spreadBox);

    const int32_t T = L.pageDistributionType;
    const std::wstring schema =
        (T == PageDistribution::kPerfectBound || T == PageDistribution::kSaddleStitched ||
         T == PageDistribution::kPerfectBoundSecond ||
         T == PageDistribution::kSaddleStitchedSecond || T == PageDistribution::kManual)
            ? L.FoldingSchema.name
            : L"built-in";
    if (P.impoMethod != 2)
        DBG_TRACE(DBG::LEVEL_VERBOSE, kName,
                  "Imposing " << pages.vPages.size() << " Pages of Job >" << job.jobName
                              << "< Binding '" << T << "' - Schema '" << schema << "'");

    if (!job.tiffContent) {
        if (!input.parameters.get())
            input.parameters.validate();
        if (!input.parameters.get())
            throwEngineError(kInvalidTicketParameters, kName, __LINE__);
        if (!input.content.get())
            input.content.validate();
        if (!input.content.get())
            DBG_TRACE(DBG::LEVEL_ERROR, kName, "Job Content Parameter are invalid or incomplete");
    }
}

bool ImpoAllocateScheme::run(ImpoParameterDataIn& input, ImpoOutputRec& output) {
    constexpr const char* kName = "ImpoAllocateScheme::run";
    DBG_TRACE_SCOPE(kName);
    ImpoDataRec& P = input.parameters.params();
    ImpoLayoutParams& L = P.PrintLayout;
    JobDataRec& job = input.parameters.jobData();
    PagesMetaDataRec& pages = input.content.pages();
    runPhase = phase;

    // 1. Reset.
    layoutPopulated = P.Template.Data.flag != 0;
    sheetCounter = 0;
    placedPages[0] = placedPages[1] = 0;
    cellsPerMapSheet = pagesPerMapSheet = markerCell = 1;
    cellNumber = 1;
    absoluteOrd = 0;
    subJobIndex = 0;
    perSubJobSignatures = false;

    // 2. Surface variants.
    variantMap = output.SelectedSurfaceVariants;
    layerVariants = P.Template.Data.vLayers;
    if (!layerVariants.empty() && variantMap.empty())
        DBG_TRACE(DBG::LEVEL_INFO, kName,
                  "No Surface Variants selected - will impose the first variant of each "
                  "surface...");
    else if (!variantMap.empty())
        DBG_TRACE(DBG::LEVEL_INFO, kName,
                  variantMap.size() << " surface Actions will be applied...");

    // 3. The ticket's own layout as the template.
    layoutGiven =
        P.Template.Template.name == L"EmbeddedLayout" && P.Template.Template.identifier == L"-1";
    if (layoutGiven) {
        if (!layoutPopulated)
            DBG_TRACE(DBG::LEVEL_VERBOSE, kName, "Layout is unpopulated.");
    } else {
        layoutPopulated = false;
    }
    embeddedLayout = layoutGiven;
    unpopulatedEmbeddedLayout = layoutGiven && !layoutPopulated;

    // 4. Documents.
    output.vDocuments = job.vDocuments;
    output.numDocuments = static_cast<int32_t>(job.vDocuments.size());
    documentsDiffer = false;
    for (std::size_t i = 1; i < job.vDocuments.size(); ++i)
        if (job.vDocuments[i].url != job.vDocuments[i - 1].url)
            documentsDiffer = true;

    // 5. Method, gaps, distribution, sides and the print range.
    DBG_TRACE(DBG::LEVEL_VERBOSE, kName, "Imposition Method: " << P.impoMethod);
    DBG_TRACE(DBG::LEVEL_TEST, kName, "-- Imposition ...");
    stepGaps[0] = L.stepDocsGutter[0];
    stepGaps[1] = L.stepDocsGutter[1];
    impoMethod = P.impoMethod;
    pageDistributionType = L.pageDistributionType;
    sides = L.spreadType;
    printRange.mode = job.printRangeMode;
    printRange.ranges = job.vPrintRanges;
    printRange.surfaces = job.printRangeSurfaces;

    // 6. Saddle-stitched jobs of more than two pages up are not filled up by default.
    fillUp = !(pageDistributionType == PageDistribution::kSaddleStitched &&
               int64_t(L.FoldingSchema.numberUpX) * L.FoldingSchema.numberUpY > 2);

    // 7. The cell map.
    addedVirtualPages = 0;
    PagesMetaDataRec savedPages;
    bool pagesSaved = false;
    int32_t missing = 0;
    cellMap.clear();
    if (layoutGiven) {
        printRange.mode = -1;
    } else {
        int32_t c = 0, lowest = std::numeric_limits<int32_t>::max(), highest = -1;
        for (const auto& [number, pos] : L.FoldingSchema.pages) {
            SchemaCell cell;
            cell.ord = pos.index;
            std::copy(pos.matrix, pos.matrix + 6, cell.matrix);
            cell.masterPageIndex = pos.masterPageIndex;
            cell.edgeFlags = pos.edgeFlags;
            cellMap[number] = cell;
            c = std::max(c, number);
            lowest = std::min(lowest, pos.index);
            highest = std::max(highest, pos.index);
        }
        if (!cellMap.empty()) {
            cellsPerMapSheet = c;
            markerCell = std::min(lowest + 1, 1);
            pagesPerMapSheet = highest + 1;
        }
        const int32_t Lord = pagesPerMapSheet;
        const bool creation = P.templateCreationMode != 0;
        if (!(creation && pageDistributionType != PageDistribution::kSaddleStitched)) {
            if (creation && pageDistributionType == PageDistribution::kSaddleStitched &&
                Lord != c) {
                pageDistributionType = PageDistribution::kPerfectBound;
                L.pageDistributionType = PageDistribution::kPerfectBound;
            }
            // The records of a variable-data job are made up each on its own when their
            // sheets are calculated; blanks after the last record would only join it.
            if (pageDistributionType == PageDistribution::kSaddleStitched && !pages.segmented) {
                const int64_t count = static_cast<int64_t>(pages.vPages.size());
                if (Lord >= 2 && count % Lord != 0) {
                    missing = static_cast<int32_t>(Lord - count % Lord);
                    if (Lord < static_cast<int64_t>(cellMap.size()) - 1)
                        fillUp = true;
                }
                if (fillUp && missing > 0) {
                    savedPages = pages;
                    pagesSaved = true;
                    DBG_TRACE(DBG::LEVEL_VERBOSE, kName,
                              "Adding " << missing << " virtual pages to match the F" << c
                                        << " Schema.");
                    pages.vPages.insert(pages.vPages.end(), static_cast<std::size_t>(missing),
                                        runBlankPage());
                    addedVirtualPages = missing;
                }
            }
        }
    }

    // 8. Page count and variable data.
    pageCount = static_cast<int32_t>(pages.vPages.size());
    segmented = pages.segmented != 0;

    auto restorePages = [&] {
        if (pagesSaved) {
            pages = std::move(savedPages);
            pagesSaved = false;
            DBG_TRACE(DBG::LEVEL_VERBOSE, kName, "Removed virtual pages.");
        }
        pageMap.clear();
    };
    auto unsupported = [&](const char* message) {
        DBG_TRACE(DBG::LEVEL_WARNING, kName, message);
        InvalidateSignature(output.PrintLayout.Sig);
        output.PrintLayout.vSignatures.clear();
        restorePages();
        return true;
    };

    // 9. Print ranges.
    const int32_t k = printRange.mode;
    if ((k == 0 || k == 1) && !printRange.ranges.empty() && segmented)
        return unsupported("Page Print Range(s) are not supported for VDP... ");
    if (k == 3 && !printRange.ranges.empty() && !segmented)
        return unsupported("Instance Print Range(s) are not supported for non-VDP... ");

    // 10. Job segmentation.
    pageMap.clear();
    if (segmented) {
        const std::size_t count = pages.vSegmentStarts.size();
        if ((impoMethod == 1 && (pageDistributionType == PageDistribution::kCutAndStackPerSheet ||
                                 pageDistributionType == PageDistribution::kCutAndStackPiled)) ||
            (impoMethod == 2 && P.Template.Data.templateType == L"CutPile")) {
            segmented = false;
            DBG_TRACE(DBG::LEVEL_VERBOSE, kName,
                      "Front Surface Page Slot oriented job-segmentation. Number of recognized "
                      "job segments: "
                          << count);
            if (sides == 2) {
                // Every segment starts on a front surface: a segment after one of an odd
                // number of pages gets a blank before it.
                const std::vector<int32_t>& starts = pages.vSegmentStarts;
                int32_t previousStart = -1;
                for (int32_t i = 0; i < pageCount; ++i) {
                    const bool starting =
                        std::find(starts.begin(), starts.end(), i + 1) != starts.end();
                    if (starting) {
                        if (previousStart >= 0 && (i - previousStart) % 2 != 0)
                            pageMap.push_back(-1);
                        previousStart = i;
                    }
                    pageMap.push_back(i);
                }
                pageCount = static_cast<int32_t>(pageMap.size());
            }
        } else {
            DBG_TRACE(DBG::LEVEL_INFO, kName,
                      "Considering job-segmentation. Number of recognized job segments: " << count);
        }
    }

    // Cut and stack: the places of the sheets, leaf after leaf, take their pages stack by stack
    // (the press-sheet layout of the folding sheets is not stacked again).
    if (stackDepth >= 0 && phase != 3 && !layoutGiven) {
        // A one-sided sheet takes the front of a scheme that has a back (the one-up leaf has).
        const int64_t places = int64_t(L.FoldingSchema.numberUpX) * L.FoldingSchema.numberUpY;
        const int64_t perFolding = sides == 2 || cellsPerMapSheet <= places
                                       ? std::max(pagesPerMapSheet, 1)
                                       : std::max(pagesPerMapSheet / 2, 1);
        const int32_t S = perFolding % std::max(sides, 1) == 0 ? std::max(sides, 1) : 1;
        const int64_t perSheet = perFolding / S * stackCells;
        const std::vector<int32_t> order = impoStackOrder(pageCount, S, perSheet, stackDepth);
        std::vector<int32_t> map;
        map.reserve(order.size());
        for (const int32_t o : order) {
            if (o >= 0) {
                map.push_back(pageMap.empty() ? o : pageMap[static_cast<std::size_t>(o)]);
                continue;
            }
            // A place no page reaches is a virtual blank page of its own: a folding sheet of
            // blanks keeps its place in the stacks instead of being left out.
            if (!pagesSaved) {
                savedPages = pages;
                pagesSaved = true;
            }
            map.push_back(static_cast<int32_t>(pages.vPages.size()));
            pages.vPages.push_back(runBlankPage());
            ++addedVirtualPages;
        }
        pageMap = std::move(map);
        pageCount = static_cast<int32_t>(pageMap.size());
    }

    // Where the grid lies on the sheet. On the press-sheet layout the cells are laid out in the
    // exposing window, whose width the right margin is measured against, while the medium sits
    // at the window's media offset: the fronts move by that offset and the backs are mirrored
    // across the medium, so that a back lies behind its front once the sheet is turned.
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

    // 11. Sides.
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

    // 12. Page geometry.
    ImpoMasterPage& master = impoAt(L.vMasterPages, L.FoldingSchema.spareInt);
    pagePositionMode = master.pagePositionMode;
    if (pagePositionMode == 0) {
        DBG_TRACE(DBG::LEVEL_WARNING, kName,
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
        throwEngineError(kInvalidTicketParameters, kName, __LINE__);
    const int32_t C = gridX, R = gridY;
    std::copy(L.signatureMargin, L.signatureMargin + 4, margins);
    bleed = L.signatureBleed;
    extraSpace[0] = extraSpace[2] = 0;
    std::copy(L.spreadBox, L.spreadBox + 4, gridRect);
    const int32_t g = (C - 1) / 2, g2 = (R - 1) / 2;
    if (L.fromPDFMode) {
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
            const double w = (t[2] - t[0]) * master.spareDoubles[0];
            const double h = (t[3] - t[1]) * master.spareDoubles[1];
            double* S = L.spreadBox;
            if (runBoxInvalid(S)) {
                DBG_TRACE(DBG::LEVEL_WARNING, kName,
                          "Setting invalid Spread Box: " << S[0] << "," << S[1] << "," << S[2]
                                                         << "," << S[3]
                                                         << " from predominately PDF TrimBox");
                const double box[4] = {0, 0, C * w + g * (extraSpace[0] + extraSpace[1]),
                                       R * h + g2 * (extraSpace[2] + extraSpace[3])};
                std::copy(box, box + 4, S);
                std::copy(box, box + 4, gridRect);
                DBG_TRACE(DBG::LEVEL_WARNING, kName,
                          "Calculated Spread Box: " << S[0] << "," << S[1] << "," << S[2] << ","
                                                    << S[3]);
            }
            DBG_TRACE(DBG::LEVEL_TEST, kName,
                      "Using predominantely PDF TargetTrimSize[TSx TSy] = ["
                          << w << " " << h << "]  (overwritten JT values = [" << master.size[0]
                          << " " << master.size[1] << "])");
            master.size[0] = w;
            master.size[1] = h;
            cellWidth = w;
            cellHeight = h;
        }
        const bool distribute = L.FoldingSchema.autoGaps && phase == 2;
        auto margin = [&] {
            const ImpoMasterPage& mp = impoAt(L.vMasterPages, L.FoldingSchema.spareInt);
            _IECalculateSignatureMargins(
                schemaPartOf(L), L.vMasterPages, L.signatureMarginMode, L.spreadBox, C, R,
                extraSpace, mp.size[0], mp.size[1], margins[0], margins[1], margins[2], margins[3],
                distribute, distribute, L.FoldingSchema.rotate, std::max(L.stepDocsX, 1),
                std::max(L.stepDocsY, 1), false, false);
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
    } else {
        cellWidth = (L.spreadBox[2] - L.spreadBox[0]) - margins[0] - margins[2] -
                    extraSpace[0] * g / C - extraSpace[1] * g / C;
        cellHeight = (L.spreadBox[3] - L.spreadBox[1]) - margins[1] - margins[3] -
                     extraSpace[2] * g2 / R - extraSpace[3] * g2 / R;
    }

    // 13. Counts.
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
        throwEngineError(kInvalidTicketParameters, kName, __LINE__);
    cellsToFill = static_cast<int32_t>(slots);
    sheetCount = phase == 1 ? 1 : static_cast<int32_t>((slots - 1) / cellsPerSheet + 1);
    sheetIndex = 0;
    column = row = side = 0;

    // 14. Template distribution.
    if (impoMethod == 2) {
        const std::wstring& type = P.Template.Data.templateType;
        templateType = type;
        templateDistribution = type == L"FromT"     ? 1
                               : type == L"SadSt"   ? 2
                               : type == L"CutPile" ? 3
                                                    : 0;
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

    // 15. The mark reference of the cell marks.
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

    // 16. Transforms of the editor's view.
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

    // 17. Start values. A media dry pass of an earlier calculation leaves the sheet switches
    // off; each calculation starts producing objects and deciding the sheets' media again.
    markCounter = -1;
    produce = true;
    bodyPass = true;
    populate = true;
    output.sheetCount = 1;
    output.lastSheetIndex = 0;
    signatureCounter = 1;

    // 18. The calculation.
    bool ok;
    if (layoutGiven) {
        DBG_TRACE(DBG::LEVEL_TEST, kName, "Calculating Signatures for an Imposition Layout... ");
        InvalidateSignature(output.PrintLayout.Sig);
        ok = CalculateSignatures(P, job, pages, output.PrintLayout.vSignatures, output.sheetCount,
                                 signatureCounter);
    } else {
        DBG_TRACE(DBG::LEVEL_TEST, kName,
                  "Calculating a Signature for an Imposition PrintLayout... ");
        output.PrintLayout.vSignatures.clear();
        ok = CalculateSignature(P, job, pages, output.PrintLayout.Sig, output.sheetCount,
                                signatureCounter) != 0;
    }

    // 19. The result's layers and files.
    if (!ok) {
        restorePages();
        return false;
    }
    DBG_TRACE(DBG::LEVEL_TEST, kName, "-- Done");
    output.PrintLayout.vLayers = P.Template.Data.vLayers;
    output.vFiles.insert(output.vFiles.end(), P.Template.Data.vFiles.begin(),
                         P.Template.Data.vFiles.end());
    output.vFiles.insert(output.vFiles.end(), L.vReferencedFiles.begin(), L.vReferencedFiles.end());
    output.numFiles =
        static_cast<int32_t>(P.Template.Data.vFiles.size() + L.vReferencedFiles.size());
    restorePages();
    return true;
}

} // namespace RIRI
