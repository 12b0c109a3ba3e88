// Fitting a signature's pages, with their master page's extra space, into an area of the
// sheet: its margins, its centring offset in a step-and-repeat cell and the largest
// step-and-repeat grid that still holds it.
#include <algorithm>
#include <cmath>
#include <utility>

#include "imposition/impo_util.h"
#include "infra/dbg_client.h"

namespace {

// Grids and step counts divide the area; a value below 1 or beyond what any sheet holds makes
// the parameters invalid rather than a division by zero or an endless count.
void marginsCheckCount(int32_t n, const char* function) {
    if (n < 1)
        RIRI::throwEngineError(RIRI::kInvalidTicketParameters, function, __LINE__);
}

bool marginsFinite(const double* v, int n) {
    for (int i = 0; i < n; ++i)
        if (!std::isfinite(v[i]))
            return false;
    return true;
}

} // namespace

void _IECalculateSignatureMargins(const ImpoSchemaPart& schema,
                                  std::vector<ImpoMasterPage>& masters,
                                  const std::wstring& marginMode, const double area[4], int32_t Nx,
                                  int32_t Ny, double extra[4], double pageWidth, double pageHeight,
                                  double& marginL, double& marginB, double& marginR,
                                  double& marginT, FreeSpace freeSpace, NegativeMargins negative,
                                  int32_t rotation, int32_t columns, int32_t rows, TurnedAxes axes,
                                  CustomMargins custom) {
    constexpr const char* kName = "_IECalculateSignatureMargins";
    DBG_TRACE_SCOPE(kName);
    const bool distribute = freeSpace == FreeSpace::Distributed;
    const bool allowNegative = negative == NegativeMargins::Allowed;
    const bool exchange = axes == TurnedAxes::Exchanged;
    const bool copyMargins = custom == CustomMargins::Copied;
    double L = extra[0], R = extra[1], B = extra[2], T = extra[3];
    double x1 = area[0], y1 = area[1], x2 = area[2], y2 = area[3];
    if (schema.gripperMode == 1 || schema.gripperMode == 2) {
        if (schema.rotation == 1 || schema.rotation == 3)
            y2 -= schema.gripperMargin;
        else
            x2 -= schema.gripperMargin;
    }
    ImpoMasterPage& p = RIRI::impoAt(masters, schema.currentMasterPage);
    double w = p.size[0], h = p.size[1];
    double pe[4];
    masterPageExtraSpace(p, pe); // left, right, bottom, top
    if (rotation == 1 || rotation == 3) {
        L = pe[2], R = pe[3], B = pe[1], T = pe[0];
    } else if (rotation == 2) {
        L = pe[1], R = pe[0], B = pe[3], T = pe[2];
    } else {
        L = pe[0], R = pe[1], B = pe[2], T = pe[3];
    }
    if (!_IEHasHomogeneousMasterPageSizes(schema, masters)) {
        double avg[6];
        IEMasterPagesAverageSizeAndExtraSpace(schema, masters, avg);
        w = avg[0], h = avg[1], L = avg[2], R = avg[3], B = avg[4], T = avg[5];
    }
    const bool s1 = p.swapLeftRightForEvenPages != 0 && Nx != 1;
    const bool s2 = p.swapTopBottomForEvenPages != 0 && Ny != 1;
    const bool turned = rotation == 1 || rotation == 3;
    if (distribute && allowNegative) {
        R = 0;
        T = 0;
        if (!s1)
            (turned ? B : L) = 0;
        if (!s2)
            (turned ? L : B) = 0;
    }
    if (!(w > 0) || !(h > 0)) {
        DBG_TRACE(DBG::LEVEL_INFO, kName,
                  "Master Page Size is not (yet) defined. Cannot calculate Signature margins...");
        return;
    }
    marginsCheckCount(Nx, kName);
    marginsCheckCount(Ny, kName);
    if (turned && exchange) {
        w = pageHeight;
        h = pageWidth;
        std::swap(L, R);
        std::swap(B, T);
        std::swap(Nx, Ny);
    }
    if (marginMode == L"center") {
        DBG_TRACE(DBG::LEVEL_TEST, kName,
                  "(Obsolete) SiMargins [L B R T] from JT for 'center' mode = ["
                      << marginL << " " << marginB << " " << marginR << " " << marginT << "]");
        marginL = ((x2 - x1) - (L + w + R) * Nx) / 2;
        marginB = ((y2 - y1) - (T + h + B) * Ny) / 2;
        if (!allowNegative) {
            marginL = std::max(marginL, 0.0);
            marginB = std::max(marginB, 0.0);
        } else if (distribute) {
            if (marginL > 0) {
                R = 2 * marginL / Nx;
                marginL = 0;
            }
            if (marginB > 0) {
                (s2 ? T : B) = 2 * marginB / Ny;
                marginB = 0;
            }
        }
        marginR = marginL;
        marginT = marginB;
        DBG_TRACE(DBG::LEVEL_TEST, kName,
                  "Recalculated SiMargins [L B R T] for 'center' mode = ["
                      << marginL << " " << marginB << " " << marginR << " " << marginT << "]");
    } else {
        DBG_TRACE(DBG::LEVEL_TEST, kName,
                  "(Obsolete)  SiMargins [R T] from JT for 'custom' mode = [" << marginR << " "
                                                                              << marginT << "]");
        marginR = (x2 - x1) - (L + w + R) * Nx - marginL;
        marginT = (y2 - y1) - (B + h + T) * Ny - marginB;
        if (!allowNegative) {
            marginR = std::max(marginR, 0.0);
            marginT = std::max(marginT, 0.0);
            if (copyMargins) {
                marginR = marginL;
                marginT = marginB;
            }
        } else if (distribute) {
            marginsCheckCount(columns, kName);
            marginsCheckCount(rows, kName);
            const double c = columns, r = rows;
            R = marginL / c * (c - 1) + marginR / Nx - (c - 1) * (Nx - 1) * marginL / (c * Nx);
            (s2 ? T : B) =
                marginB / r * (r - 1) + marginT / Ny - (r - 1) * (Ny - 1) * marginB / (Ny * r);
            marginR = marginL;
            marginT = marginB;
        } else if (copyMargins) {
            marginR = marginL;
            marginT = marginB;
        }
        DBG_TRACE(DBG::LEVEL_TEST, kName,
                  "Recalculated SiMargins [R T] for 'custom' mode = [" << marginR << " " << marginT
                                                                       << "]");
    }
    if (distribute && allowNegative) {
        double written[4]; // left, right, bottom, top
        written[0] = s1 ? L : R / 2;
        written[1] = s1 ? R : R / 2;
        written[2] = s2 ? B : B / 2;
        written[3] = s2 ? T : B / 2;
        double back[4];
        if (turned) {
            back[0] = written[2], back[1] = written[3], back[2] = written[1], back[3] = written[0];
        } else if (rotation == 2) {
            back[0] = written[1], back[1] = written[0], back[2] = written[3], back[3] = written[2];
        } else {
            std::copy(written, written + 4, back);
        }
        setMasterPageExtraSpace(p, back);
    }
    extra[0] = L;
    extra[1] = R;
    extra[2] = B;
    extra[3] = T;
}

