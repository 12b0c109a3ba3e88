#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_ximage.h"
#include "pdf/cos/support/cos_host.h"
#include "pdf/cos/support/image_pages.h"
#include "support/test_support.h"

using namespace costest;
using namespace std::string_literals;
namespace fs = std::filesystem;

namespace {

// An Indexed RGB space whose entry e is (e, 2e, 255 - e) mod 256.
CosObj indexedRGB(CosDoc c) {
    std::string table(256 * 3, '\0');
    for (int e = 0; e < 256; ++e) {
        table[e * 3] = static_cast<char>(e);
        table[e * 3 + 1] = static_cast<char>(2 * e);
        table[e * 3 + 2] = static_cast<char>(255 - e);
    }
    CosObj a = CosNewArray(c, false, 4);
    CosArrayPut(a, 0, name(c, "Indexed"));
    CosArrayPut(a, 1, name(c, "DeviceRGB"));
    CosArrayPut(a, 2, integer(c, 255));
    CosArrayPut(a, 3, CosNewString(c, false, table.data(), table.size()));
    return a;
}

} // namespace

TEST(PDFXImageSamples, ReadsPixelsAtEveryDepth) {
    TestDoc d;
    CosDoc c = d.cos();
    struct Case {
        const char* what;
        CosObj space;
        int w, h, bpc;
        std::string data;
        CosObj decode;
        int x, y;
        std::vector<double> want;
    } cases[] = {
        {"1 bit", name(c, "DeviceGray"), 3, 1, 1, "\x40"s, CosNewNull(), 1, 0, {1}},
        {"1 bit zero", name(c, "DeviceGray"), 3, 1, 1, "\x40"s, CosNewNull(), 0, 0, {0}},
        {"4 bit 15", name(c, "DeviceGray"), 2, 1, 4, "\x0f"s, CosNewNull(), 1, 0, {1}},
        {"clipped corner",
         name(c, "DeviceGray"),
         2,
         3,
         8,
         "\x01\x02\x03\x04\x05\x06"s,
         CosNewNull(),
         -5,
         6,
         {5 / 255.0}},
        {"16 bit",
         name(c, "DeviceGray"),
         1,
         1,
         16,
         "\x80\x00"s,
         CosNewNull(),
         0,
         0,
         {32768 / 65535.0}},
        {"rgb decode",
         name(c, "DeviceRGB"),
         1,
         1,
         8,
         "\xff\x00\x80"s,
         numbers(c, {0, 0.5, 1, 0, 0, 1}),
         0,
         0,
         {0.5, 1, 128 / 255.0}},
        {"indexed decode 0 255",
         indexedRGB(c),
         2,
         1,
         8,
         "\x00\x07"s,
         numbers(c, {0, 255}),
         1,
         0,
         {7 / 255.0, 14 / 255.0, 248 / 255.0}},
        {"lab", name(c, "DeviceGray"), 1, 1, 8, "\xff"s, CosNewNull(), 0, 0, {1}},
    };
    // A Lab space without Decode: L 0..100, a and b over the Range.
    CosObj labDict = dict(c);
    CosDictPutKeyString(labDict, "WhitePoint", numbers(c, {0.9505, 1, 1.089}));
    CosDictPutKeyString(labDict, "Range", numbers(c, {-50, 50, -20, 80}));
    CosObj lab = CosNewArray(c, false, 2);
    CosArrayPut(lab, 0, name(c, "Lab"));
    CosArrayPut(lab, 1, labDict);
    cases[7] = {"lab", lab, 1, 1, 8, "\xff\x00\xff"s, CosNewNull(), 0, 0, {100, -50, 80}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        PDFXImage img(ASAtomNull, imageStream(c, k.space, k.w, k.h, k.bpc, k.data, k.decode),
                      nullptr);
        std::vector<double> got(k.want.size(), -1);
        img.readPixel(k.x, k.y, got.data());
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_NEAR(got[i], k.want[i], 1e-4) << i;
    }
    // A row beyond short data reads as 0.
    PDFXImage cut(ASAtomNull, imageStream(c, name(c, "DeviceGray"), 2, 3, 8, "\x09\x09"s), nullptr);
    double v = -1;
    cut.readPixel(0, 2, &v);
    EXPECT_EQ(v, 0);
    cut.readPixel(1, 0, &v);
    EXPECT_NEAR(v, 9 / 255.0, 1e-9);
}

