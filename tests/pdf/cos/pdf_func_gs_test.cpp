// Functions written by our builders and read back are evaluated against Ghostscript: each
// function becomes the tint transform of an image whose samples run over the input domain, and
// Ghostscript's gray rendering gives the function's value at every sample.
#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_func.h"
#include "pdf/cos/pdf_func0.h"
#include "pdf/cos/pdf_func3.h"
#include "pdf/cos/support/cos_host.h"
#include "pdf/cos/support/gray_probe.h"
#include "support/test_support.h"

using namespace costest;

namespace {

// Pairs a label with a factory that runs inside the loop, because the function has to be built in
// that case's own document. The caller takes ownership of the raw pointer that make returns.
struct Built {
    const char* what;
    std::function<PDFFunc*(CosDoc)> make;
};

} // namespace

TEST(PDFFuncGhostscript, OneInputFunctionsMatchGhostscript) {
    // Both programs are needed, since every case runs qpdfCheck on its file before Ghostscript
    // renders it. Without them the test is skipped, not failed.
    if (!fptest::haveProgram("gs") || !fptest::haveProgram("qpdf"))
        GTEST_SKIP() << "needs gs and qpdf";
    const Built cases[] = {
        {"exponential N 2.2",
         [](CosDoc c) {
             // The curve is 0.1 + 0.8 * x^2.2. At x = 0.5 the power is about 0.218, so the value
             // is 0.274, or gray level 70.
             const double c0[1] = {0.1}, c1[1] = {0.9};
             return new PDFFunc2(c, nullptr, nullptr, c0, c1, 1, 2.2);
         }},
        {"exponential falling",
         [](CosDoc c) {
             // This is 1 - sqrt(x), steepest at the start. The second sample, x = 1/255, already
             // falls from level 255 to 239, so an input that is slightly off shows up at once.
             const double c0[1] = {1}, c1[1] = {0}, range[2] = {0, 1};
             return new PDFFunc2(c, nullptr, range, c0, c1, 1, 0.5);
         }},
        {"sampled 9 points",
         [](CosDoc c) {
             // Nine samples over the default domain lie one eighth apart. At x = 1/16 the value is
             // half way between 0 and 200, which is level 100.
             const ASInt16 size[1] = {9};
             const ASUns8 s[9] = {0, 200, 30, 255, 128, 64, 10, 90, 255};
             return new PDFFunc0(c, nullptr, nullptr, 1, 1, nullptr, nullptr, size, 1, s, 9);
         }},
        {"sampled with encode and decode",
         [](CosDoc c) {
             const ASInt16 size[1] = {5};
             const ASUns8 s[5] = {0, 255, 0, 255, 100};
             // Encode [4 0] reads the table backwards and Decode squeezes it into [0.2 0.8]. At x
             // = 0 sample 4 applies, so the value is 0.2 + 0.6 * 100 / 255 = 0.435, or level 111.
             // At x = 1 sample 0 gives 0.2.
             const double encode[2] = {4, 0}, decode[2] = {0.2, 0.8}, range[2] = {0, 1};
             return new PDFFunc0(c, nullptr, range, 1, 1, encode, decode, size, 1, s, 5);
         }},
        // Ghostscript interpolates Order 3 tables by cubic splines through neighbouring samples.
        {"sampled 5 points, Order 3",
         [](CosDoc c) {
             const ASInt16 size[1] = {5};
             const ASUns8 s[5] = {0, 255, 0, 255, 100};
             return new PDFFunc0(c, nullptr, nullptr, 1, 1, nullptr, nullptr, size, 3, s, 5);
         }},
        {"sampled 9 points, Order 3",
         [](CosDoc c) {
             const ASInt16 size[1] = {9};
             // The two plateaus make the cubic leave the byte range. With weights -1/16, 9/16,
             // 9/16, -1/16 it reaches 278 midway between the two 250s, and -6 midway between the
             // two zeros next to 10 and 90.
             const ASUns8 s[9] = {0, 40, 250, 250, 10, 0, 0, 90, 180};
             return new PDFFunc0(c, nullptr, nullptr, 1, 1, nullptr, nullptr, size, 3, s, 9);
         }},
        // (Ghostscript reads no Encode for Order 3: its tables here keep the default.)
        {"sampled 3 points, Order 3, decode",
         [](CosDoc c) {
             const ASInt16 size[1] = {3};
             const ASUns8 s[3] = {255, 0, 128};
             // Decode maps byte 255 to 0.9 and byte 0 to 0.1, so the curve starts high, dips in
             // the middle and ends near 0.5.
             const double decode[2] = {0.1, 0.9}, range[2] = {0, 1};
             return new PDFFunc0(c, nullptr, range, 1, 1, nullptr, decode, size, 3, s, 3);
         }},
        {"sampled 2 points, Order 3",
         [](CosDoc c) {
             const ASInt16 size[1] = {2};
             // An input of two samples stays linear even at Order 3, so x = 0.25 gives 72.5. A
             // spline that repeated the end samples would give about 62.7 there.
             const ASUns8 s[2] = {20, 230};
             return new PDFFunc0(c, nullptr, nullptr, 1, 1, nullptr, nullptr, size, 3, s, 2);
         }},
        {"stitching of four stops",
         [](CosDoc c) {
             // Each row is a position followed by its value. Four stops make three linear parts,
             // so x = 0.125 gives 0.5 and x = 0.425, half way down the second part, gives 0.65.
             PDFColorStop rows[4] = {{0, 0}, {0.25, 1}, {0.6, 0.3}, {1, 0.7}};
             return PDFFunc::createFromStops(c, 1, 4, rows);
         }},
    };
    fptest::TempDir dir;
    int n = 0;
    for (const auto& cs : cases) {
        SCOPED_TRACE(cs.what);
        const auto file = dir / ("f" + std::to_string(n++) + ".pdf");
        {
            // The inner block ends the writing document before the file is opened again. The
            // function is declared after the document and is therefore destroyed first.
            TestDoc d;
            std::unique_ptr<PDFFunc> f(cs.make(d.cos()));
            ASSERT_TRUE(f && f->isValid());
            writeProbePage(d, f->object(), 1);
            d.save(file);
        }
        // Comparing with an empty string puts whatever qpdfCheck returned into the failure
        // message.
        ASSERT_EQ(qpdfCheck(file), "");
        const auto px = renderProbe(file, 1);
        ASSERT_EQ(px.size(), 256u);
        // Our reading of the saved function, evaluated at every sample.
        TestDoc back(file);
        // The function is evaluated as read from the file, not as built, so both sides work from
        // the same written numbers, with any rounding the writing brought in.
        std::unique_ptr<PDFFunc> f(PDFFunc::create(probeFunction(back)));
        ASSERT_TRUE(f && f->isValid());
        RecordProperty(cs.what, expectMatchesProbe(*f, 1, px));
    }
}

