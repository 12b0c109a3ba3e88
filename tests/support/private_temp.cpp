// Every test process works in a temporary folder of its own, made inside the one it was given
// (TMPDIR, else /tmp) before anything else runs and taken away when the process ends. What a
// test, the code under test and the programs it starts (Python, Ghostscript, fphost) leave in
// the temporary folder goes with the process, and tests run side by side never meet in a file
// of a fixed name there (the marks layer of a job without a folder, the download folder).
// With FP_TEST_KEEP set the process keeps the folder it was given, so everything stays to look at.
#include <stdlib.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

namespace {

// Plain storage: the folder is made before any constructor of the program's own objects runs.
char g_folder[4096];
pid_t g_owner = 0;

void removeFolder() {
    // A forked child that exits through exit() leaves the folder to the process that made it.
    if (getpid() != g_owner)
        return;
    std::error_code ec;
    std::filesystem::remove_all(g_folder, ec);
}

__attribute__((constructor(101))) void makeFolder() {
    if (const char* keep = getenv("FP_TEST_KEEP"); keep && *keep)
        return;
    const char* given = getenv("TMPDIR");
    const int n = std::snprintf(g_folder, sizeof g_folder, "%s/fptmp-XXXXXX",
                                given && *given ? given : "/tmp");
    if (n <= 0 || n >= static_cast<int>(sizeof g_folder) || !mkdtemp(g_folder))
        return; // the given folder stays the process's
    setenv("TMPDIR", g_folder, 1);
    g_owner = getpid();
    atexit(removeFolder);
}

} // namespace
