// What the handlers of one gesture with the button held (a measurement, a readout) share: they
// take over from the active handler and, when the gesture ends, erase their overlay, let the
// mouse go and give the view back to the handler before them.
#pragma once

#include "view/gev_event_handler.h"

class GEVGestureHandler : public virtual GEVEventHandler {
public:
    bool EndHandler(QVXView& view, HandlerEnd end) override;

protected:
    // A previous handler still kept is given back to the view.
    void GiveBackPrevious(QVXView& view);

    bool held_ = false; // the gesture runs
    GEVEventHandler* previous_ = nullptr;
};
