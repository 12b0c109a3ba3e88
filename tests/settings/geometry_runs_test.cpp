// The geometry model's runs on documents made by ReportLab and Ghostscript in the host: page
// boxes from the content, format and rotation rules, splitting and combining (sequential and
// booklet), marks, proof outlines with their labels, page deletion and addition, one step of
// undo, and a file-list run that gives the same document as the run on the bound document;
// proof marks and their removal over file lists (labels placed by pdftotext -bbox), a list's
// progress and abort part-way, the end of the low-resolution view, the trapped-page warning of
// the bleed and page changes made from outside. Saved copies are judged by pdfinfo -box,
// qpdf --show-npages, qpdf --check, pdftotext, pdfimages and qpdf --json.
#include "settings/geometry_data.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/fixed_point.h"
#include "pdf/doc/page_range.h"
#include "pdf/doc/pdf_tool.h"
#include "pdf/doc/support/doc_fixture.h"
#include "settings/geometry_fixture.h"
#include "settings/message_capture.h"
#include "settings/pagebox_fixture.h"
#include "settings/pdfvt_data.h"
#include "settings/settings_fixture.h"
#include "settings/split_data.h"
#include "support/test_support.h"
#include "support/window_check.h"
#include "toolui/progress_ctrl.h"
#include "toolui/tool_run_context.h"

namespace fs = std::filesystem;
using pageboxtest::expectRect;
using pageboxtest::maskedJson;
using pageboxtest::pdfinfoBox;
using settingstest::HostView;

namespace {

using geotest::makePages;
using geotest::pageCount;
using geotest::pageWords;
using geotest::qpdfClean;

// Holds one test's document from its making to its unbinding. The constructor makes the file,
// changes it, opens it in a host view and binds a model to that view; a test then drives the model
// and judges the copies that save() writes. Member order matters: file reads dir, so dir comes
// first, and since members die in reverse order, model goes before the view and the run it was
// bound with.
struct RunFixture {
    // pages and fill are Python expressions placed into the ReportLab script, and edits are Python
    // lines over `pdf`. GoogleTest's ASSERT macros cannot be used in a constructor, so failures
    // here are only recorded and the test body goes on; that is why tests check bound themselves
    // before they use the model.
    explicit RunFixture(const std::string& pages, const std::string& edits = std::string(),
                        const std::string& fill = "colors.black") {
        EXPECT_TRUE(makePages(file, pages, fill));
        // The edits overwrite the file in place, so they must be done before HostView opens it
        // below.
        if (!edits.empty()) {
            EXPECT_TRUE(geotest::editWithPikepdf(file, edits));
        }
        view = std::make_unique<HostView>(file);
        model = std::make_unique<GeometryData>();
        // The result is kept rather than checked here, so that a test can stop at its own
        // ASSERT_TRUE(f.bound).
        bound = model->AttachDocument(&m.run, view->view());
    }
    // Unbinds while the view and the captured run still exist, since member destruction starts
    // only after this body. A test may have detached and attached again in between; it must leave
    // the model attached or detached in a state where this last call is allowed.
    ~RunFixture() {
        if (model) {
            model->DetachDocument();
        }
    }
    // Writes the document as the view holds it now, with the runs made so far, under dir. Tests
    // call it before and after a run and compare the two copies.
    fs::path save(const std::string& name) {
        const fs::path out = dir.path() / name;
        view->saveCopy(out);
        return out;
    }
    // Builds the range from the page count at the time of the call, such as "1-3" for three pages.
    // Page numbers in range texts are 1-based, unlike those of SetCurrentPage.
    void selectAll() {
        model->SetPageRangeText(("1-" + std::to_string(model->GetNumPages())).c_str());
    }
    // Comes first among the members, so the settings are in place before the model is made and
    // outlive it.
    settingstest::Settings settings;
    fptest::TempDir dir;
    fs::path file = dir.path() / "pages.pdf";
    settingstest::CapturedRun m;
    std::unique_ptr<HostView> view;
    std::unique_ptr<GeometryData> model;
    bool bound = false;
};

} // namespace

// Runs the boxes mode with the content as its source, then undoes it. Pages 1 and 2 have a filled
// rectangle that encloses their text, so the rectangle's corners are the expected box.
TEST(GeometryRuns, ContentBoxesBecomeEachPagesTrimBoxAndUndoRestoresTheFile) {
    WINDOWTEST_NEED_HOST();
    RunFixture f("[(612, 792, (100, 100, 500, 700)), (612, 792, (50, 60, 400, 500)),"
                 " (400, 500, None)]");
    ASSERT_TRUE(f.bound);
    // Taken from a saved copy and not from f.file, so that both sides of the later comparison have
    // gone through the same saving.
    const std::string before = maskedJson(f.save("before.pdf"));
    f.selectAll();
    f.model->SelectMode(GeometryData::kModeBoxes);
    f.model->SelectSet(GeometryData::kSetContent);
    f.model->Apply(nullptr, nullptr, FileRange::AllPages);
    const fs::path after = f.save("after.pdf");
    ASSERT_TRUE(qpdfClean(after));
    expectRect(pdfinfoBox(after, 1, "TrimBox"), {100, 100, 500, 700}, 0.01);
    expectRect(pdfinfoBox(after, 2, "TrimBox"), {50, 60, 400, 500}, 0.01);
    // Page 3 paints its number only.
    const auto t3 = pdfinfoBox(after, 3, "TrimBox");
    ASSERT_EQ(t3.size(), 4u);
    // The text starts at 400 / 2 - 20 = 180, so the box has to start a little to the right of 170
    // and end before 230; a box of the whole page would give 0 and 400.
    EXPECT_GT(t3[0], 170);
    EXPECT_LT(t3[2], 230);
    EXPECT_TRUE(f.model->HasUndo());
    EXPECT_NE(f.m.messages.text().find("0 TrimBox set on 3 pages."), std::string::npos)
        << f.m.messages.text();

    f.model->Undo();
    // The masked JSON covers the whole file structure, so a leftover object or key from the run
    // would show here as well as a wrong box.
    EXPECT_EQ(maskedJson(f.save("undone.pdf")), before);
    // The exact match also demands that the undo's line stands alone, with the lines of the run
    // before it gone.
    EXPECT_EQ(f.m.messages.text(), "0 Undone on 3 pages.\n");
    f.model->Undo();
    EXPECT_EQ(f.m.messages.text(), "0 Nothing to undo.\n");
}

// Each box run is one undo step of its own: after a second run, undo gives the file back as the
// first run left it, not as it was before both.
TEST(GeometryRuns, UndoAfterTwoBoxRunsGivesTheFileAsTheFirstLeftIt) {
    WINDOWTEST_NEED_HOST();
    RunFixture f("[(612, 792, (100, 100, 500, 700)), (612, 792, (50, 60, 400, 500))]");
    ASSERT_TRUE(f.bound);
    f.selectAll();
    f.model->SelectMode(GeometryData::kModeBoxes);
    f.model->SelectSet(GeometryData::kSetContent);
    f.model->Apply(nullptr, nullptr, FileRange::AllPages);
    const fs::path first = f.save("first.pdf");
    expectRect(pdfinfoBox(first, 2, "TrimBox"), {50, 60, 400, 500}, 0.01);
    // Set before the box values are filled in, because the numbers in editedBox below are meant as
    // points.
    f.model->SetLengthUnit(kUnitPoint);
    // Kind 3 is the TrimBox, as the check of the second copy shows; the table of the next test
    // pairs 1 with the CropBox, 2 with the BleedBox and 4 with the ArtBox.
    f.model->boxKind = 3;
    f.model->MakeSourceCustom();
    const double custom[4] = {20, 20, 592, 772};
    // Filled only after MakeSourceCustom, so that the four values written here are the ones Apply
    // finds. Their order is left, bottom, right, top.
    std::copy(custom, custom + 4, f.model->editedBox);
    f.model->Apply(nullptr, nullptr, FileRange::AllPages);
    expectRect(pdfinfoBox(f.save("second.pdf"), 2, "TrimBox"), {20, 20, 592, 772}, 0.01);

    f.model->Undo();
    // The expected side is the copy saved between the two runs. An undo that went back to the
    // start would lose the content boxes and fail here.
    EXPECT_EQ(maskedJson(f.save("undone.pdf")), maskedJson(first));
}

