#include "view/qvx_int_ctrl.h"

#include <cerrno>
#include <cstdlib>
#include <string>

#include "view/qvx_dlg_alert.h"
#include "view/qvx_properties.h"

bool QVXIntCtrl::Accepts(char character) {
    return (character >= '0' && character <= '9') || character == '+' || character == '-' ||
           character == 127;
}

void QVXIntCtrl::SetValue(int value) {
    value_ = value;
    show();
}

void QVXIntCtrl::SetRange(int minimum, int maximum) {
    minimum_ = minimum;
    maximum_ = maximum;
}

void QVXIntCtrl::show() {
    ShowText(wxString::Format("%d", value_));
}

int QVXIntCtrl::GetValue() {
    if (!IsModified())
        return INT_MIN;
    const std::string text = wxTextCtrl::GetValue().ToStdString();
    int result = INT_MIN;
    if (!text.empty()) {
        std::string run;
        for (char c : text) {
            if (!Accepts(c))
                break;
            run.push_back(c);
        }
        errno = 0;
        char* end = nullptr;
        const long long v = run.empty() ? 0 : std::strtoll(run.c_str(), &end, 10);
        // A number beyond the int range does not parse either.
        if (run.empty() || end != run.c_str() + run.size() || errno == ERANGE || v < INT_MIN ||
            v > INT_MAX) {
            ShowAlertError(this, QVXProperties::Instance().GetString("IDS_ERR_VALUE"));
        } else {
            int n = int(v);
            if (minimum_ != INT_MIN && n < minimum_)
                n = minimum_;
            else if (maximum_ != INT_MIN && n > maximum_)
                n = maximum_;
            if (n != value_) {
                value_ = n;
                result = n;
            }
        }
    }
    show();
    return result;
}
