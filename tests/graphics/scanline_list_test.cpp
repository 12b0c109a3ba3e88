/*
 * Checks the run lists that store covered columns row by row: building, copying, growing,
 * converting, combining and dumping them. Rows go in through setLineRuns or lineFromBits and come
 * back through rowValues or rowPixels, so most checks do not depend on the storage layout. Stored
 * values count from 1 at the list's xmin, and the second value of a pair is the first column no
 * longer covered. The combining test hands its masks to a numpy script, which works out the same
 * operations independently.
 */
#include "graphics/scanline_list.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <sstream>
#include <vector>

#include "support/test_support.h"

namespace {

// Stops at either end mark and leaves it out, so a row without runs gives an empty vector.
std::vector<int32_t> rowValues(const ScanlineList* sc, int32_t y) {
    std::vector<int32_t> v;
    for (const int32_t* p = scanRow(sc, y); *p != SC_ROW_END && *p != SC_DATA_END; ++p)
        v.push_back(*p);
    return v;
}

// Covered columns of row y as booleans over [x0, x0 + w).
std::vector<uint8_t> rowPixels(const ScanlineList* sc, int32_t y, int32_t x0, int32_t w) {
    std::vector<uint8_t> px(size_t(w), 0);
    // With xmin 0 the pair 5, 9 covers columns 4 to 7. Columns outside the asked range are
    // dropped. Rows beyond the list's own range are asked for as well, so scanRow has to answer
    // those with an end mark.
    const std::vector<int32_t> v = rowValues(sc, y);
    for (size_t i = 0; i + 1 < v.size(); i += 2)
        for (int32_t c = v[i] + sc->xmin - 1; c < v[i + 1] + sc->xmin - 1; ++c)
            if (c >= x0 && c < x0 + w)
                px[size_t(c - x0)] = 1;
    return px;
}

// Owns one list and frees it at the end of the scope, including when an ASSERT leaves the test
// early. It must not be copied, since both copies would free the same list.
struct ListHolder {
    ScanlineList* p = nullptr;
    ~ListHolder() { freeSC(p); }
};

// A packed list over the window with random runs on every row.
ScanlineList* randomList(std::mt19937& rng, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    // The caller takes over the returned list; the tests put it in a ListHolder straight away.
    ScanlineList* sc = nullptr;
    createSC(&sc, x0, y0, x1, y1, 4, ScanRows::Packed);
    for (int32_t y = y0; y <= y1; ++y) {
        std::vector<int32_t> xs;
        int32_t x = x0 + int32_t(rng() % 4);
        while (x < x1) {
            const int32_t len = 1 + int32_t(rng() % 6);
            // The end is exclusive and may reach x1 + 1, so a run can cover the last column x1
            // itself.
            const int32_t e = std::min(x1 + 1, x + len);
            xs.push_back(x);
            xs.push_back(e);
            // Leaves at least one free column between runs, so setLineRuns has nothing to join and
            // the pairs stay as generated.
            x = e + 1 + int32_t(rng() % 5);
        }
        EXPECT_EQ(setLineRuns(sc, y, int32_t(xs.size()), xs.data(), 1), 0);
    }
    return sc;
}

} // namespace

TEST(ScanlineList, NewPackedListHoldsOnlySeparators) {
    ListHolder h;
    createSC(&h.p, 0, 0, 9, 2, 4, ScanRows::Packed);
    ASSERT_NE(h.p, nullptr);
    EXPECT_EQ(h.p->isc[0], SC_ROW_END);
    EXPECT_EQ(h.p->isc[1], SC_ROW_END);
    EXPECT_EQ(h.p->isc[2], SC_ROW_END);
    EXPECT_EQ(h.p->isc[3], SC_DATA_END);
    // The index has one entry more than there are rows; the extra one, 3 here, points at the
    // closing data mark.
    for (int32_t i = 0; i <= 3; ++i)
        EXPECT_EQ(h.p->isczei[i], i);
    EXPECT_EQ(h.p->sclnanz, 3);
    EXPECT_TRUE(isEmptySC(h.p));
}

