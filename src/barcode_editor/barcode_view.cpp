/*
 * Keeps a page, its guide lines and its barcodes as graphic objects in one list and holds them in
 * step with the forms of a borrowed PDF manager. Rebuild fills the list, SyncFromForms later
 * carries form changes into it, and edits of the selection act on the objects and then report
 * through named events. Objects are told apart by name before they are cast. View coordinates are
 * inches running down from the top with a margin around the page, while form placements run up
 * from the bottom; margin_ and pageMatrix_ convert between the two.
 */
#include "barcode_editor/barcode_view.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "barcode_editor/barcode_drag.h"
#include "barcode_editor/go_barcode.h"
#include "base/grid_set_list.h"
#include "infra/dbg_client.h"
#include "marks/barcode_data.h"
#include "marks/barcode_pdf_manager.h"
#include "pdf/doc/pdf_tool.h"
#include "settings/grid_data.h"
#include "view/cached_bitmap.h"
#include "view/gev_device_context.h"
#include "view/gev_spread_rect.h"
#include "view/tape_measure.h"

namespace {

bool barcodeViewIs(const GEVGraficObject* o, const wchar_t* name) {
    return o && o->get_Name() == name;
}

} // namespace

BarcodeView::BarcodeView(wxWindow* parent, GEVNotify* notify)
    : GEVGoList(0),
      QVXView(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
              wxVSCROLL | wxHSCROLL | wxBORDER_NONE),
      notify_(notify) {
    pageMatrix_ = GEVMatrix{};
    zoomRect_ = std::make_unique<GEVZoomRect>();
    tape_ = std::make_unique<TapeMeasure>();
    // The window takes ownership of its drop target, so the destructor does not delete it.
    SetDropTarget(new DnDBarcode(this));
    // A page that filled the view stays fitted whole as the view changes size.
    KeepPageFitted([this] { return manager_ && manager_->tool(); });
}

BarcodeView::~BarcodeView() {
    // Closing the view leaves every mark in the document.
    for (GEVGraficObject* o : Objects())
        if (barcodeViewIs(o, L"Barcode"))
            static_cast<GOBarcode*>(o)->removeForm = false;
    DBG_TRACE(DBG::LEVEL_INFO, "BarcodeView::~BarcodeView", "BarcodeView deleted");
    tape_.reset();
    zoomRect_.reset();
    Clear();
}

void BarcodeView::send(const wchar_t* name) {
    if (notify_)
        notify_->Event(name, 0, 0, 0);
}

// Empties the view but not the document: removeForm has to be off on every barcode before Clear,
// or the forms would go with their objects.
void BarcodeView::discardBarcodes() {
    for (GEVGraficObject* o : Objects())
        if (barcodeViewIs(o, L"Barcode"))
            static_cast<GOBarcode*>(o)->removeForm = false;
    Clear();
}

void BarcodeView::ReleaseManager() {
    discardBarcodes();
    manager_ = nullptr;
}

double BarcodeView::pageHeight() {
    return GetPageRect().height;
}

// Copies the four scale and rotation terms and turns the offset from points into inches from the
// crop box corner. With crop[0] = 36 and p[4] = 108 the x offset is (108 - 36) / 72 = 1. Without a
// tool the crop box stays zero and only the division remains.
void BarcodeView::convertPlacement(const double* p, double out[6]) {
    double crop[4] = {0, 0, 0, 0};
    if (manager_ && manager_->tool())
        manager_->GetPageBox("CropBox", crop);
    out[0] = p[0];
    out[1] = p[1];
    out[2] = p[2];
    out[3] = p[3];
    out[4] = (p[4] - crop[0]) / 72.0;
    out[5] = (p[5] - crop[1]) / 72.0;
}

