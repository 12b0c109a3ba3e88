/*
 * Checks colour differences, conversions between Lab, XYZ, RGB, CMYK and gray, blend modes,
 * overprinting and colorant lookups. Expected values come from a table of published pairs, from
 * Little CMS run on the same input, or from arithmetic written out beside the case. XYZ is scaled
 * here so that white has Y = 100 while Little CMS uses 1, so the comparisons multiply or divide by
 * 100. The blend functions take ink amounts, whereas the blend formulas are stated for additive
 * light, hence the many 1 - x terms.
 */
#include "pdf/cos/color_math.h"

#include <cmath>
#include <lcms2.h>

#include <gtest/gtest.h>

namespace {

// The published CIEDE2000 test pairs (Sharma, Wu and Dalal, 2005).
struct De2000Case {
    double lab1[3];
    double lab2[3];
    double expected;
};
// Several rows differ in the fourth decimal alone. They sit where the hue difference passes 180
// degrees and the mean hue flips to the other side: moving b of the second colour from 0.0010 to
// 0.0011 lifts the result from 7.1792 to 7.2195. Rounding these inputs would lose that check.
const De2000Case kSharmaPairs[] = {
    {{50.0000, 2.6772, -79.7751}, {50.0000, 0.0000, -82.7485}, 2.0425},
    {{50.0000, 3.1571, -77.2803}, {50.0000, 0.0000, -82.7485}, 2.8615},
    {{50.0000, 2.8361, -74.0200}, {50.0000, 0.0000, -82.7485}, 3.4412},
    {{50.0000, -1.3802, -84.2814}, {50.0000, 0.0000, -82.7485}, 1.0000},
    {{50.0000, -1.1848, -84.8006}, {50.0000, 0.0000, -82.7485}, 1.0000},
    {{50.0000, -0.9009, -85.5211}, {50.0000, 0.0000, -82.7485}, 1.0000},
    {{50.0000, 0.0000, 0.0000}, {50.0000, -1.0000, 2.0000}, 2.3669},
    {{50.0000, -1.0000, 2.0000}, {50.0000, 0.0000, 0.0000}, 2.3669},
    {{50.0000, 2.4900, -0.0010}, {50.0000, -2.4900, 0.0009}, 7.1792},
    {{50.0000, 2.4900, -0.0010}, {50.0000, -2.4900, 0.0010}, 7.1792},
    {{50.0000, 2.4900, -0.0010}, {50.0000, -2.4900, 0.0011}, 7.2195},
    {{50.0000, 2.4900, -0.0010}, {50.0000, -2.4900, 0.0012}, 7.2195},
    {{50.0000, -0.0010, 2.4900}, {50.0000, 0.0009, -2.4900}, 4.8045},
    {{50.0000, -0.0010, 2.4900}, {50.0000, 0.0010, -2.4900}, 4.8045},
    {{50.0000, -0.0010, 2.4900}, {50.0000, 0.0011, -2.4900}, 4.7461},
    {{50.0000, 2.5000, 0.0000}, {50.0000, 0.0000, -2.5000}, 4.3065},
    {{50.0000, 2.5000, 0.0000}, {73.0000, 25.0000, -18.0000}, 27.1492},
    {{50.0000, 2.5000, 0.0000}, {61.0000, -5.0000, 29.0000}, 22.8977},
    {{50.0000, 2.5000, 0.0000}, {56.0000, -27.0000, -3.0000}, 31.9030},
    {{50.0000, 2.5000, 0.0000}, {58.0000, 24.0000, 15.0000}, 19.4535},
    {{50.0000, 2.5000, 0.0000}, {50.0000, 3.1736, 0.5854}, 1.0000},
    {{50.0000, 2.5000, 0.0000}, {50.0000, 3.2972, 0.0000}, 1.0000},
    {{50.0000, 2.5000, 0.0000}, {50.0000, 1.8634, 0.5757}, 1.0000},
    {{50.0000, 2.5000, 0.0000}, {50.0000, 3.2592, 0.3350}, 1.0000},
    {{60.2574, -34.0099, 36.2677}, {60.4626, -34.1751, 39.4387}, 1.2644},
    {{63.0109, -31.0961, -5.8663}, {62.8187, -29.7946, -4.0864}, 1.2630},
    {{61.2901, 3.7196, -5.3901}, {61.4292, 2.2480, -4.9620}, 1.8731},
    {{35.0831, -44.1164, 3.7933}, {35.0232, -40.0716, 1.5901}, 1.8645},
    {{22.7233, 20.0904, -46.6940}, {23.0331, 14.9730, -42.5619}, 2.0373},
    {{36.4612, 47.8580, 18.3852}, {36.2715, 50.5065, 21.2231}, 1.4146},
    {{90.8027, -2.0831, 1.4410}, {91.1528, -1.6435, 0.0447}, 1.4441},
    {{90.9257, -0.5406, -0.9208}, {88.6381, -0.8985, -0.7239}, 1.5381},
    {{6.7747, -0.2908, -2.4247}, {5.8714, -0.0985, -2.2286}, 0.6377},
    {{2.0776, 0.0795, -1.1350}, {0.9033, -0.0636, -0.5514}, 0.9082},
};

// A fixed spread of Lab colours over the gamut for comparisons with Little CMS.
std::vector<std::array<double, 3>> labGrid() {
    // 6 x 7 x 5 gives 210 colours, b changing fastest. The a values -0.3, 0.0 and 0.7 put some of
    // them on or close to the neutral axis, where hue is unstable, and L = 0.5 and 5.0 reach the
    // dark, linear part of the Lab curve.
    std::vector<std::array<double, 3>> v;
    for (double l : {0.5, 5.0, 20.0, 50.0, 75.0, 99.0})
        for (double a : {-90.0, -20.0, -0.3, 0.0, 0.7, 35.0, 110.0})
            for (double b : {-100.0, -7.0, 0.0, 4.0, 60.0})
                v.push_back({l, a, b});
    return v;
}

} // namespace

