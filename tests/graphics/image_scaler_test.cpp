/*
 * Takes ImageScaler through set-up, strip request and strip scaling, first on small cases worked
 * out by hand and then against a numpy model that recomputes the whole output. The calls have a
 * fixed order: setup completes the parameters, requestStrip turns an output strip into the source
 * region it needs, and scaleStrip takes that same region and strip with one pointer per region
 * row. Tests that care only about the finished picture hand a Raster to scalerdriver::scale and
 * look at the code and the data it returns.
 */
#include "graphics/image_scaler.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

#include "graphics/raster_oracle.h"
#include "graphics/scaler_driver.h"

using scalerdriver::Raster;

namespace {

Raster randomRaster(int32_t w, int32_t h, int32_t bits, int32_t channels, uint32_t seed) {
    Raster r;
    r.width = w;
    r.height = h;
    r.bits = bits;
    r.channels = channels;
    // The buffer length comes from rowBytes(), so size, depth and channels have to be filled in
    // before this line.
    r.data = rasteroracle::randomBytes(static_cast<size_t>(r.rowBytes() * h), seed);
    return r;
}

// Returns the code of setup and drops the completed parameters with the local p; a test that wants
// the derived values fills in its own ScalerParams. A destination size of 0 leaves the size to be
// derived from the scale.
int32_t setupWith(ImageScaler& s, int32_t kind, int32_t bits, int32_t channels, float sx, float sy,
                  int32_t dw = 0, int32_t dh = 0, int32_t w = 10, int32_t h = 10) {
    ScalerParams p;
    p.srcWidth = w;
    p.srcHeight = h;
    p.bits = bits;
    p.channels = channels;
    p.kind = kind;
    p.scaleX = sx;
    p.scaleY = sy;
    p.dstWidth = dw;
    p.dstHeight = dh;
    return s.setup(p);
}

} // namespace

TEST(ImageScaler, SetupRefusesWhatItCannotDo) {
    struct Case {
        int32_t kind, bits, channels;
        float sx, sy;
        // srcW serves as both width and height. An axis gets trunc(size * scale + 0.5) pixels, so
        // 10 at 0.1 gives trunc(1.5) = 1, which is refused: the step between positions is divided
        // by the count less one. A scale of 100 is still accepted and 100.5 is not.
        int32_t dw, dh, srcW, code;
    } cases[] = {
        {6, 8, 1, 0.5f, 0.5f, 0, 0, 10, kScalerBadKind},
        {4, 8, 1, 0.5f, 0.5f, 0, 0, 10, kWeightNoFormula},
        {0, 12, 1, 0.5f, 0.5f, 0, 0, 10, kScalerBadBits},
        {0, 8, 33, 0.5f, 0.5f, 0, 0, 10, kScalerBadChannels},
        {0, 8, 0, 0.5f, 0.5f, 0, 0, 10, kScalerBadChannels},
        {0, 8, 1, 0.0f, 0.5f, 0, 0, 10, kScalerBadSize},
        {0, 8, 1, 0.0005f, 0.5f, 0, 0, 10, kScalerBadSize},
        {0, 8, 1, 100.0f, 0.5f, 0, 0, 10, 0},
        {0, 8, 1, 100.5f, 0.5f, 0, 0, 10, kScalerBadSize},
        {0, 8, 1, 0.1f, 0.5f, 0, 0, 10, kScalerBadSize}, // one destination column
        {0, 8, 1, 0.5f, 0.5f, 0, 0, 0, kScalerBadSize},  // empty source
        {5, 8, 1, 0.05f, 0.05f, 0, 0, 100, kWeightBadJincTaps},
        {5, 16, 32, 0.2f, 0.2f, 0, 0, 100, 0},
        {3, 8, 3, 2.0f, 2.0f, 0, 0, 10, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.kind << " " << c.bits << " " << c.channels << " " << c.sx);
        ImageScaler s;
        EXPECT_EQ(setupWith(s, c.kind, c.bits, c.channels, c.sx, c.sy, c.dw, c.dh, c.srcW, c.srcW),
                  c.code);
        // ready must follow the code both ways, so a refused set-up leaves the scaler unusable for
        // strips.
        EXPECT_EQ(s.ready, c.code == 0 ? 1 : 0);
    }
}

