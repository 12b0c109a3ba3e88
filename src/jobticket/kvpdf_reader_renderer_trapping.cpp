// Trapping of a job: the TrappingDetails' switches and separation order, and the trapping
// parameters per trap region (page ranges with their own TrappingParams) or, under default
// trapping, once for the whole resource.
#include "jobticket/kvpdf_base.h"

#include "infra/dbg_client.h"
#include "jobticket/kvpdf_renderer_values.h"

using JDF::JDFEnumeration;
using JDF::KElement;
using JDF::WString;
using KvRenderer::Values;

namespace {

// Serves both a trap region and default trapping. It reads the element's own attributes, not
// inherited ones. Enabled, MinimumBlackWidth, TrapEndStyle and TrapJoinStyle get a fallback when
// they are not read; the other attributes have none here.
void trappingReadParams(const KElement& element, TrappingParamsRec& t) {
    static const JDFEnumeration kPlacements{"Center", "Choke", "Normal", "Spread"};
    t.present = 1;
    const Values v = Values::own(element);
    v.readNumber("BlackColorLimit", t.blackColorLimit);
    v.readNumber("BlackDensityLimit", t.blackDensityLimit);
    v.readNumber("BlackWidth", t.blackWidth);
    // The fallback hangs on the result of the read and not on the field, so a missing Enabled
    // means enabled while an explicit false is kept.
    if (!v.readBool("Enabled", t.enabled))
        t.enabled = 1;
    v.readText("HalftoneName", t.halftoneName);
    v.readBool("ImageInternalTrapping", t.imageInternalTrapping);
    v.readInteger("ImageResolution", t.imageResolution);
    v.readBool("ImageMaskTrapping", t.imageMaskTrapping);
    v.readBool("ImageToImageTrapping", t.imageToImageTrapping);
    v.readBool("ImageToObjectTrapping", t.imageToObjectTrapping);
    // The position goes through a local variable, so the record changes only when the placement
    // was read. Center is 1, Choke 2, Normal 3 and Spread 4.
    int position = 0;
    if (v.readEnum("ImageTrapPlacement", kPlacements, position))
        t.imageTrapPlacement = position;
    v.readNumber("ImageTrapWidth", t.imageTrapWidth);
    if (!v.readNumber("MinimumBlackWidth", t.minimumBlackWidth))
        t.minimumBlackWidth = 0;
    v.readNumber("SlidingTrapLimit", t.slidingTrapLimit);
    v.readNumber("StepLimit", t.stepLimit);
    v.readNumber("TrapColorScaling", t.trapColorScaling);
    if (!v.readText("TrapEndStyle", t.trapEndStyle))
        t.trapEndStyle = L"Miter";
    if (!v.readText("TrapJoinStyle", t.trapJoinStyle))
        t.trapJoinStyle = L"Miter";
    v.readNumber("TrapWidth", t.trapWidth);
    KvRenderer::readList(element.GetChildElements("ColorantZoneDetails"), t.vColorantZoneDetails,
                         [](const KElement& z, ColorantZoneDetailsRec& d) {
                             // Set for each zone whatever attributes it has, and since the
                             // callback returns true, a zone without a Colorant is entered too.
                             d.flag = 1;
                             const Values a = Values::own(z);
                             // A zone has its own StepLimit and TrapColorScaling. The values of
                             // the enclosing parameters are not copied into a zone that lacks
                             // them.
                             a.readNumber("StepLimit", d.stepLimit);
                             a.readNumber("TrapColorScaling", d.trapColorScaling);
                             a.readText("Colorant", d.colorant);
                             // A fixed text, not taken from the ticket.
                             d.spareText = L"Normal";
                             return true;
                         });
}

// A region without TrappingParams is left out.
bool trappingReadRegion(const KElement& r, TrapRegionRec& region) {
    // Ranges are stored as pairs of first and last page, not expanded: 0 to 3 and 8 to 9 become 0,
    // 3, 8, 9. The list therefore has an even length, and a reader must take it two by two.
    if (r.HasAttribute("Pages")) {
        const JDF::JDFIntegerRangeList pages(r.GetAttribute("Pages"));
        for (const JDF::JDFIntegerRange& range : pages.ranges()) {
            region.pages.push_back(range.GetLeft());
            region.pages.push_back(range.GetRight());
        }
    }
    if (r.HasAttribute("TrapZone"))
        region.trapZone = r.GetAttribute("TrapZone").getWide();
    // Pages and TrapZone are already in the region record at this point. That has no effect when
    // the parameters are missing, since false makes readList drop the record.
    const KElement params = r.GetElement("TrappingParams");
    if (params.isNull())
        return false;
    trappingReadParams(params, region.Trapping);
    region.flag = 1;
    return true;
}

} // namespace

// Returns 1 whether or not anything was read. The switches and the separation order are read
// first, then either the trap regions or the default parameters, never both.
int KvPDF_Base::getJT_Renderer_JDFTrappingDetails(TrappingDetailsRec& rec,
                                                  const WString& signatureName,
                                                  const WString& sheetName, const WString& side) {
    constexpr const char* kName = "KvPDF_Base::getJT_Renderer_JDFTrappingDetails";
    DBG_TRACE_SCOPE(kName);
    KvRenderer::readPartition(
        rec, rendererTrappingDetails, {signatureName, sheetName, side}, kName, "JDFTrappingDetails",
        [&](const Values& v) {
            v.readBool("IgnoreFileParams", rec.ignoreFileParams);
            v.readBool("Trapping", rec.trapping);
            v.readInteger("TrappingType", rec.trappingType);
            if (const KElement order = v.element("TrappingOrder"); !order.isNull())
                KvRenderer::readList(order.GetChildElements("SeparationSpec"), rec.vTrappingOrder,
                                     [](const KElement& s, std::wstring& name) {
                                         // The result of the read decides about the entry: a
                                         // SeparationSpec without a Name adds no empty name to the
                                         // trapping order.
                                         return Values::own(s).readText("Name", name);
                                     });
            // Cleared ahead of the choice below, so that no regions remain from an earlier use of
            // the record when default trapping applies.
            rec.vTrapRegions.clear();
            const std::vector<KElement> regions = v.elements("TrapRegion");
            // The test is on the TrapRegion elements found, not on the regions entered. If a
            // ticket has one region and it is dropped for want of TrappingParams, DefaultTrapping
            // is still not looked at.
            if (!regions.empty()) {
                KvRenderer::readList(regions, rec.vTrapRegions, trappingReadRegion);
            } else if (v.has("DefaultTrapping") && JDF::JDFToBoolean(v.text("DefaultTrapping"))) {
                // With DefaultTrapping true but no TrappingParams, the default record is not
                // written, and its present mark is not set here.
                if (const KElement params = v.element("TrappingParams"); !params.isNull())
                    trappingReadParams(params, rec.DefaultTrapping);
            }
        });
    return 1;
}
