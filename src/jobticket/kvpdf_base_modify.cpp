// The layout modification pipeline: decides whether a ticket's Layout must change for its
// output and runs the transforms in their order (label, rotation, page size, scaling,
// clipping, size policy, sides, label again, tiling, media sizes).
#include "jobticket/kvpdf_base.h"

#include <algorithm>

#include "infra/dbg_client.h"
#include "infra/uri_resolver.h"
#include "jdf/exception.h"
#include "jobticket/job_f_jdf.h"
#include "jobticket/kvjdf_utils.h"
#include "jobticket/kvpdf_layout_support.h"
#include "jobticket/up_exception.h"
#include "marks_replacer/marks_replacer.h"

using namespace JDF;
using namespace kvlayout;

namespace {

constexpr const char* kModify = "KvPDF_Base::modify_Layout";

int32_t tileCount(int64_t length, int64_t available) {
    if (length <= available)
        return 1;
    return static_cast<int32_t>(length / available + (length % available ? 1 : 0));
}

// Whether a modification follows the reading of probe: one that is to be applied (not to a
// page print), a label or colour bar request (reading it may convert its image), or format
// adjustment settings (centring, clipping, fit policies).
bool modificationFollows(const LayoutModificationParams& probe,
                         const KvJDF_Leaf& layoutPreparation) {
    const bool pagePrint =
        (probe.apply && probe.sequenceType == L"PagePrint") || probe.toolType == L"PagePrinter";
    const bool label = !layoutPreparation.isNull() &&
                       (!layoutPreparation.GetElement("KVX:CPPLabel").isNull() ||
                        !layoutPreparation.GetElement("KVX:ProofColorBar").isNull());
    return (probe.apply && !pagePrint) || label ||
           (probe.imageShiftCenter != 0 && probe.toolType != L"PagePrinter") ||
           probe.clipAreaSource != 0 || probe.sizePolicy != 0;
}

// The sides the proofing parameters ask for: 1 one-sided, 2 two-sided, -1 unsaid (or a side
// mode not supported, traced); their text in text.
int proofingSides(JDFDoc& doc, WString& text) {
    JDFResource proofing = KvJDF_GetResource(doc, "ProofingParams", WString(), "Input");
    if (proofing.isNull() || !proofing.HasInheritedAttribute("KVX:Sides"))
        return -1;
    text = proofing.GetInheritedAttribute("KVX:Sides");
    if (text == "OneSidedFront")
        return 1;
    if (text == "TwoSidedFlipX" || text == "TwoSidedFlipY")
        return 2;
    DBG_TRACE(DBG::LEVEL_WARNING, kModify, "Unsupported 'Sides' attribute found: " << text);
    return -1;
}

// The clip rectangle of the layout: a given rectangle (source 3) turned with the layout; an
// inverted one scaled to the media fit and (but for given and content rectangles) grown by
// the largest content.
void layoutClipRect(LayoutModificationParams& params, int rotationCode, double maxW, double maxH,
                    double R[4]) {
    double* clip = params.clipRect;
    if (params.clipAreaSource == 3) {
        const double r[4] = {clip[0], clip[1], clip[2], clip[3]};
        if (rotationCode == 1 || params.effectiveRotation == 90) {
            clip[0] = r[1], clip[1] = -r[2], clip[2] = r[3], clip[3] = -r[0];
        } else if (rotationCode == 2 || params.effectiveRotation == 180) {
            clip[0] = -r[2], clip[1] = -r[3], clip[2] = -r[0], clip[3] = -r[1];
        } else if (rotationCode == 3 || params.effectiveRotation == 270) {
            clip[0] = -r[3], clip[1] = r[0], clip[2] = -r[1], clip[3] = r[2];
        }
    }
    std::copy(clip, clip + 4, R);
    const bool inverted = clip[0] >= clip[2] || clip[1] >= clip[3];
    if (!inverted)
        return;
    const double m = std::min(params.scaleToFitMediaX, params.scaleToFitMediaY);
    for (int i = 0; i < 4; ++i)
        clip[i] *= m;
    std::copy(clip, clip + 4, R);
    if (params.clipAreaSource != 3 && params.clipAreaSource != 4) {
        R[2] += maxW;
        R[3] += maxH;
    }
}

// How far the clip moves the content (none for the paper's), never past the content.
void clipShift(const LayoutModificationParams& params, double maxW, double maxH, double& dx,
               double& dy) {
    const double* clip = params.clipRect;
    dx = dy = 0;
    if (params.clipAreaSource == 5)
        return;
    dx = -clip[0];
    dy = -clip[1];
    if (clip[0] >= clip[2] || clip[1] >= clip[3]) {
        dx += clip[2];
        dy += clip[3];
    }
    dx = std::max(dx, 1 - maxW);
    dy = std::max(dy, 1 - maxH);
}

// Each sheet's media is its first surface's contents box (a partition has the box its sheet
// gives it).
void sheetMediaToContents(const JDFLayout& layout) {
    for (const JDFSignature& sig : layout.GetSignatureVector())
        for (const JDFSheet& sheet : sig.GetSheetVector()) {
            JDFSurface first = sheet.GetSurface(0);
            double box[4];
            if (!first.isNull() && readInheritedRect(first, "SurfaceContentsBox", box))
                setSheetMediaDimension(sheet, box[2] - box[0], box[3] - box[1],
                                       MediaKind::NonPaper);
        }
}

} // namespace

