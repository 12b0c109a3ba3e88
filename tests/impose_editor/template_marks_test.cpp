// A fixed-layout job whose mark document holds variables, imposed on several sheets: the
// ticket reader has the marks replacer fill the marks once per surface, and every sheet file
// must show its own sheet's values (pdftotext) and codes (zbarimg) on both sides. The filled
// marks file is the run's own: nothing is left beside the ticket, and a job that fails keeps
// none.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/t_exception.h"
#include "editor_fixture.h"
#include "impose_editor/impo_calc.h"
#include "impose_editor/job_content.h"
#include "impose_editor/job_res_std.h"
#include "impose_editor/job_submit.h"
#include "infra/dbg_client.h"
#include "jobticket/renderer_params_rec.h"
#include "marks_replacer/support/xmr_fixture.h"
#include "sheet_checks.h"
#include "support/barcode_decoders.h"

namespace {

namespace fs = std::filesystem;
using impotest::EditorEnvironment;

constexpr double kSheetW = 1250, kSheetH = 900, kA4W = 595.2756, kA4H = 841.8898;

class TemplateMarks : public EditorEnvironment {
protected:
    // A job of `sheets` sheets, two A4 pages on each side and the one mark page (Ord 0) on both
    // sides, over a content file of 4 x sheets numbered pages; the mark page shows its sheet's
    // name as text at (40, 870) and, with `code`, as a QR code at (1000, 700).
    fs::path writeJob(const fs::path& folder, int sheets, bool code,
                      const std::vector<std::string>& names = {}, int codeType = 32) {
        fs::create_directories(folder);
        const fs::path pdf = folder / "Leaflet.pdf";
        impotest::makeNumberedPdf(pdf, 4 * sheets);
        const fs::path marks = folder / "sheetmarks.pdf";
        const fptest::RunResult made = fptest::runProgram(
            {fptest::python3(), "-c",
             "import sys\nfrom reportlab.pdfgen import canvas\n"
             "c = canvas.Canvas(sys.argv[1], pagesize=(1250, 900), invariant=1)\n"
             "c.setFont('Helvetica', 14)\nc.drawString(40, 870, 'Sheet $[SheetName] $[Side]')\n"
             "c.save()\n",
             marks.string()});
        EXPECT_EQ(made.exitCode, 0) << made.out;
        if (code) {
            const fs::path withCode = folder / "sheetmarks_code.pdf";
            xmrtest::placeBarcode(marks, withCode, codeType, "$[SheetName]", 1000, 700,
                                  codeType == 32 ? 2.0 : 1.0);
            fs::copy_file(withCode, marks, fs::copy_options::overwrite_existing);
            fs::remove(withCode);
        }
        fptest::writeFile(folder / "DynamicMarks.xml",
                          R"J(<DynamicMarks><Xml_SheetName Variable="$[SheetName]"/>)J"
                          R"J(<Xml_Surface Variable="$[Side]"/></DynamicMarks>)J");
        std::string json = "[";
        for (int sheet = 0; sheet < sheets; ++sheet) {
            json += sheet ? ",{" : "{";
            if (static_cast<size_t>(sheet) < names.size())
                json += "\"name\":\"" + names[static_cast<size_t>(sheet)] + "\",";
            for (int side = 0; side < 2; ++side) {
                json += side ? ",\"Back\":[" : "\"Front\":[";
                for (int k = 0; k < 2; ++k) {
                    const int ord = 4 * sheet + 2 * side + k;
                    const double x = k == 0 ? 20 : 20 + kA4W + 10, y = 29;
                    json += "{\"ord\":" + std::to_string(ord) + ",\"ctm\":[1,0,0,1," +
                            std::to_string(x) + "," + std::to_string(y) + "],\"clip\":[" +
                            std::to_string(x) + "," + std::to_string(y) + "," +
                            std::to_string(x + kA4W) + "," + std::to_string(y + kA4H) + "]},";
                }
                json += "{\"ord\":0,\"mark\":true,\"ctm\":[1,0,0,1,0,0],\"clip\":[0,0,1250,900]}]";
            }
            json += "}";
        }
        json += "]";
        const fs::path ticket = folder / "Leaflet.jdf";
        const fptest::RunResult written = fptest::runProgram(
            {fptest::python3(),
             (fptest::sourceDir() / "tests/impose_editor/support/template_ticket.py").string(),
             ticket.string(), pdf.string(), std::to_string(4 * sheets), marks.string(),
             std::to_string(kSheetW), std::to_string(kSheetH), json});
        EXPECT_EQ(written.exitCode, 0) << written.out;
        return ticket;
    }
    static std::vector<fs::path> filesIn(const fs::path& folder) {
        std::vector<fs::path> out;
        for (const auto& f : fs::directory_iterator(folder))
            out.push_back(f.path().filename());
        std::sort(out.begin(), out.end());
        return out;
    }
};

} // namespace

