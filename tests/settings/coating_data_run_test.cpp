// The coating model with its engine in the in-process host: a run over a file changes it as
// `fphost batch KRVS_BATCH_Varnish_21` with the same values does (qpdf --json, IDs masked); runs
// and page-view edits on the bound page are undone and redone to the page's content streams and
// labels as they were (pikepdf) and to the same plates (tiffsep); the forms a click, a rectangle
// and a drawn rectangle make and those a removal takes away, read from the coating plate of
// Ghostscript's tiffsep.
#include "settings/coating_data.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "base/config_file.h"
#include "base/fp_string_table.h"
#include "coating/varnish_handler.h"
#include "color/s_col_table.h"
#include "color/s_color.h"
#include "settings/settings_fixture.h"
#include "support/count_lines.h"
#include "support/test_support.h"
#include "support/window_check.h"
#include "toolui/support/message_lines.h"
#include "toolui/tool_run_context.h"
#include "views/gtk/page_view.h"

namespace fs = std::filesystem;
using settingstest::HostView;
using settingstest::Settings;

namespace {

FPStringTable* coatRunEnglish() {
    static FPStringTable* table = [] {
        auto* t = new FPStringTable();
        t->Load((fptest::sourceDir() / "resources/Locale/Folioprep21.0_ENU.properties").c_str(), 0);
        return t;
    }();
    return table;
}

std::string coatRunScript(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {
        fptest::python3(), (fptest::sourceDir() / "tests/coating/coating_pages.py").string()};
    argv.insert(argv.end(), args.begin(), args.end());
    const auto r = fptest::runProgram(argv);
    EXPECT_EQ(r.exitCode, 0) << r.out;
    return r.out;
}

void coatRunInkTable(const fs::path& user) {
    fs::create_directories(user / "ColorTables");
    SColTable table(4);
    const double cmyk[4] = {0.1, 0, 0.5, 0};
    table.add(std::make_unique<SColor>("Varnish", kColorTransparent, 4, cmyk, -1));
    ConfigFile file;
    table.writeConfig(file);
    file.SetLong("InkTypeSet", 1);
    ASSERT_EQ(file.Write((user / "ColorTables" / CoatingData::kInkFile).c_str()), ConfigFile::kOk);
}

// qpdf's JSON after QDF renumbering, the /ID and dates masked.
std::string coatRunJson(const fs::path& file) {
    fptest::TempDir dir;
    const fs::path qdf = dir.path() / "q.pdf";
    const auto made = fptest::runProgram(
        {"qpdf", "--qdf", "--object-streams=disable", "--static-id", file.string(), qdf.string()});
    EXPECT_TRUE(made.exitCode == 0 || made.exitCode == 3) << made.out;
    return settingstest::runPython(R"(
import sys, json, re, subprocess
out = subprocess.run(['qpdf', '--json', '--json-key=qpdf', '--json-stream-data=inline',
                      sys.argv[1]], capture_output=True, text=True).stdout
text = json.dumps(json.loads(out)['qpdf'][1], sort_keys=True)
text = re.sub(r'D:\d{14}[^"]*', 'D:date', text)
print(re.sub(r'"/ID": \[[^\]]*\]', '"/ID": []', text))
)",
                                   {qdf.string()});
}

// qpdf's JSON of page 1's Contents: each stream's dictionary and data, in order (the object
// numbers left out, since each save may number them anew).
std::string coatRunContentsJson(const fs::path& file) {
    return settingstest::runPython(R"(
import sys, json, subprocess
out = json.loads(subprocess.run(['qpdf', '--json', '--json-stream-data=inline', sys.argv[1]],
                                capture_output=True, text=True, check=True).stdout)
objects = out['qpdf'][1]
contents = out['pages'][0]['contents']
streams = [objects['obj:' + ref]['stream'] for ref in contents]
print(json.dumps([[s['dict'], s.get('data')] for s in streams], sort_keys=True))
)",
                                   {file.string()});
}

// The coating plate's inked pixels of page 1 at 300 dpi (0 without one).
long coatRunPlate(const fs::path& pdf, const fs::path& dir) {
    std::istringstream in(coatRunScript({"plates", pdf.string(), dir.string(), "300"}));
    std::string page, ink, digest;
    long n = 0;
    while (in >> page >> ink >> n >> digest)
        if (page == "1" && ink == "Varnish")
            return n;
    return 0;
}

