// The entry for lengths: holds its value (and its range) in PDF points and shows and reads it in
// the length unit of the tool's settings model, so that one unit choice switches every length
// entry of a tool. Without a model it works in millimetres. With showUnit the unit follows the
// number and a typed "mm", "cm", "pt" or "in" reads in that unit.
#pragma once

#include "toolui/kvui_number_ctrl.h"

class DialogData;

class KVUILenCtrl : public KVUINumberCtrl {
public:
    KVUILenCtrl(wxWindow* parent, wxWindowID id, const wxString& value = wxEmptyString,
                const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                long style = 0, const wxValidator& validator = wxDefaultValidator,
                const wxString& name = wxTextCtrlNameStr);

    // Points.
    double GetValue();
    void SetValue(double points) override;
    // Shows the held value again in the current unit (after the tool's unit changed).
    void ShowValue();
    void SetPrecision(int decimals);
    bool IsExtraChar(wxChar ch) const override;
    // The length-unit code of unitSource (0 mm, 1 cm, 2 pt, 3 inch, 4 micrometre).
    int CurrentUnit() const;

    // Points per unit and the unit's text ("mm", "cm", "pt", "in"; "um" for micrometres).
    static double PointsPerUnit(int unit);
    static const char* UnitText(int unit);

    bool showUnit = false;
    wxString inchFormat = "%.4lf", cmFormat = "%.4lf", mmFormat = "%.4lf", ptFormat = "%.4lf";
    DialogData* unitSource = nullptr;
    // true: all decimals shown; false: trailing zeros trimmed, one decimal kept.
    bool fixedLengthDecimals = true;

private:
    wxString FormatLength(double points) const;
};
