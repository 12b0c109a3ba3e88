// The black and text page of the trap parameter-set editor.
#include "tools/trapping/pnl_trap_para_black.h"

#include "base/checked_format.h"
#include "settings/trap_data.h"
#include "toolui/app_text_wx.h"
#include "toolui/tool_environment.h"
#include "trapping/trap_color.h"
#include "trapping/trap_params.h"
#include "view/qvx_dlg_util.h"

namespace {

// Shows the black-trap settings of the current parameter set and writes them back when the page is
// left. Values come from two records, TrapParams and TrapColor, both reached through the model.
// Setup runs in a fixed order: SetTexts gives the entries their ranges and unit source,
// TransferToWindow fills everything but the two lengths, and EnterPage fills those with labels
// naming the unit. EnterPage can run again for a later showing, while LeavePage stores through
// TransferFromWindow. The set keeps lengths in microns and the entries work in points, so each
// length is converted on both ways.
constexpr double kParaBlackPointsPerMicron = 2.834645669291339 / 1000;
constexpr double kParaBlackMicronsPerPoint = 0.35277777777777775 * 1000;
// The line width a ticked line box proposes (0.7055556 mm).
constexpr double kParaBlackProposedLine = 2.0000001259842524;

// Gives an entry's length in points. When the entry answers kNoValue, its held value is used, so
// the marker is never scaled and stored as if it were a width.
double paraBlackLength(KVUILenCtrl* entry) {
    const double v = entry->GetValue();
    return v == kNoValue ? entry->heldValue() : v;
}

} // namespace

// TransferToWindow leaves the two line lengths alone, so EnterPage has to follow it here, or they
// would stay unfilled until the page is next entered.
PnlTrapParaBlack::PnlTrapParaBlack(wxWindow* parent, TrapData* model)
    : RCTrapParaBlack(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL,
                      wxEmptyString),
      model_(model) {
    SetTexts();
    TransferToWindow();
    EnterPage();
    Layout();
}

// The model is not deleted here. The page and its length entries keep plain pointers to it, so it
// must outlive their use of it.
PnlTrapParaBlack::~PnlTrapParaBlack() = default;

// The position in the table is the unit code stored by the model, so reordering the names would
// mislabel the lengths.
std::string PnlTrapParaBlack::UnitName(int unit) {
    static const char* const names[5] = {"mm", "cm", "pt", "inch", "um"};
    return unit >= 0 && unit < 5 ? names[unit] : "";
}

