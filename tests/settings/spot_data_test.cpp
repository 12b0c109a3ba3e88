// The spot-colour tool's settings: the "Spot*", "MultiSeps", "MultiSort" and "SPOT_LenUnit"
// keys and "SpotTable21.prefs" written and read back equal (also under a German number locale),
// the clamps and the old "SpotRSize", "SpotSet" beyond the list, a damaged local table left as
// it was, Windows-1252 ink names of old tables, and the column scaling.
#include "settings/spot_data.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/any_info.h"
#include "base/config_file.h"
#include "base/foreign_locale.h"
#include "color/s_col_table.h"
#include "color/s_color.h"
#include "settings/settings_fixture.h"
#include "support/test_support.h"
#include "support/window_check.h"
#include "toolui/tool_run_context.h"
#include "toolui/settings_file.h"

namespace fs = std::filesystem;
using settingstest::Settings;

// Settings of SpotData make the trip out to the key store and table files and back. Constructing a
// SpotData reads what is stored and WriteSettings puts it back, so the tests either look at the
// raw text through Settings::value or build a second SpotData over the same store. A Settings
// object therefore comes first in every test but the last, which calls only a static function.
// Several setters store at once, without WriteSettings. Tests that need messages or chart tables
// attach a ToolRunContext first and detach it before it goes out of scope, and the written charts
// and forms are judged by outside readers.
TEST(SpotData, DefaultsAndKeysReadBackEqual) {
    std::string written;
    {
        Settings settings;
        SpotData model;
        EXPECT_EQ(model.currentSet(), SpotData::kNoSet);
        EXPECT_TRUE(model.localTable()->AutoAlias);
        EXPECT_EQ(model.analysis().maxInks, 4);
        EXPECT_TRUE(model.analysis().useCIEDE2000);
        EXPECT_EQ(model.colorColumns[0], 105);
        model.analysis().intent = 2;
        model.analysis().blackPointCompensation = true;
        model.analysis().lowerLimit = 2.5;
        model.analysis().upperLimit = 7.125;
        model.analysis().lowCut = 0.02;
        model.analysis().highCut = 0.97;
        model.analysis().wholePercent = true;
        model.analysis().useCIEDE2000 = false;
        model.analysis().maxInks = 3;
        model.analysis().sortOrder = 2;
        model.spotContainer = false;
        model.SetLengthUnit(2);
        model.setCurrentSetIndex(SpotData::kLocalTable);
        // Index 6 is the seventh and last column; the other six keep their defaults, so the stored
        // text below is "105 77 45 67 67 45" followed by 12.
        model.colorColumns[6] = 12;
        model.SetUseTables(true);
        const double cmyk[4] = {0, 0.5, 1, 0};
        model.editLocalTable()->add(std::make_unique<SColor>("HKS 7 K", 0, 4, cmyk, -1));
        {
            // The German locale covers the write alone. Formatting that followed the locale would
            // store "2,500 7,125", which the plain texts expected after this block would catch.
            fptest::ForeignLocale german;
            model.WriteSettings();
        }
        // Two limits share one key, each with three decimals. The values were picked to fit: 7.125
        // needs exactly three, so the exact comparisons after reading lose nothing to rounding.
        EXPECT_EQ(Settings::value("SpotE2000"), "2.500 7.125");
        EXPECT_EQ(Settings::value("SpotTH01"), "0.020 0.970");
        EXPECT_EQ(Settings::value("SpotUDE00"), "0");
        EXPECT_EQ(Settings::value("SpotSptrl"), "0");
        EXPECT_EQ(Settings::value("MultiSeps"), "3");
        EXPECT_EQ(Settings::value("MultiSort"), "2");
        EXPECT_EQ(Settings::value("SPOT_LenUnit"), "2");
        EXPECT_EQ(Settings::value("SpotRSiz7"), "105 77 45 67 67 45 12");
        EXPECT_EQ(Settings::value("SpotSet"), "-1");
        {
            // Now the reading runs under the comma locale: a parser that followed it would stop at
            // the point and take 2 from "2.500".
            fptest::ForeignLocale german;
            SpotData again;
            EXPECT_TRUE(again.IsEqual(model));
            // The single fields are checked besides IsEqual, so a field that IsEqual might pass
            // over still has to come back, and a failure names it.
            EXPECT_EQ(again.analysis().upperLimit, 7.125);
            EXPECT_EQ(again.analysis().lowCut, 0.02);
            EXPECT_FALSE(again.analysis().useCIEDE2000);
            EXPECT_EQ(again.analysis().maxInks, 3);
            EXPECT_EQ(again.analysis().sortOrder, 2);
            EXPECT_FALSE(again.spotContainer);
            EXPECT_EQ(again.lengthUnit(), 2);
            EXPECT_EQ(again.currentSet(), SpotData::kLocalTable);
            EXPECT_TRUE(again.localTable()->UseTables);
            ASSERT_EQ(again.localTable()->getCount(), 1);
            EXPECT_STREQ(again.localTable()->at(0)->getName(), "HKS 7 K");
        }
        // Back to the defaults: the keys that are left out for them go.
        model.analysis().useCIEDE2000 = true;
        // 4 is the default, so the write has to remove the "3" stored earlier. Merely skipping the
        // key would leave the old value for the next SpotData to read.
        model.analysis().maxInks = 4;
        model.analysis().sortOrder = 0;
        model.spotContainer = true;
        model.SetLengthUnit(0);
        model.WriteSettings();
        for (const char* key : {"SpotUDE00", "SpotSptrl", "MultiSeps", "MultiSort", "SPOT_LenUnit"})
            EXPECT_EQ(Settings::value(key), "<missing>") << key;
        // Stored by the setter itself: there is no WriteSettings between this call and the two
        // checks, and the second check reads the key through a new SpotData.
        model.SetRefreshView(false);
        EXPECT_EQ(Settings::value("SpotREFR"), "0");
        EXPECT_FALSE(SpotData().refreshPending());
    }
}

