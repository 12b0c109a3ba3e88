// Shifting the layout: growing the surface contents boxes with the content moved per side
// (shiftAndResizeSCB_Layout) and the image shift with centring and side handling
// (shiftAndHandleSides_Layout).
#include "jobticket/kvpdf_base.h"

#include <algorithm>
#include <cmath>

#include "infra/dbg_client.h"
#include "jobticket/kvpdf_geometry.h"
#include "jobticket/kvpdf_layout_support.h"

using namespace JDF;
using namespace kvlayout;

// Grows the contents boxes and media of the sheets by dx and dy while the placed objects move by
// the side's matrix. For a sheet, its surfaces come first, then its own contents box, then its
// media. The matrices are in and out: under size policy 3 a sheet larger than the target media can
// replace their translation. Without a document or layout nothing is touched and the result is
// still true.
bool KvPDF_Base::shiftAndResizeSCB_Layout(double frontMatrix[6], double backMatrix[6], double dx,
                                          double dy, const LayoutModificationParams& params) {
    constexpr const char* kName = "KvPDF_Base::shiftAndResizeSCB_Layout";
    DBG_TRACE_SCOPE(kName);
    if (!jdfDoc || layout.isNull())
        return true;
    const bool saveMarks = notAutoImposer(*jdfDoc);
    const double mdx = params.media.dimensionX, mdy = params.media.dimensionY;
    // The caller's matrices are saved before the loop because their translation is overwritten
    // inside it. Reading them afresh for the next sheet would carry one sheet's replaced
    // translation into another.
    double callerFront[6], callerBack[6];
    std::copy(frontMatrix, frontMatrix + 6, callerFront);
    std::copy(backMatrix, backMatrix + 6, callerBack);
    for (const SurfaceVisit& visit : layoutSheets(layout)) {
        const JDFSheet& sheet = visit.sheet;
        // Amounts and matrices replaced for a sheet that is too large apply to that sheet only;
        // the caller's matrices get the last replaced translation.
        double sdx = dx, sdy = dy;
        // A contents box grows by the amounts at its upper corner.
        const auto grow = [&sdx, &sdy](double r[4]) {
            // The amounts are captured by reference, so a replacement made further down, after
            // this lambda is defined, still takes effect. With sdx 20 and sdy 10 a box 0 0 595 842
            // becomes 0 0 615 852; the lower corner stays.
            r[2] += sdx;
            r[3] += sdy;
        };
        double front[6], back[6];
        std::copy(callerFront, callerFront + 6, front);
        std::copy(callerBack, callerBack + 6, back);
        double mw = 0, mh = 0, ox = 0, oy = 0;
        getSheetMediaSizeAndOffset(sheet, mw, mh, ox, oy, params, SheetMedia::AsLaidOut);
        // The extent compared with the target is the media size, unless the clip area source is 0:
        // then it is the sheet's own contents box if that can be read, and the media offsets count
        // as zero.
        double w = mw, h = mh;
        if (params.clipAreaSource == 0) {
            ox = oy = 0;
            double box[4];
            if (readRect(sheet, "SurfaceContentsBox", box)) {
                w = box[2] - box[0];
                h = box[3] - box[1];
            }
        }
        // One side that is too large is enough to adjust both axes. For a 700 x 750 sheet, a 600 x
        // 800 target and a maximum dimension of 1000, sdx becomes -100 and sdy +50, so the box
        // ends at the target size on both axes. An axis whose target reaches the maximum keeps the
        // caller's amount.
        if (params.sizePolicy == 3 && (w > mdx || h > mdy)) {
            const bool boundedX = params.maxMediaDimension > mdx;
            const bool boundedY = params.maxMediaDimension > mdy;
            if (boundedX)
                sdx = mdx - w;
            if (boundedY)
                sdy = mdy - h;
            // Selection 6 centres the cut in x, 7 in y and 8 in both; other values keep the
            // caller's translation. With w 700, mdx 600 and ox 0 the translation is -50, which
            // takes half of the excess from either edge. Front and back get the same value.
            const int sel = params.clipOffsetSelection;
            if ((sel == 6 || sel == 8) && boundedX)
                front[4] = back[4] = -((w - mdx) * 0.5) - ox;
            if ((sel == 7 || sel == 8) && boundedY)
                front[5] = back[5] = -((h - mdy) * 0.5) - oy;
            std::copy(front + 4, front + 6, frontMatrix + 4);
            std::copy(back + 4, back + 6, backMatrix + 4);
        }
        for (const JDFSurface& surface : visit.surfaces) {
            if (!surface.HasAttribute("Side"))
                continue;
            const WString side = surface.GetAttribute("Side");
            // A surface that is neither "Front" nor "Back" has no matrix to be moved by, so it is
            // passed over completely and its own boxes keep their values too.
            const double* M = side == "Front" ? front : side == "Back" ? back : nullptr;
            if (!M)
                continue;
            double B[4];
            // B receives the grown box as the limit for the placed objects. It is uninitialised
            // until one of the two reads succeeds, so haveBox must be tested before B is passed
            // on.
            bool haveBox = changeRect(surface, "SurfaceContentsBox", [&](double r[4]) {
                grow(r);
                std::copy(r, r + 4, B);
            });
            // This read has to happen before the sheet's own box is grown below. Otherwise the
            // inherited box would already include the amounts and would be grown a second time.
            // The result serves as a clip limit here and is not written to the surface.
            if (!haveBox && readInheritedRect(surface, "SurfaceContentsBox", B)) {
                // A surface without a box of its own is cut to its sheet's grown box.
                grow(B);
                haveBox = true;
            }
            mapRect(surface, "KVX:CMMBox", M, RectOrder::AsMapped);
            for (KElement o : surface.GetPlacedObjects())
                movePlacedObject(o, sheet, M, saveMarks, haveBox ? B : nullptr);
        }
        // The sheet's box grows after its surfaces are finished, because surfaces without a box
        // have just read its old value.
        changeRect(sheet, "SurfaceContentsBox", grow);
        // An empty target media name means that the sheet keeps its own media, enlarged by the
        // same amounts as the box: 595 x 842 with 20 and 10 becomes 615 x 852. With a named target
        // the media takes the target's dimensions instead.
        if (params.media.name.empty()) {
            mw = mh = 0;
            getSheetMediaSizeAndOffset(sheet, mw, mh, ox, oy, params, SheetMedia::AsLaidOut);
            setSheetMediaDimension(sheet, mw + sdx, mh + sdy,
                                   params.clipAreaSource == 5 ? MediaKind::Paper
                                                              : MediaKind::NonPaper);
        } else {
            setSheetMediaDimension(sheet, mdx, mdy, MediaKind::NonPaper);
            if (params.sizePolicy == 2 && params.clipAreaSource == 5) {
                LayoutModificationParams paper = params;
                mw = mh = 0;
                getSheetMediaSizeAndOffset(sheet, mw, mh, ox, oy, paper, SheetMedia::AsLaidOut);
                // A paper without a size would cause a division by zero in the scale. The 1.0 in
                // the minimum keeps a small paper from being enlarged. A 1000 x 800 paper on a 500
                // x 600 target gives min(0.5, 0.75, 1) = 0.5, hence 500 x 400.
                if (mw > 0 && mh > 0) {
                    const double s = std::min({mdx / mw, mdy / mh, 1.0});
                    setSheetMediaDimension(sheet, s * mw, s * mh, MediaKind::Paper);
                } else {
                    DBG_TRACE(DBG::LEVEL_WARNING, kName,
                              "The paper of sheet '" << sheet.GetInheritedAttribute("SheetName")
                                                     << "' has no size; its media is kept");
                }
            }
        }
    }
    return true;
}

