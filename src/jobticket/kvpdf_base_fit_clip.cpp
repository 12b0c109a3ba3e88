// Fitting the layout to a page size (adjust_Layout2PageSize) and clipping it to a clip area
// (clip_Layout).
#include "jobticket/kvpdf_base.h"

#include <algorithm>

#include "infra/dbg_client.h"
#include "jobticket/kvjdf_utils.h"
#include "jobticket/kvpdf_geometry.h"
#include "jobticket/kvpdf_layout_support.h"

using namespace JDF;
using namespace kvlayout;

namespace {

// The content area of a surface: the union of its ContentObjects' own clip boxes widening u;
// false (u unchanged) when it has none.
bool widenByContent(const JDFSurface& surface, double u[4], bool& started) {
    // none starts true on each call and tells whether this surface had a readable clip box, while
    // started only ever goes from false to true, so it sums up all the calls made with the same
    // variable.
    bool none = true;
    for (const KElement& o : surface.GetChildElements("ContentObject")) {
        double c[4];
        if (readRect(o, "ClipBox", c))
            uniteRect(u, c, none);
    }
    started = started || !none;
    return !none;
}

// A surface without a "Side" attribute counts as neither, so both methods below leave its placed
// objects alone.
bool isFrontOrBack(const JDFSurface& s) {
    if (!s.HasAttribute("Side"))
        return false;
    const WString side = s.GetAttribute("Side");
    return side == "Front" || side == "Back";
}

} // namespace

// Works in two passes over each sheet: the first collects one Plan per surface without writing
// anything, the second builds a matrix from each Plan and applies it. False comes back only for an
// unusable page size; a missing document or layout counts as nothing to do.
bool KvPDF_Base::adjust_Layout2PageSize(const LayoutModificationParams& params) {
    constexpr const char* kName = "KvPDF_Base::adjust_Layout2PageSize";
    DBG_TRACE_SCOPE(kName);
    const double PX = params.pageSizeX, PY = params.pageSizeY;
    // Written as a negated comparison so that NaN is refused as well as zero and negative sizes;
    // PX <= 0 would let NaN through into the matrices.
    if (!(PX > 0) || !(PY > 0))
        return false;
    if (!jdfDoc || layout.isNull())
        return true;
    const bool saveMarks = notAutoImposer(*jdfDoc);
    for (const SurfaceVisit& visit : layoutSheets(layout)) {
        const JDFSheet& sheet = visit.sheet;
        // The areas of the sheet's surfaces, decided before anything changes: a sheet with an
        // area without size cannot be scaled and is left as it is.
        struct Plan {
            // A is the area in the coordinates before fitting; ox and oy are the point of it that
            // the matrix takes to the aligned position.
            double A[4];
            double ox, oy;
        };
        std::vector<Plan> plans;
        double U[4] = {0, 0, 0, 0};
        double ox = 0, oy = 0;
        // One surface without a usable area holds back the whole sheet, so front and back are
        // never fitted differently.
        bool fittable = true;
        for (const JDFSurface& S : visit.surfaces) {
            Plan p{{0, 0, 0, 0}, 0, 0};
            readInheritedRect(S, "SurfaceContentsBox", p.A);
            // Source 4 takes the area from the content clip boxes and source 5 from the sheet's
            // media. Any other value keeps the contents box and leaves the origin at 0,0.
            if (params.clipAreaSource == 4) {
                bool started = false;
                widenByContent(S, U, started);
                std::copy(U, U + 4, p.A);
                ox = U[0];
                oy = U[1];
            } else if (params.clipAreaSource == 5) {
                double mw = 0, mh = 0, x0 = 0, y0 = 0;
                getSheetMediaSizeAndOffset(sheet, mw, mh, x0, y0, params, SheetMedia::AsLaidOut);
                p.A[0] = x0;
                p.A[1] = y0;
                p.A[2] = x0 + mw;
                p.A[3] = y0 + mh;
                ox = x0;
                oy = y0;
            }
            p.ox = ox;
            p.oy = oy;
            // This check protects the divisions PX / aw and PY / ah below. Centring does not
            // scale, so there an area without size does no harm.
            if (!params.pageSizeDoCenter && !(p.A[2] - p.A[0] > 0 && p.A[3] - p.A[1] > 0))
                fittable = false;
            plans.push_back(p);
        }
        if (!fittable) {
            DBG_TRACE(DBG::LEVEL_WARNING, kName,
                      "Sheet '" << sheet.GetInheritedAttribute("SheetName")
                                << "' has an area without size; it is not fitted to the page size");
            continue;
        }
        for (std::size_t k = 0; k < visit.surfaces.size(); ++k) {
            const JDFSurface& S = visit.surfaces[k];
            const Plan& p = plans[k];
            const double aw = p.A[2] - p.A[0], ah = p.A[3] - p.A[1];
            double sx = 1, sy = 1;
            if (!params.pageSizeDoCenter) {
                // For a page of 600 x 800 and an area of 1200 x 1000 the factors are 0.5 and 0.8.
                // Proportional fitting takes 0.5 for both, which leaves fy = 800 - 500 = 300 free
                // in height, and "Middle" moves the area up by 150.
                sx = PX / aw;
                sy = PY / ah;
                if (params.pageSizeProportional)
                    sx = sy = std::min(sx, sy);
            }
            // A surface with any other side, or none, gets the back offsets.
            const bool front = S.GetAttribute("Side") == "Front";
            const double dx = front ? params.offsetFrontX : params.offsetBackX;
            const double dy = front ? params.offsetFrontY : params.offsetBackY;
            // The free space is negative when an unscaled area is larger than the page: 700 on 600
            // gives -100, and "Center" then lets 50 stick out on either side.
            const double fx = PX - sx * aw, fy = PY - sy * ah;
            const std::wstring& ax = params.adjustmentX;
            const std::wstring& ay = params.adjustmentY;
            // Words other than the ones tested give 0, which is left and bottom alignment.
            const double alignX = ax == L"Center" ? fx * 0.5 : ax == L"Right" ? fx : 0;
            const double alignY = ay == L"Middle" ? fy * 0.5 : ay == L"Top" ? fy : 0;
            // Takes the point (ox, oy) to the aligned position plus the offset. With sx 0.5, ox
            // 100, alignX 20 and no offset the fifth entry is -30, and x = 100 lands on 50 - 30 =
            // 20.
            const double M[6] = {sx, 0, 0, sy, alignX + dx - sx * p.ox, alignY + dy - sy * p.oy};
            double A2[4];
            std::copy(p.A, p.A + 4, A2);
            _transRect(A2, M, RectOrder::AsMapped);
            // The mapped area is held to the page's size measured from its own lower left corner,
            // not to the page's edges, so offsets and alignment do not shorten it.
            A2[2] = std::min(A2[2], A2[0] + PX);
            A2[3] = std::min(A2[3], A2[1] + PY);
            if (isFrontOrBack(S)) {
                for (KElement o : S.GetPlacedObjects())
                    movePlacedObject(o, sheet, M, saveMarks, A2);
            }
            mapRect(S, "KVX:CMMBox", M, RectOrder::AsMapped, A2);
            const double page[4] = {0, 0, PX, PY};
            if (S.HasAttribute("SurfaceContentsBox"))
                writeRect(S, "SurfaceContentsBox", page);
        }
        // Surfaces without a box of their own inherit this one, but their Plans were filled before
        // the change, so writing it now cannot disturb them.
        if (sheet.HasAttribute("SurfaceContentsBox")) {
            const double page[4] = {0, 0, PX, PY};
            writeRect(sheet, "SurfaceContentsBox", page);
        }
    }
    return true;
}

