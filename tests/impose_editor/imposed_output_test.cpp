// Jobs imposed and written as sheets: numbered ReportLab pages through the job content, the
// imposition run and the sheet output; the files checked with qpdf --check, their MediaBoxes
// with pdfinfo -box against the surfaces, and each page number found by pdftotext -bbox where
// its placed object's matrix puts the page's centre.
#include "impose_editor/imposer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "base/t_exception.h"
#include "editor_fixture.h"
#include "impose_editor/impo_calc.h"
#include "impose_editor/job_content.h"
#include "impose_editor/job_res_std.h"
#include "infra/dbg_client.h"
#include "jobticket/page_distribution.h"
#include "sheet_checks.h"
#include "toolui/vnqr_doc.h"

namespace {

namespace fs = std::filesystem;
using impotest::EditorEnvironment;

using impotest::mediaBoxes;
using impotest::Word;
using impotest::wordsPerPage;

// Fixture for the tests below. submit() leaves the calculated imposition in result_, and
// checkPlacement() compares the written files with it, so a check has to follow the submit() whose
// files it is given.
class ImposedSheets : public EditorEnvironment {
protected:
    // Imposes the job for output and writes it; the written files.
    std::vector<fs::path> submit(JobResStd& job, bool oneFile, bool proof = false) {
        JobContent content;
        content.Init(&job);
        std::vector<PageMetaData> pages;
        content.GetPagesmetaData(pages);
        // The page metadata goes in before the result is calculated, because UpdateResultData
        // receives only the job and settings, not the pages.
        ImpoCalc calc;
        calc.ConvertPagesMetaData(pages, job);
        calc.UpdateResultData(job, {}, 0, ImpoCalc::kOutputRun, ImpoCalc::kOutputSheets,
                              ImpoCalc::kBothSides);
        // Copied into the fixture because calc ends with this method, while the tests go on
        // reading the signatures, sheets and sidesCode.
        result_ = *calc.GetResultData();
        // owned keeps the documents alive until every Create call is done; sources holds plain
        // pointers to them in the same order. Through unique_ptr the documents stay at their
        // addresses when the vector grows.
        std::vector<std::unique_ptr<VNQRDoc>> owned;
        std::vector<VNQRDoc*> sources;
        for (size_t i = 0; i < content.GetNumDocuments(); ++i) {
            owned.push_back(std::make_unique<VNQRDoc>(content.GetDocument(i)->GetPDDoc()));
            sources.push_back(owned.back().get());
        }
        // Mark documents go after all the content documents, so contentCount, taken from the
        // content alone, is also the index of the first mark in sources.
        for (PDDoc mark : job.markDocs) {
            owned.push_back(std::make_unique<VNQRDoc>(mark));
            sources.push_back(owned.back().get());
        }
        Imposer imposer;
        imposer.SetDocInfo(L"Folioprep", L"Folioprep", job.title);
        imposer.baseName = L"Job";
        imposer.outputFolder = OSPath((dir_.path() / "out").wstring());
        imposer.proofColor = proof;
        // An existing folder is no error here, so a test can call submit() repeatedly and find the
        // earlier files still in place.
        fs::create_directories(dir_.path() / "out");
        std::vector<fs::path> files;
        const int32_t contentCount = static_cast<int32_t>(content.GetNumDocuments());
        // Sheet index -1 writes the whole job to one file, while an index from 0 writes that sheet
        // alone. The imposer is reused, so the written path is collected after each Create, before
        // the next one.
        if (oneFile) {
            // EXPECT rather than ASSERT, since gtest's fatal assertions need a function returning
            // void. After a failure the method carries on and still collects a path.
            EXPECT_TRUE(imposer.Create(sources, contentCount, result_, 28000, {},
                                       Imposer::Output::Files, -1))
                << DBG::toNarrow(imposer.GetErrorText());
            files.push_back(imposer.GetWrittenFile().getPath());
        } else {
            for (size_t s = 0; s < calc.CountSheets(); ++s) {
                EXPECT_TRUE(imposer.Create(sources, contentCount, result_, 28000, {},
                                           Imposer::Output::Files, static_cast<int32_t>(s)));
                files.push_back(imposer.GetWrittenFile().getPath());
            }
        }
        return files;
    }

