// The spot-colour tool's multicolour analysis: CIEDE2000 on the published test pairs, the
// conversions against Little CMS's transicc on the installation's CMYK and six-colour profiles,
// the nearest pick against a numpy brute force over the same grid converted by transicc, the
// grid refinement, the cuts, the sorts, the sum line's format check and the profile choice.
#include "settings/multicolor_analysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/any_info.h"
#include "color/s_col_table.h"
#include "color/s_color.h"
#include "settings/report_preferences.h"
#include "settings/settings_fixture.h"
#include "settings/spot_data.h"
#include "support/test_support.h"
#include "support/window_check.h"
#include "toolui/tool_environment.h"
#include "toolui/tool_run_context.h"

namespace fs = std::filesystem;
using settingstest::Settings;

namespace {

// Builds the path under the build's plug_ins folder and doesn't look whether anything is there;
// the conversion test asserts that each file exists before it uses it.
fs::path mcaProfile(const char* relative) {
    return fptest::binaryDir() / "plug_ins" / "profiles" / relative;
}

// The conversion test tells the two profiles apart by comparing the pointer with this constant, so
// it must go on passing the constant itself and not a copy of its text.
const char* const kMcaCmyk = "press/ECI Offset 2009/ISOcoated_v2_eci.icc";
const char* const kMcaSix = "Multicolor/MC6_Ave-PT1_OG_300K98G50.icc";

// The white point is D50, and a and b run from -128 to 127, the same span the pick test uses when
// it encodes Lab in 16 bits.
std::unique_ptr<SColor> mcaLabColour(const char* name, double L, double a, double b) {
    const double white[3] = {0.9642, 1, 0.8249};
    const double lab[3] = {L, a, b};
    const double range[4] = {-128, 127, -128, 127};
    const double black[3] = {0, 0, 0};
    return std::make_unique<SColor>(name, white, lab, 0, -1, range, black);
}

// The spot colours of the tests: name and Lab.
struct McaSpot {
    const char* name;
    double L, a, b;
};
// The order counts: result i of an analysis and row i of transicc's answer are both checked
// against entry i.
const McaSpot kMcaSpots[] = {{"Violet", 40, 30, -45}, {"Leaf", 60, -45, 40},
                             {"Sand", 78, 5, 25},     {"Brick", 45, 40, 30}};

// Adds the spots in array order and returns a fresh table on each call, so a sort in one analysis
// can't disturb the next.
SColTable mcaSources() {
    SColTable table(8);
    for (const McaSpot& s : kMcaSpots)
        table.add(mcaLabColour(s.name, s.L, s.a, s.b));
    return table;
}

// transicc's answers (one line of numbers per input line).
std::vector<std::vector<double>> mcaTransicc(const std::vector<std::string>& args,
                                             const std::string& input) {
    // The input goes through a file because the command runs in a shell that redirects it to
    // transicc's standard input.
    fptest::TempDir dir;
    const fs::path in = dir.path() / "in.txt";
    std::ofstream(in) << input;
    std::string command = "transicc -n";
    // The single quotes keep the shell from expanding the star in "-i*Lab" and from splitting a
    // profile path at its spaces, as in "ECI Offset 2009".
    for (const std::string& a : args)
        command += " '" + a + "'";
    // The exit code isn't looked at. A failed run shows as missing rows, which is why callers
    // assert the number of rows before they index them.
    const auto r = fptest::runProgram({"sh", "-c", command + " < '" + in.string() + "'"});
    std::vector<std::vector<double>> rows;
    std::istringstream lines(r.out);
    std::string line;
    while (std::getline(lines, line)) {
        // Only lines that begin with a digit or a minus sign are answers; blank lines and messages
        // are passed over. The cast is needed because isdigit is undefined for negative char
        // values.
        if (line.empty() || !(std::isdigit(static_cast<unsigned char>(line[0])) || line[0] == '-'))
            continue;
        std::istringstream values(line);
        std::vector<double> row;
        double v;
        // Reading stops at the first word that isn't a number, so "12.5 30 -4" gives three values.
        while (values >> v)
            row.push_back(v);
        rows.push_back(row);
    }
    return rows;
}

} // namespace