// Finds the clip rectangle K for each front or back surface, cuts the objects and the CMM box to
// it and reduces the contents boxes. params is not const because source 5 hands its rectangle back
// in clipRect, where the last surface handled wins.
bool KvPDF_Base::clip_Layout(LayoutModificationParams& params, const double area[4]) {
    constexpr const char* kName = "KvPDF_Base::clip_Layout";
    DBG_TRACE_SCOPE(kName);
    if (!jdfDoc || layout.isNull())
        return true;
    const bool saveMarks = notAutoImposer(*jdfDoc);
    KElement clipping;
    if (!layoutPreparationParams.isNull())
        clipping = KvJDF_Leaf(layoutPreparationParams).GetElement("KVX:Clipping");
    // Margins of "KVX:Clipping" narrow the area, which then stays inside the contents box.
    auto marginsAndLimit = [&](double X[4], const double R[4]) {
        // Without a clipping element the rectangle stays as it is: neither the margins nor the
        // limit apply.
        if (clipping.isNull())
            return;
        X[0] += clipping.GetRealAttribute("KVX:LeftMargin");
        X[1] += clipping.GetRealAttribute("KVX:BottomMargin");
        X[2] -= clipping.GetRealAttribute("KVX:RightMargin");
        X[3] -= clipping.GetRealAttribute("KVX:TopMargin");
        // The limit comes after the margins so that a negative margin cannot widen the area past
        // the contents box. A left edge of 0 with margin 10 becomes 10, and then 20 if the box
        // starts at 20.
        X[0] = std::max(X[0], R[0]);
        X[1] = std::max(X[1], R[1]);
        X[2] = std::min(X[2], R[2]);
        X[3] = std::min(X[3], R[3]);
    };
    // For sources other than 3, 4 and 5 nothing refills K, so the caller's area serves all sheets
    // and a narrowing by sizePolicy 3 carries over to the surfaces that follow.
    double K[4];
    std::copy(area, area + 4, K);
    const int source = params.clipAreaSource;
    for (const SurfaceVisit& visit : layoutSheets(layout)) {
        const JDFSheet& sheet = visit.sheet;
        double mw = 0, mh = 0, x0 = 0, y0 = 0;
        getSheetMediaSizeAndOffset(sheet, mw, mh, x0, y0, params, SheetMedia::AsLaidOut);
        double U[4] = {0, 0, 0, 0};
        bool haveContent = false;
        double R[4] = {0, 0, 0, 0};
        bool wroteBox = false;
        double lastBox[4] = {0, 0, 0, 0};
        for (const JDFSurface& S : visit.surfaces) {
            // Surfaces that are neither front nor back are not clipped.
            if (!isFrontOrBack(S))
                continue;
            R[0] = R[1] = R[2] = R[3] = 0;
            readInheritedRect(S, "SurfaceContentsBox", R);
            if (source == 5) {
                // K is filled from the media again for every surface; otherwise the margins would
                // be taken off a second time on the back.
                K[0] = x0;
                K[1] = y0;
                K[2] = x0 + mw;
                K[3] = y0 + mh;
                marginsAndLimit(K, R);
                std::copy(K, K + 4, params.clipRect);
            } else if (source == 3) {
                std::copy(R, R + 4, K);
            } else if (source == 4) {
                widenByContent(S, U, haveContent);
                if (!haveContent) {
                    // No content area yet: nothing on this surface is cut away.
                    DBG_TRACE(DBG::LEVEL_WARNING, kName,
                              "A surface of sheet '" << sheet.GetInheritedAttribute("SheetName")
                                                     << "' has no content clip box; it is not "
                                                        "clipped");
                    continue;
                }
                marginsAndLimit(U, R);
                std::copy(U, U + 4, K);
            }
            // Cuts K to the media size equally from both sides: selection 6 in width, 7 in height,
            // 8 in both. With K from 0 to 1100 and a media width of 1000, d is 50 and K runs from
            // 50 to 1050.
            if (params.sizePolicy == 3) {
                const double kw = K[2] - K[0], kh = K[3] - K[1];
                const double MX = params.media.dimensionX, MY = params.media.dimensionY;
                const int sel = params.clipOffsetSelection;
                if (kw > MX || kh > MY) {
                    if ((sel == 6 || sel == 8) && kw > MX) {
                        const double d = (kw - MX) * 0.5;
                        K[0] += d;
                        K[2] -= d;
                    }
                    if ((sel == 7 || sel == 8) && kh > MY) {
                        const double d = (kh - MY) * 0.5;
                        K[1] += d;
                        K[3] -= d;
                    }
                }
            }
            // Source 4 moves the lower left corner of U to 0,0. U is taken rather than K, so a cut
            // made by sizePolicy 3 does not change the shift.
            double N[6] = {1, 0, 0, 1, 0, 0};
            if (source == 4) {
                N[4] = -U[0];
                N[5] = -U[1];
            }
            for (KElement o : S.GetPlacedObjects()) {
                double c[4];
                if (readRect(o, "ClipBox", c)) {
                    // The mark's values must be saved before writeRect and writeMatrix replace
                    // them.
                    if (saveMarks && isMarkObject(o))
                        saveMarkClip(sheet, o, c);
                    // K is in the coordinates before the shift, so the cut has to come first. A
                    // box from 50 to 300, with K from 100 to 250 and U starting at 100, becomes
                    // 100 to 250 and then 0 to 150.
                    intersectRect(c, c, K);
                    _transRect(c, N, RectOrder::AsMapped);
                    writeRect(o, "ClipBox", c);
                }
                double t[6];
                if (readMatrix(o, "CTM", t)) {
                    if (saveMarks && isMarkObject(o))
                        saveMarkCTM(o, t);
                    concatCTM(t, N);
                    writeMatrix(o, "CTM", t);
                }
            }
            double cmm[4];
            if (readRect(S, "KVX:CMMBox", cmm)) {
                intersectRect(cmm, cmm, K);
                writeRect(S, "KVX:CMMBox", cmm);
            }
            if (source == 4 || source == 5) {
                const double* a = source == 4 ? U : K;
                // The differences are capped at 0, so the contents box can shrink but not grow: an
                // area 800 wide in a box 1000 wide gives -200.
                const double dW = std::min(0.0, (a[2] - a[0]) - (R[2] - R[0]));
                const double dH = std::min(0.0, (a[3] - a[1]) - (R[3] - R[1]));
                double B[4];
                if (readRect(S, "SurfaceContentsBox", B)) {
                    B[2] += dW;
                    B[3] += dH;
                    writeRect(S, "SurfaceContentsBox", B);
                    writeRect(sheet, "SurfaceContentsBox", B);
                    std::copy(B, B + 4, lastBox);
                    wroteBox = true;
                }
            }
        }
        if (source == 4) {
            // When no surface had a contents box of its own to rewrite, the box read for the last
            // surface gives the size. With neither a rewritten box nor content the media stays
            // untouched.
            const double* box = wroteBox ? lastBox : R;
            if (wroteBox || haveContent)
                setSheetMediaDimension(sheet, box[2] - box[0], box[3] - box[1],
                                       MediaKind::NonPaper);
        }
    }
    return true;
}