void coatRunSettings(CoatingData& model) {
    model.SetCoatingInk("Varnish");
    model.fullPage = false;
    model.graphic = true;
    model.text = true;
    model.spreadType = 2;
    model.spread = 2;
    model.pageBox = 3;
}

// The panel's model attached to a page view of a file, its messages in a list.
struct CoatPanel {
    explicit CoatPanel(const fs::path& file) : view(file), run(coatRunEnglish()) {
        run.reportList = &list;
    }
    bool attach() { return model.AttachDocument(&run, view.view()); }
    HostView view;
    ToolRunContext run;
    fptest::MessageLines list;
    CoatingData model;
};

} // namespace

TEST(CoatingDataRun, AFileRunGivesWhatTheBatchCommandGives) {
    WINDOWTEST_NEED_HOST();
    Settings settings;
    coatRunInkTable(settings.user());
    fptest::TempDir dir;
    coatRunScript({"make", dir.path().string()});
    const fs::path file = dir / "five.pdf";
    const fs::path copy = dir / "copy.pdf";
    fs::copy_file(file, copy);
    const fs::path bound = dir / "shapes.pdf";
    int32_t made = 0;
    std::string shown; // the panel's message list after the run
    {
        CoatPanel panel(bound);
        ASSERT_TRUE(panel.attach()) << panel.list.all();
        fptest::MessageLines& list = panel.list;
        CoatingData& model = panel.model;
        coatRunSettings(model);
        made = model.CreateFormsInFiles({copy.string()}, FileRange::AllPages);
        EXPECT_NE(list.all().find("IDS_VarnObjCreatedN"), std::string::npos) << list.all();
        shown = list.all();
        model.DetachDocument();
    }
    EXPECT_GE(made, 25);
    const fs::path params = dir / "params.txt";
    std::ofstream(params) << "VarnishCName = Varnish\nVarnishFPage = 0\nVarnishLFlags = 7\n"
                             "VarnishSpread = 2000\nVarnishCBox = TrimBox\nVarnishColMin = 0\n"
                             "VarnishColMax = 9990\n";
    const auto r = fptest::runProgram({"env", "KV_STD_USERDATA=" + settings.user().string(),
                                       (fptest::binaryDir() / "bin" / "fphost").string(), "batch",
                                       "KRVS_BATCH_Varnish_21", "--params", params.string(), "-o",
                                       (dir / "out").string(), file.string()});
    ASSERT_EQ(r.exitCode, 0) << r.out;
    EXPECT_NE(r.out.find("Varnish objects: " + std::to_string(made)), std::string::npos) << r.out;
    // The panel says the count the batch command says, in its own words ("25 coating forms
    // created" where the batch command says "Varnish objects: 25"), and no other count.
    EXPECT_EQ(fptest::countLines(r.out),
              std::vector<std::string>{"Varnish objects: " + std::to_string(made)})
        << r.out;
    EXPECT_NE(shown.find("IDS_VarnObjCreatedN " + std::to_string(made) + "\n"), std::string::npos)
        << shown;
    EXPECT_TRUE(fptest::countLines(shown).empty()) << shown;
    const fs::path batched = dir / "out" / "five.pdf";
    const std::string ours = coatRunJson(copy);
    ASSERT_FALSE(ours.empty());
    EXPECT_EQ(ours, coatRunJson(batched));
    for (const fs::path& f : {copy, batched}) {
        const auto check = fptest::runProgram({"qpdf", "--check", f.string()});
        EXPECT_EQ(check.exitCode, 0) << check.out;
    }
}

