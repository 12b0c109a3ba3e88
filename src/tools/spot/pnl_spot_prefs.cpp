// The spot-colour tool's defaults page.
#include "tools/spot/pnl_spot_prefs.h"

#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/filename.h>

#include <algorithm>
#include <string>

#include "base/checked_format.h"
#include "base/config_file.h"
#include "color/s_col_table.h"
#include "color/s_color.h"
#include "settings/spot_data.h"
#include "toolui/app_text_labels.h"
#include "toolui/app_text_wx.h"
#include "toolui/color_table_list.h"
#include "toolui/dialog_wx_file.h"
#include "toolui/ink_name_text.h"
#include "toolui/ink_set_names.h"
#include "toolui/report_list.h"
#include "toolui/settings_file.h"
#include "toolui/tool_environment.h"
#include "toolui/tool_run_context.h"
#include "view/qvx_dlg_util.h"

namespace {

// Folders are kept with a trailing separator and shown without it.
std::string prefsWithSlash(std::string path) {
    // An empty path stays empty, so a folder that is not set does not turn into the root "/".
    // Either kind of separator counts as present: "/pool" becomes "/pool/", while "C:\pool\" is
    // left alone.
    if (!path.empty() && path.back() != '/' && path.back() != '\\')
        path += '/';
    return path;
}

wxString prefsShownFolder(std::string path) {
    // Stripping stops at one character, so the root "/" is still shown as such, while "/pool//"
    // becomes "/pool".
    while (path.size() > 1 && (path.back() == '/' || path.back() == '\\'))
        path.pop_back();
    return wxString::FromUTF8(path);
}

wxString prefsColorantNames(const SColTable& table) {
    wxString out;
    for (int i = 0; i < table.getCount(); ++i) {
        if (i)
            out += "  -  ";
        if (const SColor* c = table.at(i))
            out += InkNameText(c->getName());
    }
    return out;
}

} // namespace

wxBEGIN_EVENT_TABLE(PnlSpotPrefs, RCSpotPrefs)
    EVT_BUTTON(wxID_ANY, PnlSpotPrefs::OnButton)
    EVT_CHECKBOX(wxID_ANY, PnlSpotPrefs::OnCheck)
    EVT_CHOICE(wxID_ANY, PnlSpotPrefs::OnChoice)
wxEND_EVENT_TABLE()

PnlSpotPrefs::PnlSpotPrefs(wxWindow* parent, SpotData* model)
    : RCSpotPrefs(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL),
      model_(model) {
    // The texts, fonts and choice entries come before Layout, which measures the controls with
    // their final contents. The values from the model are not read here; EnterPage does that
    // through UpdateValues.
    InitTexts();
    InitChoices();
    Layout();
}

PnlSpotPrefs::~PnlSpotPrefs() = default;

