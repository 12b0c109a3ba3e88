// Cutting imposed sheets into pages: into reader spreads found from the placement geometry,
// into one page per fold group, or into one page per placed page. Each cut page is a copy of
// its sheet with the placement's boxes, turned upright and filtered to its MediaBox. A cut that
// fails deletes the pages it made and keeps the sheets.
#include "pdf/doc/pdf_tool.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <set>
#include <vector>

#include "base/any_info.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_copy.h"
#include "pdf/cos/tools_record.h"
#include "pdf/doc/pdf_tool_util.h"
#include "pdf/doc/sheet_item.h"

namespace {

// Orders between the lowest and the highest of a cut by order: more would make a table (and,
// with blank pages for missing orders, a document) no imposition ever needs.
constexpr int64_t kMaxOrderSpan = 100000;

// One sheet's placements. The struct owns the array, while partner links are indices into it and
// splitSheetsByOrder keeps pointers to its elements, so the items must not be moved or freed while
// a cut is under way.
struct SheetItems {
    std::unique_ptr<SheetItem[]> items;
    int count = 0;
};

// The entries a cut page carries: "Sheet" becomes "SheetPage" (unless keepSheet), the sheet
// order is set (order: an integer; pair: [low high kind]); the sheet's CIP3 data goes.
void markCutPage(CosDoc cos, CosObj page, bool keepSheet, const int32_t* pair, int32_t order,
                 int fold) {
    CosObj tools = pdfToolsRecordMade(cos, page, {.sizeHint = 2});
    CosObj sheet = dictGet(tools, "Sheet");
    if (keepSheet) {
        if (CosObjGetType(sheet) == CosArray && CosArrayLength(sheet) > 0) {
            // The copy must not change the sheet's own array or its entries.
            CosObj copy = pdfCopyArray(cos, sheet);
            // Only the first entry is copied and given the fold. That is enough for getSheetInfo,
            // which keeps the last FID it has read while it goes through the entries, so one on
            // entry 0 also governs the entries after it.
            CosObj first = pdfCopyDict(cos, CosArrayGet(copy, 0));
            pdfDictPut(first, "FID", CosNewInteger(cos, false, fold));
            CosArrayPut(copy, 0, first);
            pdfDictPut(tools, "Sheet", copy);
        }
    } else {
        if (CosObjGetType(sheet) != CosNull)
            pdfDictPut(tools, "SheetPage", sheet);
        pdfDictRemove(tools, "Sheet");
        // A null pair selects the plain integer form. plainSheetOrder accepts both forms, and
        // getSheetOrder reads the third number of the array to decide which of the two pages comes
        // first.
        if (pair) {
            CosObj a = CosNewArray(cos, false, 3);
            for (int i = 0; i < 3; ++i)
                CosArrayPut(a, i, CosNewInteger(cos, false, pair[i]));
            pdfDictPut(tools, "SheetOrder", a);
        } else {
            pdfDictPut(tools, "SheetOrder", CosNewInteger(cos, false, order));
        }
    }
    CosObj piece = dictGet(page, "PieceInfo");
    if (CosObjGetType(piece) == CosDict)
        pdfDictRemove(piece, "KRVS_CIP3");
}

// What markCutPage writes on a cut page.
struct CutMark {
    bool keepSheet;
    const int32_t* pair;
    int32_t order;
    int fold;
};

// The pages a cut adds after the sheets, each cut and marked in one step. Unless the cut is
// kept they are deleted again, so a failed cut leaves the sheets as they were.
class CutPages {
public:
    // The page count at construction is where the first cut page will land, so the object must be
    // created before any page is added, and pages may only be appended while it is unkept.
    explicit CutPages(PDFTool& tool) : tool_(tool), first_(tool.numPages()) {}
    ~CutPages() {
        // The made pages form one run behind the sheets: with 4 sheets and 3 cut pages, first_ is
        // 4 and pages 4 to 6 go.
        if (!kept_ && made_ > 0)
            tool_.deletePages(first_, first_ + made_ - 1);
    }
    // A copy would have its own destructor and delete the same page range a second time.
    CutPages(const CutPages&) = delete;
    CutPages& operator=(const CutPages&) = delete;