// A file whose first page's content no reader takes whole is refused by the panel's run as by
// the batch command: message 200 with the page, the file left as it was, nothing coated. The
// whole-page form, which reads nothing of the page, is refused too.
TEST(CoatingDataRun, ADamagedPageIsRefusedAsTheBatchCommandRefusesIt) {
    WINDOWTEST_NEED_HOST();
    Settings settings;
    coatRunInkTable(settings.user());
    fptest::TempDir dir;
    coatRunScript({"make", dir.path().string()});
    const fs::path damaged = dir / "damaged.pdf";
    ASSERT_TRUE(settingstest::writeDamagedCopy(dir / "five.pdf", damaged));
    const std::string before = fptest::readFile(damaged);
    for (bool fullPage : {false, true}) {
        SCOPED_TRACE(fullPage ? "whole page" : "objects");
        CoatPanel panel(dir / "shapes.pdf");
        ASSERT_TRUE(panel.attach()) << panel.list.all();
        fptest::MessageLines& list = panel.list;
        CoatingData& model = panel.model;
        coatRunSettings(model);
        model.fullPage = fullPage;
        EXPECT_EQ(model.CreateFormsInFiles({damaged.string()}, FileRange::AllPages), 0);
        EXPECT_NE(list.all().find("page 1: foo (unknown operator)"), std::string::npos)
            << list.all();
        model.DetachDocument();
        EXPECT_EQ(fptest::readFile(damaged), before);
    }
    fptest::writeFile(dir / "p.txt", "VarnishCName = Varnish\n");
    const auto r = fptest::runProgram(
        {"env", "KV_STD_USERDATA=" + settings.user().string(),
         (fptest::binaryDir() / "bin" / "fphost").string(), "batch", "KRVS_BATCH_Varnish_21",
         "--params", (dir / "p.txt").string(), "-o", (dir / "out").string(), damaged.string()});
    EXPECT_EQ(r.exitCode, 1) << r.out;
    EXPECT_NE(r.out.find("page 1: foo (unknown operator)"), std::string::npos) << r.out;
    EXPECT_FALSE(fs::exists(dir / "out" / "damaged.pdf"));
}

TEST(CoatingDataRun, BoundPageEditsUndoAndRedoToTheContentsTheyHad) {
    WINDOWTEST_NEED_HOST();
    Settings settings;
    coatRunInkTable(settings.user());
    fptest::TempDir dir;
    coatRunScript({"make", dir.path().string()});
    CoatPanel panel(dir / "shapes.pdf");
    ASSERT_TRUE(panel.attach()) << panel.list.all();
    HostView& view = panel.view;
    fptest::MessageLines& list = panel.list;
    CoatingData& model = panel.model;
    coatRunSettings(model);
    ASSERT_TRUE(model.SetPageRangeMode(0) || model.pageRange().mode() == 0);
    // What a state shows: the page's streams with their labels (the history keeps the page's
    // Contents, so resources and the page record may hold more after an undo) and its plates.
    auto shown = [&](const fs::path& f) {
        const std::string s = coatRunScript({"structure", f.string()});
        const size_t from = s.find("\"contents\"");
        return s.substr(from, s.find("\"spaces\"") - from) + " plate " +
               std::to_string(coatRunPlate(f, dir.path()));
    };
    std::vector<std::string> states;
    auto snapshot = [&](const char* name) {
        const fs::path f = dir / name;
        view.saveCopy(f);
        states.push_back(shown(f));
        return f;
    };
    snapshot("s0.pdf");
    // A run on the current page, then page-view edits by device points of page points.
    EXPECT_GT(model.CreateForms(nullptr, nullptr, nullptr, FileRange::AllPages), 0) << list.all();
    const fs::path afterRun = snapshot("s1.pdf");
    auto device = [&](double x, double y, int& dx, int& dy) {
        const double p[2] = {x, y};
        model.PageToDevice(p, dx, dy);
    };
    int ax, ay, bx, by;
    device(20, 280, ax, ay);
    device(60, 260, bx, by);
    EXPECT_TRUE(model.CreateRectangle(ax, ay, bx, by)) << list.all();
    snapshot("s2.pdf");
    device(200, 200, ax, ay);
    EXPECT_EQ(model.RemoveAtPoint(ax, ay), 1) << list.all();
    const fs::path afterRemove = snapshot("s3.pdf");
    device(5, 5, ax, ay);
    EXPECT_EQ(model.RemoveAtPoint(ax, ay), 0);
    EXPECT_EQ(shown(afterRemove), states.back());

    // Undo to the start, then redo to the end, each state as it was.
    for (int i = int(states.size()) - 2; i >= 0; --i) {
        ASSERT_TRUE(model.CanUndo()) << i;
        ASSERT_TRUE(model.Undo()) << i;
        const fs::path f = dir / ("u" + std::to_string(i) + ".pdf");
        view.saveCopy(f);
        EXPECT_EQ(shown(f), states[size_t(i)]) << "undo to " << i;
    }
    EXPECT_FALSE(model.CanUndo());
    for (size_t i = 1; i < states.size(); ++i) {
        ASSERT_TRUE(model.Redo()) << i;
        const fs::path f = dir / ("r" + std::to_string(i) + ".pdf");
        view.saveCopy(f);
        EXPECT_EQ(shown(f), states[i]) << "redo to " << i;
    }
    // The plates: the run's forms less the disc, plus the drawn rectangle.
    EXPECT_GT(coatRunPlate(afterRemove, dir.path()), 0);
    EXPECT_LT(coatRunPlate(afterRemove, dir.path()),
              coatRunPlate(afterRun, dir.path()) + long(40 * 20 * std::pow(300 / 72.0, 2)));
    model.DetachDocument();
}

