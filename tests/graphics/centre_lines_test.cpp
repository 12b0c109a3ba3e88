#include "graphics/centre_lines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <sstream>

#include "raster_oracle.h"

namespace {

using Bits = std::vector<std::vector<uint8_t>>;

std::vector<int32_t> listOf(const Bits& bits) {
    std::vector<int32_t> v;
    for (const auto& row : bits) {
        for (size_t x = 0; x < row.size(); ++x)
            if (row[x] && (x == 0 || !row[x - 1])) {
                size_t e = x;
                while (e < row.size() && row[e])
                    ++e;
                v.push_back(int32_t(x));
                v.push_back(int32_t(e));
            }
        v.push_back(kRunSeparator);
    }
    v.push_back(kRunListEnd);
    return v;
}

std::string text(const std::vector<int32_t>& list) {
    std::ostringstream s;
    int y = 0;
    for (size_t i = 0; i < list.size() && list[i] != kRunListEnd; ++i) {
        if (list[i] == kRunSeparator) {
            ++y;
            continue;
        }
        s << y << ' ' << list[i] << ' ' << list[i + 1] << ';';
        ++i;
    }
    return s.str();
}

} // namespace

TEST(CentreLines, BarsThinToALineAndStayThere) {
    // A bar five scanlines thick: the first pass leaves its middle scanline, the second sees
    // no end move and stops.
    Bits bar(7, std::vector<uint8_t>(40, 0));
    for (int y = 1; y <= 5; ++y)
        for (int x = 5; x < 35; ++x)
            bar[size_t(y)][size_t(x)] = 1;
    std::vector<int32_t> list = listOf(bar);
    int32_t passes = 0;
    ASSERT_EQ(thinRunList(list, 1000, passes), 0);
    EXPECT_LE(passes, 4);
    // One run left, on the middle scanline, inside the bar.
    const std::string once = text(list);
    int y = -1, a = -1, e = -1;
    ASSERT_EQ(std::sscanf(once.c_str(), "%d %d %d;", &y, &a, &e), 3) << once;
    EXPECT_EQ(once.find(';'), once.size() - 1) << once;
    EXPECT_EQ(y, 3);
    EXPECT_GE(a, 5);
    EXPECT_LE(e, 35);
    EXPECT_GT(e - a, 20);
    // Thinning a thinned list again changes nothing and ends after one pass.
    ASSERT_EQ(thinRunList(list, 1000, passes), 0);
    EXPECT_EQ(passes, 1);
    EXPECT_EQ(text(list), once);
    // The pass limit ends the loop.
    std::vector<int32_t> limited = listOf(bar);
    ASSERT_EQ(thinRunList(limited, 1, passes), 0);
    EXPECT_EQ(passes, 1);
    // An empty list stays empty.
    std::vector<int32_t> empty = listOf(Bits(3, std::vector<uint8_t>(5, 0)));
    ASSERT_EQ(thinRunList(empty, 1000, passes), 0);
    EXPECT_EQ(text(empty), "");
}

namespace {

// Thinning by whole-list sub-passes, every scanline read in every pass: what the thinning
// that revisits only the scanlines next to a change must give, list and passes.
int32_t thinWholeLists(std::vector<int32_t>& list, int32_t passLimit, int32_t& passes) {
    passes = 0;
    std::vector<int32_t> current = list, next;
    while (passes < passLimit) {
        bool eastSame = true, westSame = true, sideSame = true;
        int32_t rc = thinPass(current, ThinPass::EastEnds, next, eastSame);
        if (rc == 0)
            rc = thinPass(next, ThinPass::NextSide, current, sideSame);
        if (rc == 0)
            rc = thinPass(current, ThinPass::PreviousSide, next, sideSame);
        if (rc == 0)
            rc = thinPass(next, ThinPass::WestEnds, current, westSame);
        if (rc)
            return rc;
        ++passes;
        if (eastSame && westSame)
            break;
    }
    list.swap(current);
    return 0;
}

} // namespace