void BarcodeView::Rebuild(BarcodePDFManager* manager) {
    DBG_TRACE_SCOPE("BarcodeView::Rebuild");
    // Null means a rebuild with the manager already held; in that case the zoom at the end is left
    // alone as well.
    if (manager)
        manager_ = manager;
    discardBarcodes();
    get_DC().SetBackground(GEVColor{120, 120, 120, 255});
    if (!manager_ || !manager_->tool()) {
        InvalidateAll();
        return;
    }
    // The page goes into the emptied list first, so the extent read next is that of the page alone
    // and gives its size and its offset in the view.
    AddGraficObject(new GoDestPage(margin_, *manager_), GEVGoList::Stacking::Underneath);
    const GEVRect ext = get_Extends();
    const double x0 = ext.x, y0 = ext.y, W = ext.width, H = ext.height;
    double crop[4] = {0, 0, 0, 0}, trim[4] = {0, 0, 0, 0};
    manager_->GetPageBox("CropBox", crop);
    manager_->GetPageBox("TrimBox", trim);
    const double cx = crop[0] / 72, cy = crop[1] / 72;
    const double tx = trim[0] / 72, ty = trim[1] / 72, tw = (trim[2] - trim[0]) / 72,
                 th = (trim[3] - trim[1]) / 72;
    GEVDeviceContext* dc = &get_DC();
    // The four trim edges, measured from the crop box corner. PDF heights count from the bottom,
    // so the horizontal lines are taken from H: with H = 11 and a trim edge 36 points above the
    // crop edge, the lower line lies at 11 - 0.5 = 10.5.
    const GEVPoint guides[4][2] = {{{tx - cx, 0}, {tx - cx, H}},
                                   {{tx - cx + tw, 0}, {tx - cx + tw, H}},
                                   {{0, H - (ty - cy)}, {W, H - (ty - cy)}},
                                   {{0, H - (ty - cy + th)}, {W, H - (ty - cy + th)}}};
    for (const auto& g : guides) {
        auto* line = new GOAuxLine(dc, margin_, g[0], g[1]);
        // ShowAuxLines removes selectable lines only, so this keeps the trim guides in place when
        // the other lines change.
        line->selectable = false;
        AddGraficObject(line, GEVGoList::Stacking::OnTop);
    }
    // Turns y over at the page height: on a page 11 high, 3 becomes 8. It must be set before the
    // barcodes are added, because each of them is constructed with it.
    pageMatrix_ = {1, 0, 0, -1, 0, H};
    SetExtent({0, 0, W + 2 * x0, H + 2 * y0}, MinSize::Kept);
    PDFBarcodeList* list = manager_->barcodes();
    for (int i = 0; list && i < list->count(); ++i) {
        // Slots without a form are skipped but still counted, so the index handed on is the true
        // list position that SyncFromForms later compares with form().
        if (!list->form(i))
            continue;
        double m[6];
        convertPlacement(list->placement(i), m);
        AddPlacedBarcode(list->GetBarcodeData(i), m, i);
    }
    if (list && list->count() > 0)
        send(L"SetBCTextScalable");
    manager_->SetUndoDepth(10);
    if (manager)
        ZoomTo(4);
    InvalidateAll();
}

void BarcodeView::RefreshPage() {
    if (!manager_ || !manager_->tool())
        return;
    // The document's cached bitmaps go before new page objects are made, so that an outdated
    // picture is not used again.
    CachedBitmap::Instance()->RemoveBmp(manager_->tool()->getPDDoc());
    // Collected first, because replacing objects while walking the list would disturb the walk.
    std::vector<GEVGraficObject*> pages;
    for (GEVGraficObject* o : Objects())
        if (barcodeViewIs(o, L"DestPage"))
            pages.push_back(o);
    GEVRect b;
    for (GEVGraficObject* old : pages) {
        auto* page = new GoDestPage(margin_, *manager_);
        b = page->GetBounds();
        // On success the list takes the new page over; on failure it still belongs to this method
        // and has to be deleted.
        if (!ReplaceObject(old, page))
            delete page;
    }
    if (pages.empty())
        return;
    // The page's offset counts on both sides: a page 8 wide at offset 0.5 needs an extent of 9.
    SetExtent({0, 0, b.width + 2 * b.x, b.height + 2 * b.y}, MinSize::Kept);
    pageMatrix_ = {1, 0, 0, -1, 0, b.height + 2 * b.y};
    InvalidateAll();
}

