// The PDF/VT record window over ReportLab documents in the in-process host: the record list, the
// spin buttons, Enter and the arrow keys moving the host's page view (read back from the view),
// records made and refused, a document whose records do not cover its pages, the stored window
// rectangle and the open-by-itself option, the menu item's mark and the window check.
#include "barcode_editor/dlg_pdfvt.h"

#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/listctrl.h>
#include <wx/spinbutt.h>
#include <wx/stattext.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/fp_string_table.h"
#include "fpsdk/calls.h"
#include "settings/pdfvt_data.h"
#include "settings/settings_fixture.h"
#include "support/test_support.h"
#include "support/window_check.h"
#include "toolui/acrobat_events.h"
#include "toolui/kvfp_message_dlg.h"
#include "toolui/kvui_number_ctrl.h"
#include "toolui/tool_environment.h"

namespace {

// A window over a fresh ReportLab document of `pages` pages, the document in front.
struct PdfvtWindow {
    // The steps run in a fixed order: the string table first, so the window builds its labels from
    // it, then the document opened, brought to front and followed, and only then the window. The
    // settings text is already in place by then, because the settings member is initialised before
    // this body runs.
    explicit PdfvtWindow(int pages, const std::string& settingsText = std::string())
        : settings(settingsText) {
        // The English texts are loaded because the tests compare labels word for word, such as "1.
        // Record (7)".
        texts.Load((fptest::sourceDir() / "resources/Locale/Folioprep21.0_ENU.properties").c_str(),
                   0);
        SetStringTable(&texts);
        // EXPECT and not ASSERT, since a fatal gtest assertion returns from its function and
        // cannot be used in a constructor.
        EXPECT_TRUE(settingstest::makeNumberedPages(file, pages));
        view = std::make_unique<settingstest::HostView>(file);
        AVDocBringToFront(view->view());
        ToolDocument::Follow(view->view());
        OpenPDFVTWindow(0);
        // This may be null when the window did not open, so the tests assert on it before they use
        // it.
        window = PDFVTWindow();
    }
    // The teardown runs backwards: the window goes while its document is still open, following
    // stops before the view closes, and pending window events are handled while the texts are
    // still installed. The table is unset last, before the texts member itself is destroyed. A
    // test may have closed the window already, so destroying it must also work when there is none.
    ~PdfvtWindow() {
        DestroyPDFVTWindow();
        ToolDocument::Follow(nullptr);
        view.reset();
        fptest::pumpWindows();
        SetStringTable(nullptr);
    }
    // The host counts pages from 0, while the window's fields count from 1.
    int hostPage() const { return AVPageViewGetPageNum(AVDocGetPageView(view->view())); }
    std::vector<std::string> listed() const {
        std::vector<std::string> out;
        for (long i = 0; i < window->m_listRecords->GetItemCount(); ++i)
            out.push_back(window->m_listRecords->GetItemText(i).utf8_string());
        return out;
    }
    // The event goes straight to the button's handlers and returns when they are done. No position
    // is set on it, so the direction alone tells the window which way to step.
    void spin(wxSpinButton* button, wxEventType direction) {
        wxSpinEvent e(direction, button->GetId());
        e.SetEventObject(button);
        button->GetEventHandler()->ProcessEvent(e);
    }
    // The field's text replaced by typing, as the user would.
    static void type(KVUIIntCtrl* field, const char* text) {
        // In wxWidgets a selection of -1, -1 is the whole text, so the typed characters replace
        // the old number instead of joining it.
        field->SetSelection(-1, -1);
        fptest::typeInto(field, text);
    }
    // Typing alone is not the same as Enter: the number is typed first, then the Enter event is
    // sent by hand so that the window acts on it.
    void enter(KVUIIntCtrl* field, int value) {
        type(field, std::to_string(value).c_str());
        wxCommandEvent e(wxEVT_TEXT_ENTER, field->GetId());
        e.SetEventObject(field);
        field->GetEventHandler()->ProcessEvent(e);
    }
    void keyUp(wxWindow* w, int key) {
        wxKeyEvent e(wxEVT_KEY_UP);
        // wxKeyEvent has no setter for its key code, so the public member is written directly.
        e.m_keyCode = key;
        e.SetEventObject(w);
        w->GetEventHandler()->ProcessEvent(e);
    }
    // The record field and page field as shown, and the host's page.
    std::string shown() const {
        // For example "2/3 @5" with records of 3, 3 and 1 pages: record 2, its page 3, and host
        // page 3 + 3 - 1 = 5. Fields and host view are compared in one text, so a field that moves
        // without the view is noticed.
        return window->m_numberRecord->GetText().utf8_string() + "/" +
               window->m_numberPage->GetText().utf8_string() + " @" + std::to_string(hostPage());
    }

