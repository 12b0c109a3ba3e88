#include "jdf/link_index.h"

#include <algorithm>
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

void build(DOMElement* root, Index& index) {
    // Iterative walk: documents from outside may be deep.
    std::vector<DOMElement*> stack{root};
    while (!stack.empty()) {
        DOMElement* e = stack.back();
        stack.pop_back();
        if (const DOMAttr* a = e->getAttributeNode(u"rRef"))
            index[WString(a->getValue())].push_back(e);
        std::size_t mark = stack.size();
        for (DOMElement* c = e->getFirstElementChild(); c; c = c->getNextElementSibling())
            stack.push_back(c);
        std::reverse(stack.begin() + static_cast<std::ptrdiff_t>(mark), stack.end());
    }
}

} // namespace

std::vector<DOMElement*> referring(DOMDocument* doc, const WString& id) {
    if (!doc || !doc->getDocumentElement())
        return {};
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    auto it = r.indexes.find(doc);
    if (it == r.indexes.end()) {
        it = r.indexes.emplace(doc, Index()).first;
        build(doc->getDocumentElement(), it->second);
    }
    auto hit = it->second.find(id);
    return hit == it->second.end() ? std::vector<DOMElement*>() : hit->second;
}

void invalidate(const DOMDocument* doc) {
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    r.indexes.erase(doc);
}

} // namespace JDF::linkindex
