// The rubber-band handler (select by area) and, built on it, the zoom rectangle (zoom to a
// dragged rectangle, or by 1.5 on a click).
#pragma once

#include "view/gev_event_handler.h"

class GEVSpreadRect : public virtual GEVEventHandler {
public:
    GEVSpreadRect() = default;

    virtual void Cancel(QVXView& view) { EndHandler(view, HandlerEnd::Cancelled); }
    virtual void StartHandler(QVXView& view, const GEVPoint& p, int modifiers);
    virtual void Finished(QVXView& view, HandlerEnd end) {}
    virtual bool CanStart(int modifiers) { return true; }
    virtual void SetIdleCursor(QVXView& view, int modifiers);
    virtual void SetDragCursor(QVXView& view, int modifiers);

    // Registers itself (keeping the previous handler) and waits for the button-down.
    void Start(QVXView& view, GEVNotify* target);

    bool OnKeyDown(QVXView& view, const GEVKeyRecord& key) override;
    bool OnKeyUp(QVXView& view, const GEVKeyRecord& key) override;
    bool OnMouseMove(QVXView& view, const GEVPoint& p, int modifiers) override;
    bool OnButtonDown(QVXView& view, const GEVPoint& p, int modifiers) override;
    bool OnButtonUp(QVXView& view, const GEVPoint& p, int modifiers) override;
    void OnTimer(QVXView& view) override;
    void Draw(QVXView& view) override;
    bool EndHandler(QVXView& view, HandlerEnd end) override;

    // Page units; width and height 0 for a click.
    const GEVRect& Result() const { return result_; }
    bool Dragging() const { return dragging_; }

protected:
    bool keyEvent(QVXView& view, const GEVKeyRecord& key);

    int modifiers_ = 0;
    bool dragging_ = false;
    GEVPoint start_;
    GEVPoint current_;
    GEVRect result_;
    GEVNotify* target_ = nullptr;
    GEVEventHandler* previous_ = nullptr;
};

class GEVZoomRect : public GEVSpreadRect {
public:
    void Start(QVXView& view) { GEVSpreadRect::Start(view, nullptr); }

    void Finished(QVXView& view, HandlerEnd end) override;
    bool CanStart(int modifiers) override { return (modifiers & 0x4) == 0; }
    void SetIdleCursor(QVXView& view, int modifiers) override;
    void SetDragCursor(QVXView& view, int modifiers) override;
    void Draw(QVXView& view) override;
};
