#include "infra/dbg_loggers.h"

#include "infra/dbg_debug_object.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        out.push_back(line);
    }
    return out;
}

void setMtime(const fs::path& p, time_t seconds) {
    timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, p.c_str(), times, 0), 0);
}

std::wstring wide(const fs::path& p) {
    return DBG::toWide(p.string());
}

TEST(KV_LoggerFile, FreshFolderGetsFullHeader) {
    fptest::TempDir dir;
    {
        DBG::KV_LoggerFile logger(L"File", wide(dir / "logs" / "app.log"), L"pre", 20, 0x20000);
        EXPECT_EQ(logger.currentFileName(), wide(dir / "logs" / "preapp_0.dtv"));
        const auto header = lines(fptest::readFile(dir / "logs" / "preapp_0.dtv"));
        ASSERT_EQ(header.size(), 4u);
        EXPECT_EQ(header[0], "#DebugTrace_7.8");
        EXPECT_EQ(header[1], "# Previous file was: <unknown>");
        EXPECT_EQ(header[2].rfind("# Starttime: ", 0), 0u);
        EXPECT_EQ(header[2].size(), 13u + 24u); // ctime form: "Wed Dec 16 02:04:36 2026"
        EXPECT_EQ(header[3], std::string(41, '#'));
        logger.write(5, L"record one\n", 13412345678901ull, DBG::KV_LoggerBase::Record::Ordinary);
    }
    const auto all = lines(fptest::readFile(dir / "logs" / "preapp_0.dtv"));
    ASSERT_EQ(all.size(), 8u);
    std::ostringstream expected;
    expected << "00000005\t13412345678901\t[" << std::setw(5) << getpid() << "] record one";
    EXPECT_EQ(all[4], expected.str());
    // Trailer on destruction.
    EXPECT_EQ(all[5], std::string(41, '#'));
    EXPECT_EQ(all[6].rfind("# Stop time: ", 0), 0u);
    EXPECT_EQ(all[7], std::string(41, '#'));
}

TEST(KV_LoggerFile, RestartBelowLimitAppendsShortHeader) {
    fptest::TempDir dir;
    fptest::writeFile(dir / "app_0.dtv", "old content\n");
    { DBG::KV_LoggerFile logger(L"File", wide(dir / "app"), L"", 20, 0x20000); }
    const auto all = lines(fptest::readFile(dir / "app_0.dtv"));
    ASSERT_EQ(all.size(), 6u);
    EXPECT_EQ(all[0], "old content");
    EXPECT_EQ(all[1].rfind("# Starttime: ", 0), 0u);
    EXPECT_EQ(all[2], std::string(41, '#'));
    EXPECT_FALSE(fs::exists(dir / "app_1.dtv"));
}

TEST(KV_LoggerFile, FullFileAtStartMovesToNumberOne) {
    fptest::TempDir dir;
    fptest::writeFile(dir / "app_0.dtv", std::string(200, 'x'));
    DBG::KV_LoggerFile logger(L"File", wide(dir / "app"), L"", 20, 200);
    EXPECT_EQ(fptest::readFile(dir / "app_1.dtv"), std::string(200, 'x'));
    const auto header = lines(fptest::readFile(dir / "app_0.dtv"));
    ASSERT_EQ(header.size(), 4u);
    EXPECT_EQ(header[1], "# Previous file was: " + (dir / "app_1.dtv").string());
}

TEST(KV_LoggerFile, RingReusesTheNumberAfterTheLastWritten) {
    struct Case {
        int lastWritten;
        int expectedTarget;
    } cases[] = {{7, 8}, {20, 1}, {1, 2}, {19, 20}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lastWritten);
        fptest::TempDir dir;
        for (int n = 1; n <= 20; ++n) {
            const fs::path p = dir / ("app_" + std::to_string(n) + ".dtv");
            fptest::writeFile(p, "file " + std::to_string(n));
            setMtime(p, 1000000 + (n == c.lastWritten ? 500 : n));
        }
        fptest::writeFile(dir / "app_0.dtv", std::string(300, 'c'));
        DBG::KV_LoggerFile logger(L"File", wide(dir / "app"), L"", 20, 200);
        const fs::path target = dir / ("app_" + std::to_string(c.expectedTarget) + ".dtv");
        EXPECT_EQ(fptest::readFile(target), std::string(300, 'c'));
        for (int n = 1; n <= 20; ++n) {
            if (n != c.expectedTarget) {
                EXPECT_EQ(fptest::readFile(dir / ("app_" + std::to_string(n) + ".dtv")),
                          "file " + std::to_string(n));
            }
        }
        EXPECT_EQ(lines(fptest::readFile(dir / "app_0.dtv"))[1],
                  "# Previous file was: " + target.string());
    }
}

