/*
 * Checks form XObjects built from nothing, from a colour rectangle, from a ready-made stream and
 * from existing pages, and then written back to a page. A form taken from a page is created in a
 * second document, and either its decoded stream or its rendering is compared with the source. Two
 * of the tests repeat their cases with a usable temporary folder and with a missing one, so that
 * joining streams through a file and in memory must give the same result. The rendering test draws
 * the source page and a page that shows only the form, then compares the images byte by byte; it
 * is the one test that needs external programs.
 */
#include "pdf/cos/pdf_xobject.h"

#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "pdf/cos/cos_access.h"
#include "pdf/cos/page_boxes.h"
#include "pdf/cos/pdf_cspace.h"
#include "pdf/cos/support/cos_host.h"
#include "support/test_support.h"

using namespace costest;
namespace fs = std::filesystem;

namespace {

// Holds an acquired page for the length of a scope. Declare it after the TestDoc it comes from:
// locals are destroyed in reverse order, so the page is then released before its document goes
// away.
struct PageHold {
    PDPage p;
    PageHold(PDDoc doc, int n) : p(PDDocAcquirePage(doc, n)) {}
    ~PageHold() { PDPageRelease(p); }
};

bool haveTools() {
    return fptest::haveProgram("gs") && fptest::haveProgram("mutool") &&
           fptest::haveProgram("pdftocairo") && fptest::haveProgram("qpdf");
}

// Pixels of page n (1-based) as rendered by mutool.
std::string render(const fs::path& file, int page, const fs::path& out) {
    // Both sides of a comparison go through these same options. The resolution and colour mode
    // must stay equal for them, because the image files are compared as plain strings.
    const auto r = fptest::runProgram({"mutool", "draw", "-q", "-r", "50", "-c", "rgb", "-o",
                                       out.string(), file.string(), std::to_string(page)});
    // A failed run is recorded and the function goes on, since the ASSERT macros of GoogleTest
    // can't be used in a function that returns a value.
    EXPECT_EQ(r.exitCode, 0) << r.out;
    return fptest::readFile(out);
}

// A new document whose page shows the form through "/Fm0 Do", sized to the form's BBox.
void placeForm(TestDoc& target, CosObj form) {
    // The form must already belong to the target document, because its stream and its BBox array
    // are put straight into the dictionaries of that document's page.
    CosDoc c = target.cos();
    CosObj page = target.page(0);
    // With the BBox as MediaBox the new page has the same size as the form, so its image can match
    // that of the source page pixel for pixel.
    CosDictPutKeyString(page, "MediaBox", CosDictGetKeyString(CosStreamDict(form), "BBox"));
    CosObj res = CosNewDict(c, false, 1);
    CosObj xo = CosNewDict(c, false, 1);
    CosDictPutKeyString(xo, "Fm0", form);
    CosDictPutKeyString(res, "XObject", xo);
    CosDictPutKeyString(page, "Resources", res);
    CosDictPutKeyString(page, "Contents", stream(c, "/Fm0 Do\n", CosNewDict(c, false, 1)));
}

// Two pages of different size, 300 x 200 and 250 x 250 points, so that a form with the box of the
// wrong page would give an image of other dimensions. Between them they use RGB, CMYK and gray
// colour, text, fills and a stroked curve.
const char kPostScript[] = R"(%!PS
<< /PageSize [300 200] >> setpagedevice
1 0 0 setrgbcolor 20 20 100 80 rectfill
0 0 1 0 setcmykcolor 150 40 moveto 280 180 lineto 200 20 lineto closepath fill
/Helvetica findfont 24 scalefont setfont 0 setgray 30 150 moveto (Folio) show
showpage
<< /PageSize [250 250] >> setpagedevice
0.2 0.6 0.3 setrgbcolor 10 10 moveto 240 10 240 240 10 240 curveto 5 setlinewidth stroke
0.5 setgray 125 125 60 0 360 arc fill
showpage
)";

} // namespace

