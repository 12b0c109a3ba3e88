/*
 * Validates and completes the content of Interleaved 2 of 5 and Codabar marks and works out their
 * widths. SetContent first asks IsValidContent; rejected text goes to the base class, while
 * accepted text is completed with a leading zero, a check digit or start and stop letters and
 * stored in content_. Widths are computed from content_, so they include the added characters. The
 * fixed-length forms reuse the 2 of 5 checks and widths through the virtual length limits.
 */
#include "marks/barcode_data_i25.h"

#include <cstring>

#include "base/config_file.h"
#include "marks/barcode_data_code39.h"

namespace {

// Both cases count, because the text is tested before SetContent turns it to capitals.
bool isStartStop(char c) {
    return (c >= 'A' && c <= 'D') || (c >= 'a' && c <= 'd');
}

} // namespace

// Weights 3 and 1 alternate from the right, starting with 3. "123" gives 3*3 + 2*1 + 1*3 = 14, so
// the digit is 6; "1236" loses its last digit first and gives 6 too. Null or empty text gives '0'.
char BarcodeDataI25::ComputeCheckDigit(const char* text) const {
    size_t n = text ? std::strlen(text) : 0;
    if (n % 2 == 0 && n > 0)
        --n; // an even text is taken to end with its check digit
    int sum = 0, w = 3;
    for (size_t i = n; i-- > 0;) {
        sum += (text[i] - '0') * w;
        w = w == 3 ? 1 : 3;
    }
    // The outer remainder turns 10 into 0 when the sum is already a multiple of ten.
    return char('0' + (10 - sum % 10) % 10);
}

char BarcodeDataI25::ComputeCheckDigitW(const wchar_t* text) const {
    return ComputeCheckDigit(NarrowText(text).c_str());
}

bool BarcodeDataI25::IsValidContent(const char* text) const {
    if (!BarcodeData::IsValidContent(text))
        return false;
    const size_t n = std::strlen(text);
    // A digit is verified just at full length; a shorter text is taken as lacking one, and
    // SetContent adds it.
    if (checkDigit_ && int(n) == GetMaxLength())
        return text[n - 1] == ComputeCheckDigit(text);
    return true;
}

bool BarcodeDataI25::IsValidContentW(const wchar_t* text) const {
    return IsValidAsciiContentW(text);
}

bool BarcodeDataI25::SetContent(const char* text) {
    if (!IsValidContent(text))
        return BarcodeData::SetContent(text); // the placeholder path
    const std::string t = text;
    const int n = int(t.size());
    if (!checkDigit_ || n == GetMaxLength()) {
        content_ = t;
    } else if (n % 2 == 0) {
        // The zero makes the length odd, so ComputeCheckDigit uses all the digits and the finished
        // content is even, as digit pairs require. "1234" becomes "01234" and then "012348".
        const std::string z = "0" + t;
        content_ = z + ComputeCheckDigit(z.c_str());
    } else {
        content_ = t + ComputeCheckDigit(t.c_str());
    }
    markText_.clear();
    return true;
}

// The early return keeps a second call from adding or removing another digit. Switching off drops
// the last character but not a leading zero added earlier: "1234" became "012348" and goes back to
// "01234".
void BarcodeDataI25::SetCheckDigit(bool on) {
    if (on == checkDigit_)
        return;
    checkDigit_ = on;
    if (on) {
        // SetContent assigns to content_, so it gets a pointer into a copy rather than into the
        // string being replaced.
        const std::string c = content_;
        SetContent(c.c_str());
    } else if (!content_.empty()) {
        content_.pop_back();
    }
}

double BarcodeDataI25::GetSymbolWidth() const {
    // An odd count is rounded up to match the zero GetPrintableText puts in front: 5 digits are
    // measured as 6.
    const int m = int(content_.size() + 1) / 2 * 2;
    // A digit has two wide and three narrow elements; the start and stop patterns together add one
    // wide and six narrow. At ratio 2.5, 14 digits take 8 * 14 + 8.5 = 120.5 modules.
    return ((2 * ratio_ + 3) * m + ratio_ + 6) * moduleWidth_;
}

