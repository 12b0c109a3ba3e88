// Part and page nodes of the assembly preview.
#include "tools/document_assembly/da_preview_nodes.h"

#include <algorithm>
#include <cmath>

#include "tools/document_assembly/da_doc_part.h"
#include "tools/document_assembly/da_paper_table.h"
#include "toolui/go_node_doc.h"
#include "view/cached_bitmap.h"
#include "view/gev_device_context.h"
#include "view/gev_page_bitmap.h"
#include "view/qvx_popup_menu.h"
#include "view/qvx_properties.h"

namespace {

// The first page position of a part is rendered this many pixels wide.
constexpr double kDAPreviewThumbPixels = 250.0;
// Pages are rendered on white paper; the paper colour lies over them as an overlay.
constexpr uint32_t kDAPreviewBackground = 0xFFFFFFFF;
constexpr GEVColor kDARegisterFill{206, 180, 139, 255};
const GEVLineStyle kDANoOutline{0, 1, GEVColor{0, 0, 0, 255}};
const GEVFillStyle kDAWhiteFill{1, GEVColor{255, 255, 255, 255}};

// The page rectangle of a box in points turned by r degrees: its bounding box in inches.
GEVRect daTurnedPageRect(const double box[4], int r) {
    // Points become inches at 72 to the inch, so 612 x 792 gives 8.5 x 11, and at 90 or 270
    // degrees 11 x 8.5. Only these two exact values swap the sides. The result is made positive
    // for boxes whose corners come in reverse order.
    double w = (box[2] - box[0]) / 72.0;
    double h = (box[3] - box[1]) / 72.0;
    if (r == 90 || r == 270)
        std::swap(w, h);
    return {0, 0, std::fabs(w), std::fabs(h)};
}

// The three commands share one text and take consecutive ids from base: +90, 180, -90. The part
// menu and the page menu both use them, so the order here must match whatever evaluates the ids.
void daAddRotationItems(QVXPopupMenu& menu) {
    QVXProperties& texts = QVXProperties::Instance();
    const int base = texts.GetId("IDS_STAT_ROTA");
    const std::wstring label = texts.GetString("IDS_STAT_ROTA");
    menu.AddItem(base, label + L" +90\u00b0", L"", L"", QVXPopupMenu::kNormal, 0);
    menu.AddItem(base + 1, label + L" 180\u00b0", L"", L"", QVXPopupMenu::kNormal, 0);
    menu.AddItem(base + 2, label + L" -90\u00b0", L"", L"", QVXPopupMenu::kNormal, 0);
}

} // namespace

// --- GORegisterPg

GORegisterPg::GORegisterPg(const GEVRect& page, const GEVFillStyle& fill,
                           const GEVLineStyle& line)
    : fill_(fill), line_(line), page_(page) {
    name_ = L"RegisterPg";
    // The matrix moves the origin to the page corner, which lets Draw count from 0 to width and
    // height; bounds_ keeps the untranslated rectangle.
    matrix_.e = page.x;
    matrix_.f = page.y;
    bounds_ = page;
    selectable = true;
    visible = true;
}

// Draws five ticks 0.18 long at the right edge, at sixths of the height, closed on their left by a
// vertical line. With a height of 1.65 the ticks lie 0.275 apart.
void GORegisterPg::Draw(GEVDeviceContext& dc, const GEVRect&) {
    ApplyMatrix(dc);
    const double w = page_.width, h = page_.height;
    // The tab is drawn whatever the line style asks: solid, at least one pixel.
    GEVLineStyle line = line_;
    // buildDecorations passes a line of style 0, so the style is set here, on a copy that leaves
    // line_ unchanged.
    line.style = 1;
    dc.set_LineStyle(line);
    for (int k = 1; k <= 5; ++k)
        dc.DrawLine({w - 0.18, k * h / 6.0}, {w, k * h / 6.0});
    dc.DrawLine({w - 0.18, h / 6.0}, {w - 0.18, h});
    RestoreMatrix(dc);
}

// --- GONodeDocPart

