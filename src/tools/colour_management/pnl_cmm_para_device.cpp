// The device colours page of the colour-matching parameter-set editor.
#include "tools/colour_management/pnl_cmm_para_device.h"

#include <wx/filedlg.h>

#include "base/checked_format.h"
#include "base/text_convert.h"
#include "color/cmm_para.h"
#include "tools/colour_management/cmm_data.h"
#include "toolui/app_text_wx.h"
#include "toolui/dialog_wx_file.h"
#include "toolui/intent_choice.h"
#include "toolui/kvui_choice_utf8_ctrl.h"
#include "toolui/kvui_text_path_ctrl.h"
#include "toolui/settings_file.h"
#include "toolui/tool_environment.h"
#include "view/qvx_dlg_util.h"

namespace {

// Shows and stores which profile, rendering intent and black point compensation the parameter set
// uses for RGB, CMYK, DeviceN and gray, plus the keeping of black and CMY and four CMYK rules.
// Each profile group has an image line (column 0) and a graphics line (column 1) in `rows_`; a
// collapsed group shows the image line and the handlers copy its changes to the hidden one. The
// constructor fills the controls from the set. Profile names go back once ValidateRow accepts
// them, everything else in TransferFromWindow when the page is left. Gray can borrow the CMYK
// profile, so CMYK rows have to be brought up to date before gray ones.
constexpr int kDeviceImagePlus = 508, kDeviceImageMinus = 509;
constexpr int kDeviceCheckCMYK = 0, kDeviceCheckGray = 2;

// Indexed by group number in ShowGroupSplit, so the order has to stay RGB, CMYK, DeviceN, gray,
// keep.
const char* const kDeviceImageTips[5] = {"IDS_CMM_RGBIma_Tip", "IDS_CMM_CMYKIma_Tip",
                                         "IDS_CMM_DEVN_IMA_Tip", "IDS_CMM_GrayIma_Tip",
                                         "IDS_CMM_BlackIma_Tip"};
// The CMY choice's items and their bits (primary 0x10, secondary 0x20, smooth 0x40).
constexpr int kDeviceCmyCodes[4] = {0x10, 0x50, 0x20, 0x60};

} // namespace

// After the slot, the first number of a row is its index in the set's `intent` and `bpc` arrays,
// the second the kind its profile is checked as. A row has either an entry or a gray choice and
// the other pointer is null; the methods tell gray rows apart by that. SetTexts has to run before
// TransferToWindow, because it empties the choices and so would drop loaded selections.
PnlCmmParaDevice::PnlCmmParaDevice(wxWindow* parent, CmmData* model)
    : RCCmmParaDevice(parent), model_(model),
      rows_{{{kGroupRGB, 0, CmmPara::kRGBImage, 2, 1, "IDS_CMM_SelRGBIma", m_chkUseRGBIma,
              m_lblRGBIma, m_txtRGBIma, nullptr, m_btnRGBIma, m_choiceIntentRGBIma, m_chkBpcRGBIma},
             {kGroupRGB, 1, CmmPara::kRGBGraphic, 3, 1, "IDS_CMM_SelRGBGra", m_chkUseRGBGra,
              m_lblRGBGra, m_txtRGBGra, nullptr, m_btnRGBGra, m_choiceIntentRGBGra,
              m_chkBpcRGBGra}},
            {{kGroupCMYK, 0, CmmPara::kCMYKImage, 0, 0, "IDS_CMM_SelCMYKIma", m_chkUseCMYKIma,
              m_lblCMYKIma, m_txtCMYKIma, nullptr, m_btnCMYKIma, m_choiceIntentCMYKIma,
              m_chkBpcCMYKIma},
             {kGroupCMYK, 1, CmmPara::kCMYKGraphic, 1, 0, "IDS_CMM_SelCMYKIma", m_chkUseCMYKGra,
              m_lblCMYKGra, m_txtCMYKGra, nullptr, m_btnCMYKGra, m_choiceIntentCMYKGra,
              m_chkBpcCMYKGra}},
            {{kGroupDevN, 0, CmmPara::kDevNImage, 6, 9, "IDS_CMM_SelDevNIma", m_chkUseDevNIma,
              m_lblDevNIma, m_txtDevNIma, nullptr, m_btnDevNIma, m_choiceIntentDevNIma,
              m_chkBpcDevNIma},
             {kGroupDevN, 1, CmmPara::kDevNGraphic, 7, 9, "IDS_CMM_SelDevNGra", m_chkUseDevNGra,
              m_lblDevNGra, m_txtDevNGra, nullptr, m_btnDevNGra, m_choiceIntentDevNGra,
              m_chkBpcDevNGra}},
            {{kGroupGray, 0, CmmPara::kGrayImage, 8, 2, "IDS_CMM_SelGrayIma", m_chkUseGrayIma,
              m_lblGrayIma, nullptr, m_choiceGrayIma, m_btnGrayIma, m_choiceIntentGrayIma,
              m_chkBpcGrayIma},
             {kGroupGray, 1, CmmPara::kGrayGraphic, 9, 2, "IDS_CMM_SelGrayGra", m_chkUseGrayGra,
              m_lblGrayGra, nullptr, m_choiceGrayGra, m_btnGrayGra, m_choiceIntentGrayGra,
              m_chkBpcGrayGra}}} {
    SetTexts();
    TransferToWindow();
    Layout();
}

PnlCmmParaDevice::~PnlCmmParaDevice() = default;

// An empty folder stays empty, so joining it to a name or stripping it from a path changes
// nothing. Otherwise the result ends in a slash, and BrowseProfile can simply put it in front of a
// name.
std::string PnlCmmParaDevice::iccFolder() const {
    std::string folder = GetICCProfileFolder();
    // A name is relative to the folder only below a separator ("…/ICC" is no prefix of
    // "…/ICC2/x.icc").
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder;
}

