// The job frame in the in-process host: its controls checked in its own drawing at the default
// size of 1000 by 800, a "ParamsModified" that re-imposes and redraws, the close question
// answered by script (save, discard, stay), and jobs opened and closed through the shell's
// hooks, leaving no frame.
#include "impose_editor/job.h"

#include <gtest/gtest.h>
#include <wx/app.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <string>
#include <sys/stat.h>

#include "base/preferences.h"
#include "base/tool_factories.h"
#include "fpsdk/calls.h"
#include "impose_editor/impo_alert.h"
#include "impose_editor/imposed_view.h"
#include "impose_editor/job_factory.h"
#include "impose_editor/job_res_std.h"
#include "impose_editor/settings.h"
#include "impose_editor/tox_job_close.h"
#include "support/test_support.h"
#include "impose_editor/windows/editor_folders.h"
#include "support/window_check.h"
#include "toolui/acrobat_frame.h"
#include "view/qvx_system.h"

namespace {

namespace fs = std::filesystem;

class JobFrame : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fptest::windowHostReady())
            GTEST_SKIP() << "no display";
        ImpoAlert::SetErrorSink([this](const std::wstring& m) { alerts_.push_back(m); });
        ImpoAlert::SetChoiceSink([this](const std::wstring&, const std::wstring&,
                                        const std::wstring&, const std::wstring&) {
            ++questions_;
            if (choices_.empty())
                return 3;
            const int c = choices_.front();
            choices_.pop_front();
            return c;
        });
    }
    void TearDown() override {
        JobFactory::Exit();
        Settings::Exit();
        ImpoAlert::SetErrorSink({});
        ImpoAlert::SetChoiceSink({});
        Job::SetSavePathPrompt({});
        fptest::pumpWindows();
    }

    impotest::EditorFolders dir_;
    std::vector<std::wstring> alerts_;
    std::deque<int> choices_;
    int questions_ = 0;
};

TEST_F(JobFrame, DefaultSizeShowsEveryControl) {
    fptest::WindowCheck check;
    check.name = "impose_job_frame";
    check.mayDrawNothing = {"sheetview"};
    const fptest::WindowCheckReport report = fptest::checkWindow(
        [] {
            auto* res = new JobResStd({OSPath(), 1, JobResStd::kNewLayout});
            auto* job = new Job(GetAcrobatFrame(), nullptr, res, L"Job", wxPoint(100, 100),
                                wxSize(1000, 800));
            job->Open();
            return static_cast<wxWindow*>(job);
        },
        check);
    EXPECT_TRUE(report.ok()) << report.text();
    EXPECT_TRUE(alerts_.empty());
}

// With a document the documents panel opens beside the sheet view: its list, the assign-pages
// row and Apply are checked in the frame's drawing.
TEST_F(JobFrame, DocumentsPanelShowsEveryControl) {
    const fs::path pdf = dir_.path() / "Doc.pdf";
    const std::string script = R"(
import sys
from reportlab.pdfgen import canvas
c = canvas.Canvas(sys.argv[1], pagesize=(595.2756, 841.8898))
for i in range(1, 5):
    c.drawCentredString(297, 420, "P%d" % i)
    c.showPage()
c.save()
)";
    ASSERT_EQ(fptest::runProgram({fptest::python3(), "-c", script, pdf.string()}).exitCode, 0);
    fptest::WindowCheck check;
    check.name = "impose_job_frame_documents";
    check.mayDrawNothing = {"sheetview"};
    const fptest::WindowCheckReport report = fptest::checkWindow(
        [&] {
            auto* res = new JobResStd({OSPath(pdf.wstring()), 1, JobResStd::kHostDocument});
            auto* job = new Job(GetAcrobatFrame(), nullptr, res, L"Doc", wxPoint(100, 100),
                                wxSize(1000, 800));
            job->Open();
            wxCommandEvent toggle(wxEVT_TOOL, Job::kToggleDocuments);
            job->ProcessWindowEvent(toggle);
            return static_cast<wxWindow*>(job);
        },
        check);
    EXPECT_TRUE(report.ok()) << report.text();
    EXPECT_TRUE(alerts_.empty());
}

