// The compare report's settings dialog: precision, resolution, report language, units, paper,
// the pages of both documents, the report folder and the template, over the stored "CoRep"
// settings. The caller reads the fields after OK and lets the dialog store them after the run.
#pragma once

#include <memory>
#include <string>

#include "pdf/doc/page_range.h"
#include "tools/compare/cmp_report_settings.h"
#include "tools/compare/rc_dlg_report.h"
#include "view/qvx_dlg_util.h"

class CMPDocSet;

class CMPReport : public RCDlgReport {
public:
    // What the frame compares: its documents, or a compare result file (precision, resolution
    // and pages are then fixed).
    enum class Source : bool { Documents, ResultFile };
    CMPReport(wxWindow* parent, CMPDocSet* docSet, Source source);

    CompareReportSettings settings;
    PageRange pagesA;
    PageRange pagesB;

    // Stores the settings (after the report ran).
    void SaveSettings();
    // The resolutions of the list in the current unit.
    static const int* ResolutionRow(int unit);

    void OnTextEvent(wxFocusEvent& event) override;
    // OK's transfer of the two page fields: a field the user did not touch since its last
    // transfer has nothing to take, which is no failure.
    bool TransferDataFromWindow() override;
    void OnChoice(wxCommandEvent& event);
    void OnButton(wxCommandEvent& event);

private:
    void InitControls(bool resultFile);
    void FillLanguages();
    void FillResolutionChoice();
    void LoadSettings();
    void UpdatePageSelection();
    void UpdateOK();

    CMPDocSet* docSet_;
    QVXDlgUtil util_;
    std::string defaultFolder_;
    std::string defaultTemplate_;

    wxDECLARE_EVENT_TABLE();
};
