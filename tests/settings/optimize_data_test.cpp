// The optimise tool's model: its set files (JSON that Python's json reads), the predefined sets
// and the current set, its keys, unreadable sets (error 56 with the path, the files left as they
// were), and runs over ReportLab documents bound in the host and over file lists, judged by the
// page loop's step lines, pdfimages -list and qpdf --json.
#include "settings/optimize_data.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/any_abort.h"
#include "base/any_info.h"
#include "base/config_file.h"
#include "base/file_path.h"
#include "base/foreign_locale.h"
#include "base/fp_string_table.h"
#include "graphics/document_resampler.h"
#include "pdf/doc/pdf_tool_x.h"
#include "settings/settings_fixture.h"
#include "support/test_support.h"
#include "support/window_check.h"
#include "toolui/report_list.h"
#include "toolui/settings_file.h"
#include "toolui/support/message_lines.h"
#include "toolui/tool_run_context.h"

namespace fs = std::filesystem;
using settingstest::HostView;
using settingstest::Settings;

namespace {

using OptRecordingList = fptest::MessageLines;

// The English texts of the installation.
FPStringTable* optEnglish() {
    // The lambda runs on the first call only, so every test of this file shares one table. It is
    // never deleted, which keeps the pointer valid for each run context built on it.
    static FPStringTable* table = [] {
        auto* t = new FPStringTable();
        t->Load((fptest::sourceDir() / "resources/Locale/Folioprep21.0_ENU.properties").c_str(), 0);
        return t;
    }();
    return table;
}

// A set is one file in this folder, and the file's name without an extension is the set's name.
// Tests that want a set listed put its file here before they construct the model.
fs::path optSets(const Settings& s) {
    return s.user() / "OptimizeSets";
}

// Python's json reads the file and answers a few of its values.
const char* const kOptReadJson = R"(
import sys, json
d = json.load(open(sys.argv[1]))['Optimize']
print(d['ColorIma']['Reso'], d['ColorIma']['Mode'], d['Document']['Thumbnails'], d['Shrink']['Width'])
)";

// Page 1 of 8 (ReportLab): a 600 x 600 RGB image over 200 x 200 points (216 per inch).
const char* const kOptPages = R"(
from reportlab.lib.utils import ImageReader
from PIL import Image
big = Image.new('RGB', (600, 600))
big.putdata([(x % 256, y % 256, (x * y) % 256) for y in range(600) for x in range(600)])
for i in range(8):
    if i == 0:
        c.drawImage(ImageReader(big), 50, 500, 200, 200)
    c.drawString(100, 100, 'page %d' % (i + 1))
    c.showPage()
)";

// pdfimages -list: "<width>x<height> <enc>" per image.
std::string optImageList(const fs::path& file) {
    const fptest::RunResult r = fptest::runProgram({"pdfimages", "-list", file.string()});
    std::string out;
    size_t line = 0;
    for (size_t start = 0; start < r.out.size();) {
        // A last line without a line break gives npos here: substr then takes the rest of the
        // text, and start moves to the end so that the loop stops.
        const size_t end = r.out.find('\n', start);
        const std::string l = r.out.substr(start, end == std::string::npos ? end : end - start);
        start = end == std::string::npos ? r.out.size() : end + 1;
        // pdfimages prints a line of column heads and a rule of dashes before the images. The
        // counter comes first in the condition, so it goes up for every line, blank ones included.
        if (++line <= 2 || l.empty())
            continue;
        // The %31s fields below leave one byte of each 32 for the terminating null; buffer size
        // and field width have to change together.
        char type[32] = {0}, color[32] = {0}, enc[32] = {0};
        int page = 0, num = 0, w = 0, h = 0, comp = 0, bpc = 0;
        // A row counts only when all nine leading columns are read. A row starting "1 0 image 600
        // 600 rgb 3 8 image" gives "600x600 image": the last word is the encoding column, where
        // pdfimages writes "image" for data in no image format of its own, such as Flate.
        if (std::sscanf(l.c_str(), "%d %d %31s %d %d %31s %d %d %31s", &page, &num, type, &w, &h,
                        color, &comp, &bpc, enc) == 9)
            out += std::to_string(w) + "x" + std::to_string(h) + " " + enc + "\n";
    }
    return out;
}