void PnlCmmParaDevice::SetTexts() {
    const wxFont normal = GetDialogFont(DialogWeight::Normal);
    for (auto& group : rows_)
        for (Row& r : group) {
            r.intent->SetFont(normal);
            r.intent->Clear();
            for (const char* key : kIntentChoiceKeys)
                r.intent->Append(AppWxText(key));
        }
    // The item order carries meaning: EncodeKeepCmyk stores the selected index plus one, so the
    // three items stand for 1, 2 and 3.
    for (wxChoice* k : {m_choiceKIma, m_choiceKGra}) {
        k->SetFont(normal);
        k->Clear();
        for (const char* key : {"IDS_CMM_Special", "IDS_CMM_Basic", "IDS_CMM_KisK"})
            k->Append(AppWxText(key));
    }
    // These four items have to stay in step with `kDeviceCmyCodes`, which is indexed by the
    // selection.
    for (wxChoice* c : {m_choiceCMYIma, m_choiceCMYGra}) {
        c->SetFont(normal);
        c->Clear();
        for (const char* key :
             {"IDS_CMM_PRIMARY", "IDS_CMM_PRI_SMOOTH", "IDS_CMM_SECONDARY", "IDS_CMM_SEC_SMOOTH"})
            c->Append(AppWxText(key));
    }
    // The list starts with just the item that applies the CMYK profile. TransferToWindow puts the
    // row's own profile name in front, which makes index 0 the own profile and index 1 the CMYK
    // one; the rest of the page relies on these two positions.
    for (KVUIChoiceUTF8Ctrl* g : {m_choiceGrayIma, m_choiceGrayGra}) {
        g->SetFont(normal);
        g->Clear();
        g->Append(AppText("IDS_CMM_GrayImaApply").c_str());
    }
    // `labels`, `keys` and `tips` are matched by position, so a new label needs an entry in all
    // three and a higher count in the InitTips call. The image labels start with the text for a
    // collapsed group; ShowGroupSplit replaces it when the group is open.
    wxStaticTextBase* const labels[] = {
        m_lblHdrProfile, m_lblHdrIntent, m_lblHdrBpc,  m_lblKindRGB, m_lblRGBIma,  m_lblRGBGra,
        m_lblKindCMYK,   m_lblCMYKIma,   m_lblCMYKGra, m_lblKindDevN, m_lblDevNIma, m_lblDevNGra,
        m_lblKindGray,   m_lblGrayIma,   m_lblGrayGra, m_lblKeep,     m_lblKeepIma, m_lblKeepGra,
        m_lblRuleOvp,    m_lblRuleSub,   m_lblRuleBlend, m_lblRuleSpot};
    const char* const keys[] = {
        "IDS_CMM_UsesICCDeviceLink", "IDS_CMM_RendInt",     "IDS_CMM_BlackPtC",
        "IDS_CMM_UsesRGB",           "IDS_STAT_ANYTHING",   "IDS_STAT_GRAPHIC",
        "IDS_CMM_UsesCMYK",          "IDS_STAT_ANYTHING",   "IDS_STAT_GRAPHIC",
        "IDS_CMM_UsesDeviceN",       "IDS_STAT_ANYTHING",   "IDS_STAT_GRAPHIC",
        "IDS_CMM_UsesGray",          "IDS_STAT_ANYTHING",   "IDS_STAT_GRAPHIC",
        "IDS_CMM_Black",             "IDS_STAT_IMAGE",      "IDS_STAT_GRAPHIC",
        "IDS_CMM_OvptCMYK",          "IDS_CMM_CMYK_Sub",    "IDS_CMM_CMYK_Blend",
        "IDS_CMM_SpotCMYKMode"};
    const char* const tips[] = {nullptr,
                                "IDS_CMM_RendInt_Tip",
                                "IDS_CMM_BlackPtC_Tip",
                                nullptr,
                                nullptr,
                                "IDS_CMM_RGBGra_Tip",
                                nullptr,
                                nullptr,
                                "IDS_CMM_CMYKGra_Tip",
                                nullptr,
                                nullptr,
                                "IDS_CMM_DEVN_GRA_Tip",
                                nullptr,
                                nullptr,
                                "IDS_CMM_GrayGra_Tip",
                                nullptr,
                                "IDS_CMM_BlackIma_Tip",
                                "IDS_CMM_BlackGra_Tip",
                                "IDS_CMM_OvptCMYK_Tip",
                                "IDS_CMM_CMYK_Sub_Tip",
                                "IDS_CMM_CMYK_Blend_Tip",
                                "IDS_CMM_SpotCMYKMode_Tip"};
    for (wxStaticTextBase* label : labels)
        label->SetFont(normal);
    InitTips(22, labels, keys, tips);
    for (wxWindow* w : std::initializer_list<wxWindow*>{
             m_txtRGBIma, m_txtRGBGra, m_txtCMYKIma, m_txtCMYKGra, m_txtDevNIma, m_txtDevNGra,
             m_chkKIma, m_chkKGra, m_chkCMYIma, m_chkCMYGra})
        w->SetFont(normal);
    for (auto& group : rows_)
        for (Row& r : group)
            r.browse->SetFont(normal);
    // One width is taken from the RGB image choice and given to all rows, so the intent column
    // stays even: 100 pixels at a scale of 1.5 become 150. The height is left to the control.
    const double scale = GetDisplayScale();
    if (scale != 1.0) {
        const int width = static_cast<int>(m_choiceIntentRGBIma->GetSize().GetWidth() * scale);
        for (auto& group : rows_)
            for (Row& r : group)
                r.intent->SetMinSize(wxSize(width, -1));
    }
}

// The keep boxes and the rule boxes belong to no row and give null, which OnCheckBox uses to tell
// them from the profile rows.
PnlCmmParaDevice::Row* PnlCmmParaDevice::rowOf(const wxObject* control) {
    for (auto& group : rows_)
        for (Row& r : group)
            if (control == r.use || control == r.entry || control == r.gray ||
                control == r.browse || control == r.intent || control == r.bpc)
                return &r;
    return nullptr;
}