TEST(PDFXImageSamples, RangeMasksByColorantOrSum) {
    TestDoc d;
    CosDoc c = d.cos();
    // CMYK pixels: (255,255,255,255), (0,0,0,0), (0,255,0,0).
    PDFXImage cmyk(ASAtomNull,
                   imageStream(c, name(c, "DeviceCMYK"), 3, 1, 8,
                               "\xff\xff\xff\xff\x00\x00\x00\x00\x00\xff\x00\x00"s),
                   nullptr);
    ASUns8 mask[1];
    ASSERT_TRUE(cmyk.makeRangeMask(mask, 3.99, 4.01, ASAtomFromString("All")));
    EXPECT_EQ(mask[0], 0x80);
    ASSERT_TRUE(cmyk.makeRangeMask(mask, 0.5, 1, ASAtomFromString("Magenta")));
    EXPECT_EQ(mask[0], 0xa0);
    ASSERT_TRUE(cmyk.makeRangeMask(mask, 0, 0.5, ASAtomNull));
    EXPECT_EQ(mask[0], 0x40);
    // Indexed with Decode [0 255]: sample 7 takes entry 7 (green 14/255).
    PDFXImage ind(ASAtomNull,
                  imageStream(c, indexedRGB(c), 9, 2, 8,
                              std::string(9, '\x07') + std::string(9, 'x'), numbers(c, {0, 255})),
                  nullptr);
    ASUns8 two[4];
    // No colorant of an RGB base is named: the sum of the entry's bytes (7 + 14 + 248) / 255.
    ASSERT_TRUE(ind.makeRangeMask(two, 269 / 255.0 - 1e-6, 269 / 255.0 + 1e-6, ASAtomNull));
    EXPECT_EQ(two[0], 0xff);
    EXPECT_EQ(two[1], 0x80);
    EXPECT_EQ(two[2], 0);
    EXPECT_EQ(two[3], 0);
    // Short data are read padded with 0: only the padding lies at 0.
    PDFXImage cut(ASAtomNull, imageStream(c, name(c, "DeviceGray"), 8, 2, 8, "short"s), nullptr);
    ASSERT_TRUE(cut.makeRangeMask(two, 0, 0.001, ASAtomNull));
    EXPECT_EQ(two[0], 0x07);
    EXPECT_EQ(two[1], 0xff);
}

TEST(PDFXImageSamples, UniformColourFromDecodeTablesOrAScan) {
    TestDoc d;
    CosDoc c = d.cos();
    // Decode [0.5 0.5 0.2 0.2 0.7 0.7]: one colour without reading (the data is not even there).
    PDFXImage flat(ASAtomNull,
                   imageStream(c, name(c, "DeviceRGB"), 4, 4, 8, "",
                               numbers(c, {0.5, 0.5, 0.2, 0.2, 0.7, 0.7})),
                   nullptr);
    ASFixed out[4];
    ASSERT_TRUE(flat.getUniformColor(out));
    EXPECT_NEAR(out[1] / 65536.0, 0.2, 1e-4);
    // Indexed, all samples 7 with Decode [0 255]: the colour of entry 7, cached in KRVSCCOL.
    PDFXImage ind(
        ASAtomNull,
        imageStream(c, indexedRGB(c), 30, 20, 8, std::string(600, '\x07'), numbers(c, {0, 255})),
        nullptr);
    ASSERT_TRUE(ind.getUniformColor(out));
    EXPECT_NEAR(out[0] / 65536.0, 7 / 255.0, 1e-4);
    EXPECT_NEAR(out[2] / 65536.0, 248 / 255.0, 1e-4);
    CosObj cached = pdfDictGet(ind.object(), "KRVSCCOL");
    ASSERT_EQ(CosObjGetType(cached), CosArray);
    EXPECT_EQ(CosArrayLength(cached), 3);
    // One differing pixel at the very end makes it no single colour.
    std::string mixed(3 * 5000, '\x10');
    mixed[mixed.size() - 1] = '\x11';
    PDFXImage many(ASAtomNull, imageStream(c, name(c, "DeviceRGB"), 100, 50, 8, mixed), nullptr);
    EXPECT_FALSE(many.getUniformColor(out));
    EXPECT_FALSE(CosDictKnownKeyString(CosStreamDict(many.object()), "KRVSCCOL"));
    // A short read is no single colour; 4-bit images are not scanned.
    PDFXImage cut(ASAtomNull, imageStream(c, name(c, "DeviceGray"), 10, 10, 8, "aaaa"), nullptr);
    EXPECT_FALSE(cut.getUniformColor(out));
    PDFXImage four(ASAtomNull, imageStream(c, name(c, "DeviceGray"), 2, 1, 4, "\x55"s), nullptr);
    EXPECT_FALSE(four.getUniformColor(out));
    // Changing Decode forgets the cache.
    PDFXImage gray(ASAtomNull, imageStream(c, name(c, "DeviceGray"), 2, 2, 8, "\x40\x40\x40\x40"s),
                   nullptr);
    ASSERT_TRUE(gray.getUniformColor(out));
    EXPECT_TRUE(CosDictKnownKeyString(CosStreamDict(gray.object()), "KRVSCCOL"));
    ASSERT_TRUE(gray.invert());
    EXPECT_FALSE(CosDictKnownKeyString(CosStreamDict(gray.object()), "KRVSCCOL"));
    ASSERT_TRUE(gray.getUniformColor(out));
    EXPECT_NEAR(out[0] / 65536.0, 1 - 64 / 255.0, 1e-4);
}

