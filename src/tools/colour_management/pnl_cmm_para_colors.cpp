// The colours page of the colour-matching parameter-set editor.
#include "tools/colour_management/pnl_cmm_para_colors.h"

#include <wx/filedlg.h>

#include "base/checked_format.h"
#include "color/cmm_para.h"
#include "tools/colour_management/cmm_data.h"
#include "toolui/app_text_wx.h"
#include "toolui/dialog_wx_file.h"
#include "toolui/intent_choice.h"
#include "toolui/kvui_text_path_ctrl.h"
#include "toolui/settings_file.h"
#include "toolui/tool_environment.h"
#include "view/qvx_dlg_util.h"

namespace {

// Index of the entry in the intent choices for which UpdateBpcEnable switches black point
// compensation off; it depends on the order of kIntentChoiceKeys.
constexpr int kColorsIntentAbsolute = 0;
constexpr int kColorsImagePlus = 508, kColorsImageMinus = 509;

} // namespace

// rows_ describes the three rows ICC, RGB and spot, so that the other methods can loop over them
// without naming controls. The entries are filled by position and copy control pointers from the
// base class, which has to be constructed first. Each row stores only the kind for images;
// graphics use the next index, imageKind + 1.
PnlCmmParaColors::PnlCmmParaColors(wxWindow* parent, CmmData* model)
    : RCCmmParaColors(parent), model_(model),
      rows_{{kRowICC,
             CmmPara::kKindICC,
             "IDS_CMM_ICC_IMA_Tip",
             m_lblRowICC,
             m_bmpRowICC,
             m_lblImaICC,
             m_choiceImaICC,
             m_chkBpcImaICC,
             {m_lblGapICCa, m_lblGapICCb, m_lblGraICC, m_choiceGraICC, m_chkBpcGraICC,
              m_lblBpcGraICC},
             m_choiceGraICC,
             m_chkBpcGraICC,
             false},
            {kRowRGB,
             CmmPara::kKindCal,
             "IDS_CMM_RGB_IMA_Tip",
             m_lblRowRGB,
             m_bmpRowRGB,
             m_lblImaRGB,
             m_choiceImaRGB,
             m_chkBpcImaRGB,
             {m_lblGapRGBa, m_lblGapRGBb, m_lblGraRGB, m_choiceGraRGB, m_chkBpcGraRGB,
              m_lblBpcGraRGB},
             m_choiceGraRGB,
             m_chkBpcGraRGB,
             false},
            {kRowSpot,
             CmmPara::kKindSpot,
             "IDS_CMM_SPOT_IMA_Tip",
             m_lblRowSpot,
             m_bmpRowSpot,
             m_lblImaSpot,
             m_choiceImaSpot,
             m_chkBpcImaSpot,
             {m_lblGapSpota, m_lblGapSpotb, m_lblGraSpot, m_choiceGraSpot, m_chkBpcGraSpot,
              m_lblBpcGraSpot},
             m_choiceGraSpot,
             m_chkBpcGraSpot,
             false}} {
    // SetTexts must run first: it fills the intent choices, and TransferToWindow can select only
    // entries that exist.
    SetTexts();
    TransferToWindow();
    Layout();
}

PnlCmmParaColors::~PnlCmmParaColors() = default;

// Returns null for an id that is not one of the rows; the callers test for this, so stray ids are
// ignored.
PnlCmmParaColors::Row* PnlCmmParaColors::row(int rowId) {
    for (Row& r : rows_)
        if (r.id == rowId)
            return &r;
    return nullptr;
}

const PnlCmmParaColors::Row* PnlCmmParaColors::row(int rowId) const {
    // Lets both versions share one search. The cast changes nothing in the object, and the result
    // is const again for the caller.
    return const_cast<PnlCmmParaColors*>(this)->row(rowId);
}

bool PnlCmmParaColors::IsRowExpanded(int rowId) const {
    const Row* r = row(rowId);
    return r && r->expanded;
}

