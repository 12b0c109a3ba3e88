// The rules page of the trap parameter-set editor: the step, common density, centre-line and
// colour-scaling limits, spreading white and keep-away; whether objects and images are trapped,
// the direction against images, complex bitmaps and bitmaps to graphics; output without
// DeviceN. It shows the set's values once and writes them back when it is left.
#pragma once

#include "tools/trapping/rc_trap_para_rules.h"
#include "toolui/base_tip_dlg.h"
#include "toolui/dialog_wx_basic.h"

class TrapData;

class PnlTrapParaRules : public RCTrapParaRules, public BaseTipDlg, public DialogWxBasic {
public:
    PnlTrapParaRules(wxWindow* parent, TrapData* model);
    ~PnlTrapParaRules() override;

    bool LeavePage() override;
    void OnLabelClick(wxMouseEvent& event) override;
    void OnKillFocus(wxFocusEvent& event) override;

    void TransferToWindow();
    void TransferFromWindow();

private:
    void SetTexts();

    TrapData* model_;
};
