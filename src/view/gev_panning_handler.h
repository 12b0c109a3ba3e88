// The standing handler of a tool's page view shares the pan: Alt over a zoomed page shows the
// hand, a drag then moves the page, and letting Alt go gives the arrow back. The pan's end comes
// back to it as an event it has no use for.
#pragma once

#include <memory>
#include <string>

#include "view/gev_event_handler.h"

class GEVDragDoc;

class GEVPanningHandler : public GEVNotify, public virtual GEVEventHandler {
public:
    GEVPanningHandler();
    ~GEVPanningHandler() override;

    bool OnKeyUp(QVXView& view, const GEVKeyRecord& key) override;
    void Event(const std::wstring&, int, int, int) override {}

protected:
    // Alt alone over a zoomed page: a button-down there starts the pan.
    static bool PansWith(QVXView& view, int modifiers);
    // The pan from the button-down at p.
    void StartPan(QVXView& view, const GEVPoint& p, int modifiers);

private:
    std::unique_ptr<GEVDragDoc> drag_;
};
