// Interleaved 2 of 5 with its fixed-length GS1 forms ITF-14 and ITF-16, and Codabar.
#pragma once

#include "marks/barcode_data.h"

// Variable-length form with an optional check digit. The fixed-length forms derive from it and
// alter its behaviour mainly through GetMinLength and GetMaxLength.
class BarcodeDataI25 : public BarcodeData {
public:
    BarcodeDataI25() : BarcodeDataI25(8, "00") {}
    BarcodeData* Clone() const override { return new BarcodeDataI25(*this); }

    bool HasCheckDigit() const override { return checkDigit_; }
    bool IsCheckDigitOptional() const override { return true; }
    void SetCheckDigit(bool on) override;
    bool SetContent(const char* text) override;
    bool IsValidContent(const char* text) const override;
    bool IsValidContentW(const wchar_t* text) const override;
    char ComputeCheckDigit(const char* text) const override;
    char ComputeCheckDigitW(const wchar_t* text) const override;
    bool UsesRatio() const override { return true; }
    double GetSymbolWidth() const override;
    double GetSymbolHeight() const override;
    std::string GetPrintableText() const override;
    bool ReadSettings(const ConfigFile& settings) override;
    bool WriteSettings(ConfigFile& settings) const override;

protected:
    BarcodeDataI25(int type, const char* content) : BarcodeData(type, content) {}
    // When on, SetContent sees to it that accepted content ends with its check digit. Set it
    // through SetCheckDigit, which adjusts content_ to match.
    bool checkDigit_ = false;
};

// The check digit is compulsory here, so the two allowed lengths are the text without it and with
// it. The maximum must stay one above the minimum, since SetContent appends exactly one character
// to a text of minimum length.
class BarcodeDataITF14 : public BarcodeDataI25 {
public:
    BarcodeDataITF14() : BarcodeDataITF14(9, "00000000000000") {}
    BarcodeData* Clone() const override { return new BarcodeDataITF14(*this); }
    int GetMinLength() const override { return 13; }
    int GetMaxLength() const override { return 14; }
    bool IsCheckDigitOptional() const override { return false; }
    // Ignoring the call keeps the base version from cutting the compulsory digit off content_.
    void SetCheckDigit(bool) override {}
    bool SetContent(const char* text) override;

protected:
    BarcodeDataITF14(int type, const char* content) : BarcodeDataI25(type, content) {
        // The flag can be set without running SetContent because the starting zeros are already
        // valid: their weighted sum is 0, which gives check digit 0.
        checkDigit_ = true;
        ratio_ = 2.5;
    }
};

// Changing the two limits is enough: the inherited SetContent completes 15 digits to 16, and
// IsValidContent verifies the digit at 16.
class BarcodeDataITF16 : public BarcodeDataITF14 {
public:
    BarcodeDataITF16() : BarcodeDataITF14(10, "0000000000000000") {}
    BarcodeData* Clone() const override { return new BarcodeDataITF16(*this); }
    int GetMinLength() const override { return 15; }
    int GetMaxLength() const override { return 16; }
};

class BarcodeDataCodabar : public BarcodeData {
public:
    BarcodeDataCodabar();
    BarcodeData* Clone() const override { return new BarcodeDataCodabar(*this); }

    bool IsValidCharW(wchar_t character) const override;
    bool IsValidChar(char character) const override {
        // The cast keeps bytes from 128 up positive; a signed char would otherwise widen to a
        // negative value or a huge wide character.
        return IsValidCharW(static_cast<unsigned char>(character));
    }
    // Spans '$' to 'd', the lowest and highest accepted codes. The range has gaps, such as '%' and
    // 'E', so a character inside it still needs IsValidChar.
    void GetCharRange(int& first, int& last) const override {
        first = 36;
        last = 100;
    }
    bool IsValidContent(const char* text) const override;
    bool IsValidContentW(const wchar_t* text) const override;
    bool SetContent(const char* text) override;
    bool FillPlaceholderContent() override;
    double GetSymbolWidth() const override;
    double GetSymbolHeight() const override { return barHeight_ > 18 ? barHeight_ : 18; }
    bool SetBarHeight(double height) override {
        // A lower height is raised to 18 rather than refused, and the call still reports success.
        // GetSymbolHeight applies the same floor again in case barHeight_ was set another way.
        barHeight_ = height > 18 ? height : 18;
        return true;
    }
    double GetNominalModuleWidth() const override { return 0.468; }
    double GetMinModuleWidth() const override { return 0.468; }
    double GetMaxModuleWidth() const override { return 46.8; }
    // The factor gives a zone of 1.8 at the nominal module width of 0.468 and grows in proportion
    // with wider modules.
    double GetQuietZone() const override { return 3.846153846153846 * moduleWidth_; }
    bool UsesRatio() const override { return true; }
    bool HasAutoBarHeight() const override { return false; }
};
