// Path entries, path tool tips and the tools' message box.
#include "toolui/kvui_text_path_ctrl.h"

#include <wx/dialog.h>

#include "base/code_page.h"
#include "toolui/acrobat_events.h"
#include "toolui/kvfp_message_dlg.h"
#include "toolui/settings_file.h"

KVUITextPathCtrl::KVUITextPathCtrl(wxWindow* parent, wxWindowID id, const wxString& value,
                                   const wxPoint& pos, const wxSize& size, long style,
                                   const wxValidator& validator, const wxString& name)
    : wxTextCtrl(parent, id, value, pos, size, style, validator, name) {}

KVUITextPathCtrl::~KVUITextPathCtrl() = default;

void KVUITextPathCtrl::SetPath(wxTextCtrl* entry, const char* path, TextBuffer buffer) {
    if (!entry)
        return;
    if (buffer == TextBuffer::Copied)
        CopyToTextBuffer(path);
    // ChangeValue sends no text event, so handlers on the entry do not take this for typing.
    entry->ChangeValue(path && *path ? wxString(WStringOfMultiByte(path)) : wxString());
}

// The narrow copy lives only until the inner call returns.
void KVUITextPathCtrl::SetPath(wxTextCtrl* entry, const std::wstring& path, TextBuffer buffer) {
    const std::string narrow = StringOfWide(path);
    SetPath(entry, narrow.c_str(), buffer);
}

// The entry must not be null. The reference points into the entry, so the next GetPath on it
// changes the text, and it ends with the entry.
const std::string& KVUITextPathCtrl::GetPath(KVUITextPathCtrl* entry, TextBuffer buffer) {
    StringAssignWide(entry->path, entry->GetValue().ToStdWstring());
    if (buffer == TextBuffer::Copied)
        CopyToTextBuffer(entry->path.c_str());
    return entry->path;
}

void KVUITextPathCtrl::SetFolder(wxTextCtrl* entry, const char* path, TextBuffer buffer) {
    if (!entry)
        return;
    // The buffer gets the path as passed in, with any trailing separator the entry will not show.
    if (buffer == TextBuffer::Copied)
        CopyToTextBuffer(path);
    wxString text = path && *path ? wxString(WStringOfMultiByte(path)) : wxString();
    // Last() needs a non-empty text. Just one separator goes: "/data/maps/" becomes "/data/maps",
    // and "/" alone leaves the entry empty.
    if (!text.empty() && (text.Last() == '/' || text.Last() == '\\'))
        text.RemoveLast();
    entry->SetValue(text);
}

void KVUITextPathCtrl::SetFolder(wxTextCtrl* entry, const std::wstring& path, TextBuffer buffer) {
    const std::string narrow = StringOfWide(path);
    SetFolder(entry, narrow.c_str(), buffer);
}

void SetPathToolTip(wxWindow* window, const char* path, TextBuffer buffer) {
    if (!window)
        return;
    if (buffer == TextBuffer::Copied)
        CopyToTextBuffer(path);
    if (!path || !*path) {
        window->SetToolTip(wxString());
        return;
    }
    const wxString wide = WStringOfMultiByte(path);
    // Measured once, with the window's font and size at this moment, so a resized window needs
    // another call. At 104 pixels wide, a text of 101 gets the tip and one of 100 does not.
    window->SetToolTip(window->GetTextExtent(wide).x > window->GetSize().x - 4 ? wide : wxString());
}

void SetPathToolTip(wxWindow* window, const std::wstring& path, TextBuffer buffer) {
    const std::string narrow = StringOfWide(path);
    SetPathToolTip(window, narrow.c_str(), buffer);
}

namespace {

// One seam for all message boxes, built at first use; while it is empty the real box is shown.
KVFPMessageDlg::AnswerSeam& messageSeam() {
    static KVFPMessageDlg::AnswerSeam seam;
    return seam;
}

} // namespace

void KVFPMessageDlg::SetAnswerSeam(AnswerSeam seam) {
    messageSeam() = std::move(seam);
}

KVFPMessageDlg::KVFPMessageDlg(wxWindow* parent, const wxString& message, const wxString& caption,
                               long style, const wxPoint& pos)
    : wxMessageDialog(parent, message, caption, style, pos), parent_(parent) {}

int KVFPMessageDlg::ShowModal() {
    wxWindow* parent = parent_;
    auto* parentDialog = dynamic_cast<wxDialog*>(parent);
    // A modal parent dialog skips the begin call below; only a box over a parent that is not modal
    // makes it.
    const bool parentModal = parentDialog && parentDialog->IsModal();
    AVWindow host = nullptr;
    // A shown message box runs already (the native window of a toolkit dialog exists before it
    // is shown here, so being shown is what says so).
    if (!parentModal && !IsShown() && parent)
        host = AcrobatBeginModal(parent->GetHandle());
    // The seam replaces only the toolkit's modal loop, so the begin and end calls still surround
    // its answer.
    const int result = messageSeam() ? messageSeam()(*this) : wxMessageDialog::ShowModal();
    // Reached whether or not a begin was made; host is still null if none was. The result is kept
    // first so that this runs before the return.
    AcrobatEndModal(host);
    return result;
}
