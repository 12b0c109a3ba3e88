// The signature of a ticket in the public JDF terms. Folding schemes are described as the
// sheet shows them turned about its vertical axis: the engine turns the backs of work and
// tumble itself (its backs stand on their heads, behind their fronts).
#include "imposition/impo_standard_layout.h"

#include <cwctype>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "imposition/impo_util.h"
#include "infra/dbg_client.h"
#include "jobticket/kvpdf_reader.h"
#include "jobticket/page_distribution.h"
#include "jobticket/up_exception.h"

namespace RIRI {

namespace {

constexpr const char* kStandardName = "ImpoDataParser::get";

[[noreturn]] void refuseStandard(const std::wstring& attribute, const std::wstring& value,
                                 const std::string& why) {
    const std::string text = "Unsupported '" + DBG::toNarrow(attribute) +
                             "' attribute found: " + DBG::toNarrow(value) +
                             (why.empty() ? "" : " (" + why + ")");
    DBG_TRACE(DBG::LEVEL_WARNING, kStandardName, DBG::narrow(text));
    throw UPException(UPException::JDF_ERROR, text, kStandardName, __LINE__,
                      UPException::typeNameOf(UPException::JDF_ERROR));
}

bool standardIs(const std::wstring& v, std::initializer_list<const wchar_t*> values) {
    for (const wchar_t* w : values)
        if (v == w)
            return true;
    return false;
}

// The order of a presentation direction: true when the stack (z) comes first, and whether
// the rows are read before the columns (y before x), which is not imposed.
struct StandardDirection {
    bool stackFirst = false;
    bool columnsFirst = false;
};
StandardDirection standardDirection(const std::wstring& d) {
    StandardDirection out;
    if (d.empty() || d == L"FoldCatalog")
        return out;
    const auto at = [&](wchar_t c) {
        for (std::size_t i = 0; i < d.size(); ++i)
            if (std::towlower(static_cast<wint_t>(d[i])) == static_cast<wint_t>(c))
                return static_cast<int>(i);
        return -1;
    };
    out.stackFirst = at(L'z') == 0;
    out.columnsFirst = at(L'y') >= 0 && at(L'x') >= 0 && at(L'y') < at(L'x');
    return out;
}

// How a cell's page stands: upright, or turned on its head (the back of work and tumble, the
// inside of a fold down the sheet, read tumbled).
enum class CellTurn { kUpright, kTurned };

FoldingPagePos standardCell(int32_t ord, CellTurn turn) {
    FoldingPagePos cell;
    cell.index = ord;
    if (turn == CellTurn::kTurned) {
        cell.matrix[0] = cell.matrix[3] = -1;
    }
    return cell;
}

// Cells of across x down places, numbered from the bottom left row by row, the front's first.
int32_t standardCellNumber(int32_t side, int32_t column, int32_t rowFromBottom, int32_t across,
                           int32_t down) {
    return side * across * down + rowFromBottom * across + column + 1;
}

// n-up: each side reads its pages in rows from the top, left to right, the front before the
// back; a back of work and tumble is described turned, as the engine turns it back.
void standardSequentialScheme(FoldingSchemaRec& s, int32_t X, int32_t Y, int32_t sides,
                              int32_t axis) {
    const int32_t t = X * Y;
    s.pages.clear();
    for (int32_t rb = 0; rb < Y; ++rb)
        for (int32_t c = 0; c < X; ++c) {
            s.pages[standardCellNumber(0, c, rb, X, Y)] =
                standardCell((Y - 1 - rb) * X + c, CellTurn::kUpright);
            if (sides != 2)
                continue;
            const bool tumble = axis == 1;
            const int32_t ord = tumble ? t + rb * X + (X - 1 - c) : t + (Y - 1 - rb) * X + c;
            s.pages[standardCellNumber(1, c, rb, X, Y)] =
                standardCell(ord, tumble ? CellTurn::kTurned : CellTurn::kUpright);
        }
    s.numberUpX = X;
    s.numberUpY = Y;
}

// One fold at the binding edge: the first and last pages of four outside, the second and
// third inside. Across (Left, Right) the pages stand side by side; down (Top, Bottom) one
// above the other, their inside described turned (it is read tumbled).
void standardFolioScheme(FoldingSchemaRec& s, const std::wstring& edge) {
    s.pages.clear();
    if (edge == L"Left" || edge == L"Right") {
        const bool left = edge == L"Left";
        s.pages[1] = standardCell(left ? 3 : 0, CellTurn::kUpright);
        s.pages[2] = standardCell(left ? 0 : 3, CellTurn::kUpright);
        s.pages[3] = standardCell(left ? 1 : 2, CellTurn::kUpright);
        s.pages[4] = standardCell(left ? 2 : 1, CellTurn::kUpright);
        s.numberUpX = 2;
        s.numberUpY = 1;
    } else {
        const bool top = edge == L"Top";
        s.pages[1] = standardCell(top ? 0 : 3, CellTurn::kUpright);
        s.pages[2] = standardCell(top ? 3 : 0, CellTurn::kUpright);
        s.pages[3] = standardCell(top ? 1 : 2, CellTurn::kTurned);
        s.pages[4] = standardCell(top ? 2 : 1, CellTurn::kTurned);
        s.numberUpX = 1;
        s.numberUpY = 2;
    }
}

// A single leaf, its back behind it: each folding sheet is one leaf of the job.
void standardLeafScheme(FoldingSchemaRec& s, int32_t sides) {
    s.pages.clear();
    s.pages[1] = standardCell(0, CellTurn::kUpright);
    if (sides == 2)
        s.pages[2] = standardCell(1, CellTurn::kUpright);
    s.numberUpX = s.numberUpY = 1;
}

std::wstring standardPair(int32_t x, int32_t y) {
    return std::to_wstring(x) + L" " + std::to_wstring(y);
}

// The distribution the ticket names, or its finishing order's, or its signature's.
std::wstring standardScheme(const StandardLayoutRec& S, bool stripping, int32_t X, int32_t Y) {
    if (!S.distribution.empty())
        return S.distribution;
    if (S.finishingOrder == L"FoldGather")
        return L"Perfect";
    if (S.finishingOrder == L"FoldCollect" || S.finishingOrder == L"GatherFold")
        return L"Saddle";
    if (stripping && S.signatureType != L"Grid" && int64_t(X) * Y > 1)
        return L"Perfect";
    return L"Sequential";
}

// The values checked, each refused by name: the grid, the distribution, the stripping's work
// style and signature, the finishing order for the distribution.
void checkStandardValues(const StandardLayoutRec& S, const std::wstring& scheme, bool stripping,
                         int32_t X, int32_t Y, const std::wstring& numberUpName) {
    if (X < 1 || Y < 1)
        refuseStandard(numberUpName, S.numberUpText,
                       "the pages across and down are whole numbers of at least 1");
    {
        ImpoLayoutParams grid;
        grid.numberUpX = X;
        grid.numberUpY = Y;
        grid.FoldingSchema.numberUpX = grid.FoldingSchema.numberUpY = 1;
        checkImpoSheetGrids(grid, StepDocs::Ignored, kStandardName);
    }
    const std::wstring schemeName =
        S.distributionSource.empty() ? L"PageDistributionScheme" : S.distributionSource;
    if (!standardIs(scheme, {L"Sequential", L"Saddle", L"Perfect"}))
        refuseStandard(schemeName, S.distribution,
                       "pages are imposed in sequence, saddle-stitched or perfect-bound");
    if (stripping) {
        if (!S.workStyle.empty() &&
            !standardIs(S.workStyle, {L"Simplex", L"WorkAndBack", L"Perfecting", L"WorkAndTurn",
                                      L"WorkAndTumble"}))
            refuseStandard(L"WorkStyle", S.workStyle, "");
        if (S.signatureType == L"Die")
            refuseStandard(L"BinderySignatureType", S.signatureType,
                           "a die-cut signature needs an imposition template");
        if (S.positions > 1)
            refuseStandard(L"Position", std::to_wstring(S.positions) + L" elements",
                           "one signature is placed on the whole sheet");
        if (!S.relativeBox.empty() && S.relativeBox != L"0 0 1 1")
            refuseStandard(L"RelativeBox", S.relativeBox,
                           "the signature is placed on the whole sheet: 0 0 1 1");
    }
    const std::wstring& order = S.finishingOrder;
    if (order.empty())
        return;
    const bool fits = scheme == L"Saddle"    ? standardIs(order, {L"FoldCollect", L"GatherFold"})
                      : scheme == L"Perfect" ? order == L"FoldGather"
                                             : standardIs(order, {L"Gather", L"Collect"});
    if (!fits)
        refuseStandard(
            L"FinishingOrder", order,
            scheme == L"Saddle"    ? "saddle stitching collects its folded sheets: FoldCollect or "
                                     "GatherFold"
            : scheme == L"Perfect" ? "perfect binding gathers its folded sheets: FoldGather"
                                   : "sequential work is not folded: Gather or Collect");
}

// Folded work: one fold at the binding edge, the folding sheets in a grid of half the pages
// across (or down), saddle-stitched or perfect-bound.
void buildFoldedStandard(const StandardLayoutRec& S, ImpoLayoutParams& L,
                         const std::wstring& scheme, int32_t X, int32_t Y,
                         const std::wstring& numberUpName, bool stackGiven,
                         const StandardDirection& direction) {
    FoldingSchemaRec& schema = L.FoldingSchema;
    const std::wstring edge = S.bindingEdge.empty() ? L"Left" : S.bindingEdge;
    if (!standardIs(edge, {L"Left", L"Right", L"Top", L"Bottom"}))
        refuseStandard(L"BindingEdge", edge, "folded work is bound at one edge");
    const bool across = edge == L"Left" || edge == L"Right";
    if ((across ? X : Y) % 2 != 0)
        refuseStandard(
            numberUpName, S.numberUpText.empty() ? standardPair(X, Y) : S.numberUpText,
            "BindingEdge " + DBG::toNarrow(edge) + " folds pairs of pages " +
                (across ? "across: an even number across" : "down: an even number down"));
    if (!S.foldCatalog.empty() && S.foldCatalog != L"F4-1")
        refuseStandard(L"FoldCatalog", S.foldCatalog,
                       "without a folding scheme a sheet is folded once, F4-1");
    if (stackGiven)
        refuseStandard(L"StackDepth", std::to_wstring(S.stackDepth),
                       "cut and stack is sequential work");
    if (!S.presentationDirection.empty() && S.presentationDirection != L"FoldCatalog" &&
        !direction.stackFirst)
        refuseStandard(L"PresentationDirection", S.presentationDirection,
                       "folded work reads its pages by the fold: FoldCatalog");
    standardFolioScheme(schema, edge);
    schema.name = L"F4-1";
    L.stepDocsX = across ? X / 2 : X;
    L.stepDocsY = across ? Y : Y / 2;
    L.pageDistributionType =
        scheme == L"Saddle" ? PageDistribution::kSaddleStitched : PageDistribution::kPerfectBound;
    // The folding sheets lie on the press sheet in rows from the top, one after another.
}

// The step and repeat of sequential work: whole rows or columns of NumberUp.
void readStandardRepeat(const StandardLayoutRec& S, int32_t X, int32_t Y, int32_t repeat[2]) {
    if (S.stepRepeat.empty())
        return;
    std::vector<int> r;
    std::wistringstream in(S.stepRepeat);
    for (int n = 0; in >> n;)
        r.push_back(n);
    if (r.size() < 2 || r[0] < 1 || r[1] < 1 || (r[0] != 1 && r[0] != X) ||
        (r[1] != 1 && r[1] != Y))
        refuseStandard(L"StepRepeat", S.stepRepeat,
                       "a page is repeated over whole rows or columns of NumberUp " +
                           DBG::toNarrow(standardPair(X, Y)));
    repeat[0] = r[0];
    repeat[1] = r[1];
}

// Sequential work: the pages in rows, one signature of all of them, or (stacked or repeated)
// the one-up signature of the job's leaves on a grid of NumberUp.
void buildSequentialStandard(const StandardLayoutRec& S, ImpoDataRec& record,
                             ImpoStandardLayout& standard, int32_t X, int32_t Y, int32_t sides,
                             bool stackGiven, const StandardDirection& direction) {
    ImpoLayoutParams& L = record.PrintLayout;
    FoldingSchemaRec& schema = L.FoldingSchema;
    if (!S.foldCatalog.empty() && S.foldCatalog != L"F2-1")
        refuseStandard(L"FoldCatalog", S.foldCatalog, "sequential work is not folded: F2-1");
    if (direction.columnsFirst)
        refuseStandard(L"PresentationDirection", S.presentationDirection,
                       "the pages are read in rows, x before y");
    int32_t repeat[2] = {1, 1};
    readStandardRepeat(S, X, Y, repeat);
    const bool stacked = direction.stackFirst || stackGiven;
    const bool sameUp = repeat[0] > 1 || repeat[1] > 1;
    if (stacked && sameUp)
        refuseStandard(L"StepRepeat", S.stepRepeat, "cut and stack repeats no page");
    if (!stacked && !sameUp) {
        standardSequentialScheme(schema, X, Y, sides, L.spreadAxis);
        schema.name = L"Sequential " + std::to_wstring(X) + L"x" + std::to_wstring(Y);
        L.pageDistributionType = PageDistribution::kConsecutive;
        return;
    }
    // Record bit 0x80: the ticket had no folding scheme.
    if (S.stackDepthGiven && S.stackDepth < 0)
        refuseStandard(L"StackDepth", std::to_wstring(S.stackDepth),
                       "the sheets of a stack, 0 for all");
    record.optionsFlags |= 0x80;
    standardLeafScheme(schema, sides);
    schema.name.clear();
    L.stepDocsX = X;
    L.stepDocsY = Y;
    L.stepDocsGutter[0] = S.gutter[0];
    L.stepDocsGutter[1] = S.gutter[1];
    standard.gutter[0] = standard.gutter[1] = 0;
    L.stepRepeatX = repeat[0] > 1;
    L.stepRepeatY = repeat[1] > 1;
    const int32_t depth = S.stackDepthGiven ? S.stackDepth : 1;
    L.pageDistributionType = !stacked     ? PageDistribution::kConsecutive
                             : depth == 1 ? PageDistribution::kCutAndStackPerSheet
                                          : PageDistribution::kCutAndStackPiled;
    L.stackDepth = depth;
}

} // namespace

bool buildImpoStandardLayout(KvPDF_Reader& reader, ImpoDataRec& record,
                             ImpoStandardLayout& standard) {
    StandardLayoutRec S;
    if (!reader.getJT_StandardLayout(S))
        return false;
    ImpoLayoutParams& L = record.PrintLayout;
    const bool stripping = S.element == L"StrippingParams";
    const std::wstring numberUpName =
        stripping ? L"BinderySignature NumberUp" : std::wstring(L"NumberUp");
    const int32_t X = S.numberUp[0], Y = S.numberUp[1];

    const std::wstring scheme = standardScheme(S, stripping, X, Y);
    const bool folded = scheme == L"Saddle" || scheme == L"Perfect";
    const bool stackGiven = S.stackDepthGiven && S.stackDepth != 1;
    const bool asks = stripping || int64_t(X) * Y != 1 || stackGiven || folded ||
                      !S.foldCatalog.empty() || !S.finishingOrder.empty();
    if (!asks)
        return false;

    checkStandardValues(S, scheme, stripping, X, Y, numberUpName);
    const StandardDirection direction = standardDirection(S.presentationDirection);
    // Without Sides or a WorkStyle the ticket is one-sided work, as JDF has it.
    if (S.sides.empty() && S.workStyle.empty()) {
        L.spreadType = 1;
        L.spreadAxis = 0;
    }
    const int32_t sides = L.spreadType == 2 ? 2 : 1;

    // The pages stand upright in their cells, or all on their heads; a fit policy that lets
    // them turn lets the engine turn the folding sheet to the Media.
    if (!standardIs(S.cellRotate, {L"", L"Rotate0", L"Rotate180"}))
        refuseStandard(
            L"Rotate", S.cellRotate,
            "of the PageCell: the pages stand upright in their cells, or on their heads");
    const bool pagesTurned = S.cellRotate == L"Rotate180";
    L.FoldingSchema.rotate = !S.rotatePolicy.empty() && S.rotatePolicy != L"NoRotate" ? 4 : 0;
    L.FoldingSchema.autoGaps = 0;
    L.FoldingSchema.spareInt = 0;
    L.numberUpX = L.numberUpY = 1;
    L.stepDocsX = L.stepDocsY = 1;
    L.stepDocsFlag = 0;
    L.stepRepeatX = L.stepRepeatY = 0;
    L.sequentialStepRepeat = 0;
    L.backOnFront = stripping && standardIs(S.workStyle, {L"WorkAndTurn", L"WorkAndTumble"});
    // The Gutter goes between the pages; the folding sheets lie apart only by the editor's own
    // KVX:StepDocsGutter (which the reader gives the Gutter's value when absent).
    if (L.stepDocsGutter[0] == S.gutter[0] && L.stepDocsGutter[1] == S.gutter[1])
        L.stepDocsGutter[0] = L.stepDocsGutter[1] = 0;
    standard.gutter[0] = S.gutter[0];
    standard.gutter[1] = S.gutter[1];
    FoldingSchemaRec& schema = L.FoldingSchema;

    if (folded)
        buildFoldedStandard(S, L, scheme, X, Y, numberUpName, stackGiven, direction);
    else
        buildSequentialStandard(S, record, standard, X, Y, sides, stackGiven, direction);

    if (pagesTurned)
        for (auto& [number, cell] : schema.pages) {
            (void)number;
            for (const int i : {0, 3})
                cell.matrix[i] = -cell.matrix[i];
        }
    record.impoMethod = 1;
    // The sheet is the ticket's Media; without one, the editor's press sheet.
    L.pageProofer = 0;
    if (reader.getJT_SignatureMarginMode().empty())
        L.signatureMarginMode = L"center";
    // The job's own master pages are read next; the editor's default ones do not belong to
    // this ticket.
    L.vMasterPages.clear();
    standard.built = true;
    DBG_TRACE(DBG::LEVEL_VERBOSE, kStandardName,
              "Standard layout: " << S.element << " " << scheme << " NumberUp " << X << " " << Y
                                  << " -> scheme " << schema.numberUpX << "x" << schema.numberUpY
                                  << ", grid " << L.stepDocsX << "x" << L.stepDocsY
                                  << ", distribution " << L.pageDistributionType);
    return true;
}

void finishImpoStandardLayout(KvPDF_Reader& reader, ImpoDataRec& record,
                              const ImpoStandardLayout& standard) {
    if (!standard.built || record.PrintLayout.vMasterPages.size() != 1)
        return;
    ImpoMasterPage& page = record.PrintLayout.vMasterPages.front();
    if (page.name != L"Default")
        return;
    const double gx = standard.gutter[0] * 0.5, gy = standard.gutter[1] * 0.5;
    if (gx > 0 || gy > 0) {
        const double extra[4] = {gx, gx, gy, gy};
        setMasterPageExtraSpace(page, extra);
    }
    // The fit policy of a page and its cell. A cell is the PageCell's TrimSize; without one it
    // is the page's own size while the grid of such cells fits the sheet, and the sheet's share
    // of the grid otherwise (FitToPage: always, as pdfjam fills its cells). FitToPage scales the
    // page into its cell, ReduceToFit only ever down; ClipToMaxPage centres it and cuts what
    // passes the cell's edge; Abort places it unscaled, and the run refuses a page too large for
    // its cell. Without a policy the page is centred in its cell, cut at a TrimSize's edge as
    // ClipToMaxPage cuts it.
    const std::wstring policy = reader.getJT_PageCellSizePolicy().getWide();
    const bool sized = page.size[0] > 0 && page.size[1] > 0 && page.sizeName != L"FromPDF";
    const SheetShare share = sized ? SheetShare::kNever : SheetShare::kWhenLarger;
    if (policy == L"FitToPage") {
        page.pagePositionMode = 2;
        page.sheetShare = sized ? SheetShare::kNever : SheetShare::kAlways;
    } else if (policy == L"ReduceToFit") {
        page.pagePositionMode = 2;
        page.neverEnlarge = 1;
        page.sheetShare = share;
    } else if (policy == L"ClipToMaxPage") {
        page.pagePositionMode = 5;
        page.clipToCell = 1;
        page.sheetShare = share;
    } else if (policy == L"Abort") {
        page.pagePositionMode = 4;
        page.sheetShare = share;
    } else if (policy.empty()) {
        page.clipToCell = sized ? 1 : 0;
    } else {
        refuseStandard(L"SizePolicy", policy,
                       "pages are fitted, clipped or centred in their cells, or the job stops "
                       "where one does not fit: FitToPage, ReduceToFit, ClipToMaxPage or Abort");
    }
}

} // namespace RIRI
