/*
 * Checks thinning, dilation, intersection, thick-part removal and bar extraction on run lists,
 * with small worked cases and with seeded masks that a Python script recomputes as bitmaps. A run
 * is a start and an exclusive end, a separator closes each scanline and an end mark closes the
 * list. Tests build input with makeList, take scanline pointers from scanlines and decode results
 * with readList. Functions that append to a RunBuffer work scanline by scanline, so endRunList has
 * to follow the last call before the buffer can be read.
 */
#include "graphics/run_list_morphology.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>

#include "graphics/centre_lines.h"
#include "graphics/raster_oracle.h"

namespace {

using Lines = std::vector<std::vector<std::pair<int32_t, int32_t>>>;

// An empty scanline still writes its separator, so scanline numbers survive: {{1, 3}}, {} becomes
// 1, 3, separator, separator, end.
std::vector<int32_t> makeList(const Lines& lines) {
    std::vector<int32_t> v;
    for (const auto& line : lines) {
        for (const auto& [a, e] : line) {
            v.push_back(a);
            v.push_back(e);
        }
        v.push_back(kRunSeparator);
    }
    v.push_back(kRunListEnd);
    return v;
}

// Only the first value of a pair is compared with the marks; the end is then skipped by the extra
// step. The list must hold its end mark, as nothing else stops the loop.
Lines readList(const int32_t* p) {
    Lines lines(1);
    for (; *p != kRunListEnd; ++p) {
        if (*p == kRunSeparator) {
            lines.emplace_back();
            continue;
        }
        lines.back().emplace_back(p[0], p[1]);
        ++p;
    }
    // One scanline is open from the start and each separator opens another, so the one after the
    // last separator is surplus. A list of only the end mark gives no scanlines.
    lines.pop_back();
    return lines;
}

// The pointers go into the list's own storage, so the list has to outlive them and must not grow
// meanwhile. That is why callers keep it in a named variable.
std::vector<const int32_t*> scanlines(const std::vector<int32_t>& list) {
    std::vector<const int32_t*> lines;
    for (const int32_t* p = list.data(); p; p = nextScanline(p))
        lines.push_back(p);
    return lines;
}

using Pass = ThinPass;

// One sub-pass over a whole list, as the centre-line driver runs it.
std::vector<int32_t> runPass(const std::vector<int32_t>& list, Pass pass,
                             bool* unchanged = nullptr) {
    std::vector<int32_t> out;
    bool same = true;
    // EXPECT, not ASSERT: a fatal assertion returns without a value and would not compile in this
    // function.
    EXPECT_EQ(thinPass(list, pass, out, same), 0);
    if (unchanged)
        *unchanged = same;
    return out;
}

// Each pass reads the finished output of the one before, so the order is part of the result.
std::vector<int32_t> fullIteration(const std::vector<int32_t>& list) {
    auto l = runPass(list, Pass::EastEnds);
    l = runPass(l, Pass::NextSide);
    l = runPass(l, Pass::PreviousSide);
    return runPass(l, Pass::WestEnds);
}

} // namespace

TEST(RunListMorphology, ThickBarThinsToItsMiddleScanline) {
    const auto bar = makeList({{{1, 11}}, {{1, 11}}, {{1, 11}}});
    // Pixels 1 to 10 go in and 1 to 9 remain, one less at the east end only. The outer scanlines
    // stay in the list as empty ones.
    const Lines expected = {{}, {{1, 10}}, {}};
    EXPECT_EQ(readList(fullIteration(bar).data()), expected);
}

// A lone pixel has no neighbours, so its code is 0, and entry 0 is 0 in all four tables: no pass
// may delete it.
TEST(RunListMorphology, IsolatedPixelStays) {
    const auto dot = makeList({{}, {{5, 6}}, {}});
    for (Pass p : {Pass::WestEnds, Pass::EastEnds, Pass::NextSide, Pass::PreviousSide})
        EXPECT_EQ(readList(runPass(dot, p).data()), readList(dot.data()));
}