TEST(SpotData, ClampsOldKeysAndSetIndices) {
    Settings settings;
    fs::create_directories(settings.user() / SpotData::kSetFolder);
    // Five empty set files make 0 to 4 the valid indices, which the SpotSet cases below depend on.
    for (const char* name : {"a", "b", "c", "d", "e"})
        fptest::writeFile(settings.user() / SpotData::kSetFolder / name, "SCT_VERS=1\nSCT_NUM=0\n");
    // Numbers are clamped to 2 to 5, so "0" and "1" give 2 and "9" gives 5. Text that is no number
    // gives the default 4, not the 2 that reading it as zero would give.
    struct Case {
        const char* value;
        int maxInks;
    } seps[] = {{"0", 2}, {"1", 2}, {"2", 2}, {"5", 5}, {"9", 5}, {"x", 4}};
    for (const Case& c : seps) {
        GlobalSettings()->SetString("MultiSeps", c.value);
        EXPECT_EQ(SpotData().analysis().maxInks, c.maxInks) << c.value;
    }
    GlobalSettings()->Remove("MultiSeps");
    // With five sets, 4 is the last index that holds; 5 and 7 lie past the end and become -2. Of
    // the negative values -1 is kept, being the local table, while -3 becomes -2 like an index
    // past the end.
    struct Set {
        int stored;
        int current;
    } sets[] = {{7, -2}, {5, -2}, {4, 4}, {-1, -1}, {-3, -2}, {0, 0}};
    for (const Set& s : sets) {
        GlobalSettings()->SetLong("SpotSet", s.stored);
        EXPECT_EQ(SpotData().currentSet(), s.current) << s.stored;
    }
    // Only the six old columns: the seventh keeps its default; the next write has all seven.
    GlobalSettings()->SetString("SpotRSize", "10 20 30 40 50 60");
    // The test has written no "SpotRSiz7" up to here, so the widths come from the older key; the
    // write below then stores them under the newer one.
    SpotData model;
    EXPECT_EQ(model.colorColumns[0], 10);
    EXPECT_EQ(model.colorColumns[5], 60);
    EXPECT_EQ(model.colorColumns[6], 0);
    model.WriteSettings();
    EXPECT_EQ(Settings::value("SpotRSiz7"), "10 20 30 40 50 60 0");
    // A shorter text fills fewer columns.
    GlobalSettings()->SetString("SpotTSize4", "300 100");
    SpotData shorter;
    EXPECT_EQ(shorter.tableColumns[0], 300);
    EXPECT_EQ(shorter.tableColumns[1], 100);
    EXPECT_EQ(shorter.tableColumns[2], 70);
}

