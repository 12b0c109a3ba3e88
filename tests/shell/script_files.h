// The PDF files a script of tests/support writes into one archive, for the batch road tests.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace shelltest {

// The script's archive (made once per build folder through runProgramOnce) unpacked into
// `folder`/in: its PDF files, sorted by name. Failures are test failures.
inline std::vector<std::filesystem::path> unpackedScriptFiles(const std::string& script,
                                                              const std::filesystem::path& folder) {
    namespace fs = std::filesystem;
    const fs::path archive = folder / (fs::path(script).stem().string() + ".tar");
    // The cached archive is copied in only where its folder is there already.
    fs::create_directories(folder);
    const auto r = fptest::runProgramOnce(
        {fptest::python3(), (fptest::sourceDir() / "tests/support" / script).string(),
         archive.string()},
        archive);
    EXPECT_EQ(r.exitCode, 0) << r.out;
    const fs::path in = folder / "in";
    fs::create_directories(in);
    const auto x = fptest::runProgram({"tar", "-xf", archive.string(), "-C", in.string()});
    EXPECT_EQ(x.exitCode, 0) << x.out;
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(in))
        if (e.path().extension() == ".pdf")
            files.push_back(e.path());
    std::sort(files.begin(), files.end());
    return files;
}

} // namespace shelltest
