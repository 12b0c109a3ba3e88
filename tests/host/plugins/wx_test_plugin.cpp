// A test plug-in whose window is a wxWidgets frame over the host's main window: it starts the
// toolkit without a loop of its own, adopts the GtkWindow the host hands over (as a
// wxNativeContainerWindow over its GdkWindow) and shows a frame with a button and a timer,
// which must work while the host runs its GLib loop.
#include <wx/button.h>
#include <wx/frame.h>
#include <wx/init.h>
#include <wx/nativewin.h>
#include <wx/timer.h>
#include <wx/wx.h>

#include <gtk/gtk.h>

#include "fpsdk/calls.h"
#include "fpsdk/plugin_entry.h"

#define FP_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

class TestApp : public wxApp {
public:
    bool OnInit() override { return true; }
};

wxNativeContainerWindow* gHostFrame = nullptr;
wxFrame* gFrame = nullptr;
wxButton* gButton = nullptr;
wxTimer* gTimer = nullptr;
int gClicks = 0;
int gCallAfters = 0;
int gTicks = 0;
bool gStarted = false;

class TickTimer : public wxTimer {
public:
    void Notify() override { ++gTicks; }
};

template <typename Proc>
ASCallback cb(Proc proc) {
    return ASCallbackCreate(gExtensionID, reinterpret_cast<HFTEntry>(proc));
}

ASBool init() {
    if (!gHostMainWindow)
        return true; // headless: no toolkit windows
    static char name[] = "fp-wx-test";
    static char* argv[] = {name, nullptr};
    int argc = 1;
    wxApp::SetInstance(new TestApp());
    if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit())
        return false;
    gStarted = true;
    GdkWindow* gdk = gtk_widget_get_window(static_cast<GtkWidget*>(gHostMainWindow));
    if (!gdk)
        return false;
    gHostFrame = new wxNativeContainerWindow(gdk);
    // On GTK the container is a window of the toolkit's own, reparented into the host's window
    // at its top left and shown; it is only an anchor for our windows, so it must not cover the
    // host's menus and toolbars.
    gHostFrame->Hide();
    wxTheApp->SetTopWindow(gHostFrame);
    gFrame = new wxFrame(gHostFrame, wxID_ANY, "wx over the host");
    gButton = new wxButton(gFrame, wxID_ANY, "Press");
    gButton->Bind(wxEVT_BUTTON, [](wxCommandEvent&) {
        ++gClicks;
        // Deferred work goes through the toolkit's own queue, which the host's loop drains.
        wxTheApp->CallAfter([] { ++gCallAfters; });
    });
    gFrame->Show();
    gTimer = new TickTimer();
    gTimer->Start(10);
    return true;
}

ASBool unload() {
    if (gTimer) {
        gTimer->Stop();
        delete gTimer;
        gTimer = nullptr;
    }
    if (gFrame)
        gFrame->Destroy();
    gFrame = nullptr;
    gButton = nullptr;
    return true;
}

ASBool yes() {
    return true;
}

ASBool handshake(ASUns32, void* data) {
    auto* hs = static_cast<PIHandshakeData*>(data);
    hs->extensionName = ASAtomFromString("FPTest:WxPlugin");
    hs->exportHFTsCallback = cb(&yes);
    hs->importReplaceAndRegisterCallback = cb(&yes);
    hs->initCallback = cb(&init);
    hs->unloadCallback = cb(&unload);
    return true;
}

ASBool setup(ASUns32, void* data) {
    auto* s = static_cast<PISetupData*>(data);
    gExtensionID = s->extensionID;
    gCoreHFT = s->coreHFT;
    gWinHFT = ASExtensionMgrGetHFT(ASAtomFromString("Win"), 0x50000);
    s->handshakeCallback = cb(&handshake);
    return gWinHFT != nullptr;
}

} // namespace

FP_EXPORT ASBool PlugInMain(ASUns32, ASUns32* handshakeVersion, void** setupProc,
                            void* windowData) {
    if (auto* wd = static_cast<PIHostWindowData*>(windowData))
        gHostMainWindow = wd->mainWindow;
    *handshakeVersion = HANDSHAKE_V0200;
    *setupProc = reinterpret_cast<void*>(&setup);
    return true;
}

FP_EXPORT void* fpWxContainerWindow() {
    return gHostFrame ? gtk_widget_get_window(static_cast<GtkWidget*>(gHostFrame->GetHandle()))
                      : nullptr;
}
FP_EXPORT void* fpWxFrameWidget() {
    return gFrame ? gFrame->GetHandle() : nullptr;
}
FP_EXPORT void* fpWxButtonWidget() {
    return gButton ? gButton->GetHandle() : nullptr;
}
FP_EXPORT bool fpWxAdoptedHost() {
    return gHostFrame && gFrame && gFrame->GetParent() == gHostFrame &&
           wxTheApp->GetTopWindow() == gHostFrame && gFrame->IsShown();
}
FP_EXPORT int fpWxClicks() {
    return gClicks;
}
FP_EXPORT int fpWxCallAfters() {
    return gCallAfters;
}
FP_EXPORT int fpWxTicks() {
    return gTicks;
}
FP_EXPORT bool fpWxMainWindowIsHosts() {
    return WinAppGetMainWindow() == gHostMainWindow;
}
