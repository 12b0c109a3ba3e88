// Raster conversion: decoding and unpacking before the transform against a numpy model, byte
// for byte, and the conversion itself against single colours.
#include "color/cmm_hdl.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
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

// Writes the packed bytes to a temporary file, pipes them through raster_model.py and returns the
// first number of each output row, one decoded sample per row.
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
    // Expected modes: 0 where 8 or 16 bit samples need no change, which covers a missing or
    // identity decode and the Lab defaults; 1 where all components are inverted; 2 for the other 8
    // and 16 bit decodes. Under 8 bits it is 3 for plain, identity or inverted samples and 4 once
    // a component has another range.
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
        // A Lab source needs no input profile, so that case converts to sRGB; the others convert
        // to Lab, which needs no output profile. Either way a pixel comes out as three bytes.
        const int card =
            c.kind == 5
                ? hdl.addCard(5, 3, 1, 3, 1, nullptr, {}, kSRGB, {}, 0, nullptr, {})
                : hdl.addCard(c.kind, c.n, 5, 3, 1, profile, {}, nullptr, {}, 0, nullptr, {});
        ASSERT_GE(card, 0);
        const int pixels = 5, lines = 3;
        ASSERT_EQ(hdl.prepareRaster(card, c.decode.empty() ? nullptr : c.decode.data(), c.bits,
                                    pixels, lines, CMM_Hdl::RasterTransform::MadeFast),
                  0);
        EXPECT_EQ(hdl.rasterDecodeMode(), c.mode);
        // Rows are padded to whole bytes: five RGB pixels at 2 bits take 30 bits and so 4 bytes.
        // The padding bits are random too and must not turn up as samples.
        const size_t rowBytes = (size_t(pixels) * c.n * c.bits + 7) / 8;
        std::vector<uint8_t> data(rowBytes * lines);
        for (auto& b : data)
            b = uint8_t(random());
        // transformRaster decodes 8 and 16 bit samples in place, overwriting data, so the model
        // has to be fed the untouched bytes.
        const std::vector<uint8_t> original = data;
        std::vector<uint8_t> dest(size_t(pixels) * lines * 3);
        hdl.transformRaster(card, data.data(), dest.data());
        EXPECT_EQ(info.count(), 0);
        const auto want = modelSamples(original, c.bits, c.n, pixels, lines, c.kind == 5, c.decode);
        const size_t samples = size_t(pixels) * c.n * lines;
        ASSERT_EQ(want.size(), samples);
        for (size_t i = 0; i < samples; ++i) {
            // Where the decoded samples end up depends on the depth: below 8 bits in the handle's
            // line buffer, one byte each; at 8 and 16 bits in data itself.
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
                    // Brings the single colour to byte scale: RGB times 255, L times 2.55, a and b
                    // shifted by 128. The bound of 2.5 steps covers byte rounding and the gap
                    // between the prepared transform and the single-colour one.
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
    ASSERT_EQ(hdl.prepareRaster(gray, inverted, 1, 8, 1, CMM_Hdl::RasterTransform::AsIs), 0);
    uint8_t table[256];
    // The table follows the 1 bit depth just prepared: sample 0 maps to 255 and sample 1, already
    // full scale, to 0. At 8 bits an inverted entry 1 would be 254. Index 255, beyond what 1 bit
    // can hold, stays at 0.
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
    EXPECT_EQ(hdl.prepareRaster(9, nullptr, 8, 1, 1, CMM_Hdl::RasterTransform::AsIs), 80);
    EXPECT_EQ(hdl.prepareRaster(gray, nullptr, 3, 1, 1, CMM_Hdl::RasterTransform::AsIs), 2);

    // Pass-through components follow the output, byte for byte.
    AnyInfo info2;
    CMM_Hdl hdl2(&info2, nullptr);
    const int card = hdl2.addCard(1, 4, 5, 3, 1, kSRGB, {}, nullptr, {}, 0, nullptr, {});
    ASSERT_GE(card, 0);
    // Component 2 is set aside and component 3 feeds the third sRGB channel. The pixels thus reach
    // the transform as 255, 255, 255 and 0, 0, 0, with 77 and 201 carried beside them.
    const int map[4] = {0, 1, 32, 2};
    hdl2.card(card)->setColorantMap(map);
    ASSERT_EQ(hdl2.prepareRaster(card, nullptr, 8, 2, 1, CMM_Hdl::RasterTransform::AsIs), 0);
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
        // Distinct colours drawn from (0: any; negative: runs of 32768 pixels alternate
        // between -palette colours and any colour, so that the block leaves its distinct
        // colours for the plain transform after the second run).
        int palette;
    };
    const Case cases[] = {
        {"gray to Lab, few colours", 2, 1, 5, 3, kGray, nullptr, 8, 7},
        {"rgb to cmyk, few colours", 1, 3, 0, 4, kSRGB, kPSCMYK, 8, 50},
        {"rgb to cmyk, any colour", 1, 3, 0, 4, kSRGB, kPSCMYK, 8, 0},
        {"cmyk to rgb, few colours", 0, 4, 1, 3, kPSCMYK, kSRGB, 8, 300},
        {"cmyk to rgb, any colour", 0, 4, 1, 3, kPSCMYK, kSRGB, 8, 0},
        {"rgb 4 bit to cmyk", 1, 3, 0, 4, kSRGB, kPSCMYK, 4, 0},
        {"rgb 16 bit to cmyk, few colours", 1, 3, 0, 4, kSRGB, kPSCMYK, 16, 50},
        {"rgb 16 bit to cmyk, any colour", 1, 3, 0, 4, kSRGB, kPSCMYK, 16, 0},
        {"gray 16 bit to Lab, few colours", 2, 1, 5, 3, kGray, nullptr, 16, 9},
        {"cmyk 16 bit to rgb, few colours", 0, 4, 1, 3, kPSCMYK, kSRGB, 16, 300},
        {"rgb to cmyk, few then any colour", 1, 3, 0, 4, kSRGB, kPSCMYK, 8, -40},
        {"rgb 16 bit to cmyk, few then any colour", 1, 3, 0, 4, kSRGB, kPSCMYK, 16, -40},
        {"cmyk 16 bit to rgb, few then any colour", 0, 4, 1, 3, kPSCMYK, kSRGB, 16, -300},
    };
    std::mt19937 random(11);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AnyInfo info;
        CMM_Hdl hdl(&info, nullptr);
        const int card =
            hdl.addCard(c.kind, c.n, c.outKind, c.outN, 1, c.in, {}, c.out, {}, 0, nullptr, {});
        ASSERT_GE(card, 0);
        // More pixels than one run of distinct colours (four runs where they alternate).
        const int pixels = 331, lines = c.palette < 0 ? 330 : 120;
        const size_t pixelBytes = size_t(c.n) * size_t(c.bits) / 8;
        const size_t rowBytes = (size_t(pixels) * c.n * c.bits + 7) / 8;
        const size_t colours = size_t(std::max(std::abs(c.palette), 1));
        std::vector<uint8_t> palette(colours * pixelBytes);
        for (auto& b : palette)
            b = uint8_t(random());
        std::vector<uint8_t> data(rowBytes * lines);
        // Palette colours are copied as whole bytes per pixel, so the 4 bit case gets random bytes
        // instead, as do the cases with palette 0.
        if (c.palette != 0 && c.bits >= 8) {
            for (size_t p = 0; p < size_t(pixels) * lines; ++p) {
                if (c.palette < 0 && (p / 32768) % 2 == 1) {
                    for (size_t b = 0; b < pixelBytes; ++b)
                        data[p * pixelBytes + b] = uint8_t(random());
                    continue;
                }
                const size_t k = random() % colours;
                memcpy(&data[p * pixelBytes], &palette[k * pixelBytes], pixelBytes);
            }
        } else {
            for (auto& b : data)
                b = uint8_t(random());
        }
        const std::vector<uint8_t> original = data;
        ASSERT_EQ(hdl.prepareRaster(card, nullptr, c.bits, pixels, lines,
                                    CMM_Hdl::RasterTransform::MadeFast),
                  0);
        std::vector<uint8_t> whole(size_t(pixels) * lines * size_t(c.outN));
        hdl.transformRaster(card, data.data(), whole.data());
        ASSERT_EQ(info.count(), 0);
        // The card's own conversion of the decoded block.
        std::vector<uint8_t> decoded =
            c.bits < 8 ? hdl.rasterLineBuffer() : std::vector<uint8_t>(data);
        std::vector<uint8_t> want(whole.size());
        if (c.bits == 16) {
            // 16-bit samples (native order once decoded) into 8-bit ones.
            CMM_Buffer s{}, d{};
            // Strides count bytes, not samples: RGB at 16 bits has a pixel stride of 6 and a line
            // stride of 331 * 6 = 1986, while an 8 bit CMYK destination has 4 and 1324.
            s.pixelsPerLine = d.pixelsPerLine = pixels;
            s.lines = d.lines = lines;
            s.bytesPerSample = 2;
            d.bytesPerSample = 1;
            s.channels = c.n;
            d.channels = c.outN;
            s.pixelStride = 2 * c.n;
            d.pixelStride = c.outN;
            s.lineStride = pixels * s.pixelStride;
            d.lineStride = pixels * d.pixelStride;
            for (int k = 0; k < c.n; ++k)
                s.channel[k] = decoded.data() + 2 * k;
            for (int k = 0; k < c.outN; ++k)
                d.channel[k] = want.data() + k;
            ASSERT_EQ(hdl.card(card)->transformBuffers(s, d), 0);
        } else {
            ASSERT_EQ(hdl.card(card)->transformBuffer(pixels, lines, decoded.data(), want.data()),
                      0);
        }
        EXPECT_EQ(whole, want);

        // Bands of 7 lines: the first on this thread (it makes the transform), the others on
        // four threads at once, each from a copy of its rows.
        const int band = 7, bands = (lines + band - 1) / band;
        ASSERT_EQ(hdl.prepareRaster(card, nullptr, c.bits, pixels, band,
                                    CMM_Hdl::RasterTransform::MadeFast),
                  0);
        std::vector<uint8_t> banded(whole.size());
        // -1 is not a code the comparison expects, so a band that no thread took would show. Each
        // band writes its own element, which needs no lock.
        std::vector<int> codes(size_t(bands), -1);
        // Converts band b from a private copy of its rows, because decoding overwrites them, with
        // a private buffer for unpacked samples and its own slice of banded as the target. Calls
        // for different bands therefore share no working buffer of the test's.
        auto convert = [&](int b) {
            const int rows = std::min(band, lines - b * band);
            std::vector<uint8_t> copy(original.begin() + ptrdiff_t(rowBytes) * b * band,
                                      original.begin() + ptrdiff_t(rowBytes) * (b * band + rows));
            std::vector<uint8_t> unpacked;
            codes[size_t(b)] = hdl.transformRasterLines(
                card, copy.data(), banded.data() + size_t(b) * band * pixels * size_t(c.outN), rows,
                unpacked);
        };
        // Must stay ahead of the threads: if the first conversion ran inside one, the others could
        // start while the shared transform was still being made.
        convert(0);
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t)
            threads.emplace_back([&, t] {
                // Bands are dealt out in turn: with 18 bands, thread 0 takes 1, 5, 9, 13 and 17,
                // and thread 3 takes 4, 8, 12 and 16, so neighbouring bands run on different
                // threads.
                for (int b = 1 + t; b < bands; b += 4)
                    convert(b);
            });
        for (auto& t : threads)
            t.join();
        EXPECT_EQ(codes, std::vector<int>(size_t(bands), 0));
        EXPECT_EQ(banded, want);
    }
}

