// Saving over a file with its mode: the user's own files through their symbolic links to the
// file they name, results replacing a link at their path and leaving what it names alone. The
// oracle is coreutils' stat and readlink.
#include "os/replaced_file.h"

#include <gtest/gtest.h>

#include "support/test_support.h"

#include <filesystem>
#include <fstream>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// "644 regular file", as stat prints it, without following a link.
std::string modeAndKind(const fs::path& p) {
    std::string out = fptest::runProgram({"stat", "-c", "%a %F", p.string()}).out;
    while (!out.empty() && out.back() == '\n')
        out.pop_back();
    return out;
}

std::string contents(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A file written beside `target` with `text`, as a save writes its temporary file.
std::string finishedBeside(const fs::path& target, const std::string& text) {
    const std::string temp = (target.parent_path() / ".finished").string();
    std::ofstream(temp, std::ios::binary) << text;
    return temp;
}

TEST(ReplacedFile, ASaveThroughLinksReplacesTheFileTheyName) {
    const fptest::TempDir dir;
    fs::create_directories(dir / "real");
    fs::create_directories(dir / "hot");
    std::ofstream(dir / "real/job.pdf") << "old";
    fs::create_symlink("../real/job.pdf", dir / "hot/job.pdf");          // relative
    fs::create_symlink(dir / "hot/job.pdf", dir / "hot/again.pdf");      // a link to a link
    fs::create_symlink(dir / "real/new.pdf", dir / "hot/dangling.pdf");  // names no file yet
    fs::create_symlink(dir / "hot/loop-b", dir / "hot/loop-a");
    fs::create_symlink(dir / "hot/loop-a", dir / "hot/loop-b");
    struct Case {
        const char* what;
        fs::path asked;
        fs::path replaced;
    } cases[] = {
        {"a plain file", dir / "real/job.pdf", dir / "real/job.pdf"},
        {"a name not there yet", dir / "real/none.pdf", dir / "real/none.pdf"},
        {"a relative link", dir / "hot/job.pdf", dir / "hot/../real/job.pdf"},
        {"a link to a link", dir / "hot/again.pdf", dir / "hot/../real/job.pdf"},
        {"a link to a name not there yet", dir / "hot/dangling.pdf", dir / "real/new.pdf"},
        {"links in a loop", dir / "hot/loop-a", dir / "hot/loop-a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(fpos::replacedFile(c.asked.string()), c.replaced.string());
    }
    // Replaced through the link to a link: both links stay, the file they name has the bytes.
    ASSERT_TRUE(fpos::replaceBy(finishedBeside(dir / "real/job.pdf", "new"),
                                (dir / "hot/again.pdf").string(), fpos::AtLink::Follow));
    EXPECT_EQ(modeAndKind(dir / "hot/again.pdf").substr(4), "symbolic link");
    EXPECT_EQ(modeAndKind(dir / "hot/job.pdf").substr(4), "symbolic link");
    EXPECT_EQ(fptest::runProgram({"readlink", (dir / "hot/job.pdf").string()}).out,
              "../real/job.pdf\n");
    EXPECT_EQ(contents(dir / "real/job.pdf"), "new");
    ASSERT_TRUE(fpos::replaceBy(finishedBeside(dir / "real/new.pdf", "made"),
                                (dir / "hot/dangling.pdf").string(), fpos::AtLink::Follow));
    EXPECT_EQ(contents(dir / "hot/dangling.pdf"), "made");
    EXPECT_EQ(modeAndKind(dir / "hot/dangling.pdf").substr(4), "symbolic link");
}

// A result written where a symbolic link stands replaces the link: the file it names keeps its
// bytes and its mode, and the result is a plain file of the user's usual mode.
TEST(ReplacedFile, AResultReplacesALinkAtItsPathAndLeavesWhatItNames) {
    const fptest::TempDir dir;
    const mode_t mask = ::umask(022);
    fs::create_directories(dir / "out");
    std::ofstream(dir / "other.txt") << "keep";
    ::chmod((dir / "other.txt").c_str(), 0600);
    fs::create_symlink("../other.txt", dir / "out/x.pdf");
    fs::create_symlink(dir / "absent.txt", dir / "out/dangling.pdf");
    for (const char* name : {"x.pdf", "dangling.pdf"}) {
        SCOPED_TRACE(name);
        const fs::path target = dir / "out" / name;
        std::string temp = (dir / "out/.tmp-XXXXXX").string();
        const int fd = ::mkstemp(temp.data());
        ASSERT_GE(fd, 0);
        fpos::takeModeOf(fd, target.string());
        ASSERT_EQ(::write(fd, "result", 6), 6);
        ::close(fd);
        ASSERT_TRUE(fpos::replaceBy(temp, target.string(), fpos::AtLink::Replace));
        EXPECT_EQ(modeAndKind(target), "644 regular file");
        EXPECT_EQ(contents(target), "result");
    }
    EXPECT_EQ(contents(dir / "other.txt"), "keep");
    EXPECT_EQ(modeAndKind(dir / "other.txt"), "600 regular file");
    EXPECT_FALSE(fs::exists(dir / "absent.txt"));
    ::umask(mask);
}

TEST(ReplacedFile, TheNewFileTakesTheModeOfTheOneItReplaces) {
    const fptest::TempDir dir;
    const mode_t mask = ::umask(022);
    for (const mode_t mode : {mode_t(0640), mode_t(0600), mode_t(0664), mode_t(0444)}) {
        SCOPED_TRACE(mode);
        const fs::path target = dir / "set.txt";
        fs::remove(target);
        std::ofstream(target) << "old";
        ::chmod(target.c_str(), mode);
        // A temporary file as mkstemp makes it: 0600.
        std::string temp = (dir / ".tmp-XXXXXX").string();
        const int fd = ::mkstemp(temp.data());
        ASSERT_GE(fd, 0);
        fpos::takeModeOf(fd, target.string());
        ::write(fd, "new", 3);
        ::close(fd);
        ASSERT_TRUE(fpos::replaceBy(temp, target.string(), fpos::AtLink::Follow));
        char octal[8];
        std::snprintf(octal, sizeof octal, "%o", unsigned(mode));
        EXPECT_EQ(modeAndKind(target), std::string(octal) + " regular file");
    }
    // A new file is made as the user makes any: 0666 less the umask, not mkstemp's 0600.
    std::string temp = (dir / ".tmp-XXXXXX").string();
    const int fd = ::mkstemp(temp.data());
    ASSERT_GE(fd, 0);
    fpos::takeModeOf(fd, (dir / "fresh.txt").string());
    ::write(fd, "new", 3);
    ::close(fd);
    ASSERT_TRUE(fpos::replaceBy(temp, (dir / "fresh.txt").string(), fpos::AtLink::Follow));
    EXPECT_EQ(modeAndKind(dir / "fresh.txt"), "644 regular file");
    ::umask(mask);
}

} // namespace
