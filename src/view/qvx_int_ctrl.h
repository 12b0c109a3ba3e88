// A text field for a whole number with optional bounds; INT_MIN is "no value" and "no bound".
#pragma once

#include <climits>

#include "view/qvx_number_field.h"

class QVXIntCtrl : public QVXNumberField {
public:
    using QVXNumberField::QVXNumberField;

    void SetValue(int value);
    // The typed number, clamped, when it parsed and differs from the stored one; else INT_MIN
    // (a text that does not parse brings up the error alert). The field shows the stored value.
    int GetValue();
    void SetRange(int minimum, int maximum);

protected:
    bool Accepts(char character) override;

private:
    void show();

    int value_ = INT_MIN;
    int minimum_ = INT_MIN;
    int maximum_ = INT_MIN;
};