// A box run that changes no page says why: a box past the MediaBox names the box, and for a
// TrimBox or BleedBox the setting that lets the MediaBox follow; the file is left as it was.
TEST(GeometryRuns, ABoxPastTheMediaBoxChangesNoPageAndSaysWhy) {
    WINDOWTEST_NEED_HOST();
    // One row per box kind: the box to set on pages of 612 x 792 points and a part of the message
    // that must follow.
    struct Case {
        int boxKind;
        std::vector<double> box; // points
        const char* said;
    };
    // Each box leaves the MediaBox on at least one side: -20 and 632 on the first row, 700 against
    // a width of 612 on the second, -5 on the third, 620 on the last. The CropBox and ArtBox texts
    // end in a line break, which pins that their message stops there and does not offer to let the
    // MediaBox follow.
    const Case cases[] = {
        {3,
         {-20, -20, 632, 812},
         "No page was changed: the TrimBox reaches past the MediaBox of the pages. Set it inside "
         "the MediaBox, or let the MediaBox follow (\"MediaBox = BleedBox +\")."},
        {2,
         {0, 0, 700, 792},
         "the BleedBox reaches past the MediaBox of the pages. Set it inside the MediaBox, or"},
        {1,
         {-5, 0, 612, 792},
         "the CropBox reaches past the MediaBox of the pages. Set it inside the MediaBox.\n"},
        {4,
         {10, 10, 620, 700},
         "the ArtBox reaches past the MediaBox of the pages. Set it inside the MediaBox.\n"},
    };
    // A new fixture for each row, so that no row sees the boxes, messages or undo state of
    // another.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.said);
        RunFixture f("[(612, 792, (100, 100, 500, 700)), (612, 792, (50, 60, 400, 500))]");
        ASSERT_TRUE(f.bound);
        const std::string before = maskedJson(f.save("before.pdf"));
        f.selectAll();
        f.model->SelectMode(GeometryData::kModeBoxes);
        f.model->SetLengthUnit(kUnitPoint);
        f.model->boxKind = c.boxKind;
        f.model->MakeSourceCustom();
        std::copy(c.box.begin(), c.box.end(), f.model->editedBox);
        f.model->Apply(nullptr, nullptr, FileRange::AllPages);
        EXPECT_NE(f.m.messages.text().find(c.said), std::string::npos) << f.m.messages.text();
        // The message alone would not prove that nothing was written; the copy must also match the
        // one saved before the run.
        EXPECT_EQ(maskedJson(f.save("after.pdf")), before);
    }
}

// Uses an upright, a square and a landscape page, so that the rule is checked on both sides of its
// limit and on the limit itself.
TEST(GeometryRuns, LandscapeRuleTurnsOnlyLandscapePagesAndScalingScalesTheMediaBox) {
    WINDOWTEST_NEED_HOST();
    RunFixture f("[(612, 792, None), (500, 500, None), (792, 612, None)]");
    ASSERT_TRUE(f.bound);
    f.selectAll();
    f.model->SelectMode(GeometryData::kModeFormat);
    f.model->rotationOn = true;
    // With rotation 3 only the page that is wider than high turns: 792 x 612 becomes 612 x 792,
    // while 612 x 792 and the square 500 x 500 stay. Scale mode 3 leaves the sizes of these pages
    // alone, so a changed box can come from the turn only.
    f.model->rotation = 3;
    f.model->scaleMode = 3;
    f.model->Apply(nullptr, nullptr, FileRange::AllPages);
    fs::path out = f.save("turned.pdf");
    expectRect(pdfinfoBox(out, 1, "MediaBox"), {0, 0, 612, 792});
    expectRect(pdfinfoBox(out, 2, "MediaBox"), {0, 0, 500, 500});
    expectRect(pdfinfoBox(out, 3, "MediaBox"), {0, 0, 612, 792});
    EXPECT_NE(f.m.messages.text().find(" turned."), std::string::npos) << f.m.messages.text();

    // The second run works on the result of the first. Rotation is switched off so that only the
    // two factors act: page 1 goes from 612 x 792 to 612 * 0.5 = 306 by 792 * 0.25 = 198.
    f.model->rotationOn = false;
    f.model->scaleMode = 0;
    f.model->pageScaleX = 0.5;
    f.model->pageScaleY = 0.25;
    f.model->Apply(nullptr, nullptr, FileRange::AllPages);
    out = f.save("scaled.pdf");
    expectRect(pdfinfoBox(out, 1, "MediaBox"), {0, 0, 306, 198});
    EXPECT_TRUE(qpdfClean(out));
}

// Each block has a fixture of its own, as a combining run changes the number of pages that the
// next block starts from.
TEST(GeometryRuns, CombiningPairsPagesSequentiallyOrAsABookletOfTheWholeDocument) {
    WINDOWTEST_NEED_HOST();
    const std::string seven = "[(300, 400, None)] * 7";
    {
        RunFixture f(seven);
        ASSERT_TRUE(f.bound);
        f.selectAll();
        f.model->SelectMode(GeometryData::kModeSplit);
        f.model->SetSplitMode(1);
        // Pairing 1 is the booklet order. Of seven pages the first six form the booklet and the
        // seventh is left over as a page of its own, which gives 3 + 1 = 4 pages.
        f.model->pairing = 1;
        f.model->Apply(nullptr, nullptr, FileRange::AllPages);
        const fs::path out = f.save("booklet.pdf");
        EXPECT_EQ(pageCount(out), 4);
        EXPECT_TRUE(qpdfClean(out));
        // The two page numbers of each pair add up to 7, and the lower one changes sides from pair
        // to pair: 6 and 1, 2 and 5, 4 and 3. The order of the words shows which page stands on
        // the left.
        EXPECT_EQ(pageWords(out, 1), "Page 6 Page 1");
        EXPECT_EQ(pageWords(out, 2), "Page 2 Page 5");
        EXPECT_EQ(pageWords(out, 3), "Page 4 Page 3");
        EXPECT_EQ(pageWords(out, 4), "Page 7");
        // Two pages of 300 points side by side are 600 wide, and the height stays 400.
        expectRect(pdfinfoBox(out, 1, "MediaBox"), {0, 0, 600, 400});
        EXPECT_NE(f.m.messages.text().find("3 pages combined."), std::string::npos)
            << f.m.messages.text();
    }
    {
        // Pages 2 to 7 are no whole booklet: nothing happens.
        RunFixture f(seven);
        f.model->SetPageRangeText("2-7");
        f.model->SelectMode(GeometryData::kModeSplit);
        f.model->SetSplitMode(1);
        f.model->pairing = 1;
        f.model->Apply(nullptr, nullptr, FileRange::AllPages);
        // The count is still seven, so not even part of the range was paired.
        EXPECT_EQ(pageCount(f.save("none.pdf")), 7);
    }
    {
        RunFixture f("[(300, 400, None)] * 4");
        f.selectAll();
        f.model->SelectMode(GeometryData::kModeSplit);
        f.model->SetSplitMode(1);
        // With across switched off the two pages of a pair stand one above the other: the width
        // stays 300 and the height becomes 400 + 400 = 800. Pairing is left at its default here,
        // and four pages give two pairs.
        f.model->SetSplitAcross(false);
        f.model->Apply(nullptr, nullptr, FileRange::AllPages);
        const fs::path out = f.save("pairs.pdf");
        EXPECT_EQ(pageCount(out), 2);
        expectRect(pdfinfoBox(out, 1, "MediaBox"), {0, 0, 300, 800});
        // One page selected: nothing to combine, reported at level 2.
        f.model->SetPageRangeText("1");
        // Empties the log, so that the exact match below sees the line of this run alone. The
        // number at the start of each captured line is its level.
        f.m.messages.Clear();
        f.model->Apply(nullptr, nullptr, FileRange::AllPages);
        EXPECT_EQ(pageCount(f.save("one.pdf")), 2);
        EXPECT_EQ(f.m.messages.text(), "2 0 pages combined.\n");
    }
}