void PnlTrapParaBlack::SetTexts() {
    const wxFont normal = GetDialogFont(DialogWeight::Normal);
    const wxFont bold = GetDialogFont(DialogWeight::Bold);
    for (auto [label, key] :
         {std::pair<wxWindow*, const char*>{m_lblBlack, "IDS_PARA_BlackGBox"},
          {m_lblOverprint, "IDS_PARA_BlackOvpGBox"},
          {m_lblOpaque, "IDS_Opaque"},
          {m_lblSmallText, "IDS_PARA_TEXT_GBOX"},
          {m_lblThinLines, "IDS_PARA_LINES_GBOX"}}) {
        label->SetFont(bold);
        label->SetLabel(AppWxText(key));
    }
    for (wxWindow* w : std::initializer_list<wxWindow*>{
             m_pctBlackScale, m_pctBlackColor, m_dblBlackDensity, m_dblTextSize, m_lenLineWidth,
             m_pctOpaqueLimit, m_dblFontSize, m_pctFontScale, m_lenLineLimit, m_pctLineScale})
        w->SetFont(normal);
    m_dblBlackDensity->fixedDecimals = false;
    // Both entries take the unit from the model, which is why EnterPage can write plain points
    // whatever the tool's unit is.
    for (KVUILenCtrl* entry : {m_lenLineWidth, m_lenLineLimit}) {
        entry->fixedLengthDecimals = false;
        entry->unitSource = model_;
    }
    m_dblBlackDensity->SetPrecision(3);
    m_dblTextSize->SetPrecision(1);
    m_dblFontSize->SetPrecision(1);
    m_lenLineWidth->SetPrecision(1);
    m_lenLineLimit->SetPrecision(3);
    // The reference has to be in place before TransferToWindow writes absolute values into these
    // entries.
    for (KVUIPercentCtrl* entry : {m_pctBlackScale, m_pctBlackColor, m_pctOpaqueLimit,
                                   m_pctFontScale, m_pctLineScale})
        entry->referenceValue = 1.0;
    m_pctBlackScale->SetRange(0, 1000);
    m_pctBlackColor->SetRange(1, 100);
    m_dblBlackDensity->SetRange(0.001, 10);
    m_dblTextSize->SetRange(0, 999);
    m_dblFontSize->SetRange(0, 999);
    m_pctFontScale->SetRange(0, 1000);
    m_pctLineScale->SetRange(0, 1000);
    m_pctOpaqueLimit->SetRange(1, 100);
    // Lines up to 999 points, the default black line width, can be entered.
    m_lenLineWidth->SetRange(0, kMaxLinePoints);
    m_lenLineLimit->SetRange(0, kMaxLinePoints);
    // The three arrays are matched by index, so a row added or moved in one must be added or moved
    // in all, and the count given to InitTips adjusted.
    wxStaticTextBase* labels[11] = {m_lblBlackScale, m_lblBlackColor, m_lblBlackDensity,
                                    m_lblFontSize,   m_lblFontScale,  m_lblLineLimit,
                                    m_lblLineScale,  m_lblTextSize,   m_lblLineWidth,
                                    m_lblGraphics,   m_lblOpaqueLimit};
    // The two null keys belong to m_lblLineLimit and m_lblLineWidth. Their texts contain the unit,
    // so EnterPage sets them. One scale text serves three rows, which differ in their tips.
    const char* keys[11] = {"IDS_PARA_LineScale",          "IDS_PARA_BlackColorLimit",
                            "IDS_PARA_BlackDensityLimit",  "IDS_PARA_TextSizeLimit",
                            "IDS_PARA_LineScale",          nullptr,
                            "IDS_PARA_LineScale",          "IDS_PARA_OverprintBlackText",
                            nullptr,                       "IDS_PARA_OverprintGraphic",
                            "IDS_PARA_OpaqueColorLimit"};
    const char* tips[11] = {"IDS_PARA_BlackScale_Tip",      "IDS_PARA_BlackColorLimit_Tip",
                            "IDS_PARA_BlackDensityLimit_Tip", "IDS_PARA_TextSizeLimit_Tip",
                            "IDS_PARA_TextScale_Tip",       "IDS_PARA_LineSizeLimit_Tip",
                            "IDS_PARA_LineScale_Tip",       "IDS_PARA_OverprintBlackText_Tip",
                            "IDS_PARA_OverprintStrokes_Tip", "IDS_PARA_OverprintGraphic_Tip",
                            "IDS_PARA_OpaqueColorLimit_Tip"};
    InitTips(11, labels, keys, tips);
}

// Needs only the TrapParams, and returns true even without them. It reloads both lengths from the
// set, so edits survive only if LeavePage has stored them first.
bool PnlTrapParaBlack::EnterPage() {
    const TrapParams* p = model_ ? model_->setParams() : nullptr;
    if (!p)
        return true;
    const std::string unit = UnitName(model_->lengthUnit());
    m_lblLineWidth->SetLabel(wxString::FromUTF8(
        FormatWithText(AppText("IDS_PARA_OverprintStrokes").c_str(), unit.c_str())));
    m_lblLineLimit->SetLabel(wxString::FromUTF8(
        FormatWithText(AppText("IDS_PARA_LineSizeLimit").c_str(), unit.c_str())));
    // The names cross here: the m_lenLineLimit entry holds LineWidth, the thin-line limit, while
    // m_lenLineWidth holds OpStrokeWidth, the overprint limit. TransferFromWindow uses the same
    // pairing.
    m_lenLineLimit->SetValue(p->LineWidth * kParaBlackPointsPerMicron);
    m_lenLineWidth->SetValue(p->OpStrokeWidth * kParaBlackPointsPerMicron);
    // The new label texts can differ in width from the previous ones, so the page is laid out
    // again.
    Layout();
    return true;
}