TEST(ScanlineList, SetLineRunsJoinsTouchingPairsAndRejectsOutsideRows) {
    ListHolder h;
    // With xmin 1 the stored values equal the columns passed in, which is why the expected vectors
    // below repeat the input.
    createSC(&h.p, 1, 0, 20, 3, 2, ScanRows::Packed);
    const int32_t xs[] = {5, 9, 9, 12};
    // The first run ends at 9 where the second begins, so the two become the single run 5 to 12.
    EXPECT_EQ(setLineRuns(h.p, 0, 4, xs, 1), 0);
    EXPECT_EQ(rowValues(h.p, 0), (std::vector<int32_t>{5, 12}));
    const int32_t many[] = {1, 2, 4, 6, 8, 10, 12, 14, 16, 18};
    EXPECT_EQ(setLineRuns(h.p, 1, 10, many, 3), 0); // grows, repeats into rows 2 and 3
    for (int32_t y = 1; y <= 3; ++y)
        EXPECT_EQ(rowValues(h.p, y), (std::vector<int32_t>{1, 2, 4, 6, 8, 10, 12, 14, 16, 18}));
    // Growing the storage and repeating the row must also move the index entry after the last row,
    // which has to lead to the data mark again.
    EXPECT_EQ(h.p->isc[h.p->isczei[4]], SC_DATA_END);
    EXPECT_EQ(setLineRuns(h.p, -1, 4, xs, 1), SC_ROW_BELOW);
    EXPECT_EQ(setLineRuns(h.p, 4, 4, xs, 1), SC_ROW_ABOVE);
    EXPECT_FALSE(isEmptySC(h.p));
}

TEST(ScanlineList, BitRowsRoundTrip) {
    ListHolder h;
    createSC(&h.p, 0, 0, 99, 0, 2, ScanRows::Packed);
    // The highest bit is the leftmost pixel, so 0x0F covers columns 4 to 7 and is stored as 5, 9.
    // The run reaches the end of the row and still has to be closed.
    const uint8_t byte = 0x0F;
    EXPECT_EQ(lineFromBits(h.p, 0, 8, &byte, CoveredBits::SetBits), 0);
    EXPECT_EQ(rowValues(h.p, 0), (std::vector<int32_t>{5, 9}));

    std::mt19937 rng(7);
    // Widths past several 64-pixel words, ending anywhere in the last one.
    for (int trial = 0; trial < 100; ++trial) {
        SCOPED_TRACE(trial);
        const int32_t width = 1 + int32_t(rng() % 300);
        const bool inverted = trial % 2;
        const CoveredBits covered = inverted ? CoveredBits::ClearBits : CoveredBits::SetBits;
        std::vector<uint8_t> bits(size_t((width + 7) / 8));
        for (auto& b : bits) {
            const uint32_t r = rng() % 4;
            // Whole bytes of 0x00 and 0xFF make long runs and gaps that cross word borders, which
            // purely random bytes would rarely give.
            b = r == 0 ? 0x00 : r == 1 ? 0xFF : uint8_t(rng());
        }
        const int32_t xmin = int32_t(rng() % 3);
        ListHolder l;
        // xmax is xmin + width, leaving room for the exclusive end of a run that touches the last
        // pixel.
        createSC(&l.p, xmin, 5, xmin + width, 5, 2, ScanRows::Packed);
        ASSERT_EQ(lineFromBits(l.p, 5, width, bits.data(), covered), 0);
        std::vector<uint8_t> back(bits.size());
        lineToBits(l.p, 5, width, back.data(), covered);
        // Compares only the first width pixels, since the random padding bits in the last byte lie
        // outside the row.
        for (int32_t x = 0; x < width; ++x) {
            const bool want = (bits[size_t(x >> 3)] >> (7 - (x & 7))) & 1;
            const bool got = (back[size_t(x >> 3)] >> (7 - (x & 7))) & 1;
            EXPECT_EQ(got, want) << "x " << x;
        }
    }
}