TEST(MulticolorAnalysis, CIEDE2000OnThePublishedTestPairs) {
    // Sharma, Wu and Dalal (2005), pairs 1, 2, 3, 7, 13, 17, 25 and 34.
    struct Pair {
        // The published differences have four decimals, hence the tolerance of 0.00005, half of
        // the last digit. The fourth pair starts from a neutral colour, which has no hue, and the
        // fifth has hues almost 180 degrees apart, where the mean hue changes sides.
        double a[3], b[3], de;
    } pairs[] = {
        {{50.0000, 2.6772, -79.7751}, {50.0000, 0.0000, -82.7485}, 2.0425},
        {{50.0000, 3.1571, -77.2803}, {50.0000, 0.0000, -82.7485}, 2.8615},
        {{50.0000, 2.8361, -74.0200}, {50.0000, 0.0000, -82.7485}, 3.4412},
        {{50.0000, 0.0000, 0.0000}, {50.0000, -1.0000, 2.0000}, 2.3669},
        {{50.0000, 2.4900, -0.0010}, {50.0000, -2.4900, 0.0009}, 7.1792},
        {{50.0000, 2.5000, 0.0000}, {73.0000, 25.0000, -18.0000}, 27.1492},
        {{60.2574, -34.0099, 36.2677}, {60.4626, -34.1751, 39.4387}, 1.2644},
        {{22.7233, 20.0904, -46.6940}, {23.0331, 14.9730, -42.5619}, 2.0373},
    };
    for (const Pair& p : pairs) {
        EXPECT_NEAR(MulticolorAnalysis::CIEDE2000(p.a, p.b), p.de, 0.00005) << p.de;
        // The difference must not depend on which colour comes first, so each pair is also
        // measured the other way round.
        EXPECT_NEAR(MulticolorAnalysis::CIEDE2000(p.b, p.a), p.de, 0.00005) << p.de;
    }
    // The components differ by 3, 4 and 0, so the plain distance is the root of 9 + 16, exactly 5.
    const double a[3] = {50, 0, 0}, b[3] = {53, 4, 0};
    EXPECT_DOUBLE_EQ(MulticolorAnalysis::CIE76(a, b), 5);
}

TEST(MulticolorAnalysis, IntentsCutsAndTheSumLinesFormat) {
    MulticolorAnalysis m;
    struct Intent {
        // Black point compensation moves intents 1, 2 and 3 up by five (2 becomes 7), while 0
        // stays 0 even with it switched on. Without compensation intent 2 comes back as it is.
        int intent;
        bool bpc;
        int effective;
    } intents[] = {{0, true, 0}, {2, true, 7}, {2, false, 2}, {1, true, 6}, {3, true, 8}};
    for (const Intent& i : intents) {
        m.intent = i.intent;
        m.blackPointCompensation = i.bpc;
        EXPECT_EQ(m.EffectiveIntent(), i.effective) << i.intent << " " << i.bpc;
    }
    // With whole percents a value is rounded to hundredths: 0.4567 is 45.67 percent and becomes
    // 0.46. The values near the ends, 0.4 and 99.6 percent, must come out as exactly 0 and 1.
    m.wholePercent = true;
    EXPECT_EQ(m.cutValue(0.004), 0);
    EXPECT_EQ(m.cutValue(0.996), 1);
    EXPECT_DOUBLE_EQ(m.cutValue(0.4567), 0.46);
    // The text is used as a printf format for one floating-point number and two integers, in that
    // order. A wrong kind, a missing or extra conversion or a lone percent sign at the end must
    // give an empty string, since printf with mismatched arguments is undefined. A doubled percent
    // sign is plain text and doesn't count.
    struct Format {
        const char* text;
        bool taken;
    } formats[] = {{"Sum %.2f, %d bad, %d middling", true},
                   {"100%% sum %g %d %d", true},
                   {"%d %d %d", false},
                   {"%s", false},
                   {"%.2f %d", false},
                   {"%.2f %d %d %d", false},
                   {"%.2f %d %", false}};
    for (const Format& f : formats)
        EXPECT_EQ(m.DifferenceSumText(f.text).empty(), !f.taken) << f.text;
    // No sources were collected, so the sum and both counts are zero; the precision written in the
    // text is kept, giving 0.0 and not 0.00.
    EXPECT_EQ(m.DifferenceSumText("Sum %.1f, %d bad, %d middling"), "Sum 0.0, 0 bad, 0 middling");
}

