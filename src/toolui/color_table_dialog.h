// The colour-table editor as the tools open it: the spot-colour tool owns the editor and
// registers its opener here at load, so that the coating and object-control tools and the
// barcode editor, which may not include the spot-colour tool, can edit a table or pick a colour
// of one. Host thread only.
#pragma once

class DialogData;
class SColTable;
class wxWindow;

// The editor's modes.
enum ColorTableDialogMode : int {
    kColorTableEdit = 0,
    kColorTableNew = 1,
    kColorTableImport = 2,
    kColorTableExport = 3,
    kColorTablePick = 4,
};

// What ended the editor: Close (5100), the close box (5101), Copy in pick mode or the close box
// after Insert in export mode (3593).
inline constexpr int kColorTableClosed = 5100;
inline constexpr int kColorTableCancelled = 5101;
inline constexpr int kColorTableCopied = 3593;

// Shows the editor modally over the parent. model: the caller's settings model (null for the
// barcode editor: nothing can then be saved); tableIndex: the entry of the colour-table list to
// show (-1 none); callerTable: the caller's colours in the import, export and pick modes (the
// picked or imported colours are appended to it). saved (may be null) tells whether a table was
// saved. Answers the editor's result.
using ColorTableDialogOpener = int (*)(wxWindow* parent, DialogData* model, int mode,
                                       int tableIndex, SColTable* callerTable, bool* saved);

// The owner registers its opener (null takes it away).
void RegisterColorTableDialog(ColorTableDialogOpener opener);
bool HasColorTableDialog();
// The registered editor's result; kColorTableCancelled without one.
int OpenColorTableDialog(wxWindow* parent, DialogData* model, int mode, int tableIndex,
                         SColTable* callerTable, bool* saved);
