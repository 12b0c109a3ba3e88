// The geometry tool's marks page (mode 5): trim marks (with grid marks at the help lines of the
// current grid set), register marks, their offsets, lengths and line widths, the mark colour,
// where the register marks stand, and three options (offsets from the BleedBox, the MediaBox
// grown for the marks, earlier "All" graphics removed). Apply writes the marks.
#pragma once

#include "pdf/doc/view_refresh.h"
#include "tools/geometry/pnl_geom_common.h"
#include "tools/geometry/rc_geom_marks.h"

class PnlGeomMarks : public RCGeomMarks, public PnlGeomCommon {
public:
    PnlGeomMarks(wxWindow* parent, DlgGeometry* owner);

    bool EnterPage() override;
    void ShowValues() override;
    void OnUnitChanged() override { ShowLengths(); }
    bool CanApply() override;
    const char* GetHelpId() override { return "ID_GeomCtrl_Marks"; }
    wxWindow* GetWindow() override { return this; }

    void OnKillFocus(wxFocusEvent& event) override;
    void OnMouseWheel(wxMouseEvent& event) override;

    void ShowLengths();
    void FillColourChoice();
    void FillGridChoice();
    // The trim group (2381) or the register group (2388) enabled or disabled.
    void EnableGroup(int id, bool enable);

private:
    void OnCheck(wxCommandEvent& event);
    void OnChoiceEvent(wxCommandEvent& event);
    void InvalidateGrid(ViewRedraw redraw);
};
