// The small parent that every measured child of a benchmark runs under (child_run.h): it runs
// its arguments as a program, waits for it and writes the program's own accounting by wait4 to
// descriptor 3, then ends as the program did. A child that a benchmark starts itself counts in
// its high-water mark what it shared of the benchmark's memory until its exec (the kernel takes
// the old memory's mark at exec); under this parent it counts what it shared of this one, a few
// hundred KiB, less than any program's own.
//
// Usage: fp_child_usage PROGRAM [ARGS...]   (PROGRAM looked up on PATH; descriptor 3 open)
// Writes "exited CODE" or "signalled SIGNAL", then "user_us SYSTEM_us MAXRSS_KiB" on one line.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>

int main(int argc, char** argv) {
    if (argc < 2)
        return 127;
    const pid_t child = fork();
    if (child < 0)
        return 127;
    if (child == 0) {
        close(3);
        execvp(argv[1], argv + 1);
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child)
        return 127;
    const long long user = usage.ru_utime.tv_sec * 1000000LL + usage.ru_utime.tv_usec;
    const long long system = usage.ru_stime.tv_sec * 1000000LL + usage.ru_stime.tv_usec;
    // Without WUNTRACED the program has either exited or been ended by a signal.
    const bool exited = WIFEXITED(status);
    const int code = exited ? WEXITSTATUS(status) : WTERMSIG(status);
    dprintf(3, "%s %d %lld %lld %ld\n", exited ? "exited" : "signalled", code, user, system,
            usage.ru_maxrss);
    close(3);
    return exited ? WEXITSTATUS(status) : 128;
}
