// The host's windows (GTK) live in a module of their own, loaded when the first window is
// needed, so a run without windows never loads the toolkit. The host reaches the module through
// this interface: the table entries only a window can answer and the window work of the model's
// operations. Host-internal.
#pragma once

#include <string>

#include "fpsdk/tables.h"
#include "views/view_state.h"

// Page-view entries: without windows no page view exists, so headless they refuse the handle.
#define FP_PAGE_VIEW_KIT_ENTRIES(X)                                                                \
    FP_ACROVIEW_PAGEVIEW_VIEW_ENTRIES(X)                                                           \
    FP_ACROVIEW_PAGEVIEW_EXTRA_ENTRIES(X)                                                          \
    X(AVMenuItem, AVPageViewDoPopupMenu,                                                           \
      (AVPageView pageView, AVMenu menu, AVDevCoord x, AVDevCoord y, ASBool rightMouse,            \
       ASInt32 choice),                                                                            \
      (pageView, menu, x, y, rightMouse, choice))                                                  \
    X(ASBool, AVPageViewIsAnnotAtPoint,                                                            \
      (AVPageView pageView, AVDevCoord x, AVDevCoord y, CosObj * annot), (pageView, x, y, annot))

// Entries whose window work the module does; the host answers them itself without windows
// (a display-bound call raises genErrNoUI there). Images are decoded by the module's image
// library in every mode.
#define FP_WINDOW_KIT_ENTRIES(X)                                                                   \
    X(ASUns32, AVSysGetModifiers, (), ())                                                          \
    X(AVWindow, AVWindowNewFromPlatformThing,                                                      \
      (ASInt32 layer, ASUns32 flags, ExtensionID owner, void* platformThing),                      \
      (layer, flags, owner, platformThing))                                                        \
    X(void, AVWindowBringToFront, (AVWindow window), (window))                                     \
    X(ASBool, AVAppBeginModal, (AVWindow window), (window))                                        \
    X(void, AVAppEndModal, (), ())                                                                 \
    X(void*, WinAppGetModalParent, (AVWindow window), (window))                                    \
    X(void, WinAppRegisterModelessDialog, (void* dialog), (dialog))                                \
    X(void, WinAppUnRegisterModelessDialog, (void* dialog), (dialog))                              \
    X(void, AVSysSetCursor, (AVCursor cursor), (cursor))                                           \
    X(void, AVAlertNote, (const char* message), (message))                                         \
    X(AVIcon, AVIconNewFromPNG, (const void* data, ASSize_t length), (data, length))               \
    X(AVIcon, AVIconNewFromPNGFile, (ASPathName path), (path))                                     \
    X(AVIcon, AVIconNewFromPDFFile, (ASPathName path, ASInt32 pixelSize), (path, pixelSize))       \
    X(AVCursor, AVSysCreateCursorFromPNG,                                                          \
      (const void* data, ASSize_t length, ASInt32 hotX, ASInt32 hotY), (data, length, hotX, hotY))

namespace fphost {

// What a step of the main window's progress bar does besides setting its fraction: nothing
// more, show the bar, or hide it (the fraction not read).
enum class ProgressBar { Set, Shown, Hidden };

class WindowKit {
public:
    virtual ~WindowKit() = default;

    // Opens the display; false when it cannot be opened.
    virtual bool start() = 0;

    // The main window with the menu bar, the toolbars and the progress bar.
    virtual void buildMainWindow(Views& v) = 0;
    // Destroys the document windows (their views first) and the main window.
    virtual void destroyWindows(Views& v) = 0;
    virtual void syncMenus(Views& v) = 0;
    virtual void showMenuItemTitle(AVMenuItem item) = 0;
    virtual void syncToolbars(Views& v) = 0;
    virtual void showButtonIcon(AVToolButton button, AVIcon icon) = 0;
    virtual void showButtonTexts(AVToolButton button) = 0;

    // A document's window and page view; the window is destroyed with its view.
    virtual void openDocWindow(AVDoc doc, AVDocOpenParams params) = 0;
    virtual void destroyDocWindow(AVDoc doc) = 0;
    virtual void presentDocWindow(AVDoc doc) = 0;
    // The window's title becomes the document's (after a save under another name).
    virtual void showDocTitle(AVDoc doc) = 0;

    // The progress bar of the main window: shown at 0, set, or hidden.
    virtual void showProgress(GtkWidget* bar, double fraction, ProgressBar step) = 0;
    // The file to open, chosen in a dialog; empty when none was chosen.
    virtual std::string chooseFileToOpen(Views& v) = 0;
    // The file to save a document as, chosen in the save dialog (starting at `current`, a
    // chosen file that exists is confirmed there); empty when none was chosen.
    virtual std::string chooseFileToSave(Views& v, const std::string& current) = 0;
    // Asks whether to save the changes of the document titled `title` before it closes.
    // `doc` is the document asked about: the question lies over its window.
    virtual SaveChangesAnswer askSaveChanges(Views& v, AVDoc doc, const std::string& title) = 0;
    virtual bool askPassword(const std::string& path, PasswordUse use, int refused,
                             std::string& password) = 0;
    virtual bool playScriptFile(const std::string& path, std::string& error) = 0;
    // Whether a pointer button may still be held: the display says one is down, or an event is
    // waiting that the views have not had yet (the button's release may be among them).
    virtual bool pointerButtonHeld() = 0;
    // Whether the open alert note (Views::alert) is on the screen; its OK pressed, false when
    // it is not.
    virtual bool alertOnScreen(Views& v) = 0;
    virtual bool answerAlert(Views& v) = 0;

#define FP_WINDOW_KIT_METHOD(ret, name, params, args) virtual ret name params = 0;
    FP_PAGE_VIEW_KIT_ENTRIES(FP_WINDOW_KIT_METHOD)
    FP_WINDOW_KIT_ENTRIES(FP_WINDOW_KIT_METHOD)
#undef FP_WINDOW_KIT_METHOD
};

// The module's kit, loaded on first use (an error on standard error names the module and why
// it could not be loaded); null when it cannot be loaded.
WindowKit* findWindowKit();
// The kit; raises genErrNoUI when the module cannot be loaded.
WindowKit& windowKit();
// Called by the module as it loads (or by the windows linked into a program).
void registerWindowKit(WindowKit* kit);
// Where the host looks for the module: FPHOST_WINDOW_MODULE, else lib/fphost_windows.so beside
// the program's bin/ folder.
std::string windowModulePath();

} // namespace fphost
