/*
 * Draws the model's scene into a scrolling view and turns mouse and timer events into camera
 * navigation and animation. The handler converts page points to device pixels, passes them to the
 * model and redraws when the model reports a change. A press stops a running animation before
 * navigation begins. Both classes use a model they do not own and test the pointer, since the
 * frame can detach it first.
 */
#include "tools/varnish3d/varn_view.h"

#include <wx/defs.h>

#include "infra/dbg_client.h"
#include "tools/varnish3d/view3d_data.h"

VarnView::VarnView(wxWindow* parent, GEVNotify* sink)
    : GEVGoList(0), QVXView(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                            wxHSCROLL | wxVSCROLL | wxBORDER_NONE),
      sink_(sink) {}

VarnView::~VarnView() {
    DBG_TRACE(DBG::LEVEL_INFO, "VarnView::~VarnView", "VarnView deleted");
}

void VarnView::SetModel(View3DData* model) {
    // Null keeps the current model and only recomputes the extent.
    if (model)
        model_ = model;
    get_DC().SetBackground(GEVColor{120, 120, 120, 255});
    const GEVRect box = get_Extends();
    // Flips the y axis: with a box height of 800, y = 0 maps to 800 and y = 800 to 0.
    pageMatrix_[0] = 1;
    pageMatrix_[1] = 0;
    pageMatrix_[2] = 0;
    pageMatrix_[3] = -1;
    pageMatrix_[4] = 0;
    pageMatrix_[5] = box.height;
    // The offset is counted on both sides: x = 10 and width 200 give an extent of 220.
    SetExtent(GEVRect{0, 0, 2 * box.x + box.width, 2 * box.y + box.height}, MinSize::Kept);
    Redraw(GEVRect());
}

void VarnView::GetExtent(GEVRect& r) {
    const GEVRect box = get_Extends();
    // Grows the box evenly: a margin of 5 turns x = 10, width 200 into x = 5, width 210.
    r = GEVRect{box.x - margin_, box.y - margin_, box.width + 2 * margin_,
                box.height + 2 * margin_};
}

void VarnView::DrawContent(const GEVRect&) {
    QVXView::DrawContent(GEVRect());
    if (model_) {
        model_->Draw(get_DC());
        ++framesDrawn_;
    }
    // The 3D view paints whole frames: no follow-up repaint of the framework.
    get_DC().RepaintFlags() = 0;
}

VarnEventHandler::VarnEventHandler(VarnView* view, View3DData* model, GEVNotify* sink)
    : view_(view), model_(model), sink_(sink) {
    timerWanted = false;
    cursorId = 1;
    if (view_)
        view_->RegisterEventHandler(this);
}

VarnEventHandler::~VarnEventHandler() = default;

void VarnEventHandler::Event(const std::wstring&, int, int, int) {
    DBG_TRACE_SCOPE("VarnEventHandler::Event");
}

void VarnEventHandler::devicePoint(QVXView& view, const GEVPoint& p, int& x, int& y) {
    GEVPoint d;
    view.get_DC().PageToDevicePoint(p, d);
    // The cast cuts the fraction off, so 12.9 becomes 12.
    x = static_cast<int>(d.x);
    y = static_cast<int>(d.y);
}

void VarnEventHandler::redraw() {
    if (view_)
        view_->Redraw(GEVRect());
}

bool VarnEventHandler::OnKeyDown(QVXView&, const GEVKeyRecord&) {
    return false;
}

bool VarnEventHandler::OnKeyUp(QVXView& view, const GEVKeyRecord& key) {
    if (key.code != WXK_ALT)
        return false;
    view.SetCursorId(1);
    cursorId = 1;
    return true;
}

// The press counts as handled even without a model.
bool VarnEventHandler::OnButtonDown(QVXView& view, const GEVPoint& p, int modifiers) {
    StopAnimation();
    if (model_) {
        int x = 0, y = 0;
        devicePoint(view, p, x, y);
        if (model_->BeginNavigation(x, y, modifiers, tool))
            redraw();
    }
    return true;
}

bool VarnEventHandler::OnMouseMove(QVXView& view, const GEVPoint& p, int modifiers) {
    if (!model_)
        return false;
    int x = 0, y = 0;
    devicePoint(view, p, x, y);
    const bool moved = model_->MoveNavigation(x, y, modifiers, tool) != 0;
    if (moved)
        redraw();
    return moved;
}

bool VarnEventHandler::OnButtonUp(QVXView& view, const GEVPoint& p, int modifiers) {
    if (model_) {
        int x = 0, y = 0;
        devicePoint(view, p, x, y);
        if (model_->EndNavigation(x, y, modifiers, tool))
            redraw();
    }
    return true;
}

bool VarnEventHandler::OnMouseWheel(QVXView& view, const GEVPoint& p, Wheel wheel, int modifiers) {
    if (!model_)
        return false;
    int x = 0, y = 0;
    devicePoint(view, p, x, y);
    const bool moved = model_->StepNavigation(x, y, wheel == Wheel::Down ? 1 : 0, modifiers) != 0;
    if (moved)
        redraw();
    return moved;
}

void VarnEventHandler::StartAnimation() {
    if (!model_)
        return;
    model_->StartAnimation(0);
    if (model_->IsAnimationRunning()) {
        // Reset together with the new stopwatch, so the first step measures from the start.
        lastTick_ = 0;
        stopwatch_ = std::make_unique<wxStopWatch>();
        if (view_)
            GEVEventHandler::StartTimer(*view_, 40);
    } else if (model_->NeedsRedraw()) {
        redraw();
    }
}

// Advances by the time really elapsed, so late ticks do not slow the animation: from 80 to 120 ms
// the step is 0.04 seconds. A tick within the same millisecond makes no step.
void VarnEventHandler::OnTimer(QVXView&) {
    // A detached model ends the ticks too: nothing is left to animate.
    if (!stopwatch_ || !model_ || !model_->IsAnimationRunning()) {
        timerWanted = false;
        lastTick_ = stopwatch_ ? stopwatch_->Time() : 0;
        return;
    }
    const long t = stopwatch_->Time();
    if (t > lastTick_ && model_) {
        uint8_t done = 0;
        if (model_->StepAnimation(double(t - lastTick_) / 1000.0, done))
            redraw();
        // If the model has already stopped itself, StopAnimation returns early and the next tick
        // clears timerWanted.
        if (done) {
            StopAnimation();
            return;
        }
    }
    lastTick_ = t;
}

// Does nothing when no animation runs, so each button press can call it.
void VarnEventHandler::StopAnimation() {
    if (!model_ || !model_->IsAnimationRunning())
        return;
    if (model_->StopAnimation())
        redraw();
    if (model_->NeedsRedraw())
        redraw();
    // Without a stopwatch, a tick still on its way ends in OnTimer's first test.
    stopwatch_.reset();
    timerWanted = false;
}
