// The host's windows: the toolkit's start, the main window with the menu bar, the toolbars and
// the progress bar, the document windows with their page views, and the host's own dialogs.
#include "views/gtk/window_parts.h"

#include <algorithm>
#include <clocale>
#include <string>

#include "core/host.h"
#include "views/gtk/display_open.h"
#include "views/gtk/page_view.h"
#include "views/host_texts.h"
#include "views/page_view_events.h"

namespace fphost {

namespace {

gboolean onDocFocus(GtkWidget*, GdkEvent*, gpointer data) {
    atCallbackEdge("document activation", [&] {
        auto d = static_cast<AVDoc>(data);
        auto& docs = Views::instance().docs;
        if (std::find(docs.begin(), docs.end(), d) != docs.end() && !d->closing)
            activateDoc(d);
    });
    return FALSE;
}

gboolean onDocDelete(GtkWidget*, GdkEvent*, gpointer data) {
    atCallbackEdge("document close", [&] { AVDocClose(static_cast<AVDoc>(data), false); });
    return TRUE; // the close destroys the window itself
}

// The outer rectangle of a toplevel on the screen: with its window manager's frame once the
// manager framed it, else the window alone.
GdkRectangle outerRect(GtkWidget* window) {
    GdkRectangle r{0, 0, 0, 0};
    if (GdkWindow* w = window ? gtk_widget_get_window(window) : nullptr)
        gdk_window_get_frame_extents(w, &r);
    return r;
}

// The top a document window's frame takes: below the main window's frame, so no title bar
// covers the foot of the toolbars.
constexpr int kBelowMainGap = 8;

int topBelowMain(const Views& v) {
    if (!v.mainWindow || !gtk_widget_get_realized(v.mainWindow)) {
        int x = 0, y = 0, w = 0, h = 0;
        if (v.mainWindow) {
            gtk_window_get_position(GTK_WINDOW(v.mainWindow), &x, &y);
            gtk_window_get_size(GTK_WINDOW(v.mainWindow), &w, &h);
        }
        return y + h + kBelowMainGap;
    }
    const GdkRectangle main = outerRect(v.mainWindow);
    return main.y + main.height + kBelowMainGap;
}

// Document windows open below the main window, each a step further down and right, and fit the
// screen's work area, so none hides the menus and toolbars (also with no window manager).
void placeDocWindow(GtkWidget* window) {
    Views& v = Views::instance();
    int x = 0, y = 0, w = 700, h = 800;
    GdkRectangle area{0, 0, 1024, 768};
    GdkDisplay* display = gdk_display_get_default();
    if (GdkMonitor* mon = display ? gdk_display_get_primary_monitor(display) : nullptr)
        gdk_monitor_get_workarea(mon, &area);
    else if (display && gdk_display_get_n_monitors(display) > 0)
        gdk_monitor_get_workarea(gdk_display_get_monitor(display, 0), &area);
    if (v.mainWindow) {
        int ignored = 0;
        gtk_window_get_position(GTK_WINDOW(v.mainWindow), &x, &ignored);
        y = topBelowMain(v);
    }
    int open = static_cast<int>(
        std::count_if(v.docs.begin(), v.docs.end(), [](AVDoc d) { return d->window != nullptr; }));
    int step = 28 * (open % 8);
    x += step;
    y += step;
    h = std::clamp(area.y + area.height - y - 40, 200, h);
    w = std::clamp(area.x + area.width - x - 20, 300, w);
    gtk_window_set_default_size(GTK_WINDOW(window), w, h);
    gtk_window_move(GTK_WINDOW(window), x, y);
}

// Once the document window stands framed on the screen: a main window framed after the place
// was chosen (its manager's title bar and borders arriving late) may reach over the document
// window's top; the document window then moves down below it, once, and keeps its foot within
// the work area.
gboolean onDocMapped(GtkWidget* window, GdkEvent*, gpointer) {
    atCallbackEdge("document window shown", [&] {
        Views& v = Views::instance();
        if (!v.mainWindow || !gtk_widget_get_mapped(v.mainWindow))
            return;
        const GdkRectangle main = outerRect(v.mainWindow);
        const GdkRectangle doc = outerRect(window);
        const bool across = doc.x < main.x + main.width && main.x < doc.x + doc.width;
        const int top = main.y + main.height + kBelowMainGap;
        if (!across || doc.y >= main.y + main.height || doc.y < main.y)
            return;
        gtk_window_move(GTK_WINDOW(window), doc.x, top);
        GdkRectangle area{0, 0, 1024, 768};
        GdkDisplay* display = gdk_display_get_default();
        if (GdkMonitor* mon =
                display ? gdk_display_get_monitor_at_window(display, gtk_widget_get_window(window))
                        : nullptr)
            gdk_monitor_get_workarea(mon, &area);
        int w = 0, h = 0;
        gtk_window_get_size(GTK_WINDOW(window), &w, &h);
        const int frame = doc.height - h; // the manager's title bar and borders
        const int fit = area.y + area.height - top - frame;
        if (fit >= 200 && fit < h)
            gtk_window_resize(GTK_WINDOW(window), w, fit);
    });
    return FALSE;
}

// GTK's own texts (its stock buttons, the file chooser's places and columns, the shortcut
// names) come from its translations by the C library's LC_MESSAGES. They follow the host's own
// texts: a German host in another locale (--language DEU) takes a German locale's messages where
// one is installed, an English host in another language's locale the C locale's. The host's own
// texts never depend on it.
void matchToolkitTexts() {
    const char* current = std::setlocale(LC_MESSAGES, nullptr);
    const std::string now = current ? current : "C";
    const std::string language = now.substr(0, now.find_first_of("_.@"));
    const bool german = hostTextsGerman();
    if (german ? language == "de" : language == "en" || language == "C" || language == "POSIX")
        return;
    if (!german) {
        std::setlocale(LC_MESSAGES, "C.UTF-8");
        return;
    }
    for (const char* name : {"de_DE.UTF-8", "de_AT.UTF-8", "de_CH.UTF-8"})
        if (std::setlocale(LC_MESSAGES, name))
            return;
}

} // namespace

bool startToolkit() {
    const bool started = openToolkitDisplay("fphost", "the host goes on without windows");
    // The toolkit takes the user's locale for its texts; numbers the host and the plug-in write
    // into PDF files and reports must keep the C locale's decimal point.
    std::setlocale(LC_NUMERIC, "C");
    return started;
}

void buildMainWindow(Views& v) {
    matchToolkitTexts();
    v.mainWindow = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(v.mainWindow), "fphost");
    // Wide enough for the host's and the plug-ins' toolbars side by side, within the screen.
    int width = 1000;
    GdkDisplay* display = gdk_display_get_default();
    if (GdkMonitor* mon = display && gdk_display_get_n_monitors(display) > 0
                              ? gdk_display_get_monitor(display, 0)
                              : nullptr) {
        GdkRectangle area;
        gdk_monitor_get_workarea(mon, &area);
        width = std::clamp(area.width - 40, 400, width);
    }
    gtk_window_set_default_size(GTK_WINDOW(v.mainWindow), width, -1);
    g_signal_connect(v.mainWindow, "delete-event",
                     G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer) -> gboolean {
                         atCallbackEdge("main window close", [] { quitAsking(); });
                         return TRUE; // the quit closes the window in the host's order
                     }),
                     nullptr);
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_container_add(GTK_CONTAINER(v.mainWindow), box);
    v.menubar.widget = gtk_menu_bar_new();
    gtk_box_pack_start(GTK_BOX(box), v.menubar.widget, FALSE, FALSE, 0);
    v.toolbarBox = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 4);
    gtk_box_pack_start(GTK_BOX(box), v.toolbarBox, FALSE, FALSE, 0);
    // The status area: the document progress monitor's bar, shown while an operation runs.
    v.progress.bar = gtk_progress_bar_new();
    gtk_progress_bar_set_show_text(GTK_PROGRESS_BAR(v.progress.bar), TRUE);
    gtk_box_pack_end(GTK_BOX(box), v.progress.bar, FALSE, FALSE, 0);
    gtk_widget_set_no_show_all(v.progress.bar, TRUE);
    g_signal_connect(v.mainWindow, "key-press-event",
                     G_CALLBACK(+[](GtkWidget*, GdkEventKey* e, gpointer) -> gboolean {
                         if (e->keyval == GDK_KEY_Escape)
                             noteCancelKey();
                         // The menus' shortcuts reach the main window as they reach a page
                         // view (Ctrl+O with no document open).
                         const ASUns32 modifiers = modifiersOf(e->state);
                         const guint32 key = gdk_keyval_to_unicode(gdk_keyval_to_upper(e->keyval));
                         if (!(modifiers & AV_CONTROL) || !key || key >= 0x10000)
                             return FALSE;
                         bool done = false;
                         atCallbackEdge("main window key", [&] {
                             done = dispatchMenuShortcut(static_cast<ASUns16>(key),
                                                         static_cast<AVFlagBits16>(modifiers));
                         });
                         return done;
                     }),
                     nullptr);
    v.mainAVWindow = v.make<_t_AVWindow>();
    v.mainAVWindow->widget = v.mainWindow;
    v.mainAVWindow->isMain = true;
    v.syncMenus();
    v.syncToolbars();
    gtk_widget_show_all(v.mainWindow);
}

