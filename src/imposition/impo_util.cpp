/*
 * Holds the arithmetic, limits and lookups that the imposition shares, as free functions that keep
 * no state of their own between calls. Grids and template sheets are measured against fixed
 * limits, and a value beyond them leaves through throwEngineError, which logs and throws. The two
 * trim box functions start from one grouping of the pages by size, and the two master page
 * functions from one walk over the cells of the folding scheme. Fitting the marks changes the
 * positions in the record it is given.
 */
#include "imposition/impo_util.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "infra/dbg_client.h"
#include "infra/os_utils.h"
#include "jobticket/page_distribution.h"
#include "jobticket/up_exception.h"

// Chains two matrices so that m acts first and n second, with the result in m: a shift by 10
// followed by a scale of 2 with an offset of 5 gives 10 * 2 + 5 = 25. The entries of m are copied
// first because they are overwritten, but n is read throughout, so n must not be the same array as
// m.
void _concat(double m[6], const double n[6]) {
    const double a = m[0], b = m[1], c = m[2], d = m[3], e = m[4], f = m[5];
    m[0] = a * n[0] + b * n[2];
    m[1] = a * n[1] + b * n[3];
    m[2] = c * n[0] + d * n[2];
    m[3] = c * n[1] + d * n[3];
    m[4] = e * n[0] + f * n[2] + n[4];
    m[5] = e * n[1] + f * n[3] + n[5];
}

// Gives the shift of one page as a whole number of creep steps, growing from the outer leaves to
// the middle of the signature. With 16 pages, ordinals 1 and 16 get 0 steps, 7 and 9 get 3, and 8
// and 10 get -3.
double _CalculateCreepCompensationValue(double creep, int32_t signature, int32_t distribution,
                                        int32_t ordinal, int32_t highestOrdinal, PageTurn turn) {
    const bool reversed = turn == PageTurn::Reversed;
    constexpr const char* kName = "_CalculateCreepCompensationValue";
    DBG_TRACE_SCOPE(kName);
    if (creep == 0)
        return 0;
    // A page count that leaves 2 over is rounded up and used: 14 becomes 16. An odd count does not
    // get there in one step (13 becomes 14, then 16) and ends with no creep at all. The parameter
    // is a copy, so the caller's count stays as it is.
    if (highestOrdinal % 4 != 0) {
        DBG_TRACE(DBG::LEVEL_WARNING, kName,
                  "Creep comensation is enabled, but Schema max. Ord (" << highestOrdinal
                                                                        << ") is too low.");
        int32_t k = highestOrdinal % 4;
        DBG_TRACE(DBG::LEVEL_WARNING, kName,
                  "Adding " << k << " 'virtual' pages to build page pairs. See what happens...");
        highestOrdinal += k;
        DBG_TRACE(DBG::LEVEL_INFO, kName, "New Schema max. Ord: " << highestOrdinal);
        if (highestOrdinal % 4 != 0) {
            k = highestOrdinal % 4;
            DBG_TRACE(DBG::LEVEL_WARNING, kName,
                      "Schema max. Ord (" << highestOrdinal << ") is still too low.");
            DBG_TRACE(DBG::LEVEL_WARNING, kName,
                      "Adding " << k
                                << " 'virtual' pages to build page pairs. Garbage in, garbage out...");
            highestOrdinal += k;
            DBG_TRACE(DBG::LEVEL_INFO, kName, "New Schema max. Ord: " << highestOrdinal);
            DBG_TRACE(DBG::LEVEL_WARNING, kName,
                      "Ignoring creep value (" << creep << ") for this unsuitable folding scheme.");
            return 0;
        }
    }
    // The distance from the middle of the signature, counted from 1 on both sides: with 16 pages,
    // ordinal 8 gives 0 and so 1, ordinal 9 gives 1, ordinal 7 gives 2. Pages equally far from the
    // middle thus get the same number of steps.
    int64_t l = static_cast<int64_t>(ordinal) - highestOrdinal / 2;
    if (l <= 0)
        l = std::llabs(l) + 1;
    int64_t n = highestOrdinal / 4 - (l + 1) / 2;
    // Signatures count from 1. In saddle stitching they lie inside one another, so with 16 pages
    // the second signature starts 4 steps further than the first.
    if (distribution == PageDistribution::kSaddleStitched)
        n += static_cast<int64_t>(signature - 1) * (highestOrdinal / 4);
    if (reversed)
        n = -n;
    // Odd and even ordinals shift in opposite directions; a reversed page turn exchanges the two.
    if (ordinal % 2 == 0)
        n = -n;
    return static_cast<double>(n) * creep;
}

