/*
 * Builds PDF function objects by hand or through constructors, then checks what the resulting
 * PDFFunc reports and evaluates, without any outside renderer. The helpers expDict, sampled and
 * packSamples write raw objects, PDFFunc::create reads them, and eval1 picks out one value.
 * Further tests derive new functions through extractOutput, mapOutputs, compose and clone and
 * compare them with their source. Several read a function's written object back, so that writer
 * and reader have to agree. Each test declares its TestDoc first, so the functions made in it are
 * destroyed before the document.
 */
#include "pdf/cos/pdf_func.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_func0.h"
#include "pdf/cos/pdf_func3.h"
#include "pdf/cos/support/cos_host.h"
#include "support/test_support.h"

using namespace costest;

namespace {

using Func = std::unique_ptr<PDFFunc>;

// Writes a type 2 dictionary, whose value is C0 + x^N * (C1 - C0). The lengths of c0 and c1 may
// differ on purpose, which lets a test produce an invalid function.
CosObj expDict(CosDoc c, std::initializer_list<double> domain, std::initializer_list<double> c0,
               std::initializer_list<double> c1, double n) {
    CosObj d = CosNewDict(c, true, 5);
    CosDictPutKeyString(d, "FunctionType", integer(c, 2));
    CosDictPutKeyString(d, "Domain", numbers(c, domain));
    // An empty list leaves the key out altogether instead of writing an empty array, so the reader
    // has to fall back on its default.
    if (c0.size())
        CosDictPutKeyString(d, "C0", numbers(c, c0));
    if (c1.size())
        CosDictPutKeyString(d, "C1", numbers(c, c1));
    CosDictPutKeyString(d, "N", real(c, n));
    return d;
}

// Writes a type 0 stream without Encode, Decode or Order, so the defaults apply. Data that
// contains zero bytes has to come in as a string with an explicit length, or it would end at the
// first of them.
CosObj sampled(CosDoc c, std::initializer_list<double> domain, std::initializer_list<double> range,
               std::initializer_list<double> size, int bits, const std::string& data) {
    CosObj d = CosNewDict(c, false, 6);
    CosDictPutKeyString(d, "FunctionType", integer(c, 0));
    CosDictPutKeyString(d, "Domain", numbers(c, domain));
    CosDictPutKeyString(d, "Range", numbers(c, range));
    CosDictPutKeyString(d, "Size", numbers(c, size));
    CosDictPutKeyString(d, "BitsPerSample", integer(c, bits));
    return stream(c, data, d);
}

// Evaluates a function of one input and returns output j. The result of evaluate is ignored and
// the buffer starts at zero, so an output that was not written reads as 0.
double eval1(PDFFunc* f, double x, int j = 0) {
    double out[32] = {};
    f->evaluate(&x, out);
    return out[j];
}

// Big-endian samples of `bits` bits each, packed.
std::string packSamples(int bits, const std::vector<uint64_t>& values) {
    std::string out;
    uint64_t acc = 0;
    int held = 0;
    for (uint64_t v : values) {
        // Moves one bit at a time from the top of the sample, so any depth works and acc never
        // holds more than 8 bits. The 12-bit values 0xfff and 0x008 become the bytes ff f0 08.
        for (int b = bits - 1; b >= 0; --b) {
            acc = (acc << 1) | ((v >> b) & 1u);
            if (++held == 8) {
                out.push_back(static_cast<char>(acc));
                acc = 0;
                held = 0;
            }
        }
    }
    // A last partial byte is filled with zero bits on the right. Twenty samples of 1 bit, for
    // example, take three bytes, the third with 4 bits of padding.
    if (held)
        out.push_back(static_cast<char>(acc << (8 - held)));
    return out;
}

} // namespace

TEST(PDFFunc, CreatePicksTheClassByFunctionType) {
    TestDoc d;
    CosDoc c = d.cos();
    // An integer type that create does not know still yields an object, of type -1. A FunctionType
    // that is not an integer, or an object that is not a function at all, yields null.
    CosObj plain = CosNewDict(c, false, 3);
    CosDictPutKeyString(plain, "FunctionType", integer(c, 5));
    CosDictPutKeyString(plain, "Domain", numbers(c, {0, 1}));
    CosDictPutKeyString(plain, "Range", numbers(c, {0.2, 1}));
    Func f(PDFFunc::create(plain));
    ASSERT_TRUE(f);
    EXPECT_EQ(f->getFunctionType(), -1);
    double out[32];
    double x = 0.5;
    // evaluate reports failure but still writes the output. The buffer starts uninitialised, so
    // the 0.2 can only come from the call, being zero raised to the lower end of the Range.
    EXPECT_FALSE(f->evaluate(&x, out));
    EXPECT_NEAR(out[0], 0.2, 1e-6);
    // Putting the key again replaces the integer 5. The number 2.0 names a known type by value,
    // but as a real it is refused.
    CosDictPutKeyString(plain, "FunctionType", real(c, 2.0));
    EXPECT_EQ(PDFFunc::create(plain), nullptr);
    EXPECT_EQ(PDFFunc::create(integer(c, 2)), nullptr);
}

TEST(PDFFunc, ExponentialFunctionsEvaluateAndTest) {
    TestDoc d;
    CosDoc c = d.cos();
    Func sq(PDFFunc::create(expDict(c, {0, 1}, {0}, {1}, 2)));
    ASSERT_TRUE(sq->isValid());
    EXPECT_DOUBLE_EQ(eval1(sq.get(), 0.5), 0.25);
    // The input is clipped to the Domain first, so -3 is evaluated as 0 and does not become 9.
    EXPECT_DOUBLE_EQ(eval1(sq.get(), -3), 0);
    // The -1 values show that isLinear fills in both end values even when its answer is false.
    double first = -1, last = -1;
    EXPECT_FALSE(sq->isLinear(&first, &last));
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, 1);
    // A curve is spread over 26 stops, while the function that counts as linear below needs only
    // its two ends.
    EXPECT_EQ(sq->getStopCount(), 26);

    // An exponent this close to 1 is treated as linear. The true power would give 0.2 + 0.6 *
    // 0.49983 = 0.49990 at x = 0.5, which is outside the tolerance of 1e-6.
    Func lin(PDFFunc::create(expDict(c, {0, 1}, {0.2, 0}, {0.8, 1}, 1.0005)));
    EXPECT_TRUE(lin->isValid());
    EXPECT_EQ(lin->outputs(), 2);
    EXPECT_NEAR(eval1(lin.get(), 0.5, 0), 0.5, 1e-6); // linear path, no pow
    EXPECT_EQ(lin->getStopCount(), 2);

    // Without C0 and C1 the defaults give one output, and the second pair of the Range does not
    // raise that count or make the function invalid.
    CosObj noC = expDict(c, {0, 1}, {}, {}, 1);
    CosDictPutKeyString(noC, "Range", numbers(c, {0, 1, 0, 1}));
    Func dflt(PDFFunc::create(noC));
    EXPECT_TRUE(dflt->isValid());
    EXPECT_EQ(dflt->outputs(), 1);
    // C0 with three values and C1 with two do not describe the same number of outputs, which makes
    // the function invalid.
    Func bad(PDFFunc::create(expDict(c, {0, 1}, {0, 0, 0}, {1, 1}, 1)));
    EXPECT_FALSE(bad->isValid());

    // N is written in 16.16.
    const double c0[1] = {0}, c1[1] = {1};
    PDFFunc2 built(c, nullptr, nullptr, c0, c1, 1, 2.2);
    // 2.2 * 65536 is 144179.2, and the fraction is lost when the number is stored.
    EXPECT_EQ(CosFixedValue(CosDictGetKeyString(built.object(), "N")), 144179);

    Func ident(PDFFunc::create(expDict(c, {0, 1}, {0}, {1}, 1)));
    ASUns8 table[256];
    // Entry i is the function at i / 255, scaled back to a byte, so the identity has to give i
    // itself.
    ASSERT_TRUE(ident->makeTable256(table));
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(table[i], i);
}