TEST(ColorMath, Ciede2000MatchesPublishedPairs) {
    for (const auto& c : kSharmaPairs) {
        SCOPED_TRACE(testing::Message()
                     << c.lab1[0] << " " << c.lab1[1] << " " << c.lab1[2] << " / " << c.lab2[0]
                     << " " << c.lab2[1] << " " << c.lab2[2]);
        // The table is printed to four decimals, so half a unit of the last one is the tightest
        // fair tolerance. Swapping the colours must not change the distance.
        EXPECT_NEAR(ciede2000(c.lab1, c.lab2), c.expected, 0.00005);
        EXPECT_NEAR(ciede2000(c.lab2, c.lab1), c.expected, 0.00005);
    }
    const double same[3] = {40, 12, -3};
    EXPECT_EQ(ciede2000(same, same), 0.0);
}

TEST(ColorMath, DistancesMatchLittleCms) {
    const auto grid = labGrid();
    for (size_t i = 0; i < grid.size(); ++i) {
        const auto& p = grid[i];
        // Pairs each colour with another far from it in the grid: 0 with 3, 1 with 10. A colour
        // never meets itself, because that would need 6i + 3 to be a multiple of 210, and 6i + 3
        // is odd.
        const auto& q = grid[(i * 7 + 3) % grid.size()];
        const cmsCIELab a{p[0], p[1], p[2]}, b{q[0], q[1], q[2]};
        SCOPED_TRACE(i);
        EXPECT_NEAR(deltaE76(p.data(), q.data()), cmsDeltaE(&a, &b), 1e-9);
        // The three ones are the weights for lightness, chroma and hue; ciede2000 takes no
        // weights, so the reference must run with neutral ones.
        EXPECT_NEAR(ciede2000(p.data(), q.data()), cmsCIE2000DeltaE(&a, &b, 1, 1, 1), 1e-6);
    }
}

TEST(ColorMath, LabAndXyzMatchLittleCms) {
    const cmsCIEXYZ d50{0.9642, 1.0, 0.8249};
    for (const auto& p : labGrid()) {
        SCOPED_TRACE(testing::Message() << p[0] << " " << p[1] << " " << p[2]);
        double xyz[3];
        labToXyz(p.data(), xyz);
        cmsCIELab lab{p[0], p[1], p[2]};
        cmsCIEXYZ ref;
        cmsLab2XYZ(&d50, &ref, &lab);
        // Our formulas use the rounded CIE constants 0.008856 and 7.787.
        EXPECT_NEAR(xyz[0], ref.X * 100, 0.02);
        EXPECT_NEAR(xyz[1], ref.Y * 100, 0.02);
        EXPECT_NEAR(xyz[2], ref.Z * 100, 0.02);

        double back[3];
        // The way back starts from our own XYZ, and Little CMS gets the same values below, so an
        // error made in labToXyz does not count against xyzToLab.
        xyzToLab(xyz, back);
        cmsCIEXYZ x{xyz[0] / 100, xyz[1] / 100, xyz[2] / 100};
        cmsCIELab refLab;
        cmsXYZ2Lab(&d50, &refLab, &x);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(back[k], (&refLab.L)[k], 0.02) << k;
    }
    // The D50 white point itself must give L = 100 with no colour, which fails if the two
    // directions ever use different whites.
    const double white[3] = {96.42, 100, 82.49};
    double lab[3];
    xyzToLab(white, lab);
    EXPECT_NEAR(lab[0], 100, 1e-9);
    EXPECT_NEAR(lab[1], 0, 1e-9);
    EXPECT_NEAR(lab[2], 0, 1e-9);
    const double black[3] = {0, 0, 0};
    xyzToLab(black, lab);
    EXPECT_EQ(lab[0], 0.0); // 116 x 0.13793 - 16 is slightly negative and is raised to 0
    EXPECT_NEAR(lab[1], 0, 1e-12);
    EXPECT_NEAR(lab[2], 0, 1e-12);
}

