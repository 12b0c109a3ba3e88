// fphost ends on SIGTERM as desktop programs end: at once, asking nothing, whatever is open (an
// unchanged or a changed document, a tool window) and in the middle of a batch run, leaving
// every file either as it was or whole. Real processes, signalled once they show the state
// (their windows as the X server lists them, their results on disk).
#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>
#include <string>
#include <vector>

#include "view_test_support.h"

using fphost_test::fphostProgram;
using fphost_test::viewTestPlugin;

namespace {

// A shown window of the process whose title matches `title` (a regular expression), as the X
// server lists it.
bool showsWindowTitled(pid_t pid, const std::string& title) {
    auto r = fptest::runProgram({"xdotool", "search", "--all", "--onlyvisible", "--pid",
                                 std::to_string(pid), "--name", title});
    return r.exitCode == 0 && !r.out.empty();
}

// The host's temporary files left in a folder.
std::vector<std::string> leftTemporaries(const std::filesystem::path& folder) {
    std::vector<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        if (e.path().filename().string().rfind(".fphost-", 0) == 0)
            left.push_back(e.path().filename().string());
    return left;
}

} // namespace

TEST(EndingSignals, TheHostWithWindowsEndsOnSigtermAskingNothing) {
    if (!fphost_test::haveDisplay() || !fptest::haveProgram("xdotool"))
        GTEST_SKIP() << "needs a display (run under xvfb-run) and xdotool";
    struct Case {
        const char* what;
        std::string plugin;
        const char* change; // the environment's setting that changes the document at its open
        const char* shown;  // the window the state shows in
    };
    std::vector<Case> cases = {
        {"an unchanged document", viewTestPlugin(), nullptr, "^signalled\\.pdf$"},
        {"a changed document", viewTestPlugin(), "FPTEST_CHANGE_ON_OPEN=1", "^\\*signalled\\.pdf$"},
    };
#ifdef FP_WX_TEST_PLUGIN_IN_BUILD
    cases.push_back(
        {"a tool window open", fphost_test::wxTestPlugin(), nullptr, "^wx over the host$"});
#endif
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fptest::TempDir dir;
        const std::filesystem::path doc = dir / "signalled.pdf";
        fphost_test::writeTestPdf(doc.string(), 3);
        const std::string before = fptest::readFile(doc);
        std::vector<std::string> argv = {"/usr/bin/env",
                                         "KV_STD_USERDATA=" + (dir / "user").string(),
                                         "XDG_CONFIG_HOME=" + (dir / "config").string()};
        if (c.change)
            argv.push_back(c.change);
        for (const std::string& a : {fphostProgram(), std::string("--plugin"), c.plugin,
                                     std::string("--language"), std::string("DEU"), doc.string()})
            argv.push_back(a);
        fptest::BackgroundRun host(argv, dir / "output.txt");
        ASSERT_TRUE(host.waitFor([&] { return showsWindowTitled(host.pid(), c.shown); }))
            << host.output();
        ASSERT_EQ(kill(host.pid(), SIGTERM), 0);
        EXPECT_EQ(host.endingSignal(), SIGTERM) << host.output();
        EXPECT_EQ(fptest::readFile(doc), before); // nothing saved, nothing half written
        EXPECT_EQ(leftTemporaries(dir.path()), std::vector<std::string>{});
    }
}

// A batch run signalled while it saves a result ends there, by the signal: every result it
// wrote is whole (qpdf reads it), and the temporary file of the save in progress is not left
// behind. So for each signal that ends a process without a fault of its own: the user's
// (SIGTERM, SIGQUIT, SIGUSR1), a CPU-time limit's (SIGXCPU) and a closed pipe's (SIGPIPE).
TEST(EndingSignals, ABatchRunEndsOnEachEndingSignalLeavingOnlyWholeFiles) {
    if (!fptest::haveProgram("qpdf"))
        GTEST_SKIP() << "needs qpdf";
    struct Case {
        const char* name;
        int signal;
    } cases[] = {{"SIGTERM", SIGTERM},
                 {"SIGQUIT", SIGQUIT},
                 {"SIGUSR1", SIGUSR1},
                 {"SIGXCPU", SIGXCPU},
                 {"SIGPIPE", SIGPIPE}};
    fptest::TempDir dir;
    // Files large enough that a save lasts long enough to be seen under way.
    constexpr int kFiles = 12;
    const std::string first = (dir / "in0.pdf").string();
    fphost_test::writeTestPdf(first, 4000);
    std::vector<std::string> inputs = {first};
    for (int i = 1; i < kFiles; ++i) {
        inputs.push_back((dir / ("in" + std::to_string(i) + ".pdf")).string());
        std::filesystem::copy_file(first, inputs.back());
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path out = dir / c.name;
        // No core file for the signals whose default writes one.
        std::vector<std::string> argv = {"/bin/sh",
                                         "-c",
                                         "ulimit -c 0; exec \"$@\"",
                                         "sh",
                                         "/usr/bin/env",
                                         "-u",
                                         "DISPLAY",
                                         "-u",
                                         "WAYLAND_DISPLAY",
                                         fphostProgram(),
                                         "batch",
                                         "--plugin",
                                         viewTestPlugin(),
                                         "FPTEST_BATCH",
                                         "-o",
                                         out.string()};
        argv.insert(argv.end(), inputs.begin(), inputs.end());
        fptest::BackgroundRun batch(argv, dir / (std::string(c.name) + ".txt"));
        auto results = [&] {
            int n = 0;
            std::error_code ec;
            for (const auto& e : std::filesystem::directory_iterator(out, ec))
                n += e.path().extension() == ".pdf" ? 1 : 0;
            return n;
        };
        ASSERT_TRUE(batch.waitFor([&] {
            std::error_code ec;
            return std::filesystem::is_directory(out, ec) && !leftTemporaries(out).empty();
        })) << batch.output();
        ASSERT_EQ(kill(batch.pid(), c.signal), 0);
        EXPECT_EQ(batch.endingSignal(), c.signal) << batch.output();
        EXPECT_LT(results(), kFiles); // it ended before the run was done
        EXPECT_EQ(leftTemporaries(out), std::vector<std::string>{});
        for (const auto& e : std::filesystem::directory_iterator(out)) {
            SCOPED_TRACE(e.path().string());
            auto check = fptest::runProgram({"qpdf", "--check", e.path().string()});
            EXPECT_EQ(check.exitCode, 0) << check.out;
        }
    }
}

// A file-size limit reached while a result is saved fails that file, saying why, where it would
// end the process by SIGXFSZ with the save's temporary file left behind: no temporary file
// stays, no result is written, and the run ends with exit code 1.
TEST(EndingSignals, AFileSizeLimitFailsTheSaveAndLeavesNoTemporaryFile) {
    fptest::TempDir dir;
    const std::string input = (dir / "in.pdf").string();
    fphost_test::writeTestPdf(input, 400);
    const std::filesystem::path out = dir / "out";
    const auto r = fptest::runProgram({"/bin/sh", "-c", "ulimit -f 16; exec \"$@\"", "sh",
                                       "/usr/bin/env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY",
                                       fphostProgram(), "batch", "--plugin", viewTestPlugin(),
                                       "FPTEST_BATCH", "-o", out.string(), input});
    EXPECT_EQ(r.exitCode, 1) << r.out;
    EXPECT_NE(r.out.find("larger than the system allows"), std::string::npos) << r.out;
    std::error_code ec;
    std::vector<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(out, ec))
        left.push_back(e.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{});
}
