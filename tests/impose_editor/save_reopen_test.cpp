// A job saved as the editor saves it, and the result ticket of its sheets, opened again and
// submitted give the sheets the job gave before: the same sheet sizes (pdfinfo -box) and every
// page at its place (pdftotext -bbox), for the kinds of job the tests make from tickets written
// by hand (a folding scheme saddle-stitched, perfect-bound, sequential and four-up, one-up jobs
// from the public JDF structure alone, cut and stack among them, a fixed layout), and a folded
// job's ticket keeps its page distribution. A fixed layout saved without a result once lost its
// Layout, and a sequential job was saved as perfect-bound. The saved ticket once named the editor's
// default press window, so the job came back on 1488 x 1301 pt sheets instead of its medium, and
// the result ticket, read place by place, turned its sheets into sixteen times as many. A fixed
// layout's result ticket carried the editor's default parameters (its 1488 x 1301 pt press window,
// its default scheme) beside the Layout, and was reopened on those instead of its own sheets; saved
// where it was with its result (as a job without content is), it still was.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "editor_fixture.h"
#include "impose_editor/job_res_std.h"
#include "infra/dbg_client.h"
#include "sheet_checks.h"

namespace {

namespace fs = std::filesystem;
using impotest::EditorEnvironment;

constexpr double kA4W = 595.2756, kA4H = 841.8898;

// What the sheets show: each sheet page's media box and its page numbers with their places.
struct Sheets {
    std::vector<std::vector<double>> boxes;
    std::vector<std::vector<impotest::Word>> words;
};

Sheets read(const std::vector<fs::path>& files) {
    Sheets s;
    for (const fs::path& f : files) {
        for (auto& b : impotest::mediaBoxes(f))
            s.boxes.push_back(b);
        for (auto& page : impotest::wordsPerPage(f)) {
            std::vector<impotest::Word> numbers;
            for (const impotest::Word& w : page)
                if (w.text.size() > 1 && w.text[0] == 'P')
                    numbers.push_back(w);
            std::sort(numbers.begin(), numbers.end(), [](const auto& a, const auto& b) {
                return std::tie(a.text, a.x, a.y) < std::tie(b.text, b.x, b.y);
            });
            s.words.push_back(numbers);
        }
    }
    return s;
}

void expectSame(const Sheets& a, const Sheets& b) {
    ASSERT_EQ(a.boxes.size(), b.boxes.size());
    ASSERT_EQ(a.words.size(), b.words.size());
    for (size_t i = 0; i < a.boxes.size(); ++i) {
        SCOPED_TRACE("sheet page " + std::to_string(i + 1));
        ASSERT_EQ(a.boxes[i].size(), b.boxes[i].size());
        for (size_t k = 0; k < a.boxes[i].size(); ++k)
            EXPECT_NEAR(a.boxes[i][k], b.boxes[i][k], 0.01);
        ASSERT_EQ(a.words[i].size(), b.words[i].size());
        for (size_t k = 0; k < a.words[i].size(); ++k) {
            EXPECT_EQ(a.words[i][k].text, b.words[i][k].text);
            EXPECT_NEAR(a.words[i][k].x, b.words[i][k].x, 0.5);
            EXPECT_NEAR(a.words[i][k].y, b.words[i][k].y, 0.5);
        }
    }
}

class SaveReopen : public EditorEnvironment {
protected:
    // The ticket opened, shown and submitted into one file; the result of the run kept. inPlace:
    // the ticket is then saved where it is with the result.
    Sheets submit(const fs::path& ticket, const fs::path& out, ImpoOutputRec* result = nullptr,
                  const fs::path& saveAs = {}, const fs::path& resultTicket = {},
                  bool inPlace = false) {
        JobResStd job({OSPath(ticket.wstring()), 1, JobResStd::kJobTicket});
        auto content = impotest::openContent(job, true);
        impotest::Submitted run = impotest::submitJob(job, *content, out);
        EXPECT_TRUE(run.ok) << DBG::toNarrow(run.error);
        if (!saveAs.empty())
            job.SaveJTAs(OSPath(saveAs.wstring()), nullptr);
        if (!resultTicket.empty())
            job.SaveJTAs(OSPath(resultTicket.wstring()), &run.result);
        if (inPlace)
            job.SaveJT(&run.result);
        if (result)
            *result = run.result;
        return read(run.files);
    }

