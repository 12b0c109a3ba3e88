/*
 * Exercises barcode objects through their public interface: defaults, content with $[name]
 * placeholders, size and colour rules, stored settings, and the compatibility check for variable
 * marks. A factory builds the objects from a type number; the tests change them through setters
 * and compare what the getters or the written settings give back. Settings travel through a text
 * buffer, an in-memory ConfigFile or a file in a temporary directory, and their keys end in the
 * type number so that several types can share one store. Every test builds its own objects and
 * relies on none left by another.
 */
#include "marks/barcode_data.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>

#include "base/config_file.h"
#include "base/object.h"
#include "marks/barcode_bitmap.h"
#include "marks/barcode_data_free_text.h"
#include "marks/barcode_data_i25.h"
#include "marks/mark_color.h"
#include "marks/vdp_mark_set.h"
#include "support/test_support.h"

namespace {

// Adopts the reference that Create hands out, so the object is released together with the ObjRef.
// For a type the factory does not build, such as 34, the result is an empty reference that tests
// false.
ObjRef<BarcodeData> make(int type) {
    return ObjRef<BarcodeData>::adopt(BarcodeData::Create(type));
}

std::string settingsText(const BarcodeData& d) {
    char buf[8192];
    // Works in both directions: the capacity goes in and the length written comes out. The string
    // is cut by that length, so it does not depend on a terminator.
    int32_t len = sizeof buf;
    EXPECT_TRUE(d.WriteSettingsToBuffer(buf, len));
    return std::string(buf, size_t(len));
}

} // namespace

TEST(BarcodeData, FreshObjectDefaults) {
    auto d = make(6);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->GetModuleWidth(), 0.72);
    EXPECT_NEAR(BarcodeData::Create(8)->GetSymbolHeight(), 18, 1e-9); // linear bar-height rule
    EXPECT_EQ(d->GetFontSize(), 11);
    EXPECT_EQ(d->GetLineSpacing(), 1.2);
    EXPECT_EQ(d->GetTextPosition(), 0);
    EXPECT_STREQ(d->GetBarColor().GetName(), "Black");
    EXPECT_TRUE(d->GetBackgroundColor().IsEmpty());
    EXPECT_TRUE(d->GetBodyColor().transparent());
    EXPECT_EQ(d->GetBarOverprint(), BarcodeData::Overprint::On);
    // Counted in thousandths of a dot per inch: 2540000 stands for the 2540 dpi used in the
    // rounding check of the module width test.
    EXPECT_EQ(d->GetResolution(), 2540000);
    // The automatic bar height of the base rule: 1.02 inch at the nominal module width.
    auto t = make(70);
    EXPECT_NEAR(make(17)->GetSymbolHeight(), 17.007874015748033, 1e-12);
    auto ean = make(1);
    // At 72 points to the inch, 1.02 inch is 1.02 * 72 = 73.44 points.
    EXPECT_NEAR(ean->GetSymbolHeight(), 73.44, 1e-9);
}

TEST(BarcodeData, PlaceholderContent) {
    auto d = make(8);
    ASSERT_TRUE(d->SetContent("4711"));
    // The mark text field keeps the source with its placeholder, while the content reads back as
    // plain digits, here four zeros where 4711 stood before.
    ASSERT_TRUE(d->SetContent("$[batch]"));
    EXPECT_STREQ(d->GetContent(), "0000");
    EXPECT_STREQ(d->GetMarkTextField(), "$[batch]");
    EXPECT_TRUE(d->HasPlaceholders());
    // False although the text consists of one placeholder and nothing else, so the answer for this
    // type cannot be guessed from the text alone.
    EXPECT_FALSE(d->IsPlaceholderOnly());
    EXPECT_TRUE(d->UsesPlaceholder("batch"));
    EXPECT_FALSE(d->UsesPlaceholder("lot"));
    // The letter makes this type refuse the text. A refused call must leave the earlier content as
    // it was.
    EXPECT_FALSE(d->SetContent("12a"));
    EXPECT_STREQ(d->GetContent(), "0000");
}