TEST(CentreLines, ThinningOnlyChangedScanlinesEqualsWholeListPasses) {
    // Seeded masks of every kind the tracer meets: noise of low to high density, blobs, strokes
    // of 1 to 9 pixels at any slope, blank rows between, a full block and a blank list; each
    // thinned with pass limits 1, 2, 3, 5 and to completion. Lists and pass counts equal
    // those of whole-list passes exactly.
    std::mt19937 rng(30);
    const int w = 97, h = 83;
    int compared = 0, active = 0;
    for (int m = 0; m < 60; ++m) {
        Bits bits(h, std::vector<uint8_t>(w, 0));
        const int kind = m % 5;
        if (kind == 0) {
            const unsigned density = 10 + unsigned(m) * 3 % 80;
            for (auto& row : bits)
                for (auto& v : row)
                    v = rng() % 100 < density;
        } else if (kind == 1 || kind == 2) {
            for (int k = 0; k < 4 + m % 7; ++k) {
                const double x0 = rng() % w, y0 = rng() % h, x1 = rng() % w, y1 = rng() % h;
                const double r = kind == 1 ? 0.5 + rng() % 5 : 2.0 + rng() % 14;
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x) {
                        // Distance to the segment (strokes) or to its start (blobs).
                        double t = 0;
                        const double dx = x1 - x0, dy = y1 - y0;
                        if (kind == 1 && dx * dx + dy * dy > 0)
                            t = std::clamp(((x - x0) * dx + (y - y0) * dy) / (dx * dx + dy * dy),
                                           0.0, 1.0);
                        const double px = x0 + t * dx - x, py = y0 + t * dy - y;
                        if (px * px + py * py <= r * r)
                            bits[size_t(y)][size_t(x)] = 1;
                    }
            }
        } else if (kind == 3) {
            // Rectangles and holes on alternate bands of rows, blank rows between.
            for (int k = 0; k < 12; ++k) {
                const int x = int(rng() % (w - 10)), y = int(rng() % (h - 10));
                const int rw = 1 + int(rng() % 30), rh = 1 + int(rng() % 30);
                const bool hole = k % 3 == 2;
                for (int yy = y; yy < std::min(h, y + rh); ++yy)
                    if (yy % 7 != 0)
                        for (int xx = x; xx < std::min(w, x + rw); ++xx)
                            bits[size_t(yy)][size_t(xx)] = hole ? 0 : 1;
            }
        } else {
            const bool full = m % 2 == 0;
            for (auto& row : bits)
                std::fill(row.begin(), row.end(), full ? 1 : 0);
        }
        const std::vector<int32_t> source = listOf(bits);
        for (int32_t limit : {1, 2, 3, 5, 1000}) {
            SCOPED_TRACE("mask " + std::to_string(m) + " limit " + std::to_string(limit));
            std::vector<int32_t> fast = source, whole = source;
            int32_t fastPasses = -1, wholePasses = -2;
            ASSERT_EQ(thinRunList(fast, limit, fastPasses), 0);
            ASSERT_EQ(thinWholeLists(whole, limit, wholePasses), 0);
            EXPECT_EQ(fastPasses, wholePasses);
            EXPECT_EQ(fast, whole);
            ++compared;
            active += fastPasses > 2;
        }
    }
    EXPECT_EQ(compared, 300);
    EXPECT_GT(active, 100); // most masks take several passes
    // No pass at all leaves the list as it is.
    std::vector<int32_t> untouched = listOf(Bits(3, std::vector<uint8_t>(5, 1)));
    const std::vector<int32_t> kept = untouched;
    int32_t passes = -1;
    ASSERT_EQ(thinRunList(untouched, 0, passes), 0);
    EXPECT_EQ(passes, 0);
    EXPECT_EQ(untouched, kept);
}

TEST(CentreLines, SkeletonsKeepTheirComponentsInsideTheMask) {
    // Seeded blobs and strokes; scipy.ndimage counts the 8-connected components before and
    // after and checks that the skeleton lies inside the mask and holds no 2 x 2 block.
    fptest::TempDir dir;
    std::mt19937 rng(30);
    const int w = 64, h = 48;
    std::ostringstream cases;
    for (int m = 0; m < 8; ++m) {
        Bits bits(h, std::vector<uint8_t>(w, 0));
        for (int k = 0; k < 5; ++k) {
            const int cx = 8 + int(rng() % (w - 16)), cy = 8 + int(rng() % (h - 16));
            const int rx = 1 + int(rng() % 7), ry = 1 + int(rng() % 7);
            for (int y = cy - ry; y <= cy + ry; ++y)
                for (int x = cx - rx; x <= cx + rx; ++x)
                    if ((x - cx) * (x - cx) * ry * ry + (y - cy) * (y - cy) * rx * rx <=
                        rx * rx * ry * ry)
                        bits[size_t(y)][size_t(x)] = 1;
        }
        std::vector<int32_t> list = listOf(bits);
        const std::string before = text(list);
        int32_t passes = 0;
        ASSERT_EQ(thinRunList(list, 1000, passes), 0);
        EXPECT_LT(passes, 1000);
        cases << before << '\n' << text(list) << '\n';
    }
    fptest::writeFile(dir / "cases.txt", cases.str());
    const auto r = rasteroracle::runScript(dir, R"(
import sys, numpy as np, scipy.ndimage as nd
w, h = 64, 48
def bitmap(t):
    b = np.zeros((h, w), dtype=bool)
    for item in t.split(';'):
        if item.strip():
            y, a, e = map(int, item.split())
            b[y, a:e] = True
    return b
lines = open(sys.argv[1] + '/cases.txt').read().split('\n')
eight = np.ones((3, 3), dtype=int)
for i in range(0, len(lines) - 1, 2):
    a, s = bitmap(lines[i]), bitmap(lines[i + 1])
    blocks = int((s[:-1, :-1] & s[1:, :-1] & s[:-1, 1:] & s[1:, 1:]).sum())
    print(nd.label(a, eight)[1], nd.label(s, eight)[1], int((s & ~a).sum()), blocks, int(s.sum()))
)",
                                           {dir.path().string()});
    ASSERT_EQ(r.exitCode, 0) << r.out;
    const auto rows = fptest::numberRows(r.out);
    ASSERT_EQ(rows.size(), 8u);
    for (const auto& v : rows) {
        ASSERT_EQ(v.size(), 5u);
        EXPECT_EQ(v[0], v[1]); // components
        EXPECT_EQ(v[2], 0);    // inside the mask
        EXPECT_EQ(v[3], 0);    // one pixel wide
        EXPECT_GT(v[4], 0);
    }
}

