// OSPath: text rules for joining and splitting, file-system questions and changes, UNC forms.
#include "infra/os_path.h"

#include "infra/dbg_client.h"
#include "infra/dbg_loggers.h"
#include "infra/os_utils.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cwctype>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool isSeparator(wchar_t c) {
    return c == L'/' || c == L'\\';
}

void ensureSeparator(std::wstring& path) {
    if (path.empty() || !isSeparator(path.back())) {
        path += L'/';
    }
}

struct Parts {
    std::wstring drive;
    std::wstring dir;
    std::wstring name;
    std::wstring ext;
};

// Drive ("X:"), folder (up to and with the last separator), name, extension (from the last dot
// of the final component). Parts are not limited in length.
Parts split(const std::wstring& path) {
    Parts parts;
    std::size_t start = 0;
    if (path.size() >= 2 && path[1] == L':') {
        parts.drive = path.substr(0, 2);
        start = 2;
    }
    std::size_t last = std::wstring::npos;
    for (std::size_t i = start; i < path.size(); ++i) {
        if (isSeparator(path[i])) {
            last = i;
        }
    }
    std::wstring rest;
    if (last == std::wstring::npos) {
        rest = path.substr(start);
    } else {
        parts.dir = path.substr(start, last - start + 1);
        rest = path.substr(last + 1);
    }
    const std::size_t dot = rest.rfind(L'.');
    if (dot == std::wstring::npos) {
        parts.name = rest;
    } else {
        parts.name = rest.substr(0, dot);
        parts.ext = rest.substr(dot);
    }
    return parts;
}

bool equalNoCase(const std::wstring& a, const std::wstring& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::towlower(a[i]) != std::towlower(b[i])) {
            return false;
        }
    }
    return true;
}

std::wstring slashed(std::wstring text) {
    for (wchar_t& c : text) {
        if (c == L'\\') {
            c = L'/';
        }
    }
    return text;
}

std::mutex& shareLock() {
    static std::mutex lock;
    return lock;
}

std::vector<OSShare>& shareTable() {
    static std::vector<OSShare> table;
    return table;
}

std::uint32_t copyRegular(const std::string& from, const std::string& to, bool overwrite) {
    std::error_code error;
    std::filesystem::copy_file(from, to,
                               overwrite ? std::filesystem::copy_options::overwrite_existing
                                         : std::filesystem::copy_options::none,
                               error);
    if (!error) {
        return OS_ERROR_SUCCESS;
    }
    if (error.value() == EEXIST) {
        return OS_ERROR_FILE_EXISTS;
    }
    return OSUtils::win32Error(error.value());
}

} // namespace

OSPath::OSPath(const std::wstring& base, const std::wstring& part) : path_(base) {
    append(part);
}

OSPath::OSPath(const OSPath& base, const std::wstring& part) : path_(base.path_) {
    append(part);
}

OSPath& OSPath::operator=(const std::wstring& path) {
    path_ = path;
    return *this;
}

OSPath& OSPath::operator=(const wchar_t* path) {
    path_ = path ? path : L"";
    return *this;
}

void OSPath::assign(const char* path) {
    path_ = path ? OSUtils::fromUtf8(path) : L"";
}

void OSPath::assign(const std::string& path) {
    path_ = OSUtils::fromUtf8(path);
}

std::string OSPath::toString() const {
    return OSUtils::toUtf8(path_);
}

std::string OSPath::nativePath() const {
    return OSUtils::toUtf8(slashed(path_));
}

void OSPath::append(const std::wstring& part) {
    DBG_TRACE_SCOPE("OSPath::append");
    if (part.empty()) {
        return;
    }
    if (path_.empty()) {
        path_ = part;
        return;
    }
    if (part.size() >= 2 && part[0] == L'.' && isSeparator(part[1])) {
        ensureSeparator(path_);
        path_.append(part, 2, std::wstring::npos);
        return;
    }
    if (part.size() >= 3 && part[0] == L'.' && part[1] == L'.' && isSeparator(part[2])) {
        ensureSeparator(path_);
        path_ += part;
        return;
    }
    if (part[0] == L'.' && part != L"." && part != L"..") {
        appendExtension(part);
        return;
    }
    ensureSeparator(path_);
    path_.append(part, isSeparator(part[0]) ? 1 : 0, std::wstring::npos);
}

