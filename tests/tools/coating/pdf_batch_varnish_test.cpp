// The coating batch command: its record's defaults and stored forms in a parameter cabinet (the
// rounding cases as a table), and runs of `fphost batch KRVS_BATCH_Varnish_21` on Ghostscript
// pages with the coating tool's ink table: the coating plate tiffsep separates, qpdf --check,
// and the answers for a missing table, an unknown colour and a protected document.
#include "tools/coating/pdf_batch_varnish.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "base/config_file.h"
#include "color/s_col_table.h"
#include "color/s_color.h"
#include "pdf/cos/support/cos_host.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

std::string pagesScript() {
    return (fptest::sourceDir() / "tests/coating/coating_pages.py").string();
}

std::string script(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {fptest::python3(), pagesScript()};
    argv.insert(argv.end(), args.begin(), args.end());
    const auto r = fptest::runProgram(argv);
    EXPECT_EQ(r.exitCode, 0) << r.out;
    return r.out;
}

// A user-data folder whose coating ink table holds "Varnish" and "Gloss".
fs::path writeInkTable(const fs::path& user) {
    fs::create_directories(user / "ColorTables");
    SColTable table(4);
    const double cmyk[4] = {0.1, 0, 0.5, 0};
    table.add(std::make_unique<SColor>("Varnish", kColorTransparent, 4, cmyk, -1));
    table.add(std::make_unique<SColor>("Gloss", kColorTransparent, 4, cmyk, -1));
    ConfigFile file;
    table.writeConfig(file);
    file.SetLong("InkTypeSet", 1);
    const fs::path path = user / "ColorTables" / "SCVarnish";
    EXPECT_EQ(file.Write(path.c_str()), ConfigFile::kOk);
    return path;
}

struct BatchRun {
    int exitCode = 0;
    std::string out;
};

// plugin: a plug-in module of its own folder (fptest::pluginWith), else the built one.
BatchRun batch(const fs::path& user, const fs::path& dir, const fs::path& input,
               const std::string& params, const fs::path& plugin = {}) {
    const fs::path p = dir / "params.txt";
    std::ofstream(p) << params;
    std::vector<std::string> argv = {"env", "KV_STD_USERDATA=" + user.string(),
                                     (fptest::binaryDir() / "bin" / "fphost").string(), "batch",
                                     "KRVS_BATCH_Varnish_21"};
    if (!plugin.empty())
        argv.insert(argv.end(), {"--plugin", plugin.string()});
    argv.insert(argv.end(), {"--params", p.string(), "-o", (dir / "out").string(), input.string()});
    const auto r = fptest::runProgram(argv);
    return {r.exitCode, r.out};
}

// "page ink" -> inked pixels at 300 dpi.
std::map<std::string, long> inked(const fs::path& pdf, const fs::path& dir) {
    std::map<std::string, long> out;
    std::istringstream in(script({"plates", pdf.string(), dir.string(), "300"}));
    std::string page, ink, digest;
    long n = 0;
    while (in >> page >> ink >> n >> digest)
        out[page + " " + ink] = n;
    return out;
}

} // namespace

TEST(PDFBatchVarnish, StoredFormsRoundAsTheCommandSays) {
    struct Case {
        double value;
        int32_t stored;
        double readBack;
    };
    // The spread: halves away from zero.
    const Case spreads[] = {
        {-0.0004, 0, 0}, {-0.0006, -1, -0.001}, {0.25, 250, 0.25}, {-2.5, -2500, -2.5}};
    for (const Case& c : spreads) {
        EXPECT_EQ(VarnishBatchParams::storedSpread(c.value), c.stored) << c.value;
        costest::bindHost();
        ASCab cab = ASCabNew();
        VarnishBatchParams p;
        p.spread = c.value;
        PDFBatchVarnish::writeRecord(cab, p);
        VarnishBatchParams back;
        PDFBatchVarnish::readRecord(cab, back);
        EXPECT_DOUBLE_EQ(back.spread, c.readBack) << c.value;
        ASCabDestroy(cab);
    }
    // Colour values and limits: x 1000 + 0.5, truncated.
    const Case values[] = {
        {0.9995, 1000, 1}, {1, 1000, 1}, {0.003, 3, 0.003}, {9.999, 9999, 9.999}, {0.0004, 0, 0}};
    for (const Case& c : values)
        EXPECT_EQ(VarnishBatchParams::storedValue(c.value), c.stored) << c.value;
}

