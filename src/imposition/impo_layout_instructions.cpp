// The entry of a calculation: the print layout (one run, or step and repeat per group of pages
// that share an alternative parameter set), the layout's single signature SIG001 of the
// parameter method, and the finishing of calculated signatures: display transforms, surface
// numbers, boxes, the order of the placed objects and the strip and PDF marks fitted to the
// content.
#include "imposition/impo_allocate_scheme.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "imposition/impo_data_sets.h"
#include "imposition/impo_engine.h"
#include "imposition/impo_util.h"
#include "infra/dbg_client.h"
#include "jobticket/kvpdf_geometry.h"
#include "jobticket/page_distribution.h"

namespace RIRI {

int32_t ImpoAllocateScheme::SetLayoutInstructions(ImpoParameterDataIn& input,
                                                  ImpoOutputRec& output) {
    DBG_TRACE_SCOPE("ImpoAllocateScheme::SetLayoutInstructions");
    if (input.parameters.jobData().tiffContent)
        return 1;
    // Grids set after the ticket was read (the editor's settings) are held to the same bounds.
    const ImpoDataRec& record = input.parameters.params();
    checkImpoSheetGrids(record.PrintLayout, StepDocs::Ignored,
                        "ImpoAllocateScheme::SetLayoutInstructions");
    for (const ImpoLayoutParams& alternative : record.vAlternativeLayouts)
        checkImpoSheetGrids(alternative, StepDocs::Ignored,
                            "ImpoAllocateScheme::SetLayoutInstructions");
    SetPrintLayoutInstructions(input, output);
    ImpoPrintLayoutRec& layout = output.PrintLayout;
    if (layoutPopulated || input.parameters.params().impoMethod == 2) {
        output.lastSheetIndex = output.sheetCount - 1;
    } else {
        layout.vSignatures.clear();
        layout.Sig.mediaName = makeSignatureName(0, 0);
        // The sheets are moved into the signature (the layout's own are cleared below anyway).
        std::vector<ImpoSheetRec> sheets = std::move(layout.Sig.vSheets);
        layout.Sig.vSheets.clear();
        layout.vSignatures.push_back(layout.Sig);
        layout.vSignatures.back().vSheets = std::move(sheets);
        layout.counts[0] = layout.Sig.numSheets;
        layout.counts[1] = layout.Sig.numSurfaces;
        InvalidateSignature(layout.Sig);
    }
    output.resultState = 1;
    return 0;
}

namespace {

bool instrInRanges(int32_t number, const std::vector<std::pair<int32_t, int32_t>>& ranges) {
    for (const auto& [first, last] : ranges)
        if (first <= number && number <= last)
            return true;
    return false;
}

int32_t instrSidesCode(int32_t selection) {
    return selection == 0 ? 1 : selection == 1 ? 2 : 3;
}

constexpr const char* kInstructionsName = "ImpoAllocateScheme::SetPrintLayoutInstructions";

// The job's pages in groups by the page ranges of the alternative parameter sets: first the pages
// of no set, then each set's. The first set without ranges takes the pages a last whole sheet
// leaves over (leftoverSet: that set, whose ranges are cleared again after the run).
std::vector<std::vector<PageMetaData>>
alternativePageGroups(ImpoDataRec& P, const PagesMetaDataRec& pages, int32_t& leftoverSet) {
    std::vector<std::vector<PageMetaData>> groups;
    const ImpoLayoutParams& L = P.PrintLayout;
    const int64_t m = static_cast<int64_t>(pages.vPages.size());
    const int64_t c = int64_t(L.FoldingSchema.numberUpX) * L.FoldingSchema.numberUpY * L.spreadType;
    for (std::size_t k = 0; k < P.vAlternativeLayouts.size(); ++k) {
        std::vector<std::pair<int32_t, int32_t>>& ranges =
            P.vAlternativeLayouts[k].LayoutRef.pageRanges;
        if (ranges.empty()) {
            if (c > 0 && m % c != 0) {
                ranges.push_back({static_cast<int32_t>(m - m % c + 1), static_cast<int32_t>(m)});
                leftoverSet = static_cast<int32_t>(k);
            }
            break;
        }
    }
    groups.resize(P.vAlternativeLayouts.size() + 1);
    for (const PageMetaData& page : pages.vPages) {
        bool inAny = false;
        for (std::size_t k = 0; k < P.vAlternativeLayouts.size(); ++k)
            if (instrInRanges(page.pageNumber, P.vAlternativeLayouts[k].LayoutRef.pageRanges)) {
                groups[k + 1].push_back(page);
                inAny = true;
            }
        if (!inAny)
            groups[0].push_back(page);
    }
    return groups;
}

} // namespace

int32_t ImpoAllocateScheme::SetPrintLayoutInstructions(ImpoParameterDataIn& input,
                                                       ImpoOutputRec& output) {
    DBG_TRACE_SCOPE(kInstructionsName);
    ImpoDataRec& P = input.parameters.params();
    PagesMetaDataRec& pages = input.content.pages();
    // The run adds virtual pages; the pages come back as they were (kept by template creation
    // alone), also when the run throws.
    struct PagesBack {
        PagesMetaDataRec& pages;
        PagesMetaDataRec kept;
        const ImpoDataRec& P;
        bool done = false;
        ~PagesBack() {
            if (!done || !P.templateCreationMode)
                pages = std::move(kept);
        }
    } pagesBack{pages, pages, P};
    commonInit(input);

    std::vector<std::vector<PageMetaData>> groups;
    int32_t leftoverSet = -1;
    if (!P.vAlternativeLayouts.empty())
        groups = alternativePageGroups(P, pages, leftoverSet);

    const ImpoLayoutParams& L0 = P.PrintLayout;
    const bool grouped = P.impoMethod == 1 && (L0.stepDocsX > 0 || L0.stepDocsY > 0);
    int32_t result = 1;
    struct Unstacked {
        int64_t& depth;
        ~Unstacked() { depth = -1; }
    } unstacked{stackDepth};
    if (!grouped) {
        result = runWholeJob(input, output);
    } else {
        runPageGroups(input, output, groups, leftoverSet);
        result = 1;
    }

    output.resultState = 2;
    const int32_t selection = printRange.surfaces;
    output.sidesCode = selection == 0 ? 1 : selection == 1 ? 2 : (sides == 2 ? 3 : 1);
    pagesBack.done = true;
    return result;
}

int32_t ImpoAllocateScheme::runWholeJob(ImpoParameterDataIn& input, ImpoOutputRec& output) {
    const ImpoDataRec& P = input.parameters.params();
    const ImpoLayoutParams& L0 = P.PrintLayout;
    stackDepth = P.impoMethod == 1 && L0.pageDistributionType == PageDistribution::kCutAndStackPiled
                     ? std::max(L0.stackDepth, 0)
                     : -1;
    stackCells = 1;
    const int32_t result = run(input, output) ? 1 : 0;
    std::vector<ImpoSignatureRec*> toFinish;
    if (!output.PrintLayout.Sig.vSheets.empty())
        toFinish.push_back(&output.PrintLayout.Sig);
    else
        for (ImpoSignatureRec& s : output.PrintLayout.vSignatures)
            toFinish.push_back(&s);
    for (ImpoSignatureRec* s : toFinish) {
        pressSheets_->result().sidesCode = instrSidesCode(printRange.surfaces);
        FinalizeSignature(input, *s, output);
    }
    return result;
}

void ImpoAllocateScheme::runPageGroups(ImpoParameterDataIn& input, ImpoOutputRec& output,
                                       const std::vector<std::vector<PageMetaData>>& groups,
                                       int32_t leftoverSet) {
    ImpoDataRec& P = input.parameters.params();
    PagesMetaDataRec& pages = input.content.pages();
    if (groups.empty()) {
        takeGroupRun(runPhases(input, output), 0, 0, P, output);
        return;
    }
    const ImpoLayoutParams kept = P.PrintLayout;
    int32_t pos = 0;
    for (std::size_t k = 0; k < groups.size(); ++k) {
        pages.vPages = groups[k];
        if (k >= 1) {
            pos += static_cast<int32_t>(P.PrintLayout.vReferencedFiles.size());
            P.PrintLayout = P.vAlternativeLayouts[k - 1];
        }
        commonInit(input);
        if (groups[k].empty())
            continue;
        takeGroupRun(runPhases(input, output), static_cast<int32_t>(k), pos, P, output);
    }
    P.PrintLayout = kept;
    if (leftoverSet >= 0)
        P.vAlternativeLayouts[static_cast<std::size_t>(leftoverSet)].LayoutRef.pageRanges.clear();
}

void ImpoAllocateScheme::takeGroupRun(int32_t code, int32_t k, int32_t pos, const ImpoDataRec& P,
                                      ImpoOutputRec& output) {
    switch (code) {
    case 2:
        output = foldingSheets_->result();
        break;
    case 3:
        output = pressSheetLayout_->result();
        break;
    case 4:
    case 6: {
        ImpoOutputRec& made = pressSheets_->result();
        made.collatingStep = output.collatingStep;
        // Moved, not copied: the next group's run makes its press sheets afresh, and a copy
        // would double the job's peak.
        if (k == 0) {
            output = std::move(made);
            break;
        }
        for (ImpoSheetRec& formed : made.PrintLayout.Sig.vSheets) {
            ImpoSheetRec sheet = std::move(formed);
            sheet.Info.layoutName = P.PrintLayout.LayoutRef.name;
            for (ImpoSurfaceRec* s : {&sheet.Front, &sheet.Back})
                for (PlacedObjectRec& po : s->vPlacedObjects)
                    if (po.markFlag == 1)
                        po.fileIndex += pos;
            output.PrintLayout.Sig.vSheets.push_back(std::move(sheet));
        }
        output.PrintLayout.Sig.numSheets += made.PrintLayout.Sig.numSheets;
        output.PrintLayout.Sig.numSurfaces += made.PrintLayout.Sig.numSurfaces;
        output.sheetCount += made.sheetCount;
        output.lastSheetIndex += made.lastSheetIndex;
        break;
    }
    default:
        DBG_TRACE(DBG::LEVEL_WARNING, kInstructionsName, "Imposition incomplete");
        break;
    }
}

namespace {

void instrZero(double* r) {
    std::fill(r, r + 4, 0.0);
}

double instrWidth(const double* r) {
    return r[2] - r[0];
}

double instrHeight(const double* r) {
    return r[3] - r[1];
}

// An object through a display matrix: its placement, then its boxes (the clip box and the
// second box in the order asked).
void instrTransformObject(PlacedObjectRec& po, const double m[6], RectOrder order,
                          bool withMarkBox) {
    _concat(po.ctm, m);
    _transRect(po.clipRect, m, order);
    _transRect(po.rect, m, order);
    _transRect(po.rect2, m, order);
    if (withMarkBox)
        _transRect(po.Details.markBox, m, RectOrder::AsMapped);
    _transRect(po.Cell.cellRect, m, RectOrder::AsMapped);
}

// Fits a strip mark (control strip 5, colour picker 7) or a stretching PDF mark (6) to the
// surface's content box, snapped to whole patches or to the mark's step; false when the mark
// is squeezed to nothing and dropped. A patch width or step that is not a positive number
// skips the snap.
bool instrFitStripMark(const ImpoDataRec& P, ImpoSurfaceRec& surface, PlacedObjectRec& po,
                       double ox, double oy, bool back, int32_t viewMode) {
    const ImpoLayoutParams& L = P.PrintLayout;
    const double* cb = surface.contentBox;
    const double* IA = surface.printableArea;
    const double* SCB = surface.surfaceRect;
    double* r = po.clipRect;
    const int32_t kind = po.Details.markKind;
    if (kind == 5 || kind == 7) {
        if (L.Marks.ColorBar.Bar.secondName.empty())
            return true;
        // A strip along a side of the sheet (its placement code turned it) runs up the sheet:
        // it is fitted to the content's height as a strip along the top or foot is to its width.
        const bool upright = r[3] - r[1] > r[2] - r[0];
        const int lo = upright ? 1 : 0, hi = lo + 2;
        const double origin = upright ? SCB[1] + oy : SCB[0] + ox;
        r[lo] = std::max(r[lo], cb[lo]);
        r[hi] = std::min(r[hi], cb[hi]);
        if (r[hi] - r[lo] <= 0)
            return false;
        if (kind == 5 && L.pageProofer)
            return true;
        const double w = L.Marks.ColorBar.Bar.fieldSize[0];
        if (!(w > 0) || !std::isfinite(w))
            return true;
        double d = cb[lo] - origin;
        double k = std::trunc(d / w) + (cb[lo] - IA[lo] < w ? 1 : 0);
        r[lo] -= d - k * w;
        d = cb[hi] - origin;
        k = IA[hi] - cb[hi] >= w ? std::trunc(d / w) + 1 : std::trunc(d / w) - 1;
        r[hi] -= d - k * w + 0.2;
        return true;
    }
    const ImpoMarkRec& m = impoAt(L.Marks.vPDFMarks, po.Details.pdfMarkIndex);
    const bool vertical = m.rotation == 1 || m.rotation == 3;
    if (m.clipAtSujet) {
        if (!vertical) {
            r[0] = std::max(r[0], cb[0]);
            r[2] = std::min(r[2], cb[2]);
        } else {
            r[1] = std::max(r[1], cb[1]);
            r[3] = std::min(r[3], cb[3]);
        }
        const PlainValues& info = m.PieceInfo.values;
        const double v = info.size() >= 3 ? info[2] : 0;
        if (!L.pageProofer && info.size() >= 3 && v > 0 && std::isfinite(v)) {
            const int f1 = (v > std::fabs(cb[0] - IA[0]) || v > std::fabs(cb[1] - IA[1])) ? 1 : 0;
            const int f2 =
                (!(v > std::fabs(IA[2] - cb[2])) && !(v > std::fabs(IA[3] - cb[3]))) ? 1 : 0;
            const double* pos = back ? m.positionBack : m.positionFront;
            // One axis: lo/hi are the mark's ends, c1/c2 the content's, a1/a2 the area's.
            auto snap = [&](double& lo, double& hi, double c1, double c2, double a1, double a2,
                            double E) {
                double d = c1 - E;
                double q = d - (std::trunc(d / v) + f1) * v;
                if (a1 > lo - q - v)
                    q = d - (std::trunc(d / v) + f1 + 1) * v;
                if (lo < a1 + v)
                    lo = c1 - q + 0.1;
                else if (c1 >= lo)
                    lo = lo - q + 0.1;
                d = c2 - E;
                q = d - (std::trunc(d / v) + f2) * v;
                if (hi - q + v > a2)
                    q = d - (std::trunc(d / v) + f2 - 1) * v;
                if (hi > a2 - v)
                    hi = hi - (q - (c2 - hi) + 0.1);
                else if (hi >= c2)
                    hi = hi - (q + 0.1);
            };
            if (!vertical) {
                snap(r[0], r[2], cb[0], cb[2], IA[0], IA[2], SCB[0] + pos[0] + ox);
            } else {
                const double E = viewMode == 1 ? SCB[1] - (oy - po.rect2[1]) : SCB[1] + pos[1] + oy;
                snap(r[1], r[3], cb[1], cb[3], IA[1], IA[3], E);
            }
        }
    }
    if (!L.Marks.ColorBar.flags[3]) {
        if (m.rotation == 0 || m.rotation == 2)
            surface.freeArea[3] = r[1];
        else if (vertical)
            surface.freeArea[0] = r[2];
    }
    return true;
}

// Where a sheet sits for the editor: in the exposing window, or (templates) at the origin, and
// what the window leaves beside its inner area.
struct SheetPlacement {
    double ox = 0;
    double oy = 0;
    double rest = 0;
};

SheetPlacement placeSheet(const ExposingWindowRec& window, const ImpoSheetRec& sheet,
                          bool template_, int32_t displayKind) {
    const ImpoSurfaceRec& F = sheet.Front;
    SheetPlacement at{window.x, window.y, window.width - instrWidth(F.printableArea)};
    if (template_) {
        const double W = sheet.Info.media.dimensionX, H = sheet.Info.media.dimensionY;
        at = SheetPlacement{};
        if (displayKind == 1) {
            at.ox = W - instrWidth(F.printableArea);
            at.oy = H - instrHeight(F.printableArea);
        } else if (displayKind == 2) {
            at.ox = F.printableArea[0];
            at.oy = F.printableArea[1];
        }
    }
    return at;
}

// One surface's objects, in their order, into its content objects and the marks it keeps
// (a corner mark on a foreign cut block is dropped), with the display transform, the surface
// number of the information text and the surface's boxes on the way. The lists hold positions
// in the surface's list, whose records are changed in place: the records are large, and a copy
// of each (its texts and shared records with it) was made only to be moved back.
void sortSurfaceObjects(ImpoSurfaceRec& surface, int32_t n, bool back, int32_t viewMode,
                        int32_t displayKind, const double M[6], const double S[6],
                        std::vector<size_t>& contents, std::vector<size_t>& marks) {
    contents.reserve(surface.vPlacedObjects.size());
    bool firstContent = true, firstObject = true;
    for (size_t at = 0; at < surface.vPlacedObjects.size(); ++at) {
        PlacedObjectRec& po = surface.vPlacedObjects[at];
        if (viewMode == 1) {
            if (!back && displayKind == 2) {
                instrTransformObject(po, M, RectOrder::Normalised, false);
                instrTransformObject(po, S, RectOrder::AsMapped, false);
            } else if (back && (displayKind == 1 || displayKind == 2)) {
                instrTransformObject(po, displayKind == 1 ? M : S, RectOrder::AsMapped, true);
            }
        }
        bool dropped = false;
        const int32_t kind = po.Details.markKind;
        if (po.markFlag != 0) {
            if (kind == 4) {
                po.Details.pageInFile = n;
                po.Details.secondPage = n;
            } else if (kind >= 0 && kind <= 3 && po.cutBlockIndex >= 0) {
                for (std::size_t b = 0; b < surface.vCutBlocks.size(); ++b) {
                    if (static_cast<int32_t>(b) == po.cutBlockIndex)
                        continue;
                    double out[4];
                    if (_intersectRects(out, po.clipRect, surface.vCutBlocks[b].data())) {
                        instrZero(po.clipRect);
                        dropped = true;
                        break;
                    }
                }
            }
        } else {
            uniteRect(surface.contentBox, po.clipRect, firstContent);
        }
        uniteRect(surface.allObjectsBox, po.clipRect, firstObject);
        if (po.markFlag != 0) {
            if (kind != 4 && kind != 6)
                std::copy(po.clipRect, po.clipRect + 4, po.Details.markBox);
            if (!dropped) {
                if (viewMode == 1) {
                    po.clipRect[0] -= 5;
                    po.clipRect[1] -= 5;
                    po.clipRect[2] += 5;
                    po.clipRect[3] += 5;
                }
                marks.push_back(at);
            }
        } else {
            contents.push_back(at);
        }
    }
}

} // namespace

int32_t ImpoAllocateScheme::FinalizeSignature(ImpoParameterDataIn& input,
                                              ImpoSignatureRec& signature, ImpoOutputRec& output) {
    DBG_TRACE_SCOPE("ImpoAllocateScheme::FinalizeSignature");
    const std::size_t count = std::min<std::size_t>(
        static_cast<std::size_t>(std::max(signature.numSheets, 0)), signature.vSheets.size());
    for (std::size_t i = 0; i < count; ++i)
        finalizeSheet(input, signature.vSheets[i], i, output);
    return 1;
}

void ImpoAllocateScheme::finalizeSheet(ImpoParameterDataIn& input, ImpoSheetRec& sheet,
                                       std::size_t i, const ImpoOutputRec& output) {
    const ImpoDataRec& P = input.parameters.params();
    const ImpoLayoutParams& L = P.PrintLayout;
    const bool template_ = layoutPopulated || P.impoMethod == 2;
    const int32_t displayKind = output.displayKind;
    // Each view transform's translation is set below before it is read, so a sheet needs
    // nothing of the sheets before it.
    double M[6] = {-1, 0, 0, 1, 0, 0};
    double S[6] = {1, 0, 0, 1, 0, 0};
    ImpoSurfaceRec& F = sheet.Front;
    ImpoSurfaceRec& B = sheet.Back;
    // 1. Where the sheet sits.
    const SheetPlacement at = placeSheet(L.ExposingWindow, sheet, template_, displayKind);
    // 2.
    double e = 0;
    double s = -instrWidth(F.surfaceRect);
    S[4] = s;
    instrZero(F.allObjectsBox);
    instrZero(B.allObjectsBox);
    // 3. The mirrored and shifted views of the editor.
    if (viewMode == 1)
        displayTransformSheet(sheet, displayKind, at.ox, M, S, e);
    // 4.
    std::copy(F.surfaceRect, F.surfaceRect + 4, F.freeArea);
    std::copy(B.surfaceRect, B.surfaceRect + 4, B.freeArea);

    // 5 to 7: the front; 8 and 9: the back of two-sided work.
    const int32_t spread = L.spreadType;
    const int32_t i32 = static_cast<int32_t>(i);
    finalizeSurface(P, F, L.backOnFront ? i32 : spread * i32, SheetSide::kFront, displayKind, M, S,
                    at.ox, at.oy);
    if (pressSheets_->result().sidesCode == 3) {
        if (displayKind == 1)
            M[4] = e = 2 * at.ox + at.rest + e;
        S[4] = s = -instrWidth(F.surfaceRect);
        finalizeSurface(P, B, L.backOnFront ? i32 : spread * i32 + 1, SheetSide::kBack,
                        displayKind, M, S, at.ox, at.oy);
    }
}

void ImpoAllocateScheme::displayTransformSheet(ImpoSheetRec& sheet, int32_t displayKind, double ox,
                                               double M[6], const double S[6], double& e) {
    ImpoSurfaceRec& F = sheet.Front;
    ImpoSurfaceRec& B = sheet.Back;
    const double shift[2] = {0, 0};
    if (displayKind == 1) {
        M[4] = e = 2 * instrWidth(B.surfaceRect);
        ViewTransSCB(B.surfaceRect, M, shift);
        M[4] = e = 2 * instrWidth(B.printableArea);
        ViewTransSCB(B.mediaBox, M, shift);
        ViewTransSCB(B.printableArea, M, shift);
        if (!B.vCutBlocks.empty())
            ViewTransCBs(B.vCutBlocks, M, shift, 0);
    } else if (displayKind == 2) {
        M[4] = e = instrWidth(F.surfaceRect);
        ViewTransSCB(F.surfaceRect, M, shift);
        M[4] = e = instrWidth(F.printableArea) + 2 * ox;
        ViewTransSCB(F.mediaBox, M, shift);
        ViewTransSCB(F.printableArea, M, shift);
        if (!F.vCutBlocks.empty())
            ViewTransCBs(F.vCutBlocks, M, shift, 0);
        ViewTransSCB(B.surfaceRect, S, shift);
        ViewTransSCB(B.mediaBox, S, shift);
        ViewTransSCB(B.printableArea, S, shift);
        if (!B.vCutBlocks.empty())
            ViewTransCBs(B.vCutBlocks, S, shift, 0);
    }
}

void ImpoAllocateScheme::finalizeSurface(const ImpoDataRec& P, ImpoSurfaceRec& surface, int32_t n,
                                         SheetSide sheetSide, int32_t displayKind,
                                         const double M[6], const double S[6], double ox,
                                         double oy) {
    const bool back = sheetSide == SheetSide::kBack;
    std::vector<size_t> contents, marks;
    sortSurfaceObjects(surface, n, back, viewMode, displayKind, M, S, contents, marks);
    if (layoutPopulated)
        return;
    if (back && contents.empty()) {
        surface.vPlacedObjects.clear();
        return;
    }
    // The surface keeps its objects for as long as the result is kept: the records move into a
    // list of the room the kept ones take, not of all it had (dropped corner marks).
    std::vector<PlacedObjectRec>& objects = surface.vPlacedObjects;
    std::vector<PlacedObjectRec> kept;
    kept.reserve(contents.size() + marks.size());
    for (size_t at : contents)
        kept.push_back(std::move(objects[at]));
    std::vector<size_t> strips;
    for (size_t at : marks) {
        const int32_t kind = objects[at].Details.markKind;
        if (kind == 5 || kind == 6 || kind == 7)
            strips.push_back(at);
        else
            kept.push_back(std::move(objects[at]));
    }
    for (size_t at : strips) {
        PlacedObjectRec po = std::move(objects[at]);
        if (instrFitStripMark(P, surface, po, ox, oy, back, viewMode))
            kept.push_back(std::move(po));
    }
    objects = std::move(kept);
}

} // namespace RIRI
