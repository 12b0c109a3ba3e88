#include "base/file_stream.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char* const kModes[12] = {"r",  "w",  "a",  "r+",  "w+",  "a+",
                                "rb", "wb", "ab", "rb+", "wb+", "ab+"};

mode_t currentUmask() {
    mode_t m = ::umask(0);
    ::umask(m);
    return m;
}

} // namespace

std::string FileStream::osName() const {
    // Names from settings may use either separator.
    std::string p = name_;
    std::replace(p.begin(), p.end(), '\\', '/');
    return p;
}

std::string FileStream::expandName(const char* name) {
    if (!name)
        return std::string();
    std::string in(name), out;
    if (in.empty() || in[0] != '$')
        return in;
    for (size_t k = 0; k < in.size();) {
        if (in[k] != '$') {
            out += in[k++];
            continue;
        }
        size_t e = in.find('/', k + 1);
        if (e == std::string::npos)
            e = in.size();
        const std::string var = in.substr(k + 1, e - k - 1);
        if (const char* v = std::getenv(var.c_str()))
            out += v;
        k = e;
    }
    return out;
}

FileStream::FileStream(Status& st, const char* name, int mode) {
    if (!st.empty())
        return;
    name_ = expandName(name);
    mode_ = mode >= 0 && mode < 12 ? mode : 0;
    file_ = std::fopen(osName().c_str(), "r");
    const bool existed = file_ != nullptr;
    if (mode_ != 0) {
        if (file_)
            std::fclose(file_);
        file_ = std::fopen(osName().c_str(), kModes[mode_]);
    }
    if (!file_) {
        st.set(5, 53, this);
        st.setText(kStFile, name ? name : "");
        return;
    }
    if (!existed)
        setAccess(st, 511);
}

FileStream::~FileStream() {
    if (file_)
        std::fclose(file_);
}

void FileStream::fail(Status& st, int type, int number, Operation operation) {
    st.set(type, number, this);
    st.setText(kStFile,
               name_.empty() && operation == Operation::Positioning ? "noname" : name_.c_str());
}

void FileStream::setAccess(Status&, int bits) {
    // Only read and write bits, as the platform's own access bits mean: no execute bits on
    // data files, and the user's umask is respected.
    const mode_t m = mode_t(bits) & 0666 & ~currentUmask();
    if (!name_.empty())
        ::chmod(osName().c_str(), m);
}

void FileStream::read(Status& st, void* buf, size_t n, size_t& count) {
    count = file_ ? std::fread(buf, 1, n, file_) : 0;
    if (count < n)
        fail(st, 5, file_ && std::feof(file_) ? 58 : 56);
}

void FileStream::readItems(Status& st, void* buf, size_t size, size_t n) {
    size_t count = 0;
    read(st, buf, size * n, count);
}

void FileStream::readBytes(Status& st, void* buf, size_t n) {
    readItems(st, buf, 1, n);
}

void FileStream::readCString(Status& st, char* buf, size_t capacity) {
    if (!buf || capacity == 0)
        return;
    for (size_t k = 0;; ++k) {
        if (k + 1 >= capacity) {
            buf[k] = 0;
            fail(st, 5, 56);
            return;
        }
        int c = file_ ? std::fgetc(file_) : EOF;
        if (c == EOF) {
            buf[k] = 0;
            fail(st, 5, file_ && std::feof(file_) ? 58 : 56);
            return;
        }
        buf[k] = char(c);
        if (c == 0)
            return;
    }
}

void FileStream::readArray32(Status& st, void* buf, size_t n) {
    readItems(st, buf, 4, n);
}
void FileStream::readArray64(Status& st, void* buf, size_t n) {
    readItems(st, buf, 8, n);
}
void FileStream::readArray16(Status& st, void* buf, size_t n) {
    readItems(st, buf, 2, n);
}
void FileStream::readInt8(Status& st, int8_t& v) {
    readItems(st, &v, 1, 1);
}
void FileStream::readInt32(Status& st, int32_t& v) {
    readItems(st, &v, 4, 1);
}
void FileStream::readFloat64(Status& st, double& v) {
    readItems(st, &v, 8, 1);
}
void FileStream::readInt16(Status& st, int16_t& v) {
    readItems(st, &v, 2, 1);
}

