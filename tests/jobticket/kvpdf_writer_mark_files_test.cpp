// The fixed printer's marks: each mark document checked by qpdf --check, its pages and the
// paths mutool trace reports (support/mark_trace.py) against the mark's drawing; free file
// names, the registry of made files and the Windows form of the marks layer path; the marks
// layer against the same placements made by pikepdf (support/layer_oracle.py, pdftoppm).
#include "jobticket/kvpdf_writer.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <sstream>

#include "fpsdk/calls.h"
#include "jobticket/kv_pdf_tool.h"
#include "jobticket/support/plates.h"
#include "jobticket/support/ticket_fixture.h"
#include "jobticket/support/trace_capture.h"
#include "pdf/cos/support/cos_host.h"

using namespace jttest;
namespace fs = std::filesystem;
using JDF::WString;

namespace {

// One path as mark_trace.py reports it. The box is low x, low y, high x, high y, so an upright
// line has equal x values. space holds the colour space text, which expectPage searches for the
// separation's name.
struct TracedPath {
    std::string kind; // "fill" or "stroke"
    double width = 0;
    std::string space;
    double box[4] = {0, 0, 0, 0};
    bool ellipse = false;
};
struct TracedPage {
    double w = 0, h = 0;
    std::vector<TracedPath> paths;
};

// Parses the script's output line by line: a line starting with "page" opens a new page, and a
// line with another first word becomes a path of the page opened last. Path lines ahead of the
// first page are dropped. The exit code is checked with EXPECT because gtest's ASSERT macros need
// a function returning void, so after a failed run the pages read so far, possibly none, are still
// returned.
std::vector<TracedPage> traceMark(const fs::path& file) {
    fptest::RunResult r = fptest::runProgram(
        {fptest::python3(),
         (fptest::sourceDir() / "tests/jobticket/support/mark_trace.py").string(),
         file.string()});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    std::vector<TracedPage> pages;
    std::istringstream in(r.out);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream l(line);
        std::string word;
        l >> word;
        if (word == "page") {
            // Read to step over the page number; the pages keep the order in which the script
            // prints them.
            int n;
            TracedPage p;
            l >> n >> p.w >> p.h;
            pages.push_back(p);
        } else if (!pages.empty()) {
            TracedPath t;
            t.kind = word;
            l >> t.width >> t.space >> t.box[0] >> t.box[1] >> t.box[2] >> t.box[3];
            std::string extra;
            // The trailing word is optional. At the end of the line the extraction fails and the
            // flag stays false.
            t.ellipse = (l >> extra) && extra == "ellipse";
            pages.back().paths.push_back(t);
        }
    }
    return pages;
}

// Gives an empty string on success and qpdf's own output otherwise, so that a failed comparison
// prints the reason. qpdf also exits with a non-zero code for mere warnings, so a file with
// warnings does not pass.
std::string qpdfCheck(const fs::path& file) {
    fptest::RunResult r = fptest::runProgram({"qpdf", "--check", file.string()});
    return r.exitCode == 0 ? std::string() : r.out;
}

// What a shape should be: kind, stroke width, and its box (lines are degenerate boxes).
struct Expected {
    const char* kind;
    double width;
    double box[4];
    bool ellipse = false;
};

// Compares a traced page with the drawing, path by path and in drawing order, so the order of
// shapes matters. The separation is looked for as a part of the colour space text, not as the
// whole of it.
void expectPage(const TracedPage& page, double w, double h, std::vector<Expected> shapes,
                const std::string& separation) {
    // The page content is written with two decimals.
    constexpr double tol = 0.011;
    EXPECT_NEAR(page.w, w, tol);
    EXPECT_NEAR(page.h, h, tol);
    // ASSERT leaves this function before the loop could index past the shorter list; the calling
    // test goes on.
    ASSERT_EQ(page.paths.size(), shapes.size());
    for (std::size_t i = 0; i < shapes.size(); ++i) {
        SCOPED_TRACE(i);
        const TracedPath& p = page.paths[i];
        EXPECT_EQ(p.kind, shapes[i].kind);
        EXPECT_NEAR(p.width, shapes[i].width, tol);
        EXPECT_NE(p.space.find(separation), std::string::npos) << p.space;
        EXPECT_EQ(p.ellipse, shapes[i].ellipse);
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(p.box[k], shapes[i].box[k], tol) << k;
    }
}

// gtest builds a new fixture for each test, so every test starts with its own folder and its own
// writer. Both members exist before SetUp runs.
class MarkFiles : public testing::Test {
protected:
    void SetUp() override { costest::bindHost(); }
    // Builds a reference to a name in the test's folder. No file is made here; that is left to the
    // writer's calls.
    ImpoFileRef record(const std::string& name) {
        ImpoFileRef r;
        r.localPath = OSPath((dir_.path() / name).wstring());
        return r;
    }
    fs::path path(const ImpoFileRef& r) { return fs::path(r.localPath.getPath()); }
    fptest::TempDir dir_;
    KvPDF_Writer writer_;
};

} // namespace

