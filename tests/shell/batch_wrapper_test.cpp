// The four batch commands the batch wrapper makes, through fphost with the real plug-in: their key
// tables refuse what the keys do not take before any file (exit 2, the key and what it takes
// named, nothing written, the input's sha256 as before), their defaults are the commands' own
// (a parameters file that gives every key its default writes what a run without one writes,
// sha256 of both), and their help and list say what each does.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

std::string fphostPath() {
    return (fptest::binaryDir() / "bin" / "fphost").string();
}

struct BatchRun {
    int exitCode;
    std::string out;
};

// fphost batch with a user data folder of the test's own, the parameters (null: none) written
// to a file first.
BatchRun batch(const fs::path& dir, const std::string& command, const std::string* params,
               const std::vector<std::string>& rest) {
    // env takes its options first, then assignments, then the program, so the order of these
    // entries matters. Taking DISPLAY and WAYLAND_DISPLAY out of the environment makes the command
    // run as it would on a machine without a desktop.
    std::vector<std::string> argv = {"/usr/bin/env",
                                     "-u",
                                     "DISPLAY",
                                     "-u",
                                     "WAYLAND_DISPLAY",
                                     "KV_STD_USERDATA=" + (dir / "user").string(),
                                     fphostPath(),
                                     "batch",
                                     command};
    // Null and empty differ here: null leaves --params out, while a pointer to an empty string
    // still writes an empty file and passes it.
    if (params) {
        // Calls with the same folder share this one file name, so they have to run one after
        // another. The text goes over as a std::string, not as a C string, since one of the
        // refused cases holds a NUL byte.
        fptest::writeFile(dir / "params.txt", *params);
        argv.push_back("--params");
        argv.push_back((dir / "params.txt").string());
    }
    // The options and input files of the caller come last, after --params. A call may also put an
    // option such as --list in the place of the command name.
    argv.insert(argv.end(), rest.begin(), rest.end());
    auto r = fptest::runProgram(argv);
    return {r.exitCode, r.out};
}

std::string sha256(const fs::path& file) {
    // sha256sum prints the digest, a space and then the file name. Cutting at the first space
    // leaves the digest alone, so files in different folders can be compared.
    const std::string out = fptest::runProgram({"sha256sum", file.string()}).out;
    return out.substr(0, out.find(' '));
}

fs::path sample(const fs::path& dir) {
    const fs::path pdf = dir / "sample.pdf";
    // The generator takes the target path as its argument. Each test makes its own sample in its
    // own temporary folder, so no test can see a file changed by another.
    fptest::runProgram({(fptest::binaryDir() / "bin" / "fpsample").string(), pdf.string()});
    return pdf;
}

} // namespace