TEST(PDFFunc, SampledFunctionsReadEveryDepth) {
    TestDoc d;
    CosDoc c = d.cos();
    // The explicit length 2 is needed because the first byte is zero.
    Func one(PDFFunc::create(sampled(c, {0, 1}, {0, 1}, {2}, 8, std::string("\x00\xff", 2))));
    ASSERT_TRUE(one->isValid());
    EXPECT_DOUBLE_EQ(eval1(one.get(), 0.5), 0.5);
    EXPECT_DOUBLE_EQ(eval1(one.get(), 1.0), 1.0);
    EXPECT_EQ(one->getStopCount(), 2);

    // The field bytes holds the expected 8-bit view of the data. For 16 bits it is the nearest
    // multiple of 257: 0x0080 is 128 and goes to 0, while 0x0081 is 129 and goes to 1. A 4-bit
    // sample is multiplied by 17, and a 12-bit one keeps its high 8 bits.
    struct Case {
        int bits;
        std::string data;
        std::vector<int> bytes;
    } cases[] = {
        {16, std::string("\x80\x80\xff\xff\x00\x80\x00\x81", 8), {128, 255, 0, 1}},
        {1, std::string("\xa0", 1), {255, 0, 255, 0, 0, 0, 0, 0}},
        {4, std::string("\x1f", 1), {17, 255}},
        {12, std::string("\xff\xf0\x08", 3), {255, 0}},
    };
    for (const auto& cs : cases) {
        SCOPED_TRACE(cs.bits);
        const double n = static_cast<double>(cs.bytes.size());
        Func f(PDFFunc::create(sampled(c, {0, 1}, {0, 1}, {n}, cs.bits, cs.data)));
        // The byte view belongs to PDFFunc0, so the cast also proves which class create picked.
        auto* f0 = dynamic_cast<PDFFunc0*>(f.get());
        ASSERT_NE(f0, nullptr);
        ASSERT_TRUE(f0->isValid());
        std::vector<int> got(f0->samples().begin(), f0->samples().end());
        EXPECT_EQ(got, cs.bytes);
    }
    Func three(PDFFunc::create(sampled(c, {0, 1}, {0, 1}, {2}, 3, "\x00")));
    EXPECT_FALSE(three->isValid());
    // A table larger than the stream is invalid; a huge Size never sizes a buffer.
    Func shortData(PDFFunc::create(sampled(c, {0, 1}, {0, 1}, {4}, 8, "ab")));
    EXPECT_FALSE(shortData->isValid());
    Func huge(PDFFunc::create(sampled(c, {0, 1, 0, 1}, {0, 1}, {30000, 30000}, 8, "ab")));
    EXPECT_FALSE(huge->isValid());
    Func zero(PDFFunc::create(sampled(c, {0, 1}, {0, 1}, {0}, 8, "")));
    EXPECT_FALSE(zero->isValid());
}

// Tables of more than 8 bits per sample evaluate at their own precision: samples half way
// between two byte steps, read back exactly at the samples and linearly between them, Order 3
// alike at the samples, and through a Decode wider than the Range (where a byte step would be
// many output levels). A depth of 8 bits or less keeps its byte steps.
TEST(PDFFunc, DeepSampledFunctionsEvaluateAtTheirOwnPrecision) {
    TestDoc d;
    CosDoc c = d.cos();
    struct Case {
        int bits;
        int order;
        std::vector<uint64_t> values;
        std::vector<double> decode; // empty: the Range [0 1]
    };
    // A byte b corresponds to 257 * b in 16 bits, so adding 128 lands half way between two byte
    // steps, where a byte table is furthest off. In the last row, Decode [-10 11] turns 31208 into
    // about 0.0003 and 34320 into about 0.997, so the samples span nearly the whole Range without
    // being clipped.
    const Case cases[] = {
        {16, 1, {128, 257 * 60 + 128, 257 * 200 + 128, 65535 - 128, 257 * 3 + 128}, {}},
        {16, 3, {128, 257 * 60 + 128, 257 * 200 + 128, 65535 - 128, 257 * 3 + 128}, {}},
        {12, 1, {8, 4095 - 8, 1000, 2056, 3000}, {}},
        {24, 1, {1u << 15, (1u << 24) - 1, 123456, 8421504 + 32768, 0}, {}},
        {32, 1, {1u << 23, 4294967295u, 2155905152u + 8388608u, 12345678u, 0}, {}},
        {16, 1, {31208, 31400, 32000, 33333, 34320}, {-10, 11}},
    };
    for (const Case& cs : cases) {
        SCOPED_TRACE(std::to_string(cs.bits) + " bits, Order " + std::to_string(cs.order) +
                     (cs.decode.empty() ? "" : ", wide Decode"));
        CosObj dict = CosNewDict(c, false, 8);
        CosDictPutKeyString(dict, "FunctionType", integer(c, 0));
        // Domain [0 4] with five samples makes the default Encode the identity, so x = k is sample
        // k and x = k + 0.25 is a quarter of the way into a cell.
        CosDictPutKeyString(dict, "Domain", numbers(c, {0, 4}));
        CosDictPutKeyString(dict, "Range", numbers(c, {0, 1}));
        CosDictPutKeyString(dict, "Size", numbers(c, {5}));
        CosDictPutKeyString(dict, "BitsPerSample", integer(c, cs.bits));
        if (cs.order != 1)
            CosDictPutKeyString(dict, "Order", integer(c, cs.order));
        if (!cs.decode.empty())
            CosDictPutKeyString(dict, "Decode", numbers(c, {cs.decode[0], cs.decode[1]}));
        Func f(PDFFunc::create(stream(c, packSamples(cs.bits, cs.values), dict)));
        ASSERT_TRUE(f && f->isValid());
        // The shift is done in 64 bits because the 32-bit case would overflow a narrower type.
        const double top = static_cast<double>((uint64_t(1) << cs.bits) - 1);
        const double d0 = cs.decode.empty() ? 0 : cs.decode[0];
        const double d1 = cs.decode.empty() ? 1 : cs.decode[1];
        // The reference value of sample k, decoded in double precision from the unpacked integer
        // and so independent of how PDFFunc0 stores the table.
        auto exact = [&](int k) {
            return d0 + (d1 - d0) * cs.values[static_cast<size_t>(k)] / top;
        };
        // 16 bits hold other depths to half a step of 1/65535.
        const double tolerance = (d1 - d0) * (cs.bits != 16 ? 0.5 / 65535 : 1e-12) + 1e-12;
        for (int k = 0; k < 5; ++k)
            EXPECT_NEAR(eval1(f.get(), k), std::clamp(exact(k), 0.0, 1.0), tolerance) << k;
        // Between samples Order 3 follows a cubic, so the linear expectation below holds only for
        // Order 1.
        if (cs.order != 1)
            continue;
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(eval1(f.get(), k + 0.25),
                        std::clamp(0.75 * exact(k) + 0.25 * exact(k + 1), 0.0, 1.0), tolerance)
                << k + 0.25;
    }
    // 8 bits: the bytes as they are.
    Func bytes(PDFFunc::create(sampled(c, {0, 1}, {0, 1}, {2}, 8, std::string("\x3c\xc8", 2))));
    // The bytes are 60 and 200, so the middle is 130. Both values have to come out as plain
    // fractions of 255.
    EXPECT_DOUBLE_EQ(eval1(bytes.get(), 0), 60 / 255.0);
    EXPECT_DOUBLE_EQ(eval1(bytes.get(), 0.5), 130 / 255.0);
}

