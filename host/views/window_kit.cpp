// Loading the window module, and the table entries that reach it.
#include "views/window_kit.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "core/host.h"
#include "core/host_entries.h"

namespace fphost {

namespace {

// Finds, loads and holds the window kit, and forwards the window entries to it. The module is
// opened on first need and hands over its kit through registerWindowKit while it loads;
// findWindowKit returns null on failure, where windowKit raises genErrNoUI. Most entries first
// check whether the view state has a UI, then refuse, answer from the state or pass the call on.
// The alert functions also keep their record in Views, so the texts can be read without windows.
WindowKit* gKit = nullptr;

} // namespace

void registerWindowKit(WindowKit* kit) {
    gKit = kit;
}

// An environment variable that is set but empty counts as unset. Otherwise the path is built from
// the running program: /opt/x/bin/host gives /opt/x/lib/fphost_windows.so. If the link cannot be
// read, the bare file name leaves the search to the dynamic loader.
std::string windowModulePath() {
    if (const char* env = std::getenv("FPHOST_WINDOW_MODULE"); env && *env)
        return env;
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec)
        return "fphost_windows.so";
    return (exe.parent_path().parent_path() / "lib" / "fphost_windows.so").string();
}

// Loading is tried once, so a failure is reported once and later calls return null quietly. A kit
// registered beforehand, or even after a failed try, is still returned because gKit is tested as
// well.
WindowKit* findWindowKit() {
    static bool tried = false;
    if (gKit || tried)
        return gKit;
    tried = true;
    const std::string path = windowModulePath();
    // Every symbol bound now: a module that does not fit this program fails here, not later.
    if (!dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {
        const char* why = dlerror();
        std::fprintf(stderr, "fphost: cannot load the window module %s: %s\n", path.c_str(),
                     why ? why : "unknown error");
        return nullptr;
    }
    // The library loaded but did not call registerWindowKit, so there is no kit to use.
    if (!gKit)
        std::fprintf(stderr, "fphost: %s is not the host's window module\n", path.c_str());
    return gKit; // the module registers its kit as it loads
}

WindowKit& windowKit() {
    WindowKit* kit = findWindowKit();
    if (!kit)
        fphost::raise(genErrNoUI);
    return *kit;
}

bool askPasswordInDialog(const std::string& path, PasswordUse use, int refused,
                         std::string& password) {
    return windowKit().askPassword(path, use, refused, password);
}

// ---- Entries ----

#define FP_PAGE_VIEW_FORWARD(ret, name, params, args)                                              \
    ret name params {                                                                              \
        if (!Views::instance().hasUI())                                                            \
            fphost::raise(genErrBadParm);                                                          \
        return windowKit().name args;                                                              \
    }
// Each listed entry becomes a function that checks for a UI and passes its arguments on unchanged;
// AVPageViewIsAnnotAtPoint, for one, forwards pageView, x, y and annot.
FP_PAGE_VIEW_KIT_ENTRIES(FP_PAGE_VIEW_FORWARD)
#undef FP_PAGE_VIEW_FORWARD

ASUns32 AVSysGetModifiers() {
    Views& v = Views::instance();
    if (!v.hasUI())
        return v.modifiers | v.eventModifiers; // scripted input sets them headless too
    return windowKit().AVSysGetModifiers();
}

AVWindow AVWindowNewFromPlatformThing(ASInt32 layer, ASUns32 flags, ExtensionID owner,
                                      void* platformThing) {
    // Checked before windowKit() so that a run without windows gets genErrNoUI without loading the
    // module. The other entries that call requireUI follow the same order.
    Views::instance().requireUI();
    return windowKit().AVWindowNewFromPlatformThing(layer, flags, owner, platformThing);
}

void AVWindowBringToFront(AVWindow window) {
    Views::instance().requireUI();
    windowKit().AVWindowBringToFront(window);
}

ASBool AVAppBeginModal(AVWindow window) {
    Views::instance().requireUI();
    return windowKit().AVAppBeginModal(window);
}

void AVAppEndModal() {
    Views::instance().requireUI();
    windowKit().AVAppEndModal();
}

// Unlike its neighbours this does not raise without a UI; it answers with the main window pointer
// held in the state.
void* WinAppGetModalParent(AVWindow window) {
    Views& v = Views::instance();
    if (!v.hasUI())
        return v.mainWindow;
    return windowKit().WinAppGetModalParent(window);
}

void WinAppRegisterModelessDialog(void* dialog) {
    Views::instance().requireUI();
    windowKit().WinAppRegisterModelessDialog(dialog);
}

void WinAppUnRegisterModelessDialog(void* dialog) {
    Views::instance().requireUI();
    windowKit().WinAppUnRegisterModelessDialog(dialog);
}

void AVSysSetCursor(AVCursor cursor) {
    Views::instance().requireUI();
    windowKit().AVSysSetCursor(cursor);
}

// An empty string means that no alert is on the screen. The tests run from left to right, so the
// kit is asked only when there is a UI and an open alert.
std::string openAlertText() {
    Views& v = Views::instance();
    if (!v.hasUI() || !v.alert || !windowKit().alertOnScreen(v))
        return "";
    return v.alertText;
}

bool answerOpenAlert() {
    Views& v = Views::instance();
    return v.hasUI() && v.alert && windowKit().answerAlert(v);
}

// Only queues the answer; nothing is called here.
void whenAlertShown(std::function<void()> answer) {
    Views::instance().alertAnswers.push_back(std::move(answer));
}

void AVAlertNote(const char* message) {
    if (!message)
        fphost::raise(genErrBadParm);
    // Recorded before the alert is shown, so the text is in the list with or without windows.
    // Without a UI it goes to standard error and the call returns at once.
    Views::instance().alertsShown.push_back(message);
    if (!Views::instance().hasUI()) {
        std::fprintf(stderr, "%s\n", message);
        std::fflush(stderr);
        return;
    }
    windowKit().AVAlertNote(message);
}

AVIcon AVIconNewFromPNG(const void* data, ASSize_t length) {
    if (!data || !length)
        fphost::raise(genErrBadParm);
    // There is no UI check here, as decoding needs the module but not a display. A run without
    // windows may load the module at this point, and genErrNoUI is raised if that fails.
    return windowKit().AVIconNewFromPNG(data, length);
}

AVIcon AVIconNewFromPNGFile(ASPathName path) {
    if (!path)
        fphost::raise(genErrBadParm);
    return windowKit().AVIconNewFromPNGFile(path);
}

AVIcon AVIconNewFromPDFFile(ASPathName path, ASInt32 pixelSize) {
    // Sizes from 1 to 1024 are accepted; 0 and 1025 both raise genErrBadParm before the module is
    // reached.
    if (!path || pixelSize <= 0 || pixelSize > 1024)
        fphost::raise(genErrBadParm);
    return windowKit().AVIconNewFromPDFFile(path, pixelSize);
}

// Only the image data is checked here; the hot spot is passed on as given.
AVCursor AVSysCreateCursorFromPNG(const void* data, ASSize_t length, ASInt32 hotX, ASInt32 hotY) {
    if (!data || !length)
        fphost::raise(genErrBadParm);
    return windowKit().AVSysCreateCursorFromPNG(data, length, hotX, hotY);
}

} // namespace fphost
