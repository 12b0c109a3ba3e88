// The general page of the colour-matching parameter-set editor.
#include "tools/colour_management/pnl_cmm_para_general.h"

#include <cmath>

#include "color/cmm_para.h"
#include "tools/colour_management/cmm_data.h"
#include "toolui/app_text_wx.h"
#include "toolui/kvui_number_ctrl.h"
#include "toolui/tool_environment.h"
#include "view/qvx_dlg_util.h"

namespace {

// Compression codes of a set: 0 automatic, 1 ZIP, 2 JPEG, 3 none, 4 fax, 5 JPEG 2000.
constexpr int kParaFilterZip = 1;
// Stands for an unticked compression box: ShowValues turns it into the box state and StoreValues
// writes it back, so the filter list needs no item for it.
constexpr int kParaFilterNone = 3;
// The position is the list index, so the order must match the items InitControls appends:
// automatic, JPEG, ZIP, JPEG 2000. Codes 3 and 4 have no item.
constexpr int kParaFilterCodes[] = {0, 2, 1, 5};

// A percentage of the entry in hundredths of a percent, rounded half up.
int16_t paraGeneralHundredths(KVUIPercentCtrl* entry) {
    // Adding 0.5 before floor keeps a value that binary floating point holds slightly too low from
    // losing a hundredth: 0.1 % gives 10 and 5 % gives 500. The largest percentage, 100, gives
    // 10000 and fits int16_t.
    return static_cast<int16_t>(std::floor(entry->GetAbsoluteValue() / 100.0 * 10000.0 + 0.5));
}

} // namespace

// Searches the code table, so ZIP (1) gives index 2 and JPEG 2000 (5) gives index 3.
int PnlCmmParaGeneral::FilterIndexOfCode(int code) {
    for (int i = 0; i < 4; ++i)
        if (kParaFilterCodes[i] == code)
            return i;
    // Fax (4) ends here and is shown as automatic; the set keeps 4 unless the user picks an item
    // or unticks compression.
    return 0;
}

// The bounds check also covers wxNOT_FOUND (-1), which a wxChoice returns without a selection; it
// becomes 0, automatic.
int PnlCmmParaGeneral::FilterCodeOfIndex(int index) {
    return index >= 0 && index < 4 ? kParaFilterCodes[index] : 0;
}

PnlCmmParaGeneral::PnlCmmParaGeneral(wxWindow* parent, CmmData* model)
    : RCCmmParaGeneral(parent), model_(model) {
    // Must run before ShowValues, which selects an item of the filter list filled here. Layout
    // comes last because fonts and texts change the label sizes.
    InitControls();
    ShowValues();
    Layout();
}

PnlCmmParaGeneral::~PnlCmmParaGeneral() = default;

void PnlCmmParaGeneral::InitControls() {
    const wxFont normal = GetDialogFont(DialogWeight::Normal);
    const wxFont bold = GetDialogFont(DialogWeight::Bold);
    // The three arrays run in parallel: entry i of labels, keys and tips belongs together, and the
    // 16 passed to InitTips is their common length. A new label needs an entry at the same place
    // in all three, with nullptr where there is no tip.
    wxStaticTextBase* const labels[] = {
        m_lblSpot,      m_lblSpotMap,  m_lblGray,      m_lblRGBGray,     m_lblCMYKGray,
        m_lblRGBTol,    m_lblCMYKTol,  m_lblMarks,     m_lblCreateAll,   m_lblDeleteAll,
        m_lblMapAll,    m_lblGraText,  m_lblForceZero, m_lblCompression, m_lblCompress,
        m_lblQuality};
    const char* const keys[] = {
        "IDS_STAT_SPOT_COL",     "IDS_CMM_M_MAP_ALL_SPOT", "IDS_CMM_M_GRAY_COLOR",
        "IDS_CMM_M_GRA_TO_GRAY", "IDS_CMM_M_DEV_K_GRAY",   "IDS_CMM_M_TOL_LIMIT",
        "IDS_CMM_M_TOL_LIMIT",   "IDS_CMM_M_MARKS_COLOR",  "IDS_CMM_M_CRE_SEP",
        "IDS_CMM_M_DEL_SEP",     "IDS_CMM_M_MAP_SEP",      "IDS_CMM_M_COL_GRA_TXT",
        "IDS_CMM_M_FORCE_ZERO",  "IDS_STAT_COMPRESSION",   "IDS_CMM_COMPR_IMA",
        "IDS_STAT_QUALITY"};
    const char* const tips[] = {nullptr,
                                "IDS_CMM_M_MAP_ALL_SPOT_Tip",
                                nullptr,
                                "IDS_CMM_M_GRA_TO_GRAY_Tip",
                                "IDS_CMM_M_DEV_K_GRAY_Tip",
                                "IDS_CMM_M_TOL_LIMIT_Tip",
                                "IDS_CMM_M_TOL_LIMIT_Tip",
                                nullptr,
                                "IDS_CMM_M_CRE_SEP_Tip",
                                "IDS_CMM_M_DEL_SEP_Tip",
                                "IDS_CMM_M_MAP_SEP_Tip",
                                nullptr,
                                nullptr,
                                nullptr,
                                "IDS_CMM_COMPR_IMA_Tip",
                                nullptr};
    for (wxStaticTextBase* label : labels)
        label->SetFont(normal);
    InitTips(16, labels, keys, tips);
    // Has to follow the loop that gives every label the normal font, or the headings would lose
    // their bold.
    for (wxStaticTextBase* heading :
         {m_lblSpot, m_lblGray, m_lblMarks, m_lblGraText, m_lblCompression})
        heading->SetFont(bold);
    m_choiceFilter->SetFont(normal);
    m_choiceFilter->Clear();
    for (const char* key : {"IDS_Automatic", "IDS_CMM_FilterJPEG", "IDS_CMM_FilterZIP",
                            "IDS_CMM_FilterJPEG2000"})
        m_choiceFilter->Append(AppWxText(key));
    for (KVUIPercentCtrl* entry : {m_pctRGBDelta, m_pctCMYKDelta, m_pctForceZero, m_pctQuality})
        entry->SetFont(normal);
    m_lblQuality->SetToolTip(AppWxText("IDS_CMM_COMPR_QUALITY_Tip"));
}

