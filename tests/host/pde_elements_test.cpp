// Page-content elements: images over image XObjects with their colour spaces, fonts over font
// dictionaries, and a page's content record.
#include "pdf_test_support.h"

using namespace fphost;
using namespace fphost_test;

namespace {

// Checks page-element objects made from hand-built Cos dictionaries and from a page's content.
// Each test starts with a fresh one-page document, closed in TearDown; the Cos objects it builds
// live in that document through cd. The tests wrap a dictionary or page in an element, read its
// values back, then give up their references, so the reference counts matter as much as the
// values. Error cases go through errorOf, which yields the host's error code for comparison.
struct PDEElements : PdfFixture {
    void SetUp() override {
        PdfFixture::SetUp();
        doc = makeDoc(1);
        cd = PDDocGetCosDoc(doc);
    }
    void TearDown() override { PDDocClose(doc); }
    // With mask set, colorSpace is ignored and the dictionary carries neither BitsPerComponent nor
    // ColorSpace, so whatever a test reads for those is the host's own answer.
    CosObj image(CosObj colorSpace, bool mask = false) {
        CosObj a = CosNewDict(cd, false, 6);
        CosDictPutKeyString(a, "Type", CosNewName(cd, false, atom("XObject")));
        CosDictPutKeyString(a, "Subtype", CosNewName(cd, false, atom("Image")));
        CosDictPutKeyString(a, "Width", CosNewInteger(cd, false, 3));
        CosDictPutKeyString(a, "Height", CosNewInteger(cd, false, 2));
        if (mask) {
            CosDictPutKeyString(a, "ImageMask", CosNewBoolean(cd, false, true));
        } else {
            CosDictPutKeyString(a, "BitsPerComponent", CosNewInteger(cd, false, 16));
            CosDictPutKeyString(a, "ColorSpace", colorSpace);
            CosDictPutKeyString(a, "Interpolate", CosNewBoolean(cd, false, true));
            CosDictPutKeyString(a, "Intent", CosNewName(cd, false, atom("Perceptual")));
        }
        // 36 bytes is 3 x 2 pixels of three 16-bit components: 3 * 2 * 3 * 2. The tests here read
        // attributes and never the samples, so the other images reuse the same data.
        return newStream(cd, std::string(36, '\x7f'), a);
    }
    PDDoc doc = nullptr;
    CosDoc cd = nullptr;
};

} // namespace

