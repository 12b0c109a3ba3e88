// Exceptions that are not the editor's own, raised inside an opening of the job factory and
// inside the job frame's handlers (save, submit, apply assigned pages): a library's runtime
// error, a failed allocation and a host error each give one alert in words the user can read
// (the host error in the host's own words), nothing crashes, no frame is left half-built and
// the job stays as it was. A new layout without content documents is saved whole, also when
// its layout cannot be calculated yet.
#include "impose_editor/job.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/textctrl.h>

#include <filesystem>
#include <functional>
#include <map>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "fpsdk/calls.h"
#include "impose_editor/impo_alert.h"
#include "impose_editor/impo_calc.h"
#include "impose_editor/impo_param.h"
#include "impose_editor/job_factory.h"
#include "impose_editor/job_res_std.h"
#include "impose_editor/settings.h"
#include "impose_editor/windows/editor_folders.h"
#include "impose_editor/windows/job_frames.h"
#include "infra/dbg_client.h"
#include "support/test_support.h"
#include "support/window_check.h"
#include "toolui/acrobat_frame.h"
#include "view/qvx_properties.h"

namespace {

namespace fs = std::filesystem;

std::map<std::string, std::string> filesOf(const fs::path& folder) {
    std::map<std::string, std::string> out;
    for (const auto& e : fs::directory_iterator(folder))
        out[e.path().filename().string()] =
            e.is_regular_file() ? fptest::readFile(e.path()) : std::string("<folder>");
    return out;
}

size_t jobFrames() {
    size_t n = 0;
    for (wxWindow* w : wxTopLevelWindows)
        n += dynamic_cast<Job*>(w) != nullptr && !w->IsBeingDeleted();
    return n;
}

// One foreign exception and the alert it must give.
struct Foreign {
    const char* what;
    std::function<void()> raise;
    std::wstring shown;
};

// A job over a document whose ticket writes fail with the exception the test gives.
class FailingSaves : public JobResStd {
public:
    using JobResStd::JobResStd;
    std::function<void()> fault;
    void SaveJT(ImpoOutputRec* result) override {
        if (fault)
            fault();
        JobResStd::SaveJT(result);
    }
    void SaveJTAs(const OSPath& path, ImpoOutputRec* result) override {
        if (fault)
            fault();
        JobResStd::SaveJTAs(path, result);
    }
};

class JobExceptions : public ::testing::Test {
protected:
    void SetUp() override {
        WINDOWTEST_NEED_HOST();
        ImpoAlert::SetErrorSink([this](const std::wstring& m) { alerts_.push_back(m); });
        ImpoAlert::SetChoiceSink([](const std::wstring&, const std::wstring&, const std::wstring&,
                                    const std::wstring&) { return 2; });
        ImpoAlert::SetFileChooser([this](wxWindow*, const std::wstring&, const std::wstring&,
                                         const std::wstring&, std::wstring& path) {
            path = chosen_.wstring();
            return !chosen_.empty();
        });
        pdf_ = dir_.path() / "Pages.pdf";
        ASSERT_TRUE(impotest::makeEightPages(pdf_));
        const std::wstring unknown = QVXProperties::Instance().GetString("IDS_ERR_UNKNOWN");
        const std::wstring memory = QVXProperties::Instance().GetString("IDS_NOT_ENOUGH_MEMORY");
        ASSERT_NE(unknown, L"IDS_ERR_UNKNOWN") << "the language table was not read";
        // A host error of the host's own table, with its own words.
        const char* hostWords = "The document's page tree is damaged.";
        const ASErrorCode code = ASRegisterErrorString(0, hostWords);
        ASSERT_NE(code, 0);
        foreign_ = {
            {"a runtime error",
             [] { throw std::runtime_error("vector::_M_range_check: __n (which is 3)"); }, unknown},
            {"a failed allocation", [] { throw std::bad_alloc(); }, memory},
            {"a host error", [code] { throw ASHostError(code); }, DBG::toWide(hostWords)},
        };
    }
    void TearDown() override {
        ImpoCalc::SetRunProbe({});
        JobFactory::Exit();
        Settings::Exit();
        ImpoAlert::SetErrorSink({});
        ImpoAlert::SetChoiceSink({});
        ImpoAlert::SetFileChooser({});
        Job::SetSavePathPrompt({});
        fptest::pumpWindows();
    }

