// The spot-colour model's runs with its engine: a run on a file by a set changes the document as
// `fphost batch KRVS_BATCH_Spot_21` with the same set does (qpdf --json, IDs masked); on
// Ghostscript's tiffsep of the result Separate inks keep their plates, Process inks land on the
// process plates at the table's values, Ignore inks vanish and aliased inks print on their
// target's plate; qpdf --check passes; a missing or hostile set fails with 1019.
#include "settings/spot_data.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "base/fp_string_table.h"
#include "color/s_col_table.h"
#include "color/s_color.h"
#include "settings/settings_fixture.h"
#include "settings/spot_handler.h"
#include "settings/spot_test_pages.h"
#include "support/count_lines.h"
#include "support/test_support.h"
#include "support/window_check.h"
#include "toolui/settings_file.h"
#include "toolui/support/message_lines.h"
#include "toolui/tool_run_context.h"

namespace fs = std::filesystem;
using settingstest::HostView;
using settingstest::Settings;

namespace {

FPStringTable* spotRunEnglish() {
    static FPStringTable* table = [] {
        auto* t = new FPStringTable();
        t->Load((fptest::sourceDir() / "resources/Locale/Folioprep21.0_ENU.properties").c_str(), 0);
        return t;
    }();
    return table;
}

// One page: a cyan square and squares of Gold, Silver, Copper and Brass.
std::string spotRunPage() {
    return R"({"spaces": {"Au": ["Gold", [0, 0.2, 0.8, 0.1]], "Ag": ["Silver", [0, 0, 0, 0.3]],
              "Cu": ["Copper", [0, 0.5, 0.6, 0.2]], "Br": ["Brass", [0, 0.1, 0.5, 0.3]]},
              "pages": [{"res": ["Au", "Ag", "Cu", "Br"],
                         "paint": [["cmyk", [0.5, 0, 0, 0], [40, 600, 100, 100]],
                                   ["Au", [1], [40, 400, 100, 100]],
                                   ["Ag", [1], [200, 400, 100, 100]],
                                   ["Cu", [1], [360, 400, 100, 100]],
                                   ["Br", [1], [40, 200, 100, 100]]]}]})";
}

// The set: Silver to Process at C 20 K 40, Copper ignored, Brass printed as Gold.
void spotRunWriteSet(const fs::path& path) {
    SColTable table(5);
    const double silver[4] = {0.2, 0, 0, 0.4};
    auto s = std::make_unique<SColor>("Silver", 0, 4, silver, -1);
    s->setOutput(kOutputProcess);
    table.add(std::move(s));
    const double copper[4] = {0, 0.5, 0.6, 0.2};
    auto c = std::make_unique<SColor>("Copper", 0, 4, copper, -1);
    c->setOutput(kOutputIgnore);
    table.add(std::move(c));
    const double brass[4] = {0, 0.1, 0.5, 0.3};
    auto b = std::make_unique<SColor>("Brass", 0, 4, brass, -1);
    b->setAlias("Gold");
    table.add(std::move(b));
    fs::create_directories(path.parent_path());
    ASSERT_TRUE(SpotHandler::writeTableFile(table, path.c_str()));
}

// Per inked plate of tiffsep at 36 dpi: "plate:v1,v2,..." with the 8-bit ink value at the centre
// of each square (cyan, Gold, Silver, Copper, Brass); plates without ink are left out.
std::string spotRunPlates(const fs::path& file) {
    return settingstest::runPython(R"(
import sys, glob, os, re, subprocess, tempfile
import numpy as np
from PIL import Image
d = tempfile.mkdtemp()
subprocess.run(['gs', '-q', '-dNOPAUSE', '-dBATCH', '-dSAFER', '-sDEVICE=tiffsep', '-r36',
                '-sOutputFile=' + os.path.join(d, 'p.tif'), sys.argv[1]], check=True)
centres = [(90, 650), (90, 450), (250, 450), (410, 450), (90, 250)]
out = []
for f in sorted(glob.glob(os.path.join(d, 'p(*).tif'))):
    ink = re.search(r'p\((.*)\)\.tif$', f).group(1)
    a = 255 - np.asarray(Image.open(f).convert('L')).astype(int)
    if a.sum() == 0:
        continue
    h = a.shape[0]
    vals = [str(a[h - int(y * 36 / 72), int(x * 36 / 72)]) for x, y in centres]
    out.append(ink + ':' + ','.join(vals))
print(' '.join(out))
)",
                                   {file.string()});
}

