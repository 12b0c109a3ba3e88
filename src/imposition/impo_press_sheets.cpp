// Press-sheet population, the last phase of step and repeat: the folding sheets' content is
// placed into the cells of the press-sheet layout, the press sheets are formed by the repeat
// switches (which folding sheet fills which row, column or cell), filtered by the print range,
// finished, and with back on front the backs are brought onto the fronts.
#include "imposition/impo_allocate_scheme.h"

#include <algorithm>
#include <cmath>

#include "imposition/impo_data_sets.h"
#include "imposition/impo_engine.h"
#include "imposition/impo_util.h"
#include "infra/dbg_client.h"
#include "infra/os_utils.h"
#include "jobticket/kvpdf_geometry.h"

namespace RIRI {

namespace {

// An object of a folding sheet placed into a cell of the press sheet.
PlacedObjectRec pressPlace(const PlacedObjectRec& source, const PlacedObjectRec& cell,
                           int32_t position, int32_t foldingSheet) {
    PlacedObjectRec po = source;
    _concat(po.ctm, cell.ctm);
    _transRect(po.clipRect, cell.ctm, RectOrder::Normalised);
    _transRect(po.rect, cell.ctm, RectOrder::Normalised);
    _transRect(po.rect2, cell.ctm, RectOrder::Normalised);
    _transRect(po.Cell.cellRect, cell.ctm, RectOrder::Normalised);
    po.positionIndex = po.positionIndex2 = position;
    po.foldingSheet = foldingSheet;
    if (po.markFlag != 0)
        po.cutBlockIndex = position;
    return po;
}

// The repeat form of a press sheet: its units (rows, columns or cells), which folding sheet
// the unit counter picks, and which cells a unit fills on the front and on the back.
struct PressForm {
    int32_t units = 1;
    int32_t group = 1; // folding sheets per press sheet
    int32_t G = 1;     // press sheets
    bool sequential = false;
    int32_t Nx = 1, Ny = 1;
    int kind = 0; // 1 rows (repeat along X), 2 columns (repeat along Y), 3 cells

