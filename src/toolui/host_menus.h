// The plug-in's commands in the host's menu bar and toolbar: finding, creating and ordering host
// menu items, the family submenu "KRVS:TovanexSub21" under "Extensions", the family toolbar
// "KRVS:Tovanex21" with its remembered hidden state, and icons from the plug-in's image folder.
//
// Every lookup acquires host objects and releases them before it returns, except where a result
// is handed to the caller (who releases it). Missing menus, items, toolbars and files make a call
// do nothing or answer none; nothing is shown. User-interface thread only.
#pragma once

#include <string>

#include "fpsdk/calls.h"

inline constexpr const char* kFamilyName = "KRVS:Tovanex21";
inline constexpr const char* kFamilyTitle = "Tovanex 2021";
inline constexpr const char* kFamilySubmenuName = "KRVS:TovanexSub21";
inline constexpr const char* kProductTitle = "Tovanex Folioprep 2021";

// The item of that name anywhere in the menu bar (the caller releases it); outIndex, when
// given, gets its index in `menu` (-1 when it is not there).
AVMenuItem FindMenuItem(AVMenu menu, const char* name, ASInt32* outIndex);
// The host item name of a tool item type: 2 "KRVS:Folioprep21", 3 "KRVS:Versioning21", 4
// "KRVS:ViewAccelaration21", 5 "KRVS:Wireframe21", 6 "KRVS:LayoutPages21", 7
// "KRVS:PageAssemble21", 8 "KRVS:RegisterCtrl21", 9 "KRVS:BarcodeEditor21", 10
// "KRVS:ImpositionEditor21", 11 "KRVS:PDFVTCtrlMenu21", 12 and 13 "KRVS:ImExport21", any other
// "KRVS:xxxx11".
const char* MenuItemName(int type);
// Where a tool item of the type goes in `menu`: 0 for type 2; the index of its anchor item for
// types 3 ("KRVS:ImExport21"), 4 and 6 ("KRVS:Versioning21") and 5 ("KRVS:LayoutPages21"), so
// that it lands just above the anchor; -1 (the end) otherwise or without the anchor.
ASInt32 FindMenuPosition(AVMenu menu, int type);
// Adds an item to `menu` at position (-1: the end) unless an item of that name exists anywhere
// in the menu bar; then (re)sets the execute, compute-enabled and compute-marked procedures of
// the new or existing item (none clears one), all with clientData. iconId 0: no icon.
void AddHostMenuItem(AVMenu menu, const char* title, const char* name, ASInt32 position,
                     AVExecuteProc execute, AVComputeEnabledProc enable, AVComputeMarkedProc mark,
                     void* clientData, int iconId = 0, char key = NO_SHORTCUT,
                     AVFlagBits16 modifiers = 0);
// An item opening `submenu`, added at position unless its name exists.
void AddSubmenuItem(AVMenu menu, const char* title, const char* name, AVMenu submenu,
                    ASInt32 position);
// The item of that name, created without procedures at the end of `menu` when missing; the
// caller releases it.
AVMenuItem AddMenuItemAtEnd(AVMenu menu, const char* title, const char* name);
// A new menu "KRVS:TovanexSub21" opened by a new item (title, itemName) at position of
// parentMenu; the caller releases the menu.
AVMenu CreateFamilySubmenu(const char* title, const char* itemName, AVMenu parentMenu,
                           ASInt32 position);
// The submenu of "KRVS:Tovanex21" in "Extensions", the menu and the item created when missing
// ("Extensions" goes before "Window", or to the menu count - 7 without one); the caller releases
// it.
AVMenu GetFamilySubmenu();

AVToolBar GetFamilyToolbar();
AVToolBar CreateFamilyToolbar();
// Registers the family toolbar's position, hidden exactly when the host's value
// "KRVSTB21IsHidden" is 2.
void RegisterToolbarPosition();
// A new toolbar button named by the atom of name, without icon.
AVToolButton NewToolButton(const char* name);

// A host icon of "<plug-in folder>FPImages21/<fileName>"; on hosts above 0xC0002 a PDF file of
// that name (".pdf" for the last four characters) wins when it gives an icon. Null when nothing
// loads.
AVIcon LoadToolbarIcon(const char* fileName);
// A host icon from the PNG file of an image id; null for id 0 or a file that does not open.
AVIcon LoadToolIcon(int imageId);
// Sets the icon of the family toolbar's button of that name.
void SetToolButtonIcon(const char* buttonName, const char* fileName);
// The same from an image id; the host's answer, 0 without toolbar or button.
int SetToolButtonIconById(const char* buttonName, int imageId);

// Where a new button goes beside its anchor (no anchor: the end or the start of the toolbar).
enum class ButtonPlace : bool { After, Before };
// A button with its procedures, label, help text and icon file (LoadToolbarIcon), added at its
// place beside the anchor.
AVToolButton AddToolButton(AVToolBar bar, const char* name, const std::string& label,
                           const std::string& help, const char* icon, ButtonPlace place,
                           AVToolButton anchor, AVExecuteProc execute, AVComputeEnabledProc enabled,
                           AVComputeMarkedProc marked, void* executeData, void* markedData);
AVToolButton FindToolButton(AVToolBar bar, const char* name);

// The host's "AcroView" version, masked with 0x7FFFFFFF.
ASVersion HostViewVersion();

// Compute-enabled procedure of items that act on the front document: true while there is one.
ASBool HasActiveDocument(void* clientData);

// The procedures of one of the plug-in's host tools.
struct HostToolProcs {
    ASAtom (*type)(AVTool);
    ASBool (*persistent)(AVTool);
    void (*activate)(AVTool, ASBool);
    void (*deactivate)(AVTool);
};
// Fills the tool record with the procedures and the plug-in as owner and registers it with the
// host, unless registered says that was done; registered is then true.
void RegisterHostToolOnce(AVToolRec& tool, bool& registered, const HostToolProcs& procs);