    // The folder stands first because the file path below is built from it, and members are
    // initialised in the order they are declared.
    fptest::TempDir dir;
    settingstest::Settings settings;
    // The installed texts (the settings' own plug-in folder has none).
    FPStringTable texts;
    std::filesystem::path file = dir.path() / "pages.pdf";
    std::unique_ptr<settingstest::HostView> view;
    // Not owned here: DestroyPDFVTWindow ends it. A test that destroys the window itself has to
    // renew or clear this pointer.
    DlgPDFVT* window = nullptr;
};

// The record tree's leaves of a saved document as 0-based page ranges ("none" without a tree).
std::string pdfvtRecordRanges(const std::filesystem::path& pdf) {
    // Maps each page object to its index, then walks the tree down to the nodes without DParts,
    // which is an array of arrays, hence the two loops. Seven pages in records of two print as
    // "0-1 2-3 4-5 6-6" and a newline.
    return settingstest::runPython(R"(
import sys, pikepdf
pdf = pikepdf.open(sys.argv[1])
if '/DPartRoot' not in pdf.Root:
    print('none')
    sys.exit()
index = {p.obj.objgen: i for i, p in enumerate(pdf.pages)}
def leaves(node):
    if '/DParts' in node:
        for kids in node.DParts:
            for kid in kids:
                yield from leaves(kid)
    else:
        yield node
# A record of one page may leave End out.
print(' '.join('%d-%d' % (index[l.Start.objgen], index[l.get('/End', l.Start).objgen])
               for l in leaves(pdf.Root.DPartRoot.DPartRootNode)))
)",
                                   {pdf.string()});
}

// qpdf --json's objects of a saved document, the trailer (its file identifier) left out.
std::string pdfvtQpdfObjects(const std::filesystem::path& pdf) {
    // The keys are sorted so that two documents with equal objects give the same text and can be
    // compared as strings.
    return settingstest::runPython(R"(
import sys, json, subprocess
out = subprocess.run(['qpdf', '--json', sys.argv[1]], capture_output=True, check=True).stdout
objects = json.loads(out)['qpdf'][1]
objects.pop('trailer', None)
print(json.dumps(objects, sort_keys=True))
)",
                                   {pdf.string()});
}

class DlgPDFVTTest : public ::testing::Test {
protected:
    void SetUp() override { WINDOWTEST_NEED_HOST(); }
    // An answer may hold references to a test's local variables, so it must not outlive the test.
    // TearDown also runs when an ASSERT has left the test early.
    void TearDown() override { KVFPMessageDlg::SetAnswerSeam(nullptr); }
};

} // namespace