namespace {

// The content area of a surface (x0, y0, x1, y1) from where the parameters take the clip area:
// its contents box, the sheet's media (scaled to the target media by the fit policy), or the
// union of its placed objects' clip boxes.
void surfaceContentArea(const JDFSheet& sheet, JDFSurface& surface,
                        const std::vector<KElement>& objects,
                        const LayoutModificationParams& params, double X[4]) {
    // X is filled in place, and the media case sets just its upper corner. The caller therefore
    // has to pass zeros, which also give an extent of zero when no placed object has a clip box.
    const double TX = params.media.dimensionX, TY = params.media.dimensionY;
    if (params.clipAreaSource == 0 || params.clipAreaSource == 3) {
        readInheritedRect(surface, "SurfaceContentsBox", X);
    } else if (params.clipAreaSource == 5) {
        double mw = 0, mh = 0, ox, oy;
        getSheetMediaSizeAndOffset(sheet, mw, mh, ox, oy, params, SheetMedia::SheetOnly);
        double s = 1;
        if (params.sizePolicy == 2) {
            // A side that already fits gives 1, so the media is reduced at most. The smaller
            // factor serves both axes to keep the proportions.
            const double sx = mw > TX && mw > 0 ? TX / mw : 1;
            const double sy = mh > TY && mh > 0 ? TY / mh : 1;
            s = std::min(sx, sy);
        }
        X[2] = s * mw;
        X[3] = s * mh;
    } else {
        // Marks are left out of the union so that they do not widen the area that is later
        // centred; objects without a clip box do not contribute either.
        bool none = true;
        for (const KElement& o : objects) {
            double c[4];
            if (!isMarkObject(o) && readRect(o, "ClipBox", c))
                uniteRect(X, c, none);
        }
    }
}

// The objects of a back surface given a half turn within its contents box: their clip boxes and
// matrices.
void turnSurfaceObjects(std::vector<KElement>& objects, const double box[4]) {
    // The matrix takes x to width - x and y to height - y. In a box 0 0 600 800 the clip box 100
    // 50 300 250 becomes 300 550 500 750. Since a half turn swaps the corners, the rectangle has
    // to be normalised afterwards.
    const double turn[6] = {-1, 0, 0, -1, box[2] - box[0], box[3] - box[1]};
    for (KElement o : objects) {
        mapRect(o, "ClipBox", turn, RectOrder::Normalised);
        double t[6];
        if (readMatrix(o, "CTM", t)) {
            KvPDF_Base::concatCTM(t, turn);
            writeMatrix(o, "CTM", t);
        }
    }
}

} // namespace

