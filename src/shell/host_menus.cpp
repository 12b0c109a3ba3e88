// Host menus, submenus, toolbars and buttons of the product family.
#include "shell/host_menus.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "shell/shell_environment.h"

namespace {

template <typename Proc>
ASCallback callback(Proc proc) {
    return proc ? ASCallbackCreateProto(proc) : nullptr;
}

} // namespace

ASVersion HostViewVersion() {
    return gAcroViewVersion & 0x7FFFFFFF;
}

void AddHostMenuItem(AVMenu parent, const char* title, const char* name, ASInt32 position,
                     AVExecuteProc execute, AVComputeEnabledProc enabled,
                     AVComputeMarkedProc marked, void* clientData) {
    if (!parent)
        return;
    AVMenuItem item = nullptr;
    if (AVMenubar bar = AVAppGetMenubar())
        item = AVMenubarAcquireMenuItemByName(bar, name);
    bool added = item != nullptr;
    if (!item)
        item = AVMenuItemNew(title, name, nullptr, false, NO_SHORTCUT, 0, nullptr, gExtensionID);
    if (execute)
        AVMenuItemSetExecuteProc(item, callback(execute), clientData);
    if (enabled)
        AVMenuItemSetComputeEnabledProc(item, callback(enabled), clientData);
    if (marked)
        AVMenuItemSetComputeMarkedProc(item, callback(marked), clientData);
    if (!added)
        AVMenuAddMenuItem(parent, item, position < 0 ? APPEND_MENUITEM : position);
    AVMenuItemRelease(item);
}

AVMenuItem FindHostMenuItem(AVMenu menu, const char* name, ASInt32* index) {
    if (index)
        *index = -1;
    AVMenubar bar = AVAppGetMenubar();
    if (!bar)
        return nullptr;
    AVMenuItem item = AVMenubarAcquireMenuItemByName(bar, name);
    if (item && menu && index)
        *index = AVMenuGetMenuItemIndex(menu, item);
    return item;
}

AVMenuItem EnsureHostMenuItem(AVMenu menu, const char* title, const char* name) {
    AVMenuItem item = FindHostMenuItem(menu, name, nullptr);
    if (item)
        return item;
    item = AVMenuItemNew(title, name, nullptr, false, NO_SHORTCUT, 0, nullptr, gExtensionID);
    AVMenuAddMenuItem(menu, item, APPEND_MENUITEM);
    return item;
}

AVMenu AddProductSubmenu(const char* title, const char* itemName, AVMenu parent, ASInt32 position,
                         const char* submenuName) {
    AVMenu sub = AVMenuNew(submenuName, submenuName, gExtensionID);
    AVMenuItem item =
        AVMenuItemNew(title, itemName, sub, false, NO_SHORTCUT, 0, nullptr, gExtensionID);
    AVMenuAddMenuItem(parent, item, position < 0 ? APPEND_MENUITEM : position);
    AVMenuItemRelease(item);
    return sub;
}

AVMenu GetFamilySubmenu() {
    AVMenubar bar = AVAppGetMenubar();
    if (!bar)
        return nullptr;
    AVMenu ext = AVMenubarAcquireMenuByName(bar, "Extensions");
    if (!ext) {
        ext = AVMenuNew("Extensions", "Extensions", gExtensionID);
        ASInt32 at = AVMenubarGetNumMenus(bar) - 7;
        if (AVMenu window = AVMenubarAcquireMenuByName(bar, "Window")) {
            at = AVMenubarGetMenuIndex(bar, window);
            AVMenuRelease(window);
        }
        AVMenubarAddMenu(bar, ext, at < 0 ? 0 : at);
    }
    AVMenu family = nullptr;
    if (AVMenuItem item = AVMenubarAcquireMenuItemByName(bar, kFamilyName)) {
        family = AVMenuItemAcquireSubmenu(item);
        AVMenuItemRelease(item);
    }
    if (!family)
        family = AddProductSubmenu(kFamilyTitle, kFamilyName, ext, -1, kFamilyName);
    AVMenuRelease(ext);
    return family;
}

AVToolBar GetFamilyToolBar() {
    return AVAppGetToolBarByName(kFamilyName);
}

AVToolBar CreateFamilyToolBar() {
    AVToolBar bar = AVToolBarNew(kFamilyName, kFamilyTitle);
    // Initial position (not in a document): the 48-byte record with its size and three fields.
    unsigned char record[48] = {};
    ASInt32 fields[4] = {48, 0, 0, 0};
    memcpy(record, fields, sizeof fields);
    ASInt32 v1 = 1, v2 = 2147483647, v3 = 16385;
    memcpy(record + 12, &v1, 4);
    memcpy(record + 16, &v2, 4);
    memcpy(record + 20, &v3, 4);
    char named[64];
    snprintf(named, sizeof named, "KRVSTB%dIsHidden", 21);
    ASUns16 hidden = AVAppGetNamedValue(named, 0) == 2 ? 1 : 0;
    memcpy(record + 46, &hidden, 2);
    AVAppRegisterToolBarPosition(kFamilyName, false, reinterpret_cast<AVToolBarPosition>(record));
    return bar;
}

AVToolButton FindToolButton(AVToolBar bar, const char* name) {
    if (!bar || !name)
        return nullptr;
    return AVToolBarGetButtonByName(bar, ASAtomFromString(name));
}

AVIcon LoadHostIcon(const char* file) {
    std::string path = ImageFile(file);
    FILE* f = fopen(path.c_str(), "rb");
    if (!f)
        return nullptr;
    std::vector<char> data;
    char chunk[8192];
    size_t got;
    while ((got = fread(chunk, 1, sizeof chunk, f)) > 0)
        data.insert(data.end(), chunk, chunk + got);
    fclose(f);
    AVIcon icon = nullptr;
    DURING
    icon = AVIconNewFromPNG(data.data(), data.size());
    HANDLER
    icon = nullptr;
    END_HANDLER
    return icon;
}

AVToolButton AddToolButton(AVToolBar bar, const char* name, const std::string& label,
                           const std::string& help, const char* icon, bool before,
                           AVToolButton anchor, AVExecuteProc execute, AVComputeEnabledProc enabled,
                           AVComputeMarkedProc marked, void* executeData, void* markedData) {
    if (!bar)
        return nullptr;
    AVToolButton button = AVToolButtonNew(ASAtomFromString(name), nullptr, false, false);
    if (execute)
        AVToolButtonSetExecuteProc(button, callback(execute), executeData);
    if (enabled)
        AVToolButtonSetComputeEnabledProc(button, callback(enabled), executeData);
    if (marked)
        AVToolButtonSetComputeMarkedProc(button, callback(marked), markedData);
    ASText text = ASTextFromScriptText(label.c_str(), kASEUnicodeScript);
    AVToolButtonSetLabelText(button, text, 100);
    ASTextDestroy(text);
    AVToolButtonSetHelpText(button, help.c_str());
    AVToolBarAddButton(bar, button, before, anchor);
    if (AVIcon i = LoadHostIcon(icon))
        AVToolButtonSetIcon(button, i);
    return button;
}
