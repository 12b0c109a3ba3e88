/*
 * Shows the pages of a document in pairs, back page under front page, so that their register can
 * be compared. Rebuild deletes the old page objects and walks the document two pages at a time;
 * AddPagePair places each back and front at a running position. A page object works out its matrix
 * and boxes once, in its constructor, so a changed side mode, mirror mode or vertical shift shows
 * after the next Rebuild, while transparency and label visibility are passed on to the existing
 * front objects. The view holds the document from construction to destruction, and the page
 * objects use it without a hold of their own.
 */
#include "tools/register_control/reg_ctrl_view.h"

#include <algorithm>

#include "base/any_info.h"
#include "base/file_path.h"
#include "fpsdk/calls.h"
#include "infra/dbg_client.h"
#include "infra/os_path.h"
#include "pdf/doc/page_upright.h"
#include "pdf/doc/pdf_tool.h"
#include "view/gev_device_context.h"
#include "view/gev_shapes.h"
#include "view/view_rects.h"

namespace {

// The view's boxes of a page in inches (x, y, w, h) of the upright page.
GEVRect regViewBox(PDFTool& tool, int page, const char* name) {
    // Two corners in points, turned into corner and size in inches: (0, 0, 612, 792) gives {0, 0,
    // 8.5, 11}.
    double b[4];
    PageUprightBox(tool, page, name, b, PDFTool::BoxAs::Shown);
    return {b[0] / 72, b[1] / 72, (b[2] - b[0]) / 72, (b[3] - b[1]) / 72};
}

FilePath regViewTempFolder() {
    return FilePath(OSPath::getTempPath().getPath().c_str());
}

} // namespace

GoSKPage::GoSKPage(GEVDeviceContext& dc, const GEVPoint& position, PDDoc doc,
                   const std::wstring& label, Side side, int mirrorType, int page)
    : front_(side == Side::Front), doc_(doc), page_(page) {
    DBG_TRACE_SCOPE("GoSKPage::GoSKPage");
    SetName(L"SKPage");
    selectable = false;
    movable = false;
    // One-based, while page_ is zero-based; ShowPage looks the object up with the same page + 1.
    properties_[L"Ord"] = page + 1;
    double upright[6] = {1, 0, 0, 1, 0, 0};
    double crop[4] = {0, 0, 0, 0};
    {
        AnyInfo info;
        PDFTool tool(doc_, regViewTempFolder(), &info, nullptr, nullptr, FilePath());
        PageUprightMatrix(tool, page_, upright);
        tool.getShownPageBox(page_, "CropBox", crop);
    }
    double turned[4];
    PageTransformBox(upright, crop, turned);
    box_ = {turned[0] / 72, turned[1] / 72, (turned[2] - turned[0]) / 72,
            (turned[3] - turned[1]) / 72};
    // The corners are put in order here, so a CropBox given with swapped corners still gets a
    // positive size.
    ownBox_ = {std::min(crop[0], crop[2]) / 72, std::min(crop[1], crop[3]) / 72,
               std::abs(crop[2] - crop[0]) / 72, std::abs(crop[3] - crop[1]) / 72};
    // The label is centred on the upright page in view coordinates, not in the page's own space,
    // which is why Draw paints it after the object matrix is gone.
    label_ = std::make_unique<GOLabel>(
        dc, GEVPoint{position.x + box_.width / 2, position.y + box_.height / 2}, 24, label);
    label_->SetMargin(dc, 0.5);
    // The upright page box onto (p.x, p.y, w, h), turned for a back page.
    GEVMatrix own;
    const GEVRect& b = box_;
    // Fronts, and backs of any type other than 0 and 1, get the plain y flip. With a box of (0, 0,
    // 8.5, 11) the page's top-left corner (0, 11) goes to (0, 0).
    if (front_ || mirrorType == 2 || (mirrorType != 0 && mirrorType != 1)) {
        own = {1, 0, 0, -1, -b.x, b.y + b.height};
    } else if (mirrorType == 0) {
        // Left to right: x is mirrored as well, so the corner (0, 11) of that box goes to (8.5,
        // 0).
        own = {-1, 0, 0, -1, b.x + b.width, b.y + b.height};
    } else {
        // Head to foot: y is not flipped, so the page's lower edge lies at the top of the view.
        own = {1, 0, 0, 1, -b.x, -b.y};
    }
    own.e += position.x;
    own.f += position.y;
    // Inches of the page's own space through its upright turn first.
    GEVMatrix turn{upright[0], upright[1], upright[2], upright[3], upright[4] / 72,
                   upright[5] / 72};
    // Only the offsets were divided by 72 above; the four linear entries have no unit and are the
    // same in points and inches.
    turn.Concat(own);
    set_Matrix(turn);
    SetBounds(ownBox_);
}

