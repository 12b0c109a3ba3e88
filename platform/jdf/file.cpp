/*
 * Keeps one canonical spelling of a path and runs POSIX file calls on it. The constructors that
 * take text pass it through normalise, so getName and getParent can simply cut at the last "/". An
 * object holds the path and no descriptor; each query asks the system afresh, so an answer can be
 * stale by the next call. The folder, delete and rename operations report failure as false, while
 * createTempFile throws.
 */
#include "jdf/file.h"

#include "jdf/exception.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace JDF {

namespace {

// Backslashes count as separators, so a name cannot contain one: "a\b//c/" becomes "a/b/c", "///x"
// becomes "/x" and "//srv//x" becomes "//srv/x".
WString normalise(const WString& in) {
    std::u16string s = in.str();
    for (auto& c : s)
        if (c == u'\\')
            c = u'/';
    std::u16string out;
    out.reserve(s.size());
    std::size_t i = 0;
    // Exactly two leading separators: the UNC form, kept as written.
    if (s.size() >= 2 && s[0] == u'/' && s[1] == u'/' && (s.size() == 2 || s[2] != u'/')) {
        out = u"//";
        i = 2;
    }
    std::size_t keep = out.size();
    for (; i < s.size(); ++i) {
        if (s[i] == u'/' && out.size() > keep && out.back() == u'/')
            continue;
        if (s[i] == u'/' && keep == 2 && out.size() == 2)
            continue;
        out += s[i];
    }
    // The bound of at least one character keeps the root "/" from being trimmed to an empty path.
    while (out.size() > std::max<std::size_t>(keep, 1) && out.back() == u'/')
        out.pop_back();
    return WString(std::move(out));
}

// stat follows symbolic links, so callers see the link's target and a dangling link counts as
// missing.
bool statPath(const WString& p, struct stat& st) {
    return !p.empty() && ::stat(p.getUTF8().c_str(), &st) == 0;
}

} // namespace

File::File(const WString& path) : path_(normalise(path)) {}

File::File(const WString& parent, const WString& child) {
    // Joining an empty parent would turn "x" into "/x", so child is taken alone.
    if (parent.empty()) {
        path_ = normalise(child);
        return;
    }
    path_ = normalise(parent + "/" + child);
}

WString File::getName() const {
    long p = path_.lastIndexOf(u'/');
    return p < 0 ? path_ : path_.substring(static_cast<std::size_t>(p) + 1);
}

WString File::getParent() const {
    long p = path_.lastIndexOf(u'/');
    if (p < 0)
        return WString();
    if (p == 0)
        return path_.size() > 1 ? WString("/") : WString();
    return path_.substring(0, static_cast<std::size_t>(p));
}

bool File::isAbsolute() const {
    return !path_.empty() && path_[0] == u'/';
}

WString File::getAbsolutePath() const {
    if (isAbsolute())
        return path_;
    char buf[4096];
    if (!::getcwd(buf, sizeof buf))
        return path_;
    return File(WString(buf), path_).getPath();
}

bool File::exists() const {
    struct stat st;
    return statPath(path_, st);
}

bool File::isFile() const {
    struct stat st;
    return statPath(path_, st) && S_ISREG(st.st_mode);
}

bool File::isDirectory() const {
    struct stat st;
    return statPath(path_, st) && S_ISDIR(st.st_mode);
}

bool File::canWrite() const {
    return !path_.empty() && ::access(path_.getUTF8().c_str(), W_OK) == 0;
}

long long File::length() const {
    struct stat st;
    // Zero also stands for a missing path; exists tells it from an empty file.
    return statPath(path_, st) ? static_cast<long long>(st.st_size) : 0;
}

bool File::mkdir() const {
    return !path_.empty() && ::mkdir(path_.getUTF8().c_str(), 0777) == 0;
}

bool File::mkdirs() const {
    if (isDirectory())
        return false;
    // mkdir makes one level, so missing ancestors come first: with only "a" present, "a/b/c" makes
    // "a/b", then "a/b/c". A failure above shows up in the result of the final mkdir.
    WString parent = getParent();
    if (!parent.empty() && !File(parent).isDirectory())
        File(parent).mkdirs();
    return mkdir();
}

bool File::remove() const {
    struct stat st;
    if (!statPath(path_, st))
        return false;
    std::string p = path_.getUTF8();
    if (S_ISDIR(st.st_mode))
        return ::rmdir(p.c_str()) == 0;
    if (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode))
        return ::unlink(p.c_str()) == 0;
    return false;
}

bool File::renameTo(const File& dest) const {
    return ::rename(path_.getUTF8().c_str(), dest.path_.getUTF8().c_str()) == 0;
}

File File::getTempDir() {
    const char* t = std::getenv("TMPDIR");
    return File(WString(t && *t ? t : "/tmp"));
}

File File::createTempFile(const WString& prefix, const WString& suffix, const WString& dir) {
    File folder = dir.empty() ? getTempDir() : File(dir);
    using namespace std::chrono;
    long long n = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    for (int attempt = 0; attempt < 100000; ++attempt, ++n) {
        File f(folder, prefix + WString::valueOf(n) + suffix);
        // O_EXCL makes test and creation one step, so two processes starting at the same
        // millisecond cannot both get the name.
        int fd =
            ::open(f.getPath().getUTF8().c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
            return f;
        }
        // Only a taken name is worth another number; a missing folder would fail the same way each
        // time.
        if (errno != EEXIST)
            throw IOException("cannot create temporary file in '" + folder.getPath() +
                              "': " + std::strerror(errno));
    }
    throw IOException("no free temporary file name in '" + folder.getPath() + "'");
}

} // namespace JDF
