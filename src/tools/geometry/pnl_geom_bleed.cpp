// The geometry tool's bleed page.
#include "tools/geometry/pnl_geom_bleed.h"

#include <wx/checkbox.h>
#include <wx/stattext.h>

#include <algorithm>

#include "base/fixed_point.h"
#include "settings/geometry_data.h"
#include "tools/geometry/dlg_geometry.h"
#include "toolui/app_text_wx.h"
#include "toolui/kvui_number_ctrl.h"
#include "toolui/tool_environment.h"
#include "view/qvx_dlg_util.h"

namespace {

// The largest bleed: 10 mm.
constexpr double kBleedMaxMm = 10;

} // namespace

// The ownApplyLabel trait makes the common LeavePage put the normal Apply label back after
// EnterPage has replaced it. The fields are filled here already, before a document is attached;
// ShowValues later enables or disables them.
PnlGeomBleed::PnlGeomBleed(wxWindow* parent, DlgGeometry* owner)
    : RCGeomBleed(parent), PnlGeomCommon(owner, GeometryData::kModeBleed, {.ownApplyLabel = true}) {
    SetDialogFontOfChildren(this);
    m_toleranceLabel->SetLabel(AppWxText("IDS_STAT_TOLERANCE"));
    m_toleranceLabel->SetToolTip(AppWxText("IDS_GeoBleedToleranceTip"));
    m_leftLabel->SetLabel(AppWxText("IDS_STAT_LEFT"));
    m_rightLabel->SetLabel(AppWxText("IDS_STAT_RIGHT"));
    m_bottomLabel->SetLabel(AppWxText("IDS_STAT_BOTTOM"));
    m_topLabel->SetLabel(AppWxText("IDS_STAT_TOP"));
    m_observeBleedBoxCheck->SetLabel(AppWxText("IDS_GeoCheckBleed"));
    m_observeBleedBoxCheck->SetToolTip(AppWxText("IDS_GeoCheckBleedTip"));
    m_scaleImagesCheck->SetLabel(AppWxText("IDS_STAT_SCALE_IMA"));
    m_scaleImagesCheck->SetToolTip(AppWxText("IDS_SCALE_IMA_Tip"));
    for (KVUIDbleCtrl* e : {m_bleedLeftCtrl, m_bleedRightCtrl, m_bleedBottomCtrl, m_bleedTopCtrl})
        e->SetPrecision(2);
    ShowBleedValues();
    if (GeometryData* model = Data()) {
        m_observeBleedBoxCheck->SetValue(model->bleedUseBox);
        m_scaleImagesCheck->SetValue(model->bleedScaleImages);
    }
    Bind(wxEVT_CHECKBOX, &PnlGeomBleed::OnCheck, this);
    Layout();
}

bool PnlGeomBleed::EnterPage() {
    PnlGeomCommon::EnterPage();
    if (owner()) {
        owner()->SetApplyLabel("IDS_PDFR_GENUI_COMPLETE");
        owner()->SetButtonTips("IDS_GeoBleedApplyTip", "IDS_GeoContentUndoTip");
    }
    return true;
}

// Writes the model's numbers unconverted, since they are held in the current length unit.
// OnUnitChanged therefore only needs to call this again.
void PnlGeomBleed::ShowBleedValues() {
    GeometryData* model = Data();
    if (!model)
        return;
    m_bleedLeftCtrl->SetValue(model->bleedLeft);
    m_bleedRightCtrl->SetValue(model->bleedRight);
    m_bleedBottomCtrl->SetValue(model->bleedBottom);
    m_bleedTopCtrl->SetValue(model->bleedTop);
}

// Without an attached document the values stay visible but cannot be edited.
void PnlGeomBleed::ShowValues() {
    GeometryData* model = Data();
    ShowBleedValues();
    const bool doc = model && model->documentView();
    for (wxWindow* w : std::initializer_list<wxWindow*>{m_bleedLeftCtrl, m_bleedRightCtrl,
                                                         m_bleedBottomCtrl, m_bleedTopCtrl,
                                                         m_observeBleedBoxCheck,
                                                         m_scaleImagesCheck})
        w->Enable(doc);
    UpdateOwnerButtons();
}

// One side with a bleed is enough. With all four at 0 there is nothing to extend, and Apply stays
// disabled.
bool PnlGeomBleed::CanApply() {
    GeometryData* model = Data();
    return model && (model->bleedLeft != 0 || model->bleedRight != 0 || model->bleedBottom != 0 ||
                     model->bleedTop != 0);
}

// The old results are dropped before the new analysis. Callers stop the page view handling first
// and restart it afterwards, so the old marks are erased before their data goes. The model must
// not be null.
void PnlGeomBleed::CheckAgain() {
    GeometryData* model = Data();
    model->ClearBleedResults();
    model->AnalyseBleed();
}

// Takes a changed entry into the model, limited to the allowed range, and checks the page again.
// Unchanged entries return early, which spares the analysis when the user only tabs through.
void PnlGeomBleed::OnKillFocus(wxFocusEvent& event) {
    event.Skip();
    GeometryData* model = Data();
    auto* entry = dynamic_cast<KVUIDbleCtrl*>(event.GetEventObject());
    if (!model || !entry || !entry->IsModified())
        return;
    // The limit is converted into the current unit because the entry is in that unit. With
    // millimetres, 12.5 becomes 10 and -1 becomes 0.
    const double maximum = ConvertLength(kBleedMaxMm, kUnitMM, model->lengthUnit());
    const double value = std::clamp(entry->GetValue(), 0.0, maximum);
    StopPageViewHandling(OverlayErase::BoxesAndItems);
    entry->SetValue(value);
    entry->SetModified(false);
    // The entries act as a cascade in tab order. The first, 2396, sets all four sides; 2398 sets
    // bottom and top; the other two set only their own side. For different values the user
    // therefore works from the first field on, as going back to it overwrites the rest.
    switch (entry->GetId()) {
    case 2396:
        model->bleedLeft = model->bleedRight = model->bleedBottom = model->bleedTop = value;
        m_bleedRightCtrl->SetValue(value);
        m_bleedBottomCtrl->SetValue(value);
        m_bleedTopCtrl->SetValue(value);
        m_bleedRightCtrl->SelectAll();
        break;
    case 2397:
        model->bleedRight = value;
        break;
    case 2398:
        model->bleedBottom = model->bleedTop = value;
        m_bleedTopCtrl->SetValue(value);
        m_bleedTopCtrl->SelectAll();
        break;
    default:
        model->bleedTop = value;
        break;
    }
    CheckAgain();
    StartPageViewHandling();
    UpdateOwnerButtons();
}

void PnlGeomBleed::OnCheck(wxCommandEvent& event) {
    GeometryData* model = Data();
    if (!model)
        return;
    // The BleedBox option changes what the analysis finds, so the page is checked again. Image
    // scaling is only stored for the run and leaves the marks as they are.
    if (event.GetId() == 2400) {
        model->bleedUseBox = event.IsChecked();
        StopPageViewHandling(OverlayErase::BoxesAndItems);
        CheckAgain();
        StartPageViewHandling();
    } else if (event.GetId() == 2401) {
        model->bleedScaleImages = event.IsChecked();
    } else {
        event.Skip();
        return;
    }
    UpdateOwnerButtons();
}