TEST(RunListMorphology, DroppedSinglePixelLeavesScanlineUnchanged) {
    // Pixel 5 under a run covering 5 and 6 has code 3, deletable at a west end.
    const auto list = makeList({{{5, 7}}, {{5, 6}}});
    const auto lines = scanlines(list);
    RunBuffer out;
    bool unchanged = false;
    // Pixel 6 above gives 1 and pixel 5 above gives 2, hence code 3; a one-pixel run has no east
    // neighbour to add 8. The null pointer stands for no following scanline.
    ASSERT_EQ(thinWestEnds(lines[0], lines[1], nullptr, out, unchanged), 0);
    // The flag went in as false, so the call itself has to set it, although the pixel is gone from
    // the output.
    EXPECT_TRUE(unchanged);
    ASSERT_EQ(endRunList(out), 0);
    EXPECT_TRUE(readList(out.data())[0].empty());
    // Shortening a longer run is a change.
    const auto longer = makeList({{{5, 9}}, {{5, 8}}});
    const auto longLines = scanlines(longer);
    RunBuffer out2;
    // Here the west end has an east neighbour, so its code is 1 + 2 + 8 = 11. The flag still holds
    // true from the call above and must be cleared by this one.
    ASSERT_EQ(thinWestEnds(longLines[0], longLines[1], nullptr, out2, unchanged), 0);
    EXPECT_FALSE(unchanged);
}

TEST(RunListMorphology, TablesHoldTheirOwnCodes) {
    for (const auto* t : {&kWestEndTable, &kEastEndTable, &kNextSideTable, &kPreviousSideTable}) {
        int count = 0;
        for (int c = 0; c < 256; ++c) {
            // A deletable code is stored as itself and the others as 0, so a misplaced entry shows
            // up as a value that differs from its index.
            if ((*t)[static_cast<size_t>(c)]) {
                EXPECT_EQ((*t)[static_cast<size_t>(c)], c);
                ++count;
            }
        }
        EXPECT_EQ(count, 41);
        EXPECT_EQ((*t)[0], 0);
    }
    int ones = 0, twos = 0;
    for (uint8_t v : kBarEndTable) {
        ones += v == 1;
        twos += v == 2;
    }
    EXPECT_EQ(ones, 37);
    EXPECT_EQ(twos, 37);
}

// With radius 3, run 1..3 would become -2..6 and is held at 1, while 9..10 becomes 6..13. The two
// meet at 6 and come out as the single run 1..13.
TEST(RunListMorphology, DilationNeverGoesBelowOne) {
    const auto list = makeList({{{1, 3}, {9, 10}}});
    const int32_t radius = 3, size = 2 * radius + 1;
    // One slot for each scanline of the window, reused in turn through i % size. Slots not yet
    // filled are empty and count as blank scanlines above the input.
    std::vector<std::vector<int32_t>> ring(size);
    RunBuffer out;
    const int32_t* line = scanlines(list)[0];
    // Scanline 0, then empty ones until everything it touches is out.
    const auto empty = makeList({{}});
    for (int32_t i = 0; i <= 2 * radius; ++i)
        ASSERT_EQ(dilateScanline(i == 0 ? line : empty.data(), ring, size, radius, i % size, out),
                  0);
    ASSERT_EQ(endRunList(out), 0);
    const Lines got = readList(out.data());
    // Output scanlines -3..3 relative to the input: the ones from -3 to -1 come first.
    ASSERT_EQ(got.size(), 7u);
    for (const auto& l : got) {
        ASSERT_EQ(l.size(), 1u);
        EXPECT_EQ(l[0], std::make_pair(1, 13));
    }
}

