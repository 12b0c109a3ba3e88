// The parts of the window module (GTK) and the table entries it answers for the host; the
// module's kit (window_kit_gtk.cpp) hands them to the host. Module-internal.
#pragma once

#include <gtk/gtk.h>

#include <optional>
#include <string>

#include "core/host_entries.h"
#include "views/view_state.h"
#include "views/window_kit.h"

namespace fphost {

// The main window and the document windows.
bool startToolkit();
void buildMainWindow(Views& v);
void destroyWindows(Views& v);
void openDocWindow(AVDoc doc, AVDocOpenParams params);
void destroyDocWindow(AVDoc doc);
void presentDocWindow(AVDoc doc);
void showProgress(GtkWidget* bar, double fraction, ProgressBar step);
std::string chooseFileToOpen(Views& v);
std::string chooseFileToSave(Views& v, const std::string& current);
SaveChangesAnswer askSaveChanges(Views& v, AVDoc doc, const std::string& title);
// A dialog of the host belongs to `parent` (null: the active document's window, else the main
// window) and opens centred on it, within the screen's work area.
void placeOverParent(GtkWidget* dialog, GtkWidget* parent = nullptr);
// The open alert note: whether it is mapped, and its OK pressed (false when not mapped).
bool alertOnScreen(Views& v);
bool answerAlert(Views& v);

// A document window's title: the document's, marked while it has unsaved changes; the open
// windows' titles brought up to date.
std::string docWindowTitle(AVDoc doc);
void showDocTitles(Views& v);

// Menus and toolbars mirrored into widgets.
void syncMenuWidgets(Views& v);
void showMenuItemTitle(AVMenuItem item);
void syncToolbarWidgets(Views& v);
void showButtonIcon(AVToolButton button, AVIcon icon);
void showButtonTexts(AVToolButton button);

// The host's modifier flags of a GDK modifier state.
ASUns32 modifiersOf(guint state);
// The buttons and keys held as the display tells them now (a round trip); none without one.
std::optional<GdkModifierType> displayDeviceState();
// See WindowKit::pointerButtonHeld; asks the display (a round trip).
bool pointerButtonHeld();
// The image of PNG data; raises genErrResourceLoadFailed when it cannot be decoded.
GdkPixbuf* pixbufFromPNG(const void* data, ASSize_t length);

// Asks for the password of `path` in a modal dialog (refused: passwords refused so far); false
// when the user cancels.
bool runPasswordDialog(const std::string& path, PasswordUse use, int refused,
                       std::string& password);

// The module's side of the entries the host forwards.
namespace gtk {
#define FP_DECLARE_GTK_ENTRY(ret, name, params, args) ret name params;
FP_PAGE_VIEW_KIT_ENTRIES(FP_DECLARE_GTK_ENTRY)
FP_WINDOW_KIT_ENTRIES(FP_DECLARE_GTK_ENTRY)
#undef FP_DECLARE_GTK_ENTRY
} // namespace gtk

} // namespace fphost
