/*
 * Checks what happens to a shading's colours when it is converted, blanked, recoloured, reduced or
 * split by colorant. The tests build a shading object, wrap it with PDFShade::create, run one
 * operation and then evaluate colours or inspect the resulting dictionary. Some operations return
 * a new shading and others change the one they are called on, so the order of steps within a test
 * matters. Several results are wrapped a second time to show that the written object alone
 * describes them.
 */
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_copy.h"
#include "pdf/cos/pdf_shade.h"
#include "pdf/cos/pdf_shade_function.h"
#include "pdf/cos/pdf_shade_mesh.h"
#include "pdf/cos/support/cos_host.h"
#include "pdf/cos/support/shade_support.h"

using namespace costest;

namespace {

// Type 2 runs along x from 0 to 100; another type gets two circles around (50, 50) with radii 0
// and 40. The dictionary is indirect, which the test of copies for colorants depends on.
CosObj shading(CosDoc c, int type, CosObj space, CosObj fn) {
    CosObj s = CosNewDict(c, true, 6);
    CosDictPutKeyString(s, "ShadingType", integer(c, type));
    CosDictPutKeyString(s, "ColorSpace", space);
    CosDictPutKeyString(s, "Function", fn);
    CosDictPutKeyString(
        s, "Coords", type == 2 ? numbers(c, {0, 0, 100, 0}) : numbers(c, {50, 50, 0, 50, 50, 40}));
    return s;
}

// The tint function is the same whatever the ink is called, so tests that pass different names
// differ only in the colorant name.
CosObj separation(CosDoc c, const char* ink) {
    CosObj sep = CosNewArray(c, true, 4);
    CosArrayPut(sep, 0, name(c, "Separation"));
    CosArrayPut(sep, 1, name(c, ink));
    CosArrayPut(sep, 2, name(c, "DeviceCMYK"));
    CosArrayPut(sep, 3, expFunc(c, {0, 0, 0, 0}, {0, 0.2, 0.8, 0.1}));
    return sep;
}

// CMYK to gray as 1 - K (enough to see the callback applied).
void cmykToGray(const double* in, double* out, ASInt32) {
    out[0] = 1 - in[3];
}

using Shade = std::unique_ptr<PDFShade>;

} // namespace

TEST(PDFShadeColor, ConvertedCopiesHaveOneFunctionAndTheTargetSpace) {
    TestDoc d;
    CosDoc c = d.cos();
    // One function for each CMYK component. At t = 1 they give (0.5, 0.5, 0.5, 1), and cmykToGray
    // turns that into 1 - 1 = 0, the value expected below.
    CosObj three = CosNewArray(c, false, 4);
    for (int i = 0; i < 4; ++i)
        CosArrayPut(three, i, expFunc(c, {0}, {i == 3 ? 1.0 : 0.5}));
    Shade s(PDFShade::create(ASAtomNull, shading(c, 2, name(c, "DeviceCMYK"), three)));
    ASSERT_TRUE(s->isValid());
    PDFCSpace gray(ASAtomFromString("DeviceGray"), CosNewNull());
    Shade g(s->convert(&gray, cmykToGray, 0, PDFFunc::Mapping::Approximate));
    ASSERT_TRUE(g);
    EXPECT_EQ(g->functionCount(), 1);
    EXPECT_EQ(atomText(CosDictGetKeyString(g->object(), "ColorSpace")), "DeviceGray");
    double color[32];
    const double t = 1;
    g->evalColor(&t, color);
    EXPECT_NEAR(color[0], 0.0, 0.01);
    // Reading the result back shows that the dictionary holds the gray form too, not just the
    // object in memory.
    Shade back(PDFShade::create(ASAtomNull, g->object()));
    ASSERT_TRUE(back->isValid());
    EXPECT_EQ(back->components(), 1);

    // A blank copy in CMYK paints nothing; in gray it paints white.
    Shade blank(s->makeBlank(*s->colorSpace()));
    ASSERT_TRUE(blank);
    blank->getAverageColor(color);
    EXPECT_NEAR(color[3], 0.0, 0.01);
    Shade white(s->makeBlank(gray));
    white->getAverageColor(color);
    EXPECT_NEAR(color[0], 1.0, 0.01);
}

