/*
 * Connects three kinds of text field to a barcode: typed keys pass through the shared OnChar,
 * Validate judges the whole text, and the two transfer methods move text between field and
 * barcode. The derived classes differ mainly in which of the barcode's tests they ask. The barcode
 * is not owned here, and a cloned validator points to the same one. TransferFromWindow returns
 * true only when the barcode took the text, so false also covers a field nobody edited.
 */
#include "barcode_editor/barcode_validators.h"

#include <wx/textctrl.h>
#include <wx/utils.h>

#include <string>
#include <vector>

#include "marks/barcode_data.h"
#include "marks/barcode_data_ean.h"
#include "view/qvx_dlg_alert.h"
#include "view/qvx_properties.h"
#include "view/qvx_system.h"

namespace {

wxTextCtrl* validatorText(wxWindow* w) {
    return dynamic_cast<wxTextCtrl*>(w);
}

// The field and all its parents enabled.
bool validatorEnabled(wxWindow* w) {
    for (; w; w = w->GetParent())
        if (!w->IsEnabled())
            return false;
    return true;
}

void validatorWarn(wxWindow* w) {
    ShowAlertWarning(w, QVXProperties::Instance().GetString("IDS_WARN_BADCONTENT"));
}

// Codes outside 32 to 254 go untested, so Backspace (8) and the toolkit's special keys, numbered
// from 300 up, keep working in the field. Delete (127) is exempt too unless withDelete is set.
bool validatorKeyTested(int code, bool withDelete) {
    return code >= 32 && code <= 254 && (withDelete || code != 127);
}

} // namespace

// ---------------------------------------------------------------------------------------------

wxBEGIN_EVENT_TABLE(BCValidator, wxValidator)
    EVT_CHAR(BCValidator::OnChar)
wxEND_EVENT_TABLE();

BCValidator::BCValidator(BarcodeData* barcode) : barcode_(barcode) {}
// The base starts out default constructed; Copy then brings over its state from the other
// validator.
BCValidator::BCValidator(const BCValidator& other) : wxValidator(), barcode_(other.barcode_) {
    Copy(other);
}

void BCValidator::OnChar(wxKeyEvent& event) {
    if (!Refuses(event)) {
        // Skipping hands the key on to the text control; a refused key is not skipped and so never
        // reaches it.
        event.Skip();
        return;
    }
    if (!wxValidator::IsSilent())
        wxBell();
}

// ---------------------------------------------------------------------------------------------

bool BCContentValidator::Refuses(const wxKeyEvent& event) const {
    // The Unicode value comes first, the key code only where there is none. A letter such as
    // U+0416 (1046) lies above 254, passes untested and is left to Validate.
    const int code = event.GetUnicodeKey() != WXK_NONE ? int(event.GetUnicodeKey())
                                                       : event.GetKeyCode();
    const bool tested = GetWindow() && barcode_ && validatorKeyTested(code, false);
    return tested && !barcode_->IsValidCharW(wchar_t(code));
}

bool BCContentValidator::Validate(wxWindow*) {
    wxTextCtrl* t = validatorText(GetWindow());
    // A field that is disabled, itself or through a parent, counts as valid, so it cannot block
    // the dialog.
    if (!t || !barcode_ || !validatorEnabled(t))
        return true;
    const std::string text = t->GetValue().utf8_string();
    // Empty text passes only if the barcode's minimum length is 0. Text that fails the content
    // test still passes when it contains "$[" anywhere.
    if (text.empty()) {
        if (barcode_->GetMinLength() == 0)
            return true;
    } else if (barcode_->IsValidContent(text.c_str()) || text.find("$[") != std::string::npos) {
        return true;
    }
    validatorWarn(t);
    return false;
}

bool BCContentValidator::TransferToWindow() {
    wxTextCtrl* t = validatorText(GetWindow());
    if (!t || !barcode_)
        return true;
    const long at = t->GetInsertionPoint();
    // ChangeValue sends no text event and leaves the field unmodified, so a value shown here is
    // not taken for a user's edit by TransferFromWindow.
    t->ChangeValue(barcode_->IsPlaceholderOnly() ? wxString()
                                                 : wxString::FromUTF8(barcode_->GetContent()));
    if (t->IsMultiLine())
        t->SetInsertionPoint(at);
    return true;
}

