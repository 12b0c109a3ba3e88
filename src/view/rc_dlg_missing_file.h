// The generated layout of the imposition editor's missing-file dialog: an icon with two labels,
// the missing path, an entry field with a browse button, "Retry!" and "Cancel!".
#pragma once

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

class RCDlgMissingFile : public wxDialog {
public:
    RCDlgMissingFile(wxWindow* parent, wxWindowID id, const wxString& title,
                     const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                     long style = wxDEFAULT_DIALOG_STYLE);
    ~RCDlgMissingFile() override;

    // The entry field lost the focus; lets the event go on.
    virtual void OnEntryKillFocus(wxFocusEvent& event) { event.Skip(); }

    wxStaticBitmap* icon = nullptr;
    wxStaticText* firstLabel = nullptr;
    wxStaticText* secondLabel = nullptr;
    wxTextCtrl* pathField = nullptr;
    wxTextCtrl* entryField = nullptr;
    wxButton* browseButton = nullptr;
    wxButton* retryButton = nullptr;
    wxButton* cancelButton = nullptr;
};
