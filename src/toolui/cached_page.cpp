// A page render kept with its pixels: the currency test, the temporary preparations of a
// render (hidden inks, paper colour, reset graphics state, hidden output intent), each put
// back on every exit, and the overlay of a second document's page.
#include "toolui/cached_page.h"

#include <cstdlib>
#include <cstring>
#include <exception>
#include <set>
#include <vector>

#include "base/any_info.h"
#include "base/fixed_point.h"
#include "color/s_col_table.h"
#include "color/s_color.h"
#include "infra/dbg_client.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/page_render.h"
#include "pdf/doc/pdf_tool.h"
#include "pdf/doc/pdf_tool_util.h"
#include "view/gev_bitmap.h"
#include "view/gev_page_bitmap.h"
#include "view/gev_page_style.h"

namespace {

// The output intent is out of the catalog for the guard's life.
class CachedPagePDFXHidden {
public:
    // hidden_ is true only when the output intent was really taken out, so the destructor does not
    // restore something that was not removed.
    CachedPagePDFXHidden(PDFTool& tool, bool hide)
        : tool_(tool), hidden_(hide && tool.hidePDFXInfo()) {}
    ~CachedPagePDFXHidden() {
        if (hidden_)
            tool_.restorePDFXInfo();
    }
    bool hidden() const { return hidden_; }

private:
    PDFTool& tool_;
    bool hidden_;
};

// Takes back the reset graphics state a render adds to the page's resources when no backup of
// the resources puts them back: the states added, the ExtGState dictionary or the page's own
// /Resources when the render made them.
class CachedPageResetStateUndo {
public:
    // Records what the page had before the render adds to it, so it must be built before
    // addResetExtGState runs. If recording fails, the undo is switched off, as it could not tell
    // the page's own states from added ones.
    CachedPageResetStateUndo(PDDoc doc, int32_t page, bool active)
        : doc_(doc), page_(page), active_(active) {
        if (!active_)
            return;
        DURING
        PageHolder holder(doc_, page_);
        // Looks at the page object itself, because PDPageGetCosResources may also answer resources
        // inherited from a parent node.
        ownResources_ = CosObjGetType(dictGet(holder.obj(), "Resources")) != CosNull;
        CosObj states = dictGet(PDPageGetCosResources(holder.get()), "ExtGState");
        hadStates_ = CosObjGetType(states) == CosDict;
        for (const PDFEntry& e : pdfEntries(states))
            keys_.insert(CosNameValue(e.key));
        HANDLER
        active_ = false;
        END_HANDLER
    }
    ~CachedPageResetStateUndo() {
        if (!active_)
            return;
        DURING
        PageHolder holder(doc_, page_);
        CosObj pageObj = holder.obj();
        // Undoes the largest thing that was added: a new /Resources goes as a whole, a new
        // ExtGState dictionary likewise, and otherwise only the new keys. With GS0 recorded and
        // GS0 and GS1 found now, just GS1 is removed.
        if (!ownResources_ && CosObjGetType(dictGet(pageObj, "Resources")) != CosNull) {
            pdfDictRemove(pageObj, "Resources");
        } else {
            CosObj resources = PDPageGetCosResources(holder.get());
            CosObj states = dictGet(resources, "ExtGState");
            if (!hadStates_) {
                if (CosObjGetType(states) != CosNull)
                    pdfDictRemove(resources, "ExtGState");
            } else {
                for (const PDFEntry& e : pdfEntries(states))
                    if (!keys_.count(CosNameValue(e.key)))
                        CosDictRemove(states, CosNameValue(e.key));
            }
        }
        // The failure is only traced, since an exception must not leave a destructor.
        HANDLER
        DBG_TRACE(DBG::LEVEL_ERROR, "CachedPage::update", "reset graphics state not taken back");
        END_HANDLER
    }

private:
    PDDoc doc_;
    int32_t page_;
    bool active_;
    bool ownResources_ = false;
    bool hadStates_ = false;
    std::set<ASAtom> keys_;
};

// The backup of /Contents and /Resources, restored on every exit.
class CachedPageContentsBackup {
public:
    CachedPageContentsBackup(PDFTool& tool, int32_t page) : tool_(tool), page_(page) {
        made_ = tool_.saveContentsAndResources(page_, PDFTool::PageResources::Saved);
    }
    ~CachedPageContentsBackup() {
        if (made_)
            tool_.restoreContentsAndResources(page_, PageViews::Redrawn);
    }
    bool made() const { return made_; }

private:
    PDFTool& tool_;
    int32_t page_;
    bool made_ = false;
};

// Draws one page as RGB into the buffer. Host exceptions become the result -2, and callers treat a
// result below 1 as a failure. The result is returned after END_HANDLER, because a return inside
// DURING would skip the removal of its exception frame.
ASInt32 cachedPageRender(PDDoc doc, int32_t page, const ASFixedMatrix& m, const ASFixedRect& r,
                         int w, int h, const ASUns8* background, bool overprint,
                         std::vector<uint8_t>& rgb) {
    ASInt32 result = -2;
    DURING
    PageHolder holder(doc, page);
    result = pdfDrawPageToBuffer(holder.get(), &m, &r, 3, w, h, background,
                                 {.smooth = true, .overprintPreview = overprint}, rgb.data(),
                                 rgb.size());
    HANDLER
    result = -2;
    END_HANDLER
    return result;
}

} // namespace