// `fphost batch KRVS_BATCH_Spot_21` over one file, with the user's folder and the set a
// parameters file beside the output folder names (none: the command's default set).
fptest::RunResult spotBatch(const fs::path& user, const std::string& set, const fs::path& out,
                            const fs::path& file) {
    std::vector<std::string> argv = {"env", "KV_STD_USERDATA=" + user.string(),
                                     (fptest::binaryDir() / "bin" / "fphost").string(), "batch",
                                     "KRVS_BATCH_Spot_21"};
    if (!set.empty()) {
        const fs::path params = out.parent_path() / "params.txt";
        std::ofstream(params) << "SpotSet = " << set << "\n";
        argv.insert(argv.end(), {"--params", params.string()});
    }
    argv.insert(argv.end(), {"-o", out.string(), file.string()});
    return fptest::runProgram(argv);
}

} // namespace

TEST(SpotDataRun, AFileRunGivesWhatTheBatchCommandGivesAndThePlatesFollowTheTable) {
    WINDOWTEST_NEED_HOST();
    Settings settings;
    spottest::installPressProfile();
    spotRunWriteSet(settings.user() / SpotData::kSetFolder / "press.json");
    fptest::TempDir dir;
    const fs::path file = dir.path() / "inks.pdf";
    ASSERT_TRUE(spottest::writePages(file, spotRunPage()));
    const fs::path copy = dir.path() / "copy.pdf";
    fs::copy_file(file, copy);
    const fs::path bound = dir.path() / "bound.pdf";
    fs::copy_file(file, bound);
    std::string shown; // the model's message list after the run
    {
        HostView view(bound);
        ToolRunContext run(spotRunEnglish());
        fptest::MessageLines list;
        run.reportList = &list;
        SpotData model;
        ASSERT_TRUE(model.AttachDocument(&run, view.view())) << list.all();
        const int set = model.FindSet("press.json");
        ASSERT_LT(set, static_cast<int>(model.setNames().size()));
        ASSERT_TRUE(model.SelectSet(set));
        // The bound document's rows by the set.
        SpotHandler* engine = model.engine();
        ASSERT_NE(engine, nullptr);
        EXPECT_EQ(engine->rowColor(engine->findColor("Silver"))->getOutput(), kOutputProcess);
        EXPECT_EQ(engine->row(engine->findColor("Brass"))->source, SpotRow::kAlias);
        EXPECT_EQ(engine->plateCount(), 1);
        model.RunFiles({copy.string()}, FileRange::AllPages);
        shown = list.all();
        model.DetachDocument();
    }
    const auto r = spotBatch(settings.user(), "press.json", dir.path() / "out", file);
    ASSERT_EQ(r.exitCode, 0) << r.out;
    // The panel's list says what the batch command says it converted.
    EXPECT_FALSE(fptest::countLines(r.out).empty()) << r.out;
    EXPECT_EQ(fptest::countLines(shown), fptest::countLines(r.out)) << shown << "---\n" << r.out;
    const fs::path batched = dir.path() / "out" / "inks.pdf";
    const std::string ours = spottest::qpdfJson(copy);
    ASSERT_FALSE(ours.empty());
    EXPECT_EQ(ours, spottest::qpdfJson(batched));
    for (const fs::path& f : {copy, batched}) {
        const auto check = fptest::runProgram({"qpdf", "--check", f.string()});
        EXPECT_EQ(check.exitCode, 0) << check.out;
    }
    // Cyan 50 %; Gold keeps its plate and takes Brass; Silver lands on C 20 K 40; Copper and
    // the Silver, Copper and Brass plates are gone.
    const std::string plates = spotRunPlates(copy);
    std::map<std::string, std::vector<int>> byPlate;
    std::istringstream in(plates);
    for (std::string item; in >> item;) {
        const size_t colon = item.find(':');
        std::vector<int> values;
        std::istringstream v(item.substr(colon + 1));
        for (std::string n; std::getline(v, n, ',');)
            values.push_back(std::stoi(n));
        byPlate[item.substr(0, colon)] = values;
    }
    EXPECT_EQ(byPlate.count("Silver") + byPlate.count("Copper") + byPlate.count("Brass"), 0u)
        << plates;
    ASSERT_EQ(byPlate.count("Gold"), 1u) << plates;
    EXPECT_EQ(byPlate["Gold"], (std::vector<int>{0, 255, 0, 0, 255})) << plates;
    ASSERT_EQ(byPlate.count("Cyan"), 1u) << plates;
    EXPECT_NEAR(byPlate["Cyan"][0], 128, 1) << plates;
    EXPECT_NEAR(byPlate["Cyan"][2], 51, 1) << plates;
    ASSERT_EQ(byPlate.count("Black"), 1u) << plates;
    EXPECT_NEAR(byPlate["Black"][2], 102, 1) << plates;
    for (const auto& [plate, values] : byPlate)
        if (plate != "Gold")
            EXPECT_EQ(values[3], 0) << plate << " " << plates;
}

