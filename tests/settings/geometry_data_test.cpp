// The geometry model without a document: its "Geo*" keys written and read back equal (lengths
// times 1000, also under a German locale), the unit of the defaults, stored set names (one in
// Windows-1252), the built-in set names, the format and tile sets after a deletion, copying and
// comparison, and the editing rules of the box, fit, tile, split and marks setters.
#include "settings/geometry_data.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "base/config_file.h"
#include "base/fixed_point.h"
#include "base/foreign_locale.h"
#include "color/s_col_table.h"
#include "color/s_color.h"
#include "settings/grid_data.h"
#include "settings/page_box_set.h"
#include "settings/settings_fixture.h"
#include "settings/split_data.h"
#include "support/test_support.h"
#include "toolui/settings_file.h"

namespace fs = std::filesystem;
using settingstest::Settings;

namespace {

// A page-box set of a fixed format (millimetres) in "PageBoxSets".
void writeFormatSet(const Settings& s, const std::string& name, double w, double h) {
    // The sets must be on disk before a GeometryData is built, since its constructor already
    // resolves set names to positions in the list.
    fs::create_directories(s.user() / "PageBoxSets");
    PageBoxSet set;
    set.setFormat(PageBoxSet::FormatSize::Fixed, w, h, PageBoxSet::FormatPlace::Centred, 0, 0,
                  kUnitMM);
    ASSERT_TRUE(set.saveSet((s.user() / "PageBoxSets").string(), name));
}

// Corners go in as left, bottom, right, top, in whatever length unit the model has at that moment;
// nothing is converted or put in order.
void setBox(double box[4], double x0, double y0, double x1, double y1) {
    box[0] = x0, box[1] = y0, box[2] = x1, box[3] = y1;
}

} // namespace

