#include "support/window_check.h"

#include <cairo.h>
#include <gtk/gtk.h>
#include <wx/anybutton.h>
#include <wx/app.h>
#include <wx/bmpbuttn.h>
#include <wx/bmpcbox.h>
#include <wx/bookctrl.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dcclient.h>
#include <wx/grid.h>
#include <wx/image.h>
#include <wx/imaglist.h>
#include <wx/listbox.h>
#include <wx/listctrl.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/splitter.h>
#include <wx/statbmp.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/tglbtn.h>
#include <wx/toplevel.h>
#include <wx/treectrl.h>

#include <algorithm>
#include <cctype>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "base/fp_string_table.h"
#include "base/language.h"
#include "core/host.h"
#include "core/in_process_tables.h"
#include "fpsdk/calls.h"
#include "infra/os_path.h"
#include "support/test_support.h"
#include "toolui/acrobat_frame.h"
#include "toolui/host_menus.h"
#include "toolui/image_names.h"
#include "toolui/kvui_text_path_ctrl.h"
#include "toolui/tool_edit_menu.h"
#include "toolui/tool_environment.h"
#include "view/qvx_properties.h"
#include "view/qvx_system.h"
#include "views/view_state.h"

// Last: its macros (None, Status, True) would rename the other headers' names.
#include <X11/Xlib.h>

namespace fptest {

namespace {

bool g_ready = false;
bool g_display = false;
ExtensionID g_extension = nullptr;

// wx assertions become test failures: a dialog would block the run, a log line be overlooked.
void windowAssert(const wxString& file, int line, const wxString& func, const wxString& cond,
                  const wxString& msg) {
    ADD_FAILURE() << "toolkit assertion " << cond.utf8_string() << " in " << func.utf8_string()
                  << " (" << file.utf8_string() << ":" << line << "): " << msg.utf8_string();
}

// The installed texts and images, beside the test program as beside the plug-in module.
void linkInstalledResources() {
    const std::filesystem::path exe = std::filesystem::canonical("/proc/self/exe").parent_path();
    for (const char* name : {"FPImages21", "Locale"}) {
        const std::filesystem::path link = exe / name;
        std::error_code ec;
        if (!std::filesystem::exists(link, ec))
            std::filesystem::create_directory_symlink(binaryDir() / "plug_ins" / name, link, ec);
    }
    const std::filesystem::path licences = exe / "3rdPartyLicenses21.txt";
    std::error_code ec;
    if (!std::filesystem::exists(licences, ec))
        std::filesystem::create_symlink(binaryDir() / "plug_ins" / "3rdPartyLicenses21.txt",
                                        licences, ec);
}

// Keyboard focus belongs to one window per X server: window programs that ctest runs side by side
// on one server take it from each other, and a grid's editor closes when its text loses focus.
// So each window test program, when given a display at all, runs on an X server no other program
// uses while it runs. "FP_TEST_SHARED_DISPLAY=1" keeps the given one (to watch a test under a
// real desktop).
//
// Starting a server costs a test about as much as the host and the toolkit together, and ctest
// runs each case as a program of its own, so servers are lent: slot k of the build folder's
// "test_displays" is one server, used by the program that holds the slot's lock (released when
// the program ends, however it ends). A keeper process owns each lent server and ends it once
// no program held the slot for a while, clearing the slot first, so that no program ever takes a
// server that is going. The next holder finds the server as a fresh one is: the last program's
// windows gone, the focus following the pointer, the pointer in the middle of the screen.
class PrivateDisplay {
public:
    ~PrivateDisplay() { stop(); }
    // Points DISPLAY at a server of this program's own; false (DISPLAY untouched) when none
    // starts.
    bool start() {
        const std::filesystem::path folder = binaryDir() / "test_displays";
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        for (int slot = 0; slot < kSlots && !ec; ++slot) {
            const std::string stem = (folder / ("slot" + std::to_string(slot))).string();
            const int lock = open((stem + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
            if (lock < 0)
                break;
            if (flock(lock, LOCK_EX | LOCK_NB) != 0) {
                close(lock);
                continue; // another program holds it
            }
            if (takeRunning(stem + ".display") || startServer(stem)) {
                lock_ = lock;
                return true;
            }
            close(lock);
        }
        // No slot: a server of its own that goes with this program.
        return startServer({});
    }
    void stop() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
        // A lent server stays for the next program; the lock goes with this one.
    }

private:
    static constexpr int kSlots = 64;
    // A lent server unused this long ends.
    static constexpr int kIdleSeconds = 20;

    // The slot's server when its keeper still lends it and every window of its last program is
    // gone, made as a fresh server is.
    static bool takeRunning(const std::string& numberFile) {
        std::string number, pid;
        std::ifstream(numberFile) >> number >> pid;
        if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos ||
            !isServer(pid))
            return false; // its server ended (its number may be another's now)
        const std::string name = ":" + number;
        Display* display = XOpenDisplay(name.c_str());
        if (!display)
            return false;
        // The last holder's connection closes as it ends, just before the lock is free: its
        // windows may still be there a moment. The root's structure events tell when one goes;
        // they are asked for before the first look, so none falls between the look and the wait.
        Window root = DefaultRootWindow(display);
        XSelectInput(display, root, SubstructureNotifyMask);
        unsigned int count = topLevelCount(display, root);
        const gint64 until = g_get_monotonic_time() + 10 * G_USEC_PER_SEC;
        while (count != 0) {
            const gint64 left = until - g_get_monotonic_time();
            if (left <= 0)
                break;
            if (XPending(display) == 0) {
                pollfd ready{ConnectionNumber(display), POLLIN, 0};
                poll(&ready, 1, static_cast<int>((left + 999) / 1000));
                continue;
            }
            bool changed = false;
            while (XPending(display) > 0) {
                XEvent event;
                XNextEvent(display, &event);
                changed = changed || event.type == DestroyNotify || event.type == ReparentNotify;
            }
            if (changed)
                count = topLevelCount(display, root);
        }
        if (count == 0) {
            const Screen* screen = DefaultScreenOfDisplay(display);
            XSetInputFocus(display, PointerRoot, RevertToPointerRoot, CurrentTime);
            XWarpPointer(display, None, root, 0, 0, 0, 0, screen->width / 2, screen->height / 2);
            XSync(display, False);
        }
        XCloseDisplay(display);
        if (count != 0)
            return false;
        setenv("DISPLAY", name.c_str(), 1);
        return true;
    }

    // The windows on the root now.
    static unsigned int topLevelCount(Display* display, Window root) {
        Window parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(display, root, &root, &parent, &children, &count))
            return 1; // not known: taken as not yet free
        if (children)
            XFree(children);
        return count;
    }

