#include "tools/report/report_default_button.h"

#include <gtk/gtk.h>
#include <wx/button.h>
#include <wx/toplevel.h>

void MakePageDefaultButton(wxButton* button) {
    if (button)
        button->SetDefault();
}

void DropPageDefaultButton(wxButton* button) {
    auto* window = button ? dynamic_cast<wxTopLevelWindow*>(wxGetTopLevelParent(button)) : nullptr;
    if (!window || window->GetDefaultItem() != button)
        return;
    window->SetDefaultItem(nullptr);
    // The toolkit's own default stays with the widget until the window is told otherwise.
    if (auto* widget = static_cast<GtkWidget*>(window->GetHandle()); widget && GTK_IS_WINDOW(widget))
        gtk_window_set_default(GTK_WINDOW(widget), nullptr);
}
