// The shell window tests' helpers: a session with the real plug-in in a child process (at a
// scale, in a language, on a screen of a size under a window manager), the loop run until a
// condition holds, clicks as GDK delivers them, and the laptop walks' look at a window (placed,
// settled, drawn, every control in reach). The walks are split over several files so that each
// stays one person's; these are what they share.
#pragma once

#include "base/config_file.h"
#include "base/object.h"
#include "core/host.h"
#include "core/host_entries.h"
#include "core/notifications.h"
#include "core/plugin_loader.h"
#include "in_process_session.h"
#include "shell/dlg_tool_main.h"
#include "support/reader_boxes.h"
#include "support/shown_area.h"
#include "support/test_support.h"
#include "views/view_state.h"
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>
#include <wx/app.h>
#include <wx/bookctrl.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/debug.h>
#include <wx/dialog.h>
#include <wx/display.h>
#include <wx/event.h>
#include <wx/frame.h>
#include <wx/grid.h>
#include <wx/listctrl.h>
#include <wx/panel.h>
#include <wx/scrolwin.h>
#include <wx/splitter.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>
#include <wx/string.h>
#include <wx/textctrl.h>
#include <wx/toolbar.h>
#include <wx/toplevel.h>
#include <wx/window.h>

namespace shellwalk {

using shelltest::screenshot;
namespace fs = std::filesystem;

// Calls `visit` with each child of a container, in GTK's order; nothing for other widgets.
template <class Visit>
void eachChild(GtkWidget* w, Visit&& visit) {
    if (!GTK_IS_CONTAINER(w))
        return;
    GList* children = gtk_container_get_children(GTK_CONTAINER(w));
    for (GList* l = children; l; l = l->next)
        visit(GTK_WIDGET(l->data));
    g_list_free(children);
}

inline std::string pluginPath() {
    return (fptest::binaryDir() / "plug_ins" / "folioprep21.so").string();
}

inline void pump(int rounds = 200) {
    for (int i = 0; i < rounds; ++i)
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
}

// Runs the loop until `done` holds or `ms` passed; the condition, not the time, is what a test
// waits for (under load a window manager round trip can take seconds). The loop sleeps between
// events rather than spinning: what a step waits for often runs on GLib's worker threads (the
// file chooser reads its folder there), which a spinning main thread starves on a loaded machine.
template <typename Pred>
bool pumpUntil(Pred done, int ms = 60000) {
    return shelltest::runLoopUntil(done, ms);
}

inline std::string windowSize(GtkWindow* w) {
    int width = 0, height = 0;
    gtk_window_get_size(w, &width, &height);
    return std::to_string(width) + "x" + std::to_string(height);
}

inline std::string windowTitle(GtkWindow* w) {
    const char* t = w ? gtk_window_get_title(w) : nullptr;
    return t ? t : "";
}

inline GtkWindow* findPalette();

// Waits until a palette shows the title, and for it to take its size.
inline GtkWindow* waitForPalette(const std::string& title, const std::string& size = "") {
    pumpUntil([&] {
        GtkWindow* p = findPalette();
        return p && windowTitle(p) == title && (size.empty() || windowSize(p) == size);
    });
    return findPalette();
}

inline GtkWindow* findPalette() {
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

inline void countToolItems(GtkWidget* w, int& count) {
    if (GTK_IS_TOOLBAR(w)) {
        count += gtk_toolbar_get_n_items(GTK_TOOLBAR(w));
        return;
    }
    eachChild(w, [&](GtkWidget* child) { countToolItems(child, count); });
}

// Clicks the tool-bar tool at `index` of the palette.
inline void clickTool(GtkWindow* palette, int index) {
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
        eachChild(w, [&](GtkWidget* child) { stack.push_back(child); });
    }
}

inline GtkToolbar* findToolBar(GtkWidget* w) {
    if (GTK_IS_TOOLBAR(w))
        return GTK_TOOLBAR(w);
    GtkToolbar* found = nullptr;
    eachChild(w, [&](GtkWidget* child) {
        if (!found)
            found = findToolBar(child);
    });
    return found;
}

// The palette's buttons outside its tool bar (the help button is the only one here).
inline void findButtons(GtkWidget* w, std::vector<GtkWidget*>& out) {
    if (GTK_IS_TOOLBAR(w))
        return;
    if (GTK_IS_BUTTON(w))
        out.push_back(w);
    eachChild(w, [&](GtkWidget* child) { findButtons(child, out); });
}

// A widget's rectangle in its top-level window's coordinates.
inline GdkRectangle rectInWindow(GtkWidget* w) {
    GtkAllocation a;
    gtk_widget_get_allocation(w, &a);
    int x = 0, y = 0;
    gtk_widget_translate_coordinates(w, gtk_widget_get_toplevel(w), 0, 0, &x, &y);
    return {x, y, a.width, a.height};
}

// Whether the window's own drawing shows something other than one flat colour in the rectangle.
inline bool drawsSomething(cairo_surface_t* image, const GdkRectangle& r) {
    const int stride = cairo_image_surface_get_stride(image);
    const int width = cairo_image_surface_get_width(image);
    const int height = cairo_image_surface_get_height(image);
    const unsigned char* data = cairo_image_surface_get_data(image);
    if (r.x < 0 || r.y < 0 || r.x + r.width > width || r.y + r.height > height || r.width < 1 ||
        r.height < 1)
        return false;
    const uint32_t first = *reinterpret_cast<const uint32_t*>(data + r.y * stride + r.x * 4);
    for (int y = r.y; y < r.y + r.height; ++y)
        for (int x = r.x; x < r.x + r.width; ++x)
            if (*reinterpret_cast<const uint32_t*>(data + y * stride + x * 4) != first)
                return true;
    return false;
}

// The topmost input window of the palette at a point of `widget` (the widget's own, or one of
// its children's), the point in that window's coordinates.
inline GdkWindow* inputWindowAt(GtkWidget* widget, int wx, int wy, double& x, double& y) {
    GtkWidget* top = gtk_widget_get_toplevel(widget);
    int tx = 0, ty = 0;
    gtk_widget_translate_coordinates(widget, top, wx, wy, &tx, &ty);
    GdkWindow* found = nullptr;
    std::vector<GdkWindow*> stack = {gtk_widget_get_window(top)};
    while (!stack.empty()) {
        GdkWindow* w = stack.back();
        stack.pop_back();
        if (!gdk_window_is_visible(w))
            continue;
        int ox = 0, oy = 0;
        gdk_window_get_origin(w, &ox, &oy);
        int rx = 0, ry = 0;
        gdk_window_get_origin(gtk_widget_get_window(top), &rx, &ry);
        const int lx = tx - (ox - rx), ly = ty - (oy - ry);
        if (lx >= 0 && ly >= 0 && lx < gdk_window_get_width(w) && ly < gdk_window_get_height(w)) {
            found = w;
            x = lx;
            y = ly;
        }
        // Children later in the list are above earlier ones; they are looked at last.
        GList* children = gdk_window_get_children(w);
        std::vector<GdkWindow*> ordered;
        for (GList* l = children; l; l = l->next)
            ordered.push_back(GDK_WINDOW(l->data));
        g_list_free(children);
        for (GdkWindow* c : ordered)
            stack.insert(stack.begin(), c);
    }
    return found;
}

// A click of `button` played as real GDK events into the input window at a point of `widget`.
inline void clickIn(GtkWidget* widget, int wx, int wy, guint button) {
    double x = 0, y = 0;
    GdkWindow* window = inputWindowAt(widget, wx, wy, x, y);
    if (!window)
        return;
    GdkSeat* seat = gdk_display_get_default_seat(gdk_display_get_default());
    GdkDevice* pointer = gdk_seat_get_pointer(seat);
    for (GdkEventType type : {GDK_BUTTON_PRESS, GDK_BUTTON_RELEASE}) {
        GdkEvent* e = gdk_event_new(type);
        e->any.window = GDK_WINDOW(g_object_ref(window));
        e->any.send_event = TRUE;
        gdk_event_set_device(e, pointer);
        e->button.x = x;
        e->button.y = y;
        int rx = 0, ry = 0;
        gdk_window_get_root_coords(window, static_cast<int>(x), static_cast<int>(y), &rx, &ry);
        e->button.x_root = rx;
        e->button.y_root = ry;
        e->button.button = button;
        e->button.time = GDK_CURRENT_TIME;
        e->button.state = type == GDK_BUTTON_RELEASE ? GDK_BUTTON1_MASK << (button - 1) : 0;
        gtk_main_do_event(e);
        gdk_event_free(e);
    }
}

inline void rightClick(GtkWidget* widget, int wx, int wy) {
    clickIn(widget, wx, wy, 3);
}

// While a popup menu runs its own loop, notes each visible menu's item labels and closes it.
struct MenuWatch {
    std::vector<std::string> seen;
    guint source = 0;
    MenuWatch() { source = g_timeout_add(10, &MenuWatch::poll, this); }
    ~MenuWatch() { g_source_remove(source); }
    static gboolean poll(gpointer data) {
        auto* self = static_cast<MenuWatch*>(data);
        GList* all = gtk_window_list_toplevels();
        for (GList* l = all; l; l = l->next) {
            GtkWidget* child = gtk_bin_get_child(GTK_BIN(l->data));
            if (!child || !GTK_IS_MENU(child) || !gtk_widget_get_visible(child))
                continue;
            std::string labels;
            GList* items = gtk_container_get_children(GTK_CONTAINER(child));
            for (GList* i = items; i; i = i->next)
                if (GTK_IS_MENU_ITEM(i->data)) {
                    const char* t = gtk_menu_item_get_label(GTK_MENU_ITEM(i->data));
                    labels += std::string(t ? t : "") + "|";
                }
            g_list_free(items);
            self->seen.push_back(labels);
            gtk_menu_shell_cancel(GTK_MENU_SHELL(child));
        }
        g_list_free(all);
        return G_SOURCE_CONTINUE;
    }
};

// Right-clicks until a menu shows. The toolkit drops a popup without a word when it cannot
// grab the pointer and keyboard, which another client of the X server (another test's menu)
// may hold for a moment; each click runs the popup's own loop to its end before it returns.
inline void rightClickUntilAMenuShows(const MenuWatch& watch, GtkWidget* widget, int x, int y) {
    const gint64 end = g_get_monotonic_time() + 20 * G_USEC_PER_SEC;
    do {
        rightClick(widget, x, y);
        pump();
    } while (watch.seen.empty() && g_get_monotonic_time() < end);
}

// The buttons under top that are shown lower than they ask for or reach past its client area,
// by label.
inline std::string squeezedButtons(wxWindow* top) {
    std::string found;
    const wxSize client = top->GetClientSize();
    std::function<void(wxWindow*)> walk = [&](wxWindow* w) {
        for (wxWindow* c : w->GetChildren()) {
            if (!c->IsShown() || c->IsTopLevel())
                continue;
            if (auto* b = dynamic_cast<wxButton*>(c)) {
                const wxRect r(top->ScreenToClient(b->GetScreenPosition()), b->GetSize());
                if (r.height < b->GetBestSize().y - 1 || r.GetBottom() >= client.y ||
                    r.GetRight() >= client.x)
                    found += b->GetLabel().utf8_string() + " ";
            }
            walk(c);
        }
    };
    walk(top);
    return found;
}

// The widget's own drawing as a PNG, and what is wrong with it: "" when it draws something other
// than one flat colour and the image was written. The image's folder is made first: in a fresh
// build folder the first image written finds none.
inline std::string drawnPngProblem(GtkWidget* w, const std::string& path) {
    GtkAllocation all;
    gtk_widget_get_allocation(w, &all);
    if (all.width < 2 || all.height < 2)
        return "has no area to draw (" + std::to_string(all.width) + "x" +
               std::to_string(all.height) + ")";
    cairo_surface_t* drawn = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, all.width, all.height);
    cairo_t* cr = cairo_create(drawn);
    gtk_widget_draw(w, cr);
    cairo_destroy(cr);
    cairo_surface_flush(drawn);
    const bool something = drawsSomething(drawn, {0, 0, all.width, all.height});
    std::error_code madeFolder;
    fs::create_directories(fs::path(path).parent_path(), madeFolder);
    const cairo_status_t written = cairo_surface_write_to_png(drawn, path.c_str());
    cairo_surface_destroy(drawn);
    if (!something)
        return "draws nothing";
    if (written != CAIRO_STATUS_SUCCESS)
        return std::string("was drawn, but its image was not written (") +
               cairo_status_to_string(written) + ": " + path + ")";
    return "";
}

