/*
 * Starts wxWidgets once for the whole test program, before the first test, and shuts it down after
 * the last. Two flags keep the outcome, so a test can tell a run without a display from one where
 * the toolkit failed to start.
 */
#include "view/view_toolkit.h"

#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/image.h>
#include <wx/init.h>

#include "views/gtk/display_open.h"

namespace viewtest {
namespace {

class ToolkitApp : public wxApp {
public:
    bool OnInit() override { return true; }
};

bool g_ready = false;
bool g_display = false;

class ToolkitEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display) {
            return;
        }
        // Set before the opening is tried: if that fails, displayGiven() is true while
        // toolkitReady() stays false.
        g_display = true;
        // The display is opened as the host opens it, tried again while the X server resets
        // between clients; the toolkit then finds GTK running.
        if (!fphost::openToolkitDisplay("view_test", "the window tests fail")) {
            return;
        }
        // Static, as the toolkit takes argc by reference and may keep argv beyond this call.
        static int argc = 1;
        static char name[] = "view_test";
        static char* argv[] = {name, nullptr};
        // wxEntryStart uses an instance already set; wxEntryCleanup deletes it.
        wxApp::SetInstance(new ToolkitApp());
        g_ready = wxEntryStart(argc, argv) && wxTheApp->CallOnInit();
        if (!g_ready) {
            std::fprintf(stderr, "view_test: the toolkit did not start on display %s\n", display);
        }
        if (g_ready) {
            wxInitAllImageHandlers();
        }
    }
    void TearDown() override {
        if (g_ready) {
            wxTheApp->OnExit();
            wxEntryCleanup();
            g_ready = false;
        }
    }
};

// The initialiser registers the environment before main runs; googletest owns and deletes it.
const auto* g_env = ::testing::AddGlobalTestEnvironment(new ToolkitEnvironment);

} // namespace

bool toolkitReady() {
    return g_ready;
}

bool displayGiven() {
    return g_display;
}

} // namespace viewtest
