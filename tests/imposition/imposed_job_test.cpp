// Real jobs through the calculation road: numbered ReportLab pages with trim and bleed boxes
// imposed, the layout written into a job ticket by the result writer (xmllint), the sheets
// composed from that ticket by pikepdf, and the page numbers found by pdftotext where the
// hand-made table of the scheme puts them.
#include "imposition/impo_engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "jdf/link_index.h"
#include "jdf/partition_index.h"
#include "jobticket/page_distribution.h"
#include "jobticket/support/ticket_fixture.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;

fptest::RunResult jobScript(const std::vector<std::string>& args) {
    std::vector<std::string> cmd = {
        fptest::python3(),
        (fptest::sourceDir() / "tests/imposition/support/imposed_job.py").string()};
    cmd.insert(cmd.end(), args.begin(), args.end());
    return fptest::runProgram(cmd);
}

// The pages of a PDF made here, with the boxes the file gives them.
PagesMetaDataRec jobPages(const fs::path& pdf) {
    const fptest::RunResult r = jobScript({"boxes", pdf.string()});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    PagesMetaDataRec pages;
    std::istringstream in(r.out);
    std::string line;
    int n = 0;
    while (std::getline(in, line)) {
        std::istringstream v(line);
        PageMetaData p;
        p.pageNumber = ++n;
        p.documentNumber = 1;
        for (double* box : {p.mediaBox, p.trimBox, p.bleedBox})
            for (int i = 0; i < 4; ++i)
                v >> box[i];
        std::copy(p.mediaBox, p.mediaBox + 4, p.cropBox);
        pages.vPages.push_back(p);
    }
    return pages;
}

struct Placed {
    int sheet;   // 1-based
    char side;   // 'F' or 'B'
    int number;  // the page's own number
    double x, y; // where its number's centre must land on the surface
};

// Imposes the pages of pdf and writes the layout into a new ticket job.jdf in dir (checked
// with xmllint, its marks under dir/marks); answers the ticket's path.
fs::path writeJobTicket(const fs::path& dir, ImpoDataRec params, const fs::path& pdf,
                        PagesMetaDataRec pages) {
    JobDataRec job;
    ImpoDocumentRec doc;
    doc.url = L"file://" + pdf.wstring();
    doc.localPath = OSPath(pdf.wstring());
    job.vDocuments = {doc};
    job.jobName = L"Numbers";
    RIRI::ImpoDataOut out;
    EXPECT_EQ(RIRI::calculateImposition(params, job, pages, out), 0);

    const fs::path ticket = jttest::writeTicket(
        dir, "job.jdf",
        jttest::ticket(
            "", "Type=\"Combined\" Types=\"LayoutPreparation Imposition\" Status=\"Ready\""));
    RIRI::ImpoDataWriter writer;
    EXPECT_EQ(writer.put(OSPath(ticket.wstring()), out.result(), params, job,
                         RIRI::ImpoDataWriter::TicketOpening::OpenedHere, 0, 0,
                         (dir / "marks").wstring(), RIRI::ImpoDataWriter::TicketReference::Closed,
                         0),
              1);
    EXPECT_EQ(jttest::xmllintProblems(ticket), "");
    return ticket;
}

// Imposes the job of numbered pages (made as job.pdf in dir), writes its layout into a ticket
// (checked with xmllint) and composes the sheets from it: one page per surface written.
fs::path composeJob(const fs::path& dir, ImpoDataRec params, int pageCount) {
    const fs::path pdf = dir / "job.pdf";
    EXPECT_EQ(jobScript({"make", pdf.string(), std::to_string(pageCount)}).exitCode, 0);
    PagesMetaDataRec pages = jobPages(pdf);
    EXPECT_EQ(pages.vPages.size(), static_cast<std::size_t>(pageCount));
    const fs::path ticket = writeJobTicket(dir, params, pdf, pages);

    const fs::path sheets = dir / "sheets.pdf";
    const fptest::RunResult composed =
        jobScript({"compose", ticket.string(), pdf.string(), sheets.string()});
    EXPECT_EQ(composed.exitCode, 0) << composed.out;
    return sheets;
}

