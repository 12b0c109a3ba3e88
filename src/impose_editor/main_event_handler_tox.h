// The sheet view's standing mouse and key handler: a click selects the placed page under it
// (Shift or Control adds to the selection), a drag moves the information text or a PDF mark
// on either surface (the job's parameters change and "ParamsModified" goes to the frame),
// Alt-drag pans a zoomed view, and the letter keys
// F (fit width), H (fit height), L (last view), M (tape measure) and Z (zoom window), with
// Ctrl + and Ctrl - to zoom in and out. Owned by the job frame.
#pragma once

#include <memory>
#include <string>

#include "jobticket/impo_sheet_rec.h"
#include "view/gev_panning_handler.h"

class ImposedView;

class MainEventHandlerTOX : public GEVPanningHandler {
public:
    // Registers itself as the view's handler; kind is handed on with the events it sends.
    MainEventHandlerTOX(ImposedView* view, GEVNotify* notify, int kind);
    ~MainEventHandlerTOX() override;

    bool OnKeyDown(QVXView& view, const GEVKeyRecord& key) override;
    bool OnMouseMove(QVXView& view, const GEVPoint& p, int modifiers) override;
    bool OnButtonDown(QVXView& view, const GEVPoint& p, int modifiers) override;
    bool OnButtonUp(QVXView& view, const GEVPoint& p, int modifiers) override;
    bool OnDoubleClick(QVXView& view, const GEVPoint& p, int modifiers) override;

private:
    ImposedView* view_;
    GEVNotify* notify_;
    int kind_;
    // The mark being dragged (a copy: the result goes with the re-imposition) and where.
    bool movingMark_ = false;
    PlacedObjectRec moved_;
    GEVPoint moveStart_;
};