// Cuts two pages of 600 points into a part of 200 and a rest of 400, and checks that the model
// follows the new page count.
TEST(GeometryRuns, SplittingInTwoCutsEachPageAtThePartSize) {
    WINDOWTEST_NEED_HOST();
    RunFixture f("[(600, 400, None), (600, 400, None)]");
    ASSERT_TRUE(f.bound);
    // Comes before SetSplitSize, because the 200 given there is read in the model's length unit.
    f.model->SetLengthUnit(kUnitPoint);
    f.selectAll();
    f.model->SelectMode(GeometryData::kModeSplit);
    f.model->SetSplitMode(0);
    // There is split data to work with once split mode 0 has been chosen; the calls below that set
    // the count and size rely on it.
    ASSERT_NE(f.model->split(), nullptr);
    EXPECT_EQ(f.model->SetSplitCount(2), 2);
    // Index 0 is the first part. No size is given for the second: it takes what is left, 600 - 200
    // = 400.
    f.model->SetSplitSize(0, 200);
    f.model->Apply(nullptr, nullptr, FileRange::AllPages);
    const fs::path out = f.save("split.pdf");
    ASSERT_EQ(pageCount(out), 4);
    EXPECT_TRUE(qpdfClean(out));
    const auto m1 = pdfinfoBox(out, 1, "MediaBox");
    const auto m2 = pdfinfoBox(out, 2, "MediaBox");
    ASSERT_EQ(m1.size(), 4u);
    EXPECT_NEAR(m1[2] - m1[0], 200, 0.5);
    EXPECT_NEAR(m2[2] - m2[0], 400, 0.5);
    // The bound model must count the new pages without being bound again, and its range grows from
    // the two pages selected to the four parts they became. A range left at two would make the
    // next run miss half of the parts.
    EXPECT_EQ(f.model->GetNumPages(), 4);
    EXPECT_EQ(f.model->pageRange().count(), 4);
}

// Marks need room outside the trimmed page, so this run has to enlarge the MediaBox to negative
// coordinates while the page content stays where it is.
TEST(GeometryRuns, MarksGrowTheMediaBoxAroundTheTrimBox) {
    WINDOWTEST_NEED_HOST();
    RunFixture f("[(612, 792, (0, 0, 612, 792))]");
    ASSERT_TRUE(f.bound);
    f.model->SetLengthUnit(kUnitPoint);
    f.model->SelectMode(GeometryData::kModeMarks);
    f.model->SetPageRangeText("1");
    f.model->Apply(nullptr, nullptr, FileRange::AllPages);
    const fs::path out = f.save("marks.pdf");
    EXPECT_TRUE(qpdfClean(out));
    // Offset 8 and length 24 points on every side.
    expectRect(pdfinfoBox(out, 1, "MediaBox"), {-32, -32, 644, 824}, 0.01);
    // The document was made without a TrimBox, and a page without one falls back to its larger
    // boxes. Getting the old page area here while the MediaBox is 32 points larger on each side
    // therefore means that the run wrote a TrimBox.
    expectRect(pdfinfoBox(out, 1, "TrimBox"), {0, 0, 612, 792}, 0.01);
    EXPECT_NE(f.m.messages.text().find("Marks added to 1 page."), std::string::npos);
}

TEST(GeometryRuns, ProofOutlinesCarryTheirSizeLabel) {
    WINDOWTEST_NEED_HOST();
    // The page is 210 x 297 mm given in points: 210 * 72 / 25.4 = 595.276. The label is checked
    // for that "210".
    RunFixture f("[(595.276, 841.89, None)]");
    ASSERT_TRUE(f.bound);
    f.model->SelectMode(GeometryData::kModeProofColor);
    f.model->SetPageRangeText("1");
    f.model->Apply(nullptr, nullptr, FileRange::AllPages);
    const fs::path out = f.save("proof.pdf");
    EXPECT_TRUE(qpdfClean(out));
    EXPECT_NE(pageWords(out, 1).find("210"), std::string::npos) << pageWords(out, 1);
    EXPECT_NE(f.m.messages.text().find("1 outline drawn"), std::string::npos);
    // The model must notice the proof colour that its own run has just brought into the document.
    EXPECT_TRUE(f.model->IsProofColorUsed());
}

// The deletion functions return the number of pages removed, so a refusal shows as 0.
TEST(GeometryRuns, DeletingEveryPageIsRefusedAndEvenPagesGoOneByOne) {
    WINDOWTEST_NEED_HOST();
    RunFixture f("[(300, 400, None)] * 4");
    ASSERT_TRUE(f.bound);
    // The first three texts all cover the whole document in different spellings, so the answer has
    // to come from the set of pages and not from the form of the text.
    struct Case {
        const char* pages;
        bool can;
    } cases[] = {
        {"1-4", false}, {"1-2,3-4", false}, {"1,2,3,4", false}, {"2-4", true}, {"1,3", true}};
    for (const Case& c : cases) {
        f.model->SetPageRangeText(c.pages);
        EXPECT_EQ(f.model->CanDeletePages(), c.can) << c.pages;
    }
    f.model->SetPageRangeText("1-4");
    EXPECT_EQ(f.model->DeletePages(), 0);
    // The mode filters the range set above: of pages 1 to 4 only 2 and 4 are left, so two pages
    // stay and the deletion is allowed.
    f.model->SetPageRangeMode(PageRange::kEvenPages);
    EXPECT_EQ(f.model->DeletePages(), 2);
    const fs::path out = f.save("odd.pdf");
    EXPECT_EQ(pageCount(out), 2);
    // Once page 2 is gone, the old page 4 stands third. Finding "Page 3" on the second page shows
    // that this shift did not make the run take the wrong page.
    EXPECT_EQ(pageWords(out, 2), "Page 3");
    EXPECT_NE(f.m.messages.text().find("0 2 pages deleted."), std::string::npos);

    // With true the empty page goes in front, here before the first page; the test with records
    // below passes false and gets it behind. No words on page 1 and "Page 1" on page 2 show the
    // order.
    f.model->AddEmptyPage(true);
    const fs::path added = f.save("added.pdf");
    EXPECT_EQ(pageCount(added), 3);
    EXPECT_EQ(pageWords(added, 1), "");
    EXPECT_EQ(pageWords(added, 2), "Page 1");
    EXPECT_TRUE(qpdfClean(added));
}

TEST(GeometryRuns, AFileListRunGivesTheDocumentOfTheRunOnTheBoundDocument) {
    WINDOWTEST_NEED_HOST();
    RunFixture f("[(612, 792, (100, 100, 300, 400)), (792, 612, None), (500, 700, None)]");
    ASSERT_TRUE(f.bound);
    // Copied before any run, so the file and the bound document start out the same.
    const fs::path copy = f.dir.path() / "copy.pdf";
    fs::copy_file(f.file, copy);
    f.model->SetLengthUnit(kUnitPoint);
    f.selectAll();
    f.model->SelectMode(GeometryData::kModeFormat);
    // Scale mode 2 fits the pages to fitWidth and fitHeight, which are points here because of the
    // unit set above.
    f.model->scaleMode = 2;
    f.model->fitWidth = 420;
    f.model->fitHeight = 595;
    f.model->rotationOn = true;
    f.model->rotation = 3;
    const char* files[] = {copy.c_str()};
    // Starts as the opposite of the value expected, so the check after Apply proves that the call
    // wrote it. The second Apply then has to turn it from false to true.
    bool onBound = true;
    f.model->Apply(copy.c_str(), &onBound, FileRange::AllPages);
    EXPECT_FALSE(onBound);
    f.model->ApplyFiles(files, 0, FileRange::AllPages); // nothing
    f.model->Apply(nullptr, &onBound, FileRange::AllPages);
    EXPECT_TRUE(onBound);
    const fs::path bound = f.save("bound.pdf");
    EXPECT_TRUE(qpdfClean(copy));
    // One set of model settings, applied once to a closed file and once to the open document, must
    // end in the same structure, not just in the same look.
    EXPECT_EQ(maskedJson(copy), maskedJson(bound));
    // Page 2 was landscape, 792 x 612. It has to be turned to upright as well as fitted to end at
    // 420 x 595.
    expectRect(pdfinfoBox(copy, 2, "MediaBox"), {0, 0, 420, 595}, 0.5);
}