void PnlCmmParaColors::SetTexts() {
    const wxFont normal = GetDialogFont(DialogWeight::Normal);
    const wxFont bold = GetDialogFont(DialogWeight::Bold);
    // labels, keys and tips belong together by position. Index 7, for example, is m_lblGraICC with
    // "IDS_STAT_GRAPHIC" and "IDS_CMM_ICC_GRA_Tip". An entry added to one array must go into the
    // other two at the same place. The image labels have no tip here because ShowRowSplit sets
    // theirs.
    wxStaticTextBase* const labels[] = {
        m_lblDevIndep,  m_lblIntent,     m_lblIgnoreCMYK, m_lblIgnoreRGB,  m_lblIgnoreGray,
        m_lblRowICC,    m_lblImaICC,     m_lblGraICC,     m_lblRowRGB,     m_lblImaRGB,
        m_lblGraRGB,    m_lblRowSpot,    m_lblImaSpot,    m_lblGraSpot,    m_lblBpcImaICC,
        m_lblBpcGraICC, m_lblBpcImaRGB,  m_lblBpcGraRGB,  m_lblBpcImaSpot, m_lblBpcGraSpot,
        m_lblOutput,    m_lblPressProf,  m_lblUseOI,      m_lblSourceOI,   m_lblEmbedOI};
    const char* const keys[] = {
        "IDS_CMM_DevIndep",      "IDS_CMM_RendInt",       "IDS_CMM_RemEmbCMYKProf",
        "IDS_CMM_CalRGB",        "IDS_STAT_CAL_GRAY",     "IDS_CMM_ICC_IMA",
        "IDS_STAT_ANYTHING",     "IDS_STAT_GRAPHIC",      "IDS_CMM_RGB_IMA",
        "IDS_STAT_ANYTHING",     "IDS_STAT_GRAPHIC",      "IDS_STAT_SPOT_COL",
        "IDS_STAT_ANYTHING",     "IDS_STAT_GRAPHIC",      "IDS_CMM_BlackPtComp",
        "IDS_CMM_BlackPtComp",   "IDS_CMM_BlackPtComp",   "IDS_CMM_BlackPtComp",
        "IDS_CMM_BlackPtComp",   "IDS_CMM_BlackPtComp",   "IDS_CMM_OUTPUT",
        "IDS_STAT_PRESS_PROF",   "IDS_CMM_UseOutIntents", "IDS_CMM_UsePDFXSource",
        "IDS_CMM_EmbOutIntents"};
    const char* const tips[] = {nullptr,
                                "IDS_CMM_RendInt_Tip",
                                "IDS_CMM_RemEmbCMYKProf_Tip",
                                "IDS_CMM_CalRGB_Tip",
                                "IDS_CMM_CAL_GRAY_Tip",
                                nullptr,
                                nullptr,
                                "IDS_CMM_ICC_GRA_Tip",
                                nullptr,
                                nullptr,
                                "IDS_CMM_RGB_GRA_Tip",
                                nullptr,
                                nullptr,
                                "IDS_CMM_SPOT_GRA_Tip",
                                "IDS_CMM_BlackPtC_Tip",
                                "IDS_CMM_BlackPtC_Tip",
                                "IDS_CMM_BlackPtC_Tip",
                                "IDS_CMM_BlackPtC_Tip",
                                "IDS_CMM_BlackPtC_Tip",
                                "IDS_CMM_BlackPtC_Tip",
                                nullptr,
                                "IDS_CMM_PRESS_PROF_Tip",
                                "IDS_CMM_UseOutIntents_Tip",
                                "IDS_CMM_UsePDFXSource_Tip",
                                "IDS_CMM_EmbOutIntents_Tip"};
    for (wxStaticTextBase* label : labels)
        label->SetFont(normal);
    // 25 is the length of all three arrays and has to change with them.
    InitTips(25, labels, keys, tips);
    // The two headings turn bold only after the loop above has given every label the normal font.
    m_lblDevIndep->SetFont(bold);
    m_lblOutput->SetFont(bold);
    m_txtPressProf->SetFont(normal);
    for (Row& r : rows_)
        for (wxChoice* choice : {r.imageIntent, r.graphicsIntent}) {
            choice->SetFont(normal);
            choice->Clear();
            for (const char* key : kIntentChoiceKeys)
                choice->Append(AppWxText(key));
        }
}

