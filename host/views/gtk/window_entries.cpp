// The window-bound entries of the "AcroView" and "Win" tables: modifier keys, windows made from
// native widgets, modal state and modeless dialogs.
#include "views/gtk/window_parts.h"

#include <algorithm>

#include "core/host.h"

namespace fphost {

namespace {

// Keys typed into a registered modeless dialog are routed to it by the host: the dialog is
// remembered as the key target when it takes the focus.
gboolean onModelessFocus(GtkWidget* w, GdkEvent*, gpointer) {
    Views::instance().keyTarget = w;
    return FALSE;
}

void onModelessDestroy(GtkWidget* w, gpointer) {
    Views& v = Views::instance();
    v.modeless.erase(w);
    if (v.keyTarget == w)
        v.keyTarget = nullptr;
}

} // namespace

namespace gtk {

// The keys as they are when asked: the display's device state (a round trip, so a key
// released since the last event read is not held), the keys of the page view event being
// handled and those a script holds.
ASUns32 AVSysGetModifiers() {
    Views& v = Views::instance();
    const ASUns32 m = v.modifiers | v.eventModifiers;
    const std::optional<GdkModifierType> state = displayDeviceState();
    return state ? m | modifiersOf(*state) : m;
}

AVWindow AVWindowNewFromPlatformThing(ASInt32, ASUns32, ExtensionID owner, void* platformThing) {
    Views& v = Views::instance();
    v.requireUI();
    if (!platformThing || !GTK_IS_WIDGET(platformThing))
        fphost::raise(genErrBadParm);
    AVWindow w = v.make<_t_AVWindow>();
    w->widget = GTK_WIDGET(platformThing);
    w->owner = owner;
    return w;
}

void AVWindowBringToFront(AVWindow window) {
    Views::instance().requireUI();
    if (!window || !window->widget)
        fphost::raise(genErrBadParm);
    GtkWidget* top = gtk_widget_get_toplevel(window->widget);
    if (GTK_IS_WINDOW(top))
        gtk_window_present(GTK_WINDOW(top));
}

ASBool AVAppBeginModal(AVWindow window) {
    Views& v = Views::instance();
    v.requireUI();
    if (!window || !window->widget)
        fphost::raise(genErrBadParm);
    GtkWidget* top = gtk_widget_get_toplevel(window->widget);
    if (GTK_IS_WINDOW(top) && top != v.mainWindow) {
        gtk_window_set_transient_for(GTK_WINDOW(top), GTK_WINDOW(v.mainWindow));
        gtk_window_set_modal(GTK_WINDOW(top), TRUE);
    }
    // While modal, the host's own windows take no input.
    gtk_widget_set_sensitive(v.menubar.widget, FALSE);
    gtk_widget_set_sensitive(v.toolbarBox, FALSE);
    v.modalStack.push_back(window);
    return true;
}

void AVAppEndModal() {
    Views& v = Views::instance();
    v.requireUI();
    if (v.modalStack.empty())
        return;
    AVWindow w = v.modalStack.back();
    v.modalStack.pop_back();
    if (w->widget) {
        GtkWidget* top = gtk_widget_get_toplevel(w->widget);
        if (GTK_IS_WINDOW(top) && top != v.mainWindow)
            gtk_window_set_modal(GTK_WINDOW(top), FALSE);
    }
    if (v.modalStack.empty()) {
        gtk_widget_set_sensitive(v.menubar.widget, TRUE);
        gtk_widget_set_sensitive(v.toolbarBox, TRUE);
    }
}

void* WinAppGetModalParent(AVWindow window) {
    Views& v = Views::instance();
    if (window && window->widget) {
        GtkWidget* top = gtk_widget_get_toplevel(window->widget);
        if (GTK_IS_WINDOW(top))
            return top;
    }
    return v.mainWindow;
}

void WinAppRegisterModelessDialog(void* dialog) {
    Views& v = Views::instance();
    v.requireUI();
    if (!dialog || !GTK_IS_WIDGET(dialog))
        fphost::raise(genErrBadParm);
    auto w = GTK_WIDGET(dialog);
    if (!v.modeless.insert(w).second)
        return;
    g_signal_connect(w, "focus-in-event", G_CALLBACK(onModelessFocus), nullptr);
    g_signal_connect(w, "destroy", G_CALLBACK(onModelessDestroy), nullptr);
}

void WinAppUnRegisterModelessDialog(void* dialog) {
    Views& v = Views::instance();
    v.requireUI();
    auto w = static_cast<GtkWidget*>(dialog);
    if (!w || !v.modeless.erase(w))
        return;
    g_signal_handlers_disconnect_by_func(w, reinterpret_cast<gpointer>(onModelessFocus), nullptr);
    g_signal_handlers_disconnect_by_func(w, reinterpret_cast<gpointer>(onModelessDestroy), nullptr);
    if (v.keyTarget == w)
        v.keyTarget = nullptr;
}

} // namespace gtk

} // namespace fphost
