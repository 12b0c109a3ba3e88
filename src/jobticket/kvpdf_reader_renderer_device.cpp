// Renderer parameters held as flat attribute sets: the job's FontPolicy, and the
// RenderingParams, InterpretingParams (with the flatness and hairline policies) and
// ImageSetterParams (with the window for absolute imaging) of a signature, sheet or side.
#include "jobticket/kvpdf_base.h"

#include "infra/dbg_client.h"
#include "jdf/exception.h"
#include "jobticket/kvpdf_renderer_values.h"

using JDF::JDFEnumeration;
using JDF::KElement;
using JDF::WString;
using KvRenderer::Values;

namespace {

// The schema's MirrorAround and CenterAcross: positions 1 to 4 are the record's codes, and an
// unlisted value is stored as 1 (None).
const JDFEnumeration kDeviceAxisValues{"None", "FeedDirection", "MediaWidth", "Both"};
// Positive is position 1 and Negative 2, the same numbers readDevicePolarity stores.
const JDFEnumeration kDevicePolarityValues{"Positive", "Negative"};
// High, Normal and Draft are stored as 1, 2 and 3, directly from their positions.
const JDFEnumeration kDevicePrintQualityValues{"High", "Normal", "Draft"};
const JDFEnumeration kDeviceBandOrderingValues{"BandMajor", "ColorMajor"};

// Shared by MirrorAround and CenterAcross so that both use one coding. "MediaWidth" gives 3 and
// "Both" gives 4; a missing attribute leaves out as it was.
void readDeviceAxis(const Values& v, const char* name, int32_t& out) {
    int position = 0;
    if (v.readEnum(name, kDeviceAxisValues, position))
        out = position == 0 ? 1 : position;
}

void readDevicePolarity(const Values& v, int32_t& out) {
    int position = 0;
    // Only "Positive" gives 1. An unlisted text has position 0 and is stored as 2, just like
    // "Negative"; a missing attribute changes nothing.
    if (v.readEnum("Polarity", kDevicePolarityValues, position))
        out = position == 1 ? 1 : 2;
}

// Resolution of the first ObjectResolution child; without Resolution, orZero gives 0, 0.
void readObjectResolution(const Values& v, double out[2], bool orZero) {
    const std::optional<Values> first = v.child("ObjectResolution");
    if (!first)
        return;
    // The read comes first, so the zeros are written only when the child exists but lacks
    // Resolution. With no ObjectResolution child at all, out is unchanged even if orZero is set.
    if (!first->readXY("Resolution", out) && orZero)
        out[0] = out[1] = 0;
}

} // namespace

int KvPDF_Base::getJT_Renderer_JDFFontPolicy(FontPolicyRec& rec) {
    constexpr const char* kName = "KvPDF_Base::getJT_Renderer_JDFFontPolicy";
    DBG_TRACE_SCOPE(kName);
    // The resource root: a job-wide policy has no keys.
    const WString none;
    KvRenderer::readPartition(
        rec, rendererFontPolicy, {none, none, none}, kName, "JDFFontPolicy", [&](const Values& v) {
            v.readText("PreferredFont", rec.preferredFont);
            v.readBool("UseDefaultFont", rec.useDefaultFont);
            v.readBool("UseFontEmulation", rec.useFontEmulation);
            // The callback's result is that of readText: a directory element without a URL
            // attribute answers false and asks for no entry in the list.
            KvRenderer::readList(v.elements("KVX:ReferenceFontDirectory"),
                                 rec.vReferenceFontDirectories,
                                 [](const KElement& d, std::wstring& url) {
                                     return Values::own(d).readText("URL", url);
                                 });
        });
    return 1;
}

// Reads the same resource as the automated overprint reader, but only the attributes here and its
// ObjectResolution; the nested overprint element is left to that reader.
int KvPDF_Base::getJT_Renderer_JDFRenderingParams(RenderingParamsRec& rec,
                                                  const WString& signatureName,
                                                  const WString& sheetName, const WString& side) {
    constexpr const char* kName = "KvPDF_Base::getJT_Renderer_JDFRenderingParams";
    DBG_TRACE_SCOPE(kName);
    KvRenderer::readPartition(
        rec, rendererRenderingParams, {signatureName, sheetName, side}, kName, "JDFRenderingParams",
        [&](const Values& v) {
            // Passing true means an ObjectResolution without Resolution overwrites the record with
            // 0, 0.
            readObjectResolution(v, rec.objectResolution, true);
            v.readInteger("ColorantDepth", rec.colorantDepth);
            v.readText("KVX:PaperName", rec.paperName);
            v.readInteger("BandHeight", rec.bandHeight);
            int position = 0;
            // Position 1, BandMajor, is stored as 1. ColorMajor and unlisted texts both become 2.
            if (v.readEnum("BandOrdering", kDeviceBandOrderingValues, position))
                rec.bandOrdering = position == 1 ? 1 : 2;
            v.readInteger("BandWidth", rec.bandWidth);
            v.readStrictBool("ADBE:Frame", rec.frame);
            v.readStrictBool("ADBE:ACREnableMTR", rec.enableMTR);
            v.readBool("Interleaved", rec.interleaved);
        });
    return 1;
}

