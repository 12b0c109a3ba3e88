// The rubber-band handler (select by area) and, built on it, the zoom rectangle (zoom to a
// dragged rectangle, or by 1.5 on a click).
#pragma once

#include "view/gev_drag_handler.h"

class GEVSpreadRect : public GEVDragHandler {
public:
    GEVSpreadRect() = default;

    void StartHandler(QVXView& view, const GEVPoint& p, int modifiers) override;
    virtual void Finished(QVXView& view, HandlerEnd end) {}
    virtual bool CanStart(int modifiers) { return true; }
    void SetIdleCursor(QVXView& view, int modifiers) override;
    void SetDragCursor(QVXView& view, int modifiers) override;

    // Registers itself (keeping the previous handler) and waits for the button-down.
    void Start(QVXView& view, GEVNotify* target);

    bool OnKeyDown(QVXView& view, const GEVKeyRecord& key) override { return keyEvent(view, key); }
    bool OnKeyUp(QVXView& view, const GEVKeyRecord& key) override { return keyEvent(view, key); }
    bool OnMouseMove(QVXView& view, const GEVPoint& p, int modifiers) override;
    bool OnButtonDown(QVXView& view, const GEVPoint& p, int modifiers) override;
    void OnTimer(QVXView& view) override;
    void Draw(QVXView& view) override;
    bool EndHandler(QVXView& view, HandlerEnd end) override;

    // Page units; width and height 0 for a click.
    const GEVRect& Result() const { return result_; }
    bool Dragging() const { return dragging_; }

protected:
    GEVRect result_;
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
