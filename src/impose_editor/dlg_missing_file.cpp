// The missing-file question: its texts and buttons.
#include "impose_editor/dlg_missing_file.h"

#include <algorithm>

#include <wx/artprov.h>
#include <wx/control.h>
#include <wx/dcclient.h>
#include <wx/display.h>
#include <wx/sizer.h>

#include "impose_editor/impo_alert.h"
#include "infra/os_path.h"
#include "view/qvx_properties.h"

DlgMissingFile::DlgMissingFile(wxWindow* parent, const std::wstring& name)
    : RCDlgMissingFile(parent, wxID_ANY,
                       QVXProperties::Instance().GetString("IDS_DLG_MISSING_TITLE")) {
    QVXProperties& props = QVXProperties::Instance();
    m_icon->SetBitmap(wxArtProvider::GetBitmap(wxART_WARNING, wxART_MESSAGE_BOX));
    m_firstLabel->SetLabel(props.GetString("IDS_DLG_MISSING_FILE"));
    m_secondLabel->SetLabel(props.GetString("IDS_DLG_MISSING_LOCATE"));
    // The missing path is shown whole, as far as three quarters of the screen allow; a longer
    // one is cut in its middle, keeping the folder it began in and the file's name, and shows
    // whole in the field's tool tip.
    const int screen = wxDisplay::GetFromWindow(parent ? parent : this);
    const wxRect area = wxDisplay(screen == wxNOT_FOUND ? 0u : unsigned(screen)).GetClientArea();
    const int room = area.width * 3 / 4;
    auto needed = [this](const wxString& text) {
        return m_pathField->GetSizeFromTextSize(m_pathField->GetTextExtent(text).x).x +
               m_pathField->GetCharWidth();
    };
    wxString shown = name;
    if (const int over = needed(shown) - room; over > 0) {
        wxClientDC dc(m_pathField);
        dc.SetFont(m_pathField->GetFont());
        shown = wxControl::Ellipsize(shown, dc, wxELLIPSIZE_MIDDLE,
                                     m_pathField->GetTextExtent(shown).x - over);
        m_pathField->SetToolTip(name);
    }
    m_pathField->SetValue(shown);
    m_pathField->SetMinSize(wxSize(std::min(needed(shown), room), -1));
    m_retryButton->SetLabel(props.GetString("IDS_DLG_RETRY"));
    m_cancelButton->SetLabel(props.GetString("IDS_DLG_CANCEL"));
    m_browseButton->Bind(wxEVT_BUTTON, &DlgMissingFile::OnBrowse, this);
    m_retryButton->Bind(wxEVT_BUTTON, &DlgMissingFile::OnRetry, this);
    m_cancelButton->Bind(wxEVT_BUTTON, &DlgMissingFile::OnCancel, this);
    SetEscapeId(1006);
    GetSizer()->Fit(this);
}

std::wstring DlgMissingFile::GetFile() const {
    return m_entryField->GetValue().ToStdWstring();
}

std::wstring DlgMissingFile::GetFolder() const {
    return OSPath(GetFile()).getDirectory();
}

void DlgMissingFile::OnBrowse(wxCommandEvent&) {
    // Through the editor's file chooser, which scripted runs answer.
    std::wstring path;
    if (ImpoAlert::ChooseFile(this,
                              QVXProperties::Instance().GetString("IDS_DLG_MISSING_LOCATE"),
                              GetFolder(), L"*.*", path))
        m_entryField->SetValue(path);
}

void DlgMissingFile::OnRetry(wxCommandEvent&) {
    EndModal(1005);
}

void DlgMissingFile::OnCancel(wxCommandEvent&) {
    EndModal(1006);
}
