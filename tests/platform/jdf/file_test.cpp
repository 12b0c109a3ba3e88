#include "jdf/file.h"

#include "jdf/exception.h"
#include "support/test_support.h"

#include <gtest/gtest.h>
#include <set>
#include <sys/stat.h>

using JDF::File;
using JDF::WString;

TEST(File, JoinsAndSplitsPaths) {
    struct Case {
        const char* parent;
        const char* child;
        const char* path;
        const char* name;
        const char* parentOut;
    };
    const Case cases[] = {
        {"/tmp", "a.pdf", "/tmp/a.pdf", "a.pdf", "/tmp"},
        {"/tmp/", "/b/c.pdf", "/tmp/b/c.pdf", "c.pdf", "/tmp/b"},
        {"base", "x\\y.pdf", "base/x/y.pdf", "y.pdf", "base/x"},
        {"", "/abs", "/abs", "abs", "/"},
        {"\\\\host\\share", "a.pdf", "//host/share/a.pdf", "a.pdf", "//host/share"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        File f(WString(c.parent), WString(c.child));
        EXPECT_EQ(f.getPath(), WString(c.path));
        EXPECT_EQ(f.getName(), WString(c.name));
        EXPECT_EQ(f.getParent(), WString(c.parentOut));
    }
}

TEST(File, CreatesFoldersTempFilesAndDeletes) {
    fptest::TempDir dir;
    File sub(WString(dir.path().string()), "sub");
    EXPECT_FALSE(sub.exists());
    EXPECT_TRUE(sub.mkdir());
    EXPECT_FALSE(sub.mkdir());
    EXPECT_TRUE(sub.isDirectory());

    std::set<std::u16string> names;
    for (int i = 0; i < 5; ++i) {
        File t = File::createTempFile("URI", ".tmp", sub.getPath());
        EXPECT_TRUE(t.isFile());
        EXPECT_TRUE(t.getName().startsWith("URI"));
        EXPECT_TRUE(t.getName().endsWith(".tmp"));
        EXPECT_EQ(t.length(), 0);
        struct stat st;
        ASSERT_EQ(stat(t.getPath().getUTF8().c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        names.insert(t.getName().str());
    }
    EXPECT_EQ(names.size(), 5u);
    EXPECT_FALSE(sub.remove()); // not empty
    for (const auto& n : names)
        EXPECT_TRUE(File(sub, WString(n)).remove());
    EXPECT_TRUE(sub.remove());
    EXPECT_FALSE(sub.exists());
    EXPECT_THROW(File::createTempFile("x", ".tmp", sub.getPath()), JDF::IOException);
}

TEST(File, MakesRelativePathsAbsolute) {
    File f("rel/a.pdf");
    EXPECT_FALSE(f.isAbsolute());
    EXPECT_TRUE(f.getAbsolutePath().startsWith("/"));
    EXPECT_TRUE(f.getAbsolutePath().endsWith("/rel/a.pdf"));
}
