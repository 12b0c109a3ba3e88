// The real plug-in module in an in-process host with windows (run under Xvfb): menus, toolbar,
// the tool palette and its saved geometry, and what unload leaves behind. Each run is a child
// process, so the toolkit starts and ends once per process, as in the host.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "base/config_file.h"
#include "base/object.h"
#include "core/host.h"
#include "core/notifications.h"
#include "core/plugin_loader.h"
#include "in_process_session.h"
#include "support/test_support.h"
#include "views/view_state.h"

using shelltest::screenshot;

namespace {

std::string pluginPath() {
    return (fptest::binaryDir() / "plug_ins" / "folioprep21.so").string();
}

void pump(int rounds = 200) {
    for (int i = 0; i < rounds; ++i)
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
}

// Lets the GLib timeouts of idle procedures (period ticks of 1/60 s) come due.
void pumpFor(int ms) {
    gint64 end = g_get_monotonic_time() + ms * 1000;
    while (g_get_monotonic_time() < end)
        g_main_context_iteration(nullptr, FALSE);
    pump();
}

// Runs the loop until `done` holds or `ms` passed; the condition, not the time, is what a test
// waits for (under load a window manager round trip can take seconds).
template <typename Pred>
bool pumpUntil(Pred done, int ms = 20000) {
    gint64 end = g_get_monotonic_time() + gint64(ms) * 1000;
    while (!done() && g_get_monotonic_time() < end)
        g_main_context_iteration(nullptr, FALSE);
    pump();
    return done();
}

std::string windowSize(GtkWindow* w) {
    int width = 0, height = 0;
    gtk_window_get_size(w, &width, &height);
    return std::to_string(width) + "x" + std::to_string(height);
}

std::string windowTitle(GtkWindow* w) {
    const char* t = w ? gtk_window_get_title(w) : nullptr;
    return t ? t : "";
}

GtkWindow* findPalette();

// Waits until a palette shows the title, and for it to take its size.
GtkWindow* waitForPalette(const std::string& title, const std::string& size = "") {
    pumpUntil([&] {
        GtkWindow* p = findPalette();
        return p && windowTitle(p) == title && (size.empty() || windowSize(p) == size);
    });
    return findPalette();
}

GtkWindow* findPalette() {
    GtkWindow* found = nullptr;
    GList* all = gtk_window_list_toplevels();
    for (GList* l = all; l; l = l->next) {
        GtkWindow* w = GTK_WINDOW(l->data);
        const char* title = gtk_window_get_title(w);
        if (title && strncmp(title, "Tovanex Folioprep 2021 - ", 25) == 0 &&
            gtk_widget_get_visible(GTK_WIDGET(w)))
            found = w;
    }
    g_list_free(all);
    return found;
}

void countToolItems(GtkWidget* w, int& count) {
    if (GTK_IS_TOOLBAR(w)) {
        count += gtk_toolbar_get_n_items(GTK_TOOLBAR(w));
        return;
    }
    if (GTK_IS_CONTAINER(w)) {
        GList* children = gtk_container_get_children(GTK_CONTAINER(w));
        for (GList* l = children; l; l = l->next)
            countToolItems(GTK_WIDGET(l->data), count);
        g_list_free(children);
    }
}

// Clicks the tool-bar tool at `index` of the palette.
void clickTool(GtkWindow* palette, int index) {
    std::vector<GtkWidget*> stack = {GTK_WIDGET(palette)};
    while (!stack.empty()) {
        GtkWidget* w = stack.back();
        stack.pop_back();
        if (GTK_IS_TOOLBAR(w)) {
            GtkToolItem* item = gtk_toolbar_get_nth_item(GTK_TOOLBAR(w), index);
            if (item && GTK_IS_TOGGLE_TOOL_BUTTON(item))
                gtk_toggle_tool_button_set_active(GTK_TOGGLE_TOOL_BUTTON(item), TRUE);
            return;
        }
        if (GTK_IS_CONTAINER(w)) {
            GList* children = gtk_container_get_children(GTK_CONTAINER(w));
            for (GList* l = children; l; l = l->next)
                stack.push_back(GTK_WIDGET(l->data));
            g_list_free(children);
        }
    }
}

void executeItem(const char* name) {
    AVMenuItem item =
        fphost::Views::instance().findMenuItem(fphost::Host::instance().atomFromString(name));
    if (item)
        fphost::runExecute(item->execute);
}

// Runs one host session with the plug-in in a child process; `body` writes "key=value" lines
// into the report, which the parent reads back. Unload results are added as "after.*".
std::map<std::string, std::string> runSession(const std::string& userData,
                                              const std::function<void(std::ostream&)>& body) {
    return shelltest::runChildSession(userData, [&](std::ostream& report) {
        fphost::Host::reset();
        fphost::Views::reset(true);
        fphost::Views& views = fphost::Views::instance();
        report << "ui=" << views.hasUI() << "\n";
        fphost::PlugIn plugin = fphost::PlugIn::load(pluginPath(), views.mainWindow);
        report << "running=" << (plugin.state() == fphost::PlugIn::State::Running) << "\n";
        fphost::Notifications::instance().notify(AVAppDidInitializeNSEL);
        gtk_widget_show_all(views.mainWindow);
        pump();
        body(report);
        fphost::requestQuit();
        pump();
        shelltest::unloadAndReport(report, plugin);
    });
}

std::string menuPath(AVMenuItem item) {
    std::string path = fphost::Host::instance().atomString(item->name);
    for (AVMenu m = item->parent; m; m = m->parentItem ? m->parentItem->parent : nullptr)
        path = std::string(fphost::Host::instance().atomString(m->name)) + "/" + path;
    return path;
}

} // namespace

