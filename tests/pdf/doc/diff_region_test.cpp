/*
 * Checks how difference regions are found in a raster, joined, cut back and kept in a list. The
 * first tests fill a region from an 8-bit raster or a one-bit mask and compare its box and count
 * with numpy or with hand-placed pixels. The later ones build regions from corners, so adjacency
 * and trimming are judged without pixels, and then run the list, which unites adjacent regions as
 * they are added. A count of zero marks an empty region throughout.
 */
#include "pdf/doc/diff_region.h"

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pdf/doc/sep_raster.h"
#include "support/test_support.h"

namespace {

DiffRegion region(double x0, double y0, double x1, double y1, int count = 1) {
    DiffRegion r;
    r.x0 = x0;
    r.y0 = y0;
    r.x1 = x1;
    r.y1 = y1;
    r.count = count;
    return r;
}

} // namespace

// Cell by cell over a seeded random difference raster and its one-bit mask, against numpy's
// bounding boxes and counts of the same pixels.
TEST(DiffRegion, CellsAgreeWithNumpy) {
    if (!fptest::haveProgram(fptest::python3()))
        GTEST_SKIP() << "no python3";
    const int w = 40, h = 30;
    std::mt19937 rng(8216);
    std::vector<uint8_t> px(size_t(w) * h);
    // About one pixel in nine gets 100 to 255 and the others 0 to 39, so the threshold of 100 used
    // below splits them with no borderline values.
    for (uint8_t& v : px)
        v = (rng() % 9 == 0) ? uint8_t(100 + rng() % 156) : uint8_t(rng() % 40);
    // Raster box: 2 points a pixel, from (100, 200).
    const double box[4] = {100, 200, 180, 260};
    SepRaster raster(w, h, px.data(), box, nullptr);
    // Mask rows are padded to whole bytes, (40 + 7) / 8 = 5 here, and the leftmost pixel is the
    // highest bit: column 10 is bit 0x20 of byte 1.
    const int stride = (w + 7) / 8;
    std::vector<uint8_t> mask(size_t(stride) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (px[size_t(y) * w + x] >= 100)
                mask[size_t(y) * stride + x / 8] |= uint8_t(0x80 >> (x % 8));
    fptest::TempDir dir;
    fptest::writeFile(dir / "px.bin", std::string(px.begin(), px.end()));
    // The script adds 1 to the highest marked column and row because a box ends at the pixel's far
    // edge: marked columns 3 to 7 of the first cell give x from 106 to 116.
    fptest::writeFile(
        dir / "r.py",
        "import sys, numpy as np\n"
        "a = np.fromfile(sys.argv[1], dtype=np.uint8).reshape(30, 40)[::-1]  # row 0 at bottom\n"
        "for cy in range(0, 30, 10):\n"
        "    for cx in range(0, 40, 10):\n"
        "        cell = a[cy:cy + 10, cx:cx + 10]\n"
        "        ys, xs = np.nonzero(cell >= 100)\n"
        "        if len(xs) == 0:\n"
        "            print(0, 0, 0, 0, 0)\n"
        "            continue\n"
        "        x0 = 100 + 2 * (cx + xs.min()); x1 = 100 + 2 * (cx + xs.max() + 1)\n"
        "        y0 = 200 + 2 * (cy + ys.min()); y1 = 200 + 2 * (cy + ys.max() + 1)\n"
        "        print(len(xs), x0, y0, x1, y1)\n");
    const fptest::RunResult r =
        fptest::runProgram({fptest::python3(), (dir / "r.py").string(), (dir / "px.bin").string()});
    ASSERT_EQ(r.exitCode, 0) << r.out;
    std::istringstream in(r.out);
    int cells = 0;
    // The loops must run in the script's order, cy outside and cx inside, since the output lines
    // carry no cell position.
    for (int cy = 0; cy < 30; cy += 10)
        for (int cx = 0; cx < 40; cx += 10) {
            SCOPED_TRACE(testing::Message() << "cell " << cx << "," << cy);
            int count;
            double x0, y0, x1, y1;
            in >> count >> x0 >> y0 >> x1 >> y1;
            const double clip[4] = {100 + 2.0 * cx, 200 + 2.0 * cy, 100 + 2.0 * (cx + 10),
                                    200 + 2.0 * (cy + 10)};
            DiffRegion fromRaster, fromMask;
            fromRaster.fromRaster(raster, clip, 100, 255, 1);
            fromMask.fromBitmask(mask.data(), w, h, box, clip, 1);
            for (const DiffRegion* d : {&fromRaster, &fromMask}) {
                EXPECT_EQ(d->count, count);
                EXPECT_EQ(d->examined, 100);
                if (count > 0) {
                    EXPECT_DOUBLE_EQ(d->x0, x0);
                    EXPECT_DOUBLE_EQ(d->y0, y0);
                    EXPECT_DOUBLE_EQ(d->x1, x1);
                    EXPECT_DOUBLE_EQ(d->y1, y1);
                }
            }
            ++cells;
        }
    EXPECT_EQ(cells, 12);
}

TEST(DiffRegion, MinimumCountAndClipping) {
    // Three marked pixels in a 4 x 4 raster of 1 point pixels over (0, 0, 4, 4); storage rows
    // run from the top, so storage row 3 is row 0 at the bottom.
    std::vector<uint8_t> px(16, 0);
    px[3 * 4 + 1] = 200; // column 1, row 0
    px[2 * 4 + 2] = 200; // column 2, row 1
    px[2 * 4 + 1] = 200; // column 1, row 1
    const double box[4] = {0, 0, 4, 4};
    SepRaster raster(4, 4, px.data(), box, nullptr);
    const double all[4] = {-10, -10, 10, 10};
    DiffRegion r;
    r.fromRaster(raster, all, 100, 255, 4);
    EXPECT_EQ(r.count, 0);
    r.fromRaster(raster, all, 100, 255, 3);
    EXPECT_EQ(r.count, 3);
    // The clip reaches past the raster on all sides, and just the 4 x 4 pixels within it are
    // examined. Columns 1 to 2 and rows 0 to 1 give the box 1, 0, 3, 2.
    EXPECT_EQ(r.examined, 16);
    EXPECT_DOUBLE_EQ(r.x0, 1);
    EXPECT_DOUBLE_EQ(r.x1, 3);
    EXPECT_DOUBLE_EQ(r.y0, 0);
    EXPECT_DOUBLE_EQ(r.y1, 2);
    const double outside[4] = {50, 50, 60, 60};
    // The region is used again, so the zeros also show that the earlier 3 and 16 don't linger.
    r.fromRaster(raster, outside, 100, 255, 1);
    EXPECT_EQ(r.count, 0);
    EXPECT_EQ(r.examined, 0);
    // Only a one-channel raster is read.
    const uint8_t rgb[12] = {255, 255, 255};
    SepRaster three(2, 2, 3, rgb, box);
    // The range 0 to 255 takes in every sample value, so the zero count can't come from the
    // threshold.
    r.fromRaster(three, all, 0, 255, 1);
    EXPECT_EQ(r.count, 0);
}

TEST(DiffRegion, AdjacencyAndTrimming) {
    const DiffRegion a = region(0, 0, 10, 10);
    EXPECT_TRUE(a.isAdjacent(region(0.4, 0, 10.4, 10), 0.5, 0.5, DiffRegion::Adjacency::Stacked));
    EXPECT_TRUE(a.isAdjacent(region(0, 10.3, 10, 20), 0.5, 0.5, DiffRegion::Adjacency::Stacked));
    EXPECT_FALSE(a.isAdjacent(region(0, 10.6, 10, 20), 0.5, 0.5, DiffRegion::Adjacency::Stacked));
    EXPECT_FALSE(
        a.isAdjacent(region(0, 0, 10, 10, 0), 0.5, 0.5, DiffRegion::Adjacency::Stacked)); // empty
    EXPECT_TRUE(
        a.isAdjacent(region(10.2, 0.3, 20, 10.1), 0.5, 0.5, DiffRegion::Adjacency::SideBySide));
    EXPECT_FALSE(
        a.isAdjacent(region(10.2, 2, 20, 10.1), 0.5, 0.5, DiffRegion::Adjacency::SideBySide));
    struct Case {
        const char* name;
        DiffRegion cover;
        bool emptied;
        DiffRegion result;
    };
    // trim returns true when nothing is left; a region that is merely cut gives false. The cuts
    // here come from covers spanning the full width or height. The corner case would leave an L
    // shape, which one rectangle can't hold, so the region stays whole. The count isn't scaled
    // with the area.
    const Case cases[] = {
        {"covers", region(-0.3, -0.3, 10.2, 10.4), true, region(0, 0, 0, 0, 0)},
        {"lower half", region(0, 0, 10, 5), false, region(0, 5, 10, 10)},
        {"upper half", region(-1, 6, 11, 12), false, region(0, 0, 10, 6)},
        {"left part", region(-1, 0, 3, 10), false, region(3, 0, 10, 10)},
        {"right part", region(7, -1, 12, 11), false, region(0, 0, 7, 10)},
        {"corner", region(5, 5, 15, 15), false, region(0, 0, 10, 10)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DiffRegion r = a;
        EXPECT_EQ(r.trim(c.cover), c.emptied);
        EXPECT_DOUBLE_EQ(r.x0, c.result.x0);
        EXPECT_DOUBLE_EQ(r.y0, c.result.y0);
        EXPECT_DOUBLE_EQ(r.x1, c.result.x1);
        EXPECT_DOUBLE_EQ(r.y1, c.result.y1);
        EXPECT_EQ(r.count, c.result.count);
    }
}

TEST(DiffRegionList, MergesGrowsTrimsAndCompacts) {
    DiffRegionList list;
    EXPECT_EQ(list.capacity(), 0);
    EXPECT_FALSE(list.add(region(0, 0, 10, 10, 5), 0.5, 0.5, 0));
    EXPECT_FALSE(list.add(region(0, 30, 10, 40, 7), 0.5, 0.5, 0));
    EXPECT_EQ(list.capacity(), 100);
    // A bridge unites with the last adjacent region found from the end, which takes the other.
    EXPECT_TRUE(list.add(region(0, 9.8, 10, 30.2, 1), 0.5, 0.5, 0));
    // The bridge joins index 1 first, 7 + 1 = 8, which then takes index 0, 8 + 5 = 13. The emptied
    // entry keeps its slot until compact, so the list still has two.
    EXPECT_EQ(list.count(), 2);
    EXPECT_EQ(list.at(0).count, 0);
    EXPECT_EQ(list.at(1).count, 13);
    EXPECT_DOUBLE_EQ(list.at(1).y0, 0);
    EXPECT_DOUBLE_EQ(list.at(1).y1, 40);
    list.compact();
    ASSERT_EQ(list.count(), 1);
    EXPECT_EQ(list.at(0).count, 13);
    // Regions before the first index take no part.
    EXPECT_FALSE(list.add(region(0, 39.9, 10, 45), 0.5, 0.5, 1));
    // The new region starts at 39.9 and meets the one ending at 40, but that one sits at index 0,
    // so the new one is appended instead of united.
    EXPECT_EQ(list.count(), 2);
    // The 101st region doubles the capacity and keeps the earlier ones.
    list.clear();
    EXPECT_EQ(list.capacity(), 100);
    // Regions 5 wide every 20 points leave gaps of 15, far over the tolerance, so none unite. The
    // counts 1 to 101 tell them apart after the growth.
    for (int i = 0; i < 101; ++i)
        list.add(region(20.0 * i, 0, 20.0 * i + 5, 5, i + 1), 0.5, 0.5, 0);
    EXPECT_EQ(list.count(), 101);
    EXPECT_EQ(list.capacity(), 200);
    for (int i = 0; i < 101; ++i)
        EXPECT_EQ(list.at(i).count, i + 1);
    // Warnings trimmed by errors.
    DiffRegionList warnings, errors;
    warnings.add(region(0, 0, 10, 10, 3), 0.5, 0.5, 0);
    warnings.add(region(50, 50, 60, 60, 3), 0.5, 0.5, 0);
    errors.add(region(0, 0, 10, 4), 0.5, 0.5, 0);
    errors.add(region(49, 49, 61, 61), 0.5, 0.5, 0);
    // The first error cuts the strip from y 0 to 4 off the first warning; the second covers the
    // other warning whole and empties it in place.
    EXPECT_TRUE(warnings.trimByList(errors));
    EXPECT_DOUBLE_EQ(warnings.at(0).y0, 4);
    EXPECT_EQ(warnings.at(1).count, 0);
    warnings.compact();
    EXPECT_EQ(warnings.count(), 1);
}