int KvPDF_Base::modify_Layout(OSPath tilingFolder, LayoutModificationParams& params,
                              ImpoLayoutParams /*layoutParams*/, int rotationCode,
                              ProcessColors processColors) {
    const bool addProcessColors = processColors == ProcessColors::Added;
    DBG_TRACE_SCOPE(kModify);
    try {
        return modifyLayout(tilingFolder, params, rotationCode, addProcessColors);
    } catch (const JDF::Exception& e) {
        // A malformed ticket (a number that is none, a broken rectangle) ends the run with the
        // ticket document's exception; the file on disk is untouched until the caller saves.
        const std::string message =
            "The job ticket's Layout cannot be modified: " + e.getMessage().getUTF8();
        DBG_TRACE(DBG::LEVEL_ERROR, kModify, DBG::narrow(message));
        throw RIRI::UPException(RIRI::UPException::JDF_ERROR, message, kModify, __LINE__,
                                "RIRI::UPException::JDF_ERROR");
    }
}

namespace {

// The Layout's largest contents and whether a rotation was given, as the reading of the
// modification parameters leaves them; read again after each step that changes the Layout.
struct LayoutMeasure {
    KvPDF_Base& base;
    LayoutModificationParams& params;
    double maxW = 0;
    double maxH = 0;
    bool rotationGiven = false;

    void reread(KvPDF_Base::LargeMedia largeMedia = KvPDF_Base::LargeMedia::Read) {
        base.getJT_LayoutModificationParams(params, maxW, maxH, rotationGiven, largeMedia);
    }
    // Past the probe of modifyLayout no part is left sealed where a modification follows;
    // should one be, the surfaces come back and are read again.
    void wholeLayout() {
        if (base.jdfDoc && base.jdfDoc->RestoreSealed())
            reread();
    }
};

// The proof label or proof colour bar the ticket asks for (none when its URL is empty).
struct ProofLabel {
    double media[4] = {0, 0, 0, 0};
    double trim[4] = {0, 0, 0, 0};
    bool isLabel = false;
    bool barAutomatic = false;
    int barOrientation = 0;
    WString url;

