/*
 * Checks two preview edits PDFTool makes, on small documents built in memory: swapping images for
 * one-pixel placeholders, and adding zero-tint fills for inks that are not printed. Fixture ties a
 * document, a tool and a message collector together, and the helpers build the images and colour
 * spaces. The first test parks the XObject resources, replaces, saves and renders, then restores
 * and expects the same image objects back. The second lets Ghostscript separate the saved page, so
 * the plate file names show which inks it declares.
 */
#include "pdf/doc/pdf_tool.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>

#include "color/s_col_table.h"
#include "color/s_color.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_cspace.h"
#include "pdf/doc/support/doc_fixture.h"

using namespace costest;
using namespace doctest;
namespace fs = std::filesystem;

namespace {

// Members are initialised in declaration order, and tool takes doc.pd() and the address of info,
// so both must stay declared before it. Destruction runs in reverse and ends tool while they still
// exist.
struct Fixture {
    explicit Fixture(int pages)
        : doc(pages), tool(doc.pd(), FilePath(), &info, nullptr, nullptr, FilePath()) {}
    CosObj xobjects(int page) { return pageCategory(doc, page, "XObject"); }
    // A 2 x 2 image of the space's component count, samples 0.
    CosObj image(CosObj space, int components, bool mask = false) {
        CosDoc c = doc.cos();
        CosObj attrs = dict(c);
        CosDictPutKeyString(attrs, "Type", name(c, "XObject"));
        CosDictPutKeyString(attrs, "Subtype", name(c, "Image"));
        CosDictPutKeyString(attrs, "Width", integer(c, 2));
        CosDictPutKeyString(attrs, "Height", integer(c, 2));
        // A stencil mask has one bit per sample and no colour space, so space and components are
        // ignored. Each row of two bits is padded to a byte, which makes 2 bytes for 2 rows.
        if (mask) {
            CosDictPutKeyString(attrs, "ImageMask", CosNewBoolean(c, false, true));
            return stream(c, std::string(2, '\0'), attrs);
        }
        CosDictPutKeyString(attrs, "BitsPerComponent", integer(c, 8));
        CosDictPutKeyString(attrs, "ColorSpace", space);
        return stream(c, std::string(4 * components, '\0'), attrs);
    }
    AnyInfo info;
    TestDoc doc;
    PDFTool tool;
};

CosObj separationSpace(CosDoc c, const char* ink) {
    CosObj fn = dict(c);
    CosDictPutKeyString(fn, "FunctionType", integer(c, 2));
    CosObj domain = CosNewArray(c, false, 2);
    CosArrayPut(domain, 0, integer(c, 0));
    CosArrayPut(domain, 1, integer(c, 1));
    CosDictPutKeyString(fn, "Domain", domain);
    CosDictPutKeyString(fn, "N", integer(c, 1));
    CosObj c1 = CosNewArray(c, false, 4);
    const int cmyk[4] = {0, 1, 1, 0};
    for (int i = 0; i < 4; ++i)
        CosArrayPut(c1, i, integer(c, cmyk[i]));
    // C1 is the colour at tint 1: no cyan, full magenta and yellow, no black.
    CosDictPutKeyString(fn, "C1", c1);
    CosObj s = CosNewArray(c, false, 4);
    CosArrayPut(s, 0, name(c, "Separation"));
    CosArrayPut(s, 1, name(c, ink));
    CosArrayPut(s, 2, name(c, "DeviceCMYK"));
    CosArrayPut(s, 3, fn);
    return s;
}

CosObj indexedOverRGB(CosDoc c) {
    CosObj s = CosNewArray(c, false, 4);
    CosArrayPut(s, 0, name(c, "Indexed"));
    CosArrayPut(s, 1, name(c, "DeviceRGB"));
    // The highest index is 0, so the palette has one entry and the zero samples from image()
    // select it.
    CosArrayPut(s, 2, integer(c, 0));
    // The length is passed because the red entry contains zero bytes, where a C string would end.
    CosArrayPut(s, 3, CosNewString(c, false, "\xff\0\0", 3));
    return s;
}

// Gives a named space as its name and an array as its first two elements, as in "Separation Gold".
// An Indexed space left in place would read "Indexed DeviceRGB", so it cannot pass for its base.
std::string spaceText(CosObj image) {
    CosObj cs = CosDictGetKeyString(image, "ColorSpace");
    if (CosObjGetType(cs) == CosName)
        return atomText(cs);
    if (CosObjGetType(cs) == CosArray)
        return atomText(CosArrayGet(cs, 0)) + " " + atomText(CosArrayGet(cs, 1));
    return "?";
}

} // namespace