void FileStream::readBool(Status& st, bool& v) {
    int32_t raw = 0;
    size_t count = 0;
    read(st, &raw, 4, count);
    v = raw != 0;
}

void FileStream::readLong(Status& st, int32_t& v) {
    int32_t raw;
    size_t count = 0;
    read(st, &raw, 4, count);
    if (count == 4)
        v = raw;
}

void FileStream::writeItems(Status& st, const void* data, size_t size, size_t n) {
    if (!file_) {
        fail(st, 1, EBADF);
        return;
    }
    errno = 0;
    if (std::fwrite(data, size, n, file_) != n || std::fflush(file_) != 0)
        fail(st, 1, errno ? errno : EIO);
}

void FileStream::writeBytes(Status& st, const void* data, size_t n) {
    writeItems(st, data, 1, n);
}

void FileStream::writeCString(Status& st, const char* text) {
    if (text)
        writeItems(st, text, 1, std::strlen(text) + 1);
}

void FileStream::writeArray64(Status& st, const void* d, size_t n) {
    writeItems(st, d, 8, n);
}
void FileStream::writeArray32(Status& st, const void* d, size_t n) {
    writeItems(st, d, 4, n);
}
void FileStream::writeArray16(Status& st, const void* d, size_t n) {
    writeItems(st, d, 2, n);
}
void FileStream::writeInt32(Status& st, int32_t v) {
    writeItems(st, &v, 4, 1);
}
void FileStream::writeFloat64(Status& st, double v) {
    writeItems(st, &v, 8, 1);
}
void FileStream::writeInt8(Status& st, int8_t v) {
    writeItems(st, &v, 1, 1);
}
void FileStream::writeInt16(Status& st, int16_t v) {
    writeItems(st, &v, 2, 1);
}

void FileStream::seek(Status& st, int64_t offset) {
    if (!file_ || fseeko(file_, off_t(offset), SEEK_SET) != 0)
        fail(st, 5, 55, Operation::Positioning);
}

void FileStream::rewind(Status& st) {
    seek(st, 0);
}

void FileStream::seekEnd(Status& st) {
    if (!file_ || fseeko(file_, 0, SEEK_END) != 0)
        fail(st, 5, 55, Operation::Positioning);
}

int64_t FileStream::tell(Status&, int64_t& pos) {
    pos = file_ ? int64_t(ftello(file_)) : -1;
    return pos;
}

void FileStream::isEmpty(Status& st, bool& empty) {
    int32_t v;
    readLong(st, v);
    if (st.empty()) {
        rewind(st);
        empty = false;
    } else if (st.newest()->type == 5 && st.newest()->number == 58) {
        empty = true;
        st.clear();
    }
}

void FileStream::truncate(Status& st) {
    if (::unlink(osName().c_str()) != 0) {
        fail(st, 5, 54); // the stream stays open on the old file
        return;
    }
    if (file_) {
        const bool closed = std::fclose(file_) == 0;
        file_ = nullptr;
        if (!closed) {
            fail(st, 5, 54);
            return;
        }
    }
    file_ = std::fopen(osName().c_str(), "w+");
    if (!file_)
        fail(st, 5, 53);
}

void FileStream::size(Status& st, int64_t& size) {
    struct stat s;
    if (file_ && std::fflush(file_) == 0 && ::fstat(::fileno(file_), &s) == 0) {
        size = int64_t(s.st_size);
        return;
    }
    size = 0;
    fail(st, 5, 51);
}

std::string FileStream::getBaseName(Extension extension) const {
    const bool withExtension = extension == Extension::Kept;
    size_t k = name_.find_last_of("/:\\");
    std::string base = k == std::string::npos ? name_ : name_.substr(k + 1);
    if (!withExtension) {
        size_t dot = base.rfind('.');
        if (dot != std::string::npos)
            base.resize(dot);
    }
    return base;
}
