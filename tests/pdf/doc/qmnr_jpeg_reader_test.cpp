/*
 * Checks the JPEG header reader on files that ImageMagick makes, with Pillow giving the expected
 * size, components, bit depth and resolution. The files are made together on first request and
 * then shared by the tests through one temporary folder and one list of contents. Damaged variants
 * are built in memory from the gray file or from scratch and must give one error and zero fields.
 * Tests whose outside programs are absent are skipped.
 */
#include "pdf/doc/qmnr_jpeg_reader.h"

#include <cstring>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/any_info.h"
#include "support/test_support.h"

namespace {

struct Made {
    const char* name;
    std::vector<std::string> convertArgs; // ImageMagick, after "convert"
};

// The tests below pick files by position, so a new entry belongs at the end; inserting one would
// shift the expected resolutions and the gray file used for damaging.
const Made kFiles[] = {
    {"rgb72",
     {"-size", "100x60", "gradient:red-blue", "-density", "72", "-units", "PixelsPerInch"}},
    {"gray100cm",
     {"-size", "90x50", "gradient:", "-colorspace", "Gray", "-density", "100", "-units",
      "PixelsPerCentimeter"}},
    {"cmyk", {"-size", "80x40", "gradient:cyan-yellow", "-colorspace", "CMYK"}},
    {"progressive",
     {"-size", "64x70", "gradient:green-white", "-interlace", "JPEG", "-density", "300", "-units",
      "PixelsPerInch"}},
    {"no density unit",
     {"-size", "33x17", "gradient:", "-colorspace", "Gray", "-units", "Undefined", "-density",
      "5"}},
};

// The .jpg ending makes ImageMagick choose the format. A failed run is reported but does not stop
// here.
std::string make(const fptest::TempDir& dir, const Made& m) {
    std::vector<std::string> argv = {"convert"};
    argv.insert(argv.end(), m.convertArgs.begin(), m.convertArgs.end());
    const std::string path = (dir / (std::string(m.name) + ".jpg")).string();
    argv.push_back(path);
    const fptest::RunResult r = fptest::runProgram(argv);
    EXPECT_EQ(r.exitCode, 0) << r.out;
    return fptest::readFile(path);
}

// The files, made once for the suite.
const fptest::TempDir& madeDir() {
    static fptest::TempDir dir;
    return dir;
}

// The first call makes the whole set, whatever index is asked for. After that the list no longer
// grows, so the returned references stay valid for the rest of the run.
const std::string& made(size_t i) {
    static std::vector<std::string> data;
    if (data.empty())
        for (const Made& m : kFiles)
            data.push_back(make(madeDir(), m));
    return data[i];
}

const unsigned char* bytes(const std::string& s) {
    return reinterpret_cast<const unsigned char*>(s.data());
}

} // namespace

// Headers of files ImageMagick made, against Pillow's reading of the same files.
TEST(QMNRJPEGReader, HeadersAgreeWithPillow) {
    if (!fptest::haveProgram("convert") || !fptest::haveProgram(fptest::python3()))
        GTEST_SKIP() << "no ImageMagick or python3";
    const fptest::TempDir& dir = madeDir();
    std::vector<std::string> argv = {fptest::python3(), (dir / "p.py").string()};
    for (size_t i = 0; i < std::size(kFiles); ++i) {
        // Called for its effect: the files must be on disk before the script opens them.
        made(i);
        argv.push_back((dir / (std::string(kFiles[i].name) + ".jpg")).string());
    }
    // JFIF unit 1 means per inch and 2 per centimetre, so 100 per centimetre is printed as 254.
    // Without a unit the factor is 0, and so is the expected resolution.
    fptest::writeFile(
        dir / "p.py",
        "import sys\nfrom PIL import Image\n"
        "for name in sys.argv[1:]:\n"
        "    im = Image.open(name)\n"
        "    unit = im.info.get('jfif_unit', 0)\n"
        "    x, y = im.info.get('jfif_density', (0, 0))\n"
        "    f = {1: 1.0, 2: 2.54}.get(unit, 0.0)\n"
        "    print(im.size[0], im.size[1], len(im.getbands()), im.bits, x * f, y * f)\n");
    const fptest::RunResult r = fptest::runProgram(argv);
    ASSERT_EQ(r.exitCode, 0) << r.out;
    std::istringstream in(r.out);
    for (size_t i = 0; i < std::size(kFiles); ++i) {
        SCOPED_TRACE(kFiles[i].name);
        const std::string& data = made(i);
        int w = -1, h = -1, n = -1, bits = -1;
        double xr = -1, yr = -1;
        in >> w >> h >> n >> bits >> xr >> yr;
        AnyInfo info;
        QMNRJPEGReader reader(bytes(data), data.size(), &info);
        EXPECT_EQ(info.count(), 0);
        EXPECT_EQ(reader.width, w);
        EXPECT_EQ(reader.height, h);
        EXPECT_EQ(int(reader.components), n);
        EXPECT_EQ(int(reader.bitsPerComponent), bits);
        EXPECT_NEAR(reader.xResolution, xr, 1e-9);
        EXPECT_NEAR(reader.yResolution, yr, 1e-9);
    }
}