CachedPage::CachedPage() {
    Clear();
}

CachedPage::~CachedPage() {
    Clear();
}

void CachedPage::Clear() {
    doc_ = nullptr;
    page_ = 0;
    rect_ = ASFixedRect{};
    // The identity matrix in 16.16 fixed point, where 65536 is 1.0.
    matrix_ = ASFixedMatrix{65536, 0, 0, 65536, 0, 0};
    rgb_.reset();
    bitmap_.reset();
}

// Makes the packed copy on first request and keeps it; the pointer belongs to this object and is
// valid until Clear or the next render. Adding 0.5 rounds the bitmap's size to whole pixels.
uint8_t* CachedPage::GetRGBData() {
    if (!bitmap_)
        return nullptr;
    if (!rgb_) {
        const size_t w = size_t(bitmap_->Width() + 0.5), h = size_t(bitmap_->Height() + 0.5);
        rgb_.reset(new uint8_t[w * h * 3]);
        bitmap_->GetRGBPixels(rgb_.get());
    }
    return rgb_.get();
}

// Compares document, page, size, matrix and rectangle only. Other inks, another paper colour or
// another overlay do not make the render outdated, so a caller that changes those has to call
// Clear first.
bool CachedPage::IsCurrent(PDDoc doc, int32_t pageIndex, int width, int height,
                           const ASFixedRect& rect, const ASFixedMatrix& m) const {
    // Tolerances are in 1/65536 units: 66 is about 0.001 for the matrix factors, 655 about 0.01
    // for offsets and edges. A left edge of 72.005 against 72 differs by about 328 and still
    // matches. The 64-bit difference cannot overflow.
    auto near = [](ASFixed a, ASFixed b, int tolerance) {
        return std::abs(int64_t(a) - b) <= tolerance;
    };
    return doc_ == doc && page_ == pageIndex && bitmap_ && int(bitmap_->Width() + 0.5) == width &&
           int(bitmap_->Height() + 0.5) == height && near(matrix_.a, m.a, 66) &&
           near(matrix_.b, m.b, 66) && near(matrix_.c, m.c, 66) && near(matrix_.d, m.d, 66) &&
           near(matrix_.h, m.h, 655) && near(matrix_.v, m.v, 655) &&
           near(rect_.left, rect.left, 655) && near(rect_.top, rect.top, 655) &&
           near(rect_.right, rect.right, 655) && near(rect_.bottom, rect.bottom, 655);
}

