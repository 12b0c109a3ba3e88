/*
 * Exercises the ink table as a container and as a source of summaries: growth, clamped insertion,
 * merging, sorting, counting, alias application and density lookup. ink() builds a bare ink
 * without components, a test sets the few properties that matter to it, and names() reads the
 * order back for comparison. Later tests turn to the colour model that a table takes over from a
 * multi-channel ink, and to the density and mapping comparisons built on the inks' settings.
 */
#include "color/s_col_table.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

std::unique_ptr<SColor> ink(const char* name, int type = 0, int output = 0) {
    auto c = std::make_unique<SColor>(name, type, 0, nullptr, -1);
    c->setOutput(output);
    return c;
}

std::vector<std::string> names(const SColTable& t) {
    return t.getNames(false);
}

} // namespace

TEST(SColTable, GrowsAndClampsInsertions) {
    // Asking for capacity 0 still gives ten slots; the eleventh ink makes it twenty.
    SColTable t(0, nullptr);
    EXPECT_EQ(t.getCapacity(), 10);
    for (int i = 0; i < 10; ++i)
        t.add(ink(("I" + std::to_string(i)).c_str()));
    EXPECT_EQ(t.getCapacity(), 10);
    t.add(ink("Eleven"));
    EXPECT_EQ(t.getCapacity(), 20);

    SColTable three;
    three.add(ink("A"));
    three.add(ink("B"));
    three.add(ink("C"));
    // release() gives up the pointer and Taken tells the table to own it, so the test must not
    // delete it. Position 100 is clamped to the end, index 3, and -5 to the front.
    EXPECT_EQ(three.insert(ink("D").release(), 100, SColTable::InkEntry::Taken), 3);
    EXPECT_EQ(three.insert(ink("E").release(), -5, SColTable::InkEntry::Taken), 0);
    EXPECT_EQ(names(three), (std::vector<std::string>{"E", "A", "B", "C", "D"}));
    // An index outside the table makes removeAt() and swap() do nothing; the list below shows the
    // effect of swap(0, 4) alone.
    three.removeAt(99);
    three.swap(0, 99);
    three.swap(0, 4);
    EXPECT_EQ(names(three), (std::vector<std::string>{"D", "A", "B", "C", "E"}));
    EXPECT_EQ(three.at(5), nullptr);
    EXPECT_EQ(three.at(-1), nullptr);
}

TEST(SColTable, MergeKeepsTheLowerOutput) {
    struct Case {
        int existing;
        int incoming;
        int expected;
    };
    // The merged output is the smaller of the two, whichever side it comes from: 2 and 1 give 1.
    for (const Case& c : std::vector<Case>{{2, 0, 0}, {0, 1, 0}, {1, 0, 0}, {2, 1, 1}}) {
        SCOPED_TRACE(std::to_string(c.existing) + "<-" + std::to_string(c.incoming));
        SColTable a, b;
        a.add(ink("Spot 1", 0, c.existing));
        b.add(ink("Spot 1", 0, c.incoming));
        b.add(ink("Spot 2"));
        a.merge(b, SColTable::Merged::All);
        ASSERT_EQ(a.getCount(), 2);
        EXPECT_EQ(a.at(0)->getOutput(), c.expected);
    }
    SColTable a, b;
    b.add(ink("Plain"));
    auto withCreate = ink("Create");
    // Passed as Adopted, so the raw pointer is not deleted here.
    withCreate->setCreateColor(new SColor("x", 0, 0, nullptr, -1), SColor::Kept::Adopted);
    b.add(std::move(withCreate));
    a.merge(b, SColTable::Merged::WithCreateColor);
    EXPECT_EQ(names(a), (std::vector<std::string>{"Create"}));
}

TEST(SColTable, SortsInkOrder) {
    SColTable t;
    for (const char* n : {"Z", "PANTONE 123 C", "Black", "Y", "S2", "L1", "U", "Cyan"})
        t.add(ink(n));
    t.sort();
    // Full process names lead in CMYK order. The single letter Y is not treated as Yellow: it
    // comes after Black.
    EXPECT_EQ(names(t), (std::vector<std::string>{"Cyan", "Black", "Y", "Z", "U", "S2", "L1",
                                                  "PANTONE 123 C"}));
    SColTable typed;
    typed.add(ink("Die", kColorDieline));
    typed.add(ink("Varnish", kColorTransparent));
    typed.add(ink("White", kColorOpaque));
    typed.add(ink("Spot", kColorNormal));
    typed.sort();
    EXPECT_EQ(names(typed), (std::vector<std::string>{"Spot", "White", "Varnish", "Die"}));

    SColTable purposes;
    for (auto [n, p] : std::vector<std::pair<const char*, int>>{
             {"none", 14}, {"lam", 11}, {"coat", 2}, {"print", 1}, {"back", 10}, {"x", 5}}) {
        auto c = ink(n);
        c->setPurpose(p);
        purposes.add(std::move(c));
    }
    purposes.sortByPurpose();
    // The order is not numeric: purpose 10 comes ahead of 1, then 2, 5, 11 and 14 follow.
    EXPECT_EQ(names(purposes),
              (std::vector<std::string>{"back", "print", "coat", "x", "lam", "none"}));
}