TEST(PDFBatchVarnish, DefaultsAndSeparationsInTheCabinet) {
    costest::bindHost();
    ASCab cab = ASCabNew();
    PDFBatchVarnish::writeRecord(cab, VarnishBatchParams());
    const std::map<std::string, int> ints = {
        {"VarnishCValue", 1000}, {"VarnishLFlags", 0}, {"VarnishFPage", 1},    {"VarnishRJoin", 1},
        {"VarnishSpread", 0},    {"VarnishColMin", 3}, {"VarnishColMax", 9999}};
    for (const auto& [key, value] : ints)
        EXPECT_EQ(ASCabGetInt(cab, key.c_str(), -7), value) << key;
    EXPECT_STREQ(ASCabGetString(cab, "VarnishCName"), "none");
    EXPECT_STREQ(ASCabGetString(cab, "VarnishSepName"), "All");
    EXPECT_STREQ(ASCabGetString(cab, "VarnishCBox"), "TrimBox");
    VarnishBatchParams back;
    back.separation = "Gold";
    PDFBatchVarnish::readRecord(cab, back);
    EXPECT_EQ(back.separation, "");
    // Full page hands the engine every kind whatever the flags say.
    back.objectKinds = 2;
    EXPECT_EQ(back.engineKinds(), 0xFFF);
    back.fullPage = false;
    EXPECT_EQ(back.engineKinds(), 2);
    // Names longer than the record are cut at a character boundary.
    std::string longName(126, 'a');
    longName += "\xC3\xA4\xC3\xA4"; // two umlauts
    VarnishBatchParams cut;
    cut.colorName = longName;
    PDFBatchVarnish::writeRecord(cab, cut);
    PDFBatchVarnish::readRecord(cab, back);
    EXPECT_EQ(back.colorName, longName.substr(0, 126));
    ASCabDestroy(cab);
}

