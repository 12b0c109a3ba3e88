// What the handlers that follow one drag over the page share: they take over from the active
// handler (given back at the end), show one cursor while they wait for the button and another
// while the drag runs, and end on Escape or on the button's release.
#pragma once

#include "view/gev_event_handler.h"

class GEVDragHandler : public virtual GEVEventHandler {
public:
    virtual void Cancel(QVXView& view) { EndHandler(view, HandlerEnd::Cancelled); }
    virtual void StartHandler(QVXView& view, const GEVPoint& p, int modifiers) = 0;
    virtual void SetIdleCursor(QVXView& view, int modifiers) = 0;
    virtual void SetDragCursor(QVXView& view, int modifiers) = 0;

    bool OnButtonUp(QVXView& view, const GEVPoint& p, int modifiers) override;

protected:
    // Takes over from the active handler (unless it is this one) and shows the idle cursor.
    void TakeOver(QVXView& view, GEVNotify* target);
    // The cursor id of this handler and of the view, with the modifiers it stands for.
    void ShowCursor(QVXView& view, int modifiers, int id);
    // Escape cancels; any other key shows the cursor for its modifiers.
    bool keyEvent(QVXView& view, const GEVKeyRecord& key);

    int modifiers_ = 0;
    bool dragging_ = false;
    GEVPoint start_;
    GEVPoint current_;
    GEVNotify* target_ = nullptr;
    GEVEventHandler* previous_ = nullptr;
};
