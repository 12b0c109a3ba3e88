// The editable and the parameter-file jobs and the job-ticket handler: opening modes, tickets
// saved (xmllint) and read back into equal records, writes in place that leave the old ticket
// whole when they fail, standard tickets, and ".prd" files.
#include "impose_editor/job_res_std.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "base/t_exception.h"
#include "editor_fixture.h"
#include "impose_editor/job_res_prt.h"
#include "impose_editor/jt_handler.h"
#include "jobticket/support/ticket_fixture.h"
#include "jobticket/support/trace_capture.h"

namespace {

namespace fs = std::filesystem;
using impotest::EditorEnvironment;

class StandardJobs : public EditorEnvironment {
protected:
    // A new layout over one content document, saved under a new name.
    fs::path savedTicket(const std::string& name, const std::wstring& foldingName = L"F4-1 2x1") {
        const fs::path pdf = dir_.path() / "content.pdf";
        if (!fs::exists(pdf))
            impotest::makeNumberedPdf(pdf, 4);
        JobResStd job({OSPath(), 7, JobResStd::kNewLayout});
        ImpoDocumentRec doc;
        doc.url = pdf.wstring();
        doc.pageRanges = {{1, -1}};
        job.jobData.vDocuments = {doc};
        job.impoData.PrintLayout.FoldingSchema.name = foldingName;
        const fs::path ticket = dir_.path() / name;
        job.SaveJTAs(OSPath(ticket.wstring()), nullptr);
        return ticket;
    }
};

TEST_F(StandardJobs, OpeningModesGiveTitlesAndDocuments) {
    JobResStd fresh({OSPath(), 3, JobResStd::kNewLayout});
    EXPECT_EQ(fresh.title, L"New Layout");
    EXPECT_TRUE(fresh.jtPath.getPath().empty());
    EXPECT_EQ(fresh.jobNumber, 3);
    EXPECT_TRUE(fresh.CanSaveJT());
    EXPECT_TRUE(fresh.IsStandardJob());
    EXPECT_FALSE(fresh.IsParameterFileJob());

    JobResStd flyer({OSPath(L"/A/Flyer.pdf"), 1, JobResStd::kHostDocument});
    EXPECT_EQ(flyer.title, L"Flyer");
    EXPECT_EQ(flyer.jobData.jobName, L"Flyer");
    ASSERT_EQ(flyer.jobData.vDocuments.size(), 1u);
    EXPECT_EQ(flyer.jobData.vDocuments[0].url, L"/A/Flyer.pdf");
    EXPECT_EQ(flyer.jobData.vDocuments[0].pageRanges,
              (std::vector<std::pair<int32_t, int32_t>>{{0, -1}}));
    EXPECT_TRUE(flyer.jtPath.getPath().empty());

    try {
        JobResStd missing({OSPath(L"/no/such/X.jdf"), 1, JobResStd::kJobTicket});
        FAIL() << "a missing ticket opened";
    } catch (const IVException& e) {
        EXPECT_EQ(e.kind(), IVException::USER_MESSAGE);
        EXPECT_NE(std::string(e.getText()).find("/no/such/X.jdf"), std::string::npos)
            << e.getText();
    }
}

TEST_F(StandardJobs, SavedTicketReadsBackIntoEqualRecords) {
    const fs::path ticket = savedTicket("Brochure.jdf", L"F8-7 2x2");
    ASSERT_TRUE(fs::exists(ticket));
    EXPECT_EQ(jttest::xmllintProblems(ticket), "");
    // No scratch folder is left beside it.
    int entries = 0;
    for (const auto& e : fs::directory_iterator(dir_.path()))
        entries += e.path().filename().string().rfind("_Brochure", 0) == 0;
    EXPECT_EQ(entries, 0);

    JobResStd back({OSPath(ticket.wstring()), 1, JobResStd::kJobTicket});
    EXPECT_EQ(back.title, L"Brochure.jdf");
    EXPECT_EQ(back.jobData.jobName, L"Brochure.jdf");
    JobResStd reference({OSPath(), 0, JobResStd::kNewLayout});
    const ImpoLayoutParams& a = reference.impoData.PrintLayout;
    const ImpoLayoutParams& b = back.impoData.PrintLayout;
    EXPECT_EQ(back.impoData.impoMethod, 1);
    EXPECT_EQ(b.FoldingSchema.name, L"F8-7 2x2");
    EXPECT_EQ(b.FoldingSchema.numberUpX, a.FoldingSchema.numberUpX);
    EXPECT_EQ(b.FoldingSchema.pages.size(), a.FoldingSchema.pages.size());
    for (const auto& [page, pos] : a.FoldingSchema.pages)
        EXPECT_EQ(b.FoldingSchema.pages.at(page).index, pos.index) << page;
    EXPECT_EQ(b.spreadType, a.spreadType);
    ASSERT_EQ(b.Media.theMConfigInfo.vMediaTypes.size(), 3u);
    EXPECT_NEAR(b.Media.theMConfigInfo.vMediaTypes[0].dimension[0],
                a.Media.theMConfigInfo.vMediaTypes[0].dimension[0], 1e-3);
    ASSERT_EQ(b.vMasterPages.size(), 1u);
    EXPECT_NEAR(b.vMasterPages[0].size[1], a.vMasterPages[0].size[1], 1e-3);
    EXPECT_EQ(b.vMasterPages[0].pagePositionMode, a.vMasterPages[0].pagePositionMode);
    EXPECT_EQ(b.Marks.InfoText.Content.vLines, a.Marks.InfoText.Content.vLines);
    EXPECT_EQ(b.Marks.ColorBar.Bar.name, a.Marks.ColorBar.Bar.name);
    EXPECT_EQ(b.pageDistributionType, a.pageDistributionType);
    ASSERT_EQ(back.jobData.vDocuments.size(), 1u);
    EXPECT_NE(back.jobData.vDocuments[0].url.find(L"content.pdf"), std::wstring::npos);

    // Saved again in place and read once more: the same records.
    back.impoData.PrintLayout.creepMode = L"value";
    back.impoData.PrintLayout.creepValue = 0.5;
    back.SaveJT(nullptr);
    EXPECT_EQ(jttest::xmllintProblems(ticket), "");
    JobResStd again({OSPath(ticket.wstring()), 1, JobResStd::kJobTicket});
    EXPECT_EQ(again.impoData.PrintLayout.FoldingSchema.name, L"F8-7 2x2");
    EXPECT_EQ(again.impoData.PrintLayout.creepMode, L"value");
    EXPECT_NEAR(again.impoData.PrintLayout.creepValue, 0.5, 1e-6);
}

// A write in place that cannot finish leaves the ticket as it was and says so.
TEST_F(StandardJobs, FailedWritesLeaveTheOldTicketWhole) {
    const fs::path ticket = savedTicket("Keep.jdf");
    const std::string before = fptest::readFile(ticket);
    JobResStd job({OSPath(ticket.wstring()), 1, JobResStd::kJobTicket});
    job.impoData.PrintLayout.FoldingSchema.name = L"changed";

    chmod(ticket.c_str(), 0444);
    try {
        job.SaveJT(nullptr);
        FAIL() << "a read-only ticket was written";
    } catch (const IVException& e) {
        EXPECT_EQ(e.kind(), IVException::ALREADY_INFORMED);
    }
    ASSERT_EQ(alerts_.size(), 1u);
    EXPECT_NE(alerts_[0].find(ticket.wstring()), std::wstring::npos);
    EXPECT_EQ(fptest::readFile(ticket), before);
    // Saved as onto another read-only ticket: refused in the same words, not moved over it.
    const fs::path other = savedTicket("Other.jdf");
    const std::string otherBefore = fptest::readFile(other);
    chmod(other.c_str(), 0444);
    alerts_.clear();
    try {
        job.SaveJTAs(OSPath(other.wstring()), nullptr);
        FAIL() << "a read-only ticket was replaced";
    } catch (const IVException& e) {
        EXPECT_EQ(e.kind(), IVException::ALREADY_INFORMED);
    }
    ASSERT_EQ(alerts_.size(), 1u);
    EXPECT_NE(alerts_[0].find(other.wstring()), std::wstring::npos);
    EXPECT_EQ(fptest::readFile(other), otherBefore);
    // The job keeps its own ticket and name.
    EXPECT_EQ(job.GetJTPath().getPath(), ticket.wstring());
    EXPECT_EQ(job.title, L"Keep.jdf");
    EXPECT_EQ(job.jobData.jobName, L"Keep.jdf");
    EXPECT_TRUE(fs::exists(other));
    chmod(other.c_str(), 0644);
    chmod(ticket.c_str(), 0644);

    // The target cannot be replaced (a folder of that name): the failure is reported.
    const fs::path folder = dir_.path() / "Folder.jdf";
    fs::create_directories(folder / "inside");
    JTHandler handler;
    EXPECT_THROW(
        handler.SaveJT(OSPath(folder.wstring()), job.impoData, job.jobData, nullptr,
                       JTHandler::Route::JDF),
        IVException);
    EXPECT_TRUE(fs::is_directory(folder / "inside"));
    EXPECT_THROW(
        handler.SaveJT(OSPath(L"/no/such/folder/T.jdf"), job.impoData, job.jobData, nullptr,
                       JTHandler::Route::JDF),
        IVException);
    int scratch = 0;
    for (const auto& e : fs::directory_iterator(dir_.path()))
        scratch += e.path().filename().string()[0] == '_';
    EXPECT_EQ(scratch, 0);
}

TEST_F(StandardJobs, HandlerReportsBrokenTicketsAndSkipsTemplateJobs) {
    const fs::path broken = dir_.path() / "broken.jdf";
    for (const char* text : {"<JDF", "", "\x01 not xml"}) {
        SCOPED_TRACE(text);
        fptest::writeFile(broken, text);
        JobResStd job({OSPath(), 0, JobResStd::kNewLayout});
        EXPECT_THROW(job.ReadJT(OSPath(broken.wstring())), IVException);
    }
    JTHandler handler;
    JobResStd job({OSPath(), 0, JobResStd::kNewLayout});
    job.impoData.impoMethod = 2;
    EXPECT_NO_THROW(handler.UpdateJT(job.impoData, job.jobData));
    job.impoData.impoMethod = 1;
    EXPECT_TRUE(handler.ValidateJobTicket(job.impoData, job.jobData));
    job.impoData.PrintLayout.vMasterPages.clear();
    EXPECT_FALSE(handler.ValidateJobTicket(job.impoData, job.jobData));
}

TEST_F(StandardJobs, StandardTicketKeepsTheJobsDocuments) {
    const fs::path standard = savedTicket("Standard.jdf", L"F16-7 4x2");
    auto make = [] {
        auto job = std::make_unique<JobResStd>(
            JobResStd::OpenRec{OSPath(L"/jobs/Own.pdf"), 1, JobResStd::kHostDocument});
        return job;
    };
    // Cancelled: nothing changes.
    auto job = make();
    job->impoData.PrintLayout.FoldingSchema.name = L"mine";
    EXPECT_FALSE(job->AssignParams(nullptr, JobRes::TicketSource::ChosenFile));
    EXPECT_EQ(job->impoData.PrintLayout.FoldingSchema.name, L"mine");

    chosenFile_ = standard.string();
    EXPECT_TRUE(job->AssignParams(nullptr, JobRes::TicketSource::ChosenFile));
    EXPECT_EQ(job->impoData.PrintLayout.FoldingSchema.name, L"F16-7 4x2");
    ASSERT_EQ(job->jobData.vDocuments.size(), 1u);
    EXPECT_EQ(job->jobData.vDocuments[0].url, L"/jobs/Own.pdf");

    // A standard ticket that cannot be read: asked, shown, defaults, and still the documents.
    const fs::path broken = dir_.path() / "Broken.jdf";
    fptest::writeFile(broken, "<JDF");
    chosenFile_ = broken.string();
    choices_ = {1};
    EXPECT_TRUE(job->AssignParams(nullptr, JobRes::TicketSource::ChosenFile));
    EXPECT_EQ(questions_.size(), 1u);
    EXPECT_EQ(alerts_.size(), 1u);
    EXPECT_EQ(job->impoData.PrintLayout.FoldingSchema.name, L"F4-1 2x1");
    ASSERT_EQ(job->jobData.vDocuments.size(), 1u);
    EXPECT_EQ(job->jobData.vDocuments[0].url, L"/jobs/Own.pdf");

    // "Use defaults" resets everything.
    EXPECT_FALSE(job->AssignParams(nullptr, JobRes::TicketSource::Defaults));
    EXPECT_TRUE(job->jobData.vDocuments.empty());
}

TEST_F(StandardJobs, ParameterFileJobs) {
    const fs::path ticket = savedTicket("Brochure.jdf");
    struct Case {
        const char* what;
        std::string text; // "" = no file
        bool valid;
        std::wstring title;
        int32_t number, sheet, page;
        std::wstring alert; // "" = none; "unknown" = IDS_ERR_UNKNOWN
    } cases[] = {
        {"complete",
         "# handed over\nJOBNAME=Brochure\nJOBID=17\nJTPATH=" + ticket.string() + "\nSHEETNMBR=2\n",
         true, L"Layout preview: Brochure", 17, 3, -1, L""},
        {"sheet 0 and a page",
         "JOBNAME=B\nJOBID=x1\nJTPATH=" + ticket.string() + "\nSHEETNMBR=0\nPAGENMBR=4\n", true,
         L"Layout preview: B", 0, 1, 5, L""},
        {"no file", "", false, L"", 0, -1, -1, L"unknown"},
        {"no job id", "JOBNAME=B\nJTPATH=" + ticket.string() + "\n", false, L"", 0, -1, -1,
         L"unknown"},
        {"lower-case key", "jobname=B\nJOBID=1\nJTPATH=" + ticket.string() + "\n", false, L"", 0,
         -1, -1, L"unknown"},
        {"missing ticket", "JOBNAME=B\nJOBID=1\nJTPATH=/no/T.jdf\n", false, L"", 1, -1, -1,
         L"/no/T.jdf"},
        // Numbers beyond 32 bits stand at the ends of the range (they once wrapped round).
        {"numbers beyond 32 bits",
         "JOBNAME=B\nJOBID=-99999999999\nJTPATH=" + ticket.string() +
             "\nSHEETNMBR=2147483647\nPAGENMBR=99999999999999999999\n",
         true, L"Layout preview: B", INT32_MIN, INT32_MAX, INT32_MAX, L""},
        {"numbers at the ends of 32 bits",
         "JOBNAME=B\nJOBID=2147483647\nJTPATH=" + ticket.string() +
             "\nSHEETNMBR=2147483646\nPAGENMBR=-2147483648\n",
         true, L"Layout preview: B", INT32_MAX, INT32_MAX, INT32_MIN + 1, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        alerts_.clear();
        const fs::path prd = dir_.path() / "job.prd";
        fs::remove(prd);
        if (!c.text.empty())
            fptest::writeFile(prd, c.text);
        JobResPrt job(OSPath(prd.wstring()));
        EXPECT_EQ(job.valid != 0, c.valid);
        EXPECT_FALSE(job.CanSaveJT());
        EXPECT_TRUE(job.IsParameterFileJob());
        if (c.valid) {
            EXPECT_EQ(job.title, c.title);
            EXPECT_EQ(job.jobNumber, c.number);
            EXPECT_EQ(job.sheetNumber, c.sheet);
            EXPECT_EQ(job.pageNumber, c.page);
            EXPECT_TRUE(alerts_.empty());
        } else {
            ASSERT_EQ(alerts_.size(), 1u);
            if (c.alert == L"unknown")
                EXPECT_EQ(alerts_[0], L"An unexpected error occurred.");
            else
                EXPECT_NE(alerts_[0].find(c.alert), std::wstring::npos)
                    << DBG::toNarrow(alerts_[0]);
        }
    }
}

} // namespace
