// The two-dimensional symbologies: the common base (binary-to-text decoding, GS1 input forms),
// Data Matrix ECC 200 with its GS1 and PPN variants, QR Code with its GS1 variant, and the
// 6 x 6 Zentrik screen-dot code.
#pragma once

#include <memory>
#include <string>

#include "marks/barcode_data.h"
#include "marks/barcode_dmatrix_encoder.h"
#include "marks/barcode_qr_encoder.h"

class ScreeningParams;
class SColTable;

class BarcodeData2D : public BarcodeData {
public:
    enum BinaryToText { kNone = 0, kCtrl = 1, kHexa = 2, kHexPrefixed = 3, kDecimal = 4 };

    bool IsEqual(const BarcodeData& other) const override;
    bool SetContent(const char* text) override;
    void SetContentRaw(const char* text) override;
    bool IsValidCharW(wchar_t) const override { return true; }
    bool IsValidChar(char) const override { return true; }
    void GetCharRange(int& first, int& last) const override {
        first = 32;
        last = 255;
    }
    int GetMaxLength() const override { return 2000; }
    double GetMinModuleWidth() const override { return 0.05; }
    double GetMaxModuleWidth() const override { return 144; }
    double GetNominalModuleWidth() const override { return 1.7007874; }
    double GetBottomSpace(TextSpace text) const override;
    double GetTopSpace(TextSpace text) const override;
    bool Is2D() const override { return true; }
    bool HasLeftIndicator() const override { return false; }
    bool HasRightIndicator() const override { return false; }
    bool CanChangeBarHeight() const override { return false; }
    bool ReadSettings(const ConfigFile& settings) override;
    bool WriteSettings(ConfigFile& settings) const override;

    virtual bool UpdateSymbol() { return true; }
    void SetBinaryToTextEncoding(int value);
    int GetBinaryToTextEncoding() const { return binaryToText_; }

    static std::u16string ExpandGS1Escapes(const std::u16string& text);
    static std::u16string DecodeBinaryToText(const std::u16string& text, int setting);
    bool HasControlEscapes() const;
    // The BinaryToTextEncoding attribute of the BarCode element, when one is due.
    bool WriteBinaryToTextXML(PDFContentBuf& buf) const;

protected:
    BarcodeData2D(int type, const char* content);
    // The content as UTF-16 after the input form (GS1 escapes or binary-to-text decoding).
    std::u16string DecodedContent(bool gs1) const;
    int binaryToText_ = kNone;
};

class BarcodeDataDMatrix : public BarcodeData2D {
public:
    BarcodeDataDMatrix();
    BarcodeDataDMatrix(const BarcodeDataDMatrix& other);
    BarcodeData* Clone() const override { return new BarcodeDataDMatrix(*this); }

    bool IsEqual(const BarcodeData& other) const override;
    int GetMaxLength() const override { return 3116; }
    double GetQuietZone() const override { return moduleWidth_; }
    double GetSymbolWidth() const override;
    double GetSymbolHeight() const override;
    std::string GetTypeName() const override;
    bool CheckSymbolSize(char* message, int size) const override;
    bool CheckContent(std::string& refusal) const override;
    BarcodeBitmap* CreateModuleMatrix() const override;
    bool UpdateSymbol() override;
    bool ReadSettings(const ConfigFile& settings) override;
    bool WriteSettings(ConfigFile& settings) const override;
    void WriteDescription(ConfigFile& settings) const override;
    bool WriteSymbolXML(PDFContentBuf& buf) const override;

    void SetDMatrixType(int type);
    void SetDimension(int dimension);
    void SetEncodation(int encodation);
    int GetDMatrixType() const { return dmType_; }
    int GetDimension() const { return dimension_; }
    int GetEncodation() const { return encodation_; }
    int GetUsedEncodation() const;
    const BarcodeECC200Symbol& GetSymbol() const { return symbol_; }
    // The encoder that holds output, none when no encodation could take the message.
    const BarcodeDMatrixEncoder* GetWinner() const;
    // The byte message of the content (envelopes and code page applied).
    std::string BuildMessage() const;

private:
    int dimension_ = 0;
    int encodation_ = 0;
    BarcodeECC200Symbol symbol_;
    int dmType_ = 0;
    std::unique_ptr<BarcodeDMatrixEncoder> encoders_[4];
    bool tooLarge_ = false;
};