TEST(MulticolorAnalysis, ConversionsEqualTransiccOnTheSameProfiles) {
    Settings settings;
    fptest::TempDir temp;
    for (const char* relative : {kMcaCmyk, kMcaSix}) {
        SCOPED_TRACE(relative);
        const fs::path profile = mcaProfile(relative);
        // Stops here when the profile isn't installed, before a missing file can look like a wrong
        // conversion.
        ASSERT_TRUE(fs::is_regular_file(profile));
        MulticolorAnalysis m;
        m.lowCut = -1; // no cuts: the module's values as they are
        m.highCut = 2;
        m.intent = 1; // relative colorimetric: transicc -t1
        // Sources are collected before the profile is loaded, and the result rows then follow
        // their order.
        m.CollectSources(mcaSources());
        AnyInfo info;
        ASSERT_TRUE(m.LoadProfile(profile.c_str(), temp.path().c_str(), &info));
        const int channels = m.channelCount();
        // A pointer comparison, which holds because the loop's list takes its first entry from
        // kMcaCmyk itself.
        EXPECT_EQ(channels, relative == kMcaCmyk ? 4 : 6);
        // The forward step turns each source's Lab into inks and the backward step turns those
        // inks into Lab again, so one result row serves both comparisons below.
        ASSERT_TRUE(
            m.Convert({.forward = true, .backward = true, .all = true, .force = true}, &info));
        std::string labs, inks;
        for (const McaSpot& s : kMcaSpots)
            labs += std::to_string(s.L) + " " + std::to_string(s.a) + " " + std::to_string(s.b) + "\n";
        const auto forward = mcaTransicc({"-t1", "-i*Lab", "-o" + profile.string()}, labs);
        // Asserted and not just expected, as the loop indexes the spots and the results by the
        // rows of this answer.
        ASSERT_EQ(forward.size(), std::size(kMcaSpots));
        for (size_t i = 0; i < forward.size(); ++i) {
            ASSERT_EQ(forward[i].size(), size_t(channels));
            const SColor* r = m.results()->at(int(i));
            for (int k = 0; k < channels; ++k) {
                // transicc prints inks in percent and the module holds them from 0 to 1, hence the
                // division by 100. The tolerance is one step of a 16-bit encoding.
                EXPECT_NEAR(r->getComponent(k), forward[i][size_t(k)] / 100, 1.0 / 65535)
                    << kMcaSpots[i].name << " ink " << k;
                // The module's own inks are passed on, not transicc's, so a small difference on
                // the way forward can't add to the one measured on the way back. Six decimals of a
                // percent are far finer than a 16-bit step.
                inks += std::to_string(r->getComponent(k) * 100) + " ";
            }
            inks += "\n";
        }
        // Backward with the system's intent 0, the absolute colorimetric one (transicc -t3),
        // from the values the forward step gave.
        const auto backward = mcaTransicc({"-t3", "-i" + profile.string(), "-o*Lab"}, inks);
        ASSERT_EQ(backward.size(), std::size(kMcaSpots));
        for (size_t i = 0; i < backward.size(); ++i) {
            double lab[3];
            ASSERT_TRUE(m.results()->at(int(i))->getLab(lab));
            // The tolerance comes to about 0.0039, roughly one 16-bit step on the a and b axes
            // (255 / 65535). The same bound serves L, whose own step is smaller.
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(lab[k], backward[i][size_t(k)], 100.0 / 65535 * 2.56)
                    << kMcaSpots[i].name << " Lab " << k;
        }
        // A profile that does not read: no result table, error 83 on converting.
        AnyInfo broken;
        // The analysis still holds the results of the good profile at this point, so the null
        // table afterwards shows that a failed load drops them. Colours taken from results() must
        // not be used after another load.
        EXPECT_FALSE(m.LoadProfile((temp.path() / "none.icc").c_str(), temp.path().c_str(), &broken));
        EXPECT_EQ(m.results(), nullptr);
    }
}

