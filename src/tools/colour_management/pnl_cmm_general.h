// The colour management tool's preferences page: the processing log (on or off, days after
// which old logs go, folder, paper), colour-control notes, the shared ICC profile folder, the
// dot-area limit and how colour values are shown. The log switch and the value format act at
// once, the ICC folder when its entry is left or browsed; the rest is taken over when the page
// is left.
#pragma once

#include "tools/colour_management/rc_cmm_general.h"
#include "toolui/dialog_common.h"

class CmmData;

class PnlCmmGeneral : public RCCmmGeneral, public DialogCommon {
public:
    PnlCmmGeneral(wxWindow* parent, CmmData* model, ToolRunContext* context);
    ~PnlCmmGeneral() override;

    bool EnterPage() override;
    bool LeavePage() override;
    const char* GetHelpId() override { return "ID_ClrMngmt_Preferences"; }
    DialogData* GetDialogData() override;
    wxWindow* GetWindow() override { return this; }

    void OnCheckBox(wxCommandEvent& event) override;
    void OnKillFocus(wxFocusEvent& event) override;
    void OnBrowse(wxCommandEvent& event) override;
    void OnRadioButton(wxCommandEvent& event) override;

    // The ICC folder entry's text becomes the shared profile folder when it names one; a folder
    // that does not exist puts the current one back into the entry.
    void TakeICCFolder();
    void EnableLogControls();

private:
    void SetTexts();
    void ShowValues();

    CmmData* model_;
};
