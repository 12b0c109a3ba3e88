/*
 * Runs a settings dialog on working copies: the constructor reads the stored folder and template
 * into two strings, fills the controls, then selects the current values. Browsing and leaving a
 * path field change only those strings, and SaveSettings writes them and the list selections back
 * when button 5100 is pressed. The lists work by index, so the order in which InitControls appends
 * entries must match the numbers LoadSettings and SaveSettings use.
 */
#include "tools/versioning/vers_dlg_report.h"

#include <wx/utils.h>

#include <algorithm>

#include "base/file_path.h"
#include "settings/report_preferences.h"
#include "tools/versioning/version_data.h"
#include "tools/versioning/version_report_prefs.h"
#include "toolui/dialog_wx_basic.h"
#include "toolui/kvui_text_path_ctrl.h"
#include "toolui/report_settings_choosers.h"

wxBEGIN_EVENT_TABLE(VersDlgReport, RCVersReport)
    EVT_COMBOBOX(1402, VersDlgReport::OnChoice)
    EVT_BUTTON(1411, VersDlgReport::OnButton)
    EVT_BUTTON(1413, VersDlgReport::OnButton)
    EVT_BUTTON(5100, VersDlgReport::OnButton)
    EVT_BUTTON(5101, VersDlgReport::OnButton)
wxEND_EVENT_TABLE()

VersDlgReport::VersDlgReport(wxWindow* parent, VersionData* data)
    : RCVersReport(parent), data_(data),
      folder_(GetVersionReportDirectory()), template_(GetVersionReportBackgroundPDF()) {
    // The lists must have their entries before LoadSettings can select one, and labels and fonts
    // must be set before the sizer measures the dialog.
    InitControls();
    LoadSettings();
    Layout();
    GetSizer()->SetSizeHints(this);
    Fit();
    // Up and to the left of the mouse pointer, clear of it.
    const wxPoint mouse = wxGetMousePosition();
    const wxSize size = GetSize();
    // With the mouse at (1000, 800) and a 400 by 300 dialog this gives (560, 510): the right edge
    // ends 40 pixels left of the pointer, the bottom edge 10 below it.
    wxPoint position(mouse.x - size.x - 40, mouse.y - size.y + 10);
    wxSize fitted = size;
    DialogWxBasic::FitWindowRectToDisplay(position, fitted);
    Move(position);
}

void VersDlgReport::InitControls() {
    SetTitle(util_.GetText("IDS_LIC_Versioning_KRVS"));
    const struct {
        wxWindow* window;
        const char* key;
    } texts[] = {{m_labelReport, "IDS_Spot_Report_Tip"},  {m_labelLanguage, "IDS_STAT_LANG"},
                 {m_labelFormats, "IDS_DLG_FORMATS"},     {m_labelLength, "IDS_DLG_LENGTH"},
                 {m_labelResolutionUnit, "IDS_DLG_RESOLUTION"},
                 {m_labelPaper, "IDS_DLG_PAPER"},         {m_labelFolder, "IDS_DLG_REPORT_DIR"},
                 {m_labelTemplate, "IDS_DLG_TEMPLATE_DIR"}, {m_buttonOK, "IDS_DLG_OK"},
                 {m_buttonCancel, "IDS_DLG_CANCEL"}};
    for (const auto& t : texts)
        t.window->SetLabel(util_.GetText(t.key));
    SetDialogFontOfChildren(this);
    // Index 1 has to stay the "always" entry, since it is stored as a flag by comparing with 1.
    for (const char* key : {"IDS_VER_DIFF_EXISTS", "IDS_STAT_ALWAYS"})
        m_choiceReport->Append(util_.GetText(key));
    DialogWxBasic::FillLengthUnitChoice(m_choiceLength);
    DialogWxBasic::FillResolutionUnitChoice(m_choiceResolutionUnit);
    for (const char* key : {"IDS_DLG_PAPER_DINA4", "IDS_DLG_PAPER_USLETTER"})
        m_choicePaper->Append(util_.GetText(key));
    FillReportLanguageCombo(m_comboLanguage, util_, GetStoredReportLanguage());
}

