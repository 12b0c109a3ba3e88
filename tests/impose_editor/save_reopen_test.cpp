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
// where it was with its result (as a job without content is), it still was. The job's copies and
// print range, read from its ticket, are found in both tickets by xmllint and come back with them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <ostream>
#include <regex>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "editor_fixture.h"
#include "impose_editor/impo_param.h"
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

// Whether every page of part is one of whole's, with its size and words, in whole's order: the
// index in whole of part's first page, or -1.
int pagesAmong(const Sheets& whole, const Sheets& part) {
    auto same = [&](size_t i, size_t k) {
        const auto &a = whole.boxes[i], &b = part.boxes[k];
        const auto &wa = whole.words[i], &wb = part.words[k];
        if (a.size() != b.size() || wa.size() != wb.size())
            return false;
        for (size_t n = 0; n < a.size(); ++n)
            if (std::abs(a[n] - b[n]) > 0.01)
                return false;
        for (size_t n = 0; n < wa.size(); ++n)
            if (wa[n].text != wb[n].text || std::abs(wa[n].x - wb[n].x) > 0.5 ||
                std::abs(wa[n].y - wb[n].y) > 0.5)
                return false;
        return true;
    };
    if (part.boxes.empty() || part.boxes.size() != part.words.size() ||
        whole.boxes.size() != whole.words.size())
        return -1;
    int first = -1;
    size_t i = 0;
    for (size_t k = 0; k < part.boxes.size(); ++k, ++i) {
        while (i < whole.boxes.size() && !same(i, k))
            ++i;
        if (i == whole.boxes.size())
            return -1;
        if (k == 0)
            first = static_cast<int>(i);
    }
    return first;
}

// A file a save wrote, its folder's name (as a path and as a URL) and its times masked.
std::string maskedSave(const fs::path& file, const fs::path& folder) {
    std::string text = fptest::readFile(file);
    std::string url = folder.string();
    for (std::size_t at = 0; (at = url.find(' ', at)) != std::string::npos; at += 3)
        url.replace(at, 1, "%20");
    for (const std::string& name : {folder.string(), url})
        for (std::size_t at = 0; (at = text.find(name, at)) != std::string::npos;)
            text.replace(at, name.size(), "FOLDER");
    text = std::regex_replace(text, std::regex("\\(D:[0-9Z+'\\-]*\\)"), "(D:)");
    return std::regex_replace(
        text, std::regex("[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}[-+:.0-9Z]*"),
        "TIME");
}

// xmllint's answer to an XPath expression over the file.
std::string xpath(const fs::path& file, const std::string& expression) {
    return fptest::runProgram({"xmllint", "--xpath", expression, file.string()}).out;
}

// A JDF integer range list in one spelling ("1~1" as "1").
std::string rangeText(const std::string& list) {
    std::string out;
    std::smatch m;
    const std::regex item("(-?[0-9]+) *(~ *(-?[0-9]+))?");
    for (auto it = list.cbegin(); std::regex_search(it, list.cend(), m, item); it = m[0].second) {
        out += out.empty() ? "" : " ";
        out += m[1].str();
        if (m[3].matched && m[3].str() != m[1].str())
            out += "~" + m[3].str();
    }
    return out;
}

// The job's own values the sheets do not show: its copies and print range, as the job holds
// them once opened.
struct JobValues {
    int32_t copies = 0;
    int32_t mode = 0;
    int32_t surfaces = 0;
    std::vector<std::pair<int32_t, int32_t>> ranges;
    bool operator==(const JobValues& o) const {
        return std::tie(copies, mode, surfaces, ranges) ==
               std::tie(o.copies, o.mode, o.surfaces, o.ranges);
    }
};

std::ostream& operator<<(std::ostream& out, const JobValues& v) {
    out << "copies " << v.copies << ", mode " << v.mode << ", surfaces " << v.surfaces
        << ", ranges";
    for (const auto& [first, last] : v.ranges)
        out << " " << first << "-" << last;
    return out;
}

