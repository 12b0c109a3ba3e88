// The colour management tool's ICC profiles page.
#include "tools/colour_management/pnl_cmm_icc.h"

#include <wx/filedlg.h>
#include <wx/listctrl.h>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include "base/any_info.h"
#include "base/file_path.h"
#include "color/cmm_para.h"
#include "infra/dbg_loggers.h"
#include "pdf/doc/pdf_tool.h"
#include "tools/colour_management/cmm_data.h"
#include "toolui/app_text_labels.h"
#include "toolui/app_text_wx.h"
#include "toolui/dialog_wx_file.h"
#include "toolui/settings_file.h"
#include "toolui/tool_environment.h"
#include "toolui/tool_run_context.h"
#include "view/qvx_dlg_util.h"

namespace {

// The size test must come first: for a text shorter than the ending the subtraction would wrap
// round and compare would throw. Case counts, so ".ICC" does not match ".icc".
bool iccEndsWith(const std::string& text, const char* end) {
    const std::string e = end;
    return text.size() >= e.size() && text.compare(text.size() - e.size(), e.size(), e) == 0;
}

} // namespace

PnlCmmICC::PnlCmmICC(wxWindow* parent, CmmData* model, ToolRunContext* context)
    : RCCmmICCProfile(parent), DialogCommon(context), model_(model) {
    CreateControls();
    Layout();
}

PnlCmmICC::~PnlCmmICC() = default;

DialogData* PnlCmmICC::GetDialogData() {
    return model_;
}

void PnlCmmICC::CreateControls() {
    const wxFont normal = GetDialogFont(DialogWeight::Normal);
    m_lblIntent->SetLabel(AppWxText("IDS_CMM_OutIntents"));
    m_lblIntent->SetFont(GetDialogFont(DialogWeight::Bold));
    m_lblProfiles->SetLabel(AppWxText("IDS_STAT_USED_EMB_PROF"));
    m_lblProfiles->SetFont(GetDialogFont(DialogWeight::Bold));
    m_lblIntentValue->SetLabel(AppWxText("IDS_CMM_OutIntentsNotAvail"));
    SetAppWxLabels({{m_btnIntentDelete, "IDS_BUTT_DELETE_PT", "IDS_CMM_PDFX_DELETE_TIP"},
                    {m_btnIntentEdit, "IDS_BUTT_EDIT_PT", "IDS_CMM_PDFX_EDIT_TIP"},
                    {m_btnIntentSave, "IDS_BUTT_SAVE_PT", "IDS_CMM_PDFX_SAVE_TIP"},
                    {m_btnProfileDelete, "IDS_BUTT_DELETE_PT", "IDS_CMM_PROFILE_DELETE_TIP"},
                    {m_btnProfileEdit, "IDS_BUTT_EDIT_PT", "IDS_CMM_PROFILE_EDIT_TIP"},
                    {m_btnProfileSave, "IDS_BUTT_SAVE_PT", "IDS_CMM_PROFILE_SAVE_TIP"}},
                   normal);
    m_lblIntentValue->SetFont(normal);
    m_listProfiles->SetFont(normal);
    // FillProfileList relies on this order: the kind of colour space goes into column 0, the
    // description into column 1.
    m_listProfiles->InsertColumn(0, AppWxText("IDS_CMM_ColorSpaces"), wxLIST_FORMAT_LEFT);
    m_listProfiles->InsertColumn(1, AppWxText("IDS_STAT_DESCRIPTION"), wxLIST_FORMAT_LEFT);
    m_listProfiles->Bind(wxEVT_LIST_COL_END_DRAG, [this](wxListEvent& event) {
        m_listProfiles->Refresh();
        event.Skip();
    });
}

bool PnlCmmICC::EnterPage() {
    if (model_ && model_->runContext()) {
        // Old messages go first, then the page is filled, and the column widths are set last.
        // Without a run context the page keeps what it shows and still lets itself be entered.
        model_->runContext()->ClearMessageList();
        Refresh(true);
        UpdatePage(kNoWidthChange, kIsCurrentPage);
    }
    return true;
}

void PnlCmmICC::UpdatePage(int hint, bool) {
    // Both columns get half of the list's width after adding the hint: 400 with a hint of 20 gives
    // 210 each. Before the list has a size the result can be zero or less, and the widths are then
    // left alone.
    const int width = (GetListClientWidth(m_listProfiles, 0) + hint) / 2;
    if (width <= 0)
        return;
    m_listProfiles->SetColumnWidth(0, width);
    m_listProfiles->SetColumnWidth(1, width);
}