TEST(ShellUI, MenusToolbarPaletteAndUnload) {
    if (!shelltest::haveDisplay())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";
    fptest::TempDir user;
    const char* paletteItems[] = {"KRVS:ReportMenu21",     "KRVS:GeometryMenu21",
                                  "KRVS:SeparationMenu21", "KRVS:CMMMenu21",
                                  "KRVS:SpotMenu21",       "KRVS:CoatingMenu21",
                                  "KRVS:TrapMenu21",       "KRVS:ScreeningMenu21",
                                  "KRVS:ObjectCtrlMenu21", "KRVS:OptimizerMenu21"};
    std::string shot = (fptest::binaryDir() / "shell_palette.png").string();
    const std::string geometry = "Tovanex Folioprep 2021 - Page Geometry",
                      colour = "Tovanex Folioprep 2021 - Colour Management",
                      spot = "Tovanex Folioprep 2021 - Spot Colours";
    auto first = runSession(user.path().string(), [&](std::ostream& r) {
        fphost::Views& views = fphost::Views::instance();
        for (const char* name : paletteItems) {
            AVMenuItem item = views.findMenuItem(fphost::Host::instance().atomFromString(name));
            r << "item." << name << "=" << (item ? menuPath(item) : "") << "\n";
        }
        for (AVToolBar bar : views.toolbars) {
            if (bar->name != "KRVS:Tovanex21")
                continue;
            std::string names;
            for (AVToolButton b : bar->buttons)
                names += std::string(fphost::Host::instance().atomString(b->name)) + " ";
            r << "toolbar=" << names << "\n";
        }
        executeItem("KRVS:GeometryMenu21");
        GtkWindow* palette = waitForPalette(geometry);
        r << "palette.title=" << windowTitle(palette) << "\n";
        if (!palette)
            return;
        int tools = 0;
        countToolItems(GTK_WIDGET(palette), tools);
        r << "palette.tools=" << tools << "\n";
        // Host window and palette side by side for the screenshot.
        gtk_window_move(GTK_WINDOW(views.mainWindow), 0, 0);
        gtk_window_resize(GTK_WINDOW(views.mainWindow), 620, 600);
        gtk_window_move(palette, 630, 40);
        gtk_window_resize(palette, 640, 560);
        palette = waitForPalette(geometry, "640x560");
        pumpFor(100);
        screenshot(shot);
        const std::string size1 = windowSize(palette);
        r << "palette.size1=" << size1 << "\n";
        // Leaving the page keeps its height; closing saves the window state and reopening
        // builds a new palette on it.
        // (through its tool-bar tool: a palette command re-enters the current page first)
        clickTool(palette, 3);
        r << "palette.title3=" << windowTitle(waitForPalette(colour)) << "\n";
        gtk_window_close(palette);
        pumpUntil([] { return findPalette() == nullptr; });
        r << "palette.closed=" << (findPalette() == nullptr) << "\n";
        executeItem("KRVS:GeometryMenu21");
        if ((palette = waitForPalette(geometry, size1)))
            r << "palette.size2=" << windowSize(palette) << "\n";
        // A palette item on the shown palette switches its page.
        executeItem("KRVS:SpotMenu21");
        if ((palette = waitForPalette(spot)))
            r << "palette.title2=" << windowTitle(palette) << "\n";
    });
    ASSERT_EQ(first["exit"], "0");
    ASSERT_EQ(first["ui"], "1");
    ASSERT_EQ(first["running"], "1");
    for (const char* name : paletteItems)
        EXPECT_EQ(first[std::string("item.") + name],
                  std::string("Extensions/KRVS:Tovanex21/KRVS:TovanexSub21/") + name)
            << name;
    EXPECT_EQ(first["toolbar"],
              "KRVS:Folioprep21 KRVS:ImpositionEditor21 KRVS:PageAssemble21 "
              "KRVS:BarcodeEditor21 KRVS:PDFCompare21 KRVS:RegisterCtrl21 KRVS:Versioning21 "
              "KRVS:PDFVTCtrlMenu21 KRVS:PDF3DView21 KRVS:DocAssemble21 "
              "KRVS:ViewAccelaration21 KRVS:Wireframe21 KRVS:LayoutPages21 ");
    EXPECT_EQ(first["palette.title"], geometry);
    EXPECT_EQ(first["palette.tools"], "10");
    EXPECT_EQ(first["palette.title3"], colour);
    EXPECT_EQ(first["palette.closed"], "1");
    EXPECT_EQ(first["palette.size2"], first["palette.size1"]);
    EXPECT_EQ(first["palette.title2"], spot);
    EXPECT_EQ(first["after.notifications"], "0");
    EXPECT_EQ(first["after.idle"], "0");

    // Unload wrote the settings file with the palette's window state.
    auto settings = ObjRef<ConfigFile>::adopt(new ConfigFile());
    ASSERT_EQ(settings->Read((user.path() / "Folioprep21.prefs").c_str()), ConfigFile::kOk);
    const char* v = nullptr;
    ASSERT_EQ(settings->GetString("DlgCheck", &v), 0);
    EXPECT_STREQ(v, "1 1 1 1 1 1 1 1 1 1");
    int32_t page = -1;
    EXPECT_EQ(settings->GetLong("DlgTBIdx", page), 0);
    EXPECT_EQ(page, 4);
    ASSERT_EQ(settings->GetString("DlgXY", &v), 0);
    ASSERT_EQ(settings->GetString("DlgWt", &v), 0);
    EXPECT_EQ(std::string(v) + "x", first["palette.size2"].substr(0, strlen(v) + 1));

    // A second session finds the geometry again.
    auto second = runSession(user.path().string(), [&](std::ostream& r) {
        executeItem("KRVS:OptimizerMenu21");
        std::string width = first["palette.size2"].substr(0, first["palette.size2"].find('x'));
        pumpUntil([&] {
            GtkWindow* p = findPalette();
            return p && windowSize(p).rfind(width + "x", 0) == 0;
        });
        if (GtkWindow* palette = findPalette()) {
            int w = 0, h = 0;
            gtk_window_get_size(palette, &w, &h);
            r << "palette.width=" << w << "\n";
        }
    });
    EXPECT_EQ(second["exit"], "0");
    EXPECT_EQ(second["palette.width"] + "x",
              first["palette.size2"].substr(0, second["palette.width"].size() + 1));
}

