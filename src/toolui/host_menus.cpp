// Host menus, submenus, toolbars, buttons and icons of the product family.
#include "toolui/host_menus.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "pdf/cos/cos_access.h"
#include "toolui/tool_environment.h"

namespace {

// Turns a typed procedure into a host callback. Null stays null, so passing no procedure to
// AddHostMenuItem clears the one an existing item had.
template <typename Proc>
ASCallback hostMenuCallback(Proc proc) {
    return proc ? ASCallbackCreateProto(proc) : nullptr;
}

// Any negative position means the end. The -1 that FindMenuPosition answers without an anchor
// becomes APPEND_MENUITEM, while 0 and above pass through unchanged.
ASInt32 hostMenuPosition(ASInt32 position) {
    return position < 0 ? APPEND_MENUITEM : position;
}

// Reads a whole file; empty when it does not open.
std::vector<char> hostMenuFileBytes(const std::string& path) {
    std::vector<char> data;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f)
        return data;
    char chunk[8192];
    size_t got;
    // Reading goes on until fread returns 0, so the size need not be known: a 10000-byte file
    // arrives as 8192 and then 1808 bytes.
    while ((got = fread(chunk, 1, sizeof chunk, f)) > 0)
        data.insert(data.end(), chunk, chunk + got);
    fclose(f);
    return data;
}

AVIcon hostMenuPngIcon(const std::string& path) {
    std::vector<char> data = hostMenuFileBytes(path);
    // A file that does not open and an empty one look the same here, and neither reaches the
    // host's decoder.
    if (data.empty())
        return nullptr;
    AVIcon icon = nullptr;
    // The host reports undecodable data by raising an exception, which becomes a null icon here.
    // The result leaves through the variable, because a plain return inside the DURING block would
    // skip restoring the exception frame.
    DURING
    icon = AVIconNewFromPNG(data.data(), data.size());
    HANDLER
    icon = nullptr;
    END_HANDLER
    return icon;
}

AVIcon hostMenuPdfIcon(const std::string& path) {
    // Opened only to learn whether the file is there. A missing PDF is an ordinary case, in which
    // LoadToolbarIcon goes on to the PNG.
    FILE* probe = fopen(path.c_str(), "rb");
    if (!probe)
        return nullptr;
    fclose(probe);
    AVIcon icon = nullptr;
    ASFileSys fs = ASGetDefaultFileSys();
    ASPathName name = pdfPathFromCString(fs, path.c_str());
    if (!name)
        return nullptr;
    // The handler swallows the exception, so the path name below is released whether or not the
    // icon loads.
    DURING
    icon = AVIconNewFromPDFFile(name, 24);
    HANDLER
    icon = nullptr;
    END_HANDLER
    ASFileSysReleasePath(fs, name);
    return icon;
}

} // namespace

ASVersion HostViewVersion() {
    // Clearing the top bit leaves a plain number to compare: 0x800C0003 becomes 0xC0003, which
    // counts as above 0xC0002.
    return gAcroViewVersion & 0x7FFFFFFF;
}

AVMenuItem FindMenuItem(AVMenu menu, const char* name, ASInt32* outIndex) {
    // Set first, so that each early return below leaves a defined answer.
    if (outIndex)
        *outIndex = -1;
    AVMenubar bar = AVAppGetMenubar();
    if (!bar || !name)
        return nullptr;
    AVMenuItem item = AVMenubarAcquireMenuItemByName(bar, name);
    // The search by name covers the whole menu bar and `menu` serves only for the index. Callers
    // that just ask whether an item exists pass null for both.
    if (item && menu && outIndex)
        *outIndex = AVMenuGetMenuItemIndex(menu, item);
    return item;
}

const char* MenuItemName(int type) {
    switch (type) {
    case 2:
        return "KRVS:Folioprep21";
    case 3:
        return "KRVS:Versioning21";
    case 4:
        return "KRVS:ViewAccelaration21";
    case 5:
        return "KRVS:Wireframe21";
    case 6:
        return "KRVS:LayoutPages21";
    case 7:
        return "KRVS:PageAssemble21";
    case 8:
        return "KRVS:RegisterCtrl21";
    case 9:
        return "KRVS:BarcodeEditor21";
    case 10:
        return "KRVS:ImpositionEditor21";
    case 11:
        return "KRVS:PDFVTCtrlMenu21";
    // Two types share one name, so adding both through AddHostMenuItem gives one item, whose
    // procedures are those set last.
    case 12:
    case 13:
        return "KRVS:ImExport21";
    default:
        return "KRVS:xxxx11";
    }
}

