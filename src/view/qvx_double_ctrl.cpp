#include "view/qvx_double_ctrl.h"

#include <cstring>

#include "view/qvx_dlg_alert.h"
#include "view/qvx_properties.h"

bool QVXDoubleCtrl::Accepts(char character) {
    return (character >= '0' && character <= '9') ||
           (character != 0 && std::strchr("+,-.Eecimnpt", character));
}

void QVXRealField::SetValue(double value) {
    value_ = value;
    show();
}

void QVXRealField::SetRange(double minimum, double maximum) {
    minimum_ = minimum;
    maximum_ = maximum;
}

double QVXRealField::readTyped(const std::function<bool(const std::string&, double&)>& parse) {
    if (!IsModified())
        return kQVXNoValue;
    const double result = ReadRealField(*this, value_, minimum_, maximum_, parse);
    show();
    return result;
}

void QVXDoubleCtrl::SetDecimals(int decimals) {
    decimals_ = decimals;
    format_ = wxString::Format("%%.%dlf", decimals);
}

void QVXDoubleCtrl::show() {
    ShowText(wxString::Format(format_, value_));
}

double QVXDoubleCtrl::GetValue() {
    return readTyped([&](const std::string& text, double& v) {
        if (ParseWholeReal(LeadingRun(text, [&](char c) { return Accepts(c); }), v))
            return true;
        ShowAlertError(this, QVXProperties::Instance().GetString("IDS_ERR_VALUE"));
        return false;
    });
}
