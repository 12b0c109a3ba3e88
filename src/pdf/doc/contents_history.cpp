#include "pdf/doc/contents_history.h"

#include <algorithm>

#include "pdf/cos/pdf_copy.h"
#include "pdf/cos/pdf_cspace.h"
#include "pdf/doc/pdf_tool.h"
#include "pdf/doc/pdf_tool_util.h"
#include "pdf/doc/view_refresh.h"

namespace {

constexpr int kContentsRefreshMargin = 5;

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
        std::fill(e.rect, e.rect + 4, 0.0);
    }
}

void ContentsHistory::clear() {
    clearStack(undo_);
    clearStack(redo_);
}

bool ContentsHistory::canUndo() const {
    return CosObjGetType(undo_.front().contents) != CosNull;
}

bool ContentsHistory::canRedo() const {
    return CosObjGetType(redo_.front().contents) != CosNull;
}

// The entry pushed out at the old end is released with its colour spaces.
void ContentsHistory::pushFront(std::vector<Entry>& stack, Entry entry) {
    std::move_backward(stack.begin(), stack.end() - 1, stack.end());
    stack.front() = std::move(entry);
}

std::unique_ptr<PDFCSpaceSet> ContentsHistory::inkSpaces(PDPage page, ASAtom colorant) {
    if (colorant == ASAtomNull)
        return nullptr;
    auto set = std::make_unique<PDFCSpaceSet>(20);
    set->readPage(page, false, true);
    CosDoc cos = PDDocGetCosDoc(tool_->getPDDoc());
    for (int i = set->count() - 1; i >= 0; --i) {
        PDFCSpace* space = set->space(i);
        if (space->IsSeparationOrDeviceN() && space->usesInk(colorant, false, CosNewNull()) &&
            CosObjGetType(space->object()) == CosArray)
            space->setObject(pdfCopyArray(cos, space->object()));
        else
            set->removeAt(i);
    }
    if (set->count() == 0)
        return nullptr;
    return set;
}

void ContentsHistory::snapshot(const char* colorant) {
    pending_ = CosNewNull();
    pendingColorant_ = colorant && *colorant ? ASAtomFromString(colorant) : ASAtomNull;
    pendingSpaces_.reset();
    if (!tool_ || !tool_->getPDDoc())
        return;
    DURING
    PageHolder page(tool_->getPDDoc(), page_);
    CosDoc cos = PDDocGetCosDoc(tool_->getPDDoc());
    pending_ = pdfCopyObject(cos, CosDictGetKeyString(page.obj(), "Contents"));
    if (CosObjGetType(pending_) == CosNull)
        pending_ = CosNewArray(cos, false, 0);
    pendingSpaces_ = inkSpaces(page.get(), pendingColorant_);
    HANDLER
    tool_->reportPDFLibError(ERRORCODE);
    pending_ = CosNewNull();
    pendingSpaces_.reset();
    END_HANDLER
}

void ContentsHistory::push(bool discard, const double rect[4]) {
    if (!discard && CosObjGetType(pending_) != CosNull) {
        clearStack(redo_);
        Entry entry;
        entry.contents = pending_;
        entry.colorant = pendingColorant_;
        entry.spaces = std::move(pendingSpaces_);
        if (rect)
            std::copy(rect, rect + 4, entry.rect);
        pushFront(undo_, std::move(entry));
    }
    pending_ = CosNewNull();
    pendingColorant_ = ASAtomNull;
    pendingSpaces_.reset();
}

bool ContentsHistory::swapState(std::vector<Entry>& from, std::vector<Entry>& to, AVPageView view) {
    if (!tool_ || !tool_->getPDDoc() || CosObjGetType(from.front().contents) == CosNull)
        return false;
    Entry current;
    bool ok = true;
    DURING
    PageHolder page(tool_->getPDDoc(), page_);
    CosDoc cos = PDDocGetCosDoc(tool_->getPDDoc());
    current.contents = pdfCopyObject(cos, CosDictGetKeyString(page.obj(), "Contents"));
    if (CosObjGetType(current.contents) == CosNull)
        current.contents = CosNewArray(cos, false, 0);
    // The spaces as this state has them, so the opposite step can put them back.
    current.colorant = from.front().colorant;
    current.spaces = inkSpaces(page.get(), current.colorant);
    CosDictPutKeyString(page.obj(), "Contents", from.front().contents);
    restoreSpaces(from.front().spaces.get());
    PDPageNotifyContentsDidChangeEx(page.get(), false);
    HANDLER
    tool_->reportPDFLibError(ERRORCODE);
    ok = false;
    END_HANDLER
    if (!ok)
        return false;
    std::copy(from.front().rect, from.front().rect + 4, current.rect);
    pushFront(to, std::move(current));
    std::move(from.begin() + 1, from.end(), from.begin());
    from.back() = Entry{};
    from.back().contents = CosNewNull();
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