// The anchors form a chain: type 5 looks for the item of type 6, that one for type 3, and that one
// for types 12 and 13. An anchor must therefore be in the menu before the items that refer to it,
// or they go to the end. With "KRVS:ImExport21" at index 4, type 3 gets 4 and pushes the anchor to
// 5.
ASInt32 FindMenuPosition(AVMenu menu, int type) {
    const char* anchor = nullptr;
    switch (type) {
    case 2:
        return 0;
    case 3:
        anchor = "KRVS:ImExport21";
        break;
    case 4:
    case 6:
        anchor = "KRVS:Versioning21";
        break;
    case 5:
        anchor = "KRVS:LayoutPages21";
        break;
    default:
        return -1;
    }
    ASInt32 index = -1;
    // Only the index is wanted, so the acquired item is released at once.
    if (AVMenuItem item = FindMenuItem(menu, anchor, &index))
        AVMenuItemRelease(item);
    return index;
}

void AddHostMenuItem(AVMenu menu, const char* title, const char* name, ASInt32 position,
                     AVExecuteProc execute, AVComputeEnabledProc enable, AVComputeMarkedProc mark,
                     void* clientData, int iconId, char key, AVFlagBits16 modifiers) {
    if (!menu || !name)
        return;
    AVMenuItem item = FindMenuItem(nullptr, name, nullptr);
    if (!item) {
        item = AVMenuItemNew(title ? title : "", name, nullptr, false, key, modifiers,
                             LoadToolIcon(iconId), gExtensionID);
        AVMenuAddMenuItem(menu, item, hostMenuPosition(position));
    }
    // Done for found items too, so a repeated call renews procedures and client data. Title, icon,
    // shortcut and position of a found item stay as they were.
    AVMenuItemSetExecuteProc(item, hostMenuCallback(execute), clientData);
    AVMenuItemSetComputeEnabledProc(item, hostMenuCallback(enable), clientData);
    AVMenuItemSetComputeMarkedProc(item, hostMenuCallback(mark), clientData);
    AVMenuItemRelease(item);
}

void AddSubmenuItem(AVMenu menu, const char* title, const char* name, AVMenu submenu,
                    ASInt32 position) {
    if (!menu || !name)
        return;
    AVMenuItem item = FindMenuItem(nullptr, name, nullptr);
    // An item that already exists keeps the submenu it has; the one passed in is then not
    // attached.
    if (!item) {
        item = AVMenuItemNew(title ? title : "", name, submenu, false, NO_SHORTCUT, 0, nullptr,
                             gExtensionID);
        AVMenuAddMenuItem(menu, item, hostMenuPosition(position));
    }
    AVMenuItemRelease(item);
}

AVMenuItem AddMenuItemAtEnd(AVMenu menu, const char* title, const char* name) {
    // Searched before `menu` is checked: an existing item is returned even with a null menu, which
    // only creation needs.
    if (AVMenuItem item = FindMenuItem(menu, name, nullptr))
        return item;
    if (!menu || !name)
        return nullptr;
    AVMenuItem item = AVMenuItemNew(title ? title : "", name, nullptr, false, NO_SHORTCUT, 0,
                                    nullptr, gExtensionID);
    AVMenuAddMenuItem(menu, item, APPEND_MENUITEM);
    return item;
}

AVMenu CreateFamilySubmenu(const char* title, const char* itemName, AVMenu parentMenu,
                           ASInt32 position) {
    AVMenu sub = AVMenuNew(kFamilySubmenuName, kFamilySubmenuName, gExtensionID);
    AVMenuItem item = AVMenuItemNew(title ? title : "", itemName, sub, false, NO_SHORTCUT, 0,
                                    nullptr, gExtensionID);
    AVMenuAddMenuItem(parentMenu, item, hostMenuPosition(position));
    // The item's reference ends here, while the menu's goes to the caller.
    AVMenuItemRelease(item);
    return sub;
}

AVMenu GetFamilySubmenu() {
    AVMenubar bar = AVAppGetMenubar();
    if (!bar)
        return nullptr;
    AVMenu extensions = AVMenubarAcquireMenuByName(bar, "Extensions");
    if (!extensions) {
        extensions = AVMenuNew("Extensions", "Extensions", gExtensionID);
        // Fallback without a "Window" menu: 10 menus give 3, and 5 give -2, which is raised to 0
        // below.
        ASInt32 at = AVMenubarGetNumMenus(bar) - 7;
        if (AVMenu window = AVMenubarAcquireMenuByName(bar, "Window")) {
            at = AVMenubarGetMenuIndex(bar, window);
            AVMenuRelease(window);
        }
        AVMenubarAddMenu(bar, extensions, at < 0 ? 0 : at);
    }
    AVMenu family = nullptr;
    // Looked up in the whole menu bar, so a family item outside "Extensions" is used as well.
    if (AVMenuItem item = FindMenuItem(nullptr, kFamilyName, nullptr)) {
        family = AVMenuItemAcquireSubmenu(item);
        AVMenuItemRelease(item);
    }
    if (!family)
        family = CreateFamilySubmenu(kFamilyTitle, kFamilyName, extensions, -1);
    AVMenuRelease(extensions);
    return family;
}

AVToolBar GetFamilyToolbar() {
    return AVAppGetToolBarByName(kFamilyName);
}

