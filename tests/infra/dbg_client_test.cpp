/*
 * Checks the trace client from the decision whether a level is enabled, through the record header
 * and the splitting into lines, to the loggers that receive the records. A recording logger copies
 * what it is handed into a vector owned by the test. Tests on the TraceClient fixture share the
 * process-wide client, which is reset before and after each of them; tests that set prefixes build
 * a local client, because prefixes cannot be taken back. The conversion, name and time helpers are
 * tested directly at the end.
 */
#include "infra/dbg_client.h"

#include "infra/dbg_loggers.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

// One call of the logger's write, copied so that it can still be read after the logger is gone.
struct Written {
    std::uint32_t sequence;
    std::wstring record;
    std::uint64_t timestamp;
    bool system;
};

// Collects what the client hands out; shared with the test through a plain vector.
class RecordingLogger : public DBG::KV_LoggerBase {
public:
    // The vector is borrowed: it has to outlive the logger, and also the client that owns the
    // logger.
    explicit RecordingLogger(std::vector<Written>* out) : KV_LoggerBase(L"Recording"), out_(out) {}
    // Keeps the records, so that a test can look at them after closing the client.
    void close() override {}
    void write(std::uint32_t sequence, const std::wstring& record, std::uint64_t timestamp,
               Record kind) override {
        out_->push_back({sequence, record, timestamp, kind == Record::System});
    }

private:
    std::vector<Written>* out_;
};

// Puts the process-wide client into a known state around each test.
class TraceClient : public ::testing::Test {
protected:
    void SetUp() override {
        // Must come before initA, since initialising the client is what installs the crash
        // handler.
        setenv("DEBUGTRACE_EXCEPTION_HANDLER", "OFF", 1);
        ASSERT_EQ(client().leadingPrefix(), "")
            << "prefixes stay for the process; test them on a local client";
        // Loggers left from before have to go first, because initA with an unknown kind such as 99
        // keeps those it finds.
        client().close();
        client().initA("Folioprep", 99, nullptr);
        client().setLevelMask(DBG::DEFAULT_LEVEL_MASK);
        // Declared as a pointer to the base class because addLogger takes it by reference and
        // empties it when it accepts the logger.
        std::unique_ptr<DBG::KV_LoggerBase> logger = std::make_unique<RecordingLogger>(&records);
        ASSERT_TRUE(client().addLogger(logger));
    }
    void TearDown() override {
        // The records vector dies with the fixture while the client lives on, so the logger that
        // points to it must be dropped here.
        client().close();
        client().setLevelMask(DBG::DEFAULT_LEVEL_MASK);
    }

    static DBG::DBG_Client2& client() { return DBG::DBG_Client2::instance(); }

    std::vector<Written> records;
};

