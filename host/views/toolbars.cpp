// Toolbars, tool buttons and icons: the model the plug-in edits, mirrored into GtkToolbars in
// the main window. Enabled and marked states are asked again whenever the host is idle.
#include "core/host.h"
#include "core/host_entries.h"
#include "core/host_objects.h"
#include "views/page_view.h"
#include "views/view_state.h"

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

void onButtonClicked(GtkToolButton*, gpointer data) {
    auto b = static_cast<AVToolButton>(data);
    if (b->widget && g_object_get_data(G_OBJECT(b->widget), "fp-syncing"))
        return;
    atCallbackEdge("toolbar button", [&] { AVToolButtonExecute(b); });
}

GtkWidget* iconImage(AVIcon icon) {
    if (!icon || !icon->pixbuf)
        return nullptr;
    GdkPixbuf* scaled = gdk_pixbuf_scale_simple(icon->pixbuf, 24, 24, GDK_INTERP_BILINEAR);
    GtkWidget* img = gtk_image_new_from_pixbuf(scaled);
    g_object_unref(scaled);
    return img;
}

void showButtonIcon(AVToolButton b, AVIcon icon) {
    if (!b->widget || !GTK_IS_TOOL_BUTTON(b->widget))
        return;
    GtkWidget* img = iconImage(icon);
    if (img)
        gtk_widget_show(img);
    gtk_tool_button_set_icon_widget(GTK_TOOL_BUTTON(b->widget), img);
    b->shownIcon = icon;
}

GtkWidget* buildButtonWidget(AVToolButton b) {
    GtkToolItem* item;
    if (b->separator) {
        item = gtk_separator_tool_item_new();
    } else {
        const char* label =
            b->label.empty() ? Host::instance().atomString(b->name) : b->label.c_str();
        item = gtk_toggle_tool_button_new();
        gtk_tool_button_set_label(GTK_TOOL_BUTTON(item), label);
        if (GtkWidget* img = iconImage(b->icon))
            gtk_tool_button_set_icon_widget(GTK_TOOL_BUTTON(item), img);
        b->shownIcon = b->icon;
        if (!b->help.empty())
            gtk_tool_item_set_tooltip_text(item, b->help.c_str());
        g_signal_connect(item, "clicked", G_CALLBACK(onButtonClicked), b);
        // The rollover icon shows while the mouse is over the button.
        if (GtkWidget* inner = gtk_bin_get_child(GTK_BIN(item))) {
            auto swap = +[](GtkWidget*, GdkEventCrossing* e, gpointer d) -> gboolean {
                auto btn = static_cast<AVToolButton>(d);
                if (btn->rollover && btn->widget)
                    showButtonIcon(btn, e->type == GDK_ENTER_NOTIFY ? btn->rollover : btn->icon);
                return FALSE;
            };
            g_signal_connect(inner, "enter-notify-event", G_CALLBACK(swap), b);
            g_signal_connect(inner, "leave-notify-event", G_CALLBACK(swap), b);
        }
    }
    b->widget = GTK_WIDGET(item);
    g_signal_connect(item, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer d) {
                         static_cast<AVToolButton>(d)->widget = nullptr;
                     }),
                     b);
    return GTK_WIDGET(item);
}

// Buttons follow their procedures' states; GTK has no "before showing" moment for a toolbar,
// so the states are asked when the host is idle, at most ten times a second.
gboolean refreshButtons(gpointer) {
    atCallbackEdge("toolbar refresh", [] {
        for (AVToolBar bar : Views::instance().toolbars) {
            for (AVToolButton b : bar->buttons) {
                if (!b->widget || b->separator)
                    continue;
                gtk_widget_set_sensitive(b->widget, askEnabled(b->enabled));
                g_object_set_data(G_OBJECT(b->widget), "fp-syncing", GINT_TO_POINTER(1));
                gtk_toggle_tool_button_set_active(GTK_TOGGLE_TOOL_BUTTON(b->widget),
                                                  askMarked(b->marked));
                g_object_set_data(G_OBJECT(b->widget), "fp-syncing", nullptr);
            }
        }
    });
    return G_SOURCE_CONTINUE;
}