void destroyWindows(Views& v) {
    if (v.toolbarRefresh)
        g_source_remove(v.toolbarRefresh);
    v.toolbarRefresh = 0;
    for (AVDoc d : v.docs) {
        d->view.reset();
        if (d->window)
            gtk_widget_destroy(d->window);
        d->window = nullptr;
    }
    if (v.mainWindow)
        gtk_widget_destroy(v.mainWindow);
    v.mainWindow = nullptr;
    v.progress.bar = nullptr;
}

std::string docWindowTitle(AVDoc doc) {
    // Unsaved changes are marked as desktop programs mark them.
    return (docHasChanges(doc) ? "*" : "") + doc->title;
}

void showDocTitles(Views& v) {
    for (AVDoc d : v.docs) {
        if (!d->window || d->closing)
            continue;
        const std::string title = docWindowTitle(d);
        const char* shown = gtk_window_get_title(GTK_WINDOW(d->window));
        if (!shown || title != shown)
            gtk_window_set_title(GTK_WINDOW(d->window), title.c_str());
    }
}

void openDocWindow(AVDoc d, AVDocOpenParams params) {
    d->window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(d->window), docWindowTitle(d).c_str());
    placeDocWindow(d->window);
    g_signal_connect(d->window, "map-event", G_CALLBACK(onDocMapped), nullptr);
    g_signal_connect(d->window, "focus-in-event", G_CALLBACK(onDocFocus), d);
    g_signal_connect(d->window, "delete-event", G_CALLBACK(onDocDelete), d);
    d->view = std::make_unique<PageView>(d, d->window);
    if (params && params->size >= sizeof(AVDocOpenParamsRec) && params->usePageNum)
        d->view->goTo(params->pageNum);
    gtk_widget_show_all(d->window);
    gtk_widget_grab_focus(d->view->area());
}

