/*
 * Sorts the input of the idle view into gestures and direct actions. A press hands the view to one
 * of the gesture members, which reports back through Event when it is done, while keys act at once
 * or send a request to the notify target. Draw stores the box of the scalable selection, and the
 * next press and mouse move look for grips on that box. After a change the handler first informs
 * the notify target and then brings the panel's position, size and image information up to date.
 */
#include "barcode_editor/main_event_handler.h"

#include <string>

#include "barcode_editor/barcode_frame.h"
#include "barcode_editor/barcode_view.h"
#include "barcode_editor/dlg_bar_code_base.h"
#include "barcode_editor/go_barcode.h"
#include "view/gev_device_context.h"
#include "view/gev_shapes.h"

namespace {

constexpr int kMainAlt = 0x8;
constexpr int kMainControl = 0x14;
constexpr int kMainShift = 0x3;

// Null is allowed and answers false, so callers need not test the object first.
bool mainHandlerIs(GEVGraficObject* o, const wchar_t* name) {
    return o && o->get_Name() == name;
}

} // namespace

// The view must exist, as it is used unchecked from here on; the frame and the notify target may
// be null and are tested before use.
MainEventHandler::MainEventHandler(BarcodeView* view, BarcodeFrame* frame, GEVNotify* notify)
    : view_(view), frame_(frame), notify_(notify) {
    view_->RegisterEventHandler(this);
    knob_ = std::make_unique<GOIcon>(L"Knobbie.png", GEVPoint{0, 0}, 2);
}

MainEventHandler::~MainEventHandler() = default;

void MainEventHandler::send(const wchar_t* name, int value) {
    if (notify_)
        notify_->Event(name, value, 0, 0);
}

// The order of the tests sets the priority: a grip wins over an object beneath it, Alt on a zoomed
// view moves the page even over an object, then comes the object, and a press on empty ground
// clears the selection and starts a spread rectangle.
bool MainEventHandler::OnButtonDown(QVXView& qv, const GEVPoint& p, int modifiers) {
    GEVDeviceContext& dc = view_->get_DC();
    GEVGraficObject* hit = view_->GEVGoList::HitTest(dc, p);
    // box_ dates from the last Draw, so the grips tested are those on screen; an empty box has
    // none.
    const int grip = box_.IsEmpty() ? 0 : GetGripAt(qv, box_, p);
    if (grip) {
        scale_.Start(qv, this, view_, grip);
        return true;
    }
    if (modifiers == kMainAlt && view_->IsZoomActive()) {
        dragDoc_.Start(qv, this);
        // The press has already been delivered to this handler, so the gesture just started gets
        // it by hand; the spread rectangle below needs the same.
        dragDoc_.OnButtonDown(qv, p, modifiers);
        return true;
    }
    if (hit) {
        GEVGraficObject* now = view_->Select(dc, p, modifiers);
        view_->SyncSelection(BarcodeView::SelectionFrom::View);
        view_->InvalidateAll();
        UpdatePanels(now);
        send(L"SelectBCList");
        std::vector<GEVGraficObject*> sel;
        view_->GetSelection(sel);
        // The click may have left nothing selected, and then there is nothing to drag.
        if (now && !sel.empty()) {
            drag_.confineRect = view_->GetPageRect();
            GEVPoint start = p;
            drag_.Start(qv, this, view_, now, start);
        } else {
            view_->InvalidateAll();
        }
        return true;
    }
    view_->DeselectAll();
    view_->InvalidateAll();
    send(L"SelectBCList");
    spread_.Start(qv, this);
    spread_.OnButtonDown(qv, p, modifiers);
    return true;
}

bool MainEventHandler::OnMouseMove(QVXView& qv, const GEVPoint& p, int modifiers) {
    ShowGripCursor(qv, box_, p,
                   modifiers == kMainAlt && view_->IsZoomActive() ? Drag::Page : Drag::Objects);
    return false;
}