// The first recipes of the analysis, before any refinement, on the six-colour profile at the
// panel's own settings: colours the inks can make come back within a small difference (the
// profile's way back inverts its way forward), the extra inks take part where their hue is, and
// transicc's back conversion of each recipe agrees with the analysis within 0.5 in CIEDE2000.
TEST(MulticolorAnalysis, FirstRecipesOnTheSixColourProfileComeBackNearTheirTargets) {
    Settings settings;
    fptest::TempDir temp;
    const fs::path profile = mcaProfile(kMcaSix);
    struct Target {
        const char* name;
        double L, a, b;
        int extraInk; // 4 orange, 5 green: the ink that must carry part of the colour
    } targets[] = {{"Copper", 50, 35, 40, 4}, {"Brick", 45, 40, 30, 4}, {"Leaf", 60, -45, 40, 5},
                   {"Sand", 78, 5, 25, 4},    {"Tangerine", 60, 50, 60, 4}};
    SColTable table(8);
    for (const Target& t : targets)
        table.add(mcaLabColour(t.name, t.L, t.a, t.b));
    MulticolorAnalysis m;
    m.CollectSources(table);
    AnyInfo info;
    ASSERT_TRUE(m.LoadProfile(profile.c_str(), temp.path().c_str(), &info));
    ASSERT_EQ(m.channelCount(), 6);
    ASSERT_TRUE(m.Convert({.forward = true, .backward = true, .all = true, .force = true}, &info));
    std::string inks;
    for (size_t i = 0; i < std::size(targets); ++i) {
        const SColor* r = m.results()->at(int(i));
        // Confirms that row i still belongs to target i before its difference and its extra ink
        // are judged.
        ASSERT_STREQ(r->getName(), targets[i].name);
        EXPECT_LT(m.GetColorDifference(int(i)), 2.5) << targets[i].name;
        // Components run from 0 to 1, so the extra ink has to carry more than 10 percent. Without
        // this check a recipe of the four process inks alone could pass on its small difference.
        EXPECT_GT(r->getComponent(targets[i].extraInk), 0.1) << targets[i].name;
        for (int k = 0; k < 6; ++k)
            inks += std::to_string(r->getComponent(k) * 100) + " ";
        inks += "\n";
    }
    // This reads the recipes with transicc's intent 0, where the conversion test reads its way
    // back with -t3. The bound is therefore a visible-difference one, 0.5 in CIEDE2000, and not an
    // encoding step.
    const auto back = mcaTransicc({"-t0", "-i" + profile.string(), "-o*Lab"}, inks);
    ASSERT_EQ(back.size(), std::size(targets));
    for (size_t i = 0; i < back.size(); ++i) {
        double lab[3];
        ASSERT_TRUE(m.results()->at(int(i))->getLab(lab));
        EXPECT_LT(MulticolorAnalysis::CIEDE2000(lab, back[i].data()), 0.5) << targets[i].name;
    }
}

