// A program a benchmark runs as a child beside the toolkit (a batch command, a peer tool), its
// output thrown away, and the kernel's accounting of that child alone (wait4).
#pragma once

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <string>
#include <vector>

extern char** environ;

namespace fpbench {

// Runs argv (looked up on PATH) to its end, with the extra environment entries ("NAME=value")
// beside this process's; its own processor time and peak into usage. False when it could not
// start or did not exit by itself.
inline bool runChild(const std::vector<std::string>& argv, rusage* usage,
                     const std::vector<std::string>& extraEnv = {}) {
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::vector<char*> env;
    for (char** e = environ; *e; ++e)
        env.push_back(*e);
    for (const std::string& e : extraEnv)
        env.push_back(const_cast<char*>(e.c_str()));
    env.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return false;
    int status = 0;
    if (wait4(pid, &status, 0, usage) != pid)
        return false;
    return WIFEXITED(status);
}

// User and system time of the accounting, in seconds.
inline double cpuSeconds(const rusage& u) {
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// runChild once an iteration: the last run's processor time in the counter "cpu_s" and the
// largest peak in "peak_MiB". A run that did not exit, or that `done` (called after each run)
// finds wanting, ends the benchmark with `failure`; the answer is whether every run did.
template <class Done>
bool runChildEachIteration(benchmark::State& state, const std::vector<std::string>& argv,
                           const std::vector<std::string>& extraEnv, const char* failure,
                           Done done) {
    double cpu = 0, peak = 0;
    for (auto _ : state) {
        rusage u{};
        if (!runChild(argv, &u, extraEnv) || !done()) {
            state.SkipWithError(failure);
            return false;
        }
        cpu = cpuSeconds(u);
        peak = std::max(peak, u.ru_maxrss / 1024.0);
    }
    state.counters["cpu_s"] = cpu;
    state.counters["peak_MiB"] = peak;
    return true;
}

} // namespace fpbench