// The order of the steps matters, since later ones read what earlier ones put into the controls.
// The gray lists must be as SetTexts leaves them; a second run on the same lists would insert
// another name in front.
void PnlCmmParaDevice::TransferToWindow() {
    const CmmPara* para = model_ ? model_->paraSet() : nullptr;
    if (!para)
        return;
    for (auto& group : rows_)
        for (Row& r : group) {
            bool use = para->profileUse[r.slot];
            // The gray box stands for two flags of the set, the own profile and the borrowed CMYK
            // one, and is ticked for either. Which one it is shows in the selection that
            // ResetGraySelection makes below.
            if (r.gray)
                use = use || (r.column == 0 ? para->grayImaUseCMYK : para->grayGraUseCMYK);
            r.use->SetValue(use);
            if (r.entry)
                ShowStoredProfile(r);
        }
    for (int c = 0; c < 2; ++c) {
        KVUIChoiceUTF8Ctrl* g = row(kGroupGray, c).gray;
        const char* name = para->profileNameOf(row(kGroupGray, c).slot);
        // A row without a name gets a blank as item 0, so that the CMYK item still lands on index
        // 1. grayItemZero turns the blank back into an empty name. The selection is set afterwards
        // because it depends on the list having two items.
        g->Insert(utf8ToWide(name && *name ? name : " "), 0);
        ResetGraySelection(c);
    }
    // Runs once names and selections are in place, as it checks them. CMYK comes before gray
    // because a gray row reads the tick and the enabled state of the CMYK row in its column.
    for (int group : {kGroupRGB, kGroupCMYK, kGroupDevN, kGroupGray})
        for (int c = 0; c < 2; ++c)
            UpdateRowCheck(row(group, c));
    // The row checks above can reach UpdateBpcEnable, which unticks boxes and copies an image
    // intent to the graphics line. Loading the stored intents and ticks afterwards keeps them from
    // being overwritten.
    for (int group : {kGroupRGB, kGroupCMYK, kGroupDevN, kGroupGray})
        for (int c = 0; c < 2; ++c) {
            Row& r = row(group, c);
            ShowIntentChoice(r.intent, para->intent[r.intentIndex]);
            r.bpc->SetValue(para->bpc[r.intentIndex]);
        }
    // Also has to follow the row checks: ApplyKeepEnableRule may set the keep choices back to
    // their first item there.
    ShowKeepCmyk(0, para->kisKIma);
    ShowKeepCmyk(1, para->kisKGra);
    // Uniformity is judged from the controls, so all values have to be loaded by now. A group
    // whose two lines differ opens expanded, as one line could not show both.
    for (int group = 0; group < 5; ++group)
        expanded_[group] = !IsGroupUniform(kBitmapIds[group]);
    for (int group : {kGroupRGB, kGroupCMYK, kGroupDevN, kGroupGray, kGroupKeep})
        ShowGroupSplit(group, expanded_[group]);
    // Needs the final `expanded_`, because for a collapsed group UpdateBpcEnable also writes the
    // hidden graphics line.
    for (int group : {kGroupRGB, kGroupCMYK, kGroupDevN, kGroupGray})
        for (int c = 0; c < 2; ++c) {
            Row& r = row(group, c);
            if (para->profileUse[r.slot])
                UpdateBpcEnable(r.intent);
        }
    m_chkRuleOvp->SetValue(para->ovpCMM);
    m_chkRuleSub->SetValue(para->partCMM);
    m_chkRuleBlend->SetValue(para->blendCMM);
    m_chkRuleSpot->SetValue(para->spotCMM == 1);
}

// Reads hidden graphics lines just like visible ones, which works because the handlers keep them
// equal to the image line while a group is collapsed. Profile names are not written here;
// StoreProfiles and StoreGrayProfiles have already done that.
void PnlCmmParaDevice::TransferFromWindow() {
    CmmPara* para = model_ ? model_->paraSet() : nullptr;
    if (!para)
        return;
    for (int group : {kGroupRGB, kGroupCMYK, kGroupDevN})
        for (int c = 0; c < 2; ++c)
            para->profileUse[row(group, c).slot] = row(group, c).use->GetValue();
    // Tick and selection are split into two flags that exclude each other. Ticked with item 1
    // gives `profileUse` false and the CMYK flag true; ticked with item 0 gives the reverse;
    // unticked clears both.
    for (int c = 0; c < 2; ++c) {
        const Row& r = row(kGroupGray, c);
        const bool on = r.use->GetValue();
        para->profileUse[r.slot] = on && r.gray->GetSelection() == 0;
        (c == 0 ? para->grayImaUseCMYK : para->grayGraUseCMYK) =
            on && r.gray->GetSelection() == 1;
    }
    for (int group : {kGroupRGB, kGroupCMYK, kGroupDevN, kGroupGray})
        for (int c = 0; c < 2; ++c) {
            Row& r = row(group, c);
            para->intent[r.intentIndex] = IntentChoiceOf(r.intent, para->intent[r.intentIndex]);
            para->bpc[r.intentIndex] = r.bpc->GetValue();
        }
    for (int c = 0; c < 2; ++c) {
        const int shown = EncodeKeepCmyk(c);
        // The controls cannot show every stored value, so an untouched one is written back as it
        // was. A stored 4, for instance, ticks the black box at item 0, which encodes as 1; as
        // long as the controls still encode to 1, the 4 stays.
        const int value = shown == shownKeep_[c] ? storedKeep_[c] : shown;
        (c == 0 ? para->kisKIma : para->kisKGra) = static_cast<int16_t>(value);
    }
    para->ovpCMM = m_chkRuleOvp->GetValue();
    para->partCMM = m_chkRuleSub->GetValue();
    para->blendCMM = m_chkRuleBlend->GetValue();
    // A mode the box cannot show (2) stays while the box is left unticked.
    if (m_chkRuleSpot->GetValue())
        para->spotCMM = 1;
    else if (para->spotCMM == 1)
        para->spotCMM = 0;
}

