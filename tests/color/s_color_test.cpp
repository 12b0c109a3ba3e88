/*
 * Checks SColor, a named ink with component values, through its public calls and a few free
 * functions that parse names, types and purposes. Most tests walk a table of cases, build a fresh
 * ink per row and compare exact results, with SCOPED_TRACE naming the row that fails. Inks built
 * with no components take their values from the name, which much of the rest relies on. SColTable
 * supplies colorant lists where an ink mixes several others. The setter and alias tests reuse one
 * ink, so there the order of calls is part of what is checked.
 */
#include "color/s_color.h"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "color/s_col_table.h"

namespace {

// Copies the components out so that one EXPECT_EQ compares both the count and the values.
std::vector<double> values(const SColor& c) {
    return std::vector<double>(c.getComponents(), c.getComponents() + c.getComponentCount());
}

} // namespace

TEST(SColor, DefaultValuesComeFromTheName) {
    struct Case {
        const char* name;
        std::vector<double> cmyk;
        // What setDefaultValues returns: 0 for a name it knows, 1 when it falls back to the cyan
        // and yellow mix {1, 0, 1, 0}, and the digit's character for an xInspL_ name. Lower-case
        // "magenta" gets the fallback, so the lookup is case-sensitive.
        int result;
    };
    const Case cases[] = {
        {"Cyan", {1, 0, 0, 0}, 0},          {"M", {0, 1, 0, 0}, 0},
        {"Yellow", {0, 0, 1, 0}, 0},        {"K", {0, 0, 0, 1}, 0},
        {"All", {1, 1, 1, 1}, 0},           {"Green", {1, 0, 1, 0}, 0},
        {"Default", {0, 0, 0, 0.5}, 0},     {"Red", {0, 1, 1, 0}, 0},
        {"Blue", {1, 1, 0, 0}, 0},          {"Orange", {0, 0.6, 1, 0}, 0},
        {"Violet", {0.45, 1, 0, 0}, 0},     {"xInspL_2", {0, 0, 0, 0.4}, '2'},
        {"xInspL_9", {0, 0, 0, 0.05}, '9'}, {"White", {0, 0, 0, 0}, 0},
        {"PANTONE 123 C", {1, 0, 1, 0}, 1}, {"magenta", {1, 0, 1, 0}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A count of 0 with a null pointer makes the constructor itself fill in the values, which
        // is why they are compared before setDefaultValues is called.
        SColor ink(c.name, 0, 0, nullptr, -1);
        EXPECT_EQ(values(ink), c.cmyk);
        EXPECT_EQ(ink.setDefaultValues(), c.result);
    }
}

TEST(SColor, NameTestsAreExactAndCaseSensitive) {
    SColor black("Black", 0, 0, nullptr, -1);
    SColor lower("black", 0, 0, nullptr, -1);
    SColor none;
    EXPECT_TRUE(black.IsBlack());
    EXPECT_FALSE(lower.IsBlack());
    EXPECT_FALSE(none.IsBlack());
    // An ink without a name does not match a null name either; two nulls are not a match.
    EXPECT_FALSE(none.hasName(nullptr));
    EXPECT_FALSE(black.hasName(nullptr));
    EXPECT_TRUE(black.IsProcessColor());
    // Orange and Blue fall into different groups: Orange passes only the OG test here, while Blue
    // passes isProcessName and fails the OG test.
    EXPECT_FALSE(SColor("Orange", 0, 0, nullptr, -1).IsProcessColor());
    EXPECT_TRUE(SColor("Orange", 0, 0, nullptr, -1).isProcessNameOG());
    EXPECT_FALSE(SColor("Blue", 0, 0, nullptr, -1).isProcessNameOG());
    EXPECT_TRUE(SColor("Blue", 0, 0, nullptr, -1).isProcessName());

    struct Case {
        const char* name;
        bool inspection, plate, plateL, pantone, pantoneAny, hks;
    };
    // The rows sit on the edges of the rules: S8 is a plate name and S9 is not, L2 counts only
    // with LPlates::Included, and a bare "PANTONE" or "HKS" with nothing after it is no match,
    // even with case ignored.
    const Case cases[] = {
        {"xInspL_3", true, false, false, false, false, false},
        {"InspL_3", false, false, false, false, false, false},
        {"X", false, true, true, false, false, false},
        {"A", false, false, false, false, false, false},
        {"S8", false, true, true, false, false, false},
        {"S9", false, false, false, false, false, false},
        {"L2", false, false, true, false, false, false},
        {"PANTONE 1", false, false, false, true, true, false},
        {"Pantone 1", false, false, false, false, true, false},
        {"PANTONE", false, false, false, false, false, false},
        {"HKS 4", false, false, false, false, false, true},
        {"HKS", false, false, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Four explicit zeros replace the defaults, so the answers below can depend only on the
        // name.
        SColor ink(c.name, 0, 4, std::vector<double>(4).data(), -1);
        EXPECT_EQ(ink.isInspectionColor(), c.inspection);
        EXPECT_EQ(ink.isShortPlateName(SColor::LPlates::Excluded), c.plate);
        EXPECT_EQ(ink.isShortPlateName(SColor::LPlates::Included), c.plateL);
        EXPECT_EQ(ink.isPantone(PrefixCase::Matched), c.pantone);
        EXPECT_EQ(ink.isPantone(PrefixCase::Ignored), c.pantoneAny);
        EXPECT_EQ(ink.isHKS(PrefixCase::Matched), c.hks);
        EXPECT_EQ(isPantoneName(c.name, PrefixCase::Matched), c.pantone);
        EXPECT_EQ(isPantoneName(c.name, PrefixCase::Ignored), c.pantoneAny);
        EXPECT_EQ(isHKSName(c.name, PrefixCase::Matched), c.hks);
    }
    EXPECT_TRUE(isHKSName("hks 43 K", PrefixCase::Ignored));
    EXPECT_FALSE(isHKSName("hks 43 K", PrefixCase::Matched));
    EXPECT_FALSE(isPantoneName(nullptr, PrefixCase::Ignored));
}

TEST(SColor, AliasAndOutputRules) {
    SColor ink("Spot", 0, 0, nullptr, -1);
    // An alias equal to the ink's own name is not kept, so getAlias stays null.
    ink.setAlias("Spot");
    EXPECT_EQ(ink.getAlias(), nullptr);
    // 5 is not stored as an output: it turns into output 0 plus the alias "Yellow".
    ink.setOutput(5);
    EXPECT_EQ(ink.getOutput(), 0);
    EXPECT_STREQ(ink.getAlias(), "Yellow");
    ink.setOutput(1);
    EXPECT_EQ(ink.getOutput(), 1);
    EXPECT_EQ(ink.getAlias(), nullptr);
    ink.setAlias("PANTONE 300 C");
    // Output 0 leaves an alias in place, whereas 1 and 2 clear it.
    ink.setOutput(0);
    EXPECT_STREQ(ink.getAlias(), "PANTONE 300 C");
    ink.setOutput(2);
    EXPECT_EQ(ink.getAlias(), nullptr);
    // 9 is out of range and ignored, so the 2 set before remains.
    ink.setOutput(9);
    EXPECT_EQ(ink.getOutput(), 2);
}

TEST(SColor, KeysShortNamesAndPlates) {
    struct Case {
        const char* name;
        // -1 means that the row does not check the key; it is not an expected result.
        int key;
        const char* shortName;
        // Index with the argument true, where B is 0 and S8 is 15. With false the count starts at
        // X, so those indexes are 4 lower and B and Y give -1.
        int plateAll;
        int plate;
    };
    // The key of "AB" weights characters by their position from 1: 65 × 1 + 66 × 2 = 197. Cyan,
    // Black and None have small fixed keys instead. Short names shorten the Pantone prefix to
    // "Pan" and drop the spaces, but only if something follows it; the name with a byte above 127
    // passes through unchanged, space included.
    const Case cases[] = {
        {"AB", 65 + 66 * 2, "AB", -1, -1},
        {"Cyan", 2, "C", -1, -1},
        {"Black", 5, "K", -1, -1},
        {"None", 13, "None", -1, -1},
        {"PANTONE 185 C", -1, "Pan185C", -1, -1},
        {"pantone Warm Red", -1, "PanWarmRed", -1, -1},
        {"Pantone", -1, "Pantone", -1, -1},
        {"Gr\xfcn 1", -1, "Gr\xfcn 1", -1, -1},
        {"B", -1, "B", 0, -1},
        {"Y", -1, "Y", 3, -1},
        {"X", -1, "X", 4, 0},
        {"V", -1, "V", 7, 3},
        {"S1", -1, "S1", 8, 4},
        {"S8", -1, "S8", 15, 11},
        {"L1", -1, "L1", -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SColor ink(c.name, 0, 0, nullptr, -1);
        if (c.key >= 0) {
            EXPECT_EQ(ink.getOrderKey(), c.key);
        }
        EXPECT_EQ(ink.getShortName(), c.shortName);
        EXPECT_EQ(ink.getPlateIndex(true), c.plateAll);
        EXPECT_EQ(ink.getPlateIndex(false), c.plate);
    }
    char small[4];
    // Four bytes hold three characters and the terminator. The result is the length written, 3,
    // not the 7 of the full "Pan185C".
    EXPECT_EQ(SColor("PANTONE 185 C", 0, 0, nullptr, -1).getShortName(small, sizeof small), 3);
    EXPECT_STREQ(small, "Pan");
    EXPECT_STREQ(lastWord("PANTONE 185 C"), "C");
    EXPECT_STREQ(lastWord("Word"), "");
}

TEST(SColor, TypeAndPurposeCodes) {
    struct TypeCase {
        const char* text;
        int code;
    };
    // Full words win over the first letter: "OpaqueIgnore" must not stop at "Opaque", while "Oxx"
    // and "Dx" fall back to the code of their initial.
    for (const TypeCase& c : std::vector<TypeCase>{{"Dx", 5},
                                                   {"Transparent", 1},
                                                   {"Opaque", 2},
                                                   {"OpaqueIgnore", 3},
                                                   {"Opacity", 4},
                                                   {"Oxx", 4},
                                                   {"Normal", 0},
                                                   {"", 0}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parseColorType(c.text), c.code);
    }
    // A code outside the known types is named "Normal" rather than giving null.
    EXPECT_STREQ(getColorTypeName(9), "Normal");
    EXPECT_STREQ(getColorTypeName(5), "Dieline");
    // "Bx" and "Px" show the fallback by initial. Among the CFF2 names the longer
    // "CuttingCreasing" must not be taken for "Cutting", a numbered line gives 100 plus its number
    // (7 becomes 107), and an unknown CFF2 text gives 199.
    for (const TypeCase& c : std::vector<TypeCase>{{"Backing", 10},
                                                   {"Braille", 12},
                                                   {"Background", 3},
                                                   {"Bx", 3},
                                                   {"Coating", 2},
                                                   {"CFF2-CuttingCreasing", 104},
                                                   {"CFF2-PartialCutting", 147},
                                                   {"CFF2-Cutting", 101},
                                                   {"CFF2-Bleed", 192},
                                                   {"CFF2 Line 7", 107},
                                                   {"CFF2 Line 99", 199},
                                                   {"CFF2 other", 199},
                                                   {"Emboss", 13},
                                                   {"Proof", 4},
                                                   {"Printing", 1},
                                                   {"Px", 1},
                                                   {"Tool", 5},
                                                   {"xyz", 0},
                                                   {"", 0}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parseColorPurpose(c.text), c.code);
    }
    EXPECT_STREQ(getColorPurposeName(145), "CFF2-Axes");
    // The codes have gaps: 146 has no name although 145 does and 147 is a valid parse result.
    EXPECT_STREQ(getColorPurposeName(146), "Unknown");
}

TEST(SColor, SettersModelAndCopies) {
    SColor ink("Spot", 0, 0, nullptr, -1);
    const double lab[3] = {50, 20, -30};
    ink.setLab(lab);
    EXPECT_TRUE(ink.IsLab());
    EXPECT_EQ(ink.getLabParams()[0], 0.9642);
    EXPECT_EQ(ink.getLabParams()[3], -128);
    EXPECT_EQ(ink.getLabParams()[10], 100);
    ink.setLabCurve(95, 1, 2, 1.5, 1, 1);
    EXPECT_EQ(ink.getLabParams()[13], 1.5);
    const double rgb[3] = {1, 0, 0};
    // Switching to RGB drops the Lab parameters, so a pointer fetched earlier must not be used
    // after this.
    ink.setRGB(rgb);
    EXPECT_TRUE(ink.IsRGB());
    EXPECT_EQ(ink.getLabParams(), nullptr);

    SColTable forty(40, nullptr);
    for (int i = 0; i < 40; ++i)
        forty.add(
            std::make_unique<SColor>(("Ink " + std::to_string(i)).c_str(), 0, 0, nullptr, -1));
    std::vector<double> v(40, 0.5);
    // 40 colorants are cut to 32, the most components an ink takes here.
    ink.setDevN(v.data(), &forty);
    EXPECT_EQ(ink.getComponentCount(), 32);
    EXPECT_NE(ink.getColorants(), nullptr);

    SColTable process(10, nullptr);
    process.addProcessColors();
    // A table holding just the process colours turns the ink into plain CMYK, without a colorant
    // list.
    ink.setDevN(v.data(), &process);
    EXPECT_EQ(ink.getColorants(), nullptr);
    EXPECT_TRUE(ink.isCMYK());

    // Longer text is truncated to 127 characters, not refused.
    ink.setScreening(std::string(200, 's').c_str());
    EXPECT_EQ(strlen(ink.getScreening()), 127u);
    EXPECT_EQ(ink.getCalibration(), nullptr);
    ink.setCalibration("cal");
    ink.setScreening("");
    EXPECT_EQ(ink.getScreening(), nullptr);
    EXPECT_STREQ(ink.getCalibration(), "cal");

    const double bg[4] = {0.1, 0.2, 0.3, 0.4};
    ink.setCMYKBG(bg, 0, 1);
    ink.setCreateColor(new SColor("Create", 0, 0, nullptr, -1), SColor::Kept::Adopted);
    SColor copy(ink, false);
    EXPECT_TRUE(copy.isEqual(ink));
    // The copy owns a separate create colour: renaming it leaves the source's name alone, and
    // isEqual notices the difference.
    copy.getCreateColor()->setName("Other");
    EXPECT_FALSE(copy.isEqual(ink));
    EXPECT_STREQ(ink.getCreateColor()->getName(), "Create");
    EXPECT_TRUE(ink.hasSpecialSettings());
}

TEST(SColor, TintTableLastStepIsTheInk) {
    const double cmyk[4] = {0.2, 0.4, 0.6, 1};
    SColor ink("Spot", 0, 4, cmyk, -1);
    const uint8_t steps[3 * 4] = {0, 0, 0, 0, 9, 9, 9, 9, 1, 1, 1, 1};
    // The last step is overwritten with the ink's own colour, so the 1s passed in become 0.2 × 255
    // = 51, then 102, 153 and 255. Earlier steps keep their bytes, as the 9 shows.
    ink.setTintTable(steps, 3);
    ASSERT_EQ(ink.getTintSteps(), 3);
    const uint8_t* t = ink.getTintTable();
    EXPECT_EQ(t[4], 9);
    EXPECT_EQ(t[8], 51);
    EXPECT_EQ(t[9], 102);
    EXPECT_EQ(t[10], 153);
    EXPECT_EQ(t[11], 255);
    // One step is too few for a table, and the call also discards the previous one.
    ink.setTintTable(steps, 1);
    EXPECT_EQ(ink.getTintSteps(), 0);

    const double lab[3] = {50, 0, 127};
    SColor labInk("L", nullptr, lab, 0, -1, nullptr, nullptr);
    // Two steps of three bytes, all zero, so the non-zero bytes from index 3 on can only come from
    // the ink.
    const uint8_t labSteps[6] = {};
    labInk.setTintTable(labSteps, 2);
    EXPECT_EQ(labInk.getTintTable()[3], 128); // 50 / 100 × 255 + 0.5
    EXPECT_EQ(labInk.getTintTable()[4], 128); // (0 + 128) / 255 × 255
    EXPECT_EQ(labInk.getTintTable()[5], 255);
}

TEST(SColor, Conversions) {
    struct Case {
        const char* name;
        std::vector<double> components;
        std::vector<double> cmyk;
    };
    // Components five to seven act as orange, green and blue, then the part common to C, M and Y
    // moves to K. "seven mixed": 0.5 orange adds M 0.3 and Y 0.5, giving {0.5, 0.3, 1, 0}; moving
    // 0.3 leaves {0.2, 0, 0.7, 0.3}. "six overflows" reaches {2, 1.6, 3, 0}; moving 1.6 leaves
    // {0.4, 0, 1.4, 1.6}, and only then are values cut to 1. Cutting first would give pure black.
    const Case cases[] = {
        {"gray", {0.25}, {0, 0, 0, 0.75}},
        {"rgb gray", {0.5, 0.5, 0.505}, {0, 0, 0, (0.5 + 0.5 + 0.495) / 3}},
        {"rgb", {1, 0, 0}, {0, 1, 1, 0}},
        {"seven with blue", {0, 0, 0, 0, 0, 0, 1}, {1, 1, 0, 0}},
        {"seven mixed", {0.5, 0, 0.5, 0, 0.5, 0, 0}, {0.2, 0, 0.7, 0.3}},
        {"six overflows", {1, 1, 1, 0, 1, 1}, {0.4, 0, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SColor ink("Spot", 0, static_cast<int>(c.components.size()), c.components.data(), -1);
        double cmyk[4];
        EXPECT_TRUE(ink.getCMYK(cmyk));
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(cmyk[k], c.cmyk[k], 1e-9) << k;
    }
    // Lab goes through RGB; an RGB of the stored Lab value takes precedence over CMYK.
    const double cmyk[4] = {1, 0, 0, 0};
    SColor withLab("Spot", 0, 4, cmyk, -1);
    const double lab[3] = {50, 0, 0};
    withLab.setLabValue(lab);
    double rgb[3], back[4];
    ASSERT_TRUE(withLab.getRGB(rgb));
    // Equal red and green show that the neutral Lab value was used, since the cyan components
    // would give a far lower red.
    EXPECT_NEAR(rgb[0], rgb[1], 0.01);
    ASSERT_TRUE(withLab.getCMYK(back));
    EXPECT_EQ(back[0], 1);
    double gotLab[3];
    SColor magenta("Magenta", 0, 0, nullptr, -1);
    ASSERT_TRUE(magenta.getLab(gotLab));
    EXPECT_EQ(gotLab[1], 74);

    SColor strongest("S", 0, 4, std::vector<double>{0.304, 0.5, 0.005, 0.9}.data(), -1);
    // The two largest values, 0.5 and 0.9, stay in their positions and the others become 0.
    EXPECT_EQ(strongest.keepStrongest(2, 0), 2);
    EXPECT_EQ(values(strongest), (std::vector<double>{0, 0.5, 0, 0.9}));

    SColor gray("G", 0, 1, std::vector<double>{0.5}.data(), -1);
    EXPECT_TRUE(gray.convertTo(4));
    EXPECT_TRUE(gray.isCMYK());
    // False because the ink is CMYK already and there is nothing to convert.
    EXPECT_FALSE(gray.convertTo(4));
    EXPECT_TRUE(gray.convertByCode(5));
    EXPECT_TRUE(gray.IsLab());
    EXPECT_FALSE(gray.convertByCode(3));
}

TEST(SColor, MapsOntoColorantsOfAnotherTable) {
    SColTable target(10, nullptr);
    target.addProcessColors();
    target.add(
        std::make_unique<SColor>("Spot", 0, 4, std::vector<double>{0, 0.5, 1, 0}.data(), -1));
    SColTable own(10, nullptr);
    own.add(std::make_unique<SColor>("Spot", 0, 0, nullptr, -1));
    own.add(std::make_unique<SColor>("Other", 0, 4, std::vector<double>{1, 0, 0, 0.5}.data(), -1));
    // 0.3 of "Spot" and 0.8 of "Other". Spot has a namesake in the target and goes to its slot,
    // index 4, unchanged. Other has none, so its CMYK is scaled in: 0.8 × 1 for Cyan and 0.8 × 0.5
    // = 0.4 for Black.
    SColor ink("Mix", 0, std::vector<double>{0.3, 0.8}.data(), &own, -1);
    double v[5];
    ASSERT_TRUE(ink.mapToColorants(target, v));
    EXPECT_EQ(v[4], 0.3);
    EXPECT_NEAR(v[0], 0.8, 1e-12);
    EXPECT_NEAR(v[3], 0.4, 1e-12);
    // Magenta stays 0: a matched spot is not also broken down into the target's recipe, which
    // would add 0.3 × 0.5 here.
    EXPECT_EQ(v[1], 0);

    SColor gray("G", 0, 1, std::vector<double>{0.25}.data(), -1);
    ASSERT_TRUE(gray.mapToColorants(target, v));
    EXPECT_EQ(v[3], 0.75);
    // The slot held 0.3 from the previous call, so the mapping clears colorants it does not use.
    EXPECT_EQ(v[4], 0);
}

TEST(SColor, SampleGridRefusesASmallBuffer) {
    SColor ink("S", 0, 4, std::vector<double>{0.5, 0, 0.95, 0}.data(), -1);
    std::vector<uint16_t> out(4 * 100, 7);
    // Cyan 0.3 .. 0.7 in 4 steps (5 values); Yellow 0.75 .. 1 (3 values within 1).
    int n = ink.makeSampleGrid(5, out.data(), out.size(), 0.2, 4);
    // The step is 2 × 0.2 / 4 = 0.1, so Yellow has 0.75, 0.85 and 0.95 while 1.05 and 1.15 are
    // left out. 5 × 3 = 15 samples of four values fill 60 entries, with Cyan changing slowest.
    ASSERT_EQ(n, 15);
    EXPECT_EQ(out[0], static_cast<uint16_t>(0.3 * 65535 + 0.5));
    EXPECT_EQ(out[2], static_cast<uint16_t>(0.75 * 65535 + 0.5));
    EXPECT_EQ(out[1], 0);
    EXPECT_EQ(out[14 * 4], static_cast<uint16_t>(0.7 * 65535 + 0.5));
    // The first entry past the grid was 7 and is now 0: the unused part of the buffer is cleared
    // too.
    EXPECT_EQ(out[15 * 4], 0);
    // 56 entries are one sample short of the 60 needed. The call returns -1 and the 7 shows that
    // it fails before writing.
    std::vector<uint16_t> small(4 * 14, 7);
    EXPECT_EQ(ink.makeSampleGrid(5, small.data(), small.size(), 0.2, 4), -1);
    EXPECT_EQ(small[0], 7);
}
