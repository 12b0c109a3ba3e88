/*
 * Turns the content of 2D marks into symbol data: escapes are decoded, the message is wrapped as
 * its data format needs and encoded, and the module matrix is built from the result. The shared
 * base decodes the text and calls UpdateSymbol when content or a symbol setting is set. For Data
 * Matrix and QR that call renews symbol_, tooLarge_ and the encoders, and the size queries, checks
 * and drawing read its stored outcome. After it at most one encoder holds output, the winner. The
 * third type has no encoders: it computes a 6 x 6 grid from the number in its content and screens
 * the page after drawing.
 */
#include "marks/barcode_data_2d.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base/any_info.h"
#include "base/config_file.h"
#include "base/text_convert.h"
#include "color/s_col_table.h"
#include "infra/hex_digit.h"
#include "marks/barcode_bitmap.h"
#include "pdf/doc/pdf_tool_x.h"
#include "pdf/doc/screening_params.h"
#include "pdf/fonts/font_encodings.h"

namespace {

// The ASCII group separator, which stands for FNC1 in the decoded text and in the messages given
// to the encoders.
constexpr char16_t kGS = 29;

bool isDigit16(char16_t c) {
    return c >= '0' && c <= '9';
}

bool startsWith(const std::u16string& t, size_t i, const char* s) {
    const size_t n = std::strlen(s);
    // The length test comes first, so callers may probe at any position up to the end of the text.
    if (i + n > t.size())
        return false;
    for (size_t k = 0; k < n; ++k)
        if (t[i + k] != char16_t(s[k]))
            return false;
    return true;
}

// Windows-1252 bytes of a UTF-16 text; characters without a code become '?'.
std::string toWindows1252(const std::u16string& text) {
    std::string out;
    out.reserve(text.size());
    FontEncodings& enc = initFontEncodings();
    enc.loadCodePage(0);
    const uint8_t* table = enc.fromUnicode[0].get();
    // Every UTF-16 unit gives exactly one byte, so a surrogate pair becomes two. Units below 128
    // pass unchanged, which keeps GS and the other control characters intact for the encoders.
    for (char16_t c : text) {
        if (c < 128)
            out += char(c);
        else
            out += char(table && table[c] ? table[c] : '?');
    }
    return out;
}

// On false the field keeps its value, so a missing or refused key leaves the current setting in
// force.
template <class T>
bool readRange(const ConfigFile& s, const std::string& key, int lo, int hi, T& field) {
    int32_t v = 0;
    // A stored value outside the range would index or size a symbol: it is ignored.
    if (s.GetLong(key.c_str(), v) != ConfigFile::kOk || v < lo || v > hi)
        return false;
    field = T(v);
    return true;
}

} // namespace

// Base -------------------------------------------------------------------------------------------

BarcodeData2D::BarcodeData2D(int type, const char* content) : BarcodeData(type, content) {
    moduleWidth_ = 1.7007874;
    showText_ = false;
    fontSize_ = 4;
    font_.SetCharRange(32, 255);
}

bool BarcodeData2D::IsEqual(const BarcodeData& other) const {
    // The cast is unchecked: other must be a 2D mark whenever the base comparison, which runs
    // first, returns true.
    return BarcodeData::IsEqual(other) &&
           binaryToText_ == static_cast<const BarcodeData2D&>(other).binaryToText_;
}

bool BarcodeData2D::SetContent(const char* text) {
    if (!BarcodeData::SetContent(text))
        return false;
    // Only accepted content reaches this point; after a refusal the symbol still matches the old
    // content.
    UpdateSymbol();
    return true;
}

void BarcodeData2D::SetContentRaw(const char* text) {
    BarcodeData::SetContentRaw(text);
    UpdateSymbol();
}

void BarcodeData2D::SetBinaryToTextEncoding(int value) {
    if (value == binaryToText_)
        return;
    binaryToText_ = value;
    UpdateSymbol();
}

// Handles two notations, chosen by the first character. A text starting with '(' has each "("
// turned into GS and its ")" dropped: "(01)123(10)A" gives GS "01123" GS "10A". In any other text
// "~FN>" and "~029" become GS and parentheses stay as data.
std::u16string BarcodeData2D::ExpandGS1Escapes(const std::u16string& t) {
    std::u16string out;
    if (!t.empty() && t[0] == '(') {
        for (size_t i = 0; i < t.size();) {
            if (t[i] == '(') {
                out += kGS;
                ++i;
                // Without a closing parenthesis the rest of the text is taken as the identifier.
                while (i < t.size() && t[i] != ')')
                    out += t[i++];
                if (i < t.size())
                    ++i;
            } else {
                out += t[i++];
            }
        }
        return out;
    }
    for (size_t i = 0; i < t.size();) {
        if (startsWith(t, i, "~FN>") || startsWith(t, i, "~029")) {
            out += kGS;
            i += 4;
        } else {
            out += t[i++];
        }
    }
    return out;
}

