// Cut, fold and register marks of a job that names no mark documents: the engine makes the
// mark documents while it imposes, and the submitted sheets must draw each of them where its
// placed object puts it. The painted paths are read back with mutool trace.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "editor_fixture.h"
#include "impose_editor/impo_calc.h"
#include "impose_editor/job_content.h"
#include "impose_editor/job_res_std.h"
#include "impose_editor/job_submit.h"
#include "infra/dbg_client.h"
#include "jobticket/support/ticket_fixture.h"
#include "sheet_checks.h"

namespace {

namespace fs = std::filesystem;
using impotest::EditorEnvironment;

struct Path {
    int page; // 0-based
    std::string colorSpace;
    double box[4];
};

// Every painted path of the file in PDF user space (mutool trace through a small script).
std::vector<Path> paintedPaths(const fs::path& pdf) {
    const fptest::RunResult r = fptest::runProgram(
        {fptest::python3(),
         (fptest::sourceDir() / "tests/impose_editor/support/trace_paths.py").string(),
         pdf.string()});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    std::vector<Path> out;
    std::istringstream in(r.out);
    for (std::string line; std::getline(in, line);) {
        std::istringstream v(line);
        Path p;
        v >> p.page >> p.colorSpace >> p.box[0] >> p.box[1] >> p.box[2] >> p.box[3];
        if (v) {
            --p.page;
            out.push_back(p);
        }
    }
    return out;
}

bool inside(const double* inner, const double* outer, double tolerance) {
    return inner[0] >= outer[0] - tolerance && inner[1] >= outer[1] - tolerance &&
           inner[2] <= outer[2] + tolerance && inner[3] <= outer[3] + tolerance;
}

// More than touching: a hairline on a trim line does not overlap the page.
bool overlaps(const double* a, const double* b) {
    constexpr double t = 0.2;
    return a[0] < b[2] - t && b[0] + t < a[2] && a[1] < b[3] - t && b[1] + t < a[3];
}

// The marks around the spread of the placed pages: a bar beside each outer corner on both of
// its trim lines (cut marks), and on the lines where two pages meet, above and below the
// spread (fold marks).
struct SpreadMarks {
    int cornerBars = 0; // of the 8 bars of the outer corners, those drawn
    int foldAbove = 0, foldBelow = 0;
    int foldElsewhere = 0;
};

SpreadMarks spreadMarks(const std::vector<const double*>& pages,
                        const std::vector<const double*>& cutBars,
                        const std::vector<const double*>& foldBars) {
    SpreadMarks out;
    if (pages.empty())
        return out;
    double u[4] = {pages[0][0], pages[0][1], pages[0][2], pages[0][3]};
    for (const double* p : pages) {
        u[0] = std::min(u[0], p[0]);
        u[1] = std::min(u[1], p[1]);
        u[2] = std::max(u[2], p[2]);
        u[3] = std::max(u[3], p[3]);
    }
    constexpr double t = 0.5;
    for (int corner = 0; corner < 4; ++corner) {
        const double x = corner & 1 ? u[2] : u[0], y = corner & 2 ? u[3] : u[1];
        bool horizontal = false, vertical = false;
        for (const double* b : cutBars) {
            const double cx = (b[0] + b[2]) / 2, cy = (b[1] + b[3]) / 2;
            const bool outsideX = corner & 1 ? b[0] >= x - t : b[2] <= x + t;
            const bool outsideY = corner & 2 ? b[1] >= y - t : b[3] <= y + t;
            horizontal = horizontal || (std::abs(cy - y) < t && outsideX);
            vertical = vertical || (std::abs(cx - x) < t && outsideY);
        }
        out.cornerBars += horizontal + vertical;
    }
    std::vector<double> spines;
    for (const double* a : pages)
        for (const double* b : pages)
            if (std::abs(a[2] - b[0]) < t)
                spines.push_back(a[2]);
    for (const double* b : foldBars) {
        const double cx = (b[0] + b[2]) / 2;
        bool onSpine = false;
        for (double x : spines)
            onSpine = onSpine || std::abs(cx - x) < t;
        if (onSpine && b[1] >= u[3] - t)
            ++out.foldAbove;
        else if (onSpine && b[3] <= u[1] + t)
            ++out.foldBelow;
        else
            ++out.foldElsewhere;
    }
    return out;
}

// A thin bar crossing one of the page's trim lines (horizontal bars a top or bottom edge,
// vertical ones a left or right edge) beside the page.
bool onTrimLine(const double* bar, const double* page) {
    const double w = bar[2] - bar[0], h = bar[3] - bar[1];
    if (h < w) {
        const bool crosses =
            (bar[1] <= page[1] && page[1] <= bar[3]) || (bar[1] <= page[3] && page[3] <= bar[3]);
        return crosses && (bar[2] <= page[0] + 0.01 || bar[0] >= page[2] - 0.01);
    }
    const bool crosses =
        (bar[0] <= page[0] && page[0] <= bar[2]) || (bar[0] <= page[2] && page[2] <= bar[2]);
    return crosses && (bar[3] <= page[1] + 0.01 || bar[1] >= page[3] - 0.01);
}

// Whether the path lies in the folder, compared by whole names ("/tmpx" is not in "/tmp").
bool liesIn(const fs::path& path, const fs::path& folder) {
    std::error_code ec;
    const fs::path rest =
        fs::weakly_canonical(path, ec).lexically_relative(fs::weakly_canonical(folder, ec));
    return !rest.empty() && *rest.begin() != "..";
}

// A folder of its own outside the temporary folder (where a shop keeps its jobs: the user's
// folders), under the build tree or the home folder; removed with the object. Empty when every
// such place lies in the temporary folder.
class FolderOutsideTemp {
public:
    FolderOutsideTemp() {
        const fs::path temp = OSPath::getTempPath().nativePath();
        std::vector<fs::path> places{fptest::binaryDir()};
        if (const char* home = std::getenv("HOME"); home && *home)
            places.emplace_back(home);
        for (const fs::path& place : places) {
            if (liesIn(place, temp) || liesIn(place, "/tmp"))
                continue;
            std::string name = (place / "fp-job-XXXXXX").string();
            if (::mkdtemp(name.data())) {
                path_ = name;
                return;
            }
        }
    }
    ~FolderOutsideTemp() {
        std::error_code ec;
        if (!path_.empty())
            fs::remove_all(path_, ec);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

class JobMarks : public EditorEnvironment {};

TEST_F(JobMarks, MarksTheEngineMakesAreDrawnWhereTheirObjectsArePlaced) {
    struct Case {
        int32_t markMode;
        const wchar_t* registerPlacement;
        int32_t marksColour;
        std::set<std::wstring> files;
        const char* separation;
        bool fromTicket = false; // saved into a ticket and the job opened from it
    };
    const Case cases[] = {
        {1, L"", 0, {L"ZUD_Cut"}, "Separation(DeviceCMYK,All)"},
        {2, L"", 0, {L"ZUD_Fold"}, "Separation(DeviceCMYK,All)"},
        {3, L"", 1, {L"ZUD_Cut", L"ZUD_Fold"}, "Separation(DeviceCMYK,Black)"},
        {3, L"LRTB", 0, {L"ZUD_Cut", L"ZUD_Fold", L"ZUD_Register"}, "Separation(DeviceCMYK,All)"},
        {3,
         L"LRTB",
         0,
         {L"ZUD_Cut", L"ZUD_Fold", L"ZUD_Register"},
         "Separation(DeviceCMYK,All)",
         true},
    };
    const fs::path pdf = dir_.path() / "Brochure.pdf";
    impotest::makeNumberedPdf(pdf, 8);
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE("case " + std::to_string(n));
        std::unique_ptr<JobResStd> opened = std::make_unique<JobResStd>(
            JobResStd::OpenRec{OSPath(pdf.wstring()), 1, JobResStd::kHostDocument});
        opened->impoData.PrintLayout.Marks.markMode = c.markMode;
        opened->impoData.PrintLayout.Marks.registerMarkPlacement = c.registerPlacement;
        if (c.fromTicket) {
            const fs::path ticket = dir_.path() / ("Marks" + std::to_string(n) + ".jdf");
            opened->SaveJTAs(OSPath(ticket.wstring()), nullptr);
            EXPECT_EQ(jttest::xmllintProblems(ticket), "");
            opened = std::make_unique<JobResStd>(
                JobResStd::OpenRec{OSPath(ticket.wstring()), 1, JobResStd::kJobTicket});
            EXPECT_EQ(opened->impoData.PrintLayout.Marks.markMode, c.markMode);
        }
        JobResStd& job = *opened;
        // As the frame does when it opens the job: the marks sheet from the parameters, then
        // the content and the first run.
        job.UpdateJT();
        std::set<std::wstring> names;
        for (const ImpoFileRef& ref : job.impoData.PrintLayout.vReferencedFiles)
            names.insert(ref.path.getBaseName());
        EXPECT_EQ(names, c.files);
        const std::unique_ptr<JobContent> content = impotest::openContent(job);
        SubmitSettings settings;
        settings.marksColour = c.marksColour;
        const impotest::Submitted run = impotest::submitJob(
            job, *content, dir_.path() / ("out" + std::to_string(n++)), settings);
        ASSERT_TRUE(run.ok) << DBG::toNarrow(run.error);
        ASSERT_EQ(run.files.size(), 1u);
        const fs::path& sheets = run.files[0];
        // The output run's placed objects (the same parameters give the same sheets).
        const ImpoOutputRec& result = run.result;
        // Every referenced mark file has a document to draw from.
        const std::vector<PDDoc> sources = JobSubmit::MarkSources(job);
        ASSERT_EQ(sources.size(), job.impoData.PrintLayout.vReferencedFiles.size());
        for (PDDoc d : sources)
            EXPECT_NE(d, nullptr);
        const std::vector<Path> painted = paintedPaths(sheets);
        std::vector<bool> claimed(painted.size(), false);
        int page = 0;
        int marks = 0;
        std::set<std::wstring> drawnKinds;
        for (const ImpoSignatureRec& sig : result.PrintLayout.vSignatures)
            for (const ImpoSheetRec& sheet : sig.vSheets)
                for (int side = 0; side < 2; ++side) {
                    if (!(result.sidesCode & (1 << side)))
                        continue;
                    const ImpoSurfaceRec& s = side == 0 ? sheet.Front : sheet.Back;
                    std::vector<const double*> placedPages;
                    for (const PlacedObjectRec& o : s.vPlacedObjects)
                        if (!o.markFlag)
                            placedPages.push_back(o.rect);
                    std::vector<const double*> cutBars, foldBars;
                    for (const PlacedObjectRec& o : s.vPlacedObjects) {
                        if (!o.markFlag)
                            continue;
                        ++marks;
                        ASSERT_GE(o.fileIndex, 0);
                        const std::wstring kind =
                            job.impoData.PrintLayout.vReferencedFiles[o.fileIndex]
                                .path.getBaseName();
                        int found = 0;
                        for (size_t i = 0; i < painted.size(); ++i) {
                            const Path& p = painted[i];
                            if (p.page != page || !inside(p.box, o.rect, 0.2))
                                continue;
                            claimed[i] = true;
                            ++found;
                            EXPECT_EQ(p.colorSpace, c.separation);
                            if (kind == L"ZUD_Fold")
                                foldBars.push_back(p.box);
                            if (kind == L"ZUD_Cut") {
                                cutBars.push_back(p.box);
                                bool aligned = false;
                                for (const double* r : placedPages) {
                                    EXPECT_FALSE(overlaps(p.box, r)) << "a cut mark on a page";
                                    aligned = aligned || onTrimLine(p.box, r);
                                }
                                EXPECT_TRUE(aligned) << "a cut mark off the trim lines";
                            }
                        }
                        EXPECT_GT(found, 0) << DBG::toNarrow(kind) << " not drawn on page " << page;
                        if (found)
                            drawnKinds.insert(kind);
                    }
                    const SpreadMarks around = spreadMarks(placedPages, cutBars, foldBars);
                    if (c.files.count(L"ZUD_Cut"))
                        EXPECT_EQ(around.cornerBars, 8) << "outer corners of page " << page;
                    if (c.files.count(L"ZUD_Fold")) {
                        EXPECT_GT(around.foldAbove, 0) << "no fold mark above page " << page;
                        EXPECT_GT(around.foldBelow, 0) << "no fold mark below page " << page;
                    }
                    EXPECT_EQ(around.foldElsewhere, 0) << "a fold mark off the spine, " << page;
                    ++page;
                }
        EXPECT_GT(marks, 0);
        EXPECT_EQ(drawnKinds, c.files);
        // Nothing painted that no mark object accounts for (the content pages are only text).
        for (size_t i = 0; i < painted.size(); ++i)
            EXPECT_TRUE(claimed[i]) << "a stray path on page " << painted[i].page;
    }
}

// A job whose marks are all switched off writes sheets without a painted path; a mark file
// without a document keeps its place, so the later marks still draw from their own.
TEST_F(JobMarks, NoMarksAndMissingMarkDocuments) {
    const fs::path pdf = dir_.path() / "Brochure.pdf";
    impotest::makeNumberedPdf(pdf, 8);
    JobResStd job({OSPath(pdf.wstring()), 1, JobResStd::kHostDocument});
    job.impoData.PrintLayout.Marks.markMode = 0;
    job.UpdateJT();
    EXPECT_TRUE(job.impoData.PrintLayout.vReferencedFiles.empty());
    const std::unique_ptr<JobContent> content = impotest::openContent(job);
    const impotest::Submitted submitted = impotest::submitJob(job, *content, dir_.path());
    ASSERT_TRUE(submitted.ok) << DBG::toNarrow(submitted.error);
    ASSERT_EQ(submitted.files.size(), 1u);
    EXPECT_TRUE(paintedPaths(submitted.files[0]).empty());

    job.impoData.PrintLayout.Marks.markMode = 3;
    job.UpdateJT();
    ImpoCalc run;
    run.UpdateResultData(job, {}, 0, ImpoCalc::kOutputRun, ImpoCalc::kOutputSheets,
                         ImpoCalc::kBothSides);
    ASSERT_EQ(job.markDocs.size(), 2u);
    // The first file loses its document: the second keeps the second place.
    PDDoc second = job.impoData.PrintLayout.vReferencedFiles[1].documentHandle;
    job.impoData.PrintLayout.vReferencedFiles[0].documentHandle = nullptr;
    const std::vector<PDDoc> sources = JobSubmit::MarkSources(job);
    ASSERT_EQ(sources.size(), 2u);
    EXPECT_EQ(sources[0], nullptr);
    EXPECT_EQ(sources[1], second);
}

// Register marks of a sheet whose folding sheets take the automatic gaps (the default): drawn
// beside the pages, never on them, as far from the pages on the right as on the left, and on
// the back where they lie behind the front's marks once the sheet is turned; also with two
// folding sheets side by side and a gap between them. The page boxes are checked against the
// page numbers pdftotext finds.
TEST_F(JobMarks, RegisterMarksLieBesideThePagesAndMatchFrontAndBack) {
    struct Case {
        const char* name;
        int32_t across;   // folding sheets side by side
        double pageWidth; // of the job's pages
        double pageHeight;
        double gap;
    };
    for (const Case& c : {Case{"one folding sheet", 0, 595.2756, 841.8898, 0},
                          Case{"two folding sheets and a gap", 2, 297.6378, 419.5276, 20}}) {
        SCOPED_TRACE(c.name);
        const fs::path folder = dir_.path() / (c.across ? "across" : "one");
        fs::create_directories(folder);
        const fs::path pdf = folder / "Brochure.pdf";
        impotest::makeNumberedPdf(pdf, 4 * std::max(c.across, 1), c.pageWidth, c.pageHeight);
        JobResStd job({OSPath(pdf.wstring()), 1, JobResStd::kHostDocument});
        ASSERT_NE(job.impoData.PrintLayout.FoldingSchema.autoGaps, 0);
        job.impoData.PrintLayout.Marks.markMode = 3;
        job.impoData.PrintLayout.Marks.registerMarkPlacement = L"LRTB";
        if (c.across) {
            job.impoData.PrintLayout.stepDocsX = c.across;
            job.impoData.PrintLayout.stepDocsGutter[0] = c.gap;
            job.impoData.PrintLayout.stepRepeatX = job.impoData.PrintLayout.stepRepeatY = 0;
        }
        job.UpdateJT();
        const std::unique_ptr<JobContent> content = impotest::openContent(job);
        const impotest::Submitted run = impotest::submitJob(job, *content, folder);
        ASSERT_TRUE(run.ok) << DBG::toNarrow(run.error);
        ASSERT_EQ(run.files.size(), 1u);
        const fs::path& sheets = run.files[0];
        const ImpoOutputRec& result = run.result;
        ASSERT_EQ(result.PrintLayout.vSignatures.size(), 1u);
        ASSERT_EQ(result.PrintLayout.vSignatures[0].vSheets.size(), 1u);
        const ImpoSheetRec& sheet = result.PrintLayout.vSignatures[0].vSheets[0];

        const std::vector<Path> painted = paintedPaths(sheets);
        const auto boxes = impotest::mediaBoxes(sheets);
        const auto words = impotest::wordsPerPage(sheets);
        ASSERT_EQ(boxes.size(), 2u);
        ASSERT_EQ(words.size(), 2u);
        std::vector<std::vector<std::array<double, 4>>> registerBars(2);
        double pageUnion[2][4];
        for (int side = 0; side < 2; ++side) {
            SCOPED_TRACE(side ? "back" : "front");
            const ImpoSurfaceRec& s = side == 0 ? sheet.Front : sheet.Back;
            std::vector<const PlacedObjectRec*> pagesPlaced;
            for (const PlacedObjectRec& o : s.vPlacedObjects)
                if (!o.markFlag)
                    pagesPlaced.push_back(&o);
            ASSERT_EQ(pagesPlaced.size(), 2u * std::max(c.across, 1));
            // Each page box holds its own page number where pdftotext reads it.
            for (const PlacedObjectRec* o : pagesPlaced) {
                const std::string number = "P" + std::to_string(o->ord + 1);
                bool found = false;
                for (const impotest::Word& w : words[side]) {
                    const double x = boxes[side][0] + w.x, y = boxes[side][3] - w.y;
                    found = found || (w.text == number && x > o->rect[0] && x < o->rect[2] &&
                                      y > o->rect[1] && y < o->rect[3]);
                }
                EXPECT_TRUE(found) << number << " outside its box";
            }
            double* u = pageUnion[side];
            std::copy(pagesPlaced[0]->rect, pagesPlaced[0]->rect + 4, u);
            for (const PlacedObjectRec* o : pagesPlaced) {
                u[0] = std::min(u[0], o->rect[0]);
                u[1] = std::min(u[1], o->rect[1]);
                u[2] = std::max(u[2], o->rect[2]);
                u[3] = std::max(u[3], o->rect[3]);
            }
            int objects = 0;
            for (const PlacedObjectRec& o : s.vPlacedObjects) {
                if (!o.markFlag || o.fileIndex < 0 ||
                    job.impoData.PrintLayout.vReferencedFiles[o.fileIndex].path.getBaseName() !=
                        L"ZUD_Register")
                    continue;
                ++objects;
                std::array<double, 4> bar = {1e9, 1e9, -1e9, -1e9};
                for (const Path& p : painted) {
                    if (p.page != side || !inside(p.box, o.rect, 0.2))
                        continue;
                    bar = {std::min(bar[0], p.box[0]), std::min(bar[1], p.box[1]),
                           std::max(bar[2], p.box[2]), std::max(bar[3], p.box[3])};
                }
                ASSERT_LT(bar[0], bar[2]) << "a register mark not drawn";
                EXPECT_TRUE(inside(bar.data(), s.mediaBox, 0.2))
                    << "a register mark off the medium at " << bar[0] << " " << bar[1];
                for (const PlacedObjectRec* page : pagesPlaced)
                    EXPECT_FALSE(overlaps(bar.data(), page->rect))
                        << "a register mark on page " << page->ord + 1 << " at " << bar[0] << " "
                        << bar[1];
                registerBars[side].push_back(bar);
            }
            EXPECT_EQ(objects, 8); // four beside the left and right edges, four above and below
            // The marks beside the left and right edges (upright bars) keep one distance from the
            // pages on both sides.
            double leftGap = 1e9, rightGap = 1e9;
            for (const auto& bar : registerBars[side]) {
                if (bar[3] - bar[1] <= bar[2] - bar[0])
                    continue;
                if (bar[2] <= u[0])
                    leftGap = std::min(leftGap, u[0] - bar[2]);
                else if (bar[0] >= u[2])
                    rightGap = std::min(rightGap, bar[0] - u[2]);
            }
            ASSERT_LT(leftGap, 1e9) << "no register mark left of the pages";
            ASSERT_LT(rightGap, 1e9) << "no register mark right of the pages";
            EXPECT_NEAR(leftGap, rightGap, 0.2);
        }
        // The back lies behind the front: its pages cover the same area, and each of its register
        // marks is a front mark mirrored across the middle of the pages.
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(pageUnion[0][i], pageUnion[1][i], 0.01);
        const double axis = pageUnion[0][0] + pageUnion[0][2];
        for (const auto& b : registerBars[1]) {
            bool behind = false;
            for (const auto& f : registerBars[0])
                behind = behind || (std::abs(axis - f[2] - b[0]) < 0.2 &&
                                    std::abs(axis - f[0] - b[2]) < 0.2 &&
                                    std::abs(f[1] - b[1]) < 0.2 && std::abs(f[3] - b[3]) < 0.2);
            EXPECT_TRUE(behind) << "a back register mark at " << b[0] << " " << b[1]
                                << " behind no front mark";
        }
    }
}

// An alternative layout for pages 5 to 8 with fold marks beside a print layout with cut marks:
// the sheets of each layout draw their own layout's marks, in the output's marks colour; also
// once the job is saved to a ticket (the alternative in a ticket of its own beside it) and
// opened from there. The job lies in the test's folder and in a folder outside the temporary
// folder, where the mark documents the engine makes are not: its document is found where it
// is and no question asks for it.
TEST_F(JobMarks, AlternativeLayoutSheetsDrawTheirOwnMarks) {
    const FolderOutsideTemp outside;
    ASSERT_FALSE(outside.path().empty())
        << "no folder outside " << OSPath::getTempPath().nativePath();
    const std::pair<fs::path, bool> cases[] = {
        {dir_.path(), false}, {dir_.path(), true}, {outside.path(), false}, {outside.path(), true}};
    for (const auto& [place, fromTicket] : cases) {
        SCOPED_TRACE(place.string());
        SCOPED_TRACE(fromTicket ? "opened from its ticket" : "made here");
        const fs::path folder = place / (fromTicket ? "ticket" : "made");
        fs::create_directories(folder);
        asked_.clear();
        const fs::path pdf = folder / "Brochure.pdf";
        impotest::makeNumberedPdf(pdf, 8);
        auto made = std::make_unique<JobResStd>(
            JobResStd::OpenRec{OSPath(pdf.wstring()), 1, JobResStd::kHostDocument});
        made->impoData.PrintLayout.Marks.markMode = 1;
        ImpoLayoutParams alternative = made->impoData.PrintLayout;
        alternative.Marks.markMode = 2;
        alternative.LayoutRef.name = L"Folded";
        alternative.LayoutRef.identifier = L"1";
        alternative.LayoutRef.pageRanges = {{5, 8}};
        made->impoData.vAlternativeLayouts = {alternative};
        if (fromTicket) {
            const fs::path ticket = folder / "Brochure.jdf";
            made->SaveJTAs(OSPath(ticket.wstring()), nullptr);
            EXPECT_EQ(jttest::xmllintProblems(ticket), "");
            made = std::make_unique<JobResStd>(
                JobResStd::OpenRec{OSPath(ticket.wstring()), 1, JobResStd::kJobTicket});
            ASSERT_EQ(made->impoData.vAlternativeLayouts.size(), 1u);
            const ImpoLayoutParams& read = made->impoData.vAlternativeLayouts[0];
            EXPECT_EQ(read.Marks.markMode, 2);
            EXPECT_EQ(read.LayoutRef.pageRanges,
                      (std::vector<std::pair<int32_t, int32_t>>{{5, 8}}));
            EXPECT_EQ(read.LayoutRef.path.getDirectory(), OSPath(ticket.wstring()).getDirectory());
        }
        JobResStd& job = *made;
        job.UpdateJT();
        ASSERT_EQ(job.impoData.vAlternativeLayouts.size(), 1u);
        const std::unique_ptr<JobContent> content = impotest::openContent(job);
        const impotest::Submitted run = impotest::submitJob(job, *content, folder);
        ASSERT_TRUE(run.ok) << DBG::toNarrow(run.error);
        EXPECT_TRUE(asked_.empty()) << "the job's document asked for";
        ASSERT_EQ(run.files.size(), 1u);
        const fs::path& sheets = run.files[0];
        const ImpoOutputRec& result = run.result;
        std::vector<const ImpoSurfaceRec*> surfaces;
        for (const ImpoSignatureRec& sig : result.PrintLayout.vSignatures)
            for (const ImpoSheetRec& sheet : sig.vSheets) {
                surfaces.push_back(&sheet.Front);
                surfaces.push_back(&sheet.Back);
            }
        ASSERT_EQ(surfaces.size(), 4u);
        const std::vector<Path> painted = paintedPaths(sheets);
        const auto words = impotest::wordsPerPage(sheets);
        ASSERT_EQ(words.size(), 4u);
        for (int page = 0; page < 4; ++page) {
            SCOPED_TRACE("page " + std::to_string(page + 1));
            std::vector<const double*> placed, bars;
            for (const PlacedObjectRec& o : surfaces[page]->vPlacedObjects)
                if (!o.markFlag)
                    placed.push_back(o.rect);
            ASSERT_EQ(placed.size(), 2u);
            for (const Path& p : painted)
                if (p.page == page) {
                    bars.push_back(p.box);
                    EXPECT_EQ(p.colorSpace, "Separation(DeviceCMYK,All)");
                }
            // The second sheet holds the alternative's pages.
            int numbers = 0;
            for (const impotest::Word& w : words[page])
                numbers +=
                    w.text.size() == 2 && w.text[0] == 'P' && (w.text[1] >= '5') == (page >= 2);
            EXPECT_EQ(numbers, 2);
            if (page < 2) {
                EXPECT_EQ(spreadMarks(placed, bars, {}).cornerBars, 8) << "cut marks";
            } else {
                const SpreadMarks folds = spreadMarks(placed, {}, bars);
                EXPECT_GT(folds.foldAbove, 0) << "no fold mark above";
                EXPECT_GT(folds.foldBelow, 0) << "no fold mark below";
                EXPECT_EQ(folds.foldElsewhere, 0) << "a mark off the spine";
            }
        }
    }
}

// Folding sheets of two A6 pages in a grid on the press sheet with automatic gaps: across, up
// and both, turned over and tumbled. Each folding sheet takes its share of the sheet (the
// sheet less the gaps, divided among the positions), its pages in the middle of the share, both
// ways; no page lies on another. The medium lies where the press window puts it (centred
// across, at the window's given height) and the pages are centred on it. On the back each page
// lies behind the other page of its leaf: its box is the front box mirrored across the middle
// of the medium (turned: left and right, tumbled: top and bottom). Page numbers are read from
// the submitted sheets with pdftotext.
TEST_F(JobMarks, FoldingSheetsWithAutomaticGapsShareTheSheet) {
    struct Case {
        const char* name;
        int32_t across, up;
        double gapX, gapY;
        uint8_t tumble; // the back turned about the horizontal axis
    };
    constexpr double kWidth = 297.6378, kHeight = 419.5276; // A6
    const Case cases[] = {
        {"2 x 1, gap 20", 2, 1, 20, 0, 0},   {"1 x 2, gap 20", 1, 2, 0, 20, 0},
        {"1 x 2, no gap", 1, 2, 0, 0, 0},    {"2 x 2, gaps 20 and 30", 2, 2, 20, 30, 0},
        {"2 x 2, tumbled", 2, 2, 20, 30, 1}, {"1 x 2, tumbled", 1, 2, 0, 20, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = dir_.path() / ("grid" + std::to_string(&c - cases));
        fs::create_directories(folder);
        const fs::path pdf = folder / "Small.pdf";
        const int positions = c.across * c.up;
        impotest::makeNumberedPdf(pdf, 4 * positions, kWidth, kHeight);
        JobResStd job({OSPath(pdf.wstring()), 1, JobResStd::kHostDocument});
        ImpoLayoutParams& layout = job.impoData.PrintLayout;
        ASSERT_NE(layout.FoldingSchema.autoGaps, 0);
        layout.Marks.markMode = 1;
        layout.spreadAxis = c.tumble;
        layout.stepDocsX = c.across;
        layout.stepDocsY = c.up;
        layout.stepDocsGutter[0] = c.gapX;
        layout.stepDocsGutter[1] = c.gapY;
        layout.stepRepeatX = layout.stepRepeatY = 0;
        job.UpdateJT();
        const std::unique_ptr<JobContent> content = impotest::openContent(job);
        const impotest::Submitted run = impotest::submitJob(job, *content, folder);
        ASSERT_TRUE(run.ok) << DBG::toNarrow(run.error);
        ASSERT_EQ(run.files.size(), 1u);
        const fs::path& sheets = run.files[0];
        const ImpoOutputRec& result = run.result;
        ASSERT_EQ(result.PrintLayout.vSignatures.size(), 1u);
        ASSERT_EQ(result.PrintLayout.vSignatures[0].vSheets.size(), 1u);
        const ImpoSheetRec& sheet = result.PrintLayout.vSignatures[0].vSheets[0];
        const auto boxes = impotest::mediaBoxes(sheets);
        const auto words = impotest::wordsPerPage(sheets);
        ASSERT_EQ(boxes.size(), 2u);
        ASSERT_EQ(words.size(), 2u);
        // The medium: across the middle of the window, at the window's height.
        const MediaTypeRec& medium = layout.Media.theMConfigInfo.vMediaTypes.front();
        const double* window = layout.Media.ImagingArea.rect;
        const double mx = (window[2] - medium.dimension[0]) / 2, my = window[1];
        const double shareW = (medium.dimension[0] - (c.across - 1) * c.gapX) / c.across;
        const double shareH = (medium.dimension[1] - (c.up - 1) * c.gapY) / c.up;
        std::map<int32_t, std::array<double, 4>> front; // page number -> its box
        for (int side = 0; side < 2; ++side) {
            SCOPED_TRACE(side ? "back" : "front");
            const ImpoSurfaceRec& s = side ? sheet.Back : sheet.Front;
            const double* m = s.mediaBox;
            EXPECT_NEAR(m[0], mx, 0.01);
            EXPECT_NEAR(m[1], my, 0.01);
            EXPECT_NEAR(m[2], mx + medium.dimension[0], 0.01);
            EXPECT_NEAR(m[3], my + medium.dimension[1], 0.01);
            std::vector<const PlacedObjectRec*> placed;
            for (const PlacedObjectRec& o : s.vPlacedObjects)
                if (!o.markFlag)
                    placed.push_back(&o);
            ASSERT_EQ(placed.size(), 2u * positions);
            double all[4] = {1e9, 1e9, -1e9, -1e9};
            for (const PlacedObjectRec* a : placed) {
                const std::string number = "P" + std::to_string(a->ord + 1);
                bool found = false;
                for (const impotest::Word& w : words[side]) {
                    const double x = boxes[side][0] + w.x, y = boxes[side][3] - w.y;
                    found = found || (w.text == number && x > a->rect[0] && x < a->rect[2] &&
                                      y > a->rect[1] && y < a->rect[3]);
                }
                EXPECT_TRUE(found) << number << " outside its box";
                for (const PlacedObjectRec* b : placed)
                    if (a != b)
                        EXPECT_FALSE(overlaps(a->rect, b->rect))
                            << "P" << a->ord + 1 << " on P" << b->ord + 1;
                all[0] = std::min(all[0], a->rect[0]);
                all[1] = std::min(all[1], a->rect[1]);
                all[2] = std::max(all[2], a->rect[2]);
                all[3] = std::max(all[3], a->rect[3]);
            }
            EXPECT_NEAR(all[0] - m[0], m[2] - all[2], 0.01) << "the pages off the middle across";
            EXPECT_NEAR(all[1] - m[1], m[3] - all[3], 0.01) << "the pages off the middle upward";
            // Each share holds one folding sheet, two pages side by side in its middle.
            for (int32_t row = 0; row < c.up; ++row)
                for (int32_t column = 0; column < c.across; ++column) {
                    SCOPED_TRACE("share " + std::to_string(column) + "," + std::to_string(row));
                    const double x1 = m[0] + column * (shareW + c.gapX);
                    const double y1 = m[1] + row * (shareH + c.gapY);
                    double block[4] = {1e9, 1e9, -1e9, -1e9};
                    int held = 0;
                    for (const PlacedObjectRec* a : placed) {
                        const double cx = (a->rect[0] + a->rect[2]) / 2;
                        const double cy = (a->rect[1] + a->rect[3]) / 2;
                        if (cx < x1 || cx > x1 + shareW || cy < y1 || cy > y1 + shareH)
                            continue;
                        ++held;
                        block[0] = std::min(block[0], a->rect[0]);
                        block[1] = std::min(block[1], a->rect[1]);
                        block[2] = std::max(block[2], a->rect[2]);
                        block[3] = std::max(block[3], a->rect[3]);
                    }
                    ASSERT_EQ(held, 2);
                    EXPECT_NEAR(block[2] - block[0], 2 * kWidth, 0.01);
                    EXPECT_NEAR(block[3] - block[1], kHeight, 0.01);
                    EXPECT_NEAR(block[0] - x1, x1 + shareW - block[2], 0.01)
                        << "the folding sheet off its share's middle across";
                    EXPECT_NEAR(block[1] - y1, y1 + shareH - block[3], 0.01)
                        << "the folding sheet off its share's middle upward";
                }
            for (const PlacedObjectRec* a : placed) {
                const int32_t number = a->ord + 1;
                if (side == 0) {
                    front[number] = {a->rect[0], a->rect[1], a->rect[2], a->rect[3]};
                    continue;
                }
                // The other page of the leaf: 1 and 2, 3 and 4, ...
                const int32_t partner = number % 2 ? number + 1 : number - 1;
                ASSERT_EQ(front.count(partner), 1u) << "P" << partner << " not on the front";
                std::array<double, 4> behind = front[partner];
                if (c.tumble)
                    behind = {behind[0], m[1] + m[3] - behind[3], behind[2],
                              m[1] + m[3] - behind[1]};
                else
                    behind = {m[0] + m[2] - behind[2], behind[1], m[0] + m[2] - behind[0],
                              behind[3]};
                for (int k = 0; k < 4; ++k)
                    EXPECT_NEAR(a->rect[k], behind[k], 0.01)
                        << "P" << number << " not behind P" << partner << " (" << k << ")";
            }
        }
    }
}

// The colour bar of folding sheets on the press sheet, repeated as the factory settings ask:
// its patches (a ramp of Black tints for pages printed in Black) run once along one edge of
// the medium. No patch lies off the medium or is printed twice (mutool trace of the submitted
// sheets), on the front and on the back.
TEST_F(JobMarks, TheColourBarRunsOnceAlongTheSheetsEdge) {
    struct Case {
        const char* name;
        int32_t across; // folding sheets side by side, 0: the job's own one
        double pageWidth, pageHeight;
    };
    for (const Case& c : {Case{"one folding sheet", 0, 595.2756, 841.8898},
                          Case{"two folding sheets and a gap", 2, 297.6378, 419.5276}}) {
        SCOPED_TRACE(c.name);
        const fs::path folder = dir_.path() / (c.across ? "bar-across" : "bar-one");
        fs::create_directories(folder);
        const fs::path pdf = folder / "Brochure.pdf";
        impotest::makeNumberedPdf(pdf, 4 * std::max(c.across, 1), c.pageWidth, c.pageHeight);
        JobResStd job({OSPath(pdf.wstring()), 1, JobResStd::kHostDocument});
        ImpoLayoutParams& layout = job.impoData.PrintLayout;
        ASSERT_NE(layout.FoldingSchema.autoGaps, 0);
        ASSERT_NE(layout.Marks.ColorBar.flags[0], 0) << "the factory bar is not repeated";
        layout.Marks.markMode = 1;
        layout.Marks.ColorBar.name = L"dstrip";
        if (c.across) {
            layout.stepDocsX = c.across;
            layout.stepDocsGutter[0] = 20;
            layout.stepRepeatX = layout.stepRepeatY = 0;
        }
        job.UpdateJT();
        const std::unique_ptr<JobContent> content = impotest::openContent(job);
        const impotest::Submitted run = impotest::submitJob(job, *content, folder);
        ASSERT_TRUE(run.ok) << DBG::toNarrow(run.error);
        ASSERT_EQ(run.files.size(), 1u);
        const ImpoOutputRec& result = run.result;
        ASSERT_EQ(result.PrintLayout.vSignatures.size(), 1u);
        ASSERT_EQ(result.PrintLayout.vSignatures[0].vSheets.size(), 1u);
        const ImpoSheetRec& sheet = result.PrintLayout.vSignatures[0].vSheets[0];
        const std::vector<Path> painted = paintedPaths(run.files[0]);
        for (int side = 0; side < 2; ++side) {
            SCOPED_TRACE(side ? "back" : "front");
            const ImpoSurfaceRec& s = side ? sheet.Back : sheet.Front;
            std::vector<std::array<double, 4>> patches;
            for (const Path& p : painted)
                if (p.page == side && p.colorSpace == "Separation(DeviceCMYK,Black)")
                    patches.push_back({p.box[0], p.box[1], p.box[2], p.box[3]});
            ASSERT_GT(patches.size(), 20u) << "no colour bar drawn";
            double row[4] = {1e9, 1e9, -1e9, -1e9};
            for (const auto& b : patches) {
                EXPECT_TRUE(inside(b.data(), s.mediaBox, 0.2))
                    << "a patch off the medium at " << b[0] << " " << b[1];
                row[0] = std::min(row[0], b[0]);
                row[1] = std::min(row[1], b[1]);
                row[2] = std::max(row[2], b[2]);
                row[3] = std::max(row[3], b[3]);
            }
            // One row, no higher than a patch, and across most of the medium.
            EXPECT_LT(row[3] - row[1], 25) << "the patches in more than one row";
            EXPECT_GT(row[2] - row[0], (s.mediaBox[2] - s.mediaBox[0]) / 2);
            std::sort(patches.begin(), patches.end());
            const auto twice = std::adjacent_find(patches.begin(), patches.end(),
                                                  [](const auto& a, const auto& b) {
                                                      for (int k = 0; k < 4; ++k)
                                                          if (std::abs(a[k] - b[k]) > 0.01)
                                                              return false;
                                                      return true;
                                                  });
            EXPECT_TRUE(twice == patches.end())
                << "a patch printed twice at " << (*twice)[0] << " " << (*twice)[1];
        }
    }
}

} // namespace
