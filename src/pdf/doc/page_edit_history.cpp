/*
 * Keeps the undo and redo states of one page along with the parsed model that edits work on. An
 * edit calls selectPage, then prepareChange, then pushState before it alters layers, and
 * storeContents afterwards to write them to the page. Undo and redo exchange the front entry of
 * one stack with the page's present state, which goes to the other stack. An entry holds Contents,
 * Resources and a layer list, or, for the first state after a rotated page was turned upright, a
 * restore point of the whole page with its model. A wire frame is taken off before content is
 * written and put back after.
 */
#include "pdf/doc/page_edit_history.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "base/any_info.h"
#include "base/fixed_point.h"
#include "pdf/content/parse_error_report.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_content_buf.h"
#include "pdf/cos/pdf_copy.h"
#include "pdf/doc/page_restore_point.h"
#include "pdf/doc/page_upright.h"
#include "pdf/doc/pdf_tool.h"
#include "pdf/doc/pdf_tool_util.h"
#include "pdf/doc/view_refresh.h"
#include "pdf/fonts/pdf_font_set.h"
#include "pdf/layers/pdf_layer.h"

namespace {

constexpr ASInt32 kBufferSize = 0x800000;
constexpr int kEditRefreshMargin = 10;

// The page's real Contents and Resources: the stashed ones while it shows a wire frame.
void realPage(CosObj pageObj, CosObj resources, CosObj& contents, CosObj& res) {
    // While a wire frame shows, the page's own Contents and Resources are those of the drawn view,
    // so a state copied from them would save the wire frame as content.
    CosObj wire = CosDictGetKeyString(pageObj, "KRVS_Wire");
    if (CosObjGetType(wire) == CosDict) {
        contents = CosDictGetKeyString(wire, "Contents");
        res = CosDictGetKeyString(wire, "Resources");
    } else {
        contents = CosDictGetKeyString(pageObj, "Contents");
        res = resources;
    }
}

const double kIdentity[6] = {1, 0, 0, 1, 0, 0};

// Compared exactly, without tolerance: the slightest deviation counts as turned.
bool isIdentity(const double m[6]) {
    return std::equal(m, m + 6, kIdentity);
}

// Every layer of the list in content order, those inside open forms after their form.
void layersInOrder(PDFLayerList* list, std::vector<PDFLayer*>& out) {
    // A null list ends the recursion.
    if (!list)
        return;
    for (PDFLayer* l = list->first; l; l = l->next) {
        out.push_back(l);
        layersInOrder(l->innerList(), out);
    }
}

// Where each layer of `before` went in `after`, both parses of one content (the second after
// the page's turn, m: old page space to new): by place when both list the same kinds in the
// same order, else by kind and box. -1 for a layer found nowhere.
std::vector<int> matchLayers(const std::vector<PDFLayer*>& before,
                             const std::vector<PDFLayer*>& after, const double m[6]) {
    std::vector<int> to(before.size(), -1);
    // Equal kinds at equal places are enough here; boxes are not compared, so layers without a box
    // are matched too.
    bool samePlaces = before.size() == after.size();
    for (size_t i = 0; samePlaces && i < before.size(); ++i)
        samePlaces = before[i]->getKind() == after[i]->getKind();
    if (samePlaces) {
        for (size_t i = 0; i < before.size(); ++i)
            to[i] = static_cast<int>(i);
        return to;
    }
    // Allowed difference for each of the four edges: a right edge of 100.04 matches one of 100,
    // while 100.06 does not.
    constexpr double kReach = 0.05;
    std::vector<bool> taken(after.size(), false);
    size_t from = 0;
    for (size_t i = 0; i < before.size(); ++i) {
        double was[4], turned[4];
        // A layer without a box has nothing to compare and keeps -1.
        if (!before[i]->getBBox(was, {}))
            continue;
        PageTransformBox(m, was, turned);
        // The search starts behind the last match, so matches keep the content order: if one layer
        // was found at place 3, the next is looked for from 4 on. A layer found nowhere does not
        // move the start.
        for (size_t k = from; k < after.size(); ++k) {
            double now[4];
            if (taken[k] || after[k]->getKind() != before[i]->getKind() ||
                !after[k]->getBBox(now, {}))
                continue;
            bool near = true;
            for (int e = 0; e < 4; ++e)
                near = near && std::abs(now[e] - turned[e]) <= kReach;
            if (!near)
                continue;
            to[i] = static_cast<int>(k);
            taken[k] = true;
            from = k + 1;
            break;
        }
    }
    return to;
}

} // namespace

