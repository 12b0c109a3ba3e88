#include "view/qvx_percent_ctrl.h"

#include <cstring>

#include "view/qvx_dlg_alert.h"
#include "view/qvx_properties.h"

QVXPercentCtrl::QVXPercentCtrl(wxWindow* parent, wxWindowID id, const wxString& value,
                               const wxPoint& pos, const wxSize& size, long style,
                               const wxValidator& validator, const wxString& name)
    : QVXRealField(parent, id, value, pos, size, style, validator, name) {
    SetMinSize(wxSize(60, -1));
}

bool QVXPercentCtrl::passes(char character) const {
    if (character >= '0' && character <= '9')
        return true;
    return decimals_ > 0 && character != 0 && std::strchr("+,-.Ee", character);
}

bool QVXPercentCtrl::Accepts(char character) {
    return character == '%' || passes(character);
}

void QVXPercentCtrl::SetDecimals(int decimals) {
    decimals_ = decimals;
    format_ = wxString::Format("%%.%dlf", decimals);
}

void QVXPercentCtrl::show() {
    ShowText(wxString::Format(format_, value_ / reference * 100) + "%");
}

double QVXPercentCtrl::GetValue() {
    return readTyped([&](const std::string& text, double& v) {
        double percent = 0;
        if (ParseWholeReal(LeadingRun(text, [&](char c) { return passes(c); }), percent)) {
            v = percent / 100 * reference;
            return true;
        }
        ShowAlertError(this, QVXProperties::Instance().GetString("IDS_ERR_VALUE"));
        return false;
    });
}
