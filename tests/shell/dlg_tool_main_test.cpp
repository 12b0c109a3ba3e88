// The tool palette with recording panels in an in-process host (run under Xvfb): the run
// context the panels get, and what the palette passes on of the host's notifications.
#include "shell/dlg_tool_main.h"

#include <gdk/gdkx.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <wx/filename.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/uiaction.h>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/any_abort.h"
#include "base/any_info.h"
#include "base/tool_factories.h"
#include "core/notifications.h"
#include "in_process_session.h"
#include "shell/main_menu.h"
#include "support/test_support.h"
#include "toolui/report_wx_list.h"
#include "toolui/test_panel.h"
#include "toolui/tool_run_context.h"
#include "views/view_state.h"

using shelltest::pump;

namespace {

// What the recording panels saw, in order, and the contexts they were made with.
std::vector<std::string> g_calls;
std::vector<ToolRunContext*> g_contexts;
int g_informer = 0;
// Whether the pages' tool is the host's active one (another host tool, or no document, else).
bool g_pagesToolActive = true;

class RecordingPanel : public wxPanel, public PalettePanel {
public:
    RecordingPanel(int index, wxWindow* parent, wxSizer* container)
        : wxPanel(parent, wxID_ANY), index_(index), container_(container) {
        container->Add(this, 1, wxEXPAND);
        container->Show(this, false);
    }
    wxWindow* Window() override { return this; }
    bool ShowTool(bool show) override {
        container_->Show(this, show);
        container_->Layout();
        return true;
    }
    void InitPageRange() override { note("range"); }
    bool UpdateFromDocument(bool refresh) override {
        note(std::string("update:") + (refresh ? "1" : "0"));
        return false;
    }
    void OnDocActivated(AVDoc) override { note("activated"); }
    void OnDocDidClose(AVDoc) override { note("released"); }
    void OnToolDeactivated(bool) override { note("deactivated"); }
    bool IsToolActive() override { return g_pagesToolActive; }
    int GetInformerVersion(AVDoc) override { return index_ == 0 ? g_informer : 0; }
    // The geometry page's topic, as the geometry tool gives it.
    const char* GetHelpId() override { return index_ == 1 ? "ID_GeomCtrl_Format" : ""; }

private:
    void note(const std::string& what) { g_calls.push_back(std::to_string(index_) + what); }
    int index_;
    wxSizer* container_;
};

PalettePanel* makePanel(ToolRunContext* context, wxWindow* parent, wxSizer* container) {
    const int index = static_cast<int>(g_contexts.size());
    g_contexts.push_back(context);
    return new RecordingPanel(index, parent, container);
}

// The calls of one kind, joined.
std::string callsOf(const std::string& kind) {
    std::string out;
    for (const std::string& c : g_calls)
        if (c.find(kind) != std::string::npos)
            out += c + " ";
    return out;
}

// A session over a document of `pages` pages with the palette of recording panels open; `body`
// gets the document and the palette and writes the session's "key=value" lines.
std::map<std::string, std::string>
runWithPalette(const fptest::TempDir& user, int pages,
               const std::function<void(std::ostream&, AVDoc, DlgToolMain*)>& body) {
    const std::string pdf = (user / "doc.pdf").string();
    fptest::writeFile(pdf, shelltest::pdfOfPages(pages));
    return shelltest::runInProcessSession(user.path().string(), pdf,
                                          [&](std::ostream& out, AVDoc doc) {
                                              if (!doc)
                                                  return;
                                              for (int i = 0; i < 10; ++i)
                                                  RegisterPalettePanelFactory(i, makePanel);
                                              OpenToolPalette(reinterpret_cast<void*>(intptr_t(1)));
                                              pump();
                                              if (DlgToolMain* palette = GetToolPalette())
                                                  body(out, doc, palette);
                                          });
}

// An X server of the test's own (Xvfb), so that the real pointer it moves meets no window of a
// test running beside it on the shared display. Its name is empty when it did not start.
class OwnDisplay {
public:
    OwnDisplay() {
        int ready[2];
        if (pipe(ready) != 0)
            return;
        pid_ = fork();
        if (pid_ == 0) {
            // The server goes with the test program, however it ends.
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            close(ready[0]);
            const std::string fd = std::to_string(ready[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1600x1200x24",
                   "-nolisten", "tcp", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(ready[1]);
        // The server writes its display number once it takes clients.
        std::string number;
        char c = 0;
        while (pid_ > 0 && read(ready[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(ready[0]);
        if (!number.empty())
            name_ = ":" + number;
    }
    ~OwnDisplay() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    OwnDisplay(const OwnDisplay&) = delete;
    OwnDisplay& operator=(const OwnDisplay&) = delete;
    const std::string& name() const { return name_; }

private:
    pid_t pid_ = -1;
    std::string name_;
};

// Pumps the session's events until `done` holds; false when it still does not after 60 seconds
// (the deadline only turns a window that never gets there into a failure).
bool pumpUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        pump(1);
    }
    return true;
}

// A widget's rectangle on the screen.
GdkRectangle screenRect(GtkWidget* widget) {
    GdkRectangle r{};
    GtkAllocation a{};
    gtk_widget_get_allocation(widget, &a);
    gdk_window_get_origin(gtk_widget_get_window(widget), &r.x, &r.y);
    if (!gtk_widget_get_has_window(widget)) {
        r.x += a.x;
        r.y += a.y;
    }
    r.width = a.width;
    r.height = a.height;
    return r;
}

// The tool tip window shown now, GTK's own or one of the palette's; null when none is.
GtkWidget* shownToolTip() {
    GtkWidget* found = nullptr;
    GList* all = gtk_window_list_toplevels();
    for (GList* l = all; l; l = l->next) {
        GtkWindow* w = GTK_WINDOW(l->data);
        if (gtk_widget_get_mapped(GTK_WIDGET(w)) &&
            gtk_window_get_window_type(w) == GTK_WINDOW_POPUP &&
            gtk_window_get_type_hint(w) == GDK_WINDOW_TYPE_HINT_TOOLTIP)
            found = GTK_WIDGET(w);
    }
    g_list_free(all);
    return found;
}

} // namespace

// The palette's tool bar stands upright, and GTK put a tool's tip below the tool: over the next
// one, where a tip still shown took the click meant for that tool. Real pointer events (XTest, on
// an X server of the test's own): the pointer rests on the first tool until its tip shows, moves
// down a pixel at a time and clicks the second.
TEST(DlgToolMain, AToolsTipStandsBesideTheBarAndTheNextToolTakesItsClick) {
    if (!shelltest::haveDisplay())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";
    OwnDisplay display;
    ASSERT_FALSE(display.name().empty()) << "Xvfb did not start";
    const std::string shared = getenv("DISPLAY");
    setenv("DISPLAY", display.name().c_str(), 1);
    fptest::TempDir user;
    auto r = runWithPalette(user, 1, [&](std::ostream& out, AVDoc, DlgToolMain* palette) {
        palette->SelectTool(0);
        GtkToolbar* bar = palette->m_toolBar->GTKGetToolbar();
        out << "mapped=" << pumpUntil([&] { return gtk_widget_get_mapped(GTK_WIDGET(bar)); })
            << "\n";
        GtkWidget* first = GTK_WIDGET(gtk_toolbar_get_nth_item(bar, 0));
        GtkWidget* second = GTK_WIDGET(gtk_toolbar_get_nth_item(bar, 1));
        const GdkRectangle one = screenRect(first), two = screenRect(second);
        const GdkRectangle tools = screenRect(GTK_WIDGET(bar));
        wxUIActionSimulator pointer;
        pointer.MouseMove(one.x + one.width / 2, one.y + one.height / 2);
        out << "tip=" << pumpUntil([] { return shownToolTip() != nullptr; }) << "\n";
        // Placed when mapped: its place once nothing is pending.
        pump();
        if (GtkWidget* tip = shownToolTip()) {
            const GdkRectangle shown = screenRect(tip);
            GdkRectangle both{};
            out << "overTools=" << gdk_rectangle_intersect(&shown, &tools, &both) << "\n";
            out << "level=" << (shown.y < one.y + one.height && shown.y + shown.height > one.y)
                << "\n";
            gchar* text = gtk_widget_get_tooltip_text(gtk_bin_get_child(GTK_BIN(first)));
            out << "text=" << (text ? text : "") << "\n";
            g_free(text);
        }
        // A tip lets clicks through: with the pointer put on its centre, the X server finds
        // the window below it under the pointer (asked on the toolkit's own connection before
        // the toolkit hears of the move). Then back to rest on the first tool.
        if (GtkWidget* tip = shownToolTip()) {
            const GdkRectangle shown = screenRect(tip);
            Display* x = GDK_DISPLAY_XDISPLAY(gtk_widget_get_display(tip));
            const Window root = DefaultRootWindow(x);
            XWarpPointer(x, 0, root, 0, 0, 0, 0, shown.x + shown.width / 2,
                         shown.y + shown.height / 2);
            Window atRoot = 0, child = 0;
            int rootX = 0, rootY = 0, atX = 0, atY = 0;
            unsigned int buttons = 0;
            XQueryPointer(x, root, &atRoot, &child, &rootX, &rootY, &atX, &atY, &buttons);
            out << "underIsTip=" << (child == GDK_WINDOW_XID(gtk_widget_get_window(tip))) << "\n";
            pointer.MouseMove(one.x + one.width / 2, one.y + one.height / 2);
            pump();
        }
        // As a hand moves it: a pixel at a time, each motion handled before the next.
        int underTip = 0;
        for (int y = one.y + one.height / 2 + 1; y <= two.y + two.height / 2; ++y) {
            pointer.MouseMove(two.x + two.width / 2, y);
            pump(1);
            if (GtkWidget* tip = shownToolTip()) {
                const GdkRectangle shown = screenRect(tip);
                underTip += y >= shown.y && y < shown.y + shown.height &&
                            two.x + two.width / 2 >= shown.x &&
                            two.x + two.width / 2 < shown.x + shown.width;
            }
        }
        out << "underTip=" << underTip << "\n";
        pointer.MouseClick();
        out << "second=" << pumpUntil([&] { return palette->CurrentPage() == 1; }) << "\n";
        // The click takes the tip away.
        out << "tipAfter=" << !pumpUntil([] { return shownToolTip() == nullptr; }) << "\n";
    });
    setenv("DISPLAY", shared.c_str(), 1);
    ASSERT_EQ(r["exit"], "0");
    EXPECT_EQ(r["mapped"], "1");
    ASSERT_EQ(r["tip"], "1");
    EXPECT_EQ(r["overTools"], "0");
    EXPECT_EQ(r["level"], "1");
    EXPECT_EQ(r["text"], "Preflight Report");
    EXPECT_EQ(r["underTip"], "0");
    EXPECT_EQ(r["second"], "1");
    EXPECT_EQ(r["tipAfter"], "0");
    EXPECT_EQ(r["underIsTip"], "0");
}

TEST(DlgToolMain, PanelsGetTheRunContextAndTheHostsNotifications) {
    if (!shelltest::haveDisplay())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";
    fptest::TempDir user;
    const std::string pdf = (user / "doc.pdf").string();
    auto r = runWithPalette(user, 3, [&](std::ostream& out, AVDoc doc, DlgToolMain* palette) {
        // One context for all ten panels: the palette's.
        int same = 0;
        for (ToolRunContext* c : g_contexts)
            same += c && c == palette->RunContext();
        out << "contexts=" << g_contexts.size() << "/" << same << "\n";
        // Its messages go to the palette's list, its progress to the palette's gauge.
        ToolRunContext* run = palette->RunContext();
        out << "bound=" << (run->reportList == palette->MessageList()) << "\n";
        run->info()->addMessageUTF8(kInfoWarning, AnyInfo::kCodeKeyText, "IDS_STAT_HELP",
                                    kInfoAddNew);
        AnyInfo copy(*run->info());
        run->ShowMessages(-1);
        run->ShowInfoMessages(copy, -1); // the same text again is not repeated
        out << "messages=" << palette->MessageList()->GetRowCount() << "\n";
        run->ClearMessageList();
        out << "cleared=" << palette->MessageList()->GetRowCount() << "\n";
        // Escape in the palette stops a running action; the next run starts afresh.
        std::unique_ptr<AnyAbort> abort(run->CreateAbort());
        wxKeyEvent escape(wxEVT_CHAR_HOOK);
        escape.m_keyCode = WXK_ESCAPE;
        escape.SetEventObject(palette);
        palette->GetEventHandler()->ProcessEvent(escape);
        out << "abort=" << abort->isAborted() << "\n";
        abort.reset(run->CreateAbort());
        out << "abortAfterStart=" << abort->isAborted() << "\n";

        // Pages changed (24): the panels hear it themselves; the palette passes nothing on,
        // so that an event reaches a panel once.
        g_calls.clear();
        fphost::Notifications::instance().notify(PDDocDidChangePagesNSEL, AVDocGetPDDoc(doc),
                                                 PDOperation(1), ASInt32(0), ASInt32(1),
                                                 ASInt32(0));
        out << "pages=" << g_calls.size() << "\n";
        // Another host tool (117): the current page's panel is told.
        g_calls.clear();
        AVTool hand = AVAppGetToolByName(ASAtomFromString("Hand"));
        fphost::Notifications::instance().notify(AVAppActiveToolDidChangeNSEL, hand,
                                                 AVAppGetActiveTool());
        out << "toolChange=" << callsOf("deactivated") << "\n";
        // Activation (2): every page's range is reset, the current page is told.
        g_calls.clear();
        fphost::Notifications::instance().notify(AVDocDidActivateNSEL, doc);
        out << "rangeResets=" << callsOf("range").size() / 7 << "\n";
        out << "activated=" << callsOf("activated") << "\n";
        // Closing (6) one of two documents with a window to show leaves the palette; the
        // last one minimises it later, through an idle procedure.
        auto& idle = fphost::Views::instance().idleProcs;
        AVDoc second = fphost::openDocumentThroughTable(pdf);
        pump();
        const size_t registered = idle.size();
        AVDocClose(second, true);
        pump();
        out << "closingOne=" << idle.size() - registered << "\n";
        // Release (8) with no document left: geometry clears itself first.
        g_calls.clear();
        AVDocClose(doc, true);
        pump();
        out << "closingLast=" << idle.size() - registered << "\n";
        out << "release=" << callsOf("update") << callsOf("released") << "\n";
        // A document with a preflight report brings up the report tool.
        g_informer = 2;
        AVDoc report = fphost::openDocumentThroughTable(pdf);
        pump();
        fphost::Notifications::instance().notify(AVDocDidActivateNSEL, report);
        pump();
        out << "reportPage=" << palette->CurrentPage() << "\n";
    });
    ASSERT_EQ(r["exit"], "0");
    EXPECT_EQ(r["contexts"], "10/10");
    EXPECT_EQ(r["messages"], "1");
    EXPECT_EQ(r["cleared"], "0");
    EXPECT_EQ(r["abort"], "1");
    EXPECT_EQ(r["abortAfterStart"], "0");
    EXPECT_EQ(r["bound"], "1");
    EXPECT_EQ(r["pages"], "0");
    EXPECT_EQ(r["toolChange"], "1deactivated ");
    EXPECT_EQ(r["rangeResets"], "10");
    EXPECT_EQ(r["activated"], "1activated ");
    EXPECT_EQ(r["closingOne"], "0");
    EXPECT_EQ(r["closingLast"], "1");
    EXPECT_EQ(r["release"], "1update:0 1released ");
    EXPECT_EQ(r["reportPage"], "0");
    EXPECT_EQ(r["after.notifications"], "0");
}

// F1 in the palette opens the tool's help page from the installation: a file address of a page
// that exists and is the tool's page of the guide, not an online address, also while another
// host tool is active (F1 and the help button said nothing then); a help that does not open is
// said so.
TEST(DlgToolMain, F1OpensTheToolsHelpPageShippedWithTheInstallation) {
    if (!shelltest::haveDisplay())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";
    fptest::TempDir user;
    const std::string pdf = (user / "one.pdf").string();
    fptest::writeFile(pdf, shelltest::pdfOfPages(1));
    static std::vector<std::string> opened;
    opened.clear();
    auto r = shelltest::runInProcessSession(
        user.path().string(), pdf, [&](std::ostream& out, AVDoc doc) {
            if (!doc)
                return;
            g_contexts.clear();
            for (int i = 0; i < 10; ++i)
                RegisterPalettePanelFactory(i, makePanel);
            const HelpOpener before = SetHelpOpener([](const std::string& address) {
                opened.push_back(address);
                return true;
            });
            OpenToolPalette(reinterpret_cast<void*>(intptr_t(1)));
            pump();
            out << "palette=" << (GetToolPalette() != nullptr) << "\n";
            if (DlgToolMain* palette = GetToolPalette()) {
                out << "active=" << palette->IsToolActive() << "\n";
                wxKeyEvent f1(wxEVT_CHAR_HOOK);
                f1.m_keyCode = WXK_F1;
                f1.SetEventObject(palette);
                palette->GetEventHandler()->ProcessEvent(f1);
                pump();
                // With another host tool active (or no document), F1 and the help button still
                // open the tool's page; only the quick help speaks of the page view.
                g_pagesToolActive = false;
                palette->GetEventHandler()->ProcessEvent(f1);
                pump();
                wxCommandEvent help(wxEVT_BUTTON, DlgToolMain::kHelpButtonId);
                palette->GetEventHandler()->ProcessEvent(help);
                pump();
                g_pagesToolActive = true;
                // The host's Help menu item without a palette page: the guide's index.
                palette->ShowPalette(false);
                pump();
                ShowHelpPageProc(nullptr);
                // A help that cannot be opened is said so, naming where it was looked for.
                SetHelpOpener([](const std::string&) { return false; });
                std::string note;
                fphost::whenAlertShown([&] {
                    note = fphost::openAlertText();
                    fphost::answerOpenAlert();
                });
                ShowHelpPageProc(nullptr);
                out << "note=" << note << "\n";
            }
            SetHelpOpener(before);
            out << "opened=" << opened.size() << "\n";
            for (size_t i = 0; i < opened.size(); ++i)
                out << "opened" << i << "=" << opened[i] << "\n";
        });
    ASSERT_EQ(r["exit"], "0");
    EXPECT_EQ(r["palette"], "1");
    EXPECT_EQ(r["active"], "1");
    ASSERT_EQ(r["opened"], "4");
    EXPECT_EQ(r["note"].rfind("The help could not be opened: ", 0), 0u) << r["note"];
    EXPECT_NE(r["note"].find("Help"), std::string::npos) << r["note"];
    // The session ran in a process of its own: the addresses come back in its report.
    const char* const headings[] = {"<h1>Page Geometry</h1>", "<h1>Page Geometry</h1>",
                                    "<h1>Page Geometry</h1>", "<h1>The user's guide</h1>"};
    for (int i = 0; i < 4; ++i) {
        const std::string address = r["opened" + std::to_string(i)];
        SCOPED_TRACE(address);
        ASSERT_EQ(address.rfind("file:///", 0), 0u);
        const std::string file =
            wxFileName::URLToFileName(wxString::FromUTF8(address)).GetFullPath().utf8_string();
        ASSERT_TRUE(std::filesystem::is_regular_file(file));
        EXPECT_EQ(std::filesystem::path(file).parent_path().filename(), "en");
        EXPECT_EQ(std::filesystem::path(file).parent_path().parent_path().filename(), "Help");
        EXPECT_NE(fptest::readFile(file).find(headings[i]), std::string::npos);
    }
}

// F1 through the desktop's own opener: xdg-open says only when it ends whether it opened the
// page (without a browser it ends with status 3, after F1 took it as opened and said nothing).
// A stand-in xdg-open first on the PATH plays the desktop and writes down the page it was given;
// one that fails is told, naming the page, one that opens it says nothing.
TEST(DlgToolMain, F1SaysSoWhenTheDesktopCannotOpenTheHelp) {
    if (!shelltest::haveDisplay())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";
    struct Case {
        const char* name;
        int status;
        bool told;
    };
    for (const Case& c : {Case{"no browser", 3, true}, Case{"a browser", 0, false}}) {
        SCOPED_TRACE(c.name);
        fptest::TempDir user;
        const std::string pdf = (user / "one.pdf").string();
        fptest::writeFile(pdf, shelltest::pdfOfPages(1));
        const std::filesystem::path bin = user / "bin";
        const std::filesystem::path asked = user / "asked.txt";
        std::filesystem::create_directories(bin);
        fptest::writeFile(bin / "xdg-open", "#!/bin/sh\nprintf '%s' \"$1\" > '" + asked.string() +
                                                "'\nexit " + std::to_string(c.status) + "\n");
        std::filesystem::permissions(bin / "xdg-open", std::filesystem::perms::owner_all);
        auto r = shelltest::runInProcessSession(
            user.path().string(), pdf, [&](std::ostream& out, AVDoc doc) {
                if (!doc)
                    return;
                const char* path = std::getenv("PATH");
                setenv("PATH", (bin.string() + ":" + (path ? path : "/usr/bin:/bin")).c_str(), 1);
                for (int i = 0; i < 10; ++i)
                    RegisterPalettePanelFactory(i, makePanel);
                OpenToolPalette(reinterpret_cast<void*>(intptr_t(1)));
                pump();
                DlgToolMain* palette = GetToolPalette();
                out << "palette=" << (palette != nullptr) << "\n";
                if (!palette)
                    return;
                std::string note;
                fphost::whenAlertShown([&] {
                    note = fphost::openAlertText();
                    fphost::answerOpenAlert();
                });
                wxKeyEvent f1(wxEVT_CHAR_HOOK);
                f1.m_keyCode = WXK_F1;
                f1.SetEventObject(palette);
                palette->GetEventHandler()->ProcessEvent(f1);
                out << "started=" << PendingHelpOpeners() << "\n";
                fphost::iterateUntil([] { return PendingHelpOpeners() == 0; });
                pump();
                out << "pending=" << PendingHelpOpeners() << "\n";
                out << "note=" << note << "\n";
            });
        ASSERT_EQ(r["exit"], "0");
        ASSERT_EQ(r["palette"], "1");
        EXPECT_EQ(r["started"], "1");
        EXPECT_EQ(r["pending"], "0");
        const std::string page = fptest::readFile(asked);
        EXPECT_EQ(page.rfind("file:///", 0), 0u) << page;
        EXPECT_EQ(r["note"], c.told ? "The help could not be opened: " + page : "");
    }
}

// A tool panel of the tool window framework in the palette: each host event reaches it once,
// and reaches its model before its controls.
TEST(DlgToolMain, AFrameworkPanelHearsEachHostEventOnce) {
    if (!shelltest::haveDisplay())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";
    fptest::TempDir user;
    const std::string pdf = (user / "three.pdf").string();
    fptest::writeFile(pdf, shelltest::pdfOfPages(3));
    auto r = shelltest::runInProcessSession(
        user.path().string(), pdf, [&](std::ostream& out, AVDoc doc) {
            if (!doc)
                return;
            RegisterPalettePanelFactory(1, tooltest::makeTestPanel);
            OpenToolPalette(reinterpret_cast<void*>(intptr_t(1))); // page geometry
            pump();
            DlgToolMain* palette = GetToolPalette();
            if (!palette)
                return;
            out << "page=" << palette->CurrentPage() << "\n";
            // The document at the front when the palette shows is bound as it shows.
            out << "shown=" << tooltest::takePanelLog() << "\n";
            fphost::Notifications::instance().notify(AVDocDidActivateNSEL, doc);
            pump();
            out << "activated=" << tooltest::takePanelLog() << "\n";
            AVPageViewGoTo(AVDocGetPageView(doc), 1);
            pump();
            out << "paged=" << tooltest::takePanelLog() << "\n";
            PDPageRelease(
                PDDocCreatePage(AVDocGetPDDoc(doc), 0, ASFixedRect{0, 200 << 16, 200 << 16, 0}));
            pump();
            out << "inserted=" << tooltest::takePanelLog() << "\n";
        });
    ASSERT_EQ(r["exit"], "0");
    EXPECT_EQ(r["page"], "1");
    // The panel binds its model once: as the palette shows, with the front document; the
    // activation of that document passed on after it changes nothing.
    EXPECT_NE(r["shown"].find("model:attach"), std::string::npos) << r["shown"];
    EXPECT_EQ(r["shown"].find("model:attach"), r["shown"].rfind("model:attach")) << r["shown"];
    EXPECT_EQ(r["activated"], "");
    EXPECT_EQ(r["paged"], "model:page1 controls:page pages=3 page=1 ");
    EXPECT_EQ(r["inserted"],
              "model:pages0 model:detach model:attach controls:full pages=4 page=1 ");
    EXPECT_EQ(r["after.notifications"], "0");
}
