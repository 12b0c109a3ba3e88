/*
 * Answers questions about objects that pages share from three records kept by slot: walks counted
 * into indirect_ and direct_, holdings looked up by object in holders_, and trap states. Each
 * record has a list of slots still to be read, which pageChanged and pagesInserted fill and the
 * next prepare or question works off. The methods that read pages call follow first, which starts
 * over when the document or its page count differs. holds and holdsIndirect read nothing
 * themselves and answer for the last prepare. PageReachRun lends such a record to a tool for the
 * length of a run.
 */
#include "pdf/doc/page_reach.h"

#include <algorithm>
#include <unordered_set>

#include "pdf/cos/cos_access.h"
#include "pdf/cos/page_boxes.h"
#include "pdf/doc/pdf_tool.h"
#include "pdf/doc/pdf_tool_util.h"

namespace {

// Kids alone is enough, so a page tree node without a Type still stops the walk.
bool isPageNode(CosObj obj) {
    return pdfNameIs(pdfDictGet(obj, "Type"), "Page") ||
           pdfNameIs(pdfDictGet(obj, "Type"), "Pages") || pdfDictKnown(obj, "Kids");
}

} // namespace

// A Resources entry that is not a dictionary counts as missing, so a result that is not null is a
// dictionary.
CosObj PageReach::pageResources(CosObj page) {
    CosObj held = dictGet(page, "Resources");
    if (CosObjGetType(held) == CosDict)
        return held;
    held = pdfGetInheritedKey(page, atom("Resources"));
    return CosObjGetType(held) == CosDict ? held : CosNewNull();
}

// Depth first over an explicit stack, so deep nesting does not use up the call stack. Results are
// appended to the vectors, and direct may receive an id more than once.
void PageReach::walkPage(CosObj page, CosObj res, DirectObjects directs,
                         std::vector<ASUns64>& indirect, std::vector<ASUns64>& direct) {
    const bool everyDirect = directs == DirectObjects::Every;
    std::unordered_set<ASUns64> seen;
    std::vector<CosObj> todo{page};
    // Inherited resources hang on an ancestor, which the walk does not reach because it skips
    // Parent, so they are put on the stack separately.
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
        // Remembering indirect objects is enough to end the walk, since a loop among PDF objects
        // passes through one.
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
        // Another page, reached for instance through a link's destination, is already in indirect
        // here, but its entries are not followed. The starting page is a page node too and has to
        // be let through.
        if (!CosObjEqual(obj, page) && isPageNode(obj))
            continue;
        // Following Parent would record the tree node above as reached from each page below it.
        for (const PDFEntry& e : pdfEntries(obj))
            if (!pdfNameIs(e.key, "Parent"))
                todo.push_back(e.value);
    }
}

// Adds (step 1) or withdraws (step -1) one page's walk; a repeated call in the same direction does
// nothing. If three pages reach object 7, its count is 3, and withdrawing one page leaves 2. At 0
// the entry is erased, because holds tests for presence, not for the number.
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

void PageReach::markUncounted(int32_t slot) {
    if (listedUncounted_[size_t(slot)])
        return;
    listedUncounted_[size_t(slot)] = 1;
    uncounted_.push_back(slot);
}

// With doc_ null, pagesInserted and pagesDeleted do nothing and the next follow builds the lists
// anew, so this is also the way out after an error.
void PageReach::clear() {
    doc_ = nullptr;
    slots_.clear();
    indexOf_.clear();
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
    trapToRead_.clear();
    trappedCount_ = 0;
    untrappedCount_ = 0;
}

// The vectors indexed by slot grow together here. The slot has no page number until the caller
// enters it in slots_ and calls renumberFrom.
int32_t PageReach::newSlot() {
    const int32_t slot = int32_t(indexOf_.size());
    indexOf_.push_back(-1);
    pages_.emplace_back();
    held_.emplace_back();
    listedUncounted_.push_back(0);
    trapStates_.push_back(TrapState::Unread);
    return slot;
}

void PageReach::renumberFrom(int32_t page) {
    for (size_t j = size_t(std::max(page, 0)); j < slots_.size(); ++j)
        indexOf_[size_t(slots_[j])] = int32_t(j);
}