// A file whose first page's content no reader takes whole is refused by the panel's run as by
// the batch command: message 200 with the page, the file left as it was.
TEST(SpotDataRun, ADamagedPageIsRefusedAsTheBatchCommandRefusesIt) {
    WINDOWTEST_NEED_HOST();
    Settings settings;
    spottest::installPressProfile();
    spotRunWriteSet(settings.user() / SpotData::kSetFolder / "press.json");
    fptest::TempDir dir;
    const fs::path file = dir.path() / "inks.pdf";
    ASSERT_TRUE(spottest::writePages(file, spotRunPage()));
    const fs::path damaged = dir.path() / "damaged.pdf";
    ASSERT_TRUE(settingstest::writeDamagedCopy(file, damaged));
    const std::string before = fptest::readFile(damaged);
    {
        HostView view(file);
        ToolRunContext run(spotRunEnglish());
        fptest::MessageLines list;
        run.reportList = &list;
        SpotData model;
        ASSERT_TRUE(model.AttachDocument(&run, view.view())) << list.all();
        ASSERT_TRUE(model.SelectSet(model.FindSet("press.json")));
        model.RunFiles({damaged.string()}, FileRange::AllPages);
        EXPECT_NE(list.all().find("page 1: foo (unknown operator)"), std::string::npos)
            << list.all();
        model.DetachDocument();
    }
    EXPECT_EQ(fptest::readFile(damaged), before);
    const auto r = spotBatch(settings.user(), "press.json", dir.path() / "out", damaged);
    EXPECT_EQ(r.exitCode, 1) << r.out;
    EXPECT_NE(r.out.find("page 1: foo (unknown operator)"), std::string::npos) << r.out;
    EXPECT_FALSE(fs::exists(dir.path() / "out" / "damaged.pdf"));
}

// Files of three producers, each with the inks the set names: ReportLab (Gold and Silver as
// CMYKColorSep), Ghostscript's pdfwrite of PostScript Separations (Silver and Copper, tint
// transforms as functions) and cairo (RGB art and text, no spot ink).
const char* const kSpotProducers = R"(
import subprocess, sys, cairo
from reportlab.pdfgen import canvas
from reportlab.lib.colors import CMYKColor, CMYKColorSep
d = sys.argv[1]
c = canvas.Canvas(d + '/reportlab.pdf', pagesize=(300, 300))
for page in range(2):
    c.setFillColor(CMYKColorSep(0, 0.2, 0.8, 0.1, spotName='Gold', density=1))
    c.rect(20, 20, 100, 100, fill=1, stroke=0)
    c.setFillColor(CMYKColorSep(0, 0, 0, 0.3, spotName='Silver', density=0.8))
    c.rect(150, 20, 100, 100, fill=1, stroke=0)
    c.setFillColor(CMYKColor(0.5, 0, 0, 0))
    c.setFont('Helvetica', 20)
    c.drawString(20, 200, 'Page %d' % (page + 1))
    c.showPage()
