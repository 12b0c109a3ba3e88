// The page-list entry's validator.
#include "toolui/kv_page_range_validator.h"

#include <wx/textctrl.h>
#include <wx/toplevel.h>
#include <wx/utils.h>

#include <memory>

#include "base/code_page.h"
#include "pdf/doc/page_range.h"
#include "toolui/dialog_data.h"
#include "view/qvx_dlg_alert.h"
#include "view/qvx_properties.h"

// clang-format off
wxBEGIN_EVENT_TABLE(KVPageRangeValidator, wxValidator)
    EVT_CHAR(KVPageRangeValidator::OnChar)
wxEND_EVENT_TABLE();
// clang-format on

KVPageRangeValidator::KVPageRangeValidator(DialogData* model) : model_(model) {}

// Each constructor sets one of the two targets and leaves the other null. The methods that need a
// target test model_ first and fall back to range_.
KVPageRangeValidator::KVPageRangeValidator(PageRange* range) : range_(range) {}

KVPageRangeValidator::KVPageRangeValidator(const KVPageRangeValidator& other)
    : wxValidator(other), model_(other.model_), range_(other.range_) {
    Copy(other);
}

wxTextCtrl* KVPageRangeValidator::entry() const {
    return dynamic_cast<wxTextCtrl*>(GetWindow());
}

void KVPageRangeValidator::OnChar(wxKeyEvent& event) {
    if (!GetWindow()) {
        event.Skip();
        return;
    }
    const int k = event.GetKeyCode();
    // Codes below 32, such as Backspace (8), and codes above 254, where wxWidgets places the arrow
    // and function keys, pass on to the entry. A letter or a space ends here: without Skip the
    // entry never receives it.
    if (k >= 32 && k <= 254 && !(k >= '0' && k <= '9') && k != '-' && k != ',') {
        if (!wxValidator::IsSilent())
            wxBell();
        return;
    }
    event.Skip();
}

bool KVPageRangeValidator::Validate(wxWindow* parent) {
    wxTextCtrl* text = entry();
    if (!text)
        return false;
    // Disabled itself or inside a disabled window below its top-level window.
    for (wxWindow* w = text; w && !w->IsTopLevel(); w = w->GetParent())
        if (!w->IsThisEnabled())
            return true;
    std::string narrow;
    StringAssignWide(narrow, text->GetValue().ToStdWstring());
    bool valid = false;
    // With a model the text is only tested here. A bare range is parsed at once, by the same call
    // TransferFromWindow uses to take the text.
    if (model_)
        valid = PageRange::isValidText(narrow.c_str());
    else if (range_)
        valid = range_->parse(narrow.c_str());
    if (!valid)
        ShowAlertWarning(parent ? parent : text,
                         QVXProperties::Instance().GetString("IDS_STAT_INPUT_ERR"));
    return valid;
}

bool KVPageRangeValidator::TransferToWindow() {
    wxTextCtrl* text = entry();
    PageRange* range = model_ ? &model_->pageRange() : range_;
    if (!text || !range)
        return false;
    // The formatted text is a heap array that this method frees. A null result shows as an empty
    // entry.
    std::unique_ptr<char[]> formatted = range->format();
    std::wstring wide;
    WStringAssignMultiByte(wide, formatted ? formatted.get() : "");
    // ChangeValue also clears the modified flag, so TransferFromWindow takes nothing until the
    // user edits the text.
    text->ChangeValue(wide);
    return true;
}

bool KVPageRangeValidator::TransferFromWindow() {
    wxTextCtrl* text = entry();
    if (!text || !text->IsModified())
        return false;
    const wxString value = text->GetValue();
    // Cleared before the text is looked at: an empty or refused text also counts as handled, and a
    // second call returns false until the next edit.
    text->DiscardEdits();
    if (value.empty())
        return false;
    std::string narrow;
    StringAssignWide(narrow, value.ToStdWstring());
    if (model_)
        return model_->SetPageRangeText(narrow.c_str());
    return range_ && range_->parse(narrow.c_str());
}
