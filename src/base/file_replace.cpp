// Whole-file writing through a temporary file beside the target, and whole-file reading.
#include "base/file_replace.h"

#include "os/fd_io.h"
#include "os/replaced_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>

bool replaceFileContents(const std::string& asked, const char* data, size_t size) {
    if (asked.empty())
        return false;
    const std::string path = fpos::replacedFile(asked);
    std::string temp = path + ".XXXXXX";
    const int fd = mkstemp(temp.data());
    if (fd < 0)
        return false;
    fpos::takeModeOf(fd, path);
    if (!fpos::writeAll(fd, data, size)) {
        close(fd);
        unlink(temp.c_str());
        return false;
    }
    if (close(fd) != 0 || std::rename(temp.c_str(), path.c_str()) != 0) {
        unlink(temp.c_str());
        return false;
    }
    return true;
}

bool readWholeFile(const std::string& path, std::string& text) {
    text.clear();
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream all;
    all << in.rdbuf();
    if (in.bad())
        return false;
    text = all.str();
    return true;
}