// One output taken from a deep table keeps its precision: it is written with 16 bits per sample
// and evaluates as the whole table does, also through a Decode wider than the Range (where
// a byte of the output would be off by several output levels).
TEST(PDFFunc, OneOutputOfADeepTableEvaluatesAsTheTable) {
    TestDoc d;
    CosDoc c = d.cos();
    // Two outputs over 33 points; output 1 a smooth curve decoded through [-10 11] into [0 1].
    const double d0 = -10, d1 = 11;
    std::vector<uint64_t> values;
    for (int k = 0; k < 33; ++k) {
        // The ramp ends at 32 * 2047 = 65504, which still fits into 16 bits. The two outputs are
        // stored in turn for each point, which is the order a sampled function is read in.
        values.push_back(static_cast<uint64_t>(k * 2047));
        const double y = 0.5 + 0.45 * std::sin(k * 0.7);
        // Stores the curve through the inverse of Decode, so that reading it gives y again to
        // within half a 16-bit step. As y stays within 0.05 and 0.95, the Range clips nothing.
        values.push_back(static_cast<uint64_t>(std::lround((y - d0) / (d1 - d0) * 65535)));
    }
    CosObj dict = CosNewDict(c, false, 8);
    CosDictPutKeyString(dict, "FunctionType", integer(c, 0));
    CosDictPutKeyString(dict, "Domain", numbers(c, {0, 1}));
    // The number of outputs follows from the pairs in the Range. Decode then needs one pair per
    // output as well.
    CosDictPutKeyString(dict, "Range", numbers(c, {0, 1, 0, 1}));
    CosDictPutKeyString(dict, "Size", numbers(c, {33}));
    CosDictPutKeyString(dict, "BitsPerSample", integer(c, 16));
    CosDictPutKeyString(dict, "Decode", numbers(c, {0, 1, d0, d1}));
    Func f(PDFFunc::create(stream(c, packSamples(16, values), dict)));
    ASSERT_TRUE(f && f->isValid());
    Func one(f->extractOutput(1));
    ASSERT_TRUE(one && one->isValid());
    EXPECT_EQ(CosIntegerValue(CosDictGetKeyString(one->object(), "BitsPerSample")), 16);
    double worst = 0;
    // There are 1001 inputs for 33 samples, so most fall between samples and the comparison covers
    // interpolation as well as the stored values.
    for (int k = 0; k <= 1000; ++k) {
        const double x = k / 1000.0;
        double full[32] = {};
        ASSERT_TRUE(f->evaluate(&x, full));
        worst = std::max(worst, std::fabs(eval1(one.get(), x) - full[1]));
    }
    // Within one level of 65535 of the Range; a byte table was off by up to 21 / 510.
    EXPECT_LE(worst, 1.0 / 65535) << worst;
    RecordProperty("worst", std::to_string(worst));
}