TEST(SpotData, ADamagedLocalTableIsEmptyAndStaysOnDiskUntilChanged) {
    Settings settings;
    const fs::path file = settings.config() / SpotData::kLocalTableFile;
    fs::create_directories(settings.config());
    // Three kinds of damage: version 7 where the readable tables here say 1, a count of 3 with the
    // text ending inside the first name, and binary data. The last needs its length of 9 spelled
    // out, because it begins with a zero byte and would otherwise become an empty string.
    const std::string damaged[] = {std::string("SCT_VERS=7\nSCT_NUM=1\n"),
                                   std::string("SCT_VERS=1\nSCT_NUM=3\nSCT_NAME0=Cut"),
                                   std::string("\0\1\2binary", 9)};
    for (const std::string& text : damaged) {
        SCOPED_TRACE(text);
        fptest::writeFile(file, text);
        {
            SpotData model;
            EXPECT_EQ(model.localTable()->getCount(), 0);
            EXPECT_TRUE(model.localTable()->AutoAlias);
            // Nothing was changed, so this write must leave the file alone. Writing the empty
            // table held in memory would destroy what could still be recovered from the damaged
            // file.
            model.WriteSettings();
            EXPECT_EQ(fptest::readFile(file), text);
            // Negating the present value makes this a real change whatever the default is. Only
            // after it may the write replace the damaged file.
            model.SetAliasTrim(!model.localTable()->AliasTrim);
            model.WriteSettings();
        }
        EXPECT_NE(fptest::readFile(file), text);
        // The replacement has to be a readable table with no inks, not just different bytes.
        EXPECT_EQ(SpotData().localTable()->getCount(), 0);
    }
}

TEST(SpotData, OldTablesWithWindows1252NamesRead) {
    Settings settings;
    fs::create_directories(settings.config());
    // An older release wrote the names in the ANSI code page (Windows-1252: 0xFC is u-umlaut).
    fptest::writeFile(settings.config() / SpotData::kLocalTableFile,
                      "SCT_VERS=1\nSCT_NUM=2\nSCT_NAME0=Gr\xfcn\nSCT_VAL0=0 2 0 4 -1 0 0 1 0\n"
                      "SCT_NAME1=Gr\xc3\xbcn 2\nSCT_VAL1=0 2 0 4 -1 0 1 1 0\n"
                      "SCT_ALIAS1=Stra\xdf" "e\n");
    SpotData model;
    ASSERT_EQ(model.localTable()->getCount(), 2);
    // The encoding is settled name by name, not for the whole file: a lone 0xFC is not valid UTF-8
    // and is converted to C3 BC, while the second name already holds C3 BC and must not be
    // converted twice.
    EXPECT_STREQ(model.localTable()->at(0)->getName(), "Gr\xc3\xbcn");
    EXPECT_STREQ(model.localTable()->at(1)->getName(), "Gr\xc3\xbcn 2");
    // Aliases go through the same conversion, 0xDF becoming C3 9F. The literals are split before
    // the "e" because a hex escape would take that letter as another digit.
    EXPECT_STREQ(model.localTable()->at(1)->getAlias(), "Stra\xc3\x9f" "e");
}