TEST(ColorMath, RgbToLabAgreesWithLittleCmsSrgb) {
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    cmsHPROFILE labProf = cmsCreateLab4Profile(nullptr);
    // Doubles on both sides keep integer rounding out of the reference: RGB runs from 0 to 1 and
    // Lab comes out in its natural units.
    cmsHTRANSFORM t = cmsCreateTransform(srgb, TYPE_RGB_DBL, labProf, TYPE_Lab_DBL,
                                         INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOCACHE);
    ASSERT_NE(t, nullptr);
    for (double r : {0.0, 0.2, 0.5, 0.9, 1.0})
        for (double g : {0.0, 0.3, 0.7, 1.0})
            for (double b : {0.0, 0.1, 0.6, 1.0}) {
                const double rgb[3] = {r, g, b};
                double ours[3];
                rgbToLab(rgb, ours);
                double ref[3];
                cmsDoTransform(t, rgb, ref, 1);
                SCOPED_TRACE(testing::Message() << r << " " << g << " " << b);
                // The two results are compared as a visible difference, since equal steps in a or
                // b matter less for strong colours than for grays. The inverse below is checked
                // against the input RGB instead, channel by channel.
                EXPECT_LT(ciede2000(ours, ref), 0.6);
                double back[3];
                labToRgb(ours, back);
                for (int k = 0; k < 3; ++k)
                    EXPECT_NEAR(back[k], rgb[k], 0.003);
            }
    cmsDeleteTransform(t);
    cmsCloseProfile(srgb);
    cmsCloseProfile(labProf);
}

TEST(ColorMath, DeviceConversionsFollowTheirRules) {
    // Both cases avoid the XYZ route: the first has no black, so each channel is 1 minus its ink,
    // and the second has black but no colour, so all three channels are 1 - K.
    struct Case {
        double cmyk[4];
        double rgb[3];
    } cases[] = {
        {{0.2, 0, 0, 0}, {0.8, 1, 1}},
        {{0, 0, 0, 0.5}, {0.5, 0.5, 0.5}},
    };
    for (const auto& c : cases) {
        double rgb[3];
        cmykToRgb(c.cmyk, rgb);
        for (int k = 0; k < 3; ++k)
            EXPECT_DOUBLE_EQ(rgb[k], c.rgb[k]);
    }
    // A K between 0.01 and 0.99 with colour goes through XYZ.
    const double mixed[4] = {0.5, 0.2, 0.1, 0.3};
    double rgb[3], xyz[3], viaXyz[3];
    cmykToRgb(mixed, rgb);
    cmykToXyz(mixed, xyz);
    xyzToRgb(xyz, viaXyz);
    // Exact equality is intended: cmykToRgb must take the very same two steps, not merely come
    // close to them.
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(rgb[k], viaXyz[k]);

    double cmyk[4];
    // A spread of 0.008 counts as gray, so black alone carries the colour: 1 - 0.504 = 0.496,
    // where 0.504 is both the mean and the middle value. The spread of 0.02 further down is too
    // large and gives plain complements with no black.
    const double nearGray[3] = {0.5, 0.504, 0.508};
    rgbToCmyk(nearGray, cmyk);
    EXPECT_EQ(cmyk[0], 0);
    EXPECT_EQ(cmyk[1], 0);
    EXPECT_EQ(cmyk[2], 0);
    EXPECT_NEAR(cmyk[3], 0.496, 1e-12);
    const double notGray[3] = {0.5, 0.5, 0.52};
    rgbToCmyk(notGray, cmyk);
    EXPECT_DOUBLE_EQ(cmyk[0], 0.5);
    EXPECT_DOUBLE_EQ(cmyk[1], 0.5);
    EXPECT_DOUBLE_EQ(cmyk[2], 0.48);
    EXPECT_EQ(cmyk[3], 0);

    const double white[3] = {96.42, 100, 82.49};
    // The return value tells whether the colour fits: 0 for white, and at least 2 for the colour
    // far outside.
    EXPECT_EQ(xyzToRgb(white, rgb), 0);
    for (double v : rgb)
        EXPECT_NEAR(v, 1.0, 1e-3);
    const double outside[3] = {10, 60, 90}; // far outside the sRGB gamut
    EXPECT_GE(xyzToRgb(outside, rgb), 2);

    const double inks[4] = {0.3, 0.2, 0.1, 0.5};
    // The inks weigh 0.3, 0.59 and 0.11 and black weighs 1, so 0.3 x 0.3 = 0.09 and 0.2 x 0.59 =
    // 0.118. With all four inks full the sum is 2, and the result stops at 0 instead of reaching
    // -1.
    EXPECT_DOUBLE_EQ(cmykToGray(inks), 1 - 0.09 - 0.118 - 0.011 - 0.5);
    const double heavy[4] = {1, 1, 1, 1};
    EXPECT_EQ(cmykToGray(heavy), 0);
    const double g[3] = {0.2, 0.4, 0.6};
    EXPECT_DOUBLE_EQ(rgbToGray(g), 0.06 + 0.236 + 0.066);

    // The common part of the three inks is 0.3, but black has room for only 1 - 0.8 = 0.2, so 0.2
    // moves: it leaves each ink and fills black to 1.
    double gcr[4] = {0.5, 0.4, 0.3, 0.8};
    grayComponentToBlack(gcr);
    EXPECT_NEAR(gcr[0], 0.3, 1e-12);
    EXPECT_NEAR(gcr[1], 0.2, 1e-12);
    EXPECT_NEAR(gcr[2], 0.1, 1e-12);
    EXPECT_NEAR(gcr[3], 1.0, 1e-12);
}

