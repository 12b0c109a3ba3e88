// Jobs from tickets written by hand from the public JDF structure (LayoutPreparationParams,
// Media and a content RunList, nothing of the editor's own) over ReportLab pages, opened and
// submitted as the frame does it: what used to end in blank or partial sheets reported as done
// is an error that names the file, the resource or the value, and leaves no sheet file; the
// standard's Sides values are read as the standard defines them. The sheets are read back with
// pdftotext -bbox and pdfinfo -box.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "base/code_page.h"
#include "base/t_exception.h"
#include "editor_fixture.h"
#include "impose_editor/job_res_std.h"
#include "infra/dbg_client.h"
#include "sheet_checks.h"

namespace {

namespace fs = std::filesystem;
using impotest::EditorEnvironment;

// The LayoutPreparationParams of a two-up perfect-bound job on a 1300 x 950 pt sheet.
std::string params(const std::string& sides = "TwoSidedFlipY", const std::string& more = "") {
    return "{\"PageDistributionScheme\":\"Perfect\",\"Sides\":\"" + sides +
           "\",\"NumberUp\":\"2 1\"" + more + "}";
}

class HandTickets : public EditorEnvironment {
protected:
    void SetUp() override {
        EditorEnvironment::SetUp();
        pdf_ = dir_.path() / "Book.pdf";
        impotest::makeNumberedPdf(pdf_, 8);
    }

    // The ticket written by the hand-ticket script into folder/T.jdf (see jdf_ticket.py).
    fs::path ticket(const fs::path& folder, const std::string& json) {
        fs::create_directories(folder);
        const fs::path t = folder / "T.jdf";
        const fptest::RunResult r = fptest::runProgram(
            {fptest::python3(),
             (fptest::sourceDir() / "tests/impose_editor/support/jdf_ticket.py").string(),
             t.string(), json});
        EXPECT_EQ(r.exitCode, 0) << r.out;
        return t;
    }

    std::string withContent(const std::string& p, const std::string& url,
                            const std::string& media = "1300 950") {
        return "{\"params\":" + p + ",\"media\":\"" + media + "\",\"content\":\"" + url +
               "\",\"pages\":8}";
    }

    // The ticket opened and submitted into folder/out; the run, or the open's message.
    struct Outcome {
        bool opened = false, ok = false;
        std::wstring message;
        std::vector<fs::path> files;
    };
    Outcome run(const fs::path& t) {
        Outcome out;
        const fs::path folder = t.parent_path() / "out";
        try {
            JobResStd job({OSPath(t.wstring()), 1, JobResStd::kJobTicket});
            out.opened = true;
            auto content = impotest::openContent(job, true);
            impotest::Submitted s = impotest::submitJob(job, *content, folder);
            out.ok = s.ok;
            out.message = s.error;
            out.files = s.files;
        } catch (const IVException& e) {
            EXPECT_EQ(e.kind(), IVException::USER_MESSAGE);
            WStringAssignMultiByte(out.message, e.getText());
        }
        return out;
    }

    // The numbers of the pages pdftotext finds on each sheet page.
    static std::vector<std::set<int>> numbers(const fs::path& pdf) {
        std::vector<std::set<int>> out;
        for (const auto& page : impotest::wordsPerPage(pdf)) {
            out.emplace_back();
            for (const impotest::Word& w : page)
                if (w.text.size() > 1 && w.text[0] == 'P')
                    out.back().insert(std::stoi(w.text.substr(1)));
        }
        return out;
    }

