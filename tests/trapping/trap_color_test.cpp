// The trap colour table: the pair decision (which edges are trapped, with which inks, on which
// side), the neutral densities it orders colours by, and the two file forms of the table.
#include "trapping/trap_color.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "base/config_file.h"
#include "base/json_object.h"
#include "base/json_parser.h"
#include "color/neutral_density.h"
#include "support/test_support.h"
#include "trapping/support/table_json.h"

namespace {

LayerTrapColor flat(std::vector<int16_t> tints, int32_t kind = 0) {
    LayerTrapColor c;
    c.kind = kind;
    c.tints = std::move(tints);
    return c;
}

TrapInk ink(const char* name, double nd, int32_t type = TRAP_INK_NORMAL, double opacity = 0) {
    TrapInk e;
    e.name = name;
    e.neutralDensity = nd;
    e.type = type;
    e.opacity = opacity;
    return e;
}

struct Decision {
    bool trapped = false;
    TrapDecision d;
};

Decision decide(TrapColor& table, const LayerTrapColor& a, const LayerTrapColor& b,
                bool flatNeighbour = false, bool changedOnly = false) {
    Decision r;
    r.d.tints.assign(size_t(table.count()), -1);
    r.trapped = table.decideTrap(a, b, r.d,
                                 {.flatNeighbour = flatNeighbour, .changedInksOnly = changedOnly});
    return r;
}

std::vector<int16_t> tintsOf(const Decision& r) {
    return r.d.tints;
}

} // namespace

