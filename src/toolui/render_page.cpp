// Page drawing of the tool views: the cache path with its substitutes and deferred draws, and
// the direct render of one update rectangle through the host.
#include "toolui/render_page.h"

#include <cmath>
#include <exception>
#include <memory>
#include <vector>

#include "fpsdk/calls.h"
#include "infra/dbg_client.h"
#include "marks/forms_pdf_manager.h"
#include "pdf/cos/page_render.h"
#include "pdf/doc/pdf_tool_util.h"
#include "view/cached_bitmap.h"
#include "view/gev_bitmap.h"
#include "view/gev_device_context.h"
#include "view/gev_page_bitmap.h"
#include "view/gev_page_style.h"

namespace {

// Hides a manager's mark forms for the guard's life: they come back on every exit, a thrown
// host error included.
class RenderMarksHidden {
public:
    explicit RenderMarksHidden(FormsPDFManager* marks) : marks_(marks) {
        // Without a manager the guard does nothing at either end.
        if (marks_)
            marks_->HideAll(PageViews::Kept, FormsPDFManager::PageNotice::None);
    }
    ~RenderMarksHidden() {
        if (!marks_)
            return;
        // An exception that left a destructor would end the program, so a failure to show the
        // forms is only traced.
        try {
            marks_->ShowAll(PageViews::Kept, FormsPDFManager::PageNotice::None);
        } catch (...) {
            DBG_TRACE(DBG::LEVEL_ERROR, "RenderPage::DrawPage", "mark forms not shown again");
        }
    }
    // A copy would show the forms again at its own end, while the first guard still needs them
    // hidden.
    RenderMarksHidden(const RenderMarksHidden&) = delete;
    RenderMarksHidden& operator=(const RenderMarksHidden&) = delete;

private:
    FormsPDFManager* marks_;
};

BmpTransform renderPageCacheTransform(double zoom) {
    double m[6];
    RenderPage::CacheTransform(zoom, m);
    BmpTransform t;
    t.a = m[0];
    t.b = m[1];
    t.c = m[2];
    t.d = m[3];
    t.e = m[4];
    t.f = m[5];
    return t;
}

} // namespace

// Zoom 2 gives {2, 0, 0, -2, 0, 0}, which takes the point (10, 20) to (20, -40). There is no
// translation, so the transform depends on the zoom alone and scrolling does not change what the
// cache is asked for.
void RenderPage::CacheTransform(double zoom, double out[6]) {
    out[0] = zoom;
    out[1] = 0;
    out[2] = 0;
    out[3] = -zoom;
    out[4] = 0;
    out[5] = 0;
}

void RenderPage::DrawCachedEntry(GEVDeviceContext& dc, const CachedBmpEntry& entry, int alpha) {
    // An entry without a bitmap, or with one of another class, draws nothing.
    auto* page = dynamic_cast<GEVPageBitmap*>(entry.bitmap);
    if (!page)
        return;
    // The bitmap's first row is the top of the crop box: a negative height puts it at the
    // box's upper edge whichever way the context's y axis points.
    const GEVRect r{entry.cropInches[0], entry.cropInches[1] + entry.cropInches[3],
                    entry.cropInches[2], -entry.cropInches[3]};
    page->bitmap().Draw(dc, r, alpha);
}

void RenderPage::DrawPage(GEVDeviceContext& dc, PDDoc doc, int page, const GEVRect& update,
                          int alpha, PageCache pageCache) {
    const BmpTransform t = renderPageCacheTransform(dc.get_Zoom());
    CachedBitmap* cache = CachedBitmap::Instance();
    CachedBmpEntry found;
    const int answer = cache->FindCachedBmp(found, doc, page, t);
    if (pageCache == PageCache::Bypass) {
        if (dc.RepaintFlags() != 0) {
            // No rendering during this paint: a bitmap of another zoom stands in.
            if (answer >= 1)
                DrawCachedEntry(dc, found, 255);
            return;
        }
        RenderMarksHidden hidden(marks);
        DrawPageDirect(dc, doc, page, update, alpha);
        return;
    }
    if (answer == 2) {
        DrawCachedEntry(dc, found, alpha);
        return;
    }
    if (answer == 1 && deferCacheDraw)
        DrawCachedEntry(dc, found, 255);
    if (dc.RepaintFlags() != 0)
        return;
    CachedBmpEntry made;
    bool ok = false;
    {
        // The inner block ends the guard's life before the outcome is looked at, so the mark forms
        // are back even when no bitmap was made.
        RenderMarksHidden hidden(marks);
        const uint32_t ground = GEV::PageStyle().BackgroundRGBA();
        ok = cache->CreateCachedBmp(made, t, doc, page, ground, nullptr,
                                    CachedBitmap::BmpOwner::Cache);
    }
    if (!ok)
        return;
    if (deferCacheDraw)
        dc.RepaintFlags() |= 2;
    else
        DrawCachedEntry(dc, made, alpha);
}

