#include "pdf/cos/pdf_ximage.h"

#include <gtest/gtest.h>

#include "pdf/cos/cos_access.h"
#include "pdf/cos/support/cos_host.h"
#include "support/test_support.h"
#include <cstdlib>
#include <string>
#include <vector>

using namespace costest;
namespace fs = std::filesystem;

namespace {

// A smooth gradient (no edges for DCT to ring on).
std::vector<ASUns8> pattern(int w, int h, int n) {
    std::vector<ASUns8> s(static_cast<size_t>(w) * h * n);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int k = 0; k < n; ++k)
                s[(static_cast<size_t>(y) * w + x) * n + k] =
                    static_cast<ASUns8>(x * 150 / w + y * 60 / h + k * 15);
    return s;
}

// Samples of a PNM file written by pdfimages (P5/P6 with maxval 255).
std::vector<ASUns8> pnmSamples(const fs::path& file) {
    const std::string data = fptest::readFile(file);
    size_t pos = 0;
    int fields = 0;
    while (fields < 4 && pos < data.size()) {
        while (pos < data.size() && std::isspace(static_cast<unsigned char>(data[pos])))
            ++pos;
        if (data[pos] == '#') {
            while (pos < data.size() && data[pos] != '\n')
                ++pos;
            continue;
        }
        while (pos < data.size() && !std::isspace(static_cast<unsigned char>(data[pos])))
            ++pos;
        ++fields;
    }
    ++pos;
    if (pos > data.size())
        return {};
    return std::vector<ASUns8>(data.begin() + static_cast<long>(pos), data.end());
}

} // namespace

