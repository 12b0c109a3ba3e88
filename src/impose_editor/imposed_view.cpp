// The sheet view: surfaces, cut blocks, placed pages and marks as graphic objects.
#include "impose_editor/imposed_view.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "impose_editor/go_delegates.h"
#include "infra/dbg_client.h"
#include "view/gev_device_context.h"
#include "view/gev_spread_rect.h"
#include "view/qvx_popup_menu.h"
#include "view/tape_measure.h"

namespace {

constexpr double kGap = 0.5;    // inches between and around the surfaces
constexpr double kPerInch = 72; // PDF points per view inch

const GEVColor kSheetGround{255, 255, 255, 255};
const GEVColor kPageFill{225, 235, 250, 255};
const GEVColor kPageLine{0, 80, 160, 255};
const GEVColor kMarkLine{200, 0, 0, 255};
constexpr double kSolidElement = 0.25; // inches: wider and taller mark elements are outlined
const GEVColor kCutBlockLine{0, 150, 0, 255};
const GEVColor kSelection{255, 140, 0, 255};

bool hasArea(const double r[4]) {
    return r[2] > r[0] && r[3] > r[1];
}

// The box a placed object covers on its surface: its clip box, else its rectangle (both in
// surface space; the view's own run may leave their corners swapped).
bool placedBox(const PlacedObjectRec& o, double out[4]) {
    for (const double* r : {o.clipRect, o.rect}) {
        out[0] = std::min(r[0], r[2]);
        out[1] = std::min(r[1], r[3]);
        out[2] = std::max(r[0], r[2]);
        out[3] = std::max(r[1], r[3]);
        // All -1: not given.
        if (hasArea(out) && !(r[0] == -1 && r[1] == -1 && r[2] == -1 && r[3] == -1))
            return true;
    }
    return false;
}

// The frame a surface is drawn in. The view's own run turns and shifts the backs' boxes and
// objects apart (both sides: the back's objects lie in the front's frame as seen from behind;
// the back alone: its box lies one width left of its objects), so the frame is the first of
// the surface's box, the front's box and the surface's box moved by its width either way that
// holds all the surface's objects, else the one that holds most of them. The medium goes
// with the frame: moved as the surface's box is, or the front's with the front's box.
void surfaceFrame(const ImpoSurfaceRec& surface, const ImpoSheetRec& sheet, double out[4],
                  double medium[4]) {
    const double* own = hasArea(surface.surfaceRect) ? surface.surfaceRect : surface.mediaBox;
    const double* front =
        hasArea(sheet.Front.surfaceRect) ? sheet.Front.surfaceRect : sheet.Front.mediaBox;
    double objects[4] = {0, 0, 0, 0};
    bool any = false;
    for (const PlacedObjectRec& o : surface.vPlacedObjects) {
        double b[4];
        if (!o.active || !placedBox(o, b))
            continue;
        if (!any) {
            std::copy(b, b + 4, objects);
            any = true;
            continue;
        }
        objects[0] = std::min(objects[0], b[0]);
        objects[1] = std::min(objects[1], b[1]);
        objects[2] = std::max(objects[2], b[2]);
        objects[3] = std::max(objects[3], b[3]);
    }
    const double w = own[2] - own[0];
    const double candidates[4][4] = {{own[0], own[1], own[2], own[3]},
                                     {front[0], front[1], front[2], front[3]},
                                     {own[0] + w, own[1], own[2] + w, own[3]},
                                     {own[0] - w, own[1], own[2] - w, own[3]}};
    const double shifts[4] = {0, 0, w, -w};
    auto takeMedium = [&](int i) {
        const double* m = i == 1 ? sheet.Front.mediaBox : surface.mediaBox;
        if (!hasArea(m)) {
            std::fill(medium, medium + 4, 0.0);
            return;
        }
        const double dx = shifts[i];
        const double moved[4] = {m[0] + dx, m[1], m[2] + dx, m[3]};
        std::copy(moved, moved + 4, medium);
    };
    std::copy(own, own + 4, out);
    takeMedium(0);
    if (!any)
        return;
    double best = -1;
    for (int i = 0; i < 4; ++i) {
        const double* c = candidates[i];
        if (!hasArea(c))
            continue;
        const double ox = std::max(0.0, std::min(c[2], objects[2]) - std::max(c[0], objects[0]));
        const double oy = std::max(0.0, std::min(c[3], objects[3]) - std::max(c[1], objects[1]));
        const double held = ox * oy;
        const bool all = c[0] <= objects[0] + 1 && objects[2] <= c[2] + 1 &&
                         c[1] <= objects[1] + 1 && objects[3] <= c[3] + 1;
        if (all) {
            std::copy(c, c + 4, out);
            takeMedium(i);
            return;
        }
        if (held > best) {
            best = held;
            std::copy(c, c + 4, out);
            takeMedium(i);
        }
    }
}

std::wstring selectionId(const GOPlacedObject& o, int surface) {
    return L"Surface:" + std::to_wstring(surface) + L":" +
           std::to_wstring(o.Placed().objectNumber) + L":" + std::to_wstring(o.Placed().ord);
}

} // namespace

