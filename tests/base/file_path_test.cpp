/*
 * Covers FilePath from joining and splitting text to operations on real files. The same path can
 * be read as UTF-8 or as wide text, and many checks compare both forms to show that they stay in
 * step. File tests work inside a temporary folder. Some change state of the whole process, such as
 * the umask, the file size limit or TMPDIR, and put it back after the calls that need it.
 */
#include "base/file_path.h"

#include "base/text_convert.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

std::string narrow(const FilePath& p) {
    return p.narrow();
}

} // namespace

TEST(FilePath, AppendsWithoutInsertingSeparators) {
    struct Case {
        const char* a;
        const char* b;
        // Two separators at the joint become one, but a missing one is not added, so "C:\a" and
        // "b" give "C:\ab". An empty base stays empty whatever is appended. Callers that want a
        // folder joint must call addSeparator first.
        const char* want;
    } cases[] = {{"C:\\a\\", "\\b", "C:\\a\\b"},
                 {"C:\\a", "b", "C:\\ab"},
                 {"/tmp/", "/x", "/tmp/x"},
                 {"/tmp/", "x", "/tmp/x"},
                 {"", "x", ""},
                 {"a", "", "a"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.a);
        FilePath p(c.a);
        p.append(FilePath(c.b));
        EXPECT_EQ(narrow(p), c.want);
        EXPECT_EQ(p.wide(), utf8ToWide(c.want));
    }
}

// The C-text appends build their path through the ANSI code page (narrow) or from wide text, and
// keep the joint rule of the path append.
TEST(FilePath, AppendsAnsiAndWideTexts) {
    struct Case {
        const char* base;
        const char* ansi;
        const wchar_t* wide;
        // Byte 0x80 becomes the euro sign, as in Windows-1252; in Latin-1 it would be a control
        // character. The narrow form read back is UTF-8, not the ANSI bytes that went in.
        const wchar_t* want;
    } cases[] = {{"C:\\jobs\\", "\\caf\xE9.pdf", L"\\caf\u00e9.pdf", L"C:\\jobs\\caf\u00e9.pdf"},
                 {"C:\\jobs\\", "caf\xE9.pdf", L"caf\u00e9.pdf", L"C:\\jobs\\caf\u00e9.pdf"},
                 {"C:\\jobs", "x\x80.pdf", L"x\u20ac.pdf", L"C:\\jobsx\u20ac.pdf"},
                 {"/tmp/", "/a", L"/a", L"/tmp/a"},
                 {"/tmp/", "", L"", L"/tmp/"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ansi);
        FilePath a(c.base);
        a.append(c.ansi);
        EXPECT_EQ(a.wide(), c.want);
        EXPECT_EQ(narrow(a), wideToUtf8(c.want));
        FilePath w(c.base);
        w.appendWide(c.wide);
        EXPECT_EQ(w.wide(), c.want);
        EXPECT_EQ(narrow(w), wideToUtf8(c.want));
    }
}

TEST(FilePath, PartsAndExtensions) {
    FilePath empty;
    // addSeparator tells whether it added one. An empty path gets none, since a lone separator
    // would turn it into the root folder.
    EXPECT_FALSE(empty.addSeparator());
    EXPECT_TRUE(empty.empty());
    FilePath d("/a/b");
    EXPECT_TRUE(d.addSeparator());
    EXPECT_FALSE(d.addSeparator());
    EXPECT_EQ(narrow(d), "/a/b/");

    // The directory part keeps its final separator, so directory and file name put together give
    // the path again. Without a separator it is empty, and a drive's colon also ends it.
    EXPECT_EQ(narrow(FilePath("file.txt").getDirectory()), "");
    EXPECT_EQ(narrow(FilePath("C:file.txt").getFileName()), "file.txt");
    EXPECT_EQ(narrow(FilePath("C:\\d\\f.txt").getDirectory()), "C:\\d\\");
    EXPECT_EQ(narrow(FilePath("/d/e/f.txt").getFileName()), "f.txt");

    struct Ext {
        const char* path;
        int index;
        const char* after;
    } exts[] = {{"C:\\dir.x\\file", -1, "C:\\dir.x\\file"},
                {"C:\\d\\f.tar.gz", 10, "C:\\d\\f.tar"},
                {"/home/u/.profile", -1, "/home/u/.profile"},
                {".profile", -1, ".profile"},
                {"a.pdf", 1, "a"}};
    for (const Ext& e : exts) {
        SCOPED_TRACE(e.path);
        FilePath p(e.path);
        EXPECT_EQ(p.removeExtension(), e.index);
        EXPECT_EQ(narrow(p), e.after);
    }
    // The extension is passed without its dot and compared without regard to case, but the path
    // must contain the dot: a file named just "pdf" has no extension.
    EXPECT_TRUE(FilePath("a.pdf").hasExtension("PDF"));
    EXPECT_TRUE(FilePath("a.Pdf").hasExtension("pdf"));
    EXPECT_FALSE(FilePath("a.pdfx").hasExtension("pdf"));
    EXPECT_FALSE(FilePath("pdf").hasExtension("pdf"));
}

