// The document limits page of the trap parameter-set editor: the largest page content (in
// megabytes), object number and trapping time (minutes:seconds) a run accepts for one page, each
// with its switch, and whether exceeding a switched-on limit is a warning or an error. Values
// the user left alone go back into the set exactly as they were read.
#pragma once

#include <cstdint>

#include "tools/trapping/rc_trap_para_doc.h"
#include "toolui/base_tip_dlg.h"
#include "toolui/dialog_wx_basic.h"

class TrapData;

class PnlTrapParaDoc : public RCTrapParaDoc, public BaseTipDlg, public DialogWxBasic {
public:
    PnlTrapParaDoc(wxWindow* parent, TrapData* model);
    ~PnlTrapParaDoc() override;

    bool LeavePage() override;
    void UpdateControls(ControlsUpdate full) override;
    void OnCheckBox(wxCommandEvent& event) override;
    void OnLabelClick(wxMouseEvent& event) override;
    void OnKillFocus(wxFocusEvent& event) override;

    void TransferToWindow();
    void TransferFromWindow();
    // The exceeded mode of the model's check values in the picture list.
    void ShowExceedMode();
    // A switch enables its own entry; Shared also sets the exceeded-mode controls by all three.
    enum class Controls : bool { Own, Shared };
    void UpdateEnable(int switchId, Controls controls);
    // "m:ss", "m" or anything else as seconds, read in 64 bits and kept within 0..2^31-1.
    static uint32_t ParseTrapTime(const wxString& text);

private:
    void SetTexts();

    TrapData* model_;
    // What the page showed, so that untouched values are stored as read.
    bool shownSwitches_[3] = {false, false, false};
    int shownMode_ = 0;
    wxString shownContent_;
};
