// The trapping tool's preferences page.
#include "tools/trapping/pnl_trap_general.h"

#include <string>

#include <wx/toplevel.h>

#include "settings/trap_data.h"
#include "toolui/app_text_wx.h"
#include "toolui/dialog_wx_file.h"
#include "toolui/tool_environment.h"
#include "view/qvx_dlg_util.h"

// Carries the log and highlight settings from the model into the page's controls and back.
// SetTexts has to come before TransferToWindow, because it fills the paper and width choices in
// which the latter selects an item. Edits then wait in the controls until LeavePage calls
// TransferFromWindow. With a null model the page gets its texts but no values.
PnlTrapGeneral::PnlTrapGeneral(wxWindow* parent, TrapData* model)
    : RCTrapGeneral(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL,
                    wxEmptyString),
      model_(model) {
    SetTexts();
    TransferToWindow();
    Layout();
}

PnlTrapGeneral::~PnlTrapGeneral() = default;

void PnlTrapGeneral::SetTexts() {
    const wxFont normal = GetDialogFont(DialogWeight::Normal);
    const wxFont bold = GetDialogFont(DialogWeight::Bold);
    for (auto [control, key] :
         {std::pair<wxWindow*, const char*>{m_lblDaysBefore, "IDS_STAT_DEL_LOG_BEG"},
          {m_lblDaysAfter, "IDS_STAT_DEL_LOG_END"},
          {m_lblFolder, "IDS_STAT_FOLDER"},
          {m_lblFormat, "IDS_STAT_FORMAT"},
          {m_chkWriteLog, "IDS_STAT_WRITE_LOG"},
          {m_chkAnnotation, "IDS_STAT_ANNOTATION"},
          {m_chkSoften, "IDS_STAT_SOFTEN_CONTENT"},
          {m_lblTrapWidth, "IDS_Expand_Trapwidth"}}) {
        control->SetFont(normal);
        control->SetLabel(AppWxText(key));
    }
    for (auto [heading, key] : {std::pair<wxWindow*, const char*>{m_lblLog, "IDS_STAT_LOGFILE"},
                                {m_lblHighlight, "IDS_FrameHighlight"}}) {
        heading->SetFont(bold);
        heading->SetLabel(AppWxText(key));
    }
    m_choicePaper->SetFont(normal);
    // Emptied first, so that a second call would not double the items. The order matters:
    // TransferToWindow and TransferFromWindow take item 0 as A4 and item 1 as US Letter.
    m_choicePaper->Clear();
    m_choicePaper->Append(AppWxText("IDS_CMBO_DINA4"));
    m_choicePaper->Append(AppWxText("IDS_CMBO_USLETTER"));
    m_choiceTrapWidth->SetFont(normal);
    m_choiceTrapWidth->Clear();
    // Eight items, where item i stands for (i + 1) * 100 percent; TrapWidthItem and
    // TransferFromWindow count on this.
    for (int percent = 100; percent <= 800; percent += 100)
        m_choiceTrapWidth->Append(wxString::Format("%d %%", percent));
    m_chkSoften->SetToolTip(AppWxText("IDS_TRAP_Soften_Tip"));
    m_lblTrapWidth->SetToolTip(AppWxText("IDS_TRAP_TrapWidth_Tip"));
    m_intDays->SetFont(normal);
    m_txtLogFolder->SetFont(normal);
}

// Searches from the widest step down, so the first hit is the largest that fits: 250 misses item 2
// (300) and gives item 1 (200). Anything under 200, even 50, gives item 0, and 1000 gives item 7.
int PnlTrapGeneral::TrapWidthItem(int scale) {
    for (int item = 7; item >= 1; --item)
        if (scale >= (item + 1) * 100)
            return item;
    return 0;
}

void PnlTrapGeneral::TransferToWindow() {
    if (!model_)
        return;
    m_chkWriteLog->SetValue(model_->logOn);
    m_intDays->SetValue(model_->logDays);
    m_chkAnnotation->SetValue(model_->annotations);
    KVUITextPathCtrl::SetFolder(m_txtLogFolder, model_->logFolder.c_str(), TextBuffer::Untouched);
    m_choicePaper->SetSelection(model_->paperA4 ? 0 : 1);
    m_chkSoften->SetValue(model_->previewCoverage < 100);
    m_choiceTrapWidth->SetSelection(TrapWidthItem(model_->previewWidthScale));
    // Remembered from the controls after they are set, as the state TransferFromWindow compares
    // with to see whether the user changed anything.
    shownSoften_ = m_chkSoften->GetValue();
    shownWidthItem_ = m_choiceTrapWidth->GetSelection();
    UpdateEnable();
}

void PnlTrapGeneral::UpdateEnable() {
    // Follows the model and not the box, so the log controls show whether the log is really on.
    // Without a model they are disabled.
    const bool on = model_ && model_->logOn;
    for (wxWindow* w : std::initializer_list<wxWindow*>{m_lblDaysBefore, m_lblDaysAfter,
                                                        m_lblFolder, m_lblFormat, m_intDays,
                                                        m_txtLogFolder, m_btnBrowse,
                                                        m_choicePaper})
        w->Enable(on);
    m_intDays->Refresh();
    m_txtLogFolder->Refresh();
}

// Leaves logOn out, since OnCheckBox has already dealt with it.
void PnlTrapGeneral::TransferFromWindow() {
    if (!model_)
        return;
    model_->annotations = m_chkAnnotation->GetValue();
    model_->paperA4 = m_choicePaper->GetSelection() == 0;
    model_->logDays = m_intDays->GetValue();
    model_->SetLogFolder(KVUITextPathCtrl::GetPath(m_txtLogFolder, TextBuffer::Untouched).c_str());
    // A stored opacity or scale that no item shows (50, 250) stays unless the user chose anew.
    if (m_chkSoften->GetValue() != shownSoften_)
        model_->previewCoverage = static_cast<int16_t>(m_chkSoften->GetValue() ? 15 : 100);
    if (m_choiceTrapWidth->GetSelection() != shownWidthItem_)
        model_->previewWidthScale =
            static_cast<int16_t>((m_choiceTrapWidth->GetSelection() + 1) * 100);
    // Renewed so that a later call compares with what was just stored, not with the first reading.
    shownSoften_ = m_chkSoften->GetValue();
    shownWidthItem_ = m_choiceTrapWidth->GetSelection();
}

// Returns true in every case, so this page does not hold the user back.
bool PnlTrapGeneral::LeavePage() {
    TransferFromWindow();
    return true;
}

void PnlTrapGeneral::OnCheckBox(wxCommandEvent& event) {
    // Id 3152 is the write-log box; the other boxes change nothing here and wait for
    // TransferFromWindow.
    if (model_ && event.GetId() == 3152) {
        if (m_chkWriteLog->GetValue())
            model_->OpenProcessingLog();
        else
            model_->CloseProcessingLog();
        UpdateEnable();
    }
    event.Skip();
}

void PnlTrapGeneral::OnBrowse(wxCommandEvent& event) {
    if (event.GetId() == 3154) {
        DialogWxFile file(DialogWxFile::Modality::HostModal, DialogWxFile::kNoFilter, nullptr);
        // The dialog is handed the folder entry, not the model; the model takes the path when
        // TransferFromWindow reads that entry.
        file.ChooseFolder(this, m_txtLogFolder, "IDS_STAT_PREF_BROWSE", nullptr,
                          wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER);
    }
    event.Skip();
}
