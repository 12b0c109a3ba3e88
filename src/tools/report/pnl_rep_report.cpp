// The report tool's report page.
#include "tools/report/pnl_rep_report.h"

#include <wx/bitmap.h>
#include <wx/bmpcbox.h>
#include <wx/bookctrl.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/tooltip.h>
#include <wx/toplevel.h>

#include <string>

#include "base/file_path.h"
#include "base/text_convert.h"
#include "base/text_with_name.h"
#include "settings/report_preferences.h"
#include "tools/report/dlg_report_para.h"
#include "tools/report/preflight_profile.h"
#include "tools/report/report_data.h"
#include "tools/report/report_default_button.h"
#include "toolui/acrobat_events.h"
#include "toolui/app_text_wx.h"
#include "toolui/dialog_wx_file.h"
#include "toolui/kv_page_range_validator.h"
#include "toolui/kvui_choice_utf8_ctrl.h"
#include "toolui/kvui_number_ctrl.h"
#include "toolui/kvui_text_path_ctrl.h"
#include "toolui/report_list.h"
#include "toolui/report_settings_choosers.h"
#include "toolui/settings_file.h"
#include "toolui/tool_environment.h"
#include "toolui/tool_run_context.h"
#include "view/qvx_dlg_util.h"

namespace {

// The descriptions of the profiles the installation ships, as they store them, and the keys of
// their texts: a profile shows its description in the user's language where the text table has
// it (a profile of the user's own shows what they wrote).
struct InstalledDescription {
    const char* stored;
    const char* key;
};
// Each first string has to equal the description stored in the shipped profile, character for
// character. If one side is reworded, the lookup finds nothing and the stored text appears
// untranslated, with no error.
const InstalledDescription kInstalledDescriptions[] = {
    {"Offset print: colours, fonts, images and boxes checked", "IDS_PFDESC_OFFSET"},
    {"CMYK and spot inks only", "IDS_PFDESC_CMYK"},
    {"PDF/X-1a:2003", "IDS_PFDESC_PDFX1A"},
    {"PDF/X-3:2003", "IDS_PFDESC_PDFX3"},
    {"PDF/X-4", "IDS_PFDESC_PDFX4"},
    {"Document checks only", "IDS_PFDESC_NOCONTENT"},
};

// The whole text is compared and the first match wins: "PDF/X-4" gives the text of
// IDS_PFDESC_PDFX4, while "PDF/X-4 draft" matches no entry and comes back unchanged, as does an
// empty description.
wxString shownDescription(const std::u16string& stored) {
    const wxString text(utf16ToWide(stored));
    for (const InstalledDescription& d : kInstalledDescriptions)
        if (text == wxString::FromUTF8(d.stored))
            return AppWxText(d.key);
    return text;
}

struct ReportLanguageEntry {
    const char* key;
    const char* bitmap;
};

// The position is the language number: the index is both the row in the box and the value
// StoreLanguage saves, so IDS_STAT_LG_ESP is row 2 and stored as 2. Reordering the entries would
// change the meaning of languages already saved, and an entry too few would leave null pointers at
// the end.
const ReportLanguageEntry kReportLanguages[PnlRepReport::kLanguageEntries] = {
    {"IDS_STAT_LG_ENU", "GB_XS.png"}, {"IDS_STAT_LG_DEU", "DE_XS.png"},
    {"IDS_STAT_LG_ESP", "SP_XS.png"}, {"IDS_STAT_LG_FRA", "FR_XS.png"},
    {"IDS_STAT_LG_ITA", "IT_XS.png"}, {"IDS_STAT_LG_JPN", "JP_XS.png"},
    {"IDS_STAT_LG_CHS", "CN_XS.png"}, {"IDS_STAT_LG_KOR", "KR_XS.png"},
    {"IDS_STAT_LG_POR", "PT_XS.png"}, {"IDS_STAT_LG_RUS", "RU_XS.png"},
    {"IDS_STAT_LG_THA", "TH_XS.png"}, {"IDS_STAT_LG_ROM", "RO_XS.png"},
};

// The row is the value kept in the model's openMode, so the order must not change.
const char* const kReportOpenKeys[4] = {"IDS_STAT_ALWAYS", "IDS_STAT_NEVER", "IDS_STAT_IF_WARN",
                                        "IDS_STAT_IF_ERR"};
// OnChoice passes the row number on to UpdatePageRangeControls as it is, so the order here is part
// of that call's contract.
const char* const kReportRangeKeys[5] = {"IDS_STAT_PAGE_CURR", "IDS_STAT_PAGE_ALL", "IDS_Page_Even",
                                         "IDS_Page_Odd", "IDS_STAT_LIST"};

} // namespace

