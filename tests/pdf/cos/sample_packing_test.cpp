/*
 * Checks the conversion between samples of one byte each and rows packed at 1, 2, 4, 8 or 16 bits,
 * and the picking of channels from packed pixels. The tests fix the bit order with values worked
 * out by hand, then pack and unpack in a single buffer to show that source and target may be the
 * same memory.
 */
#include "pdf/cos/sample_packing.h"

#include <vector>

#include <gtest/gtest.h>

TEST(SamplePacking, PacksOneBitRowsHighBitFirst) {
    const std::vector<uint8_t> s = {1, 0, 1, 1, 0, 0, 1, 0, 1};
    std::vector<uint8_t> out(2);
    // The first eight samples read as 1011 0010, which is 0xB2. The ninth starts a new byte at its
    // highest bit, with zeros filling the rest.
    packSamples(s.data(), out.data(), 9, 1, 1, 1);
    EXPECT_EQ(out, (std::vector<uint8_t>{0xB2, 0x80}));
}

TEST(SamplePacking, UnpacksTwoBitSamples) {
    // 0x1B is 00 01 10 11. Unpacking in place turns one byte into four, so the buffer must have
    // room for the unpacked size from the start.
    std::vector<uint8_t> buf = {0x1B, 0, 0, 0};
    unpackSamples(buf.data(), buf.data(), 4, 1, 2, 1);
    EXPECT_EQ(buf, (std::vector<uint8_t>{0, 1, 2, 3}));
}

TEST(SamplePacking, RoundTripsEveryDepthInPlace) {
    for (int bits : {1, 2, 4, 8, 16}) {
        SCOPED_TRACE(bits);
        // A row has 7 x 3 = 21 samples, so at 1, 2 and 4 bits it ends in the middle of a byte.
        const int width = 7, rows = 3, comps = 3;
        const size_t n = static_cast<size_t>(width) * rows * comps;
        std::vector<uint8_t> samples(n);
        // Unpacked samples are bytes at any depth, so 255 is the limit for 16 bits as well.
        const int maxv = bits >= 8 ? 255 : (1 << bits) - 1;
        for (size_t i = 0; i < n; ++i)
            samples[i] = static_cast<uint8_t>((i * 37 + 5) % (maxv + 1));
        // At 16 bits the packed data is twice as long as the samples, and it has to fit into the
        // same buffer.
        std::vector<uint8_t> buf(n * 2 + 8);
        std::copy(samples.begin(), samples.end(), buf.begin());
        packSamples(buf.data(), buf.data(), width, rows, bits, comps);
        if (bits == 4) { // two samples per byte, first in the high half
            EXPECT_EQ(buf[0], (samples[0] << 4) | samples[1]);
        }
        unpackSamples(buf.data(), buf.data(), width, rows, bits, comps);
        EXPECT_EQ(std::vector<uint8_t>(buf.begin(), buf.begin() + n), samples);
    }
}

TEST(SamplePacking, SixteenBitKeepsWhiteWhite) {
    const std::vector<uint8_t> s = {255, 0, 128};
    std::vector<uint8_t> out(6);
    // Each byte is repeated to fill 16 bits. Shifting it up instead would turn 255 into 0xFF00,
    // which is slightly darker than white.
    packSamples(s.data(), out.data(), 3, 1, 16, 1);
    EXPECT_EQ(out, (std::vector<uint8_t>{0xFF, 0xFF, 0, 0, 0x80, 0x80}));
}

TEST(SamplePacking, PicksChannelsAtEveryDepth) {
    // Each output channel names its source channel, in any order, and -1 gives a channel of zeros.
    // The pixel 10, 20, 30 thus becomes 30, 10, 0, 20.
    const int idx[4] = {2, 0, -1, 1};
    const std::vector<uint8_t> rgb = {10, 20, 30, 40, 50, 60};
    std::vector<uint8_t> out(8);
    EXPECT_EQ(pickChannels(rgb.data(), out.data(), idx, 2, 1, 8, 3), 8u);
    EXPECT_EQ(out, (std::vector<uint8_t>{30, 10, 0, 20, 60, 40, 0, 50}));

    const std::vector<uint8_t> rgb16 = {1, 2, 3, 4, 5, 6};
    std::vector<uint8_t> out16(8);
    // The result is the number of bytes written: 4 channels of 2 bytes here. Both bytes of a
    // sample move together and keep their order.
    EXPECT_EQ(pickChannels(rgb16.data(), out16.data(), idx, 1, 1, 16, 3), 8u);
    EXPECT_EQ(out16, (std::vector<uint8_t>{5, 6, 1, 2, 0, 0, 3, 4}));

    // 1 bit, 3 channels, width 3: samples 1 0 1 | 0 1 1 | 1 1 0 -> bits 101011110
    const std::vector<uint8_t> bits = {0xAF, 0x00};
    std::vector<uint8_t> out1(2);
    // Three pixels of four 1-bit channels make 12 bits, which is rounded up to 2 bytes.
    EXPECT_EQ(pickChannels(bits.data(), out1.data(), idx, 3, 1, 1, 3), 2u);
    // picked: (1,1,0,0) (1,0,0,1) (0,1,0,1) -> 1100 1001 0101 0000
    EXPECT_EQ(out1, (std::vector<uint8_t>{0xC9, 0x50}));
}
