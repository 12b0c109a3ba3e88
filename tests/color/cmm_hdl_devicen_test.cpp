// DeviceN cards over the paper model, and pure primaries and secondaries kept pure.
#include "color/cmm_hdl.h"

#include <lcms2.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/any_info.h"
#include "support/test_support.h"

namespace {

// The container profiles that addDeviceNCard picks by colorant name and the FOGRA39 press profile
// are both read from this folder.
std::string profileFolder() {
    return (fptest::binaryDir() / "resources" / "profiles").string();
}

std::string fogra() {
    return profileFolder() + "/FOGRA39_coated.icc";
}

// Reads the first three doubles at each pointer as L, a and b, so a four-slot output array or an
// offset such as labs + 3 can be passed as it is.
double deltaE2000(const double* a, const double* b) {
    cmsCIELab x{a[0], a[1], a[2]}, y{b[0], b[1], b[2]};
    return cmsCIE2000DeltaE(&x, &y, 1, 1, 1);
}

// lcms2's Lab (D50) to the profile's device values, relative colorimetric.
std::vector<double> labToDevice(const std::string& profile, const double lab[3], int channels) {
    // The null white point makes lcms2 use D50, the white of the profile connection space, so the
    // Lab numbers need no adaptation.
    cmsHPROFILE labProfile = cmsCreateLab4Profile(nullptr);
    cmsHPROFILE out = cmsOpenProfileFromFile(profile.c_str(), "r");
    cmsHTRANSFORM t = cmsCreateTransform(labProfile, TYPE_Lab_DBL, out,
                                         channels == 4 ? TYPE_CMYK_DBL : TYPE_RGB_DBL,
                                         INTENT_RELATIVE_COLORIMETRIC, 0);
    cmsCIELab in{lab[0], lab[1], lab[2]};
    double v[4] = {};
    cmsDoTransform(t, &in, v, 1);
    cmsDeleteTransform(t);
    cmsCloseProfile(out);
    cmsCloseProfile(labProfile);
    // Both kinds leave here as 0..1: lcms2 already gives RGB doubles in that range, and a CMYK
    // value of 72 becomes 0.72, the scale transformColor writes.
    std::vector<double> result(v, v + channels);
    if (channels == 4)
        for (double& d : result)
            d /= 100; // TYPE_CMYK_DBL is 0..100
    return result;
}

} // namespace