// Tells whether one line can stand for both, which decides how a group opens and whether it may be
// collapsed. Enabled states count too, because a single line can show just one of them.
bool PnlCmmParaDevice::IsGroupUniform(int bitmapId) {
    if (bitmapId == kBitmapIds[kGroupKeep]) {
        if (m_chkKIma->GetValue() != m_chkKGra->GetValue() ||
            m_chkKIma->IsEnabled() != m_chkKGra->IsEnabled())
            return false;
        if (!m_chkKIma->IsEnabled())
            return true;
        // Compared even when both boxes are unticked; that gives no false difference because
        // UpdateKeepChoice sets the choice of an unticked box back to item 0.
        if (m_choiceKIma->GetSelection() != m_choiceKGra->GetSelection())
            return false;
        if (m_chkCMYIma->IsEnabled()) {
            if (m_chkCMYIma->GetValue() != m_chkCMYGra->GetValue())
                return false;
            if (m_choiceCMYIma->IsEnabled() &&
                m_choiceCMYIma->GetSelection() != m_choiceCMYGra->GetSelection())
                return false;
        }
        return true;
    }
    for (int group : {kGroupRGB, kGroupCMYK, kGroupDevN, kGroupGray}) {
        if (kBitmapIds[group] != bitmapId)
            continue;
        Row& a = row(group, 0);
        Row& b = row(group, 1);
        if (a.use->GetValue() != b.use->GetValue() ||
            a.intent->GetSelection() != b.intent->GetSelection() ||
            a.bpc->GetValue() != b.bpc->GetValue() || a.intent->IsEnabled() != b.intent->IsEnabled() ||
            a.bpc->IsEnabled() != b.bpc->IsEnabled())
            return false;
        if (a.entry)
            return a.entry->GetValue() == b.entry->GetValue();
        // The selected text is compared, not the index, so two rows that both use item 0 with
        // different profile names count as different.
        return a.gray->GetStringSelection() == b.gray->GetStringSelection();
    }
    return false;
}

// Changes only what is visible, the bitmap and the image label; it copies no values and does no
// layout, which is left to the caller.
void PnlCmmParaDevice::ShowGroupSplit(int group, bool expanded) {
    std::vector<wxWindow*> line;
    wxGenericStaticBitmap* bitmap = nullptr;
    wxGenericStaticText* imageLabel = nullptr;
    if (group == kGroupKeep) {
        line = {m_lblGapKeepa, m_lblGapKeepb, m_lblKeepGra, m_chkKGra,
                m_choiceKGra,  m_chkCMYGra,   m_choiceCMYGra};
        bitmap = m_bmpKeep;
        imageLabel = m_lblKeepIma;
    } else {
        // These tables have four places in the order of the profile groups. The keep group has
        // none, so it has to be handled in the branch above.
        static wxStaticText* RCCmmParaDevice::*const gapsA[4] = {
            &RCCmmParaDevice::m_lblGapRGBa, &RCCmmParaDevice::m_lblGapCMYKa,
            &RCCmmParaDevice::m_lblGapDevNa, &RCCmmParaDevice::m_lblGapGraya};
        static wxStaticText* RCCmmParaDevice::*const gapsB[4] = {
            &RCCmmParaDevice::m_lblGapRGBb, &RCCmmParaDevice::m_lblGapCMYKb,
            &RCCmmParaDevice::m_lblGapDevNb, &RCCmmParaDevice::m_lblGapGrayb};
        static wxGenericStaticBitmap* RCCmmParaDevice::*const bitmaps[4] = {
            &RCCmmParaDevice::m_bmpRGB, &RCCmmParaDevice::m_bmpCMYK, &RCCmmParaDevice::m_bmpDevN,
            &RCCmmParaDevice::m_bmpGray};
        Row& g = row(group, 1);
        wxWindow* profile = g.entry ? static_cast<wxWindow*>(g.entry) : g.gray;
        line = {this->*gapsA[group], this->*gapsB[group], g.use, g.label, profile,
                g.browse, g.intent, g.bpc};
        bitmap = this->*bitmaps[group];
        imageLabel = row(group, 0).label;
    }
    for (wxWindow* w : line)
        w->Show(expanded);
    bitmap->SetBitmap(LoadToolBitmap(expanded ? kDeviceImageMinus : kDeviceImagePlus));
    if (expanded)
        SetTip(imageLabel, "IDS_STAT_IMAGE", kDeviceImageTips[group]);
    else
        SetTip(imageLabel, "IDS_STAT_ANYTHING", nullptr);
}

// An open group stays open while its lines differ, since collapsing it would hide settings that
// are still in force. OnCheckBox also calls this to open a collapsed group whose lines have come
// apart.
void PnlCmmParaDevice::ToggleGroup(int group) {
    if (expanded_[group] && !IsGroupUniform(kBitmapIds[group]))
        return;
    expanded_[group] = !expanded_[group];
    // The gray choices give up width before the extra line appears. FitGrayChoices then works from
    // the positions of the controls, so it has to come after Layout.
    if (expanded_[group])
        GrowGrayChoices(-30);
    ShowGroupSplit(group, expanded_[group]);
    Layout();
    Refresh(true);
    FitGrayChoices(-10);
    if (expanded_[group])
        FitToSpotRule();
}

void PnlCmmParaDevice::FitToSpotRule() {
    FitPanelToWindow(this, m_lblRuleSpot, m_lblRuleBlend, PanelFit::GrowOnly);
}

void PnlCmmParaDevice::OnExpandClick(wxMouseEvent& event) {
    for (int group = 0; group < 5; ++group)
        if (kBitmapIds[group] == event.GetId())
            ToggleGroup(group);
}

void PnlCmmParaDevice::FitGrayChoices(int extra) {
    // Only a page laid out at its real size says how much room is left of its right edge.
    if (!GetSizer() || GetSize().GetWidth() < GetSizer()->GetMinSize().GetWidth())
        return;
    const int right = m_chkBpcGrayIma->GetPosition().x + m_chkBpcGrayIma->GetSize().GetWidth();
    // The upper limit of 0 means this can only narrow the choices. With a page 600 wide, the box
    // ending at 590 and an `extra` of -10, the result is -5; ending at 560 it would be 25 and
    // becomes 0.
    GrowGrayChoices(std::min(extra + GetSize().GetWidth() - right - 5, 0));
}

void PnlCmmParaDevice::GrowGrayChoices(int widthChange) {
    // The gray choices fill their column like the profile entries; their least width only
    // gives way (never below what they need to show their items), so that the page never
    // grows wider than its window.
    if (widthChange == 0)
        return;
    const wxSize current = m_choiceGrayIma->GetMinSize();
    const int best = m_choiceGrayIma->GetBestSize().GetWidth();
    // Without a set least width the best width is the starting point. The change is scaled, the
    // limit is not: from 200 by -30 at a scale of 1.5 gives 155, but a best width of 170 holds it
    // at 170.
    const int from = current.GetWidth() > 0 ? current.GetWidth() : best;
    const int width = std::max(static_cast<int>(from + widthChange * GetDisplayScale()), best);
    if (width == current.GetWidth())
        return;
    for (KVUIChoiceUTF8Ctrl* g : {m_choiceGrayIma, m_choiceGrayGra})
        g->SetMinSize(wxSize(width, current.GetHeight()));
    Layout();
}

