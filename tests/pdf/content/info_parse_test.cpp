// The page information walker: its plate and overprint flags, measured widths and PDF/X verdicts
// over tables of small pages; images and fonts against pdfimages and pdffonts; plate flags
// against Ghostscript's plates.
#include "pdf/content/info_parse.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "pdf/content/support/content_page.h"
#include "pdf/content/support/ink_plates.h"
#include "support/test_support.h"

using contenttest::ContentPage;

namespace {

// Items go in at 0, 1, 2 and so on, which keeps their order; the size given to CosNewArray only
// makes room and adds no elements. The array is direct, so it lives inside whatever it is put
// into.
CosObj array(CosDoc doc, std::initializer_list<CosObj> items) {
    CosObj a = CosNewArray(doc, false, static_cast<ASInt32>(items.size()));
    int i = 0;
    for (CosObj o : items)
        CosArrayInsert(a, i++, o);
    return a;
}

// CS0 Separation Cyan, CS1 Separation All, CS2 DeviceN [None None], CS3 Indexed over Spot1,
// CS4 ICCBased (N 3); GS0 op/OP true; Fm0 a filled square; Im0 an 8-bit gray image; F1
// Helvetica (not embedded).
void addResources(ContentPage& page) {
    CosDoc doc = page.cos();
    // The separations built here differ in their ink name alone, with the same {1, 0, 0, 0} passed
    // for each. Where the tests expect CS0 and CS1 to behave differently, the name has to be what
    // decides it.
    auto sep = [&](const char* ink) {
        return contenttest::separationSpace(doc, ink, {1, 0, 0, 0});
    };
    CosObj spaces = page.category("ColorSpace");
    CosDictPutKeyString(spaces, "CS0", sep("Cyan"));
    CosDictPutKeyString(spaces, "CS1", sep("All"));
    CosDictPutKeyString(
        spaces, "CS2",
        array(doc, {costest::name(doc, "DeviceN"),
                    array(doc, {costest::name(doc, "None"), costest::name(doc, "None")}),
                    costest::name(doc, "DeviceCMYK"),
                    contenttest::exponentialFunction(doc, {0, 0, 0, 0}, {0, 0, 0, 1})}));
    // The highest index is 1, so the table holds two entries of one byte each, because a
    // Separation has one component: index 0 gives tint 0 and index 1 full tint. The length 2 is
    // passed explicitly since the first byte is zero and would end a C string.
    CosDictPutKeyString(
        spaces, "CS3",
        array(doc, {costest::name(doc, "Indexed"), sep("Spot1"), costest::integer(doc, 1),
                    CosNewString(doc, false, "\x00\xff", 2)}));
    CosObj icc = CosNewDict(doc, false, 2);
    CosDictPutKeyString(icc, "N", costest::integer(doc, 3));
    CosDictPutKeyString(icc, "Alternate", costest::name(doc, "DeviceRGB"));
    CosDictPutKeyString(
        spaces, "CS4", array(doc, {costest::name(doc, "ICCBased"), costest::stream(doc, "", icc)}));
    // The lowercase op governs fills and the uppercase OP strokes. Both are on, so one GS0 serves
    // the fill and the stroke overprint cases alike.
    CosObj gs = CosNewDict(doc, false, 2);
    CosDictPutKeyString(gs, "op", CosNewBoolean(doc, false, true));
    CosDictPutKeyString(gs, "OP", CosNewBoolean(doc, false, true));
    CosDictPutKeyString(page.category("ExtGState"), "GS0", gs);
    page.addForm("Fm0", "0 0 0 1 k 0 0 10 10 re f");
    page.addGrayImage("Im0", 2, 1, "\x10\x80");
    page.addHelvetica("F1");
}

// The letters come out in the fixed order C M Y K w g b o P, and the expected strings must be
// written in that order. A black stroke that overprints sets usesBlack and blackOverprint and so
// reads "Kb".
std::string flags(const InfoParse& w) {
    std::string s;
    // The first entry spells out std::pair so that the element type of the list can be deduced;
    // the bare braces after it then convert to that type.
    for (auto [on, c] : {std::pair{w.usesCyan, 'C'},
                         {w.usesMagenta, 'M'},
                         {w.usesYellow, 'Y'},
                         {w.usesBlack, 'K'},
                         {w.whiteOverprint, 'w'},
                         {w.grayOverprint, 'g'},
                         {w.blackOverprint, 'b'},
                         {w.colorOverprint, 'o'},
                         {w.hasPostScript, 'P'}})
        if (on)
            s += c;
    return s;
}

} // namespace