TEST(KV_LoggerFile, WrappedRingPrefersNumberOneOnATie) {
    fptest::TempDir dir;
    for (int n = 1; n <= 20; ++n) {
        const fs::path p = dir / ("app_" + std::to_string(n) + ".dtv");
        fptest::writeFile(p, "f");
        setMtime(p, n == 1 || n == 20 ? 2000000 : 1000000 + n);
    }
    fptest::writeFile(dir / "app_0.dtv", std::string(300, 'c'));
    DBG::KV_LoggerFile logger(L"File", wide(dir / "app"), L"", 20, 200);
    EXPECT_EQ(fptest::readFile(dir / "app_2.dtv"), std::string(300, 'c'));
}

TEST(KV_LoggerFile, RotatesOnlyPastTheLimit) {
    fptest::TempDir dir;
    std::uintmax_t headerSize;
    {
        DBG::KV_LoggerFile probe(L"File", wide(dir / "probe"), L"", 20, 0x20000);
        headerSize = fs::file_size(dir / "probe_0.dtv");
    }
    // The first record ends exactly at the limit; the next one still goes to the same file, and
    // the one after that (the file now past the limit) rotates.
    std::ostringstream prefix;
    prefix << "00000000\t1\t[" << std::setw(5) << getpid() << "] ";
    const std::size_t fixed = prefix.str().size() + 1;
    const std::uint32_t limit = static_cast<std::uint32_t>(headerSize + fixed + 10);
    DBG::KV_LoggerFile logger(L"File", wide(dir / "app"), L"", 20, limit);
    logger.write(0, std::wstring(10, L'a') + L"\n", 1, DBG::KV_LoggerBase::Record::Ordinary);
    EXPECT_EQ(fs::file_size(dir / "app_0.dtv"), limit);
    logger.write(1, L"b\n", 1, DBG::KV_LoggerBase::Record::Ordinary);
    EXPECT_FALSE(fs::exists(dir / "app_1.dtv"));
    logger.write(2, L"c\n", 1, DBG::KV_LoggerBase::Record::Ordinary);
    ASSERT_TRUE(fs::exists(dir / "app_1.dtv"));
    const auto rotated = lines(fptest::readFile(dir / "app_1.dtv"));
    EXPECT_EQ(rotated.back().substr(rotated.back().size() - 1), "b");
    const auto current = lines(fptest::readFile(dir / "app_0.dtv"));
    ASSERT_EQ(current.size(), 5u);
    EXPECT_EQ(current[1], "# Previous file was: " + (dir / "app_1.dtv").string());
    EXPECT_EQ(current[4].substr(current[4].size() - 1), "c");
}

TEST(KV_LoggerFile, UncreatableFolderFallsBackToTemp) {
    fptest::TempDir dir;
    fptest::TempDir temp;
    const std::string saved = getenv("TMPDIR") ? getenv("TMPDIR") : "";
    setenv("TMPDIR", temp.path().c_str(), 1);
    const fs::path own = temp / ("folioprep-runtime-" + std::to_string(getuid()));
    {
        DBG::KV_LoggerFile logger(L"File", wide(dir / "a" / "b" / "app"), L"", 20, 0x20000);
        EXPECT_EQ(logger.currentFileName(), wide(own / "app_0.dtv"));
    }
    EXPECT_TRUE(fs::exists(own / "app_0.dtv"));
    if (saved.empty()) {
        unsetenv("TMPDIR");
    } else {
        setenv("TMPDIR", saved.c_str(), 1);
    }
}