void OSPath::appendExtension(const std::wstring& extension) {
    DBG_TRACE_SCOPE("OSPath::appendExtension");
    if (extension.empty()) {
        return;
    }
    if (path_.empty() || path_.back() != L'.') {
        path_ += L'.';
    }
    path_.append(extension, extension[0] == L'.' ? 1 : 0, std::wstring::npos);
}

std::wstring OSPath::getDirectory() const {
    const Parts parts = split(path_);
    std::wstring dir = parts.drive + parts.dir;
    while (!dir.empty() && isSeparator(dir.back())) {
        dir.pop_back();
    }
    // The root of an absolute path stays a folder.
    if (dir.empty() && !parts.dir.empty()) {
        dir = L"/";
    }
    return dir;
}

std::wstring OSPath::getFileName() const {
    const Parts parts = split(path_);
    return parts.name + parts.ext;
}

std::wstring OSPath::getBaseName() const {
    return split(path_).name;
}

std::wstring OSPath::getExtension() const {
    return split(path_).ext;
}

std::uint32_t OSPath::getAttributes() const {
    struct stat st {};
    if (path_.empty() || ::stat(nativePath().c_str(), &st) != 0) {
        return OS_INVALID_FILE_ATTRIBUTES;
    }
    std::uint32_t attributes = 0;
    if (S_ISDIR(st.st_mode)) {
        attributes |= OS_FILE_ATTRIBUTE_DIRECTORY;
    }
    if (!(st.st_mode & S_IWUSR)) {
        attributes |= OS_FILE_ATTRIBUTE_READONLY;
    }
    return attributes ? attributes : OS_FILE_ATTRIBUTE_NORMAL;
}

bool OSPath::exists() const {
    return !path_.empty() && getAttributes() != OS_INVALID_FILE_ATTRIBUTES;
}

bool OSPath::isDirectory() const {
    const std::uint32_t a = getAttributes();
    return a != OS_INVALID_FILE_ATTRIBUTES && (a & OS_FILE_ATTRIBUTE_DIRECTORY);
}

bool OSPath::isFile() const {
    const std::uint32_t a = getAttributes();
    return a != OS_INVALID_FILE_ATTRIBUTES && !(a & OS_FILE_ATTRIBUTE_DIRECTORY);
}

bool OSPath::hasDirectoryAttribute() const {
    return !path_.empty() && (getAttributes() & OS_FILE_ATTRIBUTE_DIRECTORY);
}

bool OSPath::isReadOnly() const {
    return !path_.empty() && (getAttributes() & OS_FILE_ATTRIBUTE_READONLY);
}

bool OSPath::isValid() const {
    return !path_.empty() && path_.find(L'?') == std::wstring::npos;
}

std::uint32_t OSPath::createDirectory(Levels levels) const {
    if (path_.empty()) {
        return OS_ERROR_INVALID_PARAMETER;
    }
    const std::string native = nativePath();
    int error = 0;
    if (levels == Levels::All) {
        std::error_code ec;
        std::filesystem::create_directories(native, ec);
        error = ec ? ec.value() : 0;
    } else if (::mkdir(native.c_str(), 0777) != 0) {
        error = errno;
    }
    if (error == 0) {
        return OS_ERROR_SUCCESS;
    }
    // Already there counts as made, but only when what is there is a folder.
    struct stat st {};
    if (::stat(native.c_str(), &st) == 0) {
        return S_ISDIR(st.st_mode) ? OS_ERROR_SUCCESS : OS_ERROR_ALREADY_EXISTS;
    }
    return error == ENOENT ? OS_ERROR_PATH_NOT_FOUND : OSUtils::win32Error(error);
}

