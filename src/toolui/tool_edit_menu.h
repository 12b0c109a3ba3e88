// The edit commands of the page-view editors (undo, redo, copy, paste, select all and none, zoom,
// help) in the host's "Edit" menu while a panel is active: each with its item name, title,
// shortcut and the panel's own procedures, installed above the tools' separator and taken out
// again when the panel is left.
#pragma once

#include <string>

#include "fpsdk/calls.h"

class ToolEditMenu {
public:
    static constexpr int kCommands = 11;
    // Command indexes; 2 and 7 are separators of the numbering and never installed.
    enum : int {
        kUndo = 0,
        kRedo = 1,
        kCopy = 3,
        kPaste = 4,
        kSelectAll = 5,
        kSelectNone = 6,
        kZoomIn = 8,
        kZoomOut = 9,
        kHelp = 10,
        kAll = 11,
    };

    // The commands go into the menu of that name, or into the submenu of the item of that name
    // inside it.
    ToolEditMenu(const char* menuName, const char* submenuItemName = nullptr);

    // Installs one command directly above the separator (added at the top when missing), so
    // that commands appear in the order they are installed. In the "Edit" menu a command the
    // host has an item of (undo, redo, copy, paste, select all) goes to that item instead.
    void Install(int index, AVExecuteProc execute, AVComputeEnabledProc enable,
                 AVComputeMarkedProc mark, void* clientData);
    // Takes one installed command out, or every one for kAll; the separator stays.
    void Remove(int index);

    static char GetShortcutKey(int index);
    static AVFlagBits16 GetShortcutModifiers(int index);
    // "Folioprep" and the text of the command's title key.
    static std::string GetItemTitle(int index);
    // The command's item name: its prefix and the release number ("Undo:KRVS21").
    static std::string ItemName(int index);
    // The host's own Edit item of the command ("Undo"), or nullptr where the host has none.
    static const char* HostItemName(int index);
    const std::string& separatorName() const { return separator_; }

private:
    std::string menu_;
    std::string submenuItem_;
    std::string slots_[kCommands];
    // Commands whose procedures the host's own Edit item carries (no item of the tool's own).
    bool givenToHost_[kCommands] = {};
    std::string separator_;
};