TEST(ColorMath, SeparableBlendModesFollowIso32000) {
    // Ink amounts: 0.25 ink = additive 0.75.
    const double cb[1] = {0.25}, cs[1] = {0.5};
    struct Case {
        int mode;
        double expected; // as ink amount
    } cases[] = {
        {1, 1 - 0.75 * 0.5},                // Multiply
        {2, 1 - (0.75 + 0.5 - 0.375)},      // Screen
        {4, 1 - 0.5},                       // Darken
        {5, 1 - 0.75},                      // Lighten
        {10, 1 - 0.25},                     // Difference
        {11, 1 - (0.75 + 0.5 - 2 * 0.375)}, // Exclusion
        {8, 1 - 0.75 * 2 * 0.5},            // HardLight, Cs <= 0.5 multiplies
        {3, 1 - (0.5 + 0.5 - 0.5 * 0.5)},   // Overlay = HardLight(Cs, Cb) with Cb > 0.5
        {9, 1 - (0.75 - 0 * 0.75 * 0.25)},  // SoftLight at Cs = 0.5
        {6, 1 - 1.0},                       // ColorDodge: 0.75 / 0.5 capped
        {7, 1 - (1 - 0.25 / 0.5)},          // ColorBurn
        {0, 0.5},                           // Normal copies the source
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        double r[1];
        blendSeparable(r, cb, cs, 1, c.mode);
        EXPECT_NEAR(r[0], c.expected, 1e-12);
    }
    double dodge[1];
    // The end points of dodge and burn need their own cases, since the plain formulas would divide
    // by zero there: dodge by 1 minus the source, burn by the source.
    const double fullInkless[1] = {0.0};
    blendSeparable(dodge, cb, fullInkless, 1, 6); // additive source 1 gives 1
    EXPECT_EQ(dodge[0], 0);
    const double fullInk[1] = {1.0};
    blendSeparable(dodge, cb, fullInk, 1, 7); // additive source 0 gives 0
    EXPECT_EQ(dodge[0], 1);
    // 0.25 is where the polynomial hands over to the square root. Both give 0.5 there, so the
    // curve has no jump; 0.64 lies on the root side.
    EXPECT_DOUBLE_EQ(softLightD(0.25), ((16 * 0.25 - 12) * 0.25 + 4) * 0.25);
    EXPECT_DOUBLE_EQ(softLightD(0.64), 0.8);
}

