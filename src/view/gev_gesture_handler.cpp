#include "view/gev_gesture_handler.h"

#include "view/qvx_view.h"

bool GEVGestureHandler::EndHandler(QVXView& view, HandlerEnd) {
    timerWanted = false;
    if (held_) {
        held_ = false;
        view.Redraw(GEVRect());
        if (view.HasCapture()) {
            view.ReleaseMouse();
        }
        view.UnRegisterEventHandler(previous_);
        previous_ = nullptr;
        return true;
    }
    // Not held: a previous handler is given back all the same (forced or not).
    GiveBackPrevious(view);
    return false;
}

void GEVGestureHandler::GiveBackPrevious(QVXView& view) {
    if (previous_) {
        view.UnRegisterEventHandler(previous_);
        previous_ = nullptr;
    }
}