GOImpoSurface::GOImpoSurface(const ImpoSurfaceRec& surface, const double box[4],
                             const double medium[4], const GEVPoint& origin, int index, int sheet,
                             int side)
    : surface_(surface), box_{box[0], box[1], box[2], box[3]},
      medium_{box[0], box[1], box[2], box[3]} {
    SetName(L"Surface");
    properties_[L"Surface"] = index;
    properties_[L"Sheet"] = sheet;
    properties_[L"Side"] = side;
    if (hasArea(medium))
        std::copy(medium, medium + 4, medium_);
    // The surface takes the room of the sheet and of its objects together, so that neither
    // an object beside the sheet nor the sheet's margin is cut.
    const double all[4] = {std::min(box_[0], medium_[0]), std::min(box_[1], medium_[1]),
                           std::max(box_[2], medium_[2]), std::max(box_[3], medium_[3])};
    origin_ = {origin.x + (box_[0] - all[0]) / kPerInch, origin.y + (box_[1] - all[1]) / kPerInch};
    SetBounds({origin.x, origin.y, (all[2] - all[0]) / kPerInch, (all[3] - all[1]) / kPerInch});
}

GEVPoint GOImpoSurface::ToSurface(const GEVPoint& v) const {
    const double* b = box_;
    return {v.x - origin_.x, (b[3] - b[1]) / kPerInch - (v.y - origin_.y)};
}

GEVRect GOImpoSurface::ToView(const double r[4]) const {
    const double* b = box_;
    // The view's own run lays the sheets out with y growing downward, as the view does.
    return {origin_.x + (r[0] - b[0]) / kPerInch, origin_.y + (r[1] - b[1]) / kPerInch,
            (r[2] - r[0]) / kPerInch, (r[3] - r[1]) / kPerInch};
}

void GOImpoSurface::Draw(GEVDeviceContext& dc, const GEVRect&) {
    // The press sheet the user prints on.
    dc.set_FillStyle({1, kSheetGround});
    dc.set_LineStyle({1, 1, GEV::kBlack});
    dc.DrawRect(ToView(medium_));
    // The written sheet's page box where it is not the press sheet.
    constexpr double kSame = 0.01; // points
    bool same = true;
    for (int i = 0; i < 4; ++i)
        same = same && std::abs(box_[i] - medium_[i]) < kSame;
    if (!same) {
        dc.set_FillStyle(GEV::kFillNone);
        dc.set_LineStyle({2, 1, GEV::kDarkGrey});
        dc.DrawRect(ToView(box_));
    }
    dc.set_FillStyle(GEV::kFillNone);
    dc.set_LineStyle({3, 1, kCutBlockLine});
    for (const ImpoRect& block : surface_.vCutBlocks)
        if (block[2] > block[0] && block[3] > block[1])
            dc.DrawRect(ToView(block.data()));
}

GOPlacedObject::GOPlacedObject(const PlacedObjectRec& placed, const GEVRect& bounds, int surface)
    : placed_(placed) {
    SetName(IsMark() ? L"Mark" : L"PlacedPage");
    if (!IsMark()) {
        properties_[L"PlacedOrd"] = placed.ord + 1;
        selectable = true;
    }
    properties_[L"Surface"] = surface;
    SetBounds(bounds);
}

