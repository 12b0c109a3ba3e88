// Growing and shrinking one-bit masks, judged pixel by pixel against scipy's exact Euclidean
// distance transform and against the rules on small hand-made masks.
#include "geometry/lc_bitmap.h"

#include "geometry/oracles.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A mask of painted pixels, one byte (0 or 1) per pixel, row 0 at the top.
struct Mask {
    int32_t w = 0, h = 0;
    std::vector<uint8_t> px;
    Mask(int32_t width, int32_t height) : w(width), h(height), px(size_t(width) * height, 0) {}
    // Pixels are stored row after row, so in a mask 10 wide, (3, 2) is element 23. Both overloads
    // expect x and y inside the mask.
    uint8_t& at(int32_t x, int32_t y) { return px[size_t(y) * w + x]; }
    uint8_t at(int32_t x, int32_t y) const { return px[size_t(y) * w + x]; }
};

// The input side of a dilation: rows already packed to bits, plus a cursor. rowBytes must be set
// before the first read because readRows divides by it.
struct Source {
    std::vector<uint8_t> packed;
    int32_t rowBytes = 0;
    int32_t rowsRead = 0;
    int32_t calls = 0;
};

// Reader callback. Here count is a number of rows, and each successful call copies the next rows
// and moves the cursor, so the mask can be consumed only once, from top to bottom.
bool readRows(int32_t count, uint8_t* buffer, void* data) {
    auto* s = static_cast<Source*>(data);
    ++s->calls;
    // With nothing packed the total is 0, so even a request for one row fails. The refusal test
    // uses this as its reader that cannot deliver.
    const size_t total = s->packed.size() / size_t(s->rowBytes);
    if (count <= 0 || size_t(s->rowsRead) + size_t(count) > total)
        return false; // asked for rows beyond the mask, or asked twice
    std::memcpy(buffer, s->packed.data() + size_t(s->rowsRead) * s->rowBytes,
                size_t(count) * s->rowBytes);
    s->rowsRead += count;
    return true;
}

// The output side: collects the bytes the dilation writes and counts the calls, which run()
// reports as the number of bands.
struct Sink {
    std::vector<uint8_t> bytes;
    int32_t calls = 0;
    int32_t failAfter = -1; // fail the call with this index
};

// Writer callback. Unlike in readRows, count is a number of bytes, not rows; run() later checks
// that the total equals row bytes times height.
bool writeRows(int32_t count, const uint8_t* buffer, void* data) {
    auto* s = static_cast<Sink*>(data);
    // The post-increment counts the failing call too, so failAfter = 0 ends with calls == 1. The
    // default of -1 matches no index because calls starts at 0.
    if (s->calls++ == s->failAfter)
        return false;
    s->bytes.insert(s->bytes.end(), buffer, buffer + count);
    return true;
}

// What run() hands back. notPainted stays empty if the dilation failed or wrote an unexpected
// number of bytes, so tests assert ok before they index into it.
struct Result {
    bool ok = false;
    int32_t w = 0, h = 0;
    int32_t rowsRead = 0;
    int32_t bands = 0;
    std::vector<uint8_t> notPainted; // one byte per result pixel: 1 not painted
};

