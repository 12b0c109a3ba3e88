/*
 * Checks the views the PDF tool renders of pages that are to be compared, and the version
 * information it reads from a page's private dictionary. makeVersionViews stores a ViewImage under
 * KRVS_Tools for a chosen page box and can first park the old dictionary under KRVS_Save, which
 * restoreSavedTools later moves back. The tests look for two things: that the view shows the right
 * content, and that crop box, images and private data are as before once rendering or restoring is
 * done. putVersion writes the Version dictionary that readVersionInfo turns into a base flag, a
 * text mode and ink layers.
 */
#include "pdf/doc/pdf_tool.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "color/s_col_table.h"
#include "color/s_color.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_view_image.h"
#include "pdf/doc/pdf_tool_util.h"
#include "pdf/doc/support/doc_fixture.h"
#include "support/reader_boxes.h"

using namespace costest;
using namespace doctest;

namespace {

struct Fixture {
    // The tool is given the document and the address of info, so both members are declared before
    // it: members are built in declaration order and destroyed in reverse.
    explicit Fixture(int pages)
        : doc(pages), tool(doc.pd(), FilePath(), &info, nullptr, nullptr, FilePath()) {
        for (int i = 0; i < pages; ++i)
            setContents(doc, i, "0 0 1 rg 100 100 200 300 re f\n");
    }
    AnyInfo info;
    TestDoc doc;
    PDFTool tool;
};

CosObj names(CosDoc c, std::initializer_list<const char*> list) {
    CosObj a = CosNewArray(c, false, 4);
    for (const char* n : list)
        CosArrayInsert(a, CosArrayLength(a), name(c, n));
    return a;
}

// A "Version" dictionary as version documents write it, in the page's dictionary under key.
CosObj putVersion(TestDoc& doc, int page, const char* key, int pos, int text) {
    CosDoc c = doc.cos();
    CosObj holder = CosDictGetKeyString(doc.page(page), key);
    // An existing dictionary is reused, so its other entries stay and just Version is replaced; a
    // new one is made when the page has none.
    if (CosObjGetType(holder) != CosDict) {
        holder = dict(c);
        CosDictPutKeyString(doc.page(page), key, holder);
    }
    CosObj v = dict(c);
    // A negative position leaves the key out, which is a different case from a Pos of 0.
    if (pos >= 0)
        CosDictPutKeyString(v, "Pos", integer(c, pos));
    CosDictPutKeyString(v, "VText", integer(c, text));
    CosObj base = names(c, {"Cyan", "Gold"});
    // A number among the ink names: the reading test expects Cyan and Gold to be handled all the
    // same.
    CosArrayInsert(base, CosArrayLength(base), integer(c, 7));
    CosDictPutKeyString(v, "BInks", base);
    // "Unknown" has no ink in inkTable, so reading must cope with a name it cannot find.
    CosDictPutKeyString(v, "VInks", names(c, {"Text DE", "Unknown"}));
    CosDictPutKeyString(holder, "Version", v);
    return v;
}

// Layer 7 is a start value that reading never produces in these tests. An ink that ends at 0 or 1
// was therefore really written, while one that was passed over would still show 7.
SColTable inkTable() {
    SColTable t;
    t.addProcessColors();
    for (const char* n : {"Gold", "Text DE"}) {
        auto ink = std::make_unique<SColor>(n, 0, 0, nullptr, -1.0);
        ink->setLayer(7);
        t.add(std::move(ink));
    }
    t.find("Cyan")->setLayer(7);
    return t;
}

// Size 0 x 0 stands for a page without a view image, so a missing view fails the size checks.
void viewSize(PDFTool& tool, int n, int16_t* w, int16_t* h) {
    *w = *h = 0;
    std::unique_ptr<PDFViewImage> image = tool.loadViewImage(n);
    if (image)
        PDFTool::getViewImageSize(*image, w, h);
}

} // namespace

TEST(PDFToolVersionViews, RendersTheComparedBoxAndPutsTheCropBoxBack) {
    struct Case {
        const char* name;
        const char* box;
        bool withTrim;
        int width, height; // view image at 72 dpi
    };
    const Case cases[] = {
        {"crop box", "CropBox", true, 612, 792},
        {"trim box", "TrimBox", true, 200, 300},
        {"trim box missing: the crop box", "TrimBox", false, 612, 792},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Fixture f(2);
        // The trim box runs from 100 to 300 and from 100 to 400, which gives 200 x 300 pixels at
        // 72 dpi, where one point is one pixel.
        for (int i = 0; i < 2; ++i)
            if (k.withTrim)
                CosDictPutKeyString(f.doc.page(i), "TrimBox",
                                    numbers(f.doc.cos(), {100, 100, 300, 400}));
        // The parking test sets the first of the two flags and the placeholder test the second;
        // here both are off.
        VersionViewParams params{0, 1, k.box, 72.0, false, false, nullptr, nullptr};
        ASSERT_TRUE(f.tool.makeVersionViews(params)) << messages(f.info);
        for (int i = 0; i < 2; ++i) {
            int16_t w = 0, h = 0;
            viewSize(f.tool, i, &w, &h);
            EXPECT_EQ(w, k.width);
            EXPECT_EQ(h, k.height);
            // The page box is read after the rendering, so a crop box still narrowed to the trim
            // box would show here as 300 x 400 in these two corners.
            double crop[4];
            f.tool.getPageBox(i, "CropBox", crop);
            EXPECT_EQ(crop[2], 612);
            EXPECT_EQ(crop[3], 792);
        }
        // getPageBox cannot tell this apart: it would report 612 x 792 for a crop box left behind
        // with that size as well as for a page that has none.
        EXPECT_FALSE(CosDictKnownKeyString(f.doc.page(0), "CropBox"))
            << "a page without a crop box of its own gets none";
    }
}

