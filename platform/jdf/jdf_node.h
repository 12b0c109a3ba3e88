// Job-ticket elements: JDF nodes with their resource pool and resource link pool, resources and
// the links that name them. Handles like KElement: the document owns the elements.
#pragma once

#include "jdf/kelement.h"

#include <vector>

namespace JDF {

class JDFResource;
class JDFResourceLink;

class JDFNode : public JDFElement {
public:
    using JDFElement::JDFElement;
    explicit JDFNode(const KElement& k) : JDFElement(k) {}

    WString GetID() const { return GetAttribute("ID"); }
    void SetID(const WString& id) { SetAttribute("ID", id); }
    WString GetType() const { return GetAttribute("Type"); }
    void SetType(const WString& type) { SetAttribute("Type", type); }
    WString GetJobID() const { return GetAttribute("JobID"); }
    WString GetJobPartID() const { return GetAttribute("JobPartID"); }
    WString GetStatus() const { return GetAttribute("Status"); }

    // Null when absent; the Create forms add it.
    KElement GetResourcePool() const { return GetElement("ResourcePool"); }
    KElement GetCreateResourcePool();
    KElement GetResourceLinkPool() const { return GetElement("ResourceLinkPool"); }
    KElement GetCreateResourceLinkPool();

    // Direct child nodes.
    std::vector<JDFNode> GetChildJDFNodes() const;
    JDFNode AddJDFNode(const WString& type);

    // A new resource (element name, Class attribute) in this node's pool with an ID unique in
    // the document, and a link to it ("<name>Link", rRef, Usage "Input" or "Output").
    JDFResource AddResource(const WString& name, const WString& resourceClass,
                            const WString& usage);
    // Links of this node, of one resource name ("" for all).
    std::vector<JDFResourceLink> GetResourceLinks(const WString& resourceName = WString()) const;
    // The resource with that ID in this node's pool or an ancestor's; null when absent.
    JDFResource GetResourceByID(const WString& id) const;
};

class JDFResource : public JDFElement {
public:
    using JDFElement::JDFElement;
    explicit JDFResource(const KElement& k) : JDFElement(k) {}
    WString GetID() const { return GetAttribute("ID"); }
    WString GetResourceClass() const { return GetAttribute("Class"); }
    WString GetStatus() const { return GetAttribute("Status"); }
    // The names of the partition keys ("SheetName Side" gives two).
    std::vector<WString> GetPartIDKeys() const;
    // Child partitions: child elements of the same name.
    std::vector<JDFResource> GetPartitions() const;
};

class JDFResourceLink : public JDFElement {
public:
    using JDFElement::JDFElement;
    explicit JDFResourceLink(const KElement& k) : JDFElement(k) {}
    WString GetrRef() const { return GetAttribute("rRef"); }
    WString GetUsage() const { return GetAttribute("Usage"); }
    // The resource name this link refers to ("Layout" for "LayoutLink").
    WString GetLinkedResourceName() const;
    // The resource named by rRef, looked up from the link's node; null when absent.
    JDFResource GetTarget() const;
};

} // namespace JDF