std::wstring GONodeDocPart::FileNameOf(const std::wstring& path) {
    // The colon counts as a separator too, so "C:a.pdf" gives "a.pdf". A path without separators
    // comes back whole, one that ends in a separator gives an empty name.
    const size_t at = path.find_last_of(L"/:\\");
    return at == std::wstring::npos ? path : path.substr(at + 1);
}

// The order matters: the title needs the style and the bounds of the icon, and the expanded state
// is taken over from the part before the page nodes are built, because BuildPageNodes reads it.
// The node keeps using part_ afterwards, so the part has to stay alive as long as the node is in
// use.
GONodeDocPart::GONodeDocPart(GONodeContext& ctx, const GEVFont& style, DADocPart* part, int index,
                             Positions positions)
    : part_(part) {
    kind_ = L"DocNode";
    SetStyle(style);
    properties_[L"Doc"] = index;
    icon_ = std::make_unique<GOBitmap>(ctx.dc, L"PDF.png", GEVPoint{0, 0});
    buildTitle(ctx);
    if (selectable)
        selected = part_->Selected();
    if (part_->Expanded() != expanded)
        ToggleExpanded(ctx);
    BuildPageNodes(ctx, index, positions);
}

GONodeDocPart::~GONodeDocPart() = default;

void GONodeDocPart::buildTitle(GONodeContext& ctx) {
    const GEVRect iconBounds = icon_->GetBounds();
    row_ = iconBounds;
    // A part without a path shows the icon alone; row_ is then just the icon's bounds.
    if (part_->Path().empty()) {
        label_.reset();
        arrow_.reset();
        return;
    }
    // The count leaves out inserted pages: a file of 12 pages reads "report.pdf   #12".
    const std::wstring text = FileNameOf(part_->Path().wide()) + L"   #" +
                              std::to_wstring(part_->GetPageCount(DADocPart::Inserts::Without));
    SetLabel(ctx, text, {iconBounds.width + 0.05, iconBounds.height * 0.5}, style_, 2);
    const GEVRect labelBounds = label_->GetBounds();
    arrowPrev_ = part_->Inverse();
    arrow_ = std::make_unique<GOBitmap>(
        ctx.dc, arrowPrev_ ? L"Prev.png" : L"Next.png",
        GEVPoint{(labelBounds.x + labelBounds.width) * 0.5 + 0.05, 0.01});
    UnionRect(row_, labelBounds);
}

// Replaces all child nodes by new ones, either for every position of the part or for the reduced
// set that starts from a single page. Pointers to the old page nodes are invalid afterwards.
void GONodeDocPart::BuildPageNodes(GONodeContext& ctx, int index, Positions positions) {
    const bool expandAll = positions == Positions::Every;
    // The wrap limit lives in the page nodes, so it is read from the first one before they are
    // deleted. Without one, 0.1 is narrower than any normal page and each page wraps to its own
    // row until a real limit is set.
    double wrap = 0.1;
    if (auto* first = dynamic_cast<GONodePagePart*>(firstChild_))
        wrap = first->WrapLimit();
    // Saved before the children go and put back only for Positions::Every; otherwise the state
    // that the removal leaves stays in force.
    const bool wasExpanded = expanded;
    // Remove has to unlink the node and move firstChild_ on before the delete, as the loop ends
    // only when firstChild_ is null.
    while (firstChild_)
        delete firstChild_->Remove();
    if (expandAll)
        expanded = wasExpanded;
    const int n = expandAll ? part_->GetPageCount(DADocPart::Inserts::Without) : 1;
    // Position -1 stands for the separator sheet. With a separator, 3 pages and 2 inserts,
    // Positions::Every runs e from -1 to 4.
    const int begin = part_->SeparatorKind() != DADocPart::kNoSeparator ? -1 : 0;
    const int end = n + part_->InsertCount();
    double renderScale = 0;
    for (int e = begin; e < end; ++e) {
        // US Letter in points, which remains if GetPageBox leaves the box untouched.
        double box[4] = {0, 0, 612, 792};
        part_->GetPageBox(e, box, 1);
        const int r = part_->GetRotation(e);
        const GEVRect page = daTurnedPageRect(box, r);
        // One render scale per build, so every thumbnail of the part shares it.
        if (e == begin) {
            // The unturned width counts: 612 points give 250 / 612, about 0.41. A width of zero or
            // less gives scale 0, and DrawContent then renders no bitmap.
            const double w = box[2] - box[0];
            renderScale = w > 0 ? kDAPreviewThumbPixels / w : 0;
        }
        // Ord is the position plus one, so the separator has 0 and the first page 1. The page
        // nodes subtract the one again before they ask the part.
        const std::map<std::wstring, int> props = {{L"Doc", index}, {L"Ord", e + 1}};
        const std::wstring label =
            e < 0 ? std::wstring() : std::to_wstring(e + 1) + L"/" + std::to_wstring(n);
        auto* node = new GONodePagePart(ctx, part_, page, label, style_, props, renderScale,
                                        GONodePagePart::PreviewScale());
        node->SetWrapLimit(wrap);
        // Source pages (0 and up) and blank pages can be selected; the separator and kinds below
        // kBlank cannot.
        const int kind = part_->GetSourcePage(e);
        node->selectable = e >= 0 && kind >= DADocPart::kBlank;
        AddChild(ctx, node);
    }
    if (knob_)
        knob_->SetExpanded(expanded);
    ctx.layoutDirty = true;
}