TEST_F(MarkFiles, BarMarksCollatingAndSheetLayMarks) {
    struct Case {
        const char* name;
        std::function<bool(KvPDF_Writer&, ImpoFileRef*)> write;
        const wchar_t* start;
        std::vector<TracedPage> expected;
    };
    ImpoFileRef cut = record("~ZUD_Cut.pdf");
    ASSERT_TRUE(writer_.CreateCutMark(&cut, 0.3, 24, "Black"));
    // The page is the bar plus 3 on either side: a bar of 0.3 gives a width of 3 + 0.3 + 3 = 6.3,
    // with the fill from x = 3 to 3.3 over the full height of 24.
    expectPage(traceMark(path(cut))[0], 6.3, 24, {{"fill", 0, {3, 0, 3.3, 24}}}, "Black");
    EXPECT_EQ(cut.spareInts[0], 0);
    // spareInts[1] holds the index of the last page, counted from 0: 0 for this single page, 1 for
    // the two pages of the sheet-lay mark, 5 for the six-page layer further down.
    EXPECT_EQ(cut.spareInts[1], 0);
    for (const char* which : {"fold", "block"}) {
        ImpoFileRef r = record(std::string(which) + ".pdf");
        // Declared inside the loop and ahead of the call, so each kind of mark is checked against
        // a capture of its own.
        TraceCapture trace;
        ASSERT_TRUE(std::string(which) == "fold" ? writer_.CreateFoldMark(&r, 1, 30, "All")
                                                 : writer_.CreateCutBlockCutMark(&r, 1, 30, "All"));
        EXPECT_TRUE(trace.has(std::string(which) == "fold" ? L"Creating Foldmark PDF Content"
                                                           : L"Creating Cutblock-Cutmark"));
        EXPECT_TRUE(trace.has(L"Saved to: " + r.localPath.getPath()));
        expectPage(traceMark(path(r))[0], 7, 30, {{"fill", 0, {3, 0, 4, 30}}}, "All");
    }
    for (const char* sep : {"All", "Black"}) {
        ImpoFileRef r = record(std::string("col") + sep + ".pdf");
        ASSERT_TRUE(writer_.CreateCollatingMark(&r, 5, 40, sep));
        // The page is a square with sides of twice the bar's length, 2 * 40 = 80. The bar is
        // centred, 40 - 2.5 to 40 + 2.5, and fills the upper half of the y range.
        expectPage(traceMark(path(r))[0], 80, 80, {{"fill", 0, {37.5, 40, 42.5, 80}}}, sep);
        EXPECT_EQ(qpdfCheck(path(r)), "");
        // The tint: 0.5 of "All", full for another separation.
        const std::string content = fptest::runProgram({"qpdf", "--qdf", "--object-streams=disable",
                                                        path(r).string(), "-"})
                                        .out;
        // The qdf form has its streams uncompressed, which lets the operator be found as plain
        // text. The tint is written with two decimals, hence "0.50" and not "0.5".
        EXPECT_NE(content.find(std::string(sep) == std::string("All") ? "0.50 scn" : "1.00 scn"),
                  std::string::npos)
            << content;
    }
    ImpoFileRef lay = record("lay.pdf");
    ASSERT_TRUE(writer_.CreateSheetLayMark(&lay, 5, 30, "Black"));
    const std::vector<TracedPage> pages = traceMark(path(lay));
    ASSERT_EQ(pages.size(), 2u);
    // An L of two bars 5 thick in a square of 30. Both pages share the bar along y = 0 to 5; the
    // upright is at the right edge on the first page and at the left edge on the second.
    expectPage(pages[0], 30, 30, {{"fill", 0, {0, 0, 30, 5}}, {"fill", 0, {25, 0, 30, 30}}},
               "Black");
    expectPage(pages[1], 30, 30, {{"fill", 0, {0, 0, 30, 5}}, {"fill", 0, {0, 0, 5, 30}}},
               "Black");
    EXPECT_EQ(lay.spareInts[1], 1);
    for (const ImpoFileRef* r : {&cut, &lay})
        EXPECT_EQ(qpdfCheck(path(*r)), "");
}