// Pairs forms and objects by form index: a pair is brought up to date, a form without an object
// gets one, and an object without a form is removed. The result is the data of the last selected
// object that changed, failing that of the first object added, and null if there is neither.
BarcodeData* BarcodeView::SyncFromForms() {
    BarcodeData* result = nullptr;
    if (!manager_ || !manager_->barcodes())
        return nullptr;
    std::vector<GOBarcode*> working;
    for (GEVGraficObject* o : Objects())
        if (barcodeViewIs(o, L"Barcode"))
            working.push_back(static_cast<GOBarcode*>(o));
    PDFBarcodeList* list = manager_->barcodes();
    for (int i = 0; i < list->count(); ++i) {
        BarcodeData* d = list->form(i) ? list->GetBarcodeData(i) : nullptr;
        if (!d)
            continue;
        double m[6];
        convertPlacement(list->placement(i), m);
        auto it = std::find_if(working.begin(), working.end(),
                               [i](GOBarcode* g) { return g->form() == i; });
        if (it != working.end()) {
            GOBarcode* g = *it;
            bool changed = false;
            // Equal data is left alone, so an unchanged barcode is neither replaced nor reported
            // as changed.
            if (!g->data()->IsEqual(*d)) {
                g->ReplaceData(*d);
                changed = true;
            }
            double current[6];
            GEVMatrix om = g->get_Matrix();
            // The object's placement as the form list would hold it.
            om.e -= margin_.x;
            om.f -= margin_.y;
            // Expects the margin to be taken off already: with a page 11 high and a margin of 0.5,
            // an offset of 3.5 in the view is 3 on the page and 8 in the form.
            om.Concat(pageMatrix_);
            current[0] = om.a, current[1] = om.b, current[2] = om.c, current[3] = om.d;
            current[4] = om.e, current[5] = om.f;
            bool moved = false;
            // The small tolerance absorbs rounding from the conversions; an exact comparison would
            // report barcodes as moved that nobody touched.
            for (int k = 0; k < 6; ++k)
                moved = moved || std::fabs(current[k] - m[k]) >= 1e-7;
            if (moved)
                g->SetFormMatrix(m);
            if ((moved || changed) && g->selected)
                result = d;
            // Matched objects leave the vector, so what remains after the loop has no form any
            // more.
            working.erase(it);
        } else {
            auto* g = new GOBarcode(get_DC(), margin_, pageMatrix_, *d, manager_, i);
            g->SetFormMatrix(m);
            AddBelowAuxLines(g);
            if (!result)
                result = d;
        }
    }
    // removeForm is switched off first, so that dropping the object leaves the form list as it is.
    for (GOBarcode* g : working) {
        g->removeForm = false;
        RemoveObject(g);
    }
    return result;
}

// Copies the selection one way. From the view, the list is cleared and the selected barcodes are
// set in it; from the list, each barcode's flag is overwritten.
void BarcodeView::SyncSelection(SelectionFrom from) {
    if (!manager_ || !manager_->list())
        return;
    PDFFormsList* list = manager_->list();
    if (from == SelectionFrom::View) {
        list->SelectAll(false);
        for (GEVGraficObject* o : Objects())
            if (barcodeViewIs(o, L"Barcode") && o->selected)
                list->select(static_cast<GOBarcode*>(o)->form(),
                             PDFFormsList::SlotSelection::Selected);
        return;
    }
    for (GEVGraficObject* o : Objects()) {
        if (!barcodeViewIs(o, L"Barcode"))
            continue;
        const int f = static_cast<GOBarcode*>(o)->form();
        // The slot is tested before its selection is read; a barcode whose slot is empty becomes
        // deselected.
        o->selected = list->form(f) && list->selected(f);
    }
}

void BarcodeView::RegenerateBarcodes(GOBarcode::Drawing preview) {
    for (GEVGraficObject* o : Objects())
        if (barcodeViewIs(o, L"Barcode"))
            static_cast<GOBarcode*>(o)->Regenerate(preview);
    InvalidateAll();
}

void BarcodeView::InvalidateAll() {
    Invalidate(GEVRect());
    Update();
}

