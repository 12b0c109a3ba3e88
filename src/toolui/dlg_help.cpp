#include "toolui/dlg_help.h"

#include <wx/display.h>
#include <wx/richtext/richtextctrl.h>
#include <wx/richtext/richtextstyles.h>
#include <wx/settings.h>
#include <wx/sizer.h>

#include <cstdio>
#include <string>

#include "base/config_file.h"
#include "base/fp_string_table.h"
#include "toolui/dialog_wx_basic.h"
#include "toolui/settings_file.h"
#include "toolui/tool_environment.h"
#include "view/qvx_dlg_util.h"

namespace {

wxString helpText(const char* key) {
    FPStringTable* table = GetStringTable();
    const wchar_t* text = table ? table->GetWString(key, FPStringTable::Format::AsStored) : nullptr;
    return text ? wxString(text) : wxString("X");
}

// Paragraph and character attributes every style states, so that the rest take defaults.
constexpr long kParagraphFlags = wxTEXT_ATTR_TEXT_COLOUR | wxTEXT_ATTR_BACKGROUND_COLOUR |
                                 wxTEXT_ATTR_ALIGNMENT | wxTEXT_ATTR_LEFT_INDENT |
                                 wxTEXT_ATTR_RIGHT_INDENT | wxTEXT_ATTR_TABS |
                                 wxTEXT_ATTR_PARA_SPACING_BEFORE |
                                 wxTEXT_ATTR_PARA_SPACING_AFTER | wxTEXT_ATTR_LINE_SPACING |
                                 wxTEXT_ATTR_BULLET_STYLE | wxTEXT_ATTR_BULLET_NUMBER;

wxRichTextAttr helpParagraphStyle(int sizeStep, bool bold, bool indented) {
    wxRichTextAttr attr;
    attr.SetFlags(kParagraphFlags | wxTEXT_ATTR_FONT);
    wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    font.SetPointSize(font.GetPointSize() + sizeStep);
    font.SetWeight(bold ? wxFONTWEIGHT_BOLD : wxFONTWEIGHT_NORMAL);
    attr.SetFont(font);
    attr.SetTextColour(*wxBLACK);
    attr.SetBackgroundColour(*wxWHITE);
    attr.SetAlignment(wxTEXT_ALIGNMENT_LEFT);
    if (indented)
        attr.SetLeftIndent(20, 0);
    return attr;
}

// A bullet paragraph with the symbol "-" (indents in tenths of a millimetre).
wxRichTextAttr helpBullet(int left, int sub) {
    wxRichTextAttr attr;
    attr.SetBulletStyle(wxTEXT_ATTR_BULLET_STYLE_SYMBOL);
    attr.SetBulletText("-");
    attr.SetLeftIndent(left, sub);
    return attr;
}

} // namespace

wxBEGIN_EVENT_TABLE(DlgHelp, wxDialog)
    EVT_CLOSE(DlgHelp::OnClose)
wxEND_EVENT_TABLE()

DlgHelp::DlgHelp(wxWindow* parent, int toolIndex, HelpTopic topic)
    : wxDialog(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER) {
    SetTitle(wxString("Tovanex Folioprep 2021 - ") + helpText("IDS_STAT_QUICK_START"));
    SetSizeHints(wxDefaultSize, wxDefaultSize);
    auto* box = new wxBoxSizer(wxVERTICAL);
    text_ = new wxRichTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                               wxRE_READONLY | wxHSCROLL | wxVSCROLL);
    text_->SetMinSize(wxSize(600, 400));
    styles_ = new wxRichTextStyleSheet;
    auto* header = new wxRichTextParagraphStyleDefinition("Header");
    header->SetStyle(helpParagraphStyle(2, true, false));
    styles_->AddParagraphStyle(header);
    auto* body = new wxRichTextParagraphStyleDefinition("Body");
    body->SetStyle(helpParagraphStyle(1, false, true));
    styles_->AddParagraphStyle(body);
    auto* italic = new wxRichTextCharacterStyleDefinition("Italic");
    wxRichTextAttr slanted;
    slanted.SetFlags(kParagraphFlags | wxTEXT_ATTR_FONT_ITALIC);
    slanted.SetFontStyle(wxFONTSTYLE_ITALIC);
    slanted.SetLeftIndent(20, 0);
    italic->SetStyle(slanted);
    styles_->AddCharacterStyle(italic);
    text_->SetStyleSheet(styles_);
    ShowTopic(toolIndex, topic);
    box->Add(text_, 1, wxEXPAND | wxALL, 5);
    SetSizer(box);
    Layout();
    box->Fit(this);
    RestoreGeometry();
    DialogWxBasic::RegisterModelessDialog(this, DialogWxBasic::KeyboardInput::Passed);
}