inline bool writeDrawnPng(GtkWidget* w, const std::string& path) {
    return drawnPngProblem(w, path).empty();
}

// Runs what the loop has ready until it goes quiet: false when it never does (a window that
// posts work to itself without end). Asked once, a loop's pending state is a matter of timing
// under load: the host's 100 ms button refresh and the file chooser's folder reading are due
// again whenever a step took long, which no window's layout has to do with.
inline bool loopGoesQuiet() {
    for (int i = 0; i < 2000; ++i) {
        if (wxTheApp)
            wxTheApp->ProcessPendingEvents();
        if (!g_main_context_iteration(nullptr, FALSE))
            return true;
    }
    return !g_main_context_pending(nullptr);
}

// What the window still has to do, "" when nothing (a sash placed after showing, the sizes that
// follow) and GTK has given every control the size the toolkit set.
inline std::string notLaidOut(wxWindow* top) {
    if (!loopGoesQuiet())
        return "events pending";
    if (wxTheApp && wxTheApp->HasPendingEvents())
        return "toolkit events pending";
    auto sizeText = [](const wxSize& s) { return std::to_string(s.x) + "x" + std::to_string(s.y); };
    // A window below its least size has the toolkit's resize still to come.
    if (top->GetSize().x < top->GetMinSize().x || top->GetSize().y < top->GetMinSize().y)
        return "at " + sizeText(top->GetSize()) + " below its least " + sizeText(top->GetMinSize());
    std::function<std::string(wxWindow*)> placed = [&](wxWindow* w) -> std::string {
        for (wxWindow* c : w->GetChildren()) {
            if (c->IsTopLevel() || !c->IsShownOnScreen())
                continue;
            const fptest::WindowRect r = fptest::rectInTopLevel(c);
            if (r.width != c->GetSize().x || r.height != c->GetSize().y)
                return (c->GetClassInfo()->GetClassName() + wxString(" ") + c->GetName())
                           .utf8_string() +
                       " given " + sizeText(c->GetSize()) + ", GTK's " + std::to_string(r.width) +
                       "x" + std::to_string(r.height);
            if (std::string inner = placed(c); !inner.empty())
                return inner;
        }
        return "";
    };
    return placed(top);
}

// Whether a whole frame of the window's frame clock passed without a layout. GTK lays a window
// out in its clock's layout phase, whose timer a pending-events check does not see: a window
// looked at before it would show allocations about to change (and draws nothing: GTK refuses
// to draw a window with a layout due).
inline bool frameWithoutLayout(GtkWidget* top) {
    GdkWindow* gdk = gtk_widget_get_window(top);
    GdkFrameClock* clock = gdk ? gdk_window_get_frame_clock(gdk) : nullptr;
    if (!clock)
        return false;
    struct Seen {
        bool layout = false, painted = false;
    } seen;
    const gulong onLayout = g_signal_connect(
        clock, "layout",
        G_CALLBACK(+[](GdkFrameClock*, gpointer d) { static_cast<Seen*>(d)->layout = true; }),
        &seen);
    const gulong onPainted = g_signal_connect(
        clock, "after-paint",
        G_CALLBACK(+[](GdkFrameClock*, gpointer d) { static_cast<Seen*>(d)->painted = true; }),
        &seen);
    gdk_frame_clock_request_phase(clock, GDK_FRAME_CLOCK_PHASE_AFTER_PAINT);
    const bool painted = pumpUntil([&] { return seen.painted; }, 5000);
    g_signal_handler_disconnect(clock, onLayout);
    g_signal_handler_disconnect(clock, onPainted);
    return painted && !seen.layout;
}

// Waits until the window is laid out and stays so for a frame of its own: "1", or "0" and what
// it still did at the end when it never settles (a window laying itself out again and again).
inline std::string settledText(wxWindow* top) {
    std::string why;
    const bool settled = pumpUntil(
        [&] {
            why = notLaidOut(top);
            if (why.empty() && !frameWithoutLayout(static_cast<GtkWidget*>(top->GetHandle())))
                why = "laid out in its frame";
            if (why.empty())
                why = notLaidOut(top);
            return why.empty();
        },
        15000);
    return settled ? "1" : "0 (" + why + ")";
}

inline bool settledForAFrame(wxWindow* top) {
    return settledText(top) == "1";
}

// The lists, trees and grids of a placed window that show fewer than four rows or are not whole
// inside the window (each pane holding them) and the screen's work area, each with why. Every
// page of the window's notebooks is shown in turn, as a user picks it, so the lists of pages
// behind the first are looked at too.
inline std::string listProblems(wxWindow* top, const GdkRectangle& area,
                                const std::string& imageStem, std::string& unsettled) {
    const int kLeastRows = 4;
    std::set<std::string> found;
    int states = 0;
    // A control by its class, name and id, and the panel of the plug-in's own that holds it.
    auto name = [](wxWindow* w) {
        std::string text =
            (w->GetClassInfo()->GetClassName() + wxString(" ") + w->GetName()).utf8_string() +
            " (" + std::to_string(w->GetId()) + ")";
        for (wxWindow* p = w->GetParent(); p; p = p->GetParent()) {
            int status = 0;
            char* own = abi::__cxa_demangle(typeid(*p).name(), nullptr, nullptr, &status);
            const std::string type = own ? own : "";
            std::free(own);
            if (!type.empty() && type.rfind("wx", 0) != 0) {
                text += " in " + type;
                break;
            }
        }
        return text;
    };
    auto rectText = [](const fptest::WindowRect& r) {
        return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) +
               "x" + std::to_string(r.height);
    };
    auto lookAtShown = [&] {
        // What the window still has to do (a sash placed after showing, the sizes that follow)
        // done first.
        // A window still laying itself out shows no state to judge: it is noted, not judged
        // (the barcode editor's window, under load, lays itself out again for seconds).
        if (!settledForAFrame(top)) {
            unsettled += std::to_string(states++) + " ";
            return;
        }
        // The work area in the window's coordinates.
        GdkWindow* gdk = gtk_widget_get_window(static_cast<GtkWidget*>(top->GetHandle()));
        int ox = 0, oy = 0;
        if (gdk)
            gdk_window_get_origin(gdk, &ox, &oy);
        const fptest::WindowRect screen{area.x - ox, area.y - oy, area.width, area.height};
        std::function<void(wxWindow*)> walk = [&](wxWindow* w) {
            for (wxWindow* c : w->GetChildren()) {
                if (c->IsTopLevel() || !c->IsShownOnScreen())
                    continue;
                walk(c);
                const int rows = fptest::shownRows(c);
                if (rows < 0)
                    continue;
                const fptest::WindowRect r = fptest::rectInTopLevel(c);
                std::string why;
                if (rows < kLeastRows)
                    why += " shows " + std::to_string(rows) + " rows (" + std::to_string(r.height) +
                           " pixels high)";
                for (wxWindow* p = c->GetParent(); p && p != top; p = p->GetParent())
                    if (const fptest::WindowRect inside = fptest::clientRectInTopLevel(p);
                        !fptest::contains(inside, r)) {
                        why += " is cut off by " + name(p) + " (" + rectText(r) + " in " +
                               rectText(inside) + ")";
                        break;
                    }
                if (!fptest::contains(fptest::rectInTopLevel(top), r))
                    why += " reaches past its window";
                if (!fptest::contains(screen, r))
                    why +=
                        " reaches off the screen (" + rectText(r) + " on " + rectText(screen) + ")";
                if (!why.empty())
                    found.insert(name(c) + why);
            }
        };
        walk(top);
        // Each state looked at, as the window drew it.
        const std::string png = imageStem + "_" + std::to_string(states) + ".png";
        if (const std::string why = drawnPngProblem(static_cast<GtkWidget*>(top->GetHandle()), png);
            !why.empty())
            found.insert("the window " + why + " (state " + std::to_string(states) + ")");
        ++states;
    };
    auto shownBooks = [&] {
        std::vector<wxBookCtrlBase*> books;
        std::function<void(wxWindow*)> walk = [&](wxWindow* w) {
            for (wxWindow* c : w->GetChildren()) {
                if (c->IsTopLevel() || !c->IsShownOnScreen())
                    continue;
                if (auto* book = dynamic_cast<wxBookCtrlBase*>(c))
                    books.push_back(book);
                walk(c);
            }
        };
        walk(top);
        return books;
    };
    lookAtShown();
    std::set<std::pair<wxBookCtrlBase*, size_t>> seen;
    for (bool more = true; more;) {
        more = false;
        for (wxBookCtrlBase* book : shownBooks()) {
            seen.insert({book, static_cast<size_t>(book->GetSelection())});
            for (size_t page = 0; page < book->GetPageCount() && !more; ++page) {
                if (!seen.insert({book, page}).second)
                    continue;
                book->SetSelection(page);
                // The page's controls take their places on the next layout.
                lookAtShown();
                more = true; // the page may show books of its own
            }
            if (more)
                break;
        }
    }
    std::string text;
    for (const std::string& f : found)
        text += f + "; ";
    return text;
}

inline void executeItem(const char* name) {
    AVMenuItem item =
        fphost::Views::instance().findMenuItem(fphost::Host::instance().atomFromString(name));
    if (item)
        fphost::runExecute(item->execute);
}

