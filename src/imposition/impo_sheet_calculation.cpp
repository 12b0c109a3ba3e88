// One sheet of a signature: an N-up grid filled cell by cell (front, then back), or a sheet of
// the imposition template built again for the current reiteration.
#include "imposition/impo_allocate_scheme.h"

#include <algorithm>
#include <string>

#include "imposition/impo_util.h"
#include "infra/dbg_client.h"
#include "jobticket/kvpdf_geometry.h"

namespace RIRI {

namespace {

constexpr double kNoSheetSize = 999999.0;

// Swaps corners so that x1 <= x2 and y1 <= y2. A box that is already in order stays as it is.
void normaliseSheetBox(double r[4]) {
    if (r[0] > r[2])
        std::swap(r[0], r[2]);
    if (r[1] > r[3])
        std::swap(r[1], r[3]);
}

// The size of a template sheet, else the job's sheet, else the largest sheet there is.
void templateSheetRect(const ImpoDataRec& params, int32_t j, double out[4]) {
    const ImpoSheetRec& t = impoAt(params.Template.Data.Sig.vSheets, j);
    double w = t.Info.media.dimensionX, h = t.Info.media.dimensionY;
    // The job's sheet is consulted only when both template dimensions are zero. A template of 0 x
    // 500 skips this step and, having one side that is not positive, ends as 999999 x 999999
    // below, so a single bad side replaces both.
    if (w == 0 && h == 0) {
        w = params.PrintLayout.spreadBox[2];
        h = params.PrintLayout.spreadBox[3];
    }
    if (w <= 0 || h <= 0)
        w = h = kNoSheetSize;
    out[0] = out[1] = 0;
    out[2] = w;
    out[3] = h;
}

// Unites the page rectangles and leaves out marks, which have a non-zero markFlag. A surface
// without pages gets the zero box in both fields.
void unionOfContent(ImpoSurfaceRec& s) {
    double box[4] = {0, 0, 0, 0};
    bool first = true;
    for (const PlacedObjectRec& po : s.vPlacedObjects)
        if (po.markFlag == 0)
            uniteRect(box, po.rect, first);
    std::copy(box, box + 4, s.contentBox);
    std::copy(box, box + 4, s.contentBox2);
}

// The job's process colours on both surfaces, as virtual colours the pages' own ones join.
void addVirtualProcessColors(const ImpoDataRec& params, ImpoSheetRec& sheet) {
    for (const std::wstring& name : params.vProcessColors) {
        ImpoColorant c;
        c.name = name;
        c.alias = L"virtual Color";
        c.colorType = 0;
        c.overprint = 2;
        c.outputMode = 1;
        c.density = 0;
        c.componentCount = 4;
        sheet.Front.vColorants.push_back(c);
        sheet.Back.vColorants.push_back(c);
    }
}

} // namespace

// The steps of CalculateSheet trace under its name.
constexpr const char* kCalculateSheet = "ImpoAllocateScheme::CalculateSheet";

// Works through member state, so the order of steps matters: setUpSheetSide fills the rectangles
// for a side, fillSheetSide walks the grid with them, and CreateSheetMarks uses the cut block that
// the walk leaves behind. The front is complete, marks included, before the back starts. The
// result is 1 on every return.
int32_t ImpoAllocateScheme::CalculateSheet(const ImpoDataRec& params, const JobDataRec& job,
                                           const PagesMetaDataRec& pages, ImpoSheetRec& sheet) {
    DBG_TRACE_SCOPE(kCalculateSheet);
    const ImpoLayoutParams& layout = params.PrintLayout;
    PrepareSheet(sheet);
    addVirtualProcessColors(params, sheet);

    side = 0;
    setUpSheetSide(params, 0);
    if (bodyPass) {
        for (ImpoSurfaceRec* s : {&sheet.Front, &sheet.Back}) {
            std::fill(s->mediaBox, s->mediaBox + 4, 0.0);
            std::fill(s->printableArea, s->printableArea + 4, 0.0);
            s->index = -1;
        }
    }
    {
        const double* r = sheetRect[0];
        std::copy(r, r + 4, sheet.Front.surfaceRect);
        normaliseSheetBox(sheet.Front.surfaceRect);
        // The back lies to the left of x = 0, as the front mirrored about that axis: {0, 0, 1000,
        // 700} becomes {-1000, 0, 0, 700}.
        const double back[4] = {-r[2], r[1], -r[0], r[3]};
        std::copy(back, back + 4, sheet.Back.surfaceRect);
        currentMediaType = highestMediaType = 0;
        surfaceSize[0] = r[2] - r[0];
        surfaceSize[1] = r[3] - r[1];
    }

    fillSheetSide(params, job, pages, sheet, 0, GridPass::kPlace);
    unionOfContent(sheet.Front);
    unionOfContent(sheet.Back);
    // Must follow the grid walk, because the sheet marks are positioned from the front's cut
    // block, which is added at the last cell.
    CreateSheetMarks(params, pages, sheet, 0);
    setUpSheetSide(params, 1);

    if (sides == 2) {
        // placeCellPage raises placedPages[1] for each page it places. Once the count reaches
        // cellsToFill no page is left for the back, and the grid is walked for its marks alone, or
        // not at all when markOptions is 0.
        if (placedPages[1] < cellsToFill) {
            side = 1;
            const double* r = sheetRect[1];
            // With r[2] not negative, the mirrored right edge is held at 0 or below. A front of
            // {-20, 0, 1000, 700} gives {-1000, 0, 0, 700}, where plain mirroring would end at 20.
            const double m = std::min(-r[0], 0.0);
            const double back[4] = {std::min(-r[2], m), std::min(r[1], r[3]), std::max(-r[2], m),
                                    std::max(r[1], r[3])};
            std::copy(back, back + 4, sheet.Back.surfaceRect);
            surfaceSize[0] = r[2] - r[0];
            surfaceSize[1] = r[3] - r[1];
            fillSheetSide(params, job, pages, sheet, 1, GridPass::kPlace);
        } else if (markOptions != 0) {
            side = 1;
            surfaceSize[0] = sheet.Back.surfaceRect[2] - sheet.Back.surfaceRect[0];
            surfaceSize[1] = sheet.Back.surfaceRect[3] - sheet.Back.surfaceRect[1];
            fillSheetSide(params, job, pages, sheet, 1, GridPass::kMarksOnly);
        }
        // Works after a marks-only walk too, although that adds no cut block to the back: the
        // back's grid is derived from the front's blocks.
        CreateSheetMarks(params, pages, sheet, 1);
    }

    // Mode 1 makes the first sheet a cover, 2 the last and 3 both; a lone sheet qualifies under
    // any of them. Objects pushed earlier were handed the media name of that moment, not "Cover".
    const int32_t coverMode = layout.Media.theMAssign[3];
    if ((sheetIndex == 0 && (coverMode == 1 || coverMode == 3)) ||
        (sheetIndex == sheetCount - 1 && (coverMode == 2 || coverMode == 3))) {
        sheet.Info.mediaIndex = layout.Media.theMAssign[0];
        sheet.Info.mediaName = L"Cover";
        sheet.Info.flags |= 1;
    }
    return 1;
}

// Sets the sheet and signature rectangles of side s. An impoMethod other than 1 or 2 leaves both
// as they were.
void ImpoAllocateScheme::setUpSheetSide(const ImpoDataRec& params, int32_t s) {
    const ImpoLayoutParams& layout = params.PrintLayout;
    double* sheetBox = sheetRect[s];
    double* sigBox = signatureRect[s];
    if (impoMethod == 1) {
        std::copy(layout.spreadBox, layout.spreadBox + 4, sheetBox);
        std::copy(layout.spreadBox, layout.spreadBox + 4, sigBox);
        // Outside phase 2 the signature is sized from the grid instead of the spread. Three
        // columns of 200 with gaps 10 + 10 and side margins 5 + 5 give 20 * 1 + 600 + 10 = 630.
        if (runPhase != 2) {
            const double W = (gaps[0] + gaps[1]) * ((gridX - 1) / 2) + gridX * cellWidth +
                             margins[0] + margins[2];
            const double H = (gaps[2] + gaps[3]) * ((gridY - 1) / 2) + gridY * cellHeight +
                             margins[1] + margins[3];
            const double r[4] = {0, 0, W, H};
            std::copy(r, r + 4, sigBox);
        }
    } else if (impoMethod == 2) {
        DBG_TRACE(DBG::LEVEL_ERROR, kCalculateSheet,
                  "Wrong Imposition Method! Use ReiterateSheet()!");
        templateSheetRect(params, 0, sheetBox);
        const double r[4] = {0, 0, sheetBox[2] - sheetBox[0], sheetBox[3] - sheetBox[1]};
        std::copy(r, r + 4, sigBox);
    }
}

// row, column, side and cellNumber are members, so the methods called here can find the current
// cell through them. One po serves the whole walk, and a field keeps the previous cell's value
// until something overwrites it.
void ImpoAllocateScheme::fillSheetSide(const ImpoDataRec& params, const JobDataRec& job,
                                       const PagesMetaDataRec& pages, ImpoSheetRec& sheet,
                                       int32_t s, GridPass pass) {
    const bool place = pass == GridPass::kPlace;
    const ImpoLayoutParams& layout = params.PrintLayout;
    const bool haveMarks = !layout.Sig.vSheets.empty();
    PlacedObjectRec po;
    ImpoSurfaceRec& surface = s == 0 ? sheet.Front : sheet.Back;
    for (row = 0; row < gridY; ++row)
        for (column = 0; column < gridX; ++column) {
            side = s;
            if (place)
                HandleMasterPageIndex(params);
            const int32_t ord = CalculateNUpPageDistributionScheme(params, job, pages, po, sheet);
            if (place) {
                // A negative ord means the cell stays empty. It still takes part in the media
                // choice with type 0, advances cellNumber and counts towards the cut block, but
                // placedPages does not move.
                if (ord < 0)
                    DetermineMediaSource(0, layout.Media, sheet);
                else
                    placeCellPage(layout, pages, sheet, po, s);
                ++cellNumber;
                addCellToCutBlock(sheet, surface, s);
            }
            // Both sides take their marks from the front of the layout's first sheet.
            if (markOptions != 0 && haveMarks)
                CreateSurfaceMarkObjects(layout.Sig.vSheets.front().Front.vPlacedObjects, params,
                                         pages, sheet, s);
        }
    // The walk leaves the grid position at the last cell.
    row = gridY - 1;
    column = gridX - 1;
}

// Expects po.ord, po.ctm and po.Cell to be set for this cell; the page's boxes are mapped onto the
// sheet through po.ctm.
void ImpoAllocateScheme::placeCellPage(const ImpoLayoutParams& layout,
                                       const PagesMetaDataRec& pages, ImpoSheetRec& sheet,
                                       PlacedObjectRec& po, int32_t s) {
    const PageMetaData& G = impoAt(pages.vPages, po.ord);
    std::copy(G.cropBox, G.cropBox + 4, po.rect);
    _transRect(po.rect, po.ctm, RectOrder::Normalised);
    const double* cell = cellRect[s];
    // cellGaps runs left, right, bottom, top. Cell {100, 100, 300, 400} with gaps {5, 6, 7, 8}
    // clips to {105, 107, 294, 392}.
    const double clip[4] = {cell[0] + cellGaps[0], cell[1] + cellGaps[2], cell[2] - cellGaps[1],
                            cell[3] - cellGaps[3]};
    std::copy(clip, clip + 4, po.clipRect);
    normaliseSheetBox(po.clipRect);
    std::copy(G.spareBox, G.spareBox + 4, po.rect2);
    _transRect(po.rect2, po.ctm, RectOrder::AsMapped);
    if (po.Cell.abortFlag) {
        // Tested before the count goes up, so only the first such page is recorded, numbered from
        // 1.
        if (sheet.Info.scaledPages == 0)
            sheet.Info.firstScaledPage = po.ord + 1;
        sheet.Info.scaledPages += 1;
    }
    if (pageClipping == 1 && pagePositionMode != 3 && !unpopulatedEmbeddedLayout) {
        const double* c = clipRect[s];
        po.rect[0] = std::max(po.rect[0], c[0]);
        po.rect[1] = std::max(po.rect[1], c[1]);
        po.rect[2] = std::min(po.rect[2], c[2]);
        po.rect[3] = std::min(po.rect[3], c[3]);
    }
    // Precedes PushBackPo, which is passed sheet.Info.mediaName.
    DetermineMediaSource(G.mediaType, layout.Media, sheet);
    PushBackPo(sheet, po, pages, s, sheet.Info.mediaName);
    ++placedPages[0];
    ++placedPages[1];
}

// Collects one block over a whole walk: the first cell gives the lower corner, the last cell the
// upper one, and only then is it pushed. In a 1 x 1 grid one call does both.
void ImpoAllocateScheme::addCellToCutBlock(const ImpoSheetRec& sheet, ImpoSurfaceRec& surface,
                                           int32_t s) {
    const double* area = cellRect[s];
    if (column == 0 && row == 0) {
        cutBlock[0] = area[0];
        cutBlock[1] = area[1];
    }
    if (column == gridX - 1 && row == gridY - 1) {
        cutBlock[2] = area[2];
        cutBlock[3] = area[3];
        ImpoRect block = {cutBlock[0], cutBlock[1], cutBlock[2], cutBlock[3]};
        // Moves the back's block left by the medium's width: with 1000, x from 100 to 900 becomes
        // -900 to -100.
        if (s == 1) {
            const double w = sheet.Back.mediaBox[2] - sheet.Back.mediaBox[0];
            block[0] -= w;
            block[2] -= w;
        }
        surface.vCutBlocks.push_back(block);
    }
}

// Builds template sheet j, and only for impoMethod 2. With another method it returns false before
// touching the sheet.
bool ImpoAllocateScheme::ReiterateSheet(int32_t j, const ImpoDataRec& params,
                                        const JobDataRec& job, const PagesMetaDataRec& pages,
                                        ImpoSheetRec& sheet) {
    constexpr const char* kName = "ImpoAllocateScheme::ReiterateSheet";
    DBG_TRACE_SCOPE(kName);
    if (impoMethod != 2) {
        DBG_TRACE(DBG::LEVEL_ERROR, kName,
                  "Wrong Imposition Method: " << impoMethod << "Use CalculateSheet()!");
        return false;
    }
    currentMediaType = highestMediaType = 0;
    templateSheetRect(params, j, sheetRect[0]);
    std::copy(sheetRect[0], sheetRect[0] + 4, sheet.Front.surfaceRect);
    templateSheetRect(params, j, sheetRect[1]);
    const double* b = sheetRect[1];
    const double back[4] = {-b[2], b[1], -b[0], b[3]};
    std::copy(back, back + 4, sheet.Back.surfaceRect);

    std::string type;
    // Narrows the type name to ASCII; each wider character becomes a question mark.
    for (wchar_t c : params.Template.Data.templateType)
        type.push_back(static_cast<char>(c < 0x80 ? c : '?'));
    PrepareSheetFromTemplate(pages, params, job, type, impoAt(params.Template.Data.Sig.vSheets, j),
                             sheet);

    const ImpoMediaRec& media = params.PrintLayout.Media;
    const int32_t coverMode = media.theMAssign[3];
    const int32_t last = static_cast<int32_t>(params.Template.Data.Sig.vSheets.size()) - 1;
    // The cover falls on the outermost sheets of the whole run, not of each reiteration. With two
    // template sheets and three reiterations, these are j = 0 in reiteration 0 and j = 1 in
    // reiteration 2.
    if ((j == 0 && currentReiteration == 0 && (coverMode == 1 || coverMode == 3)) ||
        (j == last && currentReiteration == reiterations - 1 &&
         (coverMode == 2 || coverMode == 3))) {
        sheet.Info.mediaIndex = media.theMAssign[0];
        sheet.Info.mediaName = L"Cover";
        sheet.Info.flags |= 1;
    }
    return true;
}

} // namespace RIRI
