#include "os/replaced_file.h"

#include <climits>
#include <cstdio>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fpos {

namespace {

// As the kernel, which gives ELOOP past 40 links.
constexpr int kMaxLinks = 40;

std::string folderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return std::string();
    return path.substr(0, slash + 1);
}

// The process's umask, read without setting it where the kernel tells it: umask() alone would
// leave it 0 for a moment, in which another thread's new files would be made open to all.
mode_t currentUmask() {
    if (FILE* f = std::fopen("/proc/self/status", "re")) {
        char line[256];
        unsigned mask = 0;
        bool found = false;
        while (!found && std::fgets(line, sizeof line, f))
            found = std::sscanf(line, "Umask: %o", &mask) == 1;
        std::fclose(f);
        if (found)
            return static_cast<mode_t>(mask);
    }
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

} // namespace

std::string replacedFile(const std::string& path) {
    std::string at = path;
    for (int i = 0; i < kMaxLinks; ++i) {
        struct stat st {};
        if (::lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return at;
        std::string to(PATH_MAX, '\0');
        const ssize_t n = ::readlink(at.c_str(), to.data(), to.size());
        if (n <= 0 || static_cast<size_t>(n) >= to.size())
            return path;
        to.resize(static_cast<size_t>(n));
        at = to.front() == '/' ? to : folderOf(at) + to;
    }
    return path;
}

void takeModeOf(int fd, const std::string& target) {
    struct stat st {};
    if (::lstat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
        // Owner and group first: changing them may clear the set-id bits the mode then restores.
        // Refused for another's file unless the user may; the permission bits still follow.
        if (::fchown(fd, st.st_uid, st.st_gid) != 0)
            (void)::fchown(fd, static_cast<uid_t>(-1), st.st_gid);
        ::fchmod(fd, st.st_mode & 07777);
        return;
    }
    ::fchmod(fd, 0666 & ~currentUmask());
}

bool replaceBy(const std::string& finished, const std::string& target, AtLink atLink) {
    const std::string to = atLink == AtLink::Follow ? replacedFile(target) : target;
    struct stat st {};
    if (::lstat(to.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
        const int fd = ::open(finished.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0) {
            takeModeOf(fd, to);
            ::close(fd);
        }
    }
    return ::rename(finished.c_str(), to.c_str()) == 0;
}

} // namespace fpos
