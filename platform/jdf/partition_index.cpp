#include "jdf/partition_index.h"

#include <atomic>
#include <mutex>
#include <unordered_map>
#include <vector>
#include <xercesc/dom/DOM.hpp>

namespace JDF::partindex {

using namespace xercesc;

namespace {

// The first partition by value, per key, per element.
using Values = std::unordered_map<WString, DOMElement*>;
using Keys = std::unordered_map<WString, Values>;
using Elements = std::unordered_map<const DOMNode*, Keys>;

struct Registry {
    std::mutex lock;
    std::unordered_map<const DOMDocument*, Elements> docs;
};

Registry& registry() {
    static Registry* r = new Registry; // outlives every document, also at exit
    return *r;
}

std::atomic<bool> freshLookups{false};

std::u16string_view view(const XMLCh* s) {
    return s ? std::u16string_view(s) : std::u16string_view();
}

// A child of parent's own name (its qualified or its local name), as partitions are found.
bool isPartition(const DOMElement* child, const DOMNode* parent) {
    const std::u16string_view own = view(parent->getNodeName());
    return view(child->getNodeName()) == own || view(child->getLocalName()) == own;
}

std::optional<WString> valueOf(const DOMElement* e, const WString& name) {
    if (const DOMAttr* a = e->getAttributeNode(name.c_str()))
        return WString(a->getValue());
    return std::nullopt;
}

// The values of key of e's parent when indexed and e is one of its partitions. Under the lock.
Values* indexed(Registry& r, const DOMElement* e, const WString& name, Keys** keys = nullptr) {
    if (r.docs.empty())
        return nullptr;
    auto doc = r.docs.find(e->getOwnerDocument());
    const DOMNode* parent = e->getParentNode();
    if (doc == r.docs.end() || !parent)
        return nullptr;
    auto element = doc->second.find(parent);
    if (element == doc->second.end())
        return nullptr;
    auto values = element->second.find(name);
    if (values == element->second.end() || !isPartition(e, parent))
        return nullptr;
    if (keys)
        *keys = &element->second;
    return &values->second;
}

// Up to this many element children, a question is answered by reading them.
constexpr std::size_t kReadDirectly = 16;

// Whether key of parent is indexed. Under the lock.
bool isIndexed(Registry& r, const DOMElement* parent, const WString& key) {
    auto doc = r.docs.find(parent->getOwnerDocument());
    if (doc == r.docs.end())
        return false;
    auto element = doc->second.find(parent);
    return element != doc->second.end() && element->second.count(key) != 0;
}

} // namespace

DOMElement* find(DOMElement* parent, const WString& key, const WString& value) {
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    // An element with few children is read on each question: an index of its own for each of
    // them (every partition a layout asks about is one) held more than a large ticket's sheets.
    if (!freshLookups && !isIndexed(r, parent, key)) {
        std::size_t children = 0;
        DOMElement* first = nullptr;
        for (DOMElement* c = parent->getFirstElementChild(); c; c = c->getNextElementSibling()) {
            if (++children > kReadDirectly)
                break;
            if (!first && isPartition(c, parent))
                if (const DOMAttr* a = c->getAttributeNode(key.c_str()))
                    if (view(a->getValue()) == std::u16string_view(value.str()))
                        first = c;
        }
        if (children <= kReadDirectly)
            return first;
    }
    Keys& keys = r.docs[parent->getOwnerDocument()][parent];
    if (freshLookups)
        keys.erase(key);
    auto it = keys.find(key);
    if (it == keys.end()) {
        it = keys.emplace(key, Values()).first;
        for (DOMElement* c = parent->getFirstElementChild(); c; c = c->getNextElementSibling())
            if (isPartition(c, parent))
                if (const DOMAttr* a = c->getAttributeNode(key.c_str()))
                    it->second.emplace(WString(a->getValue()), c); // the first one stays
    }
    auto hit = it->second.find(value);
    return hit == it->second.end() ? nullptr : hit->second;
}

bool watched(const DOMElement* e, const WString& name) {
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    return indexed(r, e, name) != nullptr;
}

void attributeChanged(DOMElement* e, const WString& name, const std::optional<WString>& before) {
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    Keys* keys = nullptr;
    Values* values = indexed(r, e, name, &keys);
    if (!values)
        return;
    const std::optional<WString> now = valueOf(e, name);
    if (before == now)
        return;
    // Where e was the first of its old value, or another one is listed for its new value, which
    // of them comes first is left to a fresh reading of the children.
    if (before) {
        auto it = values->find(*before);
        if (it != values->end() && it->second == e) {
            keys->erase(name);
            return;
        }
    }
    if (now) {
        auto [it, added] = values->emplace(*now, e);
        if (!added && it->second != e)
            keys->erase(name);
    }
}

void childrenChanged(const DOMNode* parent) {
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    if (r.docs.empty() || !parent)
        return;
    auto doc = r.docs.find(parent->getOwnerDocument());
    if (doc != r.docs.end())
        doc->second.erase(parent);
}

void removing(const DOMElement* e) {
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    if (r.docs.empty() || !e)
        return;
    auto doc = r.docs.find(e->getOwnerDocument());
    if (doc == r.docs.end())
        return;
    doc->second.erase(e->getParentNode());
    std::vector<const DOMElement*> stack{e};
    while (!stack.empty()) {
        const DOMElement* c = stack.back();
        stack.pop_back();
        doc->second.erase(c);
        for (const DOMElement* g = c->getFirstElementChild(); g; g = g->getNextElementSibling())
            stack.push_back(g);
    }
}

void invalidate(const DOMDocument* doc) {
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    r.docs.erase(doc);
}

void setFreshLookups(bool on) {
    freshLookups = on;
}

} // namespace JDF::partindex