TEST(CMM_Hdl, ContainerProfilesFollowTheColorantName) {
    struct Case {
        const char* name;
        const char* container;
    };
    // The last word decides: M selects Matt, U and N select Natur, and C, an ordinary word or a
    // null name ends at Glatt. The number between is not needed, as PANTONE M and HKS N show.
    const Case cases[] = {
        {"PANTONE 185 M", "container_Matt.icc"},  {"PANTONE 185 U", "container_Natur.icc"},
        {"HKS 43 N", "container_Natur.icc"},      {"Reflex Blue", "container_Glatt.icc"},
        {"PANTONE 185 C", "container_Glatt.icc"}, {"PANTONE M", "container_Matt.icc"},
        {"HKS N", "container_Natur.icc"},         {nullptr, "container_Glatt.icc"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(containerProfileName(c.name), c.container) << (c.name ? c.name : "null");
}

TEST(CMM_Hdl, DeviceNRampsRunFromPaperWhiteToTheInk) {
    AnyInfo info;
    CMM_Hdl hdl(&info, nullptr);
    const std::string folder = profileFolder();
    struct Ink {
        const char* name;
        double lab[3];
        double paper[3]; // the container's paper white
    };
    const Ink inks[] = {
        {"PANTONE 185 C", {48, 72, 42}, {95, 0, -2}},
        {"PANTONE 185 U", {55, 63, 33}, {92, 0, 3.5}},
        {"PANTONE 300 M", {42, -5, -50}, {94, 0.5, -1}},
        {"HKS 43 N", {40, 10, -55}, {92, 0, 3.5}},
    };
    for (const Ink& ink : inks) {
        SCOPED_TRACE(ink.name);
        const char* names[1] = {ink.name};
        const int card = hdl.addDeviceNCard(1, 1, folder.c_str(), names, ink.lab, nullptr, 5, 3,
                                            nullptr, nullptr);
        ASSERT_GE(card, 0) << info.getMessage(0, nullptr, nullptr);
        double previous = -1, out[4];
        // Counting in whole steps makes the ends exact: step 0 gives tint 0 and step 20 gives 1.0,
        // which adding up 0.05 twenty times would not guarantee.
        for (int step = 0; step <= 20; ++step) {
            const double tint = step / 20.0;
            ASSERT_EQ(hdl.transformColor(card, &tint, out), 0);
            if (step == 0) {
                EXPECT_LT(deltaE2000(out, ink.paper), 0.5) << "paper white";
            }
            if (step == 20) {
                EXPECT_LT(deltaE2000(out, ink.lab), 0.5) << "full tint";
            }
            // Distance from the paper grows with the tint.
            const double d = deltaE2000(out, ink.paper);
            // The small slack absorbs floating-point noise, while a real step back towards the
            // paper still fails.
            EXPECT_GE(d, previous - 1e-6) << "tint " << tint;
            previous = d;
        }
    }
    EXPECT_EQ(info.errors(), 0);
}

TEST(CMM_Hdl, DeviceNMixesCoversAndGoesThroughTheOutputProfile) {
    AnyInfo info;
    CMM_Hdl hdl(&info, nullptr);
    const std::string folder = profileFolder();
    const char* names[3] = {"Gold", "Opaque White", "Varnish"};
    const double labs[9] = {70, 10, 70, 95, 0, 0, 90, 0, 0};
    // Opacity 1 hides the colorants before it and 0 leaves the colour beneath unchanged. The
    // gold's -1 still gives the gold's own Lab at full tint, as the second mix shows.
    const double opacities[3] = {-1, 1, 0};
    const int card =
        hdl.addDeviceNCard(1, 3, folder.c_str(), names, labs, opacities, 5, 3, nullptr, nullptr);
    ASSERT_GE(card, 0);
    double out[4];
    // The opaque white covers the gold; the transparent varnish adds nothing.
    const double whiteOverGold[3] = {1, 1, 0};
    ASSERT_EQ(hdl.transformColor(card, whiteOverGold, out), 0);
    EXPECT_LT(deltaE2000(out, labs + 3), 0.5);
    const double goldAndVarnish[3] = {1, 0, 1};
    ASSERT_EQ(hdl.transformColor(card, goldAndVarnish, out), 0);
    EXPECT_LT(deltaE2000(out, labs), 0.5);
    // Two subtractive inks at full tint are darker than either.
    const char* pair[2] = {"Gold", "Blue"};
    const double pairLabs[6] = {70, 10, 70, 40, 10, -50};
    const int two =
        hdl.addDeviceNCard(1, 2, folder.c_str(), pair, pairLabs, nullptr, 5, 3, nullptr, nullptr);
    ASSERT_GE(two, 0);
    const double both[2] = {1, 1};
    ASSERT_EQ(hdl.transformColor(two, both, out), 0);
    // The gold has L 70 and the blue L 40, so an L under 40 means darker than the darker ink;
    // averaging the two would give about 55.
    EXPECT_LT(out[0], 40);

    // Through the press profile: full tint gives lcms2's separation of the ink's Lab.
    const char* one[1] = {"PANTONE 185 C"};
    const double red[3] = {48, 72, 42};
    const int press =
        hdl.addDeviceNCard(1, 1, folder.c_str(), one, red, nullptr, 0, 4, fogra().c_str(), nullptr);
    ASSERT_GE(press, 0);
    const double full = 1;
    ASSERT_EQ(hdl.transformColor(press, &full, out), 0);
    const std::vector<double> want = labToDevice(fogra(), red, 4);
    for (int k = 0; k < 4; ++k)
        EXPECT_NEAR(out[k], want[k], 0.01) << k;

    // A colorant map: component 1 is passed through, component 0 goes to the transform.
    const char* mapped[2] = {"PANTONE 185 C", "Die Cut"};
    const double mappedLabs[6] = {48, 72, 42, 50, 0, 0};
    // An entry below 32 names the transform channel a component feeds; 32 and up mark a component
    // that skips the transform and is appended after the output.
    const int map[2] = {0, 32};
    const int withMap =
        hdl.addDeviceNCard(1, 2, folder.c_str(), mapped, mappedLabs, nullptr, 5, 3, nullptr, map);
    ASSERT_GE(withMap, 0);
    const double in[2] = {1, 0.25};
    ASSERT_EQ(hdl.transformColor(withMap, in, out), 0);
    EXPECT_LT(deltaE2000(out, red), 0.5);
    EXPECT_EQ(out[3], 0.25);
    // Two pixels of two components go in and two of four come out: tint 255 with 7 beside it, then
    // tint 0 with 99. The passed bytes land at dest[3] and dest[7], after each pixel's Lab.
    uint8_t pixels[4] = {255, 7, 0, 99}, dest[8] = {};
    CS_IndexCard* c = hdl.card(withMap);
    ASSERT_EQ(c->transformBuffer(2, 1, pixels, dest), 0);
    EXPECT_EQ(dest[3], 7);
    EXPECT_EQ(dest[7], 99);
    EXPECT_NEAR(dest[0], 48 * 2.55, 1.5); // Lab_8 L
    EXPECT_NEAR(dest[4], 95 * 2.55, 1.5); // the gloss paper
    EXPECT_EQ(info.errors(), 0);
}

// The module reads each colorant record in channel order: the name (cut at 32 bytes), the Lab
// value and the opacity the card wrote.
TEST(CMM_Hdl, DeviceNColorantRecordsReadBackThroughTheModule) {
    AnyInfo info;
    CMM_Hdl hdl(&info, nullptr);
    // The second name has 38 characters, so its record is expected to hold PANTONE Extra Long
    // Colour Name 1.
    const char* names[3] = {"Gold", "PANTONE Extra Long Colour Name 1234567", "Opaque White"};
    const double labs[9] = {70, 10, 70, 40.5, -12.25, -50, 95, 0, 0};
    const double opacities[3] = {-1, 0, 1};
    // All entries are below 32, so nothing is passed through. The map just reorders: Gold goes to
    // channel 2, the long name to channel 0 and Opaque White to channel 1.
    const int map[3] = {2, 0, 1};
    const int card = hdl.addDeviceNCard(1, 3, profileFolder().c_str(), names, labs, opacities, 5, 3,
                                        nullptr, map);
    ASSERT_GE(card, 0) << info.getMessage(0, nullptr, nullptr);
    const CmmTransform* t = hdl.card(card)->mainTransform();
    ASSERT_NE(t, nullptr);
    for (int j = 0; j < 3; ++j) {
        SCOPED_TRACE(names[j]);
        char name[33];
        // 99 matches none of the opacities, so a call that left the variable alone would fail the
        // check.
        double lab[3], opacity = 99;
        // Records are addressed by channel while names, labs and opacities are in component order,
        // hence map[j]: for j = 0, channel 2 must give Gold with 70, 10, 70 and -1.
        ASSERT_EQ(t->colorantRecord(map[j], name, lab, &opacity), kCmmOk);
        EXPECT_EQ(std::string(name), std::string(names[j]).substr(0, 32));
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(lab[k], labs[3 * j + k]) << k;
        EXPECT_EQ(opacity, opacities[j]);
    }
    char name[33];
    EXPECT_EQ(t->colorantRecord(3, name, nullptr, nullptr), kCmmErrArgument);
    EXPECT_EQ(t->colorantRecord(-1, name, nullptr, nullptr), kCmmErrArgument);
}

TEST(CMM_Hdl, DeviceNFailuresAreWarnings) {
    AnyInfo info;
    CMM_Hdl hdl(&info, nullptr);
    const char* names[1] = {"Gold"};
    const double noLab[3] = {-1, -1, -1}, lab[3] = {70, 10, 70};
    EXPECT_EQ(hdl.addDeviceNCard(1, 1, profileFolder().c_str(), names, noLab, nullptr, 5, 3,
                                 nullptr, nullptr),
              -1);
    EXPECT_EQ(hdl.addDeviceNCard(1, 1, "/nonexistent", names, lab, nullptr, 5, 3, nullptr, nullptr),
              -1);
    EXPECT_EQ(hdl.addDeviceNCard(1, 1, profileFolder().c_str(), names, lab, nullptr, 0, 4,
                                 "/nonexistent/out.icc", nullptr),
              -1);
    // The three refusals, for a Lab of -1 values, a missing container folder and a missing output
    // profile, leave no card behind and add one warning each.
    EXPECT_EQ(hdl.cardCount(), 0);
    EXPECT_EQ(info.errors(), 0);
    EXPECT_EQ(info.warnings(), 3);
    int severity = -1;
    info.getMessage(0, &severity, nullptr);
    EXPECT_EQ(severity, 1);
}

TEST(CMM_Hdl, PurePrimariesAndSecondariesStayPure) {
    const std::string gsCMYK = "/usr/share/color/icc/ghostscript/default_cmyk.icc";
    struct Case {
        const char* what;
        std::string from, to;
        int kind, n;
        std::vector<std::vector<double>> colours;
    };
    // Each colour has at least one channel at 0, and those are the channels under test. Source and
    // destination are of the same kind, so channel k means the same colorant on both sides.
    const Case cases[] = {
        {"cmyk",
         fogra(),
         gsCMYK,
         0,
         4,
         {{1, 0, 0, 0}, {0, 0.6, 0, 0}, {0.5, 0, 0.7, 0}, {0, 0, 0, 0.8}}},
        {"rgb",
         "/usr/share/color/icc/sRGB.icc",
         "/usr/share/color/icc/colord/AdobeRGB1998.icc",
         1,
         3,
         {{1, 0, 0}, {0, 0.5, 0}, {0.7, 0, 0.9}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AnyInfo info;
        CMM_Hdl hdl(&info, nullptr);
        // The two cards differ in option 0x20 alone, so any difference between a and b comes from
        // it.
        const int plain = hdl.addCard(c.kind, c.n, c.kind, c.n, 1, c.from.c_str(), {}, c.to.c_str(),
                                      {}, 0x02, nullptr, {});
        const int pure = hdl.addCard(c.kind, c.n, c.kind, c.n, 1, c.from.c_str(), {}, c.to.c_str(),
                                     {}, 0x02 | 0x20, nullptr, {});
        ASSERT_GE(plain, 0);
        ASSERT_GE(pure, 0);
        // Keeps the test from proving nothing: at least one colour must show the plain card
        // putting more than 0.01 into a channel that was 0 in the source.
        bool plainMixed = false;
        for (const auto& colour : c.colours) {
            double a[8], b[8];
            ASSERT_EQ(hdl.transformColor(plain, colour.data(), a), 0);
            ASSERT_EQ(hdl.transformColor(pure, colour.data(), b), 0);
            for (int k = 0; k < c.n; ++k) {
                if (colour[k] == 0) {
                    EXPECT_EQ(b[k], 0) << "channel " << k;
                    plainMixed = plainMixed || a[k] > 0.01;
                }
            }
            // Buffers keep them pure too.
            uint8_t in[4], out[4];
            // Rounds to the nearest byte: 0.6 becomes 153 and 0 stays 0, so the zero channels are
            // the same ones as above.
            for (int k = 0; k < c.n; ++k)
                in[k] = uint8_t(colour[k] * 255 + 0.5);
            ASSERT_EQ(hdl.card(pure)->transformBuffer(1, 1, in, out), 0);
            for (int k = 0; k < c.n; ++k) {
                if (in[k] == 0) {
                    EXPECT_EQ(out[k], 0) << "buffer channel " << k;
                }
            }
        }
        EXPECT_TRUE(plainMixed) << "the plain transform mixes other channels in";
        // A mixed colour is converted as without the flag.
        std::vector<double> mixed(c.n, 0.3);
        double a[8], b[8];
        hdl.transformColor(plain, mixed.data(), a);
        hdl.transformColor(pure, mixed.data(), b);
        if (c.kind == 1) {
            for (int k = 0; k < c.n; ++k)
                EXPECT_NEAR(a[k], b[k], 1e-9);
        }
    }
}
