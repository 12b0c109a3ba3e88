/*
 * Turns a decimal number into a row of bars and back, measures the row, and keeps bar colours that
 * can differ from bar to bar. The content string is the source: Number parses it, PatternOf writes
 * it as digits in the code's base, and the width and hit-testing methods add up one bar width per
 * digit. SetBinaryText goes the other way and ends in SetContent. The bit count adds leading zeros
 * that the number cannot express, so it has to be kept in step with the content. Some subclasses
 * replace the bar widths or the walk along the bars.
 */
#include "marks/barcode_data_binary.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/config_file.h"

namespace {

// The settings code also relies on it: colour slots run from 0 to kMaxPattern, which makes 32.
const int kMaxPattern = 31; // patterns live in buffers of 32 characters

} // namespace

BarcodeDataBinary::BarcodeDataBinary(const Params& s)
    : BarcodeData(s.type, "1234"), nominal_(s.nominal), minModule_(s.minFactor * s.nominal),
      maxModule_(s.maxFactor * s.nominal), lineDistance_(s.lineDistance), maxNumber_(s.maxNumber),
      contentDigits_(s.contentDigits), maxBars_(s.maxBars), base_(s.base), bijective_(s.bijective) {
    moduleWidth_ = s.nominal;
    textDistance_ = 8.503937007874017;
    textPosition_ = 3;
}

// Parsing ends at the first character that is not a digit, so "12a3" gives 12 and empty content
// gives 0. The stop above 10^12 keeps the multiplication by ten far from overflow.
unsigned long long BarcodeDataBinary::Number() const {
    unsigned long long v = 0;
    for (char c : content_) {
        if (c < '0' || c > '9')
            break;
        v = v * 10 + unsigned(c - '0');
        if (v > 1000000000000ULL)
            break;
    }
    return v;
}

// Produces digits from the least significant end, inserting each at the front. In base 2, the
// value 5 becomes "101", or "00000101" with a bit count of 8. The bijective form has digit values
// 1 to base, written from '0' up, so 5 becomes "10" (2 * 2 + 1). It has no zero digit: 0 gives an
// empty string, and the bit count is ignored.
std::string BarcodeDataBinary::PatternOf(unsigned long long v, int bitCount) const {
    std::string p;
    const unsigned long long b = unsigned(base_);
    if (bijective_) {
        while (v > 0 && int(p.size()) < kMaxPattern) {
            p.insert(p.begin(), char('0' + (v - 1) % b));
            v = (v - 1) / b;
        }
        return p;
    }
    // The test comes last so that the value 0 still yields one digit.
    do {
        p.insert(p.begin(), char('0' + v % b));
        v /= b;
    } while (v > 0 && int(p.size()) < kMaxPattern);
    const int pad = std::min(bitCount, kMaxPattern);
    if (int(p.size()) < pad)
        p.insert(p.begin(), size_t(pad) - p.size(), '0');
    return p;
}

// No buffer size is passed, so the caller must provide room for the whole pattern and its
// terminating zero.
bool BarcodeDataBinary::GetBinaryText(char* buffer) const {
    const std::string p = Pattern();
    std::memcpy(buffer, p.c_str(), p.size() + 1);
    return true;
}

// Inverse of PatternOf. The whole text is checked before any member changes, so an empty, overlong
// or out-of-base text leaves the object as it was.
bool BarcodeDataBinary::SetBinaryText(const char* text) {
    const size_t n = text ? std::strlen(text) : 0;
    if (n == 0 || int(n) > std::min(maxBars_, kMaxPattern))
        return false;
    unsigned long long v = 0;
    for (size_t i = 0; i < n; ++i) {
        const int d = text[i] - '0';
        if (d < 0 || d >= base_)
            return false;
        v = v * unsigned(base_) + unsigned(bijective_ ? d + 1 : d);
    }
    // The number alone would lose leading zeros: "0011" in base 2 becomes content "3", and the
    // count of 4 is what restores the two zeros.
    bitCount_ = int(n);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%llu", v);
    return SetContent(buf);
}

