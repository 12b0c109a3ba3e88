// The wireframe and silhouette writers: the pen set once in front, fonts reachable from the
// page, no clips or marked content in the wireframe, and a silhouette that covers exactly what
// the page paints.
#include "pdf/layers/pdf_page.h"

#include <gtest/gtest.h>

#include <functional>

#include "pdf/content/support/content_page.h"
#include "pdf/content/support/ink_plates.h"
#include "support/test_support.h"

using contenttest::ContentPage;
using namespace costest;

namespace {

// A fill, a clipped stroke in marked content, text in two fonts (one from a form's own
// resources), an image and a shading.
const char* const kOutlinePage =
    "0.2 0.4 0 0 k 20 20 100 60 re f /P BMC q 150 20 80 80 re W n 0 0 0 1 K 6 w 140 60 m 240 "
    "60 l S Q EMC BT /F1 24 Tf 1 0 0 1 20 120 Tm 0 0 1 0 k (Text) Tj ET "
    "q 60 0 0 40 250 20 cm /Im0 Do Q /Fm0 Do q 20 200 100 60 re W n /Sh0 sh Q";

// Adds the resources kOutlinePage names, so it has to run before setPage or save; otherwise F1,
// Im0, Fm0 and Sh0 resolve to nothing. F2 goes only into the form's own Font dictionary, which
// makes the wireframe test prove that such a font becomes reachable from the page.
void build(ContentPage& page) {
    CosDoc c = page.cos();
    page.addHelvetica("F1");
    std::string ramp;
    // Sixteen gray samples for 4 x 4 pixels, from 0 up to 15 * 12 = 180. None reaches 255, so the
    // whole image square lays down some ink and the silhouette comparison can treat it as painted.
    for (int i = 0; i < 16; ++i)
        ramp += static_cast<char>(i * 12);
    page.addGrayImage("Im0", 4, 4, ramp);
    CosObj formResources = dict(c);
    CosObj fonts = dict(c);
    CosObj helvetica = dict(c, true);
    CosDictPutKeyString(helvetica, "Type", name(c, "Font"));
    CosDictPutKeyString(helvetica, "Subtype", name(c, "Type1"));
    CosDictPutKeyString(helvetica, "BaseFont", name(c, "Courier"));
    CosDictPutKeyString(fonts, "F2", helvetica);
    CosDictPutKeyString(formResources, "Font", fonts);
    page.addForm("Fm0", "BT /F2 20 Tf 150 150 Td 0 1 0 0 k (Form) Tj ET", formResources,
                 "0 0 400 400");
    CosObj sh = dict(c, true);
    CosDictPutKeyString(sh, "ShadingType", integer(c, 2));
    CosDictPutKeyString(sh, "ColorSpace", name(c, "DeviceCMYK"));
    // The axis runs from x = 20 to 120, the same span as the clip 20 200 100 60 in the page
    // content. The shading has no Extend, so a shorter axis would leave part of the clip
    // unpainted.
    CosDictPutKeyString(sh, "Coords", numbers(c, {20, 0, 120, 0}));
    // Cyan starts at 0.1, not 0, so the ramp has ink along its full length and no pixel inside the
    // clip counts as blank.
    CosDictPutKeyString(sh, "Function",
                        contenttest::exponentialFunction(c, {0.1, 0, 0, 0}, {0.9, 0.3, 0, 0}));
    CosDictPutKeyString(page.category("Shading"), "Sh0", sh);
    CosDictPutKeyString(page.pageObj(), "MediaBox", numbers(c, {0, 0, 400, 300}));
}

} // namespace

