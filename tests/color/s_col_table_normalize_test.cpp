/*
 * Checks how an ink table rewrites ink names into one agreed spelling, with the result going to
 * the alias while the name itself stays put. tableOf() turns plain strings into a table, the call
 * under test runs on it, and aliases() flattens the outcome into strings that compare in one step.
 * The first test switches alignment off, so a table of one ink shows the single-name rules; the
 * second leaves alignment at its default and looks at several inks together. The alignment helpers
 * and the Mac Roman conversion then get tests of their own.
 */
#include "color/s_col_table.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// The inks have no components (count 0, null values), so the name is all the rules have to work
// on.
SColTable tableOf(const std::vector<std::string>& names) {
    SColTable t;
    for (const auto& n : names)
        t.add(std::make_unique<SColor>(n.c_str(), kColorNormal, 0, nullptr, -1));
    return t;
}

// The alias of each ink, or "-" for none.
std::vector<std::string> aliases(const SColTable& t) {
    std::vector<std::string> out;
    for (int i = 0; i < t.getCount(); ++i)
        out.emplace_back(t.at(i)->getAlias() ? t.at(i)->getAlias() : "-");
    return out;
}

} // namespace

TEST(SColTableNormalize, OneInkRules) {
    struct Case {
        const char* name;
        // Passed on as paperSuffixes, twoLetterSuffixes and processNames, in that order.
        bool a, b, d;
        const char* alias; // "-": none (the name stands)
    };
    // "HKS 05" loses its zero and gains the missing K, while a letter already there keeps its
    // case, as in "HKS 7 n". "PANTONE 185 CV" becomes C with the first flag set and is left alone
    // without it.
    const Case cases[] = {
        {"HKS 7", false, false, false, "HKS 7 K"},
        {"hks 07 n", false, false, false, "HKS 7 n"},
        {"HKS 05", false, false, false, "HKS 5 K"},
        {"HKS 43 K", false, false, false, "-"},
        {"Process Cyan", false, false, true, "Cyan"},
        {"PANTONE Process Cyan C", false, false, true, "Cyan"},
        {"Hexachrome Orange", false, false, true, "Orange"},
        {"Process Cyan", false, false, false, "-"},
        {"PANTONE 185 CVU", true, false, false, "PANTONE 185 U"},
        {"PANTONE 185 CVC", true, false, false, "PANTONE 185 C"},
        {"PANTONE 185 CV", true, false, false, "PANTONE 185 C"},
        {"PANTONE 185 CV", false, false, false, "-"},
        {"PANTONE 185 PC", false, true, false, "PANTONE 185 C"},
        {"PANTONE 185", false, false, false, "PANTONE 185 C"},
        {"PANTONE Warm Red", false, false, false, "PANTONE Warm Red C"},
        {"pantone 185 c", false, false, false, "PANTONE 185 c"},
        {"Pantone 185 C  ", false, false, false, "PANTONE 185 C"},
        {"cyan", false, false, false, "Cyan"},
        {"PROOFCOLOUR", false, false, false, "ProofColor"},
        {"Cyan ", false, false, false, "Cyan"},
        {"nexpress dryink Clear Coat", false, false, false, "NexPress DryInk clear"},
        {"NEXPRESS DRYINK RED", false, false, false, "NexPress DryInk red"},
        {"Reflex Blue", true, true, true, "-"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SColTable t = tableOf({c.name});
        const int n = t.normalizeNames({.paperSuffixes = c.a,
                                        .twoLetterSuffixes = c.b,
                                        .processNames = c.d,
                                        .alignVariants = false});
        EXPECT_EQ(aliases(t), std::vector<std::string>{c.alias});
        // The return value counts the inks that got an alias, so a name that stands gives 0.
        EXPECT_EQ(n, std::string(c.alias) == "-" ? 0 : 1);
        EXPECT_STREQ(t.at(0)->getName(), c.name); // the name never changes
    }
}

TEST(SColTableNormalize, AlignsVariantsOfOneColour) {
    struct Case {
        std::vector<std::string> names;
        std::vector<std::string> aliases;
    };
    // An ink already spelled the way its group agrees on gets no alias. CVU and CVC meet at CV, a
    // form neither name had, so both inks get one.
    const Case cases[] = {
        {{"pantone 185 c", "PANTONE 185 C"}, {"PANTONE 185 C", "-"}},
        {{"PANTONE 185", "PANTONE 185 C", "Gold"}, {"PANTONE 185 C", "-", "-"}},
        {{"HKS 43 N", "HKS 43 K"}, {"HKS 43 K", "-"}},
        {{"PANTONE 185 CVU", "PANTONE 185 CVC"}, {"PANTONE 185 CV", "PANTONE 185 CV"}},
        {{"Gold", "Silver"}, {"-", "-"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.names[0]);
        SColTable t = tableOf(c.names);
        t.normalizeNames({.processNames = true});
        EXPECT_EQ(aliases(t), c.aliases);
    }
}

TEST(SColTableNormalize, VariantHelpers) {
    // No two of these names are variants of one colour, so there is nothing to align and the
    // optional comes back empty.
    EXPECT_FALSE(alignVariantAliases({"Gold", "Silver", "PANTONE 185 C"}).has_value());
    auto three = alignVariantAliases({"PANTONE 185 U", "PANTONE 185", "pantone 185 c"});
    ASSERT_TRUE(three.has_value());
    EXPECT_EQ((*three)[0], (*three)[1]);
    EXPECT_EQ((*three)[0], (*three)[2]);

    struct Pair {
        std::string a, b, both;
    };
    const Pair pairs[] = {
        {"PANTONE 185", "PANTONE 185 C", "PANTONE 185 C"},
        {"PANTONE 185 C", "PANTONE 185 c", "PANTONE 185 C"},
        {"HKS 43 N", "HKS 43 K", "HKS 43 K"},
        {"PANTONE Red", "PANTONE Red Coated", "PANTONE Red"},
    };
    for (const Pair& p : pairs) {
        SCOPED_TRACE(p.a + " / " + p.b);
        // Both arguments are rewritten in place, hence the copies of the const row.
        std::string a = p.a, b = p.b;
        reconcileVariantNames(a, b);
        EXPECT_EQ(a, p.both);
        EXPECT_EQ(b, p.both);
    }
    // HKS: K wins, otherwise the first text's letter.
    std::string a = "HKS 43 N", b = "HKS 43 E";
    reconcileVariantNames(a, b);
    EXPECT_EQ(b, "HKS 43 N");
    EXPECT_EQ(a, "HKS 43 N");
}

TEST(SColorAlias, MacRomanNamesBecomeWindowsAliases) {
    struct Case {
        const char* name;
        const char* alias; // null: not taken for Mac Roman
    };
    // 0x8A is a-umlaut in Mac Roman, and 0xE4 is the same letter in Windows-1252. The s after each
    // escape also ends it: a letter from a to f in that place would be read as one more hex digit.
    const Case cases[] = {
        {"K\x8Ase", "K\xE4se"},
        {"K\xE4se", nullptr},
        {"Plain", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SColTable t = tableOf({c.name});
        EXPECT_EQ(t.convertMacRomanNames(), c.alias ? 1 : 0);
        if (c.alias)
            EXPECT_STREQ(t.at(0)->getAlias(), c.alias);
        else
            EXPECT_EQ(t.at(0)->getAlias(), nullptr);
    }
}
