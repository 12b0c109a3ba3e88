#include "infra/uri_resolver.h"

#include "http_test_server.h"
#include "infra/uri_resolver_utils.h"
#include "support/test_support.h"
#include "trace_recorder.h"

#include "jdf/file.h"
#include "jdf/system.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

using JDF::WString;
namespace fs = std::filesystem;

namespace {

// Downloads of this process go below a folder of its own, set before the first resolver.
const fs::path& downloadRoot() {
    static fptest::TempDir dir;
    static bool set = [] {
        setenv("TMPDIR", dir.path().c_str(), 1);
        return true;
    }();
    (void)set;
    return dir.path();
}

std::size_t downloadsLeft() {
    std::size_t n = 0;
    for (const auto& e : fs::directory_iterator(VVURIResolver::getDownloadFolder().getUTF8()))
        n += e.path().filename().string().rfind("URI", 0) == 0;
    return n;
}

class VVURIResolverTest : public ::testing::Test {
protected:
    void SetUp() override {
        downloadRoot();
        VVURIResolver probe("", VVURIResolver::Downloads::Kept);
        ASSERT_TRUE(JDF::File(VVURIResolver::getDownloadFolder()).isDirectory());
        server = std::make_unique<fptest::FileServer>(
            port,
            std::map<std::string, std::string>{{"/x/y/a.pdf", "%PDF-downloaded"}, {"/", "root"}});
        server->start();
    }
    WString url(const std::string& path) const {
        return WString("http://127.0.0.1:" + std::to_string(port) + path);
    }
    int port = fptest::freeLoopbackPort();
    std::unique_ptr<fptest::FileServer> server;
};

} // namespace

TEST_F(VVURIResolverTest, DownloadFolderLivesInTemp) {
    EXPECT_EQ(VVURIResolver::getDownloadFolder(), WString((downloadRoot() / "Ombrafold").string()));
}

TEST_F(VVURIResolverTest, DownloadsOnceAndRemovesOnlyItsDownloads) {
    fptest::TempDir dir;
    fptest::writeFile(dir / "local.pdf", "local");
    std::size_t before = downloadsLeft();
    WString got, again, local;
    {
        VVURIResolver resolver(WString(dir.path().string()), VVURIResolver::Downloads::Removed);
        EXPECT_TRUE(resolver.resolve(url("/x/y/a.pdf"), got));
        EXPECT_TRUE(JDF::File(got).getName().startsWith("URI"));
        EXPECT_TRUE(JDF::File(got).getName().endsWith(".tmp"));
        EXPECT_EQ(JDF::File(got).getParent(), VVURIResolver::getDownloadFolder());
        EXPECT_EQ(fptest::readFile(got.getUTF8()), "%PDF-downloaded");
        EXPECT_TRUE(resolver.getURIMap().at(url("/x/y/a.pdf")).downloaded);
        fs::remove(got.getUTF8());
        EXPECT_TRUE(resolver.resolve(url("/x/y/a.pdf"), again));
        EXPECT_EQ(again, got);
        EXPECT_EQ(server->gets.load(), 1);
        // Found in the base folder: recorded, never deleted.
        EXPECT_TRUE(resolver.resolve(url("/z/local.pdf"), local));
        EXPECT_FALSE(resolver.getURIMap().at(url("/z/local.pdf")).downloaded);
        fptest::writeFile(got.getUTF8(), "again");
    }
    EXPECT_FALSE(JDF::File(got).exists());
    EXPECT_TRUE(JDF::File(local).exists());
    EXPECT_EQ(downloadsLeft(), before);
}

TEST_F(VVURIResolverTest, FailedDownloadsLeaveNothingBehind) {
    fptest::TraceRecorder trace;
    std::size_t before = downloadsLeft();
    VVURIResolver resolver("", VVURIResolver::Downloads::Kept);
    WString path;
    EXPECT_FALSE(resolver.resolve(url("/missing.pdf"), path));
    EXPECT_TRUE(path.empty());
    EXPECT_EQ(trace.count(L"failed to transfer URL '" + url("/missing.pdf").getWide() +
                          L"'! Reason: Not Found"),
              1u);
    EXPECT_FALSE(resolver.resolve("nothing-at-all", path));
    EXPECT_EQ(downloadsLeft(), before);
    // A failed resolution is tried again.
    EXPECT_FALSE(resolver.resolve(url("/missing.pdf"), path));
    EXPECT_EQ(server->gets.load(), 2);
}

TEST_F(VVURIResolverTest, DownloadsTimeOutOnASilentServer) {
    JDF::ServerSocket silent(0, 5, JDF::InetAddress::getLoopbackAddress());
    int saved = URIResolverUtils::getTransferTimeoutMs();
    URIResolverUtils::setTransferTimeoutMs(50);
    std::size_t before = downloadsLeft();
    VVURIResolver resolver("", VVURIResolver::Downloads::Kept);
    WString path;
    EXPECT_FALSE(resolver.resolve(
        WString("http://127.0.0.1:" + std::to_string(silent.getLocalPort()) + "/a.pdf"), path));
    URIResolverUtils::setTransferTimeoutMs(saved);
    EXPECT_EQ(downloadsLeft(), before);
}

TEST_F(VVURIResolverTest, ProxyComesFromTheEnvironmentOncePerProcess) {
    unsetenv("VRTX_PROXY");
    unsetenv("VRTX_PROXYPORT");
    URIResolverUtils::initProxy();
    setenv("VRTX_PROXY", "127.0.0.1", 1);
    setenv("VRTX_PROXYPORT", "1", 1);
    VVURIResolver resolver("", VVURIResolver::Downloads::Removed);
    WString path;
    EXPECT_TRUE(resolver.resolve(url("/x/y/a.pdf"), path));
    EXPECT_EQ(JDF::System::getProperty("http.proxyHost"), WString());
    unsetenv("VRTX_PROXY");
    unsetenv("VRTX_PROXYPORT");
}

