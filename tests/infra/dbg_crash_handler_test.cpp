#include "infra/dbg_crash_handler.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <regex>

namespace fs = std::filesystem;

namespace {

struct Crash {
    int status = -1; // the shell's $?: 128 + signal for a process ended by a signal
    std::string output;
};

// Runs the helper under a shell so the test learns how it ended.
Crash runHelper(const std::string& mode) {
    const fptest::RunResult r =
        fptest::runProgram({"/bin/sh", "-c", "\"$0\" \"$1\"; echo \"status=$?\"",
                            fptest::builtFile(FP_CRASH_HELPER_IN_BUILD), mode});
    Crash c;
    c.output = r.out;
    const std::size_t at = r.out.rfind("status=");
    if (at != std::string::npos) {
        c.status = std::atoi(r.out.c_str() + at + 7);
    }
    return c;
}

// How the helper ends when our handler is not installed: by the signal.
void expectDefaultDeath(const Crash& crash, int signal) {
    EXPECT_EQ(crash.status, 128 + signal) << crash.output;
}

class CrashHandler : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("KV_STD_LOGFILES", logs.path().c_str(), 1);
        unsetenv("DEBUGTRACE_EXCEPTION_HANDLER");
    }
    void TearDown() override {
        unsetenv("KV_STD_LOGFILES");
        setenv("DEBUGTRACE_EXCEPTION_HANDLER", "OFF", 1);
    }
    fs::path folder() const { return logs / "_Exceptions"; }
    fs::path log() const { return folder() / "infra_crash_helper_exceptions.log"; }
    fs::path backtrace() const { return folder() / "infra_crash_helper_backtrace.log"; }

    fptest::TempDir logs;
};

