// The black and text page of the trap parameter-set editor: how black traps (width scaling,
// colour and density limits), which black objects overprint (text up to a size, lines up to a
// width, graphics), the opaque colour limit, and the small-text and thin-line limits with their
// width scaling. The length rows follow the tool's unit each time the page is shown; the values
// go back into the set when the page is left.
#pragma once

#include <string>

#include "tools/trapping/rc_trap_para_black.h"
#include "toolui/base_tip_dlg.h"
#include "toolui/dialog_wx_basic.h"

class TrapData;

class PnlTrapParaBlack : public RCTrapParaBlack, public BaseTipDlg, public DialogWxBasic {
public:
    // The largest line widths the page takes, in points (999 points, the default black line).
    static constexpr double kMaxLinePoints = 999;

    PnlTrapParaBlack(wxWindow* parent, TrapData* model);
    ~PnlTrapParaBlack() override;

    bool EnterPage() override;
    bool LeavePage() override;
    void OnLabelClick(wxMouseEvent& event) override;
    void OnKillFocus(wxFocusEvent& event) override;
    void OnCheckBox(wxCommandEvent& event) override;

    void TransferToWindow();
    void TransferFromWindow();
    // "mm", "cm", "pt", "inch", "um" for the unit codes 0 to 4, else "".
    static std::string UnitName(int unit);

private:
    void SetTexts();

    TrapData* model_;
};
