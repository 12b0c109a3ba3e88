// The geometry page of the trap parameter-set editor: the trap widths in x and y in the tool's
// length unit, the line split, the line join (bevel, round, miter with its limit) and the
// three-colour joins. It shows the set's values once and writes them back when it is left; the
// unit choice changes the tool's unit at once.
#pragma once

#include "tools/trapping/rc_trap_para_geom.h"
#include "toolui/base_tip_dlg.h"
#include "toolui/dialog_wx_basic.h"

class TrapData;

class PnlTrapParaGeom : public RCTrapParaGeom, public BaseTipDlg, public DialogWxBasic {
public:
    PnlTrapParaGeom(wxWindow* parent, TrapData* model);
    ~PnlTrapParaGeom() override;

    bool LeavePage() override;
    void OnLabelClick(wxMouseEvent& event) override;
    void OnKillFocus(wxFocusEvent& event) override;
    void OnChoice(wxCommandEvent& event) override;

    void TransferToWindow();
    void TransferFromWindow();

private:
    void SetTexts();

    TrapData* model_;
};