    // Starts Xvfb: lent (stem names the slot) under a keeper, else as this program's child
    // that goes with it.
    bool startServer(const std::string& stem) {
        const bool lent = !stem.empty();
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0)
            return false;
        const pid_t child = fork();
        if (child < 0) {
            close(fds[0]);
            close(fds[1]);
            return false;
        }
        if (child == 0) {
            if (lent) {
                // The keeper: its own session, not this program's child (the middle process
                // ends at once), no pipe of ctest's held open.
                setsid();
                if (fork() != 0)
                    _exit(0);
            }
            if (fds[1] != 3) {
                dup2(fds[1], 3);
                close(fds[1]);
            }
            const int null = open("/dev/null", O_RDWR);
            if (null >= 0) {
                dup2(null, 0);
                dup2(null, 1);
                dup2(null, 2);
            }
            for (int fd = 4; fd < 1024; ++fd)
                close(fd);
            if (lent)
                keep(stem); // never returns
            // The server goes with this program, however it ends (TERM: it removes its lock).
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            execServer();
        }
        close(fds[1]);
        if (lent)
            waitpid(child, nullptr, 0); // the middle process
        else
            pid_ = child;
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        // The server writes its display number once it accepts clients; a minute covers a
        // heavily loaded machine.
        while (poll(&p, 1, 60000) > 0) {
            char c = 0;
            if (read(fds[0], &c, 1) != 1 || c == '\n')
                break;
            number += c;
        }
        close(fds[0]);
        if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) {
            stop();
            return false;
        }
        setenv("DISPLAY", (":" + number).c_str(), 1);
        return true;
    }

    // Whether that process is an X server still (a server keeps its number while it runs).
    static bool isServer(const std::string& pid) {
        std::string command;
        std::getline(std::ifstream("/proc/" + pid + "/cmdline"), command, '\0');
        return command == "Xvfb";
    }

    // Xvfb writing its display number to descriptor 3.
    [[noreturn]] static void execServer() {
        fcntl(3, F_SETFD, 0);
        execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", "1600x1200x24", "-nolisten",
               "tcp", "-noreset", static_cast<char*>(nullptr));
        _exit(127);
    }

    // The keeper of a lent server: ends it once the slot was free for kIdleSeconds, holding the
    // slot meanwhile and clearing its display number first, or when the server ended by itself.
    [[noreturn]] static void keep(const std::string& stem) {
        int fds[2];
        if (pipe(fds) != 0)
            _exit(1);
        const pid_t server = fork();
        if (server == 0) {
            dup2(fds[1], 3);
            close(fds[0]);
            close(fds[1]);
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            execServer();
        }
        close(fds[1]);
        if (server < 0)
            _exit(1);
        // The number goes into the slot with the server's process id, then to the program.
        std::string number;
        for (char c = 0; read(fds[0], &c, 1) == 1 && c != '\n';)
            number += c;
        close(fds[0]);
        std::ofstream(stem + ".display", std::ios::trunc)
            << number << " " << static_cast<long>(server) << "\n"
            << std::flush;
        const std::string line = number + "\n";
        if (write(3, line.data(), line.size()) < 0)
            _exit(1);
        close(3);
        const int lock = open((stem + ".lock").c_str(), O_RDWR | O_CLOEXEC);
        int idle = 0;
        for (;;) {
            sleep(1);
            const bool ended = waitpid(server, nullptr, WNOHANG) == server;
            if (lock < 0 || ended) {
                if (lock >= 0)
                    flock(lock, LOCK_EX);
                truncate((stem + ".display").c_str(), 0);
                if (!ended)
                    kill(server, SIGTERM);
                _exit(0);
            }
            if (flock(lock, LOCK_EX | LOCK_NB) != 0) {
                idle = 0;
                continue;
            }
            if (++idle >= kIdleSeconds) {
                truncate((stem + ".display").c_str(), 0);
                kill(server, SIGTERM);
                waitpid(server, nullptr, 0);
                _exit(0);
            }
            flock(lock, LOCK_UN);
        }
    }

    pid_t pid_ = -1;
    int lock_ = -1;
};

// The host's tables bound for the plug-in's code, the test program's extension and the
// installed texts: what every case of a window test program stands on, with a display or
// without one (then headless, as `fphost batch` runs, so the program's cases that open no
// window still run and the window cases skip).
void startHostTables(bool withUI) {
    static bool bound = false;
    if (!bound) {
        fphost::bindInProcessTables();
        g_extension = fphost::Host::instance().newExtension("window tests");
        gExtensionID = g_extension;
        bound = true;
    }
    fphost::Views::reset(withUI);
    linkInstalledResources();
}

// The plug-in's texts and the view framework's settings, which need no display.
void loadPlugInTexts() {
    LoadStringTable("ENU");
    OSPath base;
    base.assign(ToolEnvironment::Get()->PluginFolder());
    QVXSystem::Instance().SetBasePath(base);
    QVXSystem::Instance().SetUnit(L"mm");
    QVXProperties::Instance().Load(L"ENU");
}

// The host with its windows and the toolkit on the display in DISPLAY (the window tests' own
// server once the environment started it).
void startHostWindows(const char* display) {
    g_display = true;
    startHostTables(true);
    fphost::Views& views = fphost::Views::instance();
    if (!views.hasUI()) {
        std::fprintf(stderr, "window tests: the host's windows did not start on %s\n", display);
        return;
    }
    // FP_TEST_DPI: the screen's text resolution, as a desktop's text scaling sets it (fonts
    // grow with it, and the numeric entries widen).
    if (const char* dpi = std::getenv("FP_TEST_DPI"); dpi && std::atof(dpi) > 0)
        gdk_screen_set_resolution(gdk_screen_get_default(), std::atof(dpi));
    gHostMainWindow = views.mainWindow;
    gtk_widget_show_all(views.mainWindow);
    if (!StartToolkit()) {
        std::fprintf(stderr, "window tests: the toolkit did not start on %s\n", display);
        return;
    }
    wxInitAllImageHandlers();
    wxSetAssertHandler(windowAssert);
    loadPlugInTexts();
    g_ready = true;
}

class WindowHostEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        const char* given = std::getenv("DISPLAY");
        if (!given || !*given) {
            startHostTables(false);
            loadPlugInTexts();
            return;
        }
        const char* shared = std::getenv("FP_TEST_SHARED_DISPLAY");
        if (!(shared && std::string(shared) == "1") && !server_.start())
            std::fprintf(stderr, "window tests: no X server of their own, staying on %s\n", given);
        const char* display = std::getenv("DISPLAY");
        startHostWindows(display);
    }
    void TearDown() override { stopWindowHost(); }

private:
    PrivateDisplay server_;
};

const auto* g_windowEnvironment = ::testing::AddGlobalTestEnvironment(new WindowHostEnvironment);

GtkWidget* widgetOf(wxWindow* w) {
    return w ? static_cast<GtkWidget*>(w->GetHandle()) : nullptr;
}

bool settled(wxTopLevelWindow* top) {
    GtkWidget* w = widgetOf(top);
    if (!w || !gtk_widget_get_mapped(w) || g_main_context_pending(nullptr))
        return false;
    if (wxTheApp && wxTheApp->HasPendingEvents())
        return false;
    const wxSize size = top->GetSize();
    return gtk_widget_get_allocated_width(w) == size.x &&
           gtk_widget_get_allocated_height(w) == size.y;
}

// Containers are looked into; every other window is a control (its own child windows, as in
// generic lists and grids, belong to it).
bool isContainer(wxWindow* w) {
    return dynamic_cast<wxPanel*>(w) || dynamic_cast<wxSplitterWindow*>(w) ||
           dynamic_cast<wxScrolledWindow*>(w);
}

// Whether inner lies inside outer (outer is one of its ancestors).
bool holdsWindow(wxWindow* outer, wxWindow* inner) {
    for (wxWindow* w = inner ? inner->GetParent() : nullptr; w; w = w->GetParent())
        if (w == outer)
            return true;
    return false;
}

void collectControls(wxWindow* parent, std::vector<wxWindow*>& out) {
    for (wxWindow* child : parent->GetChildren()) {
        if (child->IsTopLevel() || !child->IsShown())
            continue;
        if (isContainer(child)) {
            collectControls(child, out);
            continue;
        }
        out.push_back(child);
        if (auto* book = dynamic_cast<wxBookCtrlBase*>(child))
            if (wxWindow* page = book->GetCurrentPage())
                collectControls(page, out);
    }
}

std::string describe(wxWindow* w) {
    std::ostringstream s;
    s << wxString(w->GetClassInfo()->GetClassName()).utf8_string() << " '"
      << w->GetName().utf8_string() << "'";
    if (w->GetId() != wxID_ANY && w->GetId() > 0)
        s << " #" << w->GetId();
    const wxString label = w->GetLabel();
    if (!label.empty())
        s << " \"" << label.utf8_string() << "\"";
    return s.str();
}