// qpdf's JSON of every object of the file; empty when qpdf fails.
std::string optObjects(const fs::path& file) {
    const fptest::RunResult r =
        fptest::runProgram({"qpdf", "--json", "--json-key=qpdf", file.string()});
    // An ASSERT macro cannot be used in a function that returns a value, so a failure is recorded
    // here and the caller goes on with an empty string.
    EXPECT_EQ(r.exitCode, 0) << r.out;
    // Callers mostly look for keys that must be absent. Output without any object would satisfy
    // them without proving anything, so at least one object has to be there.
    EXPECT_NE(r.out.find("\"obj:"), std::string::npos);
    return r.exitCode == 0 ? r.out : std::string();
}

} // namespace

TEST(OptimizeData, FirstUseWritesDefaultAndUserAndDefaultBecomesCurrent) {
    // The stored settings hold no "OPT_SET", so the current set has to come from the model's own
    // fallback.
    Settings settings("JPEGQ=90\n");
    {
        // Constructing the model is enough to create the folder and both files; no document is
        // attached in this test.
        OptimizeData model;
        ASSERT_TRUE(fs::is_directory(optSets(settings)));
        EXPECT_EQ(model.setNames(), (std::vector<std::string>{"Default", "User"}));
        EXPECT_EQ(model.GetCurrentSetName(), "Default");
        for (const char* name : {"Default", "User"}) {
            SCOPED_TRACE(name);
            OptimizePara read;
            // With the steps switched off before the read, any step that is on by default must
            // come out of the file for the comparison to hold.
            read.clearFlags();
            ASSERT_TRUE(read.readFile(FilePath((optSets(settings) / name).c_str())));
            EXPECT_TRUE(read == OptimizePara());
            // Byte for byte the default text (whose form the record's own test holds whole).
            EXPECT_EQ(fptest::readFile(optSets(settings) / name), OptimizePara().toText());
            // A reader independent of readFile checks the form as well as the values: the mode is
            // stored by name, the flag as a JSON boolean, and 300 as a whole number, since Python
            // would print 300.0 for a number written with a decimal point.
            EXPECT_EQ(settingstest::runPython(kOptReadJson, {(optSets(settings) / name).string()}),
                      "300 Bicubic False 0.1\n");
        }
        // Predefined names ignore case; the scratch set is "User" exactly.
        struct Case {
            const char* name;
            bool factory;
        } cases[] = {
            {"Default", true}, {"user", true}, {"USER", true}, {"Users", false}, {"", false}};
        // "Users" guards against a comparison that stops at the length of "User".
        for (const Case& c : cases)
            EXPECT_EQ(model.IsFactorySet(c.name), c.factory) << c.name;
        // Null counts as a predefined name while the empty string above does not, so callers
        // cannot swap one for the other.
        EXPECT_TRUE(model.IsFactorySet(nullptr));
    }
    // "OPT_SET" naming a set whose file was deleted: "Default".
    fs::create_directories(optSets(settings));
    ASSERT_TRUE(OptimizePara().writeFile(FilePath((optSets(settings) / "Mine").c_str())));
    GlobalSettings()->SetString("OPT_SET", "Mine");
    // The temporary model is gone at the end of this statement. The next one is built anew after
    // the file is removed and has to notice that the name in the key has no file.
    EXPECT_EQ(OptimizeData().GetCurrentSetName(), "Mine");
    fs::remove(optSets(settings) / "Mine");
    // Setting the key again makes the next check depend on the missing file alone, whatever the
    // model before it did to the key.
    GlobalSettings()->SetString("OPT_SET", "Mine");
    EXPECT_EQ(OptimizeData().GetCurrentSetName(), "Default");
}

