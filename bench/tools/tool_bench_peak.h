// Peak resident memory of a benchmark's timed step and of a peer program, for the tool
// benchmarks that set a tool beside an outside program (Linux: /proc and the kernel's child
// accounting).
#pragma once

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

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

// Runs the program to its end; its exit code, and its peak resident memory in MiB.
inline int runPeerWithPeak(const std::vector<std::string>& argv, double& peakMiB,
                           std::string& output) {
    std::vector<std::string> wrapped = {
        "/usr/bin/python3", "-c",
        "import resource, subprocess, sys\n"
        "r = subprocess.run(sys.argv[1:])\n"
        "print(resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss)\n"
        "sys.exit(r.returncode)\n"};
    wrapped.insert(wrapped.end(), argv.begin(), argv.end());
    const auto r = fptest::runProgram(wrapped);
    output = r.out;
    // The last line is the peak in KiB.
    const std::string out = r.out.substr(0, r.out.find_last_not_of(" \n") + 1);
    const size_t line = out.find_last_of('\n');
    try {
        peakMiB = std::max(peakMiB, std::stod(out.substr(line == std::string::npos ? 0 : line + 1)) / 1024.0);
    } catch (const std::exception&) {
    }
    return r.exitCode;
}

} // namespace fpbench
