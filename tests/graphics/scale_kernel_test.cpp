/*
 * Compares the kernels handed out by selectKernel with the generic 8-bit and 16-bit ones, and
 * checks both against sums worked out by hand. A test builds a pixel window and int16 weights in
 * which 16384 counts as one, lets selectKernel fill a KernelDesc, and then passes weights, window,
 * output, descriptor and row distances to the kernel. The descriptor must be filled before the
 * call, because it is where the generic kernels get the window size and channel count. Random
 * input comes from seeded generators, so a failure repeats.
 */
#include "graphics/scale_kernel.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "graphics/median_filter.h"

namespace {

// A window of n x n pixels of `channels` samples at `depth` bits, rows `pitch` bytes apart.
struct Window {
    int32_t n, channels, depth, pitch;
    std::vector<uint8_t> data;
    std::vector<std::ptrdiff_t> delta;
    // The 5 spare bytes per row hold random data as well, so stepping by the packed row size
    // instead of the pitch reads wrong samples. At 16 bits they make the pitch odd (n = 2 with one
    // channel gives 4 + 5 = 9), which puts every second row at an odd offset.
    Window(int32_t n_, int32_t channels_, int32_t depth_, uint32_t seed)
        : n(n_), channels(channels_), depth(depth_), pitch(n_ * channels_ * depth_ / 8 + 5) {
        data.resize(static_cast<size_t>(pitch) * n);
        std::mt19937 rng(seed);
        for (auto& b : data)
            b = static_cast<uint8_t>(rng());
        // One entry more than the n - 1 steps between n rows; the tests further down pass exactly
        // n - 1.
        delta.assign(static_cast<size_t>(n), pitch);
    }
    // Works in byte offsets without a bounds check: for n = 4, one channel and 16 bits the pitch
    // is 13, so row 2, column 1 lands at 2 * 13 + 2 = 28.
    void set(int32_t row, int32_t col, int32_t c, uint32_t v) {
        uint8_t* p = data.data() + row * pitch + (col * channels + c) * depth / 8;
        if (depth == 8)
            *p = static_cast<uint8_t>(v);
        else {
            const uint16_t w = static_cast<uint16_t>(v);
            // p can be odd at 16 bits, so the sample is copied as bytes rather than stored through
            // a uint16_t pointer.
            std::memcpy(p, &w, 2);
        }
    }
};

// Returns channel c of one output pixel, reading 16-bit samples in the machine's own byte order,
// the same order in which Window::set stores them.
uint32_t sampleOut(const std::vector<uint8_t>& out, int32_t c, int32_t depth) {
    if (depth == 8)
        return out[static_cast<size_t>(c)];
    uint16_t w;
    std::memcpy(&w, out.data() + 2 * c, 2);
    return w;
}

std::vector<int16_t> randomWeights(size_t count, uint32_t seed) {
    std::mt19937 rng(seed);
    // Negative weights can pull a sum below zero, while the mean of 2500 pushes large windows far
    // above one: 225 taps add up to roughly 34 times 16384.
    std::uniform_int_distribution<int> d(-4000, 9000);
    std::vector<int16_t> w(count);
    for (auto& v : w)
        v = static_cast<int16_t>(d(rng));
    return w;
}

} // namespace

