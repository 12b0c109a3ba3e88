// Document and page nodes of the documents tree.
#include "toolui/go_node_doc.h"

#include <string>
#include <vector>

#include "base/any_info.h"
#include "base/file_path.h"
#include "fpsdk/calls.h"
#include "infra/dbg_client.h"
#include "infra/os_path.h"
#include "pdf/doc/pdf_tool.h"
#include "toolui/dlg_page_properties.h"
#include "toolui/doc_container.h"
#include "view/cached_bitmap.h"
#include "view/gev_device_context.h"
#include "view/gev_page_bitmap.h"
#include "view/qvx_popup_menu.h"
#include "view/qvx_properties.h"
#include "view/qvx_view.h"

namespace {

// Thumbnails are drawn this many pixels wide for the document's first page.
constexpr double kThumbPixels = 250.0;
// The light background a thumbnail is rendered on.
constexpr uint32_t kThumbBackground = 0xFCF2F7FF;

// Shows the document in a host view and goes to the page (0-based; -1 stays where it is).
int goNodeShowInHost(DocContainer* container, int index, int page, const char* function) {
    // A null container and an unknown document end the same way, with 0 and no host call made.
    PDDoc doc = container ? container->GetPDDoc(index) : nullptr;
    if (!doc)
        return 0;
    int result = 0;
    // The host calls below may raise. Inside this block an early exit has to go through E_RETURN,
    // because a plain return would leave the handler frame registered with the host.
    DURING
    AVDoc av = AVDocFromPDDoc(doc);
    if (!av) {
        // The view takes a reference of its own on the document.
        av = AVDocOpenFromPDDoc(doc, nullptr);
        if (!av) {
            DBG_TRACE(DBG::LEVEL_ERROR, function, "Cannot open AVDoc from PDDoc");
            E_RETURN(0);
        }
    }
    AVPageView pv = AVDocGetPageView(av);
    if (!pv)
        E_RETURN(0);
    AVWindowBringToFront(AVDocGetAVWindow(av));
    if (page >= 0)
        AVPageViewGoTo(pv, page);
    // Set only after the last call has gone through, so a raise anywhere above ends in the handler
    // with 0.
    result = 1;
    HANDLER
    result = 0;
    END_HANDLER
    return result;
}

// Commands are matched by the id of the same text key that BuildMenu gives to AddItem, so a key
// changed in one place has to change in the other.
int goNodeMenuId(const char* key) {
    return QVXProperties::Instance().GetId(key);
}

} // namespace

// --- GONodeDoc

bool GONodeDoc::StartPartDrag(GONode& node, GONodeContext& ctx, const GEVPoint& p, int flags) {
    // The starter is tested first, so a tree without one skips the hit test. The starter's own
    // answer is passed on, and on false the callers fall back to GONode::StartDrag.
    if (!ctx.dragStarter || !node.RowHit(ctx, p))
        return false;
    return ctx.dragStarter(node, ctx, p, flags);
}

// The container must not be null: the base name is read from it here and the document in
// CreatePageNodes. The icon comes first because the label's place is measured from its bounds.
GONodeDoc::GONodeDoc(GONodeContext& ctx, const GEVFont& style, DocContainer* container, int index,
                     PageNodes allPages)
    : container_(container) {
    kind_ = L"DocNode";
    properties_[L"Doc"] = index;
    icon_ = std::make_unique<GOBitmap>(ctx.dc, L"PDF.png", GEVPoint{0, 0});
    const GEVRect iconBounds = icon_->GetBounds();
    // Flag 2 centres the text vertically on the point, which is the icon's mid-height. An icon 0.4
    // wide and 0.4 high puts the label at x 0.45, y 0.2.
    SetLabel(ctx, container_->GetBaseName(index),
             {iconBounds.width + 0.05, iconBounds.height * 0.5}, style, 2);
    row_ = iconBounds;
    UnionRect(row_, label_->GetBounds());
    CreatePageNodes(ctx, index, allPages);
}

