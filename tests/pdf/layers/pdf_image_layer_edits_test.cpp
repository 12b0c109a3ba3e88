// Image layers' edits: whitening every image kind, the colour under a point, copies into
// another document, renaming before an edit, optional content and intent, and inline images'
// repair answer and bleed - judged by renders against pages written by hand.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "pdf/content/support/content_page.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_content_buf.h"
#include "pdf/cos/pdf_copy.h"
#include "pdf/cos/pdf_xobject.h"
#include "pdf/fonts/pdf_font_set.h"
#include "pdf/layers/border_space.h"
#include "pdf/layers/pdf_layer_list.h"
#include "pdf/layers/pdf_page.h"
#include "pdf/layers/support/round_trip.h"
#include "support/test_support.h"

using contenttest::ContentPage;

namespace {

// Covers pictures and stencil masks, both as XObjects and as inline data. Forms and other layer
// kinds answer false, so loops over a page's layers can use this as their filter.
bool isImage(PDFLayer* l) {
    const auto k = l->getKind();
    return k == PDFLayer::kXIma || k == PDFLayer::kIIma || k == PDFLayer::kXImaMask ||
           k == PDFLayer::kIImaMask;
}

// Parses the page, runs the edit on every image layer, stores the page.
void editImages(ContentPage& page, const std::function<void(PDFLayer*)>& edit) {
    // A failed ASSERT returns from this helper only, not from the test that called it. The failure
    // is recorded, and the caller goes on to compare a page that was never stored again.
    PDFPage model(nullptr, 1, 1);
    ASSERT_TRUE(model.setPage(page.page()));
    ASSERT_TRUE(model.parseContents(page.contents())) << model.errorText();
    // The link to the next layer is read after the edit has run, so an edit passed in here must
    // leave its layer alive and still linked into the list.
    for (PDFLayer* l = model.layers()->first; l; l = l->next)
        if (isImage(l))
            edit(l);
    // Resetting the model does not discard the edits: the store below still writes the edited
    // layers. The reset has to come after the loop and before the store, the same order the bleed
    // tests keep.
    model.reset();
    PDFContentBuf buffer(nullptr, 1 << 16);
    PDFGStateStack output(20);
    ASSERT_TRUE(model.storeContents(page.cos(), page.page(), buffer, output));
}

void expectRendersLike(ContentPage& page, ContentPage& reference, const char* name) {
    fptest::TempDir dir;
    page.save(dir / "got.pdf");
    reference.save(dir / "want.pdf");
    // An empty answer means qpdf had nothing to report. The structure is checked as well as the
    // picture because a renderer may quietly repair a damaged file and still draw it correctly.
    EXPECT_EQ(costest::qpdfCheck(dir / "got.pdf"), "") << name;
    // The limit is zero, so the reference must paint exactly the same pixels, not merely similar
    // ones. References are therefore written with edges on whole points.
    EXPECT_EQ(layerstest::renderDifference(dir / "got.pdf", dir / "want.pdf", 1, "rgb"), 0) << name;
}

CosObj imageStream(CosDoc doc, int w, int h, CosObj space, int bits, const std::string& samples,
                   bool mask = false) {
    // The samples are taken as they are, so the caller must supply whole rows, each padded to a
    // full byte. A 2 x 2 mask at 1 bit needs 2 bytes, one per row, while a 2 x 2 CMYK image at 8
    // bits needs 2 x 2 x 4 = 16.
    CosObj attrs = CosNewDict(doc, false, 6);
    CosDictPutKeyString(attrs, "Subtype", costest::name(doc, "Image"));
    CosDictPutKeyString(attrs, "Width", costest::integer(doc, w));
    CosDictPutKeyString(attrs, "Height", costest::integer(doc, h));
    CosDictPutKeyString(attrs, "BitsPerComponent", costest::integer(doc, bits));
    // A stencil mask must not carry a ColorSpace, because it paints with the current fill colour.
    // The space argument is ignored in that case, and callers pass a null object for it.
    if (mask)
        CosDictPutKeyString(attrs, "ImageMask", CosNewBoolean(doc, false, true));
    else
        CosDictPutKeyString(attrs, "ColorSpace", space);
    return costest::stream(doc, samples, attrs);
}

// An Indexed space over DeviceRGB with the entries given as bytes.
CosObj indexedRGB(CosDoc doc, const std::string& table) {
    CosObj a = CosNewArray(doc, false, 4);
    CosArrayInsert(a, 0, costest::name(doc, "Indexed"));
    CosArrayInsert(a, 1, costest::name(doc, "DeviceRGB"));
    // The third element is the highest valid index, not the number of entries. A table of 6 bytes
    // holds 2 colours and gives 1; a table of 9 bytes holds 3 and gives 2. The table length must
    // be a multiple of 3.
    CosArrayInsert(a, 2, costest::integer(doc, static_cast<int>(table.size() / 3) - 1));
    // The length is passed explicitly because tables here begin with black, whose zero bytes would
    // end a C string at once.
    CosArrayInsert(a, 3, CosNewString(doc, false, table.data(), table.size()));
    return a;
}

// A green ground makes white paint visible. On a bare page, an image that was whitened and an
// image that was simply dropped would render alike.
const char kGreen[] = "0 1 0 rg 0 0 300 300 re f ";
// A 2 x 2 1-bit mask (rows 0x40 0x80: one pixel set per row) as an inline image.
const std::string kInlineMask = "BI /W 2 /H 2 /BPC 1 /IM true ID \x40\x80 EI";

// Bytes that may hold zeros.
std::string bytes(std::initializer_list<int> values) {
    std::string s;
    for (int v : values)
        s += static_cast<char>(v);
    return s;
}

} // namespace

