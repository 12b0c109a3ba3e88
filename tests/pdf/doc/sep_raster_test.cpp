/*
 * Checks SepRaster on small hand-made pixel arrays: how it is constructed, its size cap,
 * difference maps, channel means, conversion to Lab and PDF images. A raster comes either with an
 * ink table or with a plain channel count, and the tests keep the two apart because tables,
 * conversion and colour spaces depend on it. Expected values are worked out by hand or come from
 * numpy and transicc, and those comparisons are skipped where the program is absent. The size cap
 * is shared static state, so a test that changes it has to put it back.
 */
#include "pdf/doc/sep_raster.h"

#include <climits>
#include <cmath>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "color/s_col_table.h"
#include "color/s_color.h"
#include "pdf/cos/pdf_ximage.h"
#include "pdf/cos/support/cos_host.h"
#include "pdf/doc/support/doc_fixture.h"
#include "support/test_support.h"

namespace {

// The four numbers differ, so a coordinate that lands in the wrong slot shows: index 2 must read
// 110 and index 3 must read 70.
const double kBox[4] = {10, 20, 110, 70};

// Restores the cap when a test changed it.
struct CapScope {
    // The cap is static, so a value left behind would reach later tests in the same process.
    // Reading it here and restoring it in the destructor also covers a test that leaves early
    // through a failed ASSERT.
    uint64_t old = SepRaster::maxBytes();
    ~CapScope() { SepRaster::setMaxBytes(old); }
};

SColTable twoInks() {
    SColTable t(2);
    t.add(std::make_unique<SColor>("Black", kColorNormal, 0, nullptr, 0.0));
    t.add(std::make_unique<SColor>("PANTONE 185 C", kColorNormal, 0, nullptr, 0.0));
    return t;
}

} // namespace

TEST(SepRaster, MadeFromPixels) {
    // The same six bytes fill three shapes exactly: 3 x 2 x 1, 3 x 1 x 2 and 2 x 1 x 3. Without an
    // ink table the first shape gets a table of its own with the one ink Black.
    const std::vector<uint8_t> px = {1, 2, 3, 4, 5, 6};
    SepRaster gray(3, 2, px.data(), kBox, nullptr);
    EXPECT_EQ(gray.channelCount(), 1);
    ASSERT_NE(gray.channels(), nullptr);
    EXPECT_STREQ(gray.channels()->at(0)->getName(), "Black");
    EXPECT_EQ(std::vector<uint8_t>(gray.data(), gray.data() + 6), px);
    EXPECT_EQ(gray.box()[2], 110);
    const SColTable inks = twoInks();
    SepRaster two(3, 1, px.data(), kBox, &inks);
    EXPECT_EQ(two.channelCount(), 2);
    EXPECT_STREQ(two.channels()->at(1)->getName(), "PANTONE 185 C");
    SepRaster rgb(2, 1, 3, px.data(), kBox);
    EXPECT_EQ(rgb.channelCount(), 3);
    // A raster made from a channel count has no inks to name, so callers must expect a null table
    // beside a channel count of 3.
    EXPECT_EQ(rgb.channels(), nullptr);
    SepRaster empty;
    EXPECT_TRUE(empty.empty());
    EXPECT_EQ(empty.box()[2], -1);
}

// Sizes are computed in 64 bits and capped: an oversized raster is empty, nothing is read.
TEST(SepRaster, OversizedRastersAreNotMade) {
    CapScope cap;
    // Far fewer bytes than the oversized cases claim, so a constructor that copied before checking
    // the size would read past the array.
    const uint8_t px[16] = {};
    struct Case {
        const char* name;
        int width, height;
        uint64_t cap;
    };
    // The first case shows why 64 bits are needed: INT_MAX squared is 2^62 - 2^32 + 1, whose low
    // 32 bits are 1, so a 32-bit product would pass as one byte. The second needs 25,000,000 bytes
    // at one channel against a cap of 1,000,000.
    const Case cases[] = {
        {"overflows 32 bits", INT_MAX, INT_MAX, SepRaster::kDefaultMaxBytes},
        {"over the cap", 5000, 5000, 1000000},
        {"negative", -4, 4, SepRaster::kDefaultMaxBytes},
        {"zero", 0, 4, SepRaster::kDefaultMaxBytes},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SepRaster::setMaxBytes(c.cap);
        SepRaster r(c.width, c.height, px, kBox, nullptr);
        EXPECT_TRUE(r.empty());
        EXPECT_EQ(r.channelCount(), 0);
        EXPECT_EQ(r.data(), nullptr);
        SepRaster p(c.width, c.height, 4, px, kBox);
        EXPECT_TRUE(p.empty());
    }
    // Times 4 channels the product is 2^64 - 2^34 + 4, which still fits an unsigned 64-bit number
    // but not a signed one. A size of 0 is the answer for a raster that may not be made.
    EXPECT_EQ(SepRaster::dataSize(INT_MAX, INT_MAX, 4), 0u);
    SepRaster::setMaxBytes(SepRaster::kDefaultMaxBytes);
    EXPECT_EQ(SepRaster::dataSize(1000, 1000, 4), 4000000u);
}

