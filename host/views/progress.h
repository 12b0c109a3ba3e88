// The host's progress monitor and cancel procedure: their state and the key that cancels.
#pragma once

#include <gtk/gtk.h>

namespace fphost {

struct ProgressState {
    GtkWidget* bar = nullptr; // in the main window's status area; null headless
    bool active = false;
    bool cancelRequested = false; // Escape pressed since the operation began
    int duration = 0;
    int current = 0;
    int lastPercent = -1; // the last percent shown, so each is shown once
};

// Escape in a host window: the cancel procedure answers true until the next operation begins.
void noteCancelKey();

} // namespace fphost