// The depth is held between 2 and 20: 1 gives 2, 7 stays 7, 50 gives 20. A page that cannot be
// parsed leaves the model null, and the calls that need it then answer false.
PageEditHistory::PageEditHistory(PDFTool* tool, int32_t page, int32_t depth, PDFPage::MarkTest test,
                                 ASInt32 testValue, Clips clips)
    : tool_(tool), test_(test), testValue_(testValue), clips_(clips),
      depth_(depth < 3 ? 2 : std::min<int32_t>(depth, 20)) {
    // The stacks keep this size for good, and unused places hold empty entries. pushFront and
    // dropFront rely on there being at least one place.
    undo_.resize(depth_);
    redo_.resize(depth_);
    // Gives every place the null contents by which canUndo and canRedo tell an empty entry.
    clear();
    selectPage(page);
}

PageEditHistory::~PageEditHistory() = default;

// Null contents mark the entry as empty. A real state therefore never stores null, but an empty
// array for a page without Contents.
PageEditHistory::Entry PageEditHistory::emptyEntry() {
    return Entry{CosNewNull(), CosNewNull(), nullptr,           {0, 0, 0, 0},
                 nullptr,      nullptr,      {1, 0, 0, 1, 0, 0}};
}

void PageEditHistory::clearStack(std::vector<Entry>& stack) {
    // Newest last: the layers of later states point into the fonts of an earlier state's model.
    for (auto e = stack.rbegin(); e != stack.rend(); ++e)
        *e = emptyEntry();
}

// Moves each entry one place forward and empties the last: {C, B, A} becomes {B, A, empty}. The
// front entry is lost, so its content must have been taken before.
void PageEditHistory::dropFront(std::vector<Entry>& stack) {
    std::move(stack.begin() + 1, stack.end(), stack.begin());
    stack.back() = emptyEntry();
}

void PageEditHistory::clearUndo() {
    clearStack(undo_);
}

void PageEditHistory::clearRedo() {
    clearStack(redo_);
}

void PageEditHistory::clear() {
    clearUndo();
    clearRedo();
    // A turn not yet taken into a state is kept no more either: the page stays upright.
    turned_.reset();
    before_.reset();
}

// The newest state is at the front and entries are packed from there, so looking at the first one
// is enough.
bool PageEditHistory::canUndo() const {
    return !undo_.empty() && CosObjGetType(undo_.front().contents) != CosNull;
}

bool PageEditHistory::canRedo() const {
    return !redo_.empty() && CosObjGetType(redo_.front().contents) != CosNull;
}

// The entry pushed out at the old end is released with its layer list.
void PageEditHistory::pushFront(std::vector<Entry>& stack, Entry entry) {
    // At a depth of 3, pushing D onto {C, B, A} gives {D, C, B}, and A is dropped.
    std::move_backward(stack.begin(), stack.end() - 1, stack.end());
    stack.front() = std::move(entry);
}

// Makes page n the current one and parses it if no model is held; false when there is no document
// or the parse failed.
bool PageEditHistory::selectPage(int32_t n) {
    // Only the model and a waiting turn go with the old page. The stacks stay, and swapState puts
    // an entry's Contents on whichever page is selected then, so the caller clears them when it
    // moves to another page.
    if (n != page_) {
        model_.reset();
        turned_.reset();
        before_.reset();
    }
    // The same page is not parsed twice, but after a failed parse the next call tries again.
    if (model_)
        return true;
    page_ = n;
    std::copy(kIdentity, kIdentity + 6, display_);
    if (!tool_ || !tool_->getPDDoc())
        return false;
    // Set before the parse, so that displayMatrix and upright answer for the new page.
    PageUprightMatrix(*tool_, n, display_);
    // parsePage reads the page's Contents directly, so the wire frame has to be off for it to see
    // the real content.
    const bool wire = tool_->isWireFramePage(n);
    if (wire)
        removeWireFrame(PageViews::Kept);
    // The model is stored first, because applyWireFrame draws from it.
    model_ = parsePage(n);
    if (model_ && wire)
        applyWireFrame(PageViews::Kept);
    return model_ != nullptr;
}

