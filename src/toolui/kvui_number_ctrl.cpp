// Numeric entries: the key filter, expressions, ranges and the display formats.
#include "toolui/kvui_number_ctrl.h"

#include <wx/utils.h>

#include <cstdlib>

#include "toolui/dialog_wx_basic.h"

// clang-format off
wxBEGIN_EVENT_TABLE(KVUINumberCtrl, wxTextCtrl)
    EVT_CHAR(KVUINumberCtrl::OnChar)
    EVT_TEXT_ENTER(wxID_ANY, KVUINumberCtrl::OnTextEnter)
wxEND_EVENT_TABLE();
// clang-format on

namespace {

// A whole text as a number with the decimal point '.', whatever the locale says.
bool numberCtrlRead(const wxString& text, double& out) {
    if (text.empty())
        return false;
    // ToCDouble succeeds only if it uses up the whole text, so 12x is refused rather than read as
    // 12.
    return text.ToCDouble(&out);
}

} // namespace

// The initial text is only shown, not read: heldValue_ starts at 0 until SetValue or an edit
// changes it. wxTE_PROCESS_ENTER is forced on because the control gets no Enter event without it.
KVUINumberCtrl::KVUINumberCtrl(wxWindow* parent, wxWindowID id, const wxString& value,
                               const wxPoint& pos, const wxSize& size, long style,
                               const wxValidator& validator, const wxString& name, int decimals)
    : wxTextCtrl(parent, id, value, pos, size, style | wxTE_PROCESS_ENTER, validator, name),
      decimals_(decimals) {
    BuildFormat();
    const double scale = DialogWxBasic::GetDisplayScale();
    // Only the minimum width grows with the scale: 100 pixels at 1.5 become 150, and the height
    // stays at its default.
    if (scale != 1.0)
        SetMinSize(wxSize(static_cast<int>(GetSize().x * scale), wxDefaultCoord));
}

void KVUINumberCtrl::BuildFormat() {
    displayFormat_ = wxString::Format("%%.%dlf", decimals_);
}

void KVUINumberCtrl::SetPrecision(int decimals) {
    decimals_ = decimals;
    BuildFormat();
}

void KVUINumberCtrl::SetRange(double minimum, double maximum) {
    // The held value is not clamped here, nor by SetValue; the bounds take effect when GetValue
    // next reads edited text.
    minValue_ = minimum;
    maxValue_ = maximum;
}

bool KVUINumberCtrl::IsDecimalChar(wxChar ch) const {
    return ch == ',' || ch == '.' || ch == 'E' || ch == 'e';
}

bool KVUINumberCtrl::IsOperator(wxChar ch) const {
    return ch == '*' || ch == '+' || ch == '-' || ch == '/';
}

bool KVUINumberCtrl::IsOperatorAllowedHere(wxChar ch) const {
    wxString text = wxTextCtrl::GetValue();
    long from = 0, to = 0;
    GetSelection(&from, &to);
    long p = GetInsertionPoint();
    // Typing replaces a selection, so the neighbours are judged in the text as it will be once the
    // selected part is gone.
    if (to > from) {
        text.erase(static_cast<size_t>(from), static_cast<size_t>(to - from));
        p = from;
    }
    // At the start of the text there is no left neighbour, so "before" stands for "not a sign"
    // there: * and / are refused, + and - may pass. Further in, typing * at the end of 10+ is
    // refused because + precedes it.
    const bool before =
        p > 0 ? IsOperator(text[static_cast<size_t>(p - 1)]) : (ch != '+' && ch != '-');
    const bool after =
        p < static_cast<long>(text.length()) && IsOperator(text[static_cast<size_t>(p)]);
    return IsOperator(ch) && !before && !after;
}

bool KVUINumberCtrl::IsSignPermitted(wxChar ch) const {
    if (ch != '+' && ch != '-')
        return false;
    const wxString text = wxTextCtrl::GetValue();
    long from = 0, to = 0;
    GetSelection(&from, &to);
    // This matters where IsOperatorAllowedHere refuses everything, as in KVUIIntCtrl: a sign can
    // then only open an empty text or replace a fully selected one.
    return text.empty() || (from == 0 && to == static_cast<long>(text.length()));
}

bool KVUINumberCtrl::IsValidChar(wxChar ch) const {
    if (ch >= 128)
        return false;
    return (ch >= '0' && ch <= '9') || IsOperatorAllowedHere(ch) || ch == 127 ||
           IsDecimalChar(ch) || IsExtraChar(ch) || IsSignPermitted(ch);
}

