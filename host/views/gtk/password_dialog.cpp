// The host's password dialog in window mode: asked for by the open of an encrypted file that
// the empty password does not open, and for the owner password of a file whose permissions
// refuse a change.
#include <gtk/gtk.h>
#include <string>

#include "views/gtk/window_parts.h"
#include "views/host_texts.h"

namespace fphost {

bool runPasswordDialog(const std::string& path, PasswordUse use, int refused,
                       std::string& password) {
    Views& v = Views::instance();
    GtkWidget* dialog = gtk_dialog_new_with_buttons(
        hostText(HostText::PasswordTitle), v.mainWindow ? GTK_WINDOW(v.mainWindow) : nullptr,
        static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
        hostText(HostText::ButtonCancel), GTK_RESPONSE_CANCEL,
        hostText(use == PasswordUse::Open ? HostText::ButtonOpen : HostText::ButtonUnlock),
        GTK_RESPONSE_ACCEPT, nullptr);
    placeOverParent(dialog);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
    GtkWidget* area = gtk_dialog_get_content_area(GTK_DIALOG(dialog));
    gchar* base = g_path_get_basename(path.c_str());
    std::string text = hostText(
        use == PasswordUse::Open ? HostText::PasswordToOpen : HostText::PasswordToChange, base);
    g_free(base);
    if (refused > 0)
        text += std::string("\n") + hostText(HostText::PasswordWrong);
    gtk_container_add(GTK_CONTAINER(area), gtk_label_new(text.c_str()));
    GtkWidget* entry = gtk_entry_new();
    gtk_entry_set_visibility(GTK_ENTRY(entry), FALSE);
    gtk_entry_set_activates_default(GTK_ENTRY(entry), TRUE);
    gtk_container_add(GTK_CONTAINER(area), entry);
    gtk_container_set_border_width(GTK_CONTAINER(area), 12);
    gtk_box_set_spacing(GTK_BOX(area), 8);
    gtk_widget_show_all(dialog);
    const bool given = gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT;
    if (given)
        password = gtk_entry_get_text(GTK_ENTRY(entry));
    // The entry's buffer wipes its text when it is replaced.
    gtk_entry_set_text(GTK_ENTRY(entry), "");
    gtk_widget_destroy(dialog);
    return given;
}

} // namespace fphost
