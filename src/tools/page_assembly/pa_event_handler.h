// The standing interaction handler of the page assembly view: clicks select (an auxiliary line
// always alone), drags move the selection within the destination page, the knobs round the
// selection scale it, Alt-drag pans a zoomed view and a drag on an empty place selects by area;
// keys select all, zoom, measure, turn, pick a mask colour, undo and redo, move the selection by
// one (Shift: ten) pixels and delete it. Changes of the page end with "UpdatePDFManager" to the
// owner; the geometry panel and the owner's buttons follow the selection ("EnableControls",
// "FitLeftPanel"). The handler and the objects it works on live on the UI thread.
#pragma once

#include <memory>
#include <vector>

#include "view/gev_event_handler.h"
#include "view/gev_object_handlers.h"
#include "view/gev_spread_rect.h"

class GEVGraficObject;
class GOIcon;
class PADestView;
class PnlPAGeom;

class PAEventHandler : public GEVNotify, public virtual GEVEventHandler {
public:
    // Registers itself as the view's active handler. None of the three is owned.
    PAEventHandler(PADestView* view, PnlPAGeom* panel, GEVNotify* target);
    ~PAEventHandler() override;

    bool OnKeyDown(QVXView& view, const GEVKeyRecord& key) override;
    bool OnKeyUp(QVXView& view, const GEVKeyRecord& key) override;
    bool OnMouseMove(QVXView& view, const GEVPoint& p, int modifiers) override;
    bool OnButtonDown(QVXView& view, const GEVPoint& p, int modifiers) override;
    bool OnButtonUp(QVXView&, const GEVPoint&, int) override { return false; }
    bool OnDoubleClick(QVXView&, const GEVPoint&, int) override { return false; }
    void OnTimer(QVXView&) override {}
    void Draw(QVXView& view) override;
    void Event(const std::wstring& name, int value, int detail, int flag) override;

    // The panel shows the selection's position (from the destination page's lower-left corner,
    // y up), size, tag and, for one object, its scale and mask colour; then "EnableControls".
    void UpdateUI();
    // The colour controls for a single mask rectangle ("FitLeftPanel" when they change), then
    // UpdateUI.
    void SelectionChanged();
    // Deletes the selected objects (pages and masks take their forms with them). The caller
    // records the undo state.
    void DeleteSelected();
    void StartRotate();
    // View inches; each object is written to its form.
    void MoveSelected(const std::vector<GEVGraficObject*>& objects, double dx, double dy);

    // The knobs' rectangle of the last drawing (view inches; empty: no knobs).
    const GEVRect& SelectionBox() const { return box_; }

private:
    void send(const wchar_t* name, int value = 0);

    PADestView* view_;
    PnlPAGeom* panel_;
    GEVScaleObj scale_;
    GEVDragObj drag_;
    GEVRotateObj rotate_;
    GEVSpreadRect spread_;
    GEVDragDoc dragDoc_;
    GEVRect box_;
    std::unique_ptr<GOIcon> knob_;
    GEVNotify* target_;
};