TEST(PDFShadeColor, GrayTintsAndColourSpaces) {
    TestDoc d;
    CosDoc c = d.cos();
    CosObj obj = shading(c, 2, name(c, "DeviceGray"), expFunc(c, {0.2}, {1}));
    CosDictPutKeyString(obj, "Background", numbers(c, {0.25}));
    Shade s(PDFShade::create(ASAtomNull, obj));
    PDFCSpace gold(ASAtomNull, separation(c, "Gold"));
    // Changes the shading and its dictionary in place. Gray counts light and a tint counts ink, so
    // values are complemented: the background 0.25 becomes 0.75 and the 0.2 at t = 0 becomes 0.8.
    ASSERT_TRUE(s->convertGrayTint(gold, PDFShade::GraySpaces::DeviceGrayOnly));
    EXPECT_EQ(s->colorSpace()->kind(), PDFCSpace::kSeparation);
    EXPECT_NEAR(pdfRealValue(CosArrayGet(CosDictGetKeyString(obj, "Background"), 0)), 0.75, 1e-4);
    double color[32];
    const double t0 = 0;
    s->evalColor(&t0, color);
    EXPECT_NEAR(color[0], 0.8, 0.01);

    // CalGray is left alone without the flag.
    CosObj cal = CosNewArray(c, false, 2);
    CosArrayPut(cal, 0, name(c, "CalGray"));
    CosObj wp = CosNewDict(c, false, 1);
    CosDictPutKeyString(wp, "WhitePoint", numbers(c, {0.9505, 1, 1.089}));
    CosArrayPut(cal, 1, wp);
    CosObj calObj = shading(c, 2, cal, expFunc(c, {0.2}, {1}));
    Shade cs(PDFShade::create(ASAtomNull, calObj));
    // Leaving the space alone still counts as success; only the unchanged kind shows that nothing
    // was converted.
    ASSERT_TRUE(cs->convertGrayTint(gold, PDFShade::GraySpaces::DeviceGrayOnly));
    EXPECT_EQ(cs->colorSpace()->kind(), PDFCSpace::kCalGray);

    // A space of another size is refused.
    Shade cmyk(PDFShade::create(
        ASAtomNull, shading(c, 2, name(c, "DeviceCMYK"), expFunc(c, {0, 0, 0, 0}, {1, 1, 1, 1}))));
    PDFCSpace rgb(ASAtomFromString("DeviceRGB"), CosNewNull());
    // Three components do not fit a function with four outputs. The refusal must also keep the old
    // space, because the extraction further down uses this same shading.
    EXPECT_FALSE(cmyk->setColorSpace(rgb));
    EXPECT_EQ(cmyk->colorSpace()->kind(), PDFCSpace::kDeviceCMYK);

    // Separation All maps onto every target colorant.
    Shade all(
        PDFShade::create(ASAtomNull, shading(c, 2, separation(c, "All"), expFunc(c, {0}, {1}))));
    PDFCSpace target(ASAtomFromString("DeviceCMYK"), CosNewNull());
    Shade mapped(all->mapColorants(target));
    ASSERT_TRUE(mapped);
    const double t1 = 1;
    mapped->evalColor(&t1, color);
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(color[i], 1.0, 0.01);

    // Extracting Magenta of a CMYK shading.
    const ASAtom magenta = ASAtomFromString("Magenta");
    PDFCSpace one(ASAtomNull, separation(c, "Magenta"));
    Shade m(cmyk->extractColorant(one));
    ASSERT_TRUE(m);
    EXPECT_EQ(m->components(), 1);
    EXPECT_TRUE(m->usesColorants(&magenta, 1, PDFCSpace::AllColorant::Ignored));
}