// One of the kinds of job the tests make: the script writing its ticket, then its arguments
// after the ticket.
struct Kind {
    const char* name;
    std::vector<std::string> args;
    // The page distribution the saved ticket names, as lxml reads it; null: not looked at.
    const char* scheme = nullptr;
    // Also saved where it is with its result, and opened again.
    bool inPlace = false;
    // A print range picks its sheets (a fixed layout prints every sheet it has).
    bool ranged = true;
    // A range of pages picks sheets (a variable-data job takes none).
    bool pageRanges = true;
};

class SaveReopen : public EditorEnvironment {
protected:
    // The submit settings the dialog opens on: the job's own print range and sides.
    static SubmitSettings ownSettings(JobRes& job) {
        ImpoParam param;
        param.Init(&job);
        return JobSubmit::SettingsOf(param);
    }

    // The ticket opened, shown and submitted into one file; the result of the run kept. inPlace:
    // the ticket is then saved where it is with the result. values: the run takes the job's own
    // print range (as the submit dialog opens on it), and the job's values are given back.
    Sheets submit(const fs::path& ticket, const fs::path& out, ImpoOutputRec* result = nullptr,
                  const fs::path& saveAs = {}, const fs::path& resultTicket = {},
                  bool inPlace = false, JobValues* values = nullptr) {
        JobResStd job({OSPath(ticket.wstring()), 1, JobResStd::kJobTicket});
        auto content = impotest::openContent(job, true);
        SubmitSettings settings;
        if (values) {
            const JobDataRec& d = job.jobData;
            *values = {d.copies, d.printRangeMode, d.printRangeSurfaces, d.vPrintRanges};
            settings = ownSettings(job);
        }
        impotest::Submitted run = impotest::submitJob(job, *content, out, settings);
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

    // The ticket of the kind written by its script; "editor": the editor's own ticket over a
    // variable-data document, its records (of the pages given) marked by bookmarks.
    void make(const Kind& k, const fs::path& ticket) {
        if (k.args[0] == "editor") {
            const fs::path pdf = ticket.parent_path() / "Records.pdf";
            ASSERT_NO_FATAL_FAILURE(impotest::makeRecordsPdf(pdf, k.args[1]));
            JobResStd job({OSPath(pdf.wstring()), 1, JobResStd::kHostDocument});
            job.SaveJTAs(OSPath(ticket.wstring()), nullptr);
            return;
        }
        std::vector<std::string> args = {fptest::python3(), script(k.args[0].c_str()).string(),
                                         ticket.string()};
        args.insert(args.end(), k.args.begin() + 1, k.args.end());
        const fptest::RunResult made = fptest::runProgram(args);
        ASSERT_EQ(made.exitCode, 0) << made.out;
    }

    // The kinds of job of the tests, over an eight-page content and a mark page.
    std::vector<Kind> kinds() {
        const fs::path pdf = dir_.path() / "Book.pdf";
        const fs::path marks = dir_.path() / "marks.pdf";
        if (!fs::exists(pdf)) {
            impotest::makeNumberedPdf(pdf, 8);
            impotest::makeNumberedPdf(marks, 1, 1250, 900);
        }
        return {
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
            {"cut and stack of four",
             {"jdf_ticket.py",
              "{\"params\":{\"PageDistributionScheme\":\"Sequential\",\"Sides\":\"OneSided\","
              "\"NumberUp\":\"2 1\",\"PresentationDirection\":\"zXY\",\"StackDepth\":\"4\"},"
              "\"media\":\"1300 950\",\"content\":\"" +
                  pdf.string() + "\",\"pages\":8}"},
             "Sequential"},
            {"two-sided n-up 2 x 2",
             {"jdf_ticket.py",
              "{\"root\":{\"JobID\":\"R1\",\"JobPartID\":\"cover\",\"ProjectID\":\"P-77\","
              "\"DescriptiveName\":\"Spring catalogue\",\"ICSVersions\":\"Base_L1-1.3\"},"
              "\"params\":{\"Sides\":\"TwoSidedFlipY\",\"NumberUp\":\"2 2\"},"
              "\"media\":\"1250 1750\",\"content\":\"" +
                  pdf.string() + "\",\"pages\":8}"}},
            {"saddle 2 x 2",
             {"jdf_ticket.py",
              "{\"params\":{\"PageDistributionScheme\":\"Saddle\",\"Sides\":\"TwoSidedFlipY\","
              "\"NumberUp\":\"2 2\"},\"media\":\"1250 1750\",\"content\":\"" +
                  pdf.string() + "\",\"pages\":8}"},
             "Saddle"},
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
             true,
             false},
            {"variable data", {"editor", "4,4,4"}, nullptr, false, true, false},
        };
    }
};

