// The language table: values and their escapes, the file format's lines, ids, duplicates, the
// limit of 9000 properties, the fallback to English, missing keys, and agreement with the
// shell's text table on every key of the shipped English file.
#include "view/qvx_properties.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/code_page.h"
#include "base/fp_string_table.h"
#include "infra/dbg_client.h"
#include "support/test_support.h"
#include "view/qvx_system.h"

namespace {

// Collects the trace records written while a test runs.
class RecordingLogger : public DBG::KV_LoggerBase {
public:
    // `out` is borrowed, not owned, and has to outlive the logger. In the fixture it is the
    // `records` member.
    explicit RecordingLogger(std::vector<std::wstring>* out)
        : KV_LoggerBase(L"Recording"), out_(out) {}
    void close() override {}
    // Keeps the text alone; the remaining arguments play no part in these tests.
    void write(std::uint32_t, const std::wstring& record, std::uint64_t, Record) override {
        out_->push_back(record);
    }

private:
    std::vector<std::wstring>* out_;
};

// Each test runs with a fresh trace client that writes into `records` and with an empty Locale
// folder. No language is loaded in SetUp: a test writes its files first, and the first call of
// QVXProperties::Instance() then reads them.
class QVXPropertiesTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("DEBUGTRACE_EXCEPTION_HANDLER", "OFF", 1);
        DBG::DBG_Client2& client = DBG::DBG_Client2::instance();
        // The client is one object for the whole process, so whatever was set up earlier is closed
        // before it is initialised again.
        client.close();
        client.initA("Folioprep", 99, nullptr);
        client.setLevelMask(DBG::DEFAULT_LEVEL_MASK);
        std::unique_ptr<DBG::KV_LoggerBase> logger = std::make_unique<RecordingLogger>(&records);
        ASSERT_TRUE(client.addLogger(logger));
        std::filesystem::create_directories(dir_ / "Locale");
        OSPath base;
        base.assign(dir_.path().string());
        QVXSystem::Instance().SetBasePath(base);
    }
    void TearDown() override {
        // Closed while `records` still exists, since the logger writes through a pointer to it.
        DBG::DBG_Client2::instance().close();
        // Without this the next test would get the table already loaded instead of reading its own
        // files.
        QVXProperties::Release();
    }
    void writeLocale(const std::string& code, const std::string& text) {
        fptest::writeFile(dir_ / ("Locale/Folioprep21.0_" + code + ".properties"), text);
    }
    // True when a record holds the text.
    bool traced(const std::wstring& text) const {
        // A part of the record is enough, so tests need not know the rest of its text.
        for (const std::wstring& r : records)
            if (r.find(text) != std::wstring::npos)
                return true;
        return false;
    }

    fptest::TempDir dir_;
    std::vector<std::wstring> records;
};

TEST_F(QVXPropertiesTest, ValuesDecodeTheirEscapes) {
    // Values are shown as they stand in the file, with C++ escaping on top. Short escapes lose the
    // backslash and "u" but keep their digits ("a12"), whereas a bad hex digit cuts the text off
    // there ("a"). "\t" in a path turns into a tab, an unknown escape like "\d" stays, and a
    // double backslash stays double. A surrogate pair becomes one wide character.
    struct Case {
        const char* value;
        std::wstring text;
        std::wstring record; // empty: none
    } cases[] = {
        {"\\u00c4pfel", L"\u00c4pfel", L""},
        {"\\uuu0041", L"A", L""},
        {"a\\u12", L"a12", L"incomplete unicode escape sequence "},
        {"a\\u00g1b", L"a", L"non hex digit in unicode escape sequence <a\\u00g1b>"},
        {"C:\\temp", L"C:\temp", L""},
        {"C:\\data", L"C:\\data", L""},
        {"two\\\\back", L"two\\\\back", L""},
        {"line\\nbreak\\r\\t", L"line\nbreak\r\t", L""},
        {"\\ud83d\\ude00!", std::wstring(1, wchar_t(0x1F600)) + L"!", L""},
        {"end\\", L"end", L"unexpected end of line character found "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // Records of the case before would otherwise count against a case that expects none.
        records.clear();
        EXPECT_EQ(QVXProperties::DecodeString(c.value), c.text);
        if (c.record.empty())
            EXPECT_TRUE(records.empty());
        else
            EXPECT_TRUE(traced(c.record));
        // The shell's table decodes the same way.
        EXPECT_EQ(FPStringTable::DecodeValue(c.value), c.text);
    }
}

TEST_F(QVXPropertiesTest, LinesGiveKeysTextsAndIdsInFileOrder) {
    // Ids count up from 10000. "B" and "H" have no text, so they get neither an entry nor an id
    // and "C " is 10001; the duplicate "A" is dropped but still uses up 10004. Spaces before "="
    // stay in the key, those after it go. A backslash at the line's end joins the next line
    // without its indent, but "E" ends in the escape "\n", so the line after it is not joined.
    writeLocale("DEU", "# comment\n"
                       "\n"
                       "A=first\n"
                       "B=\n"
                       "no equals sign here\n"
                       "C = spaced\n"
                       "D=one\\\n"
                       "  two\n"
                       "E=ends with an escape\\n\n"
                       "next line stands alone\n"
                       "A=duplicate\n"
                       "\rF=after a CR\r\n"
                       "==G=leading equals\n"
                       "H=\t \n"
                       "I=last\n");
    QVXProperties& p = QVXProperties::Instance(); // loads "DEU"
    EXPECT_EQ(p.LoadedLanguage(), L"DEU");
    struct Case {
        std::wstring key;
        std::wstring text;
        int id;
    } cases[] = {
        {L"A", L"first", 10000},
        {L"C ", L"spaced", 10001},
        {L"D", L"onetwo", 10002},
        {L"E", L"ends with an escape\n", 10003},
        // 10004: the duplicate A
        {L"F", L"after a CR", 10005},
        {L"G", L"leading equals", 10006},
        {L"I", L"last", 10007},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key.begin(), c.key.end()));
        EXPECT_EQ(p.GetString(c.key), c.text);
        EXPECT_EQ(p.GetId(c.key), c.id);
    }
    // Proves that the empty values, the line without "=" and the duplicate left no extra entries.
    EXPECT_EQ(p.Entries().size(), std::size(cases));
    EXPECT_TRUE(traced(L"Duplicate key 'A' ignored."));
    // Ids start at 10000, so 0 can stand for "no such key".
    EXPECT_EQ(p.GetId("B"), 0);
    EXPECT_EQ(p.GetId("no equals sign here"), 0);
    EXPECT_EQ(p.GetWxString("D"), wxString(L"onetwo"));
}