TEST_F(DlgPDFVTTest, AnOrdinaryDocumentIsOneRecordAndCutsIntoRecordsOfTwoPages) {
    PdfvtWindow w(7);
    ASSERT_NE(w.window, nullptr);
    EXPECT_TRUE(w.window->IsShown());
    EXPECT_TRUE(w.window->m_buttonCreate->IsEnabled());
    EXPECT_EQ(w.listed(), (std::vector<std::string>{"1. Record (7)"}));
    // The records in the lists' font, as the messages, not in a typewriter face.
    EXPECT_FALSE(w.window->m_listRecords->GetFont().IsFixedWidth());
    EXPECT_EQ(w.window->m_listRecords->GetFont(), w.window->m_listMessages->GetFont());
    EXPECT_EQ(w.window->m_labelRecordCount->GetLabel(), "1..1");
    EXPECT_EQ(w.window->m_labelPageCount->GetLabel(), "1..7");
    // The length field starts at the whole document, which matches the single record listed.
    EXPECT_EQ(w.window->m_numberPages->GetText(), "7");

    // No records yet: no question.
    int asked = 0;
    // The answer stands in for the user and counts the questions, so the test can tell a cut made
    // without asking from one that was refused.
    KVFPMessageDlg::SetAnswerSeam([&](KVFPMessageDlg&) {
        ++asked;
        return 5104; // no
    });
    PdfvtWindow::type(w.window->m_numberPages, "2");
    fptest::clickButton(w.window->m_buttonCreate);
    EXPECT_EQ(asked, 0);
    EXPECT_TRUE(w.window->data().IsPDFVT());
    // 7 pages cut by 2 give 2 + 2 + 2 + 1: the last record takes what is left over.
    EXPECT_EQ(w.listed(), (std::vector<std::string>{"1. Record (2)", "2. Record (2)",
                                                    "3. Record (2)", "4. Record (1)"}));
    EXPECT_EQ(w.window->m_labelRecordCount->GetLabel(), "1..4");
    EXPECT_EQ(w.window->m_buttonCreate->GetToolTipText(),
              "Cut the document into records of 2 pages");
    // pikepdf reads the record tree's leaves as page ranges.
    const std::filesystem::path made = w.dir.path() / "made.pdf";
    w.view->saveCopy(made);
    EXPECT_EQ(pdfvtRecordRanges(made), "0-1 2-3 4-5 6-6\n");

    // With records the question comes; no leaves them, and the document as it was.
    PdfvtWindow::type(w.window->m_numberPages, "3");
    fptest::clickButton(w.window->m_buttonCreate);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(w.window->data().recordCount(), 4);
    const std::filesystem::path refused = w.dir.path() / "refused.pdf";
    w.view->saveCopy(refused);
    // Both copies are saved from the same open document, so a refused cut that had still touched
    // the record tree would show up as a difference between the objects.
    EXPECT_EQ(pdfvtQpdfObjects(refused), pdfvtQpdfObjects(made));
    // Yes with the whole document's length takes the records away.
    KVFPMessageDlg::SetAnswerSeam([&](KVFPMessageDlg&) { return 5103; });
    PdfvtWindow::type(w.window->m_numberPages, "7");
    fptest::clickButton(w.window->m_buttonCreate);
    // One record over all 7 pages is the same as no records: the data stops being PDF/VT and the
    // saved file has no tree, yet the list still shows the whole document as one record.
    EXPECT_FALSE(w.window->data().IsPDFVT());
    EXPECT_EQ(w.listed(), (std::vector<std::string>{"1. Record (7)"}));
    const std::filesystem::path removed = w.dir.path() / "removed.pdf";
    w.view->saveCopy(removed);
    EXPECT_EQ(pdfvtRecordRanges(removed), "none\n");
}

