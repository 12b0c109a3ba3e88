/*
 * Checks copyAll and writeAll on real file descriptors. The copy is compared byte for byte over
 * several sizes, a file size limit forces a write to stop part way, and descriptors opened for the
 * wrong direction must fail. On failure errno has to hold the system's reason, so the tests read
 * it directly after the call.
 */
#include "os/fd_io.h"

#include <gtest/gtest.h>

#include "support/test_support.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::string bytesOfLength(size_t n) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i)
        s[i] = static_cast<char>((i * 131 + i / 977) & 0xff);
    return s;
}

std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Sizes around the copy's block (64 KiB): empty, one byte, a block, a block and one, several.
TEST(FdIo, CopyAllGivesTheSourcesBytesFromItsPositionWhole) {
    for (size_t size : {size_t(0), size_t(1), size_t(65536), size_t(65537), size_t(300001)}) {
        SCOPED_TRACE(size);
        const fptest::TempDir dir;
        const std::string from = dir / "from", to = dir / "to";
        const std::string bytes = bytesOfLength(size);
        // The stream is a temporary, closed at the end of this statement, so the bytes are on file
        // before open. The four bytes of "skip" lie before the position set by lseek and must not
        // be copied.
        std::ofstream(from, std::ios::binary) << "skip" << bytes;
        const int in = ::open(from.c_str(), O_RDONLY);
        const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(in, 0);
        ASSERT_GE(out, 0);
        ASSERT_EQ(::lseek(in, 4, SEEK_SET), 4);
        EXPECT_TRUE(fpos::copyAll(in, out));
        ::close(in);
        ::close(out);
        EXPECT_EQ(fileBytes(to), bytes);
    }
}

// A file size limit cuts a write short, then refuses the next: the bytes up to the limit are
// written and the failure keeps the system's reason. In a child, so the limit stays there.
TEST(FdIo, AWriteCutShortGoesOnThenFailsWithTheSystemsReason) {
    const fptest::TempDir dir;
    const std::string to = dir / "limited";
    const std::string bytes = bytesOfLength(100000);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Writing past the limit raises SIGXFSZ, which ends the process by default. Ignored, it
        // lets the write fail with EFBIG.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{70000, 70000};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const bool ok = fpos::writeAll(out, bytes.data(), bytes.size());
        // A failed expectation in the child would not reach the parent, so the verdict travels as
        // the exit status. _Exit leaves without running the exit handlers inherited from the test
        // program.
        std::_Exit(!ok && errno == EFBIG ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(fileBytes(to), bytes.substr(0, 70000));
}

TEST(FdIo, ADescriptorThatCannotBeReadOrWrittenFailsWithItsReason) {
    const fptest::TempDir dir;
    const std::string path = dir / "ends";
    const int writeOnly = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int readOnly = ::open(path.c_str(), O_RDONLY);
    ASSERT_GE(writeOnly, 0);
    ASSERT_GE(readOnly, 0);
    // The second copy below needs these bytes: with an empty source nothing would be written and
    // no write could fail.
    ASSERT_TRUE(fpos::writeAll(writeOnly, "abc", 3));
    // Cleared so that the EBADF seen afterwards comes from this call. Here the read fails; in the
    // next case the read works and the write fails.
    errno = 0;
    EXPECT_FALSE(fpos::copyAll(writeOnly, readOnly));
    EXPECT_EQ(errno, EBADF);
    errno = 0;
    EXPECT_FALSE(fpos::copyAll(readOnly, readOnly));
    EXPECT_EQ(errno, EBADF);
    ::close(writeOnly);
    ::close(readOnly);
}

} // namespace
