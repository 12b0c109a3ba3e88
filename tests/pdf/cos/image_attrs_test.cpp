/*
 * Reads image dictionaries into an ImageAttrs record and turns such records back into dictionaries
 * and inline image text. The first test follows size, colour space, intent and decode values into
 * the record, with its data length worked out from them, and covers the inputs that are refused.
 * The second fills a record by hand, checks how the filters are translated, then places the
 * written inline image on a page and has mutool and Ghostscript draw it. A record has to be
 * initialised or read before its fields are relied on.
 */
#include "pdf/cos/image_attrs.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pdf/cos/cos_access.h"
#include "pdf/cos/support/cos_host.h"
#include "support/test_support.h"

using namespace costest;

namespace {

// The items keep the order they are listed in, and null objects are put in like any other, which
// the DeviceN array below uses for its last element.
CosObj arr(CosDoc c, std::initializer_list<CosObj> items) {
    CosObj a = CosNewArray(c, false, static_cast<ASTArraySize>(items.size()));
    int i = 0;
    for (CosObj o : items)
        CosArrayPut(a, i++, o);
    return a;
}

} // namespace

TEST(ImageAttrs, ReadsInlineAndXObjectImages) {
    TestDoc d;
    CosDoc c = d.cos();
    CosObj inl = CosNewDict(c, false, 4);
    CosDictPutKeyString(inl, "W", integer(c, 10));
    CosDictPutKeyString(inl, "H", integer(c, 2));
    CosDictPutKeyString(inl, "BPC", integer(c, 8));
    CosDictPutKeyString(inl, "CS", name(c, "RGB"));
    ImageAttrs a;
    // Inline images use the short keys W, H, BPC and CS, so the kind of dictionary has to be
    // passed along. The space name stays as written, RGB, yet it still counts as three components:
    // 10 x 2 pixels x 3 bytes = 60.
    ASSERT_TRUE(pdfReadImageAttrs(inl, CosNewNull(), CosNewNull(), ImageDict::Inline, &a));
    EXPECT_EQ(a.width, 10);
    EXPECT_EQ(a.colorSpaceAtom, ASAtomFromString("RGB"));
    EXPECT_EQ(a.length, 60u);

    CosObj img = CosNewDict(c, false, 6);
    CosDictPutKeyString(img, "Width", integer(c, 4));
    CosDictPutKeyString(img, "Height", integer(c, 4));
    CosDictPutKeyString(img, "BitsPerComponent", integer(c, 8));
    CosDictPutKeyString(img, "KRVS_RI", name(c, "Perceptual"));
    CosDictPutKeyString(img, "Decode", numbers(c, {0, 1, 0, 1, 0, 1}));
    CosObj icc = CosNewDict(c, false, 1);
    CosDictPutKeyString(img, "ColorSpace", arr(c, {name(c, "ICCBased"), stream(c, "x", icc)}));
    // The same record is filled again, so the 60 from the inline image must not survive. An ICC
    // profile stream without N leaves the component count unknown, and the read succeeds with
    // length 0.
    ASSERT_TRUE(pdfReadImageAttrs(img, CosNewNull(), CosNewNull(), ImageDict::XObject, &a));
    EXPECT_EQ(a.intent, ASAtomFromString("Perceptual"));
    EXPECT_EQ(a.length, 0u); // no N: no components
    EXPECT_TRUE(a.hasDecode);
    // Decode values are held in 16.16 fixed point, so 1 is 65536. The array has three pairs, at
    // indices 0 to 5, and index 7 is the upper end of a fourth pair.
    EXPECT_EQ(a.decode[1], 65536);
    EXPECT_EQ(a.decode[7], 65536); // beyond the array: the default pair

    // A named space resolves through the resources.
    CosObj res = CosNewDict(c, false, 1), csd = CosNewDict(c, false, 1);
    CosDictPutKeyString(csd, "CS0",
                        arr(c, {name(c, "DeviceN"),
                                arr(c, {name(c, "A"), name(c, "B"), name(c, "C"), name(c, "D")}),
                                name(c, "DeviceCMYK"), CosNewNull()}));
    CosDictPutKeyString(res, "ColorSpace", csd);
    CosDictPutKeyString(img, "ColorSpace", name(c, "CS0"));
    // The DeviceN space names four colorants, so the length is 4 x 4 pixels x 4 bytes = 64.
    ASSERT_TRUE(pdfReadImageAttrs(img, res, res, ImageDict::XObject, &a));
    EXPECT_EQ(pdfImageComponents(ASAtomNull, a.colorSpace), 4);
    EXPECT_EQ(a.length, 64u);

    // A width that is not a whole number makes the read fail.
    CosDictPutKeyString(img, "Width", real(c, 4.5));
    EXPECT_FALSE(pdfReadImageAttrs(img, res, res, ImageDict::XObject, &a));
    // Both values fit a signed 32 bit integer, but their product is 4 x 10^18 pixels before
    // components are counted. The read fails and leaves the length at 0.
    CosDictPutKeyString(img, "Width", integer(c, 2000000000));
    CosDictPutKeyString(img, "Height", integer(c, 2000000000));
    EXPECT_FALSE(
        pdfReadImageAttrs(img, res, res, ImageDict::XObject, &a)); // too large for the record
    EXPECT_EQ(a.length, 0u);

    // Indexed samples are single palette indices, so one component is given even though the array
    // lacks its base space and table. Pattern has no image components.
    EXPECT_EQ(pdfImageComponents(ASAtomNull, arr(c, {name(c, "Indexed")})), 1);
    EXPECT_EQ(pdfImageComponents(ASAtomNull, arr(c, {name(c, "Pattern")})), 0);
}

