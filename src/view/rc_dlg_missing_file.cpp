/*
 * Builds the dialog's widgets in nested sizers inside the constructor and hooks one focus handler
 * to the entry field, which the destructor unhooks again. The child windows belong to the dialog,
 * so the member pointers only borrow them. The labels, icon and fields start as placeholders.
 */
#include "view/rc_dlg_missing_file.h"

#include <wx/sizer.h>

namespace {

// Sizer with no gaps between cells; both directions are flexible, so rows and columns take their
// own sizes.
wxFlexGridSizer* flexGrid(int rows, int cols) {
    auto* s = new wxFlexGridSizer(rows, cols, 0, 0);
    s->SetFlexibleDirection(wxBOTH);
    s->SetNonFlexibleGrowMode(wxFLEX_GROWMODE_SPECIFIED);
    return s;
}

} // namespace

RCDlgMissingFile::RCDlgMissingFile(wxWindow* parent, wxWindowID id, const wxString& title,
                                   const wxPoint& pos, const wxSize& size, long style)
    : wxDialog(parent, id, title, pos, size, style, "dialog") {
    SetSizeHints(wxDefaultSize, wxDefaultSize);
    wxFlexGridSizer* main = flexGrid(4, 1);

    wxFlexGridSizer* top = flexGrid(2, 2);
    icon = new wxStaticBitmap(this, wxID_ANY, wxNullBitmap);
    top->Add(icon, 0, wxALL, 5);
    firstLabel = new wxStaticText(this, 1000, "MyLabel");
    firstLabel->Wrap(-1);
    top->Add(firstLabel, 0, wxALL | wxALIGN_BOTTOM, 5);
    // An empty cell fills the first column of row two, so the second label lands under the first
    // one instead of under the icon.
    top->Add(0, 0, 1, wxEXPAND | wxALL, 5);
    secondLabel = new wxStaticText(this, 1001, "MyLabel");
    secondLabel->Wrap(-1);
    top->Add(secondLabel, 0, wxTOP | wxBOTTOM, 5);
    main->Add(top, 1, wxEXPAND | wxALL, 12);

    auto* pathRow = new wxBoxSizer(wxVERTICAL);
    pathField = new wxTextCtrl(this, 1002, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                               wxTE_READONLY, wxDefaultValidator, "text");
    pathRow->Add(pathField, 0, wxEXPAND | wxALL, 5);
    main->Add(pathRow, 1, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 12);

    wxFlexGridSizer* entryRow = flexGrid(1, 2);
    entryField = new wxTextCtrl(this, 1003, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0,
                                wxDefaultValidator, "text");
    entryField->SetMinSize(wxSize(400, -1));
    entryRow->Add(entryField, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 5);
    browseButton = new wxButton(this, 1004, "...", wxDefaultPosition, wxSize(40, -1));
    entryRow->Add(browseButton, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    main->Add(entryRow, 1, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 12);

    wxFlexGridSizer* buttons = flexGrid(1, 3);
    // Only the spacer's column grows, which keeps both buttons at the right edge.
    buttons->AddGrowableCol(0);
    buttons->Add(0, 0, 1, wxEXPAND | wxALL, 5);
    retryButton = new wxButton(this, 1005, "Retry!");
    retryButton->SetDefault();
    buttons->Add(retryButton, 0, wxRIGHT, 5);
    cancelButton = new wxButton(this, 1006, "Cancel!");
    buttons->Add(cancelButton, 0, wxALL, 5);
    main->Add(buttons, 1, wxEXPAND | wxALL, 12);

    SetSizer(main);
    Layout();
    // Fit needs the sizer set above and replaces the size passed to the constructor; centring
    // comes after it because it depends on the final size.
    main->Fit(this);
    Centre(wxBOTH);
    entryField->Connect(wxEVT_KILL_FOCUS, wxFocusEventHandler(RCDlgMissingFile::OnEntryKillFocus),
                        nullptr, this);
}

RCDlgMissingFile::~RCDlgMissingFile() {
    // The base class destroys the child windows after this destructor has run, so a late focus
    // event must no longer reach this object. The arguments have to match those of Connect.
    entryField->Disconnect(wxEVT_KILL_FOCUS,
                           wxFocusEventHandler(RCDlgMissingFile::OnEntryKillFocus), nullptr, this);
}