AVIcon iconFromPixbuf(GdkPixbuf* pb) {
    if (!pb)
        return nullptr;
    AVIcon icon = Views::instance().make<_t_AVIcon>();
    icon->pixbuf = pb;
    return icon;
}

} // namespace

void Views::syncToolbars() {
    if (!ui_ || !toolbarBox)
        return;
    GList* children = gtk_container_get_children(GTK_CONTAINER(toolbarBox));
    for (GList* c = children; c; c = c->next)
        gtk_widget_destroy(GTK_WIDGET(c->data));
    g_list_free(children);
    for (AVToolBar bar : toolbars) {
        AVToolBarPositionRec pos{};
        bool hidden = AVAppGetToolBarPosition(bar->name.c_str(), false, &pos) && pos.hidden;
        bar->widget = gtk_toolbar_new();
        gtk_toolbar_set_style(GTK_TOOLBAR(bar->widget), GTK_TOOLBAR_BOTH_HORIZ);
        gtk_widget_set_name(bar->widget, bar->name.c_str());
        for (AVToolButton b : bar->buttons)
            gtk_toolbar_insert(GTK_TOOLBAR(bar->widget), GTK_TOOL_ITEM(buildButtonWidget(b)), -1);
        gtk_box_pack_start(GTK_BOX(toolbarBox), bar->widget, FALSE, FALSE, 0);
        gtk_widget_show_all(bar->widget);
        if (hidden)
            gtk_widget_hide(bar->widget);
    }
    static unsigned refresher = 0;
    if (!refresher)
        refresher = g_timeout_add(100, refreshButtons, nullptr);
    refreshButtons(nullptr);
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
    checkText(label);
    char* utf8 =
        g_utf16_to_utf8(reinterpret_cast<const gunichar2*>(label->units.data()),
                        static_cast<glong>(label->units.size()), nullptr, nullptr, nullptr);
    button->label = utf8 ? utf8 : "";
    g_free(utf8);
    button->labelPriority = priority;
    if (button->widget && GTK_IS_TOOL_BUTTON(button->widget))
        gtk_tool_button_set_label(GTK_TOOL_BUTTON(button->widget), button->label.c_str());
}

void AVToolButtonSetHelpText(AVToolButton button, const char* text) {
    checkButton(button)->help = text ? text : "";
    if (button->widget)
        gtk_tool_item_set_tooltip_text(GTK_TOOL_ITEM(button->widget), button->help.c_str());
}

void AVToolButtonSetIcon(AVToolButton button, AVIcon icon) {
    checkButton(button)->icon = icon;
    showButtonIcon(button, icon);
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

AVIcon AVIconNewFromPNG(const void* data, ASSize_t length) {
    if (!data || !length)
        fphost::raise(genErrBadParm);
    GInputStream* in =
        g_memory_input_stream_new_from_data(data, static_cast<gssize>(length), nullptr);
    GdkPixbuf* pb = gdk_pixbuf_new_from_stream(in, nullptr, nullptr);
    g_object_unref(in);
    if (!pb)
        fphost::raise(genErrResourceLoadFailed);
    return iconFromPixbuf(pb);
}

AVIcon AVIconNewFromPNGFile(ASPathName path) {
    if (!path)
        fphost::raise(genErrBadParm);
    GdkPixbuf* pb = gdk_pixbuf_new_from_file(pathText(path).c_str(), nullptr);
    if (!pb)
        fphost::raise(genErrResourceLoadFailed);
    return iconFromPixbuf(pb);
}

AVIcon AVIconNewFromPDFFile(ASPathName path, ASInt32 pixelSize) {
    if (!path || pixelSize <= 0 || pixelSize > 1024)
        fphost::raise(genErrBadParm);
    GdkPixbuf* pb = renderFirstPageToPixbuf(pathText(path), pixelSize);
    if (!pb)
        fphost::raise(genErrResourceLoadFailed);
    return iconFromPixbuf(pb);
}

} // namespace fphost