void KVUINumberCtrl::OnChar(wxKeyEvent& event) {
    const int k = event.GetKeyCode();
    // Codes below 32 and above 254 are control and special keys such as Backspace and the arrows,
    // which must reach the native control. Skip is what lets a key act; a refused key returns
    // without it and is swallowed.
    if (k < 32 || k > 254 || IsValidChar(static_cast<wxChar>(k))) {
        event.Skip();
        return;
    }
    ++bells_;
    if (!wxValidator::IsSilent())
        wxBell();
}

void KVUINumberCtrl::OnTextEnter(wxCommandEvent& event) {
    // Enter moves on, as Tab does.
    if (HasFlag(wxTE_PROCESS_TAB))
        WriteText("\t");
    else
        Navigate(wxNavigationKeyEvent::IsForward);
    // Skipping passes the Enter on, so handlers further up can still react to it.
    event.Skip();
}

double KVUINumberCtrl::EvaluateExpression(const wxString& text) const {
    // Starting from 0 with a pending + makes the first number an ordinary step. For 10+5*2 the
    // accumulator goes 0, 10, 15, 30, each operator being kept in op until the number after it is
    // read.
    double acc = 0;
    wxChar op = '+';
    if (text.empty())
        return 0;
    size_t i = 0;
    // A leading operator replaces the initial +, so -5 is computed as 0 - 5.
    if (IsOperator(text[0])) {
        op = text[0];
        i = 1;
    }
    while (acc != kNoValue && i < text.length()) {
        wxString token;
        wxChar ender = 0;
        const wxChar first = text[i++];
        token += first;
        if (!IsOperator(first)) {
            while (i < text.length()) {
                const wxChar c = text[i++];
                // Suffix and unit characters are dropped before the operator test, so 50%+10%
                // gives 60. The first character of a part does not pass this test, so %50 does not
                // read.
                if (IsExtraChar(c))
                    continue;
                if (IsOperator(c)) {
                    ender = c;
                    break;
                }
                token += c;
            }
        }
        double v = 0;
        // A part that begins with an operator means two stood side by side. An operator at the
        // very end starts no new part and is ignored: 10+ gives 10.
        if (IsOperator(first) || !numberCtrlRead(token, v)) {
            acc = kNoValue;
            break;
        }
        switch (op) {
        case '+':
            acc += v;
            break;
        case '-':
            acc -= v;
            break;
        case '*':
            acc *= v;
            break;
        case '/':
            // A zero divisor counts as 1, so 5/0 gives 5 and no infinity gets into the value.
            acc /= v == 0 ? 1 : v;
            break;
        default:
            break;
        }
        op = ender;
    }
    return acc;
}

void KVUINumberCtrl::ShowText(const wxString& text) {
    // ChangeValue raises no text event, and clearing the modified flag makes GetValue return the
    // held number instead of parsing this text.
    ChangeValue(text);
    DiscardEdits();
}

wxString KVUINumberCtrl::FormatValue(double v) {
    // The value is held unrounded; decimals_ affects only the text.
    heldValue_ = v;
    wxString text = wxString::FromCDouble(v, decimals_);
    if (decimals_ > 0 && !fixedDecimals) {
        const int point = text.Find('.');
        if (point != wxNOT_FOUND) {
            size_t end = text.length();
            while (end > static_cast<size_t>(point) + 1 && text[end - 1] == '0')
                --end;
            // All decimals were zeros. With two or more decimals one zero stays, so 3.0000 becomes
            // 3.0; with a single decimal the point goes too, so 3.0 becomes 3.
            if (end == static_cast<size_t>(point) + 1)
                end = decimals_ >= 2 ? end + 1 : static_cast<size_t>(point);
            text.Truncate(end);
        }
    }
    return text;
}

void KVUINumberCtrl::SetValue(double value) {
    ShowText(FormatValue(value));
}

double KVUINumberCtrl::GetValue() {
    if (!IsModified())
        return heldValue_;
    wxString text = wxTextCtrl::GetValue();
    text.Replace(",", ".");
    const double typed = EvaluateExpression(text);
    // Unreadable text falls back to the held value, while an empty text evaluates to 0 and is then
    // clamped. SetValue is virtual, so a subclass shows the result in its own form, such as with a
    // suffix.
    const double r = typed != kNoValue ? WithinRange(typed) : heldValue_;
    SetValue(r);
    DiscardEdits();
    return r;
}

double KVUINumberCtrl::WithinRange(double v) const {
    // The minimum is tested first and returns at once, so with crossed bounds of 10 and 5 a value
    // of 7 gives 10.
    if (minValue_ != kNoValue && v < minValue_)
        return minValue_;
    if (maxValue_ != kNoValue && v > maxValue_)
        return maxValue_;
    return v;
}

KVUIDbleCtrl::KVUIDbleCtrl(wxWindow* parent, wxWindowID id, const wxString& value,
                           const wxPoint& pos, const wxSize& size, long style,
                           const wxValidator& validator, const wxString& name)
    : KVUINumberCtrl(parent, id, value, pos, size, style, validator, name, 4) {}

