// The numeric entries of the tool panels and dialogs: a text entry that holds a number with an
// optional range and a number of decimals, filters the keys that may be typed, reads simple
// expressions such as 10+5*2 (left to right, no precedence), turns Enter into a move to the next
// control, and shows the value it took in a fixed format. Subclasses read integers, ranges a-b,
// values with a suffix and percentages of a reference value.
//
// The value 1e-7 is the no-value marker: a bound equal to it is no bound, and an expression that
// does not read gives it. GetValue is the only point at which typed text becomes a value.
#pragma once

#include <wx/textctrl.h>

inline constexpr double kNoValue = 1e-7;

class KVUINumberCtrl : public wxTextCtrl {
public:
    KVUINumberCtrl(wxWindow* parent, wxWindowID id, const wxString& value, const wxPoint& pos,
                   const wxSize& size, long style, const wxValidator& validator,
                   const wxString& name, int decimals);

    virtual bool IsDecimalChar(wxChar ch) const;
    virtual bool IsExtraChar(wxChar /*ch*/) const { return false; }
    // No two operators side by side; only a sign may open the text.
    virtual bool IsOperatorAllowedHere(wxChar ch) const;
    virtual bool IsOperator(wxChar ch) const;
    // Holds and shows the value (no text event).
    virtual void SetValue(double value);

    // The typed text as a value (evaluated, clamped, shown again); the held value when the text
    // was not edited since it was last set.
    double GetValue();
    void SetRange(double minimum, double maximum);
    // The display's decimals; the text is not shown again.
    void SetPrecision(int decimals);
    wxString GetText() const { return wxTextCtrl::GetValue(); }
    double heldValue() const { return heldValue_; }
    double minValue() const { return minValue_; }
    double maxValue() const { return maxValue_; }

    // Left to right without precedence: '10+5*2' is 30; kNoValue when a part does not read.
    double EvaluateExpression(const wxString& text) const;

    // How often a refused key sounded the bell in this process.
    static int BellCount() { return bells_; }

    // true: the display keeps all decimals; false: trailing zeros are trimmed.
    bool fixedDecimals = true;

protected:
    void OnChar(wxKeyEvent& event);
    void OnTextEnter(wxCommandEvent& event);
    bool IsValidChar(wxChar ch) const;
    bool IsSignPermitted(wxChar ch) const;
    // heldValue := v and its text in the display format (trimmed unless fixedDecimals).
    wxString FormatValue(double v);
    // v brought within the range: below the minimum the minimum, else above the maximum the
    // maximum (a bound of kNoValue is none).
    double WithinRange(double v) const;
    void ShowText(const wxString& text);
    void BuildFormat();

    double heldValue_ = 0;
    double minValue_ = kNoValue;
    double maxValue_ = kNoValue;
    int decimals_;
    wxString displayFormat_;
    static inline int bells_ = 0;

private:
    wxDECLARE_EVENT_TABLE();
};

class KVUIDbleCtrl : public KVUINumberCtrl {
public:
    KVUIDbleCtrl(wxWindow* parent, wxWindowID id, const wxString& value = wxEmptyString,
                 const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                 long style = 0, const wxValidator& validator = wxDefaultValidator,
                 const wxString& name = wxTextCtrlNameStr);
    // Reads 'a-b' ('2,5-7' gives 2.5 and 7); false for an empty text or a part that does not
    // read. Without '-' only out[0] is set.
    bool GetValueRange(double out[2]) const;
};

class KVUIIntCtrl : public KVUINumberCtrl {
public:
    KVUIIntCtrl(wxWindow* parent, wxWindowID id, const wxString& value = wxEmptyString,
                const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                long style = 0, const wxValidator& validator = wxDefaultValidator,
                const wxString& name = wxTextCtrlNameStr);
    bool IsDecimalChar(wxChar) const override { return false; }
    bool IsOperatorAllowedHere(wxChar) const override { return false; }
    bool IsOperator(wxChar) const override { return false; }
    void SetValue(double value) override { SetValue(static_cast<int>(value)); }
    void SetValue(int value);
    // A sign and digits; an empty text reads 0 and stays empty.
    int GetValue();
    void SetRange(int minimum, int maximum);
};

class KVUINumCharCtrl : public KVUINumberCtrl {
public:
    KVUINumCharCtrl(wxWindow* parent, wxWindowID id, const wxString& value = wxEmptyString,
                    const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                    long style = 0, const wxValidator& validator = wxDefaultValidator,
                    const wxString& name = wxTextCtrlNameStr);
    // The suffix's characters may be typed and are skipped when reading.
    bool IsExtraChar(wxChar ch) const override;
    void SetValue(double value) override;
    void SetShowSuffix(bool show) { showSuffix = show; }

    wxString suffixText = "%";
    bool showSuffix = true;
};

class KVUIPercentCtrl : public KVUINumCharCtrl {
public:
    KVUIPercentCtrl(wxWindow* parent, wxWindowID id, const wxString& value = wxEmptyString,
                    const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                    long style = 0, const wxValidator& validator = wxDefaultValidator,
                    const wxString& name = wxTextCtrlNameStr);
    // GetValue / 100 x referenceValue.
    double GetAbsoluteValue();
    using KVUINumCharCtrl::SetValue;
    // x as a percentage, or as an absolute value of the reference, made a percentage first
    // (x / referenceValue x 100).
    enum class ValueKind : bool { Percent, Absolute };
    void SetValue(double x, ValueKind kind);

    double referenceValue = 100.0;
};