// With several bits set, the first match in the table wins: 0x2002 is ERROR, not SYSTEM. The bit
// 0x400 has no literal, so alone it reads UNKNOWN, while 0x408 is INFO.
TEST(DBGLevels, LiteralOfFirstSetBitInTableOrder) {
    struct Case {
        std::uint32_t level;
        const wchar_t* literal;
    } cases[] = {
        {0x1, L"FATAL   : "},    {0x2, L"ERROR   : "},    {0x4, L"WARNING : "},
        {0x8, L"INFO    : "},    {0x10, L"VERBOSE : "},   {0x20, L"DEBUG   : "},
        {0x40, L"ENTER   : "},   {0x80, L"LEAVE   : "},   {0x100, L"TEST    : "},
        {0x200, L"ORBREQ  : "},  {0x800, L"SUCCESS : "},  {0x1000, L"DBGDEV  : "},
        {0x2000, L"SYSTEM  : "}, {0x0, L"UNKNOWN : "},    {0x400, L"UNKNOWN : "},
        {0x4000, L"UNKNOWN : "}, {0x2002, L"ERROR   : "}, {0x408, L"INFO    : "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        EXPECT_STREQ(DBG::levelLiteral(c.level), c.literal);
        // Equal widths keep the messages aligned in one column.
        EXPECT_EQ(std::wcslen(DBG::levelLiteral(c.level)), 10u);
    }
}

TEST_F(TraceClient, LevelMaskTests) {
    // The default is FATAL, ERROR, WARNING and INFO (0xF) plus SUCCESS (0x800) and SYSTEM
    // (0x2000).
    EXPECT_EQ(client().getLevel(), 0x280Fu);
    struct Case {
        std::uint32_t level;
        bool enabled;
    } defaults[] = {{0x1, true},     {0x2, true},    {0x4, true},   {0x8, true},    {0x10, false},
                    {0x20, false},   {0x40, false},  {0x80, false}, {0x100, false}, {0x800, true},
                    {0x1000, false}, {0x2000, true}, {0x30, false}, {0x31, true}};
    // One enabled bit is enough: 0x31 passes through FATAL, while 0x30 has only VERBOSE and DEBUG
    // and is refused.
    for (const Case& c : defaults) {
        SCOPED_TRACE(c.level);
        EXPECT_EQ(client().isEnabled(c.level), c.enabled);
        // No component has a level of its own here, so the answer must be that of the global mask.
        EXPECT_EQ(client().isEnabledFor(c.level, "A::b"), c.enabled);
    }
    // setLevel 0 clears FATAL..DEBUG, SUCCESS, DBGDEV, SYSTEM; SYSTEM stays enabled in tests.
    EXPECT_EQ(client().setLevel(0), 0u);
    EXPECT_FALSE(client().isEnabled(DBG::LEVEL_FATAL));
    EXPECT_TRUE(client().isEnabled(DBG::LEVEL_SYSTEM));
    EXPECT_EQ(client().setLevel(0x20), 0x20u);
    EXPECT_TRUE(client().isEnabled(DBG::LEVEL_DEBUG));
    client().showThreadId(true);
    // The thread id switch is bit 0x400 of the same mask: 0x20 + 0x400 = 0x420. The next setLevel
    // replaces 0x20 but leaves that bit alone, which gives 0x2C0F.
    EXPECT_EQ(client().getLevel(), 0x420u);
    EXPECT_EQ(client().setLevel(0x280F), 0x2C0Fu);
    client().showThreadId(false);
    EXPECT_EQ(client().getLevel(), 0x280Fu);
}

TEST_F(TraceClient, RecordHeaderMatchesColumns) {
    client().showThreadId(true);
    client().trace(DBG::LEVEL_INFO, "ACRUtil::AcquirePDDocName", L"Starting...", "x.cpp", 1234);
    client().showThreadId(false);
    ASSERT_EQ(records.size(), 1u);
    // The id is right-aligned in 5 columns within brackets and stands between the level and the
    // message.
    std::wostringstream tid;
    tid << L'[' << std::setw(5) << DBG::currentThreadId() << L"] ";
    // The name up to and including the parenthesis has 37 characters, so 8 spaces bring it to 45
    // columns. The line number follows in a field of 4.
    EXPECT_EQ(records[0].record, L"        Folioprep::ACRUtil::AcquirePDDocName(1234), INFO    : " +
                                     tid.str() + L"Starting...\n");
    EXPECT_FALSE(records[0].system);
}

// Right-aligns a prefix in 45 columns as the header does.
std::wstring padded(const std::wstring& prefix) {
    // The comparison protects the unsigned subtraction, which would wrap to a huge count for a
    // prefix longer than 45. The 13 characters of "Folioprep::F(" get 32 spaces.
    return std::wstring(prefix.size() < 45 ? 45 - prefix.size() : 0, L' ') + prefix;
}

TEST(DBGClient2, RecordFormatTable) {
    struct Case {
        const char* component;
        const char* leading;
        std::uint32_t level;
        const char* function;
        const char* file;
        int line;
        std::wstring expected;
    } cases[] = {
        {"", "", 0x2, "F", "a.cpp", 7, padded(L"Folioprep::F(") + L"   7), ERROR   : m\n"},
        // Empty or null function: the source file's base name.
        {"", "", 0x2, "", "/src/dir\\sub:x/file.cpp", 12,
         padded(L"Folioprep::file.cpp(") + L"  12), ERROR   : m\n"},
        {"", "", 0x2, nullptr, nullptr, 3, padded(L"Folioprep::(") + L"   3), ERROR   : m\n"},
        // 5-digit lines widen their field; 45+ character prefixes are written whole.
        {"", "", 0x8, "F", "a", 12345, padded(L"Folioprep::F(") + L"12345), INFO    : m\n"},
        {"", "", 0x8, "AVeryLongClassNameThatGoesOn::AndOnAndOnMethod", "a", 1,
         L"Folioprep::AVeryLongClassNameThatGoesOn::AndOnAndOnMethod(   1), INFO    : m\n"},
        {"", "", 0x8, "ThirtyFiveCharactersLongNameXXXXX", "a", 1,
         L"Folioprep::ThirtyFiveCharactersLongNameXXXXX(   1), INFO    : m\n"},
        // Both prefixes: leading/component:: before the application name.
        {"A", "B", 0x2000, "F", "a", 1, padded(L"B/A::Folioprep::F(") + L"   1), SYSTEM  : m\n"},
        {"A", "B", 0x4000, "F", "a", 1, padded(L"B/A::Folioprep::F(") + L"   1), UNKNOWN : m\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.function ? c.function : "(null)"));
        // A client for each row, because the prefixes of one row would otherwise appear in the
        // next.
        DBG::DBG_Client2 client;
        client.initA("Folioprep", 99, nullptr);
        std::vector<Written> records;
        std::unique_ptr<DBG::KV_LoggerBase> logger = std::make_unique<RecordingLogger>(&records);
        client.addLogger(logger);
        // Rows with two empty strings rely on this call changing nothing.
        client.setPrefixes(c.component, c.leading);
        client.trace(c.level, c.function, L"m", c.file, c.line);
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].record, c.expected);
        // The record kind follows the SYSTEM bit of the level alone.
        EXPECT_EQ(records[0].system, (c.level & 0x2000) != 0);
    }
}

