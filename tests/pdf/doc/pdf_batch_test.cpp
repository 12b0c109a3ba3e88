/*
 * Drives a batch command through the host's command calls and through its batch runner, then
 * compares what the hooks, the log and the output files show. A test command derived from PDFBatch
 * turns a small record into parameters and back; its work puts the label into the document's
 * Subject and adds the count as a warning. The command, its hooks and the test log all write to
 * one global, gSeen, which the fixture clears before each of its tests. The commands are made once
 * for the process, so the fixture also resets the parameters and the global log afterwards.
 */
#include "pdf/doc/pdf_batch.h"

#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/any_abort.h"
#include "base/any_info.h"
#include "base/any_progress.h"
#include "batch/batch_keys.h"
#include "batch/batch_run.h"
#include "pdf/cos/support/cos_host.h"
#include "pdf/doc/pdf_log.h"
#include "pdf/doc/pdf_tool.h"
#include "pdf/doc/support/doc_fixture.h"

namespace {

// What the test command and its hooks saw.
struct Seen {
    // Messages land here too, as "message SEVERITY TEXT", and an end that closes the log page
    // reads "end close".
    std::vector<std::string> log;     // "start TEXT" / "end"
    std::vector<std::string> reports; // texts handed to the report hook
    std::vector<std::string> hooks;   // "start 7" / "end 8"
    bool hadAbort = false;
    bool hadProgress = false;
    std::vector<std::string> descriptionLines;
};
// Shared because the hooks and TestLog hold no pointer to the running test. SetUp replaces it
// whole, and the runner test does so again between its two runs.
Seen gSeen;

// The command's parameters. The initial values are also the defaults, since setDefaults assigns a
// fresh Record, and several tests expect the 3 and "none" given here.
struct Record {
    bool fail = false;
    int32_t count = 3;
    std::string label = "none";
};

// Keeps the log calls in order as strings. Its language of 1 makes the command's logText answer
// "Testlauf"; any other number would give "Test run".
class TestLog : public BatchLog {
public:
    bool writeStart(PDDoc, const char* text) override {
        gSeen.log.push_back(std::string("start ") + (text ? text : ""));
        return true;
    }
    bool writeMessage(int severity, const char* text, Unstarted) override {
        gSeen.log.push_back("message " + std::to_string(severity) + " " + (text ? text : ""));
        return true;
    }
    bool writeEnd(LogPage page, const char*) override {
        gSeen.log.push_back(page == LogPage::Closed ? "end close" : "end");
        return true;
    }
    int language() const override { return 1; }
};

// Sends each message of the run three ways: into gSeen, into the global log if one is set, and to
// the host's report target.
void reportHook(int page, AnyInfo* info, void*, ASReportProc target, AVCommand command) {
    for (int i = 0; i < info->count(); ++i) {
        int severity;
        uint16_t code;
        const char* text = info->getMessage(i, &severity, &code);
        gSeen.reports.push_back(std::to_string(page) + " " + (text ? text : ""));
        // As the tools' run context does: each message into the processing log of the run.
        if (BatchLog* log = PDFBatch::globalPDFLog())
            log->writeMessage(severity, text, BatchLog::Unstarted::Skipped);
        // The host copies the message; the text stays ours.
        ASText t = PDFBatch::makeHostText(text ? text : "");
        // Only kInfoError goes out as an error; other severities are reported as warnings.
        target(severity == kInfoError ? kASReportError : kASReportWarning, 0, t, command);
        ASTextDestroy(t);
    }
}

// Lines preset by a test win; otherwise they come from the record, so the defaults give "Count: 3"
// and "Label: none". The record arrives untyped, and the cast holds because TestCommand::record
// hands out a Record.
void describeHook(const void* record, int32_t, std::vector<std::string>& lines) {
    const auto* r = static_cast<const Record*>(record);
    lines = gSeen.descriptionLines;
    if (lines.empty()) {
        lines.push_back("Count: " + std::to_string(r->count));
        lines.push_back("Label: " + r->label);
    }
}

class TestCommand : public PDFBatch {
public:
    static constexpr const char* kName = "KRVS_BATCH_Test_21";
    // The host finds a command by its name, so a second instance needs a name of its own.
    explicit TestCommand(const char* temp, const char* host = nullptr, const char* name = kName)
        : PDFBatch(temp, host) {
        BatchHooks h;
        h.report = reportHook;
        h.describe = describeHook;
        h.start = [](int32_t user) { gSeen.hooks.push_back("start " + std::to_string(user)); };
        h.startUser = 7;
        h.end = [](int32_t user) { gSeen.hooks.push_back("end " + std::to_string(user)); };
        h.endUser = 8;
        // The hooks travel with this call, so they have to be filled in before it.
        initCommand(name, "Folioprep", "Test command", h);
    }
    Record current;

protected:
    void setDefaults() override { current = Record(); }
    // Each key falls back to the value already held, so a missing key or one of the wrong type
    // changes nothing. Read over the defaults, Count 9 with an integer Label gives count 9 and
    // label "none".
    void readParams(ASCab cab) override {
        current.fail = ASCabGetBool(cab, "Fail", current.fail);
        current.count = ASCabGetInt(cab, "Count", current.count);
        if (const char* s = ASCabGetString(cab, "Label"))
            current.label = s;
    }
    // Has to write the same keys that readParams reads; a key left out here would be absent from
    // the parameters the host gets back.
    void writeParams(ASCab cab) const override {
        ASCabPutBool(cab, "Fail", current.fail);
        ASCabPutInt(cab, "Count", current.count);
        putString(cab, "Label", current.label.c_str());
    }
    void* record() override { return &current; }
    const char* logText(int language) const override {
        return language == 1 ? "Testlauf" : "Test run";
    }
    // The answer decides the outcome: with Fail set, an error follows the count warning, false is
    // returned, and the batch runner saves no file. The Subject carries the label into the saved
    // PDF, where a test looks for it.
    bool process(PDFTool&, AnyInfo& info, AVCommand command) override {
        std::unique_ptr<AnyAbort> abort = PDFBatch::makeBatchAbort(command);
        // Both makers give an object only while a sequence lends its cancel and progress, so these
        // flags tell a test how the command was started.
        gSeen.hadAbort = abort != nullptr;
        gSeen.hadProgress = PDFBatch::makeBatchProgress(command) != nullptr;
        PDDoc doc = AVCommandGetPDDoc(command);
        PDDocSetInfo(doc, "Subject", current.label.c_str(), ASInt32(current.label.size()));
        info.addMessage(kInfoWarning, 1, ("count " + std::to_string(current.count)).c_str(),
                        kInfoAddNew);
        if (current.fail)
            info.addMessage(kInfoError, 2, "asked to fail", kInfoAddNew);
        return !current.fail;
    }
};

// The same with a key table, for the host's help and parameters reader.
class KeyedCommand : public TestCommand {
public:
    using TestCommand::TestCommand;

protected:
    const char* summary() const override { return "tests a table"; }
    // The names have to match those in readParams. The host's description keeps this order, so
    // Count, Label and Fail are found at 0, 1 and 2.
    std::vector<BatchKey> keyTable() const override {
        return {{.name = "Count",
                 .type = BatchKey::Type::kInteger,
                 .text = "how many",
                 .min = 0,
                 .max = 9},
                {.name = "Label",
                 .type = BatchKey::Type::kName,
                 .text = "the label",
                 .names = {"none", "one"}},
                {.name = "Fail", .type = BatchKey::Type::kBoolean, .text = "fail the run"}};
    }
};

// The host keeps a registered handler record for the life of the process, as it keeps the
// plug-in's: the commands are made once and never deleted. Each stays held by a pointer of its
// own, since the command map empties when static objects are destroyed.
const fptest::TempDir& folders() {
    // Made on first use and kept until the process ends, unlike the fixture's own folder, because
    // the command built with its path stays that long.
    static fptest::TempDir dir;
    return dir;
}

// Builds both commands on the first call and returns the first. Their order matters: built the
// other way round, "/elsewhere" would become the temporary folder.
TestCommand& theCommand() {
    static TestCommand* const command = [] {
        // The constructor registers the command through initCommand, so the host is bound first.
        costest::bindHost();
        return new TestCommand(folders().path().c_str(), nullptr);
    }();
    // A second command with other folders keeps the first one's.
    static TestCommand* const other =
        new KeyedCommand("/elsewhere", "/host/program", "KRVS_BATCH_Test2_21");
    (void)other;
    return *command;
}

struct PDFBatchTest : ::testing::Test {
    void SetUp() override {
        costest::bindHost();
        gSeen = Seen();
        command = &theCommand();
        // The host's handle for the same command that the pointer above reaches as a C++ object.
        cmd = AVAppFindGlobalCommandByName(ASAtomFromString(TestCommand::kName));
    }
    void TearDown() override {
        // The logs are locals of the tests and are gone by now; a pointer left here would dangle
        // in the next run.
        PDFBatch::setGlobalPDFLog(nullptr);
        // The host keeps the command; its parameters go back to the defaults for the next test.
        ASCab empty = ASCabNew();
        // Putting the cabinet hands it over to the command, so it is destroyed here only when
        // there is no command to take it.
        if (cmd)
            AVCommandPutCab(cmd, "Params", empty);
        else
            ASCabDestroy(empty);
    }
    std::string text(ASCab cab, const char* key) {
        ASText t = ASCabGetText(cab, key);
        if (!t)
            return "<none>";
        char* s = ASTextGetScriptTextCopy(t, kASEUnicodeScript);
        std::string out = s ? s : "";
        // The copy belongs to the caller and is freed here, while t stays with the cabinet.
        ASfree(s);
        return out;
    }
    // Runs the command over the files with the host's batch runner and returns the runner's code,
    // 0 when the files succeed and 1 when the work fails. A non-empty params text goes through a
    // file, as a user's would. Both stream arguments are one temporary file, so printed gathers
    // whatever is written to either.
    int run(const std::vector<std::string>& files, const std::string& params,
            std::string& printed) {
        fphost::BatchOptions o;
        o.command = TestCommand::kName;
        o.files = files;
        o.outDir = (dir / "out").string();
        if (!params.empty()) {
            fptest::writeFile(dir / "params.txt", params);
            o.paramsFile = (dir / "params.txt").string();
        }
        FILE* out = std::tmpfile();
        const int rc = fphost::runBatchSequence(o, out, out);
        // Reading has to begin at the start, and C requires a repositioning between writing to a
        // stream and reading from it.
        std::rewind(out);
        char buf[512];
        size_t n;
        printed.clear();
        // buf has no terminating zero, so each append goes by the number of bytes read.
        while ((n = std::fread(buf, 1, sizeof buf, out)) > 0)
            printed.append(buf, n);
        std::fclose(out);
        return rc;
    }
    fptest::TempDir dir;
    TestCommand* command = nullptr;
    AVCommand cmd = nullptr;
};

} // namespace