// x and y give the centre of the new barcode on the page, without the margin. The pair (-1, -1)
// asks for a centred position instead.
GOBarcode* BarcodeView::AddBarcode(double x, double y, const BarcodeData& data) {
    if (!manager_)
        return nullptr;
    // Saved before the object is made, because constructing it with index -1 creates a new form,
    // and undo has to return to the state without it.
    SaveUndoState();
    auto* g = new GOBarcode(get_DC(), margin_, pageMatrix_, data, manager_, -1);
    const GEVRect b = g->GetBounds();
    double dx = 0, dy = 0;
    if (x == -1 && y == -1) {
        GEVRect visible, ext = get_Extends();
        get_VisibleRect(visible);
        // If everything fits into the visible part, the barcode is centred on the whole extent,
        // otherwise on the visible part, so that it appears where the user is looking.
        const bool inside = visible.x <= ext.x && visible.y <= ext.y &&
                            ext.x + ext.width <= visible.x + visible.width &&
                            ext.y + ext.height <= visible.y + visible.height;
        const GEVRect r = inside ? ext : visible;
        // The shift is the wanted edge minus the present one: with r from 0 to 8, a barcode 2 wide
        // at 0.5 moves by 0 + 3 - 0.5 = 2.5, to run from 3 to 5.
        dx = r.x + (r.width - b.width) / 2 - (b.x);
        dy = r.y + (r.height - b.height) / 2 - (b.y);
    } else {
        dx = x + margin_.x - b.width / 2 - b.x;
        dy = y + margin_.y - b.height / 2 - b.y;
    }
    g->TransformAbout(get_DC(), GEVMatrix{1, 0, 0, 1, dx, dy}, GEVPoint{});
    AddBelowAuxLines(g);
    g->selected = true;
    if (data.IsText())
        send(L"SetBCTextScalable");
    InvalidateAll();
    send(L"UpdateBCManager");
    send(L"UpdateBCList");
    return g;
}

// Shows a form that already exists at position index, so unlike AddBarcode it saves no undo state
// and sends no events. The list keeps the object; the returned pointer is for use only.
GOBarcode* BarcodeView::AddPlacedBarcode(const BarcodeData* data, const double matrix[6],
                                         int index) {
    if (!data || !manager_)
        return nullptr;
    auto* g = new GOBarcode(get_DC(), margin_, pageMatrix_, *data, manager_, index);
    g->SetFormMatrix(matrix);
    g->Regenerate(GOBarcode::Drawing::AsIs);
    AddBelowAuxLines(g);
    return g;
}

GOBarcode* BarcodeView::AddTemplateBarcode(const BarcodeData& data, const double m[6]) {
    if (!manager_)
        return nullptr;
    auto* g = new GOBarcode(get_DC(), margin_, pageMatrix_, data, manager_, -1);
    // An index still negative means that no form was created. The object is not in the list yet,
    // so it is deleted here.
    if (g->form() < 0) {
        delete g;
        return nullptr;
    }
    g->SetFormMatrix(m);
    // Writes the placement into the new form.
    g->TransformAbout(get_DC(), GEVMatrix{}, GEVPoint{});
    AddBelowAuxLines(g);
    return g;
}

// Placed ahead of the auxiliary lines, which therefore stay on top of the barcodes.
void BarcodeView::AddBelowAuxLines(GEVGraficObject* object) {
    InsertBeforeName(object, L"AuxLine");
}

// Replaces the lines of an earlier call. Mode 1 draws a cross through the page centre, and from 2
// on the mode picks grid set mode - 2, so 2 is the first set in grids. Any lower mode just removes
// the lines, as does a grid mode without grids or a tool.
void BarcodeView::ShowAuxLines(int mode, GridSetList* grids) {
    auxMode_ = mode;
    bool selectionChanged = false;
    std::vector<GEVGraficObject*> remove;
    for (GEVGraficObject* o : Objects()) {
        if (!barcodeViewIs(o, L"AuxLine"))
            continue;
        if (o->selected) {
            o->selected = false;
            selectionChanged = true;
        }
        // The trim guides from Rebuild are not selectable and stay. Removal waits until the walk
        // over the list is finished.
        if (o->selectable)
            remove.push_back(o);
    }
    for (GEVGraficObject* o : remove)
        RemoveObject(o);
    if (selectionChanged)
        send(L"SelectionChanges");
    GEVDeviceContext* dc = &get_DC();
    const GEVRect page = GetPageRect();
    if (mode == 1) {
        AddGraficObject(
            new GOAuxLine(dc, margin_, {0, page.height / 2}, {page.width, page.height / 2}),
            GEVGoList::Stacking::OnTop);
        AddGraficObject(
            new GOAuxLine(dc, margin_, {page.width / 2, 0}, {page.width / 2, page.height}),
            GEVGoList::Stacking::OnTop);
    } else if (mode >= 2 && grids && manager_ && manager_->tool()) {
        GridData grid;
        if (grid.SelectSetByName(grids->GetSetName(mode - 2).c_str()))
            grid.ForEachPageBox(
                manager_->tool(), manager_->currentPage(),
                [&](double x0, double y0, double x1, double y1) {
                    AddGraficObject(new GOAuxLine(dc, margin_, {x0, y0}, {x1, y1}),
                                    GEVGoList::Stacking::OnTop);
                    return true;
                },
                3, 3, GridData::LineY::FromCropTop);
    }
    InvalidateAll();
}

