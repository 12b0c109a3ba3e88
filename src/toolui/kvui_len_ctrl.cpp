// Length entries in the tool's unit.
#include "toolui/kvui_len_ctrl.h"

#include "base/c_locale.h"
#include "toolui/dialog_data.h"

// Keeps a length and its bounds in points and converts only when text is shown or read.
// FormatLength turns the held points into text in the current unit; GetValue takes edited text
// back through the inherited expression reader and PointsPerUnit, clamps it in points and shows
// the result again. The unit is asked for at each use, so ShowValue must follow a unit change, or
// a number still shown in the old unit would be read in the new one once edited. Unedited text is
// not read back, so display rounding does not reach the held value.
KVUILenCtrl::KVUILenCtrl(wxWindow* parent, wxWindowID id, const wxString& value, const wxPoint& pos,
                         const wxSize& size, long style, const wxValidator& validator,
                         const wxString& name)
    : KVUINumberCtrl(parent, id, value, pos, size, style, validator, name, 4) {}

double KVUILenCtrl::PointsPerUnit(int unit) {
    switch (unit) {
    case 0:
        return 72.0 / 25.4;
    case 1:
        return 72.0 / 2.54;
    case 3:
        return 72.0;
    case 4:
        return 72.0 / 25400.0;
    default:
        return 1.0;
    }
}

const char* KVUILenCtrl::UnitText(int unit) {
    switch (unit) {
    case 0:
        return "mm";
    case 1:
        return "cm";
    case 2:
        return "pt";
    case 4:
        return "um";
    default:
        return "in";
    }
}

int KVUILenCtrl::CurrentUnit() const {
    return unitSource ? unitSource->lengthUnit() : 0;
}

bool KVUILenCtrl::IsExtraChar(wxChar ch) const {
    // The base class asks this both when filtering keys and when reading, where these letters are
    // dropped from a number.
    return showUnit && wxString("cimnpt").Find(ch) != wxNOT_FOUND;
}

void KVUILenCtrl::SetPrecision(int decimals) {
    KVUINumberCtrl::SetPrecision(decimals);
    // FormatLength picks from these four strings, so the base call alone would leave the display
    // unchanged; 2 decimals give "%.2lf".
    inchFormat = cmFormat = mmFormat = ptFormat = wxString::Format("%%.%dlf", decimals);
}

wxString KVUILenCtrl::FormatLength(double points) const {
    const int unit = CurrentUnit();
    const wxString& format = unit == 0   ? mmFormat
                             : unit == 1 ? cmFormat
                             : unit == 2 ? ptFormat
                                         : inchFormat;
    // Millimetres and the others go back by their own factor, so 72 points are 25.4 mm.
    const double shown = unit == 0   ? points * 0.35277777777777775
                         : unit == 1 ? points * 0.035277777777777776
                         : unit == 3 ? points / 72.0
                         : unit == 4 ? points * 352.77777777777777
                                     : points;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    wxString text = wxString::FromUTF8(formatC(format.utf8_str().data(), shown));
#pragma GCC diagnostic pop
    if (!fixedLengthDecimals && text.Find('.') != wxNOT_FOUND) {
        const size_t point = static_cast<size_t>(text.Find('.'));
        size_t end = text.length();
        // The bound point + 2 keeps one decimal: 25.4000 becomes 25.4 and 25.0000 becomes 25.0.
        while (end > point + 2 && text[end - 1] == '0')
            --end;
        text.Truncate(end);
    }
    if (showUnit)
        text += UnitText(unit);
    return text;
}

void KVUILenCtrl::SetValue(double points) {
    heldValue_ = points;
    ShowText(FormatLength(points));
}

void KVUILenCtrl::ShowValue() {
    ShowText(FormatLength(heldValue_));
}

double KVUILenCtrl::GetValue() {
    if (!IsModified())
        return heldValue_;
    int unit = CurrentUnit();
    wxString text = wxTextCtrl::GetValue();
    if (!text.empty() && showUnit) {
        static const char* const kUnits[] = {"mm", "cm", "pt", "in"};
        // The table index is the unit code, and a unit found here overrides the current one: with
        // millimetres set, 1in reads as 72 points.
        for (int u = 0; u < 4; ++u) {
            const int at = text.Find(kUnits[u]);
            if (at != wxNOT_FOUND) {
                unit = u;
                text.erase(static_cast<size_t>(at), 2);
                break;
            }
        }
    }
    text.Replace(",", ".");
    double r = text.empty() ? kNoValue : EvaluateExpression(text);
    // Empty or unreadable text brings the held value back instead of storing zero.
    if (r == kNoValue) {
        ShowValue();
        DiscardEdits();
        return heldValue_;
    }
    r *= PointsPerUnit(unit);
    // Both bounds are tested: with crossed bounds the maximum wins.
    if (minValue_ != kNoValue && r < minValue_)
        r = minValue_;
    if (maxValue_ != kNoValue && r > maxValue_)
        r = maxValue_;
    if (r == heldValue_)
        ShowValue();
    else
        SetValue(r);
    DiscardEdits();
    return r;
}