// Runs a dilation with a pool of `poolBytes` (0: the size the image object would give).
Result run(const Mask& m, int32_t radius, bool bandOnly, bool inverted, int64_t poolBytes = 0) {
    Source src;
    // Rows are padded to whole bytes: a width of 37 takes 5 bytes and leaves 3 spare bits. Those
    // stay 0, which would read as painted when inverted is false, so a dilation that used them as
    // pixels could give a different result.
    src.rowBytes = (m.w + 7) / 8;
    src.packed.assign(size_t(src.rowBytes) * m.h, 0);
    // Packs the leftmost pixel into the highest bit: x = 10 goes to byte 1 with mask 0x80 >> 2 =
    // 0x20. A bit is set for unpainted pixels normally and for painted ones when inverted, so both
    // settings describe the same picture.
    for (int32_t y = 0; y < m.h; ++y)
        for (int32_t x = 0; x < m.w; ++x)
            if (bool(m.at(x, y)) == inverted) // inverted: set bits are painted
                src.packed[size_t(y) * src.rowBytes + x / 8] |= uint8_t(0x80 >> (x & 7));
    if (poolBytes == 0)
        poolBytes = std::max<int64_t>(8 << 20, LC_Bitmap::workMemoryNeeded(m.w, m.h));
    std::vector<uint8_t> block(static_cast<size_t>(poolBytes));
    MemPool pool;
    pool.buffer = block.data();
    pool.capacity = int32_t(poolBytes);
    Sink sink;
    Result r;
    // Starts true so that the check below proves dilate() cleared it, which is expected whether
    // the dilation succeeds or is refused.
    bool flag = true;
    {
        // The bitmap keeps working on the pool, source and sink passed in here, so these are
        // declared outside the block and outlive it.
        LC_Bitmap bm(&pool, m.w, m.h, inverted, readRows, &src);
        r.ok =
            bm.dilate(radius, bandOnly ? LC_Bitmap::Painted::BandOnly : LC_Bitmap::Painted::Whole,
                      writeRows, &sink, r.w, r.h, flag);
    }
    EXPECT_FALSE(flag);
    r.rowsRead = src.rowsRead;
    r.bands = sink.calls;
    if (!r.ok)
        return r;
    const size_t ob = size_t(r.w + 7) / 8;
    EXPECT_EQ(sink.bytes.size(), ob * size_t(r.h));
    // EXPECT_EQ does not stop the function, so this return keeps the unpacking below from reading
    // past the end of a short output.
    if (sink.bytes.size() != ob * size_t(r.h))
        return r;
    r.notPainted.resize(size_t(r.w) * r.h);
    for (int32_t y = 0; y < r.h; ++y) {
        // Unpacks with the same bit order as the input. In the result a set bit means not painted,
        // whichever polarity the input had.
        for (int32_t x = 0; x < r.w; ++x)
            r.notPainted[size_t(y) * r.w + x] = (sink.bytes[y * ob + x / 8] >> (7 - x % 8)) & 1;
        for (int32_t x = r.w; x < int32_t(ob * 8); ++x) // padding bits stay clear
            EXPECT_EQ((sink.bytes[y * ob + x / 8] >> (7 - x % 8)) & 1, 0) << "row " << y;
    }
    return r;
}

// Pool bytes that give bands of `rows` result rows for a w x h mask grown by R.
int64_t poolFor(int32_t w, int32_t R, int64_t rows) {
    // W is the result width, with R + 1 pixels of margin on each side, and b the bytes of a packed
    // input row.
    const int64_t W = w + 2 * R + 2, b = (w + 7) / 8;
    // For w = 40 and R = 5, W is 52 and b is 5, so the fixed part is 12 * 57 * 2 + 131096 = 132464
    // bytes and each band row adds 7 + 114 = 121.
    const int64_t fixed = (2 * R + 2) * (W + b) * 2 + 131096;
    return fixed + rows * ((W + 7) / 8 + 2 * (W + b));
}

// Exact rounded distance of the offset (dx, dy), halves up, computed in doubles.
int roundedDistance(int dx, int dy) {
    // Offset (2, 2) has length 2.83 and rounds to 3, while (2, 3) has length 3.61 and rounds to 4,
    // so growing by 3 paints the first and not the second.
    return int(std::floor(std::sqrt(double(dx * dx + dy * dy)) + 0.5));
}

// Paints pixels with r1 < distance <= r0 from the centre. No distance is as low as the default r1
// of -1, so leaving it out gives a full disc; a positive r1 cuts a hole and gives a ring.
Mask disc(int32_t w, int32_t h, double cx, double cy, double r0, double r1 = -1) {
    Mask m(w, h);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const double d = std::hypot(x - cx, y - cy);
            m.at(x, y) = d <= r0 && d > r1;
        }
    return m;
}

