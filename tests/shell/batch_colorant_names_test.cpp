// Colorant names through the four batch commands with the installed sets, over a page
// Ghostscript writes with Separations named in UTF-8 ("Grün UTF-8", and a Cyrillic name holding
// the byte 0x81 that Windows-1252 leaves undefined), in Latin-1 ("Grün Latin") and with
// characters a PDF name writes as #xx escapes ("Spot (A) #1"). Ghostscript's tiffsep names
// each plate by the bytes of its ink (%XX for those outside ASCII): every plate of the input
// is a plate of each command's output, under the same bytes; the messages that name inks
// read UTF-8 names as UTF-8 and the Latin-1 one as Windows-1252, all shown in UTF-8.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

const char* const kNamedInks = R"(%!PS
<< /PageSize [300 200] >> setpagedevice
0.2 0 0 0 setcmykcolor 0 0 300 200 rectfill
[/Separation (Gr\303\274n UTF-8) cvn /DeviceCMYK {0 exch 0 0}] setcolorspace
1 setcolor 10 10 80 80 rectfill
[/Separation (Gr\374n Latin) cvn /DeviceCMYK {0 exch 0 exch 0 exch}] setcolorspace
0.5 setcolor 60 60 80 80 rectfill
[/Separation (\320\201\320\273\320\272\320\260) cvn /DeviceCMYK {0 0 0}] setcolorspace
1 setcolor 110 10 80 80 rectfill
[/Separation (Spot \(A\) #1) cvn /DeviceCMYK {0 exch 0 0}] setcolorspace
1 setcolor 160 60 80 80 rectfill
showpage
)";

// The plates tiffsep makes of the file, by the names it gives their files.
std::set<std::string> platesOf(const fs::path& pdf, const fs::path& folder) {
    fs::create_directories(folder);
    const auto r =
        fptest::runProgram({"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=tiffsep",
                            "-r18", "-sOutputFile=" + (folder / "p.tif").string(), pdf.string()});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    std::set<std::string> plates;
    for (const auto& e : fs::directory_iterator(folder)) {
        const std::string name = e.path().filename().string();
        if (name.size() > 7 && name.rfind("p(", 0) == 0)
            plates.insert(name.substr(2, name.size() - 7));
    }
    return plates;
}

// Ghostscript's PDF of the PostScript page, dir/inks.pdf.
fs::path inksPdf(const fs::path& dir, const char* postscript) {
    fptest::writeFile(dir / "inks.ps", postscript);
    const fs::path input = dir / "inks.pdf";
    EXPECT_EQ(
        fptest::runProgram({"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=pdfwrite",
                            "-o", input.string(), (dir / "inks.ps").string()})
            .exitCode,
        0);
    return input;
}

// The command over the input with its parameters file of dir (or none) and a fresh user folder,
// its output in dir/COMMAND.
fptest::RunResult runCommand(const fs::path& dir, const char* command, const char* params,
                             const fs::path& input) {
    const fs::path user = dir / (std::string("user-") + command);
    fs::create_directories(user);
    std::vector<std::string> argv = {"env", "KV_STD_USERDATA=" + user.string(),
                                     (fptest::binaryDir() / "bin" / "fphost").string(), "batch",
                                     command};
    if (params)
        argv.insert(argv.end(), {"--params", (dir / params).string()});
    argv.insert(argv.end(), {"-o", (dir / command).string(), input.string()});
    return fptest::runProgram(argv);
}

} // namespace

TEST(BatchColorantNames, EveryCommandKeepsThePlatesOfNamesInEveryEncoding) {
    fptest::TempDir dir;
    const fs::path input = inksPdf(dir.path(), kNamedInks);
    const std::set<std::string> before = platesOf(input, dir / "before");
    for (const char* plate :
         {"Gr%C3%BCn UTF-8", "Gr%FCn Latin", "%D0%81%D0%BB%D0%BA%D0%B0", "Spot (A) #1"})
        ASSERT_EQ(before.count(plate), 1u) << plate;
    fptest::writeFile(dir / "coating.txt", "VarnishCName = Varnish\n");
    // Trapping keeps the spots on their plates (by default it maps them to the process inks
    // through its colour set, as it should).
    fptest::writeFile(dir / "trap.txt", "SpotMap = 0\n");
    struct Command {
        const char* name;
        const char* params;
        bool namesSpots; // says which spots it kept on their own plates
    };
    const Command commands[] = {
        {"KRVS_BATCH_CMM_21", nullptr, true},
        {"KRVS_BATCH_Spot_21", nullptr, true},
        {"KRVS_BATCH_Trap_21", "trap.txt", false},
        {"KRVS_BATCH_Varnish_21", "coating.txt", false},
    };
    for (const Command& c : commands) {
        SCOPED_TRACE(c.name);
        const auto r = runCommand(dir.path(), c.name, c.params, input);
        ASSERT_EQ(r.exitCode, 0) << r.out;
        const std::set<std::string> after =
            platesOf(dir / c.name / "inks.pdf", dir / (std::string("p-") + c.name));
        for (const std::string& plate : before)
            EXPECT_EQ(after.count(plate), 1u) << plate << "\n" << r.out;
        if (c.namesSpots)
            for (const char* shown : {"Gr\xC3\xBCn UTF-8", "Gr\xC3\xBCn Latin",
                                      "\xD0\x81\xD0\xBB\xD0\xBA\xD0\xB0", "Spot (A) #1"})
                EXPECT_NE(r.out.find(std::string("Spot colour kept on its own plate: ") + shown),
                          std::string::npos)
                    << shown << "\n"
                    << r.out;
    }
}

