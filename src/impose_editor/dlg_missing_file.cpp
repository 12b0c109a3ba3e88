// The missing-file question: its texts and buttons.
#include "impose_editor/dlg_missing_file.h"

#include <wx/artprov.h>
#include <wx/filedlg.h>
#include <wx/sizer.h>

#include "infra/os_path.h"
#include "view/qvx_properties.h"

DlgMissingFile::DlgMissingFile(wxWindow* parent, const std::wstring& name)
    : RCDlgMissingFile(parent, wxID_ANY,
                       QVXProperties::Instance().GetString("IDS_DLG_MISSING_TITLE")) {
    QVXProperties& props = QVXProperties::Instance();
    icon->SetBitmap(wxArtProvider::GetBitmap(wxART_WARNING, wxART_MESSAGE_BOX));
    firstLabel->SetLabel(props.GetString("IDS_DLG_MISSING_FILE"));
    secondLabel->SetLabel(props.GetString("IDS_DLG_MISSING_LOCATE"));
    pathField->SetValue(name);
    retryButton->SetLabel(props.GetString("IDS_DLG_RETRY"));
    cancelButton->SetLabel(props.GetString("IDS_DLG_CANCEL"));
    browseButton->Bind(wxEVT_BUTTON, &DlgMissingFile::OnBrowse, this);
    retryButton->Bind(wxEVT_BUTTON, &DlgMissingFile::OnRetry, this);
    cancelButton->Bind(wxEVT_BUTTON, &DlgMissingFile::OnCancel, this);
    SetEscapeId(1006);
    GetSizer()->Fit(this);
}

std::wstring DlgMissingFile::GetFile() const {
    return entryField->GetValue().ToStdWstring();
}

std::wstring DlgMissingFile::GetFolder() const {
    return OSPath(GetFile()).getDirectory();
}

void DlgMissingFile::OnBrowse(wxCommandEvent&) {
    wxFileDialog dlg(this, QVXProperties::Instance().GetString("IDS_DLG_MISSING_LOCATE"),
                     wxString(GetFolder()), wxEmptyString, "*.*", wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (dlg.ShowModal() == wxID_OK)
        entryField->SetValue(dlg.GetPath());
}

void DlgMissingFile::OnRetry(wxCommandEvent&) {
    EndModal(1005);
}

void DlgMissingFile::OnCancel(wxCommandEvent&) {
    EndModal(1006);
}
