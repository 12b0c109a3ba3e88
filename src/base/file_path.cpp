#include "base/file_path.h"

#include "base/text_convert.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

bool isSep(wchar_t c) {
    return c == L'/' || c == L'\\';
}
bool isSepOrColon(wchar_t c) {
    return isSep(c) || c == L':';
}

} // namespace

void FilePath::reset() {
    wide_.clear();
    narrow_.clear();
}

void FilePath::set(const char* narrow, ptrdiff_t length) {
    reset();
    if (!narrow)
        return;
    const size_t n = length < 0 ? std::strlen(narrow) : size_t(length);
    if (n == 0)
        return;
    narrow_.assign(narrow, n);
    wide_ = utf8ToWide(narrow_);
}

void FilePath::set(const wchar_t* wide, ptrdiff_t length) {
    reset();
    if (!wide)
        return;
    const size_t n = length < 0 ? std::wcslen(wide) : size_t(length);
    if (n == 0)
        return;
    wide_.assign(wide, n);
    narrow_ = wideToUtf8(wide_);
}

bool FilePath::assignUtf8(const char* utf8) {
    set(utf8);
    return !empty();
}

void FilePath::setAnsi(const char* ansi) {
    reset();
    if (!ansi || !*ansi)
        return;
    set(ansiToWide(ansi).c_str());
}

void FilePath::appendAnsi(const char* ansi) {
    FilePath p;
    p.setAnsi(ansi);
    append(p);
}

void FilePath::append(const FilePath& o) {
    if (wide_.empty() || o.wide_.empty())
        return;
    size_t skip = isSep(wide_.back()) && isSep(o.wide_.front()) ? 1 : 0;
    wide_.append(o.wide_, skip);
    skip = !narrow_.empty() && isSep(wchar_t(narrow_.back())) && isSep(wchar_t(o.narrow_.front()))
               ? 1
               : 0;
    narrow_.append(o.narrow_, skip);
}

bool FilePath::addSeparator() {
    if (wide_.empty() || isSep(wide_.back()))
        return false;
    wide_ += L'/';
    narrow_ += '/';
    return true;
}

FilePath FilePath::getFileName() const {
    size_t k = wide_.size();
    while (k > 0 && !isSepOrColon(wide_[k - 1]))
        --k;
    FilePath r;
    r.set(wide_.c_str() + k);
    return r;
}

FilePath FilePath::getDirectory() const {
    size_t k = wide_.size();
    while (k > 0 && !isSepOrColon(wide_[k - 1]))
        --k;
    FilePath r;
    r.set(wide_.c_str(), ptrdiff_t(k));
    return r;
}

int FilePath::removeExtension() {
    auto dotIndex = [](const auto& s) -> ptrdiff_t {
        for (size_t k = s.size(); k-- > 0;) {
            if (isSep(wchar_t(s[k])))
                return -1;
            if (s[k] == '.') // a name that starts with '.' has no extension
                return k > 0 && !isSep(wchar_t(s[k - 1])) ? ptrdiff_t(k) : -1;
        }
        return -1;
    };
    ptrdiff_t dot = dotIndex(wide_);
    if (dot < 0)
        return -1;
    wide_.resize(size_t(dot));
    ptrdiff_t nd = dotIndex(narrow_);
    if (nd >= 0)
        narrow_.resize(size_t(nd));
    return int(dot);
}

bool FilePath::hasExtension(const char* ext) const {
    if (!ext)
        return false;
    size_t dot = wide_.rfind(L'.');
    if (dot == std::wstring::npos)
        return false;
    std::wstring_view tail = std::wstring_view(wide_).substr(dot + 1);
    const size_t n = std::strlen(ext);
    if (tail.size() != n)
        return false;
    auto lower = [](wchar_t c) { return c >= L'A' && c <= L'Z' ? wchar_t(c + 32) : c; };
    for (size_t k = 0; k < n; ++k)
        if (lower(tail[k]) != lower(wchar_t(static_cast<unsigned char>(ext[k]))))
            return false;
    return true;
}

