// The four batch commands that read page content (colour conversion, trapping with and without
// its spot mapping, spot colours, coating) over hand-made hostile files: a form that paints itself,
// A paints B paints A, a tiling pattern whose cell paints with itself, a Type 3 glyph that shows
// itself, a soft mask that sets itself, an annotation appearance that draws itself, fifty nested
// forms, 20,000 nested saves (the interpreter holds 10,000 open; tests/support/hostile_pages.py, as
// the document services meet them). Every command refuses each such file with exit code 1 and one
// text, naming the page and the cycle; none writes anything for it and each input stays as it was.
// Thirty-nine nested forms, and shared resources that name the form that uses them, are done by
// every command, and what they write passes qpdf --check and draws in mutool without a complaint.
// Damaged content gets one verdict from every command too: arrays nested 10,000 deep, a form
// whose colour space resource is missing, garbled Flate data of a page, a form's Flate data cut
// short, a file of object streams cut at 90 % (a page's content lost) are refused with exit
// code 1 naming the page and the damage (mutool reports an error on each); a file whose
// cross-reference offset is wrong and one cut at 90 % whose content survives are repaired, said
// as such, and done, and what is written passes qpdf --check and draws in mutool without one.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/hostile_pages.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

// An error or warning line of mutool's, other than its build's lack of colour management.
bool complaint(const std::string& said) {
    size_t at = 0;
    while (at < said.size()) {
        const size_t end = std::min(said.find('\n', at), said.size());
        const std::string line = said.substr(at, end - at);
        if ((line.find("error: ") != std::string::npos ||
             line.find("warning: ") != std::string::npos) &&
            line.find("ICC support") == std::string::npos)
            return true;
        at = end + 1;
    }
    return false;
}

using Verdict = fptest::DamagedPage;

// A batch command that reads page content, with the parameters it needs.
struct Command {
    const char* name;
    std::vector<std::string> params;
    // fphost running it over the files into out, with the user folder given.
    std::vector<std::string> argv(const fs::path& user, const fs::path& out,
                                  const std::vector<std::string>& files) const {
        std::vector<std::string> a = {"env", "KV_STD_USERDATA=" + user.string(),
                                      (fptest::binaryDir() / "bin" / "fphost").string(), "batch",
                                      name};
        a.insert(a.end(), params.begin(), params.end());
        a.insert(a.end(), {"-o", out.string()});
        a.insert(a.end(), files.begin(), files.end());
        return a;
    }
};

// The four commands, the coating's colour given in dir/coating.txt; with unmappedTrap trapping
// also without the spot mapping (dir/unmapped.txt), whose colour conversion reads the page first.
std::vector<Command> contentCommands(const fs::path& dir, bool unmappedTrap) {
    std::vector<Command> commands = {{"KRVS_BATCH_CMM_21", {}}, {"KRVS_BATCH_Trap_21", {}}};
    if (unmappedTrap)
        commands.push_back({"KRVS_BATCH_Trap_21", {"--params", (dir / "unmapped.txt").string()}});
    commands.push_back({"KRVS_BATCH_Spot_21", {}});
    commands.push_back({"KRVS_BATCH_Varnish_21", {"--params", (dir / "coating.txt").string()}});
    return commands;
}

// Runs the four commands over the files in dir, each into a folder of its own, and checks each
// file's verdict: refused naming what it says, nothing written, the input as it was; or done,
// what is written passing qpdf --check and drawing in mutool without a complaint.
void expectVerdicts(const fs::path& dir, const std::vector<Verdict>& verdicts) {
    const fs::path user = dir / "user";
    fs::create_directories(user);
    fptest::writeFile(dir / "coating.txt", "VarnishCName = Varnish\n");
    fptest::writeFile(dir / "unmapped.txt", "SpotMap = 0\n");
    std::vector<std::string> files, before;
    for (const Verdict& v : verdicts) {
        files.push_back((dir / v.file).string());
        before.push_back(fptest::readFile(dir / v.file));
    }
    for (const Command& c : contentCommands(dir, true)) {
        SCOPED_TRACE(c.name);
        const fs::path out = dir / (std::string(c.name) + std::to_string(c.params.size()));
        const auto r = fptest::runProgram(c.argv(user, out, files));
        EXPECT_EQ(r.exitCode, 1) << r.out;
        for (size_t i = 0; i < verdicts.size(); ++i) {
            const Verdict& v = verdicts[i];
            SCOPED_TRACE(v.file);
            const std::string file = files[i];
            EXPECT_EQ(fptest::readFile(file), before[i]);
            if (v.says.empty()) {
                if (v.repaired) {
                    EXPECT_NE(r.out.find(file + ": warning: repaired: "), std::string::npos)
                        << r.out;
                }
                EXPECT_NE(r.out.find(file + ": done"), std::string::npos) << r.out;
                const fs::path written = out / v.file;
                ASSERT_TRUE(fs::exists(written)) << r.out;
                const auto check = fptest::runProgram({"qpdf", "--check", written.string()});
                EXPECT_EQ(check.exitCode, 0) << check.out;
                const auto draw = fptest::runProgram(
                    {"mutool", "draw", "-o", (dir / "page.png").string(), written.string()});
                EXPECT_EQ(draw.exitCode, 0) << draw.out;
                EXPECT_FALSE(complaint(draw.out)) << draw.out;
                continue;
            }
            // Every command says it alike, the page named once.
            const size_t at = r.out.find(file + ": error: ");
            ASSERT_NE(at, std::string::npos) << r.out;
            const std::string line = r.out.substr(at, r.out.find('\n', at) - at);
            EXPECT_EQ(line.find(file + ": error: The page content could not be read: " + v.says),
                      0u)
                << line;
            EXPECT_NE(r.out.find(file + ": failed"), std::string::npos) << r.out;
            // The refusal is said once (a repair beside it is a fact of its own).
            size_t said = 0;
            for (size_t p = r.out.find(file + ": error: "); p != std::string::npos;
                 p = r.out.find(file + ": error: ", p + 1))
                ++said;
            EXPECT_EQ(said, 1u) << r.out;
            EXPECT_EQ(r.out.find(file + ": warning: An object could not be converted"),
                      std::string::npos)
                << r.out;
            EXPECT_FALSE(fs::exists(out / v.file));
        }
    }
}

} // namespace

