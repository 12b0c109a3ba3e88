// Opening the X display for the toolkit: the host's windows and the programs that start the
// toolkit themselves (the view tests, through wxWidgets) share it.
#pragma once

namespace fphost {

// Starts GTK on $DISPLAY; true when it runs. An X server whose last client has left resets
// itself (Xvfb does, as xvfb-run starts it): a connection made meanwhile is refused or dropped,
// one made after the reset is taken. So a display that will not open is tried again for a
// second. Says on standard error, beginning with `who`, why it would not open (the display, the
// tries, the last error) and then `without` (what goes on without windows), or that it opened
// at a later try. Once GTK runs, a later call answers true at once.
bool openToolkitDisplay(const char* who, const char* without);

} // namespace fphost