// The CMYK rows are checked silently because the user has changed nothing here. The check also
// renews the enabled state of their intents and of the keep boxes.
bool PnlCmmParaDevice::EnterPage() {
    // The colours page may have changed whether the output intent is the CMYK source.
    for (int c = 0; c < 2; ++c)
        ValidateRow(row(kGroupCMYK, c), NameFrom::Control, std::string(), Refusal::Silent);
    int expanded = 0;
    for (bool e : expanded_)
        expanded += e ? 1 : 0;
    if (expanded > 2)
        FitToSpotRule();
    return true;
}

bool PnlCmmParaDevice::LeavePage() {
    CloseTip();
    TransferFromWindow();
    return true;
}

void PnlCmmParaDevice::OnLabelClick(wxMouseEvent& event) {
    BaseTipDlg::OnLabelClick(this, event);
}

// --- profile rows ---

std::string PnlCmmParaDevice::grayItemZero(int column) {
    const std::string item = row(kGroupGray, column).gray->GetString(0).utf8_string();
    return item == " " ? std::string() : item;
}

// Checks a profile and, if it is accepted, sets the enabled state of the row's intent and
// compensation. It neither shows nor stores the name; that is up to the caller. With
// NameFrom::Given the name is checked as the row's own kind, whatever a gray row has selected.
bool PnlCmmParaDevice::ValidateRow(Row& r, NameFrom from, const std::string& givenName,
                                   Refusal shown) {
    std::string name = givenName;
    int kind = r.checkKind;
    if (from == NameFrom::Control) {
        if (r.entry) {
            name = KVUITextPathCtrl::GetPath(r.entry, TextBuffer::Untouched);
        } else {
            const int selected = r.gray->GetSelection();
            if (selected == 1) {
                // Gray with item 1 selected has no profile of its own, so the CMYK entry of the
                // same column is checked instead, and as a CMYK profile.
                name = KVUITextPathCtrl::GetPath(row(kGroupCMYK, r.column).entry,
                                                 TextBuffer::Untouched);
                kind = kDeviceCheckCMYK;
            } else {
                name = selected == 0 ? r.gray->GetString(0).utf8_string() : std::string();
                kind = kDeviceCheckGray;
            }
        }
    }
    // Starts as true so that an empty name, which is not checked at all, ends like a device link:
    // accepted, but with intent and compensation locked.
    bool deviceLink = true;
    const char* refusal = nullptr;
    if (!name.empty() && model_)
        refusal = model_->CheckProfile(name.c_str(), kind, &deviceLink);
    // With `pdfxSource` set, a CMYK name that is empty or a device link still leaves the intent
    // open, because the output intent then serves as the source. Without it `deviceLink` stays
    // true.
    if (kind == kDeviceCheckCMYK && deviceLink)
        deviceLink = !(model_ && model_->paraSet() && model_->paraSet()->pdfxSource);
    // A refusal leaves before any control is changed, so the caller only has to put the old name
    // or selection back.
    if (refusal) {
        if (shown == Refusal::Shown)
            ShowMessageDlg(GetParent(),
                           wxString::FromUTF8(FormatWithText(AppText(refusal).c_str(), name.c_str())),
                           wxOK | wxICON_ERROR);
        return false;
    }
    wxWindow* profile = r.entry ? static_cast<wxWindow*>(r.entry) : r.gray;
    // The enabled state of the entry or gray choice is part of the result, so EnableRow has to set
    // it before it calls this method.
    const bool on = !deviceLink && profile->IsEnabled();
    r.intent->Enable(on);
    r.bpc->Enable(on);
    if (r.group == kGroupCMYK || r.group == kGroupGray)
        ApplyKeepEnableRule(r.column);
    return true;
}

void PnlCmmParaDevice::EnableRules(bool on) {
    for (wxWindow* w : std::initializer_list<wxWindow*>{
             m_chkRuleOvp, m_lblRuleOvp, m_chkRuleSub, m_lblRuleSub, m_chkRuleBlend,
             m_lblRuleBlend, m_chkRuleSpot, m_lblRuleSpot})
        w->Enable(on);
}

void PnlCmmParaDevice::EnableRow(Row& r) {
    const bool on = r.use->GetValue();
    if (r.entry) {
        r.entry->Enable(on);
        r.browse->Enable(on);
        ValidateRow(r, NameFrom::Control, std::string(), Refusal::Silent);
    } else {
        r.gray->Enable(on);
        r.browse->Enable(on);
        // Sets the state that remains if the check in the next step refuses the profile; an
        // accepted one sets intent and compensation anew.
        UpdateGrayIntentEnable(r.column);
        ValidateRow(r, NameFrom::Control, std::string(), Refusal::Silent);
    }
    // The rules concern CMYK as a whole, so one ticked row, image or graphics, is enough to keep
    // them open.
    if (r.group == kGroupCMYK)
        EnableRules(m_chkUseCMYKIma->GetValue() || m_chkUseCMYKGra->GetValue());
}

