// A text field for an absolute value shown as a percentage of a reference value.
#pragma once

#include "view/qvx_double_ctrl.h"

class QVXPercentCtrl : public QVXRealField {
public:
    explicit QVXPercentCtrl(wxWindow* parent, wxWindowID id = wxID_ANY,
                            const wxString& value = wxEmptyString,
                            const wxPoint& pos = wxDefaultPosition,
                            const wxSize& size = wxDefaultSize, long style = 0,
                            const wxValidator& validator = wxDefaultValidator,
                            const wxString& name = wxTextCtrlNameStr);

    // Absolute values, as are those of SetValue and SetRange.
    double GetValue();
    void SetDecimals(int decimals);

    double reference = 100.0;

protected:
    bool Accepts(char character) override;

private:
    bool passes(char character) const;
    void show() override;

    int decimals_ = 0;
    wxString format_ = "%.0lf";
};
