// The trapping tool's model: its keys and "TrapColSet" read back equal, the panel sizes, the set
// list with the set from the PDF and "__fromPDF__", damaged sets left as they were, and runs on
// ReportLab documents bound in the host and on files: odd pages only, traps removed back to the
// untrapped original (qpdf --json), the same file as `fphost batch KRVS_BATCH_Trap_21`, and a
// failed colour matching that keeps the old traps.
#include "settings/trap_data.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/any_info.h"
#include "base/config_file.h"
#include "base/fp_string_table.h"
#include "color/cmm_para.h"
#include "pdf/doc/pdf_tool.h"
#include "settings/settings_fixture.h"
#include "support/test_support.h"
#include "support/window_check.h"
#include "trapping/trap_color.h"
#include "trapping/trap_params.h"
#include "toolui/report_list.h"
#include "toolui/settings_file.h"
#include "toolui/tool_run_context.h"
#include "toolui/support/message_lines.h"

namespace fs = std::filesystem;
using settingstest::HostView;
using settingstest::Settings;

namespace {

using TrapdList = fptest::MessageLines;

FPStringTable* trapdEnglish() {
    static FPStringTable* table = [] {
        auto* t = new FPStringTable();
        t->Load((fptest::sourceDir() / "resources/Locale/Folioprep21.0_ENU.properties").c_str(), 0);
        return t;
    }();
    return table;
}

// `pages` pages, each a cyan square beside a magenta one (ReportLab, DeviceCMYK).
bool trapdMakePages(const fs::path& out, int pages) {
    return settingstest::runReportLab(
        "for i in range(" + std::to_string(pages) +
            "):\n"
            "    c.setFillColorCMYK(0.6, 0, 0, 0)\n"
            "    c.rect(100, 400, 150, 150, stroke=0, fill=1)\n"
            "    c.setFillColorCMYK(0, 1, 0, 0)\n"
            "    c.rect(250, 400, 150, 150, stroke=0, fill=1)\n"
            "    c.showPage()\n",
        out);
}

// A colour matching that does nothing: no output profile, no spot mapping, nothing ignored.
void trapdWriteNoMatching(const Settings& s) {
    CmmPara para(GetICCProfileFolder().c_str(), nullptr, nullptr, 2, 2, false, 0, nullptr);
    ConfigFile file;
    para.writeConfig(file);
    fs::create_directories(s.config());
    ASSERT_EQ(file.Write((s.config() / TrapData::kColourSetFile).c_str()), ConfigFile::kOk);
}

// qpdf's JSON of the file after qpdf's QDF renumbering, the /ID and dates masked.
std::string trapdJson(const fs::path& file) {
    fptest::TempDir dir;
    const fs::path qdf = dir.path() / "q.pdf";
    const auto made = fptest::runProgram({"qpdf", "--qdf", "--object-streams=disable",
                                          "--static-id", file.string(), qdf.string()});
    EXPECT_TRUE(made.exitCode == 0 || made.exitCode == 3) << made.out;
    return settingstest::runPython(R"(
import sys, json, re, subprocess
out = subprocess.run(['qpdf', '--json', '--json-key=qpdf', '--json-stream-data=inline',
                      sys.argv[1]], capture_output=True, text=True).stdout
d = json.loads(out)
text = json.dumps(d['qpdf'][1], sort_keys=True)
text = re.sub(r'D:\d{14}[^"]*', 'D:date', text)
text = re.sub(r'"/ID": \[[^\]]*\]', '"/ID": []', text)
# The trap note carries the title of the tool that trapped the page.
text = text.replace('Tovanex Trap Editor', 'Trap Editor')
print(text)
)",
                                   {qdf.string()});
}

// Per page what a viewer sees and what marks traps: the decoded contents, the annotations and
// whether the page carries a trap record; then the document's /Trapped.
std::string trapdPageView(const fs::path& file) {
    return settingstest::runPython(R"(
import sys, hashlib, pikepdf
pdf = pikepdf.open(sys.argv[1])
for p in pdf.pages:
    data = b''.join(c.read_bytes() for c in ([p.Contents] if isinstance(p.Contents, pikepdf.Stream) else p.Contents))
    tools = p.obj.get('/KRVS_Tools', {})
    print(hashlib.md5(data).hexdigest(), len(p.obj.get('/Annots', [])),
          '/TrapInfo' in tools, '/SaveContents' in tools)
print(pdf.docinfo.get('/Trapped'))
)",
                                   {file.string()});
}