    fs::path pdf_;
};

// Each case once failed in silence: the sheets came out blank (content missing, no RunList, no
// parameters), as 64 x 64 pt squares, or from a medium of no size; now the user is told what is
// wrong, by name, and the output folder stays empty.
TEST_F(HandTickets, WhatWouldGiveBlankSheetsIsNamedAndWritesNothing) {
    const fs::path gone = dir_.path() / "Gone.pdf";
    struct Case {
        const char* what;
        std::string json;
        bool opens;
        std::vector<std::wstring> named; // parts of the message
    } cases[] = {
        {"content missing, the question cancelled",
         withContent(params(), gone.string()),
         true,
         {L"No sheet was written", gone.wstring()}},
        {"no RunList",
         "{\"params\":" + params() + ",\"media\":\"1300 950\"}",
         true,
         {L"names no content document", L"RunList", L"/no-runlist/T.jdf"}},
        {"neither parameters nor RunList",
         "{\"media\":\"1300 950\"}",
         true,
         {L"names no content document", L"/nothing/T.jdf"}},
        {"a Media of 0 0",
         withContent(params(), pdf_.string(), "0 0"),
         false,
         {L"Media r2", L"Dimension \"0 0\""}},
        {"a Media of no height",
         withContent(params(), pdf_.string(), "1300 0"),
         false,
         {L"Media r2", L"Dimension \"1300 0\""}},
    };
    const char* folders[] = {"missing", "no-runlist", "nothing", "media-0", "media-height"};
    int i = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        alerts_.clear();
        const fs::path t = ticket(dir_.path() / folders[i++], c.json);
        const Outcome o = run(t);
        EXPECT_EQ(o.opened, c.opens);
        EXPECT_FALSE(o.ok);
        for (const std::wstring& part : c.named)
            EXPECT_NE(o.message.find(part), std::wstring::npos) << DBG::toNarrow(o.message);
        EXPECT_TRUE(o.files.empty());
        const fs::path out = t.parent_path() / "out";
        EXPECT_TRUE(!fs::exists(out) || fs::is_empty(out));
    }
    // The missing file was asked for once, by its URL.
    EXPECT_EQ(asked_.size(), 1u);
}