// Saves one undo state and then applies change to each selected barcode. The selection is a
// separate vector, so change may remove objects, as DeleteSelectedBarcodes does. True means that
// something was selected, not that a barcode was among it.
bool BarcodeView::changeSelectedBarcodes(const std::function<void(GEVGraficObject*)>& change) {
    std::vector<GEVGraficObject*> sel;
    GetSelection(sel);
    if (sel.empty())
        return false;
    SaveUndoState();
    for (GEVGraficObject* o : sel)
        if (barcodeViewIs(o, L"Barcode"))
            change(o);
    return true;
}

void BarcodeView::ApplyDataChange(BarcodeData& data, int code) {
    if (!changeSelectedBarcodes([&](GEVGraficObject* o) {
            static_cast<GOBarcode*>(o)->ApplyChange(get_DC(), data, code);
        }))
        return;
    InvalidateAll();
    send(L"UpdateBCManager");
}

// p is the wanted lower left corner, measured from the page's lower left, while bounds are
// measured from the top. On a page 11 high, p.y = 2 and a height of 1 put the top edge at 11 - (2
// + 1) = 8. Each selected barcode goes to that same corner.
void BarcodeView::MoveSelectedBarcodes(const GEVPoint& p) {
    std::vector<GEVGraficObject*> sel;
    GetSelection(sel);
    const double H = pageHeight();
    for (GEVGraficObject* o : sel) {
        if (!barcodeViewIs(o, L"Barcode"))
            continue;
        const GEVRect b = o->GetBounds();
        const double dx = p.x - (b.x - margin_.x);
        const double dy = (H - (p.y + b.height)) - (b.y - margin_.y);
        o->TransformAbout(get_DC(), GEVMatrix{1, 0, 0, 1, dx, dy}, GEVPoint{});
    }
    InvalidateAll();
    send(L"UpdateBCManager");
}

void BarcodeView::MoveSelectedAuxLines(const GEVPoint& position) {
    const GEVRect page = GetPageRect();
    // Kept within the page, so that a line cannot be moved to where it could no longer be seen or
    // picked.
    const double x = std::clamp(position.x, 0.0, page.width);
    const double y = std::clamp(position.y, 0.0, page.height);
    std::vector<GEVGraficObject*> sel;
    GetSelection(sel);
    for (GEVGraficObject* o : sel) {
        if (!barcodeViewIs(o, L"AuxLine"))
            continue;
        const GEVRect b = o->GetBounds();
        const double dx = x - (b.x + b.width / 2 - margin_.x);
        // Puts the middle of the line at y above the page's bottom: on a page 11 high, y = 2 and a
        // line of no height give 9 from the top.
        const double dy = (page.height - (y + b.height / 2)) - (b.y - margin_.y);
        o->TransformAbout(get_DC(), GEVMatrix{1, 0, 0, 1, dx, dy}, GEVPoint{});
    }
    InvalidateAll();
    send(L"UpdateBCManager");
}