TEST(PDFXImage, BuildsImagesWhoseSamplesReadBackThroughPdfimages) {
    if (!fptest::haveProgram("pdfimages"))
        GTEST_SKIP() << "needs pdfimages";
    fptest::TempDir dir;
    struct Case {
        const char* what;
        const char* space;
        int n, w, h, method;
        const char* filter; // "" none
        int tolerance;
    } cases[] = {
        {"gray, method 0, small", "DeviceGray", 1, 10, 51, 0, "", 0}, // 510 bytes
        {"gray, method 0, 512", "DeviceGray", 1, 16, 32, 0, "FlateDecode", 0},
        {"rgb flate", "DeviceRGB", 3, 70, 70, 1, "FlateDecode", 0},
        {"rgb dct", "DeviceRGB", 3, 80, 80, 2, "DCTDecode", 12},
        {"rgb dct too narrow", "DeviceRGB", 3, 63, 80, 2, "FlateDecode", 0},
        {"gray none", "DeviceGray", 1, 20, 20, 3, "", 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        TestDoc d;
        CosDoc c = d.cos();
        PDFCSpace space(ASAtomFromString(k.space), CosNewNull());
        const auto samples = pattern(k.w, k.h, k.n);
        PDFXImage img(c, k.w, k.h, samples.data(), &space, 8, true, k.method, 90);
        ASSERT_EQ(CosObjGetType(img.object()), CosStream);
        EXPECT_EQ(atomText(CosDictGetKeyString(CosStreamDict(img.object()), "Filter")), k.filter);
        EXPECT_FALSE(CosDictKnownKeyString(CosStreamDict(img.object()), "Decode"));
        std::vector<ASUns8> back(samples.size());
        ASSERT_TRUE(img.readSamples(back.data()));
        CosObj res = CosNewDict(c, false, 1);
        ASSERT_TRUE(img.enterInResources(res, "Im"));
        CosDictPutKeyString(d.page(0), "Resources", res);
        const std::string content =
            "q " + std::to_string(k.w) + " 0 0 " + std::to_string(k.h) + " 0 0 cm /Im1 Do Q\n";
        CosDictPutKeyString(d.page(0), "Contents", stream(c, content, CosNewDict(c, false, 0)));
        d.save(dir / "img.pdf");
        EXPECT_EQ(qpdfCheck(dir / "img.pdf"), "");
        const auto r =
            fptest::runProgram({"pdfimages", (dir / "img.pdf").string(), (dir / "x").string()});
        ASSERT_EQ(r.exitCode, 0) << r.out;
        fs::path out;
        for (const auto& e : fs::directory_iterator(dir.path()))
            if (e.path().filename().string().rfind("x-", 0) == 0)
                out = e.path();
        ASSERT_FALSE(out.empty()) << r.out;
        auto got = pnmSamples(out);
        // pdfimages writes some gray images as RGB with three equal samples.
        if (k.n == 1 && out.extension() == ".ppm") {
            std::vector<ASUns8> gray;
            for (size_t i = 0; i < got.size(); i += 3)
                gray.push_back(got[i]);
            got = gray;
        }
        ASSERT_EQ(got.size(), samples.size());
        int worst = 0;
        for (size_t i = 0; i < got.size(); ++i) {
            worst = std::max(worst, std::abs(int(got[i]) - int(samples[i])));
            worst = std::max(worst, std::abs(int(back[i]) - int(samples[i])));
        }
        EXPECT_LE(worst, k.tolerance);
        fs::remove(out);
    }
}

// JPEG 2000 re-encoding: pdfimages (Poppler's decoder) and the host give the samples back within
// the codec's loss (none at quality 100); a failing encoder leaves the image as it was.
TEST(PDFXImage, JpegTwoThousandDecodesToTheSamples) {
    if (!fptest::haveProgram("pdfimages"))
        GTEST_SKIP() << "needs pdfimages";
    fptest::TempDir dir;
    struct Case {
        const char* space;
        int n, w, h, quality;
        int worst;   // largest sample difference
        double mean; // mean sample difference
    } cases[] = {
        {"DeviceGray", 1, 40, 30, 90, 10, 1.5}, {"DeviceRGB", 3, 80, 60, 90, 10, 1.5},
        {"DeviceRGB", 3, 300, 20, 100, 0, 0},   {"DeviceCMYK", 4, 16, 16, 90, 10, 1.5},
        {"DeviceRGB", 3, 9, 7, 50, 16, 4},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.space) + " " + std::to_string(k.w) + "x" + std::to_string(k.h) +
                     " quality " + std::to_string(k.quality));
        TestDoc d;
        CosDoc c = d.cos();
        PDFCSpace space(ASAtomFromString(k.space), CosNewNull());
        const auto samples = pattern(k.w, k.h, k.n);
        PDFXImage img(c, k.w, k.h, samples.data(), &space, 8, true, 1, 0);
        ASSERT_TRUE(img.recompress(5, k.quality));
        EXPECT_EQ(atomText(CosDictGetKeyString(CosStreamDict(img.object()), "Filter")),
                  "JPXDecode");
        std::vector<ASUns8> back(samples.size());
        ASSERT_TRUE(img.readSamples(back.data()));
        std::vector<ASUns8> got = back;
        if (k.n != 4) {
            // CMYK is checked through the host alone: pdfimages writes it as RGB.
            CosObj res = CosNewDict(c, false, 1);
            ASSERT_TRUE(img.enterInResources(res, "Im"));
            CosDictPutKeyString(d.page(0), "Resources", res);
            CosDictPutKeyString(
                d.page(0), "Contents",
                stream(c, "q 10 0 0 10 0 0 cm /Im1 Do Q\n", CosNewDict(c, false, 0)));
            d.save(dir / "jpx.pdf");
            EXPECT_EQ(qpdfCheck(dir / "jpx.pdf"), "");
            const auto r =
                fptest::runProgram({"pdfimages", (dir / "jpx.pdf").string(), (dir / "j").string()});
            ASSERT_EQ(r.exitCode, 0) << r.out;
            fs::path out;
            for (const auto& e : fs::directory_iterator(dir.path()))
                if (e.path().filename().string().rfind("j-", 0) == 0)
                    out = e.path();
            ASSERT_FALSE(out.empty()) << r.out;
            got = pnmSamples(out);
            if (k.n == 1 && out.extension() == ".ppm") { // gray written as three equal samples
                for (size_t i = 0; i < got.size() / 3; ++i)
                    got[i] = got[3 * i];
                got.resize(got.size() / 3);
            }
            fs::remove(out);
        }
        ASSERT_EQ(got.size(), samples.size());
        int worst = 0;
        for (size_t i = 0; i < got.size(); ++i) {
            worst = std::max(worst, std::abs(int(got[i]) - int(samples[i])));
            worst = std::max(worst, std::abs(int(back[i]) - int(samples[i])));
        }
        EXPECT_LE(worst, k.worst);
        double sum = 0;
        for (size_t i = 0; i < got.size(); ++i)
            sum += std::abs(int(got[i]) - int(samples[i]));
        EXPECT_LE(sum / double(got.size()), k.mean);
    }

    // Samples shorter than the image's size are encoded padded with 0, as they read.
    TestDoc d;
    CosDoc c = d.cos();
    CosObj attrs = CosNewDict(c, false, 5);
    CosDictPutKeyString(attrs, "Type", CosNewName(c, false, ASAtomFromString("XObject")));
    CosDictPutKeyString(attrs, "Subtype", CosNewName(c, false, ASAtomFromString("Image")));
    CosDictPutKeyString(attrs, "Width", CosNewInteger(c, false, 16));
    CosDictPutKeyString(attrs, "Height", CosNewInteger(c, false, 16));
    CosDictPutKeyString(attrs, "ColorSpace", CosNewName(c, false, ASAtomFromString("DeviceGray")));
    CosDictPutKeyString(attrs, "BitsPerComponent", CosNewInteger(c, false, 8));
    CosObj shortImage = stream(c, std::string(100, '\x40'), attrs);
    PDFXImage img(ASAtomNull, shortImage, nullptr);
    ASSERT_TRUE(img.recompress(5, 90));
    EXPECT_EQ(atomText(pdfDictGet(img.object(), "Filter")), "JPXDecode");
    const std::string back = streamData(img.object());
    ASSERT_EQ(back.size(), 256u);
    // Lossy at the step from the data to the padding; on the mean within a few levels.
    double sum = 0;
    for (size_t i = 0; i < back.size(); ++i)
        sum += std::abs(int(ASUns8(back[i])) - (i < 100 ? 0x40 : 0));
    EXPECT_LE(sum / double(back.size()), 4.0);
}