// Pages (0-based) that carry this program's trap record.
std::vector<int> trapdTrappedPages(const fs::path& file) {
    const std::string out = settingstest::runPython(R"(
import sys, pikepdf
pdf = pikepdf.open(sys.argv[1])
print(' '.join(str(i) for i, p in enumerate(pdf.pages)
               if '/KRVS_Tools' in p.obj and '/TrapInfo' in p.obj.KRVS_Tools))
)",
                                                    {file.string()});
    std::vector<int> pages;
    size_t pos = 0;
    while (pos < out.size()) {
        size_t used = 0;
        try {
            pages.push_back(std::stoi(out.substr(pos), &used));
        } catch (...) {
            break;
        }
        pos += used;
        while (pos < out.size() && (out[pos] == ' ' || out[pos] == '\n'))
            ++pos;
    }
    return pages;
}

fs::path trapdSets(const Settings& s) {
    return s.user() / TrapData::kSetFolder;
}

} // namespace

TEST(TrapData, PanelSizesFollowTheHeight) {
    Settings settings;
    struct Case {
        int height;
        int first, second;
    } cases[] = {{0, 156, 84}, {-7, 156, 84}, {500, 200, 107}, {192, 0, 0}, {292, 65, 35}};
    TrapData model;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.height);
        model.SetPanelSizes(c.height);
        EXPECT_EQ(model.panelSizes[0], c.first);
        EXPECT_EQ(model.panelSizes[1], c.second);
        for (int i = 2; i < TrapData::kPanelSizeCount; ++i)
            EXPECT_EQ(model.panelSizes[i], 48);
    }
}

TEST(TrapData, KeysAndTheColourMatchingAreWrittenAndReadBackEqual) {
    Settings settings;
    fptest::TempDir logs;
    {
        TrapData model;
        // Defaults of a first start.
        EXPECT_FALSE(model.logOn);
        EXPECT_EQ(model.logDays, 10);
        EXPECT_TRUE(model.paperA4);
        EXPECT_TRUE(model.refreshPending());
        EXPECT_EQ(model.previewCoverage, 100);
        ASSERT_NE(model.colorMatching(), nullptr);
        EXPECT_TRUE(model.colorMatching()->ignoreCMYK);
        EXPECT_TRUE(model.colorMatching()->ignoreGray);
        EXPECT_FALSE(model.colorMatching()->whiteKO);
        EXPECT_FALSE(model.colorMatching()->ovpGray);
        model.logOn = true;
        model.logDays = 3;
        model.paperA4 = false;
        model.annotations = true;
        model.SetLengthUnit(2);
        model.SetLogFolder(logs.path().c_str());
        const uint16_t rgb[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 2};
        std::copy(std::begin(rgb), std::end(rgb), std::begin(model.highlight));
        model.previewCoverage = 0;
        model.previewWidthScale = 250;
        model.SetPanelSizes(500);
        model.colorMatching()->ignoreRGB = true;
        model.SetRefreshView(false);
        EXPECT_EQ(Settings::value("TRAP_REFR"), "0");
        model.SaveTrapSettings();
    }
    EXPECT_EQ(Settings::value("TRAP_RGB"), "1 2 3 4 5 6 7 8 9 2");
    EXPECT_EQ(Settings::value("TRAP_RSize"), "200 107 48 48 48 48");
    EXPECT_EQ(Settings::value("TRAP_COTR"), "0");
    EXPECT_EQ(Settings::value("TRAP_SET"), "<missing>"); // no set listed yet
    TrapData again;
    EXPECT_TRUE(again.logOn);
    EXPECT_EQ(again.logDays, 3);
    EXPECT_FALSE(again.paperA4);
    EXPECT_TRUE(again.annotations);
    EXPECT_EQ(again.lengthUnit(), 2);
    EXPECT_EQ(fs::path(again.logFolder), fs::path(logs.path().string() + "/"));
    EXPECT_EQ(again.highlight[9], 2);
    EXPECT_EQ(again.previewWidthScale, 250);
    EXPECT_FALSE(again.refreshPending());
    ASSERT_NE(again.colorMatching(), nullptr);
    EXPECT_TRUE(again.colorMatching()->ignoreRGB);
    // A "TrapColSet" of another version, or one cut short, gives the default matching and
    // stays as it was.
    const fs::path colourSet = settings.config() / TrapData::kColourSetFile;
    for (const std::string damaged : {std::string("CMM_VERS=7\nIGN_RGBEP=1\n"),
                                      std::string("CMM_VERS=", 9), std::string()}) {
        SCOPED_TRACE(damaged);
        std::ofstream(colourSet, std::ios::binary) << damaged;
        TrapData third;
        EXPECT_TRUE(third.colorMatching()->ignoreCMYK);
        EXPECT_FALSE(third.colorMatching()->ignoreRGB);
        third.SaveTrapSettings();
        EXPECT_EQ(fptest::readFile(colourSet), damaged);
    }
}

