// The job factory's rules that need no window: fitting a frame to the displays, the stored
// geometry with its defaults and limits, the refusal to open without settings, and the
// submit command's output run with its print range put back.
#include "impose_editor/job_factory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "editor_fixture.h"
#include "impose_editor/impo_param.h"
#include "impose_editor/job_content.h"
#include "impose_editor/job_res_std.h"
#include "impose_editor/job_submit.h"
#include "impose_editor/settings.h"
#include "infra/dbg_client.h"

namespace {

namespace fs = std::filesystem;
using impotest::EditorEnvironment;

TEST(JobFactoryGeometry, FitToDisplays) {
    const std::vector<DisplayArea> one = {{0, 0, 1600, 1200}};
    const std::vector<DisplayArea> two = {{0, 0, 1600, 1200}, {1600, 0, 1920, 1080}};
    struct Case {
        const char* what;
        std::vector<DisplayArea> displays;
        int x, y, w, h;
        int wantX, wantY;
    } cases[] = {
        {"inside", one, 100, 100, 1000, 800, 100, 100},
        {"beyond the right edge", one, 2000, 100, 1000, 800, 600, 100},
        {"partly over the right edge", one, 1000, 100, 1000, 800, 600, 100},
        {"negative", one, -50, -20, 1000, 800, 0, 0},
        {"below the bottom", one, 100, 900, 1000, 800, 100, 400},
        {"on the second display", two, 2000, 100, 1000, 800, 2000, 100},
        {"over the second's right edge", two, 3000, 100, 1000, 800, 2520, 100},
        {"none", {}, 5000, 5000, 10, 10, 5000, 5000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int x = c.x, y = c.y;
        JobFactory::FitToDisplays(x, y, c.w, c.h, c.displays);
        EXPECT_EQ(x, c.wantX);
        EXPECT_EQ(y, c.wantY);
    }
}

// A stored size larger than the work area it opens on (a laptop's 1366 x 768 below the stored
// 1000 x 800) is made smaller to it; on a large display it stays.
TEST(JobFactoryGeometry, ShrinkToDisplays) {
    const std::vector<DisplayArea> laptop = {{0, 0, 1366, 740}};
    const std::vector<DisplayArea> two = {{0, 0, 1600, 1200}, {1600, 0, 1366, 768}};
    struct Case {
        const char* what;
        std::vector<DisplayArea> displays;
        int x, y, w, h;
        int wantW, wantH;
    } cases[] = {
        {"fits", two, 100, 100, 1000, 800, 1000, 800},
        {"taller than the laptop's work area", laptop, 100, 100, 1000, 800, 1000, 740},
        {"wider and taller", laptop, 0, 0, 1500, 900, 1366, 740},
        {"on the second display", two, 1700, 100, 1000, 800, 1000, 768},
        {"corner off every display: the first's", two, 5000, 100, 1800, 1300, 1600, 1200},
        {"none", {}, 0, 0, 3000, 3000, 3000, 3000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int w = c.w, h = c.h;
        JobFactory::ShrinkToDisplays(c.x, c.y, w, h, c.displays);
        EXPECT_EQ(w, c.wantW);
        EXPECT_EQ(h, c.wantH);
    }
}

class JobFactoryRules : public EditorEnvironment {};

TEST_F(JobFactoryRules, StoredGeometryHasDefaultsAndLimits) {
    Preferences* prefs = Preferences::Instance();
    struct Case {
        int x, y, w, h; // -2: the key holds the value; other: stored first
        int wantX, wantY, wantW, wantH;
    } cases[] = {
        {-5, 30, 500, 700, 100, 30, 600, 700},
        {10, -1, 1200, 599, 10, 100, 1200, 600},
    };
    for (const Case& c : cases) {
        PREFInt x, y, w, h;
        x.Init(L"WindowX", prefs);
        x.Set(c.x);
        y.Init(L"WindowY", prefs);
        y.Set(c.y);
        w.Init(L"WindowWidth", prefs);
        w.Set(c.w);
        h.Init(L"WindowHeight", prefs);
        h.Set(c.h);
        int px = 0, py = 0, pw = 0, ph = 0;
        JobFactory::Instance()->GetWindowPosition(px, py);
        JobFactory::Instance()->GetWindowSize(pw, ph);
        EXPECT_EQ(px, c.wantX);
        EXPECT_EQ(py, c.wantY);
        EXPECT_EQ(pw, c.wantW);
        EXPECT_EQ(ph, c.wantH);
    }
    JobFactory::Exit();
}

TEST_F(JobFactoryRules, NothingOpensWithoutSettings) {
    fs::remove(base_ / "TOXSettings21.xml");
    Settings::Exit();
    const fs::path prd = dir_.path() / "job.prd";
    fptest::writeFile(prd, "JOBNAME=A\nJOBID=1\nJTPATH=/x.jdf\n");
    EXPECT_EQ(JobFactory::Instance()->OnOpenFromFile(nullptr, OSPath(prd.wstring())), nullptr);
    EXPECT_EQ(JobFactory::Instance()->OnOpenNewJob(nullptr), nullptr);
    EXPECT_EQ(JobFactory::Instance()->OnOpenJT(nullptr), nullptr);
    EXPECT_EQ(JobFactory::Instance()->GetNumJobs(), 0u);
    // The settings' own alert, nothing from the factory.
    EXPECT_EQ(alerts_.size(), 1u);
    JobFactory::Exit();
}

// The submit command's output run: print range and surfaces for the run, the job's own put
// back afterwards, also when the folder is missing.
TEST_F(JobFactoryRules, SubmitRestoresTheJobsParameters) {
    const fs::path pdf = dir_.path() / "Book.pdf";
    impotest::makeNumberedPdf(pdf, 8);
    JobResStd job({OSPath(pdf.wstring()), 1, JobResStd::kHostDocument});
    const std::unique_ptr<JobContent> content = impotest::openContent(job);
    job.jobData.vPrintRanges = {{1, 8}};
    job.jobData.printRangeMode = 0;
    const ImpoDataRec before = job.impoData;

    SubmitSettings settings;
    settings.printRangeKind = 2;
    settings.printRange = L"1-4";
    settings.marksColour = 1;
    settings.outputFolder = OSPath((dir_.path() / "missing").wstring());
    const impotest::Submitted refused = impotest::submitJob(job, *content, settings);
    EXPECT_FALSE(refused.ok);
    EXPECT_TRUE(refused.files.empty());
    EXPECT_NE(refused.error.find(L"missing"), std::wstring::npos);
    EXPECT_FALSE(fs::exists(dir_.path() / "missing"));
    EXPECT_EQ(job.jobData.vPrintRanges, (std::vector<std::pair<int32_t, int32_t>>{{1, 8}}));

    // Written, each file passing qpdf --check, and the job's own range put back.
    const impotest::Submitted run =
        impotest::submitJob(job, *content, dir_.path() / "out", settings);
    EXPECT_TRUE(run.ok) << DBG::toNarrow(run.error);
    ASSERT_EQ(run.files.size(), 1u);
    EXPECT_EQ(job.jobData.vPrintRanges, (std::vector<std::pair<int32_t, int32_t>>{{1, 8}}));
    EXPECT_EQ(job.jobData.printRangeMode, 0);
    EXPECT_EQ(job.impoData.PrintLayout.Marks.marksColor, before.PrintLayout.Marks.marksColor);
}

} // namespace
