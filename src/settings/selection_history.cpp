// Undo and redo of single-object colour changes: the page's resources of the entry's category
// are collected, the matching object gets its colour space back or is swapped back into every
// dictionary that refers to it, and the entry moves to the other stack.
#include "settings/selection_history.h"

#include <algorithm>
#include <memory>

#include "base/fixed_point.h"
#include "pdf/cos/pdf_obj_set.h"
#include "pdf/cos/pdf_res_obj.h"
#include "pdf/cos/pdf_shade_set.h"
#include "pdf/cos/pdf_xobj_set.h"
#include "pdf/doc/view_refresh.h"

namespace {

constexpr int kHistoryMaxCapacity = 20;
constexpr int kHistoryResourceRoom = 20;
constexpr int kHistoryRefreshMargin = 10;

bool historyIsNull(CosObj obj) {
    return obj.id == 0 || CosObjGetType(obj) == CosNull;
}

// The dictionary that holds /ColorSpace: a stream's own dictionary, else the object.
CosObj historyDictOf(CosObj obj) {
    return CosObjGetType(obj) == CosStream ? CosStreamDict(obj) : obj;
}

void historyPutColorSpace(CosObj obj, CosObj colorSpace) {
    const CosObj dict = historyDictOf(obj);
    if (CosObjGetType(dict) != CosDict)
        return;
    const ASAtom key = ASAtomFromString("ColorSpace");
    if (historyIsNull(colorSpace))
        CosDictRemove(dict, key);
    else
        CosDictPut(dict, key, colorSpace);
}

// Invalidates the page rectangle (points) grown by the margin and has the view draw at once.
void historyRefreshRect(AVPageView pageView, const double rect[4]) {
    invalidateGrownDeviceRect(pageView, orderedDeviceRect(pageViewDeviceRect(pageView, rect)),
                              kHistoryRefreshMargin, ViewRedraw::Now);
}

} // namespace

SelectionHistory::SelectionHistory(int capacity)
    : capacity_(capacity <= 0 ? 2 : std::min(capacity, kHistoryMaxCapacity)),
      undo_(static_cast<size_t>(capacity_)), redo_(static_cast<size_t>(capacity_)) {}

SelectionHistory::~SelectionHistory() = default;

bool SelectionHistory::push(CosObj oldObject, CosObj oldColorSpace, CosObj newObject,
                            CosObj newColorSpace, ASAtom category, const double rect[4]) {
    clearRedo();
    std::move_backward(undo_.begin(), undo_.end() - 1, undo_.end());
    Entry& e = undo_.front();
    e.oldObject = oldObject;
    e.newObject = newObject;
    e.oldColorSpace = oldColorSpace;
    e.newColorSpace = newColorSpace;
    e.category = category;
    std::copy(rect, rect + 4, e.rect);
    return true;
}

bool SelectionHistory::canUndo() const {
    bool result = false;
    DURING
    result = !historyIsNull(undo_.front().oldObject);
    HANDLER
    END_HANDLER
    return result;
}

bool SelectionHistory::canRedo() const {
    bool result = false;
    DURING
    result = !historyIsNull(redo_.front().oldObject);
    HANDLER
    END_HANDLER
    return result;
}

void SelectionHistory::clearUndo() {
    std::fill(undo_.begin(), undo_.end(), Entry());
}

void SelectionHistory::clearRedo() {
    std::fill(redo_.begin(), redo_.end(), Entry());
}

void SelectionHistory::clear() {
    clearUndo();
    clearRedo();
}

bool SelectionHistory::undo(AVPageView pageView) {
    return step(pageView, Direction::Back);
}

bool SelectionHistory::redo(AVPageView pageView) {
    return step(pageView, Direction::Forward);
}

bool SelectionHistory::step(AVPageView pageView, Direction direction) {
    const bool forward = direction == Direction::Forward;
    if (!pageView || !(forward ? canRedo() : canUndo()))
        return false;
    std::vector<Entry>& from = forward ? redo_ : undo_;
    std::vector<Entry>& to = forward ? undo_ : redo_;
    const Entry e = from.front();
    bool changed = false;
    PDPage page = nullptr;
    DURING
    page = AVPageViewGetPage(pageView);
    if (page) {
        std::unique_ptr<PDFObjSet> set;
        if (e.category == ASAtomFromString("XObject"))
            set = std::make_unique<PDFXObjSet>(kHistoryResourceRoom);
        else
            set = std::make_unique<PDFShadeSet>(kHistoryResourceRoom);
        set->readPage(page, {.recordUse = true});
        // Undo looks for the object after the change, redo for the one before it.
        const CosObj wanted = forward ? e.oldObject : e.newObject;
        const bool inPlace = CosObjEqual(e.oldObject, e.newObject);
        for (int i = 0; i < set->count(); ++i) {
            PDFResObj* item = set->at(i);
            if (!CosObjEqual(item->object(), wanted))
                continue;
            if (inPlace)
                historyPutColorSpace(wanted, forward ? e.newColorSpace : e.oldColorSpace);
            else
                item->replaceInParents(forward ? e.newObject : e.oldObject);
            changed = true;
        }
    }
    HANDLER
    changed = false;
    END_HANDLER
    if (!changed)
        return false;
    std::move_backward(to.begin(), to.end() - 1, to.end());
    to.front() = e;
    std::move(from.begin() + 1, from.end(), from.begin());
    from.back() = Entry();
    DURING
    PDPageNotifyContentsDidChange(page);
    historyRefreshRect(pageView, e.rect);
    HANDLER
    END_HANDLER
    return true;
}