bool KVUIDbleCtrl::GetValueRange(double out[2]) const {
    const wxString text = wxTextCtrl::GetValue();
    if (text.empty())
        return false;
    // The leading 0 lets a missing side read as zero: 5- gives 5 and 0. Since - only separates, no
    // side can be negative, and -5 gives 0 and 5.
    wxString parts[2] = {"0", "0"};
    bool dash = false;
    for (wxChar c : text) {
        if (c == '-') {
            dash = true;
            continue;
        }
        wxString& part = parts[dash ? 1 : 0];
        if ((c >= '0' && c <= '9') || c == '.')
            part += c;
        else if (c == ',')
            part += '.';
    }
    double first = 0;
    if (!numberCtrlRead(parts[0], first))
        return false;
    out[0] = first;
    if (!dash)
        return true;
    double second = 0;
    const bool read = numberCtrlRead(parts[1], second);
    out[1] = read ? second : 0;
    return read;
}

KVUIIntCtrl::KVUIIntCtrl(wxWindow* parent, wxWindowID id, const wxString& value, const wxPoint& pos,
                         const wxSize& size, long style, const wxValidator& validator,
                         const wxString& name)
    : KVUINumberCtrl(parent, id, value, pos, size, style, validator, name, 0) {}

void KVUIIntCtrl::SetValue(int value) {
    heldValue_ = value;
    ShowText(wxString::Format("%d", value));
}

void KVUIIntCtrl::SetRange(int minimum, int maximum) {
    // No integer equals kNoValue, so both bounds are in force after this call.
    KVUINumberCtrl::SetRange(minimum, maximum);
}

int KVUIIntCtrl::GetValue() {
    if (!IsModified())
        return static_cast<int>(heldValue_);
    const wxString text = wxTextCtrl::GetValue();
    if (text.empty()) {
        DiscardEdits();
        return 0;
    }
    std::string digits;
    size_t i = 0;
    if (text[0] == '+' || text[0] == '-')
        digits += static_cast<char>(text[i++]);
    // Reading stops at the first character that is no digit, so 12.7 gives 12; with no digits at
    // all the conversion below gives 0.
    for (; i < text.length() && text[i] >= '0' && text[i] <= '9'; ++i)
        digits += static_cast<char>(text[i]);
    char* end = nullptr;
    long long v = std::strtoll(digits.c_str(), &end, 10);
    // strtoll saturates on overflow, so even a longer digit string arrives here with the right
    // sign and ends at the nearest int limit.
    if (v > INT32_MAX || v < INT32_MIN)
        v = v > 0 ? INT32_MAX : INT32_MIN;
    const int r = static_cast<int>(WithinRange(static_cast<int>(v)));
    SetValue(r);
    DiscardEdits();
    return r;
}

KVUINumCharCtrl::KVUINumCharCtrl(wxWindow* parent, wxWindowID id, const wxString& value,
                                 const wxPoint& pos, const wxSize& size, long style,
                                 const wxValidator& validator, const wxString& name)
    : KVUINumberCtrl(parent, id, value, pos, size, style, validator, name, 1) {
    BuildFormat();
}

bool KVUINumCharCtrl::IsExtraChar(wxChar ch) const {
    // This holds even while the suffix is hidden. Because such characters are dropped when
    // reading, suffixText must not contain digits or a decimal point.
    return suffixText.Find(ch) != wxNOT_FOUND;
}

void KVUINumCharCtrl::SetValue(double value) {
    // The suffix is added after formatting, because the zero trimming works from the end of the
    // text.
    wxString text = FormatValue(value);
    if (showSuffix)
        text += suffixText;
    ShowText(text);
}

KVUIPercentCtrl::KVUIPercentCtrl(wxWindow* parent, wxWindowID id, const wxString& value,
                                 const wxPoint& pos, const wxSize& size, long style,
                                 const wxValidator& validator, const wxString& name)
    : KVUINumCharCtrl(parent, id, value, pos, size, style, validator, name) {}

double KVUIPercentCtrl::GetAbsoluteValue() {
    // GetValue takes in a pending edit first: 50 typed with a reference of 200 gives 100.
    return GetValue() / 100.0 * referenceValue;
}

void KVUIPercentCtrl::SetValue(double x, ValueKind kind) {
    // An absolute 50 with a reference of 200 is held as 25 percent; a zero reference gives 0
    // instead of a division by zero. The percentage is what is held, so a later change of
    // referenceValue changes the absolute value.
    if (kind == ValueKind::Absolute)
        x = referenceValue != 0 ? x / referenceValue * 100.0 : 0;
    SetValue(x);
}