// One model saves its keys, and a second one, built from the same settings, must come out equal.
// The values differ from the defaults wherever possible, since a key that was not written or not
// read would otherwise go unnoticed.
TEST(GeometryPrefs, KeysWrittenReadBackEqualAlsoUnderAGermanLocale) {
    Settings settings;
    writeFormatSet(settings, "A3", 297, 420);
    writeFormatSet(settings, "Din A4", 210, 297);
    {
        GeometryData a;
        // Set numbers are positions in the sorted list: "A3" is 0 and "Din A4" is 1, so a model
        // without stored keys starts on "Din A4".
        EXPECT_EQ(a.formatSet, 1);
        // The unit comes first because SetLengthUnit converts the lengths already held. Set
        // afterwards, it would rescale the centimetre values assigned below.
        a.SetLengthUnit(kUnitCM);
        // Lengths are kept to a thousandth of the unit.
        a.regMarkOffset = 0.35;
        a.trimMarkLength = 0.85;
        a.trimMarkWidth = 0.009;
        a.regMarkWidth = 0.01;
        a.formatSet = 0;
        a.tileSet = 1;
        a.boxKind = 2;
        a.proofWidth = 0.025;
        a.proofDash = true;
        a.proofDraw[0] = true;
        a.proofSize = 9.5;
        a.proofFont = 2;
        a.scaleMode = 2;
        a.fitWidth = 21.5;
        a.fitHeight = 27.9;
        a.pageScaleX = 1.25;
        a.contentScaleY = 0.875;
        a.rotation = 5;
        a.rotationOn = true;
        a.pairing = 1;
        a.splitMode = 2;
        a.tileMode = 3;
        a.tileMirror = 1;
        a.sectionPages = 16;
        a.tileWidth = 10.5;
        a.tileHeight = 14.85;
        a.clipBox = 2;
        a.optiBox = 1;
        a.center = false;
        a.opti = false;
        a.trimMarkOffset = 0.3;
        a.regMarkLength = 0.5;
        a.regMarkSides = 1;
        a.useRegMarks = true;
        a.marksReplace = true;
        a.bleedLeft = 0.5;
        a.bleedTop = 0.125;
        a.bleedUseBox = false;
        a.SetMarkColor("Magenta");
        a.SavePrefs();
        EXPECT_EQ(Settings::value("GeoLenUnit"), "1");
        // 10.5 cm times 1000 is stored as the whole number 10500, and the bleed of 0.125 as 125.
        // The proof width and the page scale are also multiplied by 1000 but keep four decimals:
        // 0.025 becomes 25.0000.
        EXPECT_EQ(Settings::value("GeoTileW"), "10500");
        EXPECT_EQ(Settings::value("GeoBldT"), "125");
        EXPECT_EQ(Settings::value("GeoProofWidth"), "25.0000");
        EXPECT_EQ(Settings::value("GeoScalePageX"), "1250.0000");
        // The fit size is the exception among these lengths: it is stored as it stands, not times
        // 1000.
        EXPECT_EQ(Settings::value("GeoFitPageX"), "21.5000");
        EXPECT_EQ(Settings::value("GeoTileMode"), "3");
        EXPECT_EQ(Settings::value("GeoTMCol"), "Magenta");
        // The format is saved by name, and its position is not written, as positions shift when
        // sets are added or deleted.
        EXPECT_EQ(Settings::value("GeoScaleSetN"), "A3");
        EXPECT_EQ(Settings::value("GeoScaleSet"), "<missing>");

        // Switched on only after saving, so the keys hold decimal points while the reader runs
        // under a locale with a decimal comma. A parser that followed the locale would stop at the
        // point and read 27.9 as 27.
        fptest::ForeignLocale german;
        GeometryData b;
        EXPECT_EQ(b.lengthUnit(), kUnitCM);
        // The marks colour reads back by its name only.
        EXPECT_STREQ(b.markColor()->getName(), "Magenta");
        // Both models go back to the same table colour first, so that what the name alone cannot
        // restore does not upset the comparisons below.
        a.SetMarkColor("All");
        b.SetMarkColor("All");
        EXPECT_TRUE(b.proofColors()->isEqual(*a.proofColors()));
        // The base class part is compared by itself first, so a failure shows whether the common
        // settings or the geometry's own differ.
        EXPECT_TRUE(b.DialogData::IsEqual(a));
        EXPECT_TRUE(b.IsEqual(a));
        EXPECT_DOUBLE_EQ(b.fitHeight, 27.9);
        EXPECT_EQ(b.optiBox, 1);
        EXPECT_FALSE(b.opti);
        // Not assigned above, so this is the default coming through the round trip.
        EXPECT_TRUE(b.clip);
        if (!german.active())
            GTEST_LOG_(INFO) << "no German locale: read in the C locale only";
    }
    // Zero tile modes are not kept; a spot colour of the marks reads back as "All".
    GeometryData c;
    // This model starts with the tile mode 3 saved above. Saving zero must therefore remove the
    // old key, not just skip writing it; the same goes for the "Magenta" left in the colour key.
    c.tileMode = 0;
    c.tileMirror = 0;
    c.markColors()->add(std::make_unique<SColor>("PANTONE 185 C", 0, 0, nullptr, 0.0));
    c.SetMarkColor("PANTONE 185 C");
    ASSERT_STREQ(c.markColor()->getName(), "PANTONE 185 C");
    c.SavePrefs();
    EXPECT_EQ(Settings::value("GeoTileMode"), "<missing>");
    EXPECT_EQ(Settings::value("GeoTMCol"), "<missing>");
    GeometryData d;
    EXPECT_STREQ(d.markColor()->getName(), "All");
}

