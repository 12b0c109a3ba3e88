// The colour management tool's preferences page.
#include "tools/colour_management/pnl_cmm_general.h"

#include <string>

#include "tools/colour_management/cmm_data.h"
#include "toolui/app_text_labels.h"
#include "toolui/app_text_wx.h"
#include "toolui/dialog_wx_file.h"
#include "toolui/kvui_number_ctrl.h"
#include "toolui/kvui_text_path_ctrl.h"
#include "toolui/settings_file.h"
#include "toolui/tool_environment.h"
#include "view/qvx_dlg_util.h"

namespace {

// A folder path without its trailing separator, as the entries show it.
std::string generalWithoutSeparator(std::string path) {
    // The size test keeps a lone "/" as it is, and an empty path passes through. "/logs//" becomes
    // "/logs".
    while (path.size() > 1 && (path.back() == '/' || path.back() == '\\'))
        path.pop_back();
    return path;
}

} // namespace

PnlCmmGeneral::PnlCmmGeneral(wxWindow* parent, CmmData* model, ToolRunContext* context)
    : RCCmmGeneral(parent), DialogCommon(context), model_(model) {
    // SetTexts comes first because ShowValues selects a paper by its index and sets the days,
    // which need the filled choice and the range. The ICC folder is not shown yet; EnterPage fills
    // it in.
    SetTexts();
    ShowValues();
    // Enter takes the typed ICC folder as leaving the entry does.
    m_txtICCFolder->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent& event) {
        if (m_txtICCFolder->IsModified())
            TakeICCFolder();
        event.Skip();
    });
    Layout();
}

PnlCmmGeneral::~PnlCmmGeneral() = default;

DialogData* PnlCmmGeneral::GetDialogData() {
    return model_;
}

void PnlCmmGeneral::SetTexts() {
    const wxFont normal = GetDialogFont(DialogWeight::Normal);
    const wxFont bold = GetDialogFont(DialogWeight::Bold);
    SetAppWxLabels({{m_chkWriteLog, "IDS_STAT_WRITE_LOG"},
                    {m_lblDaysBefore, "IDS_STAT_DEL_LOG_BEG"},
                    {m_lblDaysAfter, "IDS_STAT_DEL_LOG_END"},
                    {m_lblFormat, "IDS_STAT_FORMAT"},
                    {m_lblFolder, "IDS_STAT_FOLDER"},
                    {m_chkAnnotation, "IDS_STAT_ANNOTATION"},
                    {m_chkDotArea, "IDS_STAT_DOTAREA_MAX"},
                    {m_lblColorRange, "IDS_STAT_COLOR_RANGE"}},
                   normal);
    SetAppWxLabels({{m_lblLog, "IDS_STAT_LOGFILE"},
                    {m_lblICC, "IDS_CMM_PREF_PATH"},
                    {m_lblGeneral, "IDS_STAT_GENERAL"}},
                   bold);
    for (wxWindow* w :
         std::initializer_list<wxWindow*>{m_intDays, m_txtLogFolder, m_txtICCFolder, m_btnICCFolder,
                                          m_choicePaper, m_radio255, m_radioPercent, m_radioTenths})
        w->SetFont(normal);
    m_choicePaper->Clear();
    // The order matters: ShowValues and LeavePage take index 0 as A4 and index 1 as US Letter.
    m_choicePaper->Append(AppWxText("IDS_CMBO_DINA4"));
    m_choicePaper->Append(AppWxText("IDS_CMBO_USLETTER"));
    m_intDays->SetRange(0, 9999);
}

void PnlCmmGeneral::ShowValues() {
    if (!model_)
        return;
    m_chkWriteLog->SetValue(model_->logOn);
    m_intDays->SetValue(model_->logDays);
    m_chkAnnotation->SetValue(model_->annotations);
    m_chkDotArea->SetValue(model_->dotAreaLimit);
    KVUITextPathCtrl::SetPath(m_txtLogFolder, generalWithoutSeparator(model_->logFolder).c_str(),
                              TextBuffer::Untouched);
    m_choicePaper->SetSelection(model_->paperA4 ? 0 : 1);
    (model_->displayMode == CmmData::kDisplayByte      ? m_radio255
     : model_->displayMode == CmmData::kDisplayPercent ? m_radioPercent
                                                       : m_radioTenths)
        ->SetValue(true);
    EnableLogControls();
}

void PnlCmmGeneral::EnableLogControls() {
    // Reads the check box and not the model, so the controls follow what the user sees, also right
    // after a click.
    const bool on = m_chkWriteLog->GetValue();
    for (wxWindow* w :
         std::initializer_list<wxWindow*>{m_lblDaysBefore, m_lblDaysAfter, m_lblFolder, m_lblFormat,
                                          m_intDays, m_txtLogFolder, m_btnLogFolder, m_choicePaper})
        w->Enable(on);
    m_intDays->Refresh();
    m_txtLogFolder->Refresh();
}

