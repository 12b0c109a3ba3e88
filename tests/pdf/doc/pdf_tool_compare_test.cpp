/*
 * Checks the comparison of two rendered pages, which looks at box sizes first and then at process
 * colours and the pixels of stored view images. Pair holds two one-page documents with a tool
 * each; the first tool compares and reports. putView() plants a tiny image with known pixels, so
 * count, message and difference mask can be predicted, while the last test lets the tools render
 * real images. The comparison reads the image stored with the page, so it has to be made again
 * when the content changes. Results show in the return value, the messages and the Difference
 * stream under KRVS_Tools.
 */
#include "pdf/doc/pdf_tool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "pdf/cos/cos_access.h"
#include "pdf/cos/page_boxes.h"
#include "pdf/cos/pdf_view_image.h"
#include "pdf/doc/pdf_tool_util.h"
#include "pdf/doc/support/doc_fixture.h"
#include "support/reader_boxes.h"

using namespace costest;
using namespace doctest;
namespace fs = std::filesystem;

namespace {

// Two one-page documents, the tool of the first reporting into info.
struct Pair {
    // The tools are built from the documents and the info addresses, so those members are declared
    // first and destroyed last.
    Pair()
        : a(1), b(1), tool(a.pd(), FilePath(), &info, nullptr, nullptr, FilePath()),
          other(b.pd(), FilePath(), &otherInfo, nullptr, nullptr, FilePath()) {}
    AnyInfo info;
    AnyInfo otherInfo;
    TestDoc a;
    TestDoc b;
    PDFTool tool;
    PDFTool other;
};

// 10 is not a multiple of 8, so a row of the 1-bit difference mask takes 2 bytes, the last 6 bits
// being padding.
constexpr int kW = 10;
constexpr int kH = 8;

// A view image of kW x kH RGB pixels, all gray 128 except the given ones.
struct Pixel {
    int x, y;
    unsigned char r, g, b;
};
void putView(TestDoc& doc, const std::vector<Pixel>& changed) {
    std::string data(kW * kH * 3, static_cast<char>(128));
    for (const Pixel& p : changed) {
        // Three bytes a pixel, row by row: (4, 4) starts at (4 * 10 + 4) * 3 = 132.
        const size_t i = (static_cast<size_t>(p.y) * kW + p.x) * 3;
        data[i] = static_cast<char>(p.r);
        data[i + 1] = static_cast<char>(p.g);
        data[i + 2] = static_cast<char>(p.b);
    }
    CosDoc c = doc.cos();
    CosObj attrs = dict(c);
    CosDictPutKeyString(attrs, "Width", integer(c, kW));
    CosDictPutKeyString(attrs, "Height", integer(c, kH));
    CosDictPutKeyString(attrs, "BitsPerComponent", integer(c, 8));
    CosDictPutKeyString(attrs, "ColorSpace", name(c, "DeviceRGB"));
    // This new dictionary replaces an existing KRVS_Tools with everything in it, so a test that
    // wants a Difference entry has to add it after putView().
    CosObj tools = dict(c, true);
    CosDictPutKeyString(tools, "ViewImage", stream(c, data, attrs));
    CosDictPutKeyString(doc.page(0), "KRVS_Tools", tools);
}

// Gives a null object when no difference image is stored, which tests use to see that none was
// written.
CosObj difference(TestDoc& doc) {
    return dictGet(dictGet(doc.page(0), "KRVS_Tools"), "Difference");
}

} // namespace