namespace {

// The colour (three values) of the pixel at x, y (from the top left) of page 1 rendered by
// mutool at 72 dpi.
std::string pixelAt(const fs::path& file, int x, int y) {
    // The image goes next to the PDF, so each saved copy has a render of its own.
    const fs::path ppm = file.string() + ".ppm";
    if (fptest::runProgram({"mutool", "draw", "-r", "72", "-o", ppm.string(), file.string(), "1"})
            .exitCode != 0)
        return "no render";
    // At 72 dpi one pixel is one point, so x can be read as a page coordinate, while y counts down
    // from the top. The image array takes the row first, hence argv[3] before argv[2]. The output
    // keeps the line break of print, which is why the colours compared below end in one.
    return settingstest::runPython(
        "import sys, numpy\n"
        "data = open(sys.argv[1], 'rb').read()\n"
        "parts = data.split(maxsplit=4)\n"
        "w, h = int(parts[1]), int(parts[2])\n"
        "img = numpy.frombuffer(parts[4][-w * h * 3:], numpy.uint8).reshape(h, w, 3)\n"
        "print(*img[int(sys.argv[3]), int(sys.argv[2])])\n",
        {ppm.string(), std::to_string(x), std::to_string(y)});
}

} // namespace

TEST(GeometryBleed, ContentAtTheTrimEdgesIsFoundAndExtendedButMarksInAllAreNot) {
    WINDOWTEST_NEED_HOST();
    // Page 1: cyan to the TrimBox on every side; page 2: the same rectangle in "All"; page 3:
    // content ending 5 mm inside the TrimBox; page 4: a page-filling rectangle without TrimBox.
    RunFixture f("[(612, 792, (36, 36, 576, 756)), (612, 792, (36, 36, 576, 756)),"
                 " (612, 792, (50.2, 50.2, 561.8, 741.8)), (612, 792, (0, 0, 612, 792))]",
                 "for p in pdf.pages[:3]:\n    p.obj.TrimBox = [36, 36, 576, 756]\n",
                 "colors.CMYKColorSep(1, 0, 0, 0, spotName='Cyan Spot') if i != 1 else "
                 "colors.CMYKColorSep(1, 1, 1, 1, spotName='All')");
    ASSERT_TRUE(f.bound);
    // Choosing the mode already analyses the current page and reports on it. The four places on
    // page 1 are its four sides.
    f.model->SelectMode(GeometryData::kModeBleed);
    EXPECT_EQ(f.m.messages.text(), "1 Page 1:  bleed is missing at 4 places.\n");
    // The page index is 0-based and the message 1-based, so 1 gives "Page 2". Each change of page
    // replaces the line of the page before, as the exact matches show.
    f.model->SetCurrentPage(1);
    EXPECT_EQ(f.m.messages.text(), "0 Page 2:  no bleed is missing.\n");
    f.model->SetCurrentPage(2);
    EXPECT_EQ(f.m.messages.text(), "0 Page 3:  no bleed is missing.\n");
    f.model->SetCurrentPage(0);
    // The copy serves twice: its pixels show that the bleed zone was empty, and its JSON is what
    // undo has to bring back.
    const fs::path before = f.save("before.pdf");
    const std::string json = maskedJson(before);

    f.selectAll();
    f.model->Apply(nullptr, nullptr, FileRange::AllPages);
    const fs::path after = f.save("after.pdf");
    ASSERT_TRUE(qpdfClean(after));
    EXPECT_EQ(pageCount(after), 4);
    // A MediaBox that holds the bleed stays; one that does not grows to hold it.
    const double b = 3 * 72 / 25.4;
    // The bleed of page 1 starts at 36 - 8.5 = 27.5, well inside the MediaBox, so the box must not
    // grow.
    expectRect(pdfinfoBox(after, 1, "MediaBox"), {0, 0, 612, 792});
    // Page 4 has no TrimBox and its content fills the page, so the bleed reaches outside on each
    // side: 3 mm are 8.504 points, which gives -8.504 on the left and 620.504 on the right.
    expectRect(pdfinfoBox(after, 4, "MediaBox"), {-b, -b, 612 + b, 792 + b}, 0.02);
    // The bleed zone left of the TrimBox (x 27.5 to 36) is painted now.
    EXPECT_EQ(pixelAt(before, 30, 400), "255 255 255\n");
    // Compares with a pixel in the middle of the content, so the test needs no knowledge of how
    // the renderer shows the spot colour.
    EXPECT_EQ(pixelAt(after, 30, 400), pixelAt(after, 200, 400));
    EXPECT_NE(pixelAt(after, 30, 400), "255 255 255\n");
    // At x 20 the page lies beyond the 3 mm, which end at 27.5, so the content must not have been
    // stretched to the page edge.
    EXPECT_EQ(pixelAt(after, 20, 400), "255 255 255\n");
    const std::string lines = f.m.messages.text();
    // The exact text fixes the order of the pages and shows that only pages 1 and 4 were extended:
    // each report of missing bleed is followed by its own line, and pages 2 and 3 have none.
    EXPECT_EQ(lines, "1 Page 1:  bleed is missing at 4 places.\n"
                     "0 The content was extended into the bleed.\n"
                     "0 Page 2:  no bleed is missing.\n"
                     "0 Page 3:  no bleed is missing.\n"
                     "1 Page 4:  bleed is missing at 4 places.\n"
                     "0 The content was extended into the bleed.\n");
    // The changed page is analysed anew.
    f.model->SetCurrentPage(1);
    // Going to another page and back makes page 1 the current page again, now with its bleed in
    // place.
    f.model->SetCurrentPage(0);
    EXPECT_EQ(f.m.messages.text(), "0 Page 1:  no bleed is missing.\n");

    f.model->Undo();
    EXPECT_EQ(maskedJson(f.save("undone.pdf")), json);
}

// The BleedBox lies 36 - 30.33 = 5.67 points, or 2 mm, outside the TrimBox, which is less than the
// bleed distance of 3 mm.
TEST(GeometryBleed, ABleedBoxLimitsTheBleedAndFilesAreLeftAlone) {
    WINDOWTEST_NEED_HOST();
    RunFixture f("[(612, 792, (36, 36, 576, 756))]",
                 "p = pdf.pages[0].obj\np.TrimBox = [36, 36, 576, 756]\n"
                 "p.BleedBox = [30.33, 30.33, 581.67, 761.67]\n",
                 "colors.CMYKColorSep(0, 1, 0, 0, spotName='Magenta Spot')");
    ASSERT_TRUE(f.bound);
    const fs::path other = f.dir.path() / "other.pdf";
    fs::copy_file(f.file, other);
    // Raw bytes instead of masked JSON: the file must not even be saved anew.
    const std::string untouched = fptest::readFile(other);
    f.model->SelectMode(GeometryData::kModeBleed);
    f.model->SetPageRangeText("1");
    // Needed besides the bytes of the other file, because the list runs below could also have
    // acted on the bound document by mistake.
    const std::string json = maskedJson(f.save("start.pdf"));
    // A file of the list is not changed, nor is the bound document once per file.
    const char* files[] = {other.c_str(), other.c_str()};
    bool onBound = true;
    f.model->Apply(other.c_str(), &onBound, FileRange::AllPages);
    EXPECT_FALSE(onBound);
    f.model->ApplyFiles(files, 2, FileRange::AllPages);
    EXPECT_EQ(fptest::readFile(other), untouched);
    EXPECT_EQ(maskedJson(f.save("still.pdf")), json);
    f.model->Apply(nullptr, nullptr, FileRange::AllPages);
    // 2 mm of BleedBox, not 3 mm of bleed distance.
    const fs::path out = f.save("limited.pdf");
    // The BleedBox starts at 30.33. Pixel 31 lies inside and must be painted, pixel 29 outside and
    // must stay white; with the full 3 mm the paint would start at 27.5 and reach pixel 29 too.
    EXPECT_NE(pixelAt(out, 31, 400), "255 255 255\n");
    EXPECT_EQ(pixelAt(out, 29, 400), "255 255 255\n");
}

