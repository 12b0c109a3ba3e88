// Registries of the palette's panel factories and the window tools' frame factories.
#include "base/tool_factories.h"

namespace {

PalettePanelFactory g_panelFactories[10] = {};
ToolFrameFactory* g_frameFactories[kWindowToolCount] = {};
ImpositionEditorHooks* g_impositionHooks = nullptr;
SidecarOpeners* g_sidecarOpeners = nullptr;
ReportDocumentHooks g_reportDocumentHooks;

} // namespace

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

void RegisterReportDocumentHooks(const ReportDocumentHooks& hooks) {
    g_reportDocumentHooks = hooks;
}

const ReportDocumentHooks& GetReportDocumentHooks() {
    return g_reportDocumentHooks;
}

void RegisterSidecarOpeners(SidecarOpeners* openers) {
    g_sidecarOpeners = openers;
}

SidecarOpeners* GetSidecarOpeners() {
    return g_sidecarOpeners;
}

namespace {
BatchEventsFactory g_batchFactory = nullptr;
} // namespace

void RegisterBatchEventsFactory(BatchEventsFactory factory) {
    g_batchFactory = factory;
}

BatchEventsFactory GetBatchEventsFactory() {
    return g_batchFactory;
}