TEST(RunListMorphology, PassesDilationAndIntersectionEqualBitmaps) {
    // Seeded masks; numpy and scipy.ndimage apply the same rules to bitmaps.
    fptest::TempDir dir;
    const int32_t w = 48, h = 40, radius = 2;
    std::mt19937 rng(20261217);
    std::ostringstream masks;
    for (int m = 0; m < 6; ++m) {
        // Blobs: a few rectangles and discs.
        std::vector<std::vector<uint8_t>> bits(h, std::vector<uint8_t>(w, 0));
        for (int k = 0; k < 6; ++k) {
            // Centres lie in 6..41 by 6..33 and half-widths in 1..6. The draws come from one
            // generator, so adding or reordering any changes all later masks.
            const int cx = 6 + static_cast<int>(rng() % (w - 12)),
                      cy = 6 + static_cast<int>(rng() % (h - 12));
            const int rx = 1 + static_cast<int>(rng() % 6), ry = 1 + static_cast<int>(rng() % 6);
            const bool disc = rng() % 2;
            // Set pixels keep 4 away from the borders. Dilation by 2 then starts at 2 or later and
            // never meets the lower limit of 1, which the scipy dilation does not have.
            for (int y = cy - ry; y <= cy + ry; ++y)
                for (int x = cx - rx; x <= cx + rx; ++x)
                    if (y >= 4 && y < h - 4 && x >= 4 && x < w - 4 &&
                        (!disc || (x - cx) * (x - cx) * ry * ry + (y - cy) * (y - cy) * rx * rx <=
                                      rx * rx * ry * ry))
                        bits[static_cast<size_t>(y)][static_cast<size_t>(x)] = 1;
        }
        Lines lines(h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (bits[y][x] && (x == 0 || !bits[y][x - 1])) {
                    // A run begins where the left neighbour is clear and ends at the first clear
                    // pixel: bits 10, 11 and 12 give {10, 13}.
                    int e = x;
                    while (e < w && bits[y][e])
                        ++e;
                    lines[static_cast<size_t>(y)].emplace_back(x, e);
                }
        const auto list = makeList(lines);
        // Writes "y start end;" for each run. Empty scanlines print nothing but still advance y.
        const auto dump = [&](const std::vector<int32_t>& l) {
            std::ostringstream s;
            int y = 0;
            for (const auto& line : readList(l.data())) {
                for (const auto& [a, e] : line)
                    s << y << " " << a << " " << e << ";";
                ++y;
            }
            return s.str();
        };
        // Each mask takes seven lines, and the script steps through them by position, ignoring the
        // leading word. The space after that word must stay, or a line with no runs could not be
        // split in two.
        masks << "mask " << dump(list) << "\n";
        // This order has to match the script's list of expected bitmaps: west, east, next side,
        // previous side.
        for (Pass p : {Pass::WestEnds, Pass::EastEnds, Pass::NextSide, Pass::PreviousSide})
            masks << "pass" << static_cast<int>(p) << " " << dump(runPass(list, p)) << "\n";
        // Dilation: h + 2 radius scanlines fed (the last ones empty), outputs from -radius.
        const int32_t size = 2 * radius + 1;
        std::vector<std::vector<int32_t>> ring(size);
        RunBuffer out;
        const auto lines2 = scanlines(list);
        const auto empty = makeList({{}});
        // 44 scanlines go in and 44 come out; output i belongs to input scanline i - 2, which the
        // script matches by padding the mask with two rows on each side.
        for (int32_t i = 0; i < h + 2 * radius; ++i)
            ASSERT_EQ(dilateScanline(i < h ? lines2[static_cast<size_t>(i)] : empty.data(), ring,
                                     size, radius, i % size, out),
                      0);
        ASSERT_EQ(endRunList(out), 0);
        // Only the values before the write position belong to the list, and the end mark that
        // readList needs is among them because endRunList ran first.
        masks << "dilate "
              << dump(std::vector<int32_t>(out.values.begin(), out.values.begin() + out.write))
              << "\n";
        // Intersection with the mask shifted by one scanline.
        RunBuffer both;
        // Scanline 0 has no partner and gets a null pointer. It must still come out as an empty
        // scanline, or all later rows would shift by one.
        for (int32_t i = 0; i < h; ++i)
            ASSERT_EQ(intersectScanline(lines2[static_cast<size_t>(i)],
                                        i > 0 ? lines2[static_cast<size_t>(i - 1)] : nullptr, both),
                      0);
        ASSERT_EQ(endRunList(both), 0);
        masks << "and "
              << dump(std::vector<int32_t>(both.values.begin(), both.values.begin() + both.write))
              << "\n";
    }
    std::ostringstream tables;
    // The script indexes these rows as 0 to 3 in this order and applies the same tables, so it
    // checks how the passes use them, not their contents.
    for (const auto* t : {&kWestEndTable, &kEastEndTable, &kNextSideTable, &kPreviousSideTable}) {
        for (uint8_t v : *t)
            tables << int(v != 0) << " ";
        tables << "\n";
    }
    fptest::writeFile(dir / "masks.txt", masks.str());
    fptest::writeFile(dir / "tables.txt", tables.str());
    // Neighbour codes add 1, 2, 4 for the pixels above from east to west, 8 for east, 16 for west,
    // and 32, 64, 128 below from east to west. A side pass keeps pixels covered on the tested
    // side; in each uncovered stretch the two ends go by the table, and the inner pixels stay only
    // if the opposite side is clear. Decisions read the input bitmap, never the partly thinned
    // one.
    const auto r = rasteroracle::runScript(
        dir, R"(
import sys, numpy as np, scipy.ndimage as nd
d, w, h, radius = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
tables = [np.array(l.split(), dtype=int) for l in open(d + '/tables.txt')]
def bitmap(text, rows):
    b = np.zeros((rows, w + 2 * radius + 2), dtype=bool)
    for item in text.split(';'):
        if item.strip():
            y, a, e = map(int, item.split())
            b[y, a:e] = True
    return b
def px(b, y, x):
    return 0 <= y < b.shape[0] and 0 <= x < b.shape[1] and b[y, x]
def code(b, y, x):
    return (px(b, y-1, x+1) << 0 | px(b, y-1, x) << 1 | px(b, y-1, x-1) << 2 |
            px(b, y+1, x+1) << 5 | px(b, y+1, x) << 6 | px(b, y+1, x-1) << 7)
def runs(row):
    xs = np.flatnonzero(np.diff(np.concatenate([[0], row.astype(int), [0]])))
    return list(zip(xs[::2], xs[1::2]))
def ends(b, east):
    out = b.copy()
    for y in range(b.shape[0]):
        for a, e in runs(b[y]):
            x = e - 1 if east else a
            c = code(b, y, x) | ((16 if east else 8) if e - a > 1 else 0)
            if tables[1 if east else 0][c]:
                out[y, x] = False
    return out
def side(b, nextside):
    out = np.zeros_like(b)
    f = 1 if nextside else -1
    t = tables[2 if nextside else 3]
    for y in range(b.shape[0]):
        for a, e in runs(b[y]):
            x = a
            while x < e:
                if px(b, y + f, x):
                    out[y, x] = True; x += 1; continue
                s = x
                while x < e and not px(b, y + f, x):
                    x += 1
                last = x - 1
                for p in range(s, last + 1):
                    if p == s or p == last:
                        c = code(b, y, p) | (8 if p + 1 < e else 0) | (16 if p - 1 >= a else 0)
                        keep = not t[c]
                    else:
                        keep = not px(b, y - f, p)
                    out[y, p] = keep
    return out
bad = 0
lines = open(d + '/masks.txt').read().split('\n')
for k in range(0, len(lines) - 1, 7):
    m = bitmap(lines[k].split(' ', 1)[1], h)
    expect = [ends(m, False), ends(m, True), side(m, True), side(m, False)]
    for p in range(4):
        got = bitmap(lines[k + 1 + p].split(' ', 1)[1], h)
        bad += int(np.sum(got != expect[p]))
    dil = nd.binary_dilation(np.pad(m, ((radius, radius), (0, 0))), structure=np.ones((2 * radius + 1,) * 2, dtype=bool))
    got = bitmap(lines[k + 5].split(' ', 1)[1], h + 2 * radius)
    bad += int(np.sum(got != dil))
    shifted = np.zeros_like(m); shifted[1:] = m[:-1]
    got = bitmap(lines[k + 6].split(' ', 1)[1], h)
    bad += int(np.sum(got != (m & shifted)))
print(bad)
)",
        {dir.path().string(), std::to_string(w), std::to_string(h), std::to_string(radius)});
    ASSERT_EQ(r.exitCode, 0) << r.out;
    // The script prints one number, the differing pixels summed over all masks and operations.
    const auto rows = fptest::numberRows(r.out);
    ASSERT_EQ(rows.size(), 1u) << r.out;
    EXPECT_EQ(rows[0][0], 0) << "pixels that differ from the bitmap rules";
}

