// Jobs whose files are gone when they are opened or submitted: the only content document of a
// saved job moved away, a host document deleted, a file put back after the question was
// cancelled, the second of two documents, a saved job's PDF mark file, and a fixed layout's
// mark file missing when the ticket is read. Each once wrote sheets without those pages or
// marks and reported success (or failed naming a temporary file); now the output writes
// nothing, whether one file or one per sheet, says which file is missing, and leaves every file
// as it was. Once the question is answered with the file, the same job writes sheets that show
// it (pdftotext, qpdf --check). The sheet view over a PDF mark whose file went, or turned into
// something the host cannot read, names the mark and its file, not the working copy.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/t_exception.h"
#include "editor_fixture.h"
#include "impose_editor/caught_error.h"
#include "impose_editor/impo_alert.h"
#include "impose_editor/impo_calc.h"
#include "impose_editor/impo_param.h"
#include "impose_editor/job_res_std.h"
#include "imposition/impo_data_parser.h"
#include "infra/dbg_client.h"
#include "sheet_checks.h"
#include "view/qvx_properties.h"

namespace {

namespace fs = std::filesystem;
using impotest::EditorEnvironment;

class GoneFiles : public EditorEnvironment {
protected:
    // One page of w x h points showing the text in the middle, by ReportLab.
    static void makeTextPdf(const fs::path& file, const std::string& text, double w, double h) {
        const fptest::RunResult made =
            fptest::runProgram({fptest::python3(), "-c",
                                "import sys\nfrom reportlab.pdfgen import canvas\n"
                                "w, h = float(sys.argv[2]), float(sys.argv[3])\n"
                                "c = canvas.Canvas(sys.argv[1], pagesize=(w, h), invariant=1)\n"
                                "c.drawCentredString(w / 2, h / 2, sys.argv[4])\nc.save()\n",
                                file.string(), std::to_string(w), std::to_string(h), text});
        ASSERT_EQ(made.exitCode, 0) << made.out;
    }

    // A fixed layout over four numbered pages: one sheet, two pages a side, the mark page of
    // marks on the front.
    static fs::path templateJob(const fs::path& folder, const fs::path& marks) {
        const fs::path pdf = folder / "Leaflet.pdf";
        impotest::makeNumberedPdf(pdf, 4);
        makeTextPdf(marks, "SHEETMARK", 1250, 900);
        auto page = [](int ord, double x) {
            return "{\"ord\":" + std::to_string(ord) + ",\"ctm\":[1,0,0,1," + std::to_string(x) +
                   ",29],\"clip\":[" + std::to_string(x) + ",29," + std::to_string(x + 595.2756) +
                   ",870.9]}";
        };
        const std::string json =
            "[{\"Front\":[" + page(0, 20) + "," + page(1, 625) +
            ",{\"ord\":0,\"mark\":true,\"ctm\":[1,0,0,1,0,0],\"clip\":[0,0,1250,900]}],"
            "\"Back\":[" +
            page(2, 20) + "," + page(3, 625) + "]}]";
        const fs::path ticket = folder / "Leaflet.jdf";
        const fptest::RunResult written = fptest::runProgram(
            {fptest::python3(),
             (fptest::sourceDir() / "tests/impose_editor/support/template_ticket.py").string(),
             ticket.string(), pdf.string(), "4", marks.string(), "1250", "900", json});
        EXPECT_EQ(written.exitCode, 0) << written.out;
        return ticket;
    }

    static std::string text(const char* key, const fs::path& file) {
        std::string t = DBG::toNarrow(QVXProperties::Instance().GetString(key));
        if (size_t at = t.find("%s"); at != std::string::npos)
            t.replace(at, 2, file.string());
        return t;
    }

    // Every regular file under the folder with its bytes.
    static std::map<fs::path, std::string> filesUnder(const fs::path& folder) {
        std::map<fs::path, std::string> out;
        for (const auto& e : fs::recursive_directory_iterator(folder))
            if (e.is_regular_file())
                out[e.path()] = fptest::readFile(e.path());
        return out;
    }
};

} // namespace