TEST(PDFToolCompare, CountsInnerPixelsAboveTheThreshold) {
    struct Case {
        const char* what;
        std::vector<Pixel> changed;
        int count;
    };
    // The channel differences are added up: 130 against 128 three times is 6 and tolerated, 3 + 2
    // + 2 = 7 counts. The outermost rows and columns are ignored, which leaves (1, 1) to (8, 6),
    // the two corners changed in the last case.
    const Case cases[] = {
        {"equal", {}, 0},
        {"border pixel", {{0, 3, 255, 0, 0}}, 0},
        {"sum 6", {{4, 4, 130, 130, 130}}, 0},
        {"sum 7", {{4, 4, 131, 130, 130}}, 1},
        {"two inner", {{1, 1, 0, 0, 0}, {8, 6, 255, 255, 255}}, 2},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Pair p;
        putView(p.a, {});
        putView(p.b, k.changed);
        CosObj earlier = stream(p.a.cos(), "old", dict(p.a.cos()));
        CosDictPutKeyString(dictGet(p.a.page(0), "KRVS_Tools"), "Difference", earlier);
        EXPECT_EQ(p.tool.compareRenderedPage(0, p.other, 0, "TrimBox",
                                             PDFTool::Mismatches::Warnings,
                                             PDFTool::DifferenceImage::Stored),
                  k.count == 0);
        if (k.count == 0) {
            EXPECT_EQ(p.info.count(), 0) << messages(p.info);
            // An equal comparison leaves an earlier difference image.
            EXPECT_TRUE(CosObjEqual(difference(p.a), earlier));
            continue;
        }
        char text[64];
        // The percentage refers to all 80 pixels, border included: 1 pixel is 1.250% and 2 are
        // 2.500%. The leading 1 marks a warning.
        std::snprintf(text, sizeof text, "1 1802 %.3f%%  =  %d\n", k.count * 100.0 / (kW * kH),
                      k.count);
        EXPECT_EQ(messages(p.info), text);
        CosObj image = difference(p.a);
        ASSERT_EQ(CosObjGetType(image), CosStream);
        CosObj attrs = CosStreamDict(image);
        EXPECT_TRUE(CosBooleanValue(CosDictGetKeyString(attrs, "ImageMask")));
        EXPECT_EQ(CosIntegerValue(CosDictGetKeyString(attrs, "BitsPerComponent")), 1);
        EXPECT_EQ(CosIntegerValue(CosDictGetKeyString(attrs, "Width")), kW);
        EXPECT_EQ(CosIntegerValue(CosDictGetKeyString(attrs, "Height")), kH);
        EXPECT_EQ(CosIntegerValue(CosDictGetKeyString(attrs, "NPix")), k.count);
        EXPECT_EQ(atomText(CosDictGetKeyString(attrs, "NBox")), "TrimBox");
        EXPECT_FALSE(CosDictKnownKeyString(attrs, "Filter"));
        // With Decode [1 0] the set bits of an image mask are the ones that paint, so the changed
        // pixels get marked.
        CosObj decode = CosDictGetKeyString(attrs, "Decode");
        EXPECT_EQ(pdfGetInt(CosArrayGet(decode, 0)), 1);
        EXPECT_EQ(pdfGetInt(CosArrayGet(decode, 1)), 0);
        // The mask records the compared box. This page defines no TrimBox, so that is the full 612
        // x 792.
        double box[4];
        pdfGetRect(CosDictGetKeyString(attrs, "BBox"), box);
        EXPECT_EQ(box[2], 612);
        EXPECT_EQ(box[3], 792);
        // Set bits are the changed pixels, first row at the top.
        const std::string bits = streamData(image);
        ASSERT_EQ(bits.size(), static_cast<size_t>(kH * 2));
        for (const Pixel& px : k.changed) {
            // Pixels are packed from the high bit down: (8, 6) is the top bit of byte 6 * 2 + 1 =
            // 13.
            const bool set =
                (static_cast<unsigned char>(bits[px.y * 2 + px.x / 8]) >> (7 - px.x % 8)) & 1;
            EXPECT_TRUE(set) << px.x << "," << px.y;
        }
    }
}

