// The geometry tool's proof-colour page (mode 1): the proof colour (name and CMYK), the boxes
// outlined, the help lines of a grid set with their reference box, the dimensioning text and the
// line style. The model draws the ticked boxes green and the grid blue over the page view; Apply
// writes them into the pages in the proof colour, and the second button removes every graphic
// the tool drew in it.
#pragma once

#include "pdf/doc/view_refresh.h"
#include "tools/geometry/pnl_geom_common.h"
#include "tools/geometry/rc_geom_proof_color.h"

class PnlGeomProofColor : public RCGeomProofColor, public PnlGeomCommon {
public:
    PnlGeomProofColor(wxWindow* parent, DlgGeometry* owner);
    ~PnlGeomProofColor() override;

    bool EnterPage() override;
    void ShowValues() override;
    void OnUnitChanged() override;
    bool AfterUndo() override;
    bool CanApply() override;
    const char* GetHelpId() override { return "ID_GeomCtrl_ProofColor"; }
    wxWindow* GetWindow() override { return this; }

    void OnKillFocus(wxFocusEvent& event) override;

    // The enable state of the set controls and the owner's buttons.
    void EnableControls();
    void UpdateSwatch();
    void FillGridChoice();
    // The grid-set editor on the model's grid; Cancel puts the grid back as it was.
    int EditGrid();

private:
    void InitControls();
    void InitValues();
    void OnCommand(wxCommandEvent& event);
    void OnNameKeyUp(wxKeyEvent& event);
    void InvalidateGrid(ViewRedraw redraw);
    void InvalidateBoxes(ViewRedraw redraw);
};
