// fphost's run: documents opened headless and into windows, scripted input from a file, and
// failures reported with the exit code.
#include <gtest/gtest.h>

#include <filesystem>

#include "view_test_support.h"

namespace {

struct FphostRun : ::testing::Test {
    void SetUp() override {
        if (!std::filesystem::exists(FP_FPHOST))
            GTEST_SKIP() << "fphost is not built";
    }
    fptest::TempDir dir_;
};

TEST_F(FphostRun, HeadlessItOpensDocumentsAndReportsTheOnesItCannot) {
    fphost_test::writeTestPdf((dir_ / "two.pdf").string(), 2);
    fptest::writeFile(dir_ / "bad.pdf", "no pdf");
    auto r = fptest::runProgram(
        {"/usr/bin/env", "-u", "DISPLAY", FP_FPHOST, "--no-plugin", (dir_ / "two.pdf").string()});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_NE(r.out.find("fphost: headless mode"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("document opened: " + (dir_ / "two.pdf").string() + " (2 pages)"),
              std::string::npos)
        << r.out;
    // A display that cannot be opened is the same as none.
    r = fptest::runProgram({"/usr/bin/env", "-u", "WAYLAND_DISPLAY", "DISPLAY=:4711", FP_FPHOST,
                            "--no-plugin", (dir_ / "two.pdf").string()});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_NE(r.out.find("fphost: headless mode"), std::string::npos) << r.out;
    r = fptest::runProgram(
        {"/usr/bin/env", "-u", "DISPLAY", FP_FPHOST, "--no-plugin", (dir_ / "bad.pdf").string()});
    EXPECT_EQ(r.exitCode, 1) << r.out;
    EXPECT_NE(r.out.find("cannot open"), std::string::npos) << r.out;
}

TEST_F(FphostRun, HeadlessItReportsThePlugInItsTablesWhatItRegisteredAndTheDocuments) {
    fphost_test::writeTestPdf((dir_ / "doc.pdf").string(), 2);
    auto r = fptest::runProgram({"/usr/bin/env", "-u", "DISPLAY", FP_FPHOST, "--plugin",
                                 FP_VIEW_TEST_PLUGIN, (dir_ / "doc.pdf").string()});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    for (const std::string& expected : {
             std::string("plug-in loaded: ") + FP_VIEW_TEST_PLUGIN,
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
        EXPECT_NE(r.out.find(expected + "\n"), std::string::npos) << r.out;
    }
    // Registrations are listed once the plug-in has built its menus, before documents open.
    EXPECT_LT(r.out.find("commands registered"), r.out.find("document opened"));
    // Without a plug-in there is nothing to list.
    r = fptest::runProgram({"/usr/bin/env", "-u", "DISPLAY", FP_FPHOST, "--no-plugin"});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(r.out.find("commands registered"), std::string::npos) << r.out;
}

TEST_F(FphostRun, TheApplicationVersionAndLanguageAreSetOnTheCommandLine) {
    auto r = fptest::runProgram({"/usr/bin/env", "-u", "DISPLAY", FP_FPHOST, "--no-plugin",
                                 "--app-version", "9.1", "--language", "DEU"});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_NE(r.out.find("  application version 9.1, language DEU\n"), std::string::npos) << r.out;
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
            {"/usr/bin/env", "-u", "DISPLAY", FP_FPHOST, "--no-plugin", c.option, c.value});
        EXPECT_EQ(r.exitCode, 2) << r.out;
        EXPECT_NE(r.out.find(c.option), std::string::npos) << r.out;
    }
    // In the host itself, the application reports what it was given.
    fphost::RunOptions o;
    o.headless = true;
    o.appVersionMajor = 7;
    o.appVersionMinor = 3;
    ASSERT_EQ(fphost::runHost(o), 0);
    ASInt16 major = 0, minor = 0;
    fphost::AVAppGetVersion(&major, &minor);
    EXPECT_EQ(major, 7);
    EXPECT_EQ(minor, 3);
    fphost::Views::reset(false);
}

TEST_F(FphostRun, WithADisplayItPlaysAScriptIntoTheDocumentWindow) {
    if (!fphost_test::haveDisplay())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";
    fphost_test::writeTestPdf((dir_ / "doc.pdf").string(), 3);
    fptest::writeFile(dir_ / "ok.txt", "# page through with the hand tool\nkey right\n"
                                       "drag 10 10 60 40 4\nclick 5 5 shift\nzoom 150\npage 3\n");
    auto r = fptest::runProgram({FP_FPHOST, "--plugin", FP_VIEW_TEST_PLUGIN, "--script",
                                 (dir_ / "ok.txt").string(), "--exit-after-script",
                                 (dir_ / "doc.pdf").string()});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_NE(r.out.find("fphost: window mode"), std::string::npos) << r.out;
    fptest::writeFile(dir_ / "bad.txt", "wiggle 1 2\n");
    r = fptest::runProgram({FP_FPHOST, "--no-plugin", "--script", (dir_ / "bad.txt").string(),
                            "--exit-after-script", (dir_ / "doc.pdf").string()});
    EXPECT_EQ(r.exitCode, 1) << r.out;
    EXPECT_NE(r.out.find("line 1: not understood"), std::string::npos) << r.out;
}

} // namespace