DlgHelp::~DlgHelp() {
    DialogWxBasic::UnregisterModelessDialog(this);
    SaveGeometry();
    // The control lets go of the sheet first: the window owns it.
    if (text_)
        text_->SetStyleSheet(nullptr);
    delete styles_;
}

const char* DlgHelp::TopicSuffix() const {
    if (pathEdit_)
        return "PathEdit";
    switch (toolIndex_) {
    case 1:
        return "Geom";
    case 3:
    case 4:
        return "Cmm";
    case 5:
        return "Coat";
    case 6:
        return "Trap";
    default:
        return "Select";
    }
}

void DlgHelp::WriteParagraph(const char* style, const char* key, StyleEnd end) {
    text_->BeginStyle(styles_->FindParagraphStyle(style)->GetStyleMergedWithBase(styles_));
    text_->WriteText(helpText(key));
    text_->Newline();
    if (end == StyleEnd::Ended)
        text_->EndStyle();
}

void DlgHelp::ShowTopic(int toolIndex, HelpTopic topic) {
    const bool pathEdit = topic == HelpTopic::PathEdit;
    if (toolIndex == toolIndex_ && pathEdit == pathEdit_)
        return;
    toolIndex_ = toolIndex;
    pathEdit_ = pathEdit;
    text_->Clear();
    text_->BeginSuppressUndo();
    auto bodyStyle = [&] {
        return styles_->FindParagraphStyle("Body")->GetStyleMergedWithBase(styles_);
    };
    auto bullets = [&](std::initializer_list<const char*> keys) {
        text_->BeginStyle(bodyStyle());
        text_->Newline();
        size_t i = 0;
        for (const char* key : keys) {
            text_->BeginStyle(helpBullet(10, 40));
            text_->WriteText(helpText(key));
            text_->Newline();
            text_->EndStyle();
            if (++i < keys.size())
                text_->Newline();
        }
        text_->EndStyle();
    };
    if (pathEdit) {
        text_->SetDefaultStyle(wxRichTextAttr());
        wxRichTextAttr whole;
        whole.SetParagraphSpacingBefore(0);
        whole.SetParagraphSpacingAfter(20);
        whole.SetAlignment(wxTEXT_ALIGNMENT_LEFT);
        whole.SetFontSize(GetDialogFont(DialogWeight::Normal).GetPointSize());
        text_->BeginStyle(whole);
        enum Kind { kHeading, kPlain, kBullet1, kBullet2 };
        static const struct {
            Kind kind;
            const char* key;
        } kPathEditParagraphs[] = {
            {kHeading, "IDS_PoEditor_1Cli"},       {kBullet1, "IDS_PoEditor_1Cli_1"},
            {kBullet2, "IDS_PoEditor_1Cli_2"},     {kBullet1, "IDS_PoEditor_1Cli_3"},
            {kBullet2, "IDS_PoEditor_1Cli_4"},     {kBullet2, "IDS_PoEditor_1Cli_5"},
            {kHeading, "IDS_PoEditor_2Cli"},       {kBullet1, "IDS_PoEditor_2Cli_1"},
            {kHeading, "IDS_PoEditor_ShiCli"},     {kBullet1, "IDS_PoEditor_ShiCli_1"},
            {kBullet1, "IDS_PoEditor_ShiCli_2"},   {kBullet1, "IDS_PoEditor_ShiCli_3"},
            {kHeading, "IDS_PoEditor_AltCli"},     {kPlain, "IDS_PoEditor_AltCli_4"},
            {kBullet1, "IDS_PoEditor_AltCli_1"},   {kBullet1, "IDS_PoEditor_AltCli_2"},
            {kBullet1, "IDS_PoEditor_AltCli_3"},   {kHeading, "IDS_PoEditor_CliMou"},
            {kBullet1, "IDS_PoEditor_CliMou_1"},   {kBullet1, "IDS_PoEditor_CliMou_2"},
            {kBullet1, "IDS_PoEditor_CliMou_3"},   {kHeading, "IDS_PoEditor_ShiCliMou"},
            {kBullet1, "IDS_PoEditor_ShiCliMou_1"},
        };
        for (const auto& p : kPathEditParagraphs) {
            wxRichTextAttr attr;
            switch (p.kind) {
            case kHeading:
                attr.SetFontWeight(wxFONTWEIGHT_BOLD);
                attr.SetLeftIndent(30, 0);
                break;
            case kPlain:
                attr.SetFontWeight(wxFONTWEIGHT_NORMAL);
                attr.SetLeftIndent(30);
                break;
            case kBullet1:
                attr = helpBullet(30, 30);
                break;
            case kBullet2:
                attr = helpBullet(60, 30);
                break;
            }
            text_->BeginStyle(attr);
            text_->WriteText(helpText(p.key));
            text_->Newline();
            text_->EndStyle();
        }
        text_->EndStyle();
    } else if (toolIndex == 1) {
        bullets({"IDS_HELP_GEOM_PS1", "IDS_HELP_GEOM_PS2", "IDS_HELP_GEOM_PS3",
                 "IDS_HELP_GEOM_PS4"});
    } else if (toolIndex == 5) {
        bullets({"IDS_HELP_COAT1", "IDS_HELP_COAT2", "IDS_HELP_COAT3"});
    } else if (toolIndex == 3 || toolIndex == 4) {
        text_->BeginStyle(bodyStyle());
        text_->Newline();
        text_->BeginLineSpacing(wxTEXT_ATTR_LINE_SPACING_HALF);
        text_->WriteText(helpText("IDS_HELP_CMM"));
        text_->Newline();
        text_->EndLineSpacing();
        text_->EndStyle();
    } else if (toolIndex == 6 || toolIndex == 7 || toolIndex == 8) {
        const bool trapping = toolIndex == 6;
        WriteParagraph("Body", "IDS_PoEditor_AltCli_4", StyleEnd::Ended);
        text_->Newline();
        static const char* const kPairs[7][2] = {
            {"IDS_HELP_Sel01", "IDS_HELP_Sel02"}, {"IDS_HELP_Sel03", "IDS_HELP_Sel04"},
            {"IDS_HELP_Sel05", "IDS_HELP_Sel06"}, {"IDS_HELP_Sel07", "IDS_HELP_Sel08"},
            {"IDS_HELP_Sel09", "IDS_HELP_Sel10"}, {"IDS_HELP_Sel11", "IDS_HELP_Sel12"},
            {"IDS_HELP_Sel13", "IDS_HELP_Sel14"}};
        // The trapping variant: its own third body, and no seventh pair.
        const int pairs = trapping ? 6 : 7;
        for (int i = 0; i < pairs; ++i) {
            WriteParagraph("Header", kPairs[i][0], StyleEnd::Ended);
            WriteParagraph("Body", trapping && i == 2 ? "IDS_HELP_Sel15" : kPairs[i][1],
                           StyleEnd::Ended);
            if (i + 1 < pairs)
                text_->Newline();
        }
    }
    text_->SetInsertionPoint(-1);
    text_->EndSuppressUndo();
}