namespace RIRI {

void throwInvalidSubscript() {
    throw std::out_of_range("invalid vector<T> subscript");
}

// Does not return, so the callers need no branch after it. The message is logged as it is and
// converted to UTF-8 for the exception.
void throwEngineError(const std::wstring& message, const char* function, int line) {
    DBG_TRACE(DBG::LEVEL_ERROR, function, message);
    throw UPException(UPException::VIZIVEZCL_ERROR, OSUtils::toUtf8(message), function, line,
                      "RIRI::UPException::VIZIVEZCL_ERROR");
}

// Lists the page indices, from 0, sheet by sheet, place by place and side by side, so that the cut
// stacks laid on one another run in sequence. With 10 pages, 2 sides, 2 places and no depth there
// are 3 sheets: pages 0 1 6 7, then 2 3 8 9, then 4 5 and two blanks, written as -1. Impossible
// input gives an empty list.
std::vector<int32_t> impoStackOrder(int64_t pages, int32_t sides, int64_t perSheet, int64_t depth) {
    std::vector<int32_t> order;
    if (pages <= 0 || sides < 1 || perSheet < 1)
        return order;
    const int64_t leaves = (pages + sides - 1) / sides;
    const int64_t sheets = (leaves + perSheet - 1) / perSheet;
    // A depth of 0 or less makes one block of the whole job; a depth beyond the number of sheets
    // is cut down to it.
    const int64_t D = depth <= 0 ? sheets : std::min(depth, sheets);
    order.reserve(static_cast<std::size_t>(sheets * perSheet * sides));
    for (int64_t place = 0; place < sheets * perSheet; ++place) {
        const int64_t sheet = place / perSheet, k = place % perSheet;
        const int64_t block = sheet / D;
        // The last block may hold fewer sheets: its stacks are as deep as it is.
        const int64_t deep = std::min(D, sheets - block * D);
        const int64_t leaf = block * D * perSheet + k * deep + sheet % D;
        for (int32_t s = 0; s < sides; ++s) {
            const int64_t page = leaf * sides + s;
            order.push_back(page < pages ? static_cast<int32_t>(page) : -1);
        }
    }
    return order;
}

void checkImpoSheetGrids(const ImpoLayoutParams& layout, StepDocs stepDocsGrid,
                         const char* function) {
    const bool stepDocs = stepDocsGrid == StepDocs::Checked;
    const struct {
        const wchar_t* name;
        int32_t across, down;
    } grids[] = {
        {L"NumberUp", layout.numberUpX, layout.numberUpY},
        {L"KVX:NumberUp", layout.FoldingSchema.numberUpX, layout.FoldingSchema.numberUpY},
        {L"StepDocs", stepDocs ? layout.stepDocsX : 1, stepDocs ? layout.stepDocsY : 1},
    };
    int64_t cells = 1;
    for (const auto& g : grids) {
        // The edges are tested before the cells are multiplied, so the factors that enter the
        // product are already bounded. The three grids nest: 4 x 2 with a folding grid of 2 x 1
        // and no steps makes 16 cells.
        if (g.across > kImpoMaxCellsAlong || g.down > kImpoMaxCellsAlong)
            throwEngineError(std::wstring(L"The job ticket's ") + g.name + L" of " +
                                 std::to_wstring(g.across) + L" x " + std::to_wstring(g.down) +
                                 L" puts more pages on a sheet than a press sheet holds (at "
                                 L"most " +
                                 std::to_wstring(kImpoMaxCellsAlong) + L" along an edge).",
                             function, __LINE__);
        // A grid of zero or less counts as 1, so an unset value neither empties the product nor
        // turns it negative.
        cells *= std::max<int64_t>(g.across, 1) * std::max<int64_t>(g.down, 1);
    }
    if (cells > kImpoMaxCellsOnSheet)
        throwEngineError(L"The job ticket's grids (NumberUp " +
                             std::to_wstring(layout.numberUpX) + L" x " +
                             std::to_wstring(layout.numberUpY) + L", KVX:NumberUp " +
                             std::to_wstring(layout.FoldingSchema.numberUpX) + L" x " +
                             std::to_wstring(layout.FoldingSchema.numberUpY) + L", StepDocs " +
                             std::to_wstring(layout.stepDocsX) + L" x " +
                             std::to_wstring(layout.stepDocsY) + L") put " +
                             std::to_wstring(cells) +
                             L" pages on a sheet; a press sheet holds at most " +
                             std::to_wstring(kImpoMaxCellsOnSheet) + L".",
                         function, __LINE__);
}

void checkImpoTemplateSheets(int64_t sheets, const char* function) {
    if (sheets > kImpoMaxTemplateSheets)
        throwEngineError(L"The imposition template has " + std::to_wstring(sheets) +
                             L" sheets; a job is imposed on at most " +
                             std::to_wstring(kImpoMaxTemplateSheets) + L".",
                         function, __LINE__);
}

bool openTicketForWriting(KvPDF_Writer& writer, const OSPath& path, KvPDF_Base::IfMissing missing,
                          const char* function) {
    // An exception while opening is logged and becomes false. The caller gets the same false when
    // openJT itself answers 0, in which case nothing is logged here.
    try {
        return writer.openJT(path, missing) != 0;
    } catch (const std::exception& e) {
        DBG_TRACE(DBG::LEVEL_ERROR, function,
                  "Unable to read the job ticket " << path.getPath() << ": " << e.what());
    } catch (...) {
        DBG_TRACE(DBG::LEVEL_ERROR, function, "Unable to read the job ticket " << path.getPath());
    }
    return false;
}

bool hasParentStep(const std::wstring& path) {
    std::size_t start = 0;
    // Both kinds of slash separate steps, and a step must be exactly two dots: "a/../b" is found,
    // "a..b" is not. The bound includes the size so that an empty last step after a closing slash
    // is still a valid position to compare.
    while (start <= path.size()) {
        std::size_t end = path.find_first_of(L"/\\", start);
        if (end == std::wstring::npos)
            end = path.size();
        if (path.compare(start, end - start, L"..") == 0)
            return true;
        start = end + 1;
    }
    return false;
}

double runMediaX(const ImpoLayoutParams& layout) {
    const ExposingWindowRec& window = layout.ExposingWindow;
    if (!layout.Media.flag)
        return window.x;
    const std::vector<MediaTypeRec>& types = layout.Media.theMConfigInfo.vMediaTypes;
    const int axis = layout.spreadOrientation == 1 ? 1 : 0;
    const double m = types.empty() ? layout.Media.Body.dimension[axis] : types[0].dimension[axis];
    // The media is centred in the window, but the window's own offset is kept when the two agree
    // in their whole part. With a window of 1000 and media of 900 the centre gives 50: an offset
    // of 50.4 stays, one of 48 becomes 50.
    const double X = (window.width - m) * 0.5;
    return std::trunc(X) != std::trunc(window.x) ? X : window.x;
}

double sheetMarksOriginX(const ImpoDataRec& params, const ImpoLayoutParams& layout) {
    // The centred origin applies to method 1 with a step grid and media set; otherwise the marks
    // start at the left of the imaging area.
    const bool phases = params.impoMethod == 1 &&
                        (params.PrintLayout.stepDocsX > 0 || params.PrintLayout.stepDocsY > 0);
    return phases && layout.Media.flag ? runMediaX(layout) : layout.Media.ImagingArea.rect[0];
}

} // namespace RIRI