void PageReach::follow(PDDoc doc) {
    const int32_t n = std::max(PDDocGetNumPages(doc), 0);
    // A document the record does not follow, or pages added or taken away it was not told of:
    // everything is read again.
    if (doc != doc_ || int32_t(slots_.size()) != n) {
        clear();
        doc_ = doc;
        // After clear the slots start at 0 again, so slot and page number are equal here and j
        // serves as both.
        for (int32_t j = 0; j < n; ++j) {
            slots_.push_back(newSlot());
            markUncounted(j);
        }
        renumberFrom(0);
        // Read last first, so the pages are read in their order.
        for (int32_t j = n - 1; j >= 0; --j)
            unread_.push_back(j);
        // First and last page first: a run over the pages in their order tells them apart
        // soonest.
        for (int32_t j = n - 2; j >= 1; --j)
            trapToRead_.push_back(j);
        // The list is read from its end: four pages give 2, 1, 3, 0 and are tested as 0, 3, 1, 2.
        // The check on n keeps a single page from being listed twice.
        if (n > 1)
            trapToRead_.push_back(n - 1);
        if (n > 0)
            trapToRead_.push_back(0);
    }
}

void PageReach::pagesInserted(PDDoc doc, int32_t at, int32_t count) {
    if (!doc_ || count <= 0)
        return;
    const int32_t n = std::max(PDDocGetNumPages(doc), 0);
    // The document already has the new pages, so the old count plus count must equal n; otherwise
    // the record cannot tell which pages moved.
    if (doc != doc_ || at < 0 || at > int32_t(slots_.size()) ||
        int32_t(slots_.size()) + count != n) {
        clear();
        return;
    }
    std::vector<int32_t> made;
    for (int32_t k = 0; k < count; ++k)
        made.push_back(newSlot());
    // With slots 0, 1, 2, inserting two pages at index 1 gives slots_ 0, 3, 4, 1, 2. Old slot 1 is
    // now page 3 and keeps its walk and holdings.
    slots_.insert(slots_.begin() + at, made.begin(), made.end());
    renumberFrom(at);
    for (int32_t slot : made) {
        markUncounted(slot);
        unread_.push_back(slot);
        trapToRead_.push_back(slot);
    }
}

void PageReach::pagesDeleted(PDDoc doc, int32_t first, int32_t last) {
    if (!doc_ || last < first)
        return;
    const int32_t n = std::max(PDDocGetNumPages(doc), 0);
    if (doc != doc_ || first < 0 || last >= int32_t(slots_.size()) ||
        int32_t(slots_.size()) - (last - first + 1) != n) {
        clear();
        return;
    }
    // Runs before slots_ is cut, while the page numbers still lead to their slots. The deleted
    // slots may stay in the waiting lists, whose readers skip them by the -1 in indexOf_.
    for (int32_t j = first; j <= last; ++j) {
        const int32_t slot = slotOf(j);
        forget(slot);
        forgetTrapState(slot);
        indexOf_[size_t(slot)] = -1;
    }
    slots_.erase(slots_.begin() + first, slots_.begin() + last + 1);
    renumberFrom(first);
}

// The walk is withdrawn from the counts before it is emptied, since count needs its lists of ids.
void PageReach::forget(int32_t slot) {
    Walk& w = pages_[size_t(slot)];
    count(w, -1);
    w = Walk();
    Held& h = held_[size_t(slot)];
    for (ASUns64 id : h.ids) {
        auto it = holders_.find(id);
        if (it == holders_.end())
            continue;
        it->second.erase(slot);
        if (it->second.empty())
            holders_.erase(it);
    }
    h = Held();
}

