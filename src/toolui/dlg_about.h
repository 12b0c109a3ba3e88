// The about box: the picture ("FPImages21/AboutQMNR.png" of the plug-in folder) fills the
// window, with the caller's line of text and two buttons, the legal note and the component
// licence text ("3rdPartyLicenses21.txt"). A click on the picture closes it.
#pragma once

#include <wx/bitmap.h>
#include <wx/dialog.h>
#include <wx/panel.h>

#include "toolui/rc_dlg_about.h"

class wxCommandEvent;
class wxEraseEvent;
class wxMouseEvent;
class wxRichTextCtrl;
class wxStaticText;
class wxTextCtrl;

class PnlAbout : public wxPanel {
public:
    PnlAbout(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style);
    // The picture's size, 200 x 200 without one.
    virtual wxSize GetBitmapSize();
    void OnEraseBackground(wxEraseEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    bool HasPicture() const { return bitmap_.IsOk(); }

private:
    void OnPaint(wxPaintEvent& event);
    wxWindow* parent_;
    wxBitmap bitmap_;
};

class DlgAbout : public RCDlgAbout {
public:
    DlgAbout(wxWindow* parent, const wxString& text);
    void OnButton(wxCommandEvent& event);
    PnlAbout* panel() const { return panel_; }
    wxStaticText* textLine() const { return text_; }

private:
    PnlAbout* panel_ = nullptr;
    wxStaticText* text_ = nullptr;
};

// The legal note: six texts of the tool text table, two of them headings.
class DlgLicenseText : public wxDialog {
public:
    DlgLicenseText(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                   const wxSize& size, long style);
    wxRichTextCtrl* text() const { return text_; }

private:
    void OnOK(wxCommandEvent& event);
    wxRichTextCtrl* text_ = nullptr;
};

// The component licence file as plain text (empty when it cannot be read). The file holds
// the copyright notices of every linked package, near a megabyte: a plain multi-line text
// shows it at once, where a rich-text control lays it out for many seconds.
class DlgThirdPartyText : public wxDialog {
public:
    DlgThirdPartyText(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                      const wxSize& size, long style);
    wxTextCtrl* text() const { return text_; }

private:
    void OnOK(wxCommandEvent& event);
    wxTextCtrl* text_ = nullptr;
};

// The about box's files in the plug-in folder.
std::string AboutPicturePath();
std::string ThirdPartyLicensePath();
