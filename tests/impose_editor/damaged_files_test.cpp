// Jobs over damaged content PDFs: cut short, bytes overwritten inside a compressed page stream,
// the cross-reference table broken, nothing but the header left. A file the host cannot open
// stops the job after the host's alert; one it reads back together is imposed and named to the
// user once, when the damage is found (at the open, or when the output reads the stream).
// Nothing crashes, no sheet file is left half-written, the ticket and the file stay byte for
// byte.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/t_exception.h"
#include "base/text_with_name.h"
#include "editor_fixture.h"
#include "fpsdk/calls.h"
#include "impose_editor/impo_calc.h"
#include "impose_editor/impo_param.h"
#include "impose_editor/job_content.h"
#include "impose_editor/job_res.h"
#include "impose_editor/job_res_std.h"
#include "impose_editor/job_submit.h"
#include "infra/dbg_client.h"
#include "jobticket/support/ticket_fixture.h"
#include "pdf/cos/acr_util.h"
#include "sheet_checks.h"
#include "view/qvx_properties.h"

namespace {

namespace fs = std::filesystem;

// How many streams of the file fail to decode (qpdf --check reads page contents only, not the
// forms the pages draw), by pikepdf.
std::string undecodableStreams(const fs::path& pdf) {
    const fptest::RunResult r = fptest::runProgram({fptest::python3(), "-c",
                                                    "import sys, pikepdf\n"
                                                    "bad = 0\n"
                                                    "for o in pikepdf.open(sys.argv[1]).objects:\n"
                                                    "    if isinstance(o, pikepdf.Stream):\n"
                                                    "        try:\n"
                                                    "            o.read_bytes()\n"
                                                    "        except Exception:\n"
                                                    "            bad += 1\n"
                                                    "print(bad)\n",
                                                    pdf.string()});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    return r.out;
}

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
            const std::unique_ptr<JobContent> content = impotest::openContent(job);
            opened = true;
            const impotest::Submitted run = impotest::submitJob(job, *content, out);
            submitted = run.ok;
            EXPECT_TRUE(submitted) << DBG::toNarrow(run.error);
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
            EXPECT_EQ(undecodableStreams(sheets[0]), "0\n");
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

// A job with a PDF mark placed from a file that arrives damaged: the host reads the file back
// together (or the mark writer finds a page's data damaged), the job is imposed with what could
// be read, and the mark file is named to the user once, however often the mark is opened (for
// the window's calculation and again for the output). The mark is made from a copy of the
// file's page: the file open in the host as the user's document stays as it was. A mark file
// the host cannot read at all stops the calculation, naming the mark and its file, and no sheet
// file is written. An intact mark file names nothing. The content and the mark file stay byte for
// byte; every sheet file is whole and holds every page.
TEST_F(DamagedJobFiles, AJobOverADamagedMarkDocument) {
    const struct {
        const char* kind; // "intact": the mark file as qpdf wrote it
        bool repairAlert; // the damage is named to the user
        bool marksRead;   // the mark's text is on both surfaces
        bool fails;       // the calculation stops
    } cases[] = {
        {"intact", false, true, false},
        // Cut short: the font at the file's end is lost, so the text is not read back.
        {"truncated", true, false, false},
        {"xref", true, true, false},
        // Found when the mark writer reads the page: what could be read of it is placed.
        {"flate", true, false, false},
        {"header", false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        alerts_.clear();
        const fs::path folder = dir_.path() / (std::string("mark-") + c.kind);
        fs::create_directories(folder);
        const fs::path pdf = folder / "Leaflet.pdf";
        impotest::makeNumberedPdf(pdf, 4);
        const fs::path plain = folder / "plain.pdf", packed = folder / "packed.pdf",
                       mark = folder / "logo.pdf";
        const fptest::RunResult made =
            fptest::runProgram({fptest::python3(), "-c",
                                "import sys\nfrom reportlab.pdfgen import canvas\n"
                                "c = canvas.Canvas(sys.argv[1], pagesize=(120, 40), invariant=1)\n"
                                "c.setFont('Helvetica', 14)\nc.drawString(10, 15, 'LOGOMARK')\n"
                                "c.rect(2, 2, 116, 36)\nc.showPage()\nc.save()\n",
                                plain.string()});
        ASSERT_EQ(made.exitCode, 0) << made.out;
        ASSERT_EQ(fptest::runProgram({"qpdf", "--compress-streams=y", "--object-streams=disable",
                                      plain.string(), packed.string()})
                      .exitCode,
                  0);
        if (std::string(c.kind) == "intact") {
            fs::copy_file(packed, mark);
        } else {
            const fptest::RunResult damaged = fptest::runProgram(
                {fptest::python3(),
                 (fptest::sourceDir() / "tests/impose_editor/support/damage_pdf.py").string(),
                 c.kind, packed.string(), mark.string()});
            ASSERT_EQ(damaged.exitCode, 0) << damaged.out;
        }
        const std::string pdfBytes = fptest::readFile(pdf), markBytes = fptest::readFile(mark);
        const fs::path out = folder / "out";
        fs::create_directories(out);
        bool submitted = false;
        std::string thrown;
        // The intact file is open in the host as the user's document as well.
        PDDoc userDoc = nullptr;
        if (std::string(c.kind) == "intact") {
            ASPathName name = ACRUtil::CreateASPathName(mark.wstring());
            userDoc = PDDocOpen(name, ASGetDefaultFileSys(), nullptr, true);
            ASFileSysReleasePath(ASGetDefaultFileSys(), name);
            ASSERT_NE(userDoc, nullptr);
        }
        ::testing::internal::CaptureStderr();
        try {
            JobResStd job({OSPath(pdf.wstring()), 1, JobResStd::kHostDocument});
            ImpoParam param;
            param.Init(&job);
            const double at[2] = {1, 1};
            param.AddPDFMark(OSPath(mark.wstring()), at);
            const std::unique_ptr<JobContent> content = impotest::openContent(job);
            // The window's calculation first, then the output's: the mark is opened twice.
            job.UpdateJT();
            ImpoCalc calc;
            calc.UpdateResultData(job, {}, 0, ImpoCalc::kSheetViewRun, ImpoCalc::kOutputSheets,
                                  ImpoCalc::kBothSides);
            SubmitChoices choices;
            choices.oneFile = true;
            const impotest::Submitted run = impotest::submitJob(job, *content, out, {}, choices);
            submitted = run.ok;
            EXPECT_TRUE(submitted) << DBG::toNarrow(run.error);
        } catch (const IVException& e) {
            thrown = e.getText();
        }
        ::testing::internal::GetCapturedStderr();
        // The marks are made from a copy: the user's document keeps its one page, unchanged.
        if (userDoc) {
            EXPECT_EQ(PDDocGetNumPages(userDoc), 1);
            EXPECT_EQ(PDDocGetFlags(userDoc) & (PDDocNeedsSave | PDDocIsModified), 0);
            PDDocClose(userDoc);
        }
        if (c.fails)
            // The mark and its own file, not the working copy it was to be drawn into.
            EXPECT_EQ(thrown, DBG::toNarrow(TextWithValues(
                                  QVXProperties::Instance().GetString("IDS_ERR_PDFMARKFILE"),
                                  {L"1", mark.wstring()})));
        else
            EXPECT_EQ(thrown, "");
        if (c.repairAlert) {
            EXPECT_EQ(alerts_.size(), 1u);
            if (alerts_.size() == 1)
                EXPECT_EQ(alerts_[0], L"The document is damaged; what could be read of it is "
                                      L"imposed. Check its pages on the sheets: " +
                                          mark.wstring());
        } else {
            EXPECT_TRUE(alerts_.empty());
        }
        std::vector<fs::path> sheets;
        for (const auto& f : fs::directory_iterator(out))
            sheets.push_back(f.path());
        ASSERT_EQ(sheets.size(), submitted ? 1u : 0u);
        if (submitted) {
            const fptest::RunResult check = fptest::runProgram({"qpdf", "--check", sheets[0]});
            EXPECT_EQ(check.exitCode, 0) << check.out;
            EXPECT_EQ(undecodableStreams(sheets[0]), "0\n");
            std::set<int> found;
            std::vector<int> marksPerSurface;
            for (const auto& page : impotest::wordsPerPage(sheets[0])) {
                marksPerSurface.push_back(0);
                for (const impotest::Word& w : page) {
                    if (w.text.size() > 1 && w.text[0] == 'P')
                        found.insert(std::stoi(w.text.substr(1)));
                    marksPerSurface.back() += w.text == "LOGOMARK";
                }
            }
            EXPECT_EQ(found, (std::set<int>{1, 2, 3, 4}));
            if (c.marksRead)
                EXPECT_EQ(marksPerSurface, (std::vector<int>{1, 1}));
        }
        EXPECT_EQ(fptest::readFile(pdf), pdfBytes);
        EXPECT_EQ(fptest::readFile(mark), markBytes);
    }
}

// A template job whose marks file arrives damaged. The ticket reader fills the file's dynamic
// marks into a new marks file beside the ticket, which holds what could be read; the file the
// ticket names is told to the user once, however often the job is imposed and output. A file
// nothing can be read of is named as one that cannot be opened, and the job is imposed
// without its marks. The job opens in every case (its content is whole), each sheet file is
// whole and holds every page, and the content, the ticket and the marks file stay byte for
// byte. The job holds one document of the marks file while it is open, and none after.
TEST_F(DamagedJobFiles, ATemplateJobOverADamagedMarksFile) {
    const struct {
        const char* kind;         // "intact": the marks file as qpdf wrote it
        const wchar_t* alertText; // the alert's text before the file's path; null: none
        bool marksRead;           // each surface shows its own page of the marks file
    } cases[] = {
        {"intact", nullptr, true},
        // Cut short: the font at the file's end is lost, so the text is not read back.
        {"truncated",
         L"The document is damaged; what could be read of it is imposed. Check "
         L"its pages on the sheets: ",
         false},
        {"xref",
         L"The document is damaged; what could be read of it is imposed. Check its "
         L"pages on the sheets: ",
         true},
        // The first page's data is lost; the second page still shows.
        {"flate",
         L"The document is damaged; what could be read of it is imposed. Check its "
         L"pages on the sheets: ",
         false},
        {"header", L"The file cannot be opened: ", false},
    };
    constexpr double kSheetW = 1250, kSheetH = 900, kA4W = 595.2756, kA4H = 841.8898;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        alerts_.clear();
        const fs::path folder = dir_.path() / (std::string("template-") + c.kind);
        fs::create_directories(folder);
        const fs::path pdf = folder / "Leaflet.pdf";
        impotest::makeNumberedPdf(pdf, 4);
        const fs::path plain = folder / "plain.pdf", packed = folder / "packed.pdf",
                       marks = folder / "sheetmarks.pdf";
        const fptest::RunResult made = fptest::runProgram(
            {fptest::python3(), "-c",
             "import sys\nfrom reportlab.pdfgen import canvas\n"
             "c = canvas.Canvas(sys.argv[1], pagesize=(1250, 900), invariant=1)\n"
             "for i in range(1, 3):\n"
             "    c.setFont('Helvetica', 14)\n    c.drawString(580, 878, 'SHEETMARK%d' % i)\n"
             "    c.rect(5, 5, 1240, 890)\n    c.showPage()\n"
             "c.save()\n",
             plain.string()});
        ASSERT_EQ(made.exitCode, 0) << made.out;
        ASSERT_EQ(fptest::runProgram({"qpdf", "--compress-streams=y", "--object-streams=disable",
                                      plain.string(), packed.string()})
                      .exitCode,
                  0);
        if (std::string(c.kind) == "intact") {
            fs::copy_file(packed, marks);
        } else {
            const fptest::RunResult damaged = fptest::runProgram(
                {fptest::python3(),
                 (fptest::sourceDir() / "tests/impose_editor/support/damage_pdf.py").string(),
                 c.kind, packed.string(), marks.string()});
            ASSERT_EQ(damaged.exitCode, 0) << damaged.out;
        }
        // One sheet: pages 4 and 1 on the front, 2 and 3 on the back, each side with its own
        // page of the marks file.
        std::string json = "[{";
        const int order[2][2] = {{3, 0}, {1, 2}};
        for (int side = 0; side < 2; ++side) {
            json += side ? ",\"Back\":[" : "\"Front\":[";
            for (int k = 0; k < 2; ++k) {
                const double x = k == 0 ? 20 : 20 + kA4W + 10, y = 29;
                json += "{\"ord\":" + std::to_string(order[side][k]) + ",\"ctm\":[1,0,0,1," +
                        std::to_string(x) + "," + std::to_string(y) + "],\"clip\":[" +
                        std::to_string(x) + "," + std::to_string(y) + "," +
                        std::to_string(x + kA4W) + "," + std::to_string(y + kA4H) + "]},";
            }
            json += "{\"ord\":" + std::to_string(side) +
                    ",\"mark\":true,\"ctm\":[1,0,0,1,0,0],\"clip\":[0,0,1250,900]}]";
        }
        json += "}]";
        const fs::path ticket = folder / "Leaflet.jdf";
        const fptest::RunResult written = fptest::runProgram(
            {fptest::python3(),
             (fptest::sourceDir() / "tests/impose_editor/support/template_ticket.py").string(),
             ticket.string(), pdf.string(), "4", marks.string(), std::to_string(kSheetW),
             std::to_string(kSheetH), json});
        ASSERT_EQ(written.exitCode, 0) << written.out;
        const std::string pdfBytes = fptest::readFile(pdf), marksBytes = fptest::readFile(marks),
                          ticketBytes = fptest::readFile(ticket);
        const fs::path out = folder / "out";
        fs::create_directories(out);
        bool submitted = false;
        std::string thrown;
        std::vector<size_t> heldDocuments;
        std::vector<ASInt32> references;
        ::testing::internal::CaptureStderr();
        try {
            JobResStd job({OSPath(ticket.wstring()), 1, JobResStd::kJobTicket});
            EXPECT_EQ(job.impoData.impoMethod, 2);
            const std::unique_ptr<JobContent> content = impotest::openContent(job);
            ImpoCalc calc;
            // The window's calculation twice (an edit re-imposes), then the output.
            auto held = [&]() {
                heldDocuments.push_back(job.markDocs.size());
                for (PDDoc d : job.markDocs)
                    references.push_back(d ? PDDocGetRefCount(d) : 0);
            };
            calc.UpdateResultData(job, {}, 0, ImpoCalc::kSheetViewRun, ImpoCalc::kOutputSheets,
                                  ImpoCalc::kBothSides);
            held();
            calc.UpdateResultData(job, {}, 0, ImpoCalc::kSheetViewRun, ImpoCalc::kOutputSheets,
                                  ImpoCalc::kBothSides);
            held();
            SubmitChoices choices;
            choices.oneFile = true;
            const impotest::Submitted run = impotest::submitJob(job, *content, out, {}, choices);
            submitted = run.ok;
            EXPECT_TRUE(submitted) << DBG::toNarrow(run.error);
            held();
        } catch (const IVException& e) {
            thrown = e.getText();
        }
        ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(thrown, "");
        // One document of the one marks file, held once, at every step; none for a file that
        // cannot be opened.
        const bool opens = std::string(c.kind) != "header";
        EXPECT_EQ(heldDocuments, std::vector<size_t>(3, opens ? 1 : 0));
        EXPECT_EQ(references, std::vector<ASInt32>(opens ? 3 : 0, 1));
        if (c.alertText) {
            EXPECT_EQ(alerts_, std::vector<std::wstring>{c.alertText + marks.wstring()});
        } else {
            EXPECT_TRUE(alerts_.empty());
        }
        std::vector<fs::path> sheets;
        for (const auto& f : fs::directory_iterator(out))
            sheets.push_back(f.path());
        ASSERT_EQ(sheets.size(), 1u);
        const fptest::RunResult check = fptest::runProgram({"qpdf", "--check", sheets[0]});
        EXPECT_EQ(check.exitCode, 0) << check.out;
        EXPECT_EQ(undecodableStreams(sheets[0]), "0\n");
        std::vector<std::set<int>> numbers;
        std::vector<std::vector<std::string>> sheetMarks;
        for (const auto& page : impotest::wordsPerPage(sheets[0])) {
            numbers.emplace_back();
            sheetMarks.emplace_back();
            for (const impotest::Word& w : page) {
                if (w.text.size() > 1 && w.text[0] == 'P')
                    numbers.back().insert(std::stoi(w.text.substr(1)));
                if (w.text.rfind("SHEETMARK", 0) == 0)
                    sheetMarks.back().push_back(w.text);
            }
        }
        EXPECT_EQ(numbers, (std::vector<std::set<int>>{{4, 1}, {2, 3}}));
        if (c.marksRead)
            EXPECT_EQ(sheetMarks,
                      (std::vector<std::vector<std::string>>{{"SHEETMARK1"}, {"SHEETMARK2"}}));
        else if (std::string(c.kind) == "flate")
            EXPECT_EQ(sheetMarks, (std::vector<std::vector<std::string>>{{}, {"SHEETMARK2"}}));
        EXPECT_EQ(fptest::readFile(pdf), pdfBytes);
        EXPECT_EQ(fptest::readFile(marks), marksBytes);
        EXPECT_EQ(fptest::readFile(ticket), ticketBytes);
        // The job closed, nobody holds a marks file: opening one gives the only reference.
        for (const fs::path& file : {marks, folder / "Leaflet_Marks.pdf"}) {
            if (!opens || !fs::exists(file))
                continue;
            PDDoc again = nullptr;
            ASPathName name = ACRUtil::CreateASPathName(file.wstring());
            DURING
            again = PDDocOpen(name, ASGetDefaultFileSys(), nullptr, true);
            HANDLER
            END_HANDLER
            ASFileSysReleasePath(ASGetDefaultFileSys(), name);
            ASSERT_NE(again, nullptr);
            EXPECT_EQ(PDDocGetRefCount(again), 1);
            PDDocClose(again);
        }
    }
}

// The template's mark files as the job opens them: a damaged file opens repaired and is named
// once, however often the marks are collected; a file nothing can be read of is named as one
// that cannot be opened and keeps its place empty, so the marks of the files after it still
// draw their own pages.
TEST_F(DamagedJobFiles, TemplateMarkFilesOpenRepairedOrKeepTheirPlace) {
    const struct {
        const char* kind;
        const wchar_t* alertText; // the alert's text before the damaged file's path
        bool opens;
    } cases[] = {
        {"truncated",
         L"The document is damaged; what could be read of it is imposed. Check its "
         L"pages on the sheets: ",
         true},
        {"xref",
         L"The document is damaged; what could be read of it is imposed. Check its pages "
         L"on the sheets: ",
         true},
        {"header", L"The file cannot be opened: ", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        alerts_.clear();
        const fs::path folder = dir_.path() / (std::string("files-") + c.kind);
        fs::create_directories(folder);
        const fs::path plain = folder / "plain.pdf", packed = folder / "packed.pdf",
                       damaged = folder / "first.pdf", whole = folder / "second.pdf";
        impotest::makeNumberedPdf(plain, 2);
        ASSERT_EQ(fptest::runProgram({"qpdf", "--compress-streams=y", "--object-streams=disable",
                                      plain.string(), packed.string()})
                      .exitCode,
                  0);
        const fptest::RunResult made = fptest::runProgram(
            {fptest::python3(),
             (fptest::sourceDir() / "tests/impose_editor/support/damage_pdf.py").string(), c.kind,
             packed.string(), damaged.string()});
        ASSERT_EQ(made.exitCode, 0) << made.out;
        impotest::makeNumberedPdf(whole, 3);
        const std::string damagedBytes = fptest::readFile(damaged);
        JobRes job;
        job.impoData.impoMethod = 2;
        ImpoFileRef first, second;
        first.Details.texts[0] = damaged.wstring();
        second.Details.texts[0] = whole.wstring();
        job.impoData.Template.Data.vFiles = {first, second};
        for (int call = 0; call < 3; ++call) {
            job.UpdMarkDocVec();
            ASSERT_EQ(job.markDocs.size(), 2u);
            EXPECT_EQ(job.markDocs[0] != nullptr, c.opens);
            ASSERT_NE(job.markDocs[1], nullptr);
            EXPECT_EQ(PDDocGetNumPages(job.markDocs[1]), 3);
            if (c.opens)
                EXPECT_EQ(PDDocGetRefCount(job.markDocs[0]), 1);
        }
        EXPECT_EQ(alerts_, std::vector<std::wstring>{c.alertText + damaged.wstring()});
        job.CloseMarkDocs();
        EXPECT_TRUE(job.markDocs.empty());
        EXPECT_EQ(fptest::readFile(damaged), damagedBytes);
    }
}

} // namespace