TEST(BarcodeData, ReplacePlaceholderRules) {
    // An empty value also removes the gap it would leave: "Batch $[batch] end" loses one of its
    // two spaces, and a placeholder alone on its line takes a line break with it. If nothing else
    // would remain, the content becomes "$[ ]" rather than an empty text.
    struct Case {
        const char* source;
        const char* name;
        const char* value;
        bool result;
        // Compared for rows with a true result; in the refused rows it plays no part in the check.
        const char* content;
    } cases[] = {
        {"Batch $[batch] end", "batch", "", true, "Batch end"},
        {"$[batch]", "batch", "", true, "$[ ]"},
        {"Line1\n$[batch]\nLine3", "batch", "", true, "Line1\nLine3"},
        {"Line1\n$[batch]", "batch", "", true, "Line1"},
        {"$[batch] x", "batch", "", true, "x"},
        {"Lot $[batch]/$[batch]", "batch", "42", true, "Lot 42/42"},
        {"Lot $[lot]", "batch", "42", false, "Text"},
        {"$[0123456789]", "0123456789", "1", true, "1"},
        {"abcdefghijkl", "0123456789", "1", false, "Text"}, // 12 < 13: refused unread
        {"x $[] y", "", "v", true, "x v y"},                // a nameless placeholder
    };
    // The length limit is the name plus three characters for "$[" and "]": a name of 10 needs 13,
    // so a text of 12 is refused at once. "Lot $[lot]" has 10 characters where "batch" needs 8, so
    // it passes that limit and is refused because the name does not occur.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        // Replacing changes the object's text, so each row starts from a new one.
        ObjRef<BarcodeData> t = make(70);
        t->SetMarkText(c.source);
        EXPECT_EQ(t->ReplacePlaceholder(c.name, c.value), c.result);
        if (c.result) {
            EXPECT_STREQ(t->GetContent(), c.content);
        }
    }
}

// Literal text between placeholders shrinks to "..." and the placeholders stay readable. Text
// before the first or after the last one leaves dots too, as the first two samples show.
TEST(BarcodeData, PlaceholderSummary) {
    auto t = make(70);
    t->SetMarkText("Batch $[batch] of $[date]");
    char buf[64];
    t->GetPlaceholderSummary(buf, sizeof buf);
    EXPECT_STREQ(buf, "...$[batch]...$[date]");
    t->SetMarkText("$[a] tail");
    t->GetPlaceholderSummary(buf, sizeof buf);
    EXPECT_STREQ(buf, "$[a]...");
    t->SetMarkText("$[averyveryverylongname]");
    // The array has 64 bytes, but the call is told 12, which leaves 11 characters and the
    // terminator. The placeholder is 24 characters long, so it has to be shortened and must still
    // end in its bracket.
    t->GetPlaceholderSummary(buf, 12);
    EXPECT_LT(std::strlen(buf), 12u);
    EXPECT_EQ(buf[std::strlen(buf) - 1], ']');
}

TEST(BarcodeData, ModuleWidthFixedSizeAndFrames) {
    auto d = make(6);
    // False does not mean that nothing happened: the request of 100 is cut to 72 and stored. This
    // differs from SetContent, where a refusal keeps the old value.
    EXPECT_FALSE(d->SetModuleWidth(100));
    EXPECT_EQ(d->GetModuleWidth(), 72);
    d->SetRoundToResolution(true);
    // Rounding must be switched on first, since it acts on the width being set. One dot at 2540
    // dpi is 72 / 2540 = 0.02835 pt, 0.5 pt is 17.64 dots, and the nearest whole number is 18,
    // giving about 0.5102 pt.
    d->SetModuleWidth(0.5);
    EXPECT_NEAR(d->GetModuleWidth(), 18 * 72.0 / 2540, 1e-12);
    // A width of 2.9 is not kept and reads back as 0, while 3 is accepted as it stands.
    d->SetFixedWidth(2.9);
    EXPECT_EQ(d->GetFixedWidth(), 0);
    d->SetFixedWidth(3);
    EXPECT_EQ(d->GetFixedWidth(), 3);
    d->SetCornerMarks(true);
    // Corner marks and the rectangular frame exclude each other; the one set later wins here.
    d->SetRectFrame(true);
    EXPECT_FALSE(d->HasCornerMarks());
    d->SetResolution(50);
    EXPECT_EQ(d->GetResolution(), 72000);
}

