// The overprint page of the colour-matching parameter-set editor.
#include "tools/colour_management/pnl_cmm_para_overprint.h"

#include "color/cmm_para.h"
#include "tools/colour_management/cmm_data.h"
#include "toolui/app_text_labels.h"
#include "toolui/app_text_wx.h"
#include "toolui/kvui_number_ctrl.h"
#include "toolui/tool_environment.h"
#include "view/qvx_dlg_util.h"

namespace {

// The object kinds of black overprint the page edits; the set's other bits stay.
constexpr uint16_t kOvpText = 0x2, kOvpLines = 0x4, kOvpGraphic = 0x1, kOvpBitmap = 0x40;

} // namespace

PnlCmmParaOverPrint::PnlCmmParaOverPrint(wxWindow* parent, CmmData* model)
    : RCCmmParaOverPrint(parent), model_(model) {
    // Texts and fonts come before Layout so that the sizer measures the labels as they will be
    // shown.
    SetTexts();
    TransferToWindow();
    Layout();
}

PnlCmmParaOverPrint::~PnlCmmParaOverPrint() = default;

void PnlCmmParaOverPrint::SetTexts() {
    const wxFont normal = GetDialogFont(DialogWeight::Normal);
    const wxFont bold = GetDialogFont(DialogWeight::Bold);
    // Labels, keys and tips are matched by position, and the 12 given to InitTips is the length of
    // all three. Inserting a label in one array only would shift the texts of all that follow.
    wxStaticTextBase* const labels[] = {m_lblOverprint, m_lblColorKO, m_lblGrayKO,   m_lblWhiteKO,
                                        m_lblBlackOvp,  m_lblOvpGray, m_lblPaperBG,  m_lblOPM,
                                        m_lblAsIs,      m_lblNotDefined, m_lblMode0, m_lblMode1};
    const char* const keys[] = {"IDS_STAT_OVPRINT",  "IDS_CMM_ColKnockout", "IDS_CMM_KO_Gray",
                                "IDS_CMM_KO_White",  "IDS_CMM_OverPrnt",    "IDS_CMM_OP_Gray",
                                "IDS_CMM_PaperBG",   "IDS_CMM_OP_CMYK",     "IDS_CMM_OP_AsIs",
                                "IDS_CMM_OP_NotDefined", "IDS_CMM_OP_Mode0", "IDS_CMM_OP_Mode1"};
    const char* const tips[] = {nullptr,
                                "IDS_CMM_ColKnockout_Tip",
                                "IDS_CMM_KO_Gray_Tip",
                                "IDS_CMM_KO_White_Tip",
                                "IDS_CMM_OverPrnt_Tip",
                                "IDS_CMM_OP_Gray_Tip",
                                "IDS_CMM_PaperBG_Tip",
                                nullptr,
                                "IDS_CMM_OP_AsIs_Tip",
                                "IDS_CMM_OP_NotDefined_Tip",
                                "IDS_CMM_OP_Mode0_Tip",
                                "IDS_CMM_OP_Mode1_Tip"};
    for (wxStaticTextBase* label : labels)
        label->SetFont(normal);
    InitTips(12, labels, keys, tips);
    // The two headings are made bold after the loop, which would otherwise reset them to the
    // normal font.
    m_lblOverprint->SetFont(bold);
    m_lblOPM->SetFont(bold);
    m_pctBlackLimit->SetFont(normal);
    SetAppWxLabels({{m_chkText, "IDS_STAT_TEXT"},
                    {m_chkLines, "IDS_STAT_LINES"},
                    {m_chkGraphic, "IDS_STAT_GRAPHIC"},
                    {m_chkBitmap, "IDS_STAT_BITMAP"}},
                   normal);
}

void PnlCmmParaOverPrint::TransferToWindow() {
    const CmmPara* para = model_ ? model_->paraSet() : nullptr;
    if (!para)
        return;
    m_chkColorKO->SetValue(para->colorKO);
    m_chkGrayKO->SetValue(para->grayKO);
    m_chkWhiteKO->SetValue(para->whiteKO);
    m_chkBlackOvp->SetValue(para->blackOvp);
    m_chkOvpGray->SetValue(para->ovpGray);
    m_chkPaperBG->SetValue(para->paperBG);
    // The option that always sets OPM 1 stands above the one that always sets OPM 0.
    wxRadioButton* const modes[] = {m_radioAsIs, m_radioNotDefined, m_radioMode0, m_radioMode1};
    // The array index is the stored code, so code 2 ticks m_radioMode0. A code outside 0 to 3
    // matches nothing and leaves the buttons as they were.
    for (int code = 0; code < 4; ++code)
        if (para->cmykOPM == code)
            modes[code]->SetValue(true);
    // Taken after the buttons are set, as the reference TransferFromWindow uses to tell whether
    // the user picked another mode.
    shownMode_ = shownOverprintMode();
    // Each box tests one bit of blackType: 0x46 ticks text (0x2), lines (0x4) and bitmap (0x40)
    // and leaves graphic (0x1) unticked.
    m_chkText->SetValue((para->blackType & kOvpText) != 0);
    m_chkLines->SetValue((para->blackType & kOvpLines) != 0);
    m_chkGraphic->SetValue((para->blackType & kOvpGraphic) != 0);
    m_chkBitmap->SetValue((para->blackType & kOvpBitmap) != 0);
    // The set counts in ten-thousandths of the whole, so 9500 is shown as 95 percent.
    m_pctBlackLimit->SetValue(para->blackLimit / 10000.0 * 100.0,
                              KVUIPercentCtrl::ValueKind::Absolute);
    m_pctBlackLimit->SetRange(0, 100);
    // Setting the boxes from code raises no event, so both rules are applied by hand. They must
    // follow the SetValue calls: the gray rule may tick the white box, which a later SetValue from
    // the set would undo.
    UpdateEnable(m_chkBlackOvp);
    UpdateEnable(m_chkGrayKO);
}