TEST_F(TemplateMarks, EachSheetShowsItsOwnValuesAndCodes) {
    const bool decoders = fptest::haveDecoders();
    const fs::path folder = dir_.path() / "job";
    const fs::path ticket = writeJob(folder, 3, decoders);
    const std::vector<fs::path> before = filesIn(folder);
    const fs::path out = dir_.path() / "out";
    {
        JobResStd job({OSPath(ticket.wstring()), 1, JobResStd::kJobTicket});
        ASSERT_EQ(job.impoData.impoMethod, 2);
        const std::unique_ptr<JobContent> content = impotest::openContent(job);
        SubmitChoices choices;
        choices.oneFile = true;
        const impotest::Submitted run = impotest::submitJob(job, *content, out, {}, choices);
        ASSERT_TRUE(run.ok) << DBG::toNarrow(run.error);
        ASSERT_EQ(run.files.size(), 1u);
        const fs::path sheets = run.files[0];
        ASSERT_EQ(impotest::mediaBoxes(sheets).size(), 6u);
        const std::vector<std::vector<impotest::Word>> words = impotest::wordsPerPage(sheets);
        for (int sheet = 0; sheet < 3; ++sheet)
            for (int side = 0; side < 2; ++side) {
                const int page = 2 * sheet + side + 1;
                SCOPED_TRACE("page " + std::to_string(page));
                const std::string name = "FB00" + std::to_string(sheet + 1);
                const std::string text = impotest::pageText(sheets, page);
                EXPECT_NE(text.find("Sheet " + name + (side ? " Back" : " Front")),
                          std::string::npos)
                    << text;
                EXPECT_EQ(text.find("$["), std::string::npos) << text;
                for (int other = 0; other < 3; ++other)
                    if (other != sheet)
                        EXPECT_EQ(text.find("FB00" + std::to_string(other + 1)), std::string::npos)
                            << text;
                // The pages keep their places: the mark page's text where the mark put it.
                for (const impotest::Word& w : words[page - 1])
                    if (w.text == name) {
                        EXPECT_LT(w.x, 200) << w.text;
                        EXPECT_NEAR(w.y, kSheetH - 874, 5) << w.text;
                    }
                if (!decoders)
                    continue;
                const std::string stem = (dir_.path() / ("code" + std::to_string(page))).string();
                ASSERT_EQ(fptest::runProgram({"pdftoppm", "-r", "150", "-gray", "-f",
                                              std::to_string(page), "-l", std::to_string(page),
                                              "-singlefile", sheets.string(), stem})
                              .exitCode,
                          0);
                EXPECT_EQ(fptest::zbar(stem + ".pgm"), name);
            }
    }
    // Nothing was written beside the ticket.
    EXPECT_EQ(filesIn(folder), before);
}

// The filled marks file lives in the run's private folder while the job is open and goes with
// the job; a job that fails after its marks were filled keeps none.
TEST_F(TemplateMarks, TheFilledMarksFileIsTheJobsOwn) {
    const fs::path privateFolder(jobTicketPrivateFolder().nativePath());
    ASSERT_FALSE(privateFolder.empty());
    const auto marksFiles = [&]() {
        std::vector<fs::path> out;
        for (const fs::path& f : filesIn(privateFolder))
            if (f.string().rfind("Leaflet_Marks.pdf", 0) == 0)
                out.push_back(f);
        return out;
    };
    const std::vector<fs::path> earlier = marksFiles();
    const fs::path folder = dir_.path() / "job";
    const fs::path ticket = writeJob(folder, 2, false);
    const std::vector<fs::path> beside = filesIn(folder);
    {
        JobResStd job({OSPath(ticket.wstring()), 1, JobResStd::kJobTicket});
        ASSERT_EQ(job.impoData.Template.Data.vFiles.size(), 1u);
        const fs::path made(job.impoData.Template.Data.vFiles[0].path.nativePath());
        EXPECT_EQ(made.parent_path(), privateFolder.parent_path());
        EXPECT_TRUE(fs::exists(made)) << made;
        EXPECT_EQ(filesIn(folder), beside);
    }
    EXPECT_EQ(marksFiles(), earlier);

    // The content file is no PDF: the job fails once its marks are filled.
    fptest::writeFile(folder / "Leaflet.pdf", "not a PDF file\n");
    const std::vector<fs::path> left = filesIn(folder);
    std::string thrown;
    try {
        JobResStd job({OSPath(ticket.wstring()), 1, JobResStd::kJobTicket});
        const std::unique_ptr<JobContent> content = impotest::openContent(job);
    } catch (const IVException& e) {
        thrown = e.getText();
    }
    EXPECT_FALSE(thrown.empty() && alerts_.empty());
    EXPECT_EQ(marksFiles(), earlier);
    EXPECT_EQ(filesIn(folder), left);
}