void PageReach::readHoldings(PDDoc doc) {
    follow(doc);
    try {
        while (!unread_.empty()) {
            const int32_t slot = unread_.back();
            Held& h = held_[size_t(slot)];
            // A slot can be listed twice, after two changes without a question between them; the
            // second entry finds read set and is dropped.
            if (h.read || !alive(slot)) {
                unread_.pop_back();
                continue;
            }
            PageHolder page(doc, indexOf_[size_t(slot)]);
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
                holders_[id].insert(slot);
            h.pageId = page.obj().id;
            h.read = true;
        }
    } catch (...) {
        // An error may leave a page half entered in ids and holders_, so the whole record is
        // dropped before the error goes on.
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
    std::vector<int32_t> pages;
    for (int32_t slot : it->second)
        pages.push_back(indexOf_[size_t(slot)]);
    // The set of slots has no order, and slot order is not page order once pages were inserted.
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
    // For a page number outside the document own is -1, which equals no slot, so by number any
    // holder counts as another page.
    const bool known = page >= 0 && size_t(page) < slots_.size();
    const int32_t own = known ? slotOf(page) : -1;
    const ASUns64 pageId = known ? held_[size_t(own)].pageId : 0;
    for (int32_t slot : it->second)
        if (slot != own && (same == SamePage::ByNumber || held_[size_t(slot)].pageId != pageId))
            return true;
    return false;
}

// The range is clipped to the document; an empty one leaves every page that loads counted.
void PageReach::prepare(PDDoc doc, int32_t first, int32_t last) {
    follow(doc);
    const int32_t n = int32_t(slots_.size());
    const int32_t from = std::max(first, 0), to = std::min(last, n - 1);
    try {
        std::vector<int32_t> waiting;
        // Taking the list away and resetting its flags lets markUncounted enter slots again for
        // the next prepare.
        waiting.swap(uncounted_);
        for (int32_t slot : waiting)
            listedUncounted_[size_t(slot)] = 0;
        // Moving the range from page 3 to page 4 withdraws page 4 here and walks page 3 below; the
        // other counted pages are not touched.
        for (int32_t j = from; j <= to; ++j) {
            Walk& w = pages_[size_t(slotOf(j))];
            count(w, -1);
            w = Walk();
            markUncounted(slotOf(j));
        }
        // Every other page counts as it did at the last prepare, but those it did not count.
        for (int32_t slot : waiting) {
            const int32_t j = indexOf_[size_t(slot)];
            if (j < 0 || (j >= from && j <= to))
                continue;
            Walk& w = pages_[size_t(slot)];
            if (!w.walked) {
                PageHolder page(doc, j);
                if (!page.get()) {
                    // A page that does not load stays out of the counts and is tried again at the
                    // next prepare.
                    markUncounted(slot);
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

// Until the next prepare the counts lack this page, so holds does not see what it reaches.
void PageReach::pageChanged(int32_t page) {
    if (page < 0 || size_t(page) >= slots_.size())
        return;
    const int32_t slot = slotOf(page);
    forgetTrapState(slot);
    forget(slot);
    markUncounted(slot);
    unread_.push_back(slot);
}

// A state still unread is in neither tally, so there is nothing to take back.
void PageReach::forgetTrapState(int32_t slot) {
    TrapState& s = trapStates_[size_t(slot)];
    if (s == TrapState::Unread)
        return;
    trappedCount_ -= s == TrapState::Trapped ? 1 : 0;
    untrappedCount_ -= s == TrapState::Untrapped ? 1 : 0;
    s = TrapState::Unread;
    trapToRead_.push_back(slot);
}

// If page 0 is trapped and the last page untrapped, two tests settle both answers. A state of
// Other adds to neither tally.
PageReach::TrappedPages PageReach::trappedPages(PDDoc doc,
                                                const std::function<TrapState(int32_t)>& test) {
    follow(doc);
    auto known = [this] { return trappedCount_ > 0 && untrappedCount_ > 0; };
    while (!known() && !trapToRead_.empty()) {
        const int32_t slot = trapToRead_.back();
        trapToRead_.pop_back();
        TrapState& s = trapStates_[size_t(slot)];
        if (!alive(slot) || s != TrapState::Unread)
            continue;
        s = test(indexOf_[size_t(slot)]);
        trappedCount_ += s == TrapState::Trapped ? 1 : 0;
        untrappedCount_ += s == TrapState::Untrapped ? 1 : 0;
    }
    return {trappedCount_ > 0, untrappedCount_ > 0};
}

// prepare records just the resources and their categories among direct objects, so other direct
// objects give false.
bool PageReach::holds(CosObj obj) const {
    if (CosObjIsIndirect(obj))
        return indirect_.count(obj.id) != 0;
    // Direct dictionaries and arrays are the same object exactly when their handles are equal.
    return direct_.count(obj.id) != 0;
}

bool PageReach::holdsIndirect(CosObj obj) const {
    return CosObjIsIndirect(obj) && indirect_.count(obj.id) != 0;
}

// installed_ is set before the tool is given the record, so it tells whether the tool had none. A
// run inside another shares the outer record and leaves it in place.
PageReachRun::PageReachRun(PDFTool& tool)
    : tool_(tool), reach_(tool.pageReach() ? tool.pageReach() : &own_),
      installed_(!tool.pageReach()) {
    if (installed_)
        tool_.setPageReach(reach_);
}

// own_ ends with this object, so the tool must not keep pointing to it.
PageReachRun::~PageReachRun() {
    if (installed_)
        tool_.setPageReach(nullptr);
}

void PageReachRun::pageDone(int32_t page) {
    reach_->pageChanged(page);
}
