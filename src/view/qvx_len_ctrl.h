// A text field for a length kept in points and shown in the user's length unit; the user may
// type a unit suffix ("mm", "cm", "in", "pt") and a small sum evaluated left to right.
#pragma once

#include "view/qvx_double_ctrl.h"

// Its value and bounds are in points.
class QVXLenCtrl : public QVXRealField {
public:
    using QVXRealField::QVXRealField;

    // Points, or 1e-7 (no message when the text does not parse).
    double GetValue();
    void SetDecimals(int decimals);

    // The text as points in the unit given (the text's own suffix wins); false when it does not
    // parse or its result is not finite.
    static bool ParseLength(const std::string& text, const std::wstring& unit, double& points);

    bool showUnit = false;

protected:
    bool Accepts(char character) override;

private:
    void show() override;

    wxString inchFormat_ = "%.3lf", cmFormat_ = "%.3lf", mmFormat_ = "%.3lf", ptFormat_ = "%.2lf";
};
