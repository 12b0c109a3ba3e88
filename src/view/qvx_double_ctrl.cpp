#include "view/qvx_double_ctrl.h"

#include <cstring>

#include "view/qvx_dlg_alert.h"
#include "view/qvx_properties.h"

bool QVXDoubleCtrl::Accepts(char character) {
    return (character >= '0' && character <= '9') ||
           (character != 0 && std::strchr("+,-.Eecimnpt", character));
}

void QVXDoubleCtrl::SetValue(double value) {
    value_ = value;
    show();
}

void QVXDoubleCtrl::SetRange(double minimum, double maximum) {
    minimum_ = minimum;
    maximum_ = maximum;
}

void QVXDoubleCtrl::SetDecimals(int decimals) {
    decimals_ = decimals;
    format_ = wxString::Format("%%.%dlf", decimals);
}

void QVXDoubleCtrl::show() {
    ShowText(wxString::Format(format_, value_));
}

double QVXDoubleCtrl::GetValue() {
    if (!IsModified())
        return kQVXNoValue;
    const double result =
        ReadRealField(*this, value_, minimum_, maximum_, [&](const std::string& text, double& v) {
            if (ParseWholeReal(LeadingRun(text, [&](char c) { return Accepts(c); }), v))
                return true;
            ShowAlertError(this, QVXProperties::Instance().GetString("IDS_ERR_VALUE"));
            return false;
        });
    show();
    return result;
}