TEST(PDFXObject, EmptyFormAndColourRectangle) {
    TestDoc d;
    CosDoc c = d.cos();
    PDFXObject empty(c);
    // A form without content still gets a balanced save and restore of the graphics state, which
    // draws nothing.
    EXPECT_EQ(streamData(empty.object()), "q Q\n");
    double box[4];
    ASSERT_TRUE(empty.getBBox(box));
    // The empty form has a box with its right edge at 1 rather than 0, and isTiny recognises a
    // form of this size.
    EXPECT_EQ(box[2], 1);
    EXPECT_TRUE(empty.isForm());
    EXPECT_TRUE(empty.isTiny());

    PDFCSpace cmyk(ASAtomFromString("DeviceCMYK"), CosNewNull());
    // Full magenta in CMYK order. In DeviceCMYK the colour is written with the k operator, so the
    // form needs no named colour space for it.
    const double v[4] = {0, 1, 0, 0};
    PDFXObject rect(c, 100, 50, cmyk, v);
    // Component values in the host's fixed-number text form.
    EXPECT_EQ(streamData(rect.object()), "0 1 0 0 k\n0 0 100.00 50.00 re f\n");
    double w = 0, h = 0;
    ASSERT_TRUE(rect.getRectangleSize(&w, &h));
    EXPECT_EQ(w, 100);
    EXPECT_EQ(h, 50);
    PDFCSpace back;
    // Zeroed and larger than the four components of CMYK, so the check of cv[1] below can only
    // pass if the call has written the magenta value.
    double cv[32] = {};
    ASSERT_TRUE(rect.getRectangleFill(back, cv));
    EXPECT_EQ(back.kind(), PDFCSpace::kDeviceCMYK);
    EXPECT_EQ(cv[1], 1);

    // A 16.16 fixed number can't hold 40000, since its whole part ends at 32767. The right edge of
    // the BBox is therefore held at 32767, while the rectangle in the content keeps its full width
    // as text.
    PDFXObject wide(c, 40000, 10, cmyk, v);
    CosObj bb = CosDictGetKeyString(CosStreamDict(wide.object()), "BBox");
    EXPECT_EQ(CosFixedValue(CosArrayGet(bb, 2)), 32767 * 65536);
    EXPECT_NE(streamData(wide.object()).find("40000.00 10.00 re"), std::string::npos);

    // Separation: a named space in the resources and scn.
    CosObj sep = CosNewArray(c, true, 4);
    CosArrayPut(sep, 0, name(c, "Separation"));
    CosArrayPut(sep, 1, name(c, "Gold"));
    CosArrayPut(sep, 2, name(c, "DeviceCMYK"));
    CosObj tint = CosNewDict(c, false, 4);
    CosDictPutKeyString(tint, "FunctionType", integer(c, 2));
    CosDictPutKeyString(tint, "Domain", numbers(c, {0, 1}));
    CosDictPutKeyString(tint, "C1", numbers(c, {0, 0.2, 0.8, 0.1}));
    CosDictPutKeyString(tint, "N", integer(c, 1));
    CosArrayPut(sep, 3, tint);
    // A space that is described by an array is passed with a null name atom; the device space
    // above is passed the other way round, with a name and a null object.
    PDFCSpace gold(ASAtomNull, sep);
    const double one[1] = {0.5};
    PDFXObject sr(c, 10, 10, gold, one);
    // Searching backwards from position 0 can only match at the start, so this tests that the
    // content begins with the colour operators. The tint 0.5 is written as given.
    EXPECT_EQ(streamData(sr.object()).rfind("/cs1 cs 0.5 scn\n", 0), 0u);
    CosObj res = CosDictGetKeyString(CosStreamDict(sr.object()), "Resources");
    EXPECT_TRUE(
        CosObjEqual(CosDictGetKeyString(CosDictGetKeyString(res, "ColorSpace"), "cs1"), sep));
}