std::string FilePath::osPath() const {
    std::string p = narrow_;
    for (char& c : p)
        if (c == '\\')
            c = '/';
    return p;
}

bool FilePath::exists() const {
    return !empty() && ::access(osPath().c_str(), F_OK) == 0;
}

FileHandle FilePath::open(bool forReading) const {
    if (empty())
        return nullptr;
    const std::string path = osPath();
    if (forReading)
        return FileHandle(std::fopen(path.c_str(), "rb"));
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
        ::unlink(path.c_str());
    // A link made meanwhile fails the open (O_NOFOLLOW) rather than steer it.
    const int fd =
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0)
        return nullptr;
    FILE* file = ::fdopen(fd, "wb");
    if (!file)
        ::close(fd);
    return FileHandle(file);
}

std::unique_ptr<char[]> FilePath::readAll(size_t& length) const {
    length = 0;
    FileHandle f = open(true);
    if (!f)
        return nullptr;
    if (std::fseek(f.get(), 0, SEEK_END) != 0)
        return nullptr;
    long size = std::ftell(f.get());
    if (size < 0 || std::fseek(f.get(), 0, SEEK_SET) != 0)
        return nullptr;
    auto buf = std::make_unique<char[]>(size_t(size) + 1);
    size_t n = std::fread(buf.get(), 1, size_t(size), f.get());
    if (std::ferror(f.get()))
        return nullptr;
    buf[n] = 0;
    length = n;
    return buf;
}

bool FilePath::copyTo(const FilePath& target) const {
    FileHandle in = open(true);
    if (!in)
        return false;
    bool ok;
    {
        FileHandle out = target.open(false);
        if (!out)
            return false;
        std::unique_ptr<char[]> block = std::make_unique<char[]>(65536);
        ok = true;
        for (;;) {
            size_t n = std::fread(block.get(), 1, 65536, in.get());
            if (std::ferror(in.get())) { // a read error is no end of file
                ok = false;
                break;
            }
            if (n && std::fwrite(block.get(), 1, n, out.get()) != n) {
                ok = false;
                break;
            }
            if (n < 65536)
                break;
        }
        if (std::fflush(out.get()) != 0)
            ok = false;
        if (std::fclose(out.release()) != 0)
            ok = false;
    }
    if (!ok)
        target.remove(20);
    return ok;
}

bool FilePath::remove(int tries) const {
    if (empty())
        return false;
    for (int t = 0; t < tries; ++t) {
        if (t)
            std::this_thread::sleep_for(std::chrono::seconds(1));
        if (::unlink(osPath().c_str()) == 0)
            return true;
        if (errno == ENOENT)
            return false; // nothing to wait for
    }
    return false;
}

bool FilePath::rename(const FilePath& target, int tries) const {
    if (empty() || target.empty())
        return false; // nothing a retry could change
    for (int t = 0; t < tries; ++t) {
        if (t)
            std::this_thread::sleep_for(std::chrono::seconds(1));
        if (std::rename(osPath().c_str(), target.osPath().c_str()) == 0)
            return true;
        if (errno == ENOENT)
            return false;
    }
    return false;
}

std::string FilePath::getUNCPath() const {
    return exists() ? narrow_ : std::string();
}

std::wstring FilePath::abbreviate(size_t maxLength) const {
    if (wide_.size() <= maxLength)
        return wide_;
    const size_t d = wide_.size() - maxLength;
    size_t k = d;
    while (k < wide_.size() && !isSep(wide_[k]))
        ++k;
    if (k == wide_.size())
        k = d;
    return L"..." + wide_.substr(k);
}

std::string getTempDir() {
    for (const char* var : {"TMPDIR", "TEMP", "TMP"}) {
        const char* v = std::getenv(var);
        if (v && *v)
            return v;
    }
    return ::access("/tmp", W_OK | X_OK) == 0 ? "/tmp" : ".";
}
