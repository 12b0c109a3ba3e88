// The document limits page of the trap parameter-set editor.
#include "tools/trapping/pnl_trap_para_doc.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "settings/trap_data.h"
#include "toolui/app_text_wx.h"
#include "toolui/tool_environment.h"
#include "trapping/trap_params.h"
#include "view/qvx_dlg_util.h"

namespace {

// Edits the per-page limits of a trap parameter set: content size, object number and trapping
// time, with a switch for each and one shared severity. TransferToWindow fills the controls and
// also records the shown content text, switches and mode. TransferFromWindow, run by LeavePage,
// compares against that record, so it has to follow a load. An unedited content size and untouched
// severities are then left as they are in the set. Between the two, the event handlers only enable
// controls and reformat entries.
constexpr double kParaDocBytesPerMegabyte = 1024.0 * 1024.0;

// A base-10 number from the start of the text (an optional sign, then digits); 0 without
// digits. Kept in 64 bits so that large minute counts cannot wrap.
long long paraDocNumber(const std::string& text) {
    // strtoll sets errno on overflow but never clears it, so an old ERANGE would otherwise be
    // taken for this call's result.
    errno = 0;
    const long long v = std::strtoll(text.c_str(), nullptr, 10);
    // Dividing by 120 leaves room for the caller's arithmetic: minutes times 60 reach at most half
    // the 64-bit range, and adding a seconds part of up to 1/120 of it still fits.
    if (errno == ERANGE)
        return v < 0 ? LLONG_MIN / 120 : LLONG_MAX / 120;
    return std::clamp<long long>(v, LLONG_MIN / 120, LLONG_MAX / 120);
}

} // namespace

// SetTexts comes first because it fills the mode list, in which TransferToWindow then selects a
// row.
PnlTrapParaDoc::PnlTrapParaDoc(wxWindow* parent, TrapData* model)
    : RCTrapParaDoc(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL,
                    wxEmptyString),
      model_(model) {
    SetTexts();
    TransferToWindow();
    Layout();
}

// The model is only borrowed and is not deleted with the page.
PnlTrapParaDoc::~PnlTrapParaDoc() = default;

void PnlTrapParaDoc::SetTexts() {
    const wxFont normal = GetDialogFont(DialogWeight::Normal);
    m_lblLimits->SetFont(GetDialogFont(DialogWeight::Bold));
    m_lblLimits->SetLabel(AppWxText("IDS_Tab_Limits"));
    m_lblExceeded->SetFont(normal);
    m_lblExceeded->SetLabel(AppWxText("IDS_TRAP_OVER_LIMIT"));
    for (wxWindow* w : std::initializer_list<wxWindow*>{m_dblContent, m_intObjects, m_txtTime,
                                                        m_comboMode})
        w->SetFont(normal);
    m_dblContent->SetPrecision(1);
    m_dblContent->SetRange(1, 999);
    m_intObjects->SetRange(100, 99999);
    wxStaticTextBase* labels[3] = {m_lblContent, m_lblObjects, m_lblTime};
    const char* keys[3] = {"IDS_TRAP_CONTENT", "IDS_TRAP_OBJECT_NUM", "IDS_TRAP_TIME"};
    const char* tips[3] = {"IDS_TRAP_CONTENT_TIP", "IDS_TRAP_OBJECT_NUM_TIP", "IDS_TRAP_TIME_TIP"};
    InitTips(3, labels, keys, tips);
    // The order of the rows carries meaning: row 0 is severity 1, a warning, and row 1 is severity
    // 2, an error. ShowExceedMode and TransferFromWindow convert by one.
    m_comboMode->Clear();
    m_comboMode->Append(AppWxText("IDS_TRAP_LIMITS_WARN"), LoadToolBitmap(502));
    m_comboMode->Append(AppWxText("IDS_TRAP_LIMITS_ERR"), LoadToolBitmap(503));
}

void PnlTrapParaDoc::TransferToWindow() {
    const TrapParams* p = model_ ? model_->setParams() : nullptr;
    if (!p)
        return;
    // Shown with its fraction (2.5 MB, not 2); stored back unchanged unless edited.
    m_dblContent->SetValue(p->MaxContentSize / kParaDocBytesPerMegabyte);
    // Taken after SetValue, so it is the text as the control formats it, and a later comparison
    // detects edits rather than rounding.
    shownContent_ = m_dblContent->GetText();
    // The stored number is unsigned and is capped before the cast, as a value above INT_MAX would
    // not fit the control's int.
    m_intObjects->SetValue(static_cast<int>(std::min<uint32_t>(p->MaxObjectNumber, INT_MAX)));
    char time[48];
    // Seconds are padded to two digits: 135 shows as 2:15 and 60 as 1:00.
    std::snprintf(time, sizeof time, "%u:%02u", p->MaxTrapTime / 60, p->MaxTrapTime % 60);
    // ChangeValue, unlike SetValue, sends no text-changed event.
    m_txtTime->ChangeValue(time);
    m_chkContent->SetValue(p->CheckContentSize > 0);
    m_chkObjects->SetValue(p->CheckObjectNumber > 0);
    m_chkTime->SetValue(p->CheckTrapTime > 0);
    // The switches are read back from the boxes, so the record has the same form as what
    // TransferFromWindow compares it with.
    shownSwitches_[0] = m_chkContent->GetValue();
    shownSwitches_[1] = m_chkObjects->GetValue();
    shownSwitches_[2] = m_chkTime->GetValue();
    ShowExceedMode();
    shownMode_ = m_comboMode->GetSelection();
    // The first two calls handle only their own entries. The last one also sets the shared mode
    // controls, once, from all three boxes.
    UpdateEnable(3186, Controls::Own);
    UpdateEnable(3188, Controls::Own);
    UpdateEnable(3190, Controls::Shared);
}