void _IECalculateCustomOffsetValues(const ImpoSchemaPart& schema,
                                    std::vector<ImpoMasterPage>& masters,
                                    const std::wstring& marginMode, const double area[4],
                                    int32_t Nx, int32_t Ny, int32_t columns, int32_t rows,
                                    FreeSpace freeSpace, int32_t rotation, double& offsetLeft,
                                    double& offsetBottom) {
    constexpr const char* kName = "_IECalculateCustomOffsetValues";
    const bool distribute = freeSpace == FreeSpace::Distributed;
    DBG_TRACE_SCOPE(kName);
    if (marginMode != L"center")
        return;
    const ImpoMasterPage& p = RIRI::impoAt(masters, schema.currentMasterPage);
    double w = p.size[0], h = p.size[1];
    double extra[4];
    masterPageExtraSpace(p, extra);
    if (!_IEHasHomogeneousMasterPageSizes(schema, masters)) {
        double avg[6];
        IEMasterPagesAverageSizeAndExtraSpace(schema, masters, avg);
        w = avg[0], h = avg[1];
    }
    if (!(w > 0) || !(h > 0)) {
        DBG_TRACE(DBG::LEVEL_WARNING, kName,
                  "Master Page Size is not (yet) defined. Cannot calculate Offset values...");
        offsetLeft = offsetBottom = 0;
        return;
    }
    marginsCheckCount(columns, kName);
    marginsCheckCount(rows, kName);
    const double cell[4] = {area[0], area[1], (area[2] - area[0]) / columns,
                            (area[3] - area[1]) / rows};
    double mL = 0, mB = 0, mR = 0, mT = 0;
    _IECalculateSignatureMargins(schema, masters, L"center", cell, Nx, Ny, extra, w, h, mL, mB, mR,
                                 mT, freeSpace, NegativeMargins::Allowed, rotation, columns, rows,
                                 TurnedAxes::Exchanged, CustomMargins::Computed);
    offsetLeft = distribute ? 0 : mL;
    offsetBottom = distribute ? 0 : mB;
    DBG_TRACE(DBG::LEVEL_VERBOSE, kName,
              "Offset Left = " << offsetLeft << ", Bottom = " << offsetBottom);
}