TEST(MulticolorAnalysis, ThePickIsTheBruteForceNearestOverTheSameGrid) {
    Settings settings;
    fptest::TempDir temp;
    const fs::path profile = mcaProfile(kMcaCmyk);
    // Cyan and magenta in tenths: 121 combinations, converted by transicc.
    std::vector<uint16_t> combos;
    std::string input;
    // Cyan is the outer loop, so combination c, mg has index c * 11 + mg. The exact-hit check at
    // the end relies on this order.
    for (int c = 0; c <= 10; ++c)
        for (int mg = 0; mg <= 10; ++mg) {
            // A tenth is 6553.5 steps of 16 bits and adding 0.5 rounds it: one tenth becomes 6554.
            // Ten tenths give 65535.5, which the cast cuts to 65535, so nothing overflows.
            combos.insert(combos.end(), {uint16_t(c * 6553.5 + 0.5), uint16_t(mg * 6553.5 + 0.5), 0, 0});
            input += std::to_string(c * 10) + " " + std::to_string(mg * 10) + " 0 0\n";
        }
    const auto labs = mcaTransicc({"-t0", "-i" + profile.string(), "-o*Lab"}, input);
    ASSERT_EQ(labs.size(), 121u);
    std::vector<uint16_t> encoded;
    std::string table;
    for (const auto& l : labs) {
        // L is spread from 0..100 over 0..65535, and a and b from -128..127 over the same range,
        // so a neutral a of 0 becomes 128 * 257 = 32896.
        encoded.push_back(uint16_t(std::lround(l[0] / 100 * 65535)));
        encoded.push_back(uint16_t(std::lround((l[1] + 128) / 255 * 65535)));
        encoded.push_back(uint16_t(std::lround((l[2] + 128) / 255 * 65535)));
        table += std::to_string(encoded[encoded.size() - 3]) + " " +
                 std::to_string(encoded[encoded.size() - 2]) + " " +
                 std::to_string(encoded.back()) + "\n";
    }
    // The script decodes the same rounded 16-bit values PickNearest gets, so both searches compare
    // identical colours. argmin gives the first index when two are equally near.
    const char* const brute = R"(
import sys, numpy as np
v = np.array([[float(x) for x in l.split()] for l in open(sys.argv[1]) if l.strip()])
lab = np.stack([v[:, 0] / 65535 * 100, v[:, 1] / 65535 * 255 - 128, v[:, 2] / 65535 * 255 - 128], 1)
t = np.array([float(x) for x in sys.argv[2:5]])
print(int(np.argmin(np.sqrt(((lab - t) ** 2).sum(1)))))
)";
    const fs::path file = temp.path() / "labs.txt";
    std::ofstream(file) << table;
    MulticolorAnalysis m;
    // The script measures the plain distance in Lab, so the pick has to use CIE76 too; under
    // CIEDE2000 another combination could be the nearest.
    m.useCIEDE2000 = false;
    for (const McaSpot& s : kMcaSpots) {
        SCOPED_TRACE(s.name);
        const double target[3] = {s.L, s.a, s.b};
        const std::string expected = settingstest::runPython(
            brute, {file.string(), std::to_string(s.L), std::to_string(s.a), std::to_string(s.b)});
        // A script that failed prints nothing, and stoi would throw on the empty text.
        ASSERT_FALSE(expected.empty());
        double cmyk[4] = {0, 0, 0, 0};
        SColor colour("x", 0, 4, cmyk, -1);
        // The two arrays have different strides: four values for each combination in combos, three
        // in encoded. The return value is the combination's index, and the inks chosen are written
        // into the colour.
        const int chosen = m.PickNearest(colour, target, 121, 4, combos.data(), encoded.data());
        EXPECT_EQ(chosen, std::stoi(expected));
        EXPECT_NEAR(colour.getComponent(0), combos[size_t(chosen) * 4] / 65535.0, 1e-12);
    }
    // An exact hit ends the search there.
    double cmyk[4] = {0, 0, 0, 0};
    SColor colour("x", 0, 4, cmyk, -1);
    // Elements 30 to 32 are the Lab of combination 10, which is no cyan and full magenta. They are
    // decoded just as they were encoded, so the target matches that entry.
    const double exact[3] = {encoded[30] / 65535.0 * 100, encoded[31] / 65535.0 * 255 - 128,
                             encoded[32] / 65535.0 * 255 - 128};
    EXPECT_EQ(m.PickNearest(colour, exact, 121, 4, combos.data(), encoded.data()), 10);
}

TEST(MulticolorAnalysis, RefinementKeepsTheLargestInksAndComesCloser) {
    Settings settings;
    fptest::TempDir temp;
    // Both limits are below the profile's six channels, so the refinement has to leave inks out in
    // either run.
    for (int inks : {2, 4}) {
        SCOPED_TRACE(inks);
        MulticolorAnalysis m;
        m.maxInks = inks;
        m.wholePercent = true;
        m.CollectSources(mcaSources());
        AnyInfo info;
        ASSERT_TRUE(m.LoadProfile(mcaProfile(kMcaSix).c_str(), temp.path().c_str(), &info));
        ASSERT_TRUE(
            m.Convert({.forward = true, .backward = true, .all = true, .force = true}, &info));
        // The differences are kept before Optimize because it replaces the recipes. They are
        // compared only at four inks: with two, dropping inks may move a colour further from its
        // target.
        std::vector<double> before;
        for (int i = 0; i < m.results()->getCount(); ++i)
            before.push_back(m.GetColorDifference(i));
        ASSERT_TRUE(m.Optimize(MulticolorAnalysis::Rows::All, &info));
        for (int i = 0; i < m.results()->getCount(); ++i) {
            const SColor* r = m.results()->at(i);
            // An ink counts as used as soon as it is above exactly 0, so even a trace left in a
            // dropped channel would break the limit.
            int used = 0;
            for (int k = 0; k < m.channelCount(); ++k)
                used += r->getComponent(k) > 0 ? 1 : 0;
            EXPECT_LE(used, inks) << r->getName();
            // The refined Lab is the pick's own: a backward conversion gives it again.
            if (inks == 4)
                EXPECT_LE(m.GetColorDifference(i), before[size_t(i)] + 1e-9) << r->getName();
        }
        // Sorting: descending puts the largest difference first in both tables.
        m.SortByDifference(2);
        // Comparing neighbours is enough to prove the order of the whole table.
        for (int i = 0; i + 1 < m.results()->getCount(); ++i)
            EXPECT_GE(m.GetColorDifference(i), m.GetColorDifference(i + 1));
        // A difference is taken between the source and the result of the same row, so the sort has
        // to move both tables together.
        EXPECT_STREQ(m.sources()->at(0)->getName(), m.results()->at(0)->getName());
        m.SortByDifference(1);
        for (int i = 0; i + 1 < m.results()->getCount(); ++i)
            EXPECT_LE(m.GetColorDifference(i), m.GetColorDifference(i + 1));
        int bad = 0, middling = 0;
        double sum = 0;
        ASSERT_NE(m.CountDifferences(bad, middling, sum), nullptr);
        // No row may count as both bad and middling. If bad rows were also counted as middling,
        // four bad ones would give 8 against 4 rows.
        EXPECT_LE(bad + middling, m.results()->getCount());
    }
}

