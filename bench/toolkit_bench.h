// The start of a benchmark program whose benchmarks need the toolkit: with a display the
// toolkit is started around the run; without one those benchmarks skip with "no display".
#pragma once

#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/init.h>

#include <cstdlib>

namespace fpbench {

inline bool& toolkitStarted() {
    static bool started = false;
    return started;
}

inline bool haveToolkit(benchmark::State& state) {
    if (!toolkitStarted())
        state.SkipWithError("no display");
    return toolkitStarted();
}

// The body of main: the toolkit (when there is a display), the benchmarks, the toolkit's end.
inline int runWithToolkit(int argc, char** argv, const char* programName) {
    class BenchApp : public wxApp {
    public:
        bool OnInit() override { return true; }
    };
    benchmark::Initialize(&argc, argv);
    const char* display = std::getenv("DISPLAY");
    if (display && *display) {
        wxApp::SetInstance(new BenchApp());
        int wxArgc = 1;
        char* wxArgv[] = {const_cast<char*>(programName), nullptr};
        toolkitStarted() = wxEntryStart(wxArgc, wxArgv) && wxTheApp->CallOnInit();
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (toolkitStarted()) {
        wxTheApp->OnExit();
        wxEntryCleanup();
    }
    return 0;
}

} // namespace fpbench
