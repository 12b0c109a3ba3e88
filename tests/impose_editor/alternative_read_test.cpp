// A job with alternative layouts submitted, saved and opened again: the reopened job gives the
// same sheets as before (pdfinfo -box media boxes, pdftotext -bbox page numbers where they were,
// mutool trace's marks), so an alternative read from its own ticket lies on the press sheet where
// the one made in the editor lay.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "editor_fixture.h"
#include "impose_editor/job_content.h"
#include "impose_editor/job_res_std.h"
#include "infra/dbg_client.h"
#include "jobticket/support/ticket_fixture.h"
#include "sheet_checks.h"

namespace {

namespace fs = std::filesystem;
using impotest::EditorEnvironment;
using Ranges = std::vector<std::pair<int32_t, int32_t>>;

// Every painted path of a file as mutool trace gives it: page, colour space and box, one line
// each, rounded to a hundredth of a point.
std::vector<std::string> paintedPaths(const fs::path& pdf) {
    const fptest::RunResult r = fptest::runProgram(
        {fptest::python3(),
         (fptest::sourceDir() / "tests/impose_editor/support/trace_paths.py").string(),
         pdf.string()});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    std::vector<std::string> out;
    std::istringstream in(r.out);
    for (std::string line; std::getline(in, line);) {
        std::istringstream v(line);
        int page = 0;
        std::string space;
        double box[4];
        if (!(v >> page >> space >> box[0] >> box[1] >> box[2] >> box[3]))
            continue;
        std::ostringstream s;
        s << page << " " << space;
        for (double b : box)
            s << " " << std::lround(b * 100);
        out.push_back(s.str());
    }
    return out;
}

// The press sheets of a result as the sheet view draws them: each surface's media box and
// printable area, in sheet order.
std::vector<std::vector<double>> surfaceBoxes(const ImpoOutputRec& result) {
    std::vector<std::vector<double>> out;
    for (const ImpoSignatureRec& sig : result.PrintLayout.vSignatures)
        for (const ImpoSheetRec& sheet : sig.vSheets)
            for (const ImpoSurfaceRec* s : {&sheet.Front, &sheet.Back}) {
                std::vector<double> v(s->mediaBox, s->mediaBox + 4);
                v.insert(v.end(), s->printableArea, s->printableArea + 4);
                out.push_back(v);
            }
    return out;
}

class AlternativeReads : public EditorEnvironment {
protected:
    // Eight numbered pages with cut marks; with one alternative pages 5 to 8 folded with fold
    // marks, with two pages 5 and 6 folded and 7 and 8 on a wider bleed.
    static void addAlternatives(JobResStd& job, int alternatives) {
        job.impoData.PrintLayout.Marks.markMode = 1;
        ImpoLayoutParams folded = job.impoData.PrintLayout;
        folded.Marks.markMode = 2;
        folded.LayoutRef.name = L"Folded";
        folded.LayoutRef.identifier = L"1";
        folded.LayoutRef.pageRanges = alternatives == 1 ? Ranges{{5, 8}} : Ranges{{5, 6}};
        job.impoData.vAlternativeLayouts = {folded};
        if (alternatives == 2) {
            ImpoLayoutParams wide = job.impoData.PrintLayout;
            wide.LayoutRef.name = L"Wide";
            wide.LayoutRef.identifier = L"2";
            wide.LayoutRef.pageRanges = {{7, 8}};
            wide.signatureBleed = 3;
            job.impoData.vAlternativeLayouts.push_back(wide);
        }
    }

    static impotest::Submitted submitted(JobResStd& job, const fs::path& folder) {
        job.UpdateJT();
        const std::unique_ptr<JobContent> content = impotest::openContent(job);
        impotest::Submitted out = impotest::submitJob(job, *content, folder);
        EXPECT_TRUE(out.ok) << DBG::toNarrow(out.error);
        return out;
    }
};

TEST_F(AlternativeReads, AReopenedJobGivesTheSheetsItGaveBeforeItWasSaved) {
    for (const int alternatives : {1, 2}) {
        SCOPED_TRACE(std::to_string(alternatives) + " alternative(s)");
        const fs::path folder = dir_.path() / ("job" + std::to_string(alternatives));
        fs::create_directories(folder);
        const fs::path pdf = folder / "Pages.pdf";
        impotest::makeNumberedPdf(pdf, 8);
        JobResStd made({OSPath(pdf.wstring()), 1, JobResStd::kHostDocument});
        addAlternatives(made, alternatives);
        const impotest::Submitted before = submitted(made, folder / "before");
        const fs::path ticket = folder / "Job.jdf";
        made.SaveJTAs(OSPath(ticket.wstring()), nullptr);
        EXPECT_EQ(jttest::xmllintProblems(ticket), "");

        JobResStd read({OSPath(ticket.wstring()), 1, JobResStd::kJobTicket});
        ASSERT_EQ(read.impoData.vAlternativeLayouts.size(), size_t(alternatives));
        for (int i = 0; i < alternatives; ++i) {
            SCOPED_TRACE(DBG::toNarrow(made.impoData.vAlternativeLayouts[i].LayoutRef.name));
            const ImpoNamedRect& want = made.impoData.vAlternativeLayouts[i].Media.ImagingArea;
            const ImpoNamedRect& got = read.impoData.vAlternativeLayouts[i].Media.ImagingArea;
            for (int k = 0; k < 4; ++k)
                EXPECT_NEAR(got.rect[k], want.rect[k], 1e-3) << "corner value " << k;
            EXPECT_EQ(got.secondName, want.secondName);
        }
        const impotest::Submitted after = submitted(read, folder / "after");

        ASSERT_EQ(before.files.size(), 1u);
        ASSERT_EQ(after.files.size(), 1u);
        const fs::path a = before.files[0], b = after.files[0];
        const auto boxesBefore = impotest::mediaBoxes(a), boxesAfter = impotest::mediaBoxes(b);
        ASSERT_EQ(boxesBefore.size(), boxesAfter.size());
        const auto surfacesBefore = surfaceBoxes(before.result);
        const auto surfacesAfter = surfaceBoxes(after.result);
        ASSERT_EQ(surfacesBefore.size(), surfacesAfter.size());
        for (size_t p = 0; p < surfacesBefore.size(); ++p)
            for (size_t k = 0; k < 8; ++k)
                EXPECT_NEAR(surfacesAfter[p][k], surfacesBefore[p][k], 0.01)
                    << "surface " << p + 1 << (k < 4 ? ", media box" : ", printable area")
                    << " value " << k % 4;
        const auto wordsBefore = impotest::wordsPerPage(a), wordsAfter = impotest::wordsPerPage(b);
        ASSERT_EQ(wordsBefore.size(), wordsAfter.size());
        for (size_t p = 0; p < wordsBefore.size(); ++p) {
            SCOPED_TRACE("sheet " + std::to_string(p + 1));
            ASSERT_EQ(wordsBefore[p].size(), wordsAfter[p].size());
            for (size_t w = 0; w < wordsBefore[p].size(); ++w) {
                EXPECT_EQ(wordsAfter[p][w].text, wordsBefore[p][w].text);
                EXPECT_NEAR(wordsAfter[p][w].x, wordsBefore[p][w].x, 0.05)
                    << wordsBefore[p][w].text;
                EXPECT_NEAR(wordsAfter[p][w].y, wordsBefore[p][w].y, 0.05)
                    << wordsBefore[p][w].text;
            }
        }
        const std::vector<std::string> marksBefore = paintedPaths(a);
        EXPECT_FALSE(marksBefore.empty());
        EXPECT_EQ(paintedPaths(b), marksBefore);
    }
}

} // namespace