void destroyDocWindow(AVDoc doc) {
    doc->view.reset();
    if (doc->window) {
        gtk_widget_destroy(doc->window);
        doc->window = nullptr;
        if (doc->avWindow)
            doc->avWindow->widget = nullptr;
    }
}

void presentDocWindow(AVDoc doc) {
    if (doc->window)
        gtk_window_present(GTK_WINDOW(doc->window));
}

void showProgress(GtkWidget* bar, double fraction, ProgressBar step) {
    if (step == ProgressBar::Hidden) {
        gtk_widget_hide(bar);
        return;
    }
    gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(bar), fraction);
    if (step == ProgressBar::Shown)
        gtk_widget_show(bar);
}

void placeOverParent(GtkWidget* dialog, GtkWidget* parent) {
    Views& v = Views::instance();
    if (!parent && v.activeDoc && v.activeDoc->window && gtk_widget_get_mapped(v.activeDoc->window))
        parent = v.activeDoc->window;
    if (!parent)
        parent = v.mainWindow;
    if (parent)
        gtk_window_set_transient_for(GTK_WINDOW(dialog), GTK_WINDOW(parent));
    // GTK centres it on the parent and keeps it within the parent's monitor, with or without a
    // window manager.
    gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER_ON_PARENT);
}

std::string chooseFileToOpen(Views& v) {
    GtkWidget* dlg = gtk_file_chooser_dialog_new(
        hostText(HostText::OpenTitle), GTK_WINDOW(v.mainWindow), GTK_FILE_CHOOSER_ACTION_OPEN,
        hostText(HostText::ButtonCancel), GTK_RESPONSE_CANCEL, hostText(HostText::ButtonOpen),
        GTK_RESPONSE_ACCEPT, nullptr);
    placeOverParent(dlg);
    std::string path;
    if (gtk_dialog_run(GTK_DIALOG(dlg)) == GTK_RESPONSE_ACCEPT) {
        char* name = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dlg));
        path = name ? name : "";
        g_free(name);
    }
    gtk_widget_destroy(dlg);
    return path;
}