bool _isFileURL(const std::wstring& text) {
    // Three spellings are accepted, so another mixture of capitals is not taken for a file URL.
    for (const wchar_t* prefix : {L"file://", L"File://", L"FILE://"})
        if (text.compare(0, 7, prefix) == 0)
            return true;
    return false;
}

namespace {

// Groups the pages by trim size: a page without a bleed of its own loses the bleed on every
// side, a page turned a quarter has its axes exchanged, boxes of no area are skipped, and a
// page joins the first group within 0.2 of its width and height.
std::vector<TrimBoxGroupRec> utilTrimSizeGroups(const PagesMetaDataRec& pages, double bleed) {
    std::vector<TrimBoxGroupRec> groups;
    for (const PageMetaData& p : pages.vPages) {
        double b[4] = {p.trimBox[0], p.trimBox[1], p.trimBox[2], p.trimBox[3]};
        // Bleed within 0.01 on all four sides counts as none of its own. A trim box of 216 x 303
        // with a bleed of 3 is then taken as 210 x 297.
        if (bleed > 0 && b[0] - p.bleedBox[0] <= 0.01 && b[1] - p.bleedBox[1] <= 0.01 &&
            p.bleedBox[2] - b[2] <= 0.01 && p.bleedBox[3] - b[3] <= 0.01) {
            b[0] += bleed;
            b[1] += bleed;
            b[2] -= bleed;
            b[3] -= bleed;
        }
        if (p.rotation == 90 || p.rotation == 270) {
            std::swap(b[0], b[1]);
            std::swap(b[2], b[3]);
        }
        const double w = b[2] - b[0], h = b[3] - b[1];
        // Written as a negation so that a size that is not a number is skipped too.
        if (!(w > 0) || !(h > 0))
            continue;
        TrimBoxGroupRec* found = nullptr;
        // Pages are compared with the box of the group's first page, which stays unchanged, so the
        // tolerance does not drift as the group grows.
        for (TrimBoxGroupRec& g : groups)
            if (std::fabs(g.trimBox[2] - g.trimBox[0] - w) <= 0.2 &&
                std::fabs(g.trimBox[3] - g.trimBox[1] - h) <= 0.2) {
                found = &g;
                break;
            }
        if (!found) {
            groups.emplace_back();
            // The pointer is taken after the insertion, since growing the vector can move its
            // groups.
            found = &groups.back();
            std::copy(b, b + 4, found->trimBox);
        }
        found->vPageNumbers.push_back(p.pageNumber);
    }
    return groups;
}

// The trace of the trim box a job's pages gave (the largest or the predominant one).
void utilTraceTrimBox(const char* scope, const char* which, const double u[4]) {
    DBG_TRACE(DBG::LEVEL_TEST, scope,
              "Determined " << which << " PDF TrimBox values [llx lly urx ury] = [" << u[0] << " "
                            << u[1] << " " << u[2] << " " << u[3] << "]");
    DBG_TRACE(DBG::LEVEL_TEST, scope,
              "-> calculated predominantly PDF TrimSize[TSx TSy] = [" << u[2] - u[0] << " "
                                                                      << u[3] - u[1] << "]");
}

} // namespace