std::u16string BarcodeData2D::DecodeBinaryToText(const std::u16string& t, int setting) {
    // Relies on the settings from kCtrl to kDecimal being contiguous; any value outside them
    // leaves the text as it is.
    if (setting < kCtrl || setting > kDecimal)
        return t;
    std::u16string out;
    const size_t n = t.size();
    for (size_t i = 0; i < n;) {
        if (setting == kCtrl) {
            // Four units must remain, which makes the reads of t[i + 1] to t[i + 3] below stay
            // inside the text.
            if (i + 4 <= n && t[i] == '~') {
                if (startsWith(t, i, "~LF>")) {
                    out += char16_t(10);
                    i += 4;
                    continue;
                }
                if (startsWith(t, i, "~CR>")) {
                    out += char16_t(13);
                    i += 4;
                    continue;
                }
                if (startsWith(t, i, "~FN>")) {
                    out += kGS;
                    i += 4;
                    continue;
                }
                if (isDigit16(t[i + 1]) && isDigit16(t[i + 2]) && isDigit16(t[i + 3])) {
                    const int v = (t[i + 1] - '0') * 100 + (t[i + 2] - '0') * 10 + (t[i + 3] - '0');
                    // "~065" becomes 'A', while "~000" and "~256" are no codes and are copied as
                    // they stand, one character at a time.
                    if (v >= 1 && v <= 255) {
                        out += char16_t(v);
                        i += 4;
                        continue;
                    }
                }
            }
            out += t[i++];
            continue;
        }
        // A placeholder is copied whole, so that hex or decimal digits in its name are not decoded
        // and the name can still be found. Without a ']' everything up to the end is copied.
        if (startsWith(t, i, "$[")) {
            const size_t end = t.find(u']', i);
            const size_t stop = end == std::u16string::npos ? n : end + 1;
            out.append(t, i, stop - i);
            i = stop;
            continue;
        }
        // Digits are taken in pairs from the current position: "414" gives 'A' and then a literal
        // '4', since the last digit has no partner. Characters that start no pair are copied.
        if (setting == kHexa && i + 1 < n && hexDigitValue(t[i]) >= 0 &&
            hexDigitValue(t[i + 1]) >= 0) {
            out += char16_t(hexDigitValue(t[i]) * 16 + hexDigitValue(t[i + 1]));
            i += 2;
        } else if (setting == kHexPrefixed && i + 3 < n && t[i] == '0' &&
                   (t[i + 1] == 'x' || t[i + 1] == 'X') && hexDigitValue(t[i + 2]) >= 0 &&
                   hexDigitValue(t[i + 3]) >= 0) {
            out += char16_t(hexDigitValue(t[i + 2]) * 16 + hexDigitValue(t[i + 3]));
            i += 4;
        } else if (setting == kDecimal && i + 2 < n && isDigit16(t[i]) && isDigit16(t[i + 1]) &&
                   isDigit16(t[i + 2])) {
            // "065" gives 'A'. Values outside 1 to 255 become 255 here, so "000" and "300" give
            // the same character, unlike the "~nnn" form, which leaves them as text.
            const int v = (t[i] - '0') * 100 + (t[i + 1] - '0') * 10 + (t[i + 2] - '0');
            out += char16_t(v >= 1 && v <= 255 ? v : 255);
            i += 3;
        } else {
            out += t[i++];
        }
    }
    return out;
}

bool BarcodeData2D::HasControlEscapes() const {
    const std::string& c = content_;
    if (c.find("~LF>") != std::string::npos || c.find("~CR>") != std::string::npos)
        return true;
    // The bound is written as i + 3 < size because size() - 3 would wrap around for content
    // shorter than three bytes. The value of the digits is not looked at, so "~999" counts too.
    for (size_t i = 0; i + 3 < c.size(); ++i)
        if (c[i] == '~' && std::isdigit(static_cast<unsigned char>(c[i + 1])) &&
            std::isdigit(static_cast<unsigned char>(c[i + 2])) &&
            std::isdigit(static_cast<unsigned char>(c[i + 3])))
            return true;
    return false;
}

std::u16string BarcodeData2D::DecodedContent(bool gs1) const {
    // The GS1 notation is read only while no binary-to-text setting is active. With kCtrl, "~FN>"
    // and "~029" still become GS through the other decoder, but parentheses are then data.
    const std::u16string u = utf8ToUtf16(content_);
    if (gs1 && binaryToText_ == kNone)
        return ExpandGS1Escapes(u);
    return DecodeBinaryToText(u, binaryToText_);
}