TEST(ShellUI, FileOpenHookRoutesSidecarsToThePlugin) {
    fptest::TempDir dir;
    const std::string pdf = "%PDF-1.4\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj\n"
                            "2 0 obj<</Type/Pages/Kids[3 0 R]/Count 1>>endobj\n"
                            "3 0 obj<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 200]>>endobj\n"
                            "trailer<</Root 1 0 R>>\n%%EOF\n";
    struct Case {
        const char* file;
        const char* sidecar;
        bool plugin;
    };
    const Case cases[] = {
        {"plain.pdf", nullptr, false},         {"job.pdf", "job.prd", true},
        {"list.pdf", "list.pdf.ptc", true},    {"vers.pdf", "vers.pdf.ptv", true},
        {"other.pdf", "other.pdf.txt", false}, {"folder.pdf", "folder.prd/", true},
    };
    std::vector<std::string> args = {(fptest::binaryDir() / "bin" / "fphost").string(),
                                     "--headless"};
    for (const Case& c : cases) {
        fptest::writeFile(dir / c.file, pdf);
        if (c.sidecar) {
            std::string s = c.sidecar;
            if (s.back() == '/')
                std::filesystem::create_directories(dir / s);
            else
                fptest::writeFile(dir / s, "sidecar");
        }
        args.push_back((dir / c.file).string());
    }
    setenv("KV_STD_USERDATA", dir.path().c_str(), 1);
    auto r = fptest::runProgram(args);
    unsetenv("KV_STD_USERDATA");
    EXPECT_EQ(r.exitCode, 0) << r.out;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        std::string path = (dir / c.file).string();
        if (c.plugin)
            EXPECT_NE(r.out.find("document handed to a plug-in: " + path), std::string::npos)
                << r.out;
        else
            EXPECT_NE(r.out.find("document opened: " + path + " (1 pages)"), std::string::npos)
                << r.out;
    }
}
