// The trapping tool's preferences page: the processing log (written or not, days after which
// old logs go, the log folder, the paper of the log pages, the annotation of the parameters
// used) and the trap highlight of the editor (dimmed content, trap-width magnification). The
// write-log box opens and closes the log at once; the rest goes into the model when the page is
// left, values the user left alone exactly as they were read.
#pragma once

#include "tools/trapping/rc_trap_general.h"
#include "toolui/dialog_wx_basic.h"

class TrapData;

class PnlTrapGeneral : public RCTrapGeneral, public DialogWxBasic {
public:
    PnlTrapGeneral(wxWindow* parent, TrapData* model);
    ~PnlTrapGeneral() override;

    bool LeavePage() override;
    const char* GetHelpId() override { return "ID_TrapEditor_Preferences"; }
    void OnCheckBox(wxCommandEvent& event) override;
    void OnBrowse(wxCommandEvent& event) override;

    void TransferToWindow();
    void TransferFromWindow();
    void UpdateEnable();
    // The magnification item of a stored trap-width scale (the step at or below it).
    static int TrapWidthItem(int scale);

private:
    void SetTexts();

    TrapData* model_;
    bool shownSoften_ = false;
    int shownWidthItem_ = 0;
};