void GONodeDocPart::UpdatePaperColours(GONodeContext& ctx) {
    for (GONode* c = firstChild_; c; c = c->NextSibling())
        if (auto* page = dynamic_cast<GONodePagePart*>(c))
            page->UpdatePaperColour(ctx);
}

// The numbers include the part's first output page, so they go stale when the pages ahead of the
// part change in number, even if the part itself did not.
void GONodeDocPart::UpdatePageNumbers(GONodeContext& ctx) {
    for (GONode* c = firstChild_; c; c = c->NextSibling())
        if (auto* page = dynamic_cast<GONodePagePart*>(c))
            page->UpdateNumberLabel(ctx);
}

// Only a press on the title row drags the part; any other press goes to the base class, the only
// place where argument is used.
bool GONodeDocPart::StartDrag(GONodeContext& ctx, const GEVPoint& p, int flags, int argument) {
    if (!rowContains(ctx, p))
        return GONode::StartDrag(ctx, p, flags, argument);
    // The drag runs through the preview's own starter; without one the press stays a click.
    GONodeDoc::StartPartDrag(*this, ctx, p, flags);
    return true;
}

void GONodeDocPart::BuildMenu(QVXView&, int, QVXPopupMenu& menu) {
    menu.AddItem("IDS_DLG_RESET", "", "", QVXPopupMenu::kNormal, 0);
    menu.AddItem("IDS_DLG_INVERT_DOC", "", "", QVXPopupMenu::kNormal, 0);
    daAddRotationItems(menu);
}

void GONodeDocPart::DrawContent(GONodeContext& ctx, const GEVRect& clip) {
    if (icon_)
        icon_->Draw(ctx.dc, clip);
    if (arrow_)
        arrow_->Draw(ctx.dc, clip);
}

// --- GONodePagePart

double& GONodePagePart::PreviewScale() {
    // One value shared by all parts. It is returned by reference so that callers can change it;
    // nodes already built keep their own copy until SetScale.
    static double scale = 0.15;
    return scale;
}

double& GONodePagePart::RowHeight() {
    // Carries the height of the current row from one node's Layout to the next. It has to be 0
    // when a layout pass begins, or the first row inherits an old height.
    static double height = 0;
    return height;
}

// The properties must be in place before buildDecorations, which reads Ord to decide what the page
// shows.
GONodePagePart::GONodePagePart(GONodeContext& ctx, DADocPart* part, const GEVRect& pageSize,
                               const std::wstring& label, const GEVFont& style,
                               const std::map<std::wstring, int>& properties, double renderScale,
                               double previewScale)
    : renderScale_(renderScale), previewScale_(previewScale), labelText_(label),
      base_(pageSize), part_(part) {
    kind_ = L"PageNodePart";
    SetStyle(style);
    properties_ = properties;
    buildDecorations(ctx);
}

