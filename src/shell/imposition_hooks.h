// The host notifications the shell follows for the imposition editor, its menus and button,
// and their removal at unload.
#pragma once

#include "fpsdk/calls.h"

// Registers the six notifications (77, 74, 59, 14, 24, 34) once.
void RegisterShellNotifications();
// Unregisters them (unload): nothing of the plug-in stays registered with the host.
void UnregisterShellNotifications();
void AddImpositionEditorMenus();
ASBool PluginUnloadTOX();
