// The host's progress monitor and cancel procedure: their state and the key that cancels.
#pragma once

#include <gtk/gtk.h>

namespace fphost {

struct ProgressState {
    GtkWidget* bar = nullptr; // in the main window's status area; null headless
    bool active = false;
    bool cancelRequested = false; // Escape pressed since the operation began
    bool askingCancel = false;    // the cancel procedure is taking the pending events
    guint forgetCancel = 0;       // the idle source that forgets a run's Escape after it
    int duration = 0;
    int current = 0;
    int lastPercent = -1; // the last percent shown, so each is shown once
};

// Escape in a host window while a plug-in's operation can hear it (the monitor's operation
// runs, or a run asks the cancel procedure, which takes the pending events): the cancel
// procedure answers true until the next operation begins, or, for a run without the monitor,
// until the host is back at its own loop. An Escape pressed before a run (closing a menu) does
// not cancel it.
void noteCancelKey();

} // namespace fphost