// Page 1 is 420 mm wide and holds exactly two tiles of 210 mm. Page 2 is 215 mm wide, so a second
// tile takes the 5 mm that are left. Both are one tile high.
TEST(GeometryProofMarks, TilesAreNumberedAcrossTheRunAndTakeTheRemainder) {
    WINDOWTEST_NEED_HOST();
    const double mm = 72 / 25.4;
    const std::string a3 =
        "(" + std::to_string(420 * mm) + ", " + std::to_string(297 * mm) + ", None)";
    const std::string wide =
        "(" + std::to_string(215 * mm) + ", " + std::to_string(297 * mm) + ", None)";
    RunFixture f("[" + a3 + ", " + wide + "]");
    ASSERT_TRUE(f.bound);
    // Tile sizes are read in the model's length unit. This test leaves the unit at its default,
    // and the labels show the sizes in mm.
    f.model->tileWidth = 210;
    f.model->tileHeight = 297;
    f.model->SetPageRangeText("1-2");
    // The return value is the number of outlines over the whole run: 2 on page 1 and 2 on page 2.
    // A null file name means the bound document.
    EXPECT_EQ(f.model->MarkTiles(nullptr, FileRange::AllPages), 4);
    const fs::path out = f.save("tiles.pdf");
    EXPECT_TRUE(qpdfClean(out));
    // Two tiles in one row on the A3 page; a second column of 5 mm on the wider page.
    EXPECT_EQ(pageWords(out, 1).substr(0, 48), "1) 210.0 x 297.0 mm 2) 210.0 x 297.0 mm Page 1");
    // Numbering goes on from page 1, so the tiles here are 3 and 4 and not 1 and 2.
    const std::string second = pageWords(out, 2);
    EXPECT_NE(second.find("3) 210.0 x 297.0 mm"), std::string::npos) << second;
    // The 5 mm column's label runs off the page: its number is what pdftotext keeps.
    EXPECT_NE(second.find("4)"), std::string::npos) << second;
    EXPECT_EQ(f.m.messages.text(), "0 4 outlines drawn in the proof colour.\n");

    // Without labels only outlines are drawn; split parts get one outline each.
    f.model->proofLabels = false;
    // The count is of outlines, so it stays at 4 when the labels are switched off.
    EXPECT_EQ(f.model->MarkTiles(nullptr, FileRange::AllPages), 4);
    f.model->SelectMode(GeometryData::kModeSplit);
    f.model->SetSplitCount(3);
    // Three parts on each of the two pages give 6 outlines. The pages are only marked, not cut.
    EXPECT_EQ(f.model->MarkSplitParts(nullptr, FileRange::AllPages), 6);
    const fs::path parts = f.save("parts.pdf");
    EXPECT_TRUE(qpdfClean(parts));
    EXPECT_EQ(pageWords(parts, 1).find("5)"), std::string::npos);
}

namespace {

// Two pages of 400 x 300 points with a filled rectangle, written by cairo.
bool makeCairoPages(const fs::path& out) {
    // The script prints ok as its last step, so an exception or a missing cairo module gives
    // another output and the function returns false.
    return settingstest::runPython("import sys, cairo\n"
                                   "s = cairo.PDFSurface(sys.argv[1], 400, 300)\n"
                                   "c = cairo.Context(s)\n"
                                   "for i in range(2):\n"
                                   "    c.set_source_rgb(0.1, 0.3, 0.8)\n"
                                   "    c.rectangle(50, 50, 200, 100)\n"
                                   "    c.fill()\n"
                                   "    c.show_page()\n"
                                   "s.finish()\nprint('ok')\n",
                                   {out.string()}) == "ok\n";
}

// Two pages of 400 x 300 points written by Ghostscript.
bool makeGhostscriptPages(const fs::path& out) {
    // Each showpage ends a page, and the page size set at the start holds for both.
    return doctest::ghostscriptPdf("<< /PageSize [400 300] >> setpagedevice\n"
                                   "0 0 1 setrgbcolor 50 50 200 100 rectfill showpage\n"
                                   "1 0 0 setrgbcolor 60 60 100 100 rectfill showpage\n",
                                   out);
}

// A ReportLab file whose second page qpdf turned by 90 degrees.
bool makeQpdfRotatedPages(const fs::path& out) {
    // ReportLab writes an intermediate file, since qpdf reads one file and writes another. The
    // range after the colon limits the turn to page 2, which gets its turn as a page rotation
    // while its content stays landscape.
    const fs::path in = out.string() + ".in.pdf";
    return makePages(in, "[(400, 300, (50, 50, 250, 150))] * 2") &&
           fptest::runProgram({"qpdf", "--rotate=+90:2", in.string(), out.string()}).exitCode == 0;
}

} // namespace

TEST(GeometryProducers, FormatAndSplitRunsOnCairoGhostscriptAndQpdfFilesMatchTheFileListRun) {
    WINDOWTEST_NEED_HOST();
    // The maker is a plain function pointer, so the producers run through one and the same test
    // body.
    struct Case {
        const char* producer;
        bool (*make)(const fs::path&);
        double secondRest; // what the cut leaves of the second page
    } cases[] = {
        {"cairo", makeCairoPages, 100},
        {"Ghostscript", makeGhostscriptPages, 100},
        // Turned upright at binding, the page is 150 points wide after scaling.
        {"qpdf --rotate", makeQpdfRotatedPages, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.producer);
        // Built by hand instead of with RunFixture, as that one always makes its file with
        // ReportLab. The order is the same: settings first, then the directory, the run, the view
        // and last the model.
        settingstest::Settings settings("GeoLenUnit=2\n");
        fptest::TempDir dir;
        const fs::path file = dir.path() / "in.pdf";
        ASSERT_TRUE(c.make(file));
        const fs::path copy = dir.path() / "copy.pdf";
        fs::copy_file(file, copy);
        settingstest::CapturedRun m;
        HostView view(file);
        GeometryData model;
        ASSERT_TRUE(model.AttachDocument(&m.run, view.view()));
        model.SetPageRangeText("1-2");
        // Scaled to half its width and height, then cut in two across.
        model.SelectMode(GeometryData::kModeFormat);
        // Mode 0 scales by factors: 400 x 300 becomes 200 x 150, and the page that qpdf turned
        // goes from 300 x 400 to 150 x 200.
        model.scaleMode = 0;
        model.pageScaleX = model.pageScaleY = 0.5;
        const char* files[] = {copy.c_str()};
        // Each step is run on the file and then on the bound document before the mode changes, so
        // both see the same settings in the same order.
        model.ApplyFiles(files, 1, FileRange::AllPages);
        model.Apply(nullptr, nullptr, FileRange::AllPages);
        model.SelectMode(GeometryData::kModeSplit);
        // No part size is given, so the cut lies at half the width of the first page, 200 / 2 =
        // 100 points, and this position is used on the second page as well.
        model.SetSplitMode(0);
        model.ApplyFiles(files, 1, FileRange::AllPages);
        model.Apply(nullptr, nullptr, FileRange::AllPages);
        const fs::path bound = dir.path() / "bound.pdf";
        view.saveCopy(bound);
        // Done by hand because no fixture does it here, and while the view is still there.
        model.DetachDocument();
        EXPECT_TRUE(qpdfClean(copy));
        EXPECT_TRUE(qpdfClean(bound));
        EXPECT_EQ(pageCount(copy), 4);
        EXPECT_EQ(pageCount(bound), 4);
        EXPECT_EQ(maskedJson(copy), maskedJson(bound));
        // The parts are the first page's halves (100 points); the second page keeps the rest.
        const auto third = pdfinfoBox(bound, 3, "TrimBox");
        const auto fourth = pdfinfoBox(bound, 4, "TrimBox");
        ASSERT_EQ(third.size(), 4u);
        ASSERT_EQ(fourth.size(), 4u);
        // Output pages 3 and 4 come from the second input page. The cut at 100 leaves 200 - 100 =
        // 100 points for the cairo and Ghostscript files, but 150 - 100 = 50 for the turned page.
        EXPECT_NEAR(third[2] - third[0], 100, 0.5);
        EXPECT_NEAR(fourth[2] - fourth[0], c.secondRest, 0.5);
    }
}

