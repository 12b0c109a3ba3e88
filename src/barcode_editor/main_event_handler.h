// The interaction handler of the barcode page view whenever no gesture runs: clicks, drags and
// keys become selections, moves, scalings, rotations, deletions, zooms and undo requests; when a
// gesture ends the current content panel is brought up to date.
#pragma once

#include <memory>
#include <vector>

#include "view/gev_event_handler.h"
#include "view/gev_object_handlers.h"
#include "view/gev_spread_rect.h"

class BarcodeFrame;
class BarcodeView;
class GEVGraficObject;
class GOIcon;

class MainEventHandler : public virtual GEVEventHandler, public GEVNotify {
public:
    MainEventHandler(BarcodeView* view, BarcodeFrame* frame, GEVNotify* notify);
    ~MainEventHandler() override;

    bool OnKeyDown(QVXView& view, const GEVKeyRecord& key) override;
    bool OnKeyUp(QVXView& view, const GEVKeyRecord& key) override;
    bool OnMouseMove(QVXView& view, const GEVPoint& p, int modifiers) override;
    bool OnButtonDown(QVXView& view, const GEVPoint& p, int modifiers) override;
    void Draw(QVXView& view) override;
    void Event(const std::wstring& name, int value, int detail, int flag) override;

    void DeleteSelected();
    void MoveSelection(const std::vector<GEVGraficObject*>& list, double dx, double dy);
    void UpdatePanels(GEVGraficObject* hit);
    void UpdatePositionPanel();
    void UpdateSizePanel();
    void UpdateImageInfo();
    void StartRotate();

    const GEVRect& selectionBox() const { return box_; }

private:
    void send(const wchar_t* name, int value = 0);
    // Exactly one barcode selected, or an auxiliary line selected.
    bool positionShown();

    BarcodeView* view_;
    BarcodeFrame* frame_;
    GEVScaleObj scale_;
    GEVDragObj drag_;
    GEVRotateObj rotate_;
    GEVSpreadRect spread_;
    GEVDragDoc dragDoc_;
    GEVRect box_;
    std::unique_ptr<GOIcon> knob_;
    GEVNotify* notify_;
};
