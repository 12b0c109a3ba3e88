// What the batch commands count is what a walk of the files finds. Over the pages of spot inks
// in every kind of object (tests/support/spot_objects.py), the files of eight producers
// (tests/support/producer_files.py, the encrypted ones left to the second-run tests) and those
// of LibreOffice, cairo, ReportLab and Ghostscript a shop gets (tests/support/office_files.py),
// each command runs once: the colour conversion with "Standard EURO", the spot run with a set that
// takes Gold and PANTONE 2728 C to process, one that leaves them out, one that prints Gold on
// PANTONE 2728 C's plate (an alias), the alias alone and one that prints Black on Gold's plate,
// trapping with the installed set and the coating.
// tests/support/run_counts.py (pikepdf) reads each input and its output: the images, shadings
// and colour spaces converted (each once), the colours the rewritten contents set anew and their
// graphics-state lines, the annotations whose appearances converted, the trap marks added and
// the objects painted in the coating. An object is converted when what the file says of its
// colour changed: its space (an ink renamed or redefined in it), or its values; an image the
// output draws as an XObject in an inline image's place pairs with it. Each count line a file's
// run prints says that number, and "N objects converted. M of them images." adds them up (the
// annotations' line aside: their colours count among the content's); a run that changed nothing
// says "No objects converted."
// The trap run says what it converted page by page: each page's images, shadings, colour
// spaces and colours of its content are those of a walk of that page alone (a painting of the
// spot None left out counts once, its colour with it). On a page it traps, the walk reads the
// contents and resources the trapper keeps of the page as the conversion left it (those its
// removal of the traps puts back), and the trapped page paints in the colours, images and
// shadings those kept contents paint in, no other and none fewer. A painting converts too where
// it paints other sides than it did (text made invisible, a fill no longer filled), and where
// the output leaves it out (an ink left out): the walk pairs the paintings by what they are
// around those. Every count's noun agrees with its number ("1 object", "1 of them an image").
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "script_files.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

// Gold and PANTONE 2728 C to process, by their CMYK.
const char* const kToProcess = "SCT_VERS=1\nSCT_NUM=2\n"
                               "SCT_NAME0=Gold\nSCT_VAL0=0 0 1 4 -1 0 0.2 0.8 0.1 0 0 0 0\n"
                               "SCT_NAME1=PANTONE 2728 C\n"
                               "SCT_VAL1=0 0 1 4 -1 0.9 0.7 0 0 0 0 0 0\n";
// The same two left out (output Ignore): their spaces become None.
const char* const kLeftOut = "SCT_VERS=1\nSCT_NUM=2\n"
                             "SCT_NAME0=Gold\nSCT_VAL0=0 0 2 4 -1 0 0.2 0.8 0.1 0 0 0 0\n"
                             "SCT_NAME1=PANTONE 2728 C\n"
                             "SCT_VAL1=0 0 2 4 -1 0.9 0.7 0 0 0 0 0 0\n";

// Gold printed on PANTONE 2728 C's plate (an alias of another ink's name): its spaces take that
// name, and both inks take the set's definitions.
const char* const kAliased = "SCT_VERS=1\nSCT_NUM=2\n"
                             "SCT_NAME0=Gold\nSCT_ALIAS0=PANTONE 2728 C\n"
                             "SCT_VAL0=0 0 0 4 -1 0 0.2 0.8 0.1 0 0 0 0\n"
                             "SCT_NAME1=PANTONE 2728 C\n"
                             "SCT_VAL1=0 0 0 4 -1 0.9 0.7 0 0 0 0 0 0\n";
// The alias alone: on a page without PANTONE 2728 C it names no ink there and goes, and the
// inks keep their names but take the definitions of the set and the colour books.
const char* const kAliasAlone = "SCT_VERS=1\nSCT_NUM=1\n"
                                "SCT_NAME0=Gold\nSCT_ALIAS0=PANTONE 2728 C\n"
                                "SCT_VAL0=0 0 0 4 -1 0 0.2 0.8 0.1 0 0 0 0\n";

// Black printed on Gold's plate: a set with a colorant map.
const char* const kBlackOnGold = "SCT_VERS=1\nSCT_NUM=1\nSCT_NAME0=Black\nSCT_ALIAS0=Gold\n"
                                 "SCT_VAL0=0 0 0 4 -1 0 0 0 1 0 0 0 0\n";