TEST_F(PDFBatchTest, RegistersAGlobalCommandWithItsDefaults) {
    ASSERT_NE(cmd, nullptr);
    EXPECT_EQ(command->handler().size, sizeof(AVCommandHandlerRec));
    // The first folder texts given win; the second command's temporary folder is not kept,
    // its host program folder is the first one given.
    EXPECT_EQ(PDFBatch::tempFolder(), folders().path().string());
    EXPECT_EQ(PDFBatch::hostFolder(), "/host/program");
    EXPECT_NE(AVAppFindGlobalCommandByName(ASAtomFromString("KRVS_BATCH_Test2_21")), nullptr);
    ASCab params = ASCabNew();
    AVCommandGetParams(cmd, params);
    EXPECT_EQ(ASCabNumEntries(params), 3);
    // The fallbacks true and 0 differ from the defaults false and 3, so a missing key cannot pass
    // for a right answer.
    EXPECT_FALSE(ASCabGetBool(params, "Fail", true));
    EXPECT_EQ(ASCabGetInt(params, "Count", 0), 3);
    EXPECT_STREQ(ASCabGetString(params, "Label"), "none");
    ASCabDestroy(params);
}

TEST_F(PDFBatchTest, ParametersMergeWithTheDefaults) {
    ASCab set = ASCabNew();
    ASCabPutInt(set, "Count", 9);
    ASCabPutInt(set, "Label", 5);       // wrong type: dropped, the default stays
    ASCabPutBool(set, "Unknown", true); // unknown: not answered
    EXPECT_EQ(AVCommandSetParams(cmd, set), kAVCommandReady);
    // The caller keeps its cabinet and may destroy it at once; the values read below come from the
    // command.
    ASCabDestroy(set);
    ASCab params = ASCabNew();
    // An entry already in the cabinet has to be gone afterwards: the answer replaces the contents
    // and is not merged into them.
    ASCabPutInt(params, "Stale", 1);
    AVCommandGetParams(cmd, params);
    EXPECT_EQ(ASCabGetInt(params, "Count", 0), 9);
    EXPECT_STREQ(ASCabGetString(params, "Label"), "none");
    EXPECT_FALSE(ASCabKnown(params, "Unknown"));
    EXPECT_FALSE(ASCabKnown(params, "Stale"));
    EXPECT_EQ(ASCabNumEntries(params), 3);
    ASCabDestroy(params);
}

