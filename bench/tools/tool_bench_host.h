// The set-up of the tool benchmarks that run a tool's model or panel in the host's window:
// a user-data folder of the run's own and the program's main around the benchmarks.
#pragma once

#include <benchmark/benchmark.h>

#include <filesystem>

#include "support/test_support.h"
#include "support/window_check.h"
#include "toolui/settings_file.h"
#include "toolui/tool_environment.h"
#include "toolui/toolui_environment.h"

namespace fpbench {

// A user-data folder of the run's own over the program's plug-in folder, with an empty
// preference file read as the tools read theirs (a batch command pointed at `user` reads the
// same). Made once the host runs; `dir` takes the benchmark's files.
struct ToolBenchEnvironment {
    ToolBenchEnvironment() : own(ToolEnvironment::Get()->PluginFolder()) {
        std::filesystem::create_directories(user.path() / "Config");
        fptest::writeFile(user.path() / "Config" / "Folioprep21.prefs", "");
        ReadSettings("Folioprep21.prefs");
    }
    fptest::UserData user;
    fptest::OwnEnvironment own;
    fptest::TempDir dir;
};

// The body of main: the host's window (benchmarks that need it skip without a display), the
// English string table, `setUp` (what the benchmarks share, made before any is timed), the
// benchmarks, the host's end.
inline int runInWindowHost(int argc, char** argv, void (*setUp)() = nullptr) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    fptest::startWindowHost();
    LoadStringTable("ENU");
    if (setUp)
        setUp();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fptest::stopWindowHost();
    return 0;
}

} // namespace fpbench
