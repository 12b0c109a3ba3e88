// The versioning report's settings dialog: when a report is made (only with differences, or
// always), the report language (stored at once), length and resolution units, paper, report
// folder and template. OK stores the values in the settings model and the versioning report
// preferences; Cancel stores nothing.
#pragma once

#include <string>

#include "tools/versioning/rc_vers_report.h"
#include "view/qvx_dlg_util.h"

class VersionData;

class VersDlgReport : public RCVersReport {
public:
    VersDlgReport(wxWindow* parent, VersionData* data);

    void OnTextEvent(wxFocusEvent& event) override;
    void OnButton(wxCommandEvent& event);
    void OnChoice(wxCommandEvent& event);
    void SaveSettings();

    const std::string& reportFolder() const { return folder_; }
    const std::string& templateFile() const { return template_; }

private:
    void InitControls();
    void LoadSettings();

    VersionData* data_;
    std::string folder_;
    std::string template_;
    QVXDlgUtil util_;

    wxDECLARE_EVENT_TABLE();
};