TEST(BarcodeData, BarColourCarriesTheTextColour) {
    auto d = make(6);
    MarkColor spot("Pantone 300 C", nullptr, 1.0);
    // While the text has no colour of its own, it takes the one given to the bars.
    d->SetBarColor(spot, BarcodeData::Overprint::On);
    EXPECT_TRUE(d->GetTextColor().IsEqual(spot));
    const double cyan[4] = {1, 0, 0, 0};
    d->SetTextColor(MarkColor(cyan));
    MarkColor other("Reflex Blue", nullptr, 1.0);
    // The text now has its own cyan, so a new bar colour must not overwrite it.
    d->SetBarColor(other, BarcodeData::Overprint::On);
    EXPECT_TRUE(d->GetTextColor().IsEqual(MarkColor(cyan)));
    // An empty bar colour is the exception: it clears the text colour as well, even one that was
    // set separately.
    d->SetBarColor(MarkColor(), BarcodeData::Overprint::Off);
    EXPECT_TRUE(d->GetTextColor().IsEmpty());
}

TEST(BarcodeData, SettingsOfAFreshCode128) {
    auto d = make(6);
    ObjRef<ConfigFile> cfg = ObjRef<ConfigFile>::adopt(new ConfigFile());
    d->WriteSettings(*cfg);
    struct Want {
        const char* key;
        // Lengths and the ratio are stored as whole numbers in units of 1/100000: the module width
        // 0.72 becomes 72000, the ratio 3 becomes 300000 and the font size 11 becomes 1100000.
        const char* value;
    } wants[] = {{"BCVs6", "2"},
                 {"BCTx6", "0"},
                 {"BCSz6", "72000 0 0 300000"},
                 {"BCMg6", "0 0 0 0 100000 0 0 0"},
                 {"BCFt6", "0 1 1100000"},
                 {"BCTxtPos6", "0"},
                 {"BCFtNm6", "Helvetica"},
                 {"BCFtCR6", "32 126"}};
    for (const Want& w : wants) {
        SCOPED_TRACE(w.key);
        const char* v = nullptr;
        ASSERT_EQ(cfg->GetString(w.key, &v), 0);
        EXPECT_STREQ(v, w.value);
    }
    // Pins the whole set of keys, so a setting that starts to be written at its default value
    // fails here even if the listed ones still match.
    EXPECT_EQ(cfg->Count(), int(sizeof wants / sizeof wants[0]));
}

TEST(BarcodeData, SettingsOfVersionOneAreThousandths) {
    auto d = make(6);
    // Without a BCVs6 key the text counts as version one, whose unit is 1/1000: 720 means 0.72 and
    // 3000 means 3. Read in the newer unit, 720 would become 0.0072.
    const std::string text = "BCSz6=720 0 0 3000\nBCMg6=1000 0 0 0 1000 1 0 0\n";
    ASSERT_TRUE(d->ReadSettingsFromBuffer(text.data(), int(text.size())));
    EXPECT_NEAR(d->GetModuleWidth(), 0.72, 1e-12);
    EXPECT_NEAR(d->GetRatio(), 3, 1e-12);
    EXPECT_NEAR(d->GetLeftMargin(), 1, 1e-12);
    EXPECT_TRUE(d->HasCornerMarks());
}

TEST(BarcodeData, SettingsFileKeepsEveryTypeApart) {
    fptest::TempDir dir;
    const std::string path = (dir / "barcodes.ini").string();
    auto ean13 = make(1);
    ean13->SetModuleWidth(1.2);
    ASSERT_TRUE(ean13->WriteSettingsFile(path.c_str()));
    auto code = make(6);
    code->SetContent("Sheet 7");
    code->SetRecordId(3);
    // The second write goes to the same path and must keep the EAN-13 entries already there.
    ASSERT_TRUE(code->WriteSettingsFile(path.c_str()));
    ObjRef<BarcodeData> b13 = ObjRef<BarcodeData>::adopt(BarcodeData::Create(1, path.c_str()));
    EXPECT_EQ(b13->GetModuleWidth(), 1.2);
    // Nothing was written for type 0, so it must show its own width and not the 1.2 stored for
    // type 1.
    ObjRef<BarcodeData> b8 = ObjRef<BarcodeData>::adopt(BarcodeData::Create(0, path.c_str()));
    EXPECT_EQ(b8->GetModuleWidth(), 0.936);
    ObjRef<BarcodeData> b6 = ObjRef<BarcodeData>::adopt(BarcodeData::Create(6, path.c_str()));
    EXPECT_STREQ(b6->GetContent(), "Sheet 7");
    // The record number 3 set before writing is not part of the settings, so the object read back
    // has 0.
    EXPECT_EQ(b6->GetRecordId(), 0);
}

