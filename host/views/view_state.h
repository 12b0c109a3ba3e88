// The host's records behind the view handles (menus, toolbars, tools, documents, page views,
// windows) and the process-wide view state that owns them. Host-internal.
#pragma once

#include <gtk/gtk.h>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "fpsdk/acroview_hft.h"
#include "pdf/pd_open.h"
#include "views/progress.h"

namespace fphost {

// Shortcut modifier bits of a menu item: Ctrl, which every shortcut the keys reach has, and
// Shift.
inline constexpr AVFlagBits16 kShortcutShift = 1;
inline constexpr AVFlagBits16 kShortcutCtrl = 2;

// A text as a window shows it, in glib's UTF-8: up to its first NUL unit; "" for a text that is
// no valid UTF-16. The text is not null.
std::string windowUtf8(ASText text);

// The answers of the question before a changed document closes.
enum class SaveChangesAnswer { Save, DontSave, Cancel };

// A procedure the plug-in handed over with its client data; proc is null when none was set.
struct ClientProc {
    HFTEntry proc = nullptr;
    void* clientData = nullptr;
    ASCallback handle = nullptr; // the callback it was handed over as, when one
};

} // namespace fphost

struct _t_AVMenubar {
    std::vector<AVMenu> menus;
    GtkWidget* widget = nullptr; // GtkMenuBar, null headless
};

struct _t_AVMenu {
    ASAtom name = ASAtomNull;
    std::string title;
    ExtensionID owner = nullptr;
    std::vector<AVMenuItem> items;
    AVMenuItem parentItem = nullptr; // the item this menu is the submenu of
    bool onBar = false;
    int refs = 0;
    GtkWidget* widget = nullptr; // GtkMenu
};

struct _t_AVMenuItem {
    ASAtom name = ASAtomNull;
    std::string title;
    AVMenu submenu = nullptr;
    AVMenu parent = nullptr;
    char shortcut = 0;
    AVFlagBits16 flags = 0;
    AVIcon icon = nullptr;
    ExtensionID owner = nullptr;
    fphost::ClientProc execute, enabled, marked;
    int refs = 0;
    GtkWidget* widget = nullptr; // GtkCheckMenuItem
};

struct _t_AVIcon {
    GdkPixbuf* pixbuf = nullptr;
};

struct _t_AVCursor {
    GdkCursor* cursor = nullptr;
    GdkCursorType standard = GDK_LEFT_PTR;
    GdkPixbuf* image = nullptr;
    int hotX = 0, hotY = 0;
};

struct _t_AVToolButton {
    ASAtom name = ASAtomNull;
    AVIcon icon = nullptr;
    AVIcon rollover = nullptr;  // shown while the mouse is over the button, when given
    AVIcon shownIcon = nullptr; // what the widget shows now
    bool separator = false;
    AVToolBar bar = nullptr;
    fphost::ClientProc execute, enabled, marked;
    std::string label;
    ASInt32 labelPriority = 0;
    std::string help;
    GtkWidget* widget = nullptr; // GtkToolItem
};

struct _t_AVToolBar {
    std::string name;
    std::string title;
    std::vector<AVToolButton> buttons;
    AVIcon icon = nullptr;
    GtkWidget* widget = nullptr; // GtkToolbar
};

struct _t_AVWindow {
    GtkWidget* widget = nullptr;
    ExtensionID owner = nullptr;
    bool isMain = false;
};

namespace fphost {

// What the host's model asks of a document's page view; the view itself belongs to the window
// module.
class DocView {
public:
    virtual ~DocView() = default;
    virtual AVPageView handle() = 0;
    virtual int pageNum() const = 0;
    virtual GtkWidget* area() const = 0;
    virtual void goTo(int pageNum) = 0;
    // The page's contents changed: render again now, or at the next invalidation.
    virtual void contentsChanged(bool redraw = true) = 0;
    virtual void pagesChanged() = 0; // pages were added, moved or deleted: take the page anew
};

} // namespace fphost

struct _t_AVDoc {
    PDDoc pdDoc = nullptr;
    bool external = false; // opened without a window
    bool closing = false;
    std::string path;
    std::string title;
    AVTool activeTool = nullptr;
    ASAtom viewMode = ASAtomNull;
    GtkWidget* window = nullptr;
    AVWindow avWindow = nullptr; // made on request
    std::unique_ptr<fphost::DocView> view;
};

