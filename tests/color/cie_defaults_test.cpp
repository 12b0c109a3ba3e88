/*
 * Checks that the init functions overwrite caller-owned parameter structs with the expected CIE
 * defaults, using Little CMS as the independent reference for the white point.
 */
#include "color/cie_defaults.h"

#include <gtest/gtest.h>

#include <lcms2.h>

TEST(CieDefaults, WhitePointIsLittleCmsD50) {
    const cmsCIEXYZ* d50 = cmsD50_XYZ();
    CalGrayParams gray;
    CalRGBParams rgb;
    LabParams lab;
    // Building this array also runs the three initialisers, so the black point checks below depend
    // on it.
    const double* whites[] = {initCalGrayParams(&gray)->white,
                              initCalRGBParams(&rgb)->white, initLabParams(&lab)->white};
    for (const double* w : whites) {
        EXPECT_DOUBLE_EQ(w[0], d50->X);
        EXPECT_DOUBLE_EQ(w[1], d50->Y);
        EXPECT_DOUBLE_EQ(w[2], d50->Z);
    }
    for (const double* b : {gray.black, rgb.black, lab.black})
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(b[k], 0.0);
}

TEST(CieDefaults, GammaMatrixAndRanges) {
    CalGrayParams gray;
    // A non-default value first, so the later 1.0 shows that init overwrites existing contents.
    gray.gamma = 2.2;
    EXPECT_EQ(initCalGrayParams(&gray), &gray);
    EXPECT_EQ(gray.gamma, 1.0);
    CalRGBParams rgb;
    initCalRGBParams(&rgb);
    // The identity is symmetric, so this cannot reveal whether the matrix is stored by rows or
    // columns.
    const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    for (int k = 0; k < 9; ++k)
        EXPECT_EQ(rgb.matrix[k], identity[k]);
    for (double g : rgb.gamma)
        EXPECT_EQ(g, 1.0);
    LabParams lab;
    initLabParams(&lab);
    EXPECT_EQ(lab.range[0], -100.0);
    EXPECT_EQ(lab.range[1], 100.0);
    EXPECT_EQ(lab.range[2], -100.0);
    EXPECT_EQ(lab.range[3], 100.0);
    EXPECT_EQ(lab.lightness[0], 0.0);
    EXPECT_EQ(lab.lightness[1], 100.0);
}
