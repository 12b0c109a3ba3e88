/*
 * Shows a document page as a graphic object. The constructor reads the page's upright matrix and
 * box, and SetPageRect derives bounds and object matrix from them. Draw converts the update area
 * to object units and passes it to DrawPageContent, which paints the page rectangle first and the
 * rendered content over it.
 */
#include "toolui/go_bg_page.h"

#include <algorithm>

#include "base/any_info.h"
#include "base/file_path.h"
#include "infra/dbg_client.h"
#include "infra/os_path.h"
#include "pdf/doc/page_upright.h"
#include "pdf/doc/pdf_tool.h"
#include "view/gev_device_context.h"
#include "view/gev_page_style.h"
#include "view/view_rects.h"

GoBGPage::GoBGPage(const GEVPoint& position, PDDoc doc, int32_t pageIndex, const char* boxName)
    : position_(position), doc_(doc), pageIndex_(pageIndex) {
    DBG_TRACE_SCOPE("GoBGPage::GoBGPage");
    SetName(L"DestPage");
    AnyInfo info;
    PDFTool tool(doc_, FilePath(OSPath::getTempPath().getPath().c_str()), &info, nullptr, nullptr,
                 FilePath());
    // Without a document the box stays empty and the display matrix stays the identity.
    double box[4] = {0, 0, 0, 0};
    if (doc_) {
        PageUprightMatrix(tool, pageIndex_, display_);
        PageUprightBox(tool, pageIndex_, boxName, box);
    }
    SetPageRect(box);
}

void GoBGPage::DisplayMatrix(double out[6]) const {
    std::copy(display_, display_ + 6, out);
}

void GoBGPage::SetPageRect(const double box[4]) {
    const double x0 = box[0], y0 = box[1], w = box[2] - box[0], h = box[3] - box[1];
    pageBounds_ = {x0 / 72.0, y0 / 72.0, w / 72.0, h / 72.0};
    GEVMatrix m;
    m.a = 1;
    m.b = 0;
    m.c = 0;
    m.d = -1;
    // Puts the box's top-left corner on position_ and flips y. For a 612 x 792 box from 0,0 at
    // position 1,1, f is 12: the top edge y 11 lands on 1, the bottom edge y 0 on 12.
    m.e = position_.x - x0 / 72.0;
    m.f = position_.y + (y0 + h) / 72.0;
    set_Matrix(m);
    SetBounds(pageBounds_);
}

bool GoBGPage::UsesCache(const GEVRect& bounds, double zoom) {
    // An 8.5 x 11 page covers 374 at zoom 2 and is cached; at zoom 2.5 it covers about 584 and is
    // not.
    return bounds.width * zoom * bounds.height * zoom < 500;
}

void GoBGPage::Draw(GEVDeviceContext& dc, const GEVRect& update) {
    dc.SetClipRect(GetBounds());
    ApplyMatrix(dc);
    GEVRect r;
    // Must follow ApplyMatrix, or the result would not be in object units.
    dc.DeviceToPageRect(update, r);
    DrawPageContent(dc, r, 255);
    RestoreMatrix(dc);
    dc.ResetClip();
}

void GoBGPage::DrawPageContent(GEVDeviceContext& dc, const GEVRect& update, int alpha) {
    const GEVPageStyle& style = GEV::PageStyle();
    dc.set_LineStyle(style.frame);
    dc.set_FillStyle(style.fill);
    dc.DrawRect(pageBounds_);
    // Only the page's part of the update area is rendered.
    GEVRect part;
    if (!ClipUpdateToBounds(update, pageBounds_, part))
        return;
    const RenderPage::PageCache cache = UsesCache(pageBounds_, dc.get_Zoom())
                                            ? RenderPage::PageCache::Use
                                            : RenderPage::PageCache::Bypass;
    double d[6];
    DisplayMatrix(d);
    if (d[0] == 1 && d[1] == 0 && d[2] == 0 && d[3] == 1 && d[4] == 0 && d[5] == 0) {
        renderer_.DrawPage(dc, doc_, pageIndex_ + 1, part, alpha, cache);
        return;
    }
    // The page renders in its own space, which the display matrix turns upright.
    const GEVMatrix turn{d[0], d[1], d[2], d[3], d[4] / 72.0, d[5] / 72.0};
    // The update part is upright, so the inverse takes it back to the page's own space before
    // rendering.
    GEVMatrix back = turn;
    InvertMatrix(back);
    GEVRect own;
    TransformRect(back, part, own);
    const GEVMatrix saved = dc.ConcatMatrix(turn);
    renderer_.DrawPage(dc, doc_, pageIndex_ + 1, own, alpha, cache);
    dc.set_Matrix(saved);
}
