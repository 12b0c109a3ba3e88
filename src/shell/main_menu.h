// The main menu, toolbar buttons and palette commands, built once the host has initialised.
#pragma once

#include <string>

#include "fpsdk/calls.h"

// Host notification 0: installs the window tools, the product submenu, the extra items, the
// help and about procedures and the toolbar buttons.
ASBool BuildMainMenu(void* clientData);

void OpenToolPalette(void* toolIndex);
ASBool ToolPaletteItemMarked(void* toolIndex);
void ShowAboutBox(void* clientData);
// Opens the help page of a help id (the guide's index without one): the page shipped in the
// installation's "Help" folder, or the online help when the "HELPLOCATION" setting names an
// http or https address.
void ShowHelpPage(const char* helpId);
void ShowHelpPageProc(void* clientData);
// Openers of the desktop still running, whose failure is told when they end; forgotten when the
// windows close.
int PendingHelpOpeners();
void ForgetHelpOpeners();
// The shipped page of a help id: <helpFolder>/<language folder>/<page>.html, the English page
// when the language has none, the guide's index for an id without a page of its own; empty
// when no such file exists.
std::string LocalHelpPage(const std::string& helpFolder, int langIndex, const char* helpId);
// Who opens the help address (the desktop's browser by default); tests put their own.
// Opens an address in the user's browser; false when it could not be handed to one.
using HelpOpener = bool (*)(const std::string& address);
HelpOpener SetHelpOpener(HelpOpener opener);
// The help address: location (must start with "http://" or "https://"), the product folder,
// the language folder and, with a help id, "/index.htm?rhmapid=" and the id. Empty when the
// location is not an http(s) address.
std::string BuildHelpAddress(const std::string& location, int langIndex, const char* helpId);

ASBool ViewCommandEnabled(void* clientData);
ASBool ViewAccelerationMenuEnabled(void* clientData);
ASBool ViewAccelerationMarked(void* clientData);
ASBool WireframeMarked(void* clientData);
void ToggleViewAcceleration(void* clientData);
void ToggleWireframe(void* clientData);
void ChooseViewAcceleration(void* clientData);
void ViewAccelerationButton(void* clientData);
ASBool AlwaysEnabled(void* clientData);

// The palette items' titles (index 0..9), as the product submenu shows them.
std::string PaletteItemTitle(int index);
