#include "jdf/kelement.h"

#include "jdf/exception.h"
#include "jdf/link_index.h"
#include "jdf/partition_index.h"
#include "jdf/sealed_parts.h"

#include <atomic>
#include <cmath>
#include <memory>
#include <optional>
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

// Views of the DOM's own strings: name tests run once per child and must not allocate.
std::u16string_view view(const XMLCh* s) {
    return s ? std::u16string_view(s) : std::u16string_view();
}

// The namespaces that prefixes of the application's qualified names stand for
// (BindLookupPrefix). Read on every lookup by such a name, from any thread; replaced whole.
struct PrefixBinding {
    std::u16string prefix;
    std::u16string uri;
};
using PrefixTable = std::vector<PrefixBinding>;

std::atomic<std::shared_ptr<const PrefixTable>>& prefixTable() {
    static std::atomic<std::shared_ptr<const PrefixTable>> table{
        std::make_shared<const PrefixTable>()};
    return table;
}

// A name as a lookup without a namespace URI takes it: the qualified name as written (or the
// local name of an element in any namespace), and, when its prefix is bound, that namespace's
// element or attribute of the local name whatever prefix the document gives it.
class LookupName {
public:
    explicit LookupName(const WString& name) : name_(name.str()) {
        const std::size_t colon = name_.find(u':');
        if (colon == name_.npos || colon == 0)
            return;
        const std::u16string_view prefix = name_.substr(0, colon);
        table_ = prefixTable().load();
        for (const PrefixBinding& b : *table_)
            if (b.prefix == prefix) {
                uri_ = b.uri;
                local_ = name_.substr(colon + 1);
                break;
            }
    }
    bool bound() const { return !uri_.empty(); }
    bool boundMatch(const DOMNode* n) const {
        return bound() && view(n->getNamespaceURI()) == uri_ && view(n->getLocalName()) == local_;
    }
    // The attribute of the bound namespace and local name; null when unbound or absent.
    DOMAttr* boundAttribute(const DOMElement* e) const {
        const DOMNamedNodeMap* m = bound() ? e->getAttributes() : nullptr;
        for (XMLSize_t i = 0; m && i < m->getLength(); ++i)
            if (boundMatch(m->item(i)))
                return static_cast<DOMAttr*>(m->item(i));
        return nullptr;
    }

private:
    std::u16string_view name_;
    std::shared_ptr<const PrefixTable> table_;
    std::u16string_view uri_;
    std::u16string_view local_;
};

const WString& noName() {
    static const WString none;
    return none;
}

// One name test for every child of a lookup: the binding is looked up once.
class NameTest {
public:
    NameTest(const WString& name, const WString& nsURI)
        : name_(name.str()), nsURI_(nsURI.str()), lookup_(nsURI.empty() ? name : noName()) {
        const std::size_t colon = name_.find(u':');
        local_ = colon == name_.npos ? name_ : name_.substr(colon + 1);
    }
    bool operator()(const DOMElement* e) const {
        if (name_.empty())
            return true;
        if (!nsURI_.empty())
            return view(e->getNamespaceURI()) == nsURI_ && view(e->getLocalName()) == local_;
        return view(e->getNodeName()) == name_ || view(e->getLocalName()) == name_ ||
               lookup_.boundMatch(e);
    }

private:
    std::u16string_view name_;
    std::u16string_view nsURI_;
    std::u16string_view local_;
    LookupName lookup_;
};

// The attribute a name (and namespace URI) names; null when absent.
DOMAttr* findAttribute(const DOMElement* e, const WString& name, const WString& nsURI) {
    if (!nsURI.empty())
        return e->getAttributeNodeNS(x(nsURI), x(localOf(name)));
    if (DOMAttr* a = e->getAttributeNode(x(name)))
        return a;
    return LookupName(name).boundAttribute(e);
}

// Copies and comparisons see the whole tree: the document's sealed parts come back first.
void restoreSealed(const DOMElement* e) {
    DOMDocument* doc = e->getOwnerDocument();
    if (sealed::any(doc))
        sealed::restore(doc);
}