// Answers false when there is no document or the kept render is current, and true after any
// attempt to render, even a failed one. True therefore means that the contents may have changed,
// not that the page was drawn.
bool CachedPage::update(PDFTool* document, int32_t pageIndex, int width, int height,
                        const ASFixedRect& rect, const ASFixedMatrix& matrix, SColTable* colors,
                        PDFXInfo pdfxInfo, const double* paper, PDFTool* overlay,
                        int32_t overlayPage, double dx, double dy, double scale) {
    if (!document || !document->getPDDoc())
        return false;
    PDDoc doc = document->getPDDoc();
    if (IsCurrent(doc, pageIndex, width, height, rect, matrix))
        return false;
    // A render is a view: the document's needs-saving flag stays as it was.
    NeedsSaveKept kept(doc);
    // Null unless at least one ink is set to be ignored; that also decides on the backup, the
    // coating and the overprint mode below.
    SColTable* inks = colors && colors->countOutput(kOutputIgnore) > 0 ? colors : nullptr;
    {
        // The backup lives in this inner block, so the page is restored before the document's info
        // is cleared, and while the needs-saving guard is still in force.
        std::unique_ptr<CachedPageContentsBackup> backup;
        if (inks || paper) {
            backup = std::make_unique<CachedPageContentsBackup>(*document, pageIndex);
            bool ok = backup->made();
            // The page is altered only once its backup exists; without one the render goes on with
            // the page as it is. The paper is laid down before the inks are covered.
            if (ok && paper)
                ok = document->fillPageBackground(pageIndex, 3, paper, PageViews::Kept);
            if (ok && inks)
                document->addFullPageCoating(pageIndex, inks, PageViews::Kept);
        }
        try {
            Clear();
            doc_ = doc;
            page_ = pageIndex;
            rect_ = rect;
            matrix_ = matrix;
            const GEVColor ground = GEV::PageStyle().background;
            bitmap_ = std::make_unique<GEVBitmap>(width, height, ground, ground);
            const size_t w = size_t(std::max(width, 0)), h = size_t(std::max(height, 0));
            // Rows are padded to a multiple of 4 bytes: a width of 5 needs 15 bytes and gets 16.
            const size_t stride = (w * 3 + 3) / 4 * 4;
            std::vector<uint8_t> rgb(stride * h);
            const ASUns8 back[3] = {ground.red, ground.green, ground.blue};
            ASInt32 result = 0;
            bool hidden = false;
            {
                CachedPagePDFXHidden pdfx(*document, pdfxInfo == PDFXInfo::Hidden);
                hidden = pdfx.hidden();
                // Needed only when no backup will put the resources back. Being declared after the
                // output-intent guard, it is undone first.
                CachedPageResetStateUndo undo(doc, pageIndex, !(backup && backup->made()));
                const bool reset = document->addResetExtGState(pageIndex);
                if (hidden && !reset && !inks)
                    document->notifyPageChanged(pageIndex, PageViews::Kept);
                // Hidden inks are emptied plates: only an overprint-simulating render shows
                // the other plates through them.
                result = cachedPageRender(doc, pageIndex, matrix_, rect_, width, height, back,
                                          inks != nullptr, rgb);
                if (result < 1)
                    DBG_TRACE(DBG::LEVEL_ERROR, "CachedPage::update",
                              "MyPageDrawContentsToDevice failed, error code = " << result);
            }
            // The guards' block has ended and the output intent is back, so the page is announced
            // as changed again. With inks or paper this call is skipped.
            if (hidden && !inks && !paper)
                document->notifyPageChanged(pageIndex, PageViews::Kept);
            if (result >= 1 && overlay && overlay->getPDDoc()) {
                // The packed rows go back to padded ones: the overlay draws over them.
                const size_t row = w * 3;
                // Runs from the last row up, because each row moves to a higher address. With
                // width 5 and 3 rows, row 2 goes from 30 to 32 and then row 1 from 15 to 16; the
                // other way round, row 1 would overwrite byte 30 before row 2 was moved. Row 0 is
                // already in place.
                for (size_t y = h; y-- > 1;)
                    std::memmove(rgb.data() + y * stride, rgb.data() + y * row, row);
                const ASFixedRect moved{
                    rect_.left + DoubleToFixed(dx), rect_.top + DoubleToFixed(dy),
                    rect_.right + DoubleToFixed(dx), rect_.bottom + DoubleToFixed(dy)};
                ASFixedMatrix shifted = matrix_;
                // Balances the moved rectangle: with dx 10 and scale 2 its left and right edges
                // grow by 10 and h drops by 20.
                shifted.h += DoubleToFixed(-dx * scale);
                shifted.v += DoubleToFixed(-dy * scale);
                // Passes no background, as the first page's pixels are to show through. A failure
                // here is traced but does not discard the first page.
                const ASInt32 r = cachedPageRender(overlay->getPDDoc(), overlayPage, shifted, moved,
                                                   width, height, nullptr, false, rgb);
                if (r < 1)
                    DBG_TRACE(DBG::LEVEL_ERROR, "CachedPage::update",
                              "MyPageDrawContentsToDevice failed, error code = " << r);
            }
            // After a failed render the bitmap keeps the plain ground colour it was created with.
            if (result >= 1)
                PackedRGBToBitmap(rgb.data(), width, height, *bitmap_);
            GetRGBData();
            bitmap_->CreateGdiplusBitmap();
        } catch (const std::exception& e) {
            // Clearing drops the recorded page as well, so IsCurrent fails and the next update
            // tries again.
            DBG_TRACE(DBG::LEVEL_ERROR, "CachedPage::update", "render dropped: " << e.what());
            Clear();
        }
    }
    if (document->getInfo())
        document->getInfo()->clear();
    return true;
}