// Answers whether the pages differ in size, not whether a box was found. False can mean one common
// size, with out filled, or no usable page at all, with out untouched, so the caller should preset
// out.
bool _DetermineLargestTrimBox(const PagesMetaDataRec& pages, double bleed, double out[4]) {
    constexpr const char* kName = "_DetermineLargestTrimBox";
    DBG_TRACE_SCOPE(kName);
    const std::vector<TrimBoxGroupRec> groups = utilTrimSizeGroups(pages, bleed);
    if (groups.empty())
        return false;
    double u[4] = {groups[0].trimBox[0], groups[0].trimBox[1], groups[0].trimBox[2],
                   groups[0].trimBox[3]};
    for (const TrimBoxGroupRec& g : groups)
        uniteRect(u, g.trimBox);
    std::copy(u, u + 4, out);
    utilTraceTrimBox(kName, "largest", u);
    return groups.size() > 1;
}

bool _DeterminePredominatelyTrimBox(const PagesMetaDataRec& pages, double bleed,
                                    TrimBoxGroupRec& out) {
    constexpr const char* kName = "_DeterminePredominatelyTrimBox";
    DBG_TRACE_SCOPE(kName);
    const std::vector<TrimBoxGroupRec> groups = utilTrimSizeGroups(pages, bleed);
    if (groups.empty())
        return false;
    const TrimBoxGroupRec* best = &groups[0];
    for (const TrimBoxGroupRec& g : groups)
        if (g.vPageNumbers.size() > best->vPageNumbers.size())
            best = &g;
    std::copy(best->trimBox, best->trimBox + 4, out.trimBox);
    out.vPageNumbers = best->vPageNumbers;
    utilTraceTrimBox(kName, "predominantly", out.trimBox);
    return groups.size() > 1;
}