// Reads page n into a new model without touching the current one, so a caller can compare both
// before it replaces the old. Null when the page cannot be read or a host call fails.
std::unique_ptr<PDFPage> PageEditHistory::parsePage(int32_t n) {
    std::unique_ptr<PDFPage> model;
    if (!tool_->hostFrame([&] {
            PageHolder page(tool_->getPDDoc(), n);
            std::string fonts, cmaps;
            const std::string base = tool_->getResourceFolder().osPath();
            findFontResourceFolders(base.c_str(), fonts, cmaps);
            model = std::make_unique<PDFPage>(fonts.empty() ? nullptr : fonts.c_str(), test_,
                                              testValue_, 0);
            const bool ok = model->setPage(page.get()) &&
                            model->parseContents(CosDictGetKeyString(page.obj(), "Contents"));
            // A refusal without an error code is not reported; the caller learns of it only from
            // the null model.
            if (!ok && model->errorCode() != 0)
                reportWalkerFailure(*model, tool_->getInfo());
            model->reset();
            if (!ok)
                model.reset();
        }))
        model.reset();
    // The crop box with its fall-backs (the answer says only whether the page has its own).
    double crop[4] = {0, 0, 0, 0};
    if (model && clips_ == Clips::RedundantDropped)
        tool_->getPageBox(n, "CropBox", crop);
    // A crop box without width or height is not used, as there would be no area to judge the clips
    // by.
    if (model && clips_ == Clips::RedundantDropped && crop[2] != crop[0] && crop[3] != crop[1]) {
        // The order is left, top, right, bottom, so the vertical edges change places: a crop box 0
        // 0 612 792 becomes 0, 792, 612, 0 in fixed point.
        const ASFixed box[4] = {DoubleToFixed(crop[0]), DoubleToFixed(crop[3]),
                                DoubleToFixed(crop[2]), DoubleToFixed(crop[1])};
        if (PDFLayerList* list = model->layers())
            list->removeRedundantClips(box);
    }
    return model;
}

void PageEditHistory::displayMatrix(double out[6]) const {
    std::copy(display_, display_ + 6, out);
}

// True when page space and the displayed page coincide, so that an edit needs no turn first.
bool PageEditHistory::upright() const {
    return isIdentity(display_);
}

// Carries the selection and the caller's layer pointers from the current model to a fresh parse.
// Call it while model_ still holds the old layers, since pointers are looked up by address among
// them. A pointer whose layer has no counterpart becomes null.
void PageEditHistory::followLayers(PDFPage& fresh, const double m[6],
                                   std::initializer_list<PDFLayer**> follow) {
    std::vector<PDFLayer*> before, after;
    layersInOrder(model_->layers(), before);
    layersInOrder(fresh.layers(), after);
    const std::vector<int> to = matchLayers(before, after, m);
    for (size_t i = 0; i < before.size(); ++i)
        if (to[i] >= 0)
            after[static_cast<size_t>(to[i])]->selected = before[i]->selected;
    for (PDFLayer** p : follow) {
        if (!p || !*p)
            continue;
        const auto at = std::find(before.begin(), before.end(), *p);
        const int k = at == before.end() ? -1 : to[static_cast<size_t>(at - before.begin())];
        *p = k >= 0 ? after[static_cast<size_t>(k)] : nullptr;
    }
}

// Puts the full images back if the view uses low-resolution ones. True also when there was nothing
// to do; false leaves the model and the followed pointers as they were.
bool PageEditHistory::takeFullImages(std::initializer_list<PDFLayer**> follow) {
    if (!tool_ || !tool_->getPDDoc() || !tool_->hasLowResView())
        return true;
    if (!model_)
        return false;
    int32_t count = 0;
    // Asks for all pages of the document, from 0 to the last, not just the one being edited.
    if (!tool_->restoreHighResImages(0, tool_->numPages() - 1, &count, PageViews::Redrawn))
        return false;
    if (count == 0)
        return true;
    // The images the model holds are gone from the page: the model is read anew, with the
    // same layers in the same order.
    std::unique_ptr<PDFPage> fresh = parsePage(page_);
    if (!fresh)
        return false;
    // Nothing has moved between the two parses, so the identity serves as the matrix.
    followLayers(*fresh, kIdentity, follow);
    model_ = std::move(fresh);
    return true;
}