TEST(ScaleKernel, SpecialisedKernelsEqualTheGenericOne) {
    for (int32_t depth : {8, 16})
        for (int32_t channels = 1; channels <= 5; ++channels)
            for (int32_t n = 2; n <= 15; ++n) {
                SCOPED_TRACE(testing::Message() << depth << " " << channels << " " << n);
                KernelDesc desc;
                const int32_t pb = channels * depth / 8;
                const ScaleKernel k = selectKernel(0, n, channels, depth, pb, &desc);
                ASSERT_NE(k, nullptr);
                // Without this check a fallback to the generic kernel would be compared with
                // itself and pass.
                ASSERT_NE(k, depth == 8 ? genericKernel8 : genericKernel16);
                EXPECT_EQ(desc.tapsX, n);
                EXPECT_EQ(desc.tapsY, n);
                EXPECT_EQ(desc.channels, channels);
                EXPECT_EQ(desc.pixelBytes, pb);
                for (uint32_t seed = 1; seed <= 8; ++seed) {
                    Window w(n, channels, depth, seed * 97 + n);
                    // Small weights keep the sums inside the range now and then, so both the
                    // clamps and the in-range values are compared.
                    auto weights = randomWeights(static_cast<size_t>(n * n * channels), seed);
                    // Odd seeds use the reduced weights; at n = 15 a weight of 9000 becomes 9000 /
                    // 225 = 40.
                    if (seed % 2)
                        for (auto& v : weights)
                            v = static_cast<int16_t>(v / (n * n));
                    // Eight guard bytes follow the pixel. Both buffers start out equal, so
                    // comparing them whole also compares the guards, and checking the guards of
                    // one then covers both.
                    std::vector<uint8_t> a(static_cast<size_t>(pb) + 8, 0xCD), b = a;
                    k(weights.data(), w.data.data(), a.data(), &desc, w.delta.data());
                    (depth == 8 ? genericKernel8 : genericKernel16)(
                        weights.data(), w.data.data(), b.data(), &desc, w.delta.data());
                    ASSERT_EQ(a, b);
                    // Nothing beyond the pixel is written.
                    for (size_t t = static_cast<size_t>(pb); t < a.size(); ++t)
                        ASSERT_EQ(a[t], 0xCD);
                }
                // One descriptor serves both kernels over all eight seeds, so it is finished only
                // after the last call.
                finishKernel(&desc);
            }
}

TEST(ScaleKernel, RoundsAndClampsTheWeightedSum) {
    // One weight w on one sample v: acc = w * v.
    struct Case {
        int32_t depth;
        int16_t weight;
        uint32_t sample;
        uint32_t expected;
    } cases[] = {
        {8, 0, 255, 0},         {8, 16384, 255, 255},      {16, 16384, 65535, 65535},
        {8, 8191, 1, 0},        {8, 8192, 1, 1},           {8, -1, 1, 0},
        {8, 16383, 255, 255},   {8, 16320, 255, 254},      {16, 16384, 1234, 1234},
        {16, -16384, 65535, 0}, {16, 16383, 65535, 65531}, {16, 16382, 65535, 65527},
    };
    // The expected values follow (weight * sample + 8192) >> 14, clamped to the depth. 8191 + 8192
    // = 16383 shifts to 0, while 8192 + 8192 = 16384 gives 1. For 16320 * 255 the result is 254.5
    // rounded down, so 254.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.depth << " " << c.weight << " " << c.sample);
        // Sizes 2, 3 and 15 are within the specialised range, and 16 falls back to the generic
        // kernel, so both kinds must round alike.
        for (int32_t n : {2, 3, 15, 16}) {
            Window w(n, 1, c.depth, 3);
            // The weighted tap sits in the last row, so a kernel that drops a row or steps wrongly
            // misses it. The other samples stay random but have weight zero.
            w.set(n - 1, n / 2, 0, c.sample);
            std::vector<int16_t> weights(static_cast<size_t>(n * n), 0);
            weights[static_cast<size_t>((n - 1) * n + n / 2)] = c.weight;
            KernelDesc desc;
            const ScaleKernel k = selectKernel(0, n, 1, c.depth, c.depth / 8, &desc);
            std::vector<uint8_t> out(2, 0xEE);
            k(weights.data(), w.data.data(), out.data(), &desc, w.delta.data());
            EXPECT_EQ(sampleOut(out, 0, c.depth), c.expected);
        }
    }
}

