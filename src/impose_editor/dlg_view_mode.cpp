// The view-mode dialog: sides and transparency.
#include "impose_editor/dlg_view_mode.h"

#include "impose_editor/impo_calc.h"
#include "infra/dbg_client.h"
#include "view/gev_event_handler.h"
#include "view/qvx_dlg_util.h"
#include "view/qvx_properties.h"

// Turns the side buttons and the transparency slider into events for the owner of the notifier.
// The controls themselves hold the state, which the two getters read on demand. A side change
// carries no value, so the receiver has to ask GetSideOption, while a slider move sends its
// position along.
DlgViewMode::DlgViewMode(wxWindow* frame, GEVNotify* notify, ImpoParam* params)
    : RCDlgViewMode(frame, wxID_ANY, QVXProperties::Instance().GetString("IDS_DLG_VIEWMODE_TITLE")),
      notify_(notify), params_(params) {
    DBG_TRACE_SCOPE("DlgViewMode::DlgViewMode");
    QVXProperties& t = QVXProperties::Instance();
    m_sidesLabel->SetLabel(t.GetString("IDS_DLG_VIEWMODE_SIDES"));
    m_sideFront->SetLabel(t.GetString("IDS_DLG_SIDE_FRONT"));
    m_sideBack->SetLabel(t.GetString("IDS_DLG_SIDE_BACK"));
    m_sideBoth->SetLabel(t.GetString("IDS_DLG_SIDE_BOTH"));
    m_transparencyLabel->SetLabel(t.GetString("IDS_DLG_VIEWMODE_TRANSPARENCY"));
    m_buttonClose->SetLabel(t.GetString("IDS_DLG_CLOSEWIN"));
    m_sideBoth->SetValue(true);
    QVXDlgUtil util;
    util.SetToolTip(m_transparency, "IDS_TT_PARAM_TRANSPARENCY");
    for (wxRadioButton* b : {m_sideFront, m_sideBack, m_sideBoth})
        b->Bind(wxEVT_RADIOBUTTON, &DlgViewMode::OnSide, this);
    m_transparency->Bind(wxEVT_SLIDER, &DlgViewMode::OnSlider, this);
    m_buttonClose->Bind(wxEVT_BUTTON, &DlgViewMode::OnCloseButton, this);
    SetEscapeId(wxID_CLOSE);
    // The label texts set above decide how much room the controls need, so the fit comes after
    // them.
    GetSizer()->Fit(this);
}

int DlgViewMode::GetSideOption() const {
    if (m_sideFront->GetValue())
        return ImpoCalc::kFrontSide;
    if (m_sideBack->GetValue())
        return ImpoCalc::kBackSide;
    return ImpoCalc::kBothSides;
}

int DlgViewMode::GetTransparency() const {
    return m_transparency->GetValue();
}

// A null notifier is allowed here and in OnSlider; the control still changes, but nobody is told.
void DlgViewMode::OnSide(wxCommandEvent&) {
    if (notify_)
        notify_->Event(L"ParamsModified", false, false, 0);
}

void DlgViewMode::OnSlider(wxCommandEvent&) {
    if (notify_)
        notify_->Event(L"TransparencyDidChange", 0, 0, m_transparency->GetValue());
}

// Hiding keeps the window and its controls alive, so the getters still give the last choice
// afterwards.
void DlgViewMode::OnCloseButton(wxCommandEvent&) {
    Hide();
}