double BarcodeData2D::GetBottomSpace(TextSpace text) const {
    const bool withText = text == TextSpace::Included;
    double v = bottomMargin_ + GetQuietZone();
    if (withText && showText_ && textPosition_ == 0) {
        const std::string t = GetPrintableText();
        // The text starts beyond the margin and quiet zone or at the text distance, whichever is
        // larger; the two are not added. With 4 for the first, a distance of 6, a text height of
        // 12 and a scaled font size of 10 the result is 6 + 12 + 1.5 = 19.5.
        v = std::max(v, GetTextDistance()) +
            font_.GetTextHeight(GetScaledFontSize(), t.c_str(), 0, GetLineSpacing()) +
            0.15 * GetScaledFontSize();
    }
    // Margins may be negative, so the sum is cut at zero.
    return std::max(v, 0.0);
}

double BarcodeData2D::GetTopSpace(TextSpace text) const {
    const bool withText = text == TextSpace::Included;
    double v = topMargin_ + GetQuietZone();
    // Position 1 puts the text above the symbol and 0 below it, so at most one of the two spaces
    // includes it.
    if (withText && showText_ && textPosition_ == 1) {
        const std::string t = GetPrintableText();
        v = std::max(v, GetTextDistance()) +
            font_.GetTextHeight(GetScaledFontSize(), t.c_str(), 0, GetLineSpacing());
    }
    return std::max(v, 0.0);
}

bool BarcodeData2D::ReadSettings(const ConfigFile& s) {
    const bool ok = BarcodeData::ReadSettings(s);
    int32_t v = 0;
    // The BCUEsc key is consulted only when BCBTEnc is missing or out of range; any nonzero value
    // there means kCtrl.
    if (!readRange(s, Key("BCBTEnc"), kNone, kDecimal, binaryToText_) &&
        s.GetLong(Key("BCUEsc").c_str(), v) == ConfigFile::kOk)
        binaryToText_ = v != 0 ? kCtrl : kNone;
    // This is a virtual call, so a derived class rebuilds here with its own settings not yet read.
    // It must read them afterwards and call UpdateSymbol again.
    UpdateSymbol();
    return ok;
}

bool BarcodeData2D::WriteSettings(ConfigFile& s) const {
    const bool ok = BarcodeData::WriteSettings(s);
    s.SetLong(Key("BCBTEnc").c_str(), binaryToText_);
    return ok;
}

// Data Matrix ------------------------------------------------------------------------------------

BarcodeDataDMatrix::BarcodeDataDMatrix() : BarcodeData2D(27, "0") {
    // The order decides ties: UpdateSymbol replaces the winner only by a strictly shorter output,
    // so of two equally short ones the earlier encoder is kept.
    encoders_[0] = std::make_unique<BarcodeDMatrixEncASCII>();
    encoders_[1] = std::make_unique<BarcodeDMatrixEncBase256>();
    encoders_[2] = std::make_unique<BarcodeDMatrixEncC40>();
    encoders_[3] = std::make_unique<BarcodeDMatrixEncText>();
    UpdateSymbol();
}

BarcodeDataDMatrix::BarcodeDataDMatrix(const BarcodeDataDMatrix& o)
    : BarcodeData2D(o), dimension_(o.dimension_), encodation_(o.encodation_), symbol_(o.symbol_),
      dmType_(o.dmType_), tooLarge_(o.tooLarge_) {
    // The encoders are owned through unique pointers and have to be cloned. As symbol_ and
    // tooLarge_ are copied as well, no rebuild follows.
    for (int i = 0; i < 4; ++i)
        encoders_[i].reset(static_cast<BarcodeDMatrixEncoder*>(o.encoders_[i]->Clone()));
}

bool BarcodeDataDMatrix::IsEqual(const BarcodeData& other) const {
    if (!BarcodeData2D::IsEqual(other))
        return false;
    const auto& o = static_cast<const BarcodeDataDMatrix&>(other);
    // Compares what was requested; symbol_ and tooLarge_ follow from these settings and the
    // content.
    return dimension_ == o.dimension_ && encodation_ == o.encodation_ && dmType_ == o.dmType_;
}

std::string BarcodeDataDMatrix::GetTypeName() const {
    if (dmType_ == 1)
        return "GS1-Data Matrix";
    if (dmType_ == 2)
        return "PPN-Data Matrix";
    return BarcodeData::GetTypeName();
}

double BarcodeDataDMatrix::GetSymbolWidth() const {
    return symbol_.size().cols * moduleWidth_;
}

double BarcodeDataDMatrix::GetSymbolHeight() const {
    return symbol_.size().rows * moduleWidth_;
}

