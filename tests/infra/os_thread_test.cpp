#include "infra/os_thread.h"

#include "infra/dbg_client.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

struct Written {
    std::uint32_t sequence;
    std::wstring record;
};

class RecordingLogger : public DBG::KV_LoggerBase {
public:
    explicit RecordingLogger(std::vector<std::wstring>* out) : KV_LoggerBase(L"R"), out_(out) {}
    void close() override {}
    void write(std::uint32_t, const std::wstring& record, std::uint64_t, Record) override {
        std::lock_guard guard(lock_);
        out_->push_back(record);
    }

private:
    std::mutex lock_;
    std::vector<std::wstring>* out_;
};

// A body that does what the test tells it.
class TestThread : public OSThread {
public:
    enum class Body { Return7, Throw, ThrowInt, LoopUntilStopped, ThrowFault };
    explicit TestThread(Body body, std::string name = {}) : body_(body) { name_ = std::move(name); }
    ~TestThread() override { waitForTermination(Stop::RequestedFirst); }
    std::atomic<int> loops{0};
    std::vector<int> members{1, 2, 3};

protected:
    std::uint32_t run() override {
        switch (body_) {
        case Body::Return7:
            return 7;
        case Body::Throw:
            throw std::runtime_error("broken");
        case Body::ThrowInt:
            throw 5;
        case Body::ThrowFault:
            throw NTStructuredException(0xC0000005, {0, 0x1c});
        case Body::LoopUntilStopped:
            while (!stopRequested()) {
                loops = loops + static_cast<int>(members.size());
                std::this_thread::yield();
            }
            return 0;
        }
        return 1;
    }

private:
    Body body_;
};

class OSThreadTrace : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("DEBUGTRACE_EXCEPTION_HANDLER", "OFF", 1);
        auto& client = DBG::DBG_Client2::instance();
        client.close();
        client.initA("Folioprep", 99, nullptr);
        client.setLevelMask(DBG::DEFAULT_LEVEL_MASK | DBG::LEVEL_DEBUG);
        std::unique_ptr<DBG::KV_LoggerBase> logger = std::make_unique<RecordingLogger>(&records);
        client.addLogger(logger);
    }
    void TearDown() override {
        DBG::DBG_Client2::instance().close();
        DBG::DBG_Client2::instance().setLevelMask(DBG::DEFAULT_LEVEL_MASK);
    }
    bool traced(const std::wstring& text) const {
        for (const auto& r : records) {
            if (r.find(text) != std::wstring::npos) {
                return true;
            }
        }
        return false;
    }
    std::vector<std::wstring> records;
};

TEST_F(OSThreadTrace, ExitCodesAndTraces) {
    struct Case {
        TestThread::Body body;
        std::uint32_t exitCode;
        const wchar_t* text;
    } cases[] = {
        {TestThread::Body::Return7, 7, L"has exited with code 7."},
        {TestThread::Body::Throw, 0xFFFFFFFF, L"ERROR   : Unhandled exception in thread  ("},
        {TestThread::Body::ThrowInt, 0xFFFFFFFF, L"ERROR   : Unhandled exception in thread  ("},
        {TestThread::Body::ThrowFault, 0xFFFFFFFF,
         L"FATAL   : Structured exception (NTStructuredException: ACCESS_VIOLATION read attempt "
         L"to address 0x0000001c"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.exitCode);
        records.clear();
        TestThread thread(c.body);
        EXPECT_EQ(thread.getExitCode(), OS_ERROR_INVALID_HANDLE);
        ASSERT_TRUE(thread.start());
        EXPECT_NE(thread.getThreadId(), 0u);
        EXPECT_FALSE(thread.start()); // once only
        thread.waitForTermination(OSThread::Stop::NotRequested);
        EXPECT_FALSE(thread.isRunning());
        EXPECT_EQ(thread.getExitCode(), c.exitCode);
        EXPECT_TRUE(traced(c.text));
        EXPECT_TRUE(
            traced(L"Starting thread  (" + std::to_wstring(thread.getThreadId()) + L") ..."));
        EXPECT_TRUE(traced(L"The thread  (" + std::to_wstring(thread.getThreadId()) +
                           L") has exited with code " +
                           std::to_wstring(static_cast<std::int32_t>(c.exitCode)) + L"."));
    }
}