TEST(PDFToolPlaceholders, ImagesBecomeOnePixelPlaceholdersOfTheirSpaceAndComeBack) {
    fptest::TempDir dir;
    Fixture f(2);
    CosDoc c = f.doc.cos();
    CosObj cmyk1 = f.image(name(c, "DeviceCMYK"), 4);
    CosObj cmyk2 = f.image(name(c, "DeviceCMYK"), 4);
    CosObj gray = f.image(name(c, "DeviceGray"), 1);
    CosObj indexed = f.image(indexedOverRGB(c), 1);
    CosObj sep = f.image(separationSpace(c, "Gold"), 1);
    CosObj mask = f.image(CosNewNull(), 0, true);
    CosDictPutKeyString(f.xobjects(0), "Im1", cmyk1);
    CosDictPutKeyString(f.xobjects(0), "Im3", indexed);
    CosDictPutKeyString(f.xobjects(0), "Im5", mask);
    // An image inside a form, and one shared by both pages.
    CosObj formRes = dict(c);
    CosObj formXs = dict(c);
    CosDictPutKeyString(formXs, "Im2", cmyk2);
    CosDictPutKeyString(formRes, "XObject", formXs);
    addForm(f.doc, 0, "Fm0", "q 100 0 0 100 0 0 cm /Im2 Do Q\n", formRes);
    CosDictPutKeyString(f.xobjects(0), "Im4", sep);
    CosDictPutKeyString(f.xobjects(1), "Im4", sep);
    CosDictPutKeyString(f.xobjects(1), "Im6", gray);
    setContents(f.doc, 0,
                "q 100 0 0 100 10 10 cm /Im1 Do Q q 100 0 0 100 200 10 cm /Im3 Do Q "
                "q 100 0 0 100 10 200 cm /Im4 Do Q q 100 0 0 100 200 200 cm /Im5 Do Q /Fm0 Do\n");
    setContents(f.doc, 1, "q 100 0 0 100 10 10 cm /Im4 Do /Im6 Do Q\n");

    // Parking has to come before the replacement, since the restore below brings back what was
    // parked. Included extends this to the resources of forms, here Fm0.
    ASSERT_TRUE(
        f.tool.parkResourceCategories(0, 1, PDFTool::FormResources::Included, {.xobject = true}));
    // Page 0: Im1, Im3, Im4, Fm0's Im2; page 1: Im4 again and Im6.
    EXPECT_EQ(f.tool.replaceImagesByPlaceholders(0, 1, PageViews::Redrawn), 6);
    // Six is four images on page 0 plus two on page 1: the shared Im4 counts once for each page,
    // the mask Im5 not at all.
    EXPECT_FALSE(f.info.hasErrors()) << messages(f.info);

    CosObj p1 = CosDictGetKeyString(f.xobjects(0), "Im1");
    CosObj p2 = CosDictGetKeyString(formXs, "Im2");
    CosObj p3 = CosDictGetKeyString(f.xobjects(0), "Im3");
    CosObj p4 = CosDictGetKeyString(f.xobjects(0), "Im4");
    CosObj p6 = CosDictGetKeyString(f.xobjects(1), "Im6");
    EXPECT_EQ(spaceText(p1), "DeviceCMYK");
    EXPECT_TRUE(CosObjEqual(p1, p2)) << "one CMYK placeholder per document";
    EXPECT_EQ(spaceText(p3), "DeviceRGB") << "an Indexed space stands for its base";
    EXPECT_EQ(spaceText(p4), "Separation Gold");
    EXPECT_EQ(spaceText(p6), "DeviceGray");
    EXPECT_TRUE(CosObjEqual(CosDictGetKeyString(f.xobjects(0), "Im5"), mask));
    for (CosObj p : {p1, p3, p4, p6}) {
        EXPECT_EQ(CosIntegerValue(CosDictGetKeyString(p, "Width")), 1);
        EXPECT_EQ(CosIntegerValue(CosDictGetKeyString(p, "Height")), 1);
        EXPECT_EQ(CosIntegerValue(CosDictGetKeyString(p, "BitsPerComponent")), 8);
    }
    f.doc.save(dir / "placeholders.pdf");
    EXPECT_EQ(checkAll(dir / "placeholders.pdf"), "");
    // The red indexed image shows as the RGB placeholder's mid-gray.
    const Gray shown = renderGray(dir / "placeholders.pdf", 1, 18);
    // At 18 dpi a point is a quarter pixel. Im3 covers 200 to 300 points across and 10 to 110 up,
    // so its centre (250, 60) falls near pixel 62 from the left and 15 from the bottom.
    ASSERT_FALSE(shown.pixels.empty());
    EXPECT_NEAR(shown.at(62, shown.height - 15), 127, 3);

    // Page range and form mode repeat those of the parking call. Comparing objects rather than
    // contents shows that the original images return, not lookalikes.
    ASSERT_TRUE(f.tool.restoreResourceCategories(0, 1, PDFTool::FormResources::Included,
                                                 PageViews::Redrawn));
    EXPECT_TRUE(CosObjEqual(CosDictGetKeyString(f.xobjects(0), "Im1"), cmyk1));
    // The form's category comes back as the parked copy of it.
    EXPECT_TRUE(
        CosObjEqual(CosDictGetKeyString(CosDictGetKeyString(formRes, "XObject"), "Im2"), cmyk2));
    EXPECT_TRUE(CosObjEqual(CosDictGetKeyString(f.xobjects(1), "Im4"), sep));
    EXPECT_TRUE(CosObjEqual(CosDictGetKeyString(f.xobjects(1), "Im6"), gray));
}