// Tables of several inputs: Ghostscript interpolates them multilinearly over the cell (Order 1)
// and by cubic splines along every input of more than two samples (Order 3).
TEST(PDFFuncGhostscript, SampledFunctionsOfSeveralInputsMatchGhostscript) {
    // Only Ghostscript is required here, because this test does not call qpdfCheck.
    if (!fptest::haveProgram("gs"))
        GTEST_SKIP() << "needs gs";
    // The samples hold one output, with the first input varying fastest, so their count has to be
    // the product of the sizes.
    struct Table {
        const char* what;
        std::vector<ASInt16> size;
        int order;
        std::vector<ASUns8> samples;
    };
    // An affine table over a 3 x 3 grid: every interpolation agrees on it.
    std::vector<ASUns8> affine;
    // The largest entry is 20 + 120 + 90 = 230, so the cast to a byte loses nothing. Index i runs
    // fastest, as the sample order requires.
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i)
            affine.push_back(static_cast<ASUns8>(20 + 60 * i + 45 * j));
    // The twisted 2 x 2 table separates the interpolation methods at its centre. The multilinear
    // value is the mean of the corners, 87.5, while splitting the cell along a diagonal would give
    // 15 or 160.
    const Table tables[] = {
        {"affine 3 x 3", {3, 3}, 1, affine},
        {"2 x 2", {2, 2}, 1, {20, 230, 90, 10}},
        {"4 x 3", {4, 3}, 1, {0, 200, 30, 255, 128, 64, 10, 90, 255, 180, 20, 140}},
        {"2 x 2, Order 3", {2, 2}, 3, {20, 230, 90, 10}},
        {"4 x 3, Order 3", {4, 3}, 3, {0, 200, 30, 255, 128, 64, 10, 90, 255, 180, 20, 140}},
        {"3 x 2, Order 3", {3, 2}, 3, {0, 255, 30, 200, 90, 10}},
        {"2 x 2 x 2", {2, 2, 2}, 1, {255, 0, 40, 200, 90, 10, 160, 60}},
        {"3 x 2 x 3, Order 3",
         {3, 2, 3},
         3,
         {0, 255, 30, 200, 90, 10, 160, 60, 255, 0, 128, 40, 220, 15, 70, 250, 5, 180}},
    };
    fptest::TempDir dir;
    int n = 0;
    for (const Table& t : tables) {
        SCOPED_TRACE(t.what);
        const int inputs = static_cast<int>(t.size.size());
        const auto file = dir / ("t" + std::to_string(n++) + ".pdf");
        {
            TestDoc d;
            // The last argument counts sample points. With a single output that equals the number
            // of bytes, which is why the vector's size can be passed.
            PDFFunc0 f(d.cos(), nullptr, nullptr, inputs, 1, nullptr, nullptr, t.size.data(),
                       t.order, t.samples.data(), static_cast<long>(t.samples.size()));
            writeProbePage(d, f.object(), inputs);
            d.save(file);
        }
        const auto px = renderProbe(file, inputs);
        // A probe of three inputs yields 512 values, one of two inputs 256.
        ASSERT_EQ(px.size(), inputs == 3 ? 512u : 256u);
        TestDoc back(file);
        std::unique_ptr<PDFFunc> f(PDFFunc::create(probeFunction(back)));
        ASSERT_TRUE(f && f->isValid());
        RecordProperty(t.what, expectMatchesProbe(*f, inputs, px));
    }
}

