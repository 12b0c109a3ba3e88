// The plug-in's windows as its start-up, unload and launches reach them: everything that links
// the window toolkit (panels, dialogs, frames, the palette, the main menu's windows) is the
// windows part. A program that links it whole (the tests) has it from its start; the plug-in
// module has it as folioprep21_windows.so beside itself and loads it when the host has a main
// window or a window is first asked for, so a start without windows never loads the toolkit.
// Host thread only.
#pragma once

#include <string>

#include "fpsdk/calls.h"
#include "shell/front_document_watch.h"
#include "toolui/batch_dialog.h"

class wxWindow;

class PluginWindows {
public:
    virtual ~PluginWindows() = default;

    // Starts the toolkit over the host's main window with its image handlers; false without a
    // display or main window.
    virtual bool StartToolkit() = 0;
    // The main menu's items, palettes and window tools, once the host has initialised.
    virtual ASBool BuildMainMenu(void* clientData) = 0;
    // The tool palette and the PDF/VT record window closed (unload).
    virtual void CloseWindows() = 0;
    // The view switches and the window tools' shared state let go (unload).
    virtual void ReleaseAddons() = 0;
    // The toolkit frame over the host's main window destroyed (unload).
    virtual void DestroyFrame() = 0;
    // The tool views' page bitmaps and the 3D library's document manager let go (unload).
    virtual void ReleaseLibraries() = 0;
    virtual void StopToolkit() = 0;

    // The toolkit frame that parents the plug-in's windows while the toolkit runs, else null.
    virtual wxWindow* Frame() = 0;
    // The note that a tool is not part of this build, shown while the toolkit runs.
    virtual void ShowToolNotInstalled(const std::string& name) = 0;
    // The window launches of the front-document watch.
    virtual FrontDocumentLaunches Launches() = 0;
    // The tools' batch dialogs registered (or taken away) for the batch commands' callbacks.
    virtual void RegisterBatchDialogs(bool on) = 0;
    virtual bool RunBatchDialog(BatchDialogKind kind, void* params) = 0;
};

// The windows part registers itself as it starts (null takes it away).
void RegisterPluginWindows(PluginWindows* windows);
// The windows part when it is there already; never loads it.
PluginWindows* FindPluginWindows();
// The windows part, loaded by the module's loader when it is not there yet; null when it
// cannot be had (the reason is traced and written to standard error once).
PluginWindows* GetPluginWindows();
// The plug-in module sets how the windows part is loaded; a program that links the windows
// part has none.
using PluginWindowsLoader = void (*)();
void SetPluginWindowsLoader(PluginWindowsLoader loader);

// The front-document watch's launches without windows: the report versions from the
// documents' own data, nothing opened.
FrontDocumentLaunches WindowlessFrontDocumentLaunches();

// A launcher of a tool whose library is not part of this build says so to the user (traced;
// noted on screen while the toolkit runs).
void ReportToolNotInstalled(const char* titleKey);