TEST_F(GoneFiles, TheOutputWritesNothingAndNamesTheFile) {
    // What a case leaves the job to open: the job, and the text the sheets must show once the
    // file is located ("" when nothing is asked, so nothing can be located).
    struct Made {
        std::function<std::unique_ptr<JobResStd>()> open;
        fs::path gone;  // the missing file, as the message names it
        fs::path found; // where it lies now; empty: nowhere
        std::string shows;
    };
    struct Case {
        const char* name;
        std::function<Made(const fs::path& folder)> make;
        const char* key; // the message
        bool asked;      // the missing-file question is asked
    };
    auto hostJob = [](const fs::path& pdf) {
        return [pdf] {
            return std::make_unique<JobResStd>(
                JobResStd::OpenRec{OSPath(pdf.wstring()), 1, JobResStd::kHostDocument});
        };
    };
    auto ticketJob = [](const fs::path& ticket) {
        return [ticket] {
            return std::make_unique<JobResStd>(
                JobResStd::OpenRec{OSPath(ticket.wstring()), 1, JobResStd::kJobTicket});
        };
    };
    const Case cases[] = {
        {"the only document of a saved job, moved away",
         [&](const fs::path& folder) {
             const fs::path pdf = folder / "Book.pdf", ticket = folder / "Book.jdf";
             impotest::makeNumberedPdf(pdf, 8);
             {
                 JobResStd job({OSPath(pdf.wstring()), 1, JobResStd::kHostDocument});
                 job.SaveJTAs(OSPath(ticket.wstring()), nullptr);
             }
             const fs::path moved = folder / "away" / "Book 2.pdf";
             fs::create_directories(moved.parent_path());
             fs::rename(pdf, moved);
             return Made{ticketJob(ticket), pdf, moved, "P8"};
         },
         "IDS_ERR_SUBMIT_NODOC", true},
        {"a host document deleted",
         [&](const fs::path& folder) {
             const fs::path pdf = folder / "Book.pdf";
             impotest::makeNumberedPdf(pdf, 8);
             Made made{hostJob(pdf), pdf, {}, ""};
             fs::remove(pdf);
             return made;
         },
         "IDS_ERR_SUBMIT_NODOC", true},
        {"the second of two documents",
         [&](const fs::path& folder) {
             const fs::path a = folder / "A.pdf", b = folder / "B.pdf";
             impotest::makeNumberedPdf(a, 4);
             makeTextPdf(b, "SECONDDOC", 595.2756, 841.8898);
             const fs::path moved = folder / "away" / "B.pdf";
             fs::create_directories(moved.parent_path());
             fs::rename(b, moved);
             auto open = [a, b] {
                 auto job = std::make_unique<JobResStd>(
                     JobResStd::OpenRec{OSPath(a.wstring()), 1, JobResStd::kHostDocument});
                 ImpoDocumentRec doc;
                 doc.url = b.wstring();
                 doc.pageRanges = {{0, -1}};
                 job->jobData.vDocuments.push_back(doc);
                 return job;
             };
             return Made{open, b, moved, "SECONDDOC"};
         },
         "IDS_ERR_SUBMIT_NODOC", true},
        {"a PDF mark's file, of a saved job",
         [&](const fs::path& folder) {
             const fs::path pdf = folder / "Book.pdf", mark = folder / "Logo.pdf",
                            ticket = folder / "Book.jdf";
             impotest::makeNumberedPdf(pdf, 4);
             makeTextPdf(mark, "LOGOMARK", 120, 60);
             {
                 JobResStd job({OSPath(pdf.wstring()), 1, JobResStd::kHostDocument});
                 ImpoParam param;
                 param.Init(&job);
                 const double at[2] = {2, 2};
                 param.AddPDFMark(OSPath(mark.wstring()), at);
                 job.SaveJTAs(OSPath(ticket.wstring()), nullptr);
             }
             const fs::path moved = folder / "away" / "Logo.pdf";
             fs::create_directories(moved.parent_path());
             fs::rename(mark, moved);
             return Made{ticketJob(ticket), mark, moved, "LOGOMARK"};
         },
         "IDS_ERR_SUBMIT_NOPDFMARK", true},
        {"a fixed layout's mark file, missing when the ticket is read",
         [&](const fs::path& folder) {
             const fs::path marks = folder / "sheetmarks.pdf";
             const fs::path ticket = templateJob(folder, marks);
             fs::remove(marks);
             return Made{ticketJob(ticket), marks, {}, ""};
         },
         "IDS_ERR_SUBMIT_NOMARKFILE", false},
    };
    const std::pair<const char*, bool> outputs[] = {{"one file per sheet", false},
                                                    {"one file", true}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = dir_.path() / ("job" + std::to_string(n++));
        fs::create_directories(folder);
        const Made made = c.make(folder);
        const std::map<fs::path, std::string> before = filesUnder(folder);
        for (const auto& [what, oneFile] : outputs) {
            SCOPED_TRACE(what);
            asked_.clear();
            alerts_.clear();
            std::unique_ptr<JobResStd> job = made.open();
            job->UpdateJT();
            std::unique_ptr<JobContent> content = impotest::openContent(*job, true);
            EXPECT_EQ(asked_.size(), c.asked ? 1u : 0u);
            SubmitChoices choices;
            choices.oneFile = oneFile;
            const fs::path out = dir_.path() / "out";
            const impotest::Submitted s = impotest::submitJob(*job, *content, out, {}, choices);
            EXPECT_FALSE(s.ok);
            EXPECT_EQ(DBG::toNarrow(s.error), text(c.key, made.gone));
            EXPECT_TRUE(s.files.empty());
            EXPECT_TRUE(fs::is_empty(out));
            // Nothing else was said, nothing asked again.
            EXPECT_TRUE(alerts_.empty()) << DBG::toNarrow(alerts_.front());
            EXPECT_EQ(asked_.size(), c.asked ? 1u : 0u);
        }
        EXPECT_EQ(filesUnder(folder), before);
        if (made.found.empty())
            continue;
        // Located where it lies now, the file's pages or mark are on the sheets.
        SCOPED_TRACE("located");
        answers_ = {{ImpoAlert::kRetry, made.found.string()}};
        std::unique_ptr<JobResStd> job = made.open();
        job->UpdateJT();
        std::unique_ptr<JobContent> content = impotest::openContent(*job, true);
        SubmitChoices choices;
        choices.oneFile = true;
        const fs::path out = dir_.path() / ("located" + std::to_string(n));
        const impotest::Submitted s = impotest::submitJob(*job, *content, out, {}, choices);
        ASSERT_TRUE(s.ok) << DBG::toNarrow(s.error);
        ASSERT_EQ(s.files.size(), 1u);
        std::string all;
        for (const auto& page : impotest::wordsPerPage(s.files[0]))
            for (const impotest::Word& w : page)
                all += w.text + " ";
        EXPECT_NE(all.find(made.shows), std::string::npos) << all;
    }
}

