// Raster conversion: decoding and unpacking before the transform against a numpy model, byte
// for byte, and the conversion itself against single colours.
#include "color/cmm_hdl.h"

#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "base/any_info.h"
#include "support/test_support.h"

namespace {

const char* const kGray = "/usr/share/color/icc/ghostscript/default_gray.icc";
const char* const kSRGB = "/usr/share/color/icc/sRGB.icc";
const char* const kPSCMYK = "/usr/share/color/icc/ghostscript/ps_cmyk.icc";

std::vector<long> modelSamples(const std::vector<uint8_t>& packed, int bits, int n, int pixels,
                               int lines, bool lab, const std::vector<double>& decode) {
    fptest::TempDir dir;
    fptest::writeFile(dir / "in.bin", std::string(packed.begin(), packed.end()));
    std::string d = "-";
    if (!decode.empty()) {
        d.clear();
        for (double v : decode)
            d += (d.empty() ? "" : ",") + std::to_string(v);
    }
    const std::string script = (fptest::sourceDir() / "tests/color/raster_model.py").string();
    const auto r = fptest::runProgram(
        {"/bin/sh", "-c",
         fptest::python3() + " '" + script + "' " + std::to_string(bits) + " " + std::to_string(n) +
             " " + std::to_string(pixels) + " " + std::to_string(lines) + " " + (lab ? "1" : "0") +
             " " + d + " < '" + (dir / "in.bin").string() + "'"});
    std::vector<long> out;
    for (const auto& row : fptest::numberRows(r.out))
        out.push_back(long(row[0]));
    EXPECT_EQ(r.exitCode, 0) << r.out;
    return out;
}

} // namespace

TEST(CMM_HdlRaster, DecodedSamplesMatchTheNumpyModel) {
    struct Case {
        const char* what;
        int kind, n, bits;
        std::vector<double> decode;
        int mode;
    };
    const Case cases[] = {
        {"gray 1 bit inverted", 2, 1, 1, {1, 0}, 3},
        {"gray 1 bit plain", 2, 1, 1, {}, 3},
        {"rgb 2 bit", 1, 3, 2, {0, 1, 0.2, 0.8, 1, 0}, 4},
        {"rgb 4 bit", 1, 3, 4, {0, 1, 0, 1, 0, 1}, 3},
        {"rgb 8 bit identity", 1, 3, 8, {0, 1, 0, 1, 0, 1}, 0},
        {"rgb 8 bit no decode", 1, 3, 8, {}, 0},
        {"rgb 8 bit inverted", 1, 3, 8, {1, 0, 1, 0, 1, 0}, 1},
        {"rgb 8 bit mixed", 1, 3, 8, {0, 1, 0.1, 0.9, 1, 0}, 2},
        {"rgb 16 bit", 1, 3, 16, {}, 0},
        {"rgb 16 bit mixed", 1, 3, 16, {0, 1, 0.1, 0.9, 1, 0}, 2},
        {"gray 16 bit inverted", 2, 1, 16, {1, 0}, 1},
        {"lab 8 bit defaults", 5, 3, 8, {0, 100, -128, 127, -128, 127}, 0},
        {"lab 8 bit narrow", 5, 3, 8, {0, 100, -100, 100, -100, 100}, 2},
        {"lab 4 bit", 5, 3, 4, {0, 100, -100, 100, -100, 100}, 4},
    };
    std::mt19937 random(5);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AnyInfo info;
        CMM_Hdl hdl(&info, nullptr);
        const char* profile = c.kind == 2 ? kGray : c.kind == 1 ? kSRGB : nullptr;
        const int card =
            c.kind == 5
                ? hdl.addCard(5, 3, 1, 3, 1, nullptr, {}, kSRGB, {}, 0, nullptr, {})
                : hdl.addCard(c.kind, c.n, 5, 3, 1, profile, {}, nullptr, {}, 0, nullptr, {});
        ASSERT_GE(card, 0);
        const int pixels = 5, lines = 3;
        ASSERT_EQ(hdl.prepareRaster(card, c.decode.empty() ? nullptr : c.decode.data(), c.bits,
                                    pixels, lines, true),
                  0);
        EXPECT_EQ(hdl.rasterDecodeMode(), c.mode);
        const size_t rowBytes = (size_t(pixels) * c.n * c.bits + 7) / 8;
        std::vector<uint8_t> data(rowBytes * lines);
        for (auto& b : data)
            b = uint8_t(random());
        const std::vector<uint8_t> original = data;
        std::vector<uint8_t> dest(size_t(pixels) * lines * 3);
        hdl.transformRaster(card, data.data(), dest.data());
        EXPECT_EQ(info.count(), 0);
        const auto want = modelSamples(original, c.bits, c.n, pixels, lines, c.kind == 5, c.decode);
        const size_t samples = size_t(pixels) * c.n * lines;
        ASSERT_EQ(want.size(), samples);
        for (size_t i = 0; i < samples; ++i) {
            long got;
            if (c.bits < 8) {
                got = hdl.rasterLineBuffer()[i];
            } else if (c.bits == 8) {
                got = data[i];
            } else {
                uint16_t v;
                memcpy(&v, data.data() + 2 * i, 2);
                got = v;
            }
            ASSERT_EQ(got, want[i]) << "sample " << i;
        }
        // The conversion is the card's own on the decoded samples.
        if (c.bits == 8) {
            for (int p = 0; p < pixels * lines; ++p) {
                double in[3], out[3];
                for (int k = 0; k < c.n; ++k)
                    in[k] = c.kind == 5 ? 0 : data[size_t(p) * c.n + k] / 255.0;
                if (c.kind == 5) {
                    in[0] = data[size_t(p) * 3] / 2.55;
                    in[1] = data[size_t(p) * 3 + 1] - 128.0;
                    in[2] = data[size_t(p) * 3 + 2] - 128.0;
                }
                ASSERT_EQ(hdl.transformColor(card, in, out), 0);
                // RGB out of the Lab card; Lab (8-bit encoding) out of the others.
                for (int k = 0; k < 3; ++k) {
                    const double want = c.kind == 5 ? out[k] * 255
                                        : k == 0    ? out[0] * 2.55
                                                    : out[k] + 128;
                    EXPECT_NEAR(dest[size_t(p) * 3 + k], want, 2.5) << p << "/" << k;
                }
            }
        }
    }
}

