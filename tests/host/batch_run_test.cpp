// Batch sequences: the command API with a plug-in's handler, the runner over files with its
// reports and exit codes, parameter files, and `fphost batch` itself without a display.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "batch/batch_commands.h"
#include "batch/batch_run.h"
#include "view_test_support.h"

using namespace fphost;
using fphost_test::PluginHost;

using fphost_test::fphostProgram;
using fphost_test::viewTestPlugin;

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

// Runs side by side share one output folder, and one that wrote nothing takes the folder it
// made away again: a run whose folder went while it worked still writes its result.
TEST_F(Batch, AResultIsWrittenWhenARunBesideItTookTheOutputFolderAway) {
    fphost_test::writeTestPdf((dir_ / "a.pdf").string(), 1);
    const std::filesystem::path folder = dir_ / "out";
    fptest::writeFile(dir_ / "params.txt", "removeFolder = \"" + folder.string() + "\"\n");
    BatchOptions o;
    o.command = "FPTEST_BATCH";
    o.paramsFile = (dir_ / "params.txt").string();
    o.outDir = folder.string();
    o.files = {(dir_ / "a.pdf").string()};
    std::string printed;
    EXPECT_EQ(run(o, printed), 0) << printed;
    EXPECT_NE(printed.find("1 of 1 files done, 0 failed"), std::string::npos) << printed;
    EXPECT_EQ(info((folder / "a.pdf").string(), "Subject"), "batched");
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
    // Without an output folder the result goes beside its input under a new name; the input
    // stays byte for byte as it was.
    EXPECT_EQ(info((dir_ / "good-FPTEST_BATCH.pdf").string(), "Subject"), "batched");
    EXPECT_EQ(info((dir_ / "good.pdf").string(), "Subject"), "");
    EXPECT_NE(printed.find("1 of 3 files done, 2 failed"), std::string::npos);
}

