#include "in_process_session.h"

#include <gtk/gtk.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <wx/app.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/host.h"
#include "core/notifications.h"
#include "core/plugin_loader.h"
#include "shell/plugin_main.h"
#include "support/test_support.h"
#include "toolui/host_menus.h"
#include "views/view_state.h"

namespace shelltest {

// The images, texts and help pages beside the plug-in module are linked beside this test
// program, the in-process plug-in's folder.
void linkResources() {
    std::filesystem::path exe = std::filesystem::canonical("/proc/self/exe").parent_path();
    for (const char* name : {"FPImages21", "Locale", "Help"}) {
        std::filesystem::path link = exe / name;
        std::error_code ec;
        if (!std::filesystem::exists(link, ec))
            std::filesystem::create_directory_symlink(fptest::binaryDir() / "plug_ins" / name, link,
                                                      ec);
    }
}

bool haveDisplay() {
    const char* d = getenv("DISPLAY");
    return d && *d;
}

void screenshot(const std::string& path) {
    GdkWindow* root = gdk_get_default_root_window();
    const int w = gdk_window_get_width(root), h = gdk_window_get_height(root);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 0.5, 0.5, 0.5);
    cairo_paint(cr);
    // Drawn in stacking order as GTK keeps its toplevels: first made, first drawn.
    GList* all = gtk_window_list_toplevels();
    for (GList* l = all; l; l = l->next) {
        GtkWidget* win = GTK_WIDGET(l->data);
        if (!gtk_widget_get_mapped(win) ||
            gtk_window_get_window_type(GTK_WINDOW(win)) != GTK_WINDOW_TOPLEVEL)
            continue;
        int x = 0, y = 0;
        gtk_window_get_position(GTK_WINDOW(win), &x, &y);
        cairo_save(cr);
        cairo_translate(cr, x, y);
        gtk_widget_draw(win, cr);
        cairo_restore(cr);
    }
    g_list_free(all);
    cairo_destroy(cr);
    // Into a folder not yet made too (the first image of a fresh build folder).
    std::error_code madeFolder;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), madeFolder);
    cairo_surface_write_to_png(surface, path.c_str());
    cairo_surface_destroy(surface);
}

bool runLoopUntil(const std::function<bool()>& done, int ms) {
    // The deadline's own source wakes the sleeping loop when nothing else comes.
    bool late = false;
    const guint deadline = g_timeout_add(
        guint(ms),
        [](gpointer data) -> gboolean {
            *static_cast<bool*>(data) = true;
            return G_SOURCE_REMOVE;
        },
        &late);
    while (!done() && !late) {
        g_main_context_iteration(nullptr, TRUE);
        if (wxTheApp)
            wxTheApp->ProcessPendingEvents();
    }
    if (!late)
        g_source_remove(deadline);
    pump();
    return done();
}

void pump(int rounds) {
    for (int i = 0; i < rounds; ++i)
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
    if (wxTheApp)
        wxTheApp->ProcessPendingEvents();
}

bool runMenuItem(const char* name) {
    AVMenuItem item = FindMenuItem(nullptr, name, nullptr);
    if (!item)
        return false;
    const bool enabled = AVMenuItemIsEnabled(item);
    if (enabled)
        AVMenuItemExecute(item);
    AVMenuItemRelease(item);
    return enabled;
}

std::string pdfOfPages(int pages) {
    std::string kids, objs;
    for (int i = 0; i < pages; ++i) {
        kids += std::to_string(3 + i) + " 0 R ";
        objs += std::to_string(3 + i) +
                " 0 obj<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 200]>>endobj\n";
    }
    return "%PDF-1.4\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj\n2 0 obj<</Type/Pages/Kids[" +
           kids + "]/Count " + std::to_string(pages) + ">>endobj\n" + objs +
           "trailer<</Root 1 0 R>>\n%%EOF\n";
}