void PnlSpotPrefs::InitTexts() {
    const wxFont normal = GetDialogFont(DialogWeight::Normal);
    const wxFont bold = GetDialogFont(DialogWeight::Bold);
    SetAppWxLabels(
        {{m_lblTables, "IDS_CMM_ColTabTitle"},
         {m_chkServer, "IDS_SPOT_PREF_USE_MDS"},
         {m_lblFolder, "IDS_STAT_FOLDER", "IDS_SPOT_PREF_PATH"},
         {m_chkUseTables, "IDS_SPOT_USE_COLTABS", "IDS_Spot_Use_Coltabs_Tip"},
         {m_chkAutoAlias, "IDS_SPOT_AUTO_RESOLVE", "IDS_Spot_Auto_Resolve_Tip"},
         {m_lblTarget, "IDS_STAT_TARGET"},
         {m_lblProcess, "IDS_STAT_PROC_COL", "IDS_Spot_PrefsProfile_Tip"},
         {m_lblNames, "IDS_Spot_Name_Correction"},
         {m_chkTrim, "IDS_Spot_Rem_Blanks", "IDS_Spot_Rem_Blanks_Tip"},
         {m_chkBadChars, "IDS_Spot_Rem_Bad_Chars", "IDS_Spot_Rem_Bad_Chars_Tip"},
         {m_chkMacWin, "IDS_Spot_Chg_Win_Mac", "IDS_Spot_Chg_Win_Mac_Tip"},
         {m_chkAscii, "IDS_Spot_Chg_None_Ascii", "IDS_Spot_Chg_None_Ascii_Tip"},
         {m_lblAnalysis, "IDS_SPOT_PREF_DELTAE"},
         {m_lblDistance, "IDS_SPOT_PREF_DELTAE_Dist", "IDS_SPOT_PREF_DELTAE_Tip"},
         {m_lblWarning, "IDS_SPOT_PREF_DELTAE_Warn"},
         {m_lblError, "IDS_SPOT_PREF_DELTAE_Err"},
         {m_lblSetValues, "IDS_SPOT_PREF_SET_Cols"},
         {m_lblZero, "IDS_SPOT_PREF_ZERO_Perc"},
         {m_lblOne, "IDS_SPOT_PREF_One_Perc"},
         {m_lblFormula, "IDS_SPOT_PREF_DISTANCE"},
         {m_chkRound, "IDS_SPOT_PREF_ROUND_COLS"},
         {m_chkHalftone, "IDS_SPOT_PREF_LAB_SPECTRAL", "IDS_SPOT_PREF_LAB_SPECTRAL_Tip"}},
        normal);
    // This has to follow the label call above, which hands the normal font to these three labels
    // as well. In the other order the headings would lose their bold face.
    for (wxWindow* heading : std::initializer_list<wxWindow*>{m_lblTables, m_lblNames, m_lblAnalysis})
        heading->SetFont(bold);
    m_btnProfile->SetToolTip(AppWxText("IDS_Spot_TargProfile_Tip"));
    for (wxWindow* w : std::initializer_list<wxWindow*>{
             m_txtServer, m_txtFolder, m_btnFolder, m_btnProfile, m_choiceTarget, m_choiceProcess,
             m_choiceFormula, m_dblWarning, m_dblError, m_pctZero, m_pctOne})
        w->SetFont(normal);
    // One decimal is shown, and 0.1 is also the smallest gap OnTextEvent keeps between the two
    // limits.
    for (KVUIDbleCtrl* entry : {m_dblWarning, m_dblError}) {
        entry->SetRange(0.1, 10);
        entry->SetPrecision(1);
    }
    // Per cent shown, the fraction behind it.
    m_pctZero->SetRange(0.1, 10);
    // The two ranges lie far apart, so a low cut of at most 10 per cent can never meet a high cut
    // of at least 90.
    m_pctOne->SetRange(90, 100);
    for (KVUIPercentCtrl* entry : {m_pctZero, m_pctOne}) {
        entry->SetPrecision(1);
        entry->referenceValue = 1.0;
    }
}

void PnlSpotPrefs::InitChoices() {
    m_choiceTarget->Clear();
    // The position in this list is the stored value: LeavePage hands it to SetOutput and
    // UpdateValues selects by it. The three words take 0 to 2 and the four plates 3 to 6, so a new
    // entry in the middle would change the meaning of stored settings.
    for (const char* key : {"IDS_CMM_OUTPUT", "IDS_CMM_PROCESS", "IDS_CMM_IGNORE"})
        m_choiceTarget->Append(AppWxText(key));
    for (const char* plate : {"Cyan", "Magenta", "Yellow", "Black"})
        m_choiceTarget->Append(plate);
    // Position 0 stands for useCIEDE2000 being set, in UpdateValues as well as in LeavePage, so
    // these two entries must keep their order.
    m_choiceFormula->Clear();
    m_choiceFormula->Append("Delta E2000");
    m_choiceFormula->Append("Delta Eab");
    // Only two entries are made here. UpdateValues puts the seven-colour one at position 2, and
    // RefreshProcessSetChoice may add a fourth for a set of another kind.
    m_choiceProcess->Clear();
    m_choiceProcess->Append("CMYK");
    m_choiceProcess->Append(AppWxText("IDS_SpotMulticolor6"));
    // ChangeValue sends no text event and leaves the entry unmodified, so OnTextEvent does not
    // take this value for something typed.
    m_txtServer->ChangeValue(prefsShownFolder(GetMasterDataServer()));
    ShowServerState();
}

void PnlSpotPrefs::ShowServerState() {
    // The box follows the program's state, not the last click, so a failed connection unticks it.
    // The folder can be edited only while the server is off.
    const bool used = IsMasterDataUsed();
    m_chkServer->SetValue(used);
    m_txtFolder->Enable(!used);
    m_btnFolder->Enable(!used);
}