void BarcodeView::ResizeSelectedImages(const GEVPoint& size) {
    // A size not known yet (no picture loaded) would collapse the objects to nothing.
    if (!(size.x > 0 && size.y > 0))
        return;
    std::vector<GEVGraficObject*> sel;
    GetSelection(sel);
    for (GEVGraficObject* o : sel) {
        // The image page's size is a picture's: barcodes and texts keep theirs.
        if (!barcodeViewIs(o, L"Barcode") || !static_cast<GOBarcode*>(o)->data() ||
            !static_cast<GOBarcode*>(o)->data()->IsImage())
            continue;
        const GEVRect b = o->GetBounds();
        // Guards the divisions below against bounds without width or height.
        if (b.width <= 0 || b.height <= 0)
            continue;
        GEVMatrix m = o->get_Matrix();
        // a and c feed the x result, b and d the y result, so scaling them in these pairs
        // stretches along the page's axes even when the object is rotated. A picture 2 wide that
        // should be 3 gets the factor 1.5. The offset is not touched.
        const double sx = size.x / b.width, sy = size.y / b.height;
        m.a *= sx;
        m.b *= sy;
        m.c *= sx;
        m.d *= sy;
        o->set_Matrix(m);
        // The identity moves nothing; the call is there to write the changed matrix into the form,
        // as in AddTemplateBarcode.
        o->TransformAbout(get_DC(), GEVMatrix{}, GEVPoint{});
        send(L"UpdateBCManager");
    }
    InvalidateAll();
}

void BarcodeView::MirrorSelected(bool horizontal) {
    if (!changeSelectedBarcodes(
            [&](GEVGraficObject* o) { static_cast<GOBarcode*>(o)->Mirror(get_DC(), horizontal); }))
        return;
    InvalidateAll();
    send(L"UpdateBCManager");
}

void BarcodeView::RotateSelected(int angle) {
    if (!changeSelectedBarcodes([&](GEVGraficObject* o) { o->SetRotation(get_DC(), angle); }))
        return;
    InvalidateAll();
    send(L"UpdateBCManager");
}

// The flag goes to each text barcode, selected or not, but only a selected one causes a repaint.
void BarcodeView::SetTextScalable(bool flag) {
    bool redraw = false;
    for (GEVGraficObject* o : Objects()) {
        if (!barcodeViewIs(o, L"Barcode"))
            continue;
        auto* g = static_cast<GOBarcode*>(o);
        if (g->data() && g->data()->IsText()) {
            g->scalable = flag;
            redraw = redraw || g->selected;
        }
    }
    if (redraw)
        InvalidateAll();
}

// Unlike discardBarcodes, this leaves removeForm as it is, because here the form is not meant to
// be kept.
void BarcodeView::DeleteSelectedBarcodes() {
    changeSelectedBarcodes([&](GEVGraficObject* o) { RemoveObject(o); });
}

void BarcodeView::SaveUndoState() {
    if (undoEnabled && manager_)
        manager_->SaveUndoState();
}

// The form list is cleared too; otherwise the next SyncSelection from the list would bring the old
// selection back.
void BarcodeView::DeselectAll() {
    if (manager_ && manager_->list())
        manager_->list()->SelectAll(false);
    GEVGoList::DeselectAll(get_DC());
}

int BarcodeView::CountSelectedBarcodes() {
    int n = 0;
    for (GEVGraficObject* o : Objects())
        n += barcodeViewIs(o, L"Barcode") && o->selected;
    return n;
}

bool BarcodeView::HasSelectedBarcode() {
    return CountSelectedBarcodes() > 0;
}

bool BarcodeView::HasSelectedAuxLine() {
    for (GEVGraficObject* o : Objects())
        if (barcodeViewIs(o, L"AuxLine") && o->selected)
            return true;
    return false;
}

bool BarcodeView::HasScalableText() {
    for (GEVGraficObject* o : Objects())
        if (barcodeViewIs(o, L"Barcode") && static_cast<GOBarcode*>(o)->HasScalableText())
            return true;
    return false;
}

// Until a page object exists, the extent of the whole list stands in for the page.
GEVRect BarcodeView::GetPageRect() {
    for (GEVGraficObject* o : Objects())
        if (barcodeViewIs(o, L"DestPage"))
            return o->GetBounds();
    return get_Extends();
}

// The horizontal margin is used on all four sides: with 0.5, a page 8 by 11 gives 9 by 12.
GEVRect BarcodeView::GetFitRect() {
    GEVRect r = GetPageRect();
    const double m = margin_.x;
    return {r.x - m, r.y - m, r.width + 2 * m, r.height + 2 * m};
}

