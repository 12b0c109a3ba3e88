// A folder of the process's own in the temporary folder (TMPDIR, else /tmp) for the fuzz
// targets that read files: every file a target writes or the code under test saves goes there,
// and the folder goes when the process ends. Also the check that open file handles do not pile
// up from input to input.
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace fuzzfiles {

inline const std::filesystem::path& scratchDir() {
    static const std::filesystem::path dir = [] {
        std::error_code ec;
        std::filesystem::path given = std::filesystem::temp_directory_path(ec);
        if (ec)
            given = "/tmp";
        std::string name = (given / "folioprep_fuzz_XXXXXX").string();
        const bool made = mkdtemp(name.data()) != nullptr;
        std::filesystem::path p = made ? std::filesystem::path(name) : given;
        static struct Remover {
            std::filesystem::path p;
            bool made;
            ~Remover() {
                std::error_code ec;
                if (made)
                    std::filesystem::remove_all(p, ec);
            }
        } remover{p, made};
        return p;
    }();
    return dir;
}

inline void writeBytes(const std::filesystem::path& file, const uint8_t* data, size_t size) {
    if (FILE* f = std::fopen(file.c_str(), "wb")) {
        if (size)
            std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
}

// Empties the folder (between inputs) and makes it again.
inline void clearFolder(const std::filesystem::path& dir) {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    std::filesystem::create_directories(dir, ec);
}

// Ends the process when open file handles pile up from input to input: a reader that leaves a
// file open on some inputs grows the count without bound. Some handles are opened once and
// kept (trace files, font caches), so the count after the first input is the base and a margin
// is allowed.
inline void checkFileHandles() {
    static long base = -1;
    long n = 0;
    std::error_code ec;
    for (auto it = std::filesystem::directory_iterator("/proc/self/fd", ec);
         !ec && it != std::filesystem::directory_iterator(); it.increment(ec))
        ++n;
    if (base < 0)
        base = n;
    else if (n > base + 32) {
        std::fprintf(stderr, "open file handles grew from %ld to %ld\n", base, n);
        std::abort();
    }
}

// The folder as the working folder for one input, the caller's given back after it (the
// fuzzer reads its own files by relative paths).
class WorkingFolder {
public:
    explicit WorkingFolder(const std::filesystem::path& dir) : saved_(open(".", O_RDONLY)) {
        if (saved_ < 0 || chdir(dir.c_str()) != 0)
            std::abort();
    }
    ~WorkingFolder() {
        if (fchdir(saved_) != 0)
            std::abort();
        close(saved_);
    }
    WorkingFolder(const WorkingFolder&) = delete;
    WorkingFolder& operator=(const WorkingFolder&) = delete;

private:
    int saved_;
};

} // namespace fuzzfiles