void PnlSpotPrefs::ClearLines() {
    if (model_ && model_->runContext())
        model_->runContext()->ClearMessageList();
}

void PnlSpotPrefs::AddLine(int level, const wxString& text) {
    // Without a model, a run context or a report list the line is dropped silently, so callers
    // need no check of their own.
    ReportList* list = model_ && model_->runContext() ? model_->runContext()->reportList : nullptr;
    if (list)
        list->AddText(level, text.wc_str(), ReportRepeat::Add);
}

bool PnlSpotPrefs::EnterPage() {
    ClearLines();
    UpdateValues();
    return true;
}

void PnlSpotPrefs::UpdateValues() {
    const wxString seven = AppWxText("IDS_SpotMulticolor7");
    // The search keeps a second visit to the page from adding the entry twice. It must stand at
    // position 2, since OnChoice and RefreshProcessSetChoice go by position.
    if (m_choiceProcess->FindString(seven, true) == wxNOT_FOUND)
        m_choiceProcess->Insert(seven, 2);
    m_txtFolder->ChangeValue(prefsShownFolder(GetColorPoolFolder()));
    const SColTable* prefs = model_ ? model_->localTable() : nullptr;
    if (prefs) {
        m_chkUseTables->SetValue(prefs->UseTables);
        m_chkAutoAlias->SetValue(prefs->AutoAlias);
        // A stored value outside the list lands on the nearest end instead of leaving the choice
        // blank: 9 becomes 6, which is Black.
        m_choiceTarget->SetSelection(std::clamp(prefs->output, 0, 6));
        m_chkTrim->SetValue(prefs->AliasTrim);
        m_chkBadChars->SetValue(prefs->AliasBadChar);
        m_chkMacWin->SetValue(prefs->AliasMacWin);
        m_chkAscii->SetValue(prefs->AliasASCII);
    }
    RefreshProcessSetChoice();
    if (model_) {
        const MulticolorAnalysis& a = model_->analysis();
        m_dblWarning->SetValue(a.lowerLimit);
        m_dblError->SetValue(a.upperLimit);
        // The model holds fractions and the page shows per cent, so 0.02 appears as 2; OnTextEvent
        // divides by 100 on the way back.
        m_pctZero->SetValue(a.lowCut * 100);
        m_pctOne->SetValue(a.highCut * 100);
        m_chkRound->SetValue(a.wholePercent);
        m_choiceFormula->SetSelection(a.useCIEDE2000 ? 0 : 1);
        m_chkHalftone->SetValue(model_->spotContainer);
    }
    m_btnProfile->Enable(true);
    ShowServerState();
}

void PnlSpotPrefs::RefreshProcessSetChoice() {
    // A fourth entry exists only for a set that is none of the three standard ones. It goes first,
    // so an old ink summary does not linger and a new one gets position 3 again. This counts on
    // UpdateValues having inserted the seven-colour entry.
    if (m_choiceProcess->GetCount() == 4)
        m_choiceProcess->Delete(3);
    const SColTable* prefs = model_ ? model_->localTable() : nullptr;
    const SColTable* set = prefs ? prefs->getProcessTable() : nullptr;
    wxString tip;
    // A missing table or process set is shown as CMYK. The tip stays empty here, which replaces
    // the colorant names of an earlier set.
    if (!set || set->isProcessCMYK()) {
        m_choiceProcess->SetSelection(0);
    } else if (set->isProcessCMYKOG()) {
        m_choiceProcess->SetSelection(1);
        tip = prefsColorantNames(*set);
    } else if (set->isProcessCMYKOGB()) {
        m_choiceProcess->SetSelection(2);
        tip = prefsColorantNames(*set);
    } else {
        m_choiceProcess->Append(wxString::FromUTF8(set->getInkSummary()));
        m_choiceProcess->SetSelection(3);
        tip = prefsColorantNames(*set);
    }
    m_choiceProcess->SetToolTip(tip);
}

