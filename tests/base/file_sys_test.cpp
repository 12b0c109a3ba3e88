#include "base/file_sys.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

int gAsked = 0;
FileCopyDecision replaceAll(void*, const char*, bool) {
    ++gAsked;
    return 1;
}
FileCopyDecision stopAtOnce(void*, const char*, bool) {
    ++gAsked;
    return 4;
}

} // namespace

TEST(FileSys, ListsFilesOrFoldersSortedWithoutChangingDirectory) {
    fptest::TempDir dir;
    fs::create_directory(dir / "b");
    fs::create_directory(dir / "A");
    fptest::writeFile(dir / "c", "");
    fptest::writeFile(dir / "B.txt", "");
    const fs::path before = fs::current_path();
    EXPECT_EQ(FileSys::list(dir.path().string(), FileSys::Entries::Folders),
              (std::vector<std::string>{"A", "b"}));
    EXPECT_EQ(FileSys::list(dir.path().string(), FileSys::Entries::Files),
              (std::vector<std::string>{"B.txt", "c"}));
    EXPECT_EQ(fs::current_path(), before);
    EXPECT_TRUE(FileSys::list((dir / "missing").string(), FileSys::Entries::Files).empty());
}

TEST(FileSys, CopyFileKeepsExistingTargetsAndUsesOrdinaryPermissions) {
    fptest::TempDir dir;
    fptest::writeFile(dir / "s", "source");
    fptest::writeFile(dir / "t", "target");
    EXPECT_EQ(FileSys::copyFile((dir / "s").string(), (dir / "t").string()), 0);
    EXPECT_EQ(fptest::readFile(dir / "t"), "target");
    const mode_t old = umask(022);
    EXPECT_EQ(FileSys::copyFile((dir / "s").string(), (dir / "n").string()), 0);
    umask(old);
    EXPECT_EQ(fptest::readFile(dir / "n"), "source");
    struct stat st;
    ASSERT_EQ(stat((dir / "n").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    EXPECT_EQ(FileSys::copyFile((dir / "missing").string(), (dir / "x").string()), 1);
    EXPECT_FALSE(fs::exists(dir / "x"));
}

// A symbolic link where a copy goes (an export into a folder someone left a link in) counts as
// a file there: never written through, whether what it names exists or not.
TEST(FileSys, CopyFileNeverWritesThroughALinkAtTheTarget) {
    fptest::TempDir dir;
    fptest::writeFile(dir / "s", "source");
    fptest::writeFile(dir / "other.txt", "other");
    fs::create_symlink(dir / "other.txt", dir / "to-other");
    fs::create_symlink(dir / "absent.txt", dir / "dangling");
    EXPECT_EQ(FileSys::copyFile((dir / "s").string(), (dir / "to-other").string()), 0);
    EXPECT_EQ(FileSys::copyFile((dir / "s").string(), (dir / "dangling").string()), 0);
    EXPECT_EQ(fptest::readFile(dir / "other.txt"), "other");
    EXPECT_FALSE(fs::exists(dir / "absent.txt"));
    EXPECT_TRUE(fs::is_symlink(dir / "to-other"));
    EXPECT_TRUE(fs::is_symlink(dir / "dangling"));
}

TEST(FileSys, MoveFileNeverReplacesAnExistingTarget) {
    fptest::TempDir dir;
    fptest::writeFile(dir / "s", "source");
    fptest::writeFile(dir / "t", "target");
    EXPECT_EQ(FileSys::moveFile((dir / "s").string(), (dir / "t").string()), EEXIST);
    EXPECT_EQ(fptest::readFile(dir / "s"), "source");
    EXPECT_EQ(fptest::readFile(dir / "t"), "target");
    EXPECT_EQ(FileSys::moveFile((dir / "s").string(), (dir / "n").string()), 0);
    EXPECT_FALSE(fs::exists(dir / "s"));
    EXPECT_EQ(fptest::readFile(dir / "n"), "source");
    EXPECT_EQ(FileSys::moveFile((dir / "missing").string(), (dir / "m").string()), ENOENT);
    EXPECT_FALSE(fs::exists(dir / "m"));
}

TEST(FileSys, CopiesAndMovesTreesWithoutChangingDirectory) {
    fptest::TempDir dir;
    fs::create_directories(dir / "src/tree/sub");
    fptest::writeFile(dir / "src/tree/a.txt", "a");
    fptest::writeFile(dir / "src/tree/sub/b.txt", "b");
    fs::create_directory(dir / "dst");
    const fs::path before = fs::current_path();
    FileSys::setCopyCallback(nullptr, nullptr);
    EXPECT_EQ(FileSys::copyTree((dir / "src").string(), (dir / "dst").string(), "tree", "copy",
                                FileSys::Transfer::Copy),
              0);
    EXPECT_EQ(fptest::readFile(dir / "dst/copy/a.txt"), "a");
    EXPECT_EQ(fptest::readFile(dir / "dst/copy/sub/b.txt"), "b");
    EXPECT_EQ(fs::current_path(), before);

    // the callback decides about every file
    fptest::writeFile(dir / "dst/copy/a.txt", "old");
    gAsked = 0;
    FileSys::setCopyCallback(replaceAll, nullptr);
    FileSys::copyTree((dir / "src").string(), (dir / "dst").string(), "tree", "copy",
                      FileSys::Transfer::Copy);
    EXPECT_EQ(fptest::readFile(dir / "dst/copy/a.txt"), "a");
    EXPECT_EQ(gAsked, 2);
    // 4 stops the walk of the folder at hand
    fs::create_directory(dir / "flat");
    fptest::writeFile(dir / "flat/1", "1");
    fptest::writeFile(dir / "flat/2", "2");
    gAsked = 0;
    FileSys::setCopyCallback(stopAtOnce, nullptr);
    FileSys::copyTree(dir.path().string(), (dir / "dst").string(), "flat", nullptr,
                      FileSys::Transfer::Copy);
    EXPECT_EQ(gAsked, 1);
    EXPECT_TRUE(FileSys::list((dir / "dst/flat").string(), FileSys::Entries::Files).empty());
    FileSys::setCopyCallback(nullptr, nullptr);

    // moving empties and removes the source
    EXPECT_EQ(FileSys::copyTree((dir / "src").string(), (dir / "dst").string(), "tree", nullptr,
                                FileSys::Transfer::Move),
              0);
    EXPECT_FALSE(fs::exists(dir / "src/tree"));
    EXPECT_EQ(fptest::readFile(dir / "dst/tree/sub/b.txt"), "b");
    EXPECT_EQ(fs::current_path(), before);

    // Moving never replaces a file already in the target: it stays in the source, and the
    // source folder, not empty, is kept.
    fs::create_directories(dir / "src/again");
    fptest::writeFile(dir / "src/again/a.txt", "new");
    fptest::writeFile(dir / "src/again/b.txt", "b");
    fs::create_directories(dir / "dst/again");
    fptest::writeFile(dir / "dst/again/a.txt", "keep");
    EXPECT_NE(FileSys::copyTree((dir / "src").string(), (dir / "dst").string(), "again", nullptr,
                                FileSys::Transfer::Move),
              0);
    EXPECT_EQ(fptest::readFile(dir / "dst/again/a.txt"), "keep");
    EXPECT_EQ(fptest::readFile(dir / "src/again/a.txt"), "new");
    EXPECT_EQ(fptest::readFile(dir / "dst/again/b.txt"), "b");
    EXPECT_FALSE(fs::exists(dir / "src/again/b.txt"));
}

TEST(FileSys, ACopiedTreeSkipsSymbolicLinks) {
    fptest::TempDir dir;
    fptest::TempDir outside;
    fptest::writeFile(outside / "secret.txt", "outside");
    fs::create_directories(dir / "src/tree/sub");
    fptest::writeFile(dir / "src/tree/a.txt", "a");
    fs::create_symlink(outside.path(), dir / "src/tree/folder-link");
    fs::create_symlink(outside / "secret.txt", dir / "src/tree/file-link");
    // A link back up the tree would copy without end.
    fs::create_symlink(dir / "src/tree", dir / "src/tree/sub/loop");
    fs::create_directory(dir / "dst");
    FileSys::setCopyCallback(nullptr, nullptr);
    FileSys::copyTree((dir / "src").string(), (dir / "dst").string(), "tree", nullptr,
                      FileSys::Transfer::Copy);
    EXPECT_EQ(fptest::readFile(dir / "dst/tree/a.txt"), "a");
    EXPECT_TRUE(fs::is_directory(dir / "dst/tree/sub"));
    for (const char* skipped : {"folder-link", "file-link", "sub/loop"})
        EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "dst/tree" / skipped))) << skipped;
}