TEST_F(JobFrame, ParamsModifiedReimposesAndTheCloseQuestionDecides) {
    auto* res = new JobResStd({OSPath(), 1, JobResStd::kNewLayout});
    auto* job =
        new Job(GetAcrobatFrame(), nullptr, res, L"Job", wxPoint(100, 100), wxSize(1000, 800));
    job->Open();
    job->Show(true);
    ASSERT_TRUE(fptest::waitForWindows([&] { return job->IsShownOnScreen(); }));
    EXPECT_GT(job->GetSheetView()->GetSurfaceCount(), 0);
    auto sheetWidth = [&] {
        const ImpoOutputRec& r = job->GetSheetView()->GetResult();
        const double* s = r.PrintLayout.vSignatures.at(0).vSheets.at(0).Front.surfaceRect;
        return s[2] - s[0];
    };
    const double before = sheetWidth();
    // A wider press window: the view draws the new result.
    res->impoData.PrintLayout.ExposingWindow.width += 100;
    job->Event(L"ParamsModified", 0, 0, 0);
    EXPECT_TRUE(res->modified);
    EXPECT_NEAR(sheetWidth(), before + 100, 0.01);

    // Cancel keeps the frame; "No" closes it without saving.
    choices_ = {3};
    EXPECT_FALSE(job->Close(false));
    EXPECT_TRUE(job->IsShown());
    choices_ = {2};
    EXPECT_TRUE(job->Close(false));
    EXPECT_TRUE(fptest::waitForWindows([&] { return wxTopLevelWindows.Find(job) == nullptr; }));
    EXPECT_EQ(questions_, 2);
}

TEST_F(JobFrame, SaveFromTheCloseQuestionWritesTheTicket) {
    auto* res = new JobResStd({OSPath(), 1, JobResStd::kNewLayout});
    auto* job =
        new Job(GetAcrobatFrame(), nullptr, res, L"Job", wxPoint(100, 100), wxSize(1000, 800));
    job->Open();
    const fs::path ticket = dir_.path() / "Saved";
    Job::SetSavePathPrompt([&](Job&, std::wstring& path) {
        path = ticket.wstring();
        return true;
    });
    res->modified = 1;
    choices_ = {1};
    EXPECT_TRUE(job->Close(false));
    EXPECT_TRUE(fptest::waitForWindows([&] { return wxTopLevelWindows.Find(job) == nullptr; }));
    // The name got its extension; xmllint accepts the ticket.
    EXPECT_TRUE(fs::exists(ticket.string() + ".jdf"));
    EXPECT_EQ(fptest::runProgram({"xmllint", "--noout", ticket.string() + ".jdf"}).exitCode, 0);
}

