// The message box of the tools: the toolkit's message dialog, shown with the host in its modal
// state unless its parent already runs modally (then the state was entered already).
#pragma once

#include <wx/msgdlg.h>

#include <functional>

class KVFPMessageDlg : public wxMessageDialog {
public:
    // A test answers in place of the user: called, inside the host's modal state, instead of
    // the toolkit's modal loop; its answer is the pressed button's id.
    using AnswerSeam = std::function<int(KVFPMessageDlg& dialog)>;
    static void SetAnswerSeam(AnswerSeam seam);

    KVFPMessageDlg(wxWindow* parent, const wxString& message, const wxString& caption, long style,
                   const wxPoint& pos = wxDefaultPosition);
    // The pressed button's id (5100 OK, 5101 Cancel, 5103 Yes, 5104 No).
    int ShowModal() override;

private:
    // The message box's own window is the toolkit's native dialog, not a child window: the
    // parent is kept here.
    wxWindow* parent_;
};