TEST(InfoParse, FlagsAndWidthsOfSmallPages) {
    // The expected state of a walker after one page. The flags field is a string in the order that
    // flags() builds.
    struct Case {
        const char* name;
        const char* content;
        const char* flags;
        // A width stays at 10000 when nothing on the page was measured for it. That includes the 5
        // by 5 fills in Separation All and in a DeviceN of None, while the fill in an Indexed
        // space over Spot1 does count and gives 5.
        double minFill, minStroke;
        // forms counts drawings and spaces counts distinct spaces: the page drawing Im0 once and
        // Fm0 twice expects 2 forms but also 2 spaces, the gray of the image and the CMYK of the
        // form. Text in render mode 3 adds no font, whereas mode 7, which only clips, does.
        int spaces, fonts, images, forms;
    };
    // Widths are expected in device units, after the matrix. The unit square under a scale of 2 by
    // 3 becomes 2 by 3, and its smaller side gives 2; a stroke of width 1 under a scale of 3 gives
    // 3. A lone line and a spike that runs back over itself enclose no width there and give 0.
    const Case cases[] = {
        {"empty page", "", "", 10000, 10000, 0, 0, 0, 0},
        {"white overprint", "/GS0 gs 0 0 0 0 k 0 0 10 10 re f", "w", 10, 10000, 1, 0, 0, 0},
        {"black stroke overprint", "/GS0 gs 0 0 0 1 K 2 w 0 0 m 10 10 l S", "Kb", 10000, 2, 1, 0, 0,
         0},
        {"gray overprint", "/GS0 gs 0.5 g 0 0 4 10 re f", "Kg", 4, 10000, 1, 0, 0, 0},
        {"separation All never overprints in colour", "/GS0 gs /CS1 cs 1 scn 0 0 5 5 re f", "",
         10000, 10000, 1, 0, 0, 0},
        {"DeviceN of None", "/GS0 gs /CS2 cs 1 1 scn 0 0 5 5 re f", "", 10000, 10000, 1, 0, 0, 0},
        {"separation Cyan overprints", "/GS0 gs /CS0 cs 1 scn 0 0 5 5 re f", "Co", 5, 10000, 1, 0,
         0, 0},
        {"CMYK image", "q 10 0 0 10 0 0 cm BI /W 1 /H 1 /BPC 8 /CS /CMYK ID \x10\x10\x10\x10 EI Q",
         "CMYK", 10000, 10000, 1, 0, 1, 0},
        {"Indexed over a separation", "/CS3 cs 1 scn 0 0 5 5 re f", "", 5, 10000, 1, 0, 0, 0},
        {"lone line filled", "0 g 0 0 m 10 0 l f", "K", 0, 10000, 1, 0, 0, 0},
        {"half-point rectangle", "0 g 0 0 0.5 20 re f", "K", 0.5, 10000, 1, 0, 0, 0},
        {"scaled rectangle", "2 0 0 3 0 0 cm 0 g 0 0 1 1 re f", "K", 2, 10000, 1, 0, 0, 0},
        {"spike", "0 g 0 0 m 10 10 l 10 0 l 20 0 l 10 0 l 20 20 l f", "K", 0, 10000, 1, 0, 0, 0},
        {"render mode 3", "BT /F1 10 Tf 3 Tr (a) Tj ET", "", 10000, 10000, 0, 0, 0, 0},
        {"render mode 7", "BT /F1 10 Tf 7 Tr (a) Tj ET", "", 10000, 10000, 0, 1, 0, 0},
        {"scaled stroke", "3 0 0 3 0 0 cm 0 G 1 w 0 0 m 9 9 l S", "K", 10000, 3, 1, 0, 0, 0},
        {"image and form", "/Im0 Do /Fm0 Do /Fm0 Do", "K", 10, 10000, 2, 0, 1, 2},
        {"PostScript", "(x) PS", "P", 10000, 10000, 0, 0, 0, 0},
        // Widths inside a trap section are not measured; its nested sequences end first.
        {"trap section", "/KRVS_Trap1 <<>> BDC /X BMC EMC 0 g 0 0 1 1 re f EMC 0 0 3 3 re f", "K",
         3, 10000, 1, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ContentPage page(c.content);
        addResources(page);
        // The argument turns on the coverage mode, which only CoverageModeTakesTheLargestPaint
        // uses. A new walker for each case keeps the counts of one page out of the next.
        InfoParse walker(false);
        // The page has to be set before its contents are parsed. Both steps are asserted, because
        // the fields compared below say nothing about the page after a walk that failed.
        ASSERT_TRUE(walker.setPage(page.page()));
        ASSERT_TRUE(walker.parseContents(page.contents()))
            << walker.errorCode() << " " << walker.errorText();
        EXPECT_EQ(flags(walker), c.flags);
        EXPECT_NEAR(walker.minFillFeature, c.minFill, 1e-6);
        EXPECT_NEAR(walker.minStrokeWidth, c.minStroke, 1e-6);
        EXPECT_EQ(walker.colorSpaces->count(), c.spaces);
        EXPECT_EQ(walker.usedFonts->count(), c.fonts);
        EXPECT_EQ(walker.imageCount, c.images);
        EXPECT_EQ(walker.forms->count(), c.forms);
    }
}

TEST(InfoParse, CoverageModeTakesTheLargestPaint) {
    // The eight image bytes are two CMYK pixels. The length is given by hand because the fourth
    // byte is zero, and a plain C string would end there and lose the second pixel.
    ContentPage page(std::string("0.5 0.5 0 0 k 0 0 5 5 re f 0.2 g 0 0 5 5 re f "
                                 "q 10 0 0 10 0 0 cm BI /W 2 /H 1 /BPC 8 /CS /CMYK ID ") +
                     std::string("\xff\xff\xff\x00\x00\x00\x00\x00", 8) + " EI Q");
    InfoParse walker(true);
    ASSERT_TRUE(walker.setPage(page.page()));
    ASSERT_TRUE(walker.parseContents(page.contents()));
    // Coverage is the sum of the inks in 16.16 fixed point, so dividing by 65536 gives it in units
    // of one full ink. The CMYK fill lays down 0.5 + 0.5 = 1.0, gray 0.2 is 0.8 of black, and the
    // first image pixel has three full inks, so the largest is 3.0.
    EXPECT_NEAR(walker.maxCoverage / 65536.0, 3.0, 1e-4);
    // The same walker takes a second page without the image. The maximum must fall from 3.0 to 1.0
    // and the image count to 0, which holds only if setPage clears what the first page left
    // behind.
    ContentPage flat("0.5 0.5 0 0 k 0 0 5 5 re f 0.2 g 0 0 5 5 re f");
    ASSERT_TRUE(walker.setPage(flat.page()));
    ASSERT_TRUE(walker.parseContents(flat.contents()));
    EXPECT_NEAR(walker.maxCoverage / 65536.0, 1.0, 1e-4);
    EXPECT_EQ(walker.imageCount, 0);
}

TEST(InfoParse, GeometryHelpers) {
    // The offset of 50, 50 is there to show that moving the page leaves line widths alone; only
    // the scaling part of a matrix may change them.
    const double unit[6] = {1, 0, 0, 1, 50, 50};
    const double twice[6] = {2, 0, 0, 2, 0, 0};
    EXPECT_EQ(deviceLineWidth(0.5, unit), 0.5);
    EXPECT_EQ(deviceLineWidth(0.5, twice), 1.0);
    // A line of width 0 still paints a hairline, so it reports the small positive width 0.0001
    // instead of 0, and the scale of the matrix does not enter into it.
    EXPECT_EQ(deviceLineWidth(0, twice), 0.0001);
    EXPECT_EQ(minUserLineWidth(0.1, twice, 0.5), 0.25);
    EXPECT_EQ(minUserLineWidth(0.3, unit, 0.25), 0.3);
    const ASInt32 kinds[] = {PDFParse::kMoveTo, PDFParse::kLineTo, PDFParse::kLineTo,
                             PDFParse::kClosePath};
    // A move or a line takes two numbers and a close takes none, so this triangle needs all 6. The
    // second call passes 3, which covers the move and only half of the first line.
    const double coords[] = {0, 0, 10, 0, 10, 10};
    // An ordinary triangle has no narrow feature to report, so the answer is 10000, the same
    // figure as for a path where nothing was measured.
    EXPECT_EQ(pathMinFeature(4, kinds, 6, coords, nullptr), 10000);
    // Coordinates running out stop the walk before the segment.
    EXPECT_EQ(pathMinFeature(4, kinds, 3, coords, nullptr), 10000);
}

TEST(InfoParse, PDFXVerdictsAndReasons) {
    struct Case {
        const char* name;
        const char* content;
        // Names the one change made to the page or its resources before the walk. An unknown name
        // would change nothing and the case would run on the plain page.
        const char* setup; // see below
        // In the table 2 goes to pages of gray, CMYK and separations, 1 to pages with ICC colour
        // or image alternates, and 0 to refused pages.
        int verdict;
        // Nonzero exactly where the verdict is 0; it tells which rule refused the page.
        int reason;
    };
    const Case cases[] = {
        {"CMYK and gray", "0 0 0 1 k 0 0 5 5 re f 0.5 g 0 0 5 5 re f", "", 2, 0},
        {"no content, boxes only", "", "", 2, 0},
        {"DeviceRGB", "1 0 0 rg 0 0 5 5 re f", "", 0, 13},
        {"DeviceRGB under an ICC DefaultRGB", "1 0 0 rg 0 0 5 5 re f", "defaultRGB", 1, 0},
        {"ICC colour", "/CS4 cs 1 0 0 scn 0 0 5 5 re f", "", 1, 0},
        {"separation with CMYK alternate", "/CS0 cs 1 scn 0 0 5 5 re f", "", 2, 0},
        {"PostScript", "(x) PS", "", 0, 2},
        {"pre-separated", "", "plate", 0, 1},
        {"no trim box", "", "notrim", 0, 3},
        {"trim and art box", "", "art", 0, 3},
        {"trim outside the bleed box", "", "bleed", 0, 3},
        {"OPI image", "/Im0 Do", "opi", 0, 4},
        {"page actions", "", "aa", 0, 5},
        {"annotation in the trim box", "", "annot", 0, 6},
        {"annotation in trim, then an action", "", "annot+action", 0, 5},
        {"popup in the trim box", "", "popup", 2, 0},
        {"font not embedded", "BT /F1 10 Tf (a) Tj ET", "", 0, 7},
        {"halftone phase", "/GS1 gs", "htp", 0, 8},
        {"transfer function", "/GS1 gs", "tr", 0, 9},
        {"image with a group", "/Im0 Do", "group", 0, 10},
        {"transparent ExtGState", "/GS1 gs", "ca", 0, 10},
        {"alternates", "/Im0 Do", "alternates", 1, 0},
        {"alternate for printing", "/Im0 Do", "printing", 0, 11},
        {"LZW image", "/Im0 Do", "lzw", 0, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ContentPage page(c.content);
        addResources(page);
        CosDoc doc = page.cos();
        CosObj pd = page.pageObj();
        // Held as a std::string so that the comparisons below look at the characters; two char
        // pointers would be compared by address.
        const std::string s = c.setup;
        // Nearly every case needs the trim box, since a page without one is refused with reason 3
        // before the thing under test could show.
        if (s != "notrim")
            CosDictPutKeyString(pd, "TrimBox", page.numbers("10 10 600 780"));
        if (s == "art")
            CosDictPutKeyString(pd, "ArtBox", page.numbers("10 10 600 780"));
        // The bleed box starts at 20 20 and the trim box at 10 10, so the trim box sticks out by
        // 10 units on the left and at the bottom.
        if (s == "bleed")
            CosDictPutKeyString(pd, "BleedBox", page.numbers("20 20 600 780"));
        if (s == "plate")
            CosDictPutKeyString(pd, "PlateColor", costest::name(doc, "Cyan"));
        if (s == "aa")
            CosDictPutKeyString(pd, "AA", CosNewDict(doc, false, 1));
        // CS4 comes from addResources, which must have run by now. With this default in place the
        // same DeviceRGB fill goes from verdict 0 with reason 13 to verdict 1.
        if (s == "defaultRGB") {
            CosObj spaces = page.category("ColorSpace");
            CosDictPutKeyString(spaces, "DefaultRGB", CosDictGetKeyString(spaces, "CS4"));
        }
        CosObj image = CosDictGetKeyString(page.category("XObject"), "Im0");
        if (s == "opi")
            CosDictPutKeyString(image, "OPI", CosNewDict(doc, false, 1));
        if (s == "group")
            CosDictPutKeyString(image, "Group", CosNewDict(doc, false, 1));
        // The image is listed as its own alternate, which is enough because the entries around it
        // decide the verdict: a plain alternate gives 1, and one marked DefaultForPrinting gives 0
        // with reason 11.
        if (s == "alternates" || s == "printing") {
            CosObj alt = CosNewDict(doc, false, 2);
            CosDictPutKeyString(alt, "Image", image);
            if (s == "printing")
                CosDictPutKeyString(alt, "DefaultForPrinting", CosNewBoolean(doc, false, true));
            CosDictPutKeyString(image, "Alternates", array(doc, {alt}));
        }
        if (s == "lzw")
            CosDictPutKeyString(image, "Filter", array(doc, {costest::name(doc, "LZWDecode")}));
        // GS1 holds a single entry per case, so the reason can be traced to it: HTP gives 8, TR
        // gives 9 and ca, a fill opacity of 0.5, gives 10.
        if (s == "htp" || s == "tr" || s == "ca") {
            CosObj gs = CosNewDict(doc, false, 1);
            if (s == "htp")
                CosDictPutKeyString(gs, "HTP", page.numbers("0 0"));
            else if (s == "tr")
                CosDictPutKeyString(gs, "TR", contenttest::exponentialFunction(doc, {0}, {1}));
            else
                CosDictPutKeyString(gs, "ca", costest::real(doc, 0.5));
            CosDictPutKeyString(page.category("ExtGState"), "GS1", gs);
        }
        // rfind with position 0 tests for a prefix, so this takes both "annot" and "annot+action".
        if (s.rfind("annot", 0) == 0 || s == "popup") {
            auto annot = [&](const char* rect, const char* subtype, bool action) {
                CosObj a = CosNewDict(doc, false, 3);
                CosDictPutKeyString(a, "Subtype", costest::name(doc, subtype));
                CosDictPutKeyString(a, "Rect", page.numbers(rect));
                if (action)
                    CosDictPutKeyString(a, "A", CosNewDict(doc, false, 1));
                return a;
            };
            // The rectangle from 100 to 200 lies inside the trim box and the one from 0 to 5
            // outside it. In the last list the Square alone would give reason 6, yet 5 is expected
            // for the action of the Link after it, so the check may not stop at its first finding.
            // A Popup in the same place is let through.
            CosObj annots = s == "popup"   ? array(doc, {annot("100 100 200 200", "Popup", false)})
                            : s == "annot" ? array(doc, {annot("100 100 200 200", "Square", false)})
                                           : array(doc, {annot("100 100 200 200", "Square", false),
                                                         annot("0 0 5 5", "Link", true)});
            CosDictPutKeyString(pd, "Annots", annots);
        }
        InfoParse walker(false);
        ASSERT_TRUE(walker.setPage(page.page()));
        ASSERT_TRUE(walker.parseContents(page.contents()))
            << walker.errorCode() << " " << walker.errorText();
        walker.reset();
        // CheckOnly asks for the verdict without repairs; the next test shows that mode leaving an
        // annotation as it was.
        EXPECT_EQ(walker.checkPDFX(page.page(), PDFXRepair::CheckOnly), c.verdict);
        EXPECT_EQ(walker.reason, c.reason);
    }
}

TEST(InfoParse, AnnotationFixClearsPrintFlags) {
    ContentPage page("");
    CosDoc doc = page.cos();
    CosObj a = CosNewDict(doc, false, 3);
    CosDictPutKeyString(a, "Subtype", costest::name(doc, "Text"));
    CosDictPutKeyString(a, "Rect", page.numbers("500 500 510 510"));
    // 6 is the Hidden bit (2) plus the Print bit (4). Fix takes out the 4 and leaves 2, so the
    // other flag must survive.
    CosDictPutKeyString(a, "F", costest::integer(doc, 6));
    // The page action makes the answer 5 in both modes. The flags of the annotation must still be
    // repaired, although the page already has a reason against it.
    CosDictPutKeyString(page.pageObj(), "AA", CosNewDict(doc, false, 1));
    CosDictPutKeyString(page.pageObj(), "Annots", array(doc, {a}));
    const double box[4] = {0, 0, 100, 100};
    // CheckOnly has to run before Fix: the flags are compared with 6 after it, and Fix changes
    // them for good.
    EXPECT_EQ(checkAnnotations(page.pageObj(), box, PDFXRepair::CheckOnly), 5);
    EXPECT_EQ(CosIntegerValue(CosDictGetKeyString(a, "F")), 6);
    EXPECT_EQ(checkAnnotations(page.pageObj(), box, PDFXRepair::Fix), 5);
    EXPECT_EQ(CosIntegerValue(CosDictGetKeyString(a, "F")), 2);
}

// Images agree with pdfimages -list, fonts with pdffonts, plate flags with Ghostscript's
// plates.
TEST(InfoParse, AgreesWithPopplerAndGhostscript) {
    // The inline image is 3 by 2 pixels of 3 bytes, hence the explicit length of 18; its zero
    // bytes would otherwise cut the string short.
    ContentPage page(std::string("q 20 0 0 10 50 50 cm /Im0 Do Q "
                                 "q 30 0 0 30 100 100 cm BI /W 3 /H 2 /BPC 8 /CS /RGB ID ") +
                     std::string("\xff\x00\x00\x00\xff\x00\x00\x00\xff\xff\x00\x00\x00\xff\x00"
                                 "\x00\x00\xff",
                                 18) +
                     " EI Q "
                     "BT /F1 24 Tf 0 0.5 0 0 k 200 300 Td (Ink) Tj ET "
                     "/CS0 cs 0.5 scn 300 300 40 40 re f");
    addResources(page);
    fptest::TempDir dir;
    // The outside programs read this saved file while the walker reads the document in memory, so
    // the resources must be complete before the save.
    page.save(dir / "p.pdf");
    InfoParse walker(false);
    ASSERT_TRUE(walker.setPage(page.page()));
    ASSERT_TRUE(walker.parseContents(page.contents()));

    const auto list = fptest::runProgram({"pdfimages", "-list", (dir / "p.pdf").string()});
    ASSERT_EQ(list.exitCode, 0) << list.out;
    std::vector<std::vector<std::string>> rows;
    std::istringstream lines(list.out);
    std::string line;
    int n = 0;
    while (std::getline(lines, line)) {
        if (n++ < 2)
            continue; // header and rule
        std::istringstream fields(line);
        std::vector<std::string> f;
        for (std::string w; fields >> w;)
            f.push_back(w);
        // Lines with fewer than nine fields are dropped, so the columns up to 7 read below are
        // present in each row kept.
        if (f.size() > 8)
            rows.push_back(f);
    }
    // Asserted because the loop below indexes the rows by the image numbers of the walker.
    ASSERT_EQ(static_cast<int>(rows.size()), walker.imageCount);
    // In drawing order: Im0 first, then the inline image. The walker and pdfimages must both list
    // them that way for the rows to match by index.
    const char* expectedColor[] = {"gray", "rgb"};
    for (int i = 0; i < walker.imageCount; ++i) {
        SCOPED_TRACE(i);
        const PDFImageInfo& info = walker.image(i);
        // Columns 3, 4, 5 and 7 of the list are width, height, colour and bits per component.
        EXPECT_EQ(std::stoi(rows[i][3]), info.width);
        EXPECT_EQ(std::stoi(rows[i][4]), info.height);
        EXPECT_EQ(rows[i][5], expectedColor[i]);
        EXPECT_EQ(std::stoi(rows[i][7]), info.bits);
        EXPECT_EQ(info.colorSpace.kind(), i == 0 ? PDFCSpace::kDeviceGray : PDFCSpace::kDeviceRGB);
    }

    const auto fonts = fptest::runProgram({"pdffonts", (dir / "p.pdf").string()});
    ASSERT_EQ(fonts.exitCode, 0) << fonts.out;
    ASSERT_EQ(walker.usedFonts->count(), 1);
    EXPECT_NE(fonts.out.find(walker.usedFonts->font(0)->baseName.get()), std::string::npos);
    // Not embedded on both sides.
    EXPECT_NE(fonts.out.find("Type 1"), std::string::npos);
    EXPECT_FALSE(walker.usedFonts->font(0)->embedded);
    const size_t at = fonts.out.find("Helvetica");
    ASSERT_NE(at, std::string::npos);
    // Cuts out the rest of the font's line, starting at its name. If no newline follows, the
    // oversized length simply runs to the end of the text.
    std::istringstream row(fonts.out.substr(at, fonts.out.find('\n', at) - at));
    std::vector<std::string> f;
    for (std::string w; row >> w;)
        f.push_back(w);
    ASSERT_GE(f.size(), 5u) << fonts.out;
    // name, "Type", "1", encoding, emb
    EXPECT_EQ(f[4], "no") << fonts.out;

    const auto plates = contenttest::inkPlates(dir / "p.pdf", 1, dir / "plates");
    // An ink counts as used only if its plate exists and has some ink on it; a missing plate and a
    // blank one both mean unused.
    auto inked = [&](const char* ink) {
        auto it = plates.find(ink);
        return it != plates.end() && contenttest::largestInk(it->second) > 0;
    };
    EXPECT_EQ(walker.usesCyan, inked("Cyan"));
    EXPECT_EQ(walker.usesMagenta, inked("Magenta"));
    EXPECT_EQ(walker.usesYellow, inked("Yellow"));
    EXPECT_EQ(walker.usesBlack, inked("Black"));
}