TEST_F(PDFBatchTest, PropertiesAndTheCachedDescription) {
    ASCab props = ASCabNew();
    // An empty cabinet asks for the general set of properties, while one with entries asks for
    // just those keys.
    AVCommandGetProps(cmd, props);
    EXPECT_EQ(ASCabNumEntries(props), 7);
    EXPECT_EQ(text(props, "GroupTitle"), "Folioprep");
    EXPECT_EQ(text(props, "GenericTitle"), "Test command");
    EXPECT_EQ(text(props, "Title"), "Title");
    EXPECT_TRUE(ASCabGetBool(props, "CanBatch", false));
    EXPECT_TRUE(ASCabGetBool(props, "CanShowDialog", false));
    // desc lies inside props and goes with it, so it is not destroyed separately. Its keys are
    // line numbers counted from 1.
    ASCab desc = ASCabGetCab(props, "ParamsDesc");
    ASSERT_NE(desc, nullptr);
    EXPECT_EQ(text(desc, "1"), "Count: 3");
    EXPECT_EQ(text(desc, "2"), "Label: none");
    EXPECT_EQ(ASCabNumEntries(desc), 2);
    ASCabDestroy(props);
    // The request above left the description stored on the command. Passing false keeps this
    // lookup from creating a cabinet, so null would mean nothing was cached.
    ASSERT_NE(AVCommandGetCab(cmd, "ParamsDesc", false), nullptr);
    // Only the asked keys.
    props = ASCabNew();
    // The value put here only names the key; the answer overwrites false with true.
    ASCabPutBool(props, "CanBatch", false);
    AVCommandGetProps(cmd, props);
    EXPECT_EQ(ASCabNumEntries(props), 1);
    EXPECT_TRUE(ASCabGetBool(props, "CanBatch", false));
    ASCabDestroy(props);
    // Set parameters drops the cached description; the next one is built anew, and a line of
    // 256 characters or more ends it.
    ASCab set = ASCabNew();
    ASCabPutInt(set, "Count", 4);
    AVCommandSetParams(cmd, set);
    ASCabDestroy(set);
    EXPECT_EQ(AVCommandGetCab(cmd, "ParamsDesc", false), nullptr);
    // describeHook passes these lines on. The third, with 300 characters, is dropped and "four"
    // after it as well, which leaves two entries.
    gSeen.descriptionLines = {"one", "two", std::string(300, 'x'), "four"};
    props = ASCabNew();
    AVCommandGetProps(cmd, props);
    desc = ASCabGetCab(props, "ParamsDesc");
    ASSERT_NE(desc, nullptr);
    EXPECT_EQ(ASCabNumEntries(desc), 2);
    EXPECT_EQ(text(desc, "2"), "two");
    ASCabDestroy(props);
}