// Readies the page for an edit: full images first, then the page's rotation is worked into its
// content so that edits happen in upright space. Pointers in follow are moved to the new model. On
// false no edit should start.
bool PageEditHistory::prepareChange(std::initializer_list<PDFLayer**> follow) {
    if (!takeFullImages(follow))
        return false;
    if (upright())
        return true;
    if (!model_ || !tool_ || !tool_->getPDDoc())
        return false;
    const bool wire = tool_->isWireFramePage(page_);
    if (wire)
        removeWireFrame(PageViews::Kept);
    // Captured before the turn, as it is the only way back to the rotated page.
    auto point = std::make_shared<PageRestorePoint>();
    std::unique_ptr<PDFPage> turned;
    // The rotation is applied only if the capture succeeded.
    if (point->capture(tool_->getPDDoc(), page_) && tool_->applyPageRotation(page_, nullptr))
        turned = parsePage(page_);
    if (!turned) {
        // A failed capture may leave the point empty, and then the page was not turned either.
        // Model, display matrix and followed pointers still belong to the unturned page.
        if (!point->empty())
            point->restore();
        notifyGeometry();
        if (wire)
            applyWireFrame(PageViews::Kept);
        return false;
    }
    // display_ leads from the old page space to the new one, so this must run before it is set to
    // the identity and before model_ is moved away.
    followLayers(*turned, display_, follow);
    // The restore point and the old model wait here until the next pushState makes them an entry;
    // until then the turn cannot be undone.
    turned_ = std::move(point);
    before_ = std::move(model_);
    std::copy(display_, display_ + 6, beforeDisplay_);
    model_ = std::move(turned);
    std::copy(kIdentity, kIdentity + 6, display_);
    if (wire)
        applyWireFrame(PageViews::Kept);
    return true;
}

// The handler is empty, so a host error raised here is dropped and the caller, which has already
// settled the page, carries on.
void PageEditHistory::notifyGeometry() {
    DURING
    PageHolder page(tool_->getPDDoc(), page_);
    PDPageNotifyContentsDidChangeEx(page.get(), true);
    HANDLER
    END_HANDLER
}

// A null rect stands for the whole page, taken from its crop box. When false comes back, the
// callers fill the rectangle with zeros.
bool PageEditHistory::getPageRect(const double* rect, double out[4]) {
    if (rect) {
        std::copy(rect, rect + 4, out);
        return true;
    }
    return tool_->getPageBox(page_, "CropBox", out);
}

// Saves the page as it is now, so it must run before the edit changes the layers, and after
// prepareChange. On false neither stack has changed.
bool PageEditHistory::pushState(const double* rect) {
    if (!tool_ || !model_ || !tool_->getPDDoc())
        return false;
    Entry entry;
    // Contents and Resources are copied, so that the coming edit does not alter the saved state
    // through shared objects.
    if (!tool_->hostFrame([&] {
            PageHolder page(tool_->getPDDoc(), page_);
            CosDoc cos = PDDocGetCosDoc(tool_->getPDDoc());
            CosObj contents, resources;
            realPage(page.obj(), PDPageGetCosResources(page.get()), contents, resources);
            entry.contents = pdfCopyObject(cos, contents);
            // A page without Resources is kept as one: the null state puts none back.
            entry.resources = CosObjGetType(resources) == CosDict ? pdfCopyResources(cos, resources)
                                                                  : CosNewNull();
        }))
        return false;
    // A page without Contents still gets an entry that can be undone: an empty array.
    if (CosObjGetType(entry.contents) == CosNull)
        entry.contents = CosNewArray(PDDocGetCosDoc(tool_->getPDDoc()), false, 0);
    if (!getPageRect(rect, entry.rect))
        std::fill(entry.rect, entry.rect + 4, 0.0);
    // Undoing the turn changes the whole page, so this entry carries the old model instead of a
    // layer list, and the rectangle handed in gives way to the full crop box. The contents copied
    // above then serve only to mark the entry as filled.
    if (turned_) {
        // The first state after the turn: the page as it was, with the model of it.
        entry.whole = std::move(turned_);
        entry.model = std::move(before_);
        std::copy(beforeDisplay_, beforeDisplay_ + 6, entry.display);
        if (!getPageRect(nullptr, entry.rect))
            std::fill(entry.rect, entry.rect + 4, 0.0);
    } else {
        entry.layers.reset(model_->layers() ? model_->layers()->clone() : nullptr);
    }
    // A new edit starts from here, so the states that could be redone no longer follow from the
    // page. Done last, after everything that can fail.
    clearRedo();
    pushFront(undo_, std::move(entry));
    return true;
}

