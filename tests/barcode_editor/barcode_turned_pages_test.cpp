// The barcode editor over pages a view must show upright (tests/support/turned_pages.py):
// following the host through every page and closing changes nothing in the document (qpdf's
// objects of a saved copy equal the input's, no unsaved mark); a barcode placed on the page at
// /Rotate 90 turns the page as the editor showed it, decodes (zbarimg) where the editor put it
// and undo gives the document back as it was. Barcodes the editor placed earlier stay as they
// are when the editor opens over the saved file again and walks its pages; so do the pages'
// stored variable-data marks of a CSV source (pikepdf reads them), while a new symbol and a
// changed mark still save. A template made on turned pages places its barcodes where they were
// on every page of a document of those pages.
#include "barcode_editor/barcode_frame.h"

#include <gtest/gtest.h>
#include <wx/aui/auibook.h>
#include <wx/listctrl.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "barcode_editor/barcode_view.h"
#include "barcode_editor/dlg_mark.h"
#include "barcode_editor/go_barcode.h"
#include "fpsdk/calls.h"
#include "marks/barcode_pdf_manager.h"
#include "marks/mark_form_settings.h"
#include "pdf/doc/mark_form_reader.h"
#include "support/editor_session.h"
#include "support/test_support.h"
#include "support/window_check.h"
#include "toolui/base_frame_layout.h"

