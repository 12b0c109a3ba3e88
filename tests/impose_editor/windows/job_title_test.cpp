// The job frame's title in each state of a job: new, over a host document, opened from its
// ticket, modified, saved under another name, and a parameter-file job's preview; names with
// dots and slashes of their own are shown whole.
#include <gtest/gtest.h>
#include <wx/app.h>

#include <filesystem>
#include <string>

#include "impose_editor/impo_alert.h"
#include "impose_editor/job.h"
#include "impose_editor/job_factory.h"
#include "impose_editor/job_res_std.h"
#include "impose_editor/settings.h"
#include "impose_editor/windows/editor_folders.h"
#include "infra/dbg_client.h"
#include "support/test_support.h"
#include "support/window_check.h"
#include "toolui/acrobat_frame.h"
#include "view/qvx_properties.h"

namespace {

namespace fs = std::filesystem;

class JobTitle : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fptest::windowHostReady())
            GTEST_SKIP() << "no display";
        ImpoAlert::SetErrorSink([this](const std::wstring& m) { alerts_.push_back(m); });
    }
    void TearDown() override {
        JobFactory::Exit();
        Settings::Exit();
        ImpoAlert::SetErrorSink({});
        Job::SetSavePathPrompt({});
        fptest::pumpWindows();
    }

    // What the frame's title says after the job's own name.
    static std::wstring after() {
        return L" - Tovanex Folioprep 2021 " + QVXProperties::Instance().GetString("IDS_TOXNAME");
    }
    static std::wstring titleOf(Job* job) { return job->GetTitle().ToStdWstring(); }

    Job* frameOver(JobResStd* res) {
        auto* job =
            new Job(GetAcrobatFrame(), nullptr, res, L"Job", wxPoint(100, 100), wxSize(1000, 800));
        job->Open();
        return job;
    }
    void close(Job* job) {
        job->GetJobRes()->modified = 0;
        EXPECT_TRUE(job->Close(false));
        EXPECT_TRUE(fptest::waitForWindows([&] { return wxTopLevelWindows.Find(job) == nullptr; }));
    }
    // A job ticket with no content, written by the editor.
    fs::path ticket(const std::string& name) {
        const fs::path path = dir_.path() / name;
        JobResStd({OSPath(), 1, JobResStd::kNewLayout}).SaveJTAs(OSPath(path.wstring()), nullptr);
        EXPECT_TRUE(fs::exists(path));
        return path;
    }

    impotest::EditorFolders dir_;
    std::vector<std::wstring> alerts_;
};

TEST_F(JobTitle, NewTicketAndDocumentJobsAndSavedUnderAnotherName) {
    ASSERT_NE(QVXProperties::Instance().GetString("IDS_TOXNAME"), L"IDS_TOXNAME");
    {
        SCOPED_TRACE("new, modified, saved as twice");
        Job* job = frameOver(new JobResStd({OSPath(), 1, JobResStd::kNewLayout}));
        EXPECT_EQ(titleOf(job), L"New Layout" + after());
        // A modified job keeps its title; the close question is what asks about the edits.
        job->Event(L"ParamsModified", 0, 0, 0);
        EXPECT_EQ(job->GetJobRes()->modified, 1);
        EXPECT_EQ(titleOf(job), L"New Layout" + after());
        std::wstring target = (dir_.path() / "Renamed").wstring();
        Job::SetSavePathPrompt([&](Job&, std::wstring& path) {
            path = target;
            return true;
        });
        ASSERT_TRUE(job->Save(true));
        EXPECT_EQ(titleOf(job), L"Renamed" + after());
        target = (dir_.path() / "Book.2026.jdf").wstring();
        ASSERT_TRUE(job->Save(true));
        EXPECT_EQ(titleOf(job), L"Book.2026" + after());
        // A save as that cannot write keeps the name the job was saved under.
        target = (dir_.path() / "no" / "such" / "Lost.jdf").wstring();
        EXPECT_TRUE(alerts_.empty());
        EXPECT_FALSE(job->Save(true));
        EXPECT_EQ(alerts_.size(), 1u) << "the failure is reported";
        alerts_.clear();
        EXPECT_EQ(titleOf(job), L"Book.2026" + after());
        close(job);
    }
    {
        SCOPED_TRACE("opened from its ticket");
        const fs::path path = ticket("Brochure.v2.jdf");
        Job* job = frameOver(new JobResStd({OSPath(path.wstring()), 1, JobResStd::kJobTicket}));
        EXPECT_EQ(titleOf(job), L"Brochure.v2" + after());
        close(job);
    }
    {
        SCOPED_TRACE("over a host document");
        const fs::path pdf = dir_.path() / "Flyer.v2.pdf";
        const std::string script = R"(
import sys
from reportlab.pdfgen import canvas
c = canvas.Canvas(sys.argv[1], pagesize=(595.2756, 841.8898))
for i in range(1, 3):
    c.drawCentredString(297, 420, "P%d" % i)
    c.showPage()
c.save()
)";
        ASSERT_EQ(fptest::runProgram({fptest::python3(), "-c", script, pdf.string()}).exitCode, 0);
        Job* job = frameOver(new JobResStd({OSPath(pdf.wstring()), 1, JobResStd::kHostDocument}));
        EXPECT_EQ(titleOf(job), L"Flyer.v2" + after());
        close(job);
    }
    EXPECT_TRUE(alerts_.empty()) << DBG::toNarrow(alerts_.empty() ? L"" : alerts_[0]);
}

// A parameter-file job opens as the shell opens it: its title is the preview text with the job
// name from the file, whole.
TEST_F(JobTitle, AParameterFileJobIsAPreviewOfItsJobName) {
    const std::wstring preview = QVXProperties::Instance().GetString("IDS_LAYOUTPREVIEW");
    ASSERT_NE(preview, L"IDS_LAYOUTPREVIEW");
    const fs::path path = ticket("Sales.jdf");
    const struct {
        const char* jobName;
        std::wstring shown;
    } cases[] = {
        {"Brochure", L"Brochure"},
        {"Sales/North 2.1", L"Sales/North 2.1"},
    };
    int id = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.jobName);
        const fs::path prd = dir_.path() / ("job" + std::to_string(id) + ".prd");
        fptest::writeFile(prd, std::string("JOBNAME=") + c.jobName + "\nJOBID=" +
                                   std::to_string(id++) + "\nJTPATH=" + path.string() + "\n");
        Job* job = JobFactory::Instance()->OnOpenFromFile(GetAcrobatFrame(), OSPath(prd.wstring()));
        ASSERT_NE(job, nullptr);
        EXPECT_EQ(titleOf(job), preview + L": " + c.shown + after());
        JobFactory::Instance()->DeleteJob(job);
        EXPECT_TRUE(fptest::waitForWindows([&] { return wxTopLevelWindows.Find(job) == nullptr; }));
    }
    EXPECT_TRUE(alerts_.empty()) << DBG::toNarrow(alerts_.empty() ? L"" : alerts_[0]);
}

} // namespace