// Taking one output and reading back what was written, at every depth: tables of 8 bits or less
// give 8-bit tables, deeper ones 16-bit tables; both evaluate as the source.
TEST(PDFFunc, OneOutputRoundTripsAtEveryDepth) {
    TestDoc d;
    CosDoc c = d.cos();
    // Pairs a source depth with the depth the extracted table is written in. 24 and 32 bits are
    // therefore reduced to 16, which is why some comparisons below allow a small difference.
    struct Case {
        int bits;
        int writtenBits;
    } const cases[] = {{1, 8}, {2, 8}, {4, 8}, {8, 8}, {12, 16}, {16, 16}, {24, 16}, {32, 16}};
    for (const Case& cs : cases) {
        SCOPED_TRACE(std::to_string(cs.bits) + " bits");
        // Two outputs over 2 x 5 points; output 1 takes values spread over the whole depth.
        const uint64_t top = (uint64_t(1) << cs.bits) - 1;
        std::vector<uint64_t> values;
        for (int k = 0; k < 10; ++k) {
            // Output 0 falls evenly from top to 0. It differs from output 1, so taking the wrong
            // output would be noticed.
            values.push_back(top - (top * k) / 9);
            // The factor 7 visits all ten steps in mixed order, and the added 1 moves some values
            // off the even spacing. At k = 7 the step is already 9, so the sum would be top + 1,
            // and min keeps it within the depth.
            values.push_back(std::min(top, (top * ((k * 7) % 10)) / 9 + (k % 3 == 1 ? 1 : 0)));
        }
        CosObj dict = CosNewDict(c, false, 8);
        CosDictPutKeyString(dict, "FunctionType", integer(c, 0));
        CosDictPutKeyString(dict, "Domain", numbers(c, {0, 1, 0, 1}));
        // There is no Decode, so the Range serves in its place. Output 1 then spans [-1 1], twice
        // the usual width, which doubles any error in its samples.
        CosDictPutKeyString(dict, "Range", numbers(c, {0, 1, -1, 1}));
        CosDictPutKeyString(dict, "Size", numbers(c, {2, 5}));
        CosDictPutKeyString(dict, "BitsPerSample", integer(c, cs.bits));
        Func f(PDFFunc::create(stream(c, packSamples(cs.bits, values), dict)));
        ASSERT_TRUE(f && f->isValid());
        Func one(f->extractOutput(1));
        ASSERT_TRUE(one && one->isValid());
        // Reads the object the extraction has written, so the checks below cover the writing as
        // well as the derived function in memory.
        Func back(PDFFunc::create(one->object()));
        ASSERT_TRUE(back && back->isValid());
        auto* source = dynamic_cast<PDFFunc0*>(f.get());
        auto* read = dynamic_cast<PDFFunc0*>(back.get());
        ASSERT_TRUE(source && read);
        EXPECT_EQ(read->bitsPerSample(), cs.writtenBits);
        EXPECT_EQ(read->outputs(), 1);
        EXPECT_TRUE(back->isEqual(one.get()));
        // The byte view: a 12-bit table's bytes are its high 8 bits, a 16-bit table's the
        // nearest byte, so deeper tables other than 16 bits may differ by one step.
        const int byteTolerance = cs.bits <= 8 || cs.bits == 16 ? 0 : 1;
        // The source holds two outputs per point, so output 1 of point p is at 2 * p + 1, while
        // the extracted table holds it at p.
        for (long p = 0; p < read->points(); ++p)
            ASSERT_LE(std::abs(read->samples()[p] - source->samples()[2 * p + 1]), byteTolerance)
                << p;
        // The first input has two samples and the second five. In steps of an eighth, even values
        // of b fall on samples of the second input and odd ones half way between them.
        for (int a = 0; a <= 8; ++a) {
            for (int b = 0; b <= 8; ++b) {
                const double in[2] = {a / 8.0, b / 8.0};
                double full[32] = {}, got[32] = {};
                ASSERT_TRUE(f->evaluate(in, full));
                ASSERT_TRUE(back->evaluate(in, got));
                EXPECT_NEAR(got[0], full[1], 1e-12) << in[0] << ", " << in[1];
            }
        }
        // At the samples, the source's own values: exact up to 8 bits, to half a step of 1/65535
        // of the span deeper.
        const double tolerance = cs.bits <= 8 || cs.bits == 16 ? 1e-12 : 1.0 / 65535;
        // Turns the sample number back into inputs, the first input varying fastest. For k = 7 the
        // position is column 1 of row 3, so the inputs are 1 and 0.75.
        for (int k = 0; k < 10; ++k) {
            const double in[2] = {static_cast<double>(k % 2), (k / 2) / 4.0};
            double got[32] = {};
            ASSERT_TRUE(back->evaluate(in, got));
            EXPECT_NEAR(got[0], -1 + 2.0 * values[2 * k + 1] / top, tolerance) << k;
        }
    }
}

TEST(PDFFunc, SampledFunctionsInterpolateAsRenderersDo) {
    TestDoc d;
    CosDoc c = d.cos();
    // One output on a 0..255 table; the expected values are worked by hand: multilinear weights
    // (Order 1), Catmull-Rom weights with the end samples standing in for missing neighbours
    // (Order 3, at fraction 0.25: -0.0703125, 0.8671875, 0.2265625, -0.0234375).
    struct Case {
        // One evaluation with its expected value. encode comes last and has a default, so the rows
        // that keep the default Encode can leave it out.
        const char* what;
        std::vector<ASInt16> size;
        int order;
        std::vector<ASUns8> samples;
        std::vector<double> in;
        double want;
        std::vector<double> encode = {};
    };
    // A table that is zero except at the far corner of a cell, so the result is simply the weight
    // given to that corner. Multilinear weights at the centre make it 1 / 2^m.
    auto topCorner = [](int m) {
        std::vector<ASUns8> s(size_t(1) << m, 0);
        s.back() = 255;
        return s;
    };
    // In the first Order 3 case x = 0.25 falls half way into the first cell, where the weights are
    // -1/16, 9/16, 9/16, -1/16. Over 0, 0, 255, 128 they give 143.4375 - 8 = 135.4375. With eleven
    // inputs at 0.5 the far corner weighs 0.5 in the simplex, against 1 / 2048 in a multilinear
    // blend. The overshoot case reaches about 1.11 before it is clipped.
    const Case cases[] = {
        {"2 x 2, weight of (0,1) 0.75 x 0.75", {2, 2}, 1, {0, 0, 255, 0}, {0.25, 0.75}, 0.5625},
        {"2 x 2 x 2, the far corner an eighth", {2, 2, 2}, 1, topCorner(3), {0.5, 0.5, 0.5}, 0.125},
        {"3 x 3, one input on a sample",
         {3, 3},
         1,
         {0, 0, 0, 0, 255, 0, 0, 0, 0},
         {0.5, 0.25},
         0.5},
        {"ten inputs in the cell", std::vector<ASInt16>(10, 2), 1, topCorner(10),
         std::vector<double>(10, 0.5), 1.0 / 1024},
        // Beyond ten moving inputs the cost of a corner each is bounded by the simplex.
        {"eleven inputs in the cell", std::vector<ASInt16>(11, 2), 1, topCorner(11),
         std::vector<double>(11, 0.5), 0.5},
        {"Order 3, first cell", {3}, 3, {0, 255, 128}, {0.25}, 135.4375 / 255},
        {"Order 3, on a sample", {3}, 3, {0, 255, 128}, {0.5}, 1},
        {"Order 3, 3 x 3 at (0.125, 0.125)",
         {3, 3},
         3,
         {0, 0, 0, 0, 255, 0, 0, 0, 0},
         {0.125, 0.125},
         0.2265625 * 0.2265625},
        {"Order 3, an input of two samples is linear",
         {2, 2},
         3,
         topCorner(2),
         {0.25, 0.25},
         0.0625},
        // Encode applies whatever the Order: [2 0] reads the table backwards.
        {"Order 3, reversed", {3}, 3, {128, 255, 0}, {0.25}, 135.4375 / 255, {2, 0}},
        {"Order 3, overshoot clipped to the range", {4}, 3, {0, 255, 255, 0}, {0.45}, 1},
    };
    for (const Case& cs : cases) {
        SCOPED_TRACE(cs.what);
        const int m = static_cast<int>(cs.size.size());
        // An empty encode is passed as a null pointer, which asks for the default.
        PDFFunc0 f(c, nullptr, nullptr, m, 1, cs.encode.empty() ? nullptr : cs.encode.data(),
                   nullptr, cs.size.data(), cs.order, cs.samples.data(),
                   static_cast<long>(cs.samples.size()));
        ASSERT_TRUE(f.isValid());
        double out[32] = {};
        ASSERT_TRUE(f.evaluate(cs.in.data(), out));
        EXPECT_NEAR(out[0], cs.want, 1e-12);
        // Read back from its stream, the function is the same.
        Func back(PDFFunc::create(f.object()));
        ASSERT_TRUE(back && back->isValid());
        double again[32] = {};
        ASSERT_TRUE(back->evaluate(cs.in.data(), again));
        // The comparison is exact, because the bytes and the default arrays read back unchanged
        // and the same arithmetic runs on them.
        EXPECT_EQ(again[0], out[0]);
    }
}