namespace {

// The editor's spread: halved for back on front (its height with work and tumble).
void marginsEditorSpread(const ImpoLayoutParams& L, double area[4]) {
    std::copy(L.spreadBox, L.spreadBox + 4, area);
    if (L.backOnFront) {
        if (L.spreadAxis)
            area[3] = area[1] + (area[3] - area[1]) / 2;
        else
            area[2] = area[0] + (area[2] - area[0]) / 2;
    }
}

// The trim size the editor's wrappers check: the current master page's, or the job ticket's
// target trim size without master pages.
void marginsEditorTrimSize(const ImpoLayoutParams& L, double size[2]) {
    if (L.vMasterPages.empty()) {
        size[0] = L.pdfTrimSize[0];
        size[1] = L.pdfTrimSize[1];
        return;
    }
    const ImpoMasterPage& p = RIRI::impoAt(L.vMasterPages, L.FoldingSchema.spareInt);
    size[0] = p.size[0];
    size[1] = p.size[1];
}

} // namespace

void _CalculateCustomOffsetValues(ImpoDataRec& params, double& offsetLeft, double& offsetBottom) {
    DBG_TRACE_SCOPE("_CalculateCustomOffsetValues");
    ImpoLayoutParams& L = params.PrintLayout;
    if (L.signatureMarginMode != L"center")
        return;
    if (L.FoldingSchema.autoGaps) {
        offsetLeft = offsetBottom = 0;
        return;
    }
    double area[4];
    marginsEditorSpread(L, area);
    int32_t Nx = 1, Ny = 1;
    signaturePageGrid(L, Nx, Ny);
    _IECalculateCustomOffsetValues(schemaPartOf(L), L.vMasterPages, L.signatureMarginMode, area, Nx,
                                   Ny, L.stepDocsX, L.stepDocsY, FreeSpace::Kept,
                                   L.FoldingSchema.rotate, offsetLeft, offsetBottom);
    offsetLeft = offsetLeft * L.stepDocsX - L.stepDocsGutter[0] * 0.5 * (L.stepDocsX - 1);
    offsetBottom = offsetBottom * L.stepDocsY - L.stepDocsGutter[1] * 0.5 * (L.stepDocsY - 1);
}