TEST(TrapDecision, ProcessPairs) {
    // The default table: Cyan, Magenta, Yellow, Black at the Swop densities.
    struct Case {
        const char* what;
        std::vector<int16_t> a, b;
        bool trapped;
        int32_t mode, direction;
        bool black;
        std::vector<int16_t> tints;
    } cases[] = {
        // No ink reaches the black limit, but the density sum of C, M, K at 85 % does: the
        // paper side gets the light colour with solid black.
        {"rich black against paper", {8500, 8500, 0, 8500}, {0, 0, 0, 0}, true, 1, 0, true,
         {0, 0, 0, 10000}},
        // Cyan below 80 %: the sliding rule puts the trap inside A with A's own inks, which
        // changes nothing.
        {"not quite rich black", {7999, 8500, 0, 8500}, {0, 0, 0, 0}, false, 0, 0, false, {}},
        // Solid black is a dark ink: the trap lies on the black side and keeps black solid
        // while the cyan of the neighbour runs under it.
        {"black against cyan", {0, 0, 0, 10000}, {10000, 0, 0, 0}, true, 1, 0, true,
         {10000, 0, 0, 10000}},
        // The lighter yellow spreads into the darker cyan; on B's side inks without a tint
        // stay out of the trap.
        {"yellow into cyan", {0, 0, 10000, 0}, {10000, 0, 0, 0}, true, 1, 1, false,
         {10000, -1, 10000, -1}},
        {"cyan keeps its edge to yellow", {10000, 0, 0, 0}, {0, 0, 10000, 0}, true, 1, 0, false,
         {10000, 0, 10000, 0}},
        // Both marked by the same dark ink: nothing to trap.
        {"both on solid black", {0, 0, 0, 10000}, {5000, 0, 0, 10000}, false, 0, 0, true, {}},
        {"same colour", {2000, 3000, 0, 0}, {2000, 3000, 0, 0}, false, 0, 0, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TrapColor table;
        const Decision r = decide(table, flat(c.a), flat(c.b));
        EXPECT_EQ(r.trapped, c.trapped);
        if (!c.trapped)
            continue;
        EXPECT_EQ(r.d.blackTrap, c.black);
        EXPECT_EQ(r.d.mode, c.mode);
        EXPECT_EQ(r.d.direction, c.direction);
        EXPECT_EQ(tintsOf(r), c.tints);
    }
}

TEST(TrapDecision, ColoursThatAreNeverTrapped) {
    TrapColor table;
    const LayerTrapColor cyan = flat({10000, 0, 0, 0}), yellow = flat({0, 0, 10000, 0});
    ASSERT_TRUE(decide(table, yellow, cyan).trapped);
    // A colour that takes no trap, on either side.
    for (int side = 0; side < 2; ++side) {
        LayerTrapColor none = side ? cyan : yellow;
        none.kind = 3;
        EXPECT_FALSE(decide(table, side ? yellow : none, side ? none : cyan).trapped);
        none.kind = 0;
        none.inkClass = 1;
        EXPECT_FALSE(decide(table, side ? yellow : none, side ? none : cyan).trapped);
    }
    // Class 2 is trapped only against a partner without ink.
    LayerTrapColor onlyPaper = yellow;
    onlyPaper.inkClass = 2;
    EXPECT_FALSE(decide(table, onlyPaper, cyan).trapped);
    // A common density limit of 0.002 or less switches every trap off.
    table.MaxCommonDensity = 0.002;
    EXPECT_FALSE(decide(table, yellow, cyan).trapped);
    table.MaxCommonDensity = 0.5;
    // Images against flat colours only with the image bits.
    table.ImageToObject = 0;
    EXPECT_FALSE(decide(table, flat({0, 0, 10000, 0}, 1), cyan).trapped);
}

TEST(TrapDecision, EqualDensitiesCentreTheTrap) {
    const TrapInk inks[] = {ink("Gold", 0.5), ink("Silver", 0.5)};
    TrapColor table(2, inks);
    const Decision r = decide(table, flat({5000, 0}), flat({0, 5000}));
    ASSERT_TRUE(r.trapped);
    EXPECT_EQ(r.d.direction, 2);
    EXPECT_EQ(r.d.mode, 1);
    EXPECT_EQ(tintsOf(r), (std::vector<int16_t>{5000, 5000}));
}

TEST(TrapDecision, StepLimitsDecideWhichInksAreNeeded) {
    // Ink 0 is the one looked at; inks 1 and 2 make the trap worth drawing.
    const TrapInk inks[] = {ink("Spot", 0.3), ink("Deep", 1.0), ink("Pale", 0.3)};
    TrapColor table(3, inks);
    table.StepLimitAbsolute = 0.25;
    table.setInkLimits(0, 0.25, 1);
    // 3000 against 6000: a step of 3000 > 2550 and 6000 > 1.255 x 3000.
    Decision r = decide(table, flat({3000, 8000, 0}), flat({6000, 0, 5000}));
    ASSERT_TRUE(r.trapped);
    EXPECT_EQ(r.d.direction, 0);
    EXPECT_EQ(tintsOf(r), (std::vector<int16_t>{6000, 8000, 5000}));
    // 3000 against 3700: 3700 <= 1.255 x 3000; the ink keeps A's own tint.
    r = decide(table, flat({3000, 8000, 0}), flat({3700, 0, 5000}));
    ASSERT_TRUE(r.trapped);
    EXPECT_EQ(tintsOf(r), (std::vector<int16_t>{3000, 8000, 5000}));
}

TEST(TrapDecision, AnOpaqueInkFirstInTheTableLosesItsMark) {
    // Were the opaque ink's mark kept, the trap would lie on its side (direction 0); without it
    // the darker magenta keeps its edge.
    const TrapInk inks[] = {ink("Silver", 0.2, TRAP_INK_OPAQUE, 1.0), ink("Magenta", 0.76)};
    TrapColor table(2, inks);
    const Decision r = decide(table, flat({10000, 0}), flat({0, 10000}));
    ASSERT_TRUE(r.trapped);
    EXPECT_FALSE(r.d.blackTrap);
    EXPECT_EQ(r.d.direction, 1);
    // Behind a later ink the opaque mark holds: the trap lies on its side.
    const TrapInk later[] = {ink("Magenta", 0.76), ink("Silver", 0.2, TRAP_INK_OPAQUE, 1.0)};
    TrapColor second(2, later);
    const Decision s = decide(second, flat({0, 10000}), flat({10000, 0}));
    ASSERT_TRUE(s.trapped);
    EXPECT_EQ(s.d.direction, 0);
}

TEST(TrapDecision, KeepawayLeavesFlatPairsAndTrapsImages) {
    TrapColor table;
    table.Keepaway = true;
    const LayerTrapColor a = flat({2000, 8000, 0, 0}), b = flat({8000, 2000, 0, 0});
    EXPECT_FALSE(decide(table, a, b).trapped);
    // A is an image: selection codes of the low tints, away from the darker image.
    LayerTrapColor image = a;
    image.kind = 1;
    const Decision r = decide(table, image, b);
    ASSERT_TRUE(r.trapped);
    EXPECT_EQ(r.d.mode, 0);
    EXPECT_EQ(r.d.direction, 1);
    // Cyan's low tint is A's (10000), magenta's is B's (0); the inks without a step are 0 for
    // an image against a flat colour.
    EXPECT_EQ(tintsOf(r), (std::vector<int16_t>{10000, 0, 0, 0}));
}

TEST(TrapDecision, SingleColourTests) {
    const TrapInk inks[] = {ink("Cyan", 0.61), ink("Silver", 0.3, TRAP_INK_OPAQUE, 1.0),
                            ink("Varnish", 0.0, TRAP_INK_OPAQUE_IGNORE, 0.95),
                            ink("Black", 1.7)};
    TrapColor table(4, inks);
    struct Case {
        std::vector<int16_t> tints;
        bool dark, opaque, opaqueIgnore;
    } cases[] = {
        {{0, 0, 0, 9500}, true, false, false},
        {{0, 0, 0, 9499}, false, false, false},
        {{10000, 0, 0, 0}, false, false, false},
        {{0, 8900, 0, 0}, false, true, false},
        {{0, 8899, 0, 0}, false, false, false},
        {{0, 0, 9000, 0}, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tints[0] + c.tints[1] + c.tints[2] + c.tints[3]);
        EXPECT_EQ(table.hasDarkInk(c.tints.data()), c.dark);
        EXPECT_EQ(table.hasOpaqueInk(c.tints.data()), c.opaque);
        EXPECT_EQ(table.hasOpaqueIgnoreInk(c.tints.data()), c.opaqueIgnore);
    }
    // Only normal inks: no opaque ink whatever the tints.
    TrapColor process;
    const int16_t all[4] = {10000, 10000, 10000, 10000};
    EXPECT_FALSE(process.hasOpaqueInk(all));
}

TEST(NeutralDensity, FormulaAndTable) {
    EXPECT_NEAR(inkNeutralDensity(1, 1.6), 1.632, 1e-9);
    EXPECT_NEAR(inkNeutralDensity(0.5, 1.6), 0.435, 5e-4);
    EXPECT_EQ(inkNeutralDensity(0, 1.6), 0);
    const double ones[4] = {1, 1, 1, 1}, swop[4] = {0.61, 0.76, 0.16, 1.70};
    EXPECT_NEAR(cmykNeutralDensity(ones, swop), 3.2946, 1e-9);

    const TrapInk inks[] = {ink("Cyan", 0.61), ink("Die", 1.0, TRAP_INK_DIELINE),
                            ink("Clear", 1.0, TRAP_INK_TRANSPARENT), ink("Black", 1.7)};
    TrapColor table(4, inks);
    const int16_t values[4] = {10000, 10000, 10000, -1};
    EXPECT_NEAR(table.neutralDensity(values), 1.02 * 0.61, 1e-9);

    TrapInk black = ink("Black", 1.7);
    black.cmyk[3] = 1;
    TrapColor one(1, &black);
    double r = 0, g = 0, b = 0;
    const int16_t solid = 10000, unset = -1;
    one.toRGB(&solid, &r, &g, &b);
    EXPECT_EQ(std::vector<double>({r, g, b}), std::vector<double>({0, 0, 0}));
    one.toRGB(&unset, &r, &g, &b);
    EXPECT_EQ(std::vector<double>({r, g, b}), std::vector<double>({1, 1, 1}));
}

namespace {

// The key file text of a table, as its saver writes it.
std::string keyFileText(const TrapColor& t) {
    ConfigFile f;
    t.writeKeyFile(f);
    std::string text(65536, '\0');
    int32_t length = int32_t(text.size());
    EXPECT_EQ(f.Format(text.data(), length), ConfigFile::kOk);
    text.resize(size_t(length));
    return text;
}

std::unique_ptr<ConfigFile> keyFile(std::string text) {
    auto f = std::make_unique<ConfigFile>();
    f->Parse(text.data(), int32_t(text.size()));
    return f;
}

std::string jsonText(const JSONObject& o) {
    std::string buf(size_t(o.getMaxTextLength()), '\0');
    const int64_t n = o.write(buf.data(), int64_t(buf.size()), JSONLayout::LineBreaks);
    buf.resize(size_t(n < 0 ? 0 : n));
    return buf;
}

} // namespace

TEST(TrapColorFiles, KeyFileReading) {
    const std::string good = "TC_VERS=1\nTC_NUM=2\nTC_IDN0=Cyan\n"
                             "TC_IDV0=0.610 0.000 1.000 0.000 0.000 0.000 0\n"
                             "TC_IDN1=Gold\nTC_IDV1=0.900 0.500 0.000 0.300 1.000 0.000 4\n";
    {
        TrapColor t(*keyFile(good), nullptr);
        ASSERT_EQ(t.count(), 2);
        EXPECT_EQ(std::string(t.inkName(0)), "Cyan");
        EXPECT_DOUBLE_EQ(t.inkDensity(0), 0.61);
        EXPECT_EQ(t.ink(0).opacity, 0);
        EXPECT_EQ(std::vector<double>(t.ink(0).cmyk, t.ink(0).cmyk + 4),
                  std::vector<double>({1, 0, 0, 0}));
        EXPECT_EQ(t.inkType(1), 4);
        EXPECT_DOUBLE_EQ(t.ink(1).opacity, 0.5);
        // Without any step limit keys every ink and the default take 0.25.
        EXPECT_EQ(t.stepLimitOf(0), 0.25);
        EXPECT_EQ(t.stepLimitOf(1), 0.25);
        EXPECT_EQ(t.StepLimit, 0.25);
    }
    // Refused files leave the table as it was.
    const struct {
        const char* what;
        std::string text;
    } refused[] = {
        {"version 2", "TC_VERS=2\nTC_NUM=1\nTC_IDN0=Cyan\nTC_IDV0=0.61 0 1 0 0 0 0\n"},
        {"no count", "TC_VERS=1\nTC_IDN0=Cyan\nTC_IDV0=0.61 0 1 0 0 0 0\n"},
        {"count 0", "TC_VERS=1\nTC_NUM=0\n"},
        {"an ink short", "TC_VERS=1\nTC_NUM=2\nTC_IDN0=Cyan\nTC_IDV0=0.61 0 1 0 0 0 0\n"},
        // A count far beyond its inks must not size anything.
        {"hostile count", "TC_VERS=1\nTC_NUM=2147483647\nTC_IDN0=Cyan\n"
                          "TC_IDV0=0.61 0 1 0 0 0 0\n"},
        {"count 2^31", "TC_VERS=1\nTC_NUM=2147483648\nTC_IDN0=Cyan\nTC_IDV0=0.61 0 1 0 0 0 0\n"},
        {"count 2^32 + 1", "TC_VERS=1\nTC_NUM=4294967297\nTC_IDN0=Cyan\n"
                           "TC_IDV0=0.61 0 1 0 0 0 0\n"},
        {"negative count", "TC_VERS=1\nTC_NUM=-1\nTC_IDN0=Cyan\nTC_IDV0=0.61 0 1 0 0 0 0\n"},
        {"a name missing", "TC_VERS=1\nTC_NUM=2\nTC_IDN0=Cyan\nTC_IDV0=0.61 0 1 0 0 0 0\n"
                           "TC_IDV1=0.76 0 1 0 0 0 0\n"},
        {"values cut short", "TC_VERS=1\nTC_NUM=1\nTC_IDN0=Cyan\nTC_IDV0=0.61 0 1\n"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.what);
        TrapColor t;
        t.BlackColorLimit = 0.9;
        EXPECT_FALSE(t.readKeyFile(*keyFile(c.text)));
        EXPECT_EQ(t.count(), 4);
        EXPECT_EQ(std::string(t.inkName(3)), "Black");
        EXPECT_EQ(t.BlackColorLimit, 0.9);
    }
}

TEST(TrapColorFiles, BothFormsKeepWhatTheyStore) {
    const TrapInk inks[] = {ink("Cyan", 0.61), ink("Gold", 0.9, 4, 0.5),
                            ink("Varnish", 0.1, TRAP_INK_OPAQUE_IGNORE, 0.95)};
    TrapColor t(3, inks);
    t.setStepLimit(0.3);
    t.setInkLimits(0, 0.25, 0.8);
    t.setInkWidthScale(2, 1.5);
    t.Keepaway = true;
    t.ImagePlacement = 1;
    t.MaxCommonDensity = 0.75;

    // Key file: everything, type 4 included.
    {
        TrapColor back(*keyFile(keyFileText(t)), nullptr);
        ASSERT_EQ(back.count(), 3);
        EXPECT_TRUE(back.isEqual(t));
        EXPECT_EQ(back.inkType(1), 4);
        EXPECT_EQ(back.stepLimitOf(0), 0.25);
        EXPECT_EQ(back.colorScaleOf(0), 0.8);
        EXPECT_EQ(back.widthScaleOf(2), 1.5);
        EXPECT_EQ(back.StepLimit, 0.3);
        EXPECT_TRUE(back.Keepaway);
    }
    // JSON: an ink whose step limit differs from the default keeps it (a reader gives inks
    // without "SL" the default); type 4 is written "Normal" with its opacity.
    std::unique_ptr<JSONDict> rules = t.toJSON();
    const std::string text = jsonText(*rules);
    JSONParser parser(text);
    ASSERT_TRUE(parser.ok()) << parser.errorMessage;
    TrapColor back(parser.root.get());
    ASSERT_EQ(back.count(), 3);
    EXPECT_EQ(std::string(back.inkName(1)), "Gold");
    EXPECT_EQ(back.stepLimitOf(0), 0.25);
    EXPECT_EQ(back.stepLimitOf(1), 0.3);
    EXPECT_EQ(back.colorScaleOf(0), 0.8);
    EXPECT_EQ(back.widthScaleOf(2), 1.5);
    EXPECT_EQ(back.inkType(1), 0);
    EXPECT_DOUBLE_EQ(back.ink(1).opacity, 0.5);
    EXPECT_EQ(back.inkType(2), TRAP_INK_OPAQUE_IGNORE);
    EXPECT_TRUE(back.Keepaway);
    EXPECT_EQ(back.ImagePlacement, 1);
    EXPECT_DOUBLE_EQ(back.MaxCommonDensity, 0.75);

    // Another JSON reader sees the same object.
    // A folder of its own: other test runs on the machine write their copies at the same time.
    fptest::TempDir work;
    const std::string path = (work.path() / "trap_rules.json").string();
    std::ofstream(path) << text;
    const std::string cmd = "/usr/bin/python3 -c \"import json,sys; r=json.load(open('" + path +
                            "')); n=r['Inks']; sys.exit(0 if [i['Name'] for i in n]==['Cyan','Gold',"
                            "'Varnish'] and n[1]['Type']=='Normal' and n[0]['SL']==0.25 and "
                            "r['Keepaway'] is True and 'SL' not in n[1] else 1)\"";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << text;
}

TEST(TrapColorFiles, JSONWithFewerInksKeepsTheRest) {
    TrapColor t;
    JSONParser p(std::string(R"({"Trap":{"Rules":{"Inks":[{"Name":"Process Cyan","ND":0.6},)"
                             R"(7],"SpreadWhite":true,"InkSet":"Euro"}}})"));
    ASSERT_TRUE(p.ok());
    t.readJSON(p.root.get());
    ASSERT_EQ(t.count(), 4);
    EXPECT_EQ(std::string(t.inkName(0)), "Process Cyan");
    EXPECT_EQ(std::string(t.inkName(1)), "Magenta"); // not an object: unchanged
    EXPECT_EQ(std::string(t.inkName(3)), "Black");
    EXPECT_TRUE(t.SpreadWhite);
    EXPECT_EQ(t.InkSet, 1);
}

namespace {


std::string colourJSON(const LayerTrapColor& c) {
    std::string s = "{\"kind\": " + std::to_string(c.kind) + ", \"inkClass\": " +
                    std::to_string(c.inkClass) + ", \"tints\": [";
    for (size_t i = 0; i < c.tints.size(); ++i)
        s += (i ? "," : "") + std::to_string(c.tints[i]);
    return s + "]}";
}

} // namespace

TEST(TrapDecision, RandomPairsMatchATranscriptionOfTheRules) {
    // Three tables: the process one; process inks with a spot, an opaque and an opaque-ignore
    // ink under other rules; spots only, keep-away, with step limits and colour scales.
    std::vector<std::unique_ptr<TrapColor>> tables;
    tables.push_back(std::make_unique<TrapColor>());
    {
        const TrapInk inks[] = {ink("Cyan", 0.61),  ink("Magenta", 0.76),
                                ink("Yellow", 0.16), ink("Black", 1.7),
                                ink("Gold", 0.5),   ink("Silver", 0.3, TRAP_INK_OPAQUE, 1.0),
                                ink("Varnish", 0.05, TRAP_INK_OPAQUE_IGNORE, 0.95),
                                ink("Die", 1.0, TRAP_INK_DIELINE)};
        auto t = std::make_unique<TrapColor>(8, inks);
        t->SpreadWhite = true;
        t->WeightScaling = 0.8;
        t->ImagePlacement = 0;
        t->SlidingLimit = 0.7;
        tables.push_back(std::move(t));
    }
    {
        const TrapInk inks[] = {ink("Spot A", 0.4), ink("Spot B", 1.8), ink("Clear", 0.1, TRAP_INK_TRANSPARENT),
                                ink("Spot C", 0.9)};
        auto t = std::make_unique<TrapColor>(4, inks);
        t->Keepaway = true;
        t->ImageToObject = 5;
        t->ImagePlacement = 1;
        t->setInkLimits(0, 0.1, 0.6);
        t->setInkLimits(3, 0.4, 0.9);
        t->setInkWidthScale(1, 2);
        tables.push_back(std::move(t));
    }
    {
        // A scaled table without keep-away, for the blend positions.
        auto t = std::make_unique<TrapColor>();
        t->setInkLimits(1, 0.25, 0.5);
        tables.push_back(std::move(t));
    }
    std::mt19937 random(2026);
    auto pick = [&](int n) { return int(random() % unsigned(n)); };
    struct Case {
        size_t table;
        LayerTrapColor a, b;
        bool flat, changed;
    };
    std::vector<Case> cases;
    for (int k = 0; k < 4000; ++k) {
        Case c;
        c.table = size_t(pick(int(tables.size())));
        const int n = tables[c.table]->count();
        for (LayerTrapColor* x : {&c.a, &c.b}) {
            const int r = pick(100);
            x->kind = r < 70 ? 0 : r < 84 ? 1 : r < 97 ? 2 : 3;
            const int s = pick(100);
            x->inkClass = s < 95 ? 0 : s < 97 ? 1 : 2;
            for (int i = 0; i < n; ++i) {
                const int v = pick(100);
                x->tints.push_back(int16_t(v < 10 ? -1 : v < 40 ? 0 : v < 50 ? 10000 : pick(10001)));
            }
        }
        c.flat = pick(2) == 1;
        c.changed = pick(4) == 0;
        cases.push_back(c);
    }
    std::ostringstream json;
    json << "{\"tables\": [";
    for (size_t i = 0; i < tables.size(); ++i)
        json << (i ? "," : "") << trapTableJSON(*tables[i], i == 0 || i == 1 || i == 3);
    json << "], \"cases\": [";
    for (size_t i = 0; i < cases.size(); ++i)
        json << (i ? "," : "") << "{\"table\": " << cases[i].table << ", \"a\": "
             << colourJSON(cases[i].a) << ", \"b\": " << colourJSON(cases[i].b)
             << ", \"flat\": " << (cases[i].flat ? "true" : "false")
             << ", \"changed\": " << (cases[i].changed ? "true" : "false") << "}";
    json << "]}";
    fptest::TempDir work;
    const std::string path = (work.path() / "decide_cases.json").string();
    std::ofstream(path) << json.str();
    const auto script = fptest::sourceDir() / "tests/trapping/decide_trap.py";
    const auto run = fptest::runProgram({fptest::python3(), script.string(), path});
    ASSERT_EQ(run.exitCode, 0) << run.out.substr(0, 2000);
    std::vector<std::string> lines;
    std::istringstream out(run.out);
    for (std::string line; std::getline(out, line);)
        lines.push_back(line);
    ASSERT_EQ(lines.size(), cases.size());
    int wrong = 0, trapped = 0;
    // The layer walk's form: A's side held, B's kept in a record shared by several cases (so
    // that it is kept for other tints or another table when it is asked), each case asked
    // twice (the second time from what the first kept).
    TrapColor::KeptSide records[5];
    auto heldDecision = [&](const Case& c, size_t i) {
        TrapColor& t = *tables[c.table];
        Decision r;
        r.d.tints.assign(size_t(t.count()), -1);
        t.holdSide(c.a);
        r.trapped = t.decideTrapHeld(c.a, c.b, &records[i % 5], r.d,
                                     {.flatNeighbour = c.flat, .changedInksOnly = c.changed});
        return r;
    };
    for (size_t i = 0; i < cases.size() && wrong < 8; ++i) {
        const Case& c = cases[i];
        TrapColor& t = *tables[c.table];
        const Decision plain = decide(t, c.a, c.b, c.flat, c.changed);
        const Decision first = heldDecision(c, i);
        const Decision again = heldDecision(c, i);
        for (const Decision* held : {&first, &again})
            if (held->trapped != plain.trapped ||
                (plain.trapped && (held->d.tints != plain.d.tints || held->d.mode != plain.d.mode ||
                                   held->d.direction != plain.d.direction ||
                                   held->d.blackTrap != plain.d.blackTrap ||
                                   held->d.widthScale != plain.d.widthScale))) {
                ADD_FAILURE() << "case " << i << ": the held sides decide otherwise";
                ++wrong;
            }
        const Decision& r = plain;
        std::string mine = r.trapped ? "1" : "0";
        if (r.trapped) {
            ++trapped;
            char head[96];
            std::snprintf(head, sizeof head, " %d %d %d %.3f", r.d.mode, r.d.direction,
                          int(r.d.blackTrap), double(r.d.widthScale));
            mine += head;
            for (int16_t v : r.d.tints)
                mine += " " + std::to_string(v);
        }
        std::string theirs = lines[i];
        // The transcription leaves the caller's width scale (1) as -1.
        if (const size_t at = theirs.find(" -1.000 "); at != std::string::npos)
            theirs.replace(at, 8, " 1.000 ");
        if (mine != theirs) {
            ADD_FAILURE() << "case " << i << " table " << c.table << " a " << colourJSON(c.a)
                          << " b " << colourJSON(c.b) << " flat " << c.flat << " changed "
                          << c.changed << "\n  engine:        " << mine
                          << "\n  transcription: " << theirs;
            ++wrong;
        }
    }
    EXPECT_GT(trapped, 500);
}

TEST(TrapDecision, AKeptSideIsWorkedOutAgainWhenTheTableChanges) {
    // Black at 95 % is a dark ink (a black trap) until the table's dark limits move past it;
    // then the same two colours are a plain spread. A neighbour's side kept before the change
    // must not be taken after it, nor one kept for other tints.
    struct Step {
        const char* what;
        double blackDensityLimit;
        std::vector<int16_t> b;
    } steps[] = {
        {"black is dark", 1.6, {0, 0, 0, 9500}},
        {"the limit moves past black", 2.5, {0, 0, 0, 9500}},
        {"the limit back", 1.6, {0, 0, 0, 9500}},
        {"other tints", 1.6, {0, 0, 0, 4000}},
        {"the first tints again", 1.6, {0, 0, 0, 9500}},
    };
    TrapColor table;
    const LayerTrapColor a = flat({6000, 0, 0, 0});
    TrapColor::KeptSide kept;
    bool sawBlack = false, sawPlain = false;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        table.BlackDensityLimit = s.blackDensityLimit;
        const LayerTrapColor b = flat(s.b);
        const Decision plain = decide(table, a, b);
        Decision held;
        held.d.tints.assign(size_t(table.count()), -1);
        table.holdSide(a);
        held.trapped = table.decideTrapHeld(a, b, &kept, held.d, {});
        ASSERT_EQ(held.trapped, plain.trapped);
        if (!plain.trapped)
            continue;
        EXPECT_EQ(held.d.blackTrap, plain.d.blackTrap);
        EXPECT_EQ(held.d.mode, plain.d.mode);
        EXPECT_EQ(held.d.direction, plain.d.direction);
        EXPECT_EQ(tintsOf(held), tintsOf(plain));
        (plain.d.blackTrap ? sawBlack : sawPlain) = true;
    }
    EXPECT_TRUE(sawBlack);
    EXPECT_TRUE(sawPlain);
}