TEST(OptimizeData, SetsAndKeysAreWrittenAndReadBackEqualAlsoUnderAGermanLocale) {
    // This text and the folder below are declared outside the block because they carry the
    // preferences and the set files from the first Settings object to the second.
    std::string written;
    fptest::TempDir keep;
    {
        Settings settings("JPEGQ=90\n");
        ToolRunContext run(optEnglish());
        OptimizeData model;
        model.AttachDocument(&run, nullptr); // no view: the current set is loaded all the same
        ASSERT_NE(model.params(), nullptr);
        OptimizePara* p = model.editParams();
        // 150.25, 333.5 and 0.75 have exact binary values, so the test may compare them for
        // equality after the round trip. They also have decimals, which a text written or read
        // with a decimal comma would lose.
        p->colorReso = 150.25;
        p->grayThresh = 333.5;
        // Mode 3 is the one that the set file names "Box", as the Python check below shows.
        p->colorMode = 3;
        p->removeThumbnails = true;
        p->shrinkWidth = 0.75; // within the text page's 0.1 to 1 point
        p->outBox = 3;
        // No set has this name yet. Selecting it has to put the edited values into a new file and
        // make the set current, which the key and the file show after the detach.
        ASSERT_TRUE(model.SelectSetByName("Press 150"));
        model.SetLengthUnit(3);
        model.SetResolutionUnit(1);
        // A copy is taken because the comparison comes after DetachDocument, when the model's own
        // record should no longer be relied on.
        const OptimizePara saved = *model.params();
        model.DetachDocument();
        EXPECT_EQ(Settings::value("OPT_SET"), "Press 150");
        EXPECT_EQ(Settings::value("OPTI_LenUnit"), "3");
        EXPECT_EQ(Settings::value("OPTI_ResUnit"), "1");
        EXPECT_EQ(
            settingstest::runPython(kOptReadJson, {(optSets(settings) / "Press 150").string()}),
            "150.25 Box True 0.75\n");
        // The preferences go to disk first, so that the text read next holds the set name and both
        // units. Text and set files are collected while this Settings object still exists.
        WriteSettings();
        written = fptest::readFile(settings.config() / "Folioprep21.prefs");
        fs::copy(optSets(settings), keep.path() / "OptimizeSets");
        ReadSettings("Folioprep21.prefs");

        fptest::ForeignLocale german;
        // Under a locale with a decimal point the read below would pass without testing anything.
        // With a decimal comma, a parser that follows the locale would stop at "150" in "150.25".
        EXPECT_TRUE(german.active());
        OptimizePara again;
        ASSERT_TRUE(again.readFile(FilePath((optSets(settings) / "Press 150").c_str())));
        EXPECT_TRUE(again == saved);
    }
    // Declared before the settings and the model, the locale is in force while both are built and,
    // as locals are destroyed in reverse order, until both are gone.
    fptest::ForeignLocale german;
    Settings fresh(written);
    // The sets have to be in place before the model is constructed; otherwise "Press 150" would
    // name a set without a file and the current set would be "Default".
    fs::copy(keep.path() / "OptimizeSets", optSets(fresh));
    ToolRunContext run(optEnglish());
    OptimizeData model;
    // The set name and both units are there before a document is attached; the values of the set
    // are checked after the attach.
    EXPECT_EQ(model.GetCurrentSetName(), "Press 150");
    EXPECT_EQ(model.lengthUnit(), 3);
    EXPECT_EQ(model.resolutionUnit(), 1);
    model.AttachDocument(&run, nullptr);
    ASSERT_NE(model.params(), nullptr);
    EXPECT_EQ(model.params()->colorReso, 150.25);
    EXPECT_EQ(model.params()->shrinkWidth, 0.75);
    EXPECT_TRUE(model.params()->removeThumbnails);
    model.DetachDocument();
}

