#include "jdf/kelement.h"

#include "jdf/exception.h"

#include <xercesc/dom/DOM.hpp>

namespace JDF {

using namespace xercesc;

namespace {

const XMLCh* x(const WString& s) {
    return s.c_str();
}
WString w(const XMLCh* s) {
    return WString(s ? s : u"");
}

WString prefixOf(const WString& qname) {
    long c = qname.indexOf(u':');
    return c < 0 ? WString() : qname.substring(0, static_cast<std::size_t>(c));
}

WString localOf(const WString& qname) {
    long c = qname.indexOf(u':');
    return c < 0 ? qname : qname.substring(static_cast<std::size_t>(c) + 1);
}

bool nameMatches(const DOMElement* e, const WString& name, const WString& nsURI) {
    if (name.empty())
        return true;
    if (nsURI.empty())
        return w(e->getNodeName()) == name || w(e->getLocalName()) == name;
    return w(e->getNamespaceURI()) == nsURI && w(e->getLocalName()) == localOf(name);
}

} // namespace

DOMElement* KElement::checked() const {
    if (!e_)
        throw Exception("access to a null element");
    return e_;
}

DOMDocument* KElement::GetOwnerDocument() const {
    return checked()->getOwnerDocument();
}

WString KElement::GetNodeName() const {
    return w(checked()->getNodeName());
}
WString KElement::GetLocalName() const {
    const XMLCh* l = checked()->getLocalName();
    return l ? w(l) : w(e_->getNodeName());
}
WString KElement::GetNamespaceURI() const {
    return w(checked()->getNamespaceURI());
}
WString KElement::GetPrefix() const {
    return w(checked()->getPrefix());
}

WString KElement::GetAttribute(const WString& name, const WString& nsURI,
                               const WString& def) const {
    DOMElement* e = checked();
    DOMAttr* a = nsURI.empty() ? e->getAttributeNode(x(name))
                               : e->getAttributeNodeNS(x(nsURI), x(localOf(name)));
    return a ? w(a->getValue()) : def;
}

bool KElement::HasAttribute(const WString& name, const WString& nsURI) const {
    DOMElement* e = checked();
    return nsURI.empty() ? e->hasAttribute(x(name)) : e->hasAttributeNS(x(nsURI), x(localOf(name)));
}

void KElement::SetAttribute(const WString& name, const WString& value, const WString& nsURI) {
    DOMElement* e = checked();
    try {
        if (nsURI.empty()) {
            e->setAttribute(x(name), x(value));
            return;
        }
        WString prefix = prefixOf(name);
        if (!prefix.empty() && GetNamespaceURIFromPrefix(prefix) != nsURI)
            e->setAttributeNS(x(WString("http://www.w3.org/2000/xmlns/")),
                              x(WString("xmlns:") + prefix), x(nsURI));
        e->setAttributeNS(x(nsURI), x(name), x(value));
    } catch (const DOMException& ex) {
        throw Exception("cannot set attribute '" + name + "': " + w(ex.getMessage()));
    }
}

void KElement::RemoveAttribute(const WString& name, const WString& nsURI) {
    DOMElement* e = checked();
    if (nsURI.empty()) {
        if (e->hasAttribute(x(name)))
            e->removeAttribute(x(name));
    } else if (e->hasAttributeNS(x(nsURI), x(localOf(name)))) {
        e->removeAttributeNS(x(nsURI), x(localOf(name)));
    }
}

std::vector<WString> KElement::GetAttributeNames() const {
    std::vector<WString> out;
    DOMNamedNodeMap* m = checked()->getAttributes();
    if (!m)
        return out;
    for (XMLSize_t i = 0; i < m->getLength(); ++i)
        out.push_back(w(m->item(i)->getNodeName()));
    return out;
}

WString KElement::GetNamespaceURIFromPrefix(const WString& prefix) const {
    // Walks the declarations itself: lookupNamespaceURI does not see declarations added
    // through setAttributeNS until the document is normalised.
    WString decl = prefix.empty() ? WString("xmlns") : WString("xmlns:") + prefix;
    for (DOMNode* n = checked(); n && n->getNodeType() == DOMNode::ELEMENT_NODE;
         n = n->getParentNode()) {
        auto* el = static_cast<DOMElement*>(n);
        if (el->hasAttribute(x(decl)))
            return w(el->getAttribute(x(decl)));
        if (!prefix.empty() && w(el->getPrefix()) == prefix && el->getNamespaceURI())
            return w(el->getNamespaceURI());
    }
    return WString();
}

std::vector<KElement> KElement::GetChildElements(const WString& name, const WString& nsURI) const {
    std::vector<KElement> out;
    for (DOMElement* c = checked()->getFirstElementChild(); c; c = c->getNextElementSibling())
        if (nameMatches(c, name, nsURI))
            out.emplace_back(c);
    return out;
}

KElement KElement::GetElement(const WString& name, const WString& nsURI, int index) const {
    int i = 0;
    for (DOMElement* c = checked()->getFirstElementChild(); c; c = c->getNextElementSibling())
        if (nameMatches(c, name, nsURI) && i++ == index)
            return KElement(c);
    return KElement();
}

KElement KElement::AppendElement(const WString& name, const WString& nsURI) {
    DOMElement* e = checked();
    WString ns = nsURI.empty() ? GetNamespaceURI() : nsURI;
    try {
        DOMElement* c = ns.empty() ? e->getOwnerDocument()->createElement(x(name))
                                   : e->getOwnerDocument()->createElementNS(x(ns), x(name));
        e->appendChild(c);
        return KElement(c);
    } catch (const DOMException& ex) {
        throw Exception("cannot create element '" + name + "': " + w(ex.getMessage()));
    }
}

void KElement::RemoveChild(const KElement& child) {
    DOMElement* e = checked();
    if (child.e_ && child.e_->getParentNode() == e)
        e->removeChild(child.e_)->release();
}

KElement KElement::GetParentNode() const {
    DOMNode* p = checked()->getParentNode();
    return p && p->getNodeType() == DOMNode::ELEMENT_NODE ? KElement(static_cast<DOMElement*>(p))
                                                          : KElement();
}

WString KElement::GetText() const {
    return w(checked()->getTextContent());
}

void KElement::SetText(const WString& text) {
    checked()->setTextContent(x(text));
}

} // namespace JDF