// The cut leaves one pixel of overlap at each side: over a blob of 10..30, run 5..40 loses pixels
// 11 to 28 and keeps 10 and 29, so the pieces still touch the blob.
TEST(RunListMorphology, ThickPartsAreCutOutOfTheCentreLines) {
    // Other list: a 20-pixel-wide blob of ten scanlines (or of three for the thin case).
    auto blob = [](int first, int last) {
        // The list has ten scanlines in both cases; those outside first..last, both inclusive, are
        // empty.
        Lines l(10);
        for (int y = first; y <= last; ++y)
            l[static_cast<size_t>(y)] = {{10, 30}};
        return makeList(l);
    };
    struct Case {
        int first, last;
        std::pair<int32_t, int32_t> run;
        std::vector<std::pair<int32_t, int32_t>> expected;
    } cases[] = {
        {0, 9, {5, 40}, {{5, 11}, {29, 40}}}, // crosses a tall wide run
        {4, 6, {5, 40}, {{5, 40}}},           // the wide run is too low
        {0, 9, {12, 20}, {}},                 // wholly inside a tall one: dropped
        {4, 6, {12, 20}, {{12, 20}}},         // inside a low one: kept
        {0, 9, {20, 40}, {{29, 40}}},         // starts inside
        {0, 9, {2, 15}, {{2, 11}}},           // ends inside
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.first << " " << c.run.first << " " << c.run.second);
        const auto other = blob(c.first, c.last);
        const auto cur = makeList({{c.run}});
        RunBuffer out;
        ASSERT_EQ(removeThickParts(cur.data(), scanlines(other), 5, 6, out), 0);
        ASSERT_EQ(endRunList(out), 0);
        // A run that is dropped entirely still leaves one empty scanline, so element 0 exists.
        EXPECT_EQ(readList(out.data())[0], c.expected);
    }
}