// Keeps the link and partition indexes current across an edit of one of an element's attributes.
class AttributeEdit {
public:
    AttributeEdit(DOMElement* e, const WString& name)
        : e_(e), name_(name), rRef_(name.str() == u"rRef"), partition_(partindex::watched(e, name)) {
        if (rRef_)
            rRefBefore_ = linkindex::rRefOf(e);
        if (const DOMAttr* a = partition_ ? e->getAttributeNode(x(name)) : nullptr)
            before_ = w(a->getValue());
    }
    AttributeEdit(const AttributeEdit&) = delete;
    AttributeEdit& operator=(const AttributeEdit&) = delete;
    ~AttributeEdit() {
        try {
            if (rRef_)
                linkindex::rRefChanged(e_, rRefBefore_);
            if (partition_)
                partindex::attributeChanged(e_, name_, before_);
        } catch (...) {
            // Rebuilt by the next lookups.
            linkindex::invalidate(e_->getOwnerDocument());
            partindex::invalidate(e_->getOwnerDocument());
        }
    }

private:
    DOMElement* e_;
    const WString& name_;
    bool rRef_;
    bool partition_;
    std::optional<WString> rRefBefore_;
    std::optional<WString> before_;
};

} // namespace

void BindLookupPrefix(const WString& prefix, const WString& uri) {
    auto table = std::make_shared<PrefixTable>();
    std::atomic<std::shared_ptr<const PrefixTable>>& current = prefixTable();
    for (const PrefixBinding& b : *current.load())
        if (b.prefix != prefix.str())
            table->push_back(b);
    if (!prefix.empty() && !uri.empty())
        table->push_back({prefix.str(), uri.str()});
    current.store(std::move(table));
}

WString JDFAttributeMap::get(const WString& key) const {
    auto it = find(key);
    return it == end() ? WString() : it->second;
}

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
bool KElement::HasLocalName(std::u16string_view name) const {
    const XMLCh* l = checked()->getLocalName();
    return view(l ? l : e_->getNodeName()) == name;
}
bool KElement::HasName(const WString& name, const WString& nsURI) const {
    return NameTest(name, nsURI)(checked());
}
WString KElement::GetNamespaceURI() const {
    return w(checked()->getNamespaceURI());
}
WString KElement::GetPrefix() const {
    return w(checked()->getPrefix());
}

WString KElement::GetAttribute(const WString& name, const WString& nsURI,
                               const WString& def) const {
    const DOMAttr* a = findAttribute(checked(), name, nsURI);
    return a ? w(a->getValue()) : def;
}

bool KElement::HasAttribute(const WString& name, const WString& nsURI) const {
    return findAttribute(checked(), name, nsURI) != nullptr;
}

void KElement::SetAttribute(const WString& name, const WString& value, const WString& nsURI) {
    DOMElement* e = checked();
    const AttributeEdit indexed(e, name);
    try {
        // An attribute that exists gets its one text node rewritten in place: Xerces would
        // otherwise drop that node and make a new one, which costs more than the rest of a layout
        // transform. ID attributes (none without a grammar) keep the full path for their map.
        DOMAttr* a = findAttribute(e, name, nsURI);
        if (a && !a->isId()) {
            DOMNode* t = a->getFirstChild();
            if (t && t->getNodeType() == DOMNode::TEXT_NODE && !t->getNextSibling()) {
                if (view(t->getNodeValue()) != std::u16string_view(value.str()))
                    static_cast<DOMText*>(t)->setData(x(value));
                return;
            }
            // One found under another prefix of its namespace keeps that prefix.
            if (nsURI.empty()) {
                a->setValue(x(value));
                return;
            }
        }
        if (nsURI.empty()) {
            e->setAttribute(x(name), x(value));
            return;
        }
        WString prefix = prefixOf(name);
        // "xmlns:p" is itself the declaration; its prefix is bound by XML.
        if (!prefix.empty() && prefix != "xmlns" && GetNamespaceURIFromPrefix(prefix) != nsURI)
            e->setAttributeNS(x(WString("http://www.w3.org/2000/xmlns/")),
                              x(WString("xmlns:") + prefix), x(nsURI));
        e->setAttributeNS(x(nsURI), x(name), x(value));
    } catch (const DOMException& ex) {
        throw Exception("cannot set attribute '" + name + "': " + w(ex.getMessage()));
    }
}

