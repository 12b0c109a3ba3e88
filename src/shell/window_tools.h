// The window tools' menu items, toolbar buttons and launchers, and the start and end of the
// tools' shared state (run from the main menu and from unload).
#pragma once

#include <string>

#include "base/tool_factories.h"
#include "fpsdk/calls.h"
#include "shell/plugin_windows.h"
#include "toolui/host_menus.h"

ASBool InitAddons();
ASBool ExitAddons();
void AddWindowToolMenus();

// The on-screen note of ReportToolNotInstalled (shell/plugin_windows.h).
void ShowToolNotInstalled(const std::string& name);
const char* GetActiveToolHelpId();
void CloseOtherToolFrames(PDDoc doc);

void LaunchWindowTool(WindowTool tool, AVDoc doc);
ASBool HasActiveMultiPageDocument(void* clientData);

// Deferred launches; the idle procedure carries the document handle and checks that the host
// still has it open before it acts.
void ScheduleBarcodeLaunch(AVDoc doc);
void ScheduleCompareLaunch(AVDoc doc);
// Registers a one-shot idle procedure that unregisters itself after its run.
void RegisterOneShotIdle(ASCallback proc, void* clientData, ASUns32 period);
bool IsOpenDocument(AVDoc doc);