TEST(BatchContentWalk, EveryCommandRefusesCyclesAndDeepNestingWithOneText) {
    fptest::TempDir dir;
    const auto made = fptest::makeHostilePages(dir.path());
    ASSERT_EQ(made.exitCode, 0) << made.out;
    std::vector<Verdict> verdicts;
    for (const fptest::HostilePage& h : fptest::kHostilePages)
        verdicts.push_back({h.file, h.says.empty() ? "" : "page 1: " + h.says});
    expectVerdicts(dir.path(), verdicts);
}

TEST(BatchContentWalk, EveryCommandGivesDamagedContentOneVerdict) {
    fptest::TempDir dir;
    const auto made = fptest::makeHostilePages(dir.path(), true);
    ASSERT_EQ(made.exitCode, 0) << made.out;
    for (const Verdict& v : fptest::kDamagedPages) {
        if (v.says.empty())
            continue;
        // An independent reader finds the damage too.
        const auto draw = fptest::runProgram(
            {"mutool", "draw", "-o", (dir / "input.png").string(), (dir / v.file).string()});
        EXPECT_TRUE(complaint(draw.out)) << v.file << ": " << draw.out;
    }
    expectVerdicts(dir.path(), std::vector<Verdict>(std::begin(fptest::kDamagedPages),
                                                    std::end(fptest::kDamagedPages)));
}

namespace {

// Reads the converted images of imagebomb.pdf with qpdf and numpy, row by row: the bomb's size
// and space, and every row's pixels those of its row in the reference image of the same colours
// (converted whole, as any small image is). Prints what differs; nothing when all agree.
const char* const kImageBombCheck = R"(
import json, subprocess, sys
import numpy as np
f = sys.argv[1]
info = json.loads(subprocess.run(['qpdf', '--json', '--json-key=pages', f], check=True,
                                  capture_output=True).stdout)
images = {i['name']: i for i in info['pages'][0]['images']}
def data(name):
    obj = images[name]['object'].split()[0]
    return subprocess.Popen(['qpdf', '--show-object=' + obj, '--filtered-stream-data', f],
                            stdout=subprocess.PIPE)
bomb, ref = images['/Im'], images['/Ref']
for i in (bomb, ref):
    if i['colorspace'] != '/DeviceCMYK' or i['bitspercomponent'] != 8:
        print(i['name'], 'is', i['colorspace'], i['bitspercomponent'])
if (bomb['width'], bomb['height']) != (5400, 5400):
    print('bomb size', bomb['width'], bomb['height'])
r = data('/Ref')
rows = np.frombuffer(r.stdout.read(), dtype=np.uint8).reshape(3, 256, 4)
want = [np.tile(rows[0][:1], (5400, 1)), rows[1][np.arange(5400) % 256],
        np.tile(rows[2][:1], (5400, 1))]
p = data('/Im')
for y in range(5400):
    row = np.frombuffer(p.stdout.read(5400 * 4), dtype=np.uint8)
    if row.size != 5400 * 4:
        print('the data ends at row', y)
        break
    w = want[0 if y < 2700 else 1 if y < 2710 else 2]
    if not np.array_equal(row.reshape(5400, 4), w):
        print('row', y, 'differs:', row[:8], w[0])
        break
if p.stdout.read(1):
    print('data beyond the last row')
p.wait()
)";

} // namespace

