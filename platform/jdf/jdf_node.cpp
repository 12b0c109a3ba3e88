#include "jdf/jdf_node.h"

#include "jdf/exception.h"
#include "jdf/link_index.h"
#include "jdf/partition_index.h"

#include <set>
#include <xercesc/dom/DOM.hpp>

namespace JDF {

namespace {

void collectIDs(xercesc::DOMElement* root, std::set<WString>& ids) {
    std::vector<xercesc::DOMElement*> stack{root};
    while (!stack.empty()) {
        xercesc::DOMElement* e = stack.back();
        stack.pop_back();
        if (const xercesc::DOMAttr* a = e->getAttributeNode(u"ID"))
            ids.insert(WString(a->getValue()));
        for (auto* c = e->getFirstElementChild(); c; c = c->getNextElementSibling())
            stack.push_back(c);
    }
}

WString uniqueID(const KElement& anyElement) {
    std::set<WString> ids;
    collectIDs(anyElement.GetOwnerDocument()->getDocumentElement(), ids);
    for (long long n = static_cast<long long>(ids.size()) + 1;; ++n) {
        WString id = "r" + WString::valueOf(n);
        if (!ids.count(id))
            return id;
    }
}

const WString kTokenSeparators(" \t\r\n");

} // namespace

vWString JDFNode::GetTypes() const {
    return GetAttribute("Types").tokenize(kTokenSeparators);
}

void JDFNode::SetTypes(const vWString& types) {
    WString text;
    for (const WString& t : types) {
        if (!text.empty())
            text += u' ';
        text += t;
    }
    SetAttribute("Types", text);
}

void JDFNode::Init() {
    if (!HasAttribute("ID"))
        SetID(uniqueID(*this));
    SetAttribute("Status", "Waiting");
    KElement root = GetDocRoot();
    if (!root.HasAttribute("Version"))
        root.SetAttribute("Version", "1.3");
}

KElement JDFNode::GetCreateResourcePool() {
    KElement pool = GetResourcePool();
    return pool.isNull() ? AppendElement("ResourcePool") : pool;
}

KElement JDFNode::GetCreateResourceLinkPool() {
    KElement pool = GetResourceLinkPool();
    return pool.isNull() ? AppendElement("ResourceLinkPool") : pool;
}

KElement JDFNode::GetCreateAncestorPool() {
    KElement pool = GetAncestorPool();
    return pool.isNull() ? AppendElement("AncestorPool") : pool;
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

std::vector<JDFNode> JDFNode::GetvJDFNode(const WString& type, bool direct) const {
    std::vector<JDFNode> out;
    if (type.empty() || GetType() == type)
        out.push_back(*this);
    for (const KElement& k : GetChildrenByTagName("JDF", WString(), JDFAttributeMap(), direct)) {
        JDFNode n(k);
        if (type.empty() || n.GetType() == type)
            out.push_back(n);
    }
    return out;
}

JDFNode JDFNode::GetParentJDF() const {
    for (KElement p = GetParentNode(); !p.isNull(); p = p.GetParentNode())
        if (p.GetLocalName() == "JDF")
            return JDFNode(p);
    return JDFNode();
}

JDFResource JDFNode::AddResource(const WString& name, const WString& resourceClass,
                                 const WString& usage) {
    if (usage != "Input" && usage != "Output")
        throw IllegalArgumentException("resource usage must be Input or Output: " + usage);
    JDFResource res(GetCreateResourcePool().AppendElement(name));
    res.SetAttribute("ID", uniqueID(*this));
    res.SetAttribute("Class", resourceClass);
    res.SetAttribute("Status", "Available");
    LinkResource(res, usage == "Input");
    return res;
}

JDFResource JDFNode::AppendMatchingResource(const WString& name, const WString& processUsage) {
    return AppendMatchingResource(name, processUsage, JDFNode());
}

JDFResource JDFNode::AppendMatchingResource(const WString& name, const WString& processUsage,
                                            const JDFNode& resourceRoot) {
    JDFNode owner = resourceRoot.isNull() ? *this : resourceRoot;
    JDFResource res(owner.GetCreateResourcePool().AppendElement(name));
    res.SetAttribute("ID", uniqueID(*this));
    res.SetAttribute("Class", name == "Media" ? WString("Consumable") : WString("Parameter"));
    res.SetAttribute("Status", "Unavailable");
    JDFResourceLink link = LinkResource(res, true);
    if (!processUsage.empty())
        link.SetProcessUsage(processUsage);
    return res;
}

JDFResourceLink JDFNode::LinkResource(const JDFResource& resource, bool input) {
    JDFResource root = resource.GetResourceRoot();
    KElement link = GetCreateResourceLinkPool().AppendElement(root.GetLocalName() + "Link",
                                                              root.GetNamespaceURI());
    link.SetAttribute("rRef", root.GetID());
    link.SetAttribute("Usage", input ? WString("Input") : WString("Output"));
    return JDFResourceLink(link);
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

std::vector<JDFResourceLink> JDFNode::GetLinks(const WString& linkName,
                                               const JDFAttributeMap& map) const {
    std::vector<JDFResourceLink> out;
    KElement pool = GetResourceLinkPool();
    if (pool.isNull())
        return out;
    for (const KElement& k : pool.GetChildrenByTagName(linkName, WString(), map, true))
        out.emplace_back(k);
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

// Resources and partitions.

JDFResource JDFResource::GetResourceRoot() const {
    JDFResource r = *this;
    const WString name = GetNodeName();
    for (KElement p = r.GetParentNode(); !p.isNull() && p.GetNodeName() == name;
         p = p.GetParentNode())
        r = JDFResource(p);
    return r;
}

bool JDFResource::IsRoot() const {
    KElement p = GetParentNode();
    return p.isNull() || p.GetNodeName() != GetNodeName();
}

WString JDFResource::GetID() const {
    return GetResourceRoot().GetAttribute("ID");
}

WString JDFResource::GetResourceClass() const {
    return GetResourceRoot().GetAttribute("Class");
}

std::vector<WString> JDFResource::GetPartIDKeys() const {
    return GetResourceRoot().GetAttribute("PartIDKeys").tokenize(kTokenSeparators);
}

JDFResource::EnumPartUsage JDFResource::GetPartUsage() const {
    WString u = GetResourceRoot().GetAttribute("PartUsage");
    if (u == "Implicit")
        return PartUsage_Implicit;
    if (u == "Sparse")
        return PartUsage_Sparse;
    return PartUsage_Explicit;
}

bool JDFResource::IsLeaf() const {
    return GetElement(GetNodeName()).isNull();
}

std::vector<JDFResource> JDFResource::GetPartitions() const {
    std::vector<JDFResource> out;
    for (const KElement& k : GetChildElements(GetNodeName()))
        out.emplace_back(k);
    return out;
}

std::vector<JDFResource> JDFResource::GetLeaves(bool all) const {
    std::vector<JDFResource> out;
    const WString name = GetNodeName();
    std::vector<JDFResource> stack{*this};
    while (!stack.empty()) {
        JDFResource r = stack.back();
        stack.pop_back();
        std::vector<JDFResource> kids = r.GetPartitions();
        if (all || kids.empty())
            out.push_back(r);
        for (auto it = kids.rbegin(); it != kids.rend(); ++it)
            stack.push_back(*it);
    }
    return out;
}

JDFAttributeMap JDFResource::GetPartMap() const {
    JDFAttributeMap map;
    for (const WString& key : GetPartIDKeys())
        if (HasInheritedAttribute(key))
            map.put(key, GetInheritedAttribute(key));
    return map;
}

JDFResource JDFResource::GetPartition(const JDFAttributeMap& map, EnumPartUsage usage) const {
    const std::vector<WString> keys = GetPartIDKeys();
    JDFResource current = *this;
    std::set<WString> used;
    for (;;) {
        std::vector<JDFResource> kids = current.GetPartitions();
        bool descended = false, keyed = false;
        for (const JDFResource& kid : kids) {
            for (const WString& key : keys) {
                if (used.count(key) || !kid.HasAttribute(key))
                    continue;
                auto hit = map.find(key);
                if (hit == map.end())
                    continue;
                keyed = true;
                if (kid.GetAttribute(key) == hit->second) {
                    used.insert(key);
                    current = kid;
                    descended = true;
                }
                break;
            }
            if (descended)
                break;
        }
        if (descended)
            continue;
        if (keyed && usage == PartUsage_Explicit)
            return JDFResource();
        break;
    }
    if (usage == PartUsage_Explicit)
        for (const auto& [k, v] : map)
            if (!used.count(k) && current.GetInheritedAttribute(k) != v)
                for (const WString& key : keys)
                    if (key == k)
                        return JDFResource();
    return current;
}

JDFResource JDFResource::GetCreatePartition(const WString& key, const WString& value) {
    // A layout asks here for every sheet: the index answers without reading every partition.
    if (xercesc::DOMElement* hit = partindex::find(checked(), key, value))
        return JDFResource(KElement(hit));
    return AddPartition(key, value);
}

JDFResource JDFResource::AddPartition(const WString& key, const WString& value) {
    JDFResource root = GetResourceRoot();
    std::vector<WString> keys = root.GetPartIDKeys();
    bool known = false;
    for (const WString& k : keys)
        known = known || k == key;
    if (!known) {
        WString text = root.GetAttribute("PartIDKeys");
        root.SetAttribute("PartIDKeys", text.empty() ? key : text + " " + key);
    }
    JDFResource part(AppendElement(GetNodeName(), GetNamespaceURI()));
    part.SetAttribute(key, value);
    return part;
}

WString JDFResource::GetInheritedAttribute(const WString& name, const WString& nsURI,
                                           const WString& def) const {
    const WString own = GetNodeName();
    for (KElement e = *this; !e.isNull();) {
        if (e.HasAttribute(name, nsURI))
            return e.GetAttribute(name, nsURI);
        KElement p = e.GetParentNode();
        e = (!p.isNull() && p.GetNodeName() == own) ? p : KElement();
    }
    return def;
}

bool JDFResource::HasInheritedAttribute(const WString& name, const WString& nsURI) const {
    const WString own = GetNodeName();
    for (KElement e = *this; !e.isNull();) {
        if (e.HasAttribute(name, nsURI))
            return true;
        KElement p = e.GetParentNode();
        e = (!p.isNull() && p.GetNodeName() == own) ? p : KElement();
    }
    return false;
}

KElement JDFResource::GetInheritedElement(const WString& name, const WString& nsURI,
                                          int index) const {
    const WString own = GetNodeName();
    for (KElement e = *this; !e.isNull();) {
        if (!e.GetElement(name, nsURI).isNull())
            return e.GetElement(name, nsURI, index);
        KElement p = e.GetParentNode();
        e = (!p.isNull() && p.GetNodeName() == own) ? p : KElement();
    }
    return KElement();
}

std::vector<KElement> JDFResource::GetInheritedElements(const WString& name,
                                                       const WString& nsURI) const {
    const WString own = GetNodeName();
    for (KElement e = *this; !e.isNull();) {
        std::vector<KElement> kids = e.GetChildElements(name, nsURI);
        if (!kids.empty())
            return kids;
        KElement p = e.GetParentNode();
        e = (!p.isNull() && p.GetNodeName() == own) ? p : KElement();
    }
    return {};
}

std::vector<JDFResourceLink> JDFResource::GetLinks(const WString& linkName) const {
    std::vector<JDFResourceLink> out;
    JDFResource root = GetResourceRoot();
    if (!root.HasAttribute("ID"))
        return out;
    const WString name = linkName.empty() ? root.GetNodeName() + "Link" : linkName;
    for (xercesc::DOMElement* e : linkindex::referring(GetOwnerDocument(), root.GetID())) {
        JDFResourceLink link(KElement{e});
        if (name == "*" || link.HasName(name))
            out.push_back(link);
    }
    return out;
}

// Links.

JDFIntegerList JDFResourceLink::GetCombinedProcessIndex() const {
    return JDFIntegerList(GetAttribute("CombinedProcessIndex"));
}

void JDFResourceLink::SetCombinedProcessIndex(const JDFIntegerList& list) {
    SetAttribute("CombinedProcessIndex", list.GetString());
}

WString JDFResourceLink::GetLinkedResourceName() const {
    WString name = GetLocalName();
    return name.endsWith("Link") ? name.substring(0, name.size() - 4) : name;
}

JDFResource JDFResourceLink::GetLinkRoot() const {
    // Link -> ResourceLinkPool -> JDF node.
    KElement pool = GetParentNode();
    if (pool.isNull())
        return JDFResource();
    KElement node = pool.GetParentNode();
    if (node.isNull())
        return JDFResource();
    return JDFNode(node).GetResourceByID(GetrRef());
}

std::vector<KElement> JDFResourceLink::GetPartVector() const {
    return GetChildElements("Part");
}

std::vector<JDFResource> JDFResourceLink::GetTargetVector(int nMax) const {
    std::vector<JDFResource> out;
    JDFResource root = GetLinkRoot();
    if (root.isNull())
        return out;
    std::vector<KElement> parts = GetPartVector();
    if (parts.empty()) {
        out.push_back(root);
        return out;
    }
    for (const KElement& part : parts) {
        JDFAttributeMap map;
        for (const WString& name : part.GetAttributeNames())
            if (!name.startsWith("xmlns"))
                map.put(name, part.GetAttribute(name));
        JDFResource p = root.GetPartition(map, JDFResource::PartUsage_Implicit);
        if (p.isNull())
            continue;
        bool seen = false;
        for (const JDFResource& q : out)
            seen = seen || q == p;
        if (!seen)
            out.push_back(p);
        if (nMax > 0 && static_cast<int>(out.size()) >= nMax)
            break;
    }
    return out;
}

JDFResource JDFResourceLink::GetTarget() const {
    std::vector<JDFResource> t = GetTargetVector(1);
    return t.empty() ? JDFResource() : t[0];
}

} // namespace JDF

namespace JDF {

WString JDFNode::NewID() const {
    return uniqueID(*this);
}

void JDFResource::Collapse() {
    const std::vector<JDFResource> kids = GetPartitions();
    if (kids.empty())
        return;
    for (JDFResource kid : kids)
        kid.Collapse();
    const std::vector<WString> keys = GetResourceRoot().GetPartIDKeys();
    for (const WString& name : kids.front().GetAttributeNames()) {
        bool isKey = name == "ID" || name == "PartIDKeys";
        for (const WString& k : keys)
            isKey = isKey || k == name;
        if (isKey)
            continue;
        const WString value = kids.front().GetAttribute(name);
        bool shared = true;
        for (std::size_t i = 1; shared && i < kids.size(); ++i)
            shared = kids[i].HasAttribute(name) && kids[i].GetAttribute(name) == value;
        if (!shared)
            continue;
        // A prefixed name keeps its namespace.
        const xercesc::DOMAttr* a = kids.front().GetDOMElement()->getAttributeNode(
            reinterpret_cast<const XMLCh*>(name.c_str()));
        const XMLCh* ns = a ? a->getNamespaceURI() : nullptr;
        SetAttribute(name, value,
                     ns ? WString(reinterpret_cast<const char16_t*>(ns)) : WString());
        for (JDFResource kid : kids)
            kid.RemoveAttribute(name);
    }
}

} // namespace JDF