GONodePagePart::~GONodePagePart() = default;

// Zero or more is the zero-based page in the source document; negative values are the special
// kinds such as kBlank.
int GONodePagePart::PageKind() const {
    return part_->GetSourcePage(Prop(L"Ord") - 1);
}

// With 3 pages, Ord 1 to 3 have a number; the separator (0) and inserts from 4 on have none.
bool GONodePagePart::hasNumber() const {
    const int ord = Prop(L"Ord");
    return ord > 0 && ord <= part_->GetPageCount(DADocPart::Inserts::Without);
}

// Returns false and leaves out untouched when there is no paper table or the paper is pure white.
// A channel of 0.5 becomes 128; alpha 125 keeps the page visible through the tint.
bool GONodePagePart::PaperOverlayColour(GEVColor& out) const {
    DAPaperTable* table = part_->Papers();
    if (!table)
        return false;
    double rgb[3] = {1, 1, 1};
    table->GetColour(part_->GetPaper(Prop(L"Ord") - 1), rgb);
    if (rgb[0] == 1.0 && rgb[1] == 1.0 && rgb[2] == 1.0)
        return false;
    auto channel = [](double v) {
        return static_cast<uint8_t>(std::clamp(v, 0.0, 1.0) * 255.0 + 0.5);
    };
    out = GEVColor{channel(rgb[0]), channel(rgb[1]), channel(rgb[2]), 125};
    return true;
}

void GONodePagePart::buildDecorations(GONodeContext& ctx) {
    page_ = {-0.25, 0, base_.width * previewScale_, base_.height * previewScale_};
    paper_ = std::make_unique<GORect>(ctx.dc, kDAWhiteFill, kDANoOutline, page_, 0);
    overlay_.reset();
    register_.reset();
    GEVColor overlay;
    const bool tinted = PaperOverlayColour(overlay);
    const int ord = Prop(L"Ord");
    if (!hasNumber()) {
        // A register sheet shows its own fill instead of a paper tint, which is why
        // UpdatePaperColour returns early for it.
        if (ord == 0 && part_->SeparatorKind() == DADocPart::kRegisterSheet) {
            const GEVFillStyle fill{1, kDARegisterFill};
            paper_->SetFillStyle(fill);
            register_ = std::make_unique<GORegisterPg>(page_, fill, kDANoOutline);
        } else if (tinted) {
            overlay_ = std::make_unique<GORect>(ctx.dc, GEVFillStyle{1, overlay}, kDANoOutline,
                                                page_, 0);
        }
        label_.reset();
        number_.reset();
        row_ = paper_->GetBounds();
        return;
    }
    if (tinted)
        overlay_ =
            std::make_unique<GORect>(ctx.dc, GEVFillStyle{1, overlay}, kDANoOutline, page_, 0);
    SetLabel(ctx, labelText_, {page_.x + page_.width * 0.5, page_.y + page_.height + 0.05},
             style_, 1);
    createNumberLabel(ctx);
    // Layout wraps by row_, so a caption wider than the thumbnail widens the page's place in the
    // row.
    row_ = label_->GetBounds();
    UnionRect(row_, paper_->GetBounds());
}

// With FirstOutputPage() at 12, the page with Ord 3 shows 15.
std::wstring GONodePagePart::numberText() const {
    return std::to_wstring(Prop(L"Ord") + part_->FirstOutputPage());
}

void GONodePagePart::createNumberLabel(GONodeContext& ctx) {
    number_.reset();
    if (!hasNumber())
        return;
    number_ = std::make_unique<GOLabel>(ctx.dc, GEVPoint{0, 0}, 20, numberText());
    number_->SetMargin(ctx.dc, 0.5);
    setNumberLabelColour(ctx);
    // The height is known only once the label has its text and margin, so it is created at the
    // origin and moved to the middle of the page afterwards.
    const double h = number_->GetBounds().height;
    number_->SetPosition(ctx.dc, page_.x + page_.width * 0.5,
                         page_.y + page_.height * 0.5 - h * 0.5);
}