GONodeDoc::~GONodeDoc() = default;

// Works in two passes: the first measures every page, the second builds the nodes, since all
// thumbnails share a bitmap scale that is known only after measuring. The old nodes go first, so a
// document that cannot be reached leaves the node without pages.
void GONodeDoc::CreatePageNodes(GONodeContext& ctx, int index, PageNodes allPages) {
    const bool wasExpanded = expanded;
    // The scale lives only in the page nodes, so it is read before they are deleted. Without a
    // page node 0.15 applies: a page 8.5 inches wide becomes 1.275 units wide.
    double thumbScale = 0.15;
    if (auto* first = dynamic_cast<GONodePage*>(firstChild_))
        thumbScale = first->ThumbScale();
    // Remove unlinks the child and leaves the deletion to its caller. The unlinking moves
    // firstChild_ on, which ends the loop.
    while (firstChild_)
        delete firstChild_->Remove();
    if (allPages == PageNodes::AllPages)
        expanded = wasExpanded;
    PDDoc doc = container_->GetPDDoc(index);
    if (!doc)
        return;
    AnyInfo info;
    PDFTool tool(doc, FilePath(OSPath::getTempPath().toString().c_str()), &info, nullptr, nullptr,
                 FilePath());
    int count = 0;
    // A raise while counting gives 0 pages, and both passes below then do nothing.
    DURING
    count = PDDocGetNumPages(doc);
    HANDLER
    count = 0;
    END_HANDLER
    if (allPages == PageNodes::FirstPage && count > 1)
        count = 1;
    struct PageSize {
        double width, height;
        int rotation;
    };
    std::vector<PageSize> sizes;
    for (int i = 0; i < count; ++i) {
        double box[4] = {};
        // The thumbnail is the page a reader shows: a crop box past the media is cut to it.
        tool.getShownPageBox(i, "CropBox", box);
        int rotation = 0;
        DURING
        PDPage page = PDDocAcquirePage(doc, i);
        // Brings negative and oversized angles into 0 to 359, since the swap below and ThumbMatrix
        // compare with exact values: -90 becomes 270 and 450 becomes 90.
        rotation = ((PDPageGetRotate(page) % 360) + 360) % 360;
        PDPageRelease(page);
        HANDLER
        rotation = 0;
        END_HANDLER
        // Upright through the render matrix: a quarter turn shows the box's sides swapped.
        PageSize s{box[2] - box[0], box[3] - box[1], rotation};
        // A box of 612 by 792 points with a rotation of 90 is laid out as 792 by 612.
        if (rotation == 90 || rotation == 270)
            std::swap(s.width, s.height);
        sizes.push_back(s);
    }
    // The first page with a width fixes the pixels per point of every thumbnail (a first page
    // without one divides nothing).
    double bitmapScale = 0;
    // A first page 612 points wide gives 250 / 612, about 0.41 pixels per point, and a second page
    // of 1224 points is then 500 pixels wide. If no page has a width the scale stays 0, and
    // DrawContent draws no bitmaps.
    for (const PageSize& s : sizes)
        if (s.width > 0) {
            bitmapScale = kThumbPixels / s.width;
            break;
        }
    for (int i = 0; i < static_cast<int>(sizes.size()); ++i) {
        // "Ord" counts from 1 while the host's page numbers count from 0. No "PlacedOrd" is set,
        // so these nodes start without the label across the thumbnail.
        const std::map<std::wstring, int> props = {{L"Doc", index}, {L"Rec", 0}, {L"Ord", i + 1}};
        const std::wstring placed = L"-" + std::to_wstring(i + 1) + L"-";
        // Dividing points by 72 gives inches, the tree's unit: 612 points are 8.5. The new node
        // belongs to the tree and is deleted by the loop at the top of this method on the next
        // rebuild.
        auto* node = new GONodePage(ctx, container_,
                                    {0, 0, sizes[i].width / 72.0, sizes[i].height / 72.0}, placed,
                                    style_, props, bitmapScale, thumbScale, sizes[i].rotation);
        AddChild(ctx, node);
    }
}