TEST_F(MarkFiles, RegisterMarksWithTheirDefaults) {
    ImpoMarksParams marks; // every size missing, scale 1
    ImpoFileRef r = record("reg.pdf");
    ASSERT_TRUE(writer_.CreateRegisterMark(&r, marks, "All"));
    EXPECT_EQ(qpdfCheck(path(r)), "");
    // G and H are the short and long page sides, L and M the ellipse's short and long axes, and O
    // centres M in H. In numbers: L = 6.614, O = (28.346 - 19.843) / 2 = 4.252 and h = 0.15, so
    // the first page's ellipse spans x 0.15 to 6.464 and y 4.252 to 24.094.
    const double G = 19.84251968503937, H = 28.34645669291339, L = G / 3, M = G,
                 O = (H - M) * 0.5, T = 0.3, h = T / 2;
    const std::vector<TracedPage> pages = traceMark(path(r));
    // One page per edge: the ellipse lies at low x, high x, low y and high y in turn, and the last
    // two pages swap width and height. The half line width h comes off different sides from page
    // to page, so the later boxes cannot be had by simply turning the first one.
    ASSERT_EQ(pages.size(), 4u);
    // An ellipse's points are its four extremes, so its box is the box it was drawn in.
    expectPage(pages[0], G, H,
               {{"stroke", T, {h, O, L - h, O + M}, true},
                {"stroke", T, {L / 2, 0, L / 2, H}},
                {"stroke", T, {0, H / 2, G, H / 2}}},
               "All");
    expectPage(pages[1], G, H,
               {{"stroke", T, {G - L + h, O, G - h, O + M}, true},
                {"stroke", T, {G - L / 2, 0, G - L / 2, H}},
                {"stroke", T, {0, H / 2, G, H / 2}}},
               "All");
    expectPage(pages[2], H, G,
               {{"stroke", T, {O, h, O + M - h, L - h}, true},
                {"stroke", T, {H / 2, 0, H / 2, G}},
                {"stroke", T, {0, L / 2, H, L / 2}}},
               "All");
    expectPage(pages[3], H, G,
               {{"stroke", T, {O, G - L, O + M - h, G - h}, true},
                {"stroke", T, {H / 2, 0, H / 2, G}},
                {"stroke", T, {0, G - L / 2, H, G - L / 2}}},
               "All");
    // Given sizes replace the defaults.
    ImpoMarksParams given;
    // As the expected page shows, 30 and 40 are the page, 10 and 20 the ellipse's axes, 5 its
    // offset in y and 0.5 the line width. The ellipse spans x 0.25 to 9.75 and y 5 to 25; the
    // lines cross at half the short axis, x = 10 / 2, and at half the page height, y = 40 / 2.
    const double values[8] = {0, 0, 30, 40, 10, 20, 5, 0.5};
    std::copy(values, values + 8, given.registerMarkValues);
    ImpoFileRef g = record("reg2.pdf");
    ASSERT_TRUE(writer_.CreateRegisterMark(&g, given, "Black"));
    expectPage(traceMark(path(g))[0], 30, 40,
               {{"stroke", 0.5, {0.25, 5, 9.75, 25}, true},
                {"stroke", 0.5, {5, 0, 5, 40}},
                {"stroke", 0.5, {0, 20, 30, 20}}},
               "Black");
}

TEST_F(MarkFiles, PullLayMarksByMode) {
    // One pull-lay mode and the page it should give. The sizes grow with the scale but the line
    // widths do not: mode 2 at scale 2 has twice the width and height, with lines of 0.6 and 0.2
    // as before. Mode 4 draws nothing, and its zero sizes are not compared.
    struct Case {
        const wchar_t* mode;
        double scale;
        double w, h;
        std::size_t shapes;
        double lineWidth, thinWidth;
    } cases[] = {
        {L"1", 1, 39.68503937007874, 119.05511811023624, 6, 1.0, 1.0 / 3},
        {L"2", 1, 11.338582677165354, 102.0472440944882, 7, 0.6, 0.2},
        {L"2", 2, 22.677165354330707, 204.0944881889764, 7, 0.6, 0.2},
        {L"3", 1, 22.677165354330707, 119.05511811023624, 4, 1.0, 1.0 / 3},
        {L"4", 1, 0, 0, 0, 0, 0},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(n);
        PullLayParams p;
        p.type = c.mode;
        p.scale = c.scale;
        // Mode 4 takes its page size from the parameters, so it needs one set here.
        if (std::wstring(c.mode) == L"4") {
            p.size[0] = 10;
            p.size[1] = 20;
        }
        // Files are numbered by case and not by mode, since mode 2 occurs twice and would meet its
        // own earlier file. The increment comes after the trace above, so both show the same
        // number.
        ImpoFileRef r = record("pull" + std::to_string(n++) + ".pdf");
        ASSERT_TRUE(writer_.CreatePullLayMark(&r, p, "Black"));
        EXPECT_EQ(qpdfCheck(path(r)), "");
        const std::vector<TracedPage> pages = traceMark(path(r));
        ASSERT_EQ(pages.size(), 1u);
        const TracedPage& page = pages[0];
        ASSERT_EQ(page.paths.size(), c.shapes);
        // Leaves before the checks below, which read the first and last path and would go out of
        // range on an empty list.
        if (c.shapes == 0) {
            EXPECT_NEAR(page.w, 10, 0.01);
            continue;
        }
        EXPECT_NEAR(page.w, c.w, 0.011);
        EXPECT_NEAR(page.h, c.h, 0.011);
        // The centre line first, at the line width.
        EXPECT_EQ(page.paths[0].kind, "stroke");
        EXPECT_NEAR(page.paths[0].width, c.lineWidth, 0.006);
        EXPECT_NEAR(page.paths[0].box[0], c.w / 2, 0.006);
        EXPECT_NEAR(page.paths[0].box[3], c.h, 0.006);
        // The path drawn last has the thin width, a third of the line width: 1.0 / 3 for modes 1
        // and 3, 0.6 / 3 = 0.2 for mode 2.
        const TracedPath& last = page.paths.back();
        EXPECT_NEAR(last.width, c.thinWidth, 0.006);
        if (std::wstring(c.mode) == L"2") {
            // The last step: x = 7W/8 from 0 to H/7.
            EXPECT_NEAR(last.box[0], 7 * c.w / 8, 0.006);
            // At scale 1 that is x = 7 * 11.339 / 8 = 9.92 and a top of 102.047 / 7 = 14.58.
            EXPECT_NEAR(last.box[3], c.h / 7, 0.006);
        }
        // Two of the filled shapes stand for mode 1: the third path starts at x = 5 * 39.685 / 18
        // = 11.02, and the sixth and last ends at y = 119.055 - 9.921 = 109.13.
        if (std::wstring(c.mode) == L"1") {
            EXPECT_EQ(page.paths[2].kind, "fill");
            EXPECT_NEAR(page.paths[2].box[0], 5 * c.w / 18, 0.006);
            EXPECT_NEAR(page.paths[5].box[3], c.h - c.h / 12, 0.006);
        }
    }
}