void GOPlacedObject::Draw(GEVDeviceContext& dc, const GEVRect&) {
    const GEVRect b = GetBounds();
    if (IsMark()) {
        if (elements_.empty()) {
            dc.set_FillStyle(GEV::kFillNone);
            dc.set_LineStyle({1, 1, kMarkLine});
            dc.DrawRect(b);
            return;
        }
        // Hairlines have no width: at least a pixel stays visible.
        const double px = 1.0 / std::max(dc.get_Zoom() * 72.0, 1e-6);
        for (GEVRect e : elements_) {
            e.width = std::max(e.width, px);
            e.height = std::max(e.height, px);
            // An element's box is what it paints when it is narrow (text, lines, patches);
            // a wide box in both directions is mostly a frame drawn around pages, which a
            // filled box would hide: it is drawn as its outline.
            if (e.width > kSolidElement && e.height > kSolidElement) {
                dc.set_FillStyle(GEV::kFillNone);
                dc.set_LineStyle({1, 1, kMarkLine});
            } else {
                dc.set_FillStyle({1, kMarkLine});
                dc.set_LineStyle(GEV::kLineNone);
            }
            dc.DrawRect(e);
        }
        return;
    }
    GEVColor fill = kPageFill;
    fill.alpha = uint8_t(255 - std::clamp(transparency_, 0, 255));
    dc.set_FillStyle({1, fill});
    dc.set_LineStyle({1, 1, kPageLine});
    dc.DrawRect(b);
    GEVFont font = GEV::kDefaultFont;
    font.size = std::clamp(std::min(b.width, b.height) * 72 * 0.25, 6.0, 72.0);
    font.color = kPageLine;
    dc.set_Font(font);
    double w = 0, h = 0, extra = 0;
    const std::wstring label = std::to_wstring(placed_.ord + 1);
    dc.MeasureText(label, w, h, extra);
    dc.DrawText({b.x + (b.width - w) / 2, b.y + (b.height - h) / 2}, label);
}

void GOPlacedObject::DrawSelection(GEVDeviceContext& dc) {
    GEVColor fill = kSelection;
    fill.alpha = 70;
    dc.set_FillStyle({1, fill});
    dc.set_LineStyle({1, 3, kSelection});
    dc.DrawRect(GetBounds());
}

ImposedView::ImposedView(wxWindow* parent, GEVNotify* owner)
    : QVXView(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
              wxVSCROLL | wxHSCROLL | wxNO_BORDER),
      owner_(owner), zoom_(std::make_unique<GEVZoomRect>()),
      tape_(std::make_unique<TapeMeasure>()) {
    DBG_TRACE_SCOPE("ImposedView::ImposedView");
    SetName("sheetview");
    get_DC().SetBackground(GEVColor{128, 128, 128, 255});
    Bind(wxEVT_SIZE, &ImposedView::OnViewSize, this);
}

void ImposedView::ZoomToFit() {
    const wxSize client = GetClientSize();
    fitPending_ = client.x < 20 || client.y < 20;
    if (!fitPending_)
        ZoomTo(4);
}

void ImposedView::OnViewSize(wxSizeEvent& event) {
    event.Skip();
    // The fit asked for before the view had a size runs once the view's own size handling
    // is through.
    if (fitPending_)
        CallAfter([this] {
            if (fitPending_)
                ZoomToFit();
        });
}

ImposedView::~ImposedView() {
    DBG_TRACE_SCOPE("ImposedView::~ImposedView");
    Clear();
}

void ImposedView::SetResult(const ImpoOutputRec& result) {
    DBG_TRACE_SCOPE("ImposedView::SetResult");
    Clear();
    surfaces_.clear();
    result_ = result;
    Rebuild();
}

