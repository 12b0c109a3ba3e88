// The window module's kit: registered with the host as the module loads (or as a program that
// links the windows in starts).
#include "views/gtk/window_parts.h"

#include "views/gtk/scripted_input.h"

namespace fphost {

namespace {

// Carries the host's window calls to the functions of this module and holds no state of its own.
// Where a method shares its name with the function it calls, the fphost:: is needed: the bare name
// would find the method itself and recurse without end.
class GtkWindowKit final : public WindowKit {
public:
    bool start() override { return startToolkit(); }
    void buildMainWindow(Views& v) override { fphost::buildMainWindow(v); }
    void destroyWindows(Views& v) override { fphost::destroyWindows(v); }
    void syncMenus(Views& v) override { syncMenuWidgets(v); }
    void showMenuItemTitle(AVMenuItem item) override { fphost::showMenuItemTitle(item); }
    void syncToolbars(Views& v) override { syncToolbarWidgets(v); }
    void showButtonIcon(AVToolButton button, AVIcon icon) override {
        fphost::showButtonIcon(button, icon);
    }
    void showButtonTexts(AVToolButton button) override { fphost::showButtonTexts(button); }
    void openDocWindow(AVDoc doc, AVDocOpenParams params) override {
        fphost::openDocWindow(doc, params);
    }
    void destroyDocWindow(AVDoc doc) override { fphost::destroyDocWindow(doc); }
    void presentDocWindow(AVDoc doc) override { fphost::presentDocWindow(doc); }
    void showProgress(GtkWidget* bar, double fraction, ProgressBar step) override {
        fphost::showProgress(bar, fraction, step);
    }
    // A document without a window is passed over.
    void showDocTitle(AVDoc doc) override {
        if (doc->window)
            gtk_window_set_title(GTK_WINDOW(doc->window), docWindowTitle(doc).c_str());
    }
    std::string chooseFileToOpen(Views& v) override { return fphost::chooseFileToOpen(v); }
    std::string chooseFileToSave(Views& v, const std::string& current) override {
        return fphost::chooseFileToSave(v, current);
    }
    SaveChangesAnswer askSaveChanges(Views& v, AVDoc doc, const std::string& title) override {
        return fphost::askSaveChanges(v, doc, title);
    }
    // `password` is written only when the dialog is accepted.
    bool askPassword(const std::string& path, PasswordUse use, int refused,
                     std::string& password) override {
        return runPasswordDialog(path, use, refused, password);
    }
    bool playScriptFile(const std::string& path, std::string& error) override {
        return fphost::playScriptFile(path, error);
    }
    bool pointerButtonHeld() override { return fphost::pointerButtonHeld(); }
    bool alertOnScreen(Views& v) override { return fphost::alertOnScreen(v); }
    bool answerAlert(Views& v) override { return fphost::answerAlert(v); }

// Makes one override per entry of the lists below. An entry (R, Name, (int a), (a)) becomes R
// Name(int a) override { return gtk::Name(a); }. This also fits void entries, since C++ lets a
// void function return a void call.
#define FP_GTK_KIT_METHOD(ret, name, params, args)                                                 \
    ret name params override {                                                                     \
        return gtk::name args;                                                                     \
    }
    FP_PAGE_VIEW_KIT_ENTRIES(FP_GTK_KIT_METHOD)
    FP_WINDOW_KIT_ENTRIES(FP_GTK_KIT_METHOD)
#undef FP_GTK_KIT_METHOD
};

// Must stay above gRegistration. Statics of one file are built in order and destroyed in reverse,
// so the kit exists for as long as it is registered.
GtkWindowKit gKit;

struct Registration {
    Registration() { registerWindowKit(&gKit); }
    // Withdraws the pointer before gKit is destroyed.
    ~Registration() { registerWindowKit(nullptr); }
} gRegistration;

} // namespace

} // namespace fphost