TEST(PDFFunc, BuiltSampledFunctionsWriteOnlyWhatDiffers) {
    TestDoc d;
    CosDoc c = d.cos();
    const ASInt16 size[1] = {3};
    const ASUns8 samples[3] = {0, 128, 255};
    // Null arrays and Order 1 stand for the defaults, and the constructor leaves those keys out of
    // the dictionary. Reading it back has to restore the same function without them.
    PDFFunc0 f(c, nullptr, nullptr, 1, 1, nullptr, nullptr, size, 1, samples, 3);
    CosObj dict = CosStreamDict(f.object());
    EXPECT_FALSE(CosDictKnownKeyString(dict, "Encode"));
    EXPECT_FALSE(CosDictKnownKeyString(dict, "Decode"));
    EXPECT_FALSE(CosDictKnownKeyString(dict, "Order"));
    Func back(PDFFunc::create(f.object()));
    EXPECT_TRUE(back->isEqual(&f));

    Func sq(PDFFunc::create(expDict(c, {0, 1}, {0}, {1}, 2)));
    // Samples another function at 51 points, which are 0.02 apart. For x * x the chord error is at
    // most 0.0001, so the tolerance of 1.5 / 255 mainly covers the rounding of samples to bytes.
    PDFFunc0 approx(sq.get(), nullptr);
    EXPECT_EQ(approx.size()[0], 51);
    for (double x : {0.0, 0.3, 0.77, 1.0})
        EXPECT_NEAR(eval1(&approx, x), x * x, 1.5 / 255) << x;
    Func comp(sq->compose(sq.get()));
    ASSERT_TRUE(comp);
    EXPECT_EQ(comp->getFunctionType(), 2); // an exponential composes exactly at C0 and C1
    // Taking the only output of a one-output function gives an equal function.
    Func one(sq->extractOutput(0));
    EXPECT_TRUE(one->isEqual(sq.get()));
}

TEST(PDFFunc, StitchingFunctionsPickTheirPart) {
    TestDoc d;
    CosDoc c = d.cos();
    // Part i returns i * 10 plus its encoded input, so one value shows both which part was chosen
    // and where it was evaluated: 15 means part 1 at 5.
    auto stitch = [&](std::initializer_list<double> bounds, std::initializer_list<double> encode,
                      int parts) {
        CosObj s = CosNewDict(c, true, 5);
        CosDictPutKeyString(s, "FunctionType", integer(c, 3));
        CosDictPutKeyString(s, "Domain", numbers(c, {0, 1}));
        CosObj fns = CosNewArray(c, false, parts);
        for (int i = 0; i < parts; ++i) // part i: y = i * 10 + x on [0 10]
            CosArrayPut(fns, i, expDict(c, {0, 10}, {i * 10.0}, {i * 10.0 + 1}, 1));
        CosDictPutKeyString(s, "Functions", fns);
        CosDictPutKeyString(s, "Bounds", numbers(c, bounds));
        CosDictPutKeyString(s, "Encode", numbers(c, encode));
        return s;
    };
    // A bound belongs to the part on its right, so 0.5 is part 1 at its Encode start. The end of
    // the Domain still belongs to the last part, which gives 11.
    Func f(PDFFunc::create(stitch({0.5}, {0, 1, 0, 1}, 2)));
    ASSERT_TRUE(f->isValid());
    EXPECT_DOUBLE_EQ(eval1(f.get(), 0.5), 10);   // part 1 at 0
    EXPECT_DOUBLE_EQ(eval1(f.get(), 0.25), 0.5); // part 0 at 0.5
    EXPECT_DOUBLE_EQ(eval1(f.get(), 1.0), 11);
    // Two equal bounds leave the middle part empty. At 0.5 the search has to pass over it and land
    // in part 2, which gives 20.
    Func empty(PDFFunc::create(stitch({0.5, 0.5}, {0, 1, 0, 1, 0, 1}, 3)));
    EXPECT_DOUBLE_EQ(eval1(empty.get(), 0.5), 20);
    // A bound at the start of the Domain leaves part 0 empty, so even x = 0 belongs to part 1.
    Func atZero(PDFFunc::create(stitch({0}, {0, 1, 0, 1}, 2)));
    EXPECT_DOUBLE_EQ(eval1(atZero.get(), 0), 10);
    // The last part has no width, so its input cannot be scaled by dividing by the width. The
    // first Encode value, 5, is used, giving 10 + 5.
    Func atOne(PDFFunc::create(stitch({1}, {0, 1, 5, 6}, 2)));
    EXPECT_DOUBLE_EQ(eval1(atOne.get(), 1), 15);
    Func single(PDFFunc::create(stitch({}, {0, 1}, 1)));
    EXPECT_TRUE(single->isValid());
    // Two parts need four Encode numbers, and three make the function invalid.
    Func shortEncode(PDFFunc::create(stitch({0.5}, {0, 1, 0}, 2)));
    EXPECT_FALSE(shortEncode->isValid());
    EXPECT_EQ(f->getStopCount(), 3);
    PDFColorStop rows[8];
    // Two linear parts share the stop at the bound, which gives three rows and not four. Element 0
    // of each row is the position, and the outputs follow it.
    EXPECT_EQ(f->sampleStops(rows, 0, 1, 0, 1), 3);
    EXPECT_DOUBLE_EQ(rows[1][0], 0.5);
    EXPECT_DOUBLE_EQ(rows[2][0], 1.0);

    std::vector<double> b64, e64, b65, e65;
    for (int i = 1; i < 64; ++i)
        b64.push_back(i / 64.0);
    for (int i = 0; i < 64; ++i)
        e64.insert(e64.end(), {0, 1});
    // Takes a one-part dictionary from stitch and overwrites its three arrays, because here the
    // number of parts is known only at run time. k parts need k - 1 bounds and 2 * k Encode
    // values.
    auto build = [&](const std::vector<double>& b, const std::vector<double>& e, int k) {
        CosObj s = stitch({}, {0, 1}, 1);
        CosObj fns = CosNewArray(c, false, k);
        for (int i = 0; i < k; ++i)
            CosArrayPut(fns, i, expDict(c, {0, 1}, {0}, {1}, 1));
        CosDictPutKeyString(s, "Functions", fns);
        CosDictPutKeyString(s, "Bounds", pdfNewNumberArray(c, k - 1, b.data(), CosStorage::Direct));
        CosDictPutKeyString(s, "Encode", pdfNewNumberArray(c, 2 * k, e.data(), CosStorage::Direct));
        return Func(PDFFunc::create(s));
    };
    EXPECT_FALSE(build(b64, e64, 64)->hasTooManyParts());
    b65 = b64;
    // The added bound lies between 63 / 64 = 0.984 and the end of the Domain, so the bounds stay
    // in rising order and only the number of parts goes past the limit.
    b65.push_back(0.999);
    e65 = e64;
    e65.insert(e65.end(), {0, 1});
    Func f65 = build(b65, e65, 65);
    // Too many parts is a separate answer from invalid, so callers who care about the limit have
    // to ask hasTooManyParts as well.
    EXPECT_TRUE(f65->isValid());
    EXPECT_TRUE(f65->hasTooManyParts());
    Func none(PDFFunc::create(stitch({}, {}, 0)));
    EXPECT_FALSE(none->evaluate(b64.data(), e64.data())); // no parts: nothing to reach
}

