/*
 * Checks, completes and measures the content of EAN and UPC barcodes and of their add-on. New
 * content passes through the validity check, gains its check digit if that was left off, and falls
 * back to placeholder handling if it is not plain digits of the right length. The add-on text and
 * its length are kept in step by SetAddOnText, which the length setter, the settings reader and
 * the placeholder replacement all go through. Widths are counted in modules and scaled by the
 * module width, while the space methods add margins and the room for visible text. Positions are
 * numbered 0 below, 1 above, 2 left and 3 right.
 */
#include "marks/barcode_data_ean.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/config_file.h"

namespace {

// True for a length of zero, so callers have to rule out empty text themselves.
bool allDigits(const char* t, size_t n) {
    for (size_t i = 0; i < n; ++i)
        if (t[i] < '0' || t[i] > '9')
            return false;
    return true;
}

// Weights alternate between 3 and 1 from the left, starting with firstWeight. For "0000123" and a
// first weight of 3, the sum is 1*3 + 2*1 + 3*3 = 14 and the check digit is 6. The characters must
// be digits.
char mod10(const char* digits, size_t n, int firstWeight) {
    int sum = 0, w = firstWeight;
    for (size_t i = 0; i < n; ++i) {
        sum += (digits[i] - '0') * w;
        w = w == 3 ? 1 : 3;
    }
    // The outer remainder turns 10 into 0 when the sum is already a multiple of ten; without it
    // the result would be the character after '9'.
    return char('0' + (10 - sum % 10) % 10);
}

} // namespace

// Puts back the zeros that UPC-E leaves out; the sixth digit after the number system tells where
// they belong. "0123450" becomes "01200000345" plus the check digit 5. The first character of e is
// not read, since the number system is taken to be 0.
void ExpandUPCE(const char* e, char out[13]) {
    // The branches below fill just the positions they own and rely on the others already being
    // '0'.
    std::memset(out, '0', 12);
    out[12] = 0;
    const char d1 = e[1], d2 = e[2], d3 = e[3], d4 = e[4], d5 = e[5], d6 = e[6];
    char* a = out; // a[0] is the number system, kept '0'
    a[1] = d1;
    a[2] = d2;
    if (d6 <= '2') {
        a[3] = d6;
        a[8] = d3;
        a[9] = d4;
        a[10] = d5;
    } else if (d6 == '3') {
        a[3] = d3;
        a[9] = d4;
        a[10] = d5;
    } else if (d6 == '4') {
        a[3] = d3;
        a[4] = d4;
        a[10] = d5;
    } else {
        // For 5 to 9 the last digit is itself part of the number: "0123456" expands to
        // "01234500006" before the check digit.
        a[3] = d3;
        a[4] = d4;
        a[5] = d5;
        a[10] = d6;
    }
    // This has to come last, because it sums the eleven digits placed above.
    a[11] = mod10(a, 11, 3);
}

// The length of the initial content fixes digitCount_, check digit included, so each subclass must
// pass a default text of its symbol's full length. The given distance is also remembered as the
// default.
BarcodeDataEAN::BarcodeDataEAN(int type, const char* content, double addOnDistance)
    : BarcodeData(type, content), digitCount_(int(std::strlen(content))),
      addOnDistance_(addOnDistance), defaultAddOnDistance_(addOnDistance) {
    moduleWidth_ = 0.936;
}

bool BarcodeDataEAN::IsEqual(const BarcodeData& other) const {
    if (!BarcodeData::IsEqual(other))
        return false;
    // The cast needs other to be an EAN-type object, so the base comparison must run first.
    const auto& o = static_cast<const BarcodeDataEAN&>(other);
    return addOn_ == o.addOn_ && addOnDistance_ == o.addOnDistance_ &&
           addOnLength_ == o.addOnLength_ && addOnTextPosition_ == o.addOnTextPosition_;
}

std::string BarcodeDataEAN::GetTypeName() const {
    std::string n = BarcodeData::GetTypeName();
    if (addOnLength_ > 0)
        n += addOnLength_ == 2 ? "P2" : "P5";
    return n;
}