TEST_F(Batch, ResultsGoBesideTheInputsUnlessInPlace) {
    struct Case {
        const char* name;
        bool inPlace;
        std::string outDir;
        std::string input;
        std::string result;
    } cases[] = {
        {"beside", false, "", "/a/b/brochure.pdf", "/a/b/brochure-FPTEST_BATCH.pdf"},
        {"beside, no folder", false, "", "x.PDF", "x-FPTEST_BATCH.pdf"},
        {"in place", true, "", "/a/b/brochure.pdf", "/a/b/brochure.pdf"},
        {"output folder", false, "/out", "/a/b/brochure.pdf", "/out/brochure.pdf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BatchOptions o;
        o.command = "FPTEST_BATCH";
        o.inPlace = c.inPlace;
        o.outDir = c.outDir;
        EXPECT_EQ(resultPath(o, c.input), c.result);
    }
    // A run over a folder leaves every input byte for byte as it was; in place it replaces
    // them, through a whole saved file.
    std::vector<std::string> inputs;
    for (int i = 1; i <= 3; ++i) {
        inputs.push_back((dir_ / ("in" + std::to_string(i) + ".pdf")).string());
        fphost_test::writeTestPdf(inputs.back(), i);
    }
    std::vector<std::string> before;
    for (const std::string& f : inputs)
        before.push_back(fptest::readFile(f));
    BatchOptions o;
    o.command = "FPTEST_BATCH";
    o.files = inputs;
    std::string printed;
    EXPECT_EQ(run(o, printed), 0) << printed;
    for (size_t i = 0; i < inputs.size(); ++i) {
        EXPECT_EQ(fptest::readFile(inputs[i]), before[i]);
        EXPECT_EQ(info(resultPath(o, inputs[i]), "Subject"), "batched");
    }
    o.inPlace = true;
    EXPECT_EQ(run(o, printed), 0) << printed;
    for (const std::string& f : inputs)
        EXPECT_EQ(info(f, "Subject"), "batched");
    for (const auto& e : std::filesystem::directory_iterator(dir_.path()))
        EXPECT_NE(e.path().filename().string().rfind(".fphost-save", 0), 0u) << e.path();
}

// No result ever replaces an input unless the run is in place, and no two results share a
// path: such a run is refused before anything is written, naming the files. The oracle is
// sha256sum over every input and the count of the files each folder holds afterwards.
TEST_F(Batch, AResultNeverReplacesAnInputNorAnotherResult) {
    namespace fs = std::filesystem;
    fs::create_directories(dir_ / "a");
    fs::create_directories(dir_ / "b");
    fs::create_directories(dir_ / "real");
    const std::string a = (dir_ / "a" / "x.pdf").string(), b = (dir_ / "b" / "x.pdf").string();
    fphost_test::writeTestPdf(a, 1);
    fphost_test::writeTestPdf(b, 2);
    const std::string beside = (dir_ / "a" / "x-FPTEST_BATCH.pdf").string();
    fphost_test::writeTestPdf(beside, 3);
    fs::create_hard_link(a, dir_ / "real" / "hard.pdf");
    fs::create_directory_symlink(dir_ / "a", dir_ / "link");
    const std::string inputs[] = {a, b, beside};
    auto sums = [&] {
        std::string all;
        for (const std::string& f : inputs)
            all += fptest::runProgram({"sha256sum", f}).out;
        return all;
    };
    auto count = [&](const fs::path& folder) {
        return std::distance(fs::directory_iterator(folder), fs::directory_iterator());
    };
    const std::string before = sums();
    struct Case {
        const char* what;
        std::vector<std::string> files;
        std::string outDir;
        bool inPlace;
        std::string says;
    } cases[] = {
        {"into the input's own folder", {a}, (dir_ / "a").string(), false,
         "the result of " + a + " would replace it"},
        {"into it by another spelling", {a}, (dir_ / "b" / ".." / "a").string(), false,
         "would replace it"},
        {"into it through a link to its folder", {a}, (dir_ / "link").string(), false,
         "would replace it"},
        {"into a folder holding another input", {a, b}, (dir_ / "b").string(), false,
         "the result of " + a + " would replace the input " + b},
        {"beside, onto another input", {a, beside}, "", false,
         "the result of " + a + " would replace the input " + beside},
        {"a hard link of the input given too", {a, (dir_ / "real" / "hard.pdf").string()},
         (dir_ / "out").string(), false, " are one file, given twice"},
        {"one input twice, in place", {a, a}, "", true, "are one file, given twice"},
        {"two results of one name", {a, b}, (dir_ / "out").string(), false,
         a + " and " + b + " would both be saved as " + (dir_ / "out" / "x.pdf").string()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BatchOptions o;
        o.command = "FPTEST_BATCH";
        o.files = c.files;
        o.outDir = c.outDir;
        o.inPlace = c.inPlace;
        std::string printed;
        EXPECT_EQ(run(o, printed), 2) << printed;
        EXPECT_NE(printed.find("fphost batch: refused: "), std::string::npos) << printed;
        EXPECT_NE(printed.find(c.says), std::string::npos) << printed;
        EXPECT_NE(printed.find("fphost batch: nothing was written"), std::string::npos);
        EXPECT_EQ(printed.find("done ->"), std::string::npos) << printed;
        EXPECT_EQ(sums(), before);
        EXPECT_EQ(count(dir_ / "a"), 2);
        EXPECT_EQ(count(dir_ / "b"), 1);
        EXPECT_FALSE(fs::exists(dir_ / "out"));
    }
    // Apart, the two inputs of one name each get their result; in place, an input is replaced.
    BatchOptions apart;
    apart.command = "FPTEST_BATCH";
    apart.files = {a, b};
    std::string printed;
    const std::string inputsBefore = fptest::runProgram({"sha256sum", a, b}).out;
    EXPECT_EQ(run(apart, printed), 0) << printed;
    EXPECT_EQ(fptest::runProgram({"sha256sum", a, b}).out, inputsBefore);
    EXPECT_EQ(count(dir_ / "a"), 2); // x.pdf and its result x-FPTEST_BATCH.pdf (a result)
    EXPECT_EQ(count(dir_ / "b"), 2);
    BatchOptions inPlace;
    inPlace.command = "FPTEST_BATCH";
    inPlace.files = {b};
    inPlace.inPlace = true;
    EXPECT_EQ(run(inPlace, printed), 0) << printed;
    EXPECT_EQ(info(b, "Subject"), "batched");
    EXPECT_EQ(count(dir_ / "b"), 2);
}

// The batch log names every repair of a damaged input.
TEST_F(Batch, TheLogNamesRepairs) {
    fphost_test::writeTestPdf((dir_ / "sound.pdf").string(), 2);
    std::string bytes = fptest::readFile(dir_ / "sound.pdf");
    fptest::writeFile(dir_ / "cut.pdf", bytes.substr(0, bytes.rfind("xref")));
    BatchOptions o;
    o.command = "FPTEST_BATCH";
    o.outDir = (dir_ / "out").string();
    o.files = {(dir_ / "cut.pdf").string()};
    std::string printed;
    EXPECT_EQ(run(o, printed), 0) << printed;
    EXPECT_NE(printed.find("cut.pdf: warning: repaired: cross-reference table rebuilt"),
              std::string::npos)
        << printed;
}

TEST_F(Batch, BadUsageEndsWithCodeTwo) {
    fphost_test::writeTestPdf((dir_ / "a.pdf").string(), 1);
    fptest::writeFile(dir_ / "wrongtype.txt", "failPages = \"two\"\n");
    fptest::writeFile(dir_ / "noequals.txt", "failPages 2\n");
    fptest::writeFile(dir_ / "fraction.txt", "# pages\nfailPages = 2.5\n");
    fptest::writeFile(dir_ / "huge.txt", "failPages = 99999999999\n");
    fptest::writeFile(dir_ / "words.txt", "failPages = two\n");
    std::filesystem::create_directories(dir_ / "folder.txt");
    struct Case {
        const char* what;
        std::string command, params;
        std::string says;
        const char* outDir = "results";
    } cases[] = {
        {"unknown command", "NOPE", "", "no command named NOPE"},
        {"parameters of the wrong type", "FPTEST_BATCH", "wrongtype.txt",
         "refused: " + (dir_ / "wrongtype.txt").string() + ":1: \"failPages\" takes"},
        {"a line without =", "FPTEST_BATCH", "noequals.txt",
         "noequals.txt:1: expected key = value"},
        {"missing parameter file", "FPTEST_BATCH", "missing.txt", "cannot read"},
        // A folder opens as a stream of nothing: it is no parameters file.
        {"a parameters path that is a folder", "FPTEST_BATCH", "folder.txt",
         "folder.txt: it is a folder"},
        // Values are read in the type of the command's own parameter, so none is dropped.
        {"a fraction for an integer", "FPTEST_BATCH", "fraction.txt",
         "fraction.txt:2: \"failPages\" takes a whole number"},
        {"an integer beyond 32 bits", "FPTEST_BATCH", "huge.txt",
         "\"failPages\" takes a whole number from -2147483648 to 2147483647, not 99999999999"},
        {"a word for an integer", "FPTEST_BATCH", "words.txt", "not two"},
        {"an output folder inside a file", "FPTEST_BATCH", "", "cannot make the output folder",
         "a.pdf/results"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BatchOptions o;
        o.command = c.command;
        if (!c.params.empty())
            o.paramsFile = (dir_ / c.params).string();
        o.files = {(dir_ / "a.pdf").string()};
        o.outDir = (dir_ / c.outDir).string();
        std::string printed;
        EXPECT_EQ(run(o, printed), 2);
        EXPECT_NE(printed.find(c.says), std::string::npos) << printed;
        // A refusal says so and that nothing was written, and is not counted as a failure.
        EXPECT_NE(printed.find("fphost batch: refused: "), std::string::npos) << printed;
        EXPECT_NE(printed.find("fphost batch: nothing was written\n"), std::string::npos)
            << printed;
        EXPECT_EQ(printed.find("files done"), std::string::npos) << printed;
        // A refused run makes no output folder either.
        EXPECT_FALSE(std::filesystem::exists(o.outDir)) << printed;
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

// A key the types name takes that type; booleans read 1, 0, true and false only, and texts
// lose their double quotes. Keys the types do not name are typed by their spelling.
TEST(BatchParams, ValuesTakeTheirKeysTypes) {
    Host::reset();
    fptest::TempDir dir;
    ASCab types = ASCabNew();
    ASCabPutBool(types, "flag", false);
    ASCabPutInt(types, "n", 0);
    char* name = static_cast<char*>(ASmalloc(2));
    std::memcpy(name, "x", 2);
    ASCabPutString(types, "name", name);
    struct Case {
        const char* line;
        ASCabValueType type; // kASValueUnknown: refused
        const char* says = "";
    } cases[] = {
        {"flag = 1", kASValueBool},
        {"flag = 0", kASValueBool},
        {"flag = true", kASValueBool},
        {"flag = false", kASValueBool},
        {"flag = yes", kASValueUnknown, "\"flag\" takes a boolean (1, 0, true or false), not yes"},
        {"flag = banana", kASValueUnknown, "not banana"},
        {"flag = 2", kASValueUnknown, "not 2"},
        {"n = -7", kASValueInteger},
        {"n = 7x", kASValueUnknown, "\"n\" takes a whole number"},
        {"n = \"7\"", kASValueUnknown, "not \"7\""},
        {"n =", kASValueUnknown, "not "},
        {"name = 12", kASValueString},
        {"name = \"Standard EURO\"", kASValueString},
        {"other = 12", kASValueInteger},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        fptest::writeFile(dir / "p.txt", std::string(c.line) + "\n");
        std::string error;
        ASCab cab = readParamsFile((dir / "p.txt").string(), types, error);
        if (c.type == kASValueUnknown) {
            EXPECT_EQ(cab, nullptr);
            EXPECT_NE(error.find((dir / "p.txt").string() + ":1: \""), std::string::npos)
                << error;
            EXPECT_NE(error.find(c.says), std::string::npos) << error;
            continue;
        }
        ASSERT_NE(cab, nullptr) << error;
        const std::string key = std::string(c.line).substr(0, std::string(c.line).find(' '));
        EXPECT_EQ(ASCabGetType(cab, key.c_str()), c.type);
        ASCabDestroy(cab);
    }
    fptest::writeFile(dir / "p.txt", "flag = 1\nn = -7\nname = \"Standard EURO\"\nflag2 = 1\n");
    std::string error;
    ASCab cab = readParamsFile((dir / "p.txt").string(), types, error);
    ASSERT_NE(cab, nullptr) << error;
    EXPECT_TRUE(ASCabGetBool(cab, "flag", false));
    EXPECT_EQ(ASCabGetInt(cab, "n", 0), -7);
    EXPECT_STREQ(ASCabGetString(cab, "name"), "Standard EURO");
    EXPECT_EQ(ASCabGetInt(cab, "flag2", 0), 1); // by its spelling
    ASCabDestroy(cab);
    ASCabDestroy(types);
}

// fphost itself: `fphost batch` with no display, the exit code telling of the failed file.
TEST(FphostBatch, RunsACommandOverTwoFilesHeadless) {
    if (!std::filesystem::exists(fphostProgram()))
        GTEST_SKIP() << "fphost is not built";
    fptest::TempDir dir;
    fphost_test::writeTestPdf((dir / "one.pdf").string(), 1);
    fphost_test::writeTestPdf((dir / "two.pdf").string(), 2);
    fptest::writeFile(dir / "p.txt", "failPages = 2\n");
    auto r = fptest::runProgram(
        {"/usr/bin/env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", fphostProgram(), "batch",
         "--plugin", viewTestPlugin(), "FPTEST_BATCH", "--params", (dir / "p.txt").string(), "-o",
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
    r = fptest::runProgram({"/usr/bin/env", "-u", "DISPLAY", fphostProgram(), "batch", "--plugin",
                            viewTestPlugin(), "FPTEST_BATCH", "--params", (dir / "p.txt").string(),
                            "-o", (dir / "out").string(), (dir / "one.pdf").string(),
                            (dir / "two.pdf").string()});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    r = fptest::runProgram({"/usr/bin/env", "-u", "DISPLAY", fphostProgram(), "batch", "--plugin",
                            viewTestPlugin(), "--list"});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_NE(r.out.find("FPTEST_BATCH\n"), std::string::npos) << r.out;
    r = fptest::runProgram(
        {"/usr/bin/env", "-u", "DISPLAY", fphostProgram(), "batch", "--no-plugin", "--list"});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(r.out, "fphost batch: no commands are registered\n");
}

// `fphost` and `fphost batch` take the password of encrypted files from --password-file, and
// print the file name, the error's text and its code when one cannot be opened (a wrong
// password apart from a missing one; the batch counts the file as not done, exit 1, as a file
// that failed; an unreadable password file refuses the run, exit 2); the password itself is
// printed nowhere.
TEST(FphostBatch, PasswordFileOpensEncryptedFilesAndErrorsAreReadable) {
    if (!std::filesystem::exists(fphostProgram()))
        GTEST_SKIP() << "fphost is not built";
    fptest::TempDir dir;
    const std::string plain = (dir / "plain.pdf").string();
    const std::string locked = (dir / "locked.pdf").string();
    fphost_test::writeTestPdf(plain, 2);
    ASSERT_EQ(
        fptest::runProgram({"qpdf", "--encrypt", "s3cret-pw", "owner", "256", "--", plain, locked})
            .exitCode,
        0);
    fptest::writeFile(dir / "right.txt", "s3cret-pw\n");
    fptest::writeFile(dir / "wrong.txt", "guess\n");
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int exitCode;
        const char* says;
    } cases[] = {
        {"window-less open",
         {"--no-plugin", "--headless", "--password-file", "right.txt", "locked.pdf"},
         0,
         "document opened: locked.pdf (2 pages)"},
        {"wrong password",
         {"--no-plugin", "--headless", "--password-file", "wrong.txt", "locked.pdf"},
         1,
         "fphost: cannot open locked.pdf: The file is encrypted and the password given does not "
         "open it."},
        {"no password", {"--no-plugin", "--headless", "locked.pdf"}, 1, "needs a password"},
        {"missing file",
         {"--no-plugin", "--headless", "none.pdf"},
         1,
         "fphost: cannot open none.pdf: The file could not be found. (error 0x40080002)"},
        {"unreadable password file",
         {"--no-plugin", "--headless", "--password-file", "nofile.txt", "locked.pdf"},
         2,
         "cannot read the password file"},
        {"batch",
         {"batch", "--plugin", viewTestPlugin(), "FPTEST_BATCH", "--password-file", "right.txt",
          "locked.pdf"},
         0,
         "locked.pdf: done -> locked-FPTEST_BATCH.pdf"},
        {"batch, wrong password",
         {"batch", "--plugin", viewTestPlugin(), "FPTEST_BATCH", "--password-file", "wrong.txt",
          "locked.pdf"},
         1,
         "locked.pdf: refused: cannot open: The file is encrypted and the password given does not "
         "open it"},
        {"batch, no password",
         {"batch", "--plugin", viewTestPlugin(), "FPTEST_BATCH", "locked.pdf"},
         1,
         "locked.pdf: refused: cannot open: The file is encrypted and needs a password"},
        {"batch, a locked file among others",
         {"batch", "--plugin", viewTestPlugin(), "FPTEST_BATCH", "-o", "out", "plain.pdf",
          "locked.pdf"},
         1,
         "1 of 2 files done, 0 failed, 1 refused"},
        {"batch, unreadable password file",
         {"batch", "--plugin", viewTestPlugin(), "FPTEST_BATCH", "--password-file", "nofile.txt",
          "-o", "out2", "plain.pdf"},
         2,
         "fphost batch: refused: cannot read the password file nofile.txt\n"
         "fphost batch: nothing was written"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string command = "cd '" + dir.path().string() +
                              "' && exec /usr/bin/env -u DISPLAY -u WAYLAND_DISPLAY '" +
                              std::string(fphostProgram()) + "'";
        for (const std::string& a : c.args)
            command += " '" + a + "'";
        auto r = fptest::runProgram({"/bin/sh", "-c", command + " 2>&1"});
        EXPECT_EQ(r.exitCode, c.exitCode) << r.out;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("s3cret"), std::string::npos) << r.out;
    }
    // The plain file beside the locked one was done; the refused run made no folder.
    EXPECT_TRUE(std::filesystem::exists(dir / "out" / "plain.pdf"));
    EXPECT_FALSE(std::filesystem::exists(dir / "out" / "locked.pdf"));
    EXPECT_FALSE(std::filesystem::exists(dir / "out2"));
}

} // namespace

// A PDF may hold an empty name ("/"); the engine's printer puts no blank after it, so one written
// before a number, reference, boolean or null joins it into another name and the object stops
// reading (MuPDF: "cannot parse indirect reference in array"). Such a file is not written whole
// into a damaged one: the run fails the file and writes nothing. An empty name before a name, or
// last in its array, writes as it stands. qpdf makes the files (it writes a blank between items)
// and checks and shows what was written.
TEST(FphostBatch, AnEmptyNameIsNeverWrittenIntoTheValueAfterIt) {
    if (!std::filesystem::exists(fphostProgram()) || !fptest::haveProgram("qpdf"))
        GTEST_SKIP() << "needs fphost and qpdf";
    struct Case {
        const char* name;
        const char* array; // the page's /Extra entry
        bool written;
    };
    const Case cases[] = {
        {"before_a_reference", "[/Separation /Varnish /DeviceCMYK / 4 0 R]", false},
        {"before_a_number", "[/ 5]", false},
        {"before_true", "[/ true]", false},
        {"before_null", "[/ null]", false},
        {"as_a_key_before_a_number", "<< / 5 >>", false},
        {"before_a_name", "[/ /Name]", true},
        {"last", "[/Separation /]", true},
        {"as_a_value", "<< /Key / /Other 1 >>", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fptest::TempDir dir;
        const std::string text =
            std::string("%PDF-1.4\n1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
                        "2 0 obj << /Type /Pages /Kids [3 0 R] /Count 1 >> endobj\n"
                        "3 0 obj << /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Extra ") +
            c.array +
            " >> endobj\n4 0 obj << /FunctionType 2 /Domain [0 1] /N 1 >> endobj\n"
            "trailer << /Root 1 0 R /Size 5 >>\n%%EOF\n";
        fptest::writeFile(dir / "raw.pdf", text);
        const std::string in = (dir / "in.pdf").string();
        ASSERT_EQ(fptest::runProgram({"qpdf", (dir / "raw.pdf").string(), in}).exitCode, 3);
        auto r = fptest::runProgram({"/usr/bin/env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY",
                                     fphostProgram(), "batch", "--plugin", viewTestPlugin(),
                                     "FPTEST_BATCH", "-o", (dir / "out").string(), in});
        const std::string out = (dir / "out" / "in.pdf").string();
        if (!c.written) {
            EXPECT_EQ(r.exitCode, 1) << r.out;
            EXPECT_NE(r.out.find("could not be saved"), std::string::npos) << r.out;
            EXPECT_FALSE(std::filesystem::exists(out));
            continue;
        }
        EXPECT_EQ(r.exitCode, 0) << r.out;
        auto check = fptest::runProgram({"qpdf", "--check", out});
        EXPECT_EQ(check.exitCode, 0) << check.out;
        // The empty name is kept where it stood (qpdf's blanks aside).
        auto blankless = [](std::string t) {
            t.erase(std::remove_if(t.begin(), t.end(), [](char ch) { return ch == ' '; }), t.end());
            return t;
        };
        auto shown = fptest::runProgram({"qpdf", "--show-object=3", out});
        EXPECT_NE(blankless(shown.out).find(blankless(std::string("/Extra ") + c.array)),
                  std::string::npos)
            << shown.out;
    }
}