// A relative URL names the file beside the ticket, as JDF resolves it against the ticket's own
// URL (once it was taken from the working folder and the question asked for "rel.pdf"), also
// in a subfolder and with escapes; what is not beside the ticket is asked for and, cancelled,
// named.
TEST_F(HandTickets, RelativeURLsNameFilesBesideTheTicket) {
    struct Case {
        const char* folder;
        const char* url;
        const char* file; // where the content lies, under the ticket's folder; "" nowhere
    } cases[] = {
        {"plain", "rel.pdf", "rel.pdf"},
        {"subfolder", "content/Book%20A4.pdf", "content/Book A4.pdf"},
        {"dot", "./rel.pdf", "rel.pdf"},
        {"not there", "rel.pdf", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        asked_.clear();
        const fs::path folder = dir_.path() / c.folder;
        const fs::path t = ticket(folder, withContent(params(), c.url));
        if (*c.file) {
            fs::create_directories((folder / c.file).parent_path());
            fs::copy_file(pdf_, folder / c.file);
        }
        const Outcome o = run(t);
        if (!*c.file) {
            EXPECT_FALSE(o.ok);
            EXPECT_EQ(asked_, std::vector<std::wstring>{L"rel.pdf"});
            EXPECT_NE(o.message.find(L"rel.pdf"), std::wstring::npos) << DBG::toNarrow(o.message);
            EXPECT_TRUE(o.files.empty());
            continue;
        }
        ASSERT_TRUE(o.ok) << DBG::toNarrow(o.message);
        EXPECT_TRUE(asked_.empty());
        ASSERT_EQ(o.files.size(), 1u);
        std::set<int> all;
        for (const auto& sheet : numbers(o.files[0]))
            all.insert(sheet.begin(), sheet.end());
        EXPECT_EQ(all, (std::set<int>{1, 2, 3, 4, 5, 6, 7, 8}));
    }
}

// "OneSided" is the standard's one-sided work: the same sheets as the older "OneSidedFront",
// fronts only, each page once on the front of its sheet (it was printed two-sided). Sides the
// engine cannot print (back-side printing) refuse the job with the value instead of giving
// two-sided sheets.
TEST_F(HandTickets, StandardSidesValues) {
    const fs::path front =
        ticket(dir_.path() / "front", withContent(params("OneSidedFront"), pdf_.string()));
    const Outcome older = run(front);
    ASSERT_TRUE(older.ok) << DBG::toNarrow(older.message);
    const fs::path standard =
        ticket(dir_.path() / "standard", withContent(params("OneSided"), pdf_.string()));
    const Outcome one = run(standard);
    ASSERT_TRUE(one.ok) << DBG::toNarrow(one.message);
    ASSERT_EQ(one.files.size(), 1u);
    ASSERT_EQ(older.files.size(), 1u);
    EXPECT_EQ(impotest::mediaBoxes(one.files[0]), impotest::mediaBoxes(older.files[0]));
    // The same words at the same places, sheet by sheet.
    auto placed = [](const fs::path& f) {
        std::vector<std::vector<std::pair<std::string, int>>> out;
        for (const auto& page : impotest::wordsPerPage(f)) {
            out.emplace_back();
            for (const impotest::Word& w : page)
                out.back().emplace_back(w.text, static_cast<int>(w.x));
        }
        return out;
    };
    const auto a = placed(one.files[0]), b = placed(older.files[0]);
    EXPECT_EQ(a, b);
    // Fronts only: every page's copies stand where the first sheet's do (a two-sided job's
    // backs are mirrored across the sheet).
    const std::vector<std::vector<impotest::Word>> words = impotest::wordsPerPage(one.files[0]);
    ASSERT_FALSE(words.empty());
    for (const auto& page : words)
        for (size_t k = 0; k < page.size() && k < words[0].size(); ++k)
            EXPECT_NEAR(page[k].x, words[0][k].x, 0.5);

    // Cut and stack from a ticket without a folding scheme: the one-up build repeats each page
    // over the sheet (P1 P1 P2 P2), so the job is refused with the value; a stack of one is
    // plain sequential work and is imposed.
    for (const char* depth : {"4", "2"}) {
        SCOPED_TRACE(depth);
        const fs::path t =
            ticket(dir_.path() / (std::string("stack") + depth),
                   withContent("{\"PageDistributionScheme\":\"Sequential\",\"Sides\":\"OneSided\","
                               "\"NumberUp\":\"2 1\",\"PresentationDirection\":\"zXY\","
                               "\"StackDepth\":\"" +
                                   std::string(depth) + "\"}",
                               pdf_.string()));
        const Outcome o = run(t);
        EXPECT_FALSE(o.opened);
        EXPECT_EQ(DBG::toNarrow(o.message),
                  std::string("Unsupported 'StackDepth' attribute found: ") + depth +
                      " (cut and stack needs a folding scheme)");
        EXPECT_FALSE(fs::exists(t.parent_path() / "out"));
    }
    {
        const fs::path t =
            ticket(dir_.path() / "stack1",
                   withContent("{\"PageDistributionScheme\":\"Sequential\",\"Sides\":\"OneSided\","
                               "\"NumberUp\":\"2 1\",\"PresentationDirection\":\"zXY\","
                               "\"StackDepth\":\"1\"}",
                               pdf_.string()));
        const Outcome o = run(t);
        EXPECT_TRUE(o.ok) << DBG::toNarrow(o.message);
    }

    for (const char* sides : {"OneSidedBackFlipX", "OneSidedBackFlipY"}) {
        SCOPED_TRACE(sides);
        const fs::path t = ticket(dir_.path() / sides, withContent(params(sides), pdf_.string()));
        const Outcome o = run(t);
        EXPECT_FALSE(o.opened);
        EXPECT_EQ(DBG::toNarrow(o.message),
                  std::string("Unsupported 'Sides' attribute found: ") + sides);
        EXPECT_FALSE(fs::exists(t.parent_path() / "out"));
    }
}

} // namespace