std::string BarcodeDataDMatrix::BuildMessage() const {
    const bool envelope = dmType_ == 1 || dmType_ == 2;
    const std::u16string decoded = DecodedContent(envelope);
    std::string m;
    // The literal is split because a hex escape takes all hex digits that follow, so "\x1E06"
    // would be read as one character. With type 2 the content "9N123" becomes "[)>" RS "06" GS
    // "9N123" RS EOT.
    if (dmType_ == 2)
        m += "[)>\x1E"
             "06";
    // Both formats need a GS in front of the data; content that already begins with one does not
    // get a second.
    if (envelope && (decoded.empty() || decoded[0] != kGS))
        m += char(kGS);
    m += toWindows1252(decoded);
    if (dmType_ == 2)
        m += "\x1E\x04";
    return m;
}

// Needs no comparison of lengths, because UpdateSymbol resets every encoder but the one it picked.
// None is returned when the content could not be encoded.
const BarcodeDMatrixEncoder* BarcodeDataDMatrix::GetWinner() const {
    for (const auto& e : encoders_)
        if (e->HasOutput())
            return e.get();
    return nullptr;
}

int BarcodeDataDMatrix::GetUsedEncodation() const {
    const BarcodeDMatrixEncoder* w = GetWinner();
    return w ? w->GetEncodingId() : encodation_;
}

bool BarcodeDataDMatrix::UpdateSymbol() {
    // A call that comes before the encoders exist changes nothing.
    if (!encoders_[0])
        return false;
    const std::string m = BuildMessage();
    const auto* bytes = reinterpret_cast<const uint8_t*>(m.data());
    for (auto& e : encoders_)
        e->Reset();
    tooLarge_ = false;
    BarcodeDMatrixEncoder* winner = nullptr;
    // Tells apart two reasons for having no winner: content that is too long and characters an
    // encoder cannot carry. An encoder with an id above 2 that refuses a message with bytes from
    // 128 on does not count as a refusal for length.
    bool sizeRefusal = false;
    for (auto& e : encoders_) {
        if (encodation_ != 0 && encodation_ != e->GetEncodingId())
            continue;
        e->SetRequestedDimension(dimension_);
        e->SetFNC1Mapping(dmType_ != 2);
        const bool sevenBit =
            std::none_of(m.begin(), m.end(), [](char c) { return uint8_t(c) >= 128; });
        if (!e->Encode(bytes, int(m.size())) && !m.empty() && (e->GetEncodingId() <= 2 || sevenBit))
            sizeRefusal = true; // refused for its length, not for its characters
        if (e->HasOutput() && (!winner || e->length() < winner->length()))
            winner = e.get();
    }
    // Leaves output in the winner alone, which GetWinner depends on.
    for (auto& e : encoders_)
        if (e.get() != winner)
            e->Reset();
    // Automatic sizing (0) starts from the first symbol and grows below as needed.
    symbol_.SetIndex(dimension_ >= 1 && dimension_ <= 30 ? dimension_ : 1);
    if (!winner) {
        tooLarge_ = sizeRefusal;
        return false;
    }
    // A requested symbol that is too small gives way to the smallest square that holds the
    // codewords, even if a rectangular one was asked for. dimension_ keeps the request, so
    // CheckSymbolSize can report the difference.
    if (symbol_.GetDataCodewords() < winner->length())
        symbol_.SetIndex(FindSmallestECC200Square(winner->length()));
    if (!winner->AddPadding(symbol_) || !winner->AddErrorCorrection(symbol_)) {
        // Dropping the output makes GetWinner return none, so no half-finished symbol can be
        // drawn.
        winner->Reset();
        tooLarge_ = true;
        return false;
    }
    return true;
}

// False means that the symbol built is not the one requested, or that none could be built.
// Automatic size is satisfied by any symbol that holds the content. The message is optional and
// cut at size.
bool BarcodeDataDMatrix::CheckSymbolSize(char* message, int size) const {
    const bool fits = !tooLarge_;
    if (fits && (dimension_ == 0 || dimension_ == symbol_.GetIndex()))
        return true;
    if (message && size > 0) {
        const std::string used =
            fits ? GetDMatrixDimensionName(symbol_.GetIndex()) : GetDMatrixDimensionName(24);
        std::snprintf(message, size_t(size), "DataMatrix  %s  ->  %s",
                      GetDMatrixDimensionName(dimension_).c_str(), used.c_str());
    }
    return false;
}

namespace {

// The refusal of content a 2D symbology holds in no symbol, or cannot encode at all.
std::string refuse2DContent(size_t bytes, bool tooLarge) {
    return std::to_string(bytes) + (tooLarge ? " bytes of content, too large for any symbol"
                                             : " bytes of content it cannot encode");
}

} // namespace

bool BarcodeDataDMatrix::CheckContent(std::string& refusal) const {
    // The bare placeholder passes, since its real content is filled in later. The byte count in
    // the refusal is that of the stored UTF-8 content, not of the message built from it.
    if (IsPlaceholderOnly() || (GetWinner() && !tooLarge_))
        return true;
    refusal = refuse2DContent(content_.size(), tooLarge_);
    return false;
}