// Sheet names the mark's font has no codes for (Greek, Cyrillic in Helvetica's WinAnsi codes):
// the sheets are made, and the user is told which value each mark could not show.
TEST_F(TemplateMarks, AValueTheMarksFontCannotShowIsNamed) {
    const fs::path folder = dir_.path() / "job";
    const fs::path ticket = writeJob(
        folder, 2, false, {"\u03a6\u03cd\u03bb\u03bb\u03bf-1", "\u041b\u0438\u0441\u0442-2"});
    const fs::path out = dir_.path() / "out";
    JobResStd job({OSPath(ticket.wstring()), 1, JobResStd::kJobTicket});
    const std::unique_ptr<JobContent> content = impotest::openContent(job);
    SubmitChoices choices;
    choices.oneFile = true;
    const impotest::Submitted run = impotest::submitJob(job, *content, out, {}, choices);
    ASSERT_TRUE(run.ok) << DBG::toNarrow(run.error);
    ASSERT_EQ(impotest::mediaBoxes(run.files.at(0)).size(), 4u);
    // Each side's own value is still filled in.
    EXPECT_NE(impotest::pageText(run.files[0], 2).find("Back"), std::string::npos);
    const std::wstring lead = L"A mark cannot show this value in its font or barcode, so its "
                              L"variable is printed as written: $[SheetName] = ";
    for (const std::wstring name :
         {L"\u03a6\u03cd\u03bb\u03bb\u03bf-1", L"\u041b\u0438\u0441\u0442-2"})
        EXPECT_EQ(std::count(alerts_.begin(), alerts_.end(), lead + name), 1)
            << DBG::toNarrow(name);
}

namespace {

// A sheet name with an accent ("C\u00f4te") in a Code 128 mark. The symbol is made of ASCII
// alone, so the code cannot hold the name: the sheets are made, the text mark shows the name,
// and the user is told, once for each value, which value the code could not show (the job
// once ended with exit 0 and the variable printed as written, in silence).
TEST_F(TemplateMarks, AnAccentedValueInACode128MarkIsNamed) {
    const fs::path folder = dir_.path() / "job";
    const std::vector<std::string> names = {"C\u00f4te-1", "C\u00f4te-2"};
    const fs::path ticket = writeJob(folder, 2, true, names, 6);
    JobResStd job({OSPath(ticket.wstring()), 1, JobResStd::kJobTicket});
    const std::unique_ptr<JobContent> content = impotest::openContent(job);
    SubmitChoices choices;
    choices.oneFile = true;
    const impotest::Submitted run =
        impotest::submitJob(job, *content, dir_.path() / "out", {}, choices);
    ASSERT_TRUE(run.ok) << DBG::toNarrow(run.error);
    ASSERT_EQ(run.files.size(), 1u);
    const fs::path sheets = run.files[0];
    ASSERT_EQ(impotest::mediaBoxes(sheets).size(), 4u);
    for (int page = 1; page <= 4; ++page) {
        SCOPED_TRACE("page " + std::to_string(page));
        const std::string& name = names[static_cast<size_t>((page - 1) / 2)];
        const std::string text = impotest::pageText(sheets, page);
        EXPECT_NE(text.find("Sheet " + name + (page % 2 ? " Front" : " Back")), std::string::npos)
            << text;
    }
    const std::wstring lead = L"A mark cannot show this value in its font or barcode, so its "
                              L"variable is printed as written: ";
    for (const std::wstring name : {L"C\u00f4te-1", L"C\u00f4te-2"})
        EXPECT_EQ(std::count(alerts_.begin(), alerts_.end(), lead + name), 1)
            << DBG::toNarrow(name);
}

} // namespace