// Imposes the job, writes its layout, composes the sheets and compares each surface's numbers
// with the table (within 2 points).
void jobCheck(const fs::path& dir, ImpoDataRec params, int pageCount,
              const std::vector<Placed>& table) {
    const fs::path sheets = composeJob(dir, params, pageCount);
    ASSERT_FALSE(::testing::Test::HasFailure());
    const fptest::RunResult words = jobScript({"words", sheets.string()});
    ASSERT_EQ(words.exitCode, 0) << words.out;
    std::vector<std::string> surfaces;
    std::istringstream in(words.out);
    for (std::string line; std::getline(in, line);)
        surfaces.push_back(line);

    // The surfaces in the ticket's order: sheet by sheet, front before back (a side without
    // objects is not written).
    std::vector<std::pair<int, char>> order;
    for (const Placed& p : table)
        if (order.empty() || order.back() != std::make_pair(p.sheet, p.side))
            order.push_back({p.sheet, p.side});
    ASSERT_EQ(surfaces.size(), order.size()) << words.out;
    for (std::size_t k = 0; k < order.size(); ++k) {
        std::istringstream found(surfaces[k]);
        std::vector<std::string> got;
        for (std::string w; found >> w;)
            got.push_back(w);
        std::vector<std::string> want;
        for (const Placed& p : table)
            if (std::make_pair(p.sheet, p.side) == order[k])
                want.push_back(std::to_string(p.number));
        ASSERT_EQ(got.size(), want.size()) << surfaces[k];
        for (const Placed& p : table) {
            if (std::make_pair(p.sheet, p.side) != order[k])
                continue;
            bool seen = false;
            for (const std::string& w : got) {
                const auto at = w.find('@'), comma = w.find(',');
                if (w.substr(0, at) != std::to_string(p.number))
                    continue;
                const double x = std::stod(w.substr(at + 1, comma - at - 1));
                const double y = std::stod(w.substr(comma + 1));
                seen = seen || (std::fabs(x - p.x) <= 2 && std::fabs(y - p.y) <= 2);
            }
            EXPECT_TRUE(seen) << "page " << p.number << " at " << p.x << "," << p.y << " on sheet "
                              << p.sheet << p.side << ": " << surfaces[k];
        }
    }
}

// The default parameters on a medium of w x h points; page sizes from the documents.
ImpoDataRec jobParams(double w, double h) {
    RIRI::ImpoDataIn in;
    in.setDefault();
    ImpoLayoutParams& L = in.params().PrintLayout;
    for (MediaTypeRec& m : L.Media.theMConfigInfo.vMediaTypes) {
        m.dimension[0] = w;
        m.dimension[1] = h;
        const double a[4] = {0, 0, w, h};
        std::copy(a, a + 4, m.printableArea);
    }
    L.Media.Body.dimension[0] = w;
    L.Media.Body.dimension[1] = h;
    L.vMasterPages[0].pagePositionMode = 3;
    return in.params();
}

// A page's number sits at (307.5, 421) of its 615 x 862 page, whose trim box starts at 10.
constexpr double kNumberX = 297.5, kNumberY = 411;

} // namespace

TEST(ImposedJob, TwoByTwoNUpOfNumberedPages) {
    fptest::TempDir dir;
    ImpoDataRec params = jobParams(1190, 1684);
    ImpoLayoutParams& L = params.PrintLayout;
    L.pageDistributionType = PageDistribution::kConsecutive;
    L.stepDocsX = L.stepDocsY = 2;
    L.sequentialStepRepeat = 0;
    std::vector<Placed> table;
    for (int k = 0; k < 8; ++k) {
        const int cell = k % 4, column = cell % 2, top = cell < 2;
        table.push_back({k / 4 + 1, 'F', k + 1, kNumberX + 595 * column, kNumberY + 842 * top});
    }
    jobCheck(dir.path(), params, 8, table);
}

TEST(ImposedJob, SaddleStitchedBookletOfEight) {
    fptest::TempDir dir;
    ImpoDataRec params = jobParams(1190, 842);
    ImpoLayoutParams& L = params.PrintLayout;
    L.pageDistributionType = PageDistribution::kSaddleStitched;
    L.FoldingSchema.numberUpX = 2;
    L.FoldingSchema.numberUpY = 1;
    L.spreadType = 2;
    L.stepDocsX = L.stepDocsY = 0;
    const int32_t ords[4] = {3, 0, 1, 2};
    for (int k = 0; k < 4; ++k)
        L.FoldingSchema.pages[k + 1].index = ords[k];
    // Outer form 8 | 1, its back 2 | 7; inner form 6 | 3, its back 4 | 5.
    const double left = kNumberX, right = kNumberX + 595;
    const std::vector<Placed> table = {
        {1, 'F', 8, left, kNumberY},  {1, 'F', 1, right, kNumberY}, {1, 'B', 2, left, kNumberY},
        {1, 'B', 7, right, kNumberY}, {2, 'F', 6, left, kNumberY},  {2, 'F', 3, right, kNumberY},
        {2, 'B', 4, left, kNumberY},  {2, 'B', 5, right, kNumberY},
    };
    jobCheck(dir.path(), params, 8, table);
}

