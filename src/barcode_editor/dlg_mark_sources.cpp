// The mark page's data sources: the two CSV files with their use-field boxes, encodings and
// usage, and the picture folder of the mark set.
#include "barcode_editor/dlg_mark.h"

#include <algorithm>

#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/utils.h>

#include "base/checked_format.h"
#include "base/file_path.h"
#include "infra/dbg_client.h"
#include "infra/os_path.h"
#include "marks/vdp_mark_set.h"
#include "toolui/dialog_wx_file.h"
#include "toolui/kvui_text_path_ctrl.h"
#include "toolui/settings_file.h"
#include "view/qvx_system.h"

namespace {

// The position of a key is also the entry number in the encoding boxes, and ShowEncoding pairs it
// with kEncodingCodes[i]. A key moved without its code would label another encoding. Device mode
// shows just the first kDeviceEncodings keys, so the order decides what the shortened list offers.
const char* const kMarkEncodingKeys[18] = {
    "IDS_DLG_ASCII",    "IDS_DLG_UTF_8",   "IDS_DLG_MACROMAN", "IDS_DLG_ISOLATIN_1",
    "IDS_DLG_DOSLATIN_1", "IDS_DLG_EEUROPE", "IDS_DLG_CYRILLIC", "IDS_DLG_GREEK",
    "IDS_DLG_TURKISH",  "IDS_DLG_HEBREW",  "IDS_DLG_ARABIC",   "IDS_DLG_BALTIC",
    "IDS_DLG_VIETNAM",  "IDS_DLG_THAI",    "IDS_DLG_LG_CHINA", "IDS_DLG_LG_TAIWAN",
    "IDS_DLG_LG_JAPAN", "IDS_DLG_LG_COREA"};
// Serves both as an encoding code and as an entry number, so entry 3 of the table has to stay ISO
// Latin 1 and has to lie inside the shortened list too.
constexpr int kMarkLatin1 = 3;

bool markDeviceMode() {
    return QVXSystem::Instance().GetEditorFlag() > 0;
}

// A path split at its last separator: the folder before it and the name after it; a path
// without one is all folder.
void markSplitPath(const std::string& path, std::string& folder, std::string& name) {
    // "/data/marks.csv" gives "/data" and "marks.csv", while "/marks.csv" gives an empty folder. A
    // backslash counts as a separator on every platform.
    const size_t cut = path.find_last_of("/\\");
    if (cut == std::string::npos) {
        folder = path;
        name.clear();
        return;
    }
    folder = path.substr(0, cut);
    name = path.substr(cut + 1);
}

} // namespace

// Rebuilds both lists for the current mode and leaves them without a selection, so ShowEncoding
// has to follow for each source, as in ArrangeSourceRows.
void DlgMark::FillEncodingChoices() {
    wxChoice* choices[2] = {m_choiceEncoding1, m_choiceEncoding2};
    const int count = markDeviceMode() ? kDeviceEncodings : 18;
    for (int s = 0; s < 2; ++s) {
        wxChoice* c = choices[s];
        // Has to be read before Clear, which drops the selection. A filled list with nothing
        // selected counts as entry 0.
        const int remembered = c->GetCount() ? std::max(c->GetSelection(), 0) : 0;
        c->Clear();
        for (int i = 0; i < count; ++i)
            c->Append(util_.GetText(kMarkEncodingKeys[i]));
        // An entry past the new end can no longer be shown: entry 17 of the full list meets this
        // test in any shorter one. The source then changes to ISO Latin 1 in the set itself, not
        // just on the screen.
        if (set_ && remembered >= count)
            set_->setEncoding(kMarkLatin1, s);
    }
    int widest = 0;
    for (unsigned i = 0; i < m_choiceEncoding1->GetCount(); ++i)
        widest = std::max(widest, m_choiceEncoding1->GetTextExtent(m_choiceEncoding1->GetString(i)).x);
    // GTK's choice needs more than the text and 25 pixels for its arrow and padding.
    for (wxChoice* c : choices) {
        c->SetMinSize(wxDefaultSize);
        c->SetMinSize(wxSize(std::max(widest + 25, c->GetBestSize().x), -1));
    }
}