TEST(BatchWrapper, ValuesTheKeysDoNotTakeAreRefusedBeforeAnyFile) {
    fptest::TempDir dir;
    const fs::path input = sample(dir.path());
    // Taken once, before the first run: all cases read the same input, and each compares it with
    // this value afterwards.
    const std::string before = sha256(input);
    using namespace std::string_literals;
    // The parameters are a std::string because the NUL case needs its length kept; with the s
    // suffix the literal goes on after the \0, where a const char* would end there. The expected
    // text is searched for as a part of the output, so it can be a short piece like "not -1" or a
    // message with its line, as in ":1:".
    struct Case {
        const char* command;
        std::string params;
        const char* says;
    } cases[] = {
        {"KRVS_BATCH_Trap_21", "SpotMap = 7\n",
         ":1: \"SpotMap\" takes a whole number from 0 to 2, not 7"},
        {"KRVS_BATCH_Trap_21", "SpotMap = -1\n", "not -1"},
        {"KRVS_BATCH_Trap_21", "TrapSet =\n",
         "\"TrapSet\" takes a name, not an empty value; leave the key out for its default "
         "\"defaultSet\""},
        {"KRVS_BATCH_Trap_21", "Retrap = yes\n",
         "\"Retrap\" takes a boolean (1, 0, true or false)"},
        {"KRVS_BATCH_CMM_21", "ColMSet =\n", "\"ColMSet\" takes a name, not an empty value"},
        {"KRVS_BATCH_CMM_21", "ColMSet = none\nColMSet = !!garbage\n",
         ":2: \"ColMSet\" is given twice (first on line 1)"},
        {"KRVS_BATCH_CMM_21", "ColMSet = Standard\0 EURO\n"s,
         ":1: the line of \"ColMSet\" holds a NUL byte"},
        {"KRVS_BATCH_Spot_21", "SpotSet =\n", "\"SpotSet\" takes a name, not an empty value"},
        {"KRVS_BATCH_Varnish_21", "VarnishCValue = 500\n",
         "KRVS_BATCH_Varnish_21 needs \"VarnishCName\", the coating ink"},
        {"KRVS_BATCH_Varnish_21", "VarnishCName = Varnish\nVarnishCValue = -5\n",
         ":2: \"VarnishCValue\" takes a whole number from 0 to 1000, not -5"},
        {"KRVS_BATCH_Varnish_21", "VarnishCName = Varnish\nVarnishCValue = 5000\n", "not 5000"},
        {"KRVS_BATCH_Varnish_21", "VarnishCName = Varnish\nVarnishSpread = 2147483647\n",
         "\"VarnishSpread\" takes a whole number from -15000 to 15000, not 2147483647"},
        {"KRVS_BATCH_Varnish_21", "VarnishCName = Varnish\nVarnishColMin = 10000\n",
         "\"VarnishColMin\" takes a whole number from 0 to 9999, not 10000"},
        {"KRVS_BATCH_Varnish_21",
         "VarnishCName = Varnish\nVarnishSepName = Black\nVarnishColMin = 5000\n",
         ":3: \"VarnishColMin\" takes at most 1000 while \"VarnishSepName\" is Black, not 5000"},
        {"KRVS_BATCH_Varnish_21",
         "VarnishCName = Varnish\nVarnishColMin = 500\nVarnishColMax = 400\n",
         "\"VarnishColMin\" (500) is above \"VarnishColMax\" (400)"},
        {"KRVS_BATCH_Varnish_21", "VarnishCName = Varnish\nVarnishCBox = banana\n",
         "\"VarnishCBox\" takes one of MediaBox, CropBox, BleedBox, TrimBox or ArtBox, not banana"},
        {"KRVS_BATCH_Varnish_21", "VarnishCName = Varnish\nVarnishSepName = banana\n",
         "\"VarnishSepName\" takes one of All, CMYK, Cyan, Magenta, Yellow or Black, not banana"},
        {"KRVS_BATCH_Varnish_21", "VarnishCName = Varnish\nVarnishLFlags = 4096\n",
         "\"VarnishLFlags\" takes a whole number from 0 to 4095"},
        {"KRVS_BATCH_Varnish_21", "VarnishCName = Varnish\nVarnishFPage = 2\n",
         "\"VarnishFPage\" takes a whole number from 0 to 1, not 2"},
        // A name the key takes that is nowhere to be had: the command says which there are.
        {"KRVS_BATCH_Varnish_21", "VarnishCName = banana\n", "Give VarnishCName one of: Varnish."},
        {"KRVS_BATCH_CMM_21", "ColMSet = banana\n", "Give ColMSet one of: Standard EURO."},
        {"KRVS_BATCH_Spot_21", "SpotSet = banana\n", "Give SpotSet one of: Default."},
        {"KRVS_BATCH_Trap_21", "TrapSet = banana\n", "Give TrapSet one of: defaultSet"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.command) + ": " + c.params);
        // A numbered folder for each case (out1, out2 and so on), so that the check for a missing
        // folder speaks of this run and not of an earlier one.
        const fs::path out = dir / ("out" + std::to_string(++n));
        const BatchRun r =
            batch(dir.path(), c.command, &c.params, {"-o", out.string(), input.string()});
        // The exit code, the reason, the refusal prefix and the closing line are checked apart, so
        // a run that stops for some other reason does not pass as this refusal.
        EXPECT_EQ(r.exitCode, 2) << r.out;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("fphost batch: refused: "), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("fphost batch: nothing was written\n"), std::string::npos) << r.out;
        // The summary of a run that got as far as the files must be missing too.
        EXPECT_EQ(r.out.find("files done"), std::string::npos) << r.out;
        EXPECT_FALSE(fs::exists(out)) << r.out;
        // Checked inside the loop, while the trace still names the command and parameters that
        // would have changed the input.
        EXPECT_EQ(sha256(input), before);
    }
}