// Step and repeat 3 x 2 of one page: every cell of the press sheet shows it.
TEST(ImposedJob, StepAndRepeatThreeByTwo) {
    fptest::TempDir dir;
    ImpoDataRec params = jobParams(1785, 1684);
    ImpoLayoutParams& L = params.PrintLayout;
    L.pageDistributionType = PageDistribution::kConsecutive;
    L.stepDocsX = 3;
    L.stepDocsY = 2;
    L.stepRepeatX = L.stepRepeatY = 1;
    std::vector<Placed> table;
    for (int top = 1; top >= 0; --top)
        for (int column = 0; column < 3; ++column)
            table.push_back({1, 'F', 1, kNumberX + 595 * column, kNumberY + 842 * top});
    jobCheck(dir.path(), params, 1, table);
}

// Two-sided jobs: every back page must lie behind its front once the sheet is turned, on the
// signature path and on the press sheet of the phases.

// Perfect bound with a folding schema of 2 x 1 cells: each sheet's outer form 4 | 1 backs onto
// 2 | 3, the second sheet's forms count on by four.
TEST(ImposedJob, PerfectBoundTwoSided) {
    fptest::TempDir dir;
    ImpoDataRec params = jobParams(1190, 842);
    ImpoLayoutParams& L = params.PrintLayout;
    L.pageDistributionType = PageDistribution::kPerfectBound;
    L.FoldingSchema.numberUpX = 2;
    L.FoldingSchema.numberUpY = 1;
    L.spreadType = 2;
    L.stepDocsX = L.stepDocsY = 0;
    const int32_t ords[4] = {3, 0, 1, 2};
    for (int k = 0; k < 4; ++k)
        L.FoldingSchema.pages[k + 1].index = ords[k];
    const double left = kNumberX, right = kNumberX + 595;
    const std::vector<Placed> table = {
        {1, 'F', 4, left, kNumberY},  {1, 'F', 1, right, kNumberY}, {1, 'B', 2, left, kNumberY},
        {1, 'B', 3, right, kNumberY}, {2, 'F', 8, left, kNumberY},  {2, 'F', 5, right, kNumberY},
        {2, 'B', 6, left, kNumberY},  {2, 'B', 7, right, kNumberY},
    };
    jobCheck(dir.path(), params, 8, table);
}

// Work and turn, 2 x 1 on the press sheet: the folding sheets 1/2 and 3/4 side by side; turned
// about the vertical axis, 2 lies behind 1 on the right and 4 behind 3 on the left.
TEST(ImposedJob, WorkAndTurnOnThePressSheet) {
    fptest::TempDir dir;
    ImpoDataRec params = jobParams(1190, 842);
    ImpoLayoutParams& L = params.PrintLayout;
    L.pageDistributionType = PageDistribution::kConsecutive;
    L.spreadType = 2;
    L.stepDocsX = 2;
    L.stepDocsY = 1;
    const double left = kNumberX, right = kNumberX + 595;
    const std::vector<Placed> table = {
        {1, 'F', 1, left, kNumberY},
        {1, 'F', 3, right, kNumberY},
        {1, 'B', 2, right, kNumberY},
        {1, 'B', 4, left, kNumberY},
    };
    jobCheck(dir.path(), params, 4, table);
}