// The reading direction in the viewer preferences changes the order of the parts, not the place of
// the cut.
TEST(GeometryProducers, ARightToLeftDocumentKeepsItsRightHalfFirst) {
    WINDOWTEST_NEED_HOST();
    RunFixture f("[(600, 400, None)]",
                 "from pikepdf import Dictionary, Name\n"
                 "pdf.Root.ViewerPreferences = Dictionary(Direction=Name.R2L)\n");
    ASSERT_TRUE(f.bound);
    f.model->SetLengthUnit(kUnitPoint);
    f.model->SetPageRangeText("1");
    f.model->SelectMode(GeometryData::kModeSplit);
    f.model->SetSplitMode(0);
    // Part 0 is still the left 200 points, as the second output page shows with its box from 0 to
    // 200; only the order in which the parts are put into the document is reversed.
    f.model->SetSplitSize(0, 200);
    f.model->Apply(nullptr, nullptr, FileRange::AllPages);
    const fs::path out = f.save("r2l.pdf");
    ASSERT_EQ(pageCount(out), 2);
    EXPECT_TRUE(qpdfClean(out));
    // The rest of the cut (the right part, 400 points) stays first.
    expectRect(pdfinfoBox(out, 1, "TrimBox"), {200, 0, 600, 400}, 0.01);
    expectRect(pdfinfoBox(out, 2, "TrimBox"), {0, 0, 200, 400}, 0.01);
}

TEST(GeometryProducers, AnEmptyPageGoesIntoEveryRecordOfAPdfVtDocument) {
    WINDOWTEST_NEED_HOST();
    RunFixture f("[(300, 400, None)] * 4");
    ASSERT_TRUE(f.bound);
    // The model lets go of the document before PDFVTData binds to the same view, and is bound
    // again afterwards, so that it reads the records at that point.
    f.model->DetachDocument();
    {
        PDFVTData records;
        ASSERT_TRUE(records.AttachDocument(&f.m.run, f.view->view()));
        // Four pages in records of two pages each give two records: pages 1 and 2, and pages 3 and
        // 4.
        ASSERT_TRUE(records.MakeRecords(2));
        records.DetachDocument();
    }
    ASSERT_TRUE(f.model->AttachDocument(&f.m.run, f.view->view()));
    // Without a record tree the call below would have no records to repeat the page in, so the
    // test stops here if the model did not find it.
    ASSERT_NE(f.model->recordTree(), nullptr);
    f.model->AddEmptyPage(false);
    const fs::path out = f.save("records.pdf");
    EXPECT_TRUE(qpdfClean(out));
    EXPECT_EQ(pageCount(out), 6);
    // After the first page of each record.
    EXPECT_EQ(pageWords(out, 1), "Page 1");
    // One call adds a page to both records, 4 + 2 = 6: Page 1, empty, Page 2, Page 3, empty, Page
    // 4. The empty pages are therefore the second and the fifth.
    EXPECT_EQ(pageWords(out, 2), "");
    EXPECT_EQ(pageWords(out, 3), "Page 2");
    EXPECT_EQ(pageWords(out, 5), "");
    EXPECT_NE(f.m.messages.text().find("An empty page was added."), std::string::npos);
}

namespace {

// The words of pdftotext -bbox on page 1 with their left and top edges (points).
struct BoxedWord {
    std::string text;
    double xMin = 0, yMin = 0;
};

// Picks the words out of the XHTML with plain string searches, one `<word ` element at a time, in
// the order in which pdftotext writes them.
std::vector<BoxedWord> boxedWords(const fs::path& file) {
    const fptest::RunResult r =
        fptest::runProgram({"pdftotext", "-bbox", "-f", "1", "-l", "1", file.string(), "-"});
    std::vector<BoxedWord> out;
    for (size_t at = r.out.find("<word "); at != std::string::npos;
         at = r.out.find("<word ", at + 1)) {
        BoxedWord w;
        const size_t x = r.out.find("xMin=\"", at), y = r.out.find("yMin=\"", at);
        const size_t open = r.out.find('>', at), close = r.out.find("</word>", at);
        // A missing attribute or end tag ends the loop with the words found so far. The search for
        // `>` needs no test of its own: once `</word>` is found, there is at least the `>` in it.
        if (x == std::string::npos || y == std::string::npos || close == std::string::npos)
            break;
        // Both attribute names with their quote are 6 characters long, so the number starts at +
        // 6; stod reads up to the closing quote and ignores the rest.
        w.xMin = std::stod(r.out.substr(x + 6));
        w.yMin = std::stod(r.out.substr(y + 6));
        w.text = r.out.substr(open + 1, close - open - 1);
        out.push_back(w);
    }
    return out;
}

// Returns the first match or null. The pointer goes into `words`, so the vector must outlive it;
// calls that pass a temporary may only compare the result with null.
const BoxedWord* findWord(const std::vector<BoxedWord>& words, const std::string& text) {
    for (const BoxedWord& w : words)
        if (w.text == text)
            return &w;
    return nullptr;
}

// A progress control that asks the run to stop once the gauge passed a value.
class StoppingProgress : public ProgressCtrl {
public:
    // Keeps a reference to the run, which therefore has to outlive this object.
    explicit StoppingProgress(ToolRunContext& run) : run_(run) {}
    void SetValue(int value) override {
        // Recorded before the test for stopping, so the value that caused the abort is the last
        // but one or last thing a test finds in the list and never missing from it.
        values.push_back(value);
        if (stopAt >= 0 && value >= stopAt)
            run_.RequestAbort();
    }
    std::vector<int> values;
    // A negative value means that the run is never asked to stop.
    int stopAt = -1;

private:
    ToolRunContext& run_;
};

} // namespace