// Bleed and tile sizes have defaults in millimetres, mark offsets and proof width in points, and
// each is converted to the stored unit. In inches the 3 mm bleed becomes 3 / 25.4, about 0.118,
// and the 8 point offset 8 / 72, about 0.111. A key that is no number, such as "x", counts as
// missing.
TEST(GeometryPrefs, DefaultsFollowTheStoredUnitAndMissingKeysKeepTheirNaturalSize) {
    struct Case {
        const char* prefs;
        int unit;
        double bleed, tileWidth, trimOffset, proofWidth;
    } cases[] = {
        {"", kUnitMM, 3, 210, 8 * 25.4 / 72, 2 * 25.4 / 72},
        // A missing bleed key must not read as 3 inches.
        {"GeoLenUnit=3\n", kUnitInch, 3 / 25.4, 210 / 25.4, 8.0 / 72, 2.0 / 72},
        {"GeoLenUnit=2\nGeoBldL=9000\n", kUnitPoint, 9, 210 * 72 / 25.4, 8, 2},
        {"GeoLenUnit=4\nGeoTileW=x\n", kUnitMicron, 3000, 210000, 8 * 25400 / 72.0,
         2 * 25400 / 72.0},
    };
    for (const Case& c : cases) {
        Settings settings(c.prefs);
        GeometryData g;
        SCOPED_TRACE(c.prefs);
        EXPECT_EQ(g.lengthUnit(), c.unit);
        EXPECT_NEAR(g.bleedLeft, c.bleed, 1e-9);
        // Only the left bleed is stored in the point case: 9000 reads as 9 points. The right side
        // has no key and shows the default, 3 mm or about 8.504 points.
        EXPECT_NEAR(g.bleedRight, c.unit == kUnitPoint ? 3 * 72 / 25.4 : c.bleed, 1e-9);
        EXPECT_NEAR(g.tileWidth, c.tileWidth, 1e-9);
        EXPECT_NEAR(g.trimMarkOffset, c.trimOffset, 1e-9);
        EXPECT_NEAR(g.proofWidth, c.proofWidth, 1e-9);
    }
}

// A stored name wins its position in the sorted list. A format that cannot be found, or a position
// beyond the list such as 7, falls back to "Din A4" at 1, or to 0 where that set is absent. An
// unknown current set gives -1, and a stored tile position of -1 is kept.
TEST(GeometryPrefs, StoredSetNamesAreFoundAlsoInWindows1252AndMissingFormatsFallBack) {
    struct Case {
        const char* prefs;
        bool withA4;
        int current, format, tile;
    } cases[] = {
        // Sets: "A3", "Din A4", "Gr\xc3\xb6\xc3\x9f" "e" (sorted), or without "Din A4".
        {"GeoSetN=Gr\xf6\xdf" "e\n", true, 2, 1, 1},
        {"GeoSetN=Gr\xc3\xb6\xc3\x9f" "e\n", true, 2, 1, 1},
        {"GeoSetN=Gone\nGeoScaleSetN=Gone\nGeoTileSetN=A3\n", true, -1, 1, 0},
        {"GeoScaleSetN=Gone\n", false, -1, 0, 0},
        {"GeoScaleSet=1\nGeoTileSet=-1\n", true, -1, 1, -1},
        {"GeoScaleSet=7\n", true, -1, 1, 1},
    };
    for (const Case& c : cases) {
        Settings settings(c.prefs);
        writeFormatSet(settings, "A3", 297, 420);
        if (c.withA4)
            writeFormatSet(settings, "Din A4", 210, 297);
        // The literal is split before the "e" because a hex escape takes in all hex digits that
        // follow, and "e" is one.
        writeFormatSet(settings, "Gr\xc3\xb6\xc3\x9f" "e", 100, 100);
        GeometryData g;
        SCOPED_TRACE(c.prefs);
        EXPECT_EQ(g.currentSet(), c.current);
        EXPECT_EQ(g.formatSet, c.format);
        EXPECT_EQ(g.tileSet, c.tile);
    }
}

TEST(GeometrySets, BuiltInNamesAreTheDinSeriesAndTheUsFormats) {
    Settings settings;
    GeometryData g;
    struct Case {
        const char* name;
        bool factory;
    } cases[] = {
        {"Din A4", true},   {"din a4", true},   {"DIN A0", true},   {"Din A8", true},
        {"Din A9", false},  {"Din A10", false}, {"DIN A", false},   {"Din Ax", false},
        {"US-LETTER", true}, {"us-legal", true}, {"US-Letter 2", false}, {"User", false},
    };
    // Case is ignored but the whole name has to match: the DIN series ends at A8 with a single
    // digit, and "US-Letter 2" is a user's set.
    for (const Case& c : cases)
        EXPECT_EQ(g.IsFactorySet(c.name), c.factory) << c.name;
}