    // A page cut from the sheet (PDFTool::cutSheetPage) and marked; false when either failed
    // (a host error is reported).
    bool cut(int32_t sheet, const double clip[4], const double trim[4], int rotation,
             const SheetCutMargins& margins, bool withBleed, const CutMark& mark) {
        const int32_t page = tool_.cutSheetPage(sheet, clip, trim, rotation, margins, withBleed);
        if (page < 0)
            return false;
        // The page is counted before it is marked, so a page whose marking fails is still deleted
        // by the destructor. When cutSheetPage itself fails it has already removed its own page,
        // and nothing is counted.
        ++made_;
        bool ok = true;
        if (!tool_.hostFrame([&] {
                PageHolder holder(tool_.getPDDoc(), page);
                markCutPage(PDDocGetCosDoc(tool_.getPDDoc()), holder.obj(), mark.keepSheet,
                            mark.pair, mark.order, mark.fold);
            }))
            ok = false;
        return ok;
    }
    // A blank page of the boxes at the end (an order no sheet places).
    bool blank(const double media[4], const double trim[4]) {
        const int32_t page = tool_.createPage(media, tool_.numPages() - 1);
        if (page < 0)
            return false;
        // Counted before the TrimBox is set, for the same reason as in cut: the page exists even
        // if the next step fails.
        ++made_;
        return tool_.setPageBox(page, "TrimBox", trim);
    }
    int32_t made() const { return made_; }
    // Must be called before the sheets are deleted. Deleting them shifts the cut pages to the
    // front, and the range kept in first_ and made_ would then name the wrong pages.
    void keep() { kept_ = true; }

private:
    PDFTool& tool_;
    const int32_t first_;
    int32_t made_ = 0;
    bool kept_ = false;
};

// The reading of the sheet's spreads (0, 1, 3, 4: which neighbours pair up, turned or not)
// by the pairs each reading finds; `kind` as the sheets before left it where none wins.
int spreadReading(SheetItem* items, int count, int kind, double clip[4], double trim[4]) {
    int c[5] = {0, 0, 0, 0, 0};
    for (int a = 0; a < count; ++a)
        for (int b = a + 1; b < count; ++b) {
            if (items[a].order < 0 || items[b].order < 0 || items[a].order == items[b].order)
                continue;
            // The first reading that fits takes the vote, so two placements that would fit both 1
            // and 0 count for 1, and those that fit both 4 and 3 count for 4.
            for (int k : {1, 0, 4, 3})
                if (testSpreadPair(items[a], items[b], clip, trim, 0, 0, k, PairTurns::Equal)) {
                    ++c[k];
                    break;
                }
        }
    const int c0 = c[0], c1 = c[1], c3 = c[3], c4 = c[4];
    // The block is skipped only when 0 and 1 tie and neither 3 nor 4 beats them, for instance when
    // no pair was found at all. Then the reading of the previous sheet stands.
    if (c1 != c0 || c1 < c4 || c1 < c3) {
        // 3 and 4 tie and beat both others, so the votes cannot decide between them. The incoming
        // kind does: 0 or 3 gives 3, anything else gives 4.
        if (c4 == c3 && c1 < c4 && c0 < c4)
            return kind == 0 || kind == 3 ? 3 : 4; // the same reading turned upright
        if (c0 < c1 && c4 <= c1 && c3 <= c1)
            return 1;
        // Reached when 1 has not won. Reading 0 needs more votes than 1 and at least as many as 3
        // and 4; failing that, the better of 3 and 4 is taken, with 4 on a tie. Votes of 0, 1, 0
        // and 2 for readings 0, 1, 3 and 4 give 4.
        if (c0 <= c1 || c0 < c4 || c0 < c3)
            return c3 <= c4 ? 4 : 3;
        return 0;
    }
    return kind;
}

// The pairs of the reading, then (not for single-leaf spreads) the loose ones paired where
// they nearly meet.
void pairSpreadItems(SheetItem* items, int count, int kind, double clip[4], double trim[4]) {
    // Each match is stored, even for an item that is already paired, so an item can come out with
    // two partners. settleSpreadPartners must therefore run before the links are used.
    for (int a = 0; a < count; ++a)
        for (int b = a + 1; b < count; ++b)
            if (items[a].order >= 0 && items[b].order >= 0 && items[a].order != items[b].order &&
                testSpreadPair(items[a], items[b], clip, trim, 0, 0, kind, PairTurns::Equal))
                storePairBoxes(items[b], b, items[a], a, clip, trim);
    if (kind == 2)
        return;
    // The second pass uses the looser HalfTurnToo test and takes only items whose partner1 is
    // still unset. The inner loop ends as soon as item a has found one, so a loose item does not
    // collect several.
    for (int a = 0; a < count; ++a)
        for (int b = a + 1; b < count && items[a].partner1 < 0; ++b)
            if (items[b].partner1 < 0 && items[a].order >= 0 && items[b].order >= 0 &&
                items[a].order != items[b].order &&
                testSpreadPair(items[a], items[b], clip, trim, 0, 0, kind, PairTurns::HalfTurnToo))
                storePairBoxes(items[b], b, items[a], a, clip, trim);
}

// Links that do not point back go; a page with two partners keeps one (the one of its size,
// else the earlier).
void settleSpreadPartners(SheetItem* items, int count) {
    auto partners = [&](int i) {
        return (items[i].partner1 >= 0 ? 1 : 0) + (items[i].partner2 >= 0 ? 1 : 0);
    };
    auto unlink = [&](int i, int j) {
        for (int x : {i, j}) {
            const int other = x == i ? j : i;
            if (items[x].partner1 == other)
                items[x].partner1 = -1;
            if (items[x].partner2 == other)
                items[x].partner2 = -1;
        }
    };
    // Clip widths and clip heights may each differ by up to 28.4 units: 595 and 612 wide still
    // match, 595 and 630 do not.
    auto sizeMatches = [&](int i, int j) {
        return std::fabs((items[i].clip[2] - items[i].clip[0]) -
                         (items[j].clip[2] - items[j].clip[0])) <= 28.4 &&
               std::fabs((items[i].clip[3] - items[i].clip[1]) -
                         (items[j].clip[3] - items[j].clip[1])) <= 28.4;
    };
    // Dropping a link changes the partner counts of its neighbours, so the passes repeat until one
    // changes nothing. Each change removes at least one link, which guarantees an end. In a chain
    // 0-1-2-3, item 1 sees that 0 has no other partner while 2 has, gives up 2, and leaves the
    // pairs 0-1 and 2-3.
    for (bool changed = true; changed;) {
        changed = false;
        for (int j = 0; j < count; ++j) {
            const int A = items[j].partner1, B = items[j].partner2;
            if (A < 0 || B < 0)
                continue;
            const bool aBack = items[A].partner1 == j || items[A].partner2 == j;
            const bool bBack = items[B].partner1 == j || items[B].partner2 == j;
            const int nA = partners(A), nB = partners(B);
            if (!aBack) {
                items[j].partner1 = -1;
            } else if (!bBack) {
                // Past this test both neighbours point back, so each of them has one or two
                // partners and the remaining branches compare just those counts.
                items[j].partner2 = -1;
            } else if (nA == 1 && nB == 2) {
                unlink(j, B);
            } else if (nA == 2 && nB == 1) {
                unlink(j, A);
            } else if (nA == 1 && nB == 1) {
                const bool mA = sizeMatches(j, A), mB = sizeMatches(j, B);
                if (mA && !mB)
                    unlink(j, B);
                else if (mB && !mA)
                    unlink(j, A);
                else if (items[A].order <= items[B].order)
                    unlink(j, A);
                else
                    unlink(j, B);
            } else {
                // Both neighbours have two partners themselves, so nothing speaks for either yet.
                // The item is looked at again if another link goes in this round, and otherwise
                // keeps both.
                continue;
            }
            changed = true;
        }
    }
}

// Returns -1 for a loose page. partner1 goes before partner2, and splitSheetsIntoSpreads chooses
// the pair boxes in the same sequence, so the boxes belong to the partner returned here.
int spreadPartnerOf(const SheetItem* items, int i) {
    return items[i].partner1 >= 0 ? items[i].partner1 : items[i].partner2;
}

// The next placed page in reading order (not yet output): the lowest order, then the most
// files and the highest layer with its partner, then the earlier place on the sheet; -1 when
// all are out.
int nextPlacedItem(const SheetItem* items, int count, const std::set<int32_t>& output) {
    auto files = [&](int i) {
        const int p = spreadPartnerOf(items, i);
        return items[i].files + (p >= 0 ? items[p].files : 0);
    };
    auto layer = [&](int i) {
        const int p = spreadPartnerOf(items, i);
        return std::max<int>(items[i].layer, p >= 0 ? items[p].layer : 0);
    };
    // Compares two items that share a rotation; the edges to compare depend on that rotation.
    // Unrotated, the lower bottom edge goes first and then the lower left edge; at 180 it is the
    // higher top edge and then the higher right edge.
    auto placedBefore = [&](int i, int j) {
        const SheetItem &x = items[i], &y = items[j];
        switch (x.rotate) {
        case 0:
            return x.clip[1] != y.clip[1] ? x.clip[1] < y.clip[1] : x.clip[0] < y.clip[0];
        case 180:
        case -180:
            return x.clip[3] != y.clip[3] ? x.clip[3] > y.clip[3] : x.clip[2] > y.clip[2];
        case 270:
        case -90:
            return x.clip[0] != y.clip[0] ? x.clip[0] < y.clip[0] : x.clip[1] > y.clip[1];
        default:
            return x.clip[2] != y.clip[2] ? x.clip[2] > y.clip[2] : x.clip[3] < y.clip[3];
        }
    };
    int best = -1;
    for (int i = 0; i < count; ++i) {
        // The set holds orders, not indices, so a second placement of a page that is already out
        // is skipped as well, whether it lies on this sheet or on a later one.
        if (items[i].order < 0 || output.count(items[i].order))
            continue;
        if (best < 0 || items[i].order < items[best].order) {
            best = i;
            continue;
        }
        if (items[i].order > items[best].order)
            continue;
        if (files(i) != files(best)) {
            if (files(i) > files(best))
                best = i;
        } else if (layer(i) != layer(best)) {
            if (layer(i) > layer(best))
                best = i;
        } else if (items[i].rotate == items[best].rotate && placedBefore(i, best)) {
            // Places are compared only between equal rotations. With different rotations the item
            // found first stays.
            best = i;
        }
    }
    return best;
}

} // namespace