TEST(MulticolorAnalysis, TheBestOfSeveralProfilesIsChosen) {
    Settings settings;
    fptest::TempDir temp;
    const std::vector<std::string> paths = {mcaProfile(kMcaCmyk).string(),
                                            mcaProfile(kMcaSix).string()};
    struct Score {
        int bad, middling;
        double sum;
    };
    std::vector<Score> scores;
    for (const std::string& p : paths) {
        // Each profile is scored in an analysis of its own, so nothing carries over from the one
        // before.
        MulticolorAnalysis m;
        m.CollectSources(mcaSources());
        AnyInfo info;
        ASSERT_TRUE(m.SetProfile(p.c_str(), temp.path().c_str(), &info));
        Score s{};
        m.CountDifferences(s.bad, s.middling, s.sum);
        scores.push_back(s);
    }
    // Fewer bad colours win, then fewer middling ones, and the sum decides only when both counts
    // are equal: 1 bad with a sum of 9 beats 2 bad with a sum of 3.
    auto better = [](const Score& a, const Score& b) {
        return a.bad < b.bad || (a.bad == b.bad && a.middling < b.middling) ||
               (a.bad == b.bad && a.middling == b.middling && a.sum < b.sum);
    };
    // The comparison is strict, so on a full tie the profile listed first is expected to stay.
    const size_t expected = better(scores[1], scores[0]) ? 1 : 0;
    MulticolorAnalysis m;
    m.CollectSources(mcaSources());
    std::string chosen;
    // The info pointer may be null here. The choice is reported in three places that must agree:
    // the output string, the analysis's own path and the stored SpotICC setting.
    ASSERT_TRUE(m.ChooseBestProfile(paths, temp.path().c_str(), nullptr, &chosen));
    EXPECT_EQ(chosen, paths[expected]);
    EXPECT_EQ(m.profilePath(), paths[expected]);
    EXPECT_EQ(Settings::value("SpotICC"), paths[expected]);
}

TEST(MulticolorReport, FileNamesAndDifferenceColours) {
    fptest::TempDir dir;
    // Two reports already exist for Job, so the next free number is 3; the names without a report
    // start at 1.
    fptest::writeFile(dir.path() / "Job_rep1.pdf", "x");
    fptest::writeFile(dir.path() / "Job_rep2.pdf", "x");
    // The last four characters are cut by count, whatever they are: "Job.PDF" loses its extension
    // in capitals too, and "abcd" is left with nothing before "_rep1". The two letters of "ab" are
    // too short to cut and stay whole.
    struct Case {
        const char* document;
        const char* report;
    } cases[] = {{"Job.pdf", "Job_rep3.pdf"}, {"ab", "ab_rep1.pdf"}, {"A.pdf", "A_rep1.pdf"},
                 {"abcd", "_rep1.pdf"}, {"Job.PDF", "Job_rep3.pdf"}};
    for (const Case& c : cases)
        EXPECT_EQ(fs::path(SpotData::ReportFilePath(dir.path().string(), c.document)),
                  dir.path() / c.report)
            << c.document;
    // With limits 3 and 6, both limits belong to the lower class: up to 3 gives green 0.5, up to 6
    // gives 0.8, and 6.01 already gives 0. Green alone tells the three classes apart, so it is the
    // only component checked.
    struct Colour {
        double x;
        double green;
    } colours[] = {{3.0, 0.5}, {6.0, 0.8}, {6.01, 0}, {0, 0.5}};
    for (const Colour& c : colours) {
        double rgb[3];
        SpotData::DifferenceColour(c.x, 3, 6, rgb);
        EXPECT_EQ(rgb[1], c.green) << c.x;
    }
}

