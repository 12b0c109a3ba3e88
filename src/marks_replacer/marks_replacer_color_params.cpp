// Rendering, screening, calibration, interpreting, sequence, profile and downsampling values
// of the job, and the separations of a placed file's run-list element.
#include "marks_replacer/marks_replacer.h"

#include <algorithm>

#include "infra/dbg_client.h"
#include "jdf/jdf_number_list.h"
#include "marks_replacer/xmr_attributes.h"

using JDF::KElement;
using JDF::WString;

namespace {

KElement xmrFirstLinked(const XMR_JDFUtil& util, const JDF::JDFNode& node, const char16_t* name) {
    return util.getLinkedResource(node, name, WString(), WString());
}

} // namespace

void MarksReplacer::getRenderingParams() {
    DBG_TRACE_SCOPE("MarksReplacer::getRenderingParams");
    const KElement r = xmrFirstLinked(m_jdfUtil, m_node, u"RenderingParams");
    if (r.isNull())
        return;
    const KElement resolution = r.GetElement(u"ObjectResolution");
    if (!resolution.isNull() && resolution.HasAttribute(u"Resolution")) {
        const JDF::JDFXYPair xy(resolution.GetAttribute(u"Resolution"));
        m_resolutionX = WString::valueOf(xy.GetX());
        m_resolutionY = WString::valueOf(xy.GetY());
    }
    if (r.HasAttribute(u"KVX:RendererType")) {
        const WString type = r.GetAttribute(u"KVX:RendererType");
        if (type == "Camelot")
            m_interpreter = u"Adobe CPSI Classic";
        else if (type == "Monza")
            m_interpreter = u"Adobe PDF PrintEngine";
        else
            m_interpreter = type;
    }
}

void MarksReplacer::getScreeningParams(const WString& signatureName, const WString& sheetName) {
    DBG_TRACE_SCOPE("MarksReplacer::getScreeningParams");
    const KElement found = xmrFirstLinked(m_jdfUtil, m_node, u"ScreeningParams");
    if (found.isNull())
        return;
    const JDF::JDFResource resource(found);
    const std::vector<WString> keys = resource.GetPartIDKeys();
    m_screeningPartitioned =
        std::find(keys.begin(), keys.end(), WString(u"SignatureName")) != keys.end() &&
        !resource.GetPartitions().empty();
    KElement r = resource;
    if (m_screeningPartitioned && !signatureName.empty()) {
        JDF::JDFAttributeMap map;
        map.put(u"SignatureName", signatureName);
        if (!sheetName.empty())
            map.put(u"SheetName", sheetName);
        const JDF::JDFResource part =
            resource.GetPartition(map, JDF::JDFResource::PartUsage_Implicit);
        if (!part.isNull())
            r = part;
    }
    m_objectScreening = r.HasAttribute(u"KVX:ObjectScreeningPolicy") &&
                        r.GetAttribute(u"KVX:ObjectScreeningPolicy") != "Ignore";
    for (const KElement& selector : r.GetChildElements(u"ScreenSelector")) {
        if (selector.HasAttribute(u"Frequency"))
            m_screenRuling = WString::valueOf(selector.GetAttribute(u"Frequency").toDouble());
        xmr::takeText(selector, u"SpotFunction", m_dotShape);
        xmr::takeText(selector, u"ScreeningFamily", m_screenSystem);
    }
}

void MarksReplacer::getTransferFunctionControl() {
    DBG_TRACE_SCOPE("MarksReplacer::getTransferFunctionControl");
    const KElement r = xmrFirstLinked(m_jdfUtil, m_node, u"TransferFunctionControl");
    if (r.isNull())
        return;
    const KElement process = r.GetElement(u"KVX:ProcessCalibration");
    if (!process.isNull()) {
        const WString policy = process.GetAttribute(u"KVX:ProcessCalibrationPolicy");
        if (policy == "UseDefault" || policy == "MatchElseUseDefault")
            xmr::takeText(process, u"KVX:ProcessCalibrationDefaultRecord", m_processCalCurve);
        xmr::takeText(process, u"KVX:ProcessCalibrationGroup", m_processCalGroup);
    }
    const KElement linearization = r.GetElement(u"KVX:Linearization");
    if (!linearization.isNull()) {
        if (linearization.GetAttribute(u"KVX:LinearizationPolicy") == "UseDefault")
            xmr::takeText(linearization, u"KVX:LinearizationDefaultRecord", m_linearizationCurve);
        xmr::takeText(linearization, u"KVX:LinearizationGroup", m_linearizationGroup);
    }
}

void MarksReplacer::getInterpretingParams() {
    DBG_TRACE_SCOPE("MarksReplacer::getInterpretingParams");
    m_interpretingRemoveProofColor = false;
    const KElement r = xmrFirstLinked(m_jdfUtil, m_node, u"InterpretingParams");
    if (!r.isNull())
        m_interpretingRemoveProofColor =
            xmr::jdfBool(r, u"KVX:RemoveProofColor", xmr::IfUnset::False);
}

void MarksReplacer::getSequenceParams() {
    DBG_TRACE_SCOPE("MarksReplacer::getSequenceParams");
    m_sequenceParams.clear();
    const KElement r = xmrFirstLinked(m_jdfUtil, m_node, u"KVX:SequenceParams");
    if (!r.isNull())
        m_sequenceParams = xmr::splitBlanks(r.GetAttribute(u"OutputColorPurposes"));
}