BarcodeBitmap* BarcodeDataDMatrix::CreateModuleMatrix() const {
    // Finder patterns alone would be drawn as a symbol that reads as nothing.
    if (!GetWinner())
        return nullptr;
    return BuildDataMatrixModules(GetWinner(), symbol_);
}

void BarcodeDataDMatrix::SetDMatrixType(int type) {
    if (type == dmType_)
        return;
    dmType_ = type;
    // The GS1 notation is expanded only with binary-to-text off, so choosing one of the special
    // formats switches it off.
    if (type != 0)
        binaryToText_ = kNone;
    UpdateSymbol();
}

void BarcodeDataDMatrix::SetDimension(int dimension) {
    if (dimension == dimension_)
        return;
    dimension_ = dimension;
    UpdateSymbol();
}

void BarcodeDataDMatrix::SetEncodation(int encodation) {
    if (encodation == encodation_)
        return;
    // With 0 all encoders compete for the shortest output; another value admits only the encoder
    // with that id.
    encodation_ = encodation;
    UpdateSymbol();
}

bool BarcodeDataDMatrix::ReadSettings(const ConfigFile& s) {
    const bool ok = BarcodeData2D::ReadSettings(s);
    readRange(s, Key("BCDim"), 0, 30, dimension_);
    readRange(s, Key("BCEnc"), 0, 4, encodation_);
    readRange(s, Key("BCDMType"), 0, 2, dmType_);
    // The rebuild inside the base call used the previous values of these three settings; this one
    // brings the symbol in line with them.
    UpdateSymbol();
    return ok;
}

bool BarcodeDataDMatrix::WriteSettings(ConfigFile& s) const {
    const bool ok = BarcodeData2D::WriteSettings(s);
    s.SetLong(Key("BCDim").c_str(), dimension_);
    s.SetLong(Key("BCEnc").c_str(), encodation_);
    s.SetLong(Key("BCDMType").c_str(), dmType_);
    return ok;
}

// QR ---------------------------------------------------------------------------------------------

BarcodeDataQR::BarcodeDataQR() : BarcodeData2D(32, "0") {
    // Ordered from the narrowest character set to the widest, because automatic mode takes the
    // first encoder that can carry the message. SetEncoding also depends on it, indexing the array
    // by encoding - 1.
    encoders_[0] = std::make_unique<BarcodeQREncNumeric>();
    encoders_[1] = std::make_unique<BarcodeQREncAlphanum>();
    encoders_[2] = std::make_unique<BarcodeQREncByte>();
    UpdateSymbol();
}

BarcodeDataQR::BarcodeDataQR(const BarcodeDataQR& o)
    : BarcodeData2D(o), version_(o.version_), encoding_(o.encoding_), symbol_(o.symbol_),
      qrType_(o.qrType_), tooLarge_(o.tooLarge_) {
    for (int i = 0; i < 3; ++i)
        encoders_[i].reset(static_cast<BarcodeQREncoder*>(o.encoders_[i]->Clone()));
}

bool BarcodeDataQR::IsEqual(const BarcodeData& other) const {
    if (!BarcodeData2D::IsEqual(other))
        return false;
    const auto& o = static_cast<const BarcodeDataQR&>(other);
    return version_ == o.version_ && encoding_ == o.encoding_ && qrType_ == o.qrType_ &&
           symbol_.level() == o.symbol_.level();
}

bool BarcodeDataQR::IsValidCharW(wchar_t character) const {
    // Tested before the casts below, which would cut a larger value to 16 bits and could turn it
    // into a valid digit or letter.
    if (character > 0xFFFF)
        return encoding_ != 1 && encoding_ != 2;
    if (encoding_ == 1)
        return encoders_[0]->IsValidCharW(char16_t(character), {});
    if (encoding_ == 2)
        return encoders_[1]->IsValidCharW(char16_t(character), {.ctrl = binaryToText_ == kCtrl});
    return true;
}

std::string BarcodeDataQR::GetPrintableText() const {
    std::string t = BarcodeData::GetPrintableText();
    // QR's alphanumeric mode has no lower-case letters, so the printed text shows what the symbol
    // carries: "abc-1" is printed as "ABC-1". Bytes of multi-byte UTF-8 characters lie outside a
    // to z and stay unchanged.
    if (encoding_ == 2)
        for (char& c : t)
            if (c >= 'a' && c <= 'z')
                c = char(c - 32);
    return t;
}

