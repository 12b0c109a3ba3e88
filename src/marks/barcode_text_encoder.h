// The codeword buffer of the two-dimensional encoders: a byte buffer of fixed capacity with the
// length of the output written so far, and the character checks that choose an encoder.
#pragma once

#include <cstdint>
#include <memory>

class BarcodeTextEncoder {
public:
    explicit BarcodeTextEncoder(int capacity);
    BarcodeTextEncoder(const BarcodeTextEncoder& other);
    BarcodeTextEncoder& operator=(const BarcodeTextEncoder&) = delete;
    virtual ~BarcodeTextEncoder() = default;

    virtual BarcodeTextEncoder* Clone() const { return nullptr; }
    virtual void Reset() { length_ = 0; }
    virtual bool Encode(const uint8_t* /*bytes*/, int /*count*/) { return false; }
    virtual bool HasOutput() const { return length_ > 0; }
    // strict refuses what the encoder could take only by folding; ctrl admits the characters
    // of the Ctrl escapes.
    struct CharRules {
        bool strict = false;
        bool ctrl = false;
    };
    virtual bool IsValidCharW(char16_t /*c*/, CharRules /*rules*/) const { return true; }
    virtual bool IsValidChar(uint8_t character, CharRules rules) const {
        return IsValidCharW(character, rules);
    }
    bool IsValidTextW(const char16_t* text, int count, CharRules rules) const;
    bool IsValidText(const uint8_t* text, int count, CharRules rules) const;

    int GetBit(int index) const { return (data_[size_t(index / 8)] >> (7 - index % 8)) & 1; }
    void SetBit(int index, int value);
    const uint8_t* data() const { return data_.get(); }
    int length() const { return length_; }
    int capacity() const { return capacity_; }

protected:
    std::unique_ptr<uint8_t[]> data_;
    int length_ = 0;
    int capacity_;
};
