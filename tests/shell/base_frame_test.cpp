// The common tool frame in an in-process host with windows (run under Xvfb): its tool bar,
// page navigation and page box, queued fit commands, its window state in the XML preferences,
// closing with its document, and what it leaves registered. Each session is a child process,
// so the toolkit starts and ends once per process, as in the host.
#include "toolui/base_frame.h"

#include <glib.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <wx/choice.h>
#include <wx/display.h>
#include <wx/stattext.h>
#include <wx/toolbar.h>

#include <map>
#include <string>
#include <vector>

#include "base/tool_factories.h"
#include "core/notifications.h"
#include "in_process_session.h"
#include "toolui/base_frame_page_box.h"
#include "shell/window_tools.h"
#include "support/test_support.h"
#include "toolui/acrobat_frame.h"
#include "views/view_state.h"

using shelltest::pump;
using shelltest::screenshot;

namespace {

// A tool window as the tools build one: every builder, its document, its preferences.
class TestFrame : public BaseFrame {
public:
    TestFrame(AVDoc doc, std::map<std::string, int>& calls)
        : BaseFrame(GetAcrobatFrame(), nullptr, "Test tool", wxDefaultPosition, wxDefaultSize,
                    {.withToolBar = true, .withNavigation = true}),
          doc_(doc), calls_(calls) {
        AddPDFOutButton(TemplateTool::Added);
        AddEditButtons(AddItemTool::Added);
        AddTapeMeasureButton();
        CreateAuxLinePanel();
        CreateAutoStartCheck();
        AddHelpButton();
        UpdatePageStatus();
        LoadPrefs(L"BC");
        RegisterNotifications();
    }
    AVDoc GetAVDoc() override { return doc_; }
    PDDoc GetPDDoc() override { return doc_ ? AVDocGetPDDoc(doc_) : nullptr; }
    bool WantsNotification(NSelector s) override {
        return s == AVDocWillCloseNSEL || s == PDDocDidChangePagesNSEL;
    }
    void FitView(bool width) override { ++calls_[width ? "fitWidth" : "fitHeight"]; }
    void DoPDFOut() override { ++calls_["pdfOut"]; }
    void OnDocumentChanged(PDDoc) override { ++calls_["documentChanged"]; }
    void OnAuxLineChanged(int selection, GridSetList* grids) override {
        ++calls_["aux"];
        calls_["auxSelection"] = selection;
        calls_["auxSets"] = grids ? grids->GetSetCount() : -1;
        auxSet = grids && selection >= 2 ? grids->GetSetName(selection - 2) : "";
    }
    std::string auxSet;
    void CloseFrame() override {
        ++calls_["closed"];
        SavePrefs(L"BC");
        Shutdown();
        Destroy();
    }

private:
    AVDoc doc_;
    std::map<std::string, int>& calls_;
};

// The shell's side of the frames' help commands, recording the topics asked for.
class HelpRecordingShell : public ToolFrameShell {
public:
    void ShowHelpPage(const char* helpId) override { topics.push_back(helpId ? helpId : "-"); }
    std::vector<std::string> topics;
};

void typeInto(PageBoxCtrl* box, const char* text, int key) {
    box->ChangeValue(text);
    box->MarkDirty();
    wxKeyEvent ev(wxEVT_CHAR);
    ev.m_keyCode = key;
    ev.SetEventObject(box);
    box->GetEventHandler()->ProcessEvent(ev);
}

void command(BaseFrame* f, int id) {
    wxCommandEvent ev(wxEVT_MENU, id);
    ev.SetEventObject(f->ToolBar());
    f->GetEventHandler()->ProcessEvent(ev);
}

} // namespace