TEST(QMNRJPEGReader, StatedResolutions) {
    if (!fptest::haveProgram("convert"))
        GTEST_SKIP() << "no ImageMagick";
    struct Case {
        int made;
        double dpi;
    };
    // The second file states 100 per centimetre, which is 254 dpi. The CMYK file is given no
    // density and the last one no unit, so neither has a resolution to report.
    const Case cases[] = {{0, 72}, {1, 254}, {2, 0}, {4, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(kFiles[c.made].name);
        const std::string& data = made(size_t(c.made));
        AnyInfo info;
        QMNRJPEGReader reader(bytes(data), data.size(), &info);
        EXPECT_NEAR(reader.xResolution, c.dpi, 1e-9);
        EXPECT_NEAR(reader.yResolution, c.dpi, 1e-9);
    }
}

// Bad blocks give the reader's errors, one each, a zero result and no read past the block (the
// block is copied into a buffer of its own size, so the sanitizer build sees any overrun).
TEST(QMNRJPEGReader, BadBlocksGiveErrors) {
    if (!fptest::haveProgram("convert"))
        GTEST_SKIP() << "no ImageMagick";
    const std::string& gray = made(1);
    // Two components: the SOF0 segment rewritten with a second component.
    std::string two = gray;
    // From the marker on there are two bytes of marker, two of length, one of precision and two
    // each of height and width, which puts the component count at offset 9.
    const size_t sof = two.find("\xFF\xC0");
    ASSERT_NE(sof, std::string::npos);
    ASSERT_EQ(two[sof + 9], '\x01');
    // A component takes three bytes, so the segment length grows from 11 to 14; otherwise the
    // header would be rejected for its length before its colour is looked at.
    two[sof + 3] = char(two[sof + 3] + 3);
    two[sof + 9] = 2;
    // Offset 13 is just behind the first component's three bytes. The explicit length keeps the
    // zero byte in the string.
    two.insert(sof + 13, std::string("\x02\x11\x00", 3));
    // The fixed seed gives the same bytes on every run.
    std::mt19937 rng(31);
    std::string garbage(4096, '\0');
    for (char& c : garbage)
        c = char(rng());
    struct Case {
        const char* name;
        std::string data;
        uint16_t code;
        const char* text; // null: libjpeg's own message
    };
    const Case cases[] = {
        {"two components", two, QMNRJPEGReader::kErrorColour, "JPEG: color is not Gray/RGB/CMYK"},
        {"cut inside the header", gray.substr(0, 40), QMNRJPEGReader::kErrorHeader, nullptr},
        {"cut after the marker", gray.substr(0, 2), QMNRJPEGReader::kErrorHeader, nullptr},
        {"garbage", garbage, QMNRJPEGReader::kErrorHeader, nullptr},
        {"empty", std::string(), QMNRJPEGReader::kErrorHeader, nullptr},
        {"tables only", std::string("\xFF\xD8\xFF\xD9", 4), QMNRJPEGReader::kErrorHeader, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<unsigned char> block(c.data.begin(), c.data.end());
        AnyInfo info;
        // An empty vector may return any pointer from data(), so null is passed explicitly to make
        // the empty case definite.
        QMNRJPEGReader reader(block.empty() ? nullptr : block.data(), block.size(), &info);
        EXPECT_EQ(reader.width, 0);
        EXPECT_EQ(reader.height, 0);
        EXPECT_EQ(reader.components, 0u);
        EXPECT_EQ(reader.bitsPerComponent, 0u);
        EXPECT_EQ(reader.xResolution, 0);
        // Stops the test here if the count is wrong, since the message read next must exist to
        // fill in severity and code.
        ASSERT_EQ(info.count(), 1);
        int severity;
        uint16_t code;
        const char* text = info.getMessage(0, &severity, &code);
        EXPECT_EQ(severity, kInfoError);
        EXPECT_EQ(code, c.code);
        ASSERT_NE(text, nullptr);
        if (c.text)
            EXPECT_STREQ(text, c.text);
        else
            EXPECT_GT(strlen(text), 5u) << "libjpeg's message";
    }
    // Without a message list the reader still answers.
    QMNRJPEGReader quiet(reinterpret_cast<const unsigned char*>(garbage.data()), 100, nullptr);
    // The same kind of failure as above, but with nowhere to report it: the zero width is the only
    // sign the caller gets.
    EXPECT_EQ(quiet.width, 0);
}