// x1 and y1 are exclusive, so rect(3, 3, 0, 0, 3, 3) paints all nine pixels. The corners must lie
// within w x h.
Mask rect(int32_t w, int32_t h, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    Mask m(w, h);
    for (int32_t y = y0; y < y1; ++y)
        for (int32_t x = x0; x < x1; ++x)
            m.at(x, y) = 1;
    return m;
}

// A fixed seed repeats the mask from run to run, but the standard leaves the distribution's
// algorithm open, so another standard library may give other pixels. Tests should not depend on
// particular ones.
Mask randomMask(int32_t w, int32_t h, double density, uint32_t seed) {
    std::mt19937 rng(seed);
    std::bernoulli_distribution on(density);
    Mask m(w, h);
    for (uint8_t& p : m.px)
        p = on(rng);
    return m;
}

// The scipy judgement of one case.
struct Expected {
    std::vector<uint8_t> notPainted;
    std::vector<uint8_t> nearEdge; // exact distance within 0.5 of R + 0.5
};

// Borrows the mask by pointer, so the mask must stay alive and unmoved until scipyExpected() has
// written it out.
struct OracleCase {
    const Mask* mask;
    int32_t radius;
    bool bandOnly;
};

// One Python run for a table of cases: distance_transform_edt of the result-sized mask (input
// centred in R + 1 pixels of unpainted margin), rounded halves up.
std::vector<Expected> scipyExpected(const std::vector<OracleCase>& cases) {
    fptest::TempDir dir;
    std::ostringstream list;
    for (size_t i = 0; i < cases.size(); ++i) {
        const Mask& m = *cases[i].mask;
        fptest::writeFile(dir / ("in" + std::to_string(i) + ".bin"),
                          std::string(m.px.begin(), m.px.end()));
        list << "(" << m.w << "," << m.h << "," << cases[i].radius << ","
             << (cases[i].bandOnly ? "True" : "False") << "),";
    }
    // Distances run to the nearest painted pixel when growing and to the nearest unpainted one
    // when shrinking. If there is no such pixel, 1e9 stands in, so everything counts as far away.
    // Growing paints what is within R, less the source for a band; shrinking keeps painted pixels
    // farther than R, or for a band exactly those within R.
    const std::string program = R"(
import numpy as np
from scipy.ndimage import distance_transform_edt
folder = ")" + dir.path().string() +
                                R"("
for i, (w, h, radius, band) in enumerate([)" +
                                list.str() + R"(]):
    R = abs(radius)
    grow = radius > 0
    m = R + 1
    painted = np.fromfile(f"{folder}/in{i}.bin", dtype=np.uint8).reshape(h, w).astype(bool)
    P = np.zeros((h + 2 * m, w + 2 * m), bool)
    P[m:m + h, m:m + w] = painted
    src = P if grow else ~P
    if src.any():
        dist = distance_transform_edt(~src)
    else:
        dist = np.full(P.shape, 1e9)
    near = np.floor(dist + 0.5) <= R
    if grow:
        notp = ~near | (band & src)
    else:
        notp = src | (~near if band else near)
    edge = (dist >= R) & (dist <= R + 1)
    notp.astype(np.uint8).tofile(f"{folder}/out{i}.bin")
    edge.astype(np.uint8).tofile(f"{folder}/edge{i}.bin")
print("done")
)";
    std::vector<Expected> out(cases.size());
    // A failed script gives an empty vector, which callers catch by asserting that there is one
    // result per case.
    if (geo_oracle::runPython(program).find("done") == std::string::npos)
        return {};
    for (size_t i = 0; i < cases.size(); ++i) {
        const std::string a = fptest::readFile(dir / ("out" + std::to_string(i) + ".bin"));
        const std::string e = fptest::readFile(dir / ("edge" + std::to_string(i) + ".bin"));
        out[i].notPainted.assign(a.begin(), a.end());
        out[i].nearEdge.assign(e.begin(), e.end());
    }
    return out;
}