namespace {

// A fixed layout whose content Ord names no page of the job (past its pages or below 0), or
// whose mark Ord names no page of its mark file. Such places came out blank on sheets reported
// as done; now the Ord and the page count (and the mark file) are named, and nothing is
// written. The same layout with its Ords in range gives its sheet.
TEST_F(HandTickets, OrdsOutOfRangeAreNamed) {
    const fs::path marks = dir_.path() / "marks.pdf";
    impotest::makeNumberedPdf(marks, 4, 1250, 900);
    struct Case {
        const char* what;
        int contentOrd, markOrd;
        std::vector<std::wstring> named; // empty: the sheets are written
    } cases[] = {
        {"in range", 7, 0, {}},
        {"content Ord 999", 999, 0, {L"Ord 999", L"8 pages"}},
        {"content Ord -5", -5, 0, {L"Ord -5", L"8 pages"}},
        {"mark Ord past the mark file", 7, 9, {L"mark page Ord 9", marks.wstring(), L"4 pages"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path folder = dir_.path() / ("ord" + std::to_string(&c - cases));
        fs::create_directories(folder);
        const std::string placements =
            "[{\"Front\":[{\"ord\":0,\"ctm\":[1,0,0,1,20,29],\"clip\":[20,29,615,871]},"
            "{\"ord\":" +
            std::to_string(c.contentOrd) +
            ",\"ctm\":[1,0,0,1,630,29],\"clip\":[630,29,1225,871]},"
            "{\"ord\":" +
            std::to_string(c.markOrd) +
            ",\"mark\":true,\"ctm\":[1,0,0,1,0,0],\"clip\":[0,0,1250,900]}]}]";
        const fs::path t = folder / "T.jdf";
        const fptest::RunResult w = fptest::runProgram(
            {fptest::python3(),
             (fptest::sourceDir() / "tests/impose_editor/support/template_ticket.py").string(),
             t.string(), pdf_.string(), "8", marks.string(), "1250", "900", placements});
        ASSERT_EQ(w.exitCode, 0) << w.out;
        const Outcome o = run(t);
        ASSERT_TRUE(o.opened) << DBG::toNarrow(o.message);
        if (c.named.empty()) {
            ASSERT_TRUE(o.ok) << DBG::toNarrow(o.message);
            ASSERT_EQ(o.files.size(), 1u);
            EXPECT_EQ(numbers(o.files[0]), (std::vector<std::set<int>>{{1, 8}}));
            continue;
        }
        EXPECT_FALSE(o.ok);
        for (const std::wstring& part : c.named)
            EXPECT_NE(o.message.find(part), std::wstring::npos) << DBG::toNarrow(o.message);
        EXPECT_TRUE(o.files.empty());
        EXPECT_TRUE(fs::is_empty(folder / "out"));
    }
}

} // namespace

namespace {

// A 2 x 2 folding scheme, one-sided and two-sided, over eight pages of 350 x 480 pt on a sheet
// of 1417 x 992 pt. The scheme of eight cells puts its front and its back on the two sides of a
// sheet; one-sided, each of its sides is printed on a sheet of its own (the standard's
// one-sided work has no back). A scheme with cells for one side only is filled side after side
// by perfect binding; two-sided saddle stitching over it once printed the front's pages again on
// the back and left four of the eight pages off the sheets, reported as done: it is refused
// with the value. Each sheet page is read with pdftotext -bbox (its page numbers and their
// cells) and pdfinfo -box.
TEST_F(HandTickets, TwoByTwoFoldingSchemes) {
    const char* const kBoth = "[[7,0],[0,0],[4,0],[3,0],[1,0],[6,0],[2,0],[5,0]]";
    const char* const kFront = "[[0,0],[1,0],[2,0],[3,0]]";
    struct Case {
        const char* name;
        const char* scheme;
        const char* sides;
        const char* cells;
        const char* file;                    // the sheets' file; null: refused
        std::vector<std::vector<int>> pages; // each sheet page's numbers, top row first
        const char* message = "";
    } cases[] = {
        {"perfect two-sided",
         "Perfect",
         "TwoSidedFlipY",
         kBoth,
         "T-FB.pdf",
         {{5, 4, 8, 1}, {3, 6, 2, 7}}},
        {"perfect one-sided",
         "Perfect",
         "OneSided",
         kBoth,
         "T-F.pdf",
         {{5, 4, 8, 1}, {3, 6, 2, 7}}},
        {"saddle two-sided",
         "Saddle",
         "TwoSidedFlipY",
         kBoth,
         "T-FB.pdf",
         {{5, 4, 8, 1}, {3, 6, 2, 7}}},
        {"saddle one-sided", "Saddle", "OneSided", kBoth, "T-F.pdf", {{5, 4, 8, 1}, {7, 2, 6, 3}}},
        {"front-only perfect two-sided",
         "Perfect",
         "TwoSidedFlipY",
         kFront,
         "T-FB.pdf",
         {{3, 4, 1, 2}, {7, 8, 5, 6}}},
        {"front-only perfect one-sided",
         "Perfect",
         "OneSided",
         kFront,
         "T-F.pdf",
         {{3, 4, 1, 2}, {7, 8, 5, 6}}},
        {"front-only saddle one-sided",
         "Saddle",
         "OneSided",
         kFront,
         "T-F.pdf",
         {{7, 8, 1, 2}, {5, 6, 3, 4}}},
        {"front-only saddle two-sided",
         "Saddle",
         "TwoSidedFlipY",
         kFront,
         nullptr,
         {},
         "Unsupported 'Sides' attribute found: TwoSidedFlipY (the folding scheme 'F8-7 2x2' of "
         "2 x 2 has 4 pages, one side only; two-sided saddle stitching needs its back too)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = dir_.path() / c.name;
        fs::create_directories(folder);
        const fs::path t = folder / "T.jdf";
        const fptest::RunResult made = fptest::runProgram(
            {fptest::python3(),
             (fptest::sourceDir() / "tests/impose_editor/support/fold_ticket.py").string(),
             t.string(), pdf_.string(), c.scheme, "350", "480", "1417.3228", "992.126", "F8-7 2x2",
             "2", "2", c.cells, "", c.sides});
        ASSERT_EQ(made.exitCode, 0) << made.out;
        const Outcome o = run(t);
        if (!c.file) {
            EXPECT_FALSE(o.opened);
            EXPECT_EQ(DBG::toNarrow(o.message), c.message);
            EXPECT_FALSE(fs::exists(folder / "out"));
            continue;
        }
        ASSERT_TRUE(o.ok) << DBG::toNarrow(o.message);
        ASSERT_EQ(o.files.size(), 1u);
        EXPECT_EQ(o.files[0].filename().string(), c.file);
        const std::vector<std::vector<double>> boxes = impotest::mediaBoxes(o.files[0]);
        ASSERT_EQ(boxes.size(), c.pages.size());
        for (const std::vector<double>& b : boxes) {
            EXPECT_NEAR(b[2] - b[0], 1417.32, 0.01);
            EXPECT_NEAR(b[3] - b[1], 992.13, 0.01);
        }
        // The page numbers in their cells: top row first, left to right (pdftotext's y runs
        // down the sheet).
        const std::vector<std::vector<impotest::Word>> words = impotest::wordsPerPage(o.files[0]);
        ASSERT_EQ(words.size(), c.pages.size());
        for (size_t i = 0; i < words.size(); ++i) {
            std::vector<std::tuple<int, int, int>> cells;
            for (const impotest::Word& w : words[i])
                if (w.text.size() > 1 && w.text[0] == 'P')
                    cells.emplace_back(w.y < 992.13 / 2 ? 0 : 1, w.x < 1417.32 / 2 ? 0 : 1,
                                       std::stoi(w.text.substr(1)));
            std::sort(cells.begin(), cells.end());
            std::vector<int> numbers;
            for (const auto& cell : cells)
                numbers.push_back(std::get<2>(cell));
            EXPECT_EQ(numbers, c.pages[i]) << "sheet page " << i + 1;
        }
    }
}

} // namespace