// Loads the current set into the controls; without a set they stay as they are. The steps build on
// each other: selections and ticks first, then the black point rule, then the comparison that
// decides which rows open.
void PnlCmmParaColors::TransferToWindow() {
    const CmmPara* para = model_ ? model_->paraSet() : nullptr;
    if (!para)
        return;
    ShowTargetProfile();
    for (Row& r : rows_) {
        ShowIntentChoice(r.imageIntent, para->intent[r.imageKind]);
        ShowIntentChoice(r.graphicsIntent, para->intent[r.imageKind + 1]);
        r.imageBpc->SetValue(para->bpc[r.imageKind]);
        r.graphicsBpc->SetValue(para->bpc[r.imageKind + 1]);
    }
    for (Row& r : rows_) {
        // Runs after the ticks are loaded, because it clears the tick of an absolute intent;
        // loading them later would bring it back.
        UpdateBpcEnable(r.imageIntent);
        UpdateBpcEnable(r.graphicsIntent);
    }
    m_chkIgnoreCMYK->SetValue(para->ignoreCMYK);
    m_chkIgnoreRGB->SetValue(para->ignoreRGB);
    m_chkIgnoreGray->SetValue(para->ignoreGray);
    m_chkUseOI->SetValue(para->pdfxTarget);
    m_chkSourceOI->SetValue(para->pdfxSource);
    m_chkEmbedOI->SetValue(para->pdfxCreate);
    // A row opens only if its image and graphics settings differ. The comparison reads the
    // controls, so it already sees ticks cleared by the loop above.
    for (Row& r : rows_)
        r.expanded = !IsRowUniform(r.id);
    // Kept leaves the graphics settings as loaded from the set; FromImage would overwrite them
    // with those for images.
    for (Row& r : rows_)
        ShowRowSplit(r.id, r.expanded, GraphicsLine::Kept);
}

// Finds the check box that belongs to this choice and adjusts it. A choice found in no row changes
// nothing.
void PnlCmmParaColors::UpdateBpcEnable(wxChoice* choice) {
    for (Row& r : rows_) {
        wxCheckBox* box = choice == r.imageIntent      ? r.imageBpc
                          : choice == r.graphicsIntent ? r.graphicsBpc
                                                       : nullptr;
        if (!box)
            continue;
        // With the absolute intent the box is cleared and locked. Going back to another intent
        // unlocks it but does not restore the earlier tick.
        if (choice->GetSelection() != kColorsIntentAbsolute) {
            box->Enable(true);
        } else {
            box->SetValue(false);
            box->Enable(false);
        }
    }
}

// Compares what the controls show now, not what the set holds. An unknown row counts as not
// uniform.
bool PnlCmmParaColors::IsRowUniform(int rowId) const {
    const Row* r = row(rowId);
    return r && r->imageIntent->GetSelection() == r->graphicsIntent->GetSelection() &&
           r->imageBpc->GetValue() == r->graphicsBpc->GetValue();
}

// Changes only what is seen, not the row's expanded flag; the callers set that themselves and pass
// the same value.
void PnlCmmParaColors::ShowRowSplit(int rowId, bool expanded, GraphicsLine graphicsLine) {
    Row* r = row(rowId);
    if (!r)
        return;
    for (wxWindow* w : r->graphicsLine)
        w->Show(expanded);
    r->bitmap->SetBitmap(LoadToolBitmap(expanded ? kColorsImageMinus : kColorsImagePlus));
    // In a collapsed row the one visible line stands for all objects, so its label says so. The
    // hidden graphics controls keep their old values, which TransferFromWindow does not read in
    // this state.
    if (!expanded) {
        SetTip(r->objectLabel, "IDS_STAT_ANYTHING", nullptr);
        return;
    }
    if (graphicsLine == GraphicsLine::FromImage) {
        r->graphicsIntent->SetSelection(r->imageIntent->GetSelection());
        r->graphicsBpc->SetValue(r->imageBpc->GetValue());
        // Setting a selection from code sends no event in wxWidgets, so the state of the graphics
        // box has to be updated by hand.
        UpdateBpcEnable(r->graphicsIntent);
    }
    SetTip(r->objectLabel, "IDS_STAT_IMAGE", r->imageTip);
}