TEST(KV_LoggerFile, ExpandsEnvironmentReferences) {
    fptest::TempDir dir;
    setenv("FP_LOGGER_TEST_DIR", dir.path().c_str(), 1);
    DBG::KV_LoggerFile logger(L"File", L"%FP_LOGGER_TEST_DIR%/%NOT_SET_ANYWHERE%app", L"", 20,
                              0x20000);
    EXPECT_EQ(logger.currentFileName(), wide(dir / "%NOT_SET_ANYWHERE%app_0.dtv"));
}

TEST(KV_LoggerFile, PlainNameWritesIntoTheTempFolder) {
    fptest::TempDir temp;
    const std::string saved = getenv("TMPDIR") ? getenv("TMPDIR") : "";
    setenv("TMPDIR", temp.path().c_str(), 1);
    const fs::path own = temp / ("folioprep-runtime-" + std::to_string(getuid()));
    {
        DBG::KV_LoggerFile logger(L"File", L"plain", L"fp", 20, 0x20000);
        EXPECT_EQ(logger.currentFileName(), wide(own / "fpplain_0.dtv"));
    }
    EXPECT_TRUE(fs::exists(own / "fpplain_0.dtv"));
    if (saved.empty()) {
        unsetenv("TMPDIR");
    } else {
        setenv("TMPDIR", saved.c_str(), 1);
    }
}

// The temp folder is everyone's: trace files of a bare name go into this user's own folder
// there, so a file or link planted under a trace file's name is neither written through nor
// taken into the ring; where that folder is not this user's alone, each run makes one of its
// own and two runs do not meet.
TEST(KV_LoggerFile, PlantedTraceNamesInTheTempFolderAreLeftAlone) {
    struct Case {
        const char* name;
        bool plantedFolder; // a folder under the user folder's name that others may enter
    };
    const Case cases[] = {{"own folder", false}, {"planted folder", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fptest::TempDir temp;
        const std::string saved = getenv("TMPDIR") ? getenv("TMPDIR") : "";
        setenv("TMPDIR", temp.path().c_str(), 1);
        const fs::path victim = temp / "victim.txt";
        fptest::writeFile(victim, "someone else's\n");
        fs::create_symlink(victim, temp / "fpplain_0.dtv");
        fptest::writeFile(temp / "fpplain_1.dtv", "planted\n");
        const fs::path own = temp / ("folioprep-runtime-" + std::to_string(getuid()));
        if (c.plantedFolder) {
            fs::create_directory(own);
            ASSERT_EQ(::chmod(own.c_str(), 0777), 0);
        }
        std::wstring first, second;
        {
            DBG::KV_LoggerFile a(L"File", L"plain", L"fp", 20, 0x20000);
            DBG::KV_LoggerFile b(L"File", L"plain", L"fp", 20, 0x20000);
            first = a.currentFileName();
            second = b.currentFileName();
        }
        EXPECT_EQ(fptest::readFile(victim), "someone else's\n");
        EXPECT_TRUE(fs::is_symlink(temp / "fpplain_0.dtv"));
        EXPECT_EQ(fptest::readFile(temp / "fpplain_1.dtv"), "planted\n");
        const fs::path written(DBG::toNarrow(first));
        EXPECT_NE(written.parent_path(), temp.path());
        EXPECT_EQ(written.filename(), "fpplain_0.dtv");
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(written)));
        EXPECT_EQ(fptest::readFile(written).rfind("#DebugTrace_", 0), 0u);
        struct stat st {};
        ASSERT_EQ(::lstat(written.parent_path().c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 077, 0u);
        if (c.plantedFolder) {
            EXPECT_NE(written.parent_path(), own);
            EXPECT_NE(first, second);
            EXPECT_TRUE(fs::is_empty(own));
        } else {
            EXPECT_EQ(written.parent_path(), own);
        }
        if (saved.empty()) {
            unsetenv("TMPDIR");
        } else {
            setenv("TMPDIR", saved.c_str(), 1);
        }
    }
}

TEST(KV_LoggerWOStream, WritesSequenceTimestampAndPid) {
    std::wostringstream target;
    DBG::KV_LoggerWOStream logger(L"WOStream", target);
    logger.write(42, L"rec\n", 1234567890123ull, DBG::KV_LoggerBase::Record::System);
    std::wostringstream expected;
    expected << L"00000042\t1234567890123\t[" << std::setfill(L'0') << std::setw(5) << getpid()
             << L"] rec\n";
    EXPECT_EQ(target.str(), expected.str());
    EXPECT_EQ(logger.kindName(), L"WOStream");
}

