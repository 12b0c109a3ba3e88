// The geometry tool's content page (mode 4): the current page's content is moved against its
// boxes by typed offsets from the centre box or by dragging its box in the page view (at once,
// with undo); Apply centres the content in a box, clips it to a box and removes the objects
// outside a box over the page range.
#pragma once

#include "tools/geometry/pnl_geom_common.h"
#include "tools/geometry/rc_geom_content.h"

class PnlGeomContent : public RCGeomContent, public PnlGeomCommon {
public:
    PnlGeomContent(wxWindow* parent, DlgGeometry* owner);

    bool EnterPage() override;
    void ShowValues() override;
    void OnUnitChanged() override;
    bool AfterApply() override;
    bool AfterUndo() override;
    bool CanApply() override;
    const char* GetHelpId() override { return "ID_GeomCtrl_Content"; }
    wxWindow* GetWindow() override { return this; }

    bool OnClick(AVPageView pageView, int x, int y, int flags, int clicks) override;
    void OnAdjustCursor(AVPageView pageView, int x, int y) override;

    void OnKillFocus(wxFocusEvent& event) override;

    void ShowContentRow();
    void ShowBoxRow(int row);
    // The dragged box's offsets from the centre box in the two entries (changed ones only).
    void ShowDragOffsets(const double box[4]);

private:
    void OnCheck(wxCommandEvent& event);
    void OnChoiceEvent(wxCommandEvent& event);
    void OnPaint(wxPaintEvent& event);
    static void OnDragStep(const double box[4], void* data);

    AVCursor moveCursor_ = nullptr;
};