namespace {

using betest::EditorSession;
namespace fs = std::filesystem;

using fptest::sameObjects;
using fptest::supportScript;

std::string turnedPagesScript() {
    std::ifstream in(supportScript("turned_pages.py"));
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class BarcodeTurnedPagesTest : public ::testing::Test {
protected:
    void SetUp() override { WINDOWTEST_NEED_HOST(); }
};

TEST_F(BarcodeTurnedPagesTest, FollowingTheHostThroughTurnedPagesChangesNothing) {
    const std::string script = turnedPagesScript();
    EditorSession s({}, {}, script.c_str());
    PDDoc doc = s.view->pd();
    for (int page = 0; page < 4; ++page) {
        SCOPED_TRACE(page);
        AVPageViewGoTo(AVDocGetPageView(s.view->view()), page);
        fptest::pumpWindows();
        ASSERT_NE(s.frame->marksManager(), nullptr);
        EXPECT_EQ(s.frame->marksManager()->currentPage(), page);
        s.frame->view()->RedrawAll();
        fptest::pumpWindows();
    }
    s.frame->CloseFrame();
    fptest::pumpWindows();
    EXPECT_EQ(PDDocGetFlags(doc) & PDDocNeedsSave, 0);
    EXPECT_EQ(sameObjects(s.file, s.save("viewed.pdf")), "same\n");
}

TEST_F(BarcodeTurnedPagesTest, ABarcodeOnATurnedPageDecodesWhereItIsPutAndUndoes) {
    const std::string script = turnedPagesScript();
    EditorSession s({}, {}, script.c_str());
    s.chooseType(32);
    s.enterContent("turned page");
    s.command(BaseFrameLayout::kAdd);
    ASSERT_EQ(s.barcodes().size(), 1u);
    const fs::path placed = s.save("placed.pdf");
    // The page is turned in its content now, shown as before: 400 x 300 upright.
    const std::string info = betest::editorRun("pdfinfo -f 1 -l 1 -box '" + placed.string() + "'");
    EXPECT_NE(info.find("rot:   0"), std::string::npos) << info;
    EXPECT_NE(info.find("MediaBox:      0.00     0.00   400.00   300.00"), std::string::npos)
        << info;
    // The symbol decodes (zbarimg on pdftoppm's drawing at 300 dpi), where the editor shows
    // it: the middle of its box in the view, through the destination page into the upright
    // page's points, is the middle of what it changed in mutool's drawing (numpy).
    const std::string image = (s.dir.path() / "placed").string();
    betest::editorRun("pdftoppm -r 300 -gray -singlefile -f 1 -l 1 '" + placed.string() + "' '" +
                      image + "'");
    const std::string read = betest::editorRun("timeout 60 zbarimg -q --raw '" + image + ".pgm'");
    EXPECT_NE(read.find("turned page"), std::string::npos) << read;
    const auto landing =
        fptest::runProgram({fptest::python3(), supportScript("mark_landing.py").string(),
                            s.file.string(), placed.string(), "1"});
    const auto rows = fptest::numberRows(landing.out);
    ASSERT_EQ(rows.size(), 1u) << landing.out;
    ASSERT_EQ(rows[0].size(), 10u) << landing.out;
    EXPECT_EQ(rows[0][0], rows[0][2]);
    EXPECT_EQ(rows[0][1], rows[0][3]);
    GEVGraficObject* page = nullptr;
    for (GEVGraficObject* o : s.frame->view()->Objects())
        if (o->get_Name() == L"DestPage")
            page = o;
    ASSERT_NE(page, nullptr);
    GEVMatrix toPage = page->get_Matrix();
    InvertMatrix(toPage);
    const GEVRect b = s.barcodes()[0]->GetBounds();
    GEVPoint middle;
    toPage.TransformPoint({b.x + b.width / 2, b.y + b.height / 2}, middle);
    EXPECT_NEAR(rows[0][4], middle.x * 72, 6) << landing.out;
    EXPECT_NEAR(rows[0][5], 300 - middle.y * 72, 6) << landing.out;
    // Undo gives the document back as it was.
    s.frame->UndoRedo(UndoStep::Undo);
    fptest::pumpWindows();
    EXPECT_TRUE(s.barcodes().empty());
    EXPECT_EQ(sameObjects(s.file, s.save("undone.pdf")), "same\n");
    s.frame->UndoRedo(UndoStep::Redo);
    fptest::pumpWindows();
    EXPECT_EQ(s.barcodes().size(), 1u);
}

// Every symbol zbarimg reads on a page of the file (1-based), drawn at 300 dpi.
std::string symbolsOnPage(const fs::path& pdf, const fs::path& dir, int page) {
    const std::string image = (dir / "symbols").string();
    const std::string n = std::to_string(page);
    betest::editorRun("pdftoppm -r 300 -gray -singlefile -f " + n + " -l " + n + " '" +
                      pdf.string() + "' '" + image + "'");
    return betest::editorRun("timeout 60 zbarimg -q --raw '" + image + ".pgm'");
}

std::string symbolsOnFirstPage(const fs::path& pdf, const fs::path& dir) {
    return symbolsOnPage(pdf, dir, 1);
}

// A QR code and an EAN-13 that shows its digits placed by the editor on the first page (turned
// by 90), the editor closed and the document saved.
fs::path placeTwoBarcodes(EditorSession& s) {
    s.place(32, "placed before", 20, 20);
    s.place(1, "400638133393", 150, 150);
    EXPECT_EQ(s.barcodes().size(), 2u);
    s.frame->CloseFrame();
    fptest::pumpWindows();
    return s.save("placed.pdf");
}

TEST_F(BarcodeTurnedPagesTest, ReopeningBarcodesTheEditorPlacedChangesNothing) {
    const std::string script = turnedPagesScript();
    EditorSession s({}, {}, script.c_str());
    const fs::path placed = placeTwoBarcodes(s);
    // Closing the editor leaves its barcodes in the page.
    const std::string first = symbolsOnFirstPage(placed, s.dir.path());
    EXPECT_NE(first.find("4006381333931"), std::string::npos) << first;
    EXPECT_NE(first.find("placed before"), std::string::npos) << first;

    // Open the saved file, the editor over it, through every page, and close.
    s.reopen(placed);
    PDDoc doc = s.view->pd();
    ASSERT_NE(s.frame->marksManager(), nullptr);
    EXPECT_EQ(s.barcodes().size(), 2u);
    for (int page : {1, 2, 3, 0}) {
        AVPageViewGoTo(AVDocGetPageView(s.view->view()), page);
        fptest::pumpWindows();
        s.frame->view()->RedrawAll();
        fptest::pumpWindows();
    }
    EXPECT_EQ(s.barcodes().size(), 2u);
    EXPECT_EQ(PDDocGetFlags(doc) & PDDocNeedsSave, 0);
    s.frame->CloseFrame();
    fptest::pumpWindows();
    EXPECT_EQ(PDDocGetFlags(doc) & PDDocNeedsSave, 0);
    const fs::path again = s.save("again.pdf");
    EXPECT_EQ(sameObjects(placed, again), "same\n");
    const std::string read = symbolsOnFirstPage(again, s.dir.path());
    EXPECT_NE(read.find("4006381333931"), std::string::npos) << read;
    EXPECT_NE(read.find("placed before"), std::string::npos) << read;
}

TEST_F(BarcodeTurnedPagesTest, ReopeningDrawsABarcodeAgainWhoseDrawingNoLongerMatchesItsSettings) {
    const std::string script = turnedPagesScript();
    EditorSession s({}, {}, script.c_str());
    const fs::path placed = placeTwoBarcodes(s);
    // The EAN-13's form loses its drawing; its settings stay.
    const fs::path stale = s.dir.path() / "stale.pdf";
    ASSERT_EQ(fptest::runProgram({fptest::python3(), "-c",
                                  "import pikepdf, sys\n"
                                  "pdf = pikepdf.open(sys.argv[1])\n"
                                  "xs = pdf.pages[0].Resources.XObject\n"
                                  "for k in list(xs.keys()):\n"
                                  "    if b'EAN' in bytes(xs[k].KRVS_Tools.Barcode.Name):\n"
                                  "        xs[k].write(b'')\n"
                                  "pdf.save(sys.argv[2])\n",
                                  placed.string(), stale.string()})
                  .exitCode,
              0);
    EXPECT_EQ(symbolsOnFirstPage(stale, s.dir.path()).find("4006381333931"), std::string::npos);
    s.reopen(stale);
    EXPECT_NE(PDDocGetFlags(s.view->pd()) & PDDocNeedsSave, 0);
    s.frame->CloseFrame();
    fptest::pumpWindows();
    const std::string read = symbolsOnFirstPage(s.save("drawn.pdf"), s.dir.path());
    EXPECT_NE(read.find("4006381333931"), std::string::npos) << read;
    EXPECT_NE(read.find("placed before"), std::string::npos) << read;
}

// The variable-data marks each page of the file stores, as pikepdf reads them (an empty
// line for a page without).
std::vector<std::string> storedMarkSets(const fs::path& pdf) {
    const auto r = fptest::runProgram(
        {fptest::python3(), "-c",
         "import pikepdf, sys\n"
         "pdf = pikepdf.open(sys.argv[1])\n"
         "for page in pdf.pages:\n"
         "    tools = page.obj.get('/KRVS_Tools')\n"
         "    marks = tools.get('/VDPMarks') if tools is not None else None\n"
         "    text = marks.read_bytes().decode('latin-1') if marks is not None else ''\n"
         "    print(text.replace('\\r', '').replace('\\n', '|'))\n",
         pdf.string()});
    std::vector<std::string> out;
    std::istringstream in(r.out);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

// The editor over a CSV source of names, codes and cities: a QR code of "$[Name]" on the first
// page, an EAN-13 of "$[Code]" on the second; no barcode refers to the city. Closed and saved.
fs::path placeVariableBarcodes(EditorSession& s) {
    const fs::path csv = s.dir.path() / "cards.csv";
    fptest::writeFile(csv, "Name;Code;City\nAnna;400638100001;Bonn\nBert;400638100002;Kiel\n");
    BarcodePDFManager* m = s.frame->marksManager();
    EXPECT_TRUE(m->markSet()->setSource(FilePath(csv.c_str()), 0, 0, nullptr));
    s.frame->Event(L"CSVChanged", 1, 0, 0);
    s.place(32, "$[Name]", 20, 20);
    AVPageViewGoTo(AVDocGetPageView(s.view->view()), 1);
    fptest::pumpWindows();
    EXPECT_EQ(s.frame->GetCurrentPage(), 1);
    s.place(1, "$[Code]", 150, 60);
    AVPageViewGoTo(AVDocGetPageView(s.view->view()), 0);
    fptest::pumpWindows();
    s.frame->CloseFrame();
    fptest::pumpWindows();
    return s.save("variable.pdf");
}

TEST_F(BarcodeTurnedPagesTest, WalkingThePagesOfACsvMarkSetChangesNothingAndAChangeStillSaves) {
    // As the plug-in starts: variable marks go into their optional-content group.
    struct MarkReader {
        MarkReader() { installMarkFormReader(); }
        ~MarkReader() { setMarkFormReader(nullptr); }
    } reader;
    EditorSession s;
    const fs::path placed = placeVariableBarcodes(s);
    // Both pages store the source's three fields; the city is among them.
    const std::vector<std::string> sets = storedMarkSets(placed);
    ASSERT_EQ(sets.size(), 3u);
    for (int page : {0, 1}) {
        SCOPED_TRACE(page);
        EXPECT_NE(sets[size_t(page)].find("cards.csv"), std::string::npos) << sets[size_t(page)];
        EXPECT_NE(sets[size_t(page)].find("City"), std::string::npos) << sets[size_t(page)];
    }
    EXPECT_EQ(sets[2], "");
    // The two variable barcodes are in the document's one optional-content group.
    const auto grouped = fptest::runProgram(
        {fptest::python3(), "-c",
         "import pikepdf, sys\n"
         "pdf = pikepdf.open(sys.argv[1])\n"
         "groups = pdf.Root.OCProperties.OCGs\n"
         "print(len(groups), str(groups[0].Name))\n"
         "for page in pdf.pages:\n"
         "    xs = page.Resources.get('/XObject') or {}\n"
         "    print(sum(1 for _, x in xs.items() if x.get('/OC') == groups[0]))\n",
         placed.string()});
    EXPECT_EQ(grouped.out, "1 Tovanex VDP Marks\n1\n1\n0\n");
    const std::string before = symbolsOnPage(placed, s.dir.path(), 2);
    EXPECT_FALSE(before.empty());

    // Open the editor over the saved file, forward through the pages and back, and close.
    s.reopen(placed);
    PDDoc doc = s.view->pd();
    for (int page : {1, 2, 1, 0}) {
        SCOPED_TRACE(page);
        AVPageViewGoTo(AVDocGetPageView(s.view->view()), page);
        fptest::pumpWindows();
        EXPECT_EQ(s.frame->GetCurrentPage(), page);
        EXPECT_EQ(PDDocGetFlags(doc) & PDDocNeedsSave, 0);
    }
    s.frame->CloseFrame();
    fptest::pumpWindows();
    EXPECT_EQ(PDDocGetFlags(doc) & PDDocNeedsSave, 0);
    EXPECT_EQ(sameObjects(placed, s.save("walked.pdf")), "same\n");

    // A real change on the second page: a new symbol, and the code may be empty.
    s.reopen(placed);
    doc = s.view->pd();
    AVPageViewGoTo(AVDocGetPageView(s.view->view()), 1);
    fptest::pumpWindows();
    s.place(32, "fresh symbol", 250, 150);
    auto* marks = s.frame->markPage();
    s.frame->notebook()->SetSelection(3);
    fptest::pumpWindows();
    const int code = marks->markSet()->indexOf("Code", 0);
    ASSERT_GE(code, 0);
    betest::selectMarkRows(marks, {code});
    ASSERT_TRUE(marks->m_choiceEmpty->IsEnabled());
    fptest::pickChoice(marks->m_choiceEmpty, 1);
    s.frame->CloseFrame();
    fptest::pumpWindows();
    EXPECT_NE(PDDocGetFlags(doc) & PDDocNeedsSave, 0);
    const fs::path changed = s.save("changed.pdf");
    EXPECT_NE(sameObjects(placed, changed), "same\n");
    const std::string read = symbolsOnPage(changed, s.dir.path(), 2);
    EXPECT_NE(read.find("fresh symbol"), std::string::npos) << read;
    EXPECT_NE(read.find(before.substr(0, before.find('\n'))), std::string::npos) << read;
    EXPECT_NE(storedMarkSets(changed)[1].find("VDPEmptyOK"), std::string::npos);
}

// Where mutool's drawing of the page changed between the two files (mark_landing.py): the
// centre's x and y, y down, in points of the upright page.
std::vector<double> landingCentre(const fs::path& before, const fs::path& after, int page) {
    const auto r = fptest::runProgram({fptest::python3(), supportScript("mark_landing.py").string(),
                                       before.string(), after.string(), std::to_string(page)});
    const auto rows = fptest::numberRows(r.out);
    if (rows.size() != 1 || rows[0].size() != 10)
        return {};
    return {rows[0][4], rows[0][5]};
}

TEST_F(BarcodeTurnedPagesTest, ATemplateOfTurnedPagesPlacesItsBarcodesWhereTheyWere) {
    const std::string script = turnedPagesScript();
    fptest::TempDir keep;
    const fs::path templ = keep.path() / "template.pdf";
    const fs::path input = keep.path() / "input.pdf";
    {
        // A QR code on the page at /Rotate 90 and one on the page at /Rotate 270.
        EditorSession a({}, {}, script.c_str());
        fs::copy_file(a.file, input);
        a.place(32, "turned ninety", 40, 180);
        AVPageViewGoTo(AVDocGetPageView(a.view->view()), 1);
        fptest::pumpWindows();
        ASSERT_EQ(a.frame->GetCurrentPage(), 1);
        a.place(32, "turned back", 250, 30);
        AVPageViewGoTo(AVDocGetPageView(a.view->view()), 0);
        fptest::pumpWindows();
        fs::copy_file(a.save("template.pdf"), templ);
    }
    // The same four pages: each takes its template page, the first through the view, the
    // second through a manager of its own.
    EditorSession b({}, {}, script.c_str());
    ASSERT_TRUE(b.frame->ApplyTemplate(templ.string()));
    fptest::pumpWindows();
    // The turned pages' trim boxes are the template's upright: no size warning (the list
    // wraps a message over rows: read as one text, blanks aside).
    std::string messages;
    wxListCtrl* list = b.frame->GetPanel(-1)->GetMessageListControl();
    for (long i = 0; list && i < list->GetItemCount(); ++i)
        for (char c : list->GetItemText(i).utf8_string())
            if (c != ' ')
                messages += c;
    EXPECT_EQ(messages.find("differs"), std::string::npos) << messages;
    EXPECT_NE(messages.find("Templatepage2:itsbarcodes"), std::string::npos) << messages;
    const fs::path out = b.save("templated.pdf");
    for (int page : {1, 2}) {
        SCOPED_TRACE(page);
        const auto expected = landingCentre(input, templ, page);
        const auto landed = landingCentre(input, out, page);
        ASSERT_EQ(expected.size(), 2u);
        ASSERT_EQ(landed.size(), 2u);
        EXPECT_NEAR(landed[0], expected[0], 1.5);
        EXPECT_NEAR(landed[1], expected[1], 1.5);
    }
}

} // namespace