TEST(SpotData, ColumnsScaleToTheWidth) {
    Settings settings;
    SpotData model;
    model.ScaleTableColumns(870); // twice the default sum of 435
    // 870 / 435 is 2, so 200 becomes 400 and, in the fourth column, 70 becomes 140.
    EXPECT_EQ(model.tableColumns[0], 400);
    EXPECT_EQ(model.tableColumns[3], 140);
    // A width of 0 puts the defaults back, 400 returning to 200, instead of shrinking the columns
    // to nothing.
    model.ScaleTableColumns(0);
    EXPECT_EQ(model.tableColumns[0], 200);
    model.ScaleAnalysisColumns(89); // a fifth of 445
    EXPECT_EQ(model.analysisColumns[0], 22);
    EXPECT_EQ(model.analysisColumns[3], 7);
    // A negative width counts like 0: column 1 has its default of 77.
    model.ScaleColorColumns(-1);
    EXPECT_EQ(model.colorColumns[1], 77);
}

namespace {

// A colour table of the pool: its name and one spot colour.
void spotPoolTable(const Settings& s, const std::string& file, const std::string& name) {
    // The name inside the XML, not that of the file, is what chart file names are made from:
    // "hks.xml" with "HKS K (2021)" leads to "HKS_K_2021.pdf".
    fs::create_directories(s.user() / "ColorTables");
    fptest::writeFile(s.user() / "ColorTables" / (file + ".xml"),
                      "<ColorTable Name=\"" + name + "\">\n<Color Name=\"Rubine\" CMYK=\"0 1 0.2 0\"/>\n"
                      "<Color Name=\"Reflex\" CMYK=\"1 0.7 0 0.1\"/>\n</ColorTable>\n");
}

// Lab separations the file names, as pikepdf reads the chart's page resources.
std::string spotSeparations(const fs::path& file) {
    // Only Separation spaces listed directly in a page's resources count; inks inside a DeviceN
    // are not reported. The set drops duplicates and the sorting makes the output the same on each
    // run.
    return settingstest::runPython(R"(
import sys, pikepdf
pdf = pikepdf.open(sys.argv[1])
names = set()
for page in pdf.pages:
    for _, cs in (page.Resources.get('/ColorSpace') or {}).items():
        if isinstance(cs, pikepdf.Array) and cs[0] == '/Separation':
            names.add(str(cs[1]))
print(' '.join(sorted(names)))
)",
                                   {file.string()});
}

} // namespace

TEST(SpotDataCharts, OptionsAreClampedToTheLayoutsLimits) {
    Settings settings;
    SpotData model;
    EXPECT_TRUE(model.UsesISISLayout());
    // Lengths are stored with four decimals ("%.4lf").
    EXPECT_DOUBLE_EQ(model.GetPatchWidth(), 6 * 72 / 25.4);
    // The ISIS layout allows at most 330 mm: 330 * 72 / 25.4 = 935.4331 points. The tolerance of
    // 5e-5 is half a unit of the fourth stored decimal.
    model.SetPageWidth(1000);
    EXPECT_NEAR(model.GetPageWidth(), 935.4330708661419, 5e-5);
    // The least patch width here is 6 mm, or 17.0079 points, the same as the default; it is
    // compared loosely because it has now been stored and read back.
    model.SetPatchWidth(1);
    EXPECT_NEAR(model.GetPatchWidth(), 17.007874015748033, 5e-5);
    // Changing the layout drops the stored patch width, so the getter gives the new layout's 12 mm
    // default and not the 6 mm left from the ISIS layout.
    model.SetISISLayout(false);
    EXPECT_EQ(Settings::value("SpotPhW"), "<missing>");
    EXPECT_DOUBLE_EQ(model.GetPatchWidth(), 12 * 72 / 25.4);
    model.SetPageWidth(1000);
    EXPECT_DOUBLE_EQ(model.GetPageWidth(), 1000);
    // 100 points is raised to this layout's least height, 50 mm or 141.7323 points.
    model.SetPageHeight(100);
    EXPECT_NEAR(model.GetPageHeight(), 141.73228346456693, 5e-5);
    // Back to the ISIS layout: the page goes into its limits, the patch width to its default.
    model.SetISISLayout(true);
    EXPECT_NEAR(model.GetPageWidth(), 935.4330708661419, 5e-5);
    EXPECT_NEAR(model.GetPageHeight(), 481.8897637795276, 5e-5);
    EXPECT_DOUBLE_EQ(model.GetPatchWidth(), 6 * 72 / 25.4);
    model.SetLabelSize(0.5);
    EXPECT_EQ(model.GetLabelSize(), 1);
    model.SetPatchDistance(-2);
    EXPECT_EQ(model.GetPatchDistance(), 0);
    // Only the value that differs from the default is stored, so switching back on removes the key
    // instead of writing "1".
    model.SetUseLab(false);
    EXPECT_EQ(Settings::value("SpotULab"), "0");
    model.SetUseLab(true);
    EXPECT_EQ(Settings::value("SpotULab"), "<missing>");
    model.SetOpenTestChart(false);
    EXPECT_FALSE(model.OpensTestChart());
}

