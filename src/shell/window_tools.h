// The window tools' menu items, toolbar buttons and launchers, and the start and end of the
// tools' shared state (run from the main menu and from unload).
#pragma once

#include "base/tool_factories.h"
#include "fpsdk/calls.h"

ASBool InitAddons();
ASBool ExitAddons();
void AddWindowToolMenus();

// A launcher of a tool whose library is not part of this build says so to the user.
void ReportToolNotInstalled(const char* titleKey);
const char* GetActiveToolHelpId();
void CloseOtherToolFrames(PDDoc doc);

void LaunchWindowTool(WindowTool tool, AVDoc doc);
ASBool HasActiveDocument(void* clientData);
ASBool HasActiveMultiPageDocument(void* clientData);

// Deferred launches; the idle procedure carries the document handle and checks that the host
// still has it open before it acts.
void ScheduleBarcodeLaunch(AVDoc doc);
void ScheduleCompareLaunch(AVDoc doc);
// Registers a one-shot idle procedure that unregisters itself after its run.
void RegisterOneShotIdle(ASCallback proc, void* clientData, ASUns32 period);
bool IsOpenDocument(AVDoc doc);