    void read(KvPDF_Base& base) {
        url = base.getJT_CPPLabelParams(media, trim, isLabel, barOrientation, barAutomatic);
    }
    void addTo(LayoutMeasure& m) {
        m.wholeLayout();
        double w = trim[2] - trim[0], h = trim[3] - trim[1];
        if (isLabel)
            m.base.addCPPLabel2Layout(url, w, h, m.params, m.maxW, m.maxH);
        else
            m.base.addColorBar2Layout(url, w, h, barOrientation, barAutomatic, m.params, m.maxW,
                                      m.maxH, media[0], media[1]);
    }
};

// Surfaces a write sealed out of the tree come back before a modification: the reading
// measures their contents, and the modifications rewrite them. Whether one follows is told by
// what the reading takes from the rest of the ticket (on a copy of the parameters).
void restoreSealedForModification(KvPDF_Base& base, const LayoutModificationParams& params) {
    if (!base.jdfDoc || !base.jdfDoc->HasSealed())
        return;
    LayoutModificationParams probe = params;
    double w = 0, h = 0;
    bool given = false;
    base.getJT_LayoutModificationParams(probe, w, h, given, KvPDF_Base::LargeMedia::Read);
    if (modificationFollows(probe, base.layoutPreparationParams))
        base.jdfDoc->RestoreSealed();
}

// A proofer's colorant control gets the process colours, unless a proof colour bar (and no
// proof label) says not to put them all out.
void addProofProcessColors(KvPDF_Base& base, const LayoutModificationParams& params,
                           bool addProcessColors) {
    if (!base.jdfDoc || !addProcessColors ||
        (params.toolType != L"ImpositionProofer" && params.toolType != L"PageProofer"))
        return;
    if (!base.layoutPreparationParams.isNull()) {
        KElement label = KvJDF_Leaf(base.layoutPreparationParams).GetElement("KVX:CPPLabel");
        if (label.isNull()) {
            KElement bar = KvJDF_Leaf(base.layoutPreparationParams).GetElement("KVX:ProofColorBar");
            if (bar.isNull() ||
                !bar.GetBoolAttribute("KVX:ColorProofBarWithAllProcessColors", WString(), true))
                addProcessColors = false;
        }
    }
    if (addProcessColors)
        base.addProcessColors2ColorantControl();
}

// The rotation the output asks for and the page size; true when the Layout was fitted to a
// page size.
bool rotateAndFitPageSize(LayoutMeasure& m) {
    KvPDF_Base& base = m.base;
    LayoutModificationParams& params = m.params;
    if (!m.rotationGiven && params.sequenceType != L"PagePrint" &&
        params.toolType != L"PagePrinter") {
        double w, h;
        int spread = 0;
        base.getJT_LayoutContents(base.layoutContents, WString(), {}, w, h, spread,
                                  KvPDF_Base::RendererFields::Skipped,
                                  KvPDF_Base::MarkObjects::Read);
        base.setJT_LayoutModifications_RotateParam(params);
    }
    if (params.effectiveRotation >= 90) {
        base.rotate_Layout(params.effectiveRotation, WString(params.sequenceType));
        m.reread();
    }
    if (params.pageSizeX != -1.0 && params.pageSizeY != -1.0) {
        base.adjust_Layout2PageSize(params);
        m.reread();
        return true;
    }
    return false;
}

// The scaling asked for, unless the Layout was made by the engine for a folding schema and
// master page, or for a page proof (then it is already in scale).
void scaleLayout(LayoutMeasure& m) {
    KvPDF_Base& base = m.base;
    LayoutModificationParams& params = m.params;
    if (params.scalingX == 1.0 && params.scalingY == 1.0)
        return;
    if (base.layout.HasAttribute("KVX:AgentVersion") && !base.layoutPreparationParams.isNull() &&
        ((!base.foldingSchema.isNull() && !base.masterPage.isNull()) || base.pageProofTool)) {
        params.scalingX = params.scalingY = 1.0;
    }
    if (params.scalingX != 1.0 || params.scalingY != 1.0) {
        double S[6] = {params.scalingX, 0, 0, params.scalingY, 0, 0};
        base.transform_Layout(S, S, params);
        m.reread();
    }
}

// A Layout not fitted to a page size: the clip area, the size policy (fit or resize) and the
// shifts of the sides.
void clipFitAndShift(LayoutMeasure& m, int rotationCode, int sides, const WString& sidesText) {
    KvPDF_Base& base = m.base;
    LayoutModificationParams& params = m.params;
    if (params.clipAreaSource != 0) {
        double R[4];
        layoutClipRect(params, rotationCode, m.maxW, m.maxH, R);
        base.clip_Layout(params, R);
        const double* clip = params.clipRect;
        double M[6] = {1, 0, 0, 1, -clip[0], -clip[1]};
        double dx = 0, dy = 0;
        clipShift(params, m.maxW, m.maxH, dx, dy);
        base.shiftAndResizeSCB_Layout(M, M, dx, dy, params);
        m.reread();
    }
    if (params.sizePolicy == 2 && (params.fitScaleX != 1.0 || params.fitScaleY != 1.0)) {
        const double s = std::min(params.fitScaleX, params.fitScaleY);
        double S[6] = {s, 0, 0, s, 0, 0};
        base.transform_Layout(S, S, params);
        m.maxW = S[0] * m.maxW;
        m.maxH = S[3] * m.maxH;
    } else if (params.sizePolicy == 3 &&
               (m.maxW > params.media.dimensionX || m.maxH > params.media.dimensionY)) {
        double I[6] = {1, 0, 0, 1, 0, 0};
        base.shiftAndResizeSCB_Layout(I, I, 0, 0, params);
    }
    if (params.sequenceType != L"PagePrint" && params.toolType != L"PagePrinter") {
        const int32_t kept = params.surfacesPerSheet;
        const double F[6] = {1, 0, 0, 1, params.shiftFrontX, params.shiftFrontY};
        const double B[6] = {1, 0, 0, 1, params.shiftBackX, params.shiftBackY};
        if (!base.pageProofTool && sides == 2 && sidesText == "TwoSidedFlipX")
            params.surfacesPerSheet = -3;
        base.shiftAndHandleSides_Layout(F, B, params);
        params.surfacesPerSheet = kept;
    }
}

} // namespace

