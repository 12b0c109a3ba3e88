// The documents view's tooltip: after the mouse has rested a second on a document's row it shows
// the document's folder; a click while it is armed becomes a notification to its listener.
// Armed, it is the view's active interaction handler and gives the view back when it ends.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "view/gev_event_handler.h"
#include "view/gev_types.h"

class QVXToolTip;

class DocsTip : public virtual GEVEventHandler {
public:
    static constexpr int kDelayMs = 1000;

    DocsTip();
    ~DocsTip() override;

    void SetTip(const std::wstring& text, const GEVRect& row);
    // Arms the tip (does nothing while it shows): the mouse position is taken, the handler
    // becomes the view's active one and the one-second wait starts again.
    void Attach(QVXView& view, GEVNotify* listener);

    bool OnKeyDown(QVXView& view, const GEVKeyRecord& key) override;
    bool OnKeyUp(QVXView& view, const GEVKeyRecord& key) override { return true; }
    bool OnMouseMove(QVXView& view, const GEVPoint& p, int modifiers) override;
    // A tip goes when the pointer leaves the view, as a desktop's tool tips do.
    void OnMouseLeave(QVXView& view) override { EndHandler(view, HandlerEnd::Cancelled); }
    bool OnButtonDown(QVXView& view, const GEVPoint& p, int modifiers) override;
    bool OnButtonUp(QVXView& view, const GEVPoint& p, int modifiers) override { return false; }
    bool OnDoubleClick(QVXView& view, const GEVPoint& p, int modifiers) override { return false; }
    void OnTimer(QVXView& view) override;
    bool EndHandler(QVXView& view, HandlerEnd end) override;
    // The wheel and an outside cancel both end the tip.
    virtual bool OnWheelTurned(QVXView& view, int argument);
    virtual bool Cancel(QVXView& view);

    bool IsShown() const { return shown_; }
    bool IsArmed() const { return armed_; }
    QVXToolTip* Window() const { return window_.get(); }
    const std::wstring& Text() const { return text_; }
    bool compare = false; // the compare tool's view: its own notification name

private:
    void restorePrevious(QVXView& view);

    bool shown_ = false;
    bool armed_ = false;
    std::wstring text_;
    GEVPoint armedAt_;
    std::chrono::steady_clock::time_point armedTime_;
    GEVRect row_;
    std::unique_ptr<QVXToolTip> window_;
    GEVNotify* listener_ = nullptr;
    GEVEventHandler* previous_ = nullptr;
};