// clang-format off
wxBEGIN_EVENT_TABLE(PnlRepReport, RCRepReport)
    EVT_BUTTON(wxID_ANY, PnlRepReport::OnButton)
    EVT_CHOICE(wxID_ANY, PnlRepReport::OnChoice)
wxEND_EVENT_TABLE()
    // clang-format on

    PnlRepReport::PnlRepReport(wxWindow* parent, ReportData* model, wxBookCtrlBase* notebook)
    : RCRepReport(parent), model_(model), notebook_(notebook) {
    // The layout gives the two headings their bold font and every other control the normal one.
    m_labelFolder->SetLabel(AppWxText("IDS_RepDir"));
    m_labelTemplate->SetLabel(AppWxText("IDS_RepTempl"));
    m_checkAttach->SetLabel(AppWxText("IDS_STAT_ATTACH_REP"));
    m_checkPreview->SetLabel(AppWxText("IDS_RepIcon"));
    m_checkShowPath->SetLabel(AppWxText("IDS_STAT_SHOW_PATH"));
    m_checkSummary->SetLabel(AppWxText("IDS_RepSummary"));
    m_labelOpen->SetLabel(AppWxText("IDS_RepOpen"));
    m_labelLanguage->SetLabel(AppWxText("IDS_STAT_LANG"));
    m_labelDescription->SetLabel(AppWxText("IDS_STAT_DESCRIPTION"));
    m_labelSettings->SetLabel(AppWxText("IDS_STAT_SETTINGS"));
    m_checkCorrections->SetLabel(AppWxText("IDS_RepCorrections"));
    m_buttonExport->SetLabel(AppWxText("IDS_STAT_EXPORT"));
    m_buttonExport->SetToolTip(AppWxText("IDS_REP_Export_Tip"));
    m_buttonDelete->SetLabel(AppWxText("IDS_BUTT_DELETE_PT"));
    m_buttonDelete->SetToolTip(AppWxText("IDS_REP_Remove_Tip"));
    m_buttonEdit->SetLabel(AppWxText("IDS_BUTT_EDIT_PT"));
    m_buttonEdit->SetToolTip(AppWxText("IDS_REP_Edit_Tip"));
    m_labelPageFrom->SetLabel(AppWxText("IDS_STAT_PAGE_FROM"));
    m_labelPageTo->SetLabel(AppWxText("IDS_STAT_PAGE_TO"));
    m_buttonReport->SetLabel(AppWxText("IDS_STAT_REPORT"));
    m_buttonReport->SetToolTip(AppWxText("IDS_REP_Apply_Tip") + " " +
                               AppWxText("IDS_STAT_MULTI_FILES_YES_TIP"));
    m_choiceOpen->Clear();
    for (const char* key : kReportOpenKeys)
        m_choiceOpen->Append(AppWxText(key));
    m_choicePages->Clear();
    for (const char* key : kReportRangeKeys)
        m_choicePages->Append(AppWxText(key));
    m_choicePages->SetSelection(wxNOT_FOUND);
    // The language box: twelve report languages with their flags, then the user interface's.
    m_comboLanguage->Clear();
    const std::string images =
        WithFolderSeparator(ToolEnvironment::Get()->PluginFolder()) + "FPImages21/";
    for (const ReportLanguageEntry& l : kReportLanguages) {
        wxBitmap flag;
        const wxString path = wxString::FromUTF8(images + l.bitmap);
        // A language whose flag file is missing still gets its row, only without a picture.
        // Skipping it would shift the later rows away from their language numbers.
        if (wxFileName::FileExists(path))
            flag.LoadFile(path, wxBITMAP_TYPE_PNG);
        m_comboLanguage->Append(AppWxText(l.key), flag);
    }
    // This becomes row 12, one past the last language number. It has no number of its own:
    // StoreLanguage turns it into kReportLanguageOfHost.
    m_comboLanguage->Append(AppWxText("IDS_STAT_LG_UI"));
    FitReportLanguageCombo(m_comboLanguage);
    // The layout made the run button the default: it is so only while the page is current.
    DropPageDefaultButton(m_buttonReport);

    KVUITextPathCtrl::SetFolder(m_textFolder, GetReportDirectory(), TextBuffer::Untouched);
    KVUITextPathCtrl::SetFolder(m_textTemplate, GetReportBackgroundPDF(), TextBuffer::Untouched);
    m_checkAttach->SetValue(model_->GetAttach());
    m_checkShowPath->SetValue(model_->GetShowFolder());
    m_checkPreview->SetValue(model_->thumbnail);
    m_checkSummary->SetValue(model_->HasAdditionalInfo());
    // An openMode outside 0 to 3 shows as row 1. The page leaves the model's value alone until the
    // user picks a row.
    m_choiceOpen->SetSelection(model_->openMode >= 0 && model_->openMode < 4 ? model_->openMode
                                                                             : 1);
    // The box starts ticked and has no counterpart in the model; Run reads it directly from the
    // control.
    m_checkCorrections->SetValue(true);
    Layout();
}