// Setting a wxCheckBox or wxChoice from code sends no event, so the dependent controls are brought
// up to date by explicit UpdateEnable calls. Without a parameter set the controls stay as created.
void PnlCmmParaGeneral::ShowValues() {
    const CmmPara* para = model_ ? model_->paraSet() : nullptr;
    if (!para)
        return;
    m_chkSpotMap->SetValue(para->spotMap);
    m_chkRGBGray->SetValue(para->toGrayRGB);
    m_chkCMYKGray->SetValue(para->toGrayCMYK);
    UpdateEnable(m_chkRGBGray);
    UpdateEnable(m_chkCMYKGray);
    m_pctRGBDelta->SetRange(0.1, 5);
    m_pctCMYKDelta->SetRange(0.1, 5);
    // The set holds hundredths of a percent: a stored 50 is shown as 0.5.
    m_pctRGBDelta->SetValue(para->rgbDelta / 100.0, KVUIPercentCtrl::ValueKind::Absolute);
    m_pctCMYKDelta->SetValue(para->cmykDelta / 100.0, KVUIPercentCtrl::ValueKind::Absolute);
    m_pctQuality->SetRange(1, 100);
    m_pctQuality->SetValue(para->quality, KVUIPercentCtrl::ValueKind::Absolute);
    m_chkCreateAll->SetValue(para->allCreate);
    m_chkDeleteAll->SetValue(para->allDelete);
    m_chkMapAll->SetValue(para->allMap);
    // Must be set before the two UpdateEnable calls below. With the flag still false, a set
    // holding both rules would have each ticked box disable the other, and neither could be
    // changed.
    allRulesBoth_ = para->allDelete && para->allMap;
    UpdateEnable(m_chkDeleteAll);
    UpdateEnable(m_chkMapAll);
    m_pctForceZero->SetValue(para->forceZero / 100.0, KVUIPercentCtrl::ValueKind::Absolute);
    m_pctForceZero->SetRange(0, 100);
    // Both 3 and -1 show as an unticked box; since StoreValues writes 3 for an unticked box, a
    // stored -1 becomes 3 when the page is left.
    const bool compress = para->filter != kParaFilterNone && para->filter != -1;
    m_chkCompress->SetValue(compress);
    m_choiceFilter->SetSelection(compress ? FilterIndexOfCode(para->filter) : 0);
    UpdateEnable(m_chkCompress);
}

