// The trapping tool's colour-management page: the colour conversion a trapping run applies
// before it traps (embedded CMYK profiles removed, RGB and device-independent colours converted
// to CMYK with the RGB and press profiles, calibrated gray as device gray). It edits the
// colour matching the model keeps for trapping; the values go into it when the page is left.
#pragma once

#include "tools/trapping/rc_trap_cmm.h"
#include "toolui/dialog_wx_basic.h"

class TrapData;

class PnlTrapCMM : public RCTrapCMM, public DialogWxBasic {
public:
    PnlTrapCMM(wxWindow* parent, TrapData* model);
    ~PnlTrapCMM() override;

    bool LeavePage() override;
    const char* GetHelpId() override { return "ID_TrapEditor_ClrMngmnt"; }
    void OnBrowse(wxCommandEvent& event) override;

    void TransferToWindow();
    void TransferFromWindow();

private:
    void SetTexts();

    TrapData* model_;
};