// Follows a change of a row's tick through everything that hangs on it. For CMYK and gray rows it
// also keeps the second item of the gray list present only while the CMYK row of that column is
// ticked.
void PnlCmmParaDevice::UpdateRowCheck(Row& r) {
    EnableRow(r);
    if (r.group != kGroupCMYK && r.group != kGroupGray)
        return;
    Row& grayRow = row(kGroupGray, r.column);
    KVUIChoiceUTF8Ctrl* g = grayRow.gray;
    wxCheckBox* cmyk = row(kGroupCMYK, r.column).use;
    // ValidateRow opens the compensation box without looking at the intent, so the lock for
    // absolute colorimetric has to be applied again.
    if (r.use->GetValue() && r.intent->IsEnabled())
        UpdateBpcEnable(r.intent);
    if (r.group == kGroupCMYK && !r.use->GetValue()) {
        // Gray that used the CMYK profile loses it with the CMYK row.
        if (grayRow.use->GetValue() && g->GetSelection() == 1) {
            grayRow.use->SetValue(false);
            // The call for the gray row also takes the CMYK item off its list, as the CMYK row is
            // already unticked; nothing is left to do here after it.
            UpdateRowCheck(grayRow);
            return;
        }
    }
    if (r.use->GetValue() && g->GetCount() == 1 && cmyk->GetValue()) {
        g->Append(AppText("IDS_CMM_GrayImaApply").c_str());
        return;
    }
    // The selection moves to item 0 first, so that the item being deleted is never the selected
    // one.
    if (g->GetCount() == 2 && !cmyk->GetValue()) {
        if (g->GetSelection() == 1)
            g->SetSelection(0);
        g->Delete(1);
    }
}

// Gray that borrows the CMYK profile can have its intent open only where the CMYK row has. A list
// with a single item takes this second branch as well.
void PnlCmmParaDevice::UpdateGrayIntentEnable(int column) {
    Row& gray = row(kGroupGray, column);
    Row& cmyk = row(kGroupCMYK, column);
    const bool on = gray.gray->IsEnabled();
    if (gray.gray->GetCount() > 1 && gray.gray->GetSelection() != 1) {
        gray.intent->Enable(on);
        gray.bpc->Enable(on);
    } else {
        gray.intent->Enable(on && cmyk.intent->IsEnabled());
        gray.bpc->Enable(on && cmyk.bpc->IsEnabled());
    }
}

// Item 0 of the intent choice is absolute colorimetric. Choosing it unticks and locks the box;
// going back to another intent unlocks the box but does not bring the tick back. For a collapsed
// group the hidden graphics line gets the same intent and the same lock.
void PnlCmmParaDevice::UpdateBpcEnable(wxChoice* intent) {
    Row* r = rowOf(intent);
    if (!r)
        return;
    std::vector<wxCheckBox*> boxes{r->bpc};
    if (r->column == 0 && !expanded_[r->group]) {
        Row& graphics = row(r->group, 1);
        graphics.intent->SetSelection(intent->GetSelection());
        boxes.push_back(graphics.bpc);
    }
    const bool absolute = intent->GetSelection() == 0;
    for (wxCheckBox* box : boxes) {
        if (absolute)
            box->SetValue(false);
        box->Enable(!absolute);
    }
}

void PnlCmmParaDevice::OnIntentChoice(wxCommandEvent& event) {
    if (auto* choice = dynamic_cast<wxChoice*>(event.GetEventObject()))
        UpdateBpcEnable(choice);
}

void PnlCmmParaDevice::OnBpcCheckBox(wxCommandEvent& event) {
    Row* r = rowOf(event.GetEventObject());
    if (r && r->column == 0 && !expanded_[r->group])
        row(r->group, 1).bpc->SetValue(r->bpc->GetValue());
}

void PnlCmmParaDevice::OnCheckBox(wxCommandEvent& event) {
    wxObject* source = event.GetEventObject();
    if (source == m_chkKIma || source == m_chkKGra || source == m_chkCMYIma ||
        source == m_chkCMYGra) {
        auto* box = static_cast<wxCheckBox*>(source);
        UpdateKeepChoice(box);
        // Tick first, then UpdateKeepChoice: the graphics choice is enabled or reset according to
        // the new tick.
        if (!expanded_[kGroupKeep] && (box == m_chkKIma || box == m_chkCMYIma)) {
            wxCheckBox* graphics = box == m_chkKIma ? m_chkKGra : m_chkCMYGra;
            graphics->SetValue(box->GetValue());
            UpdateKeepChoice(graphics);
        }
        return;
    }
    Row* r = rowOf(source);
    if (!r || source != r->use)
        return; // the rule boxes are read when the page is left
    UpdateRowCheck(*r);
    if (r->column == 0 && !expanded_[r->group]) {
        Row& graphics = row(r->group, 1);
        graphics.use->SetValue(r->use->GetValue());
        UpdateRowCheck(graphics);
    }
    // Changing CMYK can pull a collapsed group apart. If CMYK is expanded, gray borrows it in both
    // columns and the CMYK image box is unticked, only the gray image row loses its tick, so the
    // gray group has to open to show the difference. The keep group can part in the same way
    // through its enabled states.
    if (r->group == kGroupCMYK && !expanded_[kGroupGray] &&
        !IsGroupUniform(kBitmapIds[kGroupGray]))
        ToggleGroup(kGroupGray);
    if ((r->group == kGroupCMYK || r->group == kGroupGray) && !expanded_[kGroupKeep] &&
        !IsGroupUniform(kBitmapIds[kGroupKeep]))
        ToggleGroup(kGroupKeep);
}

// A typed name is checked once, when the entry loses the focus. An accepted name is mirrored
// before it is stored, because StoreProfiles reads both entries.
void PnlCmmParaDevice::OnKillFocus(wxFocusEvent& event) {
    Row* r = rowOf(event.GetEventObject());
    if (r && r->entry && r->entry->IsModified()) {
        if (ValidateRow(*r, NameFrom::Control, std::string(), Refusal::Shown)) {
            MirrorImageProfile(r->group);
            StoreProfiles(r->group);
        } else {
            ShowStoredProfile(*r);
        }
        r->entry->SetModified(false);
    }
    // Focus events have to be passed on in wxWidgets, or the native control misses its own
    // handling of the focus change.
    event.Skip();
}

void PnlCmmParaDevice::OnGrayProfileChoice(wxCommandEvent& event) {
    Row* r = rowOf(event.GetEventObject());
    if (!r || !r->gray)
        return;
    if (ValidateRow(*r, NameFrom::Control, std::string(), Refusal::Shown)) {
        MirrorImageProfile(kGroupGray);
        StoreGrayProfiles();
    } else {
        ResetGraySelection(r->column);
    }
}

void PnlCmmParaDevice::OnBrowse(wxCommandEvent& event) {
    if (auto* button = dynamic_cast<wxButton*>(event.GetEventObject()))
        BrowseProfile(button);
}

