// Trapping of a job: the TrappingDetails' switches and separation order, and the trapping
// parameters per trap region (page ranges with their own TrappingParams) or, under default
// trapping, once for the whole resource.
#include "jobticket/kvpdf_base.h"

#include "infra/dbg_client.h"
#include "jobticket/kvpdf_renderer_values.h"

using JDF::JDFEnumeration;
using JDF::JDFResource;
using JDF::KElement;
using JDF::WString;
using KvRenderer::Values;

namespace {

void trappingReadParams(const KElement& element, TrappingParamsRec& t) {
    static const JDFEnumeration kPlacements{"Center", "Choke", "Normal", "Spread"};
    t.present = 1;
    const Values v = Values::own(element);
    v.readNumber("BlackColorLimit", t.blackColorLimit);
    v.readNumber("BlackDensityLimit", t.blackDensityLimit);
    v.readNumber("BlackWidth", t.blackWidth);
    if (!v.readBool("Enabled", t.enabled))
        t.enabled = 1;
    v.readText("HalftoneName", t.halftoneName);
    v.readBool("ImageInternalTrapping", t.imageInternalTrapping);
    v.readInteger("ImageResolution", t.imageResolution);
    v.readBool("ImageMaskTrapping", t.imageMaskTrapping);
    v.readBool("ImageToImageTrapping", t.imageToImageTrapping);
    v.readBool("ImageToObjectTrapping", t.imageToObjectTrapping);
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
    const std::vector<KElement> zones = element.GetChildElements("ColorantZoneDetails");
    if (!zones.empty()) {
        t.vColorantZoneDetails.clear();
        for (const KElement& z : zones) {
            ColorantZoneDetailsRec d;
            d.flag = 1;
            const Values a = Values::own(z);
            a.readNumber("StepLimit", d.stepLimit);
            a.readNumber("TrapColorScaling", d.trapColorScaling);
            a.readText("Colorant", d.colorant);
            d.spareText = L"Normal";
            t.vColorantZoneDetails.push_back(std::move(d));
        }
    }
}

} // namespace

int KvPDF_Base::getJT_Renderer_JDFTrappingDetails(TrappingDetailsRec& rec,
                                                  const WString& signatureName,
                                                  const WString& sheetName, const WString& side) {
    constexpr const char* kName = "KvPDF_Base::getJT_Renderer_JDFTrappingDetails";
    DBG_TRACE_SCOPE(kName);
    if (rendererTrappingDetails.isNull())
        return 1;
    KvRenderer::readPartition(
        rec, rendererTrappingDetails, signatureName, sheetName, side, kName,
        "Failed to get Values from JDFTrappingDetails Resource!",
        [&](const JDFResource& p, const Values& v) {
            v.readBool("IgnoreFileParams", rec.ignoreFileParams);
            v.readBool("Trapping", rec.trapping);
            v.readInteger("TrappingType", rec.trappingType);
            if (const KElement order = v.element("TrappingOrder"); !order.isNull()) {
                const std::vector<KElement> separationSpecs = order.GetChildElements("SeparationSpec");
                if (!separationSpecs.empty()) {
                    rec.vTrappingOrder.clear();
                    for (const KElement& s : separationSpecs)
                        if (s.HasAttribute("Name"))
                            rec.vTrappingOrder.push_back(s.GetAttribute("Name").getWide());
                }
            }
            rec.vTrapRegions.clear();
            const std::vector<KElement> regions = v.elements("TrapRegion");
            if (!regions.empty()) {
                for (const KElement& r : regions) {
                    TrapRegionRec region;
                    if (r.HasAttribute("Pages")) {
                        const JDF::JDFIntegerRangeList pages(r.GetAttribute("Pages"));
                        for (const JDF::JDFIntegerRange& range : pages.ranges()) {
                            region.pages.push_back(range.GetLeft());
                            region.pages.push_back(range.GetRight());
                        }
                    }
                    if (r.HasAttribute("TrapZone"))
                        region.trapZone = r.GetAttribute("TrapZone").getWide();
                    const KElement params = r.GetElement("TrappingParams");
                    if (params.isNull())
                        continue;
                    trappingReadParams(params, region.Trapping);
                    region.flag = 1;
                    rec.vTrapRegions.push_back(std::move(region));
                }
            } else if (v.has("DefaultTrapping") && JDF::JDFToBoolean(v.text("DefaultTrapping"))) {
                if (const KElement params = v.element("TrappingParams"); !params.isNull())
                    trappingReadParams(params, rec.DefaultTrapping);
            }
        });
    return 1;
}