bool PnlSpotPrefs::LeavePage() {
    // Text entries are taken over by OnTextEvent when the focus changes, so the one that still has
    // the focus is committed before anything else. Every path returns true, so the page never
    // refuses to be left.
    CommitFocusedTextCtrl(this);
    if (!model_)
        return true;
    model_->SetUseTables(m_chkUseTables->GetValue());
    model_->SetAutoAlias(m_chkAutoAlias->GetValue());
    // With nothing selected GetSelection gives -1, which is stored as 0, the first entry.
    model_->SetOutput(std::max(0, m_choiceTarget->GetSelection()));
    model_->SetAliasTrim(m_chkTrim->GetValue());
    model_->SetAliasBadChar(m_chkBadChars->GetValue());
    model_->SetAliasMacWin(m_chkMacWin->GetValue());
    model_->SetAliasASCII(m_chkAscii->GetValue());
    model_->analysis().wholePercent = m_chkRound->GetValue();
    // Any position but the first, including -1 for no selection, means Delta Eab.
    model_->analysis().useCIEDE2000 = m_choiceFormula->GetSelection() == 0;
    model_->spotContainer = m_chkHalftone->GetValue();
    return true;
}

void PnlSpotPrefs::ConnectMasterDataServer() {
    if (!model_)
        return;
    ShowBusyCursor(true);
    ClearLines();
    const std::string name = m_txtServer->GetValue().utf8_string();
    AddLine(0, wxString::FromUTF8(FormatWithText(AppText("IDS_STAT_CONNECT_MDS").c_str(),
                                                 name.c_str())));
    // The name and the use flag are stored before the attempt, because the connection call below
    // takes no arguments and has to work from the settings.
    model_->SetMasterDataServer(name.c_str());
    model_->SetMasterDataUse(true);
    // The server is used only while it answers.
    if (!EnsureMasterDataConnection())
        model_->SetMasterDataUse(false);
    // This waits until the use flag is final, so after a failure the box is cleared and the folder
    // entry is open again.
    ShowServerState();
    // If the attempt itself adds no lines, the one removed is the connecting line from above, and
    // only the outcome stays in the list.
    if (ReportList* list = model_->runContext() ? model_->runContext()->reportList : nullptr)
        list->RemoveLastMessages(1);
    const bool used = IsMasterDataUsed();
    AddLine(used ? 0 : 2,
            wxString::FromUTF8(FormatWithText(
                AppText(used ? "IDS_STAT_CONNECT_MDS_OK" : "IDS_STAT_CONNECT_MDS_FAILED").c_str(),
                name.c_str())));
    ShowBusyCursor(false);
}

void PnlSpotPrefs::OnCheck(wxCommandEvent& event) {
    // Only the server box acts at once; the other boxes are read by LeavePage.
    if (event.GetId() == 3551 && model_) {
        if (m_chkServer->GetValue()) {
            ConnectMasterDataServer();
        } else {
            model_->SetMasterDataUse(false);
            ClearLines();
            m_txtFolder->Enable(true);
            m_btnFolder->Enable(true);
        }
    }
    event.Skip();
}

void PnlSpotPrefs::OnButton(wxCommandEvent& event) {
    if (!model_) {
        event.Skip();
        return;
    }
    if (event.GetId() == 3553) {
        DialogWxFile chooser(DialogWxFile::Modality::HostModal, DialogWxFile::kNoFilter, model_);
        // Anything but OK leaves the stored folder unchanged. A chosen folder gets its trailing
        // separator here, so browsing and typing store the same form.
        if (chooser.ChooseFolder(GetParent() ? GetParent() : this, m_txtFolder,
                                 "IDS_SPOT_PREF_PATH", nullptr,
                                 wxDD_DEFAULT_STYLE | wxDD_DIR_MUST_EXIST) == wxID_OK)
            model_->SetColorPoolFolder(prefsWithSlash(chooser.GetFolder().utf8_string()).c_str());
    } else if (event.GetId() == 3554) {
        // The spot profile: the "SpotICC" setting, else the default process profile.
        std::string current;
        const char* stored = nullptr;
        // All three conditions are needed: the settings may be missing, a result other than 0
        // means no value, and building a std::string from a null pointer is undefined.
        if (ConfigFile* settings = GlobalSettings(); settings && settings->GetString("SpotICC", &stored) == 0 && stored)
            current = stored;
        if (current.empty())
            current = GetDefaultCMYKProfilePath() ? GetDefaultCMYKProfilePath() : "";
        std::string folder = current, file;
        // An existing file is split so that the dialog opens in its folder with the name filled
        // in: "/icc/spot.icc" gives "/icc" and "spot.icc". A path that is no existing file is
        // offered whole as the folder.
        if (wxFileName::FileExists(wxString::FromUTF8(current))) {
            const size_t cut = current.find_last_of('/');
            folder = cut == std::string::npos ? std::string() : current.substr(0, cut);
            file = cut == std::string::npos ? current : current.substr(cut + 1);
        }
        DialogWxFile chooser(DialogWxFile::Modality::HostModal, DialogWxFile::kIccProfiles, model_);
        wxString path;
        if (chooser.ShowFileDialog(this, wxString::FromUTF8(folder), wxString::FromUTF8(file),
                                   &path, "IDS_Pref_TargetTitle", nullptr,
                                   wxFD_OPEN | wxFD_FILE_MUST_EXIST) == wxID_OK) {
            model_->ConvertTableToProfileFile(path.utf8_string().c_str());
            RefreshProcessSetChoice();
        }
    }
    event.Skip();
}

