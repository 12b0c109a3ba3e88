// One host session with the plug-in's code linked into the test program, run in a child
// process (the toolkit starts and ends once per process, as in the host).
#pragma once

#include <sys/types.h>

#include <functional>
#include <map>
#include <ostream>
#include <string>

#include "fpsdk/calls.h"

namespace fphost {
class PlugIn;
}

namespace shelltest {

bool haveDisplay();
// Makes the plug-in's images and texts visible to the plug-in linked into the test program.
void linkResources();
// Runs the host's GLib loop and the toolkit's pending events until both are idle.
void pump(int rounds = 100);
// Saves the shown windows' own drawn images, each at its place on the screen, as a PNG, for a
// look at the windows after a run (never compared); the file's folder is made when missing.
void screenshot(const std::string& path);
// Runs the GLib loop, sleeping until an event comes, until `done` holds or `ms` passed; true
// when `done` holds. Every change a window test waits for arrives through the loop, so the
// condition is asked again after each dispatch.
bool runLoopUntil(const std::function<bool()>& done, int ms);
// A minimal PDF of that many 200 x 200 pages.
std::string pdfOfPages(int pages);
// Executes the host's menu item as the menu bar does; false when it has no such enabled item.
bool runMenuItem(const char* name);

// Runs `child` in a forked process with the settings folders pointed at `userData`; `child`
// writes "key=value" lines into the report, which the parent reads back, with the child's exit
// code as "exit".
std::map<std::string, std::string> runChildSession(const std::string& userData,
                                                   const std::function<void(std::ostream&)>& child);
// A screen of its own with a window manager (Xvfb and openbox), for the toolkit of a child
// session: windows are placed and framed as on a user's desktop, and the shared test display is
// left alone. Made in the child before the toolkit starts; DISPLAY points at it while it lives.
// With no manager the screen places and sizes each window exactly as its client asks, as do the
// managers that leave a client's own resize alone: what keeps a window on the screen then is
// the window's own doing.
class PrivateDesktop {
public:
    enum class Manager { Openbox, Absent };
    PrivateDesktop(int width, int height, Manager manager = Manager::Openbox);
    ~PrivateDesktop();
    PrivateDesktop(const PrivateDesktop&) = delete;
    PrivateDesktop& operator=(const PrivateDesktop&) = delete;
    // The screen takes clients and its window manager, if any, manages it.
    bool ready() const { return ready_; }

private:
    pid_t server_ = -1, manager_ = -1;
    int managerOutput_ = -1;
    bool ready_ = false;
};

// Unloads the plug-in and reports what it left registered: "after.notifications" and
// "after.idle", and whether the host's active tool is still one of the plug-in's as
// "after.activeOwnTool".
void unloadAndReport(std::ostream& report, fphost::PlugIn& plugin);

// Starts the host with windows and the plug-in, sends the host's "initialised" notification,
// opens `pdf` (when not empty) and runs `body`, which writes "key=value" lines. Unload results
// are added as "after.notifications", "after.idle" and "after.activeOwnTool"; the child's
// exit code as "exit".
std::map<std::string, std::string>
runInProcessSession(const std::string& userData, const std::string& pdf,
                    const std::function<void(std::ostream&, AVDoc)>& body);

} // namespace shelltest
