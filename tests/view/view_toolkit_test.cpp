// The toolkit's start for the view tests: a display that will not open is tried again before
// the window tests are skipped, and the program says so.
#include "view/view_toolkit.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>

#include "support/test_support.h"

namespace {

TEST(ViewToolkit, ADisplayThatWillNotOpenIsTriedAgainAndNamed) {
    // This program again, on a display no server answers, running one window test.
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    auto r =
        fptest::runProgram({"/usr/bin/env", "-u", "WAYLAND_DISPLAY", "DISPLAY=:4711", self,
                            "--gtest_filter=ScreenDC.FilledRectangleLiesWhereTheMatricesPutIt"});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(r.out, m,
                                  std::regex("view_test: the window toolkit did not start: cannot "
                                             "open the display \":4711\" \\(([0-9]+) tries\\).*; "
                                             "the window tests are skipped")))
        << r.out;
    EXPECT_GT(std::stoi(m[1].str()), 1) << r.out;
    EXPECT_NE(r.out.find("[  SKIPPED ] ScreenDC.FilledRectangleLiesWhereTheMatricesPutIt"),
              std::string::npos)
        << r.out;
}

} // namespace