int GONodeDoc::OpenInAcrobat() {
    return goNodeShowInHost(container_, Prop(L"Doc"), -1, "GONodeDoc::OpenInAcrobat");
}

bool GONodeDoc::StartDrag(GONodeContext& ctx, const GEVPoint& p, int flags, int argument) {
    return StartPartDrag(*this, ctx, p, flags) || GONode::StartDrag(ctx, p, flags, argument);
}

// With the menu switched off nothing is added. The item that opens the document is offered only
// while the container does not flag it as open.
void GONodeDoc::BuildMenu(QVXView&, int, QVXPopupMenu& m) {
    if (!menu)
        return;
    m.AddItem("IDS_DLG_REMOVE", "", "", QVXPopupMenu::kNormal, 0);
    if (!container_->GetOpenFlag(Prop(L"Doc")))
        m.AddItem("IDS_DLG_OPENINACROBAT", "", "", QVXPopupMenu::kNormal, 0);
}

// The answer is false even after the document was opened.
bool GONodeDoc::OnMenuCommand(QVXView&, int, int command) {
    if (command == goNodeMenuId("IDS_DLG_OPENINACROBAT"))
        OpenInAcrobat();
    return false;
}

void GONodeDoc::DrawContent(GONodeContext& ctx, const GEVRect& clip) {
    icon_->Draw(ctx.dc, clip);
}

// --- GONodePage

void GONodePage::ThumbMatrix(int rotation, double s, double m[6]) {
    // Device space has its y axis up; the page turns clockwise by its rotation.
    switch (rotation) {
    // With x' = m0 * x + m2 * y and y' = m1 * x + m3 * y, a scale of 1 sends (1, 0) to (0, -1) and
    // (0, 1) to (1, 0), which is a clockwise quarter turn while y points up.
    case 90:
        m[0] = 0, m[1] = -s, m[2] = s, m[3] = 0;
        break;
    case 180:
        m[0] = -s, m[1] = 0, m[2] = 0, m[3] = -s;
        break;
    case 270:
        m[0] = 0, m[1] = s, m[2] = -s, m[3] = 0;
        break;
    // Any angle other than the three turns is treated as upright, so callers pass a normalised
    // rotation.
    default:
        m[0] = s, m[1] = 0, m[2] = 0, m[3] = s;
        break;
    }
    // The matrix holds scale and turn only. A turned page can therefore reach into negative
    // coordinates.
    m[4] = m[5] = 0;
}

// The page size comes in unscaled inches, and page_ holds it times the thumbnail scale: 8.5 by 11
// at 0.15 gives 1.275 by 1.65. The properties must be stored before BuildVisuals, which reads
// "Ord" and "PlacedOrd" from them.
GONodePage::GONodePage(GONodeContext& ctx, DocContainer* container, const GEVRect& pageSize,
                       const std::wstring& placedText, const GEVFont& style,
                       const std::map<std::wstring, int>& properties, double bitmapScale,
                       double thumbScale, int rotation)
    : bitmapScale_(bitmapScale), thumbScale_(thumbScale), placedText_(placedText),
      labelStyle_(style), container_(container), rotation_(rotation) {
    kind_ = L"PageNode";
    properties_ = properties;
    page_ = {-0.25, 0, pageSize.width * thumbScale, pageSize.height * thumbScale};
    BuildVisuals(ctx);
}

GONodePage::~GONodePage() = default;