TEST(PDFToolPlaceholders, ZeroTintFillsMakeUnprintedInksPlates) {
    if (!fptest::haveProgram("gs"))
        GTEST_SKIP() << "Ghostscript is not installed";
    fptest::TempDir dir;
    Fixture f(1);
    setContents(f.doc, 0, "0 0 1 rg 100 100 200 200 re f\n");
    SColTable table(4);
    const double cmyk[4] = {0, 0.5, 1, 0};
    // ASSERT_TRUE returns only from the lambda, so an ink whose colour space fails stays out of
    // the table while the test goes on. The space is made before the move, which leaves ink empty.
    auto add = [&](const char* name, int output) {
        auto ink = std::make_unique<SColor>(name, 0, 4, cmyk, -1);
        ink->setOutput(output);
        ink->setOverprint(1);
        ASSERT_TRUE(ink->makeColorSpace(f.doc.cos()));
        table.add(std::move(ink));
    };
    add("Hidden Gold", kOutputIgnore);
    add("Printed Silver", kOutputSeparate);
    add("Hidden Copper", kOutputIgnore);
    // Clears the flag after the setup, so the check below sees only what addZeroTintInkFills does
    // to it.
    PDDocClearFlags(f.doc.pd(), PDDocNeedsSave);

    ASSERT_TRUE(f.tool.addZeroTintInkFills(0, table, PageViews::Redrawn)) << messages(f.info);
    EXPECT_FALSE(PDDocGetFlags(f.doc.pd()) & PDDocNeedsSave) << "a preview change";
    // The inks keep their own overprint setting and forget the page's resource name.
    for (int i = 0; i < table.getCount(); ++i) {
        EXPECT_EQ(table.at(i)->getOverprint(), 1);
        if (table.at(i)->getColorSpace()) {
            EXPECT_EQ(table.at(i)->getColorSpace()->name(), ASAtomNull);
        }
    }
    f.doc.save(dir / "fills.pdf");
    EXPECT_EQ(checkAll(dir / "fills.pdf"), "");

    // Ghostscript makes a plate for each hidden ink (nothing on it) and none for the other.
    fs::create_directories(dir / "sep");
    // The tiffsep device writes the composite as p.tif and the separations beside it as
    // p(ink).tif, so the directory listing tells which inks the page names.
    const auto gs = fptest::runProgram(
        {"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=tiffsep", "-r18", "-o",
         (dir / "sep" / "p.tif").string(), (dir / "fills.pdf").string()});
    ASSERT_EQ(gs.exitCode, 0) << gs.out;
    std::set<std::string> plates;
    for (const auto& e : fs::directory_iterator(dir / "sep"))
        plates.insert(e.path().filename().string());
    EXPECT_TRUE(plates.count("p(Hidden Gold).tif")) << plates.size();
    EXPECT_TRUE(plates.count("p(Hidden Copper).tif"));
    EXPECT_FALSE(plates.count("p(Printed Silver).tif"));
    // The page still looks the same: tint 0 fills paint nothing.
    const Gray shown = renderGray(dir / "fills.pdf", 1, 18);
    ASSERT_FALSE(shown.pixels.empty());
    // Pixel 5 is 20 points from the left edge, outside the blue rectangle that starts at 100
    // points, so a fill with visible ink would make it darker than 255.
    EXPECT_EQ(shown.at(5, 5), 255);
}