TEST(PDFPageOutlineWriter, WireframeStrokesEveryObjectWithTheHairline) {
    fptest::TempDir dir;
    ContentPage page(kOutlinePage);
    build(page);
    PDFPage model(nullptr, 1, 1);
    ASSERT_TRUE(model.setPage(page.page()));
    ASSERT_TRUE(model.parseContents(page.contents())) << model.errorText();
    ASSERT_TRUE(model.writeWireframe(page.page(), nullptr, PageViews::Kept));
    const std::string text = streamData(page.contents());
    // rfind with position 0 can match only at the start of the text, so this is a prefix test: the
    // pen must stand in front of everything else.
    EXPECT_EQ(text.rfind("0 w 0 0 0 RG 0 0 0 rg\n", 0), 0u) << text;
    // The trailing newline matters: the header's "0 w" is followed by a space and does not match "
    // w\n", while a width set later at the end of a line would.
    for (const char* absent : {"q\n", "Q\n", "BMC", "EMC", " k\n", " K\n", " w\n", " f\n"})
        EXPECT_EQ(text.find(absent), std::string::npos) << absent << "\n" << text;
    // OX1 and OX2 are the names the text is shown under, 1 Tr strokes glyph outlines, and the last
    // entry is a rectangle followed by the diagonal from 0,0 to 1,1 of the unit square.
    for (const char* present : {"BT\n", "ET\n", "/OX1 ", "/OX2 ", "1 Tr", "re 0 0 m 1 1 l"})
        EXPECT_NE(text.find(present), std::string::npos) << present << "\n" << text;
    CosObj fonts = CosDictGetKeyString(page.resources(), "Font");
    // The names used in the stream must be in the page's own Font dictionary, and F1 must still be
    // there, so the new entries are added without replacing what the page had.
    for (const char* key : {"OX1", "OX2", "F1"})
        EXPECT_TRUE(CosDictKnownKeyString(fonts, key)) << key;
    page.save(dir / "wire.pdf");
    EXPECT_EQ(qpdfCheck(dir / "wire.pdf"), "");
    // Black hairlines (RGB black: every plate) where the page has objects.
    const auto plates = contenttest::inkPlates(dir / "wire.pdf", 1, dir / "w", 72);
    // map::at throws on a missing key, so the plate's presence is asserted before it is read.
    ASSERT_TRUE(plates.count("Black"));
    EXPECT_GT(contenttest::largestInk(plates.at("Black")), 200);
}

TEST(PDFPageOutlineWriter, SilhouetteCoversExactlyWhatThePagePaints) {
    fptest::TempDir dir;
    // The writer replaces the content of the page it is given, so the untouched rendering needs a
    // second page built the same way.
    ContentPage original(kOutlinePage);
    build(original);
    original.save(dir / "original.pdf");
    ContentPage page(kOutlinePage);
    build(page);
    PDFPage model(nullptr, 1, 1);
    ASSERT_TRUE(model.setPage(page.page()));
    ASSERT_TRUE(model.parseContents(page.contents())) << model.errorText();
    // Four values select CMYK. Black at 0.5 renders as about 128 of 255, a level that tells the
    // silhouette's flat colour apart from both blank paper and full ink.
    const double half[4] = {0, 0, 0, 0.5};
    ASSERT_TRUE(model.writeSilhouette(page.page(), nullptr, half, 4, PageViews::Kept));
    const std::string text = streamData(page.contents());
    EXPECT_EQ(text.rfind("0.00 0.00 0.00 0.50 k\n0.00 0.00 0.00 0.50 K\n", 0), 0u) << text;
    page.save(dir / "shape.pdf");
    EXPECT_EQ(qpdfCheck(dir / "shape.pdf"), "");
    const auto before = contenttest::inkPlates(dir / "original.pdf", 1, dir / "b", 72);
    const auto after = contenttest::inkPlates(dir / "shape.pdf", 1, dir / "a", 72);
    // The page paints with different inks, so the four plates are added up: a pixel counts as
    // painted when at least one of them has ink there.
    const auto painted = contenttest::sumPlates(before, {"Cyan", "Magenta", "Yellow", "Black"});
    const auto& black = after.at("Black");
    ASSERT_EQ(black.size(), painted.size());
    int wrong = 0;
    // A pixel is wrong when just one rendering has ink, or when the silhouette's ink is not 127 to
    // 129. Painted 40 with black 128 passes; painted 0 with black 128 fails, and so does painted
    // 40 with black 60.
    for (size_t i = 0; i < painted.size(); ++i)
        wrong +=
            (painted[i] > 0) != (black[i] > 0) || (black[i] != 0 && std::abs(black[i] - 128) > 1);
    EXPECT_EQ(wrong, 0);

    ContentPage gray("0 0 10 10 re f");
    PDFPage one(nullptr, 1, 1);
    ASSERT_TRUE(one.setPage(gray.page()));
    ASSERT_TRUE(one.parseContents(gray.contents()));
    // A single value selects gray, so the header has g and G in place of k and K. The count
    // argument must match the number of doubles behind the pointer, here one.
    const double value = 0.5;
    ASSERT_TRUE(one.writeSilhouette(gray.page(), nullptr, &value, 1, PageViews::Kept));
    EXPECT_EQ(streamData(gray.contents()).rfind("0.50 g\n0.50 G\n", 0), 0u);
}