// A compared box past the media is rendered as a reader shows it, cut to the media.
TEST(PDFToolVersionViews, TheComparedBoxIsThePartAReaderShows) {
    Fixture f(1);
    // On a page of 612 x 792 this box is cut to 0..612 and 100..792, so the view should be about
    // 612 x 692 pixels instead of 750 x 800.
    CosDictPutKeyString(f.doc.page(0), "TrimBox", numbers(f.doc.cos(), {-50, 100, 700, 900}));
    fptest::TempDir dir;
    // Saved before the views are made, so the reader measures the box as it was set above.
    f.doc.save(dir / "past.pdf");
    const std::vector<double> trim = fptest::readerPageBox(dir / "past.pdf", 1, "TrimBox");
    VersionViewParams params{0, 0, "TrimBox", 72.0, false, false, nullptr, nullptr};
    ASSERT_TRUE(f.tool.makeVersionViews(params)) << messages(f.info);
    int16_t w = 0, h = 0;
    viewSize(f.tool, 0, &w, &h);
    // One pixel of tolerance covers the rounding of a box size to whole pixels.
    EXPECT_NEAR(w, trim[2] - trim[0], 1);
    EXPECT_NEAR(h, trim[3] - trim[1], 1);
}

TEST(PDFToolVersionViews, ParksAndRestoresThePrivateDictionary) {
    Fixture f(2);
    CosDoc c = f.doc.cos();
    // Page 0 alone gets private data; page 1 shows what happens when there is nothing to park.
    putVersion(f.doc, 0, "KRVS_Tools", 1, 1);
    CosObj tools = CosDictGetKeyString(f.doc.page(0), "KRVS_Tools");
    CosDictPutKeyString(tools, "Other", integer(c, 5));
    VersionViewParams params{0, 1, "CropBox", 36.0, true, false, nullptr, nullptr};
    ASSERT_TRUE(f.tool.makeVersionViews(params)) << messages(f.info);

    CosObj saved = CosDictGetKeyString(f.doc.page(0), "KRVS_Save");
    ASSERT_EQ(CosObjGetType(saved), CosDict);
    // The parked dictionary is the one the page had, now under another key, with the view image in
    // a fresh dictionary beside it.
    EXPECT_TRUE(CosObjEqual(saved, tools));
    CosObj now = CosDictGetKeyString(f.doc.page(0), "KRVS_Tools");
    ASSERT_EQ(CosObjGetType(now), CosDict);
    EXPECT_TRUE(CosDictKnownKeyString(now, "ViewImage"));
    EXPECT_FALSE(CosDictKnownKeyString(now, "Version"));
    EXPECT_FALSE(CosDictKnownKeyString(f.doc.page(1), "KRVS_Save")) << "nothing to park";

    // A newer Version in the current dictionary does not hide the parked one.
    putVersion(f.doc, 0, "KRVS_Tools", 0, 0);
    // Both start at values that are not expected back, so an output that is never written fails
    // the checks.
    bool base = true;
    int mode = -1;
    EXPECT_TRUE(f.tool.readVersionInfo(0, nullptr, &mode, &base));
    EXPECT_FALSE(base);
    EXPECT_EQ(mode, 1);

    ASSERT_TRUE(f.tool.restoreSavedTools(0, 1));
    EXPECT_FALSE(CosDictKnownKeyString(f.doc.page(0), "KRVS_Save"));
    CosObj back = CosDictGetKeyString(f.doc.page(0), "KRVS_Tools");
    EXPECT_TRUE(CosObjEqual(back, tools));
    // The view image was stored in the replacement dictionary and goes with it, along with the
    // newer Version.
    EXPECT_FALSE(CosDictKnownKeyString(back, "ViewImage"));
    EXPECT_EQ(CosIntegerValue(CosDictGetKeyString(back, "Other")), 5);
    EXPECT_FALSE(CosDictKnownKeyString(f.doc.page(1), "KRVS_Tools"))
        << "the emptied dictionary goes with the view image";
}