TEST(PDFToolCompare, BoxSizesDecideFirst) {
    struct Case {
        double widthDelta;
        bool error;
        const char* expected;
    };
    // 0.05 points pass as equal and 0.2 do not. An empty text stands for sizes that pass, after
    // which the pixels are compared.
    const Case cases[] = {
        {0.05, false, ""},
        {0.2, false, "1 1800 TrimBox\n"},
        {0.2, true, "2 1800 TrimBox\n"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.widthDelta << k.error);
        Pair p;
        putView(p.a, {});
        // One inner pixel differs, so the result is false in all three cases, and the message code
        // shows which check decided.
        putView(p.b, {{4, 4, 0, 0, 0}});
        CosDictPutKeyString(p.a.page(0), "TrimBox", numbers(p.a.cos(), {10, 10, 500, 700}));
        CosDictPutKeyString(p.b.page(0), "TrimBox",
                            numbers(p.b.cos(), {10, 10, 500 + k.widthDelta, 700}));
        const bool equal = p.tool.compareRenderedPage(0, p.other, 0, "TrimBox",
                                                      k.error ? PDFTool::Mismatches::Errors
                                                              : PDFTool::Mismatches::Warnings,
                                                      PDFTool::DifferenceImage::Stored);
        EXPECT_FALSE(equal);
        if (*k.expected) {
            // Nothing else is compared.
            EXPECT_EQ(messages(p.info), k.expected);
            EXPECT_EQ(CosObjGetType(difference(p.a)), CosNull);
        } else {
            EXPECT_EQ(codes(p.info), std::vector<int>{1802});
        }
    }
}

// Pages are compared in the sizes readers show: a crop or bleed box reaching past the media
// counts as its part on the media.
TEST(PDFToolCompare, BoxSizesAreThoseAReaderShows) {
    struct Case {
        const char* what;
        bool otherBleed; // the other page's bleed box narrower than its media
    };
    const Case cases[] = {{"the other page holds its boxes inside its media", false},
                          {"the other page's bleed box is narrower", true}};
    fptest::TempDir dir;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        for (const char* box : {"CropBox", "BleedBox", "TrimBox", "ArtBox"}) {
            SCOPED_TRACE(box);
            Pair p;
            putView(p.a, {});
            putView(p.b, {});
            // The media is 612 x 792. Crop and bleed box pass it on all four sides, so their part
            // on the media equals the other page's default boxes. The trim box runs to y 833, 41
            // points over the top edge.
            CosDictPutKeyString(p.a.page(0), "CropBox", numbers(p.a.cos(), {-20, -30, 700, 900}));
            CosDictPutKeyString(p.a.page(0), "BleedBox", numbers(p.a.cos(), {-40, -40, 640, 880}));
            CosDictPutKeyString(p.a.page(0), "TrimBox", numbers(p.a.cos(), {9, 9, 586, 833}));
            CosDictPutKeyString(p.b.page(0), "TrimBox", numbers(p.b.cos(), {9, 9, 586, 792}));
            // A bleed box 600 wide against 612 has to be reported, but when another box is
            // compared it must not matter.
            if (k.otherBleed)
                CosDictPutKeyString(p.b.page(0), "BleedBox", numbers(p.b.cos(), {0, 0, 600, 792}));
            // The expected result comes from a reader's view of the saved files, not from numbers
            // fixed in the test.
            p.a.save(dir / "a.pdf");
            p.b.save(dir / "b.pdf");
            const auto ra = fptest::readerPageBox(dir / "a.pdf", 1, box);
            const auto rb = fptest::readerPageBox(dir / "b.pdf", 1, box);
            // Width and height count, with a tolerance of 0.1 points; the position of the box
            // plays no part.
            const bool differ = std::fabs((ra[2] - ra[0]) - (rb[2] - rb[0])) > 0.1 ||
                                std::fabs((ra[3] - ra[1]) - (rb[3] - rb[1])) > 0.1;
            const bool equal =
                p.tool.compareRenderedPage(0, p.other, 0, box, PDFTool::Mismatches::Warnings,
                                           PDFTool::DifferenceImage::Stored);
            // Both images are plain gray and the pages have no content of their own, so a false
            // result can come from the box sizes alone.
            EXPECT_EQ(equal, !differ) << messages(p.info);
            const std::vector<int> got = codes(p.info);
            EXPECT_EQ(std::count(got.begin(), got.end(), 1800), differ ? 1 : 0) << messages(p.info);
        }
    }
}