// Runs one host session with the plug-in in a child process; `body` writes "key=value" lines
// into the report, which the parent reads back. Unload results are added as "after.*".
inline std::map<std::string, std::string>
runSession(const std::string& userData, const std::function<void(std::ostream&)>& body) {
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

inline std::string menuPath(AVMenuItem item) {
    std::string path = fphost::Host::instance().atomString(item->name);
    for (AVMenu m = item->parent; m; m = m->parentItem ? m->parentItem->parent : nullptr)
        path = std::string(fphost::Host::instance().atomString(m->name)) + "/" + path;
    return path;
}

// A PDF of `pages` pages of one size (points).
inline std::string pdfOfSize(int pages, int width, int height) {
    std::string kids, objs;
    for (int i = 0; i < pages; ++i) {
        kids += std::to_string(3 + i) + " 0 R ";
        objs += std::to_string(3 + i) + " 0 obj<</Type/Page/Parent 2 0 R/MediaBox[0 0 " +
                std::to_string(width) + " " + std::to_string(height) + "]>>endobj\n";
    }
    return "%PDF-1.4\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj\n2 0 obj<</Type/Pages/Kids[" +
           kids + "]/Count " + std::to_string(pages) + ">>endobj\n" + objs +
           "trailer<</Root 1 0 R>>\n%%EOF\n";
}

// The texts of the window's text entries, each followed by "|".
inline void entryTexts(GtkWidget* w, std::string& out) {
    if (GTK_IS_ENTRY(w) && gtk_widget_get_visible(w))
        out += std::string(gtk_entry_get_text(GTK_ENTRY(w))) + "|";
    eachChild(w, [&](GtkWidget* child) { entryTexts(child, out); });
}

inline std::string paletteEntries() {
    std::string out = "|";
    if (GtkWindow* p = findPalette())
        entryTexts(GTK_WIDGET(p), out);
    return out;
}

// What the geometry page must show for a file, read by pdfinfo: the first page's MediaBox
// width in millimetres with four decimals, and the last page number as the range's end.
struct GeometryShows {
    std::string width, last;
};

inline GeometryShows pdfinfoShows(const std::string& file) {
    GeometryShows g;
    const std::vector<fptest::ReaderPage> pages = fptest::readerPages(file);
    if (pages.empty())
        return g;
    g.last = std::to_string(pages.size());
    if (const auto media = pages[0].boxes.find("MediaBox"); media != pages[0].boxes.end()) {
        char text[32];
        std::snprintf(text, sizeof text, "%.4f", (media->second[2] - media->second[0]) * 25.4 / 72);
        g.width = text;
    }
    return g;
}

// Answers the host's Open dialog with `path` once it shows (the dialog runs its own loop).
struct OpenDialogAnswer {
    std::string path;
    guint source = 0;
    gint64 lastAsked = 0;
    explicit OpenDialogAnswer(std::string p) : path(std::move(p)) {
        source = g_timeout_add(20, &OpenDialogAnswer::poll, this);
    }
    ~OpenDialogAnswer() {
        if (source)
            g_source_remove(source);
    }
    static gboolean poll(gpointer data) {
        auto* self = static_cast<OpenDialogAnswer*>(data);
        GList* all = gtk_window_list_toplevels();
        for (GList* l = all; l; l = l->next) {
            if (GTK_IS_FILE_CHOOSER_DIALOG(l->data) && gtk_widget_get_mapped(GTK_WIDGET(l->data))) {
                char* chosen = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(l->data));
                if (chosen && self->path == chosen) {
                    gtk_dialog_response(GTK_DIALOG(l->data), GTK_RESPONSE_ACCEPT);
                } else if (g_get_monotonic_time() - self->lastAsked > G_USEC_PER_SEC) {
                    // The chooser takes the name once it has read the folder, and each ask
                    // starts that reading again: asking on every poll never lets a slow
                    // (loaded) machine finish it, so the name is asked again only after a while.
                    gtk_file_chooser_set_filename(GTK_FILE_CHOOSER(l->data), self->path.c_str());
                    self->lastAsked = g_get_monotonic_time();
                }
                g_free(chosen);
            }
        }
        g_list_free(all);
        return G_SOURCE_CONTINUE;
    }
};

// The items of the window's drop-down lists, each followed by "|".
inline void comboItems(GtkWidget* w, std::string& out) {
    if (GTK_IS_COMBO_BOX(w)) {
        GtkTreeModel* model = gtk_combo_box_get_model(GTK_COMBO_BOX(w));
        const int column = gtk_combo_box_get_entry_text_column(GTK_COMBO_BOX(w));
        GtkTreeIter it;
        for (gboolean ok = model ? gtk_tree_model_get_iter_first(model, &it) : FALSE; ok;
             ok = gtk_tree_model_iter_next(model, &it)) {
            for (int c = 0; c < gtk_tree_model_get_n_columns(model); ++c) {
                if (gtk_tree_model_get_column_type(model, c) != G_TYPE_STRING ||
                    (column >= 0 && c != column))
                    continue;
                gchar* text = nullptr;
                gtk_tree_model_get(model, &it, c, &text, -1);
                if (text)
                    out += std::string(text) + "|";
                g_free(text);
            }
        }
    }
    eachChild(w, [&](GtkWidget* child) { comboItems(child, out); });
}

inline std::string paletteChoices() {
    std::string out = "|";
    if (GtkWindow* p = findPalette())
        comboItems(GTK_WIDGET(p), out);
    return out;
}

// The first visible button labelled `label` under `w`.
inline GtkWidget* findButtonLabelled(GtkWidget* w, const std::string& label) {
    if (GTK_IS_BUTTON(w) && gtk_widget_get_visible(w) && gtk_button_get_label(GTK_BUTTON(w)) &&
        label == gtk_button_get_label(GTK_BUTTON(w)))
        return w;
    GtkWidget* found = nullptr;
    eachChild(w, [&](GtkWidget* child) {
        if (!found)
            found = findButtonLabelled(child, label);
    });
    return found;
}

// Whether the widget is drawn whole: mapped, and inside every window that holds it (a pane cut
// short hides what lies below its edge).
inline bool shownWhole(GtkWidget* w) {
    if (!w || !gtk_widget_get_mapped(w))
        return false;
    const GdkRectangle r = rectInWindow(w);
    for (GtkWidget* p = gtk_widget_get_parent(w); p; p = gtk_widget_get_parent(p)) {
        if (!gtk_widget_get_has_window(p) && gtk_widget_get_parent(p))
            continue;
        const GdkRectangle a = rectInWindow(p);
        if (r.x < a.x || r.y < a.y || r.x + r.width > a.x + a.width ||
            r.y + r.height > a.y + a.height)
            return false;
    }
    return true;
}

// The toolkit's assertions in a session, each as its message.
inline std::vector<std::string> g_assertions;

inline void noteAssertion(const wxString& file, int line, const wxString& func,
                          const wxString& cond, const wxString& msg) {
    g_assertions.push_back(func.utf8_string() + "(): " + cond.utf8_string() + " " +
                           msg.utf8_string() + " (" + file.utf8_string() + ":" +
                           std::to_string(line) + ")");
}

// A session as runSession's, with the host's language and the screen's text resolution given,
// and the toolkit's assertions noted as "assertion.N" lines.
// With `ownDesktop` the session has a screen of its own with a window manager, which places and
// frames the windows as a user's desktop does ("desktop=1" when it runs), `desktopSize` large;
// `manager` Absent leaves that screen without one.
inline std::map<std::string, std::string>
runSessionAt(const std::string& userData, double dpi, const char* language,
             const std::function<void(std::ostream&)>& body, bool ownDesktop = false,
             std::pair<int, int> desktopSize = {1600, 1200},
             shelltest::PrivateDesktop::Manager manager = shelltest::PrivateDesktop::Manager::Openbox) {
    return shelltest::runChildSession(userData, [&](std::ostream& report) {
        std::optional<shelltest::PrivateDesktop> desktop;
        if (ownDesktop) {
            desktop.emplace(desktopSize.first, desktopSize.second, manager);
            report << "desktop=" << desktop->ready() << "\n";
        }
        fphost::HostConfig config;
        config.uiLanguage = language;
        fphost::Host::reset(config);
        fphost::Views::reset(true);
        // As a desktop's text scaling (Xft.dpi) sets it: fonts grow with it.
        gdk_screen_set_resolution(gdk_screen_get_default(), dpi);
        wxSetAssertHandler(&noteAssertion);
        fphost::Views& views = fphost::Views::instance();
        fphost::PlugIn plugin = fphost::PlugIn::load(pluginPath(), views.mainWindow);
        fphost::Notifications::instance().notify(AVAppDidInitializeNSEL);
        gtk_widget_show_all(views.mainWindow);
        pump();
        body(report);
        fphost::requestQuit();
        pump();
        plugin.unload();
        for (size_t i = 0; i < g_assertions.size(); ++i)
            report << "assertion." << i << "=" << g_assertions[i] << "\n";
    });
}

// The screen's work area.
inline GdkRectangle workArea() {
    GdkRectangle area{0, 0, 0, 0};
    GdkDisplay* display = gdk_display_get_default();
    if (GdkMonitor* m =
            gdk_display_get_n_monitors(display) > 0 ? gdk_display_get_monitor(display, 0) : nullptr)
        gdk_monitor_get_workarea(m, &area);
    return area;
}

struct Box {
    int x = 0, y = 0, width = 0, height = 0;
};

inline Box frameOf(GtkWidget* w) {
    GdkRectangle r{};
    if (GdkWindow* g = w ? gtk_widget_get_window(w) : nullptr)
        gdk_window_get_frame_extents(g, &r);
    return {r.x, r.y, r.width, r.height};
}

inline std::string boxText(const Box& b) {
    return std::to_string(b.x) + "," + std::to_string(b.y) + "," + std::to_string(b.width) + "," +
           std::to_string(b.height);
}

inline bool readBox(const std::string& text, Box& b) {
    return std::sscanf(text.c_str(), "%d,%d,%d,%d", &b.x, &b.y, &b.width, &b.height) == 4;
}

// Shown, and framed by the window manager (its frame higher than the window's own area).
inline bool framedOnTheDesktop(GtkWidget* w) {
    return w && gtk_widget_get_mapped(w) && gtk_widget_get_window(w) &&
           gdk_window_is_viewable(gtk_widget_get_window(w)) &&
           frameOf(w).height > gdk_window_get_height(gtk_widget_get_window(w));
}

// Whether a placed frame lies whole in the area.
inline bool wholeIn(const Box& area, const Box& f) {
    return f.width > 1 && f.x >= area.x && f.y >= area.y && f.x + f.width <= area.x + area.width &&
           f.y + f.height <= area.y + area.height;
}

// What is wrong with a tool window's place (its frame with the window manager's decoration),
// empty when nothing: whole in the work area, its centre on the document's window, and below the
// host's main window (its menus) where the room under that holds it.
inline std::string misplacement(const Box& w, const Box& area, const Box& doc, const Box& main) {
    if (w.x < area.x || w.y < area.y || w.x + w.width > area.x + area.width ||
        w.y + w.height > area.y + area.height)
        return "not whole on the screen";
    const int cx = w.x + w.width / 2, cy = w.y + w.height / 2;
    if (cx < doc.x || cx > doc.x + doc.width || cy < doc.y || cy > doc.y + doc.height)
        return "not over the document";
    const int belowMenus = main.y + main.height;
    if (belowMenus + w.height <= area.y + area.height && w.y < belowMenus)
        return "over the host's menus";
    return "";
}

