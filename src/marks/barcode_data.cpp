/*
 * Holds the text, geometry, font, colours and print options of one bar code and moves them to and
 * from keyed settings. Text enters through SetContent, which stores it as content_ or, if the type
 * cannot encode its placeholders, keeps it in markText_ and fills content_ with zeros;
 * ReplacePlaceholders later sends the finished text the same way. The size methods add up symbol,
 * margins, quiet zone, text and frame, and the variable-data check and repair rely on the fixed
 * sizes derived from them. ReadSettings must set lengthScale_ before it reads a length.
 */
#include "marks/barcode_data.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "base/config_file.h"
#include "base/text_convert.h"
#include "marks/vdp_mark_set.h"
#include "pdf/fonts/font_encodings.h"

namespace {

// The one buffer of the wide texts handed to the user interface; the next call overwrites it.
wchar_t gWideBuffer[BarcodeData::kWideBufferSize];

bool isControl(char c) {
    return static_cast<unsigned char>(c) < 32;
}

} // namespace

bool ContainsPlaceholderStart(const char* text) {
    return text && std::strstr(text, "$[") != nullptr;
}

// Content is taken without a validity check, and null or empty text leaves content_ at its initial
// value. The text colour starts equal to the bar colour, which lets SetBarColor move both together
// until the text gets a colour of its own.
BarcodeData::BarcodeData(int type, const char* content) : type_(type) {
    if (content && *content)
        content_ = content;
    const double black[4] = {0, 0, 0, 1};
    barColor_.SetCMYK(black);
    textColor_ = barColor_;
    bodyColor_.setTransparent(true);
}

BarcodeData::BarcodeData(const BarcodeData& other) = default;

BarcodeData::~BarcodeData() = default;

// The returned pointer is the same each time, so the text from GetMarkTextW is gone once
// GetContentW runs; copy the first before asking for the second. Longer text is cut at
// kWideBufferSize - 1 characters to leave room for the closing zero.
const wchar_t* BarcodeData::WidenShared(const std::string& text) {
    const std::wstring w = utf8ToWide(text);
    const size_t n = std::min(w.size(), size_t(kWideBufferSize - 1));
    std::copy_n(w.data(), n, gWideBuffer);
    gWideBuffer[n] = 0;
    return gWideBuffer;
}

std::string BarcodeData::NarrowText(const wchar_t* text) {
    return text ? wideToUtf8(text) : std::string();
}

// Lengths are stored as whole hundred-thousandths, rounded to the nearest: 12.345678 is stored as
// 1234568. WriteSettings marks this scale as version 2, so a change here needs a new version and a
// matching divisor in ReadSettings.
long long BarcodeData::ScaleLength(double v) {
    return static_cast<long long>(std::floor(v * 100000.0 + 0.5));
}

// Appends the type number, so "BCTx" for type 7 becomes "BCTx7" and several types can keep their
// settings in one file.
std::string BarcodeData::Key(const char* name) const {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%s%d", name, type_);
    return buf;
}

// A missing or unreadable key leaves value untouched, so the current setting holds. A stored 1500
// reads as 1.5 from version 1 settings and as 0.015 from version 2.
bool BarcodeData::ReadLength(const ConfigFile& settings, const char* name, double& value) const {
    int64_t v = 0;
    if (settings.GetLongLong(Key(name).c_str(), v) != ConfigFile::kOk)
        return false;
    value = double(v) / lengthScale_;
    return true;
}

void BarcodeData::WriteLength(ConfigFile& settings, const char* name, double value) const {
    settings.SetLongLong(Key(name).c_str(), ScaleLength(value));
}

// Content and placeholders ----------------------------------------------------------------------

void BarcodeData::SetMarkText(const char* text) {
    markText_ = text ? text : "";
}

// "$[ ]" is the mark ReplacePlaceholders leaves when nothing remains of the text, so it is shown
// as empty. The pointer may lead into markText_ or content_ and must not be kept across a change
// to them.
const char* BarcodeData::GetMarkText() const {
    const std::string& t = !markText_.empty() ? markText_ : content_;
    return t == "$[ ]" ? "" : t.c_str();
}

const wchar_t* BarcodeData::GetMarkTextW() const {
    return WidenShared(GetMarkText());
}

const wchar_t* BarcodeData::GetContentW() const {
    return WidenShared(content_);
}

bool BarcodeData::SetContentW(const wchar_t* text) {
    const std::string t = NarrowText(text);
    return SetContent(t.c_str());
}

// Tries the text as plain content first, so a type that accepts the characters of "$[" keeps
// placeholders in content_ itself. Plain content clears markText_, because the readers below
// prefer markText_ and would go on using the old template.
bool BarcodeData::SetContent(const char* text) {
    const size_t n = text ? std::strlen(text) : 0;
    if (IsValidContent(text ? text : "")) {
        content_ = text ? text : "";
        markText_.clear();
        return true;
    }
    return n > 0 && SetPlaceholderContent(text);
}

