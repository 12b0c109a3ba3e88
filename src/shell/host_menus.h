// Host menu, toolbar and button helpers of the product family: the "Extensions" menu, the family
// submenu and toolbar "KRVS:Tovanex21", items that are reused when the host already has them and
// the toolbar-button pattern.
#pragma once

#include <string>

#include "fpsdk/calls.h"

inline constexpr const char* kFamilyName = "KRVS:Tovanex21";
inline constexpr const char* kFamilyTitle = "Tovanex 2021";
inline constexpr const char* kProductTitle = "Tovanex Folioprep 2021";

// Adds (or reuses, without moving) an item of that name; position -1 is the end. Procedures may
// be null; each is a host callback of the extension with the client data.
void AddHostMenuItem(AVMenu parent, const char* title, const char* name, ASInt32 position,
                     AVExecuteProc execute, AVComputeEnabledProc enabled,
                     AVComputeMarkedProc marked, void* clientData);
// The "Extensions" menu's family submenu, both created when missing; the caller releases it.
AVMenu GetFamilySubmenu();
// The item of that name, created without procedures at the end when missing; caller releases.
AVMenuItem EnsureHostMenuItem(AVMenu menu, const char* title, const char* name);
// The item from the whole menu bar and its index in `menu` (-1 when not in it); caller releases.
AVMenuItem FindHostMenuItem(AVMenu menu, const char* name, ASInt32* index);
// Creates a menu titled and named like `name` opened by a new item at `position` of `parent`.
AVMenu AddProductSubmenu(const char* title, const char* itemName, AVMenu parent, ASInt32 position,
                         const char* submenuName);

AVToolBar GetFamilyToolBar();
AVToolBar CreateFamilyToolBar();

// Button pattern: a new button with its procedures, label, help text and icon, added before or
// after the anchor (no anchor: the start or the end of the toolbar).
AVToolButton AddToolButton(AVToolBar bar, const char* name, const std::string& label,
                           const std::string& help, const char* icon, bool before,
                           AVToolButton anchor, AVExecuteProc execute, AVComputeEnabledProc enabled,
                           AVComputeMarkedProc marked, void* executeData, void* markedData);
AVToolButton FindToolButton(AVToolBar bar, const char* name);
// Loads "<plug-in folder>FPImages21/<file>" as a host icon; null when it does not load.
AVIcon LoadHostIcon(const char* file);

// The host's "AcroView" version, masked with 0x7FFFFFFF.
ASVersion HostViewVersion();
