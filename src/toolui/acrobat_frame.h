// The embedded toolkit application and AcrobatFrame, the toolkit window that stands for the
// host's main window and parents every dialog and frame of the plug-in.
#pragma once

#include <wx/app.h>
#include <wx/nativewin.h>

class PluginApp : public wxApp {
public:
    bool OnInit() override { return true; }
    // The host's GLib loop drives everything; the toolkit never runs a loop of its own.
    int OnRun() override { return 0; }

private:
    wxDECLARE_EVENT_TABLE();
};

wxDECLARE_APP(PluginApp);

class AcrobatFrame : public wxNativeContainerWindow {
public:
    explicit AcrobatFrame(wxNativeContainerWindowHandle handle);

private:
    wxDECLARE_EVENT_TABLE();
};

// Starts the toolkit (no loop) and adopts the host's main window; false without a display or
// main window, and the plug-in then runs without user interface.
bool StartToolkit();
// Destroys AcrobatFrame and cleans the toolkit up (unload).
void DestroyAcrobatFrame();
void StopToolkit();
// The frame while the toolkit runs, else null.
AcrobatFrame* GetAcrobatFrame();