TEST(ScaleKernel, SumsBeyondThirtyTwoBitsStillClamp) {
    // A 16-bit cubic-like window whose positive taps all see 65535: the true sum exceeds 2^31.
    const int32_t n = 4;
    Window w(n, 1, 16, 5);
    std::vector<int16_t> weights(16, 0);
    for (int32_t r = 0; r < n; ++r)
        for (int32_t c = 0; c < n; ++c) {
            const bool inner = (r == 1 || r == 2) && (c == 1 || c == 2);
            // Four inner taps give 4 * 10000 * 65535 = 2621400000, above 2^31 = 2147483648.
            // Wrapped to 32 signed bits that would be negative and clamp to 0 instead of 65535.
            // The outer taps see zeros, so their negative weights take nothing away.
            weights[static_cast<size_t>(r * n + c)] = inner ? 10000 : -600;
            w.set(r, c, 0, inner ? 65535 : 0);
        }
    KernelDesc desc;
    const ScaleKernel k = selectKernel(0, n, 1, 16, 2, &desc);
    std::vector<uint8_t> out(2), generic(2);
    k(weights.data(), w.data.data(), out.data(), &desc, w.delta.data());
    genericKernel16(weights.data(), w.data.data(), generic.data(), &desc, w.delta.data());
    EXPECT_EQ(sampleOut(out, 0, 16), 65535u);
    EXPECT_EQ(out, generic);
}

TEST(ScaleKernel, SelectionFallsBackOrRefuses) {
    struct Case {
        int32_t mode, n, channels, depth;
        enum { Special, Generic8, Generic16, None } expect;
    } cases[] = {
        {0, 1, 3, 8, Case::Generic8},    {0, 16, 3, 8, Case::Generic8},
        {0, 20, 1, 16, Case::Generic16}, {0, 4, 6, 8, Case::Generic8},
        {0, 4, 0, 8, Case::Generic8},    {0, 4, 32, 16, Case::Generic16},
        {0, 4, 3, 12, Case::None},       {0, 4, 1, 1, Case::None},
        {5, 4, 3, 8, Case::None},        {0, 2, 5, 16, Case::Special},
        {0, 15, 1, 8, Case::Special},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.mode << " " << c.n << " " << c.channels << " " << c.depth);
        KernelDesc desc;
        // A stale value shows whether selectKernel really writes the descriptor, above all in the
        // refused case that must leave 0.
        desc.tapsX = 99;
        // The pixel size of 7 fits none of the cases; it only has to arrive in the descriptor
        // unchanged.
        const ScaleKernel k = selectKernel(c.mode, c.n, c.channels, c.depth, 7, &desc);
        switch (c.expect) {
        case Case::Special:
            EXPECT_TRUE(k && k != genericKernel8 && k != genericKernel16);
            break;
        case Case::Generic8:
            EXPECT_EQ(k, genericKernel8);
            break;
        case Case::Generic16:
            EXPECT_EQ(k, genericKernel16);
            break;
        case Case::None:
            EXPECT_EQ(k, nullptr);
            break;
        }
        // Two kinds of refusal differ here: an unsupported depth returns no kernel but still fills
        // the descriptor, whereas mode 5 leaves it cleared.
        if (c.mode == 5) {
            EXPECT_EQ(desc.tapsX, 0);
            EXPECT_EQ(desc.pixelBytes, 0);
            EXPECT_EQ(desc.finish, nullptr);
        } else {
            EXPECT_EQ(desc.tapsX, c.n);
            EXPECT_EQ(desc.pixelBytes, 7);
            EXPECT_NE(desc.finish, nullptr);
        }
    }
}

TEST(ScaleKernel, NoChannelsWriteNothing) {
    Window w(4, 1, 8, 1);
    std::vector<int16_t> weights(16, 4096);
    KernelDesc desc;
    // Zero channels select the generic kernel, whose channel count of 0 must then leave the output
    // alone even though the weights are not zero.
    ASSERT_EQ(selectKernel(0, 4, 0, 8, 0, &desc), genericKernel8);
    uint8_t out[4] = {9, 9, 9, 9};
    genericKernel8(weights.data(), w.data.data(), out, &desc, w.delta.data());
    EXPECT_EQ(out[0], 9);
}

