/*
 * Exercises MarkColor as a value that can be built from a name or from four components with a
 * tint, classified as empty or basic, compared, and carried through ConfigFile keys. The first two
 * tests use independent colours. The settings test depends on its order: one ConfigFile is shared
 * by the steps, and the string under BCFc6 is overwritten between reads.
 */
#include "marks/mark_color.h"

#include <gtest/gtest.h>

#include "base/config_file.h"
#include "base/object.h"

TEST(MarkColor, SetByNameValuesAndTint) {
    MarkColor black;
    black.Set("Black", nullptr, 0.5);
    EXPECT_FALSE(black.HasStoredName());
    EXPECT_EQ(black.black(), 1);
    EXPECT_EQ(black.tint(), 0.5);
    EXPECT_STREQ(black.GetName(), "Black");

    MarkColor green("Green", nullptr, 1.0);
    EXPECT_STREQ(green.GetName(), "Green");
    EXPECT_EQ(green.cyan(), 1);
    EXPECT_EQ(green.yellow(), 1);
    EXPECT_TRUE(green.IsBasic());
    MarkColor red("Red", nullptr, 1.0);
    EXPECT_EQ(red.magenta(), 1);
    EXPECT_EQ(red.yellow(), 1);
    EXPECT_FALSE(red.IsBasic());

    const double v[4] = {0.2, 0.3, 0.4, 0.5};
    MarkColor process("", v, 0.7);
    // Once component values are given, the 0.7 passed as tint is dropped: it reads back as 1.0,
    // and magenta stays 0.3, unscaled.
    EXPECT_EQ(process.tint(), 1.0);
    EXPECT_EQ(process.magenta(), 0.3);
    EXPECT_STREQ(process.GetName(), "");
}

TEST(MarkColor, EmptyBasicAndEquality) {
    // Empty and basic are separate limits. 0.005 still counts as empty but is no longer basic,
    // while 0.004 is both.
    struct Case {
        double k;
        bool empty, basic;
    } cases[] = {
        {0.004, true, true}, {0.005, true, false}, {0.02, false, false}, {1.0, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.k);
        const double v[4] = {0, 0, 0, c.k};
        MarkColor m(v);
        EXPECT_EQ(m.IsEmpty(), c.empty);
        EXPECT_EQ(m.IsBasic(), c.basic);
    }
    // Equality has a tolerance: a difference of 0.0005 passes, 0.002 does not.
    const double a[4] = {0.5, 0, 0, 0}, b[4] = {0.5005, 0, 0, 0}, d[4] = {0.502, 0, 0, 0};
    EXPECT_TRUE(MarkColor(a).IsEqual(MarkColor(b)));
    EXPECT_FALSE(MarkColor(a).IsEqual(MarkColor(d)));
    MarkColor t;
    t.setTransparent(true);
    EXPECT_TRUE(t.IsBasic());
    EXPECT_FALSE(t.IsEqual(MarkColor()));
}

TEST(MarkColor, SettingsKeys) {
    ObjRef<ConfigFile> cfg = ObjRef<ConfigFile>::adopt(new ConfigFile());
    const double cyan[4] = {1, 0, 0, 0};
    MarkColor(cyan).WriteSettings(*cfg, "BCF", 6);
    const char* text = nullptr;
    ASSERT_EQ(cfg->GetString("BCFc6", &text), 0);
    // Fractions are stored as integers scaled by 100000; the sixth number is the transparency
    // flag.
    EXPECT_STREQ(text, "100000 0 0 0 100000 0");
    // Find returns Count() for an absent key. No name is stored here, so "Cyan" below comes back
    // from the values.
    EXPECT_EQ(cfg->Find("BCFn6"), cfg->Count());
    MarkColor back;
    back.ReadSettings(*cfg, "BCF", 6);
    EXPECT_STREQ(back.GetName(), "Cyan");
    EXPECT_FALSE(back.HasStoredName());

    // A string of five numbers, without the flag, reads as opaque.
    cfg->SetString("BCFc6", "0 0 0 100000 100000");
    back.ReadSettings(*cfg, "BCF", 6);
    EXPECT_FALSE(back.transparent());
    cfg->SetString("BCFc6", "0 0 0 100000 100000 1");
    back.ReadSettings(*cfg, "BCF", 6);
    EXPECT_TRUE(back.transparent());

    MarkColor spot("Pantone 185 C", nullptr, 0.8);
    spot.WriteSettings(*cfg, "BCT", 6);
    MarkColor spotBack;
    spotBack.ReadSettings(*cfg, "BCT", 6);
    EXPECT_TRUE(spotBack.IsEqual(spot));
    MarkColor::RemoveSettings(*cfg, "BCT", 6);
    EXPECT_EQ(cfg->Find("BCTn6"), cfg->Count());
}
