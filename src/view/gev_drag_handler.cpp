#include "view/gev_drag_handler.h"

#include "view/qvx_view.h"

bool GEVDragHandler::OnButtonUp(QVXView& view, const GEVPoint&, int modifiers) {
    modifiers_ = modifiers;
    return EndHandler(view, HandlerEnd::Finished);
}

void GEVDragHandler::TakeOver(QVXView& view, GEVNotify* target) {
    target_ = target;
    if (view.ActiveHandler() != this) {
        previous_ = view.RegisterEventHandler(this);
    }
    SetIdleCursor(view, modifiers_);
}

void GEVDragHandler::ShowCursor(QVXView& view, int modifiers, int id) {
    modifiers_ = modifiers;
    SetCursor(view, id);
}

bool GEVDragHandler::keyEvent(QVXView& view, const GEVKeyRecord& key) {
    modifiers_ = key.modifiers;
    if (key.code == kGEVKeyEscape) {
        return EndHandler(view, HandlerEnd::Cancelled);
    }
    if (dragging_) {
        SetDragCursor(view, key.modifiers);
    } else {
        SetIdleCursor(view, key.modifiers);
    }
    return true;
}