// The host renders into a plain RGB buffer, which is copied into a temporary bitmap that is then
// drawn over the update rectangle. The page number counts from 1 here and is lowered by one for
// the page holder.
int RenderPage::DrawPageDirect(GEVDeviceContext& dc, PDDoc doc, int page, const GEVRect& update,
                               int alpha) {
    const double zoom = dc.get_Zoom();
    // Device pixels per inch: at zoom 1.5 this is 108, so an update of 2 by 1 inches becomes 216
    // by 108 pixels.
    const double s = 72.0 * zoom;
    const double x = update.x * s, y = update.y * s, w = update.width * s, h = update.height * s;
    // The device origin of the update rectangle becomes the bitmap's lower left corner.
    const ASFixedMatrix m{ASFloatToFixed(zoom), 0, 0, ASFloatToFixed(zoom), ASFloatToFixed(-x),
                          ASFloatToFixed(-y)};
    // The order is left, top, right, bottom with y up, so the top is the larger value: an update
    // at (1, 2), 3 wide and 4 high, gives 72, 432, 288, 144 points.
    const ASFixedRect area{
        ASFloatToFixed(update.x * 72.0), ASFloatToFixed((update.y + update.height) * 72.0),
        ASFloatToFixed((update.x + update.width) * 72.0), ASFloatToFixed(update.y * 72.0)};
    // Rounded to the nearest pixel; an update under half a pixel on either axis ends here, before
    // anything is allocated.
    const int pw = int(w + 0.5), ph = int(h + 0.5);
    if (!(pw >= 1 && ph >= 1))
        return 0;
    const GEVColor ground = GEV::PageStyle().background;
    std::unique_ptr<GEVBitmap> bitmap;
    std::vector<uint8_t> rgb;
    // A large update at a high zoom can ask for more memory than there is; that ends in a trace
    // and 0 instead of an exception during painting.
    try {
        bitmap = std::make_unique<GEVBitmap>(pw, ph, ground, ground);
        // Three bytes a pixel and four more for each row: 100 by 50 pixels take 15,200 bytes. The
        // factors are widened first so that the product is not computed in int.
        rgb.resize(size_t(pw) * size_t(ph) * 3 + 4 * size_t(ph));
    } catch (const std::exception&) {
        DBG_TRACE(DBG::LEVEL_ERROR, "RenderPage::DrawPageDirect",
                  "Unhandled exception in new GEVBitmap");
        return 0;
    }
    const ASUns8 back[3] = {ground.red, ground.green, ground.blue};
    // Stays a failure unless the host call returns a result of its own.
    ASInt32 result = -2;
    DURING
    PageHolder p(doc, page - 1);
    result =
        pdfDrawPageToBuffer(p.get(), &m, &area, 3, pw, ph, back,
                            {.smooth = true, .overprintPreview = false}, rgb.data(), rgb.size());
    HANDLER
    result = -2;
    END_HANDLER
    if (result < 1)
        DBG_TRACE(DBG::LEVEL_ERROR, "RenderPage::DrawPageDirect",
                  "MyPageDrawContentsToDevice failed, error code = " << result);
    else
        PackedRGBToBitmap(rgb.data(), pw, ph, *bitmap);
    bitmap->CreateGdiplusBitmap();
    // The rectangle starts at its upper edge with a negative height, as in DrawCachedEntry: (1, 2,
    // 3, 4) is drawn as (1, 6, 3, -4).
    bitmap->Draw(dc, GEVRect{update.x, update.y + update.height, update.width, -update.height},
                 alpha);
    return result;
}