TEST(PDFXImage, DecodeMasksIntentsAndRecompression) {
    TestDoc d;
    CosDoc c = d.cos();
    const std::vector<ASUns8> bits(8 * 4, 0xF0);
    PDFXImage mask(c, 64, 4, bits.data(), nullptr, 1, true, 1, 0);
    CosObj md = CosStreamDict(mask.object());
    EXPECT_TRUE(CosBooleanValue(CosDictGetKeyString(md, "ImageMask")));
    CosObj dec = CosDictGetKeyString(md, "Decode");
    ASSERT_EQ(CosObjGetType(dec), CosArray);
    EXPECT_EQ(pdfRealValue(CosArrayGet(dec, 0)), 1);

    PDFCSpace cmyk(ASAtomFromString("DeviceCMYK"), CosNewNull());
    const auto s = pattern(8, 8, 4);
    PDFXImage inv(c, 8, 8, s.data(), &cmyk, 8, false, 1, 0);
    dec = CosDictGetKeyString(CosStreamDict(inv.object()), "Decode");
    ASSERT_EQ(CosArrayLength(dec), 8);
    EXPECT_EQ(pdfRealValue(CosArrayGet(dec, 6)), 1);
    EXPECT_EQ(pdfRealValue(CosArrayGet(dec, 7)), 0);

    // Re-encoding: CCITT refuses an 8-bit image, other numbers store it plain.
    PDFCSpace gray(ASAtomFromString("DeviceGray"), CosNewNull());
    const auto g = pattern(16, 16, 1);
    PDFXImage img(c, 16, 16, g.data(), &gray, 8, true, 1, 0);
    CosObj before = img.object();
    EXPECT_FALSE(img.recompress(4, 0));
    EXPECT_TRUE(CosObjEqual(img.object(), before));
    ASSERT_TRUE(img.recompress(0, 0));
    EXPECT_FALSE(CosObjEqual(img.object(), before));
    EXPECT_FALSE(CosDictKnownKeyString(CosStreamDict(img.object()), "Filter"));
    std::vector<ASUns8> back(g.size());
    ASSERT_TRUE(img.readSamples(back.data()));
    EXPECT_EQ(back, g);
    ASSERT_TRUE(img.recompress(1, 0));
    EXPECT_EQ(atomText(CosDictGetKeyString(CosStreamDict(img.object()), "Filter")), "FlateDecode");
    ASSERT_TRUE(img.readSamples(back.data()));
    EXPECT_EQ(back, g);

    img.setIntent(ASAtomNull);
    EXPECT_FALSE(CosDictKnownKeyString(CosStreamDict(img.object()), "Intent"));
    img.setIntent(ASAtomFromString("Perceptual"));
    EXPECT_EQ(atomText(CosDictGetKeyString(CosStreamDict(img.object()), "Intent")), "Perceptual");
    const double decode[2] = {1, 0};
    EXPECT_TRUE(img.setDecode(decode));
    EXPECT_FALSE(mask.setDecode(decode));
    img.setMask(mask.object());
    EXPECT_TRUE(
        CosObjEqual(CosDictGetKeyString(CosStreamDict(img.object()), "Mask"), mask.object()));
    img.setMask(CosNewNull());
    EXPECT_FALSE(CosDictKnownKeyString(CosStreamDict(img.object()), "Mask"));

    // Resource names: with Im1 and Im2 taken the image goes under Im3.
    CosObj res = CosNewDict(c, false, 1);
    CosObj xo = CosNewDict(c, false, 2);
    CosDictPutKeyString(xo, "Im1", mask.object());
    CosDictPutKeyString(xo, "Im2", mask.object());
    CosDictPutKeyString(res, "XObject", xo);
    ASSERT_TRUE(img.enterInResources(res, "Im"));
    EXPECT_STREQ(ASAtomGetString(img.name()), "Im3");
    PDFXImage none;
    EXPECT_FALSE(none.enterInResources(res, "Im"));

    // Clones: the same object, and a deep copy.
    std::unique_ptr<PDFXImage> same(img.clone());
    EXPECT_TRUE(same->isSameImage(&img));
    std::unique_ptr<PDFXImage> copy(img.cloneObject());
    EXPECT_FALSE(copy->isSameImage(&img));
    EXPECT_EQ(copy->attrs().width, 16);

    // Sizes whose decoded length overflows 32 bits make no image (the samples are not read).
    PDFXImage huge(c, 70000, 70000, g.data(), &cmyk, 8, true, 1, 0);
    EXPECT_EQ(CosObjGetType(huge.object()), CosNull);
    PDFXImage negative(c, -5, 10, g.data(), &gray, 8, true, 1, 0);
    EXPECT_EQ(CosObjGetType(negative.object()), CosNull);

    // A stencil mask from a record gets CCITT below 65000 pixels of width.
    ImageAttrs a = mask.attrs();
    PDFXImage fromRecord(c, &a, bits.data(), bits.size(), nullptr);
    EXPECT_EQ(atomText(CosDictGetKeyString(CosStreamDict(fromRecord.object()), "Filter")),
              "CCITTFaxDecode");
}