TEST(ImageAttrs, WritesDictionariesAndInlineImagesThatRender) {
    // Either tool missing skips the whole test, including the filter checks that need neither.
    if (!fptest::haveProgram("mutool") || !fptest::haveProgram("gs"))
        GTEST_SKIP();
    fptest::TempDir dir;
    TestDoc d;
    CosDoc c = d.cos();
    ImageAttrs a;
    pdfInitImageAttrs(&a);
    a.width = 2;
    a.height = 2;
    a.bits = 8;
    a.colorSpaceAtom = ASAtomFromString("DeviceGray");
    a.length = 4;
    a.filter = arr(c, {name(c, "ASCII85Decode"), name(c, "DCTDecode")});
    // This variable hides the helper function of the same name for the rest of the test, which is
    // why the page's stream below gets its dictionary from CosNewDict.
    CosObj dict = pdfNewImageDict(c, &a, ASAtomNull, 1, ImageFilter::Translated);
    CosObj f = CosDictGetKeyString(dict, "Filter");
    ASSERT_EQ(CosObjGetType(f), CosArray);
    // The filter keeps its place in the chain: DCTDecode at index 1 becomes FlateDecode.
    EXPECT_EQ(CosNameValue(CosArrayGet(f, 1)), ASAtomFromString("FlateDecode"));
    a.filter = arr(c, {name(c, "LZWDecode"), name(c, "FlateDecode")});
    dict = pdfNewImageDict(c, &a, ASAtomNull, 1, ImageFilter::Translated);
    // LZW followed by Flate comes out as the single name FlateDecode, not as an array of two.
    EXPECT_EQ(CosNameValue(CosDictGetKeyString(dict, "Filter")), ASAtomFromString("FlateDecode"));

    const unsigned char px[4] = {0, 255, 255, 0};
    std::vector<char> text(9000);
    // A capacity of 8192 is refused although the image has just 4 bytes, while the 9000 passed
    // further down is enough. A caller must therefore allow much more room than the data need, and
    // treat 0 as nothing written.
    EXPECT_EQ(pdfWriteInlineImage(&a, 1, DecodeValues::Reals, px, 4, text.data(), 8192), 0u);
    // Data shorter than the record's length are refused, never read past.
    EXPECT_EQ(pdfWriteInlineImage(&a, 1, DecodeValues::Reals, px, 3, text.data(), text.size()), 0u);
    const size_t n =
        pdfWriteInlineImage(&a, 1, DecodeValues::Reals, px, 4, text.data(), text.size());
    ASSERT_GT(n, 0u);
    // An image is drawn in the unit square, so the matrix enlarges it to 100 x 100 points. The
    // string is built from the returned length and does not count on a terminator.
    const std::string content = "q 100 0 0 100 0 0 cm\n" + std::string(text.data(), n) + "Q\n";
    CosDictPutKeyString(d.page(0), "Contents", stream(c, content, CosNewDict(c, false, 1)));
    d.save(dir / "inline.pdf");
    EXPECT_EQ(qpdfCheck(dir / "inline.pdf"), "");
    const auto mu = fptest::runProgram(
        {"mutool", "draw", "-q", "-o", (dir / "mu.png").string(), (dir / "inline.pdf").string()});
    EXPECT_EQ(mu.exitCode, 0) << mu.out;
    // The output is searched as well as the exit code, so a complaint that does not stop the
    // drawing still fails the test.
    EXPECT_EQ(mu.out.find("error"), std::string::npos) << mu.out;
    // Ten dots per inch keep the raster small. In quiet mode Ghostscript prints little but
    // messages, so the output is expected to be empty.
    const auto gs = fptest::runProgram(
        {"gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=pgmraw", "-r10",
         "-sOutputFile=" + (dir / "gs.pgm").string(), (dir / "inline.pdf").string()});
    EXPECT_EQ(gs.exitCode, 0) << gs.out;
    EXPECT_TRUE(gs.out.empty()) << gs.out;
}