int KvPDF_Base::modifyLayout(const OSPath& tilingFolder, LayoutModificationParams& params,
                             int rotationCode, bool addProcessColors) {
    LayoutMeasure m{*this, params};
    restoreSealedForModification(*this, params);
    m.reread();
    params.layoutChanged = false;
    if ((params.apply && params.sequenceType == L"PagePrint") ||
        params.toolType == L"PagePrinter") {
        DBG_TRACE(DBG::LEVEL_INFO, kModify,
                  "Check, if Layout Modifications are necessary for SequenceType: '"
                      << params.sequenceType << "', ToolType: '" << params.toolType << "'...");
        params.apply = false;
    }
    addProofProcessColors(*this, params, addProcessColors);
    ProofLabel label;
    label.read(*this);
    if (!params.apply) {
        if (!label.url.empty()) {
            DBG_TRACE(DBG::LEVEL_INFO, kModify, "Appending Colorbar to generated Layout");
            label.addTo(m);
            params.layoutChanged = true;
        }
        if ((params.imageShiftCenter != 0 && params.toolType != L"PagePrinter") ||
            params.clipAreaSource != 0 || params.sizePolicy != 0) {
            DBG_TRACE(DBG::LEVEL_INFO, kModify,
                      "Must apply Layout Modifications due to format adjustment settings "
                      "(centering, clipping, fit-policies...");
            params.apply = true;
        } else {
            DBG_TRACE(DBG::LEVEL_INFO, kModify, "Skipping Layout Modification step");
            return 1;
        }
    }
    // Without a ticket or a Layout there is nothing to modify.
    if (!jdfDoc || layout.isNull())
        return 1;
    m.wholeLayout();

    WString sidesText;
    const int sides = proofingSides(*jdfDoc, sidesText);
    m.reread();
    const double W0 = m.maxW, H0 = m.maxH;
    const bool adjusted = rotateAndFitPageSize(m);
    const double roomX = params.media.dimensionX - 2 * params.printerMargin;
    const double roomY = params.media.dimensionY - 2 * params.printerMargin;
    if (params.sizePolicy == 4 && (m.maxW > roomX || m.maxH > roomY))
        return bookletAttempt(params);
    params.outputFileName.clear();

    scaleLayout(m);
    if (!adjusted)
        clipFitAndShift(m, rotationCode, sides, sidesText);
    label.read(*this);
    if (!label.url.empty()) {
        label.addTo(m);
        m.reread();
    }
    params.surfacesPerSheet = 0;
    m.reread(LargeMedia::Kept);
    if (m.maxW > params.media.dimensionX || m.maxH > params.media.dimensionY)
        tileLayout(tilingFolder, params, m.maxW, m.maxH);
    if ((m.maxW != W0 || m.maxH != H0) && jdfDoc && !layout.isNull())
        sheetMediaToContents(layout);
    params.layoutChanged = true;
    return 1;
}

