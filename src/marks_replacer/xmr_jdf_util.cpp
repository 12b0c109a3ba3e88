#include "marks_replacer/xmr_jdf_util.h"

#include <algorithm>

#include "infra/dbg_client.h"

using JDF::JDFAttributeMap;
using JDF::KElement;
using JDF::WString;

std::vector<KElement> XMR_JDFUtil::getLinkedResources(const JDF::JDFNode& node,
                                                      const WString& resourceName,
                                                      const WString& usage,
                                                      const WString& processUsage) const {
    std::vector<KElement> result;
    if (node.isNull() || node.GetResourceLinkPool().isNull())
        return result;
    JDFAttributeMap map;
    if (!usage.empty())
        map.put(u"Usage", usage);
    if (!processUsage.empty())
        map.put(u"ProcessUsage", processUsage);
    for (const JDF::JDFResourceLink& link : node.GetLinks(resourceName + "Link", map)) {
        const JDF::JDFResource root = link.GetLinkRoot();
        if (!root.isNull())
            result.push_back(root);
    }
    return result;
}

std::vector<KElement> XMR_JDFUtil::getInputResources(const JDF::JDFNode& node,
                                                     const WString& resourceName) const {
    return getLinkedResources(node, resourceName, u"Input", WString());
}

KElement XMR_JDFUtil::getLinkedResource(const JDF::JDFNode& node, const WString& resourceName,
                                        const WString& usage, const WString& processUsage) const {
    std::vector<KElement> all = getLinkedResources(node, resourceName, usage, processUsage);
    return all.empty() ? KElement() : all.front();
}

KElement XMR_JDFUtil::getInputResource(const JDF::JDFNode& node,
                                       const WString& resourceName) const {
    return getLinkedResource(node, resourceName, u"Input", WString());
}

namespace {

JDF::vWString xmrSeparationNames(const KElement& holder) {
    JDF::vWString names;
    for (const KElement& separation : holder.GetChildElements(u"SeparationSpec"))
        names.push_back(separation.GetAttribute(u"Name"));
    return names;
}

bool xmrContains(const JDF::vWString& list, const WString& name) {
    return std::find(list.begin(), list.end(), name) != list.end();
}

} // namespace

XMR_ColorantControl::XMR_ColorantControl(const KElement& colorantControl) {
    DBG_TRACE_SCOPE("XMR_ColorantControl::XMR_ColorantControl");
    setColorantControl(colorantControl);
}

void XMR_ColorantControl::reset() {
    DBG_TRACE_SCOPE("XMR_ColorantControl::reset");
    colorantOrder.clear();
    colorantParams.clear();
    aliasMap.clear();
    deviceNSeparations.clear();
}

void XMR_ColorantControl::setColorantControl(const KElement& cc) {
    DBG_TRACE_SCOPE("XMR_ColorantControl::setColorantControl");
    reset();
    if (cc.isNull())
        return;
    const KElement order = cc.GetElement(u"ColorantOrder");
    if (!order.isNull())
        colorantOrder = xmrSeparationNames(order);
    const KElement params = cc.GetElement(u"ColorantParams");
    if (!params.isNull())
        colorantParams = xmrSeparationNames(params);
    for (const KElement& alias : cc.GetChildElements(u"ColorantAlias")) {
        const WString replacement = alias.GetAttribute(u"ReplacementColorantName");
        if (replacement.empty())
            continue;
        for (const WString& name : xmrSeparationNames(alias)) {
            if (!name.empty() && !findAlias(name))
                aliasMap.emplace_back(name, replacement);
        }
    }
    const KElement deviceN = cc.GetElement(u"DeviceNSpace");
    if (!deviceN.isNull())
        deviceNSeparations = xmrSeparationNames(deviceN);
}

const WString* XMR_ColorantControl::findAlias(const WString& name) const {
    for (const auto& [key, value] : aliasMap)
        if (key == name)
            return &value;
    return nullptr;
}

bool XMR_ColorantControl::isProcessColor(const WString& name) const {
    DBG_TRACE_SCOPE("XMR_ColorantControl::isProcessColor");
    if (!deviceNSeparations.empty())
        return xmrContains(deviceNSeparations, name);
    return name == "Cyan" || name == "Magenta" || name == "Yellow" || name == "Black";
}

WString XMR_ColorantControl::getTarget(const WString& name) const {
    DBG_TRACE_SCOPE("XMR_ColorantControl::getTarget");
    if (const WString* replacement = findAlias(name))
        return *replacement;
    if (xmrContains(colorantOrder, name))
        return u"Output";
    if (isProcessColor(name) || xmrContains(colorantParams, name))
        return u"Ignore";
    return u"Process";
}
