// Init and unload of the plug-in's code in an in-process host, with and without a display: the
// batch event object exists either way and is released at unload, and nothing stays registered.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <string>

#include "base/tool_factories.h"
#include "core/host.h"
#include "core/notifications.h"
#include "core/plugin_loader.h"
#include "in_process_session.h"
#include "shell/plugin_main.h"
#include "support/test_support.h"
#include "views/view_state.h"

namespace {

// Forks a child that plays the host: it starts the plug-in, sends the start-up notification,
// unloads it and writes what it saw as key=value lines, which the parent reads back into a map for
// the test to check. These counters are raised by the fake batch object inside the child. The
// parent's copies stay 0 after the fork, so the counts travel only through the report file.
int g_created = 0, g_unregistered = 0, g_deleted = 0;

class FakeBatch : public BatchEvents {
public:
    FakeBatch() { ++g_created; }
    ~FakeBatch() override { ++g_deleted; }
    void UnregisterNotifications() override { ++g_unregistered; }
};

BatchEvents* makeBatch() {
    return new FakeBatch();
}

std::map<std::string, std::string> runLifecycle(bool withDisplay, const std::string& userData) {
    fptest::TempDir dir;
    std::string reportPath = (dir / "report.txt").string();
    pid_t pid = fork();
    if (pid == 0) {
        setenv("KV_STD_USERDATA", userData.c_str(), 1);
        if (!withDisplay)
            unsetenv("DISPLAY");
        std::ofstream report(reportPath);
        // Registered before the plug-in starts, so that the batch object it asks for is the
        // counting fake.
        RegisterBatchEventsFactory(makeBatch);
        fphost::Host::reset();
        fphost::Views::reset(withDisplay);
        fphost::Views& views = fphost::Views::instance();
        fphost::PlugIn plugin = fphost::PlugIn::start(&PlugInMain, "folioprep21 (in-process)",
                                                      withDisplay ? views.mainWindow : nullptr);
        report << "running=" << (plugin.state() == fphost::PlugIn::State::Running) << "\n";
        fphost::Notifications::instance().notify(AVAppDidInitializeNSEL);
        shelltest::pump();
        report << "created=" << g_created << "\n";
        report << "toolbar="
               << (views.findMenuItem(
                       fphost::Host::instance().atomFromString("KRVS:GeometryMenu21")) != nullptr)
               << "\n";
        // Taken before unload, because the notification count for this extension is asked for
        // afterwards.
        ExtensionID ext = plugin.extension();
        plugin.unload();
        report << "unregistered=" << g_unregistered << "\n";
        report << "deleted=" << g_deleted << "\n";
        report << "notifications=" << fphost::Notifications::instance().count(ext) << "\n";
        // Closed by hand: _exit runs no destructors, so buffered lines would otherwise be lost.
        report.close();
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    std::map<std::string, std::string> out;
    std::ifstream in(reportPath);
    std::string line;
    while (std::getline(in, line)) {
        size_t eq = line.find('=');
        if (eq != std::string::npos)
            out[line.substr(0, eq)] = line.substr(eq + 1);
    }
    // A child ended by a signal gives -1. Keys it never wrote read as empty strings through
    // operator[], so they fail the comparisons.
    out["exit"] = std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    return out;
}

} // namespace

TEST(PluginLifecycle, BatchObjectWithAndWithoutUserInterface) {
    struct Case {
        bool display;
        const char* menus;
    };
    // Without a display the menu item must be missing, while the batch object is still expected
    // once.
    const Case cases[] = {{true, "1"}, {false, "0"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.display ? "display" : "headless");
        // Moves on instead of skipping the test, so the headless case still runs on a machine
        // without a display.
        if (c.display && !shelltest::haveDisplay())
            continue;
        fptest::TempDir user;
        auto r = runLifecycle(c.display, user.path().string());
        ASSERT_EQ(r["exit"], "0");
        EXPECT_EQ(r["running"], "1");
        EXPECT_EQ(r["created"], "1");
        EXPECT_EQ(r["toolbar"], c.menus);
        EXPECT_EQ(r["unregistered"], "1");
        EXPECT_EQ(r["deleted"], "1");
        EXPECT_EQ(r["notifications"], "0");
    }
}
