// Job-ticket elements: JDF nodes with their pools, resources with their partitions, and the
// links that name them. Handles like KElement: the document owns the elements.
//
// Partitions: a partitioned resource holds child elements of its own name, each carrying one
// more of the root's "PartIDKeys"; a leaf has no such child. A partition inherits the
// attributes and elements of the partitions that enclose it (GetInheritedAttribute,
// GetInheritedElement); the plain KElement accessors read the element itself.
#pragma once

#include "jdf/jdf_number_list.h"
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
    // The tokens of "Types" (blanks, tabs and line feeds separate them).
    vWString GetTypes() const;
    void SetTypes(const vWString& types);
    WString GetJobID() const { return GetAttribute("JobID"); }
    WString GetJobPartID() const { return GetAttribute("JobPartID"); }
    WString GetStatus() const { return GetAttribute("Status"); }

    // A new node's required attributes: an ID unique in the document when it has none, Status
    // "Waiting", and Version "1.3" on the document element.
    void Init();

    // Null when absent; the Create forms add it.
    KElement GetResourcePool() const { return GetElement("ResourcePool"); }
    KElement GetCreateResourcePool();
    KElement GetResourceLinkPool() const { return GetElement("ResourceLinkPool"); }
    KElement GetCreateResourceLinkPool();
    KElement GetAncestorPool() const { return GetElement("AncestorPool"); }
    KElement GetCreateAncestorPool();

    // Direct child nodes.
    std::vector<JDFNode> GetChildJDFNodes() const;
    JDFNode AddJDFNode(const WString& type);
    // This node and every JDF node below it in document order, of that Type (any when empty);
    // direct: this node and its child nodes only.
    std::vector<JDFNode> GetvJDFNode(const WString& type = WString(), bool direct = false) const;
    // The nearest enclosing JDF node, null for the root.
    JDFNode GetParentJDF() const;

    // A new resource (element name, Class attribute) in this node's pool with an ID unique in
    // the document, and a link to it ("<name>Link", rRef, Usage "Input" or "Output").
    JDFResource AddResource(const WString& name, const WString& resourceClass,
                            const WString& usage);
    // A new resource of that name, of the class its name implies ("Consumable" for Media,
    // "Parameter" otherwise), in the pool of resourceRoot (this node when null), linked from
    // this node as an input with the ProcessUsage when that is not empty.
    JDFResource AppendMatchingResource(const WString& name, const WString& processUsage,
                                       const JDFNode& resourceRoot);
    JDFResource AppendMatchingResource(const WString& name, const WString& processUsage);
    // A link of this node to the resource (its root), Usage "Input" or "Output".
    JDFResourceLink LinkResource(const JDFResource& resource, bool input);
    // Links of this node, of one resource name ("" for all).
    std::vector<JDFResourceLink> GetResourceLinks(const WString& resourceName = WString()) const;
    // Links of the link pool named linkName ("MediaLink"; any when empty) whose attributes hold
    // every entry of map, in document order.
    std::vector<JDFResourceLink> GetLinks(const WString& linkName,
                                          const JDFAttributeMap& map = JDFAttributeMap()) const;
    // An ID that no element of the document carries yet.
    WString NewID() const;
    // The resource with that ID in this node's pool or an ancestor's; null when absent.
    JDFResource GetResourceByID(const WString& id) const;
};

class JDFResource : public JDFElement {
public:
    using JDFElement::JDFElement;
    explicit JDFResource(const KElement& k) : JDFElement(k) {}

    enum EnumPartUsage { PartUsage_Explicit, PartUsage_Implicit, PartUsage_Sparse };

    // ID, Class, Status, PartIDKeys and PartUsage are the root's.
    WString GetID() const;
    WString GetResourceClass() const;
    WString GetStatus() const { return GetInheritedAttribute("Status"); }
    void SetStatus(const WString& status) { SetAttribute("Status", status); }
    // The names of the partition keys ("SheetName Side" gives two).
    std::vector<WString> GetPartIDKeys() const;
    // Explicit when the root has no PartUsage or an unknown one.
    EnumPartUsage GetPartUsage() const;

