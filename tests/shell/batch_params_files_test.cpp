// Parameters files as a shop writes them, through the four batch commands of the real plug-in:
// the same keys in plain LF text, after a UTF-8 byte order mark, with CR LF and with lone CR
// line ends give the same file (sha256 of the bytes); every key of every command refuses what it
// does not take (out of range, a unit, a comma decimal, NaN, an empty value, another type, a
// UTF-8 name where the key takes one of a list, a key twice, a key it lacks), UTF-16 text and
// Latin-1 bytes, with exit code 2, the key and the value named and nothing written; coating inks
// named in UTF-8 reach the output's /Separation name (qpdf --json, and #xx escapes in the file).
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace fs = std::filesystem;
using namespace std::string_literals;

namespace {

struct BatchRun {
    int exitCode;
    std::string out;
    bool written;
    std::string bytes; // the result, when written
};

class BatchParamsFiles : public ::testing::Test {
protected:
    void SetUp() override {
        input_ = dir_ / "in.pdf";
        const auto r =
            fptest::runProgram({"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=pdfwrite",
                                "-o", input_.string(), "-c",
                                "<< /PageSize [200 200] >> setpagedevice 0.5 0 0 0 setcmykcolor "
                                "10 10 100 100 rectfill showpage"});
        ASSERT_EQ(r.exitCode, 0) << r.out;
        // The user's coating table: the shipped ink and three named in UTF-8.
        const char* const values = "1 2 0 4 -1 1 0 1 0 0 0 0 0";
        std::string table = "SCT_VERS=1\nSCT_NUM=4\n";
        const char* const inks[] = {"Varnish", "Pantone\xC2\xAE 185 C", "Gr\xC3\xBCn",
                                    "\xE9\x87\x91"};
        for (int i = 0; i < 4; ++i)
            table += "SCT_NAME" + std::to_string(i) + "=" + inks[i] + "\nSCT_VAL" +
                     std::to_string(i) + "=" + values + "\n";
        fs::create_directories(dir_ / "user" / "ColorTables");
        fptest::writeFile(dir_ / "user" / "ColorTables" / "SCVarnish", table + "InkTypeSet=1\n");
    }

    BatchRun run(const std::string& command, const std::string& params) {
        const fs::path case_ = dir_ / ("case" + std::to_string(++cases_));
        fs::create_directories(case_);
        fptest::writeFile(case_ / "p.txt", params);
        const auto r = fptest::runProgram({"env", "KV_STD_USERDATA=" + (dir_ / "user").string(),
                                           (fptest::binaryDir() / "bin" / "fphost").string(),
                                           "batch", command, "--params", (case_ / "p.txt").string(),
                                           "-o", (case_ / "out").string(), input_.string()});
        const fs::path result = case_ / "out" / "in.pdf";
        const bool written = fs::exists(result);
        return {r.exitCode, r.out, written, written ? fptest::readFile(result) : std::string()};
    }

    fptest::TempDir dir_;
    fs::path input_;
    int cases_ = 0;
};

// Each command's keys as a file gives them; the first line names a key, the rest another where
// the command has one.
struct ParamCommand {
    const char* command;
    std::vector<std::string> lines;
};

const ParamCommand kParamCommands[] = {
    {"KRVS_BATCH_CMM_21", {"ColMSet = Standard EURO", "# the shop's set"}},
    {"KRVS_BATCH_Spot_21", {"SpotSet = Default", "# the shop's set"}},
    {"KRVS_BATCH_Trap_21", {"TrapSet = defaultSet", "SpotMap = 0", "Retrap = 1"}},
    {"KRVS_BATCH_Varnish_21",
     {"VarnishCName = Varnish", "VarnishCValue = 500", "VarnishSpread = -250"}},
};

std::string paramLines(const std::vector<std::string>& lines, const std::string& end) {
    std::string out;
    for (const std::string& l : lines)
        out += l + end;
    return out;
}

// The file as Windows editors save "Unicode" text.
std::string asUtf16le(const std::string& ascii) {
    std::string out = "\xFF\xFE";
    for (char c : ascii)
        out += std::string(1, c) + '\0';
    return out;
}

} // namespace