// A stand-in trace viewer: listens on the runtime folder's DebugA1 socket.
class Viewer {
public:
    explicit Viewer(const std::string& path) {
        fd_ = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
        unlink(path.c_str());
        EXPECT_EQ(bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        EXPECT_EQ(listen(fd_, 4), 0);
    }
    ~Viewer() {
        if (client_ >= 0) {
            close(client_);
        }
        close(fd_);
    }
    // Reads until n NUL-terminated messages have arrived.
    std::vector<std::string> read(std::size_t n) {
        if (client_ < 0) {
            client_ = accept(fd_, nullptr, nullptr);
        }
        std::vector<std::string> out;
        while (out.size() < n) {
            const std::size_t end = buffer_.find('\0');
            if (end != std::string::npos) {
                out.push_back(buffer_.substr(0, end));
                buffer_.erase(0, end + 1);
                continue;
            }
            char chunk[4096];
            const ssize_t got = recv(client_, chunk, sizeof chunk, 0);
            if (got <= 0) {
                break;
            }
            buffer_.append(chunk, static_cast<std::size_t>(got));
        }
        return out;
    }

private:
    int fd_ = -1;
    int client_ = -1;
    std::string buffer_;
};

TEST(KV_LoggerNamedPipe, SendsToTheViewerAndDropsWithoutOne) {
    fptest::TempDir runtime;
    setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
    const std::string path = DBG::namedPipePath();
    EXPECT_EQ(path, (runtime / "DebugA1").string());

    DBG::KV_LoggerNamedPipe logger(L"NamedPipe");
    logger.write(0, L"nobody listens\n", 1,
                 DBG::KV_LoggerBase::Record::Ordinary); // dropped, no error
    {
        Viewer viewer(path);
        logger.write(0, L"first\n", 111, DBG::KV_LoggerBase::Record::Ordinary);
        logger.write(1, L"system\n", 112, DBG::KV_LoggerBase::Record::System); // never sent
        logger.write(2, std::wstring(1500, L'x') + L"\n", 113,
                     DBG::KV_LoggerBase::Record::Ordinary);
        const auto got = viewer.read(2);
        ASSERT_EQ(got.size(), 2u);
        std::ostringstream head;
        head << "111\t[" << std::setw(5) << getpid() << "] ";
        EXPECT_EQ(got[0], head.str() + "first\n");
        EXPECT_EQ(got[1].size(), 1000u);
        EXPECT_EQ(got[1].rfind("113\t[", 0), 0u);
    }
    // The viewer went away: the next writes fail, drop the connection and reconnect later.
    logger.write(3, L"lost\n", 114, DBG::KV_LoggerBase::Record::Ordinary);
    logger.write(4, L"lost\n", 115, DBG::KV_LoggerBase::Record::Ordinary);
    Viewer again(path);
    logger.write(5, L"again\n", 116, DBG::KV_LoggerBase::Record::Ordinary);
    const auto got = again.read(1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_NE(got[0].find("again"), std::string::npos);
    unsetenv("XDG_RUNTIME_DIR");
}

TEST(KV_LoggerNamedPipe, WritesToAFifoViewerAndSurvivesItsEnd) {
    fptest::TempDir runtime;
    setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
    const std::string path = DBG::namedPipePath();
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    DBG::KV_LoggerNamedPipe logger(L"NamedPipe");
    logger.write(0, L"no reader\n", 1,
                 DBG::KV_LoggerBase::Record::Ordinary); // the open fails at once: dropped
    const int reader = open(path.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    logger.write(1, L"to the fifo\n", 7, DBG::KV_LoggerBase::Record::Ordinary);
    char buf[256] = {};
    const ssize_t n = read(reader, buf, sizeof buf);
    ASSERT_GT(n, 0);
    std::ostringstream expected;
    expected << "7\t[" << std::setw(5) << getpid() << "] to the fifo\n";
    EXPECT_EQ(std::string(buf, static_cast<std::size_t>(n)), expected.str() + std::string(1, '\0'));
    close(reader);
    // The reader is gone: the write fails without SIGPIPE ending the test, later ones drop.
    logger.write(2, L"lost\n", 8, DBG::KV_LoggerBase::Record::Ordinary);
    logger.write(3, L"lost\n", 9, DBG::KV_LoggerBase::Record::Ordinary);
    sigset_t pending;
    sigpending(&pending);
    EXPECT_FALSE(sigismember(&pending, SIGPIPE));
    unsetenv("XDG_RUNTIME_DIR");
}

TEST(KV_LoggerNamedPipe, FallbackRuntimeFolderIsPrivate) {
    fptest::TempDir temp;
    const std::string saved = getenv("TMPDIR") ? getenv("TMPDIR") : "";
    setenv("TMPDIR", temp.path().c_str(), 1);
    unsetenv("XDG_RUNTIME_DIR");
    const std::string path = DBG::namedPipePath();
    ASSERT_FALSE(path.empty());
    struct stat st {};
    ASSERT_EQ(stat(fs::path(path).parent_path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // A folder others may write to is refused.
    chmod(fs::path(path).parent_path().c_str(), 0777);
    EXPECT_EQ(DBG::namedPipePath(), "");
    if (saved.empty()) {
        unsetenv("TMPDIR");
    } else {
        setenv("TMPDIR", saved.c_str(), 1);
    }
}

TEST(KV_LoggerOutputDebug, WritesNothingWithoutADebugger) {
    // Under a test runner no tracer is attached; the write must be silent and harmless.
    EXPECT_FALSE(DBG::isDebuggerPresent());
    DBG::KV_LoggerOutputDebug logger(L"OutputDebug");
    logger.write(0, L"x\n", 1, DBG::KV_LoggerBase::Record::Ordinary);
    EXPECT_TRUE(logger.open());
}

TEST(DebugObject, StepsTheClient) {
    setenv("DEBUGTRACE_EXCEPTION_HANDLER", "OFF", 1);
    auto& client = DBG::DBG_Client2::instance();
    const std::string savedName = client.applicationName();
    EXPECT_EQ(KV_getDebugObject(), static_cast<void*>(&client));
    DBG::IDebugObject* object = KV_getDebugObject2();
    ASSERT_NE(object, nullptr);
    object->init("Steered", 99, nullptr);
    EXPECT_EQ(object->getApplicationName(), "Steered");
    EXPECT_EQ(&object->getApplicationName(), &client.applicationName());
    const std::uint32_t set = object->setLevel(0x3);
    EXPECT_EQ(set, client.getLevel());
    object->showThreadId(true);
    EXPECT_EQ(object->getLevel() & 0x400, 0x400u);
    EXPECT_EQ(object->getLevel(), client.getLevel());
    object->showThreadId(false);
    EXPECT_EQ(object->noOperation(), 0);
    EXPECT_EQ(object->getComponentPrefix(), client.componentPrefix());
    object->close();
    EXPECT_EQ(client.loggerCount(), 0);
    client.setLevelMask(DBG::DEFAULT_LEVEL_MASK);
    client.initA(savedName.c_str(), 99, nullptr);
}

TEST(DebugObject, InitWithFileKindWritesTrailerOnReplacement) {
    setenv("DEBUGTRACE_EXCEPTION_HANDLER", "OFF", 1);
    fptest::TempDir dir;
    auto& client = DBG::DBG_Client2::instance();
    const std::wstring logPath = wide(dir / "trace.log");
    client.init("Folioprep", DBG::LOGGER_FILE, nullptr, logPath.c_str(), L"fp");
    DBG_TRACE(DBG::LEVEL_ERROR, "Test::f", "hello" << 1);
    client.initA("Folioprep", DBG::LOGGER_OUTPUTDEBUG, nullptr); // replaces the file sink
    const auto all = lines(fptest::readFile(dir / "fptrace_0.dtv"));
    ASSERT_EQ(all.size(), 8u);
    EXPECT_NE(all[4].find("Folioprep::Test::f("), std::string::npos);
    EXPECT_TRUE(all[4].ends_with("ERROR   : hello1"));
    EXPECT_EQ(all[6].rfind("# Stop time: ", 0), 0u);
    client.close();
}

} // namespace
