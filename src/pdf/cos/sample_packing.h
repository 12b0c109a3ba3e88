// Conversions between packed image sample rows (1, 2, 4, 8 or 16 bits) and one byte per
// sample, on which the image engines work. Packed rows are whole bytes:
// (width x components x bits + 7) / 8 each.
#pragma once

#include <cstddef>
#include <cstdint>

// Rows of one byte per sample into packed rows. May run in place (source == target; the
// buffer must then hold the larger of the two forms). A 16-bit sample repeats its byte in
// both halves (value x 257), so 255 stays full scale.
void packSamples(const uint8_t* source, uint8_t* target, int width, int rows, int bits,
                 int components);

// Packed rows into one byte per sample; 16-bit samples keep their high byte. May run in place.
void unpackSamples(const uint8_t* source, uint8_t* target, int width, int rows, int bits,
                   int components);

// 4-channel pixels whose channel k is source channel indexes[k] (a negative index gives 0).
// Depths other than 8 and 16 are repacked into the target at the source depth. Returns the
// bytes written.
size_t pickChannels(const uint8_t* source, uint8_t* target, const int indexes[4], int width,
                    int rows, int bits, int channels);

// Bytes of one packed row.
inline size_t packedRowBytes(int width, int components, int bits) {
    return (static_cast<size_t>(width) * components * bits + 7) / 8;
}
