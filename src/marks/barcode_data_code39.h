// Code 39 and its pharmaceutical variants CIP 39 and PZN (PZN-7 and PZN-8), and the bar-height
// rule that Code 128 and the Interleaved 2 of 5 family share with them.
#pragma once

#include "marks/barcode_data.h"

// Bar height of the industrial linear codes: an explicit height at least 3.6 pt, an automatic
// one 0.15 of the width and at least 18 pt.
double LinearBarHeight(double barHeight, double symbolWidth);

class BarcodeDataCode39 : public BarcodeData {
public:
    BarcodeDataCode39() : BarcodeDataCode39(4, "0") {}
    BarcodeData* Clone() const override { return new BarcodeDataCode39(*this); }

    bool IsEqual(const BarcodeData& other) const override;
    bool SetContent(const char* text) override;
    bool CheckContent(std::string& refusal) const override;
    bool IsValidCharW(wchar_t character) const override;
    bool IsValidChar(char character) const override {
        return IsValidCharW(static_cast<unsigned char>(character));
    }
    void GetCharRange(int& first, int& last) const override {
        first = 36;
        last = 122;
    }
    bool UsesRatio() const override { return true; }
    std::string GetPrintableText() const override;
    double GetSymbolWidth() const override;
    double GetSymbolHeight() const override {
        return LinearBarHeight(barHeight_, GetSymbolWidth());
    }
    double GetQuietZone() const override { return std::max(10 * moduleWidth_, 7.2); }
    bool ReadSettings(const ConfigFile& settings) override;
    bool WriteSettings(ConfigFile& settings) const override;
    void WriteDescription(ConfigFile& settings) const override;

    void SetShowStartStop(bool on) { showStartStop_ = on; }
    bool GetShowStartStop() const { return showStartStop_; }

protected:
    BarcodeDataCode39(int type, const char* content) : BarcodeData(type, content) {}
    bool showStartStop_ = false;
};

class BarcodeDataCIP39 : public BarcodeDataCode39 {
public:
    BarcodeDataCIP39() : BarcodeDataCode39(5, "0000000") {}
    BarcodeData* Clone() const override { return new BarcodeDataCIP39(*this); }
    bool IsValidCharW(wchar_t character) const override {
        return character >= L'0' && character <= L'9';
    }
    void GetCharRange(int& first, int& last) const override {
        first = 42;
        last = 57;
    }
    int GetMinLength() const override { return 7; }
    int GetMaxLength() const override { return 7; }
};

class BarcodeDataPZN : public BarcodeDataCode39 {
public:
    BarcodeDataPZN();
    BarcodeData* Clone() const override { return new BarcodeDataPZN(*this); }

    bool SetContent(const char* text) override;
    bool IsValidContent(const char* text) const override;
    bool IsValidContentW(const wchar_t* text) const override;
    bool IsValidCharW(wchar_t character) const override {
        return character >= L'0' && character <= L'9';
    }
    void GetCharRange(int& first, int& last) const override {
        first = 32;
        last = 90;
    }
    int GetMinLength() const override { return pzn8_ ? 7 : 6; }
    int GetMaxLength() const override { return pzn8_ ? 8 : 7; }
    bool HasCheckDigit() const override { return true; }
    char ComputeCheckDigit(const char* text) const override;
    char ComputeCheckDigitW(const wchar_t* text) const override;
    double GetMinModuleWidth() const override { return 0.5300787401574803; }
    double GetMaxModuleWidth() const override { return 1.2755905511811023; }
    double GetNominalModuleWidth() const override { return 0.7086614173228347; }
    std::string GetTypeName() const override { return pzn8_ ? "PZN-8" : "PZN-7"; }
    std::string GetPrintableText() const override { return "PZN - " + content_; }
    double GetSymbolWidth() const override;
    bool ReadSettings(const ConfigFile& settings) override;
    bool WriteSettings(ConfigFile& settings) const override;

    bool SetPZN8(int on);
    bool IsPZN8() const { return pzn8_ != 0; }

private:
    int pzn8_ = 0;
};