// Work and turn with a gap between the positions, across and up: the gap lies only between
// the folding sheets (none after the last), and every back page lies behind its front.
TEST(ImposedJob, WorkAndTurnWithAGapBetweenThePositions) {
    struct Case {
        const char* name;
        int32_t nx, ny;
    };
    for (const Case& c : {Case{"across", 2, 1}, Case{"up", 1, 2}}) {
        SCOPED_TRACE(c.name);
        fptest::TempDir dir;
        constexpr double gap = 20;
        ImpoDataRec params =
            jobParams(595 * c.nx + gap * (c.nx - 1), 842 * c.ny + gap * (c.ny - 1));
        ImpoLayoutParams& L = params.PrintLayout;
        L.pageDistributionType = PageDistribution::kConsecutive;
        L.spreadType = 2;
        L.stepDocsX = c.nx;
        L.stepDocsY = c.ny;
        L.stepDocsGutter[0] = L.stepDocsGutter[1] = gap;
        const double stepX = 595 + gap, stepY = 842 + gap;
        std::vector<Placed> table;
        if (c.nx == 2) {
            // Turned about the vertical axis, 2 lies behind 1 on the right, 4 behind 3 on the left.
            table = {{1, 'F', 1, kNumberX, kNumberY},
                     {1, 'F', 3, kNumberX + stepX, kNumberY},
                     {1, 'B', 2, kNumberX + stepX, kNumberY},
                     {1, 'B', 4, kNumberX, kNumberY}};
        } else {
            // 1 above 3; turned about the vertical axis the rows stay: 2 above 4.
            table = {{1, 'F', 1, kNumberX, kNumberY + stepY},
                     {1, 'F', 3, kNumberX, kNumberY},
                     {1, 'B', 2, kNumberX, kNumberY + stepY},
                     {1, 'B', 4, kNumberX, kNumberY}};
        }
        jobCheck(dir.path(), params, 4, table);
    }
}

// Work and tumble, 1 x 2 on the press sheet: 1 above 3 on the front; turned about the
// horizontal axis the backs change rows and stand on their heads, 2 below and 4 above.
TEST(ImposedJob, WorkAndTumbleOnThePressSheet) {
    fptest::TempDir dir;
    ImpoDataRec params = jobParams(595, 1684);
    ImpoLayoutParams& L = params.PrintLayout;
    L.pageDistributionType = PageDistribution::kConsecutive;
    L.spreadType = 2;
    L.spreadAxis = 1;
    L.stepDocsX = 1;
    L.stepDocsY = 2;
    // A turned page's number centre, seen in its cell.
    const double turnedX = 595 - kNumberX, turnedY = 842 - kNumberY;
    const std::vector<Placed> table = {
        {1, 'F', 1, kNumberX, kNumberY + 842},
        {1, 'F', 3, kNumberX, kNumberY},
        {1, 'B', 2, turnedX, turnedY},
        {1, 'B', 4, turnedX, turnedY + 842},
    };
    jobCheck(dir.path(), params, 4, table);
}

// A saddle-stitched booklet of eight pages, its two folding sheets side by side on one press
// sheet: fronts 8 | 1 | 6 | 3, and behind them, the sheet turned, 4 | 5 | 2 | 7.
TEST(ImposedJob, SaddleStitchedFoldingSheetsOnThePressSheet) {
    fptest::TempDir dir;
    ImpoDataRec params = jobParams(2380, 842);
    ImpoLayoutParams& L = params.PrintLayout;
    L.pageDistributionType = PageDistribution::kSaddleStitched;
    L.FoldingSchema.numberUpX = 2;
    L.FoldingSchema.numberUpY = 1;
    L.spreadType = 2;
    L.stepDocsX = 2;
    L.stepDocsY = 1;
    const int32_t ords[4] = {3, 0, 1, 2};
    for (int k = 0; k < 4; ++k)
        L.FoldingSchema.pages[k + 1].index = ords[k];
    std::vector<Placed> table;
    const int fronts[4] = {8, 1, 6, 3}, backs[4] = {4, 5, 2, 7};
    for (int c = 0; c < 4; ++c)
        table.push_back({1, 'F', fronts[c], kNumberX + 595 * c, kNumberY});
    for (int c = 0; c < 4; ++c)
        table.push_back({1, 'B', backs[c], kNumberX + 595 * c, kNumberY});
    jobCheck(dir.path(), params, 8, table);
}

// Back on front, 1-up: each sheet's back page prints beside its front on the right half of
// the sheet, and the sheet is one-sided.
TEST(ImposedJob, BackOnFrontBesideItsFront) {
    fptest::TempDir dir;
    ImpoDataRec params = jobParams(1190, 842);
    ImpoLayoutParams& L = params.PrintLayout;
    L.pageDistributionType = PageDistribution::kConsecutive;
    L.spreadType = 2;
    L.backOnFront = 1;
    L.stepDocsX = L.stepDocsY = 1;
    const double left = kNumberX, right = kNumberX + 595;
    const std::vector<Placed> table = {
        {1, 'F', 1, left, kNumberY},
        {1, 'F', 2, right, kNumberY},
        {2, 'F', 3, left, kNumberY},
        {2, 'F', 4, right, kNumberY},
    };
    jobCheck(dir.path(), params, 4, table);
}

