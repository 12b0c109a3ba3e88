// Byte output streams: the abstract OutputStream and its file, byte-array, buffered and print
// forms. Failures throw IOException.
#pragma once

#include "jdf/wstring.h"

#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

namespace JDF {

class OutputStream {
public:
    virtual ~OutputStream() = default;
    virtual void write(int byte);
    virtual void write(const char* buf, long len) = 0;
    void write(std::string_view bytes) { write(bytes.data(), static_cast<long>(bytes.size())); }
    virtual void flush() {}
    virtual void close() { flush(); }
};

class ByteArrayOutputStream : public OutputStream {
public:
    explicit ByteArrayOutputStream(std::size_t initialCapacity = 32) {
        buf_.reserve(initialCapacity);
    }
    using OutputStream::write;
    void write(const char* buf, long len) override;
    std::size_t size() const { return buf_.size(); }
    const std::vector<char>& toByteArray() const { return buf_; }
    std::string toString() const { return std::string(buf_.begin(), buf_.end()); }
    void reset() { buf_.clear(); }
    void writeTo(OutputStream& out) const;

private:
    std::vector<char> buf_;
};

class FileOutputStream : public OutputStream {
public:
    // Creates or truncates (or appends to) the file; throws IOException when it cannot.
    explicit FileOutputStream(const WString& path, bool append = false);
    ~FileOutputStream() override;
    FileOutputStream(const FileOutputStream&) = delete;
    FileOutputStream& operator=(const FileOutputStream&) = delete;
    using OutputStream::write;
    void write(const char* buf, long len) override;
    void close() override;

private:
    int fd_ = -1;
};

class BufferedOutputStream : public OutputStream {
public:
    explicit BufferedOutputStream(OutputStream& out, std::size_t size = 8192);
    ~BufferedOutputStream() override;
    using OutputStream::write;
    void write(const char* buf, long len) override;
    void flush() override;
    void close() override;

private:
    void flushBuffer();
    OutputStream& out_;
    std::vector<char> buf_;
    std::size_t size_;
};

// Writes text: narrow text as it stands, WString as UTF-8.
class PrintStream : public OutputStream {
public:
    explicit PrintStream(OutputStream& out) : out_(out) {}
    using OutputStream::write;
    void write(const char* buf, long len) override { out_.write(buf, len); }
    void flush() override { out_.flush(); }
    void print(std::string_view s) { write(s); }
    void print(const WString& s) { write(s.getUTF8()); }
    void print(long long v);
    void println(std::string_view s) {
        print(s);
        write("\r\n");
    }
    void println(const WString& s) {
        print(s);
        write("\r\n");
    }

private:
    OutputStream& out_;
};

} // namespace JDF