TEST(DBGClient2, SetPrefixesNeedsBothNonEmpty) {
    DBG::DBG_Client2 client;
    client.initA("Folioprep", 99, nullptr);
    // Each of these three calls lacks one half, and then the other half must not be stored either.
    // Null counts as empty.
    client.setPrefixes("A", "");
    client.setPrefixes("", "B");
    client.setPrefixes(nullptr, "B");
    EXPECT_EQ(client.componentPrefix(), "");
    EXPECT_EQ(client.leadingPrefix(), "");
    client.setPrefixes("A", "B");
    EXPECT_EQ(client.componentPrefix(), "A");
    EXPECT_EQ(client.leadingPrefix(), "B");
}

TEST(DBGClient2, InitWithUnknownKindKeepsLoggersAndSetsName) {
    setenv("DEBUGTRACE_EXCEPTION_HANDLER", "OFF", 1);
    DBG::DBG_Client2 client;
    std::vector<Written> records;
    std::unique_ptr<DBG::KV_LoggerBase> logger = std::make_unique<RecordingLogger>(&records);
    // Added before any initA, to show that an unknown kind leaves existing loggers in place.
    client.addLogger(logger);
    client.initA("Other", 7, nullptr);
    client.initA("Other", 7, "Lead");
    client.initA("Third", 7, "Second");
    EXPECT_EQ(client.loggerCount(), 1);
    // The application name, unlike the leading prefix, is replaced by each call.
    EXPECT_EQ(client.applicationName(), "Third");
    EXPECT_EQ(client.leadingPrefix(), "Lead"); // the first non-empty one stays
    client.trace(0x2, "F", L"x", "a", 1);
    ASSERT_EQ(records.size(), 1u);
    // With a leading prefix but no component, the header goes straight from the slash to the
    // application name.
    EXPECT_NE(records[0].record.find(L"Lead/Third::F("), std::wstring::npos);
}

