// The host's life-cycle callbacks of the plug-in: registration before init, start-up of the
// embedded toolkit and the user interface (through the windows part, shell/plugin_windows.h),
// and the shutdown in a fixed order.
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "base/language.h"
#include "base/tool_factories.h"
#include "base/xml_part.h"
#include "graphics/document_resampler.h"
#include "graphics/mask_tracer.h"
#include "graphics/obj_page_graphics.h"
#include "graphics/report_font.h"
#include "infra/dbg_client.h"
#include "marks/mark_form_settings.h"
#include "settings/report_preferences.h"
#include "shell/file_open_hook.h"
#include "shell/imposition_hooks.h"
#include "shell/plugin_main.h"
#include "shell/plugin_windows.h"
#include "toolui/cff2_import.h"
#include "toolui/host_menus.h"
#include "toolui/settings_file.h"
#include "toolui/tool_environment.h"

namespace {

ASCallback g_buildMainMenu = nullptr;
std::unique_ptr<BatchEvents> g_batch;

// Batch commands work without a display too, so the batch object does not wait for the user
// interface.
void CreateBatchWrapper() {
    if (g_batch)
        return;
    if (BatchEventsFactory factory = GetBatchEventsFactory())
        g_batch.reset(factory());
}

void ReleaseBatchWrapper() {
    if (!g_batch)
        return;
    g_batch->UnregisterNotifications();
    g_batch.reset();
}

// The note about a damaged settings file waits for the host's first idle after start-up: a
// modal note while the plug-in starts would hold the host's start-up.
ASCallback g_settingsNoteProc = nullptr;
std::string g_settingsNote;

void showSettingsNote(void*) {
    AVAppUnregisterIdleProc(g_settingsNoteProc, nullptr);
    const std::string note = std::exchange(g_settingsNote, std::string());
    DURING
    AVAlertNote(note.c_str());
    HANDLER
    END_HANDLER
}

void noteDamagedSettingsAtFirstIdle() {
    g_settingsNote = TakeSettingsDamageNote();
    if (g_settingsNote.empty())
        return;
    if (!g_settingsNoteProc)
        g_settingsNoteProc = ASCallbackCreateProto(showSettingsNote);
    AVAppRegisterIdleProc(g_settingsNoteProc, nullptr, 0);
}

// A note not shown before unload is dropped with its idle procedure.
void dropSettingsNote() {
    if (!g_settingsNote.empty() && g_settingsNoteProc)
        AVAppUnregisterIdleProc(g_settingsNoteProc, nullptr);
    g_settingsNote.clear();
    g_settingsNoteProc = nullptr; // made again for the next load's extension
}

ASBool buildMainMenuProc(void* clientData) {
    try {
        PluginWindows* windows = FindPluginWindows();
        return windows ? windows->BuildMainMenu(clientData) : true;
    } catch (...) {
        return true;
    }
}

// True when the settings step found the plug-in's folder, the toolkit started on a display and
// the XML library started (where its part is there).
bool InitApplication() {
    // Without the host's main window there is nothing to start the toolkit on: the windows
    // part is not loaded.
    PluginWindows* windows = gHostMainWindow ? GetPluginWindows() : nullptr;
    bool toolkit = windows && windows->StartToolkit();
    bool result = ReadSettings("Folioprep21.prefs");
    char code[4] = {};
    AVAppGetLanguage(code);
    MapLanguageCode(code);
    LoadStringTable(code);
    LoadReportPreferences();
    // The XML library starts with its part: here when the part is there already (the windows
    // module names it), else when the part is first asked for.
    try {
        if (FindXmlPart())
            GetXmlPart();
    } catch (...) {
        result = false;
    }
    return result && toolkit;
}

// A windows part that was never loaded made nothing to release.
void ReleaseUserInterface() {
    PluginWindows* windows = FindPluginWindows();
    if (windows)
        windows->CloseWindows();
    ReleaseBatchWrapper();
    if (windows)
        windows->ReleaseAddons();
}

void ShutdownLibraries() {
    PluginWindows* windows = FindPluginWindows();
    // The page bitmaps of the tool views, then the 3D library's one document manager, which
    // outlives every viewer window.
    if (windows)
        windows->ReleaseLibraries();
    WriteSettings();
    UnloadReportPreferences();
    UnloadStringTable();
    if (windows)
        windows->StopToolkit();
}

} // namespace