// Rebuilds what is derived from page_ and the properties, so it has to run again after either
// changes. The status icon is not included; ScaleBy renews that separately.
void GONodePage::BuildVisuals(GONodeContext& ctx) {
    frame_ = std::make_unique<GORect>(ctx.dc, GEVFillStyle{1, GEVColor{255, 255, 255, 255}},
                                      GEVLineStyle{0, 1, GEVColor{0, 0, 0, 255}}, page_, 0);
    // Flag 1 centres the number under the thumbnail, 0.05 below its lower edge.
    SetLabel(ctx, std::to_wstring(Prop(L"Ord")),
             {page_.x + page_.width * 0.5, page_.y + page_.height + 0.05}, labelStyle_, 1);
    if (Prop(L"PlacedOrd") > 0) {
        placed_ = std::make_unique<GOLabel>(ctx.dc, GEVPoint{0, 0}, 11, placedText_);
        placed_->SetColor(ctx.dc, GEVColor{0, 0, 255, 120});
        placed_->SetAlpha(ctx.dc, 120);
        placed_->SetMargin(ctx.dc, 0.5);
        // Measured after the margin is set, so that the margin's effect on the bounds counts. A
        // thumbnail 1.65 high at y 0 with a label 0.25 high gives a label y of 0.7.
        const double h = placed_->GetBounds().height;
        placed_->SetPosition(ctx.dc, page_.x + page_.width * 0.5,
                             page_.y + page_.height * 0.5 - h * 0.5);
    } else {
        placed_.reset();
    }
    // Hit tests use this rectangle, so it is renewed with each rebuild and covers both the
    // thumbnail and its number.
    row_ = frame_->GetBounds();
    UnionRect(row_, label_->GetBounds());
}

void GONodePage::SetStatus(GONodeContext& ctx, int status) {
    // Kept so that ScaleBy can create the same icon again at its new place.
    statusValue_ = status;
    if (status < 1) {
        status_.reset();
        statusRect_ = GEVRect();
        return;
    }
    const wchar_t* file = status == 1 ? L"16x16_status_ball_p_g.png"
                                      : L"16x16_status_cross_r_sym.png";
    status_ = std::make_unique<GOBitmap>(
        ctx.dc, file, GEVPoint{page_.x - 0.02, page_.y + page_.height * 0.25});
    statusRect_ = status_->GetBounds();
}

// Turns the 1-based "Ord" into a host page number: 3 opens page 2. A node without "Ord" passes -1,
// which leaves the view on its present page.
int GONodePage::OpenInAcrobat() {
    return goNodeShowInHost(container_, Prop(L"Doc"), Prop(L"Ord") - 1,
                            "GONodePage::OpenInAcrobat");
}

bool GONodePage::StartDrag(GONodeContext& ctx, const GEVPoint& p, int flags, int argument) {
    return GONodeDoc::StartPartDrag(*this, ctx, p, flags) ||
           GONode::StartDrag(ctx, p, flags, argument);
}

void GONodePage::BuildMenu(QVXView&, int, QVXPopupMenu& m) {
    m.AddItem("IDS_DLG_OPENINACROBAT", "", "", QVXPopupMenu::kNormal, 0);
    m.AddItem("IDS_MN_PROPERTIES", "", "", QVXPopupMenu::kNormal, 0);
}

// True is returned only after the properties dialog has been shown, however it was closed. Opening
// the page, an unknown command and a page that cannot be acquired all give false.
bool GONodePage::OnMenuCommand(QVXView& view, int, int command) {
    if (command == goNodeMenuId("IDS_DLG_OPENINACROBAT")) {
        OpenInAcrobat();
        return false;
    }
    if (command != goNodeMenuId("IDS_MN_PROPERTIES"))
        return false;
    const int ord = Prop(L"Ord");
    PDDoc doc = container_ ? container_->GetPDDoc(Prop(L"Doc")) : nullptr;
    if (!doc)
        return false;
    PDPage page = nullptr;
    int rotation = 0;
    DURING
    page = PDDocAcquirePage(doc, ord - 1);
    rotation = PDPageGetRotate(page);
    HANDLER
    page = nullptr;
    END_HANDLER
    if (!page)
        return false;
    // The rotation as the host reports it now; anything but a quarter turn counts as none.
    if (rotation != 90 && rotation != 180 && rotation != 270)
        rotation = 0;
    {
        // The enclosing block destroys the dialog before the page reference is released, so the
        // page stays acquired for the dialog's whole life.
        DlgPageProperties dialog(&view, doc, ord, 0, rotation, 1.0);
        dialog.ShowModal();
    }
    PDPageRelease(page);
    return true;
}

