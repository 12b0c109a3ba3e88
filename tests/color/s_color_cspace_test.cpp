/*
 * Tests the way between an ink and its PDF colour space in both directions. makeColorSpace() turns
 * an ink into a Separation array, whose alternate and tint function are then inspected entry by
 * entry; the SColor constructor taking a PDFCSpace reads such an array back. Further tests compare
 * colour values with an ink to find its tint, and collect the inks used by a set of spaces. The
 * last one has Ghostscript render built spaces and compares pixels. The tests that need a document
 * call bindHost() before creating it, and small helpers build and read the Cos objects.
 */
#include "color/s_color.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "color/s_col_table.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_cspace.h"
#include "pdf/cos/pdf_cspace_set.h"
#include "pdf/cos/pdf_func.h"
#include "pdf/cos/pdf_func0.h"
#include "pdf/cos/support/cos_host.h"
#include "support/test_support.h"

using namespace costest;

namespace {

// The vector is sized from the array first, because pdfGetNumberArray() writes into a buffer that
// must already be large enough.
std::vector<double> numbersOf(CosObj arr) {
    std::vector<double> v(CosArrayLength(arr));
    pdfGetNumberArray(arr, v.data());
    return v;
}

void expectNear(const std::vector<double>& got, const std::vector<double>& want, double tol) {
    // Being in a helper, this assertion leaves the helper and not the test, but it keeps the loop
    // below from indexing past a shorter result.
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i)
        EXPECT_NEAR(got[i], want[i], tol) << "index " << i;
}

// An ink without a colour space gives a Cos null object, so a caller can go on to check the type
// without touching a null pointer.
CosObj separationArray(SColor& ink) {
    return ink.getColorSpace() ? ink.getColorSpace()->object() : CosNewNull();
}

// [/Separation /name alternate {FunctionType 2, C0, C1}]
CosObj spot(CosDoc c, const char* colorant, CosObj alternate, std::initializer_list<double> c0,
            std::initializer_list<double> c1) {
    // With N = 1 the transform is a straight line from C0 to C1: {0, 0.9, 0.8, 0} over white gives
    // {0, 0.45, 0.4, 0} at half tint. Both lists should have one number per component of the
    // alternate; one test below breaks this on purpose.
    CosObj f = CosNewDict(c, true, 5);
    CosDictPutKeyString(f, "FunctionType", integer(c, 2));
    CosDictPutKeyString(f, "Domain", numbers(c, {0, 1}));
    CosDictPutKeyString(f, "C0", numbers(c, c0));
    CosDictPutKeyString(f, "C1", numbers(c, c1));
    CosDictPutKeyString(f, "N", integer(c, 1));
    CosObj a = CosNewArray(c, false, 4);
    CosArrayPut(a, 0, name(c, "Separation"));
    CosArrayPut(a, 1, name(c, colorant));
    CosArrayPut(a, 2, alternate);
    CosArrayPut(a, 3, f);
    return a;
}

PDFCSpace deviceSpace(PDFCSpace::Kind kind) {
    PDFCSpace s;
    s.setDeviceSpace(kind);
    return s;
}

} // namespace