bool MainEventHandler::OnKeyDown(QVXView& qv, const GEVKeyRecord& key) {
    // Runs for every key, and its answer is kept so that the later branches can still report the
    // key as handled when they do nothing themselves.
    const bool handled = HandCursorForAlt(qv, key);
    if (key.kind == 1 && key.modifiers == 0) {
        switch (key.code) {
        case 'A': {
            view_->SelectAll(view_->get_DC());
            view_->SyncSelection(BarcodeView::SelectionFrom::View);
            view_->InvalidateAll();
            UpdatePanels(nullptr);
            return true;
        }
        case 'P':
            send(L"DoColorPipette");
            return true;
        case 'R':
            StartRotate();
            return true;
        default:
            return ViewLetterKey(qv, key.code) || handled;
        }
    }
    if (key.kind == 1 && (key.modifiers & 0x4)) {
        if (key.code == 'Z') {
            // The value is 0 only when both bits of kMainShift are set: modifiers 0x7 send 0,
            // modifiers 0x4 send 1.
            send(L"DoUndoRedo", (key.modifiers & kMainShift) == kMainShift ? 0 : 1);
            return true;
        }
        return handled;
    }
    if (key.kind != 2)
        return handled;
    if (key.modifiers == kMainControl)
        return ZoomByKey(qv, key.code) || handled;
    std::vector<GEVGraficObject*> sel;
    view_->GetSelection(sel);
    double dx = 0, dy = 0;
    if (ArrowStep(view_->get_DC(), key.code, key.modifiers == kMainShift, dx, dy)) {
        // An arrow key counts as handled even when nothing is selected and nothing moves.
        MoveSelection(sel, dx, dy);
        return true;
    }
    if (key.code == 10 || key.code == 11) {
        DeleteSelected();
        return true;
    }
    return handled;
}

bool MainEventHandler::OnKeyUp(QVXView& qv, const GEVKeyRecord& key) {
    return ArrowCursorAfterAlt(qv, key);
}

void MainEventHandler::Draw(QVXView& qv) {
    // The box is built anew on each drawing, so a cleared selection also removes the grips that a
    // press could find.
    box_ = GEVRect{};
    std::vector<GEVGraficObject*> sel;
    view_->GetSelection(sel);
    for (GEVGraficObject* o : sel)
        if (o->scalable)
            UnionRect(box_, o->GetBounds());
    if (box_.IsEmpty())
        return;
    DrawKnobs(qv.get_DC(), *knob_, box_, box_);
}

void MainEventHandler::Event(const std::wstring& name, int, int, int flag) {
    if (name == L"GEVSpreadRect finished") {
        // Any flag but 1 leaves the selection as it is.
        if (flag != 1)
            return;
        view_->Select(view_->get_DC(), spread_.Result(), GEVGoList::RectPick::Enclosed);
        view_->SyncSelection(BarcodeView::SelectionFrom::View);
        view_->InvalidateAll();
        UpdatePanels(nullptr);
        send(L"SelectBCList");
    } else if (name == L"GEVDragObj finished" || name == L"GEVRotateObj finished" ||
               name == L"GEVScaleObj finished") {
        send(L"UpdateBCManager");
        UpdatePositionPanel();
        if (name == L"GEVScaleObj finished") {
            UpdateSizePanel();
            UpdateImageInfo();
        }
    }
}

void MainEventHandler::DeleteSelected() {
    // Without a selected barcode no request goes out and the panels stay untouched.
    if (view_->CountSelectedBarcodes() < 1)
        return;
    view_->DeleteSelectedBarcodes();
    view_->InvalidateAll();
    send(L"UpdateBCManager");
    send(L"UpdateBCList");
    UpdatePanels(nullptr);
}

void MainEventHandler::MoveSelection(const std::vector<GEVGraficObject*>& list, double dx,
                                     double dy) {
    if (list.empty())
        return;
    // A matrix with only dx and dy is a pure shift, for which the pivot makes no difference, so an
    // empty point will do.
    for (GEVGraficObject* o : list)
        o->TransformAbout(view_->get_DC(), GEVMatrix{1, 0, 0, 1, dx, dy}, GEVPoint{});
    view_->InvalidateAll();
    send(L"UpdateBCManager");
    UpdatePanels(nullptr);
}

void MainEventHandler::StartRotate() {
    rotate_.Start(*view_, this, view_);
}

