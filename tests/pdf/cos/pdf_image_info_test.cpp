#include "pdf/cos/pdf_image_info.h"

#include <cmath>
#include <memory>

#include <gtest/gtest.h>

#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_xobject.h"
#include "pdf/cos/support/cos_host.h"

using namespace costest;

namespace {

CosObj image(CosDoc c, int w, int h, int bits, const char* space, CosObj filter, size_t bytes) {
    CosObj a = CosNewDict(c, false, 6);
    CosDictPutKeyString(a, "Subtype", name(c, "Image"));
    CosDictPutKeyString(a, "Width", integer(c, w));
    CosDictPutKeyString(a, "Height", integer(c, h));
    if (space) {
        CosDictPutKeyString(a, "BitsPerComponent", integer(c, bits));
        CosDictPutKeyString(a, "ColorSpace", name(c, space));
    } else {
        CosDictPutKeyString(a, "ImageMask", CosNewBoolean(c, false, true));
    }
    if (CosObjGetType(filter) != CosNull)
        CosDictPutKeyString(a, "Filter", filter);
    return stream(c, std::string(bytes, '\0'), a);
}

} // namespace

TEST(PDFImageInfo, CompressionRatioAndResolution) {
    TestDoc d;
    CosDoc c = d.cos();
    struct Case {
        const char* what;
        int bits;
        const char* space;
        bool methods[6];
    } cases[] = {
        {"1-bit gray", 1, "DeviceGray", {false, true, false, true, true, false}},
        {"8-bit Lab", 8, "Lab", {false, true, false, true, false, false}},
        {"16-bit RGB", 16, "DeviceRGB", {false, true, false, true, false, false}},
        {"8-bit CMYK", 8, "DeviceCMYK", {false, true, true, true, false, true}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        CosObj img = image(c, 100, 50, k.bits, k.space, CosNewNull(), 10);
        if (std::string(k.space) == "Lab") {
            CosObj lab = CosNewArray(c, false, 2);
            CosArrayPut(lab, 0, name(c, "Lab"));
            CosObj p = CosNewDict(c, false, 1);
            CosDictPutKeyString(p, "WhitePoint", numbers(c, {0.9505, 1, 1.089}));
            CosArrayPut(lab, 1, p);
            CosDictPutKeyString(CosStreamDict(img), "ColorSpace", lab);
        }
        PDFXObject x(ASAtomNull, img);
        const double place[6] = {72, 0, 0, 36, 100, 100};
        std::unique_ptr<PDFImageInfo> info(x.getImageInfo(place));
        ASSERT_TRUE(info);
        for (int m = 1; m <= 5; ++m)
            EXPECT_EQ(info->canCompress(m), k.methods[m]) << "method " << m;
        double rx, ry;
        info->getResolution(&rx, &ry);
        EXPECT_DOUBLE_EQ(rx, 100);
        EXPECT_DOUBLE_EQ(ry, 100);
    }
    // Rotated by a quarter turn: the same resolutions.
    PDFImageInfo info;
    ImageAttrs a;
    pdfInitImageAttrs(&a);
    a.width = 100;
    a.height = 50;
    a.bits = 8;
    const double rotated[6] = {0, 72, -36, 0, 0, 0};
    info.set(a, CosNewNull(), nullptr, rotated);
    double rx, ry;
    info.getResolution(&rx, &ry);
    EXPECT_DOUBLE_EQ(rx, 100);
    EXPECT_DOUBLE_EQ(ry, 100);
    EXPECT_EQ(info.getCompression(), PDFImageInfo::kNone);
    EXPECT_EQ(info.getCompressionRatio(), 1.0);

    // A mask of 80 x 10 stored in 50 bytes: 0.5.
    std::unique_ptr<PDFImageInfo> mask(
        PDFXObject(ASAtomNull, image(c, 80, 10, 1, nullptr, CosNewNull(), 50))
            .getImageInfo(nullptr));
    EXPECT_EQ(mask, nullptr); // masks give no image information
    PDFImageInfo m;
    pdfInitImageAttrs(&a);
    a.width = 80;
    a.height = 10;
    a.imageMask = 1;
    const double id[6] = {1, 0, 0, 1, 0, 0};
    m.set(a, image(c, 80, 10, 1, nullptr, CosNewNull(), 50), nullptr, id);
    EXPECT_DOUBLE_EQ(m.getCompressionRatio(), 0.5);

    CosObj one = CosNewArray(c, false, 1);
    CosArrayPut(one, 0, name(c, "DCTDecode"));
    m.image = image(c, 8, 8, 8, "DeviceGray", one, 4);
    EXPECT_EQ(m.getCompression(), PDFImageInfo::kDCT);
    CosObj two = CosNewArray(c, false, 2);
    CosArrayPut(two, 0, name(c, "FlateDecode"));
    CosArrayPut(two, 1, name(c, "DCTDecode"));
    m.image = image(c, 8, 8, 8, "DeviceGray", two, 4);
    EXPECT_EQ(m.getCompression(), PDFImageInfo::kOther);
    char text[64];
    EXPECT_GT(m.getFilterName(text, sizeof text), 0);
}

TEST(PDFImageInfo, FormsShowingOneImage) {
    TestDoc d;
    CosDoc c = d.cos();
    auto formWith = [&](const char* content, int images) {
        CosObj res = CosNewDict(c, false, 1);
        CosObj xo = CosNewDict(c, false, 2);
        for (int i = 0; i < images; ++i)
            CosDictPutKeyString(xo, i ? "Im2" : "Im1",
                                image(c, 4, 4, 8, "DeviceGray", CosNewNull(), 16));
        CosDictPutKeyString(res, "XObject", xo);
        CosObj a = CosNewDict(c, false, 4);
        CosDictPutKeyString(a, "Subtype", name(c, "Form"));
        CosDictPutKeyString(a, "BBox", numbers(c, {0, 0, 200, 200}));
        CosDictPutKeyString(a, "Matrix", numbers(c, {1, 0, 0, 1, 5, 5}));
        CosDictPutKeyString(a, "Resources", res);
        return stream(c, content, a);
    };
    const double place[6] = {2, 0, 0, 2, 0, 0};
    std::unique_ptr<PDFImageInfo> info(
        PDFXObject(ASAtomNull, formWith("q 100 0 0 50 10 20 cm /Im1 Do Q", 1)).getImageInfo(place));
    ASSERT_TRUE(info);
    const double want[6] = {200, 0, 0, 100, 30, 50};
    for (int i = 0; i < 6; ++i)
        EXPECT_DOUBLE_EQ(info->matrix[i], want[i]) << i;
    EXPECT_EQ(PDFXObject(ASAtomNull, formWith("q /Im1 Do Q", 1)).getImageInfo(place), nullptr);
    EXPECT_EQ(
        PDFXObject(ASAtomNull, formWith("q 100 0 0 50 10 20 cm /Im1 Do Q", 2)).getImageInfo(place),
        nullptr);
}