// Fills nothing unless both the parameters and the colours are there, so the page never shows half
// a set.
void PnlTrapParaBlack::TransferToWindow() {
    const TrapParams* p = model_ ? model_->setParams() : nullptr;
    const TrapColor* c = model_ ? model_->setColors() : nullptr;
    if (!p || !c)
        return;
    m_pctBlackScale->SetValue(p->BlackScale, KVUIPercentCtrl::ValueKind::Absolute);
    m_pctBlackColor->SetValue(c->BlackColorLimit, KVUIPercentCtrl::ValueKind::Absolute);
    m_dblBlackDensity->SetValue(c->BlackDensityLimit);
    m_dblTextSize->SetValue(p->BlackFontSize);
    m_dblFontSize->SetValue(p->FontSize);
    m_pctFontScale->SetValue(p->FontScale, KVUIPercentCtrl::ValueKind::Absolute);
    m_pctLineScale->SetValue(p->LineScale, KVUIPercentCtrl::ValueKind::Absolute);
    // Text overprint has no flag of its own: a size of 0 means off. Lines do have one, OpStroke,
    // so their width is kept while the box is unticked.
    m_chkText->SetValue(p->BlackFontSize != 0);
    m_chkLines->SetValue(p->OpStroke);
    m_chkGraphics->SetValue(p->OpGraphic);
    m_pctOpaqueLimit->SetValue(c->OpaqueColorLimit, KVUIPercentCtrl::ValueKind::Absolute);
    // Must come after the boxes are set, since each entry is enabled by the state of its box.
    m_dblTextSize->Enable(m_chkText->GetValue());
    m_lenLineWidth->Enable(m_chkLines->GetValue());
}

void PnlTrapParaBlack::TransferFromWindow() {
    TrapParams* p = model_ ? model_->setParams() : nullptr;
    TrapColor* c = model_ ? model_->setColors() : nullptr;
    if (!p || !c)
        return;
    p->BlackScale = m_pctBlackScale->GetAbsoluteValue();
    c->BlackColorLimit = m_pctBlackColor->GetAbsoluteValue();
    c->BlackDensityLimit = m_dblBlackDensity->GetValue();
    p->FontSize = m_dblFontSize->GetValue();
    p->FontScale = m_pctFontScale->GetAbsoluteValue();
    p->LineScale = m_pctLineScale->GetAbsoluteValue();
    const double textSize = m_dblTextSize->GetValue();
    // An unticked box stores 0 whatever number the disabled entry still shows, and that 0 is what
    // unticks the box on the next load.
    p->BlackFontSize = m_chkText->GetValue() ? textSize : 0;
    p->OpStroke = m_chkLines->GetValue();
    p->OpGraphic = m_chkGraphics->GetValue();
    c->OpaqueColorLimit = m_pctOpaqueLimit->GetAbsoluteValue();
    // Both widths are stored even when line overprint is off. A 2 point entry becomes about 705.6
    // microns.
    p->LineWidth = paraBlackLength(m_lenLineLimit) * kParaBlackMicronsPerPoint;
    p->OpStrokeWidth = paraBlackLength(m_lenLineWidth) * kParaBlackMicronsPerPoint;
}

// The tip is closed before the values are stored. The result is always true, so this page never
// refuses to be left.
bool PnlTrapParaBlack::LeavePage() {
    CloseTip();
    TransferFromWindow();
    return true;
}

// The tip code is handed the window two levels up, or null when the page has no parent.
void PnlTrapParaBlack::OnLabelClick(wxMouseEvent& event) {
    BaseTipDlg::OnLabelClick(GetParent() ? GetParent()->GetParent() : nullptr, event);
}

// Writes a changed entry's own value back into it so that the text is shown in the control's
// format. Nothing reaches the set here; that waits for LeavePage.
void PnlTrapParaBlack::OnKillFocus(wxFocusEvent& event) {
    auto* entry = dynamic_cast<wxTextCtrl*>(event.GetEventObject());
    if (entry && entry->IsModified()) {
        if (auto* percent = dynamic_cast<KVUIPercentCtrl*>(entry))
            percent->SetValue(percent->GetValue());
        else if (auto* length = dynamic_cast<KVUILenCtrl*>(entry))
            length->SetValue(paraBlackLength(length));
        else if (auto* number = dynamic_cast<KVUIDbleCtrl*>(entry))
            number->SetValue(number->GetValue());
    }
    // The event is passed on because the native text control needs its own focus handling as well.
    event.Skip();
}

// Ids 3177 and 3179 are the text and line boxes. Ticking one always replaces the number in its
// entry with a proposal, 12 or about 2 points, while unticking only disables the entry. Other
// boxes have no entry to update.
void PnlTrapParaBlack::OnCheckBox(wxCommandEvent& event) {
    if (event.GetId() == 3177) {
        const bool on = m_chkText->GetValue();
        m_dblTextSize->Enable(on);
        if (on)
            m_dblTextSize->SetValue(12.0);
        m_dblTextSize->Refresh();
    } else if (event.GetId() == 3179) {
        const bool on = m_chkLines->GetValue();
        m_lenLineWidth->Enable(on);
        if (on)
            m_lenLineWidth->SetValue(kParaBlackProposedLine);
        m_lenLineWidth->Refresh();
    }
    event.Skip();
}