using Counts = std::map<std::string, long>;

// The counts a run printed for each file, by the keys of run_counts.py; "converted" and
// "images" from the total line, "nothing" when it said no object converted; a line of page N
// ("Page N: ...") also under the key with "@N".
std::map<std::string, Counts> printedCounts(const std::string& out) {
    struct Line {
        const char* pattern;
        const char* key;
    };
    const Line lines[] = {
        {R"(Colours of page content and forms converted: (\d+))", "content"},
        {R"(Shadings converted: (\d+))", "shadings"},
        {R"(Colour spaces converted: (\d+))", "spaces"},
        {R"(Form-field and annotation appearances converted: (\d+))", "appearances"},
        {R"((\d+) objects? converted\. \d+ of them (?:an image|images))", "converted"},
        {R"(\d+ objects? converted\. (\d+) of them (?:an image|images))", "images"},
        {R"((\d+) objects? trapped)", "traps"},
        {R"(Varnish objects: (\d+))", "varnish"},
        {R"(No objects converted)", "nothing"},
    };
    // The trap run's line of each page it trapped: "traps@N" (0 for no objects trapped).
    const std::regex trapped(R"(Page (\d+): (?:(\d+) objects? trapped|No objects trapped))");
    const std::regex onPage(R"(: note: Page (\d+): )");
    std::map<std::string, Counts> by;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        const size_t colon = line.find(": note: ");
        if (colon == std::string::npos)
            continue;
        const std::string file = fs::path(line.substr(0, colon)).filename().string();
        std::smatch page;
        const bool ofPage = std::regex_search(line, page, onPage);
        for (const Line& l : lines) {
            std::smatch m;
            if (!std::regex_search(line, m, std::regex(l.pattern)))
                continue;
            const long n = m.size() > 1 ? std::stol(m[1]) : 1;
            by[file][l.key] += n;
            // The trap lines of a page are counted below.
            if (ofPage && std::string(l.key) != "traps")
                by[file][std::string(l.key) + "@" + page[1].str()] += n;
        }
        std::smatch m;
        if (std::regex_search(line, m, trapped))
            by[file]["traps@" + m[1].str()] += m[2].matched ? std::stol(m[2]) : 0;
    }
    return by;
}

// The keys of the counts that begin with the prefix, with their counts.
Counts withPrefix(const Counts& c, const std::string& prefix) {
    Counts out;
    for (const auto& [key, n] : c)
        if (key.rfind(prefix, 0) == 0)
            out[key] = n;
    return out;
}

// run_counts.py's counts of each input and output, by the output's file name; with Pages::Too
// also those of each page alone.
enum class Pages : bool { FileOnly, Too };
std::map<std::string, Counts> walkedCounts(const std::vector<fs::path>& inputs, const fs::path& out,
                                           Pages pages = Pages::FileOnly) {
    std::vector<std::string> argv = {
        fptest::python3(), (fptest::sourceDir() / "tests/support/run_counts.py").string()};
    if (pages == Pages::Too)
        argv.push_back("--pages");
    for (const fs::path& f : inputs) {
        argv.push_back(f.string());
        argv.push_back((out / f.filename()).string());
    }
    const auto r = fptest::runProgram(argv);
    EXPECT_EQ(r.exitCode, 0) << r.out;
    std::map<std::string, Counts> by;
    std::istringstream in(r.out);
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string file, pair;
        words >> file;
        while (words >> pair) {
            const size_t eq = pair.find('=');
            if (eq != std::string::npos)
                by[file][pair.substr(0, eq)] = std::stol(pair.substr(eq + 1));
        }
    }
    return by;
}

long at(const Counts& c, const char* key) {
    const auto it = c.find(key);
    return it == c.end() ? 0 : it->second;
}

// The lines whose noun disagrees with its number ("1 objects", "2 of them an image").
std::string nounsAgainstNumbers(const std::string& out) {
    const std::regex counted(
        R"((\d+) (objects?) (?:converted|trapped)(?:\. (\d+) of them (an image|images))?)");
    std::string wrong;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        std::smatch m;
        if (!std::regex_search(line, m, counted))
            continue;
        bool agrees = (m[1] == "1") == (m[2] == "object");
        if (m[3].matched)
            agrees = agrees && (m[3] == "1") == (m[4] == "an image");
        if (!agrees)
            wrong += line + "\n";
    }
    return wrong;
}

