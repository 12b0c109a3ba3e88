// The profile editor: the modal dialog in which the user edits the report tool's current
// preflight profile on tabbed pages (description, document, PDF/X, and the page notebooks of
// the check groups). Every page edits the model's profile in place; the buttons save it under
// its name or a new name in the profile folder and close, or close without saving (the caller
// then reloads the set). A unit choice sets the length unit the pages show.
#pragma once

#include "tools/report/rc_rep_para.h"
#include "tools/report/rc_rep_para_page_nb.h"
#include "toolui/dialog_common.h"

class ReportData;

// One tab of check panels of one check group (kind 0 pages, 1 images, 2 fonts, 3 colours,
// 4 content); its page operations go to the inner notebook's current panel.
class PnlRepParaPageNB : public RCRepParaPageNB, public DialogWxBasic {
public:
    PnlRepParaPageNB(wxWindow* parent, ReportData* model, int kind);

    bool EnterPage() override;
    bool LeavePage() override;
    void RefreshPage() override;
    void OnPageChanged(wxNotebookEvent& event) override;
    int kind() const { return kind_; }

private:
    DialogBasic* CurrentPanel() const;
    int kind_;
};

class DlgReportPara : public RCRepPara, public DialogCommon {
public:
    enum Result : int { kSavedAs = 2131, kSaved = 2132, kCancelled = 2133 };

    DlgReportPara(wxWindow* parent, ReportData* model);
    ~DlgReportPara() override;

    // Called before the modal loop: enters the current page and enables Save and Close.
    bool EnterPage() override;
    bool LeavePage() override;
    DialogData* GetDialogData() override;
    wxWindow* GetWindow() override { return this; }

    void OnButton(wxCommandEvent& event);
    void OnClose(wxCloseEvent& event);
    void OnChoice(wxCommandEvent& event) override;
    void OnBookPageChanged(wxAuiNotebookEvent& event);

    // Save As into the settings folder only: the chosen path's folder must be that folder.
    bool IsInSettingsFolder(const wxString& path) const;
    // Ends the modal loop with the result (a dialog not run modally keeps it as its return code).
    void Finish(int result);

private:
    void CreatePages();
    void PlaceFromPalette(wxWindow* parent);
    // The notebook's least size from its pages' (wxAuiNotebook asks none of them).
    void FitBook();
    void ShowWriteError();

    ReportData* model_;

    wxDECLARE_EVENT_TABLE();
};