TEST(PDFXImageSamples, UsedComponentsScanCacheAndShortReads) {
    TestDoc d;
    CosDoc c = d.cos();
    // 8-bit CMYK whose Black stays below 3, large enough to cache (200 x 50 x 4 = 40000 bytes).
    const int w = 200, h = 50;
    std::string data(static_cast<size_t>(w) * h * 4, '\0');
    for (size_t p = 0; p < data.size() / 4; ++p) {
        data[p * 4] = static_cast<char>(p % 7 == 0 ? 200 : 0);
        data[p * 4 + 1] = static_cast<char>(p % 5 == 0 ? 3 : 1);
        data[p * 4 + 3] = static_cast<char>(p % 3);
    }
    PDFXImage cmyk(ASAtomNull, imageStream(c, name(c, "DeviceCMYK"), w, h, 8, data), nullptr);
    ASUns8 used[4];
    ASSERT_TRUE(cmyk.getUsedComponents(used));
    EXPECT_EQ(std::vector<ASUns8>(used, used + 4), (std::vector<ASUns8>{1, 1, 0, 0}));
    CosObj cached = pdfDictGet(cmyk.object(), "KRVSUCOL");
    ASSERT_EQ(CosObjGetType(cached), CosArray);
    EXPECT_TRUE(CosBooleanValue(CosArrayGet(cached, 0)));
    EXPECT_FALSE(CosBooleanValue(CosArrayGet(cached, 3)));
    // The cache answers the next call (made false for Cyan here to show it is read).
    CosArrayPut(cached, 0, CosNewBoolean(c, false, false));
    ASSERT_TRUE(cmyk.getUsedComponents(used));
    EXPECT_EQ(used[0], 0);
    // Short data are read padded with 0, which carries no ink: the scan ends and is kept.
    PDFXImage cut(ASAtomNull,
                  imageStream(c, name(c, "DeviceCMYK"), w, h, 8, data.substr(0, 40000 - 8)),
                  nullptr);
    ASSERT_TRUE(cut.getUsedComponents(used));
    EXPECT_EQ(std::vector<ASUns8>(used, used + 4), (std::vector<ASUns8>{1, 1, 0, 0}));
    EXPECT_TRUE(CosDictKnownKeyString(CosStreamDict(cut.object()), "KRVSUCOL"));
    // RGB is all used without a scan; no colour space is false.
    PDFXImage rgb(ASAtomNull, imageStream(c, name(c, "DeviceRGB"), 1, 1, 8, ""), nullptr);
    ASSERT_TRUE(rgb.getUsedComponents(used));
    EXPECT_EQ(std::vector<ASUns8>(used, used + 3), (std::vector<ASUns8>{1, 1, 1}));
    PDFXImage none;
    EXPECT_FALSE(none.getUsedComponents(used));
}

