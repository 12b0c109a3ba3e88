// The trapping tool's model: its keys and "TrapColSet" read back equal, the panel sizes, the set
// list with the set from the PDF and "__fromPDF__", damaged sets left as they were, and runs on
// ReportLab documents bound in the host and on files: odd pages only, traps removed back to the
// untrapped original (qpdf --json), the same file as `fphost batch KRVS_BATCH_Trap_21` (also on
// a DeviceN page and a PDF/VT file, the traps seen on Ghostscript's plates), and a failed colour
// matching that keeps the old traps.
#include "settings/trap_data.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "base/any_info.h"
#include "base/config_file.h"
#include "base/fp_string_table.h"
#include "color/cmm_para.h"
#include "color/s_color.h"
#include "color/s_col_table.h"
#include "pdf/doc/dpart_node.h"
#include "pdf/doc/pdf_tool.h"
#include "settings/settings_fixture.h"
#include "support/count_lines.h"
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
    // A "TrapColSet" of another version, one cut short, or one with a value its field cannot
    // hold gives the default matching and stays as it was.
    const fs::path colourSet = settings.config() / TrapData::kColourSetFile;
    for (const std::string& damaged :
         {std::string("CMM_VERS=7\nIGN_RGBEP=1\n"), std::string("CMM_VERS=", 9), std::string(),
          std::string("CMM_VERS=1\nIGN_RGB=1\nBLACKLM=99999999999999999999\n"),
          std::string("CMM_VERS=1\nIGN_RGB=1\nRI_DEFAULT=77\n")}) {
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

// A key set whose value does not fit its key: the read error and the refusal naming the set and
// the key, the set on disk as it was.
TEST(TrapData, ARefusedSetNamesItsKeyAndStaysOnDisk) {
    WINDOWTEST_NEED_HOST();
    Settings settings;
    fptest::TempDir dir;
    const fs::path file = dir.path() / "two.pdf";
    ASSERT_TRUE(trapdMakePages(file, 2));
    fs::create_directories(trapdSets(settings));
    const fs::path set = trapdSets(settings) / "defaultSet";
    ASSERT_TRUE(saveTrapSet(set.c_str(), TrapColor(), TrapParams()));
    std::string text = fptest::readFile(set);
    const size_t at = text.find("TP_WX=");
    ASSERT_NE(at, std::string::npos);
    text.replace(at, text.find('\n', at) - at, "TP_WX=nan");
    fptest::writeFile(set, text);
    HostView view(file);
    ToolRunContext run(trapdEnglish());
    TrapdList list;
    run.reportList = &list;
    TrapData model;
    model.AttachDocument(&run, view.view());
    EXPECT_NE(list.all().find(set.string()), std::string::npos) << list.all();
    EXPECT_NE(list.all().find("refused before the run: \"defaultSet\", key \"TP_WX\""),
              std::string::npos)
        << list.all();
    model.DetachDocument();
    EXPECT_EQ(fptest::readFile(set), text);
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
    ASSERT_TRUE(model.Run(nullptr, nullptr, nullptr, FileRange::AllPages)) << list.all();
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
    ASSERT_TRUE(model.RemoveTraps(nullptr, FileRange::AllPages)) << list.all();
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

TEST(TrapData, AListedFileOpenInTheHostIsTrappedOnDiskAndItsDocumentStaysAsItWas) {
    WINDOWTEST_NEED_HOST();
    Settings settings;
    trapdWriteNoMatching(settings);
    fptest::TempDir dir;
    const fs::path alone = dir.path() / "alone.pdf", open = dir.path() / "open.pdf";
    ASSERT_TRUE(trapdMakePages(alone, 2));
    fs::copy_file(alone, open);
    const fs::path bound = dir.path() / "bound.pdf";
    ASSERT_TRUE(trapdMakePages(bound, 1));
    {
        HostView view(bound);
        // The user has the second listed file open in a view of its own.
        HostView user(open);
        user.saveCopy(dir.path() / "user-before.pdf");
        ToolRunContext run(trapdEnglish());
        TrapdList list;
        run.reportList = &list;
        TrapData model;
        ASSERT_TRUE(model.AttachDocument(&run, view.view()));
        model.annotations = true;
        const char* paths[] = {alone.c_str(), open.c_str()};
        model.SetPageRangeText("1");
        model.RunFiles(paths, 2, FileRange::AllPages);
        model.DetachDocument();
        EXPECT_EQ(PDDocGetNumPages(user.pd()), 2);
        EXPECT_EQ(PDDocGetFlags(user.pd()) & PDDocNeedsSave, 0);
        user.saveCopy(dir.path() / "user-after.pdf");
    }
    EXPECT_TRUE(trapdTrappedPages(dir.path() / "user-after.pdf").empty());
    EXPECT_TRUE(trapdJson(dir.path() / "user-after.pdf") ==
                trapdJson(dir.path() / "user-before.pdf"))
        << "the user's document changed";
    EXPECT_EQ(trapdTrappedPages(alone), (std::vector<int>{0, 1}));
    const std::string ran = trapdJson(alone);
    ASSERT_FALSE(ran.empty());
    EXPECT_TRUE(trapdJson(open) == ran) << "the open file was not trapped as the other";
}

// A "TrapColSet" with a value its field cannot hold is not taken: the run converts with the
// default matching and says why, naming the file and the key; the file stays as it was.
TEST(TrapData, ARefusedColourMatchingIsNamedAtTheRunAndStaysOnDisk) {
    WINDOWTEST_NEED_HOST();
    Settings settings;
    const fs::path colourSet = settings.config() / TrapData::kColourSetFile;
    const std::string refused = "CMM_VERS=1\nIGN_RGB=1\nBLACKLM=99999999999999999999\n";
    fptest::writeFile(colourSet, refused);
    fptest::TempDir dir;
    const fs::path file = dir.path() / "one.pdf";
    ASSERT_TRUE(trapdMakePages(file, 1));
    HostView view(file);
    ToolRunContext run(trapdEnglish());
    TrapdList list;
    run.reportList = &list;
    {
        TrapData model;
        EXPECT_FALSE(model.colorMatching()->ignoreRGB);
        ASSERT_TRUE(model.AttachDocument(&run, view.view()));
        model.SetPageRangeText("1");
        EXPECT_TRUE(model.Run(nullptr, nullptr, nullptr, FileRange::AllPages)) << list.all();
        EXPECT_NE(list.all().find("\"TrapColSet\", key \"BLACKLM\""), std::string::npos)
            << list.all();
        EXPECT_NE(list.all().find("the default colour matching is used"), std::string::npos)
            << list.all();
        model.DetachDocument();
        model.SaveTrapSettings();
    }
    EXPECT_EQ(fptest::readFile(colourSet), refused);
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
        ASSERT_TRUE(model.Run(nullptr, nullptr, nullptr, FileRange::AllPages)) << list.all();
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
    EXPECT_FALSE(model.Run(nullptr, nullptr, nullptr, FileRange::AllPages)) << list.all();
    model.DetachDocument();
    view.saveCopy(after);
    EXPECT_EQ(trapdTrappedPages(after), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(trapdPageView(after), trapdPageView(trapped));
    EXPECT_EQ(fptest::runProgram({"qpdf", "--check", after.string()}).exitCode, 0);
}

namespace {

// One page of three rectangles side by side in a DeviceN space of five inks (pikepdf): a cyan
// and magenta mix, Gold, Silver; the tint transform is a PostScript calculator.
bool trapdMakeDeviceNPage(const fs::path& out) {
    return !settingstest::runPython(R"(
import sys, pikepdf
pdf = pikepdf.new()
tint = pdf.make_stream(
    b'{ 4 index 4 index 3 index 0.3 mul add dup 1 gt { pop 1 } if '
    b'4 index 4 index add dup 1 gt { pop 1 } if 3 index 0.4 mul 9 4 roll pop pop pop pop pop }')
tint.FunctionType = 4
tint.Domain = [0, 1] * 5
tint.Range = [0, 1] * 4
space = pikepdf.Array([pikepdf.Name.DeviceN,
    pikepdf.Array([pikepdf.Name(n) for n in ('/Cyan', '/Magenta', '/Yellow', '/Gold', '/Silver')]),
    pikepdf.Name.DeviceCMYK, pdf.make_indirect(tint)])
content = (b'/Inks cs 0.6 0.4 0 0 0 scn 50 400 150 150 re f '
           b'0 0 0 1 0 scn 200 400 150 150 re f '
           b'0 0 0 0 1 scn 350 400 150 150 re f')
page = pdf.add_blank_page(page_size=(612, 792))
page.Resources = pikepdf.Dictionary(ColorSpace=pikepdf.Dictionary(Inks=space))
page.Contents = pdf.make_stream(content)
pdf.save(sys.argv[1])
print('ok')
)",
                                    {out.string()})
                .empty();
}

// A PDF/VT file of three records of two pages (ReportLab pages, the record structure and its
// XMP identification added by pikepdf). Each record paints its own two inks side by side:
// cyan and magenta, cyan and yellow, magenta and the spot ink Gold.
bool trapdMakePdfVt(const fs::path& out) {
    if (!settingstest::runReportLab(
            "from reportlab.lib.colors import CMYKColor, CMYKColorSep\n"
            "inks = [(CMYKColor(0.6, 0, 0, 0), CMYKColor(0, 1, 0, 0)),\n"
            "        (CMYKColor(0.6, 0, 0, 0), CMYKColor(0, 0, 1, 0)),\n"
            "        (CMYKColor(0, 1, 0, 0), CMYKColorSep(0, 0.3, 1, 0, spotName='Gold'))]\n"
            "for i in range(6):\n"
            "    a, b = inks[i // 2]\n"
            "    y = 400 - 100 * (i % 2)\n"
            "    c.setFillColor(a)\n"
            "    c.rect(100, y, 150, 150, stroke=0, fill=1)\n"
            "    c.setFillColor(b)\n"
            "    c.rect(250, y, 150, 150, stroke=0, fill=1)\n"
            "    c.showPage()\n",
            out))
        return false;
    return !settingstest::runPython(R"(
import sys, pikepdf
pdf = pikepdf.open(sys.argv[1], allow_overwriting_input=True)
root = pdf.make_indirect(pikepdf.Dictionary(Type=pikepdf.Name.DPartRoot, RecordLevel=1,
    NodeNameList=[pikepdf.Name('/root'), pikepdf.Name('/record')]))
node = pdf.make_indirect(pikepdf.Dictionary(Type=pikepdf.Name.DPart, Parent=root))
records = []
for r in range(3):
    first, last = pdf.pages[2 * r], pdf.pages[2 * r + 1]
    leaf = pdf.make_indirect(pikepdf.Dictionary(Type=pikepdf.Name.DPart, Parent=node,
                                                Start=first.obj, End=last.obj))
    first.obj.DPart = leaf
    last.obj.DPart = leaf
    records.append(leaf)
node.DParts = pikepdf.Array([pikepdf.Array(records)])
root.DPartRootNode = node
pdf.Root.DPartRoot = root
xmp = (b'<?xpacket begin="" id="W5M0MpCehiHzreSzNTczkc9d"?>'
       b'<x:xmpmeta xmlns:x="adobe:ns:meta/"><rdf:RDF '
       b'xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#">'
       b'<rdf:Description rdf:about="" xmlns:pdfvtid="http://www.npes.org/pdfvt/ns/id/">'
       b'<pdfvtid:GTS_PDFVTVersion>PDF/VT-1</pdfvtid:GTS_PDFVTVersion></rdf:Description>'
       b'</rdf:RDF></x:xmpmeta><?xpacket end="w"?>')
meta = pdf.make_stream(xmp)
meta.Type = pikepdf.Name.Metadata
meta.Subtype = pikepdf.Name.XML
pdf.Root.Metadata = meta
pdf.save(sys.argv[1])
print('ok')
)",
                                    {out.string()})
                .empty();
}

// Runs the batch command on `file` with the set "defaultSet" into `folder`.
fptest::RunResult trapdBatch(const Settings& s, const fs::path& file, const fs::path& folder,
                             const char* more = "") {
    const fs::path params = folder.parent_path() / (folder.filename().string() + ".params");
    std::ofstream(params) << "TrapSet = defaultSet\nSpotMap = 0\n" << more;
    return fptest::runProgram(
        {"env", "KV_STD_USERDATA=" + s.user().string(),
         (fptest::binaryDir() / "bin" / "fphost").string(), "batch", "KRVS_BATCH_Trap_21",
         "--params", params.string(), "-o", folder.string(), file.string()});
}

// Per page (1-based) of `pages`, the pixels along the row at page height y (points) in which
// both plates carry ink, at 720 dpi (Ghostscript's tiffsep; a dark pixel carries ink). Only a strip
// of the page around the row is rendered: its boxes start on a whole point, so its pixels are the
// whole page's pixels of those rows (ten to a point), and a full page at 720 dpi would cost the
// test seconds per plate.
std::vector<int> trapdBothInks(const fs::path& pdf, const std::vector<int>& pages,
                               const char* a, const char* b, double y) {
    std::vector<int> out;
    for (int page : pages) {
        fptest::TempDir dir;
        const std::string n = settingstest::runPython(
            "import sys, math, subprocess, numpy, pikepdf\n"
            "from PIL import Image\n"
            "pdf, page, folder, y = sys.argv[1], int(sys.argv[2]), sys.argv[3], float(sys.argv[6])\n"
            "low = math.floor(y) - 1\n"
            "with pikepdf.open(pdf) as doc:\n"
            "    p = doc.pages[page - 1]\n"
            "    box = [float(v) for v in p.mediabox]\n"
            "    p.MediaBox = p.CropBox = [box[0], low, box[2], low + 3]\n"
            "    doc.save(folder + '/strip.pdf')\n"
            "gs = subprocess.run(['gs', '-q', '-dSAFER', '-dNOPAUSE', '-dBATCH', '-sDEVICE=tiffsep',\n"
            "                     '-r720', '-dFirstPage=%d' % page, '-dLastPage=%d' % page,\n"
            "                     '-o', folder + '/s.tif', folder + '/strip.pdf'],\n"
            "                    capture_output=True, text=True)\n"
            "if gs.returncode != 0:\n"
            "    sys.exit(gs.stdout + gs.stderr)\n"
            "a = numpy.asarray(Image.open(folder + '/s(' + sys.argv[4] + ').tif'))\n"
            "b = numpy.asarray(Image.open(folder + '/s(' + sys.argv[5] + ').tif'))\n"
            "row = a.shape[0] - 1 - (int(y * 10) - low * 10)\n"
            "print(int(((a[row] < 128) & (b[row] < 128)).sum()))\n",
            {pdf.string(), std::to_string(page), dir.path().string(), a, b, std::to_string(y)});
        EXPECT_FALSE(n.empty()) << "page " << page << " of " << pdf;
        out.push_back(n.empty() ? -1 : std::stoi(n));
    }
    return out;
}

// The model bound to the document open in the host runs over one listed file, its traps noted on
// the page as the batch command notes them; the model's message list after the run.
std::string trapdRunListedFile(const fs::path& bound, const fs::path& file,
                               bool removeTrapsFirst = true) {
    HostView view(bound);
    ToolRunContext run(trapdEnglish());
    TrapdList list;
    run.reportList = &list;
    TrapData model;
    if (!model.AttachDocument(&run, view.view())) {
        ADD_FAILURE() << "the model did not attach: " << list.all();
        return list.all();
    }
    model.annotations = true;
    model.removeTrapsFirst = removeTrapsFirst;
    const char* paths[] = {file.c_str()};
    model.RunFiles(paths, 1, FileRange::AllPages);
    model.DetachDocument();
    return list.all();
}

// The two JSON texts side by side where they differ, for a failure message.
std::string trapdJsonDiff(const std::string& ours, const std::string& theirs) {
    return settingstest::runPython(R"(
import sys, json, difflib
a = json.dumps(json.loads(sys.argv[1]), indent=1, sort_keys=True).splitlines()
b = json.dumps(json.loads(sys.argv[2]), indent=1, sort_keys=True).splitlines()
print('\n'.join(list(difflib.unified_diff(a, b, 'model', 'batch', lineterm=''))[:60]))
)",
                                   {ours, theirs});
}

// Cyan beside magenta and a line of text in a standard font that the file names but does not
// embed, another font on each of the three pages (ReportLab).
bool trapdMakeTextPages(const fs::path& out) {
    return settingstest::runReportLab(
        "for i, font in enumerate(['Helvetica', 'Times-Roman', 'Courier']):\n"
        "    c.setFillColorCMYK(0.6, 0, 0, 0)\n"
        "    c.rect(100, 400, 150, 150, stroke=0, fill=1)\n"
        "    c.setFillColorCMYK(0, 1, 0, 0)\n"
        "    c.rect(250, 400, 150, 150, stroke=0, fill=1)\n"
        "    c.setFillColorCMYK(0, 0, 0, 1)\n"
        "    c.setFont(font, 12)\n"
        "    c.drawString(100, 600, 'text of page %d' % (i + 1))\n"
        "    c.showPage()\n",
        out);
}

// Per page "<page from 1> <base font name>" for every font pdffonts finds not embedded there.
std::vector<std::string> trapdUnembeddedFonts(const fs::path& file, int pages) {
    std::vector<std::string> out;
    for (int p = 1; p <= pages; ++p) {
        const auto r = fptest::runProgram(
            {"pdffonts", "-f", std::to_string(p), "-l", std::to_string(p), file.string()});
        EXPECT_EQ(r.exitCode, 0) << r.out;
        std::istringstream lines(r.out);
        std::string line;
        for (int n = 0; std::getline(lines, line); ++n) {
            std::istringstream words(line);
            std::vector<std::string> w{std::istream_iterator<std::string>(words), {}};
            // name, type words, encoding, then emb sub uni and the object's number and generation
            if (n >= 2 && w.size() >= 7 && w[w.size() - 5] == "no")
                out.push_back(std::to_string(p) + " " + w[0]);
        }
    }
    return out;
}

// The notes of fonts not embedded for trapping among a run's lines (the panel's list or the
// batch command's output), as "<page from 1> <resource name> <base font name>", sorted.
std::vector<std::string> trapdFontNotes(const std::string& lines) {
    static const std::regex note("Page ([0-9]+): Fonts not embedded in the file were taken from "
                                 "the installed fonts: /(\\S+) (\\S+)");
    std::vector<std::string> out;
    for (auto it = std::sregex_iterator(lines.begin(), lines.end(), note);
         it != std::sregex_iterator(); ++it)
        out.push_back((*it)[1].str() + " " + (*it)[2].str() + " " + (*it)[3].str());
    std::sort(out.begin(), out.end());
    return out;
}
} // namespace