std::uint32_t OSPath::copyFile(const OSPath& destination, Transfer transfer,
                               Overwrite overwriting) const {
    DBG_TRACE_SCOPE("OSPath::copyFile");
    const bool move = transfer == Transfer::Move;
    const bool overwrite = overwriting == Overwrite::Allowed;
    const wchar_t* opening = move ? L"Moving file  '" : L"Copying file '";
    DBG_TRACE(DBG::LEVEL_VERBOSE, "OSPath::copyFile",
              opening << path_ << L"' to '" << destination.path_ << L"'...");
    const std::string from = nativePath();
    const std::string to = destination.nativePath();
    std::uint32_t result = OS_ERROR_SUCCESS;
    if (path_.empty() || destination.path_.empty()) {
        result = OS_ERROR_INVALID_PARAMETER;
    } else if (move) {
        int rc;
        if (overwrite) {
            rc = ::rename(from.c_str(), to.c_str());
        } else {
            rc = ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
            if (rc != 0 && (errno == EINVAL || errno == ENOSYS)) {
                // The file system cannot rename exclusively: test, then rename.
                struct stat st {};
                if (::lstat(to.c_str(), &st) == 0) {
                    errno = EEXIST;
                } else {
                    rc = ::rename(from.c_str(), to.c_str());
                }
            }
        }
        if (rc == 0) {
            result = OS_ERROR_SUCCESS;
        } else if (errno == EXDEV) {
            // Another file system: copy, then remove the source.
            result = copyRegular(from, to, overwrite);
            if (result == OS_ERROR_FILE_EXISTS) {
                result = OS_ERROR_ALREADY_EXISTS;
            } else if (result == OS_ERROR_SUCCESS && ::unlink(from.c_str()) != 0) {
                result = OSUtils::win32Error(errno);
            }
        } else {
            result = errno == EEXIST ? OS_ERROR_ALREADY_EXISTS : OSUtils::win32Error(errno);
        }
    } else {
        result = copyRegular(from, to, overwrite);
    }
    if (result != OS_ERROR_SUCCESS) {
        DBG_TRACE(DBG::LEVEL_VERBOSE, "OSPath::copyFile",
                  opening << path_ << L"' to '" << destination.path_ << L"'failed: " << result);
    }
    return result;
}

std::uint32_t OSPath::deleteFile(bool evenReadOnly) const {
    if (!isValid()) {
        return OS_ERROR_INVALID_PARAMETER;
    }
    const std::string native = nativePath();
    struct stat st {};
    if (::lstat(native.c_str(), &st) != 0) {
        return OSUtils::win32Error(errno);
    }
    if (S_ISDIR(st.st_mode)) {
        return OS_ERROR_ACCESS_DENIED;
    }
    if (!S_ISLNK(st.st_mode) && !(st.st_mode & S_IWUSR)) {
        // The user made it read-only: only a caller that says so may delete it.
        if (!evenReadOnly) {
            return OS_ERROR_ACCESS_DENIED;
        }
        const std::uint32_t cleared = setReadOnly(false);
        if (cleared != OS_ERROR_SUCCESS) {
            return cleared;
        }
    }
    return ::unlink(native.c_str()) == 0 ? OS_ERROR_SUCCESS : OSUtils::win32Error(errno);
}

std::uint32_t OSPath::setAttributes(std::uint32_t bits, bool set) const {
    if (path_.empty()) {
        return OS_ERROR_INVALID_PARAMETER;
    }
    const std::string native = nativePath();
    struct stat st {};
    if (::stat(native.c_str(), &st) != 0) {
        return OSUtils::win32Error(errno);
    }
    if (!(bits & OS_FILE_ATTRIBUTE_READONLY)) {
        return OS_ERROR_SUCCESS;
    }
    const mode_t mode = set ? (st.st_mode & ~static_cast<mode_t>(0222)) : (st.st_mode | S_IWUSR);
    if (::chmod(native.c_str(), mode & 07777) != 0) {
        return OSUtils::win32Error(errno);
    }
    return OS_ERROR_SUCCESS;
}

std::uint32_t OSPath::setReadOnly(bool set) const {
    return setAttributes(OS_FILE_ATTRIBUTE_READONLY, set);
}

OSPath OSPath::getTempPath() {
    static const std::wstring temp = OSUtils::fromUtf8(DBG::tempFolder()) + L"/";
    return OSPath(temp);
}