TEST(RunListMorphology, BarsAreSeparated) {
    struct Case {
        Lines prevNext; // previous and next scanline
        std::pair<int32_t, int32_t> run;
        std::vector<std::pair<int32_t, int32_t>> output;
        std::pair<int32_t, int32_t> left; // the input run afterwards
    } cases[] = {
        // The previous scanline covers the bar's inside: the test fails, the run goes whole.
        {{{{11, 19}}, {}}, {10, 20}, {{10, 20}}, {-10, -20}},
        // Passes: the piece up to the end of the previous run that starts with it.
        {{{{9, 12}, {18, 21}}, {{10, 13}}}, {10, 20}, {{10, 12}}, {12, 20}},
        // Not a bar candidate: untouched, nothing out.
        {{{}, {}}, {10, 20}, {}, {10, 20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.run.first);
        const auto prev = makeList({c.prevNext[0]});
        const auto next = makeList({c.prevNext[1]});
        // Not const, because extractBars edits the current scanline in place: a run taken whole is
        // negated, and one taken in part has its start moved, here from 10 to 12.
        auto cur = makeList({{c.run}});
        RunBuffer out;
        ASSERT_EQ(extractBars(prev.data(), cur.data(), next.data(), out), 0);
        ASSERT_EQ(endRunList(out), 0);
        EXPECT_EQ(readList(out.data())[0], c.output);
        // The first two values are the run's start and end, read directly to see the signs.
        EXPECT_EQ(std::make_pair(cur[0], cur[1]), c.left);
    }
}