namespace {

Bits bitsOf(const std::vector<int32_t>& list, size_t w, size_t h) {
    Bits b(h, std::vector<uint8_t>(w, 0));
    size_t y = 0;
    for (size_t i = 0; i < list.size() && list[i] != kRunListEnd; ++i) {
        if (list[i] == kRunSeparator) {
            ++y;
            continue;
        }
        for (int32_t x = list[i]; x < list[i + 1]; ++x)
            b.at(y).at(size_t(x)) = 1;
        ++i;
    }
    return b;
}

void fill(Bits& b, int x0, int y0, int x1, int y1) {
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            b[size_t(y)][size_t(x)] = 1;
}

int count(const Bits& b, int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            n += b[size_t(y)][size_t(x)];
    return n;
}

} // namespace

TEST(CentreLines, ThickPartsStayWholeAndStrokesThin) {
    // A 30 x 30 square with a stroke three pixels high leaving it to the right, and apart a
    // stroke five pixels wide; a square of 9 x 9 pixels fits only in the first.
    const size_t w = 80, h = 62;
    struct Case {
        const char* name;
        bool square, strokes;
    } cases[] = {{"square and strokes", true, true},
                 {"square alone", true, false},
                 {"strokes alone", false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bits mask(h, std::vector<uint8_t>(w, 0));
        if (c.square)
            fill(mask, 10, 10, 40, 40);
        if (c.strokes) {
            fill(mask, 40, 24, 76, 27);
            fill(mask, 60, 42, 65, 59);
        }
        const std::vector<int32_t> list = listOf(mask);
        std::vector<int32_t> lines, thick;
        ASSERT_EQ(separateThickParts(list, 4, lines, thick), 0);
        const Bits l = bitsOf(lines, w, h), t = bitsOf(thick, w, h);
        for (size_t y = 0; y < h; ++y)
            for (size_t x = 0; x < w; ++x) {
                EXPECT_LE(l[y][x], mask[y][x]) << x << ',' << y;
                EXPECT_LE(t[y][x], mask[y][x]) << x << ',' << y;
            }
        // The square comes back whole, with at most the start of the stroke; no line
        // runs through its inside.
        EXPECT_EQ(count(t, 10, 10, 40, 40), c.square ? 900 : 0);
        EXPECT_EQ(count(t, 40, 0, 80, 62), 0);
        EXPECT_EQ(count(l, 13, 13, 37, 37), 0);
        if (!c.strokes) {
            EXPECT_EQ(count(l, 0, 0, 80, 62), 0);
            continue;
        }
        // The strokes are lines one pixel wide along their middles.
        for (int x = 50; x < 72; ++x) {
            SCOPED_TRACE(x);
            EXPECT_EQ(count(l, x, 24, x + 1, 27), 1);
            EXPECT_EQ(l[25][size_t(x)], 1);
        }
        for (int y = 45; y < 56; ++y) {
            SCOPED_TRACE(y);
            EXPECT_EQ(count(l, 60, y, 65, y + 1), 1);
            EXPECT_EQ(l[size_t(y)][62], 1);
        }
        if (!c.square) {
            std::vector<int32_t> thinned = list;
            int32_t n = 0;
            ASSERT_EQ(thinRunList(thinned, 1000, n), 0);
            EXPECT_EQ(text(lines), text(thinned));
            EXPECT_EQ(count(t, 0, 0, 80, 62), 0);
        }
    }
}

TEST(CentreLines, BarRoadKeepsThickPartsAndThinsBars) {
    // Four passes: bars up to about eight pixels wide become lines along their middles; a
    // 30 x 30 square (alone, with a bar three pixels high leaving it, or with a bar four pixels
    // wide crossing it) and a bar twelve pixels wide stay whole.
    const size_t w = 90, h = 70;
    struct Bar {
        int x0, y0, x1, y1;
    };
    const Bar attached{40, 24, 76, 27}, crossing{20, 2, 24, 68}, wide{50, 20, 62, 60};
    const Bar apart[] = {{60, 42, 65, 66}, {44, 4, 86, 11}, {4, 50, 6, 68}};
    struct Case {
        const char* name;
        bool square, attached, apart, crossing, wide;
    } cases[] = {{"square and bars", true, true, true, false, false},
                 {"square alone", true, false, false, false, false},
                 {"bars alone", false, false, true, false, false},
                 {"bar crossing the square", true, false, false, true, false},
                 {"wide bar", false, false, false, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bits mask(h, std::vector<uint8_t>(w, 0));
        std::vector<Bar> bars;
        if (c.square)
            fill(mask, 10, 10, 40, 40);
        if (c.attached)
            bars.push_back(attached);
        if (c.apart)
            bars.insert(bars.end(), std::begin(apart), std::end(apart));
        if (c.crossing)
            bars.push_back(crossing);
        for (const Bar& b : bars)
            fill(mask, b.x0, b.y0, b.x1, b.y1);
        if (c.wide)
            fill(mask, wide.x0, wide.y0, wide.x1, wide.y1);
        const std::vector<int32_t> list = listOf(mask);
        std::vector<int32_t> lines, thick;
        int32_t passes = 0;
        ASSERT_EQ(separateBars(list, 4, lines, thick, passes), 0);
        EXPECT_EQ(passes, 4); // the last one finds nothing to take
        const Bits l = bitsOf(lines, w, h), t = bitsOf(thick, w, h);
        for (size_t y = 0; y < h; ++y)
            for (size_t x = 0; x < w; ++x) {
                EXPECT_LE(l[y][x], mask[y][x]) << x << ',' << y;
                EXPECT_LE(t[y][x], mask[y][x]) << x << ',' << y;
            }
        // The thick parts come back whole; of a bar touching one, at most `passes` pixels
        // beyond its edge go with it. No line runs inside.
        const int thickAll = count(t, 0, 0, int(w), int(h));
        EXPECT_EQ(count(t, 10, 10, 40, 40), c.square ? 900 : 0);
        EXPECT_EQ(count(t, wide.x0, wide.y0, wide.x1, wide.y1), c.wide ? 480 : 0);
        EXPECT_EQ(count(l, 10, 10, 40, 40), 0);
        if (c.wide) {
            EXPECT_EQ(count(l, 0, 0, int(w), int(h)), 0);
        }
        if (c.square) {
            EXPECT_EQ(count(t, 10 - passes, 10 - passes, 40 + passes, 40 + passes), thickAll);
        }
        if (!c.square && !c.wide) {
            EXPECT_EQ(thickAll, 0);
        }
        // Each bar: one line pixel across it at every step along it, in its middle, except up
        // to `passes` pixels at its free ends and where it meets the square.
        for (const Bar& b : bars) {
            const bool across = b.x1 - b.x0 > b.y1 - b.y0; // runs along x
            const int len0 = across ? b.x0 : b.y0, len1 = across ? b.x1 : b.y1;
            const int w0 = across ? b.y0 : b.x0, w1 = across ? b.y1 : b.x1;
            const double middle = (w0 + w1 - 1) / 2.0;
            for (int k = len0 + passes; k < len1 - passes; ++k) {
                const bool inSquare = c.square && k >= 10 - passes && k < 40 + passes &&
                                      (across ? (b.y0 < 40 && b.y1 > 10) : (b.x0 < 40 && b.x1 > 10));
                if (inSquare)
                    continue;
                SCOPED_TRACE(k);
                int n = 0, at = -1;
                for (int q = w0; q < w1; ++q)
                    if (across ? l[size_t(q)][size_t(k)] : l[size_t(k)][size_t(q)]) {
                        ++n;
                        at = q;
                    }
                EXPECT_EQ(n, 1);
                EXPECT_LE(std::abs(at - middle), 0.5);
            }
        }
    }
}