// Both numbers are positions in the list, so a deletion must move them. With B (1) deleted, a
// format on C goes from 2 to 1, a tile set on B itself becomes -1, and positions before the
// deleted one stay.
TEST(GeometrySets, FormatAndTileSetsKeepNamingTheirFilesAfterADeletion) {
    struct Case {
        int deleted, format, tile;
        int formatAfter, tileAfter;
    } cases[] = {
        {1, 2, 1, 1, -1}, {0, 2, 3, 1, 2}, {3, 2, 0, 2, 0}, {2, 2, 2, -1, -1},
    };
    for (const Case& c : cases) {
        Settings settings;
        for (const char* name : {"A", "B", "C", "D"})
            writeFormatSet(settings, name, 100, 200);
        GeometryData g;
        ASSERT_EQ(g.setNames().size(), 4u);
        g.formatSet = c.format;
        g.tileSet = c.tile;
        // The qualified call runs the base class selection only, which is enough to make the set
        // current for the deletion.
        g.DialogData::SelectSet(c.deleted);
        g.DeleteCurrentSet();
        EXPECT_EQ(g.setNames().size(), 3u);
        EXPECT_EQ(g.formatSet, c.formatAfter) << c.deleted;
        EXPECT_EQ(g.tileSet, c.tileAfter) << c.deleted;
        // The letters follow the list positions: 1 gives "B".
        EXPECT_FALSE(fs::exists(settings.user() / "PageBoxSets" / std::string(1, 'A' + c.deleted)));
    }
}

TEST(GeometryModel, CopiesCompareEqualAndUnitsConvertBackAndForth) {
    Settings settings;
    GeometryData a;
    // The split and grid parts are made on demand, so they are filled here to make sure that Clone
    // has them to copy.
    a.EnsureSplit()->FitToWidth(300);
    a.split()->SetPartCount(3);
    a.EnsureGrid()->xDistances[0] = 10;
    setBox(a.editedBox, 10, 20, 200, 280);
    std::unique_ptr<DialogData> b(a.Clone());
    EXPECT_TRUE(b->IsEqual(a));
    // The edited box takes no part.
    auto* g = static_cast<GeometryData*>(b.get());
    setBox(g->editedBox, 0, 0, 1, 1);
    EXPECT_TRUE(g->IsEqual(a));
    // The clone must own its split model. Were it shared with the original, this change would show
    // in both and they would still compare equal.
    g->split()->SetPartCount(4);
    EXPECT_FALSE(g->IsEqual(a));

    GeometryData c;
    c.SetLengthUnit(kUnitMM); // unchanged unit: nothing moves
    EXPECT_DOUBLE_EQ(c.bleedTop, 3);
    setBox(c.editedBox, 10, 20, 200, 280);
    c.EnsureGrid()->xDistances[0] = 25.4;
    c.SetLengthUnit(kUnitInch);
    EXPECT_NEAR(c.grid()->xDistances[0], 1.0, 1e-12);
    EXPECT_NEAR(c.editedBox[2], 200 / 25.4, 1e-12);
    EXPECT_DOUBLE_EQ(c.proofSize, 12); // in points always
    // From inches through points back to millimetres: rounding adds up over the conversions, hence
    // a tolerance and not an exact comparison.
    c.SetLengthUnit(kUnitPoint);
    c.SetLengthUnit(kUnitMM);
    EXPECT_NEAR(c.bleedTop, 3, 1e-12);
    EXPECT_NEAR(c.tileHeight, 297, 1e-12);
    EXPECT_NEAR(c.editedBox[1], 20, 1e-12);
}