namespace {

// Reads one line from `fd` (blocking), without its end.
std::string readLine(int fd) {
    std::string line;
    char c = 0;
    while (read(fd, &c, 1) == 1 && c != '\n')
        line += c;
    return line;
}

// Runs `args` with DISPLAY set to `display` (when given) and its standard output on `out` (when
// not -1).
pid_t spawn(const std::vector<std::string>& args, const char* display, int out) {
    pid_t pid = fork();
    if (pid == 0) {
        // The server and its window manager go with the test program, however it ends.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (display)
            setenv("DISPLAY", display, 1);
        if (out >= 0)
            dup2(out, 1);
        std::vector<char*> argv;
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

void stop(pid_t pid) {
    if (pid <= 0)
        return;
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
}

} // namespace

PrivateDesktop::PrivateDesktop(int width, int height, Manager manager) {
    // The server names the display it took once it accepts clients (-displayfd); the window
    // manager runs its start-up command once it manages the screen.
    int serverPipe[2], managerPipe[2];
    if (pipe(serverPipe) != 0)
        return;
    server_ = spawn({"Xvfb", "-displayfd", std::to_string(serverPipe[1]), "-screen", "0",
                     std::to_string(width) + "x" + std::to_string(height) + "x24", "-nolisten",
                     "tcp", "-noreset"},
                    nullptr, -1);
    close(serverPipe[1]);
    const std::string number = readLine(serverPipe[0]);
    close(serverPipe[0]);
    if (number.empty())
        return;
    const std::string display = ":" + number;
    if (manager == Manager::Absent) {
        ready_ = true;
        setenv("DISPLAY", display.c_str(), 1);
        return;
    }
    if (pipe(managerPipe) != 0)
        return;
    // (The start-up command keeps the manager's standard output, no other descriptor.)
    manager_ =
        spawn({"openbox", "--sm-disable", "--startup", "echo up"}, display.c_str(), managerPipe[1]);
    close(managerPipe[1]);
    for (std::string line = "-"; !ready_ && !line.empty();) {
        line = readLine(managerPipe[0]);
        ready_ = line == "up";
    }
    // Kept open, so the manager's later messages never meet a closed pipe.
    managerOutput_ = managerPipe[0];
    setenv("DISPLAY", display.c_str(), 1);
}

PrivateDesktop::~PrivateDesktop() {
    stop(manager_);
    stop(server_);
    if (managerOutput_ >= 0)
        close(managerOutput_);
}

std::map<std::string, std::string>
runChildSession(const std::string& userData, const std::function<void(std::ostream&)>& child) {
    fptest::TempDir dir;
    std::string reportPath = (dir / "report.txt").string();
    pid_t pid = fork();
    if (pid == 0) {
        setenv("KV_STD_USERDATA", userData.c_str(), 1);
        setenv("XDG_CONFIG_HOME", userData.c_str(), 1);
        std::ofstream report(reportPath);
        child(report);
        report.close();
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    std::map<std::string, std::string> out;
    std::ifstream in(reportPath);
    std::string line;
    while (std::getline(in, line)) {
        size_t eq = line.find('=');
        if (eq != std::string::npos)
            out[line.substr(0, eq)] = line.substr(eq + 1);
    }
    out["exit"] = std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    return out;
}

void unloadAndReport(std::ostream& report, fphost::PlugIn& plugin) {
    ExtensionID ext = plugin.extension();
    plugin.unload();
    report << "after.notifications=" << fphost::Notifications::instance().count(ext) << "\n";
    size_t idle = 0;
    for (auto& p : fphost::Views::instance().idleProcs)
        idle += p->removed ? 0 : 1;
    report << "after.idle=" << idle << "\n";
    // The host keeps tool records for the process: none of the plug-in's may stay active (its
    // procedures are not called here: they belong to an unloaded plug-in).
    AVTool active = fphost::Views::instance().activeTool;
    report << "after.activeOwnTool=" << (active && active->owner == ext) << "\n";
}

std::map<std::string, std::string>
runInProcessSession(const std::string& userData, const std::string& pdf,
                    const std::function<void(std::ostream&, AVDoc)>& body) {
    return runChildSession(userData, [&](std::ostream& report) {
        linkResources();
        fphost::Host::reset();
        fphost::Views::reset(true);
        fphost::Views& views = fphost::Views::instance();
        fphost::PlugIn plugin =
            fphost::PlugIn::start(&PlugInMain, "folioprep21 (in-process)", views.mainWindow);
        report << "running=" << (plugin.state() == fphost::PlugIn::State::Running) << "\n";
        fphost::Notifications::instance().notify(AVAppDidInitializeNSEL);
        gtk_widget_show_all(views.mainWindow);
        pump();
        AVDoc doc = pdf.empty() ? nullptr : fphost::openDocumentThroughTable(pdf);
        pump();
        body(report, doc);
        unloadAndReport(report, plugin);
    });
}

} // namespace shelltest