void ImposedView::Rebuild() {
    GEVPoint at{kGap, kGap};
    double tallest = 0;
    int sheet = 0;
    for (const ImpoSignatureRec& sig : result_.PrintLayout.vSignatures)
        for (const ImpoSheetRec& s : sig.vSheets) {
            ++sheet;
            // A run that shows one side (display kind 1 front, 2 back) still carries both;
            // the back alone is moved into its own box.
            const bool front = result_.displayKind != 2;
            const bool back = (result_.sidesCode & 2) && result_.displayKind != 1;
            const ImpoSurfaceRec* sides[2] = {front ? &s.Front : nullptr, back ? &s.Back : nullptr};
            for (int side = 0; side < 2; ++side) {
                if (!sides[side])
                    continue;
                double frame[4], medium[4];
                surfaceFrame(*sides[side], s, frame, medium);
                const double* box = frame;
                if (!hasArea(box))
                    continue;
                const int index = static_cast<int>(surfaces_.size());
                auto* surface =
                    new GOImpoSurface(*sides[side], box, medium, at, index, sheet, side + 1);
                AddGraficObject(surface, GEVGoList::Stacking::OnTop);
                surfaces_.push_back(surface);
                for (const PlacedObjectRec& o : sides[side]->vPlacedObjects) {
                    double box[4];
                    if (!o.active || !placedBox(o, box))
                        continue;
                    auto* placed = new GOPlacedObject(o, surface->ToView(box), index);
                    placed->SetTransparency(transparency_);
                    if (placed->IsMark() && markDelegate_) {
                        std::vector<GEVRect> elements;
                        for (const std::array<double, 4>& e : markDelegate_->MarkElements(o))
                            elements.push_back(surface->ToView(e.data()));
                        placed->SetElements(std::move(elements));
                    }
                    AddGraficObject(placed, GEVGoList::Stacking::OnTop);
                }
                const GEVRect b = surface->GetBounds();
                at.x += b.width + kGap;
                tallest = std::max(tallest, b.height);
            }
        }
    SetExtent({0, 0, std::max(at.x, 1.0), tallest + 2 * kGap}, MinSize::Kept);
    // A rebuilt view has nothing selected; the status line says so too.
    info_.clear();
    if (owner_)
        owner_->Event(L"SetStatusText", info_, 0);
    Redraw(GEVRect());
}

int ImposedView::GetSurfaceCount() const {
    return static_cast<int>(surfaces_.size());
}

void ImposedView::GetSelection(std::vector<std::wstring>& out) const {
    for (GEVGraficObject* o : Objects())
        if (auto* placed = dynamic_cast<GOPlacedObject*>(o); placed && placed->selected)
            out.push_back(selectionId(*placed, placed->Properties()[L"Surface"]));
}

void ImposedView::RestoreSelection(const std::vector<std::wstring>& ids) {
    for (GEVGraficObject* o : Objects())
        if (auto* placed = dynamic_cast<GOPlacedObject*>(o))
            if (std::find(ids.begin(), ids.end(),
                          selectionId(*placed, placed->Properties()[L"Surface"])) != ids.end())
                placed->Select(get_DC());
    ReportSelection();
    Redraw(GEVRect());
}

bool ImposedView::SelectPlacedPage(int page) {
    DBG_TRACE_SCOPE("ImposedView::SelectPlacedPage");
    DeselectAll(get_DC());
    GEVGraficObject* found = FindObject(L"PlacedPage", L"PlacedOrd", page + 1);
    if (found) {
        found->Select(get_DC());
        GEVRect visible, overlap;
        get_VisibleRect(visible);
        const GEVRect b = found->GetBounds();
        if (!IntersectRect(overlap, b, visible))
            ScrollTo({b.x + b.width / 2, b.y + b.height / 2}, QVXView::ScrollPoint::AtCentre);
    }
    ReportSelection();
    Redraw(GEVRect());
    return found != nullptr;
}

const GOPlacedObject* ImposedView::SelectedPlacedPage() const {
    for (GEVGraficObject* o : Objects())
        if (auto* placed = dynamic_cast<GOPlacedObject*>(o); placed && placed->selected)
            return placed;
    return nullptr;
}

GEVGraficObject* ImposedView::SelectAt(const GEVPoint& p, int modifiers) {
    GEVGraficObject* o = Select(get_DC(), p, modifiers);
    ReportSelection();
    Redraw(GEVRect());
    return o;
}