// Defined here because the header only forward declares GOLabel, and deleting it through label_
// needs the full type.
GoSKPage::~GoSKPage() = default;

void GoSKPage::Draw(GEVDeviceContext& dc, const GEVRect& update) {
    if (!front_)
        dc.DrawShadow(GetBounds());
    // The update area has to reach device units while the view's own mapping is in force; once the
    // object matrix is applied, the way back gives the page's own coordinates.
    GEVRect device;
    dc.PageToDeviceRect(update, device);
    ApplyMatrix(dc);
    GEVRect own;
    dc.DeviceToPageRect(device, own);
    DrawPage(dc, own);
    RestoreMatrix(dc);
    if (front_ && showLabel_)
        label_->Draw(dc, update);
}

void GoSKPage::DrawPage(GEVDeviceContext& dc, const GEVRect& update) {
    const int alpha = Alpha();
    // The page bitmaps are rendered over white: a translucent ground under them would lay the
    // front over the back twice. The front shows the back through once, at its alpha, as the
    // sheet output's group does.
    if (alpha == 255) {
        // Reached at transparency 0 alone: a transparency of 1 already gives 254.5, cut to 254,
        // and 255 gives 127, so a front stays at least half opaque.
        dc.set_LineStyle(GEVLineStyle{0, 1, GEVColor{0, 0, 0, 0}});
        dc.set_FillStyle(GEVFillStyle{1, GEVColor{255, 255, 255, 255}});
        dc.DrawRect(ownBox_);
    }
    // Only the page's part of the update area is rendered.
    GEVRect part;
    if (!ClipUpdateToBounds(update, ownBox_, part))
        return;
    const GEVRect b = GetBounds();
    const double zoom = dc.get_Zoom();
    // The page's size at the current zoom decides: 8.5 x 11 at zoom 2 is 17 * 22 = 374 and uses
    // the cache, at zoom 3 it is 841.5 and bypasses it.
    const RenderPage::PageCache cache = (b.width * zoom) * (b.height * zoom) < 500
                                            ? RenderPage::PageCache::Use
                                            : RenderPage::PageCache::Bypass;
    renderer_.DrawPage(dc, doc_, page_ + 1, part, alpha, cache);
}

RegCtrlView::RegCtrlView(wxWindow* parent, GEVNotify* owner, PDDoc doc)
    : QVXToolView(parent, owner) {
    DBG_TRACE_SCOPE("RegCtrlView::RegCtrlView");
    AVDoc active = AVAppGetActiveDoc();
    if (!doc && active)
        doc = AVDocGetPDDoc(active);
    // This hold is given back by the destructor, also when the document came from the host.
    if (doc)
        doc_ = PDDocAcquire(doc);
    get_DC().SetBackground(GEVColor{120, 120, 120, 255});
    // The frame fits the pages as it opens, before the window has its size: the fit follows the
    // view's size until another zoom is chosen.
    KeepPageFitted([this] { return !Objects().empty(); });
    Rebuild();
    // The host's page number means something here only if the host shows the same document. It has
    // to follow Rebuild, since ShowPage searches the page objects.
    if (active && AVDocGetPDDoc(active) == doc_)
        if (AVPageView pv = AVDocGetPageView(active))
            ShowPage(int(AVPageViewGetPageNum(pv)));
}