TEST_F(QVXPropertiesTest, AMissingKeyGivesXInTheSharedBufferAndATraceRecord) {
    writeLocale("ENU", "K=v\n");
    QVXProperties& p = QVXProperties::Instance();
    EXPECT_EQ(p.LoadedLanguage(), L"ENU") << "no German file: English";
    const std::wstring& a = p.GetString("NOPE");
    const std::wstring& b = p.GetString(L"ALSO_NOPE");
    EXPECT_EQ(a, L"X");
    // Both results are the same string object, so a reference to a missing text must not be taken
    // as belonging to one key.
    EXPECT_EQ(&a, &b);
    EXPECT_TRUE(traced(L"Property NOPE not found!"));
    EXPECT_EQ(p.GetId(L"NOPE"), 0);
    EXPECT_EQ(p.GetString("K"), L"v");
    // A language without a file reads English again; without any file the table is empty.
    p.Load(L"FRA");
    EXPECT_EQ(p.LoadedLanguage(), L"ENU");
    EXPECT_EQ(p.GetString("K"), L"v");
    // Takes away the fallback as well. Load then leaves an empty table rather than keeping the
    // entries read before.
    std::filesystem::remove(dir_ / "Locale/Folioprep21.0_ENU.properties");
    p.Load(L"ENU");
    EXPECT_TRUE(p.Entries().empty());
    EXPECT_TRUE(traced(L"Could not open component language file "));
}

TEST_F(QVXPropertiesTest, AtMost9000PropertiesAreRead) {
    // The limit is reported on reaching it, not on passing it: the record is expected for exactly
    // 9000 too. The first key has id 10000, so K8999 has 18999, and K9000 is not read.
    for (int count : {9000, 9001}) {
        SCOPED_TRACE(count);
        std::string text;
        for (int i = 0; i < count; ++i)
            text += "K" + std::to_string(i) + "=v" + std::to_string(i) + "\n";
        writeLocale("ENU", text);
        records.clear();
        QVXProperties& p = QVXProperties::Instance();
        // In the second round Instance() returns the table already loaded, so the rewritten file
        // has to be read explicitly. Load starts the entries and ids afresh.
        p.Load(L"ENU");
        EXPECT_EQ(p.Entries().size(), 9000u);
        EXPECT_EQ(p.GetId("K8999"), 18999);
        EXPECT_EQ(p.GetId("K9000"), 0);
        EXPECT_TRUE(traced(L"too many Properties."));
    }
}

TEST_F(QVXPropertiesTest, TheShellsTableAndThisOneAgreeOnTheShippedFile) {
    const std::filesystem::path shipped =
        fptest::sourceDir() / "resources/Locale/Folioprep21.0_ENU.properties";
    // Copied into the test's folder because this table reads below the base path, while the
    // shell's table takes the shipped path directly.
    writeLocale("ENU", fptest::readFile(shipped));
    QVXProperties& p = QVXProperties::Instance();
    FPStringTable shell;
    ASSERT_TRUE(shell.Load(shipped.c_str(), 0));
    // Guards the loop below, which would pass without comparing anything if the table were empty.
    ASSERT_GT(p.Entries().size(), 100u);
    EXPECT_EQ(p.Entries().size(), shell.size());
    for (const auto& [key, entry] : p.Entries()) {
        // The shell's Lookup takes narrow keys.
        std::string narrow(key.begin(), key.end());
        SCOPED_TRACE(narrow);
        EXPECT_EQ(shell.Lookup(narrow.c_str()), entry.text);
    }
    // Duplicates, broken escapes, missing keys and the property limit each leave a record, so none
    // of them occurred with the shipped file.
    EXPECT_TRUE(records.empty());
}

} // namespace