double BarcodeDataI25::GetSymbolHeight() const {
    return LinearBarHeight(barHeight_, GetSymbolWidth());
}

std::string BarcodeDataI25::GetPrintableText() const {
    return content_.size() % 2 ? "0" + content_ : content_;
}

bool BarcodeDataI25::ReadSettings(const ConfigFile& s) {
    const bool ok = BarcodeData::ReadSettings(s);
    int32_t v = 0;
    // The flag is set directly, not through SetCheckDigit, so content_ is left as it stands. A
    // missing key keeps the current flag.
    if (s.GetLong(Key("BCUCD").c_str(), v) == ConfigFile::kOk)
        checkDigit_ = v != 0;
    return ok;
}

bool BarcodeDataI25::WriteSettings(ConfigFile& s) const {
    const bool ok = BarcodeData::WriteSettings(s);
    s.SetLong(Key("BCUCD").c_str(), checkDigit_ ? 1 : 0);
    return ok;
}

bool BarcodeDataITF14::SetContent(const char* text) {
    if (!IsValidContent(text))
        return BarcodeData::SetContent(text);
    content_ = text;
    // A text of the minimum length lacks its digit: "0000000000001" becomes "00000000000017". A
    // text of full length has had its digit verified by IsValidContent.
    if (int(content_.size()) == GetMinLength())
        content_ += ComputeCheckDigit(text);
    markText_.clear();
    return true;
}

BarcodeDataCodabar::BarcodeDataCodabar() : BarcodeData(13, "A0A") {
    moduleWidth_ = 0.468;
    barHeight_ = 18;
    fontSize_ = 10;
}

bool BarcodeDataCodabar::IsValidCharW(wchar_t character) const {
    return (character >= L'0' && character <= L'9') || (character >= L'A' && character <= L'D') ||
           (character >= L'a' && character <= L'd') ||
           (character != 0 && std::wcschr(L"$+-./:", character) != nullptr);
}

bool BarcodeDataCodabar::IsValidContent(const char* text) const {
    if (!BarcodeData::IsValidContent(text))
        return false;
    const size_t n = std::strlen(text);
    // The loop skips both ends, where a start or stop letter may stand: "A12B" passes, "1A2" does
    // not. Writing i + 1 < n avoids wrapping below zero on short text.
    for (size_t i = 1; i + 1 < n; ++i)
        if (isStartStop(text[i]))
            return false;
    return true;
}

bool BarcodeDataCodabar::IsValidContentW(const wchar_t* text) const {
    return IsValidAsciiContentW(text);
}

bool BarcodeDataCodabar::SetContent(const char* text) {
    if (!IsValidContent(text))
        return BarcodeData::SetContent(text);
    std::string c;
    if (!isStartStop(text[0]))
        c += 'A';
    for (const char* p = text; *p; ++p)
        c += (*p >= 'a' && *p <= 'd') ? char(*p - 32) : *p;
    // A lone letter serves as the start and still needs a stop, hence the size test: "A" becomes
    // "AA". "12" becomes "A12A" and "b12" becomes "B12A".
    if (!isStartStop(c.back()) || c.size() == 1)
        c += 'A';
    content_ = c;
    markText_.clear();
    return true;
}

bool BarcodeDataCodabar::FillPlaceholderContent() {
    if (content_.empty())
        return false;
    const size_t n = content_.size();
    // The length is kept so the mark reserves the same number of characters: "A123B" becomes
    // "A000A". A single character grows to "AA", the shortest complete content.
    content_ = n >= 2 ? "A" + std::string(n - 2, '0') + "A" : "AA";
    return true;
}

double BarcodeDataCodabar::GetSymbolWidth() const {
    double w = 0;
    // Digits, '-' and '$' have two wide and five narrow elements, the others three wide and four
    // narrow. One narrow gap separates neighbours. At ratio 3, "A0A" takes 13 + 11 + 13 + 2 = 39
    // modules.
    for (char c : content_)
        w += (c >= '0' && c <= '9') || c == '-' || c == '$' ? 2 * ratio_ + 5 : 3 * ratio_ + 4;
    if (!content_.empty())
        w += double(content_.size() - 1);
    return w * moduleWidth_;
}
