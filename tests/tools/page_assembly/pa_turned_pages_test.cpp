// Page assembly over pages a view must show upright (tests/support/turned_pages.py): opening
// the window on each page and closing it changes nothing in the document (qpdf's objects of a
// saved copy equal the input's, no unsaved mark); the first edit on a turned page turns the page
// as the view showed it, puts the mark where the view put it (mutool's drawing, numpy) and undo
// gives the page back as it was; opened again over the masks it placed, on every page, it
// leaves the saved file as it was. A position transfer from an upright page puts the form at the
// same place of every page as mutool draws it upright, turned or off the origin, and undoes.
#include "tools/page_assembly/pa_frame.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "fpsdk/calls.h"
#include "marks/barcode_pdf_manager.h"
#include "marks/mark_color.h"
#include "pdf/doc/support/doc_fixture.h"
#include "support/test_support.h"
#include "support/window_check.h"
#include "tools/page_assembly/pa_dest_view.h"
#include "tools/page_assembly/pa_factory.h"
#include "tools/page_assembly/pa_objects.h"
#include "toolui/docs_view.h"

#include "tools/page_assembly/pa_frame_fixture.h"

namespace {

using patest::PAFrameTest;
namespace fs = std::filesystem;

using fptest::sameObjects;
using fptest::supportScript;

// turned_pages.py's pages written to `input` and opened in the host.
AVDoc openTurnedPages(const fs::path& input) {
    const auto made = fptest::runProgram(
        {fptest::python3(), supportScript("turned_pages.py").string(), input.string()});
    EXPECT_EQ(made.exitCode, 0) << made.out;
    AVDoc doc = made.exitCode == 0 ? patest::paFrameOpen(input) : nullptr;
    fptest::pumpWindows();
    return doc;
}

TEST_F(PAFrameTest, TurnedPagesOpenUnchangedAndTheFirstEditLandsWhereItIsPut) {
    const fs::path input = dir_ / "turned.pdf";
    AVDoc turned = openTurnedPages(input);
    ASSERT_NE(turned, nullptr);
    PDDoc doc = AVDocGetPDDoc(turned);
    // /Rotate 90, /Rotate 270, a MediaBox off the origin, a page as drawn.
    for (int page = 0; page < 4; ++page) {
        SCOPED_TRACE(page);
        AVPageViewGoTo(AVDocGetPageView(turned), page);
        fptest::pumpWindows();
        PAFrame* f = launch();
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->Manager()->currentPage(), page);
        f->View()->RedrawAll();
        fptest::pumpWindows();
        fptest::drawWindow(f).writePng(
            fptest::windowImageFile("page_assembly_turned_" + std::to_string(page + 1)));
        f->CloseFrame();
        fptest::pumpWindows();
    }
    EXPECT_EQ(PDDocGetFlags(doc) & PDDocNeedsSave, 0);
    const fs::path viewed = dir_ / "viewed.pdf";
    doctest::saveCopy(doc, viewed);
    EXPECT_EQ(sameObjects(input, viewed), "same\n");

    // A mask on the page at /Rotate 90, its middle at a point of the view.
    AVPageViewGoTo(AVDocGetPageView(turned), 0);
    fptest::pumpWindows();
    PAFrame* f = launch();
    ASSERT_NE(f, nullptr);
    const GEVRect d = f->View()->GetDestPageRect();
    const GEVPoint at{d.x + d.width * 0.3, d.y + d.height * 0.7};
    GEVMatrix toPage = f->View()->DestPage()->get_Matrix();
    InvertMatrix(toPage);
    GEVPoint inches;
    toPage.TransformPoint(at, inches);
    const double cyan[4] = {1, 0, 0, 0};
    ASSERT_NE(f->View()->AddMaskRect(at, MarkColor(cyan)), nullptr);
    fptest::pumpWindows();
    const fs::path edited = dir_ / "edited.pdf";
    doctest::saveCopy(doc, edited);
    const auto landing =
        fptest::runProgram({fptest::python3(), supportScript("mark_landing.py").string(),
                            input.string(), edited.string(), "1"});
    ASSERT_EQ(landing.exitCode, 0) << landing.out;
    const auto rows = fptest::numberRows(landing.out);
    ASSERT_EQ(rows.size(), 1u) << landing.out;
    ASSERT_EQ(rows[0].size(), 10u) << landing.out;
    // The page keeps the size and turn mutool showed it in (400 x 300 upright), ...
    EXPECT_EQ(rows[0][0], 400);
    EXPECT_EQ(rows[0][1], 300);
    EXPECT_EQ(rows[0][2], 400);
    EXPECT_EQ(rows[0][3], 300);
    // ... only the mask changed it, a filled cyan block centred where the view put it (the
    // upright page's points, y down in the drawing) ...
    EXPECT_NEAR(rows[0][4], inches.x * 72, 2.0) << landing.out;
    EXPECT_NEAR(rows[0][5], 300 - inches.y * 72, 2.0) << landing.out;
    EXPECT_GT(rows[0][6], 0.95) << landing.out;
    EXPECT_LT(rows[0][7], 80) << landing.out;
    EXPECT_GT(rows[0][9], 150) << landing.out;
    // ... and the page is no longer turned by /Rotate but in its content.
    PDPage first = PDDocAcquirePage(doc, 0);
    EXPECT_EQ(PDPageGetRotate(first), 0);
    PDPageRelease(first);

