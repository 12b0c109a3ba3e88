// The layout modification parameters of a ticket: target media, page size, offsets and image
// shifts, clipping, size policy, scaling, mirroring, fit scales and the layout's rotation.
#include "jobticket/kvpdf_base.h"

#include <algorithm>

#include "infra/dbg_client.h"
#include "jobticket/kvjdf_utils.h"
#include "jobticket/kvpdf_layout_support.h"
#include "jobticket/kvx_attributes.h"

using namespace JDF;
using namespace kvlayout;

namespace {

constexpr double kRollMaterial = 28352;

// The largest contents box of the Layout's surfaces, and the most surfaces of a sheet.
void scanContentBoxes(const JDFLayout& layout, LayoutModificationParams& params, double& maxW,
                      double& maxH) {
    for (const SurfaceVisit& v : layoutSheets(layout)) {
        params.surfacesPerSheet =
            std::max(params.surfacesPerSheet, static_cast<int32_t>(v.surfaces.size()));
        for (const JDFSurface& surface : v.surfaces) {
            double box[4];
            if (readInheritedRect(surface, "SurfaceContentsBox", box)) {
                maxW = std::max(maxW, box[2] - box[0]);
                maxH = std::max(maxH, box[3] - box[1]);
            }
        }
    }
}

// The job's sequence type (of its process group) and tool type.
void lmReadSequence(const JDFNode& root, LayoutModificationParams& params) {
    if (KElement pool = root.GetAncestorPool(); !pool.isNull())
        for (const KElement& a : pool.GetChildElements("Ancestor"))
            if (a.GetAttribute("Type") == "ProcessGroup" && a.HasAttribute("KVX:SequenceType")) {
                params.sequenceType = a.GetAttribute("KVX:SequenceType").getWide();
                params.isImposedPrint = params.sequenceType == L"ImposedPrint";
            }
    if (root.HasAttribute("KVX:ToolType"))
        params.toolType = root.GetAttribute("KVX:ToolType").getWide();
}

// The target medium: the plate, else the paper, else any input Media.
JDFResource lmTargetMedia(JDFDoc& doc) {
    JDFResource M = KvJDF_GetResource(doc, "Media", WString(), "Input");
    if (M.isNull())
        return M;
    JDFResource paper = KvJDF_GetResource(doc, "Media", "Paper", "Input");
    JDFResource plate = KvJDF_GetResource(doc, "Media", "Plate", "Input");
    if (!plate.isNull())
        return plate;
    if (!paper.isNull())
        return paper;
    return M;
}

// The interpreting scale and size policy; the fit policy, read again for clipping at the end.
KElement lmReadInterpreting(const JDFResource& interpreting, LayoutModificationParams& params) {
    KElement fitPolicy;
    if (interpreting.isNull())
        return fitPolicy;
    if (interpreting.HasInheritedAttribute("Scaling")) {
        JDFXYPair s(interpreting.GetInheritedAttribute("Scaling"));
        params.scalingX = s.GetX();
        params.scalingY = s.GetY();
    }
    fitPolicy = interpreting.GetInheritedElement("FitPolicy");
    if (params.sizePolicy != 4 && !fitPolicy.isNull()) {
        const WString policy = fitPolicy.GetAttribute("SizePolicy");
        if (policy == "ClipToMaxPage")
            params.sizePolicy = 3;
        else if (policy == "ReduceToFit")
            params.sizePolicy = 2;
    }
    return fitPolicy;
}

// The format adjustment of the layout preparation: page size, adjustments, offsets and the
// printer margin.
void lmReadFormatAdjustment(const KvJDF_Leaf& L, LayoutModificationParams& params) {
    KElement fa = L.GetElement("KVX:FormatAdjustment");
    if (fa.isNull())
        return;
    if (fa.HasAttribute("KVX:PageSize")) {
        JDFXYPair size(fa.GetAttribute("KVX:PageSize"));
        params.pageSizeX = size.GetX();
        params.pageSizeY = size.GetY();
        params.pageSizeProportional =
            fa.GetBoolAttribute("KVX:PageSizeProportional", WString(), params.pageSizeProportional);
        params.pageSizeDoCenter =
            fa.GetBoolAttribute("KVX:PageSizeDoCenter", WString(), params.pageSizeDoCenter);
        if (fa.HasAttribute("KVX:AdjustmentX"))
            params.adjustmentX = fa.GetAttribute("KVX:AdjustmentX").getWide();
        if (fa.HasAttribute("KVX:AdjustmentY"))
            params.adjustmentY = fa.GetAttribute("KVX:AdjustmentY").getWide();
        readPair(fa, "KVX:OffsetFront", params.offsetFrontX, params.offsetFrontY);
        readPair(fa, "KVX:OffsetBack", params.offsetBackX, params.offsetBackY);
    }
    params.printerMargin =
        fa.GetRealAttribute("KVX:PrinterMargin", WString(), params.printerMargin);
}

// The image shift (unless it gives the position of the pages) and the clip area's source.
void lmReadShiftAndClipping(const KvJDF_Leaf& L, LayoutModificationParams& params) {
    if (KElement shift = L.GetElement("ImageShift");
        !shift.isNull() && shift.GetAttribute("KVX:OffsetMode") != "Sujetposition") {
        readPair(shift, "ShiftFront", params.shiftFrontX, params.shiftFrontY);
        readPair(shift, "ShiftBack", params.shiftBackX, params.shiftBackY);
        if (shift.GetAttribute("PositionX") == "Center")
            params.imageShiftCenter = 1;
        if (shift.GetAttribute("PositionY") == "Center")
            params.imageShiftCenter = params.imageShiftCenter == 1 ? 3 : 2;
    }
    if (KElement clipping = L.GetElement("KVX:Clipping"); !clipping.isNull()) {
        params.clipAreaSource = 0;
        const WString source = clipping.GetAttribute("KVX:ClipAreaSource");
        if (source == "Content")
            params.clipAreaSource = 4;
        else if (source == "Paper")
            params.clipAreaSource = 5;
        else if (!source.empty())
            params.clipAreaSource = 3;
    }
    params.clipSizeRect[0] = params.clipSizeRect[1] = params.clipSizeRect[2] =
        params.clipSizeRect[3] = 0;
}

// The medium's turn under the layout preparation: a Y grain turns it a quarter, a material
// orientation as it says (and the layout's own rotation then adds to it). w is the turn;
// true in materialApplied where the orientation turned it.
WString lmReadMaterial(const JDFResource& M, const KvJDF_Leaf& L, LayoutModificationParams& params,
                       int& w, bool& materialApplied, bool& rotationGiven) {
    if (M.GetInheritedAttribute("GrainDirection") == "YDirection") {
        w = 90;
        rotationGiven = true;
    }
    WString material;
    materialApplied = false;
    if (!M.HasInheritedAttribute("KVX:MaterialOrientation"))
        return material;
    material = M.GetInheritedAttribute("KVX:MaterialOrientation");
    rotationGiven = true;
    if (material != "0" && material != "Rotate0") {
        if (isRotationText(material))
            w = rotationValue(material);
        materialApplied = true;
        if (L.HasAttribute("Rotate"))
            params.effectiveRotation = (rotationValue(L.GetAttribute("Rotate")) + w) % 360;
    }
    return material;
}

// The media size: the digital press's medium where there is one, else the Media's own turned
// by its material orientation; a side of 0 is roll material. A medium past the largest is
// left as it is when large media are kept.
void lmReadMediaSize(const JDFResource& M, const JDFResource& digital,
                     LayoutModificationParams& params, bool keepLargeMedia, bool materialApplied,
                     int w, const char* kName) {
    if (!M.HasInheritedAttribute("Dimension"))
        return;
    double& mdx = params.media.dimensionX;
    double& mdy = params.media.dimensionY;
    JDFXYPair d(M.GetInheritedAttribute("Dimension"));
    const bool large = d.GetX() > params.maxMediaDimension || d.GetY() > params.maxMediaDimension;
    if (keepLargeMedia && large)
        return;
    if (!digital.isNull()) {
        if (digital.HasInheritedAttribute("MediaDimension")) {
            JDFXYPair md(digital.GetInheritedAttribute("MediaDimension"));
            mdx = md.GetX();
            mdy = md.GetY();
        }
        if (digital.HasInheritedAttribute("MediaName"))
            params.media.name = digital.GetInheritedAttribute("MediaName").getWide();
    } else {
        const bool swap = materialApplied && (w == 90 || w == 270);
        mdx = swap ? d.GetY() : d.GetX();
        mdy = swap ? d.GetX() : d.GetY();
    }
    if (mdx == 0) {
        mdx = kRollMaterial;
        DBG_TRACE(DBG::LEVEL_INFO, kName, "Dimension X = 0 -> Set Media to 'Roll material'");
    }
    if (mdy == 0) {
        mdy = kRollMaterial;
        DBG_TRACE(DBG::LEVEL_INFO, kName, "Dimension Y = 0 -> Set Media to 'Roll material'");
    }
}

// The content against the medium: its largest box (W, H, grown by half its overhang where it
// is centred and not reduced to fit), and the fit scales that bring it onto media of mx by my.
void lmFitContent(double& W, double& H, double mx, double my, LayoutModificationParams& params) {
    if (params.sizePolicy != 2) {
        if ((params.imageShiftCenter & 1) && W > mx)
            W = W + (W - mx) * 0.5;
        if ((params.imageShiftCenter & 2) && H > my)
            H = H + (H - my) * 0.5;
    }
    // A medium without a size (or no room inside the printer margins) gives no fit scale
    // rather than a negative one.
    if (W > 0 && H > 0) {
        if (W > mx && mx > 0)
            params.fitScaleX = mx / W;
        if (H > my && my > 0)
            params.fitScaleY = my / H;
    }
}

// Whether content of W by H is turned a quarter onto the target (the page size, else the
// medium): where it fits only so, or (scaled or clipped to fit) where its long side runs
// along the target's short one. Never for imposed print or a fixed size policy.
bool lmAutoTurn(const LayoutModificationParams& params, double W, double H) {
    const bool pageSize = params.pageSizeX != -1 && params.pageSizeY != -1;
    const double tw = pageSize ? params.pageSizeX : params.media.dimensionX;
    const double th = pageSize ? params.pageSizeY : params.media.dimensionY;
    const bool unbounded = tw > params.maxMediaDimension && th > params.maxMediaDimension;
    if (unbounded || !(tw > 0) || !(th > 0))
        return false;
    const bool contentPortrait = H > W;
    const bool targetPortrait = th >= tw;
    const bool loose =
        params.pageSizeProportional || params.sizePolicy == 2 || params.sizePolicy == 3;
    const double sh = params.scalingY * H, sw = params.scalingX * W;
    bool candidate;
    if (contentPortrait && targetPortrait)
        candidate = tw > sh;
    else if (contentPortrait)
        candidate = sh > th && (tw > sh || loose);
    else if (targetPortrait)
        candidate = sw > tw && (th > sw || loose);
    else
        candidate = th > sw;
    return candidate && params.sizePolicy != 4 && params.sequenceType != L"ImposedPrint";
}

// A page cell that may rotate: the fit scales of the better of the two turns, and automatic
// rotation where they scale less than the layout asks.
void lmRotatingCellFit(LayoutModificationParams& params, double W, double H) {
    const double mdx = params.media.dimensionX, mdy = params.media.dimensionY;
    double sx = params.fitScaleX, sy = params.fitScaleY;
    if (W > 0 && H > 0 && mdx > 0 && mdy > 0) {
        if (W > mdx)
            sx = std::max(mdx / W, mdx / H);
        if (H > mdy)
            sy = std::max(mdy / H, mdy / W);
    }
    if (sx < 1)
        params.fitScaleX = sx;
    if (sy < 1)
        params.fitScaleY = sy;
    if (params.fitScaleX > params.scaleToFitMediaX || params.fitScaleY > params.scaleToFitMediaY)
        params.effectiveRotation = 4;
}

// Mirroring, and the fit policy's clip size, offset and its selection.
void lmReadMirrorAndClip(const JDFResource& interpreting, const KElement& fitPolicy,
                         LayoutModificationParams& params) {
    if (interpreting.isNull())
        return;
    if (interpreting.HasInheritedAttribute("MirrorAround") &&
        interpreting.GetInheritedAttribute("MirrorAround") != "None")
        params.mirror = true;
    if (fitPolicy.isNull())
        return;
    double pair[2];
    if (readPair(fitPolicy, "KVX:ClipSize", pair)) {
        params.clipSizeRect[0] = params.clipSizeRect[1] = 0;
        params.clipSizeRect[2] = pair[0];
        params.clipSizeRect[3] = pair[1];
        params.clipOffsetSelection = 1;
    }
    if (readPair(fitPolicy, "ClipOffset", pair)) {
        params.clipSizeRect[2] -= pair[0];
        params.clipSizeRect[3] -= pair[1];
    }
    const WString selection = fitPolicy.GetAttribute("KVX:ClipOffsetSelection");
    if (selection == "CenterX")
        params.clipOffsetSelection = 6;
    else if (selection == "CenterY")
        params.clipOffsetSelection = 7;
    else if (selection == "Center")
        params.clipOffsetSelection = 8;
}

} // namespace

