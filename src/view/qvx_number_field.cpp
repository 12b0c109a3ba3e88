#include "view/qvx_number_field.h"

#include <wx/utils.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>

wxBEGIN_EVENT_TABLE(QVXNumberField, wxTextCtrl) EVT_CHAR(QVXNumberField::OnChar)
    EVT_SET_FOCUS(QVXNumberField::OnSetFocus) wxEND_EVENT_TABLE()

        QVXNumberField::QVXNumberField(wxWindow* parent, wxWindowID id, const wxString& value,
                                       const wxPoint& pos, const wxSize& size, long style,
                                       const wxValidator& validator, const wxString& name)
    : wxTextCtrl(parent, id, value, pos, size, style, validator, name) {}

void QVXNumberField::OnChar(wxKeyEvent& event) {
    const int code = event.GetKeyCode();
    if (code >= 32 && code <= 254 && code != 127) {
        // Cut to a signed byte: codes of 128 and above never pass.
        const auto c = static_cast<signed char>(code);
        if (c < 0 || !Accepts(char(c))) {
            ++bells_;
            wxBell();
            return;
        }
    }
    event.Skip();
}

void QVXNumberField::OnSetFocus(wxFocusEvent& event) {
    SelectAll();
    event.Skip();
}

bool ParseWholeReal(const std::string& text, double& out) {
    if (text.empty())
        return false;
    errno = 0;
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size() || !std::isfinite(v))
        return false;
    out = v;
    return true;
}
