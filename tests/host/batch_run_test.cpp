// Batch sequences: the command API with a plug-in's handler, the runner over files with its
// reports and exit codes, parameter files, and `fphost batch` itself without a display.
#include <gtest/gtest.h>

#include <filesystem>

#include "batch/batch_commands.h"
#include "batch/batch_run.h"
#include "view_test_support.h"

using namespace fphost;
using fphost_test::PluginHost;

namespace {

struct Batch : PluginHost {
    void SetUp() override { startHost(false); }
    // Runs the sequence, giving its exit code and what it printed.
    int run(BatchOptions o, std::string& printed) {
        FILE* out = std::tmpfile();
        int rc = runBatchSequence(o, out, out);
        std::rewind(out);
        printed.clear();
        char buf[512];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, out)) > 0)
            printed.append(buf, n);
        std::fclose(out);
        return rc;
    }
    std::string info(const std::string& path, const char* key) {
        PDDoc d = PDDocOpen(newPathName(path), nullptr, nullptr, true);
        char buf[64] = {};
        ASInt32 n = PDDocGetInfo(d, key, buf, sizeof buf - 1);
        PDDocClose(d);
        return n > 0 ? std::string(buf, static_cast<size_t>(std::min<ASInt32>(n, 63))) : "";
    }
};

TEST_F(Batch, ThePlugInsCommandIsRegisteredAndListed) {
    AVCommand cmd = AVAppFindGlobalCommandByName(ASAtomFromString("FPTEST_BATCH"));
    ASSERT_NE(cmd, nullptr);
    EXPECT_EQ(BatchCommands::instance().globalNames(), std::vector<std::string>{"FPTEST_BATCH"});
    std::string printed;
    BatchOptions o;
    o.list = true;
    EXPECT_EQ(run(o, printed), 0);
    EXPECT_EQ(printed, "FPTEST_BATCH\n");
    // The command's created procedure set its parameters; the handler stored them.
    ASCab params = ASCabNew();
    AVCommandGetParams(cmd, params);
    EXPECT_EQ(ASCabGetInt(params, "failPages", -1), 0);
    ASCabDestroy(params);
    // Without a running sequence there is no report, progress or cancel service.
    EXPECT_EQ(AVCommandGetReportProc(cmd), nullptr);
    EXPECT_EQ(AVCommandGetProgressMonitor(cmd), nullptr);
    EXPECT_EQ(AVCommandGetCancelProc(cmd), nullptr);
    EXPECT_EQ(AVCommandNew(ASAtomFromString("NO_SUCH_COMMAND")), nullptr);
}

TEST_F(Batch, NamedCabinetsBelongToTheCommand) {
    AVCommand cmd = AVAppFindGlobalCommandByName(ASAtomFromString("FPTEST_BATCH"));
    EXPECT_EQ(AVCommandGetCab(cmd, "ParamsDesc", false), nullptr);
    ASCab desc = AVCommandGetCab(cmd, "ParamsDesc", true);
    ASSERT_NE(desc, nullptr);
    EXPECT_EQ(AVCommandGetCab(cmd, "ParamsDesc", false), desc);
    ASCab other = ASCabNew();
    ASCabPutInt(other, "1", 5);
    AVCommandPutCab(cmd, "ParamsDesc", other); // replaces and frees the old one
    EXPECT_EQ(ASCabGetInt(AVCommandGetCab(cmd, "ParamsDesc", false), "1", 0), 5);
    AVCommandPutCab(cmd, "ParamsDesc", nullptr);
    EXPECT_EQ(AVCommandGetCab(cmd, "ParamsDesc", false), nullptr);
    EXPECT_THROW(AVCommandGetCab(cmd, "", true), ASHostError);
}