TEST(BaseFrame, ToolBarNavigationStateAndShutdown) {
    if (!shelltest::haveDisplay())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";
    fptest::TempDir user;
    std::string pdf = (user / "three.pdf").string();
    fptest::writeFile(pdf, shelltest::pdfOfPages(3));
    // Two auxiliary-line sets of the geometry tool.
    std::filesystem::create_directories(user / "GridSets");
    fptest::writeFile(user / "GridSets" / "Main.xml", "<GridSet/>");
    fptest::writeFile(user / "GridSets" / "Fine.xml", "<GridSet/>");
    auto r = shelltest::runInProcessSession(
        user.path().string(), pdf, [&](std::ostream& out, AVDoc doc) {
            out << "doc=" << (doc != nullptr) << "\n";
            if (!doc)
                return;
            std::map<std::string, int> calls;
            size_t before = fphost::Notifications::instance().count();
            auto* f = new TestFrame(doc, calls);
            f->ShowFrame();
            pump();
            // Loading the preferences told the frame its line set; a choice does again, with
            // the grid model.
            out << "auxLoaded=" << calls["aux"] << "/" << calls["auxSelection"] << "/"
                << calls["auxSets"] << "\n";
            wxCommandEvent choice(wxEVT_CHOICE, BaseFrameLayout::kAuxLineChoice);
            choice.SetInt(3);
            choice.SetEventObject(f->AuxLineChoice());
            f->GetEventHandler()->ProcessEvent(choice);
            out << "auxChosen=" << calls["aux"] << "/" << calls["auxSelection"] << "/" << f->auxSet
                << "\n";
            void* handle = f->GetHandle();
            out << "modeless=" << WinAppIsModelessDialog(handle) << "\n";
            out << "registered=" << (fphost::Notifications::instance().count() - before) << "\n";
            out << "tools=" << f->ToolBar()->GetToolsCount() << "\n";
            out << "label=[" << f->PageCountText()->GetLabel().ToStdString() << "]\n";
            out << "auxEntries=" << f->AuxLineChoice()->GetCount() << "\n";
            out << "auxSelection=" << f->AuxLineChoice()->GetSelection() << "\n";
            out << "unit=" << f->UnitChoice()->GetStringSelection().ToStdString() << "\n";
            out << "box1=" << f->PageBox()->GetValue().ToStdString() << "\n";
            out << "prev1=" << f->ToolBar()->GetToolEnabled(BaseFrameLayout::kPrevPage) << "\n";
            out << "next1=" << f->ToolBar()->GetToolEnabled(BaseFrameLayout::kNextPage) << "\n";
            command(f, BaseFrameLayout::kNextPage);
            pump();
            f->ShowCurrentPage();
            out << "page2=" << f->GetCurrentPage() << "\n";
            out << "prev2=" << f->ToolBar()->GetToolEnabled(BaseFrameLayout::kPrevPage) << "\n";
            // Out of range and invalid entries put the current page back; a valid one goes there.
            typeInto(f->PageBox(), "0", WXK_RETURN);
            out << "boxZero=" << f->PageBox()->GetValue().ToStdString() << "\n";
            typeInto(f->PageBox(), "x7", WXK_TAB);
            out << "boxInvalid=" << f->PageBox()->GetValue().ToStdString() << "\n";
            typeInto(f->PageBox(), "-2147483648", WXK_RETURN);
            out << "boxMin=" << f->PageBox()->GetValue().ToStdString() << "\n";
            typeInto(f->PageBox(), "3", WXK_TAB);
            pump();
            out << "page3=" << f->GetCurrentPage() << "\n";
            f->ShowCurrentPage();
            out << "next3=" << f->ToolBar()->GetToolEnabled(BaseFrameLayout::kNextPage) << "\n";
            f->PostFitCommand(1.0, 1.0, 10, 0);
            out << "fitBeforePump=" << calls["fitWidth"] << "\n";
            pump();
            out << "fitWidth=" << calls["fitWidth"] << "\n";
            f->PostFitCommand(0.5, 1.0, 10, 0);
            pump();
            out << "fitAfterSmall=" << calls["fitWidth"] + calls["fitHeight"] << "\n";
            // Page changes of its own document reach the frame, of any other document not; every
            // operation code counts, traced or not.
            PDDoc own = AVDocGetPDDoc(doc);
            for (PDOperation op : {PDOperation(0), PDOperation(2), PDOperation(14)})
                fphost::Notifications::instance().notify(PDDocDidChangePagesNSEL, own, op,
                                                         ASInt32(0), ASInt32(0), ASInt32(0));
            fphost::Notifications::instance().notify(
                PDDocDidChangePagesNSEL, reinterpret_cast<PDDoc>(&calls), PDOperation(0),
                ASInt32(0), ASInt32(0), ASInt32(0));
            out << "documentChanged=" << calls["documentChanged"] << "\n";
            command(f, BaseFrameLayout::kPDFOut);
            out << "pdfOut=" << calls["pdfOut"] << "\n";
            // The help tool and F1 reach the shell's help through its interface; taken away,
            // they do nothing.
            HelpRecordingShell shell;
            BaseFrame::SetShell(&shell);
            command(f, BaseFrameLayout::kHelp);
            // As the toolkit hands a key to the frame first, wherever the focus is.
            wxKeyEvent f1(wxEVT_CHAR_HOOK);
            f1.m_keyCode = WXK_F1;
            f->GetEventHandler()->ProcessEvent(f1);
            BaseFrame::SetShell(nullptr);
            command(f, BaseFrameLayout::kHelp);
            out << "help=" << shell.topics.size();
            for (const std::string& t : shell.topics)
                out << "/[" << t << "]";
            out << "\n";
            f->SetSize(140, 90, 820, 640);
            pump();
            screenshot((fptest::binaryDir() / "shell_tool_frame.png").string());
            wxSize saved = f->GetSize();
            out << "savedSize=" << saved.x << "x" << saved.y << "\n";
            f->Close();
            pump();
            out << "closed=" << calls["closed"] << "\n";
            out << "modelessAfter=" << WinAppIsModelessDialog(handle) << "\n";
            out << "leftRegistered=" << (fphost::Notifications::instance().count() - before)
                << "\n";

            // Reopened: the size saved at the close.
            auto* g = new TestFrame(doc, calls);
            g->ShowFrame();
            pump();
            wxSize again = g->GetSize();
            out << "reopenedSize=" << again.x << "x" << again.y << "\n";
            // Closing the host's view of its document closes the frame.
            AVDocClose(doc, true);
            pump();
            out << "closedWithDoc=" << calls["closed"] << "\n";
            out << "finalRegistered=" << (fphost::Notifications::instance().count() - before)
                << "\n";
        });
    ASSERT_EQ(r["exit"], "0");
    ASSERT_EQ(r["running"], "1");
    ASSERT_EQ(r["doc"], "1");
    EXPECT_EQ(r["modeless"], "1");
    EXPECT_EQ(r["registered"], "3"); // tool change, view closing, pages changed
    // Page tools (2 + box + label), view tools (4), PDF output and template, edit (3), tape
    // measure and unit, auxiliary lines (spacer, label, choice, spacer), auto start, help with
    // its space, and four separators.
    EXPECT_EQ(r["tools"], "26");
    EXPECT_EQ(r["label"], "[ /  3 ]");
    EXPECT_EQ(r["auxEntries"], "4");
    EXPECT_EQ(r["auxLoaded"], "1/0/2");
    EXPECT_EQ(r["auxChosen"], "2/3/Main");
    EXPECT_EQ(r["auxSelection"], "0");
    EXPECT_EQ(r["unit"], "mm");
    EXPECT_EQ(r["box1"], "1");
    EXPECT_EQ(r["prev1"], "0");
    EXPECT_EQ(r["next1"], "1");
    EXPECT_EQ(r["page2"], "1");
    EXPECT_EQ(r["prev2"], "1");
    EXPECT_EQ(r["boxZero"], "2");
    EXPECT_EQ(r["boxInvalid"], "2");
    EXPECT_EQ(r["boxMin"], "2");
    EXPECT_EQ(r["page3"], "2");
    EXPECT_EQ(r["next3"], "0");
    EXPECT_EQ(r["fitBeforePump"], "0");
    EXPECT_EQ(r["fitWidth"], "1");
    EXPECT_EQ(r["fitAfterSmall"], "1");
    EXPECT_EQ(r["pdfOut"], "1");
    EXPECT_EQ(r["help"], "2/[]/[]");
    EXPECT_EQ(r["documentChanged"], "3");
    EXPECT_EQ(r["closed"], "1");
    EXPECT_EQ(r["modelessAfter"], "0");
    EXPECT_EQ(r["leftRegistered"], "0");
    EXPECT_EQ(r["reopenedSize"], r["savedSize"]);
    EXPECT_EQ(r["closedWithDoc"], "2");
    EXPECT_EQ(r["finalRegistered"], "0");
    EXPECT_EQ(r["after.notifications"], "0");
    EXPECT_EQ(r["after.idle"], "0");

    // The preferences file holds the frame's keys (written at unload).
    std::string prefs = fptest::readFile(user / "RaviVadero21.prefs");
    EXPECT_NE(prefs.find("BCWindowWidth"), std::string::npos) << prefs;
    EXPECT_NE(prefs.find("BCUnit"), std::string::npos);
    EXPECT_NE(prefs.find("BCAuxLine"), std::string::npos);
}