TEST_F(SaveReopen, SavedAndResultTicketsGiveTheSameSheets) {
    for (const Kind& k : kinds()) {
        SCOPED_TRACE(k.name);
        const fs::path folder = dir_.path() / k.name;
        fs::create_directories(folder);
        const fs::path ticket = folder / "Job.jdf";
        ASSERT_NO_FATAL_FAILURE(make(k, ticket));
        const fs::path saved = folder / "Saved.jdf", result = folder / "Result.jdf";
        const Sheets first = submit(ticket, folder / "first", nullptr, saved, result);
        ASSERT_FALSE(first.boxes.empty());
        const fs::path again = folder / "SavedAgain.jdf";
        {
            SCOPED_TRACE("saved as the editor saves it");
            expectSame(first, submit(saved, folder / "saved", nullptr, again));
        }
        {
            // The job's identity: the root's ID, JobID and the attributes the engine does not
            // write stay as the job's ticket gave them, in the saved ticket, in it reopened and
            // saved again, and in the result ticket (none of them kept an ID or a JobID).
            SCOPED_TRACE("the root's attributes");
            auto root = [](const fs::path& f) {
                const fptest::RunResult r = fptest::runProgram(
                    {fptest::python3(), "-c",
                     "import sys\nfrom lxml import etree\n"
                     "r = etree.parse(sys.argv[1]).getroot()\n"
                     "print(' '.join('%s=%s' % kv for kv in sorted(r.attrib.items())\n"
                     "      if kv[0] not in ('Type', 'Types', 'Status', 'Version')))\n",
                     f.string()});
                EXPECT_EQ(r.exitCode, 0) << r.out;
                return r.out;
            };
            const std::string given = root(ticket);
            if (k.args[0] != "editor") {
                EXPECT_NE(given.find("ID=n0"), std::string::npos) << given;
                EXPECT_NE(given.find("JobID="), std::string::npos) << given;
            }
            for (const fs::path& written : {saved, again, result}) {
                EXPECT_EQ(root(written), given) << written;
                const fptest::RunResult lint =
                    fptest::runProgram({"xmllint", "--noout", written.string()});
                EXPECT_EQ(lint.exitCode, 0) << lint.out;
            }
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

// Copies and a print range given by the job's ticket come back with its saved ticket and its
// result ticket: xmllint finds the Component's Amount and the range on every content run list
// leaf, and either ticket reopened holds them and gives the same sheets again. A new ticket has
// neither a Component nor a content run list when the job's values are written: both were lost,
// and a reopened result printed every sheet. The ticket's numbers count from 0 and were taken
// as the engine's, which count from 1: the second sheet printed the first. A sheet range (the
// second sheet; the four-up jobs have one), the same with fronts only, and a range of pages (the
// sheets carrying page 5), 0-based as a ticket holds them.
TEST_F(SaveReopen, SavedAndResultTicketsKeepTheJobsCopiesAndPrintRange) {
    struct Range {
        const char* attribute;
        const char* ranges;
        // The job's range, 1-based; its mode.
        std::pair<int32_t, int32_t> read;
        int32_t mode;
        // A page the ranged sheets show.
        const char* page;
        // The sides printed ("0": fronts only), or null for both.
        const char* surfaces = nullptr;
    };
    for (const Kind& k : kinds()) {
        SCOPED_TRACE(k.name);
        const fs::path folder = dir_.path() / k.name;
        fs::create_directories(folder);
        ASSERT_NO_FATAL_FAILURE(make(k, folder / "Job.jdf"));
        const Sheets all = submit(folder / "Job.jdf", folder / "all");
        const std::string name = k.name;
        const bool oneSheet =
            name == "four-up perfect" || name == "two-sided n-up 2 x 2" || name == "saddle 2 x 2";
        const Range ranges[] = {
            {"KVX:SheetsSN", oneSheet ? "0~0" : "1~1", oneSheet ? std::pair{1, 1} : std::pair{2, 2},
             2, nullptr},
            {"KVX:SheetsPN", "4~4", {5, 5}, 0, "P5"},
            {"KVX:SheetsSN", oneSheet ? "0" : "1", oneSheet ? std::pair{1, 1} : std::pair{2, 2},
             2, nullptr, "0"},
        };
        for (const Range& r : ranges) {
            SCOPED_TRACE(r.attribute);
            if (r.page && !k.pageRanges)
                continue;
            const fs::path here =
                folder / (std::string(r.attribute + 4) + (r.surfaces ? " fronts" : ""));
            fs::create_directories(here);
            const fs::path ticket = here / "Job.jdf";
            ASSERT_NO_FATAL_FAILURE(make(k, ticket));
            std::vector<std::string> args = {fptest::python3(), script("job_values.py").string(),
                                             ticket.string(), "3", r.attribute, r.ranges};
            if (r.surfaces)
                args.push_back(r.surfaces);
            const fptest::RunResult given = fptest::runProgram(args);
            ASSERT_EQ(given.exitCode, 0) << given.out;
            const fs::path saved = here / "Saved.jdf", result = here / "Result.jdf";
            JobValues values;
            const Sheets first =
                submit(ticket, here / "first", nullptr, saved, result, false, &values);
            EXPECT_EQ(values.copies, 3);
            EXPECT_EQ(values.mode, r.mode);
            EXPECT_EQ(values.ranges, (std::vector<std::pair<int32_t, int32_t>>{r.read}));
            EXPECT_EQ(values.surfaces, r.surfaces ? std::stoi(r.surfaces) : 2);
            // The range took effect: its sheet sides are some of the job's (all of a fixed
            // layout's, which prints every sheet), for a sheet range after its first unless the
            // job has one sheet, for a page range with the page.
            const int at = pagesAmong(all, first);
            EXPECT_GE(at, 0);
            if (!k.ranged && !r.surfaces)
                expectSame(all, first);
            if ((k.ranged && !oneSheet) || r.surfaces) {
                EXPECT_LT(first.boxes.size(), all.boxes.size());
            }
            if (k.ranged && !oneSheet && !r.page) {
                EXPECT_GT(at, 0);
            }
            if (r.page) {
                bool shown = false;
                for (const auto& page : first.words)
                    for (const impotest::Word& w : page)
                        shown = shown || w.text == r.page;
                EXPECT_TRUE(shown);
            }
            std::vector<fs::path> tickets = {saved, result};
            if (k.inPlace) {
                const fs::path inPlace = here / "InPlace.jdf";
                fs::copy_file(ticket, inPlace);
                JobValues before;
                submit(inPlace, here / "in place", nullptr, {}, {}, true, &before);
                EXPECT_EQ(before, values);
                tickets.push_back(inPlace);
            }
            const std::string name = std::string(r.attribute).substr(4);
            for (const fs::path& written : tickets) {
                SCOPED_TRACE(written.filename().string());
                EXPECT_EQ(xpath(written, "count(//*[local-name()='Component'][number(@Amount)=3]"
                                         "[@ID=//*[local-name()='ComponentLink'][@Usage='Input']"
                                         "/@rRef])"),
                          "1\n");
                const std::string leaves =
                    "//*[local-name()='RunList'][@ID=//*[local-name()='RunListLink']"
                    "[@ProcessUsage='Document']/@rRef]/descendant-or-self::*[local-name()="
                    "'RunList'][not(*[local-name()='RunList'])]";
                const std::string count = xpath(written, "count(" + leaves + ")");
                EXPECT_NE(count, "0\n");
                EXPECT_EQ(xpath(written, "count(" + leaves + "[@*[local-name()='" + name + "']])"),
                          count);
                const std::string attributes =
                    xpath(written, leaves + "/@*[local-name()='" + name + "']");
                const std::regex value("=\"([^\"]*)\"");
                int seen = 0;
                for (std::sregex_iterator v(attributes.begin(), attributes.end(), value), end;
                     v != end; ++v, ++seen)
                    EXPECT_EQ(rangeText((*v)[1].str()), rangeText(r.ranges));
                EXPECT_GT(seen, 0) << attributes;
                JobValues again;
                const Sheets reopened = submit(written, here / ("from " + written.stem().string()),
                                               nullptr, {}, {}, false, &again);
                EXPECT_EQ(again, values);
                expectSame(first, reopened);
            }
        }
    }
}

// A print range that leaves no sheet is refused by name, and nothing is written: one past the
// job's sheets, and one of pages over a variable-data job (which the engine does not take).
// Both once ended as done with no sheet.
TEST_F(SaveReopen, PrintRangesThatLeaveNoSheetAreNamed) {
    const struct Case {
        const char* kind;
        const char* attribute;
        const char* ranges;
        const wchar_t* error;
    } cases[] = {
        {"saddle", "KVX:SheetsSN", "9~9",
         L"No sheet was written: the print range 10-10 selects none of the job's sheets."},
        {"variable data", "KVX:SheetsPN", "4~4",
         L"No sheet was written: the print range 5-5 names pages, which a variable-data job does "
         L"not take (give its sheets instead)."},
    };
    const std::vector<Kind> all = kinds();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        const auto k = std::find_if(all.begin(), all.end(),
                                    [&](const Kind& a) { return std::string(a.name) == c.kind; });
        ASSERT_NE(k, all.end());
        const fs::path folder = dir_.path() / "none" / c.kind;
        fs::create_directories(folder);
        const fs::path ticket = folder / "Job.jdf";
        ASSERT_NO_FATAL_FAILURE(make(*k, ticket));
        const fptest::RunResult given =
            fptest::runProgram({fptest::python3(), script("job_values.py").string(),
                                ticket.string(), "3", c.attribute, c.ranges});
        ASSERT_EQ(given.exitCode, 0) << given.out;
        JobResStd job({OSPath(ticket.wstring()), 1, JobResStd::kJobTicket});
        auto content = impotest::openContent(job, true);
        const fs::path out = folder / "out";
        const impotest::Submitted run = impotest::submitJob(job, *content, out, ownSettings(job));
        EXPECT_FALSE(run.ok);
        EXPECT_EQ(run.error, c.error);
        EXPECT_TRUE(run.files.empty());
        EXPECT_TRUE(fs::is_empty(out));
    }
}

// A result the editor saves into its ticket is still whole after the save for whatever reads it
// next (the sheet view shows its result, the submit command writes its sheets from it): every
// page it places keeps its page, matrix and clip box, and the ticket places as many (lxml), for
// one- and two-sided jobs of the editor's schemes.
TEST_F(SaveReopen, AResultSavedStaysWholeForWhatReadsItNext) {
    for (const Kind& k : kinds()) {
        const std::string name = k.name;
        if (name != "saddle" && name != "four-up perfect" && name != "two-sided n-up 2 x 2")
            continue;
        SCOPED_TRACE(name);
        const fs::path folder = dir_.path() / "kept" / name;
        fs::create_directories(folder);
        const fs::path ticket = folder / "Job.jdf";
        ASSERT_NO_FATAL_FAILURE(make(k, ticket));
        JobResStd job({OSPath(ticket.wstring()), 1, JobResStd::kJobTicket});
        auto content = impotest::openContent(job, true);
        impotest::Submitted run = impotest::submitJob(job, *content, folder / "out");
        ASSERT_TRUE(run.ok) << DBG::toNarrow(run.error);
        auto pages = [&run] {
            std::ostringstream text;
            std::size_t n = 0;
            for (const ImpoSignatureRec& sig : run.result.PrintLayout.vSignatures)
                for (const ImpoSheetRec& sheet : sig.vSheets)
                    for (const ImpoSurfaceRec* side : {&sheet.Front, &sheet.Back})
                        for (const PlacedObjectRec& o : side->vPlacedObjects) {
                            if (o.markFlag != 0 || !o.active)
                                continue;
                            ++n;
                            text << o.ord;
                            for (double v : o.ctm)
                                text << ' ' << v;
                            for (double v : o.clipRect)
                                text << ' ' << v;
                            text << '\n';
                        }
            return std::make_pair(n, text.str());
        };
        const auto [placed, before] = pages();
        ASSERT_GT(placed, 0u);
        const fs::path saved = folder / "Saved.jdf";
        job.SaveJTAs(OSPath(saved.wstring()), &run.result);
        EXPECT_EQ(pages().second, before);
        const fptest::RunResult count = fptest::runProgram(
            {fptest::python3(),
             (fptest::sourceDir() / "tests/jobticket/support/written_tickets.py").string(),
             "count", saved.string(), "//jdf:ContentObject"});
        EXPECT_EQ(count.out, std::to_string(placed) + "\n");
        // Saved again, into another folder and then where it was, the result gives the ticket
        // and the marks layer of its first save (the folder's name, the times and the layer's
        // dates masked; the audits left out): the first save once left a reference to the
        // layer's page in each surface, which the next looked for in the mark documents.
        const fs::path layer = folder / "Saved_Marks.pdf";
        ASSERT_TRUE(fs::is_regular_file(layer));
        const std::string ticketOnce = maskedSave(saved, folder);
        const std::string layerOnce = maskedSave(layer, folder);
        const fs::path other = folder / "again";
        fs::create_directories(other);
        for (const fs::path& place : {other, folder}) {
            SCOPED_TRACE(place.string());
            EXPECT_NO_THROW(job.SaveJTAs(OSPath((place / "Saved.jdf").wstring()), &run.result));
            EXPECT_EQ(pages().second, before);
            EXPECT_EQ(fptest::runProgram({"xmllint", "--noout", (place / "Saved.jdf").string()})
                          .exitCode,
                      0);
            const fptest::RunResult check =
                fptest::runProgram({"qpdf", "--check", (place / "Saved_Marks.pdf").string()});
            EXPECT_EQ(check.exitCode, 0) << check.out;
            EXPECT_TRUE(maskedSave(place / "Saved_Marks.pdf", place) == layerOnce)
                << "the marks layers differ";
            const fs::path a = dir_.path() / "once.jdf", b = dir_.path() / "again.jdf";
            fptest::writeFile(a, ticketOnce);
            fptest::writeFile(b, maskedSave(place / "Saved.jdf", place));
            const fptest::RunResult same = fptest::runProgram(
                {fptest::python3(),
                 (fptest::sourceDir() / "tests/jobticket/support/written_tickets.py").string(),
                 "same", a.string(), b.string()});
            EXPECT_EQ(same.out, "same\n");
        }
    }
}

} // namespace
