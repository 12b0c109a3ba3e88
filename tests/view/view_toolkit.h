// The toolkit for the view tests: started once per test program when a display exists.
#pragma once

#include <gtest/gtest.h>

namespace viewtest {
// True when the toolkit runs.
bool toolkitReady();
// True when the program was given a display ($DISPLAY), so the toolkit was started on it.
bool displayGiven();
} // namespace viewtest

// Begins a window test: without a display it is skipped; with one, a toolkit that did not start
// fails it. A display that will not open is a broken run, and a skip would count it as passed.
#define VIEWTEST_NEED_TOOLKIT()                                                                    \
    do {                                                                                           \
        if (!viewtest::toolkitReady()) {                                                           \
            if (!viewtest::displayGiven())                                                         \
                GTEST_SKIP() << "needs a display (run under xvfb-run)";                            \
            FAIL() << "the window toolkit did not start on the display (see standard error)";      \
        }                                                                                          \
    } while (false)
