// A text field for a real number shown with a number of decimals; 1e-7 is "no value".
#pragma once

#include <functional>

#include "view/qvx_number_field.h"

inline constexpr double kQVXNoValue = 1e-7;

// What the real-number fields share: the stored value and its bounds, each field showing the
// value in its own way.
class QVXRealField : public QVXNumberField {
public:
    using QVXNumberField::QVXNumberField;

    // Stores the value and shows it.
    void SetValue(double value);
    void SetRange(double minimum, double maximum);

protected:
    // Shows the stored value.
    virtual void show() = 0;
    // The frame of the fields' GetValue: 1e-7 when nothing was typed, else ReadRealField over the
    // stored value and bounds with that parse, the stored value shown again.
    double readTyped(const std::function<bool(const std::string&, double&)>& parse);

    double value_ = 0;
    double minimum_ = kQVXNoValue;
    double maximum_ = kQVXNoValue;
};

class QVXDoubleCtrl : public QVXRealField {
public:
    using QVXRealField::QVXRealField;

    // The typed number, clamped, when it parsed and differs from the stored one; else 1e-7.
    double GetValue();
    void SetDecimals(int decimals);

protected:
    bool Accepts(char character) override;

private:
    void show() override;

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