// The key table is a property asked for by name: the host reads each key's type, text, range or
// names and the default from the command's defaults; a command without a table gives none.
TEST_F(PDFBatchTest, TheKeyTableIsAPropertyAskedForByName) {
    AVCommand keyed = AVAppFindGlobalCommandByName(ASAtomFromString("KRVS_BATCH_Test2_21"));
    ASSERT_NE(keyed, nullptr);
    ASCab props = ASCabNew();
    AVCommandGetProps(keyed, props);
    EXPECT_EQ(ASCabNumEntries(props), 7);
    EXPECT_FALSE(ASCabKnown(props, kAVCommandKeyTableProp));
    ASCabDestroy(props);
    const fphost::BatchCommandDescription cmdDesc = fphost::describeBatchCommand(keyed);
    EXPECT_TRUE(cmdDesc.described);
    EXPECT_EQ(cmdDesc.summary, "tests a table");
    ASSERT_EQ(cmdDesc.keys.size(), 3u);
    EXPECT_EQ(cmdDesc.keys[0].name, "Count");
    EXPECT_EQ(cmdDesc.keys[0].type, fphost::BatchKeyDescription::Type::kInteger);
    // Defaults are described as text: the integer 3 becomes "3", and false becomes "0" further
    // down.
    EXPECT_EQ(cmdDesc.keys[0].defaultValue, "3");
    EXPECT_EQ(cmdDesc.keys[0].max, 9);
    EXPECT_EQ(cmdDesc.keys[1].names, (std::vector<std::string>{"none", "one"}));
    EXPECT_EQ(cmdDesc.keys[1].defaultValue, "none");
    EXPECT_EQ(cmdDesc.keys[2].defaultValue, "0");
    EXPECT_EQ(cmdDesc.keys[2].text, "fail the run");
    // TestCommand itself overrides neither summary nor keyTable, so its description stays empty.
    const fphost::BatchCommandDescription plain = fphost::describeBatchCommand(cmd);
    EXPECT_FALSE(plain.described);
    EXPECT_TRUE(plain.summary.empty());
}

