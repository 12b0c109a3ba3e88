#include "infra/os_path.h"

#include "infra/os_utils.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

TEST(OSPath, AppendJoinsWithSlash) {
    struct Case {
        const wchar_t* base;
        const wchar_t* part;
        const wchar_t* expected;
    } cases[] = {
        {L"C:\\dir", L"sub", L"C:\\dir/sub"},
        {L"C:\\dir\\", L"sub", L"C:\\dir\\sub"},
        {L"C:/dir/", L"sub", L"C:/dir/sub"},
        {L"/home/u", L"sub", L"/home/u/sub"},
        {L"C:\\dir", L".\\sub", L"C:\\dir/sub"},
        {L"C:\\dir", L"./sub", L"C:\\dir/sub"},
        {L"C:\\dir", L"..\\x", L"C:\\dir/..\\x"},
        {L"C:\\dir", L"../x", L"C:\\dir/../x"},
        {L"C:\\dir", L"\\sub", L"C:\\dir/sub"},
        {L"C:\\dir", L"/sub", L"C:\\dir/sub"},
        {L"C:\\dir", L"//sub", L"C:\\dir//sub"},
        {L"C:\\dir\\file", L".pdf", L"C:\\dir\\file.pdf"},
        {L"C:\\dir", L".", L"C:\\dir/."},
        {L"C:\\dir", L"..", L"C:\\dir/.."},
        {L"", L".\\sub", L".\\sub"},
        {L"", L"sub", L"sub"},
        {L"a", L"", L"a"},
        {L"a", L"b//c/", L"a/b//c/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << OSUtils::toUtf8(c.base) << " + " << OSUtils::toUtf8(c.part));
        EXPECT_EQ(OSPath(c.base, c.part).getPath(), c.expected);
        OSPath p(c.base);
        p.append(c.part);
        EXPECT_EQ(p.getPath(), c.expected);
        EXPECT_EQ(OSPath(OSPath(c.base), c.part).getPath(), c.expected);
    }
}

TEST(OSPath, AppendExtensionWithOrWithoutDot) {
    struct Case {
        const wchar_t* base;
        const wchar_t* ext;
        const wchar_t* expected;
    } cases[] = {
        {L"a", L"pdf", L"a.pdf"},  {L"a.", L"pdf", L"a.pdf"}, {L"", L"pdf", L".pdf"},
        {L"a", L".pdf", L"a.pdf"}, {L"a", L"", L"a"},         {L"a.tar", L"gz", L"a.tar.gz"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(OSUtils::toUtf8(c.expected));
        OSPath p(c.base);
        p.appendExtension(c.ext);
        EXPECT_EQ(p.getPath(), c.expected);
    }
}

TEST(OSPath, SplitsIntoParts) {
    struct Case {
        const wchar_t* path;
        const wchar_t* directory;
        const wchar_t* fileName;
        const wchar_t* baseName;
        const wchar_t* extension;
    } cases[] = {
        {L"C:\\dir\\file.pdf", L"C:\\dir", L"file.pdf", L"file", L".pdf"},
        {L"C:\\file.pdf", L"C:", L"file.pdf", L"file", L".pdf"},
        {L"C:\\", L"C:", L"", L"", L""},
        {L"file.pdf", L"", L"file.pdf", L"file", L".pdf"},
        {L"/home/u/a.tar.gz", L"/home/u", L"a.tar.gz", L"a.tar", L".gz"},
        {L"/home/u/dir/", L"/home/u/dir", L"", L"", L""},
        {L"/a", L"/", L"a", L"a", L""},
        {L"a/b\\\\c", L"a/b", L"c", L"c", L""},
        {L"dir.d/file", L"dir.d", L"file", L"file", L""},
        {L".bashrc", L"", L".bashrc", L"", L".bashrc"},
        {L"C:name.txt", L"C:", L"name.txt", L"name", L".txt"},
        {L"", L"", L"", L"", L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(OSUtils::toUtf8(c.path));
        const OSPath p(c.path);
        EXPECT_EQ(p.getDirectory(), c.directory);
        EXPECT_EQ(p.getFileName(), c.fileName);
        EXPECT_EQ(p.getBaseName(), c.baseName);
        EXPECT_EQ(p.getExtension(), c.extension);
    }
    // Parts longer than any fixed buffer split whole.
    const std::wstring longName(1000, L'n');
    const OSPath p(L"/d/" + longName + L".e");
    EXPECT_EQ(p.getBaseName(), longName);
    EXPECT_EQ(p.getExtension(), L".e");
}

TEST(OSPath, NarrowTextIsUtf8) {
    OSPath p;
    p.assign("/tmp/caf\xC3\xA9");
    EXPECT_EQ(p.getPath(), L"/tmp/caf\u00e9");
    EXPECT_EQ(p.toString(), "/tmp/caf\xC3\xA9");
    p.assign("bad\xFFz");
    EXPECT_EQ(p.getPath(), std::wstring(L"bad") + wchar_t(0xFF) + L"z");
    p.assign(static_cast<const char*>(nullptr));
    EXPECT_EQ(p.getPath(), L"");
    EXPECT_EQ(OSPath(L"a\\b/c").nativePath(), "a/b/c");
    const wchar_t* none = nullptr;
    EXPECT_EQ(OSPath(none).getPath(), L"");
}

TEST(OSPath, AnswersQuestionsAboutTheFileSystem) {
    fptest::TempDir dir;
    const OSPath folder(dir.path().wstring());
    const OSPath file(folder, L"f.txt");
    fptest::writeFile(dir / "f.txt", "x");
    EXPECT_TRUE(folder.exists());
    EXPECT_TRUE(folder.isDirectory());
    EXPECT_FALSE(folder.isFile());
    EXPECT_TRUE(file.isFile());
    EXPECT_FALSE(file.isReadOnly());
    EXPECT_FALSE(OSPath(folder, L"missing").exists());
    // A failed query reads as all bits.
    EXPECT_TRUE(OSPath(folder, L"missing").hasDirectoryAttribute());
    EXPECT_FALSE(OSPath().exists());
    EXPECT_FALSE(OSPath().isValid());
    EXPECT_FALSE(OSPath(L"a?b").isValid());
    // Backslashes are separators on input.
    std::wstring back = folder.getPath() + L"\\f.txt";
    EXPECT_TRUE(OSPath(back).isFile());
    EXPECT_EQ(file.setReadOnly(true), 0u);
    EXPECT_TRUE(file.isReadOnly());
    EXPECT_EQ(file.setReadOnly(false), 0u);
    EXPECT_FALSE(file.isReadOnly());
    EXPECT_EQ(OSPath().setReadOnly(true), 87u);
    EXPECT_EQ(OSPath(folder, L"missing").setReadOnly(true), 2u);
}

TEST(OSPath, CreateDirectoryResults) {
    fptest::TempDir dir;
    const OSPath base(dir.path().wstring());
    EXPECT_EQ(OSPath().createDirectory(OSPath::Levels::All), 87u);
    EXPECT_EQ(OSPath(base, L"one").createDirectory(OSPath::Levels::Last), 0u);
    EXPECT_EQ(OSPath(base, L"one").createDirectory(OSPath::Levels::Last), 0u); // exists: success
    EXPECT_EQ(OSPath(base, L"a/b/c").createDirectory(OSPath::Levels::Last), 3u);
    EXPECT_EQ(OSPath(base, L"a\\b\\c").createDirectory(OSPath::Levels::All), 0u);
    EXPECT_TRUE(std::filesystem::is_directory(dir / "a/b/c"));
    EXPECT_EQ(OSPath(base, L"a/b/c").createDirectory(OSPath::Levels::All), 0u);
    // A file in the way is not a folder made.
    fptest::writeFile(dir / "file", "x");
    EXPECT_EQ(OSPath(base, L"file").createDirectory(OSPath::Levels::Last), 183u);
    EXPECT_EQ(OSPath(base, L"file").createDirectory(OSPath::Levels::All), 183u);
}

TEST(OSPath, CopyAndMoveResults) {
    fptest::TempDir dir;
    const OSPath base(dir.path().wstring());
    const OSPath src(base, L"src.txt");
    const OSPath dst(base, L"dst.txt");
    fptest::writeFile(dir / "src.txt", "source");
    EXPECT_EQ(src.copyFile(dst, OSPath::Transfer::Copy, OSPath::Overwrite::Refused), 0u);
    EXPECT_EQ(fptest::readFile(dir / "dst.txt"), "source");
    fptest::writeFile(dir / "src.txt", "second");
    EXPECT_EQ(src.copyFile(dst, OSPath::Transfer::Copy, OSPath::Overwrite::Refused), 80u);
    EXPECT_EQ(fptest::readFile(dir / "dst.txt"), "source");
    EXPECT_EQ(src.copyFile(dst, OSPath::Transfer::Copy, OSPath::Overwrite::Allowed), 0u);
    EXPECT_EQ(fptest::readFile(dir / "dst.txt"), "second");
    EXPECT_EQ(
        OSPath(base, L"missing").copyFile(dst, OSPath::Transfer::Copy, OSPath::Overwrite::Allowed),
        2u);

    const OSPath moved(base, L"moved.txt");
    EXPECT_EQ(src.copyFile(dst, OSPath::Transfer::Move, OSPath::Overwrite::Refused), 183u);
    EXPECT_TRUE(src.exists());
    EXPECT_EQ(src.copyFile(moved, OSPath::Transfer::Move, OSPath::Overwrite::Refused), 0u);
    EXPECT_FALSE(src.exists());
    EXPECT_EQ(fptest::readFile(dir / "moved.txt"), "second");
    fptest::writeFile(dir / "dst.txt", "old");
    EXPECT_EQ(moved.copyFile(dst, OSPath::Transfer::Move, OSPath::Overwrite::Allowed), 0u);
    EXPECT_EQ(fptest::readFile(dir / "dst.txt"), "second");
    EXPECT_EQ(moved.copyFile(dst, OSPath::Transfer::Move, OSPath::Overwrite::Allowed), 2u);
}

TEST(OSPath, DeleteFileKeepsReadOnlyFilesUnlessAsked) {
    fptest::TempDir dir;
    const OSPath base(dir.path().wstring());
    const OSPath file(base, L"f.txt");
    fptest::writeFile(dir / "f.txt", "x");
    EXPECT_EQ(OSPath(base, L"a?b").deleteFile(), 87u);
    EXPECT_EQ(OSPath(base, L"missing").deleteFile(), 2u);
    EXPECT_EQ(base.deleteFile(), 5u); // a folder is not a file
    EXPECT_EQ(file.setReadOnly(true), 0u);
    EXPECT_EQ(file.deleteFile(), 5u);
    EXPECT_TRUE(file.exists());
    EXPECT_EQ(file.deleteFile(true), 0u);
    EXPECT_FALSE(file.exists());
    fptest::writeFile(dir / "g.txt", "x");
    EXPECT_EQ(OSPath(base, L"g.txt").deleteFile(), 0u);
    EXPECT_FALSE(std::filesystem::exists(dir / "g.txt"));
}

TEST(OSPath, TempPathEndsWithSeparator) {
    const std::wstring temp = OSPath::getTempPath().getPath();
    ASSERT_FALSE(temp.empty());
    EXPECT_EQ(temp.back(), L'/');
    EXPECT_TRUE(OSPath::getTempPath().isDirectory());
}

class OSPathShares : public ::testing::Test {
protected:
    void SetUp() override {
        OSPath::setShareTable({{L"data", L"D:\\data", 0},
                               {L"proj", L"D:\\data\\proj", 0},
                               {L"D$", L"D:\\", 0x80000000},
                               {L"printer", L"D:\\data\\proj\\print", 1},
                               {L"srv", L"/srv/files/", 0}});
        host = OSUtils::getComputerName();
        ASSERT_FALSE(host.empty());
    }
    void TearDown() override { OSPath::setShareTable({}); }
    std::wstring host;
};

TEST_F(OSPathShares, LocalToUNC) {
    struct Case {
        std::wstring local;
        std::wstring unc;
    } cases[] = {
        {L"D:/data/proj/a.pdf", L"//" + host + L"/proj/a.pdf"},
        {L"D:\\data\\proj\\print\\x", L"//" + host + L"/proj/print/x"},
        {L"D:\\data", L"//" + host + L"/data"},
        {L"d:\\DATA\\x\\y", L"//" + host + L"/data/x/y"},
        {L"D:\\other\\x", L""},
        {L"relative\\x", L""},
        {L"/srv/files/a/b", L"//" + host + L"/srv/a/b"},
        {L"\\\\already\\unc", L"\\\\already\\unc"},
        {L"//already\\mixed", L"//already\\mixed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(OSUtils::toUtf8(c.local));
        EXPECT_EQ(OSPath::getUNCPath(OSPath(c.local)).getPath(), c.unc);
    }
}

TEST_F(OSPathShares, UNCToLocal) {
    struct Case {
        std::wstring unc;
        std::wstring local;
    } cases[] = {
        {L"//" + host + L"/data/x/y", L"D:\\data/x/y"},
        {L"\\\\" + host + L"\\data\\x\\y", L"D:\\data/x\\y"},
        {L"//" + host + L"/DATA", L"D:\\data"},
        {L"//otherhost/data/x", L"//otherhost/data/x"},
        {L"//" + host + L"/D$/x", L"//" + host + L"/D$/x"}, // special shares stay
        {L"//" + host + L"/printer/x", L"//" + host + L"/printer/x"},
        {L"//" + host + L"/nosuch/x", L"//" + host + L"/nosuch/x"},
        {L"//" + host + L"/", L"//" + host + L"/"},
        {L"///x/y", L"///x/y"},
        {L"C:\\local", L"C:\\local"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(OSUtils::toUtf8(c.unc));
        EXPECT_EQ(OSPath::getLocalPath(OSPath(c.unc)).getPath(), c.local);
    }
}

TEST(OSPath, UNCPathWithEmptyShareTableIsEmpty) {
    EXPECT_EQ(OSPath::getUNCPath(OSPath(L"C:\\data\\x")).getPath(), L"");
    EXPECT_EQ(OSPath::getLocalPath(OSPath(L"//h/s/x")).getPath(), L"//h/s/x");
}

} // namespace