// Tables of 12 and 16 bits per sample whose Decode reaches beyond the Range: one step of a byte
// would be several output levels, so Ghostscript's rendering shows whether the table's own depth
// was kept.
TEST(PDFFuncGhostscript, DeepSampledFunctionsMatchGhostscript) {
    if (!fptest::haveProgram("gs") || !fptest::haveProgram("qpdf"))
        GTEST_SKIP() << "needs gs and qpdf";
    struct Deep {
        int bits;
        double decode0, decode1;
    };
    // With a span of 21 a byte step would be 21 gray levels, while a 16-bit step is about 0.08.
    // With a span of 7 a byte step would be 7 levels, and a 12-bit step is about 0.44.
    const Deep tables[] = {{16, -10, 11}, {12, -3, 4}};
    fptest::TempDir dir;
    int n = 0;
    for (const Deep& t : tables) {
        SCOPED_TRACE(std::to_string(t.bits) + " bits");
        const auto file = dir / ("deep" + std::to_string(n++) + ".pdf");
        {
            TestDoc d;
            CosDoc c = d.cos();
            // A smooth curve over [0 1] in 256 samples, packed big-endian.
            const double top = (1 << t.bits) - 1;
            std::string data;
            unsigned acc = 0;
            int held = 0;
            for (int k = 0; k < 256; ++k) {
                // The curve stays between 0.05 and 0.95, so clipping to the Range cannot hide an
                // error in the table.
                const double y = 0.5 + 0.45 * std::sin(k * 6.283185307179586 / 97);
                // Inverts Decode to find the stored sample. For y = 0.5 and [-10 11] the fraction
                // is 10.5 / 21, giving 32767.5, which rounds to 32768.
                const auto v = static_cast<unsigned>(
                    std::lround((y - t.decode0) / (t.decode1 - t.decode0) * top));
                acc = (acc << t.bits) | v;
                held += t.bits;
                // Emits full bytes from the high end. A 12-bit sample leaves 4 bits held, and the
                // next one brings that to 16, so two samples fill three bytes.
                while (held >= 8) {
                    held -= 8;
                    data.push_back(static_cast<char>(acc >> held));
                }
                // Drops the bits already written. Fewer than 8 bits remain between samples, so the
                // next shift fits in acc.
                acc &= (1u << held) - 1;
            }
            if (held)
                data.push_back(static_cast<char>(acc << (8 - held)));
            CosObj attrs = CosNewDict(c, true, 8);
            CosDictPutKeyString(attrs, "FunctionType", integer(c, 0));
            CosDictPutKeyString(attrs, "Domain", numbers(c, {0, 1}));
            CosDictPutKeyString(attrs, "Range", numbers(c, {0, 1}));
            // With 256 samples over [0 1], sample k lies at k / 255.
            CosDictPutKeyString(attrs, "Size", numbers(c, {256}));
            CosDictPutKeyString(attrs, "BitsPerSample", integer(c, t.bits));
            CosDictPutKeyString(attrs, "Decode", numbers(c, {t.decode0, t.decode1}));
            // The raw stream goes straight onto the page, so Ghostscript sees the table at its
            // full depth and PDFFunc takes part only when reading it back.
            writeProbePage(d, stream(c, data, attrs), 1);
            d.save(file);
        }
        ASSERT_EQ(qpdfCheck(file), "");
        const auto px = renderProbe(file, 1);
        ASSERT_EQ(px.size(), 256u);
        TestDoc back(file);
        std::unique_ptr<PDFFunc> f(PDFFunc::create(probeFunction(back)));
        ASSERT_TRUE(f && f->isValid());
        RecordProperty(std::to_string(t.bits) + " bits", expectMatchesProbe(*f, 1, px));
    }
}

