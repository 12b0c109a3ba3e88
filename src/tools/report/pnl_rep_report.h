// The report tool's report page, where a run starts: the profile set with its description,
// export and deletion, the report folder and background template, the report options and
// language, the page range and the run button. Every control shows and writes a setting of the
// model; entries are taken over when the page is left and before every run.
#pragma once

#include "tools/report/rc_rep_report.h"
#include "toolui/dialog_wx_basic.h"

class ReportData;
class wxBookCtrlBase;

class PnlRepReport : public RCRepReport, public DialogWxBasic {
public:
    // The report languages offered (report language 12 is not).
    static constexpr int kLanguageEntries = 12;
    // The notebook page the tool shows after a run whose report stayed closed.
    static constexpr int kHistoryPage = 2;

    PnlRepReport(wxWindow* parent, ReportData* model, wxBookCtrlBase* notebook);

    bool EnterPage() override;
    bool LeavePage() override;
    void UpdateControls(ControlsUpdate full) override;
    void UpdateEnabling() override;
    const char* GetHelpId() override { return "ID_Report_Report"; }

    // The options of the page into the model and the preferences.
    void ApplySettings();
    // The report language of the box into the preferences (the last entry: the user
    // interface's).
    void StoreLanguage();
    // One run: over chosen files while modifier 1 is held, else over the bound document.
    void Run();
    void ExportProfile();
    // The profile editor, modal; its result (2131 saved as, 2132 saved, 2133 cancelled).
    int EditProfile();

    void OnTextEvent(wxFocusEvent& event) override;

private:
    void OnButton(wxCommandEvent& event);
    void OnChoice(wxCommandEvent& event);
    void FillSetChoice();

    ReportData* model_;
    wxBookCtrlBase* notebook_;

    wxDECLARE_EVENT_TABLE();
};