TEST_F(Batch, ARunDoesEachFileReportsAndFailsWhenOneFileFailed) {
    fphost_test::writeTestPdf((dir_ / "a.pdf").string(), 1);
    fphost_test::writeTestPdf((dir_ / "b.pdf").string(), 2);
    fptest::writeFile(dir_ / "params.txt", "# pages that fail\nfailPages = 2\n");
    BatchOptions o;
    o.command = "FPTEST_BATCH";
    o.paramsFile = (dir_ / "params.txt").string();
    o.outDir = (dir_ / "out").string();
    o.files = {(dir_ / "a.pdf").string(), (dir_ / "b.pdf").string()};
    test_.clearLog();
    std::string printed;
    EXPECT_EQ(run(o, printed), 1);
    std::string a = (dir_ / "a.pdf").string(), b = (dir_ / "b.pdf").string();
    EXPECT_NE(printed.find(a + ": note: pages 1\n"), std::string::npos) << printed;
    EXPECT_NE(printed.find(a + ": done -> " + (dir_ / "out" / "a.pdf").string()),
              std::string::npos);
    EXPECT_NE(printed.find(b + ": error: refusing 2 pages\n"), std::string::npos) << printed;
    EXPECT_NE(printed.find(b + ": failed: the command reported an error"), std::string::npos);
    EXPECT_NE(printed.find("1 of 2 files done, 1 failed"), std::string::npos);
    EXPECT_EQ(info((dir_ / "out" / "a.pdf").string(), "Subject"), "batched")
        << fptest::readFile(dir_ / "out" / "a.pdf");
    EXPECT_FALSE(std::filesystem::exists(dir_ / "out" / "b.pdf"));
    EXPECT_EQ(info(a, "Subject"), ""); // the input stays as it was
    EXPECT_EQ(test_.linesStarting("p"),
              (std::vector<std::string>{"preflight-sequence", "postflight-sequence"}));
    // The open entry's replacement saw both opens.
    EXPECT_EQ(test_.linesStarting("open ").size(), 2u);
}

TEST_F(Batch, FilesThatCannotBeOpenedFailWithoutStoppingTheRun) {
    fphost_test::writeTestPdf((dir_ / "good.pdf").string(), 1);
    fptest::writeFile(dir_ / "bad.pdf", "%PDF-garbage");
    fptest::writeFile(dir_ / "x.skip", "taken by the plug-in");
    BatchOptions o;
    o.command = "FPTEST_BATCH";
    o.files = {(dir_ / "bad.pdf").string(), (dir_ / "x.skip").string(),
               (dir_ / "good.pdf").string()};
    std::string printed;
    EXPECT_EQ(run(o, printed), 1);
    EXPECT_NE(printed.find("bad.pdf: failed: cannot open"), std::string::npos) << printed;
    EXPECT_NE(printed.find("x.skip: failed: not opened"), std::string::npos) << printed;
    // Without an output folder the result replaces its input.
    EXPECT_EQ(info((dir_ / "good.pdf").string(), "Subject"), "batched");
    EXPECT_NE(printed.find("1 of 3 files done, 2 failed"), std::string::npos);
}