// Each case pairs a page to edit with a page written by hand that should look the same afterwards.
// Pictures turn into a white area over the unit square their matrix maps: 100 0 0 100 20 20 gives
// the rectangle 20 20 100 100. Masks keep their shape and only change colour, so the unpainted
// pixels must still show green.
TEST(PDFImageLayerEdits, RemoveFillWhitensEveryImageKind) {
    struct Case {
        const char* name;
        std::string content;
        std::string expected;
    };
    // Two by two pixels with three components of one byte make 12 bytes. The repeated value also
    // keeps the end marker EI from turning up inside the data.
    const std::string rgb(12, '\x30');
    const Case cases[] = {
        {"image XObjects become the KRVS0 placeholder",
         std::string(kGreen) + "q 100 0 0 100 20 20 cm /Im0 Do Q q 50 0 0 50 150 150 cm /Im1 Do Q",
         std::string(kGreen) + "1 g 20 20 100 100 re f 150 150 50 50 re f"},
        {"inline RGB image becomes one white pixel",
         std::string(kGreen) + "q 100 0 0 100 20 20 cm BI /W 2 /H 2 /BPC 8 /CS /RGB ID " + rgb +
             " EI Q",
         std::string(kGreen) + "1 g 20 20 100 100 re f"},
        {"inline mask paints white, the next fill keeps red",
         std::string(kGreen) + "1 0 0 rg q 100 0 0 100 20 20 cm " + kInlineMask +
             " Q 200 200 50 50 re f",
         std::string(kGreen) + "1 g q 100 0 0 100 20 20 cm " + kInlineMask +
             " Q 1 0 0 rg 200 200 50 50 re f"},
        {"mask XObject paints white, the next fill keeps red",
         std::string(kGreen) + "1 0 0 rg q 100 0 0 100 20 20 cm /Mk0 Do Q 200 200 50 50 re f",
         std::string(kGreen) + "1 g q 100 0 0 100 20 20 cm /Mk0 Do Q 1 0 0 rg 200 200 50 50 re f"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ContentPage page(c.content);
        ContentPage reference(c.expected);
        // Both pages get the same resources because the reference for the mask case draws Mk0
        // itself. Names that a case does not use do no harm, since nothing paints them.
        for (ContentPage* p : {&page, &reference}) {
            CosDoc doc = p->cos();
            CosDictPutKeyString(
                p->category("XObject"), "Im0",
                imageStream(doc, 2, 1, costest::name(doc, "DeviceGray"), 8, "\x10\x80"));
            // The sample string needs its explicit length of 4: the second and third bytes are
            // zero and would cut a plain literal down to one byte.
            CosDictPutKeyString(p->category("XObject"), "Im1",
                                imageStream(doc, 1, 1, costest::name(doc, "DeviceCMYK"), 8,
                                            std::string("\x50\0\0\x20", 4)));
            CosDictPutKeyString(
                p->category("XObject"), "Mk0",
                imageStream(doc, 2, 2, CosNewNull(), 1, std::string("\x40\x80", 2), true));
        }
        editImages(page, [](PDFLayer* l) { l->removeFill(); });
        expectRendersLike(page, reference, c.name);
    }
    // Both image XObjects share the one placeholder.
    ContentPage page(cases[0].content);
    CosDoc doc = page.cos();
    CosDictPutKeyString(page.category("XObject"), "Im0",
                        imageStream(doc, 2, 1, costest::name(doc, "DeviceGray"), 8, "\x10\x80"));
    CosDictPutKeyString(page.category("XObject"), "Im1",
                        imageStream(doc, 1, 1, costest::name(doc, "DeviceGray"), 8, "\x10"));
    editImages(page, [](PDFLayer* l) { l->removeFill(); });
    const std::string stored = costest::streamData(page.contents());
    EXPECT_EQ(stored.find("/Im0"), std::string::npos) << stored;
    // The first and the last match must lie at different places, which proves at least two uses of
    // the placeholder. With one use the positions are equal, and with none both are npos, so
    // either of those fails.
    EXPECT_NE(stored.find("/KRVS0 Do"), stored.rfind("/KRVS0 Do")) << stored;
    EXPECT_EQ(CosObjGetType(CosDictGetKeyString(page.category("XObject"), "KRVS0")), CosStream);
}

// The four pixels differ in their first component, so the value that comes back tells which pixel
// was read.
TEST(PDFImageLayerEdits, ColourUnderAPoint) {
    // A 2 x 2 CMYK image at 100 100, 100 wide, 50 high; rows run top to bottom.
    const std::string cmyk("\x10\x00\x00\x00"
                           "\x20\x00\x00\x00"
                           "\x30\x00\x00\x00"
                           "\x40\x00\x00\x00",
                           16);
    struct Case {
        const char* name;
        std::string content;
        double x, y;
        int kind;              // PDFCSpace kind of the answer
        std::vector<double> v; // expected components
    };
    // The image spans x 100 to 200 and y 100 to 150. At 120, 140 the column is 0.2 x 2, rounded
    // down to 0, and the row, counted from the top, is 10 / 50 x 2, again 0, giving 0x10. At y 100
    // the same sum gives row 2, one past the end, so the answer must stay on row 1. Indexed cases
    // look up entry 1, ff 00 33, which is 1, 0, 0.2.
    const Case cases[] = {
        {"XObject top left",
         "q 100 0 0 50 100 100 cm /Im0 Do Q",
         120,
         140,
         PDFCSpace::kDeviceCMYK,
         {0x10 / 255.0, 0, 0, 0}},
        {"XObject bottom right",
         "q 100 0 0 50 100 100 cm /Im0 Do Q",
         180,
         110,
         PDFCSpace::kDeviceCMYK,
         {0x40 / 255.0, 0, 0, 0}},
        {"top edge reads row 0",
         "q 100 0 0 50 100 100 cm /Im0 Do Q",
         180,
         150,
         PDFCSpace::kDeviceCMYK,
         {0x20 / 255.0, 0, 0, 0}},
        {"bottom edge reads the last row",
         "q 100 0 0 50 100 100 cm /Im0 Do Q",
         120,
         100,
         PDFCSpace::kDeviceCMYK,
         {0x30 / 255.0, 0, 0, 0}},
        {"Indexed XObject gives its base",
         "q 100 0 0 50 100 100 cm /Ix0 Do Q",
         180,
         120,
         PDFCSpace::kDeviceRGB,
         {1, 0, 0.2}},
        {"inline CMYK",
         "q 100 0 0 50 100 100 cm BI /W 2 /H 2 /BPC 8 /CS /CMYK ID " + cmyk + " EI Q",
         180,
         110,
         PDFCSpace::kDeviceCMYK,
         {0x40 / 255.0, 0, 0, 0}},
        {"inline Indexed gives its base",
         "q 100 0 0 50 100 100 cm BI /W 2 /H 1 /BPC 8 /CS /CS0 ID " + bytes({1, 0}) + " EI Q",
         120,
         120,
         PDFCSpace::kDeviceRGB,
         {1, 0, 0.2}},
        {"mask gives the fill colour",
         "0 0 1 rg q 100 0 0 50 100 100 cm " + kInlineMask + " Q",
         120,
         140,
         PDFCSpace::kDeviceRGB,
         {0, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ContentPage page(c.content);
        CosDoc doc = page.cos();
        CosDictPutKeyString(page.category("XObject"), "Im0",
                            imageStream(doc, 2, 2, costest::name(doc, "DeviceCMYK"), 8, cmyk));
        const std::string table("\x00\x00\x00"
                                "\xff\x00\x33",
                                6);
        CosDictPutKeyString(
            page.category("XObject"), "Ix0",
            imageStream(doc, 2, 1, indexedRGB(doc, table), 8, std::string("\x00\x01", 2)));
        CosDictPutKeyString(page.category("ColorSpace"), "CS0", indexedRGB(doc, table));
        PDFPage model(nullptr, 1, 1);
        ASSERT_TRUE(model.setPage(page.page()));
        ASSERT_TRUE(model.parseContents(page.contents())) << model.errorText();
        PDFLayer* image = nullptr;
        // The loop keeps the last image it meets. Each case draws exactly one, so that is the
        // image under test.
        for (PDFLayer* l = model.layers()->first; l; l = l->next)
            if (isImage(l))
                image = l;
        ASSERT_NE(image, nullptr);
        // Coordinates are passed as 16.16 fixed point: 120 becomes 120 x 65536 = 7864320.
        const ASFixed point[2] = {static_cast<ASFixed>(c.x * 65536),
                                  static_cast<ASFixed>(c.y * 65536)};
        PDFCSpace space;
        ASFixed values[32] = {};
        // A hit returns the layer itself and fills in the space and the values; a miss, tested
        // below, returns null.
        ASSERT_EQ(image->getColorAt(space, values, point, nullptr, nullptr, 0), image);
        EXPECT_EQ(space.kind(), c.kind);
        // Components come back as 16.16 too. The tolerance of 0.0001 allows for rounding to steps
        // of 1/65536 but is far smaller than one 8-bit level, about 0.0039, so a neighbouring
        // sample value cannot pass.
        for (size_t i = 0; i < c.v.size(); ++i)
            EXPECT_NEAR(values[i] / 65536.0, c.v[i], 1e-4) << i;
        const ASFixed outside[2] = {10 << 16, 10 << 16};
        EXPECT_EQ(image->getColorAt(space, values, outside, nullptr, nullptr, 0), nullptr);
    }
}

TEST(PDFImageLayerEdits, CopiedIntoAnotherDocumentRendersAsBefore) {
    const std::string table("\x00\x00\x00"
                            "\xff\x00\x33"
                            "\x20\xa0\x40",
                            9);
    // Im0 is drawn twice and the inline image takes its colours from a named space. The copy
    // therefore has to share one object between two uses and also carry over a resource that only
    // inline data refers to.
    ContentPage page("q 100 0 0 100 20 20 cm /Im0 Do Q q 60 0 0 30 150 150 cm "
                     "BI /W 3 /H 1 /BPC 8 /CS /CS0 ID " +
                     bytes({0, 1, 2}) + " EI Q q 40 0 0 40 20 200 cm /Im0 Do Q");
    CosDoc doc = page.cos();
    CosObj image = imageStream(
        doc, 2, 2, costest::name(doc, "DeviceCMYK"), 8,
        std::string("\x10\x80\x00\x00\x00\x10\xc0\x00\x40\x00\x00\x80\xff\x00\x00\x00", 16));
    CosDictPutKeyString(page.category("XObject"), "Im0", image);
    CosDictPutKeyString(page.category("ColorSpace"), "CS0", indexedRGB(doc, table));
    fptest::TempDir dir;
    // The reference is saved once, before any layers are parsed or copied, so both cases are
    // measured against the same untouched page.
    page.save(dir / "before.pdf");

    struct Case {
        const char* name;
        bool equalImageThere; // the target already holds the image under Im7
        const char* imageKey;
    };
    for (const Case& c :
         {Case{"copied under xc1", false, "xc1"}, Case{"equal Im7 reused", true, "Im7"}}) {
        SCOPED_TRACE(c.name);
        PDFPage model(nullptr, 1, 1);
        ASSERT_TRUE(model.setPage(page.page()));
        ASSERT_TRUE(model.parseContents(page.contents())) << model.errorText();
        costest::TestDoc other;
        CosDoc od = other.cos();
        CosObj target = CosNewDict(od, true, 2);
        if (c.equalImageThere) {
            CosObj xo = CosNewDict(od, false, 1);
            // The target document gets its own copy of the image, equal in content but a different
            // object. Reuse therefore has to be found by comparing content, not identity.
            CosDictPutKeyString(xo, "Im7", pdfCopyObject(od, image));
            CosDictPutKeyString(target, "XObject", xo);
        }
        PDFFontSet fonts(4);
        model.layers()->copyResourcesTo(page.resources(), target, &fonts);
        CosObj xobjects = CosDictGetKeyString(target, "XObject");
        // One entry is right in both cases: two uses of Im0 must not make two copies, and an equal
        // image already present must not gain a twin beside it.
        EXPECT_EQ(pdfDictSize(xobjects), 1);
        EXPECT_EQ(CosObjGetType(CosDictGetKeyString(xobjects, c.imageKey)), CosStream);
        EXPECT_EQ(
            CosObjGetType(CosDictGetKeyString(CosDictGetKeyString(target, "ColorSpace"), "ic1")),
            CosArray);
        PDFContentBuf buffer(nullptr, 1 << 16);
        PDFGStateStack output(20);
        PDFLayer::WriteContext ctx{target, &buffer, &output, nullptr};
        // Writing comes after the copying because the stream has to use the names that the
        // resources received in the target, such as xc1 or Im7 in place of Im0.
        CosObj stream = model.layers()->writeStream(od, CosNewDict(od, false, 1), ctx);
        ASSERT_EQ(CosObjGetType(stream), CosStream);
        CosObj pageObj = other.page(0);
        CosDictPutKeyString(pageObj, "Resources", target);
        CosDictPutKeyString(pageObj, "Contents", stream);
        other.save(dir / "after.pdf");
        EXPECT_EQ(costest::qpdfCheck(dir / "after.pdf"), "");
        EXPECT_EQ(layerstest::renderDifference(dir / "before.pdf", dir / "after.pdf", 1, "rgb"), 0);
        // Locals are destroyed in reverse order, so the second document would go before the model.
        // Resetting here lets the model finish while both documents are still open.
        model.reset();
    }
}

// The second form already ends in x1, yet it does not use up that number. The new name is built
// from the first eight characters only, so BackgroundFormx1 and Backgroux1 do not clash.
TEST(PDFImageLayerEdits, RenamedBeforeAnEditTheOldNameKeepsTheObject) {
    ContentPage page("/BackgroundForm Do /BackgroundFormx1 Do");
    page.addForm("BackgroundForm", "0 0 1 rg 0 0 10 10 re f");
    page.addForm("BackgroundFormx1", "1 0 0 rg 0 0 10 10 re f");
    PDFPage model(nullptr, 1, 1);
    ASSERT_TRUE(model.setPage(page.page()));
    ASSERT_TRUE(model.parseContents(page.contents())) << model.errorText();
    PDFLayer* first = model.layers()->first;
    while (first && first->getKind() != PDFLayer::kForm)
        first = first->next;
    ASSERT_NE(first, nullptr);
    CosObj xobjects = page.category("XObject");
    CosObj form = CosDictGetKeyString(xobjects, "BackgroundForm");
    ASSERT_TRUE(first->makeResourceUnique());
    // "Backgrou" + "x" and the first free number: x1 is free under that stem.
    EXPECT_TRUE(CosObjEqual(CosDictGetKeyString(xobjects, "Backgroux1"), form));
    // The old entry must survive, since other content may still draw the form by that name. Both
    // names lead to the same object; nothing is duplicated at this stage.
    EXPECT_TRUE(CosObjEqual(CosDictGetKeyString(xobjects, "BackgroundForm"), form));
    // A second call finds x1 taken by the first one and moves on to x2, still for the same form.
    ASSERT_TRUE(first->makeResourceUnique());
    EXPECT_TRUE(CosObjEqual(CosDictGetKeyString(xobjects, "Backgroux2"), form));
}

TEST(PDFImageLayerEdits, OptionalContentAndIntentOfImageXObjects) {
    ContentPage page("q 100 0 0 100 20 20 cm /Im0 Do Q");
    CosDoc doc = page.cos();
    CosObj image = imageStream(doc, 1, 1, costest::name(doc, "DeviceGray"), 8, "\x10");
    CosObj ocg = CosNewDict(doc, true, 2);
    CosDictPutKeyString(ocg, "Type", costest::name(doc, "OCG"));
    CosDictPutKeyString(ocg, "Name", CosNewString(doc, false, "L", 1));
    CosDictPutKeyString(CosStreamDict(image), "OC", ocg);
    CosDictPutKeyString(page.category("XObject"), "Im0", image);
    PDFPage model(nullptr, 1, 1);
    ASSERT_TRUE(model.setPage(page.page()));
    ASSERT_TRUE(model.parseContents(page.contents())) << model.errorText();
    PDFLayer* l = model.layers()->first;
    while (l && !isImage(l))
        l = l->next;
    ASSERT_NE(l, nullptr);
    // The result counts the entries removed, so a repeated call gives 0. The change shows in the
    // image's own dictionary at once, without storing the page.
    EXPECT_EQ(l->removeOptionalContent(), 1);
    EXPECT_EQ(CosObjGetType(CosDictGetKeyString(CosStreamDict(image), "OC")), CosNull);
    EXPECT_EQ(l->removeOptionalContent(), 0);
    const ASAtom perceptual = ASAtomFromString("Perceptual");
    // The result says whether anything changed: setting the same intent again gives false, and the
    // null atom removes the key. A missing key reads back as a null object.
    EXPECT_TRUE(l->setRenderingIntent(perceptual));
    EXPECT_EQ(CosNameValue(CosDictGetKeyString(CosStreamDict(image), "Intent")), perceptual);
    EXPECT_FALSE(l->setRenderingIntent(perceptual));
    EXPECT_TRUE(l->setRenderingIntent(ASAtomNull));
    EXPECT_EQ(CosObjGetType(CosDictGetKeyString(CosStreamDict(image), "Intent")), CosNull);
}

TEST(PDFImageLayerEdits, InlineImagesAskForRepairAsTheirSizeAndSpaceSay) {
    struct Case {
        const char* name;
        std::string content;
        bool repair;
    };
    // The long row is 2049 pixels of one byte, just one byte over the 2048 limit. The Indexed
    // image has only two bytes, so there the colour space alone must cause the answer.
    const Case cases[] = {
        {"small gray", "BI /W 2 /H 1 /BPC 8 /CS /G ID \x10\x20 EI", false},
        {"over 2048 bytes", "BI /W 2049 /H 1 /BPC 8 /CS /G ID " + std::string(2049, 'a') + " EI",
         true},
        {"Indexed space", "BI /W 2 /H 1 /BPC 8 /CS /CS0 ID " + bytes({0, 1}) + " EI", true},
        {"mask", kInlineMask, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ContentPage page(c.content);
        CosDictPutKeyString(page.category("ColorSpace"), "CS0",
                            indexedRGB(page.cos(), std::string("\x00\x00\x00\xff\xff\xff", 6)));
        PDFPage model(nullptr, 1, 1);
        ASSERT_TRUE(model.setPage(page.page()));
        ASSERT_TRUE(model.parseContents(page.contents())) << model.errorText();
        PDFLayer* l = model.layers()->first;
        while (l && !isImage(l))
            l = l->next;
        ASSERT_NE(l, nullptr);
        EXPECT_EQ(l->needsRepair(), c.repair);
    }
}

TEST(PDFImageLayerEdits, TaggedImagesAndFormsAreReportedInContentOrder) {
    ContentPage page("q 100 0 0 50 10 20 cm /Im0 Do Q /Im1 Do q 2 0 0 2 5 5 cm /Fm0 Do Q");
    CosDoc doc = page.cos();
    CosObj im0 = imageStream(doc, 1, 1, costest::name(doc, "DeviceGray"), 8, "\x10");
    CosObj im1 = imageStream(doc, 1, 1, costest::name(doc, "DeviceGray"), 8, "\x20");
    CosDictPutKeyString(page.category("XObject"), "Im0", im0);
    CosDictPutKeyString(page.category("XObject"), "Im1", im1);
    // The form shares the page's XObject dictionary, so Im0 inside it is the same object as Im0 on
    // the page and brings the same tag.
    CosObj inner = CosNewDict(doc, false, 1);
    CosDictPutKeyString(inner, "XObject", page.category("XObject"));
    CosObj form = page.addForm("Fm0", "q 10 0 0 10 0 0 cm /Im0 Do Q", inner, "0 0 40 30");
    CosDictPutKeyString(CosStreamDict(form), "Matrix", page.numbers("1 0 0 1 3 4"));
    // The wrapper is a temporary, gone by the end of the statement, so the tag has to be written
    // to the underlying object. That is why each use of Im0 reports it.
    PDFXObject(ASAtomFromString("Im0"), im0).setTagName("Photo");
    PDFXObject(ASAtomFromString("Fm0"), form).setTagName("Logo");
    // A barcode replacer text marks the form.
    CosObj barcode = CosNewDict(doc, false, 1);
    CosDictPutKeyString(barcode, "Replacer", CosNewString(doc, false, "123", 3));
    CosObj tools = CosNewDict(doc, false, 1);
    CosDictPutKeyString(tools, "Barcode", barcode);
    CosDictPutKeyString(CosStreamDict(form), "KRVS_Tools", tools);

    PDFPage model(nullptr, 1, 1);
    ASSERT_TRUE(model.setPage(page.page()));
    ASSERT_TRUE(model.parseContents(page.contents())) << model.errorText();
    // Im0 on the page, the form, Im0 inside the form; Im1 carries no tag.
    EXPECT_EQ(model.layers()->countTagged(), 3);
    struct Seen {
        int index;
        std::string tag;
        std::vector<double> box, matrix;
    };
    std::vector<Seen> seen;
    // The running index goes in as the first number to hand out and comes back as the next free
    // one, so 0 turns into 3 after three tagged objects. The untagged Im1 takes no number.
    int index = 0;
    model.layers()->forEachTagged(
        [](void* data, int i, const char* tag, const double box[4], const double m[6]) {
            // Tag, box and matrix are copied out of the pointers here, so the checks below do not
            // depend on how long the caller keeps those buffers.
            static_cast<std::vector<Seen>*>(data)->push_back({i, tag, {box, box + 4}, {m, m + 6}});
        },
        index, &seen);
    EXPECT_EQ(index, 3);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].tag, "Photo");
    // An image reports the unit square, and its placement lies in the matrix alone: here 10 to 110
    // across and 20 to 70 up.
    EXPECT_EQ(seen[0].box, (std::vector<double>{0, 0, 1, 1}));
    EXPECT_EQ(seen[0].matrix, (std::vector<double>{100, 0, 0, 50, 10, 20}));
    EXPECT_EQ(seen[1].tag, "Logo");
    // A form reports its BBox as written, before its Matrix is applied. The offset 3, 4 is then
    // scaled by 2 and moved by 5, which gives 11 and 13.
    EXPECT_EQ(seen[1].box, (std::vector<double>{0, 0, 40, 30}));
    // The form's Matrix, then the matrix in effect.
    EXPECT_EQ(seen[1].matrix, (std::vector<double>{2, 0, 0, 2, 11, 13}));
    EXPECT_EQ(seen[2].tag, "Photo");
    EXPECT_EQ(seen[2].index, 2);

    int replacers = 0;
    for (PDFLayer* l = model.layers()->first; l; l = l->next)
        replacers += l->hasReplacer() ? 1 : 0;
    EXPECT_EQ(replacers, 1);
}
