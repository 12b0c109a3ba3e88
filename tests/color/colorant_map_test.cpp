/*
 * These tests fill a map from source inks to target inks, directly and through
 * CmmPara::setColorTable, and check which inks a target profile adds to a colour table. Most tests
 * walk a list of cases, building fresh objects for each row so that no state passes between rows.
 * For a profile the order is setProfile, then updateTargetCS, then addTargetInks with the same
 * AnyInfo. The colour table must hold its inks before setColorTable or addTargetInks is called, as
 * both work from what it holds by then.
 */
#include "color/colorant_map.h"

#include <lcms2.h>

#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "base/any_info.h"
#include "color/cmm_para.h"
#include "color/s_col_table.h"
#include "color/s_color.h"
#include "support/five_colour_profile.h"
#include "support/test_support.h"

namespace {

// Passes no components, only a name, for tests that look at names and curves and not at colour
// values.
SColor ink(const char* name) {
    return SColor(name, 0, 0, nullptr, -1.0);
}

} // namespace

TEST(ColorantMap, GrowsFindsAndClamps) {
    // A requested size of 0 still gives room for five entries, so the sixth add below is the first
    // that has to grow the map.
    ColorantMap map(0);
    EXPECT_EQ(map.capacity(), 5);
    const char* names[] = {"A", "B", "C", "D", "E", "F"};
    for (int i = 0; i < 5; ++i)
        map.add(std::make_unique<ColorantMapEntry>(ink(names[i]), ink("T"), 1.0, nullptr, 0.0));
    EXPECT_EQ(map.capacity(), 5);
    // The sixth entry goes in by the overload that takes an entry rather than a unique_ptr, so
    // growth is checked on that path: capacity goes from 5 to 10 while the count is 6.
    map.add(ColorantMapEntry(ink(names[5]), ink("T"), 1.0, nullptr, 0.0));
    EXPECT_EQ(map.capacity(), 10);
    EXPECT_EQ(map.count(), 6);
    ASSERT_NE(map.find("C"), nullptr);
    EXPECT_STREQ(map.find("C")->source->getName(), "C");
    EXPECT_EQ(map.find("T"), nullptr); // a target's name finds nothing
    EXPECT_EQ(map.find(nullptr), nullptr);

    struct Case {
        double factor;
        bool second;
        bool identity;
        int at128;
    };
    // The curve is the input times the factor, held to 0..255 and never above the input: at 128 a
    // factor of 1.4 gives 128 and not 179, 0.5 gives 64, and -1 gives 0. The second row has the
    // same curve value as the first but is not linear, because a second target colour alone rules
    // that out.
    const Case cases[] = {{1.4, false, true, 128},
                          {1.0, true, false, 128},
                          {0.5, false, false, 64},
                          {-1, false, false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.factor);
        const SColor second = ink("S");
        ColorantMapEntry e(ink("X"), ink("Y"), c.factor, c.second ? &second : nullptr, 0.3);
        EXPECT_EQ(e.isLinear(), c.identity);
        EXPECT_EQ(e.curve[128], c.at128);
        // Holds for the rows without a second colour too: the second curve is filled from its
        // factor either way.
        EXPECT_EQ(e.curve2[255], 77); // 255 x 0.3 rounded half up
        ColorantMapEntry copy(e);
        EXPECT_EQ(copy.curve, e.curve);
        EXPECT_EQ(copy.isLinear(), e.isLinear());
    }
    // The copy is taken before clear() and must still count six entries afterwards, so it may not
    // share its entries with the original.
    ColorantMap copy(map);
    map.clear();
    EXPECT_EQ(copy.count(), 6);
    EXPECT_EQ(map.count(), 0);
}

