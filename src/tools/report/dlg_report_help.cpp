// The report tool's help popup.
#include "tools/report/dlg_report_help.h"

#include <wx/event.h>

#include "toolui/app_text_wx.h"
#include "toolui/base_tip_dlg.h"
#include "toolui/tool_environment.h"

namespace {

// The check pages' help labels open this popup.
const bool gReportHelpRegistered =
    (SetTipWindowFactory([](wxWindow* parent, const wxPoint& at, const char* key) -> wxWindow* {
         return new DlgReportHelp(parent, at.x, at.y, key);
     }),
     true);

} // namespace

DlgReportHelp::DlgReportHelp(wxWindow* parent, int x, int y, const char* textKey)
    : RCRepHelp(parent) {
    m_labelHelp->SetLabel(AppWxText(textKey ? textKey : ""));
    // The text is wrapped again once it is set, and the box fits what it became: an estimate
    // of the lines from the text's width cuts off words that wrap early.
    m_labelHelp->Wrap(kWrapWidth);
    m_labelHelp->InvalidateBestSize();
    // The popup's own size is the least it takes; a longer text makes it taller.
    wxSize size = ClientToWindowSize(GetSizer()->GetMinSize());
    size.IncTo(wxSize(300, 103));
    SetMinSize(size);
    SetSize(size);
    Move(x, y);
    Layout();
    // The popup has no Cancel button, so a dialog's own handling would only hide it on a close
    // request (Alt+F4) and ignore Escape: both end it as a click on its text does.
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { End(); });
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
        if (event.GetKeyCode() == WXK_ESCAPE)
            End();
        else
            event.Skip();
    });
}

void DlgReportHelp::End() {
    Hide();
    Destroy();
}

void DlgReportHelp::OnLeftUp(wxMouseEvent& event) {
    // Only a click on the text closes the popup; its margin keeps it open.
    if (event.GetEventObject() == m_labelHelp) {
        End();
        return;
    }
    event.Skip();
}
