// Menu widgets: the menu bar's GTK menus built from the host's menu model, asked for their
// items' states as they open, and the Window menu's list of document windows.
#include "views/gtk/window_parts.h"

#include <algorithm>

#include "core/host.h"

namespace fphost {

namespace {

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

// The item's shortcut beside its title, as the page view's keys reach it.
void showShortcut(GtkWidget* w, AVMenuItem i) {
    if (!i->shortcut || !(i->flags & kShortcutCtrl))
        return;
    GtkWidget* label = gtk_bin_get_child(GTK_BIN(w));
    if (!GTK_IS_ACCEL_LABEL(label))
        return;
    const auto c = static_cast<unsigned char>(i->shortcut);
    const guint key = gdk_unicode_to_keyval(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    const auto mods = static_cast<GdkModifierType>(
        GDK_CONTROL_MASK | (i->flags & kShortcutShift ? GDK_SHIFT_MASK : 0));
    gtk_accel_label_set_accel(GTK_ACCEL_LABEL(label), key, mods);
}

GtkWidget* buildItemWidget(AVMenuItem i) {
    GtkWidget* w;
    if (i->title == "-") {
        w = gtk_separator_menu_item_new();
    } else if (i->submenu) {
        w = gtk_menu_item_new_with_mnemonic(gtkLabel(i->title).c_str());
        gtk_menu_item_set_submenu(GTK_MENU_ITEM(w), buildMenuWidget(i->submenu));
    } else {
        // Only an item that can be marked shows a check box, as GTK's own menus do.
        w = i->marked.proc ? gtk_check_menu_item_new_with_mnemonic(gtkLabel(i->title).c_str())
                           : gtk_menu_item_new_with_mnemonic(gtkLabel(i->title).c_str());
        showShortcut(w, i);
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

} // namespace

void syncMenuWidgets(Views& v) {
    GList* children = gtk_container_get_children(GTK_CONTAINER(v.menubar.widget));
    for (GList* c = children; c; c = c->next)
        gtk_widget_destroy(GTK_WIDGET(c->data));
    g_list_free(children);
    for (AVMenu m : v.menubar.menus) {
        GtkWidget* top = gtk_menu_item_new_with_mnemonic(gtkLabel(m->title).c_str());
        gtk_menu_item_set_submenu(GTK_MENU_ITEM(top), buildMenuWidget(m));
        gtk_menu_shell_append(GTK_MENU_SHELL(v.menubar.widget), top);
    }
    gtk_widget_show_all(v.menubar.widget);
}

void showMenuItemTitle(AVMenuItem item) {
    gtk_menu_item_set_label(GTK_MENU_ITEM(item->widget), gtkLabel(item->title).c_str());
}

} // namespace fphost