std::string BarcodeDataQR::BuildMessage() const {
    const bool gs1 = qrType_ == 1;
    const std::u16string decoded = DecodedContent(gs1);
    std::string m;
    if (gs1 && binaryToText_ == kNone && (decoded.empty() || decoded[0] != kGS))
        m += char(kGS);
    // Setting 4 keeps the text as UTF-8, the others use one byte per UTF-16 unit: U+00E9 is sent
    // as C3 A9 with 4 and as E9 otherwise.
    if (encoding_ == 4)
        m += wideToUtf8(utf16ToWide(decoded));
    else
        m += toWindows1252(decoded);
    return m;
}

const BarcodeQREncoder* BarcodeDataQR::GetWinner() const {
    for (const auto& e : encoders_)
        if (e->HasOutput())
            return e.get();
    return nullptr;
}

int BarcodeDataQR::GetUsedEncoding() const {
    if (encoding_ != 0)
        return encoding_;
    const BarcodeQREncoder* w = GetWinner();
    return w ? w->GetEncodingId() : 0;
}

bool BarcodeDataQR::UpdateSymbol() {
    if (!encoders_[0])
        return false;
    const std::string m = BuildMessage();
    const auto* bytes = reinterpret_cast<const uint8_t*>(m.data());
    const int n = int(m.size());
    for (auto& e : encoders_)
        e->Reset();
    tooLarge_ = false;
    // The mode is chosen by the encoders' own character test, the one Encode applies: a
    // message the chosen mode cannot carry never becomes an all-pad symbol.
    BarcodeQREncoder* chosen = nullptr;
    if (encoding_ != 0) {
        for (auto& e : encoders_)
            if (e->SupportsEncoding(encoding_)) {
                chosen = e.get();
                break;
            }
        if (chosen && chosen->GetEncodingId() != 3 &&
            !chosen->IsValidText(bytes, n, {.strict = true})) {
            // The setting itself is overwritten, so after content that does not suit the chosen
            // mode the mark stays in automatic mode, and WriteSettings stores 0.
            encoding_ = 0;
            chosen = nullptr;
        }
    }
    // Also entered when the block above has just fallen back. The encoder with id 3 is accepted
    // without a test, as it takes any bytes.
    if (encoding_ == 0)
        for (auto& e : encoders_)
            if (e->IsValidText(bytes, n, {.strict = true}) || e->GetEncodingId() == 3) {
                chosen = e.get();
                break;
            }
    // The error level has no field of its own: it lives in symbol_, and every Set call here has to
    // pass it on.
    const int level = symbol_.level();
    if (!chosen) {
        symbol_.Set(version_ >= 1 && version_ <= 40 ? version_ : 1, level);
        return false;
    }
    const int mode = chosen->GetEncodingId();
    int count = chosen->CountValues(bytes, n);
    if (mode == 2 && n > 0 && bytes[0] == kGS)
        ++count; // the FNC1-first indicator
    // Sizing comes before encoding, as the capacity of a version depends on the mode and the error
    // level. A result above 40 means that no version fits.
    int v = FindSmallestQRVersion(count, mode, level);
    if (v > 40) {
        // Content no version holds is refused whole, never cut at the capacity.
        symbol_.Set(40, level);
        tooLarge_ = true;
        return false;
    }
    // The requested version is a minimum: if the content needs version 3, a request for 5 gives 5
    // and a request for 2 gives 3.
    v = std::max(v, version_ >= 1 && version_ <= 40 ? version_ : 1);
    symbol_.Set(v, level);
    // The encoder works on its own copy of the symbol, which must have the final version and level
    // before Encode runs. Padding follows the data, and error correction is computed over both.
    chosen->symbol().Assign(symbol_);
    chosen->Encode(bytes, n);
    if (chosen->AddPadding())
        chosen->AddErrorCorrection();
    return true;
}

bool BarcodeDataQR::CheckSymbolSize(char* message, int size) const {
    if (!tooLarge_ && (version_ == 0 || version_ == symbol_.version()))
        return true;
    if (message && size > 0) {
        const int req = version_ >= 1 && version_ <= 40 ? version_ : symbol_.version();
        // A QR symbol of version v has 4 * v + 17 modules a side. A request for version 2 that
        // ended as version 5 reads "V02 25 x 25  ->  V05 37 x 37".
        const int rs = 4 * req + 17, us = symbol_.GetSize();
        std::snprintf(message, size_t(size), "QR  V%02d %d x %d  ->  V%02d %d x %d", req, rs, rs,
                      symbol_.version(), us, us);
    }
    return false;
}

bool BarcodeDataQR::CheckContent(std::string& refusal) const {
    if (IsPlaceholderOnly() || (GetWinner() && !tooLarge_))
        return true;
    refusal = refuse2DContent(content_.size(), tooLarge_);
    return false;
}

BarcodeBitmap* BarcodeDataQR::CreateModuleMatrix() const {
    return BuildQRModules(GetWinner());
}

