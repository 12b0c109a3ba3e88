// Profile services judged by Little CMS on the same profiles, and the written spaces by qpdf,
// mutool and Ghostscript.
#include "pdf/doc/profile_services.h"

#include <lcms2.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/any_info.h"
#include "color/cmm_para.h"
#include "color/s_col_table.h"
#include "pdf/cos/color_math.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_cspace.h"
#include "pdf/doc/pdf_tool_util.h"
#include "pdf/doc/support/doc_fixture.h"
#include "support/five_colour_profile.h"

namespace fs = std::filesystem;
using namespace costest;
using namespace doctest;

namespace {

// Resolves against the directory of the test binary, so the result does not depend on the working
// directory the tests are started from.
std::string profile(const char* name) {
    return (fptest::binaryDir() / "resources/profiles" / name).string();
}

// Takes over the handle: it is closed here after saving, so callers can pass a freshly created
// profile inline but must not use the handle afterwards. The returned path is valid as long as the
// temporary folder exists.
std::string saveProfile(cmsHPROFILE h, const fptest::TempDir& dir, const char* file) {
    const std::string path = (dir / file).string();
    cmsSaveProfileToFile(h, path.c_str());
    cmsCloseProfile(h);
    return path;
}

std::vector<std::string> names(const SColTable& t) {
    return t.getNames(false);
}

// Lab (D50) to the profile's CMYK (0..1), relative colorimetric, by Little CMS.
void labToCmyk(const std::string& path, const double lab[3], double cmyk[4]) {
    cmsHPROFILE labP = cmsCreateLab4Profile(nullptr);
    cmsHPROFILE out = cmsOpenProfileFromFile(path.c_str(), "r");
    cmsHTRANSFORM t =
        cmsCreateTransform(labP, TYPE_Lab_DBL, out, TYPE_CMYK_DBL, INTENT_RELATIVE_COLORIMETRIC, 0);
    cmsCIELab in{lab[0], lab[1], lab[2]};
    cmsDoTransform(t, &in, cmyk, 1);
    cmsDeleteTransform(t);
    cmsCloseProfile(out);
    cmsCloseProfile(labP);
    // Little CMS gives double CMYK in percent, while the colour tables hold fractions: 70 becomes
    // 0.7.
    for (int k = 0; k < 4; ++k)
        cmyk[k] /= 100;
}

// The way back from labToCmyk, with the same intent, so the two can be compared. The ink values
// come in as fractions; Lab leaves in its natural units and needs no scaling.
void cmykToLab(const std::string& path, const double cmyk[4], double lab[3]) {
    cmsHPROFILE labP = cmsCreateLab4Profile(nullptr);
    cmsHPROFILE in = cmsOpenProfileFromFile(path.c_str(), "r");
    cmsHTRANSFORM t =
        cmsCreateTransform(in, TYPE_CMYK_DBL, labP, TYPE_Lab_DBL, INTENT_RELATIVE_COLORIMETRIC, 0);
    // Fractions go up to the percent scale that TYPE_CMYK_DBL expects, so 0.8 is passed as 80.
    // Passing fractions unscaled would describe an almost bare sheet.
    const double v[4] = {cmyk[0] * 100, cmyk[1] * 100, cmyk[2] * 100, cmyk[3] * 100};
    cmsCIELab out;
    cmsDoTransform(t, v, &out, 1);
    cmsDeleteTransform(t);
    cmsCloseProfile(in);
    cmsCloseProfile(labP);
    lab[0] = out.L;
    lab[1] = out.a;
    lab[2] = out.b;
}

// Reads the six channels as 16-bit integers, unlike the CMYK helpers that use doubles, so its
// scaling differs from theirs.
void labToSix(const std::string& path, const double lab[3], double out[6]) {
    cmsHPROFILE labP = cmsCreateLab4Profile(nullptr);
    cmsHPROFILE six = cmsOpenProfileFromFile(path.c_str(), "r");
    cmsHTRANSFORM t =
        cmsCreateTransform(labP, TYPE_Lab_DBL, six, TYPE_CMYK6_16, INTENT_RELATIVE_COLORIMETRIC, 0);
    cmsCIELab in{lab[0], lab[1], lab[2]};
    cmsUInt16Number v[6] = {};
    cmsDoTransform(t, &in, v, 1);
    cmsDeleteTransform(t);
    cmsCloseProfile(six);
    cmsCloseProfile(labP);
    // Full ink is 65535 in the 16-bit encoding, so 65535 becomes 1.0 and 13107 becomes 0.2.
    for (int k = 0; k < 6; ++k)
        out[k] = v[k] / 65535.0;
}

// Plain Euclidean distance in Lab over exactly three values per pointer. For example {95, 0, -2}
// against {95, 3, 2} gives the root of 9 + 16, which is 5.
double deltaE(const double* a, const double* b) {
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                     (a[2] - b[2]) * (a[2] - b[2]));
}

} // namespace

