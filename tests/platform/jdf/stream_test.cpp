/*
 * Checks the byte streams in memory and on disk: marks and resets, buffering over a source that
 * gives short reads, text printed through a chain of output streams, and the cap on reading a
 * whole stream. Many checks end with drain, which turns whatever is left into a string and so also
 * shows where the stream stood.
 */
#include "jdf/exception.h"
#include "jdf/input_stream.h"
#include "jdf/output_stream.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

using namespace JDF;

namespace {
std::string drain(InputStream& in) {
    std::vector<char> v = readAll(in);
    return std::string(v.begin(), v.end());
}

// Hands out at most 3 bytes per read, as a socket may.
class TrickleStream : public InputStream {
public:
    explicit TrickleStream(std::string s) : s_(std::move(s)) {}
    using InputStream::read;
    long read(char* buf, long len) override {
        if (pos_ >= s_.size())
            return -1;
        // The smallest of the room given, 3 and what is left. Requests of 4 on 16 bytes give five
        // reads of 3, one of 1, then -1.
        long n = std::min<long>({len, 3, static_cast<long>(s_.size() - pos_)});
        std::copy_n(s_.data() + pos_, n, buf);
        pos_ += static_cast<std::size_t>(n);
        return n;
    }

private:
    std::string s_;
    std::size_t pos_ = 0;
};
} // namespace

TEST(ByteArrayInputStream, ReadsSkipsMarksAndResets) {
    ByteArrayInputStream in("hello world", 11);
    EXPECT_EQ(in.read(), 'h');
    in.mark(100);
    // Skipping 5 passes "ello " and leaves the 5 bytes of "world"; reset then returns to just
    // after 'h'.
    EXPECT_EQ(in.skip(5), 5);
    EXPECT_EQ(in.available(), 5);
    in.reset();
    EXPECT_EQ(drain(in), "ello world");
    EXPECT_EQ(in.read(), -1);
    EXPECT_EQ(in.skip(10), 0);
}

TEST(BufferedInputStream, ResetsToMarkAcrossRefills) {
    TrickleStream src("0123456789abcdef");
    BufferedInputStream in(src, 4);
    char buf[5] = {};
    EXPECT_EQ(in.read(buf, 2), 2);
    in.mark(10);
    std::string seen;
    // Seven bytes exceed the buffer of 4 but not the mark's limit of 10, so the marked bytes must
    // outlive the refills.
    for (int i = 0; i < 7; ++i)
        seen += static_cast<char>(in.read());
    EXPECT_EQ(seen, "2345678");
    in.reset();
    EXPECT_EQ(drain(in), "23456789abcdef");
}

TEST(BufferedInputStream, DropsMarkBeyondItsLimit) {
    TrickleStream src("0123456789abcdef");
    BufferedInputStream in(src, 2);
    in.mark(3);
    // Twelve bytes go well past both the mark's limit of 3 and the buffer of 2.
    in.skip(12);
    EXPECT_THROW(in.reset(), IOException);
}

TEST(FileStreams, WriteAndReadBack) {
    fptest::TempDir dir;
    WString path((dir / "f.bin").string());
    {
        FileOutputStream out(path);
        BufferedOutputStream buffered(out, 4);
        PrintStream print(buffered);
        print.print(WString("caf\u00e9 "));
        print.print(42LL);
        print.println(std::string_view(""));
        buffered.flush();
    }
    FileInputStream in(path);
    // The accented letter takes two bytes in UTF-8, so the word and its space make 6, the number 2
    // and the line end 2.
    EXPECT_EQ(in.available(), 10);
    EXPECT_EQ(drain(in), "caf\xC3\xA9 42\r\n");
    EXPECT_THROW(FileInputStream(WString((dir / "missing").string())), IOException);
    // A directory exists but cannot be read as a file, so it is refused like a missing one.
    EXPECT_THROW(FileInputStream(WString(dir.path().string())), IOException);
}

TEST(ReadAll, RefusesMoreThanItsLimit) {
    ByteArrayInputStream in("0123456789", 10);
    EXPECT_THROW(readAll(in, 9), IOException);
}
