// The toolkit's start for the view tests: without a display the window tests are skipped; a
// display that will not open is tried again, named, and fails the window tests (a skip would
// count a broken run as passed).
#include "view/view_toolkit.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

constexpr const char* kWindowTest = "ScreenDC.FilledRectangleLiesWhereTheMatricesPutIt";

TEST(ViewToolkit, NoDisplaySkipsTheWindowTests) {
    // This program again, without a display, running one window test.
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    auto r = fptest::runProgram({"/usr/bin/env", "-u", "WAYLAND_DISPLAY", "-u", "DISPLAY", self,
                                 std::string("--gtest_filter=") + kWindowTest});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_NE(r.out.find(std::string("[  SKIPPED ] ") + kWindowTest), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("did not start"), std::string::npos) << r.out;
}

TEST(ViewToolkit, ADisplayThatWillNotOpenIsTriedAgainNamedAndFailsTheWindowTests) {
    // This program again, on a display no server answers, running one window test.
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    auto r = fptest::runProgram({"/usr/bin/env", "-u", "WAYLAND_DISPLAY", "DISPLAY=:4711", self,
                                 std::string("--gtest_filter=") + kWindowTest});
    EXPECT_NE(r.exitCode, 0) << r.out;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(r.out, m,
                                  std::regex("view_test: the window toolkit did not start: cannot "
                                             "open the display \":4711\" \\(([0-9]+) tries\\).*; "
                                             "the window tests fail")))
        << r.out;
    EXPECT_GT(std::stoi(m[1].str()), 1) << r.out;
    EXPECT_NE(r.out.find(std::string("[  FAILED  ] ") + kWindowTest), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("[  SKIPPED ]"), std::string::npos) << r.out;
}

} // namespace