// Compares the ordered name list after filling, so a wrong order fails as surely as a missing ink.
// Names already in the table must keep their place and must not appear twice.
TEST(ProfileServices, InksOfAnOutputProfile) {
    fptest::TempDir dir;
    const std::string five = makeFiveColourProfile(dir);
    struct Case {
        const char* label;
        std::string path;
        std::vector<const char*> before;
        std::vector<std::string> after;
    };
    // In the MCH6 case Orange is there first and stays at index 0; the other five inks follow in
    // profile order, which gives six names and not seven. Cyan in the first case happens to be the
    // first ink anyway, so there the order looks untouched.
    const Case cases[] = {
        {"CMYK beside Cyan",
         profile("FOGRA39_coated.icc"),
         {"Cyan"},
         {"Cyan", "Magenta", "Yellow", "Black"}},
        {"6CLR",
         profile("test_6CLR.icc"),
         {},
         {"Cyan", "Magenta", "Yellow", "Black", "Orange", "Green"}},
        {"MCH6 beside Orange",
         profile("test_MCH6.icc"),
         {"Orange"},
         {"Orange", "Cyan", "Magenta", "Yellow", "Black", "Green"}},
        {"7CLR",
         profile("test_7CLR.icc"),
         {},
         {"Cyan", "Magenta", "Yellow", "Black", "Orange", "Green", "Blue"}},
        {"5CLR", five, {}, {"Cyan", "Magenta", "Yellow", "Black", "Rubine"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        SColTable table;
        // These entries carry no component values; the name is what the filling has to recognise.
        for (const char* n : c.before)
            table.add(std::make_unique<SColor>(n, 0, 0, nullptr, -1.0));
        AnyInfo info;
        EXPECT_TRUE(fillInksFromProfile(table, c.path.c_str(), dir.path().c_str(), &info))
            << messages(info);
        EXPECT_EQ(names(table), c.after);
        EXPECT_EQ(info.count(), 0) << messages(info);
    }

    // The named colorants take the fixed values, others their look through the profile.
    SColTable table;
    AnyInfo info;
    ASSERT_TRUE(fillInksFromProfile(table, profile("test_7CLR.icc").c_str(), nullptr, &info));
    struct Value {
        const char* name;
        double cmyk[4];
    };
    // The expected values are round numbers and the tolerance below is 1e-9, so a colour computed
    // through the profile's tables would not pass here.
    const Value values[] = {{"Orange", {0, 0.6, 1, 0}},
                            {"Green", {1, 0, 1, 0}},
                            {"Blue", {1, 1, 0, 0}},
                            {"Black", {0, 0, 0, 1}}};
    for (const Value& v : values) {
        SCOPED_TRACE(v.name);
        double cmyk[4];
        ASSERT_TRUE(table.find(v.name)->getCMYK(cmyk));
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(cmyk[k], v.cmyk[k], 1e-9);
    }
    // Rubine is outside the fixed names, so its CMYK must follow from its look. The expectation
    // takes the known Lab of the fifth ink through RGB to CMYK; the wider tolerance of 0.03 leaves
    // room for the precision lost on the way through the profile.
    SColTable fiveTable;
    ASSERT_TRUE(fillInksFromProfile(fiveTable, five.c_str(), nullptr, &info));
    double rgb[3], expected[4], cmyk[4];
    labToRgb(kFiveInks[4].lab, rgb);
    rgbToCmyk(rgb, expected);
    ASSERT_TRUE(fiveTable.find("Rubine")->getCMYK(cmyk));
    for (int k = 0; k < 4; ++k)
        EXPECT_NEAR(cmyk[k], expected[k], 0.03) << k;
}

// Each input fails at a different point and must leave exactly one message, whose text is the path
// that was passed, and an empty table.
TEST(ProfileServices, ProfilesThatGiveNoInks) {
    fptest::TempDir dir;
    // The stream is a temporary that dies at the end of the statement, so the file is flushed and
    // closed before anything reads it.
    const std::string text = (dir / "text.icc").string();
    std::ofstream(text) << "not a profile at all, but long enough to have a header of a profile "
                           "and still be nothing of the kind .................................";
    const std::string rgb = saveProfile(cmsCreate_sRGBProfile(), dir, "srgb.icc");
    // A device link from CMYK to CMYK: its colour space alone looks like that of a CMYK press, so
    // only the device class tells it apart. That is why it has a code of its own, 85, and not the
    // 83 of the RGB profile.
    const std::string link =
        saveProfile(cmsCreateInkLimitingDeviceLink(cmsSigCmykData, 300), dir, "link.icc");
    // A 6-colour profile whose colorants cannot be named.
    cmsHPROFILE h = cmsCreateProfilePlaceholder(nullptr);
    // Only header fields are set and no tags are written. The header thus describes a six-colour
    // output profile with a Lab connection space, but there is no colorant table to take names
    // from.
    cmsSetDeviceClass(h, cmsSigOutputClass);
    cmsSetColorSpace(h, cmsSig6colorData);
    cmsSetPCS(h, cmsSigLabData);
    const std::string unnamed = saveProfile(h, dir, "unnamed.icc");
    struct Case {
        const char* label;
        std::string path;
        int code;
    };
    const Case cases[] = {
        {"missing", (dir / "none.icc").string(), 52},
        {"not a profile", text, 83},
        {"RGB", rgb, 83},
        {"device link", link, 85},
        {"unnamed colorants", unnamed, 90},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        SColTable table;
        AnyInfo info;
        EXPECT_FALSE(fillInksFromProfile(table, c.path.c_str(), nullptr, &info));
        // Comparing the whole list of codes also catches a second message, which a search for the
        // expected code would let through.
        EXPECT_EQ(codes(info), std::vector<int>{c.code});
        EXPECT_STREQ(info.getMessage(0, nullptr, nullptr), c.path.c_str());
        EXPECT_EQ(table.getCount(), 0);
    }
}

// Three blocks with their own tables: Lab to CMYK, CMYK to six inks, and a profile that cannot be
// opened. The expected separations come from the Little CMS helpers above, not from stored
// numbers.
TEST(ProfileServices, SpotColoursThroughProfiles) {
    const std::string fogra = profile("FOGRA39_coated.icc");
    const double red[3] = {48, 72, 42};
    const double blue[3] = {30, 25, -60};
    {
        // To CMYK: every Lab colour lands on the profile's own separation.
        SColTable colors;
        colors.add(
            std::make_unique<SColor>("PANTONE 185 C", nullptr, red, 0, -1.0, nullptr, nullptr));
        colors.add(std::make_unique<SColor>("Blue Spot", nullptr, blue, 0, -1.0, nullptr, nullptr));
        AnyInfo info;
        // The source profile is null because these colours already have Lab values, and the ink
        // table is null for the plain four-ink target.
        ASSERT_TRUE(convertSpotColorsToProfile(colors, fogra.c_str(), nullptr, &info, 4, nullptr,
                                               SColor::RgbAndLab::Converted));
        // Must list the Lab values in the order the colours were added, since one index picks both
        // the colour and its expectation.
        const double* labs[] = {red, blue};
        for (int i = 0; i < 2; ++i) {
            SCOPED_TRACE(i);
            ASSERT_TRUE(colors.at(i)->isCMYK());
            double expected[4];
            labToCmyk(fogra, labs[i], expected);
            for (int k = 0; k < 4; ++k)
                EXPECT_NEAR(colors.at(i)->getComponent(k), expected[k], 0.01) << k;
        }
    }
    {
        // To n-colour: a CMYK colour first gets its Lab value through the CMYK source profile.
        SColTable inks;
        AnyInfo info;
        // The ink table has to be filled from the target profile before the conversion, which
        // receives it together with the matching count of six.
        ASSERT_TRUE(fillInksFromProfile(inks, profile("test_6CLR.icc").c_str(), nullptr, &info));
        SColTable colors;
        const double cmyk[4] = {0.1, 0.8, 0.2, 0.05};
        colors.add(std::make_unique<SColor>("Rose", 0, 4, cmyk, -1.0));
        ASSERT_TRUE(convertSpotColorsToProfile(colors, profile("test_6CLR.icc").c_str(),
                                               fogra.c_str(), &info, 6, &inks,
                                               SColor::RgbAndLab::Converted))
            << messages(info);
        // Lab is worked out separately from the same CMYK through the same source profile, so this
        // checks the first of the two steps on its own.
        double lab[3];
        cmykToLab(fogra, cmyk, lab);
        EXPECT_LT(deltaE(colors.at(0)->getLabValue(), lab), 1.0);
        // Six process inks make the CMYKOG model; the values are the profile's separation.
        ASSERT_TRUE(colors.at(0)->isCMYKOG());
        double expected[6];
        // Starts from the Lab stored in the colour and not from the local one. A small deviation
        // in the first step is therefore not counted again in the separation.
        labToSix(profile("test_6CLR.icc"), colors.at(0)->getLabValue(), expected);
        for (int k = 0; k < 6; ++k)
            EXPECT_NEAR(colors.at(0)->getComponent(k), expected[k], 0.01) << k;
        // Index 1 is magenta. A rose with 0.8 magenta must keep a clear amount of it, which guards
        // against both sides agreeing on nearly empty values.
        EXPECT_GT(colors.at(0)->getComponent(1), 0.3);
    }
    {
        SColTable colors;
        colors.add(std::make_unique<SColor>("Red", nullptr, red, 0, -1.0, nullptr, nullptr));
        AnyInfo info;
        EXPECT_FALSE(convertSpotColorsToProfile(colors, "/nonexistent/out.icc", nullptr, &info, 4,
                                                nullptr, SColor::RgbAndLab::Converted));
        // A failed conversion must leave the colour in its former model and not half changed.
        EXPECT_TRUE(colors.at(0)->IsLab());
    }
}

// The container of a recipe: a one-ink profile per colour that lcms2 reads and Argyll's iccdump
// takes; its tints go to the Lab that lcms2 gives for the recipe scaled by the tint on the
// output profile, and its way back gives the tint again. A name with a separator stays in the
// folder; an output profile that does not convert gives error 83, an unwritable folder 57.
TEST(ProfileServices, SpotColourContainersOfRecipes) {
    fptest::TempDir dir;
    SColTable inks;
    AnyInfo info;
    const std::string six = profile("Multicolor6.icc");
    const std::string fogra = profile("FOGRA39_coated.icc");
    ASSERT_TRUE(fillInksFromProfile(inks, six.c_str(), nullptr, &info));
    ASSERT_EQ(inks.getCount(), 6);
    // The file name is given apart from the colour name because the two differ when the name holds
    // a separator: Leaf/Green is written as Leaf_Green.icc. Brick lists four values; the remaining
    // two are zero and are not used.
    struct Case {
        const char* name;
        const char* file;
        bool sixInks;
        double values[6];
    } cases[] = {{"Copper", "Copper.icc", true, {0.1, 0.25, 0.1, 0.25, 0.9, 0.15}},
                 {"Leaf/Green", "Leaf_Green.icc", true, {0, 0, 0.6, 0.05, 0.05, 0.9}},
                 {"Brick", "Brick.icc", false, {0, 0.7, 0.6, 0.2}}};
    // One call takes a single output profile and a single ink table for the whole colour table, so
    // the six-ink and the CMYK recipes are written in two passes. Both go to the same folder, so
    // the second pass also meets a folder that already has files, and must leave them in place.
    for (const bool sixInks : {true, false}) {
        SColTable colors;
        for (const Case& c : cases)
            if (c.sixInks == sixInks) {
                auto colour = std::make_unique<SColor>(c.name, 0, sixInks ? 6 : 4, c.values, -1.0);
                // The six values mean nothing without knowing which inks they belong to, so the
                // recipe is tied to the ink table. The four-ink recipe needs no such table.
                if (sixInks)
                    colour->setDevN(c.values, &inks);
                colors.add(std::move(colour));
            }
        const std::string folder = (dir.path() / "SpotcolorContainer").string() + "/";
        AnyInfo written;
        ASSERT_TRUE(writeSpotColorContainer(colors, folder.c_str(),
                                            sixInks ? six.c_str() : fogra.c_str(),
                                            sixInks ? &inks : nullptr, &written, 1))
            << messages(written);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = dir.path() / "SpotcolorContainer" / c.file;
        ASSERT_TRUE(fs::is_regular_file(file));
        const auto dump = fptest::runProgram({"iccdump", "-v", "3", file.string()});
        EXPECT_EQ(dump.exitCode, 0) << dump.out;
        // A2B0 holds the way from tint to Lab and B2A0 the way back; both are needed for the two
        // transforms below.
        EXPECT_NE(dump.out.find("sig      'A2B0'"), std::string::npos) << dump.out;
        EXPECT_NE(dump.out.find("sig      'B2A0'"), std::string::npos) << dump.out;
        // Searches for the colour name with its separator, so only the file name may be altered
        // and the name inside the profile stays as given.
        EXPECT_NE(dump.out.find(c.name), std::string::npos) << dump.out;
        cmsHPROFILE container = cmsOpenProfileFromFile(file.c_str(), "r");
        ASSERT_NE(container, nullptr);
        EXPECT_EQ(cmsGetDeviceClass(container), cmsSigOutputClass);
        EXPECT_EQ(cmsGetColorSpace(container), cmsSigGrayData);
        cmsHPROFILE press = cmsOpenProfileFromFile((c.sixInks ? six : fogra).c_str(), "r");
        cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
        // The six-channel double format is put together by hand. In the Little CMS encoding a byte
        // count of 0 together with the float flag stands for 64-bit doubles, since 8 does not fit
        // into the three bits of that field.
        const cmsUInt32Number pressType =
            c.sixInks ? (COLORSPACE_SH(PT_MCH6) | CHANNELS_SH(6) | BYTES_SH(0) | FLOAT_SH(1))
                      : TYPE_CMYK_DBL;
        // Intent 1 is relative colorimetric. The same intent in the three transforms keeps the
        // white point handling equal, so differences come from the container itself.
        cmsHTRANSFORM viaPress = cmsCreateTransform(press, pressType, lab, TYPE_Lab_DBL, 1, 0);
        cmsHTRANSFORM forward =
            cmsCreateTransform(container, TYPE_GRAY_DBL, lab, TYPE_Lab_DBL, 1, 0);
        cmsHTRANSFORM back = cmsCreateTransform(lab, TYPE_Lab_DBL, container, TYPE_GRAY_DBL, 1, 0);
        ASSERT_TRUE(viaPress && forward && back);
        for (const double tint : {0.25, 0.6, 1.0}) {
            double values[6] = {};
            const int n = c.sixInks ? 6 : 4;
            // The recipe is scaled by the tint and then to percent: Copper's fifth value 0.9 at
            // tint 0.6 is passed as 54.
            for (int k = 0; k < n; ++k)
                values[k] = c.values[k] * tint * 100;
            cmsCIELab expected, got;
            cmsDoTransform(viaPress, values, &expected, 1);
            // Gray doubles run from 0 to 1 and not in percent, so the tint is passed unscaled. In
            // this container 1 is the full ink, not white.
            const double gray = tint;
            cmsDoTransform(forward, &gray, &got, 1);
            EXPECT_LT(cmsDeltaE(&expected, &got), 1.0) << tint;
            // The start value of -1 lies outside the tint range, so a transform that wrote nothing
            // would fail the check. The input is the container's own Lab, which makes this a round
            // trip free of the deviation from the press profile.
            double again = -1;
            cmsDoTransform(back, &got, &again, 1);
            EXPECT_NEAR(again, tint, 0.025) << tint;
        }
        cmsDeleteTransform(viaPress);
        cmsDeleteTransform(forward);
        cmsDeleteTransform(back);
        cmsCloseProfile(lab);
        cmsCloseProfile(press);
        cmsCloseProfile(container);
        // No partial file may be left beside a finished container.
        EXPECT_FALSE(fs::exists(file.string() + ".part"));
    }
    SColTable one;
    const double cmyk[4] = {0, 0.5, 0.5, 0};
    one.add(std::make_unique<SColor>("Rust", 0, 4, cmyk, -1.0));
    AnyInfo broken;
    EXPECT_FALSE(writeSpotColorContainer(one, dir.path().c_str(), "/nonexistent/out.icc", nullptr,
                                         &broken, 1));
    EXPECT_NE(messages(broken).find("2 83 "), std::string::npos) << messages(broken);
    // A plain file stands where a folder is needed. Unlike permission bits, this fails for every
    // user, including root.
    fptest::writeFile(dir.path() / "plain", "x");
    AnyInfo unwritable;
    EXPECT_FALSE(writeSpotColorContainer(one, (dir.path() / "plain").c_str(), fogra.c_str(),
                                         nullptr, &unwritable, 1));
    EXPECT_NE(messages(unwritable).find("2 57 "), std::string::npos) << messages(unwritable);
}

// The ramp runs from the paper to the full ink, and the ends are checked against known colours.
// The first part expects Lab ramps of three bytes a step, the second CMYK ramps of four.
TEST(ProfileServices, TintRampsOnTheInksPaper) {
    const std::string folder = (fptest::binaryDir() / "resources/profiles").string();
    struct Case {
        const char* name;
        double paper[3];
    };
    // The names differ only in their suffix and share one Lab value, so a different paper at the
    // start of the ramp can only come from the name.
    const Case cases[] = {
        {"PANTONE 185 C", {95, 0, -2}},
        {"PANTONE 185 U", {92, 0, 3.5}},
        {"PANTONE 185 M", {94, 0.5, -1}},
    };
    const double red[3] = {48, 72, 42};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SColTable colors;
        colors.add(std::make_unique<SColor>(c.name, nullptr, red, 0, -1.0, nullptr, nullptr));
        // Process inks and inks with a full ramp keep theirs.
        colors.add(std::make_unique<SColor>("Cyan", nullptr, red, 0, -1.0, nullptr, nullptr));
        AnyInfo info;
        ASSERT_TRUE(computeSpotColorTints(colors, folder.c_str(), nullptr, nullptr, &info, 1))
            << messages(info);
        const SColor* ink = colors.at(0);
        ASSERT_EQ(ink->getTintSteps(), 86);
        const uint8_t* t = ink->getTintTable();
        // Undoes the 8-bit Lab encoding: L is stretched over 0 to 255, a and b are shifted by 128.
        // A paper of {95, 0, -2} is stored as about 242, 128, 126, and 242 reads back as 94.9; the
        // limits below allow for this rounding.
        const double first[3] = {t[0] * 100 / 255.0, t[1] - 128.0, t[2] - 128.0};
        // With 86 steps the last index is 85, so the full tint starts at byte 255 of the table.
        const double last[3] = {t[85 * 3] * 100 / 255.0, t[85 * 3 + 1] - 128.0,
                                t[85 * 3 + 2] - 128.0};
        EXPECT_LT(deltaE(first, c.paper), 2.5);
        EXPECT_LT(deltaE(last, red), 3.0);
        // Cyan was given the same Lab as the spot colour, so its missing ramp is due to its being
        // a process ink and not to a lack of colour data.
        EXPECT_EQ(colors.at(1)->getTintSteps(), 0);
    }
    // Over the process table: CMYK ramps, paper white without ink.
    SColTable process;
    process.addProcessColors();
    SColTable colors;
    const double cmyk[4] = {0, 0.9, 0.8, 0};
    // This ink has both a CMYK recipe and a Lab value.
    auto ink = std::make_unique<SColor>("PANTONE 185 C", 0, 4, cmyk, -1.0);
    ink->setLabValue(red);
    colors.add(std::move(ink));
    AnyInfo info;
    ASSERT_TRUE(computeSpotColorTints(colors, folder.c_str(), profile("FOGRA39_coated.icc").c_str(),
                                      &process, &info, 1))
        << messages(info);
    ASSERT_EQ(colors.at(0)->getTintSteps(), 86);
    const uint8_t* t = colors.at(0)->getTintTable();
    // 26 of 255 is about 10 percent ink.
    for (int k = 0; k < 4; ++k)
        EXPECT_LT(t[k], 26) << k;  // paper white: (almost) no ink
    // The last step starts at byte 340 and magenta is its second byte. The recipe's 0.9 would be
    // about 230, so the limit of 150 checks for a strong magenta and not for an exact value.
    EXPECT_GT(t[85 * 4 + 1], 150); // magenta at full tint
}

TEST(ProfileServices, MissingAlternates) {
    fptest::TempDir dir;
    TestDoc doc(1);
    CosDoc c = doc.cos();
    // Builds an ICCBased space from a profile and closes the handle. Little CMS is asked twice:
    // with a null buffer it only reports the size, then it fills a buffer of that size.
    auto iccStream = [&](cmsHPROFILE h, bool withAlternate) {
        cmsUInt32Number size = 0;
        cmsSaveProfileToMem(h, nullptr, &size);
        std::string bytes(size, '\0');
        cmsSaveProfileToMem(h, bytes.data(), &size);
        cmsCloseProfile(h);
        CosObj attrs = dict(c);
        // Three components fit both the sRGB and the Lab profile, so the count cannot decide
        // between the two expected alternates; the profile itself must.
        CosDictPutKeyString(attrs, "N", integer(c, 3));
        // DeviceGray does not match three components on purpose: if an existing alternate were
        // replaced, the result would read DeviceRGB and the test would notice.
        if (withAlternate)
            CosDictPutKeyString(attrs, "Alternate", name(c, "DeviceGray"));
        CosObj s = stream(c, bytes, attrs);
        CosObj space = CosNewArray(c, true, 2);
        CosArrayPut(space, 0, name(c, "ICCBased"));
        CosArrayPut(space, 1, s);
        return space;
    };
    auto alternateOf = [](CosObj space) {
        return CosDictGetKeyString(CosStreamDict(CosArrayGet(space, 1)), "Alternate");
    };
    CosObj rgb = iccStream(cmsCreate_sRGBProfile(), false);
    CosObj lab = iccStream(cmsCreateLab4Profile(nullptr), false);
    CosObj kept = iccStream(cmsCreate_sRGBProfile(), true);
    CosObj rgbBase = iccStream(cmsCreate_sRGBProfile(), false);
    // A palette with highest index 0 has a single entry, here pure red. Its string holds zero
    // bytes, so the length of 3 has to be given explicitly.
    CosObj indexed = CosNewArray(c, false, 4);
    CosArrayPut(indexed, 0, name(c, "Indexed"));
    CosArrayPut(indexed, 1, rgbBase);
    CosArrayPut(indexed, 2, integer(c, 0));
    CosArrayPut(indexed, 3, CosNewString(c, false, "\xff\x00\x00", 3));
    CosObj labAlt = iccStream(cmsCreateLab4Profile(nullptr), false);
    // A linear function from white at tint 0 to Lab 50, 70, 40 at tint 1. Its three outputs match
    // the three components of the alternate space.
    CosObj tint = dict(c, true);
    CosDictPutKeyString(tint, "FunctionType", integer(c, 2));
    CosDictPutKeyString(tint, "Domain", numbers(c, {0, 1}));
    CosDictPutKeyString(tint, "C0", numbers(c, {100, 0, 0}));
    CosDictPutKeyString(tint, "C1", numbers(c, {50, 70, 40}));
    CosDictPutKeyString(tint, "N", integer(c, 1));
    CosObj separation = CosNewArray(c, false, 4);
    CosArrayPut(separation, 0, name(c, "Separation"));
    CosArrayPut(separation, 1, name(c, "Spot"));
    CosArrayPut(separation, 2, labAlt);
    CosArrayPut(separation, 3, tint);

    // The space that is read and the ICC space whose stream is checked are kept apart, because for
    // Indexed and Separation the profile sits one level deeper.
    struct Case {
        const char* label;
        CosObj space;
        CosObj icc;
        std::string alternate;
    };
    const Case cases[] = {
        {"RGB profile", rgb, rgb, "DeviceRGB"},
        {"Lab profile", lab, lab, "Lab"},
        {"Alternate present", kept, kept, "DeviceGray"},
        {"Indexed base", indexed, rgbBase, "DeviceRGB"},
        {"Separation alternate", separation, labAlt, "Lab"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.label);
        PDFCSpace space;
        space.read(ASAtomNull, k.space);
        addMissingAlternate(space);
        CosObj alt = alternateOf(k.icc);
        // A Lab space is an array whose first element is the name, while device spaces are bare
        // names.
        if (CosObjGetType(alt) == CosArray)
            EXPECT_EQ(atomText(CosArrayGet(alt, 0)), k.alternate);
        else
            EXPECT_EQ(atomText(alt), k.alternate);
    }
    // The written Lab alternate reads as a Lab space, and the document stays sound.
    PDFCSpace written;
    written.read(ASAtomNull, alternateOf(lab));
    EXPECT_EQ(written.kind(), PDFCSpace::kLab);
    // The operand counts follow the spaces: three components for the RGB profile, one tint for
    // Separation and one palette index for Indexed. The resource names set below must match those
    // used here.
    const std::string content = "/CS0 cs 1 0 0 sc 0 0 100 100 re f /CS1 cs 1 sc 100 0 100 100 re "
                                "f /CS2 cs 0 sc 200 0 100 100 re f\n";
    setContents(doc, 0, content);
    CosObj res = pdfPageResources(c, doc.page(0));
    CosObj spaces = pdfDictGetOrNewDict(c, res, ASAtomFromString("ColorSpace"), {.sizeHint = 3});
    CosDictPutKeyString(spaces, "CS0", rgb);
    CosDictPutKeyString(spaces, "CS1", separation);
    CosDictPutKeyString(spaces, "CS2", indexed);
    const fs::path file = dir / "alternates.pdf";
    doc.save(file);
    EXPECT_EQ(checkAll(file), "");
}

TEST(ProfileServices, ParameterAndInkFiles) {
    const std::string folder = (fptest::binaryDir() / "resources/profiles").string() + "/";
    const std::string standard =
        (fptest::sourceDir() / "resources/ColorManagement/Standard EURO").string();
    std::unique_ptr<CmmPara> para;
    std::unique_ptr<SColTable> inks;
    ASSERT_TRUE(loadColorMatchFile(standard.c_str(), &para, &inks, folder.c_str()));
    ASSERT_TRUE(para && inks);
    // The stored name has no folder; the folder is passed to the loader separately.
    EXPECT_STREQ(para->profileNameOf(CmmPara::kOutput), "FOGRA39_coated.icc");
    EXPECT_TRUE(para->pdfxCreate);
    // Only the parameter set when only it is asked.
    std::unique_ptr<CmmPara> alone;
    EXPECT_TRUE(loadColorMatchFile(standard.c_str(), &alone, nullptr, folder.c_str()));
    EXPECT_TRUE(alone && alone->isEqual(*para));

    fptest::TempDir dir;
    const std::string newer = (dir / "newer").string();
    // The stream temporaries close at the end of their statements, so both files are complete
    // before they are loaded.
    std::ofstream(newer) << "CMM_VERS=7\nOUT_PROFILE=FOGRA39_coated.icc\n";
    const std::string badInks = (dir / "inks").string();
    std::ofstream(badInks) << "CMM_VERS=1\nSCT_VERS=9\n";
    for (const std::string& path : {(dir / "missing").string(), newer, badInks}) {
        SCOPED_TRACE(path);
        // Both pointers start out filled, so finding null afterwards proves that a failed load
        // clears them, whichever part of the file caused the failure.
        para = std::make_unique<CmmPara>();
        inks = std::make_unique<SColTable>();
        EXPECT_FALSE(loadColorMatchFile(path.c_str(), &para, &inks, folder.c_str()));
        EXPECT_EQ(para, nullptr);
        EXPECT_EQ(inks, nullptr);
    }
}