// Appends a copy of the sheet and shapes it. Returns the index of the new page, or -1 with the
// page count back where it was, which CutPages relies on for its own count.
int32_t PDFTool::cutSheetPage(int32_t sheet, const double clip[4], const double trim[4],
                              int rotation, const SheetCutMargins& margins, bool withBleed) {
    const int32_t page = numPages();
    if (!copyPage(this, sheet, page, CosNewNull(), 0))
        return -1;
    if (numPages() != page + 1 || !shapeSheetPage(page, clip, trim, rotation, margins, withBleed)) {
        // The half-made page goes with the failure.
        if (numPages() > page)
            deletePages(page, numPages() - 1);
        return -1;
    }
    return page;
}

bool PDFTool::shapeSheetPage(int32_t page, const double clip[4], const double trim[4], int rotation,
                             const SheetCutMargins& margins, bool withBleed) {
    double media[4];
    // The MediaBox starts from the trim or from the clip and is then grown by the margins. The
    // rotation is passed along because the margins are meant for the page as it is read, not as it
    // lies on the sheet.
    std::copy(margins.trimOnly ? trim : clip, (margins.trimOnly ? trim : clip) + 4, media);
    growBoxByMargins(media, rotation, margins.m1, margins.m2, margins.m3, margins.m4);
    // The sheet's CropBox would show the whole sheet.
    removePageKey(page, "CropBox");
    // The boxes are in sheet coordinates, so they have to be in place before applyPageRotation
    // turns the page. The chain stops at the first step that fails, and cutSheetPage then deletes
    // the page.
    if (!setPageBox(page, "MediaBox", media) || !setPageBox(page, "TrimBox", trim) ||
        (withBleed && !setPageBox(page, "BleedBox", clip)) ||
        !setPageRotate(page, rotation <= 0 ? 360 : rotation) || !applyPageRotation(page, nullptr))
        return false;
    PageFilterParams params{page, false, true, nullptr, true, nullptr, false};
    // Comes last because it filters against the MediaBox set above. The call hands back no result
    // here, so a failure is seen only through hasErrors.
    filterPageContents(params);
    return !hasErrors();
}