// Measures the content of a surface, adds a centring shift to the translation where asked, moves
// the objects and sets the new upper corners. The sheet's box and media follow from the values
// left by its last surface. The caller's matrices are not changed, so the centring stays inside
// this method.
bool KvPDF_Base::shiftAndHandleSides_Layout(const double frontMatrix[6], const double backMatrix[6],
                                            const LayoutModificationParams& params) {
    DBG_TRACE_SCOPE("KvPDF_Base::shiftAndHandleSides_Layout");
    if (!jdfDoc || layout.isNull())
        return true;
    const bool saveMarks = notAutoImposer(*jdfDoc);
    const double TX = params.media.dimensionX, TY = params.media.dimensionY;
    const bool boundedX = params.maxMediaDimension > TX;
    const bool boundedY = params.maxMediaDimension > TY;
    const bool centreX = params.imageShiftCenter == 1 || params.imageShiftCenter == 3;
    const bool centreY = params.imageShiftCenter == 2 || params.imageShiftCenter == 3;
    // The new upper coordinate of one axis from a base b, a shift t and the content extent c.
    auto dimension = [&](double b, double t, double c, double T, bool bounded, bool centre) {
        // The target T matters on a bounded axis alone. With b 595, t 20 and T 700, an unbounded
        // axis gives 615, a centred one 700, an imposed print 700 as the larger of the two, and
        // the remaining case 615. Centred content wider than T still ends at T unless the size
        // policy is 0.
        if (!bounded)
            return b + t;
        if (centre)
            return params.sizePolicy == 0 && c > T ? b + t : T;
        if (params.isImposedPrint)
            return b + t > T ? b + t : T;
        return b + t;
    };
    double E[6];
    // E outlives the surfaces and sheets. A surface without a recognised side has its boxes
    // adjusted by the matrix of the last side handled, or by the front matrix if there was none
    // yet.
    std::copy(frontMatrix, frontMatrix + 6, E);
    for (const SurfaceVisit& visit : layoutSheets(layout)) {
        const JDFSheet& sheet = visit.sheet;
        double fe = frontMatrix[4], ff = frontMatrix[5], be = backMatrix[4], bf = backMatrix[5];
        double cw = 0, ch = 0;
        for (JDFSurface surface : visit.surfaces) {
            std::vector<KElement> objects = surface.GetPlacedObjects();
            // The translations are reset for a new surface so that the centring of the previous
            // one is not added again. They are declared outside this loop because the sheet's box
            // and media need them afterwards.
            fe = frontMatrix[4];
            ff = frontMatrix[5];
            be = backMatrix[4];
            bf = backMatrix[5];
            double X[4] = {0, 0, 0, 0};
            surfaceContentArea(sheet, surface, objects, params, X);
            cw = X[2] - X[0];
            ch = X[3] - X[1];
            // Content that fills or exceeds the target is not centred. For a target of 700 and
            // content from 50 to 550, d is (700 - 500) / 2 - 50 = 50, which puts the content at
            // 100 to 600 before the caller's own shift is added.
            if (centreX && cw < TX && boundedX) {
                const double d = (TX - cw) * 0.5 - X[0];
                fe += d;
                be += d;
            }
            if (centreY && ch < TY && boundedY) {
                const double d = (TY - ch) * 0.5 - X[1];
                ff += d;
                bf += d;
            }
            bool moveObjects = false;
            if (surface.HasAttribute("Side")) {
                const WString side = surface.GetAttribute("Side");
                if (side == "Front") {
                    // The value -1 removes front surfaces, -2 removes back surfaces and -3 turns
                    // the objects of a back surface. The extent and shift of a removed surface
                    // were computed above and can still determine the sheet's size.
                    if (params.surfacesPerSheet == -1) {
                        surface.DeleteNode();
                        continue;
                    }
                    std::copy(frontMatrix, frontMatrix + 4, E);
                    E[4] = fe;
                    E[5] = ff;
                    moveObjects = true;
                } else if (side == "Back") {
                    if (params.surfacesPerSheet == -2) {
                        surface.DeleteNode();
                        continue;
                    }
                    // The half turn comes before the shift, so the translation is not turned with
                    // the content. It needs the surface's box as it was before being resized
                    // below.
                    double box[4];
                    if (params.surfacesPerSheet == -3 &&
                        readRect(surface, "SurfaceContentsBox", box))
                        turnSurfaceObjects(objects, box);
                    std::copy(backMatrix, backMatrix + 4, E);
                    E[4] = be;
                    E[5] = bf;
                    moveObjects = true;
                }
            }
            if (moveObjects)
                for (KElement o : objects)
                    movePlacedObject(o, sheet, E, saveMarks, nullptr);
            changeRect(surface, "SurfaceContentsBox", [&](double box[4]) {
                box[2] = dimension(box[2], E[4], cw, TX, boundedX, centreX);
                box[3] = dimension(box[3], E[5], ch, TY, boundedY, centreY);
            });
            mapRect(surface, "KVX:CMMBox", E, RectOrder::AsMapped);
        }
        changeRect(sheet, "SurfaceContentsBox", [&](double box[4]) {
            // The larger of the front and back shifts is used, so one sheet size has room for both
            // sides.
            box[2] = dimension(box[2], std::max(fe, be), cw, TX, boundedX, centreX);
            box[3] = dimension(box[3], std::max(ff, bf), ch, TY, boundedY, centreY);
        });
        double mw = 0, mh = 0, ox, oy;
        getSheetMediaSizeAndOffset(sheet, mw, mh, ox, oy, params, SheetMedia::AsLaidOut);
        // The media goes through the same rule as the contents box, with its own size as the base,
        // so both respond alike to the bounds and the centring.
        setSheetMediaDimension(sheet, dimension(mw, std::max(fe, be), cw, TX, boundedX, centreX),
                               dimension(mh, std::max(ff, bf), ch, TY, boundedY, centreY),
                               MediaKind::NonPaper);
    }
    return true;
}