TEST_F(BatchParamsFiles, ByteOrderMarkAndEveryLineEndGiveTheSameFile) {
    for (const ParamCommand& c : kParamCommands) {
        SCOPED_TRACE(c.command);
        const BatchRun plain = run(c.command, paramLines(c.lines, "\n"));
        ASSERT_EQ(plain.exitCode, 0) << plain.out;
        ASSERT_TRUE(plain.written);
        const struct {
            const char* what;
            std::string text;
        } forms[] = {
            {"byte order mark", "\xEF\xBB\xBF" + paramLines(c.lines, "\n")},
            {"CR LF", paramLines(c.lines, "\r\n")},
            {"byte order mark and CR LF", "\xEF\xBB\xBF" + paramLines(c.lines, "\r\n")},
            {"lone CR", paramLines(c.lines, "\r")},
            {"no line end at the end",
             paramLines(c.lines, "\n").substr(0, paramLines(c.lines, "\n").size() - 1)},
        };
        for (const auto& f : forms) {
            SCOPED_TRACE(f.what);
            const BatchRun r = run(c.command, f.text);
            EXPECT_EQ(r.exitCode, 0) << r.out;
            EXPECT_TRUE(r.bytes == plain.bytes) << "the result differs from the LF file's";
        }
        // Text that is not UTF-8: refused, the file named, nothing written.
        const struct {
            const char* what;
            std::string text;
            std::string refusal;
        } refused[] = {
            {"UTF-16", asUtf16le(paramLines(c.lines, "\r\n")),
             ": the file is UTF-16 text; save it as UTF-8"},
            {"Latin-1", c.lines[0].substr(0, c.lines[0].find('=') + 2) + "Gr\xFCn\n",
             ":1: the line of \"" + c.lines[0].substr(0, c.lines[0].find(' ')) +
                 "\" is not UTF-8 text; save the file as UTF-8"},
        };
        for (const auto& f : refused) {
            SCOPED_TRACE(f.what);
            const BatchRun r = run(c.command, f.text);
            EXPECT_EQ(r.exitCode, 2) << r.out;
            EXPECT_FALSE(r.written);
            EXPECT_NE(r.out.find("p.txt" + f.refusal), std::string::npos) << r.out;
            EXPECT_NE(r.out.find("nothing was written"), std::string::npos) << r.out;
        }
    }
}

