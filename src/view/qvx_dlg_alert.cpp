/*
 * Builds a modal message box in two stages: the base class lays out icon and message, then build
 * adds the button row and fits the dialog to its real texts. Buttons carry the ids 1, 2 and 3,
 * which the event table binds to OnButton and which become the result of ShowModal. The free
 * functions at the end choose icon and texts and run the dialog from the stack, so each blocks
 * until the user answers.
 */
#include "view/qvx_dlg_alert.h"

#include <wx/artprov.h>

#include "view/qvx_properties.h"

wxBEGIN_EVENT_TABLE(QVXDlgAlert, RCDlgAlert) EVT_BUTTON(1, QVXDlgAlert::OnButton)
    EVT_BUTTON(2, QVXDlgAlert::OnButton) EVT_BUTTON(3, QVXDlgAlert::OnButton) wxEND_EVENT_TABLE()

        RCDlgAlert::RCDlgAlert(wxWindow* parent, wxWindowID id, const wxString& title,
                               const wxPoint& pos, const wxSize& size, long style)
    : wxDialog(parent, id, title, pos, size, style, "dialog") {
    SetSizeHints(wxDefaultSize, wxDefaultSize);
    // Two rows in one column: the first takes icon and message and grows, the second stays empty
    // until build adds the buttons.
    mainSizer = new wxFlexGridSizer(2, 1, 0, 0);
    mainSizer->AddGrowableRow(0);
    mainSizer->AddGrowableCol(0);
    mainSizer->SetFlexibleDirection(wxBOTH);
    mainSizer->SetNonFlexibleGrowMode(wxFLEX_GROWMODE_SPECIFIED);
    auto* inner = new wxFlexGridSizer(1, 2, 0, 0);
    inner->SetFlexibleDirection(wxBOTH);
    inner->SetNonFlexibleGrowMode(wxFLEX_GROWMODE_SPECIFIED);
    icon = new wxStaticBitmap(this, wxID_ANY, wxNullBitmap, wxDefaultPosition, wxDefaultSize, 0,
                              "staticBitmap");
    inner->Add(icon, 0, wxALL, 5);
    messageLabel = new wxStaticText(this, wxID_ANY, "MyLabel", wxDefaultPosition, wxDefaultSize, 0,
                                    "staticText");
    // A width of -1 turns wrapping off, so lines break only where the message itself has a line
    // break.
    messageLabel->Wrap(-1);
    inner->Add(messageLabel, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    mainSizer->Add(inner, 1, wxEXPAND | wxALL, 12);
    SetSizer(mainSizer);
    Layout();
    mainSizer->Fit(this);
}

QVXDlgAlert::QVXDlgAlert(wxWindow* parent, int kind, const std::wstring& message,
                         const std::wstring& first, const std::wstring& second,
                         const std::wstring& third)
    : RCDlgAlert(parent, wxID_ANY, wxEmptyString), kind(kind), message(message), firstText(first),
      secondText(second), thirdText(third) {
    build(false);
}

// Takes one string fewer than the other constructor, and its last one is the caption. The number
// of arguments alone decides which is called, so dropping one turns a button text into a title.
QVXDlgAlert::QVXDlgAlert(wxWindow* parent, int kind, const std::wstring& message,
                         const std::wstring& button, const std::wstring& title)
    : RCDlgAlert(parent, wxID_ANY, wxEmptyString), kind(kind), message(message), firstText(button),
      title(title) {
    build(true);
}

// Runs once, from the constructors, after the base class has made icon, label and mainSizer.
void QVXDlgAlert::build(bool withTitle) {
    if (kind == 3)
        icon->SetBitmap(wxArtProvider::GetBitmap(wxART_ERROR, wxART_OTHER));
    else if (kind == 1 || kind == 2)
        icon->SetBitmap(wxArtProvider::GetBitmap(wxART_WARNING, wxART_OTHER));
    messageLabel->SetLabel(message);
    firstButton = new wxButton(this, 1, firstText, wxDefaultPosition, wxDefaultSize, 0,
                               wxDefaultValidator, "button");
    firstButton->SetDefault();
    // More than one button: right-aligned behind a stretchable spacer; one: centred.
    const bool several = !withTitle && !secondText.empty();
    wxBoxSizer* buttons;
    if (several) {
        buttons = new wxBoxSizer(wxHORIZONTAL);
        // The spacer has to be added before the buttons; it takes up the free width and pushes
        // them to the right.
        buttons->AddStretchSpacer(1);
        buttons->Add(firstButton, 0, 0, 0);
    } else {
        buttons = new wxBoxSizer(wxVERTICAL);
        buttons->Add(firstButton, 0, wxALIGN_CENTER_HORIZONTAL, 0);
    }
    mainSizer->Add(buttons, 1, wxEXPAND | wxALL, 12);
    // The escape id moves on with every button added: with first and second text it ends as 2, so
    // Escape gives the same answer as the second button.
    int escape = 1;
    if (!withTitle) {
        if (!secondText.empty()) {
            secondButton = new wxButton(this, 2, secondText);
            buttons->Add(secondButton, 0, wxLEFT, 7);
            escape = 2;
        }
        if (!thirdText.empty()) {
            thirdButton = new wxButton(this, 3, thirdText);
            buttons->Add(thirdButton, 0, wxLEFT, 7);
            escape = 3;
        }
    } else if (!title.empty()) {
        SetTitle(title);
    }
    SetEscapeId(escape);
    // The base class fitted the dialog to its placeholder label and no buttons, so the size is
    // worked out again before centring.
    Layout();
    Fit();
    Centre(wxBOTH);
}

void QVXDlgAlert::OnButton(wxCommandEvent& event) {
    EndModal(event.GetId());
    event.Skip();
}

namespace {

std::wstring okText() {
    return QVXProperties::Instance().GetString("IDS_DLG_OK");
}

} // namespace

// The two empty texts leave a single OK button, so there is no answer worth returning.
void ShowAlertError(wxWindow* parent, std::wstring message) {
    QVXDlgAlert alert(parent, 3, message, okText(), L"", L"");
    alert.ShowModal();
}

void ShowAlertWarning(wxWindow* parent, std::wstring message) {
    QVXDlgAlert alert(parent, 2, message, okText(), L"", L"");
    alert.ShowModal();
}

// The only button has id 1, which is also the escape id, so the result is 1 however the box is
// closed.
int ShowAlertTitled(wxWindow* parent, std::wstring message, std::wstring title) {
    QVXDlgAlert alert(parent, 1, message, okText(), title);
    return alert.ShowModal();
}

int ShowAlertChoice(wxWindow* parent, std::wstring message, std::wstring first, std::wstring second,
                    std::wstring third) {
    QVXDlgAlert alert(parent, 1, message, first, second, third);
    return alert.ShowModal();
}
