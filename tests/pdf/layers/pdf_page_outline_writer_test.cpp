// The wireframe and silhouette writers: the pen set once in front, fonts reachable from the
// page, no clips or marked content in the wireframe, and a silhouette that covers exactly what
// the page paints.
#include "pdf/layers/pdf_page.h"

#include <gtest/gtest.h>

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

void build(ContentPage& page) {
    CosDoc c = page.cos();
    page.addHelvetica("F1");
    std::string ramp;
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
    CosDictPutKeyString(sh, "Coords", numbers(c, {20, 0, 120, 0}));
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
    ASSERT_TRUE(model.writeWireframe(page.page(), nullptr, false));
    const std::string text = streamData(page.contents());
    EXPECT_EQ(text.rfind("0 w 0 0 0 RG 0 0 0 rg\n", 0), 0u) << text;
    for (const char* absent : {"q\n", "Q\n", "BMC", "EMC", " k\n", " K\n", " w\n", " f\n"})
        EXPECT_EQ(text.find(absent), std::string::npos) << absent << "\n" << text;
    for (const char* present : {"BT\n", "ET\n", "/OX1 ", "/OX2 ", "1 Tr", "re 0 0 m 1 1 l"})
        EXPECT_NE(text.find(present), std::string::npos) << present << "\n" << text;
    CosObj fonts = CosDictGetKeyString(page.resources(), "Font");
    for (const char* key : {"OX1", "OX2", "F1"})
        EXPECT_TRUE(CosDictKnownKeyString(fonts, key)) << key;
    page.save(dir / "wire.pdf");
    EXPECT_EQ(qpdfCheck(dir / "wire.pdf"), "");
    // Black hairlines (RGB black: every plate) where the page has objects.
    const auto plates = contenttest::inkPlates(dir / "wire.pdf", 1, dir / "w", 72);
    ASSERT_TRUE(plates.count("Black"));
    EXPECT_GT(contenttest::largestInk(plates.at("Black")), 200);
}

TEST(PDFPageOutlineWriter, SilhouetteCoversExactlyWhatThePagePaints) {
    fptest::TempDir dir;
    ContentPage original(kOutlinePage);
    build(original);
    original.save(dir / "original.pdf");
    ContentPage page(kOutlinePage);
    build(page);
    PDFPage model(nullptr, 1, 1);
    ASSERT_TRUE(model.setPage(page.page()));
    ASSERT_TRUE(model.parseContents(page.contents())) << model.errorText();
    const double half[4] = {0, 0, 0, 0.5};
    ASSERT_TRUE(model.writeSilhouette(page.page(), nullptr, half, 4, false));
    const std::string text = streamData(page.contents());
    EXPECT_EQ(text.rfind("0.00 0.00 0.00 0.50 k\n0.00 0.00 0.00 0.50 K\n", 0), 0u) << text;
    page.save(dir / "shape.pdf");
    EXPECT_EQ(qpdfCheck(dir / "shape.pdf"), "");
    const auto before = contenttest::inkPlates(dir / "original.pdf", 1, dir / "b", 72);
    const auto after = contenttest::inkPlates(dir / "shape.pdf", 1, dir / "a", 72);
    const auto painted = contenttest::sumPlates(before, {"Cyan", "Magenta", "Yellow", "Black"});
    const auto& black = after.at("Black");
    ASSERT_EQ(black.size(), painted.size());
    int wrong = 0;
    for (size_t i = 0; i < painted.size(); ++i)
        wrong +=
            (painted[i] > 0) != (black[i] > 0) || (black[i] != 0 && std::abs(black[i] - 128) > 1);
    EXPECT_EQ(wrong, 0);

    ContentPage gray("0 0 10 10 re f");
    PDFPage one(nullptr, 1, 1);
    ASSERT_TRUE(one.setPage(gray.page()));
    ASSERT_TRUE(one.parseContents(gray.contents()));
    const double value = 0.5;
    ASSERT_TRUE(one.writeSilhouette(gray.page(), nullptr, &value, 1, false));
    EXPECT_EQ(streamData(gray.contents()).rfind("0.50 g\n0.50 G\n", 0), 0u);
}