bool PnlCmmParaDevice::BrowseProfile(wxButton* button) {
    Row* r = rowOf(button);
    if (!r)
        return false;
    const std::string folder = iccFolder();
    auto startOf = [this](Row& x) -> std::string {
        if (x.entry)
            return KVUITextPathCtrl::GetPath(x.entry, TextBuffer::Untouched);
        // Gray that borrows the CMYK profile and has no name of its own starts at the CMYK entry.
        // The blank that stands for no name is one character long, hence the test for less than 2.
        if (x.gray->GetSelection() == 1 && x.gray->GetString(0).length() < 2)
            return KVUITextPathCtrl::GetPath(row(kGroupCMYK, x.column).entry,
                                             TextBuffer::Untouched);
        const std::string item = x.gray->GetStringSelection().utf8_string();
        return item == " " ? std::string() : item;
    };
    std::string start = startOf(*r);
    // A row without a profile starts where the other line of its group points.
    if (start.empty())
        start = startOf(row(r->group, 1 - r->column));
    wxString startFolder = wxString::FromUTF8(folder), fileName;
    if (!start.empty()) {
        // Stored names may be relative to the ICC folder, so a name not found as it stands is
        // tried below that folder. If that fails too, the dialog opens in the ICC folder with no
        // file name.
        if (ToolEnvironment::Access(start.c_str(), 0) != 0)
            start = folder + start;
        if (ToolEnvironment::Access(start.c_str(), 0) == 0) {
            const size_t cut = start.find_last_of("/\\");
            if (cut != std::string::npos) {
                startFolder = wxString::FromUTF8(start.substr(0, cut));
                fileName = wxString::FromUTF8(start.substr(cut + 1));
            }
        }
    }
    DialogWxFile file(DialogWxFile::Modality::HostModal, DialogWxFile::kIccProfiles, model_);
    wxString path;
    if (file.ShowFileDialog(this, startFolder, fileName, &path, r->browseTitle, nullptr,
                            wxFD_OPEN | wxFD_FILE_MUST_EXIST) != wxID_OK)
        return false;
    return TakeBrowsedProfile(button, path.utf8_string());
}

bool PnlCmmParaDevice::TakeBrowsedProfile(wxButton* button, const std::string& chosen) {
    Row* r = rowOf(button);
    if (!r)
        return false;
    const std::string folder = iccFolder();
    std::string name = chosen;
    // Profiles inside the ICC folder are kept by relative name: with "/icc/" the path "/icc/a.icc"
    // becomes "a.icc", while "/icc2/a.icc" stays whole. The size test keeps the folder path itself
    // from becoming an empty name.
    if (name.size() > folder.size() && name.compare(0, folder.size(), folder) == 0)
        name = name.substr(folder.size());
    if (r->gray) {
        if (!ValidateRow(*r, NameFrom::Given, name, Refusal::Shown))
            return false;
        // Only item 0 is replaced, so the CMYK item keeps index 1. The selection is set last
        // because the item it may have pointed to was deleted.
        r->gray->Delete(0);
        r->gray->Insert(utf8ToWide(name.c_str()), 0);
        r->gray->SetSelection(0);
        MirrorImageProfile(kGroupGray);
        StoreGrayProfiles();
        return true;
    }
    if (!ValidateRow(*r, NameFrom::Given, name, Refusal::Shown))
        return false;
    KVUITextPathCtrl::SetPath(r->entry, name.c_str(), TextBuffer::Untouched);
    MirrorImageProfile(r->group);
    // Mirroring copies the enabled states of the CMYK row but does not touch the keep boxes of the
    // graphics column; this check brings those up to date.
    if (!expanded_[r->group] && r->group == kGroupCMYK && r->column == 0)
        ValidateRow(row(kGroupCMYK, 1), NameFrom::Given, name, Refusal::Shown);
    StoreProfiles(r->group);
    return true;
}

// Does nothing for an expanded group, whose lines are independent, so callers need not test for
// that themselves.
void PnlCmmParaDevice::MirrorImageProfile(int group) {
    if (group == kGroupKeep || expanded_[group])
        return;
    Row& image = row(group, 0);
    Row& graphics = row(group, 1);
    if (group != kGroupGray) {
        KVUITextPathCtrl::SetPath(graphics.entry, image.entry->GetValue().utf8_string().c_str(),
                                  TextBuffer::Untouched);
        if (group == kGroupCMYK) {
            graphics.intent->Enable(image.intent->IsEnabled());
            graphics.bpc->Enable(image.bpc->IsEnabled());
        }
        return;
    }
    const int selected = image.gray->GetSelection();
    // The name is copied only when the image row uses its own profile. When it borrows the CMYK
    // one, the graphics row takes the selection and keeps the name in its item 0.
    if (selected == 0) {
        graphics.gray->Delete(0);
        graphics.gray->Insert(utf8ToWide(image.gray->GetString(0).utf8_string().c_str()), 0);
    }
    graphics.gray->SetSelection(selected);
    UpdateGrayIntentEnable(0);
    UpdateGrayIntentEnable(1);
}

// The set takes the names of both lines in one call, so the graphics entry must already be right
// when this runs, even if it is hidden.
void PnlCmmParaDevice::StoreProfiles(int group) {
    CmmPara* para = model_ ? model_->paraSet() : nullptr;
    if (!para)
        return;
    const std::string image = KVUITextPathCtrl::GetPath(row(group, 0).entry, TextBuffer::Untouched);
    const std::string graphics =
        KVUITextPathCtrl::GetPath(row(group, 1).entry, TextBuffer::Untouched);
    const std::string folder = iccFolder();
    if (group == kGroupRGB)
        para->setRGBProfiles(image.c_str(), graphics.c_str(), folder.c_str());
    else if (group == kGroupCMYK)
        para->setCMYKProfiles(image.c_str(), graphics.c_str(), folder.c_str());
    else if (group == kGroupDevN)
        para->setDevNProfiles(image.c_str(), graphics.c_str(), folder.c_str());
    // A name the user's folder lacks is the installation's, as the batch command finds it.
    para->findMissingProfilesIn(ProfileLookup());
}