// Dispatches on the box that changed; boxes without dependent controls match no branch and change
// nothing.
void PnlCmmParaGeneral::UpdateEnable(wxCheckBox* box) {
    const bool on = box->GetValue();
    if (box == m_chkRGBGray) {
        m_pctRGBDelta->Enable(on);
        m_lblRGBTol->Enable(on);
        m_pctRGBDelta->Refresh();
    } else if (box == m_chkCMYKGray) {
        m_pctCMYKDelta->Enable(on);
        m_lblCMYKTol->Enable(on);
        m_pctCMYKDelta->Refresh();
    } else if (box == m_chkDeleteAll || box == m_chkMapAll) {
        // Removing All and mapping All to K exclude each other: a ticked box locks the other.
        // A set stored with both keeps both boxes free until one of them is unticked, so that
        // the page never shows two ticked boxes that cannot be changed.
        const bool del = m_chkDeleteAll->GetValue(), map = m_chkMapAll->GetValue();
        // The flag can only fall here, never rise. With both boxes ticked from the set, unticking
        // Map clears it, and the still ticked Delete then locks Map; ticking both again is
        // impossible until ShowValues runs anew.
        allRulesBoth_ = allRulesBoth_ && del && map;
        m_chkMapAll->Enable(!del || allRulesBoth_);
        m_lblMapAll->Enable(!del || allRulesBoth_);
        m_chkDeleteAll->Enable(!map || allRulesBoth_);
        m_lblDeleteAll->Enable(!map || allRulesBoth_);
    } else if (box == m_chkCompress) {
        m_choiceFilter->Enable(on);
        const CmmPara* para = model_ ? model_->paraSet() : nullptr;
        // ZIP is lossless, so quality is locked for it. The code is read from the set rather than
        // the list, which works because OnChoice writes each pick at once; without a set the box
        // alone decides.
        const bool quality = on && !(para && para->filter == kParaFilterZip);
        m_lblQuality->Enable(quality);
        m_pctQuality->Enable(quality);
    }
}

void PnlCmmParaGeneral::OnCheck(wxCommandEvent& event) {
    if (auto* box = dynamic_cast<wxCheckBox*>(event.GetEventObject()))
        UpdateEnable(box);
    event.Skip();
}

void PnlCmmParaGeneral::OnLabelClick(wxMouseEvent& event) {
    BaseTipDlg::OnLabelClick(this, event);
}

void PnlCmmParaGeneral::OnKillFocus(wxFocusEvent& event) {
    wxObject* source = event.GetEventObject();
    // The value read is discarded and nothing reaches the set here; StoreValues reads the entries
    // again when the page is left.
    for (KVUIPercentCtrl* entry : {m_pctRGBDelta, m_pctCMYKDelta, m_pctForceZero, m_pctQuality})
        if (source == entry && entry->IsModified())
            entry->GetAbsoluteValue();
    event.Skip();
}

void PnlCmmParaGeneral::OnChoice(wxCommandEvent& event) {
    if (event.GetEventObject() == m_choiceFilter && model_ && model_->paraSet()) {
        const int code = FilterCodeOfIndex(m_choiceFilter->GetSelection());
        model_->paraSet()->filter = static_cast<int16_t>(code);
        // Repeats the ZIP rule of UpdateEnable for the new code, as that method runs only for
        // check boxes.
        m_lblQuality->Enable(code != kParaFilterZip);
        m_pctQuality->Enable(code != kParaFilterZip);
    }
    event.Skip();
}

// Never refuses to leave: out-of-range quality is clamped in StoreValues instead of being
// reported.
bool PnlCmmParaGeneral::LeavePage() {
    CloseTip();
    StoreValues();
    return true;
}

void PnlCmmParaGeneral::StoreValues() {
    CmmPara* para = model_ ? model_->paraSet() : nullptr;
    if (!para)
        return;
    para->spotMap = m_chkSpotMap->GetValue();
    para->toGrayRGB = m_chkRGBGray->GetValue();
    para->toGrayCMYK = m_chkCMYKGray->GetValue();
    // Tolerances are stored even when their box is unticked and the entry disabled, so they are
    // still there when the conversion is switched on again.
    para->rgbDelta = paraGeneralHundredths(m_pctRGBDelta);
    para->cmykDelta = paraGeneralHundredths(m_pctCMYKDelta);
    para->forceZero = paraGeneralHundredths(m_pctForceZero);
    // The cast drops decimals, so 75.9 is stored as 75; the next line then keeps the result within
    // 1 to 100, turning 0 into 1.
    const int quality = static_cast<int>(m_pctQuality->GetAbsoluteValue());
    para->quality = static_cast<int16_t>(quality <= 0 ? 1 : quality > 100 ? 100 : quality);
    para->allCreate = m_chkCreateAll->GetValue();
    para->allDelete = m_chkDeleteAll->GetValue();
    para->allMap = m_chkMapAll->GetValue();
    // A ticked box writes nothing, because the set already holds the code read or picked. This is
    // what lets a code the list cannot show survive a visit to the page.
    if (!m_chkCompress->GetValue())
        para->filter = kParaFilterNone;
}