void PnlCmmICC::Refresh(bool) {
    UpdateButtons();
    ShowOutputIntent();
    FillProfileList();
}

bool PnlCmmICC::OutputIntentDescription(std::string& description, bool* hasProfile) const {
    // Both results are reset before the first exit, so a caller never reads leftovers after false.
    description.clear();
    if (hasProfile)
        *hasProfile = false;
    PDFTool* tool = model_ ? model_->GetPDFTool() : nullptr;
    if (!tool)
        return false;
    bool profile = false;
    std::string identifier, condition, info, text;
    if (!tool->getOutputIntentInfo(&profile, &identifier, &condition, &info, &text))
        return false;
    // The first text that is not empty wins, in the order description, info, identifier. With an
    // empty description and the info "Coated" the page shows "Coated". True only means that an
    // intent exists; the text can still be empty.
    description = !text.empty() ? text : !info.empty() ? info : identifier;
    if (hasProfile)
        *hasProfile = profile;
    return true;
}

void PnlCmmICC::UpdateButtons() {
    const bool canRun = model_ && model_->documentView() && model_->CanRun();
    std::string description;
    bool hasProfile = false;
    const bool intent = OutputIntentDescription(description, &hasProfile);
    // Deleting and saving need an intent that has a profile. Editing sets a new one, so it needs
    // no existing intent, only a tool and the permission to modify the document.
    m_btnIntentDelete->Enable(intent && hasProfile && canRun);
    m_btnIntentSave->Enable(intent && hasProfile && canRun);
    PDFTool* tool = model_ ? model_->GetPDFTool() : nullptr;
    m_btnIntentEdit->Enable(canRun && tool && tool->checkPermissions({.modify = true}));
    UpdateProfileButtons();
}

void PnlCmmICC::UpdateProfileButtons() {
    const bool canRun = model_ && model_->documentView() && model_->CanRun();
    const int selected = m_listProfiles->GetSelectedItemCount();
    // Saving writes a single file and so needs exactly one row; deleting and replacing work on
    // several.
    m_btnProfileSave->Enable(canRun && selected == 1);
    m_btnProfileDelete->Enable(canRun && selected >= 1);
    m_btnProfileEdit->Enable(canRun && selected >= 1);
}

void PnlCmmICC::ShowOutputIntent() {
    std::string description;
    if (OutputIntentDescription(description, nullptr)) {
        m_lblIntentValue->SetLabel(wxString::FromUTF8(description));
        m_lblIntentValue->SetToolTip(wxString::FromUTF8(description));
    } else {
        m_lblIntentValue->SetLabel(AppWxText("IDS_CMM_OutIntentsNotAvail"));
        m_lblIntentValue->SetToolTip(wxEmptyString);
    }
}

void PnlCmmICC::FillProfileList() {
    m_listProfiles->DeleteAllItems();
    if (!model_)
        return;
    long row = 0;
    // Rows are added in the order of the model's profiles, and MarkSelectedEntries and OnButton
    // use the row number as index into them. Sorting or filtering the list alone would make them
    // act on the wrong profile.
    for (const CmmData::ProfileEntry& entry : model_->profiles()) {
        const long at = m_listProfiles->InsertItem(row++, wxString::FromUTF8(entry.kindText));
        m_listProfiles->SetItem(at, 1, wxString::FromUTF8(entry.description));
    }
}