bool BarcodeDataBinary::IsValidContent(const char* text) const {
    if (!BarcodeData::IsValidContent(text))
        return false;
    const long long v = std::atoll(text);
    return v >= 1 && v <= maxNumber_;
}

bool BarcodeDataBinary::IsValidContentW(const wchar_t* text) const {
    return IsValidAsciiContentW(text);
}

// Setting the text already held returns before ResetBarColors, so repeating a call does not touch
// the colours.
bool BarcodeDataBinary::SetContent(const char* text) {
    if (text && content_ == text)
        return true;
    ResetBarColors();
    if (!BarcodeData::SetContent(text))
        return false;
    // A bit count in use only grows here. With a count of 4 in base 2, content 20 needs "10100"
    // and raises it to 5, while a smaller number keeps the count and is padded.
    if (bitCount_ > 0) {
        const int len = int(PatternOf(Number(), 0).size());
        bitCount_ = std::max(bitCount_, len);
    }
    return true;
}

// The digits the number needs take precedence over both the request and the maximum: for content 5
// in base 2, a request of 2 returns 3. The return value is the count in force.
int BarcodeDataBinary::SetBitCount(int count) {
    int c = count < 1 ? 0 : std::min(count, GetMaxDigits());
    c = std::max(c, int(PatternOf(Number(), 0).size()));
    bitCount_ = c;
    return c;
}

double BarcodeDataBinary::GetBarWidth(char digit) const {
    return digit == '0' ? moduleWidth_ : 3 * moduleWidth_;
}

double BarcodeDataKlebrand::GetBarWidth(char digit) const {
    static const double kFactor[4] = {1, 3, 4.375, 5.75};
    const int d = digit - '0';
    return d >= 0 && d < 4 ? kFactor[d] * moduleWidth_ : 0;
}

// The digit acts as two bits: the low one widens the bar, the high one widens the gap before it,
// as FindBarAt applies it.
double BarcodeDataEberle::GetBarWidth(char digit) const {
    return digit == '1' || digit == '3' ? 3 * moduleWidth_ : moduleWidth_;
}

double BarcodeDataLaetus::GetBarWidth(char digit) const {
    return digit == '0' ? moduleWidth_ : GetWideRatio() * moduleWidth_;
}

double BarcodeDataBinary::GetSymbolWidth() const {
    const std::string p = Pattern();
    double w = 0;
    for (char d : p)
        w += GetBarWidth(d);
    if (!p.empty())
        w += double(p.size() - 1) * GetBarGap();
    const double tri = GetSymbolHeight() + triangleDistance_;
    return w + (startTriangle_ ? tri : 0) + (endTriangle_ ? tri : 0);
}

// One module for the reference bar, then gap plus bar per digit: 1 + 1, 3 + 1 or 1 + 3, or 3 + 3
// modules. The pattern "13" is thus 1 + 4 + 6 = 11 modules wide.
double BarcodeDataEberle::GetSymbolWidth() const {
    double w = moduleWidth_;
    for (char d : Pattern())
        w += (d == '0' ? 2 : d == '3' ? 6 : 4) * moduleWidth_;
    const double tri = GetSymbolHeight() + triangleDistance_;
    return w + (startTriangle_ ? tri : 0) + (endTriangle_ ? tri : 0);
}

double BarcodeDataBinary::GetSymbolHeight() const {
    if (barHeight_ <= 0)
        return DefaultBarHeight();
    return std::max(barHeight_, MinBarHeight());
}

bool BarcodeDataBinary::SetBarHeight(double height) {
    barHeight_ = std::max(height, MinBarHeight());
    return true;
}

// The height is fixed whatever is passed; the result only tells whether the request matched it
// within 0.01.
bool BarcodeDataEberle::SetBarHeight(double height) {
    barHeight_ = 19.84251968503937;
    return std::fabs(height - barHeight_) <= 0.01;
}

