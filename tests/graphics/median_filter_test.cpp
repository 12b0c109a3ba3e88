#include "graphics/median_filter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <vector>

#include "graphics/raster_oracle.h"

namespace {

// A 3 x 3 window of one-sample 8-bit pixels, given row by row; corners as given.
std::vector<uint8_t> grayWindow(const uint8_t (&v)[9]) {
    return std::vector<uint8_t>(v, v + 9);
}

uint8_t runGray(const std::vector<uint8_t>& window) {
    KernelDesc desc;
    const ScaleKernel f = selectKernel(12, 3, 1, 8, 1, &desc);
    const std::ptrdiff_t delta[2] = {3, 3};
    uint8_t out[2] = {0, 0xAB};
    f(nullptr, window.data(), out, &desc, delta);
    EXPECT_EQ(out[1], 0xAB);
    return out[0];
}

} // namespace

TEST(MedianFilter, TieBreaksPickTheDocumentedPixel) {
    // Keys of top, left, centre, right, bottom; each pixel's sample 1 tells which was copied
    // (mode 11 keys on sample 0 and copies three samples).
    struct Case {
        uint8_t keys[5];
        int expected; // position 0..4
    } cases[] = {
        {{7, 7, 7, 7, 7}, 2}, {{1, 2, 2, 2, 0}, 3},   {{3, 1, 2, 2, 2}, 3},
        {{5, 3, 5, 1, 2}, 1}, {{9, 9, 200, 9, 9}, 0}, {{0, 1, 2, 3, 4}, 2},
    };
    const int posRow[5] = {0, 1, 1, 1, 2}, posCol[5] = {1, 0, 1, 2, 1};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.keys[0]) << int(c.keys[1]) << int(c.keys[2])
                                        << int(c.keys[3]) << int(c.keys[4]));
        uint8_t window[3][9] = {};
        for (int p = 0; p < 5; ++p) {
            uint8_t* px = &window[posRow[p]][posCol[p] * 3];
            px[0] = c.keys[p];
            px[1] = static_cast<uint8_t>(p);
            px[2] = static_cast<uint8_t>(100 + p);
        }
        // Corners hold keys that would change any median if they were read.
        for (int r : {0, 2})
            for (int col : {0, 2})
                window[r][col * 3] = static_cast<uint8_t>(r == 0 ? 0 : 255);
        KernelDesc desc;
        const ScaleKernel f = selectKernel(11, 3, 3, 8, 3, &desc);
        ASSERT_EQ(f, medianFirst3_8);
        const std::ptrdiff_t delta[2] = {9, 9};
        uint8_t out[4] = {0, 0, 0, 0xEE};
        f(nullptr, &window[0][0], out, &desc, delta);
        EXPECT_EQ(out[1], c.expected);
        EXPECT_EQ(out[2], 100 + c.expected);
        EXPECT_EQ(out[3], 0xEE);
    }
}

TEST(MedianFilter, BrightSpeckIsNeverCopied) {
    EXPECT_EQ(runGray(grayWindow({0, 50, 0, 50, 255, 50, 0, 50, 0})), 50);
    EXPECT_EQ(runGray(grayWindow({255, 50, 255, 50, 50, 50, 255, 50, 255})), 50);
}

TEST(MedianFilter, LuminanceTiesCopyWholePixels) {
    // Samples differ but 4915 r + 9666 g + 1802 b is equal: (9666, 0, 0) and (0, 4915, 0)
    // scaled to 8 bits is not possible, so use 16 bits where it is.
    struct Px {
        uint16_t s[4];
    };
    const Px a{{9666, 0, 0, 11}}, b{{0, 4915, 0, 22}}, dark{{0, 0, 0, 33}},
        light{{60000, 60000, 60000, 44}};
    // top, left, centre, right, bottom = a, dark, b, light, a: keys K, 0, K, L, K.
    Px window[3][3] = {{dark, a, dark}, {dark, b, light}, {dark, a, dark}};
    window[1][0] = dark;
    KernelDesc desc;
    const ScaleKernel f = selectKernel(13, 3, 4, 16, 8, &desc);
    ASSERT_EQ(f, medianLuma4_16);
    EXPECT_EQ(desc.channels, 0);
    EXPECT_EQ(desc.finish, nullptr);
    const std::ptrdiff_t delta[2] = {sizeof window[0], sizeof window[0]};
    uint16_t out[5] = {0, 0, 0, 0, 0xEEEE};
    f(nullptr, reinterpret_cast<const uint8_t*>(&window[0][0]), reinterpret_cast<uint8_t*>(out),
      &desc, delta);
    // Keys: top K, left 0, centre K, right L, bottom K. Dropping L moves the top into the
    // right's slot, dropping the centre leaves dark, top and bottom: the top is copied whole.
    EXPECT_EQ(out[0], 9666);
    EXPECT_EQ(out[1], 0);
    EXPECT_EQ(out[3], 11); // the fourth sample comes with it
    EXPECT_EQ(out[4], 0xEEEE);
    // Mode 10 copies three samples only.
    const ScaleKernel f3 = selectKernel(10, 3, 4, 16, 8, &desc);
    uint16_t out3[4] = {0, 0, 0, 0xEEEE};
    f3(nullptr, reinterpret_cast<const uint8_t*>(&window[0][0]), reinterpret_cast<uint8_t*>(out3),
       &desc, delta);
    EXPECT_EQ(out3[0], 9666);
    EXPECT_EQ(out3[1], 0);
    EXPECT_EQ(out3[3], 0xEEEE);
}