void BarcodeDataQR::SetQRType(int type) {
    if (type == qrType_)
        return;
    qrType_ = type;
    if (type != 0) {
        binaryToText_ = kNone;
        // The message now begins with GS, which numeric mode cannot hold, so the setting moves on
        // to alphanumeric.
        if (encoding_ == 1)
            encoding_ = 2;
    }
    UpdateSymbol();
}

void BarcodeDataQR::SetErrorLevel(int level) {
    if (level == symbol_.level() || level < 0 || level > 3)
        return;
    // Stores the level where UpdateSymbol picks it up; the version passed here is replaced by the
    // rebuild.
    symbol_.Set(symbol_.version(), level);
    UpdateSymbol();
}

void BarcodeDataQR::SetEncoding(int encoding) {
    if (encoding == encoding_)
        return;
    if (encoding == 1 || encoding == 2) {
        const std::u16string u = utf8ToUtf16(content_);
        const BarcodeQREncoder* e = encoders_[encoding - 1].get();
        // The restricted modes are refused without a change when the present content does not fit
        // them. The test runs on the content before decoding, so it is told whether control
        // escapes are in use.
        if (!e->IsValidTextW(u.data(), int(u.size()), {.ctrl = binaryToText_ == kCtrl}))
            return;
    }
    encoding_ = encoding;
    UpdateSymbol();
}

void BarcodeDataQR::SetVersion(int version) {
    if (version < 0 || version > 40 || version == version_)
        return;
    version_ = version;
    UpdateSymbol();
}

bool BarcodeDataQR::ReadSettings(const ConfigFile& s) {
    const bool ok = BarcodeData2D::ReadSettings(s);
    readRange(s, Key("BCDim"), 0, 40, version_);
    readRange(s, Key("BCEnc"), 0, 5, encoding_);
    // A local copy is needed because the level is held inside symbol_; a missing or out-of-range
    // key leaves it as it was.
    int level = symbol_.level();
    if (readRange(s, Key("BCErL"), 0, 3, level))
        symbol_.Set(symbol_.version(), level);
    readRange(s, Key("BCQRType"), 0, 1, qrType_);
    UpdateSymbol();
    return ok;
}

bool BarcodeDataQR::WriteSettings(ConfigFile& s) const {
    const bool ok = BarcodeData2D::WriteSettings(s);
    // Stores the requested version, not the one the content led to, so that automatic sizing
    // survives saving and loading.
    s.SetLong(Key("BCDim").c_str(), version_);
    s.SetLong(Key("BCEnc").c_str(), encoding_);
    s.SetLong(Key("BCErL").c_str(), symbol_.level());
    s.SetLong(Key("BCQRType").c_str(), qrType_);
    return ok;
}

// Zentrik ----------------------------------------------------------------------------------------

BarcodeDataZentrik::BarcodeDataZentrik()
    : BarcodeData2D(33, "0"), screening_(std::make_unique<ScreeningParams>()),
      inks_(std::make_unique<SColTable>(20)) {
    moduleWidth_ = 4;
    showText_ = false;
    backgroundColor_.setTransparent(true);
    font_.SetCharRange('0', '9');
    // Passes the ink table along, so inks_ must exist by now; the initializer list has created it.
    screening_->setZentrikDefaults(*inks_);
}

// Both parameter objects are copied in depth, so changing the screening of a clone does not touch
// the original.
BarcodeDataZentrik::BarcodeDataZentrik(const BarcodeDataZentrik& other)
    : BarcodeData2D(other), screening_(std::make_unique<ScreeningParams>(*other.screening_)),
      inks_(std::make_unique<SColTable>(*other.inks_)) {}

// Defaulted here, where ScreeningParams and SColTable are complete types, as the unique pointers
// need to delete them.
BarcodeDataZentrik::~BarcodeDataZentrik() = default;

namespace {

template <typename Char>
unsigned long long leadingNumber(const Char* text) {
    unsigned long long v = 0;
    // Reads digits up to the first other character: "123A5" gives 123, and a null or non-numeric
    // text gives 0.
    for (const Char* p = text; p && *p >= '0' && *p <= '9'; ++p) {
        v = v * 10 + unsigned(*p - '0');
        // Stopping at 2^40 prevents overflow on long digit strings, and the value returned is
        // still far above the 2^30 limit that IsValidContent tests.
        if (v >= (1ULL << 40))
            break;
    }
    return v;
}

} // namespace

unsigned long long BarcodeDataZentrik::GetNumber(const char* text) {
    return leadingNumber(text);
}

unsigned long long BarcodeDataZentrik::GetNumberW(const wchar_t* text) {
    return leadingNumber(text);
}

