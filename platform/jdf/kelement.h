// JDF::KElement: a handle on one element of a JDF or JMF document (the document owns the
// element; handles are cheap to copy and stay valid while the document lives). The base of
// the typed element classes (JDFElement, JDFJMF and, later, nodes, resources and links).
// Every access through a null handle throws JDF::Exception instead of dereferencing it.
#pragma once

#include "jdf/wstring.h"

#include <map>
#include <string_view>
#include <vector>

namespace xercesc_3_2 {
class DOMElement;
class DOMDocument;
} // namespace xercesc_3_2

namespace JDF {

class KElement;

using vWString = std::vector<WString>;
using vElement = std::vector<KElement>;

// Attribute name to value; selects elements whose attributes hold every entry.
class JDFAttributeMap : public std::map<WString, WString> {
public:
    using std::map<WString, WString>::map;
    void put(const WString& key, const WString& value) { (*this)[key] = value; }
    // The value, or the empty text.
    WString get(const WString& key) const;
};

class KElement {
public:
    KElement() = default;
    explicit KElement(xercesc_3_2::DOMElement* e) : e_(e) {}
    virtual ~KElement() = default;

    bool isNull() const { return e_ == nullptr; }
    xercesc_3_2::DOMElement* GetDOMElement() const { return e_; }
    xercesc_3_2::DOMDocument* GetOwnerDocument() const;

    WString GetNodeName() const;
    WString GetLocalName() const;
    // GetLocalName() == name, without copying the name.
    bool HasLocalName(std::u16string_view name) const;
    WString GetNamespaceURI() const;
    WString GetPrefix() const;
    // The name test of the child lookups below (GetElement): whether this element is one they
    // find by that name and namespace URI.
    bool HasName(const WString& name, const WString& nsURI = WString()) const;

    // Attribute access: without a namespace URI the name is the qualified name as written
    // ("KVX:Auth"), or, when its prefix is bound (BindLookupPrefix), that namespace's attribute
    // of the local name under whatever prefix the document gives it; with a namespace URI, the
    // name's local part is looked up in that namespace.
    WString GetAttribute(const WString& name, const WString& nsURI = WString(),
                         const WString& def = WString()) const;
    bool HasAttribute(const WString& name, const WString& nsURI = WString()) const;
    // With a namespace URI and a prefixed name, the prefix is declared on this element when it
    // is not yet bound to that URI here.
    void SetAttribute(const WString& name, const WString& value, const WString& nsURI = WString());
    void RemoveAttribute(const WString& name, const WString& nsURI = WString());
    // Typed attributes, read strictly: a boolean is "true" or "false", numbers as
    // WString::toDouble and toIntegerStrict; another text throws IllegalArgumentException. An
    // absent attribute gives def.
    bool GetBoolAttribute(const WString& name, const WString& nsURI = WString(),
                          bool def = false) const;
    double GetRealAttribute(const WString& name, const WString& nsURI = WString(),
                            double def = 0) const;
    int GetIntAttribute(const WString& name, const WString& nsURI = WString(), int def = 0) const;
    void SetBoolAttribute(const WString& name, bool value, const WString& nsURI = WString());
    // A non-finite value throws IllegalArgumentException and leaves the attribute unchanged.
    void SetRealAttribute(const WString& name, double value, const WString& nsURI = WString());
    void SetIntAttribute(const WString& name, int value, const WString& nsURI = WString());
    // Whether every entry of the map equals the attribute of that name (absent reads as "").
    bool IncludesAttributes(const JDFAttributeMap& map) const;
    // Qualified names of all attributes, namespace declarations included, in document order.
    std::vector<WString> GetAttributeNames() const;
    // The namespace URI bound to prefix at this element (empty when unbound).
    WString GetNamespaceURIFromPrefix(const WString& prefix) const;