// Pixels that differ, optionally not counting those within 0.5 of the rounding edge.
int64_t mismatches(const Result& r, const Expected& e, bool skipEdge) {
    // A size difference returns -1 rather than a count, so a comparison with 0 fails instead of
    // reading past either vector.
    if (r.notPainted.size() != e.notPainted.size())
        return -1;
    int64_t n = 0;
    for (size_t i = 0; i < r.notPainted.size(); ++i)
        if (r.notPainted[i] != e.notPainted[i] && !(skipEdge && e.nearEdge[i]))
            ++n;
    return n;
}

// Tries the import in a separate process, so a machine without scipy skips the oracle tests
// instead of failing them.
bool haveScipy() {
    return fptest::runProgram({fptest::python3(), "-c", "import scipy.ndimage"}).exitCode == 0;
}

} // namespace

TEST(LC_Bitmap, GrowingOnePixelPaintsADisc) {
    Mask m(1, 1);
    m.at(0, 0) = 1;
    const Result r = run(m, 3, false, false);
    ASSERT_TRUE(r.ok);
    // The single pixel gets R + 1 = 4 pixels of margin on each side, so the result is 9 wide and
    // the pixel sits at (4, 4).
    ASSERT_EQ(r.w, 9);
    ASSERT_EQ(r.h, 9);
    for (int32_t y = 0; y < r.h; ++y)
        for (int32_t x = 0; x < r.w; ++x) {
            SCOPED_TRACE(testing::Message() << x << "," << y);
            const bool painted = roundedDistance(x - 4, y - 4) <= 3;
            EXPECT_EQ(r.notPainted[size_t(y) * r.w + x], painted ? 0 : 1);
        }
}

TEST(LC_Bitmap, ShrinkingASmallSquareLeavesItsCentre) {
    const Mask m = rect(3, 3, 0, 0, 3, 3);
    const Result r = run(m, -1, false, false);
    ASSERT_TRUE(r.ok);
    // 3 + 2 * 2 = 7, with the square at 2..4. The margin counts as unpainted: pixel (2, 3) is 1
    // away from it and goes, while (3, 3) is 2 away and stays.
    ASSERT_EQ(r.w, 7);
    for (int32_t y = 0; y < r.h; ++y)
        for (int32_t x = 0; x < r.w; ++x)
            EXPECT_EQ(r.notPainted[size_t(y) * r.w + x], x == 3 && y == 3 ? 0 : 1) << x << "," << y;
}

TEST(LC_Bitmap, BandOnlyKeepsTheRingBetweenTheEdges) {
    const Mask m = rect(6, 6, 0, 0, 6, 6);
    const Result grown = run(m, 2, false, false);
    const Result ring = run(m, 2, true, false);
    ASSERT_TRUE(grown.ok && ring.ok);
    for (int32_t y = 0; y < ring.h; ++y)
        for (int32_t x = 0; x < ring.w; ++x) {
            const size_t i = size_t(y) * ring.w + x;
            // The margin is 2 + 1 = 3, so the 6 x 6 square covers 3..8 in the result. The ring
            // must be the grown shape with exactly these pixels removed.
            const bool inside = x >= 3 && x < 9 && y >= 3 && y < 9; // the square itself
            EXPECT_EQ(ring.notPainted[i], inside || grown.notPainted[i]) << x << "," << y;
        }
    // Shrinking with bandOnly keeps what the plain shrink takes away.
    const Mask big = rect(10, 8, 0, 0, 10, 8);
    const Result shrunk = run(big, -2, false, false);
    const Result zone = run(big, -2, true, false);
    ASSERT_TRUE(shrunk.ok && zone.ok);
    for (int32_t y = 0; y < zone.h; ++y)
        for (int32_t x = 0; x < zone.w; ++x) {
            const size_t i = size_t(y) * zone.w + x;
            const bool inside = x >= 3 && x < 13 && y >= 3 && y < 11;
            // Inside the original rectangle the two results are complements: a pixel is painted in
            // the zone exactly when the plain shrink dropped it. Outside, neither paints anything.
            EXPECT_EQ(zone.notPainted[i], !inside || !shrunk.notPainted[i]) << x << "," << y;
        }
}

