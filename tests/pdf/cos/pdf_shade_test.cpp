/*
 * Builds small shading dictionaries and mesh streams in a test document, turns them into objects
 * with PDFShade::create, and checks their validity, colours, extents and packed points. The
 * helpers write into the CosDoc of a TestDoc, which each test declares first, so that it outlives
 * the shadings made from it. A null result and an object whose isValid() is false are different
 * outcomes: null answers a ShadingType that is not an integer, while bad values elsewhere still
 * give an object. Function shadings take their colours from a function of one parameter, meshes
 * from the records in their stream, and the last test feeds random meshes through the same calls.
 */
#include "pdf/cos/pdf_shade.h"

#include <cstring>
#include <memory>
#include <random>

#include <gtest/gtest.h>

#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_shade_function.h"
#include "pdf/cos/pdf_shade_mesh.h"
#include "pdf/cos/pdf_shade_set.h"
#include "pdf/cos/support/cos_host.h"
#include "pdf/cos/support/shade_support.h"

using namespace costest;

namespace {

CosObj boolean(CosDoc c, bool v) {
    return CosNewBoolean(c, false, v);
}

// The array form of Function: one function per colour component, in the order of the components,
// so three functions with one output each serve DeviceRGB.
CosObj functions(CosDoc c, std::initializer_list<CosObj> each) {
    CosObj a = CosNewArray(c, false, static_cast<ASTArraySize>(each.size()));
    ASTArraySize i = 0;
    for (CosObj f : each)
        CosArrayPut(a, i++, f);
    return a;
}

// FunctionType 2 from c0 to c1.
CosObj axial(CosDoc c, const char* space, CosObj fn, std::initializer_list<double> coords) {
    // A ShadingType 2 dictionary with its four basic keys. Extend is left out, so nothing is
    // painted beyond either end of the axis, and Domain is left out, so the parameter runs from 0
    // to 1. Tests add or overwrite keys before they call create.
    CosObj s = CosNewDict(c, true, 6);
    CosDictPutKeyString(s, "ShadingType", integer(c, 2));
    CosDictPutKeyString(s, "ColorSpace", name(c, space));
    CosDictPutKeyString(s, "Function", fn);
    CosDictPutKeyString(s, "Coords", numbers(c, coords));
    return s;
}

// Arguments come as left, bottom, right, top, but the struct is filled as left, top, right,
// bottom, so b and t change places in the initialiser. Values become 16.16 fixed numbers, 100
// giving 6553600, and must stay below 32768 to fit.
ASFixedRect frect(double l, double b, double r, double t) {
    return ASFixedRect{static_cast<ASFixed>(l * 65536), static_cast<ASFixed>(t * 65536),
                       static_cast<ASFixed>(r * 65536), static_cast<ASFixed>(b * 65536)};
}

// A mesh stream whose attributes carry the packing: bpf, bpc and bpk are the bits of a flag, a
// coordinate and a colour component. Decode needs four numbers for x and y and two per component,
// so 6 for gray and 12 for CMYK. VerticesPerRow is not written here.
CosObj mesh(CosDoc c, int type, int bpf, int bpc, int bpk, const char* space,
            std::initializer_list<double> decode, const std::string& data) {
    CosObj a = CosNewDict(c, false, 8);
    CosDictPutKeyString(a, "ShadingType", integer(c, type));
    CosDictPutKeyString(a, "ColorSpace", name(c, space));
    // A negative bpf leaves the key out, as for type 5 meshes, whose vertices carry no flag.
    if (bpf >= 0)
        CosDictPutKeyString(a, "BitsPerFlag", integer(c, bpf));
    CosDictPutKeyString(a, "BitsPerCoordinate", integer(c, bpc));
    CosDictPutKeyString(a, "BitsPerComponent", integer(c, bpk));
    CosDictPutKeyString(a, "Decode", numbers(c, decode));
    return stream(c, data, a);
}

} // namespace