void PnlRepReport::FillSetChoice() {
    if (model_->DocumentHasProfile()) {
        // A report document: its own profile is the only choice.
        const std::u16string name = model_->profile() ? model_->profile()->name() : u"";
        m_choiceSettings->wxChoice::Clear();
        // Without a profile the name is empty and the entry ends in an empty pair of brackets.
        const wxString entry =
            AppWxText("IDS_STAT_FROM_REPORT") + " (" + wxString(utf16ToWide(name)) + ")";
        m_choiceSettings->Append(entry.ToStdWstring());
        m_choiceSettings->SetSelection(0);
        return;
    }
    // The rows have to agree with the model's set numbers, because OnChoice hands the selected row
    // to SelectSet and the delete button hands it to DeleteParameterSet.
    FillParameterSetChoice(m_choiceSettings, model_, {.suffix = ".hpp", .clearFirst = true});
    Layout();
}

// The list is rebuilt on every entry, so it follows whether the document bound at that moment
// brings its own profile. UpdateControls also enables the run button again, which LeavePage
// disabled.
bool PnlRepReport::EnterPage() {
    FillSetChoice();
    UpdateControls(ControlsUpdate::Full);
    MakePageDefaultButton(m_buttonReport);
    return true;
}

// Leaving is never refused. The button is disabled first, so that a click still arriving
// afterwards fails the test in OnButton and starts no run from a page that is no longer current.
bool PnlRepReport::LeavePage() {
    m_buttonReport->Disable();
    DropPageDefaultButton(m_buttonReport);
    StoreLanguage();
    ApplySettings();
    return true;
}

// The argument is ignored: every call refreshes the description, the enabling, the language and
// the page range from the model and the preferences.
void PnlRepReport::UpdateControls(ControlsUpdate) {
    if (const PreflightProfile* p = model_->profile())
        m_textDescription->ChangeValue(shownDescription(p->description()));
    UpdateEnabling();
    const int stored = GetStoredReportLanguage();
    const int last = kLanguageEntries;
    // Stored numbers 0 to 11 select their own row; every other value, such as 12, selects the last
    // row.
    m_comboLanguage->SetSelection(stored >= 0 && stored < last ? stored : last);
    UpdatePageRangeControls(m_valuePageFrom, m_valuePageTo, m_choicePages, model_, m_labelPageFrom,
                            m_labelPageTo, m_textPageList, -1);
}

