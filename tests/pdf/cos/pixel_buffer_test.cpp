/*
 * Checks the pixel routines on images small enough to work out by hand: scaling, comparing,
 * decoding samples, merging bit layers, overprinting and fingerprints. Each test calls free
 * functions on local arrays and shares no state with the others. The expected numbers fix details
 * such as rounding, clamping, bit order and row padding, which a caller would otherwise notice
 * only as slightly wrong pixels.
 */
#include "pdf/cos/pixel_buffer.h"

#include <cstring>
#include <vector>

#include <gtest/gtest.h>

TEST(PixelBuffer, ResamplesBilinearAndNearest) {
    const uint8_t src[2] = {0, 100};
    uint8_t out[4];
    // Samples are taken at pixel centres. The four output centres fall at -0.25, 0.25, 0.75 and
    // 1.25 in source pixels; the outer two are held at the edge, which gives 0, 25, 75 and 100.
    resampleBilinear(1, 2, 1, src, 4, 1, out);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 4), (std::vector<uint8_t>{0, 25, 75, 100}));
    resampleNearest(1, 2, 1, src, 4, 1, out);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 4), (std::vector<uint8_t>{0, 0, 100, 100}));

    // 2 x 2 RGB to 3 x 3: the centre is the mean of the four corners.
    const uint8_t quad[12] = {0, 0, 0, 200, 0, 0, 0, 200, 0, 0, 0, 200};
    uint8_t big[27];
    resampleBilinear(3, 2, 2, quad, 3, 3, big);
    // Values are truncated, so 49.99... gives 49.
    EXPECT_NEAR(big[12], 50, 1);
    EXPECT_NEAR(big[13], 50, 1);
    EXPECT_NEAR(big[14], 50, 1);
    // The outer output centres lie beyond those of the source and are held at the edge, so the
    // corners keep their source values exactly.
    EXPECT_EQ(big[0], 0);
    EXPECT_EQ(big[26], 200);
}

TEST(PixelBuffer, DiffMapAndMaskIgnoreTheBorder) {
    std::vector<uint8_t> a(9 * 3, 10), b = a;
    b[0] = 250;    // corner pixel
    b[4 * 3] = 20; // centre pixel, red +10
    b[4 * 3 + 1] = 0;
    std::vector<uint8_t> map(9);
    // Two pixels differ, and the map includes the one in the corner. In the centre red rises by 10
    // and green falls by 10; the entry is 20, so opposite changes do not cancel out.
    EXPECT_EQ(pixelDiffMap(3, 3, 3, a.data(), b.data(), map.data()), 2);
    EXPECT_EQ(map[0], 240);
    EXPECT_EQ(map[4], 20);
    uint8_t mask[3];
    // The mask has one byte per row with the leftmost pixel in the highest bit, so 0x40 is the
    // middle pixel of row 1. The corner differs far more but is left out as border. With the limit
    // raised to 20 the centre no longer counts either.
    EXPECT_EQ(pixelDiffMask(3, 3, 3, a.data(), b.data(), mask, 5), 1);
    EXPECT_EQ(mask[0], 0);
    EXPECT_EQ(mask[1], 0x40);
    EXPECT_EQ(mask[2], 0);
    EXPECT_EQ(pixelDiffMask(3, 3, 3, a.data(), b.data(), mask, 20), 0);
}

TEST(PixelBuffer, DecodeTablesMapSamplesToBytes) {
    uint8_t t[256];
    decodeTable(1, 0, 1, t, 1);
    EXPECT_EQ(t[0], 0);
    // One bit allows just the samples 0 and 1, but the table has 256 entries; those above the
    // largest sample repeat its value.
    for (int i = 1; i < 256; ++i)
        ASSERT_EQ(t[i], 255) << i;
    decodeTable(1, 1, 0, t, 1);
    EXPECT_EQ(t[0], 255);
    EXPECT_EQ(t[1], 0);
    EXPECT_EQ(t[200], 0);
    // Two bits give the samples 0 to 3, so sample 1 becomes 255 / 3 = 85 and sample 2 becomes 170.
    decodeTable(2, 0, 3, t, 3);
    EXPECT_EQ(t[1], 85);
    EXPECT_EQ(t[2], 170);
    decodeTable(8, 0, 255, t, 255);
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(t[i], i);
    decodeTable(8, -5, 400, t, 255); // clamped to the range
    EXPECT_EQ(t[0], 0);
    EXPECT_EQ(t[255], 255);
}

