#include "pdf/doc/page_reach.h"

#include <algorithm>
#include <unordered_set>

#include "pdf/cos/cos_access.h"
#include "pdf/cos/page_boxes.h"
#include "pdf/doc/pdf_tool.h"
#include "pdf/doc/pdf_tool_util.h"

namespace {

bool isPageNode(CosObj obj) {
    return pdfNameIs(pdfDictGet(obj, "Type"), "Page") ||
           pdfNameIs(pdfDictGet(obj, "Type"), "Pages") || pdfDictKnown(obj, "Kids");
}

} // namespace

CosObj PageReach::pageResources(CosObj page) {
    CosObj held = dictGet(page, "Resources");
    if (CosObjGetType(held) == CosDict)
        return held;
    held = pdfGetInheritedKey(page, atom("Resources"));
    return CosObjGetType(held) == CosDict ? held : CosNewNull();
}

void PageReach::walkPage(CosObj page, CosObj res, DirectObjects directs,
                         std::vector<ASUns64>& indirect, std::vector<ASUns64>& direct) {
    const bool everyDirect = directs == DirectObjects::Every;
    std::unordered_set<ASUns64> seen;
    std::vector<CosObj> todo{page};
    if (CosObjGetType(res) == CosDict) {
        todo.push_back(res);
        direct.push_back(res.id);
        for (const PDFEntry& e : pdfEntries(res))
            if (CosObjGetType(e.value) == CosDict)
                direct.push_back(e.value.id);
    }
    while (!todo.empty()) {
        CosObj obj = todo.back();
        todo.pop_back();
        const CosType type = CosObjGetType(obj);
        if (type != CosDict && type != CosArray && type != CosStream)
            continue;
        if (CosObjIsIndirect(obj)) {
            if (!seen.insert(obj.id).second)
                continue;
            indirect.push_back(obj.id);
        } else if (everyDirect && type != CosStream) {
            direct.push_back(obj.id);
        }
        if (type == CosArray) {
            for (ASTArraySize i = 0, n = CosArrayLength(obj); i < n; ++i)
                todo.push_back(CosArrayGet(obj, i));
            continue;
        }
        if (!CosObjEqual(obj, page) && isPageNode(obj))
            continue;
        for (const PDFEntry& e : pdfEntries(obj))
            if (!pdfNameIs(e.key, "Parent"))
                todo.push_back(e.value);
    }
}

void PageReach::count(Walk& w, int32_t step) {
    if (w.counted == (step > 0))
        return;
    // A page counts an object once, however often it reaches it.
    for (ASUns64 id : w.indirect)
        if ((indirect_[id] += step) <= 0)
            indirect_.erase(id);
    std::unordered_set<ASUns64> once(w.direct.begin(), w.direct.end());
    for (ASUns64 id : once)
        if ((direct_[id] += step) <= 0)
            direct_.erase(id);
    w.counted = step > 0;
    counted_ += step > 0 ? 1 : -1;
}

void PageReach::markUncounted(int32_t page) {
    if (listedUncounted_[size_t(page)])
        return;
    listedUncounted_[size_t(page)] = 1;
    uncounted_.push_back(page);
}

void PageReach::clear() {
    doc_ = nullptr;
    pages_.clear();
    indirect_.clear();
    direct_.clear();
    outside_ = 0;
    held_.clear();
    unread_.clear();
    holders_.clear();
    uncounted_.clear();
    listedUncounted_.clear();
    counted_ = 0;
    trapStates_.clear();
    trapForgotten_.clear();
    trapNext_ = 0;
    trappedCount_ = 0;
    untrappedCount_ = 0;
}

void PageReach::follow(PDDoc doc) {
    const int32_t n = std::max(PDDocGetNumPages(doc), 0);
    // Pages added or taken away move every page after them: everything is read again.
    if (doc != doc_ || int32_t(pages_.size()) != n) {
        clear();
        doc_ = doc;
        pages_.resize(size_t(n));
        held_.resize(size_t(n));
        listedUncounted_.assign(size_t(n), 1);
        trapStates_.assign(size_t(n), TrapState::Unread);
        for (int32_t j = 0; j < n; ++j)
            uncounted_.push_back(j);
        // Read last first, so the pages are read in their order.
        for (int32_t j = n - 1; j >= 0; --j)
            unread_.push_back(j);
    }
}

void PageReach::readHoldings(PDDoc doc) {
    follow(doc);
    try {
        while (!unread_.empty()) {
            const int32_t j = unread_.back();
            Held& h = held_[size_t(j)];
            if (h.read) {
                unread_.pop_back();
                continue;
            }
            PageHolder page(doc, j);
            unread_.pop_back();
            if (!page.get())
                continue;
            const CosObj res = pageResources(page.obj());
            if (CosObjGetType(res) == CosDict)
                h.ids.push_back(res.id);
            for (const PDFEntry& e : pdfEntries(res))
                if (pdfIsDictOrStream(e.value))
                    h.ids.push_back(e.value.id);
            const CosObj tools = dictGet(page.obj(), "KRVS_Tools");
            if (CosObjGetType(tools) == CosDict)
                h.ids.push_back(tools.id);
            std::sort(h.ids.begin(), h.ids.end());
            h.ids.erase(std::unique(h.ids.begin(), h.ids.end()), h.ids.end());
            for (ASUns64 id : h.ids)
                holders_[id].insert(j);
            h.pageId = page.obj().id;
            h.read = true;
        }
    } catch (...) {
        clear();
        throw;
    }
}