// A bound document with its own profile disables run, export and delete. With no document, run and
// export are off but delete stays available, since it works on the stored sets. That at least one
// set remains is checked in OnButton, not here.
void PnlRepReport::UpdateEnabling() {
    const bool document = model_->documentView() != nullptr;
    const bool embedded = model_->DocumentHasProfile();
    m_buttonReport->Enable(document && !embedded);
    m_buttonExport->Enable(document && !embedded);
    m_buttonDelete->Enable(!document || !embedded);
    // Disabling the box does not clear its tick, which is why Run asks for both the enabled state
    // and the value.
    m_checkCorrections->Enable(model_->profile() && model_->profile()->hasFixups());
    m_buttonEdit->Enable(model_->profile() && model_->pageFormats());
}

void PnlRepReport::StoreLanguage() {
    // With 12 stored, the box shows row 12; if the user leaves it there, the test below returns
    // and 12 is kept. If the user picks row 3, the test fails and 3 is stored. No selection (-1)
    // stores kReportLanguageOfHost.
    const int selected = m_comboLanguage->GetSelection();
    const int stored = GetStoredReportLanguage();
    // A stored language the box does not offer shows as the last entry; left there, it stays.
    if (selected >= kLanguageEntries && stored >= kLanguageEntries &&
        stored != kReportLanguageOfHost)
        return;
    SetReportLanguage(selected >= 0 && selected < kLanguageEntries ? selected
                                                                   : kReportLanguageOfHost);
}

// The open mode is missing here because OnChoice writes it to the model at once, and the
// corrections box because it counts only for the run being started.
void PnlRepReport::ApplySettings() {
    model_->SetAttach(m_checkAttach->GetValue());
    model_->SetShowFolder(m_checkShowPath->GetValue());
    model_->thumbnail = m_checkPreview->GetValue();
    model_->SetAdditionalInfo(m_checkSummary->GetValue());
    SetReportDirectory(m_textFolder->GetValue().utf8_string().c_str());
    const std::string templ = m_textTemplate->GetValue().utf8_string();
    // An empty field leaves the stored template in place, whereas the folder above is stored even
    // when empty.
    if (!templ.empty())
        SetReportBackgroundPDF(templ.c_str());
}

// The event table binds this handler to wxID_ANY, so it sees every button event that reaches the
// panel. Skipping unknown ids lets other handlers have them.
void PnlRepReport::OnButton(wxCommandEvent& event) {
    switch (event.GetId()) {
    case 2100: {
        DialogWxFile chooser(DialogWxFile::Modality::HostModal, DialogWxFile::kNoFilter, model_);
        chooser.ChooseFolder(this, m_textFolder, "IDS_RepDirSelect", nullptr, 0);
        break;
    }
    case 2101: {
        // The dialog opens where the current template lies: "/jobs/base.pdf" gives the folder
        // "/jobs" and the name "base.pdf", a bare "base.pdf" gives "/". The choice changes only
        // the field; the preference follows in ApplySettings.
        const wxFileName current(m_textTemplate->GetValue());
        DialogWxFile chooser(DialogWxFile::Modality::HostModal, DialogWxFile::kPdfFiles, model_);
        wxString chosen;
        if (chooser.ShowFileDialog(this,
                                   current.GetPath().empty() ? wxString("/") : current.GetPath(),
                                   current.GetFullName(), &chosen, "IDS_RepTemplSelect", nullptr,
                                   wxFD_OPEN) == wxID_OK)
            m_textTemplate->ChangeValue(chosen);
        break;
    }
    case 2105:
        ExportProfile();
        break;
    case 2107:
        EditProfile();
        break;
    case 2106:
        // The last remaining set cannot be deleted. The tests come first because
        // DeleteParameterSet does the deletion itself, and the page is refreshed only when it
        // reports success.
        if (m_choiceSettings->GetSelection() >= 0 && m_choiceSettings->GetCount() > 1 &&
            DeleteParameterSet(m_choiceSettings, model_, m_choiceSettings->GetSelection(), 0))
            UpdateControls(ControlsUpdate::Full);
        break;
    case 2108:
        if (m_buttonReport->IsThisEnabled() && m_buttonReport->IsEnabled()) {
            // Enter can press the default button while a text field keeps the focus, so
            // OnTextEvent may not have run for it yet. The entry has to be taken over before Run
            // reads the model.
            CommitFocusedTextCtrl(this);
            // The switch is static and acts on the tool tips of the whole application, hence the
            // pair around the run.
            wxToolTip::Enable(false);
            Run();
            wxToolTip::Enable(true);
        }
        break;
    default:
        event.Skip();
    }
}

