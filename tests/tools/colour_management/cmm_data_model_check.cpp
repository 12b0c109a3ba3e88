// The colour-management model: its preferences, the current set and its fall-backs, set files
// read and written as key files and as JSON (Python's json reads them), unreadable and
// unwritable sets, the spot table and the profile list of bound documents, runs over the bound
// document (compared with `fphost batch` by qpdf) and over file lists, and the processing log.
// Documents come from colour_docs.py, cairo and Ghostscript; profiles from the build and Debian.
#include "tools/colour_management/cmm_data.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/any_info.h"
#include "base/config_file.h"
#include "base/fp_string_table.h"
#include "color/cmm_para.h"
#include "color/s_col_table.h"
#include "color/s_color.h"
#include "pdf/doc/pdf_log.h"
#include "settings/panel_verdicts.h"
#include "settings/settings_fixture.h"
#include "support/count_lines.h"
#include "support/test_support.h"
#include "support/window_check.h"
#include "tools/colour_management/cmm_batch_registration.h"
#include "tools/colour_management/cmm_col_info.h"
#include "toolui/dialog_data.h"
#include "toolui/report_list.h"
#include "toolui/settings_file.h"
#include "toolui/support/message_lines.h"
#include "toolui/tool_run_context.h"

namespace fs = std::filesystem;
using settingstest::HostView;
using settingstest::Settings;

namespace {

using CmmRecordingList = fptest::MessageLines;

FPStringTable* cmmModelEnglish() {
    static FPStringTable* table = [] {
        auto* t = new FPStringTable();
        t->Load((fptest::sourceDir() / "resources/Locale/Folioprep21.0_ENU.properties").c_str(), 0);
        return t;
    }();
    return table;
}

fs::path cmmBuiltProfiles() {
    return fptest::binaryDir() / "plug_ins" / "profiles";
}

// Settings whose profile folder is the build's, plus more lines.
std::string cmmSettingsText(const std::string& more = std::string()) {
    return "CMM_ICC=" + cmmBuiltProfiles().string() + "/\n" + more;
}

fs::path cmmSets(const Settings& s) {
    return s.user() / "ColorSets";
}

// The shipped "Standard EURO" in the user's set folder, optionally with changed lines.
void cmmCopyEuro(const Settings& s, const std::string& name = "Standard EURO",
                 const std::vector<std::pair<std::string, std::string>>& changes = {}) {
    std::string text =
        fptest::readFile(fptest::binaryDir() / "plug_ins" / "ColorManagement" / "Standard EURO");
    for (const auto& [from, to] : changes) {
        const size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
    }
    fs::create_directories(cmmSets(s));
    fptest::writeFile(cmmSets(s) / name, text);
}

fs::path cmmColourDoc(const fptest::TempDir& dir, const std::string& kind) {
    const fs::path out = dir / (kind + ".pdf");
    const auto r = fptest::runProgram(
        {fptest::python3(),
         (fptest::sourceDir() / "tests/tools/colour_management/colour_docs.py").string(), kind,
         out.string()});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    return out;
}

// A Ghostscript page of RGB, gray and CMYK fills and an RGB image.
fs::path cmmGhostscriptDoc(const fptest::TempDir& dir) {
    const fs::path ps = dir / "art.ps";
    fptest::writeFile(ps, "%!PS\n<< /PageSize [300 300] >> setpagedevice\n"
                          "0.8 0.2 0.1 setrgbcolor 10 10 120 120 rectfill\n"
                          "0.4 setgray 150 10 100 100 rectfill\n"
                          "0.1 0.6 0 0.2 setcmykcolor 10 150 100 100 rectfill\n"
                          "gsave 150 150 translate 100 100 scale 2 2 8 [2 0 0 2 0 0]\n"
                          "<ff000000ff000000ffffff00> false 3 colorimage grestore showpage\n");
    const fs::path out = dir / "gs.pdf";
    const auto r =
        fptest::runProgram({"gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=pdfwrite",
                            "-sOutputFile=" + out.string(), ps.string()});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    return out;
}

// The objects of two conversions compared without what their writers name differently.
std::string cmmSameConversion(const fs::path& first, const fs::path& second) {
    return settingstest::runPython(
        fptest::readFile(fptest::sourceDir() / "tests/tools/colour_management/same_conversion.py"),
        {first.string(), second.string()});
}

} // namespace