void BarcodeView::GetExtent(GEVRect& r) {
    QVXView::GetExtent(r);
}

// Extends the page matrix to take view points that include the margin. Since y is turned over, H -
// (y - margin) makes the margin add to the offset: with H = 11 and a margin of 0.5, the page's top
// edge at y = 0.5 maps to 11.5 - 0.5 = 11.
void BarcodeView::GetPageMatrix(GEVMatrix& out) const {
    out = pageMatrix_;
    out.e -= margin_.x;
    out.f += margin_.y;
}

void BarcodeView::GetPageColors(std::vector<ColorEntry>& out) {
    for (GEVGraficObject* o : Objects())
        if (barcodeViewIs(o, L"DestPage")) {
            out = static_cast<GoDestPage*>(o)->colors();
            return;
        }
    out.clear();
}

std::string BarcodeView::GetImageInfoText() {
    std::vector<GEVGraficObject*> sel;
    GetSelection(sel);
    if (sel.empty() || !manager_ || !manager_->list())
        return std::string();
    // Only the first selected object counts; if it is an auxiliary line the cast gives null and
    // the text is empty.
    auto* g = dynamic_cast<GOBarcode*>(sel.front());
    if (!g || g->form() < 0 || g->form() >= manager_->list()->count())
        return std::string();
    std::unique_ptr<PDFImageInfo> info = manager_->GetImageInfo(g->form());
    if (!info)
        return std::string();
    char text[128];
    double rx = 0, ry = 0;
    info->getResolution(&rx, &ry);
    // Adding 0.5 before the cut to int rounds the resolution, so 299.6 shows as 300. A bit depth
    // of 0 is shown as 1.
    std::snprintf(text, sizeof text, "%d x %d Pixel    %d x %d dpi (%d Bit)", info->width,
                  info->height, int(rx + 0.5), int(ry + 0.5), info->bits ? info->bits : 1);
    return text;
}

void BarcodeView::StartTapeMeasure() {
    tape_->Start(*this);
}

void BarcodeView::StartZoomRect() {
    zoomRect_->Start(*this);
}

void BarcodeView::DrawContent(const GEVRect& pending) {
    QVXView::DrawContent(pending);
    // This event and the one at the end bracket the drawing, so the receiver can disregard content
    // changes that drawing sets off. A return between them would leave it disregarding later ones
    // too.
    send(L"IgnoreContentDidChange");
    GEVDeviceContext& dc = get_DC();
    GEVGoList::Draw(dc, pending);
    DrawSelection(dc);
    send(L"ConsiderContentDidChange");
}

bool BarcodeView::DropBarcode(double x, double y, const BarcodeData* data) {
    GEVPoint p;
    get_DC().DeviceToPagePoint({x, y}, p);
    // AddBarcode expects page coordinates and adds the margin itself, so it is taken off here.
    p.x -= margin_.x;
    p.y -= margin_.y;
    if (data) {
        // Clears the old selection first, because AddBarcode selects the new barcode without
        // deselecting others.
        DeselectAll();
        AddBarcode(p.x, p.y, *data);
        send(L"SelectionChanges");
    }
    SetFocus();
    return true;
}

// ---------------------------------------------------------------------------------------------

DnDBarcode::DnDBarcode(BarcodeView* view)
    : data_(new wxCustomDataObject(wxDataFormat(BarcodeDrag::kFormat))), view_(view) {
    // The drop target owns the data object from here on; data_ remains as a typed pointer for
    // reading it in OnData.
    SetDataObject(data_);
}

wxDragResult DnDBarcode::OnData(wxCoord x, wxCoord y, wxDragResult def) {
    // Fetches the dropped data into data_, so it has to succeed before the token can be looked up.
    if (!GetData())
        return wxDragNone;
    // Only a running drag of this process carries a barcode.
    const BarcodeData* data = BarcodeDrag::Find(data_->GetData(), data_->GetSize());
    if (!data) {
        view_->SetFocus();
        return wxDragNone;
    }
    return view_->DropBarcode(x, y, data) ? def : wxDragNone;
}