// A pair \r\n is one break, but \n\r is two. A break at the very end opens no further line, so
// "a\r\n" is one record and "\r\r" two empty ones. An empty message still gives one record.
TEST_F(TraceClient, SplitsMessagesIntoOneRecordPerLine) {
    struct Case {
        const wchar_t* message;
        std::vector<std::wstring> lines;
    } cases[] = {
        {L"one", {L"one"}},        {L"", {L""}},
        {L"a\r\nb", {L"a", L"b"}}, {L"a\n\nb", {L"a", L"", L"b"}},
        {L"a\r\n", {L"a"}},        {L"\r\r", {L"", L""}},
        {L"\na", {L"", L"a"}},     {L"a\rb\nc", {L"a", L"b", L"c"}},
        {L"a\n\r", {L"a", L""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lines.size());
        // The fixture's vector collects over the whole test, so each case has to start with an
        // empty one.
        records.clear();
        client().trace(0x2, "F", c.message, "a", 1);
        ASSERT_EQ(records.size(), c.lines.size());
        // Every line repeats the full header, not just the first.
        const std::wstring head = padded(L"Folioprep::F(") + L"   1), ERROR   : ";
        for (std::size_t i = 0; i < c.lines.size(); ++i) {
            EXPECT_EQ(records[i].record, head + c.lines[i] + L"\n");
            // The lines of one message share a single time and take consecutive sequence numbers,
            // which is how they can be recognised as belonging together.
            EXPECT_EQ(records[i].timestamp, records[0].timestamp);
            EXPECT_EQ(records[i].sequence, records[0].sequence + i);
        }
    }
}

TEST_F(TraceClient, NullMessageOrNoLoggersWritesNothing) {
    client().trace(0x2, "F", nullptr, "a", 1);
    EXPECT_TRUE(records.empty());
    // Removes the loggers without a new initA. The next trace has an enabled level and a message
    // but nowhere to go.
    client().deleteLoggers();
    EXPECT_EQ(client().loggerCount(), 0);
    client().trace(0x2, "F", L"x", "a", 1);
    EXPECT_TRUE(records.empty());
}

TEST_F(TraceClient, EnterAndLeaveFollowTheGlobalMask) {
    { DBG_TRACE_SCOPE("S::f"); }
    // The default mask 0x280F contains neither ENTER (0x40) nor LEAVE (0x80).
    EXPECT_TRUE(records.empty());
    // 0xC0 is ENTER and LEAVE together. The braces around each scope matter: the LEAVE record is
    // written when the block ends.
    client().setLevel(0xC0);
    { DBG_TRACE_SCOPE("S::f"); }
    client().setLevel(0x280F); // ENTER/LEAVE stay on
    { DBG_TRACE_SCOPE("S::g"); }
    // Two scopes with two records each; the first block, run under the default mask, added none.
    ASSERT_EQ(records.size(), 4u);
    EXPECT_NE(records[0].record.find(L"S::f("), std::wstring::npos);
    EXPECT_TRUE(records[0].record.ends_with(L"ENTER   : \n"));
    EXPECT_TRUE(records[1].record.ends_with(L"LEAVE   : \n"));
    EXPECT_NE(records[2].record.find(L"S::g("), std::wstring::npos);
}

TEST_F(TraceClient, TraceMacroComposesOnlyWhenEnabled) {
    // Counts how often the message expression is evaluated, which shows whether a disabled trace
    // costs anything.
    int composed = 0;
    auto count = [&]() {
        ++composed;
        return 42;
    };
    // DEBUG is off by default, so the stream expression must not run at all. Arguments with side
    // effects therefore take effect only when the level is enabled.
    DBG_TRACE(DBG::LEVEL_DEBUG, "M::f", "value " << count());
    EXPECT_EQ(composed, 0);
    DBG_TRACE(DBG::LEVEL_ERROR, "M::f", "value " << count() << ' ' << DBG::narrow("n") << 1234567);
    EXPECT_EQ(composed, 1);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_TRUE(records[0].record.ends_with(L"ERROR   : value 42 n1234567\n"));
}

TEST_F(TraceClient, ComponentLevelsDecideByNameAndParents) {
    client().setComponentLevel(L"ACRUtil", 0x2);
    client().setComponentLevel(L"A::B", 0x10);
    // A component level replaces the global mask and does not add to it: INFO is on globally but
    // off here.
    EXPECT_FALSE(client().isEnabledFor(DBG::LEVEL_INFO, "ACRUtil::AcquirePDDocName"));
    EXPECT_TRUE(client().isEnabledFor(DBG::LEVEL_ERROR, "ACRUtil::AcquirePDDocName"));
    // The name has no level of its own, so that of its parent A::B decides: VERBOSE on, ERROR off.
    // SYSTEM passes although 0x10 does not contain it.
    EXPECT_TRUE(client().isEnabledFor(DBG::LEVEL_VERBOSE, "A::B::C"));
    EXPECT_FALSE(client().isEnabledFor(DBG::LEVEL_ERROR, "A::B::C"));
    EXPECT_TRUE(client().isEnabledFor(DBG::LEVEL_SYSTEM, "A::B::C"));
    // No match: the global mask.
    EXPECT_TRUE(client().isEnabledFor(DBG::LEVEL_INFO, "Other::f"));
    // Levels reach down to nested names, not up: the level of A::B says nothing about A.
    EXPECT_FALSE(client().isEnabledFor(DBG::LEVEL_VERBOSE, "A"));
    EXPECT_FALSE(client().isEnabledFor(DBG::LEVEL_VERBOSE, "::"));
    client().clearComponentLevels();
    EXPECT_TRUE(client().isEnabledFor(DBG::LEVEL_INFO, "ACRUtil::AcquirePDDocName"));
}

TEST_F(TraceClient, AddLoggerStopsAtTenSlots) {
    std::vector<Written> other;
    // Starts at 1 because the fixture's own logger already takes one of the ten slots.
    for (int i = 1; i < 10; ++i) {
        std::unique_ptr<DBG::KV_LoggerBase> l = std::make_unique<RecordingLogger>(&other);
        EXPECT_TRUE(client().addLogger(l));
        // An accepted logger now belongs to the client and leaves the caller's pointer null. A
        // refused one stays with the caller, as checked below.
        EXPECT_FALSE(l);
    }
    std::unique_ptr<DBG::KV_LoggerBase> extra = std::make_unique<RecordingLogger>(&other);
    EXPECT_FALSE(client().addLogger(extra));
    EXPECT_TRUE(extra);
    EXPECT_EQ(client().loggerCount(), 10);
    client().trace(0x2, "F", L"x", "a", 1);
    EXPECT_EQ(records.size(), 1u);
    // Nine loggers share this vector and each receives the one record.
    EXPECT_EQ(other.size(), 9u);
}

TEST_F(TraceClient, InitReplacesTheSink) {
    // A known kind replaces all loggers, in contrast to the unknown kinds used elsewhere in these
    // tests.
    client().initA("Folioprep", DBG::LOGGER_OUTPUTDEBUG, nullptr);
    EXPECT_EQ(client().loggerCount(), 1);
    client().trace(0x2, "F", L"x", "a", 1);
    EXPECT_TRUE(records.empty()); // the recording logger was deleted
}

TEST_F(TraceClient, ReconfiguringWhileOtherThreadsTrace) {
    std::atomic<bool> stop{false};
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t) {
        writers.emplace_back([&] {
            while (!stop.load()) {
                // Two lines in one message, so every call hands over two records while the loggers
                // are being exchanged.
                DBG_TRACE(DBG::LEVEL_ERROR, "T::run", "line\nsecond");
            }
        });
    }
    // A plain vector that four threads append to through the logger, with no lock of its own. It
    // depends on the client letting only one write through at a time.
    std::vector<Written> sink;
    for (int i = 0; i < 200; ++i) {
        client().initA("Folioprep", DBG::LOGGER_OUTPUTDEBUG, nullptr);
        std::unique_ptr<DBG::KV_LoggerBase> l = std::make_unique<RecordingLogger>(&sink);
        client().addLogger(l);
        client().showThreadId(i % 2 == 0);
        client().setComponentLevel(L"T", 0x2);
        // Drops the logger of this round. Writers that trace before the next one is added find
        // none that records, so the number of records is not predictable and only their form is
        // checked.
        client().close();
    }
    // The writers must have ended before the sink is read below, and a std::thread destroyed
    // without being joined would terminate the program.
    stop = true;
    for (auto& w : writers) {
        w.join();
    }
    // Every record that reached the sink is whole.
    for (const Written& w : sink) {
        EXPECT_TRUE(w.record.ends_with(L"line\n") || w.record.ends_with(L"second\n"));
    }
}

