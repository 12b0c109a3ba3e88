// The missing-files list and its dialog.
#include "impose_editor/dlg_missing_files.h"

#include <wx/app.h>
#include <wx/artprov.h>
#include <wx/dirdlg.h>

#include "base/text_with_name.h"
#include "impose_editor/impo_alert.h"
#include "infra/dbg_client.h"
#include "infra/os_path.h"
#include "infra/uri_resolver_utils.h"
#include "view/qvx_properties.h"

namespace {

DlgMissingFiles::Prompt& mfPrompt() {
    static DlgMissingFiles::Prompt p;
    return p;
}

std::wstring mfText(const char* key) {
    return QVXProperties::Instance().GetString(key);
}

bool mfIsFile(const std::wstring& path) {
    return !path.empty() && OSPath(path).isFile();
}

std::wstring mfJoined(const std::wstring& folder, const std::wstring& name) {
    if (folder.empty() || name.empty())
        return {};
    const wchar_t last = folder.back();
    return last == L'/' || last == L'\\' ? folder + name : folder + L"/" + name;
}

} // namespace

DlgMissingFiles::DlgMissingFiles(wxWindow* parent, const std::vector<std::wstring>& names)
    : parent_(parent), names_(names), located_(names.size()) {
    DBG_TRACE_SCOPE("DlgMissingFiles::DlgMissingFiles");
}