bool BarcodeData::IsValidAsciiContentW(const wchar_t* text) const {
    for (const wchar_t* p = text; p && *p; ++p)
        if (*p > 127)
            return false;
    return IsValidContent(NarrowText(text).c_str());
}

bool BarcodeData::SetPlaceholderContent(const char* text) {
    if (!text || !*text || !ContainsPlaceholderStart(text))
        return false;
    markText_ = text;
    return FillPlaceholderContent();
}

// The zeros keep the byte length of the previous content, and with it the computed symbol width,
// until real values arrive: "ABC12" becomes "00000". Without previous content there is no length
// to keep, and the call fails.
bool BarcodeData::FillPlaceholderContent() {
    if (content_.empty())
        return false;
    std::fill(content_.begin(), content_.end(), '0');
    return true;
}

bool BarcodeData::ReadContentFile(const char* path) {
    if (!path)
        return false;
    std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(path, "rb"), &std::fclose);
    if (!f)
        return false;
    const int max = GetMaxLength();
    // One byte more than the maximum is requested, so that a longer file is noticed and not
    // silently cut. With a maximum of 20, a file of 500 bytes yields 21 and is refused.
    std::string bytes(size_t(max) + 1, '\0');
    const size_t got = std::fread(bytes.data(), 1, bytes.size(), f.get());
    if (int(got) < GetMinLength() || int(got) > max)
        return false;
    bytes.resize(got);
    return SetContent(bytes.c_str());
}

// Copies without checking against this type's rules. SetContentRaw ignores empty text, so an empty
// source leaves the old content_ in place, while markText_ is replaced even by nothing.
void BarcodeData::CopyContent(const BarcodeData& other) {
    SetContentRaw(other.content_.c_str());
    SetMarkText(other.markText_.c_str());
}

void BarcodeData::SetContentRaw(const char* text) {
    if (text && *text)
        content_ = text;
}

bool BarcodeData::IsValidContentW(const wchar_t* text) const {
    const size_t n = text ? std::wcslen(text) : 0;
    if (int(n) < GetMinLength() || int(n) > GetMaxLength())
        return false;
    for (size_t i = 0; i < n; ++i)
        if (!IsValidCharW(text[i]))
            return false;
    return true;
}

bool BarcodeData::IsValidContent(const char* text) const {
    const size_t n = text ? std::strlen(text) : 0;
    if (int(n) < GetMinLength() || int(n) > GetMaxLength())
        return false;
    for (size_t i = 0; i < n; ++i)
        if (!IsValidChar(text[i]))
            return false;
    return true;
}

// Content is searched too, because SetContent leaves placeholders there when the type accepts
// their characters.
bool BarcodeData::HasPlaceholders() const {
    return !markText_.empty() || ContainsPlaceholderStart(content_.c_str()) ||
           ContainsPlaceholderStart(GetAddOnText());
}

bool BarcodeData::UsesPlaceholder(const char* name) const {
    const std::string ph = std::string("$[") + (name ? name : "") + "]";
    const std::string& src = markText_.empty() ? content_ : markText_;
    if (src.find(ph) != std::string::npos)
        return true;
    const char* addOn = GetAddOnText();
    return addOn && std::strstr(addOn, ph.c_str());
}

bool BarcodeData::ReplacePlaceholder(const char* name, const char* value) {
    return ReplacePlaceholders({{name ? name : "", value ? value : ""}});
}

// Builds the new text from markText_, or from content_ if that is empty, and hands it to
// SetContent, which decides anew whether it is plain or still a template. Returns false without
// touching the content when no name matched; complete is set even then and tells whether unknown
// placeholders remain. If values lists a name twice, the first entry wins.
bool BarcodeData::ReplacePlaceholders(const PlaceholderValues& values, bool* complete) {
    const std::string src = markText_.empty() ? content_ : markText_;
    // The output grows as it goes: no size estimate, so a nameless placeholder cannot divide
    // by zero and a long value cannot overrun.
    std::string out;
    bool replaced = false, left = false;
    size_t i = 0;
    while (i < src.size()) {
        const PlaceholderValues::value_type* found = nullptr;
        size_t next = i;
        if (src.compare(i, 2, "$[") == 0) {
            const size_t end = src.find(']', i + 2);
            if (end != std::string::npos) {
                const std::string nm = src.substr(i + 2, end - i - 2);
                for (const auto& v : values)
                    if (v.first == nm) {
                        found = &v;
                        break;
                    }
                next = end + 1;
            }
            // An unknown name and an opening without "]" count as left over; the empty-text mark
            // "$[ ]" does not. Such text is copied one character at a time, so a known placeholder
            // inside it is still found: in "$[A$[B]" the "$[B]" is replaced although "A$[B" is
            // unknown.
            left = left || (!found && src.compare(i, 4, "$[ ]") != 0);
        }
        if (!found) {
            out += src[i++];
            continue;
        }
        replaced = true;
        const std::string& val = found->second;
        const bool lineStart = i == 0 || isControl(src[i - 1]);
        if (!val.empty()) {
            out += val;
        } else {
            // An empty value takes one neighbouring space with it, so that no double space is
            // left: "A $[X] B" gives "A B" and "$[X] B" gives "B". The space after it goes only if
            // none stood before and a visible character follows.
            if (!out.empty() && out.back() == ' ')
                out.pop_back();
            else if (next + 1 < src.size() && src[next] == ' ' &&
                     static_cast<unsigned char>(src[next + 1]) > 32)
                ++next;
            // An empty value at the start of a line also takes the line break right behind it, so
            // a line holding nothing but the placeholder vanishes. At the end of the text there is
            // no such break, and the one before is dropped instead.
            if (lineStart) {
                if (next < src.size() && isControl(src[next]))
                    ++next; // the empty line disappears
                else if (next >= src.size() && !out.empty())
                    out.pop_back();
            }
        }
        i = next;
    }
    if (complete)
        *complete = !left;
    if (!replaced)
        return false;
    // Empty text could fail the minimum length; this mark can pass as placeholder text instead,
    // and GetMarkText shows it as empty.
    if (out.empty())
        out = "$[ ]";
    if (SetContent(out.c_str()))
        return true;
    return false;
}