TEST(PDFFunc, StitchingCyclesEndAsInvalid) {
    TestDoc d;
    CosDoc c = d.cos();
    // The dictionary is made indirect so that its own Functions array can refer to it.
    CosObj s = CosNewDict(c, true, 5);
    CosDictPutKeyString(s, "FunctionType", integer(c, 3));
    CosDictPutKeyString(s, "Domain", numbers(c, {0, 1}));
    CosObj fns = CosNewArray(c, false, 1);
    CosArrayPut(fns, 0, s);
    CosDictPutKeyString(s, "Functions", fns);
    CosDictPutKeyString(s, "Bounds", numbers(c, {}));
    CosDictPutKeyString(s, "Encode", numbers(c, {0, 1}));
    Func f(PDFFunc::create(s));
    // create has to come to an end on a function that is its own part. It returns an object marked
    // as invalid, not null, so callers have to check isValid too.
    ASSERT_TRUE(f);
    EXPECT_FALSE(f->isValid());
}

TEST(PDFFunc, ColourStopsBuildExponentialOrStitching) {
    TestDoc d;
    // Each row is a position and two outputs. One stop cannot span an interval and gives null, two
    // give a single exponential, and four give a stitching function.
    PDFColorStop rows[4] = {{0, 0, 1}, {0.3, 1, 0}, {0.7, 0.5, 0.5}, {1, 0, 0}};
    EXPECT_EQ(PDFFunc::createFromStops(d.cos(), 2, 1, rows), nullptr);
    Func two(PDFFunc::createFromStops(d.cos(), 2, 2, rows));
    EXPECT_EQ(two->getFunctionType(), 2);
    Func four(PDFFunc::createFromStops(d.cos(), 2, 4, rows));
    ASSERT_EQ(four->getFunctionType(), 3);
    CosObj bounds = CosDictGetKeyString(four->object(), "Bounds");
    // Only the inner stops become bounds, as the outer ones are the Domain. The three parts
    // between four stops need six Encode numbers.
    ASSERT_EQ(CosArrayLength(bounds), 2);
    EXPECT_NEAR(pdfRealValue(CosArrayGet(bounds, 0)), 0.3, 1e-4);
    EXPECT_NEAR(pdfRealValue(CosArrayGet(bounds, 1)), 0.7, 1e-4);
    EXPECT_EQ(CosArrayLength(CosDictGetKeyString(four->object(), "Encode")), 6);
    EXPECT_NEAR(eval1(four.get(), 0.3, 0), 1.0, 1e-9);
    Func back(PDFFunc::create(four->object()));
    EXPECT_TRUE(back->isEqual(four.get()));
}

namespace {

// Swaps two outputs.
void swapTwo(const double* in, double* out, ASInt32) {
    const double a = in[0], b = in[1];
    out[0] = b;
    out[1] = a;
}

// user - the one output.
void invertOne(const double* in, double* out, ASInt32 user) {
    out[0] = user - in[0];
}

} // namespace

TEST(PDFFunc, SampledFunctionsDeriveComposedExtractedAndMapped) {
    TestDoc d;
    CosDoc c = d.cos();
    // Output 0 rises 0..1, output 1 falls 1..0.
    const ASInt16 size[1] = {2};
    // Point 0 holds 0 and 255, point 1 holds 255 and 0. The count passed to the constructor is 2,
    // the number of points, although there are four bytes.
    const ASUns8 samples[4] = {0, 255, 255, 0};
    PDFFunc0 f(c, nullptr, nullptr, 1, 2, nullptr, nullptr, size, 1, samples, 2);
    ASSERT_TRUE(f.isValid());

    Func second(f.extractOutput(1));
    ASSERT_TRUE(second);
    EXPECT_EQ(second->outputs(), 1);
    Func swapped(f.mapOutputs(2, swapTwo, 0, nullptr, PDFFunc::Mapping::Approximate));
    ASSERT_TRUE(swapped);
    for (double x : {0.0, 0.2, 0.5, 0.9, 1.0}) {
        SCOPED_TRACE(x);
        EXPECT_NEAR(eval1(second.get(), x), 1 - x, 1.0 / 255);
        EXPECT_NEAR(eval1(swapped.get(), x, 0), 1 - x, 1.0 / 255);
        EXPECT_NEAR(eval1(swapped.get(), x, 1), x, 1.0 / 255);
    }
    // Composition feeds the sample bytes / 255 to the other function.
    Func one(f.extractOutput(0));
    Func inverted(PDFFunc::create(expDict(c, {0, 1}, {1}, {0}, 1)));
    // compose sends the output of one into inverted and keeps the sampled form, so its result is
    // rounded to byte steps. That is why 1 - x is expected only to within 1 / 255.
    Func comp(one->compose(inverted.get()));
    ASSERT_TRUE(comp);
    EXPECT_EQ(comp->getFunctionType(), 0);
    for (double x : {0.0, 0.25, 1.0})
        EXPECT_NEAR(eval1(comp.get(), x), 1 - x, 1.0 / 255) << x;
    // Mismatched counts give nothing.
    EXPECT_EQ(f.compose(inverted.get()), nullptr);
    // The base tests sample the function.
    double first = -1, last = -1;
    EXPECT_TRUE(one->isLinear(&first, &last));
    EXPECT_NEAR(first, 0, 1e-9);
    EXPECT_NEAR(last, 1, 1e-9);
    double value;
    EXPECT_FALSE(one->isConstant(&value));
    ASUns8 table[256];
    ASSERT_TRUE(one->makeTable256(table));
    EXPECT_EQ(table[0], 0);
    EXPECT_EQ(table[128], 128);
    EXPECT_EQ(table[255], 255);
    EXPECT_EQ(one->getStopCount(), 2);
    // The clone is a separate object that the caller owns, and isEqual compares content, not
    // identity.
    Func copy(f.clone());
    EXPECT_TRUE(copy->isEqual(&f));
    EXPECT_FALSE(copy->isEqual(second.get()));
}

namespace {

// A mapping far from linear, as colour conversions are.
void squareEach(const double* in, double* out, ASInt32 count) {
    for (int j = 0; j < count; ++j)
        out[j] = in[j] * in[j];
}

} // namespace