// With a hit object the panel follows that object, and a hit that is no barcode leaves the panel's
// data alone. With null the first selected object decides. The fields are refreshed in either
// case, as long as there is a panel.
void MainEventHandler::UpdatePanels(GEVGraficObject* hit) {
    DlgBarCodeBase* panel = frame_ ? frame_->GetPanel(-1) : nullptr;
    std::vector<GEVGraficObject*> sel;
    view_->GetSelection(sel);
    GEVGraficObject* object = hit ? (mainHandlerIs(hit, L"Barcode") ? hit : nullptr)
                                  : (sel.empty() ? nullptr : sel.front());
    if (mainHandlerIs(object, L"Barcode")) {
        auto* g = dynamic_cast<GOBarcode*>(object);
        if (!g)
            return;
        DlgBarCodeBase* before = panel;
        // The frame may answer with another panel for this barcode; the comparison below then
        // forces the new panel to take the data and gives the focus back to the view.
        panel = frame_ ? frame_->ShowPanelForBarcode(g->data()) : panel;
        const bool changed = panel != before;
        // Undo recording is off only while the panel takes over the barcode's data, since showing
        // a selection is not an edit. It must be switched on again before leaving this block.
        view_->undoEnabled = false;
        if (panel)
            panel->SetBarcodeData(g->data(),
                                  changed ? DlgBarCodeBase::Retake::Forced
                                          : DlgBarCodeBase::Retake::WhenChanged,
                                  DlgBarCodeBase::PanelDefaults::Updated);
        view_->undoEnabled = true;
        if (changed)
            view_->SetFocus();
    }
    if (!panel)
        return;
    if (frame_ && panel == frame_->GetPanel(1))
        panel->SetTextScalable(view_->HasScalableText());
    panel->RefreshPreview(int(sel.size()));
    UpdatePositionPanel();
    UpdateSizePanel();
    UpdateImageInfo();
}

bool MainEventHandler::positionShown() {
    return view_->CountSelectedBarcodes() == 1 || view_->HasSelectedAuxLine();
}

// Object space runs downwards, but the panel shows the height above the page's bottom edge. With
// the page at y 1 and 11 high, a barcode at y 3 and 2 high gives 12 - 5 = 7 inches.
void MainEventHandler::UpdatePositionPanel() {
    DlgBarCodeBase* panel = frame_ ? frame_->GetPanel(-1) : nullptr;
    if (!panel || !positionShown())
        return;
    std::vector<GEVGraficObject*> sel;
    view_->GetSelection(sel);
    const GEVRect page = view_->GetDocumentRect();
    for (GEVGraficObject* o : sel) {
        const GEVRect b = o->GetBounds();
        GEVPoint pos;
        if (mainHandlerIs(o, L"Barcode")) {
            pos = {b.x - page.x, (page.y + page.height) - (b.y + b.height)};
        } else if (mainHandlerIs(o, L"AuxLine")) {
            auto* line = static_cast<GOAuxLine*>(o);
            // Half the thickness moves the value from the edge of the line's bounds to its centre:
            // an edge 6.99 inches above the page bottom with a half thickness of 0.01 gives 7. The
            // coordinate along the line is set to 0.
            const double t = line->halfThickness();
            if (line->horizontal())
                pos = {0, (page.y + page.height) - (b.y + b.height) + t};
            else
                pos = {b.x - page.x + t, 0};
        }
        panel->SetPosition(pos, DlgBarCodeBase::Fields::Enabled);
    }
}

void MainEventHandler::UpdateSizePanel() {
    DlgBarCodeBase* panel = frame_ ? frame_->GetPanel(-1) : nullptr;
    if (!panel || !positionShown())
        return;
    std::vector<GEVGraficObject*> sel;
    view_->GetSelection(sel);
    for (GEVGraficObject* o : sel) {
        const GEVRect b = o->GetBounds();
        // The size is that of the bounds on the page; an auxiliary line has none to show and
        // passes an empty point.
        panel->SetSize(mainHandlerIs(o, L"Barcode") ? GEVPoint{b.width, b.height} : GEVPoint{},
                       DlgBarCodeBase::Fields::Enabled);
    }
}

void MainEventHandler::UpdateImageInfo() {
    DlgBarCodeBase* panel = frame_ ? frame_->GetPanel(-1) : nullptr;
    // frame_ needs no test of its own here, because a panel can only have come from it.
    if (!panel || !frame_->IsImagePageShown() || view_->CountSelectedBarcodes() != 1)
        return;
    panel->ShowMessageArea(true);
    panel->ClearMessages();
    const std::string text = view_->GetImageInfoText();
    panel->AddMessage(0, std::wstring(text.begin(), text.end()));
}