// Works in stages: the order range of each sheet, then the placements of all sheets, then the cuts
// sheet by sheet, and only then the removal of the sheets and the sorting. Any return before
// cut.keep() lets CutPages take the new pages away again.
bool PDFTool::splitSheetsIntoSpreads(double m1, double m2, double m3, double m4, Sides sides,
                                     CutFrom from) {
    const bool doubleSided = sides == Sides::Double;
    const bool trimOnly = from == CutFrom::TrimBox;
    if (!doc_)
        return false;
    const int32_t n = numPages();
    removeFormCache();
    std::vector<int32_t> lowest(n), highest(n);
    std::vector<bool> sheetFront(n);
    int32_t span = 0;
    for (int32_t s = 0; s < n; ++s) {
        int32_t count = 0;
        bool front = true;
        if (!getSheetInfo(s, &count, &lowest[s], &highest[s], &front))
            return false;
        sheetFront[s] = front;
        // A sheet without placed pages reports a lowest order above its highest and must not enter
        // the span.
        if (highest[s] >= lowest[s])
            span = std::max(span, highest[s] - lowest[s] + 1);
    }
    // The group size for joining single pages: the span is halved until it is at most 64, then
    // rounded down to a multiple of 4, with 4 as the least. A span of 100 gives 50 and then 48; a
    // span of 3 gives 4.
    int32_t group = span;
    while (group > 64)
        group /= 2;
    group = std::max(group / 4 * 4, 4);

    std::vector<SheetItems> sheets(n);
    bool ok = true, someFront = false;
    if (!hostFrame([&] {
            for (int32_t s = 0; s < n && ok; ++s) {
                PageHolder page(doc_, s);
                sheets[s].items = readSheetItems(page.obj(), &sheets[s].count, &ok, &someFront);
                if (ok && sheets[s].items)
                    mergeCoincidentItems(sheets[s].items.get(), sheets[s].count);
            }
        }))
        return false;
    if (!ok)
        return false;
    // Compares every two sheets once. This has to wait until all sheets are read and merged, and
    // be done before the first cut, because the cuts go by what is left in the items.
    for (int32_t s = 0; s < n; ++s)
        for (int32_t t = s + 1; t < n; ++t)
            dropDuplicateSheetItems(sheets[s].items.get(), sheets[s].count, sheets[t].items.get(),
                                    sheets[t].count);

    const SheetCutMargins margins{m1, m2, m3, m4, trimOnly};
    // Carried from sheet to sheet, so a sheet whose pairs settle nothing takes over the reading of
    // the one before.
    int kind = 1;
    CutPages cut(*this);
    bool single = false;
    // Shared by all sheets: an order cut from one sheet is not cut again from another.
    std::set<int32_t> output;
    for (int32_t s = 0; s < n && ok; ++s) {
        SheetItem* items = sheets[s].items.get();
        const int count = sheets[s].count;
        if (someFront && sheetFront[s] && doubleSided) {
            int32_t lo = lowest[s], hi = highest[s];
            // A back directly after this front belongs to the same leaf, so both ranges count
            // together.
            if (s + 1 < n && !sheetFront[s + 1]) {
                lo = std::min(lo, lowest[s + 1]);
                hi = std::max(hi, highest[s + 1]);
            }
            // Exactly two consecutive orders on front and back mean a single leaf, kind 2: 5 and
            // 6, for example. Otherwise an even lowest order suggests 1 and an odd one 0, which
            // spreadReading may still overrule. A back sheet does not enter this branch, so it
            // keeps the 2 of its front and skips the reading too.
            kind = hi == lo + 1 ? 2 : (lo % 2 == 0 ? 1 : 0);
        }
        double clip[4], trim[4];
        if (kind != 2)
            kind = spreadReading(items, count, kind, clip, trim);
        pairSpreadItems(items, count, kind, clip, trim);
        settleSpreadPartners(items, count);
        // The placed pages in reading order; spreads take their partner along.
        for (;;) {
            const int best = nextPlacedItem(items, count, output);
            if (best < 0)
                break;
            const SheetItem& item = items[best];
            const int p = spreadPartnerOf(items, best);
            const double* bc = item.clip;
            const double* bt = item.trim;
            if (item.partner1 >= 0) {
                bc = item.pair1Clip;
                bt = item.pair1Trim;
            } else if (item.partner2 >= 0) {
                bc = item.pair2Clip;
                bt = item.pair2Trim;
            }
            // A loose page is its own partner, which gives it a pair of two equal orders.
            const int32_t other = p >= 0 ? items[p].order : item.order;
            // Both orders are entered before the use test below. Otherwise a placement that is not
            // to be cut would be returned by nextPlacedItem again and again, and the loop would
            // not end.
            output.insert(item.order);
            output.insert(other);
            if (p < 0)
                single = true;
            // A spread is cut as soon as one of its two pages is in use.
            if (!item.use && (p < 0 || !items[p].use))
                continue;
            const int32_t pair[3] = {std::min(item.order, other), std::max(item.order, other),
                                     kind};
            ok = cut.cut(s, bc, bt, item.rotate, margins, false, {false, pair, 0, 0});
            if (!ok)
                break;
        }
    }
    if (!ok || hasErrors())
        return false;
    // Nothing was cut, so the sheets stay and the call still succeeds.
    if (cut.made() == 0)
        return true;
    cut.keep();
    if (!deletePages(0, n - 1))
        return false;
    // Has to follow the deletion, since the sort refuses a document in which any page lacks a
    // readable "SheetOrder".
    sortPagesBySheetOrder();
    // Loose pages may still belong together across sheets, so they are joined by order and the
    // result is sorted again. The layout follows the kind left by the last sheet: 3 and 4 stack
    // the pages, the others set them side by side.
    if (single) {
        joinPagesBySheetOrder(kind > 2 ? PairLayout::Stacked : PairLayout::SideBySide,
                              SheetUps::FourUp, group, kind);
        sortPagesBySheetOrder();
    }
    if (doubleSided)
        insertBlankBacks();
    return !hasErrors();
}

