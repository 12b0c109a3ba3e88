// Product, assembly, paper and sheet-text helpers of the marks replacer: the Assembly and
// paper Media readers and the texts the dynamic marks print per sheet.
#include "marks_replacer/marks_replacer.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "infra/dbg_client.h"
#include "jdf/jdf_number_list.h"
#include "marks_replacer/xmr_attributes.h"

using JDF::KElement;
using JDF::WString;

void MarksReplacer::getAssemblyResource() {
    DBG_TRACE_SCOPE("MarksReplacer::getAssemblyResource");
    const KElement assembly =
        m_jdfUtil.getLinkedResource(m_node, u"Assembly", WString(), WString());
    if (assembly.isNull())
        return;
    m_assembly = assembly;
    m_assemblyIDs.clear();
    m_sectionNumbers.clear();
    bool anyNumber = false;
    for (const KElement& section :
         assembly.GetChildrenByTagName(u"AssemblySection", WString(), JDF::JDFAttributeMap())) {
        const JDF::vWString ids = xmr::splitBlanks(section.GetAttribute(u"AssemblyIDs"));
        const JDF::vWString numbers = xmr::splitBlanks(section.GetAttribute(u"KVX:SectionNo"));
        for (size_t i = 0; i < ids.size(); ++i) {
            if (ids[i].empty() ||
                std::find(m_assemblyIDs.begin(), m_assemblyIDs.end(), ids[i]) !=
                    m_assemblyIDs.end())
                continue;
            m_assemblyIDs.push_back(ids[i]);
            if (i < numbers.size()) {
                m_sectionNumbers.push_back(numbers[i]);
                anyNumber = true;
            } else {
                m_sectionNumbers.push_back(WString());
            }
        }
    }
    if (!anyNumber)
        m_sectionNumbers.clear();
}

void MarksReplacer::readPaperMedia(const KElement& media) {
    m_paperName = media.GetAttribute(u"Brand");
    m_paperGrammage = WString::valueOf(xmr::jdfReal(media, u"Weight", 0)) + " g/m\u00b2";
    m_paperFormat = xmr::xyOr(media, u"Dimension", {0, 0});
    m_paperGrade = xmr::intOr(media, u"Grade", 0);
    char thickness[64];
    std::snprintf(thickness, sizeof thickness, "%.4f",
                  xmr::jdfReal(media, u"Thickness", 0) / 1000);
    m_paperThickness = WString(thickness) + " mm";
    m_paperMedia = media;
}

void MarksReplacer::getPaperMedia() {
    DBG_TRACE_SCOPE("MarksReplacer::getPaperMedia");
    m_paperMedia = KElement();
    for (const KElement& media :
         m_jdfUtil.getLinkedResources(m_node, u"Media", WString(), WString())) {
        if (media.GetAttribute(u"MediaType") == "Paper") {
            readPaperMedia(media);
            return;
        }
    }
}

WString MarksReplacer::getLayoutPartProductName(WString& out, const WString& signatureName,
                                                const WString& sheetName) const {
    DBG_TRACE_SCOPE("MarksReplacer::getLayoutPartProductName");
    out.clear();
    const KElement layout = m_jdfUtil.getLinkedResource(m_node, u"Layout", WString(), WString());
    if (layout.isNull())
        return out;
    JDF::JDFAttributeMap map;
    map.put(u"SignatureName", signatureName.empty() ? m_signatureName : signatureName);
    map.put(u"SheetName", sheetName.empty() ? m_sheetName : sheetName);
    // An unknown part usage reads as implicit: the deepest partition the keys reach.
    const JDF::JDFResource part =
        JDF::JDFResource(layout).GetPartition(map, JDF::JDFResource::PartUsage_Implicit);
    if (part.isNull())
        return out;
    const WString product = part.GetInheritedAttribute(u"KVX:Product");
    if (product.empty())
        return out;
    const KElement table =
        m_jdfUtil.getLinkedResource(m_node, u"KVX:VersionTable", WString(), WString());
    if (table.isNull())
        return out;
    JDF::JDFAttributeMap ref;
    ref.put(u"rRef", product);
    const std::vector<KElement> products = table.GetChildrenByTagName(u"Product", WString(), ref);
    if (!products.empty())
        out = products.front().GetAttribute(u"Name");
    return out;
}

bool MarksReplacer::getFoldingSheetID(const KElement& resource, WString& id) const {
    DBG_TRACE_SCOPE("MarksReplacer::getFoldingSheetID");
    id.clear();
    if (resource.isNull())
        return false;
    KElement r = resource;
    const JDF::JDFResource asResource(resource);
    if (resource.HasAttribute(u"PartIDKeys")) {
        JDF::JDFAttributeMap map;
        for (const WString& key : asResource.GetPartIDKeys()) {
            if (key == "SignatureName")
                map.put(key, m_signatureName);
            else if (key == "SheetName")
                map.put(key, m_sheetName);
            else if (key == "PartVersion" && !m_partVersions.empty())
                map.put(key, m_partVersions.front());
        }
        if (!map.empty())
            r = asResource.GetPartition(map, JDF::JDFResource::PartUsage_Explicit);
    }
    if (r.isNull())
        return false;
    if (r.HasAttribute(u"AssemblyIDs")) {
        id = r.GetAttribute(u"AssemblyIDs");
        return true;
    }
    bool found = false;
    for (const KElement& runList : r.GetChildElements(u"RunList")) {
        if (!runList.HasAttribute(u"AssemblyIDs"))
            continue;
        id += u' ';
        id += runList.GetAttribute(u"AssemblyIDs");
        found = true;
    }
    return found;
}

WString MarksReplacer::getSubmitComment(WString& out, const KElement& nodeInfo) {
    out.clear();
    if (nodeInfo.isNull())
        return out;
    const KElement mis = nodeInfo.GetElement(u"MISDetails");
    if (!mis.isNull()) {
        const KElement comment = mis.GetElement(u"Comment");
        if (!comment.isNull())
            out = comment.GetText();
    }
    if (out.empty()) {
        const KElement comment = nodeInfo.GetElement(u"Comment");
        if (!comment.isNull())
            out = comment.GetText();
    }
    if (out.empty()) {
        for (const KElement& child : nodeInfo.GetChildElements(u"NodeInfo")) {
            WString inner;
            if (!getSubmitComment(inner, child).empty()) {
                out = inner;
                break;
            }
        }
    }
    return out;
}

int MarksReplacer::getPlateCounter(const WString& plateNumber, int plateCount) {
    const size_t take = std::min<size_t>(plateCount >= 10 ? 2 : 1, plateNumber.length());
    if (take == 0)
        return 0;
    try {
        return plateNumber.rightStr(take).toIntegerStrict() + 1;
    } catch (const std::exception&) {
        return 0;
    }
}

WString MarksReplacer::getDateTimeStr(WString& out, const std::tm& t, long offsetWest) {
    const long absolute = offsetWest < 0 ? -offsetWest : offsetWest;
    char text[64];
    std::snprintf(text, sizeof text, "D:%04d%02d%02d%02d%02d%02d%c%02ld'%02ld'",
                  t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec,
                  offsetWest > 0 ? '-' : '+', absolute / 3600, absolute % 3600 / 60);
    out = WString(text);
    return out;
}