TEST(SColorColorSpace, BuildsTheSeparationOfEachModel) {
    bindHost();
    TestDoc doc;
    struct Case {
        const char* name;
        std::vector<double> values;
        const char* alternate;
        std::vector<double> c0;
    };
    // c0 is the colour at zero tint, which is bare paper in each model: no ink in CMYK, but full
    // light in RGB and gray, hence the zeros in one row and the ones in the others.
    const Case cases[] = {
        {"Orange Spot", {0, 0.5, 1, 0}, "DeviceCMYK", {0, 0, 0, 0}},
        {"Screen Red", {1, 0.2, 0.1}, "DeviceRGB", {1, 1, 1}},
        {"Silver", {0.4}, "DeviceGray", {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The number of components picks the model: four for CMYK, three for RGB, one for gray.
        SColor ink(c.name, kColorNormal, static_cast<int>(c.values.size()), c.values.data(), -1);
        ASSERT_TRUE(ink.makeColorSpace(doc.cos()));
        CosObj arr = separationArray(ink);
        ASSERT_EQ(CosObjGetType(arr), CosArray);
        // As an indirect object the array can be referred to from several places in the document.
        EXPECT_TRUE(CosObjIsIndirect(arr));
        EXPECT_EQ(atomText(CosArrayGet(arr, 0)), "Separation");
        EXPECT_EQ(atomText(CosArrayGet(arr, 1)), c.name);
        EXPECT_EQ(atomText(CosArrayGet(arr, 2)), c.alternate);
        CosObj f = CosArrayGet(arr, 3);
        EXPECT_EQ(pdfGetInt(pdfDictGet(f, "FunctionType")), 2);
        expectNear(numbersOf(pdfDictGet(f, "C0")), c.c0, 1e-4);
        expectNear(numbersOf(pdfDictGet(f, "C1")), c.values, 1e-4);
        EXPECT_EQ(pdfGetInt(pdfDictGet(f, "N")), 1);
        // Range is optional for an exponential function, and none is written.
        EXPECT_EQ(CosObjGetType(pdfDictGet(f, "Range")), CosNull);
        EXPECT_EQ(ink.getColorSpace()->kind(), PDFCSpace::kSeparation);
        // The space is built outside a resource dictionary, so it has no resource name.
        EXPECT_EQ(ink.getColorSpace()->name(), ASAtomNull);
    }

    // The saved file holds the name with the host's escaping and passes qpdf.
    SColor orange("Orange Spot", kColorNormal, 4, cases[0].values.data(), -1);
    ASSERT_TRUE(orange.makeColorSpace(doc.cos()));
    // The space has to hang from the page's resources to be reachable in the saved file, where its
    // name can be searched for.
    CosObj resources = CosNewDict(doc.cos(), false, 1);
    CosObj spaces = CosNewDict(doc.cos(), false, 1);
    CosDictPutKeyString(spaces, "CS0", separationArray(orange));
    CosDictPutKeyString(resources, "ColorSpace", spaces);
    CosDictPutKeyString(doc.page(0), "Resources", resources);
    fptest::TempDir dir;
    doc.save(dir / "spot.pdf");
    // A space is not allowed as such in a PDF name and is written as # and its hex code, 20.
    EXPECT_NE(fptest::readFile(dir / "spot.pdf").find("/Orange#20Spot"), std::string::npos);
    // An empty string means that qpdf had nothing to report.
    EXPECT_EQ(qpdfCheck(dir / "spot.pdf"), "");
}

TEST(SColorColorSpace, LabInksAndTintTables) {
    bindHost();
    TestDoc doc;
    const double white[3] = {0.9505, 1.0, 1.089}, lab[3] = {50, 60, -40};
    const double range[4] = {-100, 100, -80, 80}, black[3] = {0, 0, 0};

    SColor linear("Lab Blue", white, lab, kColorNormal, -1, range, black);
    ASSERT_TRUE(linear.makeColorSpace(doc.cos()));
    CosObj arr = separationArray(linear);
    CosObj alt = CosArrayGet(arr, 2);
    ASSERT_EQ(CosObjGetType(alt), CosArray);
    EXPECT_EQ(atomText(CosArrayGet(alt, 0)), "Lab");
    CosObj dict = CosArrayGet(alt, 1);
    expectNear(numbersOf(pdfDictGet(dict, "WhitePoint")), {0.9505, 1, 1.089}, 1e-4);
    expectNear(numbersOf(pdfDictGet(dict, "Range")), {-100, 100, -80, 80}, 1e-4);
    // A black point of all zeros is the default in PDF, so the entry is left out.
    EXPECT_EQ(CosObjGetType(pdfDictGet(dict, "BlackPoint")), CosNull);
    CosObj f = CosArrayGet(arr, 3);
    EXPECT_EQ(pdfGetInt(pdfDictGet(f, "FunctionType")), 2);
    // Zero tint is Lab white, L = 100 with a and b at 0, and full tint is the ink's own Lab value.
    expectNear(numbersOf(pdfDictGet(f, "C0")), {100, 0, 0}, 1e-4);
    expectNear(numbersOf(pdfDictGet(f, "C1")), {50, 60, -40}, 1e-4);

    // A black point is written; different exponents give ten samples.
    const double someBlack[3] = {0.01, 0.01, 0.01};
    SColor curved("Lab Curve", white, lab, kColorNormal, -1, range, someBlack);
    // The first three numbers are the Lab value at zero tint, the last three the exponents of L, a
    // and b. An exponential function has a single N for all its outputs, so exponents 1, 2 and 2
    // cannot be written as one and the curve has to be sampled.
    curved.setLabCurve(100, 0, 0, 1, 2, 2);
    ASSERT_TRUE(curved.makeColorSpace(doc.cos()));
    arr = separationArray(curved);
    expectNear(numbersOf(pdfDictGet(CosArrayGet(CosArrayGet(arr, 2), 1), "BlackPoint")),
               {0.01, 0.01, 0.01}, 1e-4);
    // create() reads the function back from its Cos object. The unique_ptr owns it, and f0 is a
    // borrowed view that lasts until the next reset().
    std::unique_ptr<PDFFunc> sampled(PDFFunc::create(CosArrayGet(arr, 3)));
    auto* f0 = dynamic_cast<PDFFunc0*>(sampled.get());
    ASSERT_NE(f0, nullptr);
    ASSERT_EQ(f0->size().size(), 1u);
    EXPECT_EQ(f0->size()[0], 10);
    expectNear(f0->range(), {0, 100, -100, 100, -80, 80}, 1e-4);
    // Ten steps with three outputs each, stored step by step.
    ASSERT_EQ(f0->samples().size(), 30u);
    for (int i = 0; i < 10; ++i) {
        const double t = i / 9.0;
        // The curve of each channel, then scaled from its range to a byte and rounded. At i = 0,
        // Lab (100, 0, 0) gives 255, 128, 128. At i = 9, Lab (50, 60, -40) gives 128, 204, 64: for
        // a, (60 + 100) / 200 * 255 = 204.
        const double l = t * (50 - 100) + 100, a = t * t * 60, b = t * t * -40;
        EXPECT_EQ(f0->samples()[3 * i], static_cast<int>(l / 100 * 255 + 0.5)) << i;
        EXPECT_EQ(f0->samples()[3 * i + 1], static_cast<int>((a + 100) / 200 * 255 + 0.5)) << i;
        EXPECT_EQ(f0->samples()[3 * i + 2], static_cast<int>((b + 80) / 160 * 255 + 0.5)) << i;
    }

    // A three-step tint table becomes the sample table as it stands.
    const double cmyk[4] = {0.1, 0.9, 0.3, 0};
    SColor stepped("Steps", kColorNormal, 4, cmyk, -1);
    // One row of four CMYK bytes per step. The last row is the ink itself: 0.1, 0.9 and 0.3 of 255
    // round to 26, 230 and 77.
    const uint8_t table[12] = {0, 0, 0, 0, 10, 120, 40, 0, 26, 230, 77, 0};
    stepped.setTintTable(table, 3);
    ASSERT_TRUE(stepped.makeColorSpace(doc.cos()));
    // The reset destroys the earlier function, so f0 must be fetched again before it is used.
    sampled.reset(PDFFunc::create(CosArrayGet(separationArray(stepped), 3)));
    f0 = dynamic_cast<PDFFunc0*>(sampled.get());
    ASSERT_NE(f0, nullptr);
    EXPECT_EQ(f0->size()[0], 3);
    EXPECT_EQ(f0->samples(), std::vector<ASUns8>(table, table + 12));

    // No components, no name or a Lab range of no width: nothing is built.
    SColor empty;
    EXPECT_FALSE(empty.makeColorSpace(doc.cos()));
    SColor unnamed(nullptr, kColorNormal, 4, cmyk, -1);
    EXPECT_FALSE(unnamed.makeColorSpace(doc.cos()));
    // The a axis runs from 0 to 0. Scaling a sample to a byte divides by the width of the range,
    // so such an ink cannot be sampled.
    const double flat[4] = {0, 0, -80, 80};
    SColor noRange("Flat", white, lab, kColorNormal, -1, flat, black);
    // The unequal exponents send this ink down the sampled route, where the width of the range
    // matters.
    noRange.setLabCurve(100, 0, 0, 1, 2, 2);
    EXPECT_FALSE(noRange.makeColorSpace(doc.cos()));
    // After the failure the ink still has no colour space, not a half-built one.
    EXPECT_EQ(noRange.getColorSpace(), nullptr);
}

// A Separation's alternate may not be a DeviceN space: multi-channel inks and inks over a
// colorant table are painted through the CMYK their colorants mix to.
TEST(SColorColorSpace, MultiChannelInksPaintThroughTheirCMYK) {
    bindHost();
    TestDoc doc;
    // Declared ahead of the inks, so it is destroyed after them; the Duo ink is given a pointer to
    // it.
    SColTable colorants;
    const double gold[4] = {0, 0.3, 1, 0}, cyan[4] = {1, 0, 0, 0};
    colorants.add(std::make_unique<SColor>("Cyan", kColorNormal, 4, cyan, -1));
    colorants.add(std::make_unique<SColor>("Gold", kColorNormal, 4, gold, -1));
    // One amount per colorant of the table: a quarter of Cyan and all of Gold.
    const double values[2] = {0.25, 1};
    const double og[6] = {0, 0.2, 0, 0, 0.9, 0.1};
    const double five[5] = {0.1, 0.2, 0.3, 0.4, 0.5};
    std::vector<std::unique_ptr<SColor>> inks;
    inks.push_back(std::make_unique<SColor>("Hexa Orange", kColorNormal, 6, og, -1));
    inks.push_back(std::make_unique<SColor>("Duo", kColorNormal, values, &colorants, -1));
    inks.push_back(std::make_unique<SColor>("Odd", kColorNormal, 5, five, -1));
    for (auto& ink : inks) {
        SCOPED_TRACE(ink->getName());
        double cmyk[4];
        // getCMYK() returns false for the five-component ink and its result is not used; the
        // expected colour is then simply the first four of its values.
        if (!ink->getCMYK(cmyk)) // five plain components: the first four
            std::copy(five, five + 4, cmyk);
        ASSERT_TRUE(ink->makeColorSpace(doc.cos()));
        CosObj arr = separationArray(*ink);
        EXPECT_EQ(atomText(CosArrayGet(arr, 2)), "DeviceCMYK");
        CosObj f = CosArrayGet(arr, 3);
        expectNear(numbersOf(pdfDictGet(f, "C0")), {0, 0, 0, 0}, 1e-4);
        expectNear(numbersOf(pdfDictGet(f, "C1")), {cmyk[0], cmyk[1], cmyk[2], cmyk[3]}, 1e-3);
    }
    double duo[4];
    inks[1]->getCMYK(duo);
    // Cyan is 0.25 * 1. Magenta and yellow come from the full Gold, 0.3 and 1.
    EXPECT_NEAR(duo[0], 0.25, 0.01);
    EXPECT_NEAR(duo[1], 0.3, 0.01);
    EXPECT_NEAR(duo[2], 1, 0.01);

    // A tint table of such an ink is mixed step by step (its last step is the ink itself).
    const uint8_t table[4] = {0, 0, 255, 255};
    // Two steps with one byte per colorant, so this table has two columns and not four.
    inks[1]->setTintTable(table, 2);
    ASSERT_TRUE(inks[1]->makeColorSpace(doc.cos()));
    std::unique_ptr<PDFFunc> sampled(PDFFunc::create(CosArrayGet(separationArray(*inks[1]), 3)));
    auto* f0 = dynamic_cast<PDFFunc0*>(sampled.get());
    ASSERT_NE(f0, nullptr);
    // The last step is 64, 77, 255, 0, the ink's own mix: 0.25 * 255 rounds to 64 and 0.3 * 255 to
    // 77. The table's final 255 for Cyan would have given 255 in the first place.
    EXPECT_EQ(f0->samples(), (std::vector<ASUns8>{0, 0, 0, 0, 64, 77, 255, 0}));
}

TEST(SColorColorSpace, ReadsBackWhatItBuilt) {
    bindHost();
    TestDoc doc;
    struct Case {
        const char* name;
        std::vector<double> values;
    };
    const Case cases[] = {
        {"Process Look", {0.2, 0.4, 0.6, 0.1}},
        {"Web", {0.9, 0.3, 0.5}},
        {"Gray Ink", {0.35}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SColor ink(c.name, kColorNormal, static_cast<int>(c.values.size()), c.values.data(), -1);
        ASSERT_TRUE(ink.makeColorSpace(doc.cos()));
        // The components are read from the space, but type and density are not stored there and
        // come from the arguments. Both differ from the first ink's, so a value taken from the
        // wrong place would show.
        SColor back(c.name, kColorOpaque, *ink.getColorSpace(), 0.5);
        ASSERT_EQ(back.getComponentCount(), static_cast<int>(c.values.size()));
        for (size_t i = 0; i < c.values.size(); ++i)
            EXPECT_NEAR(back.getComponent(static_cast<int>(i)), c.values[i], 1e-3);
        EXPECT_EQ(back.getType(), kColorOpaque);
        EXPECT_EQ(back.getNeutralDensity(), 0.5);
        ASSERT_NE(back.getColorSpace(), nullptr);
        // The ink refers to the very array it was read from instead of building a new one.
        EXPECT_TRUE(CosObjEqual(back.getColorSpace()->object(), ink.getColorSpace()->object()));
    }

    const double white[3] = {0.9642, 1, 0.8249}, lab[3] = {62, -30, 45};
    const double range[4] = {-128, 127, -128, 127}, black[3] = {0, 0, 0};
    SColor green("Lab Green", white, lab, kColorNormal, -1, range, black);
    ASSERT_TRUE(green.makeColorSpace(doc.cos()));
    SColor back("Lab Green", kColorNormal, *green.getColorSpace(), -1);
    ASSERT_TRUE(back.IsLab());
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(back.getComponent(i), lab[i], 1e-3);
        EXPECT_NEAR(back.getLabValue()[i], lab[i], 1e-3);
        // Indexes 0 to 2 of the parameters are the white point. The checks after the loop read the
        // range's -128 at index 3, and 100 and 1 at indexes 10 and 13, for an ink on which
        // setLabCurve() was not called.
        EXPECT_NEAR(back.getLabParams()[i], white[i], 1e-4);
    }
    EXPECT_NEAR(back.getLabParams()[3], -128, 1e-4);
    EXPECT_EQ(back.getLabParams()[10], 100);
    EXPECT_EQ(back.getLabParams()[13], 1);

    // A DeviceN alternate keeps the CMYK of the space at full tint; a broken transform too.
    CosObj names = CosNewArray(doc.cos(), false, 2);
    CosArrayPut(names, 0, name(doc.cos(), "Cyan"));
    CosArrayPut(names, 1, name(doc.cos(), "Magenta"));
    PDFCSpace devN;
    const ASAtom two[2] = {ASAtomFromString("Cyan"), ASAtomFromString("Magenta")};
    // Each array is one process channel with an entry per colorant: c gives the cyan of Cyan and
    // of Magenta, m their magenta. Yellow and black are zero for both.
    const double c[2] = {1, 0}, m[2] = {0, 1}, zero[2] = {0, 0};
    devN.makeDeviceN(doc.cos(), ASAtomNull, 2, two, c, m, zero, zero);
    PDFCSpace overDevN;
    overDevN.read(ASAtomNull, spot(doc.cos(), "Violet", devN.object(), {0, 0}, {0.5, 1}));
    SColor violet("Violet", kColorNormal, overDevN, -1);
    // The alternate has two components, but the ink gets four. Full tint is {0.5, 1} of the two
    // colorants, so cyan is 0.5 and magenta 1.
    ASSERT_EQ(violet.getComponentCount(), 4);
    EXPECT_NEAR(violet.getComponent(0), 0.5, 0.01);
    EXPECT_NEAR(violet.getComponent(1), 1, 0.01);

    // C0 has three numbers and C1 two, so the function is invalid for DeviceRGB. The ink must
    // still come out with four components.
    CosObj broken = spot(doc.cos(), "Broken", name(doc.cos(), "DeviceRGB"), {1, 1, 1}, {0, 1});
    PDFCSpace brokenSpace;
    brokenSpace.read(ASAtomNull, broken);
    SColor fromBroken("Broken", kColorNormal, brokenSpace, -1);
    EXPECT_EQ(fromBroken.getComponentCount(), 4);
}

// Separations with a calculator tint transform (as Ghostscript writes a Separation made in
// PostScript) give the ink their alternate's own values at full tint, as an exponential one does:
// the process values, RGB, gray or Lab; a program that cannot run keeps the space's CMYK.
TEST(SColorColorSpace, CalculatorTintTransformsGiveTheAlternatesValues) {
    bindHost();
    TestDoc doc;
    CosDoc cos = doc.cos();
    CosObj labDict = dict(cos);
    pdfDictPut(labDict, "WhitePoint", numbers(cos, {0.9505, 1, 1.089}));
    pdfDictPut(labDict, "Range", numbers(cos, {-128, 127, -128, 127}));
    CosObj lab = CosNewArray(cos, false, 2);
    CosArrayPut(lab, 0, name(cos, "Lab"));
    CosArrayPut(lab, 1, labDict);
    struct Case {
        const char* what;
        CosObj alternate;
        // A calculator function must have a Range. It holds a pair of limits per output, so it
        // also says how many values the program has to leave on the stack.
        std::initializer_list<double> range;
        const char* program;
        std::vector<double> values; // the ink's components
        bool isLab;
    };
    // Tracing the Lab program at tint 1: dup and 50 mul leave 1 50, 100 exch sub turns the 50 into
    // 100 - 50 = 50, exch brings the tint back on top, dup 60 mul adds 60, and exch 20 mul ends
    // with 50 60 20. The gray one gives 1 - 0.6 = 0.4.
    const Case cases[] = {
        {"CMYK",
         name(cos, "DeviceCMYK"),
         {0, 1, 0, 1, 0, 1, 0, 1},
         "{dup 0 exch 0.8 mul exch 0.2 mul 0}",
         {1, 0.8, 0, 0},
         false},
        {"RGB",
         name(cos, "DeviceRGB"),
         {0, 1, 0, 1, 0, 1},
         "{1 exch sub dup 0.5 mul 1}",
         {0, 0, 1},
         false},
        {"gray", name(cos, "DeviceGray"), {0, 1}, "{0.6 mul 1 exch sub}", {0.4}, false},
        {"Lab",
         lab,
         {0, 100, -128, 127, -128, 127},
         "{dup 50 mul 100 exch sub exch dup 60 mul exch 20 mul}",
         {50, 60, 20},
         true},
        // Leaves two values where four are wanted: the CMYK of the space (black at half).
        {"broken",
         name(cos, "DeviceCMYK"),
         {0, 1, 0, 1, 0, 1, 0, 1},
         "{dup}",
         {0, 0, 0, 0.5},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CosObj attrs = dict(cos);
        pdfDictPut(attrs, "FunctionType", integer(cos, 4));
        pdfDictPut(attrs, "Domain", numbers(cos, {0, 1}));
        pdfDictPut(attrs, "Range", numbers(cos, c.range));
        CosObj array = CosNewArray(cos, false, 4);
        CosArrayPut(array, 0, name(cos, "Separation"));
        CosArrayPut(array, 1, name(cos, "Calc Spot"));
        CosArrayPut(array, 2, c.alternate);
        // The program text is the stream's data, and attrs becomes the stream's dictionary with
        // the function type, domain and range.
        CosArrayPut(array, 3, stream(cos, c.program, attrs));
        PDFCSpace space;
        space.read(ASAtomNull, array);
        SColor ink("Calc Spot", kColorNormal, space, -1);
        EXPECT_EQ(ink.IsLab(), c.isLab);
        // Fatal on purpose: the loop below asks for as many components as the row lists.
        ASSERT_EQ(ink.getComponentCount(), static_cast<int>(c.values.size()));
        for (size_t i = 0; i < c.values.size(); ++i)
            EXPECT_NEAR(ink.getComponent(static_cast<int>(i)), c.values[i], 1e-3) << i;
    }
}

TEST(SColorColorSpace, MatchValueFindsTints) {
    bindHost();
    TestDoc doc;
    PDFCSpace cmykSpace = deviceSpace(PDFCSpace::kDeviceCMYK);
    PDFCSpace rgbSpace = deviceSpace(PDFCSpace::kDeviceRGB);
    PDFCSpace graySpace = deviceSpace(PDFCSpace::kDeviceGray);
    PDFCSpace labSpace;
    labSpace.makeCIEBased(doc.cos(), PDFCSpace::kLab, nullptr, nullptr);
    const double white[3] = {0.9642, 1, 0.8249}, range[4] = {-128, 127, -128, 127};
    const double black[3] = {0, 0, 0};

    struct Case {
        const char* what;
        std::vector<double> ink; // 3 values with lab set: Lab
        bool lab;
        // Type 2 in the rows is the opaque kind, which matches at full strength but not as a tint.
        int type;
        // -1 means not set. A real density scales the tint found: half of an ink with density 0.6
        // is reported as 0.5 * 0.6 = 0.3.
        double density;
        PDFCSpace* space;
        std::vector<double> value;
        bool match;
        // Compared only when a match is expected; the 1 in the other rows is a filler.
        double tint;
    };
    // A match needs the same ratio in all channels: 0.1 / 0.2, 0.4 / 0.8 and 0.2 / 0.4 are all
    // 0.5. RGB and gray measure the distance from white, so green gives (1 - 0.6) / (1 - 0.2) =
    // 0.5. Gray 0.2 stands for black 0.8, which lets gray and black inks match across the two
    // spaces. In Lab, L gives (100 - 75) / (100 - 50) = 0.5, with a and b halved too. A value
    // stronger than the ink, such as 0.9 against 0.5, is no tint of it.
    const Case cases[] = {
        {"magenta half", {0, 1, 0, 0}, false, 0, -1, &cmykSpace, {0, 0.5, 0, 0}, true, 0.5},
        {"cyan in it", {0, 1, 0, 0}, false, 0, -1, &cmykSpace, {0.1, 0.5, 0, 0}, false, 1},
        {"mixed tint", {0.2, 0.8, 0.4, 0}, false, 0, -1, &cmykSpace, {0.1, 0.4, 0.2, 0}, true, 0.5},
        {"density", {0, 1, 0, 0}, false, 0, 0.6, &cmykSpace, {0, 0.5, 0, 0}, true, 0.3},
        {"stronger", {0, 0.5, 0, 0}, false, 0, -1, &cmykSpace, {0, 0.9, 0, 0}, false, 1},
        {"opaque exact", {0, 1, 0, 0}, false, 2, -1, &cmykSpace, {0, 1, 0, 0}, true, 1},
        {"opaque tint", {0, 1, 0, 0}, false, 2, -1, &cmykSpace, {0, 0.5, 0, 0}, false, 1},
        {"rgb lighter", {1, 0.2, 0.6}, false, 0, -1, &rgbSpace, {1, 0.6, 0.8}, true, 0.5},
        {"rgb hue", {1, 0.2, 0.6}, false, 0, -1, &rgbSpace, {0.6, 0.6, 0.8}, false, 1},
        {"rgb ink, cmyk space", {1, 0.2, 0.6}, false, 0, -1, &cmykSpace, {0, 0.5, 0, 0}, false, 1},
        {"gray", {0.2}, false, 0, -1, &graySpace, {0.6}, true, 0.5},
        {"black ink, gray", {0, 0, 0, 0.8}, false, 0, -1, &graySpace, {0.6}, true, 0.5},
        {"gray ink, black", {0.2}, false, 0, -1, &cmykSpace, {0, 0, 0, 0.4}, true, 0.5},
        {"gray ink, colour", {0.2}, false, 0, -1, &cmykSpace, {0.1, 0, 0, 0.4}, false, 1},
        {"lab tint", {50, 40, -20}, true, 0, -1, &labSpace, {75, 20, -10}, true, 0.5},
        {"lab other hue", {50, 40, -20}, true, 0, -1, &labSpace, {75, -20, -10}, false, 1},
        {"lab darker", {50, 40, -20}, true, 0, -1, &labSpace, {40, 40, -20}, false, 1},
        {"lab opaque", {50, 40, -20}, true, 2, -1, &labSpace, {50.5, 40, -20}, true, 1},
        {"lab ink, rgb space", {50, 40, -20}, true, 0, -1, &rgbSpace, {1, 1, 1}, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<SColor> ink;
        if (c.lab)
            ink = std::make_unique<SColor>("Ink", white, c.ink.data(), c.type, c.density, range,
                                           black);
        else
            ink = std::make_unique<SColor>("Ink", c.type, static_cast<int>(c.ink.size()),
                                           c.ink.data(), c.density);
        // No valid tint is negative, so a match that failed to write its result would be noticed.
        double tint = -5;
        EXPECT_EQ(ink->matchValue(*c.space, c.value.data(), &tint, 0.01), c.match);
        if (c.match) {
            EXPECT_NEAR(tint, c.tint, 1e-6);
        }
    }

    // A DeviceN ink matches its own colorants in order only.
    SColTable colorants;
    colorants.addUnique("Cyan", 0);
    colorants.addUnique("Gold", 0);
    const double values[2] = {0.2, 1};
    SColor duo("Duo", kColorNormal, values, &colorants, -1);
    const ASAtom order[2] = {ASAtomFromString("Cyan"), ASAtomFromString("Gold")};
    const ASAtom swapped[2] = {order[1], order[0]};
    const double z[2] = {0, 0}, one[2] = {1, 1};
    PDFCSpace same, other;
    same.makeDeviceN(doc.cos(), ASAtomNull, 2, order, one, z, z, z);
    other.makeDeviceN(doc.cos(), ASAtomNull, 2, swapped, one, z, z, z);
    // Both amounts are half of the ink's 0.2 and 1, so the tint is 0.5 when the colorants are in
    // the ink's order.
    const double half[2] = {0.1, 0.5};
    double tint = 0;
    EXPECT_TRUE(duo.matchValue(same, half, &tint, 0.01));
    EXPECT_NEAR(tint, 0.5, 1e-6);
    // The numbers are the same as before; the order of the colorant names alone rules out the
    // match.
    EXPECT_FALSE(duo.matchValue(other, half, &tint, 0.01));

    // A CMYK ink against the process DeviceN set.
    const ASAtom process[4] = {ASAtomFromString("Cyan"), ASAtomFromString("Magenta"),
                               ASAtomFromString("Yellow"), ASAtomFromString("Black")};
    // Each colorant contributes fully to its own channel and nothing to the others, so the set
    // behaves like plain CMYK.
    const double c1[4] = {1, 0, 0, 0}, m1[4] = {0, 1, 0, 0}, y1[4] = {0, 0, 1, 0},
                 k1[4] = {0, 0, 0, 1};
    PDFCSpace processSet;
    processSet.makeDeviceN(doc.cos(), ASAtomNull, 4, process, c1, m1, y1, k1);
    const double magenta[4] = {0, 1, 0, 0}, quarter[4] = {0, 0.25, 0, 0};
    SColor rubine("Rubine", kColorNormal, 4, magenta, -1);
    // 0.25 of Magenta against the ink's 1 is a quarter tint, although the space is a DeviceN and
    // the ink has plain CMYK components.
    EXPECT_TRUE(rubine.matchValue(processSet, quarter, &tint, 0.01));
    EXPECT_NEAR(tint, 0.25, 1e-6);
}

TEST(SColTableColorSpaces, OneInkPerColorant) {
    bindHost();
    TestDoc doc;
    CosDoc c = doc.cos();
    CosObj cmyk = name(c, "DeviceCMYK");
    PDFCSpaceSet set(8);
    auto addSpace = [&](const char* key, CosObj obj) {
        // Appended keeps each space as an entry of its own, in the order added; that order decides
        // the order of the inks found.
        set.add(ASAtomFromString(key), obj, PDFObjSet::Duplicates::Appended);
    };
    addSpace("CS0", spot(c, "PANTONE 185 C", cmyk, {0, 0, 0, 0}, {0, 0.9, 0.8, 0}));
    addSpace("CS1", spot(c, "Cyan", cmyk, {0, 0, 0, 0}, {1, 0, 0, 0}));
    // In PDF, All addresses every plate at once and is no colorant of its own, so it must not turn
    // up as an ink.
    addSpace("CS2", spot(c, "All", cmyk, {0, 0, 0, 0}, {1, 1, 1, 1}));
    addSpace("CS3", spot(c, "lack", cmyk, {0, 0, 0, 0}, {0.1, 0, 0, 0}));
    addSpace("CS4", spot(c, "CFF2 Cut", cmyk, {0, 0, 0, 0}, {0, 1, 0, 0}));
    // An Indexed space over a Separation, and the same colorant again.
    CosObj indexed = CosNewArray(c, false, 4);
    CosArrayPut(indexed, 0, name(c, "Indexed"));
    CosArrayPut(indexed, 1, spot(c, "Weiss", cmyk, {0, 0, 0, 0}, {0.05, 0, 0, 0}));
    CosArrayPut(indexed, 2, integer(c, 1));
    // The base has one component, so the palette is one byte per entry: tint 0 and tint 255. The
    // length is given because the first byte is a zero and would end a C string.
    CosArrayPut(indexed, 3, CosNewString(c, false, "\x00\xff", 2));
    addSpace("CS5", indexed);
    // The same name with other values. The first one found wins, which is why magenta is checked
    // against 0.9 and not 0.5.
    addSpace("CS6", spot(c, "PANTONE 185 C", cmyk, {0, 0, 0, 0}, {0, 0.5, 0.5, 0}));
    // A DeviceN of a new and a known colorant.
    PDFCSpace devN;
    // None marks a component that paints nothing and gives no ink. PANTONE 185 C is known from
    // CS0, so Gold is the one new ink here.
    const ASAtom names[3] = {ASAtomFromString("Gold"), ASAtomFromString("PANTONE 185 C"),
                             ASAtomFromString("None")};
    const double cc[3] = {0, 0, 0}, mm[3] = {0.3, 0.9, 0}, yy[3] = {1, 0.8, 0}, kk[3] = {0, 0, 0};
    devN.makeDeviceN(c, ASAtomNull, 3, names, cc, mm, yy, kk);
    addSpace("CS7", devN.object());

    // With process names excluded Cyan is missing from the result, which leaves five inks in the
    // order of their spaces.
    SColTable table(set, {.processOutput = false, .includeProcessNames = false});
    std::vector<std::string> got;
    for (int i = 0; i < table.getCount(); ++i)
        got.emplace_back(table.at(i)->getName());
    EXPECT_EQ(got,
              (std::vector<std::string>{"PANTONE 185 C", "lack", "CFF2 Cut", "Weiss", "Gold"}));
    EXPECT_NEAR(table.at(0)->getComponent(1), 0.9, 1e-3);
    EXPECT_EQ(table.at(0)->getType(), kColorNormal);
    // Type and purpose follow from the colorant's name, since the spaces themselves carry neither.
    // Inks 1 to 3 are recognised this way and ink 0 is a normal one.
    EXPECT_EQ(table.at(1)->getType(), kColorTransparent);
    EXPECT_EQ(table.at(1)->getPurpose(), 3);
    EXPECT_EQ(table.at(2)->getType(), kColorDieline);
    EXPECT_EQ(table.at(2)->getPurpose(), 5);
    EXPECT_EQ(table.at(3)->getType(), kColorOpaque);
    EXPECT_NEAR(table.at(3)->getComponent(0), 0.05, 1e-3);
    // Gold occurs in the DeviceN alone, so its colour comes from that space's entries for it:
    // magenta 0.3 and yellow 1.
    EXPECT_NEAR(table.at(4)->getComponent(1), 0.3, 0.01);
    EXPECT_NEAR(table.at(4)->getComponent(2), 1, 0.01);
    for (int i = 0; i < table.getCount(); ++i)
        EXPECT_NE(table.at(i)->getColorSpace(), nullptr);

    // Process output and process names; existing inks are skipped.
    SColTable process(set, {.processOutput = true, .includeProcessNames = true});
    // The five inks from before and Cyan, which takes second place because its space is second.
    EXPECT_EQ(process.getCount(), 6);
    EXPECT_STREQ(process.at(1)->getName(), "Cyan");
    EXPECT_EQ(process.at(0)->getOutput(), kOutputProcess);
    // Process output is asked for, yet this ink keeps separate output because its name put it in a
    // special class.
    EXPECT_EQ(process.at(2)->getOutput(), kOutputSeparate); // classified
    process.addColorSpaces(set, {.processOutput = true, .includeProcessNames = true});
    EXPECT_EQ(process.getCount(), 6);
}

// Ghostscript paints each built Separation at full and half tint through its alternate: the
// CMYK it renders is the ink's own (a multi-channel ink's mixed from its colorants).
TEST(SColorColorSpace, GhostscriptPaintsTheInksValues) {
    // Comes first so that nothing is built on a machine without Ghostscript.
    if (!fptest::haveProgram("gs"))
        GTEST_SKIP() << "needs gs";
    bindHost();
    struct Case {
        const char* name;
        std::vector<double> values;
    };
    const Case cases[] = {
        {"Spot A", {0.1, 0.6, 0.9, 0.05}},
        {"Spot B", {0, 0.2, 0, 0, 0.8, 0}},
    };
    fptest::TempDir dir;
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto pdf = dir / ("ink" + std::to_string(n) + ".pdf");
        // The increment comes after the number was used, so the two files of a case share it and
        // the next case gets new names.
        const auto raw = dir / ("ink" + std::to_string(n++) + ".cmyk");
        double full[4];
        {
            // The block closes the document before Ghostscript opens the saved file; full is
            // declared outside because the pixel check still needs it.
            TestDoc doc;
            SColor ink(c.name, kColorNormal, static_cast<int>(c.values.size()), c.values.data(),
                       -1);
            ASSERT_TRUE(ink.makeColorSpace(doc.cos()));
            ASSERT_TRUE(ink.getCMYK(full));
            CosObj page = doc.page(0);
            CosObj resources = CosNewDict(doc.cos(), false, 1);
            CosObj spaces = CosNewDict(doc.cos(), false, 1);
            CosDictPutKeyString(spaces, "CS0", separationArray(ink));
            CosDictPutKeyString(resources, "ColorSpace", spaces);
            CosDictPutKeyString(page, "Resources", resources);
            // Full tint fills the left half of the page, 306 of 612 points, and half tint the
            // right one.
            const std::string content =
                "/CS0 cs 1 scn 0 0 306 792 re f 0.5 scn 306 0 306 792 re f\n";
            CosDictPutKeyString(page, "Contents",
                                stream(doc.cos(), content, CosNewDict(doc.cos(), false, 1)));
            doc.save(pdf);
        }
        // Writes raw CMYK with one byte per channel and no header, so a pixel's place in the file
        // can be computed. At 4 dpi the page is 34 pixels wide and 44 high.
        const auto r = fptest::runProgram({"gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER",
                                           "-sDEVICE=bitcmyk", "-dGrayValues=256", "-r4",
                                           "-sOutputFile=" + raw.string(), pdf.string()});
        ASSERT_EQ(r.exitCode, 0) << r.out;
        const std::string px = fptest::readFile(raw);
        const int width = 34; // 612 points at 4 dpi
        // Guards the indexing below, which reads from row 5.
        ASSERT_GE(px.size(), static_cast<size_t>(4 * width * 10));
        // Row 5 starts at byte 5 * 4 * 34 = 680.
        const size_t row = 5 * 4 * width;
        for (int k = 0; k < 4; ++k) {
            // The halves meet at pixel 17, so columns 5 and 30 lie well inside the left and the
            // right one. The cast keeps bytes above 127 from turning negative.
            const double atFull = static_cast<unsigned char>(px[row + 4 * 5 + k]) / 255.0;
            const double atHalf = static_cast<unsigned char>(px[row + 4 * 30 + k]) / 255.0;
            // 0.02 is about five of the 255 levels, room for rounding in the tint function and in
            // the renderer. The tint function is linear, so half tint must give half of each
            // channel.
            EXPECT_NEAR(atFull, full[k], 0.02) << "channel " << k;
            EXPECT_NEAR(atHalf, full[k] / 2, 0.02) << "channel " << k;
        }
    }
}