TEST(GeometryLists, TileLabelsOfAFileListStandOnTheirTilesAndProofColourRemovalTakesThemAway) {
    WINDOWTEST_NEED_HOST();
    const double mm = 72 / 25.4;
    RunFixture f("[(" + std::to_string(420 * mm) + ", " + std::to_string(297 * mm) + ", None)]");
    ASSERT_TRUE(f.bound);
    std::vector<fs::path> copies;
    for (const char* name : {"a.pdf", "b.pdf"}) {
        copies.push_back(f.dir.path() / name);
        fs::copy_file(f.file, copies.back());
    }
    // These pointers lead into the paths in `copies`, so that vector must not grow or change while
    // the array is in use.
    const char* files[] = {copies[0].c_str(), copies[1].c_str()};
    f.model->tileWidth = 210;
    f.model->tileHeight = 297;
    f.model->SetPageRangeText("1");
    // Each file gets a message line of its own with its own count: one page with two tiles gives
    // 2, twice.
    f.model->MarkTilesFiles(files, 2, FileRange::AllPages);
    EXPECT_EQ(f.m.messages.text(), "0 2 outlines drawn in the proof colour.\n"
                                   "0 2 outlines drawn in the proof colour.\n");
    for (const fs::path& file : copies) {
        SCOPED_TRACE(file.filename().string());
        EXPECT_TRUE(qpdfClean(file));
        const std::vector<BoxedWord> words = boxedWords(file);
        // Looked up in each file by itself: both files have a "1)" and a "2)", so the numbering
        // starts again with every file of the list.
        const BoxedWord* first = findWord(words, "1)");
        const BoxedWord* second = findWord(words, "2)");
        ASSERT_NE(first, nullptr);
        ASSERT_NE(second, nullptr);
        // Each label stands on its own tile, both in the same row.
        EXPECT_LT(first->xMin, 210 * mm);
        EXPECT_GE(second->xMin, 210 * mm);
        EXPECT_LT(second->xMin, 420 * mm);
        EXPECT_NEAR(first->yMin, second->yMin, 0.5);
    }
    // The bound document was not marked.
    EXPECT_EQ(findWord(boxedWords(f.save("bound.pdf")), "1)"), nullptr);
    // Split parts of a list: one outline per part and file.
    f.model->SelectMode(GeometryData::kModeSplit);
    f.model->SetSplitCount(3);
    f.m.messages.Clear();
    // Passes a count of 1, so only the first of the two files is marked and one line is reported,
    // with 3 parts on its single page.
    f.model->MarkSplitPartsFiles(files, 1, FileRange::AllPages);
    EXPECT_EQ(f.m.messages.text(), "0 3 outlines drawn in the proof colour.\n");
    // Removing the proof colour from the list leaves the page's own text.
    f.model->RemoveProofColorFiles(files, 2, FileRange::AllPages);
    for (const fs::path& file : copies) {
        SCOPED_TRACE(file.filename().string());
        EXPECT_TRUE(qpdfClean(file));
        EXPECT_EQ(pageWords(file, 1), "Page 1");
        // pdftotext sees the labels but not the outlines. The trace lists the drawing operations,
        // so a remaining stroke would show up here.
        EXPECT_EQ(fptest::runProgram({"mutool", "trace", file.string()}).out.find("<stroke_path"),
                  std::string::npos);
    }
    // And from the bound document.
    EXPECT_EQ(f.model->MarkTiles(nullptr, FileRange::AllPages), 2);
    // Makes sure that the marks are there before they are removed; without this the last check
    // could pass on a document that was never marked.
    EXPECT_NE(findWord(boxedWords(f.save("marked.pdf")), "2)"), nullptr);
    f.model->RemoveProofColor(nullptr, FileRange::AllPages);
    EXPECT_EQ(pageWords(f.save("removed.pdf"), 1), "Page 1");
}

// Runs the list twice with the same model: first with a stop at the first progress above zero,
// then to its end.
TEST(GeometryLists, AListRunShowsItsProgressAndStopsPartWayWhenAborted) {
    WINDOWTEST_NEED_HOST();
    RunFixture f("[(612, 792, None)]");
    ASSERT_TRUE(f.bound);
    std::vector<fs::path> copies;
    for (const char* name : {"a.pdf", "b.pdf", "c.pdf"}) {
        copies.push_back(f.dir.path() / name);
        fs::copy_file(f.file, copies.back());
    }
    // Serves for the second and the third file, as both are byte copies of the same input.
    const std::string untouched = fptest::readFile(copies[1]);
    const char* files[] = {copies[0].c_str(), copies[1].c_str(), copies[2].c_str()};
    f.model->SetLengthUnit(kUnitPoint);
    f.model->SelectMode(GeometryData::kModeFormat);
    f.model->scaleMode = 2;
    f.model->fitWidth = 420;
    f.model->fitHeight = 595;
    // Declared after the fixture, so it is destroyed before the fixture unbinds the model; this is
    // why the pointer in the run is set back to null at the end of the test.
    StoppingProgress progress(f.m.run);
    f.m.run.progressCtrl = &progress;
    // Stopped after the first of three files: the other two stay as they were.
    progress.stopAt = 1;
    f.model->ApplyFiles(files, 3, FileRange::AllPages);
    expectRect(pdfinfoBox(copies[0], 1, "MediaBox"), {0, 0, 420, 595}, 0.5);
    EXPECT_EQ(fptest::readFile(copies[1]), untouched);
    EXPECT_EQ(fptest::readFile(copies[2]), untouched);
    ASSERT_FALSE(progress.values.empty());
    // One file of three is about a third of the gauge, so the last value has to stay below the
    // half.
    EXPECT_LT(progress.values.back(), 50);
    // Run to the end, the gauge reaches its end and every file is changed.
    progress.values.clear();
    progress.stopAt = -1;
    // Starts at the second file, as the first has been changed already. The abort asked for in the
    // first run must not stop this one.
    f.model->ApplyFiles(files + 1, 2, FileRange::AllPages);
    for (const fs::path& file : copies)
        expectRect(pdfinfoBox(file, 1, "MediaBox"), {0, 0, 420, 595}, 0.5);
    ASSERT_FALSE(progress.values.empty());
    EXPECT_EQ(progress.values.back(), 100);
    f.m.run.progressCtrl = nullptr;
}

TEST(GeometryLists, RunsEndTheLowResolutionViewOfTheBoundDocumentAndOfFiles) {
    WINDOWTEST_NEED_HOST();
    // A 64 x 64 image with an 8 x 8 view alternate.
    RunFixture f("[(612, 792, None)]",
                 "from pikepdf import Name, Stream, Dictionary\n"
                 "def img(n, v):\n"
                 "    s = Stream(pdf, bytes([v]) * (n * n * 3))\n"
                 "    s.Type = Name.XObject; s.Subtype = Name.Image; s.Width = n; s.Height = n\n"
                 "    s.BitsPerComponent = 8; s.ColorSpace = Name.DeviceRGB\n"
                 "    return s\n"
                 "full = img(64, 200)\n"
                 "full.KRVS_ViewAlternate = img(8, 100)\n"
                 "page = pdf.pages[0]\n"
                 "page.Resources.XObject = Dictionary(Im0=full)\n"
                 "page.contents_add(Stream(pdf, b'q 100 0 0 100 50 50 cm /Im0 Do Q'))\n");
    ASSERT_TRUE(f.bound);
    // The view is switched through the model's own tool, so the model works on the same document
    // state as the test.
    PDFTool* tool = f.model->GetPDFTool();
    ASSERT_NE(tool, nullptr);
    int32_t count = 0;
    ASSERT_TRUE(
        tool->setLowResView(0, 0, &count, PDFTool::AlternateUse::LowResView, PageViews::Kept));
    ASSERT_TRUE(f.model->HasLowResView());
    // A file saved in the low-resolution view.
    const fs::path low = f.save("low.pdf");
    const std::string lowImages = fptest::runProgram({"pdfimages", "-list", low.string()}).out;
    // The blanks belong to the right-aligned width and height columns of pdfimages, so the pattern
    // matches a size of 8 x 8 and not an 8 inside a longer number.
    EXPECT_NE(lowImages.find("     8     8 "), std::string::npos) << lowImages;
    // Runs pdfimages at each call, because the same file is listed again after every run that may
    // have changed it.
    auto imagesOf = [](const fs::path& file) {
        return fptest::runProgram({"pdfimages", "-list", file.string()}).out;
    };
    f.model->SetLengthUnit(kUnitPoint);
    f.selectAll();
    const char* files[] = {low.c_str()};
    // Format runs keep the view they find.
    f.model->SelectMode(GeometryData::kModeFormat);
    f.model->scaleMode = 2;
    f.model->fitWidth = 420;
    f.model->fitHeight = 595;
    f.model->ApplyFiles(files, 1, FileRange::AllPages);
    EXPECT_NE(imagesOf(low).find("     8     8 "), std::string::npos) << imagesOf(low);
    // A marks run on a file brings its full image back.
    f.model->SelectMode(GeometryData::kModeMarks);
    f.model->ApplyFiles(files, 1, FileRange::AllPages);
    std::string images = imagesOf(low);
    EXPECT_NE(images.find("    64    64 "), std::string::npos) << images;
    // Both checks are needed: the full image must be there and the small one must no longer be the
    // one in use.
    EXPECT_EQ(images.find("     8     8 "), std::string::npos) << images;
    EXPECT_TRUE(qpdfClean(low));
    // The bound document is still shown in its low resolution until it is run on.
    EXPECT_TRUE(f.model->HasLowResView());
    f.model->Apply(nullptr, nullptr, FileRange::AllPages);
    // The run on the bound document ends the view in the open document itself, not just in the
    // copy saved from it.
    EXPECT_FALSE(f.model->HasLowResView());
    const fs::path bound = f.save("bound.pdf");
    images = imagesOf(bound);
    EXPECT_NE(images.find("    64    64 "), std::string::npos) << images;
    EXPECT_NE(f.m.messages.text().find("Marks added to 1 page."), std::string::npos);
}

