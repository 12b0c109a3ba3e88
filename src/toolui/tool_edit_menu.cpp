// The tools' commands in the host's Edit menu.
#include "toolui/tool_edit_menu.h"

#include <cstdio>

#include "toolui/host_menus.h"
#include "toolui/tool_environment.h"

namespace {

struct EditCommand {
    int index;
    const char* prefix;
    const char* titleKey;
    char key;
    AVFlagBits16 modifiers;
};

// Modifiers are the host's shortcut bits: 2, and 3 for the shifted forms.
constexpr EditCommand kEditCommands[] = {
    {0, "Undo:KRVS", "IDS_BUTT_UNDO", 'Z', 2},
    {1, "Redo:KRVS", "IDS_BUTT_REDO", 'Z', 3},
    {3, "Copy:KRVS", "IDS_BUTT_COPY", 'C', 2},
    {4, "Paste:KRVS", "IDS_STAT_INSERT", 'V', 2},
    {5, "SelAll:KRVS", "IDS_STAT_SELECT_ALL", 'A', 2},
    {6, "SelNone:KRVS", "IDS_STAT_SELECT_NONE", 'A', 3},
    {8, "ZoomIn:KRVS", "IDS_M_ZoomIn", '0', 2},
    {9, "ZoomOut:KRVS", "IDS_M_ZoomOut", '1', 2},
    {10, "Help:KRVS", "IDS_STAT_HELP", '?', 2},
};

} // namespace

// While a panel's command is installed, the host's item (its Undo and Redo, Ctrl+Z and
// Ctrl+Shift+Z) runs the panel's procedures, and is off again when the command is taken out.
const char* ToolEditMenu::HostItemName(int index) {
    switch (index) {
    case ToolEditMenu::kUndo:
        return "Undo";
    case ToolEditMenu::kRedo:
        return "Redo";
    case ToolEditMenu::kCopy:
        return "Copy";
    case ToolEditMenu::kPaste:
        return "Paste";
    case ToolEditMenu::kSelectAll:
        return "SelectAll";
    default:
        return nullptr;
    }
}

namespace {

ASBool hostItemOff(void*) {
    return false;
}

// Whether the host's own item of the command took the procedures (false: the host has none).
bool giveHostItem(int index, AVExecuteProc execute, AVComputeEnabledProc enable, void* clientData) {
    const char* name = ToolEditMenu::HostItemName(index);
    AVMenuItem item = name ? FindMenuItem(nullptr, name, nullptr) : nullptr;
    if (!item)
        return false;
    AVMenuItemSetExecuteProc(item, execute ? ASCallbackCreateProto(execute) : nullptr, clientData);
    // A command without an enable procedure is always on, as its own item would be; taken out,
    // the host's item is off.
    AVComputeEnabledProc on = enable ? enable : execute ? nullptr : &hostItemOff;
    AVMenuItemSetComputeEnabledProc(item, on ? ASCallbackCreateProto(on) : nullptr, clientData);
    AVMenuItemRelease(item);
    return true;
}

const EditCommand* editCommand(int index) {
    for (const EditCommand& c : kEditCommands)
        if (c.index == index)
            return &c;
    return nullptr;
}

} // namespace

ToolEditMenu::ToolEditMenu(const char* menuName, const char* submenuItemName)
    : menu_(menuName ? menuName : ""), submenuItem_(submenuItemName ? submenuItemName : "") {
    separator_ = "KVRW:" + (menu_.size() < 9 ? menu_ : std::string()) + "Hyphen";
}

std::string ToolEditMenu::ItemName(int index) {
    const EditCommand* c = editCommand(index);
    char name[40];
    snprintf(name, sizeof name, "%s%d", c ? c->prefix : "XXX", 21);
    return name;
}

char ToolEditMenu::GetShortcutKey(int index) {
    const EditCommand* c = editCommand(index);
    return c ? c->key : static_cast<char>(64);
}

AVFlagBits16 ToolEditMenu::GetShortcutModifiers(int index) {
    const EditCommand* c = editCommand(index);
    return c ? c->modifiers : 0;
}

std::string ToolEditMenu::GetItemTitle(int index) {
    const EditCommand* c = editCommand(index);
    return std::string("Folioprep ") + (c ? AppText(c->titleKey) : std::string());
}

void ToolEditMenu::Install(int index, AVExecuteProc execute, AVComputeEnabledProc enable,
                           AVComputeMarkedProc mark, void* clientData) {
    if (index < 0 || index >= kCommands || index == 2 || index == 7)
        return;
    // A command the host's Edit menu holds already is that item's, with its shortcut: a second
    // item of its own would show two Undo items on one Ctrl+Z.
    if (menu_ == "Edit" && giveHostItem(index, execute, enable, clientData)) {
        givenToHost_[index] = true;
        return;
    }
    AVMenubar bar = AVAppGetMenubar();
    AVMenu menu = bar ? AVMenubarAcquireMenuByName(bar, menu_.c_str()) : nullptr;
    if (!menu)
        return;
    AVMenu target = menu;
    bool submenu = false;
    if (!submenuItem_.empty()) {
        const ASAtom wanted = ASAtomFromString(submenuItem_.c_str());
        for (ASInt32 i = 0; i < AVMenuGetNumMenuItems(menu); ++i) {
            AVMenuItem item = AVMenuAcquireMenuItemByIndex(menu, i);
            if (!item)
                continue;
            const bool match = AVMenuItemGetName(item) == wanted;
            AVMenu sub = match ? AVMenuItemAcquireSubmenu(item) : nullptr;
            AVMenuItemRelease(item);
            if (sub) {
                target = sub;
                submenu = true;
                break;
            }
        }
    }
    ASInt32 separator = -1;
    if (AVMenuItem item = FindMenuItem(target, separator_.c_str(), &separator))
        AVMenuItemRelease(item);
    if (separator < 0) {
        AddHostMenuItem(target, "-", separator_.c_str(), 0, nullptr, nullptr, nullptr, nullptr);
        separator = 0;
    }
    if (slots_[index].empty())
        slots_[index] = ItemName(index);
    AddHostMenuItem(target, GetItemTitle(index).c_str(), slots_[index].c_str(), separator, execute,
                    enable, mark, clientData, 0, GetShortcutKey(index),
                    GetShortcutModifiers(index));
    if (submenu)
        AVMenuRelease(target);
    AVMenuRelease(menu);
}

void ToolEditMenu::Remove(int index) {
    AVMenubar bar = AVAppGetMenubar();
    AVMenu menu = bar ? AVMenubarAcquireMenuByName(bar, menu_.c_str()) : nullptr;
    if (!menu)
        return;
    for (int i = 0; i < kCommands; ++i) {
        if (index != kAll && i != index)
            continue;
        if (givenToHost_[i]) {
            giveHostItem(i, nullptr, nullptr, nullptr);
            givenToHost_[i] = false;
        }
        if (slots_[i].empty())
            continue;
        if (AVMenuItem item = FindMenuItem(nullptr, slots_[i].c_str(), nullptr)) {
            AVMenuItemSetExecuteProc(item, nullptr, nullptr);
            AVMenuItemSetComputeEnabledProc(item, nullptr, nullptr);
            AVMenuItemRemove(item);
            AVMenuItemRelease(item);
        }
    }
    AVMenuRelease(menu);
}