TEST(LC_Bitmap, ResultIsCentredWithMargin) {
    const Mask m = rect(100, 50, 0, 0, 100, 50);
    const Result r = run(m, -4, false, false); // shrink: the result shows where the input sits
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.w, 110);
    EXPECT_EQ(r.h, 60);
    // Painted after shrinking by 4: input pixels 4..95 x 4..45, shifted by the margin of 5.
    for (int32_t y = 0; y < r.h; ++y)
        for (int32_t x = 0; x < r.w; ++x) {
            // Input pixel 3 is 4 away from the unpainted margin and goes; pixel 4 is 5 away and
            // stays, landing at 4 + 5 = 9.
            const bool painted = x >= 9 && x < 101 && y >= 9 && y < 51;
            ASSERT_EQ(r.notPainted[size_t(y) * r.w + x], painted ? 0 : 1) << x << "," << y;
        }
    EXPECT_EQ(r.rowsRead, 50);
}

TEST(LC_Bitmap, OutputPolarityDoesNotFollowTheInput) {
    const Mask m = randomMask(37, 23, 0.3, 7);
    for (int32_t radius : {3, -2}) {
        for (bool band : {false, true}) {
            SCOPED_TRACE(testing::Message() << radius << (band ? " band" : ""));
            // Both runs describe the same picture with opposite input bits, so equal results show
            // that the output keeps one polarity. The width of 37 also leaves padding bits that
            // mean painted in one run and unpainted in the other.
            const Result a = run(m, radius, band, false);
            const Result b = run(m, radius, band, true);
            ASSERT_TRUE(a.ok && b.ok);
            EXPECT_EQ(a.notPainted, b.notPainted);
        }
    }
}

TEST(LC_Bitmap, RefusesWhatItCannotDo) {
    const Mask m = rect(40, 40, 5, 5, 30, 30);
    // Room for the table and margins but not for two band rows: nothing is read.
    Result small = run(m, 5, false, false, poolFor(40, 5, 1) + 7);
    EXPECT_FALSE(small.ok);
    EXPECT_EQ(small.rowsRead, 0);
    // Zero and both signs of 255 are refused; 254, used further down, is the largest radius
    // accepted.
    EXPECT_FALSE(run(m, 0, false, false).ok);
    EXPECT_FALSE(run(m, 255, false, false).ok);
    EXPECT_FALSE(run(m, -255, false, false).ok);

    // A reader that cannot deliver and a writer that fails both end the dilation.
    MemPool pool;
    std::vector<uint8_t> block(1 << 20);
    pool.buffer = block.data();
    pool.capacity = int32_t(block.size());
    Source empty;
    empty.rowBytes = 5;
    Sink sink;
    int32_t w = 0, h = 0;
    bool flag = true;
    LC_Bitmap bm(&pool, 40, 40, false, readRows, &empty);
    EXPECT_FALSE(bm.dilate(5, LC_Bitmap::Painted::Whole, writeRows, &sink, w, h, flag));
    // The result size is filled in even though the dilation failed: 40 + 2 * 6 = 52.
    EXPECT_EQ(w, 52);
    EXPECT_EQ(h, 52);

    Source src;
    src.rowBytes = 5;
    src.packed.assign(5 * 40, 0xFF);
    // Gives the whole block back for the second bitmap. The first one was built on the same pool,
    // so it must not dilate again after this.
    pool.used = 0;
    Sink failing;
    failing.failAfter = 0;
    LC_Bitmap bm2(&pool, 40, 40, false, readRows, &src);
    EXPECT_FALSE(bm2.dilate(5, LC_Bitmap::Painted::Whole, writeRows, &failing, w, h, flag));
    // One call shows that the writer is not tried again after it fails. All 40 rows were read
    // before it, as this pool has room for the whole result in one band.
    EXPECT_EQ(failing.calls, 1);
    EXPECT_EQ(src.rowsRead, 40);
}