    // Children. Without a namespace URI a name matches the qualified name as written, the local
    // name of an element of any namespace, and, when its prefix is bound (BindLookupPrefix), the
    // local name in that namespace whatever prefix (or default namespace) the document uses.
    std::vector<KElement> GetChildElements(const WString& name = WString(),
                                           const WString& nsURI = WString()) const;
    // The index-th child element of that name (any name when empty); null when absent.
    KElement GetElement(const WString& name, const WString& nsURI = WString(), int index = 0) const;
    // Appends a new child; without a namespace URI it takes this element's namespace.
    KElement AppendElement(const WString& name, const WString& nsURI = WString());
    // The index-th child of that name, appending a new one when there are no more than index
    // of them.
    KElement GetCreateElement(const WString& name, const WString& nsURI = WString(), int index = 0);
    // Appends a reference to target: an element named after target with "Ref" added, whose
    // rRef is the ID of target or of its nearest enclosing element of the same name.
    KElement RefElement(const KElement& target);
    // A deep copy of source (of this or another document) appended to this element, or put
    // before beforeChild when that is a child of this element.
    KElement CopyElement(const KElement& source, const KElement& beforeChild);
    KElement CopyElement(const KElement& source);
    // Descendants (children only when direct) in document order whose name matches (any name
    // when empty) and whose attributes hold every entry of map.
    std::vector<KElement> GetChildrenByTagName(const WString& name, const WString& nsURI,
                                               const JDFAttributeMap& map,
                                               bool direct = false) const;
    void RemoveChild(const KElement& child);
    // A deep copy of this element outside the tree (the document frees it unless it is put in
    // with ReplaceWith).
    KElement CloneDetached() const;
    // Puts other (a detached copy) where this element is and frees this element; the handle
    // then names other.
    void ReplaceWith(const KElement& other);
    // Removes this element from its parent and frees it; the handle becomes null.
    void DeleteNode();
    // Takes this finished element out of the tree until the document is written: its file text
    // is kept and its nodes are let go, so no handle into it may be used again (the handle
    // becomes null). For a document that is only saved afterwards; anything that reads the
    // element again must first have the document put it back (JDFDoc::RestoreSealed). False,
    // and the element left as it is, where the text could not stand for it (text or other
    // nodes in it, namespaces not declared on the document element, characters the file would
    // escape, one of the two top levels).
    bool Seal();
    KElement GetParentNode() const;
    // The document element of this element's document.
    KElement GetDocRoot() const;
    // Deep structural equality (names, attributes, children), as opposed to ==, which tells
    // whether two handles name the same element.
    bool IsEqual(const KElement& other) const;

    WString GetText() const;
    void SetText(const WString& text);

    // The raw child nodes in document order.
    struct Node {
        enum Kind { kElement, kText, kCData, kOther };
        Kind kind = kOther;
        // The character data of a text or CDATA node.
        WString text;
        // Null unless kind is kElement.
        xercesc_3_2::DOMElement* element = nullptr;
    };
    std::vector<Node> GetChildNodes() const;

    friend bool operator==(const KElement& a, const KElement& b) { return a.e_ == b.e_; }

protected:
    xercesc_3_2::DOMElement* checked() const;

private:
    xercesc_3_2::DOMElement* e_ = nullptr;
};

// Binds a prefix that the application's qualified names carry ("KVX") to the namespace it
// stands for, for lookups by such names without a namespace URI (see KElement): a document may
// bind that namespace to any prefix, or make it the default. An empty URI unbinds the prefix.
// Any thread; lookups running meanwhile see the old or the new binding.
void BindLookupPrefix(const WString& prefix, const WString& uri);

// Namespace of JDF and JMF documents.
inline constexpr const char* kJDFNamespace = "http://www.CIP4.org/JDFSchema_1_1";

class JDFElement : public KElement {
public:
    using KElement::KElement;
    explicit JDFElement(const KElement& k) : KElement(k.GetDOMElement()) {}
};

// The root of a JMF message document. Messages are its child elements.
class JDFJMF : public JDFElement {
public:
    using JDFElement::JDFElement;
    WString GetSenderID() const { return GetAttribute("SenderID"); }
    void SetSenderID(const WString& id) { SetAttribute("SenderID", id); }
    WString GetVersion() const { return GetAttribute("Version"); }
    std::vector<KElement> GetMessages() const { return GetChildElements(); }
};

} // namespace JDF
