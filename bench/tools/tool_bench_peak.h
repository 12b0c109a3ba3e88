// Peak resident memory of a benchmark's timed step and of a peer program, for the tool
// benchmarks that set a tool beside an outside program (Linux: /proc, and the kernel's
// accounting of the peer alone, child_run.h), and the timed loops that read them.
#pragma once

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

#include "child_run.h"
#include "support/test_support.h"

namespace fpbench {

// Resets this process's resident high-water mark.
inline void resetPeakMemory() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

// This process's resident high-water mark in MiB.
inline double peakMemoryMiB() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

// Runs the program to its end; its exit code, and its peak resident memory in MiB (the larger
// of peakMiB and the child's own, child_run.h); output holds what it printed.
inline int runPeerWithPeak(const std::vector<std::string>& argv, double& peakMiB,
                           std::string& output) {
    const ChildRun run = runMeasured(argv, ChildOutput::Kept);
    output = run.output;
    peakMiB = std::max(peakMiB, fpbench::peakMiB(run.usage));
    return run.exitCode;
}

// This process's peak resident size so far in MiB (it only grows: read it in the order run).
inline double selfPeakSoFarMiB() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss / 1024.0;
}

// One run an iteration: `prepare` makes its state untimed (a pointer; null when the document
// could not be bound), `step` on it is timed together with its resident peak, `after` sees it
// untimed before it goes. A false step ends the benchmark with `failure`. The largest peak goes
// to the counter "peak_MiB"; the answer is whether every iteration ran.
template <class Prepare, class Step, class After>
bool timeStepsWithPeak(benchmark::State& state, const char* failure, Prepare prepare, Step step,
                       After after) {
    double peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto run = prepare();
        // The timer stays paused after a skip: the library refuses to resume it.
        if (!run) {
            state.SkipWithError("the document was not bound");
            return false;
        }
        resetPeakMemory();
        state.ResumeTiming();
        const bool ok = step(*run);
        state.PauseTiming();
        peak = std::max(peak, peakMemoryMiB());
        after(*run);
        run.reset();
        if (!ok) {
            state.SkipWithError(failure);
            return false;
        }
        state.ResumeTiming();
    }
    state.counters["peak_MiB"] = peak;
    return true;
}

template <class Prepare, class Step>
bool timeStepsWithPeak(benchmark::State& state, const char* failure, Prepare prepare, Step step) {
    return timeStepsWithPeak(state, failure, prepare, step, [](auto&) {});
}

// The peer once an iteration as a whole process, its peak from the kernel's accounting of the
// child in the counter "peak_MiB". An exit code not in `accepted` ends the benchmark with the
// peer's output; the answer is whether every run was accepted.
inline bool runPeerEachIteration(benchmark::State& state, const std::vector<std::string>& argv,
                                 std::initializer_list<int> accepted = {0}) {
    double peak = 0;
    for (auto _ : state) {
        std::string output;
        const int code = runPeerWithPeak(argv, peak, output);
        if (std::find(accepted.begin(), accepted.end(), code) == accepted.end()) {
            state.SkipWithError(("peer failed: " + argv[0] + " " + output).c_str());
            return false;
        }
    }
    state.counters["peak_MiB"] = peak;
    return true;
}

} // namespace fpbench