TEST(ScanlineList, CopyGrowAndConvert) {
    std::mt19937 rng(3);
    ListHolder a;
    a.p = randomList(rng, 2, 0, 60, 9);
    ListHolder c;
    copySC(a.p, &c.p);
    ASSERT_NE(c.p, nullptr);
    for (int32_t y = 0; y <= 9; ++y)
        EXPECT_EQ(rowValues(c.p, y), rowValues(a.p, y));
    // Tripling the capacity may move the storage but must not change a row, so the copy is
    // compared with the untouched list a once more.
    growSC(c.p, c.p->dickte * 3);
    for (int32_t y = 0; y <= 9; ++y)
        EXPECT_EQ(rowValues(c.p, y), rowValues(a.p, y));

    // A fixed layout moves its rows to the new stride.
    ListHolder f;
    createSC(&f.p, 0, 0, 40, 2, 4, ScanRows::FixedStride);
    const int32_t xs[] = {3, 5};
    for (int32_t y = 0; y <= 2; ++y)
        ASSERT_EQ(setLineRuns(f.p, y, 2, xs, 1), 0);
    const int32_t wide[] = {1, 2, 4, 5, 7, 8, 10, 11};
    ASSERT_EQ(setLineRuns(f.p, 1, 8, wide, 1), 0); // more than the stride: the rows widen
    // Eight values and their end mark need 9 places, more than the 4 the list was created with.
    // Rows 0 and 2 have to survive the move to the wider stride.
    EXPECT_GE(f.p->dickte, 9);
    EXPECT_EQ(rowValues(f.p, 0), (std::vector<int32_t>{4, 6}));
    EXPECT_EQ(rowValues(f.p, 1), (std::vector<int32_t>{2, 3, 5, 6, 8, 9, 11, 12}));
    EXPECT_EQ(rowValues(f.p, 2), (std::vector<int32_t>{4, 6}));
    EXPECT_EQ(rowCapacity(f.p), f.p->dickte);

    // The expected numbers are the old window with its axes exchanged: columns 2 to 60 become ymin
    // 2 and ymax 61, and rows 0 to 9 become xmin 0 and xmax 10, with both upper limits one past
    // the last.
    convertSC(c.p);
    EXPECT_EQ(c.p->vorbreite, 0);
    EXPECT_EQ(c.p->dickte, 10);
    EXPECT_EQ(c.p->breite, 10);
    EXPECT_EQ(c.p->xmin, 0);
    EXPECT_EQ(c.p->xmax, 10);
    EXPECT_EQ(c.p->ymin, 2);
    EXPECT_EQ(c.p->ymax, 61);
    EXPECT_NE(c.p->iuebuf, nullptr);
}

TEST(ScanlineList, CombineEdgeCases) {
    std::mt19937 rng(11);
    ListHolder a, b;
    a.p = randomList(rng, 0, 0, 20, 5);
    b.p = randomList(rng, 50, 10, 70, 15);
    ListHolder out;
    // Starts as true so that the false expected below proves combineSC wrote the flag.
    bool comp = true;
    // The two windows share no row or column, so the AND is empty and comes back as a valid
    // one-row list rather than as null.
    combineSC(a.p, ListSense::Plain, b.p, ListSense::Plain, 0, &out.p, &comp);
    ASSERT_NE(out.p, nullptr);
    EXPECT_FALSE(comp);
    EXPECT_EQ(out.p->sclnanz, 1);
    EXPECT_EQ(out.p->xmin, 0);
    EXPECT_EQ(out.p->xmax, 0);
    EXPECT_TRUE(isEmptySC(out.p));

    ListHolder o2;
    // NOT A OR B covers the endless area outside A, which a list cannot hold, so the result is its
    // opposite, A AND NOT B, with the flag set. B does not meet A here, so the rows are simply
    // those of A.
    combineSC(a.p, ListSense::Complemented, b.p, ListSense::Plain, 4, &o2.p, &comp);
    ASSERT_NE(o2.p, nullptr);
    EXPECT_TRUE(comp); // code 5: A AND NOT B, complemented
    for (int32_t y = 0; y <= 5; ++y)
        EXPECT_EQ(rowValues(o2.p, y), rowValues(a.p, y));

    ListHolder o3;
    testing::internal::CaptureStdout();
    // Unknown or unsupported codes must print a message and leave the output pointer null. One
    // holder can therefore serve all three calls without losing a list.
    combineSC(a.p, ListSense::Plain, b.p, ListSense::Plain, 19, &o3.p, &comp);
    combineSC(a.p, ListSense::Complemented, b.p, ListSense::Plain, 16, &o3.p, &comp);
    combineSCBoth(a.p, b.p, 3, &o3.p);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(o3.p, nullptr);
    EXPECT_NE(printed.find("ERROR in combineSC(): Unknown BoolOp"), std::string::npos);
    EXPECT_NE(printed.find("ERROR in combineSCBoth(), wrong boolop"), std::string::npos);
}