TEST_F(PDFBatchTest, WorkOutsideASequenceHasNoCancelOrProgress) {
    costest::TestDoc doc(1);
    // The document is handed over directly, which takes the place of the runner opening a file.
    AVCommandSetInputs(cmd, doc.pd());
    TestLog log;
    PDFBatch::setGlobalPDFLog(&log);
    EXPECT_EQ(AVCommandWork(cmd), kAVCommandDone);
    EXPECT_FALSE(gSeen.hadAbort);
    EXPECT_FALSE(gSeen.hadProgress);
    // No message stands between start and end although process adds a warning, because it is
    // reportHook that writes messages to the log.
    EXPECT_EQ(gSeen.log, (std::vector<std::string>{"start Testlauf", "end close"}));
    EXPECT_EQ(gSeen.hooks, (std::vector<std::string>{"start 7", "end 8"}));
    EXPECT_TRUE(gSeen.reports.empty()); // no report target before a sequence
}

// The command run by the host's batch runner: parameters from a file, reports, progress and
// cancel lent while it runs, log lines; a file whose work answers 4 is not saved.
TEST_F(PDFBatchTest, RunsUnderTheHostsBatchRunner) {
    doctest::makePdf(dir / "a.pdf", 1);
    doctest::makePdf(dir / "b.pdf", 2);
    TestLog log;
    PDFBatch::setGlobalPDFLog(&log);
    std::string printed;
    EXPECT_EQ(run({(dir / "a.pdf").string(), (dir / "b.pdf").string()},
                  "Count = 7\nLabel = batch-label\n", printed),
              0)
        << printed;
    EXPECT_TRUE(gSeen.hadAbort);
    EXPECT_TRUE(gSeen.hadProgress);
    EXPECT_NE(printed.find("count 7"), std::string::npos) << printed;
    // One count warning for each of the two files.
    EXPECT_EQ(gSeen.reports.size(), 2u);
    // The 1 in these lines is the severity of a warning; the failing run below adds a 2 for an
    // error.
    EXPECT_EQ(gSeen.log,
              (std::vector<std::string>{"start Testlauf", "message 1 count 7", "end close",
                                        "start Testlauf", "message 1 count 7", "end close"}));
    ASSERT_TRUE(std::filesystem::exists(dir / "out" / "a.pdf"));
    // process changed only the open document, so finding the label in the output file shows that
    // the change was saved.
    EXPECT_NE(fptest::readFile(dir / "out" / "a.pdf").find("batch-label"), std::string::npos);
    EXPECT_EQ(costest::qpdfCheck(dir / "out" / "b.pdf"), "");
    // A failing work saves nothing.
    std::filesystem::remove_all(dir / "out");
    gSeen = Seen();
    // The file names only Fail, so the count is back at its default: the log below says 3, not the
    // 7 of the run before.
    EXPECT_EQ(run({(dir / "a.pdf").string()}, "Fail = true\n", printed), 1) << printed;
    EXPECT_NE(printed.find("asked to fail"), std::string::npos) << printed;
    EXPECT_FALSE(std::filesystem::exists(dir / "out" / "a.pdf"));
    EXPECT_EQ(gSeen.log, (std::vector<std::string>{"start Testlauf", "message 1 count 3",
                                                   "message 2 asked to fail", "end close"}));
}

