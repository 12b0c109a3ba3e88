// Pure helpers over pixel buffers: resampling, difference maps, 1-bit layer conversions,
// decode tables, RGB overprint simulation and two fingerprints. Interleaved 8-bit images have
// rows of width x channels bytes without gaps; 1-bit layers have rows of (width + 7) / 8 bytes
// with the first pixel in the highest bit.
#pragma once

#include <cstddef>
#include <cstdint>

void resampleBilinear(int channels, int srcWidth, int srcHeight, const uint8_t* src, int dstWidth,
                      int dstHeight, uint8_t* dst);
void resampleNearest(int channels, int srcWidth, int srcHeight, const uint8_t* src, int dstWidth,
                     int dstHeight, uint8_t* dst);

// One byte per pixel: the summed channel difference capped at 255. Returns the pixels above 0.
int pixelDiffMap(int width, int rows, int channels, const uint8_t* first, const uint8_t* second,
                 uint8_t* map);
// A 1-bit layer of the inner pixels whose summed difference exceeds the threshold; the border
// rows and columns are never set. Returns the bits set.
int pixelDiffMask(int width, int rows, int channels, const uint8_t* first, const uint8_t* second,
                  uint8_t* mask, int threshold);

// 256 entries mapping sample values of the depth through the pair low..high (0..range) to
// 8-bit values.
void decodeTable(int bits, double low, double high, uint8_t table[256], double range);

void extractBitLayer(const uint8_t* src, uint8_t* dst, int width, int rows, int channel,
                     int channels);
// At most 32 layers.
void interleaveBitLayers(const uint8_t* const* layers, uint8_t* dst, int width, int rows, int n);

size_t takeEvenBytes(const uint8_t* src, uint8_t* dst, size_t count);

// Simulates ink overprint of RGB pixels; key (3 bytes) or null.
void overprintRgbPixels(int count, uint8_t* target, const uint8_t* source, const uint8_t* key);

// FNV-1a of count samples bytes[0], bytes[step], bytes[2 step] ...
uint64_t fnv1a64Strided(const uint8_t* bytes, size_t count, size_t step);

// Identity number of an ICC profile from its 128-byte header: a weighted sum over the profile
// ID, or over the header without flags, intent and ID when the ID is empty.
int32_t iccProfileIdNumber(const uint8_t header[128]);
