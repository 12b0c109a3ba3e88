// Byte input streams: the abstract InputStream and its file, byte-array, buffered and
// socket-backed forms. read() answers -1 at the end of the stream; failures throw IOException.
#pragma once

#include "jdf/wstring.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace JDF {

class InputStream {
public:
    virtual ~InputStream() = default;
    // One byte 0..255, or -1 at the end.
    virtual int read();
    // Up to len bytes; the count read, 0 only when len is 0, -1 at the end.
    virtual long read(char* buf, long len) = 0;
    // Skips up to n bytes; the count skipped.
    virtual long long skip(long long n);
    // Bytes that can be read without blocking (for in-memory streams: all that are left).
    virtual long long available() { return 0; }
    virtual bool markSupported() const { return false; }
    virtual void mark(long long readLimit) {}
    virtual void reset();
    virtual void close() {}
};

class ByteArrayInputStream : public InputStream {
public:
    explicit ByteArrayInputStream(std::vector<char> data) : data_(std::move(data)) {}
    ByteArrayInputStream(const char* data, std::size_t n) : data_(data, data + n) {}
    using InputStream::read;
    long read(char* buf, long len) override;
    long long skip(long long n) override;
    long long available() override { return static_cast<long long>(data_.size() - pos_); }
    bool markSupported() const override { return true; }
    void mark(long long) override { mark_ = pos_; }
    void reset() override { pos_ = mark_; }

private:
    std::vector<char> data_;
    std::size_t pos_ = 0;
    std::size_t mark_ = 0;
};

class FileInputStream : public InputStream {
public:
    // Opens the file for reading; throws IOException when it cannot be opened.
    explicit FileInputStream(const WString& path);
    ~FileInputStream() override;
    FileInputStream(const FileInputStream&) = delete;
    FileInputStream& operator=(const FileInputStream&) = delete;
    using InputStream::read;
    long read(char* buf, long len) override;
    long long skip(long long n) override;
    long long available() override;
    void close() override;

private:
    int fd_ = -1;
};

// Buffers a stream it does not own (or owns, when given a unique_ptr); supports mark/reset
// within the read limit.
class BufferedInputStream : public InputStream {
public:
    explicit BufferedInputStream(InputStream& in, std::size_t size = 8192);
    explicit BufferedInputStream(std::unique_ptr<InputStream> in, std::size_t size = 8192);
    using InputStream::read;
    long read(char* buf, long len) override;
    long long available() override;
    bool markSupported() const override { return true; }
    void mark(long long readLimit) override;
    void reset() override;
    void close() override { in_->close(); }

private:
    bool fill();
    std::unique_ptr<InputStream> owned_;
    InputStream* in_;
    std::vector<char> buf_;
    std::size_t pos_ = 0;
    std::size_t count_ = 0;
    long long markPos_ = -1;
    long long markLimit_ = 0;
    std::size_t chunk_;
};

// Reads the rest of a stream into memory, at most limit bytes; throws IOException beyond it.
std::vector<char> readAll(InputStream& in, std::size_t limit = SIZE_MAX);

} // namespace JDF