void DlgHelp::OnClose(wxCloseEvent&) {
    Show(false);
}

void DlgHelp::RestoreGeometry() {
    wxPoint position = GetPosition();
    wxSize size = GetSize();
    ConfigFile* settings = GlobalSettings();
    const char* value = nullptr;
    int a = 0, b = 0;
    if (settings && settings->GetString("DlgHelpPos", &value) == ConfigFile::kOk && value &&
        std::sscanf(value, "%d %d", &a, &b) == 2) {
        position = wxPoint(a, b);
    } else {
        const wxRect display = wxDisplay(0u).GetGeometry();
        position = wxPoint(display.width / 2 - size.x / 2, display.height / 2 - size.y / 2);
    }
    const std::string sizeKey = std::string("DlgHelpSize_") + TopicSuffix();
    value = nullptr;
    if (settings && settings->GetString(sizeKey.c_str(), &value) == ConfigFile::kOk && value &&
        std::sscanf(value, "%d %d", &a, &b) == 2) {
        size = wxSize(a, b);
    } else {
        int height = 410;
        if (pathEdit_)
            height = 380;
        else if (toolIndex_ == 1)
            height = 270;
        else if (toolIndex_ == 3 || toolIndex_ == 4 || toolIndex_ == 5)
            height = 240;
        else if (toolIndex_ == 6)
            height = 370;
        size.y = height;
    }
    DialogWxBasic::FitWindowRectToDisplay(position, size);
    SetSize(position.x, position.y, size.x, size.y, wxSIZE_AUTO);
}

void DlgHelp::SaveGeometry() {
    ConfigFile* settings = GlobalSettings();
    if (!settings)
        return;
    const wxPoint position = GetPosition();
    const wxSize size = GetSize();
    char text[48];
    std::snprintf(text, sizeof text, "%d %d", position.x, position.y);
    settings->SetString("DlgHelpPos", text);
    std::snprintf(text, sizeof text, "%d %d", size.x, size.y);
    settings->SetString((std::string("DlgHelpSize_") + TopicSuffix()).c_str(), text);
}