TEST_F(CrashHandler, FaultsLeaveTheExceptionLogAndBacktrace) {
    struct Case {
        const char* mode;
        int signal;
        const char* header;   // regex for the header line's end
        const char* function; // a frame the backtrace must name
    } cases[] = {
        {"read", SIGSEGV,
         R"(: ACCESS VIOLATION  read attempt to address 0x00000000 in infra_crash_helper)",
         "crashReadNull"},
        {"write", SIGSEGV,
         R"(: ACCESS VIOLATION  write attempt to address 0x00000010 in infra_crash_helper)",
         "crashWrite"},
        {"divide", SIGFPE, R"(: INT DIVIDE BY ZERO in infra_crash_helper)", "crashDivide"},
        {"overflow", SIGSEGV, R"(: STACK OVERFLOW in infra_crash_helper)", "crashRecurse"},
        {"trap", SIGILL, R"(: ILLEGAL INSTRUCTION in infra_crash_helper)", "main"},
        {"abort", SIGABRT, R"(: <unkown exception> in libc\.so\.6)", "main"},
        {"thread", SIGSEGV,
         R"(: ACCESS VIOLATION  read attempt to address 0x00000000 in infra_crash_helper)",
         "crashReadNull"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        fs::remove_all(folder());
        const Crash crash = runHelper(c.mode);
        EXPECT_EQ(crash.status, 128 + c.signal) << crash.output;
        EXPECT_EQ(crash.output.find("thread ended without the process"), std::string::npos);
        ASSERT_TRUE(fs::exists(log())) << crash.output;
        const std::string text = fptest::readFile(log());
        const std::regex header(std::string(R"(######## EXCEPTION: 0x[0-9A-F]{8} at address: )"
                                            R"(0x[0-9A-F]{16})") +
                                c.header + "\n");
        EXPECT_TRUE(std::regex_search(text, header)) << text;
        // The walk: counter, date and time, then one line per frame.
        EXPECT_TRUE(
            std::regex_search(text, std::regex(R"(\n1: \d\d/\d\d/\d\d \d\d:\d\d:\d\d\n1: )")))
            << text;
        EXPECT_NE(text.find(c.function), std::string::npos) << text;
        ASSERT_TRUE(fs::exists(backtrace()));
        const std::string bt = fptest::readFile(backtrace());
        EXPECT_NE(bt.find(c.function), std::string::npos) << bt;
        EXPECT_NE(crash.output.find("see " + log().string()), std::string::npos) << crash.output;
    }
}

TEST_F(CrashHandler, SourceLinesWhenTheSymboliserIsThere) {
    if (!fs::exists("/usr/bin/addr2line")) {
        GTEST_SKIP() << "binutils' addr2line is not installed";
    }
    runHelper("read");
    const std::string bt = fptest::readFile(backtrace());
    EXPECT_TRUE(std::regex_search(bt, std::regex(R"(crashReadNull at .*crash_helper\.cpp:\d+)")))
        << bt;
}

TEST_F(CrashHandler, TerminateRecordsTheExceptionAndEchoesIntoTheTrace) {
    const Crash crash = runHelper("terminate");
    EXPECT_EQ(crash.status, 128 + SIGABRT);
    const std::string text = fptest::readFile(log());
    EXPECT_NE(text.find("######## EXCEPTION: 0xE06D7363"), std::string::npos) << text;
    EXPECT_NE(text.find("std::terminate: uncaught exception: boom"), std::string::npos);
    // Only one record: the abort that ends the process is not recorded again.
    EXPECT_EQ(text.find("######## EXCEPTION", 10), std::string::npos) << text;
    // The trace (wide error stream) got the log, one record per line, at ERROR.
    EXPECT_NE(crash.output.find("UnhandledException::Info("), std::string::npos) << crash.output;
    EXPECT_NE(crash.output.find("ERROR   : ######## EXCEPTION: 0xE06D7363"), std::string::npos)
        << crash.output;
}

TEST_F(CrashHandler, PureVirtualCallIsRecordedAsWriteToAddressZero) {
    const Crash crash = runHelper("purecall");
    EXPECT_EQ(crash.status, 128 + SIGABRT);
    const std::string text = fptest::readFile(log());
    EXPECT_NE(text.find(": ACCESS VIOLATION  write attempt to address 0x00000000 in "),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("pure virtual function called\n"), std::string::npos);
    EXPECT_NE(crash.output.find("FATAL   : pure virtual function called!..."), std::string::npos)
        << crash.output;
}

TEST_F(CrashHandler, RecordsAppendAndRotateAtOneMebibyte) {
    runHelper("read");
    runHelper("divide");
    std::string text = fptest::readFile(log());
    EXPECT_NE(text.find("ACCESS VIOLATION"), std::string::npos);
    EXPECT_NE(text.find("INT DIVIDE BY ZERO"), std::string::npos);
    // A full log moves to ".old" before the next record.
    const std::string full(1048576, 'x');
    fptest::writeFile(log(), full);
    fs::path old = log();
    old += ".old";
    fptest::writeFile(old, "older");
    runHelper("write");
    EXPECT_EQ(fptest::readFile(old), full);
    text = fptest::readFile(log());
    EXPECT_EQ(text.rfind("######## EXCEPTION", 0), 0u);
    EXPECT_NE(text.find("write attempt"), std::string::npos);
}

TEST_F(CrashHandler, OffInAnyCaseDisablesIt) {
    for (const char* value : {"OFF", "off", "Off"}) {
        SCOPED_TRACE(value);
        fs::remove_all(folder());
        setenv("DEBUGTRACE_EXCEPTION_HANDLER", value, 1);
        EXPECT_FALSE(DBG::isExceptionHandlerEnabled());
        const Crash crash = runHelper("read");
        expectDefaultDeath(crash, SIGSEGV);
        EXPECT_FALSE(fs::exists(log()));
    }
    setenv("DEBUGTRACE_EXCEPTION_HANDLER", "on", 1);
    EXPECT_TRUE(DBG::isExceptionHandlerEnabled());
    unsetenv("DEBUGTRACE_EXCEPTION_HANDLER");
    EXPECT_TRUE(DBG::isExceptionHandlerEnabled());
}

TEST_F(CrashHandler, NoFaultLeavesNoLog) {
    const Crash crash = runHelper("none");
    EXPECT_EQ(crash.status, 0);
    EXPECT_TRUE(fs::is_directory(folder()));
    EXPECT_FALSE(fs::exists(log()));
}

TEST_F(CrashHandler, UncreatableFolderInstallsNothing) {
    fptest::writeFile(logs / "file", "x");
    setenv("KV_STD_LOGFILES", (logs / "file").c_str(), 1);
    const Crash crash = runHelper("read");
    expectDefaultDeath(crash, SIGSEGV);
    EXPECT_NE(crash.output.find("ERROR   : failed to create directory '"), std::string::npos)
        << crash.output;
}

TEST(UnhandledException, ApplicationNameAndCodeTexts) {
    struct Case {
        const char* path;
        const char* name;
    } names[] = {
        {"/usr/bin/fphost", "fphost"},   {"C:\\Program Files\\host.exe", "host"},
        {"/a.b/tool.x.y", "tool.x"},     {"", "UnknownApplication"},
        {"/dir/", "UnknownApplication"},
    };
    for (const Case& c : names) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(UnhandledException::applicationName(c.path), c.name);
    }
    EXPECT_STREQ(UnhandledException::codeText(0xC0000005), "ACCESS VIOLATION");
    EXPECT_STREQ(UnhandledException::codeText(0x40010005), "DBG CONTROL C ");
    EXPECT_STREQ(UnhandledException::codeText(0xC00000FD), "STACK OVERFLOW");
    EXPECT_STREQ(UnhandledException::codeText(0x1), "<unkown exception>");
}

} // namespace