TEST_F(DlgPDFVTTest, SpinButtonsEnterAndArrowKeysMoveTheHostsView) {
    PdfvtWindow w(7);
    ASSERT_NE(w.window, nullptr);
    PdfvtWindow::type(w.window->m_numberPages, "3");
    fptest::clickButton(w.window->m_buttonCreate); // records of 3, 3 and 1 pages
    // The records now hold host pages 0-2, 3-5 and 6, from which the expected positions below are
    // worked out.
    ASSERT_EQ(w.window->data().recordCount(), 3);
    EXPECT_EQ(w.shown(), "1/1 @0");

    struct Step {
        const char* what;
        std::function<void()> act;
        const char* shown;
    };
    DlgPDFVT* d = w.window;
    // Each step starts where the one before ended, so the order matters. The page buttons stop at
    // a record's end, while left and right in the list cross into the next record. A typed record
    // number keeps the page if it can: from 1/2, record 9 is held to 3, which has one page, so
    // page 2 becomes 1 and the host shows page 6.
    const Step steps[] = {
        {"record up", [&] { w.spin(d->m_spinRecord, wxEVT_SPIN_UP); }, "2/1 @3"},
        {"page up", [&] { w.spin(d->m_spinPage, wxEVT_SPIN_UP); }, "2/2 @4"},
        {"page 9 of a 3-page record is its last", [&] { w.enter(d->m_numberPage, 9); }, "2/3 @5"},
        {"page up at the record's end stays", [&] { w.spin(d->m_spinPage, wxEVT_SPIN_UP); },
         "2/3 @5"},
        {"list right from a record's last page", [&] { w.keyUp(d->m_listRecords, WXK_RIGHT); },
         "3/1 @6"},
        {"list right at the very end stays", [&] { w.keyUp(d->m_listRecords, WXK_RIGHT); },
         "3/1 @6"},
        {"list left to the previous record's last page",
         [&] { w.keyUp(d->m_listRecords, WXK_LEFT); }, "2/3 @5"},
        {"record 1 by Enter keeps the page", [&] { w.enter(d->m_numberRecord, 1); }, "1/3 @2"},
        {"arrow up in the record field", [&] { fptest::sendKey(d->m_numberRecord, WXK_UP); },
         "1/3 @2"},
        {"arrow down in the page field goes nowhere past the end",
         [&] { fptest::sendKey(d->m_numberPage, WXK_DOWN); }, "1/3 @2"},
        {"arrow left in the page field", [&] { fptest::sendKey(d->m_numberPage, WXK_LEFT); },
         "1/2 @1"},
        {"record 9 is held to the last record", [&] { w.enter(d->m_numberRecord, 9); }, "3/1 @6"},
        {"list left to the previous record's last page again",
         [&] { w.keyUp(d->m_listRecords, WXK_LEFT); }, "2/3 @5"},
        {"record 1 by Enter again", [&] { w.enter(d->m_numberRecord, 1); }, "1/3 @2"},
        {"list left twice to page 0 of record 0",
         [&] {
             // From 1/3 the first key gives 1/2 and the second 1/1, which is host page 0.
             w.keyUp(d->m_listRecords, WXK_LEFT);
             w.keyUp(d->m_listRecords, WXK_LEFT);
         },
         "1/1 @0"},
        {"list left on page 0 of record 0 stays", [&] { w.keyUp(d->m_listRecords, WXK_LEFT); },
         "1/1 @0"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.act();
        // Pending events are handled before the fields and the view are read.
        fptest::pumpWindows();
        EXPECT_EQ(w.shown(), s.shown);
    }
    // The list's selection follows the record.
    w.spin(d->m_spinRecord, wxEVT_SPIN_UP);
    // Rows count from 0, so record 2 is row 1.
    EXPECT_EQ(d->m_listRecords->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED), 1);
    // Selecting a record in the list goes to the same page of it; a record without that page
    // moves nothing.
    w.enter(d->m_numberPage, 3);
    EXPECT_EQ(w.shown(), "2/3 @5");
    // Row 2 is the record of one page. It has no page 3, so the host stays on 5, unlike a typed
    // record number, which falls back to the record's last page. Row 0 has a page 3, which is host
    // page 2.
    d->m_listRecords->SetItemState(2, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    fptest::pumpWindows();
    EXPECT_EQ(w.hostPage(), 5);
    d->m_listRecords->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    fptest::pumpWindows();
    EXPECT_EQ(w.hostPage(), 2);
}

TEST_F(DlgPDFVTTest, OpenedOverStoredRecordsWalkingThemAndClosingChangesNothing) {
    PdfvtWindow w(7);
    ASSERT_NE(w.window, nullptr);
    PdfvtWindow::type(w.window->m_numberPages, "3");
    fptest::clickButton(w.window->m_buttonCreate); // records of 3, 3 and 1 pages
    const std::filesystem::path made = w.dir.path() / "made.pdf";
    w.view->saveCopy(made);
    ASSERT_EQ(pdfvtRecordRanges(made), "0-2 3-5 6-6\n");

    // The saved file opened again, the window over it: through the records and back.
    DestroyPDFVTWindow();
    ToolDocument::Follow(nullptr);
    w.view = std::make_unique<settingstest::HostView>(made);
    AVDocBringToFront(w.view->view());
    ToolDocument::Follow(w.view->view());
    OpenPDFVTWindow(0);
    // The old pointer went with the first window, so it is fetched again.
    w.window = PDFVTWindow();
    ASSERT_NE(w.window, nullptr);
    EXPECT_EQ(w.window->data().recordCount(), 3);
    DlgPDFVT* d = w.window;
    // Two steps up and two down, each moving record and page, end where they began. The save flag
    // is looked at after every step, so a failure names the position that caused it.
    for (auto step : {+1, +1, -1, -1}) {
        w.spin(d->m_spinRecord, step > 0 ? wxEVT_SPIN_UP : wxEVT_SPIN_DOWN);
        w.spin(d->m_spinPage, step > 0 ? wxEVT_SPIN_UP : wxEVT_SPIN_DOWN);
        fptest::pumpWindows();
        // Only the one bit is tested, as the document may carry other flags.
        EXPECT_EQ(PDDocGetFlags(w.view->pd()) & PDDocNeedsSave, 0) << w.shown();
    }
    EXPECT_EQ(w.shown(), "1/1 @0");
    DestroyPDFVTWindow();
    // Cleared because the window no longer exists; the fixture's destructor then finds nothing to
    // destroy.
    w.window = nullptr;
    fptest::pumpWindows();
    EXPECT_EQ(PDDocGetFlags(w.view->pd()) & PDDocNeedsSave, 0);
    const std::filesystem::path walked = w.dir.path() / "walked.pdf";
    w.view->saveCopy(walked);
    // The flag only says whether a save is wanted, so the objects of both files are compared as
    // well.
    EXPECT_EQ(fptest::sameObjects(made, walked), "same\n");
}

TEST_F(DlgPDFVTTest, RecordsThatDoNotCoverThePagesAreShownAndNothingElse) {
    fptest::TempDir dir;
    const std::filesystem::path cut = dir.path() / "cut.pdf";
    const std::filesystem::path bad = dir.path() / "bad.pdf";
    {
        // The block ends this window, its document and its string table before the test installs
        // its own. The outer folder keeps the cut file, since this object has a folder of its own.
        PdfvtWindow w(6);
        ASSERT_NE(w.window, nullptr);
        PdfvtWindow::type(w.window->m_numberPages, "2");
        fptest::clickButton(w.window->m_buttonCreate);
        w.view->saveCopy(cut);
    }
    // One page more than the records hold.
    ASSERT_EQ(settingstest::runPython(R"(
import sys, pikepdf
pdf = pikepdf.open(sys.argv[1])
pdf.add_blank_page(page_size=(612, 792))
pdf.save(sys.argv[2])
print('ok')
)",
                                      {cut.string(), bad.string()}),
              "ok\n");
    settingstest::Settings settings;
    FPStringTable texts;
    texts.Load((fptest::sourceDir() / "resources/Locale/Folioprep21.0_ENU.properties").c_str(), 0);
    SetStringTable(&texts);
    settingstest::HostView view(bad);
    AVDocBringToFront(view.view());
    ToolDocument::Follow(view.view());
    OpenPDFVTWindow(0);
    DlgPDFVT* d = PDFVTWindow();
    ASSERT_NE(d, nullptr);
    // The list wraps a long message over rows.
    std::string messages;
    // The rows are joined with nothing between them, so that a sentence broken over two rows can
    // be found as one text.
    for (long i = 0; i < d->m_listMessages->GetItemCount(); ++i)
        messages += d->m_listMessages->GetItemText(i).utf8_string();
    EXPECT_NE(messages.find("The PDF/VT records do not cover the document's pages."),
              std::string::npos)
        << messages;
    for (wxWindow* c :
         std::initializer_list<wxWindow*>{d->m_spinRecord, d->m_numberRecord, d->m_spinPage,
                                          d->m_numberPage, d->m_buttonCreate, d->m_listRecords})
        EXPECT_FALSE(c->IsEnabled());
    // Even a click on the disabled button must not bring records into the list.
    fptest::clickButton(d->m_buttonCreate);
    EXPECT_EQ(d->m_listRecords->GetItemCount(), 0);
    // Taken down by hand in the order of the helper's destructor, because this document was not
    // opened through it.
    DestroyPDFVTWindow();
    ToolDocument::Follow(nullptr);
    SetStringTable(nullptr);
}

