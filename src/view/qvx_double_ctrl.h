// A text field for a real number shown with a number of decimals; 1e-7 is "no value".
#pragma once

#include "view/qvx_number_field.h"

inline constexpr double kQVXNoValue = 1e-7;

class QVXDoubleCtrl : public QVXNumberField {
public:
    using QVXNumberField::QVXNumberField;

    void SetValue(double value);
    // The typed number, clamped, when it parsed and differs from the stored one; else 1e-7.
    double GetValue();
    void SetRange(double minimum, double maximum);
    void SetDecimals(int decimals);

protected:
    bool Accepts(char character) override;

private:
    void show();

    double value_ = 0;
    double minimum_ = kQVXNoValue;
    double maximum_ = kQVXNoValue;
    int decimals_ = 3;
    wxString format_ = "%.3lf";
};

// The frame of GetValue of the real-number fields: nothing typed, an empty text or one that
// does not parse give 1e-7; else the number clamped to the set bounds, when it differs from the
// stored value, which it then replaces. parse answers false for a text that does not read.
template <typename Parse>
double ReadRealField(wxTextCtrl& field, double& stored, double minimum, double maximum,
                     Parse parse) {
    if (!field.IsModified())
        return kQVXNoValue;
    const std::string text = field.GetValue().ToStdString();
    double v = 0;
    if (text.empty() || !parse(text, v))
        return kQVXNoValue;
    if (minimum != kQVXNoValue && v < minimum)
        v = minimum;
    if (maximum != kQVXNoValue && v > maximum)
        v = maximum;
    if (v == stored)
        return kQVXNoValue;
    stored = v;
    return v;
}

// The leading run of the text whose characters pass the test, with "," turned into ".".
template <typename Test>
std::string LeadingRun(const std::string& text, Test passes) {
    std::string run;
    for (char c : text) {
        if (!passes(c))
            break;
        run.push_back(c == ',' ? '.' : c);
    }
    return run;
}
