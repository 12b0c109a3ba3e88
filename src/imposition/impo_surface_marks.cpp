// The corner marks of a grid cell (outer corners and corners shared with a neighbour cell)
// and the collating marks on the spine, made from mark templates of kinds 0 to 3: the cell
// edge a mark belongs to, 0 left, 1 bottom, 2 right, 3 top.
#include "imposition/impo_allocate_scheme.h"

#include <algorithm>
#include <cmath>

#include "imposition/impo_util.h"
#include "infra/dbg_client.h"
#include "jobticket/page_distribution.h"

namespace RIRI {

namespace {

// Corner offsets in page sizes for index 4 * variant + kind.
constexpr int kCornerX[8] = {0, 0, 1, 0, 0, 1, 1, 1};
// Each kind's two entries are the two ends of its own edge, the lower or left end first. Kind 2,
// the right edge, reads index 2 for (1, 0) and index 6 for (1, 1), so the two tables have to be
// changed together.
constexpr int kCornerY[8] = {0, 0, 0, 1, 1, 0, 1, 1};

// CreateSurfaceMarkObjects shifts a bit by the kind and SetupPO_P_Data indexes its tables with it,
// so a kind outside 0 to 3 has to be turned away before either.
bool isCornerKind(int32_t k) {
    return k >= 0 && k <= 3;
}

// Shifts the mark as a rigid whole and keeps its size, whereas moveMarkOutward pulls out one side
// of the rectangle and leaves the opposite side in place.
void translateMarkBy(PlacedObjectRec& po, double dx, double dy) {
    po.ctm[4] += dx;
    po.ctm[5] += dy;
    po.rect[0] += dx;
    po.rect[2] += dx;
    po.rect[1] += dy;
    po.rect[3] += dy;
}

// The mark moves outward from its edge by d: its rectangle reaches out and its matrix follows.
void moveMarkOutward(PlacedObjectRec& po, int32_t kind, double d) {
    // With kind 0 and d = 5 a rectangle from x 10 to 30 becomes 5 to 30, and the matrix moves 5 to
    // the left. Kind 3 is the default branch, so the kind must have been checked before the call.
    switch (kind) {
    case 0:
        po.rect[0] -= d;
        po.ctm[4] -= d;
        break;
    case 1:
        po.rect[1] -= d;
        po.ctm[5] -= d;
        break;
    case 2:
        po.rect[2] += d;
        po.ctm[4] += d;
        break;
    default:
        po.rect[3] += d;
        po.ctm[5] += d;
        break;
    }
}

} // namespace

// Answers 2 when the first corner of the mark's edge touches a neighbour cell, otherwise 1. Bit k
// of neighbourCode stands for a neighbour across edge k: code 5 is left and right, so the left
// ends of the bottom and top edges (kinds 1 and 3) are shared. The cases must agree with pass 1 of
// TransPO, because CreateSurfaceMarkObjects relies on both to take the creep off once.
int32_t ImpoAllocateScheme::GetMarkType(const PlacedObjectRec& mark) const {
    const int32_t k = mark.Details.markKind;
    switch (neighbourCode) {
    case 1:
    case 5:
    case 9:
    case 13:
        return (k == 1 || k == 3) ? 2 : 1;
    case 2:
    case 10:
        return (k == 0 || k == 2) ? 2 : 1;
    case 3:
    case 7:
    case 11:
        return (k == 2 || k == 3) ? 2 : 1;
    case 6:
    case 14:
        return k == 0 ? 2 : 1;
    default:
        return 1;
    }
}

// Fills the two cornerTable entries of the mark's kind, one for each end of the edge. The next
// mark of that kind overwrites them, so this has to run for the very mark that TransPO places
// next. A kind outside 0 to 3 leaves the table as it was.
void ImpoAllocateScheme::SetupPO_P_Data(const PlacedObjectRec& mark) {
    DBG_TRACE_SCOPE("ImpoAllocateScheme::SetupPO_P_Data");
    const int32_t k = mark.Details.markKind;
    if (!isCornerKind(k))
        return;
    const double w = cellPageSize[0] > 0 ? cellPageSize[0] : pageWidth;
    const double h = cellPageSize[1] > 0 ? cellPageSize[1] : pageHeight;
    // Kinds 0 and 1 are measured from the lower left corner of referenceRect, 2 and 3 from its
    // upper right. For kind 2, a page of 200 x 300 and an upper right corner at (210, 310), the
    // shift is (-10, -310) at the lower end and (-10, -10) at the upper end.
    const double rx = k <= 1 ? referenceRect[0] : referenceRect[2];
    const double ry = k <= 1 ? referenceRect[1] : referenceRect[3];
    markKindTemplates[k] = mark;
    for (int v = 0; v < 2; ++v) {
        const int i = 4 * v + k;
        const double t[6] = {1, 0, 0, 1, kCornerX[i] * w - rx, kCornerY[i] * h - ry};
        CornerEntry& e = cornerTable[i];
        std::copy(mark.ctm, mark.ctm + 6, e.matrix);
        _concat(e.matrix, t);
        std::copy(mark.rect, mark.rect + 4, e.rect);
        _transRect(e.rect, t, RectOrder::Normalised);
    }
}

// Lays the mark at one end of its edge: entry gives the place relative to the page, matrix the
// page's origin on the sheet, pass the end. A sideCode of 0 asks for the case to be reported back;
// 2 or -1 on entry switches the gap shift off. The matrix is changed in place, so a second call
// needs a fresh one.
int32_t ImpoAllocateScheme::TransPO(PlacedObjectRec& po, const CornerEntry& entry,
                                    int32_t& sideCode, double matrix[6], int32_t pass) {
    DBG_TRACE_SCOPE("ImpoAllocateScheme::TransPO");
    const bool shifts = sideCode == 0 || sideCode == 1;
    // A corner shared with a neighbour moves across this cell's own gap to the cell's edge:
    // the left or bottom gap at the first corner, the right or top gap at the second. The
    // automatic gaps of a folding sheet are not symmetric (the free space lies outside the
    // pages), so the second corner must not take the left gap.
    const double xs = shifts ? creepX + cellGaps[pass == 1 ? 0 : 1] : 0;
    // cellGaps runs left, right, bottom, top. Across, with a page origin of 105 made of a cell
    // edge at 100 and a left gap of 5, and a creepX of 2, the shift of 7 puts a shared first
    // corner at 98.
    const double ys = shifts ? creepY + cellGaps[pass == 1 ? 2 : 3] : 0;
    const int32_t k = po.Details.markKind;
    const int32_t n = neighbourCode;
    bool moveX = false, moveY = false;
    if (pass == 1) {
        if ((n == 1 || n == 5 || n == 9 || n == 13) && (k == 1 || k == 3))
            moveX = true;
        else if ((n == 2 || n == 10) && (k == 0 || k == 2))
            moveY = true;
        else if ((n == 3 || n == 7 || n == 11) && k == 3)
            moveX = true;
        else if ((n == 3 || n == 7 || n == 11) && k == 2)
            moveY = true;
        else if ((n == 6 || n == 14) && k == 0)
            moveY = true;
        if (moveX)
            matrix[4] -= xs;
        if (moveY)
            matrix[5] -= ys;
    } else {
        // At the second corner a left or right edge is shared with the cell above (bit 3) and a
        // bottom or top edge with the cell to the right (bit 2). The shift therefore goes up or
        // right, against the direction of pass 1.
        if (((n == 8 || n == 10) && (k == 0 || k == 2)) || ((n == 9 || n == 11) && k == 2) ||
            (n >= 12 && n <= 14 && k == 0))
            moveY = true;
        else if (((n == 4 || n == 5) && (k == 1 || k == 3)) || ((n == 6 || n == 7) && k == 3) ||
                 (n >= 12 && n <= 14 && k == 1))
            moveX = true;
        if (moveX)
            matrix[4] += xs;
        if (moveY)
            matrix[5] += ys;
    }
    const bool moved = moveX || moveY;
    // A shared first corner is 2, a shared second corner -1, and a free corner 1 in either pass.
    const int32_t code = pass == 1 ? (moved ? 2 : 1) : (moved ? -1 : 1);
    if (sideCode == 0)
        sideCode = code;
    // The matrix and rectangle of po are replaced, not added to, because entry already contains
    // those of the template it was set up from.
    std::copy(entry.matrix, entry.matrix + 6, po.ctm);
    _concat(po.ctm, matrix);
    std::copy(entry.rect, entry.rect + 4, po.rect);
    _transRect(po.rect, matrix, RectOrder::Normalised);
    return 1;
}

void ImpoAllocateScheme::CreateSurfaceMarkObjects(const std::vector<PlacedObjectRec>& templates,
                                                  const ImpoDataRec& params,
                                                  const PagesMetaDataRec& pages,
                                                  ImpoSheetRec& sheet, int32_t side) {
    DBG_TRACE_SCOPE("ImpoAllocateScheme::CreateSurfaceMarkObjects");
    const ImpoMarksParams& marks = params.PrintLayout.Marks;
    // The templates lie in rows of four. With options 7 the cut, fold and collating rows start at
    // 4, 8 and 12, or at 0, 4 and 8 when runPhase is 3. A bit that is not set makes a row coincide
    // with the one before it, so with options 0 the same four templates serve all three purposes.
    const int32_t start = (runPhase != 3 && (foldSheetMarkOptions & 4)) ? 4 : 0;
    const int32_t inner = start + ((foldSheetMarkOptions & 1) ? 4 : 0);
    const int32_t collating = inner + ((foldSheetMarkOptions & 2) ? 4 : 0);
    // A value of 1 asks for cut marks, 2 for fold marks at shared first corners, 3 for both.
    const int32_t corners = markOptions & 3;
    auto wanted = [&](int32_t code) { return corners == code || corners == 3; };
    const double* cell = cellRect[side];

    for (int32_t j = 0; j < 4; ++j) {
        const long long at = static_cast<long long>(start) + j;
        if (at >= static_cast<long long>(templates.size()))
            break;
        const PlacedObjectRec& tpl = templates[static_cast<std::size_t>(at)];
        const int32_t k = tpl.Details.markKind;
        if (tpl.markFlag == 0 || !isCornerKind(k) || (neighbourCode & (1 << k)))
            continue;
        double point[2] = {cell[0] + cellGaps[0], cell[1] + cellGaps[2]};
        const int32_t type = GetMarkType(tpl);
        // The creep comes off here for a free first corner, and after the trial placing below for
        // a shared one; doing both would move the mark twice.
        if (markCreep && type == 1) {
            point[0] -= creepX;
            point[1] -= creepY;
        }
        // A mark of the template at the first (pass 1) or second corner (pass 2).
        auto placed = [&](const PlacedObjectRec& source, int32_t pass, int32_t& code) {
            // The table is refilled from source, but the entry is picked by k, the kind of the cut
            // template. The fold and collating templates at the same j must therefore have the
            // same kind as the cut template.
            SetupPO_P_Data(source);
            PlacedObjectRec po = source;
            double m[6] = {1, 0, 0, 1, point[0], point[1]};
            TransPO(po, cornerTable[4 * (pass - 1) + k], code, m, pass);
            return po;
        };
        auto addMark = [&](const PlacedObjectRec& source, int32_t pass, double distance) {
            // Each mark starts from code 0 again: handing on a 2 from the trial placing would make
            // TransPO leave out the gap.
            int32_t code = 0;
            PlacedObjectRec po = placed(source, pass, code);
            moveMarkOutward(po, k, distance);
            PushBackPo(sheet, po, pages, side, L"");
        };

        int32_t code = 0;
        // A trial placing made for its code alone; the returned mark is dropped.
        placed(tpl, 1, code);
        if (code == 2 && markCreep) {
            // The lambdas hold point by reference, so this also moves the marks placed later for
            // this template, the one at the second corner included.
            point[0] -= creepX;
            point[1] -= creepY;
        }
        if (wanted(code)) {
            if (code == 2)
                addMark(impoAt(templates, static_cast<long long>(inner) + j), 1,
                        marks.foldMarkOWL[0]);
            else
                addMark(tpl, 1, marks.cutMarkOWL[0]);
        }
        if (code == 2) {
            const bool sameRows = firstMarker[1] == secondMarker[1];
            // Two members keep the collating mark from being repeated: the flag is cleared after
            // the first attempt, even one SetupCollatingMark refuses, while lastCollatingSheet is
            // set only when a mark is made.
            if ((markOptions & 8) && collatingFlag && (k != 1 || sameRows) &&
                lastCollatingSheet != sheetIndex) {
                int32_t c2 = 0;
                PlacedObjectRec mark =
                    placed(impoAt(templates, static_cast<long long>(collating) + j), 1, c2);
                if (SetupCollatingMark(mark, marks.collatingMarkOWL, marks.collatingMarkMode))
                    PushBackPo(sheet, mark, pages, side, L"");
                collatingFlag = false;
            }
            if (corners == 1 || corners == 3)
                addMark(tpl, 1, marks.cutMarkOWL[0]);
        }

        int32_t second = 0;
        placed(tpl, 2, second);
        // Shared or free, the second corner takes a cut mark and no fold mark. The code -1 needs
        // its own test, since wanted(-1) would hold only for corners 3.
        if ((second == 1 && wanted(1)) || (second == -1 && (corners == 1 || corners == 3)))
            addMark(tpl, 2, marks.cutMarkOWL[0]);
    }
}

namespace {

// A collating mark moves along its edge into the cell: kind 0 right, 1 up, 2 left, 3 down.
void shiftIntoCell(PlacedObjectRec& mark, int32_t F, double shift) {
    switch (F) {
    case 0:
        translateMarkBy(mark, shift, 0);
        break;
    case 1:
        translateMarkBy(mark, 0, shift);
        break;
    case 2:
        translateMarkBy(mark, -shift, 0);
        break;
    default:
        translateMarkBy(mark, 0, -shift);
        break;
    }
}

// An automatic step longer than the given one by D grows the mark by D on every side; its
// matrix follows by kind, against the spine in saddle stitching and for a turned cell.
void stretchCollatingMark(PlacedObjectRec& mark, int32_t F, double D, bool turned, bool saddle) {
    // With D = 4 a rectangle [10 10 20 20] becomes [6 6 24 24]. A given step makes D 0, which
    // leaves the mark unchanged.
    mark.rect[0] -= D;
    mark.rect[1] -= D;
    mark.rect[2] += D;
    mark.rect[3] += D;
    const double d = turned ? -D : D;
    switch (F) {
    case 0:
        mark.ctm[4] += saddle ? -d : d;
        mark.ctm[5] -= d;
        break;
    case 1:
        mark.ctm[4] += d;
        mark.ctm[5] += saddle ? -d : d;
        break;
    case 2:
        mark.ctm[4] += saddle ? d : -d;
        mark.ctm[5] += d;
        break;
    default:
        mark.ctm[4] -= d;
        mark.ctm[5] += saddle ? d : -d;
        break;
    }
}

} // namespace

bool ImpoAllocateScheme::SetupCollatingMark(PlacedObjectRec& mark, const double collating[3],
                                            int32_t edge) {
    DBG_TRACE_SCOPE("ImpoAllocateScheme::SetupCollatingMark");
    const int32_t F = mark.Details.markKind;
    if (!isCornerKind(F))
        return false;
    const bool turned = collatingCellTurned();
    int32_t a = edge;
    if (a == 0)
        a = pageDistributionType == PageDistribution::kSaddleStitched ? 2 : (turned ? 3 : 1);
    // The kind the mark is turned to. Edge 1 gives n = F, hence no turn; F = 0 with edge 2 gives
    // 3, a turn of three quarters. The remainder is negative when a exceeds F + 5, hence the
    // correction below.
    int32_t n = (F + 5 - a) % 4;
    if (n < 0)
        n += 4;
    if (n == F)
        n = -1;

    const double L = collatingSideLength(F, n);
    double step = collating[1];
    if (collating[0] == 1) {
        // For 50 pages at 16 cells a sheet there are 4 sheets, and a side of 300 gives a step of
        // 75.
        const double sheets = cellsPerMapSheet > 0 ? std::ceil(double(pageCount) / cellsPerMapSheet)
                                                   : 0;
        step = sheets > 0 ? L / sheets : 0;
    }
    // No whole step on the side: no mark, rather than a position outside it.
    if (!(step > 0) || !(L > 0))
        return false;
    const long long fits = static_cast<long long>(std::floor(L / step));
    if (fits < 1)
        return false;
    // The places repeat once the side is used up: with 4 steps on the side, sheetIndex 0 takes
    // step 1, 3 takes step 4 and 4 takes step 1 again.
    const long long P = sheetIndex % fits + 1;
    // These members are written after the last refusal, so a refused mark leaves the values of the
    // previous one.
    collatingStep = step;
    collatingOffset = -P * step;
    lastCollatingSheet = sheetIndex;

    // The shift runs along the mark's original edge and has to come before the turn, which swings
    // it onto the side that L was measured on.
    shiftIntoCell(mark, F, P * step);
    if (n >= 0)
        turnCollatingMark(mark, F, n, turned, collating[2]);
    stretchCollatingMark(mark, F, step - collating[1], turned,
                         pageDistributionType == PageDistribution::kSaddleStitched);
    mark.Details.markKind = 10;
    return true;
}

bool ImpoAllocateScheme::collatingCellTurned() const {
    if (column != gridX - 1 && cellMap.size() > 4 && cellsPerMapSheet > 0) {
        // Cell numbers count from 1 and wrap at each map sheet: with 16 cells, 16 stays 16 and 17
        // becomes 1. Both diagonal entries being negative means a half turn; a pure quarter turn
        // has zeros there.
        auto it = cellMap.find((cellNumber - 1) % cellsPerMapSheet + 1);
        return it != cellMap.end() && it->second.matrix[0] < 0 && it->second.matrix[3] < 0;
    }
    return false;
}

double ImpoAllocateScheme::collatingSideLength(int32_t F, int32_t n) const {
    const double pw = cellPageSize[0], ph = cellPageSize[1];
    if (F == 0 || F == 2)
        return (n == 1 || n == 3) ? ph : pw;
    return (n == 0 || n == 2) ? pw : ph;
}

void ImpoAllocateScheme::turnCollatingMark(PlacedObjectRec& mark, int32_t F, int32_t n, bool turned,
                                           double width) const {
    // The cell is looked up by the member side, which must already name the side being marked.
    const double* c = cellRect[side];
    const double X1 = c[0], Y1 = c[1], X2 = c[2], Y2 = c[3];
    const double Wc = X2 - X1, Hc = Y2 - Y1;
    const double gL = cellGaps[0], gR = cellGaps[1], gB = cellGaps[2], gT = cellGaps[3];
    const double h = width / 2;
    const double dR = collatingMarginSwitch ? gridRect[2] - X2 : 0;
    const double dB = collatingMarginSwitch ? Y1 - gridRect[1] : 0;
    const double dT = collatingMarginSwitch ? gridRect[3] - Y2 : 0;
    const double kap = creepY - creepX;
    const double sq = alternateHorizontal ? 0 : 1; // [ ] terms
    const double br = alternateVertical ? 1 : 0;   // { } terms
    const bool belowSecond = firstMarker[1] < secondMarker[1];
    double tx = 0, ty = 0;
    // The offset depends on the pair of old and new kind. Equal kinds do not get here, because the
    // caller turns n = F into -1, so the default stands for kind 3 turned to 2.
    switch (F * 4 + n) {
    case 0 * 4 + 1:
        tx = X1 + Hc + sq * (h - dR) + kap;
        ty = X1 + sq * (gB - gL) + kap;
        break;
    case 0 * 4 + 2:
        tx = X2 + sq * (gL - gR) + kap;
        ty = Y1 + sq * (h - dT) + kap;
        break;
    case 0 * 4 + 3:
        tx = X2 - Hc - dT;
        ty = X1 + Hc + dT + gL - gT + br * (gT - gB);
        break;
    case 1 * 4 + 0: {
        const double e = row == gridY - 1 ? h - dT : (gB - gT + gL - gR) / 2;
        tx = X1 + gL - gB - dB + kap;
        ty = X1 + Hc + dB + e + kap;
        break;
    }
    case 1 * 4 + 2:
        tx = X1 + Wc + gB - gR + kap;
        ty = h - dT - X1 + kap;
        break;
    case 1 * 4 + 3:
        tx = alternateHorizontal ? X1 + X2 - (h - dR) + kap : X1 + X2 + (h - dR) + kap;
        ty = Y2 + gB - gT + kap;
        break;
    case 2 * 4 + 0:
        tx = X1 + Wc + sq * (gL - gR) + kap;
        ty = X1 + Hc + sq * (h - dT) + kap;
        break;
    case 2 * 4 + 1: {
        const double u = belowSecond ? X2 - Hc : X2 - Y1;
        const double v = belowSecond ? X1 + Wc : X2 + Y1;
        tx = u - (h - dR + dT);
        ty = v + dT + gB - gR + br * (gT - gB);
        break;
    }
    case 2 * 4 + 3:
        tx = X1 + Hc + sq * (h - dR) + kap;
        ty = Y1 - Wc + sq * (gR - gT) + kap;
        break;
    case 3 * 4 + 0:
        tx = X1 + Y2 + gL - gT + kap;
        ty = Y1 - X1 + h - dT + kap;
        break;
    case 3 * 4 + 1: {
        const double hh = turned ? 0 : h;
        tx = alternateHorizontal ? X1 + X2 - (hh - dR) + kap : X1 + X2 + (h - dR) + kap;
        ty = Y1 + Y2 + gB - gT + kap;
        break;
    }
    default: // 3, 2
        tx = X2 - Y2 + gT - gR + kap;
        ty = X1 + Y2 - h + dT + kap;
        break;
    }
    // Quarter turns counterclockwise, brought into 0 to 3: from kind 3 to 0 the difference is -3,
    // which gives 1. A half turn sends x to tx - x, so with tx = 200 a point at 30 lands at 170.
    const int32_t quarter = ((n - F) % 4 + 4) % 4;
    double turn[6] = {1, 0, 0, 1, tx, ty};
    if (quarter == 1) {
        turn[0] = 0, turn[1] = 1, turn[2] = -1, turn[3] = 0;
    } else if (quarter == 2) {
        turn[0] = -1, turn[1] = 0, turn[2] = 0, turn[3] = -1;
    } else if (quarter == 3) {
        turn[0] = 0, turn[1] = -1, turn[2] = 1, turn[3] = 0;
    }
    _concat(mark.ctm, turn);
    _transRect(mark.rect, turn, RectOrder::Normalised);
}

} // namespace RIRI
