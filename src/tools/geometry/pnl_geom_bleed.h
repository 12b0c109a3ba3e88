// The geometry tool's bleed page (mode 6): the bleed the pages must have beyond their TrimBox on
// each side, the BleedBox and image-scaling options; the model marks where the current page's
// content stops short of it, and Apply (labelled "complete") extends the content into the bleed.
#pragma once

#include "tools/geometry/pnl_geom_common.h"
#include "tools/geometry/rc_geom_bleed.h"

class PnlGeomBleed : public RCGeomBleed, public PnlGeomCommon {
public:
    PnlGeomBleed(wxWindow* parent, DlgGeometry* owner);

    bool EnterPage() override;
    void ShowValues() override;
    void OnUnitChanged() override { ShowBleedValues(); }
    bool CanApply() override;
    const char* GetHelpId() override { return "ID_GeomCtrl_Bleed"; }
    wxWindow* GetWindow() override { return this; }

    void OnKillFocus(wxFocusEvent& event) override;
    void ShowBleedValues();

private:
    void OnCheck(wxCommandEvent& event);
    // The model's results dropped and the current page checked again.
    void CheckAgain();
};
