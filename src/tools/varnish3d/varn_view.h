// The right pane of the varnish 3D viewer: a page view whose picture is the current frame of
// the model's 3D view, and its one interaction handler, which turns drags into camera
// navigation, wheel steps into single navigation steps and drives the reset flight on a timer.
#pragma once

#include <wx/stopwatch.h>

#include <memory>

#include "view/gev_event_handler.h"
#include "view/gev_go_list.h"
#include "view/qvx_view.h"

class View3DData;

class VarnView : public GEVGoList, public QVXView {
public:
    VarnView(wxWindow* parent, GEVNotify* sink);
    ~VarnView() override;

    // A null model keeps the one before; the view then redraws whole.
    void SetModel(View3DData* model);
    View3DData* Model() const { return model_; }
    // Before the model goes: the view draws nothing from then on.
    void ForgetModel() { model_ = nullptr; }
    void GetExtent(GEVRect& r) override;
    void DrawContent(const GEVRect& pending) override;
    // How often the model drew a frame into the view (tests wait on it).
    int FramesDrawn() const { return framesDrawn_; }

private:
    double margin_ = 0.5;
    double pageMatrix_[6] = {1, 0, 0, 1, 0, 0};
    View3DData* model_ = nullptr;
    GEVNotify* sink_;
    int framesDrawn_ = 0;
};

class VarnEventHandler : public GEVNotify, public virtual GEVEventHandler {
public:
    // Becomes the view's active handler.
    VarnEventHandler(VarnView* view, View3DData* model, GEVNotify* sink);
    ~VarnEventHandler() override;

    bool OnKeyDown(QVXView& view, const GEVKeyRecord& key) override;
    bool OnKeyUp(QVXView& view, const GEVKeyRecord& key) override;
    bool OnMouseMove(QVXView& view, const GEVPoint& p, int modifiers) override;
    bool OnMouseWheel(QVXView& view, const GEVPoint& p, Wheel wheel, int modifiers) override;
    bool OnButtonDown(QVXView& view, const GEVPoint& p, int modifiers) override;
    bool OnButtonUp(QVXView& view, const GEVPoint& p, int modifiers) override;
    void OnTimer(QVXView& view) override;
    // The frame calls it before it deletes the model; afterwards nothing reaches the model.
    void DetachModel() { model_ = nullptr; }

    void StartAnimation();
    void StopAnimation();
    bool Animating() const { return stopwatch_ != nullptr; }

    // --- GEVNotify ---
    void Event(const std::wstring& text, int value, int detail, int flag) override;

    // The mouse mode of the frame's tools: 0 rotate, 1 move, 2 zoom.
    int tool = 0;

private:
    // The page point as whole view pixels.
    void devicePoint(QVXView& view, const GEVPoint& p, int& x, int& y);
    void redraw();

    VarnView* view_;
    View3DData* model_;
    std::unique_ptr<wxStopWatch> stopwatch_;
    long lastTick_ = 0;
    GEVNotify* sink_;
};
