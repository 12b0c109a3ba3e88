// Jobs with alternative layouts saved and saved again: an edit of an alternative (its pages, its
// marks, its layout values) is in its ticket when the job is opened again, the tickets of the
// alternatives not edited stay byte for byte, and a save that fails (a read-only ticket or
// folder, a missing folder, a file-size limit, a folder in the way) leaves every file of the
// folder as it was and no new one. Tickets are checked with xmllint; the failing saves that
// need the kernel's refusal run in a child without root's right to override file permissions.
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/t_exception.h"
#include "editor_fixture.h"
#include "impose_editor/job_content.h"
#include "impose_editor/job_res_std.h"
#include "infra/dbg_client.h"
#include "jobticket/support/ticket_fixture.h"

namespace {

namespace fs = std::filesystem;
using impotest::EditorEnvironment;
using Ranges = std::vector<std::pair<int32_t, int32_t>>;

// Every file of a folder (not below it) with its bytes.
std::map<std::string, std::string> filesOf(const fs::path& folder) {
    std::map<std::string, std::string> out;
    for (const auto& e : fs::directory_iterator(folder))
        out[e.path().filename().string()] =
            e.is_regular_file() ? fptest::readFile(e.path()) : std::string("<folder>");
    return out;
}

// What the written ticket of a layout holds and the editor shows.
void expectSameLayout(const ImpoLayoutParams& a, const ImpoLayoutParams& b) {
    EXPECT_EQ(a.LayoutRef.name, b.LayoutRef.name);
    EXPECT_EQ(a.LayoutRef.pageRanges, b.LayoutRef.pageRanges);
    EXPECT_EQ(a.Marks.markMode, b.Marks.markMode);
    EXPECT_EQ(a.numberUpX, b.numberUpX);
    EXPECT_EQ(a.numberUpY, b.numberUpY);
    EXPECT_EQ(a.spreadType, b.spreadType);
    EXPECT_EQ(a.pageDistributionType, b.pageDistributionType);
    EXPECT_NEAR(a.signatureBleed, b.signatureBleed, 1e-6);
    EXPECT_EQ(a.creepMode, b.creepMode);
    EXPECT_NEAR(a.creepValue, b.creepValue, 1e-6);
    EXPECT_EQ(a.FoldingSchema.name, b.FoldingSchema.name);
    EXPECT_EQ(a.FoldingSchema.pages.size(), b.FoldingSchema.pages.size());
    ASSERT_EQ(a.vMasterPages.size(), b.vMasterPages.size());
    for (size_t i = 0; i < a.vMasterPages.size(); ++i) {
        EXPECT_NEAR(a.vMasterPages[i].size[0], b.vMasterPages[i].size[0], 1e-3);
        EXPECT_NEAR(a.vMasterPages[i].size[1], b.vMasterPages[i].size[1], 1e-3);
    }
    EXPECT_EQ(a.Media.theMConfigInfo.vMediaTypes.size(), b.Media.theMConfigInfo.vMediaTypes.size());
    EXPECT_NEAR(a.ExposingWindow.x, b.ExposingWindow.x, 1e-3);
    EXPECT_NEAR(a.ExposingWindow.y, b.ExposingWindow.y, 1e-3);
    EXPECT_NEAR(a.ExposingWindow.width, b.ExposingWindow.width, 1e-3);
    EXPECT_NEAR(a.ExposingWindow.height, b.ExposingWindow.height, 1e-3);
    EXPECT_EQ(a.ExposingWindow.sizeName, b.ExposingWindow.sizeName);
}

// Takes root's rights to override file permissions from this process, so that read-only files
// and folders refuse it as they refuse any other user. False when the kernel does not let go.
bool dropPermissionOverride() {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    if (::syscall(SYS_capget, &header, data) != 0)
        return false;
    const uint32_t rights =
        (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER);
    data[0].effective &= ~rights;
    data[0].permitted &= ~rights;
    return ::syscall(SYS_capset, &header, data) == 0;
}

enum ChildOutcome { kSaved = 0, kRefused = 1, kOtherException = 2, kNoDrop = 3 };

// Runs save in a child process that may not override file permissions and, with a limit, may
// not make a file larger than limit bytes (the write fails as on a full disk).
int saveInChild(const std::function<void()>& save, rlim_t limit = 0) {
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        if (limit) {
            rlimit r{limit, limit};
            ::setrlimit(RLIMIT_FSIZE, &r);
        }
        if (!dropPermissionOverride())
            ::_exit(kNoDrop);
        int code = kOtherException;
        try {
            save();
            code = kSaved;
        } catch (const IVException&) {
            code = kRefused;
        } catch (...) {
        }
        ::_exit(code);
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

class AlternativeSaves : public EditorEnvironment {
protected:
    // A job over eight numbered pages with cut marks, and its alternatives: with one, pages
    // 5 to 8 with fold marks; with two, pages 5 and 6 folded and pages 7 and 8 with the
    // printed layout's marks on a wider bleed. Saved as folder/Job.jdf.
    fs::path savedJob(const fs::path& folder, int alternatives) {
        fs::create_directories(folder);
        const fs::path pdf = folder / "Pages.pdf";
        impotest::makeNumberedPdf(pdf, 8);
        JobResStd job({OSPath(pdf.wstring()), 1, JobResStd::kHostDocument});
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
        const fs::path ticket = folder / "Job.jdf";
        job.SaveJTAs(OSPath(ticket.wstring()), nullptr);
        return ticket;
    }

    // The job as the editor has it: read from its ticket and completed.
    static std::unique_ptr<JobResStd> opened(const fs::path& ticket) {
        auto job = std::make_unique<JobResStd>(
            JobResStd::OpenRec{OSPath(ticket.wstring()), 1, JobResStd::kJobTicket});
        job->UpdateJT();
        return job;
    }

    static void expectValidTickets(const fs::path& folder) {
        for (const auto& e : fs::directory_iterator(folder))
            if (e.path().extension() == ".jdf") {
                SCOPED_TRACE(e.path().filename().string());
                EXPECT_EQ(jttest::xmllintProblems(e.path()), "");
            }
    }
};

// One edit of an alternative and the values it leaves behind.
struct Edit {
    const char* what;
    std::function<void(ImpoLayoutParams&)> apply;
};

const Edit kEdits[] = {
    {"its pages", [](ImpoLayoutParams& l) { l.LayoutRef.pageRanges.back().first += 1; }},
    {"its marks", [](ImpoLayoutParams& l) { l.Marks.markMode = l.Marks.markMode == 2 ? 1 : 2; }},
    {"its layout values",
     [](ImpoLayoutParams& l) {
         l.signatureBleed += 2.5;
         l.creepMode = L"value";
         l.creepValue = 0.25;
     }},
};

TEST_F(AlternativeSaves, AnEditedAlternativeIsInItsTicketWhenTheJobIsOpenedAgain) {
    int run = 0;
    for (const int alternatives : {1, 2})
        for (const bool saveAs : {false, true})
            for (const Edit& edit : kEdits) {
                SCOPED_TRACE(std::to_string(alternatives) + " alternative(s), " +
                             (saveAs ? "saved as" : "saved") + ", edited: " + edit.what);
                const fs::path folder = dir_.path() / ("job" + std::to_string(run++));
                const fs::path ticket = savedJob(folder, alternatives);
                expectValidTickets(folder);
                auto job = opened(ticket);
                ASSERT_EQ(job->impoData.vAlternativeLayouts.size(), size_t(alternatives));

                // Saved again unchanged: the alternatives' tickets are kept as they are.
                const auto written = filesOf(folder);
                job->SaveJT(nullptr);
                for (const auto& [name, bytes] : filesOf(folder))
                    if (name != "Job.jdf")
                        EXPECT_EQ(bytes, written.count(name) ? written.at(name) : "<new>")
                            << name << " was written again";
                EXPECT_EQ(filesOf(folder).size(), written.size());

                // The last alternative edited, then saved in place or under a new name.
                edit.apply(job->impoData.vAlternativeLayouts.back());
                const auto before = filesOf(folder);
                const fs::path target = saveAs ? folder / "Copy.jdf" : ticket;
                if (saveAs)
                    job->SaveJTAs(OSPath(target.wstring()), nullptr);
                else
                    job->SaveJT(nullptr);
                expectValidTickets(folder);
                const auto after = filesOf(folder);
                // The alternative not edited keeps its ticket; a save as leaves the first job's
                // files as they were.
                const std::string edited = alternatives == 1 ? "JobFolded_1.jdf" : "JobWide_2.jdf";
                for (const auto& [name, bytes] : before)
                    if (saveAs || (name != "Job.jdf" && name != edited))
                        EXPECT_EQ(after.at(name), bytes) << name << " changed";

                auto back = opened(target);
                ASSERT_EQ(back->impoData.vAlternativeLayouts.size(), size_t(alternatives));
                for (int i = 0; i < alternatives; ++i) {
                    SCOPED_TRACE("alternative " + std::to_string(i));
                    expectSameLayout(back->impoData.vAlternativeLayouts[i],
                                     job->impoData.vAlternativeLayouts[i]);
                    EXPECT_EQ(back->impoData.vAlternativeLayouts[i].LayoutRef.path.getDirectory(),
                              folder.wstring());
                }
                expectSameLayout(back->impoData.PrintLayout, job->impoData.PrintLayout);
            }
}

// A job with two alternatives, the first edited and a third one added, saved where it cannot
// be: the save fails, every file of the folder is as it was and no other is there; once the
// cause is gone the same job saves and opens again with its edits.
TEST_F(AlternativeSaves, AFailedSaveLeavesEveryFileOfTheFolderAsItWas) {
    enum Cause {
        kReadOnlyAlternative,
        kReadOnlyFolder,
        kMissingFolder,
        kSizeLimitFirst,
        kSizeLimitLast,
        kFolderInTheWay
    };
    const std::pair<Cause, const char*> causes[] = {
        {kReadOnlyAlternative, "a read-only alternative ticket"},
        {kReadOnlyFolder, "a read-only folder"},
        {kMissingFolder, "saved as into a missing folder"},
        {kSizeLimitFirst, "a file-size limit below every ticket"},
        {kSizeLimitLast, "a file-size limit that only the job's ticket exceeds"},
        {kFolderInTheWay, "a folder in the way of the new alternative's ticket"},
    };
    int run = 0;
    for (const auto& [cause, what] : causes) {
        SCOPED_TRACE(what);
        const fs::path folder = dir_.path() / ("job" + std::to_string(run++));
        const fs::path ticket = savedJob(folder, 2);
        auto job = opened(ticket);
        ASSERT_EQ(job->impoData.vAlternativeLayouts.size(), 2u);
        ImpoLayoutParams& folded = job->impoData.vAlternativeLayouts[0];
        folded.Marks.markMode = 1;
        folded.signatureBleed = 4;
        ImpoLayoutParams extra = job->impoData.PrintLayout;
        extra.LayoutRef = ImpoDocRef();
        extra.LayoutRef.name = L"Extra";
        extra.LayoutRef.pageRanges = {{3, 4}};
        job->impoData.vAlternativeLayouts.push_back(extra);
        const fs::path foldedTicket = job->impoData.vAlternativeLayouts[0].LayoutRef.path.getPath();
        ASSERT_EQ(foldedTicket.parent_path(), folder);

        if (cause == kFolderInTheWay)
            fs::create_directories(folder / "JobExtra_2.jdf" / "inside");
        const auto before = filesOf(folder);
        rlim_t largestAlternative = 0;
        for (const auto& [name, bytes] : before)
            if (name != "Job.jdf" && fs::path(name).extension() == ".jdf")
                largestAlternative = std::max<rlim_t>(largestAlternative, bytes.size());
        const rlim_t ticketSize = before.at("Job.jdf").size();
        std::vector<std::wstring> named;
        for (const ImpoLayoutParams& l : job->impoData.vAlternativeLayouts)
            named.push_back(l.LayoutRef.path.getPath());
        int outcome = -1;
        alerts_.clear();
        switch (cause) {
        case kReadOnlyAlternative:
            chmod(foldedTicket.c_str(), 0444);
            try {
                job->SaveJT(nullptr);
                outcome = kSaved;
            } catch (const IVException& e) {
                outcome = kRefused;
                EXPECT_EQ(e.kind(), IVException::ALREADY_INFORMED);
            }
            EXPECT_EQ(alerts_.size(), 1u);
            if (!alerts_.empty())
                EXPECT_NE(alerts_[0].find(foldedTicket.wstring()), std::wstring::npos);
            break;
        case kReadOnlyFolder:
            chmod(folder.c_str(), 0555);
            outcome = saveInChild([&] { job->SaveJT(nullptr); });
            break;
        case kMissingFolder:
            try {
                job->SaveJTAs(OSPath((folder / "no" / "Job.jdf").wstring()), nullptr);
                outcome = kSaved;
            } catch (const IVException&) {
                outcome = kRefused;
            }
            EXPECT_EQ(job->GetJTPath().getPath(), ticket.wstring());
            break;
        case kSizeLimitFirst:
            outcome = saveInChild([&] { job->SaveJT(nullptr); }, largestAlternative / 2);
            break;
        case kSizeLimitLast:
            // The alternatives' tickets fit, the job's own (one alternative longer) does not.
            ASSERT_LT(largestAlternative, ticketSize);
            outcome = saveInChild([&] { job->SaveJT(nullptr); }, ticketSize);
            break;
        case kFolderInTheWay:
            try {
                job->SaveJT(nullptr);
                outcome = kSaved;
            } catch (const IVException& e) {
                outcome = kRefused;
                EXPECT_EQ(e.kind(), IVException::UNKNOWN);
            }
            break;
        }
        EXPECT_EQ(outcome, kRefused) << "the save did not fail as it should";
        const auto after = filesOf(folder);
        for (const auto& [name, bytes] : after) {
            const auto was = before.find(name);
            if (was == before.end())
                ADD_FAILURE() << name << " was left behind";
            else
                EXPECT_EQ(bytes, was->second) << name << " changed";
        }
        EXPECT_EQ(after.size(), before.size());
        // The job's alternatives name the tickets they named before.
        for (size_t i = 0; i < named.size(); ++i)
            EXPECT_EQ(job->impoData.vAlternativeLayouts[i].LayoutRef.path.getPath(), named[i]);
        if (cause == kFolderInTheWay)
            EXPECT_TRUE(fs::is_directory(folder / "JobExtra_2.jdf" / "inside"));

        // The cause gone, the job as it is now saves whole.
        chmod(folder.c_str(), 0755);
        chmod(foldedTicket.c_str(), 0644);
        fs::remove_all(folder / "JobExtra_2.jdf");
        job->SaveJT(nullptr);
        expectValidTickets(folder);
        auto back = opened(ticket);
        ASSERT_EQ(back->impoData.vAlternativeLayouts.size(), 3u);
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE("alternative " + std::to_string(i));
            expectSameLayout(back->impoData.vAlternativeLayouts[i],
                             job->impoData.vAlternativeLayouts[i]);
        }
        EXPECT_EQ(back->impoData.vAlternativeLayouts[0].Marks.markMode, 1);
        EXPECT_EQ(back->impoData.vAlternativeLayouts[0].LayoutRef.path.getPath(),
                  foldedTicket.wstring());
    }
}

// The job made over a host document names all its pages in the ticket, from the first page to
// the last, and so does every later save: read back, the job has the same pages and ranges.
TEST_F(AlternativeSaves, AHostDocumentsPagesStayAllItsPagesThroughSaves) {
    const fs::path ticket = savedJob(dir_.path() / "pages", 1);
    std::vector<Ranges> read;
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("save " + std::to_string(round + 1));
        const std::string text = fptest::readFile(ticket);
        EXPECT_NE(text.find("Pages=\"0~-1\""), std::string::npos);
        EXPECT_EQ(text.find("Pages=\"-"), std::string::npos) << "pages counted from the end";
        auto job = opened(ticket);
        ASSERT_EQ(job->jobData.vDocuments.size(), 1u);
        read.push_back(job->jobData.vDocuments[0].pageRanges);
        EXPECT_EQ(read.back(), read.front());
        JobContent content;
        content.Init(job.get());
        std::vector<PageMetaData> pages;
        content.GetPagesmetaData(pages);
        EXPECT_EQ(pages.size(), 8u);
        job->SaveJT(nullptr);
    }
    EXPECT_EQ(read.front(), (Ranges{{1, -1}}));
}

} // namespace