TEST(BarcodeData, EveryTypeRoundTripsItsSettings) {
    for (int type = -1; type <= 72; ++type) {
        SCOPED_TRACE(type);
        ObjRef<BarcodeData> d = make(type);
        // The range deliberately runs over numbers the factory does not build; those are skipped.
        if (!d)
            continue;
        d->SetLeftMargin(1.25);
        d->SetBackgroundColor(MarkColor("White", nullptr, 1.0), BarcodeData::Overprint::On);
        MarkColor body("Varnish", nullptr, 0.5);
        d->SetBodyColor(body);
        d->SetHorizontalAlignment(2);
        d->SetAutoReduceFactor(0.75);
        // Lengths are stored in 1/100000 pt: after one trip the object is stable, and an
        // object whose lengths are whole units compares equal at once.
        const std::string text = settingsText(*d);
        ObjRef<BarcodeData> back = make(type);
        ASSERT_TRUE(back->ReadSettingsFromBuffer(text.data(), int(text.size())));
        const std::string again = settingsText(*back);
        EXPECT_EQ(again, text);
        ObjRef<BarcodeData> back2 = make(type);
        ASSERT_TRUE(back2->ReadSettingsFromBuffer(again.data(), int(again.size())));
        // Compares two objects that were both read from text, because the first may hold finer
        // lengths: 17.007874 pt is stored as 1700787 and returns as 17.00787.
        EXPECT_TRUE(back2->IsEqual(*back)) << again;
        if (type < 14 || type == 21 || type == 70) {
            EXPECT_TRUE(back->IsEqual(*d)) << text;
        }
        ObjRef<BarcodeData> clone = ObjRef<BarcodeData>::adopt(d->Clone());
        // A clone does not pass through text, so it must equal the source exactly for every type.
        EXPECT_TRUE(clone->IsEqual(*d));
    }
}