TEST(GeometryBleed, TrappedPagesWarnThatAddedBleedLiesOutsideTheirTraps) {
    WINDOWTEST_NEED_HOST();
    // Page 1 carries saved trap contents, page 2 a TrapNet annotation, page 3 neither.
    RunFixture f("[(612, 792, (36, 36, 576, 756))] * 3",
                 "from pikepdf import Name, Dictionary, Array\n"
                 "for p in pdf.pages:\n    p.obj.TrimBox = [36, 36, 576, 756]\n"
                 "pdf.pages[0].obj.KRVS_Tools = Dictionary(TrapInfo=Dictionary(),"
                 " SaveContents=pdf.pages[0].obj.Contents)\n"
                 "pdf.pages[1].obj.Annots = pdf.make_indirect(Array([pdf.make_indirect("
                 "Dictionary(Type=Name.Annot, Subtype=Name.TrapNet, Rect=[0, 0, 0, 0]))]))\n");
    ASSERT_TRUE(f.bound);
    // The leading 1 is the message level, the same as that of the line about missing bleed.
    const std::string warning = "1 The page is trapped: bleed added now lies outside its traps.\n";
    f.model->SelectMode(GeometryData::kModeBleed);
    // Searching backwards from position 0 can only match at the very start, so this tests that the
    // warning is the first line; the report on the bleed follows it.
    EXPECT_EQ(f.m.messages.text().rfind(warning, 0), 0u) << f.m.messages.text();
    f.model->SetCurrentPage(1);
    EXPECT_EQ(f.m.messages.text().rfind(warning, 0), 0u) << f.m.messages.text();
    f.model->SetCurrentPage(2);
    EXPECT_EQ(f.m.messages.text().find("trapped"), std::string::npos) << f.m.messages.text();
}

TEST(GeometryBound, PageChangesFromOutsideAreFollowedByKind) {
    WINDOWTEST_NEED_HOST();
    RunFixture f("[(612, 792, None), (500, 700, None)]");
    ASSERT_TRUE(f.bound);
    EXPECT_EQ(f.model->GetNumPages(), 2);
    // The changes below go straight to the document, past the model, which learns of them only
    // through OnPagesChanged.
    PDDoc pd = f.model->GetPDFTool()->getPDDoc();
    // Pages inserted (kind 0): the model binds again and sees three pages.
    PDPage made = PDDocCreatePage(pd, 1, ASFixedRect{0, DoubleToFixed(300), DoubleToFixed(400), 0});
    // The page was created after index 1 and is the third one, which is why index 2 is reported
    // below. Creating and acquiring both hand out a page that the caller has to release.
    PDPageRelease(made);
    f.model->OnPagesChanged(2, 2, 0);
    EXPECT_EQ(f.model->GetNumPages(), 3);
    // A page turned from outside (kind 4) is made upright again.
    PDPage second = PDDocAcquirePage(pd, 1);
    // Only sets the page's rotation; the boxes and the content of the 500 x 700 page are still
    // upright at this point.
    PDPageSetRotate(second, 90);
    PDPageRelease(second);
    f.model->OnPagesChanged(1, 1, 4);
    const fs::path out = f.save("upright.pdf");
    const fptest::RunResult info =
        fptest::runProgram({"pdfinfo", "-f", "2", "-l", "2", out.string()});
    const size_t rot = info.out.find("rot:");
    ASSERT_NE(rot, std::string::npos) << info.out;
    // The number follows the 4 characters of the search text, and stoi skips the blanks before it.
    // The rotation must be 0 again although the page still looks turned.
    EXPECT_EQ(std::stoi(info.out.substr(rot + 4)), 0) << info.out;
    // The turn has moved from the rotation entry into the page itself: 500 x 700 has become 700 x
    // 500.
    expectRect(pdfinfoBox(out, 2, "MediaBox"), {0, 0, 700, 500}, 0.5);
    // Another kind on another page leaves the binding as it is.
    f.model->OnPagesChanged(2, 2, 5);
    // Still three pages after a kind that asks for no new binding.
    EXPECT_EQ(f.model->GetNumPages(), 3);
    EXPECT_TRUE(qpdfClean(out));
}

TEST(GeometryRuns, UndoAfterASplitCombineOrTileRunGivesBackTheInputsPagesAndBoxes) {
    WINDOWTEST_NEED_HOST();
    // Each row sets up one kind of split run and gives the page count that proves it really ran:
    // two parts or two tiles of 300 points make 8 * 2 = 16 pages, and pairs make 8 / 2 = 4.
    struct Case {
        const char* name;
        std::function<void(GeometryData&)> set;
        int pagesAfter;
    } cases[] = {
        {"split in two",
         [](GeometryData& m) {
             m.SetSplitMode(0);
             m.SetSplitCount(2);
             m.SetSplitSize(0, 200);
         },
         16},
        {"combine in pairs",
         [](GeometryData& m) {
             m.SetSplitMode(1);
             m.pairing = 0;
         },
         4},
        {"combine as a booklet",
         [](GeometryData& m) {
             m.SetSplitMode(1);
             m.pairing = 1;
         },
         4},
        {"tiles",
         [](GeometryData& m) {
             m.SetSplitMode(2);
             m.tileWidth = 300;
             m.tileHeight = 400;
         },
         16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunFixture f("[(600, 400, (20, 20, 580, 380))] * 8");
        ASSERT_TRUE(f.bound);
        const fs::path input = f.save("input.pdf");
        const std::string before = maskedJson(input);
        f.model->SetLengthUnit(kUnitPoint);
        f.selectAll();
        f.model->SelectMode(GeometryData::kModeSplit);
        // Called after the unit and the mode are set, because the part and tile sizes in the rows
        // are points and the split settings belong to this mode.
        c.set(*f.model);
        f.model->Apply(nullptr, nullptr, FileRange::AllPages);
        const fs::path run = f.save("run.pdf");
        // Stops here if the run did not change the page count as expected, since an undo would
        // then prove nothing.
        ASSERT_EQ(pageCount(run), c.pagesAfter);
        EXPECT_TRUE(f.model->HasUndo());
        f.model->Undo();
        // The number is that of the input's 8 pages, not of the 16 or 4 that the run left.
        EXPECT_EQ(f.m.messages.text(), "0 Undone on 8 pages.\n");
        const fs::path undone = f.save("undone.pdf");
        EXPECT_TRUE(qpdfClean(undone));
        EXPECT_EQ(pageCount(undone), 8);
        // The model's own count has to return to 8 together with the document's, or its ranges
        // would no longer fit the pages.
        EXPECT_EQ(f.model->GetNumPages(), 8);
        for (int p = 1; p <= 8; ++p)
            for (const char* box : {"MediaBox", "TrimBox"})
                expectRect(pdfinfoBox(undone, p, box), pdfinfoBox(input, p, box), 0.01);
        EXPECT_EQ(maskedJson(undone), before);
        // One step: a second undo has nothing left.
        f.model->Undo();
        EXPECT_EQ(f.m.messages.text(), "0 Nothing to undo.\n");
    }
}