TEST(CMM_HdlRaster, TablesPassThroughAndErrors) {
    AnyInfo info;
    CMM_Hdl hdl(&info, nullptr);
    const int gray = hdl.addCard(2, 1, 5, 3, 1, kGray, {}, nullptr, {}, 0, nullptr, {});
    ASSERT_GE(gray, 0);
    const double inverted[2] = {1, 0};
    ASSERT_EQ(hdl.prepareRaster(gray, inverted, 1, 8, 1, false), 0);
    uint8_t table[256];
    hdl.makeDecodeTable(0, inverted, table);
    EXPECT_EQ(table[0], 255);
    EXPECT_EQ(table[1], 0);
    EXPECT_EQ(table[255], 0);
    // Another card than the prepared one: 82, nothing converted.
    const int other = hdl.addCard(2, 1, 5, 3, 1, kGray, {}, nullptr, {}, 0, nullptr, {});
    ASSERT_GE(other, 0);
    uint8_t src[1] = {0x0F}, dst[24] = {};
    hdl.transformRaster(gray, src, dst); // addCard cleared the prepared card
    uint16_t code = 0;
    info.getMessage(info.count() - 1, nullptr, &code);
    EXPECT_EQ(code, 82);
    EXPECT_EQ(dst[0], 0);
    // Bad card index and bit depth.
    EXPECT_EQ(hdl.prepareRaster(9, nullptr, 8, 1, 1, false), 80);
    EXPECT_EQ(hdl.prepareRaster(gray, nullptr, 3, 1, 1, false), 2);

    // Pass-through components follow the output, byte for byte.
    AnyInfo info2;
    CMM_Hdl hdl2(&info2, nullptr);
    const int card = hdl2.addCard(1, 4, 5, 3, 1, kSRGB, {}, nullptr, {}, 0, nullptr, {});
    ASSERT_GE(card, 0);
    const int map[4] = {0, 1, 32, 2};
    hdl2.card(card)->setColorantMap(map);
    ASSERT_EQ(hdl2.prepareRaster(card, nullptr, 8, 2, 1, false), 0);
    uint8_t pixels[8] = {255, 255, 77, 255, 0, 0, 201, 0};
    uint8_t out[8] = {};
    hdl2.transformRaster(card, pixels, out);
    EXPECT_EQ(info2.count(), 0);
    EXPECT_EQ(out[3], 77);
    EXPECT_EQ(out[7], 201);
    EXPECT_NEAR(out[0], 255, 1); // white
    EXPECT_NEAR(out[4], 0, 1);   // black
}