RegCtrlView::~RegCtrlView() {
    // The page objects refer to doc_, so they go before the document is released.
    Clear();
    if (doc_)
        PDDocRelease(doc_);
}

void RegCtrlView::SetTransparency(int transparency) {
    // The clamped value is also kept in the view, because AddPagePair gives it to the fronts of
    // the next rebuild. Back pages stay opaque.
    transparency_ = std::clamp(transparency, 0, 255);
    for (GEVGraficObject* o : Objects())
        if (auto* page = dynamic_cast<GoSKPage*>(o); page && page->IsFront())
            page->SetTransparency(transparency_);
}

void RegCtrlView::SetShowPageNumbers(bool show) {
    for (GEVGraficObject* o : Objects())
        if (auto* page = dynamic_cast<GoSKPage*>(o); page && page->IsFront())
            page->SetShowLabel(show);
}

void RegCtrlView::Rebuild() {
    DBG_TRACE_SCOPE("RegCtrlView::Rebuild");
    // Page numbers shown or not survive the rebuild.
    bool labels = true;
    // The setting lives in the front objects, so it is read from the first one before Clear
    // deletes them.
    for (GEVGraficObject* o : Objects())
        if (auto* page = dynamic_cast<GoSKPage*>(o); page && page->IsFront()) {
            labels = page->ShowLabel();
            break;
        }
    Clear();
    if (doc_) {
        AnyInfo info;
        PDFTool boxes(doc_, regViewTempFolder(), &info, nullptr, nullptr, FilePath());
        // A last page without a partner is left out: 5 pages give 2 pairs.
        const int pairs = boxes.numPages() / 2;
        GEVPoint p = start_;
        for (int k = 0; k < pairs; ++k) {
            const int i = 2 * k;
            // Mode 1 puts the second page of the pair in front, mode 2 shows both orders one below
            // the other, and other modes put the first page in front.
            if (sideMode_ == 1)
                AddPagePair(i + 1, i, p, boxes);
            else
                AddPagePair(i, i + 1, p, boxes);
            if (sideMode_ == 2)
                AddPagePair(i + 1, i, p, boxes);
        }
    }
    SetShowPageNumbers(labels);
    const GEVRect e = get_Extends();
    pageMatrix_ = {1, 0, 0, -1, 0, e.height};
    // The margin before the objects is repeated after them: extents of (0.5, 0.5, 8.5, 22.5) give
    // a view of 9.5 x 23.5.
    SetExtent({0, 0, 2 * e.x + e.width, 2 * e.y + e.height}, MinSize::Kept);
    RedrawAll();
}

void RegCtrlView::AddPagePair(int front, int back, GEVPoint& p, PDFTool& boxes) {
    const GEVRect tb = regViewBox(boxes, back, "TrimBox"), cb = regViewBox(boxes, back, "CropBox");
    const GEVRect tf = regViewBox(boxes, front, "TrimBox");
    const GEVRect cf = regViewBox(boxes, front, "CropBox");
    // The back page's TrimBox onto the front page's, left and lower edges as the sheets lay
    // them, in the view's y-down inches; head to foot the back moves up by the shift.
    auto upper = [](const GEVRect& r) { return r.y + r.height; };
    GEVPoint q = p;
    switch (mirrorMode_) {
    case 0:
        // Mirrored, the back's right margin lies on the left. With a front left margin of 0.5 and
        // a back right margin of 0.25 the back starts 0.25 right of the front.
        q.x = p.x + (tf.x - cf.x) - (cb.x + cb.width - tb.x - tb.width);
        q.y = p.y + (upper(cf) - tf.y) - (upper(cb) - tb.y);
        break;
    case 1:
        q.x = p.x + (tf.x - cf.x) - (tb.x - cb.x);
        // Upside down, the back's upper trim edge is the one that meets the front's lower trim
        // edge.
        q.y = p.y + (upper(cf) - tf.y) - (upper(tb) - cb.y) - verticalShift_;
        break;
    case 2:
        q.x = p.x + (tf.x - cf.x) - (tb.x - cb.x);
        q.y = p.y + (upper(cf) - tf.y) - (upper(cb) - tb.y);
        break;
    default:
        break;
    }
    // The back is added first, so the front then stacks over it.
    auto* behind = new GoSKPage(get_DC(), q, doc_, L"", GoSKPage::Side::Back, mirrorMode_, back);
    AddGraficObject(behind, GEVGoList::Stacking::OnTop);
    const std::wstring label =
        L"-" + std::to_wstring(front + 1) + L"/" + std::to_wstring(back + 1) + L"-";
    // The mirror type given here has no effect, since a front page is not turned.
    auto* top = new GoSKPage(get_DC(), p, doc_, label, GoSKPage::Side::Front, 1, front);
    top->SetTransparency(transparency_);
    AddGraficObject(top, GEVGoList::Stacking::OnTop);
    // p is the caller's running position: it moves down by the back page's height and one margin.
    p.y = p.y + behind->GetBounds().height + start_.y;
}

