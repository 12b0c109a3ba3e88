/*
 * Keeps the states of one page in two stacks of fixed length, newest first, and steps between
 * them. An edit goes through snapshot, which fills the pending members, and push, which turns them
 * into the front undo entry or drops them. Undo and redo are one operation, swapState, with the
 * stacks exchanged: it records the page as it is, puts the front entry's state back and files the
 * recorded one on the other stack. The page is read and changed inside the tool's hostFrame, and
 * when that answers false no entry moves.
 */
#include "pdf/doc/contents_history.h"

#include <algorithm>

#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_copy.h"
#include "pdf/cos/pdf_cspace.h"
#include "pdf/doc/pdf_tool.h"
#include "pdf/doc/pdf_tool_util.h"
#include "pdf/doc/view_refresh.h"

namespace {

constexpr int kContentsRefreshMargin = 5;

// The page's keys a state holds and how deep below each the containers are held: the Contents
// array's streams; the Resources and their categories' keys (their values' insides are the
// ink spaces' part); the record's dictionaries and arrays.
struct HeldKey {
    const char* key;
    int depth;
};
constexpr HeldKey kHeldKeys[] = {{"Contents", 0}, {"Resources", 1}, {"KRVS_Tools", 3}};

// Puts each space's kept array back into every resource dictionary that names it.
void restoreSpaces(PDFCSpaceSet* spaces) {
    if (!spaces)
        return;
    for (int i = 0; i < spaces->count(); ++i)
        spaces->at(i)->replaceInParents(spaces->at(i)->object());
}

} // namespace

ContentsHistory::ContentsHistory(PDFTool* tool, int32_t page, int32_t depth)
    : tool_(tool), page_(page), depth_(std::max<int32_t>(depth, 1)) {
    // Both stacks keep this length for good and a vacant slot is one with null contents, so
    // front() is valid at all times. That relies on the depth being at least 1.
    undo_.resize(depth_);
    redo_.resize(depth_);
    clear();
    pending_ = CosNewNull();
}

ContentsHistory::~ContentsHistory() = default;

void ContentsHistory::clearStack(std::vector<Entry>& stack) {
    for (Entry& e : stack) {
        e.contents = CosNewNull();
        e.colorant = ASAtomNull;
        e.spaces.reset();
        e.page = PageState{};
        std::fill(e.rect, e.rect + 4, 0.0);
    }
}

void ContentsHistory::clear() {
    clearStack(undo_);
    clearStack(redo_);
}

bool ContentsHistory::canUndo() const {
    // Entries lie packed from the front, so a vacant first slot means that the whole stack is
    // empty.
    return CosObjGetType(undo_.front().contents) != CosNull;
}

bool ContentsHistory::canRedo() const {
    return CosObjGetType(redo_.front().contents) != CosNull;
}

// The entry pushed out at the old end is released with its colour spaces.
void ContentsHistory::pushFront(std::vector<Entry>& stack, Entry entry) {
    // Each entry moves one slot towards the old end and the last is overwritten: with depth 3,
    // pushing N on A, B, C leaves N, A, B. With depth 1 nothing moves and the front is simply
    // replaced.
    std::move_backward(stack.begin(), stack.end() - 1, stack.end());
    stack.front() = std::move(entry);
}

std::unique_ptr<PDFCSpaceSet> ContentsHistory::inkSpaces(PDPage page, ASAtom colorant) {
    if (colorant == ASAtomNull)
        return nullptr;
    auto set = std::make_unique<PDFCSpaceSet>(20);
    set->readPage(page, {.recordUse = true});
    CosDoc cos = PDDocGetCosDoc(tool_->getPDDoc());
    // Runs backwards so that removing a space does not disturb the indexes still to be visited.
    for (int i = set->count() - 1; i >= 0; --i) {
        PDFCSpace* space = set->space(i);
        // The kept space gets a copy of its array, so that a later change made inside the page's
        // own array does not reach the stored state.
        if (space->IsSeparationOrDeviceN() &&
            space->usesInk(colorant, PDFCSpace::AllColorant::Ignored, CosNewNull()) &&
            CosObjGetType(space->object()) == CosArray)
            space->setObject(pdfCopyArray(cos, space->object()));
        else
            set->removeAt(i);
    }
    if (set->count() == 0)
        return nullptr;
    return set;
}

void ContentsHistory::holdTree(PageState& state, CosObj obj, int depth) {
    const CosType type = CosObjGetType(obj);
    if (type != CosDict && type != CosArray)
        return;
    // An indirect object can be reached by several paths, so it is held only once. A container is
    // added to the list before its children are visited, which lets a reference back to it end
    // here.
    if (CosObjIsIndirect(obj))
        for (const Held& h : state.held)
            if (CosObjEqual(h.container, obj))
                return;
    const bool array = type == CosArray;
    Held held;
    held.container = obj;
    held.array = array;
    const std::vector<PDFEntry> entries = pdfEntries(obj);
    // For an array, pdfEntries delivers the item in the key member; for a dictionary the key is
    // the name and the value stands beside it.
    for (const PDFEntry& e : entries) {
        if (array)
            held.items.push_back(e.key);
        else
            held.entries.emplace_back(CosNameValue(e.key), e.value);
    }
    state.held.push_back(std::move(held));
    // The depth counts the levels below this container: Resources with 1 holds itself and its
    // category dictionaries, KRVS_Tools with 3 holds up to four levels.
    if (depth > 0)
        for (const PDFEntry& e : entries)
            holdTree(state, array ? e.key : e.value, depth - 1);
}