// No text is valid and means no add-on. Otherwise it takes exactly 2 or 5 digits, or a longer text
// with the start of a placeholder: "12" passes, "123" does not.
bool BarcodeDataEAN::IsValidAddOnText(const char* text) const {
    const size_t n = text ? std::strlen(text) : 0;
    if (n == 0)
        return true;
    if ((n == 2 || n == 5) && allDigits(text, n))
        return true;
    return n > 3 && ContainsPlaceholderStart(text);
}

bool BarcodeDataEAN::SetAddOnText(const char* text, AddOnLength length) {
    if (!IsValidAddOnText(text))
        return false;
    const size_t n = text ? std::strlen(text) : 0;
    const bool placeholder = ContainsPlaceholderStart(text);
    // With Current, fixed text has to keep the present length, so a 5-digit add-on refuses "12".
    // Placeholder text is exempt because its final length is not known yet.
    if (length == AddOnLength::Current && !placeholder && int(n) != addOnLength_)
        return false;
    addOn_ = n ? text : "";
    // The length of a placeholder's text says nothing about the digits it will stand for, so the
    // reserved length is kept, or 5 is assumed if there was none.
    if (placeholder)
        addOnLength_ = addOnLength_ == 0 ? 5 : addOnLength_;
    else
        addOnLength_ = int(n);
    return true;
}

bool BarcodeDataEAN::SetAddOnDistance(double modules) {
    // An out-of-range distance is reported but still applied at the nearest limit: 15 returns
    // false and stores 12.
    const bool ok = modules >= 7 && modules <= 12;
    addOnDistance_ = std::clamp(modules, 7.0, 12.0);
    return ok;
}

void BarcodeDataEAN::SetAddOnLength(int length) {
    if (length == addOnLength_)
        return;
    if (length == 0) {
        SetAddOnText(nullptr, AddOnLength::Any);
        return;
    }
    if (ContainsPlaceholderStart(GetAddOnText())) {
        addOnLength_ = length;
        return;
    }
    // Digits of the other length cannot be kept, so they are replaced by zeros. A placeholder,
    // handled above, keeps its text and changes just the reserved length.
    SetAddOnText(length == 2 ? "00" : "00000", AddOnLength::Any);
}

char BarcodeDataEAN::ComputeCheckDigit(const char* text) const {
    // At most the data digits are summed, so text that already carries its check digit gives the
    // same result as text without it.
    const size_t n = std::min(text ? std::strlen(text) : 0, size_t(digitCount_ - 1));
    return mod10(text, n, FirstWeight());
}

char BarcodeDataEAN::ComputeCheckDigitW(const wchar_t* text) const {
    return ComputeCheckDigit(NarrowText(text).c_str());
}

bool BarcodeDataEAN::IsValidContent(const char* text) const {
    const size_t n = text ? std::strlen(text) : 0;
    if ((int(n) != digitCount_ && int(n) != digitCount_ - 1) || !allDigits(text, n))
        return false;
    // A full-length text must end in the right check digit: for EAN-8, "0000123" and "00001236"
    // pass, "00001237" fails. The call is virtual, so UPC-E is checked through its expanded form.
    return int(n) != digitCount_ || text[n - 1] == ComputeCheckDigit(text);
}

bool BarcodeDataEAN::IsValidContentW(const wchar_t* text) const {
    return IsValidAsciiContentW(text);
}

bool BarcodeDataUPC_E::IsValidContent(const char* text) const {
    // The base check comes first because it rejects null and short text before text[0] is read.
    return BarcodeDataEAN::IsValidContent(text) && text[0] == '0';
}

char BarcodeDataUPC_E::ComputeCheckDigit(const char* text) const {
    // ExpandUPCE reads the characters up to index 6, so shorter text must not get there.
    if (!text || std::strlen(text) < 7)
        return '0';
    char a[13];
    ExpandUPCE(text, a);
    return a[11];
}

bool BarcodeDataEAN::SetContent(const char* text) {
    if (IsValidContent(text)) {
        content_ = text;
        // Plain digits are stored with their check digit, so content_ then has digitCount_
        // characters.
        if (int(content_.size()) == digitCount_ - 1)
            content_ += ComputeCheckDigit(text);
        markText_.clear();
        return true;
    }
    return SetPlaceholderContent(text);
}