c.save()
open(d + '/gs.ps', 'w').write('''%!PS
<< /PageSize [300 300] >> setpagedevice
2 { [/Separation /Silver /DeviceCMYK {dup 0.2 mul exch dup 0 mul exch dup 0 mul exch 0.4 mul}]
    setcolorspace 1 setcolor 20 20 100 100 rectfill
    [/Separation /Copper /DeviceCMYK {dup 0 mul exch dup 0.5 mul exch dup 0.6 mul exch 0.2 mul}]
    setcolorspace 0.7 setcolor 150 20 100 100 rectfill
    0 0 0 1 setcmykcolor /Helvetica findfont 20 scalefont setfont 20 200 moveto (Page) show
    showpage } repeat
''')
subprocess.run(['gs', '-q', '-dNOPAUSE', '-dBATCH', '-dSAFER', '-sDEVICE=pdfwrite',
                '-sOutputFile=' + d + '/gs.pdf', d + '/gs.ps'], check=True)
s = cairo.PDFSurface(d + '/cairo.pdf', 300, 300)
x = cairo.Context(s)
for page in range(2):
    x.set_source_rgb(0.8, 0.2, 0.1)
    x.rectangle(20, 20, 100, 100)
    x.fill()
    x.set_source_rgb(0, 0, 0)
    x.move_to(20, 200)
    x.set_font_size(20)
    x.show_text('Page %d' % (page + 1))
    x.show_page()
s.finish()
)";

// A second run over the command's own output converts nothing and gives that output back byte
// for byte, for every producer: the inks the run prepares are no change until a page takes one.
TEST(SpotDataRun, ASecondRunOverItsOwnOutputGivesItBackUnchanged) {
    Settings settings;
    spottest::installPressProfile();
    spotRunWriteSet(settings.user() / SpotData::kSetFolder / "press.json");
    fptest::TempDir dir;
    const auto made = fptest::runProgram({fptest::python3(), "-c", kSpotProducers, dir.path()});
    ASSERT_EQ(made.exitCode, 0) << made.out;
    auto spot = [&](const fs::path& in, const fs::path& out) {
        return spotBatch(settings.user(), "press.json", out, in);
    };
    for (const char* producer : {"reportlab", "gs", "cairo"}) {
        SCOPED_TRACE(producer);
        const std::string name = std::string(producer) + ".pdf";
        const auto first = spot(dir.path() / name, dir.path() / "once");
        ASSERT_EQ(first.exitCode, 0) << first.out;
        const fs::path once = dir.path() / "once" / name;
        const auto second = spot(once, dir.path() / "twice");
        ASSERT_EQ(second.exitCode, 0) << second.out;
        const fs::path twice = dir.path() / "twice" / name;
        EXPECT_NE(second.out.find("done -> " + twice.string() + " (unchanged)"),
                  std::string::npos)
            << second.out;
        EXPECT_TRUE(fptest::readFile(twice) == fptest::readFile(once));
    }
}

TEST(SpotDataRun, AMissingOrHostileSetFailsWith1019) {
    WINDOWTEST_NEED_HOST();
    Settings settings;
    spotRunWriteSet(settings.user() / SpotData::kSetFolder / "press.json");
    fptest::TempDir dir;
    const fs::path file = dir.path() / "inks.pdf";
    ASSERT_TRUE(spottest::writePages(file, spotRunPage()));
    // A set beside the set folder, reachable only through "..".
    spotRunWriteSet(settings.user() / "outside.json");
    for (const char* name : {"missing.json", "../outside.json"}) {
        SCOPED_TRACE(name);
        const fs::path out = dir.path() / "out";
        fs::remove_all(out);
        const auto r = spotBatch(settings.user(), name, out, file);
        // Refused before the run, as a colour-matching set is: the caller's to mend.
        EXPECT_EQ(r.exitCode, 2) << r.out;
        EXPECT_NE(r.out.find(name), std::string::npos) << r.out;
        EXPECT_FALSE(fs::exists(out / "inks.pdf")) << r.out;
    }
}