// One colorant taken from a shading whose function is a 16-bit table keeps the table's
// precision, also through a Decode wider than the Range (a byte would be off by up to 21/510).
TEST(PDFShadeColor, ExtractedColorantsOfDeepTablesKeepTheirPrecision) {
    TestDoc d;
    CosDoc c = d.cos();
    // CMYK over 65 points; Magenta a curve decoded through [-10 11] into [0 1].
    std::string data;
    for (int k = 0; k < 65; ++k) {
        const double magenta = 0.5 + 0.45 * std::sin(k * 0.3);
        // Magenta is stored through the inverse of its Decode: 0.5 becomes 10.5 / 21 of 65535,
        // rounded to 32768. Cyan ends at 64000 and black at 65535 - 57600 = 7935, so the samples
        // fit in 16 bits.
        const long v[4] = {k * 1000L, std::lround((magenta + 10) / 21 * 65535), 0,
                           65535 - k * 900L};
        for (long x : v) {
            // High byte first, as PDF reads 16-bit samples. Four samples at 65 points make 520
            // bytes.
            data.push_back(static_cast<char>(x >> 8));
            data.push_back(static_cast<char>(x & 0xff));
        }
    }
    CosObj fn = CosNewDict(c, false, 8);
    CosDictPutKeyString(fn, "FunctionType", integer(c, 0));
    CosDictPutKeyString(fn, "Domain", numbers(c, {0, 1}));
    CosDictPutKeyString(fn, "Range", numbers(c, {0, 1, 0, 1, 0, 1, 0, 1}));
    CosDictPutKeyString(fn, "Size", numbers(c, {65}));
    CosDictPutKeyString(fn, "BitsPerSample", integer(c, 16));
    CosDictPutKeyString(fn, "Decode", numbers(c, {0, 1, -10, 11, 0, 1, 0, 1}));
    Shade cmyk(
        PDFShade::create(ASAtomNull, shading(c, 2, name(c, "DeviceCMYK"), stream(c, data, fn))));
    ASSERT_TRUE(cmyk && cmyk->isValid());
    PDFCSpace one(ASAtomNull, separation(c, "Magenta"));
    Shade m(cmyk->extractColorant(one));
    ASSERT_TRUE(m);
    ASSERT_EQ(m->components(), 1);
    double worst = 0;
    // There are 64 table intervals and 500 steps of t, so most values fall between samples and
    // interpolation is compared as well.
    for (int k = 0; k <= 500; ++k) {
        const double t = k / 500.0;
        double all[32] = {}, own[32] = {};
        cmyk->evalColor(&t, all);
        m->evalColor(&t, own);
        // Magenta is component 1 of the source and the only component of the extracted shading.
        worst = std::max(worst, std::fabs(own[0] - all[1]));
    }
    // The limit is one step of a 16-bit sample over the range 0 to 1.
    EXPECT_LE(worst, 1.0 / 65535) << worst;
}

TEST(PDFShadeColor, RampsAndCopiesForColorants) {
    TestDoc d;
    CosDoc c = d.cos();
    CosObj obj = shading(c, 2, name(c, "DeviceGray"), expFunc(c, {0}, {1}));
    Shade s(PDFShade::create(ASAtomNull, obj));
    PDFColorStop table[32];
    EXPECT_EQ(s->getColorRamp(table), 2);
    // Three stops on one straight line reduce to two.
    PDFColorStop rows[3] = {};
    rows[0][0] = 0, rows[0][1] = 0;
    rows[1][0] = 0.5, rows[1][1] = 0.5;
    rows[2][0] = 1, rows[2][1] = 1;
    EXPECT_EQ(PDFShade::reduceRamp(3, rows), 2);
    rows[1][0] = 0.5, rows[1][1] = 0.9;
    PDFColorStop bent[3] = {};
    std::copy(&rows[0][0], &rows[0][0] + 33, &bent[0][0]);
    // The straight line from 0 to 1 passes through 0.5 here, so a middle stop at 0.9 has to
    // survive the reduction.
    bent[1][0] = 0.5, bent[1][1] = 0.9;
    bent[2][0] = 1, bent[2][1] = 1;
    EXPECT_EQ(PDFShade::reduceRamp(3, bent), 3);
    // Replaces the function of s itself, which is why evaluating s at 0.5 now gives 0.9.
    ASSERT_TRUE(s->setColorRamp(3, bent));
    EXPECT_EQ(s->functionCount(), 1);
    double color[32];
    const double half = 0.5;
    s->evalColor(&half, color);
    EXPECT_NEAR(color[0], 0.9, 0.01);

    // Copies for colorants: only indirect, listed shadings that use one of the colorants.
    const ASAtom black = ASAtomFromString("Black");
    // The list is keyed by object id, so only an indirect object can be entered in it.
    CosObj shared = CosNewDict(c, false, 1);
    CosDictPut(shared, pdfObjIdAtom(obj), obj);
    CosObj out;
    // DeviceGray counts as using Black, so this listed shading gets a copy of its own.
    s->copyForColorants(&out, &black, 1, shared);
    EXPECT_EQ(CosObjGetType(out), CosDict);
    EXPECT_FALSE(CosObjEqual(out, obj));
    // Same colour space and same list, but a direct dictionary: the result is null instead of a
    // copy.
    CosObj direct = CosNewDict(c, false, 4);
    CosDictPutKeyString(direct, "ShadingType", integer(c, 2));
    CosDictPutKeyString(direct, "ColorSpace", name(c, "DeviceGray"));
    Shade ds(PDFShade::create(ASAtomNull, direct));
    ds->copyForColorants(&out, &black, 1, shared);
    EXPECT_EQ(CosObjGetType(out), CosNull);
}

