// The view-mode dialog of a job frame that only views its job (imposition templates): which
// sides of the sheets the view shows and how much of the sheet shows through the placed pages.
// A modeless dialog the frame shows and raises; it tells the frame through its GEVNotify:
// "ParamsModified" (flags false, false) when the sides change, "TransparencyDidChange" with
// the slider's value.
#pragma once

#include "impose_editor/rc_dlg_view_mode.h"

class GEVNotify;
class ImpoParam;

class DlgViewMode : public RCDlgViewMode {
public:
    DlgViewMode(wxWindow* frame, GEVNotify* notify, ImpoParam* params);

    // 1 front, 2 back, 3 both (initially).
    int GetSideOption() const;
    int GetTransparency() const;

private:
    void OnSide(wxCommandEvent& event);
    void OnSlider(wxCommandEvent& event);
    void OnCloseButton(wxCommandEvent& event);

    GEVNotify* notify_;
    ImpoParam* params_;
};
