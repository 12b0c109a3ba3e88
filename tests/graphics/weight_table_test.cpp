/*
 * Exercises the resampling weight tables: each of the 32 x 32 phase pairs owns a block of taps x
 * taps integers in units of 1/32768. Most tests go through build(), which supplies the buffer and
 * keeps the return code, and then read single blocks with block(). The normalisation tests fill
 * the floats by hand and call normalizeWeights directly, so that they choose the rounding loss
 * themselves. Bessel values and jinc weights are compared with SciPy, so those two tests need a
 * Python that has NumPy and SciPy.
 */
#include "graphics/weight_table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <vector>

#include "graphics/raster_oracle.h"

namespace {

// table.integers points into the vector beside it. Returning a Built by value keeps that pointer
// good, since a moved vector keeps its buffer; a copy's table would still point at the source's
// integers.
struct Built {
    WeightTable table;
    std::vector<int32_t> integers;
    int32_t rc = -1;
};

Built build(int32_t kind, int32_t taps, float blur = 1.15f, float sharpness = 5.0f,
            int32_t phases = 32) {
    Built b;
    b.table.kind = kind;
    b.table.taps = taps;
    b.table.blur = blur;
    b.table.sharpness = sharpness;
    b.table.phases = phases;
    // Room for 1024 blocks whatever phases says, so 4 taps give 16384 integers. The max keeps the
    // count positive for a taps value below 1.
    b.integers.assign(size_t{1024} * static_cast<size_t>(std::max(taps, 1) * std::max(taps, 1)), 0);
    b.table.integers = b.integers.data();
    b.rc = buildWeightTable(b.table);
    return b;
}

// Blocks lie row phase first, then column phase. With 2 taps, pair (31, 31) starts at (31 * 32 +
// 31) * 4 = 4092.
const int32_t* block(const Built& b, int pr, int pc) {
    return b.integers.data() + static_cast<size_t>(pr * 32 + pc) * b.table.taps * b.table.taps;
}

} // namespace

TEST(WeightTable, LinearPhaseZeroHoldsTheExactIntegers) {
    const Built b = build(2, 2);
    ASSERT_EQ(b.rc, 0);
    EXPECT_EQ(b.table.scaleShift, 1);
    const int32_t* w = block(b, 0, 0);
    // Phase 0 lies at 0.5 / 32 = 1/64, so the taps weigh 63/64 and 1/64 per axis. Their products
    // times 32768 are 63 * 63 * 8 = 31752, 63 * 8 = 504 and 8, which add up to 32768 without a
    // correction.
    EXPECT_EQ(w[0], 31752);
    EXPECT_EQ(w[1], 504);
    EXPECT_EQ(w[2], 504);
    EXPECT_EQ(w[3], 8);
    // The last phase pair mirrors the first.
    const int32_t* m = block(b, 31, 31);
    EXPECT_EQ(m[0], 8);
    EXPECT_EQ(m[3], 31752);
}

TEST(WeightTable, CubicUsesTheSharpnessTable) {
    // These are values of the Keys cubic with a = -1.5: at 0.5, (a + 2) / 8 - (a + 3) / 4 + 1 =
    // 0.6875; at 1.5, a / 8 = -0.1875.
    EXPECT_FLOAT_EQ(cubicKernel(0.5f, -1.5f), 0.6875f);
    EXPECT_FLOAT_EQ(cubicKernel(1.5f, -1.5f), -0.1875f);
    EXPECT_FLOAT_EQ(cubicKernel(0.0f, -1.5f), 1.0f);
    EXPECT_FLOAT_EQ(cubicKernel(2.0f, -1.5f), 0.0f);
    const Built b = build(3, 4);
    ASSERT_EQ(b.rc, 0);
    // For kind 3 the blur passed in, 1.15, is overwritten with the cubic parameter found from the
    // sharpness.
    EXPECT_FLOAT_EQ(b.table.blur, -1.5f);
    // Sharpness outside 0..10 falls back to 5.
    const Built s = build(3, 4, 1.15f, 12.0f);
    ASSERT_EQ(s.rc, 0);
    EXPECT_FLOAT_EQ(s.table.sharpness, 5.0f);
    EXPECT_FLOAT_EQ(s.table.blur, -1.5f);
    const Built sharp = build(3, 4, 1.15f, 10.0f);
    // 10 is still inside the range: it gives its own parameter, 0, and not the -1.5 of the
    // fallback.
    EXPECT_FLOAT_EQ(sharp.table.blur, 0.0f);
}