TEST(PDFXImageSamples, InvertTwiceRemovesDecodeAndIndexedTablesInvert) {
    TestDoc d;
    CosDoc c = d.cos();
    PDFXImage gray(ASAtomNull, imageStream(c, name(c, "DeviceGray"), 2, 1, 8, "ab"), nullptr);
    ASSERT_TRUE(gray.invert());
    CosObj decode = pdfDictGet(gray.object(), "Decode");
    ASSERT_EQ(CosObjGetType(decode), CosArray);
    EXPECT_EQ(pdfGetNumber(CosArrayGet(decode, 0)), 1);
    ASSERT_TRUE(gray.invert());
    EXPECT_FALSE(CosDictKnownKeyString(CosStreamDict(gray.object()), "Decode"));
    PDFXImage ind(ASAtomNull, imageStream(c, indexedRGB(c), 2, 1, 8, "\x00\x01"s), nullptr);
    CosObj before = pdfDictGet(ind.object(), "ColorSpace");
    ASSERT_TRUE(ind.invert());
    CosObj after = pdfDictGet(ind.object(), "ColorSpace");
    EXPECT_FALSE(CosObjEqual(before, after));
    double v[3];
    ind.readPixel(1, 0, v);
    EXPECT_NEAR(v[0], 254 / 255.0, 1e-9);
    EXPECT_NEAR(v[2], 1 / 255.0, 1e-9);
    CosObj labDict = dict(c);
    CosDictPutKeyString(labDict, "WhitePoint", numbers(c, {0.9505, 1, 1.089}));
    CosObj lab = CosNewArray(c, false, 2);
    CosArrayPut(lab, 0, name(c, "Lab"));
    CosArrayPut(lab, 1, labDict);
    PDFXImage labImage(ASAtomNull, imageStream(c, lab, 1, 1, 8, "abc"), nullptr);
    EXPECT_FALSE(labImage.invert());
}

TEST(PDFXImageSamples, ToneCurvesInMemoryAndThroughATemporaryFile) {
    fptest::TempDir dir;
    TestDoc d;
    CosDoc c = d.cos();
    // 1 bit, no curves: an 8-bit image of 0 and 255.
    PDFXImage bits(ASAtomNull, imageStream(c, name(c, "DeviceGray"), 8, 1, 1, "\xa5"s), nullptr);
    std::unique_ptr<PDFXImage> eight(
        bits.applyCurves(nullptr, PDFCSpace::CurveSense::Direct, nullptr));
    ASSERT_TRUE(eight);
    EXPECT_EQ(eight->attrs().bits, 8);
    EXPECT_EQ(streamData(eight->object()), "\xff\x00\xff\x00\x00\xff\x00\xff"s);
    // A curve and its inverse form on RGB with Decode; chunked through a file of 1-row chunks.
    ASUns8 curve[256];
    for (int i = 0; i < 256; ++i)
        curve[i] = static_cast<ASUns8>(i / 2);
    const ASUns8* curves[3] = {curve, nullptr, curve};
    const int w = 16, h = 9;
    std::string data(static_cast<size_t>(w) * h * 3, '\0');
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>(i * 7 % 256);
    CosObj src =
        imageStream(c, name(c, "DeviceRGB"), w, h, 8, data, numbers(c, {0, 1, 1, 0, 0, 1}));
    for (const char* folder : {static_cast<const char*>(nullptr), dir.path().c_str()}) {
        for (bool inverse : {false, true}) {
            SCOPED_TRACE(std::string(folder ? "file" : "memory") + (inverse ? " inverse" : ""));
            PDFXImage img(ASAtomNull, src, nullptr);
            PDFXImage::setChunkLimit(folder ? w * 3 : 104857600);
            std::unique_ptr<PDFXImage> toned(img.applyCurves(
                curves, inverse ? PDFCSpace::CurveSense::Inverted : PDFCSpace::CurveSense::Direct,
                folder));
            PDFXImage::setChunkLimit(104857600);
            ASSERT_TRUE(toned);
            const std::string got = streamData(toned->object());
            ASSERT_EQ(got.size(), data.size());
            for (size_t i = 0; i < data.size(); ++i) {
                const int s = static_cast<ASUns8>(data[i]);
                const int k = static_cast<int>(i % 3);
                const int dv = k == 1 ? 255 - s : s;
                const int want = k == 1 ? dv : inverse ? 255 - curve[255 - dv] : curve[dv];
                ASSERT_EQ(static_cast<ASUns8>(got[i]), want) << i;
            }
            EXPECT_FALSE(CosDictKnownKeyString(CosStreamDict(toned->object()), "Decode"));
            EXPECT_TRUE(fs::is_empty(dir.path()));
        }
    }
    // Indexed images give nothing; short data are toned padded with 0.
    PDFXImage ind(ASAtomNull, imageStream(c, indexedRGB(c), 2, 1, 8, "ab"), nullptr);
    EXPECT_EQ(ind.applyCurves(nullptr, PDFCSpace::CurveSense::Direct, nullptr), nullptr);
    PDFXImage cut(ASAtomNull, imageStream(c, name(c, "DeviceGray"), 4, 4, 8, "abc"), nullptr);
    std::unique_ptr<PDFXImage> toned(
        cut.applyCurves(nullptr, PDFCSpace::CurveSense::Direct, nullptr));
    ASSERT_NE(toned, nullptr);
    EXPECT_EQ(streamData(toned->object()), "abc" + std::string(13, '\0'));
}