// Lists the placeholders, with dots for the text around them: "Job $[A] x" gives "...$[A]..." and
// returns 10, the byte count without the closing zero. Text without placeholders gives an empty
// string and 0.
int BarcodeData::GetPlaceholderSummary(char* buffer, int size) const {
    if (!buffer || size <= 0)
        return 0;
    std::string src = markText_.empty() ? content_ : markText_;
    if (src == "$[ ]")
        src.clear();
    int pos = 0;
    auto room = [&] { return size - pos; };
    size_t i = 0;
    bool any = false;
    while (i < src.size()) {
        const size_t start = src.find("$[", i);
        if (start == std::string::npos)
            break;
        size_t end = src.find(']', start);
        if (end == std::string::npos)
            end = src.size() - 1;
        // The dots take 3 bytes and the cut below 3 more for its own needs, so 7 is the least that
        // still leaves one byte of the placeholder to copy.
        if (room() < 7)
            break;
        if (start != 0) {
            std::memcpy(buffer + pos, "...", 3);
            pos += 3;
        }
        const size_t len = end - start + 1;
        // In a buffer of 10, "$[LongName]" has 11 bytes, more than the 8 allowed, so 7 are copied
        // and closed: "$[LongN]", with a result of 8.
        if (int(len) > room() - 2) {
            // Cut two bytes before the end and close the placeholder.
            const int keep = room() - 3;
            std::memcpy(buffer + pos, src.data() + start, size_t(keep));
            pos += keep;
            buffer[pos++] = ']';
            buffer[pos] = 0;
            return pos;
        }
        std::memcpy(buffer + pos, src.data() + start, len);
        pos += int(len);
        any = true;
        i = end + 1;
    }
    if (any && !src.empty() && src.back() != ']' && room() >= 4) {
        std::memcpy(buffer + pos, "...", 3);
        pos += 3;
    }
    buffer[pos] = 0;
    return pos;
}

std::string BarcodeData::GetPrintableText() const {
    std::string t = content_;
    for (char& c : t)
        if (isControl(c) && c != '\n')
            c = ' ';
    return t;
}

// Hidden text, empty text and plain ASCII pass without a table, as does set 4. Otherwise the text
// goes to UTF-16 and each unit from 128 up needs a nonzero entry in the code page's table; set 99
// lets the text itself choose the character set.
bool BarcodeData::CanEncodeText() const {
    const int set = font_.GetCharSet();
    if (!showText_ || set == 4 || content_.empty())
        return true;
    bool ascii = true;
    for (unsigned char c : content_)
        if (c < 32 || c > 127)
            ascii = false;
    if (ascii)
        return true;
    const std::u16string u = utf8ToUtf16(content_);
    const int cs = set == 99 ? BarcodeFont::DetectCharSet(u) : set;
    const int page = BarcodeCharSetCodePage(cs);
    if (page < 0)
        return true; // the multi-byte sets take their text through the font's own encoding
    FontEncodings& enc = initFontEncodings();
    // The page is loaded before its table is fetched; if the table is still null, a character from
    // 128 up fails the test.
    enc.loadCodePage(page);
    const uint8_t* table = enc.fromUnicode[page].get();
    for (char16_t c : u)
        if (c >= 128 && (!table || !table[c]))
            return false;
    return true;
}

int BarcodeData::GetTextCharSet() const {
    if (!showText_)
        return 0;
    const int set = font_.GetCharSet();
    return set == 99 ? BarcodeFont::DetectCharSet(utf8ToUtf16(content_)) : set;
}

// Geometry --------------------------------------------------------------------------------------

bool BarcodeData::SetModuleWidth(double w) {
    // The result judges the width as passed in, before rounding. At 2540 dpi one dot is 72 / 2540
    // = 0.02835 points, so 0.9 is 31.75 dots, is rounded to 32 and stored as 0.9071. The clamp
    // comes last, so the limits win over the dot grid.
    const double mn = GetMinModuleWidth(), mx = GetMaxModuleWidth();
    const bool ok = w >= mn && w <= mx;
    if (roundToResolution_ && resolution_ > 0) {
        const double p = 72.0 / (resolution_ / 1000.0);
        w = std::floor(w / p + 0.5) * p;
    }
    moduleWidth_ = std::clamp(w, mn, mx);
    return ok;
}