// Every key of a command's table with its default, from the command's own reference, gives the
// file a run without parameters gives: the table's defaults are the command's.
TEST(BatchWrapper, TheKeyTablesDefaultsAreTheCommandsOwn) {
    fptest::TempDir dir;
    const fs::path input = sample(dir.path());
    for (const char* command : {"KRVS_BATCH_CMM_21", "KRVS_BATCH_Spot_21", "KRVS_BATCH_Trap_21",
                                "KRVS_BATCH_Varnish_21"}) {
        SCOPED_TRACE(command);
        // The reference is a Markdown table. Reading the keys from it means that a key added to a
        // command is covered here without a change to the test.
        const BatchRun keys = batch(dir.path(), command, nullptr, {"--reference", "keys"});
        ASSERT_EQ(keys.exitCode, 0) << keys.out;
        std::string all, required;
        std::istringstream rows(keys.out);
        std::string row;
        while (std::getline(rows, row)) {
            // Rows of keys start with a bar, a space and a backtick. Headings, the separator row
            // and prose do not, and are passed over.
            if (row.rfind("| `", 0) != 0)
                continue;
            // The key begins at index 3, behind the three opening characters, and ends before the
            // next backtick. In a row that starts with SpotMap the closing backtick is at 10, so
            // 10 - 3 = 7 characters are taken.
            const std::string key = row.substr(3, row.find('`', 3) - 3);
            // Finds the start of the third cell. With SpotMap in the first cell and integer in the
            // second, the bars after them are at 12 and 22; the inner search gives 12, the outer
            // one starts at 14 and finds 22, and the cell begins at 24.
            const size_t cell = row.find("| ", row.find("| ", 3) + 2) + 2;
            // A required key has no default to read, so it gets a value the sample can satisfy:
            // Varnish is the ink the refused cases see offered for VarnishCName. It is kept apart
            // from the defaults because the plain run needs it as well.
            if (row.compare(cell, 10, "(required)") == 0) {
                required += key + " = Varnish\n";
                continue;
            }
            // The value stands between backticks, so one with a space, such as Standard EURO, is
            // taken whole. For a default of 2 with the cell at 24, the closing backtick is at 26
            // and 26 - 24 - 1 = 1 character is taken.
            const std::string value = row.substr(cell + 1, row.find('`', cell + 1) - cell - 1);
            all += key + " = " + value + "\n";
        }
        // Without this a table whose layout had changed would yield no keys, both runs would get
        // the same parameters, and the comparison would hold without testing a default.
        ASSERT_FALSE(all.empty()) << keys.out;
        // The plain run gets the required keys and nothing else, or no --params at all when there
        // are none. The two runs then differ only in the defaults being spelled out.
        const BatchRun plain = batch(dir.path(), command, required.empty() ? nullptr : &required,
                                     {"-o", (dir / "plain").string(), input.string()});
        ASSERT_EQ(plain.exitCode, 0) << plain.out;
        const std::string every = required + all;
        // The folders "plain" and "given" serve all four commands, so each run has to replace the
        // sample.pdf left there by the command before it.
        const BatchRun given =
            batch(dir.path(), command, &every, {"-o", (dir / "given").string(), input.string()});
        ASSERT_EQ(given.exitCode, 0) << required + all << given.out;
        // The output keeps the input's file name inside the folder of -o. Equal digests also need
        // an output free of anything that changes from run to run, such as the time of saving.
        EXPECT_EQ(sha256(dir / "given" / "sample.pdf"), sha256(dir / "plain" / "sample.pdf"))
            << required + all;
    }
}

