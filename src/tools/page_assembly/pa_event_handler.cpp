/*
 * Turns mouse and key input on the destination view into selections, gestures and edits of the
 * placed objects, and reports to the owner by named messages. A press picks one of the gesture
 * members, which works on until its end comes back through Event, where the owner is asked to
 * update the page. The rectangle box_ is shared: Draw and OnButtonDown work it out, OnMouseMove
 * only reads it for the cursor. Selection changes made here pass through SelectionChanged, which
 * settles the colour controls first and then the fields and buttons.
 */
#include "tools/page_assembly/pa_event_handler.h"

#include "infra/dbg_client.h"
#include "tools/page_assembly/pa_dest_view.h"
#include "tools/page_assembly/pa_objects.h"
#include "tools/page_assembly/pnl_pa_geom.h"
#include "view/gev_device_context.h"
#include "view/gev_shapes.h"

namespace {

constexpr int kPAAlt = 0x8;
// Two bits, 0x10 and 0x4. The undo test accepts either of them, while the zoom test compares the
// whole value and so wants both and nothing else.
constexpr int kPAControl = 0x14;
constexpr int kPAShift = 0x3;

bool paIsAuxLine(const GEVGraficObject* o) {
    return o && o->get_Name() == L"AuxLine";
}

// Objects the knobs scale: pages, strips and masks that are not locked.
bool paTakesKnobs(const GEVGraficObject* o) {
    return o->selected && o->movable && !paIsAuxLine(o);
}

// The union of the knob-taking selected objects' bounds (empty without a width and a height).
GEVRect paKnobBox(PADestView* view) {
    GEVRect box;
    for (GEVGraficObject* o : view->Objects())
        if (paTakesKnobs(o))
            UnionRect(box, o->GetBounds());
    // A box 3 wide and 0 high also counts as empty, so callers need only IsEmpty() before drawing
    // knobs or looking for a grip.
    return box.width != 0 && box.height != 0 ? box : GEVRect{};
}

} // namespace

// The view must outlive this handler, because the destructor calls it. The panel and the target
// may be null; their uses are guarded.
PAEventHandler::PAEventHandler(PADestView* view, PnlPAGeom* panel, GEVNotify* target)
    : view_(view), panel_(panel), target_(target) {
    view_->RegisterEventHandler(this);
    knob_ = std::make_unique<GOIcon>(L"Knobbie.png", GEVPoint{0, 0}, 2);
}

PAEventHandler::~PAEventHandler() {
    // An interaction still running hands the view back; the view must not keep this handler.
    for (GEVEventHandler* h :
         {static_cast<GEVEventHandler*>(&scale_), static_cast<GEVEventHandler*>(&drag_),
          static_cast<GEVEventHandler*>(&rotate_), static_cast<GEVEventHandler*>(&spread_),
          static_cast<GEVEventHandler*>(&dragDoc_)})
        if (view_->ActiveHandler() == h)
            h->EndHandler(*view_, HandlerEnd::Cancelled);
    // Ending a gesture above can make this handler the active one again, so this test has to
    // follow the loop.
    if (view_->ActiveHandler() == static_cast<GEVEventHandler*>(this))
        view_->UnRegisterEventHandler(nullptr);
}

void PAEventHandler::send(const wchar_t* name, int value) {
    if (target_)
        target_->Event(name, value, 0, 0);
}