TEST(TrapData, TheStoredSetOrDefaultSetOrTheMiddleOfTheListIsCurrent) {
    Settings settings;
    fs::create_directories(trapdSets(settings));
    TrapColor colors;
    TrapParams params;
    for (const char* name : {"alpha", "beta", "gamma", "delta", "epsilon"})
        ASSERT_TRUE(saveTrapSet((trapdSets(settings) / name).c_str(), colors, params));
    GlobalSettings()->SetString("TRAP_SET", "vanished");
    EXPECT_EQ(TrapData().GetCurrentSetName(), "delta"); // sorted: alpha beta delta epsilon gamma
    GlobalSettings()->SetString("TRAP_SET", "beta");
    EXPECT_EQ(TrapData().GetCurrentSetName(), "beta");
    ASSERT_TRUE(saveTrapSet((trapdSets(settings) / "defaultSet").c_str(), colors, params));
    GlobalSettings()->SetString("TRAP_SET", "vanished");
    EXPECT_EQ(TrapData().GetCurrentSetName(), "defaultSet");
    struct Case {
        const char* name;
        bool factory;
    } cases[] = {{"defaultSet", true}, {"DEFAULTSET", true}, {"inkredUset", true},
                 {"inkReduSets", false}, {"", false}};
    TrapData model;
    for (const Case& c : cases)
        EXPECT_EQ(model.IsFactorySet(c.name), c.factory) << c.name;
}

TEST(TrapData, BindingMakesTheDefaultSetAndADamagedSetStaysOnDisk) {
    WINDOWTEST_NEED_HOST();
    Settings settings;
    fptest::TempDir dir;
    const fs::path file = dir.path() / "two.pdf";
    ASSERT_TRUE(trapdMakePages(file, 2));
    {
        HostView view(file);
        ToolRunContext run(trapdEnglish());
        TrapdList list;
        run.reportList = &list;
        TrapData model;
        EXPECT_TRUE(model.setNames().empty());
        ASSERT_TRUE(model.AttachDocument(&run, view.view()));
        EXPECT_EQ(model.setNames(), std::vector<std::string>{"defaultSet"});
        EXPECT_TRUE(fs::is_regular_file(trapdSets(settings) / "defaultSet"));
        EXPECT_EQ(model.GetCurrentSetName(), "defaultSet");
        ASSERT_NE(model.setColors(), nullptr);
        EXPECT_TRUE(model.setColors()->hasInk("Cyan"));
        EXPECT_TRUE(model.setColors()->hasInk("Magenta"));
        // Page inks: two pages and their union.
        ASSERT_EQ(model.pageInkCount(), 3);
        EXPECT_NE(model.pageInks(2), nullptr);
        EXPECT_NE(list.all().find("0 Document trapped: "), std::string::npos) << list.all();
        EXPECT_EQ(list.all().find("Reading the document"), std::string::npos) << list.all();
        model.DetachDocument();
    }
    // A set file that does not read: error 56 naming it, the default set in memory only.
    const fs::path broken = trapdSets(settings) / "defaultSet";
    const std::string junk = "{ \"Trap\": [1, 2,";
    std::ofstream(broken, std::ios::binary) << junk;
    HostView view(file);
    ToolRunContext run(trapdEnglish());
    TrapdList list;
    run.reportList = &list;
    TrapData model;
    model.AttachDocument(&run, view.view());
    EXPECT_NE(list.all().find(broken.string()), std::string::npos) << list.all();
    EXPECT_NE(model.setColors(), nullptr);
    EXPECT_EQ(fptest::readFile(broken), junk);
    model.DetachDocument();
    EXPECT_EQ(fptest::readFile(broken), junk);
}

