// Jobs of the kinds a print shop sends, from tickets written in the test over numbered content
// PDFs of four producers (ReportLab, cairo, ghostscript from PostScript, pikepdf with object
// streams), imposed and submitted as the submit command does it: a fixed layout (template job), a
// perfect-bound four-up job and a variable-data job of 500 records. The sheets are checked with
// qpdf --check, pdfinfo -box, pdftotext and mutool; the tickets with xmllint.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "editor_fixture.h"
#include "impose_editor/impo_calc.h"
#include "impose_editor/job_content.h"
#include "impose_editor/job_res_std.h"
#include "impose_editor/job_submit.h"
#include "infra/dbg_client.h"
#include "jobticket/page_distribution.h"
#include "jobticket/support/ticket_fixture.h"
#include "sheet_checks.h"

namespace {

namespace fs = std::filesystem;
using impotest::EditorEnvironment;
using impotest::Word;

constexpr double kA4W = 595.2756, kA4H = 841.8898;

class JobKinds : public EditorEnvironment {
protected:
    // The job as the frame opens it and shows it, then the submit command's output into a
    // folder of its own, of the surfaces chosen (0 fronts, 1 backs, 2 both); the files written.
    std::vector<fs::path> submit(JobRes& job, const std::string& folder, bool oneFile,
                                 int32_t surfaces = 2) {
        content_ = impotest::openContent(job, true);
        SubmitSettings settings;
        settings.surfaces = surfaces;
        SubmitChoices choices;
        choices.oneFile = oneFile;
        impotest::Submitted run =
            impotest::submitJob(job, *content_, dir_.path() / folder, settings, choices);
        EXPECT_TRUE(run.ok) << DBG::toNarrow(run.error);
        result_ = std::move(run.result);
        return run.files;
    }

    // The surfaces of the result in output order.
    std::vector<const ImpoSurfaceRec*> surfaces() const {
        std::vector<const ImpoSurfaceRec*> out;
        for (const ImpoSignatureRec& sig : result_.PrintLayout.vSignatures)
            for (const ImpoSheetRec& sheet : sig.vSheets) {
                if (result_.sidesCode & 1)
                    out.push_back(&sheet.Front);
                if (result_.sidesCode & 2)
                    out.push_back(&sheet.Back);
            }
        return out;
    }

    // Each surface's MediaBox equals the sheet's, and each placed content page's number is
    // found where its matrix puts the page's centre; the page numbers per surface in the order
    // of their placement.
    std::vector<std::vector<int>> checkPages(const std::vector<fs::path>& files, double pageW,
                                             double pageH, const std::string& prefix = "P") {
        std::vector<std::vector<Word>> words;
        std::vector<std::vector<double>> boxes;
        for (const fs::path& f : files) {
            for (auto& w : impotest::wordsPerPage(f))
                words.push_back(w);
            for (auto& b : impotest::mediaBoxes(f))
                boxes.push_back(b);
        }
        const std::vector<const ImpoSurfaceRec*> all = surfaces();
        EXPECT_EQ(all.size(), boxes.size());
        EXPECT_EQ(all.size(), words.size());
        std::vector<std::vector<int>> numbers;
        for (size_t page = 0; page < all.size() && page < boxes.size() && page < words.size();
             ++page) {
            const double* r = all[page]->surfaceRect;
            for (int k = 0; k < 4; ++k)
                EXPECT_NEAR(boxes[page][k], r[k], 0.01) << "sheet page " << page;
            numbers.emplace_back();
            for (const PlacedObjectRec& o : all[page]->vPlacedObjects) {
                if (o.markFlag)
                    continue;
                const double* m = o.ctm;
                const double cx = pageW / 2, cy = pageH / 2 + 8; // the number's middle
                const double x = m[0] * cx + m[2] * cy + m[4];
                const double y = r[3] - (m[1] * cx + m[3] * cy + m[5]);
                const int n = o.Details.resolvedPage + 1;
                const std::string want = prefix + std::to_string(n);
                bool found = false;
                for (const Word& w : words[page])
                    found = found ||
                            (w.text == want && std::abs(w.x - x) < 12 && std::abs(w.y - y) < 12);
                EXPECT_TRUE(found) << want << " at " << x << "," << y << " sheet page " << page;
                numbers.back().push_back(n);
            }
        }
        return numbers;
    }