// The anchor decides which part of the box stays put: the left edge for 6, the centre for 7, the
// right edge for 8. Narrowing 100..300 to a width of 100 thus gives 100..200, 150..250 or
// 200..300.
TEST(GeometryEditing, BoxSettersFollowTheAnchorAndAFullWidthBoxStaysCentred) {
    struct Case {
        int anchor;
        double x0, x1; // after SetBoxX(0) on a box 100..300 of a 0..400 MediaBox
        double w0, w1; // after SetBoxWidth(100) on 100..300
    } cases[] = {
        {6, 0, 200, 100, 200}, {7, 100, 300, 150, 250}, {8, 200, 400, 200, 300},
    };
    for (const Case& c : cases) {
        Settings settings("GeoPgLoca=" + std::to_string(c.anchor) + "\n");
        GeometryData g;
        setBox(g.pageBoxes[0], 0, 0, 400, 600);
        setBox(g.editedBox, 100, 100, 300, 500);
        g.SetBoxX(0);
        EXPECT_DOUBLE_EQ(g.editedBox[0], c.x0) << c.anchor;
        EXPECT_DOUBLE_EQ(g.editedBox[2], c.x1) << c.anchor;
        // Positions are measured from the anchor, so all three placements read as 0 although their
        // left edges differ.
        EXPECT_DOUBLE_EQ(g.GetBoxX(g.editedBox), 0);
        // An edit by hand no longer matches a stored set, so the selection turns to custom.
        EXPECT_EQ(g.currentSet(), GeometryData::kSetCustom);
        setBox(g.editedBox, 100, 100, 300, 500);
        g.SetBoxWidth(100);
        EXPECT_DOUBLE_EQ(g.editedBox[0], c.w0) << c.anchor;
        EXPECT_DOUBLE_EQ(g.editedBox[2], c.w1) << c.anchor;
        // A box spanning the MediaBox stays centred whatever the anchor.
        setBox(g.editedBox, 0.05, 0, 399.95, 600);
        // The box misses the MediaBox by 0.05 on either side and still counts as spanning it: (400
        // - 300) / 2 leaves 50 at the left.
        g.SetBoxWidth(300);
        EXPECT_DOUBLE_EQ(g.editedBox[0], 50);
        // Each direction is judged by itself. The width no longer spans the page, but the height
        // is still 0..600, so 500 is centred at 50..550.
        g.SetBoxHeight(500);
        EXPECT_DOUBLE_EQ(g.editedBox[1], 50);
        EXPECT_DOUBLE_EQ(g.editedBox[3], 550);
    }
}

// Three points are about 1.058 mm. Two tiles of 209.5 leave 1 mm of the 420, so the tile grows to
// 210, while 200 leaves 20 and is kept. Asking for 0.2 gives the smallest tile allowed, 420 / 396
// or about 1.061, and a tile wider than the box is taken as asked.
TEST(GeometryEditing, TilesLeaveNoStripBelowThreePointsAndSplitCountsStayInRange) {
    Settings settings;
    GeometryData g;
    setBox(g.pageBoxes[3], 0, 0, 420, 297);
    struct Case {
        double asked, width;
    } cases[] = {{200, 200}, {209.5, 210}, {0.2, 420.0 / 396}, {500, 500}};
    for (const Case& c : cases) {
        g.SetTileWidth(c.asked);
        EXPECT_NEAR(g.tileWidth, c.width, 1e-9) << c.asked;
    }
    // The same rule for heights: two tiles of 148 leave 1 mm of 297, so each grows to 148.5.
    g.SetTileHeight(148);
    EXPECT_NEAR(g.tileHeight, 148.5, 1e-9);

    EXPECT_EQ(g.GetSplitCount(), 2);
    EXPECT_EQ(g.SetSplitCount(25), 25); // no split model yet
    g.EnsureSplit();
    g.SetSplitAcross(true);
    // With a split model the count is capped at 10, which makes each part 42 of the 420 wide.
    EXPECT_EQ(g.SetSplitCount(25), 10);
    EXPECT_NEAR(g.GetSplitSize(0), 42, 1e-9);
    setBox(g.pageBoxes[3], 0, 0, 5, 297);
    g.SetSplitAcross(true);
    // Parts may not fall below three points either: 5 / 1.058 is about 4.7, so four fit. The lower
    // limit is two parts.
    EXPECT_EQ(g.SetSplitCount(25), 4);
    EXPECT_EQ(g.SetSplitCount(1), 2);
    g.splitMode = 1;
    // In this mode two pages are joined side by side, so the size is twice the box width of 5, and
    // there is no second size.
    EXPECT_NEAR(g.GetSplitSize(0), 10, 1e-9);
    EXPECT_EQ(g.GetSplitSize(1), 0);
}

