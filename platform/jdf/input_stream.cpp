/*
 * Delivers bytes from memory, a file descriptor or another stream through one virtual block read,
 * on which the single-byte read, the default skip and readAll are built. A block read may return
 * fewer bytes than asked for, so callers loop until -1. BufferedInputStream refills buf_ in fill
 * and serves reads from it: pos_ is the next byte, count_ the end of valid data, markPos_ the
 * place reset returns to.
 */
#include "jdf/input_stream.h"

#include "jdf/exception.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace JDF {

int InputStream::read() {
    char c;
    long n;
    do {
        n = read(&c, 1);
    } while (n == 0);
    // The cast keeps byte 0xFF as 255; as a signed char it would look like the end.
    return n < 0 ? -1 : static_cast<unsigned char>(c);
}

long long InputStream::skip(long long n) {
    char buf[4096];
    long long done = 0;
    while (done < n) {
        // Bytes are read and discarded in pieces: 10000 go as 4096, 4096 and 1808.
        long want = static_cast<long>(std::min<long long>(n - done, sizeof buf));
        long got = read(buf, want);
        if (got < 0)
            break;
        done += got;
    }
    return done;
}

void InputStream::reset() {
    throw IOException("mark/reset not supported");
}

long ByteArrayInputStream::read(char* buf, long len) {
    if (len <= 0)
        return 0;
    if (pos_ >= data_.size())
        return -1;
    std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(len), data_.size() - pos_);
    std::memcpy(buf, data_.data() + pos_, n);
    pos_ += n;
    return static_cast<long>(n);
}

long long ByteArrayInputStream::skip(long long n) {
    if (n <= 0)
        return 0;
    std::size_t k = std::min<std::size_t>(static_cast<std::size_t>(n), data_.size() - pos_);
    pos_ += k;
    return static_cast<long long>(k);
}

FileInputStream::FileInputStream(const WString& path) {
    fd_ = ::open(path.getUTF8().c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0)
        throw IOException("cannot open '" + path + "' for reading: " + std::strerror(errno));
    struct stat st;
    // open with O_RDONLY succeeds on a directory, so the type is checked here. The descriptor is
    // closed by hand because the destructor does not run when the constructor throws.
    if (fstat(fd_, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd_);
        fd_ = -1;
        throw IOException("'" + path + "' is a directory");
    }
}

FileInputStream::~FileInputStream() {
    close();
}

void FileInputStream::close() {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

long FileInputStream::read(char* buf, long len) {
    if (fd_ < 0)
        throw IOException("stream closed");
    if (len <= 0)
        return 0;
    for (;;) {
        ssize_t n = ::read(fd_, buf, static_cast<std::size_t>(len));
        if (n > 0)
            return static_cast<long>(n);
        if (n == 0)
            return -1;
        if (errno != EINTR)
            throw IOException(std::string("read failed: ") + std::strerror(errno));
    }
}

long long FileInputStream::skip(long long n) {
    if (fd_ < 0 || n <= 0)
        return 0;
    off_t cur = lseek(fd_, 0, SEEK_CUR);
    off_t end = lseek(fd_, 0, SEEK_END);
    // Pipes and the like cannot seek, so their bytes are read away instead.
    if (cur < 0 || end < 0)
        return InputStream::skip(n);
    // Clamped at the end: at offset 90 of a 100-byte file, skip(50) moves to 100 and returns 10.
    off_t to = std::min<off_t>(end, cur + n);
    lseek(fd_, to, SEEK_SET);
    return to - cur;
}

long long FileInputStream::available() {
    if (fd_ < 0)
        return 0;
    off_t cur = lseek(fd_, 0, SEEK_CUR);
    struct stat st;
    if (cur < 0 || fstat(fd_, &st) != 0)
        return 0;
    return std::max<long long>(0, st.st_size - cur);
}

BufferedInputStream::BufferedInputStream(InputStream& in, std::size_t size)
    : in_(&in), chunk_(std::max<std::size_t>(size, 1)) {}

// owned_ is declared before in_, so it already holds the stream when in_ takes its pointer. A size
// of 0 becomes 1, as fill would take a zero-length read for the end.
BufferedInputStream::BufferedInputStream(std::unique_ptr<InputStream> in, std::size_t size)
    : owned_(std::move(in)), in_(owned_.get()), chunk_(std::max<std::size_t>(size, 1)) {}

bool BufferedInputStream::fill() {
    if (markPos_ < 0) {
        pos_ = count_ = 0;
    } else if (static_cast<long long>(pos_) - markPos_ >= markLimit_) {
        // The read limit is used up, so the mark is dropped and a later reset throws. The limit is
        // tested only on a refill.
        markPos_ = -1;
        pos_ = count_ = 0;
    } else if (markPos_ > 0) {
        // Bytes from the mark on move to the front. With 8 bytes buffered and read and the mark at
        // 5, keep is 3; pos_ and count_ become 3, and new data goes in behind.
        std::size_t keep = count_ - static_cast<std::size_t>(markPos_);
        std::memmove(buf_.data(), buf_.data() + markPos_, keep);
        pos_ -= static_cast<std::size_t>(markPos_);
        count_ = keep;
        markPos_ = 0;
    }
    if (buf_.size() < count_ + chunk_)
        buf_.resize(count_ + chunk_);
    long n = in_->read(buf_.data() + count_, static_cast<long>(chunk_));
    if (n <= 0)
        return false;
    count_ += static_cast<std::size_t>(n);
    return true;
}

long BufferedInputStream::read(char* buf, long len) {
    if (len <= 0)
        return 0;
    if (pos_ >= count_ && !fill())
        return -1;
    std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(len), count_ - pos_);
    std::memcpy(buf, buf_.data() + pos_, n);
    pos_ += n;
    return static_cast<long>(n);
}

long long BufferedInputStream::available() {
    return static_cast<long long>(count_ - pos_) + in_->available();
}

void BufferedInputStream::mark(long long readLimit) {
    markLimit_ = readLimit;
    markPos_ = static_cast<long long>(pos_);
}

void BufferedInputStream::reset() {
    if (markPos_ < 0)
        throw IOException("resetting to invalid mark");
    pos_ = static_cast<std::size_t>(markPos_);
}

std::vector<char> readAll(InputStream& in, std::size_t limit) {
    std::vector<char> out;
    char buf[8192];
    for (;;) {
        long n = in.read(buf, sizeof buf);
        if (n < 0)
            break;
        // Tested before the insert, so out never outgrows limit: exactly limit bytes pass, one
        // more throws.
        if (out.size() + static_cast<std::size_t>(n) > limit)
            throw IOException("stream exceeds " + WString::valueOf(static_cast<long long>(limit)) +
                              " bytes");
        out.insert(out.end(), buf, buf + n);
    }
    return out;
}

} // namespace JDF