void PnlCmmParaColors::OnExpandClick(wxMouseEvent& event) {
    Row* r = row(event.GetId());
    // An open row whose two lines differ refuses to close, since collapsing would drop the
    // graphics settings. The user has to make both lines equal first.
    if (!r || (r->expanded && !IsRowUniform(r->id)))
        return;
    r->expanded = !r->expanded;
    // When the row opens, its graphics line starts as a copy of the image line, because the hidden
    // controls may hold older values than the ones in force while it was closed.
    ShowRowSplit(r->id, r->expanded, GraphicsLine::FromImage);
    Layout();
    Refresh(true);
    if (r->expanded)
        FitPanelToWindow(this, m_chkSourceOI, m_chkEmbedOI, PanelFit::GrowOnly);
}

bool PnlCmmParaColors::EnterPage() {
    int n = 0;
    for (const Row& r : rows_)
        n += r.expanded ? 1 : 0;
    // Makes room for the graphics lines of open rows, 20 units each before scaling. Two open rows
    // at a display scale of 1.5 add 60 pixels.
    if (n >= 1) {
        const wxSize size = GetSize();
        SetSize(0, 0, size.GetWidth(),
                static_cast<int>(size.GetHeight() + 20.0 * n * GetDisplayScale()));
        FitPanelToWindow(this, m_chkSourceOI, m_chkEmbedOI, PanelFit::GrowOnly);
    }
    return true;
}

// Leaving the page is what writes the controls into the set; it never refuses.
bool PnlCmmParaColors::LeavePage() {
    CloseTip();
    TransferFromWindow();
    return true;
}

void PnlCmmParaColors::OnChoice(wxCommandEvent& event) {
    if (auto* choice = dynamic_cast<wxChoice*>(event.GetEventObject()))
        UpdateBpcEnable(choice);
}

void PnlCmmParaColors::OnLabelClick(wxMouseEvent& event) {
    BaseTipDlg::OnLabelClick(this, event);
}

// Writes all settings except the target profile, which ApplyTargetProfile stores as soon as it is
// accepted.
void PnlCmmParaColors::TransferFromWindow() {
    CmmPara* para = model_ ? model_->paraSet() : nullptr;
    if (!para)
        return;
    for (const Row& r : rows_) {
        const int ima = r.imageKind, gra = r.imageKind + 1;
        para->intent[ima] = IntentChoiceOf(r.imageIntent, para->intent[ima]);
        para->bpc[ima] = r.imageBpc->GetValue();
        // A collapsed row stores one setting for images and graphics alike.
        wxChoice* intent = r.expanded ? r.graphicsIntent : r.imageIntent;
        wxCheckBox* bpc = r.expanded ? r.graphicsBpc : r.imageBpc;
        // The second argument is the intent already held. For a collapsed row it is the image
        // intent written just above, so the image line has to be stored first.
        para->intent[gra] =
            IntentChoiceOf(intent, r.expanded ? para->intent[gra] : para->intent[ima]);
        para->bpc[gra] = bpc->GetValue();
    }
    para->ignoreCMYK = m_chkIgnoreCMYK->GetValue();
    para->ignoreRGB = m_chkIgnoreRGB->GetValue();
    para->ignoreGray = m_chkIgnoreGray->GetValue();
    para->pdfxTarget = m_chkUseOI->GetValue();
    para->pdfxSource = m_chkSourceOI->GetValue();
    para->pdfxCreate = m_chkEmbedOI->GetValue();
}

// Shows the profile stored in the set, or an empty entry if there is none. Clearing the modified
// flag keeps OnKillFocus from checking a text the user did not type.
void PnlCmmParaColors::ShowTargetProfile() {
    const CmmPara* para = model_ ? model_->paraSet() : nullptr;
    const char* name = para ? para->profileNameOf(CmmPara::kOutput) : nullptr;
    KVUITextPathCtrl::SetFolder(m_txtPressProf, name ? name : "", TextBuffer::Untouched);
    m_txtPressProf->SetModified(false);
}