TEST(PDFXObject, BoxesPredicatesAndResources) {
    TestDoc d;
    CosDoc c = d.cos();
    CosObj attrs = CosNewDict(c, false, 4);
    CosDictPutKeyString(attrs, "Subtype", name(c, "Form"));
    // The corners are given in the wrong order on purpose: getBBox has to sort them, so that 10 20
    // 5 8 is read as left 5, bottom 8, right 10 and top 20.
    CosDictPutKeyString(attrs, "BBox", numbers(c, {10, 20, 5, 8}));
    PDFXObject f(ASAtomFromString("F"), stream(c, "12345", attrs));
    double b[4];
    ASSERT_TRUE(f.getBBox(b));
    EXPECT_EQ(b[0], 5);
    EXPECT_EQ(b[1], 8);
    EXPECT_EQ(b[2], 10);
    EXPECT_EQ(b[3], 20);
    EXPECT_FALSE(f.isTiny());
    // The sorted box is 5 wide and 12 high. A limit of 1 is below both sides, while a limit of 5
    // is reached by the width, so a side equal to the limit already counts.
    EXPECT_FALSE(f.isDegenerate(1));
    EXPECT_TRUE(f.isDegenerate(5));
    EXPECT_FALSE(f.hasGroup());
    f.setTransparencyGroup(ASAtomFromString("DeviceCMYK"), PDFXObject::GroupIsolation::Isolated,
                           PDFXObject::GroupKnockout::NonKnockout);
    EXPECT_TRUE(f.isIsolated());
    EXPECT_FALSE(f.isKnockout());
    f.removeSMaskAndGroup();
    EXPECT_FALSE(f.hasGroup());

    // Resources are adopted only by a form without any, and forms are left out of them.
    CosObj pageRes = CosNewDict(c, false, 2);
    CosObj xo = CosNewDict(c, false, 2);
    CosObj sub = CosNewDict(c, false, 1);
    CosDictPutKeyString(sub, "Subtype", name(c, "Form"));
    CosDictPutKeyString(xo, "Nested", stream(c, "", sub));
    CosDictPutKeyString(pageRes, "XObject", xo);
    CosDictPutKeyString(pageRes, "ProcSet", CosNewArray(c, false, 0));
    ASSERT_TRUE(f.adoptResources(pageRes));
    CosObj got = CosDictGetKeyString(CosStreamDict(f.object()), "Resources");
    // The nested form was the sole entry of the XObject dictionary, and the whole key is gone from
    // the adopted resources. The ProcSet is carried over although its array is empty.
    EXPECT_FALSE(CosDictKnownKeyString(got, "XObject"));
    EXPECT_TRUE(CosDictKnownKeyString(got, "ProcSet"));
    // The first call gave the form resources of its own, so the same call is now refused.
    EXPECT_FALSE(f.adoptResources(pageRes));

    const ASAtom flate = ASAtomFromString("FlateDecode");
    CosObj fl = CosNewArray(c, false, 2);
    CosArrayPut(fl, 0, name(c, "ASCII85Decode"));
    CosArrayPut(fl, 1, name(c, "FlateDecode"));
    // Flate stands second in the filter array, so hasFilter has to look past the first entry. Only
    // the dictionary changes here; the stream data stays the plain text it was.
    CosDictPutKeyString(CosStreamDict(f.object()), "Filter", fl);
    EXPECT_TRUE(f.hasFilter(&flate, 1));
}