namespace {

// Names that the spot set's name corrections change (on by default: blanks at both ends
// trimmed, control characters and the characters a file name cannot hold written as their
// code), beside one they leave: each as Ghostscript writes it (/A#2fB, /#20Lead...#20, /Tab#09x).
const char* const kCorrectedInks = R"(%!PS
<< /PageSize [300 200] >> setpagedevice
/spot { cvn /DeviceCMYK {0 exch 0 0} ] setcolorspace 1 setcolor } def
[/Separation (A/B) spot 10 10 40 40 rectfill
[/Separation ( Lead and trail ) spot 60 10 40 40 rectfill
[/Separation (Tab\tx) spot 110 10 40 40 rectfill
[/Separation (Amp & Co: 1) spot 160 10 40 40 rectfill
[/Separation (Plain Gold) spot 210 10 40 40 rectfill
showpage
)";

// A plate's name as tiffsep names its file: "/" and ":" by their codes.
std::string plateFile(const std::string& ink) {
    std::string file;
    for (char c : ink)
        file += c == '/' ? "%2F" : c == ':' ? "%3A" : std::string(1, c);
    return file;
}

} // namespace

// The spot run renames the plates its corrections change and says so, naming each old name and
// its new one, before it names the plates it kept by their new names; tiffsep finds the new
// plates and no old one. The other commands keep every name as it is.
TEST(BatchColorantNames, TheSpotRunSaysWhichNamesItsCorrectionsChangeAndTheOthersKeepThem) {
    fptest::TempDir dir;
    const fs::path input = inksPdf(dir.path(), kCorrectedInks);
    const std::set<std::string> before = platesOf(input, dir / "before");
    for (const char* plate : {"A/B", " Lead and trail ", "Tab\tx", "Amp & Co: 1", "Plain Gold"})
        ASSERT_EQ(before.count(plateFile(plate)), 1u) << plate;
    fptest::writeFile(dir / "coating.txt", "VarnishCName = Varnish\n");
    fptest::writeFile(dir / "trap.txt", "SpotMap = 0\n");
    struct Command {
        const char* name;
        const char* params;
    };
    const Command commands[] = {
        {"KRVS_BATCH_Spot_21", nullptr},
        {"KRVS_BATCH_CMM_21", nullptr},
        {"KRVS_BATCH_Trap_21", "trap.txt"},
        {"KRVS_BATCH_Varnish_21", "coating.txt"},
    };
    struct Renamed {
        const char* from;
        const char* to;
    };
    const Renamed renamed[] = {{"A/B", "A2FB"},
                               {" Lead and trail ", "Lead and trail"},
                               {"Tab\tx", "Tab09x"},
                               {"Amp & Co: 1", "Amp 26 Co3A 1"}};
    for (const Command& c : commands) {
        SCOPED_TRACE(c.name);
        const bool spot = std::string(c.name) == "KRVS_BATCH_Spot_21";
        const auto r = runCommand(dir.path(), c.name, c.params, input);
        ASSERT_EQ(r.exitCode, 0) << r.out;
        const std::set<std::string> after =
            platesOf(dir / c.name / "inks.pdf", dir / (std::string("p-") + c.name));
        EXPECT_EQ(after.count("Plain Gold"), 1u) << r.out;
        for (const Renamed& n : renamed) {
            EXPECT_EQ(after.count(plateFile(n.from)), spot ? 0u : 1u) << n.from << "\n" << r.out;
            EXPECT_EQ(after.count(n.to), spot ? 1u : 0u) << n.to << "\n" << r.out;
            const std::string said =
                std::string("Spot colour renamed: ") + n.from + " is now " + n.to;
            const size_t at = r.out.find(said);
            EXPECT_EQ(at != std::string::npos, spot) << said << "\n" << r.out;
            if (spot) {
                const size_t kept =
                    r.out.find(std::string("Spot colour kept on its own plate: ") + n.to + "\n");
                EXPECT_NE(kept, std::string::npos) << r.out;
                EXPECT_LT(at, kept) << r.out;
            }
        }
    }
}