TEST(ColorMath, NonSeparableBlendTakesBlackFromTheRightOperand) {
    const double backdrop[4] = {0.1, 0.5, 0.9, 0.2};
    const double source[4] = {0.7, 0.3, 0.1, 0.6};
    double r[4];
    // Black is not blended but taken whole from one side. Mode 15 takes the source's 0.6, mode 12
    // the backdrop's 0.2.
    blendNonSeparable(r, backdrop, source, 15);
    EXPECT_EQ(r[3], 0.6);
    blendNonSeparable(r, backdrop, source, 12);
    EXPECT_EQ(r[3], 0.2);
    // Luminosity keeps the backdrop's hue: the result's luminosity is the source's.
    blendNonSeparable(r, backdrop, source, 15);
    // Luminosity is defined on additive values, so the three inks are turned round first. Both
    // sides then weigh to 0.09 + 0.413 + 0.099 = 0.602.
    const double rs[3] = {1 - r[0], 1 - r[1], 1 - r[2]};
    const double ss[3] = {0.3, 0.7, 0.9};
    EXPECT_NEAR(rgbToGray(rs), rgbToGray(ss), 1e-12);
    // Color keeps the backdrop's luminosity.
    blendNonSeparable(r, backdrop, source, 14);
    const double rc[3] = {1 - r[0], 1 - r[1], 1 - r[2]};
    const double bs[3] = {0.9, 0.5, 0.1};
    EXPECT_NEAR(rgbToGray(rc), rgbToGray(bs), 1e-12);
    // Mode 3 is a separable mode, which this function does not blend: it copies the source, black
    // included.
    blendNonSeparable(r, backdrop, source, 3);
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(r[k], source[k]);
}

TEST(ColorMath, OverprintInkMixesAndAddsBlack) {
    const double w[3] = {0.41, 0.46, 0.13};
    double t[4] = {0.5, 0, 0, 0};
    // -1 marks a component the ink does not touch, so the cyan already there stays at 0.5. No
    // magenta lay underneath, so nothing overlaps and black stays 0.
    const double magenta[4] = {-1, 1, -1, -1};
    overprintInk(t, magenta, 1, 0, w);
    EXPECT_DOUBLE_EQ(t[0], 0.5);
    EXPECT_DOUBLE_EQ(t[1], 1.0);
    EXPECT_EQ(t[3], 0);

    double u[4] = {0.5, 0.5, 0, 0};
    const double cyan[4] = {1, -1, -1, -1};
    overprintInk(u, cyan, 1, 0, w); // multiplied in: old cyan overlaps, black grows
    EXPECT_DOUBLE_EQ(u[0], 0.5 + (1 - 0.5));
    // The overlap of new and old cyan is 1 x 0.5; weighted by w[0] = 0.41 and by 0.9, it adds
    // 0.1845 of black.
    EXPECT_NEAR(u[3], 0.9 * 1 * 1 * 0.5 * 0.41, 1e-12);

    double v[4] = {0.2, 0.2, 0.2, 0.2};
    const double grey[4] = {0.5, 0.5, 0.5, 0.5};
    overprintInk(v, grey, 1, 1, w); // opaque: every component becomes the ink
    for (double x : v)
        EXPECT_NEAR(x, 0.5, 1e-12);
    double untouched[4] = {0.1, 0.2, 0.3, 0.4};
    // A negative amount leaves the target as it was, even with the opaque setting.
    overprintInk(untouched, grey, -0.5, 1, w);
    EXPECT_EQ(untouched[2], 0.3);
}

TEST(ColorMath, ColorantNamesAndDisplayColours) {
    // A colorant is found by a pair of numbers, and the second alone says nothing: Black is both
    // (0, 3) and (3, 17). A pair may also have an empty name, as (7, 0) has.
    EXPECT_STREQ(colorantName(9, 4), "Orange");
    EXPECT_STREQ(colorantName(7, 0), "");
    EXPECT_STREQ(colorantName(0, 3), "Black");
    EXPECT_STREQ(colorantName(3, 17), "Black");
    EXPECT_STREQ(colorantName(5, 1), "a");
    double rgb[3];
    colorantRgb(0, 0, rgb);
    EXPECT_EQ(rgb[0], 0);
    EXPECT_EQ(rgb[1], 1);
    EXPECT_EQ(rgb[2], 1);
    colorantRgb(0, 7, rgb);
    // With channels between 0 and 1, a sum of 3 can only be white, and the sum of 0 below only
    // black.
    EXPECT_EQ(rgb[0] + rgb[1] + rgb[2], 3);
    colorantRgb(2, 0, rgb);
    EXPECT_EQ(rgb[0] + rgb[1] + rgb[2], 0);
    colorantRgb(9, 4, rgb);
    EXPECT_EQ(rgb[0], 1);
    EXPECT_NEAR(rgb[1], 0.4, 1e-12);
    EXPECT_EQ(rgb[2], 0);
}
