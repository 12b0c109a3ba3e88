// Each test process's temporary folder is its own and goes with it, with everything the test
// and the programs it starts left there.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

std::string tempFolder() {
    const char* t = std::getenv("TMPDIR");
    return t ? t : "";
}

} // namespace

// Run only as the child of the test below: leaves a file of a fixed name, a Python folder and
// a test folder that a forked child made, and says where.
TEST(TestProcesses, DISABLED_LeaveFilesInTheTemporaryFolder) {
    const fs::path folder = tempFolder();
    std::ofstream(folder / "Marks.pdf") << "left";
    const fptest::RunResult py =
        fptest::runProgram({"python3", "-c", "import tempfile; print(tempfile.mkdtemp())"});
    std::cout << "folder=" << folder.string() << "\npython=" << py.out;
}

TEST(TestProcesses, EachWorksInATemporaryFolderOfItsOwnThatGoesWithIt) {
    const fs::path mine = tempFolder();
    ASSERT_FALSE(mine.empty());
    EXPECT_EQ(mine.filename().string().rfind("fptmp-", 0), 0u) << mine;
    EXPECT_TRUE(fs::is_directory(mine)) << mine;

    const fptest::RunResult child =
        fptest::runProgram({fs::read_symlink("/proc/self/exe").string(),
                            "--gtest_also_run_disabled_tests",
                            "--gtest_filter=TestProcesses.DISABLED_LeaveFilesInTheTemporaryFolder"});
    ASSERT_EQ(child.exitCode, 0) << child.out;
    std::istringstream lines(child.out);
    fs::path folder, python;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("folder=", 0) == 0)
            folder = line.substr(7);
        if (line.rfind("python=", 0) == 0)
            python = line.substr(7);
    }
    ASSERT_FALSE(folder.empty()) << child.out;
    ASSERT_FALSE(python.empty()) << child.out;
    // Its own folder inside this one, the Python folder inside that, all gone with the child.
    EXPECT_EQ(folder.parent_path(), mine);
    EXPECT_EQ(python.parent_path(), folder);
    EXPECT_FALSE(fs::exists(folder)) << folder;
    EXPECT_TRUE(fs::is_directory(mine));
}