// Gray and RGB images go through the card's precalculated table rather than the exact chain:
// over a grid of colours each sample stays within a stated bound of the exact chain (the card's
// single-colour conversion) and of lcms2's own answer (transicc, floating point). CMYK sources
// keep the exact chain: their samples are the exact chain's, rounded.
TEST(CMM_HdlRaster, ImageTablesStayWithinTheirBoundOfTheExactChain) {
    const std::string fogra =
        (fptest::binaryDir() / "resources/profiles/FOGRA39_coated.icc").string();
    // intent is the number the card takes; lcmsIntent and bpc are the transicc settings it must
    // match. Card intent 0 pairs with absolute (3) and 2 with perceptual (0), while 6 and 7 are
    // relative and perceptual with black point compensation.
    struct Case {
        const char* what;
        int kind, n;
        const char* in;
        std::string out;
        int intent, lcmsIntent;
        bool bpc;
        int bits;
        int maxSteps;     // per sample, of 255
        double meanSteps; // over all samples
    };
    const Case cases[] = {
        // The press profile's black generation folds its separations of the darkest sRGB
        // colours, which lie outside the press gamut: there single samples of the table stray
        // further than elsewhere; the mean holds all the same.
        {"rgb to FOGRA39 relative", 1, 3, kSRGB, fogra, 1, 1, false, 8, 12, 0.1},
        {"rgb to FOGRA39 absolute", 1, 3, kSRGB, fogra, 0, 3, false, 8, 12, 0.1},
        {"rgb to FOGRA39 perceptual", 1, 3, kSRGB, fogra, 2, 0, false, 8, 12, 0.1},
        {"rgb to FOGRA39 saturation", 1, 3, kSRGB, fogra, 3, 2, false, 8, 12, 0.1},
        {"rgb to FOGRA39 relative, BPC", 1, 3, kSRGB, fogra, 6, 1, true, 8, 12, 0.1},
        {"rgb to ps_cmyk perceptual, BPC", 1, 3, kSRGB, kPSCMYK, 7, 0, true, 8, 5, 0.1},
        {"rgb 16 bit to FOGRA39 relative", 1, 3, kSRGB, fogra, 1, 1, false, 16, 12, 0.1},
        {"gray to FOGRA39 relative", 2, 1, kGray, fogra, 1, 1, false, 8, 2, 0.1},
        {"cmyk to FOGRA39 relative (exact)", 0, 4, kPSCMYK, fogra, 1, 1, false, 8, 1, 0.01},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AnyInfo info;
        CMM_Hdl hdl(&info, nullptr);
        const int card =
            hdl.addCard(c.kind, c.n, 0, 4, c.intent, c.in, {}, c.out.c_str(), {}, 0, nullptr, {});
        ASSERT_GE(card, 0);
        // Every seventh level of each component (fewer for CMYK), one pixel each.
        const int step = c.n == 4 ? 17 : c.n == 1 ? 1 : 7;
        std::vector<std::vector<int>> colours;
        std::vector<int> v(size_t(c.n), 0);
        // Counts like an odometer with component 0 fastest: a component that passes 255 returns to
        // 0 and carries into the next. When the carry leaves the last component, k reaches n and
        // the grid is complete.
        for (;;) {
            colours.push_back(v);
            int k = 0;
            while (k < c.n && (v[size_t(k)] += step) > 255)
                v[size_t(k++)] = 0;
            if (k == c.n)
                break;
        }
        const int pixels = int(colours.size());
        const int bytes = c.bits / 8;
        std::vector<uint8_t> data(size_t(pixels) * size_t(c.n) * size_t(bytes));
        for (int p = 0; p < pixels; ++p)
            for (int k = 0; k < c.n; ++k) {
                // 16-bit samples lie between the 8-bit levels.
                const int value = colours[size_t(p)][size_t(k)];
                const size_t at = (size_t(p) * size_t(c.n) + size_t(k)) * size_t(bytes);
                if (bytes == 1) {
                    data[at] = uint8_t(value);
                } else {
                    // Times 257 spreads a byte over 16 bits, and the 100 moves it off the 8-bit
                    // level: 7 gives 1899. The cap keeps 255 from overflowing, as 65635 would not
                    // fit. The high byte is stored first, the order in which 16 bit rasters come
                    // in.
                    const int wide = std::min(value * 257 + 100, 65535);
                    data[at] = uint8_t(wide >> 8);
                    data[at + 1] = uint8_t(wide & 255);
                }
            }
        // The input as a fraction of full scale, with the same 16 bit offset as the packed data:
        // the exact chain and transicc must be given the very colour that the raster holds.
        auto level = [&](int p, int k) {
            const int value = colours[size_t(p)][size_t(k)];
            return bytes == 1 ? value / 255.0 : std::min(value * 257 + 100, 65535) / 65535.0;
        };
        ASSERT_EQ(
            hdl.prepareRaster(card, nullptr, c.bits, pixels, 1, CMM_Hdl::RasterTransform::MadeFast),
            0);
        std::vector<uint8_t> got(size_t(pixels) * 4);
        hdl.transformRaster(card, data.data(), got.data());
        ASSERT_EQ(info.count(), 0);
        // lcms2's own answers, all colours through one transicc.
        fptest::TempDir dir;
        std::string lines;
        for (int p = 0; p < pixels; ++p) {
            for (int k = 0; k < c.n; ++k)
                lines += std::to_string(level(p, k) * (c.n == 4 ? 100 : 255)) + " ";
            lines += "\n";
        }
        fptest::writeFile(dir / "in.txt", lines);
        // Standard error is discarded so that r.out holds number rows alone, one per pixel, which
        // the row count check depends on.
        const auto r = fptest::runProgram(
            {"/bin/sh", "-c",
             "transicc -n -t " + std::to_string(c.lcmsIntent) + (c.bpc ? " -b" : "") + " -i '" +
                 c.in + "' -o '" + c.out + "' < '" + (dir / "in.txt").string() + "' 2>/dev/null"});
        const auto rows = fptest::numberRows(r.out);
        ASSERT_EQ(rows.size(), size_t(pixels)) << r.out.substr(0, 300);
        // Slot 0 compares with the card's exact chain, slot 1 with transicc.
        double worst[2] = {}, sum[2] = {};
        for (int p = 0; p < pixels; ++p) {
            double in[4], exact[4];
            for (int k = 0; k < c.n; ++k)
                in[k] = level(p, k);
            ASSERT_EQ(hdl.transformColor(card, in, exact), 0);
            ASSERT_EQ(rows[size_t(p)].size(), 4u);
            for (int k = 0; k < 4; ++k) {
                const double sample = got[size_t(p) * 4 + size_t(k)];
                // The references are rounded to whole steps first, so a correctly rounded sample
                // scores 0: an exact 0.5 is 127.5 and becomes 128. transicc answers in percent,
                // hence the factor 2.55.
                const double off[2] = {
                    std::fabs(sample - std::round(exact[k] * 255)),
                    std::fabs(sample - std::round(rows[size_t(p)][size_t(k)] * 2.55))};
                for (int o = 0; o < 2; ++o) {
                    worst[o] = std::max(worst[o], off[o]);
                    sum[o] += off[o];
                }
            }
        }
        const double samples = double(pixels) * 4;
        std::printf("%s: exact chain max %.2f mean %.4f, transicc max %.2f mean %.4f\n", c.what,
                    worst[0], sum[0] / samples, worst[1], sum[1] / samples);
        // The maximum catches single stray samples; the mean catches a small shift over the whole
        // grid, which a maximum of 12 steps would let through.
        EXPECT_LE(worst[0], c.maxSteps);
        EXPECT_LE(worst[1], c.maxSteps);
        EXPECT_LE(sum[0] / samples, c.meanSteps);
        EXPECT_LE(sum[1] / samples, c.meanSteps);
    }
}