// Whether the control's rectangle shows nothing but the colour around it: one flat colour that
// is also the colour just outside the rectangle (a line of one colour does draw something).
bool drawsNothing(const WindowImage& image, const WindowRect& r) {
    const int x0 = std::max(r.x, 0), y0 = std::max(r.y, 0);
    const int x1 = std::min(r.x + r.width, image.width),
              y1 = std::min(r.y + r.height, image.height);
    if (x1 <= x0 || y1 <= y0)
        return true;
    const uint32_t first = image.at(x0, y0);
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (image.at(x, y) != first)
                return false;
    uint32_t around = first;
    if (x0 > 0)
        around = image.at(x0 - 1, y0);
    else if (y0 > 0)
        around = image.at(x0, y0 - 1);
    else if (x1 < image.width)
        around = image.at(x1, y0);
    else if (y1 < image.height)
        around = image.at(x0, y1);
    return around == first;
}

// The part of r inside area (no width where none).
WindowRect clippedTo(const WindowRect& r, const WindowRect& area) {
    const int x0 = std::max(r.x, area.x), y0 = std::max(r.y, area.y);
    const int x1 = std::min(r.x + r.width, area.x + area.width);
    const int y1 = std::min(r.y + r.height, area.y + area.height);
    if (x1 <= x0 || y1 <= y0)
        return WindowRect{x0, y0, 0, 0};
    return WindowRect{x0, y0, x1 - x0, y1 - y0};
}

bool intersects(const WindowRect& a, const WindowRect& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height &&
           b.y < a.y + a.height;
}

// Texts a window shows that no owner replaced: layout placeholders and text-table keys.
bool placeholderText(const wxString& text) {
    static const char* const kPlaceholders[] = {"MyLabel", "MyButton", "OK?",          "Cancel?",
                                                "Name?",   "Typ?",     "Ersatzfarbe?", "Dichte!",
                                                "Ok!",     "Abbruch!"};
    for (const char* p : kPlaceholders)
        if (text == p)
            return true;
    return text.StartsWith("IDS_");
}

// Whether the bitmap is one the build drew as a placeholder (the name's first letters on a
// square) for want of a picture: it carries the placeholder's mark in its top-left pixel.
bool placeholderBitmap(const wxBitmap& bitmap) {
    if (!bitmap.IsOk())
        return false;
    const wxImage image = bitmap.ConvertToImage();
    if (!image.IsOk() || !image.HasAlpha() || image.GetWidth() < 1 || image.GetHeight() < 1)
        return false;
    return image.GetAlpha(0, 0) == kPlaceholderMark.alpha &&
           image.GetRed(0, 0) == kPlaceholderMark.red &&
           image.GetGreen(0, 0) == kPlaceholderMark.green &&
           image.GetBlue(0, 0) == kPlaceholderMark.blue;
}

// What a list or a grid hides without showing it: a report list's or a grid's heading cut off by
// its column (the header draws its text with a margin on either side), a grid cell's text cut
// off, a grid holding more rows than it shows with no vertical scroll bar to reach them. Empty
// when none.
std::string hiddenContent(wxWindow* c, bool headings, bool cellTexts) {
    std::ostringstream s;
    if (auto* list = dynamic_cast<wxListCtrl*>(c); list && headings && list->InReportView()) {
        constexpr int kHeaderMargin = 2 * 5;
        for (int i = 0; i < list->GetColumnCount(); ++i) {
            wxListItem column;
            column.SetMask(wxLIST_MASK_TEXT);
            if (!list->GetColumn(i, column) || column.GetText().empty())
                continue;
            const int need = list->GetTextExtent(column.GetText()).x + kHeaderMargin;
            if (list->GetColumnWidth(i) < need)
                s << "column " << i << " \"" << column.GetText().utf8_string() << "\" is "
                  << list->GetColumnWidth(i) << " pixels wide, its heading needs " << need << "; ";
        }
    }
    if (auto* grid = dynamic_cast<wxGrid*>(c); grid && headings && grid->GetColLabelSize() > 0) {
        // The label draws its text inside a frame of two pixels either side.
        constexpr int kLabelMargin = 2 * 2;
        wxClientDC dc(grid);
        dc.SetFont(grid->GetLabelFont());
        for (int i = 0; i < grid->GetNumberCols(); ++i) {
            const wxString heading = grid->GetColLabelValue(i);
            if (heading.empty() || grid->GetColSize(i) <= 0)
                continue;
            const int need = dc.GetTextExtent(heading).x + kLabelMargin;
            if (grid->GetColSize(i) < need)
                s << "column " << i << " \"" << heading.utf8_string() << "\" is "
                  << grid->GetColSize(i) << " pixels wide, its heading needs " << need << "; ";
        }
    }
    if (auto* list = dynamic_cast<wxListCtrl*>(c); list && cellTexts && list->InReportView()) {
        // A report row draws each cell's text eight pixels narrower than its column (after the
        // item's image and five more) and ends what does not fit with "...".
        constexpr int kCellMargin = 8;
        for (int col = 0; col < list->GetColumnCount(); ++col) {
            if (list->GetColumnWidth(col) <= 0)
                continue;
            for (long row = 0; row < list->GetItemCount(); ++row) {
                wxListItem item;
                item.SetId(row);
                item.SetColumn(col);
                item.SetMask(wxLIST_MASK_TEXT | wxLIST_MASK_IMAGE);
                if (!list->GetItem(item) || item.GetText().empty())
                    continue;
                wxFont font = list->GetItemFont(row);
                if (!font.IsOk())
                    font = list->GetFont();
                wxClientDC dc(list);
                dc.SetFont(font);
                int need = dc.GetTextExtent(item.GetText()).x + kCellMargin;
                if (item.GetImage() >= 0)
                    if (wxImageList* images = list->GetImageList(wxIMAGE_LIST_SMALL)) {
                        int w = 0, h = 0;
                        images->GetSize(item.GetImage(), w, h);
                        need += w + 5;
                    }
                if (list->GetColumnWidth(col) < need) {
                    s << "cell " << row << "," << col << " \"" << item.GetText().utf8_string()
                      << "\" needs " << need << " pixels, its column is "
                      << list->GetColumnWidth(col) << "; ";
                    break;
                }
            }
        }
    }
    if (auto* grid = dynamic_cast<wxGrid*>(c); grid && cellTexts) {
        // A cell draws its text inside a margin of two pixels either side and cuts what is
        // wider at the column's edge ("148 x 210 m").
        constexpr int kCellMargin = 2 * 2;
        wxClientDC dc(grid);
        for (int col = 0; col < grid->GetNumberCols(); ++col) {
            if (grid->GetColSize(col) <= 0)
                continue;
            for (int row = 0; row < grid->GetNumberRows(); ++row) {
                const wxString text = grid->GetCellValue(row, col);
                if (text.empty() || grid->GetRowSize(row) <= 0)
                    continue;
                dc.SetFont(grid->GetCellFont(row, col));
                wxCoord width = 0, height = 0;
                dc.GetMultiLineTextExtent(text, &width, &height);
                if (grid->GetColSize(col) < width + kCellMargin) {
                    s << "cell " << row << "," << col << " \"" << text.utf8_string() << "\" needs "
                      << width + kCellMargin << " pixels, its column is " << grid->GetColSize(col)
                      << "; ";
                    break;
                }
            }
        }
    }
    if (auto* grid = dynamic_cast<wxGrid*>(c); grid && grid->GetNumberRows() > 0) {
        const int rows = grid->GetNumberRows();
        const wxRect last = grid->CellToRect(rows - 1, 0);
        const int shown = grid->GetGridWindow()->GetClientSize().y;
        bool scrollBar = false;
        if (GtkWidget* w = widgetOf(grid); w && GTK_IS_SCROLLED_WINDOW(w))
            if (GtkWidget* bar = gtk_scrolled_window_get_vscrollbar(GTK_SCROLLED_WINDOW(w)))
                scrollBar = gtk_widget_get_mapped(bar) && gtk_widget_get_allocated_height(bar) > 1;
        if (last.GetBottom() + 1 > shown && !scrollBar)
            s << "it holds " << rows << " rows (" << last.GetBottom() + 1 << " pixels), shows "
              << shown << " pixels of them and no vertical scroll bar";
    }
    return s.str();
}

