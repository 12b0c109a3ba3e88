// Entries of the "ASExtra" table for files: the default file system, path objects, files,
// host text and byte streams.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "core/host.h"
#include "core/host_entries.h"
#include "core/host_objects.h"
#include "core/text_codec.h"
#include "os/fd_io.h"

struct _t_ASFileSys {
    int unused;
};

namespace fphost {

namespace {

_t_ASFileSys gDefaultFileSys{0};

ASFileSys checkFileSys(ASFileSys fs) {
    if (fs != &gDefaultFileSys)
        raise(genErrBadParm);
    return fs;
}

_t_ASPathName* checkPath(ASPathName p) {
    if (!p)
        raise(genErrBadParm);
    return p;
}

_t_ASFile* checkFile(ASFile f) {
    if (!f || f->fd < 0)
        raise(genErrBadParm);
    return f;
}


char* hostCopy(const std::string& s) {
    char* p = static_cast<char*>(ASmalloc(s.size() + 1));
    std::memcpy(p, s.c_str(), s.size() + 1);
    return p;
}

// Both separators are accepted on input; paths are kept with "/". A relative path is taken
// from the working folder when the path object is made, as the file it names is opened: kept
// relative, its file URL ("file:///name") and its text named another file once the working
// folder changed. Drive letters and UNC forms stay text.
std::string normalisePathText(std::string s) {
    for (char& c : s)
        if (c == '\\')
            c = '/';
    const bool drive = s.size() >= 2 && std::isalpha(static_cast<unsigned char>(s[0])) &&
                       s[1] == ':';
    if (s.empty() || s[0] == '/' || drive)
        return s;
    std::string folder;
    if (char* cwd = getcwd(nullptr, 0)) {
        folder = cwd;
        std::free(cwd);
    }
    if (folder.empty())
        return s;
    // "./" and "../" steps are resolved in the text, so the path reads as the file's.
    std::vector<std::string> parts;
    auto add = [&](const std::string& text) {
        std::size_t at = 0;
        while (at <= text.size()) {
            const std::size_t next = std::min(text.find('/', at), text.size());
            const std::string part = text.substr(at, next - at);
            if (part == "..") {
                if (!parts.empty())
                    parts.pop_back();
            } else if (!part.empty() && part != ".") {
                parts.push_back(part);
            }
            at = next + 1;
        }
    };
    add(folder);
    add(s);
    std::string out;
    for (const std::string& part : parts)
        out += "/" + part;
    if (!s.empty() && s.back() == '/')
        out += '/';
    return out.empty() ? "/" : out;
}

bool isUnreservedUrlByte(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_' || c == '.' || c == '~' || c == '/';
}

} // namespace

ASErrorCode errnoToError(int e) {
    switch (e) {
    case ENOENT:
    case ENOTDIR:
        return fileErrFNF;
    case EACCES:
    case EPERM:
        return fileErrPermission;
    case EROFS:
        return fileErrWrPerm;
    case ENOSPC:
    case EDQUOT:
        return fileErrDiskFull;
    case EFBIG:
        return fileErrTooLarge;
    case ENAMETOOLONG:
    case EINVAL:
        return fileErrBadPath;
    default:
        return fileErrIO;
    }
}

ASPathName newPathName(const std::string& utf8Path) {
    return new _t_ASPathName{normalisePathText(utf8Path)};
}

const std::string& pathText(ASPathName path) {
    return checkPath(path)->path;
}

ASText newText(std::u16string units) {
    return new _t_ASText{std::move(units)};
}

ASText checkText(ASText t) {
    if (!t)
        raise(genErrBadParm);
    return t;
}

// ---- File systems and paths ----

ASFileSys ASGetDefaultFileSys() {
    return &gDefaultFileSys;
}

ASPathName ASFileSysCreatePathName(ASFileSys fileSys, ASAtom pathSpecType, const void* pathSpec,
                                   const void* mustBeZero) {
    checkFileSys(fileSys);
    if (!pathSpec)
        raise(genErrBadParm);
    const char* kind = ASAtomGetString(pathSpecType);
    std::string text;
    if (std::strcmp(kind, "Cstring") == 0)
        text = static_cast<const char*>(pathSpec);
    else if (std::strcmp(kind, "DIPathWithASText") == 0)
        text = utf16ToUtf8(checkText(static_cast<ASText>(const_cast<void*>(pathSpec)))->units);
    else
        raise(genErrBadParm);
    if (text.empty())
        raise(fileErrBadPath);
    return newPathName(text);
}

ASPathName ASFileSysCopyPath(ASFileSys fileSys, ASPathName path) {
    checkFileSys(fileSys);
    return newPathName(checkPath(path)->path);
}

void ASFileSysReleasePath(ASFileSys fileSys, ASPathName path) {
    delete path;
}

char* ASFileSysDisplayStringFromPath(ASFileSys fileSys, ASPathName path) {
    checkFileSys(fileSys);
    return hostCopy(checkPath(path)->path);
}

ASErrorCode ASFileSysDisplayASTextFromPath(ASFileSys fileSys, ASPathName path, ASText displayText) {
    checkFileSys(fileSys);
    checkText(displayText)->units = utf8ToUtf16(checkPath(path)->path);
    return 0;
}

char* ASFileSysURLFromPath(ASFileSys fileSys, ASPathName path) {
    checkFileSys(fileSys);
    const std::string& p = checkPath(path)->path;
    std::string url = "file://";
    if (p.empty() || p[0] != '/')
        url += '/';
    static const char hex[] = "0123456789ABCDEF";
    for (unsigned char c : p) {
        if (isUnreservedUrlByte(c)) {
            url += static_cast<char>(c);
        } else {
            url += '%';
            url += hex[c >> 4];
            url += hex[c & 15];
        }
    }
    return hostCopy(url);
}

ASErrorCode ASFileSysGetNameFromPath(ASFileSys fileSys, ASPathName path, char* name,
                                     ASTArraySize maxLength) {
    checkFileSys(fileSys);
    const std::string& p = checkPath(path)->path;
    std::string base =
        p.substr(p.find_last_of('/') == std::string::npos ? 0 : p.find_last_of('/') + 1);
    if (!name || maxLength <= 0)
        return genErrBadParm;
    if (base.size() + 1 > static_cast<size_t>(maxLength))
        return fileErrBadPath; // never a truncated name
    std::memcpy(name, base.c_str(), base.size() + 1);
    return 0;
}

ASErrorCode ASFileSysGetNameFromPathAsASText(ASFileSys fileSys, ASPathName path, ASText name) {
    checkFileSys(fileSys);
    const std::string& p = checkPath(path)->path;
    size_t slash = p.find_last_of('/');
    checkText(name)->units = utf8ToUtf16(slash == std::string::npos ? p : p.substr(slash + 1));
    return 0;
}

ASErrorCode ASFileSysAcquirePlatformPath(ASFileSys fileSys, ASPathName path,
                                         ASAtom platformPathType, char** platformPath) {
    checkFileSys(fileSys);
    if (!platformPath || std::strcmp(ASAtomGetString(platformPathType), "Cstring") != 0)
        return genErrBadParm;
    *platformPath = hostCopy(checkPath(path)->path);
    return 0;
}

ASErrorCode ASFileSysRemoveFile(ASFileSys fileSys, ASPathName path) {
    checkFileSys(fileSys);
    if (::unlink(checkPath(path)->path.c_str()) != 0)
        return errnoToError(errno);
    return 0;
}

ASBool ASFileSysExists(ASFileSys fileSys, ASPathName path) {
    checkFileSys(fileSys);
    struct stat st;
    return ::stat(checkPath(path)->path.c_str(), &st) == 0;
}

// ---- Files ----

ASErrorCode ASFileSysOpenFile(ASFileSys fileSys, ASPathName path, ASUns16 mode, ASFile* file) {
    checkFileSys(fileSys);
    if (!file)
        return genErrBadParm;
    *file = nullptr;
    int flags = O_CLOEXEC;
    if (mode & ASFILE_WRITE)
        flags |= O_RDWR | ((mode & ASFILE_CREATE) ? (O_CREAT | O_TRUNC) : 0);
    else if (mode & ASFILE_READ)
        flags |= O_RDONLY;
    else
        return genErrBadParm;
    int fd = ::open(checkPath(path)->path.c_str(), flags, 0666);
    if (fd < 0)
        return errnoToError(errno);
    *file = new _t_ASFile{fd, checkPath(path)->path, mode};
    return 0;
}

ASErrorCode ASFileSysCreateTempFile(ASFileSys fileSys, ASPathName folder, const char* prefix,
                                    ASFile* file, ASPathName* path) {
    checkFileSys(fileSys);
    if (!file || !path || !prefix || std::strchr(prefix, '/'))
        return genErrBadParm;
    *file = nullptr;
    *path = nullptr;
    std::string name = checkPath(folder)->path;
    if (name.empty() || name.back() != '/')
        name += '/';
    name += prefix;
    name += "XXXXXX";
    int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0)
        return errnoToError(errno);
    *file = new _t_ASFile{fd, name, static_cast<ASUns16>(ASFILE_READ | ASFILE_WRITE)};
    *path = new _t_ASPathName{name};
    return 0;
}