TEST(SColTable, SummaryNamesAndCounts) {
    SColTable t;
    t.addProcessColors();
    t.add(ink("Spot P", 0, kOutputProcess));
    auto aliased = ink("Spot A");
    aliased->setAlias("Black");
    t.add(std::move(aliased));
    // Neither the ink with process output nor the one aliased to Black counts as an extra, so no
    // "+2" appears.
    EXPECT_EQ(t.getInkSummary(), "CMYK");
    t.add(ink("Spot"));
    EXPECT_EQ(t.getInkSummary(), "CMYK+1");
    EXPECT_TRUE(SColTable().getShortNames().empty());
    SColTable s;
    s.addProcessColors();
    s.add(ink("PANTONE 185 C"));
    EXPECT_EQ(s.getShortNames(), "CMYK - Pan185C");
    EXPECT_EQ(s.getNameList(), "Cyan  -  Magenta  -  Yellow  -  Black  -  PANTONE 185 C");
    EXPECT_TRUE(s.isProcessCMYK() == false);
    s.removeAt(4);
    EXPECT_TRUE(s.isProcessCMYK());
    // Back to the first table: two of its seven inks count as mapped, and one has process output.
    EXPECT_EQ(t.countMapped(true), 2);
    EXPECT_EQ(t.countOutput(kOutputProcess), 1);
}

TEST(SColTable, DarkestInk) {
    SColTable t;
    t.add(ink("Cyan"));
    t.add(ink("Black"));
    t.add(ink("Varnish", kColorTransparent));
    EXPECT_STREQ(t.findDarkestInk()->getName(), "Black");
    auto dense = ink("Dense");
    dense->setNeutralDensity(3);
    dense->setLayer(1);
    t.add(std::move(dense));
    EXPECT_STREQ(t.findDarkestInk()->getName(), "Dense");
    SColTable empty;
    EXPECT_EQ(empty.findDarkestInk(), nullptr);
}

TEST(SColTable, ApplyAliases) {
    SColTable t;
    auto a = ink("A");
    a->setAlias("B");
    t.add(std::move(a));
    t.add(ink("B"));
    // A takes the name B, which is already present, so the two end up as one ink. Below, C is a
    // new name and the ink keeps its place.
    t.applyAliases();
    EXPECT_EQ(names(t), (std::vector<std::string>{"B"}));
    SColTable u;
    auto a2 = ink("A");
    a2->setAlias("C");
    u.add(std::move(a2));
    u.add(ink("B"));
    u.applyAliases();
    EXPECT_EQ(names(u), (std::vector<std::string>{"C", "B"}));
}

TEST(SColTable, AdoptsTheModelOfMultiChannelInks) {
    SColTable t;
    t.add(ink("Spot"));
    const double six[6] = {0, 0, 0, 0, 1, 0};
    t.add(std::make_unique<SColor>("Orange ink", 0, 6, six, -1));
    ASSERT_NE(t.getProcessTable(), nullptr);
    EXPECT_TRUE(t.getProcessTable()->isProcessCMYKOG());
    // Later inks are brought into the six-colour model.
    t.add(ink("Later"));
    // This ink was made without components; adding it gave it six.
    EXPECT_EQ(t.at(2)->getComponentCount(), 6);
    EXPECT_TRUE(t.at(2)->isCMYKOG());
    SColTable copy(t);
    EXPECT_TRUE(copy.isEqual(t));
    EXPECT_EQ(copy.getCapacity(), 8);
}

TEST(SColTable, NeutralDensitiesAndSameMapping) {
    SColTable t;
    t.addProcessColors();
    t.at(3)->setNeutralDensity(1.5);
    t.add(ink("Spot"));
    // One density is written per ink, so the array needs at least getCount() elements, here five.
    double d[5];
    t.getNeutralDensities(d);
    EXPECT_EQ(d[0], 0.61);
    EXPECT_EQ(d[3], 1.5);
    // The green substitute of an unknown spot: Cyan and Yellow full.
    const double w[4] = {0.61, 0.76, 0.16, 1.5};
    // Each term reduces to 1.02 * w, since the logarithm undoes the power: 1.02 * (0.61 + 0.16) =
    // 0.7854.
    double expected = 0;
    for (int k : {0, 2})
        expected += -1.7 * std::log10(1 - (1 - std::pow(10.0, -0.6 * w[k])));
    EXPECT_NEAR(d[4], expected, 1e-12);

    SColTable other(t);
    EXPECT_TRUE(t.hasSameMapping(other));
    other.at(4)->setAlias("Black");
    EXPECT_FALSE(t.hasSameMapping(other));
}
