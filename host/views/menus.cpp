// Menu bar, menus and menu items: the model the plug-in edits through the table, mirrored into
// GTK menus when there is a display. Enabled and marked states are asked when a menu opens.
#include "core/host.h"
#include "core/host_entries.h"
#include "views/view_state.h"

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

// Underscores would be taken as mnemonics by GTK; "&" is the host's mnemonic mark, "&&" a
// plain ampersand.
std::string gtkLabel(const std::string& title) {
    std::string out;
    for (size_t i = 0; i < title.size(); ++i) {
        char c = title[i];
        if (c == '_') {
            out += "__";
        } else if (c == '&') {
            if (i + 1 < title.size() && title[i + 1] == '&') {
                out += '&';
                ++i;
            } else {
                out += '_';
            }
        } else {
            out += c;
        }
    }
    return out;
}

// The Window menu lists the open document windows after its items, the active one marked;
// choosing one brings it to the front. These entries are the host's display only: the menu's
// items as the tables see them stay what was added to it.
void listDocumentWindows(AVMenu m) {
    Views& v = Views::instance();
    if (!m->widget || m->name != Host::instance().atomFromString("Window"))
        return;
    GList* children = gtk_container_get_children(GTK_CONTAINER(m->widget));
    for (GList* c = children; c; c = c->next)
        if (g_object_get_data(G_OBJECT(c->data), "fp-doc-entry"))
            gtk_widget_destroy(GTK_WIDGET(c->data));
    g_list_free(children);
    bool first = true;
    for (AVDoc d : v.docs) {
        if (!d->window || d->closing)
            continue;
        if (first && !m->items.empty()) {
            GtkWidget* sep = gtk_separator_menu_item_new();
            g_object_set_data(G_OBJECT(sep), "fp-doc-entry", GINT_TO_POINTER(1));
            gtk_menu_shell_append(GTK_MENU_SHELL(m->widget), sep);
            gtk_widget_show(sep);
        }
        first = false;
        GtkWidget* w = gtk_check_menu_item_new_with_label(d->title.c_str());
        gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(w), d == v.activeDoc);
        g_object_set_data(G_OBJECT(w), "fp-doc-entry", d);
        g_signal_connect(w, "activate", G_CALLBACK(+[](GtkMenuItem*, gpointer data) {
                             atCallbackEdge("window menu", [&] {
                                 auto& docs = Views::instance().docs;
                                 auto doc = static_cast<AVDoc>(data);
                                 // The document may have closed while the menu was open.
                                 if (std::find(docs.begin(), docs.end(), doc) != docs.end())
                                     AVDocBringToFront(doc);
                             });
                         }),
                         d);
        gtk_menu_shell_append(GTK_MENU_SHELL(m->widget), w);
        gtk_widget_show(w);
    }
}

// Before a menu shows: ask every item's enabled and marked procedures.
void refreshMenu(AVMenu m) {
    listDocumentWindows(m);
    for (AVMenuItem i : m->items) {
        if (!i->widget)
            continue;
        bool enabled = askEnabled(i->enabled);
        bool marked = askMarked(i->marked);
        gtk_widget_set_sensitive(i->widget, enabled);
        if (GTK_IS_CHECK_MENU_ITEM(i->widget)) {
            g_object_set_data(G_OBJECT(i->widget), "fp-syncing", GINT_TO_POINTER(1));
            gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(i->widget), marked);
            g_object_set_data(G_OBJECT(i->widget), "fp-syncing", nullptr);
        }
    }
}

void onItemActivate(GtkMenuItem* w, gpointer data) {
    if (g_object_get_data(G_OBJECT(w), "fp-syncing"))
        return;
    auto item = static_cast<AVMenuItem>(data);
    atCallbackEdge("menu item", [&] { AVMenuItemExecute(item); });
}

GtkWidget* buildMenuWidget(AVMenu m);

GtkWidget* buildItemWidget(AVMenuItem i) {
    GtkWidget* w;
    if (i->title == "-") {
        w = gtk_separator_menu_item_new();
    } else if (i->submenu) {
        w = gtk_menu_item_new_with_mnemonic(gtkLabel(i->title).c_str());
        gtk_menu_item_set_submenu(GTK_MENU_ITEM(w), buildMenuWidget(i->submenu));
    } else {
        w = gtk_check_menu_item_new_with_mnemonic(gtkLabel(i->title).c_str());
        g_signal_connect(w, "activate", G_CALLBACK(onItemActivate), i);
    }
    i->widget = w;
    g_signal_connect(w, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer d) {
                         static_cast<AVMenuItem>(d)->widget = nullptr;
                     }),
                     i);
    return w;
}

GtkWidget* buildMenuWidget(AVMenu m) {
    GtkWidget* menu = gtk_menu_new();
    m->widget = menu;
    for (AVMenuItem i : m->items)
        gtk_menu_shell_append(GTK_MENU_SHELL(menu), buildItemWidget(i));
    g_signal_connect(menu, "show", G_CALLBACK(+[](GtkWidget*, gpointer d) {
                         atCallbackEdge("menu show", [&] { refreshMenu(static_cast<AVMenu>(d)); });
                     }),
                     m);
    g_signal_connect(
        menu, "destroy",
        G_CALLBACK(+[](GtkWidget*, gpointer d) { static_cast<AVMenu>(d)->widget = nullptr; }), m);
    return menu;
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
    GList* children = gtk_container_get_children(GTK_CONTAINER(menubar.widget));
    for (GList* c = children; c; c = c->next)
        gtk_widget_destroy(GTK_WIDGET(c->data));
    g_list_free(children);
    for (AVMenu m : menubar.menus) {
        GtkWidget* top = gtk_menu_item_new_with_mnemonic(gtkLabel(m->title).c_str());
        gtk_menu_item_set_submenu(GTK_MENU_ITEM(top), buildMenuWidget(m));
        gtk_menu_shell_append(GTK_MENU_SHELL(menubar.widget), top);
    }
    gtk_widget_show_all(menubar.widget);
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
        gtk_menu_item_set_label(GTK_MENU_ITEM(item->widget), gtkLabel(title).c_str());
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
    checkItem(item)->marked = procOf(proc, clientData);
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

} // namespace fphost