// The question cancelled, then the file put back before the output: the job's content still
// has no pages of it (they are placeholders until the job is opened again), so the output names
// the file instead of writing sheets without its pages, even for a job without a ticket.
TEST_F(GoneFiles, AFilePutBackAfterTheQuestionWasCancelledIsStillNamed) {
    const fs::path pdf = dir_.path() / "Book.pdf", away = dir_.path() / "Away.pdf";
    impotest::makeNumberedPdf(pdf, 8);
    JobResStd job({OSPath(pdf.wstring()), 1, JobResStd::kHostDocument});
    fs::rename(pdf, away);
    std::unique_ptr<JobContent> content = impotest::openContent(job, true);
    ASSERT_EQ(asked_.size(), 1u);
    fs::rename(away, pdf);
    const fs::path out = dir_.path() / "out";
    const impotest::Submitted s = impotest::submitJob(job, *content, out);
    EXPECT_FALSE(s.ok);
    EXPECT_EQ(DBG::toNarrow(s.error), text("IDS_ERR_SUBMIT_NODOC", pdf));
    EXPECT_TRUE(fs::is_empty(out));
    // Opened again, the job finds it and writes all eight pages.
    content = impotest::openContent(job, true);
    const impotest::Submitted again = impotest::submitJob(job, *content, out);
    ASSERT_TRUE(again.ok) << DBG::toNarrow(again.error);
    ASSERT_EQ(again.files.size(), 1u);
    std::string all;
    for (const auto& page : impotest::wordsPerPage(again.files[0]))
        for (const impotest::Word& w : page)
            all += w.text + " ";
    for (int p = 1; p <= 8; ++p)
        EXPECT_NE(all.find("P" + std::to_string(p) + " "), std::string::npos) << all;
}