TEST(MulticolorReport, RowsInksAndTheSumAsPdftotextAndPikepdfReadThem) {
    WINDOWTEST_NEED_HOST();
    Settings settings;
    fptest::TempDir dir;
    // The report texts of the installation beside the plug-in.
    const fs::path locale = fs::path(ToolEnvironment::Get()->PluginFolder()) / "Locale";
    fs::create_directories(locale);
    // Overwriting is allowed because copy_file fails on an existing target, such as one left by
    // another test.
    fs::copy_file(fptest::sourceDir() / "resources/Locale/Report_ENU.properties",
                  locale / "Report_ENU.properties", fs::copy_options::overwrite_existing);
    LoadReportPreferences();
    SetReportDirectory(dir.path().c_str());
    const fs::path file = dir.path() / "Job.pdf";
    ASSERT_TRUE(settingstest::makeNumberedPages(file, 1));
    settingstest::HostView view(file);
    ToolRunContext run(nullptr);
    // Declared before the model that is attached with its address, so it is destroyed after it.
    SpotData model;
    ASSERT_TRUE(model.AttachDocument(&run, view.view()));
    EXPECT_FALSE(model.WriteMulticolorReport(SpotData::LabValues::Listed)); // no analysis yet
    SColTable sources(70);
    // Sixty distinct colours, enough rows to carry the report onto a second page. L steps with the
    // last digit of i, a with the tens and b with i modulo 6: spot 59 gets L 80, a 30 and b -20.
    for (int i = 0; i < 60; ++i) {
        const double white[3] = {0.9642, 1, 0.8249};
        const double range[4] = {-128, 127, -128, 127};
        const double black[3] = {0, 0, 0};
        const double lab[3] = {35 + (i % 10) * 5.0, -40 + (i / 10) * 14.0, 30 - (i % 6) * 10.0};
        sources.add(std::make_unique<SColor>(("Spot " + std::to_string(i)).c_str(), white, lab, 0,
                                             -1, range, black));
    }
    MulticolorAnalysis& m = model.analysis();
    m.CollectSources(sources);
    AnyInfo info;
    ASSERT_TRUE(m.SetProfile(mcaProfile(kMcaSix).c_str(), dir.path().c_str(), &info));
    std::string written;
    ASSERT_TRUE(model.WriteMulticolorReport(SpotData::LabValues::Listed, &written));
    // The folder holds no report for Job yet, so the number is 1.
    EXPECT_EQ(fs::path(written), dir.path() / "Job_rep1.pdf");
    // The host shows the report: it is closed again here.
    if (AVDoc shown = AVAppGetActiveDoc(); shown && shown != view.view())
        AVDocClose(shown, true);
    // qpdf exits with 0 only when it finds neither errors nor warnings.
    EXPECT_EQ(fptest::runProgram({"qpdf", "--check", written}).exitCode, 0);
    // The -layout switch keeps the columns apart, which the search for the spaced "L     a     b"
    // heading needs.
    const std::string text = fptest::runProgram({"pdftotext", "-layout", written, "-"}).out;
    for (const char* expected : {"Spot 0", "Spot 59", "L     a     b", "S1", "S2", "dE00",
                                 "Sum of the colour differences (dE00)",
                                 "Tovanex Multicolor Report 21.00.018", "-2-"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected;
    // The expected sum line is built from the analysis's own counts, so the report has to print
    // the same figures: a sum of 61.5 with 2 and 7 reads "61.50; 2 bad, 7 middling".
    int bad = 0, middling = 0;
    double sum = 0;
    m.CountDifferences(bad, middling, sum);
    char line[128];
    std::snprintf(line, sizeof line, "%.2f; %d bad, %d middling", sum, bad, middling);
    EXPECT_NE(text.find(line), std::string::npos) << line;
    // The script prints whether there are at least two pages, the version mark of the first page
    // and the set of marks on the others. The set holds only "-" when no later page carries the
    // mark.
    EXPECT_EQ(settingstest::runPython(R"(
import sys, pikepdf
pdf = pikepdf.open(sys.argv[1])
marks = [str(p.obj.KRVS_Tools.Multicolor.Version) if '/KRVS_Tools' in p.obj else '-' for p in pdf.pages]
print(len(marks) >= 2, marks[0], set(marks[1:]))
)",
                                      {written}),
              "True 21.00.018 {'-'}\n");
    // The model lets go of the document while the view still exists, and the report preferences
    // are unloaded last.
    model.DetachDocument();
    UnloadReportPreferences();
}

// A document named in CJK letters whose spots are named so too: the report names both in their
// own letters (pdftotext), each in an embedded font where the report's Latin font lacks them
// (pdffonts: a CJK subset of an installed face), as a new user's configuration folder holds the
// font file. (The report narrowed every text to Latin-1: each letter came out as "?".)
TEST(MulticolorReport, CJKSpotAndFileNamesKeepTheirLetters) {
    WINDOWTEST_NEED_HOST();
    Settings settings;
    fptest::TempDir dir;
    ToolEnvironment* env = ToolEnvironment::Get();
    const fs::path locale = fs::path(env->PluginFolder()) / "Locale";
    fs::create_directories(locale);
    fs::copy_file(fptest::sourceDir() / "resources/Locale/Report_ENU.properties",
                  locale / "Report_ENU.properties", fs::copy_options::overwrite_existing);
    const fs::path fonts = fs::path(env->ConfigFolder()) / "CJKFonts.pdf";
    // copy_file doesn't create folders, so the configuration folder has to exist first.
    fs::create_directories(fonts.parent_path());
    fs::copy_file(fptest::binaryDir() / "resources/CJKFonts.pdf", fonts,
                  fs::copy_options::overwrite_existing);
    LoadReportPreferences();
    SetReportDirectory(dir.path().c_str());
    // "Sample of gold" in Japanese.
    const std::string name = "\xE9\x87\x91\xE8\x89\xB2\xE3\x81\xAE\xE8\xA6\x8B\xE6\x9C\xAC";
    const fs::path file = dir.path() / (name + ".pdf");
    ASSERT_TRUE(settingstest::makeNumberedPages(file, 1));
    settingstest::HostView view(file);
    ToolRunContext run(nullptr);
    SpotData model;
    ASSERT_TRUE(model.AttachDocument(&run, view.view()));
    // Gold (Chinese), silver in kana and Hangul, and a Latin name.
    const char* spots[] = {"\xE9\x87\x91\xE8\x89\xB2", "\xE3\x81\x8E\xE3\x82\x93",
                           "\xEC\x9D\x80\xEC\x83\x89", "Gr\xC3\xBCn"};
    SColTable sources(8);
    for (int i = 0; i < 4; ++i) {
        const double white[3] = {0.9642, 1, 0.8249};
        const double range[4] = {-128, 127, -128, 127};
        const double black[3] = {0, 0, 0};
        const double lab[3] = {40 + i * 10.0, 20.0 - i * 10, 10.0};
        sources.add(std::make_unique<SColor>(spots[i], white, lab, 0, -1, range, black));
    }
    MulticolorAnalysis& m = model.analysis();
    m.CollectSources(sources);
    AnyInfo info;
    ASSERT_TRUE(m.SetProfile(mcaProfile(kMcaSix).c_str(), dir.path().c_str(), &info));
    std::string written;
    ASSERT_TRUE(model.WriteMulticolorReport(SpotData::LabValues::Listed, &written));
    // The four characters cut from the file name are the ASCII ".pdf", so no letter of several
    // bytes is split and the name goes whole into the report's.
    EXPECT_EQ(fs::path(written), dir.path() / (name + "_rep1.pdf"));
    if (AVDoc shown = AVAppGetActiveDoc(); shown && shown != view.view())
        AVDocClose(shown, true);
    EXPECT_EQ(fptest::runProgram({"qpdf", "--check", written}).exitCode, 0);
    // No -layout here: only the names are looked for, not the columns.
    const std::string text = fptest::runProgram({"pdftotext", written, "-"}).out;
    EXPECT_NE(text.find(name + ".pdf"), std::string::npos) << text;
    for (const char* spot : spots)
        EXPECT_NE(text.find(spot), std::string::npos) << spot << "\n" << text;
    const std::vector<std::string> cjk = fptest::pdffontsRowsOfType(written, "CID TrueType");
    for (const std::string& row : cjk)
        EXPECT_NE(row.find(" yes "), std::string::npos) << row;
    // The Chinese and Japanese letters, and the Korean ones.
    EXPECT_GE(cjk.size(), 2u);
    model.DetachDocument();
    UnloadReportPreferences();
}
