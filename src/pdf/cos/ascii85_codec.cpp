/*
 * Writes bytes as ASCII85 or hexadecimal text and reads hexadecimal text back, in buffers the
 * caller supplies. The encoders do not check for room, so the bound functions size the output
 * beforehand. All three codecs return the number of bytes written and add no terminator.
 */
#include "pdf/cos/ascii85_codec.h"

#include <algorithm>
#include <cctype>
#include <cstdint>

#include "infra/hex_digit.h"

namespace {

// Not a digit counts as 0.
int hexValue(unsigned char c) {
    return std::max(0, hexDigitValue(c));
}

} // namespace

size_t ascii85Encode(size_t length, const unsigned char* input, char* output, size_t lineLength) {
    size_t out = 0;
    size_t limit = lineLength;
    for (size_t pos = 0; pos < length; pos += 4) {
        const size_t k = length - pos < 4 ? length - pos : 4;
        uint32_t v = 0;
        for (size_t i = 0; i < 4; ++i)
            v = (v << 8) | (i < k ? input[pos + i] : 0u);
        // Only a full zero group becomes "z"; a short one must keep its length. k bytes give k + 1
        // digits: the single byte 0x41 is padded to 0x41000000 and written as "5l".
        if (k == 4 && v == 0) {
            output[out++] = 'z';
        } else {
            char digits[5];
            for (int i = 4; i >= 0; --i) {
                digits[i] = static_cast<char>(v % 85 + 33);
                v /= 85;
            }
            for (size_t i = 0; i < k + 1; ++i)
                output[out++] = digits[i];
        }
        if (out >= limit) {
            output[out++] = '\n';
            // The extra 1 makes up for the line feed, which out counts too.
            limit += lineLength + 1;
        }
    }
    return out;
}

size_t hexEncode(size_t length, const unsigned char* input, char* output, size_t lineLength) {
    static const char digits[] = "0123456789ABCDEF";
    size_t out = 0;
    size_t limit = lineLength;
    for (size_t i = 0; i < length; ++i) {
        output[out++] = digits[input[i] >> 4];
        output[out++] = digits[input[i] & 0xF];
        if (out >= limit) {
            output[out++] = '\n';
            limit += lineLength + 1;
        }
    }
    return out;
}

// Blanks may stand even between the two digits of a pair. A last digit without a partner becomes
// the high half: "4A7" gives 4A 70.
size_t hexDecode(size_t length, const char* input, unsigned char* output) {
    size_t out = 0;
    size_t i = 0;
    auto skipBlanks = [&] {
        while (i < length && std::isspace(static_cast<unsigned char>(input[i])))
            ++i;
    };
    for (;;) {
        skipBlanks();
        if (i >= length)
            break;
        int v = hexValue(static_cast<unsigned char>(input[i++])) << 4;
        skipBlanks();
        if (i < length)
            v |= hexValue(static_cast<unsigned char>(input[i++]));
        output[out++] = static_cast<unsigned char>(v);
    }
    return out;
}

// A lineLength of 0 makes the encoder break after each group, so room is doubled then. Ten bytes
// at 72 per line: 15 + 1 + 1 = 17.
size_t ascii85EncodedBound(size_t length, size_t lineLength) {
    const size_t chars = (length + 3) / 4 * 5;
    return chars + (lineLength ? chars / lineLength + 1 : chars) + 1;
}

size_t hexEncodedBound(size_t length, size_t lineLength) {
    const size_t chars = length * 2;
    return chars + (lineLength ? chars / lineLength + 1 : chars) + 1;
}