// The order of the tests decides what a press means: knob, Alt pan, object, empty place. A knob
// lying over an object therefore scales and does not reselect.
bool PAEventHandler::OnButtonDown(QVXView& qv, const GEVPoint& p, int modifiers) {
    GEVDeviceContext& dc = view_->get_DC();
    GEVGraficObject* hit = view_->GEVGoList::HitTest(dc, p);
    // The selection may have changed since the knobs were last drawn.
    box_ = view_->AllSelectedMovable() ? paKnobBox(view_) : GEVRect{};
    const int grip = box_.IsEmpty() ? 0 : GetGripAt(qv, box_, p);
    if (grip >= 1) {
        scale_.Start(qv, this, view_, grip);
        return true;
    }
    if (modifiers == kPAAlt && view_->IsZoomActive()) {
        dragDoc_.Start(qv, this);
        // The press was delivered to this handler, so the gesture gets it passed on by hand.
        dragDoc_.OnButtonDown(qv, p, modifiers);
        return true;
    }
    if (hit) {
        // An auxiliary line is always selected alone.
        const int mods = paIsAuxLine(hit) || view_->IsAuxLineSelected() ? 0 : modifiers;
        // The result is tested for still being selected, since a click that takes an object out of
        // the selection must not begin a drag.
        GEVGraficObject* now = view_->Select(dc, p, mods);
        view_->RedrawAll();
        SelectionChanged();
        if (now && now->selected && view_->CountSelected() > 0) {
            drag_.confineRect = view_->GetDestPageRect();
            GEVPoint start = p;
            drag_.Start(qv, this, view_, now, start);
        } else {
            view_->RedrawAll();
        }
        return true;
    }
    view_->DeselectAll(dc);
    view_->RedrawAll();
    SelectionChanged();
    spread_.Start(qv, this);
    spread_.OnButtonDown(qv, p, modifiers);
    return true;
}

bool PAEventHandler::OnMouseMove(QVXView& qv, const GEVPoint& p, int modifiers) {
    // The page cursor appears under the same condition that starts the pan in OnButtonDown, so the
    // two must be changed together.
    ShowGripCursor(qv, box_, p,
                   modifiers == kPAAlt && view_->IsZoomActive() ? Drag::Page : Drag::Objects);
    return false;
}

void PAEventHandler::Event(const std::wstring& name, int, int, int flag) {
    DBG_TRACE_SCOPE("PAFrame::Event");
    if (name == L"GEVSpreadRect finished") {
        // Any other flag leaves the selection empty, as the press on the empty place already
        // cleared it.
        if (flag != 1)
            return;
        view_->Select(view_->get_DC(), spread_.Result(), GEVGoList::RectPick::Enclosed);
        view_->RedrawAll();
        SelectionChanged();
    } else if (name == L"GEVDragObj finished" || name == L"GEVRotateObj finished" ||
               name == L"GEVScaleObj finished" || name == L"GEVDragDoc finished") {
        send(L"UpdatePDFManager");
        UpdateUI();
    }
}

bool PAEventHandler::OnKeyDown(QVXView& qv, const GEVKeyRecord& key) {
    // Runs ahead of the key tests, and its result is kept so that a key nobody else wants still
    // returns it.
    const bool handled = HandCursorForAlt(qv, key);
    if (key.kind == 1 && key.modifiers == 0) {
        switch (key.code) {
        case 'A':
            view_->SelectAll(view_->get_DC());
            view_->RedrawAll();
            SelectionChanged();
            return true;
        case 'R':
            StartRotate();
            return true;
        case 'P':
            if (view_->CountSelectedMasks() > 0)
                send(L"DoColorPipette");
            return true;
        default:
            return ViewLetterKey(qv, key.code) || handled;
        }
    }
    if (key.kind == 1 && (key.modifiers & kPAControl) != 0) {
        if (key.code != 'Z')
            return handled;
        // The frame reads a value above 0 as undo: Z with Control sends 1, with Shift added 0.
        send(L"DoUndoRedo", (key.modifiers & kPAShift) != 0 ? 0 : 1);
        return true;
    }
    if (key.kind != 2)
        return handled;
    if (key.modifiers == kPAControl)
        return ZoomByKey(qv, key.code) || handled;
    const bool arrow = key.code >= 3 && key.code <= 6;
    const bool erase = key.code == 10 || key.code == 11;
    if (!arrow && !erase)
        return handled;
    // Tested before BeforeChange, so a key refused on a locked object leaves no undo state without
    // a change.
    if (!view_->AllSelectedMovable())
        return true;
    // Like every other edit, these keys leave an undo state behind.
    view_->BeforeChange();
    if (erase) {
        DeleteSelected();
        return true;
    }
    std::vector<GEVGraficObject*> selection;
    view_->GetSelection(selection);
    double dx = 0, dy = 0;
    ArrowStep(view_->get_DC(), key.code, key.modifiers == kPAShift, dx, dy);
    MoveSelected(selection, dx, dy);
    return true;
}