TEST(OptimizeData, UnreadableSetsGiveError56WithThePathAndStayAsTheyWere) {
    Settings settings("JPEGQ=90\n");
    const fs::path sets = optSets(settings);
    fs::create_directories(sets);
    struct Case {
        const char* name;
        // A std::string with an explicit length is needed for the "binary" case, whose first byte
        // is a null: a plain C string would end there and the file would be empty.
        std::string bytes;
        const char* why; // part of the message
    } cases[] = {
        {"broken", "{\n  \"Optimize\": {\n    \"ColorIma\": {\"Reso\": 300,,}\n", "line 3, column"},
        {"binary", std::string("\x00\x01\x02{", 4), "line 1, column 1"},
        {"empty", " ", "line 1"},
        {"gone", "{}", "not readable"}, // deleted after the list was read
    };
    // All the files exist before the model is built, so each name gets into its list, "gone"
    // included.
    for (const Case& c : cases)
        fptest::writeFile(sets / c.name, c.bytes);
    fptest::writeFile(sets / "other", "{\"Trap\": {}}");
    ToolRunContext run(optEnglish());
    OptRecordingList list;
    run.reportList = &list;
    OptimizeData model;
    model.AttachDocument(&run, nullptr);
    fs::remove(sets / "gone");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        list.lines.clear();
        const int index = model.FindSet(c.name);
        ASSERT_LT(index, static_cast<int>(model.setNames().size()));
        // The failed selection is not undone: the call answers false, yet the unreadable set is
        // the current one afterwards.
        EXPECT_FALSE(model.SelectSet(index));
        EXPECT_EQ(model.GetCurrentSetName(), c.name);
        // Every step off, the numbers kept.
        OptimizePara off;
        // The expected record is a default one with its steps cleared, so a file that breaks off
        // halfway may not leave any step switched on.
        off.clearFlags();
        EXPECT_TRUE(*model.params() == off);
        const std::string shown = list.all();
        EXPECT_NE(shown.find("2 "), std::string::npos) << shown;
        EXPECT_NE(shown.find((sets / c.name).string()), std::string::npos) << shown;
        EXPECT_NE(shown.find(c.why), std::string::npos) << shown;
        if (std::string(c.name) != "gone") {
            EXPECT_EQ(fptest::readFile(sets / c.name), c.bytes);
        }
    }
    // A set of no optimise key is no error: it reads as every step off.
    list.lines.clear();
    // This file is valid JSON without the "Optimize" key. Unlike the damaged files it selects with
    // success and lists no message.
    EXPECT_TRUE(model.SelectSet(model.FindSet("other")));
    OptimizePara off;
    off.clearFlags();
    EXPECT_TRUE(model.params()->isEqual(off));
    EXPECT_EQ(list.all(), "");
    model.DetachDocument();
    // Checked after the detach, this shows that neither selecting a set nor detaching wrote the
    // deleted one again.
    EXPECT_FALSE(fs::exists(sets / "gone"));
}

TEST(OptimizeData, TheUserSetIsWrittenBackOnlyAfterItWasReadOrChanged) {
    Settings settings("JPEGQ=90\n");
    const fs::path user = optSets(settings) / "User";
    {
        OptimizeData first; // writes "Default" and "User"
    }
    ToolRunContext run(optEnglish());
    // A damaged "User" stays, through selecting another set and detaching.
    const std::string damaged = "{ \"Optimize\": { broken";
    fptest::writeFile(user, damaged);
    {
        OptimizeData model;
        model.AttachDocument(&run, nullptr);
        EXPECT_FALSE(model.SelectSet(model.FindSet("User")));
        // Leaving the damaged set is the critical moment: writing the current record back here
        // would replace the file with a record that never came from it.
        EXPECT_TRUE(model.SelectSet(model.FindSet("Default")));
        // The second attempt must fail too, which shows the file was not replaced by a readable
        // one in between. It also leaves "User" current for the detach that follows.
        EXPECT_FALSE(model.SelectSet(model.FindSet("User")));
        model.DetachDocument();
        EXPECT_EQ(fptest::readFile(user), damaged);
    }
    // Read: choosing another set writes it first, also when nothing changed.
    ASSERT_TRUE(OptimizePara().writeFile(FilePath(user.c_str())));
    // An hour in the past makes a rewrite visible even where file times are coarse. The time is
    // then read back rather than kept from the calculation, as the file system may round it.
    fs::last_write_time(user, fs::file_time_type::clock::now() - std::chrono::hours(1));
    const auto before = fs::last_write_time(user);
    {
        OptimizeData model;
        model.AttachDocument(&run, nullptr);
        ASSERT_TRUE(model.SelectSet(model.FindSet("User")));
        // Nothing was edited, so only the switch away from "User" can account for the new file
        // time.
        ASSERT_TRUE(model.SelectSet(model.FindSet("Default")));
        EXPECT_NE(fs::last_write_time(user), before);
        // Changed while "User" is current: the change reaches its file at detach.
        ASSERT_TRUE(model.SelectSet(model.FindSet("User")));
        model.editParams()->convertReso = 600;
        model.DetachDocument();
    }
    OptimizePara read;
    ASSERT_TRUE(read.readFile(FilePath(user.c_str())));
    EXPECT_EQ(read.convertReso, 600);
}

