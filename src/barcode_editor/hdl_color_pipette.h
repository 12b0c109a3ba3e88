// The colour pipette: an interaction handler that a frame puts on its page view for one pick.
// A click reads the colour of the page content under the mouse through the page's forms
// manager (a spot colour with its tint, else the process values) and tells the frame; the
// button's release ends the run unless Alt was held, which keeps the pipette open until a key
// is released. Ending gives the view back to the handler that was active before. It needs only
// a view, a page matrix, a notify target and a forms manager, so every tool frame may use it.
#pragma once

#include "marks/mark_color.h"
#include "view/gev_event_handler.h"
#include "view/gev_types.h"

class FormsPDFManager;

// What the pipettes share: holding the view while running, giving it back at the end, and the
// end rules. Escape (or F8, which the view gives the same code) without modifiers ends a
// pipette; a button released with Alt keeps it open, and then any released key ends it.
class PipetteHandler : public virtual GEVEventHandler {
public:
    bool OnKeyDown(QVXView& view, const GEVKeyRecord& key) override;
    bool OnKeyUp(QVXView& view, const GEVKeyRecord& key) override;
    bool OnButtonUp(QVXView& view, const GEVPoint& p, int modifiers) override;
    // Hands the view back to the handler that was active before; nothing when not running.
    void End(QVXView& view);
    bool IsRunning(const QVXView& view) const;
    bool keepOpen() const { return keepOpen_; }

protected:
    // Ends a run still going, then takes the view with the given cursor.
    void Begin(QVXView& view, int cursor);

private:
    bool keepOpen_ = false;
    GEVEventHandler* previous_ = nullptr;
    bool running_ = false;
};

class HdlColorPipette : public PipetteHandler {
public:
    HdlColorPipette() = default;
    ~HdlColorPipette() override;
    bool OnButtonDown(QVXView& view, const GEVPoint& p, int modifiers) override;
    // pageMatrix maps the view's object space to page inches from the CropBox's lower left.
    void Start(QVXView& view, const GEVMatrix& pageMatrix, GEVNotify* notify,
               FormsPDFManager* manager);
    // The colour of the last pick.
    const MarkColor& pickedColor() const { return picked_; }

private:
    GEVMatrix pageMatrix_;
    FormsPDFManager* manager_ = nullptr;
    MarkColor picked_;
    GEVNotify* notify_ = nullptr;
};