// Checks a profile and, if it is accepted, stores it in the set and shows it. An empty path
// returns true and leaves the set as it was. False means refused, with set and entry unchanged.
bool PnlCmmParaColors::ApplyTargetProfile(ProfilePath from, const std::string& chosen,
                                          Refusal onRefusal) {
    const bool showMessages = onRefusal == Refusal::Shown;
    const std::string path = from == ProfilePath::FromEntry
                                 ? KVUITextPathCtrl::GetPath(m_txtPressProf, TextBuffer::Untouched)
                                 : chosen;
    if (path.empty())
        return true;
    bool deviceLink = false;
    // CheckProfile answers with the key of a message, or null if the profile will do. A missing
    // model counts as a refusal, so the code after this block can rely on model_.
    if (const char* refusal =
            model_ ? model_->CheckProfile(path.c_str(), 12, &deviceLink) : "IDS_CMM_ICC_PROFILE_RD_ERR") {
        if (showMessages)
            ShowMessageDlg(GetParent(),
                           wxString::FromUTF8(FormatWithText(AppText(refusal).c_str(), path.c_str())),
                           wxOK | wxICON_ERROR);
        return false;
    }
    KVUITextPathCtrl::SetFolder(m_txtPressProf, path.c_str(), TextBuffer::Untouched);
    m_txtPressProf->SetModified(false);
    // A name the user's folder lacks is the installation's, as CheckProfile found it.
    const FileLookup profiles = ProfileLookup();
    model_->paraSet()->setOutputProfile(path.c_str(), profiles.userFolder().c_str());
    // Follows setOutputProfile so that the new name is part of the search for missing profiles.
    model_->paraSet()->findMissingProfilesIn(profiles);
    return true;
}

void PnlCmmParaColors::OnKillFocus(wxFocusEvent& event) {
    // Only an edited entry is checked: leaving an untouched entry asks nothing.
    if (event.GetEventObject() == m_txtPressProf && m_txtPressProf->IsModified())
        if (!ApplyTargetProfile(ProfilePath::FromEntry, std::string(), Refusal::Shown))
            ShowTargetProfile();
    event.Skip();
}

// Keeps the output intent boxes consistent: use as target and use as source exclude each other.
// SetValue on a check box sends no event, so clearing one here does not call this handler again.
void PnlCmmParaColors::OnCommand(wxCommandEvent& event) {
    switch (event.GetId()) {
    case 2715:
        if (m_chkUseOI->GetValue())
            m_chkSourceOI->SetValue(false);
        break;
    case 2716:
        // The output intent as source brings its embedding with it.
        if (m_chkSourceOI->GetValue()) {
            m_chkUseOI->SetValue(false);
            m_chkEmbedOI->SetValue(true);
        }
        break;
    case 2714:
        ChooseTargetProfile();
        break;
    default:
        break;
    }
}

// Opens the file dialog at the profile now in the entry, if it can be found, and otherwise in the
// profile folder.
void PnlCmmParaColors::ChooseTargetProfile() {
    const std::string folder = GetICCProfileFolder();
    const std::string typed = KVUITextPathCtrl::GetPath(m_txtPressProf, TextBuffer::Untouched);
    // A typed text that exists as it stands is used directly; otherwise it is taken as a name
    // within the profile folder. The two are joined without a separator, so folder has to end with
    // one.
    std::string start = typed.empty()                                      ? folder
                        : ToolEnvironment::Access(typed.c_str(), 0) == 0 ? typed
                                                                           : folder + typed;
    wxString startFolder = wxString::FromUTF8(folder), fileName;
    if (ToolEnvironment::Access(start.c_str(), 0) == 0 && !start.empty()) {
        // Splits at the last slash of either kind: "C:/p/a.icc" gives the folder "C:/p" and the
        // file name "a.icc". If the path does not exist, the dialog starts in the profile folder
        // with no name.
        const size_t cut = start.find_last_of("/\\");
        if (cut != std::string::npos) {
            startFolder = wxString::FromUTF8(start.substr(0, cut));
            fileName = wxString::FromUTF8(start.substr(cut + 1));
        }
    }
    DialogWxFile file(DialogWxFile::Modality::HostModal, DialogWxFile::kIccProfiles, model_);
    wxString path;
    if (file.ShowFileDialog(this, startFolder, fileName, &path, "IDS_Pref_TargetTitle", nullptr,
                            wxFD_OPEN | wxFD_FILE_MUST_EXIST) != wxID_OK)
        return;
    // The chosen file goes through the same check as a typed one; on refusal the message is shown
    // and the old profile stays.
    ApplyTargetProfile(ProfilePath::Chosen, path.utf8_string(), Refusal::Shown);
}