TEST(PDFShade, CreateReadsTheCommonKeys) {
    TestDoc d;
    CosDoc c = d.cos();
    CosObj s = axial(c, "DeviceGray", expFunc(c, {1}, {0}), {0, 0, 100, 0});
    // The value is a legal type number, but a real is refused where an integer is required, both
    // by create and by the set.
    CosDictPutKeyString(s, "ShadingType", real(c, 2.0));
    EXPECT_EQ(PDFShade::create(ASAtomNull, s), nullptr);
    PDFShadeSet set(20);
    EXPECT_EQ(set.newObject(ASAtomNull, s), nullptr);

    // An integer outside 1 to 7 still gives an object, which is invalid but can name its type.
    CosDictPutKeyString(s, "ShadingType", integer(c, 9));
    std::unique_ptr<PDFShade> bad(PDFShade::create(ASAtomNull, s));
    ASSERT_TRUE(bad);
    EXPECT_FALSE(bad->isValid());
    char text[64];
    bad->getTypeName(text, sizeof text);
    EXPECT_STREQ(text, "9 - Illegal Shading Type");

    CosDictPutKeyString(s, "ShadingType", integer(c, 2));
    // Three values for a space of one component, two of them above 1. All three are kept when
    // read: 2 is not cut to 1, and 40000, too large for 16.16, saturates at 0x7FFFFFFF.
    CosDictPutKeyString(s, "Background", numbers(c, {2, 0.5, 40000}));
    // Three numbers make no rectangle: the BBox counts as absent and the shading stays valid.
    CosDictPutKeyString(s, "BBox", numbers(c, {1, 2, 3}));
    CosDictPutKeyString(s, "AntiAlias", boolean(c, false));
    std::unique_ptr<PDFShade> sh(PDFShade::create(ASAtomNull, s));
    ASSERT_TRUE(sh);
    EXPECT_TRUE(sh->isValid());
    ASSERT_EQ(sh->background().size(), 3u);
    EXPECT_EQ(sh->background()[0], 2 * 65536);
    EXPECT_EQ(sh->background()[1], 32768);
    EXPECT_EQ(sh->background()[2], 0x7FFFFFFF);
    EXPECT_FALSE(sh->hasBBox());
    sh->getTypeName(text, sizeof text);
    EXPECT_STREQ(text, "2 - Axial");

    // Written into a new dictionary: no BBox, no AntiAlias, Background one value per component.
    CosObj out = CosNewDict(c, true, 8);
    // The qualified name calls the base class's setObject, which makes out the dictionary that the
    // following write fills.
    sh->PDFResObj::setObject(out);
    sh->write(c);
    EXPECT_FALSE(CosDictKnownKeyString(out, "BBox"));
    EXPECT_FALSE(CosDictKnownKeyString(out, "AntiAlias"));
    EXPECT_FALSE(CosDictKnownKeyString(out, "Domain"));
    // Of the three values read, one is written, since DeviceGray has one component.
    EXPECT_EQ(CosArrayLength(CosDictGetKeyString(out, "Background")), 1);
    EXPECT_EQ(CosIntegerValue(CosDictGetKeyString(out, "ShadingType")), 2);
    std::unique_ptr<PDFShade> again(PDFShade::create(ASAtomNull, out));
    // Background values count per component of the space.
    EXPECT_TRUE(again->isEqual(sh.get()));

    // BBox values compare exactly (the host keeps reals in single precision).
    CosDictPutKeyString(s, "BBox", numbers(c, {0, 0, 10, 10}));
    std::unique_ptr<PDFShade> a(PDFShade::create(ASAtomNull, s));
    CosObj s2 = axial(c, "DeviceGray", expFunc(c, {1}, {0}), {0, 0, 100, 0});
    CosDictPutKeyString(s2, "Background", numbers(c, {2, 0.5, 40000}));
    CosDictPutKeyString(s2, "BBox", numbers(c, {0, 0, 10, 10}));
    std::unique_ptr<PDFShade> b(PDFShade::create(ASAtomNull, s2));
    // The two dictionaries differ in AntiAlias, false in one and absent in the other, and hold
    // separate function objects, yet the shadings are equal.
    EXPECT_TRUE(a->isEqual(b.get()));
    // Replaces the right edge, 10, in place. The difference of 0.001 survives single precision,
    // and b is created again to read it.
    CosArrayPut(CosDictGetKeyString(s2, "BBox"), 2, CosNewDouble(c, false, 10.001));
    b.reset(PDFShade::create(ASAtomNull, s2));
    EXPECT_FALSE(a->isEqual(b.get()));
}