// Writes the model's layers into the page and redraws. Call it after the edit that pushState
// prepared; the result tells only whether the writing worked.
bool PageEditHistory::storeContents(AVPageView view, const double* rect, FinishedLayers finished) {
    if (!model_ || !tool_ || !tool_->getPDDoc())
        return false;
    const std::string folder = tool_->getTempFolder().osPath();
    // The buffer is made on first use and then emptied and used again for later writes.
    if (buffer_)
        buffer_->reset();
    else
        buffer_ =
            std::make_unique<PDFContentBuf>(folder.empty() ? nullptr : folder.c_str(), kBufferSize);
    PDFGStateStack output(20);
    double area[4];
    if (!getPageRect(rect, area))
        std::fill(area, area + 4, 0.0);
    // The undo entry's rectangle grows to cover what this write touched, so that undoing redraws
    // both areas: {10, 10, 50, 50} and {40, 40, 90, 60} give {10, 10, 90, 60}.
    if (canUndo()) {
        double* r = undo_.front().rect;
        r[0] = std::min(r[0], area[0]), r[1] = std::min(r[1], area[1]);
        r[2] = std::max(r[2], area[2]), r[3] = std::max(r[3], area[3]);
    }
    const bool wire = tool_->isWireFramePage(page_);
    // With the wire frame on, the page's Contents are the drawn view and the real ones are
    // stashed, so it comes off before anything is written.
    if (wire)
        removeWireFrame(PageViews::Kept);
    bool ok = tool_->hostFrame(false, [&] {
        PageHolder page(tool_->getPDDoc(), page_);
        return model_->storeContents(PDDocGetCosDoc(tool_->getPDDoc()), page.get(), *buffer_,
                                     output,
                                     {.selectedOnly = finished == FinishedLayers::Selected});
    });
    // Put back and redrawn after a failed write as well, so that the view shows what the page now
    // holds.
    if (wire)
        applyWireFrame(PageViews::Kept);
    refreshView(view, area);
    return ok;
}

namespace {

// Makes the page's resources hold what the saved state holds: the names and categories an edit
// added go (a merge alone left them behind, unused, in the page's objects), the saved values
// come back. Fonts stay: the page model keeps the fonts it loaded under their names and writes
// later text with them.
void restoreResources(CosDoc cos, CosObj resources, CosObj saved) {
    static const char* const categories[] = {"XObject", "ColorSpace", "ExtGState",
                                             "Pattern", "Properties", "Shading"};
    for (const char* category : categories) {
        // A category the page lacks needs no pruning; the merge at the end adds it if the saved
        // state has it.
        const CosObj now = CosDictGetKeyString(resources, category);
        if (CosObjGetType(now) != CosDict)
            continue;
        const CosObj was = CosDictGetKeyString(saved, category);
        if (CosObjGetType(was) != CosDict) {
            pdfDictRemove(resources, category);
            continue;
        }
        // If the page lists Im1 and Im2 as XObjects and the saved state only Im1, Im2 goes here
        // and Im1 gets its saved value from the merge.
        for (const PDFEntry& e : pdfEntries(now))
            if (!CosDictKnown(was, CosNameValue(e.key)))
                CosDictRemove(now, CosNameValue(e.key));
    }
    // ProcSet is an array, not a dictionary of names, so it is removed as a whole or left for the
    // merge.
    if (CosObjGetType(CosDictGetKeyString(saved, "ProcSet")) != CosArray)
        pdfDictRemove(resources, "ProcSet");
    pdfMergeResources(cos, resources, saved, ASAtomNull, ExistingKeys::Overwritten);
}

} // namespace

