// Embedded toolkit start and stop, and the frame over the host's main window.
#include "toolui/acrobat_frame.h"

#include <gtk/gtk.h>
#include <wx/cshelp.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/intl.h>

#include <cstring>
#include <memory>

#include "fpsdk/calls.h"
#include "infra/dbg_client.h"
#include "toolui/pointer_moves.h"
#include "toolui/toolkit_sizes.h"

namespace {

AcrobatFrame* g_frame = nullptr;
bool g_toolkitStarted = false;

} // namespace

// The toolkit's application hook, set at load: it checks the toolkit's build options against
// ours and creates PluginApp, but only when the plug-in starts the toolkit.
wxIMPLEMENT_APP_NO_MAIN(PluginApp);

AcrobatFrame::AcrobatFrame(wxNativeContainerWindowHandle handle) : wxNativeContainerWindow(handle) {
    SetName("frame");
}

bool StartToolkit() {
    DBG_TRACE_SCOPE("StartToolkit");
    void* mainWindow = gHostMainWindow;
    if (!mainWindow || !gdk_display_get_default()) {
        DBG_TRACE(DBG::LEVEL_INFO, "StartToolkit", "no display: no user interface");
        return false;
    }
    if (!g_toolkitStarted) {
        static char arg0[] = "KRVS:Folioprep21";
        static char* argv[] = {arg0, nullptr};
        int argc = 1;
        if (!wxEntryStart(argc, argv)) {
            DBG_TRACE(DBG::LEVEL_ERROR, "StartToolkit", "toolkit did not start");
            return false;
        }
        g_toolkitStarted = true;
        // Context help of the windows through the toolkit's own pop-up; the toolkit deletes the
        // provider when it shuts down.
        delete wxHelpProvider::Set(new wxHelpControllerHelpProvider());
        FitWindowsAsGtkShowsThem();
        HearEveryPointerMove();
        if (wxTheApp)
            wxTheApp->CallOnInit();
    }
    GtkWidget* widget = static_cast<GtkWidget*>(mainWindow);
    GdkWindow* gdkWindow = gtk_widget_get_window(widget);
    if (!gdkWindow) {
        gtk_widget_realize(widget);
        gdkWindow = gtk_widget_get_window(widget);
    }
    if (!gdkWindow)
        return false;
    g_frame = new AcrobatFrame(gdkWindow);
    // On GTK the container is a child window of its own inside the host's main window, which
    // would cover the host's menu bar and tool bars; it only parents the plug-in's windows.
    g_frame->Hide();
    if (wxTheApp)
        wxTheApp->SetTopWindow(g_frame);
    return true;
}

void DestroyAcrobatFrame() {
    if (!g_frame)
        return;
    if (wxTheApp && wxTheApp->GetTopWindow() == g_frame)
        wxTheApp->SetTopWindow(nullptr);
    // The native window is the host's: only our side goes.
    g_frame->Destroy();
    g_frame = nullptr;
}

void StopToolkit() {
    if (!g_toolkitStarted)
        return;
    if (wxTheApp)
        wxTheApp->ProcessPendingEvents();
    wxEntryCleanup();
    g_toolkitStarted = false;
}

AcrobatFrame* GetAcrobatFrame() {
    return g_frame;
}

// clang-format off
wxBEGIN_EVENT_TABLE(PluginApp, wxApp)
wxEND_EVENT_TABLE()

wxBEGIN_EVENT_TABLE(AcrobatFrame, wxNativeContainerWindow)
wxEND_EVENT_TABLE()