// An axial shading is valid when Coords has four numbers, each function takes one input, and the
// outputs match the components of the space: one function giving them all, or an array of
// functions giving one each. In the mixed array the misfit stands last, so checking the first
// function alone would not find it.
TEST(PDFShade, ValidityOfTheFunctionShadings) {
    TestDoc d;
    CosDoc c = d.cos();
    struct Case {
        const char* what;
        CosObj shading;
        bool valid;
    } cases[] = {
        {"gray axial", axial(c, "DeviceGray", expFunc(c, {1}, {0}), {0, 0, 1, 0}), true},
        {"2-input function", axial(c, "DeviceGray", expFunc(c, {1}, {0}, 2), {0, 0, 1, 0}), false},
        {"3 outputs for CMYK",
         axial(c, "DeviceCMYK", expFunc(c, {1, 0, 0}, {0, 0, 0}), {0, 0, 1, 0}), false},
        {"coords of 3", axial(c, "DeviceGray", expFunc(c, {1}, {0}), {0, 0, 1}), false},
        {"a 2-input function after 1-input ones",
         axial(c, "DeviceRGB",
               functions(c, {expFunc(c, {1}, {0}), expFunc(c, {1}, {0}), expFunc(c, {1}, {0}, 2)}),
               {0, 0, 1, 0}),
         false},
        {"three 1-input functions",
         axial(c, "DeviceRGB",
               functions(c, {expFunc(c, {1}, {0}), expFunc(c, {1}, {0}), expFunc(c, {1}, {0})}),
               {0, 0, 1, 0}),
         true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        std::unique_ptr<PDFShade> s(PDFShade::create(ASAtomNull, k.shading));
        ASSERT_TRUE(s);
        EXPECT_EQ(s->isValid(), k.valid);
    }
}

// An axial shading gives its function one parameter: a function that asks for two (the file
// says so) is never evaluated, and so never reads a second value past the one it was given.
TEST(PDFShade, AFunctionOfOtherInputsThanTheShadingGivesIsNotEvaluated) {
    TestDoc d;
    CosDoc c = d.cos();
    CosObj attrs = dict(c);
    CosDictPutKeyString(attrs, "FunctionType", integer(c, 4));
    // Two pairs in Domain make this a function of two inputs; attrs1 below has one pair and so one
    // input.
    CosDictPutKeyString(attrs, "Domain", numbers(c, {0, 1, 0, 1}));
    CosDictPutKeyString(attrs, "Range", numbers(c, {0, 1}));
    // The second input's value.
    CosObj second = stream(c, "{ exch pop }", attrs);
    CosObj attrs1 = dict(c);
    CosDictPutKeyString(attrs1, "FunctionType", integer(c, 4));
    CosDictPutKeyString(attrs1, "Domain", numbers(c, {0, 1}));
    CosDictPutKeyString(attrs1, "Range", numbers(c, {0, 1}));
    CosObj first = stream(c, "{ }", attrs1);
    struct Case {
        const char* what;
        CosObj fn;
        double expected;
    } cases[] = {{"two inputs asked", second, 0.0}, {"one input asked", first, 0.25}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        std::unique_ptr<PDFShade> s(
            PDFShade::create(ASAtomNull, axial(c, "DeviceGray", k.fn, {0, 0, 1, 0})));
        ASSERT_TRUE(s);
        // What lies past the parameter, as a caller's stack would hold it.
        const double in[2] = {0.25, 0.75};
        // Starts at 1, so the expected 0 must have been written by evalColor. If the two-input
        // function did run, it would return its second operand, 0.75.
        double out[PDFShade::kMaxComponents] = {1};
        s->evalColor(in, out);
        EXPECT_DOUBLE_EQ(out[0], k.expected);
    }
}

TEST(PDFShade, ColourQuestions) {
    TestDoc d;
    CosDoc c = d.cos();
    std::unique_ptr<PDFShade> gray(
        PDFShade::create(ASAtomNull, axial(c, "DeviceGray", expFunc(c, {1}, {0}), {0, 0, 100, 0})));
    double color[32];
    gray->getAverageColor(color);
    // The function falls evenly from 1 to 0, so its mean is 0.5.
    EXPECT_NEAR(color[0], 0.5, 1e-9);
    // Coverage counts ink, so gray 0, at the far end, is 1.
    EXPECT_NEAR(gray->getMaxCoverage(), 1.0, 1e-9);
    EXPECT_FALSE(gray->isWhite());
    // A rectangle wholly before the axis start gives the colour at t0.
    double x0 = -50, y0 = -10, x1 = -20, y1 = 10;
    EXPECT_TRUE(gray->getAreaColor(color, x0, y0, x1, y1));
    EXPECT_NEAR(color[0], 1.0, 1e-9);
    x0 = 0, x1 = 50;
    EXPECT_TRUE(gray->getAreaColor(color, x0, y0, x1, y1));
    // From x = 0 to 50 the parameter runs from 0 to 0.5 and the gray from 1 to 0.5, with a mean of
    // 0.75.
    EXPECT_NEAR(color[0], 0.75, 1e-9);

    std::unique_ptr<PDFShade> rgb(PDFShade::create(
        ASAtomNull,
        axial(c, "DeviceRGB", expFunc(c, {0.998, 1, 0.9975}, {0.998, 1, 0.9975}), {0, 0, 1, 0})));
    // White has a small tolerance: 0.9975 still passes for 1.
    EXPECT_TRUE(rgb->isWhite());
    std::unique_ptr<PDFShade> black(PDFShade::create(
        ASAtomNull, axial(c, "DeviceRGB", expFunc(c, {1, 1, 1}, {0, 0, 0}), {0, 0, 1, 0})));
    // Each RGB component at 0 counts as 1, which makes 3 for black.
    EXPECT_NEAR(black->getMaxCoverage(), 3.0, 1e-9);
    std::unique_ptr<PDFShade> cmyk(PDFShade::create(
        ASAtomNull, axial(c, "DeviceCMYK", expFunc(c, {0.002, 0, 0, 0.0029}, {0.002, 0, 0, 0.0029}),
                          {0, 0, 1, 0})));
    // The tolerance holds for inks too: 0.002 cyan and 0.0029 black count as none, so the shading
    // is white and also black only.
    EXPECT_TRUE(cmyk->isWhite());
    EXPECT_TRUE(cmyk->isBlackOnly(false));
    EXPECT_EQ(cmyk->getRampSize(), 2);
    EXPECT_TRUE(cmyk->hasSingleValidFunction());
    const ASAtom cyan = ASAtomFromString("Cyan");
    // Cyan counts as used although its 0.002 is within the tolerance that makes the shading white.
    EXPECT_TRUE(cmyk->usesColorants(&cyan, 1, PDFCSpace::AllColorant::Ignored));
}

TEST(PDFShade, DeviceBoxesAndCoverage) {
    TestDoc d;
    CosDoc c = d.cos();
    const ASFixedRect clip = frect(0, 0, 500, 500);
    // Vertical axis without Extend: the box runs from the lower to the upper end.
    std::unique_ptr<PDFShade> v(PDFShade::create(
        ASAtomNull, axial(c, "DeviceGray", expFunc(c, {1}, {0}), {10, 300, 10, 100})));
    ASFixedRect box;
    // With a null matrix the coordinates come through unchanged, so 100 in Coords is 100 in the
    // box.
    ASSERT_TRUE(v->getDeviceBBox(&box, clip, nullptr));
    // The axis starts at y = 300 and ends at 100, so the ends must be sorted to give bottom and
    // top.
    EXPECT_EQ(box.bottom, 100 * 65536);
    EXPECT_EQ(box.top, 300 * 65536);
    // Across its axis the shading has no limit, so the box takes its left edge from the clip and
    // not from x = 10.
    EXPECT_EQ(box.left, 0);
    EXPECT_TRUE(v->hasExactExtent(clip, nullptr));
    EXPECT_TRUE(v->coversRect(frect(10, 150, 20, 200), clip, nullptr));
    // The rectangle begins at y = 50, below the lower end at 100, so its lower part is not
    // painted.
    EXPECT_FALSE(v->coversRect(frect(10, 50, 20, 200), clip, nullptr));
    // A clip that the shading does not reach: nothing is painted, nothing is covered.
    EXPECT_FALSE(v->coversRect(frect(10, 410, 20, 420), frect(0, 400, 500, 500), nullptr));

    // Radial, Extend [false true] with r1 > r0: exact extent, box = clip.
    CosObj r = CosNewDict(c, true, 6);
    CosDictPutKeyString(r, "ShadingType", integer(c, 3));
    CosDictPutKeyString(r, "ColorSpace", name(c, "DeviceGray"));
    CosDictPutKeyString(r, "Function", expFunc(c, {1}, {0}));
    // Two circles around (100, 100), with radii 10 and 50. Extending the end circle, the larger
    // one, spreads the paint outwards without limit.
    CosDictPutKeyString(r, "Coords", numbers(c, {100, 100, 10, 100, 100, 50}));
    CosObj ext = CosNewArray(c, false, 2);
    CosArrayPut(ext, 0, boolean(c, false));
    CosArrayPut(ext, 1, boolean(c, true));
    CosDictPutKeyString(r, "Extend", ext);
    std::unique_ptr<PDFShade> radial(PDFShade::create(ASAtomNull, r));
    ASSERT_TRUE(radial->isValid());
    EXPECT_TRUE(radial->hasExactExtent(clip, nullptr));
    ASSERT_TRUE(radial->getDeviceBBox(&box, clip, nullptr));
    EXPECT_EQ(box.right, clip.right);
    // The dictionary holds this same array, so the change reaches r, and the shading created next
    // no longer extends.
    CosArrayPut(ext, 1, boolean(c, false));
    std::unique_ptr<PDFShade> closed(PDFShade::create(ASAtomNull, r));
    // The outline is now a circle, so the box from 50 to 150 has corners that are not painted.
    EXPECT_FALSE(closed->hasExactExtent(clip, nullptr));
    ASSERT_TRUE(closed->getDeviceBBox(&box, clip, nullptr));
    EXPECT_EQ(box.left, 50 * 65536);
    EXPECT_EQ(box.top, 150 * 65536);
    // A corner exactly on the circle counts as inside.
    EXPECT_TRUE(closed->coversRect(frect(100, 100, 130, 140), clip, nullptr));
    // Measured from the centre, the corner before this one gives 30² + 40² = 2500 = 50², just on
    // the circle; this one gives 31² + 41² = 2642, outside it.
    EXPECT_FALSE(closed->coversRect(frect(100, 100, 131, 141), clip, nullptr));
    // A quarter turn swaps the axes but keeps rectangles upright; the next matrix turns by 45
    // degrees and does not.
    EXPECT_TRUE(isMatrixAxisParallel(std::array<double, 6>{0, 1, -1, 0, 0, 0}.data()));
    EXPECT_FALSE(isMatrixAxisParallel(std::array<double, 6>{1, 1, -1, 1, 0, 0}.data()));
}

TEST(PDFShade47, ReadsRecordsAsTheStandardPacksThem) {
    TestDoc d;
    CosDoc c = d.cos();
    // Type 4, BitsPerFlag 2, 12-bit coordinates, CMYK 8-bit colours: 2 + 24 + 32 = 58 bits per
    // vertex, padded to 8 bytes.
    BitWriter w;
    const uint32_t pts[3][2] = {{0, 0}, {4095, 0}, {2048, 4095}};
    const uint32_t cols[3][4] = {{255, 255, 0, 255}, {0, 0, 0, 0}, {0, 0, 0, 0}};
    for (int i = 0; i < 3; ++i) {
        // Flag 0 starts a new triangle, and the two vertices that follow complete it.
        w.put(0, 2);
        w.put(pts[i][0], 12);
        w.put(pts[i][1], 12);
        for (uint32_t v : cols[i])
            w.put(v, 8);
        // Each vertex record starts on a byte boundary, so 6 bits of padding follow the 58.
        w.align();
    }
    ASSERT_EQ(w.bytes.size(), 24u);
    std::unique_ptr<PDFShade> s(
        PDFShade::create(ASAtomNull, mesh(c, 4, 2, 12, 8, "DeviceCMYK",
                                          {0, 100, 0, 100, 0, 1, 0, 1, 0, 1, 0, 1}, w.bytes)));
    ASSERT_TRUE(s->isValid());
    EXPECT_FALSE(s->isFunctionShading());
    auto* m = dynamic_cast<PDFShade47*>(s.get());
    ASSERT_TRUE(m);
    std::vector<int32_t> xs, ys;
    ASSERT_EQ(m->getPoints(xs, ys), 3);
    // The points are the raw packed integers: 4095 is the largest 12-bit value and is not mapped
    // to the 100 of Decode.
    EXPECT_EQ(xs, (std::vector<int32_t>{0, 4095, 2048}));
    EXPECT_EQ(ys, (std::vector<int32_t>{0, 0, 4095}));
    // The first vertex has full cyan, magenta and black, 1 + 1 + 0 + 1 = 3; the others have no
    // ink.
    EXPECT_NEAR(s->getMaxCoverage(), 3.0, 1e-9);
    double color[32];
    s->getAverageColor(color);
    // Cyan is 1 at one vertex and 0 at two, so the mean over the vertices is 1/3.
    EXPECT_NEAR(color[0], 1.0 / 3, 1e-9);
    EXPECT_NEAR(color[2], 0.0, 1e-9);

    // Cut mid-record: the last vertex is no record.
    std::unique_ptr<PDFShade> cut(PDFShade::create(
        ASAtomNull, mesh(c, 4, 2, 12, 8, "DeviceCMYK", {0, 100, 0, 100, 0, 1, 0, 1, 0, 1, 0, 1},
                         w.bytes.substr(0, 20))));
    // 20 bytes hold two records of 8 and half of a third. The short data do not make the shading
    // invalid; the walk just ends after two points.
    ASSERT_TRUE(cut->isValid());
    EXPECT_EQ(dynamic_cast<PDFShade47*>(cut.get())->getPoints(xs, ys), 2);

    struct Case {
        const char* what;
        int type, bpf, bpk;
        std::initializer_list<double> decode;
        bool valid;
    } cases[] = {
        {"type 6 BitsPerFlag 2", 6, 2, 8, {0, 1, 0, 1, 0, 1}, false},
        {"BitsPerComponent 4", 4, 8, 4, {0, 1, 0, 1, 0, 1}, false},
        {"type 4 gray", 4, 8, 8, {0, 1, 0, 1, 0, 1}, true},
        {"Decode one short", 4, 8, 8, {0, 1, 0, 1, 0}, false},
        {"type 5 without VerticesPerRow", 5, -1, 8, {0, 1, 0, 1, 0, 1}, false},
    };
    // The stream is empty in these cases, so the verdict rests on the attributes alone, and a mesh
    // without vertices can be valid.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        std::unique_ptr<PDFShade> x(PDFShade::create(
            ASAtomNull, mesh(c, k.type, k.bpf, 8, k.bpk, "DeviceGray", k.decode, "")));
        ASSERT_TRUE(x);
        EXPECT_EQ(x->isValid(), k.valid);
    }
}