void RegCtrlView::ShowPage(int page) {
    GEVGraficObject* o = FindObject(L"SKPage", L"Ord", page + 1);
    if (!o)
        return;
    GEVRect visible, overlap;
    get_VisibleRect(visible);
    const GEVRect b = o->GetBounds();
    if (!IntersectRect(overlap, b, visible))
        ScrollTo({b.x, b.y}, QVXView::ScrollPoint::AtTopLeft);
}

bool RegCtrlView::HandleKey(const GEVKeyRecord& key) {
    if (key.kind != 1)
        return false;
    return GEVEventHandler::ViewLetterKey(*this, key.code);
}

void RegCtrlView::GetZoomExtent(GEVRect& r) {
    GEVRect visible;
    get_VisibleRect(visible);
    double best = 0;
    bool found = false;
    for (GEVGraficObject* o : Objects()) {
        GEVRect overlap;
        const GEVRect b = o->GetBounds();
        // The visible height picks the object, but r receives its whole bounds, including what
        // lies outside the window.
        if (IntersectRect(overlap, b, visible) && overlap.height > best) {
            best = overlap.height;
            r = b;
            found = true;
        }
    }
    if (!found)
        r = {0.5, 0.5, 5, 5};
}

bool RegCtrlView::OnMenuCommand(const GEVPoint& p, int command) {
    return DoObjectCommand(*this, p, command);
}

bool RegCtrlView::FillContextMenu(const GEVPoint& p, QVXPopupMenu&) {
    OnContextOpened(get_DC(), p, 0);
    return true;
}

void RegCtrlView::DrawContent(const GEVRect& pending) {
    QVXView::DrawContent(pending);
    GEVDeviceContext& dc = get_DC();
    GEVGoList::Draw(dc, pending);
    DrawSelection(dc);
}

RegEventHandler::RegEventHandler(RegCtrlView* view) : view_(view) {
    view_->RegisterEventHandler(this);
}

RegEventHandler::~RegEventHandler() {
    // If another handler has become the active one, it is left in place.
    if (view_ && view_->ActiveHandler() == this)
        view_->UnRegisterEventHandler(this);
}

bool RegEventHandler::OnButtonDown(QVXView& view, const GEVPoint& p, int modifiers) {
    if (PansWith(view, modifiers))
        StartPan(view, p, modifiers);
    return true;
}

bool RegEventHandler::OnKeyDown(QVXView& view, const GEVKeyRecord& key) {
    // Runs before the shortcuts return, so the cursor follows Alt for every key record; its result
    // counts when no shortcut takes the key.
    const bool result = HandCursorForAlt(view, key);
    if (key.kind == 1 && key.modifiers == 0 && ViewLetterKey(view, key.code))
        return true;
    if (key.kind == 2 && key.modifiers == 20 && ZoomByKey(view, key.code))
        return true;
    return result;
}

bool RegEventHandler::OnMouseMove(QVXView& view, const GEVPoint&, int modifiers) {
    SetCursor(view, PansWith(view, modifiers) ? 16 : 1);
    return false;
}
