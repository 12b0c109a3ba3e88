// See pointer_moves.h.
#include "toolui/pointer_moves.h"

#include <gtk/gtk.h>

#include <cstring>

void HearEveryPointerMove() {
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    // The toolkit's windows draw into a widget of its own (its "pizza"), whose window asks for
    // hints; a mapped one has its window, and each map may follow a new realize.
    g_signal_add_emission_hook(
        g_signal_lookup("map", GTK_TYPE_WIDGET), 0,
        +[](GSignalInvocationHint*, guint, const GValue* values, gpointer) -> gboolean {
            auto* widget = static_cast<GtkWidget*>(g_value_get_object(&values[0]));
            if (!widget || std::strcmp(G_OBJECT_TYPE_NAME(widget), "wxPizza") != 0)
                return TRUE;
            if (GdkWindow* window = gtk_widget_get_window(widget)) {
                const GdkEventMask events = gdk_window_get_events(window);
                if (events & GDK_POINTER_MOTION_HINT_MASK)
                    gdk_window_set_events(
                        window, GdkEventMask(events & ~GDK_POINTER_MOTION_HINT_MASK));
            }
            return TRUE;
        },
        nullptr, nullptr);
}