TEST(ImageScaler, DerivesSizesAndScales) {
    ImageScaler s;
    ScalerParams p;
    p.srcWidth = 10;
    p.srcHeight = 10;
    p.bits = 8;
    p.channels = 3;
    // Each axis gives one of its two values, x a scale and y a size, and setup writes the missing
    // one back into p.
    p.scaleX = 0.5f;
    p.scaleY = 0.0f;
    p.dstHeight = 5;
    ASSERT_EQ(s.setup(p), 0);
    EXPECT_EQ(p.dstWidth, 5); // trunc(5.5)
    EXPECT_EQ(p.scaleY, 0.5f);
    EXPECT_EQ(p.outBits, 8);
    EXPECT_EQ(p.outChannels, 3);
    // Nearest at 0.5: output pixel k takes source pixel 2k + 1.
    for (int32_t x = 0; x < 5; ++x) {
        // Positions are fixed point with 32 fraction bits, so the shift leaves the whole source
        // pixel. Here the first position is 0.5 / 0.5 = 1 and the step is (10 - 2) / (5 - 1) = 2,
        // which gives 1, 3, 5, 7, 9.
        int64_t X, Y;
        s.mapPosition(x, x, X, Y);
        EXPECT_EQ(X >> 32, 2 * x + 1);
        EXPECT_EQ(Y >> 32, 2 * x + 1);
    }
}

TEST(ImageScaler, RequestsTheSourceThatAStripNeeds) {
    ImageScaler s;
    ScalerStrip region;
    // Without a set-up there are no positions to map, so even a plausible strip is refused.
    EXPECT_EQ(s.requestStrip(region, ScalerStrip{0, 0, 1, 1}), kScalerNotReady);
    // A 1-bit region starts on a byte.
    ASSERT_EQ(setupWith(s, 0, 1, 1, 0.5f, 0.5f, 0, 0, 64, 64), 0);
    // Output columns 6 to 9 read source columns 13, 15, 17 and 19. Once the start has moved down
    // to 8, the region has to reach column 19 and still be a whole number of bytes wide.
    ASSERT_EQ(s.requestStrip(region, ScalerStrip{6, 0, 4, 2}), 0);
    EXPECT_EQ(region.x, 8); // column 13 rounded down
    EXPECT_EQ(region.width % 8, 0);
    // A strip of all rows from row 0 gets every source row, whatever the window.
    ASSERT_EQ(setupWith(s, 5, 8, 1, 0.25f, 0.25f, 0, 0, 64, 64), 0);
    // 64 rows at 0.25 make 16 output rows, so this strip has the full height, though it is just
    // two columns wide.
    ASSERT_EQ(s.requestStrip(region, ScalerStrip{3, 0, 2, 16}), 0);
    EXPECT_EQ(region.y, 0);
    EXPECT_EQ(region.rows, 64);
    // Strips outside the destination are refused.
    EXPECT_EQ(s.requestStrip(region, ScalerStrip{0, 10, 16, 7}), kScalerBadStrip);
    // The strip above ends at row 17 of 16; this one has no columns.
    EXPECT_EQ(s.requestStrip(region, ScalerStrip{0, 0, 0, 1}), kScalerBadStrip);
}

