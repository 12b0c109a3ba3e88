// fphost's run: documents opened headless and into windows, scripted input from a file,
// failures reported with the exit code, and the toolkit loaded only for windows.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "view_test_support.h"

using fphost_test::fphostProgram;
using fphost_test::viewTestPlugin;

namespace {

// Runs the built fphost program as a child process and judges it by its exit code and the text it
// printed. Each test writes its inputs into the fixture's temporary folder, then builds an
// argument list, often led by /usr/bin/env so that display variables change for the child alone.
// One test also calls runHost inside the test process and then asks the application API directly.
// Tests that need windows skip themselves when there is no display.
struct FphostRun : ::testing::Test {
    void SetUp() override {
        // A skip in SetUp also keeps the test body from running, so the tests below need not look
        // for the program themselves.
        if (!std::filesystem::exists(fphostProgram()))
            GTEST_SKIP() << "fphost is not built";
    }
    fptest::TempDir dir_;
};

TEST_F(FphostRun, HeadlessItOpensDocumentsAndReportsTheOnesItCannot) {
    fphost_test::writeTestPdf((dir_ / "two.pdf").string(), 2);
    fptest::writeFile(dir_ / "bad.pdf", "no pdf");
    // Dropping DISPLAY for the child alone means the run finds no X display even when the tests
    // themselves run under one.
    auto r = fptest::runProgram({"/usr/bin/env", "-u", "DISPLAY", fphostProgram(), "--no-plugin",
                                 "--verbose", (dir_ / "two.pdf").string()});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_NE(r.out.find("fphost: headless mode"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("document opened: " + (dir_ / "two.pdf").string() + " (2 pages)"),
              std::string::npos)
        << r.out;
    // A display that cannot be opened is the same as none, and the run says why.
    r = fptest::runProgram({"/usr/bin/env", "-u", "WAYLAND_DISPLAY", "DISPLAY=:4711",
                            fphostProgram(), "--no-plugin", "--verbose",
                            (dir_ / "two.pdf").string()});
    // WAYLAND_DISPLAY was cleared too, since a toolkit able to start on Wayland might never report
    // the bad X display.
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_NE(r.out.find("fphost: headless mode"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("the window toolkit did not start: cannot open the display \":4711\""),
              std::string::npos)
        << r.out;
    r = fptest::runProgram({"/usr/bin/env", "-u", "DISPLAY", fphostProgram(), "--no-plugin",
                            (dir_ / "bad.pdf").string()});
    // One document that cannot be opened makes the run end with 1; bad options end with 2, as a
    // later test expects.
    EXPECT_EQ(r.exitCode, 1) << r.out;
    EXPECT_NE(r.out.find("cannot open"), std::string::npos) << r.out;
}

// The libraries of the toolkit and the drawing stack under it, by the start of their names.
bool namesAToolkitLibrary(const std::string& text, std::string& which) {
    // Names without a version match any version, and libpango also catches libpangocairo. The
    // first hit in list order wins, not the first in the text: with libpango printed before
    // libcairo, which becomes libcairo. Without a hit, which is left as it was.
    for (const char* lib :
         {"libgtk-3", "libgdk-3", "libgdk_pixbuf", "libcairo", "libpango", "libatk", "libepoxy"}) {
        if (text.find(lib) != std::string::npos) {
            which = lib;
            return true;
        }
    }
    return false;
}

TEST_F(FphostRun, WithoutWindowsTheToolkitIsNeverLoaded) {
    // What the program needs at start: the dynamic loader lists it without running the program.
    auto r = fptest::runProgram({"/usr/bin/env", "LD_TRACE_LOADED_OBJECTS=1", fphostProgram()});
    ASSERT_EQ(r.exitCode, 0) << r.out;
    // Proves that the listing worked: with empty output the check for absent toolkit libraries
    // below would pass for nothing.
    ASSERT_NE(r.out.find("libglib-2.0"), std::string::npos) << r.out;
    std::string which;
    EXPECT_FALSE(namesAToolkitLibrary(r.out, which)) << which << " in\n" << r.out;

    // And what headless runs load while they work: opening a document, a batch run.
    fphost_test::writeTestPdf((dir_ / "doc.pdf").string(), 2);
    struct Case {
        const char* what;
        std::vector<std::string> args;
    };
    const Case cases[] = {
        {"--headless", {"--headless", "--no-plugin", (dir_ / "doc.pdf").string()}},
        {"no display", {"--no-plugin", (dir_ / "doc.pdf").string()}},
        {"batch", {"batch", "--no-plugin", "--list"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both display variables are cleared in each case, the --headless one included.
        // LD_DEBUG=libs makes the loader trace library searches and initialiser calls, also for
        // libraries opened while the program runs, which the listing at start cannot show.
        std::vector<std::string> argv{
            "/usr/bin/env",  "-u",           "DISPLAY", "-u", "WAYLAND_DISPLAY",
            "LD_DEBUG=libs", fphostProgram()};
        // The case's arguments must follow the program name; what stands before it is read by env.
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        r = fptest::runProgram(argv);
        EXPECT_EQ(r.exitCode, 0) << r.out;
        // The checks below look for names that must be absent, so they mean something only if
        // there is a trace. Hence an ASSERT, which ends the test here.
        ASSERT_NE(r.out.find("calling init"), std::string::npos) << "no loader trace\n" << r.out;
        // Any mention counts, a search for the library as well as its initialiser call.
        EXPECT_EQ(r.out.find("fphost_windows"), std::string::npos) << r.out;
        EXPECT_FALSE(namesAToolkitLibrary(r.out, which)) << which << " in\n" << r.out;
    }
}

TEST_F(FphostRun, WithADisplayAWindowModuleThatCannotLoadIsNamedAndTheRunGoesOnHeadless) {
    // Window mode, expected at the end of this test, cannot start without a display.
    if (!fphost_test::haveDisplay())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";
    fphost_test::writeTestPdf((dir_ / "doc.pdf").string(), 1);
    fptest::writeFile(dir_ / "not_a_module.so", "not a shared object");
    // Two ways to fail: no file at all, and a file that is no shared object. Both must give the
    // same message with the module's path; the reason after the last colon is not compared.
    for (const std::string& module :
         {(dir_ / "missing.so").string(), (dir_ / "not_a_module.so").string()}) {
        SCOPED_TRACE(module);
        auto r =
            fptest::runProgram({"/usr/bin/env", "FPHOST_WINDOW_MODULE=" + module, fphostProgram(),
                                "--no-plugin", "--verbose", (dir_ / "doc.pdf").string()});
        EXPECT_EQ(r.exitCode, 0) << r.out;
        EXPECT_NE(r.out.find("fphost: cannot load the window module " + module + ": "),
                  std::string::npos)
            << r.out;
        EXPECT_NE(r.out.find("fphost: headless mode"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("document opened: "), std::string::npos) << r.out;
    }
    // The module that was built loads, and the document opens in a window.
    auto r = fptest::runProgram({fphostProgram(), "--no-plugin", "--verbose", "--exit-after-script",
                                 "--script", "/dev/null", (dir_ / "doc.pdf").string()});
    // The script from /dev/null is empty, so --exit-after-script ends the run by itself; a window
    // left open would keep runProgram waiting.
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_NE(r.out.find("fphost: window mode"), std::string::npos) << r.out;
}

TEST_F(FphostRun, HeadlessItReportsThePlugInItsTablesWhatItRegisteredAndTheDocuments) {
    fphost_test::writeTestPdf((dir_ / "doc.pdf").string(), 2);
    auto r = fptest::runProgram({"/usr/bin/env", "-u", "DISPLAY", fphostProgram(), "--verbose",
                                 "--plugin", viewTestPlugin(), (dir_ / "doc.pdf").string()});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    // The std::string wrappers are needed: a braced list in a range for must hold one type, and
    // the last element is already a std::string. Each line is searched for on its own, so this
    // loop does not check their order.
    for (const std::string& expected : {
             std::string("plug-in loaded: ") + viewTestPlugin(),
             std::string("  extension: FPTest:ViewPlugin"),
             std::string("  handshake version: 0x20000"),
             std::string("  init: done"),
             std::string("  AcroView        0x60000"),
             std::string("commands registered: 4"),
             std::string("  menu item      FPTest:Item \"FP Test Item\" in Extensions"),
             std::string("  toolbar button FPTest:Button on FPTest:Bar"),
             std::string("  tool           FPTest:Tool"),
             std::string("  batch command  FPTEST_BATCH"),
             "document opened: " + (dir_ / "doc.pdf").string() + " (2 pages)",
         }) {
        SCOPED_TRACE(expected);
        // The added newline pins the end of the line; without it "commands registered: 4" would
        // also match a count of 41.
        EXPECT_NE(r.out.find(expected + "\n"), std::string::npos) << r.out;
    }
    // Registrations are listed once the plug-in has built its menus, before documents open.
    EXPECT_LT(r.out.find("commands registered"), r.out.find("document opened"));
    // Without a plug-in there is nothing to list.
    r = fptest::runProgram(
        {"/usr/bin/env", "-u", "DISPLAY", fphostProgram(), "--verbose", "--no-plugin"});
    // No document is named either, and a headless run with nothing to open still ends with 0.
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(r.out.find("commands registered"), std::string::npos) << r.out;
    // Without --verbose a run names the plug-in and the documents only.
    r = fptest::runProgram({"/usr/bin/env", "-u", "DISPLAY", fphostProgram(), "--plugin",
                            viewTestPlugin(), (dir_ / "doc.pdf").string()});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    // Compared whole rather than searched, so any extra line fails the test.
    EXPECT_EQ(r.out, "plug-in loaded: " + std::string(viewTestPlugin()) +
                         "\ndocument opened: " + (dir_ / "doc.pdf").string() + " (2 pages)\n");
}

TEST_F(FphostRun, TheApplicationVersionAndLanguageAreSetOnTheCommandLine) {
    auto r = fptest::runProgram({"/usr/bin/env", "-u", "DISPLAY", fphostProgram(), "--no-plugin",
                                 "--verbose", "--app-version", "9.1", "--language", "DEU"});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_NE(r.out.find("  application version 9.1, language DEU\n"), std::string::npos) << r.out;
    // Each value breaks a different rule: 9 lacks the minor number, 9.1x has text left over, -1.0
    // has a sign, ENGLISH is longer than a three-letter code such as DEU, and E1U has the right
    // length but holds a digit.
    struct Case {
        const char* option;
        const char* value;
    } bad[] = {{"--app-version", "9"},
               {"--app-version", "9.1x"},
               {"--app-version", "-1.0"},
               {"--language", "ENGLISH"},
               {"--language", "E1U"}};
    for (const Case& c : bad) {
        SCOPED_TRACE(std::string(c.option) + " " + c.value);
        r = fptest::runProgram(
            {"/usr/bin/env", "-u", "DISPLAY", fphostProgram(), "--no-plugin", c.option, c.value});
        EXPECT_EQ(r.exitCode, 2) << r.out;
        EXPECT_NE(r.out.find(c.option), std::string::npos) << r.out;
    }
    // In the host itself, the application reports what it was given.
    fphost::RunOptions o;
    o.headless = true;
    o.appVersionMajor = 7;
    o.appVersionMinor = 3;
    ASSERT_EQ(fphost::runHost(o), 0);
    // Zero differs from both expected numbers, so a call that writes nothing is noticed.
    ASInt16 major = 0, minor = 0;
    // Read after runHost has returned: the version has to outlast the run.
    fphost::AVAppGetVersion(&major, &minor);
    EXPECT_EQ(major, 7);
    EXPECT_EQ(minor, 3);
    // Unlike the child runs, this one leaves its state in the test process, so the views are reset
    // for the tests that follow.
    fphost::Views::reset(false);
}

TEST_F(FphostRun, WithADisplayItPlaysAScriptIntoTheDocumentWindow) {
    if (!fphost_test::haveDisplay())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";
    // Three pages, so that "page 3" at the end of the script names a page that exists.
    fphost_test::writeTestPdf((dir_ / "doc.pdf").string(), 3);
    fptest::writeFile(dir_ / "ok.txt", "# page through with the hand tool\nkey right\n"
                                       "drag 10 10 60 40 4\nclick 5 5 shift\nzoom 150\npage 3\n");
    auto r = fptest::runProgram({fphostProgram(), "--verbose", "--plugin", viewTestPlugin(),
                                 "--script", (dir_ / "ok.txt").string(), "--exit-after-script",
                                 (dir_ / "doc.pdf").string()});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_NE(r.out.find("fphost: window mode"), std::string::npos) << r.out;
    fptest::writeFile(dir_ / "bad.txt", "wiggle 1 2\n");
    r = fptest::runProgram({fphostProgram(), "--no-plugin", "--script", (dir_ / "bad.txt").string(),
                            "--exit-after-script", (dir_ / "doc.pdf").string()});
    // A script line that is not understood ends the run with 1, like a document that fails, not
    // with the 2 of a bad option. Script lines are counted from 1.
    EXPECT_EQ(r.exitCode, 1) << r.out;
    EXPECT_NE(r.out.find("line 1: not understood"), std::string::npos) << r.out;
}

} // namespace
