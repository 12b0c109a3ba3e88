// A tool panel (DialogCommon over a small DialogData) in a palette of its own in the in-process
// host: activating, paging, inserting pages, changing tools and closing reach the model before
// the controls refresh; the book operations; the window title.
#include "toolui/dialog_common.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <wx/notebook.h>
#include <wx/stattext.h>

#include <memory>
#include <string>

#include "core/notifications.h"
#include "support/window_check.h"
#include "test_panel.h"
#include "toolui/acrobat_frame.h"
#include "toolui/tool_environment.h"
#include "toolui/tool_run_context.h"

namespace {

using tooltest::takePanelLog;

PDDoc makeDocument(int pages) {
    PDDoc pd = PDDocCreate();
    const ASFixedRect box{0, 200 << 16, 300 << 16, 0};
    for (int i = 0; i < pages; ++i)
        PDPageRelease(PDDocCreatePage(pd, i - 1, box));
    return pd;
}

class DialogCommonTest : public ::testing::Test {
protected:
    void SetUp() override {
        WINDOWTEST_NEED_HOST();
        ToolDocument::Follow(nullptr);
        run_ = std::make_unique<ToolRunContext>(GetStringTable());
        palette_ = new tooltest::TestPalette(run_.get());
        palette_->panel->ShowTool(true);
        takePanelLog();
    }
    void TearDown() override {
        if (palette_)
            palette_->Destroy();
        fptest::pumpWindows();
    }

    std::unique_ptr<ToolRunContext> run_;
    tooltest::TestPalette* palette_ = nullptr;
};

// A page of a book that writes down when it is entered and left.
class LoggingPage : public wxPanel, public DialogWxBasic {
public:
    LoggingPage(wxWindow* parent, const std::string& name) : wxPanel(parent), name_(name) {}
    bool EnterPage() override {
        tooltest::panelLog() += "enter:" + name_ + " ";
        return true;
    }
    bool LeavePage() override {
        tooltest::panelLog() += "leave:" + name_ + " ";
        return true;
    }
    bool HasQuickHelp() override { return name_ == "b"; }

private:
    std::string name_;
};

} // namespace

TEST_F(DialogCommonTest, HostEventsReachTheModelBeforeTheControls) {
    tooltest::TestPanel* panel = palette_->panel;
    PDDoc pd = makeDocument(3);
    AVDoc doc = AVDocOpenFromPDDoc(pd, nullptr);
    fptest::pumpWindows();
    // Activation binds the model (the panel enters) and the controls show the document.
    EXPECT_EQ(takePanelLog(), "enter model:attach controls:full pages=3 page=0 ");
    EXPECT_EQ(panel->state->GetLabel(), "pages=3 page=0");
    // The same document again enters nothing.
    fphost::Notifications::instance().notify(AVDocDidActivateNSEL, doc);
    EXPECT_EQ(takePanelLog(), "");
    // Paging: the model's page first, then the controls; a view change that keeps the page
    // refreshes nothing.
    AVPageView pv = AVDocGetPageView(doc);
    AVPageViewGoTo(pv, 2);
    fptest::pumpWindows();
    EXPECT_EQ(takePanelLog(), "model:page2 controls:page pages=3 page=2 ");
    fphost::Notifications::instance().notify(AVPageViewDidChangeNSEL, pv, ASInt16(2));
    EXPECT_EQ(takePanelLog(), "model:page2 ");
    // Inserting pages: the model is bound afresh, then the controls show the new count.
    PDPageRelease(PDDocCreatePage(pd, 2, ASFixedRect{0, 200 << 16, 300 << 16, 0}));
    fptest::pumpWindows();
    EXPECT_EQ(takePanelLog(),
              "model:pages0 model:detach model:attach controls:full pages=4 page=2 ");
    EXPECT_EQ(panel->state->GetLabel(), "pages=4 page=2");
    // Another host tool that is not a viewing tool: the panel leaves (and its model detaches).
    panel->OnOtherToolSelected(true);
    EXPECT_EQ(takePanelLog(), "leave model:detach ");
    panel->EnterPage();
    takePanelLog();
    // Closing: the panel leaves before the document goes.
    AVDocClose(doc, true);
    fptest::pumpWindows();
    const std::string closing = takePanelLog();
    EXPECT_EQ(closing.rfind("leave model:detach ", 0), 0u) << closing;
    EXPECT_EQ(CurrentDocument(), nullptr);
    PDDocRelease(pd);
}