TEST(GeometryEditing, MarksColourAndAutomaticOffsetFollowTheRules) {
    Settings settings;
    GeometryData g;
    g.SetMarkColor("Spot 1"); // not in the table
    EXPECT_STREQ(g.markColor()->getName(), "All");
    g.SetMarkColor("Cyan");
    EXPECT_STREQ(g.markColor()->getName(), "Cyan");
    g.SetMarkColor("All");
    EXPECT_STREQ(g.markColor()->getName(), "All");

    setBox(g.pageBoxes[0], 0, 0, 230, 320);
    // Box 0 is the MediaBox, 2 the BleedBox and 3 the box the marks stand around. The gap between
    // 3 and 2 is 3 on every side, and that becomes the offset of both kinds of marks.
    setBox(g.pageBoxes[3], 10, 10, 220, 307);
    setBox(g.pageBoxes[2], 7, 7, 223, 310);
    // The default is 8 points, about 2.82 mm, close to the 3 expected below but well outside the
    // tolerance, so a changed offset can be told from an untouched one.
    const double before = g.trimMarkOffset;
    g.SetAutoMarkOffset(false);
    EXPECT_DOUBLE_EQ(g.trimMarkOffset, before);
    g.SetAutoMarkOffset(true);
    EXPECT_NEAR(g.trimMarkOffset, 3, 1e-9);
    EXPECT_NEAR(g.regMarkOffset, 3, 1e-9);
    // No BleedBox: it reads as the MediaBox, and the offsets stay.
    GeometryData h;
    setBox(h.pageBoxes[0], 0, 0, 230, 320);
    setBox(h.pageBoxes[2], 0, 0, 230, 320);
    setBox(h.pageBoxes[3], 10, 10, 220, 307);
    h.SetAutoMarkOffset(true);
    EXPECT_DOUBLE_EQ(h.trimMarkOffset, before);
}

// The set is stored upright as 210 by 297 and turned when the measured box is wider than high. A
// square box keeps it upright.
TEST(GeometryEditing, FormatSetsFollowTheOrientationOfTheMeasuredBox) {
    Settings settings;
    writeFormatSet(settings, "Din A4", 210, 297);
    GeometryData g;
    g.scaleMode = 2;
    struct Case {
        double w, h;
        double fitW, fitH;
    } cases[] = {{200, 300, 210, 297}, {300, 200, 297, 210}, {250, 250, 210, 297}};
    for (const Case& c : cases) {
        setBox(g.pageBoxes[3], 0, 0, c.w, c.h);
        ASSERT_TRUE(g.SelectFormatSet(0));
        // Set files hold 1/10000 point.
        EXPECT_NEAR(g.fitWidth, c.fitW, 1e-4);
        EXPECT_NEAR(g.fitHeight, c.fitH, 1e-4);
        // The scale follows from the fitted size: 210 over a 200 wide box is 1.05, and 297 over
        // 300 is 0.99.
        EXPECT_NEAR(g.pageScaleX, c.fitW / c.w, 1e-6);
    }
    // A position outside the list is refused and also clears the selection, so the earlier format
    // does not stay chosen.
    EXPECT_FALSE(g.SelectFormatSet(5));
    EXPECT_EQ(g.formatSet, -1);
}

// With no page count to go by, a sample of four pairs is shown. In the booklet order the two
// numbers of a pair add up to 9, and the larger one changes sides from pair to pair. An unknown
// pattern number gives an empty string, not null.
TEST(GeometryPairing, PatternsWithoutADocument) {
    Settings settings;
    GeometryData g;
    EXPECT_STREQ(g.GetPairPattern(0), "1-2,3-4,5-6,7-8");
    EXPECT_STREQ(g.GetPairPattern(1), "8-1,2-7,6-3,4-5");
    EXPECT_STREQ(g.GetPairPattern(2), "");
    g.splitMode = 1;
    EXPECT_STREQ(g.GetPairPattern(0), "1");
    EXPECT_STREQ(g.GetPairPattern(1), "1");
    // Joining pages needs a document: the same mode does pair once one is bound.
    EXPECT_FALSE(g.PairingApplies());
}