namespace {

// A page with its content and resources made by a set-up.
using PageSetUp = std::function<void(ContentPage&)>;

// Saves, checks and renders a page at 72 dpi, one pixel per point. The plates go to a folder named
// after the file, so names must differ within one directory or a second call would write into the
// first one's plates.
contenttest::InkPlates platesOf(ContentPage& page, const std::filesystem::path& dir,
                                const char* name) {
    page.save(dir / name);
    EXPECT_EQ(qpdfCheck(dir / name), "") << name;
    return contenttest::inkPlates(dir / name, 1, dir / (std::string(name) + ".plates"), 72);
}

// An 80 x 80 point checkerboard of 10-point cells as an 8 x 8 one-bit mask.
const std::string kChecker = "\xAA\x55\xAA\x55\xAA\x55\xAA\x55";

// A stencil mask has no colour of its own and paints in the current fill colour. At one bit per
// sample a row of 8 fills exactly one byte, so the 8 bytes of kChecker are the 8 rows without
// padding.
CosObj checkerMask(CosDoc c) {
    CosObj attrs = dict(c);
    CosDictPutKeyString(attrs, "Type", name(c, "XObject"));
    CosDictPutKeyString(attrs, "Subtype", name(c, "Image"));
    CosDictPutKeyString(attrs, "Width", integer(c, 8));
    CosDictPutKeyString(attrs, "Height", integer(c, 8));
    CosDictPutKeyString(attrs, "ImageMask", CosNewBoolean(c, false, true));
    CosDictPutKeyString(attrs, "BitsPerComponent", integer(c, 1));
    return stream(c, kChecker, attrs);
}

// There is deliberately no BBox here, so only the clip bounds the paint. Cyan starts at 0.2 to
// keep the ramp inked throughout, and the axis from 0 to 100 covers the case's clip, x 10 to 60 in
// the same space.
CosObj cmykRamp(CosDoc c) {
    CosObj sh = dict(c, true);
    CosDictPutKeyString(sh, "ShadingType", integer(c, 2));
    CosDictPutKeyString(sh, "ColorSpace", name(c, "DeviceCMYK"));
    CosDictPutKeyString(sh, "Coords", numbers(c, {0, 0, 100, 0}));
    CosDictPutKeyString(sh, "Function",
                        contenttest::exponentialFunction(c, {0.2, 0, 0, 0}, {0.9, 0.5, 0, 0}));
    return sh;
}

} // namespace