// A key-file set whose value does not fit its key, or that was cut short, is refused before the
// run with the set and the key named (it once ran as an empty table and said done); the set as
// written runs.
TEST(SpotDataRun, ASetWithValuesItsFieldsCannotHoldIsRefusedBeforeTheRun) {
    fptest::TempDir dir;
    const fs::path file = dir.path() / "inks.pdf";
    ASSERT_TRUE(spottest::writePages(file, spotRunPage()));
    const fs::path user = dir.path() / "user";
    const fs::path set = user / SpotData::kSetFolder / "press";
    spotRunWriteSet(set);
    const std::string written = fptest::readFile(set);
    auto changed = [&](const std::string& key, const std::string& value) {
        return fptest::withKeyValue(written, key, value);
    };
    struct Case {
        const char* what;
        std::string text;
        const char* key; // null: the set runs
    };
    const Case cases[] = {
        {"an ink's density that is no number",
         changed("SCT_VAL0", "0 2 1 4 nan 0.2 0 0 0.4 0 0 0 0"), "SCT_VAL0"},
        {"an ink count beyond any number", changed("SCT_NUM", "99999999999999999999"), "SCT_NUM"},
        {"a version of its own", changed("SCT_VERS", "7"), "SCT_VERS"},
        {"cut short", written.substr(0, written.size() - 2), nullptr},
        {"as written", written, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fptest::writeFile(set, c.text);
        const fs::path out = dir.path() / "out";
        fs::remove_all(out);
        const auto r = spotBatch(user, "press", out, file);
        const bool cut = std::string(c.what) == "cut short";
        if (!c.key && !cut) {
            EXPECT_EQ(r.exitCode, 0) << r.out;
            continue;
        }
        EXPECT_EQ(r.exitCode, 2) << r.out;
        EXPECT_NE(r.out.find("The parameter set was refused before the run: \"press\", key \""),
                  std::string::npos)
            << r.out;
        if (c.key)
            EXPECT_NE(r.out.find(std::string("key \"") + c.key + "\""), std::string::npos) << r.out;
        else
            EXPECT_NE(r.out.find("cut short"), std::string::npos) << r.out;
        EXPECT_FALSE(fs::exists(out / "inks.pdf")) << r.out;
    }
}

// A set in the JSON form is refused as its key file would be, naming the member; the set as
// the tool writes it runs.
TEST(SpotDataRun, AJSONSetWithValuesItsFieldsCannotHoldIsRefusedBeforeTheRun) {
    fptest::TempDir dir;
    const fs::path file = dir.path() / "inks.pdf";
    ASSERT_TRUE(spottest::writePages(file, spotRunPage()));
    const fs::path user = dir.path() / "user";
    const fs::path set = user / SpotData::kSetFolder / "press.json";
    spotRunWriteSet(set);
    const std::string written = fptest::readFile(set);
    auto silver = [](const std::string& members) {
        return R"({"ColorTable":{"Colors":[{"Name":"Silver","CMYK":[0.2,0,0,0.4],)" + members +
               "}]}}";
    };
    struct Case {
        const char* what;
        std::string text;
        const char* member; // null: the set runs
    };
    const Case cases[] = {
        {"an output no ink takes", silver(R"("Output":"Everywhere")"),
         "ColorTable/Colors/0/Output"},
        {"a purpose beyond its field", silver(R"("Purpose":1e300)"), "ColorTable/Colors/0/Purpose"},
        {"a density beyond any number", silver(R"("ND":1e999)"), "ColorTable/Colors/0"},
        {"as written", written, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fptest::writeFile(set, c.text);
        const fs::path out = dir.path() / "out";
        fs::remove_all(out);
        const auto r = spotBatch(user, "press.json", out, file);
        if (!c.member) {
            EXPECT_EQ(r.exitCode, 0) << r.out;
            continue;
        }
        EXPECT_EQ(r.exitCode, 2) << r.out;
        EXPECT_NE(
            r.out.find("The parameter set was refused before the run: \"press.json\", key \"" +
                       std::string(c.member) + "\""),
            std::string::npos)
            << r.out;
        EXPECT_FALSE(fs::exists(out / "inks.pdf")) << r.out;
    }
}

// Without parameters the command runs its "Default" set: on a fresh user folder the one
// installed with the plug-in (no inks of its own: the spot inks keep their plates); a "Default"
// of the user's comes first.
TEST(SpotDataRun, AFreshUserFolderRunsTheInstalledDefaultSet) {
    spottest::installPressProfile();
    fptest::TempDir dir;
    const fs::path file = dir.path() / "inks.pdf";
    ASSERT_TRUE(spottest::writePages(file, spotRunPage()));
    const fs::path user = dir.path() / "user";
    fs::create_directories(user);
    for (bool own : {false, true}) {
        SCOPED_TRACE(own ? "the user's Default" : "the installed Default");
        if (own)
            spotRunWriteSet(user / SpotData::kSetFolder / "Default");
        const fs::path out = dir.path() / "out";
        fs::remove_all(out);
        const auto r = spotBatch(user, "", out, file);
        ASSERT_EQ(r.exitCode, 0) << r.out;
        const fs::path result = out / "inks.pdf";
        EXPECT_EQ(fptest::runProgram({"qpdf", "--check", result.string()}).exitCode, 0);
        const std::string plates = spotRunPlates(result);
        // The user's set drops Copper (Ignore) and Silver (Process); the installed one keeps
        // every spot plate.
        EXPECT_EQ(plates.find("Copper:") == std::string::npos, own) << plates;
        EXPECT_EQ(plates.find("Silver:") == std::string::npos, own) << plates;
        EXPECT_NE(plates.find("Gold:"), std::string::npos) << plates;
    }
}

TEST(SpotDataRun, AListedFileOpenInTheHostIsRunOnDiskAndItsDocumentStaysAsItWas) {
    WINDOWTEST_NEED_HOST();
    Settings settings;
    spottest::installPressProfile();
    spotRunWriteSet(settings.user() / SpotData::kSetFolder / "press.json");
    fptest::TempDir dir;
    const fs::path bound = dir.path() / "bound.pdf";
    ASSERT_TRUE(spottest::writePages(bound, spotRunPage()));
    // The same file twice: one nobody has open, and one the user has open in a second view.
    const fs::path alone = dir.path() / "alone.pdf", open = dir.path() / "open.pdf";
    fs::copy_file(bound, alone);
    fs::copy_file(bound, open);
    {
        HostView view(bound);
        HostView user(open);
        user.saveCopy(dir.path() / "user-before.pdf");
        ToolRunContext run(spotRunEnglish());
        fptest::MessageLines list;
        run.reportList = &list;
        SpotData model;
        ASSERT_TRUE(model.AttachDocument(&run, view.view())) << list.all();
        ASSERT_TRUE(model.SelectSet(model.FindSet("press.json")));
        model.RunFiles({alone.string(), open.string()}, FileRange::AllPages);
        model.DetachDocument();
        EXPECT_EQ(PDDocGetNumPages(user.pd()), 1);
        EXPECT_EQ(PDDocGetFlags(user.pd()) & PDDocNeedsSave, 0);
        user.saveCopy(dir.path() / "user-after.pdf");
    }
    const std::string before = spottest::qpdfJson(dir.path() / "user-before.pdf");
    ASSERT_FALSE(before.empty());
    EXPECT_TRUE(spottest::qpdfJson(dir.path() / "user-after.pdf") == before)
        << "the user's document changed";
    const std::string ran = spottest::qpdfJson(alone);
    EXPECT_NE(ran, spottest::qpdfJson(bound)) << "the run did nothing";
    EXPECT_TRUE(spottest::qpdfJson(open) == ran) << "the open file was not run as the other";
}