// The steps build on one another: each call leaves files behind that decide which name the next
// one gets. The result is false when the wanted name could be kept and true when another had to be
// taken.
TEST_F(MarkFiles, FreeNamesAreTakenExclusively) {
    const fs::path base = dir_.path() / "~ZUD_Cut.pdf";
    WString name(base.wstring());
    // The name is free, so it is kept. The call also creates the file, which holds the name
    // against a second caller.
    EXPECT_FALSE(writer_.RemoveFileAndSetupNewFileName(name, KvPDF_Writer::ExistingFile::Kept));
    EXPECT_EQ(name, WString(base.wstring()));
    EXPECT_TRUE(fs::exists(base)); // reserved
    // Taken now, and ".1" too: the next free one is ".2".
    fptest::writeFile(fs::path(base.string() + ".1"), "x");
    EXPECT_TRUE(writer_.RemoveFileAndSetupNewFileName(name, KvPDF_Writer::ExistingFile::Kept));
    EXPECT_EQ(name.getUTF8(), base.string() + ".2");
    // A folder of the candidate's name is not a free file name.
    fs::create_directory(base.string() + ".3");
    WString again(base.wstring());
    // Starts from the base name again: base and ".2" are reserved by the calls above, ".1" is the
    // file written by hand and ".3" the folder, which leaves ".4".
    EXPECT_TRUE(writer_.RemoveFileAndSetupNewFileName(again, KvPDF_Writer::ExistingFile::Kept));
    EXPECT_EQ(again.getUTF8(), base.string() + ".4");
    // removeExisting replaces a file the writer made, never one it did not.
    WString mine(base.wstring());
    // False although the file exists: the writer made it, so it may be replaced and the name
    // stays.
    EXPECT_FALSE(writer_.RemoveFileAndSetupNewFileName(mine, KvPDF_Writer::ExistingFile::Removed));
    const fs::path foreign = dir_.path() / "foreign.pdf";
    fptest::writeFile(foreign, "keep");
    WString theirs(foreign.wstring());
    // Asked to remove, the writer still moves on to another name here, because it has no record of
    // making this file.
    EXPECT_TRUE(writer_.RemoveFileAndSetupNewFileName(theirs, KvPDF_Writer::ExistingFile::Removed));
    EXPECT_EQ(fptest::readFile(foreign), "keep");
    EXPECT_FALSE(writer_.deleteCreatedFile(foreign.string()));
    // A made file replaced by another in its place is not deleted either.
    const fs::path swapped(base.string() + ".2");
    fptest::writeFile(dir_.path() / "other", "other");
    // The rename puts a different file at a path the writer has recorded. A check by path alone
    // would delete it, so the identity of the file has to count as well.
    fs::rename(dir_.path() / "other", swapped);
    EXPECT_FALSE(writer_.deleteCreatedFile(swapped.string()));
    EXPECT_TRUE(fs::exists(swapped));
    // The base file was replaced once above under the same name and can still be deleted, so the
    // replacement is on record too.
    EXPECT_TRUE(writer_.deleteCreatedFile(base.string()));
    EXPECT_FALSE(fs::exists(base));
}

TEST_F(MarkFiles, AMarkThatCannotBeSavedRecordsNothing) {
    ImpoFileRef r;
    r.localPath = OSPath((dir_.path() / "missing-folder" / "cut.pdf").wstring());
    // An arbitrary value that a successful save would overwrite with the last page's index;
    // finding it again shows that the reference was left alone.
    r.spareInts[1] = 7;
    TraceCapture trace;
    EXPECT_FALSE(writer_.CreateCutMark(&r, 0.3, 24, "Black"));
    EXPECT_EQ(r.spareInts[1], 7);
    EXPECT_FALSE(trace.has(L"Saved to: "));
    EXPECT_FALSE(fs::exists(fs::path(r.localPath.getPath())));
}