TEST_F(DlgPDFVTTest, StoredRectangleAndTheOpenByItselfOption) {
    struct Case {
        const char* stored;
        int x, y, height; // -1: not from the stored text
    };
    // The stored text is x, y, width and height. The first case asks for a height of 200 and must
    // come out taller, the last keeps its 420 unless the window's minimum is larger. Three numbers
    // or a word are not a rectangle, so for those only the least size is checked.
    const Case cases[] = {
        {"PDFVTRect=40 50 330 200\n", 40, 50, 334},
        {"PDFVTRect=40 50 330\n", -1, -1, -1},
        {"PDFVTRect=nonsense\n", -1, -1, -1},
        {"PDFVTRect=60 70 340 420\n", 60, 70, 420},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        PdfvtWindow w(2, c.stored);
        ASSERT_NE(w.window, nullptr);
        // Copied before closing, as the window is gone once the events have been handled, and then
        // compared with what closing stored.
        const wxRect r = w.window->GetRect();
        if (c.x >= 0) {
            EXPECT_EQ(r.x, c.x);
            EXPECT_EQ(r.y, c.y);
            EXPECT_EQ(r.height, std::max(c.height, w.window->GetMinSize().y));
        }
        EXPECT_GE(r.width, 300);
        EXPECT_GE(r.height, 344);
        w.window->CloseWindow();
        fptest::pumpWindows();
        EXPECT_EQ(PDFVTWindow(), nullptr);
        const std::string saved = settingstest::Settings::value("PDFVTRect");
        int x = 0, y = 0, width = 0, height = 0;
        EXPECT_EQ(std::sscanf(saved.c_str(), "%d %d %d %d", &x, &y, &width, &height), 4) << saved;
        EXPECT_EQ(wxRect(x, y, width, height), r);
    }
    PdfvtWindow w(2);
    ASSERT_NE(w.window, nullptr);
    EXPECT_TRUE(w.window->m_checkAutostart->GetValue());
    // SetValue sends no event in wxWidgets, so the click's event is sent by hand for the window to
    // store the choice.
    w.window->m_checkAutostart->SetValue(false);
    wxCommandEvent off(wxEVT_CHECKBOX, w.window->m_checkAutostart->GetId());
    off.SetEventObject(w.window->m_checkAutostart);
    off.SetInt(0);
    w.window->m_checkAutostart->GetEventHandler()->ProcessEvent(off);
    EXPECT_EQ(settingstest::Settings::value("PDFVT_AUTO"), "0");
    EXPECT_FALSE(PDFVTData::GetAutoOpen());
    w.window->m_checkAutostart->SetValue(true);
    wxCommandEvent on(wxEVT_CHECKBOX, w.window->m_checkAutostart->GetId());
    on.SetEventObject(w.window->m_checkAutostart);
    on.SetInt(1);
    w.window->m_checkAutostart->GetEventHandler()->ProcessEvent(on);
    // On is the default: switching off stores "0", while switching back on leaves no entry at all.
    EXPECT_EQ(settingstest::Settings::value("PDFVT_AUTO"), "<missing>");
    EXPECT_TRUE(PDFVTData::GetAutoOpen());
}

