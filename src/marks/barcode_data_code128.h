// Code 128 and GS1-128: content rules, the GS1 input forms turned into Code 128 data with FNC1
// (the character 7 inside the data), and the width by the symbol characters the code sets need.
#pragma once

#include <algorithm>

#include "marks/barcode_data.h"

// The character that stands for FNC1 inside Code 128 data.
inline constexpr char kCode128FNC1 = 7;

class BarcodeDataCode128 : public BarcodeData {
public:
    BarcodeDataCode128() : BarcodeDataCode128(6, "0") {}
    BarcodeData* Clone() const override { return new BarcodeDataCode128(*this); }

    bool IsValidCharW(wchar_t character) const override {
        return (character >= 32 && character <= 126) || character == 7;
    }
    bool IsValidChar(char character) const override {
        return (character >= 32 && character <= 126) || character == 7;
    }
    void GetCharRange(int& first, int& last) const override {
        first = 32;
        last = 126;
    }
    int GetMaxLength() const override { return 500; }
    double GetSymbolWidth() const override;
    double GetSymbolHeight() const override;
    double GetQuietZone() const override { return std::max(10 * moduleWidth_, 18.0); }

    // Symbol characters of the data: start, data, code changes and the check character.
    static int CountSymbolCharacters(const char* text);

protected:
    BarcodeDataCode128(int type, const char* content) : BarcodeData(type, content) {}
};

class BarcodeDataGS1_128 : public BarcodeDataCode128 {
public:
    BarcodeDataGS1_128() : BarcodeDataCode128(7, "(00)00") {}
    BarcodeData* Clone() const override { return new BarcodeDataGS1_128(*this); }

    // A GS1-128 symbol holds at most this many characters after its leading FNC1 (data and
    // the FNC1 that separate element strings).
    static constexpr size_t kMaxGS1Characters = 48;

    bool IsValidContent(const char* text) const override;
    bool IsValidContentW(const wchar_t* text) const override;
    bool CheckContent(std::string& refusal) const override;
    double GetSymbolWidth() const override;
    // The content as Code 128 data with FNC1 before every application identifier.
    std::string GetEncodedData() const;
    static std::string EncodeGS1(const std::string& content);
    // Why the content cannot stand in a GS1-128 symbol ("" when it can): characters outside
    // the GS1 character set, or more than kMaxGS1Characters.
    static std::string RefuseGS1(const std::string& content);
};