void PnlRepReport::OnChoice(wxCommandEvent& event) {
    if (event.GetEventObject() == m_choiceSettings) {
        const int n = m_choiceSettings->GetSelection();
        // The single row of a document with its own profile is not a set number, so it must not
        // reach SelectSet.
        if (n >= 0 && !model_->DocumentHasProfile()) {
            model_->SelectSet(n);
            UpdateControls(ControlsUpdate::Full);
        }
    } else if (event.GetEventObject() == m_choiceOpen) {
        // No selection (-1) is stored as 0.
        model_->openMode = std::max(m_choiceOpen->GetSelection(), 0);
    } else if (event.GetEventObject() == m_choicePages) {
        UpdatePageRangeControls(m_valuePageFrom, m_valuePageTo, m_choicePages, model_,
                                m_labelPageFrom, m_labelPageTo, m_textPageList,
                                m_choicePages->GetSelection());
    } else {
        event.Skip();
    }
}

// Takes over an entry when its field loses the focus, and only if the user changed it. Clearing
// the modified flag at the end keeps a later focus change without typing from storing the same
// entry again.
void PnlRepReport::OnTextEvent(wxFocusEvent& event) {
    auto* entry = dynamic_cast<wxTextCtrl*>(event.GetEventObject());
    if (entry && entry->IsModified()) {
        const int count = model_->GetNumPages();
        const PageRange& range = model_->pageRange();
        if (entry == m_valuePageFrom || entry == m_valuePageTo) {
            // The fields count pages from 1, the model from 0.
            const int p = static_cast<KVUIIntCtrl*>(entry)->GetValue() - 1;
            int first = range.first(), last = range.last();
            // A start beyond the end moves the end to the last page: with 10 pages and the range 1
            // to 4, entering 7 gives first 6 and last 3, so last becomes 9 and the fields show 7
            // to 10.
            if (entry == m_valuePageFrom) {
                first = p;
                if (last < p)
                    last = count - 1;
            } else {
                // The mirror case: with the range 5 to 8, entering 2 as the end gives last 1,
                // which lies before first 4, so first becomes 0 and the fields show 1 to 2.
                last = p;
                if (p < first)
                    first = 0;
            }
            model_->SetPageInterval(first, last);
            // Both fields are refilled from the model rather than from the local values, so they
            // show the interval it actually holds.
            m_valuePageFrom->SetValue(model_->pageRange().first() + 1);
            m_valuePageTo->SetValue(model_->pageRange().last() + 1);
            // Tab out of the first field goes on to the second, Shift+Tab out of the second goes
            // back to the first; the text there is selected so that typing replaces it.
            const bool shift = IsShiftKeyDown();
            if (entry == m_valuePageFrom && !shift)
                m_valuePageTo->SelectAll();
            else if (entry == m_valuePageTo && shift)
                m_valuePageFrom->SelectAll();
        } else if (entry == m_textPageList && entry->GetValidator()) {
            // A list that fails validation is not transferred. The field is then rewritten from
            // the validator's value in either case, which replaces a rejected entry with the last
            // accepted one.
            if (entry->GetValidator()->Validate(this))
                entry->GetValidator()->TransferFromWindow();
            entry->GetValidator()->TransferToWindow();
        }
        entry->SetModified(false);
    }
    // wxWidgets needs focus events skipped, or the native control misses its own focus handling.
    event.Skip();
}

