/*
 * Holds the one registered opener in a file-level pointer and forwards each request to it; while
 * none is registered, saved is still cleared and the answer is kColorTableCancelled.
 */
#include "toolui/color_table_dialog.h"

namespace {

ColorTableDialogOpener gColorTableOpener = nullptr;

} // namespace

void RegisterColorTableDialog(ColorTableDialogOpener opener) {
    gColorTableOpener = opener;
}

bool HasColorTableDialog() {
    return gColorTableOpener != nullptr;
}

int OpenColorTableDialog(wxWindow* parent, DialogData* model, int mode, int tableIndex,
                         SColTable* callerTable, bool* saved) {
    if (saved)
        *saved = false;
    if (!gColorTableOpener)
        return kColorTableCancelled;
    return gColorTableOpener(parent, model, mode, tableIndex, callerTable, saved);
}
