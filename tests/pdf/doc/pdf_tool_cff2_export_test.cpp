/*
 * Checks the export of die lines as CFF2 text, largely by round trips: die text is converted into
 * a page, the page is written out, and the L and A records of the output are compared as numbers.
 * Exported runs this chain in its constructor and keeps the tool, the messages and the folder for
 * further checks. The table from dieInks() decides what is written, since a line needs an ink
 * listed there, and the ink's purpose sets the line type. Other tests call the curve writer
 * directly, start from drawn PDF content or make the write fail.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cmath>
#include <csignal>
#include <fstream>
#include <sstream>

#include "color/s_col_table.h"
#include "color/s_color.h"
#include "pdf/doc/cff2_converter.h"
#include "pdf/doc/cff2_writer.h"
#include "pdf/doc/pdf_tool.h"
#include "pdf/doc/support/doc_fixture.h"

namespace fs = std::filesystem;
using namespace costest;
using namespace doctest;

namespace {

// One line or arc of the output. Pointage and line type are dropped on reading, so comparing
// records says nothing about them.
struct Record {
    char kind;             // 'L' or 'A'
    std::vector<double> v; // L: x1 y1 x2 y2; A: x1 y1 x2 y2 cx cy dir
};

std::vector<Record> readRecords(const fs::path& file) {
    std::vector<Record> out;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        // The comma is checked because "LL,0,0" starts with an L too but is no line record.
        if (line.size() < 2 || line[1] != ',' || (line[0] != 'L' && line[0] != 'A'))
            continue;
        std::vector<double> f;
        std::stringstream s(line.substr(2));
        std::string item;
        while (std::getline(s, item, ','))
            f.push_back(std::strtod(item.c_str(), nullptr));
        Record r{line[0], {}};
        // In "L,1,1,0,10,10,90,10" the first three numbers are skipped and the next four go to v.
        // A record that is too short keeps an empty v, so it still counts but matches nothing.
        const size_t n = line[0] == 'L' ? 4 : 7;
        if (f.size() >= 3 + n)
            r.v.assign(f.begin() + 3, f.begin() + 3 + n);
        out.push_back(r);
    }
    return out;
}

// Die-line inks: purpose 101 gives line type 1, 102 line type 2.
SColTable dieInks() {
    SColTable inks;
    const double cmyk[4] = {0, 1, 1, 0};
    auto add = [&](const char* name, int purpose) {
        auto ink = std::make_unique<SColor>(name, kColorDieline, 4, cmyk, -1.0);
        ink->setPurpose(purpose);
        // The table takes ownership, so the purpose has to be set before the move.
        inks.add(std::move(ink));
    };
    add("CFF2-Cutting", 101);
    add("CFF2-Creasing", 102);
    return inks;
}

// converted and ok are separate so that a test can tell input that was not converted from a page
// that was not written. info stands above tool, which is given its address.
struct Exported {
    Exported(const std::string& die, const char* name = nullptr) {
        bindHost();
        // The tool starts without a document; the converter supplies what is then written as page
        // 0.
        tool = std::make_unique<PDFTool>(nullptr, FilePath(), &info, nullptr, nullptr, FilePath());
        CFF2Converter converter(die.data(), die.size());
        converted = converter.convert(*tool, -1);
        SColTable inks = dieInks();
        ok = converted && tool->writePageToFile(0, inks, FilePath(file().c_str()), 1.0, 0, name);
    }
    fs::path file() const { return dir / "out.cf2"; }
    fptest::TempDir dir;
    AnyInfo info;
    std::unique_ptr<PDFTool> tool;
    bool converted = false;
    bool ok = false;
};

// Header records go inside MAIN ahead of the drawing, and subroutines follow its END, so main
// calls a SUB that is defined further down.
std::string die(const std::string& header, const std::string& main, const std::string& subs) {
    return "$BOF\nV2\nORDER\nEND\nMAIN,T\n" + header + main + "END\n" + subs + "$EOF\n";
}

} // namespace

TEST(PDFToolCFF2Export, DieFilesKeepTheirGeometryWhenReadAndWrittenBack) {
    const double in = 25.4;
    // want is in millimetres whatever the input unit. In the nested case OUT sits at (100, 20) and
    // calls IN at (10, 0), so IN's line runs from x 110 to 130 at y 20. SCALE,2,3 turns (10, 10)
    // into (20, 30) and (20, 15) into (40, 45). The T record has no entry in want, as text must
    // not become lines or arcs.
    struct Case {
        const char* name;
        std::string die;
        std::vector<Record> want; // millimetres
    } cases[] = {
        {"lines and arcs, mm",
         die("UM\nLL,0,0\nUR,200,150\n",
             "L,1,1,0,10,10,90,10\nA,1,2,0,70,50,50,70,50,50,1\nA,1,1,0,130,70,150,50,130,50,-1\n"
             "T,1,1,0,10,100,0,5,0\nDie 7\n",
             ""),
         {{'L', {10, 10, 90, 10}},
          {'A', {70, 50, 50, 70, 50, 50, 1}},
          {'A', {130, 70, 150, 50, 130, 50, -1}}}},
        {"nested subroutines",
         die("UM\n", "C,OUT,100,20,0,1,1\n",
             "SUB,OUT\nC,IN,10,0,0,1,1\nL,1,1,0,0,0,0,30\nEND\nSUB,IN\nL,1,2,0,0,0,20,0\nEND\n"),
         {{'L', {110, 20, 130, 20}}, {'L', {100, 20, 100, 50}}}},
        {"inches",
         die("UI\n", "L,1,1,0,1,1,3,1\nA,1,1,0,3,2,2,3,2,2,1\n", ""),
         {{'L', {in, in, 3 * in, in}}, {'A', {3 * in, 2 * in, 2 * in, 3 * in, 2 * in, 2 * in, 1}}}},
        {"two scale factors",
         die("UM\nSCALE,2,3\n", "L,1,1,0,10,10,20,15\n", ""),
         {{'L', {20, 30, 40, 45}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Exported e(c.die);
        ASSERT_TRUE(e.converted);
        ASSERT_TRUE(e.ok) << messages(e.info);
        const std::vector<Record> got = readRecords(e.file());
        // Together with the search below, the equal count demands exactly the wanted records, in
        // whatever order they were written.
        EXPECT_EQ(got.size(), c.want.size()) << fptest::readFile(e.file());
        for (const Record& w : c.want) {
            bool found = false;
            for (const Record& g : got) {
                if (g.kind != w.kind || g.v.size() != w.v.size())
                    continue;
                bool same = true;
                // Values are compared in place, so a line written from end to start or an arc
                // turning the other way does not match.
                for (size_t i = 0; i < w.v.size(); ++i)
                    same = same && std::fabs(g.v[i] - w.v[i]) <= 0.01;
                found = found || same;
            }
            EXPECT_TRUE(found) << w.kind << " " << w.v[0] << " " << w.v[1] << "\n"
                               << fptest::readFile(e.file());
        }
        // The file reads back.
        const std::string text = fptest::readFile(e.file());
        CFF2Converter back(text.data(), text.size());
        EXPECT_TRUE(back.isValid());
        EXPECT_TRUE(back.convert(*e.tool, -1));
    }
}

TEST(PDFToolCFF2Export, NamesEmptyPagesAndUnwritableTargets) {
    const std::string lines = die("UM\n", "L,1,1,0,10,10,90,10\n", "");
    {
        Exported e(lines);
        ASSERT_TRUE(e.ok);
        // No name given: the file name without extension, cut to 8 characters and cleaned.
        const fs::path named = e.dir / "my die.rev.cf2";
        SColTable inks = dieInks();
        // "my die.rev" is cut to "my die.r", then the blank and the dot become underscores.
        ASSERT_TRUE(e.tool->writePageToFile(0, inks, FilePath(named.c_str()), 1, 0, nullptr));
        EXPECT_NE(fptest::readFile(named).find("SUB,my_die_r\n"), std::string::npos);
        // MAIN calls the subroutine under the same name, at the origin and at scale 1.
        EXPECT_NE(fptest::readFile(e.file()).find("C,out,0.0,0.0,0.0,1.0,1.0\n"),
                  std::string::npos);
    }
    {
        // Only a line type the table does not list: nothing to write, no file.
        Exported e(die("UM\n", "L,1,7,0,10,10,90,10\n", ""));
        EXPECT_TRUE(e.converted);
        EXPECT_FALSE(e.ok);
        EXPECT_FALSE(fs::exists(e.file()));
        // The return value alone tells that there was nothing to write; no message is added.
        EXPECT_EQ(e.info.count(), 0);
    }
    {
        // A write that fails half way (the file size limit): error 57, the old file stays.
        Exported e(lines);
        ASSERT_TRUE(e.ok);
        const std::string before = fptest::readFile(e.file());
        SColTable inks = dieInks();
        struct rlimit saved;
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
        // Exceeding the limit raises SIGXFSZ, which ends the process by default. Ignored, it lets
        // the write fail with an error the exporter can report.
        void (*oldHandler)(int) = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = saved;
        // Lowering just the soft limit allows it to be raised again without privileges.
        small.rlim_cur = 64;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        const bool written =
            e.tool->writePageToFile(0, inks, FilePath(e.file().c_str()), 2, 0, "X");
        // The limit holds for the whole process, so it is lifted before the checks, which may need
        // to write output themselves.
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, oldHandler);
        EXPECT_FALSE(written);
        EXPECT_EQ(codes(e.info), (std::vector<int>{57}));
        EXPECT_EQ(fptest::readFile(e.file()), before);
        // A folder that does not exist: error 57, no file.
        EXPECT_FALSE(
            e.tool->writePageToFile(0, inks, FilePath((e.dir / "no/x.cf2").c_str()), 2, 0, "X"));
        EXPECT_EQ(codes(e.info), (std::vector<int>{57, 57}));
        // The one entry is out.cf2, so the failed writes left no partial file behind.
        EXPECT_EQ(std::distance(fs::directory_iterator(e.dir.path()), fs::directory_iterator()), 1);
    }
}

TEST(PDFToolCFF2Export, BeziersBecomeLinesAndArcs) {
    char out[4096];
    struct Case {
        const char* name;
        double p[8];
        // A null want leaves the split open and asks for two or more records.
        const char* want; // record kinds in order
    } cases[] = {
        {"straight", {0, 0, 10, 0, 20, 0, 30, 0}, "L"},
        {"zero length", {5, 5, 5, 5, 5, 5, 5, 5}, ""},
        // A quarter circle of radius 100 around the origin, counterclockwise.
        {"quarter", {100, 0, 100, 55.2285, 55.2285, 100, 0, 100}, "A"},
        {"s-shape", {0, 0, 100, 100, 0, 100, 100, 0}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The result is the number of characters written. The zero length curve gives 0, which is
        // a success as well. The quarter's handles of 55.2285 are the usual 0.552285 of the radius
        // 100, so a single arc fits.
        const int n = writeCFF2Curve(nullptr, out, sizeof out, c.p, 1, 1);
        ASSERT_GE(n, 0);
        std::string kinds;
        std::istringstream lines(std::string(out, n));
        std::string line;
        while (std::getline(lines, line))
            kinds.push_back(line[0]);
        if (c.want)
            EXPECT_EQ(kinds, c.want);
        else
            EXPECT_GE(kinds.size(), 2u);
        if (std::string(c.name) == "quarter") {
            EXPECT_NE(std::string(out, n).find(",0.00,0.00,+1,0,0"), std::string::npos)
                << std::string(out, n);
        }
    }
    // 50 bytes are too few for the arc record, and the result is -1 instead of the length of a cut
    // one.
    EXPECT_EQ(writeCFF2Curve(nullptr, out, 50, cases[2].p, 1, 1), -1);
}

TEST(PDFToolCFF2Export, StrokesOfTheDieInksWithTheCallersPointage) {
    bindHost();
    fptest::TempDir dir;
    AnyInfo info;
    TestDoc doc(1);
    const double red[4] = {0, 1, 1, 0};
    // The separation has the name of an ink in dieInks(), which makes its strokes die lines.
    addSeparationSpace(doc, 0, "CS0", "CFF2-Cutting", red);
    // A stroke, a fill in the same ink (no die line) and a stroke under a scale.
    setContents(doc, 0,
                "/CS0 CS 1 SCN /CS0 cs 1 scn 2 w 72 72 m 144 72 l S\n200 200 50 50 re f\n"
                "q 2 0 0 2 0 0 cm 100 100 m 100 150 l S Q\n");
    PDFTool tool(doc.pd(), FilePath(), &info, nullptr, nullptr, FilePath());
    SColTable inks = dieInks();
    const fs::path file = dir / "die.cf2";
    double rect[4];
    ASSERT_TRUE(tool.writePageCFF2(0, inks, FilePath(file.c_str()), 2.5, 0, "die", rect))
        << messages(info);
    const std::string text = fptest::readFile(file);
    // Points to millimetres. The second stroke is drawn at scale 2, so (100, 100) to (100, 150)
    // becomes (200, 200) to (200, 300) in points.
    const double mm = 25.4 / 72;
    const std::vector<Record> got = readRecords(file);
    ASSERT_EQ(got.size(), 2u) << text;
    const std::vector<double> want[2] = {{72 * mm, 72 * mm, 144 * mm, 72 * mm},
                                         {200 * mm, 200 * mm, 200 * mm, 300 * mm}};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(got[i].kind, 'L');
        ASSERT_EQ(got[i].v.size(), 4u);
        for (size_t k = 0; k < 4; ++k)
            EXPECT_NEAR(got[i].v[k], want[i][k], 0.01);
    }
    // The caller's 2.5 is written although the stroke is 2 wide; purpose 101 gives the 1 after it.
    EXPECT_NE(text.find("\nL,2.5,1,0,"), std::string::npos) << text;
    // The box of what was written, in points.
    EXPECT_NEAR(rect[0], 72, 0.01);
    // The fill reaches x 250, so 200 shows that it is not part of the box. The stroke width does
    // not widen the box either.
    EXPECT_NEAR(rect[2], 200, 0.01);
    EXPECT_NEAR(rect[3], 300, 0.01);
    // The file reads back into a page drawing the same lines.
    PDFTool back(nullptr, FilePath(), &info, nullptr, nullptr, FilePath());
    CFF2Converter converter(text.data(), text.size());
    ASSERT_TRUE(converter.isValid());
    ASSERT_TRUE(converter.convert(back, -1)) << messages(info);
    const fs::path again = dir / "again.cf2";
    ASSERT_TRUE(back.writePageCFF2(0, inks, FilePath(again.c_str()), 2.5, 0, "die", rect));
    const std::vector<Record> twice = readRecords(again);
    ASSERT_EQ(twice.size(), got.size());
    // Here records are compared by position, so the order of the lines must survive the round trip
    // too.
    for (size_t i = 0; i < got.size(); ++i)
        for (size_t k = 0; k < 4; ++k)
            EXPECT_NEAR(twice[i].v[k], got[i].v[k], 0.01) << i;
}