// Settings are stored before anything else, so they are kept even when the file dialog is
// cancelled.
void PnlRepReport::Run() {
    StoreLanguage();
    ApplySettings();
    const ReportData::FixUps fix = m_checkCorrections->IsEnabled() && m_checkCorrections->GetValue()
                                       ? ReportData::FixUps::Allowed
                                       : ReportData::FixUps::Off;
    FileRange keepRange = FileRange::AllPages;
    std::vector<std::string> files;
    if (GetModifierKeys() & 1) {
        const wxString title = AppWxText("IDS_STAT_REPORT");
        if (!ChooseInputFiles(this, model_, files, nullptr, &keepRange, &title,
                              model_->GetDocumentFilePath(), 4))
            return;
    }
    // Chosen files take precedence over the bound document. Without any, the bound document is run
    // over FileRange::AllPages.
    if (!files.empty()) {
        model_->RunFiles(files, fix, keepRange);
        if (notebook_)
            notebook_->SetSelection(kHistoryPage);
    } else if (model_->documentView() &&
               model_->Run(fix, nullptr, nullptr, nullptr, FileRange::AllPages) &&
               model_->reportOpened) {
        // The report's window comes to the front; the palette stays where it is (minimised, a
        // palette that no task bar shows could only come back through the menu).
    } else if (notebook_) {
        // Reached when no document is bound, the run failed, or it succeeded without opening its
        // report.
        notebook_->SetSelection(kHistoryPage);
    }
}

int PnlRepReport::EditProfile() {
    ShowBusyCursor(true);
    DlgReportPara dialog(this, model_);
    dialog.EnterPage();
    ShowBusyCursor(false);
    // The value returned here has to go back to AcrobatEndModal once the dialog closes, whatever
    // its result.
    AVWindow host = AcrobatBeginModal(GetWindowHandle(&dialog));
    const int result = dialog.ShowModal();
    AcrobatEndModal(host);
    // This runs for every result and before the cancel branch, so anything the editor still writes
    // on leaving is discarded with the rest when the set is read again.
    dialog.LeavePage();
    if (result == DlgReportPara::kCancelled) {
        // The editor changed the profile in place: reading the set again discards that.
        model_->SelectSet(model_->currentSet());
    } else if (result == DlgReportPara::kSavedAs) {
        // Only saving under another name adds an entry, so only then is the list of sets rebuilt.
        FillSetChoice();
    }
    // Needed after a plain save too: the description may have changed, and whether the profile has
    // fix-ups decides if the corrections box is enabled.
    UpdateControls(ControlsUpdate::Full);
    return result;
}

// A missing or unset exchange folder does not stop the export. It leaves a message in the report
// list, if there is a run context to supply one, and the file dialog opens all the same.
void PnlRepReport::ExportProfile() {
    std::string folder = GetProfileExchangeFolder();
    ToolRunContext* context = model_->runContext();
    ReportList* list = context ? context->reportList : nullptr;
    if (folder.empty()) {
        if (list)
            list->AddNarrowText(kReportError, "IDS_RepNoServer", ReportRepeat::Add);
        folder = " ";
    } else if (ToolEnvironment::Access(folder.c_str(), 0) != 0) {
        if (list)
            list->AddMessage(kReportError, "IDS_RepNoDir", folder.c_str());
        folder = " ";
    }
    DialogWxFile chooser(DialogWxFile::Modality::HostModal, DialogWxFile::kPreflightFiles, model_);
    wxString chosen;
    if (chooser.ShowFileDialog(
            this, wxString::FromUTF8(folder), wxString::FromUTF8(model_->GetCurrentSetName()),
            &chosen, "IDS_STAT_SAVE_AS", nullptr, wxFD_SAVE | wxFD_OVERWRITE_PROMPT) != wxID_OK)
        return;
    const wxFileName target(chosen);
    ShowBusyCursor(true);
    // The export takes folder and name apart, the folder with its closing slash: "/out/set1" is
    // passed as "/out/" and "set1". The temporary strings live until the call returns.
    const bool ok = model_->ExportProfileXML((target.GetPath() + "/").utf8_string().c_str(),
                                             target.GetFullName().utf8_string().c_str());
    ShowBusyCursor(false);
    if (!ok)
        ShowMessageDlg(
            this,
            TextWithName(AppWxText("IDS_FILE_WRITE_ERR").ToStdWstring(), chosen.ToStdWstring()),
            wxOK | wxICON_ERROR);
}