    // Undo back to the start gives the page (and the document) as it was.
    fptest::pressKeyIn(f->Docs(), GDK_KEY_z, GDK_CONTROL_MASK);
    fptest::pumpWindows();
    EXPECT_TRUE(f->View()->FormObjects().empty());
    const fs::path undone = dir_ / "undone.pdf";
    doctest::saveCopy(doc, undone);
    EXPECT_EQ(sameObjects(input, undone), "same\n");
    // Redo turns it again with the mask on it.
    fptest::pressKeyIn(f->Docs(), GDK_KEY_Z, GDK_CONTROL_MASK | GDK_SHIFT_MASK);
    fptest::pumpWindows();
    EXPECT_EQ(f->View()->FormObjects().size(), 1u);
    const fs::path redone = dir_ / "redone.pdf";
    doctest::saveCopy(doc, redone);
    const auto again =
        fptest::runProgram({fptest::python3(), supportScript("mark_landing.py").string(),
                            edited.string(), redone.string(), "1"});
    EXPECT_NE(again.out.find("none"), std::string::npos) << again.out;
}

TEST_F(PAFrameTest, OpenedOverMasksItPlacedOnEveryPageTheDocumentStaysAsItWas) {
    AVDoc turned = openTurnedPages(dir_ / "turned.pdf");
    ASSERT_NE(turned, nullptr);
    // A mask on the page at /Rotate 90 and one on the page as drawn, then closed and saved.
    const double cyan[4] = {1, 0, 0, 0};
    for (int page : {0, 3}) {
        AVPageViewGoTo(AVDocGetPageView(turned), page);
        fptest::pumpWindows();
        PAFrame* f = launch();
        ASSERT_NE(f, nullptr);
        const GEVRect d = f->View()->GetDestPageRect();
        const GEVPoint at{d.x + d.width * 0.3, d.y + d.height * 0.6};
        ASSERT_NE(f->View()->AddMaskRect(at, MarkColor(cyan)), nullptr);
        fptest::pumpWindows();
        f->CloseFrame();
        fptest::pumpWindows();
    }
    const fs::path placed = dir_ / "placed.pdf";
    doctest::saveCopy(AVDocGetPDDoc(turned), placed);
    AVDocClose(turned, true);
    fptest::pumpWindows();

    // The saved file again: the window opened over each page, its masks shown, and closed.
    AVDoc again = patest::paFrameOpen(placed);
    ASSERT_NE(again, nullptr);
    PDDoc doc = AVDocGetPDDoc(again);
    fptest::pumpWindows();
    for (int page : {0, 1, 2, 3, 2, 0}) {
        SCOPED_TRACE(page);
        AVPageViewGoTo(AVDocGetPageView(again), page);
        fptest::pumpWindows();
        PAFrame* f = launch();
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->View()->FormObjects().size(), page == 0 || page == 3 ? 1u : 0u);
        f->View()->RedrawAll();
        fptest::pumpWindows();
        f->CloseFrame();
        fptest::pumpWindows();
        EXPECT_EQ(PDDocGetFlags(doc) & PDDocNeedsSave, 0);
    }
    const fs::path viewed = dir_ / "viewed-again.pdf";
    doctest::saveCopy(doc, viewed);
    EXPECT_EQ(sameObjects(placed, viewed), "same\n");
}