// The counts of the keys that begin with the prefix but those of 0 (a page a run says nothing
// of converted nothing).
Counts nonZeroWithPrefix(const Counts& c, const std::string& prefix) {
    Counts out;
    for (const auto& [key, n] : withPrefix(c, prefix))
        if (n != 0)
            out[key] = n;
    return out;
}

// The counts of a file by its name, none where there are none.
Counts countsOf(const std::map<std::string, Counts>& by, const std::string& name) {
    const auto it = by.find(name);
    return it == by.end() ? Counts() : it->second;
}

// A trap run's counts of each page against the walk's: its images, shadings, colour spaces and
// content, and a page it trapped painting in the colours of what the trapper kept of it.
void expectPagesAsWalked(const Counts& said, const Counts& found, const std::string& out) {
    for (const char* key : {"images@", "shadings@", "spaces@", "content@"})
        EXPECT_EQ(nonZeroWithPrefix(said, key), nonZeroWithPrefix(found, key)) << key << "\n"
                                                                               << out;
    EXPECT_EQ(nonZeroWithPrefix(found, "recoloured@"), Counts()) << out;
}

// producer_files.py's files unpacked into the folder, the encrypted ones left out.
std::vector<fs::path> producerFiles(const fs::path& folder) {
    std::vector<fs::path> files;
    for (const fs::path& f : shelltest::unpackedScriptFiles("producer_files.py", folder))
        if (f.filename().string().rfind("qpdf_rc4", 0) != 0 &&
            f.filename().string().rfind("qpdf_aes", 0) != 0)
            files.push_back(f);
    return files;
}

// The batch command run over the files with the parameters (written beside out as out.txt)
// and the user folder, its results into out.
fptest::RunResult runBatch(const fs::path& user, const char* command, const char* params,
                           const fs::path& out, const std::vector<fs::path>& files) {
    const fs::path file = out.string() + ".txt";
    fs::create_directories(out.parent_path());
    fptest::writeFile(file, params);
    std::vector<std::string> argv = {"env",
                                     "KV_STD_USERDATA=" + user.string(),
                                     (fptest::binaryDir() / "bin" / "fphost").string(),
                                     "batch",
                                     command,
                                     "--params",
                                     file.string(),
                                     "-o",
                                     out.string()};
    for (const fs::path& f : files)
        argv.push_back(f.string());
    return fptest::runProgram(argv);
}

} // namespace