TEST(CmmDataModel, PreferencesAreReadWithTheirDefaultsAndWrittenAtDetach) {
    fptest::TempDir logs;
    struct Case {
        const char* what;
        std::string text;
        bool logOn;
        int days;
        bool a4;
        bool annotations;
        int display;
        bool dotArea;
        bool ownLogFolder;
    };
    const Case cases[] = {
        {"defaults", "", false, 10, true, false, 0, false, false},
        {"all given",
         "CMM_WRITELOG=1\nCMM_DAYS=7\nCMM_PAPER=0\nCMM_ANNOT=3\nCMM_DISPLAY_VAL=2\n"
         "CMM_DOTAREA=5\nCMM_LOGDIR=" +
             logs.path().string() + "\n",
         true, 7, false, true, 2, true, true},
        {"no numbers and a missing folder",
         "CMM_WRITELOG=yes\nCMM_DAYS=many\nCMM_PAPER=\nCMM_DISPLAY_VAL=x1\n"
         "CMM_LOGDIR=/nonexistent/cmm/logs\n",
         false, 10, true, false, 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Settings settings(c.text);
        CmmData model;
        EXPECT_EQ(model.logOn, c.logOn);
        EXPECT_EQ(model.logDays, c.days);
        EXPECT_EQ(model.paperA4, c.a4);
        EXPECT_EQ(model.annotations, c.annotations);
        EXPECT_EQ(model.displayMode, c.display);
        EXPECT_EQ(model.dotAreaLimit, c.dotArea);
        EXPECT_EQ(model.logFolder,
                  c.ownLogFolder ? logs.path().string() : (settings.user() / "Logs/").string());
        // An empty set folder: no current set, and none is written.
        EXPECT_TRUE(fs::is_directory(cmmSets(settings)));
        EXPECT_EQ(model.GetCurrentSetName(), "");
        model.DetachDocument();
        EXPECT_EQ(Settings::value("CMM_SET"), "<missing>");
        EXPECT_EQ(Settings::value("CMM_WRITELOG"), c.logOn ? "1" : "0");
        EXPECT_EQ(Settings::value("CMM_DAYS"), std::to_string(c.days));
        EXPECT_EQ(Settings::value("CMM_PAPER"), c.a4 ? "1" : "0");
        EXPECT_EQ(Settings::value("CMM_ANNOT"), c.annotations ? "1" : "0");
        EXPECT_EQ(Settings::value("CMM_DISPLAY_VAL"), std::to_string(c.display));
        EXPECT_EQ(Settings::value("CMM_DOTAREA"), c.dotArea ? "1" : "0");
        EXPECT_EQ(Settings::value("CMM_LOGDIR"), model.logFolder);
    }
}

TEST(CmmDataModel, TheCurrentSetFallsBackToTheStandardSetsThenTheMiddleOfTheList) {
    struct Case {
        std::vector<std::string> files;
        const char* stored; // null: no "CMM_SET"
        const char* current;
    };
    const Case cases[] = {
        {{"A", "B", "C"}, "B", "B"},
        {{"A", "B", "C"}, "b", "B"}, // the stored name is compared exactly: middle of the list
        {{"A", "PDFX-3", "Standard ISO Coated"}, "Gone", "Standard ISO Coated"},
        {{"A", "PDFX-3", "Z"}, nullptr, "PDFX-3"},
        {{"a", "B", "c", "D"}, nullptr, "c"},
        {{"only"}, nullptr, "only"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.current);
        Settings settings(c.stored ? std::string("CMM_SET=") + c.stored + "\n" : std::string());
        fs::create_directories(cmmSets(settings));
        for (const std::string& f : c.files)
            fptest::writeFile(cmmSets(settings) / f, "CMM_VERS=1\n");
        CmmData model;
        EXPECT_EQ(model.GetCurrentSetName(), c.current);
        model.WriteSettings();
        EXPECT_EQ(Settings::value("CMM_SET"), c.current);
    }
}

TEST(CmmDataModel, BuiltInNamesIgnoreCaseButNotAnExtension) {
    Settings settings;
    CmmData model;
    struct Case {
        const char* name;
        bool builtIn;
    } cases[] = {{"Standard US Coated", true},
                 {"standard iso coated", true},
                 {"STANDARD ISO UNCOATED", true},
                 {"pdfx-3", true},
                 {"ConvertToGray", true},
                 {"ConvertToGray.json", false},
                 {"Standard EURO", false},
                 {"PDFX-3 ", false},
                 {"", false}};
    for (const Case& c : cases)
        EXPECT_EQ(model.IsBuiltInSet(c.name), c.builtIn) << c.name;
    // No current set: the null name is not built in.
    EXPECT_FALSE(model.IsBuiltInSet(nullptr));
    fptest::writeFile(cmmSets(settings) / "PDFX-3", "CMM_VERS=1\n");
    CmmData listed;
    EXPECT_TRUE(listed.IsBuiltInSet(nullptr));
}

TEST(CmmDataModel, SetsAreWrittenAsKeyFilesOrJsonAndReadBackUnchanged) {
    Settings settings(cmmSettingsText());
    cmmCopyEuro(settings);
    ToolRunContext run(cmmModelEnglish());
    CmmRecordingList list;
    run.reportList = &list;
    CmmData model;
    model.AttachDocument(&run, nullptr); // no view: the current set is loaded all the same
    ASSERT_EQ(model.GetCurrentSetName(), "Standard EURO");
    ASSERT_NE(model.paraSet(), nullptr);
    EXPECT_EQ(list.all().find("2 "), std::string::npos) << list.all();
    EXPECT_STREQ(model.paraSet()->profileNameOf(CmmPara::kOutput), "FOGRA39_coated.icc");
    model.paraSet()->blackLimit = 9000;
    model.paraSet()->intent[CmmPara::kKindRGB] = 3;
    const CmmPara edited = *model.paraSet();
    struct Case {
        const char* name;
        bool json;
    } cases[] = {{"Mine", false}, {"Mine.json", true}, {"Upper.JSON", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(model.SelectSetByName(c.name));
        EXPECT_EQ(model.GetCurrentSetName(), c.name);
        const fs::path file = cmmSets(settings) / c.name;
        const std::string first = fptest::readFile(file);
        if (c.json) {
            EXPECT_EQ(
                settingstest::runPython("import sys, json\nd = "
                                        "json.load(open(sys.argv[1]))\nprint('ColorMatch' in d)\n",
                                        {file.string()}),
                "True\n");
        } else {
            EXPECT_NE(first.find("BLACKLM=9000"), std::string::npos) << first;
        }
        // Read back: the same values; written again: the same bytes.
        ASSERT_TRUE(model.SelectSet(model.FindSet("Standard EURO")));
        EXPECT_FALSE(model.paraSet()->isEqual(edited));
        ASSERT_TRUE(model.SelectSet(model.FindSet(c.name)));
        EXPECT_TRUE(model.paraSet()->isEqual(edited));
        fs::remove(file);
        ASSERT_TRUE(model.SelectSetByName(nullptr));
        EXPECT_EQ(fptest::readFile(file), first);
    }
    model.DetachDocument();
    EXPECT_EQ(Settings::value("CMM_SET"), "Upper.JSON");
}

TEST(CmmDataModel, UnreadableSetsKeepTheSetInMemoryAndMissingProfilesAreNamed) {
    Settings settings(cmmSettingsText());
    cmmCopyEuro(settings);
    cmmCopyEuro(settings, "No Profile",
                {{"OUT_PROFILE=FOGRA39_coated.icc", "OUT_PROFILE=gone.icc"}});
    fptest::writeFile(cmmSets(settings) / "Broken.json", "{ \"ColorMatch\": [ oops");
    fptest::writeFile(cmmSets(settings) / "Other version", "CMM_VERS=99\n");
    fptest::writeFile(cmmSets(settings) / "Empty.json", "");
    ToolRunContext run(cmmModelEnglish());
    CmmRecordingList list;
    run.reportList = &list;
    CmmData model;
    ASSERT_TRUE(model.SelectSet(model.FindSet("Standard EURO")));
    model.AttachDocument(&run, nullptr);
    const CmmPara euro = *model.paraSet();
    for (const char* name : {"Broken.json", "Other version", "Empty.json"}) {
        SCOPED_TRACE(name);
        list.lines.clear();
        EXPECT_FALSE(model.SelectSet(model.FindSet(name)));
        // The name shown is the set in use.
        EXPECT_EQ(model.GetCurrentSetName(), "Standard EURO");
        EXPECT_TRUE(model.paraSet()->isEqual(euro));
        EXPECT_NE(list.all().find(std::string("could not be read: ") + name), std::string::npos)
            << list.all();
    }
    // A set naming a profile the folder does not hold is loaded, and the file is named.
    const int gone = model.FindSet("No Profile");
    list.lines.clear();
    ASSERT_TRUE(model.SelectSet(gone));
    EXPECT_EQ(model.GetCurrentSetName(), "No Profile");
    const std::string missing = (cmmBuiltProfiles() / "gone.icc").string();
    EXPECT_EQ(list.lines.size(), 1u) << list.all();
    EXPECT_NE(list.all().find("2 "), std::string::npos) << list.all();
    EXPECT_NE(list.all().find(missing), std::string::npos) << list.all();
    // A first selection that fails leaves a default set.
    CmmData fresh;
    fresh.AttachDocument(&run, nullptr);
    EXPECT_FALSE(fresh.SelectSet(fresh.FindSet("Broken.json")));
    ASSERT_NE(fresh.paraSet(), nullptr);
    fresh.DetachDocument();
    model.DetachDocument();
}

// A set whose key does not fit is refused with the set's name and the key, the set in memory
// staying; a profile the folder lacks is looked for in the folder, never by its bare name in the
// working folder.
TEST(CmmDataModel, ARefusedSetNamesItsKeyAndProfilesStayInTheFolder) {
    Settings settings(cmmSettingsText());
    cmmCopyEuro(settings);
    cmmCopyEuro(settings, "Bad Limit", {{"BLACKLM=9500", "BLACKLM=99999999999999999999"}});
    cmmCopyEuro(settings, "Outside",
                {{"OUT_PROFILE=FOGRA39_coated.icc", "OUT_PROFILE=/etc/passwd"}});
    cmmCopyEuro(settings, "Elsewhere",
                {{"OUT_PROFILE=FOGRA39_coated.icc", "OUT_PROFILE=gone.icc"}});
    ToolRunContext run(cmmModelEnglish());
    CmmRecordingList list;
    run.reportList = &list;
    CmmData model;
    ASSERT_TRUE(model.SelectSet(model.FindSet("Standard EURO")));
    model.AttachDocument(&run, nullptr);
    const CmmPara euro = *model.paraSet();
    struct Case {
        const char* name;
        const char* key;
    } cases[] = {{"Bad Limit", "BLACKLM"}, {"Outside", "OUT_PROFILE"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        list.lines.clear();
        EXPECT_FALSE(model.SelectSet(model.FindSet(c.name)));
        EXPECT_EQ(model.GetCurrentSetName(), "Standard EURO");
        EXPECT_TRUE(model.paraSet()->isEqual(euro));
        EXPECT_NE(list.all().find(std::string("refused before the run: \"") + c.name +
                                  "\", key \"" + c.key + "\""),
                  std::string::npos)
            << list.all();
    }
    ASSERT_TRUE(model.SelectSet(model.FindSet("Elsewhere")));
    EXPECT_EQ(std::string(model.paraSet()->profilePathOf(CmmPara::kOutput)),
              (cmmBuiltProfiles() / "gone.icc").string());
    model.DetachDocument();
}

TEST(CmmDataModel, ASetThatCannotBeWrittenIsReportedWithItsPath) {
    Settings settings(cmmSettingsText());
    cmmCopyEuro(settings);
    // A folder where the file should go.
    fs::create_directories(cmmSets(settings) / "Blocked.json");
    fs::create_directories(cmmSets(settings) / "Blocked");
    ToolRunContext run(cmmModelEnglish());
    CmmRecordingList list;
    run.reportList = &list;
    CmmData model;
    model.AttachDocument(&run, nullptr);
    const CmmPara before = *model.paraSet();
    for (const char* name : {"Blocked.json", "Blocked"}) {
        SCOPED_TRACE(name);
        list.lines.clear();
        EXPECT_FALSE(model.SelectSetByName(name));
        EXPECT_NE(list.all().find((cmmSets(settings) / name).string()), std::string::npos)
            << list.all();
        EXPECT_TRUE(model.paraSet()->isEqual(before));
    }
    model.DetachDocument();
}

// A save that fails part way (the file size limit reached, as on a full disk) keeps the set as
// it was in both forms and leaves no temporary file beside it.
TEST(CmmDataModel, ASaveThatFailsPartWayKeepsTheOldSet) {
    Settings settings(cmmSettingsText());
    cmmCopyEuro(settings);
    ToolRunContext run(cmmModelEnglish());
    CmmRecordingList list;
    run.reportList = &list;
    CmmData model;
    ASSERT_TRUE(model.SelectSet(model.FindSet("Standard EURO")));
    model.AttachDocument(&run, nullptr);
    for (const char* name : {"Kept.json", "Kept"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(model.SelectSetByName(name)) << list.all();
        const fs::path file = cmmSets(settings) / name;
        const std::string before = fptest::readFile(file);
        ASSERT_GT(before.size(), 200u);
        struct rlimit old {};
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
        void (*oldHandler)(int) = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = old;
        small.rlim_cur = 100;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        const bool saved = model.SelectSetByName(name);
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, oldHandler);
        EXPECT_FALSE(saved);
        EXPECT_NE(list.all().find(file.string()), std::string::npos) << list.all();
        EXPECT_EQ(fptest::readFile(file), before);
        // The temporary's name is the file's and six characters more.
        for (const auto& entry : fs::directory_iterator(cmmSets(settings))) {
            const std::string other = entry.path().filename().string();
            EXPECT_FALSE(other.size() == std::strlen(name) + 7 &&
                         other.rfind(std::string(name) + ".", 0) == 0)
                << other;
        }
    }
    model.DetachDocument();
}

// Profile names at and past the name limit (255 bytes of UTF-8 text) and in Latin-1 bytes, as
// older releases wrote key files: a set that reads is saved by the tool as a key file and as
// JSON and reads back the same (the JSON as Python reads it, with the name as UTF-8), even where
// the name's path in the profile folder is longer than the limit; a set past the limit is
// refused when read, and the tool refuses to save one it would not read back, saying why and
// writing nothing.
TEST(CmmDataModel, ProfileNamesAtTheLimitAndInLatin1ReadTheSameAfterEitherSave) {
    Settings settings(cmmSettingsText());
    cmmCopyEuro(settings);
    const std::string atLimit = std::string(251, 'p') + ".icc";
    auto repeated = [](const char* unit, int n) {
        std::string out;
        for (int i = 0; i < n; ++i)
            out += unit;
        return out;
    };
    struct Case {
        const char* set;
        std::string stored; // the key file's bytes
        std::string name;   // the name read, UTF-8; empty: the set is refused
    } cases[] = {
        {"Plain", "FOGRA39_coated.icc", "FOGRA39_coated.icc"},
        {"At the limit", atLimit, atLimit},
        {"Past the limit", atLimit + "x", ""},
        {"Latin-1", "Farbr\xE4ume Gr\xFCn.icc", "Farbr\xC3\xA4ume Gr\xC3\xBCn.icc"},
        {"Latin-1 bytes", "FOR93" + repeated("\xFF", 8) + repeated("\xD2", 59) + "B.icc",
         "FOR93" + repeated("\xC3\xBF", 8) + repeated("\xC3\x92", 59) + "B.icc"},
        // 200 bytes, 400 as UTF-8: past the limit as the set holds it.
        {"Latin-1 past the limit", std::string(200, '\xFC'), ""},
        {"UTF-8", "Gr\xC3\xBCn.icc", "Gr\xC3\xBCn.icc"},
    };
    for (const Case& c : cases)
        cmmCopyEuro(settings, c.set,
                    {{"OUT_PROFILE=FOGRA39_coated.icc", "OUT_PROFILE=" + c.stored}});
    ToolRunContext run(cmmModelEnglish());
    CmmRecordingList list;
    run.reportList = &list;
    CmmData model;
    ASSERT_TRUE(model.SelectSet(model.FindSet("Standard EURO")));
    model.AttachDocument(&run, nullptr);
    const std::string folder = cmmBuiltProfiles().string() + "/";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.set);
        list.lines.clear();
        if (c.name.empty()) {
            EXPECT_FALSE(model.SelectSet(model.FindSet(c.set)));
            EXPECT_NE(list.all().find(std::string("\"") + c.set + "\", key \"OUT_PROFILE\""),
                      std::string::npos)
                << list.all();
            continue;
        }
        ASSERT_TRUE(model.SelectSet(model.FindSet(c.set))) << list.all();
        ASSERT_STREQ(model.paraSet()->profileNameOf(CmmPara::kOutput), c.name.c_str());
        EXPECT_EQ(std::string(model.paraSet()->profilePathOf(CmmPara::kOutput)), folder + c.name);
        const CmmPara read = *model.paraSet();
        for (const std::string& saved :
             {std::string(c.set) + " saved", std::string(c.set) + " saved.json"}) {
            SCOPED_TRACE(saved);
            const bool json = saved.size() > 5 && saved.compare(saved.size() - 5, 5, ".json") == 0;
            ASSERT_TRUE(model.SelectSetByName(saved.c_str())) << list.all();
            const fs::path file = cmmSets(settings) / saved;
            const std::string first = fptest::readFile(file);
            if (json) {
                const auto tool =
                    fptest::runProgram({fptest::python3(), "-m", "json.tool", file.string()});
                EXPECT_EQ(tool.exitCode, 0) << tool.out;
                EXPECT_EQ(settingstest::runPython(
                              "import sys, json\n"
                              "d = json.load(open(sys.argv[1], encoding='utf-8'))\n"
                              "sys.stdout.buffer.write("
                              "d['ColorMatch']['CMM']['Target']['ICC'].encode('utf-8'))\n",
                              {file.string()}),
                          c.name);
            } else {
                EXPECT_NE(first.find("OUT_PROFILE=" + c.name + "\n"), std::string::npos);
            }
            // Read back: the same set; saved again: the same bytes.
            ASSERT_TRUE(model.SelectSet(model.FindSet("Standard EURO")));
            ASSERT_TRUE(model.SelectSet(model.FindSet(saved.c_str()))) << list.all();
            EXPECT_TRUE(model.paraSet()->isEqual(read));
            fs::remove(file);
            ASSERT_TRUE(model.SelectSetByName(nullptr));
            EXPECT_EQ(fptest::readFile(file), first);
            ASSERT_TRUE(model.SelectSet(model.FindSet(c.set)));
        }
    }
    // A set it would not read back is not saved: a name past the limit, or of bytes that are no
    // UTF-8 text (a key file's would read in the ANSI code page, JSON holds only text).
    const struct {
        std::string name;
        const char* fault;
    } refused[] = {{atLimit + "x", "longer than 255 bytes"}, {"Gr\xFCn.icc", "no UTF-8 text"}};
    for (const auto& r : refused) {
        for (const char* saved : {"Refused", "Refused.json"}) {
            SCOPED_TRACE(saved);
            ASSERT_TRUE(model.SelectSet(model.FindSet("Standard EURO")));
            model.paraSet()->setOutputProfile(r.name.c_str(), folder.c_str());
            list.lines.clear();
            EXPECT_FALSE(model.SelectSetByName(saved));
            const fs::path file = cmmSets(settings) / saved;
            EXPECT_FALSE(fs::exists(file));
            const std::string member =
                std::strstr(saved, ".json") ? "CMM/Target/ICC" : "OUT_PROFILE";
            EXPECT_NE(list.all().find(file.string() + " (key \"" + member + "\""),
                      std::string::npos)
                << list.all();
            EXPECT_NE(list.all().find(r.fault), std::string::npos) << list.all();
        }
    }
    model.DetachDocument();
}

TEST(CmmDataModel, CopiesCompareEqualUntilAColourSettingDiffers) {
    Settings settings(cmmSettingsText());
    cmmCopyEuro(settings);
    ToolRunContext run(cmmModelEnglish());
    CmmData model;
    model.AttachDocument(&run, nullptr);
    std::unique_ptr<DialogData> clone(model.Clone());
    EXPECT_TRUE(model.IsEqual(*clone));
    model.displayMode = 1;
    EXPECT_FALSE(model.IsEqual(*clone));
    model.displayMode = 0;
    model.dotAreaLimit = true;
    EXPECT_FALSE(model.IsEqual(*clone));
    model.dotAreaLimit = false;
    model.paraSet()->ignoreRGB = !model.paraSet()->ignoreRGB;
    EXPECT_FALSE(model.IsEqual(*clone));
    // The editor's undo.
    model.CopyFrom(static_cast<const CmmData&>(*clone));
    EXPECT_TRUE(model.IsEqual(*clone));
    EXPECT_EQ(model._refCount, 1);
    model.DetachDocument();
}

TEST(CmmDataModel, ApplyOnTheBoundDocumentGivesWhatTheBatchCommandWrites) {
    WINDOWTEST_NEED_HOST();
    fptest::TempDir dir;
    struct Case {
        const char* what;
        fs::path file;
    };
    const Case cases[] = {
        {"families", cmmColourDoc(dir, "families")}, {"spots", cmmColourDoc(dir, "spots")},
        {"cairo", cmmColourDoc(dir, "cairo")},       {"reportlab", cmmColourDoc(dir, "reportlab")},
        {"ghostscript", cmmGhostscriptDoc(dir)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Settings settings(cmmSettingsText("CMM_ANNOT=1\n"));
        cmmCopyEuro(settings);
        // The settings file on disk for `fphost batch`; read again for the model.
        WriteSettings();
        ReadSettings("Folioprep21.prefs");
        const fs::path panelOut = dir / (std::string(c.what) + "-panel.pdf");
        std::string shown; // the panel's message list after the run
        {
            HostView view(c.file);
            ASSERT_NE(view.view(), nullptr);
            ToolRunContext run(cmmModelEnglish());
            CmmRecordingList list;
            run.reportList = &list;
            CmmData model;
            ASSERT_TRUE(model.AttachDocument(&run, view.view())) << list.all();
            ASSERT_EQ(model.GetCurrentSetName(), "Standard EURO");
            model.SetPageRangeMode(PageRange::kPageList);
            ASSERT_EQ(model.pageRange().count(), model.GetNumPages());
            EXPECT_TRUE(model.Run(nullptr, nullptr, nullptr, FileRange::AllPages)) << list.all();
            view.saveCopy(panelOut);
            shown = list.all();
            model.DetachDocument();
        }
        const fs::path params = dir / "params.txt";
        std::ofstream(params) << "ColMSet = \"Standard EURO\"\n";
        const fs::path out = dir / (std::string(c.what) + "-batch");
        const auto r = fptest::runProgram({"env", "KV_STD_USERDATA=" + settings.user().string(),
                                           (fptest::binaryDir() / "bin" / "fphost").string(),
                                           "batch", "KRVS_BATCH_CMM_21", "--params",
                                           params.string(), "-o", out.string(), c.file.string()});
        ASSERT_EQ(r.exitCode, 0) << r.out;
        const fs::path batchOut = out / c.file.filename();
        EXPECT_EQ(cmmSameConversion(panelOut, batchOut), "same\n");
        // The panel's list says what the batch command says it converted.
        EXPECT_FALSE(fptest::countLines(r.out).empty()) << r.out;
        EXPECT_EQ(fptest::countLines(shown), fptest::countLines(r.out)) << shown << "---\n" << r.out;
        // The comparison sees conversions: the input is not what either wrote.
        EXPECT_NE(cmmSameConversion(c.file, batchOut), "same\n");
        EXPECT_EQ(fptest::runProgram({"qpdf", "--check", panelOut.string()}).exitCode, 0);
    }
}

namespace {

// The bound document saved as it is now.
fs::path cmmSnapshot(const HostView& view, const fptest::TempDir& dir, const std::string& name) {
    const fs::path out = dir / (name + ".pdf");
    view.saveCopy(out);
    return out;
}

// pdfimages -list: the encoding of each image, one per line.
std::string cmmImageEncodings(const fs::path& file) {
    const auto r = fptest::runProgram({"pdfimages", "-list", file.string()});
    std::string out;
    size_t line = 0;
    for (size_t start = 0; start < r.out.size();) {
        const size_t end = r.out.find('\n', start);
        const std::string l = r.out.substr(start, end == std::string::npos ? end : end - start);
        start = end == std::string::npos ? r.out.size() : end + 1;
        if (++line <= 2 || l.empty())
            continue;
        char type[32] = {0}, color[32] = {0}, enc[32] = {0};
        int page = 0, num = 0, w = 0, h = 0, comp = 0, bpc = 0;
        if (std::sscanf(l.c_str(), "%d %d %31s %d %d %31s %d %d %31s", &page, &num, type, &w, &h,
                        color, &comp, &bpc, enc) == 9)
            out += std::string(enc) + "\n";
    }
    return out;
}

} // namespace

TEST(CmmDataModel, ObjectChangesAreUndoneAndRedoneExactly) {
    WINDOWTEST_NEED_HOST();
    fptest::TempDir dir;
    const fs::path file = cmmColourDoc(dir, "stack");
    Settings settings(cmmSettingsText());
    cmmCopyEuro(settings);
    HostView view(file);
    ToolRunContext run(cmmModelEnglish());
    CmmRecordingList list;
    run.reportList = &list;
    CmmData model;
    ASSERT_TRUE(model.AttachDocument(&run, view.view())) << list.all();
    // The RGB image lies at (60..120, 60..120) over the CMYK rectangle.
    const double point[2] = {80, 70};
    int x = 0, y = 0;
    model.PageToDevice(point, x, y);
    model.PickAt(x, y, 0);
    EXPECT_NEAR(model.pickX, 80, 1);
    EXPECT_NEAR(model.pickY, 70, 1);
    ASSERT_NE(model.colorInfo()->selected(), nullptr);
    ASSERT_TRUE(model.colorInfo()->isImageSelected());
    EXPECT_FALSE(model.CanUndoObjectChange());
    const fs::path before = cmmSnapshot(view, dir, "before");
    ASSERT_TRUE(model.ConvertPickedObject()) << list.all();
    EXPECT_NE(list.all().find("1"), std::string::npos) << list.all();
    const fs::path converted = cmmSnapshot(view, dir, "converted");
    EXPECT_NE(cmmSameConversion(before, converted), "same\n");
    ASSERT_TRUE(model.CanUndoObjectChange());
    ASSERT_TRUE(model.UndoObjectChange());
    EXPECT_EQ(cmmSameConversion(before, cmmSnapshot(view, dir, "undone")), "same\n");
    ASSERT_TRUE(model.CanRedoObjectChange());
    ASSERT_TRUE(model.RedoObjectChange());
    EXPECT_EQ(cmmSameConversion(converted, cmmSnapshot(view, dir, "redone")), "same\n");
    // Recompressing: the encoding pdfimages sees, the quality kept for the next time.
    model.PickAt(x, y, 0);
    ASSERT_TRUE(model.colorInfo()->isImageSelected());
    const std::string encodings = cmmImageEncodings(converted);
    ASSERT_TRUE(model.SetImageCompression(2, 77)) << list.all();
    EXPECT_EQ(Settings::value("JPEGQ"), "77");
    const fs::path jpeg = cmmSnapshot(view, dir, "jpeg");
    EXPECT_EQ(cmmImageEncodings(jpeg), "jpeg\n");
    ASSERT_TRUE(model.UndoObjectChange());
    EXPECT_EQ(cmmImageEncodings(cmmSnapshot(view, dir, "unjpeg")), encodings);
    EXPECT_EQ(fptest::runProgram({"qpdf", "--check", jpeg.string()}).exitCode, 0);
    // Nothing picked: refused, the quality stored all the same.
    model.colorInfo()->releasePageModel();
    EXPECT_FALSE(model.SetImageCompression(2, 55));
    EXPECT_EQ(Settings::value("JPEGQ"), "55");
    model.DetachDocument();
}

TEST(CmmDataModel, EmbeddedProfilesAreListedExportedRemovedAndReplaced) {
    WINDOWTEST_NEED_HOST();
    fptest::TempDir dir;
    const fs::path file = cmmColourDoc(dir, "families");
    Settings settings(cmmSettingsText());
    cmmCopyEuro(settings);
    HostView view(file);
    ToolRunContext run(cmmModelEnglish());
    CmmRecordingList list;
    run.reportList = &list;
    CmmData model;
    ASSERT_TRUE(model.AttachDocument(&run, view.view())) << list.all();
    const fs::path srgb = "/usr/share/color/icc/sRGB.icc";
    const std::string srgbDescription = CmmData::GetProfileDescription(srgb.c_str());
    ASSERT_FALSE(srgbDescription.empty());
    ASSERT_EQ(model.profiles().size(), 3u);
    int rgbEntry = -1;
    for (size_t i = 0; i < model.profiles().size(); ++i) {
        const CmmData::ProfileEntry& e = model.profiles()[i];
        EXPECT_FALSE(e.description.empty());
        EXPECT_FALSE(e.kindText.empty());
        if (e.description == srgbDescription)
            rgbEntry = static_cast<int>(i);
    }
    ASSERT_GE(rgbEntry, 0);
    EXPECT_EQ(model.profiles()[static_cast<size_t>(rgbEntry)].kindText, "RGB");
    // Exported: the profile's bytes as embedded.
    model.profiles()[static_cast<size_t>(rgbEntry)].selected = true;
    const fs::path exported = dir / "exported.icc";
    ASSERT_TRUE(model.ExportSelectedProfile(exported.c_str())) << list.all();
    EXPECT_EQ(fptest::readFile(exported), fptest::readFile(srgb));
    // Removed: the space becomes its alternate; the list follows.
    ASSERT_TRUE(model.RemoveSelectedProfiles()) << list.all();
    EXPECT_EQ(model.profiles().size(), 2u);
    for (const CmmData::ProfileEntry& e : model.profiles())
        EXPECT_NE(e.description, srgbDescription);
    // Replaced: the CMYK profile by Ghostscript's.
    const fs::path gsCmyk = "/usr/share/color/icc/ghostscript/default_cmyk.icc";
    const std::string gsDescription = CmmData::GetProfileDescription(gsCmyk.c_str());
    for (CmmData::ProfileEntry& e : model.profiles())
        e.selected = e.kindText == "CMYK" || e.description.find("CMYK") != std::string::npos;
    const std::string oldDescriptions = [&] {
        std::string all;
        for (const CmmData::ProfileEntry& e : model.profiles())
            all += e.description + "|";
        return all;
    }();
    ASSERT_TRUE(model.ReplaceSelectedProfiles(gsCmyk.c_str())) << list.all() << oldDescriptions;
    bool found = false;
    for (const CmmData::ProfileEntry& e : model.profiles())
        found = found || e.description == gsDescription;
    EXPECT_TRUE(found) << oldDescriptions;
    const fs::path saved = cmmSnapshot(view, dir, "profiles");
    EXPECT_EQ(fptest::runProgram({"qpdf", "--check", saved.string()}).exitCode, 0);
    model.DetachDocument();
}

TEST(CmmDataModel, ProfileFilesAreCheckedForTheirSlot) {
    fptest::TempDir dir;
    Settings settings(cmmSettingsText());
    cmmCopyEuro(settings);
    const std::string gs = "/usr/share/color/icc/ghostscript/";
    const std::string rgbToCmyk = (dir / "rgb_cmyk.icc").string();
    ASSERT_EQ(fptest::runProgram(
                  {"linkicc", "-o", rgbToCmyk, gs + "default_rgb.icc", gs + "default_cmyk.icc"})
                  .exitCode,
              0);
    fptest::writeFile(dir / "text.icc", "no profile at all");
    ToolRunContext run(cmmModelEnglish());
    CmmData model;
    model.AttachDocument(&run, nullptr);
    struct Case {
        std::string path;
        int wanted;
        const char* result; // null: fits
        bool link;
    };
    const Case cases[] = {
        {gs + "default_cmyk.icc", 0, nullptr, false},
        {gs + "default_cmyk.icc", 12, nullptr, false},
        {gs + "default_cmyk.icc", 1, "IDS_CMM_ICC_PROFILE_WRONG_TYPE", false},
        {gs + "default_rgb.icc", 12, nullptr, false},
        {gs + "default_rgb.icc", 0, "IDS_CMM_ICC_PROFILE_WRONG_TYPE", false},
        {gs + "default_gray.icc", 2, nullptr, false},
        {gs + "lab.icc", 12, nullptr, false},
        {"/usr/share/color/icc/LCMSXYZI.ICM", 12, "CMM_ICC_TRG_PROF_TYPE_NSUPP", false},
        {rgbToCmyk, 12, "IDS_CMM_ICC_TRG_PROF_IS_DEV_LINK", true},
        {rgbToCmyk, 1, nullptr, true},
        {(dir / "text.icc").string(), 12, "IDS_CMM_ICC_PROFILE_RD_ERR", false},
        {"/nonexistent/profile.icc", 12, "IDS_CMM_ICC_PROFILE_RD_ERR", false},
        // A bare name is looked for in the set's profile folder.
        {"FOGRA39_coated.icc", 0, nullptr, false},
        {"absent.icc", 0, "IDS_CMM_ICC_PROFILE_RD_ERR", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path + " " + std::to_string(c.wanted));
        bool link = !c.link;
        const char* result = model.CheckProfile(c.path.c_str(), c.wanted, &link);
        EXPECT_EQ(result ? std::string(result) : std::string(), c.result ? c.result : "");
        if (!c.result || c.link)
            EXPECT_EQ(link, c.link);
    }
    model.DetachDocument();
}

TEST(CmmDataModel, FileListsConvertEachFileAndLeaveFailingFilesAsTheyWere) {
    fptest::TempDir dir;
    fptest::TempDir logs;
    Settings settings(cmmSettingsText("CMM_WRITELOG=1\nCMM_LOGDIR=" + logs.path().string() + "\n"));
    cmmCopyEuro(settings);
    const fs::path first = cmmColourDoc(dir, "reportlab");
    const fs::path original = dir / "original.pdf";
    fs::copy_file(first, original);
    const fs::path broken = dir / "broken.pdf";
    const std::string junk = "%PDF-1.4\nthis is no document\n";
    fptest::writeFile(broken, junk);
    const fs::path second = cmmGhostscriptDoc(dir);
    const std::string secondBefore = fptest::readFile(second);
    ToolRunContext run(cmmModelEnglish());
    CmmRecordingList list;
    run.reportList = &list;
    CmmData model;
    model.AttachDocument(&run, nullptr);
    ASSERT_EQ(model.GetCurrentSetName(), "Standard EURO");
    model.RunFiles({first.string(), broken.string(), second.string()}, FileRange::AllPages);
    // The broken file is named and left alone; the others are converted in place.
    EXPECT_NE(list.all().find("broken.pdf"), std::string::npos) << list.all();
    EXPECT_EQ(fptest::readFile(broken), junk);
    EXPECT_NE(cmmSameConversion(original, first), "same\n");
    EXPECT_NE(fptest::readFile(second), secondBefore);
    for (const fs::path& f : {first, second})
        EXPECT_EQ(fptest::runProgram({"qpdf", "--check", f.string()}).exitCode, 0) << f;
    // The processing log: one process-wide object, a PDF that qpdf accepts.
    PDFLog* log = CmmData::ProcessLog();
    ASSERT_NE(log, nullptr);
    EXPECT_TRUE(model.OpenLog());
    EXPECT_EQ(CmmData::ProcessLog(), log);
    CmmData another;
    EXPECT_EQ(CmmData::ProcessLog(), log);
    const std::string logFile = log->filePath();
    EXPECT_EQ(fs::path(logFile).parent_path(), logs.path());
    EXPECT_TRUE(model.CloseLog());
    EXPECT_EQ(CmmData::ProcessLog(), nullptr);
    EXPECT_FALSE(model.logOn);
    ASSERT_TRUE(fs::exists(logFile));
    EXPECT_EQ(fptest::runProgram({"qpdf", "--check", logFile}).exitCode, 0);
    model.DetachDocument();
}

TEST(CmmDataModel, TheSpotTableFollowsTheSetsSpotMapping) {
    WINDOWTEST_NEED_HOST();
    fptest::TempDir dir;
    const fs::path file = cmmColourDoc(dir, "spots");
    Settings settings(cmmSettingsText("CMM_SET=Mapped\n"));
    cmmCopyEuro(settings);
    cmmCopyEuro(settings, "Mapped", {{"SPOT_MAP=0", "SPOT_MAP=1"}});
    HostView view(file);
    ToolRunContext run(cmmModelEnglish());
    CmmData model;
    ASSERT_TRUE(model.AttachDocument(&run, view.view()));
    ASSERT_EQ(model.GetCurrentSetName(), "Mapped");
    ASSERT_TRUE(model.paraSet()->spotMap);
    SColTable* spots = model.spotTable();
    ASSERT_NE(spots, nullptr);
    const SColor* gold = spots->find("Gold");
    ASSERT_NE(gold, nullptr);
    EXPECT_EQ(gold->getOutput(), kOutputProcess);
    // The set's table holds the mapping the run will use.
    ASSERT_TRUE(model.SelectSet(model.FindSet("Standard EURO")));
    EXPECT_EQ(model.spotTable(), nullptr);
    ASSERT_TRUE(model.SelectSet(model.FindSet("Mapped")));
    EXPECT_NE(model.spotTable(), nullptr);
    model.DetachDocument();
    EXPECT_EQ(model.spotTable(), nullptr);
}

TEST(CmmDataModel, PageSelectionChangesRescanTheColours) {
    WINDOWTEST_NEED_HOST();
    fptest::TempDir dir;
    const fs::path three = dir / "three.pdf";
    ASSERT_TRUE(settingstest::makeNumberedPages(three, 3));
    const fs::path one = cmmColourDoc(dir, "process");
    Settings settings(cmmSettingsText());
    cmmCopyEuro(settings);
    ToolRunContext run(cmmModelEnglish());
    // The recording list keeps the scan's status lines, so that every scan can be counted.
    CmmRecordingList list;
    run.reportList = &list;
    {
        HostView view(three);
        CmmData model;
        ASSERT_TRUE(model.AttachDocument(&run, view.view()));
        const std::string scan = "4 IDS_CMM_Scan";
        int scans = list.count(scan);
        EXPECT_GE(scans, 1);
        // All pages to the current page: other pages, a new scan.
        ASSERT_EQ(model.pageRange().count(), 3);
        ASSERT_TRUE(model.SetPageRangeMode(PageRange::kCurrentPage));
        EXPECT_EQ(list.count(scan), ++scans);
        // In current-page mode a new current page rescans.
        ASSERT_TRUE(model.SetCurrentPage(2));
        EXPECT_EQ(list.count(scan), ++scans);
        // Back to a page list of more pages than the current one.
        ASSERT_TRUE(model.SetPageRangeMode(PageRange::kPageList));
        ASSERT_GT(model.pageRange().count(), 1);
        EXPECT_EQ(list.count(scan), ++scans);
        // A page interval in list mode rescans; moving the current page does not.
        ASSERT_TRUE(model.SetPageInterval(0, 1));
        EXPECT_EQ(list.count(scan), ++scans);
        model.SetCurrentPage(1);
        EXPECT_EQ(list.count(scan), scans);
        model.DetachDocument();
    }
    {
        // One page: current page and selection are the same page, so no rescan.
        HostView view(one);
        CmmData model;
        ASSERT_TRUE(model.AttachDocument(&run, view.view()));
        const int scans = list.count("4 IDS_CMM_Scan");
        model.SetPageRangeMode(PageRange::kCurrentPage);
        EXPECT_EQ(list.count("4 IDS_CMM_Scan"), scans);
        model.DetachDocument();
    }
}

TEST(CmmDataModel, TheBatchCommandIsRegisteredWithTheToolsSetsAndLog) {
    fptest::TempDir logs;
    Settings settings(cmmSettingsText("CMM_WRITELOG=1\nCMM_LOGDIR=" + logs.path().string() + "\n"));
    CreateBatchRunContext(cmmModelEnglish());
    PDFBatchColM* command = RegisterColorBatchCommand(nullptr, 0, std::string());
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(ColorBatchCommand(), command);
    // The tool's set folder is made when missing.
    EXPECT_TRUE(fs::is_directory(cmmSets(settings)));
    // A run's start opens the log the preference asks for and hands it to the run context;
    // its end takes it back, the log itself stays.
    ASSERT_EQ(CmmData::ProcessLog(), nullptr);
    OpenBatchLog(0);
    PDFLog* log = CmmData::ProcessLog();
    ASSERT_NE(log, nullptr);
    EXPECT_EQ(BatchRunContext()->processingLog, log);
    CloseBatchLog(0);
    EXPECT_EQ(BatchRunContext()->processingLog, nullptr);
    EXPECT_EQ(CmmData::ProcessLog(), log);
    OpenBatchLog(0);
    EXPECT_EQ(CmmData::ProcessLog(), log);
    CloseBatchLog(0);
    ReleaseColorBatchCommand();
    EXPECT_EQ(ColorBatchCommand(), nullptr);
    EXPECT_EQ(CmmData::ProcessLog(), nullptr);
    DeleteBatchRunContext();
}

// The panel's run over the hostile and damaged files gives each the verdict the batch command
// gives it (the driver and its oracles: tests/settings/panel_verdicts.h).
TEST(CmmDataModel, ThePanelGivesHostileAndDamagedContentTheBatchCommandsVerdict) {
    WINDOWTEST_NEED_HOST();
    Settings settings(cmmSettingsText());
    cmmCopyEuro(settings);
    settingstest::expectPanelVerdicts(cmmModelEnglish(), [](ToolRunContext& run, AVDoc view,
                                                            const std::string& file,
                                                            std::string& said) {
        CmmData model;
        if (!model.AttachDocument(&run, view)) {
            said = settingstest::shownMessages(run);
            return false;
        }
        model.SetPageRangeText(("1-" + std::to_string(model.GetNumPages())).c_str());
        const bool ok =
            model.Run(file.empty() ? nullptr : file.c_str(), nullptr, nullptr, FileRange::AllPages);
        said = settingstest::shownMessages(run);
        model.DetachDocument();
        return ok;
    });
}
