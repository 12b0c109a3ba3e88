// Text in every render mode (0 to 7, with Tz, Tc, Tw, TL and Ts) over colour, in Helvetica at
// 30 and 60 pt, an embedded TrueType font, a CID TrueType font and a Type 3 font
// (tests/shell/text_modes.py makes the pages with ReportLab, cairo and by hand), through the
// four batch commands that rewrite page content (colour conversion, trapping, spot colours,
// coating), each with a fresh HOME and an empty user folder. The oracles are independent
// readers: pdftotext -bbox (the words and their boxes are the input's), mutool trace (the text
// is painted as the input's: trapping may write text as its glyphs' outlines where it meets a
// trap, the same text then following invisible) and Ghostscript's tiffsep plates (as before, or
// as a trap changes them). A table of modes by commands: each failing page is one line. Type 3
// text that readers draw apart (type3.pdf: modes 4 to 7, and 1 and 2 with the fill and stroke
// colours apart) is refused by every command with one text and nothing written; the same font
// in modes 0 to 3 in one colour (type3_alike.pdf) is done.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

const char* const kFiles[] = {"helv.pdf", "big.pdf", "ttf.pdf", "cid.pdf", "type3_alike.pdf"};
const char* const kRefused = "type3.pdf";
// What every command says of kRefused: its first page drawn apart, in mode 1.
const char* const kRefusedText =
    ": error: The page content could not be read: page 2: (AB BA) Tj (Type 3 text in render "
    "mode 1, its glyph /A taking fill and stroke colours set apart, which readers take apart)";

struct TextCommand {
    const char* name;
    const char* params; // the parameters file, empty for none
};

const TextCommand kTextCommands[] = {
    {"KRVS_BATCH_CMM_21", ""},
    {"KRVS_BATCH_Trap_21", ""},
    {"KRVS_BATCH_Spot_21", ""},
    {"KRVS_BATCH_Varnish_21", "VarnishCName = Varnish\n"},
};

void PrintTo(const TextCommand& c, std::ostream* os) {
    *os << c.name;
}

class BatchTextModes : public ::testing::TestWithParam<TextCommand> {};

TEST_P(BatchTextModes, EveryRenderModeStaysTextWithItsWordsAndPlates) {
    const TextCommand& c = GetParam();
    fptest::TempDir dir;
    const fs::path script = fptest::sourceDir() / "tests" / "shell" / "text_modes.py";
    const fs::path in = dir.path() / "in", out = dir.path() / "out", user = dir.path() / "user",
                   home = dir.path() / "home";
    for (const fs::path& p : {in, out, user, home})
        fs::create_directories(p);
    const auto made = fptest::runProgram({fptest::python3(), script.string(), "make", in.string()});
    ASSERT_EQ(made.exitCode, 0) << made.out;
    std::vector<std::string> argv = {"env", "HOME=" + home.string(),
                                     "KV_STD_USERDATA=" + user.string(),
                                     (fptest::binaryDir() / "bin" / "fphost").string(), "batch",
                                     c.name};
    if (*c.params) {
        fptest::writeFile(dir.path() / "params.txt", c.params);
        argv.insert(argv.end(), {"--params", (dir.path() / "params.txt").string()});
    }
    argv.insert(argv.end(), {"-o", out.string()});
    for (const char* f : kFiles)
        argv.push_back((in / f).string());
    argv.push_back((in / kRefused).string());
    const auto run = fptest::runProgram(argv);
    ASSERT_EQ(run.exitCode, 1) << run.out;
    for (const char* f : kFiles)
        EXPECT_NE(run.out.find((in / f).string() + ": done"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find((in / kRefused).string() + kRefusedText), std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find((in / kRefused).string() +
                           ": failed: the command reported an error; nothing was written for it"),
              std::string::npos)
        << run.out;
    EXPECT_FALSE(fs::exists(out / kRefused));
    const auto checked = fptest::runProgram(
        {fptest::python3(), script.string(), "check", in.string(), out.string(), c.name});
    ASSERT_EQ(checked.exitCode, 0) << checked.out;
    size_t at = 0;
    while (at < checked.out.size()) {
        const size_t end = std::min(checked.out.find('\n', at), checked.out.size());
        ADD_FAILURE() << checked.out.substr(at, end - at);
        at = end + 1;
    }
}

INSTANTIATE_TEST_SUITE_P(Commands, BatchTextModes, ::testing::ValuesIn(kTextCommands),
                         [](const ::testing::TestParamInfo<TextCommand>& info) {
                             const std::string n = info.param.name;
                             return n.substr(11, n.size() - 14); // KRVS_BATCH_X_21 -> X
                         });

} // namespace