void KElement::RemoveAttribute(const WString& name, const WString& nsURI) {
    DOMElement* e = checked();
    const AttributeEdit indexed(e, name);
    // Detached, not released: see DeleteNode.
    if (DOMAttr* a = findAttribute(e, name, nsURI))
        e->removeAttributeNode(a);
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
    const NameTest matches(name, nsURI);
    for (DOMElement* c = checked()->getFirstElementChild(); c; c = c->getNextElementSibling())
        if (matches(c))
            out.emplace_back(c);
    return out;
}

KElement KElement::GetElement(const WString& name, const WString& nsURI, int index) const {
    int i = 0;
    const NameTest matches(name, nsURI);
    for (DOMElement* c = checked()->getFirstElementChild(); c; c = c->getNextElementSibling())
        if (matches(c) && i++ == index)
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
    if (child.e_ && child.e_->getParentNode() == e) {
        linkindex::removing(child.e_);
        e->removeChild(child.e_); // detached, not released: see DeleteNode
        partindex::childrenChanged(e);
    }
}

KElement KElement::CloneDetached() const {
    restoreSealed(checked());
    return KElement(static_cast<DOMElement*>(checked()->cloneNode(true)));
}

void KElement::ReplaceWith(const KElement& other) {
    DOMElement* e = checked();
    DOMNode* parent = e->getParentNode();
    if (!parent || !other.e_ || other.e_->getParentNode())
        throw Exception("ReplaceWith needs an element in the tree and a detached one");
    linkindex::removing(e);
    try {
        parent->replaceChild(other.e_, e); // detached, not released: see DeleteNode
    } catch (...) {
        linkindex::invalidate(e->getOwnerDocument()); // rebuilt by the next lookup
        throw;
    }
    e_ = other.e_;
    linkindex::added(e_);
    partindex::childrenChanged(parent);
}

void KElement::DeleteNode() {
    DOMElement* e = checked();
    DOMNode* parent = e->getParentNode();
    if (!parent)
        throw Exception("the document element cannot be deleted");
    linkindex::removing(e);
    // The removed nodes are only detached; their memory goes with the document. Released, Xerces
    // would keep every text buffer of the subtree in one list that each later attribute write
    // searches from the end, which makes editing a large ticket quadratic.
    parent->removeChild(e);
    partindex::childrenChanged(parent);
    e_ = nullptr;
}

bool KElement::Seal() {
    if (!sealed::seal(checked()))
        return false;
    e_ = nullptr;
    return true;
}

KElement KElement::GetDocRoot() const {
    return KElement(checked()->getOwnerDocument()->getDocumentElement());
}

bool KElement::IsEqual(const KElement& other) const {
    if (!e_ || !other.e_)
        return e_ == other.e_;
    restoreSealed(e_);
    restoreSealed(other.e_);
    return e_->isEqualNode(other.e_);
}

bool KElement::GetBoolAttribute(const WString& name, const WString& nsURI, bool def) const {
    if (!HasAttribute(name, nsURI))
        return def;
    WString v = GetAttribute(name, nsURI);
    if (v == "true")
        return true;
    if (v == "false")
        return false;
    throw IllegalArgumentException("attribute " + name + " is not a boolean: \"" + v + "\"", v);
}

double KElement::GetRealAttribute(const WString& name, const WString& nsURI, double def) const {
    if (!HasAttribute(name, nsURI))
        return def;
    try {
        return GetAttribute(name, nsURI).toDouble();
    } catch (const IllegalArgumentException& e) {
        throw IllegalArgumentException("attribute " + name + ": " + e.getMessage(), e.getValue());
    }
}

int KElement::GetIntAttribute(const WString& name, const WString& nsURI, int def) const {
    if (!HasAttribute(name, nsURI))
        return def;
    try {
        return GetAttribute(name, nsURI).toIntegerStrict();
    } catch (const IllegalArgumentException& e) {
        throw IllegalArgumentException("attribute " + name + ": " + e.getMessage(), e.getValue());
    }
}

