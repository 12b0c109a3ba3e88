#include "jdf/link_index.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <unordered_map>
#include <xercesc/dom/DOM.hpp>

namespace JDF::linkindex {

using namespace xercesc;

namespace {

using Index = std::unordered_map<WString, std::vector<DOMElement*>>;

struct Registry {
    std::mutex lock;
    std::unordered_map<const DOMDocument*, Index> indexes;
};

Registry& registry() {
    static Registry* r = new Registry; // outlives every document, also at exit
    return *r;
}

std::atomic<bool> freshLookups{false};

// Calls f for e and every element below it, in document order. Iterative: documents from
// outside may be deep.
template <class F>
void forSubtree(DOMElement* root, F&& f) {
    std::vector<DOMElement*> stack{root};
    while (!stack.empty()) {
        DOMElement* e = stack.back();
        stack.pop_back();
        f(e);
        std::size_t mark = stack.size();
        for (DOMElement* c = e->getFirstElementChild(); c; c = c->getNextElementSibling())
            stack.push_back(c);
        std::reverse(stack.begin() + static_cast<std::ptrdiff_t>(mark), stack.end());
    }
}

void build(DOMElement* root, Index& index) {
    forSubtree(root, [&](DOMElement* e) {
        if (const DOMAttr* a = e->getAttributeNode(u"rRef"))
            index[WString(a->getValue())].push_back(e);
    });
}

// Whether a comes before b in document order (two elements of one tree). The two siblings
// where their paths part are looked for from a outwards both ways, so neighbours are found
// at once however many siblings they have.
bool precedes(const DOMNode* a, const DOMNode* b) {
    std::vector<const DOMNode*> up, upB;
    for (const DOMNode* n = a; n; n = n->getParentNode())
        up.push_back(n);
    for (const DOMNode* n = b; n; n = n->getParentNode())
        upB.push_back(n);
    std::size_t i = up.size(), j = upB.size();
    while (i > 0 && j > 0 && up[i - 1] == upB[j - 1]) {
        --i;
        --j;
    }
    if (i == 0)
        return true; // a holds b
    if (j == 0)
        return false;
    const DOMNode* x = up[i - 1];
    const DOMNode* y = upB[j - 1];
    for (const DOMNode *next = x->getNextSibling(), *prev = x->getPreviousSibling();
         next || prev;) {
        if (next == y)
            return true;
        if (prev == y)
            return false;
        if (next)
            next = next->getNextSibling();
        if (prev)
            prev = prev->getPreviousSibling();
    }
    return false;
}

// The index of e's document when one is built and e is in the document's tree (an element
// detached, or not yet attached, is in no index). Under the registry's lock.
Index* indexHolding(Registry& r, const DOMElement* e) {
    const DOMDocument* doc = e->getOwnerDocument();
    auto it = r.indexes.find(doc);
    if (it == r.indexes.end())
        return nullptr;
    const DOMNode* top = e;
    while (const DOMNode* p = top->getParentNode())
        top = p;
    return top == doc ? &it->second : nullptr;
}

void enter(Index& index, DOMElement* e, const WString& id) {
    std::vector<DOMElement*>& list = index[id];
    // Most references are made after the ones before them.
    if (list.empty() || precedes(list.back(), e)) {
        list.push_back(e);
        return;
    }
    // The rest land near the end. Comparing two elements costs the siblings between them, so
    // the place is bracketed from the end outwards in doubling steps before it is halved: a
    // search from the middle of a long list walked half the document at every step.
    const auto before = [](const DOMElement* a, const DOMElement* b) { return precedes(a, b); };
    std::size_t hi = list.size() - 1, lo = 0; // e comes before list[hi]
    for (std::size_t step = 1; step <= hi; step *= 2) {
        if (!precedes(e, list[hi - step])) {
            lo = hi - step + 1;
            break;
        }
        hi -= step;
    }
    const auto from = list.begin() + static_cast<std::ptrdiff_t>(lo);
    const auto to = list.begin() + static_cast<std::ptrdiff_t>(hi);
    list.insert(std::upper_bound(from, to, e, before), e);
}

void leave(Index& index, DOMElement* e, const WString& id) {
    auto it = index.find(id);
    if (it == index.end())
        return;
    std::vector<DOMElement*>& list = it->second;
    // Removals come most often from the end.
    auto at = std::find(list.rbegin(), list.rend(), e);
    if (at != list.rend())
        list.erase(std::next(at).base());
    if (list.empty())
        index.erase(it);
}

} // namespace

std::vector<DOMElement*> referring(DOMDocument* doc, const WString& id) {
    if (!doc || !doc->getDocumentElement())
        return {};
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    if (freshLookups)
        r.indexes.erase(doc);
    auto it = r.indexes.find(doc);
    if (it == r.indexes.end()) {
        it = r.indexes.emplace(doc, Index()).first;
        build(doc->getDocumentElement(), it->second);
    }
    auto hit = it->second.find(id);
    return hit == it->second.end() ? std::vector<DOMElement*>() : hit->second;
}

std::optional<WString> rRefOf(const DOMElement* e) {
    if (const DOMAttr* a = e->getAttributeNode(u"rRef"))
        return WString(a->getValue());
    return std::nullopt;
}

void rRefChanged(DOMElement* e, const std::optional<WString>& before) {
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    Index* index = indexHolding(r, e);
    if (!index)
        return;
    const std::optional<WString> now = rRefOf(e);
    if (before == now)
        return;
    if (before)
        leave(*index, e, *before);
    if (now)
        enter(*index, e, *now);
}

void removing(DOMElement* e) {
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    if (Index* index = indexHolding(r, e))
        forSubtree(e, [&](DOMElement* c) {
            if (const DOMAttr* a = c->getAttributeNode(u"rRef"))
                leave(*index, c, WString(a->getValue()));
        });
}

void added(DOMElement* e) {
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    if (Index* index = indexHolding(r, e))
        forSubtree(e, [&](DOMElement* c) {
            if (const DOMAttr* a = c->getAttributeNode(u"rRef"))
                enter(*index, c, WString(a->getValue()));
        });
}

void invalidate(const DOMDocument* doc) {
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    r.indexes.erase(doc);
}

void setFreshLookups(bool on) {
    freshLookups = on;
}

} // namespace JDF::linkindex