// The width before rounding is not kept, so switching this off again does not bring it back.
void BarcodeData::SetRoundToResolution(bool on) {
    roundToResolution_ = on;
    if (on)
        SetModuleWidth(moduleWidth_);
}

// Stored in thousandths so that fractional values survive: 2540 dpi becomes 2540000, the value
// WriteSettings leaves out. The module width is rounded again because the size of a dot has
// changed.
void BarcodeData::SetResolution(double dpi) {
    dpi = std::clamp(dpi, 72.0, 10000.0);
    resolution_ = int(std::floor(dpi * 1000.0 + 0.5));
    if (roundToResolution_)
        SetModuleWidth(moduleWidth_);
}

// Corner marks and frame exclude each other: switching one on clears the other, while switching it
// off leaves the other alone.
void BarcodeData::SetCornerMarks(bool on) {
    cornerMarks_ = on;
    if (on)
        rectFrame_ = false;
}

void BarcodeData::SetRectFrame(bool on) {
    rectFrame_ = on;
    if (on)
        cornerMarks_ = false;
}

void BarcodeData::SetFontByIndex(int index) {
    SetFontName(index == 2 ? "Courier" : index == 1 ? "Times-Roman" : "Helvetica");
}

// Counts 7 modules for each byte of content and 11 more: 10 bytes make 81 modules, or 72.9 points
// at a module width of 0.9.
double BarcodeData::GetSymbolWidth() const {
    return (double(content_.size()) * 7 + 11) * moduleWidth_;
}

// A bar height of 0 means automatic: the height then grows with the module width and is 1.02 * 72
// = 73.44 points at the nominal width.
double BarcodeData::GetSymbolHeight() const {
    if (barHeight_ != 0)
        return barHeight_;
    return moduleWidth_ / GetNominalModuleWidth() * 1.02 * 72;
}

// Text at position 2 adds its width to the larger of margin plus quiet zone and the text distance.
// With margin 0, quiet zone 10, distance 4 and text 30 wide the result is 40. GetRightSpace does
// the same for position 3. A negative margin can shrink the space, but not below 0.
double BarcodeData::GetLeftSpace(TextSpace text) const {
    const bool withText = text == TextSpace::Included;
    double v = leftMargin_ + GetQuietZone();
    if (withText && showText_ && textPosition_ == 2 && !content_.empty()) {
        v = std::max(v, GetTextDistance());
        const std::string t = GetPrintableText();
        v += font_.GetTextWidth(GetScaledFontSize(), t.c_str(), 0, lineSpacing_);
    }
    return std::max(v, 0.0);
}

double BarcodeData::GetRightSpace(TextSpace text) const {
    const bool withText = text == TextSpace::Included;
    double v = rightMargin_ + GetQuietZone();
    if (withText && showText_ && textPosition_ == 3 && !content_.empty()) {
        v = std::max(v, GetTextDistance());
        const std::string t = GetPrintableText();
        v += font_.GetTextWidth(GetScaledFontSize(), t.c_str(), 0, lineSpacing_);
    }
    return std::max(v, 0.0);
}

// Position 0 puts the text here, position 1 on top. The text distance is added in full, unlike at
// the sides, where the quiet zone can absorb it.
double BarcodeData::GetBottomSpace(TextSpace text) const {
    const bool withText = text == TextSpace::Included;
    double v = bottomMargin_;
    if (withText && showText_ && textPosition_ == 0) {
        const std::string t = GetPrintableText();
        v += GetTextDistance() +
             font_.GetTextHeight(GetScaledFontSize(), t.c_str(), 0, lineSpacing_);
    }
    return std::max(v, 0.0);
}

double BarcodeData::GetTopSpace(TextSpace text) const {
    const bool withText = text == TextSpace::Included;
    double v = topMargin_;
    if (withText && showText_ && textPosition_ == 1) {
        const std::string t = GetPrintableText();
        v += GetTextDistance() +
             font_.GetTextHeight(GetScaledFontSize(), t.c_str(), 0, lineSpacing_);
    }
    return std::max(v, 0.0);
}

// A positive fixed width replaces the computed one unless useFixed is false; FitsFixedWidth and
// CompleteFixedSize pass false to get the natural size.
double BarcodeData::GetTotalWidth(bool useFixed) const {
    if (useFixed && fixedWidth_ > 0)
        return fixedWidth_;
    double w =
        GetLeftSpace(TextSpace::Included) + GetSymbolWidth() + GetRightSpace(TextSpace::Included);
    if (cornerMarks_ || rectFrame_)
        w += 2 * frameSize_;
    return w;
}

double BarcodeData::GetTotalHeight(bool useFixed) const {
    if (useFixed && fixedHeight_ > 0)
        return fixedHeight_;
    double h =
        GetBottomSpace(TextSpace::Included) + GetSymbolHeight() + GetTopSpace(TextSpace::Included);
    if (cornerMarks_ || rectFrame_)
        h += 2 * frameSize_;
    return h;
}