TEST(DBGHelpers, ConversionsAndNames) {
    EXPECT_EQ(DBG::toWide("abc"), L"abc");
    EXPECT_EQ(DBG::toNarrow(L"abc"), "abc");
    // UTF-8 whatever the process locale is (the tests run in the C locale): nothing beyond
    // ASCII is lost, and an invalid byte keeps its value.
    EXPECT_EQ(DBG::toWide("a\xC3\xA9z"), L"a\u00e9z");
    // The last character takes four bytes in UTF-8 and is a single wide character where wchar_t
    // has 32 bits.
    EXPECT_EQ(DBG::toNarrow(L"a\u00e9z\U0001F600"), "a\xC3\xA9z\xF0\x9F\x98\x80");
    // 0xFF cannot occur in valid UTF-8.
    EXPECT_EQ(DBG::toWide("a\xFFz"), std::wstring(L"a") + wchar_t(0xFF) + L"z");
    // Both kinds of slash end a directory, and so does the colon after a drive letter.
    EXPECT_EQ(DBG::baseFileName("C:\\dir/sub\\f.cpp"), "f.cpp");
    EXPECT_EQ(DBG::baseFileName("c:f.cpp"), "f.cpp");
    EXPECT_EQ(DBG::baseFileName("f.cpp"), "f.cpp");
    EXPECT_EQ(DBG::baseFileName(nullptr), "");
    std::wostringstream w;
    DBG::writeNarrow(w, "x");
    // Null writes nothing and leaves the stream usable, which the standard inserter for character
    // pointers does not promise.
    DBG::writeNarrow(w, nullptr);
    EXPECT_EQ(w.str(), L"x");
    std::ostringstream n;
    DBG::writeWide(n, L"y");
    DBG::writeWide(n, nullptr);
    EXPECT_EQ(n.str(), "y");
    const std::string name = DBG::computerName();
    // The name depends on the machine, so only its limits are checked: at most 15 characters and
    // no domain part after a dot.
    EXPECT_LE(name.size(), 15u);
    EXPECT_EQ(name.find('.'), std::string::npos);
}