TEST(SpotDataCharts, FileNamesFoldersAndChartsAsQpdfAndPikepdfSeeThem) {
    WINDOWTEST_NEED_HOST();
    Settings settings;
    spotPoolTable(settings, "pastels", "PANTONE Pastels & Neons");
    spotPoolTable(settings, "hash", "###");
    spotPoolTable(settings, "hks", "HKS K (2021)");
    ToolRunContext run(nullptr);
    SpotData model;
    model.AttachDocument(&run, nullptr);
    std::vector<std::string> names;
    for (int i = 0; i < 4; ++i)
        names.push_back(model.GetTestChartFileName(i));
    // Sorted so that the check does not depend on the order in which the tables are listed.
    std::sort(names.begin(), names.end());
    // Blanks become underscores, while brackets and the ampersand are dropped, which leaves two
    // underscores where " & " stood. "###" has nothing left and falls back to "Testchart.pdf".
    EXPECT_EQ(names, (std::vector<std::string>{"HKS_K_2021.pdf", "PAN_Pastels__Neons.pdf",
                                               "Testchart.pdf", "Testchart.pdf"}));
    // The export folder under the user data's "Marvelle" folder, made when that exists.
    fptest::TempDir home;
    setenv("KV_STD_USERDATA", home.path().c_str(), 1);
    // Without the "Marvelle" folder the answer is empty. Once that exists, the same call also
    // creates the export folder, so the order of these checks matters.
    EXPECT_EQ(model.GetTestChartFolder(), "");
    fs::create_directories(home.path() / "Marvelle");
    EXPECT_EQ(fs::path(model.GetTestChartFolder()), home.path() / "Marvelle" / "FolioprepExport");
    EXPECT_TRUE(fs::is_directory(home.path() / "Marvelle" / "FolioprepExport"));
    // The environment belongs to the whole process, so the variable must go before later code
    // looks up the user data folder.
    unsetenv("KV_STD_USERDATA");
    // Charts of both layouts; only the file's own name keeps the spot colours.
    model.SetOpenTestChart(false);
    fptest::TempDir out;
    fs::create_directories(out.path() / "KeepSpot");
    struct Case {
        bool isis;
        fs::path file;
        bool spots;
    } cases[] = {{false, out.path() / "KeepSpot" / "sheet.pdf", false},
                 {false, out.path() / "sheet_KeepSpot.pdf", true},
                 {true, out.path() / "isis.pdf", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.string());
        model.SetISISLayout(c.isis);
        ASSERT_TRUE(model.CreateTestChart(c.file.c_str(), 0));
        EXPECT_EQ(fptest::runProgram({"qpdf", "--check", c.file.string()}).exitCode, 0);
        const std::string spots = spotSeparations(c.file);
        // The pool tables all hold the same two colours, so looking for "Rubine" works whichever
        // of them the index picks.
        EXPECT_EQ(spots.find("Rubine") != std::string::npos, c.spots) << spots;
        // A successful chart also stores its folder, without WriteSettings.
        EXPECT_EQ(fs::path(Settings::value("SpotTcFd")), c.file.parent_path());
    }
    // Index 9 lies beyond the available tables and has to fail rather than give a chart of
    // something else.
    EXPECT_FALSE(model.CreateTestChart((out.path() / "none.pdf").c_str(), 9));
    model.DetachDocument();
}