// Beside the peer tools: the same job imposed here and by pdfjam (pdfpages) or psbook puts the
// same pages into the same cells of the same surfaces.
namespace {

// The numbers of every cell of every surface ("cells" of the job script), one line a surface.
std::vector<std::string> surfaceCells(const fs::path& pdf, int cols, int rows) {
    const fptest::RunResult r =
        jobScript({"cells", pdf.string(), std::to_string(cols), std::to_string(rows)});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    std::vector<std::string> lines;
    std::istringstream in(r.out);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// pdfjam on the job's pages; its sheets in out.
void pdfjam(const fs::path& dir, const std::vector<std::string>& options, const fs::path& out) {
    ASSERT_TRUE(fptest::haveProgram("pdfjam")) << "scripts/install_deps.sh --tests installs it";
    std::vector<std::string> cmd = {"pdfjam", "--quiet", "--outfile", out.string()};
    cmd.insert(cmd.end(), options.begin(), options.end());
    const fptest::RunResult r = fptest::runProgram(cmd);
    ASSERT_EQ(r.exitCode, 0) << r.out;
    (void)dir;
}

std::string reversed(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> t;
    for (std::string w; in >> w;)
        t.push_back(w);
    std::string s;
    for (auto it = t.rbegin(); it != t.rend(); ++it)
        s += (s.empty() ? "" : " ") + *it;
    return s;
}

} // namespace

// Ten pages 2 x 2: pdfjam leaves the last sheet's two cells empty, as the engine does without
// its fill condition; with it (the default) the last sheet repeats its two pages.
TEST(ImposedJobBesidePeers, TwoByTwoNUpLikePdfjam) {
    for (const uint8_t fill : {uint8_t(0), uint8_t(1)}) {
        fptest::TempDir dir;
        ImpoDataRec params = jobParams(1190, 1684);
        ImpoLayoutParams& L = params.PrintLayout;
        L.pageDistributionType = PageDistribution::kConsecutive;
        L.stepDocsX = L.stepDocsY = 2;
        L.sequentialStepRepeat = 0;
        L.pageProoferFlag = fill;
        const fs::path ours = composeJob(dir.path(), params, 10);
        const fs::path theirs = dir.path() / "pdfjam.pdf";
        pdfjam(
            dir.path(),
            {"--nup", "2x2", "--papersize", "{1190bp,1684bp}", (dir.path() / "job.pdf").string()},
            theirs);
        std::vector<std::string> a = surfaceCells(ours, 2, 2);
        const std::vector<std::string> b = surfaceCells(theirs, 2, 2);
        EXPECT_EQ(b, (std::vector<std::string>{"1 2 3 4", "5 6 7 8", "9 10 - -"}));
        if (fill) {
            ASSERT_EQ(a.size(), 3u);
            EXPECT_EQ(a[2], "9 10 9 10");
            a[2] = b[2];
        }
        EXPECT_EQ(a, b) << int(fill);
    }
}

// Step and repeat 3 x 2 of one page is pdfjam's 3 x 2 of that page six times.
TEST(ImposedJobBesidePeers, StepAndRepeatLikeARepeatedPage) {
    fptest::TempDir dir;
    ImpoDataRec params = jobParams(1785, 1684);
    ImpoLayoutParams& L = params.PrintLayout;
    L.pageDistributionType = PageDistribution::kConsecutive;
    L.stepDocsX = 3;
    L.stepDocsY = 2;
    L.stepRepeatX = L.stepRepeatY = 1;
    const fs::path ours = composeJob(dir.path(), params, 1);
    const fs::path theirs = dir.path() / "pdfjam.pdf";
    pdfjam(dir.path(),
           {"--nup", "3x2", "--papersize", "{1785bp,1684bp}", (dir.path() / "job.pdf").string(),
            "1,1,1,1,1,1"},
           theirs);
    EXPECT_EQ(surfaceCells(ours, 3, 2), surfaceCells(theirs, 3, 2));
}

// Saddle-stitched booklets of 8 pages and of 18 (two blank pages added at the end): the
// surfaces of pdfjam's booklet in the same order, its fronts turned by 180 degrees for
// long-edge duplex printing (turned back here, which swaps the two cells), and psbook's
// signature order read surface after surface, left to right.
TEST(ImposedJobBesidePeers, SaddleStitchedLikePdfjamBookletAndPsbook) {
    for (const int n : {8, 18}) {
        fptest::TempDir dir;
        ImpoDataRec params = jobParams(1190, 842);
        ImpoLayoutParams& L = params.PrintLayout;
        L.pageDistributionType = PageDistribution::kSaddleStitched;
        L.FoldingSchema.numberUpX = 2;
        L.FoldingSchema.numberUpY = 1;
        L.spreadType = 2;
        L.stepDocsX = L.stepDocsY = 0;
        const int32_t ords[4] = {3, 0, 1, 2};
        for (int k = 0; k < 4; ++k)
            L.FoldingSchema.pages[k + 1].index = ords[k];
        const fs::path ours = composeJob(dir.path(), params, n);
        const fs::path job = dir.path() / "job.pdf";
        const std::vector<std::string> a = surfaceCells(ours, 2, 1);

        const fs::path booklet = dir.path() / "booklet.pdf";
        pdfjam(dir.path(),
               {"--booklet", "true", "--nup", "2x1", "--papersize", "{1190bp,842bp}", job.string()},
               booklet);
        std::vector<std::string> b = surfaceCells(booklet, 2, 1);
        for (std::size_t k = 0; k < b.size(); k += 2)
            b[k] = reversed(b[k]);
        EXPECT_EQ(a, b) << n;

        const fs::path ps = dir.path() / "job.ps", book = dir.path() / "book.ps",
                       bookPdf = dir.path() / "book.pdf";
        ASSERT_EQ(fptest::runProgram({"pdftops", job.string(), ps.string()}).exitCode, 0);
        const fptest::RunResult r = fptest::runProgram({"psbook", ps.string(), book.string()});
        ASSERT_EQ(r.exitCode, 0) << r.out;
        ASSERT_EQ(fptest::runProgram({"ps2pdf", book.string(), bookPdf.string()}).exitCode, 0);
        std::string order, signature;
        for (const std::string& s : a)
            order += (order.empty() ? "" : " ") + s;
        for (const std::string& s : surfaceCells(bookPdf, 1, 1))
            signature += (signature.empty() ? "" : " ") + s;
        EXPECT_EQ(order, signature) << n;
        if (n == 8)
            EXPECT_EQ(order, "8 1 2 7 6 3 4 5");
        else
            EXPECT_EQ(order.substr(0, 12), "- 1 2 - 18 3");
    }
}

// Back on front turned about the horizontal axis, 1-up: each back page stands on its head
// above its front, and the sheet is one-sided.
TEST(ImposedJob, TumbledBackOnFrontAboveItsFront) {
    fptest::TempDir dir;
    ImpoDataRec params = jobParams(595, 1684);
    ImpoLayoutParams& L = params.PrintLayout;
    L.pageDistributionType = PageDistribution::kConsecutive;
    L.spreadType = 2;
    L.spreadAxis = 1;
    L.backOnFront = 1;
    L.stepDocsX = L.stepDocsY = 1;
    const double turnedX = 595 - kNumberX, turnedY = 842 - kNumberY;
    const std::vector<Placed> table = {
        {1, 'F', 1, kNumberX, kNumberY},
        {1, 'F', 2, turnedX, turnedY + 842},
        {2, 'F', 3, kNumberX, kNumberY},
        {2, 'F', 4, turnedX, turnedY + 842},
    };
    jobCheck(dir.path(), params, 4, table);
}

// The medium centred in a wider exposing window, the press's imaging area starting where the
// medium lies: both sides move with the medium, the backs still behind their fronts.
TEST(ImposedJob, WorkAndTurnOnACentredMedium) {
    fptest::TempDir dir;
    ImpoDataRec params = jobParams(1190, 842);
    ImpoLayoutParams& L = params.PrintLayout;
    L.pageDistributionType = PageDistribution::kConsecutive;
    L.spreadType = 2;
    L.stepDocsX = 2;
    L.stepDocsY = 1;
    L.Media.flag = 1; // centred in the window
    L.ExposingWindow.width = 2000;
    L.ExposingWindow.height = 842;
    const double area[4] = {405, 0, 1595, 842};
    std::copy(area, area + 4, L.Media.ImagingArea.rect);
    const double left = kNumberX, right = kNumberX + 595;
    const std::vector<Placed> table = {
        {1, 'F', 1, left, kNumberY},
        {1, 'F', 3, right, kNumberY},
        {1, 'B', 2, right, kNumberY},
        {1, 'B', 4, left, kNumberY},
    };
    jobCheck(dir.path(), params, 4, table);
}

// Centring places the medium across the press window only: upward it keeps the offset the
// window gives (the sheet's lead edge above the window's foot), however much room the window
// leaves above it. Both surfaces' media boxes lie at that height, the pages of both in the
// middle of the medium both ways, and the composed sheets keep the backs behind their fronts.
TEST(ImposedJob, TheCentredMediumKeepsItsGivenHeight) {
    fptest::TempDir dir;
    ImpoDataRec params = jobParams(1190, 842);
    ImpoLayoutParams& L = params.PrintLayout;
    L.pageDistributionType = PageDistribution::kConsecutive;
    L.spreadType = 2;
    L.stepDocsX = 2;
    L.stepDocsY = 1;
    L.Media.flag = 1;
    const double window[4] = {0, 150, 2000, 1300}; // offset x, y; width, height
    L.ExposingWindow.x = window[0];
    L.ExposingWindow.y = window[1];
    L.ExposingWindow.width = window[2];
    L.ExposingWindow.height = window[3];
    std::copy(window, window + 4, L.Media.ImagingArea.rect);
    {
        ImpoDataRec run = params;
        JobDataRec job;
        const fs::path pdf = dir.path() / "pages.pdf";
        ASSERT_EQ(jobScript({"make", pdf.string(), "4"}).exitCode, 0);
        PagesMetaDataRec pages = jobPages(pdf);
        RIRI::ImpoDataOut out;
        ASSERT_EQ(RIRI::calculateImposition(run, job, pages, out), 0);
        EXPECT_DOUBLE_EQ(run.PrintLayout.ExposingWindow.y, window[1]);
        int surfaces = 0;
        for (const ImpoSignatureRec& sig : out.result().PrintLayout.vSignatures)
            for (const ImpoSheetRec& sheet : sig.vSheets)
                for (const ImpoSurfaceRec* s : {&sheet.Front, &sheet.Back}) {
                    SCOPED_TRACE(s == &sheet.Front ? "front" : "back");
                    ++surfaces;
                    // Across, the back's box is kept in its mirrored frame here; its pages lie
                    // on the front's medium.
                    const double* m = sheet.Front.mediaBox;
                    EXPECT_NEAR(m[0], (window[2] - 1190) / 2, 0.01);
                    EXPECT_NEAR(m[2], (window[2] + 1190) / 2, 0.01);
                    EXPECT_NEAR(s->mediaBox[1], window[1], 0.01) << "the medium moved upward";
                    EXPECT_NEAR(s->mediaBox[3], window[1] + 842, 0.01);
                    double u[4] = {1e9, 1e9, -1e9, -1e9};
                    int placed = 0;
                    for (const PlacedObjectRec& o : s->vPlacedObjects) {
                        if (o.markFlag)
                            continue;
                        ++placed;
                        u[0] = std::min(u[0], o.rect[0]);
                        u[1] = std::min(u[1], o.rect[1]);
                        u[2] = std::max(u[2], o.rect[2]);
                        u[3] = std::max(u[3], o.rect[3]);
                    }
                    EXPECT_EQ(placed, 2);
                    EXPECT_NEAR(u[0] - m[0], m[2] - u[2], 0.01);
                    EXPECT_NEAR(u[1] - m[1], m[3] - u[3], 0.01);
                }
        EXPECT_EQ(surfaces, 2);
    }
    const double left = kNumberX, right = kNumberX + 595;
    const std::vector<Placed> table = {
        {1, 'F', 1, left, kNumberY},
        {1, 'F', 3, right, kNumberY},
        {1, 'B', 2, right, kNumberY},
        {1, 'B', 4, left, kNumberY},
    };
    jobCheck(dir.path(), params, 4, table);
}

// Perfect bound 4 x 2, a sixteen-page folding schema (the top row turned by 180 degrees):
// fronts 5 12 9 8 over 4 13 16 1, behind them 7 10 11 6 over 2 15 14 3; the second sheet
// counts on by sixteen.
TEST(ImposedJob, PerfectBoundFourByTwo) {
    fptest::TempDir dir;
    ImpoDataRec params = jobParams(2380, 1684);
    ImpoLayoutParams& L = params.PrintLayout;
    L.pageDistributionType = PageDistribution::kPerfectBound;
    L.FoldingSchema.numberUpX = 4;
    L.FoldingSchema.numberUpY = 2;
    L.spreadType = 2;
    L.stepDocsX = L.stepDocsY = 0;
    // Cells front then back, each bottom row first, left to right as that side is seen.
    const int pages[16] = {4, 13, 16, 1, 5, 12, 9, 8, 2, 15, 14, 3, 7, 10, 11, 6};
    for (int k = 0; k < 16; ++k) {
        FoldingPagePos& cell = L.FoldingSchema.pages[k + 1];
        cell.index = pages[k] - 1;
        if ((k / 4) % 2 == 1) { // the top rows stand on their heads
            cell.matrix[0] = cell.matrix[3] = -1;
        }
    }
    std::vector<Placed> table;
    for (int sheet = 0; sheet < 2; ++sheet)
        for (int k = 0; k < 16; ++k) {
            const int column = k % 4;
            const bool top = (k / 4) % 2 == 1;
            const double x = 595.0 * column + (top ? 595 - kNumberX : kNumberX);
            const double y = top ? 842 + 842 - kNumberY : kNumberY;
            table.push_back({sheet + 1, k < 8 ? 'F' : 'B', pages[k] + 16 * sheet, x, y});
        }
    jobCheck(dir.path(), params, 32, table);
}

// The ticket layer keeps its link and partition indexes current through every edit instead of
// reading the ticket again at each lookup: n-up, booklet and step-and-repeat jobs with cut marks
// and the information line give the same ticket bytes both ways.
TEST(ImposedJob, TicketsAreTheSameWhenEveryLookupReadsTheTicketAfresh) {
    struct Case {
        const char* name;
        double width, height;
        int pages;
        void (*set)(ImpoLayoutParams&);
    };
    const Case cases[] = {
        {"n-up 2 x 2", 1190, 1684, 40,
         [](ImpoLayoutParams& L) {
             L.pageDistributionType = PageDistribution::kConsecutive;
             L.stepDocsX = L.stepDocsY = 2;
             L.sequentialStepRepeat = 0;
         }},
        {"booklet", 1190, 842, 32,
         [](ImpoLayoutParams& L) {
             L.pageDistributionType = PageDistribution::kSaddleStitched;
             L.FoldingSchema.numberUpX = 2;
             L.FoldingSchema.numberUpY = 1;
             L.spreadType = 2;
             L.stepDocsX = L.stepDocsY = 0;
             const int32_t ords[4] = {3, 0, 1, 2};
             for (int k = 0; k < 4; ++k)
                 L.FoldingSchema.pages[k + 1].index = ords[k];
         }},
        {"step and repeat 3 x 2", 1785, 1684, 12,
         [](ImpoLayoutParams& L) {
             L.pageDistributionType = PageDistribution::kConsecutive;
             L.stepDocsX = 3;
             L.stepDocsY = 2;
             L.stepRepeatX = L.stepRepeatY = 1;
         }},
    };
    fptest::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path pdf = dir / "job.pdf";
        ASSERT_EQ(jobScript({"make", pdf.string(), std::to_string(c.pages)}).exitCode, 0);
        const PagesMetaDataRec pages = jobPages(pdf);
        ImpoDataRec params = jobParams(c.width, c.height);
        ImpoLayoutParams& L = params.PrintLayout;
        c.set(L);
        L.Marks.markMode = 0x1;
        L.Marks.InfoText.infoTextMethod = L"InfoLine";
        L.Marks.InfoText.position[0] = 40;
        L.Marks.InfoText.position[1] = 20;
        const std::string kept = fptest::readFile(writeJobTicket(dir.path(), params, pdf, pages));
        JDF::linkindex::setFreshLookups(true);
        JDF::partindex::setFreshLookups(true);
        fs::remove_all(dir / "marks");
        const std::string fresh = fptest::readFile(writeJobTicket(dir.path(), params, pdf, pages));
        JDF::linkindex::setFreshLookups(false);
        JDF::partindex::setFreshLookups(false);
        EXPECT_GT(kept.size(), 10000u);
        EXPECT_TRUE(kept == fresh) << "the tickets first differ at byte "
                                   << std::mismatch(kept.begin(), kept.end(), fresh.begin(),
                                                    fresh.end())
                                              .first -
                                          kept.begin();
    }
}
