// Menu bar, menus and menu items: the model the plug-in edits through the table, mirrored into
// GTK menus when there is a display. Enabled and marked states are asked when a menu opens.
#include "core/host.h"
#include "core/host_entries.h"
#include "views/page_view_events.h"
#include "views/view_state.h"
#include "views/window_kit.h"

#include <algorithm>
#include <cstring>

namespace fphost {

namespace {

AVMenu checkMenu(AVMenu m) {
    if (!m)
        fphost::raise(genErrBadParm);
    return m;
}

AVMenuItem checkItem(AVMenuItem i) {
    if (!i)
        fphost::raise(genErrBadParm);
    return i;
}

ASInt32 copyTitle(const std::string& title, char* buffer, ASInt32 size) {
    if (buffer && size > 0) {
        size_t n = std::min(title.size(), static_cast<size_t>(size - 1));
        std::memcpy(buffer, title.data(), n);
        buffer[n] = 0;
    }
    return static_cast<ASInt32>(title.size());
}

AVMenuItem acquire(AVMenuItem i) {
    if (i)
        ++i->refs;
    return i;
}

AVMenu acquire(AVMenu m) {
    if (m)
        ++m->refs;
    return m;
}

void detach(AVMenuItem i) {
    if (i->parent) {
        auto& items = i->parent->items;
        items.erase(std::remove(items.begin(), items.end(), i), items.end());
        i->parent = nullptr;
    }
}

} // namespace

void Views::syncMenus() {
    if (!ui_ || !menubar.widget)
        return;
    windowKit().syncMenus(*this);
}

// ---- Entries ----

AVMenubar AVAppGetMenubar() {
    return &Views::instance().menubar;
}

ASInt32 AVMenubarGetNumMenus(AVMenubar bar) {
    return bar ? static_cast<ASInt32>(bar->menus.size()) : 0;
}

AVMenu AVMenubarAcquireMenuByName(AVMenubar bar, const char* name) {
    if (!bar || !name)
        return nullptr;
    Host& host = Host::instance();
    if (!host.atomExists(name))
        return nullptr;
    return acquire(Views::instance().findMenu(host.atomFromString(name)));
}

AVMenu AVMenubarAcquireMenuByIndex(AVMenubar bar, ASInt32 index) {
    if (!bar || index < 0 || index >= static_cast<ASInt32>(bar->menus.size()))
        return nullptr;
    return acquire(bar->menus[static_cast<size_t>(index)]);
}

ASInt32 AVMenubarGetMenuIndex(AVMenubar bar, AVMenu menu) {
    if (!bar)
        return -1;
    auto it = std::find(bar->menus.begin(), bar->menus.end(), menu);
    return it == bar->menus.end() ? -1 : static_cast<ASInt32>(it - bar->menus.begin());
}

void AVMenubarAddMenu(AVMenubar bar, AVMenu menu, ASInt32 position) {
    if (!bar)
        fphost::raise(genErrBadParm);
    checkMenu(menu);
    if (menu->onBar || menu->parentItem)
        fphost::raise(genErrBadParm); // a menu has one place
    size_t pos = position < 0 || position > static_cast<ASInt32>(bar->menus.size())
                     ? bar->menus.size()
                     : static_cast<size_t>(position);
    bar->menus.insert(bar->menus.begin() + static_cast<long>(pos), menu);
    menu->onBar = true;
    ++menu->refs; // the bar holds it
    Views::instance().syncMenus();
}

AVMenuItem AVMenubarAcquireMenuItemByName(AVMenubar bar, const char* name) {
    if (!bar || !name)
        return nullptr;
    Host& host = Host::instance();
    if (!host.atomExists(name))
        return nullptr;
    return acquire(Views::instance().findMenuItem(host.atomFromString(name)));
}

AVMenu AVMenuNew(const char* title, const char* name, ExtensionID owner) {
    if (!title || !name)
        fphost::raise(genErrBadParm);
    AVMenu m = Views::instance().make<_t_AVMenu>();
    m->name = Host::instance().atomFromString(name);
    m->title = title;
    m->owner = owner;
    m->refs = 1;
    return m;
}

AVMenu AVMenuAcquire(AVMenu menu) {
    return acquire(checkMenu(menu));
}

void AVMenuRelease(AVMenu menu) {
    if (menu && menu->refs > 0)
        --menu->refs;
}

void AVMenuRemove(AVMenu menu) {
    checkMenu(menu);
    Views& v = Views::instance();
    if (menu->onBar) {
        auto& ms = v.menubar.menus;
        ms.erase(std::remove(ms.begin(), ms.end(), menu), ms.end());
        menu->onBar = false;
        AVMenuRelease(menu);
    }
    v.syncMenus();
}

ASAtom AVMenuGetName(AVMenu menu) {
    return checkMenu(menu)->name;
}

ASInt32 AVMenuGetTitle(AVMenu menu, char* buffer, ASInt32 bufferSize) {
    return copyTitle(checkMenu(menu)->title, buffer, bufferSize);
}

ASInt32 AVMenuGetNumMenuItems(AVMenu menu) {
    return static_cast<ASInt32>(checkMenu(menu)->items.size());
}

AVMenuItem AVMenuAcquireMenuItemByIndex(AVMenu menu, ASInt32 index) {
    checkMenu(menu);
    if (index < 0 || index >= static_cast<ASInt32>(menu->items.size()))
        return nullptr;
    return acquire(menu->items[static_cast<size_t>(index)]);
}

ASInt32 AVMenuGetMenuItemIndex(AVMenu menu, AVMenuItem item) {
    checkMenu(menu);
    auto it = std::find(menu->items.begin(), menu->items.end(), item);
    return it == menu->items.end() ? -1 : static_cast<ASInt32>(it - menu->items.begin());
}

void AVMenuAddMenuItem(AVMenu menu, AVMenuItem item, ASInt32 position) {
    checkMenu(menu);
    checkItem(item);
    if (item->parent)
        fphost::raise(genErrBadParm);
    // A menu may not end up inside itself.
    for (AVMenuItem up = menu->parentItem; up; up = up->parent ? up->parent->parentItem : nullptr)
        if (up == item)
            fphost::raise(genErrBadParm);
    size_t pos = position < 0 || position > static_cast<ASInt32>(menu->items.size())
                     ? menu->items.size()
                     : static_cast<size_t>(position);
    menu->items.insert(menu->items.begin() + static_cast<long>(pos), item);
    item->parent = menu;
    ++item->refs; // the menu holds it
    Views::instance().syncMenus();
}

AVMenuItem AVMenuGetParentMenuItem(AVMenu menu) {
    return checkMenu(menu)->parentItem;
}

AVMenuItem AVMenuItemNew(const char* title, const char* name, AVMenu submenu, ASBool, char shortcut,
                         AVFlagBits16 flags, AVIcon icon, ExtensionID owner) {
    if (!title || !name)
        fphost::raise(genErrBadParm);
    if (submenu && (submenu->parentItem || submenu->onBar))
        fphost::raise(genErrBadParm);
    AVMenuItem i = Views::instance().make<_t_AVMenuItem>();
    i->name = Host::instance().atomFromString(name);
    i->title = title;
    i->submenu = submenu;
    i->shortcut = shortcut;
    i->flags = flags;
    i->icon = icon;
    i->owner = owner;
    i->refs = 1;
    if (submenu) {
        submenu->parentItem = i;
        ++submenu->refs;
    }
    return i;
}

AVMenuItem AVMenuItemAcquire(AVMenuItem item) {
    return acquire(checkItem(item));
}

void AVMenuItemRelease(AVMenuItem item) {
    if (item && item->refs > 0)
        --item->refs;
}

void AVMenuItemRemove(AVMenuItem item) {
    checkItem(item);
    if (item->parent) {
        detach(item);
        AVMenuItemRelease(item);
        Views::instance().syncMenus();
    }
}

ASAtom AVMenuItemGetName(AVMenuItem item) {
    return checkItem(item)->name;
}

ASInt32 AVMenuItemGetTitle(AVMenuItem item, char* buffer, ASInt32 bufferSize) {
    return copyTitle(checkItem(item)->title, buffer, bufferSize);
}

void AVMenuItemSetTitle(AVMenuItem item, const char* title) {
    checkItem(item);
    if (!title)
        fphost::raise(genErrBadParm);
    item->title = title;
    if (item->widget)
        windowKit().showMenuItemTitle(item);
}

AVMenu AVMenuItemAcquireSubmenu(AVMenuItem item) {
    return acquire(checkItem(item)->submenu);
}

AVMenu AVMenuItemGetParentMenu(AVMenuItem item) {
    return checkItem(item)->parent;
}

namespace {
ClientProc procOf(ASCallback cb, void* clientData) {
    return cb ? ClientProc{callbackEntry(cb), clientData} : ClientProc{};
}
} // namespace

void AVMenuItemSetExecuteProc(AVMenuItem item, ASCallback proc, void* clientData) {
    checkItem(item)->execute = procOf(proc, clientData);
}

void AVMenuItemSetComputeEnabledProc(AVMenuItem item, ASCallback proc, void* clientData) {
    checkItem(item)->enabled = procOf(proc, clientData);
}

void AVMenuItemSetComputeMarkedProc(AVMenuItem item, ASCallback proc, void* clientData) {
    const bool checkable = checkItem(item)->marked.proc != nullptr;
    item->marked = procOf(proc, clientData);
    // The item gets (or loses) its check box.
    if (item->widget && checkable != (item->marked.proc != nullptr))
        Views::instance().syncMenus();
}

void AVMenuItemExecute(AVMenuItem item) {
    checkItem(item);
    // A disabled item does nothing, as a click on it would.
    if (askEnabled(item->enabled))
        runExecute(item->execute);
}

ASBool AVMenuItemIsEnabled(AVMenuItem item) {
    return askEnabled(checkItem(item)->enabled);
}

ASBool AVMenuItemIsMarked(AVMenuItem item) {
    return askMarked(checkItem(item)->marked);
}

namespace {

bool matchesShortcut(AVMenuItem item, ASUns16 key, AVFlagBits16 modifiers) {
    if (!item->shortcut || !(item->flags & kShortcutCtrl) || !item->execute.proc)
        return false;
    const auto upper = [](unsigned c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; };
    const unsigned want = upper(static_cast<unsigned char>(item->shortcut));
    if (upper(key) != want)
        return false;
    const bool shift = (modifiers & AV_SHIFT) != 0;
    const bool wantShift = (item->flags & kShortcutShift) != 0;
    // A letter tells Shift apart; other characters may need Shift to be typed at all.
    const bool letter = want >= 'A' && want <= 'Z';
    return letter ? shift == wantShift : shift || !wantShift;
}

AVMenuItem findShortcut(AVMenu menu, ASUns16 key, AVFlagBits16 modifiers) {
    for (AVMenuItem item : menu->items) {
        if (item->submenu) {
            if (AVMenuItem inner = findShortcut(item->submenu, key, modifiers))
                return inner;
        } else if (matchesShortcut(item, key, modifiers) && askEnabled(item->enabled)) {
            return item;
        }
    }
    return nullptr;
}

} // namespace

bool dispatchMenuShortcut(ASUns16 key, AVFlagBits16 modifiers) {
    if (!(modifiers & AV_CONTROL) || (modifiers & AV_OPTION))
        return false;
    for (AVMenu menu : Views::instance().menubar.menus)
        if (AVMenuItem item = findShortcut(menu, key, modifiers)) {
            runExecute(item->execute);
            return true;
        }
    return false;
}

} // namespace fphost
