#include "toolui/dlg_about.h"

#include <wx/button.h>
#include <wx/dcclient.h>
#include <wx/image.h>
#include <wx/richtext/richtextctrl.h>
#include <wx/richtext/richtextstyles.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>


#include "base/file_replace.h"
#include "base/fp_string_table.h"
#include "toolui/tool_environment.h"
#include "view/qvx_dlg_util.h"

namespace {

wxString aboutText(const char* key) {
    FPStringTable* table = GetStringTable();
    return table ? wxString(table->GetWString(key, FPStringTable::Format::AsStored))
                 : wxString(key);
}

wxRichTextCtrl* aboutTextControl(wxWindow* parent) {
    auto* text = new wxRichTextCtrl(parent, wxID_ANY, wxEmptyString, wxDefaultPosition,
                                    wxDefaultSize, wxRE_READONLY | wxHSCROLL | wxVSCROLL);
    text->SetMinSize(wxSize(600, 400));
    return text;
}

void finishTextDialog(wxDialog* dialog, wxWindow* text) {
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(text, 1, wxEXPAND | wxALL, 5);
    sizer->Add(new wxButton(dialog, 3, aboutText("IDS_BUTT_OK")), 0,
               wxALIGN_CENTER_HORIZONTAL | wxALL, 8);
    dialog->SetSizer(sizer);
    dialog->Layout();
    sizer->Fit(dialog);
    dialog->Centre(wxBOTH);
}

wxRichTextParagraphStyleDefinition* aboutStyle(const wxString& name, int size, bool bold,
                                               int indent) {
    wxRichTextAttr attr;
    attr.SetFlags(wxTEXT_ATTR_TEXT_COLOUR | wxTEXT_ATTR_BACKGROUND_COLOUR | wxTEXT_ATTR_FONT |
                  wxTEXT_ATTR_ALIGNMENT | wxTEXT_ATTR_LEFT_INDENT | wxTEXT_ATTR_RIGHT_INDENT |
                  wxTEXT_ATTR_TABS | wxTEXT_ATTR_PARA_SPACING_BEFORE |
                  wxTEXT_ATTR_PARA_SPACING_AFTER | wxTEXT_ATTR_LINE_SPACING |
                  wxTEXT_ATTR_BULLET_STYLE | wxTEXT_ATTR_BULLET_NUMBER);
    attr.SetAlignment(wxTEXT_ALIGNMENT_LEFT);
    attr.SetFontSize(size);
    attr.SetFontWeight(bold ? wxFONTWEIGHT_BOLD : wxFONTWEIGHT_NORMAL);
    attr.SetFontStyle(wxFONTSTYLE_NORMAL);
    attr.SetFontUnderlined(false);
    attr.SetLeftIndent(indent, 0);
    auto* style = new wxRichTextParagraphStyleDefinition(name);
    style->SetStyle(attr);
    return style;
}

} // namespace

std::string AboutPicturePath() {
    return ToolEnvironment::Get()->PluginFolder() + "/FPImages21/AboutQMNR.png";
}

std::string ThirdPartyLicensePath() {
    return ToolEnvironment::Get()->PluginFolder() + "/3rdPartyLicenses21.txt";
}

PnlAbout::PnlAbout(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                   long style)
    : wxPanel(parent, id, pos, size, style, "panel"), parent_(parent) {
    wxImage image;
    if (wxFileExists(AboutPicturePath()) && image.LoadFile(AboutPicturePath(), wxBITMAP_TYPE_PNG))
        bitmap_ = wxBitmap(image);
    // On GTK the background is painted in the paint event; erase events stay for callers.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_ERASE_BACKGROUND, &PnlAbout::OnEraseBackground, this);
    Bind(wxEVT_PAINT, &PnlAbout::OnPaint, this);
    Bind(wxEVT_LEFT_DOWN, &PnlAbout::OnLeftDown, this);
}

wxSize PnlAbout::GetBitmapSize() {
    return bitmap_.IsOk() ? wxSize(bitmap_.GetWidth(), bitmap_.GetHeight()) : wxSize(200, 200);
}

void PnlAbout::OnEraseBackground(wxEraseEvent& event) {
    if (!bitmap_.IsOk())
        return;
    if (wxDC* dc = event.GetDC()) {
        dc->DrawBitmap(bitmap_, 0, 0, true);
    } else {
        wxClientDC client(this);
        client.DrawBitmap(bitmap_, 0, 0, true);
    }
}

void PnlAbout::OnPaint(wxPaintEvent&) {
    wxPaintDC dc(this);
    dc.SetBackground(wxBrush(GetBackgroundColour()));
    dc.Clear();
    if (bitmap_.IsOk())
        dc.DrawBitmap(bitmap_, 0, 0, true);
}

void PnlAbout::OnLeftDown(wxMouseEvent&) {
    auto* dialog = dynamic_cast<wxDialog*>(parent_);
    if (dialog && dialog->IsModal())
        dialog->EndModal(0);
}

