// The rules page of the trap parameter-set editor.
#include "tools/trapping/pnl_trap_para_rules.h"

#include "settings/trap_data.h"
#include "toolui/app_text_wx.h"
#include "toolui/tool_environment.h"
#include "trapping/trap_color.h"
#include "trapping/trap_params.h"
#include "view/qvx_dlg_util.h"

// Edits the rules that decide which colours and objects are trapped and in which direction.
// Construction sets up texts and ranges, then loads the values once; LeavePage stores them all
// again. Most values live in TrapColor, but the BitmapGra switch lives in TrapParams, so both
// transfer methods need both records and do nothing if one is absent. Some controls do not match
// their fields directly: two boxes share one bit field, one box shows an inverted flag, and the
// direction list stores its row number. The load and store sides must keep the same mapping.
PnlTrapParaRules::PnlTrapParaRules(wxWindow* parent, TrapData* model)
    : RCTrapParaRules(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL,
                      wxEmptyString),
      model_(model) {
    SetTexts();
    TransferToWindow();
    Layout();
}

// The model pointer is borrowed, so nothing is released here.
PnlTrapParaRules::~PnlTrapParaRules() = default;

// Has to run before TransferToWindow, which selects a row in the direction list filled here and
// writes into entries whose reference and range are set here.
void PnlTrapParaRules::SetTexts() {
    const wxFont normal = GetDialogFont(DialogWeight::Normal);
    const wxFont bold = GetDialogFont(DialogWeight::Bold);
    for (auto [label, key] : {std::pair<wxWindow*, const char*>{m_lblTrap, "IDS_STAT_TRAP"},
                              {m_lblImages, "IDS_STAT_IMAGES"},
                              {m_lblCreation, "IDS_PARA_PSCreationGBox"}}) {
        label->SetFont(bold);
        label->SetLabel(AppWxText(key));
    }
    m_lblTrapTo->SetFont(normal);
    m_lblTrapTo->SetLabel(AppWxText("IDS_PARA_TrapTo"));
    m_choiceDirection->SetFont(normal);
    // The row number is stored as ImagePlacement without translation: 0 centre, 1 choke, 2
    // automatic, 3 spread. Reordering or inserting rows would change the meaning of sets already
    // stored.
    m_choiceDirection->Clear();
    for (const char* key : {"IDS_Center", "IDS_Choke", "IDS_Automatic", "IDS_Spread"})
        m_choiceDirection->Append(AppWxText(key));
    for (wxWindow* w : std::initializer_list<wxWindow*>{m_pctStepLimit, m_dblDensityLimit,
                                                        m_pctCenterLimit, m_pctColorScale})
        w->SetFont(normal);
    m_dblDensityLimit->SetPrecision(3);
    m_dblDensityLimit->fixedDecimals = false;
    // All three percent entries work against 1.0, matching the absolute values passed in and read
    // out by the transfer methods.
    for (KVUIPercentCtrl* entry : {m_pctStepLimit, m_pctCenterLimit, m_pctColorScale})
        entry->referenceValue = 1.0;
    m_pctStepLimit->SetRange(1, 100);
    // The lower bound of 0.001 is the smallest step that the three decimals can show.
    m_dblDensityLimit->SetRange(0.001, 10);
    m_pctCenterLimit->SetRange(0, 100);
    m_pctColorScale->SetRange(1, 100);
    // Labels, keys and tips belong together by index. A new row needs an entry at the same place
    // in all three arrays, and the count passed to InitTips must follow.
    wxStaticTextBase* labels[12] = {m_lblStepLimit, m_lblDensityLimit, m_lblCenterLimit,
                                    m_lblColorScale, m_lblKeepaway, m_lblBitmaps, m_lblLevel2,
                                    m_lblObjects, m_lblImagesTo, m_lblDirection, m_lblBitmapGra,
                                    m_lblSpreadWhite};
    const char* keys[12] = {"IDS_PARA_StepLimit", "IDS_PARA_CommonDensityLimit",
                            "IDS_PARA_CenterTrapLimit", "IDS_PARA_TrapColorScaling",
                            "IDS_PARA_KeepCheck", "IDS_PARA_TrapBMP", "IDS_PARA_DeviceN",
                            "IDS_STAT_OBJECTS", "IDS_STAT_IMAGES", "IDS_Direction",
                            "IDS_PARA_BmpToGraphic", "IDS_PARA_SpreadWhite"};
    const char* tips[12] = {"IDS_PARA_StepLimit_Tip", "IDS_PARA_CommonDensityLimit_Tip",
                            "IDS_PARA_CenterTrapLimit_Tip", "IDS_PARA_TrapColorScaling_Tip",
                            "IDS_PARA_KeepCheck_Tip", "IDS_PARA_TrapBMP_Tip",
                            "IDS_PARA_DeviceN_Tip", "IDS_PARA_TrapObj_Tip",
                            "IDS_PARA_TrapIma_Tip", "IDS_PARA_TrapDirection_Tip",
                            "IDS_PARA_BmpToGraphic_Tip", "IDS_PARA_SpreadWhite_Tip"};
    InitTips(12, labels, keys, tips);
}