// Puts the front entry of one stack on the page and files the page's present state in the other.
// If the host calls fail, both stacks and the model stay as they are.
bool PageEditHistory::swapState(std::vector<Entry>& from, std::vector<Entry>& to, AVPageView view) {
    if (!model_ || !tool_ || !tool_->getPDDoc() || from.empty() ||
        CosObjGetType(from.front().contents) == CosNull)
        return false;
    if (from.front().whole)
        return swapWhole(from, to, view);
    const bool wire = tool_->isWireFramePage(page_);
    if (wire)
        removeWireFrame(PageViews::Kept);
    Entry current;
    const bool ok = tool_->hostFrame([&] {
        PageHolder page(tool_->getPDDoc(), page_);
        CosDoc cos = PDDocGetCosDoc(tool_->getPDDoc());
        CosObj pageObj = page.obj();
        // The page's own object is kept without copying, because the page gets the entry's
        // Contents in its place.
        current.contents = CosDictGetKeyString(pageObj, "Contents");
        if (CosObjGetType(current.contents) == CosNull)
            current.contents = CosNewArray(cos, false, 0);
        CosObj resources = PDPageGetCosResources(page.get());
        // Resources do need a copy, since restoreResources changes the dictionary in place.
        current.resources =
            CosObjGetType(resources) == CosDict ? pdfCopyResources(cos, resources) : CosNewNull();
        CosDictPutKeyString(pageObj, "Contents", from.front().contents);
        if (CosObjGetType(from.front().resources) == CosDict)
            restoreResources(cos, pdfPageResources(cos, pageObj), from.front().resources);
        else
            pdfDictRemove(pageObj, "Resources"); // the state had none, own or inherited
        PDPageNotifyContentsDidChangeEx(page.get(), false);
    });
    if (ok) {
        Entry taken = std::move(from.front());
        // The entry becomes the owner of the model's present list; OldLayers::Kept stops setLayers
        // from deleting it as the new list goes in.
        current.layers.reset(model_->layers());
        model_->setLayers(taken.layers.release(), PDFPage::OldLayers::Kept);
        // A state without a list still leaves the model with an empty one, so later edits have
        // somewhere to add layers.
        if (!model_->layers())
            model_->setLayers(new PDFLayerList, PDFPage::OldLayers::Kept);
        // The same area changes in either direction, so the opposite state keeps the rectangle.
        std::copy(taken.rect, taken.rect + 4, current.rect);
        pushFront(to, std::move(current));
        dropFront(from);
        if (wire)
            applyWireFrame(PageViews::Kept);
        refreshView(view, to.front().rect);
    } else if (wire) {
        applyWireFrame(PageViews::Kept);
    }
    return ok;
}

// The exchange for an entry that holds a whole page: restore point, model and display matrix
// change places together, since the layers only fit the page space they were parsed in.
bool PageEditHistory::swapWhole(std::vector<Entry>& from, std::vector<Entry>& to, AVPageView view) {
    const bool wire = tool_->isWireFramePage(page_);
    if (wire)
        removeWireFrame(PageViews::Kept);
    Entry current;
    current.whole = std::make_shared<PageRestorePoint>();
    // The present page is captured before the old one is restored; if that fails, nothing has
    // changed but the wire frame, which is put back.
    if (!current.whole->capture(tool_->getPDDoc(), page_)) {
        if (wire)
            applyWireFrame(PageViews::Kept);
        return false;
    }
    Entry taken = std::move(from.front());
    const bool ok = taken.whole->restore();
    // The entry's contents only mark it as one that holds a state.
    current.contents = CosNewArray(PDDocGetCosDoc(tool_->getPDDoc()), false, 0);
    current.model = std::move(model_);
    std::copy(display_, display_ + 6, current.display);
    model_ = std::move(taken.model);
    std::copy(taken.display, taken.display + 6, display_);
    // A turn still waiting for pushState belongs to the page state just replaced and must not end
    // up in a later entry.
    turned_.reset();
    before_.reset();
    notifyGeometry();
    // The page's box may have turned: the whole page is redrawn.
    if (!getPageRect(nullptr, current.rect))
        std::fill(current.rect, current.rect + 4, 0.0);
    pushFront(to, std::move(current));
    dropFront(from);
    if (wire)
        applyWireFrame(PageViews::Kept);
    refreshView(view, to.front().rect);
    return ok;
}

// Undo and redo are the same exchange with the stacks changed over, so a state moves to and fro
// between them.
bool PageEditHistory::undo(AVPageView view) {
    return swapState(undo_, redo_, view);
}

bool PageEditHistory::redo(AVPageView view) {
    return swapState(redo_, undo_, view);
}

// Draws the wire frame from the current model, so model_ must already match the page. The guard
// lives until the return and so spans the tool's whole change.
bool PageEditHistory::applyWireFrame(PageViews views) {
    if (!tool_ || !model_ || !tool_->getPDDoc())
        return false;
    NeedsSaveKept kept(tool_->getPDDoc());
    return tool_->putWireFrameOn(page_, *model_, views);
}

// Needs no model, unlike putting the frame on, so it also works before the page has been parsed.
void PageEditHistory::removeWireFrame(PageViews views) {
    if (!tool_ || !tool_->getPDDoc())
        return;
    NeedsSaveKept kept(tool_->getPDDoc());
    tool_->takeWireFrameOff(page_, views);
}

void PageEditHistory::refreshView(AVPageView view, const double rect[4]) {
    refreshPageViewRect(view, rect, kEditRefreshMargin);
}
