// Which way an editor's undo history is stepped.
#pragma once

// The menu, the keys and the "DoUndoRedo" event all come down to one step of the history: the
// last change taken back, or the last change taken back put in again.
enum class UndoStep : bool { Redo, Undo };