// The tool window GTK shows that was not there before, or null.
inline GtkWidget* newToolWindow(const std::set<GtkWidget*>& before) {
    GtkWidget* found = nullptr;
    GList* all = gtk_window_list_toplevels();
    for (GList* l = all; l; l = l->next) {
        GtkWidget* w = GTK_WIDGET(l->data);
        if (gtk_widget_get_mapped(w) &&
            gtk_window_get_window_type(GTK_WINDOW(w)) == GTK_WINDOW_TOPLEVEL && !before.count(w))
            found = w;
    }
    g_list_free(all);
    return found;
}

// The toolkit's window over a GTK window, or null.
// The choice of version files' Continue button (its id in the choice's layout), pressed as a
// click does: the versioning window itself opens with the document chosen.
inline constexpr int kVersionContinueId = 3707;
inline void pressVersionContinue() {
    if (wxWindow* go = wxWindow::FindWindowById(kVersionContinueId)) {
        wxCommandEvent pressed(wxEVT_BUTTON, go->GetId());
        pressed.SetEventObject(go);
        go->GetEventHandler()->ProcessEvent(pressed);
    }
}

// The host's idle procedures now, and whether those started since are all done (one-shot ones
// removed): a tool's work after opening.
inline std::set<fphost::IdleProcRec*> idleProcsNow() {
    std::set<fphost::IdleProcRec*> out;
    for (const auto& p : fphost::Views::instance().idleProcs)
        out.insert(p.get());
    return out;
}
inline bool idleWorkDone(const std::set<fphost::IdleProcRec*>& before) {
    for (const auto& p : fphost::Views::instance().idleProcs)
        if (!before.count(p.get()) && !p->removed)
            return false;
    return true;
}

inline wxWindow* wxOf(GtkWidget* w) {
    for (wxWindow* top : wxTopLevelWindows)
        if (w && top->GetHandle() == w)
            return top;
    return nullptr;
}

// Whether GTK gave the toolkit's window the size the toolkit asked for it, a window manager's
// frame counted; a window GTK does not know of the toolkit has none to wait for. A window
// manager answers a new size as it comes to it: until then the toolkit has laid the controls
// out for the size it asked, past the foot of the window GTK shows.
inline bool atItsAskedSize(GtkWidget* w) {
    wxWindow* top = wxOf(w);
    GdkWindow* g = w ? gtk_widget_get_window(w) : nullptr;
    if (!top || !g)
        return true;
    GdkRectangle f{};
    gdk_window_get_frame_extents(g, &f);
    const int decorX = f.width - gdk_window_get_width(g);
    const int decorY = f.height - gdk_window_get_height(g);
    return gtk_widget_get_allocated_width(w) + decorX == top->GetSize().x &&
           gtk_widget_get_allocated_height(w) + decorY == top->GetSize().y;
}

// Where the window, its own area without a window manager's decoration, is not whole inside the
// work area of the display it opens on (as the toolkit gives it, wxDisplay::GetClientArea):
// empty when it is. A window reaching past the screen's foot hides its buttons from a user on a
// laptop screen.
inline std::string offItsDisplay(wxWindow* top) {
    GtkWidget* w = top ? static_cast<GtkWidget*>(top->GetHandle()) : nullptr;
    GdkWindow* g = w ? gtk_widget_get_window(w) : nullptr;
    if (!g || !gdk_window_is_visible(g))
        return "not shown";
    int x = 0, y = 0;
    gdk_window_get_origin(g, &x, &y);
    const wxRect own(x, y, gdk_window_get_width(g), gdk_window_get_height(g));
    const int index = wxDisplay::GetFromWindow(top);
    const wxRect area =
        wxDisplay(static_cast<unsigned>(index == wxNOT_FOUND ? 0 : index)).GetClientArea();
    if (area.Contains(own))
        return "";
    auto text = [](const wxRect& r) {
        return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) +
               "x" + std::to_string(r.height);
    };
    const wxSize least = top->GetMinSize();
    return text(own) + " reaches past the work area " + text(area) + " (its least size " +
           std::to_string(least.x) + "x" + std::to_string(least.y) + ", its size " +
           std::to_string(top->GetSize().x) + "x" + std::to_string(top->GetSize().y) + ")";
}

// The sizes the toolkit's top-level windows had as GTK mapped them: the sizes they chose before
// showing. Kept while it lives.
class SizesAsMapped {
public:
    SizesAsMapped() {
        signal_ = g_signal_lookup("map", GTK_TYPE_WIDGET);
        hook_ = g_signal_add_emission_hook(
            signal_, 0,
            +[](GSignalInvocationHint*, guint, const GValue* values, gpointer data) -> gboolean {
                auto* self = static_cast<SizesAsMapped*>(data);
                GtkWidget* w = GTK_WIDGET(g_value_get_object(&values[0]));
                // (A closed window's address may come again for a new one.)
                if (GTK_IS_WINDOW(w))
                    if (wxWindow* top = wxOf(w))
                        self->sizes_[w] = {serverSize(top), top->GetMinSize()};
                return TRUE;
            },
            this, nullptr);
    }
    ~SizesAsMapped() { g_signal_remove_emission_hook(signal_, hook_); }
    SizesAsMapped(const SizesAsMapped&) = delete;
    SizesAsMapped& operator=(const SizesAsMapped&) = delete;

    // How the window's size now differs from the one it was mapped at, empty when not.
    std::string change(GtkWidget* w) const {
        const auto at = sizes_.find(w);
        wxWindow* top = wxOf(w);
        if (at == sizes_.end() || !top)
            return "not seen as it was mapped";
        const wxSize now = serverSize(top);
        if (now == at->second.size)
            return "";
        // The least sizes say whether the window was mapped below what it needed then, or
        // came to need more once shown.
        auto text = [](wxSize s) { return std::to_string(s.x) + "x" + std::to_string(s.y); };
        return "mapped at " + text(at->second.size) + " (least " + text(at->second.least) +
               "), now " + text(now) + " (least " + text(top->GetMinSize()) + ")";
    }

private:
    // The X server's size of the window: the size it was mapped at, where GDK's and the
    // toolkit's records can still hold a size asked for before.
    static wxSize serverSize(wxWindow* top) {
        const fptest::WindowRect r = fptest::serverSizeOf(top);
        return wxSize(r.width, r.height);
    }
    struct Mapped {
        wxSize size, least;
    };
    guint signal_ = 0;
    gulong hook_ = 0;
    std::map<GtkWidget*, Mapped> sizes_;
};

// The first text a widget shows: a label's, or the first of its children's.
inline std::string labelText(GtkWidget* w) {
    if (GTK_IS_LABEL(w))
        return gtk_label_get_text(GTK_LABEL(w));
    std::string text;
    eachChild(w, [&](GtkWidget* child) {
        if (text.empty())
            text = labelText(child);
    });
    return text;
}

// Every tool bar of a window, in the order GTK holds them.
inline void findToolBars(GtkWidget* w, std::vector<GtkToolbar*>& out) {
    if (GTK_IS_TOOLBAR(w)) {
        out.push_back(GTK_TOOLBAR(w));
        return;
    }
    eachChild(w, [&](GtkWidget* child) { findToolBars(child, out); });
}

// The tools of the window's tool bars that have no room on their bar: those GTK moved into a
// bar's overflow menu, and those that reach past the window's right edge (a bar without that
// menu in a window narrower than it). Each by its control's kind and its tip or text.
// Separators and spaces are no tools.
inline std::string toolsInOverflow(GtkWidget* w) {
    std::vector<GtkToolbar*> bars;
    if (w)
        findToolBars(w, bars);
    std::string hidden;
    for (GtkToolbar* bar : bars)
        for (int i = 0; i < gtk_toolbar_get_n_items(bar); ++i) {
            GtkWidget* item = GTK_WIDGET(gtk_toolbar_get_nth_item(bar, i));
            if (GTK_IS_SEPARATOR_TOOL_ITEM(item) || !gtk_widget_get_visible(item))
                continue;
            int right = 0;
            if (gtk_widget_get_child_visible(item)) {
                GtkAllocation a{};
                gtk_widget_get_allocation(item, &a);
                int x = 0, y = 0;
                gtk_widget_translate_coordinates(item, w, a.width, 0, &x, &y);
                right = x;
                if (right <= gtk_widget_get_allocated_width(w))
                    continue;
            }
            std::string name;
            if (gchar* tip = gtk_widget_get_tooltip_text(item)) {
                name = tip;
                g_free(tip);
            }
            GtkWidget* control = gtk_bin_get_child(GTK_BIN(item));
            if (name.empty() && control)
                name = labelText(control);
            const std::string kind =
                control ? G_OBJECT_TYPE_NAME(control) : G_OBJECT_TYPE_NAME(item);
            hidden += kind + (name.empty() ? "" : " \"" + name + "\"") +
                      (right ? " past the edge" : "") + "; ";
        }
    return hidden;
}

inline std::set<GtkWidget*> shownToplevels() {
    std::set<GtkWidget*> out;
    GList* all = gtk_window_list_toplevels();
    for (GList* l = all; l; l = l->next)
        if (gtk_widget_get_mapped(GTK_WIDGET(l->data)))
            out.insert(GTK_WIDGET(l->data));
    g_list_free(all);
    return out;
}

// The texts of the shown multi-line text views under `w`, each followed by "|".
inline void textViewTexts(GtkWidget* w, std::string& out) {
    if (GTK_IS_TEXT_VIEW(w) && gtk_widget_get_mapped(w)) {
        GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(w));
        GtkTextIter start, end;
        gtk_text_buffer_get_bounds(buffer, &start, &end);
        gchar* text = gtk_text_buffer_get_text(buffer, &start, &end, FALSE);
        out += std::string(text ? text : "") + "|";
        g_free(text);
    }
    eachChild(w, [&](GtkWidget* child) { textViewTexts(child, out); });
}

inline bool isHolder(wxWindow* w) {
    return dynamic_cast<wxPanel*>(w) || dynamic_cast<wxSplitterWindow*>(w) ||
           dynamic_cast<wxScrolledWindow*>(w);
}

// The shown controls under w (panels, splitters and scrolled panes looked into; a book's pages
// are its children, the hidden ones left out).
inline void shownControls(wxWindow* w, std::vector<wxWindow*>& out) {
    for (wxWindow* c : w->GetChildren()) {
        if (c->IsTopLevel() || !c->IsShownOnScreen())
            continue;
        if (isHolder(c)) {
            shownControls(c, out);
            continue;
        }
        out.push_back(c);
        if (dynamic_cast<wxBookCtrlBase*>(c))
            shownControls(c, out);
    }
}

