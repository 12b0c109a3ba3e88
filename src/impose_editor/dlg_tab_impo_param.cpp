// The parameter tab: view and job pages.
#include "impose_editor/dlg_tab_impo_param.h"

#include <algorithm>
#include <cstdio>

#include "impose_editor/impo_calc.h"
#include "impose_editor/impo_param.h"
#include "infra/dbg_client.h"
#include "view/gev_event_handler.h"
#include "view/qvx_dlg_util.h"
#include "view/qvx_properties.h"
#include "view/qvx_system.h"

namespace {

// A length in points in the editor's unit, with the unit.
std::wstring tabLength(double points) {
    const std::wstring unit = QVXSystem::Instance().GetUnit();
    double v = points * 25.4 / 72.0;
    int digits = 1;
    if (unit == L"cm") {
        v /= 10;
        digits = 2;
    } else if (unit == L"inch") {
        v = points / 72.0;
        digits = 3;
    } else if (unit == L"pt") {
        v = points;
    }
    wchar_t buf[64];
    std::swprintf(buf, 64, L"%.*f", digits, v);
    return buf;
}

} // namespace

DlgTabImpoParam::DlgTabImpoParam(wxWindow* frame, GEVNotify* notify, ImpoParam* params)
    : RCDlgTabImpoParam(frame, wxID_ANY), notify_(notify), params_(params) {
    DBG_TRACE_SCOPE("DlgTabImpoParam::DlgTabImpoParam");
    SetName("paramtab");
    QVXProperties& t = QVXProperties::Instance();
    m_notebook->SetPageText(0, t.GetString("IDS_DLG_PARAM_VIEW"));
    m_notebook->SetPageText(1, t.GetString("IDS_DLG_PARAM_JOB"));
    m_sidesLabel->SetLabel(t.GetString("IDS_DLG_VIEWMODE_SIDES"));
    m_sideFront->SetLabel(t.GetString("IDS_DLG_SIDE_FRONT"));
    m_sideBack->SetLabel(t.GetString("IDS_DLG_SIDE_BACK"));
    m_sideBoth->SetLabel(t.GetString("IDS_DLG_SIDE_BOTH"));
    m_transparencyLabel->SetLabel(t.GetString("IDS_DLG_VIEWMODE_TRANSPARENCY"));
    m_methodLabel->SetLabel(t.GetString("IDS_DLG_PARAM_METHOD"));
    m_schemeLabel->SetLabel(t.GetString("IDS_DLG_PARAM_SCHEME"));
    m_sheetLabel->SetLabel(t.GetString("IDS_DLG_PARAM_SHEETSIZE"));
    m_numberUpLabel->SetLabel(t.GetString("IDS_DLG_PARAM_NUMBERUP"));
    m_rangeLabel->SetLabel(t.GetString("IDS_DLG_PARAM_RANGE"));
    m_infoText->SetLabel(t.GetString("IDS_DLG_PARAM_INFOTEXT"));
    QVXDlgUtil util;
    util.SetToolTip(m_sideBoth, "IDS_TT_PARAM_SIDES");
    util.SetToolTip(m_transparency, "IDS_TT_PARAM_TRANSPARENCY");
    util.SetToolTip(m_numberUpX, "IDS_TT_PARAM_NUMBERUP");
    util.SetToolTip(m_numberUpY, "IDS_TT_PARAM_NUMBERUP");
    util.SetToolTip(m_infoText, "IDS_TT_PARAM_INFOTEXT");
    m_sideBoth->SetValue(true);
    for (wxRadioButton* b : {m_sideFront, m_sideBack, m_sideBoth})
        b->Bind(wxEVT_RADIOBUTTON, &DlgTabImpoParam::OnSide, this);
    m_transparency->Bind(wxEVT_SLIDER, &DlgTabImpoParam::OnSlider, this);
    m_numberUpX->Bind(wxEVT_SPINCTRL, &DlgTabImpoParam::OnNumberUp, this);
    m_numberUpY->Bind(wxEVT_SPINCTRL, &DlgTabImpoParam::OnNumberUp, this);
    m_infoText->Bind(wxEVT_CHECKBOX, &DlgTabImpoParam::OnInfoText, this);
    UpdateTabs();
}

void DlgTabImpoParam::UpdateTabs() {
    DBG_TRACE_SCOPE("DlgTabImpoParam::UpdateTabs");
    if (!params_ || !params_->GetImpoData())
        return;
    updating_ = true;
    QVXProperties& t = QVXProperties::Instance();
    const ImpoDataRec& impo = *params_->GetImpoData();
    const ImpoLayoutParams& layout = impo.PrintLayout;
    m_methodValue->SetLabel(t.GetString(impo.impoMethod == 2 ? "IDS_DLG_PARAM_METHOD_TEMPLATE"
                                                             : "IDS_DLG_PARAM_METHOD_CALC"));
    m_schemeValue->SetLabel(layout.FoldingSchema.name);
    double size[2] = {0, 0};
    params_->GetMediaSize(size);
    m_sheetValue->SetLabel(tabLength(size[0]) + L" x " + tabLength(size[1]) + L" " +
                           QVXSystem::Instance().GetUnit());
    m_numberUpX->SetValue(std::max(1, layout.numberUpX));
    m_numberUpY->SetValue(std::max(1, layout.numberUpY));
    PrintRangeText range;
    params_->GetPrintRange(range);
    m_rangeValue->SetLabel(range.text.empty() ? t.GetString("IDS_DLG_SUBMIT_ALLPAGES")
                                              : range.text);
    m_infoText->SetValue(!layout.Marks.InfoText.infoTextMethod.empty());
    const bool calculated = impo.impoMethod != 2;
    m_numberUpX->Enable(calculated);
    m_numberUpY->Enable(calculated);
    m_infoText->Enable(calculated);
    m_jobPage->Layout();
    m_viewPage->Layout();
    Layout();
    updating_ = false;
}

int DlgTabImpoParam::GetSideOption() const {
    if (m_sideFront->GetValue())
        return ImpoCalc::kFrontSide;
    if (m_sideBack->GetValue())
        return ImpoCalc::kBackSide;
    return ImpoCalc::kBothSides;
}

int DlgTabImpoParam::GetTransparency() const {
    return m_transparency->GetValue();
}

void DlgTabImpoParam::OnSide(wxCommandEvent&) {
    if (notify_ && !updating_)
        notify_->Event(L"ParamsModified", false, false, 0);
}

void DlgTabImpoParam::OnSlider(wxCommandEvent&) {
    if (notify_ && !updating_)
        notify_->Event(L"TransparencyDidChange", 0, 0, m_transparency->GetValue());
}

void DlgTabImpoParam::OnNumberUp(wxSpinEvent&) {
    if (updating_ || !params_ || !params_->GetImpoData())
        return;
    ImpoLayoutParams& layout = params_->GetImpoData()->PrintLayout;
    if (layout.numberUpX == m_numberUpX->GetValue() && layout.numberUpY == m_numberUpY->GetValue())
        return;
    layout.numberUpX = m_numberUpX->GetValue();
    layout.numberUpY = m_numberUpY->GetValue();
    if (notify_)
        notify_->Event(L"ParamsModified", true, false, 0);
}

void DlgTabImpoParam::OnInfoText(wxCommandEvent&) {
    if (updating_ || !params_ || !params_->GetImpoData())
        return;
    std::wstring& first = params_->GetImpoData()->PrintLayout.Marks.InfoText.infoTextMethod;
    first = m_infoText->GetValue() ? L"InfoLine" : L"";
    if (notify_)
        notify_->Event(L"ParamsModified", true, false, 0);
}