TEST(SepRaster, DifferenceMaps) {
    struct Case {
        const char* name;
        int channels; // -3: Lab
        std::vector<uint8_t> a, b;
        int value;
    };
    // The Lab values follow int(dE * 1.25 + 0.5), with 255 from dE 204 up: 3.92 gives 5.4 and so
    // 5, 10 gives 13, 203 gives 254.25 and so 254. Channel rasters add up the absolute differences
    // and stop at 255: 200 + 100 becomes 255, 5 + 10 stays 15.
    const Case cases[] = {
        // A byte of L* is 100 / 255 of a unit, a byte of a* or b* one unit: dE 3.92, then 10.
        {"lab 10 in L", -3, {100, 128, 128}, {110, 128, 128}, 5},
        {"lab 10 in a", -3, {100, 128, 128}, {100, 138, 128}, 13},
        {"lab 204 apart", -3, {0, 0, 0}, {0, 204, 0}, 255},
        {"lab just under", -3, {0, 0, 0}, {0, 0, 203}, 254},
        {"lab all of L", -3, {0, 128, 128}, {255, 128, 128}, 125},
        {"two channels", 2, {200, 0}, {0, 100}, 255},
        {"two channels small", 2, {10, 20}, {15, 10}, 15},
        {"same", 4, {1, 2, 3, 4}, {1, 2, 3, 4}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Two channels are built through the ink table constructor, so the map is also tried on
        // rasters that carry inks.
        if (c.channels == 2) {
            const SColTable inks = twoInks();
            SepRaster a2(1, 1, c.a.data(), kBox, &inks), b2(1, 1, c.b.data(), kBox, &inks);
            SepRaster d(a2, b2);
            ASSERT_FALSE(d.empty());
            EXPECT_EQ(d.data()[0], c.value);
            continue;
        }
        const int n = c.channels == -3 ? 3 : c.channels;
        SepRaster a(1, 1, n, c.a.data(), kBox);
        SepRaster b(1, 1, n, c.b.data(), kBox);
        if (c.channels == -3) {
            // The conversion is what marks a raster as Lab and so selects the dE distance. The
            // wanted bytes must be copied in afterwards, since the conversion rewrites the pixels.
            ASSERT_TRUE(a.convertToLab(nullptr, 0)); // any Lab raster will do; set the pixels
            ASSERT_TRUE(b.convertToLab(nullptr, 0));
            std::copy(c.a.begin(), c.a.end(), a.data());
            std::copy(c.b.begin(), c.b.end(), b.data());
        }
        SepRaster d(a, b);
        ASSERT_FALSE(d.empty());
        EXPECT_EQ(d.channelCount(), 1);
        EXPECT_EQ(d.data()[0], c.value);
        // The map takes over the box of its sources, so it can be placed where they lie.
        EXPECT_EQ(d.box()[3], 70);
    }
    // Mismatched rasters give an empty map.
    const uint8_t px[12] = {};
    // The three rasters hold 12 bytes each, and rgb and wide even agree in channels and pixel
    // count. A check of the data size alone would let these pairs through; width, height and
    // channels have to match.
    SepRaster rgb(2, 2, 3, px, kBox), cmyk(1, 3, 4, px, kBox), wide(4, 1, 3, px, kBox);
    EXPECT_TRUE(SepRaster(rgb, cmyk).empty());
    EXPECT_TRUE(SepRaster(rgb, wide).empty());
    EXPECT_TRUE(SepRaster(rgb, SepRaster()).empty());
}

// Maps that forgive a pixel of misregister against a straightforward numpy computation over two
// seeded random rasters: a pixel's value is the larger of a's pixel against the closest of b's
// 3 x 3 around it and b's against the closest of a's, for channel and Lab rasters.
TEST(SepRaster, MisregisterForgivingMapsAgreeWithNumpy) {
    // A 1 x 1 raster has no neighbours to forgive with, so the difference of 10 in the middle
    // channel must survive. These checks need no Python and therefore stand before the skip.
    const uint8_t one[3] = {9, 9, 9}, other[3] = {9, 19, 9};
    SepRaster single(1, 1, 3, one, kBox), moved(1, 1, 3, other, kBox);
    SepRaster same(single, single, SepRaster::ShiftForgiven{});
    ASSERT_FALSE(same.empty());
    EXPECT_EQ(same.data()[0], 0);
    EXPECT_EQ(SepRaster(single, moved, SepRaster::ShiftForgiven{}).data()[0], 10);
    if (!fptest::haveProgram(fptest::python3()))
        GTEST_SKIP() << "no python3";
    // The script has 17 and 23 written into its reshape calls, so both places must change
    // together. Unequal sides make swapped rows and columns show up.
    const int w = 23, h = 17;
    // The seed is fixed and the standard defines what mt19937 yields, so a failure comes back with
    // the same pixels on the next run.
    std::mt19937 rng(8214);
    std::vector<uint8_t> px(size_t(w) * h * 3), qx(px.size());
    // Values below 64 keep the sum over three channels at 189 or less, under the limit of 255, so
    // the plain pixels compare real sums and not clamped ones.
    for (uint8_t& v : px)
        v = uint8_t(rng() % 64);
    // b: a moved by a pixel to the right, with a few pixels changed.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int k = 0; k < 3; ++k)
                qx[(size_t(y) * w + x) * 3 + k] = px[(size_t(y) * w + std::max(0, x - 1)) * 3 + k];
    // The new bytes use the full range, so some differences can get large. At most 20 bytes
    // change, as an index may be drawn twice or a byte may get its old value.
    for (int i = 0; i < 20; ++i)
        qx[rng() % qx.size()] = uint8_t(rng() % 256);
    fptest::TempDir dir;
    fptest::writeFile(dir / "a.bin", std::string(px.begin(), px.end()));
    fptest::writeFile(dir / "b.bin", std::string(qx.begin(), qx.end()));
    // The script prints two lines, the channel map first and the Lab map second, each row by row
    // from the top. The loop that reads them back relies on this order.
    fptest::writeFile(
        dir / "e.py",
        "import sys, numpy as np\n"
        "a = np.fromfile(sys.argv[1], dtype=np.uint8).reshape(17, 23, 3).astype(float)\n"
        "b = np.fromfile(sys.argv[2], dtype=np.uint8).reshape(17, 23, 3).astype(float)\n"
        "h, w, _ = a.shape\n"
        "def dist(p, q, lab):\n"
        "    d = p - q\n"
        "    if lab:\n"
        "        d[0] *= 100 / 255\n"
        "        return np.sqrt((d * d).sum())\n"
        "    return min(abs(d).sum(), 255)\n"
        "def closest(s, t, y, x, lab):\n"
        "    return min(dist(s[y, x], t[ny, nx], lab) for ny in range(max(0, y - 1), min(h, y + 2))\n"
        "               for nx in range(max(0, x - 1), min(w, x + 2)))\n"
        "for lab in (0, 1):\n"
        "    out = []\n"
        "    for y in range(h):\n"
        "        for x in range(w):\n"
        "            v = [closest(a, b, y, x, lab), closest(b, a, y, x, lab)]\n"
        "            if lab:\n"
        "                v = [255 if d >= 204 else int(d * 1.25 + 0.5) for d in v]\n"
        "            out.append(int(max(v)))\n"
        "    print(' '.join(map(str, out)))\n");
    const fptest::RunResult r =
        fptest::runProgram({fptest::python3(), (dir / "e.py").string(), (dir / "a.bin").string(),
                            (dir / "b.bin").string()});
    ASSERT_EQ(r.exitCode, 0) << r.out;
    std::istringstream in(r.out);
    SepRaster rgbA(w, h, 3, px.data(), kBox), rgbB(w, h, 3, qx.data(), kBox);
    SepRaster labA(w, h, 3, px.data(), kBox), labB(w, h, 3, qx.data(), kBox);
    ASSERT_TRUE(labA.convertToLab(nullptr, 0));
    ASSERT_TRUE(labB.convertToLab(nullptr, 0));
    std::copy(px.begin(), px.end(), labA.data()); // the same bytes, read as Lab
    std::copy(qx.begin(), qx.end(), labB.data());
    const SepRaster channels(rgbA, rgbB, SepRaster::ShiftForgiven{});
    const SepRaster lab(labA, labB, SepRaster::ShiftForgiven{});
    int zero = 0;
    // Both maps are read from one stream, so this order must stay that of the script's two lines.
    for (const SepRaster* e : {&channels, &lab}) {
        for (int i = 0; i < w * h; ++i) {
            // If the output ends early the failed read leaves -1 here, which no byte of a map can
            // equal, so missing numbers fail the comparison.
            int want = -1;
            in >> want;
            ASSERT_EQ(int(e->data()[i]), want) << "pixel " << i;
            zero += want == 0 ? 1 : 0;
        }
    }
    // The shift alone differs nowhere: most pixels are 0.
    EXPECT_GT(zero, w * h);
}

TEST(SepRaster, ChannelMeans) {
    // Two pixels, (255, 0, 255) and (51, 0, 0). Means are fractions of full scale: (255 + 51) / (2
    // * 255) = 0.6 for the first channel and 0.5 for the third.
    const uint8_t c[6] = {255, 0, 255, 51, 0, 0};
    SepRaster rgb(2, 1, 3, c, kBox);
    double means[3];
    rgb.channelMeans(means);
    EXPECT_DOUBLE_EQ(means[0], 306.0 / 510);
    EXPECT_DOUBLE_EQ(means[1], 0.0);
    EXPECT_DOUBLE_EQ(means[2], 255.0 / 510);
}

// RGB to Lab through the built-in sRGB profile against Little CMS's own transicc; CMYK needs a
// profile file.
TEST(SepRaster, LabConversionAgreesWithTransicc) {
    if (!fptest::haveProgram("transicc"))
        GTEST_SKIP() << "no transicc";
    const std::vector<uint8_t> px = {255, 0,   0,   0,   255, 0,  0, 0, 255,
                                     128, 128, 128, 250, 200, 30, 0, 0, 0};
    SepRaster rgb(3, 2, 3, px.data(), kBox);
    ASSERT_TRUE(rgb.convertToLab(nullptr, 0));
    EXPECT_EQ(rgb.channelCount(), SepRaster::kLabChannels);
    std::string input;
    // One pixel goes on each line, so the rows that come back can be matched to pixels by their
    // index.
    for (size_t i = 0; i < px.size(); i += 3)
        input += std::to_string(px[i]) + " " + std::to_string(px[i + 1]) + " " +
                 std::to_string(px[i + 2]) + "\n";
    fptest::TempDir dir;
    fptest::writeFile(dir / "in.txt", input);
    // The shell is there for the input redirection, and the quotes keep it from expanding the
    // asterisks of the built-in profile names. The option -n asks for terse output that is easy to
    // parse.
    const fptest::RunResult r = fptest::runProgram(
        {"sh", "-c",
         "transicc -i '*sRGB' -o '*Lab' -t 1 -n < '" + (dir / "in.txt").string() + "'"});
    ASSERT_EQ(r.exitCode, 0) << r.out;
    const auto rows = fptest::numberRows(r.out);
    std::vector<std::vector<double>> lab;
    // Lines that do not hold three numbers are passed over. The size check that follows then makes
    // indexing by pixel valid.
    for (const auto& row : rows)
        if (row.size() == 3)
            lab.push_back(row);
    ASSERT_EQ(lab.size(), 6u) << r.out;
    for (size_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        // 8-bit Lab: L scaled by 2.55, a and b offset by 128.
        EXPECT_NEAR(rgb.data()[3 * i] / 2.55, lab[i][0], 1.0);
        // One level of a or b is a whole unit, while one level of L is 1 / 2.55, about 0.39; hence
        // the different tolerances.
        EXPECT_NEAR(rgb.data()[3 * i + 1] - 128.0, lab[i][1], 1.5);
        EXPECT_NEAR(rgb.data()[3 * i + 2] - 128.0, lab[i][2], 1.5);
    }
    // A refused conversion must leave the raster as it was, so the channel count is still 4 after
    // both attempts.
    SepRaster cmyk(1, 1, 4, px.data(), kBox);
    EXPECT_FALSE(cmyk.convertToLab(nullptr, 0));
    EXPECT_FALSE(cmyk.convertToLab("/nonexistent/profile.icc", 0));
    EXPECT_EQ(cmyk.channelCount(), 4);
    // A null table gives the raster the ink Black, and an ink raster cannot go through the
    // built-in sRGB profile.
    SepRaster withTable(1, 1, px.data(), kBox, nullptr);
    EXPECT_FALSE(withTable.convertToLab(nullptr, 0));
}

// Gray, RGB and CMYK rasters to Lab through profile files (a matrix-shaper gray and RGB, the
// project's FOGRA39 press profile made by Argyll) against transicc with the same profile and
// the absolute intent of option 0.
TEST(SepRaster, LabConversionThroughProfileFilesAgreesWithTransicc) {
    if (!fptest::haveProgram("transicc"))
        GTEST_SKIP() << "no transicc";
    struct Case {
        std::string profile;
        int channels;
        std::vector<uint8_t> pixels;
        double scale; // transicc's device scale: 255 for gray and RGB, 100 % for CMYK
    };
    const Case cases[] = {
        {"/usr/share/color/icc/Gray.icc", 1, {0, 64, 128, 200, 255, 17}, 255},
        {"/usr/share/color/icc/compatibleWithAdobeRGB1998.icc",
         3,
         {255, 0, 0, 0, 255, 0, 0, 0, 255, 128, 128, 128, 250, 200, 30, 0, 0, 0},
         255},
        {(fptest::binaryDir() / "resources/profiles/FOGRA39_coated.icc").string(),
         4,
         {0, 0, 0, 0, 255, 0, 0, 0, 0, 255, 0, 0, 0, 0, 255, 0, 0, 0, 0, 255, 128, 64, 30, 10,
          255, 255, 255, 255},
         100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.profile);
        // The pixel lists are flat, so the raster becomes one row: 18 values in 3 channels are 6
        // pixels, 28 values in 4 channels are 7.
        const int n = int(c.pixels.size()) / c.channels;
        SepRaster raster(n, 1, c.channels, c.pixels.data(), kBox);
        ASSERT_TRUE(raster.convertToLab(c.profile.c_str(), 0));
        ASSERT_EQ(raster.channelCount(), SepRaster::kLabChannels);
        std::string input;
        for (int i = 0; i < n; ++i) {
            // Bytes are turned into transicc's units: a CMYK byte of 128 becomes 128 * 100 / 255 =
            // 50.2 per cent, while with a scale of 255 the value stays 128.
            for (int k = 0; k < c.channels; ++k)
                input += std::to_string(c.pixels[size_t(i * c.channels + k)] * c.scale / 255) +
                         " ";
            input += "\n";
        }
        fptest::TempDir dir;
        fptest::writeFile(dir / "in.txt", input);
        const fptest::RunResult r =
            fptest::runProgram({"sh", "-c",
                                "transicc -i '" + c.profile + "' -o '*Lab' -t 3 -n < '" +
                                    (dir / "in.txt").string() + "'"});
        ASSERT_EQ(r.exitCode, 0) << r.out;
        std::vector<std::vector<double>> lab;
        for (const auto& row : fptest::numberRows(r.out))
            if (row.size() == 3)
                lab.push_back(row);
        ASSERT_EQ(lab.size(), size_t(n)) << r.out;
        for (int i = 0; i < n; ++i) {
            SCOPED_TRACE(i);
            // 8-bit Lab: L scaled by 2.55, a and b offset by 128; one level of rounding each.
            EXPECT_NEAR(raster.data()[3 * i] / 2.55, lab[size_t(i)][0], 1.0);
            EXPECT_NEAR(raster.data()[3 * i + 1] - 128.0, lab[size_t(i)][1], 1.5);
            EXPECT_NEAR(raster.data()[3 * i + 2] - 128.0, lab[size_t(i)][2], 1.5);
        }
    }
}

namespace {

// A colour space is either a bare name such as DeviceRGB or an array that starts with its family
// name, such as Separation. Other objects give "?", which matches no expected space.
std::string csName(CosObj image) {
    CosObj cs = CosDictGet(image, ASAtomFromString("ColorSpace"));
    if (CosObjGetType(cs) == CosName)
        return ASAtomGetString(CosNameValue(cs));
    if (CosObjGetType(cs) == CosArray)
        return ASAtomGetString(CosNameValue(CosArrayGet(cs, 0)));
    return "?";
}

} // namespace

// Images of rasters in a document: the colour space of each kind, the samples as they are, DCT
// only where asked and possible.
TEST(SepRaster, MakesImagesInTheToolsDocument) {
    fptest::TempDir dir;
    doctest::makePdf(dir / "a.pdf", 1);
    doctest::ToolOnFile on(dir / "a.pdf");
    ASSERT_TRUE(on.tool) << doctest::messages(on.info);
    const int w = 64, h = 64;
    // Sized for four channels; the rasters with fewer channels use just the front part of the
    // buffer.
    std::vector<uint8_t> px(size_t(w) * h * 4);
    for (size_t i = 0; i < px.size(); ++i)
        px[i] = uint8_t(i * 7);
    const SColTable inks = twoInks();
    SepRaster gray(w, h, px.data(), kBox, nullptr);
    SepRaster two(w, h, px.data(), kBox, &inks);
    SepRaster rgb(w, h, 3, px.data(), kBox);
    SepRaster cmyk(w, h, 4, px.data(), kBox);
    SepRaster lab(w, h, 3, px.data(), kBox);
    ASSERT_TRUE(lab.convertToLab(nullptr, 0));
    struct Case {
        const char* name;
        const SepRaster* raster;
        SepRaster::Compression compression;
        std::string space;
        std::string filter;
    };
    // The number of inks decides between Separation and DeviceN for rasters with a table; the
    // others follow from their channel count or from being Lab.
    const Case cases[] = {
        {"one ink", &gray, SepRaster::Compression::Flate, "Separation", "FlateDecode"},
        {"two inks", &two, SepRaster::Compression::Flate, "DeviceN", "FlateDecode"},
        {"rgb", &rgb, SepRaster::Compression::Flate, "DeviceRGB", "FlateDecode"},
        {"rgb dct", &rgb, SepRaster::Compression::DCTWhereItSuits, "DeviceRGB", "DCTDecode"},
        {"cmyk", &cmyk, SepRaster::Compression::Flate, "DeviceCMYK", "FlateDecode"},
        {"lab", &lab, SepRaster::Compression::Flate, "Lab", "FlateDecode"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<PDFXImage> image = c.raster->makeImage(*on.tool, c.compression, 80);
        ASSERT_NE(image, nullptr);
        CosObj obj = image->object();
        EXPECT_EQ(CosIntegerValue(CosDictGet(obj, ASAtomFromString("Width"))), w);
        EXPECT_EQ(CosIntegerValue(CosDictGet(obj, ASAtomFromString("BitsPerComponent"))), 8);
        EXPECT_EQ(csName(obj), c.space);
        CosObj filter = CosDictGet(obj, ASAtomFromString("Filter"));
        // Filter may be a single name or an array of names; for an array the first filter is
        // compared.
        const std::string f = CosObjGetType(filter) == CosName
                                  ? ASAtomGetString(CosNameValue(filter))
                                  : ASAtomGetString(CosNameValue(CosArrayGet(filter, 0)));
        EXPECT_EQ(f, c.filter);
        // Flate loses nothing, so the decoded stream must equal the raster byte for byte, 64 * 64
        // * 4 = 16384 bytes for CMYK. DCT is lossy, so its samples are not compared.
        if (c.compression == SepRaster::Compression::Flate) {
            const std::string data = costest::streamData(obj);
            const size_t n = size_t(w) * h * size_t(c.raster->channelsPerPixel());
            ASSERT_EQ(data.size(), n);
            EXPECT_EQ(data, std::string(c.raster->data(), c.raster->data() + n));
        }
    }
    EXPECT_EQ(SepRaster().makeImage(*on.tool, SepRaster::Compression::Flate, 80), nullptr);
    // More than 32 channels give no image.
    SColTable many(40);
    for (int i = 0; i < 33; ++i)
        many.add(std::make_unique<SColor>(("Spot " + std::to_string(i)).c_str(), kColorNormal, 0,
                                          nullptr, 0.0));
    // 2 x 2 pixels of 33 channels take 132 bytes. The raster itself must be valid, so that the
    // null result comes from makeImage and not from an empty raster.
    std::vector<uint8_t> wide(33 * 4, 9);
    SepRaster tooMany(2, 2, wide.data(), kBox, &many);
    ASSERT_FALSE(tooMany.empty());
    EXPECT_EQ(tooMany.makeImage(*on.tool, SepRaster::Compression::Flate, 80), nullptr);
}