TEST_F(DlgPDFVTTest, ItsHostToolMarksTheMenuItemAndTheWindowGoesAtUnload) {
    EXPECT_FALSE(IsPDFVTWindowToolActive());
    {
        PdfvtWindow w(3);
        ASSERT_NE(w.window, nullptr);
        EXPECT_TRUE(IsPDFVTWindowToolActive());
        EXPECT_EQ(w.window->toolAtom(), GetPDFVTToolAtom());
        EXPECT_EQ(std::string(ASAtomGetString(GetPDFVTToolAtom())), "Tovanex 2021: PDFVT");
        EXPECT_EQ(w.window->GetTitle(), "Tovanex 2021 - PDF/VT Record Control");
        // Opening again keeps the one window.
        OpenPDFVTWindow(0);
        EXPECT_EQ(PDFVTWindow(), w.window);
        // Hiding also lets go of the document, but the window itself lives on until the block ends
        // and the helper destroys it.
        w.window->ShowWindow(false);
        EXPECT_FALSE(w.window->IsShown());
        EXPECT_FALSE(w.window->HasDocument());
    }
    EXPECT_EQ(PDFVTWindow(), nullptr);
    EXPECT_FALSE(IsPDFVTWindowToolActive());
}

TEST_F(DlgPDFVTTest, WindowCheckBoundToADocument) {
    fptest::TempDir dir;
    const std::filesystem::path file = dir.path() / "pages.pdf";
    ASSERT_TRUE(settingstest::makeNumberedPages(file, 5));
    settingstest::HostView view(file);
    AVDocBringToFront(view.view());
    ToolDocument::Follow(view.view());
    fptest::WindowCheck check;
    check.name = "dlg_pdfvt";
    check.resize = true;
    const fptest::WindowCheckReport report = fptest::checkWindow(
        [] {
            OpenPDFVTWindow(0);
            DlgPDFVT* d = PDFVTWindow();
            // The window is handed to the check hidden, bound to the document that was followed
            // before it opened.
            d->Hide();
            return static_cast<wxWindow*>(d);
        },
        check);
    EXPECT_TRUE(report.ok()) << report.text();
    fptest::pumpWindows();
    // Following stops before the view, a local variable, closes its document at the end of the
    // test.
    ToolDocument::Follow(nullptr);
}