TEST(TrapData, OddPagesAreTrappedAloneAndRemovingRestoresTheOriginal) {
    WINDOWTEST_NEED_HOST();
    Settings settings;
    trapdWriteNoMatching(settings);
    fptest::TempDir dir;
    const fs::path file = dir.path() / "six.pdf";
    ASSERT_TRUE(trapdMakePages(file, 6));
    const fs::path original = dir.path() / "original.pdf";
    const fs::path trapped = dir.path() / "trapped.pdf";
    const fs::path untrapped = dir.path() / "untrapped.pdf";
    HostView view(file);
    view.saveCopy(original);
    ToolRunContext run(trapdEnglish());
    TrapdList list;
    run.reportList = &list;
    TrapData model;
    ASSERT_TRUE(model.AttachDocument(&run, view.view()));
    model.SetPageRangeMode(PageRange::kOddPages);
    model.pageRange().setRange(PageRange::kOddPages, 0, 5);
    ASSERT_TRUE(model.AnySelectedPageTrapped() == false);
    ASSERT_TRUE(model.Run(nullptr, nullptr, nullptr, false)) << list.all();
    EXPECT_TRUE(model.AnySelectedPageTrapped());
    view.saveCopy(trapped);
    EXPECT_EQ(trapdTrappedPages(trapped), (std::vector<int>{0, 2, 4}));
    EXPECT_EQ(fptest::runProgram({"qpdf", "--check", trapped.string()}).exitCode, 0);
    // The current page (0) is trapped: the set from the PDF is current and writable.
    model.DetachDocument();
    ASSERT_TRUE(model.AttachDocument(&run, view.view()));
    EXPECT_TRUE(model.isFromPdfSet());
    EXPECT_EQ(model.GetCurrentSetName(), "");
    EXPECT_TRUE(model.IsCurrentSetWritable());
    // Saved under no name it becomes "__fromPDF__", which the next binding deletes.
    ASSERT_TRUE(model.SelectSetByName(nullptr));
    EXPECT_TRUE(fs::is_regular_file(trapdSets(settings) / TrapData::kFromPdfName));
    model.DetachDocument();
    ASSERT_TRUE(model.AttachDocument(&run, view.view()));
    EXPECT_FALSE(fs::exists(trapdSets(settings) / TrapData::kFromPdfName));
    EXPECT_EQ(model.FindSet(TrapData::kFromPdfName), static_cast<int>(model.setNames().size()));
    // Removing the traps of all pages gives back the untrapped original.
    model.SetPageRangeText("1-6");
    ASSERT_TRUE(model.RemoveTraps(nullptr, false)) << list.all();
    EXPECT_NE(list.all().find("The traps were removed."), std::string::npos) << list.all();
    EXPECT_FALSE(model.isFromPdfSet());
    view.saveCopy(untrapped);
    EXPECT_TRUE(trapdTrappedPages(untrapped).empty());
    const std::string before = trapdPageView(original);
    ASSERT_FALSE(before.empty());
    EXPECT_NE(trapdPageView(trapped), before);
    EXPECT_EQ(trapdPageView(untrapped), before);
    model.DetachDocument();
}