TEST(PDFShade47, PatchWalkStopsAtAPatchCutShort) {
    TestDoc d;
    CosDoc c = d.cos();
    // Type 6, 8-bit flag, 16-bit coordinates, gray: a full patch (12 points, 4 colours) then a
    // flag-0 patch cut after its flag.
    BitWriter w;
    w.put(0, 8);
    for (int p = 0; p < 12; ++p) {
        w.put(p * 100, 16);
        w.put(p * 50, 16);
    }
    // The four corner colours are 0, 1, 1 and 0, which gives the average of 0.5 below.
    for (uint32_t v : {0u, 255u, 255u, 0u})
        w.put(v, 8);
    // The fields written so far are whole bytes, so no align is needed before this second flag. No
    // points follow it, and the cut patch must add nothing to the points or to the average.
    w.put(0, 8);
    std::unique_ptr<PDFShade> s(PDFShade::create(
        ASAtomNull, mesh(c, 6, 8, 16, 8, "DeviceGray", {0, 1, 0, 1, 0, 1}, w.bytes)));
    ASSERT_TRUE(s->isValid());
    std::vector<int32_t> xs, ys;
    EXPECT_EQ(dynamic_cast<PDFShade47*>(s.get())->getPoints(xs, ys), 12);
    EXPECT_EQ(xs[11], 1100);
    double color[32];
    s->getAverageColor(color);
    EXPECT_NEAR(color[0], 0.5, 1e-9);
}