TEST(WeightTable, InterpolatesBetweenTablePoints) {
    const double pts[11][2] = {{0, 0.5}, {1, 0.6}, {2, 0.7}, {3, 0.8}, {4, 0.9}, {5, 1.0},
                               {6, 1.2}, {7, 1.5}, {8, 2.0}, {9, 3.0}, {10, 4.0}};
    // Inside the table the result is linear between neighbours: 6.5 lies halfway from 1.2 to 1.5
    // and gives 1.35. Outside it the end values hold, so -3 gives 0.5 and 40 gives 4.0.
    struct Case {
        double x, y;
    } cases[] = {{-3, 0.5}, {0, 0.5}, {5, 1.0}, {6.5, 1.35}, {9.5, 3.5}, {10, 4.0}, {40, 4.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        EXPECT_NEAR(interpolateTable(pts, c.x), c.y, 1e-12);
    }
}

TEST(WeightTable, EveryBlockSumsExactly) {
    struct Case {
        int32_t kind, taps;
        float blur;
    } cases[] = {{2, 2, 1.15f}, {3, 4, 1.15f}, {5, 4, 1.15f}, {5, 6, 1.15f},
                 {5, 7, 2.3f},  {5, 9, 4.6f},  {5, 15, 11.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kind << " " << c.taps);
        const Built b = build(c.kind, c.taps, c.blur);
        ASSERT_EQ(b.rc, 0);
        // The sum of 32768 below holds only at this scale; a larger scaleShift divides the
        // integers.
        ASSERT_EQ(b.table.scaleShift, 1);
        for (int pr = 0; pr < 32; ++pr)
            for (int pc = 0; pc < 32; ++pc) {
                const int32_t* w = block(b, pr, pc);
                int64_t sum = 0;
                for (int k = 0; k < c.taps * c.taps; ++k)
                    sum += w[k];
                ASSERT_EQ(sum, 32768) << pr << "," << pc;
                // Mirror symmetry of the phases.
                const int32_t* m = block(b, 31 - pr, 31 - pc);
                // Entry (i, j) meets the one point-mirrored through the block's middle: with 4
                // taps, index 1 meets index 14. The tolerance leaves room for the rounding
                // correction, which is added at the centre and need not mirror.
                for (int i = 0; i < c.taps; ++i)
                    for (int j = 0; j < c.taps; ++j)
                        ASSERT_NEAR(w[i * c.taps + j],
                                    m[(c.taps - 1 - i) * c.taps + (c.taps - 1 - j)], 32);
            }
    }
}

TEST(WeightTable, RefusesBadDescriptions) {
    // Each refused row with a usable kind breaks one rule alone, so the code names that rule. The
    // row with 15 taps must succeed and marks the upper limit for kind 5 next to the refused 16.
    struct Case {
        int32_t kind, taps, phases, code;
    } cases[] = {
        {2, 2, 31, kWeightBadPhases},    {2, 3, 32, kWeightBadLinearTaps},
        {3, 2, 32, kWeightBadCubicTaps}, {5, 3, 32, kWeightBadJincTaps},
        {5, 16, 32, kWeightBadJincTaps}, {5, 15, 32, 0},
        {4, 4, 32, kWeightNoFormula},    {1, 1, 32, kWeightNoFormula},
        {6, 4, 32, kWeightNoFormula},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kind << " " << c.taps << " " << c.phases);
        EXPECT_EQ(build(c.kind, c.taps, 1.15f, 5.0f, c.phases).rc, c.code);
    }
}

