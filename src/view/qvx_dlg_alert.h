// The framework's modal message box (icon, message, one to three buttons) over its generated
// layout, and the four functions through which the tools show one.
#pragma once

#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include <string>

// The generated layout: an icon beside a message, above a free second row.
class RCDlgAlert : public wxDialog {
public:
    RCDlgAlert(wxWindow* parent, wxWindowID id, const wxString& title,
               const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
               long style = wxDEFAULT_DIALOG_STYLE);

    wxFlexGridSizer* mainSizer = nullptr;
    wxStaticBitmap* icon = nullptr;
    wxStaticText* messageLabel = nullptr;
};

class QVXDlgAlert : public RCDlgAlert {
public:
    // kind 3 error icon, 1 and 2 warning icon, others none. Empty texts leave out the second
    // and third button.
    QVXDlgAlert(wxWindow* parent, int kind, const std::wstring& message, const std::wstring& first,
                const std::wstring& second, const std::wstring& third);
    // One button and a caption.
    QVXDlgAlert(wxWindow* parent, int kind, const std::wstring& message, const std::wstring& button,
                const std::wstring& title);

    // Ends the modal loop with the button's id (1, 2 or 3).
    void OnButton(wxCommandEvent& event);

    wxButton* firstButton = nullptr;
    wxButton* secondButton = nullptr;
    wxButton* thirdButton = nullptr;
    int kind;
    std::wstring message, firstText, secondText, thirdText, title;

private:
    void build(bool withTitle);
    wxDECLARE_EVENT_TABLE();
};

void ShowAlertError(wxWindow* parent, std::wstring message);
void ShowAlertWarning(wxWindow* parent, std::wstring message);
int ShowAlertTitled(wxWindow* parent, std::wstring message, std::wstring title);
// 1, 2 or 3 for the button pressed (Escape and the close box answer the last button).
int ShowAlertChoice(wxWindow* parent, std::wstring message, std::wstring first, std::wstring second,
                    std::wstring third);