// A fixed width of zero or less means none is set, so the code fits. The 0.1 absorbs small
// differences: a fixed width of 100 still holds a code 100.05 wide.
bool BarcodeData::FitsFixedWidth() const {
    return GetFixedWidth() <= 0 || GetFixedWidth() + 0.1 >= GetTotalWidth(false);
}

bool BarcodeData::FitsFixedHeight() const {
    return GetFixedHeight() <= 0 || GetFixedHeight() + 0.1 >= GetTotalHeight(false);
}

// Fills in only a missing side and keeps one already set; the result tells MakeVDPCompatible
// whether anything changed.
bool BarcodeData::CompleteFixedSize() {
    if (fixedWidth_ > 0 && fixedHeight_ > 0)
        return false;
    if (fixedWidth_ <= 0)
        fixedWidth_ = GetTotalWidth(false);
    if (fixedHeight_ <= 0)
        fixedHeight_ = GetTotalHeight(false);
    return true;
}

// At the sides, and in a 2D code at any position, the distance is at least the quiet zone;
// elsewhere only negative values are raised to 0.
double BarcodeData::GetEffectiveTextDistance() const {
    if (textPosition_ == 2 || textPosition_ == 3 || Is2D())
        return std::max(GetQuietZone(), textDistance_);
    return std::max(textDistance_, 0.0);
}

bool BarcodeData::IsValidDigitString(const char* text) const {
    const size_t n = text ? std::strlen(text) : 0;
    if (int(n) < GetMinDigits() || int(n) > GetMaxDigits())
        return false;
    for (size_t i = 0; i < n; ++i)
        if (!IsValidChar(text[i]))
            return false;
    return true;
}

std::string BarcodeData::GetTypeName() const {
    return GetBarcodeTypeName(type_);
}

// Colours ---------------------------------------------------------------------------------------

void BarcodeData::SetBarColor(const MarkColor& color, Overprint overprint) {
    // This test must run before barColor_ changes: text that had the bar colour follows to the new
    // one, text with its own colour keeps it. An empty new colour goes to the text in either case.
    if (textColor_.IsEqual(barColor_) || color.IsEmpty())
        textColor_ = color;
    barColor_ = color;
    barOverprint_ = overprint == Overprint::On;
    ResetBarColors();
}

void BarcodeData::SetBackgroundColor(const MarkColor& color, Overprint overprint) {
    backgroundColor_ = color;
    backgroundOverprint_ = overprint == Overprint::On;
}

// Equality and variable data ----------------------------------------------------------------------

bool BarcodeData::IsEqual(const BarcodeData& o) const {
    // Lengths are compared exactly, so a value rounded on its way through the settings can make
    // two codes unequal. A new setting belongs in this list too, or codes that differ in it pass
    // as equal.
    return type_ == o.type_ && content_ == o.content_ && recordId_ == o.recordId_ &&
           moduleWidth_ == o.moduleWidth_ && barHeight_ == o.barHeight_ &&
           reduction_ == o.reduction_ && frameSize_ == o.frameSize_ && ratio_ == o.ratio_ &&
           cornerMarks_ == o.cornerMarks_ && rectFrame_ == o.rectFrame_ &&
           resolution_ == o.resolution_ && roundToResolution_ == o.roundToResolution_ &&
           marginIndicator_ == o.marginIndicator_ && font_.IsEqual(o.font_) &&
           showText_ == o.showText_ && fontSize_ == o.fontSize_ &&
           textPosition_ == o.textPosition_ && lineSpacing_ == o.lineSpacing_ &&
           textDistance_ == o.textDistance_ && barOverprint_ == o.barOverprint_ &&
           backgroundOverprint_ == o.backgroundOverprint_ && hAlign_ == o.hAlign_ &&
           vAlign_ == o.vAlign_ && fixedWidth_ == o.fixedWidth_ && fixedHeight_ == o.fixedHeight_ &&
           clipping_ == o.clipping_ && wordWrap_ == o.wordWrap_ && autoReduce_ == o.autoReduce_ &&
           leftMargin_ == o.leftMargin_ && rightMargin_ == o.rightMargin_ &&
           bottomMargin_ == o.bottomMargin_ && topMargin_ == o.topMargin_ &&
           barColor_.IsEqual(o.barColor_) && textColor_.IsEqual(o.textColor_) &&
           bodyColor_.IsEqual(o.bodyColor_) && backgroundColor_.IsEqual(o.backgroundColor_) &&
           markText_ == o.markText_;
}

namespace {

// The mark set judges a font by its display name, which never gives a base font's own name
// ("Helvetica" shows as "Arial"); the three base fonts, the repair's fallback among them, are
// allowed by their names so that a repaired mark passes.
bool VerifiableFont(const VDPMarkSet& markSet, const BarcodeFont& font) {
    const std::string name = font.GetName();
    return name == "Helvetica" || name == "Courier" || name == "Times-Roman" ||
           markSet.isFontAllowed(font);
}

} // namespace