TEST(BatchCounts, EveryCountARunPrintsIsWhatAWalkOfItsFilesFinds) {
    fptest::TempDir dir;
    // The three archives' files, apart: some names are in more than one.
    std::vector<std::vector<fs::path>> groups = {
        shelltest::unpackedScriptFiles("spot_objects.py", dir / "spots"),
        producerFiles(dir / "producers"),
        shelltest::unpackedScriptFiles("office_files.py", dir / "office")};
    for (const auto& files : groups)
        ASSERT_FALSE(files.empty());
    const fs::path user = dir / "user";
    fs::create_directories(user / "SpotSets");
    fptest::writeFile(user / "SpotSets" / "ToProcess", kToProcess);
    fptest::writeFile(user / "SpotSets" / "LeftOut", kLeftOut);
    fptest::writeFile(user / "SpotSets" / "Aliased", kAliased);
    fptest::writeFile(user / "SpotSets" / "AliasAlone", kAliasAlone);
    fptest::writeFile(user / "SpotSets" / "BlackOnGold", kBlackOnGold);
    struct Command {
        const char* name;
        const char* params;
        std::vector<const char*> keys; // the walk's counts this command prints
        // Those it prints beside its total: the annotations whose appearances converted (their
        // colours count among the content's).
        std::vector<const char*> apart = {};
    };
    const Command commands[] = {
        {"KRVS_BATCH_CMM_21",
         "ColMSet = Standard EURO\n",
         {"content", "images", "shadings", "spaces"},
         {"appearances"}},
        {"KRVS_BATCH_Spot_21",
         "SpotSet = ToProcess\n",
         {"content", "images", "shadings", "spaces"},
         {"appearances"}},
        {"KRVS_BATCH_Spot_21",
         "SpotSet = LeftOut\n",
         {"content", "images", "shadings", "spaces"},
         {"appearances"}},
        {"KRVS_BATCH_Spot_21",
         "SpotSet = Aliased\n",
         {"content", "images", "shadings", "spaces"},
         {"appearances"}},
        {"KRVS_BATCH_Spot_21",
         "SpotSet = AliasAlone\n",
         {"content", "images", "shadings", "spaces"},
         {"appearances"}},
        {"KRVS_BATCH_Spot_21",
         "SpotSet = BlackOnGold\n",
         {"content", "images", "shadings", "spaces"},
         {"appearances"}},
        {"KRVS_BATCH_Trap_21", "", {"traps"}, {"appearances"}},
        {"KRVS_BATCH_Varnish_21", "VarnishCName = Varnish\n", {"varnish"}},
    };
    for (const Command& c : commands)
        for (size_t g = 0; g < groups.size(); ++g) {
            const char* const groupNames[] = {" spots", " producers", " office"};
            SCOPED_TRACE(std::string(c.name) + " " + c.params + groupNames[g]);
            const std::vector<fs::path>& files = groups[g];
            const fs::path out =
                dir / c.name / (std::to_string(g) + "-" + std::to_string(&c - commands));
            const auto r = runBatch(user, c.name, c.params, out, files);
            ASSERT_EQ(r.exitCode, 0) << r.out;
            EXPECT_EQ(nounsAgainstNumbers(r.out), "");
            const bool trapRun = std::string(c.name) == "KRVS_BATCH_Trap_21";
            const auto printed = printedCounts(r.out);
            const auto walked = walkedCounts(files, out, trapRun ? Pages::Too : Pages::FileOnly);
            for (const fs::path& f : files) {
                const std::string name = f.filename().string();
                SCOPED_TRACE(name);
                const Counts said = countsOf(printed, name);
                ASSERT_EQ(walked.count(name), 1u);
                const Counts found = countsOf(walked, name);
                long total = 0;
                for (const char* key : c.keys) {
                    EXPECT_EQ(at(said, key), at(found, key)) << key << "\n" << r.out;
                    total += at(found, key);
                }
                for (const char* key : c.apart) {
                    EXPECT_EQ(at(said, key), at(found, key)) << key << "\n" << r.out;
                }
                // The trap run says each page it trapped, with that page's traps, and what it
                // converted on the page before: on a page it traps, what the walk finds in the
                // contents the trapper kept (it writes the page anew after the conversion: forms
                // drawn into the page, a path filled and stroked split in two, clip paths around
                // what a trap cuts, text objects split), and the trapped page paints in their
                // colours. The page's total adds up its kinds.
                if (trapRun) {
                    EXPECT_EQ(withPrefix(said, "traps@"), withPrefix(found, "traps@")) << r.out;
                    expectPagesAsWalked(said, found, r.out);
                    for (const auto& [key, traps] : withPrefix(found, "traps@")) {
                        const std::string page = key.substr(key.find('@'));
                        SCOPED_TRACE("page " + page.substr(1));
                        // A trapped page is the one the trapper kept contents of.
                        EXPECT_EQ(found.count("recoloured" + page), traps > 0 ? 1u : 0u);
                        long sum = 0;
                        for (const char* kind : {"content", "images", "shadings", "spaces"})
                            sum += at(found, (kind + page).c_str());
                        EXPECT_EQ(at(said, ("converted" + page).c_str()), sum) << r.out;
                        EXPECT_EQ(at(said, ("nothing" + page).c_str()) == 1 ||
                                      at(said, ("converted" + page).c_str()) == 0,
                                  sum == 0)
                            << r.out;
                    }
                }
                // The colour runs' total line adds up what they converted.
                if (c.keys.size() > 1) {
                    EXPECT_EQ(at(said, "nothing") == 1, total == 0) << r.out;
                    if (total > 0) {
                        EXPECT_EQ(at(said, "converted"), total) << r.out;
                    }
                }
            }
        }
}

namespace {

// The files a run gave back as it read them ("done -> ... (unchanged)"), by name.
std::set<std::string> unchangedFiles(const std::string& out) {
    const std::regex done(R"(^(.*): done -> .* \(unchanged\)$)");
    std::set<std::string> files;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        std::smatch m;
        if (std::regex_search(line, m, done))
            files.insert(fs::path(m[1].str()).filename().string());
    }
    return files;
}

} // namespace