TEST(LC_Bitmap, BandsDoNotChangeTheResult) {
    // A tall mask through pools of several sizes: from two rows per band to one band.
    const Mask m = randomMask(29, 300, 0.02, 11);
    const Result whole = run(m, 9, false, false);
    ASSERT_TRUE(whole.ok);
    EXPECT_EQ(whole.bands, 1);
    // The result has 300 + 20 = 320 rows, so these sizes give 160, 80, 32, 9 and 4 bands. With 38
    // and 100 the last band is only partly filled, with 16 and 20 rows.
    for (int64_t rows : {2, 4, 10, 38, 100}) {
        SCOPED_TRACE(rows);
        const Result r = run(m, 9, false, false, poolFor(29, 9, rows) + 7);
        ASSERT_TRUE(r.ok);
        EXPECT_EQ(r.bands, (whole.h + rows - 1) / rows);
        EXPECT_EQ(r.rowsRead, 300); // every input row once
        EXPECT_EQ(r.notPainted, whole.notPainted);
    }
}

TEST(LC_Bitmap, AgreesWithScipyOnShapes) {
    if (!haveScipy())
        GTEST_SKIP() << "scipy missing";
    const Mask d = disc(41, 37, 20, 18, 11.3);
    const Mask sq = rect(50, 30, 12, 6, 33, 25);
    const Mask ring = disc(61, 61, 30, 30, 20, 14.5);
    struct Case {
        const Mask* mask;
        int32_t radius;
        bool band;
    } cases[] = {
        {&d, 5, false},    {&d, -3, false},   {&d, 4, true},      {&d, -6, true},
        {&sq, 7, false},   {&sq, -4, false},  {&sq, 2, true},     {&sq, -3, true},
        {&ring, 3, false}, {&ring, 6, false}, {&ring, -2, false}, {&ring, 5, true},
        {&ring, -2, true}, {&d, 1, false},    {&sq, 30, false},   {&ring, -1, false},
    };
    std::vector<OracleCase> oc;
    for (const Case& c : cases)
        oc.push_back({c.mask, c.radius, c.band});
    const std::vector<Expected> want = scipyExpected(oc);
    ASSERT_EQ(want.size(), oc.size());
    for (size_t i = 0; i < oc.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "case " << i << " radius " << cases[i].radius);
        // Odd cases use the inverted input, so both polarities meet the oracle. The arrays cases,
        // oc and want share one order, and i must name the same case in each.
        const Result r = run(*cases[i].mask, cases[i].radius, cases[i].band, i % 2 == 1);
        ASSERT_TRUE(r.ok);
        EXPECT_EQ(mismatches(r, want[i], false), 0);
    }
}