// Mapping the samples alone moves every value between them (here the square of a bilinear blend
// is not the blend of squares): an exact mapping of a table coarser than the sampling grid maps
// the table's multilinear values on that grid; inputs with enough samples keep them.
TEST(PDFFunc, SampledFunctionsMapExactlyOnTheSamplingGrid) {
    TestDoc d;
    CosDoc c = d.cos();
    struct Case {
        const char* name;
        std::vector<ASInt16> size;
        std::vector<ASInt16> exactSize; // the exact mapping's Size
    };
    // An exact mapping samples a single input at 51 points and each of two inputs at 31, unless
    // the table already has more. For the two-point table, output 0 at x = 0.5 is 0.5 and its
    // square 0.25, but mapping only the two end samples would leave 0.5 there.
    const Case cases[] = {
        {"2 x 2", {2, 2}, {31, 31}}, {"3 x 2", {3, 2}, {31, 31}}, {"40 x 2", {40, 2}, {40, 31}},
        {"2 points", {2}, {51}},     {"64 points", {64}, {64}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const int m = static_cast<int>(k.size.size());
        long points = 1;
        for (ASInt16 s : k.size)
            points *= s;
        // Two outputs; output 0 rises along the first input, output 1 cycles over the samples.
        std::vector<ASUns8> samples;
        for (long p = 0; p < points; ++p) {
            // p % size[0] is the index along the first input, which varies fastest, so output 0
            // depends on that input alone and runs from 0 to 255.
            samples.push_back(static_cast<ASUns8>(255 * (p % k.size[0]) / (k.size[0] - 1)));
            // 97 is odd, so the products do not repeat modulo 256 within these tables of at most
            // 80 points. The result jumps from sample to sample, which makes a wrong index
            // visible.
            samples.push_back(static_cast<ASUns8>((p * 97) % 256));
        }
        PDFFunc0 f(c, nullptr, nullptr, m, 2, nullptr, nullptr, k.size.data(), 1, samples.data(),
                   points);
        ASSERT_TRUE(f.isValid());
        Func exact(f.mapOutputs(2, squareEach, 2, nullptr, PDFFunc::Mapping::Exact));
        Func plain(f.mapOutputs(2, squareEach, 2, nullptr, PDFFunc::Mapping::Approximate));
        ASSERT_TRUE(exact && plain);
        auto* e = static_cast<PDFFunc0*>(exact.get());
        auto* p = static_cast<PDFFunc0*>(plain.get());
        EXPECT_EQ(e->size(), k.exactSize);
        EXPECT_EQ(p->size(), k.size);
        // Multilinear values of the source on grid points of the exact mapping, squared.
        auto source = [&](const double* x, int j) {
            double v = 0;
            for (int corner = 0; corner < (1 << m); ++corner) {
                double w = 1;
                long index = 0, stride = 1;
                for (int i = 0; i < m; ++i) {
                    const double at = x[i] * (k.size[i] - 1);
                    // The cell index stops at size - 2. At x = 1 the last cell is then used with
                    // fraction 1, and the upper corner is still inside the table.
                    const long b = std::min<long>(static_cast<long>(at), k.size[i] - 2);
                    const double frac = at - b;
                    const bool up = (corner >> i) & 1;
                    w *= up ? frac : 1 - frac;
                    index += stride * (b + (up ? 1 : 0));
                    stride *= k.size[i];
                }
                v += w * samples[2 * index + j] / 255.0;
            }
            return v;
        };
        // Nodes of the exact mapping's grid: first, a third, half way, last.
        auto node = [&](int i, int part) {
            const int top = k.exactSize[static_cast<size_t>(i)] - 1;
            return static_cast<double>(part == 3 ? top : top * part / (part + 1)) / top;
        };
        for (int a = 0; a < 4; ++a)
            for (int b = 0; b < (m > 1 ? 4 : 1); ++b) {
                const double x[2] = {node(0, a), m > 1 ? node(1, b) : 0};
                double out[32] = {};
                ASSERT_TRUE(exact->evaluate(x, out));
                for (int j = 0; j < 2; ++j) {
                    // The blend is taken first and squared afterwards, which is the order an exact
                    // mapping has to follow.
                    const double want = source(x, j) * source(x, j);
                    EXPECT_NEAR(out[j], want, 1.0 / 255) << x[0] << " " << x[1] << " output " << j;
                }
            }
        // Every sample of a table fine enough maps in place.
        if (k.exactSize == k.size) {
            EXPECT_EQ(e->samples(), p->samples());
        }
    }
}

TEST(PDFFunc, StitchingFunctionsDeriveFromTheirParts) {
    TestDoc d;
    CosDoc c = d.cos();
    // Two linear parts with two outputs each. The mappings and the composition below are linear
    // too, so applying them to the ends of each part is exact in between, and the tests can ask
    // for 1e-9 instead of a byte step.
    PDFColorStop rows[3] = {{0, 0, 1}, {0.5, 1, 0.5}, {1, 0.2, 0}};
    Func f(PDFFunc::createFromStops(c, 2, 3, rows));
    ASSERT_EQ(f->getFunctionType(), 3);
    Func second(f->extractOutput(1));
    ASSERT_TRUE(second);
    // The derived function remains a stitching function and is not turned into a table.
    EXPECT_EQ(second->getFunctionType(), 3);
    Func swapped(f->mapOutputs(2, swapTwo, 0, nullptr, PDFFunc::Mapping::Approximate));
    ASSERT_TRUE(swapped);
    Func out0(f->extractOutput(0));
    Func inverted(PDFFunc::create(expDict(c, {0, 1}, {1}, {0}, 1)));
    Func comp(out0->compose(inverted.get()));
    ASSERT_TRUE(comp);
    Func mapped(out0->mapOutputs(1, invertOne, 1, nullptr, PDFFunc::Mapping::Approximate));
    ASSERT_TRUE(mapped);
    for (double x : {0.0, 0.1, 0.5, 0.6, 1.0}) {
        SCOPED_TRACE(x);
        double full[32];
        f->evaluate(&x, full);
        EXPECT_NEAR(eval1(second.get(), x), full[1], 1e-9);
        EXPECT_NEAR(eval1(swapped.get(), x, 0), full[1], 1e-9);
        EXPECT_NEAR(eval1(swapped.get(), x, 1), full[0], 1e-9);
        EXPECT_NEAR(eval1(comp.get(), x), 1 - full[0], 1e-9);
        EXPECT_NEAR(eval1(mapped.get(), x), 1 - full[0], 1e-9);
    }
    // Three stops: two linear parts sharing the middle stop.
    EXPECT_EQ(f->getStopCount(), 3);
    PDFColorStop stops[8];
    ASSERT_EQ(f->sampleStops(stops, 0, 1, 0, 1), 3);
    EXPECT_NEAR(stops[1][0], 0.5, 1e-9);
    EXPECT_NEAR(stops[1][1], 1, 1e-9);
    EXPECT_NEAR(stops[2][2], 0, 1e-9);
    Func copy(f->clone());
    EXPECT_TRUE(copy->isEqual(f.get()));
    EXPECT_FALSE(copy->isEqual(swapped.get()));
    // The derived dictionaries are written into the document and read back alike.
    Func back(PDFFunc::create(swapped->object()));
    ASSERT_TRUE(back && back->isValid());
    // The looser tolerance covers the rounding of real numbers when they are written into the
    // document.
    EXPECT_NEAR(eval1(back.get(), 0.25, 0), eval1(swapped.get(), 0.25, 0), 1e-4);
}

TEST(PDFFunc, OutputsStayWithinTheCallersValues) {
    TestDoc d;
    CosDoc c = d.cos();
    // One thousand pairs claim one thousand outputs, far more than a caller's buffer holds. The
    // lower end of 0.25 matters: an output clipped to the Range would differ from the filler value
    // below, so a write past the limit would show.
    std::vector<double> wide;
    for (int i = 0; i < 1000; ++i)
        wide.insert(wide.end(), {0.25, 1});
    auto plain = [&](int type) {
        CosObj f = CosNewDict(c, false, 3);
        CosDictPutKeyString(f, "FunctionType", integer(c, type));
        CosDictPutKeyString(f, "Domain", numbers(c, {0, 1}));
        CosDictPutKeyString(
            f, "Range",
            pdfNewNumberArray(c, static_cast<int>(wide.size()), wide.data(), CosStorage::Direct));
        return f;
    };
    // Forty values in C0 and C1 test the same limit through the type 2 keys, where the number of
    // outputs does not come from a Range.
    std::vector<double> manyC0(40, 0.5);
    CosObj exp = expDict(c, {0, 1}, {}, {}, 1);
    CosDictPutKeyString(exp, "C0", pdfNewNumberArray(c, 40, manyC0.data(), CosStorage::Direct));
    CosDictPutKeyString(exp, "C1", pdfNewNumberArray(c, 40, manyC0.data(), CosStorage::Direct));
    struct Case {
        const char* what;
        CosObj obj;
    } cases[] = {{"type 1", plain(1)},
                 {"type 5", plain(5)},
                 {"type 0 without a table", plain(0)},
                 {"type 4 without a program", plain(4)},
                 {"type 2 with 40 values", exp}};
    for (const auto& cs : cases) {
        SCOPED_TRACE(cs.what);
        Func f(PDFFunc::create(cs.obj));
        ASSERT_TRUE(f);
        EXPECT_FALSE(f->isValid());
        EXPECT_LE(f->outputs(), PDFFunc::kMaxValues);
        // The buffer is twice as long as the limit, so an overrun lands in memory the test owns.
        // The second half has to keep its -7, while the first half may be written even by an
        // invalid function.
        std::vector<double> out(2 * PDFFunc::kMaxValues, -7);
        double x = 0.5;
        f->evaluate(&x, out.data());
        for (int j = PDFFunc::kMaxValues; j < 2 * PDFFunc::kMaxValues; ++j)
            ASSERT_EQ(out[j], -7) << j;
    }
}

TEST(PDFFunc, StitchingRefusesPartsOfMoreThanOneInput) {
    TestDoc d;
    CosDoc c = d.cos();
    CosObj attrs = CosNewDict(c, false, 3);
    CosDictPutKeyString(attrs, "FunctionType", integer(c, 4));
    CosDictPutKeyString(attrs, "Domain", numbers(c, {0, 1, 0, 1}));
    CosDictPutKeyString(attrs, "Range", numbers(c, {0, 2}));
    CosObj twoIn = stream(c, "{ add }", attrs);
    // The run with a one-input part is the control: the dictionary is otherwise the same, so only
    // the second input can make the function invalid.
    for (bool two : {false, true}) {
        SCOPED_TRACE(two);
        CosObj s = CosNewDict(c, false, 5);
        CosDictPutKeyString(s, "FunctionType", integer(c, 3));
        CosDictPutKeyString(s, "Domain", numbers(c, {0, 1}));
        CosObj fns = CosNewArray(c, false, 1);
        CosArrayPut(fns, 0, two ? twoIn : expDict(c, {0, 1}, {0}, {1}, 1));
        CosDictPutKeyString(s, "Functions", fns);
        CosDictPutKeyString(s, "Bounds", numbers(c, {}));
        CosDictPutKeyString(s, "Encode", numbers(c, {0, 1}));
        Func f(PDFFunc::create(s));
        ASSERT_TRUE(f);
        EXPECT_EQ(f->validFlag(), !two);
        // eval1 starts from a zeroed buffer, so the refused function has to leave the output at 0.
        EXPECT_DOUBLE_EQ(eval1(f.get(), 0.5), two ? 0 : 0.5);
    }
}

TEST(PDFFunc, TablesAndComposedSamplesSaturate) {
    TestDoc d;
    CosDoc c = d.cos();
    // y = 1.2 x with no Range: values past 1 make 255, not a wrapped byte.
    Func steep(PDFFunc::create(expDict(c, {0, 1}, {0}, {1.2}, 1)));
    ASUns8 table[256];
    ASSERT_TRUE(steep->makeTable256(table));
    // 200 * 1.2 is exactly 240. At i = 213 the product is 255.6, the first to pass 255, and from
    // there on the table has to stay at its top.
    EXPECT_EQ(table[200], 240);
    for (int i = 213; i < 256; ++i)
        ASSERT_EQ(table[i], 255) << i;
    // The function starts at -0.5, so entry 0 has to stop at 0. A negative number merely cut to a
    // byte would show up as some bright level.
    Func below(PDFFunc::create(expDict(c, {0, 1}, {-0.5}, {1}, 1)));
    ASSERT_TRUE(below->makeTable256(table));
    EXPECT_EQ(table[0], 0);
    EXPECT_EQ(table[255], 255);

    // A calculator function composes through the base, which samples into bytes.
    CosObj attrs = CosNewDict(c, false, 3);
    CosDictPutKeyString(attrs, "FunctionType", integer(c, 4));
    CosDictPutKeyString(attrs, "Domain", numbers(c, {0, 1}));
    CosDictPutKeyString(attrs, "Range", numbers(c, {0, 1}));
    // An empty program leaves its input on the stack as the output, which makes the function the
    // identity.
    Func identity(PDFFunc::create(stream(c, "{ }", attrs)));
    ASSERT_TRUE(identity->validFlag());
    // The outer function runs from -0.4 to 1.4, beyond a byte at both ends. Scaled by 255 these
    // are -102 and 357, which would wrap to 154 and 101, so the 0 and 1 expected below show that
    // the samples saturate.
    Func outer(PDFFunc::create(expDict(c, {0, 1}, {-0.4}, {1.4}, 1)));
    Func comp(identity->compose(outer.get()));
    ASSERT_TRUE(comp);
    EXPECT_NEAR(eval1(comp.get(), 0), 0, 1e-9);
    EXPECT_NEAR(eval1(comp.get(), 1), 1, 1e-9);
}