TEST(WeightTable, CorrectsOnlySmallRoundingDifferences) {
    // 15 x 15 blocks of (m + f) / 32768: the integers round to m, so a block loses 225 f.
    struct Case {
        double f;
        int32_t expectedSum;
    } cases[] = {{10.0 / 225, 32768}, {40.0 / 225, 32768 - 40}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.f);
        const int n = 15;
        std::vector<float> floats(size_t{1024} * n * n);
        std::vector<int32_t> ints(floats.size());
        // All 1024 blocks are filled alike, because a block summing to nothing is refused.
        for (size_t b = 0; b < 1024; ++b)
            for (int k = 0; k < n * n; ++k) {
                // 224 entries of 145 and the rest at the centre make 32768 with the fractions.
                const double centre = 32768 - std::lround(225 * c.f) - 224 * 145;
                const double m = (k == 7 * n + 7) ? centre : 145;
                // The block adds up to 1, so dividing by its sum leaves the chosen fractions
                // practically unchanged.
                floats[b * n * n + k] = static_cast<float>((m + c.f) / 32768.0);
            }
        WeightTable t;
        t.taps = n;
        t.floats = floats.data();
        t.integers = ints.data();
        ASSERT_EQ(normalizeWeights(t), 0);
        int64_t sum = 0;
        for (int k = 0; k < n * n; ++k)
            sum += ints[k];
        EXPECT_EQ(sum, c.expectedSum);
        // Corrected: 278 + 10; uncorrected: 248.
        EXPECT_EQ(ints[7 * n + 7], c.expectedSum == 32768 ? 288 : 248);
        // A neighbour of the centre stays as rounded in both cases: the correction is not spread
        // out.
        EXPECT_EQ(ints[7 * n + 6], 145);
    }
}

TEST(WeightTable, LargeWeightsNeedAShift) {
    // A block of 3, -1, -1 and 0 normalises to 3: a shift of 4; 2000 is beyond any shift.
    struct Case {
        float big;
        int32_t rc, shift;
    } cases[] = {{3.0f, 0, 4}, {2000.0f, kWeightTooLarge, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.big);
        std::vector<float> floats(4096);
        std::vector<int32_t> ints(4096);
        // Both cases sum to 1, so normalising keeps the large weight: 2000 - 999.5 - 999.5 = 1.
        for (size_t b = 0; b < 1024; ++b) {
            floats[b * 4] = c.big;
            floats[b * 4 + 1] = -(c.big - 1) / 2;
            floats[b * 4 + 2] = -(c.big - 1) / 2;
            floats[b * 4 + 3] = 0.0f;
        }
        WeightTable t;
        t.taps = 2;
        t.floats = floats.data();
        t.integers = ints.data();
        ASSERT_EQ(normalizeWeights(t), c.rc);
        if (c.rc == 0) {
            EXPECT_EQ(t.scaleShift, c.shift);
            // 3 * 32768 = 98304 divided by 4 is 24576, which fits a signed 16-bit value; divided
            // by 2 it would be 49152, which does not.
            EXPECT_EQ(ints[0], 3 * 32768 / 4);
        }
    }
    // A block summing to nothing.
    std::vector<float> zeros(4096, 0.0f);
    std::vector<int32_t> ints(4096);
    WeightTable t;
    t.taps = 2;
    t.floats = zeros.data();
    t.integers = ints.data();
    EXPECT_EQ(normalizeWeights(t), kWeightEmptyBlock);
}

TEST(WeightTable, BesselFunctionsAgreeWithScipy) {
    fptest::TempDir dir;
    std::ostringstream xs;
    std::vector<float> points;
    for (float x = -20.0f; x <= 20.0f; x += 0.173f)
        points.push_back(x);
    // Adds zero, a value next to it, points close around 3.75 and 8 where a jump between formulas
    // would show, and arguments beyond the sweep.
    for (float x : {0.0f, 1e-7f, 3.74999f, 3.75f, 7.9999f, 8.0f, 8.0001f, 30.0f, 60.0f})
        points.push_back(x);
    // Nine significant digits tell every float from its neighbours; the stream's default of six
    // would move the points SciPy evaluates.
    xs.precision(9);
    for (float x : points)
        xs << x << "\n";
    fptest::writeFile(dir / "x.txt", xs.str());
    const auto r = rasteroracle::runScript(dir, R"(
import sys, numpy as np, scipy.special as sp
x = np.loadtxt(sys.argv[1], dtype=np.float64)
for v in x:
    print(repr(float(sp.i0(v))), repr(float(sp.j1(v))))
)",
                                           {(dir / "x.txt").string()});
    ASSERT_EQ(r.exitCode, 0) << r.out;
    const auto rows = fptest::numberRows(r.out);
    ASSERT_EQ(rows.size(), points.size());
    for (size_t k = 0; k < points.size(); ++k) {
        const float x = points[k];
        SCOPED_TRACE(x);
        // I0 grows about as fast as e^|x|, hence the relative bound. The point 60 is left to J1
        // alone.
        if (std::fabs(x) <= 40.0f) {
            const double i0 = rows[k][0];
            EXPECT_NEAR(besselI0(x), i0, 4e-7 * i0);
        }
        // Absolute: J1 has zeros, where a relative bound means nothing.
        EXPECT_NEAR(besselJ1(x), rows[k][1], 2e-7 + 2e-7 * std::fabs(rows[k][1]));
    }
}