void PnlCmmParaOverPrint::UpdateEnable(wxCheckBox* box) {
    if (box == m_chkBlackOvp) {
        const bool on = m_chkBlackOvp->GetValue();
        // The element type is spelled out because the list mixes check boxes with a percent entry,
        // from which no common type could be deduced.
        for (wxWindow* w : std::initializer_list<wxWindow*>{m_chkText, m_chkLines, m_chkGraphic,
                                                            m_chkBitmap, m_pctBlackLimit})
            w->Enable(on);
        m_pctBlackLimit->Refresh();
    } else if (box == m_chkGrayKO) {
        // Gray knocking out takes CMYK white with it.
        const bool on = m_chkGrayKO->GetValue();
        // Only ticks, never unticks: with gray off, the white box keeps its state and merely
        // becomes editable.
        if (on)
            m_chkWhiteKO->SetValue(true);
        m_chkWhiteKO->Enable(!on);
        m_lblWhiteKO->Enable(!on);
    }
}

void PnlCmmParaOverPrint::OnCheckBox(wxCommandEvent& event) {
    // The cast gives null for an event from anything but a check box, which is then just passed
    // on.
    if (auto* box = dynamic_cast<wxCheckBox*>(event.GetEventObject()))
        UpdateEnable(box);
    event.Skip();
}

void PnlCmmParaOverPrint::OnLabelClick(wxMouseEvent& event) {
    BaseTipDlg::OnLabelClick(this, event);
}

void PnlCmmParaOverPrint::OnKillFocus(wxFocusEvent& event) {
    // Writes nothing to the set; the limit is stored by TransferFromWindow on leaving the page.
    if (event.GetEventObject() == m_pctBlackLimit && m_pctBlackLimit->IsModified())
        m_pctBlackLimit->GetAbsoluteValue();
    event.Skip();
}

// Turns the buttons back into the code TransferToWindow uses as index. With no button ticked the
// answer is 0, the same as for m_radioAsIs, so the result alone does not show that a choice was
// made.
int PnlCmmParaOverPrint::shownOverprintMode() const {
    return m_radioAsIs->GetValue()         ? 0
           : m_radioNotDefined->GetValue() ? 1
           : m_radioMode0->GetValue()      ? 2
           : m_radioMode1->GetValue()      ? 3
                                           : 0;
}

bool PnlCmmParaOverPrint::EnterPage() {
    FitPanelToWindow(this, m_lblMode0, m_lblMode1, PanelFit::GrowOnly);
    return true;
}

// Always lets the user go on, since nothing on this page is checked in a way that could refuse.
bool PnlCmmParaOverPrint::LeavePage() {
    CloseTip();
    TransferFromWindow();
    return true;
}

void PnlCmmParaOverPrint::TransferFromWindow() {
    CmmPara* para = model_ ? model_->paraSet() : nullptr;
    if (!para)
        return;
    para->colorKO = m_chkColorKO->GetValue();
    // Has to be stored before the white box is handled, as the test below reads the new gray value
    // from the set.
    para->grayKO = m_chkGrayKO->GetValue();
    // Under gray knockout the white box only shows what gray knockout implies: the set keeps
    // its own white value for the day gray knockout is switched off.
    if (!para->grayKO)
        para->whiteKO = m_chkWhiteKO->GetValue();
    // Adding 0.5 before the cast rounds to the nearest step for the entry's range of 0 to 100: 95
    // percent gives 9500, and 100 gives 10000, which fits int16_t.
    para->blackLimit =
        static_cast<int16_t>(m_pctBlackLimit->GetAbsoluteValue() / 100.0 * 10000.0 + 0.5);
    // A code the buttons cannot show stays until another button is picked.
    const int mode = shownOverprintMode();
    // With a stored code of 7 and no button ticked, shownMode_ and mode are both 0, so 7 stays;
    // picking m_radioMode1 makes mode 3, which differs and is stored.
    if (mode != shownMode_ || (para->cmykOPM >= 0 && para->cmykOPM <= 3))
        para->cmykOPM = static_cast<int16_t>(mode);
    para->blackOvp = m_chkBlackOvp->GetValue();
    para->ovpGray = m_chkOvpGray->GetValue();
    para->paperBG = m_chkPaperBG->GetValue();
    // Starts from the stored bits so that those without a box pass through. From 0x0A, unticking
    // text and ticking bitmap gives 0x48: bit 0x8 is untouched.
    uint16_t kinds = para->blackType;
    auto setBit = [&kinds](uint16_t bit, bool on) {
        // The operators promote to int, hence the cast back to 16 bits.
        kinds = static_cast<uint16_t>(on ? (kinds | bit) : (kinds & ~bit));
    };
    // The boxes are read even when black overprint is off and they are disabled, so the chosen
    // kinds are kept for when it is switched on again.
    setBit(kOvpText, m_chkText->GetValue());
    setBit(kOvpLines, m_chkLines->GetValue());
    setBit(kOvpGraphic, m_chkGraphic->GetValue());
    setBit(kOvpBitmap, m_chkBitmap->GetValue());
    para->blackType = kinds;
}