TEST(BarcodeData, TypeNamesAndFactory) {
    // Name and object are independent: types 11 and 71 have a name, yet the factory builds nothing
    // for them.
    struct Case {
        int type;
        const char* name;
        bool created;
    } cases[] = {{0, "EAN-8", true},    {11, "2/5 Industrial", false}, {27, "Data Matrix", true},
                 {33, "Zentrik", true}, {34, "Unknown", false},        {60, "Image", true},
                 {70, "Text", true},    {71, "Text", false},           {-1, "Unknown", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_STREQ(GetBarcodeTypeName(c.type), c.name);
        ObjRef<BarcodeData> d = make(c.type);
        EXPECT_EQ(bool(d), c.created);
    }
    auto code39 = make(4), cip = make(5);
    // The references are dereferenced so that typeid compares the classes of the objects and not
    // the type of the ObjRef, which is the same for both.
    EXPECT_NE(typeid(*code39), typeid(*cip));
}

TEST(BarcodeData, HostileSettingsReadCleanly) {
    const char* texts[] = {
        "BCVs27=2\nBCDim27=9999\nBCEnc27=-4\nBCDMType27=77\nBCBTEnc27=12\n",
        "BCVs32=2\nBCDim32=41\nBCErL32=9\nBCEnc32=-1\nBCQRType32=5\n",
        "BCVs17=2\nBCnmL17=100000\nBCnLC17=2000000000\nBCLC1999_17=1\n",
        "BCVs17=2\nBCnmL17=-7\nBCnLC17=-3\n",
        "BCVs1=2\nBCAdT1=1234\nBCAdTL1=999\nBCAdD1=-5\n",
        "BCVs6=x\nBCSz6=a b c d\nBCMg6=\nBCFt6=99 1\nBCFtChS6=-9\n",
    };
    // Paired with the texts by index, and the loop runs over the texts, so a new text needs its
    // type at the same position.
    const int types[] = {27, 32, 17, 17, 1, 6};
    for (size_t i = 0; i < sizeof texts / sizeof texts[0]; ++i) {
        SCOPED_TRACE(texts[i]);
        ObjRef<BarcodeData> d = make(types[i]);
        EXPECT_TRUE(d->ReadSettingsFromBuffer(texts[i], int(std::strlen(texts[i]))));
        // Still a usable object: its geometry is finite and a module matrix (2D) is sound.
        EXPECT_GT(d->GetSymbolWidth(), 0);
        char pattern[32];
        d->GetBinaryText(pattern);
        EXPECT_LT(std::strlen(pattern), 32u);
        // The caller owns the matrix. The linear types pass through here as well, and deleting a
        // null pointer does nothing.
        delete d->CreateModuleMatrix();
    }
}

// A variable mark is printable only in the options the verification system knows; a given mark
// set adds its configured fonts to them, and the repair falls back to Helvetica.
TEST(BarcodeData, VDPCompatibilityAndItsRepair) {
    fptest::TempDir dir;
    // The stream is a temporary and closes at the end of this statement, so the file is complete
    // before loadConfig reads it.
    std::ofstream(dir / "config.xml") << "<Config><FontNames><Font name=\"Arial\"/></FontNames>"
                                         "<DsInfo><Name>vdp</Name></DsInfo></Config>";
    VDPMarkSet bare(10), configured(10);
    ASSERT_TRUE(configured.loadConfig(FilePath((dir / "config.xml").c_str())));
    struct Case {
        const char* name;
        void (*spoil)(BarcodeData&);
        bool alone, bare, configured; // compatible without a mark set, with each set
    } cases[] = {
        {"as repaired", [](BarcodeData&) {}, true, true, true},
        {"margin indicator", [](BarcodeData& d) { d.SetMarginIndicator(true); }, false, false,
         false},
        {"text on the left", [](BarcodeData& d) { d.SetTextPosition(2); }, false, false, false},
        {"spot bars",
         [](BarcodeData& d) {
             d.SetBarColor(MarkColor("Spot", nullptr, 1), BarcodeData::Overprint::Off);
         },
         false, false, false},
        {"configured font", [](BarcodeData& d) { d.GetFont().SetName("Arial"); }, true, false,
         true},
        {"unlisted font", [](BarcodeData& d) { d.GetFont().SetName("Courier-Bold"); }, true, false,
         false},
        {"unlisted font, text hidden",
         [](BarcodeData& d) {
             d.GetFont().SetName("Courier-Bold");
             d.SetShowText(false);
         },
         true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ObjRef<BarcodeData> d = ObjRef<BarcodeData>::adopt(BarcodeData::Create(6));
        ASSERT_TRUE(d->SetContent("Sheet $[n]"));
        EXPECT_FALSE(d->IsVDPCompatible(nullptr)) << "no fixed size yet";
        // The result tells whether something had to be changed; here the size still had to be
        // fixed.
        EXPECT_TRUE(d->MakeVDPCompatible(nullptr));
        ASSERT_TRUE(d->IsVDPCompatible(nullptr));
        // Applied after the repair, so the spoiled option is the one difference from a compatible
        // mark.
        c.spoil(*d);
        EXPECT_EQ(d->IsVDPCompatible(nullptr), c.alone);
        EXPECT_EQ(d->IsVDPCompatible(&bare), c.bare);
        EXPECT_EQ(d->IsVDPCompatible(&configured), c.configured);
        ObjRef<BarcodeData> copy = ObjRef<BarcodeData>::adopt(d->Clone());
        EXPECT_EQ(copy->MakeVDPCompatible(&bare), !c.bare);
        EXPECT_TRUE(copy->IsVDPCompatible(&bare));
        // Selects the rows that fail by their font alone. The repair uses the bare set, so even
        // Arial, which the configured set accepts, gives way to Helvetica.
        if (!c.bare && c.alone) {
            EXPECT_STREQ(copy->GetFont().GetName(), "Helvetica");
        }
    }
    ObjRef<BarcodeData> fixed = ObjRef<BarcodeData>::adopt(BarcodeData::Create(6));
    ASSERT_TRUE(fixed->SetContent("Sheet 42"));
    fixed->GetFont().SetName("Courier-Bold");
    // Neither a fixed size nor a listed font is present here, and either would rule out a mark
    // with a placeholder.
    EXPECT_TRUE(fixed->IsVDPCompatible(&bare)) << "no placeholders, nothing to verify";
}
