#include "pdf/doc/page_edit_history.h"

#include <algorithm>
#include <string>

#include "base/any_info.h"
#include "pdf/content/parse_error_report.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_content_buf.h"
#include "pdf/cos/pdf_copy.h"
#include "pdf/doc/pdf_tool.h"
#include "pdf/doc/pdf_tool_util.h"
#include "pdf/doc/view_refresh.h"
#include "pdf/fonts/pdf_font_set.h"

namespace {

constexpr ASInt32 kBufferSize = 0x800000;
constexpr int kEditRefreshMargin = 10;

// The page's real Contents and Resources: the stashed ones while it shows a wire frame.
void realPage(CosObj pageObj, CosObj resources, CosObj& contents, CosObj& res) {
    CosObj wire = CosDictGetKeyString(pageObj, "KRVS_Wire");
    if (CosObjGetType(wire) == CosDict) {
        contents = CosDictGetKeyString(wire, "Contents");
        res = CosDictGetKeyString(wire, "Resources");
    } else {
        contents = CosDictGetKeyString(pageObj, "Contents");
        res = resources;
    }
}

} // namespace

PageEditHistory::PageEditHistory(PDFTool* tool, int32_t page, int32_t depth, PDFPage::MarkTest test,
                                 ASInt32 testValue)
    : tool_(tool), test_(test), testValue_(testValue),
      depth_(depth < 3 ? 2 : std::min<int32_t>(depth, 20)) {
    undo_.resize(depth_);
    redo_.resize(depth_);
    clear();
    selectPage(page);
}

PageEditHistory::~PageEditHistory() = default;

void PageEditHistory::clearStack(std::vector<Entry>& stack) {
    for (Entry& e : stack) {
        e.contents = CosNewNull();
        e.resources = CosNewNull();
        e.layers.reset();
        std::fill(e.rect, e.rect + 4, 0.0);
    }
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
}

bool PageEditHistory::canUndo() const {
    return !undo_.empty() && CosObjGetType(undo_.front().contents) != CosNull;
}

bool PageEditHistory::canRedo() const {
    return !redo_.empty() && CosObjGetType(redo_.front().contents) != CosNull;
}

// The entry pushed out at the old end is released with its layer list.
void PageEditHistory::pushFront(std::vector<Entry>& stack, Entry entry) {
    std::move_backward(stack.begin(), stack.end() - 1, stack.end());
    stack.front() = std::move(entry);
}

bool PageEditHistory::selectPage(int32_t n) {
    if (n != page_)
        model_.reset();
    if (model_)
        return true;
    page_ = n;
    if (!tool_ || !tool_->getPDDoc())
        return false;
    bool ok = false;
    DURING
    PageHolder page(tool_->getPDDoc(), n);
    std::string fonts, cmaps;
    const std::string base = tool_->getResourceFolder().osPath();
    findFontResourceFolders(base.c_str(), fonts, cmaps);
    const bool wire = tool_->isWireFramePage(n);
    if (wire)
        removeWireFrame(false);
    tool_->applyPageRotation(n, nullptr);
    model_ =
        std::make_unique<PDFPage>(fonts.empty() ? nullptr : fonts.c_str(), test_, testValue_, 0);
    ok = model_->setPage(page.get()) &&
         model_->parseContents(CosDictGetKeyString(page.obj(), "Contents"));
    if (!ok && model_->errorCode() != 0)
        reportWalkerFailure(*model_, tool_->getInfo());
    model_->reset();
    if (!ok)
        model_.reset();
    else if (wire)
        applyWireFrame(false);
    HANDLER
    tool_->reportPDFLibError(ERRORCODE);
    model_.reset();
    ok = false;
    END_HANDLER
    return ok;
}

bool PageEditHistory::getPageRect(const double* rect, double out[4]) {
    if (rect) {
        std::copy(rect, rect + 4, out);
        return true;
    }
    return tool_->getPageBox(page_, "CropBox", out);
}

bool PageEditHistory::pushState(const double* rect) {
    if (!tool_ || !model_ || !tool_->getPDDoc())
        return false;
    Entry entry;
    DURING
    PageHolder page(tool_->getPDDoc(), page_);
    CosDoc cos = PDDocGetCosDoc(tool_->getPDDoc());
    CosObj contents, resources;
    realPage(page.obj(), PDPageGetCosResources(page.get()), contents, resources);
    entry.contents = pdfCopyObject(cos, contents);
    entry.resources = pdfCopyResources(cos, resources);
    HANDLER
    tool_->reportPDFLibError(ERRORCODE);
    return false;
    END_HANDLER
    // A page without Contents still gets an entry that can be undone: an empty array.
    if (CosObjGetType(entry.contents) == CosNull)
        entry.contents = CosNewArray(PDDocGetCosDoc(tool_->getPDDoc()), false, 0);
    if (!getPageRect(rect, entry.rect))
        std::fill(entry.rect, entry.rect + 4, 0.0);
    entry.layers.reset(model_->layers() ? model_->layers()->clone() : nullptr);
    clearRedo();
    pushFront(undo_, std::move(entry));
    return true;
}