int KvPDF_Base::getJT_Renderer_JDFInterpretingParams(InterpretingParamsRec& rec,
                                                     const WString& signatureName,
                                                     const WString& sheetName,
                                                     const WString& side) {
    constexpr const char* kName = "KvPDF_Base::getJT_Renderer_JDFInterpretingParams";
    DBG_TRACE_SCOPE(kName);
    KvRenderer::readPartition(
        rec, rendererInterpretingParams, {signatureName, sheetName, side}, kName,
        "JDFInterpretingParams", [&](const Values& v) {
            v.readStrictBool("KVX:AddTrimBoxLines", rec.addTrimBoxLines);
            // Passing false keeps the record's resolution when the child has no Resolution, where
            // the RenderingParams reader would store zeros.
            readObjectResolution(v, rec.objectResolution, false);
            v.readXY("ScalingOrigin", rec.scalingOrigin);
            // The policy must be read before it is compared, and the left side of the condition
            // does that. "Repair" with MinMaxFlatness "0.5 2" stores 0.5 and 2; under another
            // policy, or none in the ticket, the limits are ignored even if given. The read also
            // keeps a policy already in the record from triggering the second step.
            if (v.readText("KVX:FlatnessPolicy", rec.flatnessPolicy) &&
                rec.flatnessPolicy == L"Repair")
                v.readXY("KVX:MinMaxFlatness", rec.minMaxFlatness);
            // Follows the flatness pattern with a single number: MinLineWidth counts only when
            // this ticket gives the policy "Repair".
            if (v.readText("KVX:HairlinePolicy", rec.hairlinePolicy) &&
                rec.hairlinePolicy == L"Repair")
                v.readNumber("KVX:MinLineWidth", rec.minLineWidth);
            v.readStrictBool("KVX:IgnorePDLPageBlendSpace", rec.ignorePDLPageBlendSpace);
            v.readStrictBool("KVX:IgnorePDLAllBlendSpaces", rec.ignorePDLAllBlendSpaces);
            v.readStrictBool("KVX:ACRIgnoreSuppressableErrors", rec.ignoreSuppressableErrors);
            v.readStrictBool("KVX:SuppressPageRotatedWarning", rec.suppressPageRotatedWarning);
            readDeviceAxis(v, "MirrorAround", rec.mirrorAround);
            readDevicePolarity(v, rec.polarity);
            int position = 0;
            // Unlike the axis and polarity readers, this one has no fallback: an unlisted
            // PrintQuality is stored as 0.
            if (v.readEnum("PrintQuality", kDevicePrintQualityValues, position))
                rec.printQuality = position;
            v.readStrictBool("KVX:OverprintEmulation", rec.overprintEmulation);
        });
    return 1;
}

int KvPDF_Base::getJT_Renderer_JDFImageSetterParams(ImageSetterParamsRec& rec,
                                                    const WString& signatureName,
                                                    const WString& sheetName, const WString& side) {
    constexpr const char* kName = "KvPDF_Base::getJT_Renderer_JDFImageSetterParams";
    DBG_TRACE_SCOPE(kName);
    KvRenderer::readPartition(
        rec, rendererImageSetterParams, {signatureName, sheetName, side}, kName,
        "JDFImageSetterParams", [&](const Values& v) {
            // Absolute imaging needs both attributes. If only one is there it is ignored without
            // an error, and neither field of the record changes.
            if (v.has("BurnOutArea") && v.has("KVX:AbsolutePrintExposingWindow")) {
                // Both values go into locals first. If the burn-out area parses but the window
                // does not, the record has not yet been half filled.
                double burnOut[2] = {0, 0};
                double window[4] = {0, 0, 0, 0};
                try {
                    v.readXY("BurnOutArea", burnOut);
                    const JDF::JDFRectangle r(v.text("KVX:AbsolutePrintExposingWindow"));
                    for (int i = 0; i < 4; ++i)
                        window[i] = r[static_cast<std::size_t>(i)];
                } catch (const JDF::IllegalArgumentException&) {
                    // An IllegalArgumentException from either value becomes this one exception, so
                    // the message does not tell which of the two was bad. Other exception types
                    // pass through unchanged. The remaining attributes below are not read in that
                    // case.
                    throw JDF::Exception("Invalid parameters for absolute imaging "
                                         "(!burnOutArea.IsValid() || !rectExpWind.IsValid())");
                }
                // Reached only when both texts were accepted, so area and window in the record
                // always come from the same read.
                rec.burnOutArea[0] = burnOut[0];
                rec.burnOutArea[1] = burnOut[1];
                for (int i = 0; i < 4; ++i)
                    rec.absoluteExposingWindow[i] = window[i];
            }
            // CenterAcross goes through the same helper as MirrorAround, so "FeedDirection" is 2
            // in both fields.
            readDeviceAxis(v, "CenterAcross", rec.centerAcross);
            v.readBool("CutMedia", rec.cutMedia);
            readDeviceAxis(v, "MirrorAround", rec.mirrorAround);
            readDevicePolarity(v, rec.polarity);
            v.readBool("Punch", rec.punch);
            v.readText("PunchType", rec.punchType);
            v.readNumber("RollCut", rec.rollCut);
        });
    return 1;
}