DlgAbout::DlgAbout(wxWindow* parent, const wxString& text)
    : RCDlgAbout(parent, wxID_ANY, text) {
    panel_ = new PnlAbout(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0);
    auto* content = new wxFlexGridSizer(5, 1, 0, 0);
    content->SetFlexibleDirection(wxBOTH);
    content->SetNonFlexibleGrowMode(wxFLEX_GROWMODE_SPECIFIED);
    content->SetMinSize(panel_->GetBitmapSize());
    content->AddGrowableRow(0);
    const wxFont normal = GetDialogFont(DialogWeight::Normal);
    auto* textRow = new wxBoxSizer(wxHORIZONTAL);
    text_ = new wxStaticText(panel_, wxID_ANY, text, wxDefaultPosition, wxDefaultSize,
                             wxST_NO_AUTORESIZE);
    text_->SetFont(normal);
    text_->SetBackgroundColour(*wxWHITE);
    text_->SetMinSize(text_->GetBestSize());
    // Kept off the picture's top edge.
    textRow->Add(text_, 0, wxTOP | wxBOTTOM, 5);
    auto* buttons = new wxFlexGridSizer(3, 1, 0, 0);
    buttons->SetFlexibleDirection(wxBOTH);
    buttons->SetNonFlexibleGrowMode(wxFLEX_GROWMODE_SPECIFIED);
    auto* legal = new wxButton(panel_, 1, aboutText("IDS_STAT_LEGAL_NOTE"));
    legal->SetFont(normal);
    buttons->Add(legal, 0, wxEXPAND | wxALL, 5);
    buttons->Add(0, 5);
    auto* third = new wxButton(panel_, 2, "3rdPartyLicenses.txt");
    third->SetFont(normal);
    buttons->Add(third, 0, wxEXPAND | wxALL, 5);
    content->Add(0, 0, 1);
    content->Add(textRow, 0, wxLEFT, 70);
    content->Add(0, 235);
    content->Add(buttons, 0, wxLEFT, 420);
    content->Add(0, 50);
    panel_->SetSizer(content);
    panel_->Layout();
    GetSizer()->Add(panel_, 1, wxEXPAND, 0);
    Bind(wxEVT_BUTTON, &DlgAbout::OnButton, this, 1, 2);
    GetSizer()->SetSizeHints(this);
    Fit();
    Centre(wxBOTH);
}

void DlgAbout::OnButton(wxCommandEvent& event) {
    const long style = wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER;
    if (event.GetId() == 1) {
        DlgLicenseText dialog(this, wxID_ANY, aboutText("IDS_STAT_LEGAL_NOTE"), wxDefaultPosition,
                              wxDefaultSize, style);
        dialog.ShowModal();
    } else if (event.GetId() == 2) {
        DlgThirdPartyText dialog(this, wxID_ANY, "3rdPartyLicenses", wxDefaultPosition,
                                 wxDefaultSize, style);
        dialog.ShowModal();
    }
}

DlgLicenseText::DlgLicenseText(wxWindow* parent, wxWindowID id, const wxString& title,
                               const wxPoint& pos, const wxSize& size, long style)
    : wxDialog(parent, id, title, pos, size, style) {
    SetSizeHints(wxDefaultSize, wxDefaultSize);
    text_ = aboutTextControl(this);
    const int base = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT).GetPointSize();
    auto* sheet = new wxRichTextStyleSheet;
    sheet->AddParagraphStyle(aboutStyle("Header", base + 2, true, 0));
    sheet->AddParagraphStyle(aboutStyle("Body", base + 1, false, 30));
    text_->SetStyleSheet(sheet);
    text_->BeginSuppressUndo();
    auto part = [&](const char* style, const std::vector<const char*>& items) {
        text_->BeginParagraphStyle(style);
        for (const char* item : items) {
            if (item)
                text_->WriteText(aboutText(item));
            else
                text_->Newline();
        }
        text_->EndParagraphStyle();
    };
    part("Header", {"IDS_CoRight_0"});
    part("Body", {nullptr, "IDS_CoRight_1", nullptr, nullptr, "IDS_CoRight_2", nullptr, nullptr});
    part("Header", {"IDS_CoRight_3"});
    part("Body", {nullptr, "IDS_CoRight_4", nullptr, nullptr, "IDS_CoRight_5", nullptr});
    text_->SetInsertionPoint(0);
    text_->EndSuppressUndo();
    Bind(wxEVT_BUTTON, &DlgLicenseText::OnOK, this, 3);
    finishTextDialog(this, text_);
}

void DlgLicenseText::OnOK(wxCommandEvent& event) {
    EndModal(event.GetId());
    event.Skip();
}

DlgThirdPartyText::DlgThirdPartyText(wxWindow* parent, wxWindowID id, const wxString& title,
                                     const wxPoint& pos, const wxSize& size, long style)
    : wxDialog(parent, id, title, pos, size, style) {
    SetSizeHints(wxDefaultSize, wxDefaultSize);
    text_ = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                           wxTE_MULTILINE | wxTE_READONLY | wxHSCROLL | wxVSCROLL);
    text_->SetMinSize(wxSize(600, 400));
    if (std::string license; readWholeFile(ThirdPartyLicensePath(), license)) {
        text_->ChangeValue(wxString::FromUTF8(license));
        text_->SetInsertionPoint(0);
    }
    Bind(wxEVT_BUTTON, &DlgThirdPartyText::OnOK, this, 3);
    finishTextDialog(this, text_);
}

void DlgThirdPartyText::OnOK(wxCommandEvent& event) {
    EndModal(event.GetId());
    event.Skip();
}