    // The outermost enclosing element of the same name (this element for a root).
    JDFResource GetResourceRoot() const;
    bool IsRoot() const;
    // No child partition.
    bool IsLeaf() const;
    // Child partitions: child elements of the same name.
    std::vector<JDFResource> GetPartitions() const;
    // Leaves below (and including) this partition in document order; all: every partition,
    // each before its children, this one first.
    std::vector<JDFResource> GetLeaves(bool all = false) const;
    // The key values that select this partition: every partition key that it or an enclosing
    // partition carries.
    JDFAttributeMap GetPartMap() const;
    // The deepest partition below the root that the map selects: the search descends while a
    // child carries a key of the map with the map's value. A child level that carries a key of
    // the map with other values only gives null with explicit usage, the partition reached with
    // implicit or sparse usage. Keys the map leaves out end the descent.
    JDFResource GetPartition(const JDFAttributeMap& map,
                             EnumPartUsage usage = PartUsage_Explicit) const;
    // The child partition of this one with key = value, appended (and the key added to the
    // root's PartIDKeys) when there is none.
    JDFResource GetCreatePartition(const WString& key, const WString& value);
    JDFResource AddPartition(const WString& key, const WString& value);
    // Moves up what all child partitions share: an attribute (no partition key) that every
    // child partition carries with one value goes to this partition and leaves the children;
    // deeper levels first.
    void Collapse();

    // The attribute of this partition or of the nearest enclosing partition carrying it.
    WString GetInheritedAttribute(const WString& name, const WString& nsURI = WString(),
                                  const WString& def = WString()) const;
    bool HasInheritedAttribute(const WString& name, const WString& nsURI = WString()) const;
    // The index-th child element of that name of this partition or, when it has none, of the
    // nearest enclosing partition that has one; null when none has.
    KElement GetInheritedElement(const WString& name, const WString& nsURI = WString(),
                                 int index = 0) const;
    // The child elements of that name of this partition or, when it has none, of the nearest
    // enclosing partition that has some (in document order); empty when none has.
    std::vector<KElement> GetInheritedElements(const WString& name,
                                               const WString& nsURI = WString()) const;
    // Whether this partition or an enclosing one has a child element of that name.
    bool HasInheritedElement(const WString& name, const WString& nsURI = WString()) const {
        return !GetInheritedElement(name, nsURI).isNull();
    }

    // Every element of the document that refers to this resource's root by rRef and is named
    // linkName ("<name>Link" when empty; "*" for any name), in document order.
    std::vector<JDFResourceLink> GetLinks(const WString& linkName = WString()) const;
};

class JDFResourceLink : public JDFElement {
public:
    using JDFElement::JDFElement;
    explicit JDFResourceLink(const KElement& k) : JDFElement(k) {}
    WString GetrRef() const { return GetAttribute("rRef"); }
    WString GetUsage() const { return GetAttribute("Usage"); }
    void SetUsage(const WString& usage) { SetAttribute("Usage", usage); }
    WString GetProcessUsage() const { return GetAttribute("ProcessUsage"); }
    void SetProcessUsage(const WString& usage) { SetAttribute("ProcessUsage", usage); }
    JDFIntegerList GetCombinedProcessIndex() const;
    void SetCombinedProcessIndex(const JDFIntegerList& list);
    // The resource name this link refers to ("Layout" for "LayoutLink").
    WString GetLinkedResourceName() const;
    // The root resource named by rRef, looked up from the link's node; null when absent.
    JDFResource GetLinkRoot() const;
    // The link's "Part" elements.
    std::vector<KElement> GetPartVector() const;
    // The partitions the link selects: one per Part (implicit lookup, duplicates dropped), or
    // the root itself without Part elements; at most nMax when nMax > 0. Empty without root.
    std::vector<JDFResource> GetTargetVector(int nMax = 0) const;
    // The first of GetTargetVector; null when the link selects nothing.
    JDFResource GetTarget() const;
};

} // namespace JDF