// A run's message says what it did. Over the spot pages, each command runs once and again over
// its output: a file given back as it was read counts nothing converted, trapped or coated,
// and one whose run counts something is written. An ink of a set with a colorant map that
// redefined an image's own space counted the image converted ("1 object converted") while the
// run, converting nothing else, gave the file back ("(unchanged)"); a coating run over its own
// output said "Varnish objects: 1" beside "(unchanged)".
TEST(BatchCounts, ARunCountsSomethingExactlyWhenItWritesTheFile) {
    fptest::TempDir dir;
    const std::vector<fs::path> files = shelltest::unpackedScriptFiles("spot_objects.py", dir / "spots");
    ASSERT_FALSE(files.empty());
    const fs::path user = dir / "user";
    fs::create_directories(user / "SpotSets");
    fptest::writeFile(user / "SpotSets" / "BlackOnGold", kBlackOnGold);
    fptest::writeFile(user / "SpotSets" / "ToProcess", kToProcess);
    const std::pair<const char*, const char*> commands[] = {
        {"KRVS_BATCH_Spot_21", "SpotSet = BlackOnGold\n"},
        {"KRVS_BATCH_Spot_21", "SpotSet = ToProcess\n"},
        {"KRVS_BATCH_Spot_21", "SpotSet = Default\n"},
        {"KRVS_BATCH_CMM_21", "ColMSet = Standard EURO\n"},
        {"KRVS_BATCH_Trap_21", ""},
        {"KRVS_BATCH_Varnish_21", "VarnishCName = Varnish\n"},
    };
    for (const auto& [command, params] : commands) {
        const std::string name = std::string(command) + " " + params;
        const fs::path folder = dir / std::to_string(&command - &commands[0].first);
        std::vector<fs::path> inputs = files;
        for (const char* pass : {"once", "twice"}) {
            SCOPED_TRACE(name + pass);
            const auto r = runBatch(user, command, params, folder / pass, inputs);
            ASSERT_EQ(r.exitCode, 0) << r.out;
            const auto printed = printedCounts(r.out);
            const std::set<std::string> unchanged = unchangedFiles(r.out);
            for (const fs::path& f : inputs) {
                const std::string file = f.filename().string();
                std::string counted;
                for (const auto& [key, n] : countsOf(printed, file))
                    if (n > 0 && key.rfind("nothing", 0) != 0)
                        counted += " " + key + "=" + std::to_string(n);
                EXPECT_EQ(unchanged.count(file) == 1, counted.empty())
                    << file << (unchanged.count(file) ? " (unchanged)" : " written")
                    << " counted:" << counted << "\n"
                    << r.out;
            }
            inputs.clear();
            for (const fs::path& f : files)
                inputs.push_back(folder / pass / f.filename());
        }
    }
}

// Trapped pages among untrapped ones: a run passes over each page that holds traps, without a
// word, and says each other page with the traps it added there; with "Retrap" it says every
// page, with the traps the page holds now (its old ones taken off). Counted by run_counts.py
// per page.
TEST(BatchCounts, TheTrapRunSaysEachPageItTrapsWithThatPagesTraps) {
    fptest::TempDir dir;
    const char* const make = R"(
import sys, subprocess, pikepdf
from reportlab.pdfgen import canvas
from reportlab.lib.colors import CMYKColor
d = sys.argv[1]
c = canvas.Canvas(d + '/fresh.pdf', pagesize=(300, 300))
# Page n holds n - 1 pairs of abutting cyan and magenta squares, side by side.
for n in range(4):
    for i in range(n):
        c.setFillColor(CMYKColor(1, 0, 0, 0))
        c.rect(20 + i * 80, 20 + 60 * (i % 2), 40, 40, fill=1, stroke=0)
        c.setFillColor(CMYKColor(0, 1, 0, 0))
        c.rect(60 + i * 80, 20 + 60 * (i % 2), 40, 40, fill=1, stroke=0)
    c.showPage()
c.save()
)";
    const auto made = fptest::runProgram({fptest::python3(), "-c", make, dir.path()});
    ASSERT_EQ(made.exitCode, 0) << made.out;
    const fs::path user = dir / "user";
    fs::create_directories(user);
    const std::string fphost = (fptest::binaryDir() / "bin" / "fphost").string();
    auto run = [&](const fs::path& input, const char* params, const char* out) {
        const fs::path file = dir / (std::string(out) + ".txt");
        fptest::writeFile(file, params);
        const auto r = fptest::runProgram({"env", "KV_STD_USERDATA=" + user.string(), fphost,
                                           "batch", "KRVS_BATCH_Trap_21", "--params", file.string(),
                                           "-o", (dir / out).string(), input.string()});
        EXPECT_EQ(r.exitCode, 0) << r.out;
        return r.out;
    };
    run(dir / "fresh.pdf", "", "first");
    // The trapped pages 2 and 4 beside the untrapped pages 1 and 3, as a file that was trapped
    // in part and then joined would hold them.
    const char* const join = R"(