inline std::string controlName(wxWindow* c) {
    std::string text =
        (c->GetClassInfo()->GetClassName() + wxString(" ") + c->GetName()).utf8_string();
    if (!c->GetLabel().empty())
        text += " \"" + c->GetLabel().utf8_string() + "\"";
    return text;
}

inline std::string rectText(const fptest::WindowRect& r) {
    return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) + "x" +
           std::to_string(r.height);
}

// The shown panes of the window that scroll up and down and are lower than what they hold.
inline std::vector<wxScrolledWindow*> scrollingPanes(wxWindow* top) {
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
    return panes;
}

// What a user of the window cannot reach: a control outside the scrolled panes that is not whole
// in the window, one in a scrolled pane outside the area the pane scrolls over, a pane reaching
// past the window, and a button outside the panes shown lower than it asks for or past the
// window's client area (buttons show without scrolling). "" when everything is in reach.
inline std::string unreachable(wxWindow* top) {
    std::set<std::string> found;
    std::vector<wxWindow*> controls;
    shownControls(top, controls);
    // The window's own area (the frame's client area leaves out its tool bar).
    const fptest::WindowRect whole = fptest::rectInTopLevel(top);
    for (wxWindow* c : controls) {
        const fptest::WindowRect r = fptest::rectInTopLevel(c);
        if (wxScrolledWindow* pane = fptest::scrolledPaneOf(c)) {
            if (!fptest::contains(fptest::scrolledAreaInTopLevel(pane), r))
                found.insert(controlName(c) + " is cut off by its scrolled pane");
            if (const fptest::WindowRect shown = fptest::clientRectInTopLevel(pane);
                !fptest::contains(whole, shown))
                found.insert("the scrolled pane of " + controlName(c) +
                             " reaches past the window (" + rectText(shown) + " in " +
                             rectText(whole) + ")");
            continue;
        }
        if (!fptest::contains(whole, r))
            found.insert(controlName(c) + " lies outside the window (" + rectText(r) + " in " +
                         rectText(whole) + ")");
        if (auto* b = dynamic_cast<wxButton*>(c); b && r.height < b->GetBestSize().y - 1)
            found.insert(controlName(c) + " is lower than it asks for (" +
                         std::to_string(r.height) + " of " + std::to_string(b->GetBestSize().y) +
                         ")");
    }
    std::string text;
    for (const std::string& f : found)
        text += f + "; ";
    return text;
}

// The buttons of the window that lie in a scrolled pane, by label.
inline std::string buttonsInPanes(wxWindow* top) {
    std::vector<wxWindow*> controls;
    shownControls(top, controls);
    std::string text;
    for (wxWindow* c : controls)
        if (dynamic_cast<wxButton*>(c) && fptest::scrolledPaneOf(c))
            text += controlName(c) + "; ";
    return text;
}

// A list holding no rows draws its face alone: one colour.
inline bool emptyList(wxWindow* c) {
    if (auto* list = dynamic_cast<wxListCtrl*>(c))
        return list->GetItemCount() == 0;
    return false;
}

// The window's own drawing, laid out as GTK's next frame would lay it out first.
inline cairo_surface_t* drawnWindow(wxWindow* top) {
    auto* w = static_cast<GtkWidget*>(top->GetHandle());
    for (int round = 0; round < 3; ++round)
        gtk_container_check_resize(GTK_CONTAINER(w));
    GtkAllocation all;
    gtk_widget_get_allocation(w, &all);
    cairo_surface_t* drawn = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, std::max(all.width, 1),
                                                        std::max(all.height, 1));
    cairo_t* cr = cairo_create(drawn);
    gtk_widget_draw(w, cr);
    cairo_destroy(cr);
    cairo_surface_flush(drawn);
    return drawn;
}

// Each scrolling pane of the window scrolled to its end in turn: where its last control (the
// lowest) does not show whole in the window's own drawing there, or draws nothing. Each state is
// written as imageStem_end_N.png, and the pane goes back to its start. `panes` counts the panes.
inline std::string scrolledEnds(wxWindow* top, const std::string& imageStem, int& panes) {
    std::string found;
    panes = 0;
    for (wxScrolledWindow* pane : scrollingPanes(top)) {
        ++panes;
        // Scrolled once GTK placed each child of the pane where the new start puts it.
        std::vector<std::pair<wxWindow*, int>> offsets;
        for (wxWindow* c : pane->GetChildren())
            if (!c->IsTopLevel() && c->IsShown())
                offsets.emplace_back(c, fptest::rectInTopLevel(c).y -
                                            fptest::scrolledAreaInTopLevel(pane).y);
        auto placed = [&] {
            const fptest::WindowRect area = fptest::scrolledAreaInTopLevel(pane);
            for (const auto& [c, offset] : offsets)
                if (fptest::rectInTopLevel(c).y != area.y + offset)
                    return false;
            return !g_main_context_pending(nullptr);
        };
        int unitX = 0, unitY = 0;
        pane->GetScrollPixelsPerUnit(&unitX, &unitY);
        pane->Scroll(-1, pane->GetVirtualSize().y / unitY + 1);
        pumpUntil(placed, 20000);
        std::vector<wxWindow*> held;
        shownControls(pane, held);
        wxWindow* last = nullptr;
        fptest::WindowRect lastRect;
        for (wxWindow* c : held) {
            const fptest::WindowRect r = fptest::rectInTopLevel(c);
            if (!last || r.y + r.height > lastRect.y + lastRect.height) {
                last = c;
                lastRect = r;
            }
        }
        cairo_surface_t* drawn = drawnWindow(top);
        cairo_surface_write_to_png(drawn,
                                   (imageStem + "_end_" + std::to_string(panes) + ".png").c_str());
        const fptest::WindowRect shown = fptest::clientRectInTopLevel(pane);
        if (!last)
            found += "a scrolled pane holds no control; ";
        else if (!fptest::contains(shown, lastRect))
            found += controlName(last) + " is not whole at its pane's end; ";
        else if (!emptyList(last) &&
                 !drawsSomething(drawn, {lastRect.x, lastRect.y, lastRect.width, lastRect.height}))
            found += controlName(last) + " draws nothing at its pane's end; ";
        cairo_surface_destroy(drawn);
        pane->Scroll(-1, 0);
        pumpUntil(placed, 20000);
    }
    return found;
}

// A user's drag of the shown window into the area's lower right corner, reported to it as
// `steps` moves, each awaited until the screen has the frame there.
inline void carryIntoTheCorner(GtkWidget* w, const Box& area, int steps) {
    const Box from = frameOf(w);
    for (int i = 1; i <= steps; ++i) {
        const Box f = frameOf(w);
        const int x = from.x + (area.x + area.width - f.width - from.x) * i / steps;
        const int y = from.y + (area.y + area.height - f.height - from.y) * i / steps;
        gtk_window_move(GTK_WINDOW(w), x, y);
        pumpUntil(
            [&] {
                const Box g = frameOf(w);
                return g.x == x && g.y == y;
            },
            20000);
    }
}

// The cases of the laptop walks: both scales in both languages.
struct LaptopCase {
    const char* name;
    double dpi;
    const char* language;
};
inline constexpr LaptopCase kLaptopCases[] = {
    {"96_ENU", 96, "ENU"}, {"144_ENU", 144, "ENU"}, {"96_DEU", 96, "DEU"}, {"144_DEU", 144, "DEU"}};

// Where a walk's case writes its windows' images: build/window_images/walk_<case>_<key>.png.
inline std::string walkImageStem(const LaptopCase& c) {
    return (fptest::binaryDir() / "window_images").string() + "/walk_" + c.name + "_";
}

// One session on a laptop's screen (1366 x 768, a window manager framing the windows) with a
// user folder of its own and a document open and framed (a copy of `document`, or two blank A4
// pages); body looks on, given the document and the work area. The record comes back once the
// session ended cleanly without a toolkit assertion, with the work area it wrote read into area.
inline void runOnALaptop(const LaptopCase& c,
                         const std::function<void(std::ostream&, AVDoc, const Box&)>& body,
                         std::map<std::string, std::string>& r, Box& area,
                         const fs::path& document = {}) {
    fptest::TempDir user, dir;
    const std::string pdf = (dir / "doc.pdf").string();
    if (document.empty())
        fptest::writeFile(pdf, pdfOfSize(2, 595, 842));
    else
        fs::copy_file(document, pdf);
    auto session = [&](std::ostream& out) {
        AVDoc doc = fphost::openDocumentThroughTable(pdf);
        pumpUntil([&] { return doc && framedOnTheDesktop(doc->window); });
        pump();
        const GdkRectangle a = workArea();
        const Box shown{a.x, a.y, a.width, a.height};
        out << "area=" << boxText(shown) << "\n";
        body(out, doc, shown);
    };
    r = runSessionAt(user.path().string(), c.dpi, c.language, session, true, {1366, 768});
    ASSERT_EQ(r["exit"], "0");
    ASSERT_EQ(r["desktop"], "1") << "no window manager (openbox) on the screen";
    for (const auto& [key, value] : r)
        EXPECT_EQ(key.rfind("assertion.", 0), std::string::npos) << value;
    ASSERT_TRUE(readBox(r["area"], area));
}

// The frames of the window's own clock, of `frames` asked for one after another, in which GTK
// laid the window out.
inline int layoutsInFrames(wxWindow* top, int frames) {
    GdkWindow* gdk = gtk_widget_get_window(static_cast<GtkWidget*>(top->GetHandle()));
    GdkFrameClock* clock = gdk ? gdk_window_get_frame_clock(gdk) : nullptr;
    if (!clock)
        return -1;
    struct Seen {
        bool layout = false;
        int painted = 0;
    } seen;
    const gulong onLayout = g_signal_connect(
        clock, "layout",
        G_CALLBACK(+[](GdkFrameClock*, gpointer d) { static_cast<Seen*>(d)->layout = true; }),
        &seen);
    const gulong onPainted = g_signal_connect(
        clock, "after-paint",
        G_CALLBACK(+[](GdkFrameClock*, gpointer d) { ++static_cast<Seen*>(d)->painted; }), &seen);
    int layouts = 0;
    for (int i = 0; i < frames; ++i) {
        seen.layout = false;
        const int before = seen.painted;
        gdk_frame_clock_request_phase(clock, GDK_FRAME_CLOCK_PHASE_AFTER_PAINT);
        if (!pumpUntil([&] { return seen.painted > before; }, 5000)) {
            layouts = -1;
            break;
        }
        layouts += seen.layout ? 1 : 0;
    }
    g_signal_handler_disconnect(clock, onLayout);
    g_signal_handler_disconnect(clock, onPainted);
    return layouts;
}

// One window or dialog of the walk: opened from its menu item (a modal one runs its own loop
// until the walk closes it), or the palette after one of its tools.
struct WalkEntry {
    const char* key;
    const char* item; // the menu item that opens it
    int paletteTool;  // -1: the window the item opens; else the palette after this tool
};