TEST(TrapData, AFileRunGivesWhatTheBatchCommandGives) {
    WINDOWTEST_NEED_HOST();
    Settings settings;
    trapdWriteNoMatching(settings);
    fptest::TempDir dir;
    const fs::path file = dir.path() / "three.pdf";
    ASSERT_TRUE(trapdMakePages(file, 3));
    const fs::path copy = dir.path() / "copy.pdf";
    fs::copy_file(file, copy);
    const fs::path bound = dir.path() / "bound.pdf";
    ASSERT_TRUE(trapdMakePages(bound, 1));
    {
        HostView view(bound);
        ToolRunContext run(trapdEnglish());
        TrapdList list;
        run.reportList = &list;
        TrapData model;
        ASSERT_TRUE(model.AttachDocument(&run, view.view()));
        model.annotations = true;
        const char* paths[] = {copy.c_str()};
        model.SetPageRangeText("1");
        model.RunFiles(paths, 1, false);
        model.DetachDocument();
    }
    EXPECT_EQ(trapdTrappedPages(copy), (std::vector<int>{0, 1, 2}));
    // The batch command with the same set and no spot mapping.
    const fs::path params = dir.path() / "params.txt";
    std::ofstream(params) << "TrapSet = defaultSet\nSpotMap = 0\n";
    const auto r = fptest::runProgram(
        {"env", "KV_STD_USERDATA=" + settings.user().string(),
         (fptest::binaryDir() / "bin" / "fphost").string(), "batch", "KRVS_BATCH_Trap_21",
         "--params", params.string(), "-o", (dir.path() / "out").string(), file.string()});
    ASSERT_EQ(r.exitCode, 0) << r.out;
    const fs::path batched = dir.path() / "out" / "three.pdf";
    const std::string ours = trapdJson(copy);
    ASSERT_FALSE(ours.empty());
    const std::string theirs = trapdJson(batched);
    EXPECT_TRUE(ours == theirs);
    if (ours != theirs) {
        std::ofstream(dir.path() / "ours.json") << ours;
        std::ofstream(dir.path() / "theirs.json") << theirs;
        const auto d = fptest::runProgram({"sh", "-c", "python3 -c \"import json,sys;[print(json.dumps(json.loads(open(f).read()),indent=1,sort_keys=True),file=open(f+'.txt','w')) for f in sys.argv[1:]]\" " +
            (dir.path() / "ours.json").string() + " " + (dir.path() / "theirs.json").string() +
            " && diff " + (dir.path() / "ours.json.txt").string() + " " + (dir.path() / "theirs.json.txt").string() + " | head -40"});
        ADD_FAILURE() << d.out;
    }
}

TEST(TrapData, AFailedColourMatchingKeepsTheOldTraps) {
    WINDOWTEST_NEED_HOST();
    Settings settings;
    trapdWriteNoMatching(settings);
    fptest::TempDir dir;
    const fs::path file = dir.path() / "four.pdf";
    ASSERT_TRUE(trapdMakePages(file, 4));
    const fs::path trapped = dir.path() / "trapped.pdf";
    const fs::path after = dir.path() / "after.pdf";
    HostView view(file);
    ToolRunContext run(trapdEnglish());
    TrapdList list;
    run.reportList = &list;
    {
        TrapData model;
        ASSERT_TRUE(model.AttachDocument(&run, view.view()));
        model.SetPageRangeText("1-4");
        ASSERT_TRUE(model.Run(nullptr, nullptr, nullptr, false)) << list.all();
        model.DetachDocument();
    }
    view.saveCopy(trapped);
    ASSERT_EQ(trapdTrappedPages(trapped), (std::vector<int>{0, 1, 2, 3}));
    // A matching into a profile that is no profile fails.
    const fs::path broken = dir.path() / "broken.icc";
    std::ofstream(broken, std::ios::binary) << "not a profile at all";
    CmmPara para(GetICCProfileFolder().c_str(), nullptr, nullptr, 2, 2, false, 0, nullptr);
    para.setOutputProfile(broken.c_str(), "");
    ConfigFile colourSet;
    para.writeConfig(colourSet);
    ASSERT_EQ(colourSet.Write((settings.config() / TrapData::kColourSetFile).c_str()),
              ConfigFile::kOk);
    TrapData model;
    ASSERT_TRUE(model.AttachDocument(&run, view.view()));
    ASSERT_NE(model.colorMatching()->profileNameOf(CmmPara::kOutput), nullptr);
    EXPECT_TRUE(model.removeTrapsFirst);
    model.SetPageRangeText("2-3");
    EXPECT_FALSE(model.Run(nullptr, nullptr, nullptr, false)) << list.all();
    model.DetachDocument();
    view.saveCopy(after);
    EXPECT_EQ(trapdTrappedPages(after), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(trapdPageView(after), trapdPageView(trapped));
    EXPECT_EQ(fptest::runProgram({"qpdf", "--check", after.string()}).exitCode, 0);
}