TEST(OptimizeData, ThePageLoopCallsTheOptimisationPerPageIntervalOrSpan) {
    WINDOWTEST_NEED_HOST();
    installDocumentResampler();
    Settings settings("JPEGQ=90\n");
    fptest::TempDir dir;
    const fs::path file = dir.path() / "eight.pdf";
    ASSERT_TRUE(settingstest::runReportLab(kOptPages, file));
    HostView view(file);
    ToolRunContext run(optEnglish());
    OptRecordingList list;
    run.reportList = &list;
    OptimizeData model;
    ASSERT_TRUE(model.AttachDocument(&run, view.view()));
    // One step on: every call names it once.
    OptimizePara* p = model.editParams();
    // With a single step on, each call of the optimisation adds one such line, so counting the
    // line counts the calls.
    p->clearFlags();
    p->removeThumbnails = true;
    struct Case {
        const char* what;
        int mode;
        const char* text; // page list, or null
        // A call covers one unbroken run of pages. Pages 1, 3, 5 and 7 need four calls, "1-2,5-6"
        // needs two and "1-8" one.
        int calls;
    } cases[] = {
        {"odd pages 1..7", PageRange::kOddPages, nullptr, 4},
        {"even pages 2..8", PageRange::kEvenPages, nullptr, 4},
        {"even pages 2..6", PageRange::kEvenPages, nullptr, 3},
        {"1-2,5-6", PageRange::kPageList, "1-2,5-6", 2},
        {"all pages", PageRange::kPageList, "1-8", 1},
        {"current page", PageRange::kCurrentPage, nullptr, 1},
    };
    const std::string line = "4 Removing thumbnails and view images...";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.text) {
            // The text is set in either case, being the left side of the "or". An answer of false
            // is accepted only when the range already has the wanted mode.
            ASSERT_TRUE(model.SetPageRangeText(c.text) || model.pageRange().mode() == c.mode);
        }
        model.SetPageRangeMode(c.mode);
        // Page numbers in a range start at 0, so 0 to 6 stands for pages 1 to 7, four of them odd.
        if (c.mode == PageRange::kOddPages)
            model.pageRange().setRange(PageRange::kOddPages, 0, 6);
        // The expected number of calls also chooses the range: 4 gives pages 1 to 8 with the even
        // pages 2, 4, 6 and 8, any other number pages 1 to 6 with 2, 4 and 6. Changing the count
        // of an even case can therefore change what it runs over.
        if (c.mode == PageRange::kEvenPages)
            model.pageRange().setRange(PageRange::kEvenPages, 0, c.calls == 4 ? 7 : 5);
        // The null path means the bound document. AllPages does not override the selection made
        // above, or the odd and even cases could not give several calls.
        EXPECT_TRUE(model.RunDocument(nullptr, nullptr, nullptr, FileRange::AllPages));
        // The test does not clear the list between cases, so these counts hold only if the lines
        // of the run before are gone by now.
        EXPECT_EQ(list.count(line), c.calls) << list.all();
    }
    model.DetachDocument();
}

