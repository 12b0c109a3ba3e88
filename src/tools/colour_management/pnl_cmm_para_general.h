// The general page of the colour-matching parameter-set editor: mapping all spot colours,
// neutral RGB and CMYK graphics to gray with their tolerances, the marks colour All, the zero
// threshold and the compression of rewritten images. A pick in the filter list is written at
// once, the rest when the page is left.
#pragma once

#include "tools/colour_management/rc_cmm_para_general.h"
#include "toolui/base_tip_dlg.h"
#include "toolui/dialog_wx_basic.h"

class CmmData;

class PnlCmmParaGeneral : public RCCmmParaGeneral, public BaseTipDlg, public DialogWxBasic {
public:
    PnlCmmParaGeneral(wxWindow* parent, CmmData* model);
    ~PnlCmmParaGeneral() override;

    bool LeavePage() override;

    void OnCheck(wxCommandEvent& event) override;
    void OnLabelClick(wxMouseEvent& event) override;
    void OnKillFocus(wxFocusEvent& event) override;
    void OnChoice(wxCommandEvent& event) override;

    void ShowValues();
    void StoreValues();
    void UpdateEnable(wxCheckBox* box);

    // The filter list's index of a set's compression code and back (ZIP and JPEG change
    // places); codes the list lacks show as its first item.
    static int FilterIndexOfCode(int code);
    static int FilterCodeOfIndex(int index);

private:
    void InitControls();

    CmmData* model_;
    // Both All rules stored ticked: neither box locks the other, so either can be unticked.
    bool allRulesBoth_ = false;
};