// The model's run on a listed file and on the bound document over a page range whose current
// page is not the first: the batch command's document with the same set (qpdf --json), and on
// every page the same notes of the fonts that trapping finds not embedded, each font pdffonts
// finds not embedded on that page named.
TEST(TrapData, AFileRunGivesWhatTheBatchCommandGives) {
    WINDOWTEST_NEED_HOST();
    const struct {
        const char* what;
        bool onFile;
        bool (*make)(const fs::path&);
    } cases[] = {
        {"listed file", true, [](const fs::path& f) { return trapdMakePages(f, 3); }},
        {"listed file with text", true, trapdMakeTextPages},
        {"bound document, current page 2 of 3", false, trapdMakeTextPages},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Settings settings;
        trapdWriteNoMatching(settings);
        fptest::TempDir dir;
        const fs::path file = dir.path() / "three.pdf";
        ASSERT_TRUE(c.make(file));
        const fs::path copy = dir.path() / "copy.pdf";
        fs::copy_file(file, copy);
        const fs::path bound = dir.path() / "bound.pdf";
        ASSERT_TRUE(trapdMakePages(bound, 1));
        const fs::path ran = dir.path() / "ran.pdf";
        std::string shown; // the model's message list after the run
        {
            HostView view(c.onFile ? bound : copy);
            if (!c.onFile)
                AVPageViewGoTo(AVDocGetPageView(view.view()), 1);
            ToolRunContext run(trapdEnglish());
            TrapdList list;
            run.reportList = &list;
            TrapData model;
            ASSERT_TRUE(model.AttachDocument(&run, view.view()));
            model.annotations = true;
            if (c.onFile) {
                const char* paths[] = {copy.c_str()};
                model.SetPageRangeText("1");
                model.RunFiles(paths, 1, FileRange::AllPages);
            } else {
                ASSERT_EQ(model.pageRange().current(), 1);
                model.SetPageRangeText("1-3");
                EXPECT_TRUE(model.Run(nullptr, nullptr, nullptr, FileRange::AllPages))
                    << list.all();
                view.saveCopy(ran);
            }
            shown = list.all();
            model.DetachDocument();
        }
        const fs::path ours = c.onFile ? copy : ran;
        EXPECT_EQ(trapdTrappedPages(ours), (std::vector<int>{0, 1, 2}));
        const auto batch = trapdBatch(settings, file, dir.path() / "out");
        ASSERT_EQ(batch.exitCode, 0) << batch.out;
        const fs::path batched = dir.path() / "out" / "three.pdf";
        const std::string theirs = trapdJson(batched);
        ASSERT_FALSE(theirs.empty());
        const std::string here = trapdJson(ours);
        EXPECT_TRUE(here == theirs) << trapdJsonDiff(here, theirs);
        // The notes name what pdffonts reads in the file, page by page, as the batch command's.
        const std::vector<std::string> notes = trapdFontNotes(shown);
        EXPECT_EQ(notes, trapdFontNotes(batch.out)) << shown << "---\n" << batch.out;
        // And the same counts of what it trapped, page by page.
        EXPECT_FALSE(fptest::countLines(batch.out).empty()) << batch.out;
        EXPECT_EQ(fptest::countLines(shown), fptest::countLines(batch.out))
            << shown << "---\n"
            << batch.out;
        const std::vector<std::string> unembedded = trapdUnembeddedFonts(file, 3);
        for (const std::string& font : unembedded) {
            const std::string page = font.substr(0, font.find(' '));
            const std::string name = font.substr(font.find(' ') + 1);
            EXPECT_TRUE(std::any_of(notes.begin(), notes.end(),
                                    [&](const std::string& n) {
                                        return n.rfind(page + " ", 0) == 0 &&
                                               n.substr(n.rfind(' ') + 1) == name;
                                    }))
                << font << " not noted:\n"
                << shown;
        }
        EXPECT_EQ(notes.size(), unembedded.size()) << shown;
    }
}