bool KvPDF_Base::getJT_LayoutModificationParams(LayoutModificationParams& params,
                                                double& maxContentWidth, double& maxContentHeight,
                                                bool& rotationGiven, LargeMedia largeMedia) {
    const bool keepLargeMedia = largeMedia == LargeMedia::Kept;
    constexpr const char* kName = "KvPDF_Base::getJT_LayoutModificationParams";
    DBG_TRACE_SCOPE(kName);
    int w = 0; // the material rotation
    int v = 0; // the layout rotation
    rotationGiven = false;
    params.fitScaleX = params.fitScaleY = 1;
    maxContentWidth = maxContentHeight = 0;
    params.clipRect[0] = params.clipRect[1] = params.clipRect[2] = params.clipRect[3] = 0;
    if (!jdfDoc)
        return true;
    lmReadSequence(jdfDoc->GetJDFRoot(), params);
    const JDFResource M = lmTargetMedia(*jdfDoc);
    const JDFResource interpreting =
        KvJDF_GetResource(*jdfDoc, "InterpretingParams", WString(), "Input");
    const KElement fitPolicy = lmReadInterpreting(interpreting, params);

    double W = 0, H = 0;
    double& mdx = params.media.dimensionX;
    double& mdy = params.media.dimensionY;
    const KvJDF_Leaf L(layoutPreparationParams);
    if (!L.isNull()) {
        lmReadFormatAdjustment(L, params);
        lmReadShiftAndClipping(L, params);
        if (!M.isNull()) {
            bool materialApplied = false;
            const WString material =
                lmReadMaterial(M, L, params, w, materialApplied, rotationGiven);
            lmReadMediaSize(M, digitalPrintingParams, params, keepLargeMedia, materialApplied, w,
                            kName);
            if (!layout.isNull()) {
                double s[2];
                if (readPair(layout, "KVX:ScaleToFitMedia", s)) {
                    params.scaleToFitMediaX = s[0];
                    params.scaleToFitMediaY = s[1];
                }
                scanContentBoxes(layout, params, maxContentWidth, maxContentHeight);
                W = maxContentWidth;
                H = maxContentHeight;
                lmFitContent(W, H, mdx, mdy, params);
            }

            // The layout's rotation: a page cell's that may rotate, the layout's own, the
            // preview's orientation, else (without a material orientation) automatic.
            const JDFResource preview =
                KvJDF_GetResource(*jdfDoc, "PreviewGenerationParams", WString(), "Input");
            KElement cellPolicy;
            if (KElement cell = L.GetElement("PageCell"); !cell.isNull())
                cellPolicy = cell.GetElement("FitPolicy");
            if (!cellPolicy.isNull() && cellPolicy.GetAttribute("RotatePolicy") != "NoRotate") {
                lmRotatingCellFit(params, W, H);
            } else if (L.HasAttribute("Rotate")) {
                v = rotationValue(L.GetAttribute("Rotate"));
                rotationGiven = true;
            } else if (!preview.isNull() && preview.HasInheritedAttribute("KVX:Orientation")) {
                v = rotationValue(preview.GetInheritedAttribute("KVX:Orientation"));
                rotationGiven = true;
            } else if (material.empty() && lmAutoTurn(params, W, H)) {
                v = 90;
                rotationGiven = true;
            }
            if (W > 0 && H > 0 && (W > mdx || H > mdy) && !layout.isNull())
                kvxSetAttribute(layout, "KVX:ScaleToFitMedia",
                                JDFXYPair(params.fitScaleX, params.fitScaleY).GetString());
        }
        if (params.effectiveRotation == 0) {
            params.effectiveRotation = (w + v) % 360;
            if (!layout.isNull())
                kvxSetAttribute(layout, "KVX:EffectiveRotation",
                                WString::valueOf(params.effectiveRotation));
        }
    } else if (!M.isNull()) {
        // Without a layout preparation: the Media's own size turned by its material
        // orientation, fitted inside the printer margins.
        if (params.media.name.empty() && M.HasInheritedAttribute("Dimension")) {
            bool materialApplied = false;
            if (M.HasInheritedAttribute("KVX:MaterialOrientation")) {
                const WString t = M.GetInheritedAttribute("KVX:MaterialOrientation");
                rotationGiven = true;
                if (t != "0" && t != "Rotate0") {
                    w = params.effectiveRotation = rotationValue(t);
                    materialApplied = true;
                    if (!layout.isNull())
                        kvxSetAttribute(layout, "KVX:EffectiveRotation",
                                        WString::valueOf(params.effectiveRotation));
                }
            }
            JDFXYPair d(M.GetInheritedAttribute("Dimension"));
            const bool large =
                d.GetX() > params.maxMediaDimension || d.GetY() > params.maxMediaDimension;
            if (!(keepLargeMedia && large)) {
                const bool swap = materialApplied && (w == 90 || w == 270);
                mdx = swap ? d.GetY() : d.GetX();
                mdy = swap ? d.GetX() : d.GetY();
            }
        }
        if (!layout.isNull()) {
            scanContentBoxes(layout, params, maxContentWidth, maxContentHeight);
            W = maxContentWidth;
            H = maxContentHeight;
        }
        lmFitContent(W, H, mdx - 2 * params.printerMargin, mdy - 2 * params.printerMargin, params);
    }

    lmReadMirrorAndClip(interpreting, fitPolicy, params);
    return true;
}