// A Flate bomb image (117 MB of CMYK from 0.1 MB, beyond what a run holds whole) converts row by
// row, repeated rows once: every row as the reference image's same colours convert, read back by
// qpdf and numpy; the other commands leave it.
TEST(BatchContentWalk, AFlateBombImageConvertsRowByRow) {
    fptest::TempDir dir;
    const auto made = fptest::makeImageBomb(dir.path());
    ASSERT_EQ(made.exitCode, 0) << made.out;
    const fs::path user = dir / "user", file = dir / "imagebomb.pdf";
    fs::create_directories(user);
    fptest::writeFile(dir / "coating.txt", "VarnishCName = Varnish\n");
    const std::string before = fptest::readFile(file);
    for (const Command& c : contentCommands(dir.path(), false)) {
        SCOPED_TRACE(c.name);
        const fs::path out = dir / c.name;
        const auto r = fptest::runProgram(c.argv(user, out, {file.string()}));
        ASSERT_EQ(r.exitCode, 0) << r.out;
        EXPECT_EQ(r.out.find(": warning: "), std::string::npos) << r.out;
        EXPECT_EQ(fptest::readFile(file), before);
        const fs::path written = out / "imagebomb.pdf";
        ASSERT_TRUE(fs::exists(written)) << r.out;
        const auto check = fptest::runProgram({"qpdf", "--check", written.string()});
        EXPECT_EQ(check.exitCode, 0) << check.out;
        if (std::string(c.name) == "KRVS_BATCH_CMM_21") {
            const auto read =
                fptest::runProgram({fptest::python3(), "-c", kImageBombCheck, written.string()});
            EXPECT_EQ(read.exitCode, 0) << read.out;
            EXPECT_EQ(read.out, "");
        }
    }
}

namespace {

// 150 ReportLab pages in object streams (whole.pdf) and the same file cut at 90 % (cut.pdf):
// page 136 loses the end of its content, the contents of the pages after it are gone. Prints,
// from qpdf's reading of the whole file, each page's content object numbers, a line a page.
const char* const kCutFile = R"(
import json, subprocess, sys
from reportlab.pdfgen import canvas
d = sys.argv[1]
c = canvas.Canvas(d + '/made.pdf', pagesize=(200, 200), invariant=1)
for i in range(150):
    c.setFillColorCMYK(0.5, 0, 0, 0)
    c.rect(10, 10, 80, 80, fill=1, stroke=0)
    c.setFont('Helvetica', 20)
    c.drawString(20, 150, 'Page %d' % (i + 1))
    c.showPage()
c.save()
subprocess.run(['qpdf', '--object-streams=generate', d + '/made.pdf', d + '/whole.pdf'],
               check=True)
data = open(d + '/whole.pdf', 'rb').read()
open(d + '/cut.pdf', 'wb').write(data[:len(data) * 9 // 10])
info = json.loads(subprocess.run(['qpdf', '--json', '--json-key=pages', d + '/whole.pdf'],
                                 check=True, capture_output=True).stdout)
for p in info['pages']:
    print(' '.join(c.split()[0] for c in p['contents']))
)";

} // namespace

// A run refused at a damaged page says nothing of the pages after it: no warning names an
// object of their content, which no command reads (qpdf names each page's content objects in
// the whole file). Trapping is left out: its colour step reads the other pages' content
// itself, to find what they share with the page it converts.
TEST(BatchContentWalk, ARefusedRunNamesNoObjectOfThePagesAfterTheDamage) {
    fptest::TempDir dir;
    const auto made = fptest::runProgram({fptest::python3(), "-c", kCutFile, dir.path().string()});
    ASSERT_EQ(made.exitCode, 0) << made.out;
    std::vector<std::set<std::string>> contents;
    std::istringstream lines(made.out);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream numbers(line);
        contents.emplace_back(std::istream_iterator<std::string>(numbers),
                              std::istream_iterator<std::string>());
    }
    ASSERT_EQ(contents.size(), 150u) << made.out;
    const fs::path user = dir / "user", file = dir / "cut.pdf";
    fs::create_directories(user);
    fptest::writeFile(dir / "coating.txt", "VarnishCName = Varnish\n");
    for (const Command& c : contentCommands(dir.path(), false)) {
        if (std::string(c.name) == "KRVS_BATCH_Trap_21")
            continue;
        SCOPED_TRACE(c.name);
        const auto r = fptest::runProgram(c.argv(user, dir / c.name, {file.string()}));
        EXPECT_EQ(r.exitCode, 1) << r.out;
        std::smatch m;
        ASSERT_TRUE(std::regex_search(r.out, m, std::regex("could not be read: page (\\d+): ")))
            << r.out;
        const size_t refused = std::stoul(m[1]);
        ASSERT_LT(refused, contents.size());
        std::set<std::string> after;
        for (size_t p = refused; p < contents.size(); ++p)
            after.insert(contents[p].begin(), contents[p].end());
        const std::regex named("object (\\d+) could not be read");
        for (auto it = std::sregex_iterator(r.out.begin(), r.out.end(), named);
             it != std::sregex_iterator(); ++it)
            EXPECT_EQ(after.count((*it)[1]), 0u) << (*it)[0] << "\n" << r.out;
    }
}
