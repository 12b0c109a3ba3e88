// The toolkit for the view tests: started once per test program when a display exists.
#pragma once

namespace viewtest {
// True when the toolkit runs (a display is present); window tests skip otherwise.
bool toolkitReady();
} // namespace viewtest