// A fixed layout's mark file found when the ticket is read and deleted before the output: the
// job holds its marks from the reading, so the sheet still shows them and nothing is asked.
TEST_F(GoneFiles, AFixedLayoutsMarkFileDeletedAfterTheJobOpenedStillGivesItsMarks) {
    const fs::path folder = dir_.path() / "job", marks = folder / "sheetmarks.pdf";
    fs::create_directories(folder);
    const fs::path ticket = templateJob(folder, marks);
    JobResStd job({OSPath(ticket.wstring()), 1, JobResStd::kJobTicket});
    std::unique_ptr<JobContent> content = impotest::openContent(job, true);
    fs::remove(marks);
    const impotest::Submitted s = impotest::submitJob(job, *content, dir_.path() / "out");
    ASSERT_TRUE(s.ok) << DBG::toNarrow(s.error);
    EXPECT_TRUE(asked_.empty());
    ASSERT_EQ(s.files.size(), 1u);
    EXPECT_NE(impotest::pageText(s.files[0], 1).find("SHEETMARK"), std::string::npos);
}

// A fixed layout's mark files as the output opens them: one gone (the question cancelled), one
// there that the host cannot open (named when it was opened), one whole. Only the gone file
// stops the output, by name; a mark object of the unreadable file, or of none, does not.
TEST_F(GoneFiles, AFixedLayoutsMarkFileGoneWhenTheOutputOpensItIsNamed) {
    const fs::path whole = dir_.path() / "whole.pdf", broken = dir_.path() / "broken.pdf",
                   gone = dir_.path() / "gone.pdf";
    impotest::makeNumberedPdf(whole, 1);
    fptest::writeFile(broken, "not a PDF file\n");
    auto markOf = [](int32_t file) {
        PlacedObjectRec o;
        o.markFlag = 1;
        o.fileIndex = file;
        return o;
    };
    struct Case {
        const char* name;
        std::vector<int32_t> placed; // the files the sheet's mark objects come from
        bool named;
    } cases[] = {
        {"marks of the whole file", {2}, false},
        {"marks of the unreadable file", {1, 2}, false},
        {"a mark of no file", {-1}, false},
        {"a mark of the gone file", {2, 0}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        asked_.clear();
        alerts_.clear();
        JobRes job;
        job.impoData.impoMethod = 2;
        ImpoFileRef g, b, w;
        g.Details.texts[0] = gone.wstring();
        b.Details.texts[0] = broken.wstring();
        w.Details.texts[0] = whole.wstring();
        job.impoData.Template.Data.vFiles = {g, b, w};
        ImpoSheetRec sheet;
        for (int32_t file : c.placed)
            sheet.Front.vPlacedObjects.push_back(markOf(file));
        job.impoData.Template.Data.Sig.vSheets = {sheet};
        job.UpdMarkDocVec();
        EXPECT_EQ(asked_, std::vector<std::wstring>{gone.wstring()});
        EXPECT_EQ(alerts_.size(), 1u) << "the unreadable file is named once";
        const std::wstring why = JobSubmit::MissingTemplateMarks(job);
        EXPECT_EQ(DBG::toNarrow(why), c.named ? text("IDS_ERR_SUBMIT_NOMARKFILE", gone) : "");
        job.CloseMarkDocs();
    }
}

// The sheet view calculated again over a PDF mark whose file went after the job was opened
// (the question cancelled), or became a file the host cannot read: the calculation stops, and
// the user is told of the mark and its file as the job names it, never of the working copy
// the mark is drawn into. Nothing is left of that copy, and the job's files stay as they were.
TEST_F(GoneFiles, TheSheetViewNamesAPDFMarksOwnFile) {
    struct Case {
        const char* name;
        bool savedJob;                                   // reopened from its ticket
        std::function<void(const fs::path& mark)> spoil; // after the job opened
    };
    const auto deleted = [](const fs::path& m) { fs::remove(m); };
    const auto noPdf = [](const fs::path& m) { fptest::writeFile(m, "not a PDF file\n"); };
    const Case cases[] = {
        {"deleted, a host document's job", false, deleted},
        {"no PDF any more, a host document's job", false, noPdf},
        {"no PDF any more, a saved job", true, noPdf},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = dir_.path() / ("job" + std::to_string(n++));
        fs::create_directories(folder);
        const fs::path pdf = folder / "Book.pdf", ticket = folder / "Book.jdf";
        const fs::path first = folder / "Corner.pdf", mark = folder / "Logo.pdf";
        impotest::makeNumberedPdf(pdf, 4);
        makeTextPdf(first, "CORNERMARK", 80, 40);
        makeTextPdf(mark, "LOGOMARK", 120, 60);
        std::unique_ptr<JobResStd> job = std::make_unique<JobResStd>(
            JobResStd::OpenRec{OSPath(pdf.wstring()), 1, JobResStd::kHostDocument});
        {
            ImpoParam param;
            param.Init(job.get());
            const double at[2] = {2, 2}, other[2] = {200, 2};
            param.AddPDFMark(OSPath(first.wstring()), at);
            param.AddPDFMark(OSPath(mark.wstring()), other);
        }
        if (c.savedJob) {
            job->SaveJTAs(OSPath(ticket.wstring()), nullptr);
            job = std::make_unique<JobResStd>(
                JobResStd::OpenRec{OSPath(ticket.wstring()), 1, JobResStd::kJobTicket});
        }
        std::unique_ptr<JobContent> content = impotest::openContent(*job, true);
        ASSERT_TRUE(alerts_.empty()) << DBG::toNarrow(alerts_.front());
        c.spoil(mark);
        const std::map<fs::path, std::string> before = filesUnder(folder);
        const fs::path privateFolder = RIRI::ImpoDataParser::privateFolder().getPath();
        // The working copies of the mark, in the private folder under the mark's name.
        auto copiesOfTheMark = [&privateFolder] {
            std::vector<std::string> names;
            for (const auto& [path, bytes] : filesUnder(privateFolder))
                if (path.filename().string().find("Logo") != std::string::npos)
                    names.push_back(path.filename().string());
            return names;
        };
        const std::vector<std::string> marksBefore = copiesOfTheMark();
        // As the frame recalculates its sheets after a change, telling the user what stopped it.
        try {
            job->UpdateJT();
            ImpoCalc calc;
            calc.UpdateResultData(*job, {}, 0, ImpoCalc::kSheetViewRun, ImpoCalc::kOutputSheets,
                                  ImpoCalc::kBothSides);
            ADD_FAILURE() << "the sheets were calculated without the mark";
        } catch (...) {
            CaughtError::Report(std::current_exception());
        }
        std::wstring expected = QVXProperties::Instance().GetString("IDS_ERR_PDFMARKFILE");
        expected.replace(expected.find(L"%2"), 2, mark.wstring());
        expected.replace(expected.find(L"%1"), 2, L"2");
        ASSERT_EQ(alerts_.size(), 1u);
        EXPECT_EQ(DBG::toNarrow(alerts_[0]), DBG::toNarrow(expected));
        const std::string told = DBG::toNarrow(alerts_[0]);
        EXPECT_EQ(told.find(privateFolder.string()), std::string::npos) << told;
        EXPECT_EQ(told.find("~"), std::string::npos) << told;
        // The failed calculation left no working copy of the mark behind (the marks before it
        // keep theirs, as every calculation does), and the job's files as they were.
        EXPECT_EQ(copiesOfTheMark(), marksBefore);
        EXPECT_EQ(filesUnder(folder), before);
        alerts_.clear();
    }
}