TEST(FilePath, WideAndNarrowAgree) {
    FilePath w(L"/tmp/caf\u00e9 \u20ac.pdf");
    EXPECT_EQ(narrow(w), "/tmp/caf\xC3\xA9 \xE2\x82\xAC.pdf");
    FilePath a;
    // The same name comes in as ANSI bytes here and as wide text above, and must end up as equal
    // paths in both forms.
    a.setAnsi("/tmp/caf\xE9 \x80.pdf");
    EXPECT_EQ(a.wide(), w.wide());
    EXPECT_EQ(a.getUtf8(), narrow(w));
    FilePath u;
    EXPECT_TRUE(u.assignUtf8("/x/\xC3\xA9"));
    EXPECT_EQ(u.wide(), L"/x/\u00e9");
    std::string longPath(3000, 'a'); // longer than any fixed buffer
    EXPECT_TRUE(u.assignUtf8(longPath.c_str()));
    EXPECT_EQ(u.wide().size(), 3000u);
}

TEST(FilePath, Abbreviates) {
    FilePath p("C:\\one\\two\\three.pdf");
    // The limit counts the characters kept from the end, not the three dots. The last 12 are
    // "wo\three.pdf", which starts inside a folder name, so the text begins at the next separator.
    // Without a separator in the tail, as in the limit of 5 below, exactly that many characters
    // follow the dots.
    EXPECT_EQ(p.abbreviate(12), L"...\\three.pdf");
    EXPECT_EQ(p.abbreviate(40), L"C:\\one\\two\\three.pdf");
    EXPECT_EQ(FilePath("abcdefghijklmnop").abbreviate(5), L"...lmnop");
}