// Changes x in place from a position in the whole symbol to one measured from the first bar, even
// when the result is false. A miss of up to 0.4 module on either side still counts as a hit.
bool BarcodeDataBinary::OffsetToBars(double& x) const {
    const double h = GetSymbolHeight(), t = triangleDistance_, mw = moduleWidth_;
    x -= GetLeftSpace(TextSpace::Included);
    if (cornerMarks_ || rectFrame_)
        x -= frameSize_;
    if (startTriangle_)
        x -= h + t;
    const double w = GetSymbolWidth() - (startTriangle_ ? h + t : 0) - (endTriangle_ ? h + t : 0);
    return !(x < -0.4 * mw || x > w + 0.4 * mw);
}

// Each gap is split in the middle between its neighbours. With bars of 1 and 3 and a gap of 2, the
// border lies at 2, so x = 1.9 finds bar 0 and x = 2.5 finds bar 1.
int BarcodeDataBinary::FindBarAt(double x) const {
    if (!OffsetToBars(x))
        return -1;
    const std::string p = Pattern();
    const double g = GetBarGap();
    double edge = 0;
    int index = 0;
    for (char d : p) {
        edge += GetBarWidth(d);
        if (edge + g / 2 < x)
            ++index;
        edge += g;
    }
    return index;
}

int BarcodeDataEberle::FindBarAt(double x) const {
    if (!OffsetToBars(x))
        return -1;
    const double mw = moduleWidth_;
    // The reference bar, then per digit a gap before its bar.
    double edge = mw;
    // Index 0 is the reference bar, so the digit at position i of the pattern is bar i + 1.
    int index = 0;
    for (char d : Pattern()) {
        const double gap = d == '2' || d == '3' ? 3 * mw : mw;
        if (edge + gap / 2 < x)
            ++index;
        edge += gap + GetBarWidth(d);
    }
    return index;
}

bool BarcodeDataBinary::SetBarColorAt(int index, const MarkColor& color) {
    if (barColors_.empty())
        barColors_.resize(size_t(std::max(GetBarCount(), 0)));
    if (index < 0 || index >= int(barColors_.size()))
        return false;
    // A bar in the common colour is stored as an empty slot, and the list is dropped once no slot
    // is filled. IsEqual compares list sizes, so a list of empty slots would differ from no list.
    if (color.IsEqual(barColor_)) {
        barColors_[size_t(index)].reset();
        if (CountBarColors() == 0)
            barColors_.clear();
    } else {
        barColors_[size_t(index)] = color;
    }
    return true;
}

const MarkColor& BarcodeDataBinary::GetBarColorAt(int index) const {
    if (index >= 0 && index < int(barColors_.size()) && barColors_[size_t(index)])
        return *barColors_[size_t(index)];
    return barColor_;
}

int BarcodeDataBinary::CountBarColors() const {
    return int(std::count_if(barColors_.begin(), barColors_.end(),
                             [](const auto& c) { return c.has_value(); }));
}

bool BarcodeDataBinary::IsEqual(const BarcodeData& other) const {
    if (!BarcodeData::IsEqual(other))
        return false;
    // The cast is valid only if the base comparison has refused objects of other classes.
    const auto& o = static_cast<const BarcodeDataBinary&>(other);
    if (lineDistance_ != o.lineDistance_ || bitCount_ != o.bitCount_ ||
        barColors_.size() != o.barColors_.size() || triangleDistance_ != o.triangleDistance_ ||
        startTriangle_ != o.startTriangle_ || endTriangle_ != o.endTriangle_)
        return false;
    for (size_t i = 0; i < barColors_.size(); ++i) {
        const auto &a = barColors_[i], &b = o.barColors_[i];
        if (a.has_value() != b.has_value() || (a && !a->IsEqual(*b)))
            return false;
    }
    return true;
}

// The result tells whether the content was replaced, not whether it is compatible.
bool BarcodeDataBinary::MakeVDPCompatible(const VDPMarkSet*) {
    if (!HasPlaceholders())
        return false;
    SetContent("1234");
    return true;
}