void PnlSpotPrefs::OnChoice(wxCommandEvent& event) {
    // The target and formula choices also arrive here, but they wait for LeavePage.
    if (event.GetId() != 3555 || !model_)
        return;
    const int channels[3] = {4, 6, 7};
    const int at = m_choiceProcess->GetSelection();
    // Position 3 is the set already in force and -1 is no selection, so neither converts anything.
    if (at >= 0 && at < 3)
        model_->ConvertTableToProfile(channels[at]);
    // The selection is read back from the model, so it shows the set really in force, and the
    // fourth entry disappears once a standard set has replaced it.
    RefreshProcessSetChoice();
}

void PnlSpotPrefs::OnTextEvent(wxFocusEvent& event) {
    auto* entry = dynamic_cast<wxTextCtrl*>(event.GetEventObject());
    // The modified flag is set by typing, so merely passing through an entry changes nothing and,
    // for the server name, starts no connection.
    if (!model_ || !entry || !entry->IsModified()) {
        event.Skip();
        return;
    }
    MulticolorAnalysis& a = model_->analysis();
    if (entry == m_txtFolder) {
        const std::string path = prefsWithSlash(m_txtFolder->GetValue().utf8_string());
        // Both sides are compared with a trailing separator, so "/pool" typed over a stored
        // "/pool/" is no change. A folder that does not exist is refused and the stored one shown
        // again.
        if (path != prefsWithSlash(GetColorPoolFolder())) {
            if (wxFileName::DirExists(wxString::FromUTF8(path)))
                model_->SetColorPoolFolder(path.c_str());
            else
                m_txtFolder->ChangeValue(prefsShownFolder(GetColorPoolFolder()));
        }
    } else if (entry == m_dblWarning) {
        const double v = m_dblWarning->GetValue();
        // The warning limit has to stay below the error limit: with an error limit of 2.0, typing
        // 3.0 gives 1.9. The result is written back so that the entry shows what is stored.
        a.lowerLimit = v < a.upperLimit ? v : a.upperLimit - 0.1;
        m_dblWarning->SetValue(a.lowerLimit);
    } else if (entry == m_dblError) {
        const double v = m_dblError->GetValue();
        // The mirror case: with a warning limit of 2.0, typing 1.5 gives 2.1.
        a.upperLimit = v > a.lowerLimit ? v : a.lowerLimit + 0.1;
        m_dblError->SetValue(a.upperLimit);
    } else if (entry == m_pctZero) {
        a.lowCut = m_pctZero->GetValue() / 100;
        m_pctZero->SetValue(a.lowCut * 100);
    } else if (entry == m_pctOne) {
        a.highCut = m_pctOne->GetValue() / 100;
        m_pctOne->SetValue(a.highCut * 100);
    } else if (entry == m_txtServer) {
        // While the server is off, a typed name is not stored yet; ConnectMasterDataServer reads
        // it from the entry when the box is ticked.
        if (IsMasterDataUsed())
            ConnectMasterDataServer();
    }
    // The entry has been taken over (its value is read above, while the flag still says so).
    entry->SetModified(false);
    event.Skip();
}