// Without a set the selection stays as it was and the box is disabled. In device mode the second
// box also needs a set for which isDsVersionAbove20 holds.
void DlgMark::ShowEncoding(int s) {
    wxChoice* c = s == 0 ? m_choiceEncoding1 : m_choiceEncoding2;
    int code = 0;
    if (set_) {
        code = set_->getEncoding(s);
        int entry = wxNOT_FOUND;
        // The search covers the entries now in the box, so a code beyond the shortened list counts
        // as not found. The first match ends the loop.
        for (int i = 0; i < int(c->GetCount()) && entry == wxNOT_FOUND; ++i)
            if (kEncodingCodes[i] == code)
                entry = i;
        if (entry == wxNOT_FOUND) {
            // The shortened list lacks it: ISO Latin 1 takes its place.
            entry = kMarkLatin1;
            code = kMarkLatin1;
            set_->setEncoding(code, s);
        }
        c->SetSelection(entry);
    }
    // ASCII and UTF-8 are what the reader found itself; another code is the user's to change.
    c->Enable(set_ && code >= 2 &&
              (s == 0 || !markDeviceMode() || set_->isDsVersionAbove20()));
}

void DlgMark::ShowUseField(int s) {
    wxCheckBox* box = s == 0 ? m_checkField1 : m_checkField2;
    // A source marked as used but without a path still shows an empty box.
    box->SetValue(set_ && set_->isSourceUsed(s) && !set_->getSourcePath(s).empty());
}

void DlgMark::ShowUsage(int s) {
    // The mode is the entry number as it stands, so the order of the usage entries has to match
    // the mode values.
    if (set_)
        (s == 0 ? m_choiceUsage1 : m_choiceUsage2)->SetSelection(set_->getCSVMode(s));
}

void DlgMark::ShowSourcePath(int s) {
    KVUITextPathCtrl* entry = s == 0 ? m_pathSource1 : m_pathSource2;
    const FilePath path = set_ ? set_->getSourcePath(s) : FilePath();
    KVUITextPathCtrl::SetFolder(entry, path.wide(), TextBuffer::Untouched);
    SetPathToolTip(entry, path.wide(), TextBuffer::Untouched);
    entry->SetInsertionPointEnd();
    // Clears the modified mark, so that text put in by the program does not count as typed by the
    // user.
    entry->DiscardEdits();
    if (path.empty())
        return;
    if (path.exists()) {
        // Only a set share table makes a local path worth a warning.
        if (!OSPath::getShareTable().empty() &&
            OSPath::getUNCPath(OSPath(path.wide())).getPath().empty())
            AddMessage(1, util_.GetText("IDS_MSG_NOTUNCPATH").ToStdWstring());
        return;
    }
    const std::string format = util_.GetText("IDS_FILE_ACCESS_ERR").utf8_string();
    AddMessage(2, wxString::FromUTF8(FormatWithText(format.c_str(), path.getUtf8().c_str()))
                      .ToStdWstring());
}

void DlgMark::showSourceRow(int s) {
    ShowSourcePath(s);
    ShowUseField(s);
    ShowEncoding(s);
    ShowUsage(s);
}

void DlgMark::ArrangeSourceRows() {
    const bool d = markDeviceMode();
    const bool slots = set_ && set_->isDsVersionAbove20();
    // The flag a governs the second source and b the usage boxes. Outside device mode a is true
    // and b false. In device mode both follow slots, except that without a set b is true and a
    // false.
    const bool a = !d || slots;
    const bool b = set_ ? d && slots : d;
    for (wxWindow* w : {static_cast<wxWindow*>(m_line), static_cast<wxWindow*>(m_labelSubstitution),
                        static_cast<wxWindow*>(m_buttonRow), static_cast<wxWindow*>(m_buttonColumn),
                        static_cast<wxWindow*>(m_buttonGroup)})
        w->Show(d);
    if (GetUIVersion() >= 2100) {
        FillEncodingChoices();
        ShowEncoding(0);
        m_checkField2->Enable(a);
        m_pathSource2->Enable(a);
        m_buttonSource2->Enable(a);
        ShowEncoding(1);
        m_choiceUsage1->Enable(b);
        m_choiceUsage2->Enable(b);
    } else {
        for (wxWindow* w : {static_cast<wxWindow*>(m_checkField2),
                            static_cast<wxWindow*>(m_pathSource2),
                            static_cast<wxWindow*>(m_buttonSource2)})
            w->Hide();
        // The label's visibility marks the first pass. Without this test every later call would
        // add another spacer to the sizer.
        if (m_labelUsage1->IsShown()) {
            wxSizer* grid = m_labelUsage1->GetContainingSizer();
            m_labelUsage1->Hide();
            m_choiceUsage1->Hide();
            if (grid)
                grid->Add(30, 0);
        }
    }
    Refresh();
    m_upperPanel->Layout();
}

