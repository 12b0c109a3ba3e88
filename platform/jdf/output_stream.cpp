#include "jdf/output_stream.h"

#include "jdf/exception.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace JDF {

void OutputStream::write(int byte) {
    char c = static_cast<char>(byte);
    write(&c, 1);
}

void ByteArrayOutputStream::write(const char* buf, long len) {
    if (len > 0)
        buf_.insert(buf_.end(), buf, buf + len);
}

void ByteArrayOutputStream::writeTo(OutputStream& out) const {
    if (!buf_.empty())
        out.write(buf_.data(), static_cast<long>(buf_.size()));
}

FileOutputStream::FileOutputStream(const WString& path, bool append) {
    int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (append ? O_APPEND : O_TRUNC);
    fd_ = ::open(path.getUTF8().c_str(), flags, 0644);
    if (fd_ < 0)
        throw IOException("cannot open '" + path + "' for writing: " + std::strerror(errno));
}

FileOutputStream::~FileOutputStream() {
    if (fd_ >= 0)
        ::close(fd_);
}

void FileOutputStream::write(const char* buf, long len) {
    if (fd_ < 0)
        throw IOException("stream closed");
    while (len > 0) {
        ssize_t n = ::write(fd_, buf, static_cast<std::size_t>(len));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw IOException(std::string("write failed: ") + std::strerror(errno));
        }
        buf += n;
        len -= static_cast<long>(n);
    }
}

void FileOutputStream::close() {
    if (fd_ < 0)
        return;
    int rc = ::close(fd_);
    fd_ = -1;
    if (rc != 0)
        throw IOException(std::string("close failed: ") + std::strerror(errno));
}

BufferedOutputStream::BufferedOutputStream(OutputStream& out, std::size_t size)
    : out_(out), size_(size ? size : 1) {
    buf_.reserve(size_);
}

BufferedOutputStream::~BufferedOutputStream() = default;

void BufferedOutputStream::flushBuffer() {
    if (!buf_.empty()) {
        out_.write(buf_.data(), static_cast<long>(buf_.size()));
        buf_.clear();
    }
}

void BufferedOutputStream::write(const char* buf, long len) {
    if (len <= 0)
        return;
    if (static_cast<std::size_t>(len) >= size_) {
        flushBuffer();
        out_.write(buf, len);
        return;
    }
    if (buf_.size() + static_cast<std::size_t>(len) > size_)
        flushBuffer();
    buf_.insert(buf_.end(), buf, buf + len);
}

void BufferedOutputStream::flush() {
    flushBuffer();
    out_.flush();
}

void BufferedOutputStream::close() {
    flush();
    out_.close();
}

void PrintStream::print(long long v) {
    write(std::to_string(v));
}

} // namespace JDF