TEST(PDFToolCompare, ColoursAndMissingImages) {
    // Different process inks: 1801 stays a warning under the error flag, pixels still compared.
    Pair p;
    setContents(p.a, 0, "0 0 0 1 k 100 100 50 50 re f\n");
    setContents(p.b, 0, "1 0 0 0 k 100 100 50 50 re f\n");
    putView(p.a, {});
    putView(p.b, {{4, 4, 0, 0, 0}});
    EXPECT_FALSE(p.tool.compareRenderedPage(0, p.other, 0, "MediaBox", PDFTool::Mismatches::Errors,
                                            PDFTool::DifferenceImage::Skipped));
    EXPECT_EQ(messages(p.info), "1 1801 \n2 1802 1.250%  =  1\n");
    // Skipped keeps the difference image from being stored although a pixel differs.
    EXPECT_EQ(CosObjGetType(difference(p.a)), CosNull);
    // Same pixels, other colours: false with only 1801.
    Pair q;
    setContents(q.a, 0, "0 0 0 1 k 100 100 50 50 re f\n");
    setContents(q.b, 0, "1 0 0 0 k 100 100 50 50 re f\n");
    putView(q.a, {});
    putView(q.b, {});
    EXPECT_FALSE(q.tool.compareRenderedPage(0, q.other, 0, "MediaBox",
                                            PDFTool::Mismatches::Warnings,
                                            PDFTool::DifferenceImage::Stored));
    EXPECT_EQ(codes(q.info), std::vector<int>{1801});
    // No view image on the other page: 1802 without text.
    Pair r;
    putView(r.a, {});
    // Neither page was given content, so no colour message mixes in and the missing image decides
    // alone.
    EXPECT_FALSE(r.tool.compareRenderedPage(0, r.other, 0, "MediaBox", PDFTool::Mismatches::Errors,
                                            PDFTool::DifferenceImage::Stored));
    EXPECT_EQ(messages(r.info), "2 1802 \n");
}

TEST(PDFToolCompare, RenderedVersionsOfAPage) {
    fptest::TempDir dir;
    const std::string master = "0 0 1 rg 100 100 300 400 re f\n1 0 0 rg 200 300 50 50 re f\n";
    Pair p;
    setContents(p.a, 0, master);
    setContents(p.b, 0, master);
    int32_t count = 0;
    // At 36 dpi a point is half a pixel, which the pixel counts below depend on.
    ASSERT_TRUE(p.tool.makeViewImages(0, 0, &count, 36, 512, nullptr, nullptr, nullptr));
    ASSERT_TRUE(p.other.makeViewImages(0, 0, &count, 36, 512, nullptr, nullptr, nullptr));
    EXPECT_TRUE(p.tool.compareRenderedPage(0, p.other, 0, "CropBox", PDFTool::Mismatches::Warnings,
                                           PDFTool::DifferenceImage::Stored))
        << messages(p.info);
    // The version moves the red square by 20 points: two strips of 10 x 25 pixels at 36 dpi.
    setContents(p.b, 0, "0 0 1 rg 100 100 300 400 re f\n1 0 0 rg 220 300 50 50 re f\n");
    // Without a new view image the comparison would still see the old page and find it equal.
    ASSERT_TRUE(p.other.makeViewImages(0, 0, &count, 36, 512, nullptr, nullptr, nullptr));
    EXPECT_FALSE(p.tool.compareRenderedPage(0, p.other, 0, "CropBox", PDFTool::Mismatches::Warnings,
                                            PDFTool::DifferenceImage::Stored));
    CosObj image = difference(p.a);
    ASSERT_EQ(CosObjGetType(image), CosStream);
    const int npix = CosIntegerValue(CosDictGetKeyString(CosStreamDict(image), "NPix"));
    // From x 200 to 220 red turns blue, from 250 to 270 blue turns red. Two strips of 250 pixels
    // make 500, and the range leaves room for how edges are rounded.
    EXPECT_GT(npix, 450);
    EXPECT_LT(npix, 550);
    int bits = 0;
    for (unsigned char byte : streamData(image))
        bits += __builtin_popcount(byte);
    // NPix has to agree with the mask, which also means that padding bits at the row ends stay
    // zero.
    EXPECT_EQ(bits, npix);
    // The document with its difference image is sound.
    const fs::path out = dir / "compared.pdf";
    saveCopy(p.tool, out);
    EXPECT_EQ(checkAll(out), "");
}