// pa_green_box.py's rows: each page's drawn width and height and the box of its green, in
// points from the drawing's lower-left corner.
std::vector<std::vector<double>> greenBoxes(const fs::path& pdf) {
    const auto r = fptest::runProgram(
        {fptest::python3(), patest::paFrameScript("pa_green_box.py").string(), pdf.string()});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    return fptest::numberRows(r.out);
}

TEST_F(PAFrameTest, APositionTransferPutsTheFormAtItsPlaceOnEveryUprightPage) {
    const fs::path input = dir_ / "transfer.pdf";
    const auto made = fptest::runProgram({fptest::python3(),
                                          patest::paFrameScript("pa_transfer_pages.py").string(),
                                          input.string()});
    ASSERT_EQ(made.exitCode, 0) << made.out;
    AVDoc view = patest::paFrameOpen(input);
    ASSERT_NE(view, nullptr);
    PDDoc doc = AVDocGetPDDoc(view);
    AVPageViewGoTo(AVDocGetPageView(view), 0);
    fptest::pumpWindows();
    PAFrame* f = launch();
    ASSERT_NE(f, nullptr);
    const auto objects = f->View()->FormObjects();
    ASSERT_EQ(objects.size(), 1u);
    objects[0]->Select(f->View()->get_DC());
    // Its lower-left corner 1 inch right of and 2 inches above the page's.
    f->View()->SetPosition(1.0, 2.0, PADestView::Field::Horizontal);
    f->View()->SetPosition(1.0, 2.0, PADestView::Field::Vertical);
    EXPECT_EQ(f->TransferPosition(), 3);
    const fs::path moved = dir_ / "moved.pdf";
    doctest::saveCopy(doc, moved);
    const auto check = fptest::runProgram({"qpdf", "--check", moved.string()});
    EXPECT_EQ(check.exitCode, 0) << check.out;
    // Upright, each page shows the green 60 x 40 block at (72, 144): /Rotate 0, 90 and 270
    // and a MediaBox off the origin alike.
    const auto boxes = greenBoxes(moved);
    ASSERT_EQ(boxes.size(), 4u);
    const double sizes[4][2] = {{300, 400}, {400, 300}, {400, 300}, {300, 400}};
    for (size_t p = 0; p < 4; ++p) {
        SCOPED_TRACE(p);
        ASSERT_EQ(boxes[p].size(), 6u);
        EXPECT_EQ(boxes[p][0], sizes[p][0]);
        EXPECT_EQ(boxes[p][1], sizes[p][1]);
        EXPECT_NEAR(boxes[p][2], 72, 1);
        EXPECT_NEAR(boxes[p][3], 144, 1);
        EXPECT_NEAR(boxes[p][4], 132, 1);
        EXPECT_NEAR(boxes[p][5], 184, 1);
    }

    // One undo takes the other pages back; two more the move on the first.
    const auto before = greenBoxes(input);
    f->Event(L"DoUndoRedo", 1, 0, 0);
    fptest::pumpWindows();
    const fs::path undone = dir_ / "undone.pdf";
    doctest::saveCopy(doc, undone);
    const auto back = greenBoxes(undone);
    ASSERT_EQ(back.size(), 4u);
    EXPECT_EQ(back[0], boxes[0]);
    for (size_t p = 1; p < 4; ++p)
        EXPECT_EQ(back[p], before[p]) << p;
    f->Event(L"DoUndoRedo", 1, 0, 0);
    f->Event(L"DoUndoRedo", 1, 0, 0);
    fptest::pumpWindows();
    doctest::saveCopy(doc, undone);
    EXPECT_EQ(sameObjects(input, undone), "same\n");
    // Redo brings the move and the transfer again.
    for (int i = 0; i < 3; ++i)
        f->Event(L"DoUndoRedo", 0, 0, 0);
    fptest::pumpWindows();
    const fs::path redone = dir_ / "redone.pdf";
    doctest::saveCopy(doc, redone);
    EXPECT_EQ(greenBoxes(redone), boxes);
}

} // namespace