TEST(ScaleKernel, RowDistancesRepeatAndWalkUpwards) {
    // Rows 0..3 hold 10, 20, 30, 40 in their first column (rows of three pixels); a window of
    // 3 x 3 whose first column alone is weighted.
    std::vector<uint8_t> rows = {10, 0, 0, 20, 0, 0, 30, 0, 0, 40, 0, 0};
    std::vector<int16_t> weights(9, 0);
    for (int r = 0; r < 3; ++r)
        weights[static_cast<size_t>(r * 3)] = 16384 / 4;
    weights[3] = 16384 / 2; // the middle row counts twice
    struct Case {
        int start;
        std::ptrdiff_t d0, d1;
        uint8_t expected;
    } cases[] = {
        {0, 3, 3, (10 + 2 * 20 + 30 + 2) / 4}, // in order
        {0, 0, 0, 10},                         // one row repeated
        {3, -3, -6, (40 + 2 * 30 + 10 + 2) / 4},
        {1, 0, 6, (20 + 2 * 20 + 40 + 2) / 4},
    };
    // Each distance leads from the previous row to the next, not from the first row. Start 3 with
    // -3 and -6 visits rows 3, 2 and 0, so (40 + 60 + 10 + 2) / 4 = 28; adding 2 before dividing
    // by 4 matches the kernel's rounding.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        const std::ptrdiff_t delta[2] = {c.d0, c.d1};
        KernelDesc desc;
        // The list is built before the loop body runs, so selectKernel has filled desc by the time
        // either kernel reads it.
        for (const ScaleKernel k : {selectKernel(0, 3, 1, 8, 1, &desc), &genericKernel8}) {
            uint8_t out = 0;
            k(weights.data(), rows.data() + 3 * c.start, &out, &desc, delta);
            EXPECT_EQ(out, c.expected);
        }
    }
}

TEST(ScaleKernel, GenericKernelsTakeWindowsThatAreNotSquare) {
    // 3 taps by 2 rows, two channels, 16 bits: weights laid out row by row.
    const uint16_t rows[2][6] = {{100, 1, 200, 2, 300, 3}, {400, 4, 500, 5, 600, 6}};
    std::vector<int16_t> weights(12);
    const int16_t perTap[6] = {1000, 2000, 3000, 4000, 5000, 1384};
    for (int t = 0; t < 6; ++t) {
        weights[static_cast<size_t>(t * 2)] = perTap[t];
        // Weights are interleaved by channel within a tap. The first channel's add up to 16384,
        // exactly one; the second channel's add up to 65536, so mixing up the two shows in the
        // result.
        weights[static_cast<size_t>(t * 2 + 1)] = static_cast<int16_t>(16384 - perTap[t] * 2);
    }
    KernelDesc desc;
    // Filled by hand, because selectKernel takes a single n and cannot describe 3 by 2 taps.
    desc.tapsX = 3;
    desc.tapsY = 2;
    desc.channels = 2;
    desc.pixelBytes = 4;
    const std::ptrdiff_t delta = sizeof rows[0];
    uint16_t out[2] = {0, 0};
    genericKernel16(weights.data(), reinterpret_cast<const uint8_t*>(rows),
                    reinterpret_cast<uint8_t*>(out), &desc, &delta);
    // The reference sum is kept in 64 bits and indexed by tap: t = 4 is row 1, column 1. Channel 0
    // sums to 6330400, which rounds to 386.
    int64_t acc0 = 0, acc1 = 0;
    for (int t = 0; t < 6; ++t) {
        acc0 += int64_t{perTap[t]} * rows[t / 3][(t % 3) * 2];
        acc1 += int64_t{16384 - perTap[t] * 2} * rows[t / 3][(t % 3) * 2 + 1];
    }
    EXPECT_EQ(out[0], std::clamp<int64_t>((acc0 + 8192) >> 14, 0, 65535));
    EXPECT_EQ(out[1], std::clamp<int64_t>((acc1 + 8192) >> 14, 0, 65535));
}