// Whether what the control shows fits it; the reason when not.
std::string clipping(wxWindow* c, const WindowRect& r) {
    std::ostringstream s;
    if (auto* entry = dynamic_cast<wxTextCtrl*>(c)) {
        // A path entry holds paths of any length (the installation's among them): its text
        // scrolls, so only its box has to fit.
        if (dynamic_cast<KVUITextPathCtrl*>(c))
            return s.str();
        GtkWidget* w = widgetOf(entry);
        if (w && GTK_IS_ENTRY(w)) {
            GdkRectangle area{};
            gtk_entry_get_text_area(GTK_ENTRY(w), &area);
            int textWidth = 0, textHeight = 0;
            pango_layout_get_pixel_size(gtk_entry_get_layout(GTK_ENTRY(w)), &textWidth,
                                        &textHeight);
            if (textWidth > area.width)
                s << "its text needs " << textWidth << " pixels, the entry shows " << area.width;
        }
        return s.str();
    }
    const bool measured = dynamic_cast<wxStaticText*>(c) || dynamic_cast<wxButton*>(c) ||
                          dynamic_cast<wxCheckBox*>(c) || dynamic_cast<wxRadioButton*>(c) ||
                          dynamic_cast<wxChoice*>(c) || dynamic_cast<wxToggleButton*>(c) ||
                          dynamic_cast<wxBitmapButton*>(c);
    if (measured) {
        c->InvalidateBestSize();
        const wxSize best = c->GetBestSize();
        if (r.width < best.x || r.height < best.y)
            s << "shown at " << r.width << "x" << r.height << ", needs " << best.x << "x" << best.y;
        return s.str();
    }
    if (auto* bitmap = dynamic_cast<wxStaticBitmap*>(c)) {
        const wxBitmap b = bitmap->GetBitmap();
        if (b.IsOk() && (r.width < b.GetWidth() || r.height < b.GetHeight()))
            s << "its bitmap is " << b.GetWidth() << "x" << b.GetHeight() << ", shown at "
              << r.width << "x" << r.height;
        return s.str();
    }
    // Native widgets: not below the size the toolkit needs to draw them.
    if (GtkWidget* w = widgetOf(c); w && !GTK_IS_FIXED(w) && !GTK_IS_CONTAINER(w)) {
        int minWidth = 0, minHeight = 0;
        gtk_widget_get_preferred_width(w, &minWidth, nullptr);
        gtk_widget_get_preferred_height(w, &minHeight, nullptr);
        if (r.width < minWidth || r.height < minHeight)
            s << "shown at " << r.width << "x" << r.height << ", the toolkit needs " << minWidth
              << "x" << minHeight;
    }
    return s.str();
}

// Whether the control shows a text of its own beside or instead of a picture: labels, check
// boxes, radio buttons and buttons.
bool showsLabel(wxWindow* c) {
    return dynamic_cast<wxStaticText*>(c) || dynamic_cast<wxCheckBox*>(c) ||
           dynamic_cast<wxRadioButton*>(c) || dynamic_cast<wxAnyButton*>(c);
}

// The toolkit's label that draws the control's text (the control itself for a label, the first
// visible label inside a button), or null.
GtkWidget* drawnLabel(GtkWidget* w) {
    if (!w || !gtk_widget_get_visible(w))
        return nullptr;
    if (GTK_IS_LABEL(w))
        return w;
    if (!GTK_IS_CONTAINER(w))
        return nullptr;
    GList* children = gtk_container_get_children(GTK_CONTAINER(w));
    GtkWidget* found = nullptr;
    for (GList* i = children; i && !found; i = i->next)
        found = drawnLabel(GTK_WIDGET(i->data));
    g_list_free(children);
    return found;
}

// The text a label, check box, radio button or button draws (the toolkit's own where it puts its
// translation on a stock button), as the control's own font draws it, against the room its
// label gets inside the control: the best size is the toolkit's estimate, capped by a maximum
// size, this is the text shown now.
std::string textExtentProblem(wxWindow* c, const WindowRect& r) {
    std::ostringstream s;
    if (!showsLabel(c))
        return s.str();
    GtkWidget* w = widgetOf(c);
    GtkWidget* label = drawnLabel(w);
    if (!label)
        return s.str();
    const wxString text = wxString::FromUTF8(gtk_label_get_text(GTK_LABEL(label)));
    if (text.empty())
        return s.str();
    int x = 0, y = 0;
    if (label != w && !gtk_widget_translate_coordinates(label, w, 0, 0, &x, &y))
        return s.str();
    // Inside the control, whatever the toolkit allocated the label.
    const int roomWidth = std::min(gtk_widget_get_allocated_width(label), r.width - std::max(x, 0));
    const int roomHeight =
        std::min(gtk_widget_get_allocated_height(label), r.height - std::max(y, 0));
    wxClientDC dc(c);
    dc.SetFont(c->GetFont());
    wxCoord width = 0, height = 0;
    dc.GetMultiLineTextExtent(text, &width, &height);
    if (width > roomWidth || height > roomHeight)
        s << "its text \"" << text.utf8_string() << "\" needs " << width << "x" << height
          << " pixels in its font, the control gives it " << roomWidth << "x" << roomHeight;
    return s.str();
}

// The rectangle a control draws into, in its top-level window's coordinates: its allocation,
// joined for a label, check box or radio button with the toolkit's clip of the label that draws
// its text (a label draws its text to the edge of that clip, which the toolkit may let reach
// past the allocation). The whole button's clip is not taken: it only adds the indicator's
// focus ring.
WindowRect drawnRect(wxWindow* c, const WindowRect& allocated) {
    GtkWidget* w = widgetOf(c);
    if (!w || !(dynamic_cast<wxStaticText*>(c) || dynamic_cast<wxCheckBox*>(c) ||
                dynamic_cast<wxRadioButton*>(c)))
        return allocated;
    GtkWidget* label = drawnLabel(w);
    GtkWidget* top = widgetOf(wxGetTopLevelParent(c));
    int x = 0, y = 0;
    if (!label || !top || !gtk_widget_translate_coordinates(label, top, 0, 0, &x, &y))
        return allocated;
    GtkAllocation a, clip;
    gtk_widget_get_allocation(label, &a);
    gtk_widget_get_clip(label, &clip);
    WindowRect r{x + clip.x - a.x, y + clip.y - a.y, clip.width, clip.height};
    const int right = std::max(r.x + r.width, allocated.x + allocated.width);
    const int bottom = std::max(r.y + r.height, allocated.y + allocated.height);
    r.x = std::min(r.x, allocated.x);
    r.y = std::min(r.y, allocated.y);
    r.width = right - r.x;
    r.height = bottom - r.y;
    return r;
}

std::filesystem::path imageFolder() {
    std::filesystem::path folder = binaryDir() / "window_images";
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    return folder;
}

void destroyAndWait(wxTopLevelWindow* top) {
    top->Hide();
    top->Destroy();
    pumpWindows();
    waitForWindows([] { return !wxTheApp->HasPendingEvents(); });
}

} // namespace

bool windowHostReady() {
    return g_ready;
}

bool startWindowHost() {
    const char* display = std::getenv("DISPLAY");
    if (!g_ready && display && *display)
        startHostWindows(display);
    return g_ready;
}

void stopWindowHost() {
    if (!g_ready)
        return;
    pumpWindows();
    DestroyAcrobatFrame();
    pumpWindows();
    StopToolkit();
    g_ready = false;
}

