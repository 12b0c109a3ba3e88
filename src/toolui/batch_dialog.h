// The tools' batch dialogs as a host batch sequence shows them: each tool registers the maker of
// its dialog, and one protocol shows any of them. The dialog is made on the host's frame with
// the command's parameter record, runs modally inside the host's modal state and is destroyed
// afterwards; only OK confirms. Host thread only.
#pragma once

class wxDialog;
class wxWindow;

enum class BatchDialogKind { ColourManagement, Trapping, SpotColours, Coating, Count };

// Makes the tool's batch dialog on the parent over the command's parameter record (the tool's
// own record type); null when it cannot.
using BatchDialogMaker = wxDialog* (*)(wxWindow* parent, void* params);

// A tool registers its maker at start-up (null takes it away).
void RegisterBatchDialogMaker(BatchDialogKind kind, BatchDialogMaker maker);
BatchDialogMaker GetBatchDialogMaker(BatchDialogKind kind);

// Shows the kind's dialog over the parameter record: true only when it ended with OK (5100).
// Without the toolkit's frame, without a maker or a dialog, or when anything throws, the result
// stays Cancel and the answer is false.
bool RunBatchDialog(BatchDialogKind kind, void* params);