void PnlCmmICC::MarkSelectedEntries() {
    // The model's operations work on these marks, not on the list's selection, so the marks are
    // rebuilt from it: all cleared, then one set for each selected row. Needs a model.
    auto& entries = model_->profiles();
    for (CmmData::ProfileEntry& e : entries)
        e.selected = false;
    // Starting at -1 includes row 0, and -1 as the result ends the walk. A row beyond the entries
    // is skipped.
    for (long row = m_listProfiles->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
         row != -1; row = m_listProfiles->GetNextItem(row, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
        if (row < static_cast<long>(entries.size()))
            entries[static_cast<size_t>(row)].selected = true;
}

void PnlCmmICC::ShowDocumentMessages() {
    ToolRunContext* context = model_ ? model_->runContext() : nullptr;
    if (!context)
        return;
    // The list is emptied even when the document has no messages, so that those of an earlier
    // action do not stay on show.
    context->ClearMessageList();
    if (context->info()->count() > 0)
        context->ShowMessages(-1);
}

void PnlCmmICC::DeleteOutputIntent() {
    if (PDFTool* tool = model_ ? model_->GetPDFTool() : nullptr)
        tool->removeOutputIntents();
    // Text and buttons are read back from the document, so they are right whether or not an intent
    // was removed.
    ShowOutputIntent();
    UpdateButtons();
}

bool PnlCmmICC::SetOutputIntentFrom(const std::string& path) {
    PDFTool* tool = model_ ? model_->GetPDFTool() : nullptr;
    if (!tool || path.empty())
        return false;
    // First the profile is set as the document's output intent, replacing the present one. If that
    // fails without a recorded error, the fallback stores it privately and its result is returned;
    // a recorded error rules the fallback out. The messages are shown in either case.
    bool ok = tool->setOutputIntent(path.c_str(), nullptr, PDFTool::ExistingIntent::Replaced);
    if (ok) {
        ShowOutputIntent();
        UpdateButtons();
    } else if (model_->runContext() && !model_->runContext()->info()->hasErrors()) {
        // A profile that cannot be a PDF/X output intent is kept with the tool's own data.
        ok = tool->storePrivateOutputIntent(path.c_str());
    }
    ShowDocumentMessages();
    return ok;
}

bool PnlCmmICC::SaveOutputIntentTo(std::string path) {
    PDFTool* tool = model_ ? model_->GetPDFTool() : nullptr;
    std::string description;
    if (!tool || path.empty() || !OutputIntentDescription(description, nullptr))
        return false;
    // "press" becomes "press.icc", while "press.icm" stays. The path is a copy, so the caller's
    // text does not change.
    if (!iccEndsWith(path, ".icc") && !iccEndsWith(path, ".icm"))
        path += ".icc";
    const bool ok = tool->writeOutputIntentProfile(FilePath(path.c_str()));
    ShowDocumentMessages();
    return ok;
}

bool PnlCmmICC::DeleteProfiles() {
    if (!model_ || m_listProfiles->GetSelectedItemCount() < 1)
        return false;
    MarkSelectedEntries();
    // Switched off again before the result is looked at, so the early return below cannot leave
    // the busy cursor on.
    ShowBusyCursor(true);
    const bool ok = model_->RemoveSelectedProfiles();
    ShowBusyCursor(false);
    if (!ok) {
        // After a failure the rows stay and only the selection goes. After a success the list is
        // refilled and its first row selected, so the buttons have to be set anew.
        DeselectListItems(m_listProfiles, -1);
        return false;
    }
    FillProfileList();
    if (m_listProfiles->GetItemCount() > 0)
        m_listProfiles->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    UpdateProfileButtons();
    return true;
}

bool PnlCmmICC::ReplaceProfilesWith(const std::string& path) {
    if (!model_ || path.empty())
        return false;
    // Marks the selection itself, so it can be called without going through OnButton. If the
    // replacement fails, the list stays as it is.
    MarkSelectedEntries();
    const bool ok = model_->ReplaceSelectedProfiles(path.c_str());
    if (ok) {
        FillProfileList();
        UpdateProfileButtons();
    }
    return ok;
}

bool PnlCmmICC::SaveProfileTo(int entry, std::string path) {
    if (!model_)
        return false;
    auto& entries = model_->profiles();
    if (entry < 0 || entry >= static_cast<int>(entries.size()) || path.empty())
        return false;
    // A name keeps an extension of two or three characters; any other gets ".icc".
    const size_t dot = path.find_last_of('.');
    const size_t slash = path.find_last_of('/');
    // The number of characters after the last dot: 3 for "a.icc", 4 for "a.tiff", which becomes
    // "a.tiff.icc". A dot in a folder name must not count: "/v.1/a" also gives 3, but its dot lies
    // before the last slash, so ".icc" is added.
    const size_t tail = dot == std::string::npos ? 0 : path.size() - dot - 1;
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash) ||
        (tail != 2 && tail != 3))
        path += ".icc";
    // The entry comes by index and need not be the selected row. All marks are cleared first so
    // that the export finds this one alone.
    for (CmmData::ProfileEntry& e : entries)
        e.selected = false;
    entries[static_cast<size_t>(entry)].selected = true;
    const bool ok = model_->ExportSelectedProfile(path.c_str());
    // Taken back after a failure too, so no mark is left for a later operation.
    entries[static_cast<size_t>(entry)].selected = false;
    return ok;
}