void KvPDF_Base::tileLayout(const OSPath& folder, LayoutModificationParams& params, double maxW,
                            double maxH) {
    int32_t wA = pointsToMicrometres(maxW), hA = pointsToMicrometres(maxH);
    const int32_t wM = pointsToMicrometres(params.media.dimensionX);
    const int32_t hM = pointsToMicrometres(params.media.dimensionY);
    JobFJDF tiler(*this);
    JDFResource interpreting = KvJDF_GetResource(*jdfDoc, "InterpretingParams", WString(), "Input");
    KElement fitPolicy =
        interpreting.isNull() ? KElement() : interpreting.GetInheritedElement("FitPolicy");
    JDFResource tile = KvJDF_GetResource(*jdfDoc, "Tile", WString(), "Input");
    TilingParams P;
    tiler.SetParamsTiling(P, tile, fitPolicy, params.sizePolicy, folder);
    if (params.sizePolicy != 1)
        return;
    const int64_t availW = int64_t{wM} - 2 * int64_t{P.overlap.x};
    const int64_t availH = int64_t{hM} - 2 * int64_t{P.overlap.y};
    // An overlap of half the media or more leaves no room for a second tile.
    if (availW <= 0 || availH <= 0) {
        DBG_TRACE(DBG::LEVEL_WARNING, kModify,
                  "The tile overlap leaves no room on the media; the Layout is one tile");
        return;
    }
    const int64_t tiles = int64_t{tileCount(wA, availW)} * tileCount(hA, availH);
    if (P.rotation == 90 || P.rotation == 270) {
        const int64_t turned = int64_t{tileCount(hA, availW)} * tileCount(wA, availH);
        if (turned < tiles) {
            rotate_Layout(P.rotation, WString(params.sequenceType));
            if (layout.HasAttribute("KVX:EffectiveRotation"))
                layout.SetIntAttribute(
                    "KVX:EffectiveRotation",
                    (layout.GetIntAttribute("KVX:EffectiveRotation") + P.rotation) % 360);
            double w, h;
            bool given;
            getJT_LayoutModificationParams(params, w, h, given, LargeMedia::Kept);
            wA = pointsToMicrometres(w);
            hA = pointsToMicrometres(h);
        }
    }
    if (tiler.TileTheLayout(P, tile, wM, hM, wA, hA, folder))
        DBG_TRACE(DBG::LEVEL_ERROR, kModify, "Tiling the Layout failed.");
    else
        tile_Layout();
}

int KvPDF_Base::bookletAttempt(LayoutModificationParams& params) {
    DBG_TRACE(DBG::LEVEL_INFO, kModify, "Layout does nor fit to material -> Creating a Booklet...");
    // The booklet creation is not available: the marks replacer is prepared as for it, the
    // failure is reported, and the ticket stays as it was.
    MarksReplacer replacer;
    const std::string temp = OSPath::getTempPath().toString();
    replacer.init(nullptr, nullptr, temp.c_str(), "Imposition Engine", "Imposition Engine", nullptr,
                  MarksReplacer::EngineStart::Asked);
    VVURIResolver resolver(WString(OSPath::getTempPath().getPath()),
                           VVURIResolver::Downloads::Kept);
    replacer.setURL2PathCallback(KvPDFURL2PathCB, &resolver);
    replacer.setPath2URLCallback(KvPDFPath2URLCB, nullptr);
    WString tempURL(OSPath::getTempPath().getPath());
    PlatformPath2URL(tempURL);
    DBG_TRACE(DBG::LEVEL_WARNING, kModify,
              "******** Booklet creation 'MarksReplacer::doAutoImposePDF()' is not "
              "implemented/linked for TOX ...   *********");
    DBG_TRACE(DBG::LEVEL_ERROR, kModify, "****** AutoImpose PDF FAILED! *******");
    DBG_TRACE(DBG::LEVEL_ERROR, kModify,
              "Failed to create the Booklet PDF from Layout file: " << params.outputFileName);
    params.outputFileName.clear();
    return 0;
}