TEST(LC_Bitmap, AgreesWithScipyOnRandomMasks) {
    if (!haveScipy())
        GTEST_SKIP() << "scipy missing";
    // All masks are added before any pointer is taken, because a later push_back could move them
    // and leave the oracle cases dangling.
    std::vector<Mask> masks;
    masks.push_back(randomMask(83, 71, 0.02, 1));
    masks.push_back(randomMask(64, 64, 0.3, 2));
    masks.push_back(randomMask(90, 45, 0.6, 3));
    masks.push_back(randomMask(17, 200, 0.05, 4)); // taller than the bands below
    struct Case {
        int mask;
        int32_t radius;
        bool band;
        int64_t bandRows; // 0: the usual pool
    } cases[] = {
        {0, 1, false, 0},  {0, 5, false, 0},  {0, 13, false, 0}, {0, 9, true, 0},
        {1, 2, false, 0},  {1, -2, false, 0}, {1, 7, true, 0},   {1, -4, true, 0},
        {2, -1, false, 0}, {2, -3, false, 0}, {2, 3, false, 0},  {2, -5, true, 0},
        {3, 6, false, 0},  {3, 6, false, 2},  {3, -2, false, 6}, {3, 11, true, 30},
    };
    std::vector<OracleCase> oc;
    for (const Case& c : cases)
        oc.push_back({&masks[size_t(c.mask)], c.radius, c.band});
    const std::vector<Expected> want = scipyExpected(oc);
    ASSERT_EQ(want.size(), oc.size());
    for (size_t i = 0; i < oc.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "case " << i << " radius " << cases[i].radius);
        const Mask& m = masks[size_t(cases[i].mask)];
        // poolFor() needs the size of the radius without its sign, since shrinking uses the same
        // margins as growing.
        const int32_t R = std::abs(cases[i].radius);
        const int64_t pool = cases[i].bandRows ? poolFor(m.w, R, cases[i].bandRows) : 0;
        const Result r = run(m, cases[i].radius, cases[i].band, i % 3 == 0, pool);
        ASSERT_TRUE(r.ok);
        // Guards the purpose of the small pools: if everything fitted into one band, these cases
        // would no longer test the seams between bands.
        if (pool) {
            EXPECT_GT(r.bands, 1);
        }
        // Pixels whose exact distance lies from R to R + 1 are not counted here. For radius 5 a
        // disagreement at distance 5.4 is ignored, but one at 4.9 still fails.
        EXPECT_EQ(mismatches(r, want[i], true), 0);
    }
}

TEST(LC_Bitmap, LargestRadiusAndFarSeeds) {
    if (!haveScipy())
        GTEST_SKIP() << "scipy missing";
    // Seeds 300 pixels apart: farther than any offset a byte holds, grown by the largest radius.
    Mask seeds(611, 5);
    seeds.at(0, 2) = seeds.at(300, 0) = seeds.at(600, 4) = seeds.at(610, 2) = 1;
    const Mask block = rect(40, 620, 10, 5, 30, 615); // shrunk by 254: nothing stays
    // The 560 x 520 block is just large enough to survive: only pixels at least 255 from the
    // unpainted area stay, which leaves 52 x 12 in the middle.
    const Mask wide = rect(600, 560, 20, 20, 580, 540);
    std::vector<OracleCase> oc = {
        {&seeds, 254, false}, {&seeds, 254, true}, {&block, -254, false}, {&wide, -254, false}};
    const std::vector<Expected> want = scipyExpected(oc);
    ASSERT_EQ(want.size(), oc.size());
    for (size_t i = 0; i < oc.size(); ++i) {
        SCOPED_TRACE(i);
        const Result r = run(*oc[i].mask, oc[i].radius, oc[i].bandOnly, false);
        ASSERT_TRUE(r.ok);
        EXPECT_EQ(mismatches(r, want[i], false), 0);
    }
}

TEST(LC_Bitmap, ThePoolTheImageObjectGivesIsEnough) {
    // max(8 MB, workMemoryNeeded) holds at least two band rows at the largest radius, also for
    // wide and very short masks.
    struct Case {
        int32_t w, h;
    } cases[] = {{1, 1}, {3000, 1}, {3000, 2}, {7, 300}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
        Mask m(c.w, c.h);
        // The only painted pixel is the last one of the last row, so a reader that stopped early
        // would lose it.
        m.at(c.w - 1, c.h - 1) = 1;
        const Result r = run(m, 254, false, false);
        ASSERT_TRUE(r.ok);
        EXPECT_EQ(r.rowsRead, c.h);
        // The margin is 254 + 1 = 255, so this is the seed itself in result coordinates. The
        // corner checked next is 255 away from it on both axes, about 361 in a straight line.
        EXPECT_EQ(r.notPainted[size_t(255 + c.h - 1) * r.w + 255 + c.w - 1], 0);
        EXPECT_EQ(r.notPainted[size_t(r.h - 1) * r.w + r.w - 1], 1); // farther than 254
    }
}