TEST_F(VVURIResolverTest, SearchPathsAreKeptInOrder) {
    fptest::TraceRecorder trace;
    fptest::TempDir a, b;
    fptest::writeFile(a / "doc.pdf", "a");
    fptest::writeFile(b / "doc.pdf", "b");
    VVURIResolver resolver("", VVURIResolver::Downloads::Kept);
    resolver.addSearchPath("");
    EXPECT_EQ(trace.count(L"search path is empty!"), 1u);
    resolver.addSearchPath(WString(a.path().string()));
    resolver.addSearchPath(WString(b.path().string()));
    WString path;
    EXPECT_TRUE(resolver.resolve("http://h/q/doc.pdf", path));
    EXPECT_EQ(path, WString((b / "doc.pdf").string()));
    resolver.setSearchPath(WString(a.path().string()));
    EXPECT_TRUE(resolver.resolve("http://h/r/doc.pdf", path));
    EXPECT_EQ(path, WString((a / "doc.pdf").string()));
}

TEST_F(VVURIResolverTest, ServerOnlyUrlsAreFetchedNotSearched) {
    fptest::TraceRecorder trace;
    fptest::TempDir base;
    VVURIResolver resolver(WString(base.path().string()), VVURIResolver::Downloads::Removed);
    WString path;
    EXPECT_TRUE(resolver.resolve(url(""), path));
    EXPECT_EQ(fptest::readFile(path.getUTF8()), "root");
    EXPECT_TRUE(resolver.getURIMap().at(url("")).downloaded);
    EXPECT_EQ(trace.count(L"ERROR   : "), 0u);
}

TEST(URIResolver, KeepsItsMap) {
    URIResolver r;
    WString path = "x";
    EXPECT_FALSE(r.resolve("u", path));
    EXPECT_TRUE(path.empty());
    EXPECT_FALSE(r.setLocalPath("u", "/p", URIResolver::LocalFile::Downloaded));
    r.addURI("u");
    EXPECT_TRUE(r.hasURI("u"));
    EXPECT_TRUE(r.setLocalPath("u", "/p", URIResolver::LocalFile::Downloaded));
    r.addURI("u");
    EXPECT_TRUE(r.resolve("u", path));
    EXPECT_EQ(path, WString("/p"));
}

// The download folder's name is shared by every user of the temporary folder. One planted there
// (a link to a folder someone else picked, a folder others may write into, another user's) is
// never fetched into: the process takes a private folder of its own beside it. Each case runs in
// a fresh process, since the folder is chosen once per process.
TEST(VVURIResolverFolder, AFolderOfTheNameThatIsNotPrivatelyOursIsNeverFetchedInto) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const struct {
        const char* name;
        void (*plant)(const fs::path& root);
    } cases[] = {
        {"a link",
         [](const fs::path& root) {
             fs::create_directory(root / "elsewhere");
             fs::create_directory_symlink(root / "elsewhere", root / "Ombrafold");
         }},
        {"open to others",
         [](const fs::path& root) {
             fs::create_directory(root / "Ombrafold");
             fs::permissions(root / "Ombrafold", fs::perms::all);
         }},
        {"another user's",
         [](const fs::path& root) {
             fs::create_directory(root / "Ombrafold");
             if (::chown((root / "Ombrafold").c_str(), 65534, 65534) != 0)
                 std::exit(0); // only a superuser can give a folder away
         }},
    };
    for (const auto& c : cases) {
        EXPECT_EXIT(
            {
                fptest::TempDir root;
                c.plant(root.path());
                setenv("TMPDIR", root.path().c_str(), 1);
                VVURIResolver resolver("", VVURIResolver::Downloads::Kept);
                const fs::path got = VVURIResolver::getDownloadFolder().getUTF8();
                struct stat st {};
                const bool own = ::lstat(got.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
                                 st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
                std::exit(got.parent_path() == root.path() &&
                                  got.filename().string().rfind("Ombrafold-", 0) == 0 && own
                              ? 0
                              : 1);
            },
            ::testing::ExitedWithCode(0), "")
            << c.name;
    }
}

// A run that fetches nothing (its files all found in its folders) leaves nothing in the
// temporary folder; the download folder is made, private, when a fetch first needs it. In a
// fresh process, since the folder is named once per process.
TEST(VVURIResolverFolder, IsMadeOnlyWhenAFetchNeedsIt) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto child = [] {
        fptest::TempDir root;
        fptest::TempDir base;
        fptest::writeFile(base / "doc.pdf", "local");
        setenv("TMPDIR", root.path().c_str(), 1);
        WString path;
        {
            VVURIResolver resolver(WString(base.path().string()),
                                   VVURIResolver::Downloads::Removed);
            if (!resolver.resolve("http://h/r/doc.pdf", path) ||
                path != WString((base / "doc.pdf").string()))
                std::exit(2);
        }
        if (!fs::is_empty(root.path()))
            std::exit(3);
        const fs::path made = VVURIResolver::getDownloadFolder().getUTF8();
        struct stat st {};
        const bool own = made == root / "Ombrafold" && ::lstat(made.c_str(), &st) == 0 &&
                         S_ISDIR(st.st_mode) && (st.st_mode & 077) == 0;
        std::exit(own ? 0 : 4);
    };
    EXPECT_EXIT(child(), ::testing::ExitedWithCode(0), "");
}