TEST_F(PDEElements, ImageAttributesAndColourSpaces) {
    CosObj icc = CosNewArray(cd, false, 2);
    CosArrayPut(icc, 0, CosNewName(cd, false, atom("ICCBased")));
    CosObj profile = CosNewDict(cd, false, 1);
    // N is the component count of an ICC profile stream. The 4 expected in the table below can
    // only come from here, as the array's family name does not imply a count.
    CosDictPutKeyString(profile, "N", CosNewInteger(cd, false, 4));
    CosArrayPut(icc, 1, newStream(cd, "profile", profile));
    struct Case {
        const char* name;
        CosObj space;
        const char* family;
        ASInt32 comps;
    } cases[] = {
        {"device", CosNewName(cd, false, atom("DeviceRGB")), "DeviceRGB", 3},
        {"icc", icc, "ICCBased", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CosObj xo = image(c.space);
        PDEImage img = PDEImageCreateFromCosObj(&xo, nullptr, nullptr, nullptr);
        PDEImageAttrs attrs{};
        PDEImageGetAttrs(img, &attrs, sizeof attrs);
        EXPECT_EQ(attrs.width, 3);
        EXPECT_EQ(attrs.height, 2);
        EXPECT_EQ(attrs.bitsPerComponent, 16);
        // Equality, not a bit test: Interpolate must set its flag and nothing else may be set, the
        // mask flag included.
        EXPECT_EQ(attrs.flags, kPDEImageInterpolate);
        EXPECT_EQ(attrs.intent, atom("Perceptual"));
        EXPECT_TRUE(CosObjEqual(PDEImageGetCosObj(img), xo));
        PDEColorSpace cs = PDEImageGetColorSpace(img);
        ASSERT_NE(cs, nullptr);
        EXPECT_EQ(PDEColorSpaceGetName(cs), atom(c.family));
        EXPECT_EQ(PDEColorSpaceGetNumComps(cs), c.comps);
        EXPECT_TRUE(CosObjEqual(PDEColorSpaceGetCosObj(cs), c.space));
        // Drops the reference that creation gave. The handle is then used once more on purpose:
        // the host has to refuse it with an error.
        PDERelease(reinterpret_cast<PDEObject>(img));
        EXPECT_EQ(errorOf([&] { PDEImageGetCosObj(img); }), genErrBadParm) << "released";
    }
    CosObj maskObj = image(CosNewNull(), true);
    PDEImage mask = PDEImageCreateFromCosObj(&maskObj, nullptr, nullptr, nullptr);
    PDEImageAttrs attrs{};
    PDEImageGetAttrs(mask, &attrs, sizeof attrs);
    // The mask dictionary has no BitsPerComponent, so the 1 is implied by ImageMask.
    EXPECT_EQ(attrs.bitsPerComponent, 1);
    EXPECT_EQ(attrs.flags, kPDEImageIsMask);
    EXPECT_EQ(PDEImageGetColorSpace(mask), nullptr);
    // Creation holds one reference and this makes two. The first release leaves one, so the mask
    // still answers; the second release ends it.
    PDEAcquire(reinterpret_cast<PDEObject>(mask));
    PDERelease(reinterpret_cast<PDEObject>(mask));
    EXPECT_EQ(PDEImageGetCosObj(mask).id, maskObj.id) << "one acquire still held";
    PDERelease(reinterpret_cast<PDEObject>(mask));
    // A plain dictionary, even an indirect one, has no sample data, so creation must fail with the
    // stream error.
    CosObj notImage = CosNewDict(cd, true, 1);
    EXPECT_EQ(errorOf([&] { PDEImageCreateFromCosObj(&notImage, nullptr, nullptr, nullptr); }),
              cosErrExpectedStream);
}

TEST_F(PDEElements, FontsFromFontDictionaries) {
    CosObj f = CosNewDict(cd, true, 3);
    CosDictPutKeyString(f, "Type", CosNewName(cd, false, atom("Font")));
    CosDictPutKeyString(f, "Subtype", CosNewName(cd, false, atom("Type1")));
    CosDictPutKeyString(f, "BaseFont", CosNewName(cd, false, atom("Helvetica")));
    PDEFont font = PDEFontCreateFromCosObj(&f);
    EXPECT_EQ(PDEFontGetBaseName(font), atom("Helvetica"));
    EXPECT_TRUE(CosObjEqual(PDEFontGetCosObj(font), f));
    PDERelease(reinterpret_cast<PDEObject>(font));
    // A font needs only a dictionary, so an integer is the wrong type here.
    CosObj n = CosNewInteger(cd, false, 1);
    EXPECT_EQ(errorOf([&] { PDEFontCreateFromCosObj(&n); }), cosErrExpectedDict);
}

TEST_F(PDEElements, PageContentRecordAndWhatItHolds) {
    PDPage page = PDDocAcquirePage(doc, 0);
    CosObj res = PDPageGetCosResources(page);
    CosObj xobjects = CosNewDict(cd, false, 1);
    // The key must match the name used by Do in the content below, or the image would not be found
    // through the page's resources.
    CosDictPutKeyString(xobjects, "Im1", image(CosNewName(cd, false, atom("DeviceGray"))));
    CosDictPutKeyString(res, "XObject", xobjects);
    // BT ET shows no glyphs, yet the text flag is expected below: an empty text object is enough.
    setContents(page, "q 10 0 0 10 0 0 cm /Im1 Do Q BT ET");
    PDEContent c = PDPageAcquirePDEContent(page, nullptr);
    // This comparison also acquires, so the record is now held twice. The releases below count on
    // it: they return the references left, 1 then 0, and a third has nothing to release.
    EXPECT_EQ(PDPageAcquirePDEContent(page, nullptr), c) << "one record per page";
    EXPECT_EQ(PDEContentGetFlags(c), kPDEContentHasImages | kPDEContentHasText);
    EXPECT_TRUE(CosObjEqual(PDEContentGetResources(c), res));
    EXPECT_EQ(PDPageReleasePDEContent(page, nullptr), 1);
    EXPECT_EQ(PDPageReleasePDEContent(page, nullptr), 0);
    EXPECT_EQ(errorOf([&] { PDPageReleasePDEContent(page, nullptr); }), genErrBadParm);
    PDPageRelease(page);
}