// An imposed document (imposed_sheets.py: three sheets, each placing two pages) trapped by the
// model on a listed file gives the batch command's document (qpdf --json); so does a second run
// over the trapped file, both where the old traps stay (the batch command passes over the
// sheets) and where they are taken off first (the model's "remove traps first", "Retrap").
TEST(TrapData, AnImposedFileRunGivesWhatTheBatchCommandGivesAndASecondRunToo) {
    WINDOWTEST_NEED_HOST();
    Settings settings;
    trapdWriteNoMatching(settings);
    fptest::TempDir dir;
    const fs::path in = dir.path() / "in";
    ASSERT_EQ(fptest::runProgram(
                  {fptest::python3(),
                   (fptest::sourceDir() / "tests/tools/trapping/imposed_sheets.py").string(),
                   "write", in.string()})
                  .exitCode,
              0);
    const fs::path bound = dir.path() / "bound.pdf";
    ASSERT_TRUE(trapdMakePages(bound, 1));
    const struct {
        const char* what;
        bool overTrapped; // over the first case's batch output, else over the untrapped file
        bool removeFirst;
        const char* params;
    } cases[] = {
        {"first", false, false, "Retrap = 0\n"},
        {"second, traps kept", true, false, "Retrap = 0\n"},
        {"second, traps made again", true, true, "Retrap = 1\n"},
    };
    const fs::path trapped = dir.path() / "first" / "imposed.pdf";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path input = c.overTrapped ? trapped : in / "imposed.pdf";
        const std::string name(c.what);
        const fs::path copy = dir.path() / (name + " model.pdf");
        fs::copy_file(input, copy);
        const std::string shown = trapdRunListedFile(bound, copy, c.removeFirst);
        const fs::path out = c.overTrapped ? dir.path() / name : trapped.parent_path();
        const auto batch = trapdBatch(settings, input, out, c.params);
        ASSERT_EQ(batch.exitCode, 0) << batch.out;
        const std::string theirs = trapdJson(out / "imposed.pdf");
        ASSERT_FALSE(theirs.empty());
        const std::string here = trapdJson(copy);
        EXPECT_TRUE(here == theirs) << trapdJsonDiff(here, theirs) << "\n" << shown;
    }
}