// A tool window placed taller or wider than the screen's work area (a stored size from a larger
// screen, a place fitted before the window grew to its controls) is made smaller to the area as
// it shows, whole in it with its buttons; never below its least size, where it keeps its top
// left corner in the area instead.
TEST(BaseFrame, AWindowLargerThanTheWorkAreaShowsWholeInIt) {
    if (!shelltest::haveDisplay())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";
    fptest::TempDir user;
    std::string pdf = (user / "one.pdf").string();
    fptest::writeFile(pdf, shelltest::pdfOfPages(1));
    auto r = shelltest::runInProcessSession(
        user.path().string(), pdf, [&](std::ostream& out, AVDoc doc) {
            if (!doc)
                return;
            const wxRect area = wxDisplay(0u).GetClientArea();
            out << "area=" << area.width << "x" << area.height << "\n";
            struct Case {
                const char* name;
                wxSize size, least;
            };
            const Case cases[] = {
                {"taller", wxSize(700, area.height + 300), wxSize(400, 400)},
                {"wider", wxSize(area.width + 200, 600), wxSize(400, 400)},
                {"leastTaller", wxSize(700, area.height + 300), wxSize(400, area.height + 100)},
            };
            for (const Case& c : cases) {
                std::map<std::string, int> calls;
                auto* f = new TestFrame(doc, calls);
                f->SetMinSize(c.least);
                f->SetSize(area.x + 40, area.y + 60, c.size.x, c.size.y);
                f->ShowFrame();
                GtkWidget* w = static_cast<GtkWidget*>(f->GetHandle());
                // Mapped at the size it took.
                shelltest::runLoopUntil(
                    [&] {
                        GdkWindow* g = gtk_widget_get_window(w);
                        return g && gdk_window_is_visible(g) &&
                               gdk_window_get_height(g) == gtk_widget_get_allocated_height(w) &&
                               gtk_widget_get_allocated_height(w) == f->GetSize().y &&
                               !g_main_context_pending(nullptr);
                    },
                    20000);
                int x = 0, y = 0;
                GdkWindow* g = gtk_widget_get_window(w);
                gdk_window_get_origin(g, &x, &y);
                const wxRect shown(x, y, gdk_window_get_width(g), gdk_window_get_height(g));
                out << c.name << ".whole=" << area.Contains(shown) << "\n";
                out << c.name << ".corner=" << area.Contains(shown.GetTopLeft()) << "\n";
                out << c.name << ".size=" << f->GetSize().x << "x" << f->GetSize().y << "\n";
                f->CloseFrame();
                pump();
            }
        });
    ASSERT_EQ(r["exit"], "0");
    int width = 0, height = 0;
    ASSERT_EQ(std::sscanf(r["area"].c_str(), "%dx%d", &width, &height), 2) << r["area"];
    EXPECT_EQ(r["taller.whole"], "1") << r["taller.size"] << " on " << r["area"];
    EXPECT_EQ(r["taller.size"], "700x" + std::to_string(height));
    EXPECT_EQ(r["wider.whole"], "1") << r["wider.size"] << " on " << r["area"];
    EXPECT_EQ(r["wider.size"], std::to_string(width) + "x600");
    // Its least size holds: it stays taller than the area, from the area's top.
    EXPECT_EQ(r["leastTaller.size"], "700x" + std::to_string(height + 100));
    EXPECT_EQ(r["leastTaller.corner"], "1");
}