std::wstring DlgMissingFiles::FileNameOf(const std::wstring& name) {
    std::wstring path = name;
    try {
        path = URIResolverUtils::unescape(name);
    } catch (...) {
        // An undecodable URI keeps its own text; its last part is still the best name.
    }
    const size_t slash = path.find_last_of(L"/\\");
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

bool DlgMissingFiles::Locate(size_t index, const std::wstring& file) {
    if (index >= names_.size() || !mfIsFile(file))
        return false;
    located_[index] = file;
    return true;
}

std::wstring DlgMissingFiles::GetResolved(size_t index) const {
    if (index >= names_.size())
        return {};
    if (mfIsFile(located_[index]))
        return located_[index];
    if (useFolder_) {
        const std::wstring inFolder = mfJoined(folder_, FileNameOf(names_[index]));
        if (mfIsFile(inFolder))
            return inFolder;
    }
    return {};
}

bool DlgMissingFiles::AllResolved() const {
    for (size_t i = 0; i < names_.size(); ++i)
        if (GetResolved(i).empty())
            return false;
    return true;
}

DlgMissingFiles::Prompt DlgMissingFiles::SetPrompt(Prompt p) {
    Prompt old = std::move(mfPrompt());
    mfPrompt() = std::move(p);
    return old;
}

bool DlgMissingFiles::Run() {
    DBG_TRACE_SCOPE("DlgMissingFiles::Run");
    if (names_.empty())
        return false;
    bool confirmed = false;
    if (mfPrompt()) {
        confirmed = mfPrompt()(*this);
    } else if (wxTheApp) {
        DlgMissingFilesWindow dlg(parent_, *this);
        confirmed = dlg.ShowModal() == wxID_OK;
    } else {
        DBG_TRACE(DBG::LEVEL_WARNING, "DlgMissingFiles::Run",
                  "no user interface: " << names_.size() << " file(s) stay missing");
    }
    return confirmed && AllResolved();
}

DlgMissingFilesWindow::DlgMissingFilesWindow(wxWindow* parent, DlgMissingFiles& files)
    : RCDlgMissingFiles(parent, wxID_ANY, mfText("IDS_DLG_MISSINGFILES_TITLE")), files_(files) {
    DBG_TRACE_SCOPE("DlgMissingFilesWindow::DlgMissingFilesWindow");
    m_icon->SetBitmap(wxArtProvider::GetBitmap(wxART_WARNING, wxART_MESSAGE_BOX));
    m_intro->SetLabel(mfText("IDS_DLG_MISSINGFILES_INTRO"));
    m_intro->Wrap(440);
    m_fileList->AppendColumn(mfText("IDS_DLG_MISSINGFILES_FILE"), wxLIST_FORMAT_LEFT, 160);
    m_fileList->AppendColumn(mfText("IDS_DLG_MISSINGFILES_WHERE"), wxLIST_FORMAT_LEFT, 290);
    m_locateButton->SetLabel(mfText("IDS_DLG_MISSINGFILES_LOCATE"));
    m_useFolder->SetLabel(mfText("IDS_DLG_MISSINGFILES_USEFOLDER"));
    m_useFolder->SetValue(files_.GetUseFolder());
    m_folderText->ChangeValue(files_.GetFolder());
    m_browseButton->SetLabel(mfText("IDS_DLG_BROWSEFOLDER"));
    m_buttonOK->SetLabel(mfText("IDS_DLG_OK"));
    m_buttonCancel->SetLabel(mfText("IDS_DLG_CANCEL"));
    m_locateButton->Bind(wxEVT_BUTTON, &DlgMissingFilesWindow::OnLocate, this);
    m_browseButton->Bind(wxEVT_BUTTON, &DlgMissingFilesWindow::OnBrowse, this);
    m_folderText->Bind(wxEVT_TEXT, &DlgMissingFilesWindow::OnFolderChanged, this);
    m_useFolder->Bind(wxEVT_CHECKBOX, &DlgMissingFilesWindow::OnFolderChanged, this);
    m_fileList->Bind(wxEVT_LIST_ITEM_SELECTED, &DlgMissingFilesWindow::OnSelection, this);
    m_fileList->Bind(wxEVT_LIST_ITEM_DESELECTED, &DlgMissingFilesWindow::OnSelection, this);
    m_fileList->Bind(wxEVT_LIST_ITEM_ACTIVATED, [this](wxListEvent&) { LocateSelected(); });
    Refresh();
    if (!files_.GetNames().empty())
        m_fileList->SetItemState(0, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                                 wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    m_locateButton->Enable(m_fileList->GetSelectedItemCount() > 0);
    GetSizer()->Fit(this);
}

void DlgMissingFilesWindow::Refresh() {
    const std::vector<std::wstring>& names = files_.GetNames();
    if (m_fileList->GetItemCount() != static_cast<int>(names.size())) {
        m_fileList->DeleteAllItems();
        for (size_t i = 0; i < names.size(); ++i)
            m_fileList->InsertItem(static_cast<long>(i), DlgMissingFiles::FileNameOf(names[i]));
    }
    for (size_t i = 0; i < names.size(); ++i) {
        const std::wstring where = files_.GetResolved(i);
        m_fileList->SetItem(static_cast<long>(i), 1,
                            where.empty() ? mfText("IDS_DLG_MISSINGFILES_NOTFOUND") : where);
    }
    m_buttonOK->Enable(files_.AllResolved());
}

void DlgMissingFilesWindow::LocateSelected() {
    const long row = m_fileList->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
    if (row < 0)
        return;
    const std::wstring name = DlgMissingFiles::FileNameOf(files_.GetNames()[size_t(row)]);
    const std::wstring title = TextWithName(mfText("IDS_DLG_MISSINGFILES_CHOOSE"), name);
    const std::wstring start = files_.GetResolved(size_t(row)).empty()
                                   ? files_.GetFolder()
                                   : OSPath(files_.GetResolved(size_t(row))).getDirectory();
    std::wstring chosen;
    if (ImpoAlert::ChooseFile(this, title, start, name + L"|" + name + L"|*.*|*.*", chosen) &&
        files_.Locate(size_t(row), chosen)) {
        // Files that go together usually lie together: the folder becomes the one to look in.
        if (files_.GetFolder().empty())
            m_folderText->ChangeValue(OSPath(chosen).getDirectory());
        files_.SetFolder(m_folderText->GetValue().ToStdWstring());
    }
    Refresh();
}

void DlgMissingFilesWindow::OnLocate(wxCommandEvent&) {
    LocateSelected();
}

void DlgMissingFilesWindow::OnBrowse(wxCommandEvent&) {
    wxDirDialog dlg(this, mfText("IDS_DLG_MISSINGFILES_USEFOLDER"), m_folderText->GetValue());
    if (dlg.ShowModal() != wxID_OK)
        return;
    m_folderText->ChangeValue(dlg.GetPath());
    m_useFolder->SetValue(true);
    wxCommandEvent changed;
    OnFolderChanged(changed);
}

void DlgMissingFilesWindow::OnFolderChanged(wxCommandEvent&) {
    files_.SetFolder(m_folderText->GetValue().ToStdWstring());
    files_.SetUseFolder(m_useFolder->GetValue());
    Refresh();
}

void DlgMissingFilesWindow::OnSelection(wxListEvent& event) {
    m_locateButton->Enable(m_fileList->GetSelectedItemCount() > 0);
    event.Skip();
}