void ImposedView::ReportSelection() {
    info_.clear();
    if (const GOPlacedObject* placed = SelectedPlacedPage())
        info_ = pageDelegate_ ? pageDelegate_->Describe(placed->Placed())
                              : std::to_wstring(placed->Placed().ord + 1);
    if (owner_)
        owner_->Event(L"SetStatusText", info_, 0);
}

const GOImpoSurface* ImposedView::SurfaceAt(const GEVPoint& p) const {
    const GOImpoSurface* nearest = nullptr;
    double best = std::numeric_limits<double>::max();
    for (const GOImpoSurface* s : surfaces_) {
        const GEVRect b = const_cast<GOImpoSurface*>(s)->GetBounds();
        const double dx = std::max({b.x - p.x, 0.0, p.x - (b.x + b.width)});
        const double dy = std::max({b.y - p.y, 0.0, p.y - (b.y + b.height)});
        const double d = dx * dx + dy * dy;
        if (d < best) {
            best = d;
            nearest = s;
        }
    }
    return nearest;
}

bool ImposedView::GetSurfacePoint(const GEVPoint& p, GEVPoint& out) const {
    const GOImpoSurface* s = SurfaceAt(p);
    if (!s)
        return false;
    out = s->ToSurface(p);
    return true;
}

void ImposedView::SetTransparency(int transparency) {
    transparency_ = std::clamp(transparency, 0, 255);
    for (GEVGraficObject* o : Objects())
        if (auto* placed = dynamic_cast<GOPlacedObject*>(o))
            placed->SetTransparency(transparency_);
    Redraw(GEVRect());
}

void ImposedView::StartZoomRect() {
    zoom_->Start(*this);
}

void ImposedView::StartTapeMeasure() {
    tape_->Start(*this);
}

void ImposedView::GetZoomExtent(GEVRect& r) {
    r = get_Extends();
    if (r.width <= 0 || r.height <= 0)
        r = {0, 0, 8, 8};
    r.x -= kGap / 2;
    r.y -= kGap / 2;
    r.width += kGap;
    r.height += kGap;
}

void ImposedView::DrawContent(const GEVRect& pending) {
    QVXView::DrawContent(pending);
    GEVDeviceContext& dc = get_DC();
    Draw(dc, pending);
    DrawSelection(dc);
}

bool ImposedView::OnMenuCommand(const GEVPoint& p, int command) {
    const int n = command - kVariantFirstId;
    if (n >= 0 && n < static_cast<int>(menuVariants_.size())) {
        if (surfaceDelegate_)
            surfaceDelegate_->SelectVariant(menuSheet_, menuVariants_[size_t(n)]);
        return true;
    }
    return DoObjectCommand(*this, p, command);
}

bool ImposedView::FillContextMenu(const GEVPoint& p, QVXPopupMenu& menu) {
    SelectAt(p, 0);
    menuSheet_ = 0;
    menuVariants_.clear();
    const GOImpoSurface* s = SurfaceAt(p);
    if (!s || !surfaceDelegate_)
        return true;
    const GEVRect b = const_cast<GOImpoSurface*>(s)->GetBounds();
    if (!(b.x <= p.x && p.x < b.x + b.width && b.y <= p.y && p.y < b.y + b.height))
        return true;
    menuSheet_ = const_cast<GOImpoSurface*>(s)->Properties()[L"Sheet"];
    menuVariants_ = surfaceDelegate_->GetVariants(menuSheet_);
    if (menuVariants_.empty())
        return true;
    menu.AddItem(L"", L"", L"", QVXPopupMenu::kSeparator, 0);
    const std::wstring chosen = surfaceDelegate_->GetChosen(menuSheet_);
    for (size_t i = 0; i < menuVariants_.size(); ++i) {
        const bool on = chosen.empty() ? i == 0 : chosen == menuVariants_[i];
        menu.AddItem(kVariantFirstId + static_cast<int>(i), menuVariants_[i], L"", L"",
                     QVXPopupMenu::kCheck, on ? QVXPopupMenu::kChecked : 0);
    }
    return true;
}

namespace SheetViewer {
void Create(ImposedView* view, const ImpoOutputRec* result) {
    if (view && result)
        view->SetResult(*result);
}
} // namespace SheetViewer