TEST(OptimizeData, EachStepChangesTheBoundDocumentAndFilesAreSavedOnlyWithoutErrors) {
    WINDOWTEST_NEED_HOST();
    installDocumentResampler();
    Settings settings("JPEGQ=90\n");
    fptest::TempDir dir;
    const fs::path file = dir.path() / "eight.pdf";
    ASSERT_TRUE(settingstest::runReportLab(kOptPages, file));
    // An output intent for the intent step.
    ASSERT_EQ(settingstest::runPython(R"(
import sys, pikepdf
pdf = pikepdf.open(sys.argv[1], allow_overwriting_input=True)
pdf.Root.OutputIntents = pikepdf.Array([pikepdf.Dictionary(Type=pikepdf.Name.OutputIntent,
    S=pikepdf.Name.GTS_PDFX, OutputConditionIdentifier=pikepdf.String('FOGRA39'))])
pdf.save(sys.argv[1])
print('ok')
)",
                                      {file.string()}),
              "ok\n");
    // This is the state before any run, so the smaller size found later is the work of the
    // optimisation.
    EXPECT_EQ(optImageList(file), "600x600 image\n");
    // The copies are made after the output intent was added, so the file list has the same two
    // things to change as the bound document.
    for (const char* name : {"a.pdf", "b.pdf"})
        fs::copy_file(file, dir.path() / name);
    const std::string brokenBytes = "%PDF-1.4\nbroken\n";
    fptest::writeFile(dir.path() / "c.pdf", brokenBytes);

    ToolRunContext run(optEnglish());
    OptRecordingList list;
    run.reportList = &list;
    {
        HostView view(file);
        OptimizeData model;
        ASSERT_TRUE(model.AttachDocument(&run, view.view()));
        OptimizePara* p = model.editParams();
        p->clearFlags();
        p->colorResample = true;
        // The image has 600 pixels over 200 points, which is 216 per inch and above the threshold
        // of 100. At 72 per inch one point gets one pixel, hence the 200 x 200 expected below.
        p->colorReso = 72;
        p->colorThresh = 100;
        p->colorMode = 3;
        p->colorFilter = 1; // Flate
        p->removeOutputIntent = true;
        model.SetPageRangeText("1-8");
        EXPECT_TRUE(model.RunDocument(nullptr, nullptr, nullptr, FileRange::AllPages));
        EXPECT_EQ(list.count("4 Resampling and recompressing images..."), 1) << list.all();
        EXPECT_EQ(list.count("4 Removing the output intent..."), 1) << list.all();
        const fs::path out = dir.path() / "bound.pdf";
        // The run changes the document held by the host. The tools read files, so a copy has to be
        // saved before they can judge the result.
        view.saveCopy(out);
        EXPECT_EQ(optImageList(out), "200x200 image\n");
        const std::string json = optObjects(out);
        EXPECT_EQ(json.find("\"/OutputIntents\""), std::string::npos);
        // Exit code 0 from the check means that qpdf found neither errors nor warnings in the
        // saved file.
        EXPECT_EQ(fptest::runProgram({"qpdf", "--check", out.string()}).exitCode, 0);

        // The same settings over a file list: the good files are saved, the broken one is
        // reported with its name and stays.
        list.lines.clear();
        // The broken file stands between the good ones, so a changed b.pdf proves that the run
        // goes on after a failure.
        model.RunFiles({(dir.path() / "a.pdf").string(), (dir.path() / "c.pdf").string(),
                        (dir.path() / "b.pdf").string()},
                       FileRange::AllPages);
        EXPECT_NE(list.all().find("4 c.pdf"), std::string::npos) << list.all();
        EXPECT_NE(list.all().find("2 "), std::string::npos) << list.all();
        model.DetachDocument();
    }
    for (const char* name : {"a.pdf", "b.pdf"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(optImageList(dir.path() / name), "200x200 image\n");
        EXPECT_EQ(optObjects(dir.path() / name).find("\"/OutputIntents\""), std::string::npos);
    }
    // Comparing the bytes shows that a file that failed to open was not rewritten.
    EXPECT_EQ(fptest::readFile(dir.path() / "c.pdf"), brokenBytes);
}

TEST(OptimizeData, AnAbortStopsThePageLoopAfterTheCurrentCallAndIsListed) {
    WINDOWTEST_NEED_HOST();
    Settings settings("JPEGQ=90\n");
    fptest::TempDir dir;
    const fs::path file = dir.path() / "eight.pdf";
    ASSERT_TRUE(settingstest::runReportLab(kOptPages, file));
    HostView view(file);
    ToolRunContext run(optEnglish());
    OptRecordingList list;
    run.reportList = &list;
    OptimizeData model;
    ASSERT_TRUE(model.AttachDocument(&run, view.view()));
    OptimizePara* p = model.editParams();
    p->clearFlags();
    p->removeThumbnails = true;
    // The callback answers 1 each time, so the stop is already asked for at the first check.
    AnyAbort stop([](void*) -> uint16_t { return 1; }, nullptr);
    // Without the abort this range takes four calls, for pages 1, 3, 5 and 7. The single step line
    // expected below shows that the first call is completed and no second one begins.
    PageRange odd(8, PageRange::kOddPages, 0, 6, 0);
    auto* document = static_cast<PDFToolX*>(model.GetPDFTool());
    ASSERT_NE(document, nullptr);
    // RunRange is called directly because it takes the abort object as an argument.
    model.RunRange(document, nullptr, odd, nullptr, &stop);
    EXPECT_EQ(list.count("4 Removing thumbnails and view images..."), 1) << list.all();
    EXPECT_EQ(list.count("2 IDS_EXECUTION_ABORTED"), 1) << list.all();
    model.DetachDocument();
}

