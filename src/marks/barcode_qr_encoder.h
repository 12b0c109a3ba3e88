// QR Code model 2: versions and levels with their capacities, the numeric, alphanumeric and
// byte mode encoders, and the module matrix with its masks.
#pragma once

#include <string>

#include "marks/barcode_text_encoder.h"

class BarcodeBitmap;

class BarcodeQRSymbol {
public:
    explicit BarcodeQRSymbol(int version = 1, int level = 1) { Set(version, level); }
    virtual ~BarcodeQRSymbol() = default;
    void Set(int version, int level) {
        version_ = version >= 1 && version <= 40 ? version : 1;
        level_ = level >= 0 && level <= 3 ? level : 1;
    }
    void Assign(const BarcodeQRSymbol& o) { Set(o.version_, o.level_); }
    int version() const { return version_; }
    int level() const { return level_; }

    int GetSize() const { return 4 * version_ + 17; }
    int GetCountBits(int mode) const;
    int GetAlignmentPositions(int* positions) const;
    int GetRawDataModules() const;
    int GetTotalCodewords() const { return GetRawDataModules() / 8; }
    int GetDataBits() const;
    int GetDataCodewords() const { return GetDataBits() / 8; }
    int GetECCodewords() const { return GetTotalCodewords() - GetDataCodewords(); }
    int GetBlockCount() const;
    int GetDataCodewordsInBlock(int block) const;
    int GetECCodewordsInBlock(int block) const;
    std::string GetVersionText() const;

private:
    int version_ = 1;
    int level_ = 1;
};

// Bits of a message of count characters (values for alphanumeric) in a mode at a version.
int EstimateQRBits(int count, int mode, int version);
// The first version whose data capacity at the level holds the message; 41 when none does.
int FindSmallestQRVersion(int count, int mode, int level);

class BarcodeQREncoder : public BarcodeTextEncoder {
public:
    // The 3706 codewords of version 40 fit.
    static constexpr int kCapacity = 3710;

    BarcodeQREncoder() : BarcodeTextEncoder(kCapacity) {}
    virtual int GetEncodingId() const { return 0; }
    virtual bool SupportsEncoding(int encoding) const = 0;
    virtual bool AddPadding();
    virtual bool AddErrorCorrection();
    virtual int GetFormatBits(int mask) const;
    virtual int GetVersionBits() const;
    static int BCHRemainder(int value, int dataBits, int checkBits, int generator);

    BarcodeQRSymbol& symbol() { return symbol_; }
    const BarcodeQRSymbol& symbol() const { return symbol_; }
    // Values the message takes in this mode (alphanumeric GS1 counts "%" twice).
    virtual int CountValues(const uint8_t* bytes, int count) const { return count; }

protected:
    // Starts a stream: clears the buffer; bits beyond the data capacity are cut.
    void Begin();
    void Put(int value, int bits);
    void Finish();
    BarcodeQRSymbol symbol_;
    int bitPos_ = 0;
    int bitCap_ = 0;
};

class BarcodeQREncNumeric : public BarcodeQREncoder {
public:
    BarcodeTextEncoder* Clone() const override { return new BarcodeQREncNumeric(*this); }
    int GetEncodingId() const override { return 1; }
    bool SupportsEncoding(int e) const override { return e == 1; }
    bool IsValidCharW(char16_t character, CharRules) const override {
        return character >= '0' && character <= '9';
    }
    bool Encode(const uint8_t* bytes, int count) override;
};

class BarcodeQREncAlphanum : public BarcodeQREncoder {
public:
    BarcodeTextEncoder* Clone() const override { return new BarcodeQREncAlphanum(*this); }
    int GetEncodingId() const override { return 2; }
    bool SupportsEncoding(int e) const override { return e == 2; }
    bool IsValidCharW(char16_t character, CharRules rules) const override;
    bool Encode(const uint8_t* bytes, int count) override;
    int CountValues(const uint8_t* bytes, int count) const override;
};

class BarcodeQREncByte : public BarcodeQREncoder {
public:
    BarcodeTextEncoder* Clone() const override { return new BarcodeQREncByte(*this); }
    int GetEncodingId() const override { return 3; }
    bool SupportsEncoding(int e) const override { return e == 3 || e == 4; }
    bool Encode(const uint8_t* bytes, int count) override;
};

// The finished matrix of an encoder's codewords with the mask of the lowest penalty, or none
// when the encoder holds no output. maskOut receives the mask chosen.
BarcodeBitmap* BuildQRModules(const BarcodeQREncoder* encoder, int* maskOut = nullptr,
                              int forceMask = -1);
// The penalty score of a finished matrix.
int ComputeMaskPenalty(const BarcodeBitmap& m);