ContentsHistory::PageState ContentsHistory::pageState(CosObj page) {
    PageState state;
    for (const HeldKey& k : kHeldKeys) {
        const CosObj value = CosDictGetKeyString(page, k.key);
        state.keys.emplace_back(ASAtomFromString(k.key), value);
        holdTree(state, value, k.depth);
    }
    return state;
}

void ContentsHistory::restorePageState(CosObj page, const PageState& state) {
    for (const Held& h : state.held) {
        // Containers are refilled, not replaced. An array is emptied from its end and rebuilt in
        // the held order; a dictionary first loses the keys added since, then gets each held entry
        // again, which also brings back removed or changed ones.
        if (h.array) {
            while (CosArrayLength(h.container) > 0)
                CosArrayRemoveNth(h.container, CosArrayLength(h.container) - 1);
            for (const CosObj& item : h.items)
                CosArrayInsert(h.container, CosArrayLength(h.container), item);
        } else {
            pdfDictRemoveKeysIf(h.container, [&](ASAtom key) {
                for (const auto& e : h.entries)
                    if (e.first == key)
                        return false;
                return true;
            });
            for (const auto& e : h.entries)
                CosDictPut(h.container, e.first, e.second);
        }
    }
    for (const auto& k : state.keys) {
        if (CosObjGetType(k.second) == CosNull)
            CosDictRemove(page, k.first);
        else
            CosDictPut(page, k.first, k.second);
    }
}

void ContentsHistory::snapshot(const char* colorant) {
    // The old snapshot goes first, so that an early return leaves nothing for push to file.
    pending_ = CosNewNull();
    pendingColorant_ = colorant && *colorant ? ASAtomFromString(colorant) : ASAtomNull;
    pendingSpaces_.reset();
    pendingPage_ = PageState{};
    if (!tool_ || !tool_->getPDDoc())
        return;
    if (!tool_->hostFrame([&] {
            PageHolder page(tool_->getPDDoc(), page_);
            CosDoc cos = PDDocGetCosDoc(tool_->getPDDoc());
            pending_ = pdfCopyObject(cos, CosDictGetKeyString(page.obj(), "Contents"));
            // Null contents mark a vacant entry, so a page without Contents is represented by an
            // empty array and can still be undone to.
            if (CosObjGetType(pending_) == CosNull)
                pending_ = CosNewArray(cos, false, 0);
            pendingSpaces_ = inkSpaces(page.get(), pendingColorant_);
            pendingPage_ = pageState(page.obj());
        })) {
        // The frame may have ended after pending_ was already set; a half-made snapshot must not
        // become an undo entry.
        pending_ = CosNewNull();
        pendingSpaces_.reset();
        pendingPage_ = PageState{};
    }
}

void ContentsHistory::push(Snapshot snapshot, const double rect[4]) {
    if (snapshot == Snapshot::Keep && CosObjGetType(pending_) != CosNull) {
        // The redo states followed on from the page before this change, so they no longer apply.
        // Without a pending snapshot they stay.
        clearStack(redo_);
        Entry entry;
        entry.contents = pending_;
        entry.colorant = pendingColorant_;
        entry.spaces = std::move(pendingSpaces_);
        entry.page = std::move(pendingPage_);
        if (rect)
            std::copy(rect, rect + 4, entry.rect);
        pushFront(undo_, std::move(entry));
    }
    // Reset for Keep and Drop alike: a second push without a new snapshot then files nothing.
    pending_ = CosNewNull();
    pendingColorant_ = ASAtomNull;
    pendingSpaces_.reset();
    pendingPage_ = PageState{};
}

bool ContentsHistory::swapState(std::vector<Entry>& from, std::vector<Entry>& to, AVPageView view) {
    if (!tool_ || !tool_->getPDDoc() || CosObjGetType(from.front().contents) == CosNull)
        return false;
    // Must be filled before the page is touched below, because it becomes the entry of the
    // opposite step.
    Entry current;
    const bool ok = tool_->hostFrame([&] {
        PageHolder page(tool_->getPDDoc(), page_);
        CosDoc cos = PDDocGetCosDoc(tool_->getPDDoc());
        current.contents = pdfCopyObject(cos, CosDictGetKeyString(page.obj(), "Contents"));
        if (CosObjGetType(current.contents) == CosNull)
            current.contents = CosNewArray(cos, false, 0);
        // The spaces as this state has them, so the opposite step can put them back.
        current.colorant = from.front().colorant;
        current.spaces = inkSpaces(page.get(), current.colorant);
        current.page = pageState(page.obj());
        CosDictPutKeyString(page.obj(), "Contents", from.front().contents);
        restorePageState(page.obj(), from.front().page);
        restoreSpaces(from.front().spaces.get());
        PDPageNotifyContentsDidChangeEx(page.get(), false);
    });
    if (!ok)
        return false;
    // The opposite step alters the same area of the page, so it takes over the rectangle.
    std::copy(from.front().rect, from.front().rect + 4, current.rect);
    pushFront(to, std::move(current));
    // Closes the gap at the front: A, B, vacant becomes B, vacant, vacant. The last slot still has
    // its old contents handle after the move and is emptied explicitly; with depth 1 it is the
    // very entry just used, which could otherwise be stepped to again.
    std::move(from.begin() + 1, from.end(), from.begin());
    from.back() = Entry{};
    from.back().contents = CosNewNull();
    // The rectangle is read from the other stack because the front of this one now belongs to the
    // next entry.
    refreshView(view, to.front().rect);
    return true;
}

bool ContentsHistory::undo(AVPageView view) {
    return swapState(undo_, redo_, view);
}

bool ContentsHistory::redo(AVPageView view) {
    return swapState(redo_, undo_, view);
}

void ContentsHistory::refreshView(AVPageView view, const double rect[4]) {
    refreshPageViewRect(view, rect, kContentsRefreshMargin);
}