// One output of a 16-bit table with a Decode beyond the Range, written by us and rendered by
// Ghostscript, shows the table's own values: a byte table would be off by up to 10 levels.
TEST(PDFFuncGhostscript, OneOutputOfADeepTableMatchesGhostscript) {
    if (!fptest::haveProgram("gs") || !fptest::haveProgram("qpdf"))
        GTEST_SKIP() << "needs gs and qpdf";
    fptest::TempDir dir;
    const auto file = dir / "one.pdf";
    const double d0 = -10, d1 = 11;
    // Collects the values of the whole two-output table while its document is open. They are the
    // reference for the extracted function's rendering.
    std::vector<double> expected;
    {
        TestDoc d;
        CosDoc c = d.cos();
        // Output 0 a ramp, output 1 a smooth curve, 256 points, 16 bits big-endian.
        std::string data;
        for (int k = 0; k < 256; ++k) {
            const double y = 0.5 + 0.45 * std::sin(k * 6.283185307179586 / 97);
            // Each point stores output 0, then output 1. The factor 257 turns k into k / 255
            // exactly, as 255 * 257 = 65535. The cast gives both list elements the type long,
            // which the braced list needs.
            for (long v : {static_cast<long>(k) * 257, std::lround((y - d0) / (d1 - d0) * 65535)}) {
                data.push_back(static_cast<char>(v >> 8));
                data.push_back(static_cast<char>(v & 0xff));
            }
        }
        CosObj attrs = CosNewDict(c, true, 8);
        CosDictPutKeyString(attrs, "FunctionType", integer(c, 0));
        CosDictPutKeyString(attrs, "Domain", numbers(c, {0, 1}));
        CosDictPutKeyString(attrs, "Range", numbers(c, {0, 1, 0, 1}));
        CosDictPutKeyString(attrs, "Size", numbers(c, {256}));
        CosDictPutKeyString(attrs, "BitsPerSample", integer(c, 16));
        CosDictPutKeyString(attrs, "Decode", numbers(c, {0, 1, d0, d1}));
        std::unique_ptr<PDFFunc> table(PDFFunc::create(stream(c, data, attrs)));
        ASSERT_TRUE(table && table->isValid());
        for (int k = 0; k < 256; ++k) {
            // Each x falls on a table sample, so no interpolation enters the expected value.
            double x = k / 255.0, out[32] = {};
            ASSERT_TRUE(table->evaluate(&x, out));
            expected.push_back(out[1]);
        }
        std::unique_ptr<PDFFunc> one(table->extractOutput(1));
        ASSERT_TRUE(one && one->isValid());
        writeProbePage(d, one->object(), 1);
        d.save(file);
    }
    ASSERT_EQ(qpdfCheck(file), "");
    const auto px = renderProbe(file, 1);
    ASSERT_EQ(px.size(), 256u);
    int worst = 0;
    for (int k = 0; k < 256; ++k) {
        const int ours = static_cast<int>(std::lround(expected[k] * 255));
        worst = std::max(worst, std::abs(ours - px[k]));
        // One level is allowed because the two sides round to gray separately. EXPECT lets the
        // loop go on, so every sample that is off is reported and worst covers the whole row.
        EXPECT_LE(std::abs(ours - px[k]), 1)
            << "sample " << k << " table " << ours << " gs " << px[k];
    }
    RecordProperty("worst", worst);
}