void PnlTrapParaDoc::UpdateControls(ControlsUpdate) {
    ShowExceedMode();
}

void PnlTrapParaDoc::ShowExceedMode() {
    const TrapParams* p = model_ ? model_->setParams() : nullptr;
    if (!p)
        return;
    // The page has one mode for three severities and shows the strictest: 1, 2 and 0 give 2, so
    // the error row. With all of them 0, the warning row is selected.
    const int m = std::max({p->CheckContentSize, p->CheckObjectNumber, p->CheckTrapTime});
    m_comboMode->SetSelection(m >= 1 && m <= 2 ? m - 1 : 0);
}

// Any id other than 3186 and 3188 is treated as the time switch, so a new check box on this page
// needs its own case here.
void PnlTrapParaDoc::UpdateEnable(int switchId, Controls controls) {
    wxCheckBox* box = switchId == 3186 ? m_chkContent : switchId == 3188 ? m_chkObjects : m_chkTime;
    wxWindow* entry = switchId == 3186   ? static_cast<wxWindow*>(m_dblContent)
                      : switchId == 3188 ? static_cast<wxWindow*>(m_intObjects)
                                         : static_cast<wxWindow*>(m_txtTime);
    entry->Enable(box->GetValue());
    entry->Refresh();
    if (controls == Controls::Own)
        return;
    // The mode matters as long as one limit is on, so it is disabled only when all three are off.
    const bool any = m_chkContent->GetValue() || m_chkObjects->GetValue() || m_chkTime->GetValue();
    m_lblExceeded->Enable(any);
    m_comboMode->Enable(any);
}

// The text 2:15 gives 135 and a plain 3 means minutes, giving 180. Seconds above 59 are simply
// added, so 1:75 is also 135. Text starting with a colon, or without digits, gives 0.
uint32_t PnlTrapParaDoc::ParseTrapTime(const wxString& text) {
    const std::string narrow = text.utf8_string();
    const size_t colon = narrow.find(':');
    long long seconds = 0;
    if (colon == std::string::npos || colon == 0)
        seconds = colon == 0 ? 0 : paraDocNumber(narrow) * 60;
    else
        seconds = paraDocNumber(narrow.substr(0, colon)) * 60 +
                  paraDocNumber(narrow.substr(colon + 1));
    // Negative input becomes 0, and very large input stops at INT32_MAX instead of wrapping in the
    // cast.
    return static_cast<uint32_t>(std::clamp<long long>(seconds, 0, INT32_MAX));
}

void PnlTrapParaDoc::TransferFromWindow() {
    TrapParams* p = model_ ? model_->setParams() : nullptr;
    if (!p)
        return;
    // Compares text, not numbers, so the bytes in the set survive the one-decimal display. An
    // edited 2.5 is stored as 2621440 bytes.
    if (m_dblContent->GetText() != shownContent_)
        p->MaxContentSize = static_cast<uint32_t>(
            std::clamp(std::floor(m_dblContent->GetValue() * kParaDocBytesPerMegabyte), 0.0,
                       static_cast<double>(INT32_MAX)));
    p->MaxObjectNumber = static_cast<uint32_t>(std::max(m_intObjects->GetValue(), 0));
    p->MaxTrapTime = ParseTrapTime(m_txtTime->GetValue());
    // Turns the row back into a severity: row 0 gives 1, row 1 gives 2.
    const int s = m_comboMode->GetSelection() + 1;
    wxCheckBox* const boxes[3] = {m_chkContent, m_chkObjects, m_chkTime};
    bool touched = m_comboMode->GetSelection() != shownMode_;
    for (int i = 0; i < 3; ++i)
        touched = touched || boxes[i]->GetValue() != shownSwitches_[i];
    // Switches and mode left alone keep each limit's own severity (1 and 2 may differ).
    if (!touched)
        return;
    // After any change to a switch or the mode, all switched-on limits get the same severity. With
    // 1, 2 and 0 stored and the error row shown, ticking time stores 2, 2 and 2.
    p->CheckContentSize = static_cast<int16_t>(m_chkContent->GetValue() ? s : 0);
    p->CheckObjectNumber = static_cast<int16_t>(m_chkObjects->GetValue() ? s : 0);
    p->CheckTrapTime = static_cast<int16_t>(m_chkTime->GetValue() ? s : 0);
}

// Storing happens only here, and the page can always be left.
bool PnlTrapParaDoc::LeavePage() {
    CloseTip();
    TransferFromWindow();
    return true;
}

// Uses Shared because a single click can turn the first limit on or the last one off, which
// changes the mode controls too.
void PnlTrapParaDoc::OnCheckBox(wxCommandEvent& event) {
    UpdateEnable(event.GetId(), Controls::Shared);
    event.Skip();
}

void PnlTrapParaDoc::OnLabelClick(wxMouseEvent& event) {
    BaseTipDlg::OnLabelClick(GetParent() ? GetParent()->GetParent() : nullptr, event);
}

// Only the content and object entries are reformatted. The time text stays as typed until
// ParseTrapTime reads it on leaving.
void PnlTrapParaDoc::OnKillFocus(wxFocusEvent& event) {
    if (event.GetId() == 3187 && m_dblContent->IsModified())
        m_dblContent->SetValue(m_dblContent->GetValue());
    else if (event.GetId() == 3189 && m_intObjects->IsModified())
        m_intObjects->SetValue(m_intObjects->GetValue());
    event.Skip();
}
