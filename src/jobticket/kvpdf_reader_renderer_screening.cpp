// Screening of a job: the ScreeningParams linked for a process (by the combined node's
// CombinedProcessIndex), its ScreenSelectors with the settings policy of each value, the
// Device's DeviceType and the maximum area coverage of the "KVX:AreaCoverage" resource.
#include "jobticket/kvpdf_base.h"

#include <type_traits>

#include "infra/dbg_client.h"
#include "jdf/jdf_doc.h"
#include "jobticket/kvpdf_renderer_values.h"

using JDF::JDFEnumeration;
using JDF::JDFResource;
using JDF::KElement;
using JDF::WString;
using KvRenderer::Values;

namespace {

const JDFEnumeration kScreeningTypeValues{
    "AM", "FM", "Adaptive", "ErrorDiffusion", "HybridAM-FM", "HybridAMline-dot"};
const JDFEnumeration kScreeningPolicyValues{"BestEffort", "MustHonor", "OperatorIntervention"};
const WString kScreeningBlanks(" \t\r\n");

bool screeningListNames(const KElement& selector, const char* list, const char* attribute) {
    if (!selector.HasAttribute(list))
        return false;
    for (const WString& t : selector.GetAttribute(list).tokenize(kScreeningBlanks))
        if (t == attribute)
            return true;
    return false;
}

// The settings policy of one attribute of a selector into policy; kept when the selector has
// no SettingsPolicy of its own or one outside the three.
void screeningPolicy(const KElement& selector, const char* attribute, int32_t& policy) {
    if (!selector.HasAttribute("SettingsPolicy"))
        return;
    const WString p = selector.GetAttribute("SettingsPolicy");
    WString applies = p;
    if (p != "BestEffort" && screeningListNames(selector, "BestEffortExceptions", attribute))
        applies = "BestEffort";
    else if (p != "MustHonor" && screeningListNames(selector, "MustHonorExceptions", attribute))
        applies = "MustHonor";
    else if (p != "OperatorIntervention" &&
             screeningListNames(selector, "OperatorInterventionExceptions", attribute))
        applies = "OperatorIntervention";
    const int position = kScreeningPolicyValues.GetEnum(applies);
    if (position != 0)
        policy = position - 1;
}

// Attribute `attribute` of a selector into value and, where it is there, its settings policy
// into policy.
template <typename T>
void screeningReadWithPolicy(const KElement& selector, const Values& v, const char* attribute,
                             T& value, int32_t& policy) {
    bool read = false;
    if constexpr (std::is_same_v<T, double>)
        read = v.readNumber(attribute, value);
    else
        read = v.readText(attribute, value);
    if (read)
        screeningPolicy(selector, attribute, policy);
}

void screeningReadSelector(const KElement& selector, ScreenSelectorRec& s) {
    const Values v = Values::own(selector);
    screeningReadWithPolicy(selector, v, "Angle", s.angle, s.anglePolicy);
    screeningReadWithPolicy(selector, v, "AngleMap", s.angleMap, s.angleMapPolicy);
    screeningReadWithPolicy(selector, v, "DotSize", s.dotSize, s.dotSizePolicy);
    screeningReadWithPolicy(selector, v, "Frequency", s.frequency, s.frequencyPolicy);
    screeningReadWithPolicy(selector, v, "ScreeningFamily", s.screeningFamily,
                            s.screeningFamilyPolicy);
    screeningReadWithPolicy(selector, v, "SpotFunction", s.spotFunction, s.spotFunctionPolicy);
    v.readNumber("KVX:MinDotSize", s.minDotSize);
    v.readNumber("KVX:MaxDotSize", s.maxDotSize);
    int position = 0;
    if (v.readEnum("ScreeningType", kScreeningTypeValues, position)) {
        s.screeningType = position;
        screeningPolicy(selector, "ScreeningType", s.screeningTypePolicy);
    }
    if (v.readText("Separation", s.separation))
        screeningPolicy(selector, "Separation", s.separationPolicy);
    else
        s.separation = L"All";
    if (v.has("SourceFrequency")) {
        const JDF::JDFNumberRange range(v.text("SourceFrequency"));
        s.sourceFrequency[0] = range.GetLeft();
        s.sourceFrequency[1] = range.GetRight();
        screeningPolicy(selector, "SourceFrequency", s.sourceFrequencyPolicy);
    }
    if (v.has("SourceObjects")) {
        static const JDFEnumeration kObjects{"All",     "ImagePhotographic", "ImageScreenShot",
                                             "LineArt", "SmoothShades",      "Text"};
        s.vSourceObjects.clear();
        for (const WString& t : v.text("SourceObjects").tokenize(kScreeningBlanks))
            s.vSourceObjects.push_back(kObjects.GetEnum(t) ? t.getWide() : std::wstring(L"All"));
        screeningPolicy(selector, "SourceObjects", s.sourceObjectsPolicy);
    }
}

// The ScreeningParams that a combined root node links for processUsage (the first link whose
// CombinedProcessIndex holds the position of the process in Types) into resource: its root,
// null when the link names none. False, resource untouched, when no link is for the process.
bool screeningForProcess(const JDF::JDFDoc& doc, const WString& processUsage,
                         JDFResource& resource) {
    const JDF::JDFNode root = doc.GetJDFRoot();
    if (root.isNull())
        return false;
    std::vector<WString> types;
    if (root.GetType() == "Combined")
        types = root.GetTypes();
    else
        types.push_back(root.GetType());
    int position = -1;
    for (std::size_t i = 0; i < types.size() && position < 0; ++i)
        if (types[i] == processUsage)
            position = static_cast<int>(i);
    if (position < 0)
        return false;
    for (const JDF::JDFResourceLink& link : root.GetLinks("ScreeningParamsLink")) {
        const JDF::JDFIntegerList indexes = link.GetCombinedProcessIndex();
        if (indexes.Contains(position)) {
            resource = link.GetLinkRoot();
            return true;
        }
    }
    return false;
}

// The values and selectors of the ScreeningParams (partition).
void screeningRead(ScreeningParamsRec& rec, const Values& v) {
    rec.origin = 2;
    v.readStrictBool("KVX:IgnoreSourceFrequency", rec.ignoreSourceFrequency);
    v.readText("KVX:ObjectScreeningPolicy", rec.objectScreeningPolicy);
    v.readInteger("KVX:TrackHalftoneInsideAtomicRegion", rec.trackHalftoneInsideAtomicRegion);
    v.readText("KVX:FrequencyOrigin", rec.frequencyOrigin);
    v.readBool("AbortJobWhenScreenMatchingFails", rec.abortJobWhenScreenMatchingFails);
    v.readText("KVX:FilterTableDirectory", rec.filterTableDirectory);
    const std::vector<KElement> selectors = v.elements("ScreenSelector");
    KvRenderer::readList(selectors, rec.vScreenSelectors,
                         [](const KElement& selector, ScreenSelectorRec& s) {
                             screeningReadSelector(selector, s);
                             s.set = 1;
                             return true;
                         });
    if (!selectors.empty()) {
        if (v.has("KVX:ScreenAlignment"))
            rec.screenAlignment = v.text("KVX:ScreenAlignment") == "ScreenAlignedToPage" ? 1 : 2;
        if (v.has("KVX:OptimizeStepAndRepeat"))
            rec.optimizeStepAndRepeat =
                JDF::JDFToBoolean(v.text("KVX:OptimizeStepAndRepeat")) ? 1 : 0;
    }
}

} // namespace