TEST(PDFBatchVarnish, RunsCoatThePagesAndRefuseWhatTheyCannotDo) {
    fptest::TempDir dir;
    script({"make", dir.path().string()});
    const fs::path user = dir / "user";
    const fs::path input = dir / "five.pdf";

    // A fresh user folder without an ink table: the installation's table stands in, with its
    // "Varnish".
    BatchRun r = batch(user, dir.path(), input, "VarnishCName = Varnish\n");
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_NE(r.out.find("Varnish objects: 5"), std::string::npos) << r.out;
    EXPECT_EQ(costest::qpdfCheck(dir / "out" / "five.pdf"), "");
    fs::remove_all(dir / "out");
    // A table that is nowhere to be had is refused before the run, as a colour-matching set
    // is: the caller's to mend (exit 2), and nothing is written.
    const fs::path bare = fptest::pluginWith(dir / "bare", {{"ColorTables/Other", "SCT_NUM=0\n"}});
    r = batch(dir / "user2", dir.path(), input, "VarnishCName = Varnish\n", bare);
    EXPECT_EQ(r.exitCode, 2) << r.out;
    EXPECT_NE(r.out.find("The parameter set could not be read: "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("SCVarnish"), std::string::npos) << r.out;
    EXPECT_FALSE(fs::exists(dir / "out" / "five.pdf"));

    // The user's own table comes first; a colour it lacks (the default "none" too) is refused
    // before the run.
    writeInkTable(user);
    for (const char* name : {"none", "Missing"}) {
        r = batch(user, dir.path(), input, std::string("VarnishCName = ") + name + "\n");
        EXPECT_EQ(r.exitCode, 2) << r.out;
        EXPECT_NE(r.out.find(std::string("coating colour table: ") + name), std::string::npos)
            << r.out;
        EXPECT_FALSE(fs::exists(dir / "out" / "five.pdf"));
    }
    r = batch(user, dir.path(), input, "VarnishCName = Gloss\n");
    EXPECT_EQ(r.exitCode, 0) << r.out;
    fs::remove_all(dir / "out");

    // Full page over all five pages in the TrimBox.
    r = batch(user, dir.path(), input, "VarnishCName = Varnish\n");
    ASSERT_EQ(r.exitCode, 0) << r.out;
    EXPECT_NE(r.out.find("Varnish objects: 5"), std::string::npos) << r.out;
    const fs::path out = dir / "out" / "five.pdf";
    EXPECT_EQ(costest::qpdfCheck(out), "");
    const auto plates = inked(out, dir.path());
    const double trim = std::pow(280 * 300 / 72.0, 2);
    for (int page = 1; page <= 5; ++page)
        EXPECT_NEAR(plates.at(std::to_string(page) + " Varnish"), trim, trim * 0.005) << page;

    // Running it again replaces the coating (remove-first): still one labelled stream a page.
    const fs::path again = dir / "again.pdf";
    fs::copy_file(out, again);
    r = batch(user, dir.path(), again, "VarnishCName = Varnish\nVarnishCBox = MediaBox\n");
    ASSERT_EQ(r.exitCode, 0) << r.out;
    const std::string s = script({"structure", (dir / "out" / "again.pdf").string()});
    size_t labels = 0;
    for (size_t at = s.find(R"("label": "/Varnish")"); at != std::string::npos;
         at = s.find(R"("label": "/Varnish")", at + 1))
        ++labels;
    EXPECT_EQ(labels, 5u) << s;

    // A protected document answers 224 and stays as it was.
    const fs::path locked = dir / "locked.pdf";
    ASSERT_EQ(fptest::runProgram({"qpdf", "--encrypt", "", "owner", "256", "--modify=none", "--",
                                  input.string(), locked.string()})
                  .exitCode,
              0);
    r = batch(user, dir.path(), locked, "VarnishCName = Varnish\n");
    EXPECT_NE(r.exitCode, 0) << r.out;
    EXPECT_NE(r.out.find("The document is protected."), std::string::npos) << r.out;
    EXPECT_FALSE(fs::exists(dir / "out" / "locked.pdf")) << r.out;
}

// The user's coating ink table whose value does not fit its key, or that was cut short, is
// refused before the run with the table and the key named, nothing written.
TEST(PDFBatchVarnish, AnInkTableWithValuesItsFieldsCannotHoldIsRefused) {
    fptest::TempDir dir;
    script({"make", dir.path().string()});
    const fs::path input = dir / "five.pdf";
    const fs::path user = dir / "user";
    const std::string table = fptest::readFile(writeInkTable(user));
    auto changed = [&](const std::string& key, const std::string& value) {
        return fptest::withKeyValue(table, key, value);
    };
    struct Case {
        const char* what;
        std::string text;
        const char* key; // null: the table serves
    };
    const Case cases[] = {
        {"an ink's values that are no numbers", changed("SCT_VAL0", "0 2 0 4 nan 0 0 0 0 0 0 0 0"),
         "SCT_VAL0"},
        {"an output mode out of range", changed("SCT_VAL1", "0 2 9 4 -1 0 0 0 0 0 0 0 0"),
         "SCT_VAL1"},
        {"an ink count beyond any number", changed("SCT_NUM", "99999999999999999999"), "SCT_NUM"},
        {"cut short", table.substr(0, table.size() - 2), "InkTypeSet"},
        {"as written", table, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fptest::writeFile(user / "ColorTables" / "SCVarnish", c.text);
        fs::remove_all(dir / "out");
        const BatchRun r = batch(user, dir.path(), input, "VarnishCName = Varnish\n");
        if (!c.key) {
            EXPECT_EQ(r.exitCode, 0) << r.out;
            continue;
        }
        EXPECT_EQ(r.exitCode, 2) << r.out;
        EXPECT_NE(r.out.find("The parameter set was refused before the run: \"SCVarnish\", key \"" +
                             std::string(c.key) + "\""),
                  std::string::npos)
            << r.out;
        EXPECT_FALSE(fs::exists(dir / "out" / "five.pdf"));
    }
}

// One run over two files coats both: the coating ink of the first file serves the second.
TEST(PDFBatchVarnish, ARunOverTwoFilesCoatsBoth) {
    fptest::TempDir dir;
    script({"make", dir.path().string()});
    const fs::path user = dir / "user";
    writeInkTable(user);
    const fs::path p = dir / "params.txt";
    std::ofstream(p) << "VarnishCName = Varnish\n";
    const auto r = fptest::runProgram({"env", "KV_STD_USERDATA=" + user.string(),
                                       (fptest::binaryDir() / "bin" / "fphost").string(), "batch",
                                       "KRVS_BATCH_Varnish_21", "--params", p.string(), "-o",
                                       (dir / "out").string(), (dir / "shapes.pdf").string(),
                                       (dir / "five.pdf").string()});
    ASSERT_EQ(r.exitCode, 0) << r.out;
    const double trim = std::pow(280 * 300 / 72.0, 2);
    for (const char* name : {"shapes.pdf", "five.pdf"}) {
        SCOPED_TRACE(name);
        const fs::path out = dir / "out" / name;
        ASSERT_TRUE(fs::exists(out)) << r.out;
        EXPECT_EQ(costest::qpdfCheck(out), "");
        EXPECT_NEAR(inked(out, dir.path()).at("1 Varnish"), trim, trim * 0.005) << r.out;
    }
}

// A second run over the command's own output: with the settings of the first it puts on every
// page the coating the page has, and the file comes back byte for byte ("(unchanged)"); with a
// setting changed the coating is replaced, and the plates Ghostscript separates are the new
// ones. Cairo's page sits in forms with direct ExtGStates: reading it for the object coating
// merges their resources into the page's, and equal values must take no new name on a rerun.
TEST(PDFBatchVarnish, ASecondRunWithTheSameSettingsGivesTheFileBack) {
    fptest::TempDir dir;
    const auto made = fptest::runProgram(
        {fptest::python3(), (fptest::sourceDir() / "tests/coating/producer_pages.py").string(),
         "make", dir.path().string()});
    ASSERT_EQ(made.exitCode, 0) << made.out;
    const fs::path user = dir / "user";
    writeInkTable(user);
    const std::string fullPage = "VarnishCName = Varnish\n";
    const std::string objects =
        "VarnishCName = Varnish\nVarnishFPage = 0\nVarnishLFlags = 127\nVarnishSpread = 2000\n";
    const double pixels = 300 / 72.0;
    const double trim = std::pow(280 * pixels, 2);
    struct Case {
        const char* name;
        std::string first, second;
        bool same;
        std::vector<std::string> producers;
        // The plates of the second run's page 1: ink and inked pixels (0: not checked).
        std::vector<std::pair<std::string, double>> plates;
    };
    const std::vector<Case> cases = {
        {"full page again", fullPage, fullPage, true, {"gs", "rl", "cairo"}, {}},
        {"objects again", objects, objects, true, {"gs", "rl", "cairo"}, {}},
        {"another spread", fullPage, fullPage + "VarnishSpread = 4000\n", false,
         {"gs", "rl", "cairo"}, {{"Varnish", std::pow(288 * pixels, 2)}}},
        {"another shrink", fullPage, fullPage + "VarnishSpread = -6000\n", false,
         {"gs", "rl", "cairo"}, {{"Varnish", std::pow(268 * pixels, 2)}}},
        {"another ink", fullPage, "VarnishCName = Gloss\n", false, {"gs", "rl", "cairo"},
         {{"Varnish", trim}, {"Gloss", trim}}},
        {"objects, another spread", objects,
         "VarnishCName = Varnish\nVarnishFPage = 0\nVarnishLFlags = 127\nVarnishSpread = 3000\n",
         false, {"gs", "rl", "cairo"}, {}},
    };
    // The first run of each settings over each producer's page serves every case that starts
    // from it (made once, with its plates).
    struct First {
        fs::path out;
        std::map<std::string, long> plates;
    };
    std::map<std::pair<std::string, std::string>, First> firsts;
    for (const Case& c : cases) {
        for (const std::string& producer : c.producers) {
            SCOPED_TRACE(std::string(c.name) + " over " + producer);
            const fs::path work = dir / (producer + "_" + std::to_string(&c - cases.data()));
            fs::create_directories(work / "two");
            const std::string file = producer + ".pdf";
            auto known = firsts.find({c.first, producer});
            if (known == firsts.end()) {
                const fs::path one = work / "one";
                fs::create_directories(one);
                const BatchRun r = batch(user, one, dir / file, c.first);
                ASSERT_EQ(r.exitCode, 0) << r.out;
                const fs::path out = one / "out" / file;
                known = firsts.emplace(std::make_pair(c.first, producer), First{out, inked(out, one)})
                            .first;
            }
            const fs::path& once = known->second.out;
            const BatchRun r = batch(user, work / "two", once, c.second);
            ASSERT_EQ(r.exitCode, 0) << r.out;
            const fs::path twice = work / "two" / "out" / file;
            ASSERT_TRUE(fs::exists(twice)) << r.out;
            EXPECT_EQ(costest::qpdfCheck(twice), "");
            const bool unchanged = r.out.find("(unchanged)") != std::string::npos;
            EXPECT_EQ(unchanged, c.same) << r.out;
            const auto cmp = fptest::runProgram({"cmp", once.string(), twice.string()});
            EXPECT_EQ(cmp.exitCode == 0, c.same) << cmp.out;
            const auto& before = known->second.plates;
            const auto after = inked(twice, work);
            if (c.same)
                EXPECT_EQ(after, before);
            else
                EXPECT_NE(after, before);
            for (const auto& [ink, area] : c.plates) {
                ASSERT_TRUE(after.count("1 " + ink)) << ink;
                EXPECT_NEAR(after.at("1 " + ink), area, area * 0.005) << ink;
            }
        }
    }
}

// Each key of the command changes the coating as its row says, read from the plates Ghostscript
// separates (inked pixels at 300 dpi of the shapes page: a 280 pt TrimBox in a 300 pt page, a
// cyan 100 pt square at 80 %, a magenta disc of 40 pt at 90 %, a Gold rectangle of 80 x 60 pt,
// a black 6 pt stroke 100 pt long and black text). The expected areas come from the shapes'
// own sizes, or from Ghostscript painting the box or the shapes grown by the width with that
// join (coating_pages.py expect); a case that names another case's plate reads it from there.
TEST(PDFBatchVarnish, EachKeyChangesTheCoatingAsItsRowSays) {
    fptest::TempDir dir;
    script({"make", dir.path().string()});
    const fs::path user = dir / "user";
    writeInkTable(user);
    const fs::path shapes = dir / "shapes.pdf";
    const fs::path small = dir / "small.pdf"; // TrimBox [100 100 200 200]
    script({"trimbox", shapes.string(), small.string(), "100,100,200,200"});
    auto expectPlate = [&](const std::string& shape, const char* width, const char* join) {
        return std::stol(script({"expect", shape, width, join, "300", dir.path().string()}));
    };
    constexpr double k = (300 / 72.0) * (300 / 72.0); // pixels per square point
    const double trim = 280 * 280 * k, media = 300 * 300 * k;
    const double square = 100 * 100 * k, disc = M_PI * 40 * 40 * k, gold = 80 * 60 * k;
    const double stroke = 100 * 6 * k;
    const double objects = double(expectPlate("shapes", "0", "round"));
    // What one run gives: the plate of each ink the coating may take ("none": no plate).
    auto run = [&](const fs::path& input, const std::string& keys) {
        fs::remove_all(dir / "out");
        const BatchRun r = batch(user, dir.path(), input, keys);
        EXPECT_EQ(r.exitCode, 0) << keys << r.out;
        const auto plates = inked(dir / "out" / input.filename(), dir.path());
        std::map<std::string, double> out;
        for (const char* ink : {"Varnish", "Gloss"}) {
            auto at = plates.find(std::string("1 ") + ink);
            out[ink] = at == plates.end() ? -1 : double(at->second);
        }
        return out;
    };
    const double text = run(shapes, "VarnishCName = Varnish\nVarnishFPage = 0\nVarnishLFlags = 2\n")
                            .at("Varnish");
    EXPECT_GT(text, 0);
    EXPECT_LT(text, objects / 10);
    struct Case {
        const char* key;
        const char* input; // "shapes" or "small"
        const char* keys;
        const char* ink;   // the plate read
        double expected;   // inked pixels; 0: the plate is there but nothing on it is dark
        double tolerance;  // a share of expected
    } cases[] = {
        {"VarnishCName", "shapes", "VarnishCName = Gloss\n", "Gloss", trim, 0.005},
        {"VarnishCName", "shapes", "VarnishCName = Gloss\n", "Varnish", -1, 0},
        {"VarnishCValue", "shapes", "VarnishCValue = 300\n", "Varnish", 0, 0},
        {"VarnishCValue", "shapes", "VarnishCValue = 700\n", "Varnish", trim, 0.005},
        {"VarnishFPage", "shapes", "VarnishFPage = 1\nVarnishLFlags = 2\n", "Varnish", trim, 0.005},
        {"VarnishFPage", "shapes", "VarnishFPage = 0\nVarnishLFlags = 127\n", "Varnish", objects,
         0.01},
        {"VarnishCBox", "shapes", "VarnishCBox = MediaBox\n", "Varnish", media, 0.005},
        {"VarnishLFlags", "shapes", "VarnishFPage = 0\nVarnishLFlags = 1\n", "Varnish",
         objects - text - stroke, 0.01},
        {"VarnishLFlags", "shapes", "VarnishFPage = 0\nVarnishLFlags = 2048\n", "Varnish",
         trim - objects, 0.01},
        {"VarnishLFlags", "shapes",
         "VarnishFPage = 0\nVarnishLFlags = 255\nVarnishColMin = 950\n", "Varnish", objects, 0.01},
        {"VarnishSpread", "shapes", "VarnishSpread = 2000\n", "Varnish",
         double(expectPlate("10,10,290,290", "2", "round")), 0.001},
        {"VarnishSpread", "shapes", "VarnishSpread = -2000\n", "Varnish", 276 * 276 * k, 0.005},
        {"VarnishRJoin", "small", "VarnishSpread = 15000\nVarnishRJoin = 1\n", "Varnish",
         double(expectPlate("100,100,200,200", "15", "round")), 0.001},
        {"VarnishRJoin", "small", "VarnishSpread = 15000\nVarnishRJoin = 0\n", "Varnish",
         double(expectPlate("100,100,200,200", "15", "mitre")), 0.001},
        {"VarnishSepName", "shapes",
         "VarnishFPage = 0\nVarnishLFlags = 127\nVarnishSepName = Cyan\n", "Varnish", square,
         0.015},
        {"VarnishSepName", "shapes",
         "VarnishFPage = 0\nVarnishLFlags = 127\nVarnishSepName = Magenta\n", "Varnish", disc,
         0.015},
        {"VarnishSepName", "shapes",
         "VarnishFPage = 0\nVarnishLFlags = 127\nVarnishSepName = CMYK\n", "Varnish",
         objects - gold, 0.01},
        {"VarnishColMin", "shapes", "VarnishFPage = 0\nVarnishLFlags = 127\nVarnishColMin = 950\n",
         "Varnish", gold + stroke + text, 0.02},
        {"VarnishColMax", "shapes", "VarnishFPage = 0\nVarnishLFlags = 127\nVarnishColMax = 850\n",
         "Varnish", square, 0.015},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + ": " + c.keys);
        const auto plates =
            run(std::string(c.input) == "small" ? small : shapes,
                (std::string(c.keys).find("VarnishCName") == std::string::npos
                     ? std::string("VarnishCName = Varnish\n")
                     : std::string()) +
                    c.keys);
        EXPECT_NEAR(plates.at(c.ink), c.expected, c.expected * c.tolerance);
    }
}

// The tint range holds for what a pattern or a shading paints as for a plain fill: squares in
// the Gold spot at a low and a high tint, filled by a shading pattern, painted by sh, filled by
// an uncoloured tiling pattern and by a coloured one's cell, and plain fills, coated by every
// colour between two limits. The coating plate tiffsep separates is read square by square. A
// cell that draws an image gives tints the coating does not read: the run says so and coats it
// (every colour is chosen).
TEST(PDFBatchVarnish, PatternsAndShadingsAreCoatedOnlyWhereTheirTintsLieInTheRange) {
    fptest::TempDir dir;
    script({"patterns", dir.path().string()});
    const fs::path user = dir / "user";
    writeInkTable(user);
    const fs::path input = dir / "patterns.pdf";
    struct Case {
        int lower, upper;   // x 1000
        const char* coated; // the squares coated: "low" or "high"
    } cases[] = {{500, 1000, "high"}, {50, 400, "low"}};
    const char* const kinds[] = {"shading_pattern", "sh", "uncoloured", "cell", "fill"};
    for (const Case& c : cases) {
        const std::string keys =
            "VarnishCName = Varnish\nVarnishFPage = 0\nVarnishLFlags = 127\nVarnishColMin = " +
            std::to_string(c.lower) + "\nVarnishColMax = " + std::to_string(c.upper) + "\n";
        SCOPED_TRACE(keys);
        fs::remove_all(dir / "out");
        const BatchRun r = batch(user, dir.path(), input, keys);
        ASSERT_EQ(r.exitCode, 0) << r.out;
        const fs::path out = dir / "out" / "patterns.pdf";
        EXPECT_EQ(costest::qpdfCheck(out), "");
        std::map<std::string, double> share;
        std::istringstream in(
            script({"squares", out.string(), dir.path().string(), "72", "Varnish"}));
        std::string name;
        double s = 0;
        while (in >> name >> s)
            share[name] = s;
        for (const char* kind : kinds) {
            for (const char* level : {"low", "high"}) {
                const std::string square = std::string(kind) + "_" + level;
                EXPECT_NEAR(share[square], std::string(level) == c.coated ? 1 : 0, 0.02) << square;
            }
        }
        EXPECT_NEAR(share["cell_image"], 1, 0.02);
        EXPECT_NE(r.out.find("tints could not be read"), std::string::npos) << r.out;
    }
}
