/*
 * Keeps the one pointer through which the plug-in reaches its windows part, and runs the loader
 * when the part is first needed. The part registers itself during that load, so the pointer is
 * read again afterwards.
 */
#include "shell/plugin_windows.h"

#include "infra/dbg_client.h"
#include "pdf/doc/tool_data_versions.h"
#include "toolui/acrobat_events.h"
#include "toolui/tool_environment.h"

namespace {

// Constant initial values: a registration or loader set by another unit's static constructor is
// not overwritten later.
PluginWindows* g_windows = nullptr;
PluginWindowsLoader g_loader = nullptr;
bool g_loadTried = false;

PDDoc windowlessPDDoc(AVDoc doc) {
    return IsValidDocument(doc) ? AVDocGetPDDoc(doc) : nullptr;
}

} // namespace

void RegisterPluginWindows(PluginWindows* windows) {
    g_windows = windows;
}

PluginWindows* FindPluginWindows() {
    return g_windows;
}

PluginWindows* GetPluginWindows() {
    if (!g_windows && g_loader && !g_loadTried) {
        // Marked before the call, so a failed load is not repeated until a loader is set again.
        g_loadTried = true;
        g_loader(); // the part registers itself as it loads
    }
    return g_windows;
}

void SetPluginWindowsLoader(PluginWindowsLoader loader) {
    g_loader = loader;
    g_loadTried = false;
}

FrontDocumentLaunches WindowlessFrontDocumentLaunches() {
    return {[] {},
            [](AVDoc, AVDoc) {},
            [](AVDoc) {},
            [](AVDoc) {},
            [] {},
            [] {},
            [](AVDoc doc) { return ToolDataVersion(windowlessPDDoc(doc), "Informer"); },
            [](AVDoc doc) { return ToolDataVersion(windowlessPDDoc(doc), "Report"); }};
}

void ReportToolNotInstalled(const char* titleKey) {
    std::string name = titleKey ? AppText(titleKey) : std::string("This tool");
    DBG_TRACE(DBG::LEVEL_WARNING, "ReportToolNotInstalled", DBG::narrow(name));
    // Find, not Get: the note alone never loads the windows part.
    if (PluginWindows* windows = FindPluginWindows())
        windows->ShowToolNotInstalled(name);
}