import sys, pikepdf
d = sys.argv[1]
fresh, first = pikepdf.open(d + '/fresh.pdf'), pikepdf.open(d + '/first/fresh.pdf')
out = pikepdf.new()
for pdf, page in ((fresh, 1), (first, 2), (fresh, 2), (first, 3)):
    out.pages.append(pdf.pages[page])
out.save(d + '/mixed.pdf')
)";
    const auto joined = fptest::runProgram({fptest::python3(), "-c", join, dir.path()});
    ASSERT_EQ(joined.exitCode, 0) << joined.out;
    struct Case {
        const char* label;
        const char* params;
        const char* out;
    };
    for (const Case& c :
         {Case{"passed over", "", "kept"}, Case{"retrapped", "Retrap = 1\n", "retrapped"}}) {
        SCOPED_TRACE(c.label);
        const fs::path input = dir / "mixed.pdf";
        const std::string out = run(input, c.params, c.out);
        const Counts said = printedCounts(out)["mixed.pdf"];
        const Counts found = walkedCounts({input}, dir / c.out)["mixed.pdf"];
        // Pages 2 and 4 hold traps in the input.
        ASSERT_EQ(withPrefix(found, "held@"), (Counts{{"held@2", 2}, {"held@4", 3}})) << out;
        Counts expected = withPrefix(found, "traps@");
        ASSERT_EQ(expected.size(), 2u) << out;
        if (std::string(c.out) == "retrapped")
            for (const auto& [key, n] : withPrefix(found, "now@"))
                expected["traps@" + key.substr(4)] = n;
        EXPECT_EQ(withPrefix(said, "traps@"), expected) << out;
        EXPECT_EQ(at(said, "traps"),
                  at(found, "traps") + (std::string(c.out) == "retrapped"
                                            ? at(found, "held@2") + at(found, "held@4")
                                            : 0))
            << out;
    }
}

// Pages trapped before without a conversion ("SpotMap = 0"), trapped again ("Retrap = 1") with
// the installed set's conversion: the page's traps come off, what they kept of the page comes
// back and is converted, and the page is trapped anew. What the run says it converted on each
// page is what the walk finds between the contents the trapper kept before and after, and the
// trapped page paints in the colours of those it keeps now.
TEST(BatchCounts, ARetrapConvertsWhatTheTrapsKeptOfThePage) {
    fptest::TempDir dir;
    const std::vector<fs::path> files = producerFiles(dir / "producers");
    ASSERT_FALSE(files.empty());
    const fs::path user = dir / "user";
    fs::create_directories(user);
    auto run = [&](const std::vector<fs::path>& inputs, const char* params, const fs::path& out) {
        const auto r = runBatch(user, "KRVS_BATCH_Trap_21", params, out, inputs);
        EXPECT_EQ(r.exitCode, 0) << r.out;
        return r.out;
    };
    run(files, "SpotMap = 0\n", dir / "first");
    std::vector<fs::path> trapped;
    for (const fs::path& f : files)
        trapped.push_back(dir / "first" / f.filename());
    const std::string out = run(trapped, "Retrap = 1\n", dir / "again");
    const auto printed = printedCounts(out);
    const auto walked = walkedCounts(trapped, dir / "again", Pages::Too);
    long held = 0, converted = 0;
    for (const fs::path& f : trapped) {
        const std::string name = f.filename().string();
        SCOPED_TRACE(name);
        ASSERT_EQ(walked.count(name), 1u);
        const Counts found = countsOf(walked, name);
        expectPagesAsWalked(countsOf(printed, name), found, out);
        for (const auto& [key, n] : withPrefix(found, "held@")) {
            const std::string page = key.substr(key.find('@'));
            ++held;
            converted += at(found, ("content" + page).c_str());
        }
    }
    // The first run trapped pages the second converts on.
    EXPECT_GT(held, 0);
    EXPECT_GT(converted, 0);
}