// Each kind writes its own shape: masks keep their cells, strokes the width in effect (also
// when a fill set it), shadings without a BBox their clip whatever matrix is in effect.
TEST(PDFPageOutlineWriter, SilhouetteOfEachKindCoversWhatItPaints) {
    struct Case {
        const char* name;
        std::string content;
        PageSetUp setUp;
    };
    // Geometry falls on whole points to match the 72 dpi pixels. The stroke is 8 wide, y 56 to 64,
    // and would shrink to 1 if the earlier width were lost. The shading's clip 10 10 50 30 doubles
    // to 20 20 100 60.
    const Case cases[] = {
        {"inline mask",
         "0 0 0 1 k q 80 0 0 80 20 20 cm BI /W 8 /H 8 /IM true /BPC 1 ID " + kChecker + " EI Q",
         nullptr},
        {"mask XObject", "0 0 0 1 k q 80 0 0 80 20 20 cm /Im0 Do Q",
         [](ContentPage& p) {
             CosDictPutKeyString(p.category("XObject"), "Im0", checkerMask(p.cos()));
         }},
        {"stroke after the fill that set its width",
         "8 w 0 0 0 1 k 10 10 20 20 re f 0 0 0 1 K 50 60 m 150 60 l S", nullptr},
        {"shading without BBox under a scaling matrix",
         "q 2 0 0 2 0 0 cm 10 10 50 30 re W n /Sh0 sh Q 0 0 0 1 k 150 150 10 10 re f",
         [](ContentPage& p) {
             CosDictPutKeyString(p.category("Shading"), "Sh0", cmykRamp(p.cos()));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fptest::TempDir dir;
        ContentPage original(c.content);
        ContentPage page(c.content);
        // Both pages get the same box and resources, since the plates are compared pixel by pixel
        // and must have equal size and origin.
        for (ContentPage* p : {&original, &page}) {
            CosDictPutKeyString(p->pageObj(), "MediaBox", numbers(p->cos(), {0, 0, 200, 200}));
            // Cases without resources pass nullptr, which gives an empty std::function; calling
            // that would throw.
            if (c.setUp)
                c.setUp(*p);
        }
        PDFPage model(nullptr, 1, 1);
        ASSERT_TRUE(model.setPage(page.page()));
        ASSERT_TRUE(model.parseContents(page.contents())) << model.errorText();
        // In DeviceGray 0 is black, so the silhouette is full ink here, unlike the CMYK test where
        // 0 means no ink.
        const double black = 0;
        ASSERT_TRUE(model.writeSilhouette(page.page(), nullptr, &black, 1, PageViews::Kept));
        const auto before = platesOf(original, dir.path(), "original.pdf");
        const auto after = platesOf(page, dir.path(), "shape.pdf");
        const auto painted = contenttest::sumPlates(before, {"Cyan", "Magenta", "Yellow", "Black"});
        const auto shape = contenttest::sumPlates(after, {"Cyan", "Magenta", "Yellow", "Black"});
        ASSERT_EQ(shape.size(), painted.size());
        int wrong = 0, inked = 0;
        for (size_t i = 0; i < painted.size(); ++i) {
            // Only the presence of ink is compared, not its amount: the original has its own
            // colours and the silhouette is plain black.
            wrong += (painted[i] > 0) != (shape[i] > 0);
            inked += shape[i] > 0;
        }
        EXPECT_EQ(wrong, 0) << streamData(page.contents());
        // Two blank renderings would also agree on every pixel, so a minimum inked area is
        // required. Each case paints well above it; the 20 x 20 fill alone gives 400 pixels.
        EXPECT_GT(inked, 100);
    }
}

// No q/Q in a wireframe: a restore's matrix is written as a matrix, so what follows a scaled
// group is drawn where the page draws it.
TEST(PDFPageOutlineWriter, WireframeAfterAScaledGroupKeepsThePlaces) {
    fptest::TempDir dir;
    ContentPage page("q 2 0 0 2 0 0 cm 0 0 1 rg 10 10 10 10 re f Q 100 100 20 20 re f "
                     "q 0.5 0 0 0.5 0 0 cm 300 100 40 40 re f Q 150 20 m 190 20 l S");
    // The same places worked out by hand: 10 10 10 10 doubled is 20 20 20 20, and 300 100 40 40
    // halved is 150 50 20 20. Were the first scaling not undone, the square at 100 100 would start
    // at 200 200, outside the page box.
    ContentPage reference("0 w 0 0 0 RG 0 0 0 rg 20 20 20 20 re S 100 100 20 20 re S "
                          "150 50 20 20 re S 150 20 m 190 20 l S");
    for (ContentPage* p : {&page, &reference})
        CosDictPutKeyString(p->pageObj(), "MediaBox", numbers(p->cos(), {0, 0, 200, 200}));
    PDFPage model(nullptr, 1, 1);
    ASSERT_TRUE(model.setPage(page.page()));
    ASSERT_TRUE(model.parseContents(page.contents())) << model.errorText();
    ASSERT_TRUE(model.writeWireframe(page.page(), nullptr, PageViews::Kept));
    const std::string text = streamData(page.contents());
    EXPECT_EQ(text.find("q\n"), std::string::npos) << text;
    const auto got = platesOf(page, dir.path(), "wire.pdf");
    const auto want = platesOf(reference, dir.path(), "reference.pdf");
    ASSERT_EQ(got.size(), want.size());
    // With equal sizes already asserted, finding each wanted ink in the result means both have the
    // same set of plates.
    for (const auto& [ink, plate] : want) {
        SCOPED_TRACE(ink);
        ASSERT_TRUE(got.count(ink));
        EXPECT_LE(contenttest::inkDifference(got.at(ink), plate), 1) << text;
    }
    // Rules out agreement between two pages that show nothing.
    EXPECT_GT(contenttest::largestInk(contenttest::sumPlates(got, {"Black"})), 200);
}