// A first folder of one letter followed by more path becomes a drive, so "/c/jobs" turns into
// "c:\jobs", while "/c" alone has nothing after the letter and just gets its slash turned. A
// longer first folder is taken as a server name. Paths already in Windows form pass through as
// they are. The backslashes are doubled here by C++ escaping.
TEST(MarkLayerPath, WindowsFormsOfThePath) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"/c/jobs/a_Marks.pdf", "c:\\jobs\\a_Marks.pdf"},
        {"/srv/share/a.pdf", "\\\\srv\\share\\a.pdf"},
        {"//srv/share/a.pdf", "\\srv\\share\\a.pdf"},
        {"/c", "\\c"},
        {"C:\\jobs\\a.pdf", "C:\\jobs\\a.pdf"},
    };
    for (const Case& c : cases) {
        // Preset with a text that no case expects, so a conversion that writes nothing shows up as
        // a failure.
        std::string out = "unchanged";
        convertAcroPath2WinPath(out, c.in);
        EXPECT_EQ(out, c.out) << c.in;
    }
    std::string out = "kept";
    convertAcroPath2WinPath(out, "");
    EXPECT_EQ(out, "kept");
}

TEST_F(MarkFiles, InMemoryTheDocumentStaysOpenForTheLayer) {
    // With this off the writer saves nothing: the document stays open and its handle is passed on
    // in the reference, whose holder then has to close it.
    writer_.marksToFiles = false;
    ImpoFileRef r = record("memory.pdf");
    TraceCapture trace;
    ASSERT_TRUE(writer_.CreateSheetLayMark(&r, 5, 30, "Black"));
    EXPECT_FALSE(trace.has(L"Saved to: "));
    EXPECT_FALSE(fs::exists(path(r)));
    ASSERT_NE(r.documentHandle, nullptr);
    EXPECT_EQ(PDDocGetNumPages(r.documentHandle), 2);
    EXPECT_EQ(r.spareInts[1], 1);
    // Closing also sets the caller's handle to null. The second call below therefore gets a null
    // handle and must do nothing with it.
    KvPDFTool::closeHostDocument(r.documentHandle);
    EXPECT_EQ(r.documentHandle, nullptr);
    KvPDFTool::closeHostDocument(r.documentHandle); // once only
}