void DlgMark::OnCheck(wxCommandEvent& event) {
    DBG_TRACE_SCOPE("DlgMark::OnCheck");
    const int id = event.GetId();
    if ((id != 1097 && id != 1102) || !set_)
        return;
    const int s = id == 1097 ? 0 : 1;
    wxBusyCursor wait;
    set_->setSourceUsed(event.IsChecked(), s);
    selection_.clear();
    RefreshList(-1, DlgMark::ListRows::Rebuilt);
    RefreshAllRows();
    // Read back from the set, so a source without a path loses its check mark again.
    ShowUseField(s);
    sendChanged(1);
}

void DlgMark::chooseSource(int s) {
    if (!set_)
        return;
    std::string folder, name;
    markSplitPath(set_->getSourcePath(s).getUtf8(), folder, name);
    DialogWxFile files(DialogWxFile::Modality::HostModal, DialogWxFile::kNoFilter, nullptr);
    const wxString filter = util_.GetText("IDS_STAT_CSV_FILES") + " (*.csv)|*.csv";
    wxString chosen;
    if (files.ShowFileDialog(this, wxString::FromUTF8(folder), wxString::FromUTF8(name), &chosen,
                             "IDS_DLG_CHOOSE_FILE", nullptr, wxFD_OPEN, &filter) != wxID_OK)
        return;
    wxBusyCursor wait;
    const FilePath path(chosen.utf8_string().c_str());
    // A refused file leaves the selection and the rows alone. The source row is shown anew in both
    // cases, so it gives what the set holds.
    if (set_->setSource(path, set_->getEncoding(s), s, nullptr)) {
        selection_.clear();
        RefreshAllRows();
    }
    showSourceRow(s);
    sendChanged(1);
}

void DlgMark::chooseFolder() {
    if (!set_)
        return;
    DialogWxFile files(DialogWxFile::Modality::HostModal, DialogWxFile::kNoFilter, nullptr);
    if (files.ChooseFolder(this, m_pathPictureFolder, "IDS_DLG_PATH_IMAGES", nullptr,
                           wxDD_DEFAULT_STYLE) != wxID_OK)
        return;
    const FilePath folder(files.GetFolder().utf8_string().c_str());
    set_->setImageFolder(folder);
    // The entry takes the folder as the set returns it, so the two agree even if the set holds it
    // in another form.
    KVUITextPathCtrl::SetFolder(m_pathPictureFolder, set_->getImageFolder().wide(),
                                TextBuffer::Untouched);
    m_pathPictureFolder->SetInsertionPointEnd();
    m_pathPictureFolder->DiscardEdits();
    sendChanged(0);
}

// The source's present encoding goes in with the new path, and ShowEncoding then reads back the
// one the set holds after loading.
void DlgMark::typedSource(int s) {
    KVUITextPathCtrl* entry = s == 0 ? m_pathSource1 : m_pathSource2;
    const FilePath path(entry->GetValue().utf8_string().c_str());
    if (set_->setSource(path, set_->getEncoding(s), s, nullptr)) {
        selection_.clear();
        RefreshAllRows();
        ShowUseField(s);
        ShowEncoding(s);
        ShowUsage(s);
        sendChanged(1);
    }
    // The entry shows the path the set now holds (the old one after a refusal).
    ShowSourcePath(s);
}
