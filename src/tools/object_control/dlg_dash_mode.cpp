// The dash-pattern dialog.
#include "tools/object_control/dlg_dash_mode.h"

#include "toolui/app_text_wx.h"
#include "toolui/tool_environment.h"
#include "view/qvx_dlg_util.h"

// clang-format off
wxBEGIN_EVENT_TABLE(DlgDashMode, RCDashMode)
    EVT_BUTTON(wxID_ANY, DlgDashMode::OnButton)
wxEND_EVENT_TABLE()
    // clang-format on

    DlgDashMode::DlgDashMode(wxWindow* parent, int* count, double* phase, double* values,
                             const wxString& unitText)
    : RCDashMode(parent), m_count(count), m_phase(phase), m_values(values) {
    // The three pointers are stored as they are, so the caller's count, phase and values must
    // outlive the dialog.
    InitControls(unitText);
    Layout();
}

DlgDashMode::~DlgDashMode() = default;

// Maps the pattern index to its control: even k is a dash, odd k a gap, so k = 5 gives
// m_valueOff3. An index outside 0 to 7 gives null.
KVUIDbleCtrl* DlgDashMode::PatternEntry(int k) const {
    KVUIDbleCtrl* const entries[kEntries] = {m_valueOn1, m_valueOff1, m_valueOn2, m_valueOff2,
                                             m_valueOn3, m_valueOff3, m_valueOn4, m_valueOff4};
    return k >= 0 && k < kEntries ? entries[k] : nullptr;
}

void DlgDashMode::InitControls(const wxString& unitText) {
    const wxFont normal = GetDialogFont(DialogWeight::Normal);
    const wxFont bold = GetDialogFont(DialogWeight::Bold);
    auto text = [](const char* key) { return AppWxText(key); };
    SetTitle(text("IDS_STAT_DASH_MODE"));
    m_labelPhase->SetFont(bold);
    m_labelPhase->SetLabel(text("IDS_STAT_PHASE_DIFF"));
    m_labelPhaseUnit->SetFont(normal);
    m_labelPhaseUnit->SetLabel(unitText);
    wxStaticText* const onLabels[4] = {m_labelOn1, m_labelOn2, m_labelOn3, m_labelOn4};
    wxStaticText* const offLabels[4] = {m_labelOff1, m_labelOff2, m_labelOff3, m_labelOff4};
    for (int row = 0; row < 4; ++row) {
        onLabels[row]->SetFont(normal);
        onLabels[row]->SetLabel(text("IDS_STAT_ON"));
        offLabels[row]->SetFont(normal);
        offLabels[row]->SetLabel(text("IDS_STAT_OFF"));
    }
    for (int k = 0; k < kEntries; ++k) {
        PatternEntry(k)->SetFont(normal);
        PatternEntry(k)->fixedDecimals = false;
        PatternEntry(k)->SetRange(0, 1000);
        PatternEntry(k)->SetPrecision(1);
    }
    m_valuePhase->SetFont(normal);
    m_valuePhase->fixedDecimals = false;
    m_valuePhase->SetRange(0, 1000);
    m_valuePhase->SetPrecision(1);
    m_buttonOK->SetFont(normal);
    m_buttonOK->SetLabel(text("IDS_BUTT_OK"));
    m_buttonCancel->SetFont(normal);
    m_buttonCancel->SetLabel(text("IDS_BUTT_CANCEL"));
    // A null phase shows as 0, and a null count leaves the whole pattern blank.
    m_valuePhase->SetValue(m_phase ? *m_phase : 0.0);
    const int count = m_count ? *m_count : 0;
    // Entries from the count on get no value here. A count above kEntries is cut off at 8, so
    // PatternEntry does not return null.
    for (int k = 0; k < count && k < kEntries; ++k)
        PatternEntry(k)->SetValue(m_values[k]);
    GetSizer()->SetSizeHints(this);
    Fit();
}

void DlgDashMode::OnKillFocus(wxFocusEvent& event) {
    // Skipped before the early returns, so that the control's own focus handling runs on every
    // path.
    event.Skip();
    auto* entry = dynamic_cast<KVUIDbleCtrl*>(event.GetEventObject());
    if (!entry || !entry->IsModified())
        return;
    const double v = entry->GetValue();
    // Clearing the flag keeps a later visit without typing from writing the value again.
    entry->SetModified(false);
    if (entry == m_valuePhase) {
        if (m_phase)
            *m_phase = v;
        return;
    }
    for (int k = 0; k < kEntries; ++k) {
        if (PatternEntry(k) != entry)
            continue;
        m_values[k] = v;
        // The count grows to take in the entry just typed and does not shrink here. With a count
        // of 2 and a value typed into k = 5, entries 2 to 4 become 0 and the count becomes 6.
        if (m_count && k >= *m_count) {
            // The values before a newly typed one are gaps of nothing until the user sets them.
            for (int i = *m_count; i < k; ++i) {
                m_values[i] = 0;
                PatternEntry(i)->SetValue(0.0);
            }
            *m_count = k + 1;
        }
        return;
    }
}

void DlgDashMode::OnButton(wxCommandEvent& event) {
    // Typed values reach the caller's data through OnKillFocus, and the Enter key can close the
    // dialog while an entry still has the focus. The commit therefore has to come before EndModal.
    CommitFocusedTextCtrl(this);
    const int id = event.GetId();
    if (id == wxID_OK || id == wxID_CANCEL) {
        // EndModal is valid only in a modal loop; a dialog shown modeless just records the result.
        if (IsModal())
            EndModal(id);
        else
            SetReturnCode(id);
    }
    event.Skip();
}