bool BarcodeDataBinary::IsVDPCompatible(const VDPMarkSet*) const {
    return !HasPlaceholders();
}

// Missing keys leave the line distance and triangle values as they are, whereas the bit count and
// bar colours are cleared first. The result is that of the base class alone.
bool BarcodeDataBinary::ReadSettings(const ConfigFile& s) {
    const bool ok = BarcodeData::ReadSettings(s);
    int32_t v = 0;
    int64_t l = 0;
    if (s.GetLongLong(Key("BCLnD").c_str(), l) == ConfigFile::kOk)
        lineDistance_ = double(l) / 100000.0;
    // A stored bit count is clamped as SetBitCount clamps: it sizes the pattern.
    bitCount_ = 0;
    if (s.GetLong(Key("BCnmL").c_str(), v) == ConfigFile::kOk && v > 0)
        SetBitCount(v);
    barColors_.clear();
    int count = 0;
    if (s.GetLong(Key("BCnLC").c_str(), v) == ConfigFile::kOk && v > 0 && v <= kMaxPattern + 1)
        count = v; // a count beyond every bar is ignored
    if (count > 0) {
        barColors_.resize(size_t(count));
        for (int i = 0; i < count; ++i) {
            char key[48], prefix[32];
            std::snprintf(key, sizeof key, "BCLC%d_%d", i, type_);
            // A missing or zero flag leaves the slot empty, and GetBarColorAt then falls back to
            // the common colour.
            if (s.GetLong(key, v) != ConfigFile::kOk || v == 0)
                continue;
            std::snprintf(prefix, sizeof prefix, "BCLC%d", i);
            MarkColor c = barColor_;
            c.ReadSettings(s, prefix, type_);
            barColors_[size_t(i)] = c;
        }
        if (CountBarColors() == 0)
            barColors_.clear();
    }
    if (s.GetLongLong(Key("BCTriD").c_str(), l) == ConfigFile::kOk)
        triangleDistance_ = double(l) / 100000.0;
    if (s.GetLong(Key("BCTriS").c_str(), v) == ConfigFile::kOk)
        startTriangle_ = v != 0;
    if (s.GetLong(Key("BCTriE").c_str(), v) == ConfigFile::kOk)
        endTriangle_ = v != 0;
    return ok;
}

bool BarcodeDataBinary::WriteSettings(ConfigFile& s) const {
    const bool ok = BarcodeData::WriteSettings(s);
    s.SetLongLong(Key("BCLnD").c_str(), ScaleLength(lineDistance_));
    if (bitCount_ != 0)
        s.SetLong(Key("BCnmL").c_str(), bitCount_);
    else
        s.Remove(Key("BCnmL").c_str());
    if (!barColors_.empty())
        s.SetLong(Key("BCnLC").c_str(), int32_t(barColors_.size()));
    else
        s.Remove(Key("BCnLC").c_str());
    // Runs over all 32 possible slots instead of the current list, so that entries saved earlier
    // for a longer list are removed.
    for (int i = 0; i < kMaxPattern + 1; ++i) {
        char key[48], prefix[32];
        std::snprintf(key, sizeof key, "BCLC%d_%d", i, type_);
        std::snprintf(prefix, sizeof prefix, "BCLC%d", i);
        if (i < int(barColors_.size()) && barColors_[size_t(i)]) {
            s.SetLong(key, 1);
            barColors_[size_t(i)]->WriteSettings(s, prefix, type_);
        } else {
            s.Remove(key);
            MarkColor::RemoveSettings(s, prefix, type_);
        }
    }
    s.SetLongLong(Key("BCTriD").c_str(), ScaleLength(triangleDistance_));
    if (startTriangle_)
        s.SetLong(Key("BCTriS").c_str(), 1);
    else
        s.Remove(Key("BCTriS").c_str());
    if (endTriangle_)
        s.SetLong(Key("BCTriE").c_str(), 1);
    else
        s.Remove(Key("BCTriE").c_str());
    return ok;
}