bool BCContentValidator::TransferFromWindow() {
    wxTextCtrl* t = validatorText(GetWindow());
    if (!t || !barcode_ || !t->IsModified())
        return false;
    const wxString text = t->GetValue();
    bool stored = false;
    // Empty text is neither stored nor warned about: the barcode keeps its content and the result
    // is false.
    if (!text.empty()) {
        stored = barcode_->SetContentW(text.ToStdWstring().c_str());
        if (!stored)
            validatorWarn(t);
    }
    // This clears only the modified flag, the text stays. It happens after a failure too, so the
    // same text is not tried and warned about again until the user edits it.
    t->DiscardEdits();
    if (stored && QVXSystem::Instance().GetEditorFlag() && barcode_->HasContent())
        barcode_->CompleteFixedSize();
    return stored;
}

// ---------------------------------------------------------------------------------------------

bool BCBinContentValidator::Refuses(const wxKeyEvent& event) const {
    const int code = event.GetKeyCode();
    const bool tested = GetWindow() && barcode_ && validatorKeyTested(code, false);
    return tested && !barcode_->IsValidDigit(char(code));
}

bool BCBinContentValidator::Validate(wxWindow*) {
    wxTextCtrl* t = validatorText(GetWindow());
    if (!t || !barcode_ || !validatorEnabled(t))
        return true;
    if (barcode_->IsValidDigitString(t->GetValue().utf8_string().c_str()))
        return true;
    validatorWarn(t);
    return false;
}

bool BCBinContentValidator::TransferToWindow() {
    wxTextCtrl* t = validatorText(GetWindow());
    if (!t || !barcode_)
        return true;
    // GetBinaryText is not told the size of the buffer, so the room comes from the barcode's
    // maximum digit count plus a reserve of 64.
    std::vector<char> buffer(size_t(barcode_->GetMaxDigits()) + 64, '\0');
    barcode_->GetBinaryText(buffer.data());
    t->ChangeValue(wxString::FromUTF8(buffer.data()));
    return true;
}

bool BCBinContentValidator::TransferFromWindow() {
    wxTextCtrl* t = validatorText(GetWindow());
    if (!t || !barcode_ || !t->IsModified())
        return false;
    const std::string text = t->GetValue().utf8_string();
    bool stored = false;
    if (barcode_->IsValidDigitString(text.c_str()))
        stored = barcode_->SetBinaryText(text.c_str());
    if (!stored)
        validatorWarn(t);
    t->DiscardEdits();
    return stored;
}

// ---------------------------------------------------------------------------------------------

bool BCAddOnValidator::Refuses(const wxKeyEvent& event) const {
    const int code = event.GetKeyCode();
    // Delete is tested here, and so refused with a bell.
    const bool tested = GetWindow() && barcode_ && validatorKeyTested(code, true);
    return tested && !barcode_->IsValidChar(char(code));
}

bool BCAddOnValidator::Validate(wxWindow*) {
    wxTextCtrl* t = validatorText(GetWindow());
    // Only EAN data has an add-on test; for any other barcode the cast gives null and the field
    // passes.
    auto* ean = dynamic_cast<BarcodeDataEAN*>(barcode_);
    if (!t || !ean || !validatorEnabled(t))
        return true;
    if (ean->IsValidAddOnText(t->GetValue().utf8_string().c_str()))
        return true;
    validatorWarn(t);
    return false;
}

bool BCAddOnValidator::TransferToWindow() {
    wxTextCtrl* t = validatorText(GetWindow());
    if (!t || !barcode_)
        return true;
    const char* addOn = barcode_->GetAddOnText();
    t->ChangeValue(addOn ? wxString::FromUTF8(addOn) : wxString());
    return true;
}

bool BCAddOnValidator::TransferFromWindow() {
    wxTextCtrl* t = validatorText(GetWindow());
    auto* ean = dynamic_cast<BarcodeDataEAN*>(barcode_);
    if (!t || !ean || !t->IsModified())
        return false;
    const std::string text = t->GetValue().utf8_string();
    bool stored = false;
    if (ean->IsValidAddOnText(text.c_str()))
        stored = ean->SetAddOnText(text.c_str(), BarcodeData::AddOnLength::Any);
    if (!stored)
        validatorWarn(t);
    t->DiscardEdits();
    return stored;
}