bool windowDisplayGiven() {
    return g_display;
}

void* windowHostExtension() {
    return g_extension;
}

bool hostMenuItemOn(const char* name) {
    AVMenuItem item = FindMenuItem(nullptr, name, nullptr);
    if (!item)
        return false;
    const bool on = AVMenuItemIsEnabled(item);
    AVMenuItemRelease(item);
    return on;
}

namespace {

// Runs the acquired item, when there is one and it is on, and releases it; whether it ran.
bool runAcquiredItem(AVMenuItem item) {
    if (!item)
        return false;
    const bool on = AVMenuItemIsEnabled(item);
    if (on)
        AVMenuItemExecute(item);
    AVMenuItemRelease(item);
    return on;
}

} // namespace

bool runHostMenuItem(const char* name) {
    return runAcquiredItem(FindMenuItem(nullptr, name, nullptr));
}

namespace {

// The item that carries a tool's Edit command, acquired; nullptr when the command is not in.
AVMenuItem acquireEditCommandItem(int index) {
    if (AVMenuItem own = FindMenuItem(nullptr, ToolEditMenu::ItemName(index).c_str(), nullptr))
        return own;
    const char* name = ToolEditMenu::HostItemName(index);
    AVMenuItem host = name ? FindMenuItem(nullptr, name, nullptr) : nullptr;
    if (host && !host->execute.proc) {
        AVMenuItemRelease(host);
        return nullptr;
    }
    return host;
}

} // namespace

bool editCommandInMenu(int index) {
    AVMenuItem item = acquireEditCommandItem(index);
    if (item)
        AVMenuItemRelease(item);
    return item != nullptr;
}

bool runEditCommand(int index) {
    return runAcquiredItem(acquireEditCommandItem(index));
}

void pumpWindows() {
    // Bounded in time too: a source that is ready again each time it ran (a redraw slower than
    // the wake-up timer on a loaded machine) would otherwise hold the caller for good.
    const gint64 until = g_get_monotonic_time() + 10 * G_USEC_PER_SEC;
    for (int round = 0; round < 1000 && g_get_monotonic_time() < until; ++round) {
        bool worked = false;
        for (int i = 0; i < 10000 && g_main_context_iteration(nullptr, FALSE); ++i)
            worked = true;
        if (wxTheApp && wxTheApp->HasPendingEvents()) {
            wxTheApp->ProcessPendingEvents();
            worked = true;
        }
        if (wxTheApp && wxTheApp->ProcessIdle())
            worked = true;
        if (!worked)
            return;
    }
}

bool waitForWindows(const std::function<bool()>& done) {
    pumpWindows();
    if (done())
        return true;
    const gint64 until = g_get_monotonic_time() + 60 * G_USEC_PER_SEC;
    fphost::MainContextWake wake;
    while (g_get_monotonic_time() < until) {
        g_main_context_iteration(nullptr, TRUE);
        pumpWindows();
        if (done())
            return true;
    }
    return done();
}

namespace {

// One frame of the window's frame clock drawn after now: its layout phase has then given every
// widget its allocation (idle events alone do not show that: the frame waits on a timer).
bool waitForFrame(wxTopLevelWindow* top) {
    GtkWidget* w = widgetOf(top);
    GdkFrameClock* clock = w ? gtk_widget_get_frame_clock(w) : nullptr;
    if (!clock)
        return false;
    const gint64 start = gdk_frame_clock_get_frame_counter(clock);
    gtk_widget_queue_draw(w);
    return waitForWindows([&] { return gdk_frame_clock_get_frame_counter(clock) > start; });
}

// Mapped at the size it reports, and still so after a frame.
bool settle(wxTopLevelWindow* top) {
    // One budget for all tries, so that a window which never settles fails its test in
    // bounded time instead of running into the test runner's timeout.
    const gint64 until = g_get_monotonic_time() + 90 * G_USEC_PER_SEC;
    for (int tries = 0; tries < 20 && g_get_monotonic_time() < until; ++tries) {
        if (!waitForWindows([&] { return settled(top); }))
            return false;
        const wxSize before = top->GetSize();
        if (!waitForFrame(top))
            return false;
        pumpWindows();
        if (settled(top) && top->GetSize() == before)
            return true;
    }
    return false;
}

// The size of the window's own GDK window as GTK mapped it: the size it chose before showing.
// A window that changes size once mapped has been seen at the old size, and a window manager
// placed it at that size.
class SizeAsMapped {
public:
    explicit SizeAsMapped(wxTopLevelWindow* top) : top_(top), widget_(widgetOf(top)) {
        handler_ = g_signal_connect_after(widget_, "map", G_CALLBACK(&SizeAsMapped::onMap), this);
    }
    ~SizeAsMapped() { g_signal_handler_disconnect(widget_, handler_); }
    SizeAsMapped(const SizeAsMapped&) = delete;
    SizeAsMapped& operator=(const SizeAsMapped&) = delete;

    // How the window's size now differs from the one it was mapped at; empty when it does not.
    std::string change() const {
        const WindowRect r = serverSizeOf(top_);
        if (mapped_ == wxDefaultSize || r.width == 0)
            return "not seen as it was mapped";
        const wxSize now(r.width, r.height);
        if (now == mapped_)
            return "";
        auto text = [](wxSize s) { return std::to_string(s.x) + "x" + std::to_string(s.y); };
        return "mapped at " + text(mapped_) + ", settled at " + text(now);
    }

private:
    static void onMap(GtkWidget*, gpointer data) {
        auto* self = static_cast<SizeAsMapped*>(data);
        const WindowRect r = serverSizeOf(self->top_);
        self->mapped_ = wxSize(r.width, r.height);
    }

    wxTopLevelWindow* top_;
    GtkWidget* widget_;
    gulong handler_ = 0;
    wxSize mapped_ = wxDefaultSize;
};

} // namespace

bool showAndSettle(wxTopLevelWindow* top) {
    if (!top->IsShown())
        top->Show();
    return settle(top);
}

bool resizeAndSettle(wxTopLevelWindow* top, int width, int height) {
    top->SetSize(width, height);
    // The toolkit may keep the window larger than asked (its minimum): the window has settled
    // when it shows the size it reports.
    return settle(top);
}

double shareDifferingFromRender(const WindowImage& image, const WindowRect& page,
                                const std::string& pdf, int pageNumber, double dpi) {
    TempDir dir;
    const std::string png = (dir / "view.png").string();
    if (!image.writePng(png))
        return -1;
    const RunResult r = runProgram(
        {python3(), (sourceDir() / "tests/support/view_matches_render.py").string(), png,
         std::to_string(page.x), std::to_string(page.y), std::to_string(page.width),
         std::to_string(page.height), pdf, std::to_string(pageNumber), std::to_string(dpi)});
    double share = -1;
    // mutool's warnings come first in the output.
    const size_t line = r.out.find("differing ");
    if (r.exitCode != 0 || line == std::string::npos ||
        std::sscanf(r.out.c_str() + line, "differing %lf", &share) != 1) {
        std::fprintf(stderr, "view_matches_render.py: %s\n", r.out.c_str());
        return -1;
    }
    return share;
}

int gridCellInk(const WindowImage& image, wxGrid* grid, int row, int col) {
    wxWindow* cells = grid->GetGridWindow();
    const WindowRect area = rectInTopLevel(cells);
    const wxSize shown = cells->GetClientSize();
    const wxRect cell = grid->CellToRect(row, col);
    int x = 0, y = 0;
    grid->CalcScrolledPosition(cell.x, cell.y, &x, &y);
    if (cell.width <= 0 || cell.height <= 0 || x < 0 || y < 0 || x + cell.width > shown.x ||
        y + cell.height > shown.y)
        return -1;
    int dark = 0;
    for (int py = std::max(area.y + y, 0); py < std::min(area.y + y + cell.height, image.height);
         ++py)
        for (int px = std::max(area.x + x, 0); px < std::min(area.x + x + cell.width, image.width);
             ++px) {
            const uint32_t p = image.at(px, py);
            dark += ((p >> 16 & 0xFF) + (p >> 8 & 0xFF) + (p & 0xFF)) < 3 * 110 ? 1 : 0;
        }
    return dark;
}