AVToolBar CreateFamilyToolbar() {
    return AVToolBarNew(kFamilyName, kFamilyTitle);
}

void RegisterToolbarPosition() {
    char key[32];
    snprintf(key, sizeof key, "KRVSTB%dIsHidden", 21);
    AVToolBarPositionRec position{};
    position.size = sizeof position;
    position.stackRank = 1;
    position.offset = 0x7FFFFFFF;
    position.offsetLimit = 0x4001;
    // An unset value reads as the default 0, so the toolbar starts visible.
    position.hidden = AVAppGetNamedValue(key, 0) == 2 ? 1 : 0;
    AVAppRegisterToolBarPosition(kFamilyName, false, &position);
}

AVToolButton NewToolButton(const char* name) {
    return AVToolButtonNew(ASAtomFromString(name), nullptr, false, false);
}

AVIcon LoadToolbarIcon(const char* fileName) {
    if (!fileName || !*fileName)
        return nullptr;
    std::string path = ToolEnvironment::Get()->PluginFolder() + "FPImages21/" + fileName;
    // Newer hosts get the last four characters replaced: "zoom.bmp" is tried as "zoom.pdf", then
    // as "zoom.png". Older hosts load the name as given.
    if (HostViewVersion() > 0xC0002 && path.size() > 4) {
        std::string pdf = path.substr(0, path.size() - 4) + ".pdf";
        if (AVIcon icon = hostMenuPdfIcon(pdf))
            return icon;
        path = path.substr(0, path.size() - 4) + ".png";
    }
    return hostMenuPngIcon(path);
}

AVIcon LoadToolIcon(int imageId) {
    if (imageId == 0 || !*ImageFileName(imageId))
        return nullptr;
    return hostMenuPngIcon(ToolEnvironment::Get()->GetImageName(imageId));
}

void SetToolButtonIcon(const char* buttonName, const char* fileName) {
    AVToolBar bar = GetFamilyToolbar();
    AVToolButton button = bar ? FindToolButton(bar, buttonName) : nullptr;
    // The icon is loaded only once the button is found, and a file that gives none leaves the
    // button's present icon alone.
    if (button)
        if (AVIcon icon = LoadToolbarIcon(fileName))
            AVToolButtonSetIcon(button, icon);
}

int SetToolButtonIconById(const char* buttonName, int imageId) {
    AVToolBar bar = GetFamilyToolbar();
    AVToolButton button = bar ? FindToolButton(bar, buttonName) : nullptr;
    if (!button)
        return 0;
    // Unlike SetToolButtonIcon, this passes on a null icon too. The 1 returned says that the
    // button was found, not that an image loaded.
    AVToolButtonSetIcon(button, LoadToolIcon(imageId));
    return 1;
}

AVToolButton FindToolButton(AVToolBar bar, const char* name) {
    if (!bar || !name)
        return nullptr;
    return AVToolBarGetButtonByName(bar, ASAtomFromString(name));
}

AVToolButton AddToolButton(AVToolBar bar, const char* name, const std::string& label,
                           const std::string& help, const char* icon, ButtonPlace place,
                           AVToolButton anchor, AVExecuteProc execute, AVComputeEnabledProc enabled,
                           AVComputeMarkedProc marked, void* executeData, void* markedData) {
    if (!bar)
        return nullptr;
    AVToolButton button = NewToolButton(name);
    if (execute)
        AVToolButtonSetExecuteProc(button, hostMenuCallback(execute), executeData);
    if (enabled)
        AVToolButtonSetComputeEnabledProc(button, hostMenuCallback(enabled), executeData);
    // The marked procedure has its own data; execute and enabled share executeData.
    if (marked)
        AVToolButtonSetComputeMarkedProc(button, hostMenuCallback(marked), markedData);
    ASText text = ASTextFromScriptText(label.c_str(), kASEUnicodeScript);
    AVToolButtonSetLabelText(button, text, 100);
    ASTextDestroy(text);
    AVToolButtonSetHelpText(button, help.c_str());
    AVToolBarAddButton(bar, button, place == ButtonPlace::Before, anchor);
    if (AVIcon i = LoadToolbarIcon(icon))
        AVToolButtonSetIcon(button, i);
    return button;
}

ASBool HasActiveDocument(void*) {
    return AVAppGetActiveDoc() != nullptr;
}

// Flag and record belong together and to the caller. Fields not set here reach the host as the
// caller left them.
void RegisterHostToolOnce(AVToolRec& tool, bool& registered, const HostToolProcs& procs) {
    if (registered)
        return;
    tool.size = sizeof tool;
    tool.Activate = procs.activate;
    tool.Deactivate = procs.deactivate;
    tool.GetType = procs.type;
    tool.IsPersistent = procs.persistent;
    tool.owner = gExtensionID;
    AVAppRegisterTool(&tool);
    // Set last, so that an exception raised by the registration leaves it false and a later call
    // tries again.
    registered = true;
}