    // Each content object of each surface: its page number's text at its matrix's image of
    // the page centre.
    void checkPlacement(const std::vector<fs::path>& files, double pageW, double pageH) {
        // Words and boxes of all files are joined in file order, so one running page index serves
        // both a single file and one file per sheet.
        std::vector<std::vector<Word>> words;
        std::vector<std::vector<double>> boxes;
        for (const fs::path& f : files) {
            const fptest::RunResult check = fptest::runProgram({"qpdf", "--check", f.string()});
            EXPECT_EQ(check.exitCode, 0) << check.out;
            for (auto& w : wordsPerPage(f))
                words.push_back(w);
            for (auto& b : mediaBoxes(f))
                boxes.push_back(b);
        }
        // Counts output pages across all files. It matches them to surfaces only if the files
        // follow the loop's order: signature, sheet, then front before back.
        size_t page = 0;
        int placed = 0;
        for (const ImpoSignatureRec& sig : result_.PrintLayout.vSignatures)
            for (const ImpoSheetRec& sheet : sig.vSheets)
                for (int side = 0; side < 2; ++side) {
                    // Bit 0 stands for fronts and bit 1 for backs: 3 checks both, 1 only fronts. A
                    // side left out has no output page, so page must not advance for it.
                    if (!(result_.sidesCode & (1 << side)))
                        continue;
                    const ImpoSurfaceRec& s = side == 0 ? sheet.Front : sheet.Back;
                    // Stops before boxes is read past its end when fewer pages were written than
                    // the imposition has surfaces.
                    ASSERT_LT(page, boxes.size());
                    const double* r = sheet.Front.surfaceRect;
                    for (int k = 0; k < 4; ++k)
                        EXPECT_NEAR(boxes[page][k], r[k], 0.01) << "page " << page;
                    const double height = r[3];
                    for (const PlacedObjectRec& o : s.vPlacedObjects) {
                        if (o.markFlag)
                            continue;
                        // The six numbers are a PDF matrix: x' = m0*x + m2*y + m4 and y' = m1*x +
                        // m3*y + m5. For a page of 595.2756 by 841.8898 the point put through it
                        // is about (297.64, 428.94).
                        const double* m = o.ctm;
                        const double cx = pageW / 2, cy = pageH / 2 + 8; // the number's middle
                        const double x = m[0] * cx + m[2] * cy + m[4];
                        // PDF counts y upwards from the bottom, pdftotext's boxes count downwards
                        // from the top, hence the flip: on a sheet 600 high, a matrix y of 150
                        // becomes 450.
                        const double y = height - (m[1] * cx + m[3] * cy + m[5]);
                        // resolvedPage counts from zero, the printed numbers from one: 0 looks for
                        // "P1".
                        const std::string want = "P" + std::to_string(o.Details.resolvedPage + 1);
                        bool found = false;
                        // Only this output page's words are searched, so a number on the wrong
                        // sheet or side fails. The match allows just under 12 points each way.
                        for (const Word& w : words[page])
                            found = found || (w.text == want && std::abs(w.x - x) < 12 &&
                                              std::abs(w.y - y) < 12);
                        EXPECT_TRUE(found) << want << " at " << x << "," << y << " page " << page;
                        ++placed;
                    }
                    // Advances for a surface without content objects too, since it still takes up
                    // a page.
                    ++page;
                }
        // Catches surplus pages in the files; the next check keeps an imposition with no content
        // objects from passing unnoticed.
        EXPECT_EQ(page, boxes.size());
        EXPECT_GT(placed, 0);
    }

    ImpoOutputRec result_;
};

TEST_F(ImposedSheets, DefaultFoldTwoSidedInOneFile) {
    const fs::path pdf = dir_.path() / "Brochure.pdf";
    impotest::makeNumberedPdf(pdf, 8);
    JobResStd job({OSPath(pdf.wstring()), 1, JobResStd::kHostDocument});
    const std::vector<fs::path> files = submit(job, true);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].filename(), "Job-FB.pdf");
    // A4 in points, the size of the numbered source pages; it fixes the centre that is looked for.
    checkPlacement(files, 595.2756, 841.8898);

    // The pages in reading order over the sheets' fronts and backs, left to right, equal
    // psbook's order for one signature of that many pages.
    std::vector<int> order;
    for (const ImpoSignatureRec& sig : result_.PrintLayout.vSignatures)
        for (const ImpoSheetRec& sheet : sig.vSheets)
            for (const ImpoSurfaceRec* s : {&sheet.Front, &sheet.Back}) {
                std::vector<std::pair<double, int>> row;
                // Sorting pairs compares the matrix's x offset first, so the pages come out left
                // to right whatever order they were placed in.
                for (const PlacedObjectRec& o : s->vPlacedObjects)
                    if (!o.markFlag)
                        row.emplace_back(o.ctm[4], o.Details.resolvedPage + 1);
                std::sort(row.begin(), row.end());
                for (const auto& [x, n] : row)
                    order.push_back(n);
            }
    // For eight pages in one signature psbook gives 8, 1, 2, 7, 6, 3, 4, 5.
    const std::vector<int> psbook = impotest::psbookOrder(dir_.path(), 8, 8);
    EXPECT_EQ(order, psbook);
}

