// Sheets of the template method: an imposition template's sheet copied onto the sheet being
// built, every page object mapped to a job page by the template's finishing style, turned
// upright and placed; and, for both methods, emptying a sheet and choosing its media.
#include "imposition/impo_allocate_scheme.h"

#include <algorithm>
#include <string>

#include "imposition/impo_util.h"
#include "infra/dbg_client.h"

namespace RIRI {

namespace {

// Reflects the box about x = 0 and swaps the two x values as it negates them, so the left edge
// stays below the right one: (0, 0, 842, 595) becomes (-842, 0, 0, 595).
void mirrorBoxOf(const double front[4], double back[4]) {
    const double x1 = front[0], y1 = front[1], x2 = front[2], y2 = front[3];
    back[0] = -x2;
    back[1] = y1;
    back[2] = -x1;
    back[3] = y2;
}

// A template marks a missing rectangle with -1 in all four places. The exact comparison works
// because -1.0 is stored without rounding, and a rectangle with just some values at -1 still
// counts as given.
bool noRectGiven(const double r[4]) {
    return r[0] == -1.0 && r[1] == -1.0 && r[2] == -1.0 && r[3] == -1.0;
}

// A template's placed object as the sheet takes it: its place, texts and kinds, its order
// within the template's set.
PlacedObjectRec templateObjectCopy(const PlacedObjectRec& O, int32_t setModulus) {
    // The copy is field by field, so whatever is not assigned below keeps the default of a fresh
    // PlacedObjectRec rather than the template's value.
    PlacedObjectRec w;
    w.Details.selectable = 1;
    w.Details.pageInFile = -1;
    w.Details.resolvedFile = 0;
    w.Details.spareInts2[0] = -1;
    std::copy(O.ctm, O.ctm + 6, w.ctm);
    std::copy(O.rect, O.rect + 4, w.rect);
    w.descriptiveName = O.descriptiveName;
    w.spareText = O.spareText;
    w.markFlag = O.markFlag;
    w.ord = O.ord;
    w.relativeOrd = O.relativeOrd;
    w.Details.markKind = O.Details.markKind;
    w.Details.variantName = O.Details.variantName;
    w.Details.spareInts2[0] = O.Details.spareInts2[0];
    w.Details.spareInts2[1] = O.Details.spareInts2[1];
    // Folds the order into one template set: with a modulus of 4, order 6 becomes 2. A modulus of
    // 0, which a maxOrd of -1 yields, would divide by zero, so the order is then taken as it is.
    w.Details.templateOrd =
        setModulus != 0 ? O.Details.templateOrd % setModulus : O.Details.templateOrd;
    w.Details.labelText = O.Details.labelText;
    // Provisional: placeOnJobPage clears this again when the rectangle has to come from the page's
    // MediaBox.
    w.rectGiven = 1;
    w.ordID = 1;
    return w;
}

// The object on job page G: the page's MediaBox turned upright by its rotation under the
// template's placement, the rectangle the page's where the template gives none.
void placeOnJobPage(PlacedObjectRec& w, const PlacedObjectRec& O, const PageMetaData& G) {
    const double x1 = G.mediaBox[0], y1 = G.mediaBox[1];
    const double x2 = G.mediaBox[2], y2 = G.mediaBox[3];
    double R[6] = {1, 0, 0, 1, 0, 0};
    // Each matrix both turns the box and moves its lower left corner to the origin, so the
    // template's placement can assume an upright page starting at (0, 0). For 90, x' = y - y1 and
    // y' = x2 - x: a box (0, 0, 595, 842) comes to cover 842 by 595. A rotation outside these four
    // values leaves the identity, without the shift to the origin.
    switch (G.rotation) {
    case 0: {
        const double m[6] = {1, 0, 0, 1, -x1, -y1};
        std::copy(m, m + 6, R);
        break;
    }
    case 90: {
        const double m[6] = {0, -1, 1, 0, -y1, x2};
        std::copy(m, m + 6, R);
        break;
    }
    case 180: {
        const double m[6] = {-1, 0, 0, -1, x2, y2};
        std::copy(m, m + 6, R);
        break;
    }
    case 270: {
        const double m[6] = {0, 1, -1, 0, y2, -x1};
        std::copy(m, m + 6, R);
        break;
    }
    default:
        break;
    }
    // The upright turn comes first and the template's matrix second. The other order would rotate
    // the page about the sheet's origin instead of within its place.
    _concat(R, O.ctm);
    std::copy(R, R + 6, w.ctm);
    // A rectangle the template does give stays as templateObjectCopy took it. Otherwise the
    // MediaBox goes through the combined matrix, so w.ctm has to be set before this.
    if (noRectGiven(O.rect)) {
        std::copy(G.mediaBox, G.mediaBox + 4, w.rect);
        _transRect(w.rect, w.ctm, RectOrder::Normalised);
        w.rectGiven = 0;
    }
}

} // namespace

// Empties both surfaces and the sheet's texts but leaves the media boxes and printable areas
// alone; DetermineMediaSource or takeTemplateMedia overwrites those later.
int32_t ImpoAllocateScheme::InvalidateSheet(ImpoSheetRec& sheet) {
    DBG_TRACE_SCOPE("ImpoAllocateScheme::InvalidateSheet");
    SheetInfoRec& info = sheet.Info;
    info.spareInt = -1;
    info.templateName.clear();
    info.descriptiveName.clear();
    // Outside the body pass the media already chosen for the sheet survives the emptying.
    if (bodyPass) {
        info.mediaIndex = -1;
        info.mediaName = L"Invalid";
    }
    for (ImpoSurfaceRec* s : {&sheet.Front, &sheet.Back}) {
        s->vPlacedObjects.clear();
        s->vColorants.clear();
    }
    // Non-positive dimensions mean "not known yet": DetermineMediaSource tests for values above 0
    // and fills them in from the box it settles on.
    info.media.dimensionX = -1.0;
    info.media.dimensionY = -1.0;
    info.vColorants.clear();
    for (ImpoSurfaceRec* s : {&sheet.Front, &sheet.Back}) {
        s->vCutBlocks.clear();
        s->used = 0;
        s->variantName.clear();
        s->vVariantNames.clear();
        s->vLayerIds.clear();
    }
    return 1;
}

int32_t ImpoAllocateScheme::PrepareSheet(ImpoSheetRec& sheet) {
    DBG_TRACE_SCOPE("ImpoAllocateScheme::PrepareSheet");
    // Has to run first, since it sets the media name to "Invalid" in the body pass and the name is
    // replaced with "Body" below.
    InvalidateSheet(sheet);
    sheet.Info.scaledPages = 0;
    sheet.Info.firstScaledPage = 0;
    sheet.Info.spareInt = -1;
    sheet.Info.flags = 0;
    if (bodyPass) {
        sheet.Info.mediaIndex = -1;
        sheet.Info.mediaName = L"Body";
    }
    return 1;
}

// Works in stages whose order matters: pick the media index, build the front box and area from it,
// turn them for the spread, mirror them to the back, and last shift them for the imaging area. It
// can run several times for one sheet, once for each page that handTemplateObject passes through
// it.
int32_t ImpoAllocateScheme::DetermineMediaSource(int32_t mediaType, const ImpoMediaRec& media,
                                                 ImpoSheetRec& sheet) {
    constexpr const char* kName = "ImpoAllocateScheme::DetermineMediaSource";
    DBG_TRACE_SCOPE(kName);
    SheetInfoRec& info = sheet.Info;
    currentMediaType = mediaType;
    // The highest media type met so far wins. If pages of type 2 and then 1 arrive, the first sets
    // "Insert" and the second changes nothing, because 1 is not above 2. Type 0 leaves the index
    // and name as they are.
    if (bodyPass && mediaType != 0 && mediaType > highestMediaType) {
        highestMediaType = mediaType;
        switch (mediaType) {
        // theMAssign is read in reverse of the type numbers: type 1 takes entry 2, type 2 entry 1
        // and type 3 entry 0.
        case 1:
            info.mediaIndex = media.theMAssign[2];
            info.mediaName = L"Insert1";
            break;
        case 2:
            info.mediaIndex = media.theMAssign[1];
            info.mediaName = L"Insert";
            break;
        case 3:
            info.mediaIndex = media.theMAssign[0];
            info.mediaName = L"Cover";
            break;
        default:
            info.mediaIndex = 0;
            info.mediaName = L"Unknown";
            break;
        }
    }
    // Catches the -1 left by PrepareSheet as well as a negative assignment, so the lookup in
    // vMediaTypes below starts from 0 at the least.
    if (info.mediaIndex < 0)
        info.mediaIndex = 0;

    double* box = sheet.Front.mediaBox;
    double* area = sheet.Front.printableArea;
    const std::vector<MediaTypeRec>& types = media.theMConfigInfo.vMediaTypes;
    if (!types.empty()) {
        const MediaTypeRec& t = impoAt(types, info.mediaIndex);
        const double b[4] = {0, 0, t.dimension[0], t.dimension[1]};
        std::copy(b, b + 4, box);
        const double* pa = t.printableArea;
        // Exchanges x and y in both corners of the printable area, so (10, 20, 800, 580) becomes
        // (20, 10, 580, 800). The media box itself is not turned here, and a longer side of
        // exactly the limit does not qualify.
        if ((options & 0x40) && std::max(t.dimension[0], t.dimension[1]) < 992.12599) {
            const double turned[4] = {pa[1], pa[0], pa[3], pa[2]};
            std::copy(turned, turned + 4, area);
        } else {
            std::copy(pa, pa + 4, area);
        }
    } else {
        // The check on the sheet number keeps the warning from being repeated for every later
        // sheet.
        if (sheet.sheetNumber < 1)
            DBG_TRACE(DBG::LEVEL_WARNING, kName,
                      "No Media Configuration in Media.theMConfigInfo.vMediaTypes. Is this "
                      "intended? Using the Body Media Configuration in 'Media.Body', "
                      "'Media.Cover', 'Media.Insert' instead...");
        const MediaSize& size = currentMediaType == 1   ? media.Insert1
                                : currentMediaType == 2 ? media.Insert
                                : currentMediaType == 3 ? media.Cover
                                                        : media.Body;
        // Without configured media types the size comes from the first source with two positive
        // dimensions: the sheet's own media, such as the size takeTemplateMedia stored, then the
        // size for the current media type, and finally sheetSize.
        if (info.media.dimensionX > 0 && info.media.dimensionY > 0) {
            const double b[4] = {0, 0, info.media.dimensionX, info.media.dimensionY};
            std::copy(b, b + 4, box);
            std::copy(b, b + 4, area);
        } else if (size.dimension[0] > 0 && size.dimension[1] > 0) {
            const double b[4] = {0, 0, size.dimension[0], size.dimension[1]};
            std::copy(b, b + 4, box);
            const double* pa = size.printableArea;
            // An empty or inverted printable area is taken as not set, and the full box stands in
            // for it.
            if (pa[0] < pa[2] && pa[1] < pa[3])
                std::copy(pa, pa + 4, area);
            else
                std::copy(b, b + 4, area);
        } else {
            const double b[4] = {0, 0, sheetSize[0], sheetSize[1]};
            std::copy(b, b + 4, box);
            std::copy(b, b + 4, area);
        }
    }
    // Every branch above starts the box at (0, 0), so exchanging its upper right values is enough.
    // The printable area can have margins and needs both corners exchanged.
    if (spreadOrientation == 1) {
        std::swap(box[2], box[3]);
        std::swap(area[0], area[1]);
        std::swap(area[2], area[3]);
    }
    // The back is derived after the turn and before the imaging shift, because the two sides are
    // shifted differently in x.
    mirrorBoxOf(box, sheet.Back.mediaBox);
    mirrorBoxOf(area, sheet.Back.printableArea);
    sheet.Front.index = -1;
    sheet.Back.index = -1;
    // Dimensions already known are kept; missing ones are taken from the box as turned, so they
    // describe the sheet in its final orientation.
    if (info.media.dimensionX <= 0 || info.media.dimensionY <= 0) {
        info.media.dimensionX = box[2] - box[0];
        info.media.dimensionY = box[3] - box[1];
    }
    // The front moves by the imaging area's lower left corner. The back moves in x by p[0] - (p[2]
    // - w): with p = (10, 20, 630, 900) and a sheet 600 wide that is 10 - 30 = -20, so a back box
    // from -600 to 0 ends up from -620 to -20. In y both sides move alike.
    if (runPhase == 3) {
        const double* p = media.ImagingArea.rect;
        for (double* r : {sheet.Front.mediaBox, sheet.Front.printableArea}) {
            r[0] += p[0];
            r[2] += p[0];
            r[1] += p[1];
            r[3] += p[1];
        }
        const double w = sheet.Back.mediaBox[2] - sheet.Back.mediaBox[0];
        for (double* r : {sheet.Back.mediaBox, sheet.Back.printableArea}) {
            r[0] = p[0] - (p[2] - w) + r[0];
            r[2] = p[0] - (p[2] - w) + r[2];
            r[1] += p[1];
            r[3] += p[1];
        }
    }
    return 1;
}

// The counts of the reiteration the template's objects are mapped in, taken once the finishing
// style is settled, and the cut-and-stack cursors over the front and back places.
struct ImpoAllocateScheme::TemplateWalk {
    int32_t P = 0; // pages per reiteration
    int32_t S = 0; // reiterations
    int32_t k = 0; // the current reiteration
    int32_t N = 0; // pages of the (sub-)job
    int32_t frontPages = 0;
    // One-based front cursor: as it rises from 1, the column frontPages - L falls from the last
    // one to 0.
    int32_t L = 1;
    // Counts the back pages handed out so far and selects the stack a back page is taken from.
    int32_t p = 0;
    // Back column, falling from backPages - 1 to 0 while p rises, so the stacks run in the
    // opposite direction to the front and each back page lies behind its front page.
    int32_t r = -1;
};

// The steps of PrepareSheetFromTemplate trace under its name.
constexpr const char* kPrepareSheetFromTemplate = "ImpoAllocateScheme::PrepareSheetFromTemplate";

// Fills the sheet in one pass over the template's front and then its back objects. Each one is
// copied, mapped to a job page by templateJobPage, placed by placeOnJobPage and handed on by
// handTemplateObject. Marks skip the mapping and keep their file and page from the template.
void ImpoAllocateScheme::PrepareSheetFromTemplate(const PagesMetaDataRec& pages,
                                                  const ImpoDataRec& params,
                                                  const JobDataRec& job, std::string templateType,
                                                  const ImpoSheetRec& templateSheet,
                                                  ImpoSheetRec& sheet) {
    DBG_TRACE_SCOPE(kPrepareSheetFromTemplate);
    (void)job;
    const ImpoTemplateData& tdata = params.Template.Data;
    const ImpoSheetRec& T = templateSheet;
    // Emptying comes before takeTemplateMedia, which stores the template's name and dimensions in
    // fields that the emptying resets.
    PrepareSheet(sheet);
    takeTemplateMedia(T, tdata, sheet);

    // Marks are left out, since the finishing style and the cut-and-stack columns depend on page
    // places alone.
    auto countPages = [](const ImpoSurfaceRec& s) {
        return static_cast<int32_t>(
            std::count_if(s.vPlacedObjects.begin(), s.vPlacedObjects.end(),
                          [](const PlacedObjectRec& po) { return po.markFlag == 0; }));
    };
    const int32_t frontPages = countPages(T.Front), backPages = countPages(T.Back);
    const std::string type = finishingStyleOf(templateType, frontPages, backPages, tdata.maxOrd);

    // The walk is filled after finishingStyleOf because that call can rewrite pagesPerReiteration
    // and reiterations. Copying them earlier would map pages with outdated counts.
    TemplateWalk walk;
    walk.P = pagesPerReiteration;
    walk.S = reiterations;
    walk.k = currentReiteration;
    walk.N = pageCount;
    walk.frontPages = frontPages;
    walk.r = backPages - 1;
    const int32_t setModulus = tdata.maxOrd + 1;
    for (int32_t sideNo = 0; sideNo < 2; ++sideNo) {
        const ImpoSurfaceRec& from = sideNo == 0 ? T.Front : T.Back;
        const int32_t surfacePages = sideNo == 0 ? frontPages : backPages;
        for (const PlacedObjectRec& O : from.vPlacedObjects) {
            PlacedObjectRec w = templateObjectCopy(O, setModulus);

            const bool isMark = w.markFlag != 0;
            int64_t u = -1;
            const PageMetaData* G = nullptr;
            if (isMark) {
                w.fileIndex = O.fileIndex;
                w.Details.resolvedFile = O.fileIndex;
                w.Details.resolvedPage = O.ord;
            } else {
                w.fileIndex = -1;
                u = templateJobPage(type, O.ord, sideNo, surfacePages, walk);
                // A place beyond the job's end gets no page and stays blank. With 4 pages per
                // reiteration, reiteration 2 and order 3, u is 11, which a 10-page job does not
                // have. The object then keeps the template's own matrix and rectangle.
                if (u >= 0 && u <= walk.N - 1) {
                    // The page list is the whole job: the sub-job's page u is page A + u.
                    G = &impoAt(pages.vPages, u + (segmented ? absoluteOrd : 0));
                    // Document and page numbers count from 1, the resolved indices from 0.
                    w.Details.resolvedFile = G->documentNumber - 1;
                    w.Details.resolvedPage = G->pageNumber - 1;
                    std::copy(G->mediaBox, G->mediaBox + 4, currentPageBox);
                    placeOnJobPage(w, O, *G);
                }
            }
            // Taken after placement, because placeOnJobPage may have replaced the rectangle with
            // the page's own box.
            std::copy(w.rect, w.rect + 4, w.clipRect);
            if (G != nullptr && u < static_cast<int64_t>(pages.vPages.size())) {
                // Uses the page's combined matrix, so this too has to follow placeOnJobPage.
                std::copy(G->spareBox, G->spareBox + 4, w.rect2);
                _transRect(w.rect2, w.ctm, RectOrder::AsMapped);
            }
            handTemplateObject(pages, params, sheet, w, u, walk.N, sideNo);
        }
    }
}

void ImpoAllocateScheme::takeTemplateMedia(const ImpoSheetRec& T, const ImpoTemplateData& tdata,
                                           ImpoSheetRec& sheet) {
    const double dm0 = T.Info.media.dimensionX, dm1 = T.Info.media.dimensionY;
    // The template's proportions override the current spread orientation: taller than wide gives
    // 0, anything else gives 1, a square included. The member is changed, so the setting outlasts
    // this call.
    if (dm1 > dm0 && spreadOrientation != 0) {
        DBG_TRACE(DBG::LEVEL_TEST, kPrepareSheetFromTemplate,
                  "Dm[0]<\tDm[1]: Changing the Spread Orientation to Portrait");
        spreadOrientation = 0;
    } else if (dm1 <= dm0 && spreadOrientation != 1) {
        DBG_TRACE(DBG::LEVEL_TEST, kPrepareSheetFromTemplate,
                  "Dm[0] >=\tDm[1]: Changing the Spread Orientation to Landscape");
        spreadOrientation = 1;
    }
    sheet.Info.templateName = T.Info.templateName;
    // The template's sheet number is taken over just for templates with layers; otherwise the
    // sheet keeps its own.
    if (!tdata.vLayers.empty())
        sheet.sheetNumber = T.sheetNumber;
    sheet.Info.media.dimensionX = dm0;
    sheet.Info.media.dimensionY = dm1;
    // A front box of zero width counts as not set and is rebuilt from the media dimensions. The
    // back box is mirrored from the result, not read from the template's back.
    if (T.Front.mediaBox[2] == T.Front.mediaBox[0]) {
        const double b[4] = {0, 0, dm0, dm1};
        std::copy(b, b + 4, sheet.Front.mediaBox);
    } else {
        std::copy(T.Front.mediaBox, T.Front.mediaBox + 4, sheet.Front.mediaBox);
    }
    mirrorBoxOf(sheet.Front.mediaBox, sheet.Back.mediaBox);
}

// Returns the style the template can actually carry. M is the template's highest order number,
// counted from 0, so a full set has M + 1 places. For "CutPile" it may also replace the
// reiteration counts held in the members.
std::string ImpoAllocateScheme::finishingStyleOf(const std::string& templateType,
                                                 int32_t frontPages, int32_t backPages, int32_t M) {
    constexpr const char* kName = kPrepareSheetFromTemplate;
    std::string type = templateType;
    // Pairing needs two places on a one-sided template (orders 0 and 1) or four on a two-sided one
    // (orders 0 to 3).
    const bool pairable = (frontPages >= 1 && backPages == 0 && M == 1) ||
                          (backPages >= 1 && frontPages == 0 && M == 1) ||
                          (frontPages >= 1 && backPages >= 1 && M == 3);
    if (templateType == "SadSt") {
        if (pairable) {
            DBG_TRACE(DBG::LEVEL_VERBOSE, kName,
                      "The template is made up in a manner that page pairing resutls in saddle "
                      "stich finishing style.");
        } else if (M % 2 == 0) {
            type = "FromT";
            DBG_TRACE(DBG::LEVEL_WARNING, kName,
                      "Setting the 'Finishing Style' from '"
                          << templateType.c_str() << "' to '" << type.c_str()
                          << "' due to ImpoTemplate's MaxOrd Value of: " << M);
        } else {
            DBG_TRACE(DBG::LEVEL_VERBOSE, kName,
                      "The template is usable for page pairing. (But it is not applicable for "
                      "saddle stich finishing.)");
        }
    } else if (templateType == "CutPile") {
        const int32_t n = frontPages + backPages;
        // When the page objects do not match the number of orders, as when orders repeat, the
        // objects themselves set the reiteration. With 4 objects and 10 pages that makes (10 - 1)
        // / 4 + 1 = 3 reiterations. A template without page objects gives 0 and avoids the
        // division.
        if (n != M + 1) {
            DBG_TRACE(DBG::LEVEL_TEST, kName,
                      "The template is not made up for a consecutive finishing style.");
            pagesPerReiteration = n;
            reiterations = n < 1 ? 0 : (pageCount - 1) / n + 1;
        }
        DBG_TRACE(DBG::LEVEL_TEST, kName,
                  "The template will be used in a manner that page rearrangement resutls in cut "
                  "and stack finishing style.");
    }
    return type;
}

// Returns the zero-based page within the (sub-)job, which may lie past its end; the caller checks
// the range. For "CutPile" it advances the walk's cursors, so it has to be called exactly once per
// page object, in template order.
int64_t ImpoAllocateScheme::templateJobPage(const std::string& type, int64_t ord, int32_t sideNo,
                                            int32_t surfacePages, TemplateWalk& walk) {
    const int32_t P = walk.P, S = walk.S, k = walk.k;
    // The lower half of the orders takes pages from the front of the job, the upper half from its
    // end. With P = 4, S = 3 and k = 1, orders 0 to 3 give pages 2, 3, 8 and 9; for k = 0 they
    // give 0, 1, 10 and 11.
    if (type == "SadSt")
        return ord < P / 2 ? ord + int64_t(k) * (P / 2)
                           : ord + int64_t(S - 1) * P - int64_t(k) * (P / 2);
    if (type == "CutPile") {
        // The grid members are set to describe a single row with one column per page place. The
        // object's order plays no part here; its position in the template's list decides.
        gridX = surfacePages;
        gridY = 1;
        row = 0;
        rowStep = columnStep = 1;
        sheetIndex = k;
        sheetCount = S;
        side = sideNo;
        int64_t u;
        // With two front and two back places, S = 3, k = 1 and sides = 2, the front yields (1 * 3
        // + 1) * 2 = 8 and then 2, the back 3 and then 9. Front column 1 holds page 8 and back
        // column 0 holds page 9, so the pair shares one leaf.
        if (sideNo == 0) {
            column = walk.frontPages - walk.L;
            u = (int64_t(walk.frontPages - walk.L) * S + k) * sides;
            ++walk.L;
        } else {
            column = walk.r;
            u = (int64_t(walk.p) * S + k) * sides + 1;
            ++walk.p;
            --walk.r;
        }
        return u;
    }
    // An unknown style is reported but still mapped, using the consecutive order below.
    if (type != "FromT")
        DBG_TRACE(DBG::LEVEL_ERROR, kPrepareSheetFromTemplate,
                  "Unknown Template Type: " << type.c_str() << ". Assuming: "
                                            << "FromT");
    return int64_t(k) * P + ord;
}

void ImpoAllocateScheme::handTemplateObject(const PagesMetaDataRec& pages,
                                            const ImpoDataRec& params, ImpoSheetRec& sheet,
                                            PlacedObjectRec& w, int64_t u, int32_t N,
                                            int32_t sideNo) {
    const bool isMark = w.markFlag != 0;
    // Settled before absoluteOrd is added to u, because N counts the pages of the sub-job. The
    // checks after the placement rely on this result too.
    const bool inSubJob = u >= 0 && u <= N - 1;
    const bool placeable = isMark || inSubJob;
    if (placeable) {
        if (!isMark) {
            if (segmented) {
                if (sideNo == 1)
                    w.relativeOrd = 0;
                DBG_TRACE(DBG::LEVEL_VERBOSE, kPrepareSheetFromTemplate,
                          (sideNo == 0 ? "F: Absolute Ord-No: " : "B: Absolute Ord-No: ")
                              << absoluteOrd << " + Relative Ord-No: " << u
                              << " = Resulting Ord-No: " << absoluteOrd + u);
                // Turns the page of the sub-job into one of the whole job: with absoluteOrd 20,
                // page 3 becomes 23, the same entry the caller placed the object from.
                u += absoluteOrd;
            }
            // The placed object names its job page (the page list is the whole job).
            w.ord = static_cast<int32_t>(u);
            if (segmented || !pages.vSegmentStarts.empty()) {
                const PageMetaData& g = impoAt(pages.vPages, u);
                w.Details.pageInFile = g.pageNumber - 1;
                w.Details.pageVariantId = g.variantId;
                w.Details.selectable = 1;
                // In a view mode, a page of a variant other than the selected one is still placed
                // but cannot be selected.
                if (viewMode != 0 && !pages.vSegmentStarts.empty() &&
                    w.Details.pageVariantId != selectedVariant)
                    w.Details.selectable = 0;
                // Runs before PushBackPo, which is given the sheet's media name, so a page that
                // raises the media type is pushed with the new name.
                DetermineMediaSource(g.mediaType, params.PrintLayout.Media, sheet);
            }
            w.Details.pageVariantId = impoAt(pages.vPages, u).variantId;
        } else if (w.Details.markKind >= 4 && w.Details.markKind <= 7) {
            w.ord = (sheet.outputSheetNumber - 1) * markOrdFactor + sideNo;
        } else if (!embeddedLayout) {
            w.ord = 0;
        }
        PushBackPo(sheet, w, pages, sideNo, sheet.Info.mediaName);
    }
    // Counts the places that received a job page; marks and places past the end do not advance it.
    if (w.fileIndex == -1 && inSubJob)
        ++templatePageCounter;
    // In view mode 1 a page place past the job's end is still pushed if its relative order is
    // negative, and it keeps the template's order. Such a place failed the placeable test above,
    // so no object is pushed twice.
    if (viewMode == 1 && w.relativeOrd < 0 && !isMark && !inSubJob && u >= 0)
        PushBackPo(sheet, w, pages, sideNo, sheet.Info.mediaName);
}

} // namespace RIRI
