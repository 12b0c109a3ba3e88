// The report tool's general page: the limits of a report (details per finding, notes, PDF/VT
// records), the report's units and paper, and the navigator's filter by severity and category.
// Filter boxes act at once; the other entries are taken over when the page is left.
#pragma once

#include "tools/report/rc_rep_general.h"
#include "toolui/dialog_wx_basic.h"

class ReportData;

class PnlRepGeneral : public RCRepGeneral, public DialogWxBasic {
public:
    PnlRepGeneral(wxWindow* parent, ReportData* model);

    bool EnterPage() override;
    bool LeavePage() override;
    void UpdateControls(ControlsUpdate full) override;
    const char* GetHelpId() override { return "ID_Report_General"; }

private:
    void OnSeverity(wxCommandEvent& event);
    void OnCategory(wxCommandEvent& event);

    ReportData* model_;

    wxDECLARE_EVENT_TABLE();
};