// A save that cannot write keeps what was there and the job open and modified, so nothing is
// lost by answering Yes: the job's own ticket left read-only stays byte for byte, and a save as
// into a folder that does not exist leaves no file.
TEST_F(JobFrame, AFailedSaveKeepsTheTicketAndTheJobOpenAndModified) {
    auto* res = new JobResStd({OSPath(), 1, JobResStd::kNewLayout});
    auto* job =
        new Job(GetAcrobatFrame(), nullptr, res, L"Job", wxPoint(100, 100), wxSize(1000, 800));
    job->Open();
    fs::path target = dir_.path() / "Kept.jdf";
    Job::SetSavePathPrompt([&](Job&, std::wstring& path) {
        path = target.wstring();
        return true;
    });
    ASSERT_TRUE(job->Save(true));
    const std::string before = fptest::readFile(target);
    ASSERT_FALSE(before.empty());
    chmod(target.c_str(), 0444);
    // The close question answered Yes: the read-only ticket refuses the save.
    res->modified = 1;
    choices_ = {1};
    EXPECT_FALSE(job->Close(false));
    fptest::pumpWindows();
    ASSERT_NE(wxTopLevelWindows.Find(job), nullptr) << "the job stays open";
    EXPECT_EQ(res->modified, 1);
    EXPECT_EQ(alerts_.size(), 1u) << "the failure is reported";
    EXPECT_EQ(fptest::readFile(target), before);
    chmod(target.c_str(), 0644);
    // Save as into a folder that does not exist.
    target = dir_.path() / "no" / "such" / "Lost.jdf";
    EXPECT_FALSE(job->Save(true));
    EXPECT_EQ(res->modified, 1);
    EXPECT_FALSE(fs::exists(dir_.path() / "no"));
    // The job keeps the ticket and the name it was saved under.
    EXPECT_EQ(res->GetJTPath().getPath(), (dir_.path() / "Kept.jdf").wstring());
    EXPECT_EQ(res->title, L"Kept.jdf");
    // Save as onto a read-only ticket: refused, the file kept as it was.
    target = dir_.path() / "Locked.jdf";
    fptest::writeFile(target, before);
    chmod(target.c_str(), 0444);
    alerts_.clear();
    EXPECT_FALSE(job->Save(true));
    EXPECT_EQ(res->modified, 1);
    EXPECT_EQ(alerts_.size(), 1u) << "the refusal is reported";
    EXPECT_EQ(fptest::readFile(target), before);
    chmod(target.c_str(), 0644);
    Job::SetSavePathPrompt({});
    res->modified = 0;
    EXPECT_TRUE(job->Close(false));
    EXPECT_TRUE(fptest::waitForWindows([&] { return wxTopLevelWindows.Find(job) == nullptr; }));
}

// Submitted into the host instead of files: one new view whose document has no file.
TEST_F(JobFrame, SubmitShownInTheHostHasOneViewAndNoFile) {
    auto* res = new JobResStd({OSPath(), 1, JobResStd::kNewLayout});
    auto* job =
        new Job(GetAcrobatFrame(), nullptr, res, L"Shown", wxPoint(100, 100), wxSize(1000, 800));
    job->Open();
    const ASInt32 before = AVAppGetNumDocs();
    SubmitSettings settings;
    SubmitChoices choices;
    choices.inHost = true;
    EXPECT_TRUE(job->Submit(settings, choices));
    ASSERT_EQ(AVAppGetNumDocs(), before + 1);
    AVDoc shown = AVAppGetActiveDoc();
    ASSERT_NE(shown, nullptr);
    PDDoc doc = AVDocGetPDDoc(shown);
    EXPECT_EQ(PDDocGetFile(doc), nullptr);
    EXPECT_GT(PDDocGetNumPages(doc), 0);
    AVDocClose(shown, true);
    EXPECT_EQ(AVAppGetNumDocs(), before);
    job->Destroy();
}