namespace fphost {

// The plug-ins' page-view event handlers, each kind in registration order.
struct PageViewHandlers {
    std::vector<ClientProc> clicks, rightClicks, cursor, keys;
};

// Where a period of idle procedures comes from: ticks of 1/60 s.
inline constexpr unsigned kTickMs = 1000 / 60;

struct IdleProcRec {
    HFTEntry proc;
    void* clientData;
    ASUns32 period;
    unsigned source = 0;
    bool removed = false;
    bool running = false;
};

// All view state of the process. Reset together with the host between tests.
class Views {
public:
    static Views& instance();
    // Forgets every document, window, menu, toolbar, tool and idle procedure, then builds the
    // host's own menus, toolbars and tools. With a display (and not headless) the main window
    // is made too.
    static void reset(bool withUI);

    bool hasUI() const { return ui_; }
    void requireUI() const; // raises genErrNoUI without a display

    // Objects handed out live as long as the view state: the plug-in may keep handles.
    template <typename T>
    T* make() {
        auto p = std::make_shared<T>();
        arena_.push_back(p);
        return p.get();
    }

    // Menus
    _t_AVMenubar menubar;
    AVMenu findMenu(ASAtom name) const;         // anywhere on the bar, submenus included
    AVMenuItem findMenuItem(ASAtom name) const; // anywhere on the bar
    std::vector<AVMenu> allMenus() const;

    // Toolbars, in the order of the window
    std::vector<AVToolBar> toolbars;
    std::map<std::string, AVToolBarPositionRec> toolbarPositions[2]; // [inDoc]

    // Tools
    std::vector<AVTool> tools;
    AVTool activeTool = nullptr;
    AVTool lastTool = nullptr;
    AVTool defaultTool = nullptr;

    // Documents, in opening order; the active one is the last activated
    std::vector<AVDoc> docs;
    AVDoc activeDoc = nullptr;

    // Named values, read from the settings file on first use
    std::map<std::string, ASInt32> namedValues;
    bool namedValuesLoaded = false;

    // Idle procedures
    std::vector<std::shared_ptr<IdleProcRec>> idleProcs;

    // Page-view drawing procedures and event handlers
    std::vector<ClientProc> drawProcs;
    PageViewHandlers handlers;
    std::map<ASInt32, AVDocSelectionServer> selectionServers; // by the kind they serve

    // Windows
    GtkWidget* mainWindow = nullptr;
    GtkWidget* toolbarBox = nullptr;
    unsigned toolbarRefresh = 0; // the source asking the buttons' states; goes with the windows
    AVWindow mainAVWindow = nullptr;
    std::vector<AVWindow> modalStack;
    std::set<GtkWidget*> modeless;
    GtkWidget* keyTarget = nullptr; // the modeless dialog that last took a key

    // The document progress monitor, the open alert note with its text (tests answer it) and
    // the calls of the entries that only trace
    ProgressState progress;
    GtkWidget* alert = nullptr;
    std::string alertText;
    std::vector<std::string> tracedCalls;
    // The text of every alert note since the reset, in order (headless ones too), and the
    // answers scripted for the next notes shown in window mode (see whenAlertShown).
    std::vector<std::string> alertsShown;
    std::deque<std::function<void()>> alertAnswers;

    // Conversion handlers
    std::vector<AVConversionToPDFHandler> toPDFHandlers;

    // Mouse state shared by the page views (drag loops poll it)
    bool mouseDown = false;
    AVDevCoord mouseX = 0, mouseY = 0;
    AVPageView mouseView = nullptr;
    // Keys a script or a test holds down, which no event of the display tells; the display's
    // own keyboard adds its keys when they are asked (AVSysGetModifiers).
    ASUns32 modifiers = 0;
    // The keys held with the page view's event being handled, a tool's drag loop inside it
    // included; none between events, so a shortcut's Shift is not taken for one held later.
    ASUns32 eventModifiers = 0;
    bool inViewEvent = false;
    GtkWidget* activePopup = nullptr;
    // How long a popup menu whose pointer grab is refused (another program holds it) is tried
    // again before it gives up with no choice.
    unsigned popupGrabWaitMs = 3000;
    AVCursor currentCursor = nullptr;

    // The main loop of the run, when one runs; the quit ends it.
    GMainLoop* loop = nullptr;
    bool quitting = false;

    // Updates the GTK widgets of the menus and toolbars after a change of the model.
    void syncMenus();
    void syncToolbars();

    ~Views();

private:
    Views() = default;
    void buildHostMenus();
    void buildHostToolbars();
    void buildHostTools();
    void destroyWidgets();