    fs::path script(const char* name) {
        return fptest::sourceDir() / "tests/impose_editor/support" / name;
    }
};

TEST_F(SaveReopen, SavedAndResultTicketsGiveTheSameSheets) {
    const fs::path pdf = dir_.path() / "Book.pdf";
    impotest::makeNumberedPdf(pdf, 8);
    const fs::path marks = dir_.path() / "marks.pdf";
    impotest::makeNumberedPdf(marks, 1, 1250, 900);
    struct Kind {
        const char* name;
        std::vector<std::string> args; // the script, then its arguments after the ticket
        // The page distribution the saved ticket names, as lxml reads it; null: not looked at.
        const char* scheme = nullptr;
        // Also saved where it is with its result, and opened again.
        bool inPlace = false;
    } kinds[] = {
        {"saddle",
         {"fold_ticket.py", pdf.string(), "Saddle", std::to_string(kA4W), std::to_string(kA4H),
          "1417.3228", "992.126", "F4-1 2x1", "2", "1", "[[3,0],[0,0],[1,0],[2,0]]"},
         "Saddle"},
        {"perfect",
         {"fold_ticket.py", pdf.string(), "Perfect", std::to_string(kA4W), std::to_string(kA4H),
          "1417.3228", "992.126", "F4-1 2x1", "2", "1", "[[3,0],[0,0],[1,0],[2,0]]"},
         "Perfect"},
        {"sequential",
         {"fold_ticket.py", pdf.string(), "Sequential", std::to_string(kA4W), std::to_string(kA4H),
          "1417.3228", "992.126", "F4-1 2x1", "2", "1", "[[3,0],[0,0],[1,0],[2,0]]"},
         "Sequential"},
        {"four-up perfect",
         {"fold_ticket.py", pdf.string(), "Perfect", "350", "480", "1417.3228", "992.126",
          "F8-7 2x2", "2", "2", "[[7,0],[0,0],[4,0],[3,0],[1,0],[6,0],[2,0],[5,0]]"},
         "Perfect"},
        {"one-up",
         {"jdf_ticket.py",
          "{\"params\":{\"PageDistributionScheme\":\"Perfect\",\"Sides\":\"TwoSidedFlipY\","
          "\"NumberUp\":\"2 1\"},\"media\":\"1300 950\",\"content\":\"" +
              pdf.string() + "\",\"pages\":8}"}},
        {"one-up saddle",
         {"jdf_ticket.py",
          "{\"params\":{\"PageDistributionScheme\":\"Saddle\",\"Sides\":\"TwoSidedFlipY\","
          "\"NumberUp\":\"2 1\"},\"media\":\"1300 950\",\"content\":\"" +
              pdf.string() + "\",\"pages\":8}"}},
        {"one-up sequential",
         {"jdf_ticket.py",
          "{\"params\":{\"PageDistributionScheme\":\"Sequential\",\"Sides\":\"OneSided\","
          "\"NumberUp\":\"2 1\"},\"media\":\"1300 950\",\"content\":\"" +
              pdf.string() + "\",\"pages\":8}"}},
        {"one-up cut and stack",
         {"jdf_ticket.py",
          "{\"params\":{\"PageDistributionScheme\":\"Sequential\",\"Sides\":\"OneSided\","
          "\"NumberUp\":\"2 1\",\"PresentationDirection\":\"zXY\",\"StackDepth\":\"1\"},"
          "\"media\":\"1300 950\",\"content\":\"" +
              pdf.string() + "\",\"pages\":8}"}},
        {"fixed layout",
         {"template_ticket.py", pdf.string(), "8", marks.string(), "1250", "900",
          "[{\"Front\":[{\"ord\":0,\"ctm\":[1,0,0,1,20,29],\"clip\":[20,29,615,871]},"
          "{\"ord\":7,\"ctm\":[1,0,0,1,630,29],\"clip\":[630,29,1225,871]},"
          "{\"ord\":0,\"mark\":true,\"ctm\":[1,0,0,1,0,0],\"clip\":[0,0,1250,900]}],"
          "\"Back\":[{\"ord\":1,\"ctm\":[1,0,0,1,20,29],\"clip\":[20,29,615,871]},"
          "{\"ord\":6,\"ctm\":[1,0,0,1,630,29],\"clip\":[630,29,1225,871]}]},"
          "{\"Front\":[{\"ord\":2,\"ctm\":[1,0,0,1,20,29],\"clip\":[20,29,615,871]},"
          "{\"ord\":5,\"ctm\":[1,0,0,1,630,29],\"clip\":[630,29,1225,871]}],"
          "\"Back\":[{\"ord\":3,\"ctm\":[1,0,0,1,20,29],\"clip\":[20,29,615,871]},"
          "{\"ord\":4,\"ctm\":[1,0,0,1,630,29],\"clip\":[630,29,1225,871]}]}]"},
         nullptr,
         true},
    };
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.name);
        const fs::path folder = dir_.path() / k.name;
        fs::create_directories(folder);
        const fs::path ticket = folder / "Job.jdf";
        std::vector<std::string> args = {fptest::python3(), script(k.args[0].c_str()).string(),
                                         ticket.string()};
        args.insert(args.end(), k.args.begin() + 1, k.args.end());
        const fptest::RunResult made = fptest::runProgram(args);
        ASSERT_EQ(made.exitCode, 0) << made.out;
        const fs::path saved = folder / "Saved.jdf", result = folder / "Result.jdf";
        const Sheets first = submit(ticket, folder / "first", nullptr, saved, result);
        ASSERT_FALSE(first.boxes.empty());
        {
            SCOPED_TRACE("saved as the editor saves it");
            expectSame(first, submit(saved, folder / "saved"));
        }
        if (k.scheme) {
            // The job's own distribution (a sequential job was saved as "Perfect").
            const fptest::RunResult read = fptest::runProgram(
                {fptest::python3(), "-c",
                 "import sys\nfrom lxml import etree\n"
                 "ns = {'j': 'http://www.CIP4.org/JDFSchema_1_1'}\n"
                 "t = etree.parse(sys.argv[1])\n"
                 "print(' '.join(t.xpath('//j:LayoutPreparationParams/@PageDistributionScheme',"
                 " namespaces=ns)))\n",
                 saved.string()});
            EXPECT_EQ(read.out, std::string(k.scheme) + "\n");
        }
        {
            // The result ticket keeps the job's mark objects, and its mark run list names files
            // that are there (a fixed layout's marks were once left out, and a folder with a
            // space in its name was escaped twice, "%2520").
            SCOPED_TRACE("the result ticket's marks");
            const fptest::RunResult marks = fptest::runProgram(
                {fptest::python3(), "-c",
                 "import sys, os, urllib.parse\nfrom lxml import etree\n"
                 "ns = {'j': 'http://www.CIP4.org/JDFSchema_1_1'}\n"
                 "def count(f):\n"
                 "    return len(etree.parse(f).xpath('//j:MarkObject', namespaces=ns))\n"
                 "t = etree.parse(sys.argv[2])\n"
                 "ids = t.xpath('//j:RunListLink[@ProcessUsage=\"Marks\"]/@rRef', namespaces=ns)\n"
                 "urls = [u for i in ids for u in t.xpath('//j:RunList[@ID=$i]//j:FileSpec/@URL',"
                 " namespaces=ns, i=i)]\n"
                 "missing = [u for u in urls if not os.path.isfile("
                 "urllib.parse.unquote(urllib.parse.urlparse(u).path))]\n"
                 "print(count(sys.argv[1]) > 0 and count(sys.argv[2]) == 0, missing)\n",
                 ticket.string(), result.string()});
            EXPECT_EQ(marks.out, "False []\n");
        }
        {
            SCOPED_TRACE("the result ticket");
            expectSame(first, submit(result, folder / "result"));
        }
        if (k.inPlace) {
            SCOPED_TRACE("saved in place with its result");
            const fs::path here = folder / "InPlace.jdf";
            fs::copy_file(ticket, here);
            submit(here, folder / "in place", nullptr, {}, {}, true);
            // No press window beside the Layout, in either ticket, as xmllint reads them.
            for (const fs::path& written : {here, result}) {
                const fptest::RunResult windows = fptest::runProgram(
                    {"xmllint", "--xpath", "count(//@*[local-name()='ExpWinSize'])",
                     written.string()});
                EXPECT_EQ(windows.out, "0\n") << written;
            }
            expectSame(first, submit(here, folder / "in place again"));
        }
    }
}

} // namespace