std::string windowImageFile(const std::string& name) {
    return (imageFolder() / (name + ".png")).string();
}

WindowImage drawWindow(wxTopLevelWindow* top) {
    WindowImage image;
    GtkWidget* w = widgetOf(top);
    if (!w)
        return image;
    // GTK draws nothing of a window whose layout is due (it waits for its clock's layout
    // phase): lay it out now as that phase would, and let the toolkit answer the sizes it gets,
    // which may queue a layout once more.
    for (int round = 0; round < 3 && GTK_IS_CONTAINER(w); ++round) {
        gtk_container_check_resize(GTK_CONTAINER(w));
        pumpWindows();
    }
    // A size event the last round delivered may have asked for one more layout (a frame that
    // sets a pane's least size from its own width): laid out as GTK's next frame would, with
    // nothing else let in before the drawing.
    for (int round = 0; round < 3 && GTK_IS_CONTAINER(w); ++round)
        gtk_container_check_resize(GTK_CONTAINER(w));
    image.width = gtk_widget_get_allocated_width(w);
    image.height = gtk_widget_get_allocated_height(w);
    cairo_surface_t* surface =
        cairo_image_surface_create(CAIRO_FORMAT_RGB24, image.width, image.height);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 1, 0, 1); // nothing of the window's own is this colour
    cairo_paint(cr);
    gtk_widget_draw(w, cr);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    image.pixels.resize(static_cast<size_t>(image.width) * image.height);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            image.pixels[static_cast<size_t>(y) * image.width + x] =
                *reinterpret_cast<const uint32_t*>(data + y * stride + x * 4) & 0xFFFFFF;
    cairo_surface_destroy(surface);
    return image;
}

