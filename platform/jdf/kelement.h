// JDF::KElement: a handle on one element of a JDF or JMF document (the document owns the
// element; handles are cheap to copy and stay valid while the document lives). The base of
// the typed element classes (JDFElement, JDFJMF and, later, nodes, resources and links).
// Every access through a null handle throws JDF::Exception instead of dereferencing it.
#pragma once

#include "jdf/wstring.h"

#include <vector>

namespace xercesc_3_2 {
class DOMElement;
class DOMDocument;
} // namespace xercesc_3_2

namespace JDF {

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
    WString GetNamespaceURI() const;
    WString GetPrefix() const;

    // Attribute access: without a namespace URI the name is the qualified name as written
    // ("KVX:Auth"); with one, the name's local part is looked up in that namespace.
    WString GetAttribute(const WString& name, const WString& nsURI = WString(),
                         const WString& def = WString()) const;
    bool HasAttribute(const WString& name, const WString& nsURI = WString()) const;
    // With a namespace URI and a prefixed name, the prefix is declared on this element when it
    // is not yet bound to that URI here.
    void SetAttribute(const WString& name, const WString& value, const WString& nsURI = WString());
    void RemoveAttribute(const WString& name, const WString& nsURI = WString());
    // Qualified names of all attributes, namespace declarations included, in document order.
    std::vector<WString> GetAttributeNames() const;
    // The namespace URI bound to prefix at this element (empty when unbound).
    WString GetNamespaceURIFromPrefix(const WString& prefix) const;

    // Children.
    std::vector<KElement> GetChildElements(const WString& name = WString(),
                                           const WString& nsURI = WString()) const;
    // The index-th child element of that name (any name when empty); null when absent.
    KElement GetElement(const WString& name, const WString& nsURI = WString(), int index = 0) const;
    // Appends a new child; without a namespace URI it takes this element's namespace.
    KElement AppendElement(const WString& name, const WString& nsURI = WString());
    void RemoveChild(const KElement& child);
    KElement GetParentNode() const;

    WString GetText() const;
    void SetText(const WString& text);

    friend bool operator==(const KElement& a, const KElement& b) { return a.e_ == b.e_; }

protected:
    xercesc_3_2::DOMElement* checked() const;

private:
    xercesc_3_2::DOMElement* e_ = nullptr;
};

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