TEST(ImageScaler, ScaleStripChecksItsRequestFirst) {
    ImageScaler s;
    const Raster src = randomRaster(20, 20, 8, 1, 4);
    ASSERT_EQ(setupWith(s, 3, 8, 1, 0.5f, 0.5f, 0, 0, 20, 20), 0);
    ScalerStrip region;
    const ScalerStrip strip{0, 0, 10, 4};
    std::vector<const uint8_t*> in(20);
    // The fill value is a marker: if all 40 bytes still hold it after the refused calls, none of
    // them wrote any output.
    std::vector<uint8_t> outData(40, 0x5A);
    std::vector<uint8_t*> out{outData.data(), outData.data() + 10, outData.data() + 20,
                              outData.data() + 30};
    // setup alone is not enough; a strip has to be requested before it can be scaled.
    EXPECT_EQ(s.scaleStrip(region, strip, in.data(), out.data()), kScalerNotReady);
    ASSERT_EQ(s.requestStrip(region, strip), 0);
    // Entry k of the pointer array is row region.y + k of the source, counted from the start of
    // the region and not of the image.
    for (int32_t k = 0; k < region.rows; ++k)
        in[static_cast<size_t>(k)] = src.data.data() + (region.y + k) * 20;
    // Strip and region must both be the ones agreed in requestStrip. One row fewer, or a region
    // moved by one column, is refused instead of being scaled with positions that don't belong to
    // it.
    ScalerStrip shorter = strip;
    shorter.rows = 3;
    EXPECT_EQ(s.scaleStrip(region, shorter, in.data(), out.data()), kScalerBadStrip);
    ScalerStrip otherRegion = region;
    otherRegion.x += 1;
    EXPECT_EQ(s.scaleStrip(otherRegion, strip, in.data(), out.data()), kScalerBadStrip);
    // The gap is in the second row, so the rows have to be checked before the first output byte is
    // stored, not as they are reached.
    in[1] = nullptr;
    EXPECT_EQ(s.scaleStrip(region, strip, in.data(), out.data()), kScalerNoRow);
    EXPECT_EQ(std::count(outData.begin(), outData.end(), 0x5A), 40) << "nothing written";
    in[1] = src.data.data() + (region.y + 1) * 20;
    EXPECT_EQ(s.scaleStrip(region, strip, in.data(), out.data()), 0);
    // The same request may be processed again.
    EXPECT_EQ(s.scaleStrip(region, strip, in.data(), out.data()), 0);
    // No method for a 1-bit box or 3-channel 1-bit nearest.
    ImageScaler b;
    // The numpy comparison below skips the same combinations, as there is no result to compare.
    const Raster bits = randomRaster(16, 16, 1, 1, 3);
    EXPECT_EQ(scalerdriver::scale(b, bits, 1, 0.5f, 0.5f).rc, kScalerNoMethod);
    const Raster bits3 = randomRaster(16, 16, 1, 3, 3);
    EXPECT_EQ(scalerdriver::scale(b, bits3, 0, 0.5f, 0.5f).rc, kScalerNoMethod);
}

TEST(ImageScaler, BoxAveragesDisjointBlocksWithRounding) {
    // Scale 1/3: 3 x 3 boxes from origin 0.5, no margins.
    Raster src;
    src.width = src.height = 9;
    src.data.assign(81, 0);
    // Block (0, 0) sums to 13, block (1, 0) to 14, block (2, 2) holds 255s.
    src.data[0] = 13;
    // 13 / 9 is 1.44 and 14 / 9 is 1.56, either side of a half, so the two blocks tell rounding
    // from truncation, which would give 1 for both.
    src.data[3] = 7;
    src.data[4] = 7;
    for (int y = 6; y < 9; ++y)
        for (int x = 6; x < 9; ++x)
            src.data[static_cast<size_t>(y * 9 + x)] = 255;
    ImageScaler s;
    const auto r = scalerdriver::scale(s, src, 1, 1.0f / 3, 1.0f / 3);
    ASSERT_EQ(r.rc, 0);
    EXPECT_EQ(s.boxWidth, 3);
    EXPECT_EQ(s.marginLeft + s.overrunRight + s.marginTop + s.overrunBottom, 0);
    ASSERT_EQ(r.out.width, 3);
    EXPECT_EQ(r.out.data[0], 1); // (13 + 4) / 9
    EXPECT_EQ(r.out.data[1], 2); // (14 + 4) / 9
    EXPECT_EQ(r.out.data[8], 255);
}

// If the taps beyond an edge counted as 0 instead of repeating the edge pixel, the border would
// come out darker than the middle. The weights also have to add up to exactly one at each phase
// met here.
TEST(ImageScaler, ConvolutionRepeatsTheEdges) {
    // A flat image stays flat through every convolution, at every edge.
    for (int32_t kind : {2, 3, 5})
        for (int32_t bits : {8, 16}) {
            SCOPED_TRACE(testing::Message() << kind << " " << bits);
            Raster src;
            src.width = 23;
            src.height = 17;
            src.bits = bits;
            src.channels = 2;
            src.data.resize(static_cast<size_t>(src.rowBytes() * src.height));
            for (size_t k = 0; k < src.data.size(); k += 2) {
                // At 16 bits the pair is one sample, 0x419C in little-endian order. An error of
                // one level changes its low byte, which is the byte the loop below reads.
                src.data[k] = 0x9C;
                src.data[k + 1] = bits == 8 ? 0x9C : 0x41;
            }
            ImageScaler s;
            // The scales are uneven on purpose of the phases: 23 columns become trunc(9.01) = 9
            // and 17 rows trunc(10.87) = 10, so the fraction of the position changes along both
            // axes.
            const auto r = scalerdriver::scale(s, src, kind, 0.37f, 0.61f);
            ASSERT_EQ(r.rc, 0);
            for (size_t k = 0; k < r.out.data.size(); k += 2)
                ASSERT_EQ(r.out.data[k], src.data[0]) << k;
        }
}