TEST(PDFXObject, FormsOfGhostscriptAndCairoPagesRenderAsThePages) {
    if (!haveTools())
        GTEST_SKIP() << "needs gs, mutool, pdftocairo and qpdf";
    fptest::TempDir dir;
    fptest::writeFile(dir / "in.ps", kPostScript);
    // Ghostscript writes the first PDF and Cairo rewrites that one, which gives the same two pages
    // with content and resources laid out by two different producers.
    auto r = fptest::runProgram({"gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=pdfwrite",
                                 "-o", (dir / "gs.pdf").string(), (dir / "in.ps").string()});
    ASSERT_EQ(r.exitCode, 0) << r.out;
    r = fptest::runProgram(
        {"pdftocairo", "-pdf", (dir / "gs.pdf").string(), (dir / "cairo.pdf").string()});
    ASSERT_EQ(r.exitCode, 0) << r.out;
    for (const char* source : {"gs.pdf", "cairo.pdf"}) {
        for (int page = 0; page < 2; ++page) {
            for (bool throughFile : {true, false}) {
                SCOPED_TRACE(testing::Message() << source << " page " << page + 1
                                                << (throughFile ? " file" : " memory"));
                TestDoc src(dir / source);
                TestDoc target;
                // Pages are counted from 0 here but from 1 by mutool, hence the page + 1 in the
                // render call below.
                PageHold p(src.pd(), page);
                // A prefix forces the join; a folder that does not exist forces memory.
                const fs::path temp = throughFile ? dir.path() : dir / "missing";
                PDFXObject form(target.cos(), p.p, temp.c_str(), "q Q\n");
                // This stops the test on failure, because placeForm reads the dictionary of the
                // stream and would have nothing to work with.
                ASSERT_EQ(CosObjGetType(form.object()), CosStream);
                placeForm(target, form.object());
                const fs::path out = dir / "form.pdf";
                target.save(out);
                // The file is checked for its structure as well, since a renderer may repair a
                // damaged PDF silently and still draw the right picture.
                EXPECT_EQ(qpdfCheck(out), "");
                EXPECT_EQ(render(out, 1, dir / "a.ppm"),
                          render(dir / source, page + 1, dir / "b.ppm"));
            }
        }
    }
    // No temporary file is left behind.
    for (const auto& e : fs::directory_iterator(dir.path()))
        EXPECT_EQ(e.path().extension().string() == ".tmp", false) << e.path();
}

TEST(PDFXObject, JoinedStreamsAreSeparatedByALineFeed) {
    fptest::TempDir dir;
    for (bool throughFile : {true, false}) {
        SCOPED_TRACE(throughFile ? "file" : "memory");
        TestDoc src;
        CosDoc c = src.cos();
        CosObj contents = CosNewArray(c, false, 2);
        // Neither stream ends in white space. Joined directly, the last Q and the first q would
        // run together into the single unknown operator Qq, so the line feed between them is
        // needed.
        CosArrayPut(contents, 0, stream(c, "q 1 0 0 rg 0 0 10 10 re f Q", CosNewDict(c, false, 0)));
        CosArrayPut(contents, 1, stream(c, "q 0 0 1 rg 5 5 10 10 re f Q", CosNewDict(c, false, 0)));
        CosDictPutKeyString(src.page(0), "Contents", contents);
        CosObj tools = CosNewDict(c, false, 2);
        CosDictPutKeyString(tools, "XCache", integer(c, 1));
        CosDictPutKeyString(tools, "Keep", integer(c, 2));
        CosDictPutKeyString(src.page(0), "KRVS_Tools", tools);
        // A matrix takes six numbers; this one has five and must be ignored, although its last
        // value would otherwise look like a shift of 5.
        CosDictPutKeyString(src.page(0), "KRVS_Matrix", numbers(c, {1, 0, 0, 1, 5}));
        TestDoc target;
        PageHold p(src.pd(), 0);
        const fs::path temp = throughFile ? dir.path() : dir / "missing";
        // There is no prefix in this case: the two entries of the Contents array are enough to
        // need a join.
        PDFXObject form(target.cos(), p.p, temp.c_str(), nullptr);
        EXPECT_EQ(streamData(form.object()),
                  "q 1 0 0 rg 0 0 10 10 re f Q\nq 0 0 1 rg 5 5 10 10 re f Q");
        // The source page keeps its form cache; the form gets none.
        EXPECT_TRUE(CosDictKnownKeyString(tools, "XCache"));
        CosObj ft = CosDictGetKeyString(CosStreamDict(form.object()), "KRVS_Tools");
        EXPECT_TRUE(CosDictKnownKeyString(ft, "Keep"));
        EXPECT_FALSE(CosDictKnownKeyString(ft, "XCache"));
        double m[6];
        // getMatrix is the left operand and so runs in any case. The array has no initial values,
        // so the two checks below also require that it is filled with the identity when the call
        // returns false.
        EXPECT_FALSE(form.getMatrix(m) && m[4] != 0); // KRVS_Matrix of 5 numbers: identity
        EXPECT_EQ(m[0], 1);
        EXPECT_EQ(m[4], 0);
    }
}