void VersDlgReport::LoadSettings() {
    m_choiceReport->SetSelection(GetVersionReportAlwaysOpen() ? 1 : 0);
    // Without a model the first unit is shown; a stored value outside the list is pulled to its
    // nearest end, so 7 selects entry 3.
    m_choiceLength->SetSelection(data_ ? std::clamp(data_->lengthUnit(), 0, 3) : 0);
    m_choiceResolutionUnit->SetSelection(data_ && data_->resolutionUnit() == 1 ? 1 : 0);
    m_choicePaper->SetSelection(IsVersionReportA4() ? 0 : 1);
    KVUITextPathCtrl::SetFolder(m_pathFolder, folder_.c_str(), TextBuffer::Untouched);
    KVUITextPathCtrl::SetPath(m_pathTemplate, template_.c_str(), TextBuffer::Untouched);
}

void VersDlgReport::SaveSettings() {
    SetVersionReportAlwaysOpen(m_choiceReport->GetSelection() == 1);
    if (data_) {
        // GetSelection gives -1 when nothing is selected, which the clamp turns into unit 0.
        data_->SetLengthUnit(std::clamp(m_choiceLength->GetSelection(), 0, 3));
        data_->SetResolutionUnit(m_choiceResolutionUnit->GetSelection() == 1 ? 1 : 0);
    }
    SetVersionReportA4(m_choicePaper->GetSelection() == 0);
    // Written only when it differs from the stored value. The string is used, not the field's
    // text, so a typed path counts once OnTextEvent has accepted it.
    if (folder_ != GetVersionReportDirectory())
        SetVersionReportDirectory(folder_.c_str());
    if (template_ != GetVersionReportBackgroundPDF())
        SetVersionReportBackgroundPDF(template_.c_str());
}

void VersDlgReport::OnChoice(wxCommandEvent& event) {
    // The language is stored at once, also when the dialog is then cancelled.
    const int index = event.GetInt();
    // Indexes 0 to 12 are stored as they are; anything else, such as -1 for no selection, means
    // the host's language.
    SetReportLanguage(index >= 0 && index <= 12 ? index : kReportLanguageOfHost);
}

// Checks a path field as it loses focus: an existing path is taken over, otherwise the field is
// set back to the last accepted one.
void VersDlgReport::OnTextEvent(wxFocusEvent& event) {
    auto* entry = dynamic_cast<KVUITextPathCtrl*>(event.GetEventObject());
    if (entry == m_pathFolder || entry == m_pathTemplate) {
        const std::string typed = KVUITextPathCtrl::GetPath(entry, TextBuffer::Untouched);
        std::string& target = entry == m_pathFolder ? folder_ : template_;
        if (FilePath(typed.c_str()).exists())
            target = typed;
        else if (entry == m_pathFolder)
            KVUITextPathCtrl::SetFolder(entry, target.c_str(), TextBuffer::Untouched);
        else
            KVUITextPathCtrl::SetPath(entry, target.c_str(), TextBuffer::Untouched);
    }
    // Skipping lets the toolkit do its own focus handling, which native controls rely on.
    event.Skip();
}

void VersDlgReport::OnButton(wxCommandEvent& event) {
    switch (event.GetId()) {
    case 1411:
        ChooseReportFolder(this, m_pathFolder, folder_);
        break;
    case 1413:
        ChooseReportTemplate(this, m_pathTemplate, template_);
        break;
    case 5100:
    case 5101:
        if (event.GetId() == 5100)
            SaveSettings();
        // EndModal is valid only while a modal loop runs; a modeless dialog instead records the
        // same code and is hidden, not destroyed.
        if (IsModal()) {
            EndModal(event.GetId());
        } else {
            SetReturnCode(event.GetId());
            Hide();
        }
        return;
    default:
        break;
    }
    event.Skip();
}