// Both records are checked before the first control is touched, so the page is either filled
// completely or left as it was.
void PnlTrapParaRules::TransferToWindow() {
    const TrapColor* c = model_ ? model_->setColors() : nullptr;
    const TrapParams* p = model_ ? model_->setParams() : nullptr;
    if (!c || !p)
        return;
    m_pctStepLimit->SetValue(c->StepLimit, KVUIPercentCtrl::ValueKind::Absolute);
    m_pctCenterLimit->SetValue(c->SlidingLimit, KVUIPercentCtrl::ValueKind::Absolute);
    m_pctColorScale->SetValue(c->ColorScale, KVUIPercentCtrl::ValueKind::Absolute);
    m_dblDensityLimit->SetValue(c->MaxCommonDensity);
    // The low three bits stand for objects and the bit of value 8 for images. Any low bit ticks
    // the objects box: 8 ticks images only, 7 objects only, and 10 ticks both.
    m_chkObjects->SetValue((c->ImageToObject & 7) != 0);
    m_chkImages->SetValue((c->ImageToObject & 8) != 0);
    m_chkBitmaps->SetValue(c->Bitmaps);
    m_chkKeepaway->SetValue(c->Keepaway);
    m_chkSpreadWhite->SetValue(c->SpreadWhite);
    // The flag has the opposite sense of the box, so a set udnFlag shows as unticked.
    // TransferFromWindow inverts it again.
    m_chkLevel2->SetValue(!c->udnFlag);
    m_chkBitmapGra->SetValue(p->BitmapGra);
    m_choiceDirection->SetSelection(c->ImagePlacement);
}

// Writes straight into the model's set, with no comparison against what was loaded.
void PnlTrapParaRules::TransferFromWindow() {
    TrapColor* c = model_ ? model_->setColors() : nullptr;
    TrapParams* p = model_ ? model_->setParams() : nullptr;
    if (!c || !p)
        return;
    // The step limit and the colour scale are stored through setters, the other values by plain
    // assignment. Keep the setter calls when changing this list.
    c->setStepLimit(m_pctStepLimit->GetAbsoluteValue());
    c->MaxCommonDensity = m_dblDensityLimit->GetValue();
    c->SlidingLimit = m_pctCenterLimit->GetAbsoluteValue();
    c->setColorScale(m_pctColorScale->GetAbsoluteValue());
    // Builds the whole field anew from the two boxes, so the result is 0, 7, 8 or 15. A loaded 10
    // ticks both boxes and is stored as 15.
    c->ImageToObject = (m_chkObjects->GetValue() ? 7 : 0) + (m_chkImages->GetValue() ? 8 : 0);
    c->Keepaway = m_chkKeepaway->GetValue();
    c->SpreadWhite = m_chkSpreadWhite->GetValue();
    c->Bitmaps = m_chkBitmaps->GetValue();
    c->udnFlag = !m_chkLevel2->GetValue();
    p->BitmapGra = m_chkBitmapGra->GetValue();
    // With no row selected the list returns wxNOT_FOUND, which is -1. The test keeps the stored
    // direction instead of overwriting it with that.
    if (m_choiceDirection->GetSelection() != wxNOT_FOUND)
        c->ImagePlacement = m_choiceDirection->GetSelection();
}

// The only place that stores the page. It closes the tip first and always lets the page be left.
bool PnlTrapParaRules::LeavePage() {
    CloseTip();
    TransferFromWindow();
    return true;
}

// Passes the window two levels up to the shared tip code, and checks the parent first because the
// second step would otherwise go through a null pointer.
void PnlTrapParaRules::OnLabelClick(wxMouseEvent& event) {
    BaseTipDlg::OnLabelClick(GetParent() ? GetParent()->GetParent() : nullptr, event);
}

// Handles the percent entries only. For the density entry the cast gives null and its text stays
// as typed.
void PnlTrapParaRules::OnKillFocus(wxFocusEvent& event) {
    auto* entry = dynamic_cast<KVUIPercentCtrl*>(event.GetEventObject());
    if (entry && entry->IsModified())
        entry->SetValue(entry->GetValue());
    // Skipping lets the native control finish its own focus handling, whether or not the entry was
    // rewritten.
    event.Skip();
}