namespace {

// A window tool whose frames are tool frames: the shell shows and closes them itself.
class FrameFactory : public ToolFrameFactory {
public:
    explicit FrameFactory(std::map<std::string, int>& calls) : calls_(calls) {}
    wxWindow* FindFrameByPDDoc(_t_PDDoc* doc) override {
        for (uint32_t id : frames_)
            if (BaseFrame* f = BaseFrame::FromId(id); f && !f->IsShutDown() && f->GetPDDoc() == doc)
                return f;
        return nullptr;
    }
    wxWindow* CreateFrame(wxWindow*, _t_AVDoc* doc, _t_PDDoc*) override {
        auto* f = new TestFrame(doc, calls_);
        frames_.push_back(f->id());
        return f;
    }
    bool HasFrames() override { return FindAny() != nullptr; }
    void ShowFrame(wxWindow*) override { ++calls_["factoryShow"]; }
    void CloseFrame(wxWindow*) override { ++calls_["factoryClose"]; }
    bool IsFrameActive(wxWindow*) override { return false; }
    const char* GetHelpId() override { return nullptr; }
    void RefreshAfterOpen(wxWindow*) override { ++calls_["refreshed"]; }
    void Exit() override {}

private:
    BaseFrame* FindAny() {
        for (uint32_t id : frames_)
            if (BaseFrame* f = BaseFrame::FromId(id); f && !f->IsShutDown())
                return f;
        return nullptr;
    }
    std::map<std::string, int>& calls_;
    std::vector<uint32_t> frames_;
};

bool drainIdle() {
    auto pending = [] {
        size_t n = 0;
        for (auto& p : fphost::Views::instance().idleProcs)
            n += p->removed ? 0 : 1;
        return n;
    };
    gint64 end = g_get_monotonic_time() + 20 * G_USEC_PER_SEC;
    while (pending() > 0 && g_get_monotonic_time() < end)
        g_main_context_iteration(nullptr, TRUE);
    return pending() == 0;
}

} // namespace