OSPath OSPath::makePrivateTempFolder(const std::wstring& prefix, const OSPath& in) {
    std::string templ = (in.getPath().empty() ? getTempPath() : in).nativePath();
    if (!templ.empty() && templ.back() != '/')
        templ += '/';
    templ += OSUtils::toUtf8(prefix) + "XXXXXX";
    if (!::mkdtemp(templ.data()))
        return OSPath();
    return OSPath(OSUtils::fromUtf8(templ) + L"/");
}

OSKeptFolder::~OSKeptFolder() {
    if (made_.getPath().empty())
        return;
    std::error_code ec;
    const std::string folder = made_.nativePath();
    if (discarded_ || std::filesystem::is_empty(folder, ec)) {
        std::filesystem::remove_all(folder, ec);
        return;
    }
    DBG_TRACE(DBG::LEVEL_INFO, "OSKeptFolder", "files of this run are kept in " << made_.getPath());
}

const OSPath& OSKeptFolder::get() {
    if (!tried_) {
        tried_ = true;
        made_ = OSPath::makePrivateTempFolder(prefix_, in_);
    }
    return made_;
}

void OSPath::setShareTable(std::vector<OSShare> shares) {
    std::lock_guard guard(shareLock());
    shareTable() = std::move(shares);
}

std::vector<OSShare> OSPath::getShareTable() {
    std::lock_guard guard(shareLock());
    return shareTable();
}

OSPath OSPath::getUNCPath(const OSPath& localPath) {
    const std::wstring work = slashed(localPath.path_);
    if (work.size() >= 3 && work[0] == L'/' && work[1] == L'/') {
        return localPath;
    }
    const bool drive = work.size() >= 2 && std::iswalpha(work[0]) && work[1] == L':';
    const bool absolute = !work.empty() && work[0] == L'/';
    if (!drive && !absolute) {
        return OSPath();
    }
    std::wstring p = work;
    if (p.back() != L'/') {
        p += L'/';
    }
    OSPath result;
    long best = -1;
    for (const OSShare& share : getShareTable()) {
        DBG_TRACE(DBG::LEVEL_DEBUG, "OSPath::getUNCPath",
                  "checking '" << share.name << "' (" << share.folder << ") ...");
        if (share.type != 0 || share.folder.empty() || share.name.empty() ||
            share.name.back() == L'$') {
            continue;
        }
        std::wstring s = slashed(share.folder);
        if (s.back() != L'/') {
            s += L'/';
        }
        if (p.size() < s.size() || !equalNoCase(p.substr(0, s.size()), s)) {
            continue;
        }
        const long depth = static_cast<long>(std::count(s.begin(), s.end(), L'/'));
        if (depth > best) {
            best = depth;
            result = OSPath(L"//" + OSUtils::getComputerName() + L"/" + share.name);
            result.append(work.size() > s.size() ? work.substr(s.size()) : std::wstring());
        }
    }
    return result;
}

OSPath OSPath::getLocalPath(const OSPath& path) {
    const std::wstring& p = path.path_;
    if (p.size() <= 4 || !isSeparator(p[0]) || !isSeparator(p[1])) {
        return path;
    }
    std::size_t hostEnd = 2;
    while (hostEnd < p.size() && !isSeparator(p[hostEnd])) {
        ++hostEnd;
    }
    if (hostEnd == p.size() || hostEnd < 3) {
        return path;
    }
    if (!equalNoCase(p.substr(2, hostEnd - 2), OSUtils::getComputerName()) ||
        hostEnd + 1 >= p.size()) {
        return path;
    }
    std::size_t shareEnd = hostEnd + 1;
    while (shareEnd < p.size() && !isSeparator(p[shareEnd])) {
        ++shareEnd;
    }
    const std::wstring name = p.substr(hostEnd + 1, shareEnd - hostEnd - 1);
    if (name.empty()) {
        return path;
    }
    for (const OSShare& share : getShareTable()) {
        if (equalNoCase(share.name, name)) {
            if (share.type != 0 || share.folder.empty()) {
                return path;
            }
            OSPath local(share.folder);
            if (shareEnd < p.size()) {
                local.append(p.substr(shareEnd));
            }
            return local;
        }
    }
    return path;
}