std::string chooseFileToSave(Views& v, const std::string& current) {
    GtkWidget* dlg = gtk_file_chooser_dialog_new(
        hostText(HostText::SaveAsTitle), GTK_WINDOW(v.mainWindow), GTK_FILE_CHOOSER_ACTION_SAVE,
        hostText(HostText::ButtonCancel), GTK_RESPONSE_CANCEL, hostText(HostText::ButtonSave),
        GTK_RESPONSE_ACCEPT, nullptr);
    placeOverParent(dlg);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dlg);
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    GtkFileFilter* pdf = gtk_file_filter_new();
    gtk_file_filter_set_name(pdf, hostText(HostText::PdfFilesFilter));
    gtk_file_filter_add_pattern(pdf, "*.pdf");
    gtk_file_filter_add_pattern(pdf, "*.PDF");
    gtk_file_chooser_add_filter(chooser, pdf);
    // The folder and the name apart: a file opened by a relative path ("in/a.pdf") is proposed
    // in its folder under its name, not as a name with a slash in the working folder.
    if (!current.empty()) {
        gchar* whole = g_canonicalize_filename(current.c_str(), nullptr);
        gchar* folder = g_path_get_dirname(whole);
        gchar* name = g_path_get_basename(whole);
        if (current.find('/') != std::string::npos)
            gtk_file_chooser_set_current_folder(chooser, folder);
        gtk_file_chooser_set_current_name(chooser, name);
        g_free(name);
        g_free(folder);
        g_free(whole);
    }
    std::string path;
    if (gtk_dialog_run(GTK_DIALOG(dlg)) == GTK_RESPONSE_ACCEPT) {
        char* name = gtk_file_chooser_get_filename(chooser);
        path = name ? name : "";
        g_free(name);
    }
    gtk_widget_destroy(dlg);
    return path;
}

SaveChangesAnswer askSaveChanges(Views& v, AVDoc doc, const std::string& title) {
    GtkWidget* dlg = gtk_message_dialog_new(
        v.mainWindow ? GTK_WINDOW(v.mainWindow) : nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_QUESTION,
        GTK_BUTTONS_NONE, "%s", hostText(HostText::SaveChangesQuestion, title).c_str());
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dlg), "%s",
                                             hostText(HostText::SaveChangesLost));
    gtk_window_set_title(GTK_WINDOW(dlg), hostText(HostText::SaveChangesTitle));
    placeOverParent(dlg, doc && doc->window ? doc->window : nullptr);
    gtk_dialog_add_buttons(GTK_DIALOG(dlg), hostText(HostText::ButtonDontSave), GTK_RESPONSE_NO,
                           hostText(HostText::ButtonCancel), GTK_RESPONSE_CANCEL,
                           hostText(HostText::ButtonSave), GTK_RESPONSE_YES, nullptr);
    gtk_dialog_set_default_response(GTK_DIALOG(dlg), GTK_RESPONSE_YES);
    const int answer = gtk_dialog_run(GTK_DIALOG(dlg));
    gtk_widget_destroy(dlg);
    if (answer == GTK_RESPONSE_YES)
        return SaveChangesAnswer::Save;
    if (answer == GTK_RESPONSE_NO)
        return SaveChangesAnswer::DontSave;
    return SaveChangesAnswer::Cancel; // also the window closed or Escape
}

bool alertOnScreen(Views& v) {
    return v.alert && gtk_widget_get_mapped(v.alert);
}

bool answerAlert(Views& v) {
    if (!alertOnScreen(v))
        return false;
    gtk_dialog_response(GTK_DIALOG(v.alert), GTK_RESPONSE_OK);
    return true;
}

namespace {

// A scripted answer runs from the note's own modal loop, after the mapping has finished.
gboolean runAlertAnswer(gpointer) {
    Views& v = Views::instance();
    if (!v.alertAnswers.empty()) {
        std::function<void()> answer = std::move(v.alertAnswers.front());
        v.alertAnswers.pop_front();
        answer();
    }
    return G_SOURCE_REMOVE;
}

void alertMapped(GtkWidget*, gpointer) {
    if (!Views::instance().alertAnswers.empty())
        g_idle_add(&runAlertAnswer, nullptr);
}

} // namespace

namespace gtk {

void AVAlertNote(const char* message) {
    Views& v = Views::instance();
    GtkWidget* dlg =
        gtk_message_dialog_new(v.mainWindow ? GTK_WINDOW(v.mainWindow) : nullptr, GTK_DIALOG_MODAL,
                               GTK_MESSAGE_INFO, GTK_BUTTONS_OK, "%s", message);
    placeOverParent(dlg);
    g_signal_connect(dlg, "map", G_CALLBACK(&alertMapped), nullptr);
    // A note shown while another is open (from its answer) hands the other back afterwards.
    GtkWidget* outer = v.alert;
    std::string outerText = std::move(v.alertText);
    v.alert = dlg;
    v.alertText = message;
    gtk_dialog_run(GTK_DIALOG(dlg));
    v.alert = outer;
    v.alertText = std::move(outerText);
    gtk_widget_destroy(dlg);
}

} // namespace gtk

} // namespace fphost
