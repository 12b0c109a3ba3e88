// Toolbars, tool buttons and icons: the model the plug-in edits, mirrored into GtkToolbars in
// the main window. Enabled and marked states are asked again whenever the host is idle.
#include "core/host.h"
#include "core/host_entries.h"
#include "core/host_objects.h"
#include "views/view_state.h"
#include "views/window_kit.h"

#include <algorithm>
#include <cstring>

namespace fphost {

namespace {

AVToolBar checkBar(AVToolBar b) {
    if (!b)
        fphost::raise(genErrBadParm);
    return b;
}

AVToolButton checkButton(AVToolButton b) {
    if (!b)
        fphost::raise(genErrBadParm);
    return b;
}

} // namespace

void Views::syncToolbars() {
    if (!ui_ || !toolbarBox)
        return;
    windowKit().syncToolbars(*this);
}

// ---- Entries ----

AVToolBar AVAppGetToolBar() {
    return Views::instance().toolbars.front();
}

AVToolBar AVAppGetToolBarByName(const char* name) {
    if (!name)
        return nullptr;
    for (AVToolBar b : Views::instance().toolbars)
        if (b->name == name)
            return b;
    return nullptr;
}

AVToolBar AVToolBarNew(const char* name, const char* title) {
    if (!name || !title || !*name)
        fphost::raise(genErrBadParm);
    if (AVAppGetToolBarByName(name))
        fphost::raise(genErrBadParm); // names are unique
    Views& v = Views::instance();
    AVToolBar b = v.make<_t_AVToolBar>();
    b->name = name;
    b->title = title;
    v.toolbars.push_back(b);
    v.syncToolbars();
    return b;
}

void AVAppRegisterToolBarPosition(const char* toolBarName, ASBool inDoc,
                                  AVToolBarPosition position) {
    if (!toolBarName || !position || position->size < sizeof(AVToolBarPositionRec))
        fphost::raise(genErrBadParm);
    Views& v = Views::instance();
    v.toolbarPositions[inDoc ? 1 : 0][toolBarName] = *position;
    v.syncToolbars();
}

ASBool AVAppGetToolBarPosition(const char* toolBarName, ASBool inDoc, AVToolBarPosition position) {
    if (!toolBarName || !position)
        fphost::raise(genErrBadParm);
    auto& map = Views::instance().toolbarPositions[inDoc ? 1 : 0];
    auto it = map.find(toolBarName);
    if (it == map.end())
        return false;
    *position = it->second;
    return true;
}

void AVToolBarSetIcon(AVToolBar toolBar, AVIcon icon) {
    checkBar(toolBar)->icon = icon;
}

ASInt32 AVToolBarGetNumButtons(AVToolBar toolBar) {
    return static_cast<ASInt32>(checkBar(toolBar)->buttons.size());
}

AVToolButton AVToolBarGetButtonByIndex(AVToolBar toolBar, ASInt32 index) {
    checkBar(toolBar);
    if (index < 0 || index >= static_cast<ASInt32>(toolBar->buttons.size()))
        return nullptr;
    return toolBar->buttons[static_cast<size_t>(index)];
}

AVToolButton AVToolBarGetButtonByName(AVToolBar toolBar, ASAtom name) {
    for (AVToolButton b : checkBar(toolBar)->buttons)
        if (b->name == name)
            return b;
    return nullptr;
}

void AVToolBarAddButton(AVToolBar toolBar, AVToolButton button, ASBool before, AVToolButton other) {
    checkBar(toolBar);
    checkButton(button);
    if (button->bar)
        fphost::raise(genErrBadParm);
    auto& bs = toolBar->buttons;
    auto at = std::find(bs.begin(), bs.end(), other);
    if (!other || at == bs.end())
        at = before ? bs.begin() : bs.end(); // no anchor: start or end
    else if (!before)
        ++at;
    bs.insert(at, button);
    button->bar = toolBar;
    Views::instance().syncToolbars();
}

AVToolButton AVToolButtonNew(ASAtom name, AVIcon icon, ASBool, ASBool isSeparator) {
    if (name == ASAtomNull || !Host::instance().atomString(name))
        fphost::raise(genErrBadParm);
    AVToolButton b = Views::instance().make<_t_AVToolButton>();
    b->name = name;
    b->icon = icon;
    b->separator = isSeparator;
    return b;
}

void AVToolButtonRemove(AVToolButton button) {
    checkButton(button);
    if (AVToolBar bar = button->bar) {
        bar->buttons.erase(std::remove(bar->buttons.begin(), bar->buttons.end(), button),
                           bar->buttons.end());
        button->bar = nullptr;
        Views::instance().syncToolbars();
    }
}

void AVToolButtonDestroy(AVToolButton button) {
    AVToolButtonRemove(button);
    button->execute = button->enabled = button->marked = ClientProc{};
}

ASAtom AVToolButtonGetName(AVToolButton button) {
    return checkButton(button)->name;
}

namespace {
ClientProc procOf(ASCallback cb, void* clientData) {
    return cb ? ClientProc{callbackEntry(cb), clientData} : ClientProc{};
}
} // namespace

void AVToolButtonSetExecuteProc(AVToolButton button, ASCallback proc, void* clientData) {
    checkButton(button)->execute = procOf(proc, clientData);
}

void AVToolButtonSetComputeEnabledProc(AVToolButton button, ASCallback proc, void* clientData) {
    checkButton(button)->enabled = procOf(proc, clientData);
}

void AVToolButtonSetComputeMarkedProc(AVToolButton button, ASCallback proc, void* clientData) {
    checkButton(button)->marked = procOf(proc, clientData);
}

void AVToolButtonSetLabelText(AVToolButton button, ASText label, ASInt32 priority) {
    checkButton(button);
    button->label = windowUtf8(checkText(label));
    button->labelPriority = priority;
    if (button->widget)
        windowKit().showButtonTexts(button);
}

void AVToolButtonSetHelpText(AVToolButton button, const char* text) {
    checkButton(button)->help = text ? text : "";
    if (button->widget)
        windowKit().showButtonTexts(button);
}

void AVToolButtonSetIcon(AVToolButton button, AVIcon icon) {
    checkButton(button)->icon = icon;
    if (button->widget)
        windowKit().showButtonIcon(button, icon);
}

void AVToolButtonSetIcons(AVToolButton button, AVIcon normal, AVIcon rollover) {
    checkButton(button)->rollover = rollover;
    AVToolButtonSetIcon(button, normal);
}

void AVToolButtonExecute(AVToolButton button) {
    checkButton(button);
    if (askEnabled(button->enabled))
        runExecute(button->execute);
}

ASBool AVToolButtonIsEnabled(AVToolButton button) {
    return askEnabled(checkButton(button)->enabled);
}

ASBool AVToolButtonIsMarked(AVToolButton button) {
    return askMarked(checkButton(button)->marked);
}

} // namespace fphost