TEST(WeightTable, JincKaiserWeightsAgreeWithScipy) {
    struct Case {
        int32_t taps;
        float blur;
    } cases[] = {{6, 1.15f}, {7, 2.3f}, {9, 4.6f}, {15, 11.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.taps);
        const Built b = build(5, c.taps, c.blur);
        ASSERT_EQ(b.rc, 0);
        fptest::TempDir dir;
        // The script computes the weights independently in double precision: jinc times a Kaiser
        // window, each block divided by its sum. With 6 taps, phase 0 puts the first tap at 3 - 1
        // + 1/64 = 2.015625. It prints one line per phase pair, in the order block() uses.
        const auto r = rasteroracle::runScript(dir, R"(
import sys, numpy as np, scipy.special as sp
n = int(sys.argv[1]); blur = np.float32(sys.argv[2])
b = np.float64(np.float32(1.0) * blur)
h = max(1.0, (n + 1) / 2.0)
d = n / 2.0 - np.arange(n)[None, :] - 1 + (np.arange(32)[:, None] + 0.5) / 32  # [phase, tap]
r = d[:, None, :, None]; c = d[None, :, None, :]  # [pr, pc, i, j]
u = np.hypot(r, c)
uu = np.maximum(u, 1e-7)
w = sp.j1(uu * np.pi / b) / uu
win = np.where(u < h, sp.i0(5.0 * np.sqrt(np.clip(1 - (u / h) ** 2, 0, None))) / sp.i0(5.0), 0.0)
win = np.where(u < 1e-7, 1.0, win)
w = w * win
w /= w.sum(axis=(2, 3), keepdims=True)
for row in w.reshape(1024, n * n):
    print(' '.join(repr(float(x)) for x in row))
)",
                                               {std::to_string(c.taps), std::to_string(c.blur)});
        ASSERT_EQ(r.exitCode, 0) << r.out;
        const auto rows = fptest::numberRows(r.out);
        ASSERT_EQ(rows.size(), 1024u);
        const int n = c.taps;
        double worst = 0;
        for (int blk = 0; blk < 1024; ++blk) {
            const int32_t* w = block(b, blk / 32, blk % 32);
            // Summed over the whole block first: what the rounded reference lacks to 32768 is the
            // correction to expect at the centre.
            int64_t rounding = 0;
            for (int k = 0; k < n * n; ++k)
                rounding += std::lround(rows[blk][k] * 32768.0);
            for (int k = 0; k < n * n; ++k) {
                const int i = k / n, j = k % n;
                // For 6 taps and for 7 these are rows and columns 2 and 3, so the wider bound
                // covers four entries.
                const bool central =
                    (i == n / 2 || i == n / 2 - 1) && (j == n / 2 || j == n / 2 - 1);
                const double diff = std::fabs(w[k] - rows[blk][k] * 32768.0);
                // Rounding to Q15 and float evaluation; the centre also takes the block's
                // rounding correction.
                const double bound = central ? 1.5 + std::llabs(32768 - rounding) : 0.51;
                // If the rounded reference sums to 32765, a central entry may differ by 1.5 + 3 =
                // 4.5, while the others stay within 0.51.
                ASSERT_LE(diff, bound) << blk << " " << k;
                // Central entries count as 0 here, so worst tells only of plain rounding and float
                // error.
                worst = std::max(worst, central ? 0.0 : diff);
            }
        }
        EXPECT_LE(worst, 0.51);
    }
}