class BarcodeDataQR : public BarcodeData2D {
public:
    BarcodeDataQR();
    BarcodeDataQR(const BarcodeDataQR& other);
    BarcodeData* Clone() const override { return new BarcodeDataQR(*this); }

    bool IsEqual(const BarcodeData& other) const override;
    int GetMaxLength() const override { return 7089; }
    bool IsValidCharW(wchar_t character) const override;
    bool IsValidChar(char character) const override {
        return IsValidCharW(static_cast<unsigned char>(character));
    }
    double GetQuietZone() const override { return 4 * moduleWidth_; }
    double GetSymbolWidth() const override { return symbol_.GetSize() * moduleWidth_; }
    double GetSymbolHeight() const override { return symbol_.GetSize() * moduleWidth_; }
    std::string GetTypeName() const override { return qrType_ ? "GS1-QR" : "QR"; }
    std::string GetPrintableText() const override;
    bool CheckSymbolSize(char* message, int size) const override;
    bool CheckContent(std::string& refusal) const override;
    BarcodeBitmap* CreateModuleMatrix() const override;
    bool UpdateSymbol() override;
    bool ReadSettings(const ConfigFile& settings) override;
    bool WriteSettings(ConfigFile& settings) const override;
    void WriteDescription(ConfigFile& settings) const override;
    bool WriteSymbolXML(PDFContentBuf& buf) const override;

    void SetQRType(int type);
    void SetErrorLevel(int level);
    void SetEncoding(int encoding);
    void SetVersion(int version);
    int GetQRType() const { return qrType_; }
    int GetErrorLevel() const { return symbol_.level(); }
    int GetEncoding() const { return encoding_; }
    int GetVersion() const { return version_; }
    int GetUsedEncoding() const;
    int GetUsedVersion() const { return symbol_.version(); }
    const BarcodeQREncoder* GetWinner() const;
    std::string BuildMessage() const;

private:
    int version_ = 0;
    int encoding_ = 0;
    BarcodeQRSymbol symbol_{1, 1};
    int qrType_ = 0;
    std::unique_ptr<BarcodeQREncoder> encoders_[3];
    bool tooLarge_ = false;
};

// Besides its number the Zentrik holds the screening it applies to the page it is drawn on: one
// screening record and the inks it covers, owned and copied deeply.
class BarcodeDataZentrik : public BarcodeData2D {
public:
    BarcodeDataZentrik();
    BarcodeDataZentrik(const BarcodeDataZentrik& other);
    ~BarcodeDataZentrik() override;
    BarcodeData* Clone() const override { return new BarcodeDataZentrik(*this); }

    int GetMaxLength() const override { return 10; }
    bool IsValidCharW(wchar_t character) const override {
        return character >= L'0' && character <= L'9';
    }
    bool IsValidChar(char character) const override { return character >= '0' && character <= '9'; }
    void GetCharRange(int& first, int& last) const override {
        first = '0';
        last = '9';
    }
    bool IsValidContent(const char* text) const override;
    bool IsValidContentW(const wchar_t* text) const override;
    double GetMinModuleWidth() const override { return 1; }
    double GetMaxModuleWidth() const override { return 24; }
    double GetNominalModuleWidth() const override { return 4; }
    double GetSymbolWidth() const override { return 6 * moduleWidth_; }
    double GetSymbolHeight() const override { return 6 * moduleWidth_; }
    double GetQuietZone() const override { return 0; }
    bool CanShowText() const override { return false; }
    BarcodeBitmap* CreateModuleMatrix() const override;
    bool IsEqual(const BarcodeData& other) const override;
    // Applies the held screening to the page through a second tool over the tool's document;
    // false when nothing was screened or the tool's messages hold an error.
    bool FinishOnPage(PDFTool* tool, int32_t page) override;
    bool FinishesOnPage() const override { return true; }
    // Reads the screening and its inks besides the 2D keys; both replace the held ones only when
    // both were read, and the result says whether they were.
    bool ReadSettings(const ConfigFile& settings) override;
    bool WriteSettings(ConfigFile& settings) const override;

    // Each given object replaces the held one by a copy; null keeps it.
    void SetScreening(const ScreeningParams* screening, const SColTable* inks);
    const ScreeningParams& GetScreening() const { return *screening_; }
    const SColTable& GetInks() const { return *inks_; }

    static unsigned long long GetNumber(const char* text);
    static unsigned long long GetNumberW(const wchar_t* text);

private:
    std::unique_ptr<ScreeningParams> screening_;
    std::unique_ptr<SColTable> inks_;
};