TEST(ScanlineList, CombineMatchesNumpyForEveryCodeAndComplement) {
    // Every code 0..18 with both complement flags: the real masks (stored XOR complemented) and
    // the real result go to numpy, which computes the operation on its own.
    std::mt19937 rng(2024);
    fptest::TempDir dir;
    std::ostringstream data;
    int cases = 0;
    for (int trial = 0; trial < 6; ++trial) {
        ListHolder a, b;
        const int32_t ax = int32_t(rng() % 10), ay = int32_t(rng() % 6);
        const int32_t bx = int32_t(rng() % 10), by = int32_t(rng() % 6);
        a.p = randomList(rng, ax, ay, ax + 30 + int32_t(rng() % 20), ay + 8);
        b.p = randomList(rng, bx, by, bx + 30 + int32_t(rng() % 20), by + 8);
        // The lists end at column 58 and row 13 at the latest, so this larger area also tests the
        // surroundings, where a complemented mask reads as 1.
        const int32_t X0 = 0, Y0 = 0, W = 70, H = 20;
        for (int32_t code = 0; code <= 18; ++code) {
            for (int flags = 0; flags < 4; ++flags) {
                const bool fa = flags & 1, fb = flags & 2;
                ListHolder o;
                bool comp = false;
                // Captured only to keep messages such as the one for code 16 out of the test log.
                testing::internal::CaptureStdout();
                combineSC(a.p, fa ? ListSense::Complemented : ListSense::Plain, b.p,
                          fb ? ListSense::Complemented : ListSense::Plain, code, &o.p, &comp);
                testing::internal::GetCapturedStdout();
                // Code 16 yields no list under any flag combination and is missing from the
                // script's table too, so it is not written out.
                if (code == 16) {
                    EXPECT_EQ(o.p, nullptr);
                    continue;
                }
                ASSERT_NE(o.p, nullptr) << code << " " << flags;
                ++cases;
                data << code << ' ' << fa << ' ' << fb << ' ' << H << ' ' << W << '\n';
                // The script reads the three grids in this order: A, B, result. Flipping each by
                // its own flag turns the stored runs into the real mask.
                for (const auto& [list, flip] :
                     {std::pair{a.p, fa}, std::pair{b.p, fb}, std::pair{o.p, comp}}) {
                    for (int32_t y = Y0; y < Y0 + H; ++y) {
                        const auto px = rowPixels(list, y, X0, W);
                        for (uint8_t v : px)
                            data << char('0' + (v ^ uint8_t(flip)));
                        data << '\n';
                    }
                }
            }
        }
    }
    fptest::writeFile(dir / "cases.txt", data.str());
    const std::string script = R"PY(
import sys, numpy as np
ops = {0: lambda a, b: a & b, 1: lambda a, b: ~a & b, 2: lambda a, b: a & ~b,
       3: lambda a, b: ~(a | b), 4: lambda a, b: a | b, 5: lambda a, b: ~a | b,
       6: lambda a, b: a | ~b, 7: lambda a, b: ~(a & b), 8: lambda a, b: a ^ b,
       9: lambda a, b: ~(a ^ b), 10: lambda a, b: ~(a ^ b), 11: lambda a, b: a ^ b,
       12: lambda a, b: a, 13: lambda a, b: ~a, 14: lambda a, b: b, 15: lambda a, b: ~b,
       17: lambda a, b: a & b, 18: lambda a, b: a | b}
lines = open(sys.argv[1]).read().split('\n')
i = 0; n = 0; bad = 0
while i < len(lines) and lines[i]:
    code, fa, fb, h, w = map(int, lines[i].split()); i += 1
    def grid():
        global i
        g = np.array([[c == '1' for c in lines[i + k]] for k in range(h)]); i += h
        return g
    a, b, got = grid(), grid(), grid()
    if not np.array_equal(ops[code](a, b), got):
        bad += 1; print('mismatch code', code, 'flags', fa, fb)
    n += 1
print('cases', n, 'bad', bad)
sys.exit(1 if bad else 0)
)PY";
    fptest::writeFile(dir / "check.py", script);
    const auto r = fptest::runProgram(
        {fptest::python3(), (dir / "check.py").string(), (dir / "cases.txt").string()});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    // The exit code alone would not notice a file that was cut short, so the count must match as
    // well: 6 trials * 18 codes * 4 flag pairs = 432.
    EXPECT_NE(r.out.find("cases " + std::to_string(cases) + " bad 0"), std::string::npos) << r.out;
}

TEST(ScanlineList, DumpPrintsHeaderRowsAndIndex) {
    ListHolder h;
    createSC(&h.p, 0, 0, 9, 1, 2, ScanRows::Packed);
    const int32_t xs[] = {2, 4};
    // The final 2 repeats the run into both rows; columns 2 and 4 with xmin 0 are stored as 3 and
    // 5, the numbers the dump has to show.
    setLineRuns(h.p, 0, 2, xs, 2);
    testing::internal::CaptureStdout();
    dumpSC(h.p);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("xmin         = 0\n"), std::string::npos);
    // Only the prefix is compared, as the address itself differs from run to run.
    EXPECT_NE(out.find("isc          = 0x"), std::string::npos);
    EXPECT_NE(out.find(" *** black&white SC ***"), std::string::npos);
    EXPECT_NE(out.find("LINE   0 ->      3     5  SCEND     3     5  SCEND DATEND"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find(" *** isczei ***"), std::string::npos);
}