namespace {

// Keeps one position of extent (g, h) inside the window by the bounds of its rotation code;
// true when it moved. Other codes leave it.
bool utilFitPosition(double pos[2], int32_t code, double g, double h, const ExposingWindowRec& w) {
    double xl, xu, yl, yu;
    switch (code) {
    case 0:
        // Positions count from the window's offset. With a window 100 wide at x 10 and a mark 20
        // wide, x may run from -10 to 70.
        xl = -w.x, xu = w.width - w.x - g, yl = -w.y, yu = w.height - w.y - h;
        break;
    case 1:
        xl = g - w.x, xu = w.width - w.x, yl = -w.y, yu = w.height - w.y - h;
        break;
    case 2:
        xl = g - w.x, xu = w.width - w.x, yl = h - w.y, yu = w.height - w.y - h;
        break;
    case 3:
        xl = g - w.x, xu = w.width - w.x - g, yl = h - w.y, yu = w.height - w.y;
        break;
    default:
        return false;
    }
    bool moved = false;
    auto clampLowFirst = [&](double& v, double lo, double hi) {
        if (v < lo) {
            v = lo;
            moved = true;
        } else if (v > hi) {
            v = hi;
            moved = true;
        }
    };
    clampLowFirst(pos[0], xl, xu);
    // The order of the tests matters when the mark is larger than the window and the lower bound
    // lies above the upper one. A value between the two then goes to the lower bound in
    // clampLowFirst, and to the upper one here.
    if (code == 3) {
        if (pos[1] > yu) {
            pos[1] = yu;
            moved = true;
        } else if (pos[1] < yl) {
            pos[1] = yl;
            moved = true;
        }
    } else {
        clampLowFirst(pos[1], yl, yu);
    }
    return moved;
}

// Keeps the information line's place inside the window: its box reaches from the place by g
// along the line and h across it, on the sides its turn sets the line's text (its place the
// lower left corner of the box the line is laid in: right of it turned a quarter, left of it
// and above turned half, left of it and below turned three quarters); true when it moved.
bool utilFitInfoText(double pos[2], int32_t code, double g, double h, const ExposingWindowRec& w) {
    double lo[2] = {0, 0}, hi[2] = {g, h};
    switch (code) {
    case 1:
        hi[0] = h, hi[1] = g;
        break;
    case 2:
        lo[0] = -g, hi[0] = 0;
        break;
    case 3:
        lo[0] = -h, lo[1] = -g, hi[0] = hi[1] = 0;
        break;
    default:
        break;
    }
    bool moved = false;
    for (int i = 0; i < 2; ++i) {
        const double offset = i == 0 ? w.x : w.y, size = i == 0 ? w.width : w.height;
        // The bounds keep the whole box inside. A quarter turned line of 120 by 12 reaches 12
        // across, so in a window 600 wide without offset its place may run from 0 to 588.
        const double low = -offset - lo[i], high = size - offset - hi[i];
        if (pos[i] < low) {
            pos[i] = low;
            moved = true;
        } else if (pos[i] > high) {
            pos[i] = high;
            moved = true;
        }
    }
    return moved;
}

} // namespace

bool _FitMarksIntoExposingWindow(ImpoMarksParams& marks, const ExposingWindowRec& window) {
    DBG_TRACE_SCOPE("_FitMarksIntoExposingWindow");
    bool result = false;
    for (ImpoMarkRec& m : marks.vPDFMarks) {
        double g = 0, h = 0;
        // A mark with fewer than two rectangles is fitted as a point, with no extent.
        if (m.PieceInfo.vRects.size() >= 2) {
            const ImpoRect& r = m.PieceInfo.vRects[1];
            g = r[2] - r[0];
            h = r[3] - r[1];
        }
        if (m.rotation == 1 || m.rotation == 3)
            std::swap(g, h);
        // The call stands before "|| result" so that it runs even when an earlier mark has moved;
        // the other way round the remaining positions would not be fitted.
        result = utilFitPosition(m.positionFront, m.rotation, g, h, window) || result;
        result = utilFitPosition(m.positionBack, m.rotation, g, h, window) || result;
    }
    TextMarkParams& text = marks.InfoText;
    if (!text.infoTextMethod.empty()) {
        // The line's extent is an estimate of ten font sizes by one: at size 8 the box is 80 by 8.
        // It is passed unturned, because utilFitInfoText exchanges the axes itself, unlike
        // utilFitPosition. The second pair of position numbers is fitted separately.
        const double s = text.fontSize;
        result = utilFitInfoText(text.position, text.rotation, 10 * s, s, window) || result;
        result = utilFitInfoText(text.position + 2, text.rotation, 10 * s, s, window) || result;
    }
    return result;
}