// Blocks convert each distinct colour once: the result equals the card's own conversion of
// the whole block, pixel for pixel, whether colours repeat or not, across runs of pixels,
// and when bands of the block are converted on several threads at once.
TEST(CMM_HdlRaster, RepeatedColoursAndBandsOnThreadsGiveTheBlocksBytes) {
    struct Case {
        const char* what;
        int kind, n, outKind, outN;
        const char* in;
        const char* out;
        int bits;
        int palette; // distinct colours drawn from (0: any)
    };
    const Case cases[] = {
        {"gray to Lab, few colours", 2, 1, 5, 3, kGray, nullptr, 8, 7},
        {"rgb to cmyk, few colours", 1, 3, 0, 4, kSRGB, kPSCMYK, 8, 50},
        {"rgb to cmyk, any colour", 1, 3, 0, 4, kSRGB, kPSCMYK, 8, 0},
        {"cmyk to rgb, few colours", 0, 4, 1, 3, kPSCMYK, kSRGB, 8, 300},
        {"cmyk to rgb, any colour", 0, 4, 1, 3, kPSCMYK, kSRGB, 8, 0},
        {"rgb 4 bit to cmyk", 1, 3, 0, 4, kSRGB, kPSCMYK, 4, 0},
    };
    std::mt19937 random(11);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AnyInfo info;
        CMM_Hdl hdl(&info, nullptr);
        const int card =
            hdl.addCard(c.kind, c.n, c.outKind, c.outN, 1, c.in, {}, c.out, {}, 0, nullptr, {});
        ASSERT_GE(card, 0);
        // More pixels than one run of distinct colours.
        const int pixels = 331, lines = 120;
        const size_t pixelBytes = size_t(c.n) * size_t(c.bits) / 8;
        const size_t rowBytes = (size_t(pixels) * c.n * c.bits + 7) / 8;
        std::vector<uint8_t> palette(size_t(std::max(c.palette, 1)) * size_t(c.n));
        for (auto& b : palette)
            b = uint8_t(random());
        std::vector<uint8_t> data(rowBytes * lines);
        if (c.palette > 0 && c.bits == 8) {
            for (size_t p = 0; p < size_t(pixels) * lines; ++p) {
                const size_t k = random() % size_t(c.palette);
                memcpy(&data[p * pixelBytes], &palette[k * size_t(c.n)], size_t(c.n));
            }
        } else {
            for (auto& b : data)
                b = uint8_t(random());
        }
        const std::vector<uint8_t> original = data;
        ASSERT_EQ(hdl.prepareRaster(card, nullptr, c.bits, pixels, lines, true), 0);
        std::vector<uint8_t> whole(size_t(pixels) * lines * size_t(c.outN));
        hdl.transformRaster(card, data.data(), whole.data());
        ASSERT_EQ(info.count(), 0);
        // The card's own conversion of the decoded block.
        std::vector<uint8_t> decoded =
            c.bits < 8 ? hdl.rasterLineBuffer() : std::vector<uint8_t>(data);
        std::vector<uint8_t> want(whole.size());
        ASSERT_EQ(hdl.card(card)->transformBuffer(pixels, lines, decoded.data(), want.data()), 0);
        EXPECT_EQ(whole, want);

        // Bands of 7 lines: the first on this thread (it makes the transform), the others on
        // four threads at once, each from a copy of its rows.
        const int band = 7, bands = (lines + band - 1) / band;
        ASSERT_EQ(hdl.prepareRaster(card, nullptr, c.bits, pixels, band, true), 0);
        std::vector<uint8_t> banded(whole.size());
        std::vector<int> codes(size_t(bands), -1);
        auto convert = [&](int b) {
            const int rows = std::min(band, lines - b * band);
            std::vector<uint8_t> copy(original.begin() + ptrdiff_t(rowBytes) * b * band,
                                      original.begin() + ptrdiff_t(rowBytes) * (b * band + rows));
            std::vector<uint8_t> unpacked;
            codes[size_t(b)] = hdl.transformRasterLines(
                card, copy.data(), banded.data() + size_t(b) * band * pixels * size_t(c.outN), rows,
                unpacked);
        };
        convert(0);
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t)
            threads.emplace_back([&, t] {
                for (int b = 1 + t; b < bands; b += 4)
                    convert(b);
            });
        for (auto& t : threads)
            t.join();
        EXPECT_EQ(codes, std::vector<int>(size_t(bands), 0));
        EXPECT_EQ(banded, want);
    }
}
