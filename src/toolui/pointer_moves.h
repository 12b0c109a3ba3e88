// Every move of the pointer reaches the toolkit's windows.
//
// The toolkit asks GDK for the pointer's moves over its windows as hints: after one move GDK
// drops the moves that follow until someone asks where the pointer is, and the toolkit's own
// handler does not ask. Moves made while the loop was busy (a press that redraws the documents
// tree) were dropped with the last of them, so a drag the user made at once from the tree
// started only at the next move, or never where the hand then held still. GTK gathers the moves
// of each frame into one itself, so every move costs no more than a hint did.
#pragma once

// From now on each window of the toolkit hears every move over it, the last one included.
// Once, as the toolkit starts.
void HearEveryPointerMove();