TEST(PDFShade47, SeededMutationsOfMeshesEndCleanly) {
    TestDoc d;
    CosDoc c = d.cos();
    // The fixed seed repeats the same rounds from run to run, so the round number in the trace is
    // enough to find a failing mesh again.
    std::mt19937 rng(18);
    // 0, 33 and -8 are no legal width for a flag or a coordinate, so some rounds must be rejected.
    const int bitsChoices[] = {0, 1, 2, 4, 8, 12, 16, 24, 32, 33, -8};
    const char* spaces[] = {"DeviceGray", "DeviceRGB", "DeviceCMYK"};
    PDFCSpace gray(ASAtomFromString("DeviceGray"), CosNewNull());
    // Reads the first component only, so it works for each of the three spaces above.
    auto toGray = [](const double* in, double* out, ASInt32) { out[0] = in[0]; };
    for (int round = 0; round < 400; ++round) {
        SCOPED_TRACE(round);
        const int type = 4 + static_cast<int>(rng() % 4);
        const int n = 1 + static_cast<int>(rng() % 3) * (rng() % 2 ? 1 : 2);
        const char* space = spaces[rng() % 3];
        // One round in three gets 0 to 13 numbers; the others get 6, 10 or 14, the right count for
        // 1, 3 or 5 components. The space is drawn separately, so fits and misfits both occur, and
        // as the values run from -20 to 279 a minimum may exceed its maximum.
        std::vector<double> decode(rng() % 3 == 0 ? rng() % 14 : 4 + 2 * (n == 2 ? 3 : n));
        for (double& v : decode)
            v = static_cast<double>(rng() % 300) - 20;
        std::string data(rng() % 400, '\0');
        for (char& ch : data)
            ch = static_cast<char>(rng());
        CosObj a = CosNewDict(c, false, 8);
        CosDictPutKeyString(a, "ShadingType", integer(c, type));
        CosDictPutKeyString(a, "ColorSpace", name(c, space));
        CosDictPutKeyString(a, "BitsPerFlag", integer(c, bitsChoices[rng() % 11]));
        CosDictPutKeyString(a, "BitsPerCoordinate", integer(c, bitsChoices[rng() % 11]));
        CosDictPutKeyString(a, "BitsPerComponent",
                            integer(c, rng() % 4 ? (rng() % 2 ? 8 : 16) : 4));
        CosDictPutKeyString(a, "VerticesPerRow", integer(c, static_cast<int>(rng() % 5) - 1));
        CosObj dec = CosNewArray(c, false, static_cast<ASTArraySize>(decode.size()));
        for (size_t i = 0; i < decode.size(); ++i)
            CosArrayPut(dec, static_cast<ASTArraySize>(i), real(c, decode[i]));
        CosDictPutKeyString(a, "Decode", dec);
        std::unique_ptr<PDFShade> s(PDFShade::create(ASAtomNull, stream(c, data, a)));
        // ShadingType is an integer from 4 to 7 in each round, so an object must come back however
        // bad the other keys are.
        ASSERT_TRUE(s);
        auto* m = dynamic_cast<PDFShade47*>(s.get());
        ASSERT_TRUE(m);
        double color[32];
        // Called before validity is looked at, because invalid meshes must get through these calls
        // too.
        s->getAverageColor(color);
        s->getMaxCoverage();
        std::vector<int32_t> xs, ys;
        const int points = m->getPoints(xs, ys);
        // Each point takes two coordinates from the stream, which bounds their number: 100 bytes
        // with 16-bit coordinates hold at most 800 / 32 = 25 points. More would mean reading past
        // the data.
        if (m->isValid())
            EXPECT_LE(static_cast<size_t>(points) * 2 * m->bitsPerCoordinate, data.size() * 8);
        else
            EXPECT_EQ(points, 0);
        std::unique_ptr<PDFShade> conv(s->convert(&gray, toGray, 0, PDFFunc::Mapping::Approximate));
        // A null conversion is accepted, but a shading that is returned must have written an
        // object that create reads back as valid.
        if (conv) {
            std::unique_ptr<PDFShade> back(PDFShade::create(ASAtomNull, conv->object()));
            ASSERT_TRUE(back);
            EXPECT_TRUE(back->isValid());
        }
    }
}