TEST(MedianFilter, LargestSixteenBitKeyDoesNotOverflow) {
    uint16_t window[3][9] = {};
    for (auto& row : window)
        for (auto& s : row)
            s = 65535;
    window[1][4] = 1; // centre's second sample: a smaller key
    KernelDesc desc;
    const ScaleKernel f = selectKernel(10, 3, 3, 16, 6, &desc);
    const std::ptrdiff_t delta[2] = {18, 18};
    uint16_t out[3];
    f(nullptr, reinterpret_cast<const uint8_t*>(&window[0][0]), reinterpret_cast<uint8_t*>(out),
      &desc, delta);
    // Four pixels share the largest key 16383 * 65535; one of them is the median.
    EXPECT_EQ(out[0], 65535);
    EXPECT_EQ(out[1], 65535);
}

TEST(MedianFilter, SelectionNeedsAThreeWindowAndAMedianMode) {
    struct Case {
        int32_t mode, n, depth;
        ScaleKernel expected;
    } cases[] = {
        {10, 3, 8, medianLuma3_8},    {10, 3, 16, medianLuma3_16}, {11, 3, 8, medianFirst3_8},
        {11, 3, 12, medianFirst3_16}, {12, 3, 8, medianGray_8},    {12, 3, 16, medianGray_16},
        {13, 3, 8, medianLuma4_8},    {13, 3, 16, medianLuma4_16}, {10, 5, 8, nullptr},
        {14, 3, 8, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mode << " " << c.n << " " << c.depth);
        KernelDesc desc;
        EXPECT_EQ(selectKernel(c.mode, c.n, 3, c.depth, 3, &desc), c.expected);
    }
    KernelDesc desc;
    EXPECT_EQ(selectMedianFilter(9, 3, 8, 1, &desc), nullptr);
}

TEST(MedianFilter, EqualsNumpysMedianOfTheCross) {
    // Every pixel of seeded images through each mode; numpy judges that the copied pixel is one
    // of the five and that its key is the median of the five keys.
    struct Case {
        int32_t mode, depth, samples;
    } cases[] = {{10, 8, 3},  {11, 8, 3},  {12, 8, 1},  {13, 8, 4},
                 {10, 16, 3}, {11, 16, 3}, {12, 16, 1}, {13, 16, 4}};
    const int32_t w = 40, h = 30;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mode << " " << c.depth);
        fptest::TempDir dir;
        const int32_t bytes = c.depth / 8;
        const int32_t pb = c.samples * bytes;
        // Few distinct values give many ties.
        std::vector<uint8_t> img = rasteroracle::randomBytes(
            static_cast<size_t>(w * h * pb), static_cast<uint32_t>(c.mode * c.depth));
        for (size_t k = 0; k < img.size(); ++k)
            img[k] = static_cast<uint8_t>(img[k] & 0xC3);
        KernelDesc desc;
        const ScaleKernel f = selectKernel(c.mode, 3, c.samples, c.depth, pb, &desc);
        ASSERT_NE(f, nullptr);
        const std::ptrdiff_t delta[2] = {w * pb, w * pb};
        std::vector<uint8_t> out(static_cast<size_t>((w - 2) * (h - 2) * pb));
        for (int32_t y = 0; y + 2 < h; ++y)
            for (int32_t x = 0; x + 2 < w; ++x)
                f(nullptr, img.data() + (y * w + x) * pb, out.data() + (y * (w - 2) + x) * pb,
                  &desc, delta);
        rasteroracle::writeRaw(dir / "in.raw", img);
        rasteroracle::writeRaw(dir / "out.raw", out);
        std::ostringstream args;
        const auto r = rasteroracle::runScript(dir, R"(
import sys, numpy as np
d, w, h, s, mode = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4]), int(sys.argv[5])
dt = np.uint8 if sys.argv[6] == '8' else np.uint16
img = np.fromfile(d + '/in.raw', dtype=dt).reshape(h, w, s).astype(np.int64)
out = np.fromfile(d + '/out.raw', dtype=dt).reshape(h - 2, w - 2, s).astype(np.int64)
key = (lambda p: 4915 * p[..., 0] + 9666 * p[..., 1] + 1802 * p[..., 2]) if mode in (10, 13) else (lambda p: p[..., 0])
cross = np.stack([img[0:h-2, 1:w-1], img[1:h-1, 0:w-2], img[1:h-1, 1:w-1], img[1:h-1, 2:w], img[2:h, 1:w-1]])
keys = key(cross)
med = np.median(keys, axis=0)
member = np.any(np.all(cross == out[None], axis=-1), axis=0)
print(int(np.sum(key(out) != med)), int(np.sum(~member)), out.size)
)",
                                               {dir.path().string(), std::to_string(w),
                                                std::to_string(h), std::to_string(c.samples),
                                                std::to_string(c.mode), std::to_string(c.depth)});
        ASSERT_EQ(r.exitCode, 0) << r.out;
        const auto rows = fptest::numberRows(r.out);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0][0], 0) << "pixels whose key is not the median";
        EXPECT_EQ(rows[0][1], 0) << "pixels that are none of the cross";
        EXPECT_GT(rows[0][2], 0);
    }
}