double BarcodeDataEAN::AddOnModules() const {
    // Each add-on digit counts as 9 modules, plus 2 and the gap to the main symbol: five digits at
    // distance 7 take 45 + 2 + 7 = 54.
    return addOnLength_ > 0 ? addOnLength_ * 9 + 2 + addOnDistance_ : 0;
}

double BarcodeDataEAN::GetSymbolWidth() const {
    // Seven modules a digit plus 11 for the guard bars: 67 for EAN-8 and 95 for UPC-A.
    return (digitCount_ * 7 + 11 + AddOnModules()) * moduleWidth_;
}

double BarcodeDataEAN_13::GetSymbolWidth() const {
    // The first of the 13 digits has no bars of its own, so the width is that of twelve digits, 12
    // * 7 + 11.
    double w = 95;
    if (!addOn_.empty()) {
        const int n = ContainsPlaceholderStart(addOn_.c_str()) ? 5 : int(addOn_.size());
        w += n * 9 + 2 + addOnDistance_;
    }
    return w * moduleWidth_;
}

double BarcodeDataEAN::AddOnTextWidth() const {
    const char* t = ContainsPlaceholderStart(addOn_.c_str()) ? "00000" : addOn_.c_str();
    return font_.GetTextWidth(GetScaledFontSize(), t, 0, 1.2);
}

// Starts from margin and quiet zone. Text on the left first raises this to at least the text
// distance, then adds its own width. GetRightSpace mirrors this for position 3.
double BarcodeDataEAN::GetLeftSpace(TextSpace text) const {
    const bool withText = text == TextSpace::Included;
    double v = leftMargin_ + GetQuietZone();
    if (withText && showText_) {
        const bool addOnLeft = addOnTextPosition_ == 2 && !addOn_.empty();
        if (textPosition_ == 2 || addOnLeft)
            v = std::max(v, GetTextDistance());
        if (textPosition_ == 2) {
            const std::string t = GetPrintableText();
            v += font_.GetTextWidth(GetScaledFontSize(), t.c_str(), 0, 1.2);
        } else if (addOnLeft) {
            v += AddOnTextWidth();
        }
    }
    // A negative margin can pull the sum below zero, hence the floor.
    return std::max(v, 0.0);
}

double BarcodeDataEAN::GetRightSpace(TextSpace text) const {
    const bool withText = text == TextSpace::Included;
    double v = rightMargin_ + GetQuietZone();
    if (withText && showText_) {
        const bool addOnRight = addOnTextPosition_ == 3 && !addOn_.empty();
        if (textPosition_ == 3 || addOnRight)
            v = std::max(v, GetTextDistance());
        if (textPosition_ == 3) {
            const std::string t = GetPrintableText();
            v += font_.GetTextWidth(GetScaledFontSize(), t.c_str(), 0, 1.2);
        } else if (addOnRight) {
            v += AddOnTextWidth();
        }
    }
    return std::max(v, 0.0);
}

// Text below needs its distance and one font height, while an add-on text alone below adds just
// the distance. GetTopSpace does the same for position 1.
double BarcodeDataEAN::GetBottomSpace(TextSpace text) const {
    const bool withText = text == TextSpace::Included;
    double v = bottomMargin_;
    if (withText && showText_) {
        if (textPosition_ == 0)
            v += GetTextDistance() + GetScaledFontSize();
        else if (addOnTextPosition_ == 0 && !addOn_.empty())
            v += GetTextDistance();
    }
    return std::max(v, 0.0);
}

double BarcodeDataEAN::GetTopSpace(TextSpace text) const {
    const bool withText = text == TextSpace::Included;
    double v = topMargin_;
    if (withText && showText_) {
        if (textPosition_ == 1)
            v += GetTextDistance() + GetScaledFontSize();
        else if (addOnTextPosition_ == 1 && !addOn_.empty())
            v += GetTextDistance();
    }
    return std::max(v, 0.0);
}