bool BarcodeDataZentrik::IsEqual(const BarcodeData& other) const {
    if (!BarcodeData2D::IsEqual(other))
        return false;
    const auto& o = static_cast<const BarcodeDataZentrik&>(other);
    return *screening_ == *o.screening_ && inks_->isEqual(*o.inks_);
}

// Takes copies, so the caller keeps its objects. A null argument leaves that part unchanged.
void BarcodeDataZentrik::SetScreening(const ScreeningParams* screening, const SColTable* inks) {
    if (screening)
        screening_ = std::make_unique<ScreeningParams>(*screening);
    if (inks)
        inks_ = std::make_unique<SColTable>(*inks);
}

bool BarcodeDataZentrik::FinishOnPage(PDFTool* tool, int32_t page) {
    if (!tool || !tool->getPDDoc() || page < 0 || page >= tool->numPages())
        return false;
    int32_t screened = 0;
    {
        // The block ends the life of the second tool before the info of the first one is read for
        // errors.
        PDFToolX second(*tool);
        // Only the first of the six entries is filled; the others are null.
        const ScreeningParams* params[6] = {screening_.get()};
        const SColTable* tables[6] = {inks_.get()};
        screened = second.applyScreening(page, page, params, tables, nullptr, nullptr);
    }
    const AnyInfo* info = tool->getInfo();
    // Succeeds only if something was screened and no error is recorded; a tool without info counts
    // as having none.
    return screened > 0 && !(info && info->hasErrors());
}

bool BarcodeDataZentrik::ReadSettings(const ConfigFile& s) {
    if (!BarcodeData2D::ReadSettings(s))
        return false;
    bool ok = false;
    // Screening and inks are read into locals and taken over together at the end, so a failure in
    // either leaves both old ones in place. The settings read by the base call above are kept even
    // then.
    ScreeningParams screening(s, &ok);
    if (!ok)
        return false;
    // An absent table is no table: without its count the reader would give an empty one.
    int32_t count = 0;
    if (s.GetLong("SCT_NUM", count) != ConfigFile::kOk)
        return false;
    SColTable inks(20);
    if (!inks.readConfig(s))
        return false;
    SetScreening(&screening, &inks);
    return true;
}

bool BarcodeDataZentrik::WriteSettings(ConfigFile& s) const {
    const bool ok = BarcodeData2D::WriteSettings(s);
    // ok stands last, so a failure in the base part does not stop the screening and the inks from
    // being written.
    return screening_->write(s) && inks_->writeConfig(s) && ok;
}

bool BarcodeDataZentrik::IsValidContent(const char* text) const {
    // The grid carries 30 data bits, so 1073741823 is the largest number accepted.
    return BarcodeData::IsValidContent(text) && GetNumber(text) < (1ULL << 30);
}

bool BarcodeDataZentrik::IsValidContentW(const wchar_t* text) const {
    // The narrow form is checked by IsValidContent, so the 30-bit limit holds for wide texts as
    // well.
    return IsValidAsciiContentW(text);
}

BarcodeBitmap* BarcodeDataZentrik::CreateModuleMatrix() const {
    // Indexed by row, then column. Codes 0 to 29 name the bit of the number a cell shows, 30 and
    // 31 are parity cells, 32 is dark and 33 light. Three corners are dark and the fourth is
    // light, which fixes the orientation.
    static const int kCodes[6][6] = {{32, 0, 4, 5, 13, 32},   {1, 3, 6, 12, 14, 21},
                                     {2, 7, 11, 15, 20, 22},  {8, 10, 30, 19, 23, 28},
                                     {9, 16, 18, 24, 27, 29}, {32, 17, 25, 26, 31, 33}};
    // Content set without validation may be larger; the mask keeps its low 30 bits.
    const unsigned long long n = GetNumber(content_.c_str()) & ((1ULL << 30) - 1);
    // True when the number of set bits in the range, both ends included, is odd.
    auto parity = [&](int from, int to) {
        int p = 0;
        for (int k = from; k <= to; ++k)
            p ^= int((n >> k) & 1);
        return p != 0;
    };
    auto* m = new BarcodeBitmap(6, 6, BarcodeBitmap::Module::Light);
    for (int r = 0; r < 6; ++r)
        for (int c = 0; c < 6; ++c) {
            const int code = kCodes[r][c];
            bool dark = false;
            // For the number 5, bits 0 and 2 are set: row 0, column 1 and row 2, column 0 become
            // dark. Both set bits fall in the range 0 to 14, so the parity there is even and cell
            // 30 stays light, as does cell 31.
            if (code < 30)
                dark = (n >> code) & 1;
            else if (code == 30)
                dark = parity(0, 14);
            else if (code == 31)
                dark = parity(15, 29);
            else
                dark = code == 32;
            // Set takes the column before the row, the reverse of the table's index order.
            m->Set(c, r, BarcodeBitmap::moduleOf(dark));
        }
    return m;
}
