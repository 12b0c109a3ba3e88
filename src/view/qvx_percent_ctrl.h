// A text field for an absolute value shown as a percentage of a reference value.
#pragma once

#include "view/qvx_double_ctrl.h"

class QVXPercentCtrl : public QVXNumberField {
public:
    explicit QVXPercentCtrl(wxWindow* parent, wxWindowID id = wxID_ANY,
                            const wxString& value = wxEmptyString,
                            const wxPoint& pos = wxDefaultPosition,
                            const wxSize& size = wxDefaultSize, long style = 0,
                            const wxValidator& validator = wxDefaultValidator,
                            const wxString& name = wxTextCtrlNameStr);

    // Absolute values.
    void SetValue(double value);
    double GetValue();
    void SetRange(double minimum, double maximum);
    void SetDecimals(int decimals);

    double reference = 100.0;

protected:
    bool Accepts(char character) override;

private:
    bool passes(char character) const;
    void show();

    double value_ = 0;
    double minimum_ = kQVXNoValue;
    double maximum_ = kQVXNoValue;
    int decimals_ = 0;
    wxString format_ = "%.0lf";
};