bool PageEditHistory::storeContents(AVPageView view, const double* rect, bool selectedOnly) {
    if (!model_ || !tool_ || !tool_->getPDDoc())
        return false;
    const std::string folder = tool_->getTempFolder().osPath();
    if (buffer_)
        buffer_->reset();
    else
        buffer_ =
            std::make_unique<PDFContentBuf>(folder.empty() ? nullptr : folder.c_str(), kBufferSize);
    PDFGStateStack output(20);
    double area[4];
    if (!getPageRect(rect, area))
        std::fill(area, area + 4, 0.0);
    if (canUndo()) {
        double* r = undo_.front().rect;
        r[0] = std::min(r[0], area[0]), r[1] = std::min(r[1], area[1]);
        r[2] = std::max(r[2], area[2]), r[3] = std::max(r[3], area[3]);
    }
    const bool wire = tool_->isWireFramePage(page_);
    if (wire)
        removeWireFrame(false);
    bool ok = false;
    DURING
    PageHolder page(tool_->getPDDoc(), page_);
    ok = model_->storeContents(PDDocGetCosDoc(tool_->getPDDoc()), page.get(), *buffer_, output,
                               {.selectedOnly = selectedOnly});
    HANDLER
    tool_->reportPDFLibError(ERRORCODE);
    ok = false;
    END_HANDLER
    if (wire)
        applyWireFrame(false);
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
        const CosObj now = CosDictGetKeyString(resources, category);
        if (CosObjGetType(now) != CosDict)
            continue;
        const CosObj was = CosDictGetKeyString(saved, category);
        if (CosObjGetType(was) != CosDict) {
            pdfDictRemove(resources, category);
            continue;
        }
        for (const PDFEntry& e : pdfEntries(now))
            if (!CosDictKnown(was, CosNameValue(e.key)))
                CosDictRemove(now, CosNameValue(e.key));
    }
    if (CosObjGetType(CosDictGetKeyString(saved, "ProcSet")) != CosArray)
        pdfDictRemove(resources, "ProcSet");
    pdfMergeResources(cos, resources, saved, ASAtomNull, true);
}

} // namespace

bool PageEditHistory::swapState(std::vector<Entry>& from, std::vector<Entry>& to, AVPageView view) {
    if (!model_ || !tool_ || !tool_->getPDDoc() || from.empty() ||
        CosObjGetType(from.front().contents) == CosNull)
        return false;
    const bool wire = tool_->isWireFramePage(page_);
    if (wire)
        removeWireFrame(false);
    Entry current;
    bool ok = true;
    DURING
    PageHolder page(tool_->getPDDoc(), page_);
    CosDoc cos = PDDocGetCosDoc(tool_->getPDDoc());
    CosObj pageObj = page.obj();
    current.contents = CosDictGetKeyString(pageObj, "Contents");
    if (CosObjGetType(current.contents) == CosNull)
        current.contents = CosNewArray(cos, false, 0);
    CosObj resources = pdfPageResources(cos, pageObj);
    current.resources = pdfCopyResources(cos, resources);
    CosDictPutKeyString(pageObj, "Contents", from.front().contents);
    restoreResources(cos, resources, from.front().resources);
    PDPageNotifyContentsDidChangeEx(page.get(), false);
    HANDLER
    tool_->reportPDFLibError(ERRORCODE);
    ok = false;
    END_HANDLER
    if (ok) {
        Entry taken = std::move(from.front());
        current.layers.reset(model_->layers());
        model_->setLayers(taken.layers.release(), false);
        if (!model_->layers())
            model_->setLayers(new PDFLayerList, false);
        std::copy(taken.rect, taken.rect + 4, current.rect);
        pushFront(to, std::move(current));
        std::move(from.begin() + 1, from.end(), from.begin());
        from.back() = Entry{CosNewNull(), CosNewNull(), nullptr, {0, 0, 0, 0}};
        if (wire)
            applyWireFrame(false);
        refreshView(view, to.front().rect);
    } else if (wire) {
        applyWireFrame(false);
    }
    return ok;
}

bool PageEditHistory::undo(AVPageView view) {
    return swapState(undo_, redo_, view);
}

bool PageEditHistory::redo(AVPageView view) {
    return swapState(redo_, undo_, view);
}

bool PageEditHistory::applyWireFrame(bool notify) {
    if (!tool_ || !model_ || !tool_->getPDDoc())
        return false;
    NeedsSaveKept kept(tool_->getPDDoc());
    return tool_->putWireFrameOn(page_, *model_, notify);
}

void PageEditHistory::removeWireFrame(bool notify) {
    if (!tool_ || !tool_->getPDDoc())
        return;
    NeedsSaveKept kept(tool_->getPDDoc());
    tool_->takeWireFrameOff(page_, notify);
}

void PageEditHistory::refreshView(AVPageView view, const double rect[4]) {
    refreshPageViewRect(view, rect, kEditRefreshMargin);
}
