#include "base/file_sys.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include "os/fd_io.h"

std::string XdgConfigHome() {
    if (const char* xdg = getenv("XDG_CONFIG_HOME"); xdg && *xdg == '/')
        return xdg;
    if (const char* home = getenv("HOME"); home && *home)
        return std::string(home) + "/.config";
    return "/tmp";
}

std::string UserDataFolder() {
    if (const char* user = getenv("KV_STD_USERDATA"); user && *user)
        return user;
    return XdgConfigHome() + "/Korvantis/Folioprep";
}

namespace {

FileCopyCallback gCallback = nullptr;
void* gContext = nullptr;

bool isSep(char c) {
    return c == '/' || c == '\\';
}

std::string toOs(std::string p) {
    std::replace(p.begin(), p.end(), '\\', '/');
    return p;
}

std::string join(const std::string& folder, const std::string& name) {
    if (folder.empty())
        return name;
    return isSep(folder.back()) ? folder + name : folder + "/" + name;
}

bool exists(const std::string& p) {
    return ::access(toOs(p).c_str(), F_OK) == 0;
}

std::string homeDir() {
    const char* h = std::getenv("HOME");
    return h && *h ? h : "/";
}

std::string xdg(const char* var, const char* fallbackUnderHome) {
    const char* v = std::getenv(var);
    if (v && *v == '/')
        return v;
    return homeDir() + "/" + fallbackUnderHome;
}

// Moves a file without replacing an existing target (which POSIX rename would do silently):
// the file then stays where it is and the error is returned.
int moveFile(const std::string& from, const std::string& to) {
    const std::string a = toOs(from), b = toOs(to);
    if (::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // File systems without the flag: a hard link fails on an existing target as well.
    if (::link(a.c_str(), b.c_str()) != 0) {
        if (errno == EEXIST)
            return EEXIST;
        if (exists(to))
            return EEXIST;
        return std::rename(a.c_str(), b.c_str()) == 0 ? 0 : errno;
    }
    ::unlink(a.c_str());
    return 0;
}

struct DirCloser {
    void operator()(DIR* d) const { ::closedir(d); }
};

} // namespace

int FileSys::makeDir(const std::string& path) {
    return ::mkdir(toOs(path).c_str(), 0777) == 0 ? 0 : errno;
}

bool FileSys::setCurrentDir(const std::string& path) {
    return ::chdir(toOs(path).c_str()) == 0;
}

std::string FileSys::getSpecialFolder(int csidl) {
    switch (csidl) {
    case kDesktop:
        return homeDir() + "/Desktop";
    case kPersonal:
        return homeDir() + "/Documents";
    case kAppData:
        return xdg("XDG_CONFIG_HOME", ".config");
    case kLocalAppData:
        return xdg("XDG_DATA_HOME", ".local/share");
    case kProfile:
        return homeDir();
    case kCommonAppData:
    case kCommonAppDataAlias: {
        const char* dirs = std::getenv("XDG_DATA_DIRS");
        std::string first = dirs ? std::string(dirs).substr(0, std::string(dirs).find(':')) : "";
        return first.empty() || first[0] != '/' ? "/usr/local/share" : first;
    }
    default:
        return std::string();
    }
}

bool FileSys::compareNames(const std::string& left, const std::string& right) {
    int c = ::strcasecmp(left.c_str(), right.c_str());
    return c != 0 ? c < 0 : left < right;
}

std::vector<std::string> FileSys::list(const std::string& folder, Entries entries) {
    const bool filesOnly = entries == Entries::Files;
    std::vector<std::string> names;
    const std::string dir = toOs(folder);
    std::unique_ptr<DIR, DirCloser> d(::opendir(dir.c_str()));
    if (!d)
        return names;
    const int dfd = ::dirfd(d.get());
    while (struct dirent* e = ::readdir(d.get())) {
        const std::string name = e->d_name;
        if (name == "." || name == "..")
            continue;
        // Ask relative to the open folder: no current-folder change, no path rebuilding.
        struct stat st;
        if (::fstatat(dfd, e->d_name, &st, 0) != 0)
            continue;
        const bool folderEntry = S_ISDIR(st.st_mode);
        if (filesOnly ? S_ISREG(st.st_mode) : folderEntry)
            names.push_back(name);
    }
    if (names.size() >= 2)
        std::sort(names.begin(), names.end(), compareNames);
    return names;
}

int FileSys::moveFile(const std::string& source, const std::string& target) {
    return ::moveFile(source, target);
}

int FileSys::copyFile(const std::string& source, const std::string& target) {
    const int in = ::open(toOs(source).c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return 1;
    // Made anew, never opened: an existing target (a symbolic link too, dangling or not, which
    // would steer the copy onto the file it names) stays as it is.
    const int out = ::open(toOs(target).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (out < 0) {
        const int failure = errno;
        ::close(in);
        return failure == EEXIST ? 0 : 1;
    }
    const bool copied = fpos::copyAll(in, out);
    ::close(in);
    const bool ok = ::close(out) == 0 && copied;
    if (!ok) {
        ::unlink(toOs(target).c_str());
        return 1;
    }
    return 0;
}

int FileSys::copyTree(const std::string& sourceFolder, const std::string& targetFolder,
                      const std::string& name, const char* newName, Transfer transfer) {
    const std::string source = join(sourceFolder, name);
    const std::string target = join(targetFolder, newName ? newName : name);
    if (!exists(target))
        makeDir(target);
    if (!exists(source))
        return 0;
    int last = 0;
    int answer = 0;
    std::unique_ptr<DIR, DirCloser> d(::opendir(toOs(source).c_str()));
    if (d) {
        // Gather first: moving entries while reading the folder would disturb the walk.
        std::vector<std::pair<std::string, bool>> entries;
        const int dfd = ::dirfd(d.get());
        while (struct dirent* e = ::readdir(d.get())) {
            const std::string n = e->d_name;
            if (n == "." || n == "..")
                continue;
            // Links are not followed: a link to a folder above would copy without end, and a
            // link elsewhere would copy what lies outside the tree.
            struct stat st;
            if (::fstatat(dfd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || S_ISLNK(st.st_mode))
                continue;
            entries.emplace_back(n, S_ISDIR(st.st_mode));
        }
        d.reset();
        for (const auto& [entry, folder] : entries) {
            if (answer == 4)
                break;
            if (folder) {
                last = copyTree(source, target, entry, nullptr, transfer);
                if (gCallback)
                    answer = last;
                continue;
            }
            const std::string from = join(source, entry), to = join(target, entry);
            if (transfer == Transfer::Move) {
                last = moveFile(from, to);
            } else if (gCallback) {
                const bool there = exists(to);
                answer = gCallback(gContext, entry.c_str(), there);
                if (answer == 1 || answer == 2) {
                    if (there)
                        ::unlink(toOs(to).c_str());
                    copyFile(from, to);
                }
            } else {
                copyFile(from, to);
            }
        }
    }
    if (transfer == Transfer::Move)
        return ::rmdir(toOs(source).c_str()) == 0 ? 0 : errno;
    return last;
}

bool FileSys::makePath(const std::string& folder, const std::string& name, PathEnd end,
                       MissingFolder missing, std::string& out, bool* created) {
    std::string p = join(folder, name);
    if (end == PathEnd::Separator)
        p += '/';
    if (!exists(p)) {
        if (missing == MissingFolder::Refused)
            return false;
        makeDir(p);
        if (!exists(p))
            return false;
        if (created)
            *created = true;
    }
    out = p;
    return true;
}

std::string FileSys::findFile(const std::string& base, const std::string& folder,
                              const std::string& file) {
    if (!exists(base) || !exists(base + folder))
        return std::string();
    if (exists(join(base + folder, file)))
        return folder + "/" + file;
    std::vector<std::string> files = list(base + folder, Entries::Files);
    return files.empty() ? std::string() : folder + "/" + files.front();
}

void FileSys::cutPath(std::string& path, int n) {
    if (n <= 0)
        return;
    int seen = 0;
    for (size_t k = path.size(); k-- > 0;) {
        if (isSep(path[k]) && ++seen == n) {
            path.resize(k + 1);
            return;
        }
    }
}

void FileSys::setCopyCallback(FileCopyCallback callback, void* context) {
    gCallback = callback;
    gContext = context;
}