TEST(PDFXObject, FormsFromPlainPagesAndWrittenBackToPages) {
    TestDoc src;
    CosDoc c = src.cos();
    TestDoc target;
    {
        // The inner scope releases the page before its Contents are replaced below; each later
        // round acquires it afresh.
        PageHold p(src.pd(), 0);
        PDFXObject none(target.cos(), p.p, nullptr, nullptr);
        EXPECT_EQ(streamData(none.object()), "q Q\n");
    }
    // One length on either side of 200 bytes: the 150-byte content is stored plain and the
    // 300-byte content gets a Filter. The decoded data must be the same as the input in both
    // cases.
    for (size_t length : {150u, 300u}) {
        std::string content(length - 1, ' ');
        content.push_back('\n');
        CosDictPutKeyString(src.page(0), "Contents", stream(c, content, CosNewDict(c, false, 0)));
        PageHold p(src.pd(), 0);
        PDFXObject form(target.cos(), p.p, nullptr, nullptr);
        EXPECT_EQ(CosDictKnownKeyString(CosStreamDict(form.object()), "Filter") != 0, length > 200);
        EXPECT_EQ(streamData(form.object()), content);
    }
    // Writing a form to a page: its content becomes the page's, XCache stays behind.
    PDFXObject rect(target.cos());
    CosObj tools = CosNewDict(target.cos(), false, 2);
    CosDictPutKeyString(tools, "XCache", integer(target.cos(), 1));
    CosDictPutKeyString(CosStreamDict(rect.object()), "KRVS_Tools", tools);
    PageHold tp(target.pd(), 0);
    // Here the cache entry is removed from the very dictionary that the form holds, whereas
    // building a form from a page leaves the dictionary of the source alone.
    ASSERT_TRUE(rect.writeToPage(tp.p));
    CosObj page = target.page(0);
    EXPECT_EQ(streamData(CosDictGetKeyString(page, "Contents")), "q Q\n");
    EXPECT_FALSE(CosDictKnownKeyString(tools, "XCache"));
    // The test gave the form no KRVS_Matrix, yet the page receives a complete one of six numbers.
    EXPECT_EQ(CosArrayLength(CosDictGetKeyString(page, "KRVS_Matrix")), 6);

    // Recompression keeps the data and puts the new stream into the parents.
    CosObj parent = CosNewDict(target.cos(), false, 1);
    CosDictPutKeyString(parent, "Fm0", rect.object());
    // The name must match the key in the parent, and both name and parent must be set before
    // recompress, which replaces the stream object and uses them to find the entry that has to
    // point to the new one.
    rect.setName(ASAtomFromString("Fm0"));
    rect.addParent(parent);
    ASSERT_TRUE(rect.recompress());
    EXPECT_TRUE(CosObjEqual(CosDictGetKeyString(parent, "Fm0"), rect.object()));
    EXPECT_EQ(streamData(rect.object()), "q Q\n");
    // The content is just four bytes long, so recompress applies Flate even to data that would be
    // stored plain when a form is made from a page.
    EXPECT_EQ(atomText(CosDictGetKeyString(CosStreamDict(rect.object()), "Filter")), "FlateDecode");
}