// Perfect binding with the editor's two-up fold: each sheet's form 4 | 1 backs onto 2 | 3 and
// the next sheet counts on by four; every page lands where its matrix puts it.
TEST_F(ImposedSheets, PerfectBoundTwoSided) {
    const fs::path pdf = dir_.path() / "Book.pdf";
    impotest::makeNumberedPdf(pdf, 8);
    JobResStd job({OSPath(pdf.wstring()), 1, JobResStd::kHostDocument});
    // Has to be set before submit(), which calculates the imposition from the job.
    job.impoData.PrintLayout.pageDistributionType = PageDistribution::kPerfectBound;
    const std::vector<fs::path> files = submit(job, false);
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].filename(), "Job-FB1.pdf");
    checkPlacement(files, 595.2756, 841.8898);
    std::vector<int> order;
    for (const ImpoSignatureRec& sig : result_.PrintLayout.vSignatures)
        for (const ImpoSheetRec& sheet : sig.vSheets)
            for (const ImpoSurfaceRec* s : {&sheet.Front, &sheet.Back}) {
                std::vector<std::pair<double, int>> row;
                for (const PlacedObjectRec& o : s->vPlacedObjects)
                    if (!o.markFlag)
                        row.emplace_back(o.ctm[4], o.Details.resolvedPage + 1);
                std::sort(row.begin(), row.end());
                for (const auto& [x, n] : row)
                    order.push_back(n);
            }
    EXPECT_EQ(order, (std::vector<int>{4, 1, 2, 3, 8, 5, 6, 7}));
}

// One file per sheet, one-sided work, names that never overwrite, and sheets too large.
TEST_F(ImposedSheets, PerSheetFilesOneSidedAndLimits) {
    const fs::path pdf = dir_.path() / "Flyer.pdf";
    impotest::makeNumberedPdf(pdf, 8);
    JobResStd job({OSPath(pdf.wstring()), 1, JobResStd::kHostDocument});
    // Makes the work one-sided: the back bit of sidesCode stays clear, and file names carry F
    // instead of FB.
    job.impoData.PrintLayout.spreadType = 1;
    std::vector<fs::path> files = submit(job, false);
    ASSERT_GE(files.size(), 2u);
    EXPECT_EQ(result_.sidesCode & 2, 0);
    EXPECT_EQ(files[0].filename(), "Job-F1.pdf");
    EXPECT_EQ(files[1].filename(), "Job-F2.pdf");
    checkPlacement(files, 595.2756, 841.8898);
    // Written again: the files of the first run stay.
    std::vector<fs::path> again = submit(job, false);
    EXPECT_EQ(again[0].filename(), "Job-F1_1.pdf");
    // The plain name and _1 are both taken by now, so the counter moves on to _2.
    std::vector<fs::path> third = submit(job, false);
    EXPECT_EQ(third[0].filename(), "Job-F1_2.pdf");

    // A fresh imposer with no source documents is enough here, as these two calls test only the
    // sheet size against the limit.
    Imposer imposer;
    imposer.outputFolder = OSPath((dir_.path() / "out").wstring());
    const double* r = result_.PrintLayout.vSignatures[0].vSheets[0].Front.surfaceRect;
    const double width = r[2] - r[0];
    EXPECT_FALSE(imposer.Create({}, 0, result_, width - 0.01, {}, Imposer::Output::Files, 0));
    EXPECT_EQ(imposer.GetErrorText(),
              L"The sheet is larger than the largest sheet the output allows.");
    // A limit equal to the sheet's longer side is accepted, so the limit is inclusive; a hundredth
    // less than the width was refused above.
    EXPECT_TRUE(imposer.Create({}, 0, result_, std::max(width, r[3] - r[1]), {},
                               Imposer::Output::Files, 0));
}

TEST_F(ImposedSheets, FromASavedTicket) {
    const fs::path pdf = dir_.path() / "Brochure.pdf";
    impotest::makeNumberedPdf(pdf, 8);
    const fs::path ticket = dir_.path() / "Brochure.jdf";
    {
        // The inner scope ends this job before the ticket is opened, so the second job is built
        // from the saved file and not from settings still in memory.
        JobResStd job({OSPath(pdf.wstring()), 1, JobResStd::kHostDocument});
        job.SaveJTAs(OSPath(ticket.wstring()), nullptr);
    }
    JobResStd job({OSPath(ticket.wstring()), 1, JobResStd::kJobTicket});
    const std::vector<fs::path> files = submit(job, true);
    checkPlacement(files, 595.2756, 841.8898);
}

} // namespace