TEST(SpotDataCharts, TheTestFormReadsBackWithLittleCMSsIT8Parser) {
    Settings settings;
    fptest::TempDir temp;
    SpotData model;
    // A reference into the model, not a copy: the sources, profile and outputs set through it are
    // what the export below writes.
    MulticolorAnalysis& m = model.analysis();
    SColTable sources(4);
    const double white[3] = {0.9642, 1, 0.8249};
    const double range[4] = {-128, 127, -128, 127};
    const double black[3] = {0, 0, 0};
    const double labs[3][3] = {{40, 30, -45}, {60, -45, 40}, {78, 5, 25}};
    const char* const names[3] = {"Violet", "Leaf", "Sand"};
    for (int i = 0; i < 3; ++i)
        sources.add(std::make_unique<SColor>(names[i], white, labs[i], 0, -1, range, black));
    m.CollectSources(sources);
    AnyInfo info;
    const fs::path profile =
        fptest::binaryDir() / "plug_ins" / "profiles" / "Multicolor" / "MC6_Ave-PT1_OG_300K98G50.icc";
    ASSERT_TRUE(m.SetProfile(profile.c_str(), temp.path().c_str(), &info));
    // Two of the three inks are marked Process. With the substrate row the form adds by itself,
    // that makes the 3 sets counted below.
    m.results()->at(0)->setOutput(kOutputProcess);
    m.results()->at(2)->setOutput(kOutputProcess);
    // The result type must be declared, since ctypes takes an int by default and would cut a
    // 64-bit handle short. A form the parser rejects prints "none", so the comparison fails with a
    // readable text.
    const char* const it8 = R"(
import sys, ctypes
lcms = ctypes.CDLL('liblcms2.so.2')
lcms.cmsIT8LoadFromFile.restype = ctypes.c_void_p
lcms.cmsIT8LoadFromFile.argtypes = [ctypes.c_void_p, ctypes.c_char_p]
lcms.cmsIT8GetPropertyDbl.restype = ctypes.c_double
lcms.cmsIT8GetPropertyDbl.argtypes = [ctypes.c_void_p, ctypes.c_char_p]
h = lcms.cmsIT8LoadFromFile(None, sys.argv[1].encode())
print('none' if not h else int(lcms.cmsIT8GetPropertyDbl(h, b'NUMBER_OF_SETS')))
)";
    const fs::path form = temp.path() / "form.txt";
    ASSERT_TRUE(model.ExportMulticolorTestForm(form.c_str(), 2));
    EXPECT_EQ(settingstest::runPython(it8, {form.string()}), "3\n");
    EXPECT_NE(fptest::readFile(form).find("Substrate"), std::string::npos);
    EXPECT_EQ(Settings::value("MCLabMeasure"), "2");
    EXPECT_EQ(Settings::value("MCTestform"), form.string());
    // A marked "Substrate" of its own: no second one.
    m.results()->at(1)->setName("Substrate");
    // All three inks are marked now and one is called "Substrate". A further substrate row would
    // make 4 sets, so the unchanged 3 shows that none was added.
    m.results()->at(1)->setOutput(kOutputProcess);
    ASSERT_TRUE(model.ExportMulticolorTestForm(form.c_str(), 2));
    EXPECT_EQ(settingstest::runPython(it8, {form.string()}), "3\n");
}

