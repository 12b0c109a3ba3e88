// Transfer functions and calibration of a job: the TransferFunctionControl's source, the
// maker's four calibration elements (linearization, process calibration, calibration file,
// recorder selection) and the curves of its TransferCurvePool.
#include "jobticket/kvpdf_base.h"

#include <algorithm>

#include "infra/dbg_client.h"
#include "jobticket/kvpdf_renderer_values.h"

using JDF::JDFEnumeration;
using JDF::KElement;
using JDF::WString;
using KvRenderer::Values;

namespace {

// Used by readList as the callback for one TransferCurveSet. It returns true in every case, so a
// set without CTM, Name or curves is still entered, with those fields as the fresh record had
// them.
bool transferReadCurveSet(const KElement& element, TransferCurveSetRec& set) {
    if (element.HasAttribute("CTM")) {
        const JDF::JDFMatrix m(element.GetAttribute("CTM"));
        for (std::size_t i = 0; i < 6; ++i)
            set.ctm[i] = m[i];
    }
    if (element.HasAttribute("Name"))
        set.name = element.GetAttribute("Name").getWide();
    // The curves are read by a nested readList straight into the set's own vector, so each set
    // carries its curves with it.
    KvRenderer::readList(element.GetChildElements("TransferCurve"), set.vCurves,
                         [](const KElement& c, TransferCurveRec& curve) {
                             // A TransferCurve without a Curve attribute still takes its place in
                             // vCurves, with no values in it, because the callback returns true
                             // either way.
                             if (c.HasAttribute("Curve")) {
                                 const JDF::JDFNumberList values(c.GetAttribute("Curve"));
                                 // Each number is forced into 0 to 1 before it is stored: -0.1,
                                 // 0.5 and 1.2 become 0, 0.5 and 1. The count of numbers stays the
                                 // same.
                                 for (double v : values.values())
                                     curve.curve.push_back(std::clamp(v, 0.0, 1.0));
                             }
                             return true;
                         });
    set.valid = 1;
    return true;
}

} // namespace

// Returns 1 on every path, so a caller learns what was read from the record
// (transferFunctionSource and the present marks), not from the result.
int KvPDF_Base::getJT_Renderer_JDFTransferFunctionControl(TransferFunctionRec& rec,
                                                          const WString& signatureName,
                                                          const WString& sheetName,
                                                          const WString& side) {
    constexpr const char* kName = "KvPDF_Base::getJT_Renderer_JDFTransferFunctionControl";
    DBG_TRACE_SCOPE(kName);
    // A ticket without the resource still says where transfer functions come from: the
    // document.
    if (!jdfDoc)
        return 1;
    // This must come after the test for a ticket: with no ticket the record stays untouched, while
    // a ticket without the resource sets the source to 1, the same number that "Document" has in
    // the list below.
    if (rendererTransferFunctionControl.isNull()) {
        rec.transferFunctionSource = 1;
        return 1;
    }
    KvRenderer::readPartition(
        rec, rendererTransferFunctionControl, {signatureName, sheetName, side}, kName,
        "JDFTransferFunctionControl", [&](const Values& v) {
            static const JDFEnumeration kSources{"Document", "Device", "Custom"};
            // Starting at 1 makes a partition without the attribute count as "Document", like a
            // missing resource. Positions count from 1, so "Device" gives 2 and "Custom" gives 3;
            // reordering the list would change the stored numbers.
            int position = 1;
            v.readEnum("TransferFunctionSource", kSources, position);
            rec.transferFunctionSource = position;

            // Each of the four calibration elements is optional and independent of the others. Its
            // present mark is set before any attribute is read, so an element with no attributes
            // can still be told from a missing one.
            if (const std::optional<Values> a = v.child("KVX:Linearization")) {
                LinearizationRec& r = rec.Linearization;
                r.present = 1;
                a->readText("KVX:LinearizationGroup", r.linearizationGroup);
                a->readText("KVX:LinearizationDefaultRecord", r.linearizationDefaultRecord);
                a->readText("KVX:LinearizationPolicy", r.linearizationPolicy);
                a->readText("KVX:LinearizationGroupFile", r.linearizationGroupFile);
                a->readText("KVX:PlateName", r.plateName);
            }
            // KVX:PlateName occurs here as well as in KVX:Linearization. Each element fills the
            // field of its own record, and neither value stands in for the other.
            if (const std::optional<Values> a = v.child("KVX:ProcessCalibration")) {
                ProcessCalibrationRec& r = rec.ProcessCalibration;
                r.present = 1;
                a->readText("KVX:ProcessCalibrationGroup", r.processCalibrationGroup);
                a->readText("KVX:PaperName", r.paperName);
                a->readText("KVX:PaperUniqueName", r.paperUniqueName);
                a->readText("KVX:ColorUsedForUnknownColors", r.colorUsedForUnknownColors);
                // The default record and the one for spot colors are read separately; when one is
                // missing, it is not filled from the other.
                a->readText("KVX:ProcessCalibrationDefaultRecord",
                            r.processCalibrationDefaultRecord);
                a->readText("KVX:ProcessCalibrationDefaultRecordForSpotColors",
                            r.processCalibrationDefaultRecordForSpotColors);
                a->readText("KVX:InkSetName", r.inkSetName);
                a->readText("KVX:InkSetUniqueName", r.inkSetUniqueName);
                a->readText("KVX:ProcessCalibrationPolicy", r.processCalibrationPolicy);
                a->readText("KVX:PressName", r.pressName);
                a->readText("KVX:PressUniqueName", r.pressUniqueName);
                a->readText("KVX:ProcessStandardName", r.processStandardName);
                a->readText("KVX:ProcessStandardUniqueName", r.processStandardUniqueName);
                a->readStrictBool("KVX:UseStandardInkSetForSpotColors",
                                  r.useStandardInkSetForSpotColors);
                a->readText("KVX:ProcessCalibrationGroupFile", r.processCalibrationGroupFile);
                a->readText("KVX:PlateName", r.plateName);
            }
            if (const std::optional<Values> a = v.child("KVX:PCACalibration")) {
                rec.PCACalibration.present = 1;
                a->readText("KVX:PCACalibrationFile", rec.PCACalibration.calibrationFile);
            }
            if (const std::optional<Values> a = v.child("KVX:CalibrationSelection")) {
                CalibrationSelectionRec& r = rec.CalibrationSelection;
                r.present = 1;
                a->readText("KVX:Category", r.category);
                a->readStrictBool("KVX:NegativePrint", r.negativePrint);
                a->readText("KVX:RecorderName", r.recorderName);
                a->readXY("KVX:Resolution", r.resolution);
            }
            // The pool only wraps the sets and leaves no mark of its own in the record. Without
            // it, the list of curve sets is not touched here.
            if (const KElement pool = v.element("TransferCurvePool"); !pool.isNull())
                KvRenderer::readList(pool.GetChildElements("TransferCurveSet"),
                                     rec.vTransferCurveSets, transferReadCurveSet);
        });
    return 1;
}
