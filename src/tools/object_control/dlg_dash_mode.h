// The dash-pattern dialog of the object-control tool's geometry page: the phase and up to four
// pairs of a dash (on) and a gap (off) length, in the caller's unit (only shown, not
// converted). The dialog edits the caller's count, phase and values in place as each entry is
// left; the caller decides on the result (wxID_OK or wxID_CANCEL) whether to use them.
#pragma once

#include "tools/object_control/rc_dash_mode.h"
#include "toolui/dialog_wx_basic.h"

class DlgDashMode : public RCDashMode, public DialogWxBasic {
public:
    // The pattern entries shown (on 1, off 1, ..., off 4).
    static constexpr int kEntries = 8;

    // values: at least kEntries doubles; the entries beyond the count keep their place.
    DlgDashMode(wxWindow* parent, int* count, double* phase, double* values,
                const wxString& unitText);
    ~DlgDashMode() override;

    void OnKillFocus(wxFocusEvent& event) override;

    // Pattern entry k (0 to 7).
    KVUIDbleCtrl* PatternEntry(int k) const;

private:
    void InitControls(const wxString& unitText);
    void OnButton(wxCommandEvent& event);

    int* m_count;
    double* m_phase;
    double* m_values;
    wxDECLARE_EVENT_TABLE();
};
