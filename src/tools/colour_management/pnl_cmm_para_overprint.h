// The overprint page of the colour-matching parameter-set editor: knockout of converted colours,
// gray and CMYK white, black overprint from a limit for chosen object kinds, overprinting gray
// to K, the paper-white background and the CMYK overprint mode. Values are written into the
// model's current set when the page is left.
#pragma once

#include "tools/colour_management/rc_cmm_para_overprint.h"
#include "toolui/base_tip_dlg.h"
#include "toolui/dialog_wx_basic.h"

class CmmData;

class PnlCmmParaOverPrint : public RCCmmParaOverPrint, public BaseTipDlg, public DialogWxBasic {
public:
    PnlCmmParaOverPrint(wxWindow* parent, CmmData* model);
    ~PnlCmmParaOverPrint() override;

    bool EnterPage() override;
    bool LeavePage() override;

    void OnCheckBox(wxCommandEvent& event) override;
    void OnLabelClick(wxMouseEvent& event) override;
    void OnKillFocus(wxFocusEvent& event) override;

    void TransferToWindow();
    void TransferFromWindow();
    // The controls that depend on the black-overprint or the gray-knockout box.
    void UpdateEnable(wxCheckBox* box);

private:
    void SetTexts();
    // The code of the ticked mode button (0 when none is).
    int shownOverprintMode() const;

    CmmData* model_;
    int shownMode_ = 0;
};
