// Toolbar widgets: the main window's GtkToolbars built from the host's toolbar model, their
// buttons' states asked again whenever the host is idle, and icons decoded from PNG and PDF.
#include "views/gtk/window_parts.h"

#include "core/host.h"
#include "core/host_objects.h"
#include "views/gtk/page_view.h"

namespace fphost {

namespace {

void onButtonClicked(GtkToolButton*, gpointer data) {
    auto b = static_cast<AVToolButton>(data);
    // GTK emits "clicked" also when code changes the toggle state. The mark set by refreshButtons
    // keeps such a change from executing the button.
    if (b->widget && g_object_get_data(G_OBJECT(b->widget), "fp-syncing"))
        return;
    atCallbackEdge("toolbar button", [&] { AVToolButtonExecute(b); });
}

// Gives null for an icon without a pixbuf. The image is always 24 by 24, so a 48 by 24 pixbuf is
// squeezed to half its width. The image holds its own reference to the scaled pixbuf, so ours is
// dropped.
GtkWidget* iconImage(AVIcon icon) {
    if (!icon || !icon->pixbuf)
        return nullptr;
    GdkPixbuf* scaled = gdk_pixbuf_scale_simple(icon->pixbuf, 24, 24, GDK_INTERP_BILINEAR);
    GtkWidget* img = gtk_image_new_from_pixbuf(scaled);
    g_object_unref(scaled);
    return img;
}

// Does nothing for a separator or a button whose widget is gone. A null icon takes the present
// image away.
void showIcon(AVToolButton b, AVIcon icon) {
    if (!b->widget || !GTK_IS_TOOL_BUTTON(b->widget))
        return;
    GtkWidget* img = iconImage(icon);
    // The toolbar may be on screen already, and a widget added later stays hidden until it is
    // shown itself.
    if (img)
        gtk_widget_show(img);
    gtk_tool_button_set_icon_widget(GTK_TOOL_BUTTON(b->widget), img);
    b->shownIcon = icon;
}

// The handlers keep `b` as a plain pointer, so the button has to outlive its widget. The other way
// round is covered: the "destroy" handler clears b->widget, which the callbacks test before use.
GtkWidget* buildButtonWidget(AVToolButton b) {
    GtkToolItem* item;
    if (b->separator) {
        item = gtk_separator_tool_item_new();
    } else {
        const char* label =
            b->label.empty() ? Host::instance().atomString(b->name) : b->label.c_str();
        // Every button that is not a separator is a toggle, so that refreshButtons can show its
        // marked state.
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
            // One handler serves both enter and leave and tells them apart by the event type. It
            // returns FALSE so that GTK's own handling of the crossing, such as the hover
            // highlight, still runs.
            auto swap = +[](GtkWidget*, GdkEventCrossing* e, gpointer d) -> gboolean {
                auto btn = static_cast<AVToolButton>(d);
                if (btn->rollover && btn->widget)
                    showIcon(btn, e->type == GDK_ENTER_NOTIFY ? btn->rollover : btn->icon);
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
// so the states are asked when the host is idle, at most ten times a second. The documents'
// titles follow their unsaved changes the same way.
gboolean refreshButtons(gpointer data) {
    auto& v = *static_cast<Views*>(data);
    atCallbackEdge("toolbar refresh", [&] {
        for (AVToolBar bar : v.toolbars) {
            for (AVToolButton b : bar->buttons) {
                // Separators have no state to ask for, and a button may have lost its widget since
                // the last pass.
                if (!b->widget || b->separator)
                    continue;
                gtk_widget_set_sensitive(b->widget, askEnabled(b->enabled));
                // Setting the active state emits "clicked" when it changes, so the mark must
                // surround the call. A user's click flips the toggle by itself; this pass sets it
                // back to what the button's procedure answers.
                g_object_set_data(G_OBJECT(b->widget), "fp-syncing", GINT_TO_POINTER(1));
                gtk_toggle_tool_button_set_active(GTK_TOGGLE_TOOL_BUTTON(b->widget),
                                                  askMarked(b->marked));
                g_object_set_data(G_OBJECT(b->widget), "fp-syncing", nullptr);
            }
        }
        showDocTitles(v);
    });
    // Keeps the timer running; the direct call in syncToolbarWidgets ignores the value.
    return G_SOURCE_CONTINUE;
}

// The icon takes over the caller's reference to the pixbuf; none is added here.
AVIcon iconFromPixbuf(GdkPixbuf* pb) {
    if (!pb)
        return nullptr;
    AVIcon icon = Views::instance().make<_t_AVIcon>();
    icon->pixbuf = pb;
    return icon;
}

} // namespace

// Rebuilds all toolbars from the model. The old widgets are destroyed first, so their "destroy"
// handlers have cleared the buttons' widget pointers before buildButtonWidget sets the new ones.
// In the other order the new pointers would be lost.
void syncToolbarWidgets(Views& v) {
    GList* children = gtk_container_get_children(GTK_CONTAINER(v.toolbarBox));
    for (GList* c = children; c; c = c->next)
        gtk_widget_destroy(GTK_WIDGET(c->data));
    g_list_free(children);
    for (AVToolBar bar : v.toolbars) {
        AVToolBarPositionRec pos{};
        // A bar without a stored position counts as visible.
        bool hidden = AVAppGetToolBarPosition(bar->name.c_str(), false, &pos) && pos.hidden;
        bar->widget = gtk_toolbar_new();
        gtk_toolbar_set_style(GTK_TOOLBAR(bar->widget), GTK_TOOLBAR_BOTH_HORIZ);
        gtk_widget_set_name(bar->widget, bar->name.c_str());
        for (AVToolButton b : bar->buttons)
            gtk_toolbar_insert(GTK_TOOLBAR(bar->widget), GTK_TOOL_ITEM(buildButtonWidget(b)), -1);
        gtk_box_pack_start(GTK_BOX(v.toolbarBox), bar->widget, FALSE, FALSE, 0);
        gtk_widget_show_all(bar->widget);
        // gtk_widget_show_all shows the bar itself too, so hiding has to come after it.
        if (hidden)
            gtk_widget_hide(bar->widget);
    }
    // The views' own source: it asks their buttons and goes with their windows.
    if (!v.toolbarRefresh)
        v.toolbarRefresh = g_timeout_add(100, refreshButtons, &v);
    // Gives the new buttons their states at once instead of at the first tick, 100 ms later.
    refreshButtons(&v);
}

// The stream reads the caller's bytes without copying them; they need to last only for this call,
// as decoding ends here. The caller owns the returned pixbuf.
GdkPixbuf* pixbufFromPNG(const void* data, ASSize_t length) {
    GInputStream* in =
        g_memory_input_stream_new_from_data(data, static_cast<gssize>(length), nullptr);
    GdkPixbuf* pb = gdk_pixbuf_new_from_stream(in, nullptr, nullptr);
    // Released before the check, so that raising does not leak the stream.
    g_object_unref(in);
    if (!pb)
        fphost::raise(genErrResourceLoadFailed);
    return pb;
}

void showButtonIcon(AVToolButton button, AVIcon icon) {
    showIcon(button, icon);
}

// A separator is a tool item but not a tool button: it has no label and takes only the tooltip.
void showButtonTexts(AVToolButton button) {
    if (GTK_IS_TOOL_BUTTON(button->widget))
        gtk_tool_button_set_label(GTK_TOOL_BUTTON(button->widget), button->label.c_str());
    gtk_tool_item_set_tooltip_text(GTK_TOOL_ITEM(button->widget), button->help.c_str());
}

namespace gtk {

AVIcon AVIconNewFromPNG(const void* data, ASSize_t length) {
    return iconFromPixbuf(pixbufFromPNG(data, length));
}

AVIcon AVIconNewFromPNGFile(ASPathName path) {
    GdkPixbuf* pb = gdk_pixbuf_new_from_file(pathText(path).c_str(), nullptr);
    if (!pb)
        fphost::raise(genErrResourceLoadFailed);
    return iconFromPixbuf(pb);
}

// The page is rendered into a square of `pixelSize`, and iconImage scales that to 24 pixels when a
// button shows it.
AVIcon AVIconNewFromPDFFile(ASPathName path, ASInt32 pixelSize) {
    GdkPixbuf* pb = renderFirstPageToPixbuf(pathText(path), pixelSize);
    if (!pb)
        fphost::raise(genErrResourceLoadFailed);
    return iconFromPixbuf(pb);
}

} // namespace gtk

} // namespace fphost
