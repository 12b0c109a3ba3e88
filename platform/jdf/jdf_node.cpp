#include "jdf/jdf_node.h"

#include "jdf/exception.h"

#include <set>
#include <xercesc/dom/DOM.hpp>

namespace JDF {

namespace {

void collectIDs(const KElement& e, std::set<WString>& ids) {
    if (e.HasAttribute("ID"))
        ids.insert(e.GetAttribute("ID"));
    for (const KElement& c : e.GetChildElements())
        collectIDs(c, ids);
}

WString uniqueID(const KElement& anyElement) {
    xercesc::DOMElement* root = anyElement.GetOwnerDocument()->getDocumentElement();
    std::set<WString> ids;
    collectIDs(KElement(root), ids);
    for (long long n = static_cast<long long>(ids.size()) + 1;; ++n) {
        WString id = "r" + WString::valueOf(n);
        if (!ids.count(id))
            return id;
    }
}

} // namespace

KElement JDFNode::GetCreateResourcePool() {
    KElement pool = GetResourcePool();
    return pool.isNull() ? AppendElement("ResourcePool") : pool;
}

KElement JDFNode::GetCreateResourceLinkPool() {
    KElement pool = GetResourceLinkPool();
    return pool.isNull() ? AppendElement("ResourceLinkPool") : pool;
}

std::vector<JDFNode> JDFNode::GetChildJDFNodes() const {
    std::vector<JDFNode> out;
    for (const KElement& k : GetChildElements("JDF"))
        out.emplace_back(k);
    return out;
}

JDFNode JDFNode::AddJDFNode(const WString& type) {
    JDFNode child(AppendElement("JDF"));
    child.SetType(type);
    child.SetID(uniqueID(*this));
    return child;
}

JDFResource JDFNode::AddResource(const WString& name, const WString& resourceClass,
                                 const WString& usage) {
    if (usage != "Input" && usage != "Output")
        throw IllegalArgumentException("resource usage must be Input or Output: " + usage);
    JDFResource res(GetCreateResourcePool().AppendElement(name));
    res.SetAttribute("ID", uniqueID(*this));
    res.SetAttribute("Class", resourceClass);
    res.SetAttribute("Status", "Available");
    KElement link = GetCreateResourceLinkPool().AppendElement(name + "Link");
    link.SetAttribute("rRef", res.GetID());
    link.SetAttribute("Usage", usage);
    return res;
}

std::vector<JDFResourceLink> JDFNode::GetResourceLinks(const WString& resourceName) const {
    std::vector<JDFResourceLink> out;
    KElement pool = GetResourceLinkPool();
    if (pool.isNull())
        return out;
    for (const KElement& k : pool.GetChildElements()) {
        JDFResourceLink link(k);
        if (resourceName.empty() || link.GetLinkedResourceName() == resourceName)
            out.push_back(link);
    }
    return out;
}

JDFResource JDFNode::GetResourceByID(const WString& id) const {
    for (KElement node = *this; !node.isNull(); node = node.GetParentNode()) {
        if (node.GetLocalName() != "JDF")
            continue;
        KElement pool = node.GetElement("ResourcePool");
        if (pool.isNull())
            continue;
        for (const KElement& r : pool.GetChildElements())
            if (r.GetAttribute("ID") == id)
                return JDFResource(r);
    }
    return JDFResource();
}

std::vector<WString> JDFResource::GetPartIDKeys() const {
    return GetAttribute("PartIDKeys").tokenize(" \t\r\n");
}

std::vector<JDFResource> JDFResource::GetPartitions() const {
    std::vector<JDFResource> out;
    for (const KElement& k : GetChildElements(GetLocalName()))
        out.emplace_back(k);
    return out;
}

WString JDFResourceLink::GetLinkedResourceName() const {
    WString name = GetLocalName();
    return name.endsWith("Link") ? name.substring(0, name.size() - 4) : name;
}

JDFResource JDFResourceLink::GetTarget() const {
    // Link -> ResourceLinkPool -> JDF node.
    KElement pool = GetParentNode();
    if (pool.isNull())
        return JDFResource();
    KElement node = pool.GetParentNode();
    if (node.isNull())
        return JDFResource();
    return JDFNode(node).GetResourceByID(GetrRef());
}

} // namespace JDF