// Blank pages are red, backs blue, fillers green and source pages black. number_ must exist.
void GONodePagePart::setNumberLabelColour(GONodeContext& ctx) {
    switch (PageKind()) {
    case DADocPart::kBlank:
        numberColour_ = {255, 0, 0, 120};
        break;
    case DADocPart::kBack:
        numberColour_ = {0, 0, 255, 120};
        break;
    case DADocPart::kFiller:
        numberColour_ = {0, 255, 0, 120};
        break;
    default:
        numberColour_ = {0, 0, 0, 120};
        break;
    }
    number_->SetColor(ctx.dc, numberColour_);
    number_->SetAlpha(ctx.dc, 120);
}

// Keeps the label where the text length is unchanged, as from 12 to 15, and builds a new one from
// 9 to 10. The colour is set anew even for equal text, since the kind of page may have changed. A
// missing label is not created here.
void GONodePagePart::UpdateNumberLabel(GONodeContext& ctx) {
    if (!hasNumber() || !number_) {
        number_.reset();
        return;
    }
    const std::wstring text = numberText();
    if (text.size() == number_->Text().size()) {
        if (text != number_->Text())
            number_->SetText(ctx.dc, text);
        setNumberLabelColour(ctx);
    } else {
        // Another width: the label is centred afresh.
        createNumberLabel(ctx);
    }
}

void GONodePagePart::UpdatePaperColour(GONodeContext& ctx) {
    if (register_)
        return;
    GEVColor colour;
    if (PaperOverlayColour(colour)) {
        if (overlay_)
            overlay_->SetFillStyle({1, colour});
        else
            overlay_ =
                std::make_unique<GORect>(ctx.dc, GEVFillStyle{1, colour}, kDANoOutline, page_, 0);
    } else {
        overlay_.reset();
    }
}

// page_ is relative to the node; the result includes the offset from Layout and is current only
// after it has run.
GEVRect GONodePagePart::GetPageRect() const {
    GEVRect r = page_;
    r.x += node_.e;
    r.y += node_.f;
    return r;
}

// Only the size on screen changes. renderScale_ stays, so the bitmap in the cache still matches
// and is fitted into the new page_.
void GONodePagePart::SetScale(GONodeContext& ctx, double scale) {
    if (scale <= 0 || scale == previewScale_)
        return;
    previewScale_ = scale;
    buildDecorations(ctx);
    ctx.layoutDirty = true;
}

// Places pages left to right and wraps like text. With a limit of 4 and rows 1.275 wide, pages
// start at 0.6 and 2.125; the third would reach 4.925 and opens the next row at 0.6.
void GONodePagePart::Layout(GEVPoint& position) {
    node_ = GEVMatrix();
    node_.e = position.x;
    node_.f = position.y;
    double& rowHeight = RowHeight();
    // The last position, inserts included, ends the row even if there is room, so that what
    // follows the part starts below it at the left edge.
    const bool last = Prop(L"Ord") == part_->GetPageCount(DADocPart::Inserts::With);
    const bool overflow = wrap_ < row_.width + position.x;
    if (!overflow && !last) {
        position.x += row_.width + 0.25;
        rowHeight = std::max(rowHeight, row_.height);
    } else {
        position.x = 0.6;
        // The maximum is needed because this page has not yet been counted in rowHeight.
        position.y += std::max(row_.height, rowHeight) + 0.1;
        if (overflow) {
            // The page opens the next row.
            node_.e = 0.6;
            node_.f = position.y;
            if (!last) {
                position.x = 0.6 + row_.width + 0.25;
            } else {
                position.x = 0.6;
                position.y += rowHeight + 0.1;
                rowHeight = 0;
            }
        } else {
            rowHeight = 0;
        }
    }
    if (expanded && firstChild_) {
        position.x += kIndent;
        firstChild_->Layout(position);
        position.x -= kIndent;
    }
    // Each node lays out its next sibling, so position and the shared row height pass on in
    // sibling order and the call depth grows with the number of pages.
    if (next_)
        next_->Layout(position);
}