// A modal dialog ends its loop as its Cancel does; another window closes.
inline void dismiss(GtkWidget* shown) {
    auto* dialog = dynamic_cast<wxDialog*>(wxOf(shown));
    if (dialog && dialog->IsModal())
        dialog->EndModal(wxID_CANCEL);
    else
        gtk_window_close(GTK_WINDOW(shown));
}

// Waits for the window `open` opens (shown, framed by the window manager, whole on the screen),
// looks at it while it is open (within its own loop when it is modal) and closes it; false when
// none opened.
inline bool openLookAndClose(const std::function<void()>& open,
                             const std::function<bool(GtkWidget*)>& placed,
                             const std::function<void(GtkWidget*)>& look,
                             const std::function<bool(GtkWidget*)>& end = {}) {
    struct Watch {
        std::set<GtkWidget*> before;
        const std::function<bool(GtkWidget*)>* placed;
        const std::function<void(GtkWidget*)>* look;
        const std::function<bool(GtkWidget*)>* end;
        GtkWidget* window = nullptr;
        bool done = false;
        guint source = 0;
    } watch{shownToplevels(), &placed, &look, &end};
    watch.source = g_timeout_add(
        20,
        [](gpointer data) -> gboolean {
            auto* w = static_cast<Watch*>(data);
            GtkWidget* shown = newToolWindow(w->before);
            if (!shown || !(*w->placed)(shown))
                return G_SOURCE_CONTINUE;
            w->window = shown;
            w->source = 0;
            (*w->look)(shown);
            // Ended as `end` ends it (as a user goes on from it), else dismissed.
            w->done = true;
            if (!*w->end || !(*w->end)(shown))
                dismiss(shown);
            return G_SOURCE_REMOVE;
        },
        &watch);
    open();
    pumpUntil([&] { return watch.done; }, 30000);
    if (watch.source)
        g_source_remove(watch.source);
    pumpUntil([&] { return !watch.window || !shownToplevels().count(watch.window); }, 20000);
    return watch.done;
}

// Each shown button of a window GTK makes itself, with its place in the window.
inline void forEachGtkButton(GtkWidget* top,
                             const std::function<void(GtkWidget*, const Box&)>& seen) {
    std::function<void(GtkWidget*)> walk = [&](GtkWidget* w) {
        if (!gtk_widget_get_mapped(w))
            return;
        if (GTK_IS_BUTTON(w)) {
            GtkAllocation a;
            gtk_widget_get_allocation(w, &a);
            Box place{0, 0, a.width, a.height};
            gtk_widget_translate_coordinates(w, top, 0, 0, &place.x, &place.y);
            seen(w, place);
        }
        eachChild(w, [&](GtkWidget* child) { walk(child); });
    };
    walk(top);
}

// For a window GTK makes itself (the file chooser): its buttons not whole in the window or
// lower than they ask for, by label; "" when each is in reach.
inline std::string gtkButtonsOutOfReach(GtkWidget* top) {
    std::string found;
    GtkAllocation all;
    gtk_widget_get_allocation(top, &all);
    const Box whole{0, 0, all.width, all.height};
    forEachGtkButton(top, [&](GtkWidget* button, const Box& place) {
        int least = 0, natural = 0;
        gtk_widget_get_preferred_height_for_width(button, place.width, &least, &natural);
        if (!wholeIn(whole, place) || place.height < least) {
            const char* label = gtk_button_get_label(GTK_BUTTON(button));
            found += std::string(label ? label : "a button") + " at " + boxText(place) + " in " +
                     boxText(whole) + "; ";
        }
    });
    return found;
}

// Where GTK placed the window's shown buttons, one after another.
inline std::string gtkButtonPlaces(GtkWidget* top) {
    std::string places;
    forEachGtkButton(top, [&](GtkWidget*, const Box& place) { places += boxText(place) + ";"; });
    return places;
}

// A window GTK lays out on its own (the file chooser watches its folder and lays itself out
// again and again): settled once nothing is pending and its buttons stay where they are over a
// frame of its own.
inline bool gtkSettled(GtkWidget* top) {
    GdkWindow* gdk = gtk_widget_get_window(top);
    GdkFrameClock* clock = gdk ? gdk_window_get_frame_clock(gdk) : nullptr;
    if (!clock)
        return false;
    int painted = 0;
    const gulong onPainted = g_signal_connect(
        clock, "after-paint",
        G_CALLBACK(+[](GdkFrameClock*, gpointer d) { ++*static_cast<int*>(d); }), &painted);
    std::string before;
    const bool settled = pumpUntil(
        [&] {
            if (!loopGoesQuiet())
                return false;
            const std::string now = gtkButtonPlaces(top);
            const int frame = painted;
            gdk_frame_clock_request_phase(clock, GDK_FRAME_CLOCK_PHASE_AFTER_PAINT);
            pumpUntil([&] { return painted > frame; }, 5000);
            const bool same = !now.empty() && now == gtkButtonPlaces(top);
            return same;
        },
        15000);
    g_signal_handler_disconnect(clock, onPainted);
    return settled;
}

// A dialog that a button of a palette page opens: the palette after `tool`, the page of the
// plug-in's type `page`, its control `id` there, or, for a button without an id of its own, its
// `nth` button (from 0, in the order the page made them).
struct PageDialog {
    const char* key;
    int tool;
    const char* page;
    int id;
    int nth;
};

// The plug-in's own type of a window, as its class is named.
inline std::string ownType(wxWindow* w) {
    int status = 0;
    char* own = abi::__cxa_demangle(typeid(*w).name(), nullptr, nullptr, &status);
    std::string type = own ? own : "";
    std::free(own);
    return type;
}

inline wxWindow* findOfType(wxWindow* w, const std::string& type) {
    if (ownType(w) == type)
        return w;
    for (wxWindow* c : w->GetChildren())
        if (!c->IsTopLevel())
            if (wxWindow* found = findOfType(c, type))
                return found;
    return nullptr;
}

inline wxWindow* nthButton(wxWindow* w, int& nth) {
    for (wxWindow* c : w->GetChildren()) {
        if (c->IsTopLevel())
            continue;
        if (dynamic_cast<wxButton*>(c) && nth-- == 0)
            return c;
        if (wxWindow* found = nthButton(c, nth))
            return found;
    }
    return nullptr;
}

// Every book of top holding control turned to the page that holds it, as a user picks the page
// before the control.
inline void showInBooks(wxWindow* top, wxWindow* control) {
    for (wxWindow* w = control; w && w != top; w = w->GetParent())
        if (auto* book = dynamic_cast<wxBookCtrlBase*>(w->GetParent()))
            if (const int at = book->FindPage(w); at != wxNOT_FOUND && book->GetSelection() != at)
                book->SetSelection(at);
}

// The page's control, on show: every book holding it turned to the page that holds it.
inline wxWindow* pageControl(wxWindow* top, const PageDialog& d) {
    wxWindow* page = findOfType(top, d.page);
    if (!page)
        return nullptr;
    int nth = d.nth;
    wxWindow* control = d.id > 0 ? wxWindow::FindWindowById(d.id, page) : nthButton(page, nth);
    showInBooks(top, control);
    return control;
}

// A click on a button, or on a check box (which turns it over first, as the click does).
inline void click(wxWindow* control) {
    if (auto* box = dynamic_cast<wxCheckBox*>(control)) {
        box->SetValue(!box->GetValue());
        wxCommandEvent clicked(wxEVT_CHECKBOX, box->GetId());
        clicked.SetEventObject(box);
        clicked.SetInt(box->GetValue());
        box->GetEventHandler()->ProcessEvent(clicked);
        return;
    }
    wxCommandEvent clicked(wxEVT_BUTTON, control->GetId());
    clicked.SetEventObject(control);
    control->GetEventHandler()->ProcessEvent(clicked);
}

// The window whose edges a label's text is read against: the page of a book, a static box, a
// pane that scrolls (over all it scrolls over) or the window itself; none for a label of a tool
// bar or a status bar, which place their own controls outside the window's client area.
inline wxWindow* framingOf(wxWindow* c) {
    for (wxWindow* w = c->GetParent(); w; w = w->GetParent()) {
        if (dynamic_cast<wxToolBar*>(w) || dynamic_cast<wxStatusBar*>(w))
            return nullptr;
        if (w->IsTopLevel() || dynamic_cast<wxStaticBox*>(w) ||
            dynamic_cast<wxScrolledWindow*>(w) || dynamic_cast<wxBookCtrlBase*>(w->GetParent()))
            return w;
    }
    return nullptr;
}

// The shown labels under w that lie closer than `least` pixels to an edge of what frames them,
// their text drawn against the frame or cut off; "" when none.
inline std::string labelsAtAnEdge(wxWindow* w, int least = 4) {
    std::string found;
    for (wxWindow* c : w->GetChildren()) {
        if (c->IsTopLevel() || !c->IsShownOnScreen())
            continue;
        wxWindow* frame = dynamic_cast<wxStaticTextBase*>(c) ? framingOf(c) : nullptr;
        if (frame && !c->GetLabel().Strip(wxString::both).empty()) {
            wxSize in = frame->GetClientSize();
            wxPoint at = frame->ScreenToClient(c->GetScreenPosition());
            if (auto* pane = dynamic_cast<wxScrolledWindow*>(frame)) {
                in.IncTo(pane->GetVirtualSize());
                at = pane->CalcUnscrolledPosition(at);
            }
            const wxSize size = c->GetSize();
            const int gap = std::min({at.x, at.y, in.x - at.x - size.x, in.y - at.y - size.y});
            if (gap < least)
                found += controlName(c) + " at " + std::to_string(at.x) + "," +
                         std::to_string(at.y) + " " + std::to_string(size.x) + "x" +
                         std::to_string(size.y) + " in " + std::to_string(in.x) + "x" +
                         std::to_string(in.y) + "; ";
        }
        found += labelsAtAnEdge(c, least);
    }
    return found;
}

// The columns of the window's drawing, within the rectangle, that hold ink: a pixel apart from
// the colour of the rectangle's first pixel (its background) by more than a faint edge.
inline std::vector<int> inkColumns(cairo_surface_t* image, const GdkRectangle& r) {
    std::vector<int> columns;
    const int stride = cairo_image_surface_get_stride(image);
    const int width = cairo_image_surface_get_width(image);
    const int height = cairo_image_surface_get_height(image);
    const unsigned char* data = cairo_image_surface_get_data(image);
    const int x0 = std::max(r.x, 0), y0 = std::max(r.y, 0);
    const int x1 = std::min(r.x + r.width, width), y1 = std::min(r.y + r.height, height);
    if (x0 >= x1 || y0 >= y1)
        return columns;
    const unsigned char* bg = data + y0 * stride + x0 * 4;
    for (int x = x0; x < x1; ++x)
        for (int y = y0; y < y1; ++y) {
            const unsigned char* p = data + y * stride + x * 4;
            int apart = 0;
            for (int k = 0; k < 3; ++k)
                apart = std::max(apart, std::abs(int(p[k]) - int(bg[k])));
            if (apart > 96) {
                columns.push_back(x);
                break;
            }
        }
    return columns;
}