TEST(PDFXImage, PrintingAlternateIsTheFirstQualifyingEntry) {
    TestDoc d;
    CosDoc c = d.cos();
    auto image = [&] {
        CosObj a = CosNewDict(c, false, 1);
        CosDictPutKeyString(a, "Subtype", name(c, "Image"));
        return stream(c, "x", a);
    };
    CosObj img = image(), alt1 = image(), alt2 = image();
    CosObj xobjects = CosNewDict(c, false, 1);
    CosDictPutKeyString(xobjects, "Im1", img);
    const ASAtom key = ASAtomFromString("Im1");
    EXPECT_TRUE(
        CosObjEqual(pdfUsePrintingAlternate(key, img, xobjects, AlternateEntry::Stored), img));

    auto entry = [&](CosObj printing, CosObj alt) {
        CosObj e = CosNewDict(c, false, 2);
        if (CosObjGetType(printing) != CosNull)
            CosDictPutKeyString(e, "DefaultForPrinting", printing);
        CosDictPutKeyString(e, "Image", alt);
        return e;
    };
    CosObj alts = CosNewArray(c, false, 4);
    CosArrayPut(alts, 0, entry(CosNewBoolean(c, false, false), alt1));
    CosArrayPut(alts, 1, entry(integer(c, 1), alt1));
    CosArrayPut(alts, 2, entry(CosNewBoolean(c, false, true), CosNewDict(c, false, 0)));
    CosArrayPut(alts, 3, entry(CosNewBoolean(c, false, true), alt2));
    CosDictPutKeyString(img, "Alternates", alts);
    EXPECT_TRUE(
        CosObjEqual(pdfUsePrintingAlternate(key, img, xobjects, AlternateEntry::Left), alt2));
    EXPECT_TRUE(CosObjEqual(CosDictGet(xobjects, key), img));
    EXPECT_TRUE(
        CosObjEqual(pdfUsePrintingAlternate(key, img, xobjects, AlternateEntry::Stored), alt2));
    EXPECT_TRUE(CosObjEqual(CosDictGet(xobjects, key), alt2));
}