TEST(BaseFrame, LaunchersShowCloseAndRefreshThroughTheFrame) {
    if (!shelltest::haveDisplay())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";
    fptest::TempDir user;
    std::string pdf = (user / "two.pdf").string();
    fptest::writeFile(pdf, shelltest::pdfOfPages(2));
    auto r = shelltest::runInProcessSession(
        user.path().string(), pdf, [&](std::ostream& out, AVDoc doc) {
            static std::map<std::string, int> calls;
            static FrameFactory barcode(calls), compare(calls);
            RegisterToolFrameFactory(kToolBarcodeEditor, &barcode);
            RegisterToolFrameFactory(kToolCompare, &compare);
            if (!doc)
                return;
            LaunchWindowTool(kToolBarcodeEditor, doc);
            pump();
            auto* frame = static_cast<BaseFrame*>(barcode.FindFrameByPDDoc(AVDocGetPDDoc(doc)));
            out << "shown=" << (frame && frame->IsShown()) << "\n";
            // The container over the host's main window only parents frames: shown, it would
            // cover the host's menu bar and tool bars. (The toolkit's own shown flag follows the
            // host window's mapping, so the widget itself is asked.)
            if (GetAcrobatFrame()) {
                GtkWidget* w = GetAcrobatFrame()->m_widget;
                GdkWindow* g = gtk_widget_get_window(w);
                out << "containerVisible=" << gtk_widget_get_visible(w) << "\n";
                out << "containerMapped=" << gtk_widget_get_mapped(w) << "\n";
                out << "containerGdkVisible=" << (g && gdk_window_is_visible(g)) << "\n";
            }
            out << "factoryShow=" << calls["factoryShow"] << "\n";
            drainIdle();
            out << "refreshed=" << calls["refreshed"] << "\n";
            // Compare on the same document closes the barcode frame first.
            LaunchWindowTool(kToolCompare, doc);
            pump();
            out << "barcodeClosed=" << calls["closed"] << "\n";
            out << "compareOpen=" << compare.HasFrames() << "\n";
            // A barcode frame that closes before its deferred refresh is not refreshed.
            LaunchWindowTool(kToolBarcodeEditor, doc);
            if (BaseFrame* f =
                    static_cast<BaseFrame*>(barcode.FindFrameByPDDoc(AVDocGetPDDoc(doc))))
                f->Close();
            pump();
            drainIdle();
            out << "refreshedAfterClose=" << calls["refreshed"] << "\n";
            out << "closedTotal=" << calls["closed"] << "\n";
        });
    ASSERT_EQ(r["exit"], "0");
    EXPECT_EQ(r["shown"], "1");
    EXPECT_EQ(r["containerVisible"], "0");
    EXPECT_EQ(r["containerMapped"], "0");
    EXPECT_EQ(r["containerGdkVisible"], "0");
    EXPECT_EQ(r["factoryShow"], "0");
    EXPECT_EQ(r["refreshed"], "1");
    EXPECT_EQ(r["barcodeClosed"], "1");
    EXPECT_EQ(r["compareOpen"], "1");
    EXPECT_EQ(r["refreshedAfterClose"], "1");
    EXPECT_EQ(r["closedTotal"], "3"); // barcode, compare (closed by the second barcode), barcode
    EXPECT_EQ(r["after.idle"], "0");
    EXPECT_EQ(r["after.notifications"], "0");
}