TEST_F(DialogCommonTest, ActivationWithoutAModelAndToolActivity) {
    tooltest::TestPanel* panel = palette_->panel;
    // Without a document both the model's and the current document are empty: active.
    EXPECT_TRUE(panel->IsToolActive());
    PDDoc pd = makeDocument(1);
    AVDoc doc = AVDocOpenFromPDDoc(pd, nullptr);
    fptest::pumpWindows();
    EXPECT_TRUE(panel->IsToolActive());
    // A page view change of another document says nothing about the panel's.
    PDDoc other = makeDocument(2);
    AVDoc second = AVDocOpenFromPDDoc(other, nullptr);
    fptest::pumpWindows();
    // The first document is the tools' again; the second one's view moves.
    fphost::Notifications::instance().notify(AVDocDidActivateNSEL, doc);
    takePanelLog();
    AVPageViewGoTo(AVDocGetPageView(second), 1);
    fptest::pumpWindows();
    EXPECT_EQ(takePanelLog().find("model:page"), std::string::npos);
    AVDocClose(second, true);
    AVDocClose(doc, true);
    fptest::pumpWindows();
    PDDocRelease(other);
    PDDocRelease(pd);
}

TEST_F(DialogCommonTest, BookPagesAreEnteredAndLeftAndTheHelpButtonFollows) {
    tooltest::TestPanel* panel = palette_->panel;
    auto* book = new wxNotebook(panel, wxID_ANY);
    book->AddPage(new LoggingPage(book, "a"), "A");
    book->AddPage(new LoggingPage(book, "b"), "B");
    panel->notebook = book;
    auto* help = new wxStaticText(palette_, wxID_ANY, "?");
    SetPaletteHelpButton(help);
    takePanelLog();
    book->ChangeSelection(1);
    wxBookCtrlEvent change(wxEVT_NOTEBOOK_PAGE_CHANGED, book->GetId(), 1, 0);
    panel->OnPageChanged(change);
    EXPECT_EQ(takePanelLog(), "leave:a enter:b ");
    EXPECT_EQ(help->GetToolTipText(), wxString::FromUTF8(AppText("IDS_STAT_QUICK_HELP")));
    // An old selection of -1 enters no page; the new index is still remembered.
    wxBookCtrlEvent first(wxEVT_NOTEBOOK_PAGE_CHANGED, book->GetId(), 0, -1);
    panel->OnPageChanged(first);
    EXPECT_EQ(takePanelLog(), "");
    EXPECT_EQ(panel->currentPageIndex(), 0);
    // SetSelection remembers any index; GetPage(-1) is the book's selection.
    panel->SetSelection(1);
    EXPECT_EQ(panel->currentPageIndex(), 1);
    EXPECT_EQ(panel->GetPage(-1), book->GetPage(1));
    // With the model's refresh flag set, showing a page refreshes every page once.
    panel->UpdatePage(DialogBasic::kNoWidthChange, DialogBasic::kNotCurrentPage);
    EXPECT_TRUE(panel->GetDialogData()->refreshPending());
    panel->ShowPage(0);
    EXPECT_FALSE(panel->GetDialogData()->refreshPending());
    SetPaletteHelpButton(nullptr);
    panel->notebook = nullptr;
}

TEST_F(DialogCommonTest, ToolWindowTitles) {
    SetToolWindowTitle(palette_->panel, "IDS_STAT_HELP");
    EXPECT_EQ(palette_->GetTitle(), "Tovanex Folioprep 2021 - Help");
    SetToolWindowTitle(palette_->panel, "Tab_Coating");
    EXPECT_EQ(palette_->GetTitle(), "Tovanex Folioprep 2021 - Coating Editor");
}

TEST_F(DialogCommonTest, ThePaletteWithItsPanelPassesTheWindowCheck) {
    fptest::WindowCheck check;
    check.name = "test_palette";
    check.longerTexts = false; // the test panel's texts are its own
    palette_->Destroy();
    palette_ = nullptr;
    const fptest::WindowCheckReport report = fptest::checkWindow(
        [&] {
            auto* p = new tooltest::TestPalette(run_.get());
            p->panel->ShowTool(true);
            p->messages->AddText(1, L"A warning of the last run.", ReportRepeat::Add);
            p->messages->AddText(3, L"The run ended.", ReportRepeat::Add);
            return p;
        },
        check);
    EXPECT_TRUE(report.ok()) << report.text();
}