    // The next run of the imposition raises the exception; later runs go on as usual.
    static void raiseInNextRun(const std::function<void()>& raise) {
        auto armed = std::make_shared<bool>(true);
        ImpoCalc::SetRunProbe([armed, raise] {
            if (*armed) {
                *armed = false;
                raise();
            }
        });
    }

    Job* openFrame(JobRes* res) { return impotest::openJobFrame(res, L"Pages"); }
    static void closeFrame(Job* job) { impotest::closeJobFrame(job); }

    impotest::EditorFolders dir_;
    fs::path pdf_;
    fs::path chosen_;
    std::vector<std::wstring> alerts_;
    std::vector<Foreign> foreign_;
};

// A new layout and a job ticket opened through the factory, the first imposition failing: one
// alert, no frame, no job in the factory's list; the next opening works.
TEST_F(JobExceptions, AnOpeningThatFailsShowsOneReadableAlertAndLeavesNoFrame) {
    // A ticket to open, saved from a job over the pages.
    const fs::path ticket = dir_.path() / "Pages.jdf";
    {
        JobResStd made({OSPath(pdf_.wstring()), 1, JobResStd::kHostDocument});
        made.SaveJTAs(OSPath(ticket.wstring()), nullptr);
    }
    chosen_ = ticket;
    struct Road {
        const char* what;
        std::function<Job*()> open;
    } roads[] = {
        {"new layout", [] { return JobFactory::Instance()->OnOpenNewJob(GetAcrobatFrame()); }},
        {"job ticket", [] { return JobFactory::Instance()->OnOpenJT(GetAcrobatFrame()); }},
    };
    for (const Road& road : roads)
        for (const Foreign& f : foreign_) {
            SCOPED_TRACE(std::string(road.what) + ", " + f.what);
            alerts_.clear();
            raiseInNextRun(f.raise);
            const size_t frames = jobFrames();
            EXPECT_EQ(road.open(), nullptr);
            fptest::pumpWindows();
            EXPECT_EQ(alerts_, std::vector<std::wstring>{f.shown});
            EXPECT_EQ(jobFrames(), frames) << "a half-built frame stayed";
            EXPECT_EQ(JobFactory::Instance()->GetNumJobs(), 0u);
            // Nothing is left in a state that stops the next opening.
            alerts_.clear();
            Job* job = road.open();
            ASSERT_NE(job, nullptr);
            EXPECT_TRUE(alerts_.empty());
            JobFactory::Instance()->DeleteJob(job);
            fptest::pumpWindows();
        }
}

// Save, submit and apply assigned pages of a shown frame, each failing once: one readable
// alert each, the frame open, the ticket byte for byte, the job modified and its print range
// and marks as they were; the same command then succeeds.
TEST_F(JobExceptions, AFrameHandlerThatFailsShowsOneReadableAlertAndKeepsTheJob) {
    auto* res = new FailingSaves({OSPath(pdf_.wstring()), 1, JobResStd::kHostDocument});
    Job* job = openFrame(res);
    const fs::path ticket = dir_.path() / "Job.jdf";
    Job::SetSavePathPrompt([&](Job&, std::wstring& path) {
        path = ticket.wstring();
        return true;
    });
    ASSERT_TRUE(job->Save(true));
    const fs::path output = dir_.path() / "out";
    fs::create_directories(output);
    SubmitSettings settings;
    settings.outputFolder = OSPath(output.wstring());
    auto* text = dynamic_cast<wxTextCtrl*>(job->FindWindow(Job::kAssignText));
    auto* apply = dynamic_cast<wxButton*>(job->FindWindow(Job::kApply));
    ASSERT_NE(text, nullptr);
    ASSERT_NE(apply, nullptr);
    auto pressApply = [&](const wchar_t* pages) {
        text->SetValue(pages);
        text->MarkDirty();
        wxCommandEvent click(wxEVT_BUTTON, Job::kApply);
        click.SetEventObject(apply);
        apply->ProcessWindowEvent(click);
        fptest::pumpWindows();
    };
    ImpoParam param;
    param.Init(res);
    auto printRange = [&] {
        PrintRangeText r;
        param.GetPrintRange(r);
        return std::to_wstring(r.kind) + L":" + r.text;
    };

    for (const Foreign& f : foreign_) {
        SCOPED_TRACE(f.what);
        const std::string ticketBytes = fptest::readFile(ticket);
        const std::wstring range = printRange();
        const std::wstring marksColor = res->impoData.PrintLayout.Marks.marksColor;

        // Save: the ticket write raises.
        alerts_.clear();
        res->modified = 1;
        res->fault = f.raise;
        EXPECT_FALSE(job->Save(false));
        res->fault = nullptr;
        EXPECT_EQ(alerts_, std::vector<std::wstring>{f.shown}) << "save";
        EXPECT_EQ(res->modified, 1) << "a failed save keeps the job modified";
        EXPECT_EQ(fptest::readFile(ticket), ticketBytes);

        // Submit: the output's imposition raises.
        alerts_.clear();
        raiseInNextRun(f.raise);
        EXPECT_FALSE(job->Submit(settings, {}));
        fptest::pumpWindows();
        EXPECT_EQ(alerts_, std::vector<std::wstring>{f.shown}) << "submit";
        EXPECT_TRUE(filesOf(output).empty()) << "a sheet file of a failed submit";
        EXPECT_EQ(printRange(), range);
        EXPECT_EQ(res->impoData.PrintLayout.Marks.marksColor, marksColor);
        EXPECT_GT(job->GetCalc().CountSheets(), 0u) << "the sheet view lost its sheets";

        // Apply assigned pages: the new page range's imposition raises.
        alerts_.clear();
        raiseInNextRun(f.raise);
        pressApply(L"1-4");
        EXPECT_EQ(alerts_, std::vector<std::wstring>{f.shown}) << "apply assigned pages";
        EXPECT_EQ(printRange(), range) << "the failed page range stayed";
        EXPECT_GT(job->GetCalc().CountSheets(), 0u);
        ASSERT_NE(wxTopLevelWindows.Find(job), nullptr);
    }
    ImpoCalc::SetRunProbe({});

    // Each command works once nothing raises.
    alerts_.clear();
    res->modified = 1;
    EXPECT_TRUE(job->Save(false));
    EXPECT_EQ(res->modified, 0);
    EXPECT_TRUE(job->Submit(settings, {}));
    EXPECT_FALSE(filesOf(output).empty());
    pressApply(L"1-4");
    EXPECT_EQ(printRange(), L"2:1-4");
    EXPECT_TRUE(alerts_.empty()) << DBG::toNarrow(alerts_.empty() ? L"" : alerts_[0]);
    closeFrame(job);
}

// A new layout without content documents saved from its frame: with fold marks and with a
// layout that cannot be calculated yet (no grid across), the ticket is written (xmllint),
// nothing is said, the job is no longer modified and reads back with its layout.
TEST_F(JobExceptions, ANewLayoutWithoutContentIsSaved) {
    struct Case {
        const char* what;
        std::function<void(ImpoLayoutParams&)> edit;
    } cases[] = {
        {"fold marks", [](ImpoLayoutParams& l) { l.Marks.markMode = 2; }},
        {"fold marks, no grid across",
         [](ImpoLayoutParams& l) {
             l.Marks.markMode = 2;
             l.numberUpX = 0;
         }},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto* res = new JobResStd({OSPath(), 1, JobResStd::kNewLayout});
        Job* job = openFrame(res);
        c.edit(res->impoData.PrintLayout);
        res->modified = 1;
        const fs::path folder = dir_.path() / ("new" + std::to_string(n++));
        fs::create_directories(folder);
        const fs::path ticket = folder / "Layout.jdf";
        Job::SetSavePathPrompt([&](Job&, std::wstring& path) {
            path = ticket.wstring();
            return true;
        });
        alerts_.clear();
        const ImpoLayoutParams kept = res->impoData.PrintLayout;
        EXPECT_TRUE(job->Save(true));
        EXPECT_TRUE(alerts_.empty()) << DBG::toNarrow(alerts_.empty() ? L"" : alerts_[0]);
        EXPECT_EQ(res->modified, 0);
        EXPECT_EQ(res->impoData.PrintLayout.numberUpX, kept.numberUpX);
        ASSERT_TRUE(fs::exists(ticket));
        const fptest::RunResult lint = fptest::runProgram({"xmllint", "--noout", ticket.string()});
        EXPECT_EQ(lint.exitCode, 0) << lint.out;
        JobResStd back({OSPath(ticket.wstring()), 1, JobResStd::kJobTicket});
        EXPECT_EQ(back.impoData.PrintLayout.Marks.markMode, 2);
        EXPECT_EQ(back.impoData.PrintLayout.numberUpX, kept.numberUpX);
        closeFrame(job);
    }
}

} // namespace