// The labels under `top` whose text the window's own drawing does not show whole, "" where it
// shows each: the label drawn alone (its text as GTK lays it out, wherever it reaches) and the
// window's drawing compared where the label's letters are solid. A letter lost or drawn over (by
// the label's window edge, a box round it or a neighbour drawn after it) leaves its pixels in
// the window's drawing another colour. Where a pane scrolls, only what it shows is read.
inline std::string labelsDrawnCut(wxWindow* top) {
    std::vector<wxWindow*> labels;
    std::function<void(wxWindow*)> collect = [&](wxWindow* w) {
        for (wxWindow* c : w->GetChildren()) {
            if (c->IsTopLevel() || !c->IsShownOnScreen())
                continue;
            if (dynamic_cast<wxStaticTextBase*>(c) && framingOf(c) &&
                !c->GetLabel().Strip(wxString::both).empty())
                labels.push_back(c);
            collect(c);
        }
    };
    collect(top);
    if (labels.empty())
        return "";
    cairo_surface_t* drawn = drawnWindow(top);
    const int width = cairo_image_surface_get_width(drawn);
    const int height = cairo_image_surface_get_height(drawn);
    const int stride = cairo_image_surface_get_stride(drawn);
    const unsigned char* window = cairo_image_surface_get_data(drawn);
    std::string found;
    for (wxWindow* c : labels) {
        auto* label = static_cast<GtkWidget*>(c->GetHandle());
        if (!GTK_IS_LABEL(label))
            continue;
        // What the window shows: all of it, or what a scrolling pane round the label shows.
        GdkRectangle shown{0, 0, width, height};
        bool inPane = false;
        for (GtkWidget* p = gtk_widget_get_parent(label); p; p = gtk_widget_get_parent(p))
            if (GTK_IS_SCROLLED_WINDOW(p) || GTK_IS_VIEWPORT(p)) {
                const GdkRectangle pane = rectInWindow(p);
                gdk_rectangle_intersect(&shown, &pane, &shown);
                inPane = true;
            }
        // A window of the toolkit's that holds more than it shows (its own rows scrolled).
        for (wxWindow* p = c->GetParent(); p && !p->IsTopLevel(); p = p->GetParent())
            if (p->GetVirtualSize().x > p->GetClientSize().x ||
                p->GetVirtualSize().y > p->GetClientSize().y) {
                const GdkRectangle pane = rectInWindow(static_cast<GtkWidget*>(p->GetHandle()));
                gdk_rectangle_intersect(&shown, &pane, &shown);
                inPane = true;
            }
        const GdkRectangle place = rectInWindow(label);
        // The label alone, as far as its text reaches past its own width.
        int textWidth = 0, textHeight = 0, offsetX = 0, offsetY = 0;
        pango_layout_get_pixel_size(gtk_label_get_layout(GTK_LABEL(label)), &textWidth,
                                    &textHeight);
        gtk_label_get_layout_offsets(GTK_LABEL(label), &offsetX, &offsetY);
        GtkAllocation at{};
        gtk_widget_get_allocation(label, &at);
        const int aloneWidth = std::max(place.width, offsetX - at.x + textWidth) + 4;
        const int aloneHeight = std::max(place.height, offsetY - at.y + textHeight) + 4;
        cairo_surface_t* alone =
            cairo_image_surface_create(CAIRO_FORMAT_ARGB32, aloneWidth, aloneHeight);
        cairo_t* cr = cairo_create(alone);
        gtk_widget_draw(label, cr);
        cairo_destroy(cr);
        cairo_surface_flush(alone);
        const int aloneStride = cairo_image_surface_get_stride(alone);
        const unsigned char* own = cairo_image_surface_get_data(alone);
        int solid = 0, kept = 0, lastSolid = -1, lastKept = -1;
        bool beyondShown = false;
        for (int y = 0; y < aloneHeight; ++y)
            for (int x = 0; x < aloneWidth; ++x) {
                const unsigned char* p = own + y * aloneStride + x * 4;
                if (p[3] < 230)
                    continue;
                const int wx = place.x + x, wy = place.y + y;
                if (wx < shown.x || wy < shown.y || wx >= shown.x + shown.width ||
                    wy >= shown.y + shown.height) {
                    // Past the window's own edge: lost; past a pane's view: the pane's to show.
                    beyondShown = beyondShown ||
                                  (!inPane && (wx >= width || wy >= height || wx < 0 || wy < 0));
                    continue;
                }
                ++solid;
                lastSolid = std::max(lastSolid, x);
                const unsigned char* q = window + wy * stride + wx * 4;
                int apart = 0;
                for (int k = 0; k < 3; ++k)
                    apart = std::max(apart, std::abs(int(q[k]) - int(p[k]) * 255 / p[3]));
                if (apart <= 64) {
                    ++kept;
                    lastKept = std::max(lastKept, x);
                }
            }
        cairo_surface_destroy(alone);
        const int slack = std::max(3, textHeight / 5);
        if (beyondShown || kept * 10 < solid * 9 || lastKept < lastSolid - slack)
            found += controlName(c) + " at " + std::to_string(place.x) + "," +
                     std::to_string(place.y) + " shows " + std::to_string(kept) +
                     " of its text's " + std::to_string(solid) + " solid pixels, to x " +
                     std::to_string(lastKept) + " of " + std::to_string(lastSolid) +
                     (beyondShown ? " (past its window)" : "") + "; ";
    }
    cairo_surface_destroy(drawn);
    return found;
}

// One window of a walk: placed (the window manager answers as it comes to it: awaited, then
// read as it stands), laid out, drawn to stem + key + ".png", every control in reach and no
// label against an edge; each written to out under its key.
inline void lookAtWalkWindow(std::ostream& out, const Box& area, const std::string& stem,
                             GtkWidget* w, const std::string& key) {
    pumpUntil(
        [&] {
            return wholeIn(area, frameOf(w)) && atItsAskedSize(w) &&
                   !g_main_context_pending(nullptr);
        },
        20000);
    out << "frame." << key << "=" << boxText(frameOf(w)) << "\n";
    wxWindow* top = wxOf(w);
    // GTK's own file chooser and message dialogs (the alerts and questions) are laid out by GTK
    // alone: settled once nothing is left to do, their buttons in reach.
    const bool gtkOwn = !top && (GTK_IS_FILE_CHOOSER(w) || GTK_IS_MESSAGE_DIALOG(w));
    out << "toolkit." << key << "=" << (top != nullptr || gtkOwn) << "\n";
    if (!top && !gtkOwn)
        return;
    out << "settled." << key << "="
        << (top             ? settledText(top)
            : gtkSettled(w) ? "1"
                            : "0 (its buttons still move)")
        << "\n";
    out << "drawn." << key << "=" << drawnPngProblem(w, stem + key + ".png") << "\n";
    out << "unreachable." << key << "=" << (top ? unreachable(top) : gtkButtonsOutOfReach(w))
        << "\n";
    out << "edge." << key << "=" << (top ? labelsAtAnEdge(top) + labelsDrawnCut(top) : "") << "\n";
}

// A walk's look at a dialog it reached, under key: opened, of the plug-in's type, and as
// lookAtWalkWindow looks at it.
inline void lookAtWalkDialog(std::ostream& out, const Box& area, const std::string& stem,
                             GtkWidget* w, const std::string& key) {
    out << "opened." << key << "=1\n";
    if (wxWindow* top = wxOf(w))
        out << "type." << key << "=" << ownType(top) << "\n";
    lookAtWalkWindow(out, area, stem, w, key);
}

// What the walk's record says of the window under key: opened, whole in the work area, settled,
// drawn and every control in reach.
inline void expectWalkedWhole(std::map<std::string, std::string>& r, const std::string& key) {
    SCOPED_TRACE(key);
    ASSERT_EQ(r["opened." + key], "1") << "it did not open";
    Box placed, area;
    ASSERT_TRUE(readBox(r["frame." + key], placed)) << r["frame." + key];
    ASSERT_TRUE(readBox(r["area"], area));
    EXPECT_TRUE(wholeIn(area, placed))
        << r["frame." + key] << " reaches past the work area " << r["area"];
    EXPECT_EQ(r["toolkit." + key], "1");
    EXPECT_EQ(r["settled." + key], "1");
    EXPECT_EQ(r["drawn." + key], "");
    EXPECT_EQ(r["unreachable." + key], "");
    EXPECT_EQ(r["edge." + key], "");
}

// The same for a dialog a walk's step opened (walkStepOpening): of the plug-in's type `type`,
// and each window that followed it walked whole as well.
inline void expectDialogWalkedWhole(std::map<std::string, std::string>& r, const std::string& key,
                                    const std::string& type) {
    SCOPED_TRACE(key);
    EXPECT_EQ(r["type." + key], type);
    EXPECT_NO_FATAL_FAILURE(expectWalkedWhole(r, key));
    const int following = std::atoi(r["following." + key].c_str());
    for (int n = 1; n <= following; ++n)
        EXPECT_NO_FATAL_FAILURE(expectWalkedWhole(r, key + "-then-" + std::to_string(n)));
}

// The palette on show after `tool` (opened from the menu the first time), as palette and
// shownTool record it.
inline void showPaletteAfter(GtkWidget*& palette, int& shownTool, int tool) {
    if (!palette) {
        executeItem("KRVS:ReportMenu21");
        pumpUntil([&] { return framedOnTheDesktop(palette = GTK_WIDGET(findPalette())); }, 20000);
    }
    if (!palette || tool == shownTool)
        return;
    const std::string before = windowTitle(GTK_WINDOW(palette));
    clickTool(GTK_WINDOW(palette), tool);
    pumpUntil([&] { return windowTitle(findPalette()) != before; });
    palette = GTK_WIDGET(findPalette());
    shownTool = tool;
}

inline wxGrid* firstGrid(wxWindow* w) {
    if (auto* grid = dynamic_cast<wxGrid*>(w))
        return grid;
    for (wxWindow* c : w->GetChildren())
        if (!c->IsTopLevel())
            if (wxGrid* found = firstGrid(c))
                return found;
    return nullptr;
}

// A click (or double click) on a grid's row, as the grid reports it to its page.
inline void clickRow(wxGrid* grid, int row, bool twice) {
    grid->SelectRow(row);
    wxGridEvent clicked(grid->GetId(),
                        twice ? wxEVT_GRID_CELL_LEFT_DCLICK : wxEVT_GRID_CELL_LEFT_CLICK, grid, row,
                        0);
    grid->GetEventHandler()->ProcessEvent(clicked);
}

inline void choose(wxChoice* choice, int item) {
    choice->SetSelection(item);
    wxCommandEvent chosen(wxEVT_CHOICE, choice->GetId());
    chosen.SetEventObject(choice);
    chosen.SetInt(item);
    choice->GetEventHandler()->ProcessEvent(chosen);
}