TEST_F(OSThreadTrace, FaultTextBreaksIntoTwoRecords) {
    TestThread thread(TestThread::Body::ThrowFault, "worker");
    ASSERT_TRUE(thread.start());
    thread.waitForTermination(OSThread::Stop::NotRequested);
    bool second = false;
    for (const auto& r : records) {
        if (r.find(L"FATAL   : ) in thread 'worker' (") != std::wstring::npos) {
            second = true;
        }
    }
    EXPECT_TRUE(second);
    EXPECT_TRUE(traced(L"Starting thread 'worker' ("));
}

TEST(OSThread, StopRequestEndsTheLoop) {
    TestThread thread(TestThread::Body::LoopUntilStopped, "looper");
    ASSERT_TRUE(thread.start());
    EXPECT_TRUE(thread.isRunning());
    EXPECT_EQ(thread.getExitCode(), OS_STILL_ACTIVE);
    EXPECT_FALSE(thread.lock(0));
    EXPECT_TRUE(thread.requestStop());
    EXPECT_TRUE(thread.requestStop()); // already set
    EXPECT_TRUE(thread.lock(OS_INFINITE));
    EXPECT_EQ(thread.getExitCode(), 0u);
    thread.waitForTermination(OSThread::Stop::RequestedFirst);
    EXPECT_FALSE(thread.isRunning());
}

TEST(OSThread, SetsTheSystemThreadName) {
    class Named : public OSThread {
    public:
        Named() { name_ = "a-very-long-thread-name"; }
        ~Named() override { waitForTermination(Stop::RequestedFirst); }
        char seen[32] = {};

    protected:
        std::uint32_t run() override {
            pthread_getname_np(pthread_self(), seen, sizeof seen);
            return 0;
        }
    } thread;
    ASSERT_TRUE(thread.start());
    thread.waitForTermination(OSThread::Stop::NotRequested);
    EXPECT_STREQ(thread.seen, "a-very-long-thr");
}

TEST(OSThread, NeverStartedReturnsAtOnce) {
    auto thread = std::make_unique<TestThread>(TestThread::Body::Return7);
    EXPECT_FALSE(thread->isRunning());
    EXPECT_FALSE(thread->isValid());
    thread->waitForTermination(OSThread::Stop::RequestedFirst);
    EXPECT_FALSE(thread->lock(0));
    thread.reset();
}

TEST(OSThread, DestroyingARunningThreadStopsAndJoinsIt) {
    for (int i = 0; i < 20; ++i) {
        auto thread = std::make_unique<TestThread>(TestThread::Body::LoopUntilStopped);
        ASSERT_TRUE(thread->start());
        thread.reset(); // members stay alive until the body has ended
    }
}

TEST(OSThread, CloseForgetsTheThread) {
    TestThread thread(TestThread::Body::Return7);
    ASSERT_TRUE(thread.start());
    thread.waitForTermination(OSThread::Stop::NotRequested);
    EXPECT_EQ(thread.getExitCode(), 7u);
    thread.close();
    EXPECT_EQ(thread.getExitCode(), OS_ERROR_INVALID_HANDLE);
    EXPECT_FALSE(thread.isValid());
}

TEST(NTStructuredException, CodeNamesAndDetails) {
    struct Case {
        std::uint32_t code;
        std::vector<std::uint64_t> parameters;
        const char* name;
        const char* detail;
    } cases[] = {
        {0xC0000005, {0, 0x1c}, "ACCESS_VIOLATION", "read attempt to address 0x0000001c"},
        {0xC0000005, {1, 0xdeadbeef}, "ACCESS_VIOLATION", "write attempt to address 0xdeadbeef"},
        {0xC0000005, {1}, "ACCESS_VIOLATION", ""},
        {0xC0000005, {8, 5}, "ACCESS_VIOLATION", ""},
        {0xC0000094, {}, "INT_DIVIDE_BY_ZERO", ""},
        {0xC00000FD, {}, "STACK_OVERFLOW", ""},
        {0x80000002, {}, "DATATYPE_MISALIGNMENT", ""},
        {0x12345678, {0, 1}, "?UNKNOWN?", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NTStructuredException e(c.code, c.parameters);
        EXPECT_EQ(e.getCodeName(), c.name);
        EXPECT_EQ(e.getDetail(), c.detail);
        std::wostringstream out;
        out << e;
        EXPECT_EQ(out.str(), L"NTStructuredException: " + DBG::toWide(c.name) + L" " +
                                 DBG::toWide(c.detail) + L"\n");
    }
}

} // namespace