TEST_F(PDFBatchTest, TheProcessingLogRecordsEveryDocument) {
    doctest::makePdf(dir / "a.pdf", 1);
    doctest::makePdf(dir / "b.pdf", 1);
    std::filesystem::create_directories(dir / "logs");
    PDFLog log(FilePath(dir.path().c_str()), FilePath((dir / "logs").c_str()), "Test Tool", "2.1",
               30, true, 0, nullptr, false, nullptr);
    ASSERT_TRUE(log.isUsable());
    PDFBatch::setGlobalPDFLog(&log);
    std::string printed;
    EXPECT_EQ(run({(dir / "a.pdf").string(), (dir / "b.pdf").string()}, "Count = 3\n", printed), 0)
        << printed;
    // The log object is still alive here, so the file has to be complete after the run without
    // waiting for its destructor.
    EXPECT_EQ(costest::qpdfCheck(log.filePath()), "");
    // The final "-" makes pdftotext write to standard output, which is where the text is taken
    // from.
    const std::string text = fptest::runProgram({"pdftotext", "-layout", log.filePath(), "-"}).out;
    for (const char* file : {"a.pdf", "b.pdf"}) {
        // The searches below start at this file's path, so entries of a.pdf cannot satisfy the
        // check for b.pdf.
        const size_t at = text.find((dir / file).string());
        ASSERT_NE(at, std::string::npos) << file << " in\n" << text;
        // This log does not use language 1, so logText answers "Test run" here.
        const size_t start = text.find("(Start Processing) Test run", at);
        const size_t message = text.find("count 3", at);
        const size_t end = text.find("(End Processing)", at);
        // A start that is not found is npos, the largest size_t, and fails this comparison.
        EXPECT_LT(start, message) << text;
        EXPECT_LT(message, end) << text;
    }
}

TEST(PDFBatch, BridgesTheHostsCancelAndProgress) {
    // This test runs without the fixture, so it binds the host itself.
    costest::bindHost();
    // Without a command there is nothing to bridge, and the answer is a null pointer instead of an
    // idle object.
    EXPECT_EQ(PDFBatch::makeBatchAbort(nullptr), nullptr);
    EXPECT_EQ(PDFBatch::makeBatchProgress(nullptr), nullptr);
}
