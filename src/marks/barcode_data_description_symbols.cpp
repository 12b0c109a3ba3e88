// What the symbologies add to a barcode's description for the verification system: the EAN
// add-on, Code 39's start and stop characters, and the size, encodation and error level of
// the two-dimensional codes, as readable keys and as attributes of the BarCode element.
#include <cstdio>
#include <string>

#include "base/config_file.h"
#include "marks/barcode_data_2d.h"
#include "marks/barcode_data_code39.h"
#include "marks/barcode_data_ean.h"
#include "marks/barcode_dmatrix_encoder.h"
#include "pdf/cos/pdf_content_buf.h"

namespace {

// Hands back the buffer's own result, so the && chains in the WriteSymbolXML methods stop at the
// first write that fails.
bool writeSymbolAttributes(PDFContentBuf& buf, const std::string& text) {
    return buf.Write(text.data(), static_cast<ASInt32>(text.size()));
}

// The leading space lets several attributes be joined and appended straight after an element name
// or an earlier attribute. The value goes in as it is, with no escaping.
std::string symbolAttribute(const char* name, const std::string& value) {
    return std::string(" ") + name + "=\"" + value + "\"";
}

// Zero is the automatic choice and is answered here, before the table of real sizes is asked.
std::string dmatrixDimensionName(int dimension) {
    return dimension == 0 ? "Automatic" : GetDMatrixDimensionName(dimension);
}

// Encodations count from 1, so 3 reads names[2], "C40". Zero and numbers outside 1 to 4 come out
// as "Automatic".
const char* dmatrixEncodationName(int encodation) {
    static const char* const names[] = {"ASCII", "Base256", "C40", "Text"};
    return encodation >= 1 && encodation <= 4 ? names[encodation - 1] : "Automatic";
}

std::string qrVersionName(int version) {
    if (version == 0)
        return "Automatic";
    // A QR symbol has 21 modules a side at version 1 and grows by 4 with each version. Version 7
    // gives 17 + 28 = 45 and the text "V07   45 x 45".
    const int size = 17 + 4 * version;
    char text[48];
    std::snprintf(text, sizeof text, "V%02d   %d x %d", version, size, size);
    return text;
}

const char* qrEncodingName(int encoding) {
    static const char* const names[] = {"Numeric", "AlphaNumeric", "Byte", "UTF-8", "Kanji"};
    return encoding >= 1 && encoding <= 5 ? names[encoding - 1] : "Automatic";
}

// Empty for a level outside L, M, Q, H.
const char* qrLevelName(int level) {
    // Unlike the encoding names, levels count from 0: 0 is L and 3 is H.
    static const char* const names[] = {"L", "M", "Q", "H"};
    return level >= 0 && level <= 3 ? names[level] : "";
}

} // namespace

void BarcodeDataEAN::WriteDescription(ConfigFile& settings) const {
    BarcodeData::WriteDescription(settings);
    // The add-on keys are written together or not at all; without an add-on, its stored distance
    // and position stay out of the description.
    if (addOn_.empty())
        return;
    settings.SetString("EANAddOnText", addOn_.c_str());
    settings.SetDouble("EANAddOnDistance", addOnDistance_);
    static const char* const positions[] = {"Below", "Above", "Left", "Right"};
    // The position is described when text is shown and the number is a known index, such as 1 for
    // "Above". Other numbers leave the key out and must not reach the array.
    if (showText_ && addOnTextPosition_ >= 0 && addOnTextPosition_ <= 3)
        settings.SetString("EANAddOnTextPosition", positions[addOnTextPosition_]);
}

void BarcodeDataCode39::WriteDescription(ConfigFile& settings) const {
    BarcodeData::WriteDescription(settings);
    if (showText_)
        settings.SetString("Code39ShowStartStop", showStartStop_ ? "true" : "false");
}

// Having nothing to write counts as success, so a caller's && chain goes on. Hexa is always
// stated, while Ctrl is stated only if the content has placeholders or control escapes for it to
// act on.
bool BarcodeData2D::WriteBinaryToTextXML(PDFContentBuf& buf) const {
    if (binaryToText_ == kHexa)
        return writeSymbolAttributes(buf, symbolAttribute("BinaryToTextEncoding", "Hexa"));
    if (binaryToText_ == kCtrl && (HasPlaceholders() || HasControlEscapes()))
        return writeSymbolAttributes(buf, symbolAttribute("BinaryToTextEncoding", "Ctrl"));
    return true;
}

void BarcodeDataDMatrix::WriteDescription(ConfigFile& settings) const {
    BarcodeData::WriteDescription(settings);
    settings.SetString("DMatrixDimension", dmatrixDimensionName(dimension_).c_str());
    settings.SetString("DMatrixEncoding", dmatrixEncodationName(encodation_));
    settings.SetString("DMatrixType", dmType_ == 1 ? "GS1" : dmType_ == 2 ? "PPN" : "Standard");
}

// The base attributes come first, then the size and encodation, then the binary-to-text mode. A
// failed write skips the rest, but what was already written stays in the buffer.
bool BarcodeDataDMatrix::WriteSymbolXML(PDFContentBuf& buf) const {
    return BarcodeData::WriteSymbolXML(buf) &&
           writeSymbolAttributes(
               buf, symbolAttribute("DMatrixDimension", dmatrixDimensionName(dimension_)) +
                        symbolAttribute("DMatrixEncoding", dmatrixEncodationName(encodation_))) &&
           WriteBinaryToTextXML(buf);
}

void BarcodeDataQR::WriteDescription(ConfigFile& settings) const {
    BarcodeData::WriteDescription(settings);
    settings.SetString("QRVersion", qrVersionName(version_).c_str());
    settings.SetString("QREncoding", qrEncodingName(encoding_));
    // An unknown level yields an empty name whose first character is the terminator, so the test
    // fails and the key is left out. WriteSymbolXML applies the same test to its attribute.
    if (*qrLevelName(GetErrorLevel()))
        settings.SetString("QRErrorLevel", qrLevelName(GetErrorLevel()));
    settings.SetString("QRType", qrType_ != 0 ? "GS1" : "Standard");
}

bool BarcodeDataQR::WriteSymbolXML(PDFContentBuf& buf) const {
    // The text is prepared before the base class writes, but it still follows the base attributes
    // in the buffer because of the order in the return statement.
    std::string text = symbolAttribute("QRVersion", qrVersionName(version_)) +
                       symbolAttribute("QREncoding", qrEncodingName(encoding_));
    if (*qrLevelName(GetErrorLevel()))
        text += symbolAttribute("QRErrorLevel", qrLevelName(GetErrorLevel()));
    return BarcodeData::WriteSymbolXML(buf) && writeSymbolAttributes(buf, text) &&
           WriteBinaryToTextXML(buf);
}