std::vector<int32_t> PageReach::pagesHolding(PDDoc doc, CosObj obj) {
    readHoldings(doc);
    if (CosObjGetType(obj) == CosNull)
        return {};
    auto it = holders_.find(obj.id);
    if (it == holders_.end())
        return {};
    std::vector<int32_t> pages(it->second.begin(), it->second.end());
    std::sort(pages.begin(), pages.end());
    return pages;
}

bool PageReach::heldByOtherPage(PDDoc doc, CosObj obj, int32_t page, SamePage same) {
    readHoldings(doc);
    if (CosObjGetType(obj) == CosNull)
        return false;
    auto it = holders_.find(obj.id);
    if (it == holders_.end())
        return false;
    const ASUns64 pageId =
        page >= 0 && size_t(page) < held_.size() ? held_[size_t(page)].pageId : 0;
    for (int32_t j : it->second)
        if (j != page && (same == SamePage::ByNumber || held_[size_t(j)].pageId != pageId))
            return true;
    return false;
}

void PageReach::prepare(PDDoc doc, int32_t first, int32_t last) {
    follow(doc);
    const int32_t n = int32_t(pages_.size());
    const int32_t from = std::max(first, 0), to = std::min(last, n - 1);
    try {
        std::vector<int32_t> waiting;
        waiting.swap(uncounted_);
        for (int32_t j : waiting)
            listedUncounted_[size_t(j)] = 0;
        for (int32_t j = from; j <= to; ++j) {
            Walk& w = pages_[size_t(j)];
            count(w, -1);
            w = Walk();
            markUncounted(j);
        }
        // Every other page counts as it did at the last prepare, but those it did not count.
        for (int32_t j : waiting) {
            if (j >= from && j <= to)
                continue;
            Walk& w = pages_[size_t(j)];
            if (!w.walked) {
                PageHolder page(doc, j);
                if (!page.get()) {
                    markUncounted(j);
                    continue;
                }
                walkPage(page.obj(), pageResources(page.obj()), DirectObjects::Resources,
                         w.indirect, w.direct);
                w.walked = true;
            }
            count(w, 1);
        }
        outside_ = counted_;
    } catch (...) {
        clear();
        throw;
    }
}

void PageReach::pageChanged(int32_t page) {
    if (page < 0 || size_t(page) >= pages_.size())
        return;
    forgetTrapState(page);
    Walk& w = pages_[size_t(page)];
    count(w, -1);
    w = Walk();
    markUncounted(page);
    Held& h = held_[size_t(page)];
    for (ASUns64 id : h.ids) {
        auto it = holders_.find(id);
        if (it == holders_.end())
            continue;
        it->second.erase(page);
        if (it->second.empty())
            holders_.erase(it);
    }
    unread_.push_back(page);
    h = Held();
}

void PageReach::forgetTrapState(int32_t page) {
    TrapState& s = trapStates_[size_t(page)];
    if (s == TrapState::Unread)
        return;
    trappedCount_ -= s == TrapState::Trapped ? 1 : 0;
    untrappedCount_ -= s == TrapState::Untrapped ? 1 : 0;
    s = TrapState::Unread;
    trapForgotten_.push_back(page);
}

PageReach::TrappedPages PageReach::trappedPages(PDDoc doc,
                                                const std::function<TrapState(int32_t)>& test) {
    follow(doc);
    const int32_t n = int32_t(trapStates_.size());
    auto known = [this] { return trappedCount_ > 0 && untrappedCount_ > 0; };
    auto read = [&](int32_t page) {
        TrapState& s = trapStates_[size_t(page)];
        if (s != TrapState::Unread)
            return;
        s = test(page);
        trappedCount_ += s == TrapState::Trapped ? 1 : 0;
        untrappedCount_ += s == TrapState::Untrapped ? 1 : 0;
    };
    while (!known() && !trapForgotten_.empty()) {
        const int32_t page = trapForgotten_.back();
        trapForgotten_.pop_back();
        read(page);
    }
    // First and last page first: a run over the pages in their order tells them apart soonest.
    for (; !known() && trapNext_ < n; ++trapNext_)
        read(trapNext_ == 0 ? 0 : trapNext_ == 1 ? n - 1 : trapNext_ - 1);
    return {trappedCount_ > 0, untrappedCount_ > 0};
}

bool PageReach::holds(CosObj obj) const {
    if (CosObjIsIndirect(obj))
        return indirect_.count(obj.id) != 0;
    // Direct dictionaries and arrays are the same object exactly when their handles are equal.
    return direct_.count(obj.id) != 0;
}

bool PageReach::holdsIndirect(CosObj obj) const {
    return CosObjIsIndirect(obj) && indirect_.count(obj.id) != 0;
}

PageReachRun::PageReachRun(PDFTool& tool)
    : tool_(tool), reach_(tool.pageReach() ? tool.pageReach() : &own_),
      installed_(!tool.pageReach()) {
    if (installed_)
        tool_.setPageReach(reach_);
}

PageReachRun::~PageReachRun() {
    if (installed_)
        tool_.setPageReach(nullptr);
}

void PageReachRun::pageDone(int32_t page) {
    reach_->pageChanged(page);
}