bool WindowImage::writePng(const std::string& path) const {
    if (width <= 0 || height <= 0)
        return false;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    const int stride = cairo_image_surface_get_stride(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            *reinterpret_cast<uint32_t*>(data + y * stride + x * 4) = at(x, y);
    cairo_surface_mark_dirty(surface);
    // Checks run side by side (the same window at other text resolutions writes the same name):
    // each writes a name of its own and moves it into place, so an image is always whole.
    const std::string partial = path + "." + std::to_string(::getpid()) + ".part";
    bool ok = cairo_surface_write_to_png(surface, partial.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    ok = ok && std::rename(partial.c_str(), path.c_str()) == 0;
    if (!ok)
        std::remove(partial.c_str());
    return ok;
}

// Whether a box with pictures draws its shown text cut at the foot of its cell: text ink in the
// last columns of the cell the box draws its item in. Its measures are no oracle here (the
// toolkit's best size counts the text alone, GTK's own least size held a cut German item), the
// window's drawing is.
bool comboTextCut(const WindowImage& image, wxWindow* c) {
    GtkWidget* w = widgetOf(c);
    if (!dynamic_cast<wxBitmapComboBox*>(c) || !w || !GTK_IS_COMBO_BOX(w))
        return false;
    GtkWidget* cell = gtk_bin_get_child(GTK_BIN(w));
    if (!cell || !GTK_IS_CELL_VIEW(cell) || !gtk_widget_get_mapped(cell))
        return false;
    int x = 0, y = 0;
    if (!gtk_widget_translate_coordinates(cell, widgetOf(wxGetTopLevelParent(c)), 0, 0, &x, &y))
        return false;
    const int width = gtk_widget_get_allocated_width(cell);
    const int height = gtk_widget_get_allocated_height(cell);
    // The text's colour against the box's face: a dark pixel.
    auto dark = [](uint32_t p) {
        const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
        return r + g + b < 3 * 128;
    };
    for (int col = std::max(x + width - 2, 0); col < std::min(x + width, image.width); ++col)
        for (int row = std::max(y, 0); row < std::min(y + height, image.height); ++row)
            if (dark(image.at(col, row)))
                return true;
    return false;
}

void checkShownWindow(wxTopLevelWindow* top, const std::string& stage, const WindowCheck& check,
                      WindowCheckReport& report) {
    auto problem = [&](const std::string& text) {
        report.problems.push_back(check.name + " (" + stage + "): " + text);
    };
    const WindowImage image = drawWindow(top);
    if (!check.name.empty()) {
        const std::string path = (imageFolder() / (check.name + "_" + stage + ".png")).string();
        if (image.writePng(path))
            report.images.push_back(path);
    }
    std::vector<wxWindow*> controls;
    collectControls(top, controls);
    if (stage == "default")
        report.controls = static_cast<int>(controls.size());
    const WindowRect whole{0, 0, image.width, image.height};
    // What each control draws over, for the overlap check below.
    std::vector<WindowRect> rects;
    for (wxWindow* c : controls) {
        const WindowRect r = rectInTopLevel(c);
        // What a control in a scrolled pane draws over is what the pane shows of it.
        WindowRect drawn = drawnRect(c, r);
        if (wxScrolledWindow* holder = scrolledPaneOf(c))
            drawn = clippedTo(drawn, clientRectInTopLevel(holder));
        rects.push_back(drawn);
        const std::string name = describe(c);
        GtkWidget* w = widgetOf(c);
        if (!w || !gtk_widget_get_mapped(w) || !c->IsShownOnScreen()) {
            problem(name + " is not mapped");
            continue;
        }
        if (r.width <= 0 || r.height <= 0) {
            problem(name + " has no area");
            continue;
        }
        // A control in a scrolled pane lies in the pane's scrolled area (a scroll away where
        // it is not shown now), and the pane in the window; what it draws is judged where the
        // pane shows it whole. Every other control is whole in the window and its parent.
        wxScrolledWindow* pane = scrolledPaneOf(c);
        const WindowRect paneShown = pane ? clientRectInTopLevel(pane) : whole;
        const bool drawnWhole = !pane || contains(paneShown, r);
        if (!pane && !contains(whole, r))
            problem(name + " lies outside the window");
        if (pane && !contains(whole, paneShown))
            problem(name + " lies outside the window: its scrolled pane " + describe(pane) +
                    " reaches past it");
        if (pane && !contains(scrolledAreaInTopLevel(pane), r))
            problem(name + " is cut off by its scrolled pane " + describe(pane));
        if (wxWindow* parent = c->GetParent(); parent && parent != top) {
            const WindowRect inside =
                parent == pane ? scrolledAreaInTopLevel(pane) : clientRectInTopLevel(parent);
            if (!contains(inside, r))
                problem(name + " is cut off by its parent " + describe(parent));
        }
        const bool mayBeEmpty =
            std::find(check.mayDrawNothing.begin(), check.mayDrawNothing.end(),
                      c->GetName().utf8_string()) != check.mayDrawNothing.end() ||
            (dynamic_cast<wxStaticText*>(c) && c->GetLabel().empty()) ||
            (dynamic_cast<wxStaticBitmap*>(c) &&
             !dynamic_cast<wxStaticBitmap*>(c)->GetBitmap().IsOk());
        if (!mayBeEmpty && drawnWhole && drawsNothing(image, r))
            problem(name + " draws nothing");
        if (const std::string why = clipping(c, r); !why.empty())
            problem(name + " is clipped: " + why);
        if (const std::string why = textExtentProblem(c, r); !why.empty())
            problem(name + " cuts its text: " + why);
        if (drawnWhole && comboTextCut(image, c))
            problem(name + " cuts its text: the item reaches the end of its cell");
        if (const std::string why = hiddenContent(c, check.headings, check.cellTexts); !why.empty())
            problem(name + " hides what it holds: " + why);
        if (const int rows = shownRows(c); rows >= 0 && rows < check.leastRows)
            problem(name + " shows " + std::to_string(rows) + " rows, fewer than " +
                    std::to_string(check.leastRows) + " (" + std::to_string(r.height) +
                    " pixels high)");
        if (check.rejectPlaceholders && placeholderText(c->GetLabel()))
            problem(name + " shows a placeholder or key");
        // A picture button shows its normal or its disabled bitmap: neither may be a placeholder.
        if (auto* button = dynamic_cast<wxAnyButton*>(c))
            if (placeholderBitmap(button->GetBitmapLabel()) ||
                placeholderBitmap(button->GetBitmapDisabled()))
                problem(name + " shows a placeholder picture");
        // So does a picture standing alone (a panel's sketch of a size, a rule or a join).
        if (auto* picture = dynamic_cast<wxStaticBitmap*>(c))
            if (placeholderBitmap(picture->GetBitmap()))
                problem(name + " shows a placeholder picture");
    }
    for (size_t i = 0; i < controls.size(); ++i) {
        if (dynamic_cast<wxStaticBox*>(controls[i]))
            continue;
        for (size_t j = i + 1; j < controls.size(); ++j) {
            if (dynamic_cast<wxStaticBox*>(controls[j]))
                continue;
            // A book control holds the controls of its current page.
            if (holdsWindow(controls[i], controls[j]) || holdsWindow(controls[j], controls[i]))
                continue;
            if (rects[i].width > 0 && rects[j].width > 0 && intersects(rects[i], rects[j]))
                problem(describe(controls[i]) + " overlaps " + describe(controls[j]));
        }
    }
}

int checkScrolledPanesAtTheirEnds(wxTopLevelWindow* top, const std::string& stage,
                                  const WindowCheck& check, WindowCheckReport& report) {
    std::vector<wxScrolledWindow*> panes;
    std::function<void(wxWindow*)> walk = [&](wxWindow* w) {
        for (wxWindow* c : w->GetChildren()) {
            if (c->IsTopLevel() || !c->IsShownOnScreen())
                continue;
            if (auto* pane = dynamic_cast<wxScrolledWindow*>(c)) {
                int unitX = 0, unitY = 0;
                pane->GetScrollPixelsPerUnit(&unitX, &unitY);
                if (unitY > 0 && pane->GetVirtualSize().y > pane->GetClientSize().y)
                    panes.push_back(pane);
            }
            walk(c);
        }
    };
    walk(top);
    int scrolled = 0;
    for (wxScrolledWindow* pane : panes) {
        ++scrolled;
        const std::string at =
            stage + "_scrolled" + (scrolled > 1 ? "_" + std::to_string(scrolled) : "");
        int unitX = 0, unitY = 0;
        pane->GetScrollPixelsPerUnit(&unitX, &unitY);
        // Scrolled once GTK placed what it holds where the pane's new start puts it: each child
        // at its place in the scrolled area, read as the pane stands now.
        std::vector<std::pair<wxWindow*, int>> offsets;
        for (wxWindow* c : pane->GetChildren())
            if (!c->IsTopLevel() && c->IsShown())
                offsets.emplace_back(c, rectInTopLevel(c).y - scrolledAreaInTopLevel(pane).y);
        auto placed = [&] {
            const WindowRect area = scrolledAreaInTopLevel(pane);
            for (const auto& [c, offset] : offsets)
                if (rectInTopLevel(c).y != area.y + offset)
                    return false;
            return true;
        };
        pane->Scroll(-1, pane->GetVirtualSize().y / unitY + 1);
        std::vector<wxWindow*> held;
        collectControls(pane, held);
        waitForWindows([&] {
            pumpWindows();
            return placed();
        });
        checkShownWindow(top, at, check, report);
        wxWindow* last = nullptr;
        WindowRect lastRect;
        for (wxWindow* c : held) {
            const WindowRect r = rectInTopLevel(c);
            if (!last || r.y + r.height > lastRect.y + lastRect.height) {
                last = c;
                lastRect = r;
            }
        }
        const std::string where = check.name + " (" + at + "): ";
        if (!last) {
            report.problems.push_back(where + describe(pane) + " holds no control");
        } else {
            const WindowImage image = drawWindow(top);
            if (!contains(clientRectInTopLevel(pane), lastRect) ||
                !contains(WindowRect{0, 0, image.width, image.height}, lastRect))
                report.problems.push_back(where + "the last control " + describe(last) +
                                          " is not shown whole at the end of " + describe(pane));
            else if (drawsNothing(image, lastRect))
                report.problems.push_back(where + "the last control " + describe(last) +
                                          " draws nothing at the end of " + describe(pane));
        }
        pane->Scroll(-1, 0);
        waitForWindows([&] {
            pumpWindows();
            return placed();
        });
    }
    return scrolled;
}

WindowCheckReport checkWindow(const std::function<wxWindow*()>& make, const WindowCheck& check) {
    WindowCheckReport report;
    auto run = [&](const std::string& stage, bool resize) {
        wxWindow* window = make();
        if (!window) {
            report.problems.push_back(check.name + ": no window was made");
            return;
        }
        auto* top = dynamic_cast<wxTopLevelWindow*>(wxGetTopLevelParent(window));
        if (!top) {
            report.problems.push_back(check.name + ": the window has no top-level window");
            return;
        }
        {
            // (A window shown by its maker was mapped before the check could see it.)
            const bool shownByMaker = top->IsShown();
            const SizeAsMapped mapped(top);
            if (!showAndSettle(top))
                report.problems.push_back(check.name + " (" + stage + "): never settled");
            else if (const std::string change = mapped.change(); !shownByMaker && !change.empty())
                report.problems.push_back(check.name + " (" + stage + "): " + change);
        }
        checkShownWindow(top, stage, check, report);
        if (resize) {
            const wxSize initial = top->GetSize();
            wxSize smallest = top->GetEffectiveMinSize();
            if (wxSizer* sizer = top->GetSizer())
                smallest = top->ClientToWindowSize(sizer->GetMinSize());
            // The German stage's sizes are named after it ("german_smallest").
            const std::string prefix = stage == "default" ? "" : stage + "_";
            resizeAndSettle(top, std::max(smallest.x, 1), std::max(smallest.y, 1));
            checkShownWindow(top, prefix + "smallest", check, report);
            wxSize large(initial.x * 8 / 5, initial.y * 8 / 5);
            const wxSize most = top->GetMaxSize();
            if (most.x > 0)
                large.x = std::min(large.x, most.x);
            if (most.y > 0)
                large.y = std::min(large.y, most.y);
            large.x = std::min(large.x, 1500);
            large.y = std::min(large.y, 1100);
            resizeAndSettle(top, large.x, large.y);
            checkShownWindow(top, prefix + "large", check, report);
        }
        destroyAndWait(top);
    };
    run("default", check.resize);
    if (check.longerTexts) {
        LongerTexts longer;
        run("longer", false);
    }
    if (check.german) {
        // German is about a third longer than English in other words than the longer stage's:
        // its texts must fit at the smallest and a large size too.
        GermanTexts german;
        run("german", check.resize);
    }
    return report;
}

bool sendChar(wxWindow* control, int keyCode, int modifiers) {
    wxKeyEvent e(wxEVT_CHAR);
    e.m_keyCode = keyCode;
    e.m_uniChar = keyCode < 0x110000 && keyCode >= 32 && keyCode < WXK_START ? keyCode : 0;
    e.m_controlDown = (modifiers & wxMOD_CONTROL) != 0;
    e.m_shiftDown = (modifiers & wxMOD_SHIFT) != 0;
    e.m_altDown = (modifiers & wxMOD_ALT) != 0;
    e.SetEventObject(control);
    e.SetId(control->GetId());
    return !control->GetEventHandler()->ProcessEvent(e);
}

int typeInto(wxTextCtrl* entry, const wxString& text) {
    int refused = 0;
    for (wxUniChar c : text) {
        const int code = static_cast<int>(c.GetValue());
        if (!sendChar(entry, code)) {
            ++refused;
            continue;
        }
        long from = 0, to = 0;
        entry->GetSelection(&from, &to);
        if (code == WXK_BACK || code == WXK_DELETE) {
            if (to > from)
                entry->Remove(from, to);
            else if (code == WXK_BACK && from > 0)
                entry->Remove(from - 1, from);
            else if (code == WXK_DELETE && from < entry->GetLastPosition())
                entry->Remove(from, from + 1);
        } else {
            entry->WriteText(wxString(c));
        }
        entry->MarkDirty();
    }
    return refused;
}

void pasteInto(wxTextCtrl* entry, const wxString& text) {
    entry->SelectAll();
    entry->WriteText(text);
    entry->MarkDirty();
}

void sendKey(wxWindow* control, int keyCode, int modifiers) {
    for (wxEventType type : {wxEVT_KEY_DOWN, wxEVT_KEY_UP}) {
        wxKeyEvent e(type);
        e.m_keyCode = keyCode;
        e.m_controlDown = (modifiers & wxMOD_CONTROL) != 0;
        e.m_shiftDown = (modifiers & wxMOD_SHIFT) != 0;
        e.SetEventObject(control);
        e.SetId(control->GetId());
        control->GetEventHandler()->ProcessEvent(e);
    }
}

void pressKeyIn(wxWindow* focus, unsigned keyval, unsigned modifiers) {
    focus->SetFocus();
    GtkWidget* top = static_cast<GtkWidget*>(wxGetTopLevelParent(focus)->GetHandle());
    GdkWindow* window = top ? gtk_widget_get_window(top) : nullptr;
    if (!window)
        return;
    GdkDisplay* display = gdk_window_get_display(window);
    guint16 code = 0;
    GdkKeymapKey* keys = nullptr;
    gint count = 0;
    if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(display), keyval, &keys,
                                          &count) &&
        count > 0)
        code = static_cast<guint16>(keys[0].keycode);
    g_free(keys);
    for (GdkEventType type : {GDK_KEY_PRESS, GDK_KEY_RELEASE}) {
        GdkEvent* e = gdk_event_new(type);
        e->key.window = GDK_WINDOW(g_object_ref(window));
        e->key.send_event = TRUE;
        e->key.time = GDK_CURRENT_TIME;
        e->key.state = modifiers;
        e->key.keyval = keyval;
        e->key.hardware_keycode = code;
        gdk_event_set_device(e, gdk_seat_get_keyboard(gdk_display_get_default_seat(display)));
        gtk_main_do_event(e);
        gdk_event_free(e);
    }
}

