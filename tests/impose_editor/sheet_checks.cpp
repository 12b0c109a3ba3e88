/*
 * Turns the output of outside PDF and PostScript tools into plain values that tests can compare.
 * The readers run a tool, or leave that to readerPages, and pick the figures they need out of what
 * comes back. Where a tool is run here, a bad exit code fails the test through EXPECT_EQ but does
 * not end the function, so a caller can still receive an empty or partial result. The functions
 * share no state and can be called in any order.
 */
#include "sheet_checks.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>

#include "support/reader_boxes.h"
#include "support/test_support.h"

namespace impotest {

namespace fs = std::filesystem;

// A page line opens a new entry and the word lines after it fill that entry, so a page without
// words keeps its empty place and index 0 is page 1. A box from 10, 20 to 30, 40 gets the centre
// 20, 30.
std::vector<std::vector<Word>> wordsPerPage(const fs::path& pdf) {
    const fptest::RunResult r = fptest::runProgram({"pdftotext", "-bbox", pdf.string(), "-"});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    std::vector<std::vector<Word>> pages;
    // A word on the page's edge may start a hair below 0: its sign must not drop it.
    std::regex page("<page "), word("<word xMin=\"([-0-9.]+)\" yMin=\"([-0-9.]+)\" "
                                    "xMax=\"([-0-9.]+)\" yMax=\"([-0-9.]+)\">([^<]*)</word>");
    std::istringstream in(r.out);
    std::string line;
    while (std::getline(in, line)) {
        if (std::regex_search(line, page))
            pages.emplace_back();
        std::smatch m;
        if (std::regex_search(line, m, word) && !pages.empty()) {
            const double x1 = std::stod(m[1]), y1 = std::stod(m[2]), x2 = std::stod(m[3]),
                         y2 = std::stod(m[4]);
            pages.back().push_back({m[5], (x1 + x2) / 2, (y1 + y2) / 2, {x1, y1, x2, y2}});
        }
    }
    return pages;
}

std::vector<std::vector<double>> mediaBoxes(const fs::path& pdf) {
    std::vector<std::vector<double>> boxes;
    // A page without a MediaBox adds nothing, so the result can be shorter than the document.
    for (const fptest::ReaderPage& page : fptest::readerPages(pdf))
        if (const auto m = page.boxes.find("MediaBox"); m != page.boxes.end())
            boxes.push_back(m->second);
    return boxes;
}

std::string pageText(const fs::path& pdf, int page) {
    const std::string n = std::to_string(page);
    const fptest::RunResult r =
        fptest::runProgram({"pdftotext", "-f", n, "-l", n, pdf.string(), "-"});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    std::string out;
    std::istringstream in(r.out);
    // Reading by >> also swallows line ends and the form feed after a page: "a\n b\f" becomes "a
    // b".
    for (std::string w; in >> w;)
        out += (out.empty() ? "" : " ") + w;
    return out;
}

SheetInk readInk(const fs::path& pdf, int page) {
    const fptest::RunResult r = fptest::runProgram(
        {fptest::python3(),
         (fptest::sourceDir() / "tests/impose_editor/support/sheet_ink.py").string(), pdf.string(),
         std::to_string(page)});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    SheetInk out;
    std::istringstream in(r.out);
    for (std::string line; std::getline(in, line);) {
        std::istringstream v(line);
        std::string what;
        v >> what;
        Rect b{};
        if (what == "sheet")
            v >> out.width >> out.height;
        else if (what == "ink")
            v >> out.inkInside >> out.inkOutside;
        else if (v >> b.x1 >> b.y1 >> b.x2 >> b.y2)
            (what == "trim" ? out.trims : out.marks).push_back(b);
    }
    return out;
}

// At 72 dpi one pixel is one point, so r serves directly as array indices, rows (y) first. The end
// is taken one further because slices exclude it: y from 10.2 to 12.7 covers rows 10 to 12.
// Clamping at 0 matters, since numpy counts negative indices from the far end.
long darkPixelsIn(const fs::path& pdf, int page, const Rect& r) {
    const std::string script = R"(
import subprocess, sys, tempfile
import numpy
from PIL import Image
pdf, page, x1, y1, x2, y2 = sys.argv[1], sys.argv[2], *map(float, sys.argv[3:7])
with tempfile.TemporaryDirectory() as tmp:
    png = tmp + "/page.png"
    subprocess.run(["mutool", "draw", "-q", "-r", "72", "-c", "gray", "-o", png, pdf, page],
                   check=True, capture_output=True)
    grey = numpy.asarray(Image.open(png).convert("L")).astype(int)
box = grey[max(int(y1), 0):max(int(y2 + 1), 0), max(int(x1), 0):max(int(x2 + 1), 0)]
print(int((box < 128).sum()))
)";
    const fptest::RunResult out = fptest::runProgram(
        {fptest::python3(), "-c", script, pdf.string(), std::to_string(page), std::to_string(r.x1),
         std::to_string(r.y1), std::to_string(r.x2), std::to_string(r.y2)});
    EXPECT_EQ(out.exitCode, 0) << out.out;
    // After a failure the output may be an error text, on which stol would throw; -1 cannot be
    // mistaken for a count.
    return out.exitCode == 0 ? std::stol(out.out) : -1;
}

std::vector<int> psbookOrder(const fs::path& folder, int pages, int signature) {
    std::string ps = "%!PS-Adobe-3.0\n%%Pages: " + std::to_string(pages) + "\n%%EndComments\n";
    // The number is written as label and as ordinal. The pattern below reads the label, the first
    // field, which still names the source page after reordering.
    for (int i = 1; i <= pages; ++i)
        ps += "%%Page: " + std::to_string(i) + " " + std::to_string(i) + "\nshowpage\n";
    ps += "%%Trailer\n%%EOF\n";
    const fs::path in = folder / "psbook-in.ps", out = folder / "psbook-out.ps";
    fptest::writeFile(in, ps);
    const fptest::RunResult book = fptest::runProgram(
        {"psbook", "-q", "-s" + std::to_string(signature), in.string(), out.string()});
    EXPECT_EQ(book.exitCode, 0) << book.out;
    std::vector<int> order;
    std::istringstream text(fptest::readFile(out));
    std::string line;
    const std::regex label("^%%Page: \\(?([0-9]+|\\*)\\)? ");
    while (std::getline(text, line)) {
        std::smatch m;
        // An asterisk marks an added blank: 6 pages in a signature of 8 give two zeros.
        if (std::regex_search(line, m, label))
            order.push_back(m[1] == "*" ? 0 : std::stoi(m[1]));
    }
    return order;
}

} // namespace impotest
