// Registries of the palette's panel factories and the window tools' frame factories.
#include "base/tool_factories.h"

#include <cstring>

namespace {

// These tables are set up before any dynamic initialisation runs, so a registrar in another source
// file can fill them from a static constant in whatever order the files are initialised.
PalettePanelFactory g_panelFactories[10] = {};
// Holds plain pointers; nothing here deletes a factory.
ToolFrameFactory* g_frameFactories[kWindowToolCount] = {};
ImpositionEditorHooks* g_impositionHooks = nullptr;
// ".ptc" and ".ptv", the only sidecars a tool opens.
struct SidecarEntry {
    const char* extension;
    SidecarOpener opener;
};
SidecarEntry g_sidecarOpeners[] = {{".ptc", nullptr}, {".ptv", nullptr}};
ReportDocumentHooks g_reportDocumentHooks;

} // namespace

// A later registration replaces the earlier one and null clears it. An index outside 0..9 is
// ignored without notice.
void RegisterPalettePanelFactory(int toolIndex, PalettePanelFactory factory) {
    if (toolIndex >= 0 && toolIndex < 10)
        g_panelFactories[toolIndex] = factory;
}

PalettePanelFactory GetPalettePanelFactory(int toolIndex) {
    return toolIndex >= 0 && toolIndex < 10 ? g_panelFactories[toolIndex] : nullptr;
}

void RegisterToolFrameFactory(WindowTool tool, ToolFrameFactory* factory) {
    if (tool >= 0 && tool < kWindowToolCount)
        g_frameFactories[tool] = factory;
}

ToolFrameFactory* GetToolFrameFactory(WindowTool tool) {
    return tool >= 0 && tool < kWindowToolCount ? g_frameFactories[tool] : nullptr;
}

void RegisterImpositionEditorHooks(ImpositionEditorHooks* hooks) {
    g_impositionHooks = hooks;
}

ImpositionEditorHooks* GetImpositionEditorHooks() {
    return g_impositionHooks;
}

namespace {
LayoutPagesProcs g_layoutPages{};
} // namespace

void RegisterLayoutPagesProcs(const LayoutPagesProcs& procs) {
    g_layoutPages = procs;
}

const LayoutPagesProcs* GetLayoutPagesProcs() {
    // execute stands for the whole set: without it the procedures count as not registered. The
    // pointer leads to the global itself, so a later registration shows through it.
    return g_layoutPages.execute ? &g_layoutPages : nullptr;
}

void RegisterReportDocumentHooks(const ReportDocumentHooks& hooks) {
    g_reportDocumentHooks = hooks;
}

// Returns a reference even when nothing was registered; callers test the members for null.
const ReportDocumentHooks& GetReportDocumentHooks() {
    return g_reportDocumentHooks;
}

// Matching is exact and case-sensitive, so ".PTC" finds no entry and the opener is dropped.
void RegisterSidecarOpener(const char* extension, SidecarOpener opener) {
    for (SidecarEntry& e : g_sidecarOpeners)
        if (extension && std::strcmp(e.extension, extension) == 0)
            e.opener = opener;
}

SidecarOpener GetSidecarOpener(const char* extension) {
    for (const SidecarEntry& e : g_sidecarOpeners)
        if (extension && std::strcmp(e.extension, extension) == 0)
            return e.opener;
    return nullptr;
}

namespace {
BatchEventsFactory g_batchFactory = nullptr;
} // namespace

void RegisterBatchEventsFactory(BatchEventsFactory factory) {
    g_batchFactory = factory;
}

// Null until a factory has been registered.
BatchEventsFactory GetBatchEventsFactory() {
    return g_batchFactory;
}