ASBool PluginImportReplaceAndRegister() {
    DBG::DBG_Client2::instance().initA("Folioprep", DBG::LOGGER_NAMEDPIPE, "");
    DBG::DBG_Client2::instance().setLevel(DBG::DEFAULT_LEVEL_MASK);
    DBG_TRACE(DBG::LEVEL_INFO, "PluginImportReplaceAndRegister", "Starting...");
    RegisterShellNotifications();
    InstallFileOpenHook();
    return true;
}

ASBool PluginInit() {
    DBG_TRACE_SCOPE("PluginInit");
    // The geometry operations' last resort traces masks through the tracing engine.
    installMaskTracer();
    // The document services' page operations reach glyph outlines and areas through it.
    installPageGraphics();
    // The document runs resample images through the image scaler.
    installDocumentResampler();
    // Report pages prepare their language fonts through the glyph outlines.
    installReportFontPreparer();
    // The document services' VDP marks layer asks the marks layer which forms are marks.
    installMarkFormReader();
    try {
        bool withUI = InitApplication();
        noteDamagedSettingsAtFirstIdle();
        CreateBatchWrapper();
        // Converting CFF2 files needs no window: a host without a display opens them too. The
        // menu set-up's registration then finds it done.
        RegisterCFF2Conversion();
        if (!withUI)
            return true; // loaded without user interface
        if (!GetFamilyToolbar()) {
            CreateFamilyToolbar();
            RegisterToolbarPosition();
        }
        if (AVMenu family = GetFamilySubmenu())
            AVMenuRelease(family);
        if (AVMenubar bar = AVAppGetMenubar()) {
            if (AVMenu menu = AVMenubarAcquireMenuByName(bar, "UsingExtensions")) {
                AVMenuItemRelease(AddMenuItemAtEnd(menu, kProductTitle, "KRVS:FolioprepHelp21"));
                AVMenuRelease(menu);
            }
            if (AVMenu menu = AVMenubarAcquireMenuByName(bar, "AboutExtensions")) {
                AVMenuItemRelease(AddMenuItemAtEnd(menu, kProductTitle, "KRVS:FolioprepAbout21"));
                AVMenuRelease(menu);
            }
        }
        g_buildMainMenu = ASCallbackCreate(nullptr, reinterpret_cast<HFTEntry>(buildMainMenuProc));
        AVAppRegisterNotification(AVAppDidInitializeNSEL, nullptr, g_buildMainMenu, nullptr);
    } catch (const std::exception& e) {
        DBG_TRACE(DBG::LEVEL_ERROR, "PluginInit", DBG::narrow(e.what()));
    }
    return true;
}

ASBool PluginUnload() {
    DBG_TRACE_SCOPE("PluginUnload");
    try {
        ReleaseUserInterface();
        if (PluginWindows* windows = FindPluginWindows())
            windows->DestroyFrame();
        if (g_buildMainMenu) {
            AVAppUnregisterNotification(AVAppDidInitializeNSEL, nullptr, g_buildMainMenu, nullptr);
            g_buildMainMenu = nullptr;
        }
        UnregisterShellNotifications();
        dropSettingsNote();
        // Without user interface the file-open replacement is still in place.
        RemoveFileOpenHook();
        ShutdownLibraries();
        // The job tickets' private folder goes with the plug-in: a host that ends without its
        // exit handlers must not leave it in the temporary folder.
        CleanUpXmlPart();
    } catch (const std::exception& e) {
        DBG_TRACE(DBG::LEVEL_ERROR, "PluginUnload", DBG::narrow(e.what()));
    }
    return true;
}