std::string PnlCmmICC::ProposedFileName(const std::string& description) {
    std::string name;
    // Drops control characters, separators and colons: "Coated: 39/L" gives "Coated 39L". The
    // unsigned type matters, since the bytes of UTF-8 letters above 0x7F could be negative as
    // plain char and would be dropped.
    for (unsigned char c : description)
        if (c >= 0x20 && c != 0x7F && c != '/' && c != '\\' && c != ':')
            name += static_cast<char>(c);
    return name.empty() ? AppText("IDS_CMBO_UNKNOWN") : name;
}

// An empty result means that the user cancelled; the callers test for it before they do anything.
std::string PnlCmmICC::ChooseProfile(const char* titleKey, const std::string& folder,
                                     const std::string& name, FileDialog dialog) {
    const bool save = dialog == FileDialog::Save;
    DialogWxFile chooser(DialogWxFile::Modality::HostModal, DialogWxFile::kIccProfiles, model_);
    wxString chosen;
    // Saving asks before it overwrites a file; opening accepts existing files only.
    const long style =
        save ? (wxFD_SAVE | wxFD_OVERWRITE_PROMPT) : (wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (chooser.ShowFileDialog(this, wxString::FromUTF8(folder), wxString::FromUTF8(name), &chosen,
                               titleKey, nullptr, style) != wxID_OK)
        return std::string();
    return chosen.utf8_string();
}

void PnlCmmICC::OnButton(wxCommandEvent& event) {
    // Each branch asks for what it needs and then hands over to a method that opens no file dialog
    // itself, so those methods also work with a path from elsewhere.
    const wxObject* source = event.GetEventObject();
    const std::string profiles = GetICCProfileFolder();
    if (source == m_btnIntentDelete) {
        DeleteOutputIntent();
    } else if (source == m_btnIntentEdit) {
        std::string folder, name;
        // The dialog starts at the output profile of the current set: "/icc/press.icc" is split
        // into "/icc" and "press.icc". Without a set or such a profile both stay empty.
        if (const CmmPara* set = model_ ? model_->paraSet() : nullptr)
            if (const char* output = set->profilePathOf(CmmPara::kOutput)) {
                const std::string full = output;
                const size_t cut = full.find_last_of('/');
                folder = cut == std::string::npos ? full : full.substr(0, cut);
                name = cut == std::string::npos ? full : full.substr(cut + 1);
            }
        const std::string path =
            ChooseProfile("IDS_CMM_GetFileTitle", folder, name, FileDialog::Open);
        if (!path.empty())
            SetOutputIntentFrom(path);
    } else if (source == m_btnIntentSave) {
        std::string description;
        // Asked before the dialog opens, so nobody picks a name when there is no intent to save.
        if (OutputIntentDescription(description, nullptr)) {
            const std::string path = ChooseProfile("IDS_STAT_SAVE_AS", profiles,
                                                   ProposedFileName(description), FileDialog::Save);
            if (!path.empty())
                SaveOutputIntentTo(path);
        }
    } else if (source == m_btnProfileDelete) {
        DeleteProfiles();
    } else if (source == m_btnProfileEdit) {
        MarkSelectedEntries();
        const std::string path =
            ChooseProfile("IDS_CMM_UsesICCBased", profiles, "", FileDialog::Open);
        if (!path.empty())
            ReplaceProfilesWith(path);
    } else if (source == m_btnProfileSave) {
        // Takes the first selected row; the button is enabled only while exactly one is selected.
        // The row is checked against the model's entries before it is used as an index.
        const long row = m_listProfiles->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
        if (row >= 0 && model_ && row < static_cast<long>(model_->profiles().size())) {
            const std::string name =
                ProposedFileName(model_->profiles()[static_cast<size_t>(row)].description) + ".icc";
            const std::string path =
                ChooseProfile("IDS_STAT_SAVE_AS", profiles, name, FileDialog::Save);
            if (path.empty())
                DeselectListItems(m_listProfiles, -1);
            else
                SaveProfileTo(static_cast<int>(row), path);
        }
    }
    event.Skip();
}

void PnlCmmICC::OnListSelection(wxListEvent& event) {
    // Only the profile buttons depend on the selection; those of the output intent need no update
    // here.
    UpdateProfileButtons();
    event.Skip();
}