void KElement::SetBoolAttribute(const WString& name, bool value, const WString& nsURI) {
    SetAttribute(name, value ? WString("true") : WString("false"), nsURI);
}

void KElement::SetRealAttribute(const WString& name, double value, const WString& nsURI) {
    if (!std::isfinite(value))
        throw IllegalArgumentException("attribute " + name + " cannot take a non-finite number");
    SetAttribute(name, WString::valueOf(value), nsURI);
}

void KElement::SetIntAttribute(const WString& name, int value, const WString& nsURI) {
    SetAttribute(name, WString::valueOf(value), nsURI);
}

bool KElement::IncludesAttributes(const JDFAttributeMap& map) const {
    for (const auto& [k, v] : map)
        if (GetAttribute(k) != v)
            return false;
    return true;
}

KElement KElement::GetCreateElement(const WString& name, const WString& nsURI, int index) {
    KElement e = GetElement(name, nsURI, index);
    return e.isNull() ? AppendElement(name, nsURI) : e;
}

KElement KElement::RefElement(const KElement& target) {
    KElement owner = target;
    const WString name = target.GetNodeName();
    while (!owner.isNull() && !owner.HasAttribute("ID")) {
        KElement p = owner.GetParentNode();
        owner = (!p.isNull() && p.GetNodeName() == name) ? p : KElement();
    }
    if (owner.isNull())
        throw Exception("cannot refer to " + name + ": it has no ID");
    KElement ref = AppendElement(target.GetLocalName() + "Ref", target.GetNamespaceURI());
    ref.SetAttribute("rRef", owner.GetAttribute("ID"));
    return ref;
}

KElement KElement::CopyElement(const KElement& source) {
    return CopyElement(source, KElement());
}

KElement KElement::CopyElement(const KElement& source, const KElement& beforeChild) {
    DOMElement* e = checked();
    DOMElement* src = source.checked();
    DOMDocument* doc = e->getOwnerDocument();
    restoreSealed(src);
    try {
        DOMNode* copy =
            src->getOwnerDocument() == doc ? src->cloneNode(true) : doc->importNode(src, true);
        if (beforeChild.e_ && beforeChild.e_->getParentNode() == e)
            e->insertBefore(copy, beforeChild.e_);
        else
            e->appendChild(copy);
        linkindex::added(static_cast<DOMElement*>(copy));
        partindex::childrenChanged(e);
        return KElement(static_cast<DOMElement*>(copy));
    } catch (const DOMException& ex) {
        throw Exception("cannot copy element '" + source.GetNodeName() +
                        "': " + w(ex.getMessage()));
    }
}

std::vector<KElement> KElement::GetChildrenByTagName(const WString& name, const WString& nsURI,
                                                     const JDFAttributeMap& map,
                                                     bool direct) const {
    std::vector<KElement> out;
    DOMElement* root = checked();
    // Pre-order walk without recursion: element trees from outside may be deep.
    std::vector<DOMElement*> stack;
    const NameTest matches(name, nsURI);
    for (DOMElement* c = root->getLastElementChild(); c; c = c->getPreviousElementSibling())
        stack.push_back(c);
    while (!stack.empty()) {
        DOMElement* c = stack.back();
        stack.pop_back();
        if (matches(c) && KElement(c).IncludesAttributes(map))
            out.emplace_back(c);
        if (!direct)
            for (DOMElement* g = c->getLastElementChild(); g; g = g->getPreviousElementSibling())
                stack.push_back(g);
    }
    return out;
}

std::vector<KElement::Node> KElement::GetChildNodes() const {
    std::vector<Node> out;
    for (DOMNode* n = checked()->getFirstChild(); n; n = n->getNextSibling()) {
        Node item;
        switch (n->getNodeType()) {
        case DOMNode::ELEMENT_NODE:
            item.kind = Node::kElement;
            item.element = static_cast<DOMElement*>(n);
            break;
        case DOMNode::TEXT_NODE:
            item.kind = Node::kText;
            item.text = w(n->getNodeValue());
            break;
        case DOMNode::CDATA_SECTION_NODE:
            item.kind = Node::kCData;
            item.text = w(n->getNodeValue());
            break;
        default:
            break;
        }
        out.push_back(std::move(item));
    }
    return out;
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
