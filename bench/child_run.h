// A program a benchmark runs as a child beside the toolkit (a batch command, a peer tool), and
// the kernel's accounting of that child alone: its processor time and its peak, by wait4.
//
// The child runs under a small parent of its own (bench/fp_child_usage of the build, made from
// bench/child_usage.cpp), which hands back its accounting: a child that the benchmark started
// itself would count in its high-water mark what it shared of the benchmark's memory until its
// exec, whatever way it is started (fork, vfork, posix_spawn), so a small program run from a
// large benchmark would peak at the benchmark's size.
#pragma once

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "support/test_support.h"

extern char** environ;

namespace fpbench {

// Whether a child's output (its standard output and error together) is kept or thrown away.
enum class ChildOutput : bool { Discarded, Kept };

// What a child run gave: whether it started and exited by itself, its exit code, its own
// accounting (ru_utime, ru_stime and ru_maxrss filled) and, when kept, its output.
struct ChildRun {
    bool exited = false;
    int exitCode = -1;
    rusage usage{};
    std::string output;
};

namespace detail {

// A descriptor moved above the standard three and descriptor 3, closed on exec.
inline int movedHigh(int fd) {
    const int high = fcntl(fd, F_DUPFD_CLOEXEC, 10);
    close(fd);
    return high;
}

inline std::string readAll(int fd) {
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) != 0;) {
        if (n < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        text.append(buffer, size_t(n));
    }
    return text;
}

} // namespace detail

// Runs argv (looked up on PATH) to its end under the small parent, with the extra environment
// entries ("NAME=value") beside this process's; exit code 127 when the program could not start
// (as a shell gives it).
inline ChildRun runMeasured(const std::vector<std::string>& argv,
                            ChildOutput output = ChildOutput::Discarded,
                            const std::vector<std::string>& extraEnv = {}) {
    ChildRun run;
    if (argv.empty())
        return run;
    std::string wrapper = fptest::builtFile("bench/fp_child_usage");
    std::vector<char*> args;
    args.push_back(wrapper.data());
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::vector<char*> env;
    for (char** e = environ; *e; ++e)
        env.push_back(*e);
    for (const std::string& e : extraEnv)
        env.push_back(const_cast<char*>(e.c_str()));
    env.push_back(nullptr);
    int usagePipe[2], outputPipe[2] = {-1, -1};
    if (pipe2(usagePipe, O_CLOEXEC) != 0)
        return run;
    usagePipe[0] = detail::movedHigh(usagePipe[0]);
    usagePipe[1] = detail::movedHigh(usagePipe[1]);
    const bool kept = output == ChildOutput::Kept && pipe2(outputPipe, O_CLOEXEC) == 0;
    if (kept) {
        outputPipe[0] = detail::movedHigh(outputPipe[0]);
        outputPipe[1] = detail::movedHigh(outputPipe[1]);
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (kept) {
        posix_spawn_file_actions_adddup2(&actions, outputPipe[1], 1);
        posix_spawn_file_actions_adddup2(&actions, outputPipe[1], 2);
    } else {
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    }
    posix_spawn_file_actions_adddup2(&actions, usagePipe[1], 3);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    close(usagePipe[1]);
    if (kept) {
        close(outputPipe[1]);
        if (spawned == 0)
            run.output = detail::readAll(outputPipe[0]);
        close(outputPipe[0]);
    }
    int status = 0;
    rusage parent{};
    const bool waited = spawned == 0 && wait4(pid, &status, 0, &parent) == pid;
    const std::string report = waited ? detail::readAll(usagePipe[0]) : std::string();
    close(usagePipe[0]);
    char how[16] = {0};
    int code = 0;
    long long user = 0, system = 0;
    long peak = 0;
    if (std::sscanf(report.c_str(), "%15s %d %lld %lld %ld", how, &code, &user, &system, &peak) !=
        5)
        return run;
    run.exited = std::strcmp(how, "exited") == 0;
    run.exitCode = run.exited ? code : -1;
    run.usage.ru_utime = {time_t(user / 1000000), suseconds_t(user % 1000000)};
    run.usage.ru_stime = {time_t(system / 1000000), suseconds_t(system % 1000000)};
    run.usage.ru_maxrss = peak;
    return run;
}

// Runs argv to its end, its output thrown away, with the extra environment entries beside this
// process's; its own processor time and peak into usage. False when it could not start or did
// not exit by itself.
inline bool runChild(const std::vector<std::string>& argv, rusage* usage,
                     const std::vector<std::string>& extraEnv = {}) {
    const ChildRun run = runMeasured(argv, ChildOutput::Discarded, extraEnv);
    *usage = run.usage;
    return run.exited && run.exitCode != 127;
}

// User and system time of the accounting, in seconds.
inline double cpuSeconds(const rusage& u) {
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// The accounting's peak resident size in MiB.
inline double peakMiB(const rusage& u) {
    return double(u.ru_maxrss) / 1024.0;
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
        peak = std::max(peak, peakMiB(u));
    }
    state.counters["cpu_s"] = cpu;
    state.counters["peak_MiB"] = peak;
    return true;
}

} // namespace fpbench