// The limits apply only to codes with placeholders; one with fixed content passes whatever its
// settings. A null markSet skips the font test. A condition added here needs a matching change in
// MakeVDPCompatible.
bool BarcodeData::IsVDPCompatible(const VDPMarkSet* markSet) const {
    if (!HasPlaceholders())
        return true;
    if (marginIndicator_)
        return false;
    if (showText_ && textPosition_ != 0 && textPosition_ != 1)
        return false;
    if (!barColor_.IsBasic() || !bodyColor_.IsBasic())
        return false;
    if (!textColor_.IsEqual(barColor_))
        return false;
    // The natural size depends on the content length and would change with the values, so both
    // sides must be fixed.
    if (fixedWidth_ <= 0 || fixedHeight_ <= 0)
        return false;
    if (showText_ && font_.GetWritingMode() != 1)
        return false;
    // The verification system reads the text only in the fonts its configuration lists.
    if (showText_ && markSet && !VerifiableFont(*markSet, font_))
        return false;
    return !(Is2D() && showText_);
}

bool BarcodeData::MakeVDPCompatible(const VDPMarkSet* markSet) {
    // The order of the steps matters. The 2D test hides the text before the font is looked at, so
    // the font of hidden text is left alone; the bar colour is settled before the text colour is
    // matched to it; the size comes last, because it depends on text, position and font.
    bool changed = false;
    if (marginIndicator_) {
        marginIndicator_ = false;
        changed = true;
    }
    if (textPosition_ == 2 || textPosition_ == 3) {
        textPosition_ = 0;
        changed = true;
    }
    if (Is2D() && showText_) {
        showText_ = false;
        changed = true;
    }
    if (showText_ && font_.GetWritingMode() != 1) {
        font_.SetWritingMode(1);
        changed = true;
    }
    if (showText_ && markSet && !VerifiableFont(*markSet, font_)) {
        font_.SetName("Helvetica");
        changed = true;
    }
    if (!barColor_.IsBasic()) {
        const double black[4] = {0, 0, 0, 1};
        barColor_.SetCMYK(black);
        barColor_.setTransparent(false);
        changed = true;
    }
    if (!textColor_.IsEqual(barColor_)) {
        textColor_ = barColor_;
        changed = true;
    }
    if (!bodyColor_.IsBasic()) {
        bodyColor_ = MarkColor();
        bodyColor_.setTransparent(true);
        changed = true;
    }
    if (HasPlaceholders() && CompleteFixedSize())
        changed = true;
    return changed;
}

// Settings --------------------------------------------------------------------------------------