// page_ is relative to the node, and adding the node's position gives the place where Layout put
// it.
void GONodePage::GetThumbRect(GEVRect& out) const {
    out = page_;
    out.x += node_.e;
    out.y += node_.f;
}

// The bitmap scale stays as it is, so DrawContent looks up the same cache entry and stretches the
// bitmap instead of rendering another. The layout is not marked dirty here; that is left to the
// caller.
void GONodePage::ScaleBy(GONodeContext& ctx, double factor) {
    thumbScale_ *= factor;
    page_.width *= factor;
    page_.height *= factor;
    BuildVisuals(ctx);
    if (status_)
        SetStatus(ctx, statusValue_);
}

void GONodePage::DrawThumbBitmap(GEVDeviceContext& dc, GEVPageBitmap& bitmap, const GEVRect& rect) {
    const GEVMatrix saved = dc.get_Matrix();
    GEVMatrix flipped;
    // Maps y to 2 * rect.y + height - y, which swaps the edges and keeps the rectangle in place:
    // with y 1 and height 2, 1 becomes 3 and 3 becomes 1. It is combined with the current matrix
    // so that the node's own placement still applies.
    MultiplyMatrix(flipped, GEVMatrix{1, 0, 0, -1, 0, 2 * rect.y + rect.height}, saved);
    dc.set_Matrix(flipped);
    bitmap.bitmap().Draw(dc, rect, 255);
    dc.set_Matrix(saved);
}

void GONodePage::DrawSelectionFrame(GEVDeviceContext& dc, const GEVRect& rect) {
    dc.set_LineStyle({1, 3, GEVColor{79, 141, 203, 255}});
    const double x0 = rect.x, y0 = rect.y;
    const double x1 = rect.x + rect.width, y1 = rect.y + rect.height;
    dc.DrawLine({x0, y0}, {x1, y0});
    dc.DrawLine({x1, y0}, {x1, y1});
    dc.DrawLine({x1, y1}, {x0, y1});
    dc.DrawLine({x0, y1}, {x0, y0});
}

// Paints from back to front: shadow, white frame, thumbnail, selection frame, status icon, placed
// label. While the bitmap is not cached, the selection frame and status icon are left out as well.
void GONodePage::DrawContent(GONodeContext& ctx, const GEVRect& clip) {
    GEVDeviceContext& dc = ctx.dc;
    dc.DrawShadow(page_);
    frame_->Draw(dc, clip);
    PDDoc doc = container_ ? container_->GetPDDoc(Prop(L"Doc")) : nullptr;
    if (doc && bitmapScale_ > 0) {
        double m[6];
        // The turn is part of the matrix used for the cache lookup, so lookup and creation must
        // use the same one to meet the same entry.
        ThumbMatrix(rotation_, bitmapScale_, m);
        const BmpTransform t{m[0], m[1], m[2], m[3], m[4], m[5]};
        CachedBitmap* cache = CachedBitmap::Instance();
        CachedBmpEntry entry;
        if (cache->FindCachedBmp(entry, doc, Prop(L"Ord"), t) == 2 && entry.bitmap) {
            if (auto* bitmap = dynamic_cast<GEVPageBitmap*>(entry.bitmap))
                DrawThumbBitmap(dc, *bitmap, page_);
            if (selected)
                DrawSelectionFrame(dc, page_);
            if (status_)
                status_->Draw(dc, clip);
        } else if (cache->CreateCachedBmp(entry, t, doc, Prop(L"Ord"), kThumbBackground, this,
                                          CachedBitmap::BmpOwner::Cache)) {
            // Drawn at the next paint.
            dc.RepaintFlags() |= 2;
        }
    }
    // Drawn last and outside the bitmap branch, so it lies over the thumbnail and also shows while
    // there is none.
    if (placed_)
        placed_->Draw(dc, clip);
}