// Eleven drawn rectangles: undo goes back ten of them, each step to the page's Contents as qpdf
// --json read them then, and no further; redo comes forward the same ten.
// The count of a run names its forms in the word of its number: "0 coating forms removed", as
// any count but one.
TEST(CoatingDataRun, CountsOfFormsAgreeWithTheirNoun) {
    WINDOWTEST_NEED_HOST();
    Settings settings;
    coatRunInkTable(settings.user());
    fptest::TempDir dir;
    coatRunScript({"make", dir.path().string()});
    CoatPanel panel(dir / "shapes.pdf");
    ASSERT_TRUE(panel.attach()) << panel.list.all();
    fptest::MessageLines& list = panel.list;
    CoatingData& model = panel.model;
    coatRunSettings(model);
    const int32_t made = model.CreateForms(nullptr, nullptr, nullptr, FileRange::AllPages);
    ASSERT_GT(made, 1) << list.all();
    EXPECT_NE(list.all().find("IDS_VarnObjCreatedN " + std::to_string(made)), std::string::npos)
        << list.all();
    const int32_t removed = model.RemoveForms(nullptr, nullptr, nullptr, FileRange::AllPages);
    ASSERT_GT(removed, 0) << list.all();
    EXPECT_EQ(
        list.countWith(std::string(removed == 1 ? "IDS_VarnObjRemoved " : "IDS_VarnObjRemovedN ") +
                       std::to_string(removed)),
        1)
        << list.all();
    EXPECT_EQ(model.RemoveForms(nullptr, nullptr, nullptr, FileRange::AllPages), 0);
    EXPECT_NE(list.all().find("IDS_VarnObjRemovedN 0"), std::string::npos) << list.all();
    EXPECT_EQ(list.all().find("IDS_VarnObjRemoved 0"), std::string::npos) << list.all();
    struct Case {
        CoatingData::FormsCount what;
        int32_t count;
        const char* shown;
    };
    const Case cases[] = {
        {CoatingData::FormsCount::Created, 0, "IDS_VarnObjCreatedN 0"},
        {CoatingData::FormsCount::Created, 1, "IDS_VarnObjCreated 1"},
        {CoatingData::FormsCount::Removed, 1, "IDS_VarnObjRemoved 1"},
        {CoatingData::FormsCount::Removed, 2, "IDS_VarnObjRemovedN 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        list.Clear();
        model.ShowFormCount(c.what, c.count);
        EXPECT_EQ(list.countWith(c.shown), 1) << list.all();
    }
    model.DetachDocument();
}

TEST(CoatingDataRun, UndoAndRedoReachTenStepsBack) {
    WINDOWTEST_NEED_HOST();
    Settings settings;
    coatRunInkTable(settings.user());
    fptest::TempDir dir;
    coatRunScript({"make", dir.path().string()});
    CoatPanel panel(dir / "shapes.pdf");
    ASSERT_TRUE(panel.attach()) << panel.list.all();
    HostView& view = panel.view;
    fptest::MessageLines& list = panel.list;
    CoatingData& model = panel.model;
    coatRunSettings(model);
    std::vector<std::string> states;
    auto state = [&](const std::string& name) {
        const fs::path f = dir / (name + ".pdf");
        view.saveCopy(f);
        return coatRunContentsJson(f);
    };
    states.push_back(state("s0"));
    for (int i = 0; i < 11; ++i) {
        int ax, ay, bx, by;
        const double a[2] = {10.0 + 25 * i, 290}, b[2] = {30.0 + 25 * i, 270};
        model.PageToDevice(a, ax, ay);
        model.PageToDevice(b, bx, by);
        ASSERT_TRUE(model.CreateRectangle(ax, ay, bx, by)) << i << " " << list.all();
        states.push_back(state("s" + std::to_string(i + 1)));
        ASSERT_NE(states.back(), states[states.size() - 2]) << i;
    }
    for (int i = 10; i >= 1; --i) {
        ASSERT_TRUE(model.Undo()) << i;
        EXPECT_EQ(state("u" + std::to_string(i)), states[size_t(i)]) << "undo to " << i;
    }
    EXPECT_FALSE(model.CanUndo());
    EXPECT_FALSE(model.Undo());
    for (int i = 2; i <= 11; ++i) {
        ASSERT_TRUE(model.Redo()) << i;
        EXPECT_EQ(state("r" + std::to_string(i)), states[size_t(i)]) << "redo to " << i;
    }
    EXPECT_FALSE(model.CanRedo());
    model.DetachDocument();
}

TEST(CoatingDataRun, ClicksAndDragsCoatWhatTheyHit) {
    WINDOWTEST_NEED_HOST();
    Settings settings;
    coatRunInkTable(settings.user());
    fptest::TempDir dir;
    coatRunScript({"make", dir.path().string()});
    CoatPanel panel(dir / "shapes.pdf");
    ASSERT_TRUE(panel.attach()) << panel.list.all();
    HostView& view = panel.view;
    fptest::MessageLines& list = panel.list;
    CoatingData& model = panel.model;
    model.SetCoatingInk("Varnish");
    auto device = [&](double x, double y, int& dx, int& dy) {
        const double p[2] = {x, y};
        model.PageToDevice(p, dx, dy);
    };
    int ax, ay, bx, by;
    device(200, 200, ax, ay);
    EXPECT_EQ(model.CreateAtPoint(ax, ay, CoatingData::Tints::Amount), 1) << list.all();
    EXPECT_TRUE(model.HoverAt(ax, ay));
    device(5, 5, bx, by);
    EXPECT_EQ(model.CreateAtPoint(bx, by, CoatingData::Tints::Amount), 0);
    EXPECT_FALSE(model.HoverAt(bx, by));
    // The Gold rectangle inside a drag.
    device(170, 110, ax, ay);
    device(270, 30, bx, by);
    EXPECT_EQ(model.CreateInRect(ax, ay, bx, by, CoatingData::Tints::Amount), 1) << list.all();
    const fs::path coated = dir / "coated.pdf";
    view.saveCopy(coated);
    const double px = std::pow(300 / 72.0, 2);
    const double expected = (M_PI * 40 * 40 + 80 * 60) * px;
    EXPECT_NEAR(coatRunPlate(coated, dir.path()), expected, expected * 0.01);
    // A separation click takes the tints over from a spot ink: -1 for Gold, not for CMYK.
    model.SetSeparationName("Gold");
    device(220, 70, ax, ay);
    EXPECT_EQ(model.CreateAtPoint(ax, ay, CoatingData::Tints::FromSeparation), 1) << list.all();
    // Removing in a rectangle around everything leaves no coating plate.
    device(0, 300, ax, ay);
    device(300, 0, bx, by);
    EXPECT_GE(model.RemoveInRect(ax, ay, bx, by), 2);
    const fs::path cleared = dir / "cleared.pdf";
    view.saveCopy(cleared);
    EXPECT_EQ(coatRunPlate(cleared, dir.path()), 0);
    model.DetachDocument();
}

namespace {

// The page view's own drawn image, written to window_images/<name>.png; the file's path.
std::string coatRunViewImage(AVDoc doc, const std::string& name) {
    const std::string png = fptest::windowImageFile(name);
    AVPageView pv = AVDocGetPageView(doc);
    AVPageViewDrawNow(pv);
    EXPECT_EQ(cairo_surface_write_to_png(fphost::PageView::from(pv).shownImage(), png.c_str()),
              CAIRO_STATUS_SUCCESS);
    return png;
}

// Whether two images hold the same pixels (numpy), else how many differ.
std::string coatRunSamePixels(const std::string& a, const std::string& b) {
    return fptest::runProgram(
               {fptest::python3(), "-c",
                "import sys, numpy\n"
                "from PIL import Image\n"
                "a, b = (numpy.asarray(Image.open(p).convert('RGB'), dtype=numpy.int16)"
                " for p in sys.argv[1:3])\n"
                "print('same' if a.shape == b.shape and not (a != b).any() else"
                " 'differ %s %s %d' % (a.shape, b.shape,"
                " (abs(a - b).max(axis=2) > 0).sum() if a.shape == b.shape else -1))\n",
                a, b})
        .out;
}

} // namespace

// A window run that coats or removes nothing leaves the bound document as it read it: not marked
// as needing a save, and a copy saved after it (keeping the document's numbers, so that what the
// run made and dropped stays in it) holds the objects a copy saved before it holds (qpdf --json
// through tests/support/same_objects.py) and nothing the trailer does not reach
// (unreached_objects.py). Forms of a separation the page lacks, of object kinds it has none of,
// box forms of that separation, a removal where no coating is, and the page view's clicks and
// drags that meet no object or no coating. The page view, told to draw the page put back, draws
// what it drew before the run (its own drawn image, numpy, pixel for pixel).
TEST(CoatingDataRun, ARunThatCoatsNothingLeavesTheDocumentAsItRead) {
    WINDOWTEST_NEED_HOST();
    Settings settings;
    coatRunInkTable(settings.user());
    fptest::TempDir dir;
    coatRunScript({"make", dir.path().string()});
    struct Case {
        const char* name;
        std::function<void(CoatingData&)> set;
        std::function<int32_t(CoatingData&)> run;
    };
    auto device = [](CoatingData& m, double x, double y) {
        const double p[2] = {x, y};
        int dx = 0, dy = 0;
        m.PageToDevice(p, dx, dy);
        return std::make_pair(dx, dy);
    };
    auto create = [](CoatingData& m) {
        return m.CreateForms(nullptr, nullptr, nullptr, FileRange::AllPages);
    };
    const Case cases[] = {
        {"forms of a separation the page lacks",
         [](CoatingData& m) { m.SetSeparationName("Orange"); }, create},
        {"forms of images on a page without",
         [](CoatingData& m) {
             m.text = m.graphic = false;
             m.image = m.bitmap = true;
         },
         create},
        {"box forms of a separation the page lacks",
         [](CoatingData& m) { m.SetSeparationName("Orange"); },
         [](CoatingData& m) { return m.CreateBoxForms(false); }},
        {"a removal where no coating is", [](CoatingData&) {},
         [](CoatingData& m) {
             return m.RemoveForms(nullptr, nullptr, nullptr, FileRange::AllPages);
         }},
        // The page view's edits where the page is blank (the corner outside the TrimBox).
        {"a click on nothing", [](CoatingData&) {},
         [&](CoatingData& m) {
             const auto [x, y] = device(m, 5, 5);
             return m.CreateAtPoint(x, y, CoatingData::Tints::Amount);
         }},
        {"a drag over nothing", [](CoatingData&) {},
         [&](CoatingData& m) {
             const auto [ax, ay] = device(m, 1, 9);
             const auto [bx, by] = device(m, 9, 1);
             return m.CreateInRect(ax, ay, bx, by, CoatingData::Tints::Amount);
         }},
        {"a removal click on nothing", [](CoatingData&) {},
         [&](CoatingData& m) {
             const auto [x, y] = device(m, 200, 200);
             return m.RemoveAtPoint(x, y);
         }},
        {"a removal drag over nothing", [](CoatingData&) {},
         [&](CoatingData& m) {
             const auto [ax, ay] = device(m, 0, 300);
             const auto [bx, by] = device(m, 300, 0);
             return m.RemoveInRect(ax, ay, bx, by);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path work = dir / c.name;
        fs::create_directories(work);
        const fs::path source = work / "shapes.pdf";
        fs::copy_file(dir / "shapes.pdf", source);
        CoatPanel panel(source);
        ASSERT_TRUE(panel.attach()) << panel.list.all();
        HostView& view = panel.view;
        fptest::MessageLines& list = panel.list;
        CoatingData& model = panel.model;
        coatRunSettings(model);
        c.set(model);
        const fs::path before = work / "before.pdf";
        view.saveCopy(before);
        std::string stem = std::string("coating_put_back_") + c.name;
        std::replace(stem.begin(), stem.end(), ' ', '_');
        const std::string drawnBefore = coatRunViewImage(view.view(), stem + "_before");
        EXPECT_EQ(c.run(model), 0) << list.all();
        EXPECT_EQ(coatRunSamePixels(drawnBefore, coatRunViewImage(view.view(), stem + "_after")),
                  "same\n");
        EXPECT_EQ(PDDocGetFlags(AVDocGetPDDoc(view.view())) & PDDocNeedsSave, 0) << list.all();
        const fs::path after = work / "after.pdf";
        view.saveCopy(after);
        EXPECT_EQ(fptest::sameObjects(before, after), "same\n");
        const auto u = fptest::runProgram(
            {fptest::python3(),
             (fptest::sourceDir() / "tests/support/unreached_objects.py").string(), before.string(),
             after.string()});
        EXPECT_EQ(u.exitCode, 0) << u.out;
        EXPECT_EQ(u.out, "");
        model.DetachDocument();
    }
}
