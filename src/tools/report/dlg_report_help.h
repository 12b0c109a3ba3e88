// The help popup of the report tool's check pages: one help text of the text table, wrapped at
// 280 pixels in a box that fits it, placed beside the clicked label. A click on the text, Escape
// or a close request closes it; the panels open it through BaseTipDlg, whose window factory this tool registers.
#pragma once

#include "tools/report/rc_rep_help.h"
#include "toolui/dialog_wx_basic.h"

class DlgReportHelp : public RCRepHelp, public DialogWxBasic {
public:
    static constexpr int kWrapWidth = 280;

    DlgReportHelp(wxWindow* parent, int x, int y, const char* textKey);

    void OnLeftUp(wxMouseEvent& event) override;

private:
    void End();
};