// Each round picks the leading unused placement, joins the boxes of everything in its fold and on
// its side, and cuts that area as one page. The sheet entries stay on the page, because
// sortSheetPages reads its order and fold from them.
bool PDFTool::splitSheetsByFold(const SheetCutMargins& margins) {
    if (!doc_)
        return false;
    const int32_t n = numPages();
    removeFormCache();
    bool ok = true;
    CutPages cut(*this);
    int frontRotation = 0;
    for (int32_t s = 0; s < n && ok; ++s) {
        SheetItems sheet;
        bool front = false;
        if (!hostFrame([&] {
                PageHolder page(doc_, s);
                sheet.items = readSheetItems(page.obj(), &sheet.count, &ok, &front);
            }))
            ok = false;
        if (!ok || !sheet.items)
            break;
        SheetItem* items = sheet.items.get();
        const int count = sheet.count;
        if (front && count > 0 && items[0].front && s + 1 < n) {
            int32_t pages = 0, lo = 0, hi = 0;
            bool nextFront = true;
            getSheetInfo(s + 1, &pages, &lo, &hi, &nextFront);
            // From here on front says that no back follows this sheet: it turns false when the
            // next sheet is a back and stays true on the last sheet. Only then is limitFoldGroup
            // applied.
            front = nextFront;
        }
        mergeCoincidentItems(items, count);
        for (;;) {
            int best = -1;
            for (int i = 0; i < count; ++i) {
                const SheetItem& it = items[i];
                if (it.order < 0 || !it.use)
                    continue;
                // The lowest order leads; among equal orders the one with more files, then the one
                // on the higher layer.
                if (best < 0 || it.order < items[best].order ||
                    (it.order == items[best].order &&
                     (it.files > items[best].files ||
                      (it.files == items[best].files && it.layer > items[best].layer))))
                    best = i;
            }
            if (best < 0)
                break;
            if (front && items[best].front)
                limitFoldGroup(items, count, best);
            const SheetItem chosen = items[best];
            // Remembered beyond this sheet, because a back is turned according to the front that
            // was cut before it.
            if (chosen.front)
                frontRotation = chosen.rotate;
            double clip[4] = {chosen.clip[0], chosen.clip[1], chosen.clip[2], chosen.clip[3]};
            double trim[4] = {chosen.trim[0], chosen.trim[1], chosen.trim[2], chosen.trim[3]};
            std::vector<int32_t> orders;
            for (int i = 0; i < count; ++i) {
                SheetItem& it = items[i];
                if (it.order < 0 || !it.use || it.fold != chosen.fold || it.front != chosen.front)
                    continue;
                for (int k = 0; k < 2; ++k) {
                    // Grows both boxes to the union of the group: clips from 0 to 100 and from 100
                    // to 200 give 0 to 200.
                    clip[k] = std::min(clip[k], it.clip[k]);
                    clip[k + 2] = std::max(clip[k + 2], it.clip[k + 2]);
                    trim[k] = std::min(trim[k], it.trim[k]);
                    trim[k + 2] = std::max(trim[k + 2], it.trim[k + 2]);
                }
                orders.push_back(it.order);
            }
            // Clears by order rather than by fold, so other placements of the same pages are not
            // cut from this sheet again. The chosen placement is among them, which is what brings
            // the outer loop to its end.
            for (int i = 0; i < count; ++i)
                if (std::find(orders.begin(), orders.end(), items[i].order) != orders.end())
                    items[i].use = 0;
            int rotation = 360;
            if (!chosen.front) {
                const bool quarter = frontRotation == 90 || frontRotation == 270;
                // Fronts stay at 360. A back is turned by 180 if its front lies at a quarter turn
                // and both rotations are equal, or if the front does not and they differ: front 90
                // with back 90 gives 180, front 90 with back 270 gives 360, front 0 with back 0
                // gives 360.
                rotation = quarter != (frontRotation == chosen.rotate) ? 360 : 180;
            }
            ok = cut.cut(s, clip, trim, rotation, margins, !margins.trimOnly,
                         {true, nullptr, 0, chosen.fold});
            if (!ok)
                break;
        }
    }
    if (!ok || hasErrors())
        return false;
    cut.keep();
    return deletePages(0, n - 1) && sortSheetPages();
}

