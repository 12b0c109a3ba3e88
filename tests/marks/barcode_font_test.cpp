/*
 * Checks how a barcode font normalises names, measures text with no PDF font loaded, adjusts its
 * writing mode to the character set, and stores itself in a config file under keys ending in an
 * index. Each test builds its own fonts, so the order of tests is irrelevant.
 */
#include "marks/barcode_font.h"

#include <gtest/gtest.h>

#include "base/config_file.h"
#include "base/object.h"

TEST(BarcodeFont, NamesStylesAndDisplayNames) {
    BarcodeFont f;
    f.SetName("ABCDEF+Arial-Bold");
    EXPECT_STREQ(f.GetName(), "Arial-Bold");
    f.SetName("Times Roman");
    EXPECT_STREQ(f.GetName(), "Times-Roman");
    // The second argument names the encoding, so that exact suffix and its hyphen are cut while
    // the hyphen inside the font's own name stays.
    f.SetName("KozMinPr6N-Regular-90ms-RKSJ-H", "90ms-RKSJ-H");
    EXPECT_STREQ(f.GetName(), "KozMinPr6N-Regular");

    struct Case {
        const char* name;
        // Bold adds 1 and italic or oblique adds 2, so BoldOblique gives 3.
        int style;
        const char* display;
    } cases[] = {{"Helvetica-BoldOblique", 3, "Arial"},
                 {"Arial,Bold", 1, "Arial"},
                 {"Times-Italic", 2, "Times"},
                 {"Courier", 0, "Courier New"},
                 {"Helvetica-Bold", 1, "Arial"},
                 {"Times-Roman", 0, "Times New Roman"},
                 {"Times-Bold", 1, "Times"},
                 {"Courier-Oblique", 2, "Courier New"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BarcodeFont g(c.name);
        EXPECT_EQ(g.GetStyle(), c.style);
        EXPECT_EQ(g.GetDisplayName(), c.display);
    }
}

TEST(BarcodeFont, MeasuresWithoutALoadedFont) {
    BarcodeFont f;
    EXPECT_NEAR(f.GetCapHeight(10), 7.18, 1e-9);
    f.SetCharSet(2);
    EXPECT_NEAR(f.GetCapHeight(10), 7.42, 1e-9);
    BarcodeFont h;
    // Three lines at size 10 with spacing 1.2: 10 + 2 * 12 = 34.
    EXPECT_NEAR(h.GetTextHeight(10, "a\nb\nc", 0, 1.2), 34, 1e-9);
    BarcodeFont courier("Courier");
    EXPECT_NEAR(courier.GetTextWidth(10, "ABC", 0, 1.2), 18, 1e-9);
    // The widest line counts, not the sum: four Courier glyphs of 600 units at size 10 give 24.
    EXPECT_NEAR(courier.GetTextWidth(10, "ABC\nABCD", 0, 1.2), 24, 1e-9);
    // Helvetica's own widths: "0" is 556 units.
    EXPECT_NEAR(h.GetTextWidth(10, "00", 0, 1.2), 11.12, 1e-9);
    // Set 2 without a loaded font has no widths.
    EXPECT_EQ(f.GetTextWidth(10, "ABC", 0, 1.2), 0);
}

TEST(BarcodeFont, CharacterSetsAndWritingModes) {
    BarcodeFont f;
    f.SetCharSet(12);
    EXPECT_EQ(f.GetWritingMode(), 2);
    EXPECT_STREQ(f.GetName(), "Arial");
    f.SetCharSet(0);
    EXPECT_EQ(f.GetWritingMode(), 1);
    EXPECT_STREQ(f.GetName(), "Helvetica");
    f.SetCharSet(2);
    f.SetWritingMode(2);
    // Set 2 turns mode 2 into 1 but accepts 0 below; set 0 turns even 0 into 1.
    EXPECT_EQ(f.GetWritingMode(), 1);
    f.SetWritingMode(0);
    EXPECT_EQ(f.GetWritingMode(), 0);
    BarcodeFont g;
    g.SetWritingMode(0);
    EXPECT_EQ(g.GetWritingMode(), 1);
}

TEST(BarcodeFont, SettingsKeys) {
    ObjRef<ConfigFile> cfg = ObjRef<ConfigFile>::adopt(new ConfigFile());
    BarcodeFont jp;
    jp.SetCharSet(2);
    jp.WriteSettings(*cfg, 1);
    // Find answers Count() for an absent key: set 2 stores no character range, unlike the Western
    // font below.
    EXPECT_EQ(cfg->Find("BCFtCR1"), cfg->Count());
    const char* t = nullptr;
    ASSERT_EQ(cfg->GetString("BCFtNm1", &t), 0);
    EXPECT_STREQ(t, "KozMinPr6N-Regular");
    BarcodeFont west;
    west.WriteSettings(*cfg, 0);
    ASSERT_EQ(cfg->GetString("BCFtCR0", &t), 0);
    EXPECT_STREQ(t, "32 126");
    BarcodeFont back;
    back.ReadSettings(*cfg, 1);
    EXPECT_TRUE(back.IsEqual(jp));
}
