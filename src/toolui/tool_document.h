// The host document view the tool windows work on: one for the module, shared by every tool
// window, and kept here alone. The windows and the plug-in's front-document watch tell it what
// happened to the host's documents; everything else asks Current(). Host thread only.
#pragma once

#include "fpsdk/calls.h"

class ToolDocument {
public:
    // The windows' document; none at start and after it closed.
    static AVDoc Current();
    // The windows follow a document the host activated (none: no document to follow). A window
    // that leaves its old document first tells it when it is done with it.
    static void Follow(AVDoc doc);
    // A closing document is forgotten when it is the windows' one.
    static void Forget(AVDoc doc);
    // The host's active document becomes the windows' one when it is alive: for a window that
    // opens after activations it did not hear.
    static void TakeHostFront();
};

// ToolDocument::Current(), as the windows ask it.
inline AVDoc CurrentDocument() {
    return ToolDocument::Current();
}