bool PDFTool::splitSheetsByOrder(double m1, double m2, double m3, double m4, MissingPages missing,
                                 CutFrom from, CutTrim trim) {
    const bool fillMissing = missing == MissingPages::Blank;
    const bool trimOnly = from == CutFrom::TrimBox;
    const bool keepTrimInsideClip = trim == CutTrim::InsideClip;
    if (!doc_)
        return false;
    const int32_t n = numPages();
    removeFormCache();
    // Used for blank pages until a placement in use supplies better boxes; the first sheet's own
    // boxes replace these defaults where it has them.
    double blankMedia[4] = {0, 0, 612, 792}, blankTrim[4] = {0, 0, 612, 792};
    if (fillMissing && n > 0) {
        getPageBox(0, "MediaBox", blankMedia);
        getPageBox(0, "TrimBox", blankTrim);
    }
    int32_t lowest = INT32_MAX, highest = -1;
    std::vector<SheetItems> sheets(n);
    bool ok = true, front = false;
    // A DURING block must not be left by a plain return, which would leave its error handler
    // registered. A failure is therefore noted in ok and tested after END_HANDLER.
    DURING
    for (int32_t s = 0; s < n && ok; ++s) {
        PageHolder page(doc_, s);
        sheets[s].items = readSheetItems(page.obj(), &sheets[s].count, &ok, &front);
        if (!ok || !sheets[s].items) {
            ok = false;
            break;
        }
        mergeCoincidentItems(sheets[s].items.get(), sheets[s].count);
        for (int i = 0; i < sheets[s].count; ++i) {
            const int32_t o = sheets[s].items[i].order;
            if (o >= 0) {
                lowest = std::min(lowest, o);
                highest = std::max(highest, o);
            }
        }
    }
    HANDLER
    reportPDFLibError(ERRORCODE);
    return false;
    END_HANDLER
    if (!ok || highest < lowest)
        return ok && highest < lowest;
    // Computed in 64 bits, since a highest order near INT32_MAX would overflow when 1 is added.
    if (static_cast<int64_t>(highest) - lowest + 1 > kMaxOrderSpan)
        return false;
    struct Slot {
        const SheetItem* item = nullptr;
        int32_t sheet = -1;
    };
    std::vector<Slot> table(static_cast<size_t>(highest - lowest + 1));
    bool blankDefined = false;
    for (int32_t s = 0; s < n; ++s) {
        for (int i = 0; i < sheets[s].count; ++i) {
            const SheetItem& it = sheets[s].items[i];
            if (it.order < 0 || !it.use)
                continue;
            Slot& slot = table[static_cast<size_t>(it.order - lowest)];
            // The slot goes to the placement with more files, then to the one on the lower layer.
            // On a full tie the first one found stays, which is the one on the earlier sheet.
            if (slot.item && !(it.files > slot.item->files ||
                               (it.files == slot.item->files && it.layer < slot.item->layer)))
                continue;
            slot.item = &it;
            slot.sheet = s;
            // The first placement in use sets the size for all blank pages.
            if (fillMissing && !blankDefined) {
                blankDefined = true;
                const double cw = it.clip[2] - it.clip[0], ch = it.clip[3] - it.clip[1];
                const bool turned =
                    it.rotate == 90 || it.rotate == 270 || it.rotate == -90 || it.rotate == -270;
                // A quarter turn swaps the clip's sides, and the margins go with them. A clip of
                // 100 by 200 with m1 and m2 at 5 and m3 and m4 at 10 gives a blank of 110 by 220
                // unturned, and of 220 by 110 with the trim 10, 5, 210, 105 when turned.
                const double w = turned ? ch + m3 + m4 : cw + m1 + m2;
                const double h = turned ? cw + m1 + m2 : ch + m3 + m4;
                const double media[4] = {0, 0, w, h};
                const double trim[4] = {turned ? m3 : m1, turned ? m1 : m3, w - (turned ? m4 : m2),
                                        h - (turned ? m2 : m4)};
                std::copy(media, media + 4, blankMedia);
                std::copy(trim, trim + 4, blankTrim);
            }
        }
    }
    const SheetCutMargins margins{m1, m2, m3, m4, trimOnly};
    CutPages cut(*this);
    // Going up through the orders appends the pages in reading order, so no sort is needed
    // afterwards.
    for (int32_t o = lowest; o <= highest && ok; ++o) {
        const Slot& slot = table[static_cast<size_t>(o - lowest)];
        if (!slot.item) {
            if (fillMissing)
                ok = cut.blank(blankMedia, blankTrim);
            continue;
        }
        const SheetItem& it = *slot.item;
        double trim[4] = {it.trim[0], it.trim[1], it.trim[2], it.trim[3]};
        if (keepTrimInsideClip) {
            for (int k = 0; k < 2; ++k) {
                // The trim is first moved into the clip at full size and is cut down only if it is
                // still too large. With a clip from 0 to 100, a trim from -5 to 90 becomes 0 to
                // 95, while one from -5 to 110 moves to 0 to 115 and ends at 100.
                if (trim[k] < it.clip[k]) {
                    const double d = it.clip[k] - trim[k];
                    trim[k] += d;
                    trim[k + 2] += d;
                } else if (trim[k + 2] > it.clip[k + 2]) {
                    const double d = trim[k + 2] - it.clip[k + 2];
                    trim[k] -= d;
                    trim[k + 2] -= d;
                }
                trim[k] = std::max(trim[k], it.clip[k]);
                trim[k + 2] = std::min(trim[k + 2], it.clip[k + 2]);
            }
        }
        ok = cut.cut(slot.sheet, it.clip, trim, it.rotate, margins, true, {false, nullptr, o, 0});
    }
    if (!ok || hasErrors())
        return false;
    cut.keep();
    // With no page made the sheets are left in place, so the document is not emptied.
    return cut.made() == 0 || deletePages(0, n - 1);
}