TEST(PixelBuffer, BitLayersRoundTrip) {
    // Width 5, 3 channels: a chunky row of 15 bits.
    const int width = 5, rows = 2, n = 3;
    // Each row of five pixels takes one byte, with the first pixel in the highest bit and three
    // unused bits at the end: 0xA8 is 10101 000.
    const uint8_t layer0[2] = {0xA8, 0x08}; // pixels 0,2,4 / 4
    const uint8_t layer1[2] = {0x50, 0xF8};
    const uint8_t layer2[2] = {0x00, 0x80};
    const uint8_t* layers[3] = {layer0, layer1, layer2};
    uint8_t chunky[4];
    interleaveBitLayers(layers, chunky, width, rows, n);
    // Row 0: pixel bits k0 k1 k2 = 100 010 100 010 100 -> 1000 1010 0010 100x
    EXPECT_EQ(chunky[0], 0x8A);
    EXPECT_EQ(chunky[1], 0x28);
    for (int k = 0; k < n; ++k) {
        uint8_t back[2];
        extractBitLayer(chunky, back, width, rows, k, n);
        // Whole bytes are compared, so the three unused bits must come back as zero too. Row 1 is
        // checked only by this round trip.
        EXPECT_EQ(back[0], layers[k][0]) << k;
        EXPECT_EQ(back[1], layers[k][1]) << k;
    }
}

TEST(PixelBuffer, OverprintAddsInkAmounts) {
    uint8_t t[6] = {10, 200, 128, 128, 128, 128};
    const uint8_t s[6] = {255, 255, 255, 128, 128, 128};
    overprintRgbPixels(2, t, s, nullptr);
    // The result is target + source - 255, not below 0. White adds no ink, so the first pixel
    // stays as it is, and 128 + 128 - 255 gives 1.
    EXPECT_EQ(std::vector<uint8_t>(t, t + 6), (std::vector<uint8_t>{10, 200, 128, 1, 1, 1}));
    const uint8_t key[3] = {255, 255, 255};
    uint8_t u[6] = {255, 255, 255, 50, 60, 70};
    const uint8_t v[6] = {1, 2, 3, 255, 255, 255};
    overprintRgbPixels(2, u, v, key);
    EXPECT_EQ(std::vector<uint8_t>(u, u + 6), (std::vector<uint8_t>{1, 2, 3, 50, 60, 70}));
}

TEST(PixelBuffer, FingerprintsFollowTheirFormulas) {
    // With a count of 0 the pointer is not read, and the result is the FNV-1a start value.
    EXPECT_EQ(fnv1a64Strided(nullptr, 0, 3), 0xCBF29CE484222325ull);
    const uint8_t bytes[5] = {'a', 'x', 'b', 'x', 'c'};
    const uint8_t abc[3] = {'a', 'b', 'c'};
    // A stride of 2 reads bytes 0, 2 and 4, which skips each x and leaves the same a, b, c as the
    // packed array.
    EXPECT_EQ(fnv1a64Strided(bytes, 3, 2), fnv1a64Strided(abc, 3, 1));
    EXPECT_EQ(fnv1a64Strided(abc, 1, 1), 0xAF63DC4C8601EC8Cull); // FNV-1a 64 of "a"

    uint8_t h[128] = {};
    h[0] = 1;
    EXPECT_EQ(iccProfileIdNumber(h), 1);
    std::memset(h, 0, sizeof h);
    h[99] = 1;
    EXPECT_EQ(iccProfileIdNumber(h), 10000);
    std::memset(h, 0, sizeof h);
    // Bytes 44 and 64 begin the flags and the rendering intent of an ICC header. They and byte 120
    // do not influence the number, so it stays 0.
    h[44] = 7;
    h[64] = 7;
    h[120] = 7;
    EXPECT_EQ(iccProfileIdNumber(h), 0);
    uint8_t d[8] = {0, 2, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(takeEvenBytes(d, d + 4, 3), 4u);
}
