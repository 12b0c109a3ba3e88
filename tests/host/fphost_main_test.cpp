// fphost's command line, read by its one option table: what each mistake is told, and that
// nothing runs past one.
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

std::string fphostPath() {
    return (fptest::binaryDir() / "bin" / "fphost").string();
}

const std::string kHostUsage = "usage: fphost [options] [FILE.pdf ...]\n"
                               "fphost --help lists the options\n";
const std::string kBatchUsage =
    "usage: fphost batch [options] COMMAND [--params FILE] [-o OUTDIR | --in-place] IN.pdf...\n"
    "fphost --help lists the options\n";

std::string batchRefusal(const std::string& why) {
    return "fphost batch: refused: " + why + "\nfphost batch: nothing was written\n" + kBatchUsage;
}

} // namespace

// Each mistake gets one line that names it and the usage line of its mode, exit 2, and the run
// writes nothing (the output folder a mistaken run names is not made).
TEST(FphostCommandLine, EachMistakeIsNamedWithTheUsageLineAlone) {
    fptest::TempDir dir;
    const std::string out = (dir / "out").string();
    const std::string in = (dir / "in.pdf").string();
    struct Case {
        std::vector<std::string> args;
        std::string said;
    };
    const Case cases[] = {
        {{"batch", "KRVS_BATCH_CMM_21", in, "-o"}, batchRefusal("-o wants OUTDIR")},
        {{"batch", "KRVS_BATCH_CMM_21", "-o", "--in-place", in}, batchRefusal("-o wants OUTDIR")},
        {{"batch", "KRVS_BATCH_CMM_21", "-o", out, "-o", out + "2", in},
         batchRefusal("-o is given twice: give it once")},
        {{"batch", "KRVS_BATCH_CMM_21", "--params"}, batchRefusal("--params wants FILE")},
        {{"batch", "--reference"}, batchRefusal("--reference wants FORMAT")},
        {{"batch", "--list", "--list"}, batchRefusal("--list is given twice: give it once")},
        {{"batch", "KRVS_BATCH_CMM_21", "--frobnicate", in},
         batchRefusal("unknown option --frobnicate")},
        {{"batch", "KRVS_BATCH_CMM_21", "-o", out, "--in-place", in},
         batchRefusal("-o and --in-place exclude each other")},
        {{"batch"}, batchRefusal("no COMMAND given (fphost batch --list names them)")},
        {{"--frobnicate"}, "fphost: unknown option --frobnicate\n" + kHostUsage},
        {{"-o", out, in}, "fphost: -o is an option of fphost batch\n" + kHostUsage},
        {{"--language"}, "fphost: --language wants CODE\n" + kHostUsage},
        {{"--language", "EN"},
         "fphost: --language wants a three-letter code such as ENU\n" + kHostUsage},
        {{"--app-version", "21"}, "fphost: --app-version wants MAJOR.MINOR, not 21\n" + kHostUsage},
        {{"--plugin", "a.so", "--plugin", "b.so"},
         "fphost: --plugin is given twice: give it once\n" + kHostUsage},
        {{"--headless", "--password-file"}, "fphost: --password-file wants FILE\n" + kHostUsage},
    };
    for (const Case& c : cases) {
        std::vector<std::string> argv{fphostPath()};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        std::string line;
        for (const std::string& a : c.args)
            line += " " + a;
        SCOPED_TRACE(line);
        const fptest::RunResult r = fptest::runProgram(argv);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_EQ(r.out, c.said);
        EXPECT_FALSE(std::filesystem::exists(out));
    }
}

// What the table takes: an option's value, the command's help after its name, a reference with
// its format and command.
TEST(FphostCommandLine, TheTableTakesEachOptionWithItsValue) {
    fptest::RunResult r =
        fptest::runProgram({fphostPath(), "batch", "KRVS_BATCH_CMM_21", "--help"});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(r.out.rfind("usage: fphost batch KRVS_BATCH_CMM_21 [--params FILE]", 0), 0u) << r.out;
    r = fptest::runProgram({fphostPath(), "batch", "--reference", "keys", "KRVS_BATCH_Spot_21"});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_NE(r.out.find("| `SpotSet` |"), std::string::npos) << r.out;
    r = fptest::runProgram({fphostPath(), "--app-version", "20.5", "--version"});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(r.out.rfind("fphost 21.0 (Folioprep 21.0), MuPDF ", 0), 0u) << r.out;
    r = fptest::runProgram({fphostPath(), "--help"});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    for (const char* option :
         {"  --plugin PATH ", "  -o OUTDIR ", "  --reference FORMAT ", "  -h, --help "})
        EXPECT_NE(r.out.find(option), std::string::npos) << option;
}