    std::unique_ptr<JobContent> content_;
    ImpoOutputRec result_;
};

// The numbered content of a job, made by each of four producers: plain numbered pages, and
// records of numbered A4 pages whose first pages the top-level bookmarks mark (the records'
// page counts comma-separated).
struct Producer {
    const char* name;
    void (*make)(const fs::path&, int, double, double);
    void (*records)(const fs::path&, const std::string&);
};

void runScript(const char* script, const fs::path& pdf, const std::string& counts) {
    const fptest::RunResult made =
        fptest::runProgram({fptest::python3(), "-c", script, pdf.string(), counts});
    ASSERT_EQ(made.exitCode, 0) << made.out;
}

void reportLab(const fs::path& f, int n, double w, double h) {
    impotest::makeNumberedPdf(f, n, w, h);
}
void reportLabRecords(const fs::path& f, const std::string& counts) {
    impotest::makeRecordsPdf(f, counts);
}

void cairo(const fs::path& f, int n, double w, double h) {
    impotest::makeCairoNumberedPdf(f, n, w, h);
}
// cairo writes the outline root's count negative.
void cairoRecords(const fs::path& f, const std::string& counts) {
    runScript("import sys\nimport cairo\n"
              "w, h = 595.2756, 841.8898\n"
              "s = cairo.PDFSurface(sys.argv[1], w, h)\n"
              "c = cairo.Context(s)\n"
              "n = 0\n"
              "for r, per in enumerate(map(int, sys.argv[2].split(',')), 1):\n"
              "    for p in range(per):\n"
              "        n += 1\n"
              "        if p == 0:\n"
              "            s.add_outline(cairo.PDF_OUTLINE_ROOT, 'vPDF Record %d' % r,\n"
              "                          'page=%d' % n, cairo.PDFOutlineFlags.OPEN)\n"
              "        c.select_font_face('DejaVu Sans')\n"
              "        c.set_font_size(24)\n"
              "        t = 'P%d' % n\n"
              "        e = c.text_extents(t)\n"
              "        c.move_to(w / 2 - e.x_bearing - e.width / 2, h / 2)\n"
              "        c.show_text(t)\n"
              "        c.show_page()\n"
              "s.finish()\n",
              f, counts);
}

// ghostscript's pdfwrite from PostScript: every page's crop box inside its media box, every
// second page set landscape and turned upright by /Rotate 90.
void ghostscriptPages(const fs::path& f, const std::string& counts, double w, double h,
                      bool outline) {
    std::vector<std::string> args = {
        fptest::python3(),
        (fptest::sourceDir() / "tests/impose_editor/support/gs_pages.py").string(),
        f.string(),
        counts,
        std::to_string(w),
        std::to_string(h)};
    if (outline)
        args.push_back("outline");
    const fptest::RunResult made = fptest::runProgram(args);
    ASSERT_EQ(made.exitCode, 0) << made.out;
}
void ghostscript(const fs::path& f, int n, double w, double h) {
    ghostscriptPages(f, std::to_string(n), w, h, false);
}
void ghostscriptRecords(const fs::path& f, const std::string& counts) {
    ghostscriptPages(f, counts, kA4W, kA4H, true);
}

// ReportLab's pages saved again by pikepdf with object streams and a cross-reference stream, as
// most current producers write them.
void rewriteWithObjectStreams(const fs::path& from, const fs::path& to) {
    const fptest::RunResult saved = fptest::runProgram(
        {fptest::python3(), "-c",
         "import sys, pikepdf\n"
         "with pikepdf.open(sys.argv[1]) as p:\n"
         "    p.save(sys.argv[2], object_stream_mode=pikepdf.ObjectStreamMode.generate)\n",
         from.string(), to.string()});
    ASSERT_EQ(saved.exitCode, 0) << saved.out;
    EXPECT_NE(fptest::readFile(to).find("/ObjStm"), std::string::npos);
}
void objectStreams(const fs::path& f, int n, double w, double h) {
    const fs::path plain = fs::path(f).replace_extension(".plain.pdf");
    reportLab(plain, n, w, h);
    rewriteWithObjectStreams(plain, f);
}
void objectStreamRecords(const fs::path& f, const std::string& counts) {
    const fs::path plain = fs::path(f).replace_extension(".plain.pdf");
    reportLabRecords(plain, counts);
    rewriteWithObjectStreams(plain, f);
}

const Producer kProducers[] = {{"ReportLab", reportLab, reportLabRecords},
                               {"cairo", cairo, cairoRecords},
                               {"ghostscript", ghostscript, ghostscriptRecords},
                               {"pikepdf", objectStreams, objectStreamRecords}};

// Records of numbered A4 pages of those lengths, made by the producer.
void makeRecords(const Producer& producer, const fs::path& pdf, const std::vector<int>& lengths) {
    std::string counts;
    for (int n : lengths)
        counts += (counts.empty() ? "" : ",") + std::to_string(n);
    producer.records(pdf, counts);
}

// The 0-based pages of the top-level bookmarks and the outline root's count, as pikepdf reads
// them.
std::vector<int32_t> bookmarkedPages(const fs::path& pdf, int& rootCount) {
    const char* outline =
        "import sys, pikepdf\n"
        "p = pikepdf.open(sys.argv[1])\n"
        "pages = [pg.objgen for pg in p.pages]\n"
        "print(int(p.Root.Outlines.get('/Count', 0)))\n"
        "with p.open_outline() as o:\n"
        "    for it in o.root:\n"
        "        d = it.destination if it.destination is not None else it.action.D\n"
        "        print(pages.index(d[0].objgen))\n";
    const fptest::RunResult read =
        fptest::runProgram({fptest::python3(), "-c", outline, pdf.string()});
    EXPECT_EQ(read.exitCode, 0) << read.out;
    std::istringstream lines(read.out);
    rootCount = 0;
    lines >> rootCount;
    std::vector<int32_t> pages;
    for (int32_t page; lines >> page;)
        pages.push_back(page);
    return pages;
}

// The job's record starts on its page list (0-based).
std::vector<int32_t> recordStarts(const JobRes& job) {
    std::vector<int32_t> starts;
    for (const PageMetaData& p : job.pagesMetaData.vPages)
        if (p.segmentStart)
            starts.push_back(p.pageNumber - 1);
    return starts;
}

// A fixed layout read from its ticket: two sheets, two pages a side in the ticket's own order,
// and a mark file placed on every surface, over each producer's pages. Each page lands where
// the ticket's matrix puts it, the mark's text where the mark object's does.
TEST_F(JobKinds, TemplateJobFromItsTicket) {
    const fs::path marks = dir_.path() / "marks.pdf";
    const fptest::RunResult made = fptest::runProgram(
        {fptest::python3(), "-c",
         "import sys\nfrom reportlab.pdfgen import canvas\n"
         "c = canvas.Canvas(sys.argv[1], pagesize=(1250, 900), invariant=1)\n"
         "for i in range(1, 5):\n"
         "    c.setFont('Helvetica', 14)\n    c.drawString(580, 878, 'SHEETMARK%d' % i)\n"
         "    c.rect(5, 5, 1240, 890)\n    c.showPage()\n"
         "c.save()\n",
         marks.string()});
    ASSERT_EQ(made.exitCode, 0) << made.out;
    // The sheets, their sides and the pages in the ticket's order (0-based ords).
    const int order[2][2][2] = {{{7, 0}, {1, 6}}, {{5, 2}, {3, 4}}};
    const double sheetW = 1250, sheetH = 900;
    std::string json = "[";
    for (int s = 0; s < 2; ++s) {
        json += s ? ",{" : "{";
        for (int side = 0; side < 2; ++side) {
            json += std::string(side ? ",\"Back\":[" : "\"Front\":[");
            for (int k = 0; k < 2; ++k) {
                const double x = k == 0 ? 20 : 20 + kA4W + 10, y = 29;
                json += "{\"ord\":" + std::to_string(order[s][side][k]) + ",\"ctm\":[1,0,0,1," +
                        std::to_string(x) + "," + std::to_string(y) + "],\"clip\":[" +
                        std::to_string(x) + "," + std::to_string(y) + "," +
                        std::to_string(x + kA4W) + "," + std::to_string(y + kA4H) + "]},";
            }
            // The marks file holds one sheet-sized page per surface.
            json += "{\"ord\":" + std::to_string(2 * s + side) +
                    ",\"mark\":true,\"ctm\":[1,0,0,1,0,0],\"clip\":[0,0,1250,900]}]";
        }
        json += "}";
    }
    json += "]";
    std::vector<std::vector<int>> want;
    for (const auto& sheet : order)
        for (const auto& side : sheet)
            want.push_back({side[0] + 1, side[1] + 1});
    for (const Producer& producer : kProducers) {
        SCOPED_TRACE(producer.name);
        const fs::path folder = dir_.path() / producer.name;
        fs::create_directories(folder);
        const fs::path pdf = folder / "Leaflet.pdf";
        producer.make(pdf, 8, kA4W, kA4H);
        const fs::path ticket = folder / "Leaflet.jdf";
        const fptest::RunResult written = fptest::runProgram(
            {fptest::python3(),
             (fptest::sourceDir() / "tests/impose_editor/support/template_ticket.py").string(),
             ticket.string(), pdf.string(), "8", marks.string(), std::to_string(sheetW),
             std::to_string(sheetH), json});
        ASSERT_EQ(written.exitCode, 0) << written.out;
        EXPECT_EQ(jttest::xmllintProblems(ticket), "");

        JobResStd job({OSPath(ticket.wstring()), 1, JobResStd::kJobTicket});
        EXPECT_EQ(job.impoData.impoMethod, 2);
        const std::vector<fs::path> files = submit(job, std::string(producer.name) + "/out", true);
        ASSERT_EQ(files.size(), 1u);
        EXPECT_EQ(files[0].filename(), "Leaflet-FB.pdf");
        EXPECT_EQ(checkPages(files, kA4W, kA4H), want);
        // Each surface's own page of the marks file, where the marks file has it, and no other.
        const std::vector<std::vector<Word>> words = impotest::wordsPerPage(files[0]);
        ASSERT_EQ(words.size(), 4u);
        for (size_t page = 0; page < words.size(); ++page) {
            std::vector<std::string> found;
            for (const Word& w : words[page])
                if (w.text.rfind("SHEETMARK", 0) == 0 && w.x > 580 && w.x < 700 &&
                    std::abs(sheetH - w.y - 882) < 8)
                    found.push_back(w.text);
            EXPECT_EQ(found, std::vector<std::string>{"SHEETMARK" + std::to_string(page + 1)})
                << "sheet page " << page;
        }
    }
}

// Perfect binding, four up on each side: an eight-page fold (two by two, the top row on its
// head), written into a ticket and read back, over each producer's pages. Each sheet is one
// signature and the next counts on by eight; every page lands where its matrix puts it, the top row
// turned.
TEST_F(JobKinds, PerfectBoundFourUpFromItsTicket) {
    const double pageW = 350, pageH = 480;
    for (const Producer& producer : kProducers) {
        SCOPED_TRACE(producer.name);
        const fs::path folder = dir_.path() / producer.name;
        fs::create_directories(folder);
        const fs::path pdf = folder / "Book.pdf";
        producer.make(pdf, 16, pageW, pageH);
        const fs::path ticket = folder / "Book.jdf";
        {
            JobResStd job({OSPath(pdf.wstring()), 1, JobResStd::kHostDocument});
            ImpoLayoutParams& L = job.impoData.PrintLayout;
            L.pageDistributionType = PageDistribution::kPerfectBound;
            L.vMasterPages[0].size[0] = pageW;
            L.vMasterPages[0].size[1] = pageH;
            FoldingSchemaRec& fold = L.FoldingSchema;
            fold.name = L"F8-7 2x2";
            fold.numberUpX = 2;
            fold.numberUpY = 2;
            fold.pages.clear();
            // Cells front then back, each bottom row first, left to right as that side is seen.
            const int cells[8] = {8, 1, 5, 4, 2, 7, 3, 6};
            for (int k = 0; k < 8; ++k) {
                FoldingPagePos cell;
                cell.index = cells[k] - 1;
                cell.masterPageIndex = 0;
                if ((k / 2) % 2 == 1)
                    cell.matrix[0] = cell.matrix[3] = -1;
                fold.pages[k + 1] = cell;
            }
            job.SaveJTAs(OSPath(ticket.wstring()), nullptr);
        }
        EXPECT_EQ(jttest::xmllintProblems(ticket), "");
        JobResStd job({OSPath(ticket.wstring()), 1, JobResStd::kJobTicket});
        EXPECT_EQ(job.impoData.PrintLayout.FoldingSchema.numberUpX, 2);
        EXPECT_EQ(job.impoData.PrintLayout.FoldingSchema.numberUpY, 2);
        const std::vector<fs::path> files = submit(job, std::string(producer.name) + "/out", false);
        ASSERT_EQ(files.size(), 2u);
        EXPECT_EQ(files[0].filename(), "Book-FB1.pdf");
        EXPECT_EQ(files[1].filename(), "Book-FB2.pdf");
        checkPages(files, pageW, pageH);
        // Per surface: the bottom row left to right, then the top row, upright or turned.
        std::vector<std::vector<int>> rows;
        std::vector<std::vector<bool>> turned;
        for (const ImpoSurfaceRec* s : surfaces()) {
            std::vector<std::tuple<double, double, int, bool>> placed;
            for (const PlacedObjectRec& o : s->vPlacedObjects)
                if (!o.markFlag) {
                    // The page's centre on the sheet.
                    const double cx = o.ctm[0] * pageW / 2 + o.ctm[2] * pageH / 2 + o.ctm[4];
                    const double cy = o.ctm[1] * pageW / 2 + o.ctm[3] * pageH / 2 + o.ctm[5];
                    placed.emplace_back(std::round(cy), cx, o.Details.resolvedPage + 1,
                                        o.ctm[0] < 0);
                }
            std::sort(placed.begin(), placed.end());
            rows.emplace_back();
            turned.emplace_back();
            for (const auto& [y, x, n, t] : placed) {
                rows.back().push_back(n);
                turned.back().push_back(t);
            }
        }
        EXPECT_EQ(rows, (std::vector<std::vector<int>>{
                            {8, 1, 5, 4}, {2, 7, 3, 6}, {16, 9, 13, 12}, {10, 15, 11, 14}}));
        for (const std::vector<bool>& t : turned)
            EXPECT_EQ(t, (std::vector<bool>{false, false, true, true}));
    }
}

// A saddle-stitched brochure, two up and printed on both sides, ordered by a ticket an order
// system writes (content, sheet, page size, the two-up fold; lxml): sixteen pages nest into
// one signature of four sheets, read left to right in psbook's order. The fronts alone, the
// backs alone and both sides give the files -F, -B and -FB; each surface's MediaBox is the
// sheet and each page number lies where its matrix puts it.
TEST_F(JobKinds, SaddleStitchTwoUpFromAWrittenTicket) {
    constexpr int kPages = 16;
    const double sheetW = 1417.3228, sheetH = 992.126;
    const std::vector<int> book = impotest::psbookOrder(dir_.path(), kPages, kPages);
    ASSERT_EQ(book.size(), static_cast<size_t>(kPages));
    struct Sides {
        int32_t surfaces;
        bool oneFile;
        std::vector<std::string> files;
        int32_t sidesCode;
    } sides[] = {
        {2, true, {"Saddle-FB.pdf"}, 3},
        {0, true, {"Saddle-F.pdf"}, 1},
        {1, true, {"Saddle-B.pdf"}, 2},
        // One file per sheet, numbered as the sheets are.
        {1, false, {"Saddle-B1.pdf", "Saddle-B2.pdf", "Saddle-B3.pdf", "Saddle-B4.pdf"}, 2},
    };
    for (const Producer& producer : kProducers) {
        SCOPED_TRACE(producer.name);
        const fs::path folder = dir_.path() / producer.name;
        fs::create_directories(folder);
        const fs::path pdf = folder / "Pages.pdf";
        producer.make(pdf, kPages, kA4W, kA4H);
        const fs::path ticket = folder / "Saddle.jdf";
        const fptest::RunResult written = fptest::runProgram(
            {fptest::python3(),
             (fptest::sourceDir() / "tests/impose_editor/support/fold_ticket.py").string(),
             ticket.string(), pdf.string(), "Saddle", std::to_string(kA4W), std::to_string(kA4H),
             std::to_string(sheetW), std::to_string(sheetH), "F4-1 2x1", "2", "1",
             "[[3,0],[0,0],[1,0],[2,0]]"});
        ASSERT_EQ(written.exitCode, 0) << written.out;
        EXPECT_EQ(jttest::xmllintProblems(ticket), "");
        const std::string ticketBytes = fptest::readFile(ticket);
        const std::string pdfBytes = fptest::readFile(pdf);

        JobResStd job({OSPath(ticket.wstring()), 1, JobResStd::kJobTicket});
        EXPECT_EQ(job.impoData.impoMethod, 1);
        EXPECT_EQ(job.impoData.PrintLayout.FoldingSchema.numberUpX, 2);
        ASSERT_EQ(job.jobData.vDocuments.size(), 1u);
        for (const Sides& side : sides) {
            SCOPED_TRACE(side.files[0]);
            const std::vector<fs::path> files =
                submit(job, std::string(producer.name) + "/out" + std::to_string(&side - sides),
                       side.oneFile, side.surfaces);
            std::vector<std::string> names;
            for (const fs::path& f : files)
                names.push_back(f.filename().string());
            EXPECT_EQ(names, side.files);
            EXPECT_EQ(result_.sidesCode, side.sidesCode);
            // Each surface, left to right, against psbook's pairs: sheet k's front holds
            // book[4k], book[4k + 1], its back book[4k + 2], book[4k + 3].
            std::vector<std::vector<int>> want;
            for (int k = 0; k < kPages / 4; ++k)
                for (int back = 0; back < 2; ++back)
                    if (side.sidesCode & (1 << back))
                        want.push_back({book[4 * k + 2 * back], book[4 * k + 2 * back + 1]});
            std::vector<std::vector<int>> got;
            for (const ImpoSurfaceRec* s : surfaces()) {
                std::vector<std::pair<double, int>> row;
                for (const PlacedObjectRec& o : s->vPlacedObjects)
                    if (!o.markFlag)
                        row.emplace_back(o.ctm[4], o.Details.resolvedPage + 1);
                std::sort(row.begin(), row.end());
                got.emplace_back();
                for (const auto& [x, n] : row)
                    got.back().push_back(n);
            }
            EXPECT_EQ(got, want);
            checkPages(files, kA4W, kA4H);
            for (const fs::path& f : files)
                for (const std::vector<double>& box : impotest::mediaBoxes(f)) {
                    EXPECT_NEAR(box[2] - box[0], sheetW, 0.01);
                    EXPECT_NEAR(box[3] - box[1], sheetH, 0.01);
                }
        }
        // Submitting reads the ticket and the content; it changes neither.
        EXPECT_EQ(fptest::readFile(ticket), ticketBytes);
        EXPECT_EQ(fptest::readFile(pdf), pdfBytes);
    }
}

// A variable-data job of 500 four-page mailers, the records marked by bookmarks, made by each
// producer: the record starts are the pages of pikepdf's top-level bookmarks, each record is
// one folded sheet, no sheet holds pages of two records, and every page of every record is
// printed once, where its matrix puts it.
TEST_F(JobKinds, VariableDataJobOfFiveHundredRecords) {
    constexpr int kRecords = 500, kPerRecord = 4;
    for (const Producer& producer : kProducers) {
        SCOPED_TRACE(producer.name);
        const fs::path folder = dir_.path() / producer.name;
        fs::create_directories(folder);
        const fs::path pdf = folder / "Mailing.pdf";
        makeRecords(producer, pdf, std::vector<int>(kRecords, kPerRecord));
        int rootCount = 0;
        const std::vector<int32_t> bookmarked = bookmarkedPages(pdf, rootCount);
        ASSERT_EQ(bookmarked.size(), static_cast<size_t>(kRecords));
        const fs::path ticket = folder / "Mailing.jdf";
        {
            JobResStd job({OSPath(pdf.wstring()), 1, JobResStd::kHostDocument});
            job.SaveJTAs(OSPath(ticket.wstring()), nullptr);
        }
        EXPECT_EQ(jttest::xmllintProblems(ticket), "");
        JobResStd job({OSPath(ticket.wstring()), 1, JobResStd::kJobTicket});
        const std::vector<fs::path> files = submit(job, std::string(producer.name) + "/out", true);
        ASSERT_EQ(files.size(), 1u);
        EXPECT_EQ(job.pagesMetaData.vSegmentStarts.size(), static_cast<size_t>(kRecords));
        EXPECT_EQ(recordStarts(job), bookmarked);
        const fptest::RunResult info = fptest::runProgram({"pdfinfo", files[0].string()});
        EXPECT_TRUE(std::regex_search(info.out,
                                      std::regex("Pages: +" + std::to_string(2 * kRecords) + "\n")))
            << info.out;
        const std::vector<std::vector<int>> numbers = checkPages(files, kA4W, kA4H);
        // The surfaces two by two are the sheets; each sheet's pages are one record's.
        std::vector<int> printed;
        ASSERT_EQ(numbers.size(), static_cast<size_t>(2 * kRecords));
        for (size_t sheet = 0; sheet < numbers.size() / 2; ++sheet) {
            std::set<int> records;
            for (size_t side = 0; side < 2; ++side)
                for (int n : numbers[2 * sheet + side]) {
                    records.insert((n - 1) / kPerRecord);
                    printed.push_back(n);
                }
            EXPECT_EQ(records, std::set<int>{static_cast<int>(sheet)}) << "sheet " << sheet;
        }
        std::sort(printed.begin(), printed.end());
        std::vector<int> all(kRecords * kPerRecord);
        for (size_t i = 0; i < all.size(); ++i)
            all[i] = static_cast<int>(i) + 1;
        EXPECT_EQ(printed, all);
    }
}

// Records whose page counts are not whole folding sheets (3, 5, 1 and 6 pages beside a 4-page
// one) in the default two-up saddle fold, their bookmarks made by each producer (cairo
// writes the outline root's count negative): the record starts are the pages pikepdf finds the
// top-level bookmarks on, each record is made up with blank pages at its end, no page is
// printed twice, no sheet holds two records, and the sheets read (pdftotext, left to right) in
// the order of a booklet of the record's pages. A root count of 0 gives no records.
TEST_F(JobKinds, VariableDataRecordsOfOddLengthsAreMadeUpWithBlanks) {
    const std::vector<int> lengths = {3, 5, 4, 1, 6};
    for (const Producer& producer : kProducers) {
        SCOPED_TRACE(producer.name);
        const fs::path folder = dir_.path() / producer.name;
        fs::create_directories(folder);
        const fs::path pdf = folder / "Odd.pdf";
        makeRecords(producer, pdf, lengths);
        int rootCount = 0;
        const std::vector<int32_t> bookmarked = bookmarkedPages(pdf, rootCount);
        ASSERT_EQ(bookmarked.size(), lengths.size());
        // cairo's root count is below zero; the others' is the number of items.
        if (std::string(producer.name) == "cairo")
            EXPECT_LT(rootCount, 0);
        else
            EXPECT_EQ(rootCount, static_cast<int>(lengths.size()));

        const fs::path ticket = folder / "Odd.jdf";
        {
            JobResStd job({OSPath(pdf.wstring()), 1, JobResStd::kHostDocument});
            job.SaveJTAs(OSPath(ticket.wstring()), nullptr);
        }
        JobResStd job({OSPath(ticket.wstring()), 1, JobResStd::kJobTicket});
        const std::vector<fs::path> files = submit(job, std::string(producer.name) + "/out", true);
        ASSERT_EQ(files.size(), 1u);
        // The record starts on the job's page list, against pikepdf's bookmarks.
        EXPECT_EQ(recordStarts(job), bookmarked);
        ASSERT_EQ(job.pagesMetaData.vSegmentStarts.size(), lengths.size());
        checkPages(files, kA4W, kA4H);

        // The booklet of each record, its pages made up to a multiple of four with blanks (0):
        // sheet j's front holds (P - 2j, 2j + 1), its back (2j + 2, P - 2j - 1), left to right.
        std::vector<std::vector<int>> want;
        int first = 1;
        for (int n : lengths) {
            const int P = (n + 3) / 4 * 4;
            auto page = [&](int i) { return i <= n ? first + i - 1 : 0; };
            for (int j = 0; j < P / 4; ++j) {
                want.push_back({page(P - 2 * j), page(2 * j + 1)});
                want.push_back({page(2 * j + 2), page(P - 2 * j - 1)});
            }
            first += n;
        }
        std::vector<std::vector<int>> got;
        const std::vector<std::vector<Word>> words = impotest::wordsPerPage(files[0]);
        const double half =
            surfaces().empty()
                ? 0
                : (surfaces()[0]->surfaceRect[0] + surfaces()[0]->surfaceRect[2]) / 2;
        for (const std::vector<Word>& page : words) {
            std::vector<int> cells = {0, 0};
            for (const Word& w : page)
                if (std::regex_match(w.text, std::regex("P[0-9]+"))) {
                    const size_t cell = w.x < half ? 0 : 1;
                    EXPECT_EQ(cells[cell], 0) << "two pages in one cell: " << w.text;
                    cells[cell] = std::stoi(w.text.substr(1));
                }
            got.push_back(cells);
        }
        EXPECT_EQ(got, want);
    }
    // A root whose count is 0 has no records, though its items are there: the pages are
    // imposed as one run, none marked as a record's start.
    const fs::path zero = dir_.path() / "ReportLab" / "Zero.pdf";
    const fptest::RunResult rewritten =
        fptest::runProgram({fptest::python3(), "-c",
                            "import sys, pikepdf\np = pikepdf.open(sys.argv[1])\n"
                            "p.Root.Outlines.Count = 0\np.save(sys.argv[2])\n",
                            (dir_.path() / "ReportLab" / "Odd.pdf").string(), zero.string()});
    ASSERT_EQ(rewritten.exitCode, 0) << rewritten.out;
    JobResStd job({OSPath(zero.wstring()), 1, JobResStd::kHostDocument});
    ASSERT_EQ(submit(job, "zero", true).size(), 1u);
    EXPECT_TRUE(job.pagesMetaData.vSegmentStarts.empty());
    for (const PageMetaData& p : job.pagesMetaData.vPages)
        EXPECT_EQ(p.segmentStart, 0) << "page " << p.pageNumber;
}

} // namespace