bool PnlCmmGeneral::EnterPage() {
    // The ICC folder is not part of the model. It is read anew on each entry, so a change made
    // elsewhere shows up here.
    KVUITextPathCtrl::SetPath(m_txtICCFolder,
                              generalWithoutSeparator(GetICCProfileFolder()).c_str(),
                              TextBuffer::Untouched);
    // The text just set is not the user's edit. With the mark left on, merely leaving the entry
    // would call TakeICCFolder.
    m_txtICCFolder->SetModified(false);
    return true;
}

bool PnlCmmGeneral::LeavePage() {
    if (!model_)
        return true;
    // The log switch and the display mode are missing here because OnCheckBox and OnRadioButton
    // have already acted on them.
    model_->annotations = m_chkAnnotation->GetValue();
    model_->dotAreaLimit = m_chkDotArea->GetValue();
    // With nothing selected the index is -1, which counts as not A4.
    model_->paperA4 = m_choicePaper->GetSelection() == 0;
    model_->logDays = m_intDays->GetValue();
    // The entry shows the folder without its trailing separator, so both sides get one before they
    // are compared; otherwise an untouched entry would look like a new folder. An empty entry
    // keeps the current folder.
    const std::string folder = KVUITextPathCtrl::GetPath(m_txtLogFolder, TextBuffer::Untouched);
    // SetLogFolder takes an existing folder other than the current one only.
    if (!folder.empty() && WithFolderSeparator(folder) != WithFolderSeparator(model_->logFolder))
        model_->SetLogFolder(folder.c_str());
    return true;
}

void PnlCmmGeneral::OnCheckBox(wxCommandEvent& event) {
    // Only the log box acts on the click; the other boxes wait for LeavePage. Opening or closing
    // the log comes before the log controls are switched.
    if (event.GetEventObject() == m_chkWriteLog && model_) {
        if (m_chkWriteLog->GetValue())
            model_->OpenLog();
        else
            model_->CloseLog();
        EnableLogControls();
    }
    event.Skip();
}

void PnlCmmGeneral::TakeICCFolder() {
    std::string path = KVUITextPathCtrl::GetPath(m_txtICCFolder, TextBuffer::Untouched);
    // Backslashes become slashes before the comparison, so a folder typed as "C:\icc" is compared
    // and stored as one written "C:/icc".
    for (char& c : path)
        if (c == '\\')
            c = '/';
    const std::string folder = WithFolderSeparator(path);
    const std::string current = GetICCProfileFolder();
    if (folder == current)
        return;
    // The typed path is tested for being empty, not folder, which has already been through
    // WithFolderSeparator.
    if (path.empty() || !IsExistingFolder(folder.c_str())) {
        KVUITextPathCtrl::SetPath(m_txtICCFolder, generalWithoutSeparator(current).c_str(),
                                  TextBuffer::Untouched);
    } else {
        SetICCProfileFolder(folder.c_str());
    }
    // Enter and leaving the entry both lead here. Clearing the mark stops the second from taking
    // the same text again.
    m_txtICCFolder->SetModified(false);
}

void PnlCmmGeneral::OnKillFocus(wxFocusEvent& event) {
    // Only an edited folder entry acts: leaving it unchanged must not store the shown folder.
    if (event.GetEventObject() == m_txtICCFolder && m_txtICCFolder->IsModified())
        TakeICCFolder();
    event.Skip();
}

void PnlCmmGeneral::OnBrowse(wxCommandEvent& event) {
    DialogWxFile files(DialogWxFile::Modality::HostModal, DialogWxFile::kNoFilter, model_);
    if (event.GetEventObject() == m_btnLogFolder) {
        // The choice only lands in the entry; the model takes it over in LeavePage. The ICC folder
        // below is stored at once, and only if the user confirmed the dialog.
        files.ChooseFolder(this, m_txtLogFolder, "IDS_STAT_PREF_BROWSE", nullptr, 0);
    } else if (event.GetEventObject() == m_btnICCFolder) {
        if (files.ChooseFolder(this, m_txtICCFolder, "IDS_CMM_PREF_PATH", nullptr, 0) == wxID_OK) {
            m_txtICCFolder->SetModified(true);
            TakeICCFolder();
        }
    }
    event.Skip();
}

void PnlCmmGeneral::OnRadioButton(wxCommandEvent& event) {
    if (model_) {
        // A source other than the three buttons leaves the mode as it is.
        const wxObject* source = event.GetEventObject();
        if (source == m_radio255)
            model_->displayMode = CmmData::kDisplayByte;
        else if (source == m_radioPercent)
            model_->displayMode = CmmData::kDisplayPercent;
        else if (source == m_radioTenths)
            model_->displayMode = CmmData::kDisplayPercentTenths;
    }
    event.Skip();
}