int KvPDF_Base::getJT_Renderer_JDFScreeningParams(ScreeningParamsRec& rec,
                                                  const WString& processUsage,
                                                  const WString& signatureName,
                                                  const WString& sheetName, const WString& side) {
    constexpr const char* kName = "KvPDF_Base::getJT_Renderer_JDFScreeningParams";
    DBG_TRACE_SCOPE(kName);
    // Without a ticket nothing is read; a ticket without ScreeningParams still gives the
    // device's type and the area coverage.
    if (!jdfDoc)
        return 1;
    JDFResource resource = rendererScreeningParams;
    if (!processUsage.empty() && jdfDoc) {
        // A malformed CombinedProcessIndex leaves the job's handle.
        try {
            JDFResource linked;
            if (screeningForProcess(*jdfDoc, processUsage, linked))
                resource = linked;
        } catch (...) {
        }
    }
    const KvRenderer::PartKeys keys{signatureName, sheetName, side};
    KvRenderer::readOrRestore(rec, kName, "JDFScreeningParams", [&] {
        if (!resource.isNull()) {
            const JDFResource p = KvRenderer::choosePartition(resource, keys);
            rec.present = 1;
            rec.partitioned = KvRenderer::isPartitioned(p);
            screeningRead(rec, Values::inherited(p));
        }
        // The device and the area coverage count also when no ScreeningParams was read.
        if (!rendererDevice.isNull()) {
            const JDFResource device = KvRenderer::choosePartition(rendererDevice, keys);
            if (Values::inherited(device).readText("DeviceType", rec.deviceType))
                rec.deviceTypeGiven = 1;
        }
        if (!rendererAreaCoverage.isNull())
            Values::own(rendererAreaCoverage)
                .readNumber("KVX:MaximumAreaCoverage", rec.maximumAreaCoverage);
    });
    return 1;
}