void _IECalculateAutoRepeatMaxGrid(const ImpoSchemaPart& schema,
                                   std::vector<ImpoMasterPage>& masters,
                                   const std::wstring& marginMode, const double spreadBox[4],
                                   const double trimSize[2], const ImpoStepPart& step,
                                   int32_t rotation, int32_t Nx, int32_t Ny, FreeSpace freeSpace,
                                   double marginLeft, double marginBottom, int32_t& columns,
                                   int32_t& rows) {
    constexpr const char* kName = "_IECalculateAutoRepeatMaxGrid";
    DBG_TRACE_SCOPE(kName);
    const bool distribute = freeSpace == FreeSpace::Distributed;
    const bool center = marginMode == L"center";
    double x1 = spreadBox[0], y1 = spreadBox[1], x2 = spreadBox[2], y2 = spreadBox[3];
    if (!center) {
        x2 -= marginLeft;
        y2 -= marginBottom;
    }
    double mL = center ? step.gapX : marginLeft;
    double mB = center ? step.gapY : marginBottom;
    double w = trimSize[0], h = trimSize[1];
    double extra[4] = {0, 0, 0, 0};
    if (!masters.empty()) {
        const ImpoMasterPage& p = RIRI::impoAt(masters, schema.currentMasterPage);
        w = p.size[0];
        h = p.size[1];
        masterPageExtraSpace(p, extra);
    }
    if (!(w > 0) || !(h > 0)) {
        DBG_TRACE(DBG::LEVEL_WARNING, kName,
                  "Master Page Size is not (yet) defined. Cannot calculate AutoRepeat Max. Grid "
                  "values...");
        columns = rows = 1;
        return;
    }
    // A negative gap would let ever more cells pass; it counts as none.
    const double gapX = std::max(step.gapX, 0.0), gapY = std::max(step.gapY, 0.0);
    const double box[4] = {x1, y1, x2, y2};
    if (!marginsFinite(box, 4) || !marginsFinite(&mL, 1) || !marginsFinite(&mB, 1) ||
        !std::isfinite(gapX) || !std::isfinite(gapY) || !std::isfinite(w) || !std::isfinite(h))
        RIRI::throwEngineError(RIRI::kInvalidTicketParameters, kName, __LINE__);
    // No cell narrower (lower) than the smaller page side holds a signature, so the count
    // ends there at the latest.
    const double side = std::min(w, h);
    const int64_t maxC = static_cast<int64_t>(std::max(0.0, std::floor((x2 - x1) / side))) + 1;
    const int64_t maxR = static_cast<int64_t>(std::max(0.0, std::floor((y2 - y1) / side))) + 1;
    int32_t c = 1, r = 1;
    bool horizontal = !distribute || extra[1] >= 0;
    bool vertical = !distribute || extra[2] >= 0;
    while (horizontal || vertical) {
        double cw = (x2 - x1) / c - double(c - 1) / c * gapX;
        double ch = (y2 - y1) / r - double(r - 1) / r * gapY;
        if (!center && !distribute) {
            cw += mL;
            ch += mB;
        }
        const double cell[4] = {0, 0, cw, ch};
        double e[4] = {extra[0], extra[1], extra[2], extra[3]};
        double ml = mL, mb = mB, mr = 0, mt = 0;
        _IECalculateSignatureMargins(schema, masters, marginMode, cell, Nx, Ny, e, w, h, ml, mb, mr,
                                     mt, freeSpace, NegativeMargins::Allowed, rotation, c, r,
                                     TurnedAxes::Exchanged, CustomMargins::Computed);
        horizontal = c <= maxC && (distribute ? e[1] > 0 : mr >= 0);
        vertical = r <= maxR && (distribute ? e[2] > 0 : mt >= 0);
        if (horizontal)
            ++c;
        if (vertical)
            ++r;
    }
    columns = c - 1;
    if (step.gridNx > 0 && step.gridNx < columns)
        columns = step.gridNx;
    rows = r - 1;
    if (step.gridNy > 0 && step.gridNy < rows)
        rows = step.gridNy;
    columns = std::max(columns, 1);
    rows = std::max(rows, 1);
}

void _CalculateAutoRepeatMaxGrid(ImpoDataRec& params, int32_t& columns, int32_t& rows) {
    DBG_TRACE_SCOPE("_CalculateAutoRepeatMaxGrid");
    ImpoLayoutParams& L = params.PrintLayout;
    double trim[2], area[4];
    marginsEditorTrimSize(L, trim);
    marginsEditorSpread(L, area);
    int32_t Nx = 1, Ny = 1;
    signaturePageGrid(L, Nx, Ny);
    ImpoStepPart step;
    step.gapX = L.stepDocsGutter[0];
    step.gapY = L.stepDocsGutter[1];
    step.gridNx = L.customNumberUp[0];
    step.gridNy = L.customNumberUp[1];
    _IECalculateAutoRepeatMaxGrid(schemaPartOf(L), L.vMasterPages, L.signatureMarginMode, area,
                                  trim, step, L.FoldingSchema.rotate, Nx, Ny, FreeSpace::Kept,
                                  L.signatureMargin[0], L.signatureMargin[1], columns, rows);
}
