/*
 * Holds codewords in a zero-filled byte buffer of fixed capacity, which a copy duplicates in full
 * along with the output length. Text passes when every character does, so empty text passes too.
 * Bit indexes are not checked against the capacity.
 */
#include "marks/barcode_text_encoder.h"

#include <algorithm>

BarcodeTextEncoder::BarcodeTextEncoder(int capacity)
    : data_(new uint8_t[size_t(capacity)]()), capacity_(capacity) {}

BarcodeTextEncoder::BarcodeTextEncoder(const BarcodeTextEncoder& other)
    : data_(new uint8_t[size_t(other.capacity_)]), length_(other.length_),
      capacity_(other.capacity_) {
    std::copy_n(other.data_.get(), capacity_, data_.get());
}

bool BarcodeTextEncoder::IsValidTextW(const char16_t* text, int count, CharRules rules) const {
    for (int i = 0; i < count; ++i)
        if (!IsValidCharW(text[i], rules))
            return false;
    return true;
}

bool BarcodeTextEncoder::IsValidText(const uint8_t* text, int count, CharRules rules) const {
    for (int i = 0; i < count; ++i)
        if (!IsValidChar(text[i], rules))
            return false;
    return true;
}

void BarcodeTextEncoder::SetBit(int index, int value) {
    uint8_t& b = data_[size_t(index / 8)];
    // Bits count from the top of each byte: index 10 is byte 1, mask 0x20.
    const uint8_t mask = uint8_t(0x80 >> (index % 8));
    b = value ? uint8_t(b | mask) : uint8_t(b & ~mask);
}
