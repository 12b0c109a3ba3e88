// Jobs over damaged content PDFs: cut short, bytes overwritten inside a compressed page stream,
// the cross-reference table broken, nothing but the header left. A file the host cannot open
// stops the job after the host's alert; one it reads back together is imposed and named to the
// user once, when the damage is found (at the open, or when the output reads the stream).
// Nothing crashes, no sheet file is left half-written, the ticket and the file stay byte for
// byte.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "base/t_exception.h"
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

class DamagedJobFiles : public impotest::EditorEnvironment {
protected:
    // Eight numbered pages, their streams compressed by qpdf, damaged as kind says.
    fs::path damagedPages(const fs::path& folder, const std::string& kind) {
        fs::create_directories(folder);
        const fs::path plain = folder / "plain.pdf", packed = folder / "packed.pdf",
                       pdf = folder / "Pages.pdf";
        impotest::makeNumberedPdf(plain, 8);
        EXPECT_EQ(fptest::runProgram({"qpdf", "--compress-streams=y", "--object-streams=disable",
                                      plain.string(), packed.string()})
                      .exitCode,
                  0);
        const fptest::RunResult r = fptest::runProgram(
            {fptest::python3(),
             (fptest::sourceDir() / "tests/impose_editor/support/damage_pdf.py").string(), kind,
             packed.string(), pdf.string()});
        EXPECT_EQ(r.exitCode, 0) << r.out;
        return pdf;
    }
};

// Each damage through the job as the submit command runs it: the alert the user sees, whether
// the job opens, and what the sheets hold.
TEST_F(DamagedJobFiles, AJobOverADamagedContentDocument) {
    struct Case {
        const char* kind;
        bool opens;       // the host reads the file at all
        bool repairAlert; // the damage is named to the user
        bool numbersRead; // the sheets show every number that can be read
        int lost;         // a page whose contents cannot be read (0: none)
    } cases[] = {
        // Cut short: the fonts at the file's end are lost, the alert says so.
        {"truncated", true, true, false, 0},
        {"xref", true, true, true, 0},
        // Found only when the output reads the stream: the sheets hold what could be read
        // of that page, and the alert follows the output.
        {"flate", true, true, true, 1},
        {"header", false, false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        alerts_.clear();
        const fs::path folder = dir_.path() / c.kind;
        const fs::path pdf = damagedPages(folder, c.kind);
        const fs::path ticket = folder / "Job.jdf";
        ASSERT_EQ(
            fptest::runProgram(
                {fptest::python3(),
                 (fptest::sourceDir() / "tests/impose_editor/support/fold_ticket.py").string(),
                 ticket.string(), pdf.string(), "Saddle", "595.2756", "841.8898", "1417.3228",
                 "992.126", "F4-1 2x1", "2", "1", "[[3,0],[0,0],[1,0],[2,0]]"})
                .exitCode,
            0);
        const std::string ticketBytes = fptest::readFile(ticket), pdfBytes = fptest::readFile(pdf);
        const fs::path out = folder / "out";
        fs::create_directories(out);
        bool opened = false, submitted = false;
        std::string thrown;
        ::testing::internal::CaptureStderr();
        try {
            JobResStd job({OSPath(ticket.wstring()), 1, JobResStd::kJobTicket});
            JobContent content;
            content.Init(&job);
            opened = true;
            std::vector<PageMetaData> pages;
            content.GetPagesmetaData(pages);
            ImpoCalc calc;
            calc.ConvertPagesMetaData(pages, job);
            SubmitSettings settings;
            settings.outputFolder = OSPath(out.wstring());
            std::wstring error;
            submitted = JobSubmit::Run(job, content, {}, settings, {}, {}, error);
            EXPECT_TRUE(submitted) << DBG::toNarrow(error);
        } catch (const IVException& e) {
            EXPECT_EQ(e.kind(), IVException::ALREADY_INFORMED);
            thrown = e.getText();
        }
        // Headless, the host's own alert goes to standard error.
        const std::string hostAlert = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(opened, c.opens);
        if (c.opens) {
            EXPECT_EQ(thrown, "");
        } else {
            // The host tells why; the editor adds nothing of its own and opens no job.
            EXPECT_EQ(thrown, "Unexpected Exception when calling PDDocOpen");
            EXPECT_NE(hostAlert.find("damaged"), std::string::npos) << hostAlert;
            EXPECT_TRUE(alerts_.empty());
        }
        if (c.repairAlert) {
            ASSERT_EQ(alerts_.size(), 1u);
            EXPECT_EQ(alerts_[0], L"The document is damaged; what could be read of it is "
                                  L"imposed. Check its pages on the sheets: " +
                                      pdf.wstring());
        } else if (c.opens) {
            EXPECT_TRUE(alerts_.empty());
        }
        // Sheets only from a job that opened, each whole; every page that could be read is on
        // them.
        std::vector<fs::path> sheets;
        for (const auto& f : fs::directory_iterator(out))
            sheets.push_back(f.path());
        EXPECT_EQ(sheets.size(), submitted ? 1u : 0u);
        if (submitted && sheets.size() == 1) {
            const fptest::RunResult check = fptest::runProgram({"qpdf", "--check", sheets[0]});
            EXPECT_EQ(check.exitCode, 0) << check.out;
            std::set<int> found;
            for (const auto& page : impotest::wordsPerPage(sheets[0]))
                for (const impotest::Word& w : page)
                    if (w.text.size() > 1 && w.text[0] == 'P')
                        found.insert(std::stoi(w.text.substr(1)));
            std::set<int> readable;
            for (int n = 1; n <= 8; ++n)
                if (n != c.lost)
                    readable.insert(n);
            if (c.numbersRead)
                EXPECT_EQ(found, readable);
        }
        EXPECT_EQ(fptest::readFile(ticket), ticketBytes);
        EXPECT_EQ(fptest::readFile(pdf), pdfBytes);
    }
}

} // namespace