bool BarcodeData::WriteSettings(ConfigFile& s) const {
    const bool text = IsText(), image = IsImage();
    char buf[256];
    s.SetLong(Key("BCVs").c_str(), 2);
    // Here and below, keys of empty or default values are removed and not just skipped, because
    // WriteSettingsFile starts from an existing file: a skipped key would keep its old value and
    // return at the next read.
    if (content_.empty())
        s.Remove(Key("BCTx").c_str());
    else
        s.SetString(Key("BCTx").c_str(), content_.c_str());
    if (markText_.empty())
        s.Remove(Key("BCMark").c_str());
    else
        s.SetString(Key("BCMark").c_str(), markText_.c_str());
    if (recordId_ == 0)
        s.Remove(Key("BCRMp").c_str());
    else
        s.SetLong(Key("BCRMp").c_str(), recordId_);
    if (!text && !image) {
        std::snprintf(buf, sizeof buf, "%lld %lld %lld %lld", ScaleLength(moduleWidth_),
                      ScaleLength(barHeight_), ScaleLength(reduction_), ScaleLength(ratio_));
        s.SetString(Key("BCSz").c_str(), buf);
    }
    if (fixedWidth_ > 0)
        WriteLength(s, "BCFxWi", fixedWidth_);
    else
        s.Remove(Key("BCFxWi").c_str());
    if (fixedHeight_ > 0)
        WriteLength(s, "BCFxHe", fixedHeight_);
    else
        s.Remove(Key("BCFxHe").c_str());
    if (!image) {
        // ReadSettings accepts this string only if all eight fields parse, so their order and
        // number must change in both places.
        std::snprintf(buf, sizeof buf, "%lld %lld %lld %lld %lld %d %d %d",
                      ScaleLength(leftMargin_), ScaleLength(rightMargin_),
                      ScaleLength(bottomMargin_), ScaleLength(topMargin_), ScaleLength(frameSize_),
                      cornerMarks_ ? 1 : 0, rectFrame_ ? 1 : 0, marginIndicator_ ? 1 : 0);
        s.SetString(Key("BCMg").c_str(), buf);
        // The name is reduced to an index by its first letters, and SetFontByIndex turns it back
        // into a base font name: "Courier-Bold" gives 2 and returns from this key as "Courier".
        const char* name = font_.GetName();
        const int index = std::strncmp(name, "Courier", 7) == 0  ? 2
                          : std::strncmp(name, "Times-", 6) == 0 ? 1
                                                                 : 0;
        std::snprintf(buf, sizeof buf, "%d %d %lld", index, showText_ ? 1 : 0,
                      ScaleLength(fontSize_));
        s.SetString(Key("BCFt").c_str(), buf);
        if (lineSpacing_ == 1.2)
            s.Remove(Key("BCLnS").c_str());
        else
            WriteLength(s, "BCLnS", lineSpacing_);
    }
    if (!text && !image) {
        s.SetLong(Key("BCTxtPos").c_str(), textPosition_);
        if (textDistance_ == 0)
            s.Remove(Key("BCTxD").c_str());
        else
            WriteLength(s, "BCTxD", textDistance_);
        if (resolution_ == 2540000)
            s.Remove(Key("BCRes").c_str());
        else
            s.SetLong(Key("BCRes").c_str(), resolution_);
        if (roundToResolution_)
            s.SetLong(Key("BCORes").c_str(), 1);
        else
            s.Remove(Key("BCORes").c_str());
    }
    // A missing key stands for on with the bars and for off with the background, so each is
    // written only in the other state.
    if (barOverprint_)
        s.Remove(Key("BCFOvp").c_str());
    else
        s.SetLong(Key("BCFOvp").c_str(), 0);
    if (backgroundOverprint_)
        s.SetLong(Key("BCBOvp").c_str(), 1);
    else
        s.Remove(Key("BCBOvp").c_str());
    if (!image)
        font_.WriteSettings(s, type_);
    const double black[4] = {0, 0, 0, 1};
    if (barColor_.IsEqual(MarkColor(black)))
        MarkColor::RemoveSettings(s, "BCF", type_);
    else
        barColor_.WriteSettings(s, "BCF", type_);
    if (textColor_.IsEqual(barColor_))
        MarkColor::RemoveSettings(s, "BCT", type_);
    else
        textColor_.WriteSettings(s, "BCT", type_);
    if (bodyColor_.transparent())
        MarkColor::RemoveSettings(s, "BCBC", type_);
    else
        bodyColor_.WriteSettings(s, "BCBC", type_);
    if (backgroundColor_.IsEmpty() && !backgroundColor_.transparent())
        MarkColor::RemoveSettings(s, "BCB", type_);
    else
        backgroundColor_.WriteSettings(s, "BCB", type_);
    if (hAlign_ == 0)
        s.Remove(Key("BCXOri").c_str());
    else
        s.SetLong(Key("BCXOri").c_str(), hAlign_);
    if (vAlign_ == 0)
        s.Remove(Key("BCYOri").c_str());
    else
        s.SetLong(Key("BCYOri").c_str(), vAlign_);
    if (clipping_)
        s.SetLong(Key("VDPClip").c_str(), 1);
    else
        s.Remove(Key("VDPClip").c_str());
    if (wordWrap_)
        s.SetLong(Key("VDPWdWp").c_str(), 1);
    else
        s.Remove(Key("VDPWdWp").c_str());
    if (autoReduce_ == 1.0)
        s.Remove(Key("VDPRedu").c_str());
    else
        WriteLength(s, "VDPRedu", autoReduce_);
    return true;
}

