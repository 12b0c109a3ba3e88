// The process's peak resident memory, for the content benchmarks' counters.
#pragma once

#include <fstream>
#include <string>

namespace fpbench {

// VmHWM of /proc/self/status in MiB; 0 where the kernel does not give it.
inline double peakRssMb() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

} // namespace fpbench
