#include "marks/barcode_data_code39.h"

#include <algorithm>
#include <cstring>

#include "base/config_file.h"

double LinearBarHeight(double barHeight, double symbolWidth) {
    if (barHeight > 0)
        return std::max(barHeight, 3.6);
    return std::max(0.15 * symbolWidth, 18.0);
}

bool BarcodeDataCode39::IsEqual(const BarcodeData& other) const {
    return BarcodeData::IsEqual(other) &&
           showStartStop_ == static_cast<const BarcodeDataCode39&>(other).showStartStop_;
}

bool BarcodeDataCode39::IsValidCharW(wchar_t character) const {
    return (character >= L'0' && character <= L'9') || (character >= L'A' && character <= L'Z') ||
           (character >= L'a' && character <= L'z') ||
           (character != 0 && std::wcschr(L" $%*+-./", character) != nullptr);
}

bool BarcodeDataCode39::SetContent(const char* text) {
    if (IsValidContent(text)) {
        std::string t;
        for (const char* p = text; *p; ++p) {
            if (*p == '*')
                continue;
            t += (*p >= 'a' && *p <= 'z') ? char(*p - 32) : *p;
        }
        // "*" is the start and stop character, no data: nothing else would be an empty symbol.
        if (int(t.size()) < GetMinLength())
            return false;
        content_ = t;
        markText_.clear();
        return true;
    }
    return SetPlaceholderContent(text);
}

bool BarcodeDataCode39::CheckContent(std::string& refusal) const {
    if (IsPlaceholderOnly() || !content_.empty())
        return true;
    refusal = "no data (\"*\" is the start and stop character)";
    return false;
}

std::string BarcodeDataCode39::GetPrintableText() const {
    const std::string t = BarcodeData::GetPrintableText();
    return showStartStop_ ? "*" + t + "*" : t;
}

double BarcodeDataCode39::GetSymbolWidth() const {
    const double n = double(content_.size());
    return ((3 * ratio_ + 6) * (n + 2) + (n + 1)) * moduleWidth_;
}

bool BarcodeDataCode39::ReadSettings(const ConfigFile& s) {
    const bool ok = BarcodeData::ReadSettings(s);
    int32_t v = 0;
    if (s.GetLong(Key("BCC39SS").c_str(), v) == ConfigFile::kOk)
        showStartStop_ = v != 0;
    return ok;
}

bool BarcodeDataCode39::WriteSettings(ConfigFile& s) const {
    const bool ok = BarcodeData::WriteSettings(s);
    if (showStartStop_)
        s.SetLong(Key("BCC39SS").c_str(), 1);
    else
        s.Remove(Key("BCC39SS").c_str());
    return ok;
}

BarcodeDataPZN::BarcodeDataPZN() : BarcodeDataCode39(21, "0000000") {
    ratio_ = 2.5;
}

char BarcodeDataPZN::ComputeCheckDigit(const char* text) const {
    size_t n = text ? std::strlen(text) : 0;
    if (int(n) >= GetMaxLength())
        n = size_t(GetMaxLength() - 1);
    int sum = 0, w = pzn8_ ? 1 : 2;
    for (size_t i = 0; i < n; ++i, ++w)
        sum += (text[i] - '0') * w;
    const int r = sum % 11;
    return r == 10 ? '?' : char('0' + r);
}

char BarcodeDataPZN::ComputeCheckDigitW(const wchar_t* text) const {
    return ComputeCheckDigit(NarrowText(text).c_str());
}

bool BarcodeDataPZN::IsValidContent(const char* text) const {
    if (!BarcodeData::IsValidContent(text))
        return false;
    const char check = ComputeCheckDigit(text);
    if (check == '?')
        return false;
    const size_t n = std::strlen(text);
    return int(n) != GetMaxLength() || text[n - 1] == check;
}

bool BarcodeDataPZN::IsValidContentW(const wchar_t* text) const {
    return IsValidAsciiContentW(text);
}

bool BarcodeDataPZN::SetContent(const char* text) {
    if (IsValidContent(text)) {
        content_ = text;
        if (int(content_.size()) == GetMinLength())
            content_ += ComputeCheckDigit(text);
        markText_.clear();
        return true;
    }
    return SetPlaceholderContent(text);
}

double BarcodeDataPZN::GetSymbolWidth() const {
    const double n = double(content_.size());
    return ((3 * ratio_ + 6) * (n + 3) + (n + 2)) * moduleWidth_;
}

bool BarcodeDataPZN::SetPZN8(int on) {
    const int flag = on ? 1 : 0;
    if (!flag && pzn8_ && (content_.empty() || content_[0] != '0'))
        return false;
    if (flag == pzn8_)
        return true;
    if (flag)
        content_ = "0" + content_;
    else if (!content_.empty())
        content_.erase(0, 1);
    pzn8_ = flag;
    return true;
}

bool BarcodeDataPZN::ReadSettings(const ConfigFile& s) {
    const bool ok = BarcodeData::ReadSettings(s);
    int32_t v = 0;
    if (s.GetLong(Key("BCPZN").c_str(), v) == ConfigFile::kOk)
        pzn8_ = v != 0 ? 1 : 0;
    return ok;
}

bool BarcodeDataPZN::WriteSettings(ConfigFile& s) const {
    const bool ok = BarcodeData::WriteSettings(s);
    s.SetLong(Key("BCPZN").c_str(), pzn8_);
    return ok;
}
