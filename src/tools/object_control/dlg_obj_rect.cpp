// The rectangle corner dialog.
#include "tools/object_control/dlg_obj_rect.h"

#include <wx/toplevel.h>

#include "settings/layer_data.h"
#include "toolui/app_text_wx.h"
#include "toolui/tool_environment.h"
#include "view/qvx_dlg_util.h"

namespace {

constexpr int kAngularId = 3862;
// OnRadio compares event ids with these two constants, so they must match the ids that RCObjRect
// gives its radio buttons.
constexpr int kRoundFixedId = 3863;
constexpr int kRoundRelId = 3864;

} // namespace

// clang-format off
wxBEGIN_EVENT_TABLE(DlgObjRect, RCObjRect)
    EVT_CLOSE(DlgObjRect::OnClose)
    EVT_BUTTON(wxID_CANCEL, DlgObjRect::OnButton)
    EVT_BUTTON(wxID_OK, DlgObjRect::OnButton)
    EVT_RADIOBUTTON(wxID_ANY, DlgObjRect::OnRadio)
wxEND_EVENT_TABLE()
    // clang-format on

    DlgObjRect::DlgObjRect(wxWindow* parent, LayerData* data)
    : RCObjRect(parent), m_data(data) {
    InitControls();
    LoadSettings();
    // At the palette's place, keeping the size.
    if (parent)
        if (wxWindow* top = wxGetTopLevelParent(parent))
            Move(top->GetPosition());
    Layout();
}

void DlgObjRect::InitControls() {
    SetDialogFontOfChildren(this);
    SetTitle(AppWxText("IDS_STAT_SETTINGS"));
    m_cornerLabel->SetLabel(AppWxText("IDS_EDIT_LineJoin"));
    m_angularRadio->SetLabel(AppWxText("IDS_STAT_ANGULAR"));
    m_roundFixedRadio->SetLabel(AppWxText("IDS_STAT_ROUND_FIX"));
    m_roundRelRadio->SetLabel(AppWxText("IDS_STAT_ROUND_REL"));
    m_cancelButton->SetLabel(AppWxText("IDS_BUTT_CANCEL"));
    m_okButton->SetLabel(AppWxText("IDS_BUTT_OK"));
    m_radiusCtrl->SetPrecision(2);
    m_radiusCtrl->SetRange(0.1, 9999);
    // This entry is in percent, while the tool data holds a fraction: 0.1 to 50 here is 0.001 to
    // 0.5 there.
    m_relativeCtrl->SetPrecision(1);
    m_relativeCtrl->SetRange(0.1, 50);
    GetSizer()->SetSizeHints(this);
    Fit();
    // Puts the radius entry right after the radio button that enables it, with OK following.
    m_radiusCtrl->MoveAfterInTabOrder(m_roundFixedRadio);
    m_okButton->MoveAfterInTabOrder(m_radiusCtrl);
}

// Without tool data the dialog shows angular corners, mm, a radius of 5 and a ratio of 10 percent.
void DlgObjRect::LoadSettings() {
    static const char* const kUnits[5] = {"mm", "cm", "pt", "inch", "um"};
    const int unit = m_data ? m_data->lengthUnit() : 0;
    // The unit is an index into kUnits, so 2 shows "pt"; a value outside 0 to 4 leaves the label
    // empty instead of reading past the table.
    m_unitLabel->SetLabel(unit >= 0 && unit < 5 ? kUnits[unit] : "");
    const int form = m_data ? m_data->GetCornerMode() : 0;
    if (form == 1)
        m_roundFixedRadio->SetValue(true);
    else if (form == 0)
        m_angularRadio->SetValue(true);
    else
        m_roundRelRadio->SetValue(true);
    // Set directly because SetValue on a wxRadioButton sends no event, so OnRadio does not run for
    // the initial choice.
    m_radiusCtrl->Enable(form == 1);
    m_relativeCtrl->Enable(form == 2);
    m_radiusCtrl->SetValue(m_data ? m_data->GetCornerRadius() : 5.0);
    // Stored as a fraction and shown in percent: 0.25 appears as 25, and OnButton divides by 100
    // again.
    m_relativeCtrl->SetValue((m_data ? m_data->GetCornerRatio() : 0.1) * 100);
    Layout();
}

// The angular button matches neither id, so choosing it disables both entries.
void DlgObjRect::OnRadio(wxCommandEvent& event) {
    m_radiusCtrl->Enable(event.GetId() == kRoundFixedId);
    m_relativeCtrl->Enable(event.GetId() == kRoundRelId);
    event.Skip();
}

// Writes the number read from the entry back into it. The tool data is not touched here; OnButton
// stores it.
void DlgObjRect::OnKillFocus(wxFocusEvent& event) {
    auto* entry = dynamic_cast<KVUINumberCtrl*>(event.GetEventObject());
    if (entry && entry->IsModified())
        entry->SetValue(entry->GetValue());
    event.Skip();
}

void DlgObjRect::OnButton(wxCommandEvent& event) {
    // Cancel, or a missing tool data, skips the storing and goes straight to EndModal. Just the
    // value belonging to the chosen form is written, so the radius survives a switch to the
    // relative form and the other way round.
    if (event.GetId() != wxID_CANCEL && m_data) {
        if (m_angularRadio->GetValue()) {
            m_data->SetCornerMode(0);
        } else if (m_roundFixedRadio->GetValue()) {
            m_data->SetCornerMode(1);
            m_data->SetCornerRadius(m_radiusCtrl->GetValue());
        } else {
            m_data->SetCornerMode(2);
            m_data->SetCornerRatio(m_relativeCtrl->GetValue() / 100);
        }
    }
    EndModal(event.GetId());
    event.Skip();
}

// Closing the window counts as Cancel. The event is not skipped, as EndModal already ends the
// dialog.
void DlgObjRect::OnClose(wxCloseEvent&) {
    EndModal(wxID_CANCEL);
}