// Every key of every command against what a hand-written file gives it wrongly: refused before
// anything is written, the line, the key and the value named.
TEST_F(BatchParamsFiles, EveryKeyRefusesWhatItDoesNotTake) {
    struct Key {
        const char* command;
        const char* key;
        std::vector<std::string> values;
    };
    const std::vector<std::string> notWhole = {"-1",  "2147483648", "NaN", "5mm",  "1,5",
                                               "1.5", "1e3",        "0x1", "true", "\xC2\xBD"};
    const std::vector<std::string> notBoolean = {"yes", "2", "-1", "TRUE", "on", "1.0"};
    const std::vector<std::string> notInList = {"Gr\xC3\xBCn", "Pantone\xC2\xAE 185 C",
                                                "\xE9\x87\x91", "trimbox", "1"};
    auto plus = [](std::vector<std::string> v, std::vector<std::string> more) {
        v.insert(v.end(), more.begin(), more.end());
        return v;
    };
    const Key keys[] = {
        {"KRVS_BATCH_CMM_21", "ColMSet", {"x" + std::string(300, 'x')}},
        {"KRVS_BATCH_Spot_21", "SpotSet", {std::string(300, 'x')}},
        {"KRVS_BATCH_Trap_21", "TrapSet", {std::string(128, 'x')}},
        {"KRVS_BATCH_Trap_21", "SpotMap", plus(notWhole, {"3", "-0.0"})},
        {"KRVS_BATCH_Trap_21", "Retrap", notBoolean},
        {"KRVS_BATCH_Trap_21", "UseEmbJT", notBoolean},
        {"KRVS_BATCH_Trap_21", "SheetFlat", notBoolean},
        {"KRVS_BATCH_Varnish_21", "VarnishCName", {std::string(128, 'x')}},
        {"KRVS_BATCH_Varnish_21", "VarnishCValue", plus(notWhole, {"1001", "100%"})},
        {"KRVS_BATCH_Varnish_21", "VarnishFPage", plus(notWhole, {"2"})},
        {"KRVS_BATCH_Varnish_21", "VarnishCBox", notInList},
        {"KRVS_BATCH_Varnish_21", "VarnishLFlags", plus(notWhole, {"4096"})},
        {"KRVS_BATCH_Varnish_21", "VarnishSpread", {"15001", "-15001", "0.5pt", "1,5", "NaN"}},
        {"KRVS_BATCH_Varnish_21", "VarnishRJoin", plus(notWhole, {"2"})},
        {"KRVS_BATCH_Varnish_21", "VarnishSepName", notInList},
        {"KRVS_BATCH_Varnish_21", "VarnishColMin", plus(notWhole, {"10000"})},
        {"KRVS_BATCH_Varnish_21", "VarnishColMax", plus(notWhole, {"10000"})},
    };
    for (const Key& k : keys) {
        // The coating command's required ink first, so that the key's own line is refused.
        const bool coating = std::string(k.command) == "KRVS_BATCH_Varnish_21" &&
                             std::string(k.key) != "VarnishCName";
        const std::string head = coating ? "VarnishCName = Varnish\n" : "";
        const std::string line = coating ? ":2: " : ":1: ";
        std::vector<std::string> values = k.values;
        values.push_back(""); // an empty value
        for (const std::string& v : values) {
            SCOPED_TRACE(std::string(k.command) + " " + k.key + " = " + v);
            const BatchRun r = run(k.command, head + k.key + " = " + v + "\n");
            EXPECT_EQ(r.exitCode, 2) << r.out;
            EXPECT_FALSE(r.written);
            EXPECT_NE(r.out.find("p.txt" + line + "\"" + k.key + "\" takes"), std::string::npos)
                << r.out;
            const std::string named = v.empty()        ? "not an empty value"
                                      : v.size() > 100 ? "bytes"
                                                       : "not " + v;
            EXPECT_NE(r.out.find(named), std::string::npos) << r.out;
        }
        SCOPED_TRACE(k.key);
        const BatchRun twice = run(k.command, head + k.key + " = 1\n" + k.key + " = 0\n");
        EXPECT_EQ(twice.exitCode, 2) << twice.out;
        EXPECT_FALSE(twice.written);
        EXPECT_NE(twice.out.find("\"" + std::string(k.key) + "\" is given twice"),
                  std::string::npos)
            << twice.out;
    }
    for (const ParamCommand& c : kParamCommands) {
        SCOPED_TRACE(c.command);
        const BatchRun r = run(c.command, c.lines[0] + "\nSpotMapp = 1\n");
        EXPECT_EQ(r.exitCode, 2) << r.out;
        EXPECT_FALSE(r.written);
        EXPECT_NE(r.out.find("\"SpotMapp\" is not a parameter of "s + c.command), std::string::npos)
            << r.out;
    }
}

// A coating ink named in UTF-8 in the user's table is the output's separation: its name in the
// file is the PDF name of those bytes, written with #xx escapes, which qpdf reads back as the
// same text.
TEST_F(BatchParamsFiles, CoatingInksNamedInUtf8ReachTheSeparationName) {
    const struct {
        const char* ink;
        const char* escaped;
    } inks[] = {
        {"Pantone\xC2\xAE 185 C", "/Pantone#C2#AE#20185#20C"},
        {"Gr\xC3\xBCn", "/Gr#C3#BCn"},
        {"\xE9\x87\x91", "/#E9#87#91"},
    };
    for (const auto& i : inks) {
        SCOPED_TRACE(i.ink);
        const BatchRun r = run("KRVS_BATCH_Varnish_21", "VarnishCName = "s + i.ink + "\n");
        ASSERT_EQ(r.exitCode, 0) << r.out;
        ASSERT_TRUE(r.written);
        EXPECT_NE(r.bytes.find(i.escaped), std::string::npos);
        const fs::path out = dir_ / ("case" + std::to_string(cases_)) / "out" / "in.pdf";
        const auto json = fptest::runProgram({"qpdf", "--json", out.string()});
        ASSERT_EQ(json.exitCode, 0) << json.out;
        EXPECT_TRUE(
            std::regex_search(json.out, std::regex("\"/Separation\",\\s*\"/"s + i.ink + "\"")))
            << "no separation of that name";
        const auto check = fptest::runProgram({"qpdf", "--check", out.string()});
        EXPECT_EQ(check.exitCode, 0) << check.out;
    }
}