    bool ui_ = false;
    std::vector<std::shared_ptr<void>> arena_;
};

// The procedure of a callback handed over by the plug-in; raises genErrBadParm for a null or
// unknown callback.
HFTEntry callbackEntry(ASCallback cb);

// Opens a file through the table's current open-from-file entry, so that a replacement sees
// every open the host makes.
AVDoc openDocumentThroughTable(const std::string& path, AVDocOpenParams params = nullptr);

// Asks for the password of `path` in a modal dialog (refused: passwords refused so far); false
// when the user cancels. The host's password source in window mode.
bool askPasswordInDialog(const std::string& path, PasswordUse use, int refused,
                         std::string& password);

// The alert note on the screen now, as the user sees it (window mode): its text, empty while
// none is shown; and its OK button pressed, false when none is shown.
std::string openAlertText();
bool answerOpenAlert();
// Runs `answer` from inside the modal loop of the next alert note once its dialog is on the
// screen; answers queue up for the notes in their order. Tests play the user with it (the
// answer reads openAlertText and calls answerOpenAlert); a note without one waits for the user.
void whenAlertShown(std::function<void()> answer);

// Makes a document the active one (no change for a closing one) and notifies.
void activateDoc(AVDoc doc);

// The host's own handlers that keep views in step with their documents.
void registerViewNotifications();

// The host's quit: will-quit and all-internal-documents notifications, documents closed, then
// the main loop (when one runs) ends.
void requestQuit();

// Whether the document has changes its file lacks.
bool docHasChanges(AVDoc doc);
// Saves a document through the table's save entry (the one plug-ins call): onto its own file,
// or, with the name to be chosen or when it has none, under a name chosen in the save dialog.
// False when the user cancelled or the save failed (the failure was shown in an alert).
enum class SaveName : bool { Own, Chosen };
bool saveDocumentFromView(AVDoc doc, SaveName saveName);
// Asks whether to save a changed document before it closes (window mode only): false when the
// user cancelled, or chose to save and the save did not happen.
bool confirmDocClose(AVDoc doc);
// The quit the user asks for: every changed document first asked about; false when the user
// cancelled one (nothing is closed then).
bool quitAsking();

// While it lives, wakes the main context every 50 ms, so that a blocking iteration returns
// although no event comes; counts its own wake-ups, which are no work of anybody's.
class MainContextWake {
public:
    MainContextWake();
    ~MainContextWake();
    MainContextWake(const MainContextWake&) = delete;
    MainContextWake& operator=(const MainContextWake&) = delete;
    unsigned wakeups() const { return wakeups_; }

private:
    GSource* source_;
    unsigned wakeups_ = 0;
};

// Runs the main context until `done` holds; true when it does. Gives up after `maxIterations`
// iterations that ran something other than the wake-ups, or after `limitMs`, whichever comes
// first. The wake-ups let a condition that no event changes end the wait too.
template <typename Pred>
bool iterateUntil(Pred done, int maxIterations = 100000, int limitMs = 60000) {
    if (done())
        return true;
    const gint64 until = g_get_monotonic_time() + gint64{limitMs} * 1000;
    MainContextWake wake;
    for (int worked = 0; worked < maxIterations && g_get_monotonic_time() < until;) {
        const unsigned before = wake.wakeups();
        g_main_context_iteration(nullptr, TRUE);
        if (done())
            return true;
        if (wake.wakeups() == before)
            ++worked;
    }
    return false;
}

// Runs what the main context has ready, without waiting for more; stops after `maxIterations`,
// so that a source which stays ready (an idle procedure that repeats) cannot hold the caller.
void drainMainContext(int maxIterations = 1000);

// Calls f, reporting instead of passing on any exception: used at the edge of every GTK signal
// handler and GLib source, which C code calls.
template <typename F>
void atCallbackEdge(const char* where, F&& f) {
    try {
        f();
    } catch (const ASHostError& e) {
        g_warning("%s: host error 0x%08X", where, static_cast<unsigned>(e.code()));
    } catch (const std::exception& e) {
        g_warning("%s: %s", where, e.what());
    } catch (...) {
        g_warning("%s: unknown exception", where);
    }
}

// Pumps pending events (a drag loop polls this). While the mouse is down and nothing is
// pending it waits for the next event, at most a wake-up's time; a press whose release never
// came ends once the display says no button is held and no event is waiting.
void pumpWhileMouseDown();

// Execute, enabled and marked procedures of menu items and buttons.
void runExecute(const ClientProc& p);
bool askEnabled(const ClientProc& p); // true without a procedure
bool askMarked(const ClientProc& p);  // false without a procedure

} // namespace fphost