ASTArraySize ASFileRead(ASFile file, char* buffer, ASTArraySize count) {
    _t_ASFile* f = checkFile(file);
    if (count < 0 || (!buffer && count > 0))
        raise(genErrBadParm);
    ASTArraySize done = 0;
    while (done < count) {
        ssize_t n = ::read(f->fd, buffer + done, static_cast<size_t>(count - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            raise(fileErrIO);
        if (n == 0)
            break;
        done += static_cast<ASTArraySize>(n);
    }
    return done;
}

ASTArraySize ASFileWrite(ASFile file, const char* buffer, ASTArraySize count) {
    _t_ASFile* f = checkFile(file);
    if (!(f->mode & ASFILE_WRITE))
        raise(fileErrWrPerm);
    if (count < 0 || (!buffer && count > 0))
        raise(genErrBadParm);
    if (!fpos::writeAll(f->fd, buffer, static_cast<size_t>(count)))
        raise(errnoToError(errno));
    return count;
}

ASInt64 ASFileGetEOF(ASFile file) {
    struct stat st;
    if (::fstat(checkFile(file)->fd, &st) != 0)
        raise(fileErrIO);
    return st.st_size;
}

void ASFileSetPos(ASFile file, ASInt64 pos) {
    if (pos < 0 || ::lseek(checkFile(file)->fd, pos, SEEK_SET) < 0)
        raise(fileErrIO);
}

ASInt64 ASFileGetPos(ASFile file) {
    off_t p = ::lseek(checkFile(file)->fd, 0, SEEK_CUR);
    if (p < 0)
        raise(fileErrIO);
    return p;
}

ASErrorCode ASFileClose(ASFile file) {
    if (!file)
        return genErrBadParm;
    int rc = file->fd >= 0 ? ::close(file->fd) : 0;
    int e = errno;
    delete file;
    return rc == 0 ? 0 : errnoToError(e);
}

ASPathName ASFileAcquirePathName(ASFile file) {
    return newPathName(checkFile(file)->path);
}

ASFileSys ASFileGetFileSys(ASFile file) {
    checkFile(file);
    return &gDefaultFileSys;
}

// ---- Host text ----

namespace {

std::u16string fromFormat(const ASUns16* text, ASUnicodeFormat format) {
    std::u16string out;
    if (!text)
        return out;
    if (format == kUTF8)
        return utf8ToUtf16(reinterpret_cast<const char*>(text));
    for (const ASUns16* p = text; *p; ++p) {
        ASUns16 u = *p;
        if (format == kUTF16BigEndian) {
            const unsigned char* b = reinterpret_cast<const unsigned char*>(p);
            u = static_cast<ASUns16>((b[0] << 8) | b[1]);
        }
        out += static_cast<char16_t>(u);
    }
    // A byte-order mark is not part of the text.
    if (!out.empty() && out[0] == 0xFEFF)
        out.erase(0, 1);
    return out;
}

std::u16string fromScript(const char* text, ASScript script) {
    if (!text)
        return {};
    return script == kASEUnicodeScript ? utf8ToUtf16(text) : scriptToUtf16(text, script);
}

} // namespace

ASText ASTextNew() {
    return newText({});
}

ASText ASTextFromUnicode(const ASUns16* text, ASUnicodeFormat format) {
    return newText(fromFormat(text, format));
}

ASText ASTextFromScriptText(const char* text, ASScript script) {
    return newText(fromScript(text, script));
}

ASText ASTextDup(ASText text) {
    return newText(checkText(text)->units);
}

void ASTextSetUnicode(ASText text, const ASUns16* unicode, ASUnicodeFormat format) {
    checkText(text)->units = fromFormat(unicode, format);
}

void ASTextSetScriptText(ASText text, const char* scriptText, ASScript script) {
    checkText(text)->units = fromScript(scriptText, script);
}

ASUns16* ASTextGetUnicodeCopy(ASText text, ASUnicodeFormat format) {
    const std::u16string& u = checkText(text)->units;
    if (format == kUTF8) {
        std::string s = utf16ToUtf8(u);
        return reinterpret_cast<ASUns16*>(hostCopy(s));
    }
    auto* out = static_cast<ASUns16*>(ASmalloc((u.size() + 1) * sizeof(ASUns16)));
    for (size_t i = 0; i < u.size(); ++i) {
        ASUns16 v = u[i];
        if (format == kUTF16BigEndian) {
            unsigned char* b = reinterpret_cast<unsigned char*>(&out[i]);
            b[0] = static_cast<unsigned char>(v >> 8);
            b[1] = static_cast<unsigned char>(v & 0xFF);
        } else {
            out[i] = v;
        }
    }
    out[u.size()] = 0;
    return out;
}

char* ASTextGetScriptTextCopy(ASText text, ASScript script) {
    const std::u16string& u = checkText(text)->units;
    return hostCopy(script == kASEUnicodeScript ? utf16ToUtf8(u) : utf16ToScript(u, script));
}

ASBool ASTextIsEmpty(ASText text) {
    return checkText(text)->units.empty();
}

void ASTextDestroy(ASText text) {
    delete text;
}

// ---- Byte streams ----

ASStm ASMemStmRdOpen(const char* data, ASSize_t length) {
    if (!data && length > 0)
        raise(genErrBadParm);
    auto* s = new _t_ASStm;
    s->data = data;
    s->length = length;
    return s;
}

ASStm ASProcStmRdOpen(ASStmProc readProc, void* clientData) {
    if (!readProc)
        raise(genErrBadParm);
    auto* s = new _t_ASStm;
    s->reader = [readProc, clientData](char* buffer, size_t want) -> size_t {
        const auto n = static_cast<ASInt32>(std::min<size_t>(want, 0x7FFFFFF0));
        const ASInt32 got = readProc(buffer, n, clientData);
        return got > 0 ? static_cast<size_t>(std::min(got, n)) : 0;
    };
    return s;
}

ASStm ASFileStmRdOpen(ASFile file, ASSize_t bufferSize) {
    checkFile(file);
    auto* s = new _t_ASStm;
    s->file = file;
    return s;
}

ASTArraySize ASStmRead(char* buffer, ASTArraySize itemSize, ASTArraySize nItems, ASStm stm) {
    if (!stm || itemSize <= 0 || nItems < 0 || (!buffer && nItems > 0))
        raise(genErrBadParm);
    size_t want = static_cast<size_t>(itemSize) * static_cast<size_t>(nItems);
    size_t got = 0;
    if (!stm->pending.empty()) {
        got = std::min(want, stm->pending.size());
        std::memcpy(buffer, stm->pending.data(), got);
        stm->pending.erase(0, got);
    } else if (stm->file) {
        got = static_cast<size_t>(ASFileRead(stm->file, buffer, static_cast<ASTArraySize>(want)));
    } else if (stm->reader) {
        got = stm->reader(buffer, want);
    } else {
        got = std::min(want, stm->length - stm->pos);
        std::memcpy(buffer, stm->data + stm->pos, got);
        stm->pos += got;
    }
    return static_cast<ASTArraySize>(got / static_cast<size_t>(itemSize));
}

void ASStmClose(ASStm stm) {
    if (stm && stm->onClose)
        stm->onClose();
    delete stm;
}

} // namespace fphost