TEST(ColorantMap, DropsAllProcessOnlyWhenAllFourGoToNone) {
    struct Case {
        bool blackSecond;
        const char* blackTarget;
        bool drops;
    };
    // Black sent to None still prints when a second colour is given, so the second row does not
    // count as dropped. In the third row Black goes to Cyan, which is also ink on the sheet.
    const Case cases[] = {{false, "None", true}, {true, "None", false}, {false, "Cyan", false}};
    for (const Case& c : cases) {
        ColorantMap map;
        for (const char* p : {"Cyan", "Magenta", "Yellow"})
            map.add(ColorantMapEntry(ink(p), ink("None"), 1, nullptr, 0));
        const SColor second = ink("Spot");
        map.add(ColorantMapEntry(ink("Black"), ink(c.blackTarget), 1,
                                 c.blackSecond ? &second : nullptr, 0));
        EXPECT_EQ(map.dropsAllProcess(), c.drops);
    }
    // A process ink without an entry stays as it is, so three inks sent to None are not enough.
    ColorantMap three;
    for (const char* p : {"Cyan", "Magenta", "Yellow"})
        three.add(ColorantMapEntry(ink(p), ink("None"), 1, nullptr, 0));
    EXPECT_FALSE(three.dropsAllProcess());
}

TEST(ColorantMap, TheColourTableFillsTheSetsMap) {
    SColTable table;
    auto add = [&](const char* name, int output, const char* alias) {
        auto c = std::make_unique<SColor>(name, 0, 0, nullptr, -1.0);
        c->setOutput(output);
        if (alias)
            c->setAlias(alias);
        // The table takes ownership here, so output and alias have to be set before this line.
        table.add(std::move(c));
    };
    add("Cyan", 2, nullptr);      // ignored: onto None
    add("Magenta", 0, "Pantone"); // printed as another ink
    add("Yellow", 0, nullptr);    // stays
    add("Gold", 0, nullptr);
    CmmPara para;
    para.setColorTable(table);
    ASSERT_TRUE(para.colorantMap);
    // Only process inks that change get an entry: Cyan and Magenta. Yellow prints as itself, and
    // Gold is no process ink.
    EXPECT_EQ(para.colorantMap->count(), 2);
    EXPECT_STREQ(para.colorantMap->find("Cyan")->target->getName(), "None");
    EXPECT_STREQ(para.colorantMap->find("Magenta")->target->getName(), "Pantone");
    EXPECT_EQ(para.colorantMap->find("Yellow"), nullptr);
    // Magenta's alias counts as a spot ink and stands at Magenta's place in table order, ahead of
    // Gold. Process inks that stay or are ignored add no name.
    EXPECT_EQ(para.spotNames, (std::vector<std::string>{"Pantone", "Gold"}));
    CmmPara copy(para);
    EXPECT_EQ(copy.colorantMap->count(), 2);
}

TEST(ColorantMap, TargetKindsAndInks) {
    struct Case {
        const char* profile;
        int kind;
        std::vector<std::string> inks;
    };
    // Must outlive the cases, which keep only the pointer from c_str().
    const std::string fogra =
        (fptest::binaryDir() / "resources/profiles/FOGRA39_coated.icc").string();
    const Case cases[] = {
        {fogra.c_str(), 0, {"Cyan", "Magenta", "Yellow", "Black"}},
        {"/usr/share/color/icc/ghostscript/default_gray.icc", 2, {"Black"}},
        {"/usr/share/color/icc/sRGB.icc", 1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.profile);
        CmmPara para;
        para.setProfile(c.profile, nullptr, CmmPara::kOutput, CmmPara::ProfileCheck::None);
        // A value that no row expects, so the check fails if updateTargetCS leaves the field
        // alone.
        para.targetCS = 12;
        AnyInfo info;
        para.updateTargetCS(&info);
        EXPECT_EQ(para.targetCS, c.kind);
        SColTable table;
        para.addTargetInks(table, &info, nullptr, CmmPara::HeldInks::Kept,
                           CmmPara::ProcessInks::Included);
        std::vector<std::string> names;
        for (int i = 0; i < table.getCount(); ++i)
            names.emplace_back(table.at(i)->getName());
        EXPECT_EQ(names, c.inks);
    }
    CmmPara missing;
    missing.setProfile("/nonexistent.icc", nullptr, CmmPara::kOutput, CmmPara::ProfileCheck::None);
    // With a profile that cannot be opened, the kind set beforehand has to survive the update.
    missing.targetCS = 7;
    missing.updateTargetCS(nullptr);
    EXPECT_EQ(missing.targetCS, 7);
}

