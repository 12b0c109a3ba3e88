// The geometry tool's format page (mode 2): a rotation (by 90, 180 or 270 degrees, forced
// portrait or landscape, or a flip) and one of three scalings (the content, the page, or the
// page fitted to a size taken from a stored page-box set or typed). Apply runs them over the
// page range; the page itself draws nothing.
#pragma once

#include "tools/geometry/pnl_geom_common.h"
#include "tools/geometry/rc_geom_format.h"

class PnlGeomFormat : public RCGeomFormat, public PnlGeomCommon {
public:
    PnlGeomFormat(wxWindow* parent, DlgGeometry* owner);

    bool EnterPage() override;
    void ShowValues() override;
    void OnUnitChanged() override;
    bool AfterApply() override;
    bool AfterUndo() override;
    bool CanApply() override;
    const char* GetHelpId() override { return "ID_GeomCtrl_Format"; }
    wxWindow* GetWindow() override { return this; }

    void OnKillFocus(wxFocusEvent& event) override;
    void OnMouseWheel(wxMouseEvent& event) override;

    // The group of scaling kind 0 (page), 1 (content) or 2 (fit) enabled or disabled (and then
    // unticked).
    void EnableGroup(int kind, bool enable);
    void ShowBasedOnBox();
    void ShowFitSize();
    void ShowPageScale();

private:
    void InitControls();
    void OnCheck(wxCommandEvent& event);
    void OnChoiceEvent(wxCommandEvent& event);
    wxCheckBox* GroupCheck(int kind) const;
};
