// The job frame saving a job with alternative layouts: a save that cannot replace every ticket
// (an alternative's ticket read-only, a folder in the way of a new alternative's ticket) keeps
// the job open and modified and every file of its folder as it was; once the cause is gone the
// same save writes the job whole, and the tickets read back hold the edits (xmllint).
#include "impose_editor/job.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <wx/app.h>

#include <deque>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "impose_editor/impo_alert.h"
#include "impose_editor/job_factory.h"
#include "impose_editor/job_res_std.h"
#include "impose_editor/settings.h"
#include "impose_editor/windows/editor_folders.h"
#include "support/test_support.h"
#include "support/window_check.h"
#include "toolui/acrobat_frame.h"

namespace {

namespace fs = std::filesystem;

std::map<std::string, std::string> filesOf(const fs::path& folder) {
    std::map<std::string, std::string> out;
    for (const auto& e : fs::directory_iterator(folder))
        out[e.path().filename().string()] =
            e.is_regular_file() ? fptest::readFile(e.path()) : std::string("<folder>");
    return out;
}

class AlternativeSaveFrame : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fptest::windowHostReady())
            GTEST_SKIP() << "no display";
        ImpoAlert::SetErrorSink([this](const std::wstring& m) { alerts_.push_back(m); });
        ImpoAlert::SetChoiceSink([this](const std::wstring&, const std::wstring&,
                                        const std::wstring&, const std::wstring&) {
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

    static ImpoLayoutParams alternative(const ImpoLayoutParams& layout, const wchar_t* name,
                                        const wchar_t* id, int32_t first, int32_t last) {
        ImpoLayoutParams a = layout;
        a.LayoutRef = ImpoDocRef();
        a.LayoutRef.name = name;
        a.LayoutRef.identifier = id;
        a.LayoutRef.pageRanges = {{first, last}};
        return a;
    }

    impotest::EditorFolders dir_;
    std::vector<std::wstring> alerts_;
    std::deque<int> choices_;
};

TEST_F(AlternativeSaveFrame, AFailedSaveKeepsTheJobModifiedAndEveryFileAsItWas) {
    const fs::path folder = dir_.path() / "jobs";
    fs::create_directories(folder);
    auto* res = new JobResStd({OSPath(), 1, JobResStd::kNewLayout});
    ImpoLayoutParams& print = res->impoData.PrintLayout;
    print.Marks.markMode = 1;
    res->impoData.vAlternativeLayouts = {alternative(print, L"Folded", L"1", 5, 6),
                                         alternative(print, L"Wide", L"2", 7, 8)};
    auto* job =
        new Job(GetAcrobatFrame(), nullptr, res, L"Job", wxPoint(100, 100), wxSize(1000, 800));
    job->Open();
    const fs::path ticket = folder / "Job.jdf";
    Job::SetSavePathPrompt([&](Job&, std::wstring& path) {
        path = ticket.wstring();
        return true;
    });
    const fs::path folded = folder / "JobFolded_1.jdf";
    // The first save with a folder in the way of an alternative's ticket leaves nothing: no
    // ticket, no mark file.
    fs::create_directories(folded);
    EXPECT_FALSE(job->Save(true));
    EXPECT_EQ(filesOf(folder),
              (std::map<std::string, std::string>{{"JobFolded_1.jdf", "<folder>"}}));
    EXPECT_EQ(alerts_.size(), 1u);
    alerts_.clear();
    fs::remove(folded);
    ASSERT_TRUE(job->Save(true));
    ASSERT_TRUE(fs::exists(folded));
    ASSERT_TRUE(fs::exists(folder / "JobWide_2.jdf"));

    // The first alternative edited and a third added, as the user would before saving.
    res->impoData.vAlternativeLayouts[0].Marks.markMode = 2;
    res->impoData.vAlternativeLayouts.push_back(alternative(print, L"Extra", L"3", 3, 4));
    res->modified = 1;

    // The job's marks layer, which the save writes again, is kept too: its old bytes stand for
    // a layer of another layout.
    const fs::path layer = folder / "Job_Marks.pdf";
    ASSERT_TRUE(fs::exists(layer));
    fptest::writeFile(layer, "the layer of the saved layout");
    // The edited alternative's ticket is read-only: Yes to the close question refuses the save.
    chmod(folded.c_str(), 0444);
    auto before = filesOf(folder);
    choices_ = {1};
    EXPECT_FALSE(job->Close(false));
    fptest::pumpWindows();
    ASSERT_NE(wxTopLevelWindows.Find(job), nullptr) << "the job stays open";
    EXPECT_EQ(res->modified, 1);
    ASSERT_EQ(alerts_.size(), 1u) << "the refusal is reported";
    EXPECT_NE(alerts_[0].find(folded.wstring()), std::wstring::npos);
    EXPECT_EQ(filesOf(folder), before);
    chmod(folded.c_str(), 0644);

    // A folder where the new alternative's ticket would go: the tickets moved before it are
    // put back.
    fs::create_directories(folder / "JobExtra_3.jdf");
    before = filesOf(folder);
    alerts_.clear();
    EXPECT_FALSE(job->Save(false));
    EXPECT_EQ(res->modified, 1);
    EXPECT_EQ(alerts_.size(), 1u) << "the failure is reported";
    EXPECT_EQ(filesOf(folder), before);
    fs::remove(folder / "JobExtra_3.jdf");

    // Nothing in the way: saved whole, the job no longer modified.
    before = filesOf(folder);
    ASSERT_TRUE(job->Save(false));
    EXPECT_EQ(res->modified, 0);
    EXPECT_EQ(res->GetJTPath().getPath(), ticket.wstring());
    const auto after = filesOf(folder);
    EXPECT_EQ(after.at("JobWide_2.jdf"), before.at("JobWide_2.jdf")) << "not edited, kept";
    EXPECT_NE(after.at("JobFolded_1.jdf"), before.at("JobFolded_1.jdf"));
    ASSERT_TRUE(after.count("JobExtra_3.jdf"));
    for (const auto& [name, bytes] : after)
        if (fs::path(name).extension() == ".jdf")
            EXPECT_EQ(fptest::runProgram({"xmllint", "--noout", (folder / name).string()}).exitCode,
                      0)
                << name;
    JobResStd back({OSPath(ticket.wstring()), 1, JobResStd::kJobTicket});
    ASSERT_EQ(back.impoData.vAlternativeLayouts.size(), 3u);
    EXPECT_EQ(back.impoData.vAlternativeLayouts[0].Marks.markMode, 2);
    EXPECT_EQ(back.impoData.vAlternativeLayouts[2].LayoutRef.name, L"Extra");
    EXPECT_EQ(back.impoData.vAlternativeLayouts[2].LayoutRef.pageRanges,
              (std::vector<std::pair<int32_t, int32_t>>{{3, 4}}));

    // Saved as onto its own ticket, which writes the marks layer again, and refused: the layer
    // is kept too.
    res->impoData.vAlternativeLayouts[0].Marks.markMode = 1;
    res->modified = 1;
    chmod(folded.c_str(), 0444);
    before = filesOf(folder);
    alerts_.clear();
    EXPECT_FALSE(job->Save(true));
    EXPECT_EQ(res->modified, 1);
    EXPECT_EQ(alerts_.size(), 1u);
    EXPECT_EQ(filesOf(folder), before);
    EXPECT_EQ(fptest::readFile(layer), "the layer of the saved layout");
    chmod(folded.c_str(), 0644);
    ASSERT_TRUE(job->Save(true));
    EXPECT_EQ(fptest::readFile(layer).rfind("%PDF-", 0), 0u) << "the layer is written";

    Job::SetSavePathPrompt({});
    EXPECT_TRUE(job->Close(false));
    EXPECT_TRUE(fptest::waitForWindows([&] { return wxTopLevelWindows.Find(job) == nullptr; }));
}

} // namespace