// The inks of an n-colour press: a colorant whose name says its colour keeps the values of the
// name, another shows as its full tint alone through the profile, as Little CMS sees it.
TEST(ColorantMap, AnNColourTargetsInksShowAsTheProfilePrintsThem) {
    fptest::TempDir dir;
    const std::string five = makeFiveColourProfile(dir);
    const std::string seven = (fptest::binaryDir() / "resources/profiles/test_7CLR.icc").string();
    double rubine[3] = {};
    {
        cmsHPROFILE out = cmsOpenProfileFromFile(five.c_str(), "r");
        cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
        ASSERT_TRUE(out && lab);
        // The float flag with a byte size of 0 is how Little CMS denotes doubles. Ink values in
        // that format run from 0 to 100, so 100 in the fifth channel below is Rubine at full tint
        // with the other inks at zero.
        cmsHTRANSFORM t = cmsCreateTransform(
            out, FLOAT_SH(1) | COLORSPACE_SH(PT_MCH5) | CHANNELS_SH(5) | BYTES_SH(0), lab,
            TYPE_Lab_DBL, INTENT_RELATIVE_COLORIMETRIC, 0);
        ASSERT_TRUE(t);
        const double tints[5] = {0, 0, 0, 0, 100};
        cmsCIELab l;
        cmsDoTransform(t, tints, &l, 1);
        rubine[0] = l.L, rubine[1] = l.a, rubine[2] = l.b;
        cmsDeleteTransform(t);
        cmsCloseProfile(lab);
        cmsCloseProfile(out);
    }
    struct Case {
        const char* label;
        std::string profile;
        CmmPara::HeldInks held;
        CmmPara::ProcessInks process;
        std::vector<std::string> inks;
    };
    // The order of the names matters. Kept leaves Rubine at its place in the table, while Replaced
    // takes it out and adds it again after the process inks. Gold is not among the profile's inks
    // and stays first in every row.
    const Case cases[] = {
        {"five inks",
         five,
         CmmPara::HeldInks::Kept,
         CmmPara::ProcessInks::Included,
         {"Gold", "Rubine", "Cyan", "Magenta", "Yellow", "Black"}},
        {"five inks, the held one replaced",
         five,
         CmmPara::HeldInks::Replaced,
         CmmPara::ProcessInks::Included,
         {"Gold", "Cyan", "Magenta", "Yellow", "Black", "Rubine"}},
        {"five inks without the process inks",
         five,
         CmmPara::HeldInks::Replaced,
         CmmPara::ProcessInks::Omitted,
         {"Gold", "Rubine"}},
        {"seven named inks without the process inks",
         seven,
         CmmPara::HeldInks::Kept,
         CmmPara::ProcessInks::Omitted,
         {"Gold", "Rubine", "Orange", "Green", "Blue"}},
    };
    // Rubine starts with the values of pure magenta, so a kept ink can be told from one recomputed
    // through the profile.
    const double held[4] = {0, 1, 0, 0}, gold[4] = {0, 0.2, 0.8, 0.1};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        CmmPara para;
        para.setProfile(c.profile.c_str(), nullptr, CmmPara::kOutput, CmmPara::ProfileCheck::None);
        AnyInfo info;
        para.updateTargetCS(&info);
        // Five and seven colorants give the same kind.
        ASSERT_EQ(para.targetCS, 9);
        SColTable table;
        table.add(std::make_unique<SColor>("Gold", 0, 4, gold, -1.0));
        table.add(std::make_unique<SColor>("Rubine", 0, 4, held, -1.0));
        para.addTargetInks(table, &info, dir.path().c_str(), c.held, c.process);
        std::vector<std::string> names;
        for (int i = 0; i < table.getCount(); ++i)
            names.emplace_back(table.at(i)->getName());
        EXPECT_EQ(names, c.inks);
        EXPECT_EQ(info.count(), 0);
        const SColor* r = table.find("Rubine");
        ASSERT_NE(r, nullptr);
        if (c.profile == five && c.held == CmmPara::HeldInks::Replaced) {
            // The profile's look, not the green a name table gives an ink it does not know.
            ASSERT_NE(r->getLabParams(), nullptr);
            ASSERT_EQ(r->getComponentCount(), 3);
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(r->getComponent(k), rubine[k], 0.5) << k;
            // A fixed a* near 70 backs up the computed reference: a green would have a negative
            // a*, even if both sides above agreed on it.
            EXPECT_NEAR(r->getComponent(1), 70, 2);
        } else {
            double cmyk[4];
            ASSERT_TRUE(r->getCMYK(cmyk));
            // Exact comparison is meant: a kept ink is not converted, so its values may not drift.
            EXPECT_EQ(std::vector<double>(cmyk, cmyk + 4), std::vector<double>(held, held + 4));
        }
        for (const char* named : {"Orange", "Green", "Blue", "Cyan", "Black"}) {
            const SColor* n = table.find(named);
            // Not every row holds all these inks: the seven-colour row has no Cyan or Black, the
            // five-colour rows no Orange.
            if (!n)
                continue;
            SCOPED_TRACE(named);
            const SColor byName(named, 0, 0, nullptr, -1.0);
            // Equal counts are required first, as the loop reads both colours by the same index.
            ASSERT_EQ(n->getComponentCount(), byName.getComponentCount());
            for (int k = 0; k < n->getComponentCount(); ++k)
                EXPECT_EQ(n->getComponent(k), byName.getComponent(k));
        }
    }
}

