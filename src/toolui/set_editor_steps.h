// The steps the tools' parameter-set editors share: Cancel's question whether to keep the
// edits, choosing a new set name in the tool's own set folder, writing the set with the busy
// cursor, and the write error about a set. Each shows its own messages on the editor.
#pragma once

#include <functional>
#include <string>

class DialogData;
class wxWindow;

// Whether a Cancel closes the editor as it is or asks for the edits to be saved.
enum class SetEditorCancel { kClose, kSave };

// Nothing changed: kClose. Otherwise the user is asked ("IDS_PARA_NoSave"); No runs restore
// (the edits are undone) and answers kClose; Yes answers kSave.
SetEditorCancel AskOnSetEditorCancel(wxWindow* editor, bool changed,
                                     const std::function<void()>& restore);

// The save dialog in the model's set folder, proposing `proposed`; the name chosen, or "" when
// the dialog was cancelled, no name was given, or the file lies in another folder (compared as
// canonical paths; "IDS_PARA_WrongDir" is shown then).
std::string ChooseNewSetName(wxWindow* editor, DialogData* model, const std::string& proposed);

// The model's set written under name (null: its current name) with the busy cursor on;
// "IDS_FILE_WRITE_ERR" about shownName when that failed.
bool WriteSetFromEditor(wxWindow* editor, DialogData* model, const char* name,
                        const std::string& shownName);

// "IDS_FILE_WRITE_ERR" about the set name, as an error box.
void ShowSetWriteError(wxWindow* editor, const std::string& name);

// Two folders are the same when their canonical paths are; a folder that does not resolve is
// none.
bool IsSameSetFolder(const std::string& folder, const std::string& other);