TEST(FileSys, PathsFoldersAndSpecialFolders) {
    fptest::TempDir dir;
    std::string out;
    bool created = false;
    EXPECT_FALSE(FileSys::makePath(dir.path().string(), "new", FileSys::PathEnd::Separator,
                                   FileSys::MissingFolder::Refused, out, &created));
    EXPECT_TRUE(FileSys::makePath(dir.path().string(), "new", FileSys::PathEnd::Separator,
                                  FileSys::MissingFolder::Created, out, &created));
    EXPECT_TRUE(created);
    EXPECT_EQ(out, (dir / "new").string() + "/");
    EXPECT_EQ(FileSys::makeDir((dir / "new").string()), EEXIST);

    fs::create_directory(dir / "fonts");
    fptest::writeFile(dir / "fonts/Zeta.ttf", "");
    fptest::writeFile(dir / "fonts/alpha.ttf", "");
    const std::string base = dir.path().string() + "/";
    EXPECT_EQ(FileSys::findFile(base, "fonts", "Zeta.ttf"), "fonts/Zeta.ttf");
    EXPECT_EQ(FileSys::findFile(base, "fonts", "missing.ttf"), "fonts/alpha.ttf");
    EXPECT_EQ(FileSys::findFile(base, "nothing", "x"), "");

    std::string p = "C:\\a\\b\\c.txt";
    FileSys::cutPath(p, 1);
    EXPECT_EQ(p, "C:\\a\\b\\");
    std::string q = "/a/b/c.txt";
    FileSys::cutPath(q, 2);
    EXPECT_EQ(q, "/a/");

    setenv("XDG_CONFIG_HOME", "/cfg", 1);
    EXPECT_EQ(FileSys::getSpecialFolder(FileSys::kAppData), "/cfg");
    unsetenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    const std::string savedHome = home ? home : "";
    setenv("HOME", "/home/u", 1);
    EXPECT_EQ(FileSys::getSpecialFolder(FileSys::kAppData), "/home/u/.config");
    EXPECT_EQ(FileSys::getSpecialFolder(FileSys::kLocalAppData).substr(0, 8), "/home/u/");
    EXPECT_EQ(FileSys::getSpecialFolder(12345), "");
    if (home)
        setenv("HOME", savedHome.c_str(), 1);
    else
        unsetenv("HOME");
}