ImpoSchemaPart schemaPartOf(const ImpoLayoutParams& layout) {
    ImpoSchemaPart part;
    part.gripperMode = layout.FoldingSchema.gripper;
    part.gripperMargin = layout.FoldingSchema.gripperMargin;
    part.rotation = layout.FoldingSchema.rotate;
    part.currentMasterPage = layout.FoldingSchema.spareInt;
    // The cells are pointed to, not copied, so the part is valid only as long as the layout and
    // its folding scheme.
    part.cells = &layout.FoldingSchema.pages;
    return part;
}

// Exchanges the last two numbers: the master page keeps left, right, top, bottom, the caller gets
// left, right, bottom, top. Stored {1, 2, 3, 4} comes out as {1, 2, 4, 3}, and
// setMasterPageExtraSpace undoes this.
void masterPageExtraSpace(const ImpoMasterPage& page, double out[4]) {
    out[0] = page.extraSpace[0];
    out[1] = page.extraSpace[1];
    out[2] = page.extraSpace[3];
    out[3] = page.extraSpace[2];
}

void setMasterPageExtraSpace(ImpoMasterPage& page, const double lrbt[4]) {
    page.extraSpace[0] = lrbt[0];
    page.extraSpace[1] = lrbt[1];
    page.extraSpace[2] = lrbt[3];
    page.extraSpace[3] = lrbt[2];
}

namespace {

// visit(master page) for each cell of the schema whose master page exists, in the cells' order,
// until it answers false; false then.
template <class Visit>
bool eachCellMasterPage(const ImpoSchemaPart& schema, const std::vector<ImpoMasterPage>& masters,
                        Visit&& visit) {
    if (!schema.cells)
        return true;
    for (const auto& [number, cell] : *schema.cells) {
        (void)number;
        if (cell.masterPageIndex < 0 ||
            static_cast<std::size_t>(cell.masterPageIndex) >= masters.size())
            continue;
        if (!visit(masters[static_cast<std::size_t>(cell.masterPageIndex)]))
            return false;
    }
    return true;
}

} // namespace

// Compares with the first master page found, and exactly, so any difference in size or extra space
// counts. With no master page at all the answer is true.
bool _IEHasHomogeneousMasterPageSizes(const ImpoSchemaPart& schema,
                                      const std::vector<ImpoMasterPage>& masters) {
    DBG_TRACE_SCOPE("_IEHasHomogeneousMasterPageSizes");
    const ImpoMasterPage* first = nullptr;
    return eachCellMasterPage(schema, masters, [&](const ImpoMasterPage& mp) {
        if (!first) {
            first = &mp;
            return true;
        }
        return mp.size[0] == first->size[0] && mp.size[1] == first->size[1] &&
               std::equal(mp.extraSpace, mp.extraSpace + 4, first->extraSpace);
    });
}

// The average is taken over cells, not over master pages: three cells of width 200 and one of 300
// give 225. The result is width, height, then the extra space left, right, bottom, top, or six
// zeros when no cell has a master page.
void IEMasterPagesAverageSizeAndExtraSpace(const ImpoSchemaPart& schema,
                                           const std::vector<ImpoMasterPage>& masters,
                                           double out[6]) {
    DBG_TRACE_SCOPE("IEMasterPagesAverageSizeAndExtraSpace");
    double sum[6] = {0, 0, 0, 0, 0, 0};
    int n = 0;
    eachCellMasterPage(schema, masters, [&](const ImpoMasterPage& mp) {
        double e[4];
        masterPageExtraSpace(mp, e);
        sum[0] += mp.size[0];
        sum[1] += mp.size[1];
        for (int i = 0; i < 4; ++i)
            sum[2 + i] += e[i];
        ++n;
        return true;
    });
    for (int i = 0; i < 6; ++i)
        out[i] = n > 0 ? sum[i] / n : 0;
}

void signaturePageGrid(const ImpoLayoutParams& layout, int32_t& Nx, int32_t& Ny) {
    const int32_t t = layout.pageDistributionType;
    // Bound work takes its grid from the folding scheme, other work from the layout's own
    // NumberUp. The numbers are passed on as they stand, zero included.
    if (t == PageDistribution::kPerfectBound || t == PageDistribution::kSaddleStitched ||
        t == PageDistribution::kPerfectBoundSecond ||
        t == PageDistribution::kSaddleStitchedSecond) {
        Nx = layout.FoldingSchema.numberUpX;
        Ny = layout.FoldingSchema.numberUpY;
    } else {
        Nx = layout.numberUpX;
        Ny = layout.numberUpY;
    }
}
