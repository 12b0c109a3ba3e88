// The trapping tool's colour-management page.
#include "tools/trapping/pnl_trap_cmm.h"

#include <wx/filedlg.h>

#include <string>

#include "color/cmm_para.h"
#include "settings/trap_data.h"
#include "toolui/app_text_wx.h"
#include "toolui/dialog_wx_file.h"
#include "toolui/settings_file.h"
#include "toolui/tool_environment.h"
#include "view/qvx_dlg_util.h"

// Shows the colour-matching settings of the trap model and writes them back when the page is left.
// The constructor fills the controls once through TransferToWindow; from then on edits and browsed
// profiles live only in the controls, until LeavePage calls TransferFromWindow. Without a model,
// or without colour parameters in it, both transfers do nothing. The model is not owned and has to
// outlive the page's use of it.
PnlTrapCMM::PnlTrapCMM(wxWindow* parent, TrapData* model)
    : RCTrapCMM(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL,
                wxEmptyString),
      model_(model) {
    SetTexts();
    TransferToWindow();
    Layout();
}

PnlTrapCMM::~PnlTrapCMM() = default;

void PnlTrapCMM::SetTexts() {
    const wxFont normal = GetDialogFont(DialogWeight::Normal);
    for (auto [control, key] :
         {std::pair<wxWindow*, const char*>{m_chkRemoveEmbedded, "IDS_STAT_REM_EMB_PROF"},
          {m_chkConvert, "IDS_STAT_CONV_TO_CMYK"},
          {m_chkCalGray, "IDS_STAT_CAL_GRAY"},
          {m_lblRGB, "IDS_STAT_RGB_PROF"},
          {m_lblCMYK, "IDS_STAT_PRESS_PROF"}}) {
        control->SetFont(normal);
        control->SetLabel(AppWxText(key));
    }
    m_txtRGB->SetFont(normal);
    m_txtCMYK->SetFont(normal);
}

void PnlTrapCMM::TransferToWindow() {
    const CmmPara* p = model_ ? model_->colorMatching() : nullptr;
    if (!p)
        return;
    // One check box stands for three slots. The output slot is enough to read it, since
    // TransferFromWindow gives all three the same value.
    m_chkConvert->SetValue(p->profileUse[CmmPara::kOutput]);
    m_chkRemoveEmbedded->SetValue(p->ignoreCMYK);
    m_chkCalGray->SetValue(p->ignoreGray);
    const char* rgb = p->profilePathOf(CmmPara::kRGBImage);
    const char* cmyk = p->profilePathOf(CmmPara::kOutput);
    // A profile that isn't set comes as null and is shown as an empty entry.
    KVUITextPathCtrl::SetFolder(m_txtRGB, rgb ? rgb : "", TextBuffer::Untouched);
    KVUITextPathCtrl::SetFolder(m_txtCMYK, cmyk ? cmyk : "", TextBuffer::Untouched);
}

void PnlTrapCMM::TransferFromWindow() {
    CmmPara* p = model_ ? model_->colorMatching() : nullptr;
    if (!p)
        return;
    // A name is one of the profile folder's (the user's, then the installation's), as the batch
    // command finds it; a path of either folder keeps its name.
    const FileLookup profiles = ProfileLookup();
    const std::string rgb = KVUITextPathCtrl::GetPath(m_txtRGB, TextBuffer::Untouched);
    const std::string cmyk = KVUITextPathCtrl::GetPath(m_txtCMYK, TextBuffer::Untouched);
    // The page has a single RGB entry, so the same path is passed for both RGB profiles.
    p->setRGBProfiles(rgb.c_str(), rgb.c_str(), profiles.userFolder().c_str());
    p->setOutputProfile(cmyk.c_str(), profiles.userFolder().c_str());
    // Has to follow the two setters, as it works on the profiles they have just stored.
    p->findMissingProfilesIn(profiles);
    p->ignoreCMYK = m_chkRemoveEmbedded->GetValue();
    p->ignoreGray = m_chkCalGray->GetValue();
    const bool convert = m_chkConvert->GetValue();
    for (int slot : {CmmPara::kOutput, CmmPara::kRGBImage, CmmPara::kRGBGraphic})
        p->profileUse[size_t(slot)] = convert;
}

// Leaving is never refused, even if a profile was not found.
bool PnlTrapCMM::LeavePage() {
    TransferFromWindow();
    return true;
}

void PnlTrapCMM::OnBrowse(wxCommandEvent& event) {
    const int id = event.GetId();
    if (id != 3156 && id != 3158) {
        event.Skip();
        return;
    }
    KVUITextPathCtrl* entry = id == 3156 ? m_txtRGB : m_txtCMYK;
    // The browse starts beside the entry's profile, a name found as the run finds it.
    const FileLookup profiles = ProfileLookup();
    const std::string path = profiles.find(KVUITextPathCtrl::GetPath(entry, TextBuffer::Untouched));
    std::string folder = profiles.userFolder();
    std::string name;
    // Only a profile that can be reached sets the starting place. Otherwise the dialog opens in
    // the user's profile folder with no name filled in.
    if (!path.empty() && ToolEnvironment::Access(path.c_str(), 0) == 0) {
        const size_t slash = path.find_last_of('/');
        // The folder keeps its slash: "/icc/press/a.icc" gives "/icc/press/" and "a.icc". A path
        // without a slash is all name, and the folder is empty.
        folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
        name = slash == std::string::npos ? path : path.substr(slash + 1);
    }
    DialogWxFile file(DialogWxFile::Modality::HostModal, DialogWxFile::kIccProfiles, nullptr);
    wxString chosen;
    // After a cancel the entry keeps its text. A chosen file only changes the entry here; the
    // model gets it when the page is left.
    if (file.ShowFileDialog(this, wxString::FromUTF8(folder), wxString::FromUTF8(name), &chosen,
                            id == 3156 ? "IDS_Pref_RGBTitle" : "IDS_Pref_TargetTitle", nullptr,
                            wxFD_OPEN) == wxID_OK)
        KVUITextPathCtrl::SetFolder(entry, chosen.utf8_string().c_str(), TextBuffer::Untouched);
    event.Skip();
}