// For the plain values a missing key leaves the member as it was, and WriteSettings leaves out
// defaults, so settings should be read into an object that still has its defaults. Values go
// straight into the members, without the range checks of SetModuleWidth and SetResolution.
bool BarcodeData::ReadSettings(const ConfigFile& s) {
    int32_t v = 0;
    const char* t = nullptr;
    // Settings without a version key count as version 1, with lengths in thousandths.
    int version = 1;
    if (s.GetLong(Key("BCVs").c_str(), v) == ConfigFile::kOk)
        version = v;
    lengthScale_ = version < 2 ? 1000.0 : 100000.0;
    const double scale = lengthScale_;
    if (s.GetString(Key("BCTx").c_str(), &t) == ConfigFile::kOk && t)
        content_ = t;
    if (s.GetString(Key("BCMark").c_str(), &t) == ConfigFile::kOk && t)
        SetMarkText(t);
    if (s.GetLong(Key("BCRMp").c_str(), v) == ConfigFile::kOk)
        recordId_ = v;
    if (s.GetString(Key("BCSz").c_str(), &t) == ConfigFile::kOk && t) {
        long long a[4] = {0, 0, 0, 0};
        // Taken only if all four numbers parse. A module width or ratio of 0 or less is ignored,
        // while a bar height of 0 is kept, as it means automatic.
        if (std::sscanf(t, "%lld %lld %lld %lld", &a[0], &a[1], &a[2], &a[3]) == 4) {
            if (a[0] > 0)
                moduleWidth_ = double(a[0]) / scale;
            barHeight_ = double(a[1]) / scale;
            reduction_ = double(a[2]) / scale;
            if (a[3] > 0)
                ratio_ = double(a[3]) / scale;
        }
    }
    ReadLength(s, "BCFxWi", fixedWidth_);
    ReadLength(s, "BCFxHe", fixedHeight_);
    if (s.GetString(Key("BCMg").c_str(), &t) == ConfigFile::kOk && t) {
        long long a[5];
        int f[3];
        if (std::sscanf(t, "%lld %lld %lld %lld %lld %d %d %d", &a[0], &a[1], &a[2], &a[3], &a[4],
                        &f[0], &f[1], &f[2]) == 8) {
            leftMargin_ = double(a[0]) / scale;
            rightMargin_ = double(a[1]) / scale;
            bottomMargin_ = double(a[2]) / scale;
            topMargin_ = double(a[3]) / scale;
            frameSize_ = double(a[4]) / scale;
            cornerMarks_ = f[0] != 0;
            // Corner marks win if both flags are stored, which keeps the two exclusive as their
            // setters do.
            rectFrame_ = f[1] != 0 && !cornerMarks_;
            marginIndicator_ = f[2] != 0;
        }
    }
    if (s.GetString(Key("BCFt").c_str(), &t) == ConfigFile::kOk && t) {
        int index = 0, show = 1;
        long long size = 0;
        if (std::sscanf(t, "%d %d %lld", &index, &show, &size) == 3) {
            SetFontByIndex(index);
            showText_ = show != 0;
            fontSize_ = double(size) / scale;
        }
    }
    ReadLength(s, "BCLnS", lineSpacing_);
    if (s.GetLong(Key("BCTxtPos").c_str(), v) == ConfigFile::kOk)
        textPosition_ = v;
    ReadLength(s, "BCTxD", textDistance_);
    if (s.GetLong(Key("BCRes").c_str(), v) == ConfigFile::kOk)
        resolution_ = v;
    if (s.GetLong(Key("BCORes").c_str(), v) == ConfigFile::kOk)
        roundToResolution_ = v != 0;
    if (s.GetLong(Key("BCFOvp").c_str(), v) == ConfigFile::kOk)
        barOverprint_ = v != 0;
    if (s.GetLong(Key("BCBOvp").c_str(), v) == ConfigFile::kOk)
        backgroundOverprint_ = v != 0;
    // Runs after the base font was chosen by index, so the font's own settings come on top. The
    // character range is set last, from GetCharRange, so the type decides it.
    font_.ReadSettings(s, type_);
    int first = 0, last = 0;
    GetCharRange(first, last);
    font_.SetCharRange(first, last);
    barColor_.ReadSettings(s, "BCF", type_);
    // WriteSettings leaves out a text colour equal to the bar colour, so this copy must come
    // before the text colour's own keys are read.
    textColor_ = barColor_;
    textColor_.ReadSettings(s, "BCT", type_);
    bodyColor_.ReadSettings(s, "BCBC", type_);
    backgroundColor_.ReadSettings(s, "BCB", type_);
    if (s.GetLong(Key("BCXOri").c_str(), v) == ConfigFile::kOk)
        hAlign_ = v;
    if (s.GetLong(Key("BCYOri").c_str(), v) == ConfigFile::kOk)
        vAlign_ = v;
    if (s.GetLong(Key("VDPClip").c_str(), v) == ConfigFile::kOk)
        clipping_ = v != 0;
    if (s.GetLong(Key("VDPWdWp").c_str(), v) == ConfigFile::kOk)
        wordWrap_ = v != 0;
    ReadLength(s, "VDPRedu", autoReduce_);
    return true;
}

bool BarcodeData::ReadSettingsFromBuffer(const char* data, int length) {
    if (!data || length < 0)
        return false;
    // The copy gets a closing zero, which is not counted in length, so the caller's data need not
    // be terminated.
    std::vector<char> copy(data, data + length);
    copy.push_back(0);
    ObjRef<ConfigFile> cfg = ObjRef<ConfigFile>::adopt(new ConfigFile());
    if (cfg->Parse(copy.data(), length) != ConfigFile::kOk)
        return false;
    return ReadSettings(*cfg);
}

bool BarcodeData::ReadSettingsFile(const char* path) {
    ObjRef<ConfigFile> cfg = ObjRef<ConfigFile>::adopt(new ConfigFile());
    if (!path || cfg->Read(path) != ConfigFile::kOk)
        return false;
    const bool ok = ReadSettings(*cfg);
    // A record number from the file is dropped, whereas ReadSettingsFromBuffer keeps it.
    recordId_ = 0;
    return ok;
}

bool BarcodeData::WriteSettingsToBuffer(char* buffer, int32_t& length) const {
    ObjRef<ConfigFile> cfg = ObjRef<ConfigFile>::adopt(new ConfigFile());
    WriteSettings(*cfg);
    return cfg->Format(buffer, length) == ConfigFile::kOk;
}

bool BarcodeData::WriteSettingsFile(const char* path) const {
    if (!path)
        return false;
    ObjRef<ConfigFile> cfg = ObjRef<ConfigFile>::adopt(new ConfigFile());
    // The result is ignored, so a file that cannot be read is no failure here; only Write decides
    // the outcome.
    cfg->Read(path); // keys of other types and programs stay
    WriteSettings(*cfg);
    return cfg->Write(path) == ConfigFile::kOk;
}