// Copies the add-on to out and swaps in known values on the way. Inserted values are not scanned
// again, so a "$[" inside one is left as text. If a name occurs twice in values, the first entry
// wins.
bool BarcodeDataEAN::ReplacePlaceholders(const PlaceholderValues& values, bool* complete) {
    const bool base = BarcodeData::ReplacePlaceholders(values, complete);
    std::string out;
    bool replaced = false, left = false;
    for (size_t i = 0; i < addOn_.size();) {
        const size_t end =
            addOn_.compare(i, 2, "$[") == 0 ? addOn_.find(']', i + 2) : std::string::npos;
        const PlaceholderValues::value_type* found = nullptr;
        if (end != std::string::npos)
            for (const auto& v : values)
                if (v.first == addOn_.substr(i + 2, end - i - 2)) {
                    found = &v;
                    break;
                }
        if (found) {
            out += found->second;
            i = end + 1;
            replaced = true;
        } else {
            // An unknown or unclosed placeholder is copied character by character and marks the
            // result as incomplete.
            left = left || addOn_.compare(i, 2, "$[") == 0;
            out += addOn_[i++];
        }
    }
    if (complete && left)
        *complete = false;
    // Current makes the filled-in digits match the reserved length. If five are reserved and the
    // value is "12", the add-on keeps its placeholder.
    const bool addOnChanged = replaced && SetAddOnText(out.c_str(), AddOnLength::Current);
    return base || addOnChanged;
}

bool BarcodeDataEAN::MakeVDPCompatible(const VDPMarkSet* markSet) {
    bool changed = BarcodeData::MakeVDPCompatible(markSet);
    // These tests need the old positions, so they must stay ahead of the assignments below.
    if (textPosition_ != 0 && showText_)
        changed = true;
    if (addOnTextPosition_ != 1 && showText_ && !addOn_.empty())
        changed = true;
    textPosition_ = 0;
    addOnTextPosition_ = 1;
    addOnDistance_ = defaultAddOnDistance_;
    return changed;
}

bool BarcodeDataEAN::IsVDPCompatible(const VDPMarkSet* markSet) const {
    if (!BarcodeData::IsVDPCompatible(markSet))
        return false;
    // Positions matter only where visible text will vary, so fixed content or hidden text passes
    // with any position.
    if (showText_ && HasPlaceholders()) {
        if (textPosition_ != 0)
            return false;
        if (!addOn_.empty() && addOnTextPosition_ != 1)
            return false;
    }
    return true;
}

bool BarcodeDataEAN::ReadSettings(const ConfigFile& s) {
    const bool ok = BarcodeData::ReadSettings(s);
    const char* t = nullptr;
    if (s.GetString(Key("BCAdT").c_str(), &t) == ConfigFile::kOk && t) {
        SetAddOnText(t, AddOnLength::Any);
    } else {
        addOn_.clear();
        addOnLength_ = 0;
    }
    int32_t v = 0;
    // Read after the text, because SetAddOnText sets a length of its own and would overwrite this
    // one.
    if (!addOn_.empty() && s.GetLong(Key("BCAdTL").c_str(), v) == ConfigFile::kOk &&
        (v == 2 || v == 5))
        addOnLength_ = v; // other lengths would size an add-on no symbol has
    if (s.GetLong(Key("BCAdD").c_str(), v) == ConfigFile::kOk)
        addOnDistance_ = std::clamp(v / 1000.0, 7.0, 12.0);
    else
        addOnDistance_ = defaultAddOnDistance_;
    if (s.GetLong(Key("BCAddPos").c_str(), v) == ConfigFile::kOk)
        addOnTextPosition_ = v;
    return ok;
}

bool BarcodeDataEAN::WriteSettings(ConfigFile& s) const {
    const bool ok = BarcodeData::WriteSettings(s);
    if (addOn_.empty())
        s.Remove(Key("BCAdT").c_str());
    else
        s.SetString(Key("BCAdT").c_str(), addOn_.c_str());
    // The length is stored for placeholders alone; for digits, ReadSettings gets it back from the
    // text.
    if (addOnLength_ > 0 && ContainsPlaceholderStart(addOn_.c_str()))
        s.SetLong(Key("BCAdTL").c_str(), addOnLength_);
    else
        s.Remove(Key("BCAdTL").c_str());
    // A default distance is removed rather than written, and ReadSettings then restores the
    // default for the missing key.
    if (addOnDistance_ == defaultAddOnDistance_)
        s.Remove(Key("BCAdD").c_str());
    else
        s.SetLong(Key("BCAdD").c_str(), int32_t(addOnDistance_ * 1000 + 0.5));
    s.SetLong(Key("BCAddPos").c_str(), addOnTextPosition_);
    return ok;
}