// A page that overprints gets no reset state (it has its own), which is no failure: its view is
// rendered like any other page's.
TEST(PDFToolVersionViews, APageThatOverprintsIsRenderedToo) {
    Fixture f(1);
    CosDoc c = f.doc.cos();
    // The resource name GS1 has to match the operand of gs in the contents, or the page would not
    // overprint.
    CosObj gs = dict(c);
    CosDictPutKeyString(gs, "OP", CosNewBoolean(c, false, true));
    CosDictPutKeyString(pageCategory(f.doc, 0, "ExtGState"), "GS1", gs);
    setContents(f.doc, 0, "/GS1 gs 0 0 1 rg 100 100 200 300 re f\n");
    VersionViewParams params{0, 0, "CropBox", 9.0, false, false, nullptr, nullptr};
    EXPECT_TRUE(f.tool.makeVersionViews(params)) << messages(f.info);
    EXPECT_TRUE(f.tool.loadViewImage(0));
}

TEST(PDFToolVersionViews, ImagesBecomePlaceholdersForTheRenderingOnly) {
    Fixture f(1);
    CosDoc c = f.doc.cos();
    CosObj attrs = dict(c);
    CosDictPutKeyString(attrs, "Type", name(c, "XObject"));
    CosDictPutKeyString(attrs, "Subtype", name(c, "Image"));
    CosDictPutKeyString(attrs, "Width", integer(c, 1));
    CosDictPutKeyString(attrs, "Height", integer(c, 1));
    CosDictPutKeyString(attrs, "BitsPerComponent", integer(c, 8));
    CosDictPutKeyString(attrs, "ColorSpace", name(c, "DeviceRGB"));
    // One black RGB pixel. The length is given because a plain C string would end at the first
    // zero byte.
    CosObj image = stream(c, std::string("\0\0\0", 3), attrs);
    CosObj xobjects = dict(c);
    CosDictPutKeyString(xobjects, "Im1", image);
    CosDictPutKeyString(pdfPageResources(c, f.doc.page(0)), "XObject", xobjects);
    // The matrix stretches the single pixel over the full 612 x 792 page, so the first pixel of
    // the view already lies inside the image.
    setContents(f.doc, 0, "q 612 0 0 792 0 0 cm /Im1 Do Q\n");
    VersionViewParams params{0, 0, "CropBox", 9.0, false, true, nullptr, nullptr};
    ASSERT_TRUE(f.tool.makeVersionViews(params)) << messages(f.info);
    std::unique_ptr<PDFViewImage> view = f.tool.loadViewImage(0);
    ASSERT_TRUE(view);
    const uint8_t* rgb = PDFTool::getViewImageData(*view);
    ASSERT_NE(rgb, nullptr);
    EXPECT_NEAR(rgb[0], 127, 3) << "the placeholder's gray, not the black image";
    // Fetched again through the page's resources, since a swap would replace the entry there and
    // not the handle held in image.
    CosObj after = CosDictGetKeyString(
        CosDictGetKeyString(CosDictGetKeyString(f.doc.page(0), "Resources"), "XObject"), "Im1");
    EXPECT_TRUE(CosObjEqual(after, image)) << "the image is back after the rendering";
}

TEST(PDFToolVersionViews, ReadsTheVersionInformation) {
    struct Case {
        const char* name;
        int pos; // -1: no "Pos"
        int text;
        bool base;
        bool textOne;
    };
    const Case cases[] = {
        {"version page", 1, 1, false, true},
        {"base page", 0, 2, true, false},
        {"no position: base", -1, 0, true, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Fixture f(1);
        putVersion(f.doc, 0, "KRVS_Tools", k.pos, k.text);
        SColTable table = inkTable();
        // Starting from the opposite of the expected values proves that both outputs are written.
        bool base = !k.base, textOne = !k.textOne;
        // The text output is a bool here and an int in the other calls. As a bool it is true for
        // VText 1 and false for 0 and 2.
        EXPECT_TRUE(f.tool.readVersionInfo(0, &table, &textOne, &base));
        EXPECT_EQ(base, k.base);
        EXPECT_EQ(textOne, k.textOne);
        // Inks listed in BInks go to layer 0 and those in VInks to layer 1; Cyan, Gold and Text DE
        // all came in with 7.
        EXPECT_EQ(table.find("Cyan")->getLayer(), 0);
        EXPECT_EQ(table.find("Gold")->getLayer(), 0);
        EXPECT_EQ(table.find("Text DE")->getLayer(), 1);
        EXPECT_EQ(table.find("Magenta")->getLayer(), 0) << "untouched";
        // The output tells whether the page is the base, not whether information exists; the
        // latter is the return value.
        bool has = !k.base;
        EXPECT_TRUE(f.tool.hasVersionInfo(0, &has));
        EXPECT_EQ(has, k.base);
    }
    Fixture f(1);
    bool base = false;
    int mode = 3;
    // Without a Version dictionary the call returns false but still sets its outputs, to base and
    // mode 0, so a caller does not keep stale values.
    EXPECT_FALSE(f.tool.readVersionInfo(0, nullptr, &mode, &base));
    EXPECT_TRUE(base);
    EXPECT_EQ(mode, 0);
    EXPECT_FALSE(f.tool.hasVersionInfo(0, nullptr));
}
