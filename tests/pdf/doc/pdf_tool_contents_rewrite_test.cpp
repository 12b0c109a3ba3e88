/*
 * Builds small pages in memory, runs PDFTool's content-rewriting operations on them, and checks
 * both the Cos objects left in the document and saved copies read by outside programs. A case
 * takes a fresh Fixture, fills page 0 with resources and a content string, calls the tool, and
 * then reads the page again through the same document, because the tool edits it in place. For
 * that reason a copy needed for comparison has to be saved before the call. The before and after
 * copies are compared as ink plates, gray pixels, traced fills or scanned barcode text. Messages
 * the tool reports collect in the fixture's info object and are printed when an expectation fails.
 */
#include "pdf/doc/pdf_tool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "pdf/cos/cos_access.h"
#include "pdf/doc/pdf_tool_util.h"
#include "pdf/doc/support/doc_fixture.h"
#include "support/barcode_decoders.h"

using namespace costest;
using namespace doctest;
namespace fs = std::filesystem;

namespace {

// Members are built in the order they are declared and destroyed in reverse. The tool takes the
// document's handle and the address of info, so both must stand above it; dir comes first and so
// outlives everything that may still use files in it.
struct Fixture {
    explicit Fixture(int pages = 1)
        : doc(pages), tool(doc.pd(), FilePath(), &info, nullptr, nullptr, FilePath()) {}
    fptest::TempDir dir;
    AnyInfo info;
    TestDoc doc;
    PDFTool tool;
};

// Gray at a point of the page in user space (72 dpi, page 612 x 792).
int grayAt(const Gray& g, int x, int y) {
    // PDF's y axis runs up and the image's rows run down, hence the flip: y 405 is read from row
    // 387. The sum holds only for a 72 dpi rendering of a page 792 high, where one pixel is one
    // point.
    return g.at(x, 792 - y);
}

// Makes a font available to page content as /F1. Helvetica is one of the standard 14 fonts, so no
// font file has to be embedded. The Font entry of the page's resources is replaced as a whole, so
// fonts entered there earlier would be dropped.
void addFont(TestDoc& doc, int page) {
    CosDoc c = doc.cos();
    CosObj font = dict(c);
    CosDictPutKeyString(font, "Type", name(c, "Font"));
    CosDictPutKeyString(font, "Subtype", name(c, "Type1"));
    CosDictPutKeyString(font, "BaseFont", name(c, "Helvetica"));
    CosObj res = pdfPageResources(c, doc.page(page));
    CosObj fonts = dict(c);
    CosDictPutKeyString(fonts, "F1", font);
    CosDictPutKeyString(res, "Font", fonts);
}

// A barcode form (its "KRVS_Tools" "Barcode" entry marks it), by default drawing a black bar.
CosObj addBarcodeForm(TestDoc& doc, int page, const char* key,
                      const std::string& content = "0 0 0 1 k 0 0 30 10 re f\n") {
    // The default bar covers 30 by 10 units from the form's origin, in black ink alone. Tests
    // place it with the matrix in force at the call, so after a translation by 120 300 it lies at
    // x 120 to 150 and y 300 to 310.
    CosDoc c = doc.cos();
    CosObj form = addForm(doc, page, key, content, CosNewNull());
    CosObj tools = dict(c);
    CosObj barcode = dict(c);
    CosDictPutKeyString(barcode, "Replacer", CosNewString(c, false, "VDP", 3));
    CosDictPutKeyString(tools, "Barcode", barcode);
    CosDictPutKeyString(form, "KRVS_Tools", tools);
    return form;
}

// The text is painted in the Cyan separation and the bar in Black, so keeping Black removes
// exactly one object. The rendering then has to show the bar and no trace of the text.
TEST(PageContentsRewrite, KeepsOnlyTheNamedColorantAndDropsStalePageData) {
    Fixture f;
    addFont(f.doc, 0);
    const double cyan[4] = {1, 0, 0, 0}, black[4] = {0, 0, 0, 1};
    addSeparationSpace(f.doc, 0, "CSC", "Cyan", cyan);
    addSeparationSpace(f.doc, 0, "CSK", "Black", black);
    setContents(f.doc, 0,
                "BT /F1 48 Tf /CSC cs 1 scn 100 600 Td (Cyan) Tj ET\n"
                "/CSK cs 1 scn 100 400 300 10 re f\n");
    CosDoc c = f.doc.cos();
    CosObj tools = dict(c);
    // These four entries describe the page as it was before filtering, and the test expects the
    // filter to drop them together with the thumbnail. Sheet, in the same dictionary, has to
    // survive, which shows that the dictionary is not simply thrown away.
    for (const char* key : {"TrapInfo", "ColorMatch", "ViewImage", "Varnish"})
        CosDictPutKeyString(tools, key, dict(c));
    CosDictPutKeyString(tools, "Sheet", integer(c, 1));
    CosDictPutKeyString(f.doc.page(0), "KRVS_Tools", tools);
    CosDictPutKeyString(f.doc.page(0), "Thumb", stream(c, "x", dict(c)));

    // The values are matched to the fields by position: the fourth takes a rectangle or null, the
    // sixth the name of the ink to keep.
    PageFilterParams params{0, true, false, nullptr, false, "Black", false};
    EXPECT_EQ(f.tool.filterPageContents(params), 1) << messages(f.info);
    CosObj page = f.doc.page(0);
    EXPECT_FALSE(CosDictKnownKeyString(page, "Thumb"));
    // Read again from the page instead of through the earlier handle, so the checks also hold if
    // the filter put a new dictionary in place of the old one.
    CosObj after = CosDictGetKeyString(page, "KRVS_Tools");
    for (const char* key : {"TrapInfo", "ColorMatch", "ViewImage", "Varnish"})
        EXPECT_FALSE(CosDictKnownKeyString(after, key)) << key;
    EXPECT_TRUE(CosDictKnownKeyString(after, "Sheet"));
    EXPECT_EQ(contentText(page).find("Tj"), std::string::npos) << contentText(page);

    const fs::path file = f.dir / "filter_black.pdf";
    saveCopy(f.tool, file);
    EXPECT_EQ(checkAll(file), "");
    const Gray g = renderGray(file, 1, 72);
    ASSERT_FALSE(g.pixels.empty());
    // The bar covers y 400 to 410, so this point is in its middle.
    EXPECT_LT(grayAt(g, 200, 405), 60);
    // The darkest pixel over the former text area decides, since a single leftover glyph stroke
    // would pull it down. Helvetica sets the word 722 + 500 + 556 + 556 = 2334 thousandths wide,
    // about 112 points at size 48, so it ended near x 212 and the scan up to 219 covers it.
    int darkest = 255;
    for (int x = 100; x < 220; ++x)
        for (int y = 600; y < 640; ++y)
            darkest = std::min(darkest, grayAt(g, x, y));
    EXPECT_GT(darkest, 250);
}

// Filtering to one colorant, on the page and inside a form: Ghostscript's plate of that colorant
// stays as it was, the plates of the other inks are blank (or not made at all). A process ink
// keeps only the CMYK objects whose component of it is above zero; a kept object mixing two
// process inks keeps its other ink too (expected mixes).
TEST(PageContentsRewrite, FilterToOneColorantKeepsOnlyItsPlate) {
    // CMYK equivalents of the two spot inks. Gold's has a black part of 0.1 and Blue's a cyan part
    // of 1, yet filtering to Black or Cyan must not keep the spot objects: their plates are
    // expected to be blank in those cases.
    const double gold[4] = {0, 0.3, 0.9, 0.1}, blue[4] = {1, 0.6, 0, 0};
    struct Case {
        const char* ink;
        std::vector<std::string> mixed; // plates a kept object also inks
    };
    // Black keeps the pure black bar and the 0.4 0 0 0.6 bar, and the second also inks Cyan. Cyan
    // keeps its two squares and that same bar, so Black stays inked. Magenta keeps one square with
    // no other ink. The 0 0 0 0 bar has no component above zero and goes in each case.
    const Case cases[] = {
        {"Gold", {}}, {"Blue", {}}, {"Black", {"Cyan"}}, {"Cyan", {"Black"}}, {"Magenta", {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.ink);
        Fixture f;
        CosDoc c = f.doc.cos();
        // The handle is kept because the form looks up /CSG in its own Resources; giving it the
        // same space puts the page's and the form's gold objects on one plate.
        CosObj goldSpace = addSeparationSpace(f.doc, 0, "CSG", "Gold", gold);
        addSeparationSpace(f.doc, 0, "CSB", "Blue", blue);
        CosObj formSpaces = dict(c);
        CosDictPutKeyString(formSpaces, "CSG", goldSpace);
        CosObj formResources = dict(c);
        CosDictPutKeyString(formResources, "ColorSpace", formSpaces);
        // One gold and one cyan object inside a form: filtering to either ink has to go into the
        // form and remove the other one, not just keep or drop the whole call.
        addForm(f.doc, 0, "Inks",
                "/CSG cs 0.6 scn 400 200 60 60 re f\n"
                "1 0 0 0 k 400 300 60 60 re f\n",
                formResources);
        // Nothing overlaps: a kept object has no knock-out of a removed one to lose.
        setContents(f.doc, 0,
                    "1 0 0 0 k 50 50 100 100 re f\n"
                    "0 1 0 0 k 200 50 100 100 re f\n"
                    "0 0 1 0 k 350 50 100 100 re f\n"
                    "0 0 0 1 k 50 600 200 20 re f\n"
                    "0.4 0 0 0.6 k 300 600 100 20 re f\n"
                    "0 0 0 0 k 450 600 100 20 re f\n"
                    "/CSG cs 1 scn 50 400 80 80 re f\n"
                    "/CSB cs 0.7 scn 200 400 80 80 re f\n"
                    "q 1 0 0 1 0 100 cm /Inks Do Q\n");
        const fs::path before = f.dir / "plates_before.pdf";
        saveCopy(f.tool, before);
        PageFilterParams params{0, true, false, nullptr, false, k.ink, false};
        // The number removed differs from ink to ink, so it is only required to be above zero; the
        // plates decide whether the right objects went.
        EXPECT_GT(f.tool.filterPageContents(params), 0) << messages(f.info);
        const fs::path after = f.dir / "plates_after.pdf";
        saveCopy(f.tool, after);
        EXPECT_EQ(checkAll(after), "");

        // Each run writes its plates into a directory of its own, so the plates of the second run
        // cannot mix with those of the first.
        const SepPlates a = readTiffsepPlates(before, f.dir / "a").at(0);
        const SepPlates b = readTiffsepPlates(after, f.dir / "b").at(0);
        // The lookups below throw for a missing plate, so its absence has to stop the test here.
        ASSERT_TRUE(a.count(k.ink) && b.count(k.ink));
        // Without ink on the plate beforehand, the comparison on the next line would pass for two
        // blank plates and prove nothing.
        EXPECT_FALSE(blank(a.at(k.ink)));
        EXPECT_LT(meanDiff(b.at(k.ink), a.at(k.ink)), 0.5);
        for (const auto& [plate, pixels] : b) {
            if (plate == k.ink)
                continue;
            const bool mixed = std::find(k.mixed.begin(), k.mixed.end(), plate) != k.mixed.end();
            // Works both ways: a plate listed as mixed must carry ink, and one not listed must
            // carry none.
            EXPECT_EQ(blank(pixels), !mixed) << plate;
        }
    }
}

// Removing an object and clipping it are told apart here. An object wholly outside is taken out
// and counted; one that crosses the edge stays and is cut by a clip, which only the rendering
// shows.
TEST(PageContentsRewrite, BoxesAndClipRectangles) {
    struct Case {
        const char* label;
        bool clipToBox;
        bool withRect;
        // The square at 700 900 lies beyond the 612 by 792 page and counts when clipping to the
        // box. With the rectangle as well, the square at x 450 counts too, giving 2. The rectangle
        // alone removes nothing, although it hides that square.
        int removed;
        bool rewritten;
        int grayInside;  // at (150, 150)
        int grayOutside; // at (400, 150): inside the page, outside the rectangle
    };
    const Case cases[] = {
        {"clip to MediaBox", true, false, 1, true, 0, 0},
        {"clip to box and rectangle", true, true, 2, true, 0, 255},
        {"rectangle alone", false, true, 0, true, 0, 255},
        {"nothing asked", false, false, 0, false, 0, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.label);
        Fixture f;
        // One square beyond the MediaBox, one wide bar, one square right of the rectangle.
        const std::string original = "0 g 700 900 50 50 re f\n"
                                     "100 100 400 100 re f\n"
                                     "450 300 50 50 re f\n";
        setContents(f.doc, 0, original);
        // The bar from x 100 to 500 starts inside this rectangle and runs out of it, so it is dark
        // at x 150 in every case and white at x 400 once the rectangle clips.
        const double rect[4] = {50, 50, 300, 400};
        const int removed = f.tool.rewritePageContents(0, {.clipToBox = k.clipToBox,
                                                           .clip = k.withRect ? rect : nullptr,
                                                           .bound = k.withRect ? rect : nullptr,
                                                           .keepClips = true});
        EXPECT_EQ(removed, k.removed) << messages(f.info);
        // Compared as text, so with nothing asked the stream must come back byte for byte, while a
        // clip without removals must still have changed it.
        EXPECT_EQ(contentText(f.doc.page(0)) != original, k.rewritten);
        const fs::path file = f.dir / "filter_box.pdf";
        saveCopy(f.tool, file);
        EXPECT_EQ(checkAll(file), "");
        const Gray g = renderGray(file, 1, 72);
        ASSERT_FALSE(g.pixels.empty());
        EXPECT_NEAR(grayAt(g, 150, 150), k.grayInside, 10);
        EXPECT_NEAR(grayAt(g, 400, 150), k.grayOutside, 10);
    }
}

// The content begins with a valid square that lies outside the rectangle and would be affected if
// the page were processed as far as it can be read. The test demands all or nothing: no object
// removed, the text unchanged, and one message.
TEST(PageContentsRewrite, UnparsablePageStaysAsItWas) {
    Fixture f;
    // The inline image announces 100 x 100 pixels of 8-bit gray, that is 10000 bytes, but only two
    // bytes stand before EI.
    const std::string broken = "0 g 100 100 50 50 re f\nBI /W 100 /H 100 /BPC 8 /CS /G ID ab EI\n";
    setContents(f.doc, 0, broken);
    const double rect[4] = {0, 0, 10, 10};
    PageFilterParams params{0, false, true, rect, false, nullptr, false};
    const int removed = f.tool.filterPageContents(params);
    EXPECT_EQ(removed, 0);
    EXPECT_EQ(contentText(f.doc.page(0)), broken);
    // Comparing the whole list requires exactly one message with this code and no others beside
    // it.
    EXPECT_EQ(codes(f.info), std::vector<int>{200});
}

// Colour alone does not make a mark here: the same registration paint lies once outside and once
// inside the trim box, and the chosen area decides whether the inner one goes too. Ordinary black
// inside the box must survive both ways.
TEST(PageContentsRewrite, RegistrationPaintOutsideTrimOrEverywhere) {
    using Area = PDFTool::RegistrationArea;
    for (Area area : {Area::OutsideTrim, Area::Everywhere}) {
        const bool everywhere = area == Area::Everywhere;
        SCOPED_TRACE(everywhere ? "everywhere" : "outside trim");
        Fixture f;
        const double all[4] = {1, 1, 1, 1};
        // In a Separation space the colorant name All stands for paint on every plate, which is
        // what makes these squares registration paint.
        addSeparationSpace(f.doc, 0, "CSA", "All", all);
        // Left, bottom, right and top, 50 points in from each edge of the page. The square at 10
        // to 30 therefore lies wholly outside and the one at 300 to 320 wholly inside.
        const double trim[4] = {50, 50, 562, 742};
        ASSERT_TRUE(f.tool.setPageBox(0, "TrimBox", trim));
        setContents(f.doc, 0,
                    "/CSA cs 1 scn 10 10 20 20 re f\n"   // a mark outside the trim box
                    "/CSA cs 1 scn 300 300 20 20 re f\n" // registration paint inside
                    "0 0 0 1 k 200 200 20 20 re f\n");   // ordinary black
        const int removed =
            f.tool.removeRegistrationMarks(0, area, PDFTool::RegistrationText::Kept);
        EXPECT_EQ(removed, everywhere ? 2 : 1) << messages(f.info);
        const fs::path file = f.dir / "registration.pdf";
        saveCopy(f.tool, file);
        EXPECT_EQ(checkAll(file), "");
        const Gray g = renderGray(file, 1, 72);
        ASSERT_FALSE(g.pixels.empty());
        EXPECT_GT(grayAt(g, 20, 20), 245);
        // An equality of two conditions: the inner square must be gone when the area is Everywhere
        // and must still be dark otherwise.
        EXPECT_EQ(grayAt(g, 310, 310) > 245, everywhere);
        EXPECT_LT(grayAt(g, 210, 210), 60);
    }
}

// The page has three objects: a filled square, a rectangle ended by n without painting, and text
// in rendering mode 3, which is invisible. The path that paints nothing is removed in both runs,
// the text only when asked for, hence 1 or 2.
TEST(PageContentsRewrite, ObjectsPaintingNoInk) {
    for (bool withText : {false, true}) {
        SCOPED_TRACE(withText ? "text too" : "paths only");
        Fixture f;
        addFont(f.doc, 0);
        setContents(f.doc, 0,
                    "0 g 100 100 50 50 re f\n"
                    "200 200 50 50 re n\n"
                    "BT /F1 24 Tf 3 Tr 100 500 Td (Hidden) Tj ET\n");
        const int removed = f.tool.removeSelectedObjects(0, withText);
        EXPECT_EQ(removed, withText ? 2 : 1) << messages(f.info);
        const std::string text = contentText(f.doc.page(0));
        EXPECT_EQ(text.find("Hidden") == std::string::npos, withText) << text;
        // The filled square does paint, so its path operator has to be left over in both runs.
        EXPECT_NE(text.find("re"), std::string::npos);
    }
}

// The page's other content goes into one form, Fm1, drawn by the first stream, and the barcode
// calls follow in a second stream in the order they had. Anything the page painted after a barcode
// is thus painted before it now.
TEST(PageContentsRewrite, BarcodeFormsMoveToATrailingStream) {
    Fixture f;
    addBarcodeForm(f.doc, 0, "Bar");
    addBarcodeForm(f.doc, 0, "Bar2");
    addForm(f.doc, 0, "Plain", "1 0 0 0 k 300 300 40 40 re f\n", CosNewNull());
    setContents(f.doc, 0,
                "0 g 50 50 100 20 re f\n"
                "q 1.000004 0 0 1 120 300 cm /Bar Do Q\n"
                "/Plain Do\n"
                "q 2 0 0 2 400 600 cm /Bar2 Do Q\n"
                "/Bar Do\n");
    const fs::path before = f.dir / "barcode_before.pdf";
    saveCopy(f.tool, before);
    ASSERT_TRUE(f.tool.moveBarcodeFormsToEnd(0)) << messages(f.info);

    CosObj page = f.doc.page(0);
    CosObj contents = CosDictGetKeyString(page, "Contents");
    ASSERT_EQ(CosObjGetType(contents), CosArray);
    ASSERT_EQ(CosArrayLength(contents), 2);
    EXPECT_EQ(streamData(CosArrayGet(contents, 0)), "/Fm1 Do\n");
    // The first scale, 1.000004, is close enough to 1 to be written as a plain translation, while
    // the scale of 2 keeps all six numbers with three decimals. The last barcode was drawn under
    // no matrix and needs no q and Q around it.
    EXPECT_EQ(streamData(CosArrayGet(contents, 1)),
              "q 1 0 0 1 120.000 300.000 cm /BC1 Do Q\n"
              "q 2.000 0.000 0.000 2.000 400.000 600.000 cm /BC2 Do Q\n"
              "/BC3 Do\n");
    CosObj xobjects = CosDictGetKeyString(CosDictGetKeyString(page, "Resources"), "XObject");
    for (const char* key : {"Fm1", "BC1", "BC2", "BC3"})
        EXPECT_TRUE(CosDictKnownKeyString(xobjects, key)) << key;
    // Each call gets a key of its own even when the form is the same: BC1 and BC3 are both calls
    // of /Bar and must lead to one object, not to copies of it.
    EXPECT_TRUE(
        CosObjEqual(CosDictGetKeyString(xobjects, "BC1"), CosDictGetKeyString(xobjects, "BC3")));

    const fs::path after = f.dir / "barcode_after.pdf";
    saveCopy(f.tool, after);
    EXPECT_EQ(checkAll(after), "");
    // Only the order of painting changed, and nothing overlaps (the translation-only line
    // drops a scale of 1.000004: antialiased edge pixels may move a little).
    const Gray a = renderGray(before, 1, 72), b = renderGray(after, 1, 72);
    // The loop below indexes both images by the length of the first, so a difference in size must
    // end the test before it.
    ASSERT_EQ(a.pixels.size(), b.pixels.size());
    int differing = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i)
        differing += std::abs(a.pixels[i] - b.pixels[i]) > 24;
    EXPECT_EQ(differing, 0);
    // The first barcode lies at 120 to 150 by 300 to 310. Finding it dark after the move rules out
    // that both renderings agree only because nothing was drawn.
    EXPECT_LT(grayAt(b, 130, 305), 60);
}

// Barcodes drawn under an ExtGState, a clip or both keep them in the trailing stream: the page
// renders as before. One under a text clip cannot take it along and stays where it is.
TEST(PageContentsRewrite, BarcodeFormsMoveWithTheirGraphicsState) {
    struct Case {
        const char* name;
        const char* content;
        bool moved;
        const char* expectedOps; // operators the trailing stream must show
    };
    // In the fourth case the clip of 10 by 3 units under a scale of 2 is 20 by 6 points at 100
    // 100, and the following 0.5 scale undoes the 2, so the 30 by 10 bar shows 20 by 6. A clip
    // replayed under the barcode's own matrix would cut elsewhere. The soft mask has the same
    // trap: set at x 120, it lights 120 to 135, while the bar starts at 125, so only 10 points of
    // it show.
    const Case cases[] = {
        {"opacity inside nested groups",
         "0 g 50 50 100 20 re f\n"
         "q /Half gs q 1 0 0 1 120 300 cm /Bar Do Q Q\n"
         "0 g 300 300 20 20 re f\n",
         true, "gs"},
        {"opacity set at the top level, scaled",
         "/Half gs 2 0 0 2 200 400 cm /Bar Do\n"
         "1 0 0 1 50 50 cm 0 g 0 0 20 20 re f\n",
         true, "gs"},
        {"clipped inside a group",
         "q 100 100 20 5 re W n 1 0 0 1 100 100 cm /Bar Do Q\n"
         "0 g 300 300 20 20 re f\n",
         true, "W n"},
        {"clip under its own matrix, then opacity",
         "q 2 0 0 2 0 0 cm 50 50 10 3 re W* n 0.5 0 0 0.5 0 0 cm /Half gs "
         "1 0 0 1 100 100 cm /Bar Do Q\n",
         true, "W* n"},
        {"soft mask set under another matrix",
         "q 1 0 0 1 120 300 cm /Masked gs 1 0 0 1 5 0 cm /Bar Do Q\n"
         "0 g 300 300 20 20 re f\n",
         true, "gs"},
        {"text clip keeps the barcode in place",
         "q BT /F1 40 Tf 7 Tr 100 300 Td (WWW) Tj ET 1 0 0 1 100 300 cm /Bar Do Q\n", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        CosDoc cos = f.doc.cos();
        addFont(f.doc, 0);
        addBarcodeForm(f.doc, 0, "Bar");
        CosObj states = pageCategory(f.doc, 0, "ExtGState");
        CosObj half = dict(cos);
        // The lower-case key is the opacity of fills and the upper-case one that of strokes. The
        // bar is a fill, so the first is the one that shows in the rendering.
        CosDictPutKeyString(half, "ca", real(cos, 0.5));
        CosDictPutKeyString(half, "CA", real(cos, 0.5));
        CosDictPutKeyString(states, "Half", half);
        // Luminosity mask white over 0..15 x 0..10 of the space the gs was given in.
        CosObj group = dict(cos);
        CosDictPutKeyString(group, "S", name(cos, "Transparency"));
        CosDictPutKeyString(group, "CS", name(cos, "DeviceGray"));
        CosObj maskForm = addForm(f.doc, 0, "MaskForm", "1 g 0 0 15 10 re f\n", CosNewNull());
        CosDictPutKeyString(maskForm, "Group", group);
        // The helper enters the form under the page's XObject resources. It is taken out again so
        // that the soft mask alone refers to it; the handle is still used below.
        CosDictRemoveKeyString(pageCategory(f.doc, 0, "XObject"), "MaskForm");
        CosObj mask = dict(cos);
        CosDictPutKeyString(mask, "S", name(cos, "Luminosity"));
        CosDictPutKeyString(mask, "G", maskForm);
        CosObj masked = dict(cos);
        CosDictPutKeyString(masked, "SMask", mask);
        CosDictPutKeyString(states, "Masked", masked);
        setContents(f.doc, 0, c.content);
        const fs::path before = f.dir / "state_before.pdf";
        saveCopy(f.tool, before);
        // Success is expected even where the barcode has to stay: keeping it in place is a regular
        // outcome and not a failure.
        ASSERT_TRUE(f.tool.moveBarcodeFormsToEnd(0)) << messages(f.info);

        CosObj contents = CosDictGetKeyString(f.doc.page(0), "Contents");
        ASSERT_EQ(CosObjGetType(contents), CosArray);
        // With nothing to move there is no second stream, only the call of the form that took in
        // the page's content.
        ASSERT_EQ(CosArrayLength(contents), c.moved ? 2 : 1);
        if (c.moved) {
            const std::string trailing = streamData(CosArrayGet(contents, 1));
            // The replayed state has to be enclosed: it opens with q at the very start and closes
            // with Q right after the call, so opacity, clip or mask cannot reach anything drawn
            // later.
            EXPECT_EQ(trailing.rfind("q ", 0), 0u) << trailing;
            EXPECT_NE(trailing.find("/BC1 Do Q\n"), std::string::npos) << trailing;
            EXPECT_NE(trailing.find(c.expectedOps), std::string::npos) << trailing;
        }
        const fs::path after = f.dir / "state_after.pdf";
        saveCopy(f.tool, after);
        EXPECT_EQ(checkAll(after), "");
        const Gray a = renderGray(before, 1, 72), b = renderGray(after, 1, 72);
        ASSERT_EQ(a.pixels.size(), b.pixels.size());
        ASSERT_FALSE(a.pixels.empty());
        // Differing pixels must be none, and inked ones, darker than 250, must be some. The second
        // count keeps two empty renderings from passing as equal.
        int differing = 0, inked = 0;
        for (size_t i = 0; i < a.pixels.size(); ++i) {
            differing += std::abs(a.pixels[i] - b.pixels[i]) > 8;
            inked += a.pixels[i] < 250;
        }
        EXPECT_EQ(differing, 0);
        EXPECT_GT(inked, 0);
    }
}

// An EAN-8 symbol of the eight digits (check digit included) as filled bars one unit per
// module, 30 units high, from the origin.
std::string ean8Content(const std::string& digits) {
    // Indexed by the digit's value, so the argument must hold at least eight characters and those
    // must be 0 to 9; nothing here checks it.
    static const char* const left[10] = {"0001101", "0011001", "0010011", "0111101", "0100011",
                                         "0110001", "0101111", "0111011", "0110111", "0001011"};
    // The symbol is built as a string of modules: start guard 3, four digits of 7, centre guard 5,
    // four digits of 7 and end guard 3, together 67.
    std::string bits = "101";
    for (size_t i = 0; i < 8; ++i) {
        std::string code = left[digits[i] - '0'];
        if (i >= 4) // right-hand digits are the left codes inverted
            for (char& b : code)
                b = b == '1' ? '0' : '1';
        bits += code;
        // The centre guard comes after the fourth digit, between the two halves.
        if (i == 3)
            bits += "01010";
    }
    bits += "101";
    std::string content = "0 g\n";
    // Each run of ones becomes one rectangle as wide as the run. The start guard 101 followed by a
    // code that begins with 0 gives the rectangles 0 0 1 30 and 2 0 1 30; the zero between them is
    // skipped.
    for (size_t x = 0; x < bits.size();) {
        if (bits[x] == '0') {
            ++x;
            continue;
        }
        size_t end = x;
        while (end < bits.size() && bits[end] == '1')
            ++end;
        content += std::to_string(x) + " 0 " + std::to_string(end - x) + " 30 re\n";
        x = end;
    }
    // One fill operator closes the whole path, so the symbol is a single filled path and
    // tracedFills lists it once, by the first point of its first bar.
    return content + "f\n";
}

// mutool trace of page 1: every filled path as the marked-content and optional-content layers
// open around it (outermost first, joined by "/") and its first point.
std::multiset<std::string> tracedFills(const fs::path& file) {
    // Works line by line on the printed trace. A path starting at 50,50 inside the layers P and
    // Span becomes P/Span@50,50. The multiset forgets the order of painting, which the move is
    // allowed to change, but still counts equal entries. A trace without output gives an empty
    // set.
    const auto r = fptest::runProgram({"mutool", "trace", file.string(), "1"});
    std::multiset<std::string> fills;
    std::vector<std::string> open;
    std::istringstream in(r.out);
    const std::regex layer("<layer name=\"([^\"]*)\""),
        point("<moveto x=\"([^\"]*)\" y=\"([^\"]*)\"");
    bool inFill = false;
    std::smatch m;
    for (std::string line; std::getline(in, line);) {
        if (std::regex_search(line, m, layer)) {
            open.push_back(m[1]);
        } else if (line.find("<end_layer") != std::string::npos && !open.empty()) {
            open.pop_back();
        } else if (line.find("<fill_path") != std::string::npos) {
            // The path's points follow on later lines, so the flag waits for the first moveto and
            // is then cleared; further subpaths of the same fill add no entry, nor do points of
            // elements that are not fills.
            inFill = true;
        } else if (inFill && std::regex_search(line, m, point)) {
            std::string stack;
            for (const std::string& n : open)
                stack += (stack.empty() ? "" : "/") + n;
            fills.insert(stack + "@" + m[1].str() + "," + m[2].str());
            inFill = false;
        }
    }
    return fills;
}

// The text zbar reads on page 1 rendered at 144 dpi ("" for none).
std::string zbarOfPage(const fs::path& file, const fs::path& dir) {
    // At 144 dpi a point is two pixels, so a symbol drawn at scale 2 has modules 4 pixels wide for
    // zbar to read.
    const Gray g = renderGray(file, 1, 144);
    // A failed rendering returns a text that no case expects, so it cannot pass for a page on
    // which the barcode is rightly hidden.
    if (g.pixels.empty())
        return "render failed";
    // Named after the PDF, so the images of the before and after copies lie side by side in one
    // directory.
    const fs::path image = dir / (file.stem().string() + ".pgm");
    fptest::writePgm(image, g.width, g.height, g.pixels);
    return fptest::zbar(image);
}

// A barcode inside marked content keeps its sections in the trailing stream: the optional
// content group it belongs to still shows or hides it, its tagged span still encloses it. The
// sections' tags and property lists travel (named ones through the page's Properties); a
// section closed before the barcode is not taken along.
TEST(PageContentsRewrite, BarcodeFormsMoveWithTheirMarkedContent) {
    if (!fptest::haveProgram("zbarimg"))
        GTEST_SKIP() << "zbarimg is missing";
    struct Case {
        const char* name;
        const char* content;
        bool groupOff;
        const char* trailing; // the trailing stream's line
        const char* read;     // what zbar reads on the page before and after
    };
    // Named property lists come back under a new key, BCmc1, and inline ones are written out
    // again, hence the added spaces inside them. The clipped case shows the matrix with six
    // decimals, the others with three. The paragraph or artifact already closed must not appear,
    // and an EMC that closes nothing must not disturb the section after it.
    const Case cases[] = {
        {"optional content shown",
         "0 g 50 50 100 20 re f\n/OC /oc1 BDC q 2 0 0 2 100 300 cm /Bar Do Q EMC\n"
         "0 g 300 600 20 20 re f\n",
         false, "/OC /BCmc1 BDC q 2.000 0.000 0.000 2.000 100.000 300.000 cm /BC1 Do Q EMC\n",
         "96385074"},
        {"optional content hidden",
         "0 g 50 50 100 20 re f\n/OC /oc1 BDC q 2 0 0 2 100 300 cm /Bar Do Q EMC\n", true,
         "/OC /BCmc1 BDC q 2.000 0.000 0.000 2.000 100.000 300.000 cm /BC1 Do Q EMC\n", ""},
        {"tagged span after a closed paragraph",
         "/P <</MCID 0>> BDC 0 g 50 50 100 20 re f EMC\n"
         "/Span <</MCID 1>> BDC q 2 0 0 2 100 300 cm /Bar Do Q EMC\n",
         false,
         "/Span << /MCID 1 >> BDC q 2.000 0.000 0.000 2.000 100.000 300.000 cm /BC1 Do Q EMC\n",
         "96385074"},
        {"span in a group, clipped, after an artifact",
         "/Artifact BMC 0 g 50 50 100 20 re f EMC\n"
         "/OC /oc1 BDC /Span <</MCID 2 /ActualText (96385074)>> BDC q 90 290 200 100 re\nW n "
         "2 0 0 2 100 300 cm /Bar Do Q EMC EMC\n",
         false,
         "/OC /BCmc1 BDC /Span << /MCID 2 /ActualText (96385074) >> BDC q 90 290 200 100 re\nW n "
         "2.000000 0.000000 0.000000 2.000000 100.000000 300.000000 cm /BC1 Do Q EMC EMC\n",
         "96385074"},
        {"section keeping other content",
         "/OC /oc1 BDC 0 g 50 50 100 20 re f q 2 0 0 2 100 300 cm /Bar Do Q EMC\n", false,
         "/OC /BCmc1 BDC q 2.000 0.000 0.000 2.000 100.000 300.000 cm /BC1 Do Q EMC\n", "96385074"},
        {"unbalanced end before the section", "EMC /Tag BMC q 2 0 0 2 100 300 cm /Bar Do Q EMC\n",
         false, "/Tag BMC q 2.000 0.000 0.000 2.000 100.000 300.000 cm /BC1 Do Q EMC\n",
         "96385074"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        CosDoc cos = f.doc.cos();
        // The last digit is the check digit: with weights 3 and 1 in turn, 27 + 6 + 9 + 8 + 15 + 0
        // + 21 = 86, and 4 fills it up to 90. A wrong one would keep zbar from reading the symbol.
        addBarcodeForm(f.doc, 0, "Bar", ean8Content("96385074"));
        CosObj group = dict(cos, true);
        CosDictPutKeyString(group, "Type", name(cos, "OCG"));
        CosDictPutKeyString(group, "Name", CosNewString(cos, false, "Codes", 5));
        // The same group object is entered here, in the catalog's list of groups and, for a hidden
        // case, in the OFF list. Visibility depends on all of them meaning one object.
        CosDictPutKeyString(pageCategory(f.doc, 0, "Properties"), "oc1", group);
        CosObj groups = CosNewArray(cos, false, 1), off = CosNewArray(cos, false, 1);
        CosArrayInsert(groups, 0, group);
        // Listing the group under OFF in the default configuration hides it; for the shown cases
        // the array stays empty.
        if (c.groupOff)
            CosArrayInsert(off, 0, group);
        CosObj config = dict(cos);
        CosDictPutKeyString(config, "OFF", off);
        CosObj properties = dict(cos);
        CosDictPutKeyString(properties, "OCGs", groups);
        CosDictPutKeyString(properties, "D", config);
        CosDictPutKeyString(CosDocGetRoot(cos), "OCProperties", properties);
        setContents(f.doc, 0, c.content);
        const fs::path before = f.dir / "marked_before.pdf";
        saveCopy(f.tool, before);
        ASSERT_TRUE(f.tool.moveBarcodeFormsToEnd(0)) << messages(f.info);

        CosObj page = f.doc.page(0);
        CosObj contents = CosDictGetKeyString(page, "Contents");
        ASSERT_EQ(CosObjGetType(contents), CosArray);
        // A hidden barcode moves like a visible one, so there are two streams in every case.
        ASSERT_EQ(CosArrayLength(contents), 2);
        EXPECT_EQ(streamData(CosArrayGet(contents, 1)), c.trailing);
        if (std::string(c.trailing).find("BCmc1") != std::string::npos) {
            CosObj named =
                dictGet(dictGet(CosDictGetKeyString(page, "Resources"), "Properties"), "BCmc1");
            // The new key must lead to the group itself. A copy would be another group, which the
            // document's OFF list does not name, and a hidden barcode would then show up.
            EXPECT_TRUE(CosObjGetType(named) == CosDict && CosObjEqual(named, group));
        }
        const fs::path after = f.dir / "marked_after.pdf";
        saveCopy(f.tool, after);
        EXPECT_EQ(checkAll(after), "");
        // Every filled path lies in the same layers as before (only the order changed).
        const std::multiset<std::string> fillsBefore = tracedFills(before);
        // Guards the next comparison, since two traces without output would also be equal.
        EXPECT_FALSE(fillsBefore.empty());
        EXPECT_EQ(tracedFills(after), fillsBefore);
        // The starting page is read as well, to show that the expected text holds for the page as
        // built and did not come about through the move.
        EXPECT_EQ(zbarOfPage(before, f.dir.path()), c.read);
        EXPECT_EQ(zbarOfPage(after, f.dir.path()), c.read);
        const Gray a = renderGray(before, 1, 72), b = renderGray(after, 1, 72);
        ASSERT_EQ(a.pixels.size(), b.pixels.size());
        int differing = 0;
        for (size_t i = 0; i < a.pixels.size(); ++i)
            differing += std::abs(a.pixels[i] - b.pixels[i]) > 8;
        EXPECT_EQ(differing, 0);
    }
}

// A tagged page's structure: a Document holding a paragraph (MCID 0) and a figure (MCID 1; K the
// number or an array of it), the parent tree's entry for the page under StructParents 0.
struct Structure {
    // Handles to the two objects that the move is expected to change, so that a test can look at
    // them afterwards without walking the tree. Both are null when the document has no structure
    // tree.
    CosObj figure;
    CosObj pageArray;
};

// Builds the links in both directions: from the elements down to the content through K, and from
// the page's MCIDs back to the elements through the parent tree. The two must agree, since the
// tests later check that they still do.
Structure addStructure(TestDoc& doc, bool kNumber) {
    CosDoc cos = doc.cos();
    CosObj page = doc.page(0);
    CosObj root = dict(cos, true);
    CosDictPutKeyString(root, "Type", name(cos, "StructTreeRoot"));
    // The parent has to exist before its child, because P is set on creation; K, which leads the
    // other way, is filled in afterwards.
    auto element = [&](const char* type, CosObj parent) {
        CosObj e = dict(cos, true);
        CosDictPutKeyString(e, "Type", name(cos, "StructElem"));
        CosDictPutKeyString(e, "S", name(cos, type));
        CosDictPutKeyString(e, "P", parent);
        CosDictPutKeyString(e, "Pg", page);
        return e;
    };
    CosObj document = element("Document", root);
    CosObj paragraph = element("P", document);
    CosDictPutKeyString(paragraph, "K", CosNewInteger(cos, false, 0));
    CosObj figure = element("Figure", document);
    // K may be a bare number or an array. The move has to add a second reference, so the bare form
    // must first be turned into an array, and both are worth testing.
    if (kNumber) {
        CosDictPutKeyString(figure, "K", CosNewInteger(cos, false, 1));
    } else {
        CosObj k = CosNewArray(cos, false, 1);
        CosArrayInsert(k, 0, CosNewInteger(cos, false, 1));
        CosDictPutKeyString(figure, "K", k);
    }
    CosObj kids = CosNewArray(cos, false, 2);
    CosArrayInsert(kids, 0, paragraph);
    CosArrayInsert(kids, 1, figure);
    CosDictPutKeyString(document, "K", kids);
    CosDictPutKeyString(root, "K", document);
    // The position in this array is the MCID: entry 0 is the paragraph, entry 1 the figure. A new
    // MCID on the page therefore means one more entry at the end.
    CosObj pageArray = CosNewArray(cos, true, 2);
    CosArrayInsert(pageArray, 0, paragraph);
    CosArrayInsert(pageArray, 1, figure);
    CosObj nums = CosNewArray(cos, false, 2);
    // A number tree lists key and value in turn. Key 0 is the value the page carries as
    // StructParents, and it leads to the page's array.
    CosArrayInsert(nums, 0, CosNewInteger(cos, false, 0));
    CosArrayInsert(nums, 1, pageArray);
    CosObj tree = dict(cos);
    CosDictPutKeyString(tree, "Nums", nums);
    CosDictPutKeyString(root, "ParentTree", tree);
    // The first key not yet taken in the parent tree, as only 0 is in use.
    CosDictPutKeyString(root, "ParentTreeNextKey", CosNewInteger(cos, false, 1));
    CosDictPutKeyString(page, "StructParents", CosNewInteger(cos, false, 0));
    CosObj catalog = CosDocGetRoot(cos);
    CosDictPutKeyString(catalog, "StructTreeRoot", root);
    CosObj mark = dict(cos);
    CosDictPutKeyString(mark, "Marked", CosNewBoolean(cos, false, true));
    CosDictPutKeyString(catalog, "MarkInfo", mark);
    return {figure, pageArray};
}

// The MCIDs a text claims, in order.
std::vector<int> mcidsIn(const std::string& text) {
    // Finds the key followed by one space and digits in inline lists only. Content that names its
    // list through the page's Properties shows no number here, and the caller has to add those
    // itself.
    std::vector<int> ids;
    const std::regex id("/MCID ([0-9]+)");
    for (std::sregex_iterator it(text.begin(), text.end(), id), end; it != end; ++it)
        ids.push_back(std::stoi((*it)[1].str()));
    return ids;
}

// A barcode moved out of a tagged section that keeps other content does not claim the section's
// MCID a second time: its copy gets a new MCID of the page, entered into the parent tree for the
// element that owned the old one, whose K refers to it after the old one. A section the barcode
// had alone goes with it as it is; without a structure tree the copy claims no MCID.
TEST(PageContentsRewrite, MovedBarcodesClaimEachMcidOnce) {
    if (!fptest::haveProgram("zbarimg"))
        GTEST_SKIP() << "zbarimg is missing";
    // Comes first in every case and takes MCID 0, so with the figure's 1 the next free number is
    // 2. The paragraph itself has to stay in place.
    const std::string paragraph = "/P <</MCID 0>> BDC 0 g 50 50 100 20 re f EMC\n";
    const std::string moved = "q 2.000 0.000 0.000 2.000 100.000 300.000 cm /BC1 Do Q EMC\n";
    struct Case {
        const char* name;
        std::string content;
        bool tree;
        bool kNumber;
        bool named;           // the figure's list is the page's Properties /fig1
        std::string trailing; // the trailing stream
        int figureRefs;       // the figure's K: references to content after the move
        // Two entries at the start; a newly given MCID adds a third, which names the figure again.
        // It is 0 for the case without a tree, where the array is not looked at.
        int arrayLength;      // the page's parent-tree entry after the move
    };
    // A section left with other content keeps MCID 1 and the barcode's copy gets 2. A section
    // holding the barcode alone moves with its 1. With two barcodes alone in one figure the first
    // takes over 1 and the second gets 2, since one MCID cannot stand for two sections. Without a
    // tree the copy keeps the tag but loses the number.
    const Case cases[] = {
        {"figure keeping other content",
         paragraph + "/Figure <</MCID 1>> BDC 0 g 300 600 20 20 re f q 2 0 0 2 100 300 cm /Bar Do "
                     "Q EMC\n",
         true, false, false, "/Figure << /MCID 2 >> BDC " + moved, 2, 3},
        {"figure keeping other content, its K the number",
         paragraph + "/Figure <</MCID 1 /Alt (code)>> BDC 0 g 300 600 20 20 re f "
                     "q 2 0 0 2 100 300 cm /Bar Do Q EMC\n",
         true, true, false, "/Figure << /MCID 2 /Alt (code) >> BDC " + moved, 2, 3},
        {"named list keeping other content",
         paragraph +
             "/Figure /fig1 BDC 0 g 300 600 20 20 re f q 2 0 0 2 100 300 cm /Bar Do Q EMC\n",
         true, false, true, "/Figure /BCmc1 BDC " + moved, 2, 3},
        {"figure holding the barcode alone",
         paragraph + "/Figure <</MCID 1>> BDC q 2 0 0 2 100 300 cm /Bar Do Q EMC\n", true, false,
         false, "/Figure << /MCID 1 >> BDC " + moved, 1, 2},
        {"two barcodes alone in the figure",
         paragraph + "/Figure <</MCID 1>> BDC q 2 0 0 2 100 300 cm /Bar Do Q "
                     "q 1 0 0 1 100 500 cm /Bar Do Q EMC\n",
         true, false, false,
         "/Figure << /MCID 1 >> BDC " + moved +
             "/Figure << /MCID 2 >> BDC q 1 0 0 1 100.000 500.000 cm /BC2 Do Q EMC\n",
         2, 3},
        {"no structure tree",
         paragraph + "/Figure <</MCID 1>> BDC 0 g 300 600 20 20 re f q 2 0 0 2 100 300 cm /Bar Do "
                     "Q EMC\n",
         false, false, false, "/Figure << >> BDC " + moved, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        CosDoc cos = f.doc.cos();
        addBarcodeForm(f.doc, 0, "Bar", ean8Content("96385074"));
        Structure structure{CosNewNull(), CosNewNull()};
        if (c.tree)
            structure = addStructure(f.doc, c.kNumber);
        // Serves only the named case, where it goes into the page's Properties. The handle is kept
        // to show later that the original list was left alone.
        CosObj figureList = dict(cos);
        CosDictPutKeyString(figureList, "MCID", CosNewInteger(cos, false, 1));
        if (c.named)
            CosDictPutKeyString(pageCategory(f.doc, 0, "Properties"), "fig1", figureList);
        setContents(f.doc, 0, c.content);
        const fs::path before = f.dir / "tagged_before.pdf";
        saveCopy(f.tool, before);
        ASSERT_TRUE(f.tool.moveBarcodeFormsToEnd(0)) << messages(f.info);

        CosObj page = f.doc.page(0);
        CosObj contents = CosDictGetKeyString(page, "Contents");
        ASSERT_EQ(CosObjGetType(contents), CosArray);
        ASSERT_EQ(CosArrayLength(contents), 2);
        const std::string trailing = streamData(CosArrayGet(contents, 1));
        EXPECT_EQ(trailing, c.trailing);
        // Each MCID is claimed once over the page's content (the rest went into Fm1).
        CosObj resources = CosDictGetKeyString(page, "Resources");
        CosObj rest = dictGet(dictGet(resources, "XObject"), "Fm1");
        ASSERT_EQ(CosObjGetType(rest), CosStream);
        std::string all = streamData(rest);
        // With named lists the numbers stand in dictionaries and not in the content, so they are
        // checked there: the copy under BCmc1 must say 2, the page's own list still 1. They are
        // then added to the text by hand, so that the search for duplicates below covers them too.
        if (c.named) {
            CosObj copy = dictGet(dictGet(resources, "Properties"), "BCmc1");
            ASSERT_EQ(CosObjGetType(copy), CosDict);
            EXPECT_EQ(pdfGetInt(dictGet(copy, "MCID")), 2);
            EXPECT_EQ(pdfGetInt(dictGet(figureList, "MCID")), 1) << "the page's list stays";
            all += "/MCID 1 /MCID 2";
        } else {
            all += trailing;
        }
        std::vector<int> ids = mcidsIn(all);
        std::sort(ids.begin(), ids.end());
        // In sorted order equal numbers stand next to each other, so finding no equal neighbours
        // means that no MCID is claimed twice.
        EXPECT_TRUE(std::adjacent_find(ids.begin(), ids.end()) == ids.end()) << all;
        if (c.tree) {
            // The parent tree names the figure at every MCID its K refers to.
            ASSERT_EQ(CosArrayLength(structure.pageArray), c.arrayLength);
            CosObj k = dictGet(structure.figure, "K");
            std::vector<int> refs;
            // K's entries come in two kinds: the plain number that was there before, and a
            // reference dictionary for the added one, which has to name the page besides the MCID.
            // Both are reduced to their numbers in the order they stand.
            if (CosObjGetType(k) == CosArray) {
                for (int i = 0; i < CosArrayLength(k); ++i) {
                    CosObj e = CosArrayGet(k, i);
                    if (CosObjGetType(e) == CosInteger) {
                        refs.push_back(CosIntegerValue(e));
                    } else {
                        EXPECT_EQ(CosObjGetType(e), CosDict);
                        EXPECT_TRUE(CosObjEqual(dictGet(e, "Pg"), page));
                        refs.push_back(pdfGetInt(dictGet(e, "MCID")));
                    }
                }
            } else {
                refs.push_back(pdfGetInt(k));
            }
            ASSERT_EQ(static_cast<int>(refs.size()), c.figureRefs);
            // The references must run 1, 2 in that order, and the parent tree must name the figure
            // at each of these positions, so K and the tree are compared number by number.
            for (int i = 0; i < c.figureRefs; ++i) {
                EXPECT_EQ(refs[static_cast<size_t>(i)], i + 1);
                EXPECT_TRUE(CosObjEqual(CosArrayGet(structure.pageArray, i + 1), structure.figure));
            }
        }
        const fs::path after = f.dir / "tagged_after.pdf";
        saveCopy(f.tool, after);
        EXPECT_EQ(checkAll(after), "");
        // Read back by qpdf: the figure's references as written.
        const std::string json =
            fptest::runProgram({"qpdf", "--json=2", "--json-key=qpdf", after.string()}).out;
        // Spaces and line breaks are dropped so that the pattern does not depend on how the JSON
        // is laid out.
        std::string compact;
        for (char ch : json)
            if (ch != ' ' && ch != '\n')
                compact += ch;
        // Only with two references does K hold an added one. The pattern wants the old number 1
        // first, then a marked-content reference for 2 with its page, all inside the element whose
        // type is Figure.
        if (c.tree && c.figureRefs == 2) {
            EXPECT_TRUE(std::regex_search(
                compact, std::regex("\"/K\":\\[1,\\{\"/MCID\":2,\"/Pg\":\"[0-9]+0R\",\"/Type\":"
                                    "\"/MCR\"\\}\\],\"/P\":\"[0-9]+0R\",\"/Pg\":\"[0-9]+0R\","
                                    "\"/S\":\"/Figure\"")))
                << compact;
        }
        if (c.tree) {
            EXPECT_NE(compact.find("\"/Nums\":[0,"), std::string::npos);
        }
        // Poppler reads the same structure tree; every fill lies in the same layers; the symbol
        // reads and the page renders as before.
        const auto tree = [](const fs::path& file) {
            return fptest::runProgram({"pdfinfo", "-struct", file.string()}).out;
        };
        // The printed structure has to be the same, so the added reference must not show up as
        // another element for a reader of the document.
        EXPECT_EQ(tree(after), tree(before));
        EXPECT_EQ(tracedFills(after), tracedFills(before));
        EXPECT_EQ(zbarOfPage(after, f.dir.path()), "96385074");
        const Gray a = renderGray(before, 1, 72), b = renderGray(after, 1, 72);
        ASSERT_EQ(a.pixels.size(), b.pixels.size());
        int differing = 0;
        for (size_t i = 0; i < a.pixels.size(); ++i)
            differing += std::abs(a.pixels[i] - b.pixels[i]) > 8;
        EXPECT_EQ(differing, 0);
    }
}

// How often the content (drawing with the resources) calls the target form, inside forms too.
int callsOf(CosObj target, CosObj resources, const std::string& content, int depth = 0) {
    // Limits the descent, so forms that call each other in a circle end the count and do not
    // recurse without end.
    if (depth > 8)
        return 0;
    int calls = 0;
    CosObj xobjects = CosDictGetKeyString(resources, "XObject");
    std::istringstream in(content);
    std::string previous;
    // Content is split at white space only, which is enough for the streams written here, where a
    // name and its Do stand apart. The loop header carries each token over as the previous one, so
    // this also happens when the body skips ahead with continue.
    for (std::string token; in >> token; previous = token) {
        if (token != "Do" || previous.size() < 2 || previous[0] != '/')
            continue;
        CosObj x = CosDictGetKeyString(xobjects, previous.substr(1).c_str());
        // A call of the target counts as one and its content is not entered. Any other form is
        // searched with its own resources, and as often as it is called: an outer form that holds
        // one barcode and is drawn twice gives 2.
        if (CosObjEqual(x, target))
            ++calls;
        else if (CosObjGetType(x) == CosStream)
            calls += callsOf(target, CosDictGetKeyString(x, "Resources"), streamData(x), depth + 1);
    }
    return calls;
}

// Barcodes drawn inside other forms (and forms inside those) move to the trailing stream with
// the matrices, clips and form boxes they were drawn under, and the forms lose them: the page
// renders as before. Inside a group of its own or under an ExtGState of the form a barcode
// stays where it is.
TEST(PageContentsRewrite, BarcodesInsideFormsMoveToo) {
    // The first case shows why the number moved can exceed the number of calls written: one call
    // inside a form drawn twice becomes two in the trailing stream, each with the matrices
    // multiplied out. The bar at 30 40 goes through the form's matrix to 70 90 and through the
    // page's to 170 290, or 170 590 the second time.
    struct Case {
        const char* name;
        const char* page;
        const char* outer;
        const char* middle;        // a form inside the outer one, or none
        double matrix[6];          // the outer form's
        // This box clips the form's content, so a barcode moved out must take it along as a clip.
        // In the third case the bar covers x 5 to 35 in a box that ends at 20, so only half of it
        // may show.
        double bbox[4];            // the outer form's
        bool group;                // the outer form is an isolated transparency group
        // Zero for the isolated group and for the opacity set inside the form, where the barcode
        // has to stay in the form and the page gets no trailing stream.
        int moved;                 // barcode calls in the trailing stream
        int calls;                 // barcode calls on the page, before and after
        const char* sections = ""; // the marked-content sections the trailing stream opens
    } cases[] = {
        {"a form under a matrix, drawn twice",
         "0 g 50 50 100 20 re f\nq 1 0 0 1 100 200 cm /Outer Do Q\n"
         "q 1 0 0 1 100 500 cm /Outer Do Q\n",
         "0 g 0 0 20 20 re f\nq 1 0 0 1 30 40 cm /Bar Do Q\n0 g 80 0 10 10 re f\n",
         nullptr,
         {2, 0, 0, 2, 10, 10},
         {0, 0, 612, 792},
         false,
         2,
         2},
        {"two forms deep, clipped in the inner one",
         "q 1 0 0 1 200 300 cm /Outer Do Q\n0 g 20 20 10 10 re f\n",
         "q 1 0 0 1 10 10 cm /Middle Do Q\n",
         "0 0 25 8 re W n /Bar Do\n",
         {1, 0, 0, 1, 0, 0},
         {0, 0, 612, 792},
         false,
         1,
         1},
        {"cut by the form's BBox",
         "q 1 0 0 1 100 100 cm /Outer Do Q\n",
         "q 1 0 0 1 5 5 cm /Bar Do Q\n",
         nullptr,
         {1.5, 0, 0, 1.5, 0, 0},
         {0, 0, 20, 20},
         false,
         1,
         1},
        {"inside an isolated group it stays",
         "q 1 0 0 1 100 100 cm /Outer Do Q\n",
         "q 1 0 0 1 5 5 cm /Bar Do Q\n",
         nullptr,
         {1, 0, 0, 1, 0, 0},
         {0, 0, 612, 792},
         true,
         0,
         1},
        {"under the form's opacity it stays",
         "q 1 0 0 1 100 100 cm /Outer Do Q\n",
         "/Half gs q 1 0 0 1 5 5 cm /Bar Do Q\n",
         nullptr,
         {1, 0, 0, 1, 0, 0},
         {0, 0, 612, 792},
         false,
         0,
         1},
        {"in sections on the page and in the form",
         "/Art <</MCID 4>> BDC q 1 0 0 1 100 100 cm /Outer Do Q EMC\n",
         "/OC /oc1 BDC /Span <</MCID 3>> BDC q 1 0 0 1 5 5 cm /Bar Do Q EMC EMC\n",
         nullptr,
         {1, 0, 0, 1, 0, 0},
         {0, 0, 612, 792},
         false,
         1,
         1,
         // The page's section went empty and travels whole; the form's MCID counts in the
         // form's content, not the page's, and there is no structure to enter a new one in.
         "/Art << /MCID 4 >> BDC /OC /BCmc1 BDC /Span << >> BDC "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        CosDoc cos = f.doc.cos();
        CosObj bar = addBarcodeForm(f.doc, 0, "Bar");
        // Taken out of the page's own resources, so that the barcode can be reached only through
        // the forms and the tool has to look inside them to find it.
        CosDictRemoveKeyString(pageCategory(f.doc, 0, "XObject"), "Bar");
        CosObj outerXObjects = dict(cos);
        CosDictPutKeyString(outerXObjects, "Bar", bar);
        CosObj outerResources = dict(cos);
        CosDictPutKeyString(outerResources, "XObject", outerXObjects);
        CosObj half = dict(cos);
        CosDictPutKeyString(half, "ca", real(cos, 0.5));
        CosObj states = dict(cos);
        // Both the graphics state and the property list below belong to the outer form, not to the
        // page. A section named here must get a key in the page's Properties when it moves, which
        // is the BCmc1 expected in the last case.
        CosDictPutKeyString(states, "Half", half);
        CosDictPutKeyString(outerResources, "ExtGState", states);
        CosObj group = dict(cos, true);
        CosDictPutKeyString(group, "Type", name(cos, "OCG"));
        CosDictPutKeyString(group, "Name", CosNewString(cos, false, "Marks", 5));
        CosObj properties = dict(cos);
        CosDictPutKeyString(properties, "oc1", group);
        CosDictPutKeyString(outerResources, "Properties", properties);
        if (c.middle) {
            CosObj middleXObjects = dict(cos);
            CosDictPutKeyString(middleXObjects, "Bar", bar);
            CosObj middleResources = dict(cos);
            // The inner form gets resources of its own with the same barcode object; callsOf also
            // looks names up in the form being read and nowhere else.
            CosDictPutKeyString(middleResources, "XObject", middleXObjects);
            CosObj middle = addForm(f.doc, 0, "Middle", c.middle, middleResources);
            CosDictRemoveKeyString(pageCategory(f.doc, 0, "XObject"), "Middle");
            CosDictPutKeyString(outerXObjects, "Middle", middle);
        }
        CosObj outer = addForm(f.doc, 0, "Outer", c.outer, outerResources);
        // Put in after the form was made, so these values replace whatever the helper entered for
        // Matrix and BBox.
        CosDictPutKeyString(outer, "Matrix",
                            numbers(cos, {c.matrix[0], c.matrix[1], c.matrix[2], c.matrix[3],
                                          c.matrix[4], c.matrix[5]}));
        CosDictPutKeyString(outer, "BBox",
                            numbers(cos, {c.bbox[0], c.bbox[1], c.bbox[2], c.bbox[3]}));
        // An isolated group composites its content by itself before it reaches the page, so a
        // barcode taken out of it could come out differently; the case expects it to stay.
        if (c.group) {
            CosObj group = dict(cos);
            CosDictPutKeyString(group, "S", name(cos, "Transparency"));
            CosDictPutKeyString(group, "I", CosNewBoolean(cos, false, true));
            CosDictPutKeyString(outer, "Group", group);
        }
        setContents(f.doc, 0, c.page);
        CosObj page = f.doc.page(0);
        // Confirms the case's own number on the page as built, so the same check after the move
        // compares against something proven.
        EXPECT_EQ(callsOf(bar, CosDictGetKeyString(page, "Resources"), contentText(page)), c.calls);
        const fs::path before = f.dir / "nested_before.pdf";
        saveCopy(f.tool, before);
        ASSERT_TRUE(f.tool.moveBarcodeFormsToEnd(0)) << messages(f.info);

        CosObj contents = CosDictGetKeyString(page, "Contents");
        ASSERT_EQ(CosObjGetType(contents), CosArray);
        ASSERT_EQ(CosArrayLength(contents), c.moved > 0 ? 2 : 1);
        CosObj resources = CosDictGetKeyString(page, "Resources");
        // The total over the page stays the same: a barcode added to the trailing stream but not
        // taken out of its form would raise it, and one lost on the way would lower it.
        EXPECT_EQ(callsOf(bar, resources, contentText(page)), c.calls);
        if (c.moved > 0) {
            const std::string trailing = streamData(CosArrayGet(contents, 1));
            // The trailing stream is also counted alone, which tells barcodes that moved from
            // those that stayed inside their form.
            EXPECT_EQ(callsOf(bar, resources, trailing), c.moved) << trailing;
            EXPECT_EQ(trailing.find(c.sections), 0u) << trailing;
        }
        const fs::path after = f.dir / "nested_after.pdf";
        saveCopy(f.tool, after);
        EXPECT_EQ(checkAll(after), "");
        const Gray a = renderGray(before, 1, 72), b = renderGray(after, 1, 72);
        ASSERT_EQ(a.pixels.size(), b.pixels.size());
        ASSERT_FALSE(a.pixels.empty());
        int differing = 0, inked = 0;
        for (size_t i = 0; i < a.pixels.size(); ++i) {
            differing += std::abs(a.pixels[i] - b.pixels[i]) > 8;
            inked += a.pixels[i] < 250;
        }
        EXPECT_EQ(differing, 0);
        EXPECT_GT(inked, 0);
    }
}

// Without any barcode the call still succeeds and still wraps the page: Contents becomes an array
// with one stream, and that stream only draws the form holding the former content.
TEST(PageContentsRewrite, PageWithoutBarcodesBecomesASingleFormCall) {
    Fixture f;
    setContents(f.doc, 0, "0 g 50 50 100 20 re f\n");
    ASSERT_TRUE(f.tool.moveBarcodeFormsToEnd(0)) << messages(f.info);
    CosObj contents = CosDictGetKeyString(f.doc.page(0), "Contents");
    ASSERT_EQ(CosObjGetType(contents), CosArray);
    EXPECT_EQ(CosArrayLength(contents), 1);
    EXPECT_EQ(contentText(f.doc.page(0)), "/Fm1 Do\n");
}

} // namespace
// Numbers are written back as they stood; those beyond what the page model holds make the page
// fail with its message and stay as they were, never written as another number. A number beyond
// PDF's range is named by the page's walk as every run names it; one within it that the model
// cannot hold (a line width of 2e16) by the model.
TEST(PageContentsRewrite, LargeNumbersStandOrFailThePage) {
    struct Case {
        const char* content;
        const char* written;        // null: the page fails and stays as it was
        const char* says = nullptr; // the start of its message
    };
    // Only the beginnings of the two messages, which tell where the number was refused. The first
    // names the page, the second does not.
    const char* const walk = "page 1: a number beyond the range of PDF: ";
    const char* const model = "Number beyond the range of page content: ";
    // The value has to survive but not its spelling: -1.5e3 is written as -1500, and arrays come
    // back with their spaces set differently. Font sizes, matrices, text spacing, dashes and line
    // widths are all covered, each being a place where a number could be cut down.
    const Case cases[] = {
        {"BT /F1 40000.5 Tf 10 10 Td (x) Tj ET\n", "/F1 40000.5 Tf"},
        {"5000000000.25 0 0 1 0 0 cm 0 g 0 0 1 1 re f\n", "5000000000.25 0 0 1 0 0 cm"},
        {"BT /F1 12 Tf 10 10 Td [(x) 900000 (y)] TJ ET\n", "[(x)900000(y)] TJ"},
        {"0 G [40000 3] 0 d 0 0 m 10 10 l S\n", "[40000 3 ]0 d"},
        {"BT /F1 -1.5e3 Tf 10 10 Td (x) Tj ET\n", "/F1 -1500 Tf"},
        {"BT /F1 1e40 Tf 10 10 Td (x) Tj ET\n", nullptr, walk},
        {"BT /F1 10000000000000000000000000000000000000000 Tf 10 10 Td (x) Tj ET\n", nullptr, walk},
        {"BT /F1 12 Tf 10 10 Td [(x) -1e40 (y)] TJ ET\n", nullptr, walk},
        {"1e40 0 0 1 0 0 cm 0 g 0 0 1 1 re f\n", nullptr, walk},
        {"0 G 20000000000000000 w 0 0 m 10 10 l S\n", nullptr, model},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.content);
        Fixture f;
        addFont(f.doc, 0);
        setContents(f.doc, 0, k.content);
        const double rect[4] = {0, 0, 612, 792};
        // The rectangle is the whole page, so nothing visible is cut off, but asking for a clip
        // makes the tool parse the content and write it out again, which is what puts the numbers
        // to the test.
        f.tool.rewritePageContents(0, {.clip = rect, .bound = rect, .keepClips = true});
        const std::string out = contentText(f.doc.page(0));
        if (k.written) {
            // Searched as a part of the output, because the rewritten stream need not match the
            // original in the rest of its text.
            EXPECT_NE(out.find(k.written), std::string::npos) << out;
            EXPECT_FALSE(f.info.hasErrors()) << messages(f.info);
        } else {
            EXPECT_EQ(out, k.content);
            EXPECT_EQ(codes(f.info), std::vector<int>{200});
            // The next check reads the first entry, so an empty list has to stop the test here.
            ASSERT_FALSE(messageTexts(f.info, 200).empty());
            // A search confined to position 0 makes this a test for the beginning, leaving open
            // the rest of the message.
            EXPECT_EQ(messageTexts(f.info, 200)[0].rfind(k.says, 0), 0u)
                << messageTexts(f.info, 200)[0];
        }
    }
}