// Text typed into an entry and the entry left, as its page reads it.
inline void typeInto(wxTextCtrl* entry, const wxString& text) {
    entry->SetValue(text);
    entry->SetModified(true);
    wxFocusEvent left(wxEVT_KILL_FOCUS, entry->GetId());
    left.SetEventObject(entry);
    entry->GetEventHandler()->ProcessEvent(left);
}

// A step after which nothing should stay open: each window it opens meanwhile (an alert, a
// modal loop of its own) is closed, as a user dismisses it; how many there were.
inline int closingWhatOpens(const std::function<void()>& step) {
    struct Watch {
        std::set<GtkWidget*> before;
        int closed = 0;
    } watch{shownToplevels()};
    const guint source = g_timeout_add(
        50,
        [](gpointer data) -> gboolean {
            auto* w = static_cast<Watch*>(data);
            if (GtkWidget* shown = newToolWindow(w->before)) {
                ++w->closed;
                w->before.insert(shown);
                dismiss(shown);
            }
            return G_SOURCE_CONTINUE;
        },
        &watch);
    step();
    g_source_remove(source);
    return watch.closed;
}

// The tool window the menu item opens, framed on the desktop and done with its work after
// opening; null when none opened.
inline GtkWidget* openFramedToolWindow(const char* item) {
    const std::set<GtkWidget*> before = shownToplevels();
    const std::set<fphost::IdleProcRec*> idleBefore = idleProcsNow();
    executeItem(item);
    GtkWidget* shown = nullptr;
    pumpUntil(
        [&] {
            shown = newToolWindow(before);
            return shown && wxOf(shown) && framedOnTheDesktop(shown);
        },
        30000);
    if (!shown || !wxOf(shown))
        return nullptr;
    pumpUntil([&] { return idleWorkDone(idleBefore) && loopGoesQuiet(); }, 20000);
    return shown;
}

inline void closeFramedToolWindow(GtkWidget* w) {
    if (!w || !shownToplevels().count(w))
        return;
    gtk_window_close(GTK_WINDOW(w));
    pumpUntil([&] { return !shownToplevels().count(w); }, 20000);
}

// A window that shows while a run holds the loop (a progress dialog): looked at as it is
// mapped, the run waiting meanwhile, so the walk sees it whatever the run's length. The look
// runs the loop itself until the window is placed and settled.
class WhileTheRunHoldsTheLoop {
public:
    using Look = std::function<void(GtkWidget*)>;
    WhileTheRunHoldsTheLoop(std::set<std::string> types, Look look)
        : types_(std::move(types)), look_(std::move(look)) {
        signal_ = g_signal_lookup("show", GTK_TYPE_WIDGET);
        hook_ =
            g_signal_add_emission_hook(signal_, 0, &WhileTheRunHoldsTheLoop::onShow, this, nullptr);
    }
    ~WhileTheRunHoldsTheLoop() { g_signal_remove_emission_hook(signal_, hook_); }
    WhileTheRunHoldsTheLoop(const WhileTheRunHoldsTheLoop&) = delete;
    WhileTheRunHoldsTheLoop& operator=(const WhileTheRunHoldsTheLoop&) = delete;
    // The types looked at, each once.
    const std::set<std::string>& looked() const { return looked_; }

private:
    // GTK calls the hook once the window's own handler ran: mapped then.
    static gboolean onShow(GSignalInvocationHint*, guint n, const GValue* values, gpointer data) {
        auto* self = static_cast<WhileTheRunHoldsTheLoop*>(data);
        GtkWidget* w = n > 0 ? GTK_WIDGET(g_value_get_object(&values[0])) : nullptr;
        if (!GTK_IS_WINDOW(w) || !gtk_widget_get_mapped(w))
            return TRUE;
        wxWindow* top = wxOf(w);
        const std::string type = top ? ownType(top) : "";
        if (self->types_.count(type) && self->looked_.insert(type).second)
            self->look_(w);
        return TRUE;
    }
    std::set<std::string> types_;
    Look look_;
    guint signal_ = 0;
    gulong hook_ = 0;
    std::set<std::string> looked_;
};

// A click on the window's tool `id` of its tool bar, as GTK delivers it; false when the bar
// holds no such tool or the tool is disabled.
inline bool clickFrameTool(GtkWidget* window, int id) {
    auto* frame = dynamic_cast<wxFrame*>(wxOf(window));
    wxToolBar* bar = frame ? frame->GetToolBar() : nullptr;
    if (!bar || !bar->FindById(id) || !bar->GetToolEnabled(id))
        return false;
    GtkToolbar* gtkBar = findToolBar(static_cast<GtkWidget*>(bar->GetHandle()));
    GtkToolItem* item = gtkBar ? gtk_toolbar_get_nth_item(gtkBar, bar->GetToolPos(id)) : nullptr;
    if (!item || !GTK_IS_TOOL_BUTTON(item))
        return false;
    g_signal_emit_by_name(item, "clicked");
    return true;
}

// A popup menu's item label without its mnemonic marks.
inline std::string plainLabel(const char* label) {
    std::string text;
    for (const char* p = label ? label : ""; *p; ++p)
        if (*p != '_')
            text += *p;
    return text;
}

// Activates, in the next popup menu that shows, the item labelled `label`, as a user picks it;
// a menu without it, or with it disabled, is cancelled. Kept while it lives.
class MenuPick {
public:
    explicit MenuPick(std::string label) : label_(std::move(label)) {
        source_ = g_timeout_add(20, &MenuPick::poll, this);
    }
    ~MenuPick() {
        if (source_)
            g_source_remove(source_);
    }
    MenuPick(const MenuPick&) = delete;
    MenuPick& operator=(const MenuPick&) = delete;
    // "picked", "disabled", "not in the menu (its items)" or "no menu".
    const std::string& outcome() const { return outcome_; }

private:
    static gboolean poll(gpointer data) {
        auto* self = static_cast<MenuPick*>(data);
        GList* all = gtk_window_list_toplevels();
        GtkWidget* menu = nullptr;
        for (GList* l = all; l && !menu; l = l->next) {
            GtkWidget* child = gtk_bin_get_child(GTK_BIN(l->data));
            if (child && GTK_IS_MENU(child) && gtk_widget_get_mapped(child))
                menu = child;
        }
        g_list_free(all);
        if (!menu)
            return G_SOURCE_CONTINUE;
        GtkWidget* found = nullptr;
        std::string items;
        GList* children = gtk_container_get_children(GTK_CONTAINER(menu));
        for (GList* i = children; i; i = i->next)
            if (GTK_IS_MENU_ITEM(i->data) && !GTK_IS_SEPARATOR_MENU_ITEM(i->data)) {
                const std::string text = plainLabel(gtk_menu_item_get_label(GTK_MENU_ITEM(i->data)));
                items += text + "|";
                if (text == self->label_)
                    found = GTK_WIDGET(i->data);
            }
        g_list_free(children);
        self->source_ = 0;
        if (found && gtk_widget_is_sensitive(found)) {
            self->outcome_ = "picked";
            gtk_menu_shell_activate_item(GTK_MENU_SHELL(menu), found, TRUE);
        } else {
            self->outcome_ = found ? "disabled" : "not in the menu (" + items + ")";
            gtk_menu_shell_cancel(GTK_MENU_SHELL(menu));
        }
        return G_SOURCE_REMOVE;
    }
    std::string label_;
    std::string outcome_ = "no menu";
    guint source_ = 0;
};

// A dialog, shown and framed by the window manager: not a tool window (a frame), nor the file
// chooser, which the steps answer themselves.
inline bool placedDialog(GtkWidget* w) {
    wxWindow* top = wxOf(w);
    return framedOnTheDesktop(w) && !GTK_IS_FILE_CHOOSER(w) && !dynamic_cast<wxFrame*>(top);
}

// A dialog shown that was not there before, or null.
inline GtkWidget* newDialog(const std::set<GtkWidget*>& before) {
    GtkWidget* found = nullptr;
    GList* all = gtk_window_list_toplevels();
    for (GList* l = all; l && !found; l = l->next) {
        GtkWidget* w = GTK_WIDGET(l->data);
        if (!before.count(w) &&
            gtk_window_get_window_type(GTK_WINDOW(w)) == GTK_WINDOW_TOPLEVEL && placedDialog(w))
            found = w;
    }
    g_list_free(all);
    return found;
}

// Runs step; each window it opens meanwhile, once placed, is looked at (look is given its
// place in turn, from 0) and dismissed as its Cancel does. How many opened.
inline int lookingAtWhatOpens(const std::function<void()>& step,
                       const std::function<void(GtkWidget*, int)>& look) {
    struct Watch {
        std::set<GtkWidget*> before;
        const std::function<void(GtkWidget*, int)>* look;
        int seen = 0;
    } watch{shownToplevels(), &look};
    const guint source = g_timeout_add(
        20,
        [](gpointer data) -> gboolean {
            auto* w = static_cast<Watch*>(data);
            GtkWidget* shown = newDialog(w->before);
            if (!shown)
                return G_SOURCE_CONTINUE;
            w->before.insert(shown);
            (*w->look)(shown, w->seen++);
            dismiss(shown);
            return G_SOURCE_CONTINUE;
        },
        &watch);
    step();
    g_source_remove(source);
    return watch.seen;
}

// The tool window a menu item opens, framed, its opening work done; null when none opened.
inline GtkWidget* openToolWindow(const char* item) {
    const std::set<GtkWidget*> before = shownToplevels();
    const std::set<fphost::IdleProcRec*> idleBefore = idleProcsNow();
    executeItem(item);
    GtkWidget* w = nullptr;
    pumpUntil([&] { return framedOnTheDesktop(w = newToolWindow(before)) && wxOf(w); }, 30000);
    pumpUntil([&] { return idleWorkDone(idleBefore) && loopGoesQuiet(); }, 30000);
    return w && wxOf(w) ? w : nullptr;
}

// Closes a tool window and every window it leaves (a question is answered as Cancel does).
inline void closeToolWindow(GtkWidget* w) {
    if (!w || !shownToplevels().count(w))
        return;
    closingWhatOpens([&] {
        gtk_window_close(GTK_WINDOW(w));
        pumpUntil([&] { return !shownToplevels().count(w); }, 20000);
    });
}

// One step of a walk: the first window it opens is looked at under key, any that follow under
// key-then-N ("following." says how many); `seen` hears each key first.
inline void walkStepOpening(std::ostream& out, const Box& area, const std::string& stem,
                            const std::string& key, const std::function<void()>& step,
                            const std::function<void(const std::string&)>& seen = {}) {
    const int opened = lookingAtWhatOpens(step, [&](GtkWidget* w, int n) {
        const std::string shown = n == 0 ? key : key + "-then-" + std::to_string(n);
        if (seen)
            seen(shown);
        lookAtWalkDialog(out, area, stem, w, shown);
    });
    out << "following." << key << "=" << (opened > 0 ? opened - 1 : 0) << "\n";
    pumpUntil([&] { return loopGoesQuiet(); }, 30000);
}

} // namespace shellwalk