// A process ink that the table prints as another of its inks maps onto that ink as the table
// defines it; an alias the table does not hold keeps the process ink's look under its name.
TEST(ColorantMap, TheAliasTargetIsTheTablesInk) {
    struct Case {
        const char* label;
        bool tableHoldsAlias;
        std::array<double, 4> want;
    };
    const double pantone[4] = {0, 0.5, 1, 0}, magenta[4] = {0, 1, 0, 0};
    // The two rows differ in yellow and magenta: the table's own ink gives 0.5 and 1, while the
    // fallback gives Magenta's 1 and 0 under the alias name.
    const Case cases[] = {{"the table's ink", true, {0, 0.5, 1, 0}},
                          {"no such ink", false, {0, 1, 0, 0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        SColTable table;
        auto m = std::make_unique<SColor>("Magenta", 0, 4, magenta, -1.0);
        m->setOutput(0);
        m->setAlias("Pantone 151 C");
        // Magenta goes in before the ink it is printed as, so the alias has to be found even when
        // it stands later in the table.
        table.add(std::move(m));
        if (c.tableHoldsAlias) {
            auto p = std::make_unique<SColor>("Pantone 151 C", 0, 4, pantone, -1.0);
            p->setOutput(0);
            table.add(std::move(p));
        }
        CmmPara para;
        para.setColorTable(table);
        ASSERT_TRUE(para.colorantMap);
        const ColorantMapEntry* e = para.colorantMap->find("Magenta");
        ASSERT_NE(e, nullptr);
        EXPECT_STREQ(e->target->getName(), "Pantone 151 C");
        double cmyk[4] = {};
        ASSERT_TRUE(e->target->getCMYK(cmyk));
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(cmyk[k], c.want[size_t(k)], 1e-9) << k;
    }
}