TEST(PDFShadeColor, MeshesConvertRecordByRecord) {
    TestDoc d;
    CosDoc c = d.cos();
    // Type 4, 8-bit flag and coordinates, RGB: two vertices.
    const std::string data("\x00\x10\x20\xff\x00\x00"
                           "\x00\x30\x40\x00\x00\xff",
                           12);
    CosObj a = CosNewDict(c, false, 8);
    CosDictPutKeyString(a, "ShadingType", integer(c, 4));
    CosDictPutKeyString(a, "ColorSpace", name(c, "DeviceRGB"));
    CosDictPutKeyString(a, "BitsPerFlag", integer(c, 8));
    CosDictPutKeyString(a, "BitsPerCoordinate", integer(c, 8));
    CosDictPutKeyString(a, "BitsPerComponent", integer(c, 8));
    CosDictPutKeyString(a, "Decode", numbers(c, {0, 255, 0, 255, 0, 1, 0, 1, 0, 1}));
    Shade s(PDFShade::create(ASAtomNull, stream(c, data, a)));
    ASSERT_TRUE(s->isValid());
    PDFCSpace cmyk(ASAtomFromString("DeviceCMYK"), CosNewNull());
    auto rgbToCmyk = [](const double* in, double* out, ASInt32) {
        // The inputs are read before an output is written, so the result holds even when both
        // pointers name one array.
        const double r = in[0], g = in[1], b = in[2];
        out[0] = 1 - r, out[1] = 1 - g, out[2] = 1 - b, out[3] = 0;
    };
    Shade conv(s->convert(&cmyk, rgbToCmyk, 0, PDFFunc::Mapping::Approximate));
    ASSERT_TRUE(conv);
    auto* m = dynamic_cast<PDFShade47*>(conv.get());
    ASSERT_TRUE(m);
    EXPECT_EQ(m->bitsPerComponent, 8);
    // RGB to CMYK adds one component, so Decode grows by one 0 to 1 pair.
    EXPECT_EQ(m->decode, (std::vector<double>{0, 255, 0, 255, 0, 1, 0, 1, 0, 1, 0, 1}));
    // Two records of one flag, two coordinates and now four colour bytes: 2 * 7 = 14. The first
    // colour byte is at index 3, and red has no cyan and full magenta.
    EXPECT_EQ(m->data.size(), 14u);
    EXPECT_EQ(m->data[3], 0);   // C of red
    EXPECT_EQ(m->data[4], 255); // M of red
    Shade reread(PDFShade::create(ASAtomNull, conv->object()));
    ASSERT_TRUE(reread->isValid());
    EXPECT_EQ(reread->components(), 4);
    EXPECT_EQ(CosObjGetType(conv->object()), CosStream);
}