    int64_t pick(int32_t b, int32_t k) const {
        return sequential ? int64_t(b) / group + int64_t(k) * G : int64_t(b) + k;
    }
    bool fills(int32_t k, int32_t position, bool back) const {
        switch (kind) {
        case 1:
            return position >= (Ny - k - 1) * Nx && position <= (Ny - k) * Nx - 1;
        case 2:
            return position % Nx == (back ? Nx - 1 - k : k);
        default: {
            const int32_t r = k / Nx, c = k % Nx;
            return position == (Ny - 1 - r) * Nx + (back ? Nx - 1 - c : c);
        }
        }
    }
};

// Whether the press sheet's own marks (position index -1) come before the objects a folding
// sheet brings: they are taken once, with the first row, column or cell.
enum class OwnMarks : bool { kWithout = false, kWith = true };

} // namespace

// The press sheet layout's sheets become the shown sheets of the press sheets' result: the
// layout's cells (F front, B back: its objects that are no marks) taken out, each surface's cells
// turned into its cut blocks, the marks kept.
void ImpoAllocateScheme::takeShownSheets(std::vector<PlacedObjectRec>& F,
                                         std::vector<PlacedObjectRec>& B) {
    ImpoOutputRec& layoutRec = pressSheetLayout_->result();
    std::vector<ImpoSheetRec>& layoutSheets = layoutRec.PrintLayout.Sig.vSheets;
    // The cut blocks are made from the cells below; the sheets the layout kept as cut blocks
    // (all but the first, with layoutCellsAsCutBlocks) have them so already.
    const std::size_t withCells = layoutCellsAsCutBlocks ? 1 : layoutSheets.size();
    for (std::size_t s = 0; s < withCells; ++s) {
        layoutSheets[s].Front.vCutBlocks.clear();
        layoutSheets[s].Back.vCutBlocks.clear();
    }
    for (const PlacedObjectRec& po : layoutSheets.front().Front.vPlacedObjects)
        if (po.markFlag == 0)
            F.push_back(po);
    for (const PlacedObjectRec& po : layoutSheets.front().Back.vPlacedObjects)
        if (po.markFlag == 0)
            B.push_back(po);
    // The layout's sheets become the shown sheets (moved: nothing reads them in the layout
    // again); the rest of the layout's result is copied, as the next layout starts from it.
    ImpoOutputRec& made = pressSheets_->result();
    {
        std::vector<ImpoSheetRec> shown = std::move(layoutSheets);
        layoutSheets.clear();
        made = layoutRec;
        made.PrintLayout.Sig.vSheets = std::move(shown);
    }
    made.PrintLayout.Sig.markerFlag = foldingSheets_->result().PrintLayout.Sig.markerFlag;
    std::vector<ImpoSheetRec>& sheets = made.PrintLayout.Sig.vSheets;
    for (ImpoSheetRec& sheet : sheets)
        for (ImpoSurfaceRec* s : {&sheet.Front, &sheet.Back}) {
            std::vector<PlacedObjectRec> kept;
            for (PlacedObjectRec& po : s->vPlacedObjects) {
                if (po.markFlag == 0) {
                    s->vCutBlocks.push_back({po.rect2[0], po.rect2[1], po.rect2[2], po.rect2[3]});
                } else {
                    po.positionIndex = po.positionIndex2 = -1;
                    kept.push_back(po);
                }
            }
            s->vPlacedObjects = std::move(kept);
        }
}

// Each shown sheet takes the colours of its folding sheet once per cell. Unless the folding
// sheets are the run's output (into null), their objects move into the two lists and the
// sheets are let go.
void ImpoAllocateScheme::mergeFoldedColours(ImpoOutputRec& made, std::size_t cells,
                                            std::vector<std::vector<PlacedObjectRec>>* intoFront,
                                            std::vector<std::vector<PlacedObjectRec>>* intoBack) {
    std::vector<ImpoSheetRec>& foldingList = foldingSheets_->result().PrintLayout.Sig.vSheets;
    std::vector<ImpoSheetRec>& sheets = made.PrintLayout.Sig.vSheets;
    for (std::size_t s = 0; s < sheets.size(); ++s) {
        ImpoSheetRec& source = impoAt(foldingList, static_cast<long long>(s));
        ImpoSheetRec& target = sheets[s];
        for (std::size_t i = 0; i < cells; ++i) {
            MergeColorInformation(source.Front.vColorants, target.Front.vColorants,
                                  target.Info.vColorants, made.vColorants, made.vSurfaceColorants);
            MergeColorInformation(source.Back.vColorants, target.Back.vColorants,
                                  target.Info.vColorants, made.vColorants, made.vSurfaceColorants);
        }
        if (intoFront) {
            intoFront->push_back(std::move(source.Front.vPlacedObjects));
            intoBack->push_back(std::move(source.Back.vPlacedObjects));
        }
    }
    if (intoFront)
        std::vector<ImpoSheetRec>().swap(foldingList);
    OSUtils::returnFreedMemory();
}

// Back on front: the back's objects and cut blocks turned onto the front's other half (or its
// mirror in the view), the parts clipped at the middle, and PDF marks that clip at the subject
// cut to the objects' box.
void ImpoAllocateScheme::putBackOnFront(ImpoSheetRec& sheet, const ImpoLayoutParams& L,
                                        ImpoOutputRec& made, const ImpoOutputRec& output) {
    const ExposingWindowRec& W = L.ExposingWindow;
    ImpoSurfaceRec& front = sheet.Front;
    ImpoSurfaceRec& back = sheet.Back;
    double T[6] = {1, 0, 0, 1, 0, 0};
    if (viewMode == 1 && output.displayKind == 0)
        T[4] = -(W.width + viewGap);
    double frontPart[4], backPart[4];
    std::copy(front.surfaceRect, front.surfaceRect + 4, frontPart);
    std::copy(front.surfaceRect, front.surfaceRect + 4, backPart);
    const double* IA = front.printableArea;
    if (!L.spreadAxis) {
        const double m = (IA[2] - IA[0]) / 2 + W.x;
        frontPart[2] = m;
        backPart[0] = m;
    } else {
        const double m = (IA[3] - IA[1]) / 2 + W.y;
        if (viewMode == 1) {
            const double y = frontPart[3] - m;
            frontPart[1] = y;
            backPart[3] = y;
        } else {
            frontPart[3] = m;
            backPart[1] = m;
        }
    }
    const double zero[2] = {0, 0};
    ViewTransCBs(back.vCutBlocks, T, zero, 0);
    for (PlacedObjectRec& po : front.vPlacedObjects) {
        const int32_t kind = po.Details.markKind;
        if (po.markFlag != 0 && (kind == 4 || kind == 9))
            continue;
        _intersectRects(po.clipRect, po.clipRect, frontPart);
    }
    std::vector<PlacedObjectRec> moved;
    for (PlacedObjectRec po : back.vPlacedObjects) {
        const int32_t kind = po.Details.markKind;
        if (po.markFlag != 0 && (kind == 4 || kind == 9))
            continue;
        _concat(po.ctm, T);
        for (double* r : {po.clipRect, po.rect, po.rect2, po.Cell.cellRect, po.Details.markBox})
            _transRect(r, T, RectOrder::AsMapped);
        _intersectRects(po.clipRect, po.clipRect, backPart);
        if (output.displayKind != 0)
            moved.push_back(po);
        else
            front.vPlacedObjects.push_back(po);
    }
    back.vPlacedObjects = std::move(moved);
    if (output.displayKind == 0)
        front.vCutBlocks.insert(front.vCutBlocks.end(), back.vCutBlocks.begin(),
                                back.vCutBlocks.end());
    if (output.displayKind == 0)
        back.vCutBlocks.clear();
    if (L.spreadAxis == 1) {
        MergeColorInformation(front.vColorants, back.vColorants, sheet.Info.vColorants,
                              made.vColorants, made.vSurfaceColorants);
        front.vColorants.clear();
    }
    if (viewMode == 1 && output.displayKind == 0) {
        std::vector<ImpoColorant> colorants = back.vColorants;
        back = front;
        back.vColorants = std::move(colorants);
        double mirror[6];
        if (L.spreadAxis == 1) {
            const double f = (back.surfaceRect[3] - back.surfaceRect[1]) +
                             2 * ((W.height - L.spreadBox[3]) * 0.5 - W.y);
            const double m[6] = {1, 0, 0, -1, 0, f};
            std::copy(m, m + 6, mirror);
        } else {
            const double e = (back.surfaceRect[2] - back.surfaceRect[0]) -
                             2 * ((W.width - L.spreadBox[2]) * 0.5 - W.x);
            const double m[6] = {-1, 0, 0, 1, e, 0};
            std::copy(m, m + 6, mirror);
        }
        for (PlacedObjectRec& po : back.vPlacedObjects) {
            _concat(po.ctm, mirror);
            for (double* r : {po.clipRect, po.rect, po.rect2, po.Cell.cellRect})
                _transRect(r, mirror, RectOrder::Normalised);
        }
    }
    if (printRange.surfaces == 1) {
        back.vPlacedObjects = front.vPlacedObjects;
        back.vCutBlocks = front.vCutBlocks;
        front.vPlacedObjects.clear();
        front.vCutBlocks.clear();
    }
    double area[4] = {0, 0, 0, 0};
    bool first = true;
    for (const PlacedObjectRec& po : front.vPlacedObjects)
        if (po.markFlag == 0)
            uniteRect(area, po.clipRect, first);
    std::copy(area, area + 4, front.allObjectsBox);
    for (PlacedObjectRec& po : front.vPlacedObjects) {
        if (po.markFlag == 0 || po.Details.markKind != 6)
            continue;
        const ImpoMarkRec& mark = impoAt(L.Marks.vPDFMarks, po.Details.pdfMarkIndex);
        if (!mark.clipAtSujet)
            continue;
        double* r = po.clipRect;
        if (mark.rotation == 0 || mark.rotation == 2) {
            r[0] = std::max(r[0], area[0]);
            r[2] = area[2];
        } else if (mark.rotation == 1 || mark.rotation == 3) {
            r[1] = area[1];
            r[3] = std::min(r[3], area[3]);
        }
    }
}

// Kept whole (about 200 lines): its lambdas share the shown sheets, the folding sheets' objects
// and the formed list, handing each on the moment a sheet is formed, so the job never holds two
// copies; split apart, each step would take and give back the same half-dozen lists.
int32_t ImpoAllocateScheme::populatePressSheets(ImpoParameterDataIn& input, ImpoOutputRec& output) {
    constexpr const char* kName = "ImpoAllocateScheme::populatePressSheets";
    DBG_TRACE_SCOPE(kName);
    phase = 4;
    const ImpoDataRec& P = input.parameters.params();
    const ImpoLayoutParams& L = P.PrintLayout;
    pressSheets_->invalidate();
    pressSheetCounter = 0;
    ImpoOutputRec& layoutRec = pressSheetLayout_->result();
    std::vector<ImpoSheetRec>& layoutSheets = layoutRec.PrintLayout.Sig.vSheets;
    if (layoutSheets.empty()) {
        DBG_TRACE(DBG::LEVEL_WARNING, kName,
                  "No Press Sheet Layout: "
                  "m_IdoPressSheetLayout.m_pData->PrintLayout.Sig.vSheets.empty()");
        return 1;
    }
    std::vector<PlacedObjectRec> F, B;
    takeShownSheets(F, B);
    ImpoOutputRec& made = pressSheets_->result();
    ImpoOutputRec& folded = foldingSheets_->result();
    const bool repeatY = L.stepRepeatY != 0, repeatX = L.stepRepeatX != 0;
    std::vector<ImpoSheetRec>& sheets = made.PrintLayout.Sig.vSheets;

    // Every press sheet first shows its folding sheet in every cell. Only the colours are
    // merged here; the objects a cell shows are placed when a formed sheet takes that cell, so
    // the job never holds every folding sheet in every cell at once (that was the job's peak).
    // Past this point only the folding sheets' objects are read: unless the folding sheets are
    // the run's output, those are moved out and the sheets let go.
    std::vector<ImpoSheetRec>& foldingList = folded.PrintLayout.Sig.vSheets;
    const bool keepFolded = output.outputScope == 2;
    std::vector<std::vector<PlacedObjectRec>> foldedFront, foldedBack;
    PlacedObjectRec none;
    mergeFoldedColours(made, F.size(), keepFolded ? nullptr : &foldedFront,
                       keepFolded ? nullptr : &foldedBack);
    auto foldedObjects = [&](std::size_t f, bool back) -> std::vector<PlacedObjectRec>& {
        if (keepFolded)
            return back ? foldingList[f].Back.vPlacedObjects : foldingList[f].Front.vPlacedObjects;
        return back ? foldedBack[f] : foldedFront[f];
    };
    // The objects folding sheet f shows in the cells of one side that `fills` takes, after the
    // press sheet's own marks (positionIndex -1) with OwnMarks::kWith: what the shown sheet
    // held in that order.
    // With into null, only how many objects that places.
    auto placeShown = [&](std::vector<PlacedObjectRec>* into, std::size_t f, SheetSide sheetSide,
                          OwnMarks ownMarks, const auto& fills) {
        const bool back = sheetSide == SheetSide::kBack;
        const bool marks = ownMarks == OwnMarks::kWith;
        const ImpoSheetRec& shown = sheets[f];
        const std::vector<PlacedObjectRec>& own = (back ? shown.Back : shown.Front).vPlacedObjects;
        std::size_t n = marks ? own.size() : 0;
        if (marks && into)
            into->insert(into->end(), own.begin(), own.end());
        const std::vector<PlacedObjectRec>& objects = foldedObjects(f, back);
        for (std::size_t i = 0; i < F.size(); ++i) {
            const int32_t position = static_cast<int32_t>(i);
            if (!fills(position))
                continue;
            n += objects.size();
            if (!into)
                continue;
            const PlacedObjectRec& cell = !back ? F[i] : i < B.size() ? B[i] : none;
            for (const PlacedObjectRec& po : objects)
                into->push_back(pressPlace(po, cell, position, static_cast<int32_t>(f)));
        }
        return n;
    };
    // A formed sheet starts from its shown sheet without the shown objects and takes room for
    // its own at once: grown step by step and then shrunk, each sheet left a trail of freed
    // blocks too small for the next (the job's peak, at 10,000 pages a third of it).
    auto startFrom = [&](std::size_t s, std::size_t front, std::size_t back) {
        ImpoSheetRec sheet = sheets[s];
        std::vector<PlacedObjectRec>().swap(sheet.Front.vPlacedObjects);
        std::vector<PlacedObjectRec>().swap(sheet.Back.vPlacedObjects);
        sheet.Front.vPlacedObjects.reserve(front);
        sheet.Back.vPlacedObjects.reserve(back);
        return sheet;
    };

    // Forming the press sheets of the job (the shown sheets are read from here on, and replaced
    // by the formed ones at the end: moved, not copied, which would double the job's peak).
    const int32_t count = static_cast<int32_t>(sheets.size());
    const int32_t Nx = std::max(L.stepDocsX, 1), Ny = std::max(L.stepDocsY, 1);
    // Stacked folding sheets are in their order already; a stack's last places stay blank.
    const bool stacked = stackDepth >= 0;
    const bool fill = !L.pageProofer && L.pageProoferFlag && !stacked;
    std::vector<ImpoSheetRec> formed;
    auto keep = [&](ImpoSheetRec& sheet) {
        sheetCounter = ++pressSheetCounter;
        if (!CheckPrintRange(sheet, printRange))
            return;
        // Finished as it is formed: the corner marks it drops (those on a neighbour's cut
        // block, about half of a step and repeat sheet's objects) go before the next sheet is
        // formed. Finished all at the end, every formed sheet held them until then: the job's
        // peak.
        finalizeSheet(input, sheet, formed.size(), output);
        sheet.Front.vPlacedObjects.shrink_to_fit();
        sheet.Back.vPlacedObjects.shrink_to_fit();
        formed.push_back(std::move(sheet));
    };
    // Each shown sheet goes into one formed sheet: once that is formed, the objects of the
    // shown sheet and of its folding sheet are let go (the folding sheets are kept whole when
    // they are the run's output), so the job holds its formed sheets and what is left to form.
    // Their lists are too small for the formed sheets' and their pages are given back at once:
    // a walk of the whole free heap every 64 sheets gave back the same but grew with the job
    // (240 ms of a 10,000-page n-up).
    auto formedFrom = [&](std::size_t f) {
        for (ImpoSurfaceRec* s : {&sheets[f].Front, &sheets[f].Back})
            OSUtils::releaseWithPages(s->vPlacedObjects);
        if (!keepFolded) {
            OSUtils::releaseWithPages(foldedFront[f]);
            OSUtils::releaseWithPages(foldedBack[f]);
        }
    };
    const auto everyCell = [](int32_t) { return true; };
    if (repeatX && repeatY) {
        formed.reserve(sheets.size());
        for (int32_t j = 0; j < count; ++j) {
            const std::size_t f = static_cast<std::size_t>(j);
            ImpoSheetRec sheet =
                startFrom(f, placeShown(nullptr, f, SheetSide::kFront, OwnMarks::kWith, everyCell),
                          placeShown(nullptr, f, SheetSide::kBack, OwnMarks::kWith, everyCell));
            placeShown(&sheet.Front.vPlacedObjects, f, SheetSide::kFront, OwnMarks::kWith,
                       everyCell);
            placeShown(&sheet.Back.vPlacedObjects, f, SheetSide::kBack, OwnMarks::kWith, everyCell);
            sheet.sheetNumber = j + 1;
            keep(sheet);
            formedFrom(static_cast<std::size_t>(j));
        }
    } else {
        PressForm form;
        form.Nx = Nx;
        form.Ny = Ny;
        form.sequential = L.sequentialStepRepeat != 0 && !stacked;
        if (repeatX) {
            form.kind = 1;
            form.units = form.group = Ny;
        } else if (repeatY) {
            form.kind = 2;
            form.units = form.group = Nx;
        } else {
            form.kind = 3;
            form.units = form.group = Nx * Ny;
        }
        form.G = (count + form.group - 1) / form.group;
        formed.reserve(static_cast<std::size_t>(form.G));
        int32_t runOut = 0; // the first unit counter that ran out; fixed for the phase
        for (int32_t b = 0; b < count; b += form.group) {
            // The folding sheet each unit takes, then the room they need, then the placing.
            std::vector<std::pair<int32_t, std::size_t>> units;
            for (int32_t k = 0; k < form.units; ++k) {
                int64_t f = form.pick(b, k);
                if (f >= count) {
                    if (!fill)
                        break;
                    if (runOut == 0)
                        runOut = k;
                    if (runOut == 0 || (k / runOut + 1) * runOut > form.units)
                        break;
                    f = form.pick(b, k % runOut);
                    if (f >= count)
                        break;
                }
                units.emplace_back(k, static_cast<std::size_t>(f));
            }
            // What a folding sheet brought into a cell (its pages and its own marks) goes with
            // that cell; the press sheet's marks belong to no cell and come once.
            auto place = [&](ImpoSheetRec* sheet) {
                std::size_t n[2] = {0, 0};
                bool marksTaken = false;
                for (const auto& [unit, from] : units) {
                    // A plain copy: clang before 16 lets no lambda capture a structured binding.
                    const int32_t k = unit;
                    for (const SheetSide sheetSide : {SheetSide::kFront, SheetSide::kBack}) {
                        const bool back = sheetSide == SheetSide::kBack;
                        ImpoSurfaceRec* side = !sheet ? nullptr
                                               : back ? &sheet->Back
                                                      : &sheet->Front;
                        n[back] += placeShown(
                            side ? &side->vPlacedObjects : nullptr, from, sheetSide,
                            marksTaken ? OwnMarks::kWithout : OwnMarks::kWith,
                            [&](int32_t position) { return form.fills(k, position, back); });
                    }
                    marksTaken = true;
                    if (!sheet)
                        continue;
                    MergeColorInformation(sheets[from].Front.vColorants, sheet->Front.vColorants,
                                          sheet->Info.vColorants, made.vColorants,
                                          made.vSurfaceColorants);
                    MergeColorInformation(sheets[from].Back.vColorants, sheet->Back.vColorants,
                                          sheet->Info.vColorants, made.vColorants,
                                          made.vSurfaceColorants);
                }
                return std::pair<std::size_t, std::size_t>(n[0], n[1]);
            };
            const auto [front, back] = place(nullptr);
            ImpoSheetRec sheet = startFrom(static_cast<std::size_t>(b), front, back);
            place(&sheet);
            sheet.sheetNumber = static_cast<int32_t>(formed.size()) + 1;
            keep(sheet);
            for (const auto& unit : units)
                formedFrom(unit.second);
        }
    }
    sheets = std::move(formed);
    const int32_t n = static_cast<int32_t>(sheets.size());
    made.PrintLayout.Sig.numSheets = n;
    made.sheetCount = n;
    made.lastSheetIndex = n;

    if (!L.backOnFront)
        return 1;
    for (ImpoSheetRec& sheet : sheets)
        putBackOnFront(sheet, L, made, output);
    sides = 1;
    made.sidesCode = 1;
    output.sidesCode = 1;
    if (output.displayKind == 0)
        made.displayKind = L.spreadAxis == 1 ? 4 : 3;
    return 1;
}

} // namespace RIRI