TEST(BatchWrapper, TheListAndEachCommandsHelpSayWhatItDoes) {
    fptest::TempDir dir;
    const BatchRun list = batch(dir.path(), "--list", nullptr, {});
    EXPECT_EQ(list.exitCode, 0) << list.out;
    EXPECT_NE(
        list.out.find("KRVS_BATCH_Trap_21     traps every page of each file with a trap set\n"),
        std::string::npos)
        << list.out;
    struct Case {
        const char* command;
        std::vector<const char*> says;
    } cases[] = {
        {"KRVS_BATCH_CMM_21", {"  ColMSet (name, default Standard EURO)\n"}},
        {"KRVS_BATCH_Spot_21", {"  SpotSet (name, default Default)\n"}},
        {"KRVS_BATCH_Trap_21", {"  SpotMap (integer, default 2)\n", "takes: 0 to 2\n"}},
        {"KRVS_BATCH_Varnish_21",
         {"  VarnishCName (name, required)\n", "  VarnishColMax (integer, default 9999)\n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        const BatchRun help = batch(dir.path(), c.command, nullptr, {"--help"});
        EXPECT_EQ(help.exitCode, 0) << help.out;
        // rfind with position 0 can match only at the very start, which makes this a test of the
        // prefix.
        EXPECT_EQ(help.out.rfind(std::string("usage: fphost batch ") + c.command, 0), 0u)
            << help.out;
        for (const char* line : c.says)
            EXPECT_NE(help.out.find(line), std::string::npos) << line << help.out;
        EXPECT_NE(help.out.find("Exit codes:\n  0  every file done\n"), std::string::npos);
    }
    const BatchRun version = batch(dir.path(), "--version", nullptr, {});
    EXPECT_EQ(version.exitCode, 0) << version.out;
    // Only the start is compared, up to the library's name; the version number behind it may
    // change freely.
    EXPECT_EQ(version.out.rfind("fphost 21.0 (Folioprep 21.0), MuPDF ", 0), 0u) << version.out;
}

// A file whose cross-reference sections loop (/Prev back to a section read already) is read by
// every command with the repair said, and written whole, the loop gone: qpdf --check finds
// nothing to say of the result, as it does of the input ("loop detected").
TEST(BatchWrapper, EveryCommandSaysTheRepairOfALoopOfCrossReferenceSections) {
    fptest::TempDir dir;
    const fs::path input = sample(dir.path());
    // An update of the Info dictionary whose /Prev is the original table, whose /Prev is the
    // update (a loop), and one whose /Prev names itself.
    const char* const kMakeLoops = R"(
import re, sys
d = open(sys.argv[1] + '/sample.pdf', 'rb').read()
info = int(re.search(rb'/Info (\d+) 0 R', d[d.rindex(b'trailer'):]).group(1))
size = int(re.search(rb'/Size (\d+)', d[d.rindex(b'trailer'):]).group(1))
first = int(d[d.rindex(b'startxref') + 9:].split()[0])
def update(prefix, prev):
    body = b'%d 0 obj\n<< /Producer (loop) >>\nendobj\n' % info
    at = len(prefix) + len(body)
    table = b'xref\n%d 1\n%010d 00000 n \ntrailer\n<< /Size %d /Root 1 0 R /Info %d 0 R /Prev %d >>\nstartxref\n%d\n%%%%EOF\n' % (info, len(prefix), size, info, prev if prev else at, at)
    return prefix + body + table, at
end = d.rindex(b'>>', 0, d.rindex(b'startxref'))
looped = d[:end] + b' /Prev XXXXXXXXXX ' + d[end:]
whole, at = update(looped, first)
open(sys.argv[1] + '/loop.pdf', 'wb').write(whole.replace(b'XXXXXXXXXX', b'%010d' % at))
open(sys.argv[1] + '/self.pdf', 'wb').write(update(d, None)[0])
)";
    // The script appends an update: the Info object, a table with one entry and a trailer. With a
    // prefix of 1000 bytes and Info as object 9, the object takes 38 bytes, so the table stands at
    // 1038. For self.pdf that number is both /Prev and startxref. For loop.pdf the original
    // trailer first gets a /Prev of ten X characters, later replaced by ten digits, so that no
    // offset moves when the real number goes in.
    fptest::writeFile(dir / "make.py", kMakeLoops);
    auto made =
        fptest::runProgram({"/usr/bin/python3", (dir / "make.py").string(), dir.path().string()});
    // The script raises, and so ends with a non-zero status, when the sample has no classic
    // trailer with /Info and /Size.
    ASSERT_EQ(made.exitCode, 0) << made.out;
    const std::string varnish = "VarnishCName = Varnish\n";
    for (const char* file : {"loop.pdf", "self.pdf"}) {
        const auto before = fptest::runProgram({"qpdf", "--check", (dir / file).string()});
        // Makes sure the damage is really there before the commands run. The exit code is not
        // compared, because qpdf ends with a non-zero status for warnings.
        ASSERT_NE(before.out.find("loop detected"), std::string::npos) << before.out;
        for (const char* command : {"KRVS_BATCH_CMM_21", "KRVS_BATCH_Spot_21", "KRVS_BATCH_Trap_21",
                                    "KRVS_BATCH_Varnish_21"}) {
            SCOPED_TRACE(std::string(file) + " " + command);
            // The folder is named after command and file, such as KRVS_BATCH_CMM_21-loop.pdf, and
            // the result lies in it under the input's name.
            const fs::path out = dir / (std::string(command) + "-" + file);
            const BatchRun r =
                batch(dir.path(), command,
                      std::string(command) == "KRVS_BATCH_Varnish_21" ? &varnish : nullptr,
                      {"-o", out.string(), (dir / file).string()});
            EXPECT_EQ(r.exitCode, 0) << r.out;
            EXPECT_NE(r.out.find(std::string(file) + ": warning: repaired: "), std::string::npos)
                << r.out;
            // The report must not call the file unchanged, since a plain copy would carry the loop
            // along.
            EXPECT_EQ(r.out.find("(unchanged)"), std::string::npos) << r.out;
            const auto check = fptest::runProgram({"qpdf", "--check", (out / file).string()});
            EXPECT_EQ(check.exitCode, 0) << check.out;
            EXPECT_EQ(check.out.find("WARNING"), std::string::npos) << check.out;
        }
    }
}