TEST(OptimizeData, EachDocumentStepRemovesWhatItNamesAndNothingElse) {
    WINDOWTEST_NEED_HOST();
    installDocumentResampler();
    Settings settings("JPEGQ=90\n");
    fptest::TempDir dir;
    const fs::path base = dir.path() / "base.pdf";
    ASSERT_TRUE(settingstest::runReportLab(kOptPages, base));
    // An output intent, a view alternate on the image and a comment on page 1.
    ASSERT_EQ(settingstest::runPython(R"(
import sys, pikepdf
pdf = pikepdf.open(sys.argv[1], allow_overwriting_input=True)
pdf.Root.OutputIntents = pikepdf.Array([pikepdf.Dictionary(Type=pikepdf.Name.OutputIntent,
    S=pikepdf.Name.GTS_PDFX, OutputConditionIdentifier=pikepdf.String('FOGRA39'))])
page = pdf.pages[0]
for name, image in page.images.items():
    alt = pikepdf.Stream(pdf, bytes(12), Type=pikepdf.Name.XObject, Subtype=pikepdf.Name.Image,
                         Width=2, Height=2, ColorSpace=pikepdf.Name.DeviceRGB, BitsPerComponent=8)
    image.KRVS_ViewAlternate = alt
page.obj.Annots = pdf.make_indirect(pikepdf.Array([pdf.make_indirect(pikepdf.Dictionary(
    Type=pikepdf.Name.Annot, Subtype=pikepdf.Name.Text, Rect=[10, 10, 30, 30],
    Contents=pikepdf.String('note')))]))
pdf.save(sys.argv[1])
print('ok')
)",
                                      {base.string()}),
              "ok\n");
    struct Case {
        const char* what;
        // A pointer to a member lets each case name the one flag it switches on, so that all cases
        // share the same code.
        bool OptimizePara::*step;
        const char* line;
        const char* gone; // the key that is taken away
    } cases[] = {
        {"output intent", &OptimizePara::removeOutputIntent, "4 Removing the output intent...",
         "/OutputIntents"},
        {"alternates", &OptimizePara::removeAlternateImages, "4 Removing alternate images...",
         "/KRVS_ViewAlternate"},
        {"comments", &OptimizePara::removeThirdPartyComments, "4 Removing comments...", "/Annots"},
    };
    // Each result is searched for all three keys. The two a case does not name must still be
    // present, which also proves that the base file held them.
    const char* keys[] = {"/OutputIntents", "/KRVS_ViewAlternate", "/Annots"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path file = dir.path() / (std::string(c.what) + ".pdf");
        fs::copy_file(base, file);
        HostView view(file);
        ToolRunContext run(optEnglish());
        OptRecordingList list;
        run.reportList = &list;
        OptimizeData model;
        ASSERT_TRUE(model.AttachDocument(&run, view.view()));
        OptimizePara* p = model.editParams();
        p->clearFlags();
        p->*c.step = true;
        model.SetPageRangeText("1-8");
        EXPECT_TRUE(model.RunDocument(nullptr, nullptr, nullptr, FileRange::AllPages));
        EXPECT_EQ(list.count(c.line), 1) << list.all();
        const fs::path out = dir.path() / (std::string(c.what) + " out.pdf");
        view.saveCopy(out);
        model.DetachDocument();
        const std::string json = optObjects(out);
        // Being absent has to agree with being the key named by the case. For "comments" that
        // means "/Annots" is missing while "/OutputIntents" and "/KRVS_ViewAlternate" are found; a
        // step that removes too much fails as surely as one that removes nothing.
        for (const char* key : keys)
            EXPECT_EQ(json.find(std::string("\"") + key + "\"") == std::string::npos,
                      std::string(key) == c.gone)
                << key;
        // The page image keeps its size in every case, as resampling is off. The 2 x 2 alternate
        // never shows up in this list, even where it is still in the file.
        EXPECT_EQ(optImageList(out), "600x600 image\n");
    }
}