TEST(DBGHelpers, TraceLocaleNeverGroupsDigits) {
    std::wostringstream s;
    // The locale belongs to the stream, so a global locale with digit grouping would not show in
    // the output.
    s.imbue(DBG::traceLocale());
    s << 1234567;
    EXPECT_EQ(s.str(), L"1234567");
}

TEST(DBGHelpers, LocalTimestampCountsFrom1601) {
    const std::uint64_t ms = DBG::localTimestamp();
    // 2020-01-01 is 13222310400 s after 1601-01-01; allow for any time zone.
    EXPECT_GT(ms, 13222310400ull * 1000);
    const time_t now = time(nullptr);
    tm local{};
    localtime_r(&now, &local);
    // The time zone offset is in seconds east of UTC, and 11644473600 is the number of seconds
    // from 1601 to 1970. The cast comes first so that the sum and its product with 1000 are
    // computed in 64 bits.
    const std::int64_t expected =
        (static_cast<std::int64_t>(now) + local.tm_gmtoff + 11644473600) * 1000;
    // Subtracting signed values keeps a small negative difference small. Some tolerance is needed
    // because the clock is read twice and time() drops the fraction of a second.
    EXPECT_LT(std::llabs(static_cast<std::int64_t>(ms) - expected), 5000);
}

} // namespace