// A ticket chosen in the open command whose content file arrives cut short: the host reads it
// back together, the frame opens over what was read and the user is told which file it was;
// closing without saving leaves the ticket and the file as they were.
TEST_F(JobFrame, AJobOverACutShortContentFileOpensAndSaysSo) {
    const fs::path plain = dir_.path() / "plain.pdf", packed = dir_.path() / "packed.pdf",
                   pdf = dir_.path() / "Cut.pdf", ticket = dir_.path() / "Cut.jdf";
    const std::string pages = R"(
import sys
from reportlab.pdfgen import canvas
c = canvas.Canvas(sys.argv[1], pagesize=(595.2756, 841.8898))
for i in range(1, 9):
    c.drawCentredString(297, 420, "P%d" % i)
    c.showPage()
c.save()
)";
    const std::string support = (fptest::sourceDir() / "tests/impose_editor/support").string();
    ASSERT_EQ(fptest::runProgram({fptest::python3(), "-c", pages, plain.string()}).exitCode, 0);
    ASSERT_EQ(fptest::runProgram({"qpdf", "--compress-streams=y", "--object-streams=disable",
                                  plain.string(), packed.string()})
                  .exitCode,
              0);
    ASSERT_EQ(fptest::runProgram({fptest::python3(), support + "/damage_pdf.py", "truncated",
                                  packed.string(), pdf.string()})
                  .exitCode,
              0);
    ASSERT_EQ(fptest::runProgram({fptest::python3(), support + "/fold_ticket.py", ticket.string(),
                                  pdf.string(), "Saddle", "595.2756", "841.8898", "1417.3228",
                                  "992.126", "F4-1 2x1", "2", "1", "[[3,0],[0,0],[1,0],[2,0]]"})
                  .exitCode,
              0);
    const std::string ticketBytes = fptest::readFile(ticket), pdfBytes = fptest::readFile(pdf);
    ImpoAlert::SetFileChooser([&](wxWindow*, const std::wstring&, const std::wstring&,
                                  const std::wstring&, std::wstring& path) {
        path = ticket.wstring();
        return true;
    });
    Job* job = JobFactory::Instance()->OnOpenJT(GetAcrobatFrame());
    ImpoAlert::SetFileChooser({});
    ASSERT_NE(job, nullptr);
    ASSERT_EQ(alerts_.size(), 1u);
    EXPECT_EQ(alerts_[0], L"The document is damaged; what could be read of it is imposed. Check "
                          L"its pages on the sheets: " +
                              pdf.wstring());
    EXPECT_GT(job->GetSheetView()->GetSurfaceCount(), 0);
    job->GetJobRes()->modified = 1;
    choices_ = {2};
    EXPECT_TRUE(job->Close(false));
    EXPECT_TRUE(fptest::waitForWindows([&] { return wxTopLevelWindows.Find(job) == nullptr; }));
    EXPECT_EQ(fptest::readFile(ticket), ticketBytes);
    EXPECT_EQ(fptest::readFile(pdf), pdfBytes);
}

// A job closed from the host's idle: the factory closes it at the next idle procedure call
// and the procedure goes with it.
TEST_F(JobFrame, AJobClosesAtTheHostsIdle) {
    Job* job = JobFactory::Instance()->OnOpenNewJob(GetAcrobatFrame());
    ASSERT_NE(job, nullptr);
    ASSERT_TRUE(JobFactory::Instance()->IsOpen(job));
    job->GetJobRes()->modified = 0;
    TOXJobClose::Instance().CloseAtIdle(job);
    EXPECT_TRUE(JobFactory::Instance()->IsOpen(job));
    EXPECT_TRUE(fptest::waitForWindows(
        [&] { return wxTopLevelWindows.Find(static_cast<wxWindow*>(job)) == nullptr; }));
    EXPECT_FALSE(JobFactory::Instance()->IsOpen(job));
    EXPECT_EQ(questions_, 0);
}

TEST_F(JobFrame, ShellHooksOpenAndCloseJobs) {
    ImpositionEditorHooks* hooks = GetImpositionEditorHooks();
    ASSERT_NE(hooks, nullptr);
    void* job = hooks->OnOpenNewJob(GetAcrobatFrame(), nullptr, -1);
    ASSERT_NE(job, nullptr);
    EXPECT_TRUE(hooks->IsJobOpen(job));
    hooks->ShowJob(job);
    EXPECT_TRUE(static_cast<Job*>(job)->IsShown());
    hooks->OnAllDocsWillClose();
    EXPECT_FALSE(hooks->IsJobOpen(job));
    EXPECT_TRUE(fptest::waitForWindows(
        [&] { return wxTopLevelWindows.Find(static_cast<wxWindow*>(job)) == nullptr; }));
    // A closed job leaves no frame, and unload saves the settings.
    hooks->Exit();
    EXPECT_FALSE(Settings::Exists());
    EXPECT_TRUE(fs::exists(dir_.path() / "config" / "TOXSettings21.xml"));
}

} // namespace
