// Pages and marks entering the surfaces of a sheet, finished sheets entering their signature
// (print range, view transforms, names), the master page of the current cell and the merging
// of colorant lists.
#include "imposition/impo_allocate_scheme.h"

#include <algorithm>

#include "imposition/impo_util.h"
#include "infra/dbg_client.h"
#include "jobticket/page_distribution.h"

namespace RIRI {

namespace {

const wchar_t* sideLabelOfPlacing(int32_t side) {
    return side == 0 ? L" to FRONT Surface" : L" to BACK Surface";
}

bool hasColorantNamed(const std::vector<ImpoColorant>& list, const std::wstring& name) {
    return std::any_of(list.begin(), list.end(),
                       [&](const ImpoColorant& c) { return c.name == name; });
}

// Adds the colorant unless one of its name is listed; one that is only shown (output mode 2)
// goes in without the check when such colorants are kept apart.
enum class ShownOnly : bool { NameChecked, AlwaysAdded };
// With AlwaysAdded a list can hold several output mode 2 colorants of one name, so its size is no
// count of distinct names. In the other cases the first entry of a name stays and a later one is
// dropped, even if its other fields differ.
void addColorantOnce(std::vector<ImpoColorant>& list, const ImpoColorant& c, ShownOnly shown) {
    if ((shown == ShownOnly::AlwaysAdded && c.outputMode == 2) || !hasColorantNamed(list, c.name))
        list.push_back(c);
}

// A zero or reversed width counts as no width, so PushBackSheet does not clip marks against a
// surface rectangle that was not set up.
bool hasWidth(const double r[4]) {
    return r[2] - r[0] > 0;
}

// The axes are sorted independently, because a mapping that mirrors just one of them swaps just
// that pair.
void normaliseRectOf(double r[4]) {
    if (r[0] > r[2])
        std::swap(r[0], r[2]);
    if (r[1] > r[3])
        std::swap(r[1], r[3]);
}

} // namespace

// The steps of PushBackPo trace under its name.
constexpr const char* kPushBackPo = "ImpoAllocateScheme::PushBackPo";

// Returns true when the object was stored on the surface. The object is rewritten in place on the
// way, and the surface may already have gained a variant name or its used flag when a later filter
// returns false. The order of the steps matters, since several of them replace po.ord and later
// ones read the result.
bool ImpoAllocateScheme::PushBackPo(ImpoSheetRec& sheet, PlacedObjectRec& po,
                                    const PagesMetaDataRec& pages, int32_t side,
                                    const std::wstring& label) {
    DBG_TRACE_SCOPE(kPushBackPo);
    if (!produce)
        return false;
    ImpoSurfaceRec& surface = side == 0 ? sheet.Front : sheet.Back;
    // Reset for each object, because takeContentPage may clear it for a single page; the view
    // transform and the template step then read the value left for this object.
    populateCopy_ = populate;
    const std::wstring& variant = po.Details.variantName;
    // The variant is listed before any filter runs, so a variant whose objects are all skipped
    // further down still shows up as selectable.
    if (!variant.empty() &&
        std::find(surface.vVariantNames.begin(), surface.vVariantNames.end(), variant) ==
            surface.vVariantNames.end()) {
        surface.vVariantNames.push_back(variant);
        DBG_TRACE(DBG::LEVEL_VERBOSE, kPushBackPo,
                  "Added selectable Variant " << variant << sideLabelOfPlacing(side));
    }

    const bool isMark = po.markFlag != 0;
    const PageMetaData* page = nullptr;
    // A mark has no page behind it: page stays null, which skips the page steps below, and its
    // clip starts as its full rectangle.
    if (isMark) {
        po.Details.placedPageNumber = -1;
        po.Details.labelText.clear();
        std::copy(po.rect, po.rect + 4, po.clipRect);
    } else {
        // The page is looked up while po.ord is still the index into vPages; takeContentPage,
        // ViewTransPo and resolveTemplatePage may all replace it afterwards.
        page = &impoAt(pages.vPages, po.ord);
        if (!takeContentPage(sheet, surface, po, *page))
            return false;
    }

    if (viewMode != 0)
        viewTransformPlaced(sheet, po, page, side, label);

    // A resolvedPage of -2 at this point comes from an unpopulated placeholder, which brings no
    // colours. Placeholders made by resolveTemplatePage come later, so their page's colorants are
    // still added here.
    if (page != nullptr && po.Details.resolvedPage != -2 && (impoMethod == 2 || runPhase == 2))
        for (const ImpoColorant& c : page->vColorants)
            addColorantOnce(surface.vColorants, c, ShownOnly::AlwaysAdded);

    // Runs after the view transform, so a template ord wins over the pageInFile that ViewTransPo
    // may have put into po.ord.
    if (page != nullptr)
        resolveTemplatePage(po, *page);
    if (!cellMap.empty())
        applyCellMapMatrix(po);

    // Marks count downwards from markCounter while pages take the number of their cell, so all
    // pages in one cell share an object number.
    if (isMark) {
        po.objectNumber = markCounter--;
        po.Details.resolvedPage = po.ord;
    } else {
        po.objectNumber = cellNumber;
    }
    if (runPhase == 3)
        po.spareInt = 1;
    else if (runPhase == 2)
        po.spareInt = 0;

    // Without an entry for this sub-job sheet nothing is filtered here. With the entry "A", an
    // object of variant "B" is skipped while one without a variant passes; "ALL" lets every
    // variant through and also switches off the check in inSurfaceVariant.
    auto selected = variantMap.find(subJobSheetNumber);
    const bool all = selected != variantMap.end() && selected->second == L"ALL";
    if (selected != variantMap.end() && !all && !variant.empty() && variant != selected->second) {
        DBG_TRACE(DBG::LEVEL_VERBOSE, kPushBackPo,
                  (side == 0 ? "--- F: Ord " : "--- B: Ord ")
                      << po.ord << " (Variant '" << variant << "' ) not in selected Variant '"
                      << selected->second << "' , skipping...");
        return false;
    }

    // Taken after all the steps that rewrite po.ord, so ordID holds the final value.
    if (po.layerID < 0)
        po.ordID = po.ord;
    if (page != nullptr && runPhase == 2)
        po.pageValue = page->pageValue;
    // The matrix is a pure translation to the trim box's first corner: a trim box starting at 10,
    // 20 gives 1, 0, 0, 1, 10, 20.
    if (page != nullptr && impoMethod == 1) {
        const double origin[6] = {1, 0, 0, 1, page->trimBox[0], page->trimBox[1]};
        std::copy(origin, origin + 6, po.ctm2);
    }

    // Kept as the last filter because it can fix the surface's variant; an object rejected earlier
    // must not decide that.
    if (!inSurfaceVariant(sheet, surface, po, side, all))
        return false;

    // The surface gets a copy in its final state. Layer IDs are listed after this, so unlike
    // variants they come from stored objects.
    surface.vPlacedObjects.push_back(po);
    if (po.layerID >= 0 && std::find(surface.vLayerIds.begin(), surface.vLayerIds.end(),
                                     po.layerID) == surface.vLayerIds.end()) {
        surface.vLayerIds.push_back(po.layerID);
        DBG_TRACE(DBG::LEVEL_VERBOSE, kPushBackPo,
                  "Added selectable Layer ID: " << po.layerID << sideLabelOfPlacing(side));
    }
    return true;
}

// Returns false when the page is to be dropped. Otherwise it settles whether the page is populated
// or stands as a placeholder, marks the surface as used and adjusts po.ord to the print range
// mode.
bool ImpoAllocateScheme::takeContentPage(ImpoSheetRec& sheet, ImpoSurfaceRec& surface,
                                         PlacedObjectRec& po, const PageMetaData& page) {
    if (embeddedLayout && po.relativeOrd < 0 && populate)
        populateCopy_ = false;
    // Also reached when populate itself is off. Outside view mode 1 the page is dropped before the
    // surface is marked as used; in view mode 1 it stays as a placeholder with file -1 and page
    // -2.
    if (embeddedLayout && !populateCopy_) {
        if (viewMode != 1)
            return false;
        po.Details.resolvedFile = -1;
        po.Details.resolvedPage = -2;
        po.Details.pageInFile = -1;
    }
    if (populateCopy_) {
        // Page numbers count from 1 and placed page numbers from 0, so page 5 is stored as 4.
        po.Details.placedPageNumber = page.pageNumber - 1;
        po.pageValue = page.pageValue;
        po.Details.pageMarker = page.pageMarker;
        if (page.pageMarker > 0)
            sheet.markerFlag = 1;
        // Fills a missing relative ord before po.ord is replaced below: a resolved file of 3 gives
        // 2, while a resolved file of -1 gives the current ord.
        if (po.relativeOrd < 0)
            po.relativeOrd = po.Details.resolvedFile >= 0 ? po.Details.resolvedFile - 1 : po.ord;
    }
    // PushBackSheet goes by this flag to tell an empty sheet. Marks do not pass through here, so
    // placing a mark does not make a surface used.
    surface.used = 1;
    if (printRange.mode == 1 && populateCopy_)
        po.ord = page.pageNumber - 1;
    if (printRange.mode == 3 &&
        (pageDistributionType == PageDistribution::kCutAndStackPerSheet ||
         pageDistributionType == PageDistribution::kCutAndStackPiled) &&
        (viewMode == 0 || viewMode == 2)) {
        auto [it, first] = firstOrdOfPage_.emplace(po.ord, po.ord);
        (void)first;
        po.ord = it->second;
    }
    return true;
}

// Replaces the translation of the side's view matrix in view modes 1 and 2. With front and back
// widths of 100 and 80 at scale 1, view mode 1 moves the front by 100 and the back by 80; with
// swapSwitch at 1 these become 20 and 180. PushBackSheet works out the same shifts for the boxes,
// so the two must change together.
void ImpoAllocateScheme::viewTransformPlaced(const ImpoSheetRec& sheet, PlacedObjectRec& po,
                                             const PageMetaData* page, int32_t side,
                                             const std::wstring& label) {
    // PushBackSheet later maps the surface rectangles in place, so their sizes have to be read
    // here while they are still unmapped.
    const double J = (sheet.Front.surfaceRect[2] - sheet.Front.surfaceRect[0]) * viewScale;
    const double K = (sheet.Back.surfaceRect[2] - sheet.Back.surfaceRect[0]) * viewScale;
    double frontX = J, backX = K;
    if (swapSwitch == 1) {
        frontX = J - K;
        backX = J + K;
    }
    double m[6];
    std::copy(viewMatrix[side], viewMatrix[side] + 6, m);
    std::wstring viewLabel = label;
    if (side == 1) {
        if (viewMode == 1) {
            m[4] = backX + ((runPhase == 3 || impoMethod == 2) ? viewGap : 0);
            m[5] = (sheet.Back.surfaceRect[3] - sheet.Back.surfaceRect[1]) * viewScale;
        } else if (viewMode == 2) {
            m[4] = m[5] = 0;
        }
        // On the back the caller's label gives way to one chosen by media type. Marks and
        // unpopulated pages are labelled Body; the front keeps the caller's label.
        viewLabel = L"Body";
        if (page != nullptr && populateCopy_ && page->mediaType == 3)
            viewLabel = L"Cover";
        else if (page != nullptr && populateCopy_ && page->mediaType == 2)
            viewLabel = L"Insert";
    } else if (viewMode == 1) {
        m[4] = frontX;
        m[5] = (sheet.Front.surfaceRect[3] - sheet.Front.surfaceRect[1]) * viewScale;
    } else if (viewMode == 2) {
        m[4] = m[5] = 0;
    }
    ViewTransPo(side, po, m, 0, viewLabel);
}

void ImpoAllocateScheme::resolveTemplatePage(PlacedObjectRec& po, const PageMetaData& page) {
    // The object goes back to its template position while the page it shows is kept in the
    // details, counted from 0: document 2, page 7 becomes file 1, page 6.
    if (viewMode != 0 && po.Details.templateOrd >= 0) {
        if (populate && populateCopy_) {
            po.Details.resolvedFile = page.documentNumber - 1;
            po.Details.resolvedPage = page.pageNumber - 1;
        }
        po.ord = po.Details.templateOrd;
    }
    // Comes second so that it overrides a file and page just resolved above, leaving the same
    // placeholder values that takeContentPage uses.
    if (impoMethod == 1 && page.pageKind == 5) {
        po.Details.resolvedFile = -1;
        po.Details.resolvedPage = -2;
        po.Details.pageInFile = -1;
        po.pageValue = page.pageValue;
    }
}

void ImpoAllocateScheme::applyCellMapMatrix(PlacedObjectRec& po) const {
    // lower_bound takes the entry of this cell or else the next higher one. With entries for cells
    // 1 and 4, cell 2 uses the entry of 4, and cell 5 finds none and leaves the object unmoved.
    auto it = cellMap.lower_bound(cellNumber);
    if (it == cellMap.end())
        return;
    double m[6];
    std::copy(it->second.matrix, it->second.matrix + 6, m);
    // A half turn is taken out of the matrix but its translation stays: -1, 0, 0, -1, 200, 100
    // becomes 1, 0, 0, 1, 200, 100. The work is done on a copy, so the map keeps the turn, which
    // HandleMasterPageIndex reads from it.
    if (m[0] < 0 && m[3] < 0) {
        m[0] = -m[0];
        m[1] = -m[1];
        m[2] = -m[2];
        m[3] = -m[3];
    }
    if (viewMode == 1)
        m[5] = -m[5];
    // The matrix and the three rectangles have to take the same mapping, or clipping and cut
    // blocks would no longer match the drawn content.
    _concat(po.ctm, m);
    _transRect(po.rect, m, RectOrder::Normalised);
    _transRect(po.clipRect, m, RectOrder::Normalised);
    _transRect(po.rect2, m, RectOrder::AsMapped);
}

// The first object with a variant fixes the variant of the surface, so the result depends on the
// order of arrival. If objects of variants A, none and B arrive, A and the one without a variant
// stay and B is skipped, unless all is set.
bool ImpoAllocateScheme::inSurfaceVariant(const ImpoSheetRec& sheet, ImpoSurfaceRec& surface,
                                          const PlacedObjectRec& po, int32_t side, bool all) {
    const std::wstring& variant = po.Details.variantName;
    if (surface.variantName.empty() && !variant.empty()) {
        surface.variantName = variant;
        DBG_TRACE(DBG::LEVEL_INFO, kPushBackPo,
                  "Sheet " << sheet.outputSheetNumber
                           << (side == 0 ? ": FRONT Surface Variant: " : ": BACK Surface Variant: ")
                           << variant);
    }
    if (!all && !variant.empty() && variant != surface.variantName) {
        DBG_TRACE(DBG::LEVEL_VERBOSE, kPushBackPo,
                  (side == 0 ? "--- F: Ord " : "--- B: Ord ")
                      << po.ord << " not in Variant '" << surface.variantName << "' , skipping...");
        return false;
    }
    return true;
}

// Besides answering whether the sheet is in range, this empties the unwanted side of a sheet that
// is. A negative mode, an empty range list or a mode without a case below counts as in range, and
// the side selection still applies.
bool ImpoAllocateScheme::CheckPrintRange(ImpoSheetRec& sheet, const PrintRange& range) {
    DBG_TRACE_SCOPE("ImpoAllocateScheme::CheckPrintRange");
    // Both ends are included and a last value of -1 leaves the range open: 2 to 4 takes 2, 3 and
    // 4, and 3 to -1 takes everything from 3 on.
    auto inRange = [&](int32_t v) {
        for (const auto& [first, last] : range.ranges)
            if (v >= first && (last == -1 || v <= last))
                return true;
        return false;
    };
    // One page on either side is enough to keep the sheet; marks are not asked.
    auto anyContent = [&](auto value) {
        for (const ImpoSurfaceRec* s : {&sheet.Front, &sheet.Back})
            for (const PlacedObjectRec& po : s->vPlacedObjects)
                if (po.markFlag == 0 && inRange(value(po)))
                    return true;
        return false;
    };
    bool in = true;
    if (range.mode >= 0 && !range.ranges.empty()) {
        switch (range.mode) {
        // Compares the running counter, so callers must advance sheetCounter for this sheet before
        // the call.
        case 2:
            in = inRange(sheetCounter);
            break;
        // Ranges count from 1 and ords from 0, hence the added one: ord 0 answers to range value
        // 1.
        case 0:
            in = anyContent([](const PlacedObjectRec& po) { return po.ord + 1; });
            break;
        case 3:
            in = anyContent([](const PlacedObjectRec& po) { return po.Details.pageVariantId; });
            break;
        default:
            break;
        }
    }
    // Done after the content test, so a page matching on the back keeps the sheet in range even
    // when just the front is wanted.
    if (in && range.surfaces == 0) {
        sheet.Back.used = 0;
        sheet.Back.vPlacedObjects.clear();
        sheet.Back.vColorants.clear();
    } else if (in && range.surfaces == 1) {
        sheet.Front.used = 0;
        sheet.Front.vPlacedObjects.clear();
        sheet.Front.vColorants.clear();
    }
    return in;
}

// Returns true when a copy of the sheet was added to the signature. On false the sheet may already
// be transformed and its scaled pages counted, so it should not be pushed a second time.
bool ImpoAllocateScheme::PushBackSheet(ImpoSignatureRec& signature, ImpoSheetRec& sheet) {
    DBG_TRACE_SCOPE("ImpoAllocateScheme::PushBackSheet");
    // Stays -1 for a sheet that is not stored.
    sheet.sheetIndex = -1;
    if (!sheet.Front.used && !sheet.Back.used && !embeddedLayout)
        return false;
    // The counter moves before the range and content checks, so a sheet rejected by them still
    // uses up a number and the stored sheetIndex values can have gaps.
    ++sheetCounter;
    if (runPhase == 2 && outputScope == 2 && printRange.mode != 2 && !printRange.ranges.empty() &&
        !CheckPrintRange(sheet, printRange))
        return false;
    signature.scaledPages += sheet.Info.scaledPages;
    if (signature.firstScaledPage <= 0)
        signature.firstScaledPage = sheet.Info.firstScaledPage;

    if (viewMode != 0) {
        const double s = viewScale;
        const double fw = (sheet.Front.surfaceRect[2] - sheet.Front.surfaceRect[0]) * s;
        const double fh = (sheet.Front.surfaceRect[3] - sheet.Front.surfaceRect[1]) * s;
        const double bw = (sheet.Back.surfaceRect[2] - sheet.Back.surfaceRect[0]) * s;
        const double bh = (sheet.Back.surfaceRect[3] - sheet.Back.surfaceRect[1]) * s;
        // These offsets are added to the view matrix's own translation, whereas
        // viewTransformPlaced replaces it for the objects. In view mode 1 with widths of 100 and
        // 80, swapped and without a gap, the front gets 20 and the back 180, then 260 after the
        // extra width below.
        double front[2] = {0, 0}, back[2] = {0, 0};
        if (viewMode == 1) {
            front[0] = fw;
            front[1] = fh;
            back[0] = bw;
            back[1] = bh;
            if (swapSwitch == viewMode) {
                front[0] = fw - bw;
                back[0] = fw + bw;
            }
            if (runPhase == 3 || impoMethod == 2)
                back[0] += viewGap;
        } else if (viewMode == 2) {
            back[0] = bw;
        }
        // The back's boxes lie in its mirrored frame, one back width left of its objects (the
        // sheet's own frame, which the objects keep); the two-sided view moves the objects by
        // the back translation, so the boxes go that far and one width more, into the frame of
        // their objects (as the single view's translation of one width does).
        if (viewMode == 1)
            back[0] += bw;
        const double* offsets[2] = {front, back};
        ImpoSurfaceRec* surfaces[2] = {&sheet.Front, &sheet.Back};
        // The objects were already mapped when they were placed. The surface rectangles must
        // follow before the loop below, which intersects mark clips with them.
        for (int i = 0; i < 2; ++i) {
            ViewTransSCB(surfaces[i]->surfaceRect, viewMatrix[i], offsets[i]);
            ViewTransSCB(surfaces[i]->contentBox2, viewMatrix[i], offsets[i]);
            ViewTransIA(surfaces[i]->printableArea, viewMatrix[i], offsets[i], 0);
            ViewTransIA(surfaces[i]->mediaBox, viewMatrix[i], offsets[i], 0);
            ViewTransCBs(surfaces[i]->vCutBlocks, viewMatrix[i], offsets[i], 0);
        }
    }
    bool selectable = false;
    for (ImpoSurfaceRec* surface : {&sheet.Front, &sheet.Back})
        for (PlacedObjectRec& po : surface->vPlacedObjects) {
            // Any earlier clip is discarded and restarts from the object's rectangle; marks of
            // kinds 4 and 6 are then cut to the surface.
            std::copy(po.rect, po.rect + 4, po.clipRect);
            if (po.markFlag != 0 && (po.Details.markKind == 4 || po.Details.markKind == 6) &&
                hasWidth(surface->surfaceRect))
                intersectRect(po.clipRect, po.clipRect, surface->surfaceRect);
            if (po.Details.selectable)
                selectable = true;
        }
    // Cut and stack sheets are kept even when nothing on them is selectable; other sheets without
    // a selectable object are dropped.
    const bool cutWork =
        (impoMethod == 1 && (pageDistributionType == PageDistribution::kCutAndStackPerSheet ||
                             pageDistributionType == PageDistribution::kCutAndStackPiled)) ||
        (impoMethod == 2 && templateType == L"CutPile");
    if (!selectable && !cutWork)
        return false;

    // Names and index are set before the push because the signature stores a copy. Sheet numbers
    // count from 1, the name's index from 0.
    sheet.Info.sheetName = makeSheetName(sheet.sheetNumber - 1, 0);
    sheet.Front.surfaceName = L"Front";
    sheet.Back.surfaceName = L"Back";
    sheet.sheetIndex = sheetCounter;
    signature.vSheets.push_back(sheet);
    // Counts sides that hold objects, whatever their used flag says, and does so before the cells
    // below are turned into cut blocks.
    signature.numSurfaces += (sheet.Front.vPlacedObjects.empty() ? 0 : 1) +
                             (sheet.Back.vPlacedObjects.empty() ? 0 : 1);
    // A press-sheet layout sheet past the first: its cells are read as cut blocks only.
    if (runPhase == 3 && layoutCellsAsCutBlocks && signature.vSheets.size() > 1) {
        // Works on the stored copy, so the caller's sheet keeps its cells. Each cell leaves its
        // rect2 as a cut block, and the marks alone remain as objects.
        ImpoSheetRec& pushed = signature.vSheets.back();
        for (ImpoSurfaceRec* surface : {&pushed.Front, &pushed.Back}) {
            surface->vCutBlocks.clear();
            std::vector<PlacedObjectRec> marks;
            for (PlacedObjectRec& po : surface->vPlacedObjects) {
                if (po.markFlag == 0)
                    surface->vCutBlocks.push_back(
                        {po.rect2[0], po.rect2[1], po.rect2[2], po.rect2[3]});
                else
                    marks.push_back(std::move(po));
            }
            surface->vPlacedObjects = std::move(marks);
        }
    }
    signature.numSheets += 1;
    if (sheet.markerFlag)
        signature.markerFlag = 1;
    return true;
}

// Loads the page settings of the current cell's master page into the object's state. Without a map
// entry the cell uses master page 0. An index outside the list is reset to 0 and returns early, so
// the settings keep their former values.
int32_t ImpoAllocateScheme::HandleMasterPageIndex(const ImpoDataRec& params) {
    constexpr const char* kName = "ImpoAllocateScheme::HandleMasterPageIndex";
    DBG_TRACE_SCOPE(kName);
    const ImpoLayoutParams& layout = params.PrintLayout;
    masterPageIndex = 0;
    bool turned = false;
    // The test for a positive cell count also guards the modulo against division by zero.
    if (!unpopulatedEmbeddedLayout && cellsPerMapSheet > 0) {
        // Cell numbers wrap per map sheet and count from 1: with 8 cells per sheet, cell 8 looks
        // up 8 and cell 9 looks up 1.
        auto it = cellMap.find((cellNumber - 1) % cellsPerMapSheet + 1);
        if (it != cellMap.end()) {
            masterPageIndex = it->second.masterPageIndex;
            turned = it->second.matrix[0] < 0 && it->second.matrix[3] < 0;
            if (runPhase == 2 && it->second.ord + 1 == markerCell)
                collatingFlag = true;
        }
    }
    if (masterPageIndex < 0 ||
        static_cast<std::size_t>(masterPageIndex) >= layout.vMasterPages.size()) {
        DBG_TRACE(DBG::LEVEL_ERROR, kName, "Ignoring invalid Master Page Index: " << masterPageIndex);
        masterPageIndex = 0;
        return 1;
    }
    const ImpoMasterPage& mp = layout.vMasterPages[static_cast<std::size_t>(masterPageIndex)];
    pagePositionMode = mp.pagePositionMode;
    fitOption = mp.neverEnlarge ? 4 : 0;
    pageClipping = mp.clipToCell ? 1 : 0;
    // Extra space is left, right, top, bottom; the state's gaps are left, right, bottom, top.
    double left = mp.extraSpace[0], right = mp.extraSpace[1];
    double top = mp.extraSpace[2], bottom = mp.extraSpace[3];
    // In a half-turned cell the page's top faces the cell's bottom. With left 1, right 2, top 3
    // and bottom 4, the gaps become 1, 2, 3, 4, or 2, 1, 3, 4 when left and right swap as well;
    // unturned they are 1, 2, 4, 3.
    if (turned) {
        std::swap(top, bottom);
        if (mp.swapLeftRightForEvenPages)
            std::swap(left, right);
    }
    gaps[0] = left;
    gaps[1] = right;
    gaps[2] = bottom;
    gaps[3] = top;
    // A page cut at its cell keeps its bleed up to the cell's own edge, its gaps included:
    // only what passes into a neighbour's cell goes.
    clipOverlap = mp.clipToCell ? std::max({mp.bleed, left, right, top, bottom}) : mp.bleed;
    alternateHorizontal = mp.swapLeftRightForEvenPages != 0;
    alternateVertical = mp.swapTopBottomForEvenPages != 0;
    pageWidth = mp.size[0];
    pageHeight = mp.size[1];
    const ImpoSignatureRec& marks = params.Template.Data.Sig;
    // The empty check has to come before front(), which needs at least one sheet. The marks are
    // read from the front of the template's first sheet.
    if (markOptions > 0 && !marks.vSheets.empty())
        for (const PlacedObjectRec& po : marks.vSheets.front().Front.vPlacedObjects)
            if (po.markFlag != 0 && po.ord == 0 && po.Details.markKind >= 0 &&
                po.Details.markKind <= 3)
                SetupPO_P_Data(po);
    return 1;
}

// The first list may gain repeated output mode 2 colorants with each call, while the other three
// stay unique by name for what is added here. The source must not be one of the four lists, since
// adding to it would invalidate the loop. Returns the full size of the last list, not the number
// added.
int32_t ImpoAllocateScheme::MergeColorInformation(const std::vector<ImpoColorant>& colorants,
                                                  std::vector<ImpoColorant>& list1,
                                                  std::vector<ImpoColorant>& list2,
                                                  std::vector<ImpoColorant>& list3,
                                                  std::vector<ImpoColorant>& list4) {
    DBG_TRACE_SCOPE("ImpoAllocateScheme::MergeColorInformation");
    for (const ImpoColorant& c : colorants) {
        addColorantOnce(list1, c, ShownOnly::AlwaysAdded);
        addColorantOnce(list2, c, ShownOnly::NameChecked);
        addColorantOnce(list3, c, ShownOnly::NameChecked);
        addColorantOnce(list4, c, ShownOnly::NameChecked);
    }
    return static_cast<int32_t>(list4.size());
}

int32_t ImpoAllocateScheme::ViewTransPo(int32_t side, PlacedObjectRec& po, const double matrix[6],
                                        double extra, const std::wstring& label) {
    DBG_TRACE_SCOPE("ImpoAllocateScheme::ViewTransPo");
    (void)side;
    // A copy takes the extra vertical shift, so the caller's matrix stays as it was.
    double m[6];
    std::copy(matrix, matrix + 6, m);
    m[5] += extra;
    _concat(po.ctm, m);
    _transRect(po.rect, m, RectOrder::Normalised);
    _transRect(po.clipRect, m, RectOrder::Normalised);
    _transRect(po.rect2, m, RectOrder::Normalised);
    po.Details.labelText = label;
    // With a variant selected, a page is addressed by its place in the file; placeholders, whose
    // pageInFile is -1, keep their ord.
    if (po.markFlag == 0 && selectedVariant != 0 && po.Details.pageInFile >= 0)
        po.ord = po.Details.pageInFile;
    return 1;
}

void ImpoAllocateScheme::ViewTransSCB(double rect[4], const double matrix[6],
                                      const double offset[2]) {
    ViewTransIA(rect, matrix, offset, 0);
}

// Maps two opposite corners and sorts them again, which holds for scaling, mirroring and quarter
// turns but gives no bounding box for other angles. With the matrix -1, 0, 0, 1, 0, 0 and offset
// 100, 0, the rectangle 10, 0, 30, 50 first gives 90, 0, 70, 50 and ends as 70, 0, 90, 50.
void ImpoAllocateScheme::ViewTransIA(double rect[4], const double matrix[6],
                                     const double offset[2], double extraY) {
    // The corners are copied first because each result mixes x and y while the rectangle is being
    // overwritten.
    const double x1 = rect[0], y1 = rect[1], x2 = rect[2], y2 = rect[3];
    rect[0] = matrix[0] * x1 + matrix[2] * y1 + matrix[4] + offset[0];
    rect[1] = matrix[1] * x1 + matrix[3] * y1 + matrix[5] + offset[1] + extraY;
    rect[2] = matrix[0] * x2 + matrix[2] * y2 + matrix[4] + offset[0];
    rect[3] = matrix[1] * x2 + matrix[3] * y2 + matrix[5] + offset[1] + extraY;
    normaliseRectOf(rect);
}

void ImpoAllocateScheme::ViewTransCBs(std::vector<ImpoRect>& rects, const double matrix[6],
                                      const double offset[2], double extraY) {
    for (ImpoRect& r : rects)
        ViewTransIA(r.data(), matrix, offset, extraY);
}

} // namespace RIRI