// A DeviceN page of five inks and a PDF/VT of three records trapped by the model on a file and,
// for the PDF/VT, bound in the host: the same file as the batch command with the same set, and
// Ghostscript's plates show both inks overlapping along every boundary the file did not have.
TEST(TrapData, DeviceNAndPdfVtRunsGiveWhatTheBatchCommandGives) {
    WINDOWTEST_NEED_HOST();
    struct Band {
        std::vector<int> pages;
        const char* a;
        const char* b;
        double y;
    };
    struct Case {
        const char* what;
        bool (*make)(const fs::path&);
        bool bound; // also run on the document bound in the host
        std::vector<Band> bands;
    } cases[] = {
        {"DeviceN of five inks", trapdMakeDeviceNPage, false,
         {{{1}, "Cyan", "Gold", 475}, {{1}, "Gold", "Silver", 475}}},
        {"PDF/VT of three records", trapdMakePdfVt, true,
         {{{1}, "Cyan", "Magenta", 475},
          {{2}, "Cyan", "Magenta", 375},
          {{3, 4}, "Cyan", "Yellow", 425},
          {{5, 6}, "Magenta", "Gold", 425}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Settings settings;
        trapdWriteNoMatching(settings);
        fptest::TempDir dir;
        const fs::path file = dir.path() / "in.pdf";
        ASSERT_TRUE(c.make(file));
        const fs::path copy = dir.path() / "copy.pdf";
        fs::copy_file(file, copy);
        const fs::path bound = dir.path() / "bound.pdf";
        ASSERT_TRUE(trapdMakePages(bound, 1));
        const std::string shown = trapdRunListedFile(bound, copy);
        EXPECT_EQ(shown.find("Error"), std::string::npos) << shown;
        const auto batch = trapdBatch(settings, file, dir.path() / "out");
        ASSERT_EQ(batch.exitCode, 0) << batch.out;
        const fs::path batched = dir.path() / "out" / "in.pdf";
        EXPECT_EQ(fptest::runProgram({"qpdf", "--check", copy.string()}).exitCode, 0);
        const std::string theirs = trapdJson(batched);
        ASSERT_FALSE(theirs.empty());
        const std::string ours = trapdJson(copy);
        EXPECT_TRUE(ours == theirs) << trapdJsonDiff(ours, theirs);
        const int pageCount = std::stoi(settingstest::runPython(
            "import sys, pikepdf\nprint(len(pikepdf.open(sys.argv[1]).pages))\n",
            {file.string()}));
        std::vector<int> every;
        for (int p = 0; p < pageCount; ++p)
            every.push_back(p);
        EXPECT_EQ(trapdTrappedPages(copy), every);
        if (c.bound) {
            // Bound in the host, the record tree read, all pages trapped in place.
            const fs::path inPlace = dir.path() / "bound_run.pdf";
            HostView view(file);
            ToolRunContext run(trapdEnglish());
            TrapdList list;
            run.reportList = &list;
            TrapData model;
            ASSERT_TRUE(model.AttachDocument(&run, view.view()));
            model.annotations = true;
            ASSERT_NE(model.recordTree(), nullptr);
            EXPECT_EQ(model.recordTree()->countRecords(), 3);
            // Records of equal length: the first record is scanned and its pages' inks stand
            // for the same places of the other records (the run reads each page's own inks).
            auto names = [&](int n) {
                std::vector<std::string> out;
                if (const SColTable* t = model.pageInks(n))
                    for (int i = 0; i < t->getCount(); ++i)
                        out.push_back(t->at(i)->getName());
                return out;
            };
            ASSERT_EQ(model.pageInkCount(), pageCount + 1);
            EXPECT_FALSE(names(0).empty());
            for (int p = 2; p < pageCount; ++p)
                EXPECT_EQ(names(p), names(p % 2)) << p;
            const fs::path original = dir.path() / "bound_original.pdf";
            view.saveCopy(original);
            model.SetPageRangeText(("1-" + std::to_string(pageCount)).c_str());
            ASSERT_TRUE(model.Run(nullptr, nullptr, nullptr, FileRange::AllPages)) << list.all();
            view.saveCopy(inPlace);
            EXPECT_EQ(trapdTrappedPages(inPlace), every);
            const std::string here = trapdJson(inPlace);
            EXPECT_TRUE(here == theirs) << trapdJsonDiff(here, theirs);
            // Removing the traps of every record gives the untrapped document back.
            ASSERT_TRUE(model.RemoveTraps(nullptr, FileRange::AllPages)) << list.all();
            model.DetachDocument();
            const fs::path untrapped = dir.path() / "bound_untrapped.pdf";
            view.saveCopy(untrapped);
            // (The colour spaces the traps added stay in the pages' resources, unused.)
            EXPECT_TRUE(trapdTrappedPages(untrapped).empty());
            EXPECT_EQ(trapdPageView(untrapped), trapdPageView(original));
            EXPECT_NE(trapdPageView(inPlace), trapdPageView(original));
        }
        for (const Band& b : c.bands) {
            SCOPED_TRACE(std::string(b.a) + "/" + b.b + " at " + std::to_string(b.y));
            const std::vector<int> before = trapdBothInks(file, b.pages, b.a, b.b, b.y);
            const std::vector<int> after = trapdBothInks(copy, b.pages, b.a, b.b, b.y);
            ASSERT_EQ(before.size(), after.size());
            for (size_t i = 0; i < before.size(); ++i) {
                EXPECT_LE(before[i], 2); // the untrapped file: at most the edge pixels
                // The default trap of 0.25 pt is 2.5 pixels wide.
                EXPECT_GE(after[i] - before[i], 2);
            }
        }
    }
}