TEST_F(MarkFiles, AllPrintsOnEveryPlateAndASpotOnItsOwn) {
    // A separation with the plates that must carry ink and those that must stay blank.
    struct Case {
        const char* separation;
        std::vector<std::string> inked, blank;
    } cases[] = {
        {"All", {"Cyan", "Magenta", "Yellow", "Black"}, {}},
        {"Gold", {"Gold"}, {"Cyan", "Magenta", "Yellow", "Black"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.separation);
        ImpoFileRef r = record(std::string("plates-") + c.separation + ".pdf");
        ASSERT_TRUE(writer_.CreateCollatingMark(&r, 20, 40, c.separation));
        const std::map<std::string, bool> plates =
            jttest::inkedPlates(path(r), dir_.path() / (std::string("seps-") + c.separation));
        auto inked = [&](const std::string& plate) {
            const auto it = plates.find(plate);
            // A plate that was not produced at all gets a word of its own, so that it cannot pass
            // for a blank one.
            return it == plates.end() ? std::string("missing") : it->second ? "ink" : "blank";
        };
        for (const std::string& p : c.inked)
            EXPECT_EQ(inked(p), "ink") << p;
        for (const std::string& p : c.blank)
            EXPECT_EQ(inked(p), "blank") << p;
    }
}

namespace {

// A mark placement for the layer tests. document is an index into vFiles and page counts from 0,
// so page 1 is the document's second page. Just the shift of the matrix is set; its other entries
// keep their defaults.
PlacedObjectRec placedMark(int document, int page, double tx, double ty, const double clip[4]) {
    PlacedObjectRec o;
    o.markFlag = 1;
    o.fileIndex = document;
    o.Details.pageInFile = page;
    o.ctm[4] = tx;
    o.ctm[5] = ty;
    std::copy(clip, clip + 4, o.rect);
    std::copy(clip, clip + 4, o.clipRect);
    o.rectGiven = 1;
    return o;
}

// An object that is not a mark, which the layer must leave in place. ord is kept in pageInFile.
PlacedObjectRec placedContent(int ord) {
    PlacedObjectRec o;
    o.markFlag = 0;
    o.Details.pageInFile = ord;
    return o;
}

// Two signatures of two sheets; each front has a content page, a cut mark, a collating mark
// (its second page missing: the mark documents have one page) and a content page after them;
// the backs of the first signature are empty, those of the second carry one sheet-lay mark.
ImpoOutputRec layerResult(const std::vector<ImpoFileRef>& files) {
    ImpoOutputRec r;
    r.sidesCode = 3;
    r.vFiles = files;
    r.numFiles = static_cast<int32_t>(files.size());
    // Larger than any surface used here, so it cuts nothing off.
    const double wide[4] = {0, 0, 1000, 1000};
    // Fits the cut mark placed at 100, 100: its bar of 0.2 runs from x = 100 + 3 to 103.2 and is
    // 24 high, so the clip ends exactly at the bar's right edge.
    const double tight[4] = {100, 100, 103.2, 124};
    for (int s = 0; s < 2; ++s) {
        ImpoSignatureRec sig;
        sig.numSheets = 2;
        for (int t = 0; t < 2; ++t) {
            ImpoSheetRec sheet;
            sheet.sheetNumber = s * 2 + t + 1;
            // The second sheet of a signature is 10 wider, 810 instead of 800, which makes
            // mixed-up pages show in their size. The collating mark likewise shifts by 10 in the
            // second signature.
            const double front[4] = {0, 0, 800.0 + 10 * t, 600};
            std::copy(front, front + 4, sheet.Front.surfaceRect);
            sheet.Front.vPlacedObjects = {placedContent(1), placedMark(0, 0, 100, 100, tight),
                                          placedMark(1, 0, 300 + 10 * s, 200, wide),
                                          placedContent(2)};
            const double back[4] = {0, 0, 700, 500};
            std::copy(back, back + 4, sheet.Back.surfaceRect);
            if (s == 1)
                sheet.Back.vPlacedObjects = {placedMark(2, 1, 50, 60, wide)};
            sig.vSheets.push_back(sheet);
        }
        r.PrintLayout.vSignatures.push_back(sig);
    }
    return r;
}

} // namespace

TEST_F(MarkFiles, TheMarksLayerHasAPagePerMarkedSurface) {
    for (bool memory : {false, true}) {
        SCOPED_TRACE(memory ? "memory" : "files");
        // A writer for each round, since marksToFiles is a setting of the writer.
        KvPDF_Writer w;
        w.marksToFiles = !memory;
        const std::string tag = memory ? "m" : "f";
        std::vector<ImpoFileRef> files = {record(tag + "cut.pdf"), record(tag + "col.pdf"),
                                          record(tag + "lay.pdf")};
        for (ImpoFileRef& f : files) {
            WString name(f.localPath.getPath());
            // Reserves the names for the file round, which makes the files the writer's own. In
            // the memory round a reserved file would itself be left on disk, where none is
            // expected.
            if (!memory)
                w.RemoveFileAndSetupNewFileName(name, KvPDF_Writer::ExistingFile::Kept);
        }
        ASSERT_TRUE(w.CreateCutMark(&files[0], 0.2, 24, "All"));
        ASSERT_TRUE(w.CreateCollatingMark(&files[1], 5, 40, "Black"));
        ASSERT_TRUE(w.CreateSheetLayMark(&files[2], 5, 30, "Black"));
        ImpoOutputRec result = layerResult(files);
        result.vCreatedFiles = files;
        const fs::path layer = dir_.path() / (tag + "_Marks.pdf");
        ASSERT_TRUE(w.createMarksPDF(result, WString(layer.wstring())));
        EXPECT_EQ(qpdfCheck(layer), "");
        for (const ImpoFileRef& f : files) {
            // files is the test's own copy, taken before the layer was made, so a handle in it
            // tells that the mark was built in memory and not that the document is still open.
            EXPECT_EQ(f.documentHandle != nullptr, memory);
            EXPECT_FALSE(fs::exists(path(f))); // the single documents are gone
        }
        // The layer takes the place of the three mark documents in the file list.
        ASSERT_EQ(result.vFiles.size(), 1u);
        EXPECT_EQ(result.numFiles, 1);
        EXPECT_EQ(result.vFiles[0].spareInts[1], 5);
        EXPECT_EQ(result.vFiles[0].Details.texts[1], (memory ? L"m" : L"f") + std::wstring(L"_Marks.pdf"));
        const std::vector<TracedPage> pages = traceMark(layer);
        ASSERT_EQ(pages.size(), 6u); // four fronts, the two marked backs of signature 2
        // Each mark page is one form however often the surfaces place it (pikepdf).
        const fptest::RunResult forms = fptest::runProgram(
            {fptest::python3(), "-c",
             "import pikepdf, sys\n"
             "pdf = pikepdf.open(sys.argv[1])\n"
             "print(sum(1 for o in pdf.objects if isinstance(o, pikepdf.Stream) and "
             "o.get('/Subtype') == '/Form'))",
             layer.string()});
        // Ten placements, two on each of four fronts and one on each of two backs, but three
        // distinct mark pages. The first page of the sheet-lay document is not placed anywhere and
        // so is not brought in.
        EXPECT_EQ(forms.out, "3\n");
        // Page 0: the first front; the cut bar clipped to its clip box, the collating bar
        // moved by its matrix.
        expectPage(pages[0], 800, 600,
                   {{"fill", 0, {103, 100, 103.2, 124}}, {"fill", 0, {337.5, 240, 342.5, 280}}},
                   "");
        EXPECT_NE(pages[0].paths[0].space.find("All"), std::string::npos);
        EXPECT_NEAR(pages[1].w, 810, 0.01);
        // Page 3: the back of sheet 1 of signature 2 has its own box.
        expectPage(pages[3], 700, 500,
                   {{"fill", 0, {50, 60, 80, 65}}, {"fill", 0, {50, 60, 55, 90}}}, "Black");
        // The front of the second sheet of signature 2. The collating mark is placed at x = 310,
        // so its bar starts at 310 + 37.5 = 347.5.
        expectPage(pages[4], 810, 600,
                   {{"fill", 0, {103, 100, 103.2, 124}}, {"fill", 0, {347.5, 240, 352.5, 280}}},
                   "");
        // References: the content objects stay in order, the marks become one reference.
        const ImpoSurfaceRec& f3 = result.PrintLayout.vSignatures[1].vSheets[1].Front;
        // Four objects become three, as the two marks between the content pages are merged into
        // one.
        ASSERT_EQ(f3.vPlacedObjects.size(), 3u);
        EXPECT_EQ(f3.vPlacedObjects[0].markFlag, 0);
        // Layer pages count from 0 in the order signature, sheet, front, back, without the
        // unmarked surfaces. The fronts of signature 1 are 0 and 1, sheet 1 of signature 2 has 2
        // and 3, and this front is 4.
        EXPECT_EQ(f3.vPlacedObjects[1].Details.pageInFile, 4);
        EXPECT_EQ(f3.vPlacedObjects[1].Details.secondFileIndex, 0);
        EXPECT_EQ(f3.vPlacedObjects[1].clipRect[2], 810);
        // The placements are already drawn into the layer page, so its reference has no shift, and
        // its clip is the whole surface, 810 wide.
        EXPECT_EQ(f3.vPlacedObjects[1].ctm[4], 0);
        EXPECT_EQ(f3.vPlacedObjects[2].markFlag, 0);
        EXPECT_TRUE(result.PrintLayout.vSignatures[0].vSheets[0].Back.vPlacedObjects.empty());
        EXPECT_EQ(
            result.PrintLayout.vSignatures[1].vSheets[0].Back.vPlacedObjects[0].Details.pageInFile,
            3);
    }
}

TEST_F(MarkFiles, AFailedLayerLeavesTheSurfacesAndTheMarkFiles) {
    // All three are listed, but the third is not written until later in the test, so the first
    // call meets a missing document.
    std::vector<ImpoFileRef> files = {record("cut.pdf"), record("col.pdf"), record("lay.pdf")};
    ASSERT_TRUE(writer_.CreateCutMark(&files[0], 0.2, 24, "All"));
    ASSERT_TRUE(writer_.CreateCollatingMark(&files[1], 5, 40, "Black"));
    // The third mark document is missing.
    ImpoOutputRec missing = layerResult(files);
    // A copy from before the call, to compare the surfaces with.
    const ImpoOutputRec before = missing;
    TraceCapture trace;
    EXPECT_FALSE(writer_.createMarksPDF(missing, WString((dir_.path() / "x.pdf").wstring())));
    EXPECT_TRUE(trace.has(L"File does not exist: "));
    EXPECT_TRUE(missing.vFiles.empty());
    EXPECT_EQ(missing.PrintLayout.vSignatures[0].vSheets[0].Front.vPlacedObjects.size(),
              before.PrintLayout.vSignatures[0].vSheets[0].Front.vPlacedObjects.size());
    // The mark files have to survive a failed layer; the later cases in this test read them again.
    EXPECT_TRUE(fs::exists(path(files[0])));
    EXPECT_FALSE(fs::exists(dir_.path() / "x.pdf"));
    // No marks at all, and an unwritable layer.
    ImpoOutputRec none = layerResult({});
    for (ImpoSignatureRec& s : none.PrintLayout.vSignatures)
        for (ImpoSheetRec& sheet : s.vSheets) {
            sheet.Front.vPlacedObjects = {placedContent(1)};
            sheet.Back.vPlacedObjects.clear();
        }
    // The tool reports failure as -1 and success as the number of pages, so a layer without pages
    // counts as a failure.
    EXPECT_EQ(KvPDFTool::createMarksPDF(none, (dir_.path() / "y.pdf").string().c_str()), -1);
    EXPECT_TRUE(trace.has(L"No pages created in Marks layer file! Number of Signatures: 2"));
    // With the third document in place, the folder that does not exist is the one thing left to
    // fail.
    ASSERT_TRUE(writer_.CreateSheetLayMark(&files[2], 5, 30, "Black"));
    ImpoOutputRec unwritable = layerResult(files);
    EXPECT_EQ(KvPDFTool::createMarksPDF(
                  unwritable, (dir_.path() / "no-such-folder" / "z.pdf").string().c_str()),
              -1);
    EXPECT_EQ(unwritable.PrintLayout.vSignatures[0].vSheets[0].Front.vPlacedObjects.size(), 4u);
    // The last surface's mark names a page or a document that is not there: found before any
    // surface lets its marks go.
    struct Bad {
        const char* what;
        int document;
        int page;
    };
    // The sheet-lay document has pages 0 and 1, so 7 is not there; the list has three documents,
    // so index 5 is past its end.
    const Bad bads[] = {{"no such page", 2, 7}, {"no such document", 5, 0}};
    for (const Bad& b : bads) {
        SCOPED_TRACE(b.what);
        ImpoOutputRec bad = layerResult(files);
        // The very last surface in layer order. Everything before it is valid, so code that
        // swapped marks for references as it went along would already have changed the earlier
        // surfaces.
        PlacedObjectRec& last = bad.PrintLayout.vSignatures[1].vSheets[1].Back.vPlacedObjects[0];
        last.fileIndex = b.document;
        last.Details.pageInFile = b.page;
        const fs::path file = dir_.path() / "bad.pdf";
        EXPECT_EQ(KvPDFTool::createMarksPDF(bad, file.string().c_str()), -1);
        EXPECT_FALSE(fs::exists(file));
        for (const ImpoSignatureRec& sig : bad.PrintLayout.vSignatures)
            for (const ImpoSheetRec& sheet : sig.vSheets)
                EXPECT_EQ(sheet.Front.vPlacedObjects.size(), 4u);
    }
}

// Describes the placements as JSON, lets pikepdf build a layer from them and compares it page by
// page with the writer's layer. The JSON has to be written before createMarksPDF runs, because
// that call replaces the marks on the surfaces with single references.
TEST_F(MarkFiles, TheLayerDrawsLikeItsMarkPagesPlacedByPikepdf) {
    KvPDF_Writer w;
    std::vector<ImpoFileRef> files = {record("ocut.pdf"), record("ocol.pdf"), record("olay.pdf")};
    ASSERT_TRUE(w.CreateCutMark(&files[0], 0.2, 24, "All"));
    ASSERT_TRUE(w.CreateCollatingMark(&files[1], 5, 40, "Black"));
    ASSERT_TRUE(w.CreateSheetLayMark(&files[2], 5, 30, "Black"));
    ImpoOutputRec result = layerResult(files);
    // The same placements for pikepdf, out of copies of the mark documents.
    std::ostringstream placements;
    // Keeps the decimal point a point under any global locale; a comma would break the JSON.
    placements.imbue(std::locale::classic());
    placements << "{\"docs\": [";
    for (std::size_t i = 0; i < files.size(); ++i) {
        const fs::path copy = dir_.path() / ("copy" + std::to_string(i) + ".pdf");
        // The oracle reads copies, so it does not depend on what making the layer does to the mark
        // documents.
        fs::copy_file(path(files[i]), copy);
        placements << (i ? ", " : "") << "\"" << copy.string() << "\"";
    }
    placements << "], \"pages\": [";
    bool firstPage = true;
    auto numbers = [&](const double* v, int n) {
        placements << "[";
        for (int k = 0; k < n; ++k)
            placements << (k ? ", " : "") << v[k];
        placements << "]";
    };
    // Walks the surfaces in the layer's own page order, front before back, so that page n of one
    // file matches page n of the other.
    for (const ImpoSignatureRec& sig : result.PrintLayout.vSignatures)
        for (const ImpoSheetRec& sheet : sig.vSheets)
            for (const ImpoSurfaceRec* s : {&sheet.Front, &sheet.Back}) {
                std::vector<const PlacedObjectRec*> marks;
                for (const PlacedObjectRec& o : s->vPlacedObjects)
                    if (o.markFlag != 0)
                        marks.push_back(&o);
                // A surface without marks gets no page in the layer, so it must not get one here
                // either.
                if (marks.empty())
                    continue;
                // The comma depends on a flag and not on a loop index, because skipped surfaces
                // would make an index start the list wrongly.
                placements << (firstPage ? "" : ", ") << "{\"box\": ";
                firstPage = false;
                numbers(s->surfaceRect, 4);
                placements << ", \"marks\": [";
                for (std::size_t m = 0; m < marks.size(); ++m) {
                    placements << (m ? ", " : "") << "{\"doc\": " << marks[m]->fileIndex
                               << ", \"page\": " << marks[m]->Details.pageInFile << ", \"clip\": ";
                    numbers(marks[m]->clipRect, 4);
                    placements << ", \"ctm\": ";
                    numbers(marks[m]->ctm, 6);
                    placements << "}";
                }
                placements << "]}";
            }
    placements << "]}";
    const fs::path placementsFile = dir_.path() / "layer.json";
    fptest::writeFile(placementsFile, placements.str());
    const std::string oracle =
        (fptest::sourceDir() / "tests/jobticket/support/layer_oracle.py").string();
    const fs::path expected = dir_.path() / "pikepdf_layer.pdf";
    const fptest::RunResult built = fptest::runProgram(
        {fptest::python3(), oracle, "build", expected.string(), placementsFile.string()});
    ASSERT_EQ(built.exitCode, 0) << built.out;
    const fs::path layer = dir_.path() / "o_Marks.pdf";
    ASSERT_EQ(KvPDFTool::createMarksPDF(result, layer.string().c_str()), 6);
    const fptest::RunResult compared = fptest::runProgram(
        {fptest::python3(), oracle, "compare", layer.string(), expected.string()});
    ASSERT_EQ(compared.exitCode, 0) << compared.out;
    const std::vector<std::vector<double>> shares = fptest::numberRows(compared.out);
    ASSERT_EQ(shares.size(), 6u) << compared.out;
    for (const auto& row : shares) {
        ASSERT_EQ(row.size(), 2u);
        // A row holds two shares for a page. The first has to stay below 0.002, that is 0.2
        // percent; the second has to be above zero, since two empty pages would also agree with
        // each other.
        EXPECT_LT(row[0], 0.002);
        EXPECT_GT(row[1], 0); // the page shows its marks
    }
}