TEST_F(Batch, BadUsageEndsWithCodeTwo) {
    fphost_test::writeTestPdf((dir_ / "a.pdf").string(), 1);
    fptest::writeFile(dir_ / "wrongtype.txt", "failPages = \"two\"\n");
    fptest::writeFile(dir_ / "noequals.txt", "failPages 2\n");
    struct Case {
        const char* what;
        std::string command, params;
        const char* says;
    } cases[] = {
        {"unknown command", "NOPE", "", "no command named NOPE"},
        {"parameters of the wrong type", "FPTEST_BATCH", "wrongtype.txt", "refused the parameters"},
        {"a line without =", "FPTEST_BATCH", "noequals.txt",
         "noequals.txt:1: expected key = value"},
        {"missing parameter file", "FPTEST_BATCH", "missing.txt", "cannot read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BatchOptions o;
        o.command = c.command;
        if (!c.params.empty())
            o.paramsFile = (dir_ / c.params).string();
        o.files = {(dir_ / "a.pdf").string()};
        std::string printed;
        EXPECT_EQ(run(o, printed), 2);
        EXPECT_NE(printed.find(c.says), std::string::npos) << printed;
    }
}

TEST(BatchParams, ValuesTakeTheTypeTheyAreWrittenIn) {
    Host::reset();
    fptest::TempDir dir;
    fptest::writeFile(dir / "p.txt",
                      "n = -12\nflag = true\ntitle = \"Vue \xC3\xA9\"\nname = set 1\n\n");
    std::string error;
    ASCab cab = readParamsFile((dir / "p.txt").string(), error);
    ASSERT_NE(cab, nullptr) << error;
    EXPECT_EQ(ASCabGetType(cab, "n"), kASValueInteger);
    EXPECT_EQ(ASCabGetInt(cab, "n", 0), -12);
    EXPECT_EQ(ASCabGetBool(cab, "flag", false), true);
    EXPECT_EQ(ASCabGetType(cab, "title"), kASValueText);
    EXPECT_STREQ(ASCabGetString(cab, "name"), "set 1");
    EXPECT_EQ(ASCabNumEntries(cab), 4);
    ASCabDestroy(cab);
}

// fphost itself: `fphost batch` with no display, the exit code telling of the failed file.
TEST(FphostBatch, RunsACommandOverTwoFilesHeadless) {
    if (!std::filesystem::exists(FP_FPHOST))
        GTEST_SKIP() << "fphost is not built";
    fptest::TempDir dir;
    fphost_test::writeTestPdf((dir / "one.pdf").string(), 1);
    fphost_test::writeTestPdf((dir / "two.pdf").string(), 2);
    fptest::writeFile(dir / "p.txt", "failPages = 2\n");
    auto r = fptest::runProgram(
        {"/usr/bin/env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", FP_FPHOST, "batch", "--plugin",
         FP_VIEW_TEST_PLUGIN, "FPTEST_BATCH", "--params", (dir / "p.txt").string(), "-o",
         (dir / "out").string(), (dir / "one.pdf").string(), (dir / "two.pdf").string()});
    EXPECT_EQ(r.exitCode, 1) << r.out;
    EXPECT_NE(r.out.find("1 of 2 files done, 1 failed"), std::string::npos) << r.out;
    EXPECT_TRUE(std::filesystem::exists(dir / "out" / "one.pdf"));
    EXPECT_FALSE(std::filesystem::exists(dir / "out" / "two.pdf")); // a failed file saves nothing
    if (fptest::haveProgram("qpdf")) {
        auto check = fptest::runProgram({"qpdf", "--check", (dir / "out" / "one.pdf").string()});
        EXPECT_EQ(check.exitCode, 0) << check.out;
    }
    if (fptest::haveProgram("mutool")) {
        auto info = fptest::runProgram(
            {"mutool", "show", (dir / "out" / "one.pdf").string(), "trailer/Info"});
        EXPECT_NE(info.out.find("/Subject (batched)"), std::string::npos) << info.out;
    }
    fptest::writeFile(dir / "p.txt", "failPages = 7\n");
    r = fptest::runProgram({"/usr/bin/env", "-u", "DISPLAY", FP_FPHOST, "batch", "--plugin",
                            FP_VIEW_TEST_PLUGIN, "FPTEST_BATCH", "--params",
                            (dir / "p.txt").string(), "-o", (dir / "out").string(),
                            (dir / "one.pdf").string(), (dir / "two.pdf").string()});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    r = fptest::runProgram({"/usr/bin/env", "-u", "DISPLAY", FP_FPHOST, "batch", "--plugin",
                            FP_VIEW_TEST_PLUGIN, "--list"});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_NE(r.out.find("FPTEST_BATCH\n"), std::string::npos) << r.out;
    r = fptest::runProgram(
        {"/usr/bin/env", "-u", "DISPLAY", FP_FPHOST, "batch", "--no-plugin", "--list"});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(r.out, "fphost batch: no commands are registered\n");
}

} // namespace