// The kind of page decides the items. Source page 0 gets select, remove, rotation and paper but no
// split, which needs a source index above 0; a blank page gets no select either. The empty page
// item depends on the position alone.
void GONodePagePart::BuildMenu(QVXView&, int, QVXPopupMenu& menu) {
    const int position = Prop(L"Ord") - 1;
    const int k = part_->GetSourcePage(position);
    const bool backOrFiller = k == DADocPart::kBack || k == DADocPart::kFiller;
    if (k >= 0)
        menu.AddItem("IDS_M_Select", "", "", QVXPopupMenu::kNormal, 0);
    if (!backOrFiller)
        menu.AddItem("IDS_DLG_REMOVE", "", "", QVXPopupMenu::kNormal, 0);
    if (k > 0)
        menu.AddItem("IDS_STAT_SPLIT", "", "", QVXPopupMenu::kNormal, 0);
    if (k >= DADocPart::kBlank)
        daAddRotationItems(menu);
    if (!backOrFiller)
        menu.AddItem("IDS_STAT_PAPER", "", "", QVXPopupMenu::kSubMenu, 0);
    if (part_->IsLastSourcePosition(position))
        menu.AddItem("IDS_GeoEmptyPageAfter", "", "", QVXPopupMenu::kNormal, 0);
}

// The matrix is part of the cache lookup: a new rotation leads to a new render, a new preview
// scale does not.
void GONodePagePart::BitmapMatrix(double m[6]) {
    GONodePage::ThumbMatrix(part_->GetRotation(Prop(L"Ord") - 1), renderScale_, m);
}

void GONodePagePart::drawSelectionFrame(GEVDeviceContext& dc) {
    if (selected)
        GONodePage::DrawSelectionFrame(dc, page_);
}

// Paints from the bottom up: paper, page bitmap, selection frame, tint, number. Pages of negative
// kind have no source to render and show paper only.
void GONodePagePart::DrawContent(GONodeContext& ctx, const GEVRect& clip) {
    GEVDeviceContext& dc = ctx.dc;
    const int kind = PageKind();
    if (kind < 0) {
        if (paper_)
            paper_->Draw(dc, clip);
        if (register_)
            register_->Draw(dc, clip);
        if (kind == DADocPart::kBlank)
            drawSelectionFrame(dc);
    } else if (PDDoc doc = part_->Doc(); doc && renderScale_ > 0) {
        // The render's white counts as transparent where the bitmap is drawn: the paper lies
        // under it.
        if (paper_)
            paper_->Draw(dc, clip);
        double m[6];
        BitmapMatrix(m);
        const BmpTransform t{m[0], m[1], m[2], m[3], m[4], m[5]};
        CachedBitmap* cache = CachedBitmap::Instance();
        CachedBmpEntry entry;
        // The cache counts pages from 1, the part from 0. Until the bitmap is ready, this paint
        // shows the paper, tint and number without page content or selection frame.
        if (cache->FindCachedBmp(entry, doc, kind + 1, t) == 2 && entry.bitmap) {
            if (auto* bitmap = dynamic_cast<GEVPageBitmap*>(entry.bitmap))
                GONodePage::DrawThumbBitmap(dc, *bitmap, page_);
            drawSelectionFrame(dc);
        } else if (cache->CreateCachedBmp(entry, t, doc, kind + 1, kDAPreviewBackground, this,
                                          CachedBitmap::BmpOwner::Cache)) {
            // Drawn at the next paint.
            dc.RepaintFlags() |= 2;
        }
    }
    // The tint is translucent and must follow the bitmap to colour the whole page; the number
    // comes last so that the tint does not cover it.
    if (overlay_)
        overlay_->Draw(dc, clip);
    if (number_)
        number_->Draw(dc, clip);
}