TEST(FilePath, ReadsCopiesRemovesAndRenames) {
    fptest::TempDir dir;
    FilePath emptyFile((dir / "empty.bin").c_str());
    fptest::writeFile(dir / "empty.bin", "");
    // The size starts at 99 so that a call that fails to set it shows up. An empty file gives a
    // valid buffer with a zero byte and size 0, while a missing file gives a null buffer; only the
    // pointer tells them apart.
    size_t n = 99;
    auto buf = emptyFile.readAll(n);
    ASSERT_TRUE(buf);
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(buf[0], 0);
    EXPECT_FALSE(FilePath((dir / "missing").c_str()).readAll(n));
    EXPECT_EQ(n, 0u);

    std::string data;
    // Multiplying by 7 runs through all 256 byte values, zero included, before repeating. 200000
    // bytes are three blocks of 65536 and a rest of 3392, so full and partial blocks are both
    // copied.
    for (int i = 0; i < 200000; ++i)
        data += char(i * 7);
    fptest::writeFile(dir / "src.bin", data);
    FilePath src((dir / "src.bin").c_str());
    FilePath dst((dir / "dst.bin").c_str());
    // A fixed umask makes the expected mode independent of the user's own setting: 0666 without
    // the bits of 027 is 0640.
    const mode_t oldMask = umask(027);
    EXPECT_TRUE(src.copyTo(dst));
    umask(oldMask);
    struct stat st;
    ASSERT_EQ(stat((dir / "dst.bin").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u); // 0666 less the umask, never 0777
    EXPECT_EQ(fptest::readFile(dir / "dst.bin"), data);
    // a copy of exactly one block
    fptest::writeFile(dir / "block.bin", std::string(65536, 'b'));
    // The target still holds 200000 bytes from the first copy, so the size of 65536 also shows
    // that no old tail remains.
    EXPECT_TRUE(FilePath((dir / "block.bin").c_str()).copyTo(dst));
    EXPECT_EQ(fptest::readFile(dir / "dst.bin").size(), 65536u);
    // A missing source must leave the existing target alone; the rename below still needs it.
    EXPECT_FALSE(FilePath((dir / "missing").c_str()).copyTo(dst));

    FilePath moved((dir / "moved.bin").c_str());
    EXPECT_TRUE(dst.rename(moved));
    // Renaming moves the file on disk, but the object keeps its old path, which now names nothing.
    EXPECT_FALSE(dst.exists());
    EXPECT_TRUE(moved.exists());
    EXPECT_TRUE(moved.remove(3));
    EXPECT_FALSE(moved.remove(3)); // missing: no waiting
    EXPECT_FALSE(FilePath().remove(3));
    EXPECT_FALSE(src.rename(FilePath(), 3));
    EXPECT_TRUE(src.exists());
    // The path of the removed file gives an empty text, while an existing local file gives its
    // ordinary path.
    EXPECT_EQ(moved.getUNCPath(), "");
    EXPECT_EQ(src.getUNCPath(), narrow(src));

    // backslashes are accepted as separators
    std::string back = (dir / "src.bin").string();
    for (char& c : back)
        if (c == '/')
            c = '\\';
    EXPECT_TRUE(FilePath(back.c_str()).exists());
}

TEST(FilePath, FailedCopyLeavesNoTarget) {
    fptest::TempDir dir;
    fptest::writeFile(dir / "src.bin", std::string(300000, 'x'));
    // Writes beyond 100 KB fail for the duration of the copy.
    struct rlimit old;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    struct rlimit small = old;
    // Only the soft limit is lowered. The hard limit stays, so the process may raise the soft one
    // again without special rights.
    small.rlim_cur = 100000;
    // By default SIGXFSZ ends the process. It has to be ignored before the limit applies, so that
    // the write returns an error the copy can handle.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool copied =
        FilePath((dir / "src.bin").c_str()).copyTo(FilePath((dir / "dst.bin").c_str()));
    // The limit is lifted before the checks, so it cannot cut off what the test run itself writes
    // to a file.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(copied);
    // The first block of 65536 bytes fits under the limit and the next does not, so a partial
    // target existed at some point and must have been deleted.
    EXPECT_FALSE(std::filesystem::exists(dir / "dst.bin"));
}

// A file written where a symbolic link stands (an export into a folder someone left a link in)
// replaces the link: the file it names, existing or not, is never written.
TEST(FilePath, WritingReplacesALinkAndLeavesWhatItNames) {
    fptest::TempDir dir;
    fptest::writeFile(dir / "other.txt", "other");
    std::filesystem::create_symlink(dir / "other.txt", dir / "to-other.icc");
    std::filesystem::create_symlink(dir / "absent.txt", dir / "dangling.icc");
    // One link names an existing file and the other a missing one. Writing through the first would
    // overwrite other.txt, and through the second would create absent.txt.
    for (const char* name : {"to-other.icc", "dangling.icc"}) {
        SCOPED_TRACE(name);
        const std::filesystem::path target = dir / name;
        {
            // The handle lives in its own block, so the file is closed and its buffered bytes are
            // on disk before it is read back.
            FileHandle f = FilePath(target.c_str()).open(false);
            ASSERT_TRUE(f);
            ASSERT_EQ(std::fwrite("written", 1, 7, f.get()), 7u);
        }
        EXPECT_FALSE(std::filesystem::is_symlink(target));
        EXPECT_EQ(fptest::readFile(target), "written");
    }
    EXPECT_EQ(fptest::readFile(dir / "other.txt"), "other");
    EXPECT_FALSE(std::filesystem::exists(dir / "absent.txt"));
}

TEST(FilePath, TempDirFollowsTheEnvironment) {
    const char* old = std::getenv("TMPDIR");
    // The value is copied because setenv and unsetenv may invalidate the pointer that getenv
    // returned.
    std::string saved = old ? old : "";
    setenv("TMPDIR", "/var/tmp/x", 1);
    EXPECT_EQ(getTempDir(), "/var/tmp/x");
    unsetenv("TMPDIR");
    unsetenv("TEMP");
    // All three variables must be unset to reach the /tmp fallback; one left over from the user's
    // environment could decide the result.
    unsetenv("TMP");
    EXPECT_EQ(getTempDir(), "/tmp");
    if (old)
        setenv("TMPDIR", saved.c_str(), 1);
}