WString MarksReplacer::getPressProfile(const KElement& params) const {
    DBG_TRACE_SCOPE("MarksReplacer::getPressProfile");
    for (const KElement& fileSpec : params.GetChildElements(u"FileSpec")) {
        if (fileSpec.GetAttribute(u"ResourceUsage") != "FinalTargetDevice")
            continue;
        WString path;
        if (fileSpec.HasAttribute(u"URL") && urlToPath(fileSpec.GetAttribute(u"URL"), path))
            return xmr::fileNameOf(path);
        return WString();
    }
    return WString();
}

void MarksReplacer::getColorSpaceConversionParams() {
    DBG_TRACE_SCOPE("MarksReplacer::getColorSpaceConversionParams");
    m_colorSpaceConversion.clear();
    for (const KElement& r : m_jdfUtil.getLinkedResources(m_node, u"ColorSpaceConversionParams",
                                                          WString(), WString())) {
        const WString name = getPressProfile(r);
        if (name.empty())
            continue;
        if (!m_colorSpaceConversion.empty())
            m_colorSpaceConversion += u',';
        m_colorSpaceConversion += name;
    }
}

void MarksReplacer::getProofingParams() {
    DBG_TRACE_SCOPE("MarksReplacer::getProofingParams");
    const KElement r = xmrFirstLinked(m_jdfUtil, m_node, u"ProofingParams");
    if (!r.isNull()) {
        const KElement fileSpec = r.GetElement(u"FileSpec");
        if (!fileSpec.isNull() && fileSpec.HasAttribute(u"ResourceUsage") &&
            fileSpec.HasAttribute(u"URL") &&
            fileSpec.GetAttribute(u"ResourceUsage") == "ProoferProfile") {
            WString path;
            if (urlToPath(fileSpec.GetAttribute(u"URL"), path))
                m_proofingText = xmr::fileNameOf(path);
        }
    }
    if (!m_proofingText.empty())
        return;
    for (const KElement& media :
         m_jdfUtil.getLinkedResources(m_node, u"Media", WString(), WString())) {
        xmr::takeText(media, u"KVX:CPPColorProfile", m_proofingText);
        if (!m_proofingText.empty())
            break;
    }
}

void MarksReplacer::getImageCompressionParams() {
    DBG_TRACE_SCOPE("MarksReplacer::getImageCompressionParams");
    const KElement r = xmrFirstLinked(m_jdfUtil, m_node, u"ImageCompressionParams");
    if (r.isNull())
        return;
    const KElement c = r.GetElement(u"ImageCompression");
    if (c.isNull() || !xmr::jdfBool(c, u"DownsampleImages", xmr::IfUnset::False) ||
        !c.HasAttribute(u"ImageResolution") || !c.HasAttribute(u"ImageDownsampleThreshold"))
        return;
    const double resolution = xmr::jdfReal(c, u"ImageResolution", 0);
    const double threshold = xmr::jdfReal(c, u"ImageDownsampleThreshold", 2);
    m_imageResolution = resolution;
    m_imageDownsampleThreshold = threshold * resolution;
}

JDF::vWString MarksReplacer::getSeps(const KElement& element) {
    JDF::vWString seps;
    for (const KElement& fileSpec : element.GetChildElements(u"SeparationSpec")) {
        const WString name = fileSpec.GetAttribute(u"Name");
        if (!name.empty())
            seps.push_back(name);
    }
    return seps;
}

bool MarksReplacer::getCommonSeps(const KElement& element, JDF::vWString& seps) {
    seps.clear();
    const KElement common = element.GetElement(u"KVX:FilePageCommon");
    if (common.isNull())
        return false;
    seps = getSeps(common);
    return true;
}

bool MarksReplacer::getSpecialSeps(const KElement& element, int page, JDF::vWString& seps) {
    seps.clear();
    const WString decimal = WString::valueOf(page);
    for (const KElement& filePage : element.GetChildElements(u"KVX:FilePage")) {
        if (filePage.GetAttribute(u"Page") == decimal) {
            seps = getSeps(filePage);
            return true;
        }
    }
    return false;
}

bool MarksReplacer::getPageSeps(const KElement& element, int page, const JDF::vWString& commonSeps,
                                JDF::vWString& seps) {
    JDF::vWString special;
    const bool found = getSpecialSeps(element, page, special);
    seps = commonSeps;
    seps.insert(seps.end(), special.begin(), special.end());
    return found || !seps.empty();
}

void MarksReplacer::getCMYKUsage(const JDF::vWString& seps, bool& cyan, bool& magenta, bool& yellow,
                                 bool& black) {
    const auto has = [&](const char* name) {
        return std::find(seps.begin(), seps.end(), WString(name)) != seps.end();
    };
    cyan = has("Cyan");
    magenta = has("Magenta");
    yellow = has("Yellow");
    black = has("Black");
}

void MarksReplacer::fillCMYKUsage(XMR_RunListEntry& entry, const KElement& element,
                                  const JDF::vWString& commonSeps) {
    JDF::vWString seps;
    entry.separationsKnown = getPageSeps(element, entry.filePage, commonSeps, seps);
    if (entry.separationsKnown)
        getCMYKUsage(seps, entry.cmykUsage[0], entry.cmykUsage[1], entry.cmykUsage[2],
                     entry.cmykUsage[3]);
}