bool PAEventHandler::OnKeyUp(QVXView& qv, const GEVKeyRecord& key) {
    return ArrowCursorAfterAlt(qv, key);
}

void PAEventHandler::MoveSelected(const std::vector<GEVGraficObject*>& objects, double dx,
                                  double dy) {
    // The matrix is a pure shift, so the reference point has no influence: with dx 0.5 a point at
    // x 2 goes to 2.5. No undo state is recorded here; the caller does that first.
    for (GEVGraficObject* o : objects)
        o->TransformAbout(view_->get_DC(), GEVMatrix{1, 0, 0, 1, dx, dy}, GEVPoint{0, 0});
    view_->RedrawAll();
    send(L"UpdatePDFManager");
    SelectionChanged();
}

void PAEventHandler::DeleteSelected() {
    // Pages and masks own their forms: deleting them takes the forms off the page.
    view_->DeleteSelected();
    view_->RedrawAll();
    send(L"UpdatePDFManager");
    SelectionChanged();
}

void PAEventHandler::StartRotate() {
    rotate_.Start(*view_, this, view_);
}

void PAEventHandler::Draw(QVXView& qv) {
    box_ = paKnobBox(view_);
    GEVRect visible;
    qv.get_VisibleRect(visible);
    GEVDeviceContext& dc = qv.get_DC();
    if (!box_.IsEmpty())
        DrawKnobs(dc, *knob_, box_, visible);
    view_->DrawBullsEyes(visible);
}

void PAEventHandler::SelectionChanged() {
    bool mask = false;
    int n = 0;
    for (GEVGraficObject* o : view_->Objects()) {
        if (!o->selected)
            continue;
        ++n;
        mask = mask || o->get_Name() == L"MaskRect";
    }
    // One mask together with one page sets mask but gives n = 2, so the colour controls need both
    // conditions.
    if (panel_ && panel_->ShowColourControls(mask && n == 1))
        send(L"FitLeftPanel");
    UpdateUI();
}

void PAEventHandler::UpdateUI() {
    if (panel_) {
        const int n = view_->CountSelected();
        if (n == 0) {
            panel_->EnableFields(0, PnlPAGeom::Tags::Barred);
        } else if (view_->AllSelectedMovable()) {
            GEVRect r;
            GEVGraficObject* first = view_->GetSelectionRect(r);
            const GEVRect d = view_->GetDestPageRect();
            panel_->EnableFields(n, view_->CountSelectedMasks() == 0 ? PnlPAGeom::Tags::Allowed
                                                                     : PnlPAGeom::Tags::Barred);
            // View y runs downwards and the field's y upwards, so the lower edges are subtracted:
            // a page at y 1 with height 11 and an object at y 2 with height 3 give 12 - 5 = 7.
            panel_->SetPosition(r.x - d.x, (d.y + d.height) - (r.y + r.height));
            panel_->SetSize(r.width, r.height);
            panel_->SetTag(view_->GetSelectedTag());
            if (n == 1 && first) {
                double sx = 0, sy = 0;
                first->get_Matrix().GetScale(sx, sy);
                panel_->SetScale(sx, sy);
                if (auto* mask = dynamic_cast<GOMaskRect*>(first))
                    panel_->SetColour(mask->Color());
            }
        } else {
            // A locked object takes no edits from the fields either.
            panel_->EnableFields(0, PnlPAGeom::Tags::Barred);
        }
    }
    // Sent without a panel too, because the owner's buttons depend on the selection as well.
    send(L"EnableControls");
}