// Item 0 is stored whichever item is selected, so a row that borrows the CMYK profile keeps its
// own gray name in the set.
void PnlCmmParaDevice::StoreGrayProfiles() {
    if (CmmPara* para = model_ ? model_->paraSet() : nullptr) {
        para->setGrayProfiles(grayItemZero(0).c_str(), grayItemZero(1).c_str(),
                              iccFolder().c_str());
        para->findMissingProfilesIn(ProfileLookup());
    }
}

void PnlCmmParaDevice::ShowStoredProfile(Row& r) {
    const CmmPara* para = model_ ? model_->paraSet() : nullptr;
    const char* name = para ? para->profileNameOf(r.slot) : nullptr;
    if (name && *name && r.entry)
        KVUITextPathCtrl::SetPath(r.entry, name, TextBuffer::Untouched);
    if (r.entry)
        r.entry->SetModified(false);
}

void PnlCmmParaDevice::ResetGraySelection(int column) {
    Row& r = row(kGroupGray, column);
    const CmmPara* para = model_ ? model_->paraSet() : nullptr;
    const bool useGray = para && para->profileUse[r.slot];
    // Item 1 is also selected when the set uses neither profile for the row; the unticked box then
    // shows that it is off. A list with one item can only give 0.
    r.gray->SetSelection(r.gray->GetCount() >= 2 && !useGray ? 1 : 0);
}

// --- keeping black and CMY of device CMYK ---

void PnlCmmParaDevice::ShowKeepCmyk(int column, int value) {
    wxCheckBox* k = column == 0 ? m_chkKIma : m_chkKGra;
    wxChoice* kChoice = column == 0 ? m_choiceKIma : m_choiceKGra;
    wxCheckBox* cmy = column == 0 ? m_chkCMYIma : m_chkCMYGra;
    wxChoice* cmyChoice = column == 0 ? m_choiceCMYIma : m_choiceCMYGra;
    // The low three bits belong to black, 0x70 to CMY. The value 0x63 ticks both boxes: its low
    // bits 3 select black item 2, and 0x20 with 0x40 selects CMY item 2 + 1 = 3.
    int kIndex = 0;
    k->SetValue((value & 7) != 0);
    if (value & 7)
        kIndex = (value & 3) == 3 ? 2 : (value & 2) ? 1 : 0;
    kChoice->Enable((value & 7) != 0);
    kChoice->SetSelection(kIndex);
    int cmyIndex = 0;
    cmy->SetValue((value & 0x70) != 0);
    if (value & 0x70)
        cmyIndex = ((value & 0x10) ? 0 : (value & 0x20) ? 2 : kIndex) + ((value & 0x40) ? 1 : 0);
    cmyChoice->Enable((value & 0x70) != 0);
    cmyChoice->SetSelection(cmyIndex < 4 ? cmyIndex : 3);
    // Stored and shown value are kept side by side so that TransferFromWindow can tell a change by
    // the user from a value the controls merely cannot express. The encoding has to come after all
    // four controls are set.
    storedKeep_[column] = value;
    shownKeep_[column] = EncodeKeepCmyk(column);
}

// Goes by ticks and selections alone; whether a control is enabled plays no part. Black item 1
// with CMY item 2 gives 2 | 0x20 = 0x22.
int PnlCmmParaDevice::EncodeKeepCmyk(int column) const {
    const wxCheckBox* k = column == 0 ? m_chkKIma : m_chkKGra;
    const wxChoice* kChoice = column == 0 ? m_choiceKIma : m_choiceKGra;
    const wxCheckBox* cmy = column == 0 ? m_chkCMYIma : m_chkCMYGra;
    const wxChoice* cmyChoice = column == 0 ? m_choiceCMYIma : m_choiceCMYGra;
    int value = k->GetValue() ? kChoice->GetSelection() + 1 : 0;
    if (cmy->GetValue()) {
        const int index = cmyChoice->GetSelection();
        value |= index >= 0 && index < 3 ? kDeviceCmyCodes[index] : kDeviceCmyCodes[3];
    }
    return value;
}

// A choice that is switched off returns to item 0, so ticking the box again starts from the first
// item.
void PnlCmmParaDevice::UpdateKeepChoice(wxCheckBox* box) {
    wxChoice* choice = box == m_chkKIma     ? m_choiceKIma
                       : box == m_chkKGra   ? m_choiceKGra
                       : box == m_chkCMYIma ? m_choiceCMYIma
                       : box == m_chkCMYGra ? m_choiceCMYGra
                                            : nullptr;
    if (!choice)
        return;
    const bool on = box->GetValue() && box->IsEnabled();
    choice->Enable(on);
    if (!on)
        choice->SetSelection(0);
}

void PnlCmmParaDevice::OnKeepChoice(wxCommandEvent& event) {
    if (expanded_[kGroupKeep])
        return;
    if (event.GetEventObject() == m_choiceKIma)
        m_choiceKGra->SetSelection(m_choiceKIma->GetSelection());
    else if (event.GetEventObject() == m_choiceCMYIma)
        m_choiceCMYGra->SetSelection(m_choiceCMYIma->GetSelection());
}

// The keep boxes are locked only if the set has both `ignoreCMYK` and `ignoreGray`, and then only
// while neither the CMYK nor the gray row of the column has an open intent.
void PnlCmmParaDevice::ApplyKeepEnableRule(int column) {
    const CmmPara* para = model_ ? model_->paraSet() : nullptr;
    bool wanted = true;
    if (para && para->ignoreCMYK && para->ignoreGray)
        wanted = row(kGroupCMYK, column).intent->IsEnabled() ||
                 row(kGroupGray, column).intent->IsEnabled();
    wxCheckBox* k = column == 0 ? m_chkKIma : m_chkKGra;
    wxCheckBox* cmy = column == 0 ? m_chkCMYIma : m_chkCMYGra;
    // The black box stands for the CMY box too, as both are always switched together here. Leaving
    // early when nothing changes also spares the selections, which UpdateKeepChoice would reset
    // for a locked box.
    if (k->IsEnabled() == wanted)
        return;
    k->Enable(wanted);
    cmy->Enable(wanted);
    UpdateKeepChoice(k);
    UpdateKeepChoice(cmy);
}
