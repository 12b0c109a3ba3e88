// Data Matrix ECC 200: the 30 symbol sizes and the four encodation encoders (ASCII, Base 256,
// C40, Text), each of which encodes a whole message, pads it and adds error correction.
#pragma once

#include <string>

#include "base/data_matrix.h"
#include "marks/barcode_text_encoder.h"

class BarcodeBitmap;

class BarcodeECC200Symbol {
public:
    explicit BarcodeECC200Symbol(int index = 1) { SetIndex(index); }
    void SetIndex(int index) { index_ = index >= 1 && index <= 30 ? index : 1; }
    int GetIndex() const { return index_; }
    void GetSymbolSize(int& rows, int& columns) const;
    void GetMappingSize(int& rows, int& columns) const;
    int GetRegionLayout(int& rows, int& columns) const;
    int GetDataCodewords() const { return size().dataCodewords; }
    int GetECCodewords() const { return size().errorCodewords; }
    int GetBlockCount() const { return size().blocks; }
    int GetDataCodewordsInBlock(int block) const;
    int GetECCodewordsInBlock(int block) const;
    const DataMatrixSize& size() const { return DataMatrixSizes[index_ - 1]; }

private:
    int index_ = 1;
};

// The first square size (1 to 24) that holds the codewords; 24 when none does.
int FindSmallestECC200Square(int codewords);
// "10 x 10" ... "144 x 144", "8 x 18" ... "16 x 48"; "Automatic" for 0.
std::string GetDMatrixDimensionName(int index);

class BarcodeDMatrixEncoder : public BarcodeTextEncoder {
public:
    // Room for the codewords of the largest symbol and two more.
    static constexpr int kCapacity = 2180;
    // No symbol holds more data codewords.
    static constexpr int kMaxDataCodewords = 1558;

    BarcodeDMatrixEncoder() : BarcodeTextEncoder(kCapacity) {}
    virtual int GetEncodingId() const { return 0; }
    virtual bool AddPadding(const BarcodeECC200Symbol& symbol);
    virtual bool AddErrorCorrection(const BarcodeECC200Symbol& symbol);
    virtual void SetFNC1Mapping(bool /*on*/) {}
    void SetRequestedDimension(int dimension) { requestedDimension_ = dimension; }

protected:
    // Appends a codeword; false (nothing written) when no symbol could hold it.
    bool Put(int codeword);
    int requestedDimension_ = 0;
};

class BarcodeDMatrixEncASCII : public BarcodeDMatrixEncoder {
public:
    BarcodeTextEncoder* Clone() const override { return new BarcodeDMatrixEncASCII(*this); }
    int GetEncodingId() const override { return 1; }
    bool Encode(const uint8_t* bytes, int count) override;
    void SetFNC1Mapping(bool on) override { fnc1Mapping_ = on; }

private:
    bool fnc1Mapping_ = true;
};

class BarcodeDMatrixEncBase256 : public BarcodeDMatrixEncoder {
public:
    BarcodeTextEncoder* Clone() const override { return new BarcodeDMatrixEncBase256(*this); }
    int GetEncodingId() const override { return 2; }
    bool Encode(const uint8_t* bytes, int count) override;
    virtual int GetLatch() const { return 231; }
};

class BarcodeDMatrixEncC40 : public BarcodeDMatrixEncoder {
public:
    BarcodeTextEncoder* Clone() const override { return new BarcodeDMatrixEncC40(*this); }
    int GetEncodingId() const override { return 3; }
    bool Encode(const uint8_t* bytes, int count) override;
    virtual bool IsBasic(uint8_t byte) const;
    virtual bool IsShift1(uint8_t byte) const { return byte < 32; }
    virtual bool IsShift2(uint8_t byte) const {
        return (byte >= 33 && byte <= 47) || (byte >= 58 && byte <= 64) ||
               (byte >= 91 && byte <= 95);
    }
    virtual bool IsShift3(uint8_t byte) const { return byte >= 96 && byte <= 127; }
    virtual int GetLatch() const { return 230; }
    virtual int GetUnlatch() const { return 254; }
    virtual int GetValue(uint8_t byte) const;
};

class BarcodeDMatrixEncText : public BarcodeDMatrixEncC40 {
public:
    BarcodeTextEncoder* Clone() const override { return new BarcodeDMatrixEncText(*this); }
    int GetEncodingId() const override { return 4; }
    bool IsBasic(uint8_t byte) const override;
    bool IsShift3(uint8_t byte) const override {
        return byte == 96 || (byte >= 'A' && byte <= 'Z') || (byte >= 123 && byte <= 127);
    }
    int GetLatch() const override { return 239; }
    int GetValue(uint8_t byte) const override;
};

// The module matrix of encoded codewords: placement into a mapping-size matrix, then the
// finder patterns and clock tracks of every data region. Codewords beyond the output stay
// light; without output only the finder patterns remain.
BarcodeBitmap* BuildDataMatrixModules(const BarcodeDMatrixEncoder* encoder,
                                      const BarcodeECC200Symbol& symbol);