TEST(ImageScaler, EqualsNumpyOnEveryKindDepthAndWindow) {
    // Nearest: numpy index sampling; box: block means; convolutions: sums over the same Q14
    // weights with edge rows and columns repeated. The positions come from the set-up rules
    // computed by the oracle itself.
    fptest::TempDir dir;
    std::ostringstream manifest;
    // Nine significant digits bring a float back exactly, so the script computes with the same
    // scales as the scaler.
    manifest.precision(9);
    // The counter names the files of a case and also seeds its raster. The loops make 205 cases: 5
    // kinds, 2 depths, 4 channel counts and 5 scales, and 5 more for 1-bit nearest.
    int cases = 0;
    const std::pair<float, float> scales[] = {
        {0.5f, 0.5f}, {1.0f / 3, 0.5f}, {1.0f / 4.17f, 1.0f / 4.17f}, {2.3f, 1.7f}, {0.1f, 0.1f}};
    for (int32_t kind : {0, 1, 2, 3, 5})
        for (int32_t bits : {1, 8, 16})
            for (int32_t channels : {1, 3, 4, 6})
                for (const auto& sc : scales) {
                    if (bits == 1 && (kind != 0 || channels != 1))
                        continue;
                    Raster src =
                        randomRaster(61, 47, bits, channels, static_cast<uint32_t>(cases * 31 + 7));
                    // The model computes the picture in one piece, so a seam between strips or
                    // column pieces would show up as differing samples.
                    ImageScaler s;
                    // Strips of 4 rows; 8- and 16-bit rows also in three column pieces.
                    const auto r = scalerdriver::scale(s, src, kind, sc.first, sc.second, 0, 0, 4,
                                                       bits == 1 ? 1 : 3);
                    ScalerParams p;
                    // Set up alike only to export its weights and tap count. The script applies
                    // these weights itself, so it checks how they are used and not how they were
                    // computed.
                    ImageScaler again;
                    p.srcWidth = src.width;
                    p.srcHeight = src.height;
                    p.bits = bits;
                    p.channels = channels;
                    p.kind = kind;
                    p.scaleX = sc.first;
                    p.scaleY = sc.second;
                    ASSERT_EQ(again.setup(p), 0);
                    const std::string k = std::to_string(cases);
                    rasteroracle::writeRaw(dir / (k + ".src"), src.data);
                    rasteroracle::writeRaw(dir / (k + ".out"), r.out.data);
                    rasteroracle::writeRaw(dir / (k + ".w"), again.weights);
                    manifest << k << " " << kind << " " << bits << " " << channels << " "
                             << src.width << " " << src.height << " " << sc.first << " "
                             << sc.second << " " << r.rc << " " << again.table.taps << "\n";
                    ++cases;
                }
    fptest::writeFile(dir / "manifest.txt", manifest.str());
    // axis() rebuilds the positions: 61 columns at 0.5 give trunc(31.0) = 31 pixels with a step of
    // 59 / 30. The top 5 fraction bits choose one of 32 phases, so a fraction of 0.5 is phase 16.
    // Nearest expects 0 outside the source, the box adds half its area before dividing, and
    // convolutions round by adding 8192 before the shift by 14. A box that would run past the
    // source must have been refused with 4106.
    const auto r = rasteroracle::runScript(dir, R"(
import sys, numpy as np
d = sys.argv[1]
def fixed(v): return int(v * 2.0**32)   # truncation toward zero
def axis(src, scale, window):
    scale = np.float32(scale)
    dst = int(np.trunc(src * np.float64(scale) + 0.5))
    half = 0.5 / np.float64(scale)
    step = (src - 2 * half) / (dst - 1)
    origin = half + (0.5 if window % 2 == 0 else 0.0) - window // 2
    pos = [fixed(origin) + fixed(step) * k for k in range(dst)]
    return dst, np.array([p >> 32 for p in pos]), np.array([(p & 0xFFFFFFFF) >> 27 for p in pos])
for line in open(d + '/manifest.txt'):
    f = line.split()
    k, kind, bits, ch, w, h = f[0], int(f[1]), int(f[2]), int(f[3]), int(f[4]), int(f[5])
    sx, sy, rc, taps = float(f[6]), float(f[7]), int(f[8]), int(f[9])
    dt = np.uint16 if bits == 16 else np.uint8
    raw = np.fromfile(d + '/' + k + '.src', dtype=dt)
    if kind == 1:
        wx = int(1.0 / np.float64(np.float32(sx)) + 0.999999); wy = int(1.0 / np.float64(np.float32(sy)) + 0.999999)
    else:
        wx = wy = taps
    dw, cols, px = axis(w, sx, wx)
    dh, rows, py = axis(h, sy, wy)
    if bits == 1:
        img = np.unpackbits(raw.reshape(h, -1), axis=1)[:, :w].reshape(h, w, 1)
    else:
        img = raw.reshape(h, w, ch)
    img = img.astype(np.int64)
    if kind == 0:
        ok_r = (rows >= 0) & (rows < h); ok_c = (cols >= 0) & (cols < w)
        exp = img[np.clip(rows, 0, h - 1)][:, np.clip(cols, 0, w - 1)]
        exp = exp * (ok_r[:, None, None] & ok_c[None, :, None])
    elif kind == 1:
        overrun = rows[-1] - 1 + wy >= h or cols[-1] - 1 + wx >= w or rows[0] < 0 or cols[0] < 0
        if overrun:
            print(k, 'box-overrun', 0 if rc == 4106 else 1); continue
        exp = np.zeros((dh, dw, ch), dtype=np.int64)
        n = wx * wy
        for y in range(dh):
            for x in range(dw):
                s = img[rows[y]:rows[y] + wy, cols[y*0 + x]:cols[x] + wx].sum(axis=(0, 1))
                exp[y, x] = (s + n // 2) // n
    else:
        wt = np.fromfile(d + '/' + k + '.w', dtype=np.int16).astype(np.int64).reshape(32, 32, taps, taps, ch)
        acc = np.zeros((dh, dw, ch), dtype=np.int64)
        for j in range(taps):
            rr = np.clip(rows + j, 0, h - 1)
            for i in range(taps):
                cc = np.clip(cols + i, 0, w - 1)
                acc += wt[py][:, px][:, :, j, i, :] * img[rr][:, cc]
        exp = np.clip((acc + 8192) >> 14, 0, 65535 if bits == 16 else 255)
    if rc != 0:
        print(k, 'rc', rc); continue
    if bits == 1:
        got = np.unpackbits(np.fromfile(d + '/' + k + '.out', dtype=np.uint8).reshape(dh, -1), axis=1)[:, :dw].reshape(dh, dw, 1)
    else:
        got = np.fromfile(d + '/' + k + '.out', dtype=dt).reshape(dh, dw, ch)
    print(k, 'diff', int(np.sum(got.astype(np.int64) != exp)))
)",
                                           {dir.path().string()});
    ASSERT_EQ(r.exitCode, 0) << r.out;
    std::istringstream lines(r.out);
    std::string k, what;
    long value;
    int seen = 0, overruns = 0;
    // A line holds the case, a word and a number, where 0 means agreement. For "diff" the number
    // counts wrong samples; for "rc" it is a nonzero code, so an unexpected refusal fails here as
    // well.
    while (lines >> k >> what >> value) {
        ++seen;
        SCOPED_TRACE(k + " " + what);
        if (what == "box-overrun")
            ++overruns;
        EXPECT_EQ(value, 0);
    }
    // Reading stops at the first line that doesn't parse, so the count makes sure that no case
    // went missing.
    EXPECT_EQ(seen, cases);
    EXPECT_LT(overruns, 4) << "most box cases must run";
}
