// The job frame's parameter tab: a notebook beside the sheet view with the view page (which
// sides the view shows, the transparency of the placed pages) and the job page (method, folding
// scheme, sheet size in the editor's unit, number up, print range and the information line).
// Edits go into the job's parameters and reach the frame through its GEVNotify:
// "ParamsModified" (flag1 true when marks must be renewed) and "TransparencyDidChange".
#pragma once

#include "impose_editor/rc_dlg_tab_impo_param.h"

class GEVNotify;
class ImpoParam;

class DlgTabImpoParam : public RCDlgTabImpoParam {
public:
    DlgTabImpoParam(wxWindow* frame, GEVNotify* notify, ImpoParam* params);

    // Refreshes every page from the parameters (and the editor's unit).
    void UpdateTabs();
    // 1 front, 2 back, 3 both (initially).
    int GetSideOption() const;
    int GetTransparency() const;

private:
    void OnSide(wxCommandEvent& event);
    void OnSlider(wxCommandEvent& event);
    void OnNumberUp(wxSpinEvent& event);
    void OnInfoText(wxCommandEvent& event);

    GEVNotify* notify_;
    ImpoParam* params_;
    bool updating_ = false;
};