void sendKillFocus(wxWindow* control) {
    wxFocusEvent e(wxEVT_KILL_FOCUS, control->GetId());
    e.SetEventObject(control);
    control->GetEventHandler()->ProcessEvent(e);
}

void clickButton(wxWindow* button) {
    wxCommandEvent e(wxEVT_BUTTON, button->GetId());
    e.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(e);
}

void pickChoice(wxWindow* choice, int n) {
    auto* c = dynamic_cast<wxChoice*>(choice);
    if (!c)
        return;
    c->SetSelection(n);
    wxCommandEvent e(wxEVT_CHOICE, c->GetId());
    e.SetEventObject(c);
    e.SetInt(n);
    e.SetString(c->GetString(static_cast<unsigned>(n)));
    c->GetEventHandler()->ProcessEvent(e);
}

std::string WindowCheckReport::text() const {
    std::string out;
    for (const std::string& p : problems)
        out += p + "\n";
    return out;
}

std::string LongerTexts::lengthen(const std::string& text) {
    // Characters, not bytes: UTF-8 sequences are kept whole.
    std::vector<std::string> chars;
    for (size_t i = 0; i < text.size();) {
        size_t n = 1;
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0xF0)
            n = 4;
        else if (c >= 0xE0)
            n = 3;
        else if (c >= 0xC0)
            n = 2;
        chars.push_back(text.substr(i, n));
        i += n;
    }
    // Only letters are repeated, so conversions, escapes and line breaks stay as they are.
    std::vector<std::string> letters;
    for (size_t i = 0; i < chars.size(); ++i) {
        if (chars[i] == "%" || chars[i] == "\\") {
            ++i;
            continue;
        }
        if (chars[i].size() > 1 || std::isalpha(static_cast<unsigned char>(chars[i][0])))
            letters.push_back(chars[i]);
    }
    if (letters.empty())
        return text;
    std::string out = text;
    const size_t extra = (chars.size() + 2) / 3;
    for (size_t i = 0; i < extra; ++i)
        out += letters[i % letters.size()];
    return out;
}

LongerTexts::LongerTexts() {
    static TempDir dir;
    static int serial = 0;
    const std::filesystem::path folder = dir / ("longer" + std::to_string(++serial));
    std::filesystem::create_directories(folder / "Locale");
    const std::filesystem::path installed =
        std::filesystem::path(ToolEnvironment::Get()->PluginFolder()) / "Locale";
    for (const auto& entry : std::filesystem::directory_iterator(installed)) {
        std::ifstream in(entry.path());
        std::ofstream out(folder / "Locale" / entry.path().filename());
        std::string line;
        while (std::getline(in, line)) {
            const size_t eq = line.find('=');
            if (line.empty() || line[0] == '#' || eq == std::string::npos) {
                out << line << "\n";
                continue;
            }
            out << line.substr(0, eq + 1) << lengthen(line.substr(eq + 1)) << "\n";
        }
    }
    folder_ = folder.string() + "/";
    auto* table = new FPStringTable();
    table->Load((folder_ + "Locale/Folioprep21.0_ENU.properties").c_str(), 0);
    previousTable_ = SetStringTable(table);
    OSPath base;
    base.assign(folder_);
    QVXSystem::Instance().SetBasePath(base);
    QVXProperties::Instance().Load(L"ENU");
}

LongerTexts::~LongerTexts() {
    delete SetStringTable(static_cast<FPStringTable*>(previousTable_));
    OSPath base;
    base.assign(ToolEnvironment::Get()->PluginFolder());
    QVXSystem::Instance().SetBasePath(base);
    QVXProperties::Instance().Load(L"ENU");
}

GermanTexts::GermanTexts() {
    if (const char* language = std::getenv("LANGUAGE")) {
        hadLanguage_ = true;
        language_ = language;
    }
    if (const char* messages = std::setlocale(LC_MESSAGES, nullptr))
        messages_ = messages;
    // The toolkit translates by LANGUAGE, which the C locale (the tests' own) ignores.
    setenv("LANGUAGE", "de", 1);
    std::setlocale(LC_MESSAGES, "C.UTF-8");
    const std::string base = ToolEnvironment::Get()->PluginFolder() + "Locale/Folioprep21.0_";
    auto* table = new FPStringTable();
    if (!table->Load((base + "DEU.properties").c_str(), LanguageIndexOfCode("DEU")))
        table->Load((base + "ENU.properties").c_str(), 0);
    previousTable_ = SetStringTable(table);
    QVXProperties::Instance().Load(L"DEU");
}

GermanTexts::~GermanTexts() {
    delete SetStringTable(static_cast<FPStringTable*>(previousTable_));
    QVXProperties::Instance().Load(L"ENU");
    if (hadLanguage_)
        setenv("LANGUAGE", language_.c_str(), 1);
    else
        unsetenv("LANGUAGE");
    std::setlocale(LC_MESSAGES, messages_.empty() ? "C" : messages_.c_str());
}

} // namespace fptest