TEST(SpotDataCFF2, PurposesAreRememberedPerNameAndDamagedTablesStayOnDisk) {
    Settings settings;
    fs::create_directories(settings.config());
    const fs::path file = settings.config() / "CFF2Table.json";
    {
        SpotData model;
        EXPECT_EQ(model.cff2Table()->getCount(), 0);
        model.WriteSettings();
        EXPECT_FALSE(fs::exists(file)); // an empty table is not written
        const double cmyk[4] = {0, 1, 0, 0};
        SColor creasing("CFF2-Creasing", 5, 4, cmyk, -1);
        creasing.setPurpose(102);
        model.LearnCFF2Colour(creasing);
        SColor plain("CFF2-Other", 5, 4, cmyk, -1);
        plain.setPurpose(0);
        model.LearnCFF2Colour(plain);
        creasing.setPurpose(103);
        model.LearnCFF2Colour(creasing); // the same name takes the new purpose
        model.WriteSettings();
    }
    ASSERT_TRUE(fs::exists(file));
    EXPECT_NE(settingstest::runPython("import sys, json\njson.load(open(sys.argv[1]))\nprint('ok')\n",
                                      {file.string()}),
              "");
    {
        SpotData model;
        // Three colours were learned but two under one name, so two entries remain, and the later
        // purpose 103 has replaced 102.
        EXPECT_EQ(model.cff2Table()->getCount(), 2);
        EXPECT_EQ(model.CFF2PurposeFor("CFF2-Creasing"), 103);
        EXPECT_EQ(model.CFF2PurposeFor("CFF2-Other"), 101); // purpose 0 is no CFF2 purpose
        EXPECT_EQ(model.CFF2PurposeFor("Unknown"), 101);
    }
    // Broken JSON: error 56 with the path, line and column; the file stays until a change.
    const std::string broken = "{\n  \"ColorTable\": [1, 2,\n";
    fptest::writeFile(file, broken);
    ToolRunContext run(nullptr);
    SpotData model;
    model.AttachDocument(&run, nullptr);
    // The constructor ran before a run context was attached, so the table is read once more to get
    // the message into this run's list, where it is the last one.
    model.ReadCFF2Table();
    EXPECT_EQ(model.cff2Table()->getCount(), 0);
    int severity = 0;
    uint16_t code = 0;
    const char* text = run.info()->getMessage(run.info()->count() - 1, &severity, &code);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(code, 56);
    EXPECT_NE(std::string(text).find(file.string()), std::string::npos) << text;
    EXPECT_NE(std::string(text).find("line 3"), std::string::npos) << text;
    model.WriteSettings();
    EXPECT_EQ(fptest::readFile(file), broken);
    const double cmyk[4] = {0, 0, 1, 0};
    SColor axes("CFF2-Axes", 5, 4, cmyk, -1);
    axes.setPurpose(145);
    // Learning a colour is the change that allows the next write to replace the broken file.
    model.LearnCFF2Colour(axes);
    model.WriteSettings();
    EXPECT_NE(fptest::readFile(file), broken);
    model.DetachDocument();
}

TEST(SpotDataCFF2, NamesStandForTheirPurposes) {
    // A number after the prefix is added to 100, so 7 gives 107 and 98 gives 198. Known words have
    // fixed purposes, any other name with the prefix gives 199, and a name without it, or a null
    // pointer, gives 0.
    struct Case {
        const char* name;
        int purpose;
    } cases[] = {{"CFF2-Cutting", 101}, {"CFF2-Creasing", 102},   {"CFF2-Bleed", 192},
                 {"CFF2-Axes", 145},    {"CFF2 Line 7", 107},     {"CFF2-98", 198},
                 {"CFF2-99", 199},      {"CFF2-Something", 199},  {"CFF2", 199},
                 {"Cutting", 0},        {nullptr, 0}};
    // The message swaps a null name for "(null)", because streaming a null char pointer is
    // undefined.
    for (const Case& c : cases)
        EXPECT_EQ(SpotData::CFF2PurposeOfName(c.name), c.purpose) << (c.name ? c.name : "(null)");
}
