#include "jdf/sealed_parts.h"

#include "jdf/exception.h"
#include "jdf/link_index.h"
#include "jdf/partition_index.h"
#include "jdf/wstring.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>
#include <xercesc/dom/DOM.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/framework/XMLFormatter.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/sax/HandlerBase.hpp>

namespace JDF::sealed {

using namespace xercesc;

namespace {

struct Part {
    std::string text;
    DOMProcessingInstruction* standIn = nullptr;
};

struct Parts {
    // The instruction's target, unique to this document: a ticket from outside may hold
    // instructions of its own.
    std::string target;
    std::vector<Part> parts;
};

struct Registry {
    std::mutex lock;
    std::unordered_map<const DOMDocument*, std::shared_ptr<Parts>> docs;
};

Registry& registry() {
    static Registry* r = new Registry; // outlives every document, also at exit
    return *r;
}

std::shared_ptr<Parts> partsOf(const DOMDocument* doc) {
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    auto it = r.docs.find(doc);
    return it == r.docs.end() ? nullptr : it->second;
}

std::u16string_view view(const XMLCh* s) {
    return s ? std::u16string_view(s) : std::u16string_view();
}

// Names as the layer writes them: ASCII letters, digits and the name punctuation.
bool plainName(std::u16string_view n, std::string& out) {
    if (n.empty())
        return false;
    for (char16_t c : n) {
        const bool ok = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') ||
                        (c >= u'0' && c <= u'9') || c == u'_' || c == u'-' || c == u'.' ||
                        c == u':';
        if (!ok)
            return false;
        out.push_back(static_cast<char>(c));
    }
    return true;
}

// An attribute value as UTF-8 where the writer would give it unchanged: no character it escapes
// (markup, quotes, controls, line ends) and no broken surrogate.
bool plainValue(std::u16string_view v, std::string& out) {
    for (std::size_t i = 0; i < v.size(); ++i) {
        const char32_t c = v[i];
        if (c < 0x80) {
            if (c < 0x20 || c == 0x7F || c == '&' || c == '<' || c == '>' || c == '"')
                return false;
            out.push_back(static_cast<char>(c));
        } else if (c < 0xA0 || c == 0xFFFE || c == 0xFFFF || (c >= 0xDC00 && c <= 0xDFFF)) {
            return false;
        } else if (c >= 0xD800 && c <= 0xDBFF) {
            if (i + 1 >= v.size() || v[i + 1] < 0xDC00 || v[i + 1] > 0xDFFF)
                return false;
            const char32_t u = 0x10000 + ((c - 0xD800) << 10) + (v[++i] - 0xDC00);
            out.push_back(static_cast<char>(0xF0 | (u >> 18)));
            out.push_back(static_cast<char>(0x80 | ((u >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((u >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return true;
}

// The namespaces the document element binds: its own (the default of every element below it)
// and its prefixes' declarations.
struct Scope {
    std::u16string_view defaultURI;
    const DOMElement* root = nullptr;

    bool prefixBound(std::u16string_view prefix, std::u16string_view uri) const {
        std::u16string decl = u"xmlns:";
        decl += prefix;
        const DOMAttr* a = root->getAttributeNode(decl.c_str());
        return a && view(a->getValue()) == uri;
    }
};

// An element of the default namespace without a prefix or declarations of its own, as the
// serialiser writes it with nothing added.
bool plainElement(const DOMElement* e, const Scope& scope) {
    if (!e->getLocalName() || e->getPrefix() || view(e->getNamespaceURI()) != scope.defaultURI)
        return false;
    const DOMNamedNodeMap* attributes = e->getAttributes();
    for (XMLSize_t i = 0; attributes && i < attributes->getLength(); ++i) {
        const std::u16string_view name = view(attributes->item(i)->getNodeName());
        if (name == u"xmlns" || name.substr(0, 6) == u"xmlns:")
            return false;
    }
    return true;
}

// The pretty-printed text of e at depth (its element ancestors), as the document's serialiser
// writes it there from its "<" on: two spaces a level, no blank lines below the second level.
bool render(const DOMElement* e, int depth, const Scope& scope, std::string& out) {
    if (depth > 256 || !plainElement(e, scope))
        return false;
    std::string name;
    if (!plainName(view(e->getNodeName()), name))
        return false;
    out += '<';
    out += name;
    const DOMNamedNodeMap* attributes = e->getAttributes();
    for (XMLSize_t i = 0; attributes && i < attributes->getLength(); ++i) {
        const auto* a = static_cast<const DOMAttr*>(attributes->item(i));
        if (a->getPrefix()) {
            if (!scope.prefixBound(view(a->getPrefix()), view(a->getNamespaceURI())))
                return false;
        } else if (a->getNamespaceURI()) {
            return false;
        }
        if (!a->getSpecified())
            return false;
        out += ' ';
        if (!plainName(view(a->getName()), out))
            return false;
        out += "=\"";
        if (!plainValue(view(a->getValue()), out))
            return false;
        out += '"';
    }
    const DOMNode* child = e->getFirstChild();
    if (!child) {
        out += "/>";
        return true;
    }
    out += '>';
    for (; child; child = child->getNextSibling()) {
        if (child->getNodeType() != DOMNode::ELEMENT_NODE)
            return false;
        out += '\n';
        out.append(static_cast<std::size_t>(2 * (depth + 1)), ' ');
        if (!render(static_cast<const DOMElement*>(child), depth + 1, scope, out))
            return false;
    }
    out += '\n';
    out.append(static_cast<std::size_t>(2 * depth), ' ');
    out += "</";
    out += name;
    out += '>';
    return true;
}

std::string newTarget() {
    static std::atomic<unsigned long long> counter{0};
    const unsigned long long n = ++counter;
    const auto salt = static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(&counter));
    char text[64];
    std::snprintf(text, sizeof text, "fp-sealed-%llx-%llx", salt & 0xFFFFFFull, n);
    return text;
}

// Builds e's copy in doc from a parsed one: elements of the namespace, attributes as the layer
// makes them (plain ones without a namespace, prefixed ones in theirs); the parser's whitespace
// between elements is left out.
DOMElement* rebuild(DOMDocument* doc, const DOMElement* parsed) {
    DOMElement* e = doc->createElementNS(parsed->getNamespaceURI(), parsed->getNodeName());
    const DOMNamedNodeMap* attributes = parsed->getAttributes();
    for (XMLSize_t i = 0; attributes && i < attributes->getLength(); ++i) {
        const auto* a = static_cast<const DOMAttr*>(attributes->item(i));
        if (a->getPrefix())
            e->setAttributeNS(a->getNamespaceURI(), a->getName(), a->getValue());
        else
            e->setAttribute(a->getName(), a->getValue());
    }
    for (const DOMElement* c = parsed->getFirstElementChild(); c; c = c->getNextElementSibling())
        e->appendChild(rebuild(doc, c));
    return e;
}

class SplicingTarget : public XMLFormatTarget {
public:
    SplicingTarget(std::shared_ptr<Parts> parts, XMLFormatTarget& out)
        : parts_(std::move(parts)), out_(out), marker_("<?" + parts_->target + " ") {}

    void writeChars(const XMLByte* const bytes, const XMLSize_t count,
                    XMLFormatter* const formatter) override {
        formatter_ = formatter;
        pending_.append(reinterpret_cast<const char*>(bytes), count);
        pass(false);
    }
    void flush() override {
        pass(true);
        out_.flush();
    }

private:
    void forward(const char* data, std::size_t size) {
        if (size)
            out_.writeChars(reinterpret_cast<const XMLByte*>(data), size, formatter_);
    }

    // Writes what is settled of the pending bytes: a stand-in split over two writes waits.
    void pass(bool last) {
        std::size_t from = 0;
        for (;;) {
            const std::size_t at = pending_.find(marker_, from);
            if (at == std::string::npos)
                break;
            const std::size_t end = pending_.find("?>", at + marker_.size());
            if (end == std::string::npos) {
                forward(pending_.data() + from, at - from);
                pending_.erase(0, at);
                if (last)
                    throw IOException("a sealed part's stand-in is cut off");
                return;
            }
            forward(pending_.data() + from, at - from);
            const std::string number = pending_.substr(at + marker_.size(),
                                                       end - at - marker_.size());
            std::size_t index = 0;
            for (char c : number) {
                if (c < '0' || c > '9')
                    throw IOException("a sealed part's stand-in is malformed");
                index = index * 10 + static_cast<std::size_t>(c - '0');
            }
            if (number.empty() || index >= parts_->parts.size())
                throw IOException("a sealed part's stand-in names no part");
            const std::string& text = parts_->parts[index].text;
            forward(text.data(), text.size());
            from = end + 2;
        }
        // A marker's beginning may end the bytes so far.
        const std::size_t keep =
            last ? 0 : std::min(pending_.size() - from, marker_.size() - 1);
        forward(pending_.data() + from, pending_.size() - from - keep);
        pending_.erase(0, pending_.size() - keep);
    }

    std::shared_ptr<Parts> parts_;
    XMLFormatTarget& out_;
    std::string marker_;
    std::string pending_;
    XMLFormatter* formatter_ = nullptr;
};

} // namespace

bool seal(DOMElement* e) {
    if (!e)
        return false;
    DOMDocument* doc = e->getOwnerDocument();
    DOMNode* parent = e->getParentNode();
    const DOMElement* root = doc ? doc->getDocumentElement() : nullptr;
    if (!parent || !root || root->getPrefix() || !root->getNamespaceURI())
        return false;
    Scope scope{view(root->getNamespaceURI()), root};
    // The ancestors below the document element add no declarations either, and the element is
    // in the document's tree.
    int depth = 0;
    const DOMNode* n = parent;
    for (; n && n->getNodeType() == DOMNode::ELEMENT_NODE; n = n->getParentNode()) {
        ++depth;
        if (n != root && !plainElement(static_cast<const DOMElement*>(n), scope))
            return false;
    }
    if (n != doc || depth < 2)
        return false;
    std::string text;
    if (!render(e, depth, scope, text))
        return false;

    std::shared_ptr<Parts> parts;
    {
        Registry& r = registry();
        std::lock_guard guard(r.lock);
        std::shared_ptr<Parts>& held = r.docs[doc];
        if (!held) {
            held = std::make_shared<Parts>();
            held->target = newTarget();
        }
        parts = held;
    }
    const WString target(parts->target);
    const WString number = WString::valueOf(static_cast<long long>(parts->parts.size()));
    DOMProcessingInstruction* standIn =
        doc->createProcessingInstruction(target.c_str(), number.c_str());
    linkindex::removing(e);
    partindex::removing(e);
    parent->replaceChild(standIn, e);
    // An element's release leaves its attributes, which hold most of its memory, out of the
    // nodes Xerces reuses: they are released one by one first.
    std::vector<DOMElement*> stack{e};
    while (!stack.empty()) {
        DOMElement* c = stack.back();
        stack.pop_back();
        for (DOMNamedNodeMap* m = c->getAttributes(); m && m->getLength() > 0;)
            c->removeAttributeNode(static_cast<DOMAttr*>(m->item(m->getLength() - 1)))->release();
        for (DOMElement* g = c->getFirstElementChild(); g; g = g->getNextElementSibling())
            stack.push_back(g);
    }
    e->release();
    parts->parts.push_back(Part{std::move(text), standIn});
    return true;
}

bool any(const DOMDocument* doc) {
    const std::shared_ptr<Parts> parts = partsOf(doc);
    return parts && !parts->parts.empty();
}

void drop(const DOMDocument* doc) {
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    r.docs.erase(doc);
}

void restore(DOMDocument* doc) {
    std::shared_ptr<Parts> parts;
    {
        Registry& r = registry();
        std::lock_guard guard(r.lock);
        auto it = r.docs.find(doc);
        if (it == r.docs.end())
            return;
        parts = it->second;
        r.docs.erase(it);
    }
    const DOMElement* root = doc->getDocumentElement();
    if (parts->parts.empty() || !root)
        return;
    // All parts in one reading, under the document element's declarations.
    std::string xml = "<W xmlns=\"";
    if (!plainValue(view(root->getNamespaceURI()), xml))
        throw Exception("the sealed parts cannot be read back");
    xml += '"';
    const DOMNamedNodeMap* attributes = root->getAttributes();
    for (XMLSize_t i = 0; attributes && i < attributes->getLength(); ++i) {
        const std::u16string_view name = view(attributes->item(i)->getNodeName());
        if (name.substr(0, 6) != u"xmlns:")
            continue;
        std::string decl, value;
        if (!plainName(name, decl) || !plainValue(view(attributes->item(i)->getNodeValue()), value))
            continue;
        xml += ' ' + decl + "=\"" + value + '"';
    }
    xml += '>';
    for (const Part& p : parts->parts)
        xml += p.text;
    xml += "</W>";

    XercesDOMParser parser;
    parser.setDoNamespaces(true);
    parser.setLoadExternalDTD(false);
    parser.setCreateEntityReferenceNodes(false);
    parser.setDisableDefaultEntityResolution(true);
    HandlerBase errors;
    parser.setErrorHandler(&errors);
    MemBufInputSource source(reinterpret_cast<const XMLByte*>(xml.data()), xml.size(),
                             "sealed parts");
    try {
        parser.parse(source);
    } catch (...) {
        throw Exception("the sealed parts cannot be read back");
    }
    const DOMDocument* parsed = parser.getDocument();
    const DOMElement* item = parsed && parsed->getDocumentElement()
                                 ? parsed->getDocumentElement()->getFirstElementChild()
                                 : nullptr;
    for (const Part& p : parts->parts) {
        if (!item)
            throw Exception("the sealed parts cannot be read back");
        DOMNode* holder = p.standIn->getParentNode();
        if (holder) {
            DOMElement* e = rebuild(doc, item);
            holder->replaceChild(e, p.standIn);
            p.standIn->release();
            linkindex::added(e);
            partindex::childrenChanged(holder);
        }
        item = item->getNextElementSibling();
    }
}

std::unique_ptr<XMLFormatTarget> splicing(const DOMDocument* doc, XMLFormatTarget& out) {
    std::shared_ptr<Parts> parts = partsOf(doc);
    if (!parts || parts->parts.empty())
        return nullptr;
    return std::make_unique<SplicingTarget>(std::move(parts), out);
}

} // namespace JDF::sealed
